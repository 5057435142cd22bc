/*
 * Translates between the bytes of a dBase level 7 table and Qt values, for the header as a whole
 * and for single fields. Declared fields pass through TDbfLayout::FromFields, which checks them
 * and places them in the record, and BuildHeader writes that layout out; ParseHeader goes the
 * other way and checks what it reads before relying on it, while THeaderMemo skips the parsing
 * when a header repeats. The field functions take a declaration and a pointer to the field's first
 * byte, trust both to be checked already, and share one idea of null for each type. TDbfTextKey
 * turns a searched text into code page bytes once, so that many fields can be compared without
 * decoding them. Failures are raised with an empty file name, since nothing here knows the file.
 */
#include "platform/dbase/DbfStructure.h"

#include "platform/dbase/DbfSimd.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Code points of the bytes 0x80..0x9F in Windows 1252; the five bytes the code
// page leaves unassigned keep their C1 code point so they survive a round trip.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Low byte first whatever the host's byte order: 0x0161 is stored as 61 01. GetWord reads it back.
void PutWord(char* at, quint16 value)
{
    at[0] = char(value & 0xFF);
    at[1] = char(value >> 8);
}

// Type codes of the field properties structure.
quint8 PropertyTypeCode(char type)
{
    switch (type) {
    case dbf::ftCharacter:
        return 1;
    case dbf::ftNumeric:
        return 2;
    case dbf::ftLogical:
        return 4;
    case dbf::ftDate:
        return 5;
    case dbf::ftFloat:
        return 6;
    case dbf::ftInteger:
        return 11;
    }
    // Not reached for a field CheckField has passed: the cases above cover the same six types.
    return 0;
}

// The values are stored in the file, in byte 4 of a property's descriptor, so they must not be
// renumbered.
enum TPropertyKind : quint8
{
    pkMinimum = 2,
    pkMaximum = 3,
    pkDefault = 4,
};

// Field names are 1..32 printable ASCII characters without blanks.
bool IsFieldName(const QString& name)
{
    // Names that pass have one Latin-1 byte per character, so BuildHeader's copy stays inside the
    // descriptor's name bytes.
    return !name.isEmpty() && name.size() <= dbf::FieldNameSize &&
           std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

// Checks one field's type and length; an empty text when they are usable.
QString CheckField(const TDbfFieldDef& field)
{
    switch (field.Type) {
    case dbf::ftCharacter:
        // The descriptor keeps the length in a single byte, hence the limit of 255.
        if (field.Length < 1 || field.Length > 255)
            return QStringLiteral("character field %1 has the impossible length %2")
                .arg(field.Name, QString::number(field.Length));
        return {};
    case dbf::ftLogical:
        if (field.Length != 1)
            return QStringLiteral("logical field %1 has the length %2 instead of 1")
                .arg(field.Name, QString::number(field.Length));
        return {};
    case dbf::ftInteger:
        if (field.Length != 4)
            return QStringLiteral("integer field %1 has the length %2 instead of 4")
                .arg(field.Name, QString::number(field.Length));
        return {};
    case dbf::ftNumeric:
    case dbf::ftFloat:
        // At least one place must remain before the decimals: 10.2 is accepted, 5.5 is not.
        if (field.Length < 1 || field.Length > 20 || field.Decimals < 0 || field.Decimals >= field.Length)
            return QStringLiteral("number field %1 has the impossible length %2.%3")
                .arg(field.Name, QString::number(field.Length), QString::number(field.Decimals));
        return {};
    case dbf::ftDate:
        if (field.Length != 8)
            return QStringLiteral("date field %1 has the length %2 instead of 8")
                .arg(field.Name, QString::number(field.Length));
        return {};
    }
    // Unsigned, so that a byte from 0x80 up is not taken for a negative number; an unprintable
    // type such as 7 is shown as 0x07.
    const quint8 type = quint8(field.Type);
    const QString typeText =
        (type > 0x20 && type < 0x7F) ? QString(QChar(type)) : QStringLiteral("0x%1").arg(type, 2, 16, QLatin1Char('0'));
    return QStringLiteral("field %1 has the type %2, which this program cannot read").arg(field.Name, typeText);
}

// Whether a descriptor's name bytes are a field name as they stand: 1..32
// printable ASCII characters without blanks (nothing to trim, nothing to
// refuse).
bool IsPlainName(const char* name, qsizetype size)
{
    return size > 0 && size <= dbf::FieldNameSize &&
           std::all_of(name, name + size, [](char c) { return quint8(c) > 0x20 && quint8(c) < 0x7F; });
}

// The offsets of fields already checked, and the records' length.
TDbfLayout LayoutOfCheckedFields(std::vector<TDbfFieldDef> fields)
{
    // Does no checks of names or types; the callers have run CheckField on each field, so the
    // lengths added up here are positive.
    TDbfLayout layout;
    layout.Offsets.reserve(fields.size());
    // Byte 0 of a record is its deleted mark, so the first field starts at 1. Lengths 10 and 4
    // give the offsets 1 and 11 and a record length of 15.
    int offset = 1;
    for (const TDbfFieldDef& field : fields) {
        layout.Offsets.push_back(offset);
        offset += field.Length;
    }
    // The header stores the record length in 16 bits; a larger sum would be cut off there.
    if (offset > std::numeric_limits<quint16>::max())
        throw EDbfError(QString(), QStringLiteral("the records would be longer than 65535 bytes"));
    layout.RecordLength = offset;
    layout.Fields = std::move(fields);
    return layout;
}

// The text form of a decoded property value. EncodeValue accepts it back for the same field: T and
// F for logical fields, and an empty text, which it stores as null, for a null value.
QString ValueText(const TDbfFieldDef& field, const QVariant& value)
{
    if (!value.isValid())
        return {};
    if (field.Type == dbf::ftLogical)
        return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    return value.toString();
}

// The encoders know the field but not the file, so the file name stays empty; a caller can add it
// with EDbfError::WithFile.
[[noreturn]] void FailValue(const TDbfFieldDef& field, const QString& what)
{
    throw EDbfError(QString(), QStringLiteral("field %1: %2").arg(field.Name, what));
}

} // namespace

