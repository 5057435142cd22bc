#include "platform/dbase/DbfTextStore.h"

#include "platform/dbase/DbfSimd.h"

#include <algorithm>
#include <cstring>

namespace {

// The room of the chunks that records share (under the size the allocator
// maps afresh); a record larger than this gets a chunk of its own.
constexpr qsizetype ChunkChars = 30 * 1024;
constexpr int MaxKeptFields = 64;

} // namespace

void TDbfTextStore::Reset(const TDbfLayout* layout, int records)
{
    FFields.clear();
#if defined(__SSE2__)
    FMemos.clear();
#endif
    FAllKept = 0;
    FRecordLength = 0;
    FRecordRoom = 0;
    FKept.clear();
    FRecords = layout ? size_t(std::max(records, 0)) : 0;
    FChunks.clear();
    FFree = nullptr;
    FFreeData = nullptr;
    FLeft = 0;
    if (!layout)
        return;
    FRecordLength = layout->RecordLength;
    FFields.resize(layout->Fields.size());
#if defined(__SSE2__)
    FMemos.resize(std::min(layout->Fields.size(), size_t(MaxKeptFields)));
#endif
    for (size_t i = 0; i < layout->Fields.size() && i < size_t(MaxKeptFields); ++i) {
        const TDbfFieldDef& field = layout->Fields[i];
        if (field.Type != dbf::ftCharacter)
            continue;
        const int offset = layout->Offsets[i];
        const TField::TShort reach = field.Length >= 16             ? TField::Long
                                     : offset + 16 <= FRecordLength ? TField::Ahead
                                     : offset + field.Length >= 16  ? TField::Behind
                                                                    : TField::Alone;
        FFields[i] = {int(FRecordRoom) + PooledRoom, offset, field.Length, reach};
#if defined(__SSE2__)
        if (field.Length <= 32 && reach != TField::Alone)
            FMemos[i].Lanes = field.Length >= 16 ? 0xFFFFu : (1u << field.Length) - 1;
#endif
        FAllKept |= quint64(1) << i;
        FRecordRoom += PooledRoom + std::max(field.Length, 16) + 2;
    }
}

void TDbfTextStore::Changed(int record)
{
    if (record >= 0 && size_t(record) < FKept.size())
        FKept[size_t(record)] = TKept();
}

TDbfTextStore::TKept& TDbfTextStore::MadeRoom(int record)
{
    if (size_t(record) >= FKept.size())
        // (Places for every record the table had at once: most are read.)
        FKept.resize(std::max({size_t(record) + 1, FKept.size() * 2, FRecords}));
    if (FLeft < FRecordRoom) {
        QString chunk(std::max(FRecordRoom, ChunkChars), Qt::Uninitialized);
        FFree = reinterpret_cast<char16_t*>(chunk.data());
        FLeft = chunk.size();
        FChunks.push_back(std::move(chunk));
        FFreeData = FChunks.back().data_ptr().d;
    }
    TKept& kept = FKept[size_t(record)];
    kept.Room = FFree;
    kept.Data = FFreeData;
    FFree += FRecordRoom;
    FLeft -= FRecordRoom;
    return kept;
}

void TDbfTextStore::DecodeInto(const TField& where, const char* recordBytes, char16_t* slot) const
{
    // Written once, before any text shares it.
    const int length = dbf::DecodeCharacterFieldInRecord(where.Length, recordBytes + where.Offset, where.Offset,
                                                         FRecordLength - where.Offset, slot + 1);
    slot[0] = char16_t(length);
    slot[1 + length] = u'\0';
    RememberPooled(slot, nullptr);
}

const char16_t* TDbfTextStore::KeptText(int record, const char* recordBytes, int field, qsizetype& size,
                                        QTypedArrayData<char16_t>*& data)
{
    if (record < 0 || !Keeps(field))
        return nullptr;
    TKept& kept = KeptOf(record);
    const TField& where = FFields[size_t(field)];
    char16_t* slot = kept.Room + where.At;
    const quint64 bit = quint64(1) << field;
    if (!(kept.Decoded & bit)) {
        DecodeInto(where, recordBytes, slot);
        kept.Decoded |= bit;
    }
    data = kept.Data;
    size = slot[0];
    return slot + 1;
}

