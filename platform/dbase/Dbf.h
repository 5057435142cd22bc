// A dBase level 7 table file.
//
// `TDbf` is a table component: it may declare fields (the structure it gives
// a file it creates) and is bound to a file by name. Open, it holds the file
// exclusively (a second opener, in this process or another, fails), keeps
// the records in memory and writes every change through to the file at once:
// a failed write raises naming the file and leaves the table as it was.
// Records are addressed by their physical number from 0; records marked
// deleted stay readable until the file is rewritten. Fields are addressed by
// position in the file's own order.
#pragma once

#include "platform/dbase/DbfError.h"
#include "platform/dbase/DbfStructure.h"
#include "platform/dbase/DbfTextStore.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// One record's bytes, to read or to change before it is written.
class TDbfRecord
{
public:
    TDbfRecord() = default;

    int FieldCount() const { return FLayout ? int(FLayout->Fields.size()) : 0; }
    bool IsDeleted() const { return !FBytes.isEmpty() && FBytes[0] == dbf::RecordDeleted; }

    // Field access by position; an index beyond the fields raises.
    QVariant Value(int field) const;
    bool IsNull(int field) const { return !Value(field).isValid(); }
    // The value as its QVariant's toString, toBool and toInt give it.
    QString Text(int field) const;
    bool Logical(int field) const;
    qint32 Integer(int field) const;

    // Raise when the value does not fit the field's type; the record is then
    // unchanged.
    void SetValue(int field, const QVariant& value);
    void SetText(int field, const QString& text) { SetValue(field, text); }
    void SetLogical(int field, bool value) { SetValue(field, value); }
    void SetInteger(int field, qint32 value) { SetValue(field, value); }
    void SetNull(int field) { SetValue(field, QVariant()); }

    const QByteArray& Bytes() const { return FBytes; }
    // Where its fields lie; none for a record made without a table.
    const TDbfLayout* Layout() const { return FLayout.get(); }

private:
    friend class TDbf;
    TDbfRecord(std::shared_ptr<const TDbfLayout> layout, QByteArray bytes);
    const TDbfFieldDef& CheckedField(int field) const;

    std::shared_ptr<const TDbfLayout> FLayout;
    QByteArray FBytes;
};

// An open file's descriptor, closed by its holder (closing the file
// releases its lock).
class TDbfFileHandle
{
public:
    TDbfFileHandle() = default;
    explicit TDbfFileHandle(int fd) : FFd(fd) {}
    TDbfFileHandle(TDbfFileHandle&& other) noexcept : FFd(other.FFd) { other.FFd = -1; }
    TDbfFileHandle& operator=(TDbfFileHandle&& other) noexcept
    {
        if (this != &other) {
            Close();
            FFd = other.FFd;
            other.FFd = -1;
        }
        return *this;
    }
    TDbfFileHandle(const TDbfFileHandle&) = delete;
    TDbfFileHandle& operator=(const TDbfFileHandle&) = delete;
    ~TDbfFileHandle() { Close(); }

    int Get() const { return FFd; }
    bool IsOpen() const { return FFd >= 0; }
    void Close();

private:
    int FFd = -1;
};

// Every write into a table file first passes a gate the program may set;
// without one every write goes through.
struct TDbfWriteGate
{
    // Before `length` bytes go into the table file `fileName` at `offset`
    // (`fd`: the file open for reading and writing; -1, with a length of
    // -1, before the file is made or emptied; `old`: the bytes the file
    // holds there, all `length` of them, when the table knows them, else
    // null): 0, or an errno value the write then fails with.
    int (*Before)(const QString& fileName, int fd, qint64 offset, qint64 length, const char* old) = nullptr;
    // A write failed with `message`; told before the failure is raised.
    void (*Failed)(const QString& fileName, const QString& message) = nullptr;
};
void SetDbfWriteGate(const TDbfWriteGate& gate);

class TDbf
{
public:
    // A component without declared fields opens any file with the file's own
    // structure but cannot create one.
    TDbf();
    explicit TDbf(std::vector<TDbfFieldDef> fieldDefs);
    ~TDbf();
    TDbf(const TDbf&) = delete;
    TDbf& operator=(const TDbf&) = delete;

