/*
 * Logs in to a unit over Telnet or FTP, sends it shell commands and turns the text that comes back
 * into values. The base class tries the stored passwords through the virtual Connect, Login and
 * IsConnected. On the Telnet side the socket's data callback appends to one receive buffer and
 * moves a change counter; WaitForReply searches that buffer, and login, queries, register reads,
 * I/O writes and monitor control are built on it. Open comes first, as it connects, logs in and
 * checks the device model. The waits let other window messages run, so members may change while a
 * method is waiting.
 */
#include "comms/n8/EthernetConnection.h"

#include "comms/n8/ConnectionHistory.h"
#include "comms/n8/TelnetResponse.h"
#include "comms/n8/TelnetSocket.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TerminalText.h"
#include "foundation/text/Utilities.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

#include <climits>

namespace {

const QString DefaultUserPasswordQuery = QStringLiteral("Enter a valid password to connect to the Unit");
// A prompt counts here only at the start of a line, so a "$" or "#" in the middle of a value does
// not end the wait.
const QStringList ShellPromptEnds = {QStringLiteral("\r$"), QStringLiteral("\n$"), QStringLiteral("\r#"),
                                     QStringLiteral("\n#")};
// The looser form matches a prompt character anywhere in the buffer. It suits replies where
// neither the echo nor the answer is expected to hold one.
const QStringList AnyPrompt = {QStringLiteral("#"), QStringLiteral("$")};
constexpr int MultiLineExtraMs = 400;

int LastIndex(const QStringList& list)
{
    // An empty list gives -1, an upper index below the first entry.
    return int(list.size()) - 1;
}

int Remaining(const QDeadlineTimer& deadline)
{
    // The remaining time is 64-bit, and a plain cast could wrap a very long one into a negative
    // wait.
    return int(std::min<qint64>(deadline.remainingTime(), INT_MAX));
}

// Names that go into a shell command line: one plain word.
bool IsPlainWord(const QString& text)
{
    // An empty name would drop out of the command line and shift the arguments after it.
    if (text.isEmpty())
        return false;
    // Only ASCII letters, digits and _ - . : / pass. Spaces, quotes, semicolons and line ends are
    // refused, so a name stays one argument of one command: "out.1" passes, "out 1" does not.
    for (const QChar c : text)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-') &&
            c != QLatin1Char('.') && c != QLatin1Char(':') && c != QLatin1Char('/'))
            return false;
    return true;
}

// Waits (letting the window's messages through) until a TCP connection to
// the host's port opens, is refused or the time passes.
bool CanReach(const QString& host, int port, int timeoutMs)
{
    // The range is checked before the cast to quint16 below, which would turn 65559 into port 23.
    if (port < 1 || port > 65535)
        return false;
    QTcpSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Three events end the loop: time-out, connection and error. Which one it was is read from the
    // socket's state afterwards.
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    socket.connectToHost(host, quint16(port));
    timer.start(timeoutMs);
    // If the attempt has already failed inside connectToHost, its quit came before the loop ran
    // and had no effect; entering the loop would then wait out the whole timer.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    const bool reached = socket.state() == QAbstractSocket::ConnectedState;
    // The connection was only a probe, so it is dropped without a closing handshake.
    socket.abort();
    return reached;
}

} // namespace

QString OpenResultText(int result)
{
    switch (result) {
    case orConnectionOK:
        return QStringLiteral("Connection OK");
    case orBadConnection:
        return QStringLiteral("Bad Connection");
    case orBadLogin:
        return QStringLiteral("Bad Login");
    case orBadDevice:
        return QStringLiteral("Bad Device");
    default:
        return QString();
    }
}

