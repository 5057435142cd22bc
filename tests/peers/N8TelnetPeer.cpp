/*
 * Acts as the telnet side of a device for tests: login, a small shell and a serial pipe, all
 * steered by a script. A reader thread polls the listening socket and the one client; received
 * bytes pass through HandleInput, which strips telnet negotiation, then HandleByte, which builds
 * lines, and HandleLine, which acts on them according to FState. FLock guards the script, the
 * session and the records, so tests can change the script or read the records while the thread
 * runs. Closing a client returns FState to Idle.
 */
#include "peers/N8TelnetPeer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvix::peers {

namespace {

constexpr unsigned char IAC = 255;
constexpr unsigned char DONT = 254;
constexpr unsigned char DO = 253;
constexpr unsigned char WONT = 252;
constexpr unsigned char WILL = 251;
constexpr unsigned char SB = 250;
constexpr unsigned char SE = 240;
constexpr unsigned char OptEcho = 1;
constexpr unsigned char OptSga = 3;
constexpr unsigned char CtrlC = 3;
constexpr int PollMs = 20;

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

bool IsInteger(const std::string& text)
{
    // Nine digits fit in an int, so std::stoi cannot overflow on a text accepted here. Signs are
    // refused as well.
    if (text.empty() || text.size() > 9)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// A script whose configuration describes a plain unit; the other settings keep their defaults. An
// item left out of Config makes "cfg read" print nothing but the prompt.
TN8PeerScript TN8PeerScript::PlainN8()
{
    TN8PeerScript script;
    script.Config = {
        {"N8Config.webpage.MODEL_NAME", "N8-Radio"},
        {"N8Config.Configuration.Type", "N8"},
        {"N8Config.identification.ProductName", "N8"},
        {"N8Config.Configuration.Version_major", "1"},
        {"N8Config.Configuration.Version_minor", "2"},
        {"N8Config.identification.Locale", "AU"},
        {"N8Config.identification.DeviceName", "Pump Station"},
        {"N8Config.identification.Contact", "Site office"},
        {"N8Config.identification.Description", "Radio I/O"},
        {"N8Config.identification.Owner", "Water board"},
        {"N8Config.identification.Location", "North reservoir"},
        {"N8Config.identification.CfgVersion", "2024-05-03 10:11:12"},
        {"N8Config.KAVROProtocol.SystemAddress", "12"},
        {"N8Config.KAVROProtocol.UnitAddress", "51"},
    };
    return script;
}

TN8TelnetPeer::TN8TelnetPeer(TN8PeerScript script) : FScript(std::move(script))
{
    FListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FListenFd < 0)
        throw std::runtime_error("telnet peer: no socket");
    const int yes = 1;
    ::setsockopt(FListenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 has the system pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    if (::bind(FListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(FListenFd, 4) != 0)
        throw std::runtime_error("telnet peer: cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(FListenFd, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    if (::pipe2(FWakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("telnet peer: no pipe");
    // The thread starts last, once the listening socket and the wake pipe it polls exist. A client
    // that connects before its first poll waits in the listen queue.
    FThread = std::thread([this] { Run(); });
}

TN8TelnetPeer::~TN8TelnetPeer()
{
    // The pipe is closed after Kill, which writes to it and joins the thread that polls it.
    Kill();
    for (int fd : {FWakeFds[0], FWakeFds[1]})
        if (fd >= 0)
            ::close(fd);
}

// Ends the session and stops listening while the records stay readable. It may be called before
// the destructor, which calls it again: by then the thread is joined and the descriptors are -1,
// so the second call closes nothing.
void TN8TelnetPeer::Kill()
{
    {
        // The lock is let go before the join, because the reader thread needs it to get to its
        // end.
        std::lock_guard lock(FLock);
        FStopping = true;
    }
    const char wake = 1;
    // The byte wakes the thread out of poll at once instead of after the poll timeout.
    [[maybe_unused]] const ssize_t written = ::write(FWakeFds[1], &wake, 1);
    if (FThread.joinable())
        FThread.join();
    CloseClient();
    if (FListenFd >= 0)
        ::close(FListenFd);
    FListenFd = -1;
}

void TN8TelnetPeer::UpdateScript(const std::function<void(TN8PeerScript&)>& change)
{
    std::lock_guard lock(FLock);
    // The change runs under the lock, so the reader thread acts on the script either before or
    // after the whole of it.
    change(FScript);
}

// Sends text as if it came from the serial line, on the caller's thread. True says that the client
// was in the pipe, not that the text reached it.
bool TN8TelnetPeer::SendMonitorOutput(const std::string& text)
{
    std::lock_guard lock(FLock);
    if (FState != Pipe)
        return false;
    Send(text);
    return true;
}

std::vector<std::string> TN8TelnetPeer::Commands() const
{
    std::lock_guard lock(FLock);
    return FCommands;
}

int TN8TelnetPeer::CountOf(const std::string& command) const
{
    std::lock_guard lock(FLock);
    // Counts lines equal to the whole text: "cfg read x" does not count towards "cfg".
    return int(std::count(FCommands.begin(), FCommands.end(), command));
}

std::vector<std::pair<std::string, std::string>> TN8TelnetPeer::LoginAttempts() const
{
    std::lock_guard lock(FLock);
    return FLoginAttempts;
}

int TN8TelnetPeer::Connections() const
{
    std::lock_guard lock(FLock);
    return FConnections;
}

bool TN8TelnetPeer::ClientAgreedEcho() const
{
    std::lock_guard lock(FLock);
    return FEchoAgreed;
}

// The data bytes of all connections so far, with telnet negotiation taken out. Passwords and
// control characters are included.
std::string TN8TelnetPeer::ReceivedData() const
{
    std::lock_guard lock(FLock);
    return FReceivedData;
}

// The condition is tested before the deadline, so it gets at least one try even with a timeout of
// 0. It runs without FLock held, which lets it call the getters that take the lock.
bool TN8TelnetPeer::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Looks at the whole record, so a command received before the call counts too.
bool TN8TelnetPeer::WaitForCommand(const std::string& command, std::chrono::milliseconds timeout) const
{
    return WaitUntil([&] { return CountOf(command) > 0; }, timeout);
}

// ---- The reader thread ----------------------------------------------------------------------------

void TN8TelnetPeer::Run()
{
    while (true) {
        pollfd fds[3] = {{FWakeFds[0], POLLIN, 0}, {FListenFd, POLLIN, 0}, {-1, POLLIN, 0}};
        {
            std::lock_guard lock(FLock);
            if (FStopping)
                return;
            fds[2].fd = FClientFd;
        }
        // FClientFd can be read without the lock here: while the thread runs, it is the only one
        // that changes it.
        if (::poll(fds, FClientFd >= 0 ? 3 : 2, PollMs) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        std::lock_guard lock(FLock);
        if (fds[1].revents & POLLIN)
            Accept();
        // Accept may just have replaced the client. The poll result then belongs to the old
        // descriptor, and the new one waits for the next round.
        if (FClientFd >= 0 && fds[2].fd == FClientFd && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            unsigned char buffer[1024];
            const ssize_t count = ::recv(FClientFd, buffer, sizeof buffer, 0);
            if (count <= 0)
                CloseClient();
            else
                HandleInput(buffer, size_t(count));
        }
    }
}

void TN8TelnetPeer::Accept()
{
    // Accepting before closing the old client gives the new one a different descriptor number,
    // which the comparison in Run relies on.
    const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // A new connection replaces one the client has given up.
    CloseClient();
    FClientFd = fd;
    ++FConnections;
    FEchoAgreed = false;
    FParse = Data;
    FLine.clear();
    FUser.clear();
    FFailures = 0;
    FSkipNextLf = false;
    // A silent peer takes the connection but sends no greeting. In Idle the bytes it gets are
    // still recorded, without echo or reply.
    if (FScript.Silent) {
        FState = Idle;
        return;
    }
    const std::string offer = {char(IAC), char(WILL), char(OptEcho), char(IAC), char(WILL), char(OptSga)};
    // SendRaw, because Send would double the IAC bytes and turn the offer into data.
    SendRaw(offer);
    Send("\r\nN8 unit\r\n\r\n");
    // No name has been given at this point, so the first password is logged with an empty user and
    // refused; the name is asked for after that.
    if (FScript.PasswordPromptFirst) {
        FState = AwaitPassword;
        Send("Password: ");
    } else {
        FState = AwaitName;
        Send("login: ");
    }
}

void TN8TelnetPeer::CloseClient()
{
    if (FClientFd >= 0) {
        ::shutdown(FClientFd, SHUT_RDWR);
        ::close(FClientFd);
    }
    FClientFd = -1;
    FState = Idle;
}

void TN8TelnetPeer::SendRaw(const std::string& bytes)
{
    if (FClientFd < 0)
        return;
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a client that has gone into an error instead of a SIGPIPE
        // that would end the test program. The rest of the bytes is then dropped.
        const ssize_t count = ::send(FClientFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return;
        sent += size_t(count);
    }
}

void TN8TelnetPeer::Send(const std::string& bytes)
{
    // Data bytes 255 are doubled on the wire.
    std::string wire;
    for (const char c : bytes) {
        wire.push_back(c);
        if (static_cast<unsigned char>(c) == IAC)
            wire.push_back(c);
    }
    SendRaw(wire);
}

void TN8TelnetPeer::SendPrompt()
{
    Send(FScript.Prompt);
}

// FParse outlives the call, so a telnet sequence split over two receives is still put together.
// The loop also stops as soon as a command closes the client, which drops the bytes behind it.
void TN8TelnetPeer::HandleInput(const unsigned char* bytes, size_t count)
{
    for (size_t i = 0; i < count && FClientFd >= 0; ++i) {
        const unsigned char byte = bytes[i];
        switch (FParse) {
        case Data:
            if (byte == IAC)
                FParse = Iac;
            else
                HandleByte(byte);
            break;
        case Iac:
            // A doubled IAC stands for one data byte 255, the reverse of what Send does.
            if (byte == IAC) {
                FParse = Data;
                HandleByte(byte);
            } else if (byte == WILL || byte == WONT || byte == DO || byte == DONT) {
                FOptionVerb = byte;
                FParse = Option;
            } else if (byte == SB) {
                FParse = SubNegotiation;
            } else {
                FParse = Data;
            }
            break;
        case Option:
            // For example, 255 253 24 asks for option 24 and is answered 255 252 24. A DO for one
            // of the two offered options gets no answer, as the offer has already been made.
            if (FOptionVerb == DO && byte == OptEcho)
                FEchoAgreed = true;
            // Options the peer did not offer are refused.
            if (FOptionVerb == DO && byte != OptEcho && byte != OptSga)
                SendRaw(std::string{char(IAC), char(WONT), char(byte)});
            if (FOptionVerb == WILL)
                SendRaw(std::string{char(IAC), char(DONT), char(byte)});
            FParse = Data;
            break;
        case SubNegotiation:
            if (byte == IAC)
                FParse = SubIac;
            break;
        case SubIac:
            // The content of a subnegotiation is skipped; an IAC inside it ends it only when SE
            // follows.
            FParse = byte == SE ? Data : SubNegotiation;
            break;
        }
    }
}

void TN8TelnetPeer::HandleByte(unsigned char byte)
{
    FReceivedData.push_back(char(byte));
    if (FState == Idle)
        return;
    // CR LF and CR NUL count as one line end. Without this the second byte would end another,
    // empty line or land at the start of the next one.
    if (FSkipNextLf) {
        FSkipNextLf = false;
        if (byte == '\n' || byte == 0)
            return;
    }
    if (byte == CtrlC) {
        HandleCtrlC();
        return;
    }
    // Neither the password nor its line end is echoed; HandleLine sends the line break once the
    // password is in.
    const bool echo = FState != AwaitPassword;
    if (byte == '\r' || byte == '\n') {
        FSkipNextLf = byte == '\r';
        if (echo)
            Send("\r\n");
        // FLine is emptied before the line is handled, so the next line starts from nothing
        // whatever the handler does.
        const std::string line = FLine;
        FLine.clear();
        HandleLine(line);
        return;
    }
    if (echo)
        Send(std::string(1, char(byte)));
    FLine.push_back(char(byte));
}

void TN8TelnetPeer::HandleLine(const std::string& line)
{
    switch (FState) {
    case AwaitName:
        FUser = line;
        FState = AwaitPassword;
        Send("Password: ");
        break;
    case AwaitPassword: {
        FLoginAttempts.emplace_back(FUser, line);
        const bool accepted = !FUser.empty() && std::find(FScript.Accepted.begin(), FScript.Accepted.end(),
                                                          std::make_pair(FUser, line)) != FScript.Accepted.end();
        Send("\r\n");
        if (accepted) {
            FState = Shell;
            Send("\r\nBusyBox v1.20 built-in shell (ash)\r\n");
            SendPrompt();
            break;
        }
        Send("Login incorrect\r\n");
        ++FFailures;
        // With MaxFailures 3 the third refusal closes the connection, after its message. 0 sets no
        // limit.
        if (FScript.MaxFailures > 0 && FFailures >= FScript.MaxFailures) {
            CloseClient();
            break;
        }
        FState = AwaitName;
        Send("login: ");
        break;
    }
    case Shell:
        FCommands.push_back(line);
        HandleShellCommand(line);
        break;
    case Pipe:
        FCommands.push_back(line);
        HandlePipeLine(line);
        break;
    case Idle:
        break;
    }
}

// Drops the line typed so far. From the pipe it leads back to the shell, and in the shell it
// brings back the prompt after a held command. During login nothing is sent or recorded.
void TN8TelnetPeer::HandleCtrlC()
{
    FLine.clear();
    if (FState == Pipe || FState == Shell) {
        FCommands.push_back("^C");
        FState = Shell;
        Send("^C\r\n");
        SendPrompt();
    }
}

void TN8TelnetPeer::HandleShellCommand(const std::string& line)
{
    // A held command is recorded but gets no output and no prompt, like a program that does not
    // come back.
    if (!FScript.HoldCommand.empty() && line == FScript.HoldCommand)
        return;
    const std::vector<std::string> words = Words(line);
    if (words.empty()) {
        SendPrompt();
        return;
    }
    const std::string& name = words[0];
    if (name == "cfg") {
        if (!FScript.CfgKnown) {
            Send("-sh: cfg: command not found\r\n");
        } else if (words.size() == 3 && words[1] == "read") {
            const auto found = FScript.Config.find(words[2]);
            if (found != FScript.Config.end()) {
                // A value with line breaks goes out as one CR LF line each.
                std::istringstream lines(found->second);
                std::string value;
                while (std::getline(lines, value))
                    Send(value + "\r\n");
            }
        } else {
            Send("Usage: cfg read <item>\r\n");
        }
    } else if (name == "start_config-server") {
        ++FStartConfigServerCalls;
        // With 2 set here, the first call succeeds silently and the calls from the second on fail.
        if (FScript.StartConfigServerFailsFrom > 0 && FStartConfigServerCalls >= FScript.StartConfigServerFailsFrom)
            Send("start_config-server: cannot start the configuration server\r\n");
    } else if (name == "reset") {
        // The three outcomes return without a prompt. The echo of the line has already gone out by
        // now, and the listening socket stays open, so a client can connect again.
        switch (FScript.Reset) {
        case TN8PeerScript::ResetGoesDown:
            Send("\r\nThe system is going down NOW!\r\nSent SIGTERM to all processes\r\n");
            CloseClient();
            return;
        case TN8PeerScript::ResetDropsAfterEcho:
            CloseClient();
            return;
        case TN8PeerScript::ResetSilent:
            return;
        }
    } else if (name == "ls" && words.size() == 3 && words[1] == "-l" && words[2] == "/bin/factory_set_product") {
        if (FScript.FactoryCommandPresent)
            Send("-rwxr-xr-x    1 root     root          5120 Jan  1 00:00 /bin/factory_set_product\r\n");
        else
            Send("ls: /bin/factory_set_product: No such file or directory\r\n");
    } else if (name == "/bin/factory_set_product") {
        if (!FScript.FactoryCommandPresent)
            Send("-sh: /bin/factory_set_product: not found\r\n");
        else if (words.size() == 2 && words[1] == "N8" && FScript.FactorySetSucceeds)
            Send("OK: product set to N8\r\n");
        else
            Send("ERROR: product not changed\r\n");
    } else if (name == "reg-read") {
        if (words.size() != 3 || !IsInteger(words[1]) || !IsInteger(words[2])) {
            Send("Usage: reg-read <first> <count>\r\n");
        } else if (FScript.RegReadFails) {
            Send("reg-read: Failed\r\n");
        } else {
            const int first = std::stoi(words[1]);
            const int count = std::stoi(words[2]);
            std::string reply = words[1] + ":";
            for (int i = 0; i < count; ++i) {
                const auto found = FScript.Registers.find(first + i);
                // The reply ends at the first register missing from the script: with 10, 11 and 13
                // set, "reg-read 10 4" returns the values of 10 and 11.
                if (found == FScript.Registers.end())
                    break;
                reply += " " + found->second;
            }
            Send(reply + "\r\n");
        }
    } else if (name == "io-write") {
        // Four words come before the values, so a count of 2 needs six words, as in "io-write 3 40
        // 2 1 0". The size is tested first to keep the indexes valid, and the digits before
        // std::stoi. The values themselves are not stored.
        if (words.size() < 4 || !IsInteger(words[2]) || !IsInteger(words[3]) ||
            words.size() != size_t(4 + std::stoi(words[3])))
            Send("Usage: io-write <point> <register> <count> <values>\r\n");
        else if (FScript.IoWriteFails)
            Send("io-write: Failed\r\n");
        else
            Send("OK\r\n");
    } else if (name == "tty-pipe") {
        if (words.size() == 2 && words[1] == "/dev/ttyS2") {
            Send("Connected to /dev/ttyS2\r\n");
            FState = Pipe;
            // No prompt: from here on lines go to HandlePipeLine, until Ctrl-C or a new session.
            return;
        }
        Send("tty-pipe: no such device\r\n");
    } else {
        Send("-sh: " + name + ": command not found\r\n");
    }
    SendPrompt();
}

// Answers the two monitor switches, as in "tx monitor on". Other lines get no answer beyond their
// echo, though HandleLine has recorded them.
void TN8TelnetPeer::HandlePipeLine(const std::string& line)
{
    const std::vector<std::string> words = Words(line);
    if (words.size() == 3 && (words[0] == "tx" || words[0] == "rx") && words[1] == "monitor")
        Send(words[0] + " monitor set to " + words[2] + "\r\n");
}

} // namespace tarvix::peers
