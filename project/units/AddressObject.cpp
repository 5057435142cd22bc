/*
 * Holds one address of a unit as its stored text and the number read from it, and keeps the
 * database row and the references to that address in step. New text is parsed at once, so text and
 * number change together. A change of address writes the row, tells the owning list, and then, for
 * gateways, renames the "#" references in the mapping and remote tables and in the project's
 * units. An exception in that last stage puts the former text and row back and goes on to the
 * caller.
 */
#include "project/units/AddressObject.h"

#include "foundation/core/Globals.h"
#include "foundation/text/TextConversions.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/AddressesObject.h"
#include "project/units/UnitObject.h"

namespace {

// Gateways lend the addresses from the third on to their remotes; the
// references of such an address move to the first address no unit owns.
constexpr int FirstLentPosition = 2;

} // namespace

TAddress::TAddress(TAddresses& owner) : FOwner(&owner) {}

TAddress* TAddress::CreateNew(TAddresses& owner, int number)
{
    auto* address = new TAddress(owner);
    address->FRecordID = MakeUniqueID(99);
    address->FUnitID = owner.GetUnit().GetUnitID();
    address->SetText(QString::number(number));
    // No list holds the new address yet, so a failed write must free it here.
    try {
        address->WriteRecord();
    } catch (...) {
        delete address;
        throw;
    }
    return address;
}

TAddress::TAddress(TAddresses& owner, int rowIndex) : FOwner(&owner)
{
    TAddressRecord record;
    if (TAddressDB* table = AddressDB())
        table->ReadRecord(rowIndex, record);
    Assign(record);
}

TAddress::TAddress(TAddresses& owner, const TAddressRecord& record)
    : FRecordID(record.ID), FUnitID(record.UNIT), FAddressText(record.ADDRESS), FOwner(&owner)
{
    // The fields were set without SetText, so the number has to be read here.
    ReadNumber();
}

void TAddress::Assign(const TAddressRecord& record)
{
    FRecordID = record.ID;
    FUnitID = record.UNIT;
    SetText(record.ADDRESS);
}

void TAddress::SetText(const QString& text)
{
    FAddressText = text;
    ReadNumber();
}

void TAddress::ReadNumber()
{
    qint32 number = 0;
    FIsNumber = TryTrimmedTextToInt(FAddressText, number);
    // -1 stands in for text that is no number; FIsNumber is what tells the two cases apart.
    FNumber = FIsNumber ? number : -1;
}

bool TAddress::GetAddressNumber(int& number) const
{
    number = FNumber;
    return FIsNumber;
}

void TAddress::WriteRecord() const
{
    if (TAddressDB* table = AddressDB())
        table->WriteRecord({FRecordID, FUnitID, FAddressText});
}

void TAddress::DeleteRecord() const
{
    if (TAddressDB* table = AddressDB())
        table->DeleteByID(FRecordID);
}

void TAddress::SetAddressText(const QString& text)
{
    if (text == FAddressText)
        return;
    const QString oldText = FAddressText;
    SetText(text);
    WriteRecord();
    FOwner->AddressesChanged();
    try {
        TUnit& unit = FOwner->GetUnit();
        if (unit.IsType240C()) {
            QString target = text;
            // References to a lent address go not to its new text but to the first unowned number,
            // counting up from the unit's first address: with 10 and 11 owned, a unit whose first
            // address is 10 gets 12. This address itself keeps the new text.
            if (FOwner->IndexOf(this) >= FirstLentPosition) {
                const TUnits* units = FOwner->GetUnits();
                int candidate = TextToInt(FOwner->AddressText(0).trimmed());
                while (units && units->CountUnitsOwningAddress(candidate) > 0) {
                    ++candidate;
                    if (candidate >= FirstVirtualAddress)
                        break;
                }
                // Also reached when the first address is itself in the virtual range. The throw
                // lands in the handler below, which undoes the change.
                if (candidate >= FirstVirtualAddress)
                    throw EOutOfAddresses(QStringLiteral("There are no free virtual addresses that are suitable for "
                                                         "this unit. Try changing the unit address to a lower value."));
                target = QString::number(candidate);
            }
            RenameReferences(target, oldText);
        } else if (unit.HasGatewayMappings()) {
            RenameReferences(text, oldText);
        }
    } catch (...) {
        SetText(oldText);
        WriteRecord();
        FOwner->AddressesChanged();
        throw;
    }
}

void TAddress::RenameReferences(const QString& newText, const QString& oldText)
{
    RenameAddressReferences(FOwner->GetUnit(), newText, oldText);
}

void RenameAddressReferences(TUnit& unit, const QString& newText, const QString& oldText)
{
    const QString oldRef = UnitAddressTextToHashRef(oldText);
    const QString newRef = UnitAddressTextToHashRef(newText);
    bool changed = false;
    // The call stands before "|| changed" so that it runs whatever came earlier; the other way
    // round, a change in the first table would skip the second.
    if (TMappingsDB* mappings = MappingsDB())
        changed = mappings->RenameUnitReference(oldRef, newRef) || changed;
    if (TRmts240cDB* remotes = Rmts240cDB())
        changed = remotes->RenameUnitReference(oldRef, newRef) || changed;
    if (auto* units = dynamic_cast<TUnits*>(unit.GetUnitList()))
        units->ReplaceMappingUnitAll(&unit, oldRef, newRef);
    // The reload waits until both tables are renamed, and is left out when neither had the old
    // reference.
    if (changed)
        ProjectHost().ReloadMappings();
}
