// Free functions the whole program uses to turn IPv4 and MAC addresses,
// bytes and wide characters into text and back, to write date-time stamps,
// to sort index arrays, to keep integer and string arrays, and to split and
// clean texts. None keeps state.
#pragma once

#include "foundation/text/TextConversions.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>

using TIntegerArray = QList<qint32>;
using TLongIntArray = QList<qint32>;
using TStringArray = QStringList;
// An IPv4 address: the first octet of the dotted form in the most
// significant byte. Net masks use the same form.
using TIPAddress = quint32;
using TMACAddress = std::array<quint8, 6>;

// ---- IPv4 and MAC ----------------------------------------------------------

void SetIPAddressAll255(TIPAddress& address);
// Dotted decimal, most significant octet first, no leading zeros.
QString IPAddressToText(TIPAddress address);
// The address of a dotted four-octet text; any other text raises Exception
// "Error in IP Address '<text>at char <position>" with the position that
// ParseIPAddressText gives.
TIPAddress TextToIPAddress(const QString& text);
// 0 and the address, or the 1-based position of the first error (the
// length plus 1 for an error at the end, also when fewer than four octets
// were given); `address` is only written on success.
int ParseIPAddressText(const QString& text, TIPAddress& address);
// Reads decimal numbers separated by '.': at most `maxCount` of them, each
// at most `maxValue`. 0 when the whole text is read, else the 1-based
// position of the first error (the length plus 1 for an error at the end);
// the numbers read before an error are left in `numbers`.
int ParseDottedNumbers(const QString& text, int maxCount, qint32 maxValue, QList<qint32>& numbers);
// A mask of n leading one bits, n first clamped to 1..31.
TIPAddress PrefixLengthToNetMask(int prefixLength);
// Number of leading one bits; the negated count when one bits follow the
// first zero bit; 0 for 0 and 32 for all ones.
int NetMaskToPrefixLength(TIPAddress mask);
// 32 minus the number of trailing zero bits, at least 1.
int NetMaskTrailingPrefixLength(TIPAddress mask);
// network OR (NOT mask - 1) on 32 bits: the highest host address below the
// broadcast address.
TIPAddress HighestHostIPAddress(TIPAddress network, TIPAddress mask);
// a - b as a signed 64-bit number.
qint64 CompareIPAddresses(TIPAddress a, TIPAddress b);
TIPAddress OrIPAddresses(TIPAddress a, TIPAddress b);
TIPAddress MaskIPAddress(TIPAddress address, TIPAddress mask);
qint64 LongWordToInt64(quint32 value);
quint32 Int64ToLongWord(qint64 value);
// Two upper-case hex digits a byte, byte 0 first, joined by ':'.
QString MACAddressToText(const TMACAddress& bytes);

// ---- Hex and wide text -----------------------------------------------------

// Two upper-case hex digits per byte.
QString BytesToHexText(const QByteArray& bytes);
// One byte per pair of hex digits; a last single digit makes a byte of its
// own; a pair that is no hex number raises EConvertError.
QByteArray HexTextToBytes(const QString& text);
QChar NibbleToHexChar(int nibble);
// '0'..'9' give 0..9, letters their value counted from A = 10 (either case,
// so 'g' gives 16); any other character raises Exception
// "Invalid Hexidecimal Value '<c>'".
int HexCharToNibble(QChar c);
// HexCharToNibble shifted left by 4 bits, kept to 8 bits.
int HexCharToHighNibble(QChar c);
// Four upper-case hex digits per 16-bit character, most significant first.
QString WideTextToHex(const QString& text);
// One 16-bit character per group of four hex digits; an incomplete last
// group is ignored.
QString HexToWideText(const QString& text);

// ---- Date-time stamp -------------------------------------------------------

// With the date first: yyyymmdd, the separator, hhnnss. Otherwise mirrored:
// ssnnhh, the separator, ddmmyyyy. A part whose flag is false is left out;
// the separator stands only between two parts.
QString DateTimeStampText(bool dateFirst, bool withDate, bool withTime, const QString& separator,
                          const QDateTime& moment);

// ---- Index sorting ---------------------------------------------------------

// A permutation p of 0..count-1 that orders the items: compare(a, b) of two
// item indexes answers negative, 0 or positive. A natural merge sort over
// runs: equal items keep their given order, except inside a run that had to
// be reversed (a falling run for an ascending sort), where they end up
// reversed. O(count log count).
TLongIntArray SortIndexes(int count, bool ascending, const std::function<int(int a, int b)>& compare);

template <class Values> TLongIntArray SortIndexesByValues(const Values& values, bool ascending)
{
    return SortIndexes(static_cast<int>(values.size()), ascending, [&values](int a, int b) {
        return values[a] < values[b] ? -1 : (values[b] < values[a] ? 1 : 0);
    });
}

