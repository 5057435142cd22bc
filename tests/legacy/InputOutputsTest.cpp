// A unit's legacy I/O list: the points its type gives, their rows, lookups,
// the compile check, the report and the program and read runs.
#include "LegacyTestSupport.h"

#include "foundation/services/Progress.h"

namespace {

using namespace tarvix::test;

// The main texts a run stepped through, in order.
class TRecordingProgress : public TProgress
{
public:
    // A text is added only when it differs from the last one, so a text can appear twice if
    // another came between.
    QStringList MainTexts;

protected:
    void DoUpdate() override
    {
        // isEmpty() has to be tested first, because last() must not be called on an empty list.
        // Updates that repeat the current text add nothing, so several steps of one kind leave a
        // single entry.
        if (MainTexts.isEmpty() || MainTexts.last() != MainText())
            MainTexts.append(MainText());
    }
};

// The rows a report was given, one text each.
class TRecordingReport : public ILegacyStaticReport
{
public:
    // Each entry is the kind, a colon and the columns joined by bars. Empty columns keep their
    // bar, so an "AOT" row with an empty second column ends in "|".
    QStringList Rows;
    void SetAinRow(const QString& a, const QString& b, const QString& c) override { Add("AIN", {a, b, c}); }
    void SetAotRow(const QString& a, const QString& b) override { Add("AOT", {a, b}); }
    void SetDinRow(const QString& a, const QString& b) override { Add("DIN", {a, b}); }
    void SetDotRow(const QString& a, const QString& b) override { Add("DOT", {a, b}); }
    void SetDioRow(const QString& a, const QString& b, const QString& c) override { Add("DIO", {a, b, c}); }
    void SetPinCountRow(const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                        const QString& f) override
    {
        Add("PINCOUNT", {a, b, c, d, e, f});
    }
    void SetPinRateRow(const QString& a, const QString& b, const QString& c) override { Add("PINRATE", {a, b, c}); }
    void SetPotRow(const QString& a, const QString& b) override { Add("POT", {a, b}); }
    void SetSetpointRow(const QString& a, const QString& b, const QString& c, const QString& d,
                        const QString& e) override
    {
        Add("SETPOINT", {a, b, c, d, e});
    }

private:
    void Add(const char* kind, const QStringList& columns)
    {
        Rows.append(QString::fromLatin1(kind) + QLatin1Char(':') + columns.join(QLatin1Char('|')));
    }
};

class InputOutputsTest : public TLegacyProjectTest
{
protected:
    // The unit's ID is not part of these texts, which is what lets a test compare the rows of two
    // units directly.
    static QStringList AllRowsOf(const QString& unitID) { return AllLegacyIORowsOf(unitID); }
};

TEST_F(InputOutputsTest, TheUnitTypeGivesItsPointsInOrder)
{
    TUnit* all = Add(QStringLiteral("ALL"), 5);
    ASSERT_NE(all, nullptr);
    // An off point follows its on point directly, as DINOFF1 follows DIN1, while DININV1 has none.
    // The pin is one entry, "pin:1", although it has an input and an output half. PINRATE2 is
    // absent although PINCOUNT2 exists, so the two kinds must not be assumed to pair up by number.
    EXPECT_EQ(IONames(IOOf(all)),
              QStringList({"AIN1",      "AIN2",      "SOLAR1",       "BATTVS1",   "AOT1",         "AOT2",
                           "DIN1",      "DINOFF1",   "DIN2",         "DINOFF2",   "DININV1",      "MAINS1",
                           "MAINSOFF1", "LOWVOLTS1", "LOWVOLTSOFF1", "DOT1",      "DOT2",         "DOT3",
                           "pin:1",     "SETPOINT1", "SETPOINTOFF1", "SETPOINT2", "SETPOINTOFF2", "POT1",
                           "PINCOUNT1", "PINCOUNT2", "PINCOUNT3",    "PINRATE1",  "PINRATE3"}));
    EXPECT_EQ(IOOf(all).Count(), 29);

    // No off points, no solar input, a battery input captioned by its key.
    TUnit* plain = Add(QStringLiteral("PLAIN"), 6);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(IONames(IOOf(plain)), QStringList({"BATTVS1", "DIN1", "DIN2", "DOT1"}));
    const TAnalogueInput* battery = IOOf(plain).FindAnalogueInput(TIOType::BATTVS, 1);
    // The caption "2" differs from the point's number, 1, so neither can be derived from the
    // other.
    EXPECT_EQ(battery->GetCaption(), "2");
    EXPECT_EQ(battery->GetSensitivity(), nullptr); // no change of state on this type
    EXPECT_NE(IOOf(all).FindAnalogueInput(TIOType::BATTVS, 1)->GetSensitivity(), nullptr);
    EXPECT_NE(IOOf(all).FindAnalogueInput(TIOType::SOLAR, 1)->GetSensitivity(), nullptr);
}

TEST_F(InputOutputsTest, TheOutputsOfThe2402FromTheSecondOnHaveNoResetTime)
{
    TUnit* unit = Add(QStringLiteral("2402"), 7);
    ASSERT_NE(unit, nullptr);
    TInputOutputs& list = IOOf(unit);
    EXPECT_FALSE(list.FindDigitalOutput(TIOType::DOT, 1)->GetUpdateTime()->IsNotApplicable());
    EXPECT_TRUE(list.FindDigitalOutput(TIOType::DOT, 2)->GetUpdateTime()->IsNotApplicable());
    EXPECT_TRUE(list.FindDigitalOutput(TIOType::DOT, 3)->GetUpdateTime()->IsNotApplicable());
    // An output without a reset time has no row in the update times table either: three outputs
    // exist, but only DOT1 is stored. The input is stored under the key DINON1, not under its
    // point name DIN1.
    EXPECT_EQ(LiveRowsOfUnit(*UpdateTimesDB(), unit->GetUnitID(), TUpdateTimesDB::fUNIT),
              QStringList({"DINON1|00:00:10:00", "DOT1|00:00:00:00"}));
    TLegacyListRows rows;
    list.FillOutputResetTimesView(rows);
    // The view leaves out DOT2 and DOT3, for which IsNotApplicable() holds, so one row remains.
    EXPECT_EQ(rows.Count(), 1);
    TFakeLegacyDriver driver;
    EXPECT_TRUE(list.ProgramAll(&driver));
    // The fake driver logs each call as text. The last number is the point's number, so the
    // outputs contribute a single call, for DOT1, and ProgramAll() still reports success although
    // it sends nothing for the other two.
    EXPECT_EQ(driver.CallsStartingWith(QStringLiteral("ProgramUpdateTime")),
              QStringList({"ProgramUpdateTime 00:00:10:00 1 1", "ProgramUpdateTime 00:00:00:00 4 1"}));
}

TEST_F(InputOutputsTest, ACopyToAnotherUnitGivesEqualRowsUnderItsID)
{
    TUnit* source = Add(QStringLiteral("ALL"), 10);
    TUnit* target = Add(QStringLiteral("ALL"), 11);
    ASSERT_TRUE(source && target);
    TInputOutputs& list = IOOf(source);
    // The edits are spread over different kinds of points, so a copy that forgets one kind leaves
    // the two units' rows unequal.
    list.FindDigitalInput(TIOType::DIN, 2)->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:01:00:00"));
    list.FindSetpoint(TIOType::SETPOINT, 1)->SetHighSetpoint(QStringLiteral("91.5"));
    list.FindAnalogueInput(TIOType::AIN, 2)->GetSensitivity()->SetValue(QStringLiteral("7.25"));
    list.FindPulsedOutput(TIOType::POT, 1)->SetEnabled(true);
    list.FindPulsedInputCount(TIOType::PINCOUNT, 1)->SetDivideBy10(true);
    list.FindPulsedInputCount(TIOType::PINCOUNT, 2)->SetDivider(QStringLiteral("25"));
    list.FindPulsedInputRate(TIOType::PINRATE, 1)->SetRateScale(QStringLiteral("12.5"));
    // Both units start from the same type, so without this check the equality after the copy could
    // hold even if CopyFrom() did nothing.
    ASSERT_NE(AllRowsOf(source->GetUnitID()), AllRowsOf(target->GetUnitID()));

    target->CopyFrom(source);
    EXPECT_EQ(AllRowsOf(target->GetUnitID()), AllRowsOf(source->GetUnitID()));
    // There are more rows than the 29 points because a point can have rows in several tables, for
    // example one for its update time and one for its sensitivity. The fixed count also keeps two
    // empty lists from passing as equal.
    EXPECT_EQ(AllRowsOf(target->GetUnitID()).size(), 43);
    // The target's points took the values over.
    TInputOutputs& copied = IOOf(target);
    // The value was set as "91.5" and comes back as "91.50", the two-decimal form that a lookup in
    // the set point table gives.
    EXPECT_EQ(copied.FindSetpoint(TIOType::SETPOINT, 1)->GetHighSetpoint(), "91.50");
    EXPECT_EQ(copied.FindPulsedInputRate(TIOType::PINRATE, 1)->GetRateScale(), "12.50");
    EXPECT_TRUE(copied.FindPulsedInputCount(TIOType::PINCOUNT, 1)->GetDivideBy10());

    // Deleting the unit deletes every row of its points; the other keeps its.
    const QString targetID = target->GetUnitID();
    Units->DeleteUnitByID(targetID);
    EXPECT_TRUE(AllRowsOf(targetID).isEmpty());
    EXPECT_EQ(AllRowsOf(source->GetUnitID()).size(), 43);
}

TEST_F(InputOutputsTest, ValuesComeBackWithTheProject)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 12);
    ASSERT_NE(unit, nullptr);
    // Only the ID is carried across Reopen(). The unit and its list are looked up again
    // afterwards, since the old pointer and reference belong to the project as it was before.
    const QString id = unit->GetUnitID();
    TInputOutputs& list = IOOf(unit);
    list.FindSetpoint(TIOType::SETPOINT, 2)->SetLowSetpoint(QStringLiteral("6.1"));
    list.FindPulsedInputCount(TIOType::PINCOUNT, 1)->SetFastPin(true);
    list.FindPulsedInputCount(TIOType::PINCOUNT, 3)->SetSensitivity(QStringLiteral("33"));
    list.FindDigitalInput(TIOType::DIN, 1)->GetParalysis()->SetValue(QStringLiteral("2.5"));
    Reopen();
    // A failed load shows up as a prompt containing "Unable", so the prompts are checked before
    // the values and printed if one is found.
    EXPECT_TRUE(TestPrompt().Texts().filter(QStringLiteral("Unable")).isEmpty())
        << TestPrompt().Texts().join('\n').toStdString();
    TInputOutputs& loaded = IOOf(Units->FindByID(id));
    EXPECT_EQ(IONames(loaded).size(), 29);
    EXPECT_EQ(loaded.FindSetpoint(TIOType::SETPOINT, 2)->GetLowSetpoint(), "6.10");
    // The test sets neither this flag nor the companion flag below, so loading has to restore them
    // along with the edited values.
    EXPECT_TRUE(loaded.FindSetpoint(TIOType::SETPOINT, 2)->IsVolts());
    EXPECT_TRUE(loaded.FindSetpoint(TIOType::SETPOINTOFF, 2)->IsCompanion());
    EXPECT_TRUE(loaded.FindPulsedInputCount(TIOType::PINCOUNT, 1)->GetFastPin());
    EXPECT_EQ(loaded.FindPulsedInputCount(TIOType::PINCOUNT, 3)->GetSensitivity(), "33");
    EXPECT_EQ(loaded.FindDigitalInput(TIOType::DIN, 1)->GetParalysis()->GetValueText(), "2.5");
    // DIN2 was not edited. Its 0.5 shows that the 2.5 stored for DIN1 came back to that point
    // alone.
    EXPECT_EQ(loaded.FindDigitalInput(TIOType::DIN, 2)->GetParalysis()->GetValueText(), "0.5");
}

