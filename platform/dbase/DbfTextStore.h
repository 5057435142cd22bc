// The decoded texts of a table's character fields.
//
// Reading a table hands out the same texts again and again (a unit's ID, an
// I/O name, "-1"), and a project opens by reading nearly every record once.
// The store decodes a character field of a record the first time it is read
// and keeps it in a chunk of UTF-16 text. A text is handed out as the
// calling thread's pooled copy (TDbfTextPool: a QString that owns nothing, so
// that making, copying and destroying it takes no atomic reference count),
// which the slot remembers: found as a whole row is decoded (most often the
// copy the same field gave the row before), or the first time a text decoded
// by itself is asked for. A text the pool does not take (too long, pool
// full) is a QString that shares the chunk instead. Either way reading a text
// again, or passing it on, allocates nothing.
//
// A chunk lives as long as the store or any text that shares it; texts in a
// chunk never change once written (a text that is changed detaches, as any
// shared QString does, and a text that alone holds its chunk may grow into
// space nobody else sees). Pooled texts live as long as the process. Each
// text is followed by a NUL, as QString's own data is.
//
// A record whose bytes change is decoded again when next read (into fresh
// space: texts already given keep the old values, as copies would). Like its
// table, the store serves one thread at a time; the texts it gives may go to
// any thread, as any QString may.
#pragma once

#include "platform/dbase/DbfStructure.h"
#include "platform/dbase/DbfTextPool.h"

