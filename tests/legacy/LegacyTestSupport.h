// A project whose units get their legacy I/O lists and mapping lists from the
// legacy subsystem's own registration, a driver that records what it is
// asked, and units whose driver answers are scripted.
#pragma once

#include "foundation/QtPrinters.h"
#include "project/ProjectTestSupport.h"
#include "project/UnitTestSupport.h"

#include "foundation/services/Seam.h"
#include "legacy/LegacyServices.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/AnalogueInput.h"
#include "legacy/io/DigitalIO.h"
#include "legacy/io/IOTableAccess.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/io/PulsedIO.h"
#include "legacy/io/PulsedRate.h"
#include "legacy/io/Setpoint.h"
#include "legacy/mappings/Maps.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/LegacyDriver.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace tarvix::test {

// A driver that records every call as text and answers from its script:
// calls whose text starts with an entry of Failing answer false, read calls
// give the values set here.
class TFakeLegacyDriver : public ILegacyDriver
{
public:
    QStringList Calls;
    QStringList Failing;
    // Calls starting with one of these raise an Exception "Port gone".
    QStringList Throwing;
    QString ReadTime = QStringLiteral("00:00:05:00");
    QString ReadLow = QStringLiteral("12.5");
    QString ReadHigh = QStringLiteral("80");
    QString ReadSensitivityValue = QStringLiteral("4.5");
    QString ReadRate = QStringLiteral("250");
    QString ReadDivider = QStringLiteral("7");
    bool ReadEnabled = true;
    // Mappings ReadMappings gives one by one before it reports the end.
    std::deque<TDriverMapping> Mappings;
    quint16 SecurityState = 0xFFFF;

    QString ErrorText() override { return QStringLiteral("7: Fake failure"); }

    bool ProgramUpdateTime(const QString& time, int code, int number) override
    {
        return Call(QStringLiteral("ProgramUpdateTime %1 %2 %3").arg(time).arg(code).arg(number));
    }
    bool ReadUpdateTime(QString& time, int code, int number) override
    {
        return Read(QStringLiteral("ReadUpdateTime %1 %2").arg(code).arg(number), time, ReadTime);
    }
    bool ProgramSetpoint(const QString& low, const QString& high, int number) override
    {
        return Call(QStringLiteral("ProgramSetpoint %1 %2 %3").arg(low, high).arg(number));
    }
    bool ReadSetpoint(QString& low, QString& high, int number) override
    {
        return Read(QStringLiteral("ReadSetpoint %1").arg(number), low, ReadLow) && ((high = ReadHigh), true);
    }
    bool ProgramPulsedOutput(bool enabled, int number) override
    {
        return Call(QStringLiteral("ProgramPulsedOutput %1 %2").arg(int(enabled)).arg(number));
    }
    bool ReadPulsedOutput(bool& enabled, int number) override
    {
        if (!Call(QStringLiteral("ReadPulsedOutput %1").arg(number)))
            return false;
        enabled = ReadEnabled;
        return true;
    }
    bool ProgramPulsedInputCount(bool divideBy10, bool fastPin, bool shaftEncoder, const QString& sensitivity,
                                 int number) override
    {
        return Call(QStringLiteral("ProgramPulsedInputCount %1 %2 %3 %4 %5")
                        .arg(int(divideBy10))
                        .arg(int(fastPin))
                        .arg(int(shaftEncoder))
                        .arg(number)
                        .arg(sensitivity));
    }
    bool ReadPulsedInputCount(bool& divideBy10, bool& fastPin, bool& shaftEncoder, QString& sensitivity,
                              int number) override
    {
        if (!Call(QStringLiteral("ReadPulsedInputCount %1").arg(number)))
            return false;
        divideBy10 = true;
        fastPin = true;
        shaftEncoder = false;
        sensitivity = ReadSensitivityValue;
        return true;
    }
    bool ProgramDividers(const QString& divider, int number) override
    {
        return Call(QStringLiteral("ProgramDividers %1 %2").arg(divider).arg(number));
    }
    bool ReadDividers(QString& divider, int number) override
    {
        return Read(QStringLiteral("ReadDividers %1").arg(number), divider, ReadDivider);
    }
    bool ProgramPulsedInputRate(const QString& rateScale, int number) override
    {
        return Call(QStringLiteral("ProgramPulsedInputRate %1 %2").arg(rateScale).arg(number));
    }
    bool ReadPulsedInputRate(QString& rateScale, int number) override
    {
        return Read(QStringLiteral("ReadPulsedInputRate %1").arg(number), rateScale, ReadRate);
    }
    bool ProgramSensitivity(const QString& value, int number, int kind) override
    {
        return Call(QStringLiteral("ProgramSensitivity %1 %2 %3").arg(value).arg(number).arg(kind));
    }
    bool ReadSensitivity(QString& value, int number, int kind) override
    {
        return Read(QStringLiteral("ReadSensitivity %1 %2").arg(number).arg(kind), value, ReadSensitivityValue);
    }
    bool StartProgrammingMapping() override { return Call(QStringLiteral("StartProgrammingMapping")); }
    bool ProgramAMapping(const TDriverMapping& m) override
    {
        QStringList repeaters(m.Repeaters.begin(), m.Repeaters.end());
        return Call(QStringLiteral("ProgramAMapping %1 %2 %3 %4 %5 %6 %7")
                        .arg(m.Kind)
                        .arg(m.SourceCode)
                        .arg(m.SourceNumber)
                        .arg(m.OutputField)
                        .arg(m.Destination)
                        .arg(int(m.Invert))
                        .arg(repeaters.join(QLatin1Char(','))));
    }
    bool StopProgrammingMapping() override { return Call(QStringLiteral("StopProgrammingMapping")); }
    bool StartReadingMapping() override { return Call(QStringLiteral("StartReadingMapping")); }
    bool ReadMappings(TDriverMapping& mapping, bool& endOfList) override
    {
        if (!Call(QStringLiteral("ReadMappings")))
            return false;
        endOfList = Mappings.empty();
        if (!endOfList) {
            mapping = Mappings.front();
            Mappings.pop_front();
        }
        return true;
    }
    bool ProgramSecurity(const TWordArrayDynamic& words) override
    {
        return Call(QStringLiteral("ProgramSecurity %1").arg(words.size()));
    }
    quint16 ReadSecurity() override
    {
        Calls.append(QStringLiteral("ReadSecurity"));
        return SecurityState;
    }

