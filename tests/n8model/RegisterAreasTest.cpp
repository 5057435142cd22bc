// The N8 register areas and the register usage list.
#include "n8model/core/AddressIntegerList.h"
#include "n8model/core/IOAddressRestrictions.h"

#include <gtest/gtest.h>

namespace {

QList<int> Firsts(const TIOAddressRestrictionRangeArray& ranges)
{
    QList<int> firsts;
    for (const auto& range : ranges)
        firsts.append(range.First);
    return firsts;
}

TIOAddressRestrictionRangeArray Table(TIORestrictionBuilder build)
{
    TIOAddressRestrictionRangeArray ranges;
    // A builder that appended without clearing would leave this default range at the front, and
    // the comparison of first registers would fail.
    ranges.append(TIOAddressRestrictionRange{}); // emptied first
    build(ranges);
    return ranges;
}

TEST(N8RegisterAreas, TablesSelectTheirRowsAndAlignmentRules)
{
    struct TCase
    {
        TIORestrictionBuilder Build;
        QList<int> Firsts;
        // First registers of the areas with OddStart, and with EvenCount.
        QList<int> Odd;
        QList<int> Even;
    };
    // The writable table leaves out the areas at 10001 and 30001 and starts two others later, at
    // 36009 instead of 36001 and at 38033 instead of 38001. The two register maps have no separate
    // general areas such as 501.
    const TCase cases[] = {
        {&BuildN8SourceRegisterRanges,
         {1, 501, 10001, 10501, 30001, 30501, 36001, 38001, 40001, 40501, 46001, 48001},
         {36001, 38001, 46001, 48001},
         {36001, 38001, 46001, 48001}},
        {&BuildN8WritableRegisterRanges,
         {1, 501, 10501, 30501, 36009, 38033, 40001, 40501, 46001, 48001},
         {36009, 38033, 46001, 48001},
         {36009, 38033, 46001, 48001}},
        {&BuildN8RegisterMap,
         {1, 10001, 30001, 36001, 38001, 40001, 46001, 48001},
         {36001, 38001, 46001, 48001},
         {38001, 48001}},
        {&BuildN8DiagnosticRegisterMap, {1, 10001, 30001, 36001, 40001, 46001}, {36001, 46001}, {}},
        {&BuildN8OutputRegisterRanges, {1, 40001, 46001, 48001}, {46001, 48001}, {46001, 48001}},
        {&BuildN8WordRegisterRanges,
         {30001, 36001, 38001, 40001, 46001, 48001},
         {36001, 38001, 46001, 48001},
         {36001, 38001, 46001, 48001}},
    };
    for (const TCase& c : cases) {
        const TIOAddressRestrictionRangeArray ranges = Table(c.Build);
        EXPECT_EQ(Firsts(ranges), c.Firsts);
        QList<int> odd;
        QList<int> even;
        for (const auto& range : ranges) {
            // No area in these tables asks for an even start. The ones with a start rule want an
            // odd one, so a two-register value at 38001 takes 38002 as well and the next one
            // starts at 38003.
            EXPECT_FALSE(range.EvenStart);
            if (range.OddStart)
                odd.append(range.First);
            if (range.EvenCount)
                even.append(range.First);
        }
        EXPECT_EQ(odd, c.Odd) << c.Firsts.first();
        EXPECT_EQ(even, c.Even) << c.Firsts.first();
    }
}

TEST(N8RegisterAreas, AreaTexts)
{
    const TIOAddressRestrictionRangeArray ranges = Table(&BuildN8SourceRegisterRanges);
    EXPECT_EQ(ranges[0].Name, "Digital Outputs");
    EXPECT_EQ(ranges[0].Description, "Output coils and bits storage");
    EXPECT_EQ(ranges[1].Name, "Gen Digital O/P");
    // The general digital area runs from 501 to 3000, which is why 3001 below belongs to no area.
    EXPECT_EQ(ranges[1].Last, 3000);
    EXPECT_EQ(ranges[7].Name, "Analogue Inputs (Floating Point)");
    // Positions differ between the tables: index 4 is the area at 36009 here, but the one at 30001
    // in the source table.
    EXPECT_EQ(Table(&BuildN8WritableRegisterRanges)[4].Name, "Gen Analogue I/P (32 Bit)");
    EXPECT_EQ(ranges[11].Description, "Local Analogue outputs and spare floating point values");
}

TEST(N8RegisterAreas, LookupsOverTheTables)
{
    const TIOAddressRestrictionRangeArray source = Table(&BuildN8SourceRegisterRanges);
    int position = -1;
    // 600 also lies in the general area at index 1, but the first match in table order is
    // reported, index 0.
    EXPECT_TRUE(FindIORestrictionRange(source, 600, position));
    EXPECT_EQ(position, 0);
    EXPECT_FALSE(FindIORestrictionRange(source, 3001, position));
    // After a miss the position is that of the next area above the address: 3001 falls before
    // 10001, which is index 2.
    EXPECT_EQ(position, 2);

    const TIOAddressRestrictionRangeArray map = Table(&BuildN8RegisterMap);
    // The direction narrows the bit areas: 10001 holds inputs and drops out when outputs are asked
    // for.
    EXPECT_EQ(Firsts(FilterIORestrictionRanges(map, BitDataTypes(), ioDirectionOutput)), QList<int>{1});
    EXPECT_EQ(Firsts(FilterIORestrictionRanges(map, BitDataTypes(), ioDirectionAny)), (QList<int>{1, 10001}));
}

TEST(AddressIntegerList, CountsPerKindAndTheEntryLivesWhileTheSumIsPositive)
{
    TAddressIntegerList list;
    list.AddUsage(5, 0);
    list.AddUsage(5, 0);
    list.AddUsage(5, 1);
    // Kinds 0 and 1 exist. Adding another kind is ignored, and asking for its count gives -1
    // instead of 0.
    list.AddUsage(5, 2); // no such kind
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetUsage(5, 0), 2);
    EXPECT_EQ(list.GetUsage(5, 1), 1);
    EXPECT_EQ(list.GetUsage(5, 2), -1);
    list.RemoveUsage(5, 0);
    EXPECT_EQ(list.GetUsage(5, 0), 1);
    list.RemoveUsage(5, 0);
    // A count of 0 is still a valid answer, because the entry lives on through kind 1.
    EXPECT_EQ(list.GetUsage(5, 0), 0);
    EXPECT_EQ(list.GetUsage(5, 1), 1);
    // The list itself does not stop at zero: -1 and 1 sum to 0 and the
    // entry goes.
    list.RemoveUsage(5, 0);
    EXPECT_FALSE(list.Contains(5));
    EXPECT_EQ(list.GetUsage(5, 0), -1);
    // -1 tells an address without an entry from one whose count is 0.
    EXPECT_EQ(list.GetUsageTotal(5), -1);
    // Removing from an absent address must not create an entry with a count of -1.
    list.RemoveUsage(7, 0); // nothing to remove
    EXPECT_EQ(list.Count(), 0);
}

