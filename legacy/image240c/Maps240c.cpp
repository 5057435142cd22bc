// The register image of a 240-C kind gateway: its locations and usage, the
// register selection dialog's view of it, virtual addresses and the linking
// of remote units' mappings.
#include "legacy/image240c/Maps240c.h"

#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/ReferenceTexts.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/mappings/RouteHelpers.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <algorithm>

namespace {

using image240c::HashNumber;
using image240c::NumberOf;
using image240c::Units;

// The location of a text in 0..4799; -1 for any other text.
int LocationOf(const QString& text)
{
    // Callers index the usage arrays with the result, so a number past the last location must turn
    // into -1 just like a text that is no number.
    const int n = NumberOf(text);
    return n >= 0 && n < TMaps240c::LocationCount ? n : -1;
}

// A unit by ID, else by the address of a reference.
TUnit* UnitByIDOrAddress(const QString& reference)
{
    const TUnits* units = Units();
    if (!units)
        return nullptr;
    // The ID is tried first; only when no unit has it is the text read as an address reference
    // such as "#12".
    if (TUnit* unit = units->FindByID(reference))
        return unit;
    return units->FindByAddress(units->RefToAddressNumber(reference));
}

// The output offset a channel of a unit without outputs is counted from;
// -1 when the unit has none (and for the 720-K).
int ChannelOffsetOf(const TUnit* unit)
{
    // -1 rather than 0 stands for "no offset", because 0 is a real offset that leaves the channel
    // number as it is. Callers therefore test for >= 0.
    if (!unit || !unit->HasNoOutputs() || unit->IsModel720K() || !unit->UsesOutputOffset())
        return -1;
    return unit->GetOutputOffset();
}

// The channel of a gateway's route that a remote mapping names: its
// destination I/O counted from the source's output offset; -1 when it names
// none.
int NamedChannel(const TMapping* remoteMapping)
{
    const int n = HashNumber(remoteMapping->GetDestinationIOName());
    if (n < 0)
        return -1;
    // The remote unit numbers its I/O from its own offset while the gateway counts channels
    // without one: "#3" from a unit with offset 8 is channel 11 here.
    const int offset = ChannelOffsetOf(UnitByIDOrAddress(remoteMapping->GetSourceUnitRef()));
    return offset >= 0 ? n + offset : n;
}

// References are compared with SameUnitRef, not as text. NO_ACK is left out, so two routes that
// differ only in acknowledgement count as the same route.
bool SameRouteRecord(const TRmts240cRecord& a, const TRmts240cRecord& b)
{
    return SameUnitRef(a.LOCALADDR, b.LOCALADDR) && SameUnitRef(a.T240CADDR, b.T240CADDR) &&
           SameUnitRef(a.REMOTEADDR, b.REMOTEADDR) && SameUnitRef(a.SANDF1, b.SANDF1) &&
           SameUnitRef(a.SANDF2, b.SANDF2) && SameUnitRef(a.SANDF3, b.SANDF3) && SameUnitRef(a.SANDF4, b.SANDF4);
}

// Every mapping of the unit's list, whichever kind of list it keeps.
template <class TVisit> void ForEachMappingOf(const TUnit* unit, TVisit visit)
{
    // MapsOf covers units with the ordinary list; a gateway keeps its mappings under remotes and
    // is reached through AllMappings. The visitor must not add or remove mappings, since the first
    // loop walks the live list by index.
    if (const TMaps* maps = MapsOf(unit)) {
        for (int i = 0; i < maps->Count(); ++i)
            visit(static_cast<const TMapping*>(maps->Item(i)));
    } else if (const TMaps240c* image = unit ? TMaps240c::Of(unit) : nullptr) {
        for (const TMap240c* mapping : image->AllMappings())
            visit(static_cast<const TMapping*>(mapping));
    }
}

} // namespace

EOutOfImageLcns::EOutOfImageLcns() : Exception(QStringLiteral("Error: Out of I/O Registers")) {}

// The function-local static is built on first use, so the seam can be reached during another
// file's static initialisation whatever the order.
TSeam<T240cHost>& T240cHostSeam()
{
    static TSeam<T240cHost> seam;
    return seam;
}

// ---- Construction --------------------------------------------------------------------------------

TMaps240c::TMaps240c(TUnit& unit) : TMappings(unit)
{
    LoadMappings();
    CreateGatewayConfig(false);
}

// The resets fix the order of teardown, configuration and block mappings before remotes, instead
// of leaving it to the order in which the members are declared. The usage arrays are still alive
// at this point.
TMaps240c::~TMaps240c()
{
    // The images unmark their registers in this image while they go.
    FGatewayConfig.reset();
    FBlockMappings.reset();
    FRemotes.clear();
    FSerialLink.reset();
}

// Null for a null unit or when the unit keeps another kind of list; callers use that to tell a
// gateway from other units.
TMaps240c* TMaps240c::Of(const TUnit* unit)
{
    return unit ? AsMaps240c(unit->GetMaps()) : nullptr;
}

IUserConfigUnit* TMaps240c::GetGatewayUnit() const
{
    return &GetUnit();
}

bool TMaps240c::Is240G() const
{
    return GetUnit().Is240G();
}

// Clears the marks only. The index FByLocation and the mappings themselves are untouched, so the
// marks have to be set again from them.
void TMaps240c::ClearTables()
{
    FLocationUsed.fill(0);
    FOutputUse.fill(0);
    FUsage.fill(0);
}

// ---- Remotes -----------------------------------------------------------------------------------

QList<TRmt240c*> TMaps240c::RealRemotes() const
{
    // The list is a snapshot of borrowed pointers. FRemotes keeps ownership, and a pointer in it
    // dangles once its remote is destroyed.
    QList<TRmt240c*> remotes;
    for (const auto& remote : FRemotes)
        if (!remote->IsPlaceholder())
            remotes.append(remote.get());
    return remotes;
}

int TMaps240c::PlaceholderIndex()
{
    // The placeholder is made on first demand and may then sit anywhere in the list, since later
    // remotes are appended behind it. A call can therefore lengthen FRemotes.
    for (int i = 0; i < RemoteCount(); ++i)
        if (FRemotes[std::size_t(i)]->IsPlaceholder())
            return i;
    FRemotes.push_back(TRmt240c::CreatePlaceholder(*this));
    return RemoteCount() - 1;
}

