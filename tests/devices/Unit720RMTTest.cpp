// The 720R-MT program and load sequences against a simulated unit.
#include "R720TestSupport.h"

#include "common/TestSupport.h"
#include "devices/r720/Codes720RM.h"
#include "devices/r720/Details720RMT.h"
#include "devices/units/EditValuesDialog.h"
#include "foundation/xml/XMLBase.h"
#include "legacy/io/PulsedRate.h"

#include <QDir>
#include <QFile>

using namespace tarvix::test;

namespace {

class Unit720RMT : public TR720SessionTest
{
protected:
    // A unit at address 12 with three mappings: a block of two inputs through
    // repeaters 5 and 9, a timed single mapping of the thermocouple set
    // point, and one of the battery set point straight to unit 20.
    TUnit720RMT* ConfiguredUnit()
    {
        TUnit720RMT* unit = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 12);
        EXPECT_NE(unit, nullptr);
        TBlockMaps720RMT& image = *unit->GetBlockMaps();
        image.AddCompiledEntry(2, 5, true, QByteArray("\x85\x89\x0C", 3), QByteArray("\x08\x05", 2), 100, 0, 0, 0x80);
        image.AddCompiledEntry(0, 141, false, QByteArray("\x85\x89\x0C", 3), QByteArray("\x0D", 1), 3, 0x4002, 0x800A,
                               0x40);
        image.AddCompiledEntry(7, 0, false, QByteArray("\x14", 1), QByteArray("\x0F", 1), 7, 0, 0, 0x00);
        image.SetDinDebounce(1, 130);
        image.SetPeriod(TBlockMaps720RMT::Ain1Sample, 0x4001);
        unit->GetAnalogueInput()->GetSensitivity()->SetValue(QStringLiteral("50"));
        unit->GetThermocoupleInput()->GetSensitivity()->SetValue(QStringLiteral("100"));
        unit->GetPulseInput(1)->SetSensitivity(QStringLiteral("25"));
        unit->GetBatterySetPoint()->SetLowSetpoint(QStringLiteral("11.5"));
        unit->GetBatterySetPoint()->SetHighSetpoint(QStringLiteral("13.2"));
        unit->GetUnitTempSetPoint()->SetLowSetpoint(QStringLiteral("30"));
        unit->GetUnitTempSetPoint()->SetHighSetpoint(QStringLiteral("70"));
        image.SetModified(true);
        image.SaveToFile();
        PlaceAddresses(4321, 12, 0);
        return unit;
    }

    // The factory calibration of the simulated unit.
    void PlaceCalibration()
    {
        for (int i = 0; i < 6; ++i)
            Unit.SetWord(18 + 2 * i, quint16(0x1000 + i));
    }

    QByteArray FileBytes(const QString& name) const { return ReadFileBytes(Path(name)); }
};

std::vector<std::string> ReadLines(const QString& path)
{
    std::vector<std::string> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    while (!file.atEnd())
        lines.push_back(file.readLine().trimmed().toStdString());
    return lines;
}

// The requests of a whole program of a configured unit whose configuration
// is not valid yet. The golden file was written by this test
// (TARVIX_WRITE_GOLDEN=1) and checked by hand against the register tables.
TEST_F(Unit720RMT, AWholeProgramMakesTheGoldenRequests)
{
    TUnit720RMT* unit = ConfiguredUnit();
    PlaceCalibration();
    TTestProgress progress;
    EXPECT_TRUE(unit->ProgramUnit());
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    const std::vector<std::string> requests = Unit.Requests();
    const QString golden = FixturePath(QStringLiteral("r720/program_sequence.txt"));
    if (qEnvironmentVariableIsSet("TARVIX_WRITE_GOLDEN")) {
        QFile file(golden);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        for (const std::string& line : requests)
            file.write(QByteArray::fromStdString(line) + '\n');
    }
    EXPECT_EQ(requests, ReadLines(golden));
    EXPECT_EQ(Unit.Byte(64), 62);
    EXPECT_EQ(Unit.Resets(), 1);
    EXPECT_TRUE(Unit.TransmissionsDisabled() || Unit.Resets() > 0);
}

