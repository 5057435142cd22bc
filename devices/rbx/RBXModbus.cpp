/*
 * Reads and writes RBX module registers and coils over Modbus, in two layers. The Module functions
 * take a port and a device address, convert register numbers and pack bits, and pass each request
 * through OnPort, which opens the port for that one request and closes it again. TRBXLink owns a
 * port and forwards to them with its own device address, reporting success as a plain bool.
 * SetUpPort has to be called first, as the transfers return false while there is no port.
 */
#include "devices/rbx/RBXModbus.h"

#include "comms/modbus/ModbusPdu.h"

#include <algorithm>

namespace rbx {

// The lowest bit of the byte goes to the first position. The list must already reach to first +
// count, or first + 8 if that is less, since entries are assigned and not appended.
void UnpackBits(quint8 byte, TRBXBits& bits, int first, int count)
{
    for (int i = 0; i < std::min(count, 8); ++i)
        bits[first + i] = (byte >> i) & 1;
}

quint8 PackBits(const TRBXBits& bits, int first, int count)
{
    quint8 byte = 0;
    // Positions past the end of the list read as false, so a list that is too short is padded with
    // zeros.
    for (int i = 0; i < std::min(count, 8); ++i)
        if (bits.value(first + i))
            byte |= static_cast<quint8>(1u << i);
    return byte;
}

} // namespace rbx

namespace {

// Opens the port, runs the request and closes the port again, also when the
// request raised.
bool OnPort(TVVComm2& port, const std::function<bool()>& request)
{
    // Opened before the closer exists, so if Open throws, Close is not called.
    port.Open();
    struct TCloser
    {
        TVVComm2& Port;
        ~TCloser() { Port.Close(); }
    } closer{port};
    return request();
}

// Register numbers count from 1 and addresses in the request from 0, so register 1 is sent as 0.
quint16 WireAddress(int reg)
{
    return static_cast<quint16>(reg - 1);
}

bool ReadBits(TVVComm2& port, quint8 device, int firstRegister, QString& error, const TModbusProgress& progress,
              TRBXBits& bits, int count, quint8 function)
{
    // Sized before the transfer, so after a failure the caller still has count entries, all false.
    // A short reply likewise leaves the remaining bits false.
    bits = TRBXBits(std::max(count, 0), false);
    return OnPort(port, [&] {
        TRBXWords words;
        if (!ModbusReadRegisters(port, device, WireAddress(firstRegister), progress, error, words, function, count))
            return false;
        // The data bytes in reply order: high half of word 0, low half, ...
        for (int byte = 0; 8 * byte < count && byte / 2 < words.size(); ++byte) {
            // With count 10, byte 0 is the high half of word 0 and fills bits 0 to 7; byte 1 is
            // the low half and fills bits 8 and 9.
            const quint16 word = words.at(byte / 2);
            rbx::UnpackBits(static_cast<quint8>(byte % 2 == 0 ? word >> 8 : word & 0xFF), bits, 8 * byte,
                            count - 8 * byte);
        }
        return true;
    });
}

bool ReadWords(TVVComm2& port, quint8 device, int firstRegister, QString& error, const TModbusProgress& progress,
               TRBXWords& words, int count, quint8 function)
{
    words = TRBXWords(std::max(count, 0), 0);
    return OnPort(port, [&] {
        TRBXWords read;
        if (!ModbusReadRegisters(port, device, WireAddress(firstRegister), progress, error, read, function, count))
            return false;
        // Copies no more than both lists hold, so words keeps its count entries whatever the
        // reply's length, with zeros where nothing arrived.
        std::copy_n(read.constBegin(), std::min(read.size(), words.size()), words.begin());
        return true;
    });
}

} // namespace

bool ModuleReadInputBits(TVVComm2& port, quint8 device, int firstRegister, QString& error,
                         const TModbusProgress& progress, TRBXBits& bits, int count)
{
    return ReadBits(port, device, firstRegister, error, progress, bits, count, modbus::fnReadInputBits);
}

bool ModuleReadCoils(TVVComm2& port, quint8 device, int firstRegister, QString& error, const TModbusProgress& progress,
                     TRBXBits& bits, int count)
{
    return ReadBits(port, device, firstRegister, error, progress, bits, count, modbus::fnReadCoils);
}

bool ModuleReadInputRegisters(TVVComm2& port, quint8 device, int firstRegister, QString& error,
                              const TModbusProgress& progress, TRBXWords& words, int count)
{
    return ReadWords(port, device, firstRegister, error, progress, words, count, modbus::fnReadInputRegisters);
}

bool ModuleReadHoldingRegisters(TVVComm2& port, quint8 device, int firstRegister, QString& error,
                                const TModbusProgress& progress, TRBXWords& words, int count)
{
    return ReadWords(port, device, firstRegister, error, progress, words, count, modbus::fnReadHoldingRegisters);
}

bool ModuleWriteCoils(TVVComm2& port, quint8 device, int firstRegister, QString& error, const TModbusProgress& progress,
                      const TRBXBits& bits, int count)
{
    // Eight coils a byte, two bytes a word, the first in the high half.
    TRBXWords words((count + 15) / 16, 0);
    // The reverse of the loop in ReadBits. For 20 coils there are two words: coils 0 to 7 and 8 to
    // 15 fill the halves of the first, and 16 to 19 the high half of the second, whose low half
    // stays 0.
    for (int byte = 0; 8 * byte < count; ++byte) {
        const quint8 packed = rbx::PackBits(bits, 8 * byte, count - 8 * byte);
        words[byte / 2] |= static_cast<quint16>(byte % 2 == 0 ? packed << 8 : packed);
    }
    return OnPort(port, [&] {
        return ModbusWriteMultiple(port, device, WireAddress(firstRegister), progress, error, words,
                                   modbus::fnWriteCoils, count);
    });
}