TRmt240c* TMaps240c::Placeholder()
{
    return Remote(PlaceholderIndex());
}

TRmt240c* TMaps240c::AppendRemote(std::unique_ptr<TRmt240c> remote)
{
    // The vector holds pointers, so the returned address stays good when the vector grows.
    // Positions are less durable: TakeRemote shifts those behind the one it removes.
    FRemotes.push_back(std::move(remote));
    return FRemotes.back().get();
}

std::unique_ptr<TRmt240c> TMaps240c::TakeRemote(TRmt240c* remote)
{
    const auto found =
        std::find_if(FRemotes.begin(), FRemotes.end(), [remote](const auto& item) { return item.get() == remote; });
    if (found == FRemotes.end())
        return nullptr;
    // The remote is moved out before the erase, which then destroys only an empty slot. Ownership
    // passes to the caller; dropping the result destroys the remote together with what it owns.
    std::unique_ptr<TRmt240c> taken = std::move(*found);
    FRemotes.erase(found);
    return taken;
}

void TMaps240c::AddToPlaceholder(std::unique_ptr<TMap240c> mapping)
{
    Placeholder()->AddMap(std::move(mapping));
}

bool TMaps240c::FindRemoteMatching(const TRmts240cRecord& route, bool withGatewayAddress, int& index) const
{
    // The index is both input and output: the search begins at it, so a caller can go on after a
    // hit by passing index + 1. A failed search leaves -1, which counts as 0 if it is passed in
    // again.
    for (int i = std::max(index, 0); i < RemoteCount(); ++i) {
        const TRmt240c* remote = Remote(i);
        if (!remote->IsPlaceholder() && remote->MatchesRecord(route, withGatewayAddress)) {
            index = i;
            return true;
        }
    }
    index = -1;
    return false;
}

bool TMaps240c::IndexOfRoute(const TRmts240cRecord& route, int& index) const
{
    // Asks for the gateway address to be matched as well, so the same remote unit reached through
    // two addresses of the gateway has two routes. AssignVirtualAddress depends on this to get
    // fresh channels.
    index = 0;
    return FindRemoteMatching(route, true, index);
}

bool TMaps240c::AddToRemoteOfRoute(const TRmts240cRecord& route, std::unique_ptr<TMap240c>& mapping, TRmt240c*& remote)
{
    // The mapping is moved from only when a remote has the route. On false the caller still owns
    // it and must place it elsewhere.
    int index = 0;
    if (!IndexOfRoute(route, index))
        return false;
    remote = Remote(index);
    remote->AddMap(std::move(mapping));
    return true;
}

TRmt240c* TMaps240c::FindRemoteByAddress(const QString& reference) const
{
    // The first match wins, so a unit with several routes yields the remote that stands earliest
    // in the list.
    for (TRmt240c* remote : RealRemotes())
        if (SameUnitRef(remote->Row().REMOTEADDR, reference))
            return remote;
    return nullptr;
}

bool TMaps240c::IndexOfRemoteUnit(const QString& addressText, int& index) const
{
    const TUnits* units = Units();
    // The stored reference is turned into address text before comparing, so a unit ID and a "#"
    // reference to the same unit both match. Without a unit list nothing matches and the index
    // becomes -1.
    for (int i = 0; units && i < RemoteCount(); ++i) {
        const TRmt240c* remote = Remote(i);
        QString text;
        if (!remote->IsPlaceholder() && units->RefToAddressText(remote->Row().REMOTEADDR, text) &&
            text == addressText.trimmed()) {
            index = i;
            return true;
        }
    }
    index = -1;
    return false;
}

TRmts240cRecord TMaps240c::RouteOfMapping(const TMap240c& mapping)
{
    // The leading :: is required: inside the class the plain name finds this one-argument member,
    // which hides the free function taking four repeaters.
    TRmts240cRecord route = ::RouteOfMapping(mapping.GetRepeater(1), mapping.GetRepeater(2), mapping.GetRepeater(3),
                                             mapping.GetRepeater(4));
    // A mapping in the placeholder has no known route, so only its repeaters are filled in. In a
    // real remote the addresses and NO_ACK come from the remote's row, which all its mappings
    // share.
    if (const TRmt240c* remote = mapping.GetRemote(); remote && !remote->IsPlaceholder()) {
        route.LOCALADDR = remote->Row().LOCALADDR;
        route.T240CADDR = remote->Row().T240CADDR;
        route.REMOTEADDR = remote->Row().REMOTEADDR;
        route.NO_ACK = remote->Row().NO_ACK;
    }
    return route;
}

TRmt240c* TMaps240c::FindRemoteByGatewayAddress(const QString& addressText) const
{
    for (TRmt240c* remote : RealRemotes()) {
        QString text;
        // The text is compared as it stands, without the trimming IndexOfRemoteUnit does, so the
        // caller must pass the bare address.
        if (const TUnits* units = Units();
            units && units->RefToAddressText(remote->Row().T240CADDR, text) && text == addressText)
            return remote;
    }
    return nullptr;
}

TRmt240c* TMaps240c::FindRemoteByID(const QString& id) const
{
    for (const auto& remote : FRemotes)
        if (!remote->IsPlaceholder() && remote->GetID() == id)
            return remote.get();
    return nullptr;
}

QList<TMap240c*> TMaps240c::AllMappings() const
{
    QList<TMap240c*> mappings;
    // Mappings whose route is not known yet are put last, wherever the placeholder happens to
    // stand in FRemotes.
    const TRmt240c* placeholder = nullptr;
    for (const auto& remote : FRemotes) {
        if (remote->IsPlaceholder()) {
            placeholder = remote.get();
            continue;
        }
        for (const auto& mapping : remote->Items())
            mappings.append(mapping.get());
    }
    if (placeholder)
        for (const auto& mapping : placeholder->Items())
            mappings.append(mapping.get());
    return mappings;
}

TMap240c* TMaps240c::FindMappingByID(const QString& id) const
{
    // The placeholder is searched too, unlike in FindRemoteByID, so a mapping still without a
    // route can be found and deleted by its ID.
    for (const auto& remote : FRemotes)
        if (TMap240c* mapping = remote->FindByID(id))
            return mapping;
    return nullptr;
}

// ---- The location index ------------------------------------------------------------------------

