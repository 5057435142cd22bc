// The values of the RBX configuration window as pure functions.
#include "devices/rbx/RBXCodes.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

using namespace rbx;

// Feeds register values and typed texts to the RBX conversion functions and compares the results
// with fixed tables. Most checks work at the edges: rounding, limits, unreadable text and codes
// that mean "not set". The functions need no port or window, so the tests can run in any order;
// two of them, for calibration and full scale, change their arguments in place. The last test
// repeats a conversion under another locale, which it sets for its own scope only.
TEST(RBXCodes, ValueTextsAndTheirReadBack)
{
    struct TCase
    {
        qint64 Value;
        TValueKind Kind;
        const char* Decimal;
        const char* Hex;
    };
    // Hex texts have at least four digits for the 16-bit kinds and eight for Count32, but a
    // negative value is written at 32 bits, so -1000 becomes $FFFFFC18. The decimal text is
    // signed, which turns 0xFFFFFFFF into -1.
    const TCase cases[] = {
        {100, TValueKind::Unsigned16, "100", "$0064"},          {65535, TValueKind::Unsigned16, "65535", "$FFFF"},
        {-1000, TValueKind::Signed16, "-1000", "$FFFFFC18"},    {65538, TValueKind::Count32, "65538", "$00010002"},
        {0xFFFFFFFFLL, TValueKind::Count32, "-1", "$FFFFFFFF"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ValueText(c.Value, c.Kind, false), QLatin1String(c.Decimal));
        EXPECT_EQ(ValueText(c.Value, c.Kind, true), QLatin1String(c.Hex));
        // The two read-backs are compared with each other and not with Value, because the last
        // row's "-1" cannot give 4294967295 back.
        EXPECT_EQ(ReadValue(QLatin1String(c.Hex)), ReadValue(QLatin1String(c.Decimal))) << c.Hex;
    }
    // Refused text reads as 0, so a caller cannot tell it from a typed 0. A lone $, nine hex
    // digits, a fraction, a plus sign and a number that is too large are all refused.
    for (const char* none : {"", "abc", "$", "$12345678A", "1.5", "+5", "99999999999", "$G1"})
        EXPECT_EQ(ReadValue(QLatin1String(none)), 0) << none;
    EXPECT_EQ(ReadValue(QStringLiteral(" 70000 ")), 70000);
}

TEST(RBXCodes, PulseRates)
{
    bool div10 = false;
    // Up to 60000 the code is 60 times the shown rate: 60000 gives 1000 and 1000 gives 16.67.
    // Above 60000 the excess is the shown number and the flag is set, so 60005 gives 5.
    EXPECT_EQ(PulseRateText(60005, div10), QStringLiteral("5"));
    EXPECT_TRUE(div10);
    EXPECT_EQ(PulseRateText(60000, div10), QStringLiteral("1000"));
    EXPECT_FALSE(div10);
    EXPECT_EQ(PulseRateText(1000, div10), QStringLiteral("16.67"));
    struct TCase
    {
        const char* Text;
        bool Div10;
        quint16 Code;
    };
    // Without the flag the rate is multiplied by 60 and limited: 2.5 gives 150, 5000 stops at
    // 60000 and -3 at 0. With the flag the whole number is added to 60000 and is at least 1, so
    // 0.4 and 0 both give 60001. Unreadable text with the flag gives 61000, the same as 1000.
    const TCase cases[] = {{"2.5", false, 150},  {"0.4", true, 60001},  {"5000", false, 60000},
                           {"abc", true, 61000}, {"-3", false, 0},      {"0", true, 60001},
                           {"2.5", true, 60002}, {"1000", true, 61000}, {"16.67", false, 1000}};
    for (const TCase& c : cases)
        EXPECT_EQ(PulseRateCodeOfText(QLatin1String(c.Text), c.Div10), c.Code) << c.Text;
}

