/*
 * Implements the IP interfaces of a unit and the lookups by address over a whole project. Each
 * interface keeps its settings in fields that are described once, in the constructor, and then
 * serve the project database as well as the unit configuration. A change from a view assigns the
 * field, saves it and tells the observers; a new address also goes up through the unit's interface
 * list, which recodes the message and hands it to the unit. The free functions gather interfaces
 * by walking the units, and the translation table at the end is filled with addresses first, then
 * devices, then selections. The lists and the table hold plain pointers and do not own the
 * interfaces.
 */
#include "n8model/network/Networks.h"

#include "n8model/N8ViewClasses.h"
#include "project/units/UnitBaseObject.h"

#include <algorithm>

namespace {

const QString Networking = QStringLiteral("networking");

} // namespace

// ---- TNetwork ---------------------------------------------------------------------

TNetwork::TNetwork(TIPAddressInformation* owner, const QString& name) : TObjectBase(owner), FInformation(owner)
{
    // AddNetworkField takes the configuration group and item first, then the project group and
    // element. An empty group leaves that level out, so the gateway sits directly under the
    // interface's own node in both places.
    AssignName(name);
    FIPEnabled = AddNetworkField<TFieldBoolean>("IPEnabled", name, "Enabled", name, "Enabled");
    // The two stores differ here: the configuration has item "Enabled" in group "DHCPClient",
    // while the project has an ungrouped element "DHCPServiceEnabled".
    FDHCPServiceUse =
        AddNetworkField<TFieldBoolean>("DHCPServiceUse", "DHCPClient", "Enabled", QString(), "DHCPServiceEnabled");
    FGateWayIP = AddNetworkField<TFieldIPAddress>("GateWayIP", QString(), "Gateway_IP", QString(), "Gateway_IP");
    FIPAddress = AddNetworkField<TFieldIPAddress>("IPAddress", name, "IP_Address", name, "IP_Address");
    FIPNetworkMask = AddNetworkField<TFieldIPAddressMask>("IPNetworkMask", name, "IP_Netmask", name, "IP_Netmask");
    InitObject();
}

TNetwork::TNetwork(TIPAddressInformation* owner, const QString& name, TRadioKind)
    : TObjectBase(owner), FInformation(owner)
{
    // The radio interface is "er0" in the unit's files.
    AssignName(name);
    // The group is fixed and does not follow the name parameter, so the interface may carry
    // another name without its stored paths changing. No DHCP or gateway field is created here;
    // those pointers stay null, and the methods that use them check for that.
    const QString group = QStringLiteral("er0");
    FIPEnabled = AddNetworkField<TFieldBoolean>("IPEnabled", group, "Enabled", group, "Enabled");
    FIPAddress = AddNetworkField<TFieldIPAddress>("IPAddress", group, "IP_Address", group, "IP_Address");
    FIPNetworkMask = AddNetworkField<TFieldIPAddressMask>("IPNetworkMask", group, "IP_Netmask", group, "IP_Netmask");
    FKind = nkRadio;
    InitObject();
}

// Shared end of both constructors. It must run after the fields are created, because FIPEnabled is
// dereferenced without a check.
void TNetwork::InitObject()
{
    SetReadFieldsByName(true);
    SetReadFieldsByPosition(false);
    SetXMLTagDescription(QStringLiteral("group"), QStringLiteral("name"), Networking);
    FIPEnabled->SetDefault(true);
    GetFieldList()->ResetAllFields();
    SetListDataItemClass(N8ViewClasses().NetworkDeviceRow);
    SetFrameClass(N8ViewClasses().NetworkSettingsFrame);
    SetTreeItemClass(FindViewClass<TTreeViewItemClass>(QStringLiteral("TTreeViewUnitEthernet")));
}

// The destructor takes the interface out of the unit's list so that no dangling pointer stays
// there. The list object must therefore still exist when an interface is destroyed.
TNetwork::~TNetwork()
{
    if (FInformation)
        FInformation->Remove(this);
}

quint32 TNetwork::GetIPAddress() const
{
    return FIPAddress->GetValue();
}

bool TNetwork::IsIPAddressAvailable(quint32) const
{
    return true;
}

bool TNetwork::GetIPEnabled() const
{
    return FIPEnabled->GetValue();
}

// False for a radio interface, which has no such field.
bool TNetwork::GetDHCPServiceUse() const
{
    return FDHCPServiceUse && FDHCPServiceUse->GetValue();
}

quint32 TNetwork::GetIPNetworkMask() const
{
    return FIPNetworkMask->GetValue();
}

// 0 also stands for an interface without a gateway field, as with radio.
quint32 TNetwork::GetGateWayIP() const
{
    return FGateWayIP ? FGateWayIP->GetValue() : 0;
}

