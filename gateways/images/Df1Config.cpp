/*
 * Holds the DF1 command table of a gateway: a 16-byte header with the serial and protocol
 * settings, followed by 12-byte entries that each pair a run of I/O registers with a location in a
 * slave. The entries decode and encode their own bytes, while the configuration sets the defaults,
 * moves the header to and from the gateway page and runs the entry editor. Both sides share the
 * editor's DF1 panel: CheckEntryLimit fills it from the selected entry, UpdateEntryForm keeps it
 * consistent, and ReadFromForm writes it back into an entry. The command's position in one table
 * ties these steps together, as it is both the editor's item number and the test for read or
 * write.
 */
#include "gateways/images/Df1Config.h"

#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "gateways/images/SerialConfigs.h"
#include "gateways/images/WireBytes.h"
#include "legacy/image240c/Maps240c.h"

#include <array>

namespace {

constexpr int HeaderBytes = 16;
constexpr int EntryBytes = 12;

// The editor's command items: CMD and FNC.
struct TDf1Command
{
    quint8 Cmd;
    quint8 Fnc;
    const char* ListText;
};
// The order is the editor's item order and must stay: IsWrite takes items 0 and 1 as writes,
// IsReadItem takes 2 and 3 as reads, and UpdateEntryForm takes 0 and 2 as file commands.
constexpr std::array<TDf1Command, 4> Commands = {{
    {TDf1ConfigEntry::FileCommand, TDf1ConfigEntry::FileWrite, "File WRITE"},
    {TDf1ConfigEntry::UnprotectedWrite, 0, "Unprotected WRITE"},
    {TDf1ConfigEntry::FileCommand, TDf1ConfigEntry::FileRead, "File READ"},
    {TDf1ConfigEntry::UnprotectedRead, 0, "Unprotected READ"},
}};

// The file types of the editor's items "Bit", "Integer", "Long".
constexpr std::array<quint8, 3> FileTypes = {0x85, 0x89, 0x91};
// Paired by index with FileTypes, so 0x89 at index 1 is shown as 'I'. A new type needs a place in
// both arrays.
constexpr std::array<char, 3> FileTypeLetters = {'B', 'I', 'L'};

// The editor item of a stored command; -1 none.
int CommandItem(quint8 cmd, quint8 fnc)
{
    // FNC counts only for the file command, where it tells read from write. An unprotected command
    // matches on CMD alone, whatever its FNC byte holds.
    for (int i = 0; i < int(Commands.size()); ++i)
        if (Commands[std::size_t(i)].Cmd == cmd &&
            (cmd != TDf1ConfigEntry::FileCommand || Commands[std::size_t(i)].Fnc == fnc))
            return i;
    return -1;
}

bool IsReadItem(int item)
{
    return item == 2 || item == 3;
}

} // namespace

// ---- Entries -------------------------------------------------------------------------------------

quint8 TDf1ConfigEntry::Command() const
{
    return GetWireByte(*this, 2);
}

quint8 TDf1ConfigEntry::Function() const
{
    return GetWireByte(*this, 3);
}

// A command that is not in the table counts as no write, so MarkUsage and UnmarkUsage treat its
// registers as bus input.
bool TDf1ConfigEntry::IsWrite() const
{
    const int item = CommandItem(Command(), Function());
    return item == 0 || item == 1;
}

QString TDf1ConfigEntry::CommandText() const
{
    const int item = CommandItem(Command(), Function());
    return item < 0 ? QStringLiteral("ERROR") : QString::fromLatin1(Commands[std::size_t(item)].ListText);
}

// An unprotected command shows the plain memory location from word 4. A file command shows type
// letter, file number and offset: type byte 0x89, file 7 and offset 10 give "I7:10". An unknown
// type byte gives '?' as the letter.
QString TDf1ConfigEntry::SlaveLocationText() const
{
    if (!IsFileCommand())
        return QString::number(GetWireWord(*this, 4));
    QChar letter = QLatin1Char('?');
    for (std::size_t i = 0; i < FileTypes.size(); ++i)
        if (FileTypes[i] == GetWireByte(*this, 5))
            letter = QLatin1Char(FileTypeLetters[i]);
    return letter + QString::number(GetWireByte(*this, 4)) + QLatin1Char(':') + QString::number(GetWireByte(*this, 6));
}