TEST_F(Unit720RMT, AnInvalidConfigurationCopiesTheFactoryCalibration)
{
    TUnit720RMT* unit = ConfiguredUnit();
    PlaceCalibration();
    TTestProgress progress;
    EXPECT_TRUE(unit->ProgramUnit());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Unit.Word(80 + 2 * i), 0x1000 + i) << i;
    // 43 steps, one for the rotary set point mapping, two and a reset of
    // the session, seven more for the invalid configuration.
    EXPECT_EQ(progress.StepCount(), 43 + 1 + 3 + 7);

    // A second program finds the configuration valid: no copy.
    Unit.SetWord(18, 0x7777);
    Unit.ClearRequests();
    progress.Reset();
    EXPECT_TRUE(unit->ProgramUnit());
    EXPECT_EQ(Unit.Word(80), 0x1000);
    EXPECT_EQ(progress.StepCount(), 43 + 1 + 3);
}

TEST_F(Unit720RMT, ProgramWritesTheSettingsAndTables)
{
    TUnit720RMT* unit = ConfiguredUnit();
    EXPECT_TRUE(unit->ProgramUnit());
    EXPECT_EQ(Unit.Byte(78), 252);
    EXPECT_EQ(Unit.Byte(79), 0x43);
    EXPECT_EQ(Unit.Word(96), 16384);  // 50 %
    EXPECT_EQ(Unit.Word(103), 32768); // 100 %
    EXPECT_EQ(Unit.Word(110), 983);   // 3 %
    EXPECT_EQ(Unit.Word(118), 25);
    EXPECT_EQ(Unit.Word(120), 10);
    EXPECT_EQ(Unit.Byte(126), 130);
    EXPECT_EQ(Unit.Word(92), 0x4001);
    EXPECT_EQ(Unit.Word(124), 4096);
    EXPECT_EQ(Unit.Byte(112), 0);
    EXPECT_EQ(Unit.Byte(927), 0);
    const TSetPointBatteryLowRMT* battery = unit->GetBatterySetPoint();
    EXPECT_EQ(Unit.Word(940), battery->ValueToRaw(11.5));
    EXPECT_EQ(Unit.Word(942), battery->ValueToRaw(13.2));
    // Rotary table 1, word 2, at 944 + 2 + 16.
    EXPECT_EQ(Unit.Word(962), unit->GetBlockMaps()->GetRotaryTable(1).at(2));
    const T720RMTTables& tables = unit->GetConfiguration().Tables;
    EXPECT_EQ(Unit.Word(416), tables.MappingsPointer);
    EXPECT_EQ(Unit.Word(414), tables.ScriptsPointer);
    for (int i = 0; i < tables.Chains.size(); ++i)
        EXPECT_EQ(Unit.Byte(418 + i), quint8(tables.Chains.at(i)));
    for (int i = 0; i < tables.Mappings.size(); ++i)
        EXPECT_EQ(Unit.Byte(tables.MappingsPointer + i), quint8(tables.Mappings.at(i)));
    EXPECT_EQ(Unit.Word(128), 0x800A);
    EXPECT_EQ(Unit.Byte(65), 180);
}

