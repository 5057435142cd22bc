// The unit list's address rules: whether a unit may take a block of
// addresses, the gateways' output channels at those addresses, the host of a
// serial unit, and the search for a free block.
//
// Addresses 1..95 are radio addresses, 96..127 virtual addresses of serial
// units; units with a virtual address are only compared with units of the
// same host.
#include "foundation/core/Globals.h"
#include "project/unitlist/UnitsObject.h"

#include "foundation/text/TextConversions.h"
#include "project/units/UnitObject.h"

#include <typeinfo>

namespace {

// Decides whether a unit may take an address and finds free blocks for new ones. The public checks
// all end in CheckUnitAddressLeavingOut, which parses the text, asks the unit and the gateways,
// and then applies the rule for units without outputs or the one for serial units. A refusal
// usually carries its reason in the message argument. The secondary address of a serial unit
// stands for its host in these comparisons, so ChangeHostUnit and UpdateChildParentAddress keep it
// equal to the host's address.
constexpr int LastVirtualAddress = 127;
// Bounds FindFreeAddressBlock: each pass either succeeds or moves start past one conflict, and
// after this many conflicts the search gives up.
constexpr int MaxSearchPasses = 127;

bool IsVirtualNumber(int address)
{
    return address >= FirstVirtualAddress && address <= LastVirtualAddress;
}

} // namespace

bool TUnits::CheckUnitAddress(TUnit* unit, TUnit* host, int count, const QString& addressText, QString& message) const
{
    return CheckUnitAddressLeavingOut(unit, host, nullptr, count, addressText, message);
}

// Stricter than CheckUnitAddress, which it runs first with the replaced unit left out. That first
// check returns false for a null unit, so the code below it may use unit without testing again.
bool TUnits::CheckUnitAddressReplacing(TUnit* unit, const TUnit* replaced, int count, const QString& addressText,
                                       QString& message) const
{
    if (!CheckUnitAddressLeavingOut(unit, unit ? unit->GetParentUnit() : nullptr, replaced, count, addressText,
                                    message))
        return false;
    // The whole block is the unit's to take: within the type's range and,
    // for a type of several addresses, from an even one, as the address
    // picker gives it; no radio address of it held by another unit with
    // outputs when this one has outputs too (the address map's error), unless
    // both keep a secondary address. (Serial units were compared above, by
    // host.)
    if (!unit->CheckBaseAddressText(addressText, message))
        return false;
    if (unit->HasVirtualAddress())
        return true;
    const int base = TextToIntDef(addressText.trimmed(), -1);
    // With base 10 and count 4 the addresses 10 to 13 are tried in turn, and the first one held by
    // a conflicting unit ends the check. A unit without outputs skips the loop altogether.
    for (int address = base; address < base + count && !unit->HasNoOutputs(); ++address)
        for (const TUnit* holder : ListUnitsContainingAddress(address)) {
            if (holder == unit || holder == replaced || holder->HasVirtualAddress() || holder->HasNoOutputs() ||
                (unit->HasSecondaryAddress() && holder->HasSecondaryAddress()))
                continue;
            const QString used =
                QString::number(address) + QStringLiteral(" is used by ") + holder->GetUnitName() + QLatin1Char('.');
            // A block names its whole range as well as the address in the way, for instance 10 to
            // 13 with 12 taken, since the user typed only the first number.
            message = count > 1 ? QStringLiteral("This unit type needs the addresses ") + QString::number(base) +
                                      QStringLiteral(" to ") + QString::number(base + count - 1) +
                                      QStringLiteral(", but address ") + used
                                : QStringLiteral("Address ") + used;
            return false;
        }
    return true;
}

