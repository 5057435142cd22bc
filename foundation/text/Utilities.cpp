/*
 * Helpers for addresses, hex text, date stamps, index sorting, arrays and text splitting that work
 * on their arguments alone. Larger ones build on smaller: TextToIPAddress goes through
 * ParseIPAddressText to ParseDottedNumbers and turns the error position into an exception, both
 * array inserts share ArrayInsert, and JoinSentences and ExpandLineFeeds rely on SplitLines.
 * Character positions handed to callers count from 1 and keep 0 for success or nothing found,
 * while array indexes count from 0.
 */
#include "foundation/text/Utilities.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ---- IPv4 and MAC ----------------------------------------------------------

void SetIPAddressAll255(TIPAddress& address)
{
    address = 0xFFFFFFFFu;
}

QString IPAddressToText(TIPAddress address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(QString::number(address >> 24), QString::number((address >> 16) & 0xFF),
             QString::number((address >> 8) & 0xFF), QString::number(address & 0xFF));
}

int ParseDottedNumbers(const QString& text, int maxCount, qint32 maxValue, QList<qint32>& numbers)
{
    qint64 number = 0; // stays small: it stops growing once above maxValue
    int digits = 0;

    // Stores the collected digits as the next number; false when maxCount
    // are stored already, nothing was collected or the number is too big.
    auto storeNumber = [&]() {
        // The digit count, not the number, tells an empty part from a written 0, so "1..2" fails
        // at its second dot, position 3.
        if (numbers.size() >= maxCount || digits == 0 || number > maxValue)
            return false;
        numbers.append(static_cast<qint32>(number));
        number = 0;
        digits = 0;
        return true;
    };

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
            if (number <= maxValue)
                number = number * 10 + (c.unicode() - u'0');
        } else if (c != QLatin1Char('.') || !storeNumber()) {
            return static_cast<int>(i) + 1;
        }
    }
    // No dot follows the last number, so it is stored here. An empty text or a trailing dot has no
    // digits left to store and fails: "1.2." answers 5.
    return storeNumber() ? 0 : static_cast<int>(text.size()) + 1;
}

int ParseIPAddressText(const QString& text, TIPAddress& address)
{
    QList<qint32> octets;
    const int position = ParseDottedNumbers(text, 4, 255, octets);
    if (position != 0)
        return position;
    // ParseDottedNumbers sets only an upper bound on the count, so a short text such as "10.0"
    // gets this far and is refused here with 5.
    if (octets.size() != 4)
        return static_cast<int>(text.size()) + 1;
    address = 0;
    for (qint32 octet : octets)
        address = address << 8 | static_cast<TIPAddress>(octet);
    return 0;
}

TIPAddress TextToIPAddress(const QString& text)
{
    TIPAddress address = 0;
    const int position = ParseIPAddressText(text, address);
    if (position != 0)
        throw Exception(QStringLiteral("Error in IP Address '") + text + QStringLiteral("at char ") +
                        QString::number(position));
    return address;
}

TIPAddress PrefixLengthToNetMask(int prefixLength)
{
    // Keeps the shift below within 1..31, as shifting a 32-bit value by 32 is undefined. 24 gives
    // 0xFFFFFF00; 0 gives the same mask as 1, and 32 the same as 31.
    const int n = std::clamp(prefixLength, 1, 31);
    return 0xFFFFFFFFu << (32 - n);
}

int NetMaskToPrefixLength(TIPAddress mask)
{
    int ones = 0;
    while (ones < 32 && (mask & (0x80000000u >> ones)))
        ++ones;
    // Has to leave before the next line, which would otherwise shift by 32.
    if (ones == 32)
        return 32;
    // Clears the leading ones to see whether others follow: 0xFF00FF00 has 8 leading ones and a
    // rest of 0xFF00, so the answer is -8.
    const TIPAddress rest = mask & (0xFFFFFFFFu >> ones);
    return rest != 0 ? -ones : ones;
}

