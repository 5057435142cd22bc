// Modbus register address spaces and the Modbus TCP mapping commands.
//
// Addresses use the classic notation: the ten-thousands digit is the
// register space, the rest the register number 1..9999.
//
//   space 0: 1..9999       output coils
//   space 1: 10001..19999  input bits
//   space 3: 30001..39999  input registers
//   space 4: 40001..49999  output registers
//
// Space 2 has no texts and no list index, but the address check accepts it.
#pragma once

#include "foundation/core/Exceptions.h"
#include "foundation/core/Globals.h"

#include <QStringList>

// True for the mapping commands 0..5.
bool IsValidModbusCommand(int command);
// The space digit of an address; raises EModbusAddressError when the
// register number is below 1 or the digit lies outside 0..4.
int ModbusAddressSpace(int address);
// True for addresses in spaces 0 and 1; false for every other address,
// invalid ones included.
bool IsModbusBitAddress(int address);
// The space a mapping command works on; -1 for other values.
int ModbusCommandToSpace(int command);
// The command that reads (or writes) a space; -1 when there is none.
int ModbusSpaceToCommand(bool read, int space);
// 0, 1, 2, 3 for the spaces 0, 1, 3, 4; -1 otherwise.
int ModbusSpaceToListIndex(int space);
// The four texts "1-9999 = Output Coils", ... in list order.
QStringList ModbusSpaceDescriptions();
// The four names "Output Coils", ... in list order.
QStringList ModbusSpaceNames();
// Minimum space × 10000 + 1, Maximum space × 10000 + 9999, Default = Minimum.
TIntRange ModbusSpaceRange(int space);
// The ranges of spaces 0, 1, 3 and 4, in list order.
TIntRangeArray ModbusSpaceRanges();
