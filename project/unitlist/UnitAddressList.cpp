/*
 * Keeps lists of units with their addresses, sorts their entries into radio and virtual ones, and
 * shows them as an address map. Entries enter a list through AddUnitAddressItem, which copies the
 * unit's name and secondary address at that moment. The clash searches and counts rest on the two
 * kind tests, which ask the unit first and look at the bare address only when there is none. A map
 * is filled with numbered rows first, then units are placed in rows, and a refresh turns each
 * row's list into names and a picture.
 */
#include "project/unitlist/UnitAddressList.h"

#include "foundation/text/TextConversions.h"
#include "project/units/UnitObject.h"

#include <typeinfo>

namespace {

constexpr int FirstMapAddress = 1;
constexpr int LastMapAddress = 127;
constexpr int FreeImage = 1;

// The entries of a kind, in list order.
template <class Test> TUnitAddressItem* KindItemAt(const TUnitAddressItemList& list, int n, Test isOfKind)
{
    // Counts matching entries only: in a list of radio, virtual, radio, asking for radio entry 1
    // gives the third entry. A negative or too large n ends in nullptr.
    int seen = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TUnitAddressItem* entry = list.Item(i);
        if (!isOfKind(entry))
            continue;
        if (seen == n)
            return entry;
        ++seen;
    }
    return nullptr;
}

// The position among the entries of the kind of the first that passes.
template <class Test, class Match> int FindKindItem(const TUnitAddressItemList& list, Test isOfKind, Match matches)
{
    // The result is a position within the kind, so it suits RadioItemAt or VirtualItemAt, not
    // Item().
    int position = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TUnitAddressItem* entry = list.Item(i);
        if (!isOfKind(entry))
            continue;
        if (matches(entry))
            return position;
        ++position;
    }
    return -1;
}

// An entry without a unit is never another unit, while a null unit makes every entry that has one
// count as other.
bool IsOtherUnit(const TUnitAddressItem* entry, const TUnit* unit)
{
    return entry->Unit && entry->Unit != unit;
}

} // namespace

// ---- Entries and lists ----------------------------------------------------------------

TUnitAddressItem* TUnitAddressItemList::Add(std::unique_ptr<TUnitAddressItem> item)
{
    FItems.push_back(std::move(item));
    // The returned pointer survives later additions, since the vector moves only the owning
    // pointers; it ends with RemoveUnit or Clear.
    return FItems.back().get();
}

// Compares pointers only, so the unit itself is not accessed; a null argument drops the entries
// that have no unit.
void TUnitAddressItemList::RemoveUnit(const TUnit* unit)
{
    std::erase_if(FItems, [unit](const std::unique_ptr<TUnitAddressItem>& item) { return item->Unit == unit; });
}

TUnitAddressItem* AddUnitAddressItem(TUnitAddressItemList& list, TUnit* unit, int address, int index)
{
    auto entry = std::make_unique<TUnitAddressItem>();
    entry->Unit = unit;
    entry->Address = address;
    entry->Index = index;
    if (unit) {
        // Name and secondary address are snapshots: a later change to the unit does not reach
        // entries already made.
        entry->Name = unit->GetUnitName();
        if (unit->HasSecondaryAddress())
            entry->SecondaryAddress = unit->GetSecondaryAddress();
    }
    return list.Add(std::move(entry));
}

TUnitAddressItem* AddUnitWithItsAddress(TUnitAddressItemList& list, TUnit* unit)
{
    // Text that is not a number gives address -1 and a null unit gives 0; both lie outside the
    // map's 1 to 127.
    return AddUnitAddressItem(list, unit, unit ? TextToIntDef(unit->GetAddressText().trimmed(), -1) : 0, -1);
}

void ClearUnitAddressItems(TUnitAddressItemList& list)
{
    list.Clear();
}

// Gives the first match in the whole list, whatever its kind; a null unit finds the first entry
// without one.
int IndexOfUnitInAddressList(const TUnitAddressItemList& list, const TUnit* unit)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.Item(i)->Unit == unit)
            return i;
    return -1;
}

bool IsRadioAddressItem(const TUnitAddressItem* entry)
{
    if (!entry)
        return false;
    // The unit's own answer wins over the number, so Address decides only for entries without a
    // unit: 95 is then radio, 96 virtual and 0 neither.
    if (entry->Unit)
        return entry->Unit->HasRadioAddress();
    return entry->Address >= FirstMapAddress && entry->Address < FirstVirtualAddress;
}

