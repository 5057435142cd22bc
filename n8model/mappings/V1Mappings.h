// The legacy-protocol mappings of N8 units. A legacy write mapping sends one
// register of the N8 unit to one I/O register of a unit that speaks the
// older radio protocol (a legacy unit of the 240-C kind, or another N8
// unit); a legacy incoming mapping records one such value arriving at this
// N8 unit: from which unit and repeaters, under which virtual unit address
// and legacy register number, into which Modbus register. The destination
// allocates the virtual address and the legacy register for each sending
// route, and keeps its incoming mappings in an index sorted by route key.
#pragma once

#include "foundation/services/Seam.h"
#include "n8model/mappings/MappingList.h"
#include "project/units/V1IncomingDestination.h"

#include <bitset>
#include <unordered_map>
#include <vector>

class TMappingsV1Incoming;

// Both units of a changed legacy-protocol link must be written again; the
// main window collects them for its "must be reprogrammed" list. Nothing
// happens until it installs its collector.
using TAddUnitsToReprogram = std::function<void(TUnit* unit, TUnit* other)>;
TSeam<TAddUnitsToReprogram>& AddUnitsToReprogramSeam();
void AddUnitsToReprogram(TUnit* unit, TUnit* other);

class TMappingV1Incoming : public TMapping2
{
public:
    explicit TMappingV1Incoming(IObjectInterface* owner);
    static TMappingV1Incoming* AsMappingV1Incoming(TObjectBasic* object)
    {
        return dynamic_cast<TMappingV1Incoming*>(object);
    }

    int GetKind() const override;
    bool UnitAddressChanged(TUnitBase* unit, const QString& oldAddress, const QString& newAddress) override;
    bool UpdateRoute() override;
    // The fields, then the Modbus register reserved.
    void LoadFromDatabase(bool deep) override;
    void ReadConfiguration(TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version) override;

    // The source from the record (its destination reference must name an
    // address, else EMapping2InmappingInvalidVirtualAddress).
    void AssignFromRecord(const TMappingV1InputRecord& record, qint32 iReg, qint32 imReg);
    void Assign(const QString& sourceText, const QStringList& path, qint32 imReg, qint32 iReg, int virtualAddress);
    // The own Modbus register (IMReg) held as used while the mapping exists;
    // holding again moves the mark to the register it names now.
    void ReserveRegister();
    void ReleaseRegister();
    TRegisterMarks GetRegisterMarks() const override;
    // A unit's link and unlink move the marks of the other kinds: this
    // mark stays with the mapping.
    void AddRemoteUsage() override {}
    void RemoveRemoteUsage() override {}

    qint32 GetIReg() const;
    qint32 GetIMReg() const;
    void SetIMReg(qint32 reg);
    QString GetSourceText() const { return GetDestinationText(); }
    void SetSourceText(const QString& text) { SetDestinationText(text); }
    // IDstAddr when above 0, else the own unit's address (-1 without unit).
    int GetVirtualAddress() const;
    // 0 for the own unit's address.
    void SetVirtualAddress(int address);
    // "#" and IDstAddr, else the own unit's ID; empty without unit.
    QString GetVirtualAddressText() const;
    qint32 GetStoredVirtualAddress() const;
    // The unit the source reference names: by ID, else the unit that owns
    // the address; nil when none.
    TUnit* FindSourceUnit() const;
    // The unit that sends the value and the register it sends it to, as the
    // source reference and the legacy register tell them. A unit of a
    // configured class, at a virtual address or a 720K model: the one unit
    // that owns the address, or of several the first keeping a mapping to
    // this unit along the route. A unit without outputs: the unit at that
    // address whose secondary address the legacy register's block of eight
    // gives, and the register within that block. False (source and register
    // untouched) when none is found.
    bool FindSource(TUnit*& source, QString& registerText) const;
    // Whether the mapping still has its sender: the source unit keeps a
    // mapping to this unit's register along the reversed route. No change
    // is made.
    bool IsLinkedToSource() const;
    // The same, after the source reference has been moved to the sender
    // FindSource finds (by ID; not for a unit of the 240-C kind, which is
    // named by its address).
    bool LinkToSource();

    // Keys of the index (0 while IReg lies outside 0..255).
    quint64 SourceRouteKey = 0;
    quint64 VirtualRouteKey = 0;
    quint64 FullKey = 0;

protected:
    // Kind 0 at the own unit's I/O list.
    void MarkRegisters(TUnit& unit, const TRegisterBlock& block, bool used) override;

private:
    TMappingsV1Incoming* GetIncomingList() const;
    TFieldInteger* FIDstAddr;
    TFieldInteger* FIReg;
    TFieldInteger* FIMReg;
};

