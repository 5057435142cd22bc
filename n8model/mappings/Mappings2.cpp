/*
 * Keeps the mapping lists of one unit together and carries loading, saving, register usage, routes
 * and destinations across them. The two container classes at the end each create only the lists of
 * their group and leave the other members null, so code that names members directly tests them,
 * while Lists(), MeshLists() and ResetLists() leave the null ones out. For mesh mappings,
 * CountUnresolvedDestinations remembers which addresses are open and which units could answer
 * them, and HandleMessage uses that to skip changes that cannot matter. The retype methods only
 * collect losses; the actions stored in them do the deleting later.
 */
#include "n8model/mappings/Mappings2.h"

#include "foundation/objects/RememberedCast.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/PollMappings.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/network/Networks.h"
#include "n8model/units/UnitN8Class.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <QPointer>

#include <typeinfo>

namespace {

// The names of the two groups in the configuration file. The container constructors at the end
// pass the same names to the base class, which uses them for its own tag and project element.
const QString Protocol = QStringLiteral("KAVROProtocol");
const QString Mesh = QStringLiteral("KAVROMesh");

TXMLTagDescription Group(const QString& name)
{
    return {QStringLiteral("group"), QStringLiteral("name"), name};
}

// A template because each member is a unique_ptr to a different list class; the raw pointer it
// appends converts to the common base and stays owned by the member.
template <class T> void Append(QList<TMappingList*>& lists, const std::unique_ptr<T>& list)
{
    if (list)
        lists.append(list.get());
}

} // namespace

// Creates no lists: the derived constructors do that once this one is through, so nothing here may
// rely on them.
TMappings2::TMappings2(IObjectInterface* ownerUnit, const QString& groupName) : TObjectBase(ownerUnit)
{
    SetXMLTagDescription(QStringLiteral("group"), QStringLiteral("name"), groupName);
    SetDatabaseElementName(groupName);
    SetListItemClass(N8ViewClasses().MappingRow);
    SetFrameClass(N8ViewClasses().MappingsFrame);
    SetEditFormClass(N8ViewClasses().MappingForm);
    SetTreeItemClass(FindViewClass<TTreeViewItemClass>(QStringLiteral("TTreeViewUnitMappings")));
}

// Defined here because the unique_ptr members need the complete list classes to destroy them, and
// the includes above supply those.
TMappings2::~TMappings2() = default;

TUnit* TMappings2::GetUnit() const
{
    static thread_local TRememberedCast<TUnit> asUnit;
    return asUnit(GetOwner());
}

IUnitList* TMappings2::GetUnits() const
{
    const TUnit* unit = GetUnit();
    return unit ? unit->GetUnitList() : nullptr;
}

// Built anew on each call, with borrowed pointers. A TMappingsN8 gets six lists and a TMappingsN8M
// three. The order is that of loading and saving the project XML, but not that of the
// configuration file.
QList<TMappingList*> TMappings2::Lists() const
{
    QList<TMappingList*> lists;
    Append(lists, FBlockWrite);
    Append(lists, FBlockRead);
    Append(lists, FGatherScatter);
    Append(lists, FLegacyWrite);
    Append(lists, FLegacyIncoming);
    Append(lists, FPoll);
    Append(lists, FBlockWriteMesh);
    Append(lists, FBlockReadMesh);
    Append(lists, FGatherScatterMesh);
    return lists;
}

QList<TMappingList*> TMappings2::MeshLists() const
{
    QList<TMappingList*> lists;
    Append(lists, FBlockWriteMesh);
    Append(lists, FBlockReadMesh);
    Append(lists, FGatherScatterMesh);
    return lists;
}

// Leaves out the legacy write, legacy incoming and poll lists, so the counts below and both resets
// pass over them too.
QList<TMappingList*> TMappings2::ResetLists() const
{
    QList<TMappingList*> lists;
    Append(lists, FBlockWrite);
    Append(lists, FBlockRead);
    Append(lists, FGatherScatter);
    return lists + MeshLists();
}

int TMappings2::GetCount() const
{
    int count = 0;
    for (const TMappingList* list : ResetLists())
        count += list->GetCount();
    return count;
}

int TMappings2::GetMaxCount() const
{
    // With the 200 that the TMappingList constructor sets, three lists give 600. As in GetCount,
    // polls and legacy mappings are in neither number, so the two can be compared.
    int count = 0;
    for (const TMappingList* list : ResetLists())
        count += list->GetMaxCount();
    return count;
}

int TMappings2::CountDisabledMappings() const
{
    int count = 0;
    // Incoming legacy mappings belong to the units that send them, so they are not counted as this
    // unit's own.
    for (const TMappingList* list : Lists())
        if (list != FLegacyIncoming.get())
            count += list->CountDisabled();
    return count;
}

