/*
 * Turns the character fields of dBase records into UTF-16 text and remembers the result per
 * record. Reset lays out a room of slots from the table's layout; KeptOf or MadeRoom then gives a
 * record its room, and the decoders fill its slots. Whole rows go from DecodeMissing to
 * DecodeMissed to DecodeNew, each step handling what the cheaper one before it could not recognise
 * by its bytes, while single reads go through KeptSlot and are offered to the pool when handed
 * out. The decoding steps share the scratch buffer and the memos, so a store must not be used by
 * two threads at once. Reset has to come first, and Changed must follow a change to a record's
 * bytes, since a decoded field is not compared with them again.
 */
#include "platform/dbase/DbfTextStore.h"

#include "platform/dbase/DbfSimd.h"

#include <algorithm>
#include <cstring>

namespace {

// The room of the chunks of characters that records share (under the size
// the allocator maps afresh), and of the blocks of their slots; a record
// larger than that gets a chunk or block of its own.
constexpr qsizetype ChunkChars = 30 * 1024;
constexpr qsizetype BlockSlots = 2 * 1024;

} // namespace

// Frees the rooms, so a TRow taken earlier must not be used afterwards. Texts that share a chunk
// keep it alive through their own reference. Without a layout FFields stays empty and FRoomSlots
// stays 0, which makes Keeps answer false and Row return an empty row.
void TDbfTextStore::Reset(const TDbfLayout* layout, int records)
{
    FFields.clear();
    FScratch.reset();
    FLongScratch = 0;
#if defined(__SSE2__)
    FMemos.clear();
    FRecentTexts.reset();
    FRemembered = 0;
    FMemoPool = 0;
    FBlockwise = false;
#endif
    FAllKept = 0;
    FRecordLength = 0;
    FRoomSlots = 0;
    FOwnChars = 0;
    FKept.reset();
    FKeptCount = 0;
    FMade.clear();
    FRecords = layout ? size_t(std::max(records, 0)) : 0;
    FSlotBlocks.clear();
    FFreeSlots = nullptr;
    FSlotsLeft = 0;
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
    // Blocks are loaded 16 bytes at a time from inside the record, so a shorter record cannot use
    // them. NoMemos then keeps DecodeMissing off its memo path.
    FBlockwise = FRecordLength >= 16;
    FMemoPool = FBlockwise ? 0 : NoMemos;
#endif
    int places = 1; // (the place of the record's own characters first)
    int remembered = 0;
    // A kept field needs a bit in a 64-bit mask, so fields from index 64 on keep At at -1, as do
    // fields that are not character fields.
    for (size_t i = 0; i < layout->Fields.size() && i < size_t(MaxKeptFields); ++i) {
        const TDbfFieldDef& field = layout->Fields[i];
        if (field.Type != dbf::ftCharacter)
            continue;
        const int offset = layout->Offsets[i];
        // In a record of 20 bytes, a field of 5 at offset 2 is Ahead (2 + 16 = 18 fits), and one
        // at offset 12 is Behind (28 does not fit, but 17 bytes lie before its end). Alone can
        // also occur in a record of 18 bytes: offset 5 and length 6 give 21 and 11, so neither
        // block fits.
        const TField::TShort reach = field.Length >= 16             ? TField::Long
                                     : offset + 16 <= FRecordLength ? TField::Ahead
                                     : offset + field.Length >= 16  ? TField::Behind
                                                                    : TField::Alone;
        TField& where = FFields[i];
        where.At = places++;
        where.Chars = int(FOwnChars);
        where.Offset = offset;
        where.Length = field.Length;
        where.Short = reach;
        where.Remembered = field.Length <= 32 && reach != TField::Alone;
        remembered += where.Remembered;
#if defined(__SSE2__)
        FRemembered = remembered;
#endif
#if defined(__SSE2__)
        if (FBlockwise) {
            TMemo& memo = FMemos[i];
            memo.SlotAt = where.At * int(sizeof(TSlot));
            memo.Offset = offset;
            memo.Length = field.Length;
            memo.Short = reach;
            memo.Remembered = where.Remembered;
            // (A field alone in a block of the record is read from the
            // record's start, and never matches.)
            memo.FirstAt = reach == TField::Behind ? offset + field.Length - 16 : reach == TField::Alone ? 0 : offset;
            // The two blocks of a long field overlap unless it has 32 bytes: length 20 at offset 4
            // gives blocks at 4 and 8, which together cover bytes 4 to 23. Above 32 bytes they
            // would leave a gap in the middle, which is why such fields are not remembered.
            memo.LastAt = reach == TField::Long ? offset + field.Length - 16 : memo.FirstAt;
            // A bit per byte of the block that belongs to the field. For length 5 this is 0x001F
            // when Ahead and 0xF800 when Behind.
            const unsigned lanes = field.Length >= 16        ? 0xFFFFu
                                   : reach == TField::Behind ? ((1u << field.Length) - 1) << (16 - field.Length)
                                                             : (1u << field.Length) - 1;
            // Lanes of neighbouring fields count as equal, so a match gives exactly 0xFFFF.
            // Forgotten is bit 16, above the lanes: while it is set the result can never be
            // 0xFFFF, and no separate test is needed.
            memo.Ignore = Forgotten | (~lanes & 0xFFFFu);
            // The lanes are a run [from, to): the bytes set from `from` on
            // and those set before `to`, read from a run of set bytes
            // between cleared ones.
            static constexpr quint8 Run[48] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                               0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,
                                               0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
            const int from = field.Length >= 16 ? 0 : reach == TField::Behind ? 16 - field.Length : 0;
            const int to = field.Length >= 16 || reach == TField::Behind ? 16 : field.Length;
            // The first load has its set bytes from lane `from` on, the second those before lane
            // `to`. For a Behind field of length 5 (from 11, to 16) they start at Run + 5 and Run
            // + 16, leaving lanes 11 to 15.
            memo.FirstLanes = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Run + 16 - from)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(Run + 32 - to)));
            // Up to 16 bytes the first block already holds the whole field, so the last one must
            // add nothing to the place RecentPlace computes.
            memo.LastLanes = field.Length > 16 ? _mm_set1_epi8(char(0xFF)) : _mm_setzero_si128();
        }
