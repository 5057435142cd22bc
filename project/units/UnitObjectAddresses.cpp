// The project unit's addresses: output offsets and secondary addresses, the
// address word, address classes, hosts of serial units, the address checks
// and the change of a unit's address.
#include "foundation/core/Globals.h"
#include "project/units/UnitObject.h"

#include "project/units/AddressObject.h"

#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"

#include <algorithm>
#include <array>

namespace {

// Both bounds of each class are inclusive: radio addresses run from 1 to 95, and virtual addresses
// run from FirstVirtualAddress to 127. The class tests and CheckAddressRange share these limits,
// so a change here moves them together.
constexpr int FirstRadioAddress = 1;
constexpr int LastRadioAddress = 95;
constexpr int LastVirtualAddress = 127;
constexpr int SecondaryAddressCount = 32;

// Leaves the address untouched when the text is no number, so callers preset it. Only the parse is
// tested: a negative or very large number still succeeds, and the range is for the caller to
// check.
bool AddressNumber(const QString& text, int& address)
{
    qint32 number = 0;
    if (!TryTrimmedTextToInt(text, number))
        return false;
    address = number;
    return true;
}

} // namespace

// ---- Offsets and secondary addresses ---------------------------------------------------

int TUnit::SecondaryAddressToOffset(int secondary) const
{
    // One secondary address covers eight output registers: secondary address 3 starts at offset
    // 24, and the last one, 31, at 248.
    return secondary * 8;
}

int TUnit::OffsetToSecondaryAddress(int offset) const
{
    // Integer division drops the remainder, so offsets 24 to 31 all give 3. An offset that is no
    // multiple of 8 therefore does not survive the way there and back.
    return offset / 8;
}

int TUnit::GetMaxSecondaryAddress() const
{
    // A unit without outputs can take 0 to 31; one with outputs has only 0.
    return HasNoOutputs() ? SecondaryAddressCount - 1 : 0;
}

int TUnit::GetOutputOffset() const
{
    // The answer 0 has three sources: the unit uses no offset, the text holds no number, or the
    // offset really is 0. Callers cannot tell them apart.
    return UsesOutputOffset() ? TextToIntDef(FOutputOffset.trimmed(), 0) : 0;
}

int TUnit::GetPositiveOutputOffset() const
{
    const int offset = GetOutputOffset();
    return offset > 0 ? offset : 0;
}

int TUnit::GetLastOutputRegister() const
{
    // With an offset of 16 the block is registers 16 to 23. An offset of 0 or less counts as none,
    // and the limit is then 7 for a serial expansion unit and 255 for others.
    if (UsesOutputOffset() && GetOutputOffset() > 0)
        return GetOutputOffset() + 7;
    return IsSerialExpansionUnit() ? 7 : 255;
}

int TUnit::GetSecondaryAddress() const
{
    // Reads the stored offset text directly, without asking UsesOutputOffset as GetOutputOffset
    // does. "40" gives 5, and text that is no number gives 0.
    int offset = 0;
    return AddressNumber(FOutputOffset, offset) ? OffsetToSecondaryAddress(offset) : 0;
}

// With rename set, this also changes the unit's name, and every such call appends the suffix
// again. Callers that just want the text must pass false, as the unit report does.
QString TUnit::GetSecondaryAddressText(bool rename)
{
    if (!HasNoOutputs() && !HasSecondaryAddress())
        return QString();
    int offset = TextToIntDef(FOutputOffset.trimmed(), 0);
    if (offset < 0)
        offset += 7;
    const QString text = QString::number(offset / 8);
    // Secondary address 0 adds no suffix. Offset 24 turns the name "Pump" into "Pump_3".
    if (rename && offset >= 8)
        SetUnitName(GetUnitName() + QLatin1Char('_') + text);
    return text;
}

void TUnit::SetOffsetFromSecondaryAddress(int secondary)
{
    SetOutputOffset(QString::number(SecondaryAddressToOffset(secondary)));
}

