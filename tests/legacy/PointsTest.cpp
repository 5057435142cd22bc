// The kinds of legacy I/O points: digital inputs and their paralysis,
// outputs, pins, pulsed outputs and pulse counts, analogue inputs,
// sensitivities and rates, set points.
#include "LegacyTestSupport.h"

namespace {

using namespace tarvix::test;

// Checks legacy I/O points from the outside: a test adds a unit of a named type to a project,
// takes its point list with IOOf, acts on a point and compares what that leaves behind. The traces
// compared are the database rows, the list view rows with their images, the prompt texts and the
// call log of a fake driver. Prompt answers are queued before the call that asks. The steps of a
// test build on each other, since the unit, the view and the driver log carry their state forward,
// so moving a step can change later expectations.
class PointsTest : public TLegacyProjectTest
{
protected:
    // The rows of a list view as "caption|sub items@image".
    static QStringList Rows(const TLegacyListRows& view)
    {
        // Sub items are joined with bars, so an empty column still shows: "Pump 2@2" has no sub
        // item, while "Pump 2|@2" has one that is blank.
        QStringList rows;
        for (int row = 0; row < view.Count(); ++row)
            rows.append(view.RowText(row) + QLatin1Char('@') + QString::number(view.ImageIndex(row)));
        return rows;
    }
    // The number is looked up as text. A failed lookup is recorded and the test goes on with a
    // default row, because a fatal ASSERT cannot be used in a function that returns a value.
    static TPulsedInputRow PulsedInRow(const TUnit* unit, int number)
    {
        TPulsedInputRow row;
        EXPECT_TRUE(PulsedInputsDB()->FindByUnitAndNumber(unit->GetUnitID(), QString::number(number), row));
        return row;
    }
};

// ---- Digital inputs, outputs and pins ---------------------------------------------------------

TEST(Paralysis, EntriesOfTheUnitsListText)
{
    // A unit outside a project keeps its texts in memory only.
    TLegacyTestUnit unit;
    unit.SetName(QStringLiteral("U-id"));
    // This count bounds the positions, which run from 1: here 1 to 3 can hold a value, while 0 and
    // 4 fall back to 0.5.
    unit.MutableCapabilities().Num_Din_Paralysis = 3;
    TInputOutputs list(unit);
    TDigitalInput input(&list, TIOType::DIN, 3);
    input.SetCaption(QStringLiteral("Input 3"));
    unit.SetDinParalysis(QStringLiteral("1;2.5;x"));
    TParalysis paralysis(&input, TParalysis::DigitalKind);
    EXPECT_EQ(paralysis.GetName(), "Input 3 Paralysis");
    EXPECT_EQ(paralysis.GetValueAt(1), "1.0");
    EXPECT_EQ(paralysis.GetValueAt(2), "2.5");
    EXPECT_EQ(paralysis.GetValueAt(3), "0.5"); // no number
    EXPECT_EQ(paralysis.GetValueAt(0), "0.5");
    EXPECT_EQ(paralysis.GetValueAt(4), "0.5"); // beyond the count
    // The value goes to the entry of the input's own number, 3 here, and the whole list is written
    // back in one-decimal form. That is why the untouched "1" comes back as "1.0".
    paralysis.SetValue(QStringLiteral("3"));
    EXPECT_EQ(unit.GetDinParalysis(), "1.0;2.5;3.0");
    EXPECT_EQ(paralysis.GetValueText(), "3.0");
    paralysis.SetValue(QStringLiteral("junk"));
    EXPECT_EQ(unit.GetDinParalysis(), "1.0;2.5;0.5");

    // A list shorter than the number reads 0.5.
    unit.SetDinParalysis(QStringLiteral("1.5"));
    EXPECT_EQ(paralysis.GetValue(), "0.5");

    // With one entry the digits leave the name, the blanks stay; " Count"
    // leaves a pulse count's name.
    unit.MutableCapabilities().Num_Din_Paralysis = 1;
    input.SetCaption(QStringLiteral("Input 1"));
    // Taking the digit out of "Input 1" leaves "Input " with its trailing blank, and " Paralysis"
    // brings another, hence the two blanks in the expected name.
    EXPECT_EQ(TParalysis(&input, TParalysis::DigitalKind).GetName(), "Input  Paralysis");
    // Pulse counts have a paralysis count of their own. It is 2 here, so the digit in "Flow 1"
    // stays although the digital count has just been set to 1.
    unit.MutableCapabilities().Num_Pin_Paralysis = 2;
    TPulsedInputCount count(&list, 1);
    count.SetCaption(QStringLiteral("Flow 1 Count"));
    EXPECT_EQ(TParalysis(&count, TParalysis::PulseKind).GetName(), "Flow 1 Paralysis");
}

TEST_F(PointsTest, DigitalInputsOutputsAndPins)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 5);
    ASSERT_NE(unit, nullptr);
    TInputOutputs& list = IOOf(unit);
    // DIN and DINOFF with the same number are two separate points; the off one carries no
    // paralysis.
    const TDigitalInput* off = list.FindDigitalInput(TIOType::DINOFF, 2);
    EXPECT_EQ(off->GetCaption(), "Input 2");
    EXPECT_EQ(off->GetParalysis(), nullptr);
    EXPECT_NE(list.FindDigitalInput(TIOType::DIN, 2)->GetParalysis(), nullptr);

    // Output selection rows: flag 1 alone adds no address column; flag 5 an
    // empty one for an unknown address.
    TLegacyListRows view;
    // Of the four adds below, three give a row: flag 4 without 1 adds nothing and returns -1. The
    // image changes from 2 to 23 once DOT2 is marked as in use, so the order of these calls
    // matters.
    TDigitalOutput* dot = list.FindDigitalOutput(TIOType::DOT, 2);
    dot->AddOutputListItem(view, 1);
    dot->AddOutputListItem(view, 5);
    EXPECT_EQ(dot->AddOutputListItem(view, 4), -1);
    unit->AddOutputInUse(QStringLiteral("DOT2"));
    dot->AddOutputListItem(view, 5);
    EXPECT_EQ(Rows(view), QStringList({"Pump 2@2", "Pump 2|@2", "Pump 2|@23"}));

    // Inputs and outputs lists.
    list.FillInputsView(view);
    // The view still holds the three output rows from above. They are missing from the expected
    // captions, so filling a view replaces its content, while the single-item adds append to it.
    QStringList captions;
    for (int row = 0; row < view.Count(); ++row)
        captions.append(view.Caption(row));
    EXPECT_EQ(captions,
              QStringList({"Level 1", "Level 2", "Solar Volts", "Battery Volts", "Input 1", "Input 2", "Inverted 1",
                           "Mains Fail", "Low Battery", "Pin 1", "Tank Level", "Battery Supply", "Flow Count",
                           "Meter Count", "Meter Count HI", "Spare Count", "Flow Rate", "Spare Rate"}));
    list.FillOutputsView(view);
    // Pump 2 keeps image 23 here, as the in-use mark set above belongs to the unit and not to the
    // view.
    EXPECT_EQ(Rows(view),
              QStringList({"Valve 1@11", "Valve 2@11", "Pump 1@2", "Pump 2@23", "Pump 3@2", "Pin 1@2", "Doser 1@12"}));
    // The I/O-list row of a point by its class: an off point has none, a
    // pin shows its output half.
    view.Clear();
    AddInputListItemOf(list.FindDigitalInput(TIOType::DINOFF, 1), view);
    AddInputListItemOf(list.FindByIOName(QStringLiteral("DIOINPUT1")), view);
    AddInputListItemOf(list.FindAnalogueOutput(TIOType::AOT, 1), view);
    AddInputListItemOf(list.FindDigitalInput(TIOType::MAINS, 1), view);
    EXPECT_EQ(Rows(view), QStringList({"Pin 1@2", "Valve 1@11", "Mains Fail@6"}));

    // Pins take over both halves' times; a class mismatch takes nothing.
    TUnit* other = Add(QStringLiteral("ALL"), 6);
    ASSERT_NE(other, nullptr);
    auto* source = TDigitalInputOutput::AsDigitalInputOutput(IOOf(other).FindByIOName(QStringLiteral("DIOINPUT1")));
    auto* target = TDigitalInputOutput::AsDigitalInputOutput(list.FindByIOName(QStringLiteral("DIOINPUT1")));
    ASSERT_TRUE(source && target);
    // The two halves get different times, 5 and 7, so a copy that mixed them up or took one time
    // for both would show.
    source->GetInput()->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:00:05"));
    source->GetOutput()->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:00:07"));
    target->AssignFrom(source);
    EXPECT_EQ(target->GetInput()->GetUpdateTime()->GetUpdateTime(), "00:00:00:05");
    EXPECT_EQ(target->GetOutput()->GetUpdateTime()->GetUpdateTime(), "00:00:00:07");
    // An output is offered an input here. The source holds 5, so the zero time that remains proves
    // that nothing was copied.
    dot->AssignFrom(source->GetInput());
    EXPECT_EQ(dot->GetUpdateTime()->GetUpdateTime(), "00:00:00:00");

    // A pin's row that is gone at load is reported once; the pin goes on.
    TDigitalInputOutputRow pinRow;
    ASSERT_TRUE(DigitalInputOutputDB()->FindByUnitAndNumber(unit->GetUnitID(), QStringLiteral("1"), pinRow));
    DigitalInputOutputDB()->DeleteByID(pinRow.ID);
    // The ID is kept as text across Reopen, and the unit is looked up by it again afterwards
    // instead of going on with the earlier pointer.
    const QString id = unit->GetUnitID();
    TestPrompt().Clear();
    Reopen();
    // Comparing the whole filtered list, not just looking for the text, is what proves that the
    // message came exactly once.
    EXPECT_EQ(TestPrompt().Texts().filter(QStringLiteral("Digital Input/Output")),
              QStringList({"Unable to Locate Digital Input/Output 1 at Unit 'ALL#5' [ID: " + id + "]"}));
    const auto* loaded =
        TDigitalInputOutput::AsDigitalInputOutput(IOOf(Units->FindByID(id)).FindByIOName(QStringLiteral("DIOINPUT1")));
    ASSERT_NE(loaded, nullptr);
    // The pin exists after loading but has no row behind it, which shows as an empty row ID.
    EXPECT_TRUE(loaded->GetRowID().isEmpty());
}

