/*
 * Gives the derived flows their building blocks for talking to a unit over telnet and FTP, and
 * runs the flow that the mode selects. Telnet bytes go from the socket's callback into FQueue;
 * ProcessQueue moves them on to FReply, where the waits search for prompts. Calls to the socket go
 * the other way, through RunInWindowThread. A telnet login has to succeed before FTP is used,
 * because FtpConnect logs in with the name and password that LoginAttempt stored. State for the
 * window thread is kept in fields under the status lock, and Execute turns a failure into a final
 * state and closes both connections.
 */
#include "comms/n8/CommsThread.h"

#include "comms/n8/TelnetSocket.h"
#include "foundation/core/Exceptions.h"
#include "foundation/text/TerminalText.h"

#include <QCoreApplication>

#include <array>
#include <mutex>

namespace {

// The pause between two looks at the queue and the connection. A wait can therefore overrun its
// deadline, or notice a cancel late, by about this long.
constexpr int PollStepMs = 30;
// FTP progress reaches the window at most this often (and at each state).
constexpr int FtpProgressIntervalMs = 100;

// Gives -1 for an empty list.
int LastIndex(const QStringList& list)
{
    return int(list.size()) - 1;
}

// The shell prompt the text ends with, or -1.
int EndingPrompt(const QString& text, const QStringList& prompts)
{
    // Every text ends with an empty string, so an empty prompt has to be skipped or it would match
    // at once.
    for (int i = 0; i < prompts.size(); ++i)
        if (!prompts[i].isEmpty() && text.endsWith(prompts[i], Qt::CaseInsensitive))
            return i;
    return -1;
}

} // namespace

QString FtpStateLabel(int state)
{
    // Indexed by TFtpState, so the order must follow the enum: 6 (fsDone) gives "Done", while 7 or
    // -1 gives an empty text.
    static const std::array<const char*, 7> Labels = {
        "", "", "Connecting", "File size", "Reading file", "Writing file", "Done",
    };
    return state >= 0 && state < int(Labels.size()) ? QString::fromLatin1(Labels[state]) : QString();
}

QString TelnetStateLabel(int state)
{
    // Indexed by TTelnetState, one entry for each value from 0 to 11; a state added to the enum
    // needs its label at the same position. The two empty entries are tnNone and tnStarted.
    static const std::array<const char*, 12> Labels = {
        "",
        "",
        "Connecting",
        "Wait for username prompt",
        "Username",
        "Wait for password prompt",
        "Password",
        "Wait for prompt",
        "Failed",
        "Timed out",
        "Disconnected",
        "Done",
    };
    return state >= 0 && state < int(Labels.size()) ? QString::fromLatin1(Labels[state]) : QString();
}

// ---- Construction ----------------------------------------------------------------------------

TCommsThread::TCommsThread(TMode mode, QObject* owner, IN8TransferUnit* unit, IN8TransferUnit* confirmUnit,
                           QByteArray* stream, const QString& remoteFile, const TLoginParams& params)
    : FOwner(owner), FUnit(unit), FConfirmUnit(confirmUnit), FStream(stream), FLoginParams(params), FMode(mode)
{
    // The separate argument replaces whatever path the parameters carried; FtpGet and FtpPut read
    // only this field.
    FLoginParams.RemoteFile = remoteFile;
    // LoginAttempt moves through the list as candidates are refused, so the thread does that on a
    // clone and leaves the caller's list alone. Without a list it starts with a new one.
    FLoginList = params.LoginList ? params.LoginList->Clone() : std::make_unique<TLoginList>();
    // The copied parameters still hold the caller's pointer; this turns it to the clone that the
    // thread owns.
    FLoginParams.LoginList = FLoginList.get();

    FTelnet = std::make_unique<TTelnetSocket>();
    FTelnet->SetConnectTimeoutMs(FLoginParams.Timeouts.ConnectMs);
    // Window thread: each received chunk becomes a telnet data message.
    FTelnet->OnData = [this](const QByteArray& data) { FQueue.PushText(MessageTelnetData, QString::fromLatin1(data)); };

    FFtp.SetHost(FLoginParams.FtpHost, FLoginParams.FtpPort);
    FFtp.SetTimeouts(FLoginParams.Timeouts.Ftp);
    // A false answer stops the running request, which is how a cancel reaches a transfer that is
    // under way.
    FFtp.OnIdle = [this] { return !Terminated(); };
    FFtp.OnProgress = [this](qint64 count) { NotifyFtpProgress(count, false); };

    // Both modes first ask the user and later process the configuration, but with different
    // callbacks. Only writing changes the unit, so only that mode asks about a reset.
    if (mode == ModeRead) {
        OnQueryDevice = [this](TThreadBase*) { ConfirmLoad(); };
        OnProcessConfiguration = [this](TThreadBase*) { LoadReceivedConfiguration(); };
    } else {
        OnQueryDevice = [this](TThreadBase*) { ConfirmUpdate(); };
        OnProcessConfiguration = [this](TThreadBase*) { MergeUnitConfiguration(); };
        OnConfirmReset = [this](TThreadBase*, bool& result) { AskReset(result); };
    }
}

