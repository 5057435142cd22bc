/*
 * Builds a unit's address objects from the Address rows that carry its ID, taken from the row
 * index in force or, without one, from a scan of the table. Taking a block and renumbering first
 * ask the unit list, where there is one, and only then write rows; appending and deleting end by
 * invalidating the unit list's lookups. The number queries walk the held addresses and pass over
 * texts that are not numbers. The row index at the end chains the rows of each unit behind a hash
 * slot and makes itself the active index once it is complete.
 */
#include "project/units/AddressesObject.h"

#include "foundation/text/TextConversions.h"
#include "foundation/text/Utilities.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitAddressList.h"
#include "project/unitlist/UnitTexts.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/AddressObject.h"
#include "project/units/UnitObject.h"

#include <algorithm>

namespace {

// Bounds the last address of a block, not its first: with four addresses a block may start at 124
// (124 to 127) but not at 125. It is also where the search for the lowest address starts, so an
// empty list reports 127.
constexpr int HighestUnitAddress = 127;
constexpr int FirstSerialSearchAddress = FirstVirtualAddress;

// Not owned here: an index enters itself when built and puts its predecessor back when destroyed.
TAddressRowIndex* GActiveRowIndex = nullptr;

const QString ErrorText = QStringLiteral("ERROR");

} // namespace

ENoSuitableAddressAvailable::ENoSuitableAddressAvailable()
    : EAddressError(QStringLiteral("No suitable unit address available"))
{}

std::unique_ptr<IUnitAddresses> CreateUnitAddresses(TUnit& unit)
{
    return std::make_unique<TAddresses>(unit);
}

// ---- The list ---------------------------------------------------------------------------

TAddresses::TAddresses(TUnit& unit) : FUnit(unit)
{
    const QString unitID = unit.GetUnitID();
    // The index holds the rows as they were when it was built, so a list made while it is in force
    // does not see rows written since then.
    if (const TAddressRowIndex* index = TAddressRowIndex::Active()) {
        index->ForEachRowOf(unitID, [this](const TAddressRecord& record) {
            // Most units hold one or two addresses.
            if (FItems.empty())
                FItems.reserve(2);
            FItems.push_back(MakeAddress(record));
        });
        return;
    }
    // Without a table the list simply starts empty.
    TAddressDB* table = AddressDB();
    if (!table)
        return;
    for (int row = 0; row < table->GetLiveCount(); ++row) {
        TAddressRecord record;
        if (table->ReadRecord(row, record) && record.UNIT == unitID)
            FItems.push_back(MakeAddress(record));
    }
}

// (The addresses go before the room they may lie in.)
TAddresses::~TAddresses()
{
    // The deleter goes back to this list through each address and resets FRoomUsed, so the list's
    // other members must still be alive while the items go.
    FItems.clear();
}

TAddresses::TAddressPtr TAddresses::MakeAddress(const TAddressRecord& record)
{
    // The placement new below relies on this: a TAddress that outgrows its place stops the build
    // here instead of overrunning the neighbouring bytes.
    static_assert(sizeof(TAddress) <= RoomPerAddress && alignof(TAddress) <= 8);
    for (std::size_t place = 0; place < 2; ++place) {
        if (FRoomUsed[place])
            continue;
        TAddressPtr made(new (FRoom[place]) TAddress(*this, record));
        // Marked only after the constructor has returned, so a constructor that throws leaves the
        // place free.
        FRoomUsed[place] = true;
        return made;
    }
    return TAddressPtr(new TAddress(*this, record));
}

void TAddresses::TAddressEnd::operator()(TAddress* address) const
{
    // Read before the destructor runs, because the owner is stored in the address itself.
    TAddresses& owner = address->GetOwner();
    for (std::size_t place = 0; place < 2; ++place) {
        // The pointer value tells a placed address from a heap one. A placed one is destroyed by
        // hand and its place released for the next MakeAddress; passing it to delete would give
        // the list's own bytes to the heap. Anything else, such as what CreateNew returns, must
        // come from plain new.
        if (reinterpret_cast<std::byte*>(address) == owner.FRoom[place]) {
            address->~TAddress();
            owner.FRoomUsed[place] = false;
            return;
        }
    }
    delete address;
}

