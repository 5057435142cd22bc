// The byte layout of dBase level 7 table files.
//
// A level 7 file starts with a 32-byte header (version byte 0x04, date of the
// last update, record count, header and record lengths, language driver ID at
// byte 29), then the 32-byte language driver name and 4 reserved bytes, then
// one 48-byte descriptor per field and the terminator 0x0D. A table whose
// fields carry properties (default, minimum, maximum) keeps them in the field
// properties structure right after the terminator. Records follow the header:
// a deletion byte (' ' or '*') and the fields' bytes, and the file ends with
// 0x1A. Numbers in the header are little-endian.
//
// Everything here is a pure function from values to bytes and back; the table
// component (Dbf.h) does the file work.
#pragma once

#include "platform/dbase/DbfError.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

#include <cstring>
#include <memory>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace dbf {

// Field types this layer reads and writes.
enum TFieldType : char
{
    ftCharacter = 'C', // text, space padded
    ftLogical = 'L',   // 'T'/'F' (also 'Y'/'N'), blank or '?' is null
    ftInteger = 'I',   // 32-bit signed, big-endian with the sign bit flipped; all zero is null
    ftNumeric = 'N',   // number as right-aligned text
    ftFloat = 'F',     // number as right-aligned text
    ftDate = 'D',      // YYYYMMDD
};

constexpr quint8 VersionLevel7 = 0x04;
constexpr quint8 VersionLevel7Memo = 0x8C; // with a memo file beside it
constexpr int HeaderSize = 32;
constexpr int LanguageNameSize = 32;
constexpr int FieldsStart = 68; // header, language driver name, 4 reserved bytes
constexpr int DescriptorSize = 48;
constexpr int FieldNameSize = 32;
constexpr char DescriptorTerminator = 0x0D;
constexpr char EndOfFile = 0x1A;
constexpr char RecordLive = ' ';
constexpr char RecordDeleted = '*';
constexpr int PropertiesHeaderSize = 16;
constexpr int PropertyDescriptorSize = 15;

// Language driver ID of Windows ANSI (code page 1252) and the name that goes
// with it in the level 7 name area.
constexpr quint8 LanguageWindowsAnsi = 3;
QByteArray LanguageDriverName(quint8 languageId);

} // namespace dbf

// One field of a table: as declared for a new file, or as read from a file.
struct TDbfFieldDef
{
    QString Name;
    char Type = dbf::ftCharacter;
    int Length = 0;
    int Decimals = 0;
    // Field properties: texts in the form the field takes ("0" for an
    // integer default); none when absent.
    std::optional<QString> DefaultExpr;
    std::optional<QString> MinimumExpr;
    std::optional<QString> MaximumExpr;

    static TDbfFieldDef Character(const QString& name, int length);
    static TDbfFieldDef Logical(const QString& name);
    static TDbfFieldDef Integer(const QString& name, std::optional<QString> defaultExpr = std::nullopt,
                                std::optional<QString> maximumExpr = std::nullopt);

    bool operator==(const TDbfFieldDef&) const = default;
};

// Where the fields of a record lie.
struct TDbfLayout
{
    std::vector<TDbfFieldDef> Fields;
    std::vector<int> Offsets; // of each field within a record (after the deletion byte)
    int RecordLength = 1;

    // Raises when a declared field is unusable (empty or overlong name,
    // unknown type, impossible length).
    static TDbfLayout FromFields(std::vector<TDbfFieldDef> fields);
};

// What the header of a file says.
struct TDbfHeader
{
    quint8 Version = dbf::VersionLevel7;
    QDate LastUpdate;
    quint32 RecordCount = 0;
    int HeaderLength = 0;
    quint8 LanguageID = 0;
    QByteArray LanguageName;
    TDbfLayout Layout;
};

