#include "platform/dbase/Dbf.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <sys/file.h>

namespace {

// Takes the exclusive lock of an open file; false when another opener holds it.
bool LockExclusive(QFile& file)
{
    int result;
    do {
        result = ::flock(file.handle(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Reads up to `size` bytes at the file's position into `data`; answers how
// many were read (fewer at the end of the file or on an error, which the
// file then reports).
qsizetype ReadInto(QFile& file, char* data, qint64 size)
{
    const qint64 got = file.read(data, size);
    return got < 0 ? 0 : qsizetype(got);
}

} // namespace

// ---- TDbfRecord ----

TDbfRecord::TDbfRecord(std::shared_ptr<const TDbfLayout> layout, QByteArray bytes)
    : FLayout(std::move(layout)), FBytes(std::move(bytes))
{}

const TDbfFieldDef& TDbfRecord::CheckedField(int field) const
{
    if (field < 0 || field >= FieldCount())
        throw EDbfError(QString(),
                        QStringLiteral("field index %1 is beyond the table's %2 fields").arg(field).arg(FieldCount()));
    return FLayout->Fields[size_t(field)];
}

QVariant TDbfRecord::Value(int field) const
{
    const TDbfFieldDef& def = CheckedField(field);
    return dbf::DecodeValue(def, FBytes.constData() + FLayout->Offsets[size_t(field)]);
}

QString TDbfRecord::Text(int field) const
{
    const TDbfFieldDef& def = CheckedField(field);
    return dbf::DecodeText(def, FBytes.constData() + FLayout->Offsets[size_t(field)]);
}

bool TDbfRecord::Logical(int field) const
{
    const TDbfFieldDef& def = CheckedField(field);
    return dbf::DecodeLogical(def, FBytes.constData() + FLayout->Offsets[size_t(field)]);
}

qint32 TDbfRecord::Integer(int field) const
{
    const TDbfFieldDef& def = CheckedField(field);
    return dbf::DecodeInteger(def, FBytes.constData() + FLayout->Offsets[size_t(field)]);
}

void TDbfRecord::SetValue(int field, const QVariant& value)
{
    const TDbfFieldDef& def = CheckedField(field);
    // Encode into a scratch copy so a refused value leaves the record as it was.
    QByteArray bytes(def.Length, '\0');
    dbf::EncodeValue(def, bytes.data(), value);
    std::copy(bytes.begin(), bytes.end(), FBytes.data() + FLayout->Offsets[size_t(field)]);
}

// ---- TDbf ----

TDbf::TDbf() = default;

TDbf::TDbf(std::vector<TDbfFieldDef> fieldDefs) : FFieldDefs(std::move(fieldDefs)) {}

TDbf::~TDbf()
{
    Close();
}

void TDbf::SetTableName(const QString& fileName)
{
    if (fileName == FTableName)
        return;
    Close();
    FTableName = fileName;
}

void TDbf::CreateTable()
{
    Close();
    if (FFieldDefs.empty())
        throw EDbfError(FTableName, QStringLiteral("cannot be created: no fields are declared"));
    QByteArray header;
    try {
        const TDbfLayout layout = TDbfLayout::FromFields(FFieldDefs);
        header = dbf::BuildHeader(layout, FCreateLanguageID, QDate::currentDate(), 0);
    } catch (const EDbfError& error) {
        throw error.WithFile(FTableName);
    }
    header.append(dbf::EndOfFile);

    QFile file(FTableName);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw EDbfError(FTableName, QStringLiteral("cannot be created: %1").arg(file.errorString()));
    if (!LockExclusive(file))
        throw EDbfError(FTableName, QStringLiteral("cannot be created: it is in use"));
    if (!file.resize(0) || file.write(header) != header.size())
        throw EDbfError(FTableName, QStringLiteral("cannot be written: %1").arg(file.errorString()));
}

void TDbf::Open()
{
    if (Active())
        return;
    if (FTableName.isEmpty())
        throw EDbfError(FTableName, QStringLiteral("no table file is named"));
    if (!QFileInfo::exists(FTableName))
        throw EDbfError(FTableName, QStringLiteral("the file does not exist"));
    auto file = std::make_unique<QFile>(FTableName);
    if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw EDbfError(FTableName, QStringLiteral("cannot be opened: %1").arg(file->errorString()));
    if (!LockExclusive(*file))
        throw EDbfError(FTableName, QStringLiteral("cannot be opened: it is in use"));
    // Read no more than the header promises, so a large file of another kind
    // is refused without being read whole. The bytes are read once, into
    // the buffer the table keeps: the records stay where they were read.
    QByteArray content(dbf::HeaderSize, Qt::Uninitialized);
    content.resize(ReadInto(*file, content.data(), dbf::HeaderSize));
    const quint8 version = content.isEmpty() ? 0 : quint8(content[0]);
    if (content.size() == dbf::HeaderSize && (version == dbf::VersionLevel7 || version == dbf::VersionLevel7Memo)) {
        const qint64 headerLength = dbf::GetWord(content, 8);
        const qint64 recordLength = dbf::GetWord(content, 10);
        const qint64 count = dbf::GetLong(content, 4);
        const qint64 wanted =
            std::min(file->size(), std::max<qint64>(headerLength, dbf::HeaderSize) + count * recordLength);
        if (wanted > content.size()) {
            const qsizetype had = content.size();
            content.resize(qsizetype(wanted));
            content.resize(had + ReadInto(*file, content.data() + had, wanted - had));
        }
    }
    if (file->error() != QFileDevice::NoError)
        throw EDbfError(FTableName, QStringLiteral("cannot be read: %1").arg(file->errorString()));
    TDbfHeader header;
    try {
        header = dbf::ParseHeader(content);
    } catch (const EDbfError& error) {
        throw error.WithFile(FTableName);
    }
    // The header stays in front of the records; only the records count.
    content.truncate(header.HeaderLength + qsizetype(header.RecordCount) * header.Layout.RecordLength);
    FRecords = std::move(content);
    FRecordsStart = header.HeaderLength;
    FLayout = std::make_shared<const TDbfLayout>(header.Layout);
    FHeader = std::move(header);
    FDateStamped = false;
    FFile = std::move(file);
    FTexts.Reset(FLayout.get());
}

void TDbf::Close()
{
    FFile.reset(); // closing the file releases its lock
    FHeader = TDbfHeader();
    FLayout.reset();
    FRecords.clear();
    FRecordsStart = 0;
    FTexts.Reset(nullptr);
}

void TDbf::CheckActive() const
{
    if (!Active())
        throw EDbfError(FTableName, QStringLiteral("the table is not open"));
}

int TDbf::FieldCount() const
{
    return FLayout ? int(FLayout->Fields.size()) : 0;
}

const TDbfFieldDef& TDbf::Field(int field) const
{
    CheckActive();
    if (field < 0 || field >= FieldCount())
        throw EDbfError(FTableName,
                        QStringLiteral("field index %1 is beyond the table's %2 fields").arg(field).arg(FieldCount()));
    return FLayout->Fields[size_t(field)];
}

void TDbf::CheckRecordNumber(int record) const
{
    CheckActive();
    if (record < 0 || record >= RecordCount())
        throw EDbfError(FTableName, QStringLiteral("record %1 does not exist").arg(record));
}

TDbf::TFieldAt TDbf::FieldAt(int record, int field) const
{
    CheckRecordNumber(record);
    const TDbfFieldDef& def = Field(field);
    return {def, RecordData(record) + FLayout->Offsets[size_t(field)]};
}

bool TDbf::IsDeleted(int record) const
{
    CheckRecordNumber(record);
    return RecordData(record)[0] == dbf::RecordDeleted;
}

QVariant TDbf::Value(int record, int field) const
{
    const TFieldAt at = FieldAt(record, field);
    return dbf::DecodeValue(at.Def, at.Data);
}

QString TDbf::Text(int record, int field) const
{
    const TFieldAt at = FieldAt(record, field);
    if (FTexts.Keeps(field))
        return FTexts.Text(record, RecordData(record), field);
    return dbf::DecodeText(at.Def, at.Data);
}

bool TDbf::Logical(int record, int field) const
{
    const TFieldAt at = FieldAt(record, field);
    return dbf::DecodeLogical(at.Def, at.Data);
}

qint32 TDbf::Integer(int record, int field) const
{
    const TFieldAt at = FieldAt(record, field);
    return dbf::DecodeInteger(at.Def, at.Data);
}

bool TDbf::TextEquals(int record, int field, QStringView text) const
{
    const TFieldAt at = FieldAt(record, field);
    if (FTexts.Keeps(field))
        return FTexts.Equals(record, RecordData(record), field, text);
    return dbf::FieldTextEquals(at.Def, at.Data, text);
}

std::size_t TDbf::RecordTextHash(int record, int field, std::size_t seed) const
{
    if (FTexts.Keeps(field))
        return FTexts.Hash(record, RecordData(record), field, seed);
    return dbf::FieldTextHash(FLayout->Fields[size_t(field)], RecordData(record) + FLayout->Offsets[size_t(field)],
                              seed);
}

QString TDbf::OtherRecordText(int record, int field) const
{
    return dbf::DecodeText(FLayout->Fields[size_t(field)], RecordData(record) + FLayout->Offsets[size_t(field)]);
}

const char* TDbf::RecordBytes(int record) const
{
    CheckRecordNumber(record);
    return RecordData(record);
}

const TDbfLayout& TDbf::Layout() const
{
    CheckActive();
    return *FLayout;
}

TDbfRecord TDbf::Record(int record) const
{
    CheckRecordNumber(record);
    return TDbfRecord(FLayout, QByteArray(RecordData(record), FLayout->RecordLength));
}

TDbfRecord TDbf::NewRecord() const
{
    CheckActive();
    QByteArray bytes(FLayout->RecordLength, ' ');
    for (size_t i = 0; i < FLayout->Fields.size(); ++i)
        dbf::EncodeNull(FLayout->Fields[i], bytes.data() + FLayout->Offsets[i]);
    return TDbfRecord(FLayout, bytes);
}

void TDbf::CheckRecordShape(const TDbfRecord& record) const
{
    CheckActive();
    if (record.FLayout != FLayout || record.FBytes.size() != FLayout->RecordLength)
        throw EDbfError(FTableName, QStringLiteral("a record of another table cannot be written here"));
}

void TDbf::WriteAt(qint64 position, const QByteArray& bytes)
{
    if (!FFile->seek(position) || FFile->write(bytes) != bytes.size())
        throw EDbfError(FTableName, QStringLiteral("cannot be written: %1").arg(FFile->errorString()));
}

void TDbf::StampDate()
{
    if (FDateStamped)
        return;
    QByteArray date(3, '\0');
    dbf::PutDate(date.data(), QDate::currentDate());
    WriteAt(1, date);
    FDateStamped = true;
}

void TDbf::WriteRecord(int recordNumber, const TDbfRecord& record)
{
    CheckRecordNumber(recordNumber);
    CheckRecordShape(record);
    StampDate();
    const qint64 offset = qint64(recordNumber) * FLayout->RecordLength;
    WriteAt(FHeader.HeaderLength + offset, record.FBytes);
    std::copy(record.FBytes.begin(), record.FBytes.end(), FRecords.data() + FRecordsStart + offset);
    FTexts.Changed(recordNumber);
}

int TDbf::AppendRecord(const TDbfRecord& record)
{
    CheckRecordShape(record);
    const int recordNumber = RecordCount();
    const quint32 count = FHeader.RecordCount + 1;
    // The record and the end marker first, then the count: a file whose
    // second write fails still reads as it was.
    QByteArray bytes = record.FBytes;
    bytes.append(dbf::EndOfFile);
    WriteAt(FHeader.HeaderLength + qint64(recordNumber) * FLayout->RecordLength, bytes);
    QByteArray stamp(7, '\0');
    dbf::PutDate(stamp.data(), QDate::currentDate());
    dbf::PutRecordCount(stamp.data() + 3, count);
    WriteAt(1, stamp);
    FDateStamped = true;
    FRecords.append(record.FBytes);
    FHeader.RecordCount = count;
    FTexts.Changed(recordNumber);
    return recordNumber;
}

void TDbf::DeleteRecord(int recordNumber)
{
    CheckRecordNumber(recordNumber);
    StampDate();
    const qint64 offset = qint64(recordNumber) * FLayout->RecordLength;
    WriteAt(FHeader.HeaderLength + offset, QByteArray(1, dbf::RecordDeleted));
    FRecords[FRecordsStart + offset] = dbf::RecordDeleted;
}
