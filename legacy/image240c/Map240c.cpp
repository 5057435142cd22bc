/*
 * Keeps one I/O mapping of a gateway: an input that reads a remote unit's channel into an image
 * location, an output that sends a location to a remote unit, or a startup or comms-fail poll. A
 * mapping is owned by a remote, which stands for a route, or by the placeholder while it has none.
 * A new repeater address, or a new destination address of an output, parks the mapping on the
 * placeholder and places it again by its own fields. Save copies the name fields into FRow and
 * writes it, so they must be set first.
 */
#include "legacy/image240c/Map240c.h"

#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "legacy/SRecordImage240c.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/ReferenceTexts.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/mappings/RouteHelpers.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/ConfiguredUnit.h"
#include "project/units/UnitObject.h"

namespace {

const QString NoneName = QStringLiteral("None");

using image240c::HashNumber;
using image240c::NumberOf;
using image240c::Units;

// RefToDisplayText rewrites the text it is given, hence the copy. Without a unit list, or when the
// reference cannot be shown, the answer is None.
QString DisplayText(const QString& reference)
{
    QString text = reference;
    const TUnits* units = Units();
    return units && units->RefToDisplayText(text) ? text : NoneName;
}

// The unit sends to the gateway's channel at the destination address over
// the repeaters (remote side first): the unit's own answer, whatever its
// mappings are kept in (a legacy list, a gateway image, a 720R-MT's
// block-mapping image). The channel is asked as the unit keeps it: a
// sender names the channel as the gateway does.
bool HasMappingOnRoute(const TUnit* unit, const QString& destination, const QString& io, const TRmts240cRecord& route)
{
    // A unit without any legacy mapping list (an N8 unit keeps its own)
    // cannot be asked: linked.
    if (!unit->GetMaps())
        return true;
    return unit->HasMappingOnRoute(destination, io, unit->IONumbersFromOne(),
                                   {route.SANDF1, route.SANDF2, route.SANDF3, route.SANDF4});
}

} // namespace

const QString TMap240c::DefaultOutputTimer = QStringLiteral("00:00:10:00");
// Also the timer of a new input when no other mapping is found at its location.
const QString TMap240c::DisabledTimer = QStringLiteral("00:00:00:00");

TMap240c::TMap240c(TRmt240c& remote) : TMapping(&remote.GetOwner()), FRemote(&remote) {}

TMap240c::~TMap240c() = default;

TMaps240c& TMap240c::GetMaps() const
{
    // The cast is unchecked and relies on the constructor, which hands the remote's owning list to
    // TMapping.
    return *static_cast<TMaps240c*>(GetOwner());
}

void TMap240c::SetRemote(TRmt240c* remote)
{
    FRemote = remote;
}

int TMap240c::GetImageLocation() const
{
    return NumberOf(FRow.IMAGELCN);
}

// Sets the kind, its text and the row's TYPE together, because the kind tests compare both FKind
// and the row and answer false when the two disagree.
void TMap240c::SetKindFields(TMappingKind kind)
{
    FKind = kind;
    FKindText = MappingKindText(kind);
    FRow.TYPE = FKindText;
}

