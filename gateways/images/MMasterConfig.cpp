/*
 * Keeps the command table of a Modbus master and moves each command between eight stored words,
 * the edit panel and a row of the page's list. CheckEntryLimit fills the panel and runs the
 * editor; ValidateEntryForm and ReadFromForm both work from that panel. EncodeSlaveLocation and
 * DecodeSlaveLocation translate between the location a user types and the function code and offset
 * kept in entry words 4 and 5. The serial settings and the poll delay take a separate path,
 * through SetUpPage and ApplyPageSettings, into the header words.
 */
#include "gateways/images/MMasterConfig.h"

#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "gateways/images/SerialConfigs.h"
#include "legacy/image240c/Maps240c.h"

namespace {

constexpr int HeaderBytes = 12;
constexpr int EntryBytes = 16;

// Function codes above 4 (5, 6, 15, 16) are writes and count as bus output; codes 1 to 4 and the
// special poll's 0 count as bus input. The test has to agree with IsWrite.
quint8 UsageOf(const TUserConfigEntry& entry)
{
    return entry.GetWord(4) > 4 ? ruBusOutput : ruBusInput;
}

} // namespace

// Picks the register space from the range of the location and subtracts the first location of that
// space. Reading 40010 gives code 3 and offset 9; writing it gives code 6 for a count of 1 and
// code 16 for a count of 2.
bool EncodeSlaveLocation(int location, bool write, int ioCount, quint16& functionCode, quint16& offset)
{
    int code = 0;
    int value = 0;
    if (location <= 0) {
        code = 0;
        value = 0;
    } else if (location <= 9999) {
        code = write ? (ioCount > 1 ? 15 : 5) : 1;
        value = location - 1;
    } else if (location <= 19999) {
        code = 2;
        value = location - 10001;
    } else if (location <= 39999) {
        code = 4;
        value = location - 30001;
    } else {
        code = write ? (ioCount > 1 ? 16 : 6) : 3;
        value = location - 40001;
    }
    functionCode = static_cast<quint16>(code);
    offset = static_cast<quint16>(value);
    // Tests the int, not the narrowed offset: location 20000 gives 20000 - 30001 = -10001, which
    // in 16 bits would look like a valid offset. The outputs are filled in even when the result is
    // false.
    return value >= 0 && value <= 0xFFFF;
}

// Read and write codes of one space share a base, so code 3, 6 or 16 with offset 9 gives 40010.
// The special poll's code 0 falls to the default and gives 0, which EncodeSlaveLocation turns back
// into code 0 and offset 0.
int DecodeSlaveLocation(quint16 functionCode, quint16 offset)
{
    switch (functionCode) {
    case 1:
    case 5:
    case 15:
        return (offset + 1) % 65536;
    case 2:
        return (offset + 10001) % 65536;
    case 4:
        return (offset + 30001) % 65536;
    case 3:
    case 6:
    case 16:
        return (offset + 40001) % 65536;
    default:
        return 0;
    }
}

// ---- Entries ----------------------------------------------------------------------------------

void TMMasterConfigEntry::ShowInListView(bool newRow)
{
    TUserConfigEntry::ShowInListView(newRow);
    IUserConfigListView* view = GetOwner().GetListView();
    if (!view || !GetListItem())
        return;
    view->SetRowTexts(GetListItem(),
                      {QString(), QString::number(GetWord(6)),
                       IsWrite() ? QStringLiteral("Write") : QStringLiteral("Read"),
                       QString::number(DecodeSlaveLocation(GetWord(4), GetWord(5))), QString::number(GetWord(0)),
                       QString::number(GetWord(7)), QString::number(GetWord(1)), QString::number(GetWord(2)),
                       QString::number(GetWord(3))});
}

