/*
 * Keeps one radio route of a gateway: its table row, the mappings it owns and a table of used
 * channels. FRow, FItems and FChannels are the shared state. Mappings enter through AddMap and
 * leave through Take, which keep the owning TMaps240c informed, and the poll setters change the
 * row flag and the poll mapping together. ResolveRemoteRefs renews the unit references and passes
 * the route on to the mappings, and AddConfigurationLines finally turns row and mappings into
 * output lines. The placeholder shares the list handling but has no row, matches no route and adds
 * no lines.
 */
#include "legacy/image240c/Rmt240c.h"

#include "foundation/core/Globals.h"
#include "foundation/text/TextConversions.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/ReferenceTexts.h"
#include "legacy/mappings/RouteHelpers.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <algorithm>

namespace {

using image240c::Units;

// The number after "#", for "#" and an integer; false otherwise.
bool HashNumber(const QString& text, int& number)
{
    if (!text.startsWith(QLatin1Char('#')))
        return false;
    qint32 value = 0;
    if (!TryTextToInt(text.mid(1), value))
        return false;
    // The caller's number is touched only on success, so it keeps its old value when false comes
    // back.
    number = value;
    return true;
}

// A unit by ID, else by the address of a "#" reference.
TUnit* UnitByIDOrAddress(const QString& reference)
{
    const TUnits* units = Units();
    if (!units)
        return nullptr;
    if (TUnit* unit = units->FindByID(reference))
        return unit;
    return units->FindByAddress(units->RefToAddressNumber(reference));
}

// The output offset of a unit without outputs that uses one (the base of
// its blocks of 8 channels); -1 when it has none.
int OutputOffsetBase(const QString& unitRef, bool allow720K)
{
    const TUnits* units = Units();
    const TUnit* unit = units ? units->FindByID(unitRef) : nullptr;
    // A unit that has outputs of its own gives no base. An offset of 8, for example, stands for
    // the channels 9 to 16 in AllocateChannel.
    if (!unit || !unit->HasNoOutputs() || (unit->IsModel720K() && !allow720K))
        return -1;
    qint32 offset = 0;
    if (!TryTextToInt(unit->GetOutputOffsetText(), offset))
        return -1;
    return offset;
}

} // namespace

// The arguments go in as they are, and NormaliseRepeaterRecord then orders them in place. The
// other fields of the record keep their defaults, so a result holds repeaters only and no remote
// or gateway address.
TRmts240cRecord RouteOfMapping(const QString& r1, const QString& r2, const QString& r3, const QString& r4)
{
    TRmts240cRecord route;
    route.SANDF1 = r1;
    route.SANDF2 = r2;
    route.SANDF3 = r3;
    route.SANDF4 = r4;
    NormaliseRepeaterRecord(route);
    return route;
}

// ---- Construction --------------------------------------------------------------------------------

TRmt240c::TRmt240c(TMaps240c& owner) : FOwner(&owner) {}

// Take reports the leaving mappings to FOwner, so the owner must still be usable when a remote
// with mappings is destroyed. Taking from the back avoids shifting the rest of the list.
TRmt240c::~TRmt240c()
{
    // The mappings leave the location index first.
    while (!FItems.empty())
        Take(FItems.back().get());
}

std::unique_ptr<TRmt240c> TRmt240c::CreatePlaceholder(TMaps240c& owner)
{
    // The constructor is private, so std::make_unique cannot reach it and the object is made with
    // new.
    std::unique_ptr<TRmt240c> remote(new TRmt240c(owner));
    remote->FPlaceholder = true;
    remote->FRow.NO_ACK = false;
    return remote;
}