#endif
        FAllKept |= quint64(1) << i;
        // Length 5 takes 17 characters and length 20 takes 21. The sum over the kept fields is
        // what MadeOwnChars reserves for a record.
        const qsizetype chars = std::max(field.Length, 16) + 1;
        FOwnChars += chars;
        // Rounded up to 8 characters (21 becomes 24), so the scratch places after it start a
        // multiple of 16 bytes from the buffer's start.
        FLongScratch = std::max(FLongScratch, (chars + 7) / 8 * 8);
    }
    if (FAllKept == 0)
        return;
    FRoomSlots = places;
    // A remembered field has at most 32 characters and a NUL, so 40 per field are enough, also for
    // the 16-character stores in DecodeNew.
    FScratch.reset(new char16_t[size_t(FLongScratch + remembered * RememberedScratch)]);
}

// Drops the record's place by clearing its bit; the old room stays allocated until Reset. Record
// 130 is bit 2 of word 2. A record without a place, or a negative number, is ignored.
void TDbfTextStore::Changed(int record)
{
    if (record >= 0 && size_t(record) < FKeptCount)
        FMade[size_t(record) / 64] &= ~(quint64(1) << (record % 64));
}

// The slow path of KeptOf, for a record beyond the index or a used-up block. It needs a record
// that is not negative. The reference it returns lasts until the index grows again, whereas rooms
// do not move.
TDbfTextStore::TKept& TDbfTextStore::MadeRoom(int record)
{
    if (size_t(record) >= FKeptCount) {
        // (Places for every record the table had at once: most are read.)
        const size_t count = std::max({size_t(record) + 1, FKeptCount * 2, FRecords});
        std::unique_ptr<TKept[]> kept(new TKept[count]);
        if (FKeptCount != 0)
            std::memcpy(kept.get(), FKept.get(), FKeptCount * sizeof(TKept));
        // The new places hold no set values yet. The bits added to FMade are 0, so Made and KeptOf
        // do not read them before they are filled.
        FKept = std::move(kept);
        FKeptCount = count;
        FMade.resize((count + 63) / 64, 0);
    }
    // A room is not split over two blocks: with 10 slots a room, a block of 2048 serves 204
    // records and its last 8 slots stay unused.
    if (FSlotsLeft < FRoomSlots) {
        const qsizetype places = std::max(FRoomSlots, BlockSlots);
        FSlotBlocks.emplace_back(new TSlot[size_t(places)]);
        FFreeSlots = FSlotBlocks.back().get();
        FSlotsLeft = places;
    }
    FMade[size_t(record) / 64] |= quint64(1) << (record % 64);
    TKept& kept = FKept[size_t(record)];
    kept = {FFreeSlots, 0};
    // No characters are reserved yet; OwnChars tests this null and takes them when a text first
    // needs them.
    OwnOf(kept.Room) = {nullptr, nullptr};
    FFreeSlots += FRoomSlots;
    FSlotsLeft -= FRoomSlots;
    return kept;
}

