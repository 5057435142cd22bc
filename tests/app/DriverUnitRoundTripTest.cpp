// A legacy unit written into a simulated unit and read back through its
// driver library: the program's own services, the shipped settings, the
// driver libraries of the build and the real Wirelane, talking to a unit
// on a pseudo-terminal.
#include "app/AppServices.h"
#include "app/dialogs/UnitDetailsForm.h"
#include "common/ScriptedModal.h"
#include "devices/units/TextDetail.h"
#include "devices/units/UnitDLL.h"
#include "devices/units/UnitDetails.h"
#include "foundation/services/Progress.h"
#include "foundation/settings/ComPorts.h"
#include "foundation/settings/ConfigDBObject.h"
#include "legacy/LegacyTestSupport.h"
#include "legacy/io/PulsedRate.h"
#include "legacy/io/Setpoint.h"
#include "peers/LegacyUnitSimulator.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/images/UserConfigEncrypt.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace tarvix::test {
namespace {

constexpr int Port = 64;

// The progress display as the runs drive it: every main text in the order
// it was shown (a text shown again in a row counts once).
class TRecordingProgress : public TProgress
{
public:
    QStringList Texts;

protected:
    void DoUpdate() override
    {
        if (!MainText().isEmpty() && (Texts.isEmpty() || Texts.last() != MainText()))
            Texts.append(MainText());
    }
};

// The bytes of every file under the folder, by relative path.
QMap<QString, QByteArray> FolderBytes(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

// The main window's dialogs, with the unit type dialog answering a type.
class TTypeDialogs : public TFakeUnitDialogs
{
public:
    bool TypeAnswer = false;
    QString Type;
    bool ChooseUnitType(QString& type) override
    {
        type = Type;
        return TypeAnswer;
    }
};

class TComboItems : public IUnitComboFill
{
public:
    QStringList Items;
    void Clear() override { Items.clear(); }
    void AddItem(const QString& text, TUnitBase*) override { Items.append(text); }
};

class TDriverRows : public IDriverVersionRows
{
public:
    QStringList Rows;
    bool HasRow(const QString& caption) const override
    {
        return std::any_of(Rows.begin(), Rows.end(),
                           [&](const QString& row) { return row.startsWith(caption + u'|'); });
    }
    void AddRow(const QString& caption, const QString& version, const QString& release) override
    {
        Rows.append(caption + u'|' + version + u'|' + release);
    }
};

class DriverUnitRoundTrip : public TProjectTestBase
{
protected:
    // `broadcast`: the program runs with the development switch BroadCast
    // on.
    explicit DriverUnitRoundTrip(bool broadcast = false)
        : FSettings((tarvix::test::TestBinDir() + QStringLiteral("/Tarvix.cpf")))
    {
        // The program runs from the build's bin folder: its Drivers folder
        // holds the libraries and Wirelane.
        InitSettingsFileNames((tarvix::test::TestBinDir() + QStringLiteral("/Tarvix")));
        DevIni()->BroadCast = broadcast;
        RegisterProgramServices(Services);
        Services.Install(PromptSeam(), &TestPrompt());
        Services.Install(UnitDialogsSeam(), &Dialogs);
        Services.Install(ProgressSeam(), &Progress);
        CommPort = Port;
        RegisterComPort(Port, QString::fromStdString(Line.SlavePath()));
        Line.ActAs240Unit("240 02");
    }
    ~DriverUnitRoundTrip() override
    {
        UnregisterComPort(Port);
        InitSettingsFileNames(QCoreApplication::applicationFilePath());
    }

    TUnit* Add(TUnits& units, const QString& type, int address)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        return units.AddUnit(units.GetCount(), type, 0xFFFF);
    }

    // A project of an input unit (a 240-2 unless told) at 5 whose inputs go
    // to a 240-3 output unit at 6, one of them through a 240-1 at 9.
    struct TPumps
    {
        TProjectCommandResult Project;
        TUnit* Source = nullptr;
        TUnit* Target = nullptr;
        TUnit* Relay = nullptr;
    };
    TPumps MakePumps(const QString& folder, bool configure, const QString& sourceType = QStringLiteral("240-2"))
    {
        QDir().mkpath(folder);
        TPumps pumps;
        pumps.Project = CreateProjectFolder(folder + QStringLiteral("/Project.ini"), QStringLiteral("Pumps"));
        EXPECT_TRUE(pumps.Project.Project);
        if (!pumps.Project.Project)
            return pumps;
        TUnits& units = *TUnits::AsUnits(pumps.Project.Project->GetUnits());
        pumps.Target = Add(units, QStringLiteral("240-3"), 6);
        pumps.Relay = Add(units, QStringLiteral("240-1"), 9);
        pumps.Source = Add(units, sourceType, 5);
        EXPECT_TRUE(pumps.Source && pumps.Target && pumps.Relay);
        if (!configure || !pumps.Source)
            return pumps;
        TUnit& source = *pumps.Source;
        TInputOutputs* io = InputOutputsOf(&source);
        // Values as the unit's dialogs take them: through the library's
        // conversions, which round them to what the unit holds.
        QString value = QStringLiteral("2"), maximum, minimum;
        if (source.Capabilities().AinDebounce) {
            EXPECT_TRUE(source.GetAinDebounceValue(value, maximum, minimum));
            source.SetAinDebounce(value);
        }
        value = QStringLiteral("0.5");
        if (source.Capabilities().DinDebounce) {
            EXPECT_TRUE(source.GetDinDebounceValue(value, maximum, minimum));
            source.SetDinDebounce(value);
        }
        for (int i = 0; i < io->Count(); ++i) {
            auto* point = dynamic_cast<TInputOutput*>(io->Item(i));
            TSensitivity* sensitivity = point ? point->GetSensitivity() : nullptr;
            const int kind = !sensitivity                                   ? 0
                             : sensitivity->GetIOType() == TIOType::AIN     ? 1
                             : sensitivity->GetIOType() == TIOType::PINRATE ? 2
                                                                            : 0;
            if (kind == 0)
                continue;
            value = sensitivity->GetValue();
            EXPECT_TRUE(source.GetSensitivityValue(value, maximum, minimum, kind));
            sensitivity->SetValue(value);
        }
        source.SetOutputOffset(QStringLiteral("16"));
        if (source.Capabilities().Number_Tx)
            source.SetNumTx(QStringLiteral("3"));
        SetTime(*io, QStringLiteral("AIN1"), QStringLiteral("00:00:05:00"));
        SetTime(*io, QStringLiteral("DIN2"), QStringLiteral("00:00:15:00"));
        TSetpoint* setpoint = io->FindSetpoint(TIOType::SETPOINT, 1);
        EXPECT_NE(setpoint, nullptr);
        if (setpoint) {
            setpoint->SetLowSetpoint(QStringLiteral("20"));
            setpoint->SetHighSetpoint(QStringLiteral("80"));
        }
        TMaps* maps = MapsOf(&source);
        const QString target = pumps.Target->GetUnitID();
        maps->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"), {pumps.Relay->GetUnitID()}, {}, target,
                                   QStringLiteral("DOT2"), false, false);
        maps->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN2"), {}, {}, target, QStringLiteral("DOT3"),
                                   false, false);
        return pumps;
    }

    static void SetTime(TInputOutputs& io, const QString& name, const QString& time)
    {
        auto* point = dynamic_cast<TInputOutput*>(io.FindByIOName(name));
        ASSERT_NE(point, nullptr) << name.toStdString();
        ASSERT_NE(point->GetUpdateTime(), nullptr) << name.toStdString();
        point->GetUpdateTime()->SetUpdateTime(time);
    }

    // What a unit holds, in terms that do not depend on its project: its
    // settings, every legacy I/O table row, and its mappings with the
    // addresses of the units they name.
    static QStringList Holdings(const TPumps& pumps)
    {
        const TUnit& unit = *pumps.Source;
        QStringList rows = {QStringLiteral("AINDEB ") + unit.GetAinDebounce(),
                            QStringLiteral("DINDEB ") + unit.GetDinDebounce(),
                            QStringLiteral("OUTPUTOFFS ") + unit.GetOutputOffsetText(),
                            QStringLiteral("NUMTX ") + unit.GetNumTx(),
                            QStringLiteral("ADDRESS ") + unit.GetAddressText(),
                            QStringLiteral("BROADCAST %1").arg(unit.GetBroadcastAddress())};
        rows.append(AllLegacyIORowsOf(unit.GetUnitID()));
        const TUnits& units = *TUnits::AsUnits(pumps.Project.Project->GetUnits());
        const auto address = [&](const QString& ref) {
            const TUnit* named = units.FindByID(ref);
            return named ? named->GetAddressText() : ref;
        };
        const TMaps& maps = *MapsOf(&unit);
        for (int i = 0; i < maps.Count(); ++i) {
            const TMap* m = maps.Item(i);
            QStringList path;
            for (int position = 1; position <= TMapping::RepeaterCount; ++position)
                path.append(address(m->GetRepeater(position)));
            rows.append(QStringLiteral("map %1 %2>%3:%4%5 via %6")
                            .arg(m->GetKindText(), m->GetSourceIOName(), address(m->GetDestinationUnitRef()),
                                 m->GetDestinationIOName(), m->GetInvert() ? QStringLiteral(" inverted") : QString(),
                                 path.join(QLatin1Char(','))));
        }
        return rows;
    }

    TServiceScope Services;
    TTypeDialogs Dialogs;
    TRecordingProgress Progress;
    peers::TLegacyUnitSimulator Line;