void TDbfTextStore::DecodeMissing(const char* recordBytes, quint64 fields, char16_t* room)
{
#if defined(__SSE2__)
    std::uint64_t pool = TDbfTextPool::Serial();
    // The remembered fields whose texts were not as last time.
    struct TPending
    {
        int Field;
        bool Plain;
    };
    TPending pending[MaxKeptFields];
    int pendingCount = 0;
#endif
    for (; fields != 0; fields &= fields - 1) {
        const int field = __builtin_ctzll(fields);
        TField& where = FFields[size_t(field)];
        char16_t* const slot = room + where.At;
        int size;
#if defined(__SSE2__)
        // Each field by itself: nothing outside its slot is written.
        const char* const data = recordBytes + where.Offset;
        TMemo& memo = FMemos[size_t(field)];
        if (const unsigned lanes = memo.Lanes) {
            // The field's bytes in one or two blocks (a short field in the
            // low lanes of one).
            namespace simd = dbf::simd;
            const bool longField = where.Length >= 16;
            const __m128i first = longField || where.Short == TField::Ahead ? simd::Load(data)
                                                                            : dbf::ShortFieldBehind(where.Length, data);
            const __m128i last = longField ? simd::Load(data + where.Length - 16) : first;
            if (memo.Pool == pool && pool != 0 &&
                (unsigned(_mm_movemask_epi8(
                     _mm_and_si128(_mm_cmpeq_epi8(first, memo.First), _mm_cmpeq_epi8(last, memo.Last)))) &
                 lanes) == lanes) {
                // The bytes decoded last time: the same text, pooled then.
                size = memo.Size;
                simd::StoreWidened(first, slot + 1);
                if (size > 16)
                    simd::StoreWidened(last, slot + 1 + where.Length - 16);
                slot[0] = char16_t(size);
                slot[1 + size] = u'\0';
                RememberPooled(slot, memo.Pooled);
                continue;
            }
            size = simd::TextEnd(~simd::PaddingLanes(first) & lanes, 0, 0);
            if (longField)
                size = simd::TextEnd(~simd::PaddingLanes(last) & 0xFFFFu, where.Length - 16, size);
            // (Padding is never in the upper half.)
            const unsigned upper = simd::UpperLanes(first) & (size >= 16 ? 0xFFFFu : (1u << size) - 1);
            const bool plain = (upper | (size > 16 ? simd::UpperLanes(last) : 0u)) == 0;
            if (plain) {
                simd::StoreWidened(first, slot + 1);
                if (size > 16)
                    simd::StoreWidened(last, slot + 1 + where.Length - 16);
            } else
                dbf::DecodeCodePage(data, size, slot + 1);
            slot[0] = char16_t(size);
            slot[1 + size] = u'\0';
            memo.First = first;
            memo.Last = last;
            memo.Size = size;
            memo.Pooled = nullptr;
            if (size == 0) {
                RememberPooled(slot, nullptr);
                memo.Pool = pool;
                continue;
            }
            // Pooled below, once the pool's places for the row's other new
            // texts are on their way too. (Not tried against the text pooled
            // last: its bytes differ.)
            memo.Pool = 0;
            TDbfTextPool::PrefetchHere(slot + 1, size);
            pending[pendingCount++] = {field, plain};
            continue;
        }
        if (where.Length >= 16)
            size = dbf::simd::DecodeLongField(where.Length, data, slot + 1);
        else {
            DecodeInto(where, recordBytes, slot);
            size = slot[0];
        }
        slot[0] = char16_t(size);
        slot[1 + size] = u'\0';
#else
        DecodeInto(where, recordBytes, slot);
        size = slot[0];
#endif
        // Pooled now, as the first hand-out (Handed) would pool it.
        if (size == 0) {
            RememberPooled(slot, nullptr);
            continue;
        }
        const char16_t* pooled = TDbfTextPool::InternHere(slot + 1, size, where.Last);
        RememberPooled(slot, pooled ? pooled : reinterpret_cast<const char16_t*>(NotPooled));
    }
#if defined(__SSE2__)
    for (int i = 0; i < pendingCount; ++i) {
        const TPending& next = pending[i];
        char16_t* const slot = room + FFields[size_t(next.Field)].At;
        const char16_t* pooled = TDbfTextPool::InternHere(slot + 1, slot[0]);
        RememberPooled(slot, pooled ? pooled : reinterpret_cast<const char16_t*>(NotPooled));
        if (pool == 0) // the thread may have taken its pool just now
            pool = TDbfTextPool::Serial();
        if (next.Plain && pooled && pool != 0) {
            TMemo& memo = FMemos[size_t(next.Field)];
            memo.Pool = pool;
            memo.Pooled = pooled;
        }
    }
#endif
}

QString TDbfTextStore::DecodedText(int record, const char* recordBytes, int field)
{
    qsizetype size = 0;
    QTypedArrayData<char16_t>* data = nullptr;
    const char16_t* text = KeptText(record, recordBytes, field, size, data);
    if (!text)
        return QString();
    return Shared(data, text - 1);
}

QString TDbfTextStore::Handed(QTypedArrayData<char16_t>* shared, const char16_t* slot)
{
    const qsizetype size = slot[0];
    if (!PooledOf(slot)) {
        const char16_t* pooled = TDbfTextPool::InternHere(slot + 1, size);
        RememberPooled(slot, pooled ? pooled : reinterpret_cast<const char16_t*>(NotPooled));
        if (pooled)
            return TDbfTextPool::Text(pooled, size);
    }
    shared->ref();
    return QString(QString::DataPointer(shared, const_cast<char16_t*>(slot + 1), size));
}

bool TDbfTextStore::Equals(int record, const char* recordBytes, int field, QStringView text)
{
    if (record < 0 || !Keeps(field))
        return false;
    const bool decoded = size_t(record) < FKept.size() && (FKept[size_t(record)].Decoded & (quint64(1) << field));
    if (!decoded) {
        const TField& where = FFields[size_t(field)];
        return dbf::CharacterTextEquals(where.Length, recordBytes + where.Offset, text);
    }
    qsizetype size = 0;
    QTypedArrayData<char16_t>* data = nullptr;
    const char16_t* kept = KeptText(record, recordBytes, field, size, data);
    // (An empty view may have no characters at all to point to.)
    return size == text.size() && (size == 0 || std::memcmp(kept, text.utf16(), size_t(size) * sizeof(char16_t)) == 0);
}

std::size_t TDbfTextStore::Hash(int record, const char* recordBytes, int field, std::size_t seed)
{
    qsizetype size = 0;
    QTypedArrayData<char16_t>* data = nullptr;
    const char16_t* kept = KeptText(record, recordBytes, field, size, data);
    return dbf::TextHash(QStringView(kept, size), seed);
}
