// A project with its own unit list (TUnits) whose units the tests make
// through the model: unit types in a scratch settings file, a model factory
// of test unit classes, mapping lists that the tests script, and the dialogs
// of the main window with scripted answers.
#pragma once

#include "ProjectTestSupport.h"
#include "UnitTestSupport.h"

#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/AddressesObject.h"

#include <map>

namespace tarvix::test {

class TOtherClassUnit : public TTestUnit
{};

// The unit classes of the tests: OTHER and RXONLY have their own, every
// other model is a plain test unit.
inline std::unique_ptr<TUnitBase> MakeTestUnitOfType(const QString& type, IObjectInterface*)
{
    if (type == QLatin1String("OTHER"))
        return std::make_unique<TOtherClassUnit>();
    if (type == QLatin1String("RXONLY"))
        return std::make_unique<TReceiveOnlyTestUnit>();
    return std::make_unique<TTestUnit>();
}

// Registers the test unit classes for the lifetime of the object.
class TTestUnitClasses
{
public:
    TTestUnitClasses()
    {
        for (const QString& model : {QStringLiteral("OTHER"), QStringLiteral("RXONLY")})
            FScope.Register(UnitClasses(), model,
                            {[model](IObjectInterface* owner) { return MakeTestUnitOfType(model, owner); }});
        FScope.Register(UnitClasses(), QStringLiteral("*"),
                        {[](IObjectInterface* owner) { return MakeTestUnitOfType(QString(), owner); }});
    }

private:
    TServiceScope FScope;
};

class TUnitListTest : public TProjectTestBase
{
protected:
    void SetUp() override
    {
        FSettings = std::make_unique<TScopedSettings>(UnitTypesSettingsPath());
        Classes.emplace();
        TTestUnitParts parts;
        parts.Maps = [this](TUnit&) {
            auto list = std::make_unique<TFakeMapList>();
            list->Log = &Log;
            return list;
        };
        FServices.emplace();
        FServices->Install(TestUnitParts(), parts);
        FServices->Install(UnitDialogsSeam(), &Dialogs);
        TProjectHost host = ProjectHost();
        host.AddCompileLine = [this](const QString& text) { Compile.append(text); };
        host.AddCompileError = [this](const QString& text) { Compile.append(QStringLiteral("* ") + text); };
        host.ReloadMappings = [this] { ++Reloads; };
        FServices->Install(ProjectHostSeam(), host);
        TProjectCommandResult created = CreateProjectFolder(IniPath(), QStringLiteral("Units"));
        Project = std::move(created.Project);
        ASSERT_TRUE(Project);
        Units = TUnits::AsUnits(Project->GetUnits());
        ASSERT_NE(Units, nullptr);
        TestPrompt().Clear();
    }
    void TearDown() override
    {
        Project.reset();
        FServices.reset();
        Classes.reset();
        FSettings.reset();
    }

    // A new unit of the type at the picked address (under the host for a
    // serial unit), through the list's add commands.
    TTestUnit* Add(const QString& type, int address, TUnit* host = nullptr)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        // Units without outputs are told their secondary address.
        if (type == QLatin1String("TXONLY") || type == QLatin1String("OTHER") || type == QLatin1String("GATE"))
            TestPrompt().Answer(mrOk);
        TUnit* unit = host ? Units->AddUnitUnder(Units->GetCount(), type, host, 0xFFFF)
                           : Units->AddUnit(Units->GetCount(), type, 0xFFFF);
        return dynamic_cast<TTestUnit*>(unit);
    }
    // A new unit at the first free block (the automatic choice).
    TTestUnit* AddAutomatic(const QString& type)
    {
        TestPrompt().Answer(mrNo);
        if (type == QLatin1String("TXONLY") || type == QLatin1String("OTHER") || type == QLatin1String("GATE"))
            TestPrompt().Answer(mrOk);
        return dynamic_cast<TTestUnit*>(Units->AddUnit(Units->GetCount(), type, 0xFFFF));
    }
    // Closes the project and opens it again with the given options.
    void Reopen(TOpenProjectOptions options = {})
    {
        Project.reset();
        Units = nullptr;
        TProjectCommandResult opened = OpenProjectFolder(IniPath(), options);
        Project = std::move(opened.Project);
        ASSERT_TRUE(Project) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
        Units = TUnits::AsUnits(Project->GetUnits());
        ASSERT_NE(Units, nullptr);
    }
    TUnit* ByName(const QString& name) const { return dynamic_cast<TUnit*>(Units->FindByName(name)); }
    static TFakeMapList* MapsOf(const TUnit* unit) { return dynamic_cast<TFakeMapList*>(unit->GetMaps()); }
    static QStringList AddressesOf(const TUnit* unit)
    {
        QStringList texts;
        for (int i = 0; unit->GetAddresses() && i < unit->GetAddresses()->Count(); ++i)
            texts.append(unit->GetAddresses()->AddressText(i));
        return texts;
    }
    static TUnitsRecord RowOf(const TUnit* unit)
    {
        for (int i = 0; i < UnitsDB()->GetLiveCount(); ++i) {
            TUnitsRecord record;
            if (UnitsDB()->ReadRecord(i, record) && record.ID == unit->GetUnitID())
                return record;
        }
        return {};
    }
    // The ADDRESS texts of the unit's live Address rows, in table order.
    static QStringList AddressRowsOf(const QString& unitID)
    {
        QStringList texts;
        for (int i = 0; i < AddressDB()->GetLiveCount(); ++i) {
            TAddressRecord record;
            if (AddressDB()->ReadRecord(i, record) && record.UNIT == unitID)
                texts.append(record.ADDRESS);
        }
        return texts;
    }