// The incoming mappings sorted by full key.
class TMappingsV1IncomingIndex
{
public:
    explicit TMappingsV1IncomingIndex(TMappingsV1Incoming* owner) : FOwner(owner) {}
    void Invalidate()
    {
        FValid = false;
        FBySourceRoute.clear();
        FBySourceRouteMade = false;
    }
    void EnsureValid();
    void Rebuild();
    int Count() const { return int(FItems.size()); }
    TMappingV1Incoming* ItemAt(int index) const;
    // The range of entries with the key (found, first, last).
    bool FindRangeBySourceRoute(quint64 key, int& first, int& last) const;
    bool FindRangeByVirtualRoute(quint64 key, int& first, int& last) const;
    bool FindRangeByFullKey(quint64 key, int& first, int& last) const;
    // The ascending virtual addresses of the entries with the source route
    // key, all keys gathered at the first ask after a rebuild.
    const QList<int>& VirtualAddressesOfSourceRoute(quint64 key);

private:
    template <class TKeyOf> bool FindRange(quint64 key, TKeyOf keyOf, int& first, int& last) const;
    TMappingsV1Incoming* FOwner;
    std::vector<TMappingV1Incoming*> FItems;
    bool FValid = false;
    std::unordered_map<quint64, QList<int>> FBySourceRoute;
    bool FBySourceRouteMade = false;
};

class TMappingsV1Incoming : public TMappingList
{
public:
    explicit TMappingsV1Incoming(TMappings2* owner);
    ~TMappingsV1Incoming() override;
    static TMappingsV1Incoming* AsMappingsV1Incoming(TObjectBasic* object)
    {
        return dynamic_cast<TMappingsV1Incoming*>(object);
    }

    TMappingV1Incoming* Incoming(int index) const;
    TMappingsV1IncomingIndex& Index() { return FIndex; }
    void InvalidateIndex() { FIndex.Invalidate(); }

    void ReleaseItem(int index) override;
    void DeleteAt(int index, bool saveFile, bool notify, IObjectInterface* skipObserver) override;
    bool UnitAddressChanged(TUnitBase* unit, const QString& oldAddress, const QString& newAddress) override;
    bool UnitIDChanged(const QString& oldID, const QString& newID) override;

    // Finds or creates the mapping of the record (see the destination's
    // CreateIncomingMapping).
    TMappingV1Incoming* AddFromRecord(TMappingV1InputRecord& record, const QString& legacyRegisterText, qint32 imReg,
                                      QString& iRegText, QString& virtualAddressText);
    bool DeleteForRecord(const TMappingV1InputRecord& record, const QString& legacyRegisterText);
    bool HasForRecord(const TMappingV1InputRecord& record, const QString& legacyRegisterText);
    QString IMRegTextForRecord(const TMappingV1InputRecord& record, const QString& legacyRegisterText);
    TMappingV1Incoming* FindByRecord(const TMappingV1InputRecord& record, const QString& legacyRegisterText);
    TMappingV1Incoming* FindByRecordAndIReg(const TMappingV1InputRecord& record, qint32 iReg);
    TMappingV1Incoming* FindByAddress(int sourceAddress, const QStringList& path, int virtualAddress, qint32 iReg);
    // The ascending set of the mappings' virtual addresses.
    QList<int> GetVirtualAddresses() const;
    std::bitset<256> GetUsedVirtualAddressSet() const;
    QList<int> GetVirtualAddressesOfRoute(const QString& sourceText, const QStringList& path);

    // While one lives, nothing changes the mappings or the units (a table of
    // the configuration being written): the index is built once at its start
    // and route queries answer from it. Otherwise every query builds it
    // afresh, as the units' addresses and references may have changed.
    class TRouteQueryScope
    {
    public:
        explicit TRouteQueryScope(TMappingsV1Incoming* list);
        ~TRouteQueryScope();
        TRouteQueryScope(const TRouteQueryScope&) = delete;
        TRouteQueryScope& operator=(const TRouteQueryScope&) = delete;

    private:
        TMappingsV1Incoming* FList;
    };
    // Deletes the mapping; its virtual address leaves the unit with its last
    // mapping.
    bool DeleteIncoming(TMappingV1Incoming* mapping);