// The order matters: the later steps need a parsed number and a unit. A null unit with a readable
// number gives false with an empty message, so callers can't count on a text for every refusal.
bool TUnits::CheckUnitAddressLeavingOut(TUnit* unit, TUnit* host, const TUnit* leftOut, int count,
                                        const QString& addressText, QString& message) const
{
    message.clear();
    qint32 address = 0;
    if (!TryTextToInt(addressText.trimmed(), address)) {
        message = QStringLiteral("Invalid address value: ") + addressText;
        return false;
    }
    if (!unit)
        return false;
    if (!unit->CheckAddressText(addressText, message))
        return false;
    if (!Check240CChannels(unit, count, message, addressText))
        return false;

    // A unit without outputs can't be the target of a mapping, so any mapping that refers to the
    // address refuses it. The branch returns by itself, and the serial rules further down are not
    // applied to such a unit.
    if (unit->HasNoOutputs()) {
        for (TUnit* other : Units()) {
            if (other == leftOut)
                continue;
            const IUnitMapList* maps = other->GetMaps();
            if (maps && maps->ReferencesAddress(address)) {
                message = QStringLiteral("The address: ") + addressText +
                          QStringLiteral(" is used in a mapping by unit: ") + other->GetUnitName() +
                          QStringLiteral(", but the unit you are adding is TX Only!") + CRLF +
                          QStringLiteral("Remove the mapping, or select a different address.");
                return false;
            }
            // Units without outputs may share an address when they are of the same class. typeid
            // on the dereferenced pointers compares the actual classes of the objects, not the
            // declared TUnit.
            if (other != unit && other->GetAddressText() == addressText && other->HasNoOutputs() &&
                typeid(*other) != typeid(*unit)) {
                message = QStringLiteral("This address (") + addressText + QStringLiteral(") is used by ") +
                          other->GetUnitName() + QStringLiteral(", which is not the same type of unit!") +
                          QStringLiteral("\n\r") +
                          QStringLiteral("Units sharing a common unit address must be of the same type.");
                return false;
            }
        }
        return true;
    }

    if (unit->HasVirtualAddress()) {
        if (!IsVirtualNumber(address)) {
            message = addressText + QStringLiteral("is not a valid serial unit address");
            return false;
        }
        // A host passed in goes before the current parent, so ChangeHostUnit can test the new host
        // before anything is changed. With neither, the host address is 0.
        const TUnit* parent = host ? host : unit->GetParentUnit();
        const int hostAddress = parent ? parent->GetAddress() : 0;
        for (TUnit* other : Units()) {
            if (other == unit || other == leftOut)
                continue;
            qint32 otherAddress = 0;
            if (!TryTextToInt(other->GetAddressText().trimmed(), otherAddress) || !IsVirtualNumber(otherAddress))
                continue;
            // Two serial units at 100 under hosts 5 and 6 don't clash, because their secondary
            // addresses differ. A unit with a radio address in the virtual range is compared
            // whatever the host is.
            if ((other->HasRadioAddress() || other->GetSecondaryAddress() == hostAddress) &&
                unit->FindOverlapWith(address, other) >= 0) {
                message = QStringLiteral("Unit address ") + QString::number(address) +
                          QStringLiteral(" may not be used because this address is used by serial unit '") +
                          other->GetUnitName() + QLatin1Char('\'');
                return false;
            }
        }
    }
    // A unit with outputs and no virtual address gets here without having been compared with other
    // holders of the address; CheckUnitAddressReplacing makes that comparison afterwards.
    return true;
}

bool TUnits::CheckUnitAddressWithParent(TUnit* unit, int count, const QString& addressText, QString& message) const
{
    return CheckUnitAddress(unit, unit ? unit->GetParentUnit() : nullptr, count, addressText, message);
}

