// The Wirelane serial link on POSIX termios. One port per process: every
// call of the program and of the driver libraries that load this file works
// on the state below. See PROTOCOL.md for the wire side.
#include "platform/wirelane/Wirelane.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int ByteTimeoutMs = 1000;
constexpr int AnswerTimeoutMs = 5000;
constexpr int LogOnAttempts = 3;
constexpr int LogOnWaitMs = 300;
constexpr char Prompt = '>';

// Shared by every exported call except Version, which touches none of it. The other helpers expect
// their exported caller to hold `Lock`. It is recursive because the wait hook runs while it is
// held, in the same thread, so a call made from the hook does not deadlock.
struct TPortState
{
    std::recursive_mutex Lock;
    // -1 means no port is open; CloseFd puts it back and OpenPort sets it only once the line is
    // fully configured.
    int Fd = -1;
    std::map<int, std::string> Paths;
    TWirelaneWaitHook WaitHook = nullptr;
    void* WaitContext = nullptr;

    ~TPortState()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

TPortState& State()
{
    // Built on first use, which C++ makes thread-safe, and destroyed at exit, where the destructor
    // closes a port left open.
    static TPortState state;
    return state;
}

// A null text counts as not fitting, so callers need no separate null check.
bool TextFits(const char* text)
{
    return text && std::strlen(text) <= WIRELANE_TEXT_MAX;
}

// Accepts 1 to `maxDigits` digits in either case; an empty text is refused. The cast matters
// because isxdigit is undefined for negative char values.
bool IsHex(const std::string& text, std::size_t maxDigits)
{
    if (text.empty() || text.size() > maxDigits)
        return false;
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Copies `text` into the caller's buffer; false (and an empty text where
// possible) when it does not fit.
bool Hand(const std::string& text, char* reply, int capacity)
{
    if (!reply || capacity < 1)
        return false;
    // The terminator needs a byte too: a capacity of 4 takes at most 3 characters. Nothing is
    // truncated; a text that is too long fails whole.
    if (text.size() > WIRELANE_TEXT_MAX || text.size() + 1 > static_cast<std::size_t>(capacity)) {
        reply[0] = '\0';
        return false;
    }
    std::memcpy(reply, text.c_str(), text.size() + 1);
    return true;
}

// Run at the start of a read, so that each later failure leaves an empty text instead of the
// buffer's old contents.
void Clear(char* reply, int capacity)
{
    if (reply && capacity > 0)
        reply[0] = '\0';
}

// Gives 0 for a rate outside the list, which OpenPort takes as a refusal.
speed_t SpeedOf(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return 0;
    }
}

// An empty result means the port has no entry; SetPortPath erases instead of storing an empty
// path, so the two cannot be confused.
std::string PathOf(int port)
{
    TPortState& state = State();
    const auto it = state.Paths.find(port);
    return it != state.Paths.end() ? it->second : std::string();
}

// Does nothing when no port is open, so it can be called repeatedly. The exclusive mode and the
// lock are released while the descriptor is still valid.
void CloseFd()
{
    TPortState& state = State();
    if (state.Fd >= 0) {
        // Another process may open the line once we are done with it.
        ::ioctl(state.Fd, TIOCNXCL);
        ::flock(state.Fd, LOCK_UN);
        ::close(state.Fd);
        state.Fd = -1;
    }
}

// Clamped at 0 because poll takes a negative time-out as waiting forever. Part milliseconds are
// cut off, so 0.9 ms left already counts as 0.
int Remaining(TClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The caller's hook says the wait is to be given up.
bool GiveUp()
{
    const TPortState& state = State();
    return state.WaitHook && state.WaitHook(state.WaitContext) != 0;
}

// A wait slice: never longer than the hook allows.
int Slice(int waitMs)
{
    // With a hook set, a 1000 ms wait becomes polls of at most 40 ms with a hook call before each;
    // without one, a single poll covers it all.
    return State().WaitHook ? std::min(waitMs, WIRELANE_WAIT_SLICE_MS) : waitMs;
}

// Waits for the port to be ready for `events` until `deadline`; false on a
// time-out, an error or when the hook gives the wait up.
bool PollUntil(int fd, short events, TClock::time_point deadline, pollfd& p)
{
    for (;;) {
        if (GiveUp())
            return false;
        // Once more when the time is up: what came while the hook ran counts.
        const int left = Remaining(deadline);
        p = pollfd{fd, events, 0};
        // A positive result can also mean an error or a hang-up, so the caller has to look at
        // `p.revents` or at its next read or write.
        const int ready = ::poll(&p, 1, Slice(left));
        if (ready > 0)
            return true;
        // An interrupted poll goes round again with a freshly computed remainder, so signals do
        // not lengthen the wait.
        if ((ready < 0 && errno != EINTR) || left <= 0)
            return false;
    }
}

bool SendBytes(const std::string& bytes)
{
    const int fd = State().Fd;
    // Asking the hook here, before the flush and the first write, keeps a cancelled program from
    // sending anything more.
    if (fd < 0 || GiveUp())
        return false;
    ::tcflush(fd, TCIFLUSH);
    std::size_t sent = 0;
    // One deadline for the whole text; it is not renewed as bytes go out.
    const auto deadline = TClock::now() + std::chrono::milliseconds(ByteTimeoutMs);
    while (sent < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        // The descriptor is non-blocking, so EAGAIN only means the output queue is full: wait for
        // room and carry on from `sent`.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd p{};
        if (!PollUntil(fd, POLLOUT, deadline, p))
            return false;
    }
    return true;
}

// Collects bytes up to and including the prompt.
bool ReceiveAnswer(std::string& answer, int firstByteMs = ByteTimeoutMs)
{
    answer.clear();
    const int fd = State().Fd;
    if (fd < 0)
        return false;
    // Two limits run together: `total` caps the whole answer at 5000 ms, while `next` caps the
    // silence before the next bytes. A unit that sends one byte every 900 ms keeps meeting `next`
    // but is still cut off at 5000 ms.
    const auto total = TClock::now() + std::chrono::milliseconds(AnswerTimeoutMs);
    auto next = TClock::now() + std::chrono::milliseconds(firstByteMs);
    for (;;) {
        pollfd p{};
        if (!PollUntil(fd, POLLIN, std::min(total, next), p))
            return false;
        if (p.revents & (POLLERR | POLLNVAL))
            return false;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // Zero bytes after poll reported the line ready is taken as the end of the line, not as a
        // reason to wait again.
        if (n <= 0)
            return false;
        for (ssize_t i = 0; i < n; ++i) {
            answer.push_back(buffer[i]);
            // Bytes that came after the prompt in the same read are dropped. On a false return
            // `answer` may hold a partial text.
            if (buffer[i] == Prompt)
                return true;
        }
        next = TClock::now() + std::chrono::milliseconds(ByteTimeoutMs);
    }
}

std::string WithCr(const std::string& command)
{
    if (!command.empty() && command.back() == '\r')
        return command;
    return command + '\r';
}

// Stops at the prompt as well, so an answer without a line end still works: "?>" gives "?". An
// answer that begins with a line end gives an empty text.
std::string FirstLine(const std::string& answer)
{
    const std::size_t end = answer.find_first_of("\r\n>");
    return answer.substr(0, end);
}

// Only a lone question mark counts: "?" is a refusal, "?5" is not.
bool IsRefusal(const std::string& answer)
{
    return FirstLine(answer) == "?";
}

// One request and its answer, the prompt included.
bool Exchange(const std::string& request, std::string& answer)
{
    return SendBytes(WithCr(request)) && ReceiveAnswer(answer);
}

// A register request; for a read, `value` receives the value.
bool Register(const char* command, char width, const char* address, const char* written, std::string* value)
{
    if (!TextFits(command) || !TextFits(address) || (written && !TextFits(written)))
        return false;
    const std::string cmd = command;
    if (cmd.size() != 2 || !std::isalpha(static_cast<unsigned char>(cmd[1])))
        return false;
    // The first letter has to match the direction, so a write command cannot go out as a read or
    // the other way round.
    if (cmd[0] != (written ? 'W' : 'R'))
        return false;
    if (!IsHex(address, 4))
        return false;
    // Command "RM", width 'B' and address "1F0" give "RM:B1F0"; writing "3A" with "WM" gives
    // "WM:B1F0=3A".
    std::string request = cmd + ':' + width + address;
    if (written) {
        if (!IsHex(written, width == 'B' ? 2 : width == 'L' ? 8 : 4))
            return false;
        request += '=';
        request += written;
    }
    std::string answer;
    if (!Exchange(request, answer) || IsRefusal(answer))
        return false;
    const std::string line = FirstLine(answer);
    // A write counts as done only when the unit echoes the request exactly, letter case included.
    if (written)
        return line == request;
    // The answer to a read must repeat the request: "RM:B1F0=3A" yields "3A". An answer for
    // another address or width fails, and so does an empty value.
    const std::string head = request + '=';
    if (line.compare(0, head.size(), head) != 0)
        return false;
    *value = line.substr(head.size());
    return !value->empty();
}

int ReadRegister(const char* command, char width, const char* address, char* reply, int capacity)
{
    std::lock_guard<std::recursive_mutex> guard(State().Lock);
    Clear(reply, capacity);
    // Checked before the exchange, so nothing is sent when there is no room for a result.
    if (!reply || capacity < 1)
        return 0;
    std::string value;
    if (!Register(command, width, address, nullptr, &value))
        return 0;
    return Hand(value, reply, capacity) ? 1 : 0;
}

int WriteRegister(const char* command, char width, const char* address, const char* value)
{
    std::lock_guard<std::recursive_mutex> guard(State().Lock);
    // Register would take a null value for a read and store the result through its null `value`
    // pointer.
    if (!value)
        return 0;
    return Register(command, width, address, value, nullptr) ? 1 : 0;
}

// Splits the answer after `expected` into lines, without the prompt.
bool AnswerAfter(const char* command, const char* expected, std::string& rest)
{
    if (!TextFits(command) || !TextFits(expected))
        return false;
    std::string answer;
    if (!Exchange(command, answer))
        return false;
    const std::size_t at = answer.find(expected);
    if (at == std::string::npos)
        return false;
    // Taken from the first occurrence of `expected`. The line ends and the prompt are still in
    // `rest`; Read and ReadAll cut them off.
    rest = answer.substr(at + std::strlen(expected));
    return true;
}

} // namespace

extern "C" {

// Taking the lock means waiting for a running call to finish, so once a hook is removed from
// another thread it is not called again.
int SetWaitHook(TWirelaneWaitHook hook, void* context)
{
    std::lock_guard<std::recursive_mutex> guard(State().Lock);
    State().WaitHook = hook;
    State().WaitContext = hook ? context : nullptr;
    return 1;
}

int SetPortPath(int port, const char* path)
{
    std::lock_guard<std::recursive_mutex> guard(State().Lock);
    if (port < 1)
        return 0;
    if (!path || !*path) {
        State().Paths.erase(port);
        return 1;
    }
    // A path that is too long leaves the port's earlier entry in place. Changing an entry does not
    // affect a port already open.
    if (std::strlen(path) > 4095)
        return 0;
    State().Paths[port] = path;
    return 1;
}

int OpenPort(int port, int baud)
{
    std::lock_guard<std::recursive_mutex> guard(State().Lock);
    // Comes before the arguments are checked, so a failed call also leaves the earlier port
    // closed.
    CloseFd();
    const speed_t speed = SpeedOf(baud);
    if (port < 1 || speed == 0)
        return 0;
    const std::string path = PathOf(port);
    if (path.empty())
        return 0;
    // O_NONBLOCK keeps open from waiting for a carrier and leaves all later waiting to poll, where
    // the hook and the deadlines apply. O_NOCTTY keeps the line from becoming the process's
    // controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info;
    termios tio;
    // Only a terminal device is accepted, and LOCK_NB makes the call fail at once when another
    // holder has the lock instead of waiting for it.
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || !::isatty(fd) || ::tcgetattr(fd, &tio) != 0 ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return 0;
    }
    ::ioctl(fd, TIOCEXCL);
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines, and CREAD turns the receiver on.
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 || ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return 0;
    }
    ::tcflush(fd, TCIOFLUSH);
    State().Fd = fd;
    return 1;
}

