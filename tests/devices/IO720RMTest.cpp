// The 720R-M I/O points as the legacy points of their kinds: names,
// registers and rows, what a project saved before some points kept rows
// opens with, the rotary-switch set points, the scripted set points' range,
// and the beep that ends a run.
#include "R720TestSupport.h"

#include "devices/r720/R720Forms.h"
#include "legacy/LegacyIOTables.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/IOTableAccess.h"
#include "project/units/UnitInterfaces.h"

using namespace tarvix::test;

namespace {

// Checks the I/O points of the 720R-M units at three levels: the point objects, their rows in the
// project's tables, and what reaches the simulated `Unit`. A test adds a unit, fetches points by
// zero-based address and casts them to the kind it needs. `Unit` plays one model at a time, so
// tests switch it with SetModel before they add a 720R-MR. Tests on saving reopen the project and
// read the values from the unit found afresh. Dialogs, the beep and the report are replaced
// through scoped installs, which end with the test.
class IO720RM : public TR720SessionTest
{
protected:
    // The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value. A failed add therefore comes back as null, and the caller has to assert on
    // the pointer before using it.
    TUnit720RMT* NewUnit(int address = 12)
    {
        TUnit720RMT* unit = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), address);
        EXPECT_NE(unit, nullptr);
        PlaceAddresses(4321, address, 0);
        return unit;
    }

    // Takes the point's address, which is one less than its register: AIN9 is at address 8 and
    // register 9. The result is the base type, so callers cast it to reach the members of its
    // kind.
    static TInputOutput* PointAt(const TUnit& unit, int address)
    {
        return TInputOutput::AsInputOutput(unit.GetInputOutput(address));
    }
};

