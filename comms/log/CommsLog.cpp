/*
 * Runs captures and a serial terminal as polling loops in the caller's thread, listing what
 * captures receive and copying it to a log file on request. Serial bytes are cut into lines for
 * AddLine, network payloads go to AddFrame, and both end in ListBuffer. The loops call
 * ProcessEvents, so Stop, ClearLog or ChangeTerminalPort can run in the middle of one; they leave
 * flags that the loop acts on when it regains control. Once a loop has ended, FinishLoop resets
 * the stop flag and carries out a postponed close.
 */
#include "comms/log/CommsLog.h"

#include "comms/VVComm.h"
#include "comms/framed/DebugSocket.h"
#include "comms/framed/FramedLink.h"
#include "comms/log/CaptureLines.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTime>

namespace {

constexpr quint8 Baud9600 = 3;
constexpr quint8 EightDataBits = 4;
constexpr unsigned long CaptureIdleSleepMs = 30;
constexpr unsigned long TerminalIdleSleepMs = 50;
constexpr unsigned long NetworkSleepMs = 50;

const QString PortNotOpened = QStringLiteral("The Specified Com Port was unable to be opened.");
const QString FilterQuestion = QStringLiteral("Filter Comms for current system address only?");
const QString LogDisabled = QStringLiteral("Log to File Disabled.");

void ProcessEvents()
{
    QCoreApplication::processEvents();
}

// Sets the port up as 9600 baud, 8 data bits, no parity, 1 stop bit.
std::unique_ptr<TVVComm> MakePort(int comPort)
{
    auto port = std::make_unique<TVVComm>();
    port->SetCommPort(comPort);
    port->SetBaudIndex(Baud9600);
    port->SetDataBitsIndex(EightDataBits);
    return port;
}

bool ValidPortNumber(int comPort)
{
    return comPort >= 1 && comPort <= 65535;
}

} // namespace

ICommsLogWindow::~ICommsLogWindow() = default;

TRadioValueFormat& CommsValueFormat()
{
    static TRadioValueFormat format = TRadioValueFormat::Hex;
    return format;
}

TCommsLog::TCommsLog(ICommsLogWindow& window, TDebugSocket& socket, TFramedLink& link, int listCapacity)
    : FWindow(window), FSocket(socket), FLink(link), FList(listCapacity), FScreen(FProcessor)
{
    // The lambda shares ownership of the timer, so the timer lives as long as FClock or a copy of
    // it.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    FClock = [clock] { return clock->elapsed(); };
    FScreen.OnLineShown = [this](int index, const QString& text, int caret) {
        FWindow.TerminalLineShown(index, text, caret);
    };
    FScreen.OnCleared = [this] { FWindow.TerminalCleared(); };
}

TCommsLog::TCommsLog(ICommsLogWindow& window)
    : TCommsLog(window, DebugSocket(), FramedLink(), TCommsLogList::DefaultCapacity)
{}

TCommsLog::~TCommsLog()
{
    // The callbacks hold this object and its window, so they are detached before the members are
    // destroyed.
    FScreen.OnLineShown = nullptr;
    FScreen.OnCleared = nullptr;
    if (FLogFile.isOpen())
        FLogFile.close();
}

TRadioOutputNamer TCommsLog::Namer() const
{
    return FUnit ? FUnit->OutputNamer() : TRadioOutputNamer();
}

// ---- Lines ----

bool TCommsLog::ListBuffer(std::unique_ptr<TCommsBuffer> buffer)
{
    const QTime now = QTime::currentTime();
    // Taken before the move, which passes on ownership but leaves the message where it is. FList
    // must still hold it when WriteLogLine reads it below.
    const TCommsBuffer& message = *buffer;
    const int row = FList.Append(std::move(buffer), now, FTimeStamps);
    FWindow.LineAdded(row);
    if (FLogToFile)
        WriteLogLine(message.LineText(FTimeStamps, now));
    return true;
}

bool TCommsLog::AddLine(const QString& line)
{
    std::unique_ptr<TCommsBuffer> buffer;
    try {
        buffer = TCommsBuffer::CreateFromLine(FBufferClass, line);
    } catch (const ECommsBufferError&) {
        return false;
    }
    return ListBuffer(std::move(buffer));
}

bool TCommsLog::AddFrame(const QByteArray& payload)
{
    std::unique_ptr<TCommsBuffer> buffer;
    try {
        // Frames are parsed in the gateway form whatever FBufferClass says; that field serves
        // AddLine alone.
        buffer = TCommsBuffer::CreateFromFrame(TCommsBufferClass::Gateway, payload);
    } catch (const ECommsBufferError&) {
        return false;
    }
    return ListBuffer(std::move(buffer));
}

