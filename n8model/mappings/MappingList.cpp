/*
 * Holds the rows of one mapping table and runs an operation over all of them, mostly by walking
 * the indexes and handing each row to a TMapping2 method. Mapping() gives the typed row, and the
 * loops pass over a null result. The owner chain leads from the list to its container, its unit
 * and the unit list. Deletions go through DeleteAt, which gives back the row's register usage
 * before the base list drops it. Passes that delete rows or set destinations open a save batch
 * first and commit it last.
 */
#include "n8model/mappings/MappingList.h"

#include "foundation/core/FetchLines.h"
#include "foundation/objects/RememberedCast.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/network/Networks.h"
#include "project/units/UnitObject.h"

TMappingList::TMappingList(TMappings2* owner, const QString& tableName, const QString& groupName,
                           TObjectClass itemClass, int columns256, int columns257)
    : TConfigTableList(owner), FTableName(tableName), FGroupName(groupName), FColumns256(columns256),
      FColumns257(columns257)
{
    SetMaxCount(MaxMappings);
    SetItemClass(itemClass);
    // The table name is both the name attribute that finds the table node in the configuration
    // file and the element name in the project XML.
    SetXMLTagDescription(QStringLiteral("table"), QStringLiteral("name"), tableName);
    SetDatabaseElementName(tableName);
}

TMapping2* TMappingList::Mapping(int index) const
{
    // A table's items are nearly all of one class.
    static thread_local TRememberedCast<TMapping2> asMapping;
    // With 3 items, indexes 0 to 2 reach GetItem, while -1 and 3 give null.
    return index >= 0 && index < GetCount() ? asMapping(GetItem(index)) : nullptr;
}

void TMappingList::FetchAhead(int index) const
{
    // The row's own members and its first fields, which lie after them and
    // which its register use reads.
    constexpr int Ahead = 4;
    // In a table of 10 rows, index 5 asks for row 9 and index 6 onwards asks for nothing. This
    // only prepares the cache, so a pass that leaves it out gets the same result.
    if (index + Ahead < GetCount())
        if (const TObjectBasic* row = GetItem(index + Ahead))
            FetchLines(row, 8 * 64);
}

int TMappingList::GetColumnCount(qint32 versionWord) const
{
    // Version word 256 still takes the older count; 257 is the first to take the newer one.
    return versionWord <= 256 ? FColumns256 : FColumns257;
}

TMappings2* TMappingList::GetMappings() const
{
    static thread_local TRememberedCast<TMappings2> asMappings;
    return asMappings(GetOwner());
}

TUnit* TMappingList::GetUnit() const
{
    const TMappings2* mappings = GetMappings();
    return mappings ? mappings->GetUnit() : nullptr;
}

IUnitList* TMappingList::GetUnits() const
{
    const TUnit* unit = GetUnit();
    return unit ? unit->GetUnitList() : nullptr;
}

void TMappingList::ReleaseItem(int index)
{
    // Runs while the row is still in the list, so the index that DeleteAt checked still names it.
    if (TMapping2* mapping = Mapping(index))
        mapping->RemoveUsage();
}

void TMappingList::AddRemoteRegisterUsage()
{
    // Units neither come nor go meanwhile: each destination is looked up once.
    const TMapping2::TDestinationsFound destinations;
    for (int i = 0; i < GetCount(); ++i) {
        FetchAhead(i);
        if (TMapping2* mapping = Mapping(i))
            mapping->AddRemoteUsage();
    }
}

void TMappingList::RemoveRemoteRegisterUsage()
{
    // Units neither come nor go meanwhile: each destination is looked up once.
    const TMapping2::TDestinationsFound destinations;
    for (int i = 0; i < GetCount(); ++i) {
        FetchAhead(i);
        if (TMapping2* mapping = Mapping(i))
            mapping->RemoveRemoteUsage();
    }
}

bool TMappingList::UnitReferenceChanged(TUnitBase* unit, const QString& reference)
{
    bool changed = false;
    // The call stands left of the ||, so each mapping is updated even after an earlier one has
    // reported a change; swapped, the first change would stop the rest.
    for (int i = 0; i < GetCount(); ++i)
        if (TMapping2* mapping = Mapping(i))
            changed = mapping->UnitReferenceChanged(unit, reference) || changed;
    if (changed)
        ApplyChange(true, true, nullptr);
    return changed;
}

bool TMappingList::UnitAddressChanged(TUnitBase* unit, const QString& oldAddress, const QString& newAddress)
{
    bool changed = false;
    for (int i = 0; i < GetCount(); ++i)
        if (TMapping2* mapping = Mapping(i))
            changed = mapping->UnitAddressChanged(unit, oldAddress, newAddress) || changed;
    if (changed)
        ApplyChange(true, true, nullptr);
    return changed;
}

bool TMappingList::UnitIDChanged(const QString& oldID, const QString& newID)
{
    bool changed = false;
    for (int i = 0; i < GetCount(); ++i)
        if (TMapping2* mapping = Mapping(i))
            changed = mapping->UnitIDChanged(oldID, newID) || changed;
    if (changed)
        ApplyChange(true, true, nullptr);
    return changed;
}

