// A real Modbus RTU slave on a pseudo-terminal: libmodbus's own slave with a
// register map, fed the bytes the program sends and answering through the
// line. Its replies pass through here on their way out, so a test can spoil
// them the way a faulty line or module would (silence, another slave's
// reply, a broken CRC, a short reply). Addresses are those on the wire
// (0-based).
#pragma once

#include "peers/PtyPeer.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tarvix::peers {

class TModbusRtuSlave : public TPtyPeer
{
public:
    // What happens to the replies from now on.
    enum class TFault
    {
        None,
        Silent,     // no reply at all
        OtherSlave, // the reply comes from the next slave address (CRC right)
        BadCrc,     // the last CRC byte is spoilt
        ShortRead,  // a read reply loses its last register (byte count and CRC right)
    };

    struct TRequest
    {
        std::string Frame; // as it came, CRC included
        int Function = 0;
        int Start = 0;
        int Quantity = 0; // the value of a single write
    };

    // Coils, discrete inputs, holding and input registers, `count` each.
    explicit TModbusRtuSlave(int slave = 100, int count = 1000);
    ~TModbusRtuSlave() override;

    std::uint16_t HoldingRegister(int address) const;
    void SetHoldingRegister(int address, std::uint16_t value);
    std::uint16_t InputRegister(int address) const;
    void SetInputRegister(int address, std::uint16_t value);
    bool Coil(int address) const;
    void SetCoil(int address, bool on);
    void SetInputBit(int address, bool on);

    void SetFault(TFault fault);
    // Every request the slave answered (or kept silent on), oldest first.
    std::vector<TRequest> Requests() const;
    void ClearRequests();

protected:
    // Stops the reader and the slave; a derived peer calls it first thing in
    // its destructor (the base calls it again, which does nothing).
    void Shutdown();
    // Called with the lock held after the map answered a request and before
    // the reply goes out: a module's own behaviour on top of the plain map.
    virtual void AfterRequest(const TRequest& /*request*/) {}
    std::uint16_t& HoldingLocked(int address);
    std::uint16_t& InputLocked(int address);

    void OnByte(char byte, TPeerClock::time_point at) override;

private:
    void Serve();
    std::string Spoil(std::string reply) const;

    void* FContext = nullptr; // modbus_t
    void* FMapping = nullptr; // modbus_mapping_t
    int FSlave = 0;
    int FRelay = -1;  // our end of the socket pair
    int FServer = -1; // libmodbus's end
    TFault FFault = TFault::None;
    std::vector<TRequest> FRequests;
    std::atomic<bool> FStopping{false};
    std::thread FThread;
};

} // namespace tarvix::peers
