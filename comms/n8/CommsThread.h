// The worker that reads an N8 unit's configuration into the project or writes
// the project's configuration into the unit: the mechanics (telnet login,
// shell commands, FTP requests, state reporting, calls into the window
// thread). The device query and the two flows are TCommsThreadN8's.
//
// The telnet connection lives in the window thread: its data arrives through
// the window thread's event loop and is handed to the worker as telnet data
// messages through the locked queue; the worker starts connects, sends and
// closes there with a short blocking call. The FTP requests run in the worker
// (libcurl), and the worker's Cancel stops them within one poll round. Every
// wait is bounded by the time-outs of the login parameters; a login that
// hears nothing ends with telnet state 9 "Timed out".
//
// Passwords go to the unit's shell and to libcurl's options only: they never
// reach a status text, a message or a log.
#pragma once

#include "comms/n8/FtpClient.h"
#include "comms/n8/LoginList.h"
#include "comms/n8/N8TransferUnit.h"
#include "comms/n8/TelnetResponse.h"
#include "comms/threads/MessageQueue.h"
#include "comms/threads/ThreadBase.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <memory>

class QObject;
class TTelnetSocket;

// Bounds of the waits on a unit (milliseconds).
struct TN8Timeouts
{
    int ConnectMs = 10000;
    // Each wait for a login, password or shell prompt.
    int PromptMs = 20000;
    // Each shell command's reply.
    int CommandMs = 20000;
    // The unit's answer to "reset" (its going down, or the dropped line).
    int ResetMs = 30000;
    // Reconnections within one login after the unit dropped the line.
    int MaxReconnects = 3;
    TFtpClient::TTimeouts Ftp;
};

// How to reach the unit; filled by the load view.
struct TLoginParams
{
    QString FtpHost;
    QString TelnetHost;
    int FtpPort = 21;
    int TelnetPort = 23;
    QString RemoteFile = QStringLiteral("/mnt/fat/config.conf");
    QString LocalFile;
    // Not owned; the thread works on its own copy.
    TLoginList* LoginList = nullptr;
    TN8Timeouts Timeouts;
};

// FTP states.
enum TFtpState : quint8
{
    fsNone = 0,
    fsStarted = 1,
    fsConnecting = 2,
    fsFileSize = 3,
    fsReadingFile = 4,
    fsWritingFile = 5,
    fsDone = 6,
};

// Telnet login states.
enum TTelnetState : quint8
{
    tnNone = 0,
    tnStarted = 1,
    tnConnecting = 2,
    tnWaitUserPrompt = 3,
    tnUserPrompt = 4,
    tnWaitPasswordPrompt = 5,
    tnPasswordPrompt = 6,
    tnWaitShellPrompt = 7,
    tnRefused = 8,
    tnTimedOut = 9,
    tnDisconnected = 10,
    tnLoggedIn = 11,
};

// Command states.
enum TCommandState : quint8
{
    csNone = 0,
    csReady = 2,
    csWaiting = 3,
    csWaitingMore = 4,
    csNoConnection = 5,
};

QString FtpStateLabel(int state);
QString TelnetStateLabel(int state);

class TCommsThread : public TThreadBase
{
public:
    enum TMode : quint8
    {
        ModeRead = 2,
        ModeWrite = 3,
    };
    using TFtpProgressEvent = std::function<void(TCommsThread* thread, qint64 count)>;

    ~TCommsThread() override;

    // ---- Readers for the window thread ------------------------------------------------
    int GetFtpState() const;
    int GetTelnetState() const;
    int GetCommandState() const;
    QString GetTelnetStateText() const { return TelnetStateLabel(GetTelnetState()); }
    TN8DeviceInfo GetDeviceInfo() const;
    qint32 GetConfigVersion() const;
    QString GetLoginUser() const;
    QString GetLoginPassword() const;
    bool GetLoginDone() const;
    // Set just before the received configuration goes to the unit.
    bool GetConfigProcessed() const;
    // The reset command went to the unit (the device restarts): the
    // connection was open and took the command.
    bool GetResetSent() const;
    bool GetResetDone() const;
    qint64 GetFileSize() const;
    qint64 GetUploadSize() const;
    QString GetRequestReply() const;
    int GetRequestStatus() const;
    TMode GetMode() const { return FMode; }
    // The telnet connection to the unit is open.
    bool TelnetConnected() const;

    // The shell did not know the command: the reply names the command's first
    // word and, after it, "command not found".
    static bool ReplyIsCommandNotFound(const QString& command, const QString& reply);

    // ---- Events (window thread), set before Resume -------------------------------------
    void SetOnTelnetStateChange(TThreadEvent handler);
    // The FTP transfer moved (count of bytes), and at each FTP state change.
    void SetOnFtpProgress(TFtpProgressEvent handler);

protected:
    TCommsThread(TMode mode, QObject* owner, IN8TransferUnit* unit, IN8TransferUnit* confirmUnit, QByteArray* stream,
                 const QString& remoteFile, const TLoginParams& params);

