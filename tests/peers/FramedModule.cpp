/*
 * Plays a device that speaks a framed binary protocol, so tests can drive a program against it.
 * The core buffers incoming bytes, cuts them into frames or single characters according to the
 * mode, and returns the answer as a string without doing I/O. The pseudo-terminal wrapper feeds it
 * byte by byte, the TCP wrapper from a polling thread. In the TCP wrapper one mutex guards the
 * core, the client descriptor and the pending reset.
 */
#include "peers/FramedModule.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvix::peers {

namespace {

constexpr std::uint16_t ReplyFlag = 0x8000;
const std::string DebugStart = "ADBGSTART\r\r";

// Reads a big-endian word. Bytes past the end count as zero, so a one-byte payload 0x12 gives
// 0x1200 and an empty one gives 0.
std::uint16_t WordAt(const std::string& bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0; };
    return static_cast<std::uint16_t>((byte(at) << 8) | byte(at + 1));
}

} // namespace

std::string TFramedModuleCore::Words(const std::vector<std::uint16_t>& words)
{
    std::string bytes;
    for (const std::uint16_t word : words) {
        bytes.push_back(static_cast<char>(word >> 8));
        bytes.push_back(static_cast<char>(word & 0xFF));
    }
    return bytes;
}

// Puts the sync word at byte 0, a zero word at 2, the command at 4 and the length at 6, offsets
// that Receive and OnFrame rely on. The length field has 16 bits, so the payload must not exceed
// 65535 bytes.
std::string TFramedModuleCore::Frame(std::uint16_t command, const std::string& payload)
{
    return Words({0xAAAA, 0, command, static_cast<std::uint16_t>(payload.size())}) + payload;
}

std::string TFramedModuleCore::SectionStream(const std::vector<std::pair<std::uint16_t, std::string>>& sections)
{
    std::string stream;
    for (const auto& [tag, data] : sections)
        stream += Words({tag, static_cast<std::uint16_t>(data.size())}) + data;
    // The total counts the four header bytes of each section but not the closing pair: one section
    // with 6 data bytes closes with 10.
    return stream + Words({0, static_cast<std::uint16_t>(stream.size())});
}

std::string TFramedModuleCore::Receive(const std::string& bytes)
{
    FInput += bytes;
    std::string reply;
    // The marker is looked for in the whole buffer, in debug mode too, and everything up to its
    // end is discarded, including an unfinished frame.
    if (const std::size_t start = FInput.find(DebugStart); Mode != TMode::Silent && start != std::string::npos) {
        FInput.erase(0, start + DebugStart.size());
        Mode = TMode::Debug;
        ++DebugStarts;
        reply += "OKDBGSTART\r\n";
    }
    if (Mode == TMode::Silent) {
        if (FInput.size() > DebugStart.size())
            FInput.erase(0, FInput.size() - DebugStart.size());
        return reply;
    }
    if (Mode == TMode::Configuration) {
        while (!FInput.empty()) {
            if (FInput[0] == 'A') {
                // Perhaps the start of "ADBGSTART": wait for the rest.
                const std::size_t n = std::min(FInput.size(), DebugStart.size());
                if (DebugStart.compare(0, n, FInput, 0, n) == 0)
                    return reply;
            }
            const char c = FInput[0];
            FInput.erase(0, 1);
            if (c == '\r')
                reply += "O";
            else if (c == 'v')
                reply += VersionLine;
        }
        return reply;
    }
    // Debug mode: frames; anything before a sync word is dropped.
    for (;;) {
        const std::size_t sync = FInput.find("\xAA\xAA");
        if (sync == std::string::npos) {
            // The tail that is kept lets a marker or sync word split between two calls still be
            // recognised.
            if (FInput.size() > DebugStart.size())
                FInput.erase(0, FInput.size() - DebugStart.size());
            return reply;
        }
        FInput.erase(0, sync);
        if (FInput.size() < 8)
            return reply;
        // The payload may arrive over several calls: with a length of 4, the frame is not consumed
        // until 12 bytes are buffered.
        const std::size_t length = WordAt(FInput, 6);
        if (FInput.size() < 8 + length)
            return reply;
        TFrame frame{WordAt(FInput, 4), FInput.substr(8, length)};
        FInput.erase(0, 8 + length);
        Frames.push_back(frame);
        reply += OnFrame(frame);
        // Commands 9 and 0x0B leave debug mode, so the remaining bytes must not be parsed as
        // frames; they stay in FInput for the next call.
        if (Mode != TMode::Debug)
            return reply;
    }
}