// Builds the fields from the row and the remote's route in four cases: new or stored, input or
// anything else. A row whose TYPE is not IP starts as an output; MakeStartupPoll or
// MakeCommsFailPoll can turn it into a poll afterwards. A new mapping gets a fresh ID and an empty
// name.
std::unique_ptr<TMap240c> TMap240c::Create(bool newMapping, TRmt240c& remote, const TMaps240cRecord& record)
{
    std::unique_ptr<TMap240c> map(new TMap240c(remote));
    TMap240c& m = *map;
    const TRmts240cRecord& route = remote.Row();
    m.FRow = record;
    m.FInvert = false;
    m.FRepeaters[4] = NoneRef;
    if (newMapping) {
        m.FRow.TIMER = NoneRef;
        m.FID = MakeUniqueID(99);
        m.FRow.ID = m.FID;
        m.FName.clear();
        m.FRow.NAME.clear();
        if (record.TYPE != QLatin1String("IP")) {
            m.SetKindFields(TMappingKind::OP);
            m.FRow.TIMER = DefaultOutputTimer;
            m.FSourceUnitRef = NoneName;
            m.FSourceIOName = NoneName;
            m.FDestinationUnitRef = NoneName;
            m.FDestinationIOName = NoneName;
            m.FSourceIONumber = -1;
            m.FDestinationIONumber = -1;
            m.FSourceIOType = TMappingIOType::NONE;
            m.FDestinationIOType = TMappingIOType::NONE;
            // The placeholder has no route to copy, so both ends stay None and the repeaters are
            // cleared.
            if (remote.IsPlaceholder()) {
                for (int i = 0; i < 4; ++i)
                    m.FRepeaters[std::size_t(i)] = NoneRef;
            } else {
                m.FRow.REMOTE = remote.GetID();
                m.FDestinationUnitRef = route.REMOTEADDR;
                m.FSourceUnitRef = route.LOCALADDR;
                m.FSourceIOType = TMappingIOType::Register;
                m.FRepeaters = {route.SANDF1, route.SANDF2, route.SANDF3, route.SANDF4, NoneRef};
            }
        } else {
            m.InheritTimer();
            m.SetKindFields(TMappingKind::IP);
            m.FDestinationUnitRef = route.T240CADDR;
            m.FDestinationIOName = m.FRow.IMAGELCN;
            m.FSourceUnitRef = route.REMOTEADDR;
            m.FRow.REMOTE = remote.GetID();
            QString channel = NoneRef;
            // ReserveChannel works on channel in place, and its text is taken over whether or not
            // the reservation succeeds. Only a new input that got a channel is written to the
            // table.
            const bool gotChannel = remote.ReserveChannel(channel);
            m.FSourceIOName = channel;
            m.FRow.REMOTEIO = channel;
            m.FDestinationIONumber = NumberOf(m.FRow.IMAGELCN);
            m.FDestinationIOType = TMappingIOType::Register;
            m.ParseSourceName();
            m.FRepeaters = {route.SANDF1, route.SANDF2, route.SANDF3, route.SANDF4, NoneRef};
            if (gotChannel)
                m.Save();
        }
    } else {
        m.FID = record.ID;
        m.FName = record.NAME;
        if (record.TYPE != QLatin1String("IP")) {
            m.SetKindFields(TMappingKind::OP);
            m.FSourceUnitRef = route.LOCALADDR;
            m.FSourceIOName = record.IMAGELCN;
            m.FDestinationUnitRef = route.REMOTEADDR;
            m.FDestinationIOName = record.REMOTEIO;
            m.FSourceIONumber = NumberOf(record.IMAGELCN);
            m.FSourceIOType = TMappingIOType::Register;
            m.ParseDestinationName();
        } else {
            m.SetKindFields(TMappingKind::IP);
            m.FDestinationUnitRef = route.T240CADDR;
            m.FDestinationIOName = record.IMAGELCN;
            m.FSourceUnitRef = route.REMOTEADDR;
            // A stored input claims its recorded channel at the remote again; the text
            // ReserveChannel leaves behind replaces the recorded one.
            QString channel = record.REMOTEIO;
            remote.ReserveChannel(channel);
            m.FRow.REMOTEIO = channel;
            m.FSourceIOName = channel;
            m.FDestinationIONumber = NumberOf(record.IMAGELCN);
            m.FDestinationIOType = TMappingIOType::Register;
            m.ParseSourceName();
        }
        m.FRepeaters = {route.SANDF1, route.SANDF2, route.SANDF3, route.SANDF4, NoneRef};
    }
    // Marks the location; the value being unchanged, nothing is saved.
    const QString location = m.FRow.IMAGELCN;
    m.SetImageLocation(location);
    return map;
}

// ---- Kinds -----------------------------------------------------------------------------------------

bool TMap240c::IsInputMapping() const
{
    return FRow.TYPE == QLatin1String("IP") && FKind == TMappingKind::IP;
}

bool TMap240c::IsOutputMapping240c() const
{
    return FRow.TYPE == QLatin1String("OP") && FKind == TMappingKind::OP;
}

bool TMap240c::IsStartupPoll() const
{
    return FRow.TYPE == QLatin1String("Startup") && FKind == TMappingKind::Startup;
}

bool TMap240c::IsCommsFailPoll() const
{
    return FRow.TYPE == QLatin1String("CommsFail") && FKind == TMappingKind::CommsFail;
}

// ---- Image location and timer ------------------------------------------------------------------------

void TMap240c::SetImageLocation(const QString& location)
{
    TMaps240c& maps = GetMaps();
    // Claiming comes before the early return, so a call with the present location still marks it;
    // Create depends on that.
    maps.FreeImageLocation(this);
    maps.UseImageLocation(location, IsOutputMapping240c());
    if (location == FRow.IMAGELCN)
        return;
    // Called before the row changes, so the mapping still shows its old location to the list.
    maps.LocationChanging(this, location);
    FRow.IMAGELCN = location;
    if (IsInputMapping())
        maps.PropagateTimer(this);
    // For an output, Save comes back here with FSourceIOName, so the source name decides which
    // location an output ends up with.
    Save();
}

bool TMap240c::IsImageLocationFree(int n) const
{
    return GetMaps().IsLocationFree(n);
}

void TMap240c::SetTimer(const QString& text)
{
    if (text == FRow.TIMER)
        return;
    FRow.TIMER = text;
    Save();
    if (IsInputMapping())
        GetMaps().PropagateTimer(this);
}

// Inputs at one location share a timer: SetTimer and SetImageLocation spread a change through
// PropagateTimer, and a new input takes the timer already in use there.
void TMap240c::InheritTimer()
{
    TMap240c* other = nullptr;
    FRow.TIMER = GetMaps().FindOtherMapAtLocation(this, other) ? other->FRow.TIMER : DisabledTimer;
}

// ---- Polls ------------------------------------------------------------------------------------------------

void TMap240c::MakeStartupPoll(bool flag)
{
    // A false flag does nothing; it does not turn a poll back into a mapping. The poll takes both
    // ends and the repeaters from the remote's route. Save writes no record for this kind, as it
    // handles only inputs and outputs.
    if (!flag || !FRemote)
        return;
    const TRmts240cRecord& route = FRemote->Row();
    SetKindFields(TMappingKind::Startup);
    FSourceUnitRef = route.LOCALADDR;
    FDestinationUnitRef = route.REMOTEADDR;
    FRepeaters = {route.SANDF1, route.SANDF2, route.SANDF3, route.SANDF4, NoneRef};
}