// Stricter than GetSecondaryAddress: "12" gives -1 here rather than 1. An accepted offset is a
// multiple of 8 from 0 to 248, so the answer is -1 or an index from 0 to 31, which
// FindFreeSecondaryAddress relies on for its table.
int TUnit::MarkedSecondaryAddress(const QString& offsetText)
{
    int offset = 0;
    if (!AddressNumber(offsetText, offset) || offset < 0 || offset > 248 || offset % 8 != 0)
        return -1;
    return offset / 8;
}

// Marks the secondary addresses held by the other units at this address and returns the lowest
// unmarked one, or -1 when all 32 are taken. Without a unit list nothing is marked and the answer
// is 0.
int TUnit::FindFreeSecondaryAddress(int address) const
{
    std::array<bool, SecondaryAddressCount> marked{};
    if (const IUnitList* list = GetUnitList()) {
        for (const TUnit* unit : list->ListUnitsContainingAddress(address)) {
            // The unit's own offset must not count as taken, or a unit alone at secondary address
            // 0 would be moved to 1.
            if (unit == this)
                continue;
            const int secondary = MarkedSecondaryAddress(unit->FOutputOffset);
            if (secondary >= 0)
                marked[secondary] = true;
        }
    }
    for (int secondary = 0; secondary < SecondaryAddressCount; ++secondary)
        if (!marked[secondary])
            return secondary;
    return -1;
}

int TUnit::FindFreeSecondaryOffset(int address) const
{
    const int secondary = FindFreeSecondaryAddress(address);
    // The -1 has to be kept apart, since converting it would give -8, which looks like an offset.
    return secondary < 0 ? -1 : SecondaryAddressToOffset(secondary);
}

// The branch depends on the unit's present address, not on the parameter, so the new address must
// be stored before the call. A unit in neither address class is left unchanged.
void TUnit::AssignSecondaryAddress(int address, bool creating)
{
    if (HasRadioAddress()) {
        const int secondary = FindFreeSecondaryAddress(address);
        // Thrown before SetOutputOffset, so the stored offset keeps its old value.
        if (secondary < 0)
            throw EOutputOffsetError(QStringLiteral("There are no free Secondary Addresses for unit address ") +
                                     QString::number(address) +
                                     QStringLiteral(". Try using a different base unit address."));
        SetOutputOffset(QString::number(SecondaryAddressToOffset(secondary)));
        MessageDlg(creating ? QStringLiteral("Unit created with Secondary Address = ") + QString::number(secondary) +
                                  QLatin1Char('.')
                            : QStringLiteral("Unit Secondary Address has been set to ") + QString::number(secondary) +
                                  QLatin1Char('.'),
                   TMsgDlgType::mtInformation, mbOK);
    } else if (HasVirtualAddress()) {
        // A virtual unit does not search for a free number: its secondary address is its parent's
        // address. A parent at 12 gives offset 96.
        const int parentAddress = GetParentAddress();
        const IUnitList* list = GetUnitList();
        const TUnit* holder = list ? list->FindByAddressAndSecondary(QString::number(address), parentAddress) : nullptr;
        // The list may find this very unit, because its address is already set; only another
        // holder is a conflict.
        if (holder && holder != this)
            throw EOutputOffsetError(
                QStringLiteral("A unit with this address and secondary address allready exists in the database") +
                CRLF + QStringLiteral("The address: ") + QString::number(address) + QStringLiteral(", ") +
                QString::number(parentAddress) + QStringLiteral(" can not be set"));
        SetOutputOffset(QString::number(SecondaryAddressToOffset(parentAddress)));
    }
}

quint16 TUnit::GetAddressWord() const
{
    const int address = GetAddress();
    // The low byte holds the address and the high byte the secondary address: address 10 with
    // secondary address 3 gives 0x030A, or 778. Without a secondary address the low 16 bits of the
    // address are used whole.
    if (HasSecondaryAddress())
        return quint16((address & 0xFF) | ((GetSecondaryAddress() & 0xFF) << 8));
    return quint16(address & 0xFFFF);
}

