#include "platform/dbase/DbfTextPool.h"

#include <algorithm>
#include <cstring>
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

// The calling thread's pool, and whether the thread gave it back (ending).
thread_local TDbfTextPool* tPool = nullptr;
thread_local bool tEnded = false;

// Gives the thread's pool back when the thread ends.
struct TGiveBack
{
    bool Armed = false;
    ~TGiveBack()
    {
        tEnded = true;
        if (!Armed || !tPool)
            return;
        TPools& pools = Pools();
        const std::lock_guard<std::mutex> lock(pools.Lock);
        pools.Free.push_back(tPool);
        tPool = nullptr;
    }
};
thread_local TGiveBack tGiveBack;

TDbfTextPool* ThreadPool()
{
    if (tPool)
        return tPool;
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
    tGiveBack.Armed = true;
    tPool = pool;
    return pool;
}

// A hash of a short text, eight bytes at a time.
std::uint64_t HashOf(const char16_t* text, qsizetype size)
{
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = std::uint64_t(size) * multiplier;
    qsizetype at = 0;
    for (; at + 4 <= size; at += 4) {
        std::uint64_t word;
        std::memcpy(&word, text + at, sizeof(word));
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 32;
    }
    if (at < size) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + at, size_t(size - at) * sizeof(char16_t));
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 32;
    }
    return hash;
}

constexpr std::size_t FirstEntries = 1024;

} // namespace

TDbfTextPool::TDbfTextPool(qsizetype maxLength, int maxTexts, qsizetype arenaChars)
    : FMaxLength(maxLength), FMaxTexts(maxTexts), FArenaChars(arenaChars),
      // Left uninitialised: the pages are taken as texts fill them.
      FArena(new char16_t[size_t(arenaChars)])
{}

const char16_t* TDbfTextPool::Intern(const char16_t* text, qsizetype size)
{
    if (size <= 0 || size > FMaxLength)
        return nullptr;
    if (FEntries.empty())
        FEntries.assign(FirstEntries, 0);
    const std::uint64_t hash = HashOf(text, size);
    const std::uint64_t high = hash & 0xFFFFFFFF00000000ull;
    const std::size_t mask = FEntries.size() - 1;
    std::size_t at = std::size_t(hash) & mask;
    for (; FEntries[at] != 0; at = (at + 1) & mask) {
        const std::uint64_t entry = FEntries[at];
        if ((entry & 0xFFFFFFFF00000000ull) != high)
            continue;
        const char16_t* kept = FArena.get() + (entry & 0xFFFFFFFFu) - 1;
        if (kept[0] == size && std::memcmp(kept + 1, text, size_t(size) * sizeof(char16_t)) == 0)
            return kept + 1;
    }
    if (FCount >= FMaxTexts || FUsed + size + 2 > FArenaChars)
        return nullptr;
    char16_t* kept = FArena.get() + FUsed;
    kept[0] = char16_t(size);
    std::memcpy(kept + 1, text, size_t(size) * sizeof(char16_t));
    kept[1 + size] = u'\0';
    FEntries[at] = high | std::uint64_t(FUsed + 1);
    FUsed += size + 2;
    ++FCount;
    if (std::size_t(FCount) * 2 > FEntries.size())
        Grow();
    return kept + 1;
}

void TDbfTextPool::Grow()
{
    std::vector<std::uint64_t> entries(FEntries.size() * 2, 0);
    const std::size_t mask = entries.size() - 1;
    for (const std::uint64_t entry : FEntries) {
        if (entry == 0)
            continue;
        const char16_t* kept = FArena.get() + (entry & 0xFFFFFFFFu) - 1;
        std::size_t at = std::size_t(HashOf(kept + 1, kept[0])) & mask;
        while (entries[at] != 0)
            at = (at + 1) & mask;
        entries[at] = entry;
    }
    FEntries.swap(entries);
}

const char16_t* TDbfTextPool::InternHere(const char16_t* text, qsizetype size)
{
    TDbfTextPool* pool = ThreadPool();
    return pool ? pool->Intern(text, size) : nullptr;
}

bool TDbfTextPool::Holds(const QString& text)
{
    if (text.data_ptr().d || text.isEmpty())
        return false;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    TPools& pools = Pools();
    const std::lock_guard<std::mutex> lock(pools.Lock);
    return std::any_of(pools.All.begin(), pools.All.end(),
                       [&](const TDbfTextPool* pool) { return pool->Contains(units); });
}

int TDbfTextPool::PoolCount()
{
    TPools& pools = Pools();
    const std::lock_guard<std::mutex> lock(pools.Lock);
    return int(pools.All.size());
}

TDbfTextPool::TScopedInstall::TScopedInstall(TDbfTextPool& pool) : FPrevious(tPool)
{
    tPool = &pool;
}

TDbfTextPool::TScopedInstall::~TScopedInstall()
{
    tPool = FPrevious;
}