std::unique_ptr<TRmt240c> TRmt240c::Create(bool newRemote, TMaps240c& owner, const TRmts240cRecord& record)
{
    std::unique_ptr<TRmt240c> remote(new TRmt240c(owner));
    remote->FRow = record;
    // Must follow the copy of the row, because RemoteChannelCount looks the unit up by the row's
    // REMOTEADDR.
    remote->FChannelCount = remote->RemoteChannelCount();
    if (newRemote) {
        TUnit& gateway = owner.GetUnit();
        int address = 0;
        // This check comes before the ID and the first write, so a refused remote leaves no row in
        // the table. With "#7" it throws when address 7 is not among the gateway's addresses but
        // the project finds a unit there. A T240CADDR that is no "#" number skips the check.
        if (HashNumber(record.T240CADDR, address) && gateway.GetAddresses() &&
            !gateway.GetAddresses()->ContainsAddress(address)) {
            const TUnits* units = Units();
            if (units && units->FindByAddress(address)) {
                const QString name = gateway.GetUnitName();
                throw EOutOfAddresses(
                    QStringLiteral("The Address %1 is required by %2 but is already in use.")
                        .arg(QString::number(address), name) +
                    LFCR + QStringLiteral("The mappings for %1 have not been loaded correctly.").arg(name) + LFCR +
                    QStringLiteral("Try freeing the address, and then reloading the module %1.").arg(name));
            }
        }
        // The ID has to exist before RefreshPolls, since the poll setters already write the row
        // and may create poll mappings for this remote.
        remote->FRow.ID = MakeUniqueID(99);
        remote->RefreshPolls();
        remote->WriteRow();
        // The address is claimed only after the row was written, and only if the gateway does not
        // hold it yet, so several routes ending at one address add it once.
        if (HashNumber(record.T240CADDR, address) && gateway.GetAddresses() &&
            !gateway.GetAddresses()->ContainsAddress(address))
            gateway.GetAddresses()->AddAddress(address);
    } else {
        // The flags are already in FRow. Running them through the setters creates the poll
        // mappings that belong to them and lets the owner propagate the state.
        remote->SetStartupPoll(record.POLLSTART);
        remote->SetCommsFailPoll(!record.SENDCOMMS);
    }
    return remote;
}

void TRmt240c::WriteRow()
{
    if (FPlaceholder)
        return;
    if (TRmts240cDB* table = Rmts240cDB())
        table->WriteRecord(FRow);
}

void TRmt240c::DeleteRow()
{
    // A remote without an ID has nothing to delete, as is the case for the placeholder. FRow
    // itself stays filled, so a later WriteRow would still send it to the table.
    if (TRmts240cDB* table = Rmts240cDB(); table && !FRow.ID.isEmpty())
        table->DeleteByID(FRow.ID);
}

void TRmt240c::SetRouteFields(const TRmts240cRecord& record)
{
    // ID and RecordNumber tie the object to its table row. They are saved around the copy because
    // the incoming record may carry those of another row.
    const QString id = FRow.ID;
    const int number = FRow.RecordNumber;
    FRow = record;
    FRow.ID = id;
    FRow.RecordNumber = number;
    WriteRow();
}

// ---- Mappings ------------------------------------------------------------------------------------

TMap240c* TRmt240c::AddMap(std::unique_ptr<TMap240c> mapping)
{
    TMap240c* added = mapping.get();
    // The mapping gets its remote before the owner hears of it, so MappingEntered sees a mapping
    // that already has its route. The returned pointer stays valid while the list grows, because
    // the vector moves only the owning pointers.
    added->SetRemote(this);
    FItems.push_back(std::move(mapping));
    if (!FPlaceholder)
        FOwner->MappingEntered(added);
    FOwner->ForgetRememberedNode();
    return added;
}

std::unique_ptr<TMap240c> TRmt240c::Take(const TMap240c* mapping)
{
    const auto found =
        std::find_if(FItems.begin(), FItems.end(), [mapping](const auto& item) { return item.get() == mapping; });
    if (found == FItems.end())
        return nullptr;
    std::unique_ptr<TMap240c> taken = std::move(*found);
    FItems.erase(found);
    // The owner is told while the mapping still points to this remote; the pointer is cleared
    // afterwards. The placeholder's mappings are never announced, neither here nor in AddMap, so
    // the two calls stay paired. A caller that drops the result destroys the mapping.
    if (!FPlaceholder)
        FOwner->MappingLeft(taken.get());
    taken->SetRemote(nullptr);
    return taken;
}

TMap240c* TRmt240c::FindByID(const QString& id) const
{
    for (const auto& item : FItems)
        if (item->GetID() == id)
            return item.get();
    return nullptr;
}

TMap240c* TRmt240c::FindInputByChannel(const QString& channel) const
{
    for (const auto& item : FItems)
        if (item->GetKindText() == QLatin1String("IP") && item->GetRemoteIO() == channel)
            return item.get();
    return nullptr;
}

bool TRmt240c::RemoveFromListByID(const QString& id)
{
    TMap240c* mapping = FindByID(id);
    if (!mapping)
        return false;
    // The caller holds the mapping by pointer and takes it over.
    Take(mapping).release();
    return true;
}