int NetMaskTrailingPrefixLength(TIPAddress mask)
{
    // Counts from the low end, so gaps higher up go unnoticed: 0xFF00FF00 gives 24. A zero mask
    // has 32 trailing zeros and is raised from 0 to 1.
    int zeros = 0;
    while (zeros < 32 && !(mask & (1u << zeros)))
        ++zeros;
    return std::max(32 - zeros, 1);
}

TIPAddress HighestHostIPAddress(TIPAddress network, TIPAddress mask)
{
    return network | static_cast<TIPAddress>(~mask - 1u);
}

qint64 CompareIPAddresses(TIPAddress a, TIPAddress b)
{
    // Widened before subtracting; a 32-bit unsigned difference would wrap and never be negative.
    return static_cast<qint64>(a) - static_cast<qint64>(b);
}

TIPAddress OrIPAddresses(TIPAddress a, TIPAddress b)
{
    return a | b;
}

TIPAddress MaskIPAddress(TIPAddress address, TIPAddress mask)
{
    return address & mask;
}

qint64 LongWordToInt64(quint32 value)
{
    return static_cast<qint64>(value);
}

quint32 Int64ToLongWord(qint64 value)
{
    // Keeps the low 32 bits, so -1 becomes 0xFFFFFFFF. LongWordToInt64 does not undo this for
    // negative numbers: it gives 4294967295.
    return static_cast<quint32>(value & 0xFFFFFFFF);
}

QString MACAddressToText(const TMACAddress& bytes)
{
    QStringList pairs;
    for (quint8 byte : bytes)
        pairs << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char(':'));
}

// ---- Hex and wide text -----------------------------------------------------

QString BytesToHexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray HexTextToBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() / 2 + 1);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        // mid stops at the end of the text, so an odd last digit arrives alone: "ABC" gives the
        // bytes 0xAB and 0x0C.
        const QString pair = text.mid(i, 2);
        bool ok = true;
        // The digits are checked here because toUInt below is called without a success flag and
        // would answer 0 for a pair it cannot read.
        for (QChar c : pair) {
            const char16_t u = c.unicode();
            ok = ok && ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f'));
        }
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(pair));
        bytes.append(static_cast<char>(pair.toUInt(nullptr, 16)));
    }
    return bytes;
}

QChar NibbleToHexChar(int nibble)
{
    // The mask lets callers pass a value with higher bits set, as WideTextToHex does with its
    // shifted units.
    return QLatin1Char("0123456789ABCDEF"[nibble & 0x0F]);
}

int HexCharToNibble(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'Z')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 10;
    throw Exception(QStringLiteral("Invalid Hexidecimal Value '") + c + QLatin1Char('\''));
}

int HexCharToHighNibble(QChar c)
{
    return (HexCharToNibble(c) << 4) & 0xFF;
}

QString WideTextToHex(const QString& text)
{
    QString hex;
    hex.reserve(text.size() * 4);
    // Works on single UTF-16 units: 'A' gives "0041", and a character stored as a surrogate pair
    // gives eight digits.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        hex += NibbleToHexChar(u >> 12);
        hex += NibbleToHexChar(u >> 8);
        hex += NibbleToHexChar(u >> 4);
        hex += NibbleToHexChar(u);
    }
    return hex;
}

QString HexToWideText(const QString& text)
{
    QString wide;
    wide.reserve(text.size() / 4);
    for (qsizetype i = 0; i + 4 <= text.size(); i += 4) {
        // Two digits make each half of the unit: "0041" gives high 0x00 and low 0x41, hence 'A'. A
        // character that HexCharToNibble refuses raises its exception through here.
        const int high = (HexCharToHighNibble(text.at(i)) + HexCharToNibble(text.at(i + 1))) & 0xFF;
        const int low = (HexCharToHighNibble(text.at(i + 2)) + HexCharToNibble(text.at(i + 3))) & 0xFF;
        wide += QChar(static_cast<char16_t>(high << 8 | low));
    }
    return wide;
}

// ---- Date-time stamp -------------------------------------------------------

