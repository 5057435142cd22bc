// The IP interfaces of N8-family units: the Ethernet port "eth0" of every
// unit and the radio IP interface of mesh units (written to the unit as
// "er0"), the list of a unit's interfaces, a plain list of interfaces of the
// whole project searched by address, and the table from destination
// addresses to the interfaces that carry them, in which the user picks one.
#pragma once

#include "foundation/objects/ObjectListBase.h"
#include "foundation/text/Utilities.h"
#include "project/units/UnitInterfaces.h"

#include <QList>

class TUnitBase;
class TIPAddressInformation;

// Notification codes of interfaces.
constexpr int omNetworkHostNameChanged = 1127;
constexpr int omNetworkAddressChanged = 1144;

class TNetwork : public TObjectBase, public IUnitNetwork
{
public:
    enum TKind : quint8
    {
        nkEthernet = 0,
        nkRadio = 1,
    };

    TNetwork(TIPAddressInformation* owner, const QString& name);
    ~TNetwork() override;
    static TNetwork* AsNetwork(TObjectBasic* object) { return dynamic_cast<TNetwork*>(object); }

    QString GetName() const override { return TObjectBasic::GetName(); }
    quint32 GetIPAddress() const override;

    virtual int GetInterfaceNumber() const { return FNumber; }
    virtual quint8 GetInterfaceKind() const { return FKind; }
    virtual void SetInterfaceKind(quint8 kind) { FKind = kind; }
    virtual void SetInterfaceNumber(int number) { FNumber = number; }
    // Whether this interface may take the address; always for Ethernet.
    virtual bool IsIPAddressAvailable(quint32 address) const;

    bool GetIPEnabled() const;
    bool GetDHCPServiceUse() const;
    quint32 GetIPNetworkMask() const;
    quint32 GetGateWayIP() const;
    const QString& GetHostName() const { return FHostName; }
    QString GetIPAddressText() const;
    quint32 GetNetworkAddress() const;
    void SetIPAddress(quint32 address);
    void SetIPNetworkMask(quint32 mask);
    // The unit that holds the interface; nil outside a unit's list.
    TUnitBase* GetUnit() const;
    TIPAddressInformation* GetInformation() const { return FInformation; }

    // Changes from the settings view: assign, save (project file too), tell
    // the observers but the sender (1125; the host name 1127; an address also
    // 1144 to the unit's interface list).
    void ChangeIPEnabled(IObjectInterface* sender, bool value);
    void ChangeDHCPServiceUse(IObjectInterface* sender, bool value);
    void ChangeGateWayIP(IObjectInterface* sender, quint32 address);
    void ChangeHostName(IObjectInterface* sender, const QString& text);
    void ChangeIPNetworkMask(IObjectInterface* sender, quint32 mask);
    void ChangeIPAddress(IObjectInterface* sender, quint32 address);
    // The OK of the radio settings dialog: raises ENetworkRadioIPAddrInUse
    // when another unit's interface carries the address (nothing changes).
    void ApplyRadioSettings(IObjectInterface* dialog, quint32 address, quint32 mask);
    // The "Radio IP Configuration" dialog for this interface, shown modally;
    // its modal result, 0 while the views installed no such dialog.
    int EditRadioSettings(QObject* owner);

    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;
    // Finds or adds group "networking" below the node and writes the fields.
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;

protected:
    struct TRadioKind
    {};
    TNetwork(TIPAddressInformation* owner, const QString& name, TRadioKind);

    // A field in the configuration at [group/]item and in the project at
    // [group/]element.
    template <class TField>
    TField* AddNetworkField(const QString& name, const QString& group, const QString& item,
                            const QString& databaseGroup, const QString& element)
    {
        TField* field = NewField<TField>(name);
        if (!group.isEmpty())
            field->AddXMLConfigParentNodeDesc(QStringLiteral("group"), QStringLiteral("name"), group);
        field->SetXMLTagDescription(QStringLiteral("item"), QStringLiteral("name"), item);
        if (!databaseGroup.isEmpty())
            field->AddDatabaseParentNodeDesc(databaseGroup);
        field->SetDatabaseElementName(element);
        GetFieldList()->AddField(field);
        return field;
    }
    void Changed(IObjectInterface* sender, int code);
    void SendAddressChanged(IObjectInterface* sender);

private:
    void InitObject();

    TIPAddressInformation* FInformation;
    quint8 FKind = nkEthernet;
    int FNumber = 0;
    TFieldBoolean* FIPEnabled = nullptr;
    TFieldBoolean* FDHCPServiceUse = nullptr;
    TFieldIPAddress* FGateWayIP = nullptr;
    TFieldIPAddress* FIPAddress = nullptr;
    TFieldIPAddressMask* FIPNetworkMask = nullptr;
    QString FHostName;
};

