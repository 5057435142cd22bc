// The mapping-list operations of a 240-C kind gateway: its mappings live in
// remote routes rather than in one flat list.
#include "legacy/image240c/Maps240c.h"

#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/ReferenceTexts.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/mappings/RouteHelpers.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigBinFile.h"
#include "project/unitlist/UnitGoing.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

namespace {

// StoredConfigType() joins this name straight onto the project folder text and adds no separator
// of its own.
const QString RecordFileName = QStringLiteral("UserCfg.bin");

using image240c::Units;

// A propagation runs once at a time, for all gateways.
class TGuard
{
public:
    // FEntered takes the flag's old state before the body raises the flag. With the flag down, the
    // first guard gets FEntered = true; a second one made while the first lives gets false, and
    // its caller must return.
    explicit TGuard(bool& flag) : FFlag(flag), FEntered(!flag) { FFlag = true; }
    ~TGuard()
    {
        // Only the guard that raised the flag lowers it. If a nested guard did so too, the
        // propagation would be open again while the outer loop is still running.
        if (FEntered)
            FFlag = false;
    }
    // A copy would lower the flag in its own destructor, while the original guard still counts on
    // it being up.
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;
    bool Entered() const { return FEntered; }

private:
    bool& FFlag;
    bool FEntered;
};

// Each kind of propagation has its own flag, so a running startup poll propagation does not hold
// back one for timers.
bool GStartupPropagating = false;
bool GCommsFailPropagating = false;
bool GTimerPropagating = false;

// Compares address texts, not the references as written, so a unit named in two different ways
// still matches when AddressTextOf() gives the same text for both.
bool ReferencesByAddress(const TMapping& mapping, const QString& addressText)
{
    // NoneRef names no unit. Without this test, a mapping whose unset hop also reads as NoneRef
    // would count as a reference.
    if (addressText == NoneRef)
        return false;
    if (AddressTextOf(mapping.GetDestinationUnitRef()) == addressText)
        return true;
    // Repeater positions count from 1, so the loop includes RepeaterCount itself.
    for (int position = 1; position <= TMapping::RepeaterCount; ++position)
        if (AddressTextOf(mapping.GetRepeater(position)) == addressText)
            return true;
    return false;
}

} // namespace

// ---- Loading ------------------------------------------------------------------------------------

void TMaps240c::LoadMappings()
{
    // No rows are read here. Remotes arrive through LoadRemoteRow() and mappings through
    // TakeImageMappingRow(), and a mapping is taken only if its remote is already in the list.
    ClearTables();
    PlaceholderIndex();
}

void TMaps240c::LoadRemoteRow(const TRmts240cRecord& record)
{
    AppendRemote(TRmt240c::Create(false, *this, record));
}

// Adds the row as well as testing it: the mapping goes under the remote whose ID is in row.REMOTE.
// False means that no such remote is loaded here and nothing was added.
bool TMaps240c::HasMapRecord(const TMaps240cRecord& row)
{
    TRmt240c* remote = FindRemoteByID(row.REMOTE);
    if (!remote)
        return false;
    remote->AddMap(TMap240c::Create(false, *remote, row));
    return true;
}

bool TMaps240c::TakeImageMappingRow(const TMaps240cRecord& record)
{
    return HasMapRecord(record);
}

// ---- Adding and deleting ----------------------------------------------------------------------------

int TMaps240c::Count() const
{
    // The sum covers the placeholder too, so mappings without a real route are counted.
    int count = 0;
    for (const auto& remote : FRemotes)
        count += remote->Count();
    return count;
}

// The index runs over the mappings of all remotes as one flat list, built afresh for each call. It
// therefore holds only until a mapping or a remote is added, moved or removed. Outside the range
// the result is nullptr.
TMapping* TMaps240c::MappingAt(int index) const
{
    const QList<TMap240c*> mappings = AllMappings();
    return index >= 0 && index < mappings.size() ? mappings.at(index) : nullptr;
}

// A new mapping has no route yet, so it starts under the placeholder remote as an "OP" mapping.
// The text argument is not used.
TMap240c* TMaps240c::AddNewMapping(int rowNumber, const QString&)
{
    TRmt240c* placeholder = Placeholder();
    TMaps240cRecord record;
    record.RecordNumber = rowNumber;
    record.TYPE = QStringLiteral("OP");
    return placeholder->AddMap(TMap240c::Create(true, *placeholder, record));
}