TEST_F(InputOutputsTest, LookupsByAddressRegisterAndName)
{
    // The driver gives inputs the addresses 0.., outputs from 12 on.
    TLegacyTestUnit::IOAddresses = [](TIOType type, int number) {
        switch (type) {
        case TIOType::DIN:
            return number + 4; // DIN1 at 5, DIN2 at 6
        case TIOType::DOT:
            return number + 11; // DOT1 at 12
        // Both halves of the pin share address 7, so the lookups below need something besides the
        // address to tell them apart.
        case TIOType::DIOINPUT:
        case TIOType::DIOOUTPUT:
            return 7;
        default:
            // Other kinds get -1, the same value that address lookups give for an unknown name or
            // a null object.
            return -1;
        }
    };
    TUnit* unit = Add(QStringLiteral("ALL"), 13);
    ASSERT_NE(unit, nullptr);
    const TInputOutputs& list = IOOf(unit);
    const TDigitalInput* din1 = list.FindDigitalInput(TIOType::DIN, 1);
    const TDigitalOutput* dot1 = list.FindDigitalOutput(TIOType::DOT, 1);
    EXPECT_EQ(din1->GetAddress(), 5);
    EXPECT_EQ(din1->GetWordAddress(), 0); // 7 and below: no word address
    EXPECT_EQ(dot1->GetAddress(), 12);
    // The numbers fit a split by eight: 12 is 1 * 8 + 4, giving word 1, and 1 << 4 is 16. The bit
    // offset is therefore a mask here and not a bit index.
    EXPECT_EQ(dot1->GetWordAddress(), 1);
    EXPECT_EQ(dot1->GetBitOffset(), 16);
    EXPECT_EQ(dot1->GetImageIndex(), 2);

    // The second argument chooses between inputs (true) and outputs (false). DIN1 sits at 5, so
    // asking for an output there finds nothing and gives the address behind a "#".
    EXPECT_EQ(list.GetIONameAtAddress(5, false), "#5");
    EXPECT_EQ(list.GetIONameAtAddress(5, true), "DIN1");
    EXPECT_EQ(list.GetIONameAtAddress(12, false), "DOT1");
    EXPECT_EQ(list.GetIONameAtAddress(7, false), "DIOOUTPUT1");
    EXPECT_EQ(list.GetIONameAtAddress(7, true), "DIOINPUT1");
    EXPECT_EQ(list.GetIONameAtAddress(99, false), "#99");
    EXPECT_EQ(list.GetIONameAtRegister(300), "#300");
    // A register of -1 gives an empty text and not "#-1", unlike an unknown but valid number such
    // as 300.
    EXPECT_EQ(list.GetIONameAtRegister(-1), "");
    EXPECT_EQ(list.GetCaptionAtAddress(12), "Pump 1");
    EXPECT_EQ(list.GetCaptionAtAddress(7), ""); // a pin
    EXPECT_EQ(list.GetImageIndexAtAddress(12), 2);
    EXPECT_EQ(list.GetImageIndexAtAddress(40), -1);
    EXPECT_EQ(list.AddressOfIOName(QStringLiteral("DIOOUTPUT1")), 7);
    EXPECT_EQ(list.AddressOfIOName(QStringLiteral("DOT9")), -1);
    // The type found by name is DIOINPUT even for the output half. GetIORegisterByName(), checked
    // at the end of this test, does report DIOOUTPUT for the same name, so the two cannot replace
    // each other.
    EXPECT_EQ(list.IOTypeOfIOName(QStringLiteral("DIOOUTPUT1")), TIOType::DIOINPUT);
    // Names are matched with their case: "dot1" does not find DOT1.
    EXPECT_EQ(list.IOTypeOfIOName(QStringLiteral("dot1")), TIOType::NONE);

    // The name of one half finds the whole pin object. The helpers below then give its shared
    // address, its input name and, from InputOutputOrDioInput(), its output half.
    TObjectBasic* pin = list.FindByIOName(QStringLiteral("DIOINPUT1"));
    ASSERT_NE(TDigitalInputOutput::AsDigitalInputOutput(pin), nullptr);
    EXPECT_EQ(InputOutputAddress(pin), 7);
    EXPECT_EQ(InputOutputIOName(pin), "DIOINPUT1");
    EXPECT_EQ(InputOutputOrDioInput(pin), TDigitalInputOutput::AsDigitalInputOutput(pin)->GetOutput());
    EXPECT_EQ(InputOutputAddress(nullptr), -1);

    // Registers: the pin's output half among outputs; off points left out.
    QStringList described;
    for (const TIORegisterDescription& d : list.GetRegisterDescriptions(OutputBroadKinds()))
        described.append(d.Name);
    EXPECT_EQ(described, QStringList({"Valve 1", "Valve 2", "Pump 1", "Pump 2", "Pump 3", "Pin 1", "Doser 1"}));
    // DIN 1-2, DININV1, MAINS1, LOWVOLTS1, SOLAR1, DOT 1-3, both pin halves,
    // SETPOINT 1-2.
    EXPECT_EQ(list.GetRegisterDescriptions(DigitalBroadKinds()).size(), 13);

    // A point two mappings use counts them.
    unit->AddOutputInUse(QStringLiteral("DOT1"));
    unit->AddOutputInUse(QStringLiteral("DOT1"));
    const TIORegisterDescription d = list.DescribeRegisterAtAddress(12);
    EXPECT_EQ(d.UsageCount, 2);
    EXPECT_EQ(d.BlockRegister, -1);
    EXPECT_EQ(d.Register, 12);
    EXPECT_EQ(d.IOType, IOTypeByte(TIOType::DOT));
    // Without a choice of direction the input half wins at a shared address, whereas
    // GetIONameAtAddress(7, false) names the output half.
    EXPECT_EQ(list.DescribeRegisterAtAddress(7).IOType, IOTypeByte(TIOType::DIOINPUT));
    // An address without a point gives a default description, so callers have to compare or
    // inspect the result; nothing is thrown.
    EXPECT_EQ(list.DescribeRegisterAtAddress(55), TIORegisterDescription());
    EXPECT_EQ(unit->GetIORegisterByName(QStringLiteral("DIOOUTPUT1")).IOType, IOTypeByte(TIOType::DIOOUTPUT));
}