void TDbfTextStore::MadeOwnChars(TOwn& own)
{
    if (FLeft < FOwnChars) {
        QString chunk(std::max(FOwnChars, ChunkChars), Qt::Uninitialized);
        // Taken before the move below, which hands the buffer over without copying it, so the
        // pointer stays right.
        FFree = reinterpret_cast<char16_t*>(chunk.data());
        FLeft = chunk.size();
        FChunks.push_back(std::move(chunk));
        FFreeData = FChunks.back().data_ptr().d;
    }
    // One piece for all kept fields of the record, even if a single one needs it. The chunk's
    // header goes along because Handed has to count references on it.
    own = {FFreeData, FFree};
    FFree += FOwnChars;
    FLeft -= FOwnChars;
}

int TDbfTextStore::DecodeInto(const TField& where, const char* recordBytes, char16_t* out) const
{
    const int length = dbf::DecodeCharacterFieldInRecord(where.Length, recordBytes + where.Offset, where.Offset,
                                                         FRecordLength - where.Offset, out);
    out[length] = u'\0';
    return length;
}

// Decodes on first use straight into the record's own characters, without asking the pool;
// DecodedText, Equals and Hash come through here. The field must be one the store keeps, or
// `where.At` would be -1.
TDbfTextStore::TSlot& TDbfTextStore::KeptSlot(int record, const char* recordBytes, int field, TSlot*& room)
{
    TKept& kept = KeptOf(record);
    room = kept.Room;
    const TField& where = FFields[size_t(field)];
    TSlot& slot = room[where.At];
    const quint64 bit = quint64(1) << field;
    if (!(kept.Decoded & bit)) {
        // Written once, before any text shares it.
        char16_t* out = OwnChars(room, where);
        // An empty text is stored as Empty by SetOwn, so NotAsked slots always have characters.
        SetOwn(slot, out, DecodeInto(where, recordBytes, out), NotAsked);
        kept.Decoded |= bit;
    }
    return slot;
}

// The text must be copied because it lies in scratch that the next row overwrites. The size plus
// one takes the NUL along, and Refused keeps Handed from asking the pool again.
void TDbfTextStore::KeptOwn(TSlot* room, const TField& where, const char16_t* text, int size)
{
    char16_t* own = OwnChars(room, where);
    std::memcpy(own, text, (size_t(size) + 1) * sizeof(char16_t));
    SetOwn(room[where.At], own, size, Refused);
}

void TDbfTextStore::DecodedPooled(TField& where, const char* recordBytes, TSlot* room)
{
    // Uses the front part of the scratch. DecodeNew puts its waiting texts behind FLongScratch, so
    // it can call this between them without losing any.
    char16_t* const out = FScratch.get();
    const int size = DecodeInto(where, recordBytes, out);
    // Pooled now, as the first hand-out (Handed) would pool it.
    const char16_t* pooled = size == 0 ? nullptr : TDbfTextPool::InternHere(out, size, where.Last);
    if (pooled)
        SetPooled(room[where.At], pooled, size);
    else if (size == 0)
        SetOwn(room[where.At], nullptr, 0, Empty);
    else
        KeptOwn(room, where, out, size);
}

#if defined(__SSE2__)
// Gives a place from 0 to 31, the top five bits of a multiplied hash. The last block is rotated by
// four bytes before the xor; otherwise a field of 32 bytes with two equal halves would cancel to
// zero whatever it held. Different bytes may share a place, so the caller still compares the
// blocks.
inline unsigned TDbfTextStore::RecentPlace(const TMemo& memo, __m128i first, __m128i last)
{
    const __m128i bytes = _mm_xor_si128(_mm_and_si128(first, memo.FirstLanes),
                                        _mm_shuffle_epi32(_mm_and_si128(last, memo.LastLanes), 0x39));
    const quint64 low = quint64(_mm_cvtsi128_si64(bytes));
    const quint64 high = quint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes)));
    return unsigned((low ^ high * 0xC2B2AE3D27D4EB4Full) * 0x9E3779B97F4A7C15ull >> (64 - RecentBits));
}