int TMappings2::CountOverlongNames() const
{
    int count = 0;
    for (const TMappingList* list : Lists())
        if (list != FLegacyIncoming.get())
            count += list->CountOverlongNames();
    return count;
}

// ---- Unit configuration file ----------------------------------------------------------------

TXMLNode TMappings2::GetProtocolGroupNode(TXMLBase* document, TXMLNode node) const
{
    // Adds the group when it is absent, whereas the two Find methods below only look and may
    // return a null node. Writing uses the first kind and loading the second, so loading adds no
    // empty group to the document.
    return document && node ? TXMLBase::FindOrAddChildByDescription(node, Group(Protocol), true, true) : TXMLNode();
}

TXMLNode TMappings2::GetMeshGroupNode(TXMLBase* document, TXMLNode node) const
{
    return document && node ? TXMLBase::FindOrAddChildByDescription(node, Group(Mesh), true, true) : TXMLNode();
}

TXMLNode TMappings2::FindProtocolGroupNode(TXMLBase* document, TXMLNode node) const
{
    return document && node ? TXMLBase::FindChildByDescription(node, Group(Protocol), true, true) : TXMLNode();
}

TXMLNode TMappings2::FindMeshGroupNode(TXMLBase* document, TXMLNode node) const
{
    return document && node ? TXMLBase::FindChildByDescription(node, Group(Mesh), true, true) : TXMLNode();
}

void TMappings2::WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                                      TXMLNode& ownNode)
{
    if (!document || !node)
        return;
    // The group node is found or added even for a shallow write; only the tables depend on deep.
    ownNode = GetProtocolGroupNode(document, node);
    if (!deep)
        return;
    // The order of the tables in the group.
    for (TMappingList* list :
         {static_cast<TMappingList*>(FLegacyIncoming.get()), static_cast<TMappingList*>(FLegacyWrite.get()),
          static_cast<TMappingList*>(FPoll.get()), static_cast<TMappingList*>(FBlockWrite.get()),
          static_cast<TMappingList*>(FBlockRead.get()), static_cast<TMappingList*>(FGatherScatter.get())}) {
        // Receives the node of the list's table, which is not needed here. It is fresh for each
        // list, so no list sees the node of the one before.
        TXMLNode table;
        if (list)
            list->WriteToConfiguration(document, ownNode, deep, version, table);
    }
}

void TMappings2::LoadConfiguration(TXMLBase* document, TXMLNode node, TXMLNode& ownNode, bool deep,
                                   TConfigVersion version)
{
    // When the group is absent, ownNode becomes null and the lists keep the rows they have.
    ownNode = FindProtocolGroupNode(document, node);
    if (ownNode)
        ReadConfiguration(document, ownNode, deep, version);
}

void TMappings2::ReadConfiguration(TXMLBase* document, TXMLNode groupNode, bool deep, TConfigVersion version)
{
    if (!document || !groupNode || !deep)
        return;
    // The mesh lists are in this walk, unlike the one for writing, because the caller chooses the
    // group node. Lists the container does not have are null and skipped.
    for (TMappingList* list :
         {static_cast<TMappingList*>(FLegacyIncoming.get()), static_cast<TMappingList*>(FLegacyWrite.get()),
          static_cast<TMappingList*>(FPoll.get()), static_cast<TMappingList*>(FBlockWrite.get()),
          static_cast<TMappingList*>(FBlockRead.get()), static_cast<TMappingList*>(FGatherScatter.get()),
          static_cast<TMappingList*>(FBlockWriteMesh.get()), static_cast<TMappingList*>(FBlockReadMesh.get()),
          static_cast<TMappingList*>(FGatherScatterMesh.get())}) {
        TXMLNode table;
        if (list)
            list->LoadConfiguration(document, groupNode, table, deep, version);
    }
    // The rows have been replaced as a whole, so the index of the incoming list no longer fits
    // them. Each method here that loads or clears all lists ends with this call.
    if (FLegacyIncoming)
        FLegacyIncoming->InvalidateIndex();
}

void TMappings2::DeleteAllMappings()
{
    TDocumentSaveBatch batch;
    // Takes the last row each time until none is left. Delete hands the removed item over, and
    // reset destroys it at once.
    for (TMappingList* list : Lists())
        while (list->GetCount() > 0)
            list->Delete(list->GetCount() - 1).reset();
    if (FLegacyIncoming)
        FLegacyIncoming->InvalidateIndex();
    batch.Commit();
}

// ---- Project XML -------------------------------------------------------------------------------

