// Update times: the text forms, their rows and their driver calls.
#include "LegacyTestSupport.h"

#include "legacy/io/UpdateTime.h"

namespace {

using namespace tarvix::test;

TEST(UpdateTimeText, SecondsToText)
{
    // The text is days:hours:minutes:seconds. 90061 is 86400 + 3600 + 60 + 1, one of each.
    // Rounding before the split keeps a field from reaching 60: 59.5 becomes 60 and so one minute,
    // where splitting first would leave 60 in the seconds. By halves to even, 60.5 goes down to 60
    // and 61.5 up to 62. The days grow past two digits when they need to.
    const struct
    {
        double Seconds;
        const char* Text;
    } cases[] = {
        {0, "00:00:00:00"},
        {90061, "01:01:01:01"},
        // The whole value is rounded before it is split: 59.5 s is a minute.
        {59.5, "00:00:01:00"},
        {59.4, "00:00:00:59"},
        {3599.5, "00:01:00:00"},
        {86399.6, "01:00:00:00"},
        {60.5, "00:00:01:00"}, // halves to even
        {61.5, "00:00:01:02"},
        {100 * 86400.0, "100:00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondsToUpdateTimeText(c.Seconds), c.Text) << c.Seconds;
}

TEST(UpdateTimeText, TextToSeconds)
{
    // Parsed is what the parser returns, Seconds what the conversion makes of the same text even
    // when parsing fails. 00:01:x:05 stops at the minutes, so the hour counts as 3600 and the 05
    // behind the bad field does not. In 00:02 the 02 has no field after it and does not count as
    // two hours.
    const struct
    {
        const char* Text;
        double Seconds;
        bool Parsed;
    } cases[] = {
        {"00:00:01:30.5", 90.5, true}, {"01:01:01:01", 90061, true}, {"00:00:10:00", 600, true}, {"-1", 0, false},
        {"00:02", 0, false},         // too few fields: what was read counts
        {"00:01:x:05", 3600, false}, // the minutes fail: days and hours stay
        {"00:00:01:abc", 60, false},
    };
    for (const auto& c : cases) {
        // Set afresh for each case, so that a text that fails early cannot show fields left over
        // from the case before.
        int d = 0, h = 0, m = 0;
        double s = 0;
        EXPECT_EQ(ParseUpdateTimeText(QString::fromLatin1(c.Text), d, h, m, s), c.Parsed) << c.Text;
        EXPECT_DOUBLE_EQ(UpdateTimeTextToSeconds(QString::fromLatin1(c.Text)), c.Seconds) << c.Text;
    }
    int d = 0, h = 0, m = 0;
    double rest = 0;
    // Unlike the text form, the split does not round: the quarter second stays in the rest, and
    // JoinSeconds gives the same number back.
    SplitSeconds(90061.25, d, h, m, rest);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 1);
    EXPECT_DOUBLE_EQ(rest, 1.25);
    EXPECT_DOUBLE_EQ(JoinSeconds(1, 1, 1, 1.25), 90061.25);
}

class UpdateTimeTest : public TLegacyProjectTest
{
protected:
    // The UPDATETIME of the unit's row with the stored I/O name; "<none>".
    QString StoredTime(const TUnit* unit, const QString& storedName) const
    {
        // Reads the table directly instead of asking the point, so a test can tell a stored time
        // from one that was changed in memory alone. The text for a missing row cannot equal any
        // time, so an absent row fails a comparison instead of passing as empty.
        TUpdateTimesRecord record;
        return UpdateTimesDB()->FindRecord(unit->GetUnitID(), storedName, record) ? record.UPDATETIME
                                                                                  : QStringLiteral("<none>");
    }
};

TEST_F(UpdateTimeTest, NewPointsWriteTheDefaultOfTheirType)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 5);
    ASSERT_NE(unit, nullptr);
    // Points with two halves have a row for each, with ON or OFF between type and number, as in
    // DINON2 and DINOFF2; the others have type and number alone. Inputs start at ten minutes,
    // outputs at zero, and pulsed outputs and counts at one minute.
    const struct
    {
        const char* Stored;
        const char* Time;
    } rows[] = {{"DINON2", "00:00:10:00"},      {"DINOFF2", "00:00:10:00"},    {"DOT3", "00:00:00:00"},
                {"AOT1", "00:00:00:00"},        {"POT1", "00:00:01:00"},       {"PINCOUNT1", "00:00:01:00"},
                {"PINRATE1", "00:00:10:00"},    {"MAINSON1", "00:00:10:00"},   {"LOWVOLTSOFF1", "00:00:10:00"},
                {"SETPOINTON2", "00:00:10:00"}, {"DIOOUTPUT1", "00:00:00:00"}, {"DIOINPUT1", "00:00:10:00"},
                {"BATTVS1", "00:00:10:00"},     {"SOLAR1", "00:00:10:00"}};
    for (const auto& row : rows)
        EXPECT_EQ(StoredTime(unit, QString::fromLatin1(row.Stored)), row.Time) << row.Stored;
    // A DIN point's update time knows its type and number.
    const TUpdateTime* time = IOOf(unit).FindDigitalInput(TIOType::DIN, 2)->GetUpdateTime();
    EXPECT_EQ(time->GetStoredIOName(), "DINON2");
    EXPECT_EQ(time->GetIOType(), TIOType::DIN);
    EXPECT_EQ(time->GetNumber(), 2);
    EXPECT_FALSE(time->HasDatabaseError());
}