TEST_F(IO720RM, PointsAreTheLegacyPointsOfTheirKinds)
{
    TUnit720RMT* unit = NewUnit();
    ASSERT_NE(unit, nullptr);
    struct TCase
    {
        int Address;
        const char* Name;
        const char* Caption;
        // A plain function pointer lets rows that test for different classes share one array type.
        bool (*IsOfKind)(TInputOutput*);
    };
    // The typed null pointer only carries the class T into the lambda and is never dereferenced.
    // The inner lambda captures nothing, which is what allows it to become the function pointer in
    // the table. The dynamic_cast also accepts classes derived from T.
    const auto is = []<class T>(T*) { return [](TInputOutput* p) { return dynamic_cast<T*>(p) != nullptr; }; };
    // The number in a name is not the address: PINCOUNT5 is at address 5, but its high word
    // PINCOUNTHI6 is at address 4, in front of it.
    const TCase cases[] = {
        {8, "AIN9", "Analogue Input", is((TInputCurrentLoop*)nullptr)},
        {11, "AIN12", "Battery Voltage", is((TInputBatteryVoltage*)nullptr)},
        {9, "AIN10", "Thermocouple", is((TInputThermocouple*)nullptr)},
        {10, "AIN11", "Temperature", is((TInputUnitTemperature*)nullptr)},
        {0, "DIN1", "Digital Input 1", is((TDigitalInput*)nullptr)},
        {5, "PINCOUNT5", "Pulse Input 1", is((TPulsedInputCountLow16*)nullptr)},
        {4, "PINCOUNTHI6", "Pulse Input 1 High", is((TPulsedInputCountHigh16*)nullptr)},
        {12, "SETPOINT14", "Analogue Setpoint", is((TSetPointCurrentLoopRotarySwitch*)nullptr)},
        {13, "SETPOINT16", "Thermocouple Setpoint", is((TSetPointThermocoupleRotarySwitch*)nullptr)},
        {14, "SETPOINT17", "Temperature Setpoint", is((TSetPointUnitTemp*)nullptr)},
        {15, "SETPOINT18", "Battery Setpoint", is((TSetPointBatteryLow*)nullptr)},
    };
    for (const TCase& c : cases) {
        TInputOutput* point = PointAt(*unit, c.Address);
        // An ASSERT, as the lines below dereference the point; the address is printed to tell
        // which row failed.
        ASSERT_NE(point, nullptr) << c.Address;
        EXPECT_EQ(point->GetIOName(), QLatin1String(c.Name));
        EXPECT_EQ(point->GetCaption(), QLatin1String(c.Caption));
        EXPECT_TRUE(c.IsOfKind(point)) << c.Name;
        EXPECT_EQ(point->GetRegister(), c.Address + 1) << c.Name;
        // The register finds the point again, as the mappings and update
        // times ask for it.
        EXPECT_EQ(unit->GetIOAtRegister(c.Address + 1), point) << c.Name;
        // These inputs and set points have no update time, unlike the 720R-MR outputs further
        // down, so a caller has to allow for null.
        EXPECT_EQ(point->GetUpdateTime(), nullptr) << c.Name;
    }
    // Register 3 would be address 2, where this unit has no point; the lookup answers null.
    EXPECT_EQ(unit->GetIOAtRegister(3), nullptr);
    EXPECT_EQ(unit->GetInputOutputByKind(8, 7), PointAt(*unit, 8));
    // A mapping end of a high word finds the high word's count.
    EXPECT_EQ(unit->FindPulsedInputCount(20, 6), PointAt(*unit, 4));
    // The index is the point's address, 6, while the 8 in the name is the number its row is stored
    // under.
    EXPECT_EQ(unit->IndexOfIOName(QStringLiteral("PINCOUNTHI8")), 6);
    // The scripted set points carry the kind of trigger they give.
    const auto* rotary = dynamic_cast<TSetPointScripted*>(PointAt(*unit, 13));
    ASSERT_NE(rotary, nullptr);
    EXPECT_EQ(rotary->GetScriptIndex(), 2);
    EXPECT_EQ(unit->GetBatterySetPoint()->GetScriptIndex(), 1);
    // The 720R-MR's outputs are plain outputs; their update times are the
    // reset times.
    Unit.SetModel("T720R-MR");
    auto* output = AddUnit<TUnit720RMR>(QStringLiteral("720R-MR"), 30);
    ASSERT_NE(output, nullptr);
    ASSERT_NE(output->GetDigitalOutput(3), nullptr);
    EXPECT_EQ(output->GetDigitalOutput(3)->GetIOName(), QStringLiteral("DOT3"));
    // Digital output n is at register n + 1, so DOT3 is found at 4, and register 3 below answers
    // number 2.
    EXPECT_EQ(output->GetIOAtRegister(4), output->GetDigitalOutput(3));
    EXPECT_EQ(output->GetAnalogueOutput()->GetUpdateTime()->GetUpdateTime(), QStringLiteral("00:00:00:00"));
    // An output register answers its output's number and driver kind.
    int reg = 1, number = 0, kind = 0;
    EXPECT_TRUE(output->GetIOAddressAndType(reg, number, kind, 30));
    EXPECT_EQ(std::pair(number, kind), std::pair(1, 3));
    reg = 3;
    EXPECT_TRUE(output->GetIOAddressAndType(reg, number, kind, 30));
    EXPECT_EQ(std::pair(number, kind), std::pair(2, 1));
    // Register 9 belongs to no output of this unit, and the call reports that by returning false.
    reg = 9;
    EXPECT_FALSE(output->GetIOAddressAndType(reg, number, kind, 30));
}