// The radio IP interface of a mesh unit.
class TNetworkRadio : public TNetwork
{
public:
    TNetworkRadio(TIPAddressInformation* owner, const QString& name);
    // Free when no interface of another unit of the project carries it.
    bool IsIPAddressAvailable(quint32 address) const override;
};

// The interfaces of one unit (references; the unit owns them). Interfaces
// send it their address changes, which it hands to the unit as 1154.
class TIPAddressInformation : public IUnitNetworkInformation, public IObjectMessageTarget
{
public:
    explicit TIPAddressInformation(TUnitBase* unit) : FUnit(unit) {}
    ~TIPAddressInformation() override;
    static TIPAddressInformation* AsIPAddressInformation(IUnitNetworkInformation* object)
    {
        return dynamic_cast<TIPAddressInformation*>(object);
    }

    TUnitBase* GetUnit() const { return FUnit; }
    void Append(TNetwork* network) { FNetworks.append(network); }
    void Remove(TNetwork* network) { FNetworks.removeAll(network); }

    int Count() const override { return int(FNetworks.size()); }
    IUnitNetwork* Network(int index) const override { return GetNetwork(index); }
    IUnitNetwork* FindByName(const QString& name) const override { return FindNetwork(name); }
    TNetwork* GetNetwork(int index) const;
    TNetwork* FindNetwork(const QString& name) const;
    TNetwork* FindByKind(quint8 kind, int number) const;
    // Raises ENetworkDestinationIPAddressNotFound when no interface has the name.
    quint32 GetIPAddressByName(const QString& name) const;

    TMessageDispatcher GetMessageDispatcher() override;
    void HandleMessage(TObjectMessage message, IObjectInterface* skipObserver) override;

private:
    TUnitBase* FUnit;
    QList<TNetwork*> FNetworks;
};

// Interfaces of one unit or of the project (not owned).
class TNetworkList
{
public:
    TNetworkList() = default;
    explicit TNetworkList(const QList<TNetwork*>& networks) : FItems(networks) {}

    int Count() const { return int(FItems.size()); }
    TNetwork* Items(int index) const { return FItems.value(index); }
    void Add(TNetwork* network) { FItems.append(network); }
    const QList<TNetwork*>& Networks() const { return FItems; }
    // The smallest index >= start with that address; -1.
    int IndexOfAddress(int start, quint32 address) const;
    // Ascending unsigned address order.
    void SortByAddress();

private:
    QList<TNetwork*> FItems;
};

// Negative, 0 or positive as a's address is below, equal to or above b's
// (unsigned); 0 when either is nil.
int CompareNetworksByAddress(const TNetwork* a, const TNetwork* b);

// Every interface of every unit of the unit's project (unit order, then
// each unit's interface order); the unit's own when it is in no list.
TNetworkList ProjectNetworkList(const TUnitBase* unit);
// The interfaces of the other units of the project that carry the address.
QList<TNetwork*> NetworksOfOtherUnitsWithAddress(const TUnitBase* unit, quint32 address);

// Distinct addresses in the order they were added.
class TIPAddressList
{
public:
    void Add(quint32 address)
    {
        if (!FAddresses.contains(address))
            FAddresses.append(address);
    }
    int Count() const { return int(FAddresses.size()); }
    quint32 Items(int index) const { return FAddresses.at(index); }
    const QList<quint32>& Addresses() const { return FAddresses; }

private:
    QList<quint32> FAddresses;
};

// From destination addresses to the project's interfaces that carry them;
// the user chooses one per address (Selected, -1 none).
class TIPAddressToNetworkDeviceTranslation
{
public:
    struct TEntry
    {
        quint32 Address = 0;
        QList<TNetwork*> Devices;
        int Selected = -1;
    };

    void AddAddress(quint32 address);
    void AddAddresses(const QList<quint32>& addresses);
    void AddAddressList(const TIPAddressList& list) { AddAddresses(list.Addresses()); }
    void AddDevice(TNetwork* device);
    void AddDevices(const QList<TNetwork*>& devices);

    int Count() const { return int(FEntries.size()); }
    quint32 GetAddress(int row) const { return FEntries.at(row).Address; }
    int DeviceCount(int row) const;
    TNetwork* GetDevice(int row, int column) const;
    // The choice (-1 none); -2 for a row outside or a choice out of range.
    int GetSelection(int row) const;
    void SetSelection(int row, int index);
    TNetwork* GetSelectedDevice(int row) const;
    int IndexOfAddress(quint32 address) const;
    TNetwork* FindSelectedDevice(quint32 address) const;
    // The chosen device's unit ID and interface name; false without a choice.
    bool ResolveAddress(quint32 address, QString& unitID, QString& interfaceName) const;
    void DeleteEntry(int row);
    void RemoveUnmatched();
    void RemoveUnselected();

private:
    bool IsRow(int row) const { return row >= 0 && row < int(FEntries.size()); }
    QList<TEntry> FEntries;
};