private:
    TScopedSettings FSettings;
};

TEST_F(DriverUnitRoundTrip, AUnitProgrammedIsReadBackEqualIntoAFreshProject)
{
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), true);
    ASSERT_TRUE(pumps.Source);
    const QStringList written = Holdings(pumps);
    TestPrompt().Clear();
    Progress.SetTexts(QString(), QString());
    Progress.Texts.clear();

    // A unit fresh from the factory holds other addresses: go on.
    TestPrompt().Answer(mrOk);
    EXPECT_TRUE(pumps.Source->ProgramUnit()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(pumps.Source->GetProgramFailures().isEmpty());
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Warning! The connected units system and unit addresses are not the same as "
                                         "those in the database.  Press OK to continue with the configuration.")});
    // The stages of a whole write, in order.
    EXPECT_EQ(Progress.Texts, (QStringList{"Opening Serial Port", "Logging Onto Unit", "Programming Analogue Inputs",
                                           "Programming Digital Inputs", "Programming Setpoints",
                                           "Programming Pulsed Input Counts", "Programming Pulsed Input Rates",
                                           "Programming Mappings", "Closing Serial Port", "Unloading Driver"}));
    std::vector<std::string> requests = Line.Requests();
    std::erase(requests, std::string()); // the wake-up lines of the log-on
    ASSERT_FALSE(requests.empty());
    // The identification is read first; a unit without outputs is reset
    // last. The address word keeps the unit address alone, the output
    // offset goes to the secondary address register.
    EXPECT_EQ(requests.front(), "RM:BD000");
    EXPECT_EQ(requests.back(), "oz");
    EXPECT_NE(std::find(requests.begin(), requests.end(), "WM:WB632=0005"), requests.end());
    EXPECT_NE(std::find(requests.begin(), requests.end(), "WM:BB7FE=02"), requests.end());

    // Read back into a unit of a new project with the same units around it.
    TPumps fresh = MakePumps(Path(QStringLiteral("second")), false);
    ASSERT_TRUE(fresh.Source);
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk).Answer(mrNo); // another system address: go on, keep the project's
    EXPECT_TRUE(fresh.Source->LoadFromUnit(false)) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Holdings(fresh), written);
}