// Every address of the block is put to every gateway with maps, and one gateway that can't do with
// the unit's Num_OPChannels refuses the whole block. Unreadable text passes here because
// CheckUnitAddressLeavingOut has already reported it.
bool TUnits::Check240CChannels(TUnit* unit, int count, QString& message, const QString& addressText) const
{
    qint32 first = 0;
    if (!unit || !TryTextToInt(addressText.trimmed(), first))
        return true;
    for (int address = first; address < first + count; ++address) {
        for (TUnit* gateway : Units()) {
            if (!gateway->IsType240C() || !gateway->GetMaps())
                continue;
            if (gateway->GetMaps()->RemoteTakesChannels(UnitAddressTextToHashRef(QString::number(address)),
                                                        unit->Capabilities().Num_OPChannels))
                continue;
            message = QStringLiteral("The address: ") + QString::number(address) +
                      QStringLiteral(" is used in mappings at the unit: ") + gateway->GetUnitName() + CRLF +
                      QStringLiteral("but these mappings require more Output Channels than are supported by the "
                                     "unit type you are adding.") +
                      CRLF + QStringLiteral("Either try a different address or delete the mappings from unit: ") +
                      gateway->GetUnitName();
            return false;
        }
    }
    return true;
}

// A null argument or a unit of the wrong kind returns false with an empty message; only a refused
// address gives a text. The unit keeps its address, which therefore has to be free under the new
// host.
bool TUnits::ChangeHostUnit(TUnit* unit, TUnit* host, QString& message)
{
    message.clear();
    if (!unit || !host || !host->HasPlainRadioAddress() || !unit->HasVirtualAddress())
        return false;
    QString check;
    if (!CheckUnitAddress(unit, host, unit->Capabilities().Numb_Addr, unit->GetAddressText(), check)) {
        message = QStringLiteral("Can not change serial units host unit") + CRLF + check;
        return false;
    }
    unit->SetParentUnitID(host->GetUnitID());
    // Must follow the parent ID before the row is saved: the address checks recognise units of the
    // same host by this value.
    unit->SetOffsetFromSecondaryAddress(host->GetAddress());
    unit->SaveUnitRow();
    return true;
}

// To be called once the unit's address has changed, so that its serial children carry the new one
// as their secondary address. Unlike ChangeHostUnit, it makes no SaveUnitRow call.
void TUnits::UpdateChildParentAddress(TUnit* unit)
{
    if (!unit)
        return;
    for (TUnit* child : Units())
        if (child->HasVirtualAddress() && child->GetParentUnitID() == unit->GetUnitID())
            child->SetOffsetFromSecondaryAddress(unit->GetAddress());
}

// start is both the place to begin and the result, and becomes -1 when the passes run out. An
// empty list ignores the given start and yields 1, or 2 for a block. No upper limit is applied
// here, so the caller has to hold the result to the permitted range.
void TUnits::FindFreeAddressBlock(int& start, int count, TUnit* unit) const
{
    const QList<TUnit*> units = Units();
    if (units.isEmpty()) {
        start = count == 1 ? 1 : 2;
        return;
    }
    const bool evenStart = unit && count > 1 && unit->NeedsSeveralAddresses();
    const bool radioUnit = unit && unit->HasRadioAddress();
    const QString parentID = unit ? unit->GetParentUnitID() : QString();
    for (int pass = 0; pass < MaxSearchPasses; ++pass) {
        // Also when no unit is looked at, a block of several addresses
        // starts on an even address.
        if (evenStart && start % 2 != 0)
            ++start;
        int conflict = -1;
        for (const TUnit* other : units) {
            // A radio unit is compared with all others, a serial one with radio units and those of
            // the same parent. Without a unit the parent ID is empty, which also matches units
            // that have no parent.
            if (other == unit || !(radioUnit || other->HasRadioAddress() || other->GetParentUnitID() == parentID))
                continue;
            conflict = other->FindAddressInBlock(start, count);
            if (conflict >= 0)
                break;
        }
        if (conflict < 0)
            return;
        // For a block of two from 2, a conflict at 3 moves start to 4. A conflict at 2 moves it to
        // 3, which the next pass raises to 4 when an even start is needed.
        start = conflict + 1;
    }
    start = -1;
}