TCommsThread::~TCommsThread()
{
    // The worker uses the members below: it must have ended first.
    TerminateAndWait();
}

void TCommsThread::Execute()
{
    // Anything a flow raises ends here as the thread state tsFailed with the exception's text.
    try {
        if (FMode == ModeRead)
            ReadUnitConfiguration();
        else
            WriteUnitConfiguration();
    } catch (const std::exception& error) {
        NextState(tsFailed, ExceptionText(error));
    }
    // A flow that returned early because of a cancel leaves the state at tsRunning; this makes it
    // tsCancelled. A final state set before, such as tsFailed, is kept.
    if (Terminated() && GetState() == tsRunning)
        CheckTerminated();
    try {
        TelnetClose();
    } catch (...) {
        // The window is going away; nothing is left to tell it.
    }
    // Ends a session that FtpGet or FtpPut left open, for instance when they returned early on a
    // cancel.
    FtpClose();
}

// ---- Readers ---------------------------------------------------------------------------------

int TCommsThread::GetFtpState() const
{
    // The readers take the lock shared and the setters take it exclusively. The returned copy is
    // made before the lock is released, so the window thread never sees a value half written.
    std::shared_lock lock(StatusLock());
    return FFtpState;
}

int TCommsThread::GetTelnetState() const
{
    std::shared_lock lock(StatusLock());
    return FTelnetState;
}

int TCommsThread::GetCommandState() const
{
    std::shared_lock lock(StatusLock());
    return FCommandState;
}

TN8DeviceInfo TCommsThread::GetDeviceInfo() const
{
    std::shared_lock lock(StatusLock());
    return FDeviceInfo;
}

qint32 TCommsThread::GetConfigVersion() const
{
    std::shared_lock lock(StatusLock());
    return FConfigVersion;
}

QString TCommsThread::GetLoginUser() const
{
    std::shared_lock lock(StatusLock());
    return FLoginUser;
}

QString TCommsThread::GetLoginPassword() const
{
    std::shared_lock lock(StatusLock());
    return FLoginPassword;
}

bool TCommsThread::GetLoginDone() const
{
    std::shared_lock lock(StatusLock());
    return FLoginDone;
}

bool TCommsThread::GetConfigProcessed() const
{
    std::shared_lock lock(StatusLock());
    return FConfigProcessed;
}

bool TCommsThread::GetResetSent() const
{
    std::shared_lock lock(StatusLock());
    return FResetSent;
}

bool TCommsThread::GetResetDone() const
{
    std::shared_lock lock(StatusLock());
    return FResetDone;
}

qint64 TCommsThread::GetFileSize() const
{
    // -1 until the unit has answered a size request, and again when such a request fails.
    std::shared_lock lock(StatusLock());
    return FFileSize;
}

qint64 TCommsThread::GetUploadSize() const
{
    // -1 until FtpPut has looked at the stream, and also when there is no stream.
    std::shared_lock lock(StatusLock());
    return FUploadSize;
}

QString TCommsThread::GetRequestReply() const
{
    std::shared_lock lock(StatusLock());
    return FRequestReply;
}

int TCommsThread::GetRequestStatus() const
{
    std::shared_lock lock(StatusLock());
    return FRequestStatus;
}

void TCommsThread::SetOnTelnetStateChange(TThreadEvent handler)
{
    WriteEvent(FOnTelnetStateChange, std::move(handler));
}