// Fills the values by position, one word each. For example, "0 12.5 ~ #", a line end and "#", read
// into four values, gives Read with 12.5, then Tilde, Hash and NotInReply: the "0" is skipped and
// the last "#" is cut off as the prompt.
void ParseRegReadReply(const QString& reply, TRegReadValueStateArray& values)
{
    // Resets each entry to NotInReply and -1, so entries the reply does not reach keep that state.
    for (TRegReadValueState& value : values)
        value = TRegReadValueState();
    // The prompt that closes the reply is no value.
    QString text = TrimShellText(reply);
    // The unit's lines may end in either character, so the later of the two marks the start of the
    // last line.
    const qsizetype lineEnd = std::max(text.lastIndexOf(QLatin1Char('\n')), text.lastIndexOf(QLatin1Char('\r')));
    const QString lastLine = TrimShellText(text.mid(lineEnd + 1));
    // A "#" is a prompt only when it stands alone on a last line of its own. In a one-line reply
    // lineEnd is -1 and the "#" stays as a register's answer.
    if (lineEnd >= 0 && (lastLine == QLatin1String("#") || lastLine == QLatin1String("$")))
        text.truncate(lineEnd);
    QStringList words = SplitOnWhitespace(text);
    words.removeAll(QString());
    // Word i + 1 belongs to value i because the first word is skipped. The loop stops at the
    // shorter of the two lists, so surplus words are ignored.
    for (size_t i = 0; i < values.size() && qsizetype(i) + 1 < words.size(); ++i) {
        const QString& word = words[qsizetype(i) + 1];
        TRegReadValueState& value = values[i];
        double number = 0;
        if (word == QLatin1String("#")) {
            value.State = TRegReadValueState::Hash;
        } else if (word == QLatin1String("~")) {
            value.State = TRegReadValueState::Tilde;
        } else if (TryStoredTextToFloat(word, number)) {
            value.State = TRegReadValueState::Read;
            value.Value = number;
        } else {
            value.State = TRegReadValueState::NotANumber;
        }
    }
}

// ---- TEthernetBaseConnection ------------------------------------------------------------------

TEthernetBaseConnection::TEthernetBaseConnection(IN8TransferUnit* unit) : FUnit(unit)
{
    FCandidates.Clear();
    // Without a unit or a history the candidate list stays empty, and only a password typed by the
    // user can log in.
    const TConnectionHistory* history = unit ? unit->GetConnectionHistory() : nullptr;
    if (history) {
        const QString user = FCandidates.DefaultName;
        // The order matters, as LoginWithCandidates stops at the first success: the password that
        // last worked comes before the last programmed one and the default.
        FCandidates.AddLogin(user, history->GetPasswordLastSuccessful());
        FCandidates.AddLogin(user, history->GetPasswordLastProgrammed());
        FCandidates.AddLogin(user, history->GetPasswordDefault());
    }
}

TEthernetBaseConnection::~TEthernetBaseConnection() = default;

// A hook that both Open methods call before they connect; this version accepts any address.
bool TEthernetBaseConnection::CheckAddress(const QString&, int)
{
    return true;
}

// Needs an open connection on entry and returns true at the first login that works. An exception
// from a login or from the prompt counts as a failed login.
bool TEthernetBaseConnection::LoginWithCandidates(bool askUser)
{
    if (!IsConnected())
        return false;
    try {
        bool result = false;
        for (int i = 0; i < FCandidates.Count() && !result; ++i) {
            // A failed attempt may have ended the connection, so it is opened again when needed.
            // For FTP this is the base class's empty Connect.
            Connect();
            if (!IsConnected())
                return false;
            // A history entry that was never filled is passed over instead of costing a login
            // attempt.
            if (!FCandidates.Password(i).isEmpty())
                result = Login(FCandidates.Name(i), FCandidates.Password(i));
        }
        while (!result && askUser) {
            QString answer;
            // Cancelling the prompt is the user's way out of this loop; a wrong password asks
            // again.
            if (!Prompt().InputQuery(QStringLiteral("Login Error"), DefaultUserPasswordQuery, answer, true))
                break;
            Connect();
            if (!IsConnected())
                break;
            result = Login(FCandidates.DefaultName, answer);
        }
        return result;
    } catch (...) {
        return false;
    }
}

// ---- Tn8TelnetConnection ----------------------------------------------------------------------