    // The virtual address and legacy register for a new mapping of the
    // record (ok false with the error text).
    bool AllocateVirtualAddress(TMappingV1InputRecord& record, int& newAddress, QString& error, qint32& iReg);
    int FindSpareVirtualAddress();

private:
    // Route query scopes open over the list, and the unit list the first
    // of them found.
    int FRouteQueryScopes = 0;
    const IUnitList* FScopeUnits = nullptr;
    bool TryAddress(TMappingV1InputRecord& record, const QStringList& reversedPath, int address, qint32& iReg);
    TMappingV1Incoming* CreateFromRecord(const TMappingV1InputRecord& record, qint32 iReg, qint32 imReg);
    TMappingsV1IncomingIndex FIndex;
};

class TMappingV1Write : public TMappingOut
{
public:
    explicit TMappingV1Write(IObjectInterface* owner);
    static TMappingV1Write* AsMappingV1Write(TObjectBasic* object) { return dynamic_cast<TMappingV1Write*>(object); }

    int GetKind() const override;
    QString GetLocalRegisterText(int index) const override;
    QString GetRemoteRegisterText(int index) const override;
    int GetMaxRegisterCount() const override { return 1; }
    int GetRegisterCount() const override { return 1; }
    bool UnitAddressChanged(TUnitBase* unit, const QString& oldAddress, const QString& newAddress) override;
    // The destination's count of the I/O identifier moves with it.
    bool UnitIDChanged(const QString& oldID, const QString& newID) override;
    void AddUsage() override;
    void RemoveUsage() override;
    bool UpdateRoute() override;
    // The framework read, then Destination := "#" and VDst.
    void ReadConfiguration(TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version) override;

    // The form's values without contacting the destination.
    void AssignValues(IObjectInterface* view, const TMappingEditorValues& values);
    // The form's values; the destination's incoming mapping is made again.
    void AssignFromEditor(IObjectInterface* view, const TMappingEditorValues& values);
    // "Destination register is invalid" / "Destination register is not
    // available".
    void ValidateEditorValues(const TMappingEditorValues& values);
    // Whether the destination already keeps the incoming mapping the values
    // ask for: a destination of the 240-C kind reached by the same
    // destination and repeaters, storing into the same register.
    bool KeepsLinkFor(const TMappingEditorValues& values) const;

    // The output the mapping writes counts once at its destination while it
    // is linked: linking again moves the count to what it names now.
    void LinkDestinationReference();
    void UnlinkDestinationReference();
    bool IsLinked() const { return FLinked; }
    void RegisterWithDestination();
    void UnregisterFromDestination();
    void DetachFromDestination();
    void AttachRemoteRegister(const QString& text);
    bool MatchesRoute(const QString& destination, const QString& destinationIO, const QStringList& path) const;
    bool MatchesDestinationPath(const QString& destination, const QStringList& path) const;
    // The record the destination keeps the incoming mapping under.
    TMappingV1InputRecord BuildInputRecord(bool reversePath) const;

    qint32 GetRegLocal() const;
    void SetRegLocal(qint32 value);
    QString GetRegRemoteText() const;
    void SetRegRemoteText(const QString& text);
    qint32 GetVDst() const;
    void SetCreating(bool creating) { FCreating = creating; }

    // The value hooks of RegRemote and VDst.
    qint32 LookupRemoteRegister(qint32 value);
    qint32 LookupVirtualDestination(qint32 value);

private:
    IV1IncomingDestination* DestinationOfKind240C() const;
    TFieldInteger* FRegLocal;
    TFieldUnitReference* FRegRemote;
    TFieldInteger* FVDst;
    bool FCreating = false;
    // The output counted at its destination while the mapping is linked:
    // the unit (and its ID then) and the output's identifier.
    bool FLinked = false;
    TUnit* FLinkedUnit = nullptr;
    QString FLinkedUnitID;
    QString FLinkedOutput;
};

class TMappingsV1Write : public TMappingList
{
public:
    explicit TMappingsV1Write(TMappings2* owner);
    TMappingV1Write* Write(int index) const;

    TMappingV1Write* CreateFromEditor(IObjectInterface* view, const TMappingEditorValues& values);
    TMappingV1Write* CreateFromValues(IObjectInterface* view, const TMappingEditorValues& values);
    void ReleaseItem(int index) override;
    void DetachAll();
    void LinkAll();
    void UnlinkAll();
    int FindMatching(const QString& destination, const QString& destinationIO, const QStringList& path) const;
    int FindByDestinationAndPath(int start, const QString& destination, const QStringList& path) const;
};

// The record's path reversed.
QStringList ReversedPath(const QStringList& path);
