#include "platform/dbase/Dbf.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TDbfWriteGate WriteGate;

// The largest record buffer a closed table keeps for its next file.
constexpr qsizetype KeptBufferLimit = 16 * 1024 * 1024;

// Takes the exclusive lock of an open file; false when another opener holds it.
bool LockExclusive(int fd)
{
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Reads up to `size` bytes at `at` of the file into `data`; answers how
// many were read (fewer at the end of the file or on an error, whose errno
// is then left in `error`). The file's position does not move.
qsizetype ReadAt(const TDbfFileHandle& file, qint64 at, char* data, qint64 size, int& error)
{
    qint64 got = 0;
    while (got < size) {
        const ssize_t part = ::pread(file.Get(), data + got, size_t(size - got), off_t(at + got));
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0)
            error = errno;
        if (part <= 0)
            break;
        got += part;
    }
    return qsizetype(got);
}

// Grows `content` to `size` bytes for a read to fill. Memory the buffer did
// not have before is mapped in one call: the read would otherwise take a page
// fault for every page it fills, and where faults are slow (a virtual machine)
// those cost several times the read itself. (The first open of a project in
// a program reads into fresh memory; a reopen reads into the kept buffer.)
void GrowForRead(QByteArray& content, qint64 size)
{
    const qsizetype had = content.capacity();
    content.resize(qsizetype(size));
#ifdef MADV_POPULATE_WRITE
    constexpr qint64 MinPrepared = 16 * 1024;
    if (size > had && size - had >= MinPrepared) {
        const auto page = quintptr(::sysconf(_SC_PAGESIZE));
        const quintptr from = (quintptr(content.data()) + quintptr(had) + page - 1) & ~(page - 1);
        const quintptr to = (quintptr(content.data()) + quintptr(size)) & ~(page - 1);
        if (to > from)
            ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE); // a hint: failure is harmless
    }
#endif
}

// Reads once at `at` (one call, repeated only when interrupted): answers
// how many bytes came, which may be fewer than asked; 0 at the end of the
// file or on an error, whose errno is then left in `error`.
qsizetype ReadOnceAt(const TDbfFileHandle& file, qint64 at, char* data, qint64 size, int& error)
{
    for (;;) {
        const ssize_t part = ::pread(file.Get(), data, size_t(size), off_t(at));
        if (part >= 0)
            return qsizetype(part);
        if (errno != EINTR) {
            error = errno;
            return 0;
        }
    }
}

qint64 FileSizeOf(const TDbfFileHandle& file)
{
    struct stat status
    {};
    return ::fstat(file.Get(), &status) == 0 ? qint64(status.st_size) : 0;
}

// Opens a table file for reading and writing and takes its exclusive lock.
// A missing file is never created; `missing` (when given) tells that
// failure from the others.
TDbfFileHandle OpenLocked(const QString& fileName, bool* missing = nullptr)
{
    if (fileName.isEmpty())
        throw EDbfError(fileName, QStringLiteral("no table file is named"));
    const QByteArray path = QFile::encodeName(fileName);
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (!QFileInfo::exists(fileName)) {
            if (missing)
                *missing = true;
            throw EDbfError(fileName, QStringLiteral("the file does not exist"));
        }
        throw EDbfError(fileName, QStringLiteral("cannot be opened: %1").arg(qt_error_string(error)));
    }
    TDbfFileHandle file(fd);
    if (!LockExclusive(fd))
        throw EDbfError(fileName, QStringLiteral("cannot be opened: it is in use"));
    return file;
}

// The bytes of an open table file from its start: the header and, with
// `records`, every record the header promises, read into `buffer` (whose
// allocation is used when it is large enough). No more is kept than that.
// The first read takes the header and, for a table of usual size, its
// records with it (up to FirstReadSize, or all the buffer can hold); only a
// larger table needs a second read. A large file of another kind is
// refused after that first read, without being read whole.
//
// A buffer kept from an earlier file is filled in one read without asking
// the file's size first: when the header shows that read holds the whole
// table, the size does not matter. Only a table the first read did not
// hold, or a file that ended before its header, asks for its size, which
// then bounds what is read. (A fresh buffer asks first, so that it is
// grown, and its pages made, for exactly the file.)
struct TFileStart
{
    QByteArray Bytes;
    qint64 FileSize = -1; // -1: not asked
};