int ClosePort(void)
{
    std::lock_guard<std::recursive_mutex> guard(State().Lock);
    CloseFd();
    return 1;
}

int LoggOn(void)
{
    std::lock_guard<std::recursive_mutex> guard(State().Lock);
    if (State().Fd < 0)
        return 0;
    // A silent unit costs about 3 × 300 ms. The short wait covers only the first bytes; after them
    // the usual 1000 ms gap applies. A refusal uses up an attempt, whereas a failed send,
    // including one the hook stopped, ends the log-on.
    for (int attempt = 0; attempt < LogOnAttempts; ++attempt) {
        std::string answer;
        if (!SendBytes("\r"))
            return 0;
        if (ReceiveAnswer(answer, LogOnWaitMs) && !IsRefusal(answer))
            return 1;
    }
    return 0;
}

int Read(const char* command, const char* expected, char* reply, int capacity)
{
    std::lock_guard<std::recursive_mutex> guard(State().Lock);
    Clear(reply, capacity);
    std::string rest;
    if (!reply || capacity < 1 || !AnswerAfter(command, expected, rest))
        return 0;
    // When nothing follows `expected` on its line, the call succeeds with an empty text.
    return Hand(FirstLine(rest), reply, capacity) ? 1 : 0;
}

int ReadAll(const char* command, const char* expected, char* reply, int capacity)
{
    std::lock_guard<std::recursive_mutex> guard(State().Lock);
    Clear(reply, capacity);
    std::string rest;
    if (!reply || capacity < 1 || !AnswerAfter(command, expected, rest))
        return 0;
    rest = rest.substr(0, rest.find(Prompt));
    std::string lines;
    std::size_t start = 0;
    // Empty lines are dropped, so CR LF pairs add nothing: "a\r\n\r\nb\r\n" becomes "a\rb". The
    // std::min turns "not found" into the end of the text for a last line without a line end.
    while (start < rest.size()) {
        const std::size_t end = std::min(rest.find_first_of("\r\n", start), rest.size());
        if (end > start) {
            if (!lines.empty())
                lines += '\r';
            lines += rest.substr(start, end - start);
        }
        start = end + 1;
    }
    return Hand(lines, reply, capacity) ? 1 : 0;
}