TEST_F(InputOutputsTest, TheCompileCheckNamesMissingRowsAndBadValues)
{
    TUnit* broken = Add(QStringLiteral("BROKEN"), 14);
    ASSERT_NE(broken, nullptr);
    IOOf(broken).CheckDatabaseErrors();
    // The pin's two halves make one entry of two lines; a set point without
    // its caption key is no missing row.
    EXPECT_EQ(CompileErrors,
              QStringList({"Database Error in ERROR", "Database Error in ERROR",
                           "Database Error in ERROR\r\nDatabase Error in ERROR", "Database Error in ERROR"}));

    // The errors gather across checks, so those of the first unit have to go before the second is
    // checked.
    CompileErrors.clear();
    TUnit* all = Add(QStringLiteral("ALL"), 15);
    ASSERT_NE(all, nullptr);
    TInputOutputs& list = IOOf(all);
    // 20 lies below this point's low set point, which the report test shows as 30, and that is
    // what the check objects to.
    list.FindSetpoint(TIOType::SETPOINT, 1)->SetHighSetpoint(QStringLiteral("20"));
    // A value the table cannot take is refused and leaves the set point as
    // it was.
    TSetpoint* second = list.FindSetpoint(TIOType::SETPOINT, 2);
    EXPECT_THROW(second->SetLowSetpoint(QStringLiteral("abc")), EConvertError);
    EXPECT_EQ(second->GetLowSetpoint(), "5.8");
    // Count 3 is changed before count 2, yet the errors follow the order of the list: Meter Count
    // (2) comes before Spare Count (3).
    list.FindPulsedInputCount(TIOType::PINCOUNT, 3)->SetFastPin(true);
    list.FindPulsedInputCount(TIOType::PINCOUNT, 2)->SetDivideBy10(true);
    list.CheckDatabaseErrors();
    EXPECT_EQ(CompileErrors,
              QStringList({"High Setpoint larger than Low Setpoint for: Tank Level",
                           "Invalid Divide by 10 for Meter Count", "Invalid Fast Pins for Spare Count"}));
}

