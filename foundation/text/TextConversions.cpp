/*
 * Reads whole numbers out of text. TryParse strips leading blanks, a sign and a hexadecimal
 * prefix, in that order, and hands the rest to ReadMagnitude, which must consume it to the end.
 * The Try functions report failure by their result, the plain ones turn it into EConvertError and
 * TextToIntDef into the caller's fallback, so they accept the same forms and differ only in range
 * and in how they fail.
 */
#include "foundation/text/TextConversions.h"

#include <limits>

namespace {

// Digits of `base` from `pos` to the end into a magnitude below `limit`;
// false for no digits, a foreign character or an overflow.
bool ReadMagnitude(const QString& text, qsizetype pos, int base, quint64 limit, quint64& magnitude)
{
    if (pos >= text.size())
        return false;
    magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text.at(pos).unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        // Tests before multiplying, so the 64-bit product cannot wrap. The limit itself is still
        // reachable: with limit 2147483648, 214748364 followed by 8 passes, as (2147483648 - 8) /
        // 10 is 214748364, while a 9 gives 214748363 and fails.
        if (magnitude > (limit - static_cast<quint64>(digit)) / static_cast<quint64>(base))
            return false;
        magnitude = magnitude * static_cast<quint64>(base) + static_cast<quint64>(digit);
    }
    return true;
}

// Shared parser: `bits` is 32 or 64. Decimal numbers take a sign and must fit
// the signed range; hexadecimal ones may use the whole unsigned range and
// wrap (as "$FFFFFFFF" is -1).
bool TryParse(const QString& text, int bits, qint64& value)
{
    qsizetype pos = 0;
    while (pos < text.size() && text.at(pos) == QLatin1Char(' '))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text.at(pos) == QLatin1Char('-') || text.at(pos) == QLatin1Char('+'))) {
        negative = text.at(pos) == QLatin1Char('-');
        ++pos;
    }
    int base = 10;
    if (pos < text.size() && text.at(pos) == QLatin1Char('$')) {
        base = 16;
        ++pos;
    } else if (pos + 1 < text.size() && text.at(pos) == QLatin1Char('0') &&
               (text.at(pos + 1) == QLatin1Char('x') || text.at(pos + 1) == QLatin1Char('X'))) {
        base = 16;
        pos += 2;
    }
    const quint64 unsignedMax = bits == 32 ? 0xFFFFFFFFull : std::numeric_limits<quint64>::max();
    const quint64 signedMax = bits == 32 ? 0x7FFFFFFFull : static_cast<quint64>(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    if (base == 16) {
        if (!ReadMagnitude(text, pos, 16, unsignedMax, magnitude))
            return false;
        // The 32-bit casts carry bit 31 into the sign, so $80000000 becomes -2147483648. A minus
        // sign applies after the wrap: -$FFFFFFFF gives 1.
        qint64 wrapped = bits == 32 ? static_cast<qint64>(static_cast<qint32>(static_cast<quint32>(magnitude)))
                                    : static_cast<qint64>(magnitude);
        value = negative ? -wrapped : wrapped;
        return true;
    }
    // One above the signed maximum is let through because the lowest negative number has that
    // magnitude; the test below refuses it without a minus sign.
    if (!ReadMagnitude(text, pos, 10, signedMax + 1, magnitude))
        return false;
    if (!negative && magnitude > signedMax)
        return false;
    // Negates while still unsigned, since the magnitude 2^63 has no positive qint64 to negate.
    value = negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
    return true;
}

[[noreturn]] void RaiseNotInteger(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

} // namespace

bool TryTextToInt(const QString& text, qint32& value)
{
    // Parses into a local so the caller's value changes only on success.
    qint64 wide = 0;
    if (!TryParse(text, 32, wide))
        return false;
    value = static_cast<qint32>(wide);
    return true;
}

bool TryTextToInt64(const QString& text, qint64& value)
{
    return TryParse(text, 64, value);
}

qint32 TextToInt(const QString& text)
{
    qint32 value = 0;
    if (!TryTextToInt(text, value))
        RaiseNotInteger(text);
    return value;
}

qint64 TextToInt64(const QString& text)
{
    qint64 value = 0;
    if (!TryTextToInt64(text, value))
        RaiseNotInteger(text);
    return value;
}

qint32 TextToIntDef(const QString& text, qint32 fallback)
{
    qint32 value = fallback;
    return TryTextToInt(text, value) ? value : fallback;
}