TEST(RBXCodes, TimesInCountsOf32Milliseconds)
{
    EXPECT_EQ(TimeToCount(QTime(0, 0, 10)), 312); // 312.5 to the even 312
    // 34:57 is 2097000 ms, or 65531.25 counts. The 59:59 below would need over 112000 counts and
    // stops at 65535, the largest 16-bit value.
    EXPECT_EQ(TimeToCount(QTime(0, 34, 57)), 65531);
    EXPECT_EQ(TimeToCount(QTime(0, 59, 59)), 65535);
    // 31 counts are 992 ms, which is rounded to a whole second.
    EXPECT_EQ(CountToTime(31), QTime(0, 0, 1));
    EXPECT_EQ(CountToTime(65531), QTime(0, 34, 57));
    // 34:57 is the longest time in whole seconds that 65535 counts can hold, so longer times are
    // cut to it.
    EXPECT_EQ(LimitUpdateTime(QTime(0, 40, 0)), QTime(0, 34, 57));
    EXPECT_EQ(LimitUpdateTime(QTime(0, 1, 0)), QTime(0, 1, 0));
    // The interval halves as the baud rate doubles, but does not fall below 1000 ms: 4800 baud
    // would otherwise give 625.
    EXPECT_EQ(PollIntervalMs(1200), 2500);
    EXPECT_EQ(PollIntervalMs(2400), 1250);
    EXPECT_EQ(PollIntervalMs(4800), 1000);
}

TEST(RBXCodes, SerialSettingsWords)
{
    EXPECT_EQ(BaudRegisterValue(QStringLiteral("1200")), 12);
    EXPECT_EQ(BaudRegisterValue(QStringLiteral("115200")), 1152);
    // The parity index fills both hex digits of the high byte and the stop bits both digits of the
    // low byte, so 1 and "2" give 0x1122.
    EXPECT_EQ(ParityStopWord(0, QStringLiteral("1")), 0x0011);
    EXPECT_EQ(ParityStopWord(1, QStringLiteral("2")), 0x1122);
    EXPECT_EQ(ParityStopWord(2, QStringLiteral("2")), 0x2222);
}

TEST(RBXCodes, IdentificationTexts)
{
    EXPECT_EQ(FirmwareText(0x0105), QStringLiteral("01.05"));
    EXPECT_EQ(FirmwareText(0x0123), QStringLiteral("01.23"));
    // The high byte's two hex digits become "2.1", and the low byte 0x41 is the character A.
    EXPECT_EQ(PcbRevisionText(0x2141), QStringLiteral("2.1A"));
    EXPECT_EQ(PcbRevisionText(0x1041), QStringLiteral("1.0A"));
    EXPECT_EQ(SerialNumberText(0x0012, 0x3456), QStringLiteral("00123456"));
}

TEST(RBXCodes, HardwareAndScaleCodes)
{
    struct TCase
    {
        quint16 Code;
        const char* Range;
        const char* Suffix;
        int Column;
        int SourceSink;
    };
    // Column and source or sink are decoded independently, so one can be valid while the range
    // text is not: 0x0104 has no column but still gives 1, and 0x0301 gives column 1 without a
    // source or sink.
    const TCase cases[] = {
        {0x0101, "0 to 10mA", ", source", 1, 1}, {0x0203, "4 to 20mA", ", sink", 3, 2},
        {0x1102, "0 to 10V", "", 2, 1},          {0xFFFF, "Scale not set", "", 0, 0},
        {0x0000, "Scale not set", "", 0, 0},     {0x0104, "Scale not set", "", 0, 1},
        {0x0301, "Scale not set", "", 1, 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ScaleRangeText(c.Code), QLatin1String(c.Range)) << c.Code;
        EXPECT_EQ(ScaleSuffix(c.Code), QLatin1String(c.Suffix)) << c.Code;
        EXPECT_EQ(ScaleColumn(c.Code), c.Column) << c.Code;
        EXPECT_EQ(SourceSink(c.Code), c.SourceSink) << c.Code;
    }
    EXPECT_EQ(HardwareText(0x0102) + HardwareSuffix(0x0102), QStringLiteral("Current, differential"));
    EXPECT_EQ(HardwareText(0x1101) + HardwareSuffix(0x1101), QStringLiteral("Voltage, single-ended"));
    EXPECT_EQ(HardwareText(0x0000), QStringLiteral("Hardware configuration not set."));
    EXPECT_EQ(CurrentOutputCode(3, true), 0x0203);
    EXPECT_EQ(CurrentOutputCode(1, false), 0x0101);
    // Column 0 means no choice and gives 0xFFFF, which the table above reads as "Scale not set".
    EXPECT_EQ(CurrentOutputCode(0, true), 0xFFFF);
    EXPECT_EQ(InputScaleCode(2, true), 0x0202);
    EXPECT_EQ(InputScaleCode(3, false), 0x1103);
}

