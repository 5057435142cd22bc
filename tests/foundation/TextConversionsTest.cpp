/*
 * Checks turning text into integers through two kinds of call: one that reports success and leaves
 * its output alone on failure, and others that raise EConvertError quoting the text or fall back
 * to a default.
 */
#include "foundation/text/TextConversions.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConversions, Integers)
{
    struct Case
    {
        const char* text;
        bool ok;
        qint32 value;
    };
    // Hex text may fill all 32 bits, so $FFFFFFFF reads as -1, while decimal text stops at
    // 2147483647.
    const Case cases[] = {
        {"0", true, 0},
        {"-17", true, -17},
        {"+5", true, 5},
        {"  42", true, 42}, // leading blanks are skipped
        {"42 ", false, 0},  // trailing ones are not
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"$FF", true, 255},
        {"0x1a", true, 26},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"1.0", false, 0},
        {"12a", false, 0},
    };
    for (const Case& c : cases) {
        // A start value no row expects: a failed conversion that wrote to its output would show in
        // the second check.
        qint32 value = 12345;
        EXPECT_EQ(TryTextToInt(QString::fromLatin1(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text;
    }
}

TEST(TextConversions, ErrorsNameTheText)
{
    try {
        TextToInt(QStringLiteral("abc"));
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid integer value"));
    }
    EXPECT_EQ(TextToIntDef(QStringLiteral("abc"), -1), -1);
    EXPECT_EQ(TextToInt64(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    EXPECT_THROW(TextToInt64(QStringLiteral("9223372036854775808")), EConvertError);
}

} // namespace
