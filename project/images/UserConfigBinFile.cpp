#include "project/images/UserConfigBinFile.h"

#include "foundation/core/FileReplace.h"
#include "foundation/core/WriteDoor.h"

#include <QDir>
#include <QtEndian>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString InvalidWrite = QStringLiteral("Invalid Stream Write Operation");
const QString InvalidRead = QStringLiteral("Invalid Stream Read Operation");
const QString ReadPastEnd = QStringLiteral("Stream read error");
const QString WriteFailed = QStringLiteral("Stream write error");

constexpr qint64 KeyBytes = 4;
constexpr qint64 LengthBytes = 4;
constexpr qint64 RecordHeadBytes = KeyBytes + LengthBytes;

// The bytes of a regular file; false (and nothing read) for anything else
// or a failed open or read.
bool ReadRegularFile(const QString& fileName, QByteArray& bytes)
{
    const QByteArray native = QFile::encodeName(fileName);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status
    {};
    // (A file of more than 64 MiB is no record file of ours; it is streamed.)
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= (qint64(64) << 20);
    if (ok) {
        bytes.resize(qsizetype(status.st_size));
        qsizetype size = 0;
        while (size < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + size, static_cast<size_t>(bytes.size() - size));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            size += got;
        }
        bytes.truncate(ok ? size : 0);
    }
    ::close(fd);
    return ok;
}

} // namespace

void WriteWordsBE(QIODevice& stream, const quint16* words, qint64 byteCount)
{
    if (byteCount % 2 != 0)
        throw EWriteError(InvalidWrite);
    const qint64 count = byteCount / 2;
    QByteArray bytes(count * 2, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i) {
        bytes[2 * i] = static_cast<char>(words[i] >> 8);
        bytes[2 * i + 1] = static_cast<char>(words[i] & 0xFF);
    }
    if (stream.write(bytes) != bytes.size())
        throw EWriteError(WriteFailed);
}

void ReadWordsBE(QIODevice& stream, quint16* words, qint64 byteCount)
{
    if (byteCount % 2 != 0)
        throw EReadError(InvalidRead);
    const qint64 count = byteCount / 2;
    // Ask for no more than the stream can still give, so a damaged length
    // never makes us reserve memory the file does not back.
    if (!stream.isSequential() && stream.size() - stream.pos() < count * 2)
        throw EReadError(ReadPastEnd);
    const QByteArray bytes = stream.read(count * 2);
    if (bytes.size() != count * 2)
        throw EReadError(ReadPastEnd);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    for (qint64 i = 0; i < count; ++i)
        words[i] = static_cast<quint16>((p[2 * i] << 8) | p[2 * i + 1]);
}

void WriteLongBE(QIODevice& stream, quint32 value, int size)
{
    if (size != 4)
        return;
    const quint16 words[2] = {static_cast<quint16>(value >> 16), static_cast<quint16>(value & 0xFFFF)};
    WriteWordsBE(stream, words, 4);
}

void ReadLongBE(QIODevice& stream, quint32& value, int size)
{
    if (size != 4)
        return;
    quint16 words[2] = {0, 0};
    ReadWordsBE(stream, words, 4);
    value = (quint32(words[0]) << 16) | words[1];
}

quint16 WordAt(const QByteArray& bytes, qsizetype offset)
{
    return qFromBigEndian<quint16>(bytes.constData() + offset);
}

quint32 LongAt(const QByteArray& bytes, qsizetype offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

void PutWord(QByteArray& bytes, qsizetype offset, quint16 value)
{
    qToBigEndian(value, bytes.data() + offset);
}

void PutLong(QByteArray& bytes, qsizetype offset, quint32 value)
{
    qToBigEndian(value, bytes.data() + offset);
}

QList<quint16> BytesToWords(const QByteArray& bytes)
{
    QList<quint16> words;
    words.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        words.append(WordAt(bytes, i));
    return words;
}

// ---- TBinFile ----

TBinFile::TBinFile(const QString& fileName, TMode mode) : FFileName(fileName), FMode(mode), FFile(fileName)
{
    const auto openError = [&](const QFile& file) {
        return EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    };
    if (mode == fmOpenRead) {
        // A regular file is read whole (open, its status, the reads, close)
        // and read from memory; anything else, or a file that does not open
        // or read, is read through the Qt file as before, which names the
        // fault.
        if (ReadRegularFile(fileName, FData)) {
            FBuffer.setBuffer(&FData);
            FBuffer.open(QIODevice::ReadOnly);
            FStream = &FBuffer;
            return;
        }
        if (!FFile.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
            throw openError(FFile);
        FStream = &FFile;
        return;
    }
    // Opened for writing as well, so a file we may not change is refused
    // here rather than at the commit.
    if (!FFile.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        throw openError(FFile);
    FData = FFile.readAll();
    FOriginal = FData;
    const bool complete = FData.size() == FFile.size();
    FFile.close();
    if (!complete)
        throw openError(FFile);
    FBuffer.setBuffer(&FData);
    FBuffer.open(QIODevice::ReadWrite);
    FStream = &FBuffer;
}

TBinFile::TBinFile(const QString& fileName, const QByteArray& bytes)
    : FFileName(fileName), FMode(fmOpenRead), FFile(fileName), FData(bytes)
{
    FBuffer.setBuffer(&FData);
    FBuffer.open(QIODevice::ReadOnly);
    FStream = &FBuffer;
}

TBinFile::~TBinFile() = default;

void TBinFile::CreateIfMissing(const QString& fileName)
{
    if (QFile::exists(fileName))
        return;
    const auto fail = [&](const QString& reason) {
        const QString message =
            QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), reason);
        ProjectWriteFailed(fileName, message);
        throw EFCreateError(message);
    };
    if (const int refused = PassProjectWrite(fileName, TProjectWriteKind::InPlace); refused != 0)
        fail(qt_error_string(refused));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !QFile::exists(fileName))
        fail(file.errorString());
}