void TMap240c::MakeCommsFailPoll(bool flag)
{
    if (!flag || !FRemote)
        return;
    MakeStartupPoll(true);
    SetKindFields(TMappingKind::CommsFail);
}

// A poll leaves from the gateway itself, so the source unit fills both the local and the gateway
// address.
TRmts240cRecord TMap240c::PollRoute() const
{
    TRmts240cRecord route;
    route.LOCALADDR = FSourceUnitRef;
    route.T240CADDR = FSourceUnitRef;
    route.REMOTEADDR = FDestinationUnitRef;
    route.SANDF1 = FRepeaters[0];
    route.SANDF2 = FRepeaters[1];
    route.SANDF3 = FRepeaters[2];
    route.SANDF4 = FRepeaters[3];
    return route;
}

// Acts only while the mapping sits on the placeholder. The poll is a flag on the real remote whose
// route matches these fields, so without such a remote the user is warned and nothing changes.
void TMap240c::RequestPoll(bool startup)
{
    if (!FRemote || !FRemote->IsPlaceholder())
        return;
    TMaps240c& maps = GetMaps();
    int index = 0;
    if (!maps.FindRemoteMatching(PollRoute(), false, index)) {
        MessageDlg(
            QStringLiteral(
                "A valid I/O mapping must be made to/from the destination before this type of mapping can exist."),
            TMsgDlgType::mtWarning, mbOK);
        return;
    }
    if (startup)
        maps.Remote(index)->SetStartupPoll(true);
    else
        maps.Remote(index)->SetCommsFailPoll(true);
}

void TMap240c::RequestStartupPoll()
{
    RequestPoll(true);
}

void TMap240c::RequestCommsFailPoll()
{
    RequestPoll(false);
}

bool TMap240c::IsStartupUnique(const ILegacyListView& view) const
{
    // The poll is unique if no other startup poll in the view belongs to a remote with the same
    // route. The mapping itself is left out, so it may already be listed.
    const TRmts240cRecord route = PollRoute();
    for (int row = 0; row < view.Count(); ++row) {
        const auto* other = dynamic_cast<const TMap240c*>(view.RowData(row));
        if (other && other != this && other->IsStartupPoll() && other->FRemote && other->FRemote->MatchesRoute(route))
            return false;
    }
    return true;
}

bool TMap240c::IsCommsFailUnique(const ILegacyListView& view) const
{
    const TRmts240cRecord route = PollRoute();
    for (int row = 0; row < view.Count(); ++row) {
        const auto* other = dynamic_cast<const TMap240c*>(view.RowData(row));
        if (other && other != this && other->IsCommsFailPoll() && other->FRemote && other->FRemote->MatchesRoute(route))
            return false;
    }
    return true;
}

// ---- Remote units ----------------------------------------------------------------------------------------

QString TMap240c::RemoteRef() const
{
    return FRemote && !FRemote->IsPlaceholder() ? FRemote->Row().REMOTEADDR : FDestinationUnitRef;
}

TUnit* TMap240c::RemoteUnit() const
{
    return FindUnitByRef(RemoteRef());
}

TUnit* TMap240c::RemoteUnitByAddress() const
{
    if (TUnit* unit = RemoteUnit())
        return unit;
    const TUnits* units = Units();
    // A reference that names no known unit may still carry a usable address; a unit found that way
    // counts only if its address is not virtual.
    TUnit* unit = units ? units->FindByAddressText(AddressTextOf(RemoteRef())) : nullptr;
    return unit && !unit->HasVirtualAddress() ? unit : nullptr;
}

TUnit* TMap240c::DestinationUnit() const
{
    return FindUnitByRef(GetDestinationUnitRef());
}

// ---- Moving between remotes ---------------------------------------------------------------------------------

void TMap240c::LeaveRemoteForPlaceholder()
{
    TMaps240c& maps = GetMaps();
    // Take hands over ownership of this mapping, so self must be passed on: letting it go out of
    // scope would delete the object while its own method runs. If the remote did not hold the
    // mapping, nothing moves.
    std::unique_ptr<TMap240c> self = FRemote ? FRemote->Take(this) : nullptr;
    if (self)
        maps.AddToPlaceholder(std::move(self));
}

// Polls are flags of a remote, so a poll that changed remotes clears the flag at the old one and
// sets it at the new one, unless that is the placeholder. The old remote must still exist here, so
// callers drop it afterwards.
void TMap240c::MovePollFlag(TRmt240c* oldRemote)
{
    if (!oldRemote || oldRemote == FRemote)
        return;
    if (IsStartupPoll()) {
        oldRemote->SetStartupPoll(false);
        if (FRemote && !FRemote->IsPlaceholder())
            FRemote->SetStartupPoll(true);
    } else if (IsCommsFailPoll()) {
        oldRemote->SetCommsFailPoll(false);
        if (FRemote && !FRemote->IsPlaceholder())
            FRemote->SetCommsFailPoll(true);
    }
}

