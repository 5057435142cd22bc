/*
 * Holds the rules of the gateway entry editors apart from their widgets: the functions read and
 * change plain panel structures, which the caller fills beforehand and shows afterwards. The
 * Modbus part keeps slave location, command and data kind consistent with each other. The block
 * mapping part picks and checks destination registers. The fieldbus part asks the image in the
 * editor's Config to read and place the entry, and does nothing for another kind of image.
 */
#include "views/gateway/EntryEditorLogic.h"

#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"
#include "gateways/fieldbus/AnybusConfig.h"
#include "gateways/fieldbus/AnybusInterfaces.h"
#include "gateways/images/MMasterConfig.h"
#include "project/units/IORegisterTypes.h"
#include "project/units/UnitBaseObject.h"
#include "project/units/UnitInterfaces.h"

#include <QChar>

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QStringList& BlockPeriodTexts()
{
    static const QStringList texts = {
        QStringLiteral("Continuous"),  QStringLiteral("15 Seconds"), QStringLiteral("30 Seconds"),
        QStringLiteral("1 Minute"),    QStringLiteral("2 Minutes"),  QStringLiteral("3 Minutes"),
        QStringLiteral("4 Minutes"),   QStringLiteral("5 Minutes"),  QStringLiteral("6 Minutes"),
        QStringLiteral("7.5 Minutes"), QStringLiteral("10 Minutes"), QStringLiteral("12 Minutes"),
        QStringLiteral("15 Minutes"),  QStringLiteral("20 Minutes"), QStringLiteral("30 Minutes"),
        QStringLiteral("60 Minutes")};
    return texts;
}

const QStringList& BlockCommandTexts()
{
    static const QStringList texts = {QStringLiteral("Write Words"), QStringLiteral("Write Bits"),
                                      QStringLiteral("Read Words"), QStringLiteral("Read Bits"),
                                      QStringLiteral("POLL")};
    return texts;
}

namespace {

// Surrounding blanks are allowed; an empty, non-numeric or out-of-range text gives `otherwise`.
int IntegerOf(const QString& text, int otherwise)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : otherwise;
}

TAnybusConfig* FieldbusImage(const TEntryEditor& editor)
{
    return editor.Config && editor.Config->IsAnybusConfig() ? dynamic_cast<TAnybusConfig*>(editor.Config) : nullptr;
}

} // namespace

// Moves the location into the number range of the chosen command and data kind, keeping its last
// four digits. A location already accepted by the range test keeps its text.
TSlaveLocationHints AdjustSlaveLocation(TModbusMasterPanel& panel)
{
    TSlaveLocationHints hints;
    int location = IntegerOf(panel.SlaveLcn, 0);
    // Keeps the remainder from being 0: 20000 counts as 20001, which the first case below turns
    // into 10001.
    if (location % 10000 == 0)
        location += 1;
    // Without a command or data kind no range applies, so no hint is set and the text stays.
    if (panel.Command < 0 || panel.DataKind < 0)
        return hints;
    const int remainder = location % 10000;
    int corrected = -1;
    // Folds both choices into one number: command 1 with data kind 1 gives 3, where location 30007
    // has remainder 7 and becomes 40007. Command 1 with data kind 0 gives 2, where 10005 becomes
    // 5.
    switch (2 * panel.Command + panel.DataKind) {
    case 0:
        hints.OutputCoils = hints.InputBits = true;
        if (location > 19999)
            corrected = remainder + 10000;
        break;
    case 1:
        hints.OutputRegisters = hints.InputRegisters = true;
        if (location < 30001)
            corrected = remainder + 30000;
        break;
    case 2:
        hints.OutputCoils = true;
        if (location > 9999)
            corrected = remainder;
        break;
    case 3:
        hints.OutputRegisters = true;
        if (location < 40001)
            corrected = remainder + 40000;
        break;
    default:
        break;
    }
    if (corrected >= 0)
        panel.SlaveLcn = QString::number(corrected);
    return hints;
}

// Works the other way round: the typed location yields a Modbus function code, and that sets
// command and data kind before the location is adjusted to them.
TSlaveLocationHints SlaveLocationExit(TModbusMasterPanel& panel)
{
    quint16 code = 0;
    quint16 offset = 0;
    EncodeSlaveLocation(IntegerOf(panel.SlaveLcn, 0), panel.Command != 0, panel.IOCount, code, offset);
    // Codes 1 to 4 read and higher ones write, while 0 leaves no command selected. Code 3 gives
    // command 0 and data kind 1; code 15 gives command 1 and data kind 0.
    panel.Command = code > 4 ? 1 : code != 0 ? 0 : -1;
    panel.DataKind = code == 1 || code == 2 || code == 5 || code == 15 ? 0 : 1;
    return AdjustSlaveLocation(panel);
}

bool InvertVisible(int command)
{
    // The range includes -1, so the option also shows while no command is selected.
    return command >= -1 && command <= 1;
}

// Goes by the text and ignores case: "Read Bits" gets the timeout captions, while "POLL" and the
// write commands get the COS ones.
TCosCaptions CosCaptions(const QString& commandText)
{
    TCosCaptions captions;
    captions.Read = commandText.toLower().contains(QLatin1String("read"));
    captions.DelayLabel = captions.Read ? QStringLiteral("Response Timeout") : QStringLiteral("COS Delay");
    captions.DisableSwitch = captions.Read ? QStringLiteral("Disable") : QStringLiteral("Disable COS");
    return captions;
}

