// The 720R-M time code and debounce byte.
#include "devices/r720/Codes720RM.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeCode720RM, EachRangeDecodes)
{
    struct
    {
        quint16 Code;
        quint32 Hundredths;
    } const cases[] = {
        {0x0000, 0},         {0x0001, 1}, {0x3FFF, 16383}, {0x4000, 1638400}, // 16 384 s
        {0x4001, 100},                                                        // 1 s
        {0x7FFF, 1638300},                                                    // 16 383 s
        {0x8000, 196608000},                                                  // 32 768 min
        {0x8001, 6000},                                                       // 1 min
        {0xFFFF, 196602000},                                                  // 32 767 min
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeCodeToHundredths(c.Code), c.Hundredths) << std::hex << c.Code;
}

TEST(TimeCode720RM, EncodesToTheNearestCodeOfItsRange)
{
    struct
    {
        quint32 Hundredths;
        quint16 Code;
    } const cases[] = {
        {0, 0},
        {16383, 0x3FFF},
        {16384, 0x40A4},     // 163.84 s: whole seconds, 164 rounded
        {9000, 9000},        // 90 s stays in hundredths
        {60000, 0x4258},     // 600 s
        {1638400, 0x4000},   // 16 384 s has a code of its own
        {196608000, 0x8000}, // so has 32 768 min
        {1638450, 0x8111},   // 273.07 min: 273
        {196602000, 0xFFFF}, // 32 767 min
        {150, 0x96},         // 1.5 s in hundredths
        {16450, 0x40A4},     // 164.5 s: halves to even
        {16550, 0x40A6},     // 165.5 s: up to even
    };
    for (const auto& c : cases)
        EXPECT_EQ(HundredthsToTimeCode(c.Hundredths), c.Code) << c.Hundredths;
}

// The minutes range ends at 32 768 min and the seconds range at 16 384 s: a
// time past either takes the top of its range instead of wrapping round to
// a short time.
TEST(TimeCode720RM, TimesPastARangeTakeItsTop)
{
    EXPECT_EQ(HundredthsToTimeCode(196605000), 0x8000); // 32 767.5 min rounds to 32 768
    EXPECT_EQ(HundredthsToTimeCode(196611000), 0x8000); // just past 32 768 min
    EXPECT_EQ(HundredthsToTimeCode(0xFFFFFFFFu), 0x8000);
    EXPECT_EQ(HundredthsToTimeCode(1638399), 0x4000); // 16 383.99 s rounds to 16 384 s
    EXPECT_EQ(HundredthsToTimeCode(1638351), 0x4000);
    EXPECT_EQ(HundredthsToTimeCode(1638349), 0x7FFF);
}

TEST(TimeCode720RM, TextForms)
{
    EXPECT_EQ(TimeCodeToWholeText(0x8000), QStringLiteral("22:18:08:00"));
    EXPECT_EQ(TimeCodeToWholeText(0x4258), QStringLiteral("00:00:10:00"));
    EXPECT_EQ(TimeCodeToWholeText(0x8002), QStringLiteral("00:00:02:00"));
    EXPECT_EQ(TimeCodeToWholeText(150), QStringLiteral("00:00:00:02")); // 1.5 s rounds to even
    EXPECT_EQ(TimeCodeToText(150), QStringLiteral("00:00:00:1.5"));
    EXPECT_EQ(TimeCodeToText(0x4001), QStringLiteral("00:00:00:01"));
    EXPECT_EQ(TimeCodeToText(0x8000), QStringLiteral("22:18:08:00"));
    EXPECT_EQ(TimeCodeToText(1), QStringLiteral("00:00:00:0.01"));
    int days = 0, hours = 0, minutes = 0;
    double seconds = 0;
    SplitTimeCode(0x8000, days, hours, seconds, minutes);
    EXPECT_EQ(days, 22);
    EXPECT_EQ(hours, 18);
    EXPECT_EQ(minutes, 8);
    EXPECT_EQ(seconds, 0.0);
}

TEST(TimeCode720RM, TextToTimeCode)
{
    struct
    {
        const char* Text;
        quint16 Code;
    } const cases[] = {
        {"00:00:01:30", 9000},   // 90 s kept in hundredths
        {"00:00:10:00", 0x4258}, // 600 s
        {"0:0:0:1.5", 0},        // the seconds must be an integer
        {"30:00:00:00", 0x8000}, // 23 days, capped
        {"00:00:00:01", 100},    {"00:01:00:00", 0x4000 + 3600}, {"01:00:00:00", 0x8000 + 1440}, {"1:2:3", 0}, {"", 0},
        {"a:0:0:0", 0},          {"0:0:-1:0", 0x8000}, // a negative sum is past the longest time
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToTimeCode(QString::fromLatin1(c.Text)), c.Code) << c.Text;
}

TEST(DebounceByte720RM, Table)
{
    EXPECT_DOUBLE_EQ(DebounceByteToSeconds(5), 0.5);
    EXPECT_DOUBLE_EQ(DebounceByteToSeconds(127), 12.7);
    EXPECT_DOUBLE_EQ(DebounceByteToSeconds(128), 128);
    EXPECT_DOUBLE_EQ(DebounceByteToSeconds(130), 2);
    EXPECT_DOUBLE_EQ(DebounceByteToSeconds(255), 127);
    struct
    {
        double Seconds;
        quint8 Byte;
    } const cases[] = {
        {0.25, 2},
        {20, 148},
        {0.5, 5},
        {128, 128},
        {500, 128},
        {0, 0},
        {-3, 0},
        {12.7, 127},
        {12.8, 141},
        {127, 255},
        // 12.75 s rounds to 128 tenths, which would read back as 128 s: it
        // goes in whole seconds (13 s).
        {12.75, 141},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondsToDebounceByte(c.Seconds), c.Byte) << c.Seconds;
}

} // namespace