// ---- Pulsed outputs and counts -------------------------------------------------------------------

TEST_F(PointsTest, PulseCountRowsAndPageColumns)
{
    TUnit* all = Add(QStringLiteral("ALL"), 7);
    TUnit* broken = Add(QStringLiteral("BROKEN"), 8);
    ASSERT_TRUE(all && broken);
    EXPECT_EQ(PulsedInRow(all, 1).SENSITIVIT, "10"); // the type has sensitivities
    EXPECT_EQ(PulsedInRow(all, 1).DIV10, "1");
    EXPECT_EQ(PulsedInRow(broken, 1).SENSITIVIT, "-1");

    TLegacyListRows page(5);
    IOOf(all).FillPulsedInputCountsView(page);
    // Sensitivity, divider (a free divider as text), fast pin (2 of them),
    // shaft encoder (odd inputs).
    EXPECT_EQ(Rows(page),
              QStringList({"Flow Count|10|N|N|N@3", "Meter Count|10|1|N|n/a@3", "Spare Count|10|n/a|n/a|N@3"}));
    EXPECT_EQ(page.ColumnCaption(2), "Div 10"); // the last row's kind
    TLegacyListRows io;
    // One count adds two rows here, its own and a "HI" companion with an image of its own, so the
    // number of rows in a view is not the number of points.
    IOOf(all).FindPulsedInputCount(TIOType::PINCOUNT, 2)->AddToListView(io, 0);
    EXPECT_EQ(Rows(io), QStringList({"Meter Count@3", "Meter Count HI@13"}));
    EXPECT_EQ(IOOf(all).FindPulsedInputCount(TIOType::PINCOUNT, 2)->GetIOName(), "PINCOUNT2");
}

