// The register test tools of the register image dialog without a widget:
// the cells of a Modbus TCP answer and of a write, the cells an address or
// quantity change leaves stale, the display format a Modbus function asks
// for, the request a function index makes and the message when a module
// refuses its debug mode.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The Modbus functions of the tester, by index.
const QStringList& ModbusFunctionTexts();
constexpr int ModbusMaxQuantity = 100;

struct TModbusRequest
{
    quint8 Function = 0;
    quint16 Start = 0; // the protocol address: the address shown less 1
    int Quantity = 0;  // at most 100
    bool Write = false;
    bool Bits = false;
};
// The request of function index 0..5 at the address shown (1..65535);
// Function 0 for no function.
TModbusRequest ModbusRequestOf(int index, int address, int quantity);
// Whether a function code's data are bits (1, 2 and 15).
bool IsBitFunction(int function);

// The format a chosen function leaves: Discrete for the bit functions,
// otherwise the format kept unless it was Discrete (then Hex).
int FormatForFunction(int index, int format);

// The 100 cells of an answer: words high byte first; as bits each byte from
// bit 0 up gives one cell; cells from `quantity` on show "N/A".
QStringList ModbusAnswerCells(const QVector<quint16>& words, int quantity, bool bits, int format);
// The words of a write from the cells (bits packed from bit 0 of the first
// byte, bytes high first in their words); false when a cell in range shows
// "?".
bool ModbusWriteWords(const QStringList& cells, int quantity, bool bits, int format, QVector<quint16>& words);
// The cells after the address or quantity changed: "N/A" from the quantity
// on, "?" where the values shown belong to another address or lay beyond the
// last quantity.
QStringList ModbusRangeCells(const QStringList& cells, int address, int quantity, int lastAddress, int lastQuantity);

// The error shown when the module does not enter its debug mode over the
// serial link, by the gateway's protocol type.
QString DebugModeRefusal(int protocolType);