TEST_F(InputOutputsTest, TheReportHasASectionPerKind)
{
    TUnit* plain = Add(QStringLiteral("PLAIN"), 16);
    ASSERT_NE(plain, nullptr);
    TRecordingReport report;
    IOOf(plain).AddToStaticReport(report);
    // This text fills the first column of a section without points, and the other columns are
    // blank or empty. The lower-case "na" in the AIN row is a different, literal text for a single
    // missing value, here the sensitivity.
    const QString na = NotAvailableForUnitType;
    // The type lacks analogue inputs but the unit has its battery volts: that
    // section holds the point's row alone.
    EXPECT_EQ(report.Rows, QStringList({"AIN:2|00:00:10:00|na", "AOT:" + na + "|", "DIN:Input 1|00:00:10:00",
                                        "DIN:Input 2|00:00:10:00", "DOT:Pump 1|Disabled", "DIO:" + na + "| | ",
                                        "PINCOUNT:" + na + "| | | | | ", "PINRATE:" + na + "| | ", "POT:" + na + "| ",
                                        "SETPOINT:" + na + "| | | |%"}));

    TUnit* all = Add(QStringLiteral("ALL"), 17);
    ASSERT_NE(all, nullptr);
    report.Rows.clear();
    IOOf(all).AddToStaticReport(report);
    // These are samples: each must occur somewhere in the report, but neither their order nor the
    // remaining rows are checked. An off set point repeats the caption and time of its on point
    // but has "na" for both limits.
    const QStringList wanted = {"AIN:Level 1|00:00:10:00|3",
                                "DIN:Input 1 On|00:00:10:00",
                                "DIN:Input 1 Off|00:00:10:00",
                                "DIN:Inverted 1 Off|00:00:10:00",
                                "DIO:Pin 1|00:00:10:00|00:00:00:00",
                                "PINCOUNT:Flow Count|00:00:01:00|10|Not Enabled|Not Enabled|1",
                                "PINRATE:Flow Rate|00:00:10:00|3",
                                "POT:Doser 1|Not Enabled",
                                "SETPOINT:Tank Level On|00:00:10:00|70|30|%",
                                "SETPOINT:Tank Level Off|00:00:10:00|na|na|%"};
    for (const QString& row : wanted)
        EXPECT_TRUE(report.Rows.contains(row)) << row.toStdString() << "\n" << report.Rows.join('\n').toStdString();
}

