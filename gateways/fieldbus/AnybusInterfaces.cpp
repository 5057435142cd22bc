/*
 * Builds the Generic, Profibus, Modbus Plus and DeviceNet images on the shared Anybus image,
 * adding the header words and form fields in which they differ. A constructor hands its fixed
 * values to the base, sets its own header words and then loads, so a loaded record replaces those
 * presets. SetUpPage unpacks header words into the page's slave controls, and ApplyPageSettings
 * packs them back, marking the image modified when a stored value changes. Both run the base's
 * part first. DeviceNet also carries an I/O instance through the editor, the entry's record and
 * the list row, and refuses an entry too long for one instance.
 */
#include "gateways/fieldbus/AnybusInterfaces.h"

#include "foundation/services/Prompt.h"

#include <algorithm>

namespace {

// The header sizes count bytes: 42 covers the 21 common words, so 44 leaves room for word 21
// alone, 50 for words 21 to 24 and 60 for words 21 to 29. A subclass may touch just the words its
// size covers.
TAnybusConfig::TInterface Interface(quint16 type, const char* caption, int headerBytes, quint16 network,
                                    bool msBitFirst, bool msByteFirst, quint16 areaLength)
{
    TAnybusConfig::TInterface interface;
    interface.ProtocolType = type;
    interface.Caption = QString::fromLatin1(caption);
    interface.HeaderBytes = headerBytes;
    interface.NetworkCode = network;
    interface.DefaultMSBitFirst = msBitFirst;
    interface.DefaultMSByteFirst = msByteFirst;
    // All six area lengths start equal; Modbus Plus starts them at 0 and works out its own in
    // UpdateAreaLengths.
    interface.AreaLengths.fill(areaLength);
    return interface;
}

} // namespace

TGenericConfig::TGenericConfig(TMaps240c* maps, bool load)
    : TAnybusConfig(maps, load, Interface(ptGeneric, "Generic Configuration", 42, 0, false, true, 208))
{
    if (load)
        LoadRecord();
}

// ---- Profibus slave -----------------------------------------------------------------------------

TProfibusConfig::TProfibusConfig(TMaps240c* maps, bool load)
    : TAnybusConfig(maps, load, Interface(ptProfibus, "Profibus Configuration", 44, 1, false, true, 208))
{
    // Must come before LoadRecord, or it would wipe the station address just loaded.
    SetHeaderWord(21, 0);
    if (load)
        LoadRecord();
}

void TProfibusConfig::SetUpPage()
{
    TAnybusConfig::SetUpPage();
    if (IGatewayPage* page = GatewayPage()) {
        TSlaveControls& slave = page->Controls().Slave;
        slave.Visible = QStringLiteral("Profibus");
        // An address the field does not take (a new image's 0) shows as the
        // nearest it does, and the image takes that when the page is left.
        slave.Address = std::clamp(StationAddress(), FirstStationAddress, LastStationAddress);
        slave.Switch = (HeaderWord(1) & SwitchAddressBit) != 0;
        slave.AddressEnabled = !slave.Switch;
    }
}

void TProfibusConfig::ApplyPageSettings()
{
    TAnybusConfig::ApplyPageSettings();
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    const TSlaveControls& slave = page->Controls().Slave;
    if (slave.Address != StationAddress()) {
        SetModified(true);
        // The address sits in the high byte and the low byte becomes 0: address 5 is stored as
        // 0x0500.
        SetHeaderWord(21, static_cast<quint16>(slave.Address << 8));
    }
    // Outside the address test, since the switch can change alone; SetOptionBit marks the image
    // modified itself.
    SetOptionBit(SwitchAddressBit, slave.Switch, 1);
}

// Takes effect at once, without waiting for the page to be applied. The header bit is set even
// when there is no page.
void TProfibusConfig::SetSwitchAddressEnabled(bool on)
{
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Slave.AddressEnabled = !on;
    SetOptionBit(SwitchAddressBit, on, 1);
}

// ---- Modbus Plus -------------------------------------------------------------------------------------

TModbusPlusConfig::TModbusPlusConfig(TMaps240c* maps, bool load)
    : TAnybusConfig(maps, load, Interface(ptModbusPlus, "Modbus Plus Configuration", 60, 64, true, true, 0))
{
    // ApplyPageSettings packs the same high byte 1 with the source address, so an untouched page
    // compares equal to this word.
    SetHeaderWord(21, 0x0100);
    if (load)
        LoadRecord();
}