// Builds a route from the mapping's own fields and moves the mapping there; it acts only from the
// placeholder. flagValue means acknowledged: MoveToRouteRemote(true) passes false, which gives
// NO_ACK true. Without the flag, NO_ACK follows whether the destination is a receive-only unit.
void TMap240c::PlaceByRoute(bool useFlag, bool flagValue)
{
    if (!FRemote || !FRemote->IsPlaceholder())
        return;
    TMaps240c& maps = GetMaps();
    TUnits* units = Units();
    TRmts240cRecord route;
    if (useFlag)
        route.NO_ACK = !flagValue;
    else
        route.NO_ACK = units && units->IsReceiveOnlyByID(GetDestinationUnitRef());
    if (IsInputMapping()) {
        const TUnit* destination = DestinationUnit();
        route.LOCALADDR = destination ? destination->GetUnitID() : GetDestinationUnitRef();
        route.T240CADDR = FDestinationUnitRef;
        route.REMOTEADDR = FSourceUnitRef;
    } else {
        route.LOCALADDR = FSourceUnitRef;
        route.T240CADDR = FSourceUnitRef;
        const TUnit* resolved = units ? units->ResolveMappingDestination(&maps.GetUnit(), FRepeaters[0], false,
                                                                         int(FKind), FDestinationUnitRef, FRepeaters[4],
                                                                         FRepeaters[3], FRepeaters[2], FRepeaters[1])
                                      : nullptr;
        // The unit found through the repeaters replaces the written reference unless it is itself
        // a 240-C.
        route.REMOTEADDR = resolved && !resolved->IsType240C() ? resolved->GetUnitID() : FDestinationUnitRef;
    }
    route.SANDF1 = FRepeaters[0];
    route.SANDF2 = FRepeaters[1];
    route.SANDF3 = FRepeaters[2];
    route.SANDF4 = FRepeaters[3];
    MoveToRoute(route);
}

// Moves the mapping to a remote with this route, making one if none exists. While self holds the
// mapping it belongs to no remote, so each path below has to hand it on.
void TMap240c::MoveToRoute(const TRmts240cRecord& route)
{
    TMaps240c& maps = GetMaps();
    TRmt240c* former = FRemote;
    std::unique_ptr<TMap240c> self = former ? former->Take(this) : nullptr;
    if (!self)
        return;
    TRmt240c* target = nullptr;
    if (!maps.AddToRemoteOfRoute(route, self, target)) {
        std::unique_ptr<TRmt240c> created;
        try {
            created = TRmt240c::Create(true, maps, route);
        } catch (...) {
            // Unless the mapping is handed back, unwinding destroys self and with it this very
            // object.
            former->AddMap(std::move(self));
            throw;
        }
        target = maps.AppendRemote(std::move(created));
        target->AddMap(std::move(self));
    }
    FRow.REMOTE = target->GetID();
    Save();
}

void TMap240c::MoveToRouteRemote(bool noAck)
{
    PlaceByRoute(true, !noAck);
}

// The steps depend on their order: the channel is freed at the old remote, the mapping is parked
// on the placeholder because PlaceByRoute works only from there, the poll flag moves while the old
// remote still exists, and dropping an emptied remote comes last.
void TMap240c::Rehome()
{
    if (!FRemote || FRemote->IsPlaceholder())
        return;
    TRmt240c* oldRemote = FRemote;
    if (IsInputMapping()) {
        oldRemote->FreeRemoteChannel(FRow.REMOTEIO);
        // Both fields are cleared, because Save copies FSourceIOName over REMOTEIO and would bring
        // the old channel back.
        FRow.REMOTEIO = NoneRef;
        FSourceIOName = NoneRef;
    }
    LeaveRemoteForPlaceholder();
    PlaceByRoute(false, false);
    MovePollFlag(oldRemote);
    GetMaps().DropEmptyRemote(oldRemote);
}

void TMap240c::TakeRouteFromRemote()
{
    if (!FRemote || FRemote->IsPlaceholder())
        return;
    // A copy, not a reference: SetDestinationUnit can move the mapping to another remote and drop
    // this one if it is left empty.
    const TRmts240cRecord route = FRemote->Row();
    if (IsInputMapping()) {
        SetSourceUnit(route.REMOTEADDR);
        FDestinationUnitRef = route.LOCALADDR;
    } else {
        SetDestinationUnit(route.REMOTEADDR);
        FSourceUnitRef = route.LOCALADDR;
    }
    FRepeaters[0] = route.SANDF1;
    FRepeaters[1] = route.SANDF2;
    FRepeaters[2] = route.SANDF3;
    FRepeaters[3] = route.SANDF4;
    Save();
}

void TMap240c::RefreshFromRemote(TUnit* unit)
{
    TakeRouteFromRemote();
    if (!IsOutputMapping240c() || !unit || unit->IsType240C())
        return;
    // Numbered outputs count from 1 while GetIONumberText is given an index from 0, so 5 asks for
    // index 4. Only an ID reference replaces the numbered name.
    const int n = HashNumber(FDestinationIOName);
    if (n < 0)
        return;
    const QString text = unit->GetIONumberText(n - 1);
    if (IsIDRef(text))
        SetDestinationIO(text);
}

// ---- Links -------------------------------------------------------------------------------------------------