void TCommsLog::ClearLog()
{
    if (IsActive()) {
        FClearRequest = true;
    } else {
        FScreen.Clear();
    }
    FList.Clear();
}

void TCommsLog::Filter(const QString& text)
{
    // The address -1 stands for no unit. Each message is decoded with the same format, wrapping
    // and names as in DecodeRow, so the search sees the text the decode panel would show. An empty
    // text is contained in every detail and lists everything.
    const int unitAddress = FUnit ? FUnit->GetAddress() : -1;
    const TRadioOutputNamer namer = Namer();
    FList.Filter([&](const TCommsBuffer& buffer) {
        return DecodeMessageView(buffer, unitAddress, CommsValueFormat(), FWrap, namer).Detail.contains(text);
    });
}

TMessageDecodeView TCommsLog::DecodeRow(int row) const
{
    const TCommsBuffer* buffer = FList.BufferAt(row);
    if (!buffer)
        return TMessageDecodeView();
    return DecodeMessageView(*buffer, FUnit ? FUnit->GetAddress() : -1, CommsValueFormat(), FWrap, Namer());
}

// ---- Log file ----

void TCommsLog::WriteLogLine(const QString& text)
{
    // File errors are ignored: the capture goes on.
    FLogFile.write(text.toLatin1() + "\r\n");
    // Flushed after each line, so the file keeps up with the list while a capture runs.
    FLogFile.flush();
}

bool TCommsLog::StartLogToFile(const QString& fileName)
{
    // A start while logging is on keeps the current file and ignores the new name.
    if (FLogToFile)
        return true;
    FLogFile.setFileName(fileName);
    if (!FLogFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowError(QStringLiteral("Unable to create the log file ") + fileName + QStringLiteral(": ") +
                  FLogFile.errorString());
        FLogToFile = false;
        FWindow.LogFileStatus(LogDisabled);
        return false;
    }
    FWindow.LogFileStatus(QStringLiteral("Logging Comms to ") + QFileInfo(fileName).fileName());
    FLogToFile = true;
    for (int row = 0; row < FList.RowCount(); ++row)
        if (const TCommsBuffer* buffer = FList.BufferAt(row))
            WriteLogLine(buffer->LineText(false, QTime()));
    return true;
}

void TCommsLog::EndLogging()
{
    if (FLogFile.isOpen())
        FLogFile.close();
    FLogToFile = false;
    FWindow.LogFileStatus(QStringLiteral("Log to file Disabled."));
}

bool TCommsLog::OpenLogFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("File not found."));
        return false;
    }
    // Cleared only once the file is open, so a missing file leaves the list as it was.
    ClearLog();
    THourglass hourglass;
    // One time serves every row, as the stamp is switched off and the file's own text is passed
    // along.
    const QTime now = QTime::currentTime();
    while (!file.atEnd()) {
        QString line = QString::fromLatin1(file.readLine());
        // The file is opened without text translation, so the CR LF that WriteLogLine adds is
        // still there and is cut off here.
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        try {
            FList.Append(TCommsBuffer::CreateFromLine(TCommsBufferClass::Gateway, line), now, false, line);
        } catch (const ECommsBufferError&) {
        }
    }
    return true;
}

// ---- Captures ----

void TCommsLog::Stop()
{
    // This only raises the flag. The running loop is further up the call stack, having let this
    // call in through ProcessEvents, and ends after control returns to it.
    if (IsActive())
        FStop = true;
    EndLogging();
}

void TCommsLog::EndAndClose()
{
    // Set before Stop so that a running loop finds it in FinishLoop. Closing the window at once
    // would pull it away from a loop that is still using it.
    FCloseAfterStop = true;
    Stop();
    if (!IsActive()) {
        FCloseAfterStop = false;
        FWindow.CloseWindow();
    }
}

void TCommsLog::FinishLoop()
{
    FStop = false;
    if (FCloseAfterStop) {
        // Cleared before the call, so anything CloseWindow sets off finds no close pending.
        FCloseAfterStop = false;
        FWindow.CloseWindow();
    }
}

void TCommsLog::StartCapture(int comPort)
{
    // A start that arrives through ProcessEvents while a loop runs is ignored; two loops would
    // share FStop and FPort.
    if (IsActive())
        return;
    FStop = false;
    switch (FCaptureKind) {
    case ckNetwork:
    case ckSerialGateway:
        FBufferClass = TCommsBufferClass::Gateway;
        break;
    case ckSerial720RMR:
        FBufferClass = TCommsBufferClass::R720MR;
        break;
    default:
        FBufferClass = TCommsBufferClass::NonG;
        break;
    }
    if (FCaptureKind == ckNetwork)
        NetworkCapture();
    else
        SerialCapture(comPort);
}