class BroadcastUnitRoundTrip : public DriverUnitRoundTrip
{
protected:
    BroadcastUnitRoundTrip() : DriverUnitRoundTrip(true) {}
};

TEST_F(BroadcastUnitRoundTrip, ABroadcastUnitKeepsItsBroadcastAddressInItsRegisters)
{
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), true);
    ASSERT_NE(dynamic_cast<TUnit2402B*>(pumps.Source), nullptr);
    pumps.Source->SetBroadcastAddress(7);
    const QStringList written = Holdings(pumps);
    const auto question = [](const char* version) {
        return QStringLiteral("This units firmware version (%1) does not support a Broadcast Address!\r\n\r\n"
                              "Continue?")
            .arg(QLatin1String(version));
    };
    const auto writes = [this] {
        std::vector<std::string> requests = Line.Requests();
        return std::count_if(requests.begin(), requests.end(), [](const std::string& r) { return r[0] == 'W'; });
    };
    TestPrompt().SetLenient(true);

    // Firmware 3.10 knows no broadcast address: the user is asked, and No
    // writes nothing into the unit.
    Line.SetByte('M', 0xD001, 0x3A);
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo);
    EXPECT_FALSE(pumps.Source->ProgramUnit());
    EXPECT_EQ(TestPrompt().Texts().value(0), question("3.10"));
    EXPECT_EQ(writes(), 0);

    // Firmware 4.00 takes a broadcast address, but a unit without outputs
    // cannot use one: still asked. Without a broadcast address nobody asks.
    Line.SetByte('M', 0xD001, 0x40);
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes).Answer(mrOk);
    EXPECT_TRUE(pumps.Source->ProgramUnit()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(TestPrompt().Texts().value(0), question("4.00"));
    pumps.Source->SetBroadcastAddress(0);
    TestPrompt().Clear();
    EXPECT_TRUE(pumps.Source->ProgramUnit()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(TestPrompt().Texts().join(QLatin1Char('\n')).contains(QStringLiteral("This units firmware")));
    EXPECT_EQ(Line.Byte('M', 0xB632), 0);

    // Yes writes the address word, then the broadcast address over its high
    // byte, the secondary address (the output offset) and no parent's.
    pumps.Source->SetBroadcastAddress(7);
    Line.SetByte('M', 0xD001, 0x3A);
    Line.ClearRequests();
    TestPrompt().Clear();
    TestPrompt().SetLenient(false);
    TestPrompt().Answer(mrYes);
    EXPECT_TRUE(pumps.Source->ProgramUnit()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{question("3.10")});
    const std::vector<std::string> requests = Line.Requests();
    const auto at = [&requests](const char* request) {
        return std::find(requests.begin(), requests.end(), std::string(request)) - requests.begin();
    };
    const auto end = std::ptrdiff_t(requests.size());
    for (const char* read : {"RM:BD001", "RM:BB632", "RM:BB7FE"})
        EXPECT_LT(at(read), end) << read;
    EXPECT_LT(at("RM:BB632"), at("RM:BB7FE"));
    EXPECT_LT(at("WM:WB632=0005"), at("WM:BB632=07"));
    EXPECT_LT(at("WM:BB632=07"), at("WM:BB7FE=02"));
    EXPECT_LT(at("WM:BB7FE=02"), at("WM:BB7FF=00"));
    EXPECT_LT(at("WM:BB7FF=00"), end);
    EXPECT_EQ(Line.Word('M', 0xB632), 0x0705);

    // Read back into a fresh project: the same unit at address 5 (the
    // address word's low byte), broadcast address and all, without the
    // question.
    TPumps fresh = MakePumps(Path(QStringLiteral("second")), false);
    ASSERT_NE(dynamic_cast<TUnit2402B*>(fresh.Source), nullptr);
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk).Answer(mrNo);
    EXPECT_TRUE(fresh.Source->LoadFromUnit(false)) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(TestPrompt().Texts().contains(question("3.10")));
    EXPECT_EQ(Holdings(fresh), written);
}