int TMappingList::DeleteMappingsOfUnit(const TUnitBase* unit)
{
    TDocumentSaveBatch batch;
    // The index moves on only when the row stays, since a deletion brings the next row to the same
    // index. With rows A, B and C, where A and B use the unit, i stays 0 for two deletions and
    // then passes C; the result is 1.
    for (int i = 0; i < GetCount();) {
        const TMapping2* mapping = Mapping(i);
        if (mapping && mapping->UsesUnit(unit))
            DeleteAt(i, true, true, nullptr);
        else
            ++i;
    }
    batch.Commit();
    return GetCount();
}

bool TMappingList::UsesUnit(const TUnitBase* unit) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (const TMapping2* mapping = Mapping(i); mapping && mapping->UsesUnit(unit))
            return true;
    return false;
}

bool TMappingList::UpdateRoutes()
{
    bool changed = false;
    // Unlike the reference, address and ID passes, this one applies no change to the list; the
    // caller has only the result to act on.
    for (int i = 0; i < GetCount(); ++i)
        if (TMapping2* mapping = Mapping(i))
            changed = mapping->UpdateRoute() || changed;
    return changed;
}

int TMappingList::CountDisabled() const
{
    int count = 0;
    for (int i = 0; i < GetCount(); ++i)
        if (const TMapping2* mapping = Mapping(i); mapping && !mapping->GetEnabled())
            ++count;
    return count;
}

int TMappingList::CountOverlongNames() const
{
    int count = 0;
    for (int i = 0; i < GetCount(); ++i)
        if (const TMapping2* mapping = Mapping(i); mapping && !mapping->IsNameLengthValid())
            ++count;
    return count;
}

bool TMappingList::HasMappingWithoutDestinationID() const
{
    for (int i = 0; i < GetCount(); ++i)
        if (const TMapping2* mapping = Mapping(i); mapping && !mapping->HasDestinationID())
            return true;
    return false;
}

void TMappingList::CollectUnresolvedDestinationIPs(TIPAddressList& addresses) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (const TMapping2* mapping = Mapping(i); mapping && mapping->IsMesh() && !mapping->HasDestinationID())
            addresses.Add(mapping->GetDestinationIP());
}

bool TMappingList::UpdateMeshDestinations(const TNetworkList& networks, bool save)
{
    TDocumentSaveBatch batch;
    // The rows are told not to save, so the document is saved at most once, below. With save false
    // that is left to the caller. The result is true whether or not a row changed.
    for (int i = 0; i < GetCount(); ++i)
        if (TMapping2* mapping = Mapping(i))
            mapping->UpdateMeshDestinations(networks, false);
    if (save)
        SaveDocumentFile(GetDocument());
    batch.Commit();
    return true;
}

bool TMappingList::ApplyDestinationTranslation(const TIPAddressToNetworkDeviceTranslation& translation, bool save)
{
    TDocumentSaveBatch batch;
    for (int i = 0; i < GetCount(); ++i)
        if (TMapping2* mapping = Mapping(i))
            mapping->ApplyDestinationTranslation(translation, false);
    if (save)
        SaveDocumentFile(GetDocument());
    batch.Commit();
    return true;
}

void TMappingList::DeleteFromView(IObjectInterface* skipObserver, int index)
{
    DeleteAt(index, true, true, skipObserver);
}

void TMappingList::DeleteAt(int index, bool saveFile, bool notify, IObjectInterface* skipObserver)
{
    if (index < 0 || index >= GetCount())
        return;
    try {
        ReleaseItem(index);
    } catch (...) {
        // Names the base method, as a call of this override would run the failed release again.
        TObjectListBase::DeleteAt(index, saveFile, notify, skipObserver);
        throw;
    }
    TObjectListBase::DeleteAt(index, saveFile, notify, skipObserver);
}

void TMappingList::WriteToConfiguration(TXMLBase* document, TXMLNode groupNode, bool deep, TConfigVersion version,
                                        TXMLNode& ownNode)
{
    // Without a document or a group node, ownNode is left as the caller passed it.
    if (!document || !groupNode)
        return;
    ownNode = TXMLBase::FindOrAddChildByDescription(groupNode, GetXMLTagDescription(), true, true);
    WriteTableRows(document, ownNode, GetColumnCount(version.VersionNumber), deep, version);
}

void TMappingList::LoadConfiguration(TXMLBase* document, TXMLNode groupNode, TXMLNode& ownNode, bool deep,
                                     TConfigVersion version)
{
    TObjectListBase::LoadConfiguration(document, groupNode, ownNode, deep, version);
    FSkipped.Warn(FTableName);
}

TMapping2* TMappingList::AppendMapping(std::unique_ptr<TMapping2> mapping, IObjectInterface* view)
{
    // The list takes ownership; the returned pointer only borrows the mapping and ends with its
    // row.
    return static_cast<TMapping2*>(AddItem(std::move(mapping), QStringLiteral("tr"), view, false));
}