namespace dbf {

// The header of a file with the given fields and no records yet: everything
// up to the first record (language driver name, descriptors, terminator and
// field properties).
QByteArray BuildHeader(const TDbfLayout& layout, quint8 languageId, const QDate& date, quint32 recordCount);

// Reads the header of a whole file's bytes and checks it against the file's
// size. Raises `EDbfError` without a file name for a file that is not a
// level 7 table or is damaged: a truncated header, a descriptor list without
// its terminator, a record length that disagrees with the fields, a record
// count that the file's size cannot hold, broken field properties.
TDbfHeader ParseHeader(const QByteArray& file);
// The same from the first bytes of a file of `fileSize` bytes: they hold at
// least the whole header (what they lack of it counts as truncated); the
// record count is checked against `fileSize`.
TDbfHeader ParseHeader(const QByteArray& file, qint64 fileSize);
// The same for a file that likely has the fields `likely` (the declared ones
// of a table): a field whose name is that of the field at its place there
// takes that field's name text.
TDbfHeader ParseHeader(const QByteArray& file, qint64 fileSize, const std::vector<TDbfFieldDef>* likely);

// The last header a table component parsed, kept with its bytes: the header
// of a file whose bytes agree with them from the header's length on (all but
// the version, date and record count, which are read again) has the same
// fields, and they are not parsed and checked again.
class THeaderMemo
{
public:
    // ParseHeader(file, fileSize, likely), the same header and the same
    // failures.
    TDbfHeader Parse(const QByteArray& file, qint64 fileSize, const std::vector<TDbfFieldDef>* likely);
    // The same, but a header the memo knows comes without its layout (an
    // empty one): `layout` then shares the memo's. A header parsed afresh
    // has its own, and `layout` is left empty.
    TDbfHeader Parse(const QByteArray& file, qint64 fileSize, const std::vector<TDbfFieldDef>* likely,
                     std::shared_ptr<const TDbfLayout>& layout);

private:
    QByteArray FBytes;  // of the header remembered, from the header's length on
    TDbfHeader FHeader; // without its layout
    std::shared_ptr<const TDbfLayout> FLayout;
};

// The header's little-endian numbers: two bytes and four bytes at `at`.
quint16 GetWord(const QByteArray& bytes, int at);
quint32 GetLong(const QByteArray& bytes, int at);
// The three header bytes of a date and the four of a record count.
void PutDate(char* at, const QDate& date);
void PutRecordCount(char* at, quint32 count);

// Text in the tables' code page (Windows 1252). Characters it lacks become '?'.
QByteArray ToCodePage(const QString& text);
QString FromCodePage(const char* data, int size);
// The same characters written to `out` (room for `size`).
void DecodeCodePage(const char* data, int size, char16_t* out);
// The length of a character field's text: without its trailing blanks and
// NULs.
int TrimmedTextLength(int fieldLength, const char* data);
// The text of a character field of that length decoded into `out`, which
// has room for the whole field (more than the text may be written); answers
// the text's length.
int DecodeCharacterField(int fieldLength, const char* data, char16_t* out);

// Field values. A null value is an invalid QVariant; otherwise character,
// numeric, float and date fields give QString, logical fields bool and
// integer fields int.
QVariant DecodeValue(const TDbfFieldDef& field, const char* data);
// The same value as text, logical and integer, exactly as the QVariant's
// toString, toBool and toInt give it, without making the QVariant.
QString DecodeText(const TDbfFieldDef& field, const char* data);
bool DecodeLogical(const TDbfFieldDef& field, const char* data);
// DecodeLogical and DecodeInteger of a logical and of an integer field from
// its bytes.
inline bool LogicalIsTrue(char byte)
{
    return (byte | 0x20) == 't' || (byte | 0x20) == 'y';
}
inline qint32 IntegerOf(const char* data)
{
    const quint32 raw = quint32(quint8(data[0])) << 24 | quint32(quint8(data[1])) << 16 |
                        quint32(quint8(data[2])) << 8 | quint32(quint8(data[3]));
    return raw == 0 ? 0 : qint32(raw ^ 0x80000000u);
}
// A hash of a text, and the same hash of the text DecodeText gives for a
// field, from the field's bytes (without decoding a character field): equal
// texts hash alike with the same seed. FieldTextEquals compares the decoded
// text with `text` the same way.
std::size_t TextHash(QStringView text, std::size_t seed);
std::size_t FieldTextHash(const TDbfFieldDef& field, const char* data, std::size_t seed);
bool FieldTextEquals(const TDbfFieldDef& field, const char* data, QStringView text);
// FieldTextEquals of a character field of that length.
bool CharacterTextEquals(int fieldLength, const char* data, QStringView text);
// DecodeCharacterField of a field inside a record whose bytes around it may
// be read: `before` bytes in front of `data` and `after` from `data` on (the
// field at least). `out` has room for the field and for 16 characters.
int DecodeCharacterFieldInRecord(int fieldLength, const char* data, int before, int after, char16_t* out);
qint32 DecodeInteger(const TDbfFieldDef& field, const char* data);
// Writes `value` into the field's bytes. Raises `EDbfError` (no file name)
// when the value does not fit the field's type (a text that is no integer for
// an integer field, say). Texts longer than a character field are cut.
void EncodeValue(const TDbfFieldDef& field, char* data, const QVariant& value);
// The bytes of a null value: spaces, or zeros for an integer field.
void EncodeNull(const TDbfFieldDef& field, char* data);

#if defined(__SSE2__)
// The bytes of a field shorter than 16 bytes in the low lanes (the others
// NUL), read with 8-byte words that end with the field: the 16 bytes that
// end with it must be readable.
inline __m128i ShortFieldBehind(int length, const char* data)
{
    const auto word = [](const char* at) {
        quint64 value;
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    quint64 low = 0;
    quint64 high = 0;
    if (length > 8) {
        low = word(data);
        high = word(data + length - 8) >> ((16 - length) * 8);
    } else
        low = word(data + length - 8) >> ((8 - length) * 8);
    return _mm_set_epi64x(qint64(high), qint64(low));
}
#endif

} // namespace dbf

// A text to look for in character fields, compared with their bytes as
// dbf::CharacterTextEquals compares it with their decoded texts: the text is
// put into the code page once, and each field is then compared byte for byte
// (its padding, blanks or NULs, after the text).
class TDbfTextKey
{
public:
    // A key that matches no field.
    TDbfTextKey() = default;
    explicit TDbfTextKey(QStringView text) { Prepare(text); }
    // Makes it the key of `text`.
    void Prepare(QStringView text)
    {
        if (!PreparedShort(text))
            PrepareAny(text);
    }
    // Whether `other` is the same text in the code page: a field holds one
    // exactly when it holds the other (a key that matches nothing is no
    // key's same).
    bool SameAs(const TDbfTextKey& other) const
    {
        if (FSize != other.FSize || FSize < 0)
            return false;
#if defined(__SSE2__)
        // The images are blanks after the texts, as far as their equal lengths.
        for (int at = 0; at < FSize; at += 16)
            if (_mm_movemask_epi8(
                    _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(FBytes + at)),
                                   _mm_load_si128(reinterpret_cast<const __m128i*>(other.FBytes + at)))) != 0xFFFF)
                return false;
        return true;
#else
        return std::memcmp(FBytes, other.FBytes, size_t(FSize)) == 0;
#endif
    }
    bool Matches(int fieldLength, const char* data) const;
    // Whether a field's bytes are the key's image, its text and then blanks,
    // as a field that holds the text mostly is: true says it holds the text,
    // false says nothing (it may be padded with NULs). `after` bytes from
    // `data` on may be read (the field at least).
    bool ImageInRecord(int fieldLength, const char* data, int after) const
    {
#if defined(__SSE2__)
        if (unsigned(FSize) > unsigned(fieldLength) || fieldLength > FImage)
            return false;
        const auto same = [&](int at) {
            return unsigned(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)),
                                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(FBytes + at)))));
        };
        if (fieldLength < 16) {
            // One block with the bytes after the field, which do not count.
            const unsigned lanes = (1u << fieldLength) - 1;
            return after >= 16 && (same(0) & lanes) == lanes;
        }
        // The field's blocks, the last one moved back to end with it.
        unsigned all = 0xFFFFu;
        for (int at = 0; at + 16 < fieldLength; at += 16)
            all &= same(at);
        return (all & same(fieldLength - 16)) == 0xFFFFu;