    void Execute() override;
    virtual void ReadUnitConfiguration() {}
    virtual void WriteUnitConfiguration() {}

    // ---- Telnet ---------------------------------------------------------------------
    void TelnetConnect();
    void TelnetClose();
    // Writes the whole text when the connection is open; true when the
    // connection took it.
    bool TelnetSend(const QString& text);
    // Telnet data from the queue into the reply buffer; true when some came.
    bool ProcessQueue();
    // Until data comes, the connection closes, the thread is terminated or
    // the deadline passes (30 ms steps); true when data came.
    bool WaitForData(const QDeadlineTimer& deadline);
    // When terminated: thread state 4 "User abort", true.
    bool CheckTerminated();
    // When the telnet connection is closed: thread state 5 "Telnet Connection
    // Lost", true.
    bool CheckConnection();
    void TelnetLogin();
    // The reply between the echo and the prompt; false when terminated,
    // disconnected or timed out first.
    bool SendAndWaitPrompt(const QString& command, QString& reply);
    bool SendCommandAndWait(const QString& command, QString& reply, bool waitForEnd);
    bool StartConfigServer();
    bool ResetModule();

    // ---- FTP -------------------------------------------------------------------------
    // Raises "Login Failure" when the login was refused.
    void FtpConnect();
    bool FtpGet(bool connect, bool disconnectAfter);
    bool FtpPut(bool connect, bool disconnectAfter);
    void FtpClose();
    bool RequestSucceeded() const;
    // The last request's status, error and reply into the status fields.
    void StoreFtpRequest();

    // ---- Status ----------------------------------------------------------------------
    void SetFtpState(int state);
    void SetTelnetState(int state);
    void SetCommandState(int state);
    // A device-information text under the status lock.
    void SetDeviceText(QString TN8DeviceInfo::*field, const QString& value);
    QString DeviceText(QString TN8DeviceInfo::*field) const;
    void SetConfigVersion(qint32 version);
    void SetConfigProcessed(bool processed);
    void SetResetDone(bool done);

    // ---- The window-thread callbacks ----------------------------------------------------
    void ConfirmLoad();
    void ConfirmUpdate();
    void LoadReceivedConfiguration();
    void MergeUnitConfiguration();
    void AskReset(bool& result);
    // The device's configuration version when the unit supports it; raises
    // the unit's message otherwise.
    TConfigVersionRec SupportedConfigVersion() const;

    // The text of an exception for a status line or a dialog; whether it is a
    // cancellation that nobody is shown.
    static QString ExceptionText(const std::exception& error);
    static bool IsSilent(const std::exception& error);

    TThreadEvent OnQueryDevice;
    TThreadEvent OnProcessConfiguration;
    TThreadResultEvent OnConfirmReset;

    QObject* FOwner;
    IN8TransferUnit* FUnit;
    IN8TransferUnit* FConfirmUnit;
    QByteArray* FStream;
    TLoginParams FLoginParams;
    std::unique_ptr<TLoginList> FLoginList;
    TCircularMessageQueueCS FQueue;
    TTelnetResponseObject FReply;
    TFtpClient FFtp;
    bool FProductChangeAgreed = false;
    bool FProductChangeDone = false;

private:
    // Waits until the reply buffer holds one of `texts`: 0 found, 1
    // terminated, 2 disconnected, 3 timed out.
    int WaitForText(const QStringList& texts, const QDeadlineTimer& deadline);
    // After TelnetConnect: until connected, refused, terminated or timed out.
    void WaitForConnection();
    // A login or password prompt within the prompt time; telnet state 9 when
    // it did not come in time.
    bool WaitForLoginPrompt(const QStringList& prompts);
    // One user name and password round; see TelnetLogin.
    void LoginAttempt();
    void NotifyFtpProgress(qint64 count, bool force);
    QDeadlineTimer PromptDeadline() const { return QDeadlineTimer(FLoginParams.Timeouts.PromptMs); }

    TMode FMode;
    std::unique_ptr<TTelnetSocket> FTelnet;
    TThreadEvent FOnTelnetStateChange;
    TFtpProgressEvent FOnFtpProgress;
    QDeadlineTimer FNextFtpProgress;
    qint64 FLastFtpProgress = -1;

    // Guarded by the status lock.
    int FFtpState = fsNone;
    int FTelnetState = tnNone;
    int FCommandState = csNone;
    TN8DeviceInfo FDeviceInfo;
    qint32 FConfigVersion = 0;
    QString FLoginUser;
    QString FLoginPassword;
    bool FLoginDone = false;
    bool FConfigProcessed = false;
    bool FResetSent = false;
    bool FResetDone = false;
    qint64 FFileSize = -1;
    qint64 FUploadSize = -1;
    int FRequestStatus = -1;
    int FRequestError = -1;
    QString FRequestReply;
};