Tn8TelnetConnection::Tn8TelnetConnection(IN8TransferUnit* unit)
    : TEthernetBaseConnection(unit), FTelnet(std::make_unique<TTelnetSocket>())
{
    // Latin-1 maps each byte to one character, so a reply split at any point decodes the same as a
    // whole one.
    FTelnet->OnData = [this](const QByteArray& data) { HandleData(QString::fromLatin1(data)); };
    // The monitor ends with the connection. Clearing the level makes the next SetMonitor start the
    // pipe again.
    FTelnet->OnDisconnected = [this] { FMonitorActive = 0; };
}

Tn8TelnetConnection::~Tn8TelnetConnection() = default;

void Tn8TelnetConnection::HandleData(const QString& text)
{
    FReceived += text;
    // Wraps to 0 because signed overflow is undefined. Waits only test whether the count differs
    // from the one they last saw, so its size has no meaning.
    FChangeCount = FChangeCount == INT_MAX ? 0 : FChangeCount + 1;
    // The listener gets the piece before the buffer may be emptied below, so monitor output
    // reaches it in full.
    if (OnDataReceived)
        OnDataReceived(this, text);
    // Monitor output does not pile up; a wait in progress still sees what it
    // waits for.
    if (FMonitorActive != 0 && FWaits == 0)
        FReceived.clear();
}

void Tn8TelnetConnection::Pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Tn8TelnetConnection::IsConnected() const
{
    return FTelnet->IsConnected();
}

void Tn8TelnetConnection::WaitForConnect()
{
    // The extra 100 ms let the socket's own time-out strike first, so the state has normally left
    // Connecting when this loop ends.
    const QDeadlineTimer deadline(ConnectTimeoutMs + 100);
    while (FTelnet->State() == TTelnetSocket::Connecting && !deadline.hasExpired())
        FTelnet->WaitForActivity(Remaining(deadline));
}

// Does nothing on an open connection, so callers may repeat it freely. It reports no result; they
// ask IsConnected afterwards.
void Tn8TelnetConnection::Connect()
{
    if (IsConnected())
        return;
    FTelnet->SetConnectTimeoutMs(ConnectTimeoutMs);
    FTelnet->ConnectToHost(Host, Port);
    WaitForConnect();
}

void Tn8TelnetConnection::Close()
{
    // Any state but Closed counts, so an attempt still in progress is ended too.
    if (FTelnet->State() != TTelnetSocket::Closed)
        FTelnet->Close();
}

void Tn8TelnetConnection::ClearReceived()
{
    FReceived.clear();
    // Clearing counts as a change as well, so a wait in progress looks at the buffer again.
    FChangeCount = FChangeCount == INT_MAX ? 0 : FChangeCount + 1;
}

void Tn8TelnetConnection::SendText(const QString& text)
{
    if (!text.isEmpty())
        FTelnet->Send(text);
}

void Tn8TelnetConnection::SendChar(QChar character)
{
    ClearReceived();
    FTelnet->Send(QString(character));
}

// Searches the whole buffer, not just the newest piece. When several texts are present, an
// expected one wins over a retry text, and that over a failure text, so callers that must notice a
// failure beside a prompt check the buffer again themselves.
int Tn8TelnetConnection::WaitForReply(const QStringList& expected, int timeoutMs, const QStringList& retryTexts,
                                      const QStringList& failureTexts)
{
    // With nothing to wait for, the wait succeeds at once, even without a connection.
    if (expected.isEmpty())
        return wrExpected;
    const QDeadlineTimer deadline(timeoutMs);
    if (!IsConnected())
        return wrNotConnected;
    ++FWaits;
    // The guard lowers the count on every way out. If it stayed raised, HandleData would stop
    // emptying the buffer while monitoring.
    const auto done = qScopeGuard([this] { --FWaits; });
    // Starting one off the counter forces a first look at text that arrived before the wait began.
    int lastLook = FChangeCount - 1;
    while (true) {
        if (!IsConnected())
            return wrConnectionLost;
        if (FChangeCount != lastLook) {
            lastLook = FChangeCount;
            if (IndexOfContainedText(FReceived, expected, LastIndex(expected)) >= 0)
                return wrExpected;
            if (IndexOfContainedText(FReceived, retryTexts, LastIndex(retryTexts)) >= 0)
                return wrRetry;
            if (IndexOfContainedText(FReceived, failureTexts, LastIndex(failureTexts)) >= 0)
                return wrFailure;
        }
        // Tested after the buffer was searched, so a reply that arrived just before the deadline
        // is still found.
        if (deadline.hasExpired())
            return wrTimedOut;
        // Wakes on the unit's data or the end of the connection.
        FTelnet->WaitForActivity(Remaining(deadline));
    }
}