bool TBinFile::Scan(const std::function<bool(quint16 key1, quint16 key2)>& match)
{
    FFoundAt = -1;
    QIODevice& stream = Stream();
    if (!stream.seek(0))
        return false;
    try {
        for (;;) {
            // The end of the file ends the scan (a record not found, or an
            // empty file) without the read's failure being raised.
            if (!stream.isSequential() && stream.size() - stream.pos() < KeyBytes)
                return false;
            const qint64 start = stream.pos();
            quint16 keys[2] = {0, 0};
            ReadWordsBE(stream, keys, KeyBytes);
            if (match(keys[0], keys[1])) {
                FFoundAt = start;
                return true;
            }
            quint32 length = 0;
            ReadLongBE(stream, length, 4);
            const qint64 next = stream.pos() + qint64(length);
            if (next > stream.size() || !stream.seek(next))
                return false;
        }
    } catch (const EStreamError&) {
        return false;
    }
}

bool TBinFile::FindRecord(quint16 unitWord, quint16 typeWord)
{
    return Scan([&](quint16 key1, quint16 key2) { return key2 == unitWord && key1 == typeWord; });
}

int TBinFile::FindTypeOfUnit(quint16 unitWord)
{
    int type = -1;
    Scan([&](quint16 key1, quint16 key2) {
        if (key2 != unitWord)
            return false;
        type = static_cast<qint16>(key1);
        return true;
    });
    return type;
}

void TBinFile::RequireWritable(const char* operation) const
{
    if (FMode != fmOpenReadWrite)
        throw EWriteError(QStringLiteral("%1: the file \"%2\" is open for reading only")
                              .arg(QLatin1String(operation), QDir::toNativeSeparators(FFileName)));
}

void TBinFile::DeleteRecord(quint16 unitWord, quint16 typeWord)
{
    RequireWritable("DeleteRecord");
    // A file holds one record per key; a damaged one may hold more, and a
    // record left behind would shadow the one its writer appends next.
    while (FindRecord(unitWord, typeWord)) {
        const qint64 start = FBuffer.pos() - KeyBytes;
        qint64 end = FData.size();
        if (FBuffer.pos() + LengthBytes <= FData.size())
            end = std::min<qint64>(end, FBuffer.pos() + LengthBytes + qint64(LongAt(FData, FBuffer.pos())));
        FBuffer.close();
        FData.remove(start, end - start);
        FDeleted.append({start, end - start});
        FBuffer.open(QIODevice::ReadWrite);
    }
    FFoundAt = -1;
}

void TBinFile::SeekEnd()
{
    RequireWritable("SeekEnd");
    FBuffer.seek(FData.size());
}

void TBinFile::AppendRecord(quint16 typeWord, quint16 unitWord, const QList<quint16>& words)
{
    RequireWritable("AppendRecord");
    // Appended to a file that ends inside a record, the new record would fill
    // that record's missing bytes and never be found again.
    RequireWhole();
    SeekEnd();
    const quint16 keys[2] = {typeWord, unitWord};
    WriteWordsBE(FBuffer, keys, KeyBytes);
    WriteLongBE(FBuffer, static_cast<quint32>(words.size() * 2), 4);
    WriteWordsBE(FBuffer, words.constData(), words.size() * 2);
}

void TBinFile::RaiseDamaged(qint64 offset) const
{
    throw EBinFileDamaged(QStringLiteral("The record file \"%1\" is damaged: a record at offset %2 runs past the end "
                                         "of the file. The file was left unchanged.")
                              .arg(QDir::toNativeSeparators(FFileName), QString::number(offset)));
}

void TBinFile::RequireWhole() const
{
    if (const qint64 whole = EndOfWholeRecords(FData); whole != FData.size())
        RaiseDamaged(OriginalOffset(whole));
}

qint64 TBinFile::OriginalOffset(qint64 offset) const
{
    // Undone from the last delete to the first: each moved what followed it
    // up by its length.
    for (auto it = FDeleted.crbegin(); it != FDeleted.crend(); ++it)
        if (offset >= it->first)
            offset += it->second;
    return offset;
}

qint64 TBinFile::EndOfWholeRecords(const QByteArray& data)
{
    qint64 position = 0;
    while (position + RecordHeadBytes <= data.size()) {
        const qint64 next = position + RecordHeadBytes + qint64(LongAt(data, position + KeyBytes));
        if (next > data.size())
            break;
        position = next;
    }
    return position;
}

void TBinFile::Commit()
{
    RequireWritable("Commit");
    // Whatever was written through the stream counts.
    if (FData == FOriginal)
        return;
    // The damage is named as it lies in the file.
    RequireWhole();
    if (const int error = ReplaceFileWhole(FFileName, FData); error != 0)
        throw EFCreateError(WriteFailedText(FFileName, error));
    FOriginal = FData;
    FDeleted.clear();
}
