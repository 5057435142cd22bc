/*
 * Maps runs of I/O registers onto the write and read areas of a fieldbus module and lets the user
 * edit these mappings. An entry holds a record of words from which its byte offset, span and bit
 * masks are worked out, and the image keeps, for either area, which bits are used and by which
 * entries. An edit lifts the entry's marks, runs the shared editor, writes the form back, splits a
 * run that crosses FDataAreaEnd into head and continuation, and marks both again. Between these
 * steps the chosen offset lives in FEditCopy, the rest of the form in the editor's Anybus panel.
 * FCurrentAreaStart follows the direction last shown, so converting a location back to an offset
 * depends on what was called before.
 */
#include "gateways/fieldbus/AnybusConfig.h"

#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/text/TextConversions.h"
#include "foundation/text/Utilities.h"
#include "legacy/image240c/Maps240c.h"
#include "project/units/UnitObject.h"

#include <algorithm>

namespace {

const QString RegisterPrefix = QStringLiteral("I/O Reg ");

// Case and outer blanks do not matter, so " yes " is true. For other words, the empty text
// included, the result is false and value stays as it was.
bool ParseBoolean(const QString& text, bool& value)
{
    const QString word = text.trimmed().toUpper();
    if (word == QLatin1String("1") || word == QLatin1String("YES") || word == QLatin1String("TRUE") ||
        word == QLatin1String("ON")) {
        value = true;
        return true;
    }
    if (word == QLatin1String("0") || word == QLatin1String("NO") || word == QLatin1String("FALSE") ||
        word == QLatin1String("OFF")) {
        value = false;
        return true;
    }
    return false;
}

} // namespace

// ---- Records -------------------------------------------------------------------------------------

int TAnybusRecord::Mode() const
{
    // The flags are tested in this order, so a record with more than one counts as the first
    // found. With none the mode is -1, and ByteSpan then gives 0.
    if ((W[2] & BitMode) != 0)
        return 0;
    if ((W[2] & ByteMode) != 0)
        return 1;
    if ((W[2] & WordMode) != 0)
        return 2;
    return -1;
}

// Finds the bit position, 0 to 7, at which a bit run starts, by trying the masks against W[6] in
// filling order. W[6] = 0x20 is position 2 with the most significant bit first and position 5
// otherwise. An empty W[6] gives 0 too.
int TAnybusRecord::FillPosition() const
{
    for (int p = 0; p < 8; ++p)
        if ((W[6] & MaskOfPosition(p)) != 0)
            return p;
    return 0;
}

// Positions count in the order in which bits are filled, not by significance: position 0 is 0x80
// with the most significant bit first and 0x01 otherwise. The position must lie in 0 to 7 to stay
// within the byte.
quint16 TAnybusRecord::MaskOfPosition(int position) const
{
    return static_cast<quint16>(IsMSBitFirst() ? 0x80 >> position : 1 << position);
}

// Number of area bytes the record touches, counted from its offset. A bit run is rounded up to
// whole bytes after its start position: 4 bits from position 6 give (6 + 4 + 7) / 8 = 2 bytes.
int TAnybusRecord::ByteSpan() const
{
    switch (Mode()) {
    case 0:
        return (FillPosition() + Count() + 7) / 8;
    case 1:
        return Count();
    case 2:
        return 2 * Count();
    default:
        return 0;
    }
}

// How many of the record's items fit between its start and the byte offset end. For bits the start
// position is taken off: with end 512, offset 510 and position 3 that is 4096 - 4080 - 3 = 13.
int TAnybusRecord::CountBeforeEnd(int end) const
{
    switch (Mode()) {
    case 0:
        return 8 * end - 8 * Offset() - FillPosition();
    case 1:
        return end - Offset();
    case 2:
        return (end - Offset()) / 2;
    default:
        return 0;
    }
}

// Mask of the bits the record takes in area byte b, where b counts from the start of the area and
// not of the record. 12 bits from position 6, least significant first, take 0xC0 in the first
// byte, 0xFF in the second and 0x03 in the third.
quint8 TAnybusRecord::ByteUsageBits(int b) const
{
    const int span = ByteSpan();
    if (b < Offset() || b >= Offset() + span)
        return 0;
    if (Mode() != 0)
        return 0xFF;
    const int p = FillPosition();
    // The first byte is handled before the last, because a short run can start and end in the same
    // byte: 3 bits from position 2 take only 0x1C, least significant bit first. The taken counter
    // stops such a run before position 8.
    if (b == Offset()) {
        quint8 bits = 0;
        for (int q = p, taken = 0; q < 8 && taken < Count(); ++q, ++taken)
            bits |= static_cast<quint8>(MaskOfPosition(q));
        return bits;
    }
    if (b == Offset() + span - 1) {
        // Bits left for the last byte once the first one took 8 - p. A remainder of 0 means a full
        // byte: 10 bits from position 6 leave 8, and 8 % 8 is 0.
        int n = (Count() - (8 - p)) % 8;
        if (n == 0)
            n = 8;
        quint8 bits = 0;
        for (int q = 0; q < n; ++q)
            bits |= static_cast<quint8>(MaskOfPosition(q));
        return bits;
    }
    return 0xFF;
}

// The low four bits join the mode flag (2, 4 or 8) with the write bit (1), so 9 is a word write.
// Two mode flags at once, or none, give ERROR.
QString TAnybusRecord::CommandName() const
{
    switch (W[2] & 0x0F) {
    case 2:
        return QStringLiteral("Read BIT");
    case 3:
        return QStringLiteral("Write BIT");
    case 4:
        return QStringLiteral("Read BYTE");
    case 5:
        return QStringLiteral("Write BYTE");
    case 8:
        return QStringLiteral("Read WORD");
    case 9:
        return QStringLiteral("Write WORD");
    default:
        return QStringLiteral("ERROR");
    }
}

// ---- Area settings --------------------------------------------------------------------------------