TEST_F(Unit720RMT, ProgramThenLoadGivesAnEqualUnit)
{
    TUnit720RMT* unit = ConfiguredUnit();
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    image.SetThermocoupleType(5);
    QList<quint16> table(51);
    for (int i = 0; i < 51; ++i)
        table[i] = quint16(100 * i);
    image.SetLinearisationTable(1, table);
    image.SetColdJunctionTable(QList<quint16>(13, 77));
    ASSERT_TRUE(unit->ProgramUnit());
    const T720RMTTables programmed = unit->GetConfiguration().Tables;

    // A second unit of the project takes what the first holds; the
    // connected unit is given the second unit's address (a unit address the
    // first unit holds cannot be loaded into another unit).
    auto* other = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 14);
    ASSERT_NE(other, nullptr);
    Unit.SetByte(76, 14);
    ASSERT_TRUE(other->LoadFromUnit(false)) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    TBlockMaps720RMT& loaded = *other->GetBlockMaps();
    ASSERT_EQ(loaded.GetCount(), 3);
    ASSERT_TRUE(other->GetConfiguration().Compile(loaded));
    EXPECT_EQ(other->GetConfiguration().Tables.Chains, programmed.Chains);
    EXPECT_EQ(other->GetConfiguration().Tables.Mappings, programmed.Mappings);
    EXPECT_EQ(other->GetConfiguration().Tables.Scripts, programmed.Scripts);
    for (int b = 2; b < 346; ++b)
        EXPECT_EQ(loaded.HeaderByte(b), image.HeaderByte(b)) << b;
    // Every byte of each entry; of the timer flag byte the flags alone (the
    // load keeps the record's timer number in its unused low bits).
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < TBlockMaps720RMT::EntryBytes; ++b) {
            const quint8 mask = b == 455 ? 0xF0 : 0xFF;
            EXPECT_EQ(loaded.Entry(i)->GetByte(b) & mask, image.Entry(i)->GetByte(b) & mask) << i << " " << b;
        }
    EXPECT_EQ(SensitivityWordOf(other->GetAnalogueInput()), 16384);
    EXPECT_EQ(other->GetAnalogueInput()->GetSensitivity()->GetValue(), QStringLiteral("50.00"));
    EXPECT_EQ(other->GetPulseInput(1)->GetSensitivity(), QStringLiteral("25"));
    // The set points come back from their register words as the Setpoint
    // table keeps them whole (five characters, read with two decimals), on
    // the words that were written.
    const TSetPointBatteryLowRMT* battery = other->GetBatterySetPoint();
    EXPECT_EQ(battery->GetLowSetpoint(), QStringLiteral("11.50"));
    EXPECT_EQ(battery->GetHighSetpoint(), QStringLiteral("13.20"));
    EXPECT_EQ(battery->ValueToRaw(battery->GetLowSetpoint().toDouble()), battery->ValueToRaw(11.5));
    EXPECT_EQ(battery->ValueToRaw(battery->GetHighSetpoint().toDouble()), battery->ValueToRaw(13.2));
}

// What the unit's I/O points hold is in the project's tables: it is there
// again when the project is opened again.
TEST_F(Unit720RMT, InputSettingsAreKeptInTheProject)
{
    TUnit720RMT* unit = ConfiguredUnit();
    auto* loaded = ReopenAndFind<TUnit720RMT>(unit->GetUnitID());
    ASSERT_NE(loaded, nullptr);
    // The decimal columns read back with two decimals.
    EXPECT_EQ(loaded->GetAnalogueInput()->GetSensitivity()->GetValue(), QStringLiteral("50.00"));
    EXPECT_EQ(loaded->GetThermocoupleInput()->GetSensitivity()->GetValue(), QStringLiteral("100.00"));
    EXPECT_EQ(loaded->GetPulseInput(1)->GetSensitivity(), QStringLiteral("25"));
    EXPECT_EQ(loaded->GetPulseInput(2)->GetSensitivity(), QStringLiteral("10"));
    EXPECT_EQ(loaded->GetBatterySetPoint()->GetLowSetpoint(), QStringLiteral("11.50"));
    EXPECT_EQ(loaded->GetUnitTempSetPoint()->GetHighSetpoint(), QStringLiteral("70.00"));
    EXPECT_EQ(loaded->GetBlockMaps()->GetCount(), 3);
    EXPECT_EQ(loaded->GetBlockMaps()->GetDinDebounce(1), 130);
}