// Changes neither the mapping nor the list. It only reports the source and destination unit names
// to the host for reprogramming, and only if the destination is a 240-C unit that holds this
// mapping as incoming. It must run before the mapping is deleted, as it reads both unit references
// from it.
void TRmt240c::ReleaseGatewayLink(TMap240c* mapping)
{
    const TUnits* units = Units();
    TUnit* gateway = units ? units->FindByRef(mapping->GetDestinationUnitRef()) : nullptr;
    if (!gateway || !gateway->IsType240C() || !gateway->ContainsIncomingMapping(mapping))
        return;
    if (const auto& reprogram = LegacyHost().AddUnitsToReprogram) {
        const TUnit* source = units->FindByID(mapping->GetSourceUnitRef());
        reprogram(source ? source->GetUnitName() : mapping->GetSourceUnitRef(), gateway->GetUnitName());
    }
}

bool TRmt240c::DeleteMapByID(const QString& id)
{
    TMap240c* mapping = FindByID(id);
    if (!mapping)
        return false;
    // A poll mapping stands for a flag in the row, so it goes through its setter, which clears the
    // flag, removes the mapping and propagates the change. Removing it directly would leave the
    // flag set. The pointer is dead after either setter.
    if (mapping->IsStartupPoll()) {
        SetStartupPoll(false);
    } else if (mapping->IsCommsFailPoll()) {
        SetCommsFailPoll(false);
    } else {
        ReleaseGatewayLink(mapping);
        mapping->DeleteRecord();
        Take(mapping);
    }
    return true;
}

bool TRmt240c::DeleteMapByRow(int row)
{
    for (const auto& item : FItems)
        if (item->GetListRow() == row)
            return DeleteMapByID(item->GetID());
    return false;
}

// Polls are removed here like other mappings, without their setters, so POLLSTART and SENDCOMMS
// keep their values. Link and record are dealt with first, since Take frees the mapping.
void TRmt240c::DeleteAllMaps(bool releaseLinks)
{
    while (!FItems.empty()) {
        TMap240c* mapping = FItems.back().get();
        if (releaseLinks)
            ReleaseGatewayLink(mapping);
        mapping->DeleteRecord();
        Take(mapping);
    }
}

bool TRmt240c::HasDataMappings() const
{
    return std::any_of(FItems.begin(), FItems.end(), [](const auto& item) { return item->IsDataMapping(); });
}

int TRmt240c::InputMappingCount() const
{
    return int(std::count_if(FItems.begin(), FItems.end(), [](const auto& m) { return m->IsInputMapping(); }));
}

int TRmt240c::OutputMappingCount() const
{
    return int(std::count_if(FItems.begin(), FItems.end(), [](const auto& m) { return m->IsOutputMapping240c(); }));
}

TMap240c* TRmt240c::InputMappingAt(int n) const
{
    for (const auto& item : FItems)
        if (item->IsInputMapping() && n-- == 0)
            return item.get();
    return nullptr;
}

TMap240c* TRmt240c::OutputMappingAt(int n) const
{
    for (const auto& item : FItems)
        if (item->IsOutputMapping240c() && n-- == 0)
            return item.get();
    return nullptr;
}

void TRmt240c::MarkOutputsInUse()
{
    for (const auto& item : FItems)
        item->SetOutputInUse(true);
}

void TRmt240c::ForEachMapping(const std::function<void(TMap240c&)>& action)
{
    // The list may change under the action: walk a copy of the pointers.
    QList<TMap240c*> mappings;
    // The action may remove the mapping it is given, but must not free one that comes later in the
    // copy, as its pointer would still be visited. Mappings added meanwhile are not visited.
    for (const auto& item : FItems)
        mappings.append(item.get());
    for (TMap240c* mapping : mappings)
        action(*mapping);
}

// ---- Channels ------------------------------------------------------------------------------------

