// Lists of (unit, address) entries and the address map.
//
// Legacy units occupy unit addresses 1..127: 1..95 radio addresses, 96..127
// virtual (serial) addresses. Two things are built on lists of entries: the
// address map, one row per address showing which units use it and whether it
// is free, used by radio-address units, by virtual-address units or by both
// (the address picker, the main window and the unit list form show it); and
// the checks that a unit read from a connected device may take its
// addresses, which ask such a list which other units hold them.
//
// The map is reached through IAddressMapView, a small list adapter: the view
// that shows the map implements it over its widget (or shows a
// TAddressMapRows), so no widget is needed here. Each row has a caption (its
// address), a picture, sub-items (sub-item 0: the names of the row's units)
// and, once a unit was placed in it, the row's TUnitAddressItemList, which
// the view keeps until FreeAddressMapListViewData.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TUnit;

// One unit at one address. The unit is not owned; an entry made without a
// unit has none.
struct TUnitAddressItem
{
    TUnit* Unit = nullptr;
    // The unit's name when the entry was made.
    QString Name;
    // The position of the address in the unit's address list, or -1.
    int Index = -1;
    int Address = 0;
    // The unit's secondary address when it uses one, else 0.
    int SecondaryAddress = 0;
};

// An owning list of entries.
class TUnitAddressItemList
{
public:
    TUnitAddressItemList() = default;
    TUnitAddressItemList(const TUnitAddressItemList&) = delete;
    TUnitAddressItemList& operator=(const TUnitAddressItemList&) = delete;

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    TUnitAddressItem* Item(int index) const { return FItems.at(std::size_t(index)).get(); }
    TUnitAddressItem* Add(std::unique_ptr<TUnitAddressItem> item);
    void Clear() { FItems.clear(); }
    // Drops every entry of the unit (the unit is going away).
    void RemoveUnit(const TUnit* unit);

private:
    std::vector<std::unique_ptr<TUnitAddressItem>> FItems;
};

// ---- Entries and lists ---------------------------------------------------------------

// A new entry: the unit, its current name, the address, its secondary address
// when it uses one, and the index; appended to the list.
TUnitAddressItem* AddUnitAddressItem(TUnitAddressItemList& list, TUnit* unit, int address, int index);
// The unit with its own address (its address text as a number), index -1.
TUnitAddressItem* AddUnitWithItsAddress(TUnitAddressItemList& list, TUnit* unit);
void ClearUnitAddressItems(TUnitAddressItemList& list);
int IndexOfUnitInAddressList(const TUnitAddressItemList& list, const TUnit* unit);

// A radio entry: its unit has a radio address, or without a unit its address
// lies in 1..95; a virtual entry likewise with a virtual address, 96..127.
bool IsRadioAddressItem(const TUnitAddressItem* entry);
bool IsVirtualAddressItem(const TUnitAddressItem* entry);
int CountRadioItems(const TUnitAddressItemList& list);
int CountVirtualItems(const TUnitAddressItemList& list);
// The n-th radio (virtual) entry, counting those only, from 0; nil when none.
TUnitAddressItem* RadioItemAt(const TUnitAddressItemList& list, int n);
TUnitAddressItem* VirtualItemAt(const TUnitAddressItemList& list, int n);

// The names, each trimmed, the empty ones left out, joined by ", ".
QString UnitNamesOfAddressList(const TUnitAddressItemList& list);
// False when some entry's unit does not use a secondary address, and for an
// empty list; true otherwise.
bool AllItemsHaveSecondaryAddress(const TUnitAddressItemList& list);
// The radio picture for an entry whose unit has a radio address, the virtual
// picture for one with a virtual address, the other picture otherwise (and
// for an entry without a unit).
int UnitAddressItemKindImage(const TUnitAddressItem* entry, int radioImage, int virtualImage, int otherImage);
// The pictures of the unit list form: 3, 4 and 2.
int UnitAddressItemImage(const TUnitAddressItem* entry);