void TDf1ConfigEntry::ShowInListView(bool newRow)
{
    TUserConfigEntry::ShowInListView(newRow);
    // The texts follow the column order of SetUpListColumns, starting with the empty first column;
    // change both together.
    if (IUserConfigListView* view = GetOwner().GetListView(); view && GetListItem())
        view->SetRowTexts(GetListItem(),
                          {QString(), QString::number(GetWireWord(*this, 8)), CommandText(), SlaveLocationText(),
                           QString::number(GetWireWord(*this, 0)), QString::number(GetWireWord(*this, 10))});
}

void TDf1ConfigEntry::ReadFromForm()
{
    const TDf1Panel& panel = EntryEditor().DF1;
    SetWireWord(*this, 8, static_cast<quint16>(TMaps240c::NumberOfText(panel.IOReg)));
    SetWireWord(*this, 10, static_cast<quint16>(panel.IOCount));
    SetWireWord(*this, 0, static_cast<quint16>(panel.SlaveAddress));
    // The clamp keeps the table index within 0..3 even when the panel has no command chosen (a
    // negative item).
    const TDf1Command& command = Commands[std::size_t(std::clamp(panel.Command, 0, 3))];
    SetWireByte(*this, 2, command.Cmd);
    SetWireByte(*this, 3, command.Fnc);
    if (command.Cmd != FileCommand) {
        // The memory location fills bytes 4 and 5 as one word, the same bytes that hold file
        // number and file type for a file command. The command bytes written above therefore
        // decide how these are read back.
        SetWireWord(*this, 4, static_cast<quint16>(panel.FileNumber));
    } else {
        SetWireByte(*this, 5, FileTypes[std::size_t(std::clamp(panel.FileType, 0, 2))]);
        // The file number has a single byte here, which is why SetFileMode limits the field to 255
        // in file mode.
        SetWireByte(*this, 4, static_cast<quint8>(panel.FileNumber));
        SetWireByte(*this, 6, static_cast<quint8>(panel.Offset));
        SetWireByte(*this, 7, 0);
    }
}

void TDf1ConfigEntry::MarkUsage()
{
    static_cast<TGatewayConfig&>(GetOwner())
        .MarkRegisters(GetWireWord(*this, 8), GetWireWord(*this, 10), IsWrite() ? ruBusOutput : ruBusInput);
}

// Register, count and direction are taken from the entry's present bytes, so this must run before
// an edit changes them; otherwise a different range from the one marked would be released.
void TDf1ConfigEntry::UnmarkUsage()
{
    static_cast<TGatewayConfig&>(GetOwner())
        .UnmarkRegisters(GetWireWord(*this, 8), GetWireWord(*this, 10), IsWrite() ? ruBusOutput : ruBusInput);
}

// ---- The image ------------------------------------------------------------------------------------------

TDf1Config::TDf1Config(TMaps240c* maps, bool load) : TGatewayConfig(maps, ptDf1, load)
{
    SetCaption(QStringLiteral("DF1 Configuration"));
    // Header layout: word 0 baud rate, byte 2 serial format, byte 3 error check, word 6 entry
    // count, word 8 DF1 address, word 12 request delay. The page methods below use the same
    // offsets.
    SetHeaderSize(HeaderBytes);
    SetCountOffset(6);
    SetEntrySize(EntryBytes);
    SetMaxCount(MaxCommands);
    SetEntryClass(UserConfigEntryClass<TDf1ConfigEntry>());
    SetHeaderWireWord(*this, 0, 38400);
    SetHeaderWireByte(*this, 2, 3);
    SetHeaderWireByte(*this, 3, 1);
    SetHeaderWireByte(*this, 4, 1);
    SetHeaderWireByte(*this, 5, 0xFF);
    SetHeaderWireWord(*this, 8, 1);
    SetHeaderWireWord(*this, 10, ptDf1);
    SetHeaderWireWord(*this, 12, 500);
    SetHeaderWireWord(*this, 14, 1);
    SetDefaultSensitivityWord(7);
    // Loading comes last, once the entry layout and the header defaults are in place; without it
    // the image starts from these defaults.
    if (load)
        LoadFromFile();
}