TEST_F(DriverUnitRoundTrip, AUnitThatStopsAnsweringNamesTheStageAndLeavesTheProjectAsItWas)
{
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), true);
    ASSERT_TRUE(pumps.Source);
    const QMap<QString, QByteArray> before = FolderBytes(Path(QStringLiteral("first")));
    ASSERT_FALSE(before.isEmpty());
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    // The unit goes quiet at the second word of the mapping memory.
    Line.FallSilentAt("WM:WB636");

    EXPECT_FALSE(pumps.Source->ProgramUnit());
    EXPECT_TRUE(pumps.Source->GetProgramFailures().contains(QStringLiteral("Mappings")))
        << pumps.Source->GetProgramFailures().join(QLatin1Char(',')).toStdString();
    const QStringList texts = TestPrompt().Texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral("Programming of 240-2#5 finished, but these settings were "
                                                       "not written: Mappings")))
        << texts.last().toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Programming Complete. Please power down the unit to complete "
                                               "programming.")));
    EXPECT_EQ(FolderBytes(Path(QStringLiteral("first"))), before);
}

TEST_F(DriverUnitRoundTrip, A360FamilyUnitProgrammedIsReadBackEqual)
{
    Line.ActAsKUnit({"KAVRO 720U-K V1.3", "Build 5", "Radio 2", "Ready"});
    TestPrompt().SetLenient(true);
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), true, QStringLiteral("720-K"));
    ASSERT_TRUE(pumps.Source);
    const QStringList written = Holdings(pumps);
    TestPrompt().Clear();
    EXPECT_TRUE(pumps.Source->ProgramUnit()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(pumps.Source->GetProgramFailures().isEmpty());

    TPumps fresh = MakePumps(Path(QStringLiteral("second")), false, QStringLiteral("720-K"));
    ASSERT_TRUE(fresh.Source);
    TestPrompt().Clear();
    EXPECT_TRUE(fresh.Source->LoadFromUnit(false)) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Holdings(fresh), written);
}