void TMappings2::BindDatabaseNode(TXMLBase* document, TXMLNode node)
{
    // The lists look for their elements below the same node, so binding the container moves all of
    // them with it. TakeOverMappings depends on this.
    TObjectBase::BindDatabaseNode(document, node);
    for (TMappingList* list : Lists())
        list->BindDatabaseElement(document, node);
}

void TMappings2::LoadFromDatabase(bool deep)
{
    if (!IsDatabaseBound() || !deep)
        return;
    for (TMappingList* list : Lists())
        list->LoadFromDatabase(true);
    if (FLegacyIncoming)
        FLegacyIncoming->InvalidateIndex();
}

void TMappings2::SaveToDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    TDocumentSaveBatch batch;
    // A deep save lets each list store its rows; a shallow one only saves the document as it
    // stands.
    if (deep) {
        for (TMappingList* list : Lists())
            list->SaveToDatabase(true);
    } else {
        SaveDocumentFile(GetDocument());
    }
    batch.Commit();
}

// ---- Operations over all mappings ---------------------------------------------------------------

void TMappings2::DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    TDocumentSaveBatch batch;
    // The lists are told not to save, so that the document is saved once after the last reset, or
    // not at all when the caller asks for that.
    for (TMappingList* list : ResetLists())
        list->ResetToDefaults(false, skipObserver);
    if (saveFile)
        SaveDocumentFile(GetDocument());
    batch.Commit();
}

void TMappings2::DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    TDocumentSaveBatch batch;
    for (TMappingList* list : ResetLists())
        list->ResetConfigToDefaults(false, skipObserver);
    if (saveFile)
        SaveDocumentFile(GetDocument());
    batch.Commit();
}

bool TMappings2::HasMeshMappingWithoutDestinationID() const
{
    // A container without mesh lists answers false, which makes HandleMessage stop before it does
    // any work on destinations.
    for (const TMappingList* list : MeshLists())
        if (list->HasMappingWithoutDestinationID())
            return true;
    return false;
}

void TMappings2::HandleMessage(TObjectMessage message, IObjectInterface* skipObserver)
{
    if (message.Code == omUnitListAddressesChanged) {
        // Only the unit list of this unit's own project counts. A unit that has no list yet, or a
        // message sent by another list, ends the handling here.
        const auto* ownList = dynamic_cast<const TObjectBasic*>(GetUnits());
        if (!ownList || message.Sender != ownList || !HasMeshMappingWithoutDestinationID())
            return;
        // Spares the walk over all project networks when the changed unit can neither resolve an
        // open destination nor take a possible one away.
        if (!ChangeConcernsDestinations(message.Item))
            return;
        try {
            UpdateMeshDestinationsFromProject();
        } catch (...) {
            // The update may have failed after some lists were done, so the count is renewed
            // before the error goes on to the caller.
            CountUnresolvedDestinations();
            throw;
        }
        CountUnresolvedDestinations();
    } else if (message.Code == omRBXDescriptionChanged) {
        // Passed on unchanged to this container's own observers; other message codes are ignored.
        BroadcastMessage(message, skipObserver);
    }
}

void TMappings2::AddObserverDeep(IObjectInterface* observer, bool recursive)
{
    // Reaches the rows present at the time of the call; a row added later has to get the observer
    // in another way. RemoveObserverDeep needs the same recursive value, or the rows keep an
    // observer that the lists have dropped.
    for (TMappingList* list : Lists()) {
        list->AddObserver(observer);
        if (recursive)
            for (int i = 0; i < list->GetCount(); ++i)
                if (TObjectBasic* item = list->GetItem(i))
                    item->AddObserver(observer);
    }
}

void TMappings2::RemoveObserverDeep(IObjectInterface* observer, bool recursive)
{
    for (TMappingList* list : Lists()) {
        list->RemoveObserver(observer);
        if (recursive)
            for (int i = 0; i < list->GetCount(); ++i)
                if (TObjectBasic* item = list->GetItem(i))
                    item->RemoveObserver(observer);
    }
}

bool TMappings2::UnitAddressChanged(TUnitBase* unit, const QString& oldAddress, const QString& newAddress)
{
    bool changed = false;
    // A unit whose type changed is another unit with its own ID: whatever
    // named the old unit by its ID names the new one.
    if (IsUnitIDRef(oldAddress) && IsUnitIDRef(newAddress) && !IsNoneUnitRef(oldAddress) &&
        !IsNoneUnitRef(newAddress)) {
        // Each list is asked, even after one has reported a change, since any kind of mapping may
        // name the unit by its ID.
        for (TMappingList* list : Lists())
            changed = list->UnitIDChanged(oldAddress, newAddress) || changed;
        return changed;
    }
    // A reference that goes from an ID to a hash or to none concerns the incoming list alone, so
    // the other lists are not asked and keep the old ID.
    if (IsUnitIDRef(oldAddress) && !IsNoneUnitRef(oldAddress) &&
        (IsUnitHashRef(newAddress) || IsNoneUnitRef(newAddress)))
        return FLegacyIncoming && FLegacyIncoming->UnitIDChanged(oldAddress, newAddress);
    // What remains is a change that the two checks above did not take, and it goes to the two
    // legacy lists. The result speaks for the write list only.
    if (FLegacyWrite)
        changed = FLegacyWrite->UnitAddressChanged(unit, oldAddress, newAddress);
    if (FLegacyIncoming)
        FLegacyIncoming->UnitAddressChanged(unit, oldAddress, newAddress);
    return changed;
}