void TModbusPlusConfig::SetUpPage()
{
    TAnybusConfig::SetUpPage();
    if (IGatewayPage* page = GatewayPage()) {
        TSlaveControls& slave = page->Controls().Slave;
        slave.Visible = QStringLiteral("ModbusPlus");
        slave.NodeAddress = HeaderWord(23) >> 8;
        slave.SourceAddress = HeaderWord(21) & 0xFF;
        // Word 22 holds two values: 0x0A04 shows as a count of 10 and an offset of 4.
        slave.GlobalDataCount = HeaderWord(22) >> 8;
        slave.GlobalDataOffset = HeaderWord(22) & 0xFF;
        slave.Switch = (HeaderWord(1) & SwitchAddressBit) != 0;
        slave.AddressEnabled = !slave.Switch;
    }
}

void TModbusPlusConfig::ApplyPageSettings()
{
    TAnybusConfig::ApplyPageSettings();
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    const TSlaveControls& slave = page->Controls().Slave;
    const auto node = static_cast<quint16>((slave.NodeAddress & 0xFF) << 8);
    const auto source = static_cast<quint16>(0x0100 | (slave.SourceAddress & 0xFF));
    const auto global = static_cast<quint16>(((slave.GlobalDataCount & 0xFF) << 8) | (slave.GlobalDataOffset & 0xFF));
    // The packed words are compared whole. The lengths are worked out after the words are stored,
    // because UpdateAreaLengths reads the global data count from word 22.
    if (node != HeaderWord(23) || source != HeaderWord(21) || global != HeaderWord(22)) {
        SetModified(true);
        SetHeaderWord(23, node);
        SetHeaderWord(21, source);
        SetHeaderWord(22, global);
        UpdateAreaLengths();
    }
    SetOptionBit(SwitchAddressBit, slave.Switch, 1);
}

void TModbusPlusConfig::SetSwitchAddressEnabled(bool on)
{
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Slave.AddressEnabled = !on;
    // The bit has to be set before the lengths are updated, as it decides where word 11 comes
    // from.
    SetOptionBit(SwitchAddressBit, on, 1);
    UpdateAreaLengths();
}

// Adjusts the base's lengths, held in header words 8 to 13, to Modbus Plus. Word 8 follows the
// write area's usage; word 11 follows the read area's usage or the global data count, depending on
// the switch bit. Each of the six ends up even.
void TModbusPlusConfig::UpdateAreaLengths()
{
    TAnybusConfig::UpdateAreaLengths();
    // Gives one past the last used byte among the area's first 64, or 0 when none is used. Gaps
    // count as used: bytes 0 and 4 in use give 5, which the callers round up to 6.
    const auto highestUsed = [this](bool write) {
        int end = 0;
        for (int b = 0; b < 64; ++b)
            if (AreaUsage(write, b) != 0)
                end = b + 1;
        return end;
    };
    if ((HeaderWord(1) & SwitchAddressBit) != 0) {
        // With nothing used in the read area, word 11 keeps the length the base left there.
        if (const int end = highestUsed(false); end > 0)
            SetHeaderWord(11, static_cast<quint16>(end + end % 2));
    } else {
        // The count is in words and the length in bytes: a count of 10 gives 20.
        SetHeaderWord(11, static_cast<quint16>(2 * (HeaderWord(22) >> 8)));
    }
    // Words 12 and 13 are raised to word 11 where they are smaller, and never lowered, so this has
    // to follow the choice of word 11.
    SetHeaderWord(12, std::max(HeaderWord(12), HeaderWord(11)));
    SetHeaderWord(13, std::max(HeaderWord(13), HeaderWord(11)));
    const int writeEnd = highestUsed(true);
    SetHeaderWord(8, static_cast<quint16>(writeEnd + writeEnd % 2));
    for (int word = 8; word <= 13; ++word)
        if (HeaderWord(word) % 2 != 0)
            SetHeaderWord(word, static_cast<quint16>(HeaderWord(word) + 1));
    // Set on every call, even when no length changed.
    SetModified(true);
}