// An ID without a known name gives an empty array, and BuildHeader then leaves the name's place
// filled with NULs.
QByteArray dbf::LanguageDriverName(quint8 languageId)
{
    // The language driver of dBase for Windows ANSI, United States.
    if (languageId == LanguageWindowsAnsi)
        return QByteArrayLiteral("DBWINUS0");
    return {};
}

// Checks nothing: an impossible length or name is refused later, by TDbfLayout::FromFields.
TDbfFieldDef TDbfFieldDef::Character(const QString& name, int length)
{
    TDbfFieldDef field;
    field.Name = name;
    field.Type = dbf::ftCharacter;
    field.Length = length;
    return field;
}

TDbfFieldDef TDbfFieldDef::Logical(const QString& name)
{
    TDbfFieldDef field;
    field.Name = name;
    field.Type = dbf::ftLogical;
    field.Length = 1;
    return field;
}

// The expressions are kept as text and become bytes in BuildHeader, so a default such as "abc"
// raises there and not here.
TDbfFieldDef TDbfFieldDef::Integer(const QString& name, std::optional<QString> defaultExpr,
                                   std::optional<QString> maximumExpr)
{
    TDbfFieldDef field;
    field.Name = name;
    field.Type = dbf::ftInteger;
    field.Length = 4;
    field.DefaultExpr = std::move(defaultExpr);
    field.MaximumExpr = std::move(maximumExpr);
    return field;
}

// Stops at the first field that cannot be stored. The layout returned is what BuildHeader and the
// record functions rely on without checking again.
TDbfLayout TDbfLayout::FromFields(std::vector<TDbfFieldDef> fields)
{
    for (const TDbfFieldDef& field : fields) {
        if (!IsFieldName(field.Name))
            throw EDbfError(QString(), QStringLiteral("the field name '%1' cannot be stored").arg(field.Name));
        // The name is checked first because the messages of CheckField quote it.
        const QString problem = CheckField(field);
        if (!problem.isEmpty())
            throw EDbfError(QString(), problem);
    }
    return LayoutOfCheckedFields(std::move(fields));
}

// Works out all sizes first, allocates the header once and then fills it in: fixed part, field
// descriptors, terminator and, if some field has an expression, the field properties. Raises if
// the header would be too long or an expression does not fit its field.
QByteArray dbf::BuildHeader(const TDbfLayout& layout, quint8 languageId, const QDate& date, quint32 recordCount)
{
    struct TProperty
    {
        int FieldNumber; // from 1
        TPropertyKind Kind;
        // Both pointers lead into `layout`, which outlives this list; the expressions are not
        // copied.
        const TDbfFieldDef* Field;
        const QString* Text;
    };
    std::vector<TProperty> properties;
    // Properties are listed by field, and within a field as minimum, maximum, default. Their data
    // later follows in this same order.
    for (size_t i = 0; i < layout.Fields.size(); ++i) {
        const TDbfFieldDef& field = layout.Fields[i];
        const int number = int(i) + 1;
        if (field.MinimumExpr)
            properties.push_back({number, pkMinimum, &field, &*field.MinimumExpr});
        if (field.MaximumExpr)
            properties.push_back({number, pkMaximum, &field, &*field.MaximumExpr});
        if (field.DefaultExpr)
            properties.push_back({number, pkDefault, &field, &*field.DefaultExpr});
    }

    const int fieldCount = int(layout.Fields.size());
    const int terminatorAt = FieldsStart + fieldCount * DescriptorSize;
    int propertiesSize = 0;
    if (!properties.empty()) {
        // Each property's data is as wide as its field, so a default of an integer field costs one
        // descriptor and 4 bytes.
        propertiesSize = PropertiesHeaderSize + int(properties.size()) * PropertyDescriptorSize;
        for (const TProperty& property : properties)
            propertiesSize += property.Field->Length;
    }
    const int headerLength = terminatorAt + 1 + propertiesSize;
    // The length is stored in 16 bits at byte 8, so it is checked before it is narrowed.
    if (headerLength > std::numeric_limits<quint16>::max())
        throw EDbfError(QString(), QStringLiteral("the table has too many fields"));

    // Zeros throughout, so that whatever is not set below is NUL. Parsing relies on this to find
    // the end of names shorter than their place.
    QByteArray header(headerLength, '\0');
    char* data = header.data();
    data[0] = char(VersionLevel7);
    PutDate(data + 1, date);
    // The date takes bytes 1 to 3 and the count bytes 4 to 7; together with the version these are
    // the bytes THeaderMemo does not compare.
    PutRecordCount(data + 4, recordCount);
    PutWord(data + 8, quint16(headerLength));
    PutWord(data + 10, quint16(layout.RecordLength));
    data[29] = char(languageId);
    const QByteArray languageName = LanguageDriverName(languageId);
    std::copy(languageName.begin(), languageName.end(), data + HeaderSize);

    for (int i = 0; i < fieldCount; ++i) {
        const TDbfFieldDef& field = layout.Fields[size_t(i)];
        char* descriptor = data + FieldsStart + i * DescriptorSize;
        const QByteArray name = field.Name.toLatin1();
        std::copy(name.begin(), name.end(), descriptor);
        // The name fills up to the first 32 bytes of the descriptor, so the type, length and
        // decimals follow from byte 32.
        descriptor[32] = field.Type;
        descriptor[33] = char(field.Length);
        descriptor[34] = char(field.Decimals);
    }
    // Marks the end of the descriptors, whose number is stored nowhere: ParseHeader counts them up
    // to this byte.
    data[terminatorAt] = DescriptorTerminator;

    if (!properties.empty()) {
        // The positions written from here on count from the start of this structure, not from the
        // start of the file.
        char* structure = data + terminatorAt + 1;
        const int count = int(properties.size());
        const int dataStart = PropertiesHeaderSize + count * PropertyDescriptorSize;
        PutWord(structure + 0, quint16(count));
        PutWord(structure + 2, quint16(PropertiesHeaderSize));
        // This group of properties and the next are empty. Their count is 0 and their start is
        // given as the place where the data begins.
        PutWord(structure + 4, 0);
        PutWord(structure + 6, quint16(dataStart));
        PutWord(structure + 8, 0);
        PutWord(structure + 10, quint16(dataStart));
        PutWord(structure + 12, quint16(dataStart));
        // The whole structure: its own header, the descriptors and the data behind them.
        PutWord(structure + 14, quint16(propertiesSize));
        // Moves on by the field's length with each property, so the data areas lie back to back
        // and the last one ends with the structure.
        int dataAt = dataStart;
        for (int i = 0; i < count; ++i) {
            const TProperty& property = properties[size_t(i)];
            char* descriptor = structure + PropertiesHeaderSize + i * PropertyDescriptorSize;
            PutWord(descriptor + 2, quint16(property.FieldNumber));
            descriptor[4] = char(property.Kind);
            descriptor[5] = char(PropertyTypeCode(property.Field->Type));
            PutWord(descriptor + 11, quint16(dataAt));
            PutWord(descriptor + 13, quint16(property.Field->Length));
            // Stored as the field itself would store it in a record. Exactly the field's length is
            // written, which is what the sizes above allowed for.
            EncodeValue(*property.Field, structure + dataAt, *property.Text);
            dataAt += property.Field->Length;
        }
    }
    return header;
}