void TCommsThread::SetOnFtpProgress(TFtpProgressEvent handler)
{
    WriteEvent(FOnFtpProgress, std::move(handler));
}

// ---- Status ----------------------------------------------------------------------------------

void TCommsThread::SetFtpState(int state)
{
    {
        // The lock ends with this block, before the handler is called. The handler runs in the
        // window thread while the worker waits for it, so a GetFtpState in it would block both if
        // the lock were still held.
        std::unique_lock lock(StatusLock());
        FFtpState = state;
    }
    // A state change carries the last known byte count, or 0 while none has been noted (-1), and
    // is forced past the time limit.
    NotifyFtpProgress(FLastFtpProgress < 0 ? 0 : FLastFtpProgress, true);
}

void TCommsThread::SetTelnetState(int state)
{
    {
        std::unique_lock lock(StatusLock());
        FTelnetState = state;
    }
    // Called after the lock is released, so that the handler can read the new state.
    Notify(FOnTelnetStateChange);
}

void TCommsThread::SetCommandState(int state)
{
    std::unique_lock lock(StatusLock());
    FCommandState = state;
}

void TCommsThread::SetDeviceText(QString TN8DeviceInfo::*field, const QString& value)
{
    // The pointer to member lets one setter serve all the text fields of the device information.
    std::unique_lock lock(StatusLock());
    FDeviceInfo.*field = value;
}

QString TCommsThread::DeviceText(QString TN8DeviceInfo::*field) const
{
    std::shared_lock lock(StatusLock());
    return FDeviceInfo.*field;
}

void TCommsThread::SetConfigVersion(qint32 version)
{
    std::unique_lock lock(StatusLock());
    FConfigVersion = version;
}

void TCommsThread::SetConfigProcessed(bool processed)
{
    std::unique_lock lock(StatusLock());
    FConfigProcessed = processed;
}

void TCommsThread::SetResetDone(bool done)
{
    std::unique_lock lock(StatusLock());
    FResetDone = done;
}

void TCommsThread::NotifyFtpProgress(qint64 count, bool force)
{
    // The first count always passes, since FLastFtpProgress starts at -1.
    if (!force && count == FLastFtpProgress)
        return;
    const bool due = force || FNextFtpProgress.hasExpired();
    // Noted even when it is not reported. If a report went out at 0 ms and 4096 bytes are reached
    // at 40 ms, nothing is shown then, but the next state change still reports 4096.
    FLastFtpProgress = count;
    if (!due)
        return;
    FNextFtpProgress.setRemainingTime(FtpProgressIntervalMs);
    const TFtpProgressEvent handler = ReadEvent(FOnFtpProgress);
    if (handler)
        RunInWindowThread([&] { handler(this, count); });
}

// ---- Telnet primitives -------------------------------------------------------------------------

void TCommsThread::TelnetConnect()
{
    const QString host = FLoginParams.TelnetHost;
    const int port = FLoginParams.TelnetPort;
    // The call has to finish before this method returns: the lambda refers to the locals, and
    // WaitForConnection looks at the socket's state right afterwards.
    RunInWindowThread([&] { FTelnet->ConnectToHost(host, port); });
}

void TCommsThread::TelnetClose()
{
    // Makes a second close harmless and spares the window thread a call when there is nothing to
    // close.
    if (FTelnet->State() != TTelnetSocket::Closed)
        RunInWindowThread([&] { FTelnet->Close(); });
}

bool TCommsThread::TelnetConnected() const
{
    return FTelnet->IsConnected();
}

bool TCommsThread::TelnetSend(const QString& text)
{
    // Stays false when the line is closed, so a caller can tell that the text never left.
    bool sent = false;
    if (TelnetConnected())
        RunInWindowThread([&] { sent = FTelnet->Send(text); });
    return sent;
}

bool TCommsThread::ProcessQueue()
{
    bool handled = false;
    TMessageQueueRec record;
    // Empties the whole queue in one go, so several chunks count as one arrival. After a cancel
    // nothing more is taken out.
    while (!Terminated() && FQueue.PopRecord(record)) {
        if (record.Msg == MessageTelnetData) {
            FReply.Append(record.Text);
            handled = true;
        }
        // Starts each round with an empty record, so that nothing of the last message is carried
        // into the next.
        record = TMessageQueueRec();
    }
    return handled;
}