#else
        (void)fieldLength;
        (void)data;
        (void)after;
        return false;
#endif
    }
    // The same for a field inside a record of which `before` bytes in front
    // of `data` and `after` bytes from `data` on (the field at least) may be
    // read.
    bool MatchesInRecord(int fieldLength, const char* data, int before, int after) const
    {
#if defined(__SSE2__)
        if (unsigned(FSize) > unsigned(fieldLength))
            return false;
        if (fieldLength >= 16 && fieldLength <= FImage) {
            // Blocks of the field, the last one moved back to end with it.
            for (int at = 0;; at += 16) {
                if (at + 16 > fieldLength)
                    at = fieldLength - 16;
                if (!BlockMatches(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), at, 0xFFFFu))
                    return false;
                if (at + 16 == fieldLength)
                    return true;
            }
        }
        // A short field read with the bytes after it or before it (the
        // lanes that are not the field's left out).
        if (fieldLength < 16 && after >= 16)
            return BlockMatches(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), 0, (1u << fieldLength) - 1);
        if (fieldLength < 16 && before + fieldLength >= 16)
            return BlockMatches(dbf::ShortFieldBehind(fieldLength, data), 0, (1u << fieldLength) - 1);
#else
        (void)before;
        (void)after;
#endif
        return Matches(fieldLength, data);
    }