    // The calls whose text starts with the prefix.
    QStringList CallsStartingWith(const QString& prefix) const
    {
        QStringList found;
        for (const QString& call : Calls)
            if (call.startsWith(prefix))
                found.append(call);
        return found;
    }

private:
    bool Call(const QString& text)
    {
        Calls.append(text);
        for (const QString& throwing : Throwing)
            if (text.startsWith(throwing))
                throw Exception(QStringLiteral("Port gone"));
        for (const QString& failing : Failing)
            if (text.startsWith(failing))
                return false;
        return true;
    }
    bool Read(const QString& text, QString& value, const QString& answer)
    {
        if (!Call(text))
            return false;
        value = answer;
        return true;
    }
};

// A unit served by a driver library whose driver answers are scripted: I/O
// addresses, the resolution of I/O references and the I/O number texts.
class TLegacyTestUnit : public TTestUnit
{
public:
    // The address of a point of the type and number; unset: none known.
    static inline std::function<int(TIOType type, int number)> IOAddresses;
    // Outputs from this number on are served by the unit's second address
    // (their output numbers counting from 0 there).
    int SecondAddressFrom = 1000;

    bool GetIOAddress(quint8 ioType, int number, bool, int& unitAddress, int& address) const override
    {
        if (!IOAddresses)
            return false;
        unitAddress = GetLowestAddress();
        address = IOAddresses(IOTypeOfByte(ioType), number);
        return address >= 0;
    }
    // "#n": number n at the unit's own address; an output name DOTn (or any
    // name ending in its number): number n - 1, or on the second address.
    bool ResolveIOReference(const QString& ioText, bool, int& unitAddress, int& ioNumber) const override
    {
        unitAddress = GetLowestAddress();
        if (ioText.startsWith(QLatin1Char('#'))) {
            ioNumber = ioText.mid(1).toInt();
            return true;
        }
        const TInputOutputs* list = InputOutputsOf(this);
        if (!list || !list->FindByIOName(ioText))
            return false;
        int number = 0;
        TMaps::IONumberOfName(ioText, number);
        if (number >= SecondAddressFrom) {
            unitAddress = GetLowestAddress() + 1;
            ioNumber = number - SecondAddressFrom;
        } else {
            ioNumber = number - 1;
        }
        return true;
    }
    QString GetIONumberText(int number) const override
    {
        return number >= 0 && number < Capabilities().Num_Dot ? QStringLiteral("DOT") + QString::number(number + 1)
                                                              : QString();
    }
    // The legacy subsystem's own lists, as the units served by a driver
    // library have them.
    std::unique_ptr<ILegacyIOList> CreateInputOutputs(bool newUnit) override
    {
        return CreateLegacyIOList(*this, newUnit);
    }
    std::unique_ptr<IUnitMapList> CreateMaps() override { return CreateLegacyMapList(*this); }
};

// The settings of the legacy tests.
inline QString LegacyUnitsSettingsPath()
{
    return FixturePath(QStringLiteral("settings/LegacyUnits.cpf"));
}

// A project with the legacy subsystem registered and units made through the
// model factory; compile errors collected.
class TLegacyProjectTest : public TProjectTestBase
{
protected:
    explicit TLegacyProjectTest(QString settingsPath = LegacyUnitsSettingsPath())
        : FSettingsPath(std::move(settingsPath))
    {}