int TAddresses::IndexOf(const TAddress* address) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == address)
            return int(i);
    return -1;
}

TUnits* TAddresses::GetUnits() const
{
    // Null when the unit has no list or a list of another class. AllocateAddresses then does
    // nothing, while AddAddressesAt and SetBaseAddress go on without the block check.
    return dynamic_cast<TUnits*>(FUnit.GetUnitList());
}

void TAddresses::AddressesChanged() const
{
    if (TUnits* units = GetUnits())
        units->InvalidateLookups();
}

QString TAddresses::AddressText(int index) const
{
    // at() raises std::out_of_range for a bad index, negative ones included, since the cast turns
    // them into huge positions.
    return FItems.at(std::size_t(index))->GetAddressText();
}

void TAddresses::AppendNew(int address)
{
    // CreateNew has already written the row when the list takes ownership. The lookups are
    // invalidated last, so that they are rebuilt from a list that holds the new address.
    FItems.emplace_back(TAddressPtr(TAddress::CreateNew(*this, address)));
    AddressesChanged();
}

void TAddresses::AllocateAddresses(int)
{
    TUnits* units = GetUnits();
    if (!units)
        return;
    const int count = FUnit.Capabilities().Numb_Addr;
    // A serial unit looks among the virtual addresses.
    int start = FUnit.GetAddressMode() == 2 ? FirstSerialSearchAddress : 1;
    // Two questions alternate: FindFreeAddressBlock moves start to a candidate block, with a
    // negative start taken as none, and CheckUnitAddress may still refuse it. After a refusal the
    // search resumes one address higher. Each round ends the loop, raises or moves on, and the
    // bound of 127 is tested both after the search and after the step.
    for (;;) {
        units->FindFreeAddressBlock(start, count, &FUnit);
        if (start < 0 || start + count - 1 > HighestUnitAddress)
            throw ENoSuitableAddressAvailable();
        // The refusal text is dropped here, since a refusal only means trying the next block.
        QString message;
        if (units->CheckUnitAddress(&FUnit, FUnit.GetParentUnit(), 1, QString::number(start), message))
            break;
        ++start;
        if (start + count - 1 > HighestUnitAddress)
            throw ENoSuitableAddressAvailable();
    }
    // No row is written before a block is accepted, so a failed search leaves table and list as
    // they were.
    for (int i = 0; i < count; ++i)
        AppendNew(start + i);
}

void TAddresses::AddAddressesAt(int, int baseAddress)
{
    const int count = FUnit.Capabilities().Numb_Addr;
    if (TUnits* units = GetUnits()) {
        QString message;
        // A refusal raises before the first row is written, so the block is not begun at all.
        if (!units->CheckUnitAddressWithParent(&FUnit, count, QString::number(baseAddress), message))
            throw EAddressError(message);
    }
    for (int i = 0; i < count; ++i)
        AppendNew(baseAddress + i);
}

void TAddresses::AddAddress(int address)
{
    AppendNew(address);
}

void TAddresses::DeleteAll()
{
    while (!FItems.empty()) {
        // The row goes first, while the object that knows its ID still exists; the pop then
        // destroys the object.
        FItems.back()->DeleteRecord();
        FItems.pop_back();
    }
    AddressesChanged();
}

void TAddresses::RemoveAddressText(const QString& text)
{
    if (!FUnit.IsType240C())
        return;
    // Runs backwards so that an erase does not shift entries still to be visited. With three
    // addresses it visits positions 2 and 1; position 0, the gateway's first address, is left
    // alone, and an empty list ends the loop at once.
    for (std::size_t i = FItems.size(); i-- > 1;) {
        if (FItems[i]->GetAddressText() != text)
            continue;
        FItems[i]->DeleteRecord();
        FItems.erase(FItems.begin() + std::ptrdiff_t(i));
    }
    AddressesChanged();
}

int TAddresses::IndexOfID(const QString& recordID) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->GetRecordID() == recordID)
            return int(i);
    return -1;
}

int TAddresses::GetLowestAddress() const
{
    int lowest = HighestUnitAddress;
    for (const auto& item : FItems)
        lowest = std::min(lowest, TextToInt(item->GetAddressText().trimmed()));
    return lowest;
}