TEST_F(PointsTest, AnOlderLogicalDividerLoadsAsDivideBy10)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 9);
    ASSERT_NE(unit, nullptr);
    const QString id = unit->GetUnitID();
    // Input 1 knows only divide-by-10 or not: "True" and "10" both mean a divider of 10, and "5"
    // falls back to 1. Input 2 has a free divider, so the same "5" is taken as it stands and does
    // not count as divide-by-10.
    const struct
    {
        int Number;
        const char* Stored;
        bool DivideBy10;
        const char* Divider;
    } cases[] = {{1, "True", true, "10"}, {1, "10", true, "10"}, {1, "5", false, "1"}, {2, "5", false, "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TPulsedInputRow row = PulsedInRow(Units->FindByID(id), c.Number);
        // The old text is put straight into the row, past the setters, so that the conversion has
        // to happen when Reopen loads it.
        row.DIV10 = QString::fromLatin1(c.Stored);
        PulsedInputsDB()->WriteCountRow(row);
        Reopen();
        const TPulsedInputCount* count = IOOf(Units->FindByID(id)).FindPulsedInputCount(TIOType::PINCOUNT, c.Number);
        EXPECT_EQ(count->GetDivideBy10(), c.DivideBy10);
        EXPECT_EQ(count->GetDivider(), c.Divider);
    }
}

TEST_F(PointsTest, PulseCountsProgramAndReadTheirSettings)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 10);
    ASSERT_NE(unit, nullptr);
    TPulsedInputCount* meter = IOOf(unit).FindPulsedInputCount(TIOType::PINCOUNT, 2);
    meter->SetDivider(QStringLiteral("25"));
    meter->SetShaftEncoder(true);
    TFakeLegacyDriver driver;
    EXPECT_TRUE(meter->Program(&driver));
    // The update time goes first, then the count's settings, and the free divider last in a call
    // of its own: "25 2" is divider 25 for input 2. Load keeps the same order.
    EXPECT_EQ(driver.Calls, QStringList({"ProgramUpdateTime 00:00:01:00 7 2", "ProgramPulsedInputCount 0 0 1 2 10",
                                         "ProgramDividers 25 2"}));
    driver.Calls.clear();
    EXPECT_TRUE(meter->Load(&driver));
    EXPECT_EQ(driver.Calls, QStringList({"ReadUpdateTime 7 2", "ReadPulsedInputCount 2", "ReadDividers 2"}));
    EXPECT_TRUE(meter->GetFastPin());
    EXPECT_EQ(meter->GetSensitivity(), "4.5");
    EXPECT_EQ(meter->GetDivider(), "7");
    // Load does not just change the object: the values read from the driver are already in the
    // database row, with no separate save.
    const TPulsedInputRow row = PulsedInRow(unit, 2);
    EXPECT_EQ(row.DIV10, "7");
    EXPECT_EQ(row.SENSITIVIT, "4.5");
    EXPECT_TRUE(row.FASTPIN);

    // Only the last of the three calls fails here, which is enough to make Program return false
    // and show a message.
    driver.Failing = {QStringLiteral("ProgramDividers")};
    TestPrompt().Clear();
    EXPECT_FALSE(meter->Program(&driver));
    EXPECT_EQ(TestPrompt().Texts(), QStringList({"Error in Programming Pulsed Input Count.  7: Fake failure"}));
}