void TDf1Config::SetUpPage()
{
    TUserConfig::SetUpPage();
    ShowSerialSettings(GetHeaderWireWord(*this, 0), GetHeaderWireByte(*this, 2));
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    TGatewayPageControls& controls = page->Controls();
    controls.Df1.Visible = true;
    controls.Df1.RequestDelay = GetHeaderWireWord(*this, 12);
    // Any nonzero stored byte is shown as choice 1.
    controls.Df1.ErrorCheck = GetHeaderWireByte(*this, 3) != 0 ? 1 : 0;
    controls.Serial.NumberLabel = QStringLiteral("DF1 Address");
    controls.Serial.NumberMin = 0;
    controls.Serial.NumberMax = 254;
    controls.Serial.Number = GetHeaderWireWord(*this, 8);
}

void TDf1Config::Display()
{
    TUserConfig::Display();
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Serial.Caption = QStringLiteral("DF1 Settings");
}

void TDf1Config::ApplyPageSettings()
{
    quint16 baud = GetHeaderWireWord(*this, 0);
    quint16 format = GetHeaderWireByte(*this, 2);
    bool modified = false;
    // Baud rate, format and the modified flag go in by reference, so the two settings are written
    // back to the header afterwards. The format is widened to 16 bits for this call and narrowed
    // again when stored.
    ApplySerialSettings(baud, format, modified);
    SetHeaderWireWord(*this, 0, baud);
    SetHeaderWireByte(*this, 2, static_cast<quint8>(format));
    IGatewayPage* page = GatewayPage();
    if (page) {
        const TGatewayPageControls& controls = page->Controls();
        // Stores a value and raises the modified flag only when the page differs from the header,
        // so applying an unchanged page does not by itself mark the image as modified.
        const auto update = [&](bool changed, const std::function<void()>& store) {
            if (changed) {
                store();
                modified = true;
            }
        };
        const auto delay = static_cast<quint16>(controls.Df1.RequestDelay);
        update(delay != GetHeaderWireWord(*this, 12), [&] { SetHeaderWireWord(*this, 12, delay); });
        const auto check = static_cast<quint8>(controls.Df1.ErrorCheck);
        update(check != GetHeaderWireByte(*this, 3), [&] { SetHeaderWireByte(*this, 3, check); });
        const auto address = static_cast<quint16>(controls.Serial.Number);
        update(address != GetHeaderWireWord(*this, 8), [&] { SetHeaderWireWord(*this, 8, address); });
    }
    if (modified)
        SetModified(true);
}

void TDf1Config::SetUpListColumns()
{
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Columns = {{QString(), 20},
                                    {QStringLiteral("I/O Reg"), 70},
                                    {QStringLiteral("Cmd Type"), 150},
                                    {QStringLiteral("Slave Lcn"), 70},
                                    {QStringLiteral("Slave Addr"), 70},
                                    {QStringLiteral("I/O Count"), 70}};
}

// Switches the panel between file addressing and a plain memory location. It resets file number
// and offset to 1, so callers must load an entry's values after this call, not before.
void TDf1Config::SetFileMode(bool fileMode)
{
    TDf1Panel& panel = EntryEditor().DF1;
    panel.FileNumber = 1;
    panel.Offset = 1;
    panel.FileNumberLabel = fileMode ? QStringLiteral("File Number") : QStringLiteral("Memory Location");
    panel.FileNumberMax = fileMode ? 255 : 65535;
    panel.OffsetVisible = fileMode;
    panel.FileMode = fileMode;
}