TEST_F(UpdateTimeTest, AMissingRowIsReportedOnceAndWrittenAgain)
{
    TUnit* unit = Add(QStringLiteral("PLAIN"), 6);
    ASSERT_NE(unit, nullptr);
    const QString unitID = unit->GetUnitID();
    TUpdateTimesRecord record;
    // The lookup is needed for the row's ID, by which it is deleted next.
    ASSERT_TRUE(UpdateTimesDB()->FindRecord(unitID, QStringLiteral("DINON1"), record));
    UpdateTimesDB()->DeleteByID(record.ID);
    // The points are made again from the tables here, and DINON1 no longer finds its row.
    Reopen();
    // Filtered, so that other messages shown on reopening do not disturb the count.
    const QStringList texts = TestPrompt().Texts().filter(QStringLiteral("Unable to Locate UpdateTime"));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.first(),
              "Unable to Locate UpdateTime for DINON1 Unit ID 'PLAIN#6' [ID: " + unitID + "]. Default value used.");
    TUnit* reopened = Units->FindByID(unitID);
    const TUpdateTime* time = IOOf(reopened).FindDigitalInput(TIOType::DIN, 1)->GetUpdateTime();
    // The flag stays set although the default has already been written back, so the point can
    // still be reported as having had an error.
    EXPECT_TRUE(time->HasDatabaseError());
    EXPECT_EQ(StoredTime(reopened, QStringLiteral("DINON1")), "00:00:10:00");
    // The compile check names the point.
    TestPrompt().Clear();
    // This time the row written by the first Reopen is found, so the message does not come back.
    Reopen();
    EXPECT_TRUE(TestPrompt().Texts().filter(QStringLiteral("Unable to Locate")).isEmpty());
}

TEST(UpdateTimeText, StoredNamesParseIntoTypeAndNumber)
{
    // Valid does not mean that the type is known: DIN3 and 7 are accepted with type NONE and their
    // number, DIN3 because a DIN row needs ON or OFF in its name. A name without a number is
    // accepted too, with -1 for it. Lower case and a signed number are refused, with NONE and -1
    // as the result. PINCOUNTHI2 must match the longer type and not stop at PINCOUNT.
    const struct
    {
        const char* Stored;
        TIOType Type;
        int Number;
        bool Valid;
    } cases[] = {{"MAINSON1", TIOType::MAINS, 1, true}, {"AIN", TIOType::AIN, -1, true},
                 {"AIN-1", TIOType::NONE, -1, false},   {"DINON12", TIOType::DIN, 12, true},
                 {"dinon1", TIOType::NONE, -1, false},  {"DIN3", TIOType::NONE, 3, true},
                 {"7", TIOType::NONE, 7, true},         {"PINCOUNTHI2", TIOType::PINCOUNTHI, 2, true}};
    for (const auto& c : cases) {
        // No case expects DOT or 0, so a result that the parser fails to set shows up as a
        // mismatch.
        TIOType type = TIOType::DOT;
        int number = 0;
        EXPECT_EQ(ParseStoredIOName(QString::fromLatin1(c.Stored), type, number), c.Valid) << c.Stored;
        EXPECT_EQ(type, c.Type) << c.Stored;
        EXPECT_EQ(number, c.Number) << c.Stored;
    }
}

