/*
 * Provides the no-driver, repeater, Modbus slave and Comli images, with shared helpers for the
 * serial line. A line is stored as a baud word and a format word; ShowSerialSettings unpacks them
 * onto the page and ApplySerialSettings packs them again, through a table and a switch that must
 * stay each other's inverse. The no-driver, repeater and slave images have no entries, and their
 * SetFromWords cleans the header it is given. Comli keeps a table of remotes and edits it through
 * the sensitivity dialog, whose fields it borrows.
 */
#include "gateways/images/SerialConfigs.h"

#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "legacy/image240c/Maps240c.h"

#include <array>

namespace {

constexpr int SerialHeaderBytes = 12;

// One row for each character form, found by the format code minus 1. The order has to match the
// codes in CharacterToFormatCode: code 4 is 7 data bits, no parity and 2 stop bits in both.
struct TCharacterForm
{
    const char* DataBits;
    const char* Parity;
    const char* StopBits;
};

// Codes 1..9.
constexpr std::array<TCharacterForm, 9> Forms = {{
    {"8", "Even", "1"},
    {"8", "Odd", "1"},
    {"8", "None", "1"},
    {"7", "None", "2"},
    {"7", "Even", "1"},
    {"7", "Odd", "1"},
    {"8", "None", "2"},
    {"7", "Even", "2"},
    {"7", "Odd", "2"},
}};

// Marks the image modified only for a real change, so applying an untouched page leaves the flag
// alone.
void SetWordIfChanged(TUserConfig& image, int word, quint16 value)
{
    if (image.HeaderWord(word) == value)
        return;
    image.SetHeaderWord(word, value);
    image.SetModified(true);
}

// Applies the serial group to header words `baudWord` and `formatWord`.
void ApplySerialWords(TUserConfig& image, int baudWord, int formatWord)
{
    quint16 baud = image.HeaderWord(baudWord);
    quint16 format = image.HeaderWord(formatWord);
    bool modified = false;
    ApplySerialSettings(baud, format, modified);
    if (!modified)
        return;
    image.SetHeaderWord(baudWord, baud);
    image.SetHeaderWord(formatWord, format);
    image.SetModified(true);
}

} // namespace

// ---- Line settings ------------------------------------------------------------------------

bool FormatCodeToCharacter(quint16 code, QString& dataBits, QString& parity, QString& stopBits)
{
    // Strips the two flow control bits and leaves the bare character code. If that is not 1 to 9,
    // the three strings stay as the caller had them.
    const int form = code & ~(FlowRS485 | FlowCtsRts);
    if (form < 1 || form > 9)
        return false;
    const TCharacterForm& character = Forms[std::size_t(form - 1)];
    dataBits = QString::fromLatin1(character.DataBits);
    parity = QString::fromLatin1(character.Parity);
    stopBits = QString::fromLatin1(character.StopBits);
    return true;
}

bool CharacterToFormatCode(const QString& dataBits, const QString& parity, const QString& stopBits, int flowControl,
                           quint16& code)
{
    // Adds up a key: 1 for 8 data bits, 2 for odd parity, 4 for no parity, 8 for 2 stop bits. 8N1
    // gives 1 + 4 = 5 and so code 3. A parity text other than Odd or Even counts as none, and data
    // bits other than 8 count as 7.
    int i = 0;
    if (dataBits == QLatin1String("8"))
        i += 1;
    if (parity == QLatin1String("Odd"))
        i += 2;
    else if (parity != QLatin1String("Even"))
        i += 4;
    if (stopBits == QLatin1String("2"))
        i += 8;
    bool supported = true;
    switch (i) {
    case 0:
        code = 5;
        break;
    case 1:
        code = 1;
        break;
    case 2:
        code = 6;
        break;
    case 3:
        code = 2;
        break;
    case 5:
        code = 3;
        break;
    case 8:
        code = 8;
        break;
    case 10:
        code = 9;
        break;
    case 12:
        code = 4;
        break;
    case 13:
        code = 7;
        break;
    // Keys 4, 9 and 11 (7N1, 8E2 and 8O2) have no code. 8N1 takes their place, and the false
    // result tells the caller.
    default:
        code = 3;
        supported = false;
        break;
    }
    // Added after the switch, so the flow control is kept even when the character form falls back
    // to 8N1. A value other than 1 or 2 adds neither bit.
    if (flowControl == 1)
        code += FlowRS485;
    else if (flowControl == 2)
        code += FlowCtsRts;
    return supported;
}

void ShowSerialSettings(quint16 baud, quint16 format)
{
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    TSerialControls& serial = page->Controls().Serial;
    serial.NumberVisible = true;
    serial.FlowControlVisible = true;
    serial.Visible = true;
    FormatCodeToCharacter(format, serial.DataBits, serial.Parity, serial.StopBits);
    // If both bits are set, RS485 wins, and the next apply writes that bit alone.
    serial.FlowControl = (format & FlowRS485) != 0 ? 1 : (format & FlowCtsRts) != 0 ? 2 : 0;
    serial.Baud = QString::number(baud);
}