// ---- Address classes ------------------------------------------------------------------------

bool TUnit::HasRadioAddress() const
{
    int address = 0;
    // Address text that is no number belongs to no class; it is not treated as address 0.
    return AddressNumber(GetAddressText(), address) && address >= FirstRadioAddress && address <= LastRadioAddress;
}

bool TUnit::HasVirtualAddress() const
{
    int address = 0;
    return GetAddressNumber(address) && address >= FirstVirtualAddress && address <= LastVirtualAddress;
}

// ---- Hosts and serial units ---------------------------------------------------------------------

TUnit* TUnit::GetParentUnit() const
{
    const IUnitList* list = GetUnitList();
    // The parent ID counts only while the unit has a virtual address, so an ID left in a radio
    // unit has no effect.
    if (!HasVirtualAddress() || !list || FParentUnitID.isEmpty())
        return nullptr;
    return list->FindByID(FParentUnitID);
}

int TUnit::GetParentAddress() const
{
    const TUnit* parent = GetParentUnit();
    // 0 stands for no parent; it lies below the first radio address.
    return parent ? parent->GetAddress() : 0;
}

// Rebuilds the child list from the unit list, replacing whatever AddChildUnit and RemoveChildUnit
// left there. Call it before reading FChildUnits when units may have changed address or parent.
int TUnit::CollectChildUnits()
{
    const IUnitList* list = GetUnitList();
    if (!HasPlainRadioAddress() || !list) {
        FChildUnits.clear();
        return 0;
    }
    FChildUnits = list->ListChildUnits(GetUnitID());
    return int(FChildUnits.size());
}

// Finds the host by address rather than by the stored parent ID. The secondary address of a
// virtual unit is its host's address, so offset 96 leads to the plain radio unit at 12.
TUnit* TUnit::GetHostUnit() const
{
    const IUnitList* list = GetUnitList();
    if (!HasVirtualAddress() || !list)
        return nullptr;
    const int secondary = GetSecondaryAddress();
    if (secondary > 0)
        return list->FindPlainRadioUnitByAddress(secondary);
    // Secondary address 0 names no host, so the mapping list is asked for a unit on the route
    // instead. It is accepted only if it has a plain radio address.
    if (!FMaps)
        return nullptr;
    TUnit* hop = list->FindByID(FMaps->FindUnknownRouteUnit());
    return hop && hop->HasPlainRadioAddress() ? hop : nullptr;
}

void TUnit::AddChildUnit(TUnit* unit)
{
    // Null and units already in the list are ignored, so a unit appears once however often it is
    // added.
    if (unit && !FChildUnits.contains(unit))
        FChildUnits.append(unit);
}

void TUnit::RemoveChildUnit(TUnit* unit)
{
    FChildUnits.removeAll(unit);
}

// ---- Address checks ---------------------------------------------------------------------------------

bool TUnit::CheckAddressRange(int address, QString& message, bool wholeBlock) const
{
    // Cleared first, so a message left from an earlier check cannot survive a successful one.
    message.clear();
    int low = FirstRadioAddress;
    int high = LastVirtualAddress;
    // Outputs narrow the range for a radio unit to 1 to 95. A radio unit without outputs may go up
    // to 127, which lets it move into the virtual range.
    if (HasRadioAddress() && !HasNoOutputs())
        high = LastRadioAddress;
    if (HasVirtualAddress()) {
        low = FirstVirtualAddress;
        high = LastVirtualAddress;
    }
    // The last address of the block must still fit: with 4 addresses and a limit of 95, the
    // highest base is 92, covering 92 to 95.
    if (wholeBlock)
        high = high - FCapabilities.Numb_Addr + 1;
    if (address < low || address > high) {
        message = QStringLiteral("The unit address for this unit type must be within the range ") +
                  QString::number(low) + QStringLiteral(" and ") + QString::number(high);
        return false;
    }
    if (wholeBlock && NeedsSeveralAddresses() && address % 2 != 0) {
        message = QStringLiteral("The unit address must start on an even address");
        return false;
    }
    return true;
}