bool IsVirtualAddressItem(const TUnitAddressItem* entry)
{
    if (!entry)
        return false;
    if (entry->Unit)
        return entry->Unit->HasVirtualAddress();
    return entry->Address >= FirstVirtualAddress && entry->Address <= LastMapAddress;
}

int CountRadioItems(const TUnitAddressItemList& list)
{
    int count = 0;
    for (int i = 0; i < list.Count(); ++i)
        count += IsRadioAddressItem(list.Item(i)) ? 1 : 0;
    return count;
}

int CountVirtualItems(const TUnitAddressItemList& list)
{
    int count = 0;
    for (int i = 0; i < list.Count(); ++i)
        count += IsVirtualAddressItem(list.Item(i)) ? 1 : 0;
    return count;
}

TUnitAddressItem* RadioItemAt(const TUnitAddressItemList& list, int n)
{
    return KindItemAt(list, n, IsRadioAddressItem);
}

TUnitAddressItem* VirtualItemAt(const TUnitAddressItemList& list, int n)
{
    return KindItemAt(list, n, IsVirtualAddressItem);
}

QString UnitNamesOfAddressList(const TUnitAddressItemList& list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) {
        const QString name = list.Item(i)->Name.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(QStringLiteral(", "));
}

bool AllItemsHaveSecondaryAddress(const TUnitAddressItemList& list)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TUnit* unit = list.Item(i)->Unit;
        if (unit && !unit->HasSecondaryAddress())
            return false;
    }
    // Entries without a unit do not spoil the result, so a list holding only such entries still
    // answers true.
    return !list.IsEmpty();
}

int UnitAddressItemKindImage(const TUnitAddressItem* entry, int radioImage, int virtualImage, int otherImage)
{
    if (!entry || !entry->Unit)
        return otherImage;
    // Radio is tested first, so a unit with both kinds of address gets the radio picture.
    if (entry->Unit->HasRadioAddress())
        return radioImage;
    if (entry->Unit->HasVirtualAddress())
        return virtualImage;
    return otherImage;
}

int UnitAddressItemImage(const TUnitAddressItem* entry)
{
    return UnitAddressItemKindImage(entry, 3, 4, 2);
}

int FindRadioItemOfOtherClass(const TUnitAddressItemList& list, const TUnit* unit)
{
    return FindKindItem(list, IsRadioAddressItem, [unit](const TUnitAddressItem* entry) {
        // typeid compares exact types, so a unit of a derived class counts as another class. With
        // a null unit the type test is skipped and the first radio entry that has a unit matches.
        return IsOtherUnit(entry, unit) && (!unit || typeid(*entry->Unit) != typeid(*unit));
    });
}

int FindRadioItemHoldingAddress(const TUnitAddressItemList& list, const TUnit* unit, int address)
{
    return FindKindItem(list, IsRadioAddressItem, [unit, address](const TUnitAddressItem* entry) {
        // Asks the unit itself rather than comparing entry->Address, so an address inside the
        // unit's block is found as well as the one the entry was made with.
        return IsOtherUnit(entry, unit) && entry->Unit->HoldsAddress(address);
    });
}

int FindRadioItemClash(const TUnitAddressItemList& list, const TUnit* unit, int address, int secondaryAddress)
{
    return FindKindItem(list, IsRadioAddressItem, [=](const TUnitAddressItem* entry) {
        // The null test must stand before FindOverlapWith; without a unit the search answers -1.
        // The secondary address is compared with the entry's snapshot, not with the unit's present
        // value.
        return IsOtherUnit(entry, unit) && entry->Unit->HoldsAddress(address) && unit &&
               unit->FindOverlapWith(address, entry->Unit) >= 0 && entry->SecondaryAddress == secondaryAddress;
    });
}

int FindVirtualItemClash(const TUnitAddressItemList& list, const TUnit* unit, int address, int secondaryAddress)
{
    // Unlike the radio search, this one does not ask HoldsAddress: an overlap anywhere in the
    // block is enough when the secondary addresses agree.
    return FindKindItem(list, IsVirtualAddressItem, [=](const TUnitAddressItem* entry) {
        return IsOtherUnit(entry, unit) && entry->SecondaryAddress == secondaryAddress && unit &&
               unit->FindOverlapWith(address, entry->Unit) >= 0;
    });
}