// The note and the programmed flag of a unit live in its Unit element of
// Config.Dat: each change is in the file at once, and the program's open
// reads them back into the unit its model factory makes.
TEST_F(Unit720RMT, NoteAndProgrammedFlagAreKeptInConfigDat)
{
    struct TUnitElementValues
    {
        QString Note;
        QString Programmed;
        int Elements = 0;
    };
    const auto onDisk = [this](const QString& id) {
        TXMLBase file;
        file.LoadFromBytes(FileBytes(QStringLiteral("Config.Dat")));
        const TXMLNode units = file.DocumentElement().child("DB").child("Units");
        TUnitElementValues values;
        for (TXMLNode unit = units.child("Unit"); unit; unit = unit.next_sibling("Unit"))
            if (QString::fromUtf8(unit.attribute("ID").value()) == id) {
                ++values.Elements;
                values.Note = TXMLBase::GetNodeText(unit.child("Note"));
                values.Programmed = TXMLBase::GetNodeText(unit.child("Programmed"));
            }
        return values;
    };
    const auto expectOnDisk = [&](const QString& id, const QString& note, const QString& programmed) {
        const TUnitElementValues values = onDisk(id);
        EXPECT_EQ(values.Elements, 1);
        EXPECT_EQ(values.Note, note);
        EXPECT_EQ(values.Programmed, programmed);
    };

    TUnit720RMT* unit = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 12);
    ASSERT_NE(unit, nullptr);
    const QString id = unit->GetUnitID();
    const QString note = QStringLiteral("Pump house north\nsecond line & <more>");
    unit->SetNote(note);
    unit->SetProgrammed(true);
    expectOnDisk(id, note, QStringLiteral("1"));

    auto* loaded = ReopenAndFind<TUnit720RMT>(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetNote(), note);
    EXPECT_TRUE(loaded->IsProgrammed());

    // Changed after the open: in the file at once, and there on the next open.
    loaded->SetNote(QStringLiteral("changed note"));
    loaded->SetProgrammed(false);
    expectOnDisk(id, QStringLiteral("changed note"), QStringLiteral("0"));
    loaded = ReopenAndFind<TUnit720RMT>(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetNote(), QStringLiteral("changed note"));
    EXPECT_FALSE(loaded->IsProgrammed());
    // Opening alone writes nothing new.
    expectOnDisk(id, QStringLiteral("changed note"), QStringLiteral("0"));
}

TEST_F(Unit720RMT, ACancelledProgramChangesNothingInTheProjectAndTheNextProgramRepairsTheUnit)
{
    TUnit720RMT* unit = ConfiguredUnit();
    PlaceCalibration();
    const QStringList files = QDir(Folder()).entryList(QDir::Files, QDir::Name);
    QList<QByteArray> before;
    for (const QString& name : files)
        before.append(FileBytes(name));
    {
        TTestProgress progress;
        progress.CancelAtText = QStringLiteral("Sample Rate: Ain1");
        EXPECT_FALSE(unit->ProgramUnit());
    }
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
    EXPECT_EQ(Unit.Byte(64), 195); // left invalid
    EXPECT_EQ(Unit.Resets(), 0);
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ(FileBytes(files.at(i)), before.at(i)) << files.at(i).toStdString();

    EXPECT_TRUE(unit->ProgramUnit());
    // The same memory as a unit programmed once.
    tarvix::peers::TR720UnitSimulator fresh;
    RegisterComPort(SimulatorPort, QString::fromStdString(fresh.SlavePath()));
    fresh.SetWord(74, 4321);
    fresh.SetByte(76, 12);
    for (int i = 0; i < 6; ++i)
        fresh.SetWord(18 + 2 * i, quint16(0x1000 + i));
    EXPECT_TRUE(unit->ProgramUnit());
    EXPECT_EQ(Unit.Memory(), fresh.Memory());
}