namespace {

// Where the header's length lies: the bytes before it are the version, the
// date of the last update and the record count.
constexpr int LengthAt = 8;

// Reads bytes 0 to 7 without a check of its own; both callers have made sure that the bytes are
// there.
void ReadVersionDateAndCount(const QByteArray& file, TDbfHeader& header)
{
    header.Version = quint8(file[0]);
    // The year counts from 1900 in one byte, so 124 means 2024. Impossible values, such as month
    // 0, give an invalid date and raise nothing.
    header.LastUpdate = QDate(1900 + quint8(file[1]), quint8(file[2]), quint8(file[3]));
    header.RecordCount = dbf::GetLong(file, 4);
}

// Whether the file's size holds the records the header counts.
void CheckRecordsFit(const TDbfHeader& header, qint64 fileSize)
{
    // In 64 bits, as a damaged count times the record length can exceed 32. A header of 400 bytes
    // with 10 records of 15 needs 550 bytes; a longer file is accepted, a shorter one is not.
    const qint64 needed = qint64(header.HeaderLength) + qint64(header.RecordCount) * header.Layout.RecordLength;
    if (needed > fileSize)
        throw EDbfError(QString(), QStringLiteral("the record count %1 disagrees with the file size (%2 bytes)")
                                       .arg(QString::number(header.RecordCount), QString::number(fileSize)));
}

} // namespace

// For a caller that holds the whole file: its size is the number of bytes given.
TDbfHeader dbf::ParseHeader(const QByteArray& file)
{
    return ParseHeader(file, file.size());
}

// For a caller that may hold just the start of the file. `fileSize` is then the size the record
// count is checked against.
TDbfHeader dbf::ParseHeader(const QByteArray& file, qint64 fileSize)
{
    return ParseHeader(file, fileSize, nullptr);
}