TAnybusAreaSettings ReadAnybusAreaSettings(const QString& section)
{
    // Reads and checks the settings of one section. A failure does not leave this function: the
    // user is told and the defaults are returned, so the caller can go on either way.
    TAnybusAreaSettings settings;
    try {
        bool options = false;
        bool autoBlock = false;
        // ReadRequiredIniString takes the key first and the section second, while ReadIniString
        // further down takes the section first. Swapped arguments would still compile, as both are
        // strings.
        const QString optionsText = ReadRequiredIniString(QStringLiteral("DPRAM_Options"), section);
        const QString autoText = ReadRequiredIniString(QStringLiteral("Auto_Block_Select"), section);
        if (!ParseBoolean(optionsText, options))
            throw EConfigDBException(
                QStringLiteral("Invalid boolean value for DPRAM_Options in section %1 in the INI file.").arg(section));
        if (!ParseBoolean(autoText, autoBlock))
            throw EConfigDBException(
                QStringLiteral("Invalid boolean value for Auto_Block_Select in section %1 in the INI file.")
                    .arg(section));
        const QString sizeText = ReadRequiredIniString(QStringLiteral("DPRAM_NumBytes"), section);
        const QString startText = ReadRequiredIniString(QStringLiteral("DPRAM_Offset"), section);
        // A negative result of NumberOfText stands for text that is no usable number, hence the
        // tests against 0 below.
        const int size = TMaps240c::NumberOfText(sizeText);
        const int start = TMaps240c::NumberOfText(startText);
        if (size < 0)
            throw EConfigDBException(
                QStringLiteral("Invalid integer value for DPRAM_NumBytes in section %1 in the INI file.").arg(section));
        if (start < 0)
            throw EConfigDBException(
                QStringLiteral("Invalid integer value for DPRAM_Offset in section %1 in the INI file.").arg(section));
        settings.OrderOptions = options;
        settings.AutoBlockSelect = autoBlock;
        settings.AreaSize = size;
        settings.WriteAreaStart = start;
        const int readStart =
            TMaps240c::NumberOfText(ReadIniString(section, QStringLiteral("DPRAM_OUT_Offset"), QString()));
        // The read area may start elsewhere; without a usable DPRAM_OUT_Offset both areas start at
        // the same location.
        settings.ReadAreaStart = readStart >= 0 ? readStart : start;
        const int modes =
            TMaps240c::NumberOfText(ReadIniString(section, QStringLiteral("DPRAM_Addr_Modes"), QString()));
        // Only the low byte is kept, so 269 becomes 13. The fallback 13 has bit 2 clear, which
        // starts the image in byte addressing, and is at least 12, which lets the user change the
        // mode.
        settings.AddressModes = static_cast<quint8>(modes >= 0 ? modes % 256 : 13);
    } catch (const Exception& e) {
        // Drops whatever was assigned before the failure, so that the result is not a mixture of
        // read and default values.
        settings = TAnybusAreaSettings();
        ShowError(JoinSentences(e.Message(), QStringLiteral("Default Values used.")));
    }
    return settings;
}

// ---- Entries ------------------------------------------------------------------------------------

TAnybusConfigEntry::TAnybusConfigEntry(TUserConfig& owner, int index) : TUserConfigEntry(owner, index)
{
    // Fits an entry's record into the area as the entry is made, so the owner must have read its
    // area settings by then. A record that spans nothing, such as one without a mode flag, has
    // nothing to check and passes.
    TAnybusRecord record = Record();
    const int area = Image().AreaSize();
    if (record.ByteSpan() == 0 || record.Offset() + record.ByteSpan() <= area)
        return;
    const TUnit* unit = Image().GetGatewayUnit();
    const QString text = QStringLiteral("Invalid Fieldbus Mapping IOCount or Location. Value adjusted to be in range. "
                                        "The Unit %1 MUST be reprogrammed!")
                             .arg(unit ? unit->GetUnitName() : QString());
    // A start beyond the area cannot be mended by lowering the count, so the entry is refused.
    // Otherwise the count shrinks below until the run fits.
    if (record.Offset() >= area)
        throw EUserConfigError(text);
    // Takes off one item at a time, since the span depends on the mode. With an area of 512 bytes,
    // 5 words at offset 508 end at 518 and shrink to 2 words, which end at 512.
    while (record.Count() > 0 && record.Offset() + record.ByteSpan() > area)
        record.W[5] = static_cast<quint16>(record.W[5] - 1);
    SetWord(5, record.W[5]);
    owner.SetModified(true);
    MessageDlg(text, TMsgDlgType::mtWarning, mbOK);
}

// The cast is not checked: it holds only while entries of this class are made for a TAnybusConfig.
TAnybusConfig& TAnybusConfigEntry::Image() const
{
    return static_cast<TAnybusConfig&>(GetOwner());
}

// Gives a copy of the entry's words. Changes to it reach the entry only through SetRecord or
// SetWord.
TAnybusRecord TAnybusConfigEntry::Record() const
{
    TAnybusRecord record;
    for (int n = 0; n < 7; ++n)
        record.W[std::size_t(n)] = GetWord(n);
    return record;
}

// Writes the words and leaves the usage marks alone. Marks made for the old record have to be
// lifted before this call, since UnmarkUsage works from the words that stand in the entry.
void TAnybusConfigEntry::SetRecord(const TAnybusRecord& record)
{
    for (int n = 0; n < 7; ++n)
        SetWord(n, record.W[std::size_t(n)]);
}

// Marks both sides of the mapping: the registers in the register map and the bytes in the write or
// read area. A split entry and its continuation are marked separately, each for its own part.
void TAnybusConfigEntry::MarkUsage()
{
    const TAnybusRecord record = Record();
    Image().MarkRegisters(record.FirstRegister(), record.Count(), record.IsWrite() ? ruBusOutput : ruBusInput);
    Image().MarkArea(*this, true);
}

// Undoes MarkUsage by reading the record again, so the record must still be the one that was
// marked.
void TAnybusConfigEntry::UnmarkUsage()
{
    const TAnybusRecord record = Record();
    Image().UnmarkRegisters(record.FirstRegister(), record.Count(), record.IsWrite() ? ruBusOutput : ruBusInput);
    Image().MarkArea(*this, false);
}

// The cells follow the order of the columns set in SetUpListColumns. A split mapping appears as
// one row, with the count of its continuation added: 100 and 20 items show as 120.
QStringList TAnybusConfigEntry::RowTexts() const
{
    const TAnybusRecord record = Record();
    int count = record.Count();
    if (const TAnybusConfigEntry* continuation = Image().FindContinuation(*this))
        count += continuation->Record().Count();
    return {QString(),
            RegisterPrefix + QString::number(record.FirstRegister()),
            QString::number(Image().EntryLocation(record)),
            QString::number(count),
            record.CommandName(),
            record.Mode() == 0 ? QString::number(Image().BitOffsetNumber(record)) : QStringLiteral("N/A")};
}

// Shows the entry's row, except for a continuation, whose count stands in the row of its head.
void TAnybusConfigEntry::ShowInListView(bool newRow)
{
    // A row made earlier is forgotten first, so that the entry does not write into an old list
    // item.
    if (newRow)
        SetListItem(nullptr);
    if (Image().FindHead(*this))
        return;
    TUserConfigEntry::ShowInListView(false);
    if (IUserConfigListView* view = GetOwner().GetListView(); view && GetListItem())
        view->SetRowTexts(GetListItem(), RowTexts());
}

