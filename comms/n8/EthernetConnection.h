// Telnet and FTP connections to an N8 unit from the window thread: the
// connect dialog's login test and device check, the I/O diagnostics form's
// register reads and I/O writes, the communications monitor and the
// terminal.
//
// Every wait lets the window's messages through and wakes on the unit's
// data (no polling); every wait is bounded. A connection must not be freed
// by a message handled during one of its own waits. Passwords go to the unit
// and to the unit's connection history, never to a status text, a message or
// a log.
#pragma once

#include "comms/n8/FtpClient.h"
#include "comms/n8/LoginList.h"
#include "comms/n8/N8TransferUnit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TTelnetSocket;

// One register of a register read.
struct TRegReadValueState
{
    enum TState : quint8
    {
        Read = 0,
        Tilde = 1,         // the unit answered "~"
        Hash = 2,          // the unit answered "#"
        NotInReply = 3,    // the reply ended before it
        NotANumber = 4,    // the answer is no number
        RequestFailed = 5, // the whole request failed
    };
    quint8 State = NotInReply;
    double Value = -1.0;
};
using TRegReadValueStateArray = std::vector<TRegReadValueState>;

// The registers of a register read reply (the text after the echoed
// command): its first word is skipped, the next words are the values in
// order; a closing prompt line is not a value.
void ParseRegReadReply(const QString& reply, TRegReadValueStateArray& values);

// Results of a wait for a reply.
enum TWaitReplyCode
{
    wrExpected = 1,
    wrRetry = 2,
    wrFailure = 3,
    wrRetriesUsed = 4,
    wrTimedOut = 5,
    wrCommandFailed = 6,
    wrNotConnected = 8,
    wrConnectionLost = 9,
};

// Results of Open.
enum TOpenResult
{
    orConnectionOK = 0,
    orBadConnection = 1,
    orBadLogin = 2,
    orBadDevice = 3,
};
// "Connection OK", "Bad Connection", "Bad Login", "Bad Device".
QString OpenResultText(int result);

class TEthernetBaseConnection
{
public:
    // The login candidates: the default user name with the unit's last
    // successful, last programmed and default password (from its history).
    explicit TEthernetBaseConnection(IN8TransferUnit* unit);
    virtual ~TEthernetBaseConnection();
    TEthernetBaseConnection(const TEthernetBaseConnection&) = delete;
    TEthernetBaseConnection& operator=(const TEthernetBaseConnection&) = delete;

    virtual bool Login(const QString& user, const QString& password) = 0;
    virtual void Connect() {}
    virtual bool CheckAddress(const QString& host, int port);
    // See the subclasses' result codes.
    virtual int Open(bool askUser) = 0;
    virtual void Close() = 0;
    virtual bool IsConnected() const { return false; }

    // Tries each candidate with a password; then, with `askUser`, asks for
    // passwords (masked) until one works or the user cancels.
    bool LoginWithCandidates(bool askUser);

    const TLoginList& Candidates() const { return FCandidates; }
    const TN8DeviceInfo& GetDeviceInfo() const { return FDeviceInfo; }
    IN8TransferUnit* GetUnit() const { return FUnit; }

    // The unit's address as dotted text; set before Open.
    QString Host;

protected:
    IN8TransferUnit* FUnit;
    TLoginList FCandidates;
    TN8DeviceInfo FDeviceInfo;
};

class Tn8TelnetConnection : public TEthernetBaseConnection
{
public:
    static constexpr int DefaultPort = 23;

    explicit Tn8TelnetConnection(IN8TransferUnit* unit);
    ~Tn8TelnetConnection() override;

    // 0 connected, logged in and the device accepted; 1 no connection; 2 no
    // login; 3 the device query failed or the device is of another type and
    // not accepted. Any result but 0 closes the connection.
    int Open(bool askUser) override;
    bool Login(const QString& user, const QString& password) override;
    void Connect() override;
    void Close() override;
    bool IsConnected() const override;

    bool QueryDeviceInfo();
    // The command's value: the line before the prompt.
    bool Query(const QString& command, QString& value, bool multiLine, int timeoutMs);
    // "reg-read": 1 done (values filled), 3 usage, 5 time-out, 6 failed or no
    // echo, 8/9 connection.
    int ReadRegisters(int first, int count, TRegReadValueStateArray& values);
    // "io-write": the same codes; a point name that is no plain word is
    // refused (3) without being sent.
    int WriteIO(int registerNumber, const QString& pointName, const QList<double>& values);
    // The unit's radio monitor: level 0 "none", 1 "message", 2 "detail"; bit
    // 0 of the directions is tx, bit 1 rx.
    bool SetMonitor(int directions, int level);
    int IsMonitoring();
    void ClearReceived();
    void SendText(const QString& text);
    void SendChar(QChar character);
    bool GetFile(const QString& remoteFile, QByteArray& data);

    int WaitForReply(const QStringList& expected, int timeoutMs, const QStringList& retryTexts,
                     const QStringList& failureTexts);
    int SendAndWaitReply(const QString& text, const QStringList& expected, bool removeEcho, int retries, int timeoutMs,
                         const QStringList& failureTexts = {}, const QStringList& retryTexts = {});

    QString Received() const { return FReceived; }
    int ReceivedLength() const { return int(FReceived.size()); }
    int ChangeCount() const { return FChangeCount; }
    const QString& LastPassword() const { return FLastPassword; }

    // Each piece the unit sends, in the window thread.
    std::function<void(Tn8TelnetConnection* connection, const QString& text)> OnDataReceived;

    int Port = DefaultPort;
    int FtpPort = 21;
    int ConnectTimeoutMs = 10000;
    // Waits of the login steps and the device query.
    int LoginTimeoutMs = 5000;

private:
    void HandleData(const QString& text);
    // Lets the window's messages through for `ms`.
    void Pause(int ms);
    void WaitForConnect();

    std::unique_ptr<TTelnetSocket> FTelnet;
    QString FReceived;
    int FChangeCount = 0;
    int FMonitorActive = 0;
    // Waits in progress: their replies are kept even while monitoring.
    int FWaits = 0;
    QString FLastPassword;
};

class TN8FTPConnection : public TEthernetBaseConnection
{
public:
    static constexpr int DefaultPort = 21;

    explicit TN8FTPConnection(IN8TransferUnit* unit);
    ~TN8FTPConnection() override;

    // 0 connected and logged in; 1 no connection; 2 no login.
    int Open(bool askUser) override;
    bool Login(const QString& user, const QString& password) override;
    void Close() override;
    bool IsConnected() const override;
    bool GetFile(const QString& remoteFile, QByteArray& data);

    int Port = DefaultPort;
    int ConnectTimeoutMs = 10000;

private:
    TFtpClient FFtp;
    bool FReachable = false;
};
