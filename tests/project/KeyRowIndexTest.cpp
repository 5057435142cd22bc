// The flat index of rows by key hash: inserts, erasures and lookups agree
// with a plain multimap, also for hashes that share a home slot and runs
// that wrap around the end of the slots.
#include "project/folder/KeyRowIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

std::vector<int> Expected(const std::multimap<std::uint64_t, int>& reference, std::uint64_t hash)
{
    std::vector<int> records;
    const auto [from, to] = reference.equal_range(hash);
    for (auto at = from; at != to; ++at)
        records.push_back(at->second);
    std::sort(records.begin(), records.end());
    return records;
}

TEST(KeyRowIndex, AgreesWithAMultimapThroughInsertsAndErasures)
{
    // Few distinct hashes, many records each; then many distinct hashes.
    for (const unsigned distinct : {5u, 3000u}) {
        SCOPED_TRACE(distinct);
        TKeyRowIndex index;
        std::multimap<std::uint64_t, int> reference;
        std::mt19937_64 random(distinct);
        std::vector<std::uint64_t> hashes(distinct);
        for (std::uint64_t& hash : hashes)
            hash = random();
        hashes[0] = 0; // the extremes are hashes too
        hashes[1] = ~std::uint64_t(0);
        int nextRecord = 0;
        std::vector<int> found;
        for (int step = 0; step < 20000; ++step) {
            const std::uint64_t hash = hashes[random() % distinct];
            if (random() % 3 != 0 || reference.empty()) {
                index.Insert(hash, nextRecord);
                reference.emplace(hash, nextRecord++);
            } else {
                // Erase an entry that is there, or one that is not.
                auto victim = reference.begin();
                std::advance(victim, long(random() % reference.size()));
                if (random() % 8 == 0) {
                    index.Erase(victim->first, nextRecord + 1);
                } else {
                    index.Erase(victim->first, victim->second);
                    reference.erase(victim);
                }
            }
            ASSERT_EQ(index.Count(), reference.size());
            if (step % 97 == 0) {
                for (const std::uint64_t probe : hashes) {
                    index.Find(probe, found);
                    ASSERT_EQ(found, Expected(reference, probe)) << "step " << step;
                }
            }
        }
        index.Clear();
        index.Find(hashes[0], found);
        EXPECT_TRUE(found.empty());
        EXPECT_EQ(index.Count(), 0u);
    }
}

} // namespace
