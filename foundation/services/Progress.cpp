/*
 * Keeps the state of a long operation and turns a recorded cancel request into ECancelProgress.
 * Steps change the state, call the drawing hooks and then check for Cancel; waits let messages
 * through at a limited rate instead. RunWorker brackets a whole operation and swallows the cancel.
 */
#include "foundation/services/Progress.h"

#include "foundation/services/Prompt.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

TProgress::TProgress() = default;
TProgress::~TProgress() = default;

void TProgress::Reset()
{
    FStepsDone = 0;
    FStepCount = 0;
    FSubText.clear();
    FPosition = 0;
    FCancelRequested = false;
    if (!FShowing) {
        FShowing = true;
        DoShow();
    }
    DoUpdate();
}

void TProgress::ResetSteps(int stepCount)
{
    Reset();
    // Set after Reset, which zeroes the count.
    FStepCount = stepCount;
}

void TProgress::RaiseCancel()
{
    // Cleared before the throw, or the next check would raise the same request again.
    FCancelRequested = false;
    throw ECancelProgress();
}

bool TProgress::InWaitingThread() const
{
    // The thread first: the state below is the window thread's.
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread() && !FPumping;
}

bool TProgress::PumpWhileWaiting()
{
    if (!InWaitingThread() || !FShowing)
        return false;
    // Too soon to pump again, but still true, so that the callers act on a Cancel already
    // recorded.
    if (FLastPump.isValid() && FLastPump.elapsed() < WaitSliceMs)
        return true;
    FPumping = true;
    // Runs even when a handler throws, or FPumping would stay set and disable later waits. The
    // slice is timed from the end of the pump, so slow handlers do not cause pumping back to back.
    const auto done = qScopeGuard([this] {
        FPumping = false;
        FLastPump.start();
    });
    DoLetMessagesThrough();
    return true;
}

void TProgress::Waiting()
{
    // Asked after the messages: what they ran may have closed the display.
    if (PumpWhileWaiting() && FCancelRequested && FShowing)
        RaiseCancel();
}

bool TProgress::WaitingCancelled()
{
    return PumpWhileWaiting() && FCancelRequested && FShowing;
}

void TProgress::StepIt()
{
    if (FStepCount <= 0) {
        MoveTo(FPosition + 1);
        CheckCancel();
        return;
    }
    ++FStepsDone;
    // Halves round to even, as the bar always did. The comparison is with
    // the unbounded percentage: an operation that overran its step count
    // keeps checking Cancel while the bar stays full.
    const double exact = static_cast<double>(FStepsDone) * 100.0 / FStepCount;
    // With 200 steps, step 1 gives 0.5, which rounds to 0, so nothing is drawn or checked; step 3
    // gives 1.5 and moves the bar to 2. The cap keeps the conversion to int in range.
    const int position = static_cast<int>(std::nearbyint(std::min(exact, double(std::numeric_limits<int>::max()))));
    if (position == FPosition)
        return;
    MoveTo(position);
    CheckCancel();
}

void TProgress::StepBy(int amount)
{
    MoveTo(FPosition + amount);
    CheckCancel();
}

void TProgress::StepMainText(const QString& text)
{
    FMainText = text;
    DoUpdate();
    StepIt();
}

void TProgress::StepSubText(const QString& text)
{
    FSubText = text;
    DoUpdate();
    StepIt();
}

void TProgress::SetMainText(const QString& text)
{
    FMainText = text;
    DoUpdate();
}

void TProgress::SetSubText(const QString& text)
{
    FSubText = text;
    DoUpdate();
}

void TProgress::SetTexts(const QString& mainText, const QString& subText)
{
    FMainText = mainText;
    FSubText = subText;
    DoUpdate();
    CheckCancel();
}

void TProgress::CloseIfShowing()
{
    if (FShowing) {
        // Cleared before the hook, so a nested call made from DoClose does nothing.
        FShowing = false;
        DoClose();
    }
}

void TProgress::DoShowError(const QString& message)
{
    ShowError(message);
}

void TProgress::RunWorker(const std::function<void()>& worker)
{
    // The destructor closes the display, lets its messages through and only then ends the run,
    // also when an exception of another type passes through.
    struct TRunGuard
    {
        TProgress& Self;
        explicit TRunGuard(TProgress& self) : Self(self) { Self.DoBeginRun(); }
        ~TRunGuard()
        {
            Self.CloseIfShowing();
            Self.DoProcessEvents();
            Self.DoEndRun();
        }
    };
    QString error;
    bool failed = false;
    {
        TRunGuard guard(*this);
        Reset();
        try {
            worker();
        } catch (const ECancelProgress&) {
            FCancelRequested = false;
        } catch (const Exception& e) {
            failed = true;
            error = e.Message();
        }
    }
    // Shown outside the guard's block, so the display is closed and DoEndRun has run before the
    // message appears.
    if (failed)
        DoShowError(error);
}

namespace {
TProgress& Windowless()
{
    static TProgress progress;
    return progress;
}
} // namespace

TSeam<TProgress*>& ProgressSeam()
{
    static TSeam<TProgress*> seam;
    return seam;
}

TProgress& TheProgress()
{
    TProgress* installed = ProgressSeam().Get();
    return installed ? *installed : Windowless();
}