    const std::vector<TDbfFieldDef>& FieldDefs() const { return FFieldDefs; }

    // Full path of the table file. Changing it closes the table.
    void SetTableName(const QString& fileName);
    const QString& TableName() const { return FTableName; }
    // Language driver ID given to files this component creates.
    void SetLanguageID(quint8 languageId) { FCreateLanguageID = languageId; }

    // Creates the file empty with the declared fields, replacing a file of that
    // name unless another opener holds it. The table stays closed.
    void CreateTable();
    // Opens the file exclusively. Raises for a missing, locked, unreadable or
    // damaged file; nothing is written then.
    void Open();
    void Close();
    // The header of a table file, read as Open reads it (the file is opened
    // and locked, and fails as Open fails) but without its records; the file
    // is closed again.
    static TDbfHeader ReadHeader(const QString& fileName);
    // Opens a table file as Open opens it (locked, every record read) ahead
    // of this component's Open of that file, for a caller that looks at the
    // file's header before it decides how the table is opened: the file is
    // then opened and read once. The component stays as it is, open or not;
    // its next Open of that same file takes the file opened ahead, holding
    // the lock throughout. False, holding nothing, when the file does not
    // exist; raises as Open raises otherwise. A file opened ahead before is
    // closed first.
    bool OpenAhead(const QString& fileName);
    // The header of the file opened ahead, when that is `fileName`; null
    // otherwise.
    const TDbfHeader* AheadHeader(const QString& fileName) const;
    // Closes the file opened ahead, unless an Open has taken it.
    void CloseAhead();
    bool Active() const { return FFile.IsOpen(); }

    // Structure of the open file.
    int FieldCount() const;
    const TDbfFieldDef& Field(int field) const;
    quint8 LanguageID() const { return FHeader.LanguageID; }
    quint8 Version() const { return FHeader.Version; }

    // Physical records, deleted ones included.
    int RecordCount() const { return int(FHeader.RecordCount); }
    bool IsDeleted(int record) const;
    QVariant Value(int record, int field) const;
    // The value as its QVariant's toString, toBool and toInt give it. A
    // character field's text shares the table's decoded copy of the record.
    QString Text(int record, int field) const;
    bool Logical(int record, int field) const;
    qint32 Integer(int record, int field) const;
    // dbf::FieldTextEquals of a field of a record.
    bool TextEquals(int record, int field, QStringView text) const;
    TDbfRecord Record(int record) const;
    // The bytes of a record (checked) and where its fields lie, for readers
    // that decode several fields of one record.
    const char* RecordBytes(int record) const
    {
        CheckRecordNumber(record);
        return RecordData(record);
    }
    // Text of a record and field that RecordBytes and Layout have checked,
    // and dbf::TextHash of it.
    QString RecordText(int record, int field) const
    {
        return FTexts.Keeps(field) ? FTexts.Text(record, RecordData(record), field) : OtherRecordText(record, field);
    }
    // Whether it equals `text`.
    bool RecordTextEquals(int record, int field, QStringView text) const
    {
        return FTexts.Keeps(field) ? FTexts.Equals(record, RecordData(record), field, text)
                                   : dbf::FieldTextEquals(FLayout->Fields[size_t(field)],
                                                          RecordData(record) + FLayout->Offsets[size_t(field)], text);
    }
    // Where a field the table keeps decoded lies in a record's texts
    // (TDbfTextStore::TRow::TextAt).
    int TextSlot(int field) const { return FTexts.SlotOf(field); }
    // Counts the changes of the records (opening, closing, writing, appending,
    // deleting): a reader that knows what a record held knows it still holds
    // it while the count stays.
    quint64 Changes() const { return FChanges; }
    // Whether a character field of a record holds the key's text, compared
    // with the field's bytes.
    bool RecordHolds(int record, int field, const TDbfTextKey& key) const
    {
        const int offset = FLayout->Offsets[size_t(field)];
        const int length = FLayout->Fields[size_t(field)].Length;
        const char* data = RecordData(record) + offset;
        const int after = FLayout->RecordLength - offset;
        // Mostly the field is the key's image; else compared lane by lane.
        return key.ImageInRecord(length, data, after) || key.MatchesInRecord(length, data, offset, after);
    }
    // The texts of the record's character fields (but those of the bits of
    // `skip`), decoded at once for a reader that takes several.
    TDbfTextStore::TRow RecordTexts(int record, quint64 skip) const
    {
        return FTexts.Row(record, RecordData(record), skip);
    }
    std::size_t RecordTextHash(int record, int field, std::size_t seed) const;
    const TDbfLayout& Layout() const
    {
        CheckActive();
        return *FLayout;
    }
    // The same, shared: it stays as it is while held, whatever the table
    // opens next (none while closed).
    const std::shared_ptr<const TDbfLayout>& SharedLayout() const { return FLayout; }
    // Whether RecordTexts gives the field's text (a character field the
    // table keeps decoded).
    bool KeepsText(int field) const { return FTexts.Keeps(field); }
    // A record to append: every field null, not deleted.
    TDbfRecord NewRecord() const;