// A project saved while the high words and the rotary-switch set points kept
// no rows opens without a question; their rows are made, and the other
// settings are read as they were.
TEST_F(IO720RM, AProjectWithoutTheNewerRowsOpensQuietly)
{
    TUnit720RMT* unit = NewUnit();
    ASSERT_NE(unit, nullptr);
    // Kept as text because the unit is looked up by it again once the project has been reopened.
    const QString id = unit->GetUnitID();
    // A marker: finding 40 after reopening shows that making the lost rows did not disturb the row
    // of another pulse input.
    unit->GetPulseInput(2)->SetSensitivity(QStringLiteral("40"));
    // Deletes the rows straight from the table to imitate the older project. Addresses 4 and 6 are
    // the high words PINCOUNTHI6 and PINCOUNTHI8.
    for (int address : {4, 6})
        PulsedInputsDB()->DeleteByID(dynamic_cast<TPulsedInputCount*>(PointAt(*unit, address))->GetRowID());
    // Addresses 12 and 13 are the two rotary-switch set points, stored under the numbers 14 and
    // 16.
    for (int address : {12, 13})
        SetpointsDB()->DeleteByID(dynamic_cast<TSetpoint*>(PointAt(*unit, address))->GetRowID());
    Unit.SetModel("T720R-MR");
    auto* output = AddUnit<TUnit720RMR>(QStringLiteral("720R-MR"), 30);
    ASSERT_NE(output, nullptr);
    output->GetDigitalOutput(2)->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:01:00:00"));
    const QString outputID = output->GetUnitID();

    // Cleared after both units were added, so that texts found later can only come from reopening
    // the project.
    TestPrompt().Clear();
    TestPrompt().SetLenient(false);
    auto* reopened = ReopenAndFind<TUnit720RMT>(id);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    TPulsedInputRow count;
    TSetpointRow setPoint;
    // Rows are found by the number in the name, not by address: "6" is the row deleted through
    // address 4. Since it was deleted above, finding it means that opening the project made it
    // again.
    EXPECT_TRUE(PulsedInputsDB()->FindByUnitAndNumber(id, QStringLiteral("6"), count));
    EXPECT_TRUE(PulsedInputsDB()->FindByUnitAndNumber(id, QStringLiteral("8"), count));
    EXPECT_TRUE(SetpointsDB()->FindByUnitAndNumber(id, QStringLiteral("14"), setPoint));
    EXPECT_TRUE(SetpointsDB()->FindByUnitAndNumber(id, QStringLiteral("16"), setPoint));
    EXPECT_EQ(reopened->GetPulseInput(2)->GetSensitivity(), QStringLiteral("40"));
    auto* reopenedOutput = dynamic_cast<TUnit720RMR*>(Units->FindByID(outputID));
    ASSERT_NE(reopenedOutput, nullptr);
    EXPECT_EQ(reopenedOutput->GetDigitalOutput(2)->GetUpdateTime()->GetUpdateTime(), QStringLiteral("00:01:00:00"));
}

TEST_F(IO720RM, RotarySetPointsShowTheirTableAndEditItInTheUnitsDialog)
{
    TUnit720RMT* unit = NewUnit();
    ASSERT_NE(unit, nullptr);
    TLegacyListRows rows;
    // The rows follow the addresses 12 to 15, so row 0 is the analogue set point and row 3 the
    // battery one, which shows a voltage where the rotary ones show a fixed text.
    InputOutputsOf(unit)->FillSetpointsView(rows);
    ASSERT_EQ(rows.Count(), 4);
    EXPECT_EQ(rows.Caption(0), QStringLiteral("Analogue Setpoint"));
    EXPECT_EQ(rows.SubItem(0, 0), QStringLiteral("Rotary switch table"));
    EXPECT_EQ(rows.SubItem(1, 1), QStringLiteral("Rotary switch table"));
    EXPECT_EQ(rows.SubItem(3, 0), QStringLiteral("11.8 V"));

    auto* analogue = dynamic_cast<TSetpoint*>(PointAt(*unit, 12));
    auto* thermocouple = dynamic_cast<TSetpoint*>(PointAt(*unit, 13));
    ASSERT_TRUE(analogue && thermocouple);
    // Without the dialog nothing opens.
    EXPECT_EQ(analogue->EditDialog(false), mrCancel);

    QList<bool> opened;
    int answer = mrOk;
    TScopedInstall<T720RMForms> forms(R720FormsSeam(), {[&](TUnit720RMT& owner, bool isAnalogue) {
                                                            opened.append(isAnalogue);
                                                            QList<quint16> low(10, 0x1111), high(10, 0x2222);
                                                            owner.CopyRotaryTablesFromFrame(isAnalogue, low, high);
                                                            return answer;
                                                        },
                                                        {}});
    EXPECT_EQ(thermocouple->EditDialog(false), mrOk);
    answer = mrCancel;
    EXPECT_EQ(analogue->EditDialog(true), mrCancel);
    // The flag tells the dialog which table to edit: false for the thermocouple set point opened
    // first, true for the analogue one.
    EXPECT_EQ(opened, (QList<bool>{false, true}));
    // The table edited with OK was saved with the image; the one cancelled
    // was not.
    auto* reopened = ReopenAndFind<TUnit720RMT>(unit->GetUnitID());
    ASSERT_NE(reopened, nullptr);
    // Table 2 received the thermocouple's low values, ten times 0x1111, and was accepted. Table 0
    // is the analogue one, whose same values were cancelled.
    EXPECT_EQ(reopened->GetBlockMaps()->GetRotaryTable(2), QList<quint16>(10, 0x1111));
    EXPECT_NE(reopened->GetBlockMaps()->GetRotaryTable(0), QList<quint16>(10, 0x1111));
}