TEST_F(Unit720RMT, AUnitInItsFactoryStateLoadsItsFactoryConfiguration)
{
    TUnit720RMT* unit = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 12);
    PlaceAddresses(4321, 12, 0);
    Unit.SetFactoryWord(74, 4321);
    Unit.SetFactoryByte(76, 12);
    Unit.SetMemoryStates({"="});
    // A factory mapping of input 0 to register 4 of unit 13.
    const QByteArray record("\x80\x00\x00\x00\x00\x00\x00\x04\x80\xFF\xFF", 11);
    for (int i = 0; i < record.size(); ++i)
        Unit.SetFactoryByte(32 + i, quint8(record.at(i)));
    Unit.SetFactoryWord(103, 20); // below 33: the factory default 983
    ASSERT_TRUE(unit->LoadFromUnit(false)) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    // From the memory state on, everything is read in the factory space,
    // and no script byte (from register 56) is read.
    const std::vector<std::string> requests = Unit.Requests();
    const auto state = std::find(requests.begin(), requests.end(), "RS");
    ASSERT_NE(state, requests.end());
    for (auto it = state; it != requests.end(); ++it) {
        EXPECT_NE(it->rfind("RE:", 0), 0u) << *it;
        if (it->rfind("RC:B", 0) == 0) {
            const int reg = std::stoi(it->substr(4), nullptr, 16);
            EXPECT_FALSE(reg >= 56 && reg < 74) << *it;
        }
    }
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    ASSERT_EQ(image.GetCount(), 1);
    EXPECT_EQ(image.Entry(0)->GetDestinationRef(), QStringLiteral("#13"));
    EXPECT_EQ(image.GetRotaryTable(0).first(), 0x2000);
    EXPECT_EQ(image.GetRotaryTable(3).last(), 0xBAAA);
    EXPECT_EQ(SensitivityWordOf(unit->GetThermocoupleInput()), 983);
}

// A unit made from the connected one takes the connected address: its
// address list, address text, name and image key follow it.
TEST_F(Unit720RMT, ALoadIntoANewUnitTakesTheConnectedAddress)
{
    TUnit720RMT* unit = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 12);
    PlaceAddresses(4321, 40, 255);
    Unit.SetByte(64, 62);
    // No secondary address set: load anyway; then the secondary address it
    // is given.
    TestPrompt().Answer(mrYes).Answer(mrOk);
    ASSERT_TRUE(unit->LoadFromUnit(true)) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(unit->GetAddressText(), QStringLiteral("40"));
    EXPECT_EQ(unit->GetLowestAddress(), 40);
    EXPECT_TRUE(unit->GetUnitName().endsWith(QStringLiteral("#40")));
    EXPECT_EQ(unit->GetBlockMaps()->GetUnitWord(), unit->GetAddressWord());

    // The version text of the firmware command.
    QString version;
    EXPECT_TRUE(unit->ReadFirmwareVersionText(version));
    EXPECT_EQ(version, QStringLiteral(" MTV1.05a 3 H12"));
    EXPECT_TRUE(unit->LogOnAndGetVersionText(version));
    EXPECT_EQ(version, QStringLiteral("MTV1.05a 3 H12"));
    EXPECT_EQ(unit->GetFirmwareVersionText(), QStringLiteral("V1.05a"));
}

TEST_F(Unit720RMT, MemoryStatesUAndO)
{
    TUnit720RMT* unit = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 12);
    PlaceAddresses(4321, 12, 0);
    Unit.SetMemoryStates({"U", "U"});
    EXPECT_FALSE(unit->LoadFromUnit(false));
    EXPECT_EQ(Unit.Resets(), 1);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("This unit has an unrecoverable EEPROM error\r\n\r\n"
                                                               "Please consult your supplier for repairs")});
    TestPrompt().Clear();
    Unit.SetMemoryStates({"O"});
    EXPECT_TRUE(unit->LoadFromUnit(false)) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    Unit.SetMemoryStates({"X"});
    EXPECT_FALSE(unit->LoadFromUnit(false));
    EXPECT_EQ(TestPrompt().Texts().last(), QStringLiteral("Communications Error"));
}

TEST_F(Unit720RMT, SecondaryAddressRegister)
{
    TUnit720RMT* unit = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 12);
    PlaceAddresses(4321, 12, 255);
    ASSERT_TRUE(unit->OpenAndLogOn(SimulatorPort));
    EXPECT_EQ(unit->ConnectedUnit().SecondaryAddress, -1);
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
    unit->CloseConnection();
    PlaceAddresses(4321, 12, 40);
    TestPrompt().Answer(mrCancel);
    EXPECT_FALSE(unit->OpenAndLogOn(SimulatorPort));
    EXPECT_EQ(TestPrompt().Texts().first(), QStringLiteral("Invalid Secondary address encounted\r\nCotinue?"));
}

