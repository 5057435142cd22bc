// Programming every point of a unit through its driver, in the order of the
// unit's I/O list, and the unit types the program ships.
#include "LegacyTestSupport.h"

namespace {

using namespace tarvix::test;

// No constructor here, so the base fixture's default settings apply and supply the unit type ALL.
// ShippedTypesTest below passes a settings path instead.
class ProgramAllTest : public TLegacyProjectTest
{};

TEST_F(ProgramAllTest, EveryKindOfPointMakesItsCallsInListOrder)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 5);
    ASSERT_NE(unit, nullptr);
    TFakeLegacyDriver driver;
    // Emptied after Add so that the check for shown messages covers the programming run and
    // nothing that came before it.
    TestPrompt().Clear();
    EXPECT_TRUE(IOOf(unit).ProgramAll(&driver));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join('\n').toStdString();
    // Times read days:hours:minutes:seconds, so these are ten minutes, zero and one minute, the
    // values new points start with.
    const QString ten = QStringLiteral("00:00:10:00"), off = QStringLiteral("00:00:00:00"),
                  one = QStringLiteral("00:00:01:00");
    // Spells a call the way the fake driver records it. The code tells the kind of point and the
    // number the point within that kind: code 12 with number 1 is MAINS 1, code 1 with number 2 is
    // the on half of DIN 2.
    const auto time = [](const QString& text, int code, int number) {
        return QStringLiteral("ProgramUpdateTime %1 %2 %3").arg(text).arg(code).arg(number);
    };
    // A point with an on and an off half makes two time calls with neighbouring codes, on before
    // off, and finishes both before the next point starts: DIN 1 gives 1 and 2, then DIN 2 gives 1
    // and 2 again. A set point sends its limits between its halves. The last argument of
    // ProgramSensitivity is 1 for analogue inputs and 2 for rates. Counts 1 and 3 have a rate of
    // the same number; count 2 has none, and the divider call comes after it.
    const QStringList expected = {
        time(ten, 5, 1),
        "ProgramSensitivity 3 1 1", // AIN1
        time(ten, 5, 2),
        "ProgramSensitivity 3 2 1", // AIN2
        time(ten, 15, 1),           // SOLAR: its sensitivity stays in the project
        time(ten, 14, 1),           // BATTVS: likewise
        time(off, 6, 1),
        time(off, 6, 2), // AOT
        time(ten, 1, 1),
        time(ten, 2, 1),
        time(ten, 1, 2),
        time(ten, 2, 2), // DIN, DINOFF
        time(ten, 3, 1), // DININV
        time(ten, 12, 1),
        time(ten, 13, 1), // MAINS
        time(ten, 10, 1),
        time(ten, 11, 1), // LOWVOLTS
        time(off, 4, 1),
        time(off, 4, 2),
        time(off, 4, 3), // DOT
        time(ten, 18, 1),
        time(off, 19, 1), // the pin's halves
        time(ten, 16, 1),
        "ProgramSetpoint 30 70 1",
        time(ten, 17, 1), // set point 1 and its off point
        time(ten, 16, 2),
        "ProgramSetpoint 5.8 7.5 2",
        time(ten, 17, 2),
        time(one, 9, 1),
        "ProgramPulsedOutput 0 1", // POT1
        time(one, 7, 1),
        "ProgramPulsedInputCount 0 0 0 1 10", // divides by 10
        time(one, 7, 2),
        "ProgramPulsedInputCount 0 0 0 2 10",
        "ProgramDividers 1 2", // a free divider
        time(one, 7, 3),
        "ProgramPulsedInputCount 0 0 0 3 10",
        time(ten, 8, 1),
        "ProgramSensitivity 3 1 2",
        "ProgramPulsedInputRate 100 1", // the rates
        time(ten, 8, 3),
        "ProgramSensitivity 3 3 2",
        "ProgramPulsedInputRate 100 3",
    };
    // The whole lists are compared, so a missing, extra or swapped call fails the test.
    EXPECT_EQ(driver.Calls, expected);
}