// The result of EncodeSlaveLocation is not tested here, so ValidateEntryForm must have accepted
// the same panel first. The I/O count helps to choose the function code: raising it from 1 to 2
// can turn code 6 into 16.
void TMMasterConfigEntry::ReadFromForm()
{
    const TModbusMasterPanel& panel = EntryEditor().MM;
    SetWord(6, static_cast<quint16>(TMaps240c::NumberOfText(panel.IOReg)));
    SetWord(3, static_cast<quint16>(TMaps240c::NumberOfText(panel.CFLcn)));
    SetWord(0, static_cast<quint16>(panel.SlaveAddress));
    SetWord(7, static_cast<quint16>(panel.IOCount));
    SetWord(2, static_cast<quint16>(panel.MaxRetry));
    SetWord(1, static_cast<quint16>(panel.RetryDelay));
    quint16 code = 0;
    quint16 offset = 0;
    EncodeSlaveLocation(TMaps240c::NumberOfText(panel.SlaveLcn), panel.Command == 1, panel.IOCount, code, offset);
    SetWord(4, code);
    SetWord(5, offset);
}

// Takes the run and its direction from the words as they stand. UnmarkUsage reads the same words,
// so it has to run before they change, or it would release a different run from the one marked.
// The cast needs an owner that is a TGatewayConfig.
void TMMasterConfigEntry::MarkUsage()
{
    static_cast<TGatewayConfig&>(GetOwner()).MarkRegisters(GetWord(6), GetWord(7), UsageOf(*this));
}

void TMMasterConfigEntry::UnmarkUsage()
{
    static_cast<TGatewayConfig&>(GetOwner()).UnmarkRegisters(GetWord(6), GetWord(7), UsageOf(*this));
}

// ---- The image -----------------------------------------------------------------------------------

TMMasterConfig::TMMasterConfig(TMaps240c* maps, bool load) : TGatewayConfig(maps, ptModbusMaster, load)
{
    SetCaption(QStringLiteral("Modbus Master Configuration"));
    SetHeaderSize(HeaderBytes);
    SetCountOffset(6);
    SetEntrySize(EntryBytes);
    SetMaxCount(MaxCommands);
    SetEntryClass(UserConfigEntryClass<TMMasterConfigEntry>());
    SetHeaderWord(0, 9600);
    SetHeaderWord(1, 3);
    SetHeaderWord(2, 1);
    SetHeaderWord(4, 500);
    SetHeaderWord(ProtocolTypeWord, ptModbusMaster);
    SetDefaultSensitivityWord(2);
    // Loading waits until the sizes, the entry class and the defaults are in place, so that stored
    // values replace the defaults and not the reverse.
    if (load)
        LoadFromFile();
}

void TMMasterConfig::SetUpPage()
{
    TUserConfig::SetUpPage();
    ShowSerialSettings(HeaderWord(0), HeaderWord(1));
    if (IGatewayPage* page = GatewayPage()) {
        TSerialControls& serial = page->Controls().Serial;
        serial.NumberLabel = QStringLiteral("Poll Delay (msec)");
        serial.NumberMin = 0;
        serial.NumberMax = 65535;
        serial.Number = HeaderWord(4);
    }
}

void TMMasterConfig::Display()
{
    TUserConfig::Display();
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Serial.Caption = QStringLiteral("Modbus Master Settings");
}

// ApplySerialSettings works on copies and changes them only where the page differs, so writing
// them back is harmless when nothing is new. The modified flag is raised for a real change alone.
void TMMasterConfig::ApplyPageSettings()
{
    quint16 baud = HeaderWord(0);
    quint16 format = HeaderWord(1);
    bool modified = false;
    ApplySerialSettings(baud, format, modified);
    SetHeaderWord(0, baud);
    SetHeaderWord(1, format);
    if (IGatewayPage* page = GatewayPage()) {
        const auto delay = static_cast<quint16>(page->Controls().Serial.Number);
        if (delay != HeaderWord(4)) {
            SetHeaderWord(4, delay);
            modified = true;
        }
    }
    if (modified)
        SetModified(true);
}

void TMMasterConfig::SetUpListColumns()
{
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Columns = {{QString(), 20},
                                    {QStringLiteral("I/O Reg"), 70},
                                    {QStringLiteral("Cmd Type"), 70},
                                    {QStringLiteral("Slave Lcn"), 70},
                                    {QStringLiteral("Slave Addr"), 70},
                                    {QStringLiteral("I/O Count"), 70},
                                    {QStringLiteral("Retry Delay"), 70},
                                    {QStringLiteral("Max Retries"), 70},
                                    {QStringLiteral("CF Lcn"), 70}};
}

