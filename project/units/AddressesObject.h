// The address list of a legacy unit: its rows of the Address table as
// TAddress objects, in table order.
//
// A unit occupies one or more consecutive unit addresses (Numb_Addr of its
// type); a 240C gateway also holds addresses that it lends to its remotes.
// The base address used everywhere is the lowest held address. The unit list
// (TUnits) decides which blocks a unit may take; this list asks it, chooses a
// free block, renumbers the unit's addresses and runs the compile check of
// the addresses.
#pragma once

#include "foundation/core/Exceptions.h"
#include "project/folder/ProjectTables.h"
#include "project/units/UnitListInterface.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <memory>
#include <vector>

class TAddress;
class TUnit;
class TUnits;

// An address block the unit list refused, with its message.
TARVIX_DECLARE_EXCEPTION(EAddressError, Exception)
// No block of the unit's size is free.
class ENoSuitableAddressAvailable : public EAddressError
{
public:
    ENoSuitableAddressAvailable();
};

class TAddresses : public IUnitAddresses
{
public:
    // Every live Address row of the unit's ID becomes an address, in table
    // order.
    explicit TAddresses(TUnit& unit);
    ~TAddresses() override;

    TUnit& GetUnit() const { return FUnit; }
    TAddress* Item(int index) const { return FItems.at(std::size_t(index)).get(); }
    int IndexOf(const TAddress* address) const;

    // ---- IUnitAddresses ------------------------------------------------------------------
    int Count() const override { return int(FItems.size()); }
    QString AddressText(int index) const override;
    // The first free block the unit list accepts: Numb_Addr new addresses.
    // Raises ENoSuitableAddressAvailable. Nothing without a unit list.
    void AllocateAddresses(int rowIndexBase) override;
    // Numb_Addr new addresses from the base, once the unit list accepts the
    // block (EAddressError with its message otherwise).
    void AddAddressesAt(int rowIndexBase, int baseAddress) override;
    // From the last to the first, each row deleted and the address freed.
    void DeleteAll() override;
    // The smallest address, starting from 127.
    int GetLowestAddress() const override;
    bool ContainsAddress(int address) const override;
    int FindConflict(int start, int count) const override;
    TUnitAddressSet GetAddressSet() const override;
    // Nothing when the base is the lowest address already; else the unit list
    // must accept the block, then the unit's address text and the addresses
    // in list order take base, base + 1, ...
    void SetBaseAddress(int baseAddress) override;
    void AddAddress(int address) override;
    // Gateways (240-C kind) only: every address from position 1 on with the
    // text goes, with its row.
    void RemoveAddressText(const QString& text) override;
    QString AddressListText() const override;
    // "Not Enough Addresses for Unit: " (not for gateways) and "Unit ... address
    // does not start on an even address." go to the compile window.
    void CompileCheck() override;
    void MarkInAddressMapView(IAddressMapView& view, int normalImage, int virtualImage, int freeImage,
                              int conflictImage) const override;
    bool AddToAddressMapRows(IAddressMapView& view, int offset) const override;

    // ---- Further lookups ------------------------------------------------------------------
    int IndexOfID(const QString& recordID) const;
    QString GetLowestAddressText() const;
    // The position of the first address that is the number; false and -1
    // when none.
    bool IndexOfAddress(int address, int& position) const;

    // The unit's unit list when it is the project's; nil otherwise.
    TUnits* GetUnits() const;
    // Tells the unit list that addresses changed (its lookups of addresses
    // are rebuilt).
    void AddressesChanged() const;

private:
    void AppendNew(int address);

    // Frees an address: in the list's own room it is destroyed there.
    struct TAddressEnd
    {
        void operator()(TAddress* address) const;
    };
    using TAddressPtr = std::unique_ptr<TAddress, TAddressEnd>;
    // An address from a row already read, in the list's own room while
    // there is some (most units hold one or two addresses).
    TAddressPtr MakeAddress(const TAddressRecord& record);

    // Room in the list for the first entries of FItems: its allocator
    // hands it out while it is free, and the heap beyond it.
    struct TItemRoom
    {
        alignas(8) std::byte Bytes[2 * sizeof(void*)];
        bool Used = false;
    };
    template <class T> struct TItemAllocator
    {
        using value_type = T;
        TItemRoom* Room;
        explicit TItemAllocator(TItemRoom* room) noexcept : Room(room) {}
        template <class U> TItemAllocator(const TItemAllocator<U>& other) noexcept : Room(other.Room) {}
        T* allocate(std::size_t n)
        {
            if (!Room->Used && n * sizeof(T) <= sizeof Room->Bytes && alignof(T) <= 8) {
                Room->Used = true;
                return reinterpret_cast<T*>(Room->Bytes);
            }
            return std::allocator<T>().allocate(n);
        }
        void deallocate(T* items, std::size_t n) noexcept
        {
            if (reinterpret_cast<std::byte*>(items) == Room->Bytes)
                Room->Used = false;
            else
                std::allocator<T>().deallocate(items, n);
        }
        friend bool operator==(const TItemAllocator& a, const TItemAllocator& b) noexcept { return a.Room == b.Room; }
    };

    TUnit& FUnit;
    // Room for two addresses; a place is used while its flag is set.
    static constexpr std::size_t RoomPerAddress = 96;
    alignas(8) std::byte FRoom[2][RoomPerAddress];
    bool FRoomUsed[2] = {false, false};
    TItemRoom FItemRoom;
    std::vector<TAddressPtr, TItemAllocator<TAddressPtr>> FItems{TItemAllocator<TAddressPtr>(&FItemRoom)};
};

// While it lives, the Address rows are read once, grouped by unit: address
// lists made meanwhile take their rows from it instead of searching the
// table. The project load holds one while it creates the units.
class TAddressRowIndex
{
public:
    TAddressRowIndex();
    ~TAddressRowIndex();
    TAddressRowIndex(const TAddressRowIndex&) = delete;
    TAddressRowIndex& operator=(const TAddressRowIndex&) = delete;

    // The index in force; nil when none.
    static TAddressRowIndex* Active();
    // Calls `take` with each row of the unit, in table order.
    template <class F> void ForEachRowOf(QStringView unitID, F&& take) const
    {
        int last = -1;
        for (int row = FirstRowOf(unitID); row >= 0; row = FNext[std::size_t(row)]) {
            take(FRecords[std::size_t(row)]);
            last = row;
        }
        if (last >= 0)
            FCursor = std::size_t(last) + 1;
    }

private:
    // The first of the unit's rows in FRecords; -1 when it has none.
    int FirstRowOf(QStringView unitID) const;

    // The live rows in table order.
    std::vector<TAddressRecord> FRecords;
    // The next row of the same unit; -1 after its last.
    std::vector<int> FNext;
    // Whether the row is the first of its unit.
    std::vector<bool> FFirstOfUnit;
    // The row after the last row handed out: units mostly ask in the order
    // of their rows, and a unit whose first row is there is found without a
    // search.
    mutable std::size_t FCursor = 0;
    // The units' first and last rows, by the hash of the unit text (open
    // addressing; a power of two of slots, at most half used).
    struct TSlot
    {
        int First = -1; // -1: a free slot
        int Last = -1;
        quint64 Hash = 0;
    };
    std::vector<TSlot> FSlots;
    TAddressRowIndex* FPrevious;
};
