/*
 * Converts numbers to and from text, and moments to text, in fixed formats that do not follow the
 * user's locale. FloatToGeneralText and TryGeneralTextToFloat do the number work with a chosen
 * decimal separator; the stored and invariant functions are thin layers that pass the stored one.
 * Unreadable text gives false from the Try functions and an EConvertError from the other readers.
 * FixProgramNumberFormat stands apart: it changes process-wide defaults that other code formats
 * with.
 */
#include "foundation/text/FixedFormats.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Fifteen significant digits hide binary noise: 0.1 + 0.2 is written as "0.3". A text read back
// may therefore differ from the original double in its last bits.
constexpr int GeneralPrecision = 15;

const TFormatSettings StoredNumberFormat{
    QLatin1Char(','),
    QLatin1Char('.'),
    QLatin1Char('/'),
    QStringLiteral("d/MM/yyyy"),
    QStringLiteral("dddd, d MMMM yyyy"),
    QStringLiteral("h:mm:ss AP"),
};

const TFormatSettings StoredDateFormat{
    QLatin1Char(','),
    QLatin1Char('.'),
    QLatin1Char('-'),
    QStringLiteral("d-MMM-yyyy"),
    QStringLiteral("dddd, d MMMM yyyy"),
    QStringLiteral("h:mm:ss AP"),
};

// Decimal exponent of the first significant digit of a checked plain float
// text ("-0.00012e5" gives 1); only asked for texts out of the double range,
// which always have a significant digit.
long DecimalMagnitude(const std::string& plain)
{
    const std::size_t ePos = plain.find('e');
    // An exponent too large for a long saturates; clamped, it stays far
    // outside the double range in the same direction, and the sum below
    // cannot overflow.
    const long exponent = ePos == std::string::npos
                              ? 0
                              : std::clamp(std::strtol(plain.c_str() + ePos + 1, nullptr, 10), -100000L, 100000L);
    const std::string mantissa = plain.substr(0, ePos);
    const std::size_t point = mantissa.find('.');
    const std::size_t integerEnd = point == std::string::npos ? mantissa.size() : point;
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string::npos)
        return 0;
    // In the example above the point is at index 2 and the "1" at 6, which gives -4, and the
    // exponent 5 makes it 1. For "12.5" the integer part ends at 2 and the position is 1. A sign
    // shifts both indexes alike and cancels out.
    const long position =
        first < integerEnd ? static_cast<long>(integerEnd - first) - 1 : -static_cast<long>(first - integerEnd);
    return position + exponent;
}

[[noreturn]] void RaiseNotFloat(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

} // namespace

QString DateTimeToText(const QDateTime& moment, const TFormatSettings& settings)
{
    // QLocale::c() writes English month and day names and "AM"/"PM".
    const QLocale english = QLocale::c();
    QString text = english.toString(moment.date(), settings.ShortDateFormat);
    // Exact midnight is written as the date alone; noon adds " 12:00:00 PM" under the stored
    // formats.
    if (moment.time() != QTime(0, 0))
        text += QLatin1Char(' ') + english.toString(moment.time(), settings.LongTimeFormat);
    return text;
}

QString FloatToGeneralText(double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero also compares equal, so its sign is not written.
    if (value == 0)
        return QStringLiteral("0");

    // d.dddddddddddddde±x, rounded to 15 significant digits.
    char buffer[64];
    // At most 22 characters are needed (sign, 15 digits, point and an exponent such as e+308), so
    // the buffer cannot be too small.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, GeneralPrecision - 1);
    const std::string scientific(buffer, result.ptr);
    const bool negative = scientific.front() == '-';
    const std::size_t mantissaStart = negative ? 1 : 0;
    const std::size_t ePos = scientific.find('e');
    std::string digits;
    for (std::size_t i = mantissaStart; i < ePos; ++i) {
        if (scientific[i] != '.')
            digits += scientific[i];
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // The exponent is taken after rounding: 999999999999999.9 has already become 1 with exponent
    // 15 and so takes the E form.
    const int exponent = std::stoi(scientific.substr(ePos + 1));

    std::string text = negative ? "-" : "";
    const char point = '.';
    // 1234.5 has digits "12345" and exponent 3, so four go before the point; 1200 has "12" and
    // gets two zeros appended. 0.00012 has exponent -4 and gets three zeros after the point, while
    // 0.000012 falls through to "1.2E-5".
    if (exponent >= -4 && exponent < GeneralPrecision) {
        if (exponent < 0) {
            text += '0';
            text += point;
            text.append(static_cast<std::size_t>(-exponent - 1), '0');
            text += digits;
        } else {
            const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= integerDigits) {
                text += digits;
                text.append(integerDigits - digits.size(), '0');
            } else {
                text += digits.substr(0, integerDigits);
                text += point;
                text += digits.substr(integerDigits);
            }
        }
    } else {
        text += digits.front();
        if (digits.size() > 1) {
            text += point;
            text += digits.substr(1);
        }
        text += 'E';
        text += std::to_string(exponent);
    }
    QString out = QString::fromLatin1(text);
    if (decimalSeparator != QLatin1Char('.'))
        out.replace(QLatin1Char('.'), decimalSeparator);
    return out;
}