// Keeps the lane bits of Ignore and the memory of the recent texts. With Held at 0 the old entries
// are not read, though they point into another pool.
void TDbfTextStore::ForgetMemos(std::uint64_t pool)
{
    for (TMemo& memo : FMemos) {
        memo.Ignore |= Forgotten;
        memo.Held = 0;
    }
    FMemoPool = pool;
}

void TDbfTextStore::MadeRecentTexts()
{
    // One array for all fields, 32 entries for each remembered one: three such fields take 96. The
    // entries start unset, and Held tells which may be read.
    FRecentTexts.reset(new TRecentText[size_t(FRemembered) << RecentBits]);
    TRecentText* next = FRecentTexts.get();
    for (size_t i = 0; i < FMemos.size(); ++i) {
        if (FFields[i].Remembered) {
            FMemos[i].Recent = next;
            next += size_t(1) << RecentBits;
        }
    }
}
#endif

// Every field asked for must have its slot filled on return, since Row then marks them all as
// decoded.
void TDbfTextStore::DecodeMissing(const char* recordBytes, quint64 fields, TSlot* room)
{
#if defined(__SSE2__)
    // (With a pool other than the memos', no field is as remembered; a
    // record shorter than a block has no memos.)
    if (TDbfTextPool::Serial() == FMemoPool) {
        // The fields whose bytes are those they held last take the slots
        // they had then; the others are looked for further.
        const TMemo* const memos = FMemos.data();
        char* const roomBytes = reinterpret_cast<char*>(room);
        quint64 missed = 0;
        for (; fields != 0; fields &= fields - 1) {
            const TMemo& memo = memos[size_t(__builtin_ctzll(fields))];
            const __m128i first = dbf::simd::Load(recordBytes + memo.FirstAt);
            const __m128i last = dbf::simd::Load(recordBytes + memo.LastAt);
            // For an Ahead field of length 5, equal bytes give at least 0x001F and Ignore adds
            // 0xFFE0, which makes 0xFFFF whatever the neighbouring fields hold.
            const unsigned same = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(first, memo.First),
                                                                           _mm_cmpeq_epi8(last, memo.Last)))) |
                                  memo.Ignore;
            if (same == 0xFFFFu)
                _mm_store_si128(reinterpret_cast<__m128i*>(roomBytes + memo.SlotAt), memo.Slot);
            else
                missed |= fields & -fields;
        }
        if (missed != 0)
            DecodeMissed(recordBytes, missed, room);
        return;
    }
#endif
    DecodeNew(recordBytes, fields, room, nullptr);
}

void TDbfTextStore::DecodeMissed(const char* recordBytes, quint64 fields, TSlot* room)
{
#if defined(__SSE2__)
    // Those whose bytes are those of one of their recent texts take that
    // text's slot (and remember it as their memo); the others are decoded.
    TMemo* const memos = FMemos.data();
    char* const roomBytes = reinterpret_cast<char*>(room);
    quint8 places[MaxKeptFields];
    quint64 left = 0;
    for (; fields != 0; fields &= fields - 1) {
        const size_t field = size_t(__builtin_ctzll(fields));
        TMemo& memo = memos[field];
        const __m128i first = dbf::simd::Load(recordBytes + memo.FirstAt);
        const __m128i last = dbf::simd::Load(recordBytes + memo.LastAt);
        const unsigned place = RecentPlace(memo, first, last);
        places[field] = quint8(place);
        if (memo.Held >> place & 1) {
            const TRecentText& known = memo.Recent[place];
            // Forgotten is masked out here because it speaks of the memo alone; the recent texts
            // stay valid as long as their bits in Held are set.
            const unsigned same = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(first, known.First),
                                                                           _mm_cmpeq_epi8(last, known.Last)))) |
                                  (memo.Ignore & 0xFFFFu);
            if (same == 0xFFFFu) {
                // The found text becomes the memo, so a run of rows with the same value is matched
                // in DecodeMissing from the next row on.
                memo.First = first;
                memo.Last = last;
                memo.Slot = known.Slot;
                memo.Ignore &= ~Forgotten;
                _mm_store_si128(reinterpret_cast<__m128i*>(roomBytes + memo.SlotAt), known.Slot);
                continue;
            }
        }
        left |= fields & -fields;
    }
    if (left != 0)
        DecodeNew(recordBytes, left, room, places);
#else
    DecodeNew(recordBytes, fields, room, nullptr);
#endif
}

