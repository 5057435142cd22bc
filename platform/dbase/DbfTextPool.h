// Short texts kept for the life of the process, one copy of each, so that
// a text read from a table can be handed out as a QString that owns nothing.
//
// A QString normally shares reference-counted data: making, copying and
// destroying one is an atomic operation each. A QString whose data pointer
// is null (the form QStringLiteral makes) refers to characters it does not
// own and copies and destroys without any. The characters of a pooled text
// are written once, before any QString refers to them, never change, never
// move and are never freed, so such a QString may be copied, passed to any
// thread and outlive the table it came from; a change to it copies the
// characters first, as for any literal. Each text is followed by a NUL.
//
// Bounded: a pool keeps texts of at most MaxLength UTF-16 units, at most
// MaxTexts of them and at most ArenaChars units in all (1 MiB of text and
// at most 1 MiB of index, like a string table that lives as long as the
// process); past that it refuses and the caller keeps its own copy.
//
// Each thread interns into a pool of its own (no lock on the way); when the
// thread ends its pool goes back to a common list and the next thread that
// needs one takes it, so there are at most as many pools as threads alive at
// once. Pools are never freed.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dbf::pool {

// Four units at once (of a text at least that long).
inline std::uint64_t Four(const char16_t* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

__extension__ typedef unsigned __int128 TWide;

// The 128-bit product of two words, folded.
inline std::uint64_t Folded(std::uint64_t a, std::uint64_t b)
{
    const TWide product = TWide(a) * b;
    return std::uint64_t(product) ^ std::uint64_t(product >> 64);
}

// Eight bytes at once, and four.
inline std::uint64_t Eight(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}
inline std::uint64_t Half(const char* at)
{
    std::uint32_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

// A hash of `size` bytes (at least one), sixteen a round (the last round
// overlapping the one before), reading nothing outside them.
inline __attribute__((always_inline)) std::uint64_t BytesHash(const char* bytes, qsizetype size)
{
    constexpr std::uint64_t First = 0xA0761D6478BD642Full;
    constexpr std::uint64_t Second = 0xE7037ED1A0B428DBull;
    std::uint64_t hash = std::uint64_t(size) * 0x9E3779B97F4A7C15ull;
    if (size >= 16) {
        const auto round = [&](qsizetype at) {
            return Folded(Eight(bytes + at) ^ hash ^ First, Eight(bytes + at + 8) ^ Second);
        };
        if (size > 32) {
            for (qsizetype at = 0; at < size - 16; at += 16)
                hash = round(at);
        } else if (size > 16)
            hash = round(0); // (the texts of a row: one round or two)
        return round(size - 16);
    }
    std::uint64_t a;
    std::uint64_t b;
    if (size >= 8) {
        a = Eight(bytes);
        b = Eight(bytes + size - 8);
    } else if (size >= 4) {
        a = Half(bytes);
        b = Half(bytes + size - 4);
    } else {
        a = std::uint64_t(std::uint8_t(bytes[0])) | std::uint64_t(std::uint8_t(bytes[size / 2])) << 8 |
            std::uint64_t(std::uint8_t(bytes[size - 1])) << 16;
        b = 0;
    }
    return Folded(a ^ hash ^ First, b ^ Second);
}

// The longest text hashed by its bytes.
constexpr qsizetype BytesHashed = 64;

// A hash of a text: that of its bytes (BytesHash) when it is not longer
// than BytesHashed and each unit is one byte (so that a text read from
// a table's bytes one for one is hashed from them); else eight units a
// round (the last round overlapping the one before; the second four units
// shifted onto the first, so ASCII texts lose nothing), reading nothing
// outside the text.
inline std::uint64_t HashOf(const char16_t* text, qsizetype size)
{
    if (size <= BytesHashed) {
        char bytes[BytesHashed];
        std::uint64_t high = 0; // the units' high bytes
        qsizetype at = 0;
        for (; at + 4 <= size; at += 4) {
            const std::uint64_t four = Four(text + at);
            high |= four & 0xFF00FF00FF00FF00ull;
            const std::uint32_t narrow = std::uint32_t((four & 0xFF) | (four >> 8 & 0xFF00) | (four >> 16 & 0xFF0000) |
                                                       (four >> 24 & 0xFF000000));
            std::memcpy(bytes + at, &narrow, sizeof(narrow));
        }
        for (; at < size; ++at) {
            high |= text[at] & 0xFF00u;
            bytes[at] = char(text[at] & 0xFF);
        }
        if (high == 0)
            return BytesHash(bytes, size);
    }
    std::uint64_t hash = std::uint64_t(size);
    const auto mix = [&](std::uint64_t word) {
        const TWide product = TWide(hash ^ word) * 0x9E3779B97F4A7C15ull;
        hash = std::uint64_t(product) ^ std::uint64_t(product >> 64);
    };
    if (size >= 8) {
        for (qsizetype at = 0; at < size - 8; at += 8)
            mix(Four(text + at) ^ (Four(text + at + 4) << 8));
        mix(Four(text + size - 8) ^ (Four(text + size - 4) << 8));
    } else if (size >= 4) {
        mix(Four(text) ^ (Four(text + size - 4) << 8));
    } else {
        std::uint64_t word = text[0];
        if (size > 1)
            word |= std::uint64_t(text[1]) << 16;
        if (size > 2)
            word |= std::uint64_t(text[2]) << 32;
        mix(word);
    }
    return hash;
}

// Whether two texts of `size` units are the same.
inline bool SameUnits(const char16_t* a, const char16_t* b, qsizetype size)
{
    if (size >= 8) {
        const auto differ = [&](qsizetype at) {
            return ((Four(a + at) ^ Four(b + at)) | (Four(a + at + 4) ^ Four(b + at + 4))) != 0;
        };
        for (qsizetype at = 0; at < size - 8; at += 8)
            if (differ(at))
                return false;
        return !differ(size - 8);
    }
    if (size >= 4)
        return ((Four(a) ^ Four(b)) | (Four(a + size - 4) ^ Four(b + size - 4))) == 0;
    for (qsizetype at = 0; at < size; ++at)
        if (a[at] != b[at])
            return false;
    return true;
}

#if defined(__SSE2__)
// The same for texts of at most 32 units, each of which may be read for at
// least eight units from its start, eight units at once.
inline bool SameShortUnits(const char16_t* a, const char16_t* b, qsizetype size)
{
    const auto same = [&](qsizetype at) {
        return _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
    };
    if (size <= 8) {
        const unsigned lanes = (1u << (2 * size)) - 1;
        return (unsigned(_mm_movemask_epi8(same(0))) & lanes) == lanes;
    }
    __m128i all = _mm_and_si128(same(0), same(size - 8));
    if (size > 16)
        all = _mm_and_si128(all, _mm_and_si128(same(8), same(size - 16)));
    return _mm_movemask_epi8(all) == 0xFFFF;
}
#endif

} // namespace dbf::pool

class TDbfTextPool
{
public:
    static constexpr qsizetype MaxLength = 64;
    static constexpr int MaxTexts = 64 * 1024;
    static constexpr qsizetype ArenaChars = 512 * 1024;

    // A pool with smaller bounds (tests); the pools of the threads take the
    // ones above.
    explicit TDbfTextPool(qsizetype maxLength = MaxLength, int maxTexts = MaxTexts, qsizetype arenaChars = ArenaChars);
    TDbfTextPool(const TDbfTextPool&) = delete;
    TDbfTextPool& operator=(const TDbfTextPool&) = delete;

    // The pooled copy of the `size` units at `text` (the same one for equal
    // texts), NUL-terminated; null when the text is empty or too long or the
    // pool is full.
    const char16_t* Intern(const char16_t* text, qsizetype size);
    // How many texts the pool keeps.
    int Count() const { return FCount; }

    // The serial number of the pool the calling thread interns into (0
    // before it has one); each pool has its own. While it stays the same, a
    // text pooled once is pooled there again as the same copy.
    static std::uint64_t Serial() { return FThreadSerial; }
    // Intern in the calling thread's pool (null also when the thread is
    // ending and has given its pool back).
    static const char16_t* InternHere(const char16_t* text, qsizetype size)
    {
        if (size <= 0 || size > MaxLength)
            return nullptr;
        TDbfTextPool* pool = FThreadPool;
        if (!pool && !(pool = TakenPool()))
            return nullptr;
        return size <= pool->FMaxLength ? pool->Found(text, size) : nullptr;
    }
    // The copy a pool gave last to a reader (InternHere with it).
    struct TLast
    {
        std::uint64_t Serial = 0; // of the pool; 0: none
        const char16_t* Pooled = nullptr;
    };
    // The same, tried first against `last` (a reader's texts often repeat),
    // which then remembers what the calling thread's pool gave.
    static const char16_t* InternHere(const char16_t* text, qsizetype size, TLast& last)
    {
        if (size <= 0 || size > MaxLength)
            return nullptr;
        TDbfTextPool* pool = FThreadPool;
        if (!pool && !(pool = TakenPool()))
            return nullptr;
        if (size > pool->FMaxLength)
            return nullptr;
        if (last.Serial == pool->FSerial && last.Pooled[-1] == size && dbf::pool::SameUnits(last.Pooled, text, size))
            return last.Pooled;
        const char16_t* found = pool->Found(text, size);
        if (found)
            last = {pool->FSerial, found};
        return found;
    }
    // The calling thread's pool (taken when it has none; null when the
    // thread is ending and has given its pool back).
    static TDbfTextPool* Here()
    {
        TDbfTextPool* pool = FThreadPool;
        return pool ? pool : TakenPool();
    }
    // The calling thread's pool, if it has one.
    static TDbfTextPool* HereIfAny() { return FThreadPool; }
    // The serial number of this pool (Serial).
    std::uint64_t SerialNumber() const { return FSerial; }
    // Intern of a text of `size` units (1 to 32, readable for at least
    // eight) whose dbf::pool::HashOf is `hash`: null when the text is too
    // long for the pool or the pool is full.
    const char16_t* InternHashed(const char16_t* text, qsizetype size, std::uint64_t hash)
    {
        if (size > FMaxLength)
            return nullptr;
#if defined(__SSE2__)
        const std::uint32_t tag = std::uint32_t(hash >> 32) & ~PlaceBits;
        const std::uint32_t* entries = FEntries.data();
        for (std::size_t at = std::size_t(hash) & FMask;; at = (at + 1) & FMask) {
            const std::uint32_t entry = entries[at];
            if (entry == 0)
                return Added(text, size, tag, at);
            if ((entry & ~PlaceBits) == tag) {
                // (The arena may be read past any text's start for eight units.)
                const char16_t* kept = FArena.get() + (entry & PlaceBits);
                if (kept[-1] == size && dbf::pool::SameShortUnits(kept, text, size))
                    return kept;
            }
        }
#else
        return Indexed(text, size, hash);
#endif
    }
    // Starts loading the place of the index InternHashed with the hash
    // looks at first.
    void PrefetchHashed(std::uint64_t hash) const
    {
        __builtin_prefetch(FEntries.data() + (std::size_t(hash) & FMask));
    }
    // The text of a pooled copy, owning nothing.
    static QString Text(const char16_t* pooled, qsizetype size)
    {
        return QString(QString::DataPointer(nullptr, const_cast<char16_t*>(pooled), size));
    }
    // Whether `text` refers to the characters of some thread's pool.
    static bool Holds(const QString& text);
    // How many pools the threads have made so far.
    static int PoolCount();

    // While an object of this class lives, the calling thread interns into
    // `pool` (tests: a pool with small bounds; it must outlive the texts it
    // gives).
    class TScopedInstall
    {
    public:
        explicit TScopedInstall(TDbfTextPool& pool);
        ~TScopedInstall();
        TScopedInstall(const TScopedInstall&) = delete;
        TScopedInstall& operator=(const TScopedInstall&) = delete;

    private:
        TDbfTextPool* FPrevious;
    };

private:
    // An index entry: the tag (high bits of the text's hash) and the place
    // of the text's characters in the arena (never 0: its length comes
    // first); 0 is an empty entry.
    static constexpr std::uint32_t PlaceBits = (1u << 19) - 1;
    static_assert(ArenaChars <= PlaceBits + 1);

    // Intern of a text within the length limit.
    const char16_t* Found(const char16_t* text, qsizetype size)
    {
        // A table's texts come in runs (a unit's ID row after row, the same
        // few names and numbers): the text last found at the same place of
        // the recent list answers without hashing the whole text.
        const std::size_t place = RecentPlace(text, size);
        const char16_t* recent = FRecent[place];
        if (recent && recent[-1] == size && dbf::pool::SameUnits(recent, text, size))
            return recent;
        const char16_t* found = Indexed(text, size, dbf::pool::HashOf(text, size));
        if (found)
            FRecent[place] = found;
        return found;
    }
    // The place of a text in the recent list, from its length and its last
    // four units at most.
    static std::size_t RecentPlace(const char16_t* text, qsizetype size)
    {
        std::uint64_t word;
        if (size >= 4)
            word = dbf::pool::Four(text + size - 4);
        else {
            word = text[0];
            if (size > 1)
                word |= std::uint64_t(text[1]) << 16;
            if (size > 2)
                word |= std::uint64_t(text[2]) << 32;
        }
        return std::size_t(((word ^ std::uint64_t(size) << 56) * 0x9E3779B97F4A7C15ull) >> (64 - RecentBits));
    }
    // Intern of a text within the length limit, through the index, by its
    // hash.
    const char16_t* Indexed(const char16_t* text, qsizetype size, std::uint64_t hash)
    {
        const std::uint32_t tag = std::uint32_t(hash >> 32) & ~PlaceBits;
        const std::size_t mask = FMask;
        const std::uint32_t* entries = FEntries.data();
        for (std::size_t at = std::size_t(hash) & mask;; at = (at + 1) & mask) {
            const std::uint32_t entry = entries[at];
            if (entry == 0)
                return Added(text, size, tag, at);
            if ((entry & ~PlaceBits) == tag) {
                const char16_t* kept = FArena.get() + (entry & PlaceBits);
                if (kept[-1] == size && dbf::pool::SameUnits(kept, text, size))
                    return kept;
            }
        }
    }
    // A text not found, put in the index at `at` (the empty entry that ended
    // its search); null when the pool is full.
    [[gnu::noinline]] const char16_t* Added(const char16_t* text, qsizetype size, std::uint32_t tag, std::size_t at);
    void Grow();
    bool Contains(const char16_t* pooled) const
    {
        return pooled >= FArena.get() && pooled < FArena.get() + FArenaChars;
    }
    // Takes a pool for the calling thread: one an ended thread gave back,
    // or a new one; null when the thread is ending.
    [[gnu::noinline]] static TDbfTextPool* TakenPool();

    std::uint64_t FSerial;
    qsizetype FMaxLength;
    int FMaxTexts;
    qsizetype FArenaChars;
    // Each text as its length, its units and a NUL; after the last place,
    // room to read eight units from any text's start.
    static constexpr qsizetype ArenaSlack = 8;
    std::unique_ptr<char16_t[]> FArena;
    qsizetype FUsed = 0;
    int FCount = 0;
    // Open addressing, at most half full.
    std::vector<std::uint32_t> FEntries;
    std::size_t FMask; // the entries' count less one
    // Texts found lately, by RecentPlace (null: none).
    static constexpr int RecentBits = 10;
    std::array<const char16_t*, std::size_t(1) << RecentBits> FRecent{};

    // The calling thread's pool, and what gives it back when the thread ends.
    // (The program's own threads' storage, found without a call.)
    [[gnu::tls_model("initial-exec")]] static inline thread_local TDbfTextPool* FThreadPool = nullptr;
    // Its serial number (0: none), set with it.
    [[gnu::tls_model("initial-exec")]] static inline thread_local std::uint64_t FThreadSerial = 0;
    static void Install(TDbfTextPool* pool)
    {
        FThreadPool = pool;
        FThreadSerial = pool ? pool->FSerial : 0;
    }
    struct TThreadEnd;
    static thread_local TThreadEnd FThreadEnd;
};