bool TMap240c::ResolveSource(int& firstChannel, int& channel, TUnit*& unit, bool settle)
{
    // unit is both input and result: it comes in as the unit first found for the remote and may be
    // exchanged for the one that holds the mapping. Both numbers stay -1 where a path does not set
    // them; firstChannel is set only by the search in blocks of eight.
    firstChannel = -1;
    channel = -1;
    TUnits* units = Units();
    if (!units || !FRemote || !unit)
        return false;
    bool result = false;
    // Configured units, units at a virtual address and 360-K units: the unit
    // that owns the address and holds the mapping.
    const bool configured = !unit->UsesDriverLibrary() && !unit->IsType240C();
    if (configured || unit->HasVirtualAddress() || unit->IsModel720K()) {
        const TRmts240cRecord route = RouteOfMapping(FRepeaters[0], FRepeaters[1], FRepeaters[2], FRepeaters[3]);
        channel = HashNumber(FRow.REMOTEIO);
        const QList<TUnit*> owners = units->ListUnitsOwningAddress(unit->GetAddress());
        // A sole owner of the address is accepted without asking for its mappings; among several,
        // the first that sends this channel over this route is taken.
        if (owners.size() == 1) {
            result = true;
        } else {
            for (TUnit* owner : owners)
                if (HasMappingOnRoute(owner, FRemote->Row().T240CADDR, FRow.REMOTEIO, route)) {
                    unit = owner;
                    result = true;
                    break;
                }
        }
    } else {
        const TUnit* remoteUnit = FindUnitByRef(FRemote->Row().REMOTEADDR);
        if (remoteUnit && remoteUnit->HasNoOutputs()) {
            const int n = HashNumber(FRow.REMOTEIO);
            if (n >= 1) {
                // Channels are spread over units in blocks of eight. For n = 13 firstChannel is 8,
                // the unit is sought at the secondary address for that offset, and the channel
                // there is 13 - 8 = 5, or still 13 if the found unit is a 720K.
                firstChannel = ((n - 1) / 8) * 8;
                TUnit* found = units->FindByAddressAndSecondary(unit->GetAddressText(),
                                                                unit->OffsetToSecondaryAddress(firstChannel));
                if (found) {
                    unit = found;
                    channel = unit->IsModel720K() ? n : n - firstChannel;
                    result = true;
                }
            }
        }
    }
    // With settle, the found unit's ID is written to the remote's route, which its other mappings
    // share, and to the source reference. Callers that only look pass false.
    if (settle && result && unit && !unit->IsType240C() &&
        (FRemote->Row().REMOTEADDR != unit->GetUnitID() || FSourceUnitRef != unit->GetUnitID())) {
        TRmts240cRecord row = FRemote->Row();
        row.REMOTEADDR = unit->GetUnitID();
        FRemote->SetRouteFields(row);
        SetSourceUnit(unit->GetUnitID());
    }
    return result;
}

bool TMap240c::FindOffsetSourceUnit(TUnit*& unit, QString& offsetText)
{
    // offsetText becomes -1 whenever the block search was not reached, even if a unit was found by
    // its address.
    int firstChannel = -1;
    int channel = -1;
    const bool found = ResolveSource(firstChannel, channel, unit);
    offsetText = QString::number(firstChannel);
    return found;
}

bool TMap240c::IsSentBy(const TUnit& unit) const
{
    // A mapping still on the placeholder has no settled route, so no unit counts as its sender.
    if (!FRemote || FRemote->IsPlaceholder())
        return false;
    const TRmts240cRecord route = RouteOfMapping(FRepeaters[0], FRepeaters[1], FRepeaters[2], FRepeaters[3]);
    return HasMappingOnRoute(&unit, FRemote->Row().T240CADDR, FRow.REMOTEIO, route);
}

// Looks at the sending unit for the counterpart of this input. This is more than a query: a
// missing counterpart sets FUnlinked and notifies the list, and a later success does not clear the
// mark. An input whose remote unit cannot be found counts as unlinked too.
bool TMap240c::IsUnlinked()
{
    if (!IsInputMapping())
        return false;
    TUnit* unit = RemoteUnitByAddress();
    if (unit && FRemote) {
        const TRmts240cRecord route = RouteOfMapping(FRepeaters[0], FRepeaters[1], FRepeaters[2], FRepeaters[3]);
        int firstChannel = 0;
        int channel = 0;
        const QString gatewayAddress = FRemote->Row().T240CADDR;
        // A resolved unit is asked for its own channel number, so recorded channel 13 in the
        // second block of eight is asked as #5; otherwise the recorded channel is used.
        const bool linked = ResolveSource(firstChannel, channel, unit, false)
                                ? HasMappingOnRoute(unit, gatewayAddress, QStringLiteral("#%1").arg(channel), route)
                                : HasMappingOnRoute(unit, gatewayAddress, FRow.REMOTEIO, route);
        if (linked)
            return false;
    }
    FUnlinked = true;
    GetMaps().NoteUnlinkedInput();
    return true;
}

// ---- The gateway's records -------------------------------------------------------------------------------------