std::string TFramedModuleCore::OnFrame(const TFrame& frame)
{
    const std::uint16_t reply = frame.Command | ReplyFlag;
    switch (frame.Command) {
    case 1:
        return Frame(reply, "") + Configuration;
    case 2:
        Uploaded = frame.Payload;
        return Frame(reply, "");
    case 3: {
        const std::uint16_t start = WordAt(frame.Payload, 0);
        const std::uint16_t count = WordAt(frame.Payload, 2);
        std::vector<std::uint16_t> words;
        // The address wraps at 16 bits, so start 0xFFFF with count 2 reads 0xFFFF and then 0. A
        // register that was not set reads as 0 and gains an entry in the map.
        for (std::uint16_t i = 0; i < count; ++i)
            words.push_back(Registers[static_cast<std::uint16_t>(start + i)]);
        std::string payload = Words(words);
        std::string answer = Frame(RegisterReplyWithoutFlag ? frame.Command : reply, payload);
        if (ExtraReplyLength != 0) {
            // Only the header's length field is altered: two registers with an extra length of 2
            // announce 6 bytes while 4 follow.
            const std::uint16_t lying = static_cast<std::uint16_t>(payload.size() + ExtraReplyLength);
            answer[6] = static_cast<char>(lying >> 8);
            answer[7] = static_cast<char>(lying & 0xFF);
        }
        return answer;
    }
    case 4: {
        const std::uint16_t start = WordAt(frame.Payload, 0);
        const std::uint16_t count = WordAt(frame.Payload, 2);
        // Values start after the two leading words, at byte 4; those missing from a short payload
        // are written as 0.
        for (std::uint16_t i = 0; i < count; ++i)
            Registers[static_cast<std::uint16_t>(start + i)] = WordAt(frame.Payload, 4 + 2 * std::size_t(i));
        return Frame(reply, "");
    }
    case 5:
        return Frame(reply, VersionText);
    case 6:
        MonitorOn = true;
        ++MonitorOnCount;
        MonitorWord = WordAt(frame.Payload, 0);
        return std::string();
    case 7:
        MonitorOn = false;
        return std::string();
    case 8:
        SuspendWords.push_back(WordAt(frame.Payload, 0));
        return Frame(reply, "");
    case 9:
        Mode = TMode::Configuration;
        return Frame(reply, "");
    case 0x0B:
        Mode = TMode::Configuration;
        return Frame(reply, "");
    default:
        return std::string();
    }
}

// ---- On a pseudo-terminal ----

void TFramedSerialModule::OnByte(char byte, TPeerClock::time_point)
{
    const std::string reply = FCore.Receive(std::string(1, byte));
    if (!reply.empty())
        SendLocked(reply);
}

// ---- On TCP ----

TFramedTcpModule::TFramedTcpModule()
{
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(FListen, 4) != 0 || ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no TCP port for the framed module");
    FPort = ntohs(address.sin_port);
    FCore.Mode = TFramedModuleCore::TMode::Debug;
    FThread = std::thread([this] { Run(); });
}

TFramedTcpModule::~TFramedTcpModule()
{
    FStopping = true;
    // Run must have ended before the descriptors it polls are closed; its 5 ms poll timeout keeps
    // the wait short.
    if (FThread.joinable())
        FThread.join();
    if (FClient >= 0)
        ::close(FClient);
    ::close(FListen);
}

bool TFramedTcpModule::Connected() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FClient >= 0;
}

void TFramedTcpModule::Send(const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (FClient >= 0)
        (void)::send(FClient, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void TFramedTcpModule::SendMonitorFrame(const std::string& head, const std::string& message)
{
    Send(TFramedModuleCore::Frame(0x8006, head + std::string(1, '\0') + message));
}

void TFramedTcpModule::ResetOnNextBytes()
{
    std::lock_guard<std::mutex> guard(FLock);
    FResetOnBytes = true;
}

void TFramedTcpModule::ResetNow()
{
    std::lock_guard<std::mutex> guard(FLock);
    ResetLocked();
}

void TFramedTcpModule::ResetLocked()
{
    if (FClient < 0)
        return;
    // Lingering with a zero timeout makes close send RST instead of the normal FIN.
    linger hard{1, 0};
    ::setsockopt(FClient, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(FClient);
    FClient = -1;
    // One request gives one reset. A request made while no client is connected stays pending for
    // the next one.
    FResetOnBytes = false;
}

void TFramedTcpModule::Run()
{
    while (!FStopping) {
        int client = -1;
        {
            std::lock_guard<std::mutex> guard(FLock);
            client = FClient;
        }
        // Polls without the lock so that Send and ResetNow are not held up. While a client is
        // connected the listening socket is not watched, so further connections wait in the
        // backlog.
        pollfd p{client >= 0 ? client : FListen, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0)
            continue;
        std::lock_guard<std::mutex> guard(FLock);
        if (client < 0) {
            FClient = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            continue;
        }
        // ResetNow may have closed this client during the poll, and its descriptor must not be
        // read then.
        if (FClient != client)
            continue;
        char buffer[4096];
        const ssize_t count = ::recv(FClient, buffer, sizeof buffer, 0);
        if (count <= 0) {
            ::close(FClient);
            FClient = -1;
            continue;
        }
        if (FResetOnBytes) {
            ResetLocked();
            continue;
        }
        const std::string reply = FCore.Receive(std::string(buffer, std::size_t(count)));
        if (!reply.empty())
            (void)::send(FClient, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
}

} // namespace tarvix::peers