// Writes the form into the entry. The count is the whole one, even past the end of the data area,
// and SplitAtAreaEnd has to divide it afterwards.
void TAnybusConfigEntry::ReadFromForm()
{
    const TAnybusPanel& panel = EntryEditor().Anybus;
    TAnybusRecord record = Record();
    // The offset comes from the edit copy, because the panel holds only the displayed location,
    // which depends on area start and address mode.
    record.W[3] = Image().EditCopy().W[3];
    if (panel.Command >= 0 && panel.Mode >= 0) {
        // Command is 0 for read or 1 for write, and the mode shifts 2 to its flag: writing words
        // gives 1 + (2 << 2) = 9. Without a chosen command or mode the old flags stay.
        quint16 flags = static_cast<quint16>(panel.Command + (2 << panel.Mode));
        if (panel.MSBitFirst)
            flags |= TAnybusRecord::MSBitFirst;
        if (!panel.BigEndian)
            flags |= TAnybusRecord::LSByteFirst;
        if (record.W[3] >= TAnybusConfig::DualPortEnd)
            flags |= TAnybusRecord::BeyondDualPort;
        record.W[2] = flags;
    }
    const int first = TMaps240c::NumberOfText(panel.IOReg);
    if (first < 0)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(panel.IOReg));
    record.W[4] = static_cast<quint16>(first);
    record.W[5] = static_cast<quint16>(panel.IOCount);
    // FillPosition reads W[6] by the bit order in W[2], so the flags are set before the position.
    record.SetBitPosition(panel.BitOffset);
    SetRecord(record);
}

// Fills the panel from the entry and makes its record the edit copy, from which the offset is
// later read back.
void TAnybusConfigEntry::ShowOnForm()
{
    TAnybusPanel& panel = EntryEditor().Anybus;
    const TAnybusRecord record = Record();
    panel.IOReg = QString::number(record.FirstRegister());
    panel.IOCount = record.Count();
    // The user edits head and continuation as one run, so the panel gets the sum of both counts.
    if (const TAnybusConfigEntry* continuation = Image().FindContinuation(*this))
        panel.IOCount += continuation->Record().Count();
    // Set ahead of UpdateEntryForm, which takes the arrows and the area start from the command.
    panel.Command = record.IsWrite() ? 1 : 0;
    Image().UpdateEntryForm();
    panel.Mode = record.Mode();
    panel.MSBitFirst = record.IsMSBitFirst();
    panel.BigEndian = !record.IsLSByteFirst();
    panel.BitOffset = record.FillPosition();
    panel.Sensitivity = QString::number(record.W[1]);
    panel.Location = QString::number(Image().EntryLocation(record));
    Image().EditCopy() = record;
}

// ---- The image ----------------------------------------------------------------------------------

TAnybusConfig::TAnybusConfig(TMaps240c* maps, bool load, const TInterface& interface,
                             const TUserConfigEntryClass& entryClass)
    : TGatewayConfig(maps, interface.ProtocolType, load,
                     [](TUserConfig& owner) { return std::make_unique<TAnybusConfigEntries>(owner); })
{
    SetEntryClass(entryClass);
    SetMaxCount(MaxEntries);
    // The unit names the INI section; without a unit, or with an empty name, the section is called
    // after the protocol type.
    QString section = GetUnit() ? GetUnit()->GetProtocolSection() : QString();
    if (section.isEmpty())
        section = ProtocolTypeCodes().value(interface.ProtocolType);
    FArea = ReadAnybusAreaSettings(section);
    FCurrentAreaStart = FArea.WriteAreaStart;
    // A negative size is raised to 0 first, as its conversion to size_t would ask for a huge
    // vector. The usage and user vectors have equal lengths, on which MarkArea relies when it
    // indexes them together.
    const std::size_t size = std::size_t(std::max(FArea.AreaSize, 0));
    FWriteUsage.assign(size, 0);
    FReadUsage.assign(size, 0);
    FWriteUsers.assign(size, {});
    FReadUsers.assign(size, {});

    SetCaption(interface.Caption);
    SetHeaderSize(static_cast<quint16>(interface.HeaderBytes));
    SetCountOffset(6);
    SetEntrySize(EntryBytes);
    SetDefaultSensitivityWord(18);
    FDefaultMSBitFirst = interface.DefaultMSBitFirst;
    FDefaultMSByteFirst = interface.DefaultMSByteFirst;
    // The image starts with the status dump disabled, and in word addressing only when bit 2 of
    // the address modes is set.
    SetHeaderWord(
        1, static_cast<quint16>(StatusDumpDisabledBit | ((FArea.AddressModes & 2) != 0 ? WordAddressingBit : 0)));
    SetHeaderWord(2, 4500);
    SetHeaderWord(4, interface.NetworkCode);
    SetHeaderWord(ProtocolTypeWord, interface.ProtocolType);
    // The entries follow the header directly. Their address is split into a high and a low word,
    // so 0x00012345 would become 0x0001 and 0x2345.
    const quint32 firstEntry = TUserConfig::DefaultBaseAddress + quint32(interface.HeaderBytes);
    SetHeaderWord(6, static_cast<quint16>(firstEntry >> 16));
    SetHeaderWord(7, static_cast<quint16>(firstEntry & 0xFFFF));
    // Starting values for words 8 to 13; UpdateAreaLengths replaces them with the lengths the
    // entries really need.
    for (int i = 0; i < 6; ++i)
        SetHeaderWord(8 + i, interface.AreaLengths[std::size_t(i)]);
    SetHeaderWord(14, KeepOnOfflineBit);
    SetHeaderWord(17, 1);
    SetHeaderWord(18, 1);
}

TAnybusConfig::~TAnybusConfig()
{
    // Saving comes first, while the entries still exist. Both steps belong in this destructor: in
    // the one of the base class the members of this class would already be gone, and entries reach
    // them through Image.
    SaveOnClose();
    ClearEntryObjects();
}

void TAnybusConfig::LoadRecord()
{
    FLoading = true;
    LoadFromFile();
    FLoading = false;
}

// One byte for each byte of the area, with a bit set where an entry uses it. The two areas are
// kept apart, so a read and a write at the same offset do not collide.
std::vector<quint8>& TAnybusConfig::Usage(bool writeArea)
{
    return writeArea ? FWriteUsage : FReadUsage;
}

const std::vector<quint8>& TAnybusConfig::Usage(bool writeArea) const
{
    return writeArea ? FWriteUsage : FReadUsage;
}

// For each byte of the area, the entries that use it. The lists do not own the entries, so an
// entry must be taken out of them before it goes.
std::vector<QList<TAnybusConfigEntry*>>& TAnybusConfig::Users(bool writeArea)
{
    return writeArea ? FWriteUsers : FReadUsers;
}

