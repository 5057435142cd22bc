// The unit list's side of the address maps: marking every unit's addresses,
// placing units in the rows of a map, and the lists of units at an address.
#include "project/unitlist/UnitsObject.h"

#include "foundation/text/TextConversions.h"
#include "project/units/UnitObject.h"

// Walks the units in list order and either has each one enter itself in an IAddressMapView or
// gathers matching units in a TUnitAddressItemList. AddressItemsForUnit builds a fresh list
// through CollectAddressItems, while RefreshUnitAddressList refills the shared FAddressMap, from
// which UnitsChanged drops a unit that is removed.
void TUnits::MarkAddressesInListView(IAddressMapView& view, int normalImage, int virtualImage, int freeImage,
                                     int conflictImage) const
{
    for (const TUnit* unit : Units())
        unit->ShowAddressesInMap(view, normalImage, virtualImage, freeImage, conflictImage);
}

void TUnits::AddUnitsToListView(IAddressMapView& view, bool includeVirtual) const
{
    for (const TUnit* unit : Units())
        if (unit->HasRadioAddress() || (includeVirtual && unit->HasVirtualAddress()))
            unit->AddToRadioAddressMap(view);
}

void TUnits::AddVirtualAddressesToListView(IAddressMapView& view, const QString& hostID) const
{
    for (const TUnit* unit : Units())
        if (unit->HasVirtualAddress() && unit->GetParentUnitID() == hostID)
            unit->AddToAddressMap(view, hostID);
}

// Without a unit a single address is looked up. With a Numb_Addr of 4 and base 10, the holders of
// 10, 11, 12 and 13 all go into one list, which is why clearFirst is false here.
std::unique_ptr<TUnitAddressItemList> TUnits::AddressItemsForUnit(const TUnit* unit, int baseAddress) const
{
    auto items = std::make_unique<TUnitAddressItemList>();
    const int count = unit ? unit->Capabilities().Numb_Addr : 1;
    for (int i = 0; i < count; ++i)
        CollectAddressItems(*items, baseAddress + i, true, false);
    return items;
}

// The position is the index of the first match among the unit's own addresses, or 0 when only its
// main address is compared. Unreadable text counts as -1, so address must not be -1. Without
// clearFirst the result also counts the items already there.
int TUnits::CollectAddressItems(TUnitAddressItemList& items, int address, bool byAddressList, bool clearFirst) const
{
    if (clearFirst)
        ClearUnitAddressItems(items);
    for (TUnit* unit : Units()) {
        int position = -1;
        if (byAddressList) {
            const IUnitAddresses* addresses = unit->GetAddresses();
            if (!addresses)
                continue;
            for (int i = 0; i < addresses->Count() && position < 0; ++i)
                if (TextToIntDef(addresses->AddressText(i).trimmed(), -1) == address)
                    position = i;
        } else if (TextToIntDef(unit->GetAddressText().trimmed(), -1) == address) {
            position = 0;
        }
        if (position >= 0)
            AddUnitAddressItem(items, unit, address, position);
    }
    return items.Count();
}

int TUnits::FillPlainRadioAddressList(TUnitAddressItemList& items) const
{
    ClearUnitAddressItems(items);
    for (TUnit* unit : Units())
        if (unit->HasPlainRadioAddress())
            AddUnitWithItsAddress(items, unit);
    return items.Count();
}

int TUnits::RefreshUnitAddressList()
{
    ClearUnitAddressItems(FAddressMap);
    return FillPlainRadioAddressList(FAddressMap);
}
