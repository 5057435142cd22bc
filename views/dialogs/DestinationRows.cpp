/*
 * Supplies the cell texts, sort order and identity of rows that stand for a destination: a unit,
 * one of its network interfaces, or an entry to be typed. The base class gives defaults and the
 * column order; the unit and network rows bind a model object in their constructors and answer
 * from it. GetDataText works on numeric field ids: 0 the combined caption, 1 and 2 names, 3 to 5
 * address, mask and network, 6 the kind, 7 the unit's address. CompareByField uses the same ids
 * and returns 0 for rows it cannot compare.
 */
#include "views/dialogs/DestinationRows.h"

#include "foundation/text/StringDef.h"
#include "foundation/text/Utilities.h"
#include "n8model/network/Networks.h"
#include "project/units/UnitObject.h"

#include <QComboBox>

namespace {

int Compare(qint64 a, qint64 b)
{
    // Compares instead of subtracting because a difference of IPv4 addresses may not fit an int:
    // 0xC0000000 - 0x0A000000 is 3053453312. qint64 holds quint32 values without a sign change.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// part is the offset into a run of three field ids: 0 the address, 1 the mask, and otherwise the
// network address.
QString IPText(const TNetwork* network, int part)
{
    if (!network)
        return QString();
    switch (part) {
    case 0:
        return IPAddressToText(network->GetIPAddress());
    case 1:
        return IPAddressToText(network->GetIPNetworkMask());
    default:
        return IPAddressToText(network->GetNetworkAddress());
    }
}

TNetwork* UnitNetwork(const TUnit* unit, quint8 kind)
{
    auto* information = unit ? TIPAddressInformation::AsIPAddressInformation(unit->GetNetworkInformation()) : nullptr;
    return information ? information->FindByKind(kind, 0) : nullptr;
}

} // namespace

QString DestinationKindText(int kind)
{
    const auto& kinds = AppStrings().DestinationKinds;
    switch (kind) {
    case dkUnit:
        return kinds.Address;
    case dkRadioInterface:
        return kinds.RadioIP;
    case dkEthernetInterface:
        return kinds.Ethernet;
    default:
        return QString();
    }
}

// ---- TListViewDestination -------------------------------------------------------------------------

void TListViewDestination::ClearColumnMap()
{
    TListViewItem::ClearColumnMap();
    // The fields go in as name, kind, address, network, mask and combined caption, so network
    // comes before mask although its id is higher.
    for (int field : {2, 6, 3, 5, 4, 0})
        AddColumnField(0, field);
}

QString TListViewDestination::GetFieldText(int fieldId, int) const
{
    return ColumnCaptionOfField(fieldId);
}

QString TListViewDestination::GetDeviceName() const
{
    return QString();
}

QString TListViewDestination::GetUnitName() const
{
    return QString();
}

TUnit* TListViewDestination::GetUnit() const
{
    return nullptr;
}

int TListViewDestination::GetDestinationKind() const
{
    return FKind;
}

quint32 TListViewDestination::GetIPAddress() const
{
    return DefaultDeviceIPAddress;
}

const void* TListViewDestination::UnitKey() const
{
    return nullptr;
}

TListViewDestination* TListViewDestination::OfComboItem(const QComboBox* combo, int index)
{
    if (!combo || index < 0 || index >= combo->count())
        return nullptr;
    // The item data must hold a void* made from a TListViewDestination pointer, because the
    // static_cast back is unchecked. An item without such data gives nullptr.
    return static_cast<TListViewDestination*>(combo->itemData(index).value<void*>());
}

// ---- TListViewUnit ----------------------------------------------------------------------------------

TListViewUnit::TListViewUnit(QObject* owner, TObjectBasic* object) : TListViewDestination(owner, object)
{
    BindUnit();
}

void TListViewUnit::BindUnit()
{
    FUnit = TUnit::AsUnit(GetBoundObject());
}

void TListViewUnit::SetListMode()
{
    SetHeadingMode(false);
}

QString TListViewUnit::GetUnitName() const
{
    return FUnit ? FUnit->GetName() : QString();
}

TUnit* TListViewUnit::GetUnit() const
{
    return FUnit;
}

// A network row returns its unit's pointer too, so a unit row and the rows of its interfaces yield
// equal keys.
const void* TListViewUnit::UnitKey() const
{
    return FUnit;
}

// Field 0 resolves through 3: on a dkRadioInterface row 3 goes on to 8, the radio network's
// address. The ids 9 and 10 come out as parts 1 and 2, mask and network.
QString TListViewUnit::GetDataText(int listIndex, int fieldId) const
{
    if (!FUnit)
        return QString();
    const int kind = GetDestinationKind();
    switch (fieldId) {
    case 0:
        return FUnit->GetUnitName() + QStringLiteral("  (") + DestinationKindText(kind) + QStringLiteral(" - ") +
               GetDataText(listIndex, 3) + QStringLiteral(")");
    case 1:
    case 2:
        return FUnit->GetUnitName();
    case 3:
    case 4:
    case 5:
        // Masks and networks of a unit row show its address as well.
        switch (kind) {
        case dkUnit:
            return GetDataText(listIndex, 7);
        case dkRadioInterface:
            return GetDataText(listIndex, 8);
        case dkEthernetInterface:
            return GetDataText(listIndex, 11);
        default:
            return QString();
        }
    case 6:
        return DestinationKindText(kind);
    case 7:
        return FUnit->GetAddressText();
    case 8:
    case 9:
    case 10:
        return IPText(UnitNetwork(FUnit, TNetwork::nkRadio), fieldId - 8);
    case 11:
    case 12:
    case 13:
        return IPText(UnitNetwork(FUnit, TNetwork::nkEthernet), fieldId - 11);
    default:
        return QString();
    }
}

int TListViewUnit::CompareByField(const TListViewItem* other, int fieldId) const
{
    const auto* row = dynamic_cast<const TListViewUnit*>(other);
    if (!row || !FUnit || !row->FUnit)
        return 0;
    // Unit addresses compare as numbers, since as text 10 would sort before 9. The remaining
    // fields compare by the text they show.
    if (fieldId == 7)
        return Compare(FUnit->GetAddress(), row->FUnit->GetAddress());
    return QString::compare(GetDataText(0, fieldId), row->GetDataText(0, fieldId));
}

// ---- TListViewNetworkDevice ----------------------------------------------------------------------------

TListViewNetworkDevice::TListViewNetworkDevice(QObject* owner, TObjectBasic* object)
    : TListViewDestination(owner, object)
{
    BindNetworkDevice();
}

void TListViewNetworkDevice::BindNetworkDevice()
{
    FNetwork = TNetwork::AsNetwork(GetBoundObject());
    // A network without a unit still shows its address, mask and network; the unit texts are then
    // empty.
    FUnit = FNetwork ? TUnit::AsUnit(FNetwork->GetUnit()) : nullptr;
}

void TListViewNetworkDevice::SetListMode()
{
    SetHeadingMode(false);
}

QString TListViewNetworkDevice::GetDeviceName() const
{
    return FNetwork ? FNetwork->GetName() : QString();
}

QString TListViewNetworkDevice::GetUnitName() const
{
    return FUnit ? FUnit->GetName() : QString();
}

TUnit* TListViewNetworkDevice::GetUnit() const
{
    return FUnit;
}

// Derived from the bound interface, so the stored FKind of the base class plays no part in this
// row.
int TListViewNetworkDevice::GetDestinationKind() const
{
    if (!FNetwork)
        return dkNone;
    switch (FNetwork->GetInterfaceKind()) {
    case TNetwork::nkEthernet:
        return dkEthernetInterface;
    case TNetwork::nkRadio:
        return dkRadioInterface;
    default:
        return dkNone;
    }
}

quint32 TListViewNetworkDevice::GetIPAddress() const
{
    return FNetwork ? FNetwork->GetIPAddress() : DefaultDeviceIPAddress;
}

const void* TListViewNetworkDevice::UnitKey() const
{
    return FUnit;
}

QString TListViewNetworkDevice::GetDataText(int listIndex, int fieldId) const
{
    if (!FNetwork)
        return QString();
    const int kind = GetDestinationKind();
    const QString unitName = FUnit ? FUnit->GetUnitName() : QString();
    switch (fieldId) {
    case 0:
        return unitName + QStringLiteral("  (") + DestinationKindText(kind) + QStringLiteral(" - ") +
               GetDataText(listIndex, 3) + QStringLiteral(")");
    case 1:
        return unitName + QStringLiteral(" - ") + DestinationKindText(kind);
    case 2:
        return unitName;
    // A row has one network, so 3, 8 and 11 give the same address whatever its kind; 9, 10, 12 and
    // 13 have no case and stay empty.
    case 3:
    case 8:
    case 11:
        return IPText(FNetwork, 0);
    case 4:
        return IPText(FNetwork, 1);
    case 5:
        return IPText(FNetwork, 2);
    case 6:
        return DestinationKindText(kind);
    case 7:
        return FUnit ? QString::number(FUnit->GetAddress()) : QString();
    default:
        return QString();
    }
}

int TListViewNetworkDevice::CompareByField(const TListViewItem* other, int fieldId) const
{
    const auto* row = dynamic_cast<const TListViewNetworkDevice*>(other);
    // Both rows need a unit even for fields 3 to 6, which come from the network; otherwise they
    // count as equal.
    if (!row || !FNetwork || !row->FNetwork || !FUnit || !row->FUnit)
        return 0;
    switch (fieldId) {
    case 2:
        return QString::compare(FUnit->GetUnitName(), row->FUnit->GetUnitName());
    case 3:
        // IP values compare as numbers, since as text an octet of 10 would come before 9. Fields
        // without a case, such as 0 and 1, count as equal.
        return Compare(FNetwork->GetIPAddress(), row->FNetwork->GetIPAddress());
    case 4:
        return Compare(FNetwork->GetIPNetworkMask(), row->FNetwork->GetIPNetworkMask());
    case 5:
        return Compare(FNetwork->GetNetworkAddress(), row->FNetwork->GetNetworkAddress());
    case 6:
        return Compare(GetDestinationKind(), row->GetDestinationKind());
    case 7:
        return Compare(FUnit->GetAddress(), row->FUnit->GetAddress());
    default:
        return 0;
    }
}

// ---- Typed entries -------------------------------------------------------------------------------------

void TListViewAddressEnter::SetListMode()
{
    SetHeadingMode(false);
}

int TListViewAddressEnter::GetDestinationKind() const
{
    return dkAddressEntry;
}

QString TListViewAddressEnter::GetDataText(int, int fieldId) const
{
    // Fields 0 to 2 carry the caption, which covers the name column (2) and the combined text (0);
    // the other cells stay empty.
    return fieldId <= 2 ? AppStrings().NetworkColumns.Address : QString();
}

void TListViewIPAddressEnter::SetListMode()
{
    SetHeadingMode(false);
}

int TListViewIPAddressEnter::GetDestinationKind() const
{
    return dkIPAddressEntry;
}

QString TListViewIPAddressEnter::GetDataText(int, int fieldId) const
{
    // Same fields as in TListViewAddressEnter, with the IP address caption; dkIPAddressEntry tells
    // the two rows apart.
    return fieldId <= 2 ? AppStrings().NetworkColumns.IPAddress : QString();
}