// Offsets outside the area, negative ones included, count as unused.
quint8 TAnybusConfig::AreaUsage(bool writeArea, int offset) const
{
    const std::vector<quint8>& usage = Usage(writeArea);
    return offset >= 0 && offset < int(usage.size()) ? usage[std::size_t(offset)] : 0;
}

int TAnybusConfig::AreaUserCount(bool writeArea, int offset) const
{
    const auto& users = writeArea ? FWriteUsers : FReadUsers;
    return offset >= 0 && offset < int(users.size()) ? int(users[std::size_t(offset)].size()) : 0;
}

// Adds or removes an entry in the area of its direction, byte by byte, keeping masks and user
// lists in step.
void TAnybusConfig::MarkArea(TAnybusConfigEntry& entry, bool mark)
{
    const TAnybusRecord record = entry.Record();
    const bool write = record.IsWrite();
    std::vector<quint8>& usage = Usage(write);
    auto& users = Users(write);
    // Clipped to the vector, so a record that reaches past the area marks only the part inside it.
    const int last = std::min(record.Offset() + record.ByteSpan(), int(usage.size()));
    for (int b = record.Offset(); b < last; ++b) {
        QList<TAnybusConfigEntry*>& list = users[std::size_t(b)];
        if (mark) {
            usage[std::size_t(b)] |= record.ByteUsageBits(b);
            // An entry is listed once per byte even when marked twice, so a single removal is
            // enough.
            if (!list.contains(&entry))
                list.append(&entry);
        } else {
            // The mask is built again from the remaining users, since entries may share bits. If
            // masks 0x0F and 0x18 overlap, removing the second must leave 0x0F; clearing its bits
            // would leave 0x07.
            list.removeOne(&entry);
            quint8 bits = 0;
            for (const TAnybusConfigEntry* user : list)
                bits |= user->Record().ByteUsageBits(b);
            usage[std::size_t(b)] = bits;
        }
    }
}

// ---- Locations --------------------------------------------------------------------------------------

bool TAnybusConfig::IsByteAddressMode() const
{
    return (HeaderWord(1) & WordAddressingBit) == 0;
}

// Turns the byte offset into the location shown to the user: offset 6 in an area starting at 100
// is 106 in byte addressing and 103 in word addressing. It also switches FCurrentAreaStart to the
// area of this record, which OffsetOfLocation uses.
int TAnybusConfig::EntryLocation(const TAnybusRecord& record)
{
    const int d = IsByteAddressMode() ? 1 : 2;
    FCurrentAreaStart = record.IsWrite() ? FArea.WriteAreaStart : FArea.ReadAreaStart;
    return FCurrentAreaStart + record.Offset() / d;
}

// The direction on the form decides which area start counts. If the form cannot be read, the edit
// copy stands in for it. The second argument is not used.
int TAnybusConfig::LocationOfOffset(int offset, int)
{
    TAnybusRecord record = FEditCopy;
    try {
        record = ReadEntryFromForm();
    } catch (const Exception&) {
    }
    record.W[3] = static_cast<quint16>(offset);
    return EntryLocation(record);
}

// Reverses EntryLocation for the area whose start was set last. In word addressing the odd byte is
// lost: offsets 6 and 7 share a location, and 6 comes back.
int TAnybusConfig::OffsetOfLocation(int location) const
{
    return (location - FCurrentAreaStart) * (IsByteAddressMode() ? 1 : 2);
}

int TAnybusConfig::EntryOffset(const TAnybusRecord& record) const
{
    return OffsetOfLocation(record.W[3]);
}

// The bit number shown to the user, counted by significance within the addressed unit. In word
// addressing, position 2 at offset 3 is 2 + 8 = 10, shown as 10, or as 15 - 10 = 5 with the most
// significant bit first.
int TAnybusConfig::BitOffsetNumber(const TAnybusRecord& record) const
{
    const int p = record.FillPosition();
    // A record of mixed order is numbered within its byte, 0 to 7, even in word addressing.
    if (IsByteAddressMode() || record.IsMixedOrder())
        return record.IsMSBitFirst() ? 7 - p : p;
    const int q = p + (record.Offset() % 2 != 0 ? 8 : 0);
    return record.IsMSBitFirst() ? 15 - q : q;
}

// Tests the record's place against the marks of its direction. If something is in the way, the
// record is moved to the first used spot, from which FindFreeFieldbusLocation goes on; callers
// that need the offset they asked for must restore it.
bool TAnybusConfig::IsFieldbusLocationFree(TAnybusRecord& record) const
{
    const int span = record.ByteSpan();
    // A record that does not fit into the area is refused without being moved.
    if (record.Offset() + span > FArea.AreaSize)
        return false;
    const std::vector<quint8>& usage = Usage(record.IsWrite());
    const TAnybusRecord original = record;
    const auto used = [&](int b) { return b >= 0 && b < int(usage.size()) ? usage[std::size_t(b)] : quint8(0); };
    bool free = true;
    switch (record.Mode()) {
    case 0: {
        int offset = record.Offset();
        int position = record.FillPosition();
        // Goes bit by bit in filling order and passes into the next byte after position 7: 4 bits
        // from position 6 test positions 6 and 7, then 0 and 1 of the following byte.
        for (int n = 0; n < record.Count(); ++n) {
            if ((used(offset) & record.MaskOfPosition(position)) != 0) {
                record.W[3] = static_cast<quint16>(offset);
                record.SetBitPosition(position);
                free = false;
                break;
            }
            if (++position == 8) {
                position = 0;
                ++offset;
            }
        }
        break;
    }
    case 1:
        for (int b = record.Offset(); b < record.Offset() + span; ++b)
            if (used(b) != 0) {
                record.W[3] = static_cast<quint16>(b);
                free = false;
                break;
            }
        break;
    case 2:
        // Words are tested in pairs of bytes, and a clash in the second byte still reports the
        // start of the word.
        for (int b = record.Offset(); b < record.Offset() + span; b += 2)
            if (used(b) != 0 || used(b + 1) != 0) {
                record.W[3] = static_cast<quint16>(b);
                free = false;
                break;
            }
        break;
    default:
        break;
    }
    if (free)
        record = original;
    return free;
}