// The 360-1 and 360-2 number their registers from their output offset; the
// K models do not. The classes enable their own diagnostics.
TEST_F(DriverUnitRoundTrip, The360FamilyShiftsRegistersByTheOutputOffset)
{
    TestPrompt().SetLenient(true);
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), false);
    ASSERT_TRUE(pumps.Project.Project);
    TUnits& units = *TUnits::AsUnits(pumps.Project.Project->GetUnits());
    TUnit* u = Add(units, QStringLiteral("360-1"), 20);
    TUnit* k = Add(units, QStringLiteral("720-K"), 21);
    ASSERT_TRUE(u && k);
    EXPECT_TRUE(u->Commands().Frequency && u->Commands().TxPower && !u->Commands().AinCalibration);
    EXPECT_TRUE(!k->Commands().Frequency && !k->Commands().TxPower && k->Commands().AinCalibration);
    EXPECT_TRUE(u->HasNoOutputs() && u->HasRadioAddress() && u->IsSerialExpansionUnit());
    EXPECT_FALSE(k->IsSerialExpansionUnit());
    EXPECT_EQ(k->SupportsFeature(0), 3);

    const QString target = pumps.Target->GetUnitID();
    struct TCase
    {
        const char* Offset;
        int Local;
        const char* Source;
    } cases[] = {{"16", 4, "#4"}, {"0", 20, "#20"}, {"x", 20, "#20"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Offset);
        u->SetOutputOffset(QString::fromLatin1(c.Offset));
        EXPECT_EQ(u->ToLocalRegister(20), c.Local);
        EXPECT_EQ(u->FromLocalRegister(c.Local), 20);
        EXPECT_EQ(u->ToLocalRegisterText(QStringLiteral("20")), QString::number(c.Local));
        EXPECT_EQ(u->ToLocalRegisterText(QStringLiteral("AIN1")), QStringLiteral("AIN1"));
        TMapping* mapping =
            u->ValidateMappingSource(QStringLiteral("#20"), {}, true, QStringLiteral("DOT1"), target, false);
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->GetSourceIOName(), QString::fromLatin1(c.Source));
        k->SetOutputOffset(QString::fromLatin1(c.Offset));
        EXPECT_EQ(k->ToLocalRegister(20), 20);
    }
}

// A unit whose address word carries its output offset: base address 4 and
// offset 16 give the word 4100 (0x1004).
TEST_F(DriverUnitRoundTrip, TheAddressWordCarriesTheOutputOffset)
{
    Line.ActAs3602Unit();
    Line.SetWord('E', 0x00, 4321);
    TestPrompt().SetLenient(true);
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), false);
    ASSERT_TRUE(pumps.Project.Project);
    TUnits& units = *TUnits::AsUnits(pumps.Project.Project->GetUnits());
    TUnit* unit = Add(units, QStringLiteral("360-1"), 4);
    ASSERT_NE(unit, nullptr);
    unit->SetOutputOffset(QStringLiteral("16"));
    unit->ProgramUnit();
    EXPECT_EQ(Line.Word('E', 0x01), 4100);
}

// Every shipped type served by a library is written completely with its
// defaults: the type offers only what its library programs.
TEST_F(DriverUnitRoundTrip, EveryShippedTypeProgramsCompletely)
{
    TestPrompt().SetLenient(true);
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), false);
    ASSERT_TRUE(pumps.Project.Project);
    TUnits& units = *TUnits::AsUnits(pumps.Project.Project->GetUnits());
    struct TCase
    {
        const char* Type;
        const char* Identification; // empty: a 360-2 unit
    } cases[] = {{"240-1", "240 01"}, {"240-4", "240 04"}, {"360-2", ""}, {"730-K", ""}};
    int address = 30;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        if (QLatin1String(c.Type) == QLatin1String("730-K"))
            Line.ActAsKUnit({"KAVRO 730U-K V1.4", "Build 3", "x", "y"});
        else if (*c.Identification)
            Line.ActAs240Unit(c.Identification);
        else
            Line.ActAs3602Unit();
        TUnit* unit = Add(units, QString::fromLatin1(c.Type), address += 2);
        ASSERT_NE(unit, nullptr);
        TestPrompt().Clear();
        EXPECT_TRUE(unit->ProgramUnit()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    }
}

