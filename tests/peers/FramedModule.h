// A gateway module that speaks the framed binary protocol of its debug
// mode, on a pseudo-terminal or on a TCP port of 127.0.0.1.
//
// TFramedModuleCore is the module itself, fed the bytes the program sends
// and answering the bytes to send back:
// - "ADBGSTART" CR CR puts it into debug mode, answered "OKDBGSTART" CR LF;
// - in debug mode it takes frames (0xAAAA, 0, command, length, payload)
//   and answers each with the command's bit 15 set: 1 the configuration
//   section stream, 2 takes an upload, 3 and 4 read and write registers, 5
//   the version text, 6 and 7 monitor on and off (no answer), 8 suspends
//   an area, 9 leaves debug mode, 0x0B switches to configuration mode;
// - in configuration mode a CR is answered 'O', "v" with the version line.
// Tests script misbehaviour: a register reply without bit 15, a section
// stream whose closing total is wrong, a reply that lies about its length.
#pragma once

#include "peers/PtyPeer.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvix::peers {

class TFramedModuleCore
{
public:
    enum class TMode
    {
        Silent,        // answers nothing
        Configuration, // the character dialogue
        Debug          // framed commands
    };
    struct TFrame
    {
        std::uint16_t Command = 0;
        std::string Payload;
    };

    // Bytes from the program; the bytes to send back.
    std::string Receive(const std::string& bytes);

    // One frame of the protocol.
    static std::string Frame(std::uint16_t command, const std::string& payload);
    static std::string Words(const std::vector<std::uint16_t>& words);
    // A section stream of {tag, data} sections with its closing total.
    static std::string SectionStream(const std::vector<std::pair<std::uint16_t, std::string>>& sections);

    TMode Mode = TMode::Configuration;
    std::string VersionLine = "V1.80\r";
    std::string VersionText = "T240G V1.80";
    std::map<std::uint16_t, std::uint16_t> Registers;
    std::string Configuration; // what command 1 sends after its reply
    // Misbehaviour.
    bool RegisterReplyWithoutFlag = false;
    int ExtraReplyLength = 0; // added to the length of register replies

    // Observations.
    std::vector<TFrame> Frames;
    std::string Uploaded;
    int DebugStarts = 0;
    int MonitorOnCount = 0;
    bool MonitorOn = false;
    std::uint16_t MonitorWord = 0xFFFF;
    std::vector<std::uint16_t> SuspendWords;

private:
    std::string OnFrame(const TFrame& frame);
    std::string FInput;
};

// The module on a pseudo-terminal.
class TFramedSerialModule : public TPtyPeer
{
public:
    TFramedSerialModule() { Start(); }
    ~TFramedSerialModule() override { Stop(); }

    // Runs `action` on the module under the peer's lock.
    template <class F> auto With(F action)
    {
        std::lock_guard<std::mutex> guard(FLock);
        return action(FCore);
    }

protected:
    void OnByte(char byte, TPeerClock::time_point at) override;

private:
    TFramedModuleCore FCore;
};

// The module on a TCP port of 127.0.0.1, one connection at a time.
class TFramedTcpModule
{
public:
    TFramedTcpModule();
    ~TFramedTcpModule();
    TFramedTcpModule(const TFramedTcpModule&) = delete;
    TFramedTcpModule& operator=(const TFramedTcpModule&) = delete;

    std::uint16_t Port() const { return FPort; }
    bool Connected() const;

    template <class F> auto With(F action)
    {
        std::lock_guard<std::mutex> guard(FLock);
        return action(FCore);
    }
    // Sends bytes to the connected program.
    void Send(const std::string& bytes);
    // A monitor frame: the head text, its zero byte and the message bytes.
    void SendMonitorFrame(const std::string& head, const std::string& message);
    // Resets the connection (RST) as soon as the next bytes arrive.
    void ResetOnNextBytes();
    // Resets it now.
    void ResetNow();

private:
    void Run();
    void ResetLocked();

    mutable std::mutex FLock;
    TFramedModuleCore FCore;
    int FListen = -1;
    int FClient = -1;
    std::uint16_t FPort = 0;
    bool FResetOnBytes = false;
    std::atomic<bool> FStopping{false};
    std::thread FThread;
};

} // namespace tarvix::peers
