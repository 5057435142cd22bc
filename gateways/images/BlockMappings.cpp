/*
 * Keeps a gateway's block mappings, which move runs of registers or bits between it and another
 * unit, and carries them between the stored words, the list and the editor. CheckEntryLimit fills
 * the editor's panel, UpdateEntryForm and SelectDestination keep it consistent, and EditEntry
 * stores it through ReadFromForm. Register usage follows the entries: it is cleared with the old
 * values before an edit and marked with the new ones after. A POLL differs throughout, as its word
 * 1 holds the index of a remote instead of a register, so the remotes must be numbered before its
 * destination can be found or set.
 */
#include "gateways/images/BlockMappings.h"

#include "foundation/core/Globals.h"
#include "foundation/services/ModuleLink.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "gateways/images/WireBytes.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <array>

namespace {

const QString FileName = QStringLiteral("ExtCfg.bin");
const QString BlockRegisterPrefix = QStringLiteral("I/O Reg ");
// Byte positions within an entry. Words 0 to 2 hold the source, the destination register and the
// count, the route fills bytes 6 to 11, word 6 holds period and offset, and word 7 holds the
// command and delay bytes.
constexpr int RouteByte = 6;
constexpr int RouteBytes = 6;
constexpr int CommandByte = 14;
constexpr int DelayByte = 15;
constexpr quint8 InvertBit = 0x40;
constexpr quint8 NoAckBit = 0x80;
// In the delay byte 255 means that change of state is off, not a delay of 255 seconds.
constexpr int DelayDisabled = 255;
constexpr int AckFirmware = 179; // 1.79

// Indexed by the command code, so the order must follow the codes. ShowInListView gives "ERROR"
// for a code beyond the table.
const std::array<const char*, 5> CommandTexts = {"Write WORDs", "Write BITs", "Read WORDs", "Read BITs", "POLL"};
// Indexed by the period, of which SetPeriod keeps four bits, hence sixteen texts; the editor's
// default of 10 is "10 Minutes".
const std::array<const char*, 16> PeriodTexts = {
    "Continuous", "15 Seconds",  "30 Seconds", "1 Minute",   "2 Minutes",  "3 Minutes",  "4 Minutes",  "5 Minutes",
    "6 Minutes",  "7.5 Minutes", "10 Minutes", "12 Minutes", "15 Minutes", "20 Minutes", "30 Minutes", "60 Minutes"};

TUnits* Units()
{
    return TUnits::AsUnits(TheUnitList());
}

// An address of 0 or an unknown one gives an empty text, which leaves the list's columns for
// unused repeaters blank.
QString UnitNameAt(int address)
{
    const TUnits* units = Units();
    const TUnit* unit = units && address > 0 ? units->FindByAddress(address) : nullptr;
    return unit ? unit->GetUnitName() : QString();
}

bool IsWriteCommand(int command)
{
    return command == TBlockMapping::WriteWords || command == TBlockMapping::WriteBits;
}

TBlockMappings& ImageOf(const TBlockMapping& entry)
{
    return static_cast<TBlockMappings&>(entry.GetOwner());
}

// The file name is joined straight onto the project folder, with no separator added. Without maps
// the bare file name remains.
TUserConfigSetup BlockSetup(TMaps240c* maps)
{
    TUserConfigSetup setup;
    setup.TypeWord = 0;
    setup.FileName = (maps ? maps->GetUnit().GetProjectFolder() : QString()) + FileName;
    return setup;
}

// The address a repeater combo of the editor gives: its unit's, 0 for
// "None", the typed number, or -1.
int RepeaterAddress(const TBlockMappingPanel& panel, int i)
{
    // A chosen unit wins over the text, so the text counts as an address just where no unit was
    // picked.
    if (const TUnit* unit = panel.RepeaterUnits[std::size_t(i)])
        return unit->GetAddress();
    const QString text = panel.RepeaterTexts[std::size_t(i)].trimmed();
    if (text.isEmpty() || text == QLatin1String("None"))
        return 0;
    return TMaps240c::NumberOfText(text);
}

// The editor's destination list and repeater lists as the unit list fills
// them.
class TDestinationRows : public IUnitRowsFill
{
public:
    explicit TDestinationRows(QList<TDestinationRow>& rows) : FRows(rows) {}
    void Clear() override { FRows.clear(); }
    void AddRow(const QString& caption, int imageIndex, TUnitBase* unit) override
    {
        FRows.append({caption, imageIndex, TUnit::AsUnit(unit)});
    }

private:
    QList<TDestinationRow>& FRows;
};

class TRepeaterItems : public IUnitComboFill
{
public:
    explicit TRepeaterItems(QList<TDestinationRow>& rows) : FRows(rows) {}
    void Clear() override { FRows.clear(); }
    // "None" is the combos' own first item.
    void AddItem(const QString& text, TUnitBase* unit) override
    {
        if (TUnit* each = TUnit::AsUnit(unit))
            FRows.append({text, UnitRowImageIndex, each});
    }

private:
    QList<TDestinationRow>& FRows;
};

// The change-of-state controls: a POLL sends no change of state, so both
// its delay and the switch are off limits; otherwise the delay is typed
// while the switch leaves it on.
void ShowChangeOfState(TBlockMappingPanel& panel, bool poll)
{
    panel.DisableCOSEnabled = !poll;
    panel.DelayEnabled = !poll && !panel.DisableCOS;
}

// Text that is no number gives 0 instead of -1, so for ValidateEntryForm and SetDestination an
// unreadable address is simply an invalid one.
int DestinationAddress(const TBlockMappingPanel& panel)
{
    if (panel.DestinationUnit)
        return panel.DestinationUnit->GetAddress();
    return std::max(TMaps240c::NumberOfText(panel.DestinationEdit), 0);
}

} // namespace