QString DateTimeStampText(bool dateFirst, bool withDate, bool withTime, const QString& separator,
                          const QDateTime& moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    auto four = [](int value) { return QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0')); };
    QString datePart;
    QString timePart;
    // For 5 March 2024, 14:07:09 and the separator "_", the date-first form is "20240305_140709"
    // and the other "090714_05032024".
    if (dateFirst) {
        datePart = four(d.year()) + two(d.month()) + two(d.day());
        timePart = two(t.hour()) + two(t.minute()) + two(t.second());
    } else {
        datePart = two(d.day()) + two(d.month()) + four(d.year());
        timePart = two(t.second()) + two(t.minute()) + two(t.hour());
    }
    QStringList parts;
    if (dateFirst) {
        if (withDate)
            parts << datePart;
        if (withTime)
            parts << timePart;
    } else {
        if (withTime)
            parts << timePart;
        if (withDate)
            parts << datePart;
    }
    return parts.join(separator);
}

// ---- Index sorting ---------------------------------------------------------

TLongIntArray SortIndexes(int count, bool ascending, const std::function<int(int a, int b)>& compare)
{
    // The maximum keeps a negative count from turning into a huge unsigned size; such a count
    // gives an empty result.
    std::vector<int> order(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        order[static_cast<std::size_t>(i)] = i;
    // The sign of compare(a, b) when a belongs before b.
    const int wanted = ascending ? -1 : 1;
    // False for equal items in either sort direction, which is what makes the merge below take the
    // left entry on a tie.
    auto belongsBefore = [&](int a, int b) {
        const int c = compare(a, b);
        return c != 0 && (c < 0) == (wanted < 0);
    };

    // Runs: a run goes on while each next value is equal or steps in the
    // run's direction, fixed by its first unequal step. Runs against the
    // wanted direction are reversed.
    std::vector<int> runStarts;
    // Ascending over the values 3, 2, 1, 5, 4: the first run falls until the step up to 5, so it
    // covers 0..2 and is reversed to 2, 1, 0. The second, 3..4, becomes 4, 3. The run starts are
    // then 0, 3, 5, and one merge gives 2, 1, 0, 4, 3.
    for (int start = 0; start < count;) {
        int direction = 0;
        int end = start + 1;
        for (; end < count; ++end) {
            // Positions can stand for item indexes here because reversals touch only finished
            // runs; from start on, order still holds each position's own number.
            const int c = compare(end - 1, end);
            if (c == 0)
                continue;
            const int step = c < 0 ? -1 : 1;
            if (direction == 0)
                direction = step;
            else if (step != direction)
                break;
        }
        // A direction of 0 means that all items of the run are equal, so it stays as it is.
        if (direction != 0 && direction != wanted)
            std::reverse(order.begin() + start, order.begin() + end);
        runStarts.push_back(start);
        start = end;
    }
    // The count closes the list, so that a run always ends where the next entry begins. One run
    // thus makes two entries, which is the loop's stopping condition; with no items there is one
    // entry and no merge.
    runStarts.push_back(count);

    // Merge neighbouring runs pairwise until one is left; on equal entries
    // the left (earlier) one comes first, as when merging each run into the
    // sorted prefix.
    std::vector<int> buffer(order.size());
    auto at = [](std::vector<int>& v, int i) -> int& { return v[static_cast<std::size_t>(i)]; };
    while (runStarts.size() > 2) {
        const std::size_t runs = runStarts.size() - 1;
        std::vector<int> merged;
        std::size_t r = 0;
        for (; r + 1 < runs; r += 2) {
            const int lo = runStarts[r];
            const int mid = runStarts[r + 1];
            const int hi = runStarts[r + 2];
            int a = lo;
            int b = mid;
            int out = lo;
            while (a < mid && b < hi) {
                if (belongsBefore(at(order, b), at(order, a)))
                    at(buffer, out++) = at(order, b++);
                else
                    at(buffer, out++) = at(order, a++);
            }
            while (a < mid)
                at(buffer, out++) = at(order, a++);
            while (b < hi)
                at(buffer, out++) = at(order, b++);
            // Copied back after each pair, so order holds the current state throughout and an odd
            // run left over is already in its place.
            std::copy(buffer.begin() + lo, buffer.begin() + hi, order.begin() + lo);
            merged.push_back(lo);
        }
        // With three runs the starts 0, 3, 5, 9 become 0, 5, 9 after one pass and 0, 9 after the
        // next. Dropping the odd run's start would join it unmerged to the run before it.
        if (r < runs)
            merged.push_back(runStarts[r]); // the odd run left over
        merged.push_back(count);
        runStarts = std::move(merged);
    }
    return TLongIntArray(order.begin(), order.end());
}

// ---- Integer and string arrays ---------------------------------------------

namespace {

template <class Array, class Value> void ArrayInsert(Array& array, int index, const Value& value)
{
    if (index < 0)
        return;
    // An index equal to the size is a plain append. Beyond it the gap is filled with default
    // elements: 9 inserted at index 4 of [1, 2] gives [1, 2, 0, 0, 9]; in a string array the gap
    // holds empty texts.
    if (index >= array.size()) {
        array.resize(index + 1);
        array[index] = value;
    } else {
        array.insert(index, value);
    }
}

} // namespace

void IntArrayInsert(TIntegerArray& array, int index, qint32 value)
{
    ArrayInsert(array, index, value);
}

void IntArrayAppend(TIntegerArray& array, qint32 value)
{
    array.append(value);
}

void IntArrayDelete(TIntegerArray& array, int index)
{
    if (index >= 0 && index < array.size())
        array.removeAt(index);
}

int IntArrayIndexOf(const TIntegerArray& array, qint32 value, int start)
{
    for (qsizetype i = std::max(start, 0); i < array.size(); ++i) {
        if (array.at(i) == value)
            return static_cast<int>(i);
    }
    return -1;
}

int IntArrayAddSorted(TIntegerArray& array, int start, qint32 value)
{
    // Elements before start are not looked at, so start must not lie past the value's place or the
    // array loses its order. Adding 5 to [1, 3, 7] from 0 inserts it and answers 2; adding 3
    // changes nothing and answers 1.
    qsizetype i = std::clamp<qsizetype>(start, 0, array.size());
    while (i < array.size() && array.at(i) < value)
        ++i;
    if (i == array.size())
        array.append(value);
    else if (array.at(i) != value)
        array.insert(i, value);
    return static_cast<int>(i);
}

QString IntArrayToText(const TIntegerArray& array)
{
    QStringList texts;
    for (qint32 value : array)
        texts << QString::number(value);
    return texts.join(QStringLiteral(", "));
}

void StringArrayInsert(TStringArray& array, int index, const QString& value)
{
    ArrayInsert(array, index, value);
}

void StringArrayAppend(TStringArray& array, const QString& value)
{
    array.append(value);
}

QString StringArrayToLines(const TStringArray& array)
{
    return array.join(QStringLiteral("\r\n"));
}

TStringArray MakeStringArray(std::initializer_list<QString> texts)
{
    return TStringArray(texts);
}

void TrimStringArray(TStringArray& array)
{
    for (QString& text : array)
        text = text.trimmed();
}

TIntegerArray StringArrayToIntArray(const TStringArray& array)
{
    TIntegerArray values;
    values.reserve(array.size());
    // Trimmed first because TextToInt skips leading blanks only and refuses trailing ones. It also
    // takes hexadecimal, so "$10" gives 16. One bad element raises the exception and no list is
    // returned.
    for (const QString& text : array)
        values.append(TextToInt(text.trimmed()));
    return values;
}

// ---- Texts -----------------------------------------------------------------

bool EndsWithText(const QString& text, const QString& suffix)
{
    return text.endsWith(suffix, Qt::CaseSensitive);
}

int FindTextFrom(int start, const QString& substring, const QString& text)
{
    // indexOf finds an empty text at once, so this case has to be answered separately.
    if (substring.isEmpty())
        return 0;
    // Converts from positions counted from 1 to indexes and back: "bc" in "abcabc" from 3 searches
    // from index 2, finds index 4 and answers 5. A start below 1 counts as 1.
    const qsizetype found = text.indexOf(substring, std::max(start, 1) - 1, Qt::CaseSensitive);
    return found < 0 ? 0 : static_cast<int>(found) + 1;
}

QString CutFirstToken(QString& text, const QString& separator)
{
    // An empty separator counts as absent. indexOf would find it at 0, cut nothing off, and a
    // caller's loop over the tokens would not advance.
    const qsizetype found = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (found < 0) {
        QString head = text;
        text.clear();
        return head;
    }
    QString head = text.left(found);
    text = text.mid(found + separator.size());
    return head;
}

bool SplitAtSeparator(const QString& text, const QString& separator, QString& left, QString& right)
{
    const qsizetype found = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (found < 0)
        return false;
    // left is written before right is cut from text, so the caller must not pass one variable as
    // both text and left.
    left = text.left(found);
    right = text.mid(found + separator.size());
    return true;
}

QString RemoveCharsInSet(const QString& text, const QString& set)
{
    QString result = text;
    result.removeIf([&set](QChar c) { return set.contains(c); });
    return result;
}

QString RemoveNulChars(const QString& text)
{
    // Built from a QChar, the set is a text of length one holding the NUL itself.
    return RemoveCharsInSet(text, QString(QChar(0)));
}

bool IsInvalidFileNameChar(QChar c)
{
    return c.unicode() < 32 || QStringLiteral("\"*/:<>?\\|").contains(c);
}

QString RemoveInvalidFileNameChars(const QString& text)
{
    QString result = text;
    // The result can be empty, as for "?*", since nothing is put in place of the removed
    // characters.
    result.removeIf(IsInvalidFileNameChar);
    return result;
}

bool IsDigitChar(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int FirstNonDigitPos(const QString& text)
{
    // With this case answered by 1, a result of 0 means at least one digit and nothing else.
    // FirstNonAlphaNumPos differs: it answers 0 for an empty text.
    if (text.isEmpty())
        return 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsDigitChar(text.at(i)))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int FirstNonAlphaNumPos(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        const bool alphaNum = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (!alphaNum)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// The cause "Disk full", LF, "Retry failed!" with the consequence "Nothing was saved." gives "Disk
// full.", "Retry failed!", an empty line and the consequence. With a single cause line the
// consequence follows on the same line.
QString JoinSentences(const QString& cause, const QString& consequence)
{
    // Each line of the cause is a sentence of its own.
    QStringList lines;
    for (const QString& part : SplitLines(cause)) {
        const QString line = part.trimmed();
        if (line.isEmpty())
            continue;
        const bool ended = line.endsWith(u'.') || line.endsWith(u'!') || line.endsWith(u'?');
        lines << (ended ? line : line + u'.');
    }
    // A cause of nothing but white space also ends here, as its lines were trimmed before the
    // test.
    if (lines.isEmpty())
        return consequence;
    const QString text = lines.join(QStringLiteral("\r\n"));
    if (consequence.isEmpty())
        return text;
    // After a list of causes the consequence stands apart.
    return text + (lines.size() > 1 ? QStringLiteral("\r\n\r\n") : QStringLiteral(" ")) + consequence;
}

QString ExpandLineFeeds(const QString& text)
{
    // SplitLines takes CR LF as one break, so a text already in that form comes back unchanged and
    // repeated calls do no harm.
    return SplitLines(text).join(QStringLiteral("\r\n"));
}

namespace {

QStringList SplitOnSeparators(const QString& text, const std::function<bool(QChar)>& isSeparator)
{
    // The last element is empty exactly while no non-separator followed the
    // last separator run (or the start).
    QStringList parts{QString()};
    for (QChar c : text) {
        if (!isSeparator(c))
            parts.last() += c;
        else if (!parts.last().isEmpty())
            parts.append(QString());
    }
    return parts;
}

} // namespace

QStringList SplitOnWhitespace(const QString& text)
{
    return SplitOnSeparators(text, [](QChar c) {
        return c == QChar(8) || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char(' ');
    });
}

QStringList SplitOnChar(const QString& text, QChar separator)
{
    return SplitOnSeparators(text, [separator](QChar c) { return c == separator; });
}

QStringList SplitLines(const QString& text)
{
    // Starts with one line, so an empty text gives one empty line and last() is valid throughout.
    QStringList lines{QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            lines.append(QString());
            // Steps over the LF of a CR LF pair, which would otherwise count as a second break. LF
            // followed by CR does count as two.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            lines.append(QString());
        } else {
            lines.last() += c;
        }
    }
    return lines;
}

QStringList SplitDelimitedText(const QString& text, QChar delimiter, QChar quote)
{
    QStringList fields;
    qsizetype pos = 0;
    const qsizetype length = text.size();
    while (pos < length) {
        QString field;
        // Only a quote at the very start of a field opens quoting; further on it is an ordinary
        // character. With ',' and '"', the text "a,b"c,d gives the fields a,bc and d.
        if (text.at(pos) == quote) {
            ++pos;
            // Delimiters are plain characters in here. Without a closing quote the field takes the
            // rest of the text.
            while (pos < length) {
                const QChar c = text.at(pos);
                if (c == quote) {
                    if (pos + 1 < length && text.at(pos + 1) == quote) {
                        field += quote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                field += c;
                ++pos;
            }
        }
        // Reads a whole unquoted field, or what follows a closing quote.
        while (pos < length && text.at(pos) != delimiter)
            field += text.at(pos++);
        fields.append(field);
        // Stepping over the delimiter may reach the end, which closes the loop: "a," gives one
        // field, "a,," gives "a" and an empty one.
        if (pos < length)
            ++pos; // the delimiter
    }
    return fields;
}

QStringList SplitCommaText(const QString& text)
{
    // Blanks are kept: "a, b" gives "a" and " b", and a quote after a blank does not open a quoted
    // field.
    return SplitDelimitedText(text, QLatin1Char(','), QLatin1Char('"'));
}

// ---- Configuration version words -------------------------------------------

int VersionWordMajor(quint16 word)
{
    return word >> 8;
}

int VersionWordMinor(quint16 word)
{
    return word & 0xFF;
}

QString VersionWordToText(quint16 word)
{
    // The minor part is written as a plain decimal number without padding: 0x010A gives "1.10".
    return QString::number(VersionWordMajor(word)) + QLatin1Char('.') + QString::number(VersionWordMinor(word));
}

quint64 QuickTextHash(QStringView text)
{
    constexpr quint64 Multiplier = 0x9E3779B97F4A7C15ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = std::size_t(text.size()) * sizeof(char16_t);
    // Seeding with the size keeps texts of NUL characters of different lengths apart, whose data
    // words are all 0.
    quint64 hash = size * Multiplier;
    // At most three characters: an eight-byte read would run past their end, so the word is put
    // together byte by byte. An empty text reads nothing.
    if (size < 8) {
        quint64 word = 0;
        for (std::size_t i = 0; i < size; ++i)
            word |= quint64(bytes[i]) << (8 * i);
        hash = (hash ^ word) * Multiplier;
    } else {
        // Five characters are ten bytes: the loop takes bytes 0 to 7 and the final read 2 to 9.
        // With exactly eight bytes the loop does not run.
        const unsigned char* last = bytes + size - 8;
        for (; bytes < last; bytes += 8) {
            quint64 word;
            // memcpy because the text is only sure to be aligned for 16-bit units.
            std::memcpy(&word, bytes, 8);
            hash = (hash ^ word) * Multiplier;
            hash ^= hash >> 29;
        }
        // The last eight bytes, overlapping the block before when the size
        // is no multiple of eight.
        quint64 word;
        std::memcpy(&word, last, 8);
        hash = (hash ^ word) * Multiplier;
    }
    // Multiplication carries bits only upwards; folding the high half down lets it reach the low
    // bits of the result too.
    hash ^= hash >> 32;
    return hash * Multiplier;
}