// The unit temperature set points are checked against the range of their
// kind before anything is written; the rotary ones write nothing of their
// own.
TEST_F(IO720RM, SetPointsOutsideTheirRangeAreNotWritten)
{
    TUnit720RMT* unit = NewUnit();
    ASSERT_NE(unit, nullptr);
    unit->GetUnitTempSetPoint()->SetLowSetpoint(QStringLiteral("20"));
    // The low value stays at 20 throughout; 90 is refused here and 80 is accepted below, so the
    // high value alone decides.
    unit->GetUnitTempSetPoint()->SetHighSetpoint(QStringLiteral("90"));
    TTestProgress progress;
    EXPECT_FALSE(unit->ProgramUnit());
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Error setting Unit Temp set points")))
        << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    const std::vector<std::string> requests = Unit.Requests();
    // 3A8 is hexadecimal for 936, the word that holds the low set point below. The low value of 20
    // is acceptable by itself, yet it must not be sent when its partner is out of range. Calling
    // rfind with position 0 tests only the start of the request.
    for (const std::string& request : requests)
        EXPECT_EQ(request.rfind("WE:B3A8", 0), std::string::npos) << request;

    Unit.ClearRequests();
    TestPrompt().Clear();
    unit->GetUnitTempSetPoint()->SetHighSetpoint(QStringLiteral("80"));
    EXPECT_TRUE(unit->ProgramUnit()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    // The unit holds raw values, so the expected words go through the set point's own conversion.
    EXPECT_EQ(Unit.Word(936), unit->GetUnitTempSetPoint()->ValueToRaw(20));
    EXPECT_EQ(Unit.Word(938), unit->GetUnitTempSetPoint()->ValueToRaw(80));
    auto* rotary = dynamic_cast<TSetPointScripted*>(PointAt(*unit, 12));
    ASSERT_NE(rotary, nullptr);
    Unit.ClearRequests();
    // Success here means there was nothing to send; the requests were cleared just before, so an
    // empty list speaks for this call alone.
    EXPECT_TRUE(rotary->Program(nullptr));
    EXPECT_TRUE(Unit.Requests().empty());
}

TEST_F(IO720RM, ARunOnTheUnitEndsWithAShortBeep)
{
    QList<std::pair<int, int>> beeps;
    TUnitForms unitForms;
    unitForms.Beep = [&](int frequency, int ms) { beeps.append({frequency, ms}); };
    TScopedInstall<TUnitForms> forms(UnitFormsSeam(), unitForms);
    TUnit720RMT* unit = NewUnit();
    ASSERT_NE(unit, nullptr);
    TTestProgress progress;
    ASSERT_TRUE(unit->ProgramUnit());
    // Comparing the whole list also proves that one run gives exactly one beep.
    EXPECT_EQ(beeps, (QList<std::pair<int, int>>{{39, 25}}));
    ASSERT_TRUE(unit->LoadFromUnit(false)) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(beeps.size(), 2);
    // A run that fails does not beep.
    Unit.SetModel("T720R-XX");
    // The simulated unit now answers with a model that does not match, so the run fails and the
    // count stays at 2.
    EXPECT_FALSE(unit->ProgramUnit());
    EXPECT_EQ(beeps.size(), 2);

    Unit.SetModel("T720R-MR");
    auto* output = AddUnit<TUnit720RMR>(QStringLiteral("720R-MR"), 30);
    ASSERT_NE(output, nullptr);
    // NewUnit placed address 12 in the simulated unit; it has to hold 30 before the 720R-MR can be
    // programmed there.
    PlaceAddresses(4321, 30);
    ASSERT_TRUE(output->ProgramUnit()) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(output->LoadFromUnit(false)) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    // Two from the 720R-MT plus one each for programming and loading the 720R-MR.
    EXPECT_EQ(beeps.size(), 4);
}

// The main window's block-mapping report, recording what the unit fills in.
struct TFakeMappingReport : I720RMTMappingReport
{
    struct TRecord
    {
        bool Prepared = true;
        bool Repeaters = false;
        QStringList Heading;
        QList<QStringList> Rows;
        int Sources = 0;
        bool Shown = false;
    };
    explicit TFakeMappingReport(TRecord& record) : Record(record) {}
    bool Prepare() override { return Record.Prepared; }
    // Assigns the heading while SetHeading appends to it, so the title is kept only if it is set
    // after the project and unit.
    void SetProjectAndUnit(const QString& project, const QString& unit) override { Record.Heading = {project, unit}; }
    bool WithRepeaters() const override { return Record.Repeaters; }
    void SetHeading(const QString& title, const QString&) override { Record.Heading.append(title); }
    void AddMappingRow(const QStringList& fields) override { Record.Rows.append(fields); }
    void AddSourceRow(const QString&, const QString&, const QString&) override { ++Record.Sources; }
    void Show() override { Record.Shown = true; }
    TRecord& Record;
};

TEST_F(IO720RM, TheMappingReportNeedsItsTemplate)
{
    TUnit720RMT* unit = NewUnit();
    ASSERT_NE(unit, nullptr);
    unit->GetBlockMaps()->AddSingleMapping(QStringLiteral("AIN9"), {}, QStringLiteral("#20"), QString(),
                                           QStringLiteral("#3"));
    // With no report factory installed, printing raises instead of returning quietly.
    EXPECT_THROW(unit->PrintMappingReport(), Exception);
    TFakeMappingReport::TRecord record;
    T720RMForms forms;
    forms.CreateMappingReport = [&record] { return std::make_unique<TFakeMappingReport>(record); };
    TScopedInstall<T720RMForms> install(R720FormsSeam(), forms);
    // Works after the install because the factory and the report refer to this same record. A
    // false Prepare stands for the missing template.
    record.Prepared = false;
    try {
        unit->PrintMappingReport();
        ADD_FAILURE() << "no template, no report";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Report template not found"));
    }
    EXPECT_FALSE(record.Shown);
    record.Prepared = true;
    record.Repeaters = true;
    unit->PrintMappingReport();
    EXPECT_TRUE(record.Shown);
    ASSERT_EQ(record.Heading.size(), 3);
    EXPECT_EQ(record.Heading.at(0), Project->GetProjectName());
    EXPECT_EQ(record.Heading.at(1), unit->GetUnitName());
    // The record is not reset between the two calls, so a single row also shows that the refused
    // report added none.
    ASSERT_EQ(record.Rows.size(), 1);
    // With repeaters switched on a row has 13 fields, 8 plus 5.
    EXPECT_EQ(record.Rows.at(0).size(), 8 + 5);
    EXPECT_EQ(record.Sources, 1);
}

} // namespace
