// The decoded texts of a table's character fields.
//
// Reading a table hands out the same texts again and again (a unit's ID, an
// I/O name, "-1"), and a project opens by reading nearly every record once.
// The store decodes a character field of a record the first time it is read
// and keeps it in a chunk of UTF-16 text; every text it gives is a QString
// that shares its chunk instead of owning a copy. Reading a text again, or
// passing it on, therefore allocates nothing.
//
// A chunk lives as long as the store or any text that shares it; texts in a
// chunk never change once written (a text that is changed detaches, as any
// shared QString does, and a text that alone holds its chunk may grow into
// space nobody else sees). Each text is followed by a NUL, as QString's own
// data is.
//
// A record whose bytes change is decoded again when next read (into fresh
// space: texts already given keep the old values, as copies would). Like its
// table, the store serves one thread at a time; the texts it gives may go to
// any thread, as any QString may.
#pragma once

#include "platform/dbase/DbfStructure.h"

#include <QString>
#include <QStringView>

#include <vector>

class TDbfTextStore
{
public:
    // Forgets every record and takes the fields' places from `layout` (none:
    // a closed table).
    void Reset(const TDbfLayout* layout);
    // Whether the store keeps the texts of the field (a character field).
    bool Keeps(int field) const { return size_t(field) < FFields.size() && FFields[size_t(field)].At >= 0; }
    // The text of character field `field` of the record, as dbf::DecodeText
    // gives it; `recordBytes` are the record's bytes (deletion byte first).
    QString Text(int record, const char* recordBytes, int field)
    {
        // Read before: shared as it is.
        if (size_t(record) < FKept.size() && size_t(field) < FFields.size()) {
            const TKept& kept = FKept[size_t(record)];
            if (kept.Chunk >= 0 && (kept.Decoded >> field & 1))
                return Shared(FChunks[size_t(kept.Chunk)], kept.At + FFields[size_t(field)].At);
        }
        return DecodedText(record, recordBytes, field);
    }
    // Whether that text equals `text` (compared from the bytes when the
    // field is not decoded yet).
    bool Equals(int record, const char* recordBytes, int field, QStringView text);
    // dbf::TextHash of that text.
    std::size_t Hash(int record, const char* recordBytes, int field, std::size_t seed);
    // Decodes every character field of the record not decoded yet, but
    // those of the bits of `skip`, for a reader that takes several.
    void DecodeAll(int record, const char* recordBytes, quint64 skip);
    // The record's bytes changed.
    void Changed(int record);

private:
    struct TChunk
    {
        QString Data;              // allocated whole; its texts are shared out of it
        char16_t* Start = nullptr; // written before anything shares it
    };
    // Where a record's texts lie: the chunk, the offset in it, and which
    // fields are decoded there.
    struct TKept
    {
        qint32 Chunk = -1; // -1: no room yet
        qint32 At = 0;
        quint64 Decoded = 0; // a bit per field (fields beyond 64 are never kept)
    };
    // The decoded text of a character field of the record: its characters
    // (NUL-terminated) and length; null for other fields.
    const char16_t* KeptText(int record, const char* recordBytes, int field, qsizetype& size, const TChunk*& chunk);
    void Room(TKept& kept);
    QString DecodedText(int record, const char* recordBytes, int field);
    // The text of the slot at `at` in the chunk, sharing the chunk.
    static QString Shared(const TChunk& chunk, qsizetype at)
    {
        const char16_t* slot = chunk.Start + at;
        if (slot[0] == 0)
            return QString();
        QTypedArrayData<char16_t>* shared = chunk.Data.data_ptr().d;
        shared->ref();
        return QString(QString::DataPointer(shared, const_cast<char16_t*>(slot + 1), slot[0]));
    }

    // Of the layout: each field's place in a record's room (-1 for fields
    // that are not kept) and its offset and length in the record's bytes.
    struct TField
    {
        int At = -1;
        int Offset = 0;
        int Length = 0;
    };
    std::vector<TField> FFields;
    qsizetype FRecordRoom = 0; // a record's room: a slot per kept field (its length, its text, a NUL)

    std::vector<TKept> FKept; // by record number
    std::vector<TChunk> FChunks;
    qsizetype FUsed = 0; // of the last chunk
};