// The view's current count serves as the row number, so the mapping is numbered after the rows
// already shown. The row returned is read back from the mapping once the view has taken it.
int TMaps240c::AddNewMappingToView(ILegacyListView& view, const QString& sourceUnit)
{
    TMap240c* mapping = AddNewMapping(view.Count(), sourceUnit);
    mapping->AddToListView(view);
    return mapping->GetListRow();
}

// The tests come before anything is created, so a nullptr result leaves the list as it was. Four
// repeaters pass, five are refused, and so is a gateway that is not a project unit.
TMap240c* TMaps240c::AddMappingFromValues(TMappingKind kind, const QString& sourceIOName, const QStringList& repeaters,
                                          const QString& ignoredText, const QString& destinationRef,
                                          const QString& destinationIOName, bool invert, bool acknowledge)
{
    if (repeaters.size() > 4 || !GetUnit().IsProjectUnit())
        return nullptr;
    const QString ownerID = GetUnit().GetUnitID();
    TMap240c* mapping = AddNewMapping(RemoteCount(), ownerID);
    mapping->AssignValues(kind, ownerID, sourceIOName, repeaters, ignoredText, destinationRef, destinationIOName,
                          invert, acknowledge);
    return mapping;
}

TMapping* TMaps240c::AddIOMapping(const QString& sourceIOName, const QStringList& repeaters,
                                  const QString& destinationRef, const QString& destinationIOName, bool invert)
{
    // The source name must resolve to a location from 0 to LocationCount - 1; otherwise no mapping
    // is made.
    const int location = HashRefToAddress(sourceIOName);
    if (location < 0 || location >= LocationCount)
        return nullptr;
    const TUnits* units = Units();
    // Acknowledgement is turned off only for a destination known to be receive-only. Without a
    // units list nothing is known, and it stays on.
    const bool acknowledge = !(units && units->IsReceiveOnlyByID(destinationRef));
    return AddMappingFromValues(TMappingKind::OP, sourceIOName, repeaters, QString(), destinationRef, destinationIOName,
                                invert, acknowledge);
}

void TMaps240c::DeleteMappingByID(const QString& id)
{
    for (const auto& remote : FRemotes)
        if (remote->DeleteMapByID(id)) {
            // Dropping the remote changes FRemotes, which this loop is walking, so the method must
            // return at once and not go on to the next remote.
            DropEmptyRemote(remote.get());
            return;
        }
}

void TMaps240c::DeleteMappingByRow(int row)
{
    for (const auto& remote : FRemotes)
        if (remote->DeleteMapByRow(row)) {
            // As in DeleteMappingByID(), the loop must not continue after this call, because
            // FRemotes may have lost an element.
            DropEmptyRemote(remote.get());
            return;
        }
}

void TMaps240c::DeleteAllMappings(bool releaseLinks)
{
    // Goes from the last remote to the first, so that taking one out does not shift those still to
    // be visited.
    for (int i = RemoteCount() - 1; i >= 0; --i) {
        // Emptying one remote may cost the list more than one entry; an index now past the end is
        // skipped.
        if (i >= RemoteCount())
            continue;
        TRmt240c* remote = Remote(i);
        remote->DeleteAllMaps(releaseLinks);
        // The placeholder is emptied like the others but stays in the list, since
        // DropEmptyRemote() refuses it.
        DropEmptyRemote(remote);
    }
    // Releasing the links also empties the gateway's own images, the configuration and the block
    // mappings; without it they keep their entries.
    if (releaseLinks) {
        if (FGatewayConfig)
            FGatewayConfig->GetImage().ClearEntries();
        if (FBlockMappings)
            FBlockMappings->GetImage().ClearEntries();
    }
}