// Only a unit without outputs is reset at the end of a write.
TEST_F(DriverUnitRoundTrip, AUnitWithOutputsIsNotReset)
{
    Line.ActAs240Unit("240 03");
    TestPrompt().SetLenient(true);
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), false);
    ASSERT_TRUE(pumps.Target);
    EXPECT_TRUE(pumps.Target->ProgramUnit()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    const std::vector<std::string> requests = Line.Requests();
    EXPECT_FALSE(requests.empty());
    EXPECT_EQ(std::find(requests.begin(), requests.end(), "oz"), requests.end());
}

TEST_F(DriverUnitRoundTrip, TheLibraryUnitsAnswerAsTheirKindSays)
{
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), false);
    ASSERT_TRUE(pumps.Source && pumps.Target);
    // I/O 9 of a unit with two addresses is register 1 at its second one.
    TUnit& target = *pumps.Target;
    const QString ninth = target.GetIONumberText(9);
    EXPECT_FALSE(ninth.isEmpty());
    EXPECT_EQ(ninth, target.GetIONumberTextByKind(1, target.GetLowestAddress() + 1));
    EXPECT_NE(ninth, target.GetIONumberText(1));

    // Update times: no driver code for the high pulse count word, no time
    // at all for no I/O.
    QString time = QStringLiteral("00:00:05:00"), maximum, minimum;
    EXPECT_FALSE(pumps.Source->GetUpdateTimeValue(time, quint8(TIOType::PINCOUNTHI), false, maximum, minimum));
    EXPECT_EQ(maximum, QStringLiteral("00:00:00:00"));
    EXPECT_EQ(minimum, QStringLiteral("00:00:00:00"));
    EXPECT_FALSE(pumps.Source->GetUpdateTimeValue(time, quint8(TIOType::NONE), false, maximum, minimum));
    EXPECT_EQ(time, QStringLiteral("00:00:00:00"));

    const struct
    {
        int Type;
        int Number;
        const char* Text;
    } texts[] = {{3, 2, "DOT2"},         {6, 1, "PINCOUNT1"}, {19, 5, "5"},
                 {20, 1, "PINCOUNTHI1"}, {21, 1, "NONE"},     {40, 1, "NONE"}};
    for (const auto& t : texts)
        EXPECT_EQ(MappingIOTypeText(t.Type, t.Number), QLatin1String(t.Text)) << t.Type;

    // A radio unit loads from units at 1..95 only.
    auto* limited = dynamic_cast<TUnitLimitedAddr*>(pumps.Source);
    ASSERT_NE(limited, nullptr);
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    EXPECT_TRUE(limited->CanLoadIntoNode(95));
    EXPECT_FALSE(limited->CanLoadIntoNode(96));
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("The attached unit has an address of 96 and is not configured as a radio "
                                         "unit.\r\nCan not load into a radio unit node")});
}

// The unit-details rows a list view was given.
class TDetailRows : public IUnitDetailListView
{
public:
    QStringList Rows;
    QList<TUnitDetail*> Details;
    void AddRow(const QString& caption, int image, const QStringList& subItems, TUnitDetail* detail) override
    {
        Rows.append(QStringLiteral("%1 %2 %3").arg(caption).arg(image).arg(subItems.join(QLatin1Char('|'))));
        Details.append(detail);
    }
};

TEST_F(DriverUnitRoundTrip, TheOutputOffsetIsEditedOnlyWithoutMappings)
{
    TestPrompt().SetLenient(true);
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), false, QStringLiteral("360-2"));
    ASSERT_TRUE(pumps.Source);
    TestPrompt().SetLenient(false);
    TUnit& unit = *pumps.Source;
    unit.SetNumTx(QStringLiteral("3"));
    unit.SetOutputOffset(QStringLiteral("16"));
    TDetailRows view;
    unit.AddUnitDetails(view);
    ASSERT_GE(view.Rows.size(), 4);
    EXPECT_EQ(view.Rows.mid(0, 4),
              (QStringList{"Number of Transmissions 19 3|", "Output Offset 18 16|",
                           QStringLiteral("Sample Time 10 %1|Minutes").arg(unit.GetSampleTime()),
                           QStringLiteral("Warmup Time 10 %1|Seconds").arg(unit.GetWarmUpTime())}));
    TUnitDetail* offset = view.Details.at(1);
    // Without mappings the user is warned; Cancel changes nothing.
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    EXPECT_FALSE(unit.EditUnitDetail(offset));
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Output Offsets are normally generated automatically. "
                                                               "Are you sure you want to change this value?")});
    // With a mapping the offset cannot change at all.
    MapsOf(&unit)->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"), {}, {}, pumps.Target->GetUnitID(),
                                        QStringLiteral("DOT2"), false, false);
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk);
    EXPECT_FALSE(unit.EditUnitDetail(offset));
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("You must delete all mappings from this unit to alter the Output Offset.")});
    EXPECT_EQ(unit.GetOutputOffsetText(), QStringLiteral("16"));
}