TEST_F(ProgramAllTest, ReadingBackFillsThePointsFromTheUnit)
{
    TUnit* unit = Add(QStringLiteral("ALL"), 6);
    ASSERT_NE(unit, nullptr);
    TFakeLegacyDriver driver;
    EXPECT_TRUE(IOOf(unit).LoadAll(&driver));
    // The ID is taken before Reopen, because the unit has to be looked up again afterwards; the
    // old pointer is not used past that point.
    const QString id = unit->GetUnitID();
    Reopen();
    TInputOutputs& list = IOOf(Units->FindByID(id));
    // These values come from the fake driver and differ from what a new unit of this type holds: a
    // DOT time starts at zero, the AIN sensitivity at 3 and the rate scale at 100. Finding them
    // after Reopen shows that LoadAll stored them and did not just change the points in memory.
    EXPECT_EQ(list.FindDigitalOutput(TIOType::DOT, 3)->GetUpdateTime()->GetUpdateTime(), "00:00:05:00");
    EXPECT_EQ(list.FindSetpoint(TIOType::SETPOINT, 2)->GetHighSetpoint(), "80.00");
    EXPECT_EQ(list.FindAnalogueInput(TIOType::AIN, 2)->GetSensitivity()->GetValue(), "4.50");
    EXPECT_EQ(list.FindPulsedInputRate(TIOType::PINRATE, 3)->GetRateScale(), "250.00");
    EXPECT_TRUE(list.FindPulsedOutput(TIOType::POT, 1)->GetEnabled());
    EXPECT_TRUE(list.FindPulsedInputCount(TIOType::PINCOUNT, 1)->GetDivideBy10());
    // The supply inputs' sensitivities were not asked for and kept theirs.
    EXPECT_EQ(list.FindAnalogueInput(TIOType::BATTVS, 1)->GetSensitivity()->GetValue(), "3.00");
}

// The unit types of the shipped settings.
class ShippedTypesTest : public TLegacyProjectTest
{
protected:
    ShippedTypesTest() : TLegacyProjectTest(ShippedSettingsPath()) {}
};

TEST_F(ShippedTypesTest, EveryDriverTypeMakesItsPointsWithCaptions)
{
    // The seven types get the addresses 5, 7, 9 and so on up to 17, so no two units in the project
    // share one.
    int address = 5;
    for (const char* type : {"240-1", "240-2", "240-3", "240-4", "360-1", "720-K", "730-K"}) {
        SCOPED_TRACE(type);
        // The prompt outlives a pass of the loop, so a message from one type would otherwise be
        // blamed on the next.
        TestPrompt().Clear();
        TUnit* unit = Add(QString::fromLatin1(type), address);
        address += 2;
        ASSERT_NE(unit, nullptr);
        EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join('\n').toStdString();
        CompileErrors.clear();
        IOOf(unit).CheckDatabaseErrors();
        EXPECT_TRUE(CompileErrors.isEmpty()) << CompileErrors.join('\n').toStdString();
        // A type that made no points at all would pass both checks for messages, so the list must
        // also hold something.
        EXPECT_GT(IOOf(unit).Count(), 0);
    }
}

TEST_F(ShippedTypesTest, ATypeWithChangeOfStateSupplyInputsProgramsCompletely)
{
    TUnit* unit = Add(QStringLiteral("720-K"), 5);
    ASSERT_NE(unit, nullptr);
    // The rest of the test has a point only for a type with this capability, so it stops here if
    // the shipped settings no longer give it.
    ASSERT_TRUE(unit->Capabilities().Batt_COS);
    EXPECT_NE(IOOf(unit).FindAnalogueInput(TIOType::BATTVS, 1)->GetSensitivity(), nullptr);
    TFakeLegacyDriver driver;
    // The driver libraries know the sensitivity kinds 1 and 2 only.
    driver.Failing = {QStringLiteral("ProgramSensitivity 3 1 5"), QStringLiteral("ProgramSensitivity 3 1 -1")};
    TestPrompt().Clear();
    EXPECT_TRUE(IOOf(unit).ProgramAll(&driver));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join('\n').toStdString();
    // The kind is the last argument. The space in the pattern makes the whole argument count, so
    // -1 or 11 does not pass as 1.
    for (const QString& call : driver.CallsStartingWith(QStringLiteral("ProgramSensitivity")))
        EXPECT_TRUE(call.endsWith(QLatin1String(" 1")) || call.endsWith(QLatin1String(" 2"))) << call.toStdString();
    EXPECT_TRUE(IOOf(unit).LoadAll(&driver));
}

} // namespace