bool TCommsThread::WaitForData(const QDeadlineTimer& deadline)
{
    while (true) {
        // The queue comes before the connection test, so data that arrived just before the line
        // closed is still delivered.
        if (ProcessQueue())
            return true;
        if (!TelnetConnected() || Terminated() || deadline.hasExpired())
            return false;
        QThread::msleep(PollStepMs);
    }
}

bool TCommsThread::CheckTerminated()
{
    if (!Terminated())
        return false;
    // Changes the thread state as well as answering; a flow that gets true should simply return.
    NextState(tsCancelled, QStringLiteral("User abort"));
    return true;
}

bool TCommsThread::CheckConnection()
{
    if (TelnetConnected())
        return false;
    NextState(tsFailed, QStringLiteral("Telnet Connection Lost"));
    return true;
}

int TCommsThread::WaitForText(const QStringList& texts, const QDeadlineTimer& deadline)
{
    while (true) {
        // The search covers the whole buffer, including text from before this call. A caller that
        // waits for a new reply must clear FReply before it sends.
        ProcessQueue();
        // Tested before the connection, so a prompt that came together with the end of the line
        // still counts as found.
        if (IndexOfContainedText(FReply.Buffer(), texts, LastIndex(texts)) >= 0)
            return 0;
        if (Terminated())
            return 1;
        if (!TelnetConnected())
            return 2;
        if (deadline.hasExpired())
            return 3;
        // The result is not needed: whatever ended this wait is sorted out by the tests at the top
        // of the loop.
        WaitForData(deadline);
    }
}

void TCommsThread::WaitForConnection()
{
    // One poll step longer than the socket's own time-out (10030 ms against 10000 by default),
    // which gives the socket room to end the attempt itself.
    const QDeadlineTimer deadline(FLoginParams.Timeouts.ConnectMs + PollStepMs);
    while (FTelnet->State() == TTelnetSocket::Connecting && !Terminated() && !deadline.hasExpired())
        QThread::msleep(PollStepMs);
    if (Terminated() || TelnetConnected())
        return;
    // Refused, or no answer in time.
    SetTelnetState(FTelnet->State() == TTelnetSocket::Connecting ? tnTimedOut : tnDisconnected);
    // Also gives up an attempt that is still connecting, so the loop in TelnetLogin finds no
    // connection and ends.
    TelnetClose();
}

// ---- Login -------------------------------------------------------------------------------------

void TCommsThread::TelnetLogin()
{
    SetTelnetState(tnStarted);
    if (Terminated())
        return;
    SetTelnetState(tnConnecting);
    TelnetConnect();
    WaitForConnection();
    int reconnects = 0;
    // LoginAttempt returns when it is logged in, cancelled, timed out or disconnected. Only a
    // dropped line leads to a new connection; a reconnect that fails ends the loop, because no
    // connection is open then.
    while (TelnetConnected() && !Terminated() && GetTelnetState() != tnLoggedIn) {
        LoginAttempt();
        if (GetTelnetState() == tnTimedOut)
            break;
        // With the line still open, the loop condition decides: it ends after a login and
        // otherwise makes another attempt.
        if (Terminated() || TelnetConnected())
            continue;
        // The unit dropped the line: start again on a new one.
        if (++reconnects > FLoginParams.Timeouts.MaxReconnects)
            break;
        // Text of the old connection must go before the new one opens, or an old prompt would be
        // taken for one of the new line.
        FQueue.Clear();
        FReply.Clear();
        TelnetConnect();
        // Also replaces a tnLoggedIn whose line dropped at once, which would otherwise end the
        // loop as a success.
        SetTelnetState(tnConnecting);
        WaitForConnection();
    }
    if (GetTelnetState() == tnLoggedIn) {
        std::unique_lock lock(StatusLock());
        FLoginDone = true;
    }
}

bool TCommsThread::WaitForLoginPrompt(const QStringList& prompts)
{
    const int result = WaitForText(prompts, PromptDeadline());
    // Only the time-out is recorded here. A cancel or a dropped line is seen by TelnetLogin after
    // LoginAttempt returns.
    if (result == 3)
        SetTelnetState(tnTimedOut);
    return result == 0;
}