QString TNetwork::GetIPAddressText() const
{
    return IPAddressToText(GetIPAddress());
}

quint32 TNetwork::GetNetworkAddress() const
{
    return MaskIPAddress(GetIPAddress(), GetIPNetworkMask());
}

// Assigns the field only; saving and notifying are left to the caller, as in ChangeIPAddress and
// ApplyRadioSettings.
void TNetwork::SetIPAddress(quint32 address)
{
    FIPAddress->SetValue(address);
}

void TNetwork::SetIPNetworkMask(quint32 mask)
{
    FIPNetworkMask->SetValue(mask);
}

TUnitBase* TNetwork::GetUnit() const
{
    return FInformation ? FInformation->GetUnit() : nullptr;
}

// Common tail of the Change methods; the new value must already be assigned, since this is what
// writes it out.
void TNetwork::Changed(IObjectInterface* sender, int code)
{
    {
        // The inner block ends the batch before the observers are called, so they run after the
        // commit and outside the batch.
        TDocumentSaveBatch batch;
        SaveToDatabase(false);
        batch.Commit();
    }
    NotifyObservers(this, code, sender);
}

// Sent to the owner and not to the observers; TIPAddressInformation::HandleMessage receives it and
// passes it on to the unit.
void TNetwork::SendAddressChanged(IObjectInterface* sender)
{
    SendMessageToOwner(InitObjectMessage(omNetworkAddressChanged, this, 0), sender);
}

void TNetwork::ChangeIPEnabled(IObjectInterface* sender, bool value)
{
    FIPEnabled->SetValue(value);
    Changed(sender, omValueChanged);
}

void TNetwork::ChangeDHCPServiceUse(IObjectInterface* sender, bool value)
{
    if (!FDHCPServiceUse)
        return;
    FDHCPServiceUse->SetValue(value);
    Changed(sender, omValueChanged);
}

void TNetwork::ChangeGateWayIP(IObjectInterface* sender, quint32 address)
{
    if (!FGateWayIP)
        return;
    FGateWayIP->SetValue(address);
    Changed(sender, omValueChanged);
}

// Ignored for any kind but Ethernet: nothing is assigned, saved or reported.
void TNetwork::ChangeHostName(IObjectInterface* sender, const QString& text)
{
    if (FKind != nkEthernet)
        return;
    FHostName = text;
    Changed(sender, omNetworkHostNameChanged);
}

void TNetwork::ChangeIPNetworkMask(IObjectInterface* sender, quint32 mask)
{
    SetIPNetworkMask(mask);
    Changed(sender, omValueChanged);
}

void TNetwork::ChangeIPAddress(IObjectInterface* sender, quint32 address)
{
    SetIPAddress(address);
    Changed(sender, omValueChanged);
    // Comes last, so the address is already saved and the interface's own observers are told
    // before the unit hears of it.
    SendAddressChanged(sender);
}

int TNetwork::EditRadioSettings(QObject* owner)
{
    // The unique_ptr destroys the form on return, after the modal result has been read.
    std::unique_ptr<IViewForm> form = CreateFormOfClass(owner, N8ViewClasses().RadioSettingsForm);
    return form ? form->ShowModal() : 0;
}

void TNetwork::ApplyRadioSettings(IObjectInterface* dialog, quint32 address, quint32 mask)
{
    // The check comes before both assignments, so the exception leaves address and mask as they
    // were. It is virtual: the base class accepts every address, the radio class searches the
    // project.
    if (!IsIPAddressAvailable(address))
        throw ENetworkRadioIPAddrInUse();
    SetIPAddress(address);
    SetIPNetworkMask(mask);
    // One call after both values are set gives one save and one notification, where
    // ChangeIPNetworkMask followed by ChangeIPAddress would give two.
    Changed(dialog, omValueChanged);
    SendAddressChanged(dialog);
}

void TNetwork::LoadFromDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    TXMLNode element;
    GetFieldList()->LoadFromDatabaseNode(GetDocument(), GetDatabaseNode(), deep, element);
}

void TNetwork::SaveToDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    TXMLNode element;
    GetFieldList()->SaveToDatabaseNode(GetDocument(), GetDatabaseNode(), deep, element);
}

void TNetwork::WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                                    TXMLNode& ownNode)
{
    if (!document || !node)
        return;
    // The node is found through the tag description set in InitObject, which is the same for both
    // kinds. Ethernet and radio settings stay apart by the field groups below it. With a null
    // document or node, ownNode is left untouched.
    ownNode = FindOrAddConfigNode(document, node);
    TXMLNode unused;
    GetFieldList()->WriteToConfiguration(document, ownNode, deep, version, unused);
}