// ---- The address map ------------------------------------------------------------------------

IAddressMapView::~IAddressMapView() = default;

void TAddressMapRows::AddRow(const QString& caption, int imageIndex)
{
    TRow row;
    row.Caption = caption;
    row.ImageIndex = imageIndex;
    FRows.push_back(std::move(row));
}

void TAddressMapRows::SetSubItem(int row, int index, const QString& text)
{
    QStringList& items = FRows.at(std::size_t(row)).SubItems;
    // Pads with empty texts up to the index: setting sub-item 2 on a row with none creates 0 and 1
    // as empty strings first.
    while (items.size() <= index)
        items.append(QString());
    items[index] = text;
}

void TAddressMapRows::SetRowItems(int row, std::unique_ptr<TUnitAddressItemList> items)
{
    // Assigning destroys the list held before, so pointers from RowItems or AddToAddressMapRow for
    // this row become invalid.
    FRows.at(std::size_t(row)).Items = std::move(items);
}

namespace {

void FillRows(IAddressMapView& view, int first)
{
    // The lists have to be freed while the rows still exist, as Clear requires.
    FreeAddressMapListViewData(view);
    view.Clear();
    // Rows run without gaps, so row = address - first: 127 rows from 1, or 32 rows from 96.
    for (int address = first; address <= LastMapAddress; ++address)
        view.AddRow(QString::number(address), FreeImage);
}

} // namespace

void FillAddressMapListView(IAddressMapView& view)
{
    FillRows(view, FirstMapAddress);
}

void FillVirtualAddressMapListView(IAddressMapView& view)
{
    FillRows(view, FirstVirtualAddress);
}

TUnitAddressItemList* AddToAddressMapRow(IAddressMapView& view, int row, int address, TUnit* unit, int index)
{
    if (row < 0 || row >= view.RowCount())
        return nullptr;
    // The caption check catches a row computed for the wrong map. Address 100 is row 4 of the
    // virtual map; in the full map row 4 is captioned 5 and the call is refused.
    qint32 caption = 0;
    if (!TryTextToInt(view.Caption(row), caption) || caption != address)
        return nullptr;
    TUnitAddressItemList* items = view.RowItems(row);
    if (!items) {
        view.SetRowItems(row, std::make_unique<TUnitAddressItemList>());
        // Fetched again because ownership of the new list has passed to the view.
        items = view.RowItems(row);
    }
    AddUnitAddressItem(*items, unit, address, index);
    return items;
}

void RefreshAddressMapListView(IAddressMapView& view, int radioImage, int virtualImage, int bothImage, int noneImage)
{
    for (int row = 0; row < view.RowCount(); ++row) {
        // Rows that never got a list keep their text and picture. A list that has become empty is
        // still handled: its names turn blank and it gets the none picture.
        const TUnitAddressItemList* items = view.RowItems(row);
        if (!items)
            continue;
        const QString names = UnitNamesOfAddressList(*items);
        // The first refresh adds the names column and later ones overwrite it, so repeated
        // refreshes do not pile up sub-items.
        if (view.SubItemCount(row) == 0)
            view.AddSubItem(row, names);
        else
            view.SetSubItem(row, 0, names);
        view.SetImageIndex(row, AddressListStateImage(*items, radioImage, virtualImage, bothImage, noneImage));
    }
}

int AddressListStateImage(const TUnitAddressItemList& list, int radioImage, int virtualImage, int bothImage,
                          int noneImage)
{
    if (list.IsEmpty())
        return noneImage;
    // Entries of neither kind are ignored here, so a list that holds nothing else ends at the none
    // picture although it is not empty.
    const bool radio = CountRadioItems(list) > 0;
    const bool virtualItems = CountVirtualItems(list) > 0;
    if (radio && virtualItems)
        return bothImage;
    if (radio)
        return radioImage;
    if (virtualItems)
        return virtualImage;
    return noneImage;
}

void FreeAddressMapListViewData(IAddressMapView& view)
{
    for (int row = 0; row < view.RowCount(); ++row) {
        // Caught per row, so a failure in one does not keep the remaining rows from being freed.
        try {
            view.SetRowItems(row, nullptr);
        } catch (...) {
            // The row's data is cleared whatever the freeing did.
        }
    }
}
