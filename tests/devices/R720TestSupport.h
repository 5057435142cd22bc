// What the 720R-M tests share: a project whose COM port is a simulated
// 720R-M unit on a pseudo-terminal, a progress display that counts and can
// press Cancel, pauses that are recorded instead of slept, and the model
// factory of the family.
#pragma once

#include "project/UnitListTestSupport.h"

#include "devices/r720/R720Services.h"
#include "devices/r720/Unit720RM.h"
#include "devices/r720/Unit720RMR.h"
#include "devices/r720/Unit720RMT.h"
#include "foundation/services/Progress.h"
#include "foundation/settings/ComPorts.h"
#include "legacy/LegacyServices.h"
#include "peers/R720UnitSimulator.h"

#include <functional>

namespace tarvix::test {

// A progress display that records its sub-texts and presses Cancel when a
// sub-text or a step number comes.
class TTestProgress : public TProgress
{
public:
    TTestProgress() : FInstall(ProgressSeam(), this) {}

    QStringList SubTexts;
    int Closes = 0;
    int Steps = 0;
    // Cancel once this sub-text is shown (empty: never).
    QString CancelAtText;
    // Cancel at the step with this number (0: never).
    int CancelAtStep = 0;

    void DoUpdate() override
    {
        if (SubTexts.isEmpty() || SubTexts.last() != SubText())
            if (!SubText().isEmpty())
                SubTexts.append(SubText());
        if (!CancelAtText.isEmpty() && SubText() == CancelAtText)
            RequestCancel();
    }
    void DoClose() override { ++Closes; }
    void DoProcessEvents() override
    {
        Steps = StepsDone();
        if (CancelAtStep > 0 && StepsDone() >= CancelAtStep)
            RequestCancel();
    }

private:
    TScopedInstall<TProgress*> FInstall;
};

// An I/O list of named points at registers, for units of the tests.
class TPointIOList : public ILegacyIOList, public IUnitClassIOList
{
public:
    QList<TUnitClassIO> Points;

    void DeleteAll() override { Points.clear(); }
    void CopyToUnit(const QString&) override {}
    void RefreshParalysis() override {}
    QString GetIONameAtAddress(int address) const override
    {
        TUnitClassIO io;
        return FindIOByAddress(address, false, io) ? io.Name : QString();
    }
    bool FindIOByRegister(int reg, TUnitClassIO& io) const override
    {
        return Find([reg](const TUnitClassIO& p) { return p.Register == reg; }, io);
    }
    bool FindIOByName(const QString& name, TUnitClassIO& io) const override
    {
        return Find([&name](const TUnitClassIO& p) { return p.Name == name; }, io);
    }
    bool FindIOByAddress(int address, bool, TUnitClassIO& io) const override
    {
        return Find([address](const TUnitClassIO& p) { return p.Address == address; }, io);
    }

private:
    bool Find(const std::function<bool(const TUnitClassIO&)>& match, TUnitClassIO& io) const
    {
        for (const TUnitClassIO& point : Points)
            if (match(point)) {
                io = point;
                return true;
            }
        return false;
    }
};

// A 720R-M unit of no model in particular: it identifies itself by the
// expected model text and then logs on through Wirelane.
class TTestUnit720RM : public TUnit720RM
{
public:
    TTestUnit720RM() { SetExpectedModel(QStringLiteral("T720R-MT")); }
    bool LogOn() override { return IdentifyUnit(GetExpectedModel()) && TUnitClass::LogOn(); }
    std::unique_ptr<ILegacyIOList> CreateInputOutputs(bool) override
    {
        auto list = std::make_unique<TPointIOList>();
        list->Points = {{QStringLiteral("Digital Input 1"), QString(), 0, 1, 0, 1, 0, 0},
                        {QStringLiteral("Analogue Input"), QString(), 4, 9, 8, 9, 0, 0},
                        {QStringLiteral("DIO 3"), QString(), 23, 3, 3, 3, 40, 2}};
        return list;
    }
    using TUnit720RM::ProgrammingFlag;
};

// A unit with outputs and two addresses (for the address-clash check).
class TPairUnit720RM : public TTestUnit720RM
{
public:
    TPairUnit720RM() { MutableCapabilities().Numb_Addr = 2; }
};

// A project of the program's own open and save with its unit list, the
// legacy I/O tables and the main window's unit dialogs, for the units of
// the device models. A derived fixture registers its unit classes and its
// simulated unit's port before it calls SetUp.
class TDeviceProjectTest : public TProjectTestBase
{
protected:
    void SetUp() override
    {
        FSettings = std::make_unique<TScopedSettings>(ShippedSettingsPath());
        RegisterLegacyServices(Services);
        Services.Install(UnitDialogsSeam(), &Dialogs);
        TProjectCommandResult created = CreateProjectFolder(IniPath(), QStringLiteral("Telemetry"));
        Project = std::move(created.Project);
        ASSERT_TRUE(Project);
        Units = TUnits::AsUnits(Project->GetUnits());
        ASSERT_NE(Units, nullptr);
        TestPrompt().Clear();
        // Error boxes are recorded without a script; questions are scripted.
        TestPrompt().SetLenient(true);
    }
    void TearDown() override
    {
        Project.reset();
        FSettings.reset();
    }