// Does more than check the limit: it fills the panel, runs the editor and hands an accepted edit
// to EditEntry. False comes only from the base's limit check; a missing selection and a cancelled
// editor both return true.
bool TMMasterConfig::CheckEntryLimit(bool adding)
{
    if (!TGatewayConfig::CheckEntryLimit(adding))
        return false;
    TEntryEditor& editor =
        PrepareEntryEditor(*this, GetMaps(), QStringLiteral("MM"), QStringLiteral("Modbus Configuration"));
    TModbusMasterPanel& panel = editor.MM;
    if (adding) {
        // Starts from a fresh panel, so the fields not set below do not keep values from an
        // earlier edit.
        panel = TModbusMasterPanel();
        panel.IOReg = QStringLiteral("0");
        panel.CFLcn = QStringLiteral("4327");
        panel.Command = 0;
        panel.DataKind = 0;
        panel.SlaveLcn = QStringLiteral("1");
    } else {
        const TUserConfigEntry* entry = SelectedEntryOf(*this);
        if (!entry)
            return true;
        const quint16 code = entry->GetWord(4);
        panel.IOReg = QString::number(entry->GetWord(6));
        panel.CFLcn = QString::number(entry->GetWord(3));
        panel.Command = code > 4 ? 1 : 0;
        // The special poll (code 0, location 0) is shown as it is made, a
        // digital read: as a register read the location would be taken into
        // the input registers (30001) before Apply.
        panel.DataKind = code == 0 || code == 1 || code == 2 || code == 5 || code == 15 ? 0 : 1;
        panel.SlaveAddress = entry->GetWord(0);
        panel.SlaveLcn = QString::number(DecodeSlaveLocation(code, entry->GetWord(5)));
        panel.IOCount = entry->GetWord(7);
        panel.MaxRetry = entry->GetWord(2);
        panel.RetryDelay = entry->GetWord(1);
    }
    UpdateEntryForm();
    if (RunEntryEditor(editor))
        EditEntry(adding);
    return true;
}

bool TMMasterConfig::ValidateEntryForm()
{
    const TModbusMasterPanel& panel = EntryEditor().MM;
    if (panel.Command < 0) {
        ShowError(QStringLiteral("A valid Command Type must be selected."));
        return false;
    }
    if (!TMaps240c::IsValidRegisterText(panel.IOReg) || !TMaps240c::IsValidRegisterText(panel.CFLcn)) {
        ShowError(QStringLiteral("Invalid I/O Register."));
        return false;
    }
    quint16 code = 0;
    quint16 offset = 0;
    const int location = TMaps240c::NumberOfText(panel.SlaveLcn);
    // Location 0 passes as the special poll. Negative locations must be stopped here, because
    // EncodeSlaveLocation would take them for that poll too.
    if (location < 0 || location > 49999 ||
        !EncodeSlaveLocation(location, panel.Command == 1, panel.IOCount, code, offset)) {
        ShowError(QStringLiteral("Invalid Slave Location. The location %1 names no register of its Modbus space.")
                      .arg(panel.SlaveLcn));
        return false;
    }
    return true;
}

void TMMasterConfig::UpdateEntryForm()
{
    TModbusMasterPanel& panel = EntryEditor().MM;
    panel.ReadArrow = panel.Command == 0;
    panel.WriteArrow = panel.Command == 1;
}

// While the editor is open on this image, the run length and direction come from the panel, so
// they follow what is being typed and not the stored entry.
void TMMasterConfig::GetSelectionParams(int& runLength, int& usageMode) const
{
    const TEntryEditor& editor = EntryEditor();
    if (!editor.Showing || editor.Config != this) {
        TUserConfig::GetSelectionParams(runLength, usageMode);
        return;
    }
    runLength = editor.MM.IOCount;
    usageMode = editor.MM.Command == 1 ? ruBusOutput : ruBusInput;
}

void TMMasterConfig::SetTransferDirection(int direction)
{
    TModbusMasterPanel& panel = EntryEditor().MM;
    if (panel.Command >= 0)
        return;
    panel.Command = direction == 0 ? 1 : 0;
    UpdateEntryForm();
}
