/*
 * Checks how numbers and dates are turned into stored text and read back, whatever the locale of
 * the user. One table of doubles and their texts drives both the writing test and the reading
 * test, so a new row is checked in both directions. The locale tests switch to a German locale
 * first and skip themselves where it is not installed. Parsing is checked for what it accepts,
 * what it refuses and what it leaves in the caller's variable, and the last test covers the date
 * forms.
 */
#include "foundation/text/FixedFormats.h"

#include "QtPrinters.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

struct TFloatCase
{
    double value;
    const char* text;
};

// Texts carry at most 15 significant digits: 0.1 + 0.2 is really 0.30000000000000004, and its 17th
// digit is dropped. Negative zero loses its sign. Infinities have a text of their own; NaN is
// tested apart from the table.
const TFloatCase FloatCases[] = {
    {1234.5, "1234.5"},
    {0, "0"},
    {-0.0, "0"},
    {1, "1"},
    {-2.25, "-2.25"},
    {100, "100"},
    {0.1 + 0.2, "0.3"}, // rounded to 15 significant digits
    {1.0 / 3, "0.333333333333333"},
    {2.0 / 3, "0.666666666666667"},
    {123456789012345.0, "123456789012345"},         // 15 integer digits: still fixed
    {999999999999999.0, "999999999999999"},         //
    {1e15, "1E15"},                                 // 16 integer digits: scientific
    {9999999999999999.0, "1E16"},                   // rounds up into the next decade
    {1234567890123456789.0, "1.23456789012346E18"}, //
    {0.0001, "0.0001"},                             // lowest fixed decade
    {0.00012345, "0.00012345"},                     //
    {0.00001, "1E-5"},                              //
    {-0.0000015, "-1.5E-6"},                        //
    {1.5e300, "1.5E300"},                           //
    {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    {std::numeric_limits<double>::infinity(), "INF"},
    {-std::numeric_limits<double>::infinity(), "-INF"},
};

TEST(FloatText, GeneralFormWithFifteenDigits)
{
    for (const TFloatCase& c : FloatCases)
        EXPECT_EQ(FloatToStoredText(c.value), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(FloatToStoredText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NAN"));
}

TEST(FloatText, ReadsBackWhatItWrites)
{
    for (const TFloatCase& c : FloatCases) {
        const QString text = QString::fromLatin1(c.text);
        const double back = StoredTextToFloat(text);
        // The texts are compared and not the doubles, because 15 digits do not restore every
        // double: 1.0 / 3 reads back as a slightly smaller number, which still gives
        // 0.333333333333333 again.
        EXPECT_EQ(FloatToStoredText(back), text) << c.text;
    }
    // Writing gives "NAN"; the lower-case form must be read as well. NaN equals nothing, itself
    // included, hence isnan.
    EXPECT_TRUE(std::isnan(StoredTextToFloat(QStringLiteral("nan"))));
}

TEST(FloatText, SameResultUnderACommaDecimalLocale)
{
    tarvix::test::TScopedLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    // Makes sure the comma is really in force; otherwise the checks below would pass without
    // proving anything.
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(FloatToStoredText(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(FloatToTextInvariant(-0.0000015), QStringLiteral("-1.5E-6"));
    EXPECT_EQ(StoredTextToFloat(QStringLiteral("1234.5")), 1234.5);
    EXPECT_EQ(TextToFloatInvariant(QStringLiteral("2.5e3")), 2500.0);
    // The comma of the user's locale is refused with an exception, not read as a decimal point or
    // skipped.
    EXPECT_THROW(StoredTextToFloat(QStringLiteral("1234,5")), EConvertError);
    const QDateTime moment(QDate(2024, 3, 5), QTime(13, 5, 7));
    // The day and the hour have no leading zero, the month has one, and 13:05:07 becomes 1:05:07
    // PM.
    EXPECT_EQ(DateTimeToStoredText(moment), QStringLiteral("5/03/2024 1:05:07 PM"));
    EXPECT_EQ(DateTimeToText(moment, GetDateFormatSettings()), QStringLiteral("5-Mar-2024 1:05:07 PM"));
}

// A user whose numbers take a comma: once the start-up has fixed the
// program's number form, the default locale (what the window's fields,
// validators and entry checks follow) and the C library (what the driver
// libraries and other C code follow) read and write the point, and a comma is
// no number; dates keep the user's own form.
TEST(ProgramNumberFormat, ThePointWhateverTheUsersLocale)
{
    tarvix::test::TScopedLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    // Has to come after the switch to the German locale, since it is that locale's comma it must
    // override.
    FixProgramNumberFormat();
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    EXPECT_EQ(QLocale().toString(1234.5), QStringLiteral("1234.5"));
    bool ok = false;
    EXPECT_EQ(QLocale().toDouble(QStringLiteral("0.52"), &ok), 0.52);
    EXPECT_TRUE(ok);
    // A comma as decimal sign, as thousands separator and mixed with a point. QLocale accepts
    // group separators by default, so "1,500" would read as 1500 unless they are rejected.
    for (const char* comma : {"1,5", "1,500", "1,234.5"}) {
        QLocale().toDouble(QString::fromLatin1(comma), &ok);
        EXPECT_FALSE(ok) << comma;
    }
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.2f", 1.5);
    EXPECT_STREQ(printed, "1.50");
    const char* read = "0.52";
    char* end = nullptr;
    EXPECT_EQ(std::strtod(read, &end), 0.52);
    // All four characters must be used up; with a comma locale strtod would stop at the point and
    // answer 0.
    EXPECT_EQ(end, read + 4);
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    // A null second argument only asks for the current setting, which shows that the time category
    // was left alone.
    EXPECT_EQ(std::string(std::setlocale(LC_TIME, nullptr)), "de_DE.UTF-8");
}

TEST(FloatText, Parsing)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    // Too small and too large are not treated alike: 1e-400 is accepted as 0, while 1e400 is
    // refused. The same holds when the exponent itself fits no integer type.
    const Case cases[] = {
        {"1234.5", true, 1234.5},
        {"  -2.5  ", true, -2.5},
        {"+3", true, 3},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"1E3", true, 1000},
        {"1e-3", true, 0.001},
        {"1.5E+2", true, 150},
        {"1e-400", true, 0}, // below the smallest double: zero
        {"1e400", false, 0}, // above the largest: no number
        // Exponents beyond any integer width, with a long mantissa.
        {"6E1111188888888888888888888888", false, 0},
        {"0.000000000000000000000000006E-99999999999999999999999", true, 0},
        {"1,234.5", false, 0},
        {"1234,5", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"1.2.3", false, 0},
        {"12abc", false, 0},
        {"0x10", false, 0},
        // Exponents beyond a long's range.
        {"5E99999999999999999999", false, 0},
        {"5e-99999999999999999999", true, 0},
    };
    for (const Case& c : cases) {
        // The mark -99 is no result of any case, so the second check shows that a refused text
        // leaves the variable untouched.
        double value = -99;
        EXPECT_EQ(TryStoredTextToFloat(QString::fromLatin1(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -99) << c.text;
    }
    // Caught by hand because the message is checked too: it quotes the text that was refused.
    try {
        StoredTextToFloat(QStringLiteral("abc"));
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid floating point value"));
    }
}

TEST(FloatText, OtherDecimalSeparator)
{
    EXPECT_EQ(FloatToGeneralText(-1.5e-6, QLatin1Char(',')), QStringLiteral("-1,5E-6"));
    double value = 0;
    EXPECT_TRUE(TryGeneralTextToFloat(QStringLiteral("2,75"), value, QLatin1Char(',')));
    EXPECT_EQ(value, 2.75);
    // With a comma as separator the point is refused; the given separator replaces it and is not
    // an addition to it.
    EXPECT_FALSE(TryGeneralTextToFloat(QStringLiteral("2.75"), value, QLatin1Char(',')));
}

TEST(DateText, StoredAndFixedDateForms)
{
    const QDateTime morning(QDate(2024, 12, 31), QTime(9, 0, 0));
    EXPECT_EQ(DateTimeToStoredText(morning), QStringLiteral("31/12/2024 9:00:00 AM"));
    // Exactly midnight shows the date alone.
    EXPECT_EQ(DateTimeToStoredText(QDateTime(QDate(2024, 1, 2), QTime(0, 0))), QStringLiteral("2/01/2024"));
    // One second past midnight brings the time back, and the 12-hour clock shows hour 0 as 12.
    EXPECT_EQ(DateTimeToStoredText(QDateTime(QDate(2024, 1, 2), QTime(0, 0, 1))),
              QStringLiteral("2/01/2024 12:00:01 AM"));

    const TFormatSettings dates = GetDateFormatSettings();
    EXPECT_EQ(dates.DateSeparator, QLatin1Char('-'));
    EXPECT_EQ(dates.DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(dates.ThousandSeparator, QLatin1Char(','));
    // The C locale gives English day and month names, so the check does not depend on the
    // machine's language.
    EXPECT_EQ(QLocale::c().toString(QDate(2024, 9, 1), dates.LongDateFormat),
              QStringLiteral("Sunday, 1 September 2024"));
    EXPECT_EQ(DateTimeToText(QDateTime(QDate(2024, 9, 1), QTime(23, 59, 59)), dates),
              QStringLiteral("1-Sep-2024 11:59:59 PM"));
}

} // namespace