int Write(const char* command, const char* second)
{
    std::lock_guard<std::recursive_mutex> guard(State().Lock);
    if (!TextFits(command) || (second && !TextFits(second)))
        return 0;
    std::string answer;
    if (!Exchange(command, answer) || IsRefusal(answer))
        return 0;
    // Sent only after the first command was accepted. A failure here does not undo that command,
    // although the call returns 0.
    if (second && *second && (!Exchange(second, answer) || IsRefusal(answer)))
        return 0;
    return 1;
}

int ReadChar(const char* address, char* reply, int capacity)
{
    return ReadRegister("RM", 'B', address, reply, capacity);
}

int WriteChar(const char* address, const char* value)
{
    return WriteRegister("WM", 'B', address, value);
}

int ReadInt(const char* address, char* reply, int capacity)
{
    return ReadRegister("RM", 'W', address, reply, capacity);
}

int WriteInt(const char* address, const char* value)
{
    return WriteRegister("WM", 'W', address, value);
}

int ReadCharSpace(const char* address, char* reply, int capacity, const char* command)
{
    return ReadRegister(command, 'B', address, reply, capacity);
}

int WriteCharSpace(const char* address, const char* value, const char* command)
{
    return WriteRegister(command, 'B', address, value);
}

int ReadIntSpace(const char* address, char* reply, int capacity, const char* command)
{
    return ReadRegister(command, 'W', address, reply, capacity);
}