// Each step checks the range the next one reads: fixed part, header length, descriptors,
// properties, and last the records against the file size. `likely` serves to share the text of
// names and does not change the result.
TDbfHeader dbf::ParseHeader(const QByteArray& file, qint64 fileSize, const std::vector<TDbfFieldDef>* likely)
{
    auto fail = [](const QString& message) -> EDbfError { return EDbfError(QString(), message); };
    // What the bytes at hand hold of the file.
    const qint64 held = std::min<qint64>(file.size(), fileSize);
    if (held < HeaderSize)
        throw fail(QStringLiteral("the file is too short for a table header (%1 bytes)").arg(held));
    TDbfHeader header;
    ReadVersionDateAndCount(file, header);
    if (header.Version != VersionLevel7 && header.Version != VersionLevel7Memo)
        throw fail(QStringLiteral("not a dBase level 7 table (version byte 0x%1)")
                       .arg(header.Version, 2, 16, QLatin1Char('0')));
    // Once this length is known to lie within the bytes held, the later reads need to stay below
    // it and nothing else.
    header.HeaderLength = GetWord(file, LengthAt);
    const int recordLength = GetWord(file, 10);
    header.LanguageID = quint8(file[29]);
    if (header.HeaderLength < FieldsStart + 1 || header.HeaderLength > held)
        throw fail(
            QStringLiteral("the table header is truncated or its length (%1) is wrong").arg(header.HeaderLength));
    {
        // Made once, so that headers with this common name share its text instead of allocating
        // their own.
        static const QByteArray windowsAnsi = LanguageDriverName(LanguageWindowsAnsi);
        const char* name = file.constData() + HeaderSize;
        // The name may fill its place without a closing NUL, so the search stops at the end of
        // that place.
        const qsizetype size = qsizetype(qstrnlen(name, LanguageNameSize));
        header.LanguageName = QByteArrayView(name, size) == windowsAnsi ? windowsAnsi : QByteArray(name, size);
    }

    std::vector<TDbfFieldDef> fields;
    {
        // As many as the descriptors before a terminator within the header.
        int count = 0;
        // Counts just to reserve the space; a missing terminator ends the count quietly and is
        // reported by the loop below.
        for (int at = FieldsStart; at + DescriptorSize <= header.HeaderLength && file[at] != DescriptorTerminator;
             at += DescriptorSize)
            ++count;
        fields.reserve(size_t(count));
    }
    int at = FieldsStart;
    for (;;) {
        if (at >= header.HeaderLength)
            throw fail(QStringLiteral("the field descriptor list has no terminator"));
        // Tested before the room for a whole descriptor, because the terminator may be the last
        // byte of the header, as it is when there are no properties.
        if (file[at] == DescriptorTerminator)
            break;
        if (at + DescriptorSize > header.HeaderLength)
            throw fail(QStringLiteral("the field descriptor list has no terminator"));
        TDbfFieldDef field;
        const char* descriptor = file.constData() + at;
        const qsizetype nameSize = qsizetype(qstrnlen(descriptor, FieldNameSize));
        // The quick way for ordinary names. Others, such as names padded with blanks, are trimmed
        // below and then have to pass IsFieldName.
        if (IsPlainName(descriptor, nameSize)) {
            // Mostly the name of the field the caller expects at this place:
            // its text is shared.
            const TDbfFieldDef* expected =
                likely && fields.size() < likely->size() ? &(*likely)[fields.size()] : nullptr;
            field.Name = expected && expected->Name == QLatin1StringView(descriptor, nameSize)
                             ? expected->Name
                             : QString::fromLatin1(descriptor, nameSize);
        } else {
            field.Name = QString::fromLatin1(descriptor, nameSize).trimmed();
            if (!IsFieldName(field.Name))
                throw fail(QStringLiteral("the field descriptor list has no terminator or a damaged entry at byte %1")
                               .arg(at));
        }
        field.Type = descriptor[32];
        // Unsigned: a length of 200 would otherwise come out negative where char is signed.
        field.Length = quint8(descriptor[33]);
        field.Decimals = quint8(descriptor[34]);
        // Refuses unknown types too, so the fields kept are ones the decoders can handle.
        const QString problem = CheckField(field);
        if (!problem.isEmpty())
            throw fail(problem);
        fields.push_back(std::move(field));
        at += DescriptorSize;
    }
    const int terminatorAt = at;
    if (fields.empty())
        throw fail(QStringLiteral("the table has no fields"));

    // Field properties: a structure of at least its own header after the
    // terminator; a few stray bytes there are not one.
    const int propertiesAt = terminatorAt + 1;
    // 0 when the header ends with its terminator, as BuildHeader writes it for fields without
    // expressions.
    const int propertiesSize = header.HeaderLength - propertiesAt;
    if (propertiesSize >= PropertiesHeaderSize) {
        // Refers to the bytes of `file` without copying them, so it must not outlive them; it is
        // used in this block alone.
        const QByteArray structure = QByteArray::fromRawData(file.constData() + propertiesAt, propertiesSize);
        const int count = GetWord(structure, 0);
        const int start = GetWord(structure, 2);
        // Makes sure that the descriptors lie inside the structure before the loop reads them.
        // With a count of 0 the start is not looked at.
        if (count > 0 && (start < PropertiesHeaderSize || start + count * PropertyDescriptorSize > propertiesSize))
            throw fail(QStringLiteral("the field properties are damaged"));
        for (int i = 0; i < count; ++i) {
            const int descriptor = start + i * PropertyDescriptorSize;
            const int fieldNumber = GetWord(structure, descriptor + 2);
            const quint8 kind = quint8(structure[descriptor + 4]);
            const int dataAt = GetWord(structure, descriptor + 11);
            const int width = GetWord(structure, descriptor + 13);
            // Skipped before the checks below, so an entry that is not used cannot make the file
            // unreadable.
            if (fieldNumber == 0 || (kind != pkMinimum && kind != pkMaximum && kind != pkDefault))
                continue; // table-wide or kinds this layer does not use
            if (fieldNumber > int(fields.size()))
                throw fail(QStringLiteral("the field properties name field %1 of %2")
                               .arg(QString::number(fieldNumber), QString::number(fields.size())));
            TDbfFieldDef& field = fields[size_t(fieldNumber - 1)];
            // DecodeValue reads as many bytes as the field is long, so the stored width must be
            // the same and the data must end inside the structure.
            if (width != field.Length || dataAt < 0 || dataAt + width > propertiesSize)
                throw fail(QStringLiteral("the field properties of %1 are damaged").arg(field.Name));
            // A property whose data is null still sets its expression, to an empty text: present
            // but empty differs from absent. If a kind is repeated for a field, the last entry
            // stays.
            const QString text = ValueText(field, DecodeValue(field, structure.constData() + dataAt));
            (kind == pkMinimum ? field.MinimumExpr : kind == pkMaximum ? field.MaximumExpr : field.DefaultExpr) = text;
        }
    }

    // `fields` is moved away here, so the properties had to be stored in it before.
    header.Layout = LayoutOfCheckedFields(std::move(fields));
    // The length is calculated from the fields, and the stored one must agree; otherwise the field
    // offsets would not match the records.
    if (header.Layout.RecordLength != recordLength)
        throw fail(QStringLiteral("the record length %1 disagrees with the fields (%2)")
                       .arg(QString::number(recordLength), QString::number(header.Layout.RecordLength)));
    // Comes last because it needs the record length of the finished layout.
    CheckRecordsFit(header, fileSize);
    return header;
}

// For callers that want a complete header: when the memo knew the layout, it is copied into the
// result, otherwise ParseHeader has already put it there.
TDbfHeader dbf::THeaderMemo::Parse(const QByteArray& file, qint64 fileSize, const std::vector<TDbfFieldDef>* likely)
{
    std::shared_ptr<const TDbfLayout> known;
    TDbfHeader header = Parse(file, fileSize, likely, known);
    if (known)
        header.Layout = *known;
    return header;
}

// Compares the header's bytes from LengthAt on with those of the last header parsed. Version, date
// and count lie before that and are read anew, so a file that merely gained records still matches.
// On a match the layout comes through `layout` and the header's own is empty; otherwise it is the
// other way round.
TDbfHeader dbf::THeaderMemo::Parse(const QByteArray& file, qint64 fileSize, const std::vector<TDbfFieldDef>* likely,
                                   std::shared_ptr<const TDbfLayout>& layout)
{
    // Null tells the caller that the header carries its own layout, so a value from an earlier
    // call must not remain.
    layout.reset();
    // (The remembered header's length is at least FieldsStart + 1.)
    const qint64 held = std::min<qint64>(file.size(), fileSize);
    const int length = FHeader.HeaderLength;
    // The order matters: without FLayout nothing is remembered, and `held >= length` covers the
    // reads after it. The version lies outside the compared bytes and is therefore tested by
    // itself.
    if (FLayout && held >= length && GetWord(file, LengthAt) == length &&
        (quint8(file[0]) == VersionLevel7 || quint8(file[0]) == VersionLevel7Memo) &&
        std::memcmp(file.constData() + LengthAt, FBytes.constData(), size_t(length - LengthAt)) == 0) {
        // A cheap copy, since the remembered header is kept without its fields.
        TDbfHeader header = FHeader;
        ReadVersionDateAndCount(file, header);
        header.Layout.RecordLength = FLayout->RecordLength; // for the check alone
        CheckRecordsFit(header, fileSize);
        // Emptied again, so that the borrowed record length is not mistaken for a layout.
        header.Layout = TDbfLayout();
        layout = FLayout;
        return header;
    }
    // If this raises, the memo still holds the previous header unchanged.
    TDbfHeader header = ParseHeader(file, fileSize, likely);
    // Dropped first and set again last: should something raise in between, the memo counts as
    // empty instead of pairing new bytes with an old layout.
    FLayout.reset();
    // Starts at LengthAt, so its first byte is byte 8 of the file, just as the comparison above
    // expects.
    FBytes = file.mid(LengthAt, header.HeaderLength - LengthAt);
    FHeader = header;
    FHeader.Layout = TDbfLayout();
    FLayout = std::make_shared<const TDbfLayout>(header.Layout);
    return header;
}