// ---- Entries -------------------------------------------------------------------------------------

TBlockMapping::TBlockMapping(TUserConfig& owner, int index) : TUserConfigEntry(owner, index)
{
    // The leading run of non-zero route bytes: repeaters, then the
    // destination.
    QList<int> run;
    // Route bytes 5, 9, 20, 0, 0, 0 give the repeaters 5 and 9 and the destination 20. A zero ends
    // the route, so bytes after it are not looked at.
    for (int i = 0; i < RouteBytes; ++i) {
        const int address = GetWireByte(*this, RouteByte + i);
        if (address == 0)
            break;
        run.append(address);
    }
    if (!run.isEmpty())
        FDestination = run.takeLast();
    for (int i = 0; i < run.size() && i < MaxRepeaters; ++i)
        FRepeaters[std::size_t(i)] = run[i];
}

// The upper four bits of this byte carry the invert and no-acknowledge flags. The code can be as
// high as 15, beyond the commands known here, so callers must allow for that.
int TBlockMapping::GetCommand() const
{
    return GetWireByte(*this, CommandByte) & 0x0F;
}

void TBlockMapping::SetCommand(int command)
{
    SetWireByte(*this, CommandByte, static_cast<quint8>((GetWireByte(*this, CommandByte) & 0xF0) | (command & 0x0F)));
}

bool TBlockMapping::IsInverted() const
{
    return (GetWireByte(*this, CommandByte) & InvertBit) != 0;
}

void TBlockMapping::SetInverted(bool on)
{
    const quint8 byte = GetWireByte(*this, CommandByte);
    SetWireByte(*this, CommandByte, static_cast<quint8>(on ? byte | InvertBit : byte & ~InvertBit));
}

bool TBlockMapping::IsNonAcknowledged() const
{
    return (GetWireByte(*this, CommandByte) & NoAckBit) != 0;
}

void TBlockMapping::SetNonAcknowledged(bool on)
{
    const quint8 byte = GetWireByte(*this, CommandByte);
    SetWireByte(*this, CommandByte, static_cast<quint8>(on ? byte | NoAckBit : byte & ~NoAckBit));
}

// Word 6 shares its bits: the period in the top four, the offset in seconds in the lower twelve.
// Period 10 with offset 30 is stored as 0xA01E. Larger values are masked, so an offset of 4096
// would become 0.
void TBlockMapping::SetPeriod(int period)
{
    SetWord(6, static_cast<quint16>(((period & 0x0F) << 12) | (GetWord(6) & 0x0FFF)));
}

void TBlockMapping::SetOffset(int offset)
{
    SetWord(6, static_cast<quint16>((GetWord(6) & 0xF000) | (offset & 0x0FFF)));
}

int TBlockMapping::GetDelay() const
{
    return GetWireByte(*this, DelayByte);
}

void TBlockMapping::SetDelay(int delay)
{
    SetWireByte(*this, DelayByte, static_cast<quint8>(delay));
}

// A POLL's word 1 is a remote's index, not a register, so 0 is given in its place.
int TBlockMapping::GetDestRegister() const
{
    return GetCommand() == Poll ? 0 : GetWord(1);
}

// Does nothing for a POLL, as it would overwrite the remote's index that SetDestination put into
// the same word. The command must therefore be set first.
void TBlockMapping::SetDestRegister(int reg)
{
    if (GetCommand() != Poll)
        SetWord(1, static_cast<quint16>(reg));
}

// Repeaters count up to the first gap, as in WriteRoute: with 5, 0, 9 stored, repeater 0 gives 5
// and repeater 2 gives 0.
int TBlockMapping::GetRepeater(int i) const
{
    int leading = 0;
    while (leading < MaxRepeaters && FRepeaters[std::size_t(leading)] != 0)
        ++leading;
    return i >= 0 && i < leading ? FRepeaters[std::size_t(i)] : 0;
}