void TCommsThread::LoginAttempt()
{
    SetTelnetState(tnWaitUserPrompt);
    if (!WaitForLoginPrompt(FReply.LoginPrompts))
        return;
    SetTelnetState(tnUserPrompt);
    // Each further round follows a refusal that already brought a new login prompt, so the name is
    // sent without waiting for one.
    while (true) {
        SetTelnetState(tnWaitUserPrompt);
        QString user;
        // The list's current entry comes first, then the default name, and the user is asked last.
        // A default name has no stored password, so its password is asked for below.
        if (FLoginList->HasCurrent()) {
            user = FLoginList->CurrentName();
        } else if (!FLoginList->DefaultName.isEmpty()) {
            user = FLoginList->DefaultName;
        } else if (!InputQuerySync(QStringLiteral("Login Error"),
                                   QStringLiteral("Enter a valid user name to connect to the Unit"), user)) {
            // Closing the question cancels the whole transfer, not just this login.
            Terminate();
            return;
        }
        TelnetSend(user + QLatin1Char('\r'));
        SetTelnetState(tnWaitPasswordPrompt);
        if (!WaitForLoginPrompt(FReply.PasswordPrompts))
            return;
        SetTelnetState(tnPasswordPrompt);
        QString password;
        if (FLoginList->HasCurrent()) {
            password = FLoginList->CurrentPassword();
        } else if (!InputQuerySync(QStringLiteral("Login Error"),
                                   QStringLiteral("Enter a valid password to connect to the Unit"), password, true)) {
            Terminate();
            return;
        }
        // Removes this round's login prompt from the buffer. If it stayed, a refusal text alone
        // would look like a refusal followed by a new prompt.
        FReply.Clear();
        TelnetSend(password + QLatin1Char('\r'));
        SetTelnetState(tnWaitShellPrompt);

        // The shell prompt, or a refusal followed by a new login prompt.
        const QDeadlineTimer deadline = PromptDeadline();
        // Remembers a refusal across chunks: the failure text may come in one and the new login
        // prompt in the next. From then on shell prompts are ignored for this round.
        bool refused = false;
        while (true) {
            ProcessQueue();
            const QString buffer = FReply.Buffer();
            if (!refused && IndexOfContainedText(buffer, FReply.FailureTexts, LastIndex(FReply.FailureTexts)) >= 0)
                refused = true;
            if (refused && IndexOfContainedText(buffer, FReply.LoginPrompts, LastIndex(FReply.LoginPrompts)) >= 0) {
                SetTelnetState(tnRefused);
                break;
            }
            if (!refused && IndexOfContainedText(buffer, FReply.ShellPrompts, LastIndex(FReply.ShellPrompts)) >= 0) {
                {
                    // Stored before the state becomes tnLoggedIn, so whoever reacts to that state
                    // can already read them.
                    std::unique_lock lock(StatusLock());
                    FLoginUser = user;
                    FLoginPassword = password;
                }
                SetTelnetState(tnLoggedIn);
                break;
            }
            if (Terminated())
                return;
            if (!TelnetConnected()) {
                // Leaves by break, not return, so that the step below can still move past a
                // candidate refused just before the line dropped.
                SetTelnetState(tnDisconnected);
                break;
            }
            if (deadline.hasExpired()) {
                SetTelnetState(tnTimedOut);
                return;
            }
            WaitForData(deadline);
        }
        // A refused candidate is not tried again, also when the unit drops the
        // line after refusing it.
        if (refused && FLoginList->HasCurrent())
            FLoginList->Next();
        // Only a refusal on an open line starts another round; a login or a dropped line goes back
        // to TelnetLogin.
        if (GetTelnetState() != tnRefused)
            return;
    }
}

// ---- Commands ----------------------------------------------------------------------------------

bool TCommsThread::SendAndWaitPrompt(const QString& command, QString& reply)
{
    // Cleared before sending, so that the prompt left by the previous command cannot end the wait.
    // The command must bring its own carriage return.
    FReply.Clear();
    TelnetSend(command);
    // A failed send needs no test of its own, because the closed connection ends this wait with 2.
    // On failure `reply` is left as it was.
    if (WaitForText(FReply.Prompts, QDeadlineTimer(FLoginParams.Timeouts.CommandMs)) != 0)
        return false;
    reply = FReply.GetReplyLines();
    return true;
}

