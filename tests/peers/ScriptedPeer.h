// A plain serial peer for tests of the port classes: it can echo every byte
// it receives and answer fixed texts when what it received so far ends with
// a trigger text. Anything else a test sends itself with Send().
#pragma once

#include "peers/PtyPeer.h"

#include <string>
#include <utility>
#include <vector>

namespace tarvix::peers {

class TScriptedPeer : public TPtyPeer
{
public:
    TScriptedPeer() { Start(); }
    ~TScriptedPeer() override { Stop(); }

    void SetEcho(bool echo)
    {
        std::lock_guard<std::mutex> guard(FLock);
        FEcho = echo;
    }
    // After each received byte: when the bytes received so far end with
    // `trigger`, `reply` goes out (after the echo of that byte).
    void ReplyTo(const std::string& trigger, const std::string& reply)
    {
        std::lock_guard<std::mutex> guard(FLock);
        FRules.emplace_back(trigger, reply);
    }

protected:
    void OnByte(char byte, TPeerClock::time_point /*at*/) override
    {
        if (FEcho)
            SendLocked(std::string(1, byte));
        FSoFar.push_back(byte);
        for (const auto& [trigger, reply] : FRules)
            if (FSoFar.size() >= trigger.size() &&
                FSoFar.compare(FSoFar.size() - trigger.size(), trigger.size(), trigger) == 0)
                SendLocked(reply);
    }

private:
    bool FEcho = false;
    std::string FSoFar;
    std::vector<std::pair<std::string, std::string>> FRules;
};

} // namespace tarvix::peers