    void SetUp() override
    {
        FSettings = std::make_unique<TScopedSettings>(FSettingsPath);
        FServices.emplace();
        RegisterLegacyServices(*FServices);
        FServices->Register(UnitClasses(), QStringLiteral("*"),
                            {[](IObjectInterface*) { return std::make_unique<TLegacyTestUnit>(); }});
        FServices->Install(UnitDialogsSeam(), &Dialogs);
        TProjectHost host = ProjectHost();
        host.AddCompileError = [this](const QString& text) { CompileErrors.append(text); };
        FServices->Install(ProjectHostSeam(), host);
        TProjectCommandResult created = CreateProjectFolder(IniPath(), QStringLiteral("Legacy"));
        Project = std::move(created.Project);
        ASSERT_TRUE(Project);
        Units = TUnits::AsUnits(Project->GetUnits());
        ASSERT_NE(Units, nullptr);
        TestPrompt().Clear();
        TestPrompt().SetLenient(true);
    }
    void TearDown() override
    {
        Project.reset();
        TLegacyTestUnit::IOAddresses = nullptr;
        FServices.reset();
        FSettings.reset();
    }

    // A new unit of the type at the address.
    TLegacyTestUnit* Add(const QString& type, int address)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        auto* unit = dynamic_cast<TLegacyTestUnit*>(Units->AddUnit(Units->GetCount(), type, 0xFFFF));
        TestPrompt().Clear();
        return unit;
    }
    void Reopen()
    {
        Project.reset();
        Units = nullptr;
        TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
        Project = std::move(opened.Project);
        ASSERT_TRUE(Project) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
        Units = TUnits::AsUnits(Project->GetUnits());
        ASSERT_NE(Units, nullptr);
    }
    TUnit* ByName(const QString& name) const { return dynamic_cast<TUnit*>(Units->FindByName(name)); }
    static TInputOutputs& IOOf(const TUnit* unit)
    {
        TInputOutputs* list = InputOutputsOf(unit);
        EXPECT_NE(list, nullptr);
        return *list;
    }
    static TMaps& MapsOfUnit(const TUnit* unit)
    {
        TMaps* maps = MapsOf(unit);
        EXPECT_NE(maps, nullptr);
        return *maps;
    }
    // The I/O names of the list, in order (a pin as "pin:" and its number).
    static QStringList IONames(const TInputOutputs& list)
    {
        QStringList names;
        for (int i = 0; i < list.Count(); ++i) {
            if (const TInputOutput* io = TInputOutput::AsInputOutput(list.Item(i)))
                names.append(io->GetIOName());
            else if (const auto* pin = TDigitalInputOutput::AsDigitalInputOutput(list.Item(i)))
                names.append(QStringLiteral("pin:") + pin->GetNumberText());
        }
        return names;
    }

    std::unique_ptr<TProject> Project;
    TUnits* Units = nullptr;
    TFakeUnitDialogs Dialogs;
    QStringList CompileErrors;

private:
    QString FSettingsPath;
    std::unique_ptr<TScopedSettings> FSettings;
    std::optional<TServiceScope> FServices;
};

// A project of three units: a source and a target of type ALL at the
// addresses 5 and 6, and a relay of type PLAIN at 9.
class TLegacyUnitsTest : public TLegacyProjectTest
{
protected:
    void SetUp() override
    {
        TLegacyProjectTest::SetUp();
        Source = Add(QStringLiteral("ALL"), 5);
        Target = Add(QStringLiteral("ALL"), 6);
        Relay = Add(QStringLiteral("PLAIN"), 9);
        ASSERT_TRUE(Source && Target && Relay);
    }

    TLegacyTestUnit* Source = nullptr;
    TLegacyTestUnit* Target = nullptr;
    TLegacyTestUnit* Relay = nullptr;
};

// The mappings of a list as "kind source>destination:I/O via repeaters".
inline QStringList DescribeMappings(const TMaps& maps)
{
    QStringList texts;
    for (int i = 0; i < maps.Count(); ++i) {
        const TMap* m = maps.Item(i);
        QStringList path;
        for (int position = 1; position <= TMapping::RepeaterCount; ++position)
            path.append(m->GetRepeater(position));
        texts.append(QStringLiteral("%1 %2>%3:%4 via %5")
                         .arg(m->GetKindText(), m->GetSourceIOName(), m->GetDestinationUnitRef(),
                              m->GetDestinationIOName(), path.join(QLatin1Char(','))));
    }
    return texts;
}

// The rows of a table as text "column=value|..." for every live row whose
// UNIT is the unit ID, without the ID column, sorted.
QStringList LiveRowsOfUnit(TCustomDB& table, const QString& unitID, int unitField);
// Those rows of every legacy I/O table, each led by the table's name.
QStringList AllLegacyIORowsOf(const QString& unitID);

} // namespace tarvix::test
