#include "comms/threads/ThreadBase.h"

#include <QCoreApplication>
#include <QEvent>

#include <array>
#include <condition_variable>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#include <sanitizer/tsan_interface.h>
#define TARVIX_THREAD_CHECKER 1
#endif
#endif

namespace {

// One call from a worker into the window thread.
struct TWindowCall
{
    const std::function<void()>* Call = nullptr;
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    std::exception_ptr Failure;
};

// Tells a thread checker that what was written before the event was posted
// is seen by the thread that receives it.
void AnnotateHandOver([[maybe_unused]] void* event)
{
#ifdef TARVIX_THREAD_CHECKER
    __tsan_release(event);
#endif
}

void AnnotateTakeOver([[maybe_unused]] void* event)
{
#ifdef TARVIX_THREAD_CHECKER
    __tsan_acquire(event);
#endif
}

class TWindowCallEvent : public QEvent
{
public:
    static QEvent::Type EventType()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    explicit TWindowCallEvent(std::shared_ptr<TWindowCall> call) : QEvent(EventType()), FCall(std::move(call)) {}

    void Run()
    {
        std::exception_ptr failure;
        try {
            (*FCall->Call)();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(FCall->Lock);
        FCall->Failure = failure;
        FCall->Finished = true;
        FCall->Done.notify_one();
    }

private:
    std::shared_ptr<TWindowCall> FCall;
};

// Receives the calls in the window thread.
class TWindowCallReceiver : public QObject
{
public:
    bool event(QEvent* event) override
    {
        AnnotateTakeOver(event);
        if (event->type() != TWindowCallEvent::EventType())
            return QObject::event(event);
        static_cast<TWindowCallEvent*>(event)->Run();
        return true;
    }
};

// Made in the window thread by the first worker's constructor.
TWindowCallReceiver& WindowCallReceiver()
{
    static TWindowCallReceiver* receiver = [] {
        auto* made = new TWindowCallReceiver;
        if (QCoreApplication* application = QCoreApplication::instance()) {
            made->moveToThread(application->thread());
            made->setParent(application);
        }
        return made;
    }();
    return *receiver;
}

} // namespace

QString ThreadStateLabel(int state)
{
    static const std::array<const char*, 7> Labels = {"",          "Running", "Continue", "Cancel",
                                                      "Cancelled", "Failed",  "Finished"};
    if (state < 0 || state >= int(Labels.size()))
        return QString();
    return QString::fromLatin1(Labels[state]);
}

// ---- TThreadStatus ------------------------------------------------------------------------

QString TThreadStatus::GetStatusText() const
{
    std::shared_lock lock(FLock);
    return FStatusText;
}

QString TThreadStatus::GetProgressText() const
{
    std::shared_lock lock(FLock);
    return FProgressText;
}

int TThreadStatus::GetState() const
{
    std::shared_lock lock(FLock);
    return FState;
}

int TThreadStatus::GetStep() const
{
    std::shared_lock lock(FLock);
    return FStep;
}

int TThreadStatus::GetProgressTotal() const
{
    std::shared_lock lock(FLock);
    return FProgressTotal;
}

// ---- TThreadBase --------------------------------------------------------------------------

TThreadBase::TThreadBase() : FStatus(std::make_shared<TThreadStatus>())
{
    WindowCallReceiver();
    // `finished` comes from the worker; the handler runs in this object's
    // (the window) thread.
    connect(this, &QThread::finished, this, [this] {
        const TThreadEvent handler = ReadEvent(FOnTerminate);
        if (handler)
            handler(this);
    });
}

TThreadBase::~TThreadBase()
{
    TerminateAndWait();
}

void TThreadBase::TerminateAndWait()
{
    Terminate();
    if (QThread::currentThread() == this)
        return;
    // The worker may be waiting for a call into this thread: keep letting
    // those through until it has ended. Every wait of a worker is bounded.
    while (!wait(QDeadlineTimer(30)))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
}

void TThreadBase::SetOnStatusChange(TThreadEvent handler)
{
    WriteEvent(FOnStatusChange, std::move(handler));
}

void TThreadBase::SetOnProgressChange(TThreadEvent handler)
{
    WriteEvent(FOnProgressChange, std::move(handler));
}

void TThreadBase::SetOnTerminate(TThreadEvent handler)
{
    WriteEvent(FOnTerminate, std::move(handler));
}

void TThreadBase::SetState(int state, const QString& text, int step)
{
    {
        std::unique_lock lock(FStatus->FLock);
        FStatus->FProgressTotal = 0;
        FStatus->FProgressText.clear();
        if (step >= 0)
            FStatus->FStep = step;
        FStatus->FState = state;
        FStatus->FStatusText = text;
    }
    Notify(FOnStatusChange);
}

void TThreadBase::NextState(int state, const QString& text)
{
    {
        std::unique_lock lock(FStatus->FLock);
        FStatus->FProgressTotal = 0;
        FStatus->FProgressText.clear();
        ++FStatus->FStep;
        FStatus->FState = state;
        FStatus->FStatusText = text;
    }
    Notify(FOnStatusChange);
}

void TThreadBase::AddProgress(const QString& text, int increment)
{
    {
        std::unique_lock lock(FStatus->FLock);
        FStatus->FProgressTotal += increment;
        FStatus->FProgressText = text;
    }
    Notify(FOnProgressChange);
}

void TThreadBase::SetTextLocked(const QString& value, QString& target)
{
    std::unique_lock lock(FStatus->FLock);
    target = value;
}

void TThreadBase::Notify(const TThreadEvent& event)
{
    const TThreadEvent handler = ReadEvent(event);
    if (handler)
        RunInWindowThread([&] { handler(this); });
}

bool TThreadBase::InputQuerySync(const QString& caption, const QString& prompt, QString& value, bool password)
{
    bool result = false;
    QString entered;
    RunInWindowThread([&] { result = Prompt().InputQuery(caption, prompt, entered, password); });
    value = entered;
    return result;
}

int TThreadBase::MessageDlgSync(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    int result = mrNone;
    RunInWindowThread([&] { result = Prompt().MessageDlg(message, type, buttons); });
    return result;
}

void TThreadBase::CallInWindowThread(const TThreadEvent& callback)
{
    const TThreadEvent handler = ReadEvent(callback);
    if (handler)
        RunInWindowThread([&] { handler(this); });
}

void TThreadBase::CallInWindowThreadWithResult(bool& result, const TThreadResultEvent& callback)
{
    const TThreadResultEvent handler = ReadEvent(callback);
    if (!handler)
        return;
    bool answer = false;
    RunInWindowThread([&] { handler(this, answer); });
    result = answer;
}

void TThreadBase::RunInWindowThread(const std::function<void()>& call)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        call();
        return;
    }
    // The window thread runs the call from its message loop while this
    // thread waits for it, as a blocking queued call does. The call travels
    // as an event of our own, and its end and exception come back through a
    // mutex and condition of our own, so that thread checkers see every
    // hand-over (Qt's event queue itself is not instrumented).
    const auto state = std::make_shared<TWindowCall>();
    state->Call = &call;
    auto* event = new TWindowCallEvent(state);
    AnnotateHandOver(event);
    QCoreApplication::postEvent(&WindowCallReceiver(), event);
    std::unique_lock lock(state->Lock);
    state->Done.wait(lock, [&] { return state->Finished; });
    if (state->Failure)
        std::rethrow_exception(state->Failure);
}

void TThreadBase::run()
{
    Execute();
}