// Takes a remote out once it has no data mappings left, and returns true only if it did. The
// placeholder is always kept, because AddNewMapping() needs it.
bool TMaps240c::DropEmptyRemote(TRmt240c* remote)
{
    if (!remote || remote->IsPlaceholder() || remote->HasDataMappings())
        return false;
    // Only a remote that is in FRemotes may be taken out; the comparison is by pointer, not by
    // route.
    if (std::none_of(FRemotes.begin(), FRemotes.end(), [remote](const auto& item) { return item.get() == remote; }))
        return false;
    // HasDataMappings() being false does not mean the remote is empty, so whatever mappings remain
    // go before its row does.
    remote->DeleteAllMaps(false);
    // Read before TakeRemote(), after which the remote must no longer be used.
    const QString address = AddressTextOf(remote->Row().T240CADDR);
    remote->DeleteRow();
    TakeRemote(remote);
    // Several remotes can share one gateway address, so the unit gives it up only when no
    // remaining remote has it. This search must follow TakeRemote(), or it would find the remote
    // being dropped.
    if (!address.isEmpty() && !FindRemoteByGatewayAddress(address))
        if (IUnitAddresses* addresses = GetUnit().GetAddresses())
            addresses->RemoveAddressText(address);
    return true;
}

void TMaps240c::RemoveUnitFromRemotes(const QString& id, TUnit* unit)
{
    for (const auto& remote : FRemotes)
        if (remote->DeleteMapByID(id)) {
            // A route that names the unit by its ID is changed to name it by address, so a unit
            // with address text 12 becomes "#12". This comes before DropEmptyRemote(), which may
            // take the remote away.
            if (unit && unit->IsProjectUnit() && remote->Row().REMOTEADDR == unit->GetUnitID()) {
                TRmts240cRecord row = remote->Row();
                row.REMOTEADDR = QStringLiteral("#") + unit->GetAddressText();
                remote->SetRouteFields(row);
            }
            DropEmptyRemote(remote.get());
            return;
        }
}

void TMaps240c::ReplaceUnitInRoutes(const QString& id, const QString& reference)
{
    for (TRmt240c* remote : RealRemotes())
        remote->ReplaceUnitReference(id, reference);
}

// ---- Propagations -------------------------------------------------------------------------------------

void TMaps240c::PropagateStartupPoll(TRmt240c* remote)
{
    // If a SetStartupPoll() call below leads back here, the inner call finds the flag up and
    // returns, so the change does not go round in circles.
    TGuard guard(GStartupPropagating);
    if (!guard.Entered() || remote->IsPlaceholder())
        return;
    int index = 0;
    // The search moves index to the remote it found, and the step at the end of the loop goes past
    // it. With matches at 2 and 5, index runs 0, 2, 3, 5, 6. Without that step the same match
    // would come up for ever.
    while (FindRemoteMatching(remote->Row(), false, index)) {
        TRmt240c* other = Remote(index);
        // Remotes that already agree are left alone, so they are not set again for nothing.
        if (other != remote && other->IsStartupPollWanted() != remote->IsStartupPollWanted())
            other->SetStartupPoll(remote->IsStartupPollWanted());
        ++index;
    }
}

void TMaps240c::PropagateCommsFailPoll(TRmt240c* remote)
{
    TGuard guard(GCommsFailPropagating);
    if (!guard.Entered() || remote->IsPlaceholder())
        return;
    int index = 0;
    // Walks the matching remotes in the same way as PropagateStartupPoll(), with index moved past
    // each match.
    while (FindRemoteMatching(remote->Row(), false, index)) {
        TRmt240c* other = Remote(index);
        if (other != remote && other->IsCommsFailPollWanted() != remote->IsCommsFailPollWanted())
            other->SetCommsFailPoll(remote->IsCommsFailPollWanted());
        ++index;
    }
}

void TMaps240c::PropagateTimer(TMap240c* mapping)
{
    TGuard guard(GTimerPropagating);
    if (!guard.Entered())
        return;
    const auto found = FByLocation.constFind(mapping->GetImageLocationText());
    if (found == FByLocation.constEnd())
        return;
    // Loops over a copy of the list, so a SetTimer() that changes FByLocation cannot upset the
    // iteration.
    const QList<TMap240c*> others = *found;
    for (TMap240c* other : others)
        other->SetTimer(mapping->GetTimer());
}