// Works in two passes: the first decodes and hashes the remembered fields and prefetches their
// pool places, the second pools them and fills the slots. Fields that are not remembered are
// finished in the first pass.
void TDbfTextStore::DecodeNew(const char* recordBytes, quint64 fields, TSlot* room, const quint8* places)
{
#if defined(__SSE2__)
    if (!FBlockwise) {
        for (; fields != 0; fields &= fields - 1)
            DecodedPooled(FFields[size_t(__builtin_ctzll(fields))], recordBytes, room);
        return;
    }
    namespace simd = dbf::simd;
    TDbfTextPool* here = TDbfTextPool::HereIfAny();
    // Serial 0 stands for a thread that has no pool yet, matching what Reset leaves in FMemoPool.
    std::uint64_t pool = here ? here->SerialNumber() : 0;
    if (pool != FMemoPool)
        ForgetMemos(pool); // (nothing is as remembered: the places are not asked)
    // The remembered fields to pool: each decoded into its own scratch,
    // with its text's length and hash.
    struct TPending
    {
        TMemo* Memo;
        const char16_t* Text;
        std::uint64_t Hash;
        int Size;
        unsigned Place; // among the field's recent texts
    };
    TPending pending[MaxKeptFields];
    TPending* end = pending;
    char16_t* out = FScratch.get() + FLongScratch;
    char* const roomBytes = reinterpret_cast<char*>(room);
    TMemo* const memos = FMemos.data();
    for (; fields != 0; fields &= fields - 1) {
        const size_t field = size_t(__builtin_ctzll(fields));
        TMemo& memo = memos[field];
        if (!memo.Remembered) {
            DecodedPooled(FFields[field], recordBytes, room);
            continue;
        }
        // The field's bytes in one or two blocks (a short field in the low
        // lanes of one).
        const __m128i first = simd::Load(recordBytes + memo.FirstAt);
        const __m128i last = simd::Load(recordBytes + memo.LastAt);
        // (Not one of its recent texts: DecodeMissed looked.)
        const unsigned place = places ? places[field] : RecentPlace(memo, first, last);
        const char* const data = recordBytes + memo.Offset;
        const int length = memo.Length;
        const bool longField = length >= 16;
        // A Behind field sits in the high lanes of its block; here it is brought to the low ones,
        // so that lane 0 is its first character in the steps below.
        const __m128i low = memo.Short == TField::Behind ? dbf::ShortFieldBehind(length, data) : first;
        int size = simd::TextEnd(~simd::PaddingLanes(low) & (longField ? 0xFFFFu : (1u << length) - 1), 0, 0);
        // Lane 0 of the last block is character length - 16, so 4 for a field of 20.
        if (longField)
            size = simd::TextEnd(~simd::PaddingLanes(last) & 0xFFFFu, length - 16, size);
        // The blocks are replaced while Slot still belongs to the old text. A text that goes to
        // the pool therefore has its memo set to Forgotten below until the new slot is in, or
        // these bytes would be taken for the old text.
        memo.First = first;
        memo.Last = last;
        // An empty text needs no pool, so it is remembered in the memo at once but gets no place
        // among the recent texts.
        if (size == 0) {
            memo.Slot = SlotBlock(u"", 0, Empty);
            _mm_store_si128(reinterpret_cast<__m128i*>(roomBytes + memo.SlotAt), memo.Slot);
            memo.Ignore &= ~Forgotten;
            continue;
        }
        // (Padding is never in the upper half.)
        const unsigned upper = simd::UpperLanes(low) & (size >= 16 ? 0xFFFFu : (1u << size) - 1);
        std::uint64_t hash;
        if ((upper | (size > 16 ? simd::UpperLanes(last) : 0u)) == 0) {
            // (Each byte its own unit: the text's hash is that of its bytes.)
            simd::StoreWidened(low, out);
            // Overlaps the first store: for length 20 it writes characters 4 to 19, with the same
            // values where both write.
            if (size > 16)
                simd::StoreWidened(last, out + length - 16);
            hash = dbf::pool::BytesHash(data, size);
        } else {
            // Bytes in the upper half change value when decoded, so the hash has to be taken from
            // the characters instead of the bytes.
            dbf::DecodeCodePage(data, size, out);
            hash = dbf::pool::HashOf(out, size);
        }
        out[size] = u'\0';
        // Pooled below, once the pool's places for the row's other new
        // texts are on their way too. (Not tried against the text pooled
        // last: its bytes differ.)
        memo.Ignore |= Forgotten;
        if (here)
            here->PrefetchHashed(hash);
        *end++ = {&memo, out, hash, size, place};
        out += RememberedScratch;
    }
    // The thread's pool is asked for only when there is a text to put in it. Forgetting at this
    // point also covers memos of empty texts set in the loop above; the places stay right, as they
    // depend on the bytes alone.
    if (end != pending && !here && (here = TDbfTextPool::Here()) != nullptr)
        ForgetMemos(pool = here->SerialNumber()); // the thread took its pool just now
    for (const TPending* next = pending; next != end; ++next) {
        TMemo& memo = *next->Memo;
        const int size = next->Size;
        // Without a pool, or when it refuses, the text becomes the record's own. Its memo stays
        // Forgotten, so the same bytes are decoded again in the next row.
        const char16_t* const pooled = here ? here->InternHashed(next->Text, size, next->Hash) : nullptr;
        if (!pooled) {
            KeptOwn(room, FFields[size_t(&memo - memos)], next->Text, size);
            continue;
        }
        memo.Slot = SlotBlock(pooled, size, Pooled);
        _mm_store_si128(reinterpret_cast<__m128i*>(roomBytes + memo.SlotAt), memo.Slot);
        memo.Ignore &= ~Forgotten;
        if (!memo.Recent)
            MadeRecentTexts();
        // Replaces whatever text had this place, so two values with the same hash place push each
        // other out.
        memo.Recent[next->Place] = {memo.First, memo.Last, memo.Slot};
        memo.Held |= 1u << next->Place;
    }
#else
    for (; fields != 0; fields &= fields - 1)
        DecodedPooled(FFields[size_t(__builtin_ctzll(fields))], recordBytes, room);
#endif
}