void TMappings2::LinkLegacyWriteMappings()
{
    if (FLegacyWrite)
        FLegacyWrite->LinkAll();
}

void TMappings2::UnlinkLegacyWriteMappings()
{
    if (FLegacyWrite)
        FLegacyWrite->UnlinkAll();
}

void TMappings2::AddRemoteRegisterUsage()
{
    // The three pointers added to the mesh lists may be null, hence the test. Polls and legacy
    // mappings take no part. RemoveRemoteRegisterUsage has to walk the same lists, or usage added
    // here would not be taken back.
    for (TMappingList* list :
         MeshLists() + QList<TMappingList*>{FBlockWrite.get(), FBlockRead.get(), FGatherScatter.get()})
        if (list)
            list->AddRemoteRegisterUsage();
}

void TMappings2::RemoveRemoteRegisterUsage()
{
    for (TMappingList* list :
         MeshLists() + QList<TMappingList*>{FBlockWrite.get(), FBlockRead.get(), FGatherScatter.get()})
        if (list)
            list->RemoveRemoteRegisterUsage();
}

bool TMappings2::UpdateAllRoutes()
{
    bool changed = false;
    // The mesh lists are not in this walk. The call stands left of the ||, so each list resolves
    // its routes even after a change was found.
    for (TMappingList* list :
         {static_cast<TMappingList*>(FLegacyWrite.get()), static_cast<TMappingList*>(FLegacyIncoming.get()),
          static_cast<TMappingList*>(FPoll.get()), static_cast<TMappingList*>(FBlockWrite.get()),
          static_cast<TMappingList*>(FBlockRead.get()), static_cast<TMappingList*>(FGatherScatter.get())})
        if (list)
            changed = list->UpdateRoutes() || changed;
    return changed;
}

void TMappings2::DeleteMappingsOfUnit(const TUnitBase* unit)
{
    // A legacy incoming mapping is its sender's: a mapping of a third unit
    // through the unit moves its link off the unit, and what no sender
    // holds is named by the unit's address once the unit has gone.
    for (TMappingList* list :
         {static_cast<TMappingList*>(FLegacyWrite.get()), static_cast<TMappingList*>(FPoll.get()),
          static_cast<TMappingList*>(FBlockWrite.get()), static_cast<TMappingList*>(FBlockRead.get()),
          static_cast<TMappingList*>(FGatherScatter.get())})
        if (list)
            list->DeleteMappingsOfUnit(unit);
}

namespace {

// Declared early because the legacy writes below need it, while its definition stands with the
// other retype rules further down.
bool TakesRepeater(int kind, const TUnit& retyped);

// The loss of a mapping of the list: it goes with its links, found again
// first (deleting another may have moved it, or taken it along).
TRetypeLoss ListLoss(const QString& text, TMappingList* list, const TMapping2* mapping)
{
    // The action keeps the list as a plain pointer, so the container must outlive the loss. A
    // mapping that is no longer in the list gives a negative index, and nothing is deleted.
    return {text, [list, mapping] {
                if (const int index = list->IndexOf(mapping); index >= 0)
                    list->DeleteAt(index, true, true, nullptr);
            }};
}

} // namespace