int TMaps240c::CountNoAckRemotes() const
{
    // Receive-only remotes are left out of the count; AddIOMapping() turns acknowledgement off for
    // such destinations in any case.
    int count = 0;
    for (const TRmt240c* remote : RealRemotes())
        if (remote->GetNoAck() && !remote->IsReceiveOnlyRemote())
            ++count;
    return count;
}

// ---- Finding -------------------------------------------------------------------------------------------

TMap240c* TMaps240c::FindByRoute(const QString& destination, const QString& destinationIO, const QString& r1,
                                 const QString& r2, const QString& r3, const QString& r4) const
{
    // The first mapping that agrees in destination, IO name and all four hops wins. A shorter
    // route must be given with NoneRef in its unused hops, as HasMappingOnRoute() does.
    for (const TRmt240c* remote : RealRemotes())
        for (const auto& mapping : remote->Items())
            if (SameUnitRef(mapping->GetDestinationUnitRef(), destination) &&
                mapping->GetDestinationIOName() == destinationIO && SameUnitRef(mapping->GetRepeater(1), r1) &&
                SameUnitRef(mapping->GetRepeater(2), r2) && SameUnitRef(mapping->GetRepeater(3), r3) &&
                SameUnitRef(mapping->GetRepeater(4), r4))
                return mapping.get();
    return nullptr;
}

TRmt240c* TMaps240c::FindByDestinationAndPath(const QString& destinationRef, const QStringList& path) const
{
    for (const auto& remote : FRemotes)
        if (remote->MatchesDestinationAndPath(destinationRef, path))
            return remote.get();
    return nullptr;
}

TRmt240c* TMaps240c::FindByDestinationAddressAndPath(int address, const QStringList& path, int& index, int start) const
{
    // A negative start counts as 0. On success index is the position found, so a caller can go on
    // from index + 1; on failure it is -1 and the result is nullptr.
    for (int i = std::max(start, 0); i < RemoteCount(); ++i)
        if (Remote(i)->MatchesDestinationAddressAndPath(address, path, true)) {
            index = i;
            return Remote(i);
        }
    index = -1;
    return nullptr;
}

bool TMaps240c::ReferencesUnitText(const QString& reference) const
{
    const QString address = AddressTextOf(reference);
    for (const TRmt240c* remote : RealRemotes())
        for (const auto& mapping : remote->Items())
            if (mapping->IsOutputMapping240c() && ReferencesByAddress(*mapping, address))
                return true;
    return false;
}

bool TMaps240c::FindMappingReferencingUnit(const TUnit* unit, TMap240c*& mapping) const
{
    // Cleared first, so the caller has nullptr whenever the result is false.
    mapping = nullptr;
    if (!unit)
        return false;
    for (const auto& remote : FRemotes)
        for (const auto& item : remote->Items()) {
            if (!item->IsOutputMapping240c())
                continue;
            bool found = false;
            // A unit without a radio address is matched by its ID alone. For others the address
            // texts are compared, which also finds a destination written as an address, and
            // NoneRef is ruled out so that two unset addresses do not match.
            if (!unit->HasRadioAddress())
                found = item->GetDestinationUnitRef() == unit->GetUnitID();
            else
                found = AddressTextOf(item->GetDestinationUnitRef()) == unit->GetAddressText() &&
                        unit->GetAddressText() != NoneRef;
            // Repeaters are compared with the unit's ID as written, unlike in
            // ReferencesByAddress(), which goes by address text.
            for (int position = 1; !found && position <= TMapping::RepeaterCount; ++position)
                found = item->GetRepeater(position) == unit->GetUnitID();
            if (found) {
                mapping = item.get();
                return true;
            }
        }
    return false;
}

bool TMaps240c::FindMappingReferencingAddress(const QString& addressText, TMap240c*& mapping) const
{
    mapping = nullptr;
    for (const auto& remote : FRemotes)
        for (const auto& item : remote->Items())
            if (item->IsOutputMapping240c() && ReferencesByAddress(*item, addressText)) {
                mapping = item.get();
                return true;
            }
    return false;
}

bool TMaps240c::ReferencesUnit(const TUnit* unit) const
{
    TMap240c* mapping = nullptr;
    return FindMappingReferencingUnit(unit, mapping);
}