TEST_F(PointsTest, ACountMadeWithAddressesCanMakeItsMissingRowAgain)
{
    TUnit* unit = Add(QStringLiteral("PLAIN"), 11);
    ASSERT_NE(unit, nullptr);
    TInputOutputs& list = IOOf(unit);
    // One set of arguments serves both counts. The unit has no pulsed input row for number 2 or 3,
    // so each creation asks whether to make one.
    TIOAddressArgs args{false, QStringLiteral("Flow"), 40, 30040, 5, 0};
    // Yes makes a new row; the high word names the count PINCOUNTHI. (The
    // first answer closes the update time's own message.)
    TestPrompt().Answer(mrOk).Answer(mrYes);
    auto high = std::make_unique<TPulsedInputCountHigh16>(&list, 2);
    high->CreateWithAddress(args, true);
    EXPECT_EQ(high->GetIOName(), "PINCOUNTHI2");
    EXPECT_TRUE(high->IsHigh16());
    // The flag stays set although Yes has just made a row. Whether the count has a row now is told
    // by GetRowID, not by this flag.
    EXPECT_TRUE(high->IsRowMissing());
    EXPECT_FALSE(high->GetRowID().isEmpty());
    EXPECT_EQ(TestPrompt().Texts().last(), "Unable to Locate Pulsed Count 2 at Unit 'PLAIN#11' [ID: " +
                                               unit->GetUnitID() + "]\r\n\r\nCreate a new record for this item?");
    // No leaves it without a row.
    TestPrompt().Answer(mrOk).Answer(mrNo);
    auto low = std::make_unique<TPulsedInputCountLow16>(&list, 3);
    low->CreateWithAddress(args, false);
    EXPECT_TRUE(low->GetRowID().isEmpty());
    // Four adds give three rows. Only the total is checked, not which half or flag leaves its row
    // out.
    TLegacyListRows rows;
    high->AddToListView(rows, 0);
    high->AddToListView(rows, 1);
    low->AddToListView(rows, 0);
    low->AddToListView(rows, 1);
    EXPECT_EQ(rows.Count(), 3);
}

TEST_F(PointsTest, CopyingFromAUnitWithoutTheRowLeavesTheCountAsItWas)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 12);
    TUnit* plain = Add(QStringLiteral("PLAIN"), 13);
    ASSERT_TRUE(unit && plain);
    TPulsedInputCount* flow = IOOf(unit).FindPulsedInputCount(TIOType::PINCOUNT, 1);
    // The scale is moved away from its default of 100 first, so that a copy falling back to
    // defaults would show in the row. The rate is stored in the count's row, which is why it can
    // be read there as "44.00".
    IOOf(unit).FindPulsedInputRate(TIOType::PINRATE, 1)->SetRateScale(QStringLiteral("44"));
    const TPulsedInputRow before = PulsedInRow(unit, 1);
    flow->CopyFromUnit(plain->GetUnitID());
    const TPulsedInputRow after = PulsedInRow(unit, 1);
    EXPECT_EQ(after.RATESCALE, "44.00");
    EXPECT_EQ(after.DIV10, before.DIV10);
    EXPECT_EQ(after.SENSITIVIT, before.SENSITIVIT);
}

TEST_F(PointsTest, PulsedOutputs)
{
    TUnit* pots = Add(QStringLiteral("POTS"), 14);
    TUnit* all = Add(QStringLiteral("ALL"), 15);
    ASSERT_TRUE(pots && all);
    TPulsedOutput* always = IOOf(pots).FindPulsedOutput(TIOType::POT, 1);
    EXPECT_TRUE(always->GetEnabled()); // new outputs of this type start enabled
    // Outputs of this unit type count as enabled whatever is stored. The list goes on showing Y
    // for Doser 1, and the false setting comes up only as a database error.
    always->SetEnabled(false);
    TLegacyListRows view;
    IOOf(pots).FillPulsedOutputsView(view);
    EXPECT_EQ(Rows(view), QStringList({"Doser 1|Y@12", "Doser 2|Y@12"}));
    IOOf(pots).CheckDatabaseErrors();
    // The message and the caption are joined without a blank. Doser 2 is not listed because it was
    // left enabled.
    EXPECT_EQ(CompileErrors, QStringList({"Invalid Enable Setting for this unit typeDoser 1"}));
    // Always enabled: no enable call goes to the driver.
    TFakeLegacyDriver driver;
    EXPECT_TRUE(always->Program(&driver));
    EXPECT_EQ(driver.Calls, QStringList({"ProgramUpdateTime 00:00:01:00 9 1"}));

    // On this unit type the enable state can be changed, so Load asks the driver for it after the
    // update time and writes the answer to the row.
    TPulsedOutput* doser = IOOf(all).FindPulsedOutput(TIOType::POT, 1);
    driver.Calls.clear();
    EXPECT_TRUE(doser->Load(&driver));
    EXPECT_EQ(driver.Calls, QStringList({"ReadUpdateTime 9 1", "ReadPulsedOutput 1"}));
    EXPECT_TRUE(doser->GetEnabled());
    TPulsedOutputRow row;
    ASSERT_TRUE(PulsedOutputsDB()->FindByUnitAndNumber(all->GetUnitID(), QStringLiteral("1"), row));
    EXPECT_TRUE(row.ENABLE);
    // Drawn as in use once a mapping uses it.
    all->AddOutputInUse(QStringLiteral("POT1"));
    // The image was 12 for the outputs listed above; the in-use mark under the name POT1 turns it
    // into 22.
    IOOf(all).FillOutputSelectionView(view);
    EXPECT_EQ(Rows(view).last(), "Doser 1|@22");
}