TEST(AddressIntegerList, FindFreeAddress)
{
    struct TCase
    {
        QList<int> Entries;
        int Expected;
    };
    // The search covers 5 to 7 inclusive and returns the lowest address without an entry. With 5,
    // 6, 7 and 9 in use, 8 is free but out of range, so the result is -1; entries outside the
    // range, such as 4 or 8, do not matter.
    const TCase cases[] = {{{5, 6, 7}, -1}, {{5, 6}, 7}, {{5, 6, 7, 9}, -1}, {{}, 5}, {{4, 6}, 5}, {{5, 8}, 6}};
    for (const TCase& c : cases) {
        TAddressIntegerList list;
        for (int address : c.Entries)
            list.AddUsage(address, 1);
        EXPECT_EQ(list.FindFreeAddress(5, 7), c.Expected) << c.Entries.size();
    }
}

TEST(AddressIntegerList, RangesKeepTheListSorted)
{
    TAddressIntegerList list;
    // The arguments are first address, number of addresses and kind: this marks 100 to 103, and
    // the next call marks 98 to 101. They overlap at 100 and 101, which then have a total of 2.
    list.AddUsageRange(100, 4, 1);
    list.AddUsageRange(98, 4, 0);
    QList<int> addresses;
    for (const auto& [address, counts] : list.Entries())
        addresses.append(address);
    EXPECT_EQ(addresses, (QList<int>{98, 99, 100, 101, 102, 103}));
    EXPECT_EQ(list.GetUsageTotal(100), 2);
    // Covers 99 to 101 for kind 1. At 100 the kind-1 count falls to 0 and the kind-0 mark keeps
    // the entry; 102 is outside the range and keeps its count.
    list.RemoveUsageRange(99, 3, 1);
    EXPECT_EQ(list.GetUsage(100, 1), 0);
    EXPECT_EQ(list.GetUsage(100, 0), 1);
    // 99 had only a kind-0 mark: its kind-1 count went to -1 and the sum to 0.
    EXPECT_FALSE(list.Contains(99));
    EXPECT_EQ(list.GetUsage(102, 1), 1);
}

} // namespace