TEST_F(InputOutputsTest, ProgrammingVisitsEveryPointInOrder)
{
    TUnit* unit = Add(QStringLiteral("PLAIN"), 18);
    ASSERT_NE(unit, nullptr);
    TRecordingProgress progress;
    // Locals are destroyed in reverse order, so the install ends before progress itself goes away.
    // Keep the two declarations in this order.
    TScopedInstall<TProgress*> installed(ProgressSeam(), &progress);
    progress.ResetSteps(IOOf(unit).Count());
    // Anything recorded while the steps were being reset is dropped, so that only texts from the
    // run itself are compared.
    progress.MainTexts.clear();
    TFakeLegacyDriver driver;
    EXPECT_TRUE(IOOf(unit).ProgramAll(&driver));
    // Each point makes one call, in list order: BATTVS1, DIN1, DIN2, DOT1. The number before the
    // point's own number differs by kind; both digital inputs have 1 there.
    EXPECT_EQ(driver.Calls, QStringList({"ProgramUpdateTime 00:00:10:00 14 1", "ProgramUpdateTime 00:00:10:00 1 1",
                                         "ProgramUpdateTime 00:00:10:00 1 2", "ProgramUpdateTime 00:00:00:00 4 1"}));
    // Four points give three texts because DIN1 and DIN2 share one, while the step count below
    // still rises once for each point.
    EXPECT_EQ(progress.MainTexts, QStringList({"Programming Analogue Inputs", "Programming Digital Inputs",
                                               "Programming Digital Outputs"}));
    EXPECT_EQ(progress.StepsDone(), 4);
}