// Another unit at the same address whose outputs start in the same block
// of 8 holds the offset; one in another block, or the unit itself, does not.
TEST_F(DriverUnitRoundTrip, AnOutputOffsetHeldByAnotherUnitAtTheAddressIsInUse)
{
    TestPrompt().SetLenient(true);
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), false, QStringLiteral("360-2"));
    ASSERT_TRUE(pumps.Source);
    TUnits* units = TUnits::AsUnits(pumps.Project.Project->GetUnits());
    ASSERT_NE(units, nullptr);
    TUnit* neighbour = Add(*units, QStringLiteral("360-2"), 5);
    ASSERT_NE(neighbour, nullptr);
    ASSERT_TRUE(neighbour->UsesOutputOffset());
    pumps.Source->SetOutputOffset(QStringLiteral("16"));
    neighbour->SetOutputOffset(QStringLiteral("24"));
    TUnit* elsewhere = Add(*units, QStringLiteral("360-2"), 7);
    ASSERT_NE(elsewhere, nullptr);
    elsewhere->SetOutputOffset(QStringLiteral("40"));
    const struct
    {
        int Offset;
        bool Used;
    } cases[] = {{24, true}, {31, true}, {16, false}, {32, false}, {40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Offset);
        EXPECT_EQ(OutputOffsetUsedByOther(*pumps.Source, c.Offset), c.Used);
    }
}

// The unit details dialog edits the offset: its range shown, the entry
// rounded down to a multiple of 8, a value out of range refused.
TEST_F(DriverUnitRoundTrip, TheOutputOffsetIsEditedInTheUnitDetailsDialog)
{
    TestPrompt().SetLenient(true);
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), false, QStringLiteral("360-2"));
    ASSERT_TRUE(pumps.Source);
    TUnit& unit = *pumps.Source;
    unit.SetOutputOffset(QStringLiteral("16"));
    TDetailRows view;
    unit.AddUnitDetails(view);
    ASSERT_GE(view.Details.size(), 2);
    TUnitDetail* offset = view.Details.at(1);
    const struct
    {
        const char* Entered;
        const char* Stored;
        bool Refused; // told, and the dialog left open (then cancelled)
    } cases[] = {{"13", "8", false}, {"250", "8", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entered);
        TestPrompt().Clear();
        TestPrompt().Answer(mrOk);
        TScriptedModal modal;
        modal.Expect<TTheUnitDetails_Form>([&c](TTheUnitDetails_Form& form) {
            EXPECT_EQ(form.Param_Label->text(), QStringLiteral("Output Offset"));
            EXPECT_EQ(form.MaxValue_Label->text(), QStringLiteral("248"));
            EXPECT_EQ(form.MinValue_Label->text(), QStringLiteral("0"));
            form.Edit_Value->setText(QString::fromLatin1(c.Entered));
            form.OK_BitBtn->click();
            EXPECT_EQ(form.isVisible(), c.Refused);
            if (c.Refused)
                form.Cancel_BitBtn->click();
        });
        // As the unit details page edits it: inside its command.
        RunProjectChange(unit.GetProject(), [&] { return unit.EditUnitDetail(offset); });
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_EQ(unit.GetOutputOffsetText(), QLatin1String(c.Stored));
    }
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("The Value must be within the Max and Min range.")));
}

TEST_F(DriverUnitRoundTrip, AnUnreadSecondaryAddressIsNeverCompared)
{
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), false);
    ASSERT_TRUE(pumps.Source);
    pumps.Source->SetOutputOffset(QStringLiteral("16")); // secondary address 2
    const QString differs = QStringLiteral("Warning! The connected unit has a different secondary address to that "
                                           "stored in the database.  If you continue to program this unit the "
                                           "address will be modified.");
    // The unit holds the project's addresses; its secondary address
    // register reads 255 (never written): nobody asks.
    Line.SetWord('M', 0xB632, 0x0005);
    Line.SetWord('M', 0xB630, quint16(pumps.Project.Project->GetSystemAddress()));
    Line.SetByte('M', 0xB7FE, 0xFF);
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    EXPECT_TRUE(pumps.Source->ProgramUnit()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(TestPrompt().Texts().contains(differs)) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Line.Byte('M', 0xB7FE), 2);
    // One that reads another secondary address is asked about.
    Line.SetByte('M', 0xB7FE, 0x05);
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    EXPECT_FALSE(pumps.Source->ProgramUnit());
    EXPECT_EQ(TestPrompt().Texts().value(0), differs);
    EXPECT_EQ(Line.Byte('M', 0xB7FE), 5);
}