// The value is assigned only on success, so a caller's default survives a false result. Blanks
// around the text are ignored; "5." and ".5" are numbers, "." and "1e" are not.
bool TryGeneralTextToFloat(const QString& text, double& value, QChar decimalSeparator)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QString upper = trimmed.toUpper();
    if (upper == QLatin1String("NAN")) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (upper == QLatin1String("INF") || upper == QLatin1String("+INF") || upper == QLatin1String("-INF")) {
        value = upper.startsWith(QLatin1Char('-')) ? -std::numeric_limits<double>::infinity()
                                                   : std::numeric_limits<double>::infinity();
        return true;
    }

    // Checked by hand, then handed to from_chars in its own ('.') form.
    std::string plain;
    qsizetype pos = 0;
    if (trimmed.at(pos) == QLatin1Char('+') || trimmed.at(pos) == QLatin1Char('-')) {
        // A plus sign is dropped because from_chars does not accept a leading one.
        if (trimmed.at(pos) == QLatin1Char('-'))
            plain += '-';
        ++pos;
    }
    int mantissaDigits = 0;
    bool seenPoint = false;
    for (; pos < trimmed.size(); ++pos) {
        const QChar c = trimmed.at(pos);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            plain += c.toLatin1();
            ++mantissaDigits;
        } else if (c == decimalSeparator && !seenPoint) {
            plain += '.';
            seenPoint = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (pos < trimmed.size()) {
        if (trimmed.at(pos) != QLatin1Char('e') && trimmed.at(pos) != QLatin1Char('E'))
            return false;
        // Written in lower case whatever the input had, since DecimalMagnitude looks for 'e'.
        plain += 'e';
        ++pos;
        if (pos < trimmed.size() && (trimmed.at(pos) == QLatin1Char('+') || trimmed.at(pos) == QLatin1Char('-'))) {
            plain += trimmed.at(pos).toLatin1();
            ++pos;
        }
        int exponentDigits = 0;
        for (; pos < trimmed.size() && trimmed.at(pos) >= QLatin1Char('0') && trimmed.at(pos) <= QLatin1Char('9');
             ++pos) {
            plain += trimmed.at(pos).toLatin1();
            ++exponentDigits;
        }
        if (exponentDigits == 0 || pos < trimmed.size())
            return false;
    }
    double parsed = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    if (result.ptr != plain.data() + plain.size())
        return false;
    if (result.ec == std::errc::result_out_of_range) {
        // Too large is no number; too small rounds to zero.
        if (DecimalMagnitude(plain) > 0)
            return false;
        parsed = plain.front() == '-' ? -0.0 : 0.0;
    } else if (result.ec != std::errc()) {
        return false;
    }
    value = parsed;
    return true;
}

bool TryStoredTextToFloat(const QString& text, double& value)
{
    return TryGeneralTextToFloat(text, value, StoredNumberFormat.DecimalSeparator);
}

double StoredTextToFloat(const QString& text)
{
    double value = 0;
    if (!TryStoredTextToFloat(text, value))
        RaiseNotFloat(text);
    return value;
}

QString FloatToStoredText(double value)
{
    return FloatToGeneralText(value, StoredNumberFormat.DecimalSeparator);
}

// The invariant pair forwards to the stored pair, so a text written by either can be read by the
// other.
double TextToFloatInvariant(const QString& text)
{
    return StoredTextToFloat(text);
}

QString FloatToTextInvariant(double value)
{
    return FloatToStoredText(value);
}

// Call this after the Qt application object exists, because on Unix its constructor adopts the
// system locale and would undo the setlocale call. The new default reaches only QLocale objects
// default-constructed afterwards.
void FixProgramNumberFormat()
{
    std::setlocale(LC_NUMERIC, "C");
    QLocale numbers = QLocale::c();
    // "1,5" is no number here, as it is none to the stored-text readers.
    numbers.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    QLocale::setDefault(numbers);
}

QString DateTimeToStoredText(const QDateTime& moment)
{
    // Takes the all-number date of StoredNumberFormat, not the month name of StoredDateFormat.
    return DateTimeToText(moment, StoredNumberFormat);
}

TFormatSettings GetDateFormatSettings()
{
    return StoredDateFormat;
}