// Moves the record forward from its present place to the first gap that holds all of it. False
// means that the end of the area was reached; the record has then been moved and is of no further
// use.
bool TAnybusConfig::FindFreeFieldbusLocation(TAnybusRecord& record) const
{
    const std::vector<quint8>& usage = Usage(record.IsWrite());
    // Every round moves the record on, so the loop ends with the area.
    for (;;) {
        if (IsFieldbusLocationFree(record))
            return true;
        // The test above fails for a used place as well as for one past the end, and only the
        // latter ends the search.
        if (record.Offset() + record.ByteSpan() > FArea.AreaSize)
            return false;
        if (record.Mode() == 0) {
            const quint8 used = record.Offset() < int(usage.size()) ? usage[std::size_t(record.Offset())] : 0;
            int position = record.FillPosition();
            // Skips the used bits of the byte where the clash was found. With 0x07 used, least
            // significant bit first, a run of 3 bits starting at position 0 goes on at position 3
            // and fits there.
            while (position < 8 && (used & record.MaskOfPosition(position)) != 0)
                ++position;
            if (position < 8) {
                record.SetBitPosition(position);
                continue;
            }
            record.SetBitPosition(0);
            record.W[3] = static_cast<quint16>(record.W[3] + 1);
        } else {
            record.W[3] = static_cast<quint16>(record.W[3] + 1);
            // Bytes and words alike go on at an even offset: after a clash at 4 the next try is 6,
            // and after one at 5 it is 6 as well.
            if (record.W[3] % 2 != 0)
                record.W[3] = static_cast<quint16>(record.W[3] + 1);
        }
    }
}

// Checks whether the entry on the form could stand at this offset and shows the reason if not. The
// marks of the edited entry must have been lifted before, or it would clash with itself. Register
// text that is no number raises EConvertError from ReadEntryFromForm.
bool TAnybusConfig::CheckFieldbusLocation(int offset, int bitPosition)
{
    if (offset < 0) {
        ShowError(QStringLiteral("Invalid I/O Location - No location was selected."));
        return false;
    }
    TAnybusRecord record = ReadEntryFromForm();
    record.W[3] = static_cast<quint16>(offset);
    record.SetBitPosition(std::max(bitPosition, 0));
    // A location beyond the area ("N/A" in the picker) is no location, and
    // one the entry does not fit into from there is told as such: neither
    // is in use.
    if (offset >= FArea.AreaSize) {
        ShowError(QStringLiteral("Invalid I/O Location."));
        return false;
    }
    if (record.Offset() + record.ByteSpan() > FArea.AreaSize) {
        ShowError(
            QStringLiteral("I/O Count implies out of range I/O Location. This value MUST be reduced before saving."));
        return false;
    }
    if (IsFieldbusLocationFree(record))
        return true;
    // Overlap is refused for writes only; reads may share a location.
    if (!record.IsWrite())
        return true;
    // The check moved the record to the place of the clash, so the offset is put back for the
    // message to name the chosen location.
    record.W[3] = static_cast<quint16>(offset);
    ShowError(QStringLiteral("I/O Location : %1 is already used. Select another location, or change I/O Count.")
                  .arg(EntryLocation(record)));
    return false;
}

bool TAnybusConfig::CheckFormLocation()
{
    return CheckFieldbusLocation(FEditCopy.Offset(), EntryEditor().Anybus.BitOffset);
}

// Proposes the first free place from the record's position on. The record is a copy, and if
// nothing is free the edit copy and the panel stay untouched.
void TAnybusConfig::AutoLocateEntry(TAnybusRecord record)
{
    if (!FindFreeFieldbusLocation(record))
        return;
    FEditCopy.W[3] = record.W[3];
    TAnybusPanel& panel = EntryEditor().Anybus;
    panel.Location = QString::number(EntryLocation(record));
    panel.BitOffset = record.FillPosition();
}

// Finds the second half of a mapping split at the end of the data area. Nothing links the two
// halves, so they are matched by their words: if the head ends exactly there with registers 100 to
// 119, the continuation starts there with register 120 and the same command. Null if there is
// none.
TAnybusConfigEntry* TAnybusConfig::FindContinuation(const TAnybusConfigEntry& entry) const
{
    const int end = FDataAreaEnd;
    const TAnybusRecord record = entry.Record();
    if (record.Offset() + record.ByteSpan() != end)
        return nullptr;
    for (int i = 0; i < GetCount(); ++i) {
        auto* other = static_cast<TAnybusConfigEntry*>(GetEntry(i));
        const TAnybusRecord r = other->Record();
        if (other != &entry && r.Offset() == end && (r.W[2] & TAnybusRecord::BeyondDualPort) != 0 &&
            r.FirstRegister() == record.FirstRegister() + record.Count() && (r.W[2] & 0x0F) == (record.W[2] & 0x0F))
            return other;
    }
    return nullptr;
}

// The reverse of FindContinuation, with the same conditions seen from the second half. A change to
// one of the two has to be made in the other.
TAnybusConfigEntry* TAnybusConfig::FindHead(const TAnybusConfigEntry& entry) const
{
    const int end = FDataAreaEnd;
    const TAnybusRecord record = entry.Record();
    if (record.Offset() != end || (record.W[2] & TAnybusRecord::BeyondDualPort) == 0)
        return nullptr;
    for (int i = 0; i < GetCount(); ++i) {
        auto* other = static_cast<TAnybusConfigEntry*>(GetEntry(i));
        const TAnybusRecord r = other->Record();
        if (other != &entry && r.Offset() + r.ByteSpan() == end &&
            r.FirstRegister() + r.Count() == record.FirstRegister() && (r.W[2] & 0x0F) == (record.W[2] & 0x0F))
            return other;
    }
    return nullptr;
}

// Cuts an entry that crosses the end of the data area in two. 10 words starting 8 bytes before the
// end leave 4 in the head; the continuation gets 6, starting at the end with a register number 4
// higher. Entries wholly on one side stay whole. Neither half is marked here.
void TAnybusConfig::SplitAtAreaEnd(TAnybusConfigEntry& entry)
{
    const int end = FDataAreaEnd;
    TAnybusRecord head = entry.Record();
    if (head.Offset() >= end || head.Offset() + head.ByteSpan() <= end)
        return;
    const int before = head.CountBeforeEnd(end);
    TAnybusRecord rest = head;
    rest.W[5] = static_cast<quint16>(head.Count() - before);
    // The continuation begins on a byte boundary, so a bit run goes on at position 0.
    rest.SetBitPosition(0);
    rest.W[3] = end;
    rest.W[4] = static_cast<quint16>(head.FirstRegister() + before);
    // FindContinuation and FindHead recognise the second half by this flag.
    rest.W[2] = static_cast<quint16>(head.W[2] | TAnybusRecord::BeyondDualPort);
    head.W[5] = static_cast<quint16>(before);
    entry.SetRecord(head);
    // The new entry is expected at the end of the list, where EditEntry looks for it in order to
    // mark it.
    auto* continuation = static_cast<TAnybusConfigEntry*>(GetEntry(AppendEntry()));
    continuation->SetRecord(rest);
}