TEST_F(UpdateTimeTest, ThePointsOfASupplyInputProgramNumberOne)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 8);
    ASSERT_NE(unit, nullptr);
    TFakeLegacyDriver driver;
    TInputOutputs& list = IOOf(unit);
    // Programming a single point sends its on half alone, code 12 here; in a full run the off half
    // follows as code 13.
    ASSERT_TRUE(list.FindDigitalInput(TIOType::MAINS, 1)->Program(&driver));
    ASSERT_TRUE(list.FindDigitalInput(TIOType::DIN, 2)->Program(&driver));
    ASSERT_TRUE(list.FindAnalogueOutput(TIOType::AOT, 2)->Program(&driver));
    EXPECT_EQ(driver.Calls, QStringList({"ProgramUpdateTime 00:00:10:00 12 1", "ProgramUpdateTime 00:00:10:00 1 2",
                                         "ProgramUpdateTime 00:00:00:00 6 2"}));

    // A read takes the unit's text and writes the row; a failure keeps both.
    driver.Calls.clear();
    TDigitalInput* input = list.FindDigitalInput(TIOType::DIN, 2);
    ASSERT_TRUE(input->Load(&driver));
    // The fake's time differs from the ten minutes the point started with, so both the point and
    // its row must have taken it.
    EXPECT_EQ(input->GetUpdateTime()->GetUpdateTime(), "00:00:05:00");
    EXPECT_EQ(StoredTime(unit, QStringLiteral("DINON2")), "00:00:05:00");
    driver.Failing = {QStringLiteral("ReadUpdateTime")};
    // Changed along with the failure, so that a value taken from the failed read would show as
    // nine minutes instead of five.
    driver.ReadTime = QStringLiteral("00:00:09:00");
    EXPECT_FALSE(input->Load(&driver));
    EXPECT_EQ(StoredTime(unit, QStringLiteral("DINON2")), "00:00:05:00");
    EXPECT_EQ(TestPrompt().Texts().last(), "Error in Loading Update Time.  7: Fake failure");
    // This replaces the earlier entry, so from here programming fails and reading no longer does.
    driver.Failing = {QStringLiteral("ProgramUpdateTime")};
    EXPECT_FALSE(input->Program(&driver));
    EXPECT_EQ(TestPrompt().Texts().last(), "Error in Programming Update Time.  7: Fake failure");
    // Without a driver nothing is called and the failure is shown.
    EXPECT_FALSE(input->Program(nullptr));
    EXPECT_EQ(TestPrompt().Texts().last(), "Error in Programming Update Time.  Driver ERROR");
}

TEST_F(UpdateTimeTest, ListRowsShowOnAndOffPointsAndTheirTimes)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 9);
    ASSERT_NE(unit, nullptr);
    TInputOutputs& list = IOOf(unit);
    // A time of -1 means that none is set, and the view shows it as Not Set.
    list.FindDigitalInput(TIOType::DIN, 1)->GetUpdateTime()->SetUpdateTime(QStringLiteral("-1"));
    TLegacyListRows rows;
    list.FillInputUpdateTimesView(rows);
    QStringList texts;
    // The image index is tied to the text with an @, so a wrong picture fails the same comparison
    // as a wrong caption or time.
    for (int row = 0; row < rows.Count(); ++row)
        texts.append(rows.RowText(row) + QLatin1Char('@') + QString::number(rows.ImageIndex(row)));
    // The rows follow the unit's list, with an off row right below its on row. Of the pin, just
    // the input half appears here; its output half belongs to the reset times.
    EXPECT_EQ(texts, QStringList({"Level 1|00:00:10:00@10",
                                  "Level 2|00:00:10:00@10",
                                  "Solar Volts|00:00:10:00@7",
                                  "Battery Volts|00:00:10:00@9",
                                  "Input 1 On|Not Set@1",
                                  "Input 1 Off|00:00:10:00@1",
                                  "Input 2 On|00:00:10:00@1",
                                  "Input 2 Off|00:00:10:00@1",
                                  "Inverted 1|00:00:10:00@1",
                                  "Mains Fail On|00:00:10:00@6",
                                  "Mains Fail Off|00:00:10:00@6",
                                  "Low Battery On|00:00:10:00@8",
                                  "Low Battery Off|00:00:10:00@8",
                                  "Pin 1|00:00:10:00@16",
                                  "Tank Level On|00:00:10:00@5",
                                  "Tank Level Off|00:00:10:00@5",
                                  "Battery Supply On|00:00:10:00@5",
                                  "Battery Supply Off|00:00:10:00@5",
                                  "Flow Count|00:00:01:00@3",
                                  "Meter Count|00:00:01:00@3",
                                  "Spare Count|00:00:01:00@3",
                                  "Flow Rate|00:00:10:00@4",
                                  "Spare Rate|00:00:10:00@4"}));
    // The same rows object is filled again without being emptied here. A count of 6, not 23 + 6,
    // shows that the fill clears it first.
    list.FillOutputResetTimesView(rows);
    EXPECT_EQ(rows.Count(), 2 + 3 + 1); // analogue outputs, digital outputs, the pin's output half
    // Output times start at zero, which this view shows as Disabled instead of as a time.
    EXPECT_EQ(rows.RowText(0), "Valve 1|Disabled");
    // Pulsed outputs have a view of their own and are not counted among the reset times above.
    list.FillPulsedOutputTimesView(rows);
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.RowText(0), "Doser 1|00:00:01:00");
}

} // namespace
