// The clock by which the serial dialogues pace what they send: the lines of
// an upload, the characters of a log-on text. The program paces by the
// monotonic clock with real sleeps. A test installs a clock of its own and
// sees the pacing exactly as the dialogue decides it, whatever the load of
// the machine it runs on.
#pragma once

#include <QtGlobal>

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
};

// The installed clock; the real one until a test installs its own.
TPacingClock& PacingClock();
// Installs a clock (the caller keeps ownership); nullptr restores the real
// one. Answers the previous one.
TPacingClock* InstallPacingClock(TPacingClock* clock);