QList<TRetypeLoss> TMappings2::LegacyWritesLostByRetype(const TUnit& old, const TUnit& retyped) const
{
    QList<TRetypeLoss> losses;
    TMappingsV1Write* writes = FLegacyWrite.get();
    const TUnit* owner = GetUnit();
    for (int i = 0; writes && i < writes->GetCount(); ++i) {
        TMappingV1Write* mapping = writes->Write(i);
        if (!mapping)
            continue;
        // A write relayed through the unit goes when the new type cannot
        // relay, as it goes when the unit is deleted.
        const bool destination = mapping->GetDestinationText() == old.GetUnitID();
        // Two separate reasons lose a write: it ends at the unit and the new type lacks the remote
        // register it names, or it passes through the unit and the new type cannot relay. A write
        // that does neither stays.
        const bool lost = (destination && !RetypedUnitHasIO(old, retyped, mapping->GetRegRemoteText(), false)) ||
                          (mapping->RepeaterUsesUnit(&old) && !TakesRepeater(mk2LegacyWrite, retyped));
        if (!lost)
            continue;
        // A write to the retyped unit is described with the old unit, so the text shows the name
        // and captions from before the change.
        const TUnit* to = destination ? &old : mapping->GetDestinationUnit();
        const QString remote = mapping->GetRegRemoteText();
        const ILegacyIOList* io = to ? to->GetInputOutputs() : nullptr;
        // Only a reference by ID is translated into a caption; without one the stored text is
        // shown. Owner Hall, register 12, unit Pump and caption Relay 1 give "Hall: Register 12 to
        // Pump Relay 1".
        const QString caption = io && IsIDRef(remote) ? io->GetDisplayCaptionOfName(remote) : QString();
        const QString text = (owner ? owner->GetUnitName() : QString()) + QStringLiteral(": Register ") +
                             QString::number(mapping->GetRegLocal()) + QStringLiteral(" to ") +
                             (to ? to->GetUnitName() : mapping->GetDestinationText()) + u' ' +
                             (caption.isEmpty() ? remote : caption);
        losses.append(ListLoss(text, writes, mapping));
    }
    return losses;
}

bool TMappings2::CanBeTakenOverBy(const TMappings2& other) const
{
    // Compares the exact classes of the two objects, so a protocol container does not take over
    // from a mesh one, and a derived class does not match its base.
    return typeid(*this) == typeid(other);
}

namespace {

// The line that names a mapping of the owner in a question.
QString LossText(const TUnit* owner, const TMapping2& mapping)
{
    // Empty parts are left out together with their joining words. Owner Hall, name Heat and
    // destination Pump give "Hall: ", the kind text, then " 'Heat' to Pump"; without name and
    // destination the line ends after the kind.
    QString text =
        (owner ? owner->GetUnitName() : QString()) + QStringLiteral(": ") + MappingKindText(mapping.GetKind());
    if (!mapping.GetName().isEmpty())
        text += QStringLiteral(" '") + mapping.GetName() + u'\'';
    const TUnit* destination = mapping.GetDestinationUnit();
    const QString to = destination ? destination->GetUnitName() : mapping.GetDestinationText();
    if (!to.isEmpty())
        text += QStringLiteral(" to ") + to;
    return text;
}

bool HasN8RegisterMap(const TUnit& unit)
{
    // The cast away from const is needed only to call AsUnitN8Class; the unit is not changed. An
    // N8 unit without IOs counts as having no N8 register map.
    const TUnitN8Class* n8 = TUnitN8Class::AsUnitN8Class(const_cast<TUnit*>(&unit));
    return n8 && n8->GetIOs();
}

// Whether `retyped`, taking the place of `old`, stands for it as the
// destination of a mapping of the kind: as the mapping dialog filters its
// destinations, and for the register-moving kinds with the old unit's kind
// of register map.
bool TakesDestination(int kind, const TUnit& old, const TUnit& retyped)
{
    const bool reachable = !retyped.IsReceiveOnly() && !retyped.HasNoOutputs() && !retyped.IsBroadcastGroup();
    switch (kind) {
    case mk2Poll:
        return reachable;
    case mk2BlockWrite:
    case mk2GatherScatter:
    case mk2BlockRead: {
        // The registers the mapping names are the old unit's kind of
        // register map: an N8's, or that of a unit of another family.
        const bool offered =
            retyped.SupportsBlockMappings() && !retyped.HasNoOutputs() && (kind != mk2BlockRead || reachable);
        // Both units must have an N8 register map, or neither. Going from an N8 to another family,
        // or back, loses the mapping even if the new type supports block mappings.
        return offered && HasN8RegisterMap(old) == HasN8RegisterMap(retyped);
    }
    default:
        return true;
    }
}

// The same for a repeater of a mapping of the kind: the legacy writes and
// the polls take any unit that relays, the others one that takes block
// mappings.
bool TakesRepeater(int kind, const TUnit& retyped)
{
    return !retyped.IsReceiveOnly() && !retyped.HasNoOutputs() && !retyped.IsBroadcastGroup() &&
           (kind == mk2Poll || kind == mk2LegacyWrite || retyped.SupportsBlockMappings());
}

} // namespace

QList<TRetypeLoss> TMappings2::OwnMappingsLostByRetype() const
{
    QList<TRetypeLoss> losses;
    for (TMappingList* list : Lists()) {
        if (list == FLegacyIncoming.get())
            continue;
        // The stored action is empty, so these losses only name the mappings for the question;
        // running them deletes nothing.
        for (int i = 0; i < list->GetCount(); ++i)
            if (const TMapping2* mapping = list->Mapping(i))
                losses.append({LossText(GetUnit(), *mapping), [] {}});
    }
    return losses;
}