// Switching back on sets the delay to 5; a value entered before is not restored.
void DisableCOSClick(TBlockMappingPanel& panel)
{
    panel.Delay = panel.DisableCOS ? 255 : 5;
    panel.DelayEnabled = !panel.DisableCOS;
}

int DestinationRegisterOf(const QString& text)
{
    return IntegerOf(text, -1);
}

// Throws when the command is none of 0 to 3, so the caller must be ready to show the message. Text
// and register number are written together, and only after an accepted pick with a register of 0
// or more.
bool PickN8Destination(TBlockMappingPanel& panel, TUnitBase& unit, QObject* owner)
{
    int direction = 0;
    switch (panel.Command) {
    case 0:
    case 1:
        direction = 2; // outputs
        break;
    case 2:
    case 3:
        direction = 0; // any
        break;
    default:
        throw Exception(QStringLiteral("Please select a Command Type"));
    }
    int reg = -1;
    if (unit.SelectIO(owner, DestinationRegisterOf(panel.DestinationIO), direction, AllDataTypes(), IORegisterListFull,
                      reg, panel.IOCount) != mrOk ||
        reg < 0)
        return false;
    panel.DestinationIO = QString::number(reg);
    panel.DestinationRegister = reg;
    return true;
}

// F10 opens an enabled picker in any case. Letters, digits, space and backspace do so only for a
// read-only edit, since elsewhere they are needed for typing.
bool KeyOpensPicker(int key, bool readOnly, bool pickerEnabled)
{
    if (!pickerEnabled)
        return false;
    if (key == Qt::Key_F10)
        return true;
    if (!readOnly)
        return false;
    return key == Qt::Key_Backspace || key == Qt::Key_Space || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
           (key >= Qt::Key_A && key <= Qt::Key_Z);
}

// Shows the reason itself before returning false, so the caller only has to stop. A mapping
// without a destination passes unchecked.
bool ValidateDestinationCommand(const TBlockMappingPanel& panel, bool hasDestination, bool is720RMR)
{
    if (!hasDestination)
        return true;
    const bool write = panel.Command == 0 || panel.Command == 1;
    if (is720RMR) {
        if (!write) {
            ShowError(QStringLiteral("A valid Command Type must be selected.\r\n\r\nWrite Word or Write Bit"));
            return false;
        }
        if (panel.DestinationRegister < 0) {
            ShowError(QStringLiteral("Invalid I/O Register."));
            return false;
        }
        // Tests the last register used: start 2 with count 2 ends at 3 and passes, with count 3 it
        // ends at 4 and is refused. The 64-bit sum cannot overflow for large inputs.
        if (qint64(panel.DestinationRegister) + panel.IOCount - 1 > 3) {
            ShowError(QStringLiteral("There is at least one unrecognised destination io register in this mapping"));
            return false;
        }
        return true;
    }
    if (!write) {
        ShowError(QStringLiteral("A valid Command Type must be selected."));
        return false;
    }
    return true;
}

void FieldbusModeClick(TEntryEditor& editor)
{
    TAnybusConfig* image = FieldbusImage(editor);
    if (!image)
        return;
    TAnybusPanel& panel = editor.Anybus;
    image->LimitIOCount();
    const bool orderOptions = image->AreaSettings().OrderOptions;
    panel.MSBitFirstVisible = orderOptions && panel.Mode == 0;
    panel.BigEndianVisible = orderOptions && panel.Mode == 2;
    panel.BitOffsetEnabled = panel.Mode == 0;
    try {
        TAnybusRecord record = image->ReadEntryFromForm();
        // Only bits 1 to 3 count: flags 0x02 and 0x03 are equal here, 0x02 and 0x04 are not. While
        // the editor is not showing, the location is left alone.
        if ((record.W[2] & 0x0E) != (panel.LastTransferFlags & 0x0E) && editor.Showing) {
            panel.Location = QString::number(image->EntryLocation(record));
            if (!image->IsFieldbusLocationFree(record))
                image->AutoLocateEntry(record);
        }
        // Read again because the location may just have changed; the next click compares with
        // these flags.
        panel.LastTransferFlags = image->ReadEntryFromForm().W[2];
    } catch (const Exception&) {
        // An unreadable panel keeps what it shows; Apply reports it.
    }
}

// Answers true when there is nothing to check. A count that does not fit, or a panel that cannot
// be read, puts back `accepted`, the caller's last good count.
bool FieldbusIOCountChange(TEntryEditor& editor, int accepted)
{
    TAnybusConfig* image = FieldbusImage(editor);
    TAnybusPanel& panel = editor.Anybus;
    if (!image || !editor.Showing || panel.Command < 0 || panel.Location.isEmpty())
        return true;
    bool fits = false;
    try {
        fits = image->CheckFormLocation();
    } catch (const Exception&) {
        fits = false;
    }
    if (!fits)
        panel.IOCount = accepted;
    return fits;
}

void DisableIPClick(TEntryEditor& editor)
{
    DisableInstanceClick(editor);
}

void CommandTypeChange(TEntryEditor& editor)
{
    if (!editor.Config)
        return;
    // The form is updated for the new command before the entry is read from it and placed. An
    // Exception from that reading or placing ends here, and the command change stands.
    editor.Config->UpdateEntryForm();
    if (TAnybusConfig* image = FieldbusImage(editor)) {
        try {
            image->AutoLocateEntry(image->ReadEntryFromForm());
        } catch (const Exception&) {
        }
    }
}
