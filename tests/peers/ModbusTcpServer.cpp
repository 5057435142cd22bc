/*
 * Runs a libmodbus server for tests on a thread of its own. The constructor builds the register
 * map, opens the port and starts Run, which serves one client at a time: it logs each request, has
 * libmodbus answer it from the map and, if asked to, copies written registers to input registers.
 * Tests reach the map, the log and the loopback base from their own thread, under FLock. The
 * destructor joins the thread before it frees what the thread uses.
 */
#include "peers/ModbusTcpServer.h"

#include <modbus.h>

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvix::peers {

namespace {

modbus_t* TcpContext(void* context)
{
    return static_cast<modbus_t*>(context);
}

modbus_mapping_t* TcpMapping(void* mapping)
{
    return static_cast<modbus_mapping_t*>(mapping);
}

// Modbus sends a word high byte first: the bytes 0x01 0x2C give 300.
int TcpWordAt(const std::uint8_t* bytes, int at)
{
    return (bytes[at] << 8) | bytes[at + 1];
}

} // namespace

TModbusTcpServer::TModbusTcpServer(int count)
{
    FContext = modbus_new_tcp("127.0.0.1", 0);
    FMapping = modbus_mapping_new(count, count, count, count);
    if (!FContext || !FMapping)
        throw std::runtime_error("no libmodbus server");
    FListen = modbus_tcp_listen(TcpContext(FContext), 1);
    // Port 0 lets the system choose, so the real port has to be read back from the listening
    // socket.
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (FListen < 0 || ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no TCP port for the Modbus server");
    FPort = ntohs(address.sin_port);
    // A receive gives up after 50 ms without a request, so that Run gets to look at FStopping
    // while a client is idle.
    modbus_set_indication_timeout(TcpContext(FContext), 0, 50000);
    FThread = std::thread([this] { Run(); });
}

TModbusTcpServer::~TModbusTcpServer()
{
    FStopping = true;
    if (FThread.joinable())
        FThread.join();
    modbus_close(TcpContext(FContext));
    if (FListen >= 0)
        ::close(FListen);
    modbus_mapping_free(TcpMapping(FMapping));
    modbus_free(TcpContext(FContext));
}

std::uint16_t TModbusTcpServer::HoldingRegister(int address) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return TcpMapping(FMapping)->tab_registers[address];
}

void TModbusTcpServer::SetHoldingRegister(int address, std::uint16_t value)
{
    std::lock_guard<std::mutex> guard(FLock);
    TcpMapping(FMapping)->tab_registers[address] = value;
}

bool TModbusTcpServer::Coil(int address) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return TcpMapping(FMapping)->tab_bits[address] != 0;
}

void TModbusTcpServer::SetLoopback(int writeBase)
{
    std::lock_guard<std::mutex> guard(FLock);
    FLoopbackBase = writeBase;
}

std::vector<TModbusTcpServer::TRequest> TModbusTcpServer::Requests() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FRequests;
}

void TModbusTcpServer::Run()
{
    bool connected = false;
    while (!FStopping) {
        if (!connected) {
            pollfd p{FListen, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            // The accept call takes a pointer to the socket. It gets a copy, so FListen stays as
            // it is for the next poll and for the destructor.
            int listen = FListen;
            connected = modbus_tcp_accept(TcpContext(FContext), &listen) >= 0;
            continue;
        }
        std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        const int length = modbus_receive(TcpContext(FContext), query);
        if (length == 0)
            continue; // not for this server
        if (length < 0) {
            if (errno == ETIMEDOUT)
                continue;
            modbus_close(TcpContext(FContext));
            connected = false;
            continue;
        }
        std::lock_guard<std::mutex> guard(FLock);
        // Seven header bytes come before the function code. For a single write (function 5 or 6)
        // the word at 10 is the value written, not a quantity.
        FRequests.push_back({query[7], TcpWordAt(query, 8), TcpWordAt(query, 10)});
        modbus_reply(TcpContext(FContext), query, length, TcpMapping(FMapping));
        const TRequest& request = FRequests.back();
        auto* mapping = TcpMapping(FMapping);
        if (FLoopbackBase >= 0 && request.Function == 16 && request.Start >= FLoopbackBase)
            for (int i = 0; i < request.Quantity; ++i) {
                // With base 100, a write of 2 registers at 105 fills input registers 5 and 6. The
                // bounds are tested here because a write that libmodbus refused also gets this
                // far.
                const int from = request.Start + i;
                const int to = from - FLoopbackBase;
                if (from < mapping->nb_registers && to < mapping->nb_input_registers)
                    mapping->tab_input_registers[to] = mapping->tab_registers[from];
            }
    }
}

} // namespace tarvix::peers