// Writes the repeaters up to the first zero, then the destination, and fills the rest of the six
// bytes with zeros, so that a shortened route leaves no old address behind. The constructor reads
// the route back by the same rule.
void TBlockMapping::WriteRoute()
{
    QList<int> route;
    for (int i = 0; i < MaxRepeaters && FRepeaters[std::size_t(i)] != 0; ++i)
        route.append(FRepeaters[std::size_t(i)]);
    route.append(FDestination);
    for (int i = 0; i < RouteBytes; ++i)
        SetWireByte(*this, RouteByte + i, static_cast<quint8>(i < route.size() ? route[i] : 0));
}

// The members are saved beside the words because the words cannot reproduce them: a repeater set
// after a gap is not in the route, and a POLL's destination address is looked up, not stored.
TBlockMapping::TState TBlockMapping::State() const
{
    TState state;
    for (int n = 0; n < WordCount(); ++n)
        state.Words.append(GetWord(n));
    state.Repeaters = FRepeaters;
    state.Destination = FDestination;
    state.PollDestination = FPollDestination;
    return state;
}

// Puts words and members back directly instead of through the setters, which can throw and which
// rewrite the route.
void TBlockMapping::Restore(const TState& state)
{
    for (int n = 0; n < WordCount() && n < state.Words.size(); ++n)
        SetWord(n, state.Words[n]);
    FRepeaters = state.Repeaters;
    FDestination = state.Destination;
    FPollDestination = state.PollDestination;
}

// An index out of range is ignored, but an address out of range throws. Address 0 is allowed and
// ends the chain of repeaters at that place.
void TBlockMapping::SetRepeater(int i, int address)
{
    if (i < 0 || i >= MaxRepeaters)
        return;
    if (address < 0 || address > 255)
        throw EUserConfigError(QStringLiteral("Invalid Repeater Address (Repeater %1).").arg(i + 1));
    FRepeaters[std::size_t(i)] = address;
    WriteRoute();
}

// Depends on the command, which must already be set. A normal mapping takes an address from 1 to
// 255 as the end of its route. A POLL instead needs a remote of this gateway with that address,
// and stores the remote's index in word 1; without such a remote it throws, by which time the
// route has been rewritten, so a caller must be ready to restore the entry.
void TBlockMapping::SetDestination(int address)
{
    if (GetCommand() != Poll) {
        if (address < 1 || address > 255)
            throw EUserConfigError(QStringLiteral("Invalid Unit Address."));
        FDestination = address;
        WriteRoute();
        return;
    }
    WriteRoute();
    if (address == FPollDestination)
        return;
    TBlockMappings& image = ImageOf(*this);
    image.NumberRemotes();
    TMaps240c* maps = image.GetMaps();
    const TUnits* units = Units();
    if (maps && units)
        for (const TRmt240c* remote : maps->RealRemotes())
            if (units->RefToAddressNumber(remote->Row().REMOTEADDR) == address) {
                SetWord(1, static_cast<quint16>(remote->GetRemoteIndex()));
                FPollDestination = address;
                return;
            }
    throw EUserConfigError(
        QStringLiteral("Unable to add POLL Mapping. You must add a normal IO Mapping from Unit #%1 first.")
            .arg(address));
}

// For a POLL this is the way back from the index in word 1 to an address, by searching the
// numbered remotes. The result is cached in FPollDestination, where a negative value means not yet
// looked up. It throws when no remote has the index, so callers that go through many entries catch
// per entry.
int TBlockMapping::GetDestination()
{
    if (GetCommand() != Poll)
        return FDestination;
    if (FPollDestination >= 0)
        return FPollDestination;
    TBlockMappings& image = ImageOf(*this);
    image.NumberRemotes();
    const TUnits* units = Units();
    if (image.GetMaps() && units)
        for (const TRmt240c* remote : image.GetMaps()->RealRemotes())
            if (remote->GetRemoteIndex() == GetWord(1)) {
                FPollDestination = units->RefToAddressNumber(remote->Row().REMOTEADDR);
                return FPollDestination;
            }
    throw EUserConfigError(
        QStringLiteral("Unable to Find Destination Unit for POLL Mapping. Try Re-Entering the required mapping.") +
        LFCR + QStringLiteral("The Destination Unit may have been deleted or had its mappings removed."));
}

TUnit* TBlockMapping::DestinationUnit()
{
    const TUnits* units = Units();
    const int address = GetDestination();
    return units && address > 0 ? units->FindByAddress(address) : nullptr;
}

quint8 TBlockMapping::UsageBit() const
{
    return IsWriteCommand(GetCommand()) ? ruBlockOutput : ruBlockInput;
}

// Marks both ends: the source run in this gateway's own map, under the bit for the mapping's
// direction, and the destination run in the other unit. A POLL and unknown codes above it mark
// nothing, nor does an image that was not created with load set.
void TBlockMapping::MarkUsage()
{
    const TBlockMappings& image = ImageOf(*this);
    if (!image.MarksUsage() || GetCommand() == Poll || GetCommand() > Poll)
        return;
    if (image.GetMaps())
        image.GetMaps()->MarkRegisterUsage(GetSource(), GetCount(), UsageBit());
    if (TUnit* destination = DestinationUnit())
        destination->MarkRegistersUsed(GetDestRegister(), GetCount());
}

