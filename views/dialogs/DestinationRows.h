// The rows that stand for one possible destination of a mapping: a typed-in
// address, a typed-in IP address, a unit, or one network interface of a
// unit. Destination lists and combo boxes are made of them; the heading row
// of a destination table is a plain TListViewDestination.
//
// Field ids (shared with ColumnCaptionOfField): 0 the long text, 1 the combo
// text, 2 name, 3 the address by kind, 4 subnet mask, 5 network address, 6
// device type, 7 unit address, 8..10 the radio interface's address, mask and
// network, 11..13 the same of the Ethernet interface.
#pragma once

#include "views/tables/ListViewItemObject.h"

class TNetwork;
class TUnit;

// Destination kinds.
enum TDestinationKind : int
{
    dkNone = 0,
    dkAddressEntry = 1,
    dkIPAddressEntry = 2,
    dkUnit = 3,
    dkRadioInterface = 4,
    dkEthernetInterface = 5,
};

// The device address a destination without a device answers: 192.168.1.123.
constexpr quint32 DefaultDeviceIPAddress = 0xC0A8017Bu;

class TListViewDestination : public TListViewItem
{
public:
    using TListViewItem::TListViewItem;

    // Heading: name, device type, IP address, network address, subnet mask.
    void ClearColumnMap() override;
    QString GetFieldText(int fieldId, int column) const override;

    virtual QString GetDeviceName() const;
    virtual QString GetUnitName() const;
    virtual TUnit* GetUnit() const;
    virtual int GetDestinationKind() const;
    virtual quint32 GetIPAddress() const;
    // The unit the row was bound to, for comparing pointers only: the unit
    // may be gone.
    virtual const void* UnitKey() const;
    void SetDestinationKind(int kind) { FKind = kind; }

    // The destination row of an entry of a combo box (the item's data), or nil.
    static TListViewDestination* OfComboItem(const class QComboBox* combo, int index);

private:
    int FKind = dkNone;
};

class TListViewUnit : public TListViewDestination
{
public:
    TListViewUnit(QObject* owner, TObjectBasic* object);
    void SetListMode() override;
    QString GetUnitName() const override;
    TUnit* GetUnit() const override;
    const void* UnitKey() const override;
    QString GetDataText(int listIndex, int fieldId) const override;
    int CompareByField(const TListViewItem* other, int fieldId) const override;
    void BindUnit();

private:
    TUnit* FUnit = nullptr;
};

class TListViewNetworkDevice : public TListViewDestination
{
public:
    TListViewNetworkDevice(QObject* owner, TObjectBasic* object);
    void SetListMode() override;
    QString GetDeviceName() const override;
    QString GetUnitName() const override;
    TUnit* GetUnit() const override;
    int GetDestinationKind() const override;
    quint32 GetIPAddress() const override;
    const void* UnitKey() const override;
    QString GetDataText(int listIndex, int fieldId) const override;
    int CompareByField(const TListViewItem* other, int fieldId) const override;
    void BindNetworkDevice();
    TNetwork* GetNetwork() const { return FNetwork; }

private:
    TNetwork* FNetwork = nullptr;
    TUnit* FUnit = nullptr;
};

// The rows by which a destination is typed by hand.
class TListViewAddressEnter : public TListViewDestination
{
public:
    using TListViewDestination::TListViewDestination;
    void SetListMode() override;
    int GetDestinationKind() const override;
    QString GetDataText(int listIndex, int fieldId) const override;
};

class TListViewIPAddressEnter : public TListViewDestination
{
public:
    using TListViewDestination::TListViewDestination;
    void SetListMode() override;
    int GetDestinationKind() const override;
    QString GetDataText(int listIndex, int fieldId) const override;
};

// The device type of a kind: "Address", "Radio IP", "Ethernet"; empty for
// other kinds.
QString DestinationKindText(int kind);