// Searches of the load checks: each skips the entries of the given unit and
// answers a position among the radio (virtual) entries, or -1.
// The first radio entry whose unit is of another class.
int FindRadioItemOfOtherClass(const TUnitAddressItemList& list, const TUnit* unit);
// The first radio entry of another unit that holds the address.
int FindRadioItemHoldingAddress(const TUnitAddressItemList& list, const TUnit* unit, int address);
// The first radio entry of another unit that holds the address, shares an
// address with the unit's block from that address and has the secondary
// address.
int FindRadioItemClash(const TUnitAddressItemList& list, const TUnit* unit, int address, int secondaryAddress);
// The first virtual entry of another unit with the secondary address that
// shares an address with the unit's block from the address.
int FindVirtualItemClash(const TUnitAddressItemList& list, const TUnit* unit, int address, int secondaryAddress);

// ---- The address map --------------------------------------------------------------------

// The rows of an address map as the model fills and reads them.
class IAddressMapView
{
public:
    virtual ~IAddressMapView();

    virtual int RowCount() const = 0;
    // Removes every row (the row lists must have been freed first).
    virtual void Clear() = 0;
    virtual void AddRow(const QString& caption, int imageIndex) = 0;
    virtual QString Caption(int row) const = 0;
    virtual int ImageIndex(int row) const = 0;
    virtual void SetImageIndex(int row, int imageIndex) = 0;
    virtual int SubItemCount(int row) const = 0;
    virtual QString SubItem(int row, int index) const = 0;
    virtual void AddSubItem(int row, const QString& text) = 0;
    virtual void SetSubItem(int row, int index, const QString& text) = 0;
    // The row's list of units; nil until a unit was placed in the row.
    virtual TUnitAddressItemList* RowItems(int row) const = 0;
    // Gives the row a list (the view keeps it), or frees it (nullptr).
    virtual void SetRowItems(int row, std::unique_ptr<TUnitAddressItemList> items) = 0;
};

// An address map held in memory: the rows a view shows, or a map that no
// view shows at all.
class TAddressMapRows : public IAddressMapView
{
public:
    int RowCount() const override { return int(FRows.size()); }
    void Clear() override { FRows.clear(); }
    void AddRow(const QString& caption, int imageIndex) override;
    QString Caption(int row) const override { return FRows.at(std::size_t(row)).Caption; }
    int ImageIndex(int row) const override { return FRows.at(std::size_t(row)).ImageIndex; }
    void SetImageIndex(int row, int imageIndex) override { FRows.at(std::size_t(row)).ImageIndex = imageIndex; }
    int SubItemCount(int row) const override { return int(FRows.at(std::size_t(row)).SubItems.size()); }
    QString SubItem(int row, int index) const override { return FRows.at(std::size_t(row)).SubItems.at(index); }
    void AddSubItem(int row, const QString& text) override { FRows.at(std::size_t(row)).SubItems.append(text); }
    void SetSubItem(int row, int index, const QString& text) override;
    TUnitAddressItemList* RowItems(int row) const override { return FRows.at(std::size_t(row)).Items.get(); }
    void SetRowItems(int row, std::unique_ptr<TUnitAddressItemList> items) override;

private:
    struct TRow
    {
        QString Caption;
        int ImageIndex = 0;
        QStringList SubItems;
        std::unique_ptr<TUnitAddressItemList> Items;
    };
    std::vector<TRow> FRows;
};

// Clears the map and adds rows captioned 1 to 127 (96 to 127), picture 1.
void FillAddressMapListView(IAddressMapView& view);
void FillVirtualAddressMapListView(IAddressMapView& view);
// When the row exists and its caption is the address, the row's list (made
// when it has none) takes an entry (unit, address, index) and is answered;
// nil otherwise. Callers give the row as address - the map's first address.
TUnitAddressItemList* AddToAddressMapRow(IAddressMapView& view, int row, int address, TUnit* unit, int index);
// Every row with a list: sub-item 0 := the names of its units, picture :=
// AddressListStateImage.
void RefreshAddressMapListView(IAddressMapView& view, int radioImage, int virtualImage, int bothImage, int noneImage);
// The none picture for an empty list; else radio only, both, virtual only,
// or none when there are neither.
int AddressListStateImage(const TUnitAddressItemList& list, int radioImage, int virtualImage, int bothImage,
                          int noneImage);
// Frees the list of every row.
void FreeAddressMapListViewData(IAddressMapView& view);