// The casts keep bytes from 0x80 up from being sign-extended into the result. The bytes 61 01 give
// 0x0161, that is 353. The caller makes sure that both bytes exist.
quint16 dbf::GetWord(const QByteArray& bytes, int at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

// Each byte is widened to an unsigned 32-bit number before the shift, so the top byte is not
// shifted into the sign of an int.
quint32 dbf::GetLong(const QByteArray& bytes, int at)
{
    return quint32(quint8(bytes[at])) | (quint32(quint8(bytes[at + 1])) << 8) | (quint32(quint8(bytes[at + 2])) << 16) |
           (quint32(quint8(bytes[at + 3])) << 24);
}

// Writes three bytes. The year is held within what one byte can store, 1900 to 2155: 1850 is
// written as 0 and 2200 as 255.
void dbf::PutDate(char* at, const QDate& date)
{
    at[0] = char(qBound(0, date.year() - 1900, 255));
    at[1] = char(date.month());
    at[2] = char(date.day());
}

// Four bytes, low byte first, the order GetLong reads: 258 becomes 02 01 00 00.
void dbf::PutRecordCount(char* at, quint32 count)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char((count >> (8 * i)) & 0xFF);
}

// Gives one byte for each UTF-16 unit, so the result is as long as the text. What the code page
// lacks becomes a question mark, which cannot be turned back.
QByteArray dbf::ToCodePage(const QString& text)
{
    // The reverse of Cp1252High, built on the first call. It leads for instance from U+20AC to the
    // byte 0x80.
    static const QHash<char16_t, char> high = [] {
        QHash<char16_t, char> map;
        for (int i = 0; i < int(Cp1252High.size()); ++i)
            map.insert(Cp1252High[size_t(i)], char(0x80 + i));
        return map;
    }();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unicode = c.unicode();
        // These units have the same number in the code page; those in 0x80 to 0x9F go through the
        // table like any other.
        if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF))
            bytes.append(char(unicode));
        else
            bytes.append(high.value(unicode, '?'));
    }
    return bytes;
}

QString dbf::FromCodePage(const char* data, int size)
{
    // Bytes outside 0x80..0x9F are their own code points, as in Latin-1.
    if (std::none_of(data, data + size, [](char c) { return quint8(c) >= 0x80 && quint8(c) < 0xA0; }))
        return QString::fromLatin1(data, size);
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < size; ++i) {
        const quint8 byte = quint8(data[i]);
        out[i] = (byte >= 0x80 && byte < 0xA0) ? QChar(Cp1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

namespace {

// Copied instead of read through a cast pointer, because a field may start at any address.
quint64 Word(const char* data)
{
    quint64 word;
    std::memcpy(&word, data, sizeof word);
    return word;
}

// Eight blanks, the same in either byte order.
constexpr quint64 Blanks = 0x2020202020202020ull;
// The top bit of each byte: a word that has none of them set is plain ASCII.
constexpr quint64 HighBits = 0x8080808080808080ull;

} // namespace

// Writes exactly `size` characters to `out` and trims nothing; callers pass the length of the
// trimmed text.
void dbf::DecodeCodePage(const char* data, int size, char16_t* out)
{
    // Plain ASCII is only widened, sixteen or eight bytes at a time.
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // A block with an upper-half byte is left to the loops below, which also take everything
        // after it.
        if (_mm_movemask_epi8(bytes) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i + 8 <= size && (Word(data + i) & HighBits) == 0; i += 8)
        for (int k = 0; k < 8; ++k)
            out[i + k] = char16_t(quint8(data[i + k]));
    // The remainder, or all from the first group of eight that is not plain ASCII, goes through
    // the table byte by byte.
    for (; i < size; ++i) {
        const quint8 byte = quint8(data[i]);
        out[i] = (byte >= 0x80 && byte < 0xA0) ? Cp1252High[byte - 0x80] : char16_t(byte);
    }
}

// Drops blanks and NULs from the end and leaves those at the front or inside: "A B  " in five
// bytes has the length 3. A field of padding alone gives 0.
int dbf::TrimmedTextLength(int fieldLength, const char* data)
{
#if defined(__SSE2__)
    if (fieldLength >= 16) {
        // Sixteen bytes at a time from the end (the first block may overlap
        // the one after it): the last byte that is no blank or NUL.
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i zero = _mm_setzero_si128();
        // The first block ends with the field. For 20 bytes the blocks start at 4 and then at 0.
        int at = fieldLength - 16;
        for (;;) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            const unsigned padding =
                unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, blank), _mm_cmpeq_epi8(bytes, zero))));
            const unsigned text = ~padding & 0xFFFFu;
            // The highest set bit is the last text byte of the block. In a block at 4 with bit 2
            // the highest, 29 zeros lead, and 4 + 32 - 29 gives the length 7.
            if (text != 0)
                return at + 32 - __builtin_clz(text);
            if (at == 0)
                return 0;
            // Held at 0 so as not to read before the field; the bytes read twice are already known
            // to be padding.
            at = std::max(0, at - 16);
        }
    }
#endif
    int size = fieldLength;
    // Quick steps over blanks alone; a word with a NUL in it is left to the loop below, which
    // knows both kinds of padding.
    while (size >= 8 && Word(data + size - 8) == Blanks)
        size -= 8;
    while (size > 0 && (data[size - 1] == ' ' || data[size - 1] == '\0'))
        --size;
    return size;
}

// `out` needs room for the whole field, not just for its text, since the long form stores whole
// blocks that may include padding.
int dbf::DecodeCharacterField(int fieldLength, const char* data, char16_t* out)
{
#if defined(__SSE2__)
    if (fieldLength >= 16)
        return simd::DecodeLongField(fieldLength, data, out);
#endif
    const int size = TrimmedTextLength(fieldLength, data);
    DecodeCodePage(data, size, out);
    return size;
}