int TMap240c::ChannelIndex() const
{
    // The answer counts from 0: a recorded number 5 gives 4. A named output is looked up at the
    // remote unit. 0 also stands for an input without a number, an unknown unit or a name that
    // does not resolve.
    const int n = HashNumber(FRow.REMOTEIO);
    if (n >= 0)
        return n - 1;
    if (IsInputMapping())
        return 0;
    const TUnit* unit = RemoteUnit();
    if (!unit)
        return 0;
    // A configured unit: the output's own index at the unit, whatever its
    // kind.
    if (dynamic_cast<const IConfiguredUnit*>(unit))
        return qMax(0, unit->IndexOfIOName(FDestinationIOName));
    switch (FDestinationIOType) {
    case TMappingIOType::DOT:
    case TMappingIOType::POT:
    case TMappingIOType::AOT:
    case TMappingIOType::DIOOUTPUT: {
        int address = 0;
        int number = 0;
        if (unit->ResolveIOReference(FDestinationIOName, false, address, number))
            return number;
        return 0;
    }
    default:
        return 0;
    }
}

// The old channel is freed before the new one is reserved, so the mapping's own hold is not in the
// way when the channel stays the same. If the reservation fails, the input is saved without a
// channel.
void TMap240c::SetReadChannel(const QString& channel)
{
    if (FRemote)
        FRemote->FreeRemoteChannel(FRow.REMOTEIO);
    QString taken = channel;
    if (FRemote && taken != NoneRef && !FRemote->ReserveChannel(taken))
        taken = NoneRef;
    FRow.REMOTEIO = taken;
    FSourceIOName = taken;
    ParseSourceName();
    Save();
}

// An input's location and channel go through setters that claim them. An output gets its source
// name set directly, and Save then moves the location to it.
void TMap240c::ApplyDecoded(const T240cDecodedMapping& decoded)
{
    if (decoded.Kind == T240cMappingKind::Input) {
        SetImageLocation(QString::number(decoded.Location));
        SetReadChannel(decoded.SourceIO);
    } else {
        FSourceIOName = decoded.SourceIO;
        FSourceIONumber = decoded.Location;
        FSourceIOType = TMappingIOType::Register;
        SetDestinationIO(decoded.DestinationIO);
    }
    SetTimer(decoded.Timer);
    // Needed although the setters save: SetDestinationIO and SetTimer can return early when their
    // value is unchanged.
    Save();
}

// ---- Views and reports ----------------------------------------------------------------------------------------

QString TMap240c::TimeText() const
{
    if (FRow.TIMER == NoneRef)
        return QStringLiteral("Not Set");
    if (FRow.TIMER == DisabledTimer)
        return QStringLiteral("Disabled");
    return FRow.TIMER;
}

// An input prefers the unit that ResolveSource finds and falls back to the one the remote's
// reference names. With neither, the caption shows the address instead of a name.
QString TMap240c::TimeRowCaption()
{
    QString caption = RegisterPrefix + FRow.IMAGELCN + QStringLiteral("  ");
    const bool output = IsOutputMapping240c();
    TUnit* unit = nullptr;
    if (output) {
        unit = RemoteUnit();
    } else {
        unit = RemoteUnitByAddress();
        int firstChannel = 0;
        int channel = 0;
        if (!unit || !ResolveSource(firstChannel, channel, unit, false))
            unit = RemoteUnit();
    }
    if (unit)
        return caption + (output ? QStringLiteral("(To ") : QStringLiteral("(From ")) + unit->GetUnitName() +
               QStringLiteral(")");
    return caption + (output ? QStringLiteral("(To Unknown Unit #") : QStringLiteral("(From Unknown Unit #")) +
           AddressTextOf(output ? RemoteRef() : FSourceUnitRef) + QStringLiteral(")");
}

void TMap240c::AddOutputTimeRow(ILegacyListView& view)
{
    if (!IsOutputMapping240c())
        return;
    const int row = view.AddRow(this, TimeRowCaption(), 5);
    view.AddSubItem(row, TimeText());
}

void TMap240c::AddInputTimeRow(ILegacyListView& view)
{
    if (!IsInputMapping())
        return;
    const int row = view.AddRow(this, TimeRowCaption(), 5);
    view.AddSubItem(row, TimeText());
}

// The report shows an output mapping in an AIN row and an input mapping in an AOT row. The timer
// fills the time column and the sensitivity is left empty.
void TMap240c::AddOutputTimeRow(ILegacyStaticReport& report)
{
    if (IsOutputMapping240c())
        report.SetAinRow(TimeRowCaption(), TimeText(), QString());
}

void TMap240c::AddInputTimeRow(ILegacyStaticReport& report)
{
    if (IsInputMapping())
        report.SetAotRow(TimeRowCaption(), TimeText());
}

// Lists an input only when the sending unit lacks its counterpart; the check runs afresh here and
// leaves its mark. The caption stays empty, and the sub-items are the source, the register and one
// for each repeater of the remote's path.
void TMap240c::AddLinkRow(ILegacyListView& view)
{
    if (!IsInputMapping() || !IsUnlinked())
        return;
    const int row = view.AddRow(this, QString(), 2);
    TUnit* unit = RemoteUnitByAddress();
    int firstChannel = 0;
    int channel = 0;
    QString source = FSourceUnitRef;
    if (unit && ResolveSource(firstChannel, channel, unit, false))
        source = unit->GetUnitName();
    else if (const TUnits* units = Units())
        units->RefToDisplayText(source);
    view.AddSubItem(row, source);
    view.AddSubItem(row, RegisterPrefix + FRow.IMAGELCN);
    if (FRemote)
        for (const QString& repeater : FRemote->GetPath()) {
            QString text = repeater;
            if (const TUnits* units = Units())
                units->RefToDisplayText(text);
            view.AddSubItem(row, text);
        }
}