TEST(RBXCodes, CalibrationLines)
{
    struct TCase
    {
        const char* Row[4];
        bool Accepted;
        qint64 Span;
        qint64 Offset;
    };
    // In the first row the span is (9000 - 1000) / (20 - 4) = 500 and the offset 1000 - 4 * 500 =
    // -1000. Refused rows, such as a span of 0, -40000 or -32768, return the span 65535 and the
    // offset 0.
    const TCase cases[] = {
        {{"1000", "4", "9000", "20"}, true, 500, -1000},
        // Equal readings: the span 65535.
        {{"100", "2", "300", "2"}, true, 65535, 100 - 2 * 65535},
        // A falling line keeps the signed span's offset.
        {{"9000", "4", "1000", "20"}, true, 500, 9000 + 2000},
        {{"0", "0", "0", "200"}, false, 65535, 0},
        {{"40000", "0", "0", "1"}, false, 65535, 0},
        {{"$FFFF", "0", "$7FFF", "1"}, false, 65535, 0},
        {{"$FFFFFC18", "0", "0", "1"}, true, 1000, -1000},
        // Halves to even: 3 / 2 gives 2 (1.5), 5 / 2 gives 2 (2.5).
        {{"0", "0", "3", "2"}, true, 2, 0},
        {{"0", "0", "5", "2"}, true, 2, 0},
    };
    for (const TCase& c : cases) {
        TCalibrationRow row{QLatin1String(c.Row[0]), QLatin1String(c.Row[1]), QLatin1String(c.Row[2]),
                            QLatin1String(c.Row[3])};
        const TCalibration result = CalculateCalibration(row);
        EXPECT_EQ(result.Accepted, c.Accepted) << c.Row[0] << " " << c.Row[3];
        EXPECT_EQ(result.Span, c.Span) << c.Row[0] << " " << c.Row[3];
        EXPECT_EQ(result.Offset, c.Offset) << c.Row[0] << " " << c.Row[3];
    }
    TCalibrationRow broken{QStringLiteral("x"), QStringLiteral("1,5"), QStringLiteral("10"), QStringLiteral("2")};
    // The call writes into the row it is given: texts that are not numbers, including one with a
    // decimal comma, are replaced by "0".
    CalculateCalibration(broken);
    EXPECT_EQ(broken.RawLow, QStringLiteral("0"));
    EXPECT_EQ(broken.ReadingLow, QStringLiteral("0"));

    qint64 span = 233;
    qint64 offset = 32;
    // Both arguments are changed in place. 233 is halved to 116, and the new offset equals 32 + 12
    // * 116.
    ConvertFullScale(span, offset);
    EXPECT_EQ(span, 116);
    EXPECT_EQ(offset, 1424);
    // With values this large both results come back as 0.
    span = 70000;
    offset = 40000;
    ConvertFullScale(span, offset);
    EXPECT_EQ(span, 0);
    EXPECT_EQ(offset, 0);
}

// Numbers typed in the window read alike whatever the user's locale.
TEST(RBXCodes, NumbersIgnoreACommaLocale)
{
    // This locale writes a decimal comma, so a conversion that followed it would misread "2.5" or
    // print "16,67".
    tarvix::test::TScopedLocale german("de_DE.UTF-8");
    EXPECT_EQ(PulseRateCodeOfText(QStringLiteral("2.5"), false), 150);
    bool div10 = false;
    EXPECT_EQ(PulseRateText(1000, div10), QStringLiteral("16.67"));
}