QList<TRetypeLoss> TMappings2::PeerMappingsLostByRetype(const TUnit& old, const TUnit& retyped) const
{
    QList<TRetypeLoss> losses;
    for (TMappingList* list :
         {static_cast<TMappingList*>(FBlockWrite.get()), static_cast<TMappingList*>(FBlockRead.get()),
          static_cast<TMappingList*>(FGatherScatter.get()), static_cast<TMappingList*>(FPoll.get())}) {
        for (int i = 0; list && i < list->GetCount(); ++i) {
            TMapping2* mapping = list->Mapping(i);
            if (!mapping)
                continue;
            const int kind = mapping->GetKind();
            const bool destination = mapping->GetDestinationText() == old.GetUnitID();
            const bool repeater = mapping->RepeaterUsesUnit(&old);
            // A mapping stays when the new type can fill each role the old unit has in it. A unit
            // that is only the repeater of a poll is judged by TakesRepeater alone, and a mapping
            // that does not use the unit passes both tests.
            if ((!destination || TakesDestination(kind, old, retyped)) && (!repeater || TakesRepeater(kind, retyped)))
                continue;
            losses.append(ListLoss(LossText(GetUnit(), *mapping), list, mapping));
        }
    }
    return losses;
}

void TMappings2::MarkRegistersUsedAt(const TUnit& destination)
{
    const TMapping2::TDestinationsFound destinations;
    // Covers all lists, polls and legacy ones included, but only mappings whose destination is
    // this very unit object. Both kinds of block read are passed over.
    for (TMappingList* list : Lists())
        for (int i = 0; list && i < list->GetCount(); ++i)
            if (TMapping2* mapping = list->Mapping(i); mapping && mapping->GetKind() != mk2BlockRead &&
                                                       mapping->GetKind() != mk2BlockReadMesh &&
                                                       mapping->GetDestinationUnit() == &destination)
                mapping->AddRemoteUsage();
}

void TMappings2::FollowRegisterMarks()
{
    const TMapping2::TDestinationsFound destinations;
    for (TMappingList* list : Lists())
        for (int i = 0; i < list->GetCount(); ++i)
            if (TMapping2* mapping = list->Mapping(i)) {
                // The mapping follows its marks first, and only then does a linked legacy write
                // renew its reference at the destination. Writes that are not linked get no
                // reference here.
                mapping->FollowRegisterMarks();
                if (auto* write = TMappingV1Write::AsMappingV1Write(mapping); write && write->IsLinked())
                    write->LinkDestinationReference();
            }
}

void TMappings2::TakeOverMappings(const TMappings2& old)
{
    TXMLBase* document = GetDocument();
    // Both containers must be bound within the same document, because the nodes of one are about
    // to be bound to the other.
    if (!old.CanBeTakenOverBy(*this) || !old.IsDatabaseBound() || !IsDatabaseBound() || old.GetDocument() != document)
        return;
    // The lists read what the old unit stored, then store it as their own.
    const TXMLNode own = GetDatabaseNode();
    // The container's own node was remembered above, since this call replaces it for the container
    // and all its lists.
    BindDatabaseNode(document, old.GetDatabaseNode());
    LoadFromDatabase(true);
    // Must come before the save, which would otherwise store the rows in the old unit's node
    // again.
    BindDatabaseNode(document, own);
    SaveToDatabase(true);
}

bool TMappings2::UsesUnit(const TUnitBase* unit) const
{
    // Asks the same lists as DeleteMappingsOfUnit and by the same test, so true means that
    // deleting would find at least one mapping.
    for (const TMappingList* list :
         {static_cast<TMappingList*>(FLegacyWrite.get()), static_cast<TMappingList*>(FPoll.get()),
          static_cast<TMappingList*>(FBlockWrite.get()), static_cast<TMappingList*>(FBlockRead.get()),
          static_cast<TMappingList*>(FGatherScatter.get())})
        if (list && list->UsesUnit(unit))
            return true;
    return false;
}

bool TMappings2::FindLegacyWriteMapping(const QString& destination, const QString& destinationIO,
                                        const QStringList& path) const
{
    // The search gives a row index, so 0 is a hit and only a negative value means that nothing was
    // found.
    return FLegacyWrite && FLegacyWrite->FindMatching(destination, destinationIO, path) >= 0;
}

bool TMappings2::FindLegacyWriteMappingByDestination(const QString& destination, const QStringList& path) const
{
    return FLegacyWrite && FLegacyWrite->FindByDestinationAndPath(0, destination, path) >= 0;
}