bool TMaps240c::ReferencesAddress(int address) const
{
    TMap240c* mapping = nullptr;
    // The search works on text, so the number is turned into plain decimal first.
    return FindMappingReferencingAddress(QString::number(address), mapping);
}

void TMaps240c::RemoveReferencesToUnit(const TUnit* unit)
{
    if (!unit)
        return;
    // A unit can use several addresses; the set decides below whether a mapping ends at this unit
    // or only passes through it.
    const TUnitAddressSet used = unit->GetUsedAddressSet();
    // Each round removes a reference; the bound ends a mapping that keeps one.
    for (int guard = Count() * (TMapping::RepeaterCount + 1) + 1; guard > 0; --guard) {
        // The search starts from the beginning in each round, because the steps below delete or
        // move mappings. The bound allows one destination plus all repeaters for each mapping, and
        // one last round that finds nothing: 2 mappings with 5 repeaters each give 2 * 6 + 1 = 13.
        TMap240c* mapping = nullptr;
        if (!FindMappingReferencingUnit(unit, mapping))
            return;
        // Stays -1 if the destination has no numeric address. The range tests come before
        // used.test(), so the set is never asked about a position it does not have.
        qint32 address = -1;
        if (TryTextToInt(AddressTextOf(mapping->GetDestinationUnitRef()), address) && address >= 0 &&
            address < int(used.size()) && used.test(std::size_t(address))) {
            DeleteMappingByID(mapping->GetID());
        } else {
            // The repeaters are noted before and after the removal, since comparing them is how
            // the code learns whether anything changed. A mapping whose route did change may
            // belong under another remote, hence the Rehome().
            const QStringList before = {mapping->GetRepeater(1), mapping->GetRepeater(2), mapping->GetRepeater(3),
                                        mapping->GetRepeater(4), mapping->GetRepeater(5)};
            mapping->RemoveRepeaterUnitMovingLink(unit);
            const QStringList after = {mapping->GetRepeater(1), mapping->GetRepeater(2), mapping->GetRepeater(3),
                                       mapping->GetRepeater(4), mapping->GetRepeater(5)};
            if (before == after) // a reference the unit's addresses do not name: it goes
                DeleteMappingByID(mapping->GetID());
            else
                mapping->Rehome();
        }
    }
}

bool TMaps240c::HasGatewayDestination() const
{
    // Without a units list no destination can be recognised as a 240-C, and the answer is false.
    const TUnits* units = Units();
    for (const TRmt240c* remote : RealRemotes())
        for (const auto& mapping : remote->Items())
            if (mapping->IsOutputMapping240c() && units && units->IsType240CRef(mapping->GetDestinationUnitRef()))
                return true;
    return false;
}

bool TMaps240c::RemoteTakesChannels(const QString& remoteReference, int channelCount) const
{
    // A remote that is not in the list sets no limit, so any channel count is accepted for it.
    const TRmt240c* remote = FindRemoteByAddress(remoteReference);
    return !remote || remote->TakesChannelCount(channelCount);
}

bool TMaps240c::HasMappingWithPath(const QString& destination, const QStringList& path) const
{
    return FindByDestinationAndPath(destination, path) != nullptr;
}

bool TMaps240c::HasMappingOnRoute(const QString& destinationRef, const QString& destinationIOName,
                                  const QStringList& repeaters) const
{
    // Fills a short route up with NoneRef, as FindByRoute() expects four hops. A list holding only
    // "#3" gives "#3", NoneRef, NoneRef, NoneRef. The positions here count from 0, those of
    // GetRepeater() from 1.
    const auto hop = [&repeaters](int i) { return i < repeaters.size() ? repeaters.at(i) : NoneRef; };
    return FindByRoute(destinationRef, destinationIOName, hop(0), hop(1), hop(2), hop(3)) != nullptr;
}

void TMaps240c::MarkOutputsInUse()
{
    for (TRmt240c* remote : RealRemotes())
        remote->MarkOutputsInUse();
}

void TMaps240c::ResolveAllUnitRefs()
{
    for (TRmt240c* remote : RealRemotes())
        remote->ResolveRemoteRefs();
}

// ---- Views and reports -----------------------------------------------------------------------------------