TEST_F(InputOutputsTest, ProgrammingGoesOnAfterAFailure)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 19);
    ASSERT_NE(unit, nullptr);
    TFakeLegacyDriver driver;
    // The space at the end matters: without it the first entry would also fit the battery input's
    // call, which has 14 in that place.
    driver.Failing = {QStringLiteral("ProgramUpdateTime 00:00:10:00 1 "), QStringLiteral("ProgramSetpoint")};
    TestPrompt().Clear();
    EXPECT_FALSE(IOOf(unit).ProgramAll(&driver));
    const QStringList errors = TestPrompt().Texts().filter(QStringLiteral("Error Programming"));
    // The off points of the set points add no error of their own, so two texts appear for four set
    // point entries.
    EXPECT_EQ(errors,
              QStringList({"Error Programming Digital Input Input 1", "Error Programming Digital Input Input 2",
                           "Error Programming Setpoints Tank Level", "Error Programming Setpoints Battery Supply"}));
    // The last points were still programmed.
    EXPECT_FALSE(driver.CallsStartingWith(QStringLiteral("ProgramPulsedInputRate 100")).isEmpty());
}

TEST_F(InputOutputsTest, ReadingShowsEachFailureAndNamesThePointAnExceptionEndsAt)
{
    TUnit* unit = Add(QStringLiteral("PLAIN"), 20);
    ASSERT_NE(unit, nullptr);
    TFakeLegacyDriver driver;
    driver.Failing = {QStringLiteral("ReadUpdateTime 1 ")};
    TestPrompt().Clear();
    EXPECT_FALSE(IOOf(unit).LoadAll(&driver));
    EXPECT_EQ(TestPrompt().Texts().filter(QStringLiteral("Error Loading")),
              QStringList({"Error Loading Digital Input Input 1", "Error Loading Digital Input Input 2"}));
    // A read that merely fails does not stop the run: all four points are still asked for,
    // although the result is false.
    EXPECT_EQ(driver.CallsStartingWith(QStringLiteral("ReadUpdateTime")).size(), 4);

    // An exception ends the run at once, and the user learns where.
    driver = TFakeLegacyDriver();
    driver.Throwing = {QStringLiteral("ReadUpdateTime 1 2")};
    TestPrompt().Clear();
    EXPECT_FALSE(IOOf(unit).LoadAll(&driver));
    EXPECT_EQ(TestPrompt().Texts().filter(QStringLiteral("Error Loading")),
              QStringList({"Error Loading Digital Input Input 2\r\nPort gone"}));
    EXPECT_TRUE(driver.CallsStartingWith(QStringLiteral("ReadUpdateTime 4")).isEmpty());

    // A cancel passes on unshown.
    TRecordingProgress progress;
    TScopedInstall<TProgress*> installed(ProgressSeam(), &progress);
    // The driver still throws at DIN2, which LoadAll() would turn into a prompt and a false
    // result. ECancelProgress coming out with no prompt shows that the cancel takes effect earlier
    // and is not handled like a driver error.
    progress.RequestCancel();
    TestPrompt().Clear();
    EXPECT_THROW(IOOf(unit).LoadAll(&driver), ECancelProgress);
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
}

} // namespace