bool TCommsThread::SendCommandAndWait(const QString& command, QString& reply, bool waitForEnd)
{
    if (!TelnetConnected()) {
        SetCommandState(csNoConnection);
        return false;
    }
    FReply.Clear();
    FReply.StopTimer();
    TelnetSend(command);
    // The previous command left csReady behind, which would end the loop before its first round.
    SetCommandState(csWaiting);
    const QDeadlineTimer deadline(FLoginParams.Timeouts.CommandMs);
    while (GetCommandState() != csReady) {
        // Waits one step only, so that the quiet time and the deadline are checked even while
        // nothing arrives.
        const bool fresh = WaitForData(QDeadlineTimer(PollStepMs));
        if (Terminated())
            return false;
        if (!TelnetConnected()) {
            SetCommandState(csNoConnection);
            return false;
        }
        const QString unread = FReply.GetUnreadText();
        const bool hasPrompt = IndexOfContainedText(unread, FReply.Prompts, LastIndex(FReply.Prompts)) >= 0;
        bool complete = false;
        if (GetCommandState() == csWaiting && hasPrompt) {
            // Without waitForEnd a prompt anywhere in the unread text is enough; with it, the text
            // has to end with the prompt.
            if (!waitForEnd) {
                complete = true;
            } else if (EndingPrompt(unread, FReply.Prompts) >= 0) {
                // An echo, one reply line and the prompt make two line starts and finish at once.
                // An echo and the prompt make only one, which may just mean that the output is
                // still to come.
                if (FReply.LineStartCount() > 1) {
                    complete = true;
                } else {
                    // Only the echo and a prompt so far: the reply is complete
                    // once nothing more came for the reply time.
                    if (fresh || !FReply.TimerRunning())
                        FReply.StartTimer();
                    complete = FReply.TimerExpired();
                }
            } else {
                // Text follows the prompt, so it was part of the output and the quiet time must
                // not run on.
                FReply.StopTimer();
            }
        } else if (GetCommandState() == csWaitingMore && hasPrompt) {
            complete = true;
        }
        if (complete) {
            FReply.StopTimer();
            SetCommandState(csReady);
            reply = FReply.GetReplyLines();
            // Done after the reply has been taken out, so that a later search of the unread text
            // does not find this prompt again.
            FReply.MarkAllRead();
            return true;
        }
        if (deadline.hasExpired())
            return false;
    }
    return true;
}

bool TCommsThread::ReplyIsCommandNotFound(const QString& command, const QString& reply)
{
    // For "start_config-server\r" the word is "start_config-server". In "sh: start_config-server:
    // command not found" it stands at 4, and the search for the message begins at 4 + 19 = 23.
    const QString word = TrimShellText(command).section(QLatin1Char(' '), 0, 0);
    // An empty word would be found at position 0 of any reply.
    if (word.isEmpty())
        return false;
    const qsizetype at = reply.indexOf(word);
    return at >= 0 && reply.indexOf(QLatin1String("command not found"), at + word.size()) >= 0;
}

bool TCommsThread::StartConfigServer()
{
    QString reply;
    // The command counts as started only when it printed nothing; any output, such as an error of
    // the shell, gives false.
    return SendAndWaitPrompt(QStringLiteral("start_config-server\r"), reply) && TrimShellText(reply).isEmpty();
}

bool TCommsThread::ResetModule()
{
    // Takes waiting chunks out of the queue first, so that the clear removes them too and the text
    // that follows belongs to the reset.
    ProcessQueue();
    FReply.Clear();
    // A unit lost meanwhile (while the user was asked) takes no command: it
    // does not restart, and nobody waits for it to come back.
    if (!TelnetSend(QStringLiteral("reset\r")))
        return false;
    {
        std::unique_lock lock(StatusLock());
        FResetSent = true;
    }
    const QDeadlineTimer deadline(FLoginParams.Timeouts.ResetMs);
    while (!Terminated()) {
        // Read before the queue is emptied. If the line closes in between, this round still counts
        // as open and the next one picks up the last data before deciding.
        const bool open = TelnetConnected();
        const bool fresh = ProcessQueue();
        // The first line is left out because it holds the echo, not the unit's answer.
        if (fresh && FReply.GetTextAfterFirstLine().contains(QLatin1String("down"), Qt::CaseInsensitive))
            return true;
        if (!open) {
            // The line dropped right after the unit echoed the command: the
            // echo is the buffer's first line (which GetLine(0), counting
            // from the first line start, does not read).
            const QString firstLine =
                FReply.LineStartCount() > 0 ? FReply.Buffer().left(FReply.LineStart(0) - 1) : FReply.Buffer();
            return FReply.GetLine(0) == QLatin1String("reset") || TrimShellText(firstLine) == QLatin1String("reset");
        }
        // Only the confirmation is missing here: FResetSent stays true, because the command did go
        // out.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(PollStepMs);
    }
    return false;
}