void TMaps240c::MappingEntered(TMap240c* mapping)
{
    // The key is the location's text as stored, not its number. The mapping must leave under the
    // same text it entered with, so a change of location has to go through LocationChanging.
    FByLocation[mapping->GetImageLocationText()].append(mapping);
}

void TMaps240c::MappingLeft(TMap240c* mapping)
{
    const auto found = FByLocation.find(mapping->GetImageLocationText());
    if (found == FByLocation.end())
        return;
    // Looks the mapping up under its present location text and therefore has to run before that
    // text changes. An emptied list is erased, so a key in the index means that some mapping is
    // there.
    found->removeOne(mapping);
    if (found->isEmpty())
        FByLocation.erase(found);
}

void TMaps240c::LocationChanging(TMap240c* mapping, const QString& newLocation)
{
    // Mappings without a real remote are passed over here; nothing is moved in the index for them.
    const TRmt240c* remote = mapping->GetRemote();
    if (!remote || remote->IsPlaceholder())
        return;
    // Must be called while the mapping still carries its old location, because MappingLeft takes
    // the key from it. The new key comes from the argument for the same reason.
    MappingLeft(mapping);
    FByLocation[newLocation].append(mapping);
}

bool TMaps240c::FindOtherMapAtLocation(const TMap240c* mapping, TMap240c*& other) const
{
    other = nullptr;
    const auto found = FByLocation.constFind(mapping->GetImageLocationText());
    if (found == FByLocation.constEnd())
        return false;
    // The mapping asked about is skipped, so the answer is the same whether or not it has already
    // left the index.
    for (TMap240c* candidate : *found)
        if (candidate != mapping) {
            other = candidate;
            return true;
        }
    return false;
}

// ---- Image locations ---------------------------------------------------------------------------

QString TMaps240c::FindFreeImageLocation(int start) const
{
    // A 240-G offers its radio mappings only the locations of its 45 pages.
    const int limit = Is240G() ? RadioPages240G * 100 : LocationCount;
    // The search runs upwards and does not wrap round: with 10 and 11 in use a start of 10 gives
    // "12", and a start above the last free location throws even if lower ones are free. A
    // negative start, as from a text without a number, counts as 0.
    for (int n = std::max(start, 0); n < limit; ++n)
        if (FLocationUsed[std::size_t(n)] == 0)
            return QString::number(n);
    throw EOutOfImageLcns();
}

void TMaps240c::UseImageLocation(const QString& location, bool isOutput)
{
    const int n = LocationOf(location);
    if (n < 0)
        return;
    // FOutputUse keeps only the kind marked last, while FUsage gathers bits. A location marked by
    // both an input and an output mapping thus carries both radio bits, which
    // RegisterLocationColours paints red.
    FLocationUsed[std::size_t(n)] = 1;
    FOutputUse[std::size_t(n)] = isOutput ? 1 : 0;
    FUsage[std::size_t(n)] |= isOutput ? ruRadioOutput : ruRadioInput;
}

void TMaps240c::FreeImageLocation(const TMap240c* mapping)
{
    const int n = LocationOf(mapping->GetImageLocationText());
    if (n < 0)
        return;
    TMap240c* other = nullptr;
    // Several mappings may share a location, so it is freed only with the last one. While another
    // is indexed there all marks stay as they are.
    if (FindOtherMapAtLocation(mapping, other))
        return;
    FLocationUsed[std::size_t(n)] = 0;
    FOutputUse[std::size_t(n)] = 0;
    // Only the radio bits go; block and bus usage of the same register belongs to other owners.
    // The cast brings the complement, which is computed as int, back to 8 bits.
    FUsage[std::size_t(n)] &= static_cast<quint8>(~(ruRadioInput | ruRadioOutput));
}

bool TMaps240c::IsLocationFree(int n) const
{
    // A number outside the image counts as free, which suits a mapping with no location (-1). Code
    // that needs a usable register must check its range as well, as CheckRegisterRange does.
    return n < 0 || n >= LocationCount || FLocationUsed[std::size_t(n)] != 1;
}

bool TMaps240c::IsOutputLocation(int n) const
{
    return n >= 0 && n < LocationCount && FOutputUse[std::size_t(n)] == 1;
}

int TMaps240c::NumberOfText(const QString& text)
{
    qint32 value = 0;
    return TryTextToInt(text.trimmed(), value) ? value : -1;
}

bool TMaps240c::IsValidRegisterText(const QString& text)
{
    return IsValidRegisterNumber(NumberOf(text.trimmed()));
}

quint8 TMaps240c::RegisterUsage(int n) const
{
    return IsValidRegisterNumber(n) ? FUsage[std::size_t(n)] : 0;
}

int TMaps240c::RegisterUsageCount(int n) const
{
    // Register 0 gives 0 whatever its bits say.
    if (n < 1 || n >= RegisterCount)
        return 0;
    const quint8 usage = FUsage[std::size_t(n)];
    // Counts the kinds of writer, not the mappings: two radio inputs on one register share a bit
    // and count once. Output bits only read the register and are left out.
    return int((usage & ruRadioInput) != 0) + int((usage & ruBlockInput) != 0) + int((usage & ruBusInput) != 0);
}

void TMaps240c::MarkRegisterUsage(int first, int count, quint8 bit)
{
    if (count <= 0)
        return;
    // Worked out in 64 bits, since first + count could overflow an int and make a range far
    // outside look valid.
    const qint64 last = qint64(first) + count - 1;
    if (first < 0 || last >= RegisterCount)
        MessageDlg(QStringLiteral("The I/O registers %1 to %2 of %3 lie outside the register image (0 to %4); only "
                                  "those inside it are marked as used.")
                       .arg(QString::number(first), QString::number(last), GetUnit().GetUnitName(),
                            QString::number(RegisterCount - 1)),
                   TMsgDlgType::mtWarning, mbOK);
    // After the warning the range is clipped to the image. First -2 with count 5 ends at 2, so
    // registers 0 to 2 are marked.
    for (qint64 n = std::max(first, 0); n <= std::min<qint64>(last, RegisterCount - 1); ++n)
        FUsage[std::size_t(n)] |= bit;
}

void TMaps240c::ClearRegisterUsage(int first, int count, quint8 bit)
{
    // Needs no test of the count: with a count of 0 the last register lies below the first and the
    // loop does not run. Bits are flags, not counters, so one call clears the mark however often
    // it was set.
    const qint64 last = qint64(first) + count - 1;
    for (qint64 n = std::max(first, 0); n <= std::min<qint64>(last, RegisterCount - 1); ++n)
        FUsage[std::size_t(n)] &= static_cast<quint8>(~bit);
}

