/*
 * Simulates a serial device on the master side of a pseudo-terminal. Start launches a reader
 * thread whose loop polls the master, stores what arrived with a time, passes it to OnByte and
 * then calls OnTick. FLock guards the arrivals and the stop flag and is held during both
 * callbacks, so code in them sends through SendLocked, not Send. A derived class calls Stop in its
 * own destructor, because the loop calls its virtual methods.
 */
#include "peers/PtyPeer.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tarvix::peers {

namespace {
constexpr int TickMs = 2;
constexpr int WriteWaitMs = 500;
} // namespace

TPtyPeer::TPtyPeer()
{
    char name[256] = {};
    if (::openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    FSlavePath = name;
    // A raw line: no echo, no line editing, no CR/LF translation, whatever
    // the program does before it sets the line up itself.
    termios tio;
    ::tcgetattr(FSlave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(FSlave, TCSANOW, &tio);
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    ::fcntl(FMaster, F_SETFD, FD_CLOEXEC);
    ::fcntl(FSlave, F_SETFD, FD_CLOEXEC);
}

TPtyPeer::~TPtyPeer()
{
    // Does nothing more if the derived class has already joined the reader. The descriptors may
    // close only once that thread has ended.
    Stop();
    ::close(FMaster);
    ::close(FSlave);
}

void TPtyPeer::Start()
{
    std::lock_guard<std::mutex> guard(FLock);
    // Start does nothing while a reader exists; after Stop the thread is no longer joinable, so
    // the peer can start again.
    if (FThread.joinable())
        return;
    FStopping = false;
    FThread = std::thread([this] { Run(); });
}

void TPtyPeer::Stop()
{
    {
        std::lock_guard<std::mutex> guard(FLock);
        FStopping = true;
    }
    // The lock is released before the join because Run must take it to see the flag; joining with
    // it held would wait forever.
    if (FThread.joinable())
        FThread.join();
}

void TPtyPeer::Run()
{
    for (;;) {
        pollfd p{FMaster, POLLIN, 0};
        const int ready = ::poll(&p, 1, TickMs);
        char buffer[512];
        ssize_t count = 0;
        if (ready > 0 && (p.revents & POLLIN))
            count = ::read(FMaster, buffer, sizeof buffer);
        // One time serves the whole chunk of up to 512 bytes, taken before the wait for the lock
        // so that a busy lock does not shift it.
        const auto now = TPeerClock::now();
        std::lock_guard<std::mutex> guard(FLock);
        if (FStopping)
            return;
        for (ssize_t i = 0; i < count; ++i) {
            FArrivals.push_back({buffer[i], now});
            OnByte(buffer[i], now);
        }
        OnTick(now);
    }
}

void TPtyPeer::Send(const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(FLock);
    SendLocked(bytes);
}

void TPtyPeer::SendLocked(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(FMaster, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        // The master is non-blocking, so a full buffer gives EAGAIN; each wait for room lasts at
        // most 500 ms, with FLock held.
        pollfd p{FMaster, POLLOUT, 0};
        if (::poll(&p, 1, WriteWaitMs) <= 0)
            return; // the program stopped reading: drop the rest
    }
}

int TPtyPeer::LineSpeed() const
{
    // The settings belong to the terminal, not to one descriptor, so FSlave shows the rate the
    // program set through its own.
    termios tio;
    if (::tcgetattr(FSlave, &tio) != 0)
        return 0;
    switch (::cfgetospeed(&tio)) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

std::string TPtyPeer::Received() const
{
    std::lock_guard<std::mutex> guard(FLock);
    std::string text;
    text.reserve(FArrivals.size());
    for (const TArrival& arrival : FArrivals)
        text.push_back(arrival.Byte);
    return text;
}

std::vector<TPtyPeer::TArrival> TPtyPeer::Arrivals() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FArrivals;
}

void TPtyPeer::ClearReceived()
{
    std::lock_guard<std::mutex> guard(FLock);
    FArrivals.clear();
}

bool TPtyPeer::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = TPeerClock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (TPeerClock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(TickMs));
    }
}

} // namespace tarvix::peers