// Clears what MarkUsage set, working from the entry's present values. It must therefore run before
// source, count, command or destination change, or the old registers stay marked and others are
// freed.
void TBlockMapping::UnmarkUsage()
{
    const TBlockMappings& image = ImageOf(*this);
    if (!image.MarksUsage() || GetCommand() == Poll || GetCommand() > Poll)
        return;
    if (image.GetMaps())
        image.GetMaps()->ClearRegisterUsage(GetSource(), GetCount(), UsageBit());
    if (TUnit* destination = DestinationUnit())
        destination->MarkRegistersFree(GetDestRegister(), GetCount());
}

// The texts must come in the order of SetUpListColumns. If the destination of a POLL cannot be
// found, the error is shown and the row keeps the texts gathered up to then, so the later columns
// get none.
void TBlockMapping::ShowInListView(bool newRow)
{
    TUserConfigEntry::ShowInListView(newRow);
    IUserConfigListView* view = GetOwner().GetListView();
    if (!view || !GetListItem())
        return;
    QStringList texts = {QString()};
    try {
        const int command = GetCommand();
        const bool poll = command == Poll;
        texts << (IsWriteCommand(command) ? (IsInverted() ? QStringLiteral("Y") : QStringLiteral("N")) : QString());
        texts << (poll ? QStringLiteral("N/A") : BlockRegisterPrefix + QString::number(GetSource()));
        const int destination = GetDestination();
        texts << UnitNameAt(destination);
        QString output = poll ? QStringLiteral("N/A") : BlockRegisterPrefix + QString::number(GetDestRegister());
        const TUnits* units = Units();
        // A destination that is not a 240G shows its own caption for the register if it has one;
        // otherwise the number with the prefix stays.
        if (const TUnit* unit = !poll && units ? units->FindByAddress(destination) : nullptr; unit && !unit->Is240G())
            if (const QString caption = unit->GetInputOutputs()
                                            ? unit->GetInputOutputs()->GetCaptionAtAddress(GetDestRegister())
                                            : QString();
                !caption.isEmpty())
                output = caption;
        texts << output << QString::number(GetCount());
        texts << (command < int(CommandTexts.size()) ? QString::fromLatin1(CommandTexts[std::size_t(command)])
                                                     : QStringLiteral("ERROR"));
        texts << QString::fromLatin1(PeriodTexts[std::size_t(GetPeriod())]);
        texts << QString::number(GetOffset()) + QStringLiteral(" Seconds");
        texts << (GetDelay() == DelayDisabled ? QStringLiteral("Disabled")
                                              : QString::number(GetDelay()) + QStringLiteral(" Seconds"));
        texts << BlockRegisterPrefix + QString::number(StatusRegister());
        for (int i = 0; i < MaxRepeaters; ++i)
            texts << UnitNameAt(GetRepeater(i));
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
    view->SetRowTexts(GetListItem(), texts);
}

// The order matters: the command goes in before the destination and its register, as both setters
// treat a POLL differently. The repeater and destination setters can throw halfway, and EditEntry
// then restores the entry. The invert flag is not read here; EditEntry sets it afterwards.
void TBlockMapping::ReadFromForm()
{
    const TBlockMappingPanel& panel = EntryEditor().BM;
    // A receive-only destination makes the mapping non-acknowledged whatever the panel says.
    SetNonAcknowledged(panel.DestinationUnit && panel.DestinationUnit->IsReceiveOnly() ? true : !panel.Acknowledge);
    SetWord(0, static_cast<quint16>(TMaps240c::NumberOfText(panel.SourceIO)));
    SetWord(2, static_cast<quint16>(panel.IOCount));
    SetCommand(panel.Command);
    SetPeriod(panel.Period);
    SetOffset(panel.Offset);
    SetDelay(panel.Delay);
    for (int i = 0; i < MaxRepeaters; ++i)
        SetRepeater(i, RepeaterAddress(panel, i));
    SetDestination(DestinationAddress(panel));
    SetDestRegister(panel.DestinationRegister);
}

// ---- The image ----------------------------------------------------------------------------------------

TBlockMappings::TBlockMappings(TMaps240c* maps, bool load)
    : TUserConfig(static_cast<IUserConfigMap*>(maps), false, BlockSetup(maps)), FMaps(maps), FMarksUsage(load)
{
    SetName(QStringLiteral("Block Mappings"));
    SetBaseAddress(ModuleAddress);
    SetHeaderSize(2);
    SetCountOffset(0);
    SetEntrySize(EntryBytes);
    SetMaxCount(MaxMappings);
    SetEntryClass(UserConfigEntryClass<TBlockMapping>());
    // Loading comes last, once the sizes, limits and entry class that describe the file's layout
    // are set.
    if (load)
        LoadFromFile();
}

TBlockMappings::~TBlockMappings()
{
    // Saving comes first, while the entries still exist.
    SaveOnClose();
    ClearEntryObjects();
}

// Builds the configuration lines to give the remotes their indexes, at most once until Display
// clears the flag. The flag is set before the build, so one that fails is not repeated for each
// POLL in the list.
void TBlockMappings::NumberRemotes()
{
    if (FRemotesNumbered || !FMaps)
        return;
    FRemotesNumbered = true;
    try {
        FMaps->BuildConfigurationLines();
    } catch (const Exception&) {
        // Remotes the build could not number keep their last number.
    }
}

void TBlockMappings::Display()
{
    FRemotesNumbered = false;
    TUserConfig::Display();
}

void TBlockMappings::SetUpPage()
{
    TUserConfig::SetUpPage();
    if (IGatewayPage* page = GatewayPage())
        page->Controls().ButtonCaptions = {QStringLiteral("New Block Mapping"), QStringLiteral("Edit Block Mapping"),
                                           QStringLiteral("Delete Block Mapping")};
}

// The order must match the texts ShowInListView gathers: eleven fixed columns, then one for each
// repeater.
void TBlockMappings::SetUpListColumns()
{
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    QList<TListColumn> columns = {{QString(), 20},
                                  {QStringLiteral("Inv"), 30},
                                  {QStringLiteral("Input")},
                                  {QStringLiteral("Dest Unit"), 100},
                                  {QStringLiteral("Output")},
                                  {QStringLiteral("I/O Count")},
                                  {QStringLiteral("Cmd Type"), 100},
                                  {QStringLiteral("Period")},
                                  {QStringLiteral("Offset")},
                                  {QStringLiteral("Delay")},
                                  {QStringLiteral("Status Lcn")}};
    for (int i = 1; i <= TBlockMapping::MaxRepeaters; ++i)
        columns << TListColumn{QStringLiteral("Repeater %1").arg(i)};
    page->Controls().Columns = columns;
}

// Refills both unit lists and drops the choices made from the old ones. The gateway's own unit is
// handed over to be left out. Without a unit list a single "Unknown Unit" row remains.
void TBlockMappings::FillDestinations(bool pollMode)
{
    TBlockMappingPanel& panel = EntryEditor().BM;
    const TUnits* units = Units();
    const TUnit* own = FMaps ? &FMaps->GetUnit() : nullptr;
    TDestinationRows destinations(panel.Destinations);
    TRepeaterItems repeaters(panel.Repeaters);
    if (units) {
        // POLL: every other unit with outputs that is not receive-only;
        // otherwise every other unit with outputs that takes block mappings.
        if (pollMode)
            units->FillDestinationListView(destinations, own);
        else
            units->FillBlockDestinationListView(destinations, own);
        // A repeater only relays: any other unit for POLL, otherwise those
        // whose type allows block maps (a 240-C among them).
        units->FillBlockMappingUnitCombo(repeaters, own, pollMode);
    } else {
        panel.Destinations = {{QStringLiteral("Unknown Unit"), UnknownUnitImageIndex, nullptr}};
        panel.Repeaters.clear();
    }
    panel.RepeaterUnits.fill(nullptr);
    panel.RepeaterTexts.fill(QStringLiteral("None"));
    panel.DestinationEdit.clear();
    panel.DestinationEditReadOnly = true;
    panel.SelectedDestination = -1;
}

// Brings the panel in line with the chosen row. Row 0 is "Unknown Unit", whose address is typed,
// so the edit field is opened and the register cleared; a row out of range is handled alike. With
// fresh set the destination register starts anew, otherwise the one in the field is kept.
void TBlockMappings::SelectDestination(int row, bool fresh)
{
    TBlockMappingPanel& panel = EntryEditor().BM;
    const bool poll = panel.Command == TBlockMapping::Poll;
    panel.SourceIOEnabled = panel.IOCountEnabled = !poll;
    ShowChangeOfState(panel, poll);
    panel.DestinationIOReadOnly = poll;
    panel.AcknowledgeVisible = !poll;
    if (poll) {
        panel.DestinationIO = QStringLiteral("0");
        panel.IOCount = 1;
        panel.SourceIO = QStringLiteral("0");
    }
    panel.SelectedDestination = row;
    TUnit* unit = row > 0 && row < panel.Destinations.size() ? panel.Destinations[row].Unit : nullptr;
    panel.DestinationPickerEnabled = unit && !poll;
    if (!unit) {
        panel.Acknowledge = true;
        panel.AcknowledgeEnabled = true;
        panel.DestinationUnit = nullptr;
        panel.DestinationName = QStringLiteral("Unknown Unit");
        panel.DestinationEditReadOnly = false;
        panel.DestinationEdit.clear();
        panel.DestinationIO.clear();
        panel.DestinationRegister = -1;
        return;
    }
    panel.DestinationUnit = unit;
    panel.DestinationName = unit->GetUnitName();
    panel.DestinationEdit = unit->GetUnitName();
    panel.DestinationEditReadOnly = true;
    if (!poll) {
        if (const TMaps240c* gateway = TMaps240c::Of(unit); gateway && unit->Is240G() && !fresh) {
            // An edited mapping keeps the register it was given.
            panel.DestinationRegister = TMaps240c::NumberOfText(panel.DestinationIO);
        } else if (gateway && unit->Is240G()) {
            // A newly chosen gateway is offered its first free image location; if that search
            // fails, the error is shown and the field stays as it was.
            try {
                panel.DestinationIO = gateway->FirstFreeImageLocation();
                panel.DestinationRegister = TMaps240c::NumberOfText(panel.DestinationIO);
            } catch (const Exception& e) {
                ShowError(e.Message());
            }
        } else if (fresh) {
            // For other units no register is proposed: -1 marks that none has been picked, and
            // ValidateEntryForm refuses it.
            panel.DestinationIO.clear();
            panel.DestinationRegister = -1;
        } else {
            panel.DestinationRegister = TMaps240c::NumberOfText(panel.DestinationIO);
            // The number has to be read before the field is overwritten, since the caption that
            // replaces it need not contain the number.
            if (panel.DestinationRegister < 0)
                panel.DestinationIO.clear();
            else if (unit->GetInputOutputs())
                if (const QString caption = unit->GetInputOutputs()->GetCaptionAtAddress(panel.DestinationRegister);
                    !caption.isEmpty())
                    panel.DestinationIO = caption;
        }
    }
    panel.Acknowledge = !unit->IsReceiveOnly();
    panel.AcknowledgeEnabled = !unit->IsReceiveOnly();
}

// Runs the whole edit, not just the limit check: it fills the panel from defaults or from the
// selected entry, opens the editor and stores the result on OK. False comes back solely when the
// base class refuses; a cancelled edit or a missing free location still gives true.
bool TBlockMappings::CheckEntryLimit(bool adding)
{
    if (!TUserConfig::CheckEntryLimit(adding))
        return false;
    TEntryEditor& editor =
        PrepareEntryEditor(*this, FMaps, QStringLiteral("BM"), QStringLiteral("Block Mapping Configuration."));
    TBlockMappingPanel& panel = editor.BM;
    panel.SourceUnit = FMaps ? FMaps->GetUnit().GetUnitName() : QString();
    TBlockMapping* entry = nullptr;
    if (adding) {
        QString source;
        try {
            source = FMaps ? FMaps->FirstFreeImageLocation() : QStringLiteral("0");
        } catch (const Exception& e) {
            ShowError(e.Message());
            return true;
        }
        // Resetting the panel also clears the source unit's name, so it is set again.
        panel = TBlockMappingPanel();
        panel.SourceUnit = FMaps ? FMaps->GetUnit().GetUnitName() : QString();
        FPollMode = false;
        FillDestinations(false);
        panel.SourceIO = source;
        panel.IOCount = 1;
        panel.Command = -1;
        panel.DestinationIO.clear();
        panel.DestinationRegister = -1;
        panel.Period = 10;
        panel.Offset = 0;
        panel.DisableCOS = false;
        panel.Delay = 5;
    } else {
        entry = dynamic_cast<TBlockMapping*>(SelectedEntryOf(*this));
        if (!entry)
            return true;
        panel.Invert = entry->IsInverted();
        // Must match the command before UpdateEntryForm runs below. That method takes a difference
        // between the two as a switch to or from POLL, and would refill the lists and drop the
        // destination just selected.
        FPollMode = entry->GetCommand() == TBlockMapping::Poll;
        panel.Command = entry->GetCommand();
        FillDestinations(FPollMode);
        panel.SourceIO = QString::number(entry->GetSource());
        panel.IOCount = entry->GetCount();
        panel.Period = entry->GetPeriod();
        panel.Offset = entry->GetOffset();
        panel.DisableCOS = entry->GetDelay() == 255;
        ShowChangeOfState(panel, FPollMode);
        panel.Delay = entry->GetDelay();
        // The register stored (0 for a POLL), shown as a known destination
        // unit's selection shows it.
        const int stored = entry->GetDestRegister();
        panel.DestinationIO = QString::number(stored);
        panel.DestinationRegister = stored;
        // The destination of a POLL may no longer be found. The error is shown and the editor
        // still opens, so that another one can be chosen.
        try {
            const int destination = entry->GetDestination();
            int found = 0;
            for (int i = 1; i < panel.Destinations.size(); ++i)
                if (panel.Destinations[i].Unit && panel.Destinations[i].Unit->GetAddress() == destination)
                    found = i;
            SelectDestination(found, false);
            if (found == 0) {
                // "Unknown Unit": its address and the register as stored.
                panel.DestinationEdit = QString::number(destination);
                if (!FPollMode) {
                    panel.DestinationIO = QString::number(stored);
                    panel.DestinationRegister = stored;
                }
            }
        } catch (const Exception& e) {
            ShowError(e.Message());
        }
        const TUnits* units = Units();
        for (int i = 0; i < TBlockMapping::MaxRepeaters; ++i) {
            const int address = entry->GetRepeater(i);
            TUnit* unit = units && address > 0 ? units->FindByAddress(address) : nullptr;
            panel.RepeaterUnits[std::size_t(i)] = unit;
            panel.RepeaterTexts[std::size_t(i)] =
                address == 0 ? QStringLiteral("None") : (unit ? unit->GetUnitName() : QString::number(address));
        }
        // Comes after SelectDestination, which presets the box from the unit's type; the stored
        // flag has to win.
        panel.Acknowledge = !entry->IsNonAcknowledged();
    }
    UpdateEntryForm();
    if (RunEntryEditor(editor))
        EditEntry(adding);
    return true;
}

// Follows the chosen command. POLL and the other commands have different destination lists, so
// crossing between them refills the lists and starts again at "Unknown Unit", while changes among
// reads and writes keep the destination.
void TBlockMappings::UpdateEntryForm()
{
    TBlockMappingPanel& panel = EntryEditor().BM;
    const int command = panel.Command;
    panel.ReadArrow = command >= TBlockMapping::ReadWords;
    panel.WriteArrow = command == TBlockMapping::WriteWords || command == TBlockMapping::WriteBits;
    const bool poll = command == TBlockMapping::Poll;
    if (poll != FPollMode) {
        FillDestinations(poll);
        SelectDestination(0, true);
    }
    // The limits are the same amount of data, as 1024 bits fill 64 words. With POLL or no command
    // chosen the maximum stays as it was.
    if (command >= 0 && command < TBlockMapping::Poll)
        panel.IOCountMax = command == TBlockMapping::WriteBits || command == TBlockMapping::ReadBits ? 1024 : 64;
    FPollMode = poll;
}

// Checks the panel without touching an entry. An unknown unit or a 240G has its source and
// destination registers checked as this gateway's own are; for other units the register must have
// been picked and fit 16 bits. The address ranges are those SetDestination and SetRepeater throw
// on, so the message comes before anything is stored.
bool TBlockMappings::ValidateEntryForm()
{
    const TBlockMappingPanel& panel = EntryEditor().BM;
    if (!panel.DestinationUnit || panel.DestinationUnit->Is240G()) {
        if (panel.Command < 0) {
            ShowError(QStringLiteral("A valid Command Type must be selected."));
            return false;
        }
        // A POLL's destination register is the "0" its field shows (or
        // nothing, to a unit known only by its address): no register is
        // chosen for it, and none is stored. Any other mapping needs its
        // destination register, also to a unit known only by its address:
        // an empty field stores none.
        const bool poll = panel.Command == TBlockMapping::Poll;
        const bool destinationValid =
            poll ? !panel.DestinationUnit || TMaps240c::IsValidRegisterText(panel.DestinationIO)
                 : TMaps240c::IsValidRegisterNumber(panel.DestinationRegister);
        if (!TMaps240c::IsValidRegisterText(panel.SourceIO) || !destinationValid) {
            ShowError(QStringLiteral("Invalid I/O Register."));
            return false;
        }
    } else if (panel.Command != TBlockMapping::Poll &&
               (panel.DestinationRegister < 0 || panel.DestinationRegister > 0xFFFF)) {
        // Another unit's register comes from its picker: none picked, none
        // to store.
        ShowError(QStringLiteral("Invalid I/O Register."));
        return false;
    }
    const int destination = DestinationAddress(panel);
    // A route byte holds the address: above 255 it would be cut short.
    if (destination <= 0 || destination > 255) {
        ShowError(QStringLiteral("Invalid Unit Address."));
        return false;
    }
    for (int i = 0; i < TBlockMapping::MaxRepeaters; ++i) {
        const int address = RepeaterAddress(panel, i);
        if (address < 0 || address > 255) {
            ShowError(QStringLiteral("Invalid Repeater Address (Repeater %1).").arg(i + 1));
            return false;
        }
    }
    return true;
}

// Stores the panel in a new or the selected entry. If ReadFromForm throws, the entry is restored,
// a new one is deleted and an edited one gets its usage marked again; the exception then goes on
// to the outer handler, which shows it.
void TBlockMappings::EditEntry(bool adding)
{
    TBlockMapping* entry = nullptr;
    // Kept because appending and deleting an entry may change these flags, and a failed edit must
    // not leave the image looking changed.
    const bool modified = IsModified();
    const bool erased = IsErased();
    try {
        if (adding) {
            entry = static_cast<TBlockMapping*>(GetEntry(AppendEntry()));
        } else {
            entry = dynamic_cast<TBlockMapping*>(SelectedEntryOf(*this));
            if (!entry)
                return;
            // The usage is freed here, while the entry still holds the values it was marked with.
            entry->UnmarkUsage();
        }
        // A mapping the editor's values cannot make (a POLL to a unit no
        // normal mapping serves) is not stored half made: a new one goes
        // again, an edited one stays as it was.
        const TBlockMapping::TState before = entry->State();
        try {
            entry->ReadFromForm();
        } catch (const Exception&) {
            entry->Restore(before);
            if (adding)
                DeleteEntry(entry->GetIndex());
            else
                entry->MarkUsage();
            SetModified(modified);
            SetErased(erased);
            throw;
        }
        entry->MarkUsage();
        // Inversion applies to writes alone, so a mapping changed to a read or a POLL loses the
        // flag. The command must be stored by now.
        entry->SetInverted(IsWriteCommand(entry->GetCommand()) && EntryEditor().BM.Invert);
        SetModified(true);
        entry->ShowInListView(false);
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
}

// While this image's editor is open, the run length and direction come from the mapping being
// edited; otherwise the base class decides.
void TBlockMappings::GetSelectionParams(int& runLength, int& usageMode) const
{
    const TEntryEditor& editor = EntryEditor();
    if (!editor.Showing || editor.Config != this) {
        TUserConfig::GetSelectionParams(runLength, usageMode);
        return;
    }
    runLength = editor.BM.IOCount;
    usageMode = IsWriteCommand(editor.BM.Command) ? ruBlockOutput : ruBlockInput;
}

// Firmware below 1.79 gets the entry without the two flags. Word 7 has the command byte on top, so
// 0xC105, with both flags, command 1 and delay 5, goes out as 0x0105. The change is made in a
// copy, so the stored entry keeps its flags. Records below ModuleAddress + 2 or shorter than an
// entry's eight words go unchanged.
QString TBlockMappings::WordsToSRecord(const TWordArrayDynamic& words, quint16 address)
{
    if (address < ModuleAddress + 2 || ModuleState().FirmwareAtLeast(AckFirmware) || words.size() < 8)
        return TUserConfig::WordsToSRecord(words, address);
    // The command byte goes acknowledged and not inverted.
    TWordArrayDynamic sent = words;
    sent[7] = static_cast<quint16>(sent[7] & 0x0FFF);
    return TUserConfig::WordsToSRecord(sent, address);
}

namespace {

// The destination register field as the unit pickers see it.
class TFieldPickerEdit : public IPickerEdit
{
public:
    explicit TFieldPickerEdit(QString& text) : FText(text) {}
    QString Text() const override { return FText; }
    void SetText(const QString& text) override { FText = text; }

private:
    QString& FText;
};

} // namespace

// A gateway is asked through its own register control, other units through their entry form, which
// writes the field's text by way of TFieldPickerEdit. The panel's register changes only after a
// confirmed choice; false means no unit, no choice or a cancelled form.
bool TBlockMappings::PickDestinationLocation(QString& text)
{
    TBlockMappingPanel& panel = EntryEditor().BM;
    TUnit* unit = panel.DestinationUnit;
    if (!unit)
        return false;
    // The direction is reversed here: what this gateway writes arrives at the destination as block
    // input, and what it reads is the destination's output.
    const quint8 usage = IsWriteCommand(panel.Command) ? ruBlockInput : ruBlockOutput;
    if (unit->Is240G()) {
        TMaps240c* destination = TMaps240c::Of(unit);
        if (!destination || !destination->CheckRegisterControl(text, panel.IOCount, usage))
            return false;
        panel.DestinationRegister = TMaps240c::NumberOfText(text);
        return true;
    }
    TFieldPickerEdit field(text);
    int reg = panel.DestinationRegister;
    if (unit->ShowUserConfigEntryForm(nullptr, reg, field, usage, panel.IOCount) != mrOk)
        return false;
    panel.DestinationRegister = reg;
    return true;
}

void TBlockMappings::MarkAllUsage()
{
    for (int i = 0; i < GetCount(); ++i)
        GetEntry(i)->MarkUsage();
}

int TBlockMappings::CountInverted() const
{
    int count = 0;
    for (int i = 0; i < GetCount(); ++i)
        if (static_cast<const TBlockMapping*>(GetEntry(i))->IsInverted())
            ++count;
    return count;
}

// Mappings to receive-only units are left out, as ReadFromForm sets the flag for those by itself.
// Without a unit list all flagged mappings count. A POLL whose destination cannot be found is
// reported and not counted, and the loop goes on.
int TBlockMappings::CountNonAcknowledged() const
{
    int count = 0;
    const TUnits* units = Units();
    for (int i = 0; i < GetCount(); ++i) {
        auto* entry = static_cast<TBlockMapping*>(GetEntry(i));
        if (!entry->IsNonAcknowledged())
            continue;
        try {
            const int address = entry->GetDestination();
            if (!(units && units->IsReceiveOnlyByAddress(address)))
                ++count;
        } catch (const Exception& e) {
            ShowError(e.Message());
        }
    }
    return count;
}