// The same for items ordered by compare(item a, item b) → negative, 0 or
// positive.
template <class Items, class Compare>
TLongIntArray SortIndexesByCompare(const Items& items, bool ascending, Compare compare)
{
    return SortIndexes(static_cast<int>(items.size()), ascending,
                       [&items, &compare](int a, int b) { return compare(items[a], items[b]); });
}

// ---- Integer and string arrays ---------------------------------------------

// A negative index does nothing; an index past the end grows the array to
// index + 1 (new elements 0) and stores the value there; otherwise the
// elements from the index on move up by one.
void IntArrayInsert(TIntegerArray& array, int index, qint32 value);
void IntArrayAppend(TIntegerArray& array, qint32 value);
// An index outside the array does nothing.
void IntArrayDelete(TIntegerArray& array, int index);
// First index at or after start (a negative start counts as 0) holding the
// value; -1.
int IntArrayIndexOf(const TIntegerArray& array, qint32 value, int start = 0);
// Walks an ascending array from start while the elements are below the
// value; inserts the value there unless it is present and answers its
// position.
int IntArrayAddSorted(TIntegerArray& array, int start, qint32 value);
// Values joined by ", ".
QString IntArrayToText(const TIntegerArray& array);

void StringArrayInsert(TStringArray& array, int index, const QString& value);
void StringArrayAppend(TStringArray& array, const QString& value);
// Elements joined by CR LF.
QString StringArrayToLines(const TStringArray& array);
TStringArray MakeStringArray(std::initializer_list<QString> texts);
// Removes leading and trailing blanks of every element.
void TrimStringArray(TStringArray& array);
// Trims and converts every element; a text that is no integer raises
// EConvertError.
TIntegerArray StringArrayToIntArray(const TStringArray& array);

// One array of all elements in order.
template <class T> QList<T*> ConcatObjectArrays(std::initializer_list<QList<T*>> arrays)
{
    QList<T*> all;
    for (const QList<T*>& array : arrays)
        all.append(array);
    return all;
}

// Frees the object and clears the variable.
template <class T> void FreeObjectAndNil(std::unique_ptr<T>& variable)
{
    std::unique_ptr<T> doomed = std::move(variable);
    doomed.reset();
}

// ---- Texts -----------------------------------------------------------------

// Case-sensitive; an empty suffix is true.
bool EndsWithText(const QString& text, const QString& suffix);
// 1-based position of the first occurrence at or after start (counted from
// 1); 0 when none or when the substring is empty.
int FindTextFrom(int start, const QString& substring, const QString& text);
// The part before the first separator; `text` keeps the part after it.
// Without a separator the whole text is answered and `text` becomes empty.
QString CutFirstToken(QString& text, const QString& separator);
// The parts before and after the first separator; false (outputs left
// alone) when it is absent.
bool SplitAtSeparator(const QString& text, const QString& separator, QString& left, QString& right);
// The text without every character that occurs in `set`.
QString RemoveCharsInSet(const QString& text, const QString& set);
QString RemoveNulChars(const QString& text);
// Codes 0 to 31, '"' and * / : < > ? \ |.
bool IsInvalidFileNameChar(QChar c);
QString RemoveInvalidFileNameChars(const QString& text);
bool IsDigitChar(QChar c);
// 1-based position of the first non-digit; 0 when all are digits; 1 for an
// empty text.
int FirstNonDigitPos(const QString& text);
// 1-based position of the first character that is no ASCII letter or digit;
// 0 when none.
int FirstNonAlphaNumPos(const QString& text);
// A message made of a cause and what it means for the user, as sentences:
// each line of the cause ends with a full stop unless it ends with one of
// ".!?" (empty lines dropped, lines joined by CR LF), then the consequence
// after a blank, or after an empty line when the cause has several lines.
// Either part may be empty.
QString JoinSentences(const QString& cause, const QString& consequence);
// Every line break (LF, CR or CR LF) becomes CR LF.
QString ExpandLineFeeds(const QString& text);
// Splits at runs of backspace, LF, CR and blank; leading separators are
// ignored, trailing ones leave an empty last element.
QStringList SplitOnWhitespace(const QString& text);
QStringList SplitOnChar(const QString& text, QChar separator);
// Lines ended by CR, LF or CR LF; "a\r\nb\n" gives a, b and an empty text.
QStringList SplitLines(const QString& text);
// Fields separated by `delimiter`; a field that starts with `quote` is
// quoted (two quotes inside give one) and runs on unquoted after its closing
// quote up to the next delimiter. An empty text gives no field, a trailing
// delimiter no empty last field.
QStringList SplitDelimitedText(const QString& text, QChar delimiter, QChar quote);
QStringList SplitCommaText(const QString& text);
// A quick hash of a text's UTF-16 units, taken eight bytes at a time and
// mixed by multiplication, for the program's in-memory indexes of short
// names and IDs (never stored).
quint64 QuickTextHash(QStringView text);

// ---- Configuration version words (major in the high byte) -----------------

int VersionWordMajor(quint16 word);
int VersionWordMinor(quint16 word);
// "1.2" for 0x0102.
QString VersionWordToText(quint16 word);
