/*
 * Runs libmodbus as a slave behind a pseudo-terminal, with a socket pair in place of its serial
 * device. OnByte writes the program's bytes into FRelay, and the Serve thread has libmodbus
 * receive them from FServer and answer from the register map. The reply comes back out of FRelay,
 * where Serve reads it, calls AfterRequest, lets Spoil alter it and sends it on the line. FLock
 * guards the map, the fault and the request list between Serve and the test's calls.
 */
#include "peers/ModbusRtuSlave.h"

#include <modbus.h>

#include <cerrno>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvix::peers {

namespace {

modbus_t* RtuContext(void* context)
{
    return static_cast<modbus_t*>(context);
}

modbus_mapping_t* Mapping(void* mapping)
{
    return static_cast<modbus_mapping_t*>(mapping);
}

// High byte first: 01 2C gives 300. The casts keep bytes from 0x80 up from being sign-extended,
// and both `at` and `at + 1` must lie inside the string.
int RtuWordAt(const std::string& bytes, std::size_t at)
{
    return (static_cast<std::uint8_t>(bytes[at]) << 8) | static_cast<std::uint8_t>(bytes[at + 1]);
}

// The Modbus CRC-16, bit by bit (the program keeps a table).
std::uint16_t Crc16(const std::string& bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::string WithCrc(std::string body)
{
    const std::uint16_t crc = Crc16(body);
    // The CRC travels low byte first, unlike the register words.
    body.push_back(static_cast<char>(crc & 0xFF));
    body.push_back(static_cast<char>(crc >> 8));
    return body;
}

// Reads exactly `count` bytes from a blocking descriptor, waiting at most a
// second in all.
std::string ReadExactly(int fd, int count)
{
    std::string bytes;
    while (int(bytes.size()) < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            break;
        char buffer[MODBUS_RTU_MAX_ADU_LENGTH];
        // Never asks for more than is missing, so bytes beyond this reply stay in the socket.
        const ssize_t n = ::read(fd, buffer, std::min<std::size_t>(sizeof buffer, std::size_t(count) - bytes.size()));
        if (n <= 0)
            break;
        bytes.append(buffer, std::size_t(n));
    }
    return bytes;
}

} // namespace

TModbusRtuSlave::TModbusRtuSlave(int slave, int count) : FSlave(slave)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw std::runtime_error("no socket pair for the Modbus slave");
    FRelay = pair[0];
    FServer = pair[1];
    // The slave never opens a device: it talks through its end of the pair.
    FContext = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    FMapping = modbus_mapping_new(count, count, count, count);
    if (!FContext || !FMapping)
        throw std::runtime_error("no libmodbus slave");
    modbus_set_slave(RtuContext(FContext), slave);
    modbus_set_socket(RtuContext(FContext), FServer);
    // Waiting at most 20 ms for a request lets Serve look at FStopping regularly, so that Shutdown
    // can join it.
    modbus_set_indication_timeout(RtuContext(FContext), 0, 20000);
    FThread = std::thread([this] { Serve(); });
    Start();
}

TModbusRtuSlave::~TModbusRtuSlave()
{
    // The thread uses the sockets, the map and the context, so it must have ended before they are
    // released.
    Shutdown();
    ::close(FRelay);
    ::close(FServer);
    modbus_mapping_free(Mapping(FMapping));
    modbus_free(RtuContext(FContext));
}

// Don't call this with FLock held: Serve may be waiting for that lock, and the join would not
// return. A derived peer has to stop the thread before its own members go, because Serve calls the
// virtual AfterRequest.
void TModbusRtuSlave::Shutdown()
{
    Stop();
    FStopping = true;
    if (FThread.joinable())
        FThread.join();
}

void TModbusRtuSlave::OnByte(char byte, TPeerClock::time_point /*at*/)
{
    (void)!::write(FRelay, &byte, 1);
}