int Tn8TelnetConnection::SendAndWaitReply(const QString& text, const QStringList& expected, bool removeEcho,
                                          int retries, int timeoutMs, const QStringList& failureTexts,
                                          const QStringList& retryTexts)
{
    // Old text must go first, or a prompt left from the previous command would end the wait at
    // once. An empty text sends nothing and waits on what is already there.
    if (!text.isEmpty())
        ClearReceived();
    int code = wrTimedOut;
    int rounds = 0;
    while (true) {
        SendText(text);
        code = WaitForReply(expected, timeoutMs, retryTexts, failureTexts);
        if (code != wrRetry && code != wrTimedOut)
            break;
        // With retries 0 the text goes out once, with 1 at most twice: the first time-out makes
        // rounds 1, which is not above 1, the second makes it 2 and ends the loop. Each round has
        // the full timeoutMs.
        if (++rounds > retries) {
            code = code == wrRetry ? wrRetriesUsed : wrTimedOut;
            break;
        }
    }
    // The sent text, carriage return included, is cut out wherever it occurs, so callers see just
    // the answer.
    if (removeEcho && !text.isEmpty())
        FReceived.remove(text, Qt::CaseInsensitive);
    return code;
}

bool Tn8TelnetConnection::Login(const QString& user, const QString& password)
{
    if (!IsConnected())
        return false;
    Pause(50);
    const QStringList login = {QStringLiteral("login:")};
    // "Password:" is listed as a failure so that a unit already past the user name ends this wait
    // early instead of using up the time-out.
    int code = WaitForReply(login, LoginTimeoutMs, {}, {QStringLiteral("Password:")});
    // No user-name prompt (or a password prompt first): ask for one with an
    // empty line, twice at most.
    for (int round = 0; round < 2 && code != wrExpected; ++round) {
        // The unit may have hung up during the wait, so the connection is renewed before the empty
        // line is sent.
        Connect();
        if (IsConnected())
            code = SendAndWaitReply(QStringLiteral("\r"), login, true, 0, LoginTimeoutMs);
    }
    if (code != wrExpected)
        return false;
    if (SendAndWaitReply(user + QLatin1Char('\r'), {QStringLiteral("Password:")}, true, 0, LoginTimeoutMs) !=
        wrExpected)
        return false;
    // "Login incorrect" ends the wait as soon as it arrives, so a wrong candidate does not cost
    // the full time-out.
    const bool loggedIn = SendAndWaitReply(password + QLatin1Char('\r'), AnyPrompt, true, 0, LoginTimeoutMs,
                                           {QStringLiteral("Login incorrect")}) == wrExpected;
    // Kept only after a success, as Open copies it into the unit's history.
    if (loggedIn)
        FLastPassword = password;
    return loggedIn;
}

