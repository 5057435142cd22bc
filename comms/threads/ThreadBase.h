// The base of the program's worker threads.
//
// A worker keeps its state, step counter, status text and progress text in a
// status record that the window thread reads through the same lock; the
// record is shared, so a reader that holds it (StatusHandle) can still read
// the last texts after the thread object is gone. Everything that must happen
// in the window thread (status and progress notifications, dialogs,
// callbacks of the caller) runs there through a blocking call; an exception
// raised by such a call reaches the worker and is raised there again.
//
// Use: create it in the window thread (it does not run yet), set its events,
// then Resume. Terminate asks it to stop: every wait of a worker looks at
// Terminated. The destructor asks it to stop and waits for it, letting the
// window thread's calls through meanwhile.
#pragma once

#include "foundation/services/Prompt.h"

#include <QString>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <shared_mutex>

// States of a worker, with their labels.
enum TThreadState : quint8
{
    tsNone = 0,
    tsRunning = 1,
    tsContinue = 2,
    tsCancel = 3,
    tsCancelled = 4,
    tsFailed = 5,
    tsFinished = 6,
};
// "Running", "Continue", ... ; empty for 0 and unknown values.
QString ThreadStateLabel(int state);

// The status of a worker, guarded by its lock. Subclasses keep further status
// fields under the same lock (Lock()).
class TThreadStatus
{
public:
    QString GetStatusText() const;
    QString GetProgressText() const;
    int GetState() const;
    int GetStep() const;
    int GetProgressTotal() const;

    std::shared_mutex& Lock() const { return FLock; }

private:
    friend class TThreadBase;
    mutable std::shared_mutex FLock;
    int FStep = 0;
    int FProgressTotal = 0;
    int FState = tsNone;
    QString FStatusText;
    QString FProgressText;
};

class TThreadBase : public QThread
{
public:
    using TThreadEvent = std::function<void(TThreadBase* thread)>;
    using TThreadResultEvent = std::function<void(TThreadBase* thread, bool& result)>;

    // Created in the window thread; it runs only after Resume.
    TThreadBase();
    // Asks the thread to stop and waits for its end (see TerminateAndWait).
    ~TThreadBase() override;

    void Resume() { start(); }
    void Terminate() { requestInterruption(); }
    bool Terminated() const { return isInterruptionRequested(); }
    // The thread has ended (or never ran and was not started).
    bool IsFinished() const { return isFinished(); }
    // Terminate, then wait until the thread has ended, letting pending window
    // messages (and so the thread's blocking calls) through. Window thread.
    void TerminateAndWait();

    // Events, set by the owner before Resume; they run in the window thread.
    void SetOnStatusChange(TThreadEvent handler);
    void SetOnProgressChange(TThreadEvent handler);
    // After the thread has ended (from the window thread's message loop).
    void SetOnTerminate(TThreadEvent handler);

    // ---- Status --------------------------------------------------------------------
    // Progress total and text cleared, step := `step` unless it is -1, state
    // and text set; then the status-change notification.
    void SetState(int state, const QString& text, int step);
    // The same with the step increased by one.
    void NextState(int state, const QString& text);
    // Progress total increased, progress text set; then the progress-change
    // notification.
    void AddProgress(const QString& text, int increment);

    QString GetStatusText() const { return FStatus->GetStatusText(); }
    QString GetProgressText() const { return FStatus->GetProgressText(); }
    int GetState() const { return FStatus->GetState(); }
    int GetStep() const { return FStatus->GetStep(); }
    int GetProgressTotal() const { return FStatus->GetProgressTotal(); }
    // The status record, readable after the thread object is gone.
    std::shared_ptr<const TThreadStatus> StatusHandle() const { return FStatus; }

    // ---- Calls into the window thread ------------------------------------------------
    // The input query; the entry starts empty. `password` masks the entry.
    bool InputQuerySync(const QString& caption, const QString& prompt, QString& value, bool password = false);
    // The message dialog; its result (mrOk 1, mrCancel 2, mrYes 6, mrNo 7).
    int MessageDlgSync(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
    // Runs the callback (when set) in the window thread and waits; its
    // exception is raised here.
    void CallInWindowThread(const TThreadEvent& callback);
    // The same with a Boolean that starts false and is copied into `result`;
    // without a callback `result` keeps its value.
    void CallInWindowThreadWithResult(bool& result, const TThreadResultEvent& callback);
    // Runs any function in the window thread (from its message loop) and
    // waits; its exception is raised in the caller. Runs at once when called
    // in the window thread.
    static void RunInWindowThread(const std::function<void()>& call);

protected:
    // The worker's body.
    virtual void Execute() = 0;

    // The status lock, for the status fields that subclasses add.
    std::shared_mutex& StatusLock() const { return FStatus->Lock(); }
    // Assigns a status text field under the status lock.
    void SetTextLocked(const QString& value, QString& target);
    // Runs the event (when set) in the window thread; the copy is taken under
    // the event lock, the call is made outside it.
    void Notify(const TThreadEvent& event);
    // Reads an event (or callback) under the event lock.
    template <class T> T ReadEvent(const T& event) const
    {
        std::shared_lock lock(FEventLock);
        return event;
    }
    // Stores an event (or callback) under the event lock.
    template <class T> void WriteEvent(T& event, T handler)
    {
        std::unique_lock lock(FEventLock);
        event = std::move(handler);
    }

private:
    void run() final;

    std::shared_ptr<TThreadStatus> FStatus;
    mutable std::shared_mutex FEventLock;
    TThreadEvent FOnStatusChange;
    TThreadEvent FOnProgressChange;
    TThreadEvent FOnTerminate;
};