// ---- Picking a register ------------------------------------------------------------------------

bool TMaps240c::CheckRegisterRange(const QString& text, int runLength, int usageMode, int& number)
{
    int start = NumberOf(text.trimmed());
    // An invalid text opens the dialog with -1, which it takes as no selection, rather than
    // refusing to open.
    if (!IsValidRegisterNumber(start))
        start = -1;
    IRegisterSelectionDialog* dialog = RegisterSelectionDialogSeam().Get();
    int selected = -1;
    int bit = -1;
    // A missing dialog acts like a cancelled one. The number passed in is changed only when the
    // function returns true.
    if (!dialog || !dialog->Choose(*this, start, usageMode, runLength, selected, bit))
        return false;
    const bool radio = (usageMode & (ruRadioInput | ruRadioOutput)) != 0;
    // A radio mapping needs a register that no radio mapping uses yet. Block and bus modes need
    // only a valid one.
    if (IsValidRegisterNumber(selected) && (!radio || IsLocationFree(selected))) {
        number = selected;
        // Remembers the usage as it was before the caller marks the chosen register for its new
        // use.
        FLastSelectedUsage = FUsage[std::size_t(selected)];
        return true;
    }
    // Picking the starting register again is no error: for a radio mapping it is usually marked by
    // that mapping itself, so the result is false without a message.
    if (selected != start)
        MessageDlg(QStringLiteral("The Selected I/O Register is used or invalid. Make an alternate selection."),
                   TMsgDlgType::mtWarning, mbOK);
    return false;
}

bool TMaps240c::CheckRegisterControl(QString& text, int runLength, int usageMode)
{
    int number = -1;
    if (!CheckRegisterRange(text, runLength, usageMode, number))
        return false;
    // The text is rewritten only after a successful choice, so a cancelled dialog leaves the
    // control's content alone.
    text = QString::number(number);
    return true;
}

// ---- The register selection dialog -----------------------------------------------------------------

TRegisterDialogLayout TMaps240c::PrepareDialog(const TRegisterDialogState&)
{
    TRegisterDialogLayout layout;
    layout.DebugLayout = false;
    layout.LegendVisible = true;
    layout.SelectionVisible = true;
    layout.BitUsageVisible = false;
    return layout;
}

QString TMaps240c::PageCaption(int page) const
{
    // Pages are counted from 1 here, so page 1 reads "0-99". PageCells counts from 0 and gives the
    // same registers for page 0.
    return QStringLiteral("I/O Reg's %1-%2").arg(QString::number(100 * page - 100), QString::number(100 * page - 1));
}

QStringList TMaps240c::PageCells(int page, bool blank) const
{
    QStringList cells;
    // A blank page still yields 100 entries, all of them empty texts.
    for (int n = 100 * page; n < 100 * page + 100; ++n)
        cells.append(blank ? QString() : QString::number(n));
    return cells;
}

TColourMask TMaps240c::GetLocationColours(int location, const TRegisterDialogState& state) const
{
    // The selection is half-open: start 10 with a run of 3 covers 10, 11 and 12. A negative start
    // means nothing is selected.
    const bool selected = state.SelectionStart >= 0 && location >= state.SelectionStart &&
                          location < state.SelectionStart + state.RunLength;
    return RegisterLocationColours(RegisterUsage(location), selected, state.UsageMode, state.PictureSize);
}

QList<QPair<int, QString>> TMaps240c::DeselectCells(int, const TRegisterDialogState& state) const
{
    QList<QPair<int, QString>> cells;
    if (state.SelectionStart < 0)
        return cells;
    // A run length below 1 is treated as 1, so at least the starting cell gets its plain number
    // back.
    for (int n = state.SelectionStart; n < state.SelectionStart + std::max(state.RunLength, 1); ++n)
        cells.append({n, QString::number(n)});
    return cells;
}

TSelectionDetails TMaps240c::SelectionDetails(int location, const TRegisterDialogState& state)
{
    TSelectionDetails details;
    if (!state.SelectionGroupVisible || location < 0)
        return details;
    details.Description = QStringLiteral("Current Selection = I/O Register %1").arg(location);
    // The last register is inclusive: location 10 with a run of 4 reads "to I/O Register 13".
    if (state.RunLength > 1)
        details.Description += QStringLiteral(" to I/O Register %1").arg(location + state.RunLength - 1);
    details.GroupCaption = QStringLiteral("Usage for Location %1:").arg(location);
    // Joins the bits the register already has with those this selection would add, so the labels
    // show the state after the choice.
    details.BlackUsageLabels = static_cast<quint8>(RegisterUsage(location) | state.UsageMode);
    details.PictureVisible = true;
    // A copy of the state with the start moved to this location makes GetLocationColours paint it
    // as selected, even if the dialog's own state still holds the previous selection.
    TRegisterDialogState selected = state;
    selected.SelectionStart = location;
    details.Picture = GetLocationColours(location, selected);
    return details;
}

int TMaps240c::PageCount(int usageMode) const
{
    // Modes 1 and 2 see only the radio pages. Mode 0 and values above 2, such as the combination
    // 3, get all pages.
    if (usageMode == 0 || usageMode > 2)
        return AllPages;
    return Is240G() ? RadioPages240G : RadioPages;
}

// ---- Virtual addresses ------------------------------------------------------------------------------

