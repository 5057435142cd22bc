// Lists of (unit, address) entries and the address map shown through its
// list adapter.
#include "UnitListTestSupport.h"

using namespace tarvix::test;

namespace {

using UnitAddressMap = TPlacedUnitsTest;

// The tests hand these images to the map functions themselves, so the number an assertion finds
// tells which argument was chosen. Free has a second role: a freshly filled row must already show
// 1, before an image has been passed.
constexpr int Free = 1;
constexpr int Both = 2;
constexpr int Radio = 3;
constexpr int Virtual = 4;
constexpr int Conflict = 9;

// The row of a map of rows 1..127 for an address.
int Row(int address)
{
    // Address 1 is row 0, so address 12 is row 11. The map of virtual addresses begins at 96 and
    // needs address - 96 instead.
    return address - 1;
}

TEST_F(UnitAddressMap, EntriesTheirKindsAndNames)
{
    // The spaces around the name must be gone from the joined names further down, which read
    // "Pump, Serial".
    TTestUnit* radio = Place(QStringLiteral(" Pump "), {12});
    TTestUnit* host = Place(QStringLiteral("Host"), {20});
    // Serial has no outputs and hangs on Host at 20, which is where its secondary address 20 comes
    // from.
    TTestUnit* serial = Place(QStringLiteral("Serial"), {100}, false, host);
    TUnitAddressItemList list;
    AddUnitWithItsAddress(list, radio);
    AddUnitAddressItem(list, serial, 100, 0);
    AddUnitAddressItem(list, nullptr, 100, 3);
    // 0 and 128 lie just outside 1..127 and 95 is the last radio address, so the entries without a
    // unit probe the borders of both kinds.
    AddUnitAddressItem(list, nullptr, 0, -1);
    AddUnitAddressItem(list, nullptr, 128, -1);
    AddUnitAddressItem(list, nullptr, 95, -1);

    EXPECT_EQ(list.Item(0)->Address, 12);
    // An entry made from the unit's own address carries index -1, not a position in the unit's
    // address list.
    EXPECT_EQ(list.Item(0)->Index, -1);
    EXPECT_EQ(list.Item(1)->SecondaryAddress, 20) << "a unit without outputs keeps its secondary address";
    EXPECT_EQ(list.Item(0)->SecondaryAddress, 0);
    // Image 2 goes with the entries that have no unit, whatever their address. With a unit the
    // address decides: Pump at 12 gives 3, Serial at 100 gives 4.
    const struct
    {
        int Index;
        bool Radio;
        bool Virtual;
        int Image;
    } kinds[] = {{0, true, false, 3},  {1, false, true, 4},  {2, false, true, 2},
                 {3, false, false, 2}, {4, false, false, 2}, {5, true, false, 2}};
    for (const auto& k : kinds) {
        EXPECT_EQ(IsRadioAddressItem(list.Item(k.Index)), k.Radio) << k.Index;
        EXPECT_EQ(IsVirtualAddressItem(list.Item(k.Index)), k.Virtual) << k.Index;
        EXPECT_EQ(UnitAddressItemImage(list.Item(k.Index)), k.Image) << k.Index;
    }
    EXPECT_EQ(CountRadioItems(list), 2);
    EXPECT_EQ(CountVirtualItems(list), 2);
    // The position counts radio entries alone: these are list items 0 and 5, so radio position 1
    // is item 5. Virtual position 1 is item 2 in the same way, and a position past the end gives
    // null.
    EXPECT_EQ(RadioItemAt(list, 1), list.Item(5));
    EXPECT_EQ(VirtualItemAt(list, 1), list.Item(2));
    EXPECT_EQ(VirtualItemAt(list, 2), nullptr);
    EXPECT_EQ(IndexOfUnitInAddressList(list, serial), 1);
    // Host is known only as Serial's parent and has no entry of its own, so it is not found.
    EXPECT_EQ(IndexOfUnitInAddressList(list, host), -1);
    EXPECT_EQ(UnitNamesOfAddressList(list), QStringLiteral("Pump, Serial"));

    // Secondary addresses: every unit of the list must use one.
    TUnitAddressItemList shared;
    EXPECT_FALSE(AllItemsHaveSecondaryAddress(shared)) << "empty";
    AddUnitAddressItem(shared, serial, 100, 0);
    AddUnitAddressItem(shared, nullptr, 100, 0);
    EXPECT_TRUE(AllItemsHaveSecondaryAddress(shared));
    // The entry without a unit was passed over before, but a unit with outputs uses no secondary
    // address and turns the answer to false.
    AddUnitAddressItem(shared, radio, 100, 0);
    EXPECT_FALSE(AllItemsHaveSecondaryAddress(shared));
    ClearUnitAddressItems(shared);
    EXPECT_TRUE(shared.IsEmpty());
}

TEST_F(UnitAddressMap, SearchesOfTheLoadChecksSkipTheUnitItself)
{
    TTestUnit* unit = Place(QStringLiteral("Unit"), {10, 11});
    unit->SetAddressCount(2);
    TTestUnit* same = Place(QStringLiteral("Same"), {11});
    TTestUnit* other = Place<TOtherClassUnit>(QStringLiteral("Other"), {12}, false);
    TTestUnit* host = Place(QStringLiteral("Host"), {30});
    TTestUnit* serial = Place(QStringLiteral("Serial"), {101}, false, host);
    TUnitAddressItemList list;
    for (TTestUnit* each : {unit, same, other, serial})
        AddUnitWithItsAddress(list, each);

    // The list positions are Unit 0, Same 1, Other 2 and Serial 3. Seen from Unit the first radio
    // entry of another class is Other; seen from Other it is Unit.
    EXPECT_EQ(FindRadioItemOfOtherClass(list, unit), 2);
    EXPECT_EQ(FindRadioItemOfOtherClass(list, other), 0);
    EXPECT_EQ(FindRadioItemHoldingAddress(list, unit, 11), 1);
    EXPECT_EQ(FindRadioItemHoldingAddress(list, unit, 10), -1) << "never the unit itself";
    EXPECT_EQ(FindRadioItemHoldingAddress(list, same, 10), 0);
    // A clash needs both parts to agree: Same holds address 11 with secondary address 0, so asking
    // for 11 with 3 finds nothing.
    EXPECT_EQ(FindRadioItemClash(list, unit, 11, 0), 1);
    EXPECT_EQ(FindRadioItemClash(list, unit, 11, 3), -1) << "another secondary address";
    // The answer counts virtual entries: Serial is fourth in the list but the first virtual one,
    // hence 0. The secondary address 30 is that of its host.
    EXPECT_EQ(FindVirtualItemClash(list, Place(QStringLiteral("New"), {101}), 101, 30), 0);
    EXPECT_EQ(FindVirtualItemClash(list, serial, 101, 30), -1);
    TUnitAddressItemList virtualOnly;
    AddUnitWithItsAddress(virtualOnly, serial);
    EXPECT_EQ(FindRadioItemHoldingAddress(virtualOnly, unit, 101), -1) << "no radio entries";
}

TEST_F(UnitAddressMap, RowsOfTheMap)
{
    TAddressMapRows map;
    FillVirtualAddressMapListView(map);
    // 96 to 127 inclusive makes 32 rows, so address 101 sits on row 5.
    ASSERT_EQ(map.RowCount(), 32);
    EXPECT_EQ(map.Caption(0), QStringLiteral("96"));
    EXPECT_EQ(map.Caption(31), QStringLiteral("127"));
    EXPECT_EQ(map.ImageIndex(5), Free);
    TTestUnit* host = Place(QStringLiteral("Host"), {30});
    TTestUnit* serial = Place(QStringLiteral("Serial"), {101}, true, host);
    // The first unit added to a row creates the row's list, and later ones join the same list. The
    // caption must match the address, or nothing is added and null comes back.
    TUnitAddressItemList* row = AddToAddressMapRow(map, 5, 101, serial, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(map.RowItems(5), row);
    EXPECT_EQ(AddToAddressMapRow(map, 5, 101, host, 1), row) << "the row keeps its list";
    EXPECT_EQ(row->Count(), 2);
    // A row whose caption is not the address, rows that do not exist.
    EXPECT_EQ(AddToAddressMapRow(map, 4, 101, serial, 0), nullptr);
    // Rows -1 and 32 are the neighbours of the valid rows 0..31. Their addresses 95 and 128 would
    // fit by counting, yet the missing row alone must lead to null.
    EXPECT_EQ(AddToAddressMapRow(map, -1, 95, serial, 0), nullptr);
    EXPECT_EQ(AddToAddressMapRow(map, 32, 128, serial, 0), nullptr);

    // The refresh joins the names in the order the units were added and picks the image from the
    // arguments of this call.
    RefreshAddressMapListView(map, Radio, Virtual, Both, Free);
    EXPECT_EQ(map.ImageIndex(5), Both);
    EXPECT_EQ(map.SubItem(5, 0), QStringLiteral("Serial, Host"));
    EXPECT_EQ(map.SubItemCount(4), 0) << "rows without units stay as they are";

    // Filling again frees the rows' lists.
    FillAddressMapListView(map);
    ASSERT_EQ(map.RowCount(), 127);
    EXPECT_EQ(map.RowItems(100), nullptr);
    AddToAddressMapRow(map, 11, 12, host, 0);
    FreeAddressMapListViewData(map);
    EXPECT_EQ(map.RowItems(11), nullptr);

    // Addresses 0 and 128 are neither radio nor virtual, so a list holding just these counts as
    // free, like an empty one.
    const struct
    {
        QList<int> Addresses;
        int Image;
    } states[] = {{{}, Free}, {{12}, Radio}, {{100}, Virtual}, {{12, 100}, Both}, {{0, 128}, Free}};
    for (const auto& s : states) {
        TUnitAddressItemList list;
        for (int address : s.Addresses)
            AddUnitAddressItem(list, nullptr, address, -1);
        EXPECT_EQ(AddressListStateImage(list, Radio, Virtual, Both, Free), s.Image) << s.Addresses.size();
    }
}

TEST_F(UnitAddressMap, UnitsMarkAndJoinTheirRows)
{
    TTestUnit* first = Place(QStringLiteral("First"), {12});
    TTestUnit* second = Place(QStringLiteral("Second"), {12, 13});
    TTestUnit* quiet = Place(QStringLiteral("Quiet"), {14}, false);
    TTestUnit* alsoQuiet = Place(QStringLiteral("AlsoQuiet"), {14}, false);
    TTestUnit* host = Place(QStringLiteral("Host"), {20});
    TTestUnit* serial = Place(QStringLiteral("Serial"), {100}, true, host);
    TTestUnit* otherHost = Place(QStringLiteral("OtherHost"), {21});
    // Stranger belongs to another host. It must be missing from the map of Host's serial units at
    // the end of this test.
    Place(QStringLiteral("Stranger"), {101}, true, otherHost);
    (void)first, (void)second, (void)quiet, (void)alsoQuiet;

    TAddressMapRows map;
    FillAddressMapListView(map);
    Units->MarkAddressesInListView(map, Radio, Virtual, Free, Conflict);
    // A second unit with outputs at 12 marks the row as a conflict; two
    // units without outputs share a row.
    EXPECT_EQ(map.SubItem(Row(12), 0), QStringLiteral("ERROR"));
    EXPECT_EQ(map.ImageIndex(Row(12)), Conflict);
    // Second conflicts at 12, but its other address 13 is still marked in the usual way.
    EXPECT_EQ(map.SubItem(Row(13), 0), QStringLiteral("Second"));
    EXPECT_EQ(map.ImageIndex(Row(13)), Radio);
    // When two units without outputs share an address the row keeps the name of the first, and no
    // conflict is shown.
    EXPECT_EQ(map.SubItem(Row(14), 0), QStringLiteral("Quiet"));
    EXPECT_EQ(map.ImageIndex(Row(14)), Radio);
    EXPECT_EQ(map.SubItem(Row(100), 0), QStringLiteral("Serial"));
    EXPECT_EQ(map.ImageIndex(Row(100)), Virtual);
    EXPECT_EQ(map.ImageIndex(Row(50)), Free);

    // Filling again removes the marks, so the lists added next start from clean rows.
    FillAddressMapListView(map);
    // With false the virtual addresses are left out and row 100 gets no list. The later call with
    // true adds Serial there.
    Units->AddUnitsToListView(map, false);
    EXPECT_EQ(map.RowItems(Row(12))->Count(), 2);
    EXPECT_EQ(map.RowItems(Row(13))->Item(0)->Index, 1) << "the position in the unit's address list";
    EXPECT_EQ(map.RowItems(Row(100)), nullptr);
    Units->AddUnitsToListView(map, true);
    EXPECT_EQ(map.RowItems(Row(100))->Count(), 1);

    TAddressMapRows virtualMap;
    FillVirtualAddressMapListView(virtualMap);
    Units->AddVirtualAddressesToListView(virtualMap, host->GetUnitID());
    // Address 100 is row 100 - 96 = 4 of the virtual map.
    EXPECT_EQ(virtualMap.RowItems(100 - 96)->Item(0)->Unit, serial);
    EXPECT_EQ(virtualMap.RowItems(101 - 96), nullptr) << "another host's serial unit";
}

TEST_F(UnitAddressMap, UnitListsOfAnAddress)
{
    TTestUnit* first = Place(QStringLiteral("First"), {12});
    TTestUnit* pair = Place(QStringLiteral("Pair"), {11, 12});
    pair->SetAddressCount(2);
    TTestUnit* quiet = Place(QStringLiteral("Quiet"), {13}, false);
    quiet->SetOutputOffset(QStringLiteral("16"));
    TTestUnit* receiver = Place<TReceiveOnlyTestUnit>(QStringLiteral("Receiver"), {14});

    TUnitAddressItemList items;
    // First holds 12 as its base and Pair holds it as the second address of its block, so Pair's
    // entry has index 1.
    EXPECT_EQ(Units->CollectAddressItems(items, 12, true, true), 2);
    EXPECT_EQ(items.Item(0)->Unit, first);
    EXPECT_EQ(items.Item(1)->Index, 1);
    // Matched by address text, 12 fits First but not Pair, whose text is 11. The list is not
    // cleared and the result is its new count, 2 + 1.
    EXPECT_EQ(Units->CollectAddressItems(items, 12, false, false), 3) << "by address text, added";
    EXPECT_EQ(items.Item(2)->Index, 0);

    // Pair occupies two addresses, so a block starting at 12 covers 12 and 13 and takes in Quiet
    // but not Receiver at 14. Without a unit the block is one address.
    const std::unique_ptr<TUnitAddressItemList> block = Units->AddressItemsForUnit(pair, 12);
    ASSERT_EQ(block->Count(), 3);
    EXPECT_EQ(block->Item(2)->Unit, quiet);
    // The secondary address is the output offset divided by 8, here 16 / 8.
    EXPECT_EQ(block->Item(2)->SecondaryAddress, 2);
    EXPECT_EQ(Units->AddressItemsForUnit(nullptr, 13)->Count(), 1);

    // The plain radio units, kept as the list's address map.
    EXPECT_EQ(Units->RefreshUnitAddressList(), 2);
    // Quiet has no outputs and Receiver only receives, so neither counts as a plain radio unit and
    // two entries remain.
    EXPECT_EQ(Units->GetAddressMap().Item(0)->Unit, first);
    EXPECT_EQ(Units->GetAddressMap().Item(1)->Unit, pair);
    EXPECT_EQ(Units->GetAddressMap().Item(1)->Address, 11);
    // A unit that leaves the list leaves its entries.
    Units->RemoveUnit(first).reset();
    EXPECT_EQ(Units->GetAddressMap().Count(), 1);
    (void)receiver;
}

} // namespace