bool TMappings2::FindLegacyWriteMappingByRoute(const QString& destination, const QString& destinationIO,
                                               const QStringList& repeaters) const
{
    QStringList path;
    // The first empty entry or "-1" ends the route, and what follows is ignored: 5, 7, -1, 9
    // searches for the path 5, 7.
    for (const QString& repeater : repeaters) {
        if (repeater.isEmpty() || repeater == QLatin1String("-1"))
            break;
        path.append(repeater);
    }
    return FindLegacyWriteMapping(destination, destinationIO, path);
}

QList<int> TMappings2::GetIncomingSourceAddresses() const
{
    return FLegacyIncoming ? FLegacyIncoming->GetVirtualAddresses() : QList<int>();
}

void TMappings2::ReleaseLegacyLinks(bool detach)
{
    // The two steps stand in separate try blocks, so that a failure to release the links does not
    // keep the register usage from being removed. No exception leaves this method. Without a
    // legacy write list, either value of detach does nothing in the first step.
    try {
        if (detach && FLegacyWrite)
            FLegacyWrite->DetachAll();
        else
            UnlinkLegacyWriteMappings();
    } catch (...) {
    }
    try {
        RemoveRemoteRegisterUsage();
    } catch (...) {
    }
}

// ---- Mesh destinations -----------------------------------------------------------------------------

void TMappings2::SetUnresolvedDestinationCount(int count)
{
    // Stored before the broadcast, so an observer that asks for the count in response gets the new
    // one. The message goes out even when the number is the same as before.
    FUnresolvedCount = count;
    BroadcastMessage(InitObjectMessage(omUnresolvedDestinationsChanged, this), nullptr);
}

bool TMappings2::BuildDestinationTranslation(std::unique_ptr<TIPAddressToNetworkDeviceTranslation>& translation)
{
    translation.reset();
    const TUnit* unit = GetUnit();
    // False means that there is no unit or no unit list, and the translation is then null. When
    // nothing is unresolved the result is true with an empty translation.
    if (!unit || !unit->GetUnitList())
        return false;
    translation = std::make_unique<TIPAddressToNetworkDeviceTranslation>();
    TIPAddressList addresses;
    for (const TMappingList* list : MeshLists())
        list->CollectUnresolvedDestinationIPs(addresses);
    // The project networks are gathered only when there is an address to look for. The order
    // matters: addresses first, then the devices that may match them, then the removal of what
    // found no match.
    if (addresses.Count() > 0) {
        translation->AddAddressList(addresses);
        translation->AddDevices(ProjectNetworkList(unit).Networks());
        translation->RemoveUnmatched();
    }
    return true;
}

int TMappings2::CountUnresolvedDestinations() const
{
    auto* self = const_cast<TMappings2*>(this);
    std::unique_ptr<TIPAddressToNetworkDeviceTranslation> translation;
    // Cleared first, so that an early return or an exception leaves ChangeConcernsDestinations
    // answering true instead of trusting an outdated set.
    FCandidatesKnown = false;
    if (!self->BuildDestinationTranslation(translation))
        return FUnresolvedCount;
    FCountedIPs = UnresolvedDestinationIPs();
    FCandidateUnits.clear();
    const TNetworkList networks = FCountedIPs.isEmpty() ? TNetworkList() : ProjectNetworkList(GetUnit());
    // A candidate is a unit with a network at one of the open addresses. Without open addresses
    // the list is empty and the project is not searched.
    for (const TNetwork* network : networks.Networks())
        if (network && FCountedIPs.contains(network->GetIPAddress()))
            FCandidateUnits.insert(network->GetUnit());
    FCandidatesKnown = true;
    // The number made known is what is left of the translation after unmatched entries were
    // removed, not the size of FCountedIPs. The sets are complete by now, so a message that
    // arrives during the broadcast can already use them.
    self->SetUnresolvedDestinationCount(translation->Count());
    return FUnresolvedCount;
}

QSet<quint32> TMappings2::UnresolvedDestinationIPs() const
{
    TIPAddressList addresses;
    for (const TMappingList* list : MeshLists())
        list->CollectUnresolvedDestinationIPs(addresses);
    // As a set, two mappings to the same address count once and the row order does not matter,
    // which lets ChangeConcernsDestinations compare it with the earlier one.
    QSet<quint32> set;
    for (int i = 0; i < addresses.Count(); ++i)
        set.insert(addresses.Items(i));
    return set;
}