// Changes baud and format in the caller's variables. The modified flag is set but never cleared
// here, so a caller can gather several changes in it. Without a page nothing is touched.
void ApplySerialSettings(quint16& baud, quint16& format, bool& modified)
{
    const IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    const TSerialControls& serial = const_cast<IGatewayPage*>(page)->Controls().Serial;
    // A rate the page's check would refuse is never cut into the word.
    const int b = TMaps240c::NumberOfText(serial.Baud);
    if (b >= MinBaud && b <= MaxBaud && b != baud) {
        baud = static_cast<quint16>(b);
        modified = true;
    }
    quint16 code = 0;
    if (!CharacterToFormatCode(serial.DataBits, serial.Parity, serial.StopBits, serial.FlowControl, code))
        ShowError(QStringLiteral("Unsupported Character Type: set to 8N1."));
    // An unsupported form can count as a change too: code 3 with the flow control bits is stored
    // if it differs from the old format.
    if (code != format) {
        format = code;
        modified = true;
    }
}

// ---- No driver and repeater ------------------------------------------------------------------

TNoDriverConfig::TNoDriverConfig(TMaps240c* maps, quint16 protocolType, bool load)
    : TGatewayConfig(maps, protocolType, load)
{
    SetHeaderSize(SerialHeaderBytes);
    SetCountOffset(0);
    // No entries: a stored count takes no room.
    SetEntrySize(0);
    SetMaxCount(0);
    // The stored file is not read here; TRepeaterConfig calls LoadFromFile itself, once this
    // constructor has set the layout.
    SetHeaderWord(ProtocolTypeWord, protocolType);
}

void TNoDriverConfig::SetUpListColumns()
{
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Columns.clear();
}

// Word 0 is the count, so clearing starts at word 1 and stops before the protocol type. The work
// is done on a copy, as the words come in const. If one of them was not 0, the image now differs
// from its source and is marked modified.
void TNoDriverConfig::SetFromWords(const TWordArrayDynamic& words, quint16 count)
{
    TWordArrayDynamic header = words;
    bool cleared = false;
    for (int word = 1; word < ProtocolTypeWord && word < header.size(); ++word)
        if (header[word] != 0) {
            header[word] = 0;
            cleared = true;
        }
    TGatewayConfig::SetFromWords(header, count);
    if (cleared)
        SetModified(true);
}

TRepeaterConfig::TRepeaterConfig(TMaps240c* maps, bool load) : TNoDriverConfig(maps, ptRepeater, load)
{
    SetCaption(QStringLiteral("Repeater Configuration"));
    if (load)
        LoadFromFile();
}

// ---- Modbus slave ---------------------------------------------------------------------------

TMSlaveConfig::TMSlaveConfig(TMaps240c* maps, bool load) : TGatewayConfig(maps, ptModbusSlave, load)
{
    SetCaption(QStringLiteral("Modbus Slave Configuration"));
    SetHeaderSize(SerialHeaderBytes);
    // Byte 8 is header word 4, the word that SetFromWords sets to 0.
    SetCountOffset(8);
    // No entries: a stored count takes no room.
    SetEntrySize(0);
    SetMaxCount(0);
    SetHeaderWord(0, DefaultBaud);
    SetHeaderWord(1, 3);
    SetHeaderWord(2, 1);
    SetHeaderWord(3, 1);
    SetHeaderWord(ProtocolTypeWord, ptModbusSlave);
    SetDefaultSensitivityWord(3);
    if (load)
        LoadFromFile();
}

void TMSlaveConfig::SetUpPage()
{
    TUserConfig::SetUpPage();
    ShowSerialSettings(HeaderWord(0), HeaderWord(1));
    if (IGatewayPage* page = GatewayPage()) {
        TSerialControls& serial = page->Controls().Serial;
        serial.NumberLabel = QStringLiteral("Slave Address");
        serial.NumberMin = 1;
        serial.NumberMax = 255;
        serial.Number = HeaderWord(2);
    }
}

void TMSlaveConfig::Display()
{
    TUserConfig::Display();
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Serial.Caption = QStringLiteral("Modbus Slave Settings");
}

void TMSlaveConfig::ApplyPageSettings()
{
    ApplySerialWords(*this, 0, 1);
    if (IGatewayPage* page = GatewayPage())
        SetWordIfChanged(*this, 2, static_cast<quint16>(page->Controls().Serial.Number));
}

void TMSlaveConfig::SetUpListColumns()
{
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Columns.clear();
}

// Keeps the six header words and drops what follows, since this image has no entries. The count is
// passed on as 0, with header word 4 set to match, so a stored count other than 0 makes the image
// modified.
void TMSlaveConfig::SetFromWords(const TWordArrayDynamic& words, quint16 count)
{
    TWordArrayDynamic header = words.mid(0, SerialHeaderBytes / 2);
    const bool hadCount = count != 0;
    if (header.size() > 4)
        header[4] = 0;
    TGatewayConfig::SetFromWords(header, 0);
    if (hadCount)
        SetModified(true);
}