// Avoids the byte loops for short fields by loading 16 bytes of the record at once, if the record
// has them. `after` counts from the field's first byte. `out` must hold at least 16 characters
// even for a shorter field, because a full block may be stored.
int dbf::DecodeCharacterFieldInRecord(int fieldLength, const char* data, int before, int after, char16_t* out)
{
#if defined(__SSE2__)
    using namespace dbf::simd;
    if (fieldLength >= 16)
        return DecodeLongField(fieldLength, data, out);
    if (after >= 16) // the bytes after the field are read along
        return DecodeShortLanes(fieldLength, Load(data), out);
    // For a short field near the end of the record: with 5 bytes of its own and 11 before it, the
    // 16 bytes ending with the field still lie inside the record.
    if (before + fieldLength >= 16) // the bytes before the field are read along
        return DecodeShortLanes(fieldLength, dbf::ShortFieldBehind(fieldLength, data), out);
#else
    Q_UNUSED(before);
    Q_UNUSED(after);
#endif
    // Too few bytes on either side, or no SSE2: nothing but the field itself is read.
    return DecodeCharacterField(fieldLength, data, out);
}

namespace {

int TrimmedLength(const TDbfFieldDef& field, const char* data)
{
    return dbf::TrimmedTextLength(field.Length, data);
}

// A logical field's byte: 1 true, 0 false, -1 null.
int LogicalByte(char c)
{
    switch (c) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
        return 1;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
        return 0;
    }
    // Anything else, blanks and question marks included, counts as null.
    return -1;
}

// An integer field's raw word; 0 is null.
quint32 IntegerWord(const char* data)
{
    // High byte first, the opposite of the words in the header.
    quint32 raw = 0;
    for (int i = 0; i < 4; ++i)
        raw = (raw << 8) | quint8(data[i]);
    return raw;
}

} // namespace

// Takes the direct way to the text that DecodeValue's result would give through toString, with a
// null text for null. A change to one of the two has to be made in the other as well.
QString dbf::DecodeText(const TDbfFieldDef& field, const char* data)
{
    switch (field.Type) {
    case ftLogical: {
        const int flag = LogicalByte(data[0]);
        return flag < 0 ? QString() : flag ? QStringLiteral("true") : QStringLiteral("false");
    }
    case ftInteger: {
        const quint32 raw = IntegerWord(data);
        // The sign bit is stored inverted: 80 00 00 05 is 5 and 7F FF FF FF is -1.
        return raw == 0 ? QString() : QString::number(qint32(raw ^ 0x80000000u));
    }
    case ftCharacter: {
        const int size = TrimmedLength(field, data);
        return size == 0 ? QString() : FromCodePage(data, size);
    }
    default: {
        const QString text = FromCodePage(data, field.Length).trimmed();
        return text.isEmpty() ? QString() : text;
    }
    }
}

namespace {

// The character a byte of the code page stands for.
char16_t CodePageChar(char c)
{
    const quint8 byte = quint8(c);
    return (byte >= 0x80 && byte < 0xA0) ? Cp1252High[byte - 0x80] : char16_t(byte);
}

// A multiplicative hash over the UTF-16 code units, four at a time, closed
// by the text's length so that the texts of consecutive fields do not run
// into each other.
constexpr quint64 HashMultiplier = 0x9E3779B97F4A7C15ull;

// Multiplication carries differences towards the high bits; the shift brings them back down, where
// they affect the next step.
std::size_t MixWord(std::size_t hash, quint64 word)
{
    hash = (hash ^ word) * HashMultiplier;
    return hash ^ (hash >> 29);
}

// TextHash and FieldTextHash both end here, so a field and a text with the same characters get the
// same hash for the same seed.
std::size_t HashUnits(const char16_t* units, qsizetype size, std::size_t seed)
{
    std::size_t hash = seed;
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        quint64 word;
        std::memcpy(&word, units + i, sizeof word);
        hash = MixWord(hash, word);
    }
    // Up to three units are left over and the rest of the word stays zero. Ten units make two full
    // words and a tail of two.
    quint64 tail = 0;
    if (size > i)
        std::memcpy(&tail, units + i, size_t(size - i) * sizeof(char16_t));
    // The low 16 bits of the length go to the top of the word, which a tail of at most three units
    // leaves free on a little-endian machine. Mixing the length in also tells an empty text from
    // no text at all.
    return MixWord(hash, tail ^ (quint64(quint16(size)) << 48) ^ (quint64(size) >> 16));
}

} // namespace

std::size_t dbf::TextHash(QStringView text, std::size_t seed)
{
    return HashUnits(text.utf16(), text.size(), seed);
}

// Equals TextHash of the decoded text, without building a string for character fields.
std::size_t dbf::FieldTextHash(const TDbfFieldDef& field, const char* data, std::size_t seed)
{
    if (field.Type != ftCharacter)
        return TextHash(DecodeText(field, data), seed);
    const int size = TrimmedLength(field, data);
    // Character fields have at most 255 bytes, so the units fit on the stack and nothing is
    // allocated.
    QVarLengthArray<char16_t, 256> units(size);
    DecodeCodePage(data, size, units.data());
    return HashUnits(units.constData(), size, seed);
}

// A null field equals an empty text, as its decoded text is empty too.
bool dbf::FieldTextEquals(const TDbfFieldDef& field, const char* data, QStringView text)
{
    if (field.Type != ftCharacter)
        return DecodeText(field, data) == text;
    return CharacterTextEquals(field.Length, data, text);
}

bool dbf::CharacterTextEquals(int fieldLength, const char* data, QStringView text)
{
    // The decoded text has no trailing blanks or NULs, and the field holds
    // the text, then only those.
    const qsizetype size = text.size();
    if (size > fieldLength)
        return false;
    const char16_t* units = text.utf16();
    // Decoding removes such an ending, so "AB " equals no field, not even one that holds these
    // very bytes.
    if (size > 0 && (units[size - 1] == u' ' || units[size - 1] == u'\0'))
        return false;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        if (_mm_movemask_epi8(bytes) != 0)
            break; // a byte of the upper half: compared one by one
        const __m128i low = _mm_cmpeq_epi16(_mm_unpacklo_epi8(bytes, zero),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i)));
        const __m128i high = _mm_cmpeq_epi16(_mm_unpackhi_epi8(bytes, zero),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8)));
        // Both halves must agree in all their lanes; a single difference decides the answer.
        if (_mm_movemask_epi8(_mm_and_si128(low, high)) != 0xFFFF)
            return false;
    }