TEST_F(Unit720RMT, InputReadings)
{
    TUnit720RMT* unit = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 12);
    PlaceAddresses(4321, 12, 0);
    for (int reg = 0; reg < 16; ++reg)
        Unit.SetInput(unsigned(reg), quint16(0x100 + reg));
    QList<int> values;
    int dots = 0;
    EXPECT_TRUE(unit->ReadInputValues(values, [&dots] { ++dots; }));
    EXPECT_EQ(dots, 14);
    ASSERT_EQ(values.size(), 64);
    for (int reg = 0; reg < 64; ++reg)
        EXPECT_EQ(values.at(reg), reg < 16 && reg != 2 && reg != 3 ? 0x100 + reg : -1) << reg;

    Unit.FallSilentAfter(4 + 6); // identification, version, addresses, then six readings
    EXPECT_FALSE(unit->ReadInputValues(values));
    EXPECT_EQ(TestPrompt().Texts().last(), QStringLiteral("Serial communications interupted!"));
    EXPECT_EQ(values.at(8), -1);
}

TEST_F(Unit720RMT, DetailsShowTheImagesSettings)
{
    TUnit720RMT* unit = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 12);
    TUnitDetails& details = unit->GetUnitDetails();
    ASSERT_EQ(details.Count(), 11);
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    image.SetPeriod(TBlockMaps720RMT::Ain1Sample, 0x4001);
    image.SetChangeCount(TBlockMaps720RMT::Ain1Count, 3);
    TUnitDetail* ain1 = details.Items(6);
    EXPECT_EQ(ain1->GetName(), QStringLiteral("Ain1 Debounce"));
    ain1->RefreshValue();
    EXPECT_EQ(ain1->GetValue(), QStringLiteral("(3 samples)   3"));
    image.SetPeriod(TBlockMaps720RMT::Ain1Sample, 0);
    details.Items(7)->RefreshValue();
    EXPECT_EQ(details.Items(7)->GetValue(), QStringLiteral("Disabled"));
    details.Items(8)->RefreshValue();
    EXPECT_EQ(details.Items(8)->GetValue(), QStringLiteral("00:00:00:0.2"));
    details.Items(9)->RefreshValue();
    EXPECT_EQ(details.Items(9)->GetValue(), QStringLiteral("0.5"));
}

// A unit-detail form that keeps what the detail gives its period fields.
class TPeriodForm : public IUnitDetailForm
{
public:
    void SetTextLayout() override {}
    void SetCheckBoxLayout() override {}
    void SetPeriodLayout() override {}
    void SetUnitLabel(const QString&) override {}
    void SetParamLabel(const QString&) override {}
    void SetValueText(const QString&) override {}
    QString GetValueText() const override { return {}; }
    void SetRangeLabels(const QString&, const QString&) override {}
    void SetUnitsLabel(const QString&) override {}
    void SetCheckBox(bool, const QString&) override {}
    bool GetCheckBox() const override { return false; }
    void SetPeriod(quint32 hundredths, bool disableAllowed) override
    {
        Hundredths = hundredths;
        DisableAllowed = disableAllowed;
    }
    void GetPeriod(int&, int&, int&, double&, bool&) const override {}
    void SetCurrentDetail(TUnitDetail*, TUnit*) override {}
    int ShowModal() override { return mrCancel; }

    quint32 Hundredths = 1;
    bool DisableAllowed = false;
};

TEST_F(Unit720RMT, ARunningPeriodThatZeroDisablesOffersDisable)
{
    TUnit720RMT* unit = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 12);
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    TUnitDetail* sample = unit->GetUnitDetails().Items(7);
    TPeriodForm form;
    // The Disable box is offered whether the period runs or not.
    for (const quint16 code : {quint16(0x4001), quint16(0)}) {
        image.SetPeriod(TBlockMaps720RMT::Ain1Sample, code);
        sample->PrepareForm(form);
        EXPECT_TRUE(form.DisableAllowed) << code;
        EXPECT_EQ(form.Hundredths == 0, code == 0) << code;
    }
}