bool TMaps240c::AllocateVirtualAddress(int start, int& address)
{
    const TUnits* units = Units();
    // The search begins at the given address and only goes up. It ends one past
    // HighestRadioAddress when all from there on are taken; without a unit list the starting
    // address itself is accepted.
    int n = start <= 0 ? 1 : start;
    while (n <= HighestRadioAddress && units && units->FindByAddress(n))
        ++n;
    // Nothing is free from the start upwards. If some lower address is free, the gateway itself
    // can move instead, which needs the user's consent; a 240-G skips this and simply fails.
    if (n > HighestRadioAddress && !Is240G()) {
        int free = -1;
        for (int candidate = HighestRadioAddress; candidate >= 1; --candidate)
            if (!units || !units->FindByAddress(candidate)) {
                free = candidate;
                break;
            }
        if (free > 0) {
            const QString name = GetUnit().GetUnitName();
            const QString text =
                QStringLiteral("The Unit Address for %1 must be changed to allow virtual addresses to be added.")
                    .arg(name) +
                LFCR + QStringLiteral("Current mappings to and from this unit will not be affected.") + LFCR +
                QStringLiteral(
                    "If this unit is used as a repeater then all units with repeater mappings must be reprogrammed.") +
                LFCR + QStringLiteral("The current mapping must be added again after address reallocation.") + LFCR +
                QStringLiteral("Continue and change unit address?");
            // A refusal returns false and leaves the address argument unchanged, whereas running
            // out of addresses below returns false with a number beyond the valid range.
            if (MessageDlg(text, TMsgDlgType::mtWarning, mbYesNo) != mrYes)
                return false;
            // Leaves the whole linking operation by exception: the gateway's address has to change
            // first, after which the mapping is added again.
            throw EChangeAddress(QString());
        }
    }
    if (n > HighestRadioAddress) {
        address = n;
        return false;
    }
    // The address is entered in the gateway's own list, the list AssignVirtualAddress goes through
    // before it asks for another one.
    if (IUnitAddresses* addresses = GetUnit().GetAddresses())
        addresses->AddAddress(n);
    address = n;
    return true;
}

void TMaps240c::AddSpareAddress()
{
    TUnits* units = Units();
    if (!units)
        return;
    // Takes the highest free address. When there is none the gateway and all references to it stay
    // as they were.
    int n = -1;
    for (int candidate = HighestRadioAddress; candidate >= 1; --candidate)
        if (!units->FindByAddress(candidate)) {
            n = candidate;
            break;
        }
    if (n < 0)
        return;
    TUnit& gateway = GetUnit();
    // The old address must be read before SetAddressText replaces it. References by unit ID are
    // rewritten to it, so for a gateway moving from 5 to 90 they become "#5" and go on naming the
    // address that units in the field send to.
    const QString old = QStringLiteral("#") + gateway.GetAddressText();
    const QString id = gateway.GetUnitID();
    if (TMappingsDB* mappings = MappingsDB())
        mappings->RenameDestination(id, old);
    if (TRmts240cDB* remotes = Rmts240cDB())
        remotes->RenameGatewayReference(id, old);
    // The tables were changed above; this changes the mappings the units hold in memory, so that
    // both name the old address before the gateway takes the new one.
    units->ReplaceMappingUnitAll(&gateway, id, old);
    if (IUnitAddresses* addresses = gateway.GetAddresses())
        addresses->AddAddress(n);
    gateway.SetAddressText(QString::number(n));
    // Comes last, when rows and addresses agree, because the reload reads mappings again. Nothing
    // after it uses this object.
    if (const auto& reload = T240cHostSeam().Get().ReloadMappings)
        reload();
}

bool TMaps240c::PlaceUnderRemote(std::unique_ptr<TMap240c>& mapping, const TMaps240cRecord& mappingRecord,
                                 const TRmts240cRecord& route, const QString& sourceUnitRef, TMap240c*& placed)
{
    placed = nullptr;
    // The first call uses up the caller's mapping: its row is deleted and the object given up.
    // Further calls for other addresses find it null and skip this, which is why its data comes in
    // separately as a record.
    if (mapping) {
        mapping->DeleteRecord();
        if (TRmt240c* remote = mapping->GetRemote())
            mapping = remote->Take(mapping.get());
        mapping.reset();
    }
    int index = 0;
    if (IndexOfRoute(route, index)) {
        TRmt240c* remote = Remote(index);
        std::unique_ptr<TMap240c> created = TMap240c::Create(true, *remote, mappingRecord);
        remote->AssignRemoteChannel(created.get(), sourceUnitRef);
        // NoneRef after the assignment means this remote has no channel suited to the source unit.
        // The row is removed again and the caller goes on with the next address.
        if (created->GetSourceIOName() == NoneRef) {
            created->DeleteRecord();
            return false;
        }
        placed = remote->AddMap(std::move(created));
        return true;
    }
    // No remote has this route yet. A mapping can only be created for an existing remote, so the
    // remote comes first and is dropped again if it yields no channel.
    TRmt240c* remote = AppendRemote(TRmt240c::Create(true, *this, route));
    std::unique_ptr<TMap240c> created = TMap240c::Create(true, *remote, mappingRecord);
    remote->AssignRemoteChannel(created.get(), sourceUnitRef);
    if (created->GetSourceIOName() == NoneRef) {
        created->DeleteRecord();
        DropEmptyRemote(remote);
        return false;
    }
    placed = remote->AddMap(std::move(created));
    return true;
}

bool TMaps240c::AssignVirtualAddress(std::unique_ptr<TMap240c>& mapping, TRmt240c*& remote,
                                     const QString& sourceUnitRef)
{
    // Both rows are copied because PlaceUnderRemote gives up the mapping on its first call.
    TRmts240cRecord route = remote->Row();
    TMaps240cRecord mappingRecord = mapping->Row();
    // The old channel belongs to the old remote and must not be carried to a route with another
    // gateway address.
    mappingRecord.REMOTEIO = NoneRef;
    IUnitAddresses* addresses = GetUnit().GetAddresses();
    int last = 0;
    TMap240c* placed = nullptr;
    // Addresses the gateway already has are tried before a new one is taken. The last of them is
    // where the search goes on: with 5 and 6 both full it starts at 6, finds that taken and gets 7
    // if free.
    for (int i = 0; addresses && i < addresses->Count(); ++i) {
        last = NumberOf(addresses->AddressText(i));
        route.T240CADDR = QStringLiteral("#") + addresses->AddressText(i);
        if (PlaceUnderRemote(mapping, mappingRecord, route, sourceUnitRef, placed)) {
            // The caller's remote is replaced by the one that really holds the new mapping; on
            // failure it keeps its value.
            remote = placed->GetRemote();
            return true;
        }
    }
    int address = 0;
    if (!AllocateVirtualAddress(last, address))
        return false;
    route.T240CADDR = QStringLiteral("#") + QString::number(address);
    if (!PlaceUnderRemote(mapping, mappingRecord, route, sourceUnitRef, placed))
        return false;
    remote = placed->GetRemote();
    return true;
}

// ---- Linking remote units' mappings --------------------------------------------------------------------