// Goes beyond the limit check: it also fills the panel, runs the editor and, when that is
// accepted, hands over to EditEntry. False means the base class refused; a cancelled editor still
// returns true.
bool TDf1Config::CheckEntryLimit(bool adding)
{
    if (!TGatewayConfig::CheckEntryLimit(adding))
        return false;
    TEntryEditor& editor =
        PrepareEntryEditor(*this, GetMaps(), QStringLiteral("DF1"), QStringLiteral("DF1 Configuration"));
    TDf1Panel& panel = editor.DF1;
    if (adding) {
        panel = TDf1Panel();
        panel.IOReg = QStringLiteral("0");
        panel.Command = 0;
        // Agrees with command 0 (File WRITE), so the UpdateEntryForm call below finds the mode
        // already right.
        SetFileMode(true);
        panel.FileType = 0;
    } else {
        const auto* entry = dynamic_cast<const TDf1ConfigEntry*>(SelectedEntryOf(*this));
        if (!entry)
            return true;
        panel.SlaveAddress = GetWireWord(*entry, 0);
        panel.IOReg = QString::number(GetWireWord(*entry, 8));
        panel.IOCount = GetWireWord(*entry, 10);
        const int item = CommandItem(entry->Command(), entry->Function());
        if (item < 0)
            ShowError(QStringLiteral("Invalid DF1 Command Type."));
        else
            panel.Command = item;
        if (entry->IsFileCommand()) {
            SetFileMode(true);
            const auto type = std::find(FileTypes.begin(), FileTypes.end(), GetWireByte(*entry, 5));
            if (type == FileTypes.end())
                ShowError(QStringLiteral("Invalid DF1 File Type."));
            else
                panel.FileType = int(type - FileTypes.begin());
            panel.FileNumber = GetWireByte(*entry, 4);
            panel.Offset = GetWireByte(*entry, 6);
        } else {
            SetFileMode(false);
            panel.FileNumber = GetWireWord(*entry, 4);
        }
    }
    // For a valid command the mode set above already matches, so this sets the arrows without
    // resetting the file number and offset just loaded.
    UpdateEntryForm();
    if (RunEntryEditor(editor))
        EditEntry(adding);
    return true;
}

// Checks the register text, which ReadFromForm later converts to a number.
bool TDf1Config::ValidateEntryForm()
{
    if (TMaps240c::IsValidRegisterText(EntryEditor().DF1.IOReg))
        return true;
    ShowError(QStringLiteral("Invalid I/O Register."));
    return false;
}

void TDf1Config::UpdateEntryForm()
{
    TDf1Panel& panel = EntryEditor().DF1;
    const bool fileMode = panel.Command == 0 || panel.Command == 2;
    // The mode is switched only on a real change, because SetFileMode discards the location typed
    // so far. Going from item 0 to 2 keeps file 7, while going from 0 to 1 resets it to 1 and
    // raises the limit to 65535.
    if (fileMode != panel.FileMode)
        SetFileMode(fileMode);
    panel.ReadArrow = IsReadItem(panel.Command);
    panel.WriteArrow = !panel.ReadArrow;
}

void TDf1Config::GetSelectionParams(int& runLength, int& usageMode) const
{
    const TEntryEditor& editor = EntryEditor();
    // While the editor is open on this configuration, the run length and direction come from the
    // unsaved panel values; in other cases the base class answers.
    if (!editor.Showing || editor.Config != this) {
        TUserConfig::GetSelectionParams(runLength, usageMode);
        return;
    }
    runLength = editor.DF1.IOCount;
    usageMode = IsReadItem(editor.DF1.Command) ? ruBusInput : ruBusOutput;
}

void TDf1Config::SetTransferDirection(int direction)
{
    TDf1Panel& panel = EntryEditor().DF1;
    // A command already chosen is kept; the direction merely supplies one when the panel has none.
    // Direction 0 selects item 0, File WRITE, and any other value item 3, Unprotected READ, after
    // which UpdateEntryForm brings mode and arrows into line.
    if (panel.Command >= 0)
        return;
    panel.Command = direction == 0 ? 0 : 3;
    UpdateEntryForm();
}