// Keeps offset plus count within GlobalDataWords by shortening the count; the offset stays as
// entered. The header is updated when either field then differs from word 22.
void TModbusPlusConfig::ApplyGlobalDataLimits()
{
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    TSlaveControls& slave = page->Controls().Slave;
    if (slave.GlobalDataOffset + slave.GlobalDataCount > GlobalDataWords)
        slave.GlobalDataCount = GlobalDataWords - slave.GlobalDataOffset;
    if (slave.GlobalDataOffset != (HeaderWord(22) & 0xFF) || slave.GlobalDataCount != (HeaderWord(22) >> 8)) {
        ApplyPageSettings();
        // ApplyPageSettings stores the switch bit last, so the lengths are worked out again with
        // that bit in place.
        UpdateAreaLengths();
    }
}

// ---- DeviceNet ------------------------------------------------------------------------------------------

void ShowInstanceCaption()
{
    TAnybusPanel& panel = EntryEditor().Anybus;
    panel.InstanceCaption = panel.Command < 0    ? QStringLiteral("I/O Instance")
                            : panel.Command == 0 ? QStringLiteral("I/O Output Instance")
                                                 : QStringLiteral("I/O Input Instance");
}

// Sets the instance field from the switch, 0 when disabled and 1 otherwise, then recomputes the
// location shown for the mapping being edited. Without an Anybus image in the editor just the
// field changes.
void DisableInstanceClick(TEntryEditor& editor)
{
    TAnybusPanel& panel = editor.Anybus;
    panel.Instance = panel.DisableInstance ? 0 : 1;
    auto* image =
        editor.Config && editor.Config->IsAnybusConfig() ? dynamic_cast<TAnybusConfig*>(editor.Config) : nullptr;
    if (!image)
        return;
    try {
        TAnybusRecord record = image->ReadEntryFromForm();
        image->LimitIOCount();
        // The field counts from 1 and the record from 0: 3 is stored as 2. A field outside 1 to 5,
        // such as the 0 of a disabled instance, is stored as 255.
        record.SetInstance(panel.Instance >= 1 && panel.Instance <= 5 ? quint8(panel.Instance - 1) : quint8(255));
        panel.Location = QString::number(image->EntryLocation(record));
    } catch (const Exception&) {
        // A panel that does not read as an entry yet keeps its location.
    }
}

// Measures the area bytes spanned, not the I/O count; a span of exactly MaxInstanceBytes passes.
// It shows the error itself, so a caller needs just the result.
bool CheckInstanceLength(const TAnybusRecord& record)
{
    if (record.ByteSpan() <= TDeviceNetConfig::MaxInstanceBytes)
        return true;
    ShowError(
        QStringLiteral("Maximum I/O Instance Length of %1 bytes exceeded.").arg(TDeviceNetConfig::MaxInstanceBytes));
    return false;
}

QStringList TDeviceNetEntry::RowTexts() const
{
    // The instance text goes last, matching the column that SetUpListColumns appends.
    return TAnybusConfigEntry::RowTexts() << InstanceCellText(Record().Instance(), TDeviceNetConfig::Instances);
}

// Changes the record the base has just stored, so the base must run first. SetInstance replaces
// the low byte of word 0 and keeps its high byte.
void TDeviceNetEntry::ReadFromForm()
{
    TAnybusConfigEntry::ReadFromForm();
    TAnybusRecord record = Record();
    record.SetInstance(ReadInstanceFromForm(TDeviceNetConfig::Instances));
    SetRecord(record);
}

void TDeviceNetEntry::ShowOnForm()
{
    TAnybusConfigEntry::ShowOnForm();
    ShowInstanceOnForm(Record(), TDeviceNetConfig::Instances);
}

// Passing TDeviceNetEntry as the entry class makes the image's entries carry the instance in their
// rows and forms.
TDeviceNetConfig::TDeviceNetConfig(TMaps240c* maps, bool load)
    : TAnybusConfig(maps, load, Interface(ptDeviceNet, "DeviceNet Configuration", 50, 37, false, false, 208),
                    UserConfigEntryClass<TDeviceNetEntry>())
{
    // The high byte 0x80 reversed is 1, so a new image shows address 1 and baud rate 0.
    SetHeaderWord(21, 0x8000);
    if (load)
        LoadRecord();
}