QString TAddresses::GetLowestAddressText() const
{
    return QString::number(GetLowestAddress());
}

QString TAddresses::AddressListText() const
{
    QStringList texts;
    for (const auto& item : FItems)
        texts.append(item->GetAddressText());
    return texts.join(QStringLiteral(", "));
}

bool TAddresses::ContainsAddress(int address) const
{
    int position = -1;
    return IndexOfAddress(address, position);
}

bool TAddresses::IndexOfAddress(int address, int& position) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        int number = 0;
        if (FItems[i]->GetAddressNumber(number) && number == address) {
            position = int(i);
            return true;
        }
    }
    position = -1;
    return false;
}

int TAddresses::FindConflict(int start, int count) const
{
    for (const auto& item : FItems) {
        int number = 0;
        // The range is closed: start 10 and count 4 cover 10 to 13. The result is the first hit in
        // list order, not the smallest one.
        if (item->GetAddressNumber(number) && number >= start && number <= start + count - 1)
            return number;
    }
    return -1;
}

TUnitAddressSet TAddresses::GetAddressSet() const
{
    TUnitAddressSet set;
    for (const auto& item : FItems) {
        int number = 0;
        // Numbers that do not fit the set are left out rather than reported.
        if (item->GetAddressNumber(number) && number >= 0 && number < int(set.size()))
            set.set(std::size_t(number));
    }
    return set;
}

void TAddresses::SetBaseAddress(int baseAddress)
{
    if (baseAddress == GetLowestAddress())
        return;
    if (TUnits* units = GetUnits()) {
        QString message;
        // The block checked is as long as the list, not Numb_Addr, because every held address is
        // renumbered below.
        if (!units->CheckUnitAddressWithParent(&FUnit, Count(), QString::number(baseAddress), message))
            throw EAddressError(message);
    }
    // With no address to renumber, only the unit's own address text changes.
    if (FItems.empty()) {
        FUnit.SetAddressText(QString::number(baseAddress));
        return;
    }
    // Numbers follow list position, not the old values: base 20 turns 7, 5, 9 into 20, 21, 22.
    for (std::size_t k = 0; k < FItems.size(); ++k) {
        if (k == 0)
            FUnit.SetAddressText(QString::number(baseAddress));
        FItems[k]->SetAddressText(QString::number(baseAddress + int(k)));
    }
}

void TAddresses::CompileCheck()
{
    const TProjectHost& host = ProjectHost();
    if (Count() < FUnit.Capabilities().Numb_Addr && !FUnit.IsType240C())
        host.AddCompileError(QStringLiteral("Not Enough Addresses for Unit: ") + FUnit.GetUnitName());
    // Independent of the test above, so one unit can report both errors. An empty list counts as
    // 127, which is odd, and therefore reports this one too if the unit needs several addresses.
    if (FUnit.NeedsSeveralAddresses() && GetLowestAddress() % 2 != 0)
        host.AddCompileError(QStringLiteral("Unit ") + FUnit.GetUnitName() +
                             QStringLiteral(" address does not start on an even address."));
}

void TAddresses::MarkInAddressMapView(IAddressMapView& view, int normalImage, int virtualImage, int freeImage,
                                      int conflictImage) const
{
    for (const auto& item : FItems) {
        int address = 0;
        if (!item->GetAddressNumber(address))
            continue;
        // Address 1 is row 0; addresses without a row in the view are skipped.
        const int row = address - 1;
        if (row < 0 || row >= view.RowCount())
            continue;
        // The first unit to reach a free row puts its name there. A later unit finds the row taken
        // and turns it into a conflict, unless it has no outputs, in which case the earlier entry
        // stays.
        if (view.ImageIndex(row) == freeImage) {
            if (view.SubItemCount(row) == 0)
                view.AddSubItem(row, FUnit.GetUnitName());
            else
                view.SetSubItem(row, 0, FUnit.GetUnitName());
            view.SetImageIndex(row, address < FirstVirtualAddress ? normalImage : virtualImage);
        } else if (!FUnit.HasNoOutputs() && view.ImageIndex(row) != conflictImage) {
            view.SetSubItem(row, 0, ErrorText);
            view.SetImageIndex(row, conflictImage);
        }
    }
}

