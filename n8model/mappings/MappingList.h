// The list of one mapping kind of an N8 unit: its table in the unit
// configuration file and its element in the project XML, at most 200
// mappings, and the operations the container runs over all of them.
#pragma once

#include "n8model/core/ConfigRows.h"
#include "n8model/mappings/Mapping2.h"

class TIPAddressList;

class TMappingList : public TConfigTableList
{
public:
    static constexpr int MaxMappings = 200;

    // The table (configuration and project element) of the kind, its group,
    // the class of its items and its column counts up to version 256 and
    // from 257 on.
    TMappingList(TMappings2* owner, const QString& tableName, const QString& groupName, TObjectClass itemClass,
                 int columns256, int columns257);

    static TMappingList* AsMappingList(TObjectBasic* object) { return dynamic_cast<TMappingList*>(object); }

    const QString& GetTableName() const { return FTableName; }
    const QString& GetGroupName() const { return FGroupName; }
    TMapping2* Mapping(int index) const;
    // Asks memory for the row a pass over the rows reaches a few rows after
    // `index` (the rows lie apart in memory, each with its fields).
    void FetchAhead(int index) const;
    virtual int GetColumnCount(qint32 versionWord) const;

    TMappings2* GetMappings() const;
    TUnit* GetUnit() const;
    IUnitList* GetUnits() const;

    // Register usage of a mapping about to go; nothing outside the list.
    virtual void ReleaseItem(int index);
    void AddRemoteRegisterUsage();
    void RemoveRemoteRegisterUsage();
    // Over every mapping; the change applied to the list when any changed.
    bool UnitReferenceChanged(TUnitBase* unit, const QString& reference);
    virtual bool UnitAddressChanged(TUnitBase* unit, const QString& oldAddress, const QString& newAddress);
    // Over every mapping (TMapping2::UnitIDChanged); the change applied to
    // the list when any changed.
    virtual bool UnitIDChanged(const QString& oldID, const QString& newID);
    // Deletes every mapping that uses the unit; the count left.
    int DeleteMappingsOfUnit(const TUnitBase* unit);
    bool UsesUnit(const TUnitBase* unit) const;
    // Every mapping's route resolved again; whether any changed.
    virtual bool UpdateRoutes();
    int CountDisabled() const;
    int CountOverlongNames() const;
    bool HasMappingWithoutDestinationID() const;
    void CollectUnresolvedDestinationIPs(TIPAddressList& addresses) const;
    bool UpdateMeshDestinations(const TNetworkList& networks, bool save);
    bool ApplyDestinationTranslation(const TIPAddressToNetworkDeviceTranslation& translation, bool save);

    // Releases the mapping's register usage, then deletes it (also when the
    // release fails).
    void DeleteFromView(IObjectInterface* skipObserver, int index) override;
    void DeleteAt(int index, bool saveFile, bool notify, IObjectInterface* skipObserver) override;
    // The table below the group node, rewritten: lock "replace", ncols for
    // the version, maxrows 200, one row per mapping.
    void WriteToConfiguration(TXMLBase* document, TXMLNode groupNode, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;
    void LoadConfiguration(TXMLBase* document, TXMLNode groupNode, TXMLNode& ownNode, bool deep,
                           TConfigVersion version) override;

protected:
    // Appends a mapping made from the edit form as a new "tr" element, 1525
    // to all but the view.
    TMapping2* AppendMapping(std::unique_ptr<TMapping2> mapping, IObjectInterface* view);

private:
    QString FTableName;
    QString FGroupName;
    int FColumns256;
    int FColumns257;
};