TNetworkRadio::TNetworkRadio(TIPAddressInformation* owner, const QString& name) : TNetwork(owner, name, TRadioKind{}) {}

// Interfaces of the same unit do not count, so keeping the current address is allowed. A unit that
// is in no list has no others to collide with, and every address is free.
bool TNetworkRadio::IsIPAddressAvailable(quint32 address) const
{
    return NetworksOfOtherUnitsWithAddress(GetUnit(), address).isEmpty();
}

// ---- TIPAddressInformation --------------------------------------------------------------

TIPAddressInformation::~TIPAddressInformation() = default;

TNetwork* TIPAddressInformation::GetNetwork(int index) const
{
    return index >= 0 && index < int(FNetworks.size()) ? FNetworks.at(index) : nullptr;
}

TNetwork* TIPAddressInformation::FindNetwork(const QString& name) const
{
    for (TNetwork* network : FNetworks)
        if (network && network->GetName() == name)
            return network;
    return nullptr;
}

// The first match in list order wins if two interfaces share kind and number.
TNetwork* TIPAddressInformation::FindByKind(quint8 kind, int number) const
{
    for (TNetwork* network : FNetworks)
        if (network && network->GetInterfaceKind() == kind && network->GetInterfaceNumber() == number)
            return network;
    return nullptr;
}

quint32 TIPAddressInformation::GetIPAddressByName(const QString& name) const
{
    const TNetwork* network = FindNetwork(name);
    if (!network)
        throw ENetworkDestinationIPAddressNotFound();
    return network->GetIPAddress();
}

IObjectMessageTarget::TMessageDispatcher TIPAddressInformation::GetMessageDispatcher()
{
    // The lambda captures nothing and calls the virtual HandleMessage, so the override of the
    // actual target runs.
    return [](IObjectMessageTarget* target, TObjectMessage message, IObjectInterface* skipObserver) {
        target->HandleMessage(message, skipObserver);
    };
}

void TIPAddressInformation::HandleMessage(TObjectMessage message, IObjectInterface* skipObserver)
{
    // Other codes end here, as does an address change when there is no unit to receive it.
    if (message.Code != omNetworkAddressChanged || !FUnit)
        return;
    // The unit passes 1154 on to its unit list and its observers; the
    // interface that changed goes along as the item.
    message.Code = omUnitAddressesChanged;
    // The message is a by-value copy, so recoding it does not alter the one the sender holds.
    message.Item = message.Sender;
    message.Parameter = 0;
    FUnit->HandleMessage(message, skipObserver);
}

// ---- Lists of interfaces --------------------------------------------------------------------

int CompareNetworksByAddress(const TNetwork* a, const TNetwork* b)
{
    if (!a || !b)
        return 0;
    // Compared rather than subtracted, because a difference of two quint32 values need not fit an
    // int: 3000000000 against 1 differs by 2999999999, above the int limit of 2147483647, and
    // could come out negative.
    const quint32 x = a->GetIPAddress();
    const quint32 y = b->GetIPAddress();
    return x < y ? -1 : (x > y ? 1 : 0);
}

int TNetworkList::IndexOfAddress(int start, quint32 address) const
{
    // A negative start counts as 0, and a start past the end gives -1. To visit all interfaces
    // with the same address, search again from the last hit plus 1.
    for (int i = qMax(0, start); i < int(FItems.size()); ++i)
        if (FItems.at(i) && FItems.at(i)->GetIPAddress() == address)
            return i;
    return -1;
}

void TNetworkList::SortByAddress()
{
    // The stable sort keeps interfaces with equal addresses in their previous order.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const TNetwork* a, const TNetwork* b) { return CompareNetworksByAddress(a, b) < 0; });
}

namespace {

QList<TUnitBase*> ProjectUnits(const TUnitBase* unit)
{
    if (!unit)
        return {};
    if (IUnitList* units = unit->GetUnitList()) {
        // Unit order: the list's, which UnitsOfClassArray keeps by address.
        return units->UnitsOfClassArray([](const TUnitBase*) { return true; });
    }
    return {const_cast<TUnitBase*>(unit)};
}

QList<TNetwork*> NetworksOf(const TUnitBase* unit)
{
    QList<TNetwork*> networks;
    // Entries of the unit's list that are not TNetwork objects are skipped. The unit must not be
    // null.
    for (IUnitNetwork* network : unit->GetNetworkList())
        if (auto* typed = dynamic_cast<TNetwork*>(network))
            networks.append(typed);
    return networks;
}

} // namespace

TNetworkList ProjectNetworkList(const TUnitBase* unit)
{
    TNetworkList list;
    for (const TUnitBase* member : ProjectUnits(unit))
        for (TNetwork* network : NetworksOf(member))
            list.Add(network);
    return list;
}

