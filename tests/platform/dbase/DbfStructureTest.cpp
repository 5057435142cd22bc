// Byte layout of level 7 files: field codecs, header building and the checks
// that refuse damaged headers.
#include "platform/dbase/DbfStructure.h"

#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Builds the definition by hand and sets just name, type and length; whatever else the definition
// holds keeps its default.
TDbfFieldDef NumberField(char type, int length)
{
    TDbfFieldDef field;
    field.Name = QStringLiteral("N");
    field.Type = type;
    field.Length = length;
    return field;
}

// The buffer is exactly as long as the field and starts out as '#', so a byte the codec forgets to
// write, such as missing padding, shows up in the comparison.
QByteArray Encode(const TDbfFieldDef& field, const QVariant& value)
{
    QByteArray bytes(field.Length, '#');
    dbf::EncodeValue(field, bytes.data(), value);
    return bytes;
}

// The stored form is the value plus 0x80000000, high byte first: 127 becomes 80 00 00 7f and -1
// becomes 7f ff ff ff. Stored bytes therefore sort in the same order as the numbers. Four zero
// bytes, the pattern the lowest 32-bit integer would have, are taken for null instead.
TEST(DbfCodec, IntegerIsBigEndianWithTheSignBitFlipped)
{
    const TDbfFieldDef field = TDbfFieldDef::Integer(QStringLiteral("I"));
    struct Case
    {
        QVariant value;
        QByteArray bytes;
    };
    // Text is accepted for an integer field with blanks around it, so " 42 " stores 42. A null
    // variant and a null string both store the null pattern.
    const std::vector<Case> cases = {
        {0, QByteArray("\x80\x00\x00\x00", 4)},
        {127, QByteArray("\x80\x00\x00\x7f", 4)},
        {-1, QByteArray("\x7f\xff\xff\xff", 4)},
        {0x01020304, QByteArray("\x81\x02\x03\x04", 4)},
        {QStringLiteral(" 42 "), QByteArray("\x80\x00\x00\x2a", 4)},
        {QVariant(), QByteArray(4, '\0')},
        {QString(), QByteArray(4, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(Encode(field, c.value), c.bytes);
        const QVariant back = dbf::DecodeValue(field, c.bytes.constData());
        // Both null inputs turn into empty text and take the first branch. The others are compared
        // through their trimmed text, which lets the number cases and " 42 " share one check.
        if (c.value.toString().trimmed().isEmpty())
            EXPECT_FALSE(back.isValid()); // all zero bytes are null
        else
            EXPECT_EQ(back.toInt(), c.value.toString().trimmed().toInt());
    }
}

// Reading is more lenient than writing: ten different bytes decode to true, false or null, but the
// encodings checked below produce just T, F or a blank.
TEST(DbfCodec, LogicalReadsEveryCommonLetterAndBlankAsNull)
{
    const TDbfFieldDef field = TDbfFieldDef::Logical(QStringLiteral("L"));
    struct Case
    {
        char byte;
        QVariant value;
    };
    const std::vector<Case> cases = {
        {'T', true},  {'t', true},  {'Y', true},  {'y', true},       {'F', false},
        {'f', false}, {'N', false}, {'n', false}, {' ', QVariant()}, {'?', QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(dbf::DecodeValue(field, &c.byte), c.value);
    }
    EXPECT_EQ(Encode(field, true), "T");
    EXPECT_EQ(Encode(field, false), "F");
    // Words are accepted as well as booleans, with case ignored in "False"; a word that means
    // neither is refused, as RefusedValuesLeaveTheBytesAlone checks with "maybe".
    EXPECT_EQ(Encode(field, QStringLiteral("yes")), "T");
    EXPECT_EQ(Encode(field, QStringLiteral("False")), "F");
    EXPECT_EQ(Encode(field, QVariant()), " ");
}

// Text too long for the field is cut without an error, in contrast to numbers, which are refused.
// An all-blank field reads back as null, so an empty string does not survive as an empty string.
TEST(DbfCodec, CharacterIsPaddedCutAndStoredInWindows1252)
{
    const TDbfFieldDef field = TDbfFieldDef::Character(QStringLiteral("C"), 6);
    struct Case
    {
        QVariant value;
        QByteArray bytes;
        QVariant readBack;
    };
    // The euro text has seven characters and the field six bytes, so the final accented e is
    // dropped. Its expected literal is split after \x80 because the 5 that follows would otherwise
    // be read as another hex digit. A character without a place in the code page is stored as '?',
    // and the loss shows on reading.
    const std::vector<Case> cases = {
        {QStringLiteral("ab"), "ab    ", QStringLiteral("ab")},
        {QStringLiteral(" ab"), " ab   ", QStringLiteral(" ab")}, // leading blanks are kept
        {QStringLiteral("abcdefgh"), "abcdef", QStringLiteral("abcdef")},
        {QStringLiteral("\u20ac5 caf\u00e9"),
         "\x80"
         "5 caf",
         QStringLiteral("\u20ac5 caf")},
        {QStringLiteral("\u00e9\u4e2d"), "\xe9?    ", QStringLiteral("\u00e9?")},
        {QString(), "      ", QVariant()},
        {true, "True  ", QStringLiteral("True")},
        {12, "12    ", QStringLiteral("12")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(Encode(field, c.value), c.bytes);
        EXPECT_EQ(dbf::DecodeValue(field, c.bytes.constData()), c.readBack);
    }
}

// Windows-1252 leaves five byte values without a character (81, 8D, 8F, 90 and 9D). They must
// still map to something that maps back, or text holding them would change when a record is read
// and written again. The loop starts at 1, so a zero byte is not covered.
TEST(DbfCodec, CodePageKeepsEveryByteOnARoundTrip)
{
    QByteArray all;
    for (int i = 1; i < 256; ++i)
        all.append(char(i));
    EXPECT_EQ(dbf::ToCodePage(dbf::FromCodePage(all.constData(), int(all.size()))), all);
}

TEST(DbfCodec, RefusedValuesLeaveTheBytesAlone)
{
    struct Case
    {
        TDbfFieldDef field;
        QVariant value;
    };
    // Each value fails for its own reason: a stray letter, 2^32 being beyond 32 bits, a fraction
    // in an integer field, a word that is no logical, and five digits for a field of three.
    // Cutting the last one would store a different number, so it has to throw.
    const std::vector<Case> cases = {
        {TDbfFieldDef::Integer(QStringLiteral("I")), QStringLiteral("12a")},
        {TDbfFieldDef::Integer(QStringLiteral("I")), QStringLiteral("4294967296")},
        {TDbfFieldDef::Integer(QStringLiteral("I")), 1.5},
        {TDbfFieldDef::Logical(QStringLiteral("L")), QStringLiteral("maybe")},
        {NumberField(dbf::ftNumeric, 3), QStringLiteral("12345")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        QByteArray bytes(c.field.Length, '#');
        EXPECT_THROW(dbf::EncodeValue(c.field, bytes.data(), c.value), EDbfError);
    }
}

// "12.5" takes four of the six places and gets two blanks in front, the opposite side from
// character fields. Reading removes them again, and a field of blanks alone is null.
TEST(DbfCodec, NumbersAreRightAlignedText)
{
    const TDbfFieldDef field = NumberField(dbf::ftNumeric, 6);
    EXPECT_EQ(Encode(field, QStringLiteral("12.5")), "  12.5");
    EXPECT_EQ(dbf::DecodeValue(field, "  12.5"), QStringLiteral("12.5"));
    EXPECT_FALSE(dbf::DecodeValue(field, "      ").isValid());
}

// The key index hashes a field's text from its bytes and compares it without
// decoding: both must agree with the decoded text, whatever the field's type.
TEST(DbfCodec, FieldTextHashAndEqualityAgreeWithTheDecodedText)
{
    const TDbfFieldDef character = TDbfFieldDef::Character(QStringLiteral("C"), 6);
    const TDbfFieldDef integer = TDbfFieldDef::Integer(QStringLiteral("I"));
    const TDbfFieldDef logical = TDbfFieldDef::Logical(QStringLiteral("L"));
    const TDbfFieldDef numeric = NumberField(dbf::ftNumeric, 6);
    struct Case
    {
        // A reference, not a copy: the four definitions above must stay alive as long as the table
        // does.
        const TDbfFieldDef& field;
        QVariant value;
    };
    const std::vector<Case> cases = {
        {character, QStringLiteral("DIN1")},
        {character, QStringLiteral(" ab")},
        {character, QStringLiteral("\u20ac5 \u0178")}, // bytes 0x80 and 0x9F
        {character, QStringLiteral("caf\u00e9")},
        {character, QString()},
        {integer, 12},
        {integer, QVariant()},
        {logical, true},
        {logical, QVariant()},
        {numeric, QStringLiteral("12.5")},
    };
    // The value itself is arbitrary, but both hash functions must start from the same one to be
    // comparable.
    const std::size_t seed = 99;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        const QByteArray bytes = Encode(c.field, c.value);
        // The decoded text is the yardstick for the hash and the comparisons, not the value that
        // was encoded; the two differ in form for integers and logicals.
        const QString text = dbf::DecodeText(c.field, bytes.constData());
        EXPECT_EQ(dbf::FieldTextHash(c.field, bytes.constData(), seed), dbf::TextHash(text, seed));
        EXPECT_TRUE(dbf::FieldTextEquals(c.field, bytes.constData(), text));
        EXPECT_FALSE(dbf::FieldTextEquals(c.field, bytes.constData(), text + QLatin1Char('x')));
        // An empty text has no shorter neighbour to test, and shortening it would ask for a
        // negative length.
        if (!text.isEmpty()) {
            EXPECT_FALSE(dbf::FieldTextEquals(c.field, bytes.constData(), text.left(text.size() - 1)));
        }
    }
    // Texts of two fields do not run into each other.
    EXPECT_NE(dbf::TextHash(u"b", dbf::TextHash(u"a", seed)), dbf::TextHash(u"", dbf::TextHash(u"ab", seed)));
}

// Long fields are decoded, trimmed, hashed and compared in blocks of bytes:
// every length around the blocks, upper-half bytes inside and at the edges of
// a block, and texts that differ only in their last character or by a blank.
TEST(DbfCodec, LongTextsAgreeWithTheDecodedText)
{
    const TDbfFieldDef field = TDbfFieldDef::Character(QStringLiteral("C"), 40);
    // Forty different characters, none of them a blank or '#'. A shortened text therefore never
    // ends in something trimming would remove, and '#' can serve below as a character that is
    // certain to differ.
    const QString base = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    const std::size_t seed = 7;
    for (int size = 0; size <= 40; ++size) {
        // The value -1 means no upper-half character. The others sit on both sides of the 8- and
        // 16-byte boundaries; a position at or beyond the text's end leaves the text plain.
        for (const int high : {-1, 0, 7, 8, 15, 16, 17, 31, 39}) {
            QString text = base.left(size);
            if (high >= 0 && high < size)
                text[high] = QChar(high % 2 ? 0x20AC : 0x00E9); // bytes 0x80 and 0xE9
            SCOPED_TRACE(text.toStdString());
            const QByteArray bytes = Encode(field, text);
            const QString decoded = dbf::DecodeText(field, bytes.constData());
            ASSERT_EQ(decoded, text.isEmpty() ? QString() : text);
            // One character is one byte in this code page, so the byte count without padding
            // equals the number of characters.
            EXPECT_EQ(dbf::TrimmedTextLength(field.Length, bytes.constData()), size);
            QString widened(size, Qt::Uninitialized);
            // This decoder is given the exact count and trims nothing, so it must fill every unit
            // of the uninitialized string.
            dbf::DecodeCodePage(bytes.constData(), size, reinterpret_cast<char16_t*>(widened.data()));
            EXPECT_EQ(widened, text);
            // The buffer has room for the entire field, not just the trimmed text, because the
            // decoder is told the field's length and finds the text's end itself. Only the first
            // `size` units are compared.
            std::vector<char16_t> field40(40, u'?');
            ASSERT_EQ(dbf::DecodeCharacterField(field.Length, bytes.constData(), field40.data()), size);
            EXPECT_EQ(QStringView(field40.data(), size), text);
            EXPECT_EQ(dbf::FieldTextHash(field, bytes.constData(), seed), dbf::TextHash(text, seed));
            EXPECT_TRUE(dbf::FieldTextEquals(field, bytes.constData(), text));
            // A blank at the end of the key counts, although the field may hold that very blank as
            // padding: the field's text is the trimmed one, and the key is not trimmed to fit.
            EXPECT_FALSE(dbf::FieldTextEquals(field, bytes.constData(), text + QLatin1Char(' ')));
            EXPECT_FALSE(dbf::FieldTextEquals(field, bytes.constData(), text + QLatin1Char('x')));
            if (size > 0) {
                QString last = text;
                last[size - 1] = QLatin1Char('#');
                EXPECT_FALSE(dbf::FieldTextEquals(field, bytes.constData(), last));
                EXPECT_FALSE(dbf::FieldTextEquals(field, bytes.constData(), text.left(size - 1)));
                EXPECT_NE(dbf::TextHash(last, seed), dbf::TextHash(text, seed));
            }
        }
    }
    // A text with a blank inside, and a field holding NULs after its text.
    QByteArray padded = Encode(field, QStringLiteral("a b"));
    // The tail after "a b" is now two blanks, a NUL and 34 more blanks. Trimming must go through
    // such a mixture and still stop at the b, without taking the blank inside the text for
    // padding.
    padded[5] = '\0';
    EXPECT_EQ(dbf::TrimmedTextLength(field.Length, padded.constData()), 3);
    EXPECT_TRUE(dbf::FieldTextEquals(field, padded.constData(), u"a b"));
}

// A field inside a record is decoded a block at a time, reading the bytes
// around it, and keys are compared with its bytes: both agree with the
// decoded text for lengths around the blocks, upper-half bytes, NUL padding
// and whatever the bytes around the field hold.
TEST(DbfCodec, FieldsInRecordsAndKeysAgreeWithTheDecodedText)
{
    const QString base = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    // The lengths lie below, on and above multiples of 8 and 16, and end with 255, the largest a
    // character field can have.
    for (const int length : {1, 2, 5, 8, 15, 16, 17, 24, 25, 31, 32, 33, 50, 64, 255}) {
        const TDbfFieldDef field = TDbfFieldDef::Character(QStringLiteral("C"), length);
        // Short fields try each size. Long ones go by sevens through the middle to limit the
        // number of combinations: for a length of 50 the sizes are 0, 1, 2, 3, 4, 11, 18, 25, 32,
        // 39 and 46.
        for (int size = 0; size <= length; size += (length > 40 && size > 3 && size < length - 3) ? 7 : 1) {
            // The last entry puts the upper-half character at the very end of the text, next to
            // the padding. For an empty text it is -1, which again means none.
            for (const int high : {-1, 0, 7, 15, 16, 31, size - 1}) {
                QString text;
                // The base has 62 characters, so longer texts start it over.
                for (int i = 0; i < size; ++i)
                    text.append(base.at(i % base.size()));
                if (high >= 0 && high < size)
                    text[high] = QChar(high % 2 ? 0x0178 : 0x00E9); // bytes 0x9F and 0xE9
                // More than two characters are required so that the blank is never the last one;
                // there it would be trimmed as padding and the text would come back shorter than
                // `size`.
                if (size > 2)
                    text[1] = QLatin1Char(' '); // a blank inside
                for (const bool nulPadding : {false, true}) {
                    SCOPED_TRACE(QStringLiteral("%1 of %2 '%3' nul %4")
                                     .arg(size)
                                     .arg(length)
                                     .arg(text)
                                     .arg(nulPadding)
                                     .toStdString());
                    QByteArray bytes = Encode(field, text);
                    // Just the bytes behind the text change, so the same text must be found in a
                    // field padded with NULs. When the text fills the field there is nothing to
                    // replace.
                    if (nulPadding)
                        std::fill(bytes.begin() + size, bytes.end(), '\0');
                    const QString decoded = dbf::DecodeText(field, bytes.constData());
                    ASSERT_EQ(decoded, text.isEmpty() ? QString() : text);
                    // The record around the field: bytes that are no padding
                    // and in the upper half, which must not count.
                    for (const int around : {0, 1, 15, 16, 40}) {
                        const QByteArray filler(around, char(0x9F));
                        const QByteArray record = filler + bytes + filler;
                        // Even a one-byte field gets room for 17 units, since decoding by blocks
                        // may store more units than the field has bytes.
                        std::vector<char16_t> out(size_t(std::max(length, 16)) + 1, u'?');
                        // The bytes after the field read along or not.
                        for (const int after : {length + around, length}) {
                            // The third argument says how many bytes may be read before the field.
                            // The fourth is counted from the field's start and so includes the
                            // field: for a length of 5 with 16 bytes around, 21 lets the decoder
                            // read the trailing filler and 5 forbids it.
                            const int got = dbf::DecodeCharacterFieldInRecord(length, record.constData() + around,
                                                                              around, after, out.data());
                            ASSERT_EQ(got, size) << around << " " << after;
                            EXPECT_EQ(QStringView(out.data(), got), text) << around << " " << after;
                        }
                    }
                    // Runs one key through each way of comparing. CharacterTextEquals gives the
                    // reference answer, and the prepared key must agree with it on the bare field,
                    // against another prepared key in both directions, and inside a record. The
                    // answer is returned so that the caller can also check it against what it
                    // knows.
                    const auto matches = [&](const QString& key) {
                        const bool expected = dbf::CharacterTextEquals(length, bytes.constData(), key);
                        const TDbfTextKey prepared(key);
                        EXPECT_EQ(prepared.Matches(length, bytes.constData()), expected) << key.toStdString();
                        // A field holding one key's text holds another's
                        // exactly when the two are the same.
                        EXPECT_EQ(prepared.SameAs(TDbfTextKey(text)), expected) << key.toStdString();
                        EXPECT_EQ(TDbfTextKey(text).SameAs(prepared), expected) << key.toStdString();
                        // Inside a record, with bytes before and after the
                        // field that are no padding (or are: they must not
                        // count), read along or not.
                        for (const char around : {'Z', ' ', '\0', char(0x9F)}) {
                            const QByteArray filler(16, around);
                            const QByteArray record = filler + bytes + filler;
                            // The field starts after 16 filler bytes and has as many behind it,
                            // which covers the largest reach allowed by the pairs below.
                            const char* field = record.constData() + filler.size();
                            // `before` counts readable bytes in front of the field, and `after`
                            // counts from the field's start, the field included. The last pair
                            // grants just enough in front to make one 16-byte block that ends with
                            // the field: a field of 5 gets 11.
                            for (const auto& [before, after] :
                                 {std::pair(0, length), std::pair(16, length), std::pair(0, length + 16),
                                  std::pair(16, length + 16), std::pair(16 - length, length)}) {
                                // For fields longer than 16 the last pair's first number is
                                // negative and describes no real situation.
                                if (before < 0)
                                    continue;
                                EXPECT_EQ(prepared.MatchesInRecord(length, field, before, after), expected)
                                    << key.toStdString() << " around " << int(around) << " before " << before
                                    << " after " << after;
                                // The quick yes: never wrong, and given for
                                // the text padded with blanks.
                                const bool image = prepared.ImageInRecord(length, field, after);
                                // The quick check may miss a match but must not invent one, so a
                                // yes is tested for truth while a no is accepted here.
                                if (image) {
                                    EXPECT_TRUE(expected)
                                        << key.toStdString() << " around " << int(around) << " after " << after;
                                }
                                // A yes is demanded only where the quick check can be expected to
                                // succeed: blank padding, a field of at most 64 bytes, and 16
                                // readable bytes from its start. A field of 5 must get it when 21
                                // bytes may be read, but not when just its own 5 may be.
                                if (key == text && !nulPadding && length <= 64 && (length >= 16 || after >= 16)) {
                                    EXPECT_TRUE(image) << " around " << int(around) << " after " << after;
                                }
                            }
                        }
                        return expected;
                    };
                    EXPECT_TRUE(matches(text));
                    EXPECT_FALSE(matches(text + QLatin1Char(' ')));
                    EXPECT_FALSE(matches(text + QLatin1Char('x')));
                    // A NUL at the end of the key counts like any character, even when the field
                    // is padded with NULs and holds that same byte in that place.
                    EXPECT_FALSE(matches(text + QChar(0)));
                    if (size > 0) {
                        EXPECT_FALSE(matches(text.left(size - 1)));
                        // First, middle and last position; for a text of one character all three
                        // are the same.
                        for (const int at : {0, size / 2, size - 1}) {
                            QString other = text;
                            other[at] = QChar(0x0100); // no byte of the code page
                            EXPECT_FALSE(matches(other));
                            other[at] = QLatin1Char('#');
                            // The result is not asserted here, but the call still runs the
                            // comparisons inside the lambda, which must all agree on this key.
                            matches(other);
                        }
                    }
                }
            }
        }
    }
    // Characters of the code page's upper half, those it leaves unassigned
    // among them, and a NUL inside the text.
    const TDbfFieldDef field = TDbfFieldDef::Character(QStringLiteral("C"), 20);
    // Only agreement between the two comparisons is asserted, not which answer they give. The
    // third text is cut to 20 bytes when stored, while its key keeps all 300 characters.
    for (const QString& text : {QStringLiteral("\u20ac\u0081\u008d\u008f\u0090\u009d\u0178\u00ff"),
                                QStringLiteral("a\u0000b"), QString(300, QLatin1Char('x'))}) {
        const QByteArray bytes = Encode(field, text);
        EXPECT_EQ(TDbfTextKey(text).Matches(20, bytes.constData()),
                  dbf::CharacterTextEquals(20, bytes.constData(), text));
    }
    // The two bytes fill the field, so there is no padding to find the end by, and U+0081 must
    // match the unassigned byte 81.
    EXPECT_TRUE(TDbfTextKey(u"\u20ac\u0081").Matches(2, "\x80\x81"));
    EXPECT_FALSE(TDbfTextKey(u"\u0080").Matches(2, "\x80 ")); // U+0080 is no byte: 0x80 is the euro sign
}

// ---- header ----

std::vector<TDbfFieldDef> SampleFields()
{
    // One leading byte that belongs to no field, then 25, 1, 4 and 25 bytes make records of 56.
    // BROADCAST_ADDRESS is the one field with extra values, which puts a property block behind the
    // terminator; the damage cases rely on that and on the field order.
    return {TDbfFieldDef::Character(QStringLiteral("ID"), 25), TDbfFieldDef::Logical(QStringLiteral("DELETED")),
            TDbfFieldDef::Integer(QStringLiteral("BROADCAST_ADDRESS"), QStringLiteral("0"), QStringLiteral("127")),
            TDbfFieldDef::Character(QStringLiteral("PARENT_UNIT_ID"), 25)};
}

// Writes a little-endian 16-bit word of a header.
void PutWord(QByteArray& file, int at, int value)
{
    // Low byte first: 0xF000 is stored as 00 F0. A value above 0xFFFF would lose its upper bits.
    file[at] = char(value & 0xFF);
    file[at + 1] = char(value >> 8);
}

// Produces a complete file: header, the given number of records made of blanks, and the end
// marker. With two records, 2 * 56 + 1 = 113 bytes follow the header, which is the size the record
// count is checked against.
QByteArray SampleFile(quint32 records = 0)
{
    const TDbfLayout layout = TDbfLayout::FromFields(SampleFields());
    QByteArray file = dbf::BuildHeader(layout, dbf::LanguageWindowsAnsi, QDate(2024, 5, 17), records);
    file.append(QByteArray(int(records) * layout.RecordLength, ' '));
    file.append(dbf::EndOfFile);
    return file;
}

TEST(DbfHeader, BuildAndParseAgree)
{
    const QByteArray file = SampleFile(2);
    EXPECT_EQ(quint8(file[0]), 0x04);
    // The date is stored as years since 1900, month and day: 124, 5 and 17.
    EXPECT_EQ(file.mid(1, 3), QByteArray("\x7c\x05\x11", 3));
    EXPECT_EQ(quint8(file[29]), 3);
    EXPECT_EQ(file.mid(32, 8), "DBWINUS0");
    // The fixed part takes 68 bytes and each field descriptor 48, so with four fields the
    // terminator is at 260.
    EXPECT_EQ(file[68 + 4 * 48], '\x0d');

    const TDbfHeader header = dbf::ParseHeader(file);
    EXPECT_EQ(header.LastUpdate, QDate(2024, 5, 17));
    EXPECT_EQ(header.RecordCount, 2u);
    EXPECT_EQ(header.LanguageID, 3);
    EXPECT_EQ(header.LanguageName, "DBWINUS0");
    EXPECT_EQ(header.Layout.Fields, SampleFields()); // names, types, sizes and properties
    // Offsets start at 1 because byte 0 of a record comes before the first field: 1 + 25 = 26, 26
    // + 1 = 27, 27 + 4 = 31.
    EXPECT_EQ(header.Layout.Offsets, (std::vector<int>{1, 26, 27, 31}));
    EXPECT_EQ(header.Layout.RecordLength, 56);
}

TEST(DbfHeader, TablesWithoutPropertiesEndAtTheTerminator)
{
    const TDbfLayout layout = TDbfLayout::FromFields({TDbfFieldDef::Character(QStringLiteral("ID"), 25)});
    const QByteArray header = dbf::BuildHeader(layout, 0, QDate(2024, 1, 1), 0);
    // Without extra values nothing follows the terminator, and the length word at bytes 8 and 9
    // must name exactly these 117 bytes.
    EXPECT_EQ(header.size(), 68 + 48 + 1);
    EXPECT_EQ(quint8(header[8]) | (quint8(header[9]) << 8), header.size());
}

TEST(DbfHeader, DamagedFilesAreRefused)
{
    // Every case starts from a good file of two records and damages it.
    struct Case
    {
        const char* what;
        std::function<void(QByteArray&)> damage;
        // A part of the expected message. It ties the refusal to the intended check, so a file
        // rejected for another reason does not pass.
        const char* message;
    };
    const int terminatorAt = 68 + 4 * 48;
    // The property block follows the terminator directly. The cases below alter its first word,
    // then the first property descriptor 16 bytes further on: the word at 2 names the field and
    // the word at 11 locates the data.
    const int properties = terminatorAt + 1;
    // Within a 48-byte descriptor the name starts at 0, the type is at 32 and the length at 33, so
    // 68 + 2 * 48 + 33 is the length of the third field. In the fixed part the record count
    // occupies bytes 4 to 7, lowest first: setting byte 7 to 0x7f turns 2 into 0x7f000002.
    const std::vector<Case> cases = {
        {"empty file", [](QByteArray& f) { f.clear(); }, "too short for a table header"},
        {"truncated header", [](QByteArray& f) { f.truncate(20); }, "too short for a table header"},
        {"header cut after the fields", [&](QByteArray& f) { f.truncate(terminatorAt - 10); }, "header is truncated"},
        {"level 3 file", [](QByteArray& f) { f[0] = 0x03; }, "not a dBase level 7 table (version byte 0x03)"},
        {"text file", [](QByteArray& f) { f = QByteArray(200, 'x'); }, "not a dBase level 7 table"},
        {"XML file", [](QByteArray& f) { f = "<?xml version=\"1.0\"?>" + QByteArray(300, ' '); },
         "not a dBase level 7 table (version byte 0x3c)"},
        {"level 4 file", [](QByteArray& f) { f[0] = char(0x8b); }, "version byte 0x8b"},
        {"no terminator", [&](QByteArray& f) { f[terminatorAt] = 'X'; }, "field descriptor list has no terminator"},
        {"header length short of the terminator", [&](QByteArray& f) { PutWord(f, 8, terminatorAt - 48); },
         "field descriptor list has no terminator"},
        {"record count beyond the file", [](QByteArray& f) { f[4] = 3; },
         "record count 3 disagrees with the file size"},
        {"huge record count", [](QByteArray& f) { f[7] = 0x7f; }, "disagrees with the file size"},
        {"record length", [](QByteArray& f) { f[10] = 55; }, "record length 55 disagrees with the fields (56)"},
        {"integer of five bytes", [](QByteArray& f) { f[68 + 2 * 48 + 33] = 5; },
         "integer field BROADCAST_ADDRESS has the length 5"},
        {"unknown type", [](QByteArray& f) { f[68 + 48 + 32] = 'M'; }, "has the type M"},
        {"zero-length text", [](QByteArray& f) { f[68 + 33] = 0; }, "character field ID has the impossible length 0"},
        {"no fields", [](QByteArray& f) { f[68] = '\x0d'; }, "the table has no fields"},
        {"property descriptors beyond the header", [&](QByteArray& f) { PutWord(f, properties, 40); },
         "field properties are damaged"},
        {"property of a missing field", [&](QByteArray& f) { PutWord(f, properties + 16 + 2, 9); },
         "field properties name field 9 of 4"},
        {"property data beyond the header", [&](QByteArray& f) { PutWord(f, properties + 16 + 11, 400); },
         "field properties of BROADCAST_ADDRESS are damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray file = SampleFile(2);
        c.damage(file);
        try {
            dbf::ParseHeader(file);
            // Reached only when the parser returned instead of throwing.
            ADD_FAILURE() << "accepted";
        } catch (const EDbfError& error) {
            EXPECT_TRUE(error.Message().contains(QLatin1String(c.message))) << error.what();
        }
    }
}

// The first bytes of a file as a reader of the header alone takes them: the
// 32-byte header, then the rest of the header its length names.
QByteArray HeaderBytes(const QByteArray& file)
{
    // The length word is used only for the two version bytes accepted here. A file with another
    // version, or one too short to hold the word, gives at most its first 32 bytes.
    if (file.size() < 32 || (quint8(file[0]) != 0x04 && quint8(file[0]) != 0x8c))
        return file.left(32);
    const int length = quint8(file[8]) | (quint8(file[9]) << 8);
    // A length below 32 still gives the fixed 32 bytes, and one beyond the file, such as 0xF000,
    // gives the whole file, because left() stops at the end.
    return file.left(std::max(length, 32));
}

TEST(DbfHeader, HeaderBytesAloneParseAsTheWholeFile)
{
    const int terminatorAt = 68 + 4 * 48;
    const int properties = terminatorAt + 1;
    struct Case
    {
        const char* what;
        std::function<void(QByteArray&)> change;
    };
    // Good and damaged files are mixed on purpose: the test does not say which are refused, only
    // that both ways of reading come to the same result.
    const std::vector<Case> cases = {
        {"good", [](QByteArray&) {}},
        {"no records", [](QByteArray& f) { f = SampleFile(0); }},
        {"no end marker", [](QByteArray& f) { f.chop(1); }},
        {"bytes after the records", [](QByteArray& f) { f.append("\x1a garbage"); }},
        {"empty file", [](QByteArray& f) { f.clear(); }},
        {"truncated header", [](QByteArray& f) { f.truncate(20); }},
        {"header cut after the fields", [&](QByteArray& f) { f.truncate(terminatorAt - 10); }},
        {"header cut in the properties", [&](QByteArray& f) { f.truncate(properties + 20); }},
        {"records cut", [](QByteArray& f) { f.chop(30); }},
        {"level 3 file", [](QByteArray& f) { f[0] = 0x03; }},
        {"text file", [](QByteArray& f) { f = QByteArray(200, 'x'); }},
        {"header length beyond the file", [&](QByteArray& f) { PutWord(f, 8, 0xF000); }},
        {"header length short of the terminator", [&](QByteArray& f) { PutWord(f, 8, terminatorAt - 48); }},
        {"record count beyond the file", [](QByteArray& f) { f[4] = 3; }},
        {"huge record count", [](QByteArray& f) { f[7] = 0x7f; }},
        {"record length", [](QByteArray& f) { f[10] = 55; }},
        {"no terminator", [&](QByteArray& f) { f[terminatorAt] = 'X'; }},
        {"property data beyond the header", [&](QByteArray& f) { PutWord(f, properties + 16 + 11, 400); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray file = SampleFile(2);
        c.change(file);
        const QByteArray head = HeaderBytes(file);
        QString wholeFailure;
        QString headFailure;
        TDbfHeader whole;
        TDbfHeader alone;
        try {
            whole = dbf::ParseHeader(file);
        } catch (const EDbfError& error) {
            wholeFailure = error.Message();
        }
        try {
            // The real file size is passed along because the record count is checked against it,
            // and the shortened bytes no longer show it.
            alone = dbf::ParseHeader(head, file.size());
        } catch (const EDbfError& error) {
            headFailure = error.Message();
        }
        // An empty text means the header was accepted. After a refusal both headers are still
        // default-constructed, so the comparisons below hold for that outcome as well.
        EXPECT_EQ(headFailure, wholeFailure);
        EXPECT_EQ(alone.RecordCount, whole.RecordCount);
        EXPECT_EQ(alone.HeaderLength, whole.HeaderLength);
        EXPECT_EQ(alone.LanguageID, whole.LanguageID);
        EXPECT_EQ(alone.LanguageName, whole.LanguageName);
        EXPECT_EQ(alone.LastUpdate, whole.LastUpdate);
        EXPECT_EQ(alone.Layout.Fields, whole.Layout.Fields);
        EXPECT_EQ(alone.Layout.RecordLength, whole.Layout.RecordLength);
    }
    // Bytes short of the header they name count as a truncated header.
    const QByteArray file = SampleFile(2);
    // The file size is right but the bytes end at 100, inside the field descriptors, so the parser
    // must go by the bytes it was given and not by the size.
    EXPECT_THROW(dbf::ParseHeader(HeaderBytes(file).left(100), file.size()), EDbfError);
}

// A reader that expects fields (a table's declared ones) gets the header it
// would get without expecting them, or the same refusal, whatever the names
// the file holds.
TEST(DbfHeader, ExpectedFieldsChangeNoParse)
{
    // Replaces the entire 32-byte name area at the start of the descriptor. Clearing it first
    // keeps the rest of a longer old name from showing through, and a name of 32 characters leaves
    // no NUL at its end.
    const auto putName = [](QByteArray& file, int field, const QByteArray& name) {
        QByteArray area(32, '\0');
        area.replace(0, name.size(), name);
        file.replace(68 + field * 48, 32, area);
    };
    struct Case
    {
        const char* what;
        int field;
        QByteArray name;
    };
    // The names come close to the expected ones in ways a careless comparison could miss: by case,
    // by a common beginning in either direction, or by blanks.
    const std::vector<Case> cases = {
        {"as expected", 0, "ID"},
        {"other case", 0, "id"},
        {"a prefix of the expected name", 0, "I"},
        {"longer than the expected name", 0, "IDS"},
        {"blanks around", 1, " DELETED  "},
        {"a blank inside", 1, "DEL ETED"},
        {"a byte beyond ASCII", 3, "PARENT_\xc4"},
        {"no name", 3, ""},
        {"thirty-two characters", 3, QByteArray(32, 'P')},
    };
    // The expectations match the file, stop short of it, have the order changed, go on beyond it,
    // or are empty. None of them may influence the result.
    const std::vector<std::vector<TDbfFieldDef>> expectations = {
        SampleFields(),
        {SampleFields()[0]},
        {SampleFields()[1], SampleFields()[0]},
        {SampleFields()[0], SampleFields()[1], SampleFields()[2], SampleFields()[3],
         TDbfFieldDef::Character(QStringLiteral("MORE"), 5)},
        {},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray file = SampleFile(1);
        putName(file, c.field, c.name);
        QString plainFailure;
        TDbfHeader plain;
        try {
            plain = dbf::ParseHeader(file);
        } catch (const EDbfError& error) {
            plainFailure = error.Message();
        }
        // The plain parse above is the reference for all the expectations. Refusals are compared
        // by their text, so expecting fields must not alter a message either.
        for (const std::vector<TDbfFieldDef>& expected : expectations) {
            QString failure;
            TDbfHeader header;
            try {
                header = dbf::ParseHeader(file, file.size(), &expected);
            } catch (const EDbfError& error) {
                failure = error.Message();
            }
            EXPECT_EQ(failure, plainFailure);
            EXPECT_EQ(header.Layout.Fields, plain.Layout.Fields);
            EXPECT_EQ(header.Layout.Offsets, plain.Layout.Offsets);
            EXPECT_EQ(header.LanguageName, plain.LanguageName);
        }
    }
}

// A memo of the last header parsed gives for each file the header, or the
// refusal, that parsing the file gives: after the same file, and after each
// of the others in turn.
TEST(DbfHeader, MemoParsesAsTheHeaderIsParsed)
{
    const int terminatorAt = 68 + 4 * 48;
    const int properties = terminatorAt + 1;
    struct Case
    {
        const char* what;
        std::function<void(QByteArray&)> change;
    };
    // Some changes leave the field descriptors untouched, such as date, record count or file size,
    // and others alter a single byte of them or of the properties. A memo that reused its layout
    // without noticing the second kind, or kept old values for the first, would differ from a
    // plain parse. "other field length" makes the fields add up to 55 while the header still says
    // 56.
    const std::vector<Case> cases = {
        {"good", [](QByteArray&) {}},
        {"another date", [](QByteArray& f) { f[1] = 99, f[2] = 12, f[3] = 31; }},
        {"no valid date", [](QByteArray& f) { f[2] = 0; }},
        {"one record fewer", [](QByteArray& f) { f = SampleFile(1); }},
        {"no records", [](QByteArray& f) { f = SampleFile(0); }},
        {"record count beyond the file", [](QByteArray& f) { f[4] = 3; }},
        {"huge record count", [](QByteArray& f) { f[7] = 0x7f; }},
        {"records cut", [](QByteArray& f) { f.chop(30); }},
        {"with memo", [](QByteArray& f) { f[0] = char(0x8c); }},
        {"level 3 file", [](QByteArray& f) { f[0] = 0x03; }},
        {"level 4 file", [](QByteArray& f) { f[0] = char(0x8b); }},
        {"header cut in the properties", [&](QByteArray& f) { f.truncate(properties + 20); }},
        {"header cut in the last byte", [&](QByteArray& f) { f.truncate(HeaderBytes(f).size() - 1); }},
        {"header length beyond the file", [&](QByteArray& f) { PutWord(f, 8, 0xF000); }},
        {"record length", [](QByteArray& f) { f[10] = 55; }},
        {"language", [](QByteArray& f) { f[29] = 0x57; }},
        {"language name", [](QByteArray& f) { f[33] = 'X'; }},
        {"renamed field", [](QByteArray& f) { f[68 + 48] = 'X'; }},
        {"other field length", [](QByteArray& f) { f[68 + 33] = char(quint8(f[68 + 33]) - 1); }},
        {"no terminator", [&](QByteArray& f) { f[terminatorAt] = 'X'; }},
        {"property data beyond the header", [&](QByteArray& f) { PutWord(f, properties + 16 + 11, 400); }},
        {"other default", [&](QByteArray& f) { f[HeaderBytes(f).size() - 1] ^= 1; }},
    };
    // Turns a parse into a comparable outcome: empty text for success, otherwise the message. When
    // `read` throws, the assignment does not happen and `header` keeps what it held.
    const auto parse = [](const std::function<TDbfHeader()>& read, TDbfHeader& header) {
        try {
            header = read();
            return QString();
        } catch (const EDbfError& error) {
            return error.Message();
        }
    };
    const auto expectSame = [](const TDbfHeader& a, const TDbfHeader& b) {
        EXPECT_EQ(a.Version, b.Version);
        EXPECT_EQ(a.LastUpdate, b.LastUpdate);
        EXPECT_EQ(a.RecordCount, b.RecordCount);
        EXPECT_EQ(a.HeaderLength, b.HeaderLength);
        EXPECT_EQ(a.LanguageID, b.LanguageID);
        EXPECT_EQ(a.LanguageName, b.LanguageName);
        EXPECT_EQ(a.Layout.Fields, b.Layout.Fields);
        EXPECT_EQ(a.Layout.Offsets, b.Layout.Offsets);
        EXPECT_EQ(a.Layout.RecordLength, b.Layout.RecordLength);
    };
    // Lives through all the cases, so each file meets a memo left by the one before, including
    // after a refusal.
    dbf::THeaderMemo carried;
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray file = SampleFile(2);
        c.change(file);
        TDbfHeader expected;
        const QString expectedFailure = parse([&] { return dbf::ParseHeader(file); }, expected);
        refused += expectedFailure.isEmpty() ? 0 : 1;
        // Starts fresh in each case and has seen just the good file, which makes the result
        // independent of the order of the cases.
        dbf::THeaderMemo primed;
        const QByteArray good = SampleFile(2);
        primed.Parse(good, good.size(), nullptr);
        for (dbf::THeaderMemo* memo : {&primed, &carried}) {
            // The second round gives the memo the file it has just handled, so a remembered header
            // and a repeated refusal are both checked against the plain parse.
            for (int again = 0; again < 2; ++again) {
                TDbfHeader header;
                EXPECT_EQ(parse([&] { return memo->Parse(file, file.size(), nullptr); }, header), expectedFailure);
                expectSame(header, expected);
            }
        }
        // The header's bytes alone, as a reader of the header takes them.
        TDbfHeader header;
        const QByteArray head = HeaderBytes(file);
        // This memo last saw the whole file and now gets the header bytes with the same file size.
        // Its reference is parsed from those same bytes, not from the file.
        EXPECT_EQ(parse([&] { return primed.Parse(head, file.size(), nullptr); }, header),
                  parse([&] { return dbf::ParseHeader(head, file.size()); }, expected));
        expectSame(header, expected);
    }
    // Keeps the test meaningful: if the changes stopped causing refusals, the equal outcomes above
    // would prove little about refused files.
    EXPECT_GE(refused, 8);
}

TEST(DbfHeader, ToleratesWhatHarmlessWritersLeave)
{
    // A missing end marker, bytes after it and stray padding after the
    // terminator all still read.
    QByteArray file = SampleFile(1);
    // The last byte is the end marker, so the file now stops right after its one record.
    file.chop(1);
    EXPECT_EQ(dbf::ParseHeader(file).RecordCount, 1u);
    file.append("\x1a garbage");
    EXPECT_EQ(dbf::ParseHeader(file).RecordCount, 1u);

    const TDbfLayout layout = TDbfLayout::FromFields({TDbfFieldDef::Character(QStringLiteral("ID"), 25)});
    QByteArray padded = dbf::BuildHeader(layout, 0, QDate(2024, 1, 1), 0);
    padded.append(QByteArray(3, '\0'));
    // The header grows from 117 to 120 bytes, and the length word must include the padding for it
    // to count as part of the header. Both sizes fit in the low byte, so byte 9 stays 0.
    padded[8] = char(padded.size());
    EXPECT_EQ(dbf::ParseHeader(padded).Layout.Fields.size(), 1u);
}

TEST(DbfHeader, UnusableDeclarationsAreRefused)
{
    // A name must be present, no longer than 32 characters and ASCII; the second one has 34. A
    // character field's length must be from 1 to 255, since the descriptor keeps it in one byte.
    // The value given for an integer field must itself be a number.
    const std::vector<std::vector<TDbfFieldDef>> cases = {
        {TDbfFieldDef::Character(QString(), 5)},
        {TDbfFieldDef::Character(QStringLiteral("A_NAME_LONGER_THAN_THIRTYTWO_CHARS"), 5)},
        {TDbfFieldDef::Character(QStringLiteral("\u00c4"), 5)},
        {TDbfFieldDef::Character(QStringLiteral("C"), 0)},
        {TDbfFieldDef::Character(QStringLiteral("C"), 256)},
        {TDbfFieldDef::Integer(QStringLiteral("I"), QStringLiteral("zero"))},
    };
    for (const auto& fields : cases) {
        // Building the layout is inside the checked expression, so the refusal may come from
        // either of the two calls.
        EXPECT_THROW(dbf::BuildHeader(TDbfLayout::FromFields(fields), 3, QDate(2024, 1, 1), 0), EDbfError);
    }
}

} // namespace