bool TCommsLog::WaitForText(TVVComm& port, const QByteArray& expected, int timeoutMs)
{
    // All bytes are kept, so the text is found even when other output precedes it or it arrives in
    // pieces: "o7 " is found in ">o7 ". Window messages wait until this returns, so a Stop can
    // take effect only afterwards.
    QByteArray seen;
    const qint64 start = Now();
    while (Now() - start < timeoutMs) {
        char byte = 0;
        if (port.ReadCharNoWait(byte) == 1) {
            seen.append(byte);
            if (seen.contains(expected))
                return true;
        } else {
            QThread::msleep(5);
        }
    }
    return false;
}

void TCommsLog::CaptureLines(TVVComm& port, bool rearm, bool filtered)
{
    TCaptureLineAssembler assembler;
    qint64 lastRearm = Now();
    // FStop changes through ProcessEvents, which runs when the port is quiet or a line was listed.
    // Text without line ends gets there too, because the assembler cuts it at the 401st character.
    while (!FStop) {
        char byte = 0;
        QString line;
        if (port.ReadCharNoWait(byte) == 1) {
            line = assembler.Feed(byte, Now());
        } else {
            // The pause is noticed at the first poll past the limit: with the last byte at 1000 ms
            // and polls at 1030, 1060, 1090 and 1120, the line comes out at 1120.
            line = assembler.Idle(Now());
            if (line.isEmpty()) {
                QThread::msleep(CaptureIdleSleepMs);
                ProcessEvents();
            }
        }
        if (!line.isEmpty()) {
            AddLine(line);
            ProcessEvents();
        }
        // Sends both commands again with the same filter. Their results are not looked at: the
        // capture goes on and the next interval tries again.
        if (rearm && Now() - lastRearm >= FTimings.RearmMs) {
            lastRearm = Now();
            StartDebugMode(port);
            FLink.SetMonitorSerial(port, true, filtered);
        }
    }
}