    // Write through to the file. `record` must come from this open table.
    void WriteRecord(int recordNumber, const TDbfRecord& record);
    int AppendRecord(const TDbfRecord& record); // answers the new record's number
    // Marks a record deleted; it stays readable.
    void DeleteRecord(int recordNumber);

private:
    void CheckActive() const
    {
        if (!Active())
            FailInactive();
    }
    void CheckRecordNumber(int record) const
    {
        if (!Active() || record < 0 || record >= RecordCount())
            FailRecordNumber(record);
    }
    [[noreturn]] void FailInactive() const;
    [[noreturn]] void FailRecordNumber(int record) const;
    void CheckRecordShape(const TDbfRecord& record) const;
    const char* RecordData(int record) const
    {
        return FRecords.constData() + FRecordsStart + qsizetype(record) * FLayout->RecordLength;
    }
    QString OtherRecordText(int record, int field) const;
    // A field of a record: its declaration and its bytes (both checked).
    struct TFieldAt
    {
        const TDbfFieldDef& Def;
        const char* Data;
    };
    TFieldAt FieldAt(int record, int field) const;
    // `old`: the bytes the file holds there, when the table knows them.
    void WriteAt(qint64 position, const QByteArray& bytes, const char* old = nullptr);
    void StampDate();
    // Reads an open table file whole into `buffer` and parses its header
    // (whose fields are likely the declared ones).
    // With `known`: a header whose layout the memo knows comes without it,
    // and `known` shares the memo's (THeaderMemo::Parse).
    QByteArray ReadTable(const TDbfFileHandle& file, const QString& fileName, QByteArray buffer, TDbfHeader& header,
                         std::shared_ptr<const TDbfLayout>* known = nullptr);
    // Makes the file read the open table.
    // (`known`: the layout when the header comes without it.)
    void Adopt(TDbfFileHandle file, QByteArray content, TDbfHeader header,
               std::shared_ptr<const TDbfLayout> known = nullptr);
    // Keeps a buffer's allocation, emptied, for the next file.
    void KeepBuffer(QByteArray buffer);

    // A file opened ahead of the Open that takes it.
    struct TAhead
    {
        QString FileName;
        TDbfFileHandle File;
        QByteArray Bytes;
        TDbfHeader Header;
    };

    std::vector<TDbfFieldDef> FFieldDefs;
    QString FTableName;
    quint8 FCreateLanguageID = 0;

    TDbfFileHandle FFile;
    std::unique_ptr<QFile> FWriter; // writes through FFile, made by the first write
    TDbfHeader FHeader;             // its Layout moved to FLayout
    std::shared_ptr<const TDbfLayout> FLayout;
    QByteArray FRecords;         // the file as read: the header, then every record back to back
    qsizetype FRecordsStart = 0; // where the first record begins in FRecords
    bool FDateStamped = false;
    mutable TDbfTextStore FTexts; // the character fields of the records read
    quint64 FChanges = 0;
    std::unique_ptr<TAhead> FAhead;
    dbf::THeaderMemo FHeaderMemo; // the header of the last file read
};