void TModbusRtuSlave::Serve()
{
    while (!FStopping) {
        std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        const int length = modbus_receive(RtuContext(FContext), query);
        if (length <= 0)
            continue; // a time-out, another slave's request or a broken frame
        TRequest request;
        request.Frame.assign(reinterpret_cast<const char*>(query), std::size_t(length));
        request.Function = query[1];
        // Bytes 2 to 5 must exist to be read. The frame 64 03 00 0A 00 02 plus CRC gives start 10
        // and quantity 2; shorter frames leave both at 0.
        if (length >= 6) {
            request.Start = RtuWordAt(request.Frame, 2);
            request.Quantity = RtuWordAt(request.Frame, 4);
        }
        // Taken only after the wait for a request, so tests can reach the map while the line is
        // idle.
        std::lock_guard<std::mutex> guard(FLock);
        FRequests.push_back(request);
        const int replyLength = modbus_reply(RtuContext(FContext), query, length, Mapping(FMapping));
        // The reply is drained even when the slave is to be silent; left in the socket, it would
        // be taken for the start of the next one.
        const std::string reply = replyLength > 0 ? ReadExactly(FRelay, replyLength) : std::string();
        // The reply is already built, so register changes made by the hook show up from the next
        // request on.
        AfterRequest(request);
        if (FFault != TFault::Silent && !reply.empty())
            SendLocked(Spoil(reply));
    }
}

std::string TModbusRtuSlave::Spoil(std::string reply) const
{
    const std::string body = reply.substr(0, reply.size() - 2);
    switch (FFault) {
    case TFault::None:
    case TFault::Silent:
        return reply;
    case TFault::OtherSlave: {
        std::string other = body;
        other[0] = static_cast<char>(FSlave + 1);
        return WithCrc(other);
    }
    case TFault::BadCrc:
        reply.back() = static_cast<char>(reply.back() ^ 0x5A);
        return reply;
    case TFault::ShortRead: {
        const int function = static_cast<std::uint8_t>(body[1]);
        // Only replies to the read functions 1 to 4 with at least two data bytes are shortened;
        // exception and write replies pass unchanged.
        if (function < 1 || function > 4 || body.size() < 5)
            return reply;
        // Bit reads lose one byte, register reads two. A reply with two registers has a 7-byte
        // body, which becomes 5 bytes with a byte count of 2.
        std::string shorter = body.substr(0, body.size() - (function <= 2 ? 1 : 2));
        shorter[2] = static_cast<char>(shorter.size() - 3);
        return WithCrc(shorter);
    }
    }
    return reply;
}

// The address indexes the map directly here and in the accessors below, so it must lie between 0
// and the constructor's `count` less one.
std::uint16_t TModbusRtuSlave::HoldingRegister(int address) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return Mapping(FMapping)->tab_registers[address];
}

void TModbusRtuSlave::SetHoldingRegister(int address, std::uint16_t value)
{
    std::lock_guard<std::mutex> guard(FLock);
    Mapping(FMapping)->tab_registers[address] = value;
}

std::uint16_t TModbusRtuSlave::InputRegister(int address) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return Mapping(FMapping)->tab_input_registers[address];
}

void TModbusRtuSlave::SetInputRegister(int address, std::uint16_t value)
{
    std::lock_guard<std::mutex> guard(FLock);
    Mapping(FMapping)->tab_input_registers[address] = value;
}

bool TModbusRtuSlave::Coil(int address) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return Mapping(FMapping)->tab_bits[address] != 0;
}

void TModbusRtuSlave::SetCoil(int address, bool on)
{
    std::lock_guard<std::mutex> guard(FLock);
    Mapping(FMapping)->tab_bits[address] = on ? 1 : 0;
}

void TModbusRtuSlave::SetInputBit(int address, bool on)
{
    std::lock_guard<std::mutex> guard(FLock);
    Mapping(FMapping)->tab_input_bits[address] = on ? 1 : 0;
}

void TModbusRtuSlave::SetFault(TFault fault)
{
    std::lock_guard<std::mutex> guard(FLock);
    FFault = fault;
}

std::vector<TModbusRtuSlave::TRequest> TModbusRtuSlave::Requests() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FRequests;
}

void TModbusRtuSlave::ClearRequests()
{
    std::lock_guard<std::mutex> guard(FLock);
    FRequests.clear();
}

// Takes no lock, so that AfterRequest can use it while Serve holds FLock; the public setters would
// lock the same mutex a second time.
std::uint16_t& TModbusRtuSlave::HoldingLocked(int address)
{
    return Mapping(FMapping)->tab_registers[address];
}

std::uint16_t& TModbusRtuSlave::InputLocked(int address)
{
    return Mapping(FMapping)->tab_input_registers[address];
}

} // namespace tarvix::peers