bool TAddresses::AddToAddressMapRows(IAddressMapView& view, int offset) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        int address = 0;
        if (FItems[i]->GetAddressNumber(address))
            AddToAddressMapRow(view, address - offset, address, &FUnit, int(i));
    }
    // Tells whether the unit holds addresses, not whether a row was added: texts that are not
    // numbers still count.
    return !FItems.empty();
}

// ---- The load's index of Address rows -----------------------------------------------------

TAddressRowIndex::TAddressRowIndex() : FPrevious(GActiveRowIndex)
{
    if (TAddressDB* table = AddressDB()) {
        // Each row is read into its place; a row that cannot be read is
        // dropped again.
        const int rows = table->GetLiveCount();
        // Sized for the largest case and cut back afterwards. If the second of four rows cannot be
        // read, the third is read into its place, so row numbers from here on are positions in
        // FRecords, not in the table.
        FRecords.resize(std::size_t(rows));
        std::size_t read = 0;
        for (int row = 0; row < rows; ++row)
            if (table->ReadRecord(row, FRecords[read]))
                ++read;
        FRecords.resize(read);
    }
    // Eight records fit 16 slots, nine need 32. At least half the slots stay free, which is what
    // ends a probe for an unknown unit, and the power of two lets the mask replace a division.
    std::size_t capacity = 16;
    while (capacity < FRecords.size() * 2)
        capacity *= 2;
    // Must not be resized after this, as previous points into it during the loop.
    FSlots.resize(capacity);
    FNext.assign(FRecords.size(), -1);
    FFirstOfUnit.assign(FRecords.size(), false);
    const std::size_t mask = capacity - 1;
    // A unit's rows mostly follow each other: a row of the unit of the row
    // before joins that unit's slot without a search.
    TSlot* previous = nullptr;
    // For units A, A, B, A, row 1 joins row 0 directly, row 2 opens a slot for B, and row 3 finds
    // A's slot by search and is linked behind row 1, giving the chain 0, 1, 3.
    for (std::size_t row = 0; row < FRecords.size(); ++row) {
        const QString& unit = FRecords[row].UNIT;
        if (previous && SameUnitText(FRecords[row - 1].UNIT, unit)) {
            FNext[std::size_t(previous->Last)] = int(row);
            previous->Last = int(row);
            continue;
        }
        const quint64 hash = QuickTextHash(unit);
        for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
            TSlot& slot = FSlots[i];
            if (slot.First < 0) {
                slot = {int(row), int(row), hash};
                FFirstOfUnit[row] = true;
                previous = &slot;
                break;
            }
            // The hash spares most text comparisons but does not decide alone, as different texts
            // can share one. Texts that SameUnitText takes as equal must also hash equally, or a
            // unit would get two slots.
            if (slot.Hash == hash && SameUnitText(FRecords[std::size_t(slot.First)].UNIT, unit)) {
                FNext[std::size_t(slot.Last)] = int(row);
                slot.Last = int(row);
                previous = &slot;
                break;
            }
        }
    }
    // Comes last, so that no list can take rows from a half-built index.
    GActiveRowIndex = this;
}

int TAddressRowIndex::FirstRowOf(QStringView unitID) const
{
    // The cursor may stand past the last row, or on a later row of a split unit. With rows A, A,
    // B, A it stands on row 3 after B was served; that is not A's first row, so A is searched for
    // and starts at row 0.
    if (FCursor < FRecords.size() && FFirstOfUnit[FCursor] && SameUnitText(FRecords[FCursor].UNIT, unitID))
        return int(FCursor);
    const quint64 hash = QuickTextHash(unitID);
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
        const TSlot& slot = FSlots[i];
        // Slots are never emptied, so a free one proves that the unit was not entered further
        // along.
        if (slot.First < 0)
            return -1;
        if (slot.Hash == hash && SameUnitText(FRecords[std::size_t(slot.First)].UNIT, unitID))
            return slot.First;
    }
}

TAddressRowIndex::~TAddressRowIndex()
{
    // Indexes must be destroyed in the reverse order of their construction, or this would put back
    // one that is already gone.
    GActiveRowIndex = FPrevious;
}

TAddressRowIndex* TAddressRowIndex::Active()
{
    return GActiveRowIndex;
}