// Takes for each direction the furthest end of an entry, gaps included: entries over bytes 0 to 3
// and 10 to 11 give 12. Words 9 and 12 hold the part within the data area, the others the whole
// length. Without entries the lengths are 0.
void TAnybusConfig::UpdateAreaLengths()
{
    int write = 0;
    int read = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const TAnybusRecord record = static_cast<const TAnybusConfigEntry*>(GetEntry(i))->Record();
        int& end = record.IsWrite() ? write : read;
        end = std::max(end, record.Offset() + record.ByteSpan());
    }
    SetHeaderWord(8, static_cast<quint16>(write));
    SetHeaderWord(9, static_cast<quint16>(std::min(write, FDataAreaEnd)));
    SetHeaderWord(10, static_cast<quint16>(write));
    SetHeaderWord(11, static_cast<quint16>(read));
    SetHeaderWord(12, static_cast<quint16>(std::min(read, FDataAreaEnd)));
    SetHeaderWord(13, static_cast<quint16>(read));
}

// ---- Page --------------------------------------------------------------------------------------------

void TAnybusConfig::SetAddressMode(bool byteAddressing)
{
    SetModified(true);
    const quint16 word = HeaderWord(1);
    SetHeaderWord(1, static_cast<quint16>(byteAddressing ? word & ~WordAddressingBit : word | WordAddressingBit));
}

// Sets or clears the bits of mask in a header word. An unchanged word does not count as a
// modification, so applying an untouched page leaves the image unmodified.
void TAnybusConfig::SetOptionBit(quint16 mask, bool on, int word)
{
    const quint16 old = HeaderWord(word);
    const auto updated = static_cast<quint16>(on ? old | mask : old & ~mask);
    if (updated == old)
        return;
    SetHeaderWord(word, updated);
    SetModified(true);
}

void TAnybusConfig::ShowAddressMode()
{
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    TFieldbusControls& controls = page->Controls().Fieldbus;
    controls.AddressMode = IsByteAddressMode() ? 0 : 1;
    controls.AddressModeEnabled = FArea.AddressModes >= 12;
    controls.AddressModeHeight = 65;
    controls.ModbusAddrModeVisible = false;
}

void TAnybusConfig::Display()
{
    SetUpPage();
    SetUpListColumns();
    if (GetEntries())
        GetEntries()->ShowAll();
}

void TAnybusConfig::SetUpPage()
{
    // The page may be missing, so the base class and ShowAddressMode run first and the controls
    // are filled only if there is one.
    TUserConfig::SetUpPage();
    ShowAddressMode();
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    TFieldbusControls& controls = page->Controls().Fieldbus;
    controls.Visible = true;
    controls.StatusLcn = QString::number(HeaderWord(2));
    controls.DisableStatusDump = (HeaderWord(1) & StatusDumpDisabledBit) != 0;
    // The header bit says keep while the box says clear, so the value is inverted here and again
    // in ApplyPageSettings.
    controls.ClearRegsOffline = (HeaderWord(14) & KeepOnOfflineBit) == 0;
}

void TAnybusConfig::ApplyPageSettings()
{
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    const TFieldbusControls& controls = page->Controls().Fieldbus;
    // Only an I/O register is taken: a larger number would be cut into the
    // word as another register.
    const int status = TMaps240c::NumberOfText(controls.StatusLcn);
    if (TMaps240c::IsValidRegisterNumber(status) && status != HeaderWord(2)) {
        SetHeaderWord(2, static_cast<quint16>(status));
        SetModified(true);
    }
    SetOptionBit(StatusDumpDisabledBit, controls.DisableStatusDump, 1);
    SetOptionBit(KeepOnOfflineBit, !controls.ClearRegsOffline, 14);
    SetOptionBit(WordAddressingBit, controls.AddressMode != 0, 1);
}

// The columns must stay in the order of the cells that RowTexts returns.
void TAnybusConfig::SetUpListColumns()
{
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Columns = {{QString(), 20},
                                    {QStringLiteral("I/O Reg")},
                                    {QStringLiteral("Fieldbus Lcn")},
                                    {QStringLiteral("I/O Count")},
                                    {QStringLiteral("Cmd Type")},
                                    {QStringLiteral("BIT Offset")}};
}

// ---- The entry editor ---------------------------------------------------------------------------------

bool TAnybusConfig::EditorShowing() const
{
    // The editor is shared by the configurations, so being open is not enough: it must be showing
    // this one.
    const TEntryEditor& editor = EntryEditor();
    return editor.Showing && editor.Config == this;
}

TAnybusConfigEntry* TAnybusConfig::SelectedEntry() const
{
    return dynamic_cast<TAnybusConfigEntry*>(SelectedEntryOf(*this));
}

// Builds the record the form describes without touching an entry. It starts from the edit copy,
// which supplies the offset and any word the form does not set. Raises EConvertError if the
// register text is no number.
TAnybusRecord TAnybusConfig::ReadEntryFromForm() const
{
    const TAnybusPanel& panel = EntryEditor().Anybus;
    TAnybusRecord record = FEditCopy;
    const int first = TMaps240c::NumberOfText(panel.IOReg);
    if (first < 0)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(panel.IOReg));
    record.W[4] = static_cast<quint16>(first);
    record.W[5] = static_cast<quint16>(panel.IOCount);
    if (panel.Command >= 0 && panel.Mode >= 0) {
        quint16 flags = static_cast<quint16>(panel.Command + (2 << panel.Mode));
        if (record.W[3] >= DualPortEnd)
            flags |= TAnybusRecord::BeyondDualPort;
        if (panel.MSBitFirst)
            flags |= TAnybusRecord::MSBitFirst;
        if (!panel.BigEndian)
            flags |= TAnybusRecord::LSByteFirst;
        record.W[2] = flags;
    }
    // The position is held within 0 to 7, the range MaskOfPosition can take.
    record.SetBitPosition(std::clamp(panel.BitOffset, 0, 7));
    // Sensitivity text that is no number becomes 0 instead of raising an error.
    record.W[1] = static_cast<quint16>(std::max(TMaps240c::NumberOfText(panel.Sensitivity), 0));
    return record;
}

// A new entry starts with the orders of the last entry in the list, or with those of the interface
// if the list is empty.
void TAnybusConfig::ShowOrderOptions()
{
    TAnybusPanel& panel = EntryEditor().Anybus;
    if (GetCount() == 0) {
        panel.MSBitFirst = FDefaultMSBitFirst;
        panel.BigEndian = FDefaultMSByteFirst;
    } else {
        const TAnybusRecord last = static_cast<const TAnybusConfigEntry*>(GetEntry(GetCount() - 1))->Record();
        panel.MSBitFirst = last.IsMSBitFirst();
        panel.BigEndian = !last.IsLSByteFirst();
    }
    ShowOrderBoxes();
}