int TRmt240c::RemoteChannelCount() const
{
    const TUnits* units = Units();
    const TUnit* unit = nullptr;
    if (units && IsUnitIDRef(FRow.REMOTEADDR) && !FRow.REMOTEADDR.startsWith(QLatin1Char('#'))) {
        unit = units->FindByID(FRow.REMOTEADDR);
    } else if (const int address = HashRefToUnitAddress(FRow.REMOTEADDR); units && address >= 1) {
        const QList<TUnit*> owners = units->ListUnitsWithAddressValue(address);
        // Several units can answer to one address. The first owner decides unless it has outputs,
        // is not receive-only and has a virtual address. Then the owner is taken whose parent unit
        // is the first repeater, the local unit or the gateway address of this route. With fewer
        // than two owners no unit is chosen here.
        if (owners.size() >= 2) {
            TUnit* first = owners.first();
            if (first->HasNoOutputs() || first->IsReceiveOnly() || !first->HasVirtualAddress()) {
                unit = first;
            } else {
                for (TUnit* candidate : owners)
                    if (SameUnitRef(candidate->GetParentUnitID(), FRow.SANDF1) ||
                        SameUnitRef(candidate->GetParentUnitID(), FRow.LOCALADDR) ||
                        SameUnitRef(candidate->GetParentUnitID(), FRow.T240CADDR)) {
                        unit = candidate;
                        break;
                    }
            }
        }
    }
    // Without a unit the full 256 channels are assumed. The clamp keeps the count within
    // FChannels, so a capability of 300 would give 256.
    return unit ? std::clamp(unit->Capabilities().Num_OPChannels, 0, ChannelCapacity) : ChannelCapacity;
}

bool TRmt240c::IsChannelUsed(int channel) const
{
    // Channels count from 1 and the array from 0, so channel 1 is entry 0. A channel outside 1 to
    // 256 reads as unused, which is why the allocating methods test the range themselves.
    return channel >= 1 && channel <= ChannelCapacity && FChannels[std::size_t(channel - 1)];
}

bool TRmt240c::TakesChannelCount(int count) const
{
    // Only the channels that would be lost are looked at. Going from 32 to 16 fails if one of 17
    // to 32 is in use, while a larger count leaves the loop empty and succeeds.
    for (int channel = count + 1; channel <= FChannelCount; ++channel)
        if (IsChannelUsed(channel))
            return false;
    return true;
}

bool TRmt240c::SetChannelCount(int count)
{
    if (!TakesChannelCount(count))
        return false;
    FChannelCount = count;
    return true;
}

bool TRmt240c::ReserveChannel(QString& channel)
{
    // With NoneRef the lowest free channel within the remote's current count is taken and its text
    // handed back through the parameter. When all are used, the parameter stays NoneRef.
    if (channel == NoneRef) {
        const int limit = std::min(RemoteChannelCount(), ChannelCapacity);
        for (int n = 1; n <= limit; ++n)
            if (!IsChannelUsed(n)) {
                FChannels[std::size_t(n - 1)] = true;
                channel = QStringLiteral("#") + QString::number(n);
                return true;
            }
        channel = NoneRef;
        return false;
    }
    QString text = channel;
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    qint32 n = 0;
    // A requested channel may come as "12" or "#12" and returns as "#12". It is checked against
    // the capacity of 256, not against the remote's own count. A used or unreadable one is turned
    // into NoneRef.
    if (!TryTextToInt(text, n) || n < 1 || n > ChannelCapacity || IsChannelUsed(n)) {
        channel = NoneRef;
        return false;
    }
    FChannels[std::size_t(n - 1)] = true;
    channel = QStringLiteral("#") + QString::number(n);
    return true;
}

// The incoming "#" number counts from the unit's offset, while the one handed back is absolute.
// With base 8, "#3" reserves channel 11 and returns "#11". Passing that result in again would aim
// at channel 19. A unit without a base gets no channel.
bool TRmt240c::AllocateChannel(QString& channel, const QString& unitRef)
{
    const int base = OutputOffsetBase(unitRef, true);
    int taken = -1;
    if (channel == NoneRef) {
        if (base >= 0)
            for (int n = base + 1; n <= base + 8 && n <= ChannelCapacity; ++n)
                if (!IsChannelUsed(n)) {
                    taken = n;
                    break;
                }
    } else if (channel.startsWith(QLatin1Char('#'))) {
        qint32 n = 0;
        if (!TryTextToInt(channel.mid(1), n)) {
            channel = NoneRef;
            return false;
        }
        if (base >= 0 && base + n >= 1 && base + n <= ChannelCapacity && !IsChannelUsed(base + n))
            taken = base + n;
    }
    if (taken < 0) {
        channel = NoneRef;
        return false;
    }
    FChannels[std::size_t(taken - 1)] = true;
    channel = QStringLiteral("#") + QString::number(taken);
    return true;
}