void TMap240c::AddToReport(ILegacyMappingReport& report)
{
    if (IsInputMapping())
        return;
    TMappingReportRow row;
    switch (FKind) {
    case TMappingKind::CommsFail:
        row.Type = QStringLiteral("Comms Fail");
        break;
    case TMappingKind::Startup:
        row.Type = QStringLiteral("Start up");
        break;
    case TMappingKind::IO:
    case TMappingKind::IP:
    case TMappingKind::OP:
        row.Type = QStringLiteral("IO");
        break;
    default:
        row.Type = NoneName;
        break;
    }
    row.SourceIO = RegisterPrefix + FRow.IMAGELCN;
    row.Destination = DisplayText(GetDestinationUnitRef());
    for (int i = 0; i < RepeaterCount; ++i)
        row.Repeaters[std::size_t(i)] = DisplayText(FRepeaters[std::size_t(i)]);
    row.DestinationIO = FDestinationIOName;
    // A comms-fail poll that names no output reads All; an IO row to a 240-C shows the name that
    // unit gives the output.
    if (FKind == TMappingKind::CommsFail && row.DestinationIO == NoneName)
        row.DestinationIO = QStringLiteral("All");
    else if (row.Type == QLatin1String("IO"))
        if (TUnit* remote = RemoteUnit(); remote && remote->IsType240C())
            row.DestinationIO = remote->GetIODisplayName(FDestinationIOName);
    row.Invert = FInvert ? QStringLiteral("Y") : QStringLiteral("N");
    report.SetRowFields(row);
}

// ---- TMapping ----------------------------------------------------------------------------------------------------

bool TMap240c::IsNonAcknowledged() const
{
    return FRemote && FRemote->GetNoAck();
}

// The acknowledge setting belongs to the remote, so this changes it for the other mappings on the
// same remote too.
void TMap240c::SetNonAcknowledged(bool flag)
{
    if (FRemote)
        FRemote->SetNoAck(flag);
}

QStringList TMap240c::GetRepeaterPath() const
{
    if (FRemote && !FRemote->IsPlaceholder())
        return FRemote->GetPath();
    return BuildRepeaterPath(FRepeaters[0], FRepeaters[1], FRepeaters[2], FRepeaters[3], NoneRef);
}

TUnit* TMap240c::GetOwnerUnit() const
{
    return &GetMaps().GetUnit();
}

QString TMap240c::GetDestinationUnitRef() const
{
    if (!FRemote || FRemote->IsPlaceholder())
        return FDestinationUnitRef;
    // On a real remote the route overrules the stored reference, which answers only when the route
    // field is empty.
    const QString& field = IsInputMapping() ? FRemote->Row().LOCALADDR : FRemote->Row().REMOTEADDR;
    return field.isEmpty() ? FDestinationUnitRef : field;
}

// An input only stores the reference. For an output, a reference with the same address is just
// exchanged, but a new address changes the route, so the mapping leaves its remote and is placed
// again.
void TMap240c::SetDestinationUnit(const QString& reference)
{
    if (IsInputMapping()) {
        if (reference != FDestinationUnitRef) {
            FDestinationUnitRef = reference;
            Save();
        }
        return;
    }
    if (AddressTextOf(reference) == AddressTextOf(FDestinationUnitRef)) {
        if (reference != FDestinationUnitRef) {
            FDestinationUnitRef = reference;
            Save();
        }
        return;
    }
    // Released first, while the fields still name the old destination and output.
    SetOutputInUse(false);
    if (!FRemote || FRemote->IsPlaceholder()) {
        FDestinationUnitRef = reference;
        Save();
    } else {
        TRmt240c* oldRemote = FRemote;
        TUnit* oldDestination = DestinationUnit();
        std::unique_ptr<TMap240c> self = oldRemote->Take(this);
        if (oldDestination && oldDestination->IsType240C())
            oldDestination->ContainsIncomingMapping(this);
        FDestinationUnitRef = reference;
        FRow.REMOTEIO = NoneRef;
        GetMaps().AddToPlaceholder(std::move(self));
        // The mapping must be on the placeholder by now: there DestinationUnit follows the new
        // reference instead of the old remote's route.
        SetDestinationIO(NoneRef);
        PlaceByRoute(false, false);
        MovePollFlag(oldRemote);
        GetMaps().DropEmptyRemote(oldRemote);
    }
    SetOutputInUse(true);
}

// A name starting with # is looked up again even when unchanged. The text is saved before the
// lookup, so it is kept when there is no destination unit or the name does not parse; the output
// is then not registered as in use.
void TMap240c::SetDestinationIO(const QString& name)
{
    if (name == FDestinationIOName && !FDestinationIOName.startsWith(QLatin1Char('#')))
        return;
    SetOutputInUse(false);
    FDestinationIOName = name;
    Save();
    try {
        TUnit* destination = DestinationUnit();
        if (!destination)
            return;
        // A configured unit numbers its outputs itself and keeps their use
        // apart from this gateway: the name is looked up at the unit, and
        // the output is not registered again.
        if (const auto* configured = dynamic_cast<const IConfiguredUnit*>(destination)) {
            FDestinationIONumber = destination->IndexOfIOName(name);
            FDestinationIOType = IOTypeToMappingIOType(IOTypeOfByte(quint8(configured->IOTypeByName(name))));
            return;
        }
        ParseDestinationName();
        SetOutputInUse(true);
    } catch (const Exception&) {
        // The mapping keeps the text.
    }
}