// Mirrors the byte, bit 0 to bit 7 and so on. It is its own inverse, so the page is read and
// written with the same function.
quint8 TDeviceNetConfig::ReverseBits(quint8 value)
{
    quint8 reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
        if ((value & (1 << bit)) != 0)
            reversed |= static_cast<quint8>(0x80 >> bit);
    return reversed;
}

void TDeviceNetConfig::SetUpPage()
{
    TAnybusConfig::SetUpPage();
    if (IGatewayPage* page = GatewayPage()) {
        TSlaveControls& slave = page->Controls().Slave;
        // Once reversed, the low six bits are the address and the top two the baud rate selection.
        const quint8 value = ReverseBits(static_cast<quint8>(HeaderWord(21) >> 8));
        slave.Visible = QStringLiteral("DeviceNet");
        slave.Address = value & 0x3F;
        slave.BaudRate = value >> 6;
        slave.Switch = (HeaderWord(1) & SwitchAddressBit) != 0;
        slave.AddressEnabled = !slave.Switch;
    }
}

void TDeviceNetConfig::ApplyPageSettings()
{
    TAnybusConfig::ApplyPageSettings();
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    const TSlaveControls& slave = page->Controls().Slave;
    // The reverse of SetUpPage: address 5 with baud rate 2 gives 5 + 128 = 0x85, reversed to 0xA1
    // and stored as 0xA100. A negative selection counts as 0.
    int value = slave.Address & 0x3F;
    if (slave.BaudRate > 0)
        value += slave.BaudRate * 64;
    const quint8 stored = ReverseBits(static_cast<quint8>(value));
    if (stored != (HeaderWord(21) >> 8)) {
        SetHeaderWord(21, static_cast<quint16>(stored << 8));
        SetModified(true);
    }
    SetOptionBit(SwitchAddressBit, slave.Switch, 1);
}

void TDeviceNetConfig::SetSwitchAddressEnabled(bool on)
{
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Slave.AddressEnabled = !on;
    SetOptionBit(SwitchAddressBit, on, 1);
}

void TDeviceNetConfig::SetUpListColumns()
{
    TAnybusConfig::SetUpListColumns();
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Columns.append({QStringLiteral("I/O Instance"), 80});
}

void TDeviceNetConfig::ShowEntryForm()
{
    TAnybusConfig::ShowEntryForm();
    TAnybusPanel& panel = EntryEditor().Anybus;
    panel.InstanceVisible = true;
    panel.InstanceMax = Instances;
    // Must be cleared before DisableInstanceClick below, which derives the instance from it.
    panel.DisableInstance = false;
    panel.DisableInstanceVisible = false;
    // The switch's own handler gives the field its value: a new mapping
    // starts on instance 1, not on the last mapping's.
    DisableInstanceClick(EntryEditor());
}

void TDeviceNetConfig::UpdateEntryForm()
{
    TAnybusConfig::UpdateEntryForm();
    ShowInstanceCaption();
}

// Being virtual, this also serves DisableInstanceClick and RefuseLongInstance, which call it
// through the base class.
TAnybusRecord TDeviceNetConfig::ReadEntryFromForm() const
{
    TAnybusRecord record = TAnybusConfig::ReadEntryFromForm();
    record.SetInstance(ReadInstanceFromForm(Instances));
    return record;
}

void TDeviceNetConfig::ShowEntryInstance(const TAnybusRecord& record)
{
    ShowInstanceOnForm(record, Instances);
}

// The length is checked before the base runs, so a refused entry never reaches the base's storing.
void TDeviceNetConfig::EditEntry(bool adding)
{
    if (!RefuseLongInstance(adding))
        TAnybusConfig::EditEntry(adding);
}

// True means the edit ends here and the user has been told why, either because the entry is too
// long or because the form does not read as an entry.
bool TAnybusConfig::RefuseLongInstance(bool adding)
{
    try {
        if (CheckInstanceLength(ReadEntryFromForm()))
            return false;
    } catch (const Exception& e) {
        ShowError(e.Message());
        return true;
    }
    // Nothing is stored: an edited entry takes its places again.
    if (!adding)
        if (TAnybusConfigEntry* entry = SelectedEntry()) {
            entry->MarkUsage();
            // A mapping split at the data area's end is two entries, so the second half is marked
            // too; otherwise its bytes could pass as free.
            if (TAnybusConfigEntry* continuation = FindContinuation(*entry))
                continuation->MarkUsage();
        }
    return true;
}