    std::unique_ptr<TProject> Project;
    TUnits* Units = nullptr;
    TFakeUnitDialogs Dialogs;
    QStringList Log;
    QStringList Compile;
    int Reloads = 0;
    // The test unit classes; without them the list can make no unit.
    std::optional<TTestUnitClasses> Classes;

private:
    std::unique_ptr<TScopedSettings> FSettings;
    std::optional<TServiceScope> FServices;
};

} // namespace tarvix::test

namespace tarvix::test {

// A unit list of a project without folder or tables; its units are placed
// directly, with the project's own address lists (no rows are written).
class TPlacedUnitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TTestUnitParts parts;
        parts.Maps = [](TUnit&) { return std::make_unique<TFakeMapList>(); };
        FParts.emplace(TestUnitParts(), parts);
        Project = std::make_unique<TProjectBase>(QStringLiteral("Routes"));
        Units = TUnits::AsUnits(Project->GetUnits());
        ASSERT_NE(Units, nullptr);
        ASSERT_EQ(TheUnitList(), Units);
    }
    void TearDown() override
    {
        Project.reset();
        FParts.reset();
    }

    // A unit of class T named `name` (ID name + "-id") at the addresses (the
    // first is its address text); a serial unit names its host and takes the
    // host's address as secondary address.
    template <class T = TTestUnit>
    T* Place(const QString& name, QList<int> addresses, bool outputs = true, TUnit* host = nullptr)
    {
        auto unit = std::make_unique<T>();
        unit->SetName(name + QStringLiteral("-id"));
        unit->SetUnitName(name);
        unit->SetOutputs(outputs);
        unit->SetAddressCount(1);
        unit->CreateIOAndMaps(false);
        unit->SetAddresses(std::make_unique<TAddresses>(*unit));
        for (int address : addresses)
            unit->GetAddresses()->AddAddress(address);
        unit->SetAddressText(QString::number(addresses.value(0, -1)));
        if (host) {
            unit->SetParentUnitID(host->GetUnitID());
            unit->SetOffsetFromSecondaryAddress(host->GetAddress());
        }
        T* placed = unit.get();
        Units->Add(std::move(unit));
        Units->InvalidateLookups();
        return placed;
    }
    static TFakeMapList* MapsOf(const TUnit* unit) { return dynamic_cast<TFakeMapList*>(unit->GetMaps()); }

    std::unique_ptr<TProjectBase> Project;
    TUnits* Units = nullptr;

private:
    std::optional<TScopedInstall<TTestUnitParts>> FParts;
};

// A 240C gateway without outputs.
class TGatewayTestUnit : public TTestUnit
{
public:
    TGatewayTestUnit() { MutableCapabilities().Is240C = true; }
};

// Units that take no I/O mappings.
class TNoIOMappingsUnit : public TTestUnit
{
public:
    bool SupportsIOMappings() const override { return false; }
};
class TNoIOMappingsGateway : public TGatewayTestUnit
{
public:
    bool SupportsIOMappings() const override { return false; }
};

} // namespace tarvix::test