#endif
    // Takes the remainder and everything from a block with an upper-half byte on, translating each
    // byte through the code page.
    for (; i < size; ++i)
        if (CodePageChar(data[i]) != units[i])
            return false;
    // What follows the text must be padding. Against "AB", a field holding "ABC" leaves "C" here
    // and does not match.
    return TrimmedTextLength(fieldLength - int(size), data + size) == 0;
}

bool dbf::DecodeLogical(const TDbfFieldDef& field, const char* data)
{
    if (field.Type == ftLogical)
        return LogicalIsTrue(data[0]);
    // Other types follow the conversion rules of QVariant; a null field gives false.
    return DecodeValue(field, data).toBool();
}

qint32 dbf::DecodeInteger(const TDbfFieldDef& field, const char* data)
{
    if (field.Type == ftInteger)
        return IntegerOf(data);
    // Null, and text that is not a whole number, give 0, so the result alone does not tell them
    // from a stored 0.
    return DecodeValue(field, data).toInt();
}

// Null comes as an invalid QVariant. A character field of padding alone is null, so an empty text
// and null cannot be told apart once stored. Numbers and dates come as their trimmed text, not as
// double or QDate.
QVariant dbf::DecodeValue(const TDbfFieldDef& field, const char* data)
{
    switch (field.Type) {
    case ftLogical: {
        const int flag = LogicalByte(data[0]);
        if (flag < 0)
            return {};
        return flag > 0;
    }
    case ftInteger: {
        const quint32 raw = IntegerWord(data);
        if (raw == 0)
            return {};
        return qint32(raw ^ 0x80000000u);
    }
    case ftCharacter: {
        const int size = TrimmedLength(field, data);
        if (size == 0)
            return {};
        return FromCodePage(data, size);
    }
    default: {
        const QString text = FromCodePage(data, field.Length).trimmed();
        if (text.isEmpty())
            return {};
        return text;
    }
    }
}

// Integers need zero bytes, since four blanks would read as a number; in the other types blanks
// stand for null.
void dbf::EncodeNull(const TDbfFieldDef& field, char* data)
{
    std::fill(data, data + field.Length, field.Type == ftInteger ? '\0' : ' ');
}

// Fills exactly the field's length. A value that does not fit raises before the first byte is
// written, so the field then keeps what it held.
void dbf::EncodeValue(const TDbfFieldDef& field, char* data, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        EncodeNull(field, data);
        return;
    }
    const bool isText = value.typeId() == QMetaType::QString;
    switch (field.Type) {
    case ftLogical: {
        bool flag = false;
        if (isText) {
            // Case and surrounding blanks do not matter: " yes " is true. Text outside the two
            // lists raises instead of counting as false.
            const QString text = value.toString().trimmed().toUpper();
            if (text.isEmpty()) {
                EncodeNull(field, data);
                return;
            }
            if (text == u"T" || text == u"Y" || text == u"TRUE" || text == u"YES")
                flag = true;
            else if (text == u"F" || text == u"N" || text == u"FALSE" || text == u"NO")
                flag = false;
            else
                FailValue(field, QStringLiteral("'%1' is not a valid boolean value").arg(value.toString()));
        } else {
            // Other kinds of values follow QVariant's toBool, so a number other than zero is true.
            flag = value.toBool();
        }
        data[0] = flag ? 'T' : 'F';
        return;
    }
    case ftInteger: {
        qint64 number = 0;
        bool ok = true;
        if (isText) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty()) {
                EncodeNull(field, data);
                return;
            }
            number = text.toLongLong(&ok);
        } else if (value.typeId() == QMetaType::Bool) {
            number = value.toBool() ? 1 : 0;
        } else if (value.typeId() == QMetaType::Double) {
            const double real = value.toDouble();
            // A fraction is refused, not rounded: 3.0 is stored as 3, while 3.5 raises.
            ok = real == double(qint64(real));
            number = qint64(real);
        } else {
            number = value.toLongLong(&ok);
        }
        // The number is held in 64 bits up to here, so 3000000000 is recognised as too large
        // before it would be narrowed.
        if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
            FailValue(field, QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
        // Inverting the sign bit and storing the high byte first makes the bytes sort like the
        // numbers: -1 becomes 7F FF FF FF and 5 becomes 80 00 00 05.
        const quint32 raw = quint32(qint32(number)) ^ 0x80000000u;
        for (int i = 0; i < 4; ++i)
            data[i] = char((raw >> (8 * (3 - i))) & 0xFF);
        return;
    }
    case ftCharacter: {
        // Booleans are spelled with a capital here, where QVariant's own toString would give
        // "true" and "false".
        const QString text = value.typeId() == QMetaType::Bool
                                 ? (value.toBool() ? QStringLiteral("True") : QStringLiteral("False"))
                                 : value.toString();
        // Text that is too long is cut without an error, unlike numbers and dates below. The cut
        // is made after the conversion, when one byte is one character.
        const QByteArray bytes = ToCodePage(text).left(field.Length);
        std::copy(bytes.begin(), bytes.end(), data);
        std::fill(data + bytes.size(), data + field.Length, ' ');
        return;
    }
    default: {
        // Numbers right-aligned, dates left-aligned; neither may be cut.
        const QByteArray bytes = ToCodePage(value.toString().trimmed());
        // Measured after trimming, so blanks around a number do not make it too long.
        if (bytes.size() > field.Length)
            FailValue(field, QStringLiteral("'%1' does not fit into %2 characters")
                                 .arg(value.toString(), QString::number(field.Length)));
        // Blanks the whole field first, so that the part the text does not cover is padding; an
        // empty text leaves the field null.
        EncodeNull(field, data);
        // "12.5" in a number field of 8 starts at byte 4; a date starts at byte 0.
        const int at = field.Type == ftDate ? 0 : field.Length - int(bytes.size());
        std::copy(bytes.begin(), bytes.end(), data + at);
        return;
    }
    }
}

// ---- TDbfTextKey ----

namespace {

// The byte of the code page that decodes to `c`; -1 for none.
int CodePageByte(char16_t c)
{
    // The reverse of CodePageChar. Unlike ToCodePage it gives no question mark for an unknown
    // character, as a key would then match fields that really hold one.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    const auto at = std::find(Cp1252High.begin(), Cp1252High.end(), c);
    return at == Cp1252High.end() ? -1 : 0x80 + int(at - Cp1252High.begin());
}

} // namespace