// ---- Comli --------------------------------------------------------------------------------------

void TComliConfigEntry::ShowInListView(bool newRow)
{
    TUserConfigEntry::ShowInListView(newRow);
    if (IUserConfigListView* view = GetOwner().GetListView(); view && GetListItem())
        view->SetRowTexts(GetListItem(), {QString(), QString::number(GetWord(0)), QString::number(GetWord(1))});
}

// The dialog's fields are borrowed: IOCount carries the Comli address for word 0, and IOReg the
// register base for word 1. CheckEntryLimit fills them the same way round.
void TComliConfigEntry::ReadFromForm()
{
    const TSensitivityDialog& dialog = SensitivityDialog();
    SetWord(1, static_cast<quint16>(TMaps240c::NumberOfText(dialog.IOReg)));
    SetWord(0, static_cast<quint16>(dialog.IOCount));
}

TComliConfig::TComliConfig(TMaps240c* maps, bool load) : TGatewayConfig(maps, ptComli, load)
{
    SetCaption(QStringLiteral("Comli Configuration"));
    SetHeaderSize(SerialHeaderBytes);
    SetCountOffset(4);
    SetEntrySize(4);
    SetMaxCount(MaxRemotes);
    SetEntryClass(UserConfigEntryClass<TComliConfigEntry>());
    SetHeaderWord(0, TMSlaveConfig::DefaultBaud);
    SetHeaderWord(1, 3);
    SetHeaderWord(3, 1);
    SetHeaderWord(ProtocolTypeWord, ptComli);
    SetDefaultSensitivityWord(3);
    if (load)
        LoadFromFile();
}

void TComliConfig::SetUpPage()
{
    TUserConfig::SetUpPage();
    ShowSerialSettings(HeaderWord(0), HeaderWord(1));
    if (IGatewayPage* page = GatewayPage()) {
        TGatewayPageControls& controls = page->Controls();
        // Must follow ShowSerialSettings, which makes both visible. The hidden flow control still
        // holds the stored setting, and ApplySerialSettings packs it into the format again.
        controls.Serial.NumberVisible = false;
        controls.Serial.FlowControlVisible = false;
        controls.ButtonCaptions = {QStringLiteral("New Comli Remote"), QStringLiteral("Edit Comli Remote"),
                                   QStringLiteral("Delete Comli Remote")};
    }
}

void TComliConfig::Display()
{
    TUserConfig::Display();
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Serial.Caption = QStringLiteral("Comli Settings");
}

void TComliConfig::ApplyPageSettings()
{
    ApplySerialWords(*this, 0, 1);
}

void TComliConfig::SetUpListColumns()
{
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Columns = {
            {QString(), 20}, {QStringLiteral("Comli Address"), 120}, {QStringLiteral("I/O Reg Base"), 120}};
}

// Dresses the sensitivity dialog for a Comli remote and passes an accepted edit to EditEntry.
// False comes only from the base's limit check.
bool TComliConfig::CheckEntryLimit(bool adding)
{
    if (!TGatewayConfig::CheckEntryLimit(adding))
        return false;
    TSensitivityDialog& dialog = SensitivityDialog();
    dialog.Config = this;
    dialog.ArrowsVisible = false;
    dialog.Widened = false;
    dialog.DisableSensVisible = false;
    dialog.CountLabel = QStringLiteral("Comli Address");
    dialog.SensitivityVisible = false;
    dialog.Caption = QStringLiteral("Comli Configuration");
    // A flag instead of an early return: the label, the caption and the sensitivity field changed
    // above have to be put back even when no entry is selected.
    bool show = true;
    if (adding) {
        dialog.IOReg = QStringLiteral("0");
        dialog.IOCount = 1;
    } else {
        const TUserConfigEntry* entry = SelectedEntryOf(*this);
        show = entry != nullptr;
        if (entry) {
            dialog.IOReg = QString::number(entry->GetWord(1));
            dialog.IOCount = entry->GetWord(0);
        }
    }
    IGatewayDialogs* dialogs = GatewayDialogsSeam().Get();
    if (show && dialogs && dialogs->ShowSensitivityDialog(dialog) == mrOk)
        EditEntry(adding);
    // The dialog gets its own look back.
    dialog.CountLabel = QStringLiteral("I/O Count");
    dialog.SensitivityVisible = true;
    dialog.Caption = QStringLiteral("IO Register Sensitivity");
    return true;
}

bool TComliConfig::ValidateEntryForm()
{
    if (TMaps240c::IsValidRegisterText(SensitivityDialog().IOReg))
        return true;
    ShowError(QStringLiteral("Invalid I/O Register."));
    return false;
}