bool Tn8TelnetConnection::Query(const QString& command, QString& value, bool multiLine, int timeoutMs)
{
    // Data that has already arrived is handled now, so the clearing below removes it and it cannot
    // pass for the answer.
    QCoreApplication::processEvents();
    ClearReceived();
    const QDeadlineTimer deadline(timeoutMs);
    const int code = SendAndWaitReply(command + QLatin1Char('\r'), ShellPromptEnds, true, 0, timeoutMs);
    if (code == wrExpected && multiLine && !deadline.hasExpired()) {
        const QStringList lines = SplitLines(TrimShellText(FReceived));
        if (lines.size() < 2 || (lines.last() != QLatin1String("$") && lines.last() != QLatin1String("#")))
            WaitForReply(ShellPromptEnds, std::min(Remaining(deadline), MultiLineExtraMs), {}, {});
    }
    const QStringList lines = SplitLines(TrimShellText(FReceived));
    // The last line is the prompt and the one before it the value: with the echo removed, "N8", a
    // line end and "$" give "N8". Fewer than two lines give an empty value, and the value is set
    // even when the result is false.
    value = lines.size() >= 2 ? TrimShellText(lines[lines.size() - 2]) : QString();
    return code == wrExpected;
}

// Returns false only when there is no connection at the start. A single query that fails does not
// stop the others; its field takes whatever Query left in value.
bool Tn8TelnetConnection::QueryDeviceInfo()
{
    if (!IsConnected())
        return false;
    const auto read = [this](const char* item, QString TN8DeviceInfo::*field, bool multiLine = false) {
        QString value;
        Query(QStringLiteral("cfg read N8Config.") + QLatin1String(item), value, multiLine, LoginTimeoutMs);
        FDeviceInfo.*field = value;
    };
    read("identification.ProductName", &TN8DeviceInfo::ProductName);
    read("Configuration.Type", &TN8DeviceInfo::ConfigurationType);
    read("webpage.MODEL_NAME", &TN8DeviceInfo::ModelName);
    // The further items are asked for only when the product and configuration both name themselves
    // "N8".
    if (FDeviceInfo.ProductName == QLatin1String("N8") && FDeviceInfo.ConfigurationType == QLatin1String("N8")) {
        read("Configuration.Version_major", &TN8DeviceInfo::VersionMajor);
        read("Configuration.Version_minor", &TN8DeviceInfo::VersionMinor);
        read("identification.Locale", &TN8DeviceInfo::Locale);
        read("identification.DeviceName", &TN8DeviceInfo::DeviceName, true);
        read("identification.Contact", &TN8DeviceInfo::Contact, true);
        read("identification.Description", &TN8DeviceInfo::Description, true);
        read("identification.Owner", &TN8DeviceInfo::Owner, true);
        read("identification.Location", &TN8DeviceInfo::Location, true);
        read("identification.CfgVersion", &TN8DeviceInfo::CfgVersion);
        read("KAVROProtocol.SystemAddress", &TN8DeviceInfo::SystemAddress);
        read("KAVROProtocol.UnitAddress", &TN8DeviceInfo::UnitAddress);
    }
    // These two are not queried here, so they are emptied rather than left from an earlier device.
    FDeviceInfo.RadioIPAddress.clear();
    FDeviceInfo.RadioNetmask.clear();
    return true;
}