constexpr qint64 FirstReadSize = 64 * 1024;
constexpr qint64 FirstHeaderReadSize = 4 * 1024;

TFileStart ReadFileStart(const TDbfFileHandle& file, const QString& fileName, bool records, QByteArray buffer)
{
    TFileStart start;
    start.Bytes = std::move(buffer);
    const auto fileSize = [&] {
        if (start.FileSize < 0)
            start.FileSize = FileSizeOf(file);
        return start.FileSize;
    };
    int error = 0;
    QByteArray& content = start.Bytes;
    if (records && content.capacity() >= dbf::HeaderSize) {
        const qint64 first = content.capacity();
        GrowForRead(content, first);
        content.resize(ReadOnceAt(file, 0, content.data(), first, error));
        if (content.size() < dbf::HeaderSize && error == 0) { // a tiny file, or a read cut short
            const qsizetype had = content.size();
            content.resize(dbf::HeaderSize);
            content.resize(had + ReadAt(file, had, content.data() + had, dbf::HeaderSize - had, error));
        }
    } else {
        const qint64 reach = records ? std::max<qint64>(FirstReadSize, content.capacity()) : FirstHeaderReadSize;
        const qint64 first = std::max<qint64>(dbf::HeaderSize, std::min(fileSize(), reach));
        GrowForRead(content, first);
        content.resize(ReadAt(file, 0, content.data(), first, error));
    }
    const quint8 version = content.isEmpty() ? 0 : quint8(content[0]);
    if (content.size() >= dbf::HeaderSize && (version == dbf::VersionLevel7 || version == dbf::VersionLevel7Memo)) {
        const qint64 headerLength = std::max<qint64>(dbf::GetWord(content, 8), dbf::HeaderSize);
        const qint64 recordLength = dbf::GetWord(content, 10);
        const qint64 count = dbf::GetLong(content, 4);
        qint64 wanted = records ? headerLength + count * recordLength : headerLength;
        if (wanted > content.size())
            wanted = std::min(fileSize(), wanted);
        else if (start.FileSize >= 0)
            wanted = std::min(start.FileSize, wanted);
        if (wanted > content.size()) {
            const qsizetype had = content.size();
            GrowForRead(content, wanted);
            content.resize(had + ReadAt(file, had, content.data() + had, wanted - had, error));
        } else {
            content.truncate(qsizetype(std::max<qint64>(wanted, dbf::HeaderSize)));
        }
    } else {
        content.truncate(dbf::HeaderSize);
    }
    if (error != 0)
        throw EDbfError(fileName, QStringLiteral("cannot be read: %1").arg(qt_error_string(error)));
    return start;
}

} // namespace

void SetDbfWriteGate(const TDbfWriteGate& gate)
{
    WriteGate = gate;
}

// ---- TDbfFileHandle ----

void TDbfFileHandle::Close()
{
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
}

// ---- TDbfRecord ----

TDbfRecord::TDbfRecord(std::shared_ptr<const TDbfLayout> layout, QByteArray bytes)
    : FLayout(std::move(layout)), FBytes(std::move(bytes))
{}

