// The conversions the driver libraries share: numbers, time texts, version
// texts, and the pure codes of the two families.
#include "drivers/core/NumberText.h"
#include "drivers/core/TimeText.h"
#include "drivers/core/VersionText.h"
#include "drivers/core/t240/T240Codes.h"
#include "drivers/core/t360/T360Codes.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

using namespace tarvix::drivers;

namespace {

// The number is limited both by significant digits and by decimals, and whichever cuts earlier
// does the rounding; zeros then pad the text. 333.333 with 4 digits becomes 333.3 and is written
// "333.30", and 99.96 with 3 digits becomes "100.00". A tie such as 3.125 goes up to "3.13", and a
// small negative loses its sign: -0.001 gives "0.00".
TEST(DriverNumbers, FixedTextRoundsOnceAtTheCoarserLimit)
{
    struct TCase
    {
        double Value;
        int Significant;
        int Decimals;
        const char* Text;
    } cases[] = {
        {75, 4, 2, "75.00"},   {100, 4, 2, "100.00"},  {0.1, 4, 2, "0.10"},         {333.333, 4, 2, "333.30"},
        {50, 3, 2, "50.00"},   {0.7, 3, 2, "0.70"},    {3.125, 3, 2, "3.13"},       {0.005, 3, 2, "0.01"},
        {0.004, 3, 2, "0.00"}, {-0.001, 3, 2, "0.00"}, {-49.99, 3, 2, "-50.00"},    {99.96, 3, 2, "100.00"},
        {0.01, 3, 1, "0.0"},   {100, 3, 1, "100.0"},   {32767.5, 7, 2, "32767.50"}, {1000, 4, 2, "1000.00"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FixedText(c.Value, c.Significant, c.Decimals), c.Text) << c.Value;
}

TEST(DriverNumbers, GeneralTextAndParsingIgnoreTheLocale)
{
    // This locale writes a decimal comma, so a conversion that followed it would give "0,5" and
    // accept "2,5".
    tarvix::test::TScopedLocale comma("de_DE.UTF-8");
    // Fifteen significant digits, with trailing zeros dropped, which is why 100 stays "100".
    EXPECT_EQ(GeneralText(100.0 / 3), "33.3333333333333");
    EXPECT_EQ(GeneralText(100), "100");
    EXPECT_EQ(GeneralText(0.5), "0.5");
    EXPECT_EQ(GeneralText(100.0 / 65535), "0.00152590218966964");
    EXPECT_EQ(ParseNumber(" 2.5 "), 2.5);
    EXPECT_EQ(ParseNumber("2,5"), std::nullopt);
    EXPECT_EQ(ParseNumber("nan"), std::nullopt);
    EXPECT_EQ(ParseNumber("-inf"), std::nullopt);
    EXPECT_EQ(ParseNumber(""), std::nullopt);
    EXPECT_EQ(ParseInteger("+12"), 12);
    EXPECT_EQ(ParseInteger("1.5"), std::nullopt);
    EXPECT_EQ(ParseHex("00b6"), 0xB6u);
    // The whole text must be hexadecimal; valid digits at the end are not enough. The nine digits
    // in the next case are refused because they exceed 32 bits.
    EXPECT_EQ(ParseHex("xx 02"), std::nullopt);
    EXPECT_EQ(ParseHex("123456789"), std::nullopt);
    EXPECT_EQ(Hex(0xB6, 4), "00B6");
    // Ties go to the even number: 2.5 down to 2, 3.5 up to 4.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-0.5), 0);
}

TEST(DriverTimeTexts, FieldsMinutesSecondsAndNormalForm)
{
    EXPECT_EQ(TimeTextToMinutes("00:10:00"), 10); // three fields: unreadable
    // The four fields are days, hours, minutes and seconds. Text that cannot be read gives ten
    // minutes and not an error, as "0:0:x:0" below does, so the result alone does not tell a bad
    // text from a real ten minutes.
    EXPECT_EQ(TimeTextToMinutes("1:2:3:4"), 1440 + 120 + 3 + 4.0 / 60);
    EXPECT_EQ(TimeTextToMinutes("0:0:20:0:99"), 20); // after a fourth colon: ignored
    EXPECT_EQ(TimeTextToMinutes("0:0:x:0"), 10);
    // The same ten minutes, in seconds.
    EXPECT_EQ(TimeTextToSeconds("10:00"), 600);
    EXPECT_EQ(TimeTextToSeconds("1:2:3:4"), 93784);

    EXPECT_EQ(MinutesToTimeText(16), "00:00:16:00");
    // 0.125 minutes is 7.5 seconds, and the half is dropped. Further down, the .9 of 8167.9
    // minutes must still come out as a full 54 seconds.
    EXPECT_EQ(MinutesToTimeText(0.125), "00:00:00:07");
    EXPECT_EQ(MinutesToTimeText(0.11667), "00:00:00:07");
    EXPECT_EQ(MinutesToTimeText(8167.9), "05:16:07:54");
    std::string text = "1:2:345:4";
    // A field of three digits is refused, and the text is left exactly as it was.
    EXPECT_FALSE(NormaliseTimeText(text));
    EXPECT_EQ(text, "1:2:345:4");
    text = "0:0";
    EXPECT_TRUE(NormaliseTimeText(text));
    EXPECT_EQ(text, "00:00:00:00");
    EXPECT_EQ(SecondsToTimeText(655200), "07:14:00:00");
}

// The result is a code, not a sign: 5 when the first version is higher, 4 when they are equal, 3
// when it is lower. 0 means the first text is no version, 1 the second, 2 neither. Fields compare
// as numbers, so 1.3 is below 1.10, and a fifth field makes a text invalid.
TEST(DriverVersionTexts, CompareNumberByNumber)
{
    EXPECT_EQ(CompareVersionTexts("1.3", "1.2"), 5);
    EXPECT_EQ(CompareVersionTexts("1.3", "1.3"), 4);
    EXPECT_EQ(CompareVersionTexts("1.3", "1.3.1"), 3);
    EXPECT_EQ(CompareVersionTexts("1.3", "1.10"), 3);
    EXPECT_EQ(CompareVersionTexts("1.3", "1.3a"), 1);
    EXPECT_EQ(CompareVersionTexts("x", "1"), 0);
    EXPECT_EQ(CompareVersionTexts("", "1..2"), 2);
    EXPECT_EQ(CompareVersionTexts("1.2.3.4", "1.2.3.4.5"), 1);
}

TEST(T240Codes, TimeBytes)
{
    using namespace tarvix::drivers::t240;
    EXPECT_EQ(UpdateTimeByte(20), 0x80);
    EXPECT_EQ(UpdateTimeByte(0), 0);
    EXPECT_EQ(UpdateTimeByte(7.0 / 60), 1);
    // Drop times go in quarter minutes. 0.7 rounds to three quarters and is coded 1, and 31.75 is
    // 127 quarters and is coded 125. Half a minute gets 0x80 because plain 0 is already the code
    // for a time that rounds to nothing, such as 0.1.
    EXPECT_EQ(DropTimeByte(0.2), 0x7F);
    EXPECT_EQ(DropTimeByte(0.5), 0x80);
    EXPECT_EQ(DropTimeByte(0.7), 0x01);
    EXPECT_EQ(DropTimeByte(31.75), 0x7D);
    EXPECT_EQ(DropTimeByte(0.1), 0);
    EXPECT_EQ(DropTimeMinutes(0x7F), 0.25);
    EXPECT_EQ(DropTimeMinutes(0xFF), 0); // beyond 31.75 minutes
    EXPECT_EQ(PotTimeByte(1.99), 15);
    EXPECT_EQ(RoundedDropMinutes(0.7), 0.75);
}

// The time is counted in eighths of a minute and split into a count and a multiplier that both fit
// a byte. 100 minutes is 800 eighths, sent as 160 times 5. 32 minutes is 256 eighths, one more
// than a byte holds, so the multiplier goes to 3 and the count to 85. Times beyond the top stay at
// 255 and 255, and negative ones count as zero.
TEST(T240Codes, CountTimesOfThe2404FitTheirByte)
{
    using namespace tarvix::drivers::t240;
    struct TCase
    {
        double Minutes;
        int Count;
        int Multiplier;
    } cases[] = {
        {20, 0xA0, 1},   {100, 0xA0, 5}, {8200, 255, 255}, {0.125, 2, 1}, {0, 0, 1},        {-3, 0, 1},
        {31.99, 255, 1}, {95.9, 255, 3}, {32, 85, 3},      {96, 154, 5},  {8131, 255, 255},
    };
    for (const TCase& c : cases) {
        const TCountTime time = EncodeCountTime(c.Minutes);
        EXPECT_EQ(time.Count, c.Count) << c.Minutes;
        EXPECT_EQ(time.Multiplier, c.Multiplier) << c.Minutes;
    }
}

TEST(T240Codes, IdentificationReply)
{
    using namespace tarvix::drivers::t240;
    EXPECT_TRUE(ParseIdentification("240 01", {"01", "CC"}).HasModelId);
    EXPECT_TRUE(ParseIdentification("CC", {"01", "CC"}).HasModelId);
    // What follows the blank is compared with the known ids first; when none matches it is read as
    // the unit type, here 2. Text that is no number gives type 0.
    const TIdentification other = ParseIdentification("xx 02", {"01", "CC"});
    EXPECT_FALSE(other.HasModelId);
    EXPECT_EQ(other.UnitType, 2);
    EXPECT_EQ(ParseIdentification("03", {"01"}).UnitType, 3); // no blank: the whole reply
    EXPECT_EQ(ParseIdentification("abc zz", {"01"}).UnitType, 0);
    EXPECT_EQ(ParseIdentification("", {"01"}).UnitType, 0);
}

TEST(T360Codes, KRevisionAndCalibration)
{
    using namespace tarvix::drivers::t360;
    // The reply is split at carriage returns. The firmware line supplies the version here, with
    // its label in either case, while the 730 reply below has the version in its first line.
    const auto v13 = ParseKRevision("KAVRO 720U-K V\rFirmware: V1.3\rHardware: V2");
    ASSERT_TRUE(v13);
    EXPECT_EQ(v13->UnitType, 6);
    EXPECT_EQ(v13->Version, "1.3");
    EXPECT_EQ(CalibrationFor(v13->Version).Span, 30);
    const auto v12 = ParseKRevision("KAVRO 720U-K V\rfirmware: V1.2\rx");
    ASSERT_TRUE(v12);
    EXPECT_EQ(CalibrationFor(v12->Version).Span, 28);
    EXPECT_EQ(CalibrationFor("1.3b").Span, 28); // no version: the old calibration
    const auto k730 = ParseKRevision("  KAVRO 730U-K V 1.4 \rBuild 7\rx\r\n");
    ASSERT_TRUE(k730);
    EXPECT_EQ(k730->UnitType, 7);
    EXPECT_EQ(k730->Version, "1.4");
    // The same first two lines as the accepted reply, but without a third line, so it is refused
    // as incomplete.
    EXPECT_FALSE(ParseKRevision("KAVRO 720U-K V\rFirmware: V1.3"));
    EXPECT_FALSE(ParseKRevision("KAVRO 360U V1.0\rA\rB"));
}

TEST(T360Codes, TimeWordsAndCodes)
{
    using namespace tarvix::drivers::t360;
    // A time word counts ten-second steps: 93784 seconds gives 9378. Eight days would need 69120
    // steps and is held at 0xFFFF.
    EXPECT_EQ(TimeWord("1:2:3:4"), 9378u);
    EXPECT_EQ(TimeWord("10:00"), 60u);
    EXPECT_EQ(TimeWord("8:0:0:0"), 0xFFFFu);
    // 15 seconds is one and a half steps and goes to the even 2, as does 25 seconds; 5 seconds
    // goes to 0. A time can therefore read back different from what was entered.
    EXPECT_EQ(TimeWordText(TimeWord("0:0:0:15")), "00:00:00:20");
    EXPECT_EQ(TimeWordText(TimeWord("0:0:0:25")), "00:00:00:20");
    EXPECT_EQ(TimeWordText(TimeWord("0:0:0:5")), "00:00:00:00");
    EXPECT_EQ(TimeWordText(0xFFFF), "07:14:02:30");
    EXPECT_EQ(TimeCode("0:0:1:0"), 6);
    // From here the code is no longer a count of ten-second steps: two minutes is 13 and not 12,
    // and ten minutes is 21, the 0x15 read back below.
    EXPECT_EQ(TimeCode("0:0:2:0"), 13);
    EXPECT_EQ(TimeCode("0:2:0:0"), 133);
    EXPECT_EQ(TimeCode("5:5:0:0"), 255);
    EXPECT_EQ(TimeCode("0:0:10:0"), 21);
    EXPECT_EQ(TimeCodeText(0x15), "00:00:10:00");
    EXPECT_EQ(ParalysisWords("").at(0), 0x0101u);
    // Each entry is a byte counting half seconds, two to a word with the first in the low byte. 1
    // and 2 seconds are 2 and 4 halves, giving 0x0402. The unreadable "x" falls back to one half,
    // and 127.5 is 255 halves, giving 0xFF01.
    EXPECT_EQ(ParalysisWords("1;2;x;127.5"), (std::array<unsigned, 2>{0x0402, 0xFF01}));
    EXPECT_EQ(ParalysisEntries(0x0101), "0.50;0.50;");
}

} // namespace
