// Progress of long operations that run in the window thread.
//
// `TProgress` keeps the state of the program's one progress display: main
// and sub text, a bar of 0..100, the step count that makes 100 % and the
// user's cancel request. The progress form derives from it and only draws;
// model code reaches the installed one through `TheProgress()` and never
// includes a widget header. Cancelling is cooperative: the next step or
// `CheckCancel` after the request raises the silent `ECancelProgress`.
#pragma once

#include "foundation/core/Exceptions.h"
#include "foundation/services/Seam.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>

class TProgress
{
public:
    TProgress();
    virtual ~TProgress();

    // Steps done := 0, step count := 0, sub text cleared, bar 0, cancel
    // request cleared; shows the display when it is not showing. The main
    // text stays.
    void Reset();
    // Reset, then set the number of steps that make 100 %.
    void ResetSteps(int stepCount);
    // Lets pending window messages through; raises ECancelProgress (and
    // clears the request) once Cancel was requested.
    void CheckCancel()
    {
        DoProcessEvents();
        if (FCancelRequested)
            RaiseCancel();
    }
    // One step: with a step count, the bar moves to round(done / count × 100)
    // (halves to even, at most 100) and the cancel check runs only when that
    // percentage differs from the bar's position, so steps beyond the count
    // still check; without a step count, the bar moves by one.
    void StepIt();
    void StepBy(int amount);
    void StepMainText(const QString& text);
    void StepSubText(const QString& text);
    // The bar to the position (within 0..100), then the cancel check.
    void SetPosition(int position)
    {
        MoveTo(position);
        CheckCancel();
    }
    // Texts only: no step, no cancel check.
    void SetMainText(const QString& text);
    void SetSubText(const QString& text);
    // Both texts, then the cancel check.
    void SetTexts(const QString& mainText, const QString& subText);
    void CloseIfShowing();
    void RequestCancel() { FCancelRequested = true; }
    // Lets pending window messages through while an operation waits (a
    // press of Cancel is only recorded; the next cancel check acts on it).
    void LetMessagesThrough() { DoLetMessagesThrough(); }

    // An operation shown on the display waits on a peer (a reply on the
    // line, a driver library's answer): called from inside the wait, at
    // least every WaitSliceMs. At most every WaitSliceMs the display paints
    // and takes the user's clicks; once Cancel was pressed the wait ends
    // with ECancelProgress. Outside an operation (the display not showing),
    // outside the window thread, or inside an event handler that such a
    // wait let run, it does nothing: a worker thread or a window's own
    // exchange waits as before.
    void Waiting();
    // The same for a wait that must not raise (a wait inside a library
    // call): true once Cancel was pressed, so that the wait gives up; the
    // request stays for the caller, who raises ECancelProgress when the call
    // returned (see RaiseIfCancelled).
    bool WaitingCancelled();
    // After a call whose waits may have given up for Cancel: raises
    // ECancelProgress (and clears the request) when Cancel is pending while
    // an operation shows, with no window messages let through.
    void RaiseIfCancelled()
    {
        if (InWaitingThread() && FCancelRequested && FShowing)
            RaiseCancel();
    }
    static constexpr int WaitSliceMs = 40;

    // Runs an operation under the display: Reset, the operation, close; a
    // cancel ends silently, any other `Exception` is shown once as an error
    // after the display closed. Anything else passes on.
    void RunWorker(const std::function<void()>& worker);

    bool IsShowing() const { return FShowing; }
    bool IsCancelRequested() const { return FCancelRequested; }
    int Position() const { return FPosition; }
    const QString& MainText() const { return FMainText; }
    const QString& SubText() const { return FSubText; }
    int StepCount() const { return FStepCount; }
    int StepsDone() const { return FStepsDone; }
    // Callers that nest an operation save and restore the counters.
    void SetStepCount(int stepCount) { FStepCount = stepCount; }
    void SetStepsDone(int stepsDone) { FStepsDone = stepsDone; }

    static constexpr int MaxPosition = 100;

protected:
    // Hooks for the form that draws the state.
    virtual void DoShow() {}
    virtual void DoClose() {}
    virtual void DoUpdate() {}                                 // texts or position changed: repaint
    virtual void DoProcessEvents() {}                          // let pending window messages through
    virtual void DoLetMessagesThrough() { DoProcessEvents(); } // the same, while an operation waits
    virtual void DoBeginRun() {}                               // RunWorker starts (e.g. disable other windows)
    virtual void DoEndRun() {}                                 // RunWorker ends
    virtual void DoShowError(const QString& message);

private:
    void MoveTo(int position)
    {
        FPosition = qBound(0, position, MaxPosition);
        DoUpdate();
    }
    // Clears the cancel request and raises ECancelProgress.
    [[noreturn]] void RaiseCancel();
    // The window thread, and no wait of an operation is letting messages
    // through already.
    bool InWaitingThread() const;
    // Lets messages through when the last time was WaitSliceMs ago; false
    // when the wait is none of an operation shown here.
    bool PumpWhileWaiting();

    QString FMainText = QStringLiteral("Loading");
    QString FSubText = QStringLiteral("idle");
    int FPosition = 0;
    int FStepCount = 0;
    int FStepsDone = 0;
    bool FCancelRequested = false;
    bool FShowing = false;
    // Messages are being let through for a wait (guards re-entry).
    bool FPumping = false;
    // When messages were last let through for a wait.
    QElapsedTimer FLastPump;
};

// Where the progress display is installed (the installer keeps ownership);
// nullptr, the default, stands for a windowless one.
TSeam<TProgress*>& ProgressSeam();
// The installed progress display, or the windowless one.
TProgress& TheProgress();