TRmts240cRecord TMaps240c::RouteRecordOfMapping(const TMapping* remoteMapping)
{
    const QString destination = remoteMapping->GetDestinationUnitRef();
    TRmts240cRecord route;
    const TUnits* units = Units();
    const TUnit* unit = nullptr;
    if (units) {
        if (IsUnitHashRef(destination)) {
            const int address = HashRefToUnitAddress(destination);
            // An address outside the radio range is not looked up, and LOCALADDR then falls back
            // to the reference itself.
            if (address >= 1 && address <= HighestRadioAddress)
                unit = units->FindByAddress(address);
        } else {
            unit = units->FindByID(destination);
        }
    }
    route.LOCALADDR = unit ? unit->GetUnitID() : destination;
    // The reference is kept as the mapping wrote it, not replaced by the unit's ID, because it may
    // name one of the gateway's virtual addresses and so tells routes apart.
    route.T240CADDR = destination;
    // Seen from the gateway, the remote unit is the source of the mapping.
    route.REMOTEADDR = remoteMapping->GetSourceUnitRef();
    route.SANDF1 = remoteMapping->GetRepeater(1);
    route.SANDF2 = remoteMapping->GetRepeater(2);
    route.SANDF3 = remoteMapping->GetRepeater(3);
    route.SANDF4 = remoteMapping->GetRepeater(4);
    // Has to follow the copying of all four repeaters, so that the record compares equal to stored
    // routes.
    NormaliseRepeaterRecord(route);
    return route;
}

bool TMaps240c::FindMapForRoute(const TRmts240cRecord& route, const QString& channel, TMap240c*& map) const
{
    map = nullptr;
    int index = 0;
    if (!IndexOfRoute(route, index))
        return false;
    QString wanted = channel;
    const int n = HashNumber(channel);
    // The offset is looked up for the unit at T240CADDR: "#2" with offset 8 is searched as "#10".
    // A channel that is not a "#" number is searched unchanged.
    if (n >= 0)
        if (const int offset = ChannelOffsetOf(UnitByIDOrAddress(route.T240CADDR)); offset >= 0)
            wanted = QStringLiteral("#%1").arg(n + offset);
    map = Remote(index)->FindInputByChannel(wanted);
    return map != nullptr;
}

bool TMaps240c::FindMapForMapping(TMapping* remoteMapping, TMap240c*& map) const
{
    map = nullptr;
    const TRmts240cRecord route = RouteRecordOfMapping(remoteMapping);
    int index = 0;
    if (!IndexOfRoute(route, index))
        return false;
    // The remote mapping names its own I/O number, but the gateway stores the channel with the
    // source's offset added. The offset must go on before the search; LinkInputMapping takes it
    // off again on the way back.
    QString wanted = remoteMapping->GetDestinationIOName();
    const int n = HashNumber(wanted);
    if (n >= 0)
        if (const int offset = ChannelOffsetOf(UnitByIDOrAddress(remoteMapping->GetSourceUnitRef())); offset >= 0)
            wanted = QStringLiteral("#%1").arg(n + offset);
    map = Remote(index)->FindInputByChannel(wanted);
    return map != nullptr;
}

QList<int> TMaps240c::ChannelsNamedByOthers(const TRmts240cRecord& route, const TMapping* remoteMapping) const
{
    QList<int> channels;
    if (!remoteMapping)
        return channels;
    ForEachMappingOf(remoteMapping->GetOwnerUnit(), [&](const TMapping* other) {
        // The mapping itself is skipped, and the cheap comparison of destinations comes before a
        // route record is built for each of the others.
        if (other == remoteMapping || !SameUnitRef(other->GetDestinationUnitRef(), route.T240CADDR))
            return;
        const int channel = NamedChannel(other);
        if (channel >= 1 && SameRouteRecord(RouteRecordOfMapping(other), route))
            channels.append(channel);
    });
    return channels;
}

TMap240c* TMaps240c::LinkNewInput(const TRmts240cRecord& route, const QString& location, TMapping* remoteMapping,
                                  const QString& sourceUnitRef, bool takeNamedChannel)
{
    int index = 0;
    TRmt240c* remote = IndexOfRoute(route, index) ? Remote(index) : AppendRemote(TRmt240c::Create(true, *this, route));
    // The channels other mappings still name are held while this link
    // takes one, so that no channel is read for two mappings.
    QStringList held;
    for (int channel : ChannelsNamedByOthers(route, remoteMapping)) {
        QString text = QStringLiteral("#%1").arg(channel);
        // Only channels reserved here are noted. One that was already taken belongs to an existing
        // mapping and must not be freed at the end.
        if (remote->ReserveChannel(text))
            held.append(text);
    }
    struct TRelease
    {
        // Frees the held channels on every way out, exceptions included. Clearing the list makes a
        // second call harmless, so the explicit calls below and the destructor can both run.
        QStringList& Held;
        TRmt240c* Remote;
        void operator()()
        {
            for (const QString& text : Held)
                Remote->FreeRemoteChannel(text);
            Held.clear();
        }
        ~TRelease() { (*this)(); }
    } release{held, remote};
    // A channel that another mapping names too is not this one's to take.
    const int named = remoteMapping ? NamedChannel(remoteMapping) : -1;
    if (named >= 1 && held.contains(QStringLiteral("#%1").arg(named)))
        takeNamedChannel = false;
    TMaps240cRecord record;
    record.TYPE = QStringLiteral("IP");
    record.REMOTE = remote->GetID();
    record.REMOTEIO = NoneRef;
    record.IMAGELCN = NoneRef;
    std::unique_ptr<TMap240c> mapping = TMap240c::Create(true, *remote, record);
    bool allocated = false;
    if (takeNamedChannel && remoteMapping && remoteMapping->GetDestinationIOName().startsWith(QLatin1Char('#'))) {
        // Creating the mapping already took the first free channel. It is given back before the
        // named one is requested, or it would stay reserved with no mapping using it.
        remote->FreeRemoteChannel(mapping->GetRemoteIO());
        QString requested = remoteMapping->GetDestinationIOName();
        const TUnit* source = UnitByIDOrAddress(sourceUnitRef);
        if (source && source->UsesOutputOffset())
            allocated = remote->AllocateChannel(requested, source->GetUnitID());
        if (!allocated) {
            // The failed allocation may have changed the text, so the name is read afresh before
            // the plain reservation.
            requested = remoteMapping->GetDestinationIOName();
            remote->ReserveChannel(requested);
        }
        mapping->SetReadChannel(requested);
    }
    // A channel allocated by the source's offset is final. In the other cases the remote picks one
    // suited to the source unit, starting from what the mapping holds now.
    if (!allocated)
        remote->AssignRemoteChannel(mapping.get(), sourceUnitRef);
    TMap240c* linked = nullptr;
    if (mapping->GetRemoteIO() != NoneRef) {
        release();
        linked = remote->AddMap(std::move(mapping));
    } else {
        // The route is tried again at each of the gateway's addresses, this
        // one's too: the held channels stay held.
        TRmt240c* placedRemote = remote;
        const bool placed = AssignVirtualAddress(mapping, placedRemote, sourceUnitRef);
        // The channels are released before the remote may be dropped, since the release works on
        // that remote.
        release();
        if (remote->Count() == 0)
            DropEmptyRemote(remote);
        if (!placed)
            throw EOutOfAddresses(
                QStringLiteral("There are no free virtual addresses that are suitable for the unit %1.")
                    .arg(GetUnit().GetUnitName()) +
                LFCR + QStringLiteral("Try changing the unit address of that unit to a lower value."));
        // The placed mapping was added last, so it is the final item of its remote.
        linked = placedRemote->Item(placedRemote->Count() - 1);
    }
    // Set at the end and on the mapping that finally holds the channel, because
    // AssignVirtualAddress replaces the original object.
    linked->SetImageLocation(location);
    return linked;
}