// ---- Analogue inputs and sensitivities ----------------------------------------------------------

TEST(Sensitivity, RawAndPercentTexts)
{
    // Raw 32768 stands for 100 %, so 16384 * 100 / 32768 is 50.00. Raw 40000 would be about 122 %
    // and is held at 100.00.
    EXPECT_EQ(SensitivityRawToPercentText(16384), "50.00");
    EXPECT_EQ(SensitivityRawToPercentText(40000), "100.00");
    EXPECT_EQ(SensitivityRawToPercentText(0), "0.00");
    EXPECT_EQ(SensitivityRawToPercentText(4044), "12.34");
    // The way back multiplies by 327.68 and rounds: 0.1 gives 32.768, so 33. Text that is no
    // number counts as 3 %, which is 983.04 and so 983. Values beyond the range are held at 0 or
    // 0x8000.
    const struct
    {
        const char* Text;
        quint16 Raw;
    } cases[] = {{"50", 16384}, {"abc", 983}, {"150", 0x8000}, {"-4", 0}, {"0.1", 33}, {"100", 32768}};
    for (const auto& c : cases)
        EXPECT_EQ(SensitivityPercentTextToRaw(QString::fromLatin1(c.Text)), c.Raw) << c.Text;
}

TEST_F(PointsTest, SensitivitiesCheckSnapAndProgramTheKindsTheDriverTakes)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 16);
    ASSERT_NE(unit, nullptr);
    TInputOutputs& list = IOOf(unit);
    TAnalogueInput* level = list.FindAnalogueInput(TIOType::AIN, 1);
    // The value goes in and comes back through the same variable, snapped to what a raw step can
    // hold: 12.34 % is 4043.57, rounded to 4044, which reads as 12.34 again.
    QString value = QStringLiteral("12.34"), maximum, minimum;
    EXPECT_TRUE(level->GetSensitivityValue(value, maximum, minimum));
    EXPECT_EQ(value, "12.34"); // raw 4044 is 12.3413 %
    EXPECT_EQ(maximum, "100.00");
    EXPECT_EQ(minimum, "0.00");
    value = QStringLiteral("100.5");
    EXPECT_FALSE(level->GetSensitivityValue(value, maximum, minimum));
    value = QStringLiteral("x");
    EXPECT_FALSE(level->GetSensitivityValue(value, maximum, minimum));
    // A point that has no sensitivity throws instead of returning false, so a caller has to know
    // the kind of point before asking.
    EXPECT_THROW(list.FindDigitalInput(TIOType::DIN, 1)->GetSensitivityValue(value, maximum, minimum), Exception);

    // The supply inputs keep their sensitivities in the project only: the
    // driver takes kinds 1 and 2, and nothing else is sent.
    TFakeLegacyDriver driver;
    EXPECT_TRUE(list.FindAnalogueInput(TIOType::BATTVS, 1)->Program(&driver));
    EXPECT_TRUE(list.FindAnalogueInput(TIOType::SOLAR, 1)->Load(&driver));
    EXPECT_TRUE(level->Program(&driver));
    EXPECT_TRUE(list.FindPulsedInputRate(TIOType::PINRATE, 3)->Program(&driver));
    // The arguments are value, input number and kind: 3 % for input 1 as kind 1, the analogue
    // input, and 3 % for input 3 as kind 2, the pulse rate.
    EXPECT_EQ(driver.CallsStartingWith(QStringLiteral("ProgramSensitivity")),
              QStringList({"ProgramSensitivity 3 1 1", "ProgramSensitivity 3 3 2"}));
    EXPECT_TRUE(driver.CallsStartingWith(QStringLiteral("ReadSensitivity")).isEmpty());

    // A failing update time still lets the sensitivity go.
    driver.Calls.clear();
    // The result is false because of the update time, yet the sensitivity call is still made. A
    // false result therefore does not mean that nothing reached the driver.
    driver.Failing = {QStringLiteral("ProgramUpdateTime")};
    EXPECT_FALSE(level->Program(&driver));
    EXPECT_EQ(driver.CallsStartingWith(QStringLiteral("ProgramSensitivity")).size(), 1);

    // A read takes the value and writes it.
    driver.Failing.clear();
    EXPECT_TRUE(level->Load(&driver));
    // The object keeps the text as read, "4.5", while the row stores it with two decimals.
    EXPECT_EQ(level->GetSensitivity()->GetValue(), "4.5");
    TSensitivityRow row;
    ASSERT_TRUE(SensitivitysDB()->FindByUnitAndIO(unit->GetUnitID(), QStringLiteral("AIN1"), row));
    EXPECT_EQ(row.SENSITIVIT, "4.50");

    TLegacyListRows view;
    list.FillSensitivitiesView(view);
    EXPECT_EQ(Rows(view), QStringList({"Level 1|4.5 %|4.5 %@10", "Level 2|3 %|3 %@10", "Solar Volts|3 %|3 %@7",
                                       "Battery Volts|3 %|3 %@9", "Flow Rate|3 %|3 %@4", "Spare Rate|3 %|3 %@4"}));
}