bool TMappings2::ChangeConcernsDestinations(const TObjectBasic* changed) const
{
    const auto* unit = dynamic_cast<const TUnitBase*>(changed);
    // Without a valid count, or when the changed object is not a unit, nothing can be ruled out,
    // so the change is taken to matter.
    if (!FCandidatesKnown || !unit)
        return true;
    // A candidate matters whatever its addresses are now, since it may just have lost the one that
    // matched.
    if (FCandidateUnits.contains(unit))
        return true;
    const QSet<quint32> addresses = UnresolvedDestinationIPs();
    // The mappings themselves have changed since the last count, so the remembered candidates no
    // longer fit.
    if (addresses != FCountedIPs)
        return true;
    // A unit that was no candidate matters once it has taken on an open address.
    for (const IUnitNetwork* network : unit->GetNetworkList())
        if (network && addresses.contains(network->GetIPAddress()))
            return true;
    return false;
}

int TMappings2::SelectDestinationDevices(QObject* owner)
{
    std::unique_ptr<TIPAddressToNetworkDeviceTranslation> translation;
    if (!BuildDestinationTranslation(translation))
        return 2;
    if (!translation)
        return 0;
    int unresolved = translation->Count();
    // Stays 1 when there is nothing to choose, so no dialog is shown. A missing dialog gives 2,
    // like a missing unit.
    int result = 1;
    if (unresolved > 0) {
        const TTranslationDialog& dialog = N8ViewClasses().SelectDestinationDevices;
        result = dialog ? dialog(owner, *translation) : 2;
        if (result == 1) {
            // With 5 entries of which 3 were selected, before is 5, 3 remain and unresolved
            // becomes 2. If the dialog returns anything but 1, unresolved keeps the full count and
            // no mapping is touched.
            const int before = translation->Count();
            translation->RemoveUnselected();
            unresolved = before - translation->Count();
            if (translation->Count() > 0) {
                TDocumentSaveBatch batch;
                // The lists do not save on their own; the document is saved once after all of
                // them.
                for (TMappingList* list : MeshLists())
                    list->ApplyDestinationTranslation(*translation, false);
                SaveDocumentFile(GetDocument());
                batch.Commit();
            }
        }
    }
    SetUnresolvedDestinationCount(unresolved);
    return result;
}

void TMappings2::UpdateMeshDestinations(const TNetworkList& networks)
{
    const QList<TMappingList*> lists = MeshLists();
    // Returns before the save, so a container without mesh lists does not write the document.
    if (lists.isEmpty())
        return;
    TDocumentSaveBatch batch;
    for (TMappingList* list : lists)
        list->UpdateMeshDestinations(networks, false);
    SaveDocumentFile(GetDocument());
    batch.Commit();
}

void TMappings2::UpdateMeshDestinationsFromUnit()
{
    TNetworkList networks;
    // Offers only this unit's own networks; entries that are no TNetwork are skipped. Without a
    // unit the list stays empty but the pass still runs. The project variant below offers the
    // networks of the whole project.
    if (const TUnit* unit = GetUnit())
        for (IUnitNetwork* network : unit->GetNetworkList())
            if (auto* typed = dynamic_cast<TNetwork*>(network))
                networks.Add(typed);
    UpdateMeshDestinations(networks);
}

void TMappings2::UpdateMeshDestinationsFromProject()
{
    UpdateMeshDestinations(ProjectNetworkList(GetUnit()));
}

void TMappings2::AddTreeNodes(QObject* itemOwner, IViewTree* tree, TTreeNode* unitNode)
{
    TObjectBase::AddTreeNode(itemOwner, tree, unitNode);
}

// ---- The containers of the units --------------------------------------------------------------------

TMappingsN8::TMappingsN8(IObjectInterface* ownerUnit) : TMappings2(ownerUnit, Protocol)
{
    // The mesh members stay null, so MeshLists() is empty and the operations on mesh destinations
    // find nothing to do.
    FBlockWrite = std::make_unique<TMappingsBlockWrite>(this);
    FBlockRead = std::make_unique<TMappingsBlockRead>(this);
    FGatherScatter = std::make_unique<TMappingsGatherScatter>(this);
    FLegacyIncoming = std::make_unique<TMappingsV1Incoming>(this);
    FLegacyWrite = std::make_unique<TMappingsV1Write>(this);
    FPoll = std::make_unique<TMappingsPoll>(this);
}

TMappingsN8M::TMappingsN8M(IObjectInterface* ownerUnit) : TMappings2(ownerUnit, Mesh)
{
    // The protocol and legacy members stay null: Lists(), MeshLists() and ResetLists() all give
    // these three, and the legacy searches answer false.
    FBlockWriteMesh = std::make_unique<TMappingsBlockWriteMesh>(this);
    FBlockReadMesh = std::make_unique<TMappingsBlockReadMesh>(this);
    FGatherScatterMesh = std::make_unique<TMappingsGatherScatterMesh>(this);
}