void TCommsLog::SerialCapture(int comPort)
{
    FPort.reset();
    bool debugMode = false;
    try {
        FPort = MakePort(comPort);
        TVVComm& port = *FPort;
        // A refusal returns quietly. The capture is not active yet, so there is no stop or
        // postponed close to settle.
        if (FUnit && !FUnit->AcceptCapturePort(comPort)) {
            FPort.reset();
            return;
        }
        if (!ValidPortNumber(comPort))
            throw EOpeningPortError(PortNotOpened);
        port.Open();
        FCaptureActive = true;
        port.PurgeBuffers();
        if (FCaptureKind == ckSerial720RMR) {
            port.PurgeBuffers();
            port.SendChar('\r');
            // The ">" prompt must appear before the two characters are sent, and "o7 " in the
            // answer confirms the start. Failure of either wait leads to the same message.
            bool started = WaitForText(port, QByteArrayLiteral(">"), FTimings.MonitorAnswerMs);
            if (started) {
                port.SendChar('o');
                port.SendChar('7');
                started = WaitForText(port, QByteArrayLiteral("o7 "), FTimings.MonitorAnswerMs);
            }
            if (!started) {
                ShowError(QStringLiteral("Could not start monitor comms\r\n\r\nMake sure the correct unit is "
                                         "connected to the serial port"));
            } else {
                CaptureLines(port, false, false);
                // Asks for the prompt again before the port is closed; the port is closed whether
                // or not it comes.
                port.SendChar('\r');
                WaitForText(port, QByteArrayLiteral(">"), FTimings.MonitorAnswerMs);
            }
        } else {
            bool filtered = false;
            bool capture = true;
            // StartDebugMode is tried for a gateway only. A gateway that does not enter debug mode
            // is handled like the other units: the user sets the monitor mode by hand, and no
            // commands are sent at the end.
            debugMode = FCaptureKind == ckSerialGateway && StartDebugMode(port);
            if (debugMode) {
                filtered = MessageDlg(FilterQuestion, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
                // The question may have stood open for any length of time, so debug mode is
                // started afresh right before the monitor command.
                StartDebugMode(port);
                FLink.SetMonitorSerial(port, true, filtered);
            } else {
                capture = MessageDlg(QStringLiteral("Ensure module is in \"Monitor Comms\" Mode (do this through the "
                                                    "terminal menu)."),
                                     TMsgDlgType::mtInformation, mbOKCancel) != mrCancel;
            }
            if (capture)
                CaptureLines(port, debugMode, filtered);
            if (debugMode) {
                // The monitor is switched off while debug mode still holds. Leaving debug mode is
                // tried a second time if the first attempt fails, and the capture ends either way.
                FLink.SetMonitorSerial(port, false, false);
                if (!FLink.StopDebugModeSerial(port))
                    FLink.StopDebugModeSerial(port);
            }
        }
        port.Close();
    } catch (const ECancelProgress&) {
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
    // Reached after a normal end and after a caught exception; a cancel shows no message. The flag
    // goes down before FinishLoop so that the object no longer counts as active when the window is
    // closed.
    FCaptureActive = false;
    EndLogging();
    FPort.reset();
    FinishLoop();
}

void TCommsLog::NetworkCapture()
{
    if (!FSocket.IsOpen() && !FSocket.OpenConnection()) {
        // The module was not reached: the user is told why.
        ShowError(FSocket.ConnectFailureText());
        return;
    }
    // Any answer but No filters here, whereas the serial capture filters on Yes alone.
    const bool filtered = MessageDlg(FilterQuestion, TMsgDlgType::mtConfirmation, mbYesNo) != mrNo;
    FCaptureActive = true;
    QTcpSocket& socket = FSocket.Socket();
    try {
        FLink.SetMonitorTcp(socket, true, filtered);
        while (!FStop && FSocket.IsOpen()) {
            // Takes every frame already waiting, with no wait of its own, before the outer loop
            // sleeps. FStop is tested for each frame because ProcessEvents runs in between.
            while (!FStop && FLink.ReceiveMonitorFrame(socket, 0)) {
                AddFrame(FLink.ReplyPayload());
                ProcessEvents();
            }
            QThread::msleep(NetworkSleepMs);
            ProcessEvents();
        }
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
    // Has its own try block so that a failure to switch the monitor off cannot keep the socket
    // from being closed and the flags from being reset.
    try {
        if (FSocket.IsOpen())
            FLink.SetMonitorTcp(socket, false, false);
    } catch (const Exception&) {
    }
    FSocket.CloseConnection();
    FCaptureActive = false;
    EndLogging();
    FinishLoop();
}

// ---- Terminal ----

void TCommsLog::RunTerminal(int comPort)
{
    if (IsActive())
        return;
    if (!ValidPortNumber(comPort)) {
        ShowError(PortNotOpened);
        return;
    }
    FStop = false;
    FPort = MakePort(comPort);
    try {
        FPort->Open();
    } catch (const Exception& e) {
        ShowError(e.Message());
        FPort.reset();
        return;
    }
    // The patterns are taken over here, so a change made while the terminal runs counts from the
    // next start.
    FProcessor.Reset(FPatterns);
    FTerminalActive = true;
    try {
        FPort->PurgeBuffers();
        FClearRequest = false;
        FScreen.Clear();
        while (!FStop) {
            if (FScreen.CharacterCount() > MaxTerminalCharacters)
                FClearRequest = true;
            // Two sources ask for clearing, this object and the screen itself; both are served
            // here, between passes.
            if (FClearRequest || FScreen.ClearRequested()) {
                FClearRequest = false;
                FScreen.Clear();
            }
            if (!FPort) // the port could not be opened again
                break;
            // Holds a single key, with 0 meaning none: a second key typed before the next pass
            // replaces the first.
            if (FPendingKey != 0) {
                FPort->WriteByte(static_cast<quint8>(FPendingKey));
                FPendingKey = 0;
            }
            bool any = false;
            FScreen.StartPass();
            const qint64 passStart = Now();
            char byte = 0;
            // A pass ends when the screen says so, when no byte is waiting or when the time is up.
            // Without the time limit, a unit that never pauses could keep the memo and window
            // messages waiting.
            while (!FScreen.PassEnded() && Now() - passStart < FTimings.TerminalPassMs &&
                   FPort->ReadCharNoWait(byte) == 1) {
                FScreen.Feed(byte, Now());
                any = true;
            }
            if (any)
                FScreen.ShowLine();
            else
                QThread::msleep(TerminalIdleSleepMs);
            ProcessEvents();
        }
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
    // The pointer is null here if ChangeTerminalPort failed during the run.
    if (FPort)
        FPort->Close();
    FPort.reset();
    FTerminalActive = false;
    FinishLoop();
}

void TCommsLog::ChangeTerminalPort(int comPort)
{
    // Runs inside RunTerminal's ProcessEvents call, between two passes, so no read is under way
    // while the port is exchanged.
    if (!FTerminalActive || !FPort)
        return;
    FPort->Close();
    try {
        if (!ValidPortNumber(comPort))
            throw EOpeningPortError(PortNotOpened);
        FPort->SetCommPort(comPort);
        FPort->Open();
    } catch (const Exception& e) {
        ShowError(e.Message() + QStringLiteral("\r\nClosing connection"));
        // RunTerminal tests both the pointer and the flag before it uses the port again, then
        // leaves through its normal cleanup.
        FPort.reset();
        FStop = true;
    }
}