TEST_F(DriverUnitRoundTrip, TheConnectedUnitsAddressIsReadForAChosenType)
{
    TestPrompt().SetLenient(true);
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), false);
    ASSERT_TRUE(pumps.Project.Project);
    TUnits& units = *TUnits::AsUnits(pumps.Project.Project->GetUnits());
    // The address word carries the output offset in its high byte.
    Line.SetWord('M', 0xB632, 0x1005);
    Line.SetWord('M', 0xB630, 4321);

    struct TCase
    {
        bool Answer;
        const char* Type;
        const char* Message;
        bool PortUsed;
    } cases[] = {
        {false, "240-2", nullptr, false},
        {true, "", "No Unit Type Selected.  Select a Unit Type and Try Again.", false},
        {true, "240-C", "Option is not available for this unit type.", false},
        {true, "999-X", "Option is not available for this unit type.", false},
        {true, "240-2", "The connected unit details. Address = 5 System Address = 4321", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        TestPrompt().Clear();
        Line.ClearRequests();
        Dialogs.TypeAnswer = c.Answer;
        Dialogs.Type = QString::fromLatin1(c.Type);
        EXPECT_TRUE(units.ReadUnitAddressCommand());
        EXPECT_EQ(TestPrompt().Texts(), c.Message ? QStringList{QString::fromLatin1(c.Message)} : QStringList());
        EXPECT_EQ(!Line.Requests().empty(), c.PortUsed);
    }
}

TEST_F(DriverUnitRoundTrip, DriverVersionsAreListedOncePerLibraryFile)
{
    TestPrompt().SetLenient(true);
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), false);
    ASSERT_TRUE(pumps.Project.Project);
    TDriverRows rows;
    TUnits::AsUnits(pumps.Project.Project->GetUnits())->ListDriverVersions(rows);
    QStringList captions;
    for (const QString& row : rows.Rows)
        captions.append(row.section(u'|', 0, 0));
    EXPECT_EQ(captions, (QStringList{"T240_1.dll", "T240_2.dll", "T240_3.dll", "T240_4.dll", "T360_2.dll", "T360_K.dll",
                                     "Wirelane.dll"}));
    EXPECT_EQ(rows.Rows.at(1), QStringLiteral("T240_2.dll|1.0.14|4"));
}

TEST_F(DriverUnitRoundTrip, TheUnitFillersListWhatTheirOptionsLetThrough)
{
    TestPrompt().SetLenient(true);
    TPumps pumps = MakePumps(Path(QStringLiteral("first")), false);
    ASSERT_TRUE(pumps.Project.Project);
    const TUnits& units = *TUnits::AsUnits(pumps.Project.Project->GetUnits());
    TComboItems combo;
    TUnitFillFilter filter;
    units.FillUnitCombo(combo, filter, true);
    EXPECT_EQ(combo.Items, QStringList{"None"}); // no mapping kind asked: no unit
    filter.BlockMappingUnits = true;
    units.FillUnitCombo(combo, filter, false);
    EXPECT_TRUE(combo.Items.isEmpty()); // the 240 family takes no block mappings
    filter = {};
    filter.IOMappingUnits = true;
    units.FillUnitCombo(combo, filter, false);
    EXPECT_EQ(combo.Items, (QStringList{"240-3#6", "240-1#9", "240-2#5"}));
    filter.NoUnitsWithoutOutputs = true;
    units.FillUnitComboForMapping(combo, pumps.Target, true, filter);
    EXPECT_EQ(combo.Items, (QStringList{"None", "240-1#9"}));
    units.FillBlockMappingUnitCombo(combo, pumps.Source, true);
    EXPECT_EQ(combo.Items, (QStringList{"None", "240-3#6", "240-1#9"}));
    units.FillBlockMappingUnitCombo(combo, pumps.Source, false);
    EXPECT_EQ(combo.Items, QStringList{"None"});
}

} // namespace
} // namespace tarvix::test
