/*
 * Paces by absolute deadlines on a steady clock, so changes to the system time do not disturb a
 * wait, and lets an installed clock replace the real one.
 */
#include "comms/PacingClock.h"

#include <QThread>

#include <algorithm>
#include <chrono>

TPacingClock::~TPacingClock() = default;

qint64 TPacingClock::NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TPacingClock::SleepUs(qint64 us)
{
    if (us > 0)
        QThread::usleep(static_cast<unsigned long>(us));
}

void TPacingClock::SleepUntilUs(qint64 deadlineUs)
{
    // A sleep may end a little early on some systems: look again.
    for (qint64 left = deadlineUs - NowUs(); left > 0; left = deadlineUs - NowUs())
        SleepUs(left);
}

void TPacingClock::WaitUntilUs(qint64 deadlineUs, const std::function<void()>& whileWaiting)
{
    for (qint64 left = deadlineUs - NowUs(); left > 0; left = deadlineUs - NowUs()) {
        SleepUs(std::min(left, WaitSliceUs));
        // The clock is read again so that no callback starts after the deadline. With 50000 us to
        // wait, the slices are about 20000, 20000 and 10000, with two callbacks.
        if (whileWaiting && NowUs() < deadlineUs)
            whileWaiting();
    }
}

TSeam<TPacingClock*>& PacingClockSeam()
{
    static TSeam<TPacingClock*> seam;
    return seam;
}

TPacingClock& PacingClock()
{
    static TPacingClock real;
    // Looked up on each call, so a newly installed clock takes effect at once.
    TPacingClock* installed = PacingClockSeam().Get();
    return installed != nullptr ? *installed : real;
}