bool TRmt240c::AssignRemoteChannel(TMap240c* mapping, const QString& unitRef)
{
    const TUnit* unit = UnitByIDOrAddress(unitRef);
    if (!unit || !unit->UsesOutputOffset())
        return false;
    // The old channel is freed before the search, so the mapping can get the same one again when
    // its block is otherwise full. If nothing is free, the old channel stays released and the
    // mapping ends with NoneRef.
    FreeRemoteChannel(mapping->GetRemoteIO());
    QString channel = NoneRef;
    const bool ok = AllocateChannel(channel, unit->GetUnitID());
    mapping->SetReadChannel(ok ? channel : NoneRef);
    return ok;
}

void TRmt240c::FreeRemoteChannel(const QString& channel)
{
    int n = 0;
    // Text other than "#" with a number from 1 to 256 is ignored, so a mapping without a channel
    // can be passed in as it is.
    if (HashNumber(channel, n) && n >= 1 && n <= ChannelCapacity)
        FChannels[std::size_t(n - 1)] = false;
}

// ---- Polls ---------------------------------------------------------------------------------------

TMap240c* TRmt240c::FirstPoll(bool startup) const
{
    for (const auto& item : FItems)
        if (startup ? item->IsStartupPoll() : item->IsCommsFailPoll())
            return item.get();
    return nullptr;
}

// Shared path of both polls. The row flag is set and written first, then the mapping is created or
// dropped to agree with it. Setting a flag whose mapping already exists adds no second one. The
// owner is told at the end even when nothing changed, so the other routes can be brought into
// line.
void TRmt240c::SetPoll(bool startup, bool flag)
{
    TMap240c* poll = FirstPoll(startup);
    if (startup)
        FRow.POLLSTART = flag;
    else
        FRow.SENDCOMMS = !flag;
    WriteRow();
    if (flag && !poll) {
        TMaps240cRecord record;
        record.TYPE = QStringLiteral("OP");
        std::unique_ptr<TMap240c> created = TMap240c::Create(true, *this, record);
        // The new mapping is an ordinary "OP" one until it is in the list, and is marked as a poll
        // only once it has its remote.
        TMap240c* added = AddMap(std::move(created));
        if (startup)
            added->MakeStartupPoll(true);
        else
            added->MakeCommsFailPoll(true);
    } else if (!flag && poll) {
        // The returned owner is dropped at once, which destroys the poll mapping.
        Take(poll);
    }
    if (startup)
        FOwner->PropagateStartupPoll(this);
    else
        FOwner->PropagateCommsFailPoll(this);
}

void TRmt240c::SetStartupPoll(bool flag)
{
    SetPoll(true, flag);
}

void TRmt240c::SetCommsFailPoll(bool flag)
{
    SetPoll(false, flag);
}

void TRmt240c::RefreshPolls()
{
    int index = 0;
    // FindRemoteMatching hands back its match through index, so stepping past this remote lets the
    // search continue behind it. The first other match supplies both flags; if there is none, both
    // polls are switched off.
    while (FOwner->FindRemoteMatching(FRow, false, index)) {
        TRmt240c* other = FOwner->Remote(index);
        if (other != this) {
            SetStartupPoll(other->IsStartupPollWanted());
            SetCommsFailPoll(other->IsCommsFailPollWanted());
            return;
        }
        ++index;
    }
    SetStartupPoll(false);
    SetCommsFailPoll(false);
}

void TRmt240c::SetAcknowledged(bool flag)
{
    // Writes the row at once and takes the opposite sense of SetNoAck, which changes only the
    // field in memory.
    FRow.NO_ACK = !flag;
    WriteRow();
}

bool TRmt240c::IsReceiveOnlyRemote() const
{
    const TUnits* units = Units();
    if (!units)
        return false;
    if (const TUnit* unit = units->FindByID(FRow.REMOTEADDR))
        return unit->IsReceiveOnly();
    // Reached when REMOTEADDR is not a known unit ID. The reference is then read as an address,
    // and one below 1 counts as not receive-only.
    const int address = HashRefToUnitAddress(FRow.REMOTEADDR);
    return address >= 1 && units->IsReceiveOnlyByAddress(address);
}

// ---- Views and reports ---------------------------------------------------------------------------

void TRmt240c::FillMappingsView(ILegacyListView& view)
{
    ForEachMapping([&view](TMap240c& mapping) {
        if (mapping.IsInputMapping())
            mapping.IsUnlinked();
        else
            mapping.AddToListView(view);
    });
}

void TRmt240c::FillLinkView(ILegacyListView& view)
{
    ForEachMapping([&view](TMap240c& mapping) { mapping.AddLinkRow(view); });
}

