// The mapping container of an N8 unit: the lists of its mapping kinds (the
// N8 has block write, block read, gather/scatter, legacy incoming, legacy
// write and poll; the N8M the three mesh kinds), their tables in the unit
// configuration file, their elements in the project XML, and the resolution
// of mesh destinations given by IP address to network devices of the
// project.
#pragma once

#include "foundation/objects/ObjectListBase.h"
#include "legacy/mappings/UnitRetype.h"
#include "project/units/UnitInterfaces.h"

#include <QSet>

#include <memory>

class IUnitList;
class TIPAddressList;
class TIPAddressToNetworkDeviceTranslation;
class TMappingList;
class TMappingsBlockRead;
class TMappingsBlockReadMesh;
class TMappingsBlockWrite;
class TMappingsBlockWriteMesh;
class TMappingsGatherScatter;
class TMappingsGatherScatterMesh;
class TMappingsPoll;
class TMappingsV1Incoming;
class TMappingsV1Write;
class TNetworkList;
class TUnit;
class TUnitBase;

// The unresolved mesh destination count changed.
constexpr int omUnresolvedDestinationsChanged = 1325;

class TMappings2 : public TObjectBase, public IUnitMappingContainer
{
public:
    ~TMappings2() override;
    static TMappings2* AsMappings2(TObjectBasic* object) { return dynamic_cast<TMappings2*>(object); }

    TUnit* GetUnit() const;
    IUnitList* GetUnits() const;
    TMappingsBlockWrite* GetBlockWrite() const { return FBlockWrite.get(); }
    TMappingsBlockRead* GetBlockRead() const { return FBlockRead.get(); }
    TMappingsGatherScatter* GetGatherScatter() const { return FGatherScatter.get(); }
    TMappingsV1Incoming* GetLegacyIncoming() const { return FLegacyIncoming.get(); }
    TMappingsV1Write* GetLegacyWrite() const { return FLegacyWrite.get(); }
    TMappingsPoll* GetPoll() const { return FPoll.get(); }
    TMappingsBlockWriteMesh* GetBlockWriteMesh() const { return FBlockWriteMesh.get(); }
    TMappingsBlockReadMesh* GetBlockReadMesh() const { return FBlockReadMesh.get(); }
    TMappingsGatherScatterMesh* GetGatherScatterMesh() const { return FGatherScatterMesh.get(); }
    // The present lists in the order block write, block read,
    // gather/scatter, legacy write, legacy incoming, poll, mesh block write,
    // mesh block read, mesh gather/scatter.
    QList<TMappingList*> Lists() const;
    // Block and mesh mappings only; legacy and poll mappings are not counted.
    int GetCount() const;
    int GetMaxCount() const;
    int CountDisabledMappings() const;
    int CountOverlongNames() const;

    // ---- Unit configuration file ----
    TXMLNode GetProtocolGroupNode(TXMLBase* document, TXMLNode node) const;
    TXMLNode GetMeshGroupNode(TXMLBase* document, TXMLNode node) const;
    TXMLNode FindProtocolGroupNode(TXMLBase* document, TXMLNode node) const;
    TXMLNode FindMeshGroupNode(TXMLBase* document, TXMLNode node) const;
    // The group "KAVROProtocol" (found or appended) with the tables of the
    // present non-mesh lists; mesh tables are never written.
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;
    void LoadConfiguration(TXMLBase* document, TXMLNode node, TXMLNode& ownNode, bool deep,
                           TConfigVersion version) override;
    void ReadConfiguration(TXMLBase* document, TXMLNode groupNode, bool deep, TConfigVersion version) override;
    // Every list of the container emptied (before a read).
    void DeleteAllMappings();

    // ---- Project XML ----
    void BindDatabaseNode(TXMLBase* document, TXMLNode node) override;
    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;

