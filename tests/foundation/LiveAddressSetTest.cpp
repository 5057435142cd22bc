// The registry of live object addresses: its answers against a plain set
// through long runs of inserts and removals.
#include "foundation/objects/LiveAddressSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

const void* At(std::uintptr_t address)
{
    return reinterpret_cast<const void*>(address);
}

// Addresses of the kinds the registry must tell apart: neighbours 8 bytes
// apart, both sides of page boundaries, the ends of a page, the same offset
// on other pages, unaligned ones beside aligned ones, and pages far apart.
std::vector<std::uintptr_t> Candidates()
{
    std::vector<std::uintptr_t> made;
    for (std::uintptr_t page : {std::uintptr_t(0x10000), std::uintptr_t(0x11000), std::uintptr_t(0x7f0000123000),
                                std::uintptr_t(0xfffffffff000)})
        for (std::uintptr_t offset : {0x0, 0x8, 0x10, 0x3f8, 0x400, 0x7f8, 0x800, 0xff0, 0xff8, 0x1, 0x4, 0xffc})
            made.push_back(page + offset);
    // A run of objects of mixed sizes, as an allocator hands them out.
    std::uintptr_t next = 0x5550000;
    for (int i = 0; i < 3000; ++i) {
        made.push_back(next);
        next += 8 * (1 + (i * 37) % 40);
    }
    // Scattered pages, many more than fit the first table.
    for (std::uintptr_t i = 0; i < 2000; ++i)
        made.push_back(0x60000000 + i * 0x9000 + (i % 512) * 8);
    return made;
}

TEST(LiveAddressSet, AgreesWithAPlainSetThroughInsertsAndRemovals)
{
    const std::vector<std::uintptr_t> candidates = Candidates();
    std::mt19937_64 random(20261213);
    std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
    TLiveAddressSet live;
    std::set<std::uintptr_t> expected;
    for (int round = 0; round < 4; ++round) {
        // Fill up, then empty out, in random order (inserting and removing
        // addresses that are already in or out on the way).
        for (int step = 0; step < 40000; ++step) {
            const std::uintptr_t address = candidates[pick(random)];
            const bool insert = (round % 2 == 0) ? random() % 4 != 0 : random() % 4 == 0;
            if (insert) {
                live.Insert(At(address));
                expected.insert(address);
            } else {
                live.Remove(At(address));
                expected.erase(address);
            }
            if (step % 997 != 0)
                continue;
            for (std::uintptr_t probe : candidates) {
                ASSERT_EQ(live.Contains(At(probe)), expected.count(probe) == 1) << std::hex << probe;
            }
        }
        ASSERT_EQ(live.Count(), expected.size());
        for (std::uintptr_t probe : candidates) {
            ASSERT_EQ(live.Contains(At(probe)), expected.count(probe) == 1) << std::hex << probe;
        }
    }
    for (std::uintptr_t address : candidates)
        live.Remove(At(address));
    EXPECT_EQ(live.Count(), 0u);
    EXPECT_EQ(live.PageCount(), 0u) << "empty pages are released";
    for (std::uintptr_t probe : candidates) {
        EXPECT_FALSE(live.Contains(At(probe)));
    }
}

TEST(LiveAddressSet, NeighboursAndNilAreTold)
{
    TLiveAddressSet live;
    live.Insert(At(0x20008));
    live.Insert(At(0x20008)); // twice: still one entry
    live.Insert(nullptr);
    EXPECT_EQ(live.Count(), 1u);
    EXPECT_FALSE(live.Contains(nullptr));
    EXPECT_TRUE(live.Contains(At(0x20008)));
    // The neighbouring steps, an unaligned address inside the object's step,
    // and the same offset on the next page are not in the set.
    for (std::uintptr_t other : {0x20000, 0x20010, 0x20009, 0x2000c, 0x21008, 0x1f008}) {
        EXPECT_FALSE(live.Contains(At(other))) << std::hex << other;
    }
    live.Remove(At(0x20010)); // absent: nothing changes
    EXPECT_TRUE(live.Contains(At(0x20008)));
    live.Remove(At(0x20008));
    EXPECT_FALSE(live.Contains(At(0x20008)));
    EXPECT_EQ(live.Count(), 0u);
}

} // namespace
