#include "comms/threads/ThreadBase.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <array>
#include <mutex>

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
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        application,
        [&] {
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void TThreadBase::run()
{
    Execute();
}