    // ---- Operations over all mappings ----
    // Block, gather/scatter and mesh lists; legacy and poll mappings stay.
    void DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    void DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    void HandleMessage(TObjectMessage message, IObjectInterface* skipObserver) override;
    void AddObserverDeep(IObjectInterface* observer, bool recursive) override;
    void RemoveObserverDeep(IObjectInterface* observer, bool recursive) override;
    // A unit's references moved from the old to the new text: by address
    // ("#" and the address, the legacy lists' virtual addresses), or, both
    // texts unit IDs, from the unit to the unit that took its place (every
    // list), or from the ID of a unit that leaves the project to its address
    // (or "-1": the legacy incoming mappings from or through it, which the
    // sender's side keeps; the other lists' mappings that use it went with
    // the question of its deletion). Whether any mapping changed.
    bool UnitAddressChanged(TUnitBase* unit, const QString& oldAddress, const QString& newAddress);
    void LinkLegacyWriteMappings();
    void UnlinkLegacyWriteMappings();
    void AddRemoteRegisterUsage();
    void RemoveRemoteRegisterUsage();
    // The marks every mapping holds, and the outputs the linked legacy writes
    // count, follow the units they name now (a unit added at an address a
    // mapping names, a unit that took another's place).
    void FollowRegisterMarks();
    // Every routed list's routes resolved again; whether any changed.
    bool UpdateAllRoutes();
    // Every mapping that uses the unit (as UsesUnit asks) goes; the legacy
    // incoming mappings stay for their senders, which move or delete them.
    void DeleteMappingsOfUnit(const TUnitBase* unit);
    // The legacy write mappings to `old` whose remote register is an I/O
    // point that `retyped`, the unit taking its place, lacks (see
    // RetypedUnitHasIO); each is deleted with its links.
    QList<TRetypeLoss> LegacyWritesLostByRetype(const TUnit& old, const TUnit& retyped) const;
    // Whether a unit taking this container's unit's place with `other` as
    // its container keeps every mapping of this one: a container of the
    // same kind.
    bool CanBeTakenOverBy(const TMappings2& other) const;
    // This container's own mappings (the legacy incoming ones aside: their
    // senders' mappings stand for them), for a unit that takes its unit's
    // place and cannot keep them; they go with the unit.
    QList<TRetypeLoss> OwnMappingsLostByRetype() const;
    // This container's block, gather/scatter and poll mappings that name
    // `old` as their destination or a repeater, which `retyped`, the unit
    // taking its place, cannot stand for: a destination the mapping dialog
    // would not offer for the mapping's kind, or, for the register-moving
    // kinds, one whose register map is not of the old unit's kind (an N8's
    // or another family's); a repeater the dialog would not offer. Each is deleted with its register marks.
    QList<TRetypeLoss> PeerMappingsLostByRetype(const TUnit& old, const TUnit& retyped) const;
    // The mappings of this container that write into `destination` (block
    // writes and gather/scatter mappings, the mesh ones too) mark their
    // registers there: a unit that took another's place counts the
    // registers of the mappings it kept.
    void MarkRegistersUsedAt(const TUnit& destination);
    // The mappings of `old`, the container of the unit this container's
    // unit takes the place of, become this container's, as stored for the
    // old unit (its references to units are renamed later with the rest of
    // the project's); for a container that CanBeTakenOverBy says keeps them.
    void TakeOverMappings(const TMappings2& old);
    bool UsesUnit(const TUnitBase* unit) const;
    bool FindLegacyWriteMapping(const QString& destination, const QString& destinationIO,
                                const QStringList& path) const;
    bool FindLegacyWriteMappingByDestination(const QString& destination, const QStringList& path) const;
    bool FindLegacyWriteMappingByRoute(const QString& destination, const QString& destinationIO,
                                       const QStringList& repeaters) const;
    QList<int> GetIncomingSourceAddresses() const;
    // Detaches (flag set) or unlinks every legacy write mapping, then drops
    // the remote register usage; failures are swallowed.
    void ReleaseLegacyLinks(bool detach);

    // ---- Mesh destinations ----
    int GetUnresolvedDestinationCount() const { return FUnresolvedCount; }
    bool HasUnresolvedDestinations() const { return FUnresolvedCount > 0; }
    void SetUnresolvedDestinationCount(int count);
    bool BuildDestinationTranslation(std::unique_ptr<TIPAddressToNetworkDeviceTranslation>& translation);
    void UpdateMeshDestinationsFromUnit() override;
    void UpdateMeshDestinationsFromProject() override;
    // The entries of the translation the project offers; told to the
    // observers (1325).
    int CountUnresolvedDestinations() const override;
    int SelectDestinationDevices(QObject* owner) override;
    void AddTreeNodes(QObject* itemOwner, IViewTree* tree, TTreeNode* unitNode) override;

protected:
    // The container with the unit as owner, its configuration group.
    TMappings2(IObjectInterface* ownerUnit, const QString& groupName);
    std::unique_ptr<TMappingsBlockWrite> FBlockWrite;
    std::unique_ptr<TMappingsBlockRead> FBlockRead;
    std::unique_ptr<TMappingsGatherScatter> FGatherScatter;
    std::unique_ptr<TMappingsV1Incoming> FLegacyIncoming;
    std::unique_ptr<TMappingsV1Write> FLegacyWrite;
    std::unique_ptr<TMappingsPoll> FPoll;
    std::unique_ptr<TMappingsBlockWriteMesh> FBlockWriteMesh;
    std::unique_ptr<TMappingsBlockReadMesh> FBlockReadMesh;
    std::unique_ptr<TMappingsGatherScatterMesh> FGatherScatterMesh;

private:
    // The unresolved destination addresses of the mesh lists.
    QSet<quint32> UnresolvedDestinationIPs() const;
    // A unit of the project changed (1205): only a unit that offered a
    // candidate interface at the last count, or that now has an interface
    // at an unresolved address, can change the resolution; any other change
    // leaves it as it is, so a storm of changes costs one look at the
    // changed unit each.
    bool ChangeConcernsDestinations(const TObjectBasic* changed) const;
    void UpdateMeshDestinations(const TNetworkList& networks);
    QList<TMappingList*> MeshLists() const;
    QList<TMappingList*> ResetLists() const;
    bool HasMeshMappingWithoutDestinationID() const;
    mutable int FUnresolvedCount = 0;
    // What the last count saw: the unresolved addresses and the units with
    // an interface at one of them.
    mutable bool FCandidatesKnown = false;
    mutable QSet<quint32> FCountedIPs;
    mutable QSet<const TUnitBase*> FCandidateUnits;
};

// The container of an N8 unit ("KAVROProtocol").
class TMappingsN8 : public TMappings2
{
public:
    explicit TMappingsN8(IObjectInterface* ownerUnit);
};

// The container of an N8M unit ("KAVROMesh").
class TMappingsN8M : public TMappings2
{
public:
    explicit TMappingsN8M(IObjectInterface* ownerUnit);
};