    // A new unit of the model at the address, through the unit list; units
    // that carry a secondary address are told theirs.
    template <class T = TUnit> T* AddUnit(const QString& model, int address)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes).Answer(mrOk);
        TUnit* unit = Units->AddUnit(Units->GetCount(), model, 0xFFFF);
        TestPrompt().Clear();
        return dynamic_cast<T*>(unit);
    }

    // Closes the project, opens it again through the program's own open and
    // answers the unit of the ID there.
    template <class T> T* ReopenAndFind(const QString& id)
    {
        Project.reset();
        TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
        Project = std::move(opened.Project);
        Units = Project ? TUnits::AsUnits(Project->GetUnits()) : nullptr;
        return Units ? dynamic_cast<T*>(Units->FindByID(id)) : nullptr;
    }

    std::unique_ptr<TProject> Project;
    TUnits* Units = nullptr;
    TFakeUnitDialogs Dialogs;
    TServiceScope Services;

private:
    std::unique_ptr<TScopedSettings> FSettings;
};

class TR720SessionTest : public TDeviceProjectTest
{
protected:
    static constexpr int SimulatorPort = 7;

    void SetUp() override
    {
        RegisterR720UnitClasses(Services);
        for (const char* model : {"TEST", "PAIR"})
            Services.Register(UnitClasses(), QLatin1String(model),
                              {[model](IObjectInterface*) -> std::unique_ptr<TUnitBase> {
                                   if (QLatin1String(model) == QLatin1String("PAIR"))
                                       return std::make_unique<TPairUnit720RM>();
                                   return std::make_unique<TTestUnit720RM>();
                               },
                               0});
        RegisterComPort(SimulatorPort, QString::fromStdString(Unit.SlavePath()));
        CommPort = SimulatorPort;
        Services.Install(SessionPauseSeam(), [this](int ms) { Pauses.append(ms); });
        TDeviceProjectTest::SetUp();
        if (HasFatalFailure())
            return;
        Project->SetSystemAddress(4321);
    }
    void TearDown() override
    {
        TDeviceProjectTest::TearDown();
        UnregisterComPort(SimulatorPort);
    }

    // Writes the unit's addresses into the simulated unit as it would hold
    // them.
    void PlaceAddresses(int systemAddress, int unitAddress, int secondary = 255)
    {
        Unit.SetWord(74, quint16(systemAddress));
        Unit.SetByte(76, quint8(unitAddress));
        Unit.SetByte(927, quint8(secondary));
    }

    tarvix::peers::TR720UnitSimulator Unit;
    QList<int> Pauses;
};

} // namespace tarvix::test