// Checks one address alone, while CheckBaseAddressText checks room for the unit's whole block and,
// where several addresses are needed, an even start.
bool TUnit::CheckAddressText(const QString& text, QString& message) const
{
    int address = 0;
    if (!AddressNumber(text, address)) {
        message = QStringLiteral("Invalid unit address");
        return false;
    }
    return CheckAddress(address, message);
}

bool TUnit::CheckAddress(int address, QString& message) const
{
    return CheckAddressRange(address, message, false);
}

bool TUnit::CheckBaseAddressText(const QString& text, QString& message) const
{
    int address = 0;
    if (!AddressNumber(text, address)) {
        message = QStringLiteral("Invalid unit address");
        return false;
    }
    return CheckBaseAddress(address, message);
}

bool TUnit::CheckBaseAddress(int address, QString& message) const
{
    return CheckAddressRange(address, message, true);
}

// ---- The address list ----------------------------------------------------------------------------------

bool TUnit::SharesAddressWith(const TUnitAddressSet& set) const
{
    return FAddresses && (FAddresses->GetAddressSet() & set).any();
}

// Returns the position within the block, not the address: with base 10 and the other unit holding
// 12, the answer is 2. -1 means no overlap or no other unit.
int TUnit::FindOverlapWith(int baseAddress, const TUnit* other) const
{
    if (!other)
        return -1;
    for (int i = 0; i < FCapabilities.Numb_Addr; ++i)
        if (other->HoldsAddress(baseAddress + i))
            return i;
    return -1;
}

bool TUnit::HoldsAddress(int address) const
{
    return FAddresses && FAddresses->ContainsAddress(address);
}

int TUnit::FindAddressInBlock(int start, int count) const
{
    return FAddresses ? FAddresses->FindConflict(start, count) : -1;
}

QList<int> TUnit::GetIncomingSourceAddresses() const
{
    // With this empty answer, GetUsedAddressList holds just the unit's own address.
    return {};
}

TUnitAddressSet TUnit::GetUsedAddressSet() const
{
    TUnitAddressSet set;
    // The list has already dropped values outside 0 to 255 and duplicates.
    for (int address : GetUsedAddressList())
        set.set(address);
    return set;
}

