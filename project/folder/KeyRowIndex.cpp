/*
 * Maps 64-bit hashes to record numbers in an open-addressed table with linear probing. Inserting,
 * erasing and finding start at a hash's home slot and walk on, wrapping at the end, until a
 * negative Record marks a free slot. Insert keeps at least half the slots free, so these walks
 * end.
 */
#include "project/folder/KeyRowIndex.h"

#include <algorithm>

void TKeyRowIndex::Clear()
{
    FSlots.clear();
    FCount = 0;
    // A shift by 64 is undefined, so Home must not be called until Rehash has set the shift.
    FShift = 64;
}

std::size_t TKeyRowIndex::Home(std::uint64_t hash) const
{
    // Fibonacci hashing spreads hashes whose low bits agree.
    return std::size_t((hash * 0x9E3779B97F4A7C15ull) >> FShift);
}

void TKeyRowIndex::Reserve(std::size_t count)
{
    std::size_t capacity = 16;
    // For 20 entries capacity goes 16, 32, 64, since 32 is below 40.
    while (capacity < 2 * count)
        capacity *= 2;
    if (capacity > FSlots.size())
        Rehash(capacity);
}

void TKeyRowIndex::Rehash(std::size_t capacity)
{
    std::vector<TSlot> old = std::move(FSlots);
    FSlots.assign(capacity, TSlot());
    FShift = 64;
    // Capacity must be a power of two: 16 gives a shift of 60, leaving homes 0 to 15.
    for (std::size_t size = capacity; size > 1; size /= 2)
        --FShift;
    const std::size_t mask = capacity - 1;
    for (const TSlot& slot : old) {
        if (slot.Record < 0)
            continue;
        std::size_t at = Home(slot.Hash);
        while (FSlots[at].Record >= 0)
            at = (at + 1) & mask;
        FSlots[at] = slot;
    }
}

void TKeyRowIndex::Insert(std::uint64_t hash, int record)
{
    // Growing comes first because it changes both mask and home slots.
    if (2 * (FCount + 1) > FSlots.size())
        Rehash(std::max<std::size_t>(16, FSlots.size() * 2));
    const std::size_t mask = FSlots.size() - 1;
    std::size_t at = Home(hash);
    while (FSlots[at].Record >= 0)
        at = (at + 1) & mask;
    FSlots[at] = {hash, record};
    ++FCount;
}

void TKeyRowIndex::Erase(std::uint64_t hash, int record)
{
    if (FSlots.empty())
        return;
    const std::size_t mask = FSlots.size() - 1;
    std::size_t hole = Home(hash);
    while (FSlots[hole].Record >= 0 && !(FSlots[hole].Hash == hash && FSlots[hole].Record == record))
        hole = (hole + 1) & mask;
    if (FSlots[hole].Record < 0)
        return;
    // Shift back every later entry of the run that the hole would cut off
    // from its home slot.
    for (std::size_t next = (hole + 1) & mask; FSlots[next].Record >= 0; next = (next + 1) & mask) {
        const std::size_t home = Home(FSlots[next].Hash);
        // With the hole at 14 and next at 1 of 16 slots, homes 15, 0 and 1 stay; home 14 moves.
        const bool homeAfterHole = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!homeAfterHole) {
            FSlots[hole] = FSlots[next];
            hole = next;
        }
    }
    FSlots[hole] = TSlot();
    --FCount;
}

void TKeyRowIndex::Find(std::uint64_t hash, std::vector<int>& records) const
{
    records.clear();
    if (FSlots.empty())
        return;
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t at = Home(hash); FSlots[at].Record >= 0; at = (at + 1) & mask) {
        if (FSlots[at].Hash == hash)
            records.push_back(FSlots[at].Record);
    }
    // Probe order depends on earlier inserts and erases; sorting makes the result ascending.
    if (records.size() > 1)
        std::sort(records.begin(), records.end());
}