TEST_F(PointsTest, RegisterProgrammedInputsCarryAPercentageSensitivity)
{
    TUnit* unit = Add(QStringLiteral("PLAIN"), 17);
    ASSERT_NE(unit, nullptr);
    TInputOutputs& list = IOOf(unit);
    auto loop = std::make_unique<TInputCurrentLoop>(&list, TIOType::AIN, 5);
    // The fourth field is the register, which GetRegister returns below.
    loop->CreateWithAddress({true, QStringLiteral("Loop 5"), 30, 30005, 3, 0});
    EXPECT_EQ(loop->GetImageIndex(), 10);
    EXPECT_EQ(loop->GetRegister(), 30005);
    ASSERT_NE(dynamic_cast<TSenitivityPerentage*>(loop->GetSensitivity()), nullptr);
    EXPECT_EQ(LiveRowsOfUnit(*SensitivitysDB(), unit->GetUnitID(), TSensitivitysDB::fUNIT), QStringList({"AIN5|3"}));
    // This kind starts at 0.10 % and so refuses 0.05, while the driver unit's input in the test
    // above allows 0.00.
    QString value = QStringLiteral("0.05"), maximum, minimum;
    EXPECT_FALSE(loop->GetSensitivityValue(value, maximum, minimum));
    EXPECT_EQ(minimum, "0.10");
    TLegacyListRows view;
    loop->AddSensitivityListItem(view);
    EXPECT_EQ(Rows(view), QStringList({"Loop 5|3 %@10"}));

    // A battery input without change of state has none.
    const TAnalogueInput* battery = list.FindAnalogueInput(TIOType::BATTVS, 1);
    // Programming must cope with the null sensitivity; the update time is then the only call.
    EXPECT_EQ(battery->GetSensitivity(), nullptr);
    TFakeLegacyDriver driver;
    EXPECT_TRUE(list.FindAnalogueInput(TIOType::BATTVS, 1)->Program(&driver));
    EXPECT_EQ(driver.Calls, QStringList({"ProgramUpdateTime 00:00:10:00 14 1"}));
}

TEST_F(PointsTest, PulseRatesShareTheCountsRow)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 18);
    ASSERT_NE(unit, nullptr);
    TInputOutputs& list = IOOf(unit);
    TPulsedInputRate* rate = list.FindPulsedInputRate(TIOType::PINRATE, 1);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(list.FindPulsedInputRate(TIOType::PINRATE, 2), nullptr); // input 2 offers no rate
    EXPECT_EQ(rate->GetRateScale(), "100");
    EXPECT_EQ(rate->GetSensitivity()->GetValue(), "3");
    // Count and rate have the same row ID: the rate's scale is a column of the count's row, so
    // writing either one touches the record of both.
    EXPECT_EQ(rate->GetRowID(), list.FindPulsedInputCount(TIOType::PINCOUNT, 1)->GetRowID());
    EXPECT_EQ(PulsedInRow(unit, 1).RATESCALE, "100.00");
    TLegacyListRows view;
    list.FillPulsedInputRatesView(view);
    EXPECT_EQ(Rows(view), QStringList({"Flow Rate|100@4", "Spare Rate|100@4"}));

    QString value = QStringLiteral("1000.004"), maximum, minimum;
    EXPECT_FALSE(rate->GetPulsedRateValue(value, maximum, minimum)); // a driver unit's rate has no range of its own
    TFakeLegacyDriver driver;
    EXPECT_TRUE(rate->Load(&driver));
    EXPECT_EQ(rate->GetRateScale(), "250");
    EXPECT_EQ(PulsedInRow(unit, 1).RATESCALE, "250.00");

    // Its records go with the count's row.
    rate->DeleteRecords();
    TPulsedInputRow row;
    // With the row gone the count of input 1 has lost its stored settings too, so deleting a rate
    // is not a change to the rate alone.
    EXPECT_FALSE(PulsedInputsDB()->FindByUnitAndNumber(unit->GetUnitID(), QStringLiteral("1"), row));
}