void TMaps240c::FillListView(ILegacyListView& view)
{
    view.Clear();
    TRmt240c* placeholder = Placeholder();
    // Real routes come first and the placeholder's mappings last, so those without a route stand
    // at the end of the view.
    for (TRmt240c* remote : RealRemotes())
        remote->FillMappingsView(view);
    placeholder->FillMappingsView(view);
    const T240cHost& host = T240cHostSeam().Get();
    // NoteUnlinkedInput() sets this finder. It is called at this moment and may return null, in
    // which case the selection stays where it is.
    if (FRememberedNode && host.SelectNode)
        if (TTreeNode* node = FRememberedNode())
            host.SelectNode(node);
}

void TMaps240c::FillListViewInOrder(ILegacyListView& view, const QList<TMapping*>& ordered)
{
    view.Clear();
    const QList<TMap240c*> mappings = AllMappings();
    // Mappings of another kind or another gateway are passed over; the rest keep the order of the
    // given list.
    for (TMapping* mapping : ordered)
        if (TMap240c* own = TMap240c::AsMap240c(mapping); own && mappings.contains(own))
            own->AddToListView(view);
}

void TMaps240c::FillMappingReport(ILegacyMappingReport& report) const
{
    // A lone placeholder without mappings counts as having none. The report then gets a single
    // "None" row with its other fields blank.
    if (FRemotes.empty() || (RemoteCount() == 1 && Remote(0)->IsPlaceholder() && Remote(0)->Count() == 0)) {
        TMappingReportRow row;
        row.Type = QStringLiteral("None");
        row.SourceIO = row.Invert = row.Destination = row.DestinationIO = QStringLiteral(" ");
        row.Repeaters.fill(QStringLiteral(" "));
        report.SetRowFields(row);
        return;
    }
    for (const auto& remote : FRemotes)
        remote->AddToReport(report);
}

void TMaps240c::NoteUnlinkedInput()
{
    // The notice is given once. The flag stays up until FillLinkMappingsView() finds nothing left
    // to link.
    if (FUnlinkedInputs)
        return;
    const T240cHost& host = T240cHostSeam().Get();
    // The host's hooks may be unset. If the tree cannot take a node, the method returns before
    // raising the flag, so a later call can try again.
    TTreeNode* unitNode = host.UnitNode ? host.UnitNode(&GetUnit()) : nullptr;
    if (!unitNode || !host.AddChildNode)
        return;
    FUnlinkedInputs = true;
    // Noted before the new node is added, so that FillListView() can return to the node that was
    // selected.
    FRememberedNode = host.RememberSelectedNode ? host.RememberSelectedNode() : T240cHost::TNodeFinder();
    host.AddChildNode(unitNode, QStringLiteral("UnKnown Mappings"), 14, 10, this);
    MessageDlg(
        QStringLiteral("The Unit %1 has mappings to it from unknown source inputs.").arg(GetUnit().GetUnitName()) +
            LFCR +
            QStringLiteral("To specify the source inputs read the configuration from the source unit, or use the "
                           "Link Mapping option."),
        TMsgDlgType::mtWarning, mbOK);
}

void TMaps240c::FillLinkMappingsView(ILegacyListView& view)
{
    view.Clear();
    for (TRmt240c* remote : RealRemotes())
        remote->FillLinkView(view);
    if (view.Count() != 0)
        return;
    // Nothing is left to link, so the flag comes down and a later unlinked input can be announced
    // again.
    FUnlinkedInputs = false;
    const T240cHost& host = T240cHostSeam().Get();
    TTreeNode* selected = host.SelectedNode ? host.SelectedNode() : nullptr;
    // The node is removed only if it is the selected one and shows this very list; a selection
    // elsewhere in the tree is left alone.
    if (selected && host.NodeShowsList && host.NodeShowsList(selected, this)) {
        // Looked up before the deletion, so the selection has somewhere to go. After DeleteNode()
        // the selected pointer must not be used.
        TTreeNode* unitNode = host.UnitNode ? host.UnitNode(&GetUnit()) : nullptr;
        if (host.DeleteNode)
            host.DeleteNode(selected);
        if (unitNode) {
            if (host.SelectNode)
                host.SelectNode(unitNode);
            if (host.RefreshNode)
                host.RefreshNode(unitNode);
        }
    }
}