// Bit order matters only for bit transfers and byte order only for words, so at most one box
// shows, and none if the area settings switch the options off.
void TAnybusConfig::ShowOrderBoxes()
{
    TAnybusPanel& panel = EntryEditor().Anybus;
    panel.MSBitFirstVisible = FArea.OrderOptions && panel.Mode == 0;
    panel.BigEndianVisible = FArea.OrderOptions && panel.Mode == 2;
}

// The limit is what the whole area holds, whatever the offset: 512 bytes allow 4096 bits, 512
// bytes or 256 words. Whether the count fits from the chosen offset is tested in
// ValidateEntryForm. Without a mode the count drops to 0.
void TAnybusConfig::LimitIOCount()
{
    TAnybusPanel& panel = EntryEditor().Anybus;
    switch (panel.Mode) {
    case 0:
        panel.IOCountMax = FArea.AreaSize * 8;
        break;
    case 1:
        panel.IOCountMax = FArea.AreaSize;
        break;
    case 2:
        panel.IOCountMax = FArea.AreaSize / 2;
        break;
    default:
        panel.IOCountMax = 0;
        break;
    }
    panel.IOCount = std::min(panel.IOCount, panel.IOCountMax);
}

void TAnybusConfig::ShowEntryForm()
{
    TEntryEditor& editor = PrepareEntryEditor(*this, GetMaps(), QStringLiteral("Anybus"), GetCaption());
    TAnybusPanel& panel = editor.Anybus;
    panel.TypeCaption = GetCaption() + QStringLiteral(" for:");
    panel.UnitName = editor.UnitName;
    ShowOrderOptions();
    LimitIOCount();
    panel.InstanceVisible = false;
    panel.DisableInstanceVisible = false;
}

// Brings arrows and area start in line with the command. It must run after each change of the
// command, or locations would be converted with the start of the other area.
void TAnybusConfig::UpdateEntryForm()
{
    TAnybusPanel& panel = EntryEditor().Anybus;
    FCurrentAreaStart = FArea.WriteAreaStart;
    panel.ReadArrow = panel.Command == 0;
    panel.WriteArrow = panel.Command == 1;
    if (panel.Command == 0)
        FCurrentAreaStart = FArea.ReadAreaStart;
    if (panel.Command < 0)
        panel.Sensitivity = QStringLiteral("1");
}

// Beyond the limit check this runs the whole edit: it fills the form, lifts the marks, opens the
// editor, and then either stores the form or restores the marks. True means that the limit allowed
// it, not that something was changed.
bool TAnybusConfig::CheckEntryLimit(bool adding)
{
    if (!TUserConfig::CheckEntryLimit(adding))
        return false;
    TAnybusPanel& panel = EntryEditor().Anybus;
    panel.ModeLabel = IsByteAddressMode() ? QStringLiteral("(8 bit)") : QStringLiteral("(16 bit)");
    TAnybusConfigEntry* entry = adding ? nullptr : SelectedEntry();
    if (!adding && !entry)
        return true;
    ShowEntryForm();
    if (panel.Mode < 0)
        panel.Mode = 2;
    // No command is chosen yet, which lets SetTransferDirection act for a new entry. ShowOnForm
    // replaces this for an existing one.
    panel.Command = -1;
    TAnybusConfigEntry* continuation = nullptr;
    if (adding) {
        FEditCopy = TAnybusRecord();
        panel.IOReg = QStringLiteral("0");
        panel.Mode = 2;
        panel.IOCount = 1;
        panel.Location.clear();
        panel.BitOffset = 0;
        panel.Sensitivity = QStringLiteral("1");
        // 8 stands for a word read, in line with the mode 2 set above.
        panel.LastTransferFlags = 8;
    } else {
        entry->ShowOnForm();
        panel.LastTransferFlags = entry->Record().W[2];
        continuation = FindContinuation(*entry);
        // With the marks lifted, the entry's own place counts as free while the user looks for a
        // location. Each way out of the editor has to mark it again.
        entry->UnmarkUsage();
        if (continuation)
            continuation->UnmarkUsage();
    }
    // The orders stay the edited entry's own (a new one takes the last
    // entry's); the boxes follow its transfer mode.
    ShowOrderBoxes();
    // ShowEntryForm limited the count by the mode the panel had before; the mode is now that of
    // the entry.
    LimitIOCount();
    if (RunEntryEditor(EntryEditor())) {
        EditEntry(adding);
    } else if (!adding) {
        // Cancelled: the entry takes its places again, unchanged.
        entry->MarkUsage();
        if (continuation)
            continuation->MarkUsage();
    }
    return true;
}

