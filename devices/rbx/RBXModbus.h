// Register access of the RBX serial expansion modules (and of the 260S
// modules built on them) over Modbus RTU.
//
// Register numbers count from 1, as the module documents them, and go on
// the wire as the number less 1 (register 195 as address 194). Word buffers
// hold one 16-bit value per register, first register first; bit buffers one
// Boolean per coil or input.
//
// Every operation opens its port (one already open stays open), runs its
// requests and closes the port again, also when a request raised. A port
// that cannot be opened raises the port's own exception and nothing goes
// out. Otherwise the operations answer whether the module took the request;
// `error` then holds the master's words for the caller's message (empty
// after success). They never retry.
#pragma once

#include "comms/VVComm2.h"
#include "comms/modbus/ModbusRTU.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

using TRBXBits = QVector<bool>;
using TRBXWords = QVector<quint16>;

namespace rbx {

// The command words of the module's firmware: a guarded command writes the
// unlock word to its command register, reads it back, writes the command
// and reads back the module's answer.
constexpr quint16 UnlockWord = 0xA5C3;
// Stores working registers in permanent memory; the module answers 0.
constexpr quint16 SaveWord = 0x5AFE;
// On register 301: erases the configuration (the module answers 0) and
// activates a new one (it answers the activate word).
constexpr quint16 EraseWord = 0xE2A5;
constexpr quint16 ActivateWord = 0xAC71;

// The module type word of input register 195.
constexpr int ModuleTypeRegister = 195;
constexpr quint16 ModuleTypeDIO = 257;
constexpr quint16 ModuleTypeAIN = 513;
constexpr quint16 ModuleTypeAOT = 769;
constexpr quint16 ModuleTypeIAO = 1025;

// Bits 0.. of the byte into `count` (at most 8) Booleans from `bits[first]`.
void UnpackBits(quint8 byte, TRBXBits& bits, int first, int count);
// `count` (at most 8) Booleans from `bits[first]` into bits 0..; the bits
// above the count are 0.
quint8 PackBits(const TRBXBits& bits, int first, int count);

} // namespace rbx

// ---- Port operations: the serial port, the module's device address ---------------------------

bool ModuleReadInputBits(TVVComm2& port, quint8 device, int firstRegister, QString& error,
                         const TModbusProgress& progress, TRBXBits& bits, int count);
bool ModuleReadCoils(TVVComm2& port, quint8 device, int firstRegister, QString& error, const TModbusProgress& progress,
                     TRBXBits& bits, int count);
bool ModuleReadInputRegisters(TVVComm2& port, quint8 device, int firstRegister, QString& error,
                              const TModbusProgress& progress, TRBXWords& words, int count);
bool ModuleReadHoldingRegisters(TVVComm2& port, quint8 device, int firstRegister, QString& error,
                                const TModbusProgress& progress, TRBXWords& words, int count);
bool ModuleWriteCoils(TVVComm2& port, quint8 device, int firstRegister, QString& error, const TModbusProgress& progress,
                      const TRBXBits& bits, int count);
bool ModuleWriteRegisters(TVVComm2& port, quint8 device, int firstRegister, QString& error,
                          const TModbusProgress& progress, const TRBXWords& words, int count);
bool ModuleWriteRegister(TVVComm2& port, quint8 device, int reg, QString& error, quint16 value);
// The save handshake on a command register: unlock, read back, save, read
// back 0. Nothing more goes out once a read-back is wrong.
bool ModuleSaveCommand(TVVComm2& port, quint8 device, int reg, QString& error);
// A guarded command: unlock, read back the unlock word, the command, read
// back `answer`.
bool ModuleGuardedCommand(TVVComm2& port, quint8 device, int reg, QString& error, quint16 command, quint16 answer,
                          quint16 unlock);

// ---- The RBX tool's link: one port and one device address ---------------------------------------

// The port and device address of the RBX configuration window. The
// operations drop the error text and pass no progress; a failed coil read
// shows "Modbus error" on the window's Modbus status.
class TRBXLink
{
public:
    TRBXLink();
    ~TRBXLink();
    TRBXLink(const TRBXLink&) = delete;
    TRBXLink& operator=(const TRBXLink&) = delete;

    // A new port on COM `commPort` with the line settings and 8 data bits;
    // nothing is opened yet.
    void SetUpPort(int commPort, TBaudRate baudRate, TParity parity, TStopBits stopBits);
    TVVComm2* Port() const { return FPort.get(); }
    quint8 GetDeviceAddress() const { return FDeviceAddress; }
    void SetDeviceAddress(quint8 address) { FDeviceAddress = address; }
    // Where the Modbus status text goes (empty, or "Modbus error").
    std::function<void(const QString&)> OnModbusStatus;

    // Without a port the reads and writes answer false.
    bool RBXReadInputBits(int firstRegister, int count, TRBXBits& bits);
    bool RBXReadCoils(int firstRegister, int count, TRBXBits& bits);
    bool RBXReadInputRegisters(int firstRegister, int count, TRBXWords& words);
    bool RBXReadHoldingRegisters(int firstRegister, int count, TRBXWords& words);
    bool RBXWriteCoils(int firstRegister, int count, const TRBXBits& bits);
    bool RBXWriteRegisters(int firstRegister, int count, const TRBXWords& words);
    bool RBXWriteRegister(int reg, quint16 value);
    bool RBXSaveCommand(int reg);

private:
    std::unique_ptr<TVVComm2> FPort;
    quint8 FDeviceAddress = 100;
};