void TMaps240c::FillOutputTimesView(ILegacyListView& view)
{
    view.Clear();
    for (TRmt240c* remote : RealRemotes())
        remote->FillOutputTimesView(view);
}

void TMaps240c::FillInputTimesView(ILegacyListView& view)
{
    view.Clear();
    for (TRmt240c* remote : RealRemotes())
        remote->FillInputTimesView(view);
}

void TMaps240c::FillOutputTimesReport(ILegacyStaticReport& report) const
{
    for (TRmt240c* remote : RealRemotes())
        remote->FillOutputTimesReport(report);
}

void TMaps240c::FillInputTimesReport(ILegacyStaticReport& report) const
{
    for (TRmt240c* remote : RealRemotes())
        remote->FillInputTimesReport(report);
}

void TMaps240c::FillUnitReport(ILegacyStaticReport& report) const
{
    FillOutputTimesReport(report);
    FillInputTimesReport(report);
    // The report's remaining sections do not apply to this kind of unit; each gets one row saying
    // so.
    const QString& na = NotAvailableForUnitType;
    const QString blank = QStringLiteral(" ");
    report.SetDinRow(na, blank);
    report.SetDotRow(na, blank);
    report.SetDioRow(na, blank, blank);
    report.SetPinCountRow(na, blank, blank, blank, blank, blank);
    report.SetPinRateRow(na, blank, blank);
    report.SetPotRow(na, blank);
    report.SetSetpointRow(na, blank, blank, blank, blank);
}

void TMaps240c::AddToReport(IUnitReport& report) const
{
    // A report that does not take mapping rows is passed over without an error.
    if (auto* rows = dynamic_cast<ILegacyMappingReport*>(&report))
        FillMappingReport(*rows);
}

void TMaps240c::AddToUnitReport(IUnitReport& report) const
{
    if (auto* sections = dynamic_cast<ILegacyStaticReport*>(&report))
        FillUnitReport(*sections);
}

// ---- Gateway images ------------------------------------------------------------------------------------------

int TMaps240c::StoredConfigType() const
{
    // The file is created if missing, so that opening it for reading can succeed. A failure
    // reported as a standard exception becomes -1, meaning no type.
    try {
        const QString folder = GetUnit().GetProjectFolder();
        TBinFile::CreateIfMissing(folder + RecordFileName);
        TBinFile file(folder + RecordFileName, TBinFile::fmOpenRead);
        return file.FindTypeOfUnit(GetUnit().GetAddressWord());
    } catch (const std::exception&) {
        return -1;
    }
}

int TMaps240c::ReadBackConfigType()
{
    // A temporary image is enough to read the protocol type; FGatewayConfig is not touched.
    TUserConfig probe(static_cast<IUserConfigMap*>(this), false);
    return probe.ReadProtocolType();
}

TUserConfig* TMaps240c::GetGatewayImage() const
{
    return FGatewayConfig ? &FGatewayConfig->GetImage() : nullptr;
}

void TMaps240c::CreateGatewayConfig(bool fromModule)
{
    TUnit& unit = GetUnit();
    int type = -1;
    if (fromModule) {
        type = ReadBackConfigType();
    } else {
        // 0xFFFF marks a unit whose protocol type is not set, and only then is the record file
        // asked.
        type = unit.GetProtocolTypeIndex() == 0xFFFF ? StoredConfigType() : unit.GetProtocolTypeIndex();
        // The block mappings are made at most once, and only if the unit allows them and a maker
        // is registered. Unlike the configuration, they are not replaced on a later call.
        if (unit.Capabilities().Allow_Block_Maps && !FBlockMappings)
            if (const T240cImageMaker& maker = BlockMappingsClassSeam().Get())
                FBlockMappings = maker(*this, true);
    }
    // A type of -1 becomes 0xFFFF in this cast, the same value that marks an unset type, so the
    // next call asks the file again.
    unit.SetProtocolType(static_cast<quint16>(type));
    if (FGatewayConfig) {
        // Whoever shows the image lets go of it first.
        AnnounceUnitGoing({TUnitGoing::PartsReplaced, &unit, nullptr});
        FGatewayConfig.reset();
    }
    // The class registered for the exact type is preferred, with AnyOtherProtocolType as the
    // fallback. If neither gives a usable maker, the gateway is left without a configuration.
    const T240cImageMaker* maker = GatewayConfigClasses().Find(type);
    if (!maker)
        maker = GatewayConfigClasses().Find(AnyOtherProtocolType);
    if (maker && *maker)
        FGatewayConfig = (*maker)(*this, true);
    // The view is refreshed last, when the new type and configuration are both in place.
    if (fromModule)
        if (const auto& refresh = T240cHostSeam().Get().RefreshUnitView)
            refresh(&unit);
}