int WriteIntSpace(const char* address, const char* value, const char* command)
{
    return WriteRegister(command, 'W', address, value);
}

int ReadIntCmd(const char* address, char* reply, int capacity, const char* command)
{
    return ReadRegister(command, 'W', address, reply, capacity);
}

int WriteIntCmd(const char* address, const char* value, const char* command)
{
    // A value of more than four digits is a 32-bit count (the pulsed input
    // counts).
    const bool wide = value && std::strlen(value) > 4;
    // "1234" goes out with width 'W' and "00012345" with 'L'; nine digits fail the limit of 8 in
    // Register. Leading zeros count, so the text's length picks the width, not its value.
    return WriteRegister(command, wide ? 'L' : 'W', address, value);
}

int ReadFloatCmd(const char* address, char* reply, int capacity, const char* command)
{
    return ReadRegister(command, 'F', address, reply, capacity);
}

int Version(char* major, char* minor, char* description, char* build, int capacity)
{
    // Stops at the first buffer that fails, so earlier ones may already be filled. The description
    // needs a capacity of at least 33.
    const bool ok = Hand("1", major, capacity) && Hand("0", minor, capacity) &&
                    Hand("Wirelane serial link, protocol 1", description, capacity) && Hand("0", build, capacity);
    return ok ? 1 : 0;
}

} // extern "C"
