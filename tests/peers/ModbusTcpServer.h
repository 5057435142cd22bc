// A real Modbus TCP server on a free port of 127.0.0.1: libmodbus's own
// server with a register map, run on a thread of its own. It answers every
// request libmodbus understands; an address beyond its map gets the
// exception "illegal data address" (code 2).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvix::peers {

class TModbusTcpServer
{
public:
    // Coils, discrete inputs, holding and input registers, each `count`
    // items from address 0.
    explicit TModbusTcpServer(int count = 300);
    ~TModbusTcpServer();
    TModbusTcpServer(const TModbusTcpServer&) = delete;
    TModbusTcpServer& operator=(const TModbusTcpServer&) = delete;

    std::uint16_t Port() const { return FPort; }

    std::uint16_t HoldingRegister(int address) const;
    void SetHoldingRegister(int address, std::uint16_t value);
    bool Coil(int address) const;
    // A gateway's loopback: once a register write at `writeBase` + n has
    // been answered, input register n holds the value written (-1: off).
    void SetLoopback(int writeBase);
    // Every request the server took: function code, start, quantity.
    struct TRequest
    {
        int Function;
        int Start;
        int Quantity;
    };
    std::vector<TRequest> Requests() const;

private:
    void Run();

    mutable std::mutex FLock;
    void* FContext = nullptr; // modbus_t
    void* FMapping = nullptr; // modbus_mapping_t
    int FListen = -1;
    std::uint16_t FPort = 0;
    std::vector<TRequest> FRequests;
    int FLoopbackBase = -1;
    std::atomic<bool> FStopping{false};
    std::thread FThread;
};

} // namespace tarvix::peers