const TDbfFieldDef& TDbfRecord::CheckedField(int field) const
{
    if (field < 0 || field >= FieldCount())
        throw EDbfError(QString(), QStringLiteral("field index %1 is beyond the table's %2 fields")
                                       .arg(QString::number(field), QString::number(FieldCount())));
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
    if (FAhead && FAhead->FileName == FTableName)
        CloseAhead(); // the file is replaced, and its lock would refuse that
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

    const auto fail = [this](const QString& reason) {
        const EDbfError error(FTableName, reason);
        if (WriteGate.Failed)
            WriteGate.Failed(FTableName, error.Message());
        throw error;
    };
    if (const int refused = WriteGate.Before ? WriteGate.Before(FTableName, -1, 0, -1, nullptr) : 0; refused != 0)
        fail(QStringLiteral("cannot be created: %1").arg(qt_error_string(refused)));
    QFile file(FTableName);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        fail(QStringLiteral("cannot be created: %1").arg(file.errorString()));
    if (!LockExclusive(file.handle()))
        fail(QStringLiteral("cannot be created: it is in use"));
    if (!file.resize(0) || file.write(header) != header.size())
        fail(QStringLiteral("cannot be written: %1").arg(file.errorString()));
}

void TDbf::Open()
{
    if (Active())
        return;
    if (FAhead && FAhead->FileName == FTableName) {
        const std::unique_ptr<TAhead> ahead = std::move(FAhead);
        Adopt(std::move(ahead->File), std::move(ahead->Bytes), std::move(ahead->Header));
        return;
    }
    TDbfFileHandle file = OpenLocked(FTableName);
    // The bytes are read once, into the buffer the table keeps (the one it
    // kept from its last file when that is large enough): the records stay
    // where they were read.
    TDbfHeader header;
    std::shared_ptr<const TDbfLayout> known;
    QByteArray content = ReadTable(file, FTableName, std::move(FRecords), header, &known);
    Adopt(std::move(file), std::move(content), std::move(header), std::move(known));
}

QByteArray TDbf::ReadTable(const TDbfFileHandle& file, const QString& fileName, QByteArray buffer, TDbfHeader& header,
                           std::shared_ptr<const TDbfLayout>* known)
{
    QByteArray content = ReadFileStart(file, fileName, true, std::move(buffer)).Bytes;
    try {
        header = known ? FHeaderMemo.Parse(content, content.size(), &FFieldDefs, *known)
                       : FHeaderMemo.Parse(content, content.size(), &FFieldDefs);
    } catch (const EDbfError& error) {
        throw error.WithFile(fileName);
    }
    // The header stays in front of the records; only the records count.
    const int recordLength = known && *known ? (*known)->RecordLength : header.Layout.RecordLength;
    content.truncate(header.HeaderLength + qsizetype(header.RecordCount) * recordLength);
    return content;
}

void TDbf::Adopt(TDbfFileHandle file, QByteArray content, TDbfHeader header, std::shared_ptr<const TDbfLayout> known)
{
    FRecords = std::move(content);
    FRecordsStart = header.HeaderLength;
    // The known layout is taken as it is while nothing but the memo holds
    // it (no record or reader of an earlier open, which tell their table's
    // layout by its place); else, as a header's own, it is a new one.
    if (known && known.use_count() == 2)
        FLayout = std::move(known);
    else
        FLayout = std::make_shared<const TDbfLayout>(known ? TDbfLayout(*known) : std::move(header.Layout));
    FHeader = std::move(header);
    FDateStamped = false;
    FFile = std::move(file);
    FTexts.Reset(FLayout.get(), int(FHeader.RecordCount));
    ++FChanges;
}

bool TDbf::OpenAhead(const QString& fileName)
{
    CloseAhead();
    bool missing = false;
    TDbfFileHandle file;
    try {
        file = OpenLocked(fileName, &missing);
    } catch (const EDbfError&) {
        if (missing)
            return false;
        throw;
    }
    auto ahead = std::make_unique<TAhead>();
    ahead->FileName = fileName;
    // A closed component lends the buffer it keeps.
    ahead->Bytes = ReadTable(file, fileName, Active() ? QByteArray() : std::move(FRecords), ahead->Header);
    ahead->File = std::move(file);
    FAhead = std::move(ahead);
    return true;
}

const TDbfHeader* TDbf::AheadHeader(const QString& fileName) const
{
    return FAhead && FAhead->FileName == fileName ? &FAhead->Header : nullptr;
}