bool ModuleWriteRegisters(TVVComm2& port, quint8 device, int firstRegister, QString& error,
                          const TModbusProgress& progress, const TRBXWords& words, int count)
{
    return OnPort(port, [&] {
        return ModbusWriteMultiple(port, device, WireAddress(firstRegister), progress, error, words,
                                   modbus::fnWriteRegisters, count);
    });
}

bool ModuleWriteRegister(TVVComm2& port, quint8 device, int reg, QString& error, quint16 value)
{
    return OnPort(port, [&] {
        return ModbusWriteSingle(port, device, WireAddress(reg), error, value, modbus::fnWriteSingleRegister);
    });
}

// Writes the unlock word, goes on only if the register reads back as that word, then writes the
// command and succeeds if the register reads back as answer. Each write and read opens the port
// anew, so a full run makes four separate requests.
bool ModuleGuardedCommand(TVVComm2& port, quint8 device, int reg, QString& error, quint16 command, quint16 answer,
                          quint16 unlock)
{
    // The writes' results are not tested: a failed write shows as a wrong
    // read-back.
    const auto readBack = [&](quint16 expected) {
        TRBXWords value;
        // The comparison is reached only after a successful read, when value holds exactly one
        // word.
        return ModuleReadHoldingRegisters(port, device, reg, error, {}, value, 1) && value.first() == expected;
    };
    ModuleWriteRegister(port, device, reg, error, unlock);
    if (!readBack(unlock))
        return false;
    ModuleWriteRegister(port, device, reg, error, command);
    return readBack(answer);
}

bool ModuleSaveCommand(TVVComm2& port, quint8 device, int reg, QString& error)
{
    // The save counts as done when the register reads 0 after the command.
    return ModuleGuardedCommand(port, device, reg, error, rbx::SaveWord, 0, rbx::UnlockWord);
}

// ---- TRBXLink ------------------------------------------------------------------------------------

TRBXLink::TRBXLink() = default;
TRBXLink::~TRBXLink() = default;

// Replaces an earlier port object with a new one and only stores the settings; the port is opened
// later, by each request. The data bits are fixed at 8.
void TRBXLink::SetUpPort(int commPort, TBaudRate baudRate, TParity parity, TStopBits stopBits)
{
    FPort = std::make_unique<TVVComm2>();
    FPort->SetCommPort(static_cast<quint32>(commPort));
    FPort->SetBaudRate(baudRate);
    FPort->SetParity(parity);
    FPort->SetStopBits(stopBits);
    FPort->SetDataBits(db8);
}

bool TRBXLink::RBXReadInputBits(int firstRegister, int count, TRBXBits& bits)
{
    QString error;
    // Done here as well as in the read itself, so that the list has its full size even when there
    // is no port and the read is not called.
    bits = TRBXBits(std::max(count, 0), false);
    return FPort && ModuleReadInputBits(*FPort, FDeviceAddress, firstRegister, error, {}, bits, count);
}

bool TRBXLink::RBXReadCoils(int firstRegister, int count, TRBXBits& bits)
{
    // An empty status clears the last message before the read. A failure, including a missing
    // port, then sends "Modbus error"; the link's other transfers report only through their
    // result.
    if (OnModbusStatus)
        OnModbusStatus(QString());
    QString error;
    bits = TRBXBits(std::max(count, 0), false);
    const bool ok = FPort && ModuleReadCoils(*FPort, FDeviceAddress, firstRegister, error, {}, bits, count);
    if (!ok && OnModbusStatus)
        OnModbusStatus(QStringLiteral("Modbus error"));
    return ok;
}

bool TRBXLink::RBXReadInputRegisters(int firstRegister, int count, TRBXWords& words)
{
    QString error;
    words = TRBXWords(std::max(count, 0), 0);
    return FPort && ModuleReadInputRegisters(*FPort, FDeviceAddress, firstRegister, error, {}, words, count);
}

bool TRBXLink::RBXReadHoldingRegisters(int firstRegister, int count, TRBXWords& words)
{
    QString error;
    words = TRBXWords(std::max(count, 0), 0);
    return FPort && ModuleReadHoldingRegisters(*FPort, FDeviceAddress, firstRegister, error, {}, words, count);
}

bool TRBXLink::RBXWriteCoils(int firstRegister, int count, const TRBXBits& bits)
{
    QString error;
    // The port test comes first, so without a port the call is skipped and the result is false.
    // The error text stays local and is dropped.
    return FPort && ModuleWriteCoils(*FPort, FDeviceAddress, firstRegister, error, {}, bits, count);
}

bool TRBXLink::RBXWriteRegisters(int firstRegister, int count, const TRBXWords& words)
{
    QString error;
    return FPort && ModuleWriteRegisters(*FPort, FDeviceAddress, firstRegister, error, {}, words, count);
}

bool TRBXLink::RBXWriteRegister(int reg, quint16 value)
{
    QString error;
    return FPort && ModuleWriteRegister(*FPort, FDeviceAddress, reg, error, value);
}

bool TRBXLink::RBXSaveCommand(int reg)
{
    QString error;
    return FPort && ModuleSaveCommand(*FPort, FDeviceAddress, reg, error);
}