// ---- FTP ---------------------------------------------------------------------------------------

bool TCommsThread::RequestSucceeded() const
{
    std::shared_lock lock(StatusLock());
    // Both fields start at -1, so this is false until StoreFtpRequest has noted a request that
    // worked.
    return FtpStatusSucceeded(FRequestStatus) && FRequestError == 0;
}

void TCommsThread::StoreFtpRequest()
{
    // Copies the results under the lock, so the window thread can read them without touching the
    // client that the worker is using.
    std::unique_lock lock(StatusLock());
    FRequestStatus = FFtp.LastStatus();
    FRequestError = FFtp.LastError();
    FRequestReply = FFtp.LastReply();
}

void TCommsThread::FtpConnect()
{
    SetFtpState(fsConnecting);
    QString user;
    QString password;
    {
        // The unit's FTP server gets the account that the telnet login proved; without that login
        // both texts are still empty.
        std::shared_lock lock(StatusLock());
        user = FLoginUser;
        password = FLoginPassword;
    }
    FFtp.SetCredentials(user, password);
    FFtp.Login();
    StoreFtpRequest();
    // A cancel raises nothing here; FtpGet and FtpPut test for it right after this call.
    if (!FFtp.LastSucceeded() && !Terminated())
        throw Exception(QStringLiteral("Login Failure"));
}

bool TCommsThread::FtpGet(bool connect, bool disconnectAfter)
{
    bool result = false;
    try {
        SetFtpState(fsStarted);
        if (Terminated())
            return false;
        if (connect)
            FtpConnect();
        if (Terminated())
            return false;
        // Matters most with `connect` false, when the session in use is judged by the last request
        // that was stored.
        if (!RequestSucceeded())
            throw Exception(QStringLiteral("Login Failure"));
        SetFtpState(fsFileSize);
        qint64 size = -1;
        FFtp.Size(FLoginParams.RemoteFile, size);
        StoreFtpRequest();
        {
            std::unique_lock lock(StatusLock());
            FFileSize = FFtp.LastSucceeded() ? size : -1;
        }
        // The size request also shows whether the file can be reached. If it fails, nothing is
        // fetched and the result is false without a dialog.
        if (FFtp.LastSucceeded()) {
            SetFtpState(fsReadingFile);
            QByteArray data;
            FFtp.Get(FLoginParams.RemoteFile, data);
            StoreFtpRequest();
            // The download goes into a local array and reaches the stream only after success, so a
            // broken transfer leaves the stream's content as it was.
            if (FFtp.IsConnected() && FFtp.LastSucceeded()) {
                *FStream = data;
                SetFtpState(fsDone);
                result = true;
            }
        }
        if (disconnectAfter && FFtp.IsConnected())
            FFtp.Quit();
    } catch (const std::exception& error) {
        // The error is shown here and answered with false, so it does not get as far as Execute;
        // the caller has to act on the result.
        MessageDlgSync(ExceptionText(error), TMsgDlgType::mtError, mbOK);
        if (disconnectAfter)
            FFtp.Quit();
        result = false;
    }
    return result;
}