void TDbf::CloseAhead()
{
    const std::unique_ptr<TAhead> ahead = std::move(FAhead); // closing the file releases its lock
    if (ahead && !Active() && ahead->Bytes.capacity() > FRecords.capacity())
        KeepBuffer(std::move(ahead->Bytes));
}

void TDbf::KeepBuffer(QByteArray buffer)
{
    // Within reason, for the next file: opening a project again then reads
    // into memory already at hand.
    if (buffer.capacity() > KeptBufferLimit)
        FRecords = QByteArray();
    else {
        FRecords = std::move(buffer);
        FRecords.resize(0);
    }
}

TDbfHeader TDbf::ReadHeader(const QString& fileName)
{
    const TDbfFileHandle file = OpenLocked(fileName);
    const TFileStart start = ReadFileStart(file, fileName, false, QByteArray());
    try {
        return dbf::ParseHeader(start.Bytes, start.FileSize);
    } catch (const EDbfError& error) {
        throw error.WithFile(fileName);
    }
}

void TDbf::Close()
{
    FWriter.reset(); // it leaves the file open
    FFile.Close();   // closing the file releases its lock
    FHeader = TDbfHeader();
    FLayout.reset();
    KeepBuffer(std::move(FRecords)); // the buffer stays allocated for the next file
    FRecordsStart = 0;
    FTexts.Reset(nullptr);
    ++FChanges;
}

void TDbf::FailInactive() const
{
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
        throw EDbfError(FTableName, QStringLiteral("field index %1 is beyond the table's %2 fields")
                                        .arg(QString::number(field), QString::number(FieldCount())));
    return FLayout->Fields[size_t(field)];
}

void TDbf::FailRecordNumber(int record) const
{
    CheckActive();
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

void TDbf::WriteAt(qint64 position, const QByteArray& bytes, const char* old)
{
    const auto fail = [this](const QString& reason) {
        const EDbfError error(FTableName, QStringLiteral("cannot be written: %1").arg(reason));
        if (WriteGate.Failed)
            WriteGate.Failed(FTableName, error.Message());
        throw error;
    };
    if (const int refused =
            WriteGate.Before ? WriteGate.Before(FTableName, FFile.Get(), position, bytes.size(), old) : 0;
        refused != 0)
        fail(qt_error_string(refused));
    if (!FWriter) {
        auto writer = std::make_unique<QFile>();
        if (!writer->open(FFile.Get(), QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            fail(writer->errorString());
        FWriter = std::move(writer);
    }
    if (!FWriter->seek(position) || FWriter->write(bytes) != bytes.size())
        fail(FWriter->errorString());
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
    const qint64 offset = qint64(recordNumber) * FLayout->RecordLength;
    // A row written as it stands changes nothing: the file, its date
    // included, stays as it is (a project opened and closed unchanged keeps
    // its files, and needs no room on the disk to do so).
    if (std::equal(record.FBytes.begin(), record.FBytes.end(), FRecords.data() + FRecordsStart + offset))
        return;
    StampDate();
    WriteAt(FHeader.HeaderLength + offset, record.FBytes, FRecords.constData() + FRecordsStart + offset);
    std::copy(record.FBytes.begin(), record.FBytes.end(), FRecords.data() + FRecordsStart + offset);
    FTexts.Changed(recordNumber);
    ++FChanges;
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
    ++FChanges;
    return recordNumber;
}

void TDbf::DeleteRecord(int recordNumber)
{
    CheckRecordNumber(recordNumber);
    StampDate();
    const qint64 offset = qint64(recordNumber) * FLayout->RecordLength;
    WriteAt(FHeader.HeaderLength + offset, QByteArray(1, dbf::RecordDeleted),
            FRecords.constData() + FRecordsStart + offset);
    FRecords[FRecordsStart + offset] = dbf::RecordDeleted;
    ++FChanges;
}
