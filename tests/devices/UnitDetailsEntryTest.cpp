// The unit details dialog's rules: the range shown for a detail's name and
// how an entered value is checked and rounded before it is stored.
#include "devices/units/TextDetail.h"

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// The table runs the name lookup for names with and without a trailing index. "Digital Paralysis
// 1" has to come back labelled "Digital Paralysis", so the label is a fixed text for the kind of
// detail and not a copy of the name passed in.
TEST(UnitDetailsRange, TheFirstWordOfTheNameFoundChoosesTheRange)
{
    const struct
    {
        const char* Name;
        // The two flags act separately on a sample time. Kind720K moves it from 30000 minutes to
        // 32767.5 seconds, and Is720K on top of that changes the rounding from whole to half
        // seconds while the limits stay the same.
        bool Kind720K;
        bool Is720K;
        const char* Param;
        // The limits are compared as texts, so "127.5" and "0" must match character for character;
        // "0.0" would fail although the number is equal.
        const char* Maximum;
        const char* Minimum;
        const char* Units;
        TUnitDetailsRounding Rounding;
    } cases[] = {
        {"Number of Transmissions", false, false, "Number Of Transmissions", "5", "1", "", TUnitDetailsRounding::Whole},
        {"Output Offset", false, false, "Output Offset", "248", "0", "", TUnitDetailsRounding::OutputOffset},
        {"Digital Paralysis 1", false, false, "Digital Paralysis", "127.5", "0", "Seconds", TUnitDetailsRounding::Half},
        {"Pulsed Paralysis 2", false, false, "Pulsed Paralysis", "127.5", "0", "Seconds", TUnitDetailsRounding::Half},
        {"Warmup Time", false, false, "Warmup Time", "127.5", "0", "Seconds", TUnitDetailsRounding::Half},
        {"Sample Time", false, false, "Sample Time", "30000", "0", "Minutes", TUnitDetailsRounding::Whole},
        // 720K2 and 730K: seconds up to 32767.5, but whole seconds.
        {"Sample Time", true, false, "Sample Time", "32767.5", "0", "Seconds", TUnitDetailsRounding::Whole},
        {"Sample Time", true, true, "Sample Time", "32767.5", "0", "Seconds", TUnitDetailsRounding::Half},
        // "Number" is tested before "Offset".
        {"Offset Number", false, false, "Number Of Transmissions", "5", "1", "", TUnitDetailsRounding::Whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TUnitDetailsRange range = UnitDetailsRangeOf(QString::fromLatin1(c.Name), c.Kind720K, c.Is720K);
        EXPECT_EQ(range.ParamLabel, QLatin1String(c.Param));
        EXPECT_EQ(range.Maximum, QLatin1String(c.Maximum));
        EXPECT_EQ(range.Minimum, QLatin1String(c.Minimum));
        EXPECT_EQ(range.Units, QLatin1String(c.Units));
        EXPECT_EQ(range.Rounding, c.Rounding);
    }
}

// The range is checked on the value as entered, before rounding. 127.6 is refused although it
// would round to 127.5, 250 is refused although stepping down to a multiple of 8 would give 248,
// and -0.1 is refused although it is nearly 0. Text that is no number, empty text and 1e400, which
// is too large for a double, get the other message.
TEST(UnitDetailsEntry, ValuesAreCheckedAgainstTheRangeAndRoundedByItsRule)
{
    const QString invalid = QStringLiteral("Invalid Floating Point Number Entry.");
    const QString outside = QStringLiteral("The Value must be within the Max and Min range.");
    const struct
    {
        const char* Name;
        bool Is720K;
        const char* Entered;
        // Ties go to the even neighbour. In half steps 12.25 is 24.5 halves and becomes 24, stored
        // as "12.0", while 12.75 is 25.5 halves and becomes 26, stored as "13.0". An output offset
        // is first rounded to a whole number and then taken down to a multiple of 8, so 13 gives 8
        // but 15.6 becomes 16 and stays there.
        const char* Stored; // nullptr: refused
        // Compared for refused rows alone; accepted rows leave it empty.
        QString Message;
    } cases[] = {
        {"Digital Paralysis", false, "12.3", "12.5", {}},
        {"Digital Paralysis", false, "12.2", "12.0", {}},
        {"Digital Paralysis", false, "12.25", "12.0", {}},
        {"Digital Paralysis", false, "12.75", "13.0", {}},
        {"Pulsed Paralysis", false, "127.5", "127.5", {}},
        {"Pulsed Paralysis", false, "127.6", nullptr, outside},
        {"Warmup Time", false, "-0.1", nullptr, outside},
        {"Warmup Time", false, " 3 ", "3.0", {}},
        {"Output Offset", false, "13", "8", {}},
        {"Output Offset", false, "15.6", "16", {}},
        {"Output Offset", false, "250", nullptr, outside},
        {"Number of Transmissions", false, "2.5", "2", {}},
        {"Number of Transmissions", false, "3.5", "4", {}},
        {"Number of Transmissions", false, "0", nullptr, outside},
        {"Sample Time", false, "29999.7", "30000", {}},
        // A 720K's sample time keeps its half in fixed notation, whatever its size.
        {"Sample Time", true, "12345.4", "12345.5", {}},
        {"Sample Time", true, "32767.5", "32767.5", {}},
        {"Sample Time", true, "9999.75", "10000.0", {}},
        {"Sample Time", true, "1000.5", "1000.5", {}},
        {"Sample Time", true, "32768", nullptr, outside},
        {"Digital Paralysis", false, "twelve", nullptr, invalid},
        {"Digital Paralysis", false, "", nullptr, invalid},
        {"Digital Paralysis", false, "1e400", nullptr, invalid},
    };
    for (const auto& c : cases) {
        // Many rows share a name, so the trace carries the entered text as well.
        SCOPED_TRACE(std::string(c.Name) + " " + c.Entered);
        // One column feeds both flags, so a sample time here is either in whole minutes or in half
        // seconds.
        const TUnitDetailsRange range = UnitDetailsRangeOf(QString::fromLatin1(c.Name), c.Is720K, c.Is720K);
        const TUnitDetailsEntry entry = CheckUnitDetailsEntry(range, QString::fromLatin1(c.Entered));
        EXPECT_EQ(entry.Accepted, c.Stored != nullptr);
        if (c.Stored) {
            EXPECT_EQ(entry.Text, QLatin1String(c.Stored));
            // Large sample times are where an exponent could slip in: 12345.5 must not be stored
            // in a form like 1.23455e+04.
            EXPECT_FALSE(entry.Text.contains(u'e', Qt::CaseInsensitive));
        } else {
            EXPECT_EQ(entry.Message, c.Message);
        }
    }
}

// The optional third argument is asked whether an offset is taken, and its answer can refuse a
// value that passed the range check.
TEST(UnitDetailsEntry, AnOutputOffsetInUseAtTheAddressIsRefused)
{
    const TUnitDetailsRange range = UnitDetailsRangeOf(QStringLiteral("Output Offset"), false, false);
    QList<int> asked;
    // Records the offsets it is asked about, so the test sees the value handed over and not just
    // the outcome.
    const auto usedAt16 = [&asked](int offset) {
        asked.append(offset);
        return offset == 16;
    };
    // 17 steps down to 16 before the question is put, so the clash is found on the offset that
    // would be stored, and the message names 16 and not the 17 entered.
    const TUnitDetailsEntry refused = CheckUnitDetailsEntry(range, QStringLiteral("17"), usedAt16);
    EXPECT_FALSE(refused.Accepted);
    EXPECT_EQ(refused.Message, QStringLiteral("Output Offset 16 is already used."));
    const TUnitDetailsEntry free = CheckUnitDetailsEntry(range, QStringLiteral("24"), usedAt16);
    EXPECT_TRUE(free.Accepted);
    EXPECT_EQ(free.Text, QStringLiteral("24"));
    // One question per entry, with the rounded value. A 17 in this list would mean the check ran
    // before the rounding.
    EXPECT_EQ(asked, (QList<int>{16, 24}));
}

} // namespace
} // namespace tarvix::test