QList<TNetwork*> NetworksOfOtherUnitsWithAddress(const TUnitBase* unit, quint32 address)
{
    QList<TNetwork*> found;
    if (!unit || !unit->GetUnitList())
        return found;
    for (const TUnitBase* member : ProjectUnits(unit))
        if (member != unit)
            for (TNetwork* network : NetworksOf(member))
                if (network->GetIPAddress() == address)
                    found.append(network);
    return found;
}

// ---- TIPAddressToNetworkDeviceTranslation -------------------------------------------------------

void TIPAddressToNetworkDeviceTranslation::AddAddress(quint32 address)
{
    if (IndexOfAddress(address) < 0)
        FEntries.append(TEntry{address, {}, -1});
}

void TIPAddressToNetworkDeviceTranslation::AddAddresses(const QList<quint32>& addresses)
{
    for (quint32 address : addresses)
        AddAddress(address);
}

// A device is kept only if its address already has a row, so the addresses have to be added before
// the devices. Several devices with one address collect in the same row, in the order they come.
void TIPAddressToNetworkDeviceTranslation::AddDevice(TNetwork* device)
{
    if (!device)
        return;
    const int row = IndexOfAddress(device->GetIPAddress());
    if (row >= 0)
        FEntries[row].Devices.append(device);
}

void TIPAddressToNetworkDeviceTranslation::AddDevices(const QList<TNetwork*>& devices)
{
    for (TNetwork* device : devices)
        AddDevice(device);
}

int TIPAddressToNetworkDeviceTranslation::DeviceCount(int row) const
{
    return IsRow(row) ? int(FEntries.at(row).Devices.size()) : 0;
}

TNetwork* TIPAddressToNetworkDeviceTranslation::GetDevice(int row, int column) const
{
    // DeviceCount gives 0 for a row outside the table, so this test covers bad rows as well as bad
    // columns.
    if (column < 0 || column >= DeviceCount(row))
        return nullptr;
    return FEntries.at(row).Devices.at(column);
}

int TIPAddressToNetworkDeviceTranslation::GetSelection(int row) const
{
    if (!IsRow(row))
        return -2;
    const int selected = FEntries.at(row).Selected;
    // With two devices in the row, -1, 0 and 1 are returned as they are, while a stored 2 gives
    // -2.
    return selected < -1 || selected >= DeviceCount(row) ? -2 : selected;
}

void TIPAddressToNetworkDeviceTranslation::SetSelection(int row, int index)
{
    if (GetSelection(row) == -2)
        return;
    FEntries[row].Selected = index;
}

TNetwork* TIPAddressToNetworkDeviceTranslation::GetSelectedDevice(int row) const
{
    const int selected = GetSelection(row);
    return selected >= 0 ? FEntries.at(row).Devices.at(selected) : nullptr;
}

int TIPAddressToNetworkDeviceTranslation::IndexOfAddress(quint32 address) const
{
    for (int row = 0; row < int(FEntries.size()); ++row)
        if (FEntries.at(row).Address == address)
            return row;
    return -1;
}

TNetwork* TIPAddressToNetworkDeviceTranslation::FindSelectedDevice(quint32 address) const
{
    const int row = IndexOfAddress(address);
    if (row < 0)
        return nullptr;
    const TEntry& entry = FEntries.at(row);
    return entry.Selected >= 0 && entry.Selected < int(entry.Devices.size()) ? entry.Devices.at(entry.Selected)
                                                                             : nullptr;
}

// Also false when the chosen device belongs to no unit. Both output strings are written only on
// success.
bool TIPAddressToNetworkDeviceTranslation::ResolveAddress(quint32 address, QString& unitID,
                                                          QString& interfaceName) const
{
    const TNetwork* device = FindSelectedDevice(address);
    const TUnitBase* unit = device ? device->GetUnit() : nullptr;
    if (!unit)
        return false;
    unitID = unit->GetUnitID();
    interfaceName = device->GetName();
    return true;
}

// Later rows move up by one, so row numbers held by a caller must be renewed after this call or
// either of the Remove methods.
void TIPAddressToNetworkDeviceTranslation::DeleteEntry(int row)
{
    if (IsRow(row))
        FEntries.removeAt(row);
}

// Meant for after the devices are added; before that every row is empty and would go.
void TIPAddressToNetworkDeviceTranslation::RemoveUnmatched()
{
    FEntries.removeIf([](const TEntry& entry) { return entry.Devices.isEmpty(); });
}

void TIPAddressToNetworkDeviceTranslation::RemoveUnselected()
{
    // Selected starts at -1, so rows in which nothing was ever chosen are dropped too.
    FEntries.removeIf([](const TEntry& entry) { return entry.Selected < 0; });
}