// ---- Set points --------------------------------------------------------------------------------------

TEST_F(PointsTest, SetPointsOfDriverLibraryUnits)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 19);
    ASSERT_NE(unit, nullptr);
    TInputOutputs& list = IOOf(unit);
    TSetpoint* tank = list.FindSetpoint(TIOType::SETPOINT, 1);
    TSetpoint* supply = list.FindSetpoint(TIOType::SETPOINT, 2);
    EXPECT_EQ(tank->GetUnits(), "%");
    EXPECT_EQ(tank->GetHighSetpoint(), "70");
    EXPECT_EQ(supply->GetUnits(), "V");
    EXPECT_EQ(supply->GetLowSetpoint(), "5.8");
    // Each set point keeps one row; the off point shares it.
    EXPECT_EQ(LiveRowsOfUnit(*SetpointsDB(), unit->GetUnitID(), TSetpointsDB::fUNIT),
              QStringList({"1|70|30", "2|7.5|5.8"}));
    // A set point and its off point share the number; the search by number returns the SETPOINT
    // one.
    EXPECT_EQ(list.FindSetpointByNumber(2), supply);

    TLegacyListRows view;
    list.FillSetpointsView(view);
    EXPECT_EQ(Rows(view), QStringList({"Tank Level|30 %|70 %@5", "Battery Supply|5.8 V|7.5 V@5"}));

    TFakeLegacyDriver driver;
    // The off point sends just its own update time, under kind 17. The limits go out once, with
    // the SETPOINT point, as low, high and number: "30 70 1". The rows above list the high limit
    // first.
    EXPECT_TRUE(list.FindSetpoint(TIOType::SETPOINTOFF, 1)->Program(&driver));
    EXPECT_TRUE(tank->Program(&driver));
    EXPECT_EQ(driver.Calls, QStringList({"ProgramUpdateTime 00:00:10:00 17 1", "ProgramUpdateTime 00:00:10:00 16 1",
                                         "ProgramSetpoint 30 70 1"}));
    EXPECT_TRUE(tank->Load(&driver));
    EXPECT_EQ(tank->GetLowSetpoint(), "12.5");
    EXPECT_EQ(LiveRowsOfUnit(*SetpointsDB(), unit->GetUnitID(), TSetpointsDB::fUNIT).first(), "1|80|12.5");

    QString value = QStringLiteral("100"), maximum, minimum;
    // The upper limit itself is allowed: 100 passes with a maximum of 100.
    EXPECT_TRUE(tank->GetSetPointValue(value, maximum, minimum));
    EXPECT_EQ(maximum, "100");
    value = QStringLiteral("-0.5");
    EXPECT_FALSE(tank->GetSetPointValue(value, maximum, minimum));

    // The dialog comes from the main window; without one the answer is Cancel.
    EXPECT_EQ(tank->EditDialog(false), mrCancel);
    TLegacyHost host;
    bool multiple = false;
    // Comparing the address makes mrOk proof that the dialog was handed this very set point and
    // not a copy.
    host.EditSetpoint = [&](TSetpoint& setpoint, bool many) {
        multiple = many;
        return &setpoint == tank ? mrOk : mrCancel;
    };
    {
        // The host is in place only until the end of this block, so the same call after it gives
        // Cancel again.
        TScopedInstall<TLegacyHost> installed(LegacyHostSeam(), host);
        EXPECT_EQ(tank->EditDialog(true), mrOk);
        EXPECT_TRUE(multiple);
    }
    EXPECT_EQ(tank->EditDialog(true), mrCancel);

    // Deleting the points takes every row of the number, also the second one
    // older projects keep for the off point.
    SetpointsDB()->WriteRow(
        {MakeUniqueID(99), unit->GetUnitID(), QStringLiteral("1"), QStringLiteral("70"), QStringLiteral("30")});
    // Number 1 has two rows now, the loaded 80/12.5 and the added 70/30. Both must be gone after
    // the deletes, while the row of number 2 stays.
    list.FindSetpoint(TIOType::SETPOINTOFF, 1)->DeleteRecords();
    tank->DeleteRecords();
    EXPECT_EQ(LiveRowsOfUnit(*SetpointsDB(), unit->GetUnitID(), TSetpointsDB::fUNIT), QStringList({"2|7.5|5.8"}));
}

// A scripted set point whose register writes are recorded.
template <class Base> class TRecordingScripted : public Base
{
public:
    using Base::Base;
    QStringList Writes;
    bool Fail = false;

protected:
    // This takes the place of the real register write, so the tests can program without a driver.
    // Each attempt is recorded before the result is given, so a failed write is in the list too.
    bool WriteCharSpace(const QString& address, const QString& data, const QString& command) override
    {
        Writes.append(address + QLatin1Char(' ') + data + QLatin1Char(' ') + command);
        return !Fail;
    }
};