void TRmt240c::FillOutputTimesView(ILegacyListView& view)
{
    ForEachMapping([&view](TMap240c& mapping) { mapping.AddOutputTimeRow(view); });
}

void TRmt240c::FillInputTimesView(ILegacyListView& view)
{
    ForEachMapping([&view](TMap240c& mapping) { mapping.AddInputTimeRow(view); });
}

void TRmt240c::FillOutputTimesReport(ILegacyStaticReport& report)
{
    ForEachMapping([&report](TMap240c& mapping) { mapping.AddOutputTimeRow(report); });
}

void TRmt240c::FillInputTimesReport(ILegacyStaticReport& report)
{
    ForEachMapping([&report](TMap240c& mapping) { mapping.AddInputTimeRow(report); });
}

void TRmt240c::AddToReport(ILegacyMappingReport& report)
{
    ForEachMapping([&report](TMap240c& mapping) { mapping.AddToReport(report); });
}

// ---- Route ---------------------------------------------------------------------------------------

TRmts240cRecord TRmt240c::GetRouteRecord() const
{
    if (FItems.empty()) {
        TRmts240cRecord record = FRow;
        NormaliseRepeaterRecord(record);
        return record;
    }
    const TMap240c& first = *FItems.front();
    return RouteOfMapping(first.GetRepeater(1), first.GetRepeater(2), first.GetRepeater(3), first.GetRepeater(4));
}

// Does nothing once there are mappings, as the first of them then defines the route. The row is
// changed in memory only; saving it needs a WriteRow.
void TRmt240c::LoadRoute()
{
    if (!FItems.empty())
        return;
    const TRmts240cRecord route = GetRouteRecord();
    FRow.SANDF1 = route.SANDF1;
    FRow.SANDF2 = route.SANDF2;
    FRow.SANDF3 = route.SANDF3;
    FRow.SANDF4 = route.SANDF4;
}

// Uses the repeaters as the row stores them, without the normalising done by GetRouteRecord, so
// the two are not interchangeable.
QStringList TRmt240c::GetPath() const
{
    return BuildRepeaterPath(FRow.SANDF1, FRow.SANDF2, FRow.SANDF3, FRow.SANDF4, NoneRef);
}

bool TRmt240c::MatchesRecord(const TRmts240cRecord& record, bool withGatewayAddress) const
{
    if (FPlaceholder)
        return false;
    return SameUnitRef(FRow.LOCALADDR, record.LOCALADDR) &&
           (!withGatewayAddress || SameUnitRef(FRow.T240CADDR, record.T240CADDR)) &&
           SameUnitRef(FRow.REMOTEADDR, record.REMOTEADDR) && SameUnitRef(FRow.SANDF1, record.SANDF1) &&
           SameUnitRef(FRow.SANDF2, record.SANDF2) && SameUnitRef(FRow.SANDF3, record.SANDF3) &&
           SameUnitRef(FRow.SANDF4, record.SANDF4);
}

bool TRmt240c::MatchesRoute(const TRmts240cRecord& record) const
{
    if (FPlaceholder)
        return false;
    const TUnits* units = Units();
    // Both unit references are brought to their "#" form, so a unit named by ID in one record and
    // by address in the other still matches. Without a unit list the texts are compared as they
    // are. Unlike MatchesRecord, the gateway address plays no part.
    const auto hash = [units](const QString& reference) { return units ? units->IDToHashRef(reference) : reference; };
    return hash(FRow.LOCALADDR) == hash(record.LOCALADDR) && hash(FRow.REMOTEADDR) == hash(record.REMOTEADDR) &&
           SameUnitRef(FRow.SANDF1, record.SANDF1) && SameUnitRef(FRow.SANDF2, record.SANDF2) &&
           SameUnitRef(FRow.SANDF3, record.SANDF3) && SameUnitRef(FRow.SANDF4, record.SANDF4);
}

bool TRmt240c::MatchesDestinationAndPath(const QString& destinationRef, const QStringList& path) const
{
    // A route without output mappings does not count as a way to a destination, even if address
    // and path agree.
    if (FPlaceholder || OutputMappingCount() == 0)
        return false;
    return SameDestinationAndPath(destinationRef, FRow.T240CADDR, path, GetRepeaterPath());
}

bool TRmt240c::MatchesDestinationAddressAndPath(int address, const QList<int>& path, bool requireOutputs) const
{
    if (FPlaceholder || (requireOutputs && OutputMappingCount() == 0))
        return false;
    return SameDestinationAddressAndPath(FRow.T240CADDR, address, GetRepeaterPath(), path);
}

