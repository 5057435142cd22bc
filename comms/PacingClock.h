// The clock by which the serial dialogues pace what they send: the lines of
// an upload, the characters of a log-on text. The program paces by the
// monotonic clock with real sleeps. A test installs a clock of its own and
// sees the pacing exactly as the dialogue decides it, whatever the load of
// the machine it runs on.
#pragma once

#include "foundation/services/Seam.h"

#include <QtGlobal>

#include <functional>

class TPacingClock
{
public:
    virtual ~TPacingClock();
    // Microseconds on a monotonic clock.
    virtual qint64 NowUs();
    // Sleeps `us` microseconds (nothing for none).
    virtual void SleepUs(qint64 us);
    // Sleeps until the clock reads `deadlineUs` (nothing when it is past).
    virtual void SleepUntilUs(qint64 deadlineUs);
    // The same in slices of at most WaitSliceUs, calling `whileWaiting`
    // between them, so a long pause lets the window's messages through.
    virtual void WaitUntilUs(qint64 deadlineUs, const std::function<void()>& whileWaiting);

    static constexpr qint64 WaitSliceUs = 20000;
};

// Where a test installs its clock (the installer keeps ownership); nullptr,
// the default, stands for the real one.
TSeam<TPacingClock*>& PacingClockSeam();
// The installed clock, or the real one.
TPacingClock& PacingClock();
