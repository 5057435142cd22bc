// The decoded texts of a table's character fields.
//
// Reading a table hands out the same texts again and again (a unit's ID, an
// I/O name, "-1"), and a project opens by reading nearly every record once.
// The store decodes a character field of a record the first time it is read.
// Each record read has a room: a slot per character field that says where
// the field's text lies and how long it is. A text is handed out as the
// calling thread's pooled copy (TDbfTextPool: a QString that owns nothing, so
// that making, copying and destroying it takes no atomic reference count),
// which the slot points to: found as a whole row is decoded (most often the
// copy the same field gave the row before, known by the field's bytes without
// decoding them), or the first time a text decoded by itself is asked for.
// Only a text that is not pooled (yet) has its characters kept by the store,
// in a chunk of UTF-16 text where the record has room for all its fields; a
// text the pool does not take (too long, pool full) is a QString that shares
// the chunk. Either way reading a text again, or passing it on, allocates
// nothing.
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
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class TDbfTextStore
{
    struct TField;
    struct TSlot;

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
        if (size_t(field) < FFields.size() && field < MaxKeptFields) {
            if (const TKept* kept = Made(record); kept && (kept->Decoded >> field & 1))
                return Shared(kept->Room, kept->Room[FFields[size_t(field)].At]);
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
        QString Text(int field) const { return Shared(FRoom, FRoom[FFields[field].At]); }
        // The same by the field's slot (SlotOf).
        QString TextAt(int slot) const { return Shared(FRoom, FRoom[slot]); }
        QStringView View(int field) const
        {
            const TSlot& slot = FRoom[FFields[field].At];
            return QStringView(slot.Chars, qsizetype(slot.Size));
        }

    private:
        friend class TDbfTextStore;
        TSlot* FRoom = nullptr;
        const TField* FFields = nullptr;
        quint64 FDecoded = 0;
    };
    // Decodes every character field of the record not decoded yet, but
    // those of the bits of `skip`, and gives the record's texts.
    TRow Row(int record, const char* recordBytes, quint64 skip)
    {
        TRow row;
        if (record < 0 || FRoomSlots == 0)
            return row;
        TKept& kept = KeptOf(record);
        const quint64 missing = FAllKept & ~(kept.Decoded | skip);
        if (missing != 0) {
            DecodeMissing(recordBytes, missing, kept.Room);
            kept.Decoded |= missing;
        }
        row.FRoom = kept.Room;
        row.FFields = FFields.data();
        row.FDecoded = kept.Decoded;
        return row;
    }
    // The record's bytes changed.
    void Changed(int record);

private:
    static constexpr int MaxKeptFields = 64;

    // Where a field's text lies (a record's slot of the field): the pooled
    // copy, the record's own characters, or an empty text. A slot is
    // written whole (16 bytes).
    enum TPooled : qint32
    {
        NotAsked, // the record's own characters, not offered to the pool yet
        Pooled,   // the pooled copy
        Refused,  // the record's own characters, the pool did not take them
        Empty,
    };
    struct alignas(16) TSlot
    {
        const char16_t* Chars;
        qint32 Size;
        TPooled State;
    };
    static_assert(sizeof(TSlot) == 16);
    // A record's room starts with the place of its own characters (none
    // until a text needs them): room in a chunk of characters for every
    // kept field. The fields' slots follow.
    struct TOwn
    {
        QTypedArrayData<char16_t>* Data; // the chunk's
        char16_t* Chars;
    };
    static_assert(sizeof(TOwn) <= sizeof(TSlot));
    static TOwn& OwnOf(TSlot* room) { return *reinterpret_cast<TOwn*>(room); }
    // A record's room and which fields are decoded there.
    struct TKept
    {
        TSlot* Room;
        quint64 Decoded; // a bit per field (fields beyond 64 are never kept)
    };
    // The record's place, if it has one.
    const TKept* Made(int record) const
    {
        return size_t(record) < FKeptCount && (FMade[size_t(record) / 64] >> (record % 64) & 1) ? &FKept[size_t(record)]
                                                                                                : nullptr;
    }
    // The decoded field of the record (one the store keeps) and its room.
    TSlot& KeptSlot(int record, const char* recordBytes, int field, TSlot*& room);
    // The record's place, made when it has none.
    TKept& KeptOf(int record)
    {
        if (size_t(record) < FKeptCount) {
            TKept& kept = FKept[size_t(record)];
            quint64& made = FMade[size_t(record) / 64];
            const quint64 bit = quint64(1) << (record % 64);
            if (made & bit)
                return kept;
            if (FSlotsLeft >= FRoomSlots) { // room left in the last block
                made |= bit;
                kept = {FFreeSlots, 0};
                OwnOf(kept.Room) = {nullptr, nullptr};
                FFreeSlots += FRoomSlots;
                FSlotsLeft -= FRoomSlots;
                return kept;
            }
        }
        return MadeRoom(record);
    }
    TKept& MadeRoom(int record);
    QString DecodedText(int record, const char* recordBytes, int field);
    // The place of a field's own characters in a record's room (made when
    // the record has none yet).
    char16_t* OwnChars(TSlot* room, const TField& where)
    {
        TOwn& own = OwnOf(room);
        if (!own.Chars)
            MadeOwnChars(own);
        return own.Chars + where.Chars;
    }
    void MadeOwnChars(TOwn& own);
    // Decodes a field into `out` (room for the field and for 16 characters):
    // its characters and a NUL; answers the length.
    int DecodeInto(const TField& where, const char* recordBytes, char16_t* out) const;
    // Decodes the character fields of the bits of `fields` into the record's
    // room, each pooled as it is decoded.
    void DecodeMissing(const char* recordBytes, quint64 fields, TSlot* room);
    // The same for fields whose bytes are not those they held last (their
    // memos are of the pool of the calling thread).
    [[gnu::noinline]] void DecodeMissed(const char* recordBytes, quint64 fields, TSlot* room);
    // The same for fields whose bytes are none of the texts they held
    // lately (`places`: by field, where DecodeMissed looked for them among
    // their recent texts; null: not looked for).
    [[gnu::noinline]] void DecodeNew(const char* recordBytes, quint64 fields, TSlot* room, const quint8* places);
    // A field decoded and pooled by itself (trying the text pooled last for
    // the field first).
    void DecodedPooled(TField& where, const char* recordBytes, TSlot* room);
    // A decoded text (of `size` characters at `text`, a NUL after them) the
    // pool did not take: kept as the record's own.
    void KeptOwn(TSlot* room, const TField& where, const char16_t* text, int size);
    // The text of a record's slot: its pooled copy, or sharing the chunk of
    // the record's own characters.
    static QString Shared(TSlot* room, const TSlot& slot)
    {
        if (slot.State == Pooled)
            return TDbfTextPool::Text(slot.Chars, slot.Size);
        if (slot.Size == 0)
            return QString();
        return Handed(room, const_cast<TSlot&>(slot));
    }
    // The hand-out of a text that is not pooled (pooled and remembered the
    // first time it is asked for, or shared).
    static QString Handed(TSlot* room, TSlot& slot);
    static void SetPooled(TSlot& slot, const char16_t* pooled, qint32 size) { slot = {pooled, size, Pooled}; }
    static void SetOwn(TSlot& slot, const char16_t* chars, qint32 size, TPooled state)
    {
        slot = size == 0 ? TSlot{u"", 0, Empty} : TSlot{chars, size, state};
    }

    // Of the layout: each field's slot in a record's room (-1 for fields
    // that are not kept), the place of its characters among the record's
    // own, and its offset and length in the record's bytes. A field's
    // characters have room for at least 16 (short fields are decoded
    // sixteen characters at a time) and the NUL after the text.
    struct TField
    {
        int At = -1;
        int Chars = 0;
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
        // Whether a field is known again by its bytes (TMemo): at most 32
        // bytes, of a record not shorter than a block.
        bool Remembered = false;
        // The pooled copy of the text last decoded here, for a field not
        // remembered by its bytes: a field often holds the same text row
        // after row.
        TDbfTextPool::TLast Last;
    };
    std::vector<TField> FFields;
    // Where a row's texts are decoded before the pool takes them: a place
    // for any field, then one for each remembered field (of a row).
    std::unique_ptr<char16_t[]> FScratch;
    static constexpr int RememberedScratch = 40; // characters
    qsizetype FLongScratch = 0;
#if defined(__SSE2__)
    // The texts a remembered field held lately (beyond its memo), by a hash
    // of its bytes: a field's texts often come back in a cycle (the same
    // names for each unit). Each as the memo keeps it.
    struct TRecentText
    {
        __m128i First;
        __m128i Last;
        __m128i Slot;
    };
    static constexpr int RecentBits = 5;
    // A field as last decoded and pooled (or found empty): the blocks of the
    // record's bytes that hold it, and its slot then. The same bytes again
    // (in the same pool) are the same text, found without decoding or
    // pooling it again. Fields that are not remembered read their blocks
    // too (within the record), but never match. What a row whose field
    // holds its last text reads is the first line; its recent texts (all
    // pooled in the memos' pool) are looked for with the second.
    struct alignas(64) TMemo
    {
        __m128i First;   // the block the field starts (a short field: that holds it)
        __m128i Last;    // the block that ends with it (a short field: First)
        __m128i Slot;    // the TSlot
        int FirstAt = 0; // where the blocks lie in the record's bytes
        int LastAt = 0;
        // The lanes of the blocks that are not the field's, and Forgotten
        // when nothing is remembered: all lanes agree or are ignored.
        unsigned Ignore = Forgotten;
        int SlotAt = 0; // the field's slot in a record's room, in bytes

        // The field's lanes of its first block, and those of its last
        // block that count (all of a field longer than a block, else none):
        // where its bytes are looked for among its recent texts.
        alignas(64) __m128i FirstLanes{};
        __m128i LastLanes{};
        TRecentText* Recent = nullptr; // (once the store made them)
        quint32 Held = 0;              // the places of Recent that hold a text
        // What a decode of the field's bytes needs of its TField.
        int Offset = 0;
        int Length = 0;
        TField::TShort Short = TField::Long;
        bool Remembered = false;
    };
    static_assert(sizeof(TMemo) == 128);
    // The recent texts of every remembered field, made when first needed.
    std::unique_ptr<TRecentText[]> FRecentTexts;
    int FRemembered = 0; // the remembered fields
    // Where the field's bytes in these blocks are looked for among its
    // recent texts.
    static unsigned RecentPlace(const TMemo& memo, __m128i first, __m128i last);
    // Makes the recent texts of the remembered fields.
    void MadeRecentTexts();
    static constexpr unsigned Forgotten = 1u << 16;
    // A slot as one block, written whole (a slot written in parts and read
    // whole right after would wait for its parts).
    static __m128i SlotBlock(const char16_t* chars, qint32 size, TPooled state)
    {
        return _mm_set_epi64x(qint64(quint64(quint32(state)) << 32 | quint32(size)),
                              qint64(reinterpret_cast<quintptr>(chars)));
    }
    std::vector<TMemo> FMemos; // by field
    // The serial of the pool the memos' texts (and the recent texts) are
    // pooled in; NoMemos, the serial of no pool, while the store has no
    // memos.
    std::uint64_t FMemoPool = 0;
    static constexpr std::uint64_t NoMemos = ~std::uint64_t(0);
    // Whether every field's blocks lie in the record (a record not shorter
    // than a block).
    bool FBlockwise = false;
    void ForgetMemos(std::uint64_t pool);
#endif
    quint64 FAllKept = 0; // the bits of the kept fields
    int FRecordLength = 0;
    qsizetype FRoomSlots = 0; // a record's room: its own characters' place and its slots
    qsizetype FOwnChars = 0;  // a record's own characters

    // By record number (as many as FKeptCount), each valid where its bit
    // in FMade says it has a place (no record's place to clear first).
    std::unique_ptr<TKept[]> FKept;
    size_t FKeptCount = 0;
    std::vector<quint64> FMade;
    size_t FRecords = 0; // the table's records when reset
    // The rooms, in blocks.
    std::vector<std::unique_ptr<TSlot[]>> FSlotBlocks;
    TSlot* FFreeSlots = nullptr; // the room left in the last block
    qsizetype FSlotsLeft = 0;
    // The records' own characters, in chunks.
    std::vector<QString> FChunks;
    char16_t* FFree = nullptr;                      // the room left in the last chunk
    QTypedArrayData<char16_t>* FFreeData = nullptr; // the last chunk's
    qsizetype FLeft = 0;
};