void TMap240c::SetDestinationIOByType(TMappingIOType type, int number, bool)
{
    // The name is built from type and number and later parsed back to fill the number field; a
    // register's text gets RegisterPrefix for that.
    const QString text = BuildIOName(type, number);
    if (text == FDestinationIOName)
        return;
    SetOutputInUse(false);
    FDestinationIOName = text;
    FDestinationIOType = type;
    Save();
    SetOutputInUse(true);
    ParseIOName(type == TMappingIOType::Register ? RegisterPrefix + text : text, FDestinationIONumber,
                FDestinationIOType);
}

// position runs from 1 to 4. A reference to the same address is exchanged in place; a different
// address changes the route and goes through Rehome.
void TMap240c::SetRepeaterAndRehome(int position, const QString& reference)
{
    const QString current = FRepeaters[std::size_t(position - 1)];
    if (AddressTextOf(reference) == AddressTextOf(current)) {
        FRepeaters[std::size_t(position - 1)] = reference;
        return;
    }
    switch (position) {
    case 1:
        // The qualified name reaches the base setter; an unqualified call would run the override,
        // which calls this method again without end.
        TMapping::SetRepeater1(reference);
        break;
    case 2:
        TMapping::SetRepeater2(reference);
        break;
    case 3:
        TMapping::SetRepeater3(reference);
        break;
    default:
        TMapping::SetRepeater4(reference);
        break;
    }
    Rehome();
}

void TMap240c::SetRepeater1(const QString& reference)
{
    SetRepeaterAndRehome(1, reference);
}

void TMap240c::SetRepeater2(const QString& reference)
{
    SetRepeaterAndRehome(2, reference);
}

void TMap240c::SetRepeater3(const QString& reference)
{
    SetRepeaterAndRehome(3, reference);
}

void TMap240c::SetRepeater4(const QString& reference)
{
    SetRepeaterAndRehome(4, reference);
}

void TMap240c::AssignValues(TMappingKind kind, const QString& sourceUnitID, const QString& sourceIOName,
                            const QStringList& repeaters, const QString&, const QString& destinationRef,
                            const QString& destinationIOName, bool invert, bool acknowledge)
{
    QStringList padded;
    PadStringArray(repeaters, 4, padded);
    // The kind comes first, because SetDestinationUnit and Save act according to it.
    SetKindFields(kind);
    FInvert = invert;
    SetDestinationUnit(destinationRef);
    if (kind == TMappingKind::OP) {
        const int number = HashRefToAddress(sourceIOName);
        FSourceIOName = BuildIOName(TMappingIOType::Register, number);
        FSourceIONumber = number;
        FSourceIOType = TMappingIOType::Register;
    } else {
        FSourceIOName = sourceIOName;
        ParseSourceName();
    }
    SetDestinationIO(destinationIOName);
    // Set directly, since SetRepeater1 to SetRepeater4 could each rehome the mapping; MoveToRoute
    // below moves it with the whole route at once.
    for (int i = 0; i < 4; ++i)
        FRepeaters[std::size_t(i)] = padded.at(i);
    FRepeaters[4] = NoneRef;
    TRmts240cRecord route;
    route.LOCALADDR = sourceUnitID;
    // The gateway address of an output route is the gateway itself, as
    // PlaceByRoute gives it; a route without one could never be written.
    route.T240CADDR = sourceUnitID;
    route.REMOTEADDR = destinationRef;
    route.SANDF1 = padded.at(0);
    route.SANDF2 = padded.at(1);
    route.SANDF3 = padded.at(2);
    route.SANDF4 = padded.at(3);
    route.POLLSTART = false;
    route.SENDCOMMS = true;
    route.NO_ACK = !acknowledge;
    MoveToRoute(route);
}

// Brings the row in line with the fields and writes it; polls return without a record. An output
// also moves its location to FSourceIOName: SetImageLocation then calls Save again, but that pass
// finds the location unchanged, so the recursion ends after one round.
void TMap240c::Save()
{
    FRow.NAME = FName;
    FRow.TYPE = FKindText;
    if (IsInputMapping()) {
        FRow.REMOTEIO = FSourceIOName;
    } else if (IsOutputMapping240c()) {
        FRow.REMOTEIO = FDestinationIOName;
        SetImageLocation(FSourceIOName);
    } else {
        return;
    }
    if (TMaps240cDB* table = Maps240cDB())
        table->WriteRecord(FRow);
}

// Gives back what the mapping holds before its record goes: an output's use mark, an input's
// channel and the image location of either. The object itself stays with its remote.
void TMap240c::DeleteRecord()
{
    if (IsOutputMapping240c())
        SetOutputInUse(false);
    if (IsInputMapping() && FRemote)
        FRemote->FreeRemoteChannel(FRow.REMOTEIO);
    if (IsInputMapping() || IsOutputMapping240c())
        GetMaps().FreeImageLocation(this);
    if (TMaps240cDB* table = Maps240cDB())
        table->DeleteByID(FID);
}

void TMap240c::ResolveUnitRefs()
{
    if (FRemote)
        FRemote->ResolveRemoteRefs();
}
