// Binary record files of a project: UserCfg.bin, ExtCfg.bin, Senscfg.bin and
// Mps720.bin.
//
// A file is a plain sequence of records, without header, padding or end
// marker. Every record is
//
//   offset 0  key word 1 (the type word)       16 bits
//   offset 2  key word 2 (the unit word)       16 bits
//   offset 4  payload length in bytes          32 bits, unsigned
//   offset 8  payload: 16-bit words
//
// with every value high byte first. The pair of key words identifies a
// record; writers delete the old record before they append the new one, so a
// file holds at most one record per pair, in no particular order.
//
// `TBinFile` works on one file for one operation. Opened for reading it reads
// the file as it lies. Opened for writing it works on a copy in memory; only
// `Commit` puts the result in place, through a temporary file renamed over
// the old one (ReplaceFileWhole), so the other records of the file survive a
// failed write.
#pragma once

#include "foundation/core/Exceptions.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// Failures of the stream and file layer.
TARVIX_DECLARE_EXCEPTION(EStreamError, Exception)
TARVIX_DECLARE_EXCEPTION(EReadError, EStreamError)
TARVIX_DECLARE_EXCEPTION(EWriteError, EStreamError)
// A file that cannot be opened, created or replaced.
TARVIX_DECLARE_EXCEPTION(EFOpenError, EStreamError)
TARVIX_DECLARE_EXCEPTION(EFCreateError, EStreamError)
// A record file whose records do not add up to the file's length: it ends
// inside a record. Raised before anything is written to it.
TARVIX_DECLARE_EXCEPTION(EBinFileDamaged, EStreamError)

// ---- Word helpers on any stream ----

// Writes byteCount / 2 words, each high byte first. An odd byte count raises
// EWriteError "Invalid Stream Write Operation" before anything is written; a
// device that takes fewer bytes raises EWriteError too.
void WriteWordsBE(QIODevice& stream, const quint16* words, qint64 byteCount);
// Reads byteCount / 2 words written by WriteWordsBE. An odd byte count raises
// EReadError "Invalid Stream Read Operation"; reading past the end raises
// EReadError "Stream read error".
void ReadWordsBE(QIODevice& stream, quint16* words, qint64 byteCount);
// For size 4: the value's high 16 bits, then its low 16 bits, through
// WriteWordsBE. Any other size writes nothing.
void WriteLongBE(QIODevice& stream, quint32 value, int size);
// For size 4: reads a value written by WriteLongBE. Any other size reads
// nothing and leaves the value alone.
void ReadLongBE(QIODevice& stream, quint32& value, int size);

// ---- Word helpers on bytes ----

// The word (the 32-bit value) stored high byte first at `offset`; the bytes
// must be there.
quint16 WordAt(const QByteArray& bytes, qsizetype offset);
quint32 LongAt(const QByteArray& bytes, qsizetype offset);
// Stores the word (the 32-bit value) high byte first over the bytes at
// `offset`; the bytes must be there.
void PutWord(QByteArray& bytes, qsizetype offset, quint16 value);
void PutLong(QByteArray& bytes, qsizetype offset, quint32 value);
// The bytes as words, each high byte first; an odd last byte is dropped.
QList<quint16> BytesToWords(const QByteArray& bytes);

class TBinFile
{
public:
    enum TMode
    {
        fmOpenRead,
        fmOpenReadWrite
    };

    // Opens the file; a file that is missing or cannot be read raises
    // EFOpenError "Cannot open file "<name>". <reason>".
    TBinFile(const QString& fileName, TMode mode);
    // The file for reading, from bytes of it read whole before (ReadBytes):
    // the file is not read again.
    TBinFile(const QString& fileName, const QByteArray& bytes);
    ~TBinFile();
    TBinFile(const TBinFile&) = delete;
    TBinFile& operator=(const TBinFile&) = delete;

    // Creates an empty file when there is none; EFCreateError when that
    // fails.
    static void CreateIfMissing(const QString& fileName);

    const QString& FileName() const { return FFileName; }
    // Reading mode: the file's bytes when it was read whole into memory;
    // null when it is read through the file.
    const QByteArray* ReadBytes() const { return FMode == fmOpenRead && FStream == &FBuffer ? &FData : nullptr; }
    // The stream the record operations work on; readers and writers of
    // payloads use it with the word helpers.
    QIODevice& Stream() { return *FStream; }
    qint64 Size() const { return FStream->size(); }

    // Finds the record whose key word 2 equals `unitWord` and whose key word
    // 1 equals `typeWord` (note the order: the unit word comes first here,
    // while writers store the type word first). When found, the stream
    // stands at the record's length field. A read failure or the end of the
    // file ends the search as not found.
    bool FindRecord(quint16 unitWord, quint16 typeWord);
    // The offset of the record the last search found (of its key words);
    // -1 when it found none.
    qint64 RecordOffset() const { return FFoundAt; }
    // Removes that record (and any further record with the same key, which
    // only a damaged file holds); a missing record changes nothing. Only in
    // read-write mode (EWriteError otherwise).
    void DeleteRecord(quint16 unitWord, quint16 typeWord);
    // Key word 1 of the first record whose key word 2 equals `unitWord`, as
    // a signed 16-bit value; -1 when there is none (a stored 0xFFFF reads
    // the same).
    int FindTypeOfUnit(quint16 unitWord);

    // Read-write mode: stands the stream at the end of the file, ready to
    // append a record.
    void SeekEnd();
    // Appends a whole record: both key words, the payload length and the
    // words. A file that ends inside a record (after the deletes so far)
    // raises EBinFileDamaged, naming the damaged record by its offset in the
    // file as it lies on disk, and takes nothing.
    void AppendRecord(quint16 typeWord, quint16 unitWord, const QList<quint16>& words);

    // Read-write mode: puts the changed file in place of the old one. A file
    // that ends inside a record raises EBinFileDamaged and stays as it was;
    // so does a file that cannot be written (EFCreateError). Without a
    // commit nothing of the changes reaches the disk. Nothing happens when
    // the bytes are the same as before.
    void Commit();

private:
    // Scans from the start; `match` tells whether the key words fit.
    bool Scan(const std::function<bool(quint16 key1, quint16 key2)>& match);
    void RequireWritable(const char* operation) const;
    [[noreturn]] void RaiseDamaged(qint64 offset) const;
    // Raises EBinFileDamaged when the working copy ends inside a record.
    void RequireWhole() const;
    // Offset just after the last whole record of the bytes.
    static qint64 EndOfWholeRecords(const QByteArray& data);
    // Where an offset of the working copy lies in the file as it was read
    // (or last committed): the deletes since moved what followed them.
    qint64 OriginalOffset(qint64 offset) const;

    QString FFileName;
    TMode FMode;
    QFile FFile;          // read mode
    QByteArray FData;     // read-write mode: the working copy
    QByteArray FOriginal; // and the file as it was read (or last committed)
    QBuffer FBuffer;      // over FData
    QIODevice* FStream;   // the one of the two in use
    qint64 FFoundAt = -1;
    // The deletes made on the working copy, in order: (offset, length).
    QList<QPair<qint64, qint64>> FDeleted;
};
