// A simulated device on a pseudo-terminal pair.
//
// The peer holds the master side; the program under test opens the slave
// path (`SlavePath()`) as its serial port. A reader thread hands every byte
// the program sends to `OnByte` and calls `OnTick` every few milliseconds, so
// a derived peer can answer at once or after a delay. Everything a peer does
// runs under one lock; the observations below can be read from the test
// thread at any time.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvix::peers {

using TPeerClock = std::chrono::steady_clock;

class TPtyPeer
{
public:
    struct TArrival
    {
        char Byte;
        TPeerClock::time_point At;
    };

    // Opens the pair and sets the line raw; throws std::runtime_error when
    // the system has no pseudo-terminal to give.
    TPtyPeer();
    virtual ~TPtyPeer();
    TPtyPeer(const TPtyPeer&) = delete;
    TPtyPeer& operator=(const TPtyPeer&) = delete;

    // The path the program opens, e.g. "/dev/pts/7".
    const std::string& SlavePath() const { return FSlavePath; }

    // Sends bytes to the program (from any thread).
    void Send(const std::string& bytes);

    // Everything the program sent so far, and when each byte arrived.
    std::string Received() const;
    std::vector<TArrival> Arrivals() const;
    void ClearReceived();

    // Polls `condition` (without the peer's lock, so it may call the
    // accessors) until it holds or the time-out passes; answers it.
    static bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

protected:
    // Derived peers start the reader once they are fully built and stop it
    // first thing in their destructor.
    void Start();
    void Stop();

    // Called on the reader thread with the lock held.
    virtual void OnByte(char byte, TPeerClock::time_point at) = 0;
    virtual void OnTick(TPeerClock::time_point /*now*/) {}

    // Sends while the lock is held (from OnByte or OnTick).
    void SendLocked(const std::string& bytes);

    // The baud rate the program set on its side of the line (0 when the line
    // runs at a rate this list does not know).
    int LineSpeed() const;

    mutable std::mutex FLock;

private:
    void Run();

    int FMaster = -1;
    int FSlave = -1; // kept open so the master never sees a hang-up
    std::string FSlavePath;
    std::vector<TArrival> FArrivals;
    std::thread FThread;
    bool FStopping = false;
};

} // namespace tarvix::peers
