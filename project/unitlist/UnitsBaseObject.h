// The base of the project's unit list: the part the N8 model needs as well.
//
// The list owns the units. It is bound to the `Units` element of the project
// XML file, which also holds the list's own elements: IDNumb (a counter),
// DefRadIPNetAddr and DefRadIPNetMask (the project's default radio network,
// 192.168.100.0 / 255.255.255.0, which units outside a list use too). Here
// are that binding, lookups by name, unique names, the units' network
// interfaces and free radio IP addresses, and adding and replacing units in
// the XML file. The legacy side is TUnits (UnitsObject.h).
#pragma once

#include "foundation/objects/ObjectListBase.h"
#include "project/units/UnitListInterface.h"

#include <QList>
#include <QString>

#include <memory>

class TFieldIPAddress;
class TProjectBase;
class TUnitBase;
class IUnitNetwork;

// Model messages of the unit list.
constexpr int omUnitReplaced = 1529;   // Sender = list, Item = new unit, Index, Result = old unit
constexpr int omUnitReplacedBy = 1128; // to the old unit's observers: Sender = old unit, Item = new unit

// One network interface of a unit of the list.
struct TUnitNetworkEntry
{
    TUnitBase* Unit = nullptr;
    IUnitNetwork* Network = nullptr;
};

class TUnitsBase : public TObjectListBase, public IUnitList
{
public:
    explicit TUnitsBase(TProjectBase& project);
    // Frees every unit (a failure freeing one does not stop the others).
    ~TUnitsBase() override;

    TProjectBase& GetProjectBase() const { return FProject; }
    // The units in list order (items that are no unit are left out).
    QList<TUnitBase*> AllUnitsList() const;
    TUnitBase* UnitAt(int index) const;

    // ---- Fields --------------------------------------------------------------------------------
    TFieldIPAddress* DefRadIPNetAddr() const { return FDefRadIPNetAddr; }
    TFieldIPAddress* DefRadIPNetMask() const { return FDefRadIPNetMask; }
    qint32 GetIDNumb() const { return FIDNumb; }
    void SetIDNumb(qint32 number) { FIDNumb = number; }

    // ---- The project XML file --------------------------------------------------------------------
    // Binds the list and its fields to the project document's `Units`
    // element; nothing while the project has no document.
    void BindToProjectDocument();
    // IDNumb and the fields; deep: every `Unit` element with the attributes
    // name, ID and Type becomes a unit of the model factory's class for its
    // Type, bound to the element and loaded (others are skipped).
    void LoadFromDatabase(bool deep) override;
    // IDNumb and the fields; not deep: the file is written too.
    void SaveToDatabase(bool deep) override;
    // The new unit takes the old one's place in the list and in the file
    // (its element stands where the old element stood), takes the old unit's
    // ID and the old note joined to its own, and is saved; the list's
    // observers get 1529 and the old unit's 1128. The old unit is handed back
    // (not freed); nil, and `newUnit` left with the caller, without a project
    // document or when the old unit is not in the list. Whoever holds the old
    // unit is told (UnitGoing.h) before the old unit is handed back.
    std::unique_ptr<TObjectBasic> ReplaceUnit(TUnitBase* oldUnit, std::unique_ptr<TUnitBase>& newUnit);

    // ---- Messages ----------------------------------------------------------------------------------
    // 1154 from one of the units: 1205 (the unit as item, its index) to every
    // unit, then to the list's observers.
    void HandleMessage(TObjectMessage message, IObjectInterface* skipObserver) override;

    // ---- Lookups ------------------------------------------------------------------------------------
    // The units of a class (or a descendant) sorted by address, units that
    // are no project unit comparing equal.
    QList<TUnitBase*> UnitsOfClass(const TUnitClassTest& isOfClass) const;
    // Every network interface of every unit, in unit order.
    QList<TUnitNetworkEntry> NetworkList() const;
    QList<IUnitNetwork*> NetworkDevices() const;
    // The interfaces with the address, of every unit but the excluded one.
    QList<IUnitNetwork*> NetworksWithAddress(quint32 address, const TUnitBase* excludedUnit) const;

    // ---- IUnitList (the base's part) --------------------------------------------------------------------
    TProject* GetProject() const override;
    bool HasProject() const override;
    int GetSystemAddress() const override;
    bool GetModuleSecurityCode(QByteArray& code) const override;
    quint32 GetDefRadIPNetAddr() const override;
    quint32 GetDefRadIPNetMask() const override;
    QString GetLastConfigFolder() const override { return FLastConfigFolder; }
    void SetLastConfigFolder(const QString& folder) override { FLastConfigFolder = folder; }
    TUnitBase* FindByName(const QString& name) const override;
    QString UniqueName(const QString& name, const TUnitBase* unit) const override;
    QList<TUnitBase*> UnitsOfClassArray(const TUnitClassTest& isOfClass) const override;
    // The first address above `low` and not above `high` that no interface
    // uses but the named interface of the unit; ENoFreeIPAddress when none.
    quint32 FindFreeIPAddress(TUnitBase* unit, const QString& interfaceName, quint32 low, quint32 high) override;
    // Raises when the addresses differ; warns and notes a differing system
    // address on the connected unit.
    void CheckConnectedUnit(TUnitBase* projectUnit, TUnitBase* connectedUnit) override;
    // A new `Unit` element receives the unit (bound and saved deep), the
    // unit is appended, the file written and 1525 sent. A unit that is no
    // project unit raises ENotAUnit. Any failure frees the unit and leaves
    // neither the unit in the list nor its element in the document.
    void AddUnit(std::unique_ptr<TUnitBase> unit) override;
    void NotifyUnitDeleted(TUnitBase* unit) override;
    // Tells that the unit goes (UnitGoing.h), then takes it out of the list.
    std::unique_ptr<TObjectBasic> RemoveUnit(TUnitBase* unit) override;

protected:
    // The list's units changed: a unit joined it (nil) or left it (the unit,
    // still alive), and whatever else refers to a unit that left forgets
    // it. Nothing here.
    virtual void UnitsChanged(TUnitBase* removed);
    // Every unit is told gone with the list (UnitGoing.h), once, before the
    // first is freed.
    void AnnounceListClosing();

private:
    TProjectBase& FProject;
    TFieldIPAddress* FDefRadIPNetAddr = nullptr;
    TFieldIPAddress* FDefRadIPNetMask = nullptr;
    QString FLastConfigFolder;
    qint32 FIDNumb = 0;
    bool FClosingAnnounced = false;
};
