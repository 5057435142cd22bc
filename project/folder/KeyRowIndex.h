// The rows of a table by a hash of their key texts.
//
// A flat multimap from a 64-bit hash to record numbers: one array of slots,
// open addressing with linear probing, so that building it for a table
// allocates once and a lookup reads one run of adjacent slots. Several
// records may share a hash (the same key in several rows, or two keys whose
// hashes collide); the caller compares the key texts itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TKeyRowIndex
{
public:
    void Clear();
    // Room for `count` entries without growing.
    void Reserve(std::size_t count);
    void Insert(std::uint64_t hash, int record);
    // Removes the entry of that hash and record; nothing when there is none.
    void Erase(std::uint64_t hash, int record);
    // The records of that hash, ascending, into `records` (cleared first).
    void Find(std::uint64_t hash, std::vector<int>& records) const;
    std::size_t Count() const { return FCount; }

private:
    struct TSlot
    {
        std::uint64_t Hash = 0;
        int Record = -1; // -1: empty
    };
    std::size_t Home(std::uint64_t hash) const;
    void Rehash(std::size_t capacity);

    std::vector<TSlot> FSlots; // a power of two long, at most half full
    std::size_t FCount = 0;
    int FShift = 64;
};