#include <QString>
#include <QStringView>

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class TDbfTextStore
{
    struct TField;

public:
    // Forgets every record and takes the fields' places from `layout` (none:
    // a closed table), which has `records` records so far.
    void Reset(const TDbfLayout* layout, int records = 0);
    // Whether the store keeps the texts of the field (a character field).
    bool Keeps(int field) const { return size_t(field) < FFields.size() && FFields[size_t(field)].At >= 0; }
    // The text of character field `field` of the record, as dbf::DecodeText
    // gives it; `recordBytes` are the record's bytes (deletion byte first).
    QString Text(int record, const char* recordBytes, int field)
    {
        // Read before: shared as it is.
        if (size_t(record) < FKept.size() && size_t(field) < FFields.size()) {
            const TKept& kept = FKept[size_t(record)];
            if (kept.Decoded >> field & 1)
                return Shared(kept.Data, kept.Room + FFields[size_t(field)].At);
        }
        return DecodedText(record, recordBytes, field);
    }
    // Whether that text equals `text` (compared from the bytes when the
    // field is not decoded yet).
    bool Equals(int record, const char* recordBytes, int field, QStringView text);
    // Whether the field (one the store keeps) of the record holds the key's
    // text, compared with the field's bytes.
    bool Holds(int field, const char* recordBytes, const TDbfTextKey& key) const
    {
        const TField& where = FFields[size_t(field)];
        return key.MatchesInRecord(where.Length, recordBytes + where.Offset, where.Offset,
                                   FRecordLength - where.Offset);
    }
    // Where a kept field's text lies in a record's room (TRow::TextAt).
    int SlotOf(int field) const { return FFields[size_t(field)].At; }
    // dbf::TextHash of that text.
    std::size_t Hash(int record, const char* recordBytes, int field, std::size_t seed);

    // The texts of one record's character fields, decoded at once, for a
    // reader that takes several. They stay readable while the store keeps
    // the record's texts (until it is reset or the record changes).
    class TRow
    {
    public:
        // Whether the field's text is at hand (a character field not skipped).
        bool Has(int field) const { return field >= 0 && field < 64 && (FDecoded >> field & 1); }
        // The text (pooled or sharing the store's chunk); the view of it.
        QString Text(int field) const { return Shared(FData, FRoom + FFields[field].At); }
        // The same by the field's slot (SlotOf).
        QString TextAt(int slot) const { return Shared(FData, FRoom + slot); }
        QStringView View(int field) const
        {
            const char16_t* slot = FRoom + FFields[field].At;
            return QStringView(slot + 1, qsizetype(slot[0]));
        }

    private:
        friend class TDbfTextStore;
        QTypedArrayData<char16_t>* FData = nullptr;
        const char16_t* FRoom = nullptr;
        const TField* FFields = nullptr;
        quint64 FDecoded = 0;
    };
    // Decodes every character field of the record not decoded yet, but
    // those of the bits of `skip`, and gives the record's texts.
    TRow Row(int record, const char* recordBytes, quint64 skip)
    {
        TRow row;
        if (record < 0 || FRecordRoom == 0)
            return row;
        TKept& kept = KeptOf(record);
        const quint64 missing = FAllKept & ~(kept.Decoded | skip);
        if (missing != 0) {
            DecodeMissing(recordBytes, missing, kept.Room);
            kept.Decoded |= missing;
        }
        row.FData = kept.Data;
        row.FRoom = kept.Room;
        row.FFields = FFields.data();
        row.FDecoded = kept.Decoded;
        return row;
    }
    // The record's bytes changed.
    void Changed(int record);

private:
    // A chunk's texts are shared out of one QString, allocated whole.
    // Where a record's texts lie (its room in a chunk) and which fields are
    // decoded there.
    struct TKept
    {
        char16_t* Room = nullptr;                  // none yet
        QTypedArrayData<char16_t>* Data = nullptr; // the chunk's
        quint64 Decoded = 0;                       // a bit per field (fields beyond 64 are never kept)
    };
    // The decoded text of a character field of the record: its characters
    // (NUL-terminated) and length, and the chunk's data; null for other
    // fields.
    const char16_t* KeptText(int record, const char* recordBytes, int field, qsizetype& size,
                             QTypedArrayData<char16_t>*& data);
    // The record's place, made when it has none.
    TKept& KeptOf(int record)
    {
        if (size_t(record) < FKept.size()) {
            TKept& kept = FKept[size_t(record)];
            if (kept.Room)
                return kept;
            if (FLeft >= FRecordRoom) { // room left in the last chunk
                kept.Room = FFree;
                kept.Data = FFreeData;
                FFree += FRecordRoom;
                FLeft -= FRecordRoom;
                return kept;
            }
        }
        return MadeRoom(record);
    }
    TKept& MadeRoom(int record);
    QString DecodedText(int record, const char* recordBytes, int field);
    // Decodes a field into its slot (its length, its text, a NUL).
    void DecodeInto(const TField& where, const char* recordBytes, char16_t* slot) const;
    // Decodes the character fields of the bits of `fields` into the room.
    // Each text is pooled as it is decoded (remembered in its slot).
    void DecodeMissing(const char* recordBytes, quint64 fields, char16_t* room);
    // The text of the slot: its pooled copy, or sharing the chunk `shared`.
    static QString Shared(QTypedArrayData<char16_t>* shared, const char16_t* slot)
    {
        const qsizetype size = slot[0];
        if (size == 0)
            return QString();
        const char16_t* pooled = PooledOf(slot);
        if (reinterpret_cast<quintptr>(pooled) > NotPooled)
            return TDbfTextPool::Text(pooled, size);
        return Handed(shared, slot);
    }
    // The first hand-out of a slot's text (pooled and remembered, or shared).
    static QString Handed(QTypedArrayData<char16_t>* shared, const char16_t* slot);
    // A slot's pooled copy as remembered in front of its length: null when
    // not asked yet, NotPooled when the pool did not take it.
    static constexpr quintptr NotPooled = 1;
    static const char16_t* PooledOf(const char16_t* slot)
    {
        const char16_t* pooled;
        std::memcpy(&pooled, slot - PooledRoom, sizeof(pooled));
        return pooled;
    }
    static void RememberPooled(const char16_t* slot, const char16_t* pooled)
    {
        // The chunk's characters in front of a slot are the store's own.
        std::memcpy(const_cast<char16_t*>(slot) - PooledRoom, &pooled, sizeof(pooled));
    }
    static constexpr int PooledRoom = sizeof(const char16_t*) / sizeof(char16_t);

    // Of the layout: each field's place in a record's room (-1 for fields
    // that are not kept) and its offset and length in the record's bytes.
    // A slot holds its pooled copy (PooledOf), the text's length (where
    // `At` points), room for the field's characters (at least 16: short
    // fields are decoded sixteen characters at a time), and the NUL after
    // the text.
    struct TField
    {
        int At = -1;
        int Offset = 0;
        int Length = 0;
        // How a field shorter than 16 bytes is read with the record's bytes
        // around it: followed by at least the rest of a block (one load of
        // 16 bytes from its start), or preceded by it (16 bytes that end with
        // it), or neither (a record shorter than a block).
        enum TShort
        {
            Long,
            Ahead,
            Behind,
            Alone,
        };
        TShort Short = Long;
        // The pooled copy of the text last decoded here by DecodeMissing,
        // for a field it does not remember by its bytes (TMemo): a field
        // often holds the same text row after row.
        TDbfTextPool::TLast Last;
    };
    std::vector<TField> FFields;
#if defined(__SSE2__)
    // A field of at most 32 bytes (not one of a record shorter than a
    // block) as last decoded with a plain text the pool took: its bytes,
    // the text's length and pooled copy, and the pool. The same bytes again
    // (in the same pool) are the same text, found without decoding or
    // pooling it again.
    struct TMemo
    {
        __m128i First;                    // the field's first block (a short field: its lanes)
        __m128i Last;                     // the block that ends with it (a short field: First)
        std::uint64_t Pool = 0;           // its serial; 0: nothing remembered
        const char16_t* Pooled = nullptr; // null for an empty text
        int Size = 0;
        // The lanes of First that are the field's (of the layout; 0: a
        // field not remembered so).
        unsigned Lanes = 0;
    };
    std::vector<TMemo> FMemos; // by field
#endif
    quint64 FAllKept = 0; // the bits of the kept fields
    int FRecordLength = 0;
    qsizetype FRecordRoom = 0; // the slots of a record's kept fields

    std::vector<TKept> FKept; // by record number
    size_t FRecords = 0;      // the table's records when reset
    std::vector<QString> FChunks;
    char16_t* FFree = nullptr;                      // the room left in the last chunk
    QTypedArrayData<char16_t>* FFreeData = nullptr; // the last chunk's
    qsizetype FLeft = 0;
};