bool TCommsThread::FtpPut(bool connect, bool disconnectAfter)
{
    bool result = false;
    try {
        SetFtpState(fsFileSize);
        qint64 uploadSize = -1;
        RunInWindowThread([&] { uploadSize = FStream ? FStream->size() : -1; });
        {
            std::unique_lock lock(StatusLock());
            FUploadSize = uploadSize;
        }
        SetFtpState(fsStarted);
        if (Terminated())
            return false;
        if (connect)
            FtpConnect();
        if (Terminated())
            return false;
        SetFtpState(fsWritingFile);
        FFtp.Put(FLoginParams.RemoteFile, FStream ? *FStream : QByteArray());
        StoreFtpRequest();
        if (FFtp.IsConnected()) {
            // Read before Quit, so that the closing request cannot stand in for the result of the
            // upload.
            const bool succeeded = FFtp.LastSucceeded();
            if (disconnectAfter)
                FFtp.Quit();
            if (succeeded) {
                SetFtpState(fsDone);
                result = true;
            }
        }
    } catch (const std::exception& error) {
        MessageDlgSync(ExceptionText(error), TMsgDlgType::mtError, mbOK);
        if (disconnectAfter)
            FFtp.Quit();
        result = false;
    }
    return result;
}

void TCommsThread::FtpClose()
{
    // Does nothing when FtpGet or FtpPut has already ended the session.
    if (FFtp.IsConnected())
        FFtp.Quit();
}

// ---- Window-thread callbacks ---------------------------------------------------------------------

void TCommsThread::ConfirmLoad()
{
    if (!FUnit || !FConfirmUnit)
        return;
    TN8DeviceInfo device;
    {
        // Exclusive, because the device information is changed here. The dialog gets a copy and
        // opens after the block, so the lock is not held while the user decides.
        std::unique_lock lock(StatusLock());
        UpdateDeviceInfoVersion(FDeviceInfo, FUnit->GetDefaultConfigVersion());
        device = FDeviceInfo;
    }
    // Any answer but OK cancels the worker.
    if (FConfirmUnit->ConfirmConfigurationLoad(FOwner, device) != mrOk)
        Terminate();
}

TConfigVersionRec TCommsThread::SupportedConfigVersion() const
{
    // Uses FUnit without a test; the callers return first when there is no unit.
    const qint32 version = GetConfigVersion();
    QString message;
    if (!FUnit->CheckFormatVersion(version, message))
        throw Exception(message);
    return TConfigVersionRec{0, version};
}

void TCommsThread::ConfirmUpdate()
{
    if (!FUnit)
        return;
    if (FUnit->ConfirmConfigurationUpdate(FOwner, SupportedConfigVersion(), GetDeviceInfo()) != mrOk)
        Terminate();
}

void TCommsThread::LoadReceivedConfiguration()
{
    if (!FUnit)
        return;
    // Raises before anything is loaded when the unit does not support the version, so the project
    // is not touched in that case.
    const TConfigVersionRec version = SupportedConfigVersion();
    if (!FUnit->LoadConfigurationXML(FOwner, FStream ? *FStream : QByteArray(), version))
        throw EUnitXMLConfigReadError(QString());
}

void TCommsThread::MergeUnitConfiguration()
{
    if (!FUnit || !FStream)
        return;
    // The stream passed here is the one FtpPut sends, so the merge has to come before the upload.
    // The version is taken as it stands; the support check is made in ConfirmUpdate.
    if (!FUnit->UpdateConfigurationXML(FOwner, *FStream, TConfigVersionRec{0, GetConfigVersion()}))
        throw EUnitXMLConfigReadError(QStringLiteral("The unit's configuration could not be written into the file"));
}

void TCommsThread::AskReset(bool& result)
{
    // Yes is the starting answer: without a unit there is no question and the reset goes ahead.
    result = true;
    if (!FUnit)
        return;
    const QString question =
        QStringLiteral("Done.\r\nThe Device must be reset for changes to take effect\r\nDo you want to Reset the "
                       "Device now?\r\n\r\n(Device RESET can take up to ") +
        QString::number(FUnit->GetResetTime()) + QStringLiteral(" seconds to complete)");
    // Asks directly because this already runs in the window thread. Only an explicit No turns the
    // reset down.
    if (Prompt().MessageDlg(question, TMsgDlgType::mtConfirmation, mbYesNo) == mrNo)
        result = false;
}

QString TCommsThread::ExceptionText(const std::exception& error)
{
    // The program's own exceptions carry their text as a QString; for others what() is read as
    // UTF-8.
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

bool TCommsThread::IsSilent(const std::exception& error)
{
    return dynamic_cast<const EUserAbort*>(&error) || dynamic_cast<const ECancelProgress*>(&error);
}