void TMaps240c::ChangeGatewayConfig(int protocolType)
{
    // The new protocol's record is written before the old one's is removed
    // (each protocol keeps its own record): a write that fails part way
    // leaves the old record where it was, for the command to put back.
    const quint16 oldProtocol = GetUnit().GetProtocolTypeIndex();
    // Changed before the new image is made and saved, which is why both failure paths below must
    // put oldProtocol back.
    GetUnit().SetProtocolType(static_cast<quint16>(protocolType));
    const T240cImageMaker* maker = GatewayConfigClasses().Find(protocolType);
    if (!maker)
        maker = GatewayConfigClasses().Find(AnyOtherProtocolType);
    std::unique_ptr<I240cOwnedImage> made = maker && *maker ? (*maker)(*this, true) : nullptr;
    // A new record the file did not take stops the change before the old
    // one goes; the image made is dropped without writing.
    if (made && made->GetImage().IsModified()) {
        try {
            made->GetImage().SaveToFile();
        } catch (...) {
            // Rethrowing frees the new image, so the flag has to be cleared before that happens.
            made->GetImage().SetModified(false);
            GetUnit().SetProtocolType(oldProtocol);
            throw;
        }
    }
    if (FGatewayConfig) {
        // Whoever shows the image lets go of it first.
        AnnounceUnitGoing({TUnitGoing::PartsReplaced, &GetUnit(), nullptr});
        FGatewayConfig->GetImage().ClearEntries();
        // The emptied image is written before it goes: a write that fails
        // stops the change here, the old protocol still the unit's (freeing
        // it could only show the failure and go on with the new protocol).
        try {
            FGatewayConfig->GetImage().SaveToFile();
        } catch (...) {
            // Only the unit's protocol number is put back here; FGatewayConfig stays in place,
            // with its entries cleared in memory.
            GetUnit().SetProtocolType(oldProtocol);
            throw;
        }
        FGatewayConfig.reset();
    }
    // If no maker was found this is null, and the gateway ends up without a configuration.
    FGatewayConfig = std::move(made);
}

void TMaps240c::AddConfigTreeNodes(IUserConfigTree& tree, TTreeNode* node)
{
    if (FBlockMappings)
        FBlockMappings->GetImage().AddTreeNode(tree, node);
    if (FGatewayConfig)
        FGatewayConfig->GetImage().AddTreeNode(tree, node);
}

void TMaps240c::AddConfigTreeNodes(QObject*, IProjectTree* tree, TTreeNode* unitNode)
{
    // Only a tree that can show configuration images gets these nodes; for any other tree nothing
    // happens.
    if (auto* imageTree = dynamic_cast<IUserConfigTree*>(tree))
        AddConfigTreeNodes(*imageTree, unitNode);
}

// Appends to the list without clearing it. The pointers remain owned by this gateway's images, so
// they must not be kept across a call that replaces the configuration.
void TMaps240c::CollectAddressKeyedImages(QList<TUserConfig*>& images) const
{
    // The configuration (a Profibus master's moves its slave database and
    // module list with it), the block sensitivities of a 240-G, then the
    // block mappings.
    if (FGatewayConfig) {
        images.append(&FGatewayConfig->GetImage());
        images.append(FGatewayConfig->GetSensitivityImage());
    }
    if (FBlockMappings)
        images.append(&FBlockMappings->GetImage());
}

void TMaps240c::CheckFirmwareFeatures(double firmwareVersion)
{
    if (FGatewayConfig)
        FGatewayConfig->CheckFirmwareFeatures(firmwareVersion);
}
