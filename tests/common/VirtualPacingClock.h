// A pacing clock for tests of the serial dialogues (only for tests that link
// the communications library). It never sleeps: its time moves when the
// dialogue sleeps, and by `LookCostUs` after every look, as if the work that
// follows a look took that long. It keeps every look and every sleep, so a
// test sees the pacing exactly as the dialogue decides it, whatever the load
// of the machine.
#pragma once

#include "comms/PacingClock.h"

#include <vector>

namespace tarvix::test {

class TVirtualPacingClock : public TPacingClock
{
public:
    TVirtualPacingClock() : FInstall(PacingClockSeam(), this) {}
    TVirtualPacingClock(const TVirtualPacingClock&) = delete;
    TVirtualPacingClock& operator=(const TVirtualPacingClock&) = delete;

    qint64 NowUs() override
    {
        const qint64 now = FNowUs;
        Looks.push_back(now);
        FNowUs += LookCostUs;
        return now;
    }
    void SleepUs(qint64 us) override
    {
        if (us <= 0)
            return;
        Sleeps.push_back(us);
        FNowUs += us;
    }
    void SleepUntilUs(qint64 deadlineUs) override { SleepUs(deadlineUs - FNowUs); }
    // One sleep, as SleepUntilUs: the pacing a test sees is the dialogue's
    // decision, not the slices of the real clock.
    void WaitUntilUs(qint64 deadlineUs, const std::function<void()>&) override { SleepUntilUs(deadlineUs); }

    // The clock's time, without counting as a look.
    qint64 TimeUs() const { return FNowUs; }

    qint64 LookCostUs = 0;
    std::vector<qint64> Looks;
    std::vector<qint64> Sleeps;

private:
    TScopedInstall<TPacingClock*> FInstall;
    qint64 FNowUs = 1000000;
};

} // namespace tarvix::test