bool TRmt240c::MatchesDestinationAddressAndPath(int address, const QStringList& path, bool requireOutputs) const
{
    QList<int> addresses;
    for (const QString& reference : path) {
        qint32 value = 0;
        // One repeater that gives no number makes the whole path unmatched, rather than being left
        // out and letting a shorter path match.
        if (!TryTextToInt(AddressTextOf(reference), value))
            return false;
        addresses.append(value);
    }
    return MatchesDestinationAddressAndPath(address, addresses, requireOutputs);
}

bool TRmt240c::ReplaceUnitReference(const QString& oldRef, const QString& newRef)
{
    if (FPlaceholder || oldRef.isEmpty())
        return false;
    bool changed = false;
    // The fields are compared as exact text, so a "#" reference to the same unit is not replaced
    // by way of its ID. The loop goes on after a hit because the reference may stand in several
    // fields. LOCALADDR and T240CADDR are left alone.
    for (QString* field : {&FRow.REMOTEADDR, &FRow.SANDF1, &FRow.SANDF2, &FRow.SANDF3, &FRow.SANDF4})
        if (*field == oldRef) {
            *field = newRef;
            changed = true;
        }
    if (!changed)
        return false;
    WriteRow();
    ForEachMapping([](TMap240c& mapping) { mapping.TakeRouteFromRemote(); });
    return true;
}

void TRmt240c::ResolveRemoteRefs()
{
    TUnits* units = Units();
    if (FPlaceholder || !units)
        return;
    TUnit& gateway = FOwner->GetUnit();
    const int inputs = InputMappingCount();
    const int outputs = OutputMappingCount();
    // A route with input mappings only is resolved as incoming, from the remote unit to the
    // gateway. One with outputs, with both kinds or with no mappings is resolved as outgoing from
    // the gateway.
    const bool inputRoute = inputs > 0 && outputs == 0;
    const bool both = inputs > 0 && outputs > 0;
    QString remoteRef = FRow.REMOTEADDR;
    QString r1 = FRow.SANDF1, r2 = FRow.SANDF2, r3 = FRow.SANDF3, r4 = FRow.SANDF4;
    TUnit* unit = nullptr;
    if (inputRoute) {
        if (IsUnitHashRef(remoteRef)) {
            unit = units->FindByAddress(HashRefToUnitAddress(remoteRef));
            int firstChannel = 0;
            int channel = 0;
            if (!FItems.empty())
                FItems.front()->ResolveSource(firstChannel, channel, unit);
            // The "#" reference is replaced by an ID only when a unit was found; otherwise it goes
            // on unchanged into the route resolver.
            if (unit)
                remoteRef = unit->GetUnitID();
        }
        // The repeaters pass through the same normalising before and after the resolver, so the
        // row receives them from the second pass. The two calls belong together.
        NormaliseRepeaterFields(r1, r2, r3, r4);
        QString r5 = NoneRef;
        units->ResolveIncomingRouteRefs(remoteRef, r1, both, 2, &gateway, r5, r4, r3, r2);
        NormaliseRepeaterFields(r1, r2, r3, r4);
        FRow.LOCALADDR = gateway.GetUnitID();
        FRow.REMOTEADDR = remoteRef;
    } else {
        QString r5 = NoneRef;
        units->ResolveMappingUnitRefs(&gateway, r1, both, 2, remoteRef, r5, r4, r3, r2);
        FRow.LOCALADDR = gateway.GetUnitID();
        if (IsUnitIDRef(remoteRef) && !remoteRef.startsWith(QLatin1Char('#')))
            unit = units->FindByID(remoteRef);
        // If the remote unit is itself a 240-C, the row keeps the REMOTEADDR it had, although the
        // repeaters below are still updated.
        if (!(unit && unit->IsType240C()))
            FRow.REMOTEADDR = remoteRef;
    }
    FRow.SANDF1 = r1;
    FRow.SANDF2 = r2;
    FRow.SANDF3 = r3;
    FRow.SANDF4 = r4;
    // The row has to be complete before the mappings are visited, because TakeRouteFromRemote
    // makes them take their route from this remote.
    WriteRow();
    const bool idRef = IsIDRef(remoteRef);
    if (!inputRoute && idRef) {
        // On a route that is not input-only and has an ID for its remote, the mappings are
        // refreshed from the unit, provided it supports I/O mappings and has outputs. If it does
        // not, they are left as they are.
        if (unit && unit->SupportsIOMappings() && !unit->HasNoOutputs())
            ForEachMapping([unit](TMap240c& mapping) { mapping.RefreshFromRemote(unit); });
    } else {
        ForEachMapping([](TMap240c& mapping) { mapping.TakeRouteFromRemote(); });
    }
}