QList<int> TUnit::GetUsedAddressList() const
{
    QList<int> addresses;
    // Sources outside 0 to 255 and repeats are dropped, and the result is sorted. Sources 7, 300
    // and 7 with own address 3 give 3 and 7.
    for (int address : GetIncomingSourceAddresses())
        if (address >= 0 && address < 256 && !addresses.contains(address))
            addresses.append(address);
    const int own = GetAddress();
    if (own >= 0 && own < 256 && !addresses.contains(own))
        addresses.append(own);
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

void TUnit::ShowAddressesInMap(IAddressMapView& view, int normalImage, int virtualImage, int freeImage,
                               int conflictImage) const
{
    if (FAddresses)
        FAddresses->MarkInAddressMapView(view, normalImage, virtualImage, freeImage, conflictImage);
}

bool TUnit::AddToRadioAddressMap(IAddressMapView& view) const
{
    return FAddresses && FAddresses->AddToAddressMapRows(view, 1);
}

bool TUnit::AddToAddressMap(IAddressMapView& view, const QString& parentID) const
{
    if (!FAddresses)
        return false;
    // A virtual unit is shown only under its own parent, while a radio unit is added whatever
    // parent is asked for.
    if ((HasVirtualAddress() && FParentUnitID == parentID) || HasRadioAddress())
        return FAddresses->AddToAddressMapRows(view, FirstVirtualAddress);
    return false;
}

void TUnit::TrimAddresses()
{
    // Only a list longer than the unit type allows is rebuilt, from the unit's own address; a
    // shorter one is not filled up.
    if (!FAddresses || FAddresses->Count() <= FCapabilities.Numb_Addr)
        return;
    FAddresses->DeleteAll();
    FAddresses->AddAddressesAt(0, GetAddress());
}

// ---- Changing the address --------------------------------------------------------------------------------

void TUnit::SetAddress(int address, bool assignSecondary)
{
    // Units kept in the project file leave everything to the base class, so no secondary address,
    // child or parent offset is touched for them here.
    if (GetDataInProjectXML()) {
        TUnitBase::SetAddress(address, assignSecondary);
        return;
    }
    // The address goes in first, because the secondary address and the class tests below work from
    // the unit's current address.
    if (FAddresses)
        FAddresses->SetBaseAddress(address);
    else
        SetAddressText(QString::number(address));
    if (assignSecondary && HasNoOutputs())
        AssignSecondaryAddress(address, false);
    // Both directions of the parent link are kept in step: a radio unit has its children follow
    // the new address, and a virtual unit takes its offset anew from its parent.
    if (HasPlainRadioAddress()) {
        if (IUnitList* list = GetUnitList())
            list->UpdateChildParentAddress(this);
    } else if (HasVirtualAddress())
        SetOffsetFromSecondaryAddress(GetParentAddress());
}

// Not a silent query: it may show a dialog. Units with outputs get a warning and may go on; the
// gateway mapping test, which can refuse, is reached only by units without outputs.
bool TUnit::CanChangeAddress(int)
{
    if (!HasNoOutputs()) {
        MessageDlg(QStringLiteral("Changing the address WILL require the reprogramming of all units that have "
                                  "inputs mapped to this unit."),
                   TMsgDlgType::mtWarning, mbOK);
        return true;
    }
    if (HasGatewayMappings()) {
        MessageDlg(QStringLiteral("Cannot change the address of this module when it has mappings to a gateway "
                                  "module. Remove those mappings first."),
                   TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    return true;
}

int TUnit::PickNewAddress(int)
{
    // The picker's mode follows the present address: 1 for radio, 2 for virtual, 0 for neither.
    const int mode = HasRadioAddress() ? 1 : (HasVirtualAddress() ? 2 : 0);
    // A unit kept in the project file holds one address of its own (its
    // address list also names the senders of its incoming mappings).
    const int count = GetDataInProjectXML() ? FCapabilities.Numb_Addr : (FAddresses ? FAddresses->Count() : 0);
    int picked = 0;
    if (!UnitDialogs().PickUnitAddress(this, mode, count, false, picked))
        return -1;
    return picked;
}

// The parameter is only handed on; the new address comes from the picker. True means the address
// was changed, false that it was refused, cancelled or left the same.
bool TUnit::ChangeAddress(int address)
{
    if (!GetUnitList() || !CanChangeAddress(address))
        return false;
    const int picked = PickNewAddress(address);
    if (picked <= 0 || picked == GetAddress())
        return false;
    if (GetDataInProjectXML()) {
        ChangeProjectFileUnitAddress(picked);
        return true;
    }
    // A unit that has a secondary address gets a new one, since its old one may be taken at the
    // new address.
    SetAddress(picked, HasSecondaryAddress());
    return true;
}

void TUnit::ChangeProjectFileUnitAddress(int address)
{
    // Must be read before SetAddress, since the renaming below needs the old text to find the
    // references.
    const QString old = GetAddressText();
    SetAddress(address, false);
    // What names the unit by its address (the mappings of the legacy
    // units and of the other N8 units, the gateways' routes) names the new
    // address; its address list names its own address anew.
    RenameAddressReferences(*this, GetAddressText(), old);
    // The address list is refreshed after the references are renamed and before saving; observers
    // are told last, when the unit is complete.
    RefreshAddresses();
    SaveToDatabase(true);
    BroadcastToObservers(omValueChanged);
}
