// A simulated N8 unit's telnet shell on 127.0.0.1 (a free port).
//
// The peer speaks telnet as a unit's telnetd does: on each connection it
// offers to echo and to suppress go-ahead, answers the client's option
// replies, and then runs the login ("login: ", "Password: ", "Login
// incorrect") and a shell with the prompt of the script ("# " or "$ "). The
// shell answers the commands the program uses: "cfg read <key>" from the
// script's values, "start_config-server", "reset" (the unit goes down),
// "ls -l /bin/factory_set_product", "/bin/factory_set_product N8",
// "reg-read <first> <count>", "io-write <point> <register> <n> <values>",
// "tty-pipe /dev/ttyS2" (then "tx monitor"/"rx monitor" and Ctrl-C) and
// "command not found" for anything else. It echoes what the client types,
// except passwords.
//
// One reader thread serves one connection at a time (a new one replaces the
// old); every wait of the peer and of its accessors is bounded. The script
// may be changed between exchanges; what the peer saw can be read at any time.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvix::peers {

struct TN8PeerScript
{
    enum TResetMode
    {
        ResetGoesDown,       // "The system is going down NOW!", then the line drops
        ResetDropsAfterEcho, // the line drops right after the echoed "reset"
        ResetSilent,         // nothing happens
    };

    // Accept connections but never say anything.
    bool Silent = false;
    // Ask for the password right after connecting (no "login: " first).
    bool PasswordPromptFirst = false;
    // The (user name, password) pairs the login accepts.
    std::vector<std::pair<std::string, std::string>> Accepted{{"vosk", "vosk"}};
    // Drop the line after this many refused logins on it (0: never).
    int MaxFailures = 0;
    std::string Prompt = "# ";
    // "cfg read <key>": the value (lines separated by "\n"); a missing key
    // prints nothing.
    std::map<std::string, std::string> Config;
    // false: the shell has no "cfg" command.
    bool CfgKnown = true;
    // "start_config-server" fails from its n-th call on (1: always; 0: never).
    int StartConfigServerFailsFrom = 0;
    TResetMode Reset = ResetGoesDown;
    bool FactoryCommandPresent = false;
    bool FactorySetSucceeds = true;
    // "reg-read": the value words by register; the reply stops at the first
    // register without one.
    std::map<int, std::string> Registers;
    bool RegReadFails = false;
    bool IoWriteFails = false;
    // A command line the shell never answers (to hold a transfer midway).
    std::string HoldCommand;

    // The script of a plain N8 unit: configuration type and product "N8",
    // model "N8-Radio", version 1.2, device name "Pump Station", system
    // address 12, unit address 51.
    static TN8PeerScript PlainN8();
};

class TN8TelnetPeer
{
public:
    explicit TN8TelnetPeer(TN8PeerScript script = TN8PeerScript::PlainN8());
    ~TN8TelnetPeer();
    TN8TelnetPeer(const TN8TelnetPeer&) = delete;
    TN8TelnetPeer& operator=(const TN8TelnetPeer&) = delete;

    int Port() const { return FPort; }

    // Sends text as the unit's radio port would while the shell pipes it
    // (after "tty-pipe /dev/ttyS2", until Ctrl-C); false when no pipe is
    // open. The radio monitor writes a header line per packet, e.g.
    // "12:00:01.250 Tx :A1 [5] (6)", then "data (6) 00 05 03 01 00 80".
    bool SendMonitorOutput(const std::string& text);

    // The unit is gone: the line drops and no connection is taken any more.
    void Kill();

    // Changes the script (under the peer's lock).
    void UpdateScript(const std::function<void(TN8PeerScript&)>& change);

    // Shell command lines received after a login (tty-pipe lines included).
    std::vector<std::string> Commands() const;
    // Count of one exact command line.
    int CountOf(const std::string& command) const;
    // Every (user name, password) the login was given, in order.
    std::vector<std::pair<std::string, std::string>> LoginAttempts() const;
    int Connections() const;
    // The client asked the peer to echo (DO ECHO) on the last connection.
    bool ClientAgreedEcho() const;
    // Every byte the client sent (data only, after the telnet layer).
    std::string ReceivedData() const;

    // Polls until the condition holds or the time-out passes.
    static bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
    bool WaitForCommand(const std::string& command, std::chrono::milliseconds timeout) const;

private:
    enum TSessionState
    {
        AwaitName,
        AwaitPassword,
        Shell,
        Pipe,
        Idle,
    };

    void Run();
    void Accept();
    void CloseClient();
    void HandleInput(const unsigned char* bytes, size_t count);
    void HandleByte(unsigned char byte);
    void HandleLine(const std::string& line);
    void HandleShellCommand(const std::string& line);
    void HandlePipeLine(const std::string& line);
    void HandleCtrlC();
    void Send(const std::string& bytes);
    void SendPrompt();
    void SendRaw(const std::string& bytes);

    mutable std::mutex FLock;
    TN8PeerScript FScript;
    int FListenFd = -1;
    int FClientFd = -1;
    int FWakeFds[2] = {-1, -1};
    int FPort = 0;
    std::thread FThread;
    bool FStopping = false;

    // The connection's state.
    TSessionState FState = Idle;
    std::string FLine;
    std::string FUser;
    int FFailures = 0;
    int FStartConfigServerCalls = 0;
    enum TTelnetParse
    {
        Data,
        Iac,
        Option,
        SubNegotiation,
        SubIac,
    } FParse = Data;
    unsigned char FOptionVerb = 0;
    bool FSkipNextLf = false;

    // What the peer saw.
    std::vector<std::string> FCommands;
    std::vector<std::pair<std::string, std::string>> FLoginAttempts;
    int FConnections = 0;
    bool FEchoAgreed = false;
    std::string FReceivedData;
};

} // namespace tarvix::peers