bool TMaps240c::UnlinkInputMapping(TMapping* remoteMapping)
{
    TMap240c* linked = nullptr;
    if (!FindMapForMapping(remoteMapping, linked))
        return false;
    // The link stays while another mapping of the same unit names the same channel over the same
    // route. False therefore means only that nothing was deleted.
    if (ChannelsNamedByOthers(RouteRecordOfMapping(remoteMapping), remoteMapping).contains(NamedChannel(remoteMapping)))
        return false;
    DeleteMappingByID(linked->GetID());
    return true;
}

TMap240c* TMaps240c::LinkInputMapping(TMapping* remoteMapping, const QString& location, QString& channel)
{
    TMap240c* linked = nullptr;
    const TRmts240cRecord route = RouteRecordOfMapping(remoteMapping);
    // A link whose channel another mapping of the list names too is that
    // one's as much as this one's: this mapping leaves it and takes a
    // channel of its own.
    const bool shared = FindMapForMapping(remoteMapping, linked) &&
                        ChannelsNamedByOthers(route, remoteMapping).contains(NamedChannel(remoteMapping));
    // The search may fill in a link even when it is shared, so both conditions are needed. Only an
    // unshared link is given the new location; changing a shared one would redirect the other
    // mapping too.
    if (linked && !shared) {
        linked->SetImageLocation(location);
        linked->Save();
    } else {
        linked = LinkNewInput(route, location, remoteMapping, remoteMapping->GetSourceUnitRef(), !shared);
    }
    channel = linked->GetRemoteIO();
    const TUnit* source = UnitByIDOrAddress(remoteMapping->GetSourceUnitRef());
    const int offset = ChannelOffsetOf(source);
    const int n = HashNumber(channel);
    // Turns the gateway's channel back into the remote unit's own numbering: "#11" with offset 8
    // becomes "#3".
    if (offset >= 0 && n >= 0)
        channel = QStringLiteral("#%1").arg(n - offset);
    // The link may have ended up at a virtual address, so the remote mapping must name the address
    // of the route actually used. Its destination I/O is not set here; the caller gets it through
    // the channel argument.
    remoteMapping->SetDestinationUnit(linked->GetRemote()->Row().T240CADDR);
    return linked;
}

void TMaps240c::LinkOutputMapping(const TRmts240cRecord& route, const QString& channel, const QString& location,
                                  QString& gatewayAddress, QString& channelOut)
{
    TMap240c* linked = nullptr;
    // An empty channel means there is no earlier link to look for. Without a remote mapping to
    // pass on, LinkNewInput holds no channels for others.
    if (!channel.isEmpty() && FindMapForRoute(route, channel, linked)) {
        linked->SetImageLocation(location);
        linked->Save();
    } else {
        linked = LinkNewInput(route, location, nullptr, route.T240CADDR);
    }
    gatewayAddress = linked->GetRemote()->Row().T240CADDR;
    channelOut = linked->GetRemoteIO();
}

int TMaps240c::FindInputLocation(int remoteAddress, const QList<int>& path, int gatewayAddress, int channel) const
{
    // A route record has room for four repeaters, so a longer path cannot match.
    if (path.size() > 4)
        return -1;
    try {
        QList<int> reversed;
        // The given path runs opposite to the stored one: repeaters 3, 7 are compared as 7, 3.
        CopyReversedIntegerArray(path, reversed);
        const QString channelText = QStringLiteral("#%1").arg(channel);
        for (const auto& remote : FRemotes) {
            if (!UnitRefIsAddress(remote->Row().REMOTEADDR, remoteAddress))
                continue;
            if (!remote->MatchesDestinationAddressAndPath(gatewayAddress, reversed, false))
                continue;
            const TMap240c* mapping = remote->FindInputByChannel(channelText);
            // The first remote with this address and path decides. If it lacks the channel the
            // answer is -1, and later remotes are not tried.
            return mapping ? mapping->GetImageLocation() : -1;
        }
    } catch (const std::exception&) {
    }
    return -1;
}