TEST_F(PointsTest, ScriptedSetPointsWriteTwoRegisters)
{
    TUnit* unit = Add(QStringLiteral("PLAIN"), 20);
    ASSERT_NE(unit, nullptr);
    TInputOutputs& list = IOOf(unit);
    TRecordingScripted<TSetPointUnitTemp> temp(&list, TIOType::SETPOINT, 3);
    temp.CreateScripted({true, QStringLiteral("Temperature"), 936, 936, 0, 0}, 2);
    EXPECT_EQ(temp.GetScriptIndex(), 2);
    EXPECT_FALSE(temp.HasUpdateTime());
    EXPECT_EQ(temp.GetUnits(), DegreesCelsiusText());
    EXPECT_EQ(temp.GetLowSetpoint(), "-10");
    EXPECT_EQ(temp.GetHighSetpoint(), "40");
    EXPECT_EQ(temp.GetImageIndex(), 24);
    // The range from -40 to 80 is spread over raw 0 to 65535. For -10 that is 30 / 120 * 65535 =
    // 16383.75, rounded to 16384; for 40 it is 80 / 120 * 65535 = 43690.
    EXPECT_EQ(temp.ValueToRaw(-10), 16384);
    EXPECT_EQ(temp.ValueToRaw(40), 43690);
    EXPECT_NEAR(temp.RawToValue(43690), 40, 0.001);
    // The high value comes first, then the low one. Equal values pass, a high value below the low
    // one is refused, and so is 81, which lies above the range.
    EXPECT_TRUE(temp.ValidateSetpoints(20, 20));
    EXPECT_FALSE(temp.ValidateSetpoints(10, 20));
    EXPECT_FALSE(temp.ValidateSetpoints(81, 20));

    // The registers are for the low and the high value, and lie two apart because each value takes
    // two bytes. Low -10 is 0x4000, written as 40 to 3A8 and 00 to 3A9; high 40 is 0xAAAA, written
    // to 3AA and 3AB.
    temp.SetRegisters(936, 938);
    EXPECT_TRUE(temp.Program(nullptr));
    EXPECT_EQ(temp.Writes, QStringList({"3A8 40 WE", "3A9 00 WE", "3AA AA WE", "3AB AA WE"}));

    // 4094 is the last register whose second byte still has a three-digit
    // address; 4095 and above are refused before anything is written.
    temp.Writes.clear();
    EXPECT_TRUE(temp.WriteSetpointRegister(4094, 0x1234));
    EXPECT_EQ(temp.Writes, QStringList({"FFE 12 WE", "FFF 34 WE"}));
    temp.Writes.clear();
    EXPECT_FALSE(temp.WriteSetpointRegister(4095, 0x1234));
    EXPECT_FALSE(temp.WriteSetpointRegister(4096, 0x1234));
    EXPECT_TRUE(temp.Writes.isEmpty());
    // A failed first byte stops there.
    temp.Fail = true;
    EXPECT_FALSE(temp.WriteSetpointRegister(10, 1));
    EXPECT_EQ(temp.Writes.size(), 1);

    // Values outside the range are not written.
    temp.Fail = false;
    temp.Writes.clear();
    // The failure switch is off again, so the refusal comes from the range check. The low value is
    // still valid, but it is not written either: both are checked before the first write.
    temp.SetHighSetpoint(QStringLiteral("90"));
    EXPECT_FALSE(temp.Program(nullptr));
    EXPECT_TRUE(temp.Writes.isEmpty());

    temp.SetFromRaw(0, 65535);
    EXPECT_EQ(temp.GetLowSetpoint(), "-40.00000");
    EXPECT_EQ(temp.GetHighSetpoint(), "80.00000");

    TLegacyListRows view;
    // A text that was set is shown as it was given, "-1", while the high value keeps the five
    // decimals it got from the raw conversion.
    temp.SetLowSetpoint(QStringLiteral("-1"));
    temp.AddToListView(view, 1);
    EXPECT_EQ(Rows(view),
              QStringList({"Temperature|-1 " + DegreesCelsiusText() + "|80.00000 " + DegreesCelsiusText() + "@24"}));

    // The remaining scripted kinds are created the same way and are checked for their own units,
    // start values or image.
    TRecordingScripted<TSetPointCurrentLoopRotarySwitch> loop(&list, TIOType::SETPOINT, 4);
    loop.CreateScripted({true, QStringLiteral("Loop"), 940, 940, 0, 0}, 1);
    EXPECT_EQ(loop.GetUnits(), "mA");
    EXPECT_EQ(loop.GetLowSetpoint(), "4");
    TRecordingScripted<TSetPointBatteryLow> low(&list, TIOType::SETPOINT, 5);
    low.CreateScripted({true, QStringLiteral("Battery Low"), 940, 940, 0, 0}, 1);
    EXPECT_EQ(low.GetLowSetpoint(), "11.8");
    EXPECT_EQ(low.GetImageIndex(), 9);
}

} // namespace