int Tn8TelnetConnection::Open(bool askUser)
{
    try {
        // An open session is past its login prompt, so it is closed and the login starts on a new
        // one.
        if (IsConnected())
            Close();
        CheckAddress(Host, Port);
        Connect();
        if (!IsConnected())
            return orBadConnection;
        // This start value stands when the device query fails, or when the model differs and
        // nobody accepts it.
        int result = orBadDevice;
        if (!LoginWithCandidates(askUser)) {
            result = orBadLogin;
        } else if (QueryDeviceInfo()) {
            const QString model = FUnit ? FUnit->GetModelName() : QString();
            if (FDeviceInfo.ModelName == model) {
                // The password is stored only when the model matches. A different device that the
                // user accepts does not put its password into this unit's history.
                if (TConnectionHistory* history = FUnit ? FUnit->GetConnectionHistory() : nullptr)
                    history->SetPasswordLastSuccessful(FLastPassword);
                result = orConnectionOK;
            } else if (askUser &&
                       Prompt().MessageDlg(
                           QStringLiteral("Connection appears to be to a different device type. Continue anyway?\r\n") +
                               QStringLiteral("[model: %1]").arg(FDeviceInfo.ModelName),
                           TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
                result = orConnectionOK;
            }
        }
        if (result != orConnectionOK)
            Close();
        return result;
    } catch (...) {
        Close();
        return orBadConnection;
    }
}

// The echo stays in the buffer, since the reply is taken as whatever follows it. If the wait
// itself fails, values is left as the caller passed it.
int Tn8TelnetConnection::ReadRegisters(int first, int count, TRegReadValueStateArray& values)
{
    const QString command = QStringLiteral("reg-read %1 %2").arg(QString::number(first), QString::number(count));
    // A "#" must start a line to count as the prompt, because a register can also answer "#"; a
    // "$" counts anywhere.
    const int code = SendAndWaitReply(command + QLatin1Char('\r'),
                                      {QStringLiteral("$"), QStringLiteral("\r#"), QStringLiteral("\n#")}, false, 0,
                                      1000, {QStringLiteral("Usage")});
    if (code != wrExpected)
        return code;
    // Sized to the request before the reply is judged, so the caller has one entry per register
    // even when the request failed. A negative count gives an empty array.
    values.assign(size_t(std::max(count, 0)), TRegReadValueState());
    const qsizetype at = FReceived.indexOf(command);
    const QString reply = at >= 0 ? FReceived.mid(at + command.size()) : QString();
    // The prompt may come in the same piece as the usage text.
    if (reply.contains(QLatin1String("Usage")))
        return wrFailure;
    // Without the echo it is unknown where the reply begins, so this is treated like a "Failed"
    // answer.
    if (at < 0 || reply.contains(QLatin1String("Failed"))) {
        for (TRegReadValueState& value : values)
            value.State = TRegReadValueState::RequestFailed;
        return wrCommandFailed;
    }
    ParseRegReadReply(reply, values);
    return wrExpected;
}

int Tn8TelnetConnection::WriteIO(int registerNumber, const QString& pointName, const QList<double>& values)
{
    if (!IsPlainWord(pointName))
        return wrFailure;
    // The number of values goes before the values: point "out1", register 4 and two values give
    // "io-write out1 4 2" followed by the two numbers.
    QString command = QStringLiteral("io-write %1 %2 %3")
                          .arg(pointName, QString::number(registerNumber), QString::number(values.size()));
    for (const double value : values)
        command += QLatin1Char(' ') + FloatToStoredText(value);
    // Any prompt character may end this wait, as a plain word can hold neither "$" nor "#" and so
    // the echoed name cannot match.
    const int code =
        SendAndWaitReply(command + QLatin1Char('\r'), AnyPrompt, false, 0, 1000, {QStringLiteral("Usage")});
    if (code != wrExpected)
        return code;
    const qsizetype at = FReceived.indexOf(command);
    const QString reply = at >= 0 ? FReceived.mid(at + command.size()) : QString();
    if (reply.contains(QLatin1String("Usage")))
        return wrFailure;
    if (at < 0 || reply.contains(QLatin1String("Failed")))
        return wrCommandFailed;
    return wrExpected;
}

bool Tn8TelnetConnection::SetMonitor(int directions, int level)
{
    static const QStringList LevelNames = {QStringLiteral("none"), QStringLiteral("message"), QStringLiteral("detail")};
    // Keeps the index inside the list: 5 becomes 2 and -1 becomes 0.
    level = std::clamp(level, 0, int(LevelNames.size()) - 1);
    const QString name = LevelNames[level];
    // The pipe is started only on the change from off to on, and only after an empty line has
    // shown that a shell prompt answers.
    if (FMonitorActive == 0 && level != 0 &&
        SendAndWaitReply(QStringLiteral("\r"), AnyPrompt, false, 0, 1000) == wrExpected)
        SendAndWaitReply(QStringLiteral("tty-pipe /dev/ttyS2\r"), {QStringLiteral("ttyS2")}, false, 0, 1000);
    Pause(100);
    const QStringList to = {QStringLiteral(" to ")};
    // Each direction is set on its own, and one whose bit is clear is switched to "none":
    // directions 1 with level 2 sends "tx monitor detail" and then "rx monitor none".
    SendAndWaitReply(QStringLiteral("tx monitor ") + ((directions & 1) ? name : LevelNames[0]) + QLatin1Char('\r'), to,
                     true, 0, 1000);
    Pause(100);
    SendAndWaitReply(QStringLiteral("rx monitor ") + ((directions & 2) ? name : LevelNames[0]) + QLatin1Char('\r'), to,
                     true, 0, 1000);
    Pause(100);
    // Character 3 is Ctrl+C, which interrupts the running pipe and brings the prompt back. One
    // retry means it is sent at most twice.
    if (FMonitorActive != 0 && level == 0)
        SendAndWaitReply(QString(QChar(3)), AnyPrompt, false, 1, 2000);
    // Set after the commands; from here on HandleData empties the buffer whenever no wait is
    // running.
    FMonitorActive = level;
    return true;
}

int Tn8TelnetConnection::IsMonitoring()
{
    if (!IsConnected())
        FMonitorActive = 0;
    return FMonitorActive;
}

// Opens a separate FTP session for this one file and drops it on return. Its candidates come from
// the history, where a Telnet Open that matched the model has just put the working password first.
// The user is not asked.
bool Tn8TelnetConnection::GetFile(const QString& remoteFile, QByteArray& data)
{
    TN8FTPConnection ftp(FUnit);
    ftp.Host = Host;
    ftp.Port = FtpPort;
    ftp.ConnectTimeoutMs = ConnectTimeoutMs;
    return ftp.Open(false) == orConnectionOK && ftp.GetFile(remoteFile, data);
}

// ---- TN8FTPConnection -------------------------------------------------------------------------

TN8FTPConnection::TN8FTPConnection(IN8TransferUnit* unit) : TEthernetBaseConnection(unit)
{
    // The window stays alive while a request runs.
    FFtp.OnIdle = [] {
        QCoreApplication::processEvents();
        // True lets the transfer go on; false would make TFtpClient::Perform cancel it.
        return true;
    };
}

TN8FTPConnection::~TN8FTPConnection() = default;

int TN8FTPConnection::Open(bool askUser)
{
    try {
        CheckAddress(Host, Tn8TelnetConnection::DefaultPort);
        FFtp.SetHost(Host, Port);
        // The probe tells an unreachable host from a refused login, which the true-or-false result
        // of Login could not.
        FReachable = CanReach(Host, Port, ConnectTimeoutMs);
        if (!FReachable)
            return orBadConnection;
        if (!LoginWithCandidates(askUser))
            return orBadLogin;
        // The client still holds the credentials of the last attempt, which is the one that
        // worked, as the candidate loop stops there.
        if (TConnectionHistory* history = FUnit ? FUnit->GetConnectionHistory() : nullptr)
            history->SetPasswordLastSuccessful(FFtp.Password());
        return orConnectionOK;
    } catch (...) {
        return orBadConnection;
    }
}

bool TN8FTPConnection::Login(const QString& user, const QString& password)
{
    if (!IsConnected())
        return false;
    try {
        // Credentials that differ from the last ones end the old session, so each candidate is
        // tried on a new login.
        FFtp.SetCredentials(user, password);
        return FFtp.Login();
    } catch (...) {
        return false;
    }
}

void TN8FTPConnection::Close()
{
    FFtp.Quit();
    FReachable = false;
}

bool TN8FTPConnection::IsConnected() const
{
    // Before the first login there is no FTP session yet, so the probe's result stands in for one;
    // otherwise LoginWithCandidates would give up at once.
    return FReachable || FFtp.IsConnected();
}

bool TN8FTPConnection::GetFile(const QString& remoteFile, QByteArray& data)
{
    try {
        // On failure data keeps its old content, as the client assigns it only after a complete
        // transfer.
        return FFtp.Get(remoteFile, data);
    } catch (...) {
        return false;
    }
}