private:
    void PrepareAny(QStringView text);
    // Prepare for a text of 1 to 16 characters of plain ASCII (most keys):
    // the image's first block is put together at once. False (nothing
    // done) for other texts.
    bool PreparedShort(QStringView text)
    {
#if defined(__SSE2__)
        const qsizetype size = text.size();
        if (size < 1 || size > 16)
            return false;
        const char16_t* units = text.utf16();
        if ((units[size - 1] & 0xFFDF) == 0) { // ends in a blank or a NUL
            FSize = -1;
            return true;
        }
        const __m128i blanks = _mm_set1_epi8(' ');
        const __m128i notAscii = _mm_set1_epi16(qint16(0xFF80));
        const auto ascii = [&](__m128i wide) {
            return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(wide, notAscii), _mm_setzero_si128())) == 0xFFFF;
        };
        // Shifts of the 64-bit lanes by a count of bits, 64 giving 0.
        const auto right = [](__m128i bytes, qsizetype bits) {
            return _mm_srl_epi64(bytes, _mm_cvtsi32_si128(int(bits)));
        };
        const auto left = [](__m128i bytes, qsizetype bits) {
            return _mm_sll_epi64(bytes, _mm_cvtsi32_si128(int(bits)));
        };
        __m128i image;
        if (size >= 8) {
            // The first eight characters and the last eight.
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
            const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + size - 8));
            if (!ascii(_mm_or_si128(head, tail)))
                return false;
            const __m128i narrow = _mm_packus_epi16(head, tail);
            // Characters 8 on: the last size - 8 of the tail, then blanks.
            const __m128i rest =
                _mm_or_si128(right(_mm_srli_si128(narrow, 8), 8 * (16 - size)), left(blanks, 8 * (size - 8)));
            image = _mm_unpacklo_epi64(narrow, rest);
        } else if (size >= 4) {
            // The first four characters and the last four.
            const __m128i both =
                _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(units)),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + size - 4)));
            if (!ascii(both))
                return false;
            const __m128i narrow = _mm_packus_epi16(both, both);
            const __m128i first = _mm_and_si128(narrow, _mm_set_epi32(0, 0, 0, -1));
            const __m128i rest = _mm_slli_epi64(right(narrow, 8 * (12 - size)), 32);
            image = _mm_unpacklo_epi64(_mm_or_si128(_mm_or_si128(first, rest), left(blanks, 8 * size)), blanks);
        } else {
            const quint32 second = size > 1 ? units[1] : u' ';
            const quint32 third = size > 2 ? units[2] : u' ';
            if (((units[0] | second | third) & 0xFF80) != 0)
                return false;
            const quint64 low = units[0] | second << 8 | third << 16 | 0x2020202020000000ull;
            image = _mm_set_epi64x(0x2020202020202020ll, qint64(low));
        }
        static_assert(ShortImage == 64);
        _mm_store_si128(reinterpret_cast<__m128i*>(FBytes), image);
        _mm_store_si128(reinterpret_cast<__m128i*>(FBytes + 16), blanks);
        _mm_store_si128(reinterpret_cast<__m128i*>(FBytes + 32), blanks);
        _mm_store_si128(reinterpret_cast<__m128i*>(FBytes + 48), blanks);
        FSize = int(size);
        FImage = ShortImage;
        return true;
#else
        (void)text;
        return false;
#endif
    }
#if defined(__SSE2__)
    // Whether the lanes of `lanes` of a field's block at `at` (within the
    // image) agree with the key: the text's bytes, then padding (the blanks
    // of the image, or NULs).
    bool BlockMatches(__m128i bytes, int at, unsigned lanes) const
    {
        const unsigned same = unsigned(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(FBytes + at)))));
        const unsigned differ = ~same & lanes;
        if (differ == 0)
            return true;
        const unsigned text = at >= FSize ? 0u : FSize - at >= 16 ? 0xFFFFu : (1u << (FSize - at)) - 1;
        const unsigned nul = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        return (differ & (text | ~nul)) == 0;
    }
#endif
    static constexpr int Room = 256 + 16; // the longest field, and a block to spare
    static constexpr int ShortImage = 64; // the image's length at least
    int FSize = -1;                       // -1: no field holds the text
    int FImage = 0;                       // the length of the image, a multiple of 16
    // The image: the text's bytes, then blanks (as far as a block that
    // starts within the text reaches, and at least ShortImage bytes).
    alignas(16) char FBytes[Room];
};