// A two-value dialog that presses OK with the given entries, as often as
// its check refuses them.
class TFakeEditValues : public IEditValuesDialog
{
public:
    QList<QPair<QString, QString>> Entries;
    TEditValuesRequest Last;
    bool Run(const TEditValuesRequest& request, QString& value1, QString& value2) override
    {
        Last = request;
        for (const auto& [first, second] : Entries)
            if (request.Validate(first, second)) {
                value1 = first;
                value2 = second;
                return true;
            }
        return false;
    }
};

TEST_F(Unit720RMT, PostLinearisationEditor)
{
    TUnit720RMT* unit = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 12);
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    TFakeEditValues dialog;
    TScopedInstall<IEditValuesDialog*> install(EditValuesDialogSeam(), &dialog);

    // Offset and slope.
    image.SetPostLinFormat(1);
    dialog.Entries = {{QStringLiteral("x"), QStringLiteral("1")},
                      {QStringLiteral("40000"), QStringLiteral("1")},
                      {QStringLiteral("-100"), QStringLiteral("16")},
                      {QStringLiteral("-100"), QStringLiteral("1.5")}};
    EXPECT_TRUE(unit->EditPostLinearisation());
    EXPECT_EQ(dialog.Last.Name1, QStringLiteral("Offset"));
    EXPECT_EQ(dialog.Last.Range2, QStringLiteral("(0 to 15.999755859375)"));
    EXPECT_EQ(image.GetPostLinOffset(), -100);
    EXPECT_EQ(image.GetPostLinSlopeRaw(), 0x1800);
    EXPECT_EQ(unit->GetPostLinEditMode(), 0);
    EXPECT_EQ(TestPrompt().Texts(), (QStringList{QStringLiteral("Invalid postlinearization offset value"),
                                                 QStringLiteral("Postlinearization offset value is outside valid "
                                                                "range"),
                                                 QStringLiteral("Postlinearization slope value is outside valid "
                                                                "range")}));

    // Low and high temperatures of type K.
    TestPrompt().Clear();
    image.SetPostLinFormat(0);
    image.ResetPostLinearisation();
    dialog.Entries = {{QStringLiteral("100"), QStringLiteral("50")},
                      {QStringLiteral("0"), QStringLiteral("0.01")},
                      {QStringLiteral("-200"), QStringLiteral("1372")}};
    EXPECT_TRUE(unit->EditPostLinearisation());
    EXPECT_EQ(dialog.Last.Range1, QStringLiteral("Default: -200"));
    EXPECT_EQ(image.GetPostLinOffsetRaw(), 0);
    EXPECT_EQ(image.GetPostLinSlopeRaw(), 4096);
    EXPECT_EQ(TestPrompt().Texts(), (QStringList{QStringLiteral("low value must be smaller than high value"),
                                                 QStringLiteral("Post linearisation temperature range is to "
                                                                "narrow!")}));
}

// The raw offset is a signed word: a range whose offset it holds is taken
// as asked, also below 0; one whose offset it cannot hold is refused rather
// than stored clamped to another range.
TEST_F(Unit720RMT, PostLinearisationTemperaturesTakeTheOffsetsTheSignedWordHolds)
{
    TUnit720RMT* unit = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 12);
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    TFakeEditValues dialog;
    TScopedInstall<IEditValuesDialog*> install(EditValuesDialogSeam(), &dialog);
    image.SetPostLinFormat(0);
    image.ResetPostLinearisation();
    // Type K (-200 .. 1372): offsets of about 37521, -56281 and -3127.
    dialog.Entries = {{QStringLiteral("1000"), QStringLiteral("1372")},
                      {QStringLiteral("-2000"), QStringLiteral("1372")},
                      {QStringLiteral("-300"), QStringLiteral("1372")}};
    EXPECT_TRUE(unit->EditPostLinearisation());
    EXPECT_EQ(TestPrompt().Texts(), (QStringList{QStringLiteral("Requested temperature range is to High"),
                                                 QStringLiteral("Requested temperature range is to low")}));
    EXPECT_EQ(image.GetPostLinOffsetRaw(), -3127);
    EXPECT_NEAR(image.GetPostLinLowTemperature(), -300, 0.5);
    EXPECT_NEAR(image.GetPostLinHighTemperature(), 1372, 0.5);
}

} // namespace