void TMaps240c::AddRegisterMappings(TMap240c* templateMapping, const QString& destinationIONumber, int count)
{
    TUnits* units = Units();
    TUnit* destination = units ? units->FindByRef(templateMapping->GetDestinationUnitRef()) : nullptr;
    QString buildingID;
    try {
        // Starts at 1 because the template is the first mapping of the run: a count of 5 adds
        // four, a count of 1 none.
        for (int i = 1; i < count; ++i) {
            TMap240c* mapping = AddNewMapping(RemoteCount(), GetUnit().GetUnitID());
            // Names the mapping under construction so that the handlers can delete it. It is
            // cleared once the mapping is complete, so finished ones survive a later failure.
            buildingID = mapping->GetID();
            mapping->SetSourceUnit(templateMapping->GetSourceUnitRef());
            // The qualified call goes straight to the base class version. The mapping is placed
            // once by PlaceByRoute below, when source, repeaters and destination are all known.
            for (int position = 1; position <= 4; ++position)
                mapping->TMapping::SetRepeater(position, templateMapping->GetRepeater(position));
            mapping->SetDestinationUnit(templateMapping->GetDestinationUnitRef());
            // Searching from the template's location gives the run ascending registers: with the
            // template at 100 and the next ones free, 101, 102 and so on.
            const QString location = FindFreeImageLocation(NumberOf(templateMapping->GetImageLocationText()));
            mapping->SetSourceIO(TMappingIOType::Register, NumberOf(location), false);
            QString destinationIO;
            if (destination) {
                bool ok = false;
                const int number = NumberOf(destinationIONumber);
                QString text;
                // A destination gateway needs a free location in its own image, searched from the
                // requested number, while other units are given the I/O number itself as text. If
                // no incoming mapping is found, that text is used as the destination.
                if (destination->IsType240C()) {
                    if (TMaps240c* gateway = Of(destination)) {
                        text = gateway->FindFreeImageLocation(std::max(number, 0));
                        ok = destination->FindIncomingMapping(mapping, text, destinationIO);
                    }
                } else {
                    text = destination->GetIONumberText(number);
                    ok = destination->FindIncomingMapping(mapping, text, destinationIO);
                }
                if (!ok)
                    destinationIO = text;
            }
            mapping->SetDestinationIO(destinationIO);
            mapping->PlaceByRoute(false, false);
            mapping->UpdateMainFormRow();
            buildingID.clear();
        }
    } catch (const EChangeAddress&) {
        // The destination gateway must move first: the caller moves it and
        // makes the rest of the run.
        if (!buildingID.isEmpty())
            DeleteMappingByID(buildingID);
        throw;
    } catch (const EOutOfAddresses& e) {
        // Unlike the address change above, this error ends the run here: it is shown, the
        // unfinished mapping is deleted and those made before it stay.
        ShowError(e.Message());
        if (!buildingID.isEmpty())
            DeleteMappingByID(buildingID);
    } catch (const EOutOfImageLcns& e) {
        ShowError(e.Message());
        if (!buildingID.isEmpty())
            DeleteMappingByID(buildingID);
    } catch (const std::exception&) {
        ShowError(QStringLiteral("Invalid I/O Register! Mapping not saved."));
        if (!buildingID.isEmpty())
            DeleteMappingByID(buildingID);
    }
}

// ---- Colours ---------------------------------------------------------------------------------------------

quint32 TColourMask::ColourAt(int x, int y) const
{
    quint32 colour = ColourWhite;
    // A later part covers an earlier one, so the order of appending matters. Points outside all
    // parts are white.
    for (const TPart& part : Parts)
        if (part.Rect.contains(x, y))
            colour = part.Colour;
    return colour;
}

TColourMask RegisterLocationColours(quint8 usage, bool selected, int usageMode, QSize size)
{
    TColourMask mask;
    mask.Size = size;
    quint8 flags = usage;
    // The selection's own bits are added first, so the picture shows how the register would look
    // once chosen, including a conflict the choice would cause.
    if (selected)
        flags = static_cast<quint8>(flags | usageMode);
    // An empty mask paints the cell white. A selected cell goes on even without any bits and gets
    // at least the window colour.
    if (flags == 0 && !selected)
        return mask;
    const QRect whole(QPoint(0, 0), size);
    mask.Parts.append({whole, ColourWindow});
    const int writers =
        int((flags & ruRadioInput) != 0) + int((flags & ruBlockInput) != 0) + int((flags & ruBusInput) != 0);
    // Red marks a conflict: a radio input and a radio output on one register, or more than one
    // kind of writer. It covers the whole cell and leaves no room for the highlight.
    if (((flags & ruRadioInput) != 0 && (flags & ruRadioOutput) != 0) || writers > 1) {
        mask.Parts.append({whole, ColourRed});
        return mask;
    }
    // One part per usage present, in this order.
    struct TUse
    {
        quint32 Colour;
        bool Highlighted;
    };
    QList<TUse> uses;
    const auto highlighted = [&](int modes) { return selected && (usageMode & modes) != 0; };
    // Radio input and output can share one entry because having both has already ended in red
    // above. The same holds for bus and block input, so at most four entries arise.
    if ((flags & (ruRadioInput | ruRadioOutput)) != 0)
        uses.append(
            {(flags & ruRadioInput) != 0 ? ColourSilver : ColourGrey, highlighted(ruRadioInput | ruRadioOutput)});
    if ((flags & ruBusOutput) != 0)
        uses.append({ColourBlue, highlighted(ruBusOutput)});
    if ((flags & (ruBusInput | ruBlockInput)) != 0)
        uses.append(
            {(flags & ruBusInput) != 0 ? ColourSkyBlue : ColourMoneyGreen, highlighted(ruBusInput | ruBlockInput)});
    if ((flags & ruBlockOutput) != 0)
        uses.append({ColourTeal, highlighted(ruBlockOutput)});
    const int w = size.width();
    const int h = size.height();
    QList<QRect> parts;
    switch (uses.size()) {
    case 1:
        parts = {whole};
        break;
    case 2:
        // The second part takes the rest of the width, not another half, so that odd sizes leave
        // no gap: a width of 15 splits into 7 and 8.
        parts = {QRect(0, 0, w / 2, h), QRect(w / 2, 0, w - w / 2, h)};
        break;
    case 3:
        parts = {QRect(0, 0, w / 2, h / 2), QRect(w / 2, 0, w - w / 2, h / 2), QRect(0, h / 2, w, h - h / 2)};
        break;
    case 4:
        parts = {QRect(0, 0, w / 2, h / 2), QRect(w / 2, 0, w - w / 2, h / 2), QRect(0, h / 2, w / 2, h - h / 2),
                 QRect(w / 2, h / 2, w - w / 2, h - h / 2)};
        break;
    // No known use is present, as for a selected cell with usage mode 0; only the window
    // background remains.
    default:
        return mask;
    }
    // Parts and uses run in step, so the order in which the uses were gathered decides which
    // corner each colour gets.
    for (int i = 0; i < uses.size(); ++i)
        mask.Parts.append({parts[i], uses[i].Highlighted ? ColourHighlight : uses[i].Colour});
    return mask;
}