// Builds the bytes a field holding `text` would have, followed by blanks, so that fields can be
// compared without decoding. A text no field can hold sets FSize to -1, which Matches turns down
// at once.
void TDbfTextKey::PrepareAny(QStringView text)
{
    const qsizetype size = text.size();
    const char16_t* units = text.utf16();
    // Decoded texts never end in padding, and no field is longer than 255.
    if (size > 255 || (size > 0 && (units[size - 1] == u' ' || units[size - 1] == u'\0'))) {
        FSize = -1;
        return;
    }
    // The image below ends on a multiple of 16, at least 16 bytes past the text and not before
    // ShortImage: 20 characters give 64 bytes, 60 give 80. Matches depends on this margin.
    FSize = int(size);
    // Blanks first, as far as the image reaches, then the text over them.
    FImage = std::max(ShortImage, int((unsigned(FSize) + 31) / 16 * 16));
    int i = 0;
#if defined(__SSE2__)
    const __m128i blanks = _mm_set1_epi8(' ');
    // The four stores below cover exactly this many bytes, and being aligned stores they need
    // FBytes on a 16-byte boundary.
    static_assert(ShortImage == 64);
    _mm_store_si128(reinterpret_cast<__m128i*>(FBytes), blanks);
    _mm_store_si128(reinterpret_cast<__m128i*>(FBytes + 16), blanks);
    _mm_store_si128(reinterpret_cast<__m128i*>(FBytes + 32), blanks);
    _mm_store_si128(reinterpret_cast<__m128i*>(FBytes + 48), blanks);
    // Runs for texts of more than 48 characters; shorter ones have their whole image in the four
    // stores above.
    for (int at = ShortImage; at < FImage; at += 16)
        _mm_store_si128(reinterpret_cast<__m128i*>(FBytes + at), blanks);
    // Plain ASCII is only narrowed, eight characters at a time.
    for (; i + 8 <= size; i += 8) {
        // A unit below 0x80 has none of the bits of 0xFF80. This must be known before packing,
        // which would squeeze larger units into a wrong byte instead of failing.
        const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        if (_mm_movemask_epi8(
                _mm_cmpeq_epi16(_mm_and_si128(wide, _mm_set1_epi16(qint16(0xFF80))), _mm_setzero_si128())) != 0xFFFF)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(FBytes + i), _mm_packus_epi16(wide, wide));
    }
    // The last ones read along with some narrowed already, or of a text of
    // four to seven characters, its first and its last four.
    const __m128i notAscii = _mm_set1_epi16(qint16(0xFF80));
    const auto ascii = [&](__m128i wide) {
        return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(wide, notAscii), _mm_setzero_si128())) == 0xFFFF;
    };
    // For 13 characters the loop has done 8; this loads characters 5 to 12 and stores bytes 5 to 7
    // a second time with the same values. If the loop stopped early with eight or more left, this
    // does not apply.
    if (i < size && i + 8 > size && size >= 8) {
        const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + size - 8));
        if (ascii(wide)) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(FBytes + size - 8), _mm_packus_epi16(wide, wide));
            i = int(size);
        }
    } else if (size >= 4 && size < 8) {
        // With six characters these are characters 0 to 3 and 2 to 5; the two in the middle are
        // written twice, alike.
        quint64 head, tail;
        std::memcpy(&head, units, sizeof head);
        std::memcpy(&tail, units + size - 4, sizeof tail);
        const __m128i wide = _mm_set_epi64x(qint64(tail), qint64(head));
        if (ascii(wide)) {
            // The low eight bytes now hold the four characters of `head`, then the four of `tail`,
            // and are taken apart into two 32-bit words.
            const __m128i narrow = _mm_packus_epi16(wide, wide);
            const quint32 first = quint32(_mm_cvtsi128_si32(narrow));
            const quint32 last = quint32(_mm_cvtsi128_si32(_mm_srli_epi64(narrow, 32)));
            std::memcpy(FBytes, &first, sizeof first);
            std::memcpy(FBytes + size - 4, &last, sizeof last);
            i = int(size);
        }
    }
#else
    std::memset(FBytes, ' ', size_t(FImage));
#endif
    // Takes whatever the steps above left, which includes all characters outside ASCII.
    for (; i < size; ++i) {
        const char16_t unit = units[i];
        const int byte = unit < 0x80 ? int(unit) : CodePageByte(unit);
        if (byte < 0) {
            // No byte decodes to this character, so no field can hold the text; the bytes written
            // so far no longer matter.
            FSize = -1;
            return;
        }
        FBytes[i] = char(byte);
    }
}

// Whether the field holds the key's bytes and after them nothing but blanks or NULs.
bool TDbfTextKey::Matches(int fieldLength, const char* data) const
{
    // As an unsigned number -1 is larger than any field length, so one comparison refuses both an
    // unusable key and a text longer than the field.
    if (unsigned(FSize) > unsigned(fieldLength))
        return false;
#if defined(__SSE2__)
    if (fieldLength >= 16) {
        // Blocks of the field (the last one moved back to end with it)
        // against the text padded with blanks; beyond the image, after the
        // text, padding only.
        for (int i = 0;; i += 16) {
            // A field of 40 bytes is compared in blocks at 0, 16 and 24, so nothing past its end
            // is read.
            const int at = i + 16 <= fieldLength ? i : fieldLength - 16;
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            // The image reaches at least 16 bytes past the text, so a block that does not fit into
            // it starts after the text and has to be padding throughout.
            if (at + 16 <= FImage ? !BlockMatches(bytes, at, 0xFFFFu) : dbf::simd::PaddingLanes(bytes) != 0xFFFFu)
                return false;
            if (at + 16 == fieldLength)
                return true;
        }
    }
#endif
    // For fields shorter than 16 bytes, or without SSE2. FSize cannot be negative here, as the
    // first test has refused such keys.
    for (int i = 0; i < FSize; ++i)
        if (data[i] != FBytes[i])
            return false;
    for (int i = FSize; i < fieldLength; ++i)
        if (data[i] != ' ' && data[i] != '\0')
            return false;
    return true;
}