// ---- Configuration build ---------------------------------------------------------------------------

QString TRmt240c::FormatAddress(const QString& addressText, int digits)
{
    qint32 value = 0;
    if (!TryTextToInt(addressText, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(addressText));
    // The width is a minimum: 5 with three digits gives "005", while 1234 stays "1234". Text that
    // is no integer throws EConvertError, so SortKey and AddConfigurationLines can throw as well.
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

// Fixed three-digit parts make a text comparison order the keys by number. Remote 5 over repeater
// 12 to gateway address 7 gives "005012007". Unused repeaters add nothing, so the key's length
// varies with the route.
QString TRmt240c::SortKey() const
{
    const TRmts240cRecord route = GetRouteRecord();
    QString key = FormatAddress(AddressTextOf(FRow.REMOTEADDR), 3);
    for (const QString& repeater : {route.SANDF1, route.SANDF2, route.SANDF3, route.SANDF4}) {
        if (repeater == NoneRef)
            break;
        key += FormatAddress(AddressTextOf(repeater), 3);
    }
    key += FormatAddress(AddressTextOf(FRow.T240CADDR), 3);
    return key;
}

void TRmt240c::AddConfigurationLines(QStringList& lines, int index)
{
    if (FPlaceholder)
        return;
    // The index and first input location are kept in the object as well as written out, so
    // GetRemoteIndex and GetFirstInputLocation agree with the lines. The mappings must have their
    // image locations before this call.
    FRemoteIndex = index;
    const TMap240c* firstInput = InputMappingAt(0);
    FFirstInputLocation = firstInput ? static_cast<quint16>(firstInput->GetImageLocation()) : NoInputLocation;

    const auto address = [](const QString& reference) {
        // Going through FormatAddress makes an unreadable address throw instead of reaching the
        // image as some number.
        return int(TextToInt(FormatAddress(AddressTextOf(reference), 1)));
    };
    T240cRemoteImage image;
    image.Number = index;
    image.RemoteAddress = address(FRow.REMOTEADDR);
    const TRmts240cRecord route = GetRouteRecord();
    for (const QString& repeater : {route.SANDF1, route.SANDF2, route.SANDF3, route.SANDF4}) {
        if (repeater == NoneRef)
            break;
        image.Repeaters.append(address(repeater));
    }
    image.GatewayAddress = address(FRow.T240CADDR);
    image.FirstInputMapping = FFirstInputLocation;
    image.StartupPoll = FRow.POLLSTART;
    // SENDCOMMS is turned round here, since the image states the poll itself.
    image.CommsFailPoll = !FRow.SENDCOMMS;
    image.NoAck = FRow.NO_ACK;
    lines.append(BuildRemoteSRecord(image));

    const auto mappingImage = [](const TMap240c& mapping, T240cMappingKind kind) {
        T240cMappingImage record;
        record.ImageLocation = mapping.GetImageLocation();
        record.ChannelIndex = mapping.ChannelIndex();
        record.Kind = kind;
        record.Timer = mapping.GetTimer();
        return record;
    };
    const int inputs = InputMappingCount();
    for (int k = 0; k < inputs; ++k) {
        const TMap240c* mapping = InputMappingAt(k);
        // Each input names the location of the next. Inputs at 10, 11 and 15 get the links 11, 15
        // and Image240cEndOfChain, and the remote's own record starts the chain with 10.
        const TMap240c* next = k + 1 < inputs ? InputMappingAt(k + 1) : nullptr;
        const quint16 link = next ? static_cast<quint16>(next->GetImageLocation()) : Image240cEndOfChain;
        lines.append(BuildMappingSRecord(mappingImage(*mapping, T240cMappingKind::Input), link));
    }
    // Outputs are not chained: their link value is the index of this remote, which must be the
    // number given in its own record above.
    for (const auto& item : FItems)
        if (item->IsOutputMapping240c())
            lines.append(
                BuildMappingSRecord(mappingImage(*item, T240cMappingKind::Output), static_cast<quint16>(index)));
}
