// What the gateway entry editor decides itself, on its state without a
// widget: the slave-location ranges of the Modbus master panel, the captions
// that follow the block command, the change-of-state and I/O instance
// switches, the keys that open the pickers, the transfer-mode and I/O count
// guards of the fieldbus panel and the command check for block mappings to
// units other than a 240-G gateway.
#pragma once

#include "gateways/images/GatewayForms.h"

#include <QString>
#include <QStringList>

class QObject;
class TUnit;
class TUnitBase;

// The periods of a block mapping, by the selector stored in the entry.
const QStringList& BlockPeriodTexts();

// The five hints of the Modbus master panel drawn black (the rest grey).
struct TSlaveLocationHints
{
    bool OutputCoils = false;     // "1-9999 = Output Coils"
    bool InputBits = false;       // "10001-19999 = Input Bits"
    bool InputRegisters = false;  // "30001-39999 = Input Registers"
    bool OutputRegisters = false; // "40001-49999 = Output Registers"
    bool KavroPoll = false;       // "0 = special "kavro" poll", always grey
    friend bool operator==(const TSlaveLocationHints&, const TSlaveLocationHints&) = default;
};

// Brings the slave location into the range of the chosen command and data
// kind (a location outside it keeps its offset within the range) and gives
// the hints that fit the command.
TSlaveLocationHints AdjustSlaveLocation(TModbusMasterPanel& panel);
// Leaving the slave location: the command and data kind follow the Modbus
// function the location gives, then the location is adjusted.
TSlaveLocationHints SlaveLocationExit(TModbusMasterPanel& panel);

// Block commands: 0 Write Words, 1 Write Bits, 2 Read Words, 3 Read Bits,
// 4 POLL.
const QStringList& BlockCommandTexts();
// "Invert" is offered with no command and for the write commands.
bool InvertVisible(int command);
struct TCosCaptions
{
    bool Read = false;
    QString DelayLabel;    // "COS Delay" or "Response Timeout"
    QString DisableSwitch; // "Disable COS" or "Disable"
};
TCosCaptions CosCaptions(const QString& commandText);
// Checked: the delay becomes 255 and is disabled; unchecked: 5, enabled.
void DisableCOSClick(TBlockMappingPanel& panel);

// The block mapping destination register field: the typed number, -1 when
// the text is not a number.
int DestinationRegisterOf(const QString& text);

// An N8 destination's register from the unit's I/O selector, starting at
// the typed register: outputs for the write commands, any register for the
// reads, a run of the panel's I/O count. On OK the register picked is the
// field's text and the destination register (true). Raises "Please select a
// Command Type" for POLL or no command.
bool PickN8Destination(TBlockMappingPanel& panel, TUnitBase& unit, QObject* owner);

// Whether a key in a register field opens its picker instead: F10 while the
// picker is enabled and, in a read-only field, Backspace, Space, digits and
// letters.
bool KeyOpensPicker(int key, bool readOnly, bool pickerEnabled);

// The command check of a block mapping to a destination unit other than a
// 240-G gateway (shows its error and answers false). `is720RMR` tells the
// receive-only 720R-MR apart, which takes Write Words or Write Bits into its
// registers 0..3.
bool ValidateDestinationCommand(const TBlockMappingPanel& panel, bool hasDestination, bool is720RMR);

// The fieldbus panel (the editor's image must be a fieldbus image).
// Transfer mode chosen: the count is cut to the new maximum, the bit offset
// enabled in single-bit mode and, when the transfer size changed while the
// editor shows, the location follows the entry (moved to the next free place
// when it does not fit).
void FieldbusModeClick(TEntryEditor& editor);
// The I/O count changed from `accepted`: true when the entry still fits at
// its location (or no place is chosen yet); otherwise the count goes back to
// `accepted` and the answer is false.
bool FieldbusIOCountChange(TEntryEditor& editor, int accepted);
// The instance switch: off gives instance 0 and disables it, on 1.
void DisableIPClick(TEntryEditor& editor);
// A command type changed: the image updates the panel; a fieldbus entry then
// moves to the next free place from where it is.
void CommandTypeChange(TEntryEditor& editor);
