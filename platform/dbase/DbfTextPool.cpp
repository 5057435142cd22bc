/*
 * Manages the pools that threads take and give back, and does the rarer half of interning: storing
 * a new text and enlarging the index. The inline lookups come here when the thread has no pool
 * (TakenPool) or when a search ends at an empty entry (Added). TakenPool arms a thread-local
 * object whose destructor later frees the pool for another thread. The lock guards only the lists
 * of pools; interning itself runs without it.
 */
#include "platform/dbase/DbfTextPool.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Every pool the threads made (all of them reachable, none freed) and those
// whose threads ended.
struct TPools
{
    std::mutex Lock;
    std::vector<TDbfTextPool*> All;
    std::vector<TDbfTextPool*> Free;
};

TPools& Pools()
{
    static TPools* const pools = new TPools; // never destroyed: threads may end after the statics
    return *pools;
}

// Whether the calling thread gave its pool back (it is ending).
thread_local bool tEnded = false;

// The serial number of the next pool made.
std::atomic<std::uint64_t> gNextSerial{1};

// A power of two, and Grow only doubles it, so the count less one works as a mask.
constexpr std::size_t FirstEntries = 1024;

} // namespace

// Gives the thread's pool back when the thread ends.
struct TDbfTextPool::TThreadEnd
{
    bool Armed = false;
    ~TThreadEnd();
};
thread_local TDbfTextPool::TThreadEnd TDbfTextPool::FThreadEnd;

TDbfTextPool::TThreadEnd::~TThreadEnd()
{
    // Set before the early return, so that an intern during the rest of the thread's end gets null
    // instead of a pool nobody would give back.
    tEnded = true;
    TDbfTextPool* const pool = FThreadPool;
    if (!Armed || !pool)
        return;
    TPools& pools = Pools();
    const std::lock_guard<std::mutex> lock(pools.Lock);
    pools.Free.push_back(pool);
    Install(nullptr);
}

TDbfTextPool::TDbfTextPool(qsizetype maxLength, int maxTexts, qsizetype arenaChars)
    : FSerial(gNextSerial.fetch_add(1, std::memory_order_relaxed)), FMaxLength(maxLength), FMaxTexts(maxTexts),
      FArenaChars(std::min(arenaChars, ArenaChars)),
      // Left uninitialised: the pages are taken as texts fill them.
      FArena(new char16_t[size_t(FArenaChars + ArenaSlack)]), FEntries(FirstEntries, 0), FMask(FirstEntries - 1)
{
    std::fill_n(FArena.get() + FArenaChars, ArenaSlack, u'\0');
}

TDbfTextPool* TDbfTextPool::TakenPool()
{
    if (tEnded)
        return nullptr;
    TDbfTextPool* pool = nullptr;
    {
        TPools& pools = Pools();
        const std::lock_guard<std::mutex> lock(pools.Lock);
        if (!pools.Free.empty()) {
            pool = pools.Free.back();
            pools.Free.pop_back();
        } else {
            pool = new TDbfTextPool;
            pools.All.push_back(pool);
        }
    }
    // Touching the object also makes sure that its destructor runs when this thread ends.
    FThreadEnd.Armed = true;
    Install(pool);
    return pool;
}

const char16_t* TDbfTextPool::Intern(const char16_t* text, qsizetype size)
{
    return size > 0 && size <= FMaxLength ? Found(text, size) : nullptr;
}

const char16_t* TDbfTextPool::Added(const char16_t* text, qsizetype size, std::uint32_t tag, std::size_t at)
{
    if (FCount >= FMaxTexts || FUsed + size + 2 > FArenaChars)
        return nullptr;
    // The length goes in front: in an empty arena a text of 3 units has its length at 0, units at
    // 1 to 3 and NUL at 4, and the next text's place is 6.
    char16_t* kept = FArena.get() + FUsed + 1;
    kept[-1] = char16_t(size);
    std::memcpy(kept, text, size_t(size) * sizeof(char16_t));
    kept[size] = u'\0';
    FEntries[at] = tag | std::uint32_t(FUsed + 1);
    FUsed += size + 2;
    ++FCount;
    // Searches stop only at an empty entry, so half must stay empty: with 1024 entries the 513th
    // text doubles them.
    if (std::size_t(FCount) * 2 > FEntries.size())
        Grow();
    return kept;
}

void TDbfTextPool::Grow()
{
    std::vector<std::uint32_t> entries(FEntries.size() * 2, 0);
    const std::size_t mask = entries.size() - 1;
    for (const std::uint32_t entry : FEntries) {
        if (entry == 0)
            continue;
        const char16_t* kept = FArena.get() + (entry & PlaceBits);
        // Hashed again from the arena, since an entry keeps only some high bits of the hash and
        // not those that choose its place.
        std::size_t at = std::size_t(dbf::pool::HashOf(kept, kept[-1])) & mask;
        while (entries[at] != 0)
            at = (at + 1) & mask;
        entries[at] = entry;
    }
    FEntries.swap(entries);
    FMask = mask;
}

bool TDbfTextPool::Holds(const QString& text)
{
    if (text.data_ptr().d || text.isEmpty())
        return false;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    TPools& pools = Pools();
    const std::lock_guard<std::mutex> lock(pools.Lock);
    // The arena's bounds never change after construction, so pools in use by other threads can be
    // asked too.
    return std::any_of(pools.All.begin(), pools.All.end(),
                       [&](const TDbfTextPool* pool) { return pool->Contains(units); });
}

int TDbfTextPool::PoolCount()
{
    TPools& pools = Pools();
    const std::lock_guard<std::mutex> lock(pools.Lock);
    return int(pools.All.size());
}

TDbfTextPool::TScopedInstall::TScopedInstall(TDbfTextPool& pool) : FPrevious(FThreadPool)
{
    Install(&pool);
}

TDbfTextPool::TScopedInstall::~TScopedInstall()
{
    Install(FPrevious);
}