// The path of Text for a field not decoded yet. A negative record or a field that is not kept
// gives a null QString.
QString TDbfTextStore::DecodedText(int record, const char* recordBytes, int field)
{
    if (record < 0 || !Keeps(field))
        return QString();
    TSlot* room = nullptr;
    const TSlot& slot = KeptSlot(record, recordBytes, field, room);
    return Shared(room, slot);
}

// Called for a slot with characters of its own, as Shared deals with pooled and empty ones first.
// The slot is changed in place, so the pool is asked once and later reads take the pooled copy or
// share the chunk.
QString TDbfTextStore::Handed(TSlot* room, TSlot& slot)
{
    if (slot.State == NotAsked) {
        const char16_t* pooled = TDbfTextPool::InternHere(slot.Chars, slot.Size);
        if (pooled) {
            SetPooled(slot, pooled, slot.Size);
            return TDbfTextPool::Text(pooled, slot.Size);
        }
        slot.State = Refused;
    }
    QTypedArrayData<char16_t>* const shared = OwnOf(room).Data;
    // The QString built below takes over one reference and drops it when destroyed. Without this
    // count the chunk would be freed under the store and the other texts in it.
    shared->ref();
    return QString(QString::DataPointer(shared, const_cast<char16_t*>(slot.Chars), slot.Size));
}

// Compares a field not yet decoded from its bytes and gives the record no room, so searching a
// table does not fill the store. A field that is not kept equals nothing, not even an empty text.
bool TDbfTextStore::Equals(int record, const char* recordBytes, int field, QStringView text)
{
    if (record < 0 || !Keeps(field))
        return false;
    const TKept* kept = Made(record);
    const bool decoded = kept && (kept->Decoded & (quint64(1) << field));
    if (!decoded) {
        const TField& where = FFields[size_t(field)];
        return dbf::CharacterTextEquals(where.Length, recordBytes + where.Offset, text);
    }
    TSlot* room = nullptr;
    const TSlot& slot = KeptSlot(record, recordBytes, field, room);
    // (An empty view may have no characters at all to point to.)
    return slot.Size == text.size() &&
           (slot.Size == 0 || std::memcmp(slot.Chars, text.utf16(), size_t(slot.Size) * sizeof(char16_t)) == 0);
}

// Unlike Equals, this decodes the field and keeps it, though without offering it to the pool. A
// negative record or a field that is not kept hashes as an empty view.
std::size_t TDbfTextStore::Hash(int record, const char* recordBytes, int field, std::size_t seed)
{
    if (record < 0 || !Keeps(field))
        return dbf::TextHash(QStringView(), seed);
    TSlot* room = nullptr;
    const TSlot& slot = KeptSlot(record, recordBytes, field, room);
    return dbf::TextHash(QStringView(slot.Chars, slot.Size), seed);
}