// Stores the form in a new or the selected entry. The entry's marks must already be lifted, as
// they are made anew here. Errors are shown and not passed on.
void TAnybusConfig::EditEntry(bool adding)
{
    try {
        TAnybusConfigEntry* entry = nullptr;
        if (adding) {
            entry = static_cast<TAnybusConfigEntry*>(GetEntry(AppendEntry()));
        } else {
            entry = SelectedEntry();
            if (!entry)
                return;
            // Its marks, and its continuation's, went when the editor
            // opened; the continuation is made again below when needed.
            if (TAnybusConfigEntry* continuation = FindContinuation(*entry))
                DeleteEntry(continuation->GetIndex());
        }
        // Only now may the record change: the old continuation is found through the entry's old
        // words.
        entry->ReadFromForm();
        // Counted after the new entry was added or the old continuation deleted, so a higher count
        // below can only come from the split.
        const int before = GetCount();
        SplitAtAreaEnd(*entry);
        // Marking waits for the split, so that the head marks only its own part and the
        // continuation, last in the list, marks the rest.
        entry->MarkUsage();
        if (GetCount() > before)
            GetEntry(GetCount() - 1)->MarkUsage();
        entry->ShowInListView(false);
        UpdateAreaLengths();
        SetModified(true);
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
}

// Runs the checks in turn and shows only the first failure. The command comes first, because it
// decides which area and which marks the later checks look at.
bool TAnybusConfig::ValidateEntryForm()
{
    const TAnybusPanel& panel = EntryEditor().Anybus;
    if (panel.Command < 0) {
        ShowError(QStringLiteral("A valid Command Type must be selected."));
        return false;
    }
    TAnybusRecord record;
    try {
        record = ReadEntryFromForm();
    } catch (const Exception&) {
        ShowError(QStringLiteral("Invalid I/O Location."));
        return false;
    }
    if (record.Offset() >= FArea.AreaSize) {
        ShowError(QStringLiteral("Invalid I/O Location."));
        return false;
    }
    // The run may end exactly at the register count; one more is refused.
    if (record.FirstRegister() + record.Count() > TMaps240c::RegisterCount) {
        ShowError(
            QStringLiteral("I/O Count implies out of range I/O Register. This value MUST be reduced before saving."));
        return false;
    }
    if (record.Offset() + record.ByteSpan() > FArea.AreaSize) {
        ShowError(
            QStringLiteral("I/O Count implies out of range I/O Location. This value MUST be reduced before saving."));
        return false;
    }
    if (TMaps240c::NumberOfText(panel.Location) < 0) {
        ShowError(QStringLiteral("Invalid I/O Register."));
        return false;
    }
    if (!CheckFieldbusLocation(record.Offset(), panel.BitOffset))
        return false;
    if (!TMaps240c::IsValidRegisterText(panel.IOReg)) {
        ShowError(QStringLiteral("Invalid I/O Register."));
        return false;
    }
    return true;
}

// A continuation has no row that the user could delete, so it goes with its head. It is deleted
// first, since it can only be found while the head exists.
void TAnybusConfig::DeleteRowEntry(TListItem* row)
{
    IUserConfigListView* view = GetListView();
    if (auto* entry = row && view ? dynamic_cast<TAnybusConfigEntry*>(view->RowEntry(row)) : nullptr)
        if (TAnybusConfigEntry* continuation = FindContinuation(*entry))
            DeleteEntry(continuation->GetIndex());
    TUserConfig::DeleteRowEntry(row);
}

void TAnybusConfig::DeleteSelectedEntries()
{
    TUserConfig::DeleteSelectedEntries();
    // The lengths in the header shrink with the entries, so they are worked out again after the
    // deletion.
    UpdateAreaLengths();
}

// While the editor is open the register picker must follow the form, whose count and direction are
// not yet in an entry.
void TAnybusConfig::GetSelectionParams(int& runLength, int& usageMode) const
{
    if (!EditorShowing()) {
        TUserConfig::GetSelectionParams(runLength, usageMode);
        return;
    }
    const TAnybusPanel& panel = EntryEditor().Anybus;
    runLength = panel.IOCount;
    usageMode = panel.Command == 1 ? ruBusOutput : ruBusInput;
}

// Sets the command from the direction, 0 for write and other values for read, and proposes a
// location. Once a command is chosen the call does nothing, so it does not override the user.
void TAnybusConfig::SetTransferDirection(int direction)
{
    TAnybusPanel& panel = EntryEditor().Anybus;
    if (panel.Command >= 0)
        return;
    panel.Command = direction == 0 ? 1 : 0;
    UpdateEntryForm();
    try {
        TAnybusRecord record = ReadEntryFromForm();
        // The search starts at the first bit of the area, not at the offset in the edit copy.
        record.W[3] = 0;
        record.SetBitPosition(0);
        AutoLocateEntry(record);
    } catch (const Exception&) {
    }
}

// Lets the user choose a place in the area and takes it over only if CheckFieldbusLocation accepts
// it; otherwise the old place stays.
void TAnybusConfig::PickFieldbusLocation()
{
    TAnybusPanel& panel = EntryEditor().Anybus;
    if (panel.Command < 0) {
        MessageDlg(QStringLiteral("Choose a Command Type first."), TMsgDlgType::mtInformation, mbOK);
        UpdateEntryForm();
        return;
    }
    IRegisterSelectionDialog* dialog = RegisterSelectionDialogSeam().Get();
    // What the dialog returns as location is a byte offset into the area; the number for the panel
    // is worked out from it below.
    int location = -1;
    int bit = -1;
    if (dialog && dialog->Choose(*this, FEditCopy.Offset(), 0, 0, location, bit) &&
        CheckFieldbusLocation(location, bit)) {
        // Without a bit found the dialog showed the location's first bit.
        bit = std::clamp(bit, 0, 7);
        if (panel.BitOffsetEnabled)
            panel.BitOffset = bit;
        FEditCopy.W[3] = static_cast<quint16>(location);
        panel.Location = QString::number(LocationOfOffset(location, bit));
    }
    UpdateEntryForm();
}

// Warns about the first entry whose bit or byte order differs from the interface's default when
// the firmware is older than 1.5. It stops there, so the user gets one message however many
// entries differ.
void TAnybusConfig::CheckFirmwareFeatures(double firmwareVersion)
{
    TGatewayConfig::CheckFirmwareFeatures(firmwareVersion);
    if (firmwareVersion >= 1.5)
        return;
    for (int i = 0; i < GetCount(); ++i) {
        const TAnybusRecord record = static_cast<const TAnybusConfigEntry*>(GetEntry(i))->Record();
        QString option;
        bool defaultOn = false;
        if (record.IsMSBitFirst() != FDefaultMSBitFirst) {
            // The entry differs from the default, so the message names the opposite of defaultOn:
            // a default of on means that the entry has it unchecked.
            option = QStringLiteral("\"MS Bit First\"");
            defaultOn = FDefaultMSBitFirst;
        } else if (!record.IsLSByteFirst() != FDefaultMSByteFirst) {
            option = QStringLiteral("\"MS Byte First\"");
            defaultOn = FDefaultMSByteFirst;
        } else {
            continue;
        }
        MessageDlg(QStringLiteral("Some or all fieldbus mappings have ") +
                       (defaultOn ? QStringLiteral("unchecked") : QStringLiteral("checked")) + QLatin1Char(' ') +
                       option +
                       QStringLiteral(" but the firmware version of the connected module does not support this "
                                      "feature.") +
                       LFCR +
                       QStringLiteral("Module firmware version 1.50 or later is required, but the connected module "
                                      "has firmare version %1.")
                           .arg(FirmwareVersionText(firmwareVersion)),
                   TMsgDlgType::mtWarning, mbOK);
        return;
    }
}

// ---- Instances --------------------------------------------------------------------------------------------

quint8 ReadInstanceFromForm(int instances)
{
    // The form counts instances from 1 and the result from 0, so 3 becomes 2. A ticked switch or a
    // number outside 1 to instances gives 255, for no instance.
    const TAnybusPanel& panel = EntryEditor().Anybus;
    if (!panel.DisableInstance && panel.Instance >= 1 && panel.Instance <= instances)
        return static_cast<quint8>(panel.Instance - 1);
    return 255;
}

void ShowInstanceOnForm(const TAnybusRecord& record, int instances)
{
    TAnybusPanel& panel = EntryEditor().Anybus;
    panel.DisableInstance = false;
    // A stored number at or above instances, such as 255, shows as disabled; 2 shows as 3 if there
    // are at least 3 instances.
    if (record.Instance() < instances) {
        panel.Instance = record.Instance() + 1;
    } else {
        // As the switch shows it when ticked: no instance, 0.
        panel.DisableInstance = true;
        panel.Instance = 0;
    }
}

QString InstanceCellText(quint8 instance, int instances)
{
    // Counts from 1 as the form does, so that the list and the editor show the same number.
    return instance < instances ? QString::number(instance + 1) : QStringLiteral("Disabled");
}
