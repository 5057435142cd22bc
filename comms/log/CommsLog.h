// The engine of the Communications Log window: captures the radio traffic a
// unit reports (from the debug socket or a serial port), keeps the lines,
// writes them to a log file, reads such a file back, and runs the serial
// terminal.
//
// Every capture and the terminal run in the window thread as a polling loop
// that lets window messages through, until Stop (or closing the window) sets
// the stop flag. The window is reached only through ICommsLogWindow.
#pragma once

#include "comms/log/CommsLogList.h"
#include "comms/log/StrSubstitution.h"
#include "comms/log/TerminalScreen.h"
#include "comms/radio/CommsBuffer.h"
#include "comms/radio/RadioUnit.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

class TDebugSocket;
class TFramedLink;
class TVVComm;

// What the engine asks of its window.
class ICommsLogWindow
{
public:
    virtual ~ICommsLogWindow();
    // A message was listed at `row`.
    virtual void LineAdded(int row) = 0;
    // The terminal memo: line `index` now reads `text`, the caret at
    // `caret`; or the whole memo was emptied.
    virtual void TerminalLineShown(int index, const QString& text, int caret) = 0;
    virtual void TerminalCleared() = 0;
    // Status panel 1 (the log file).
    virtual void LogFileStatus(const QString& text) = 0;
    // Closes the window (asked for while a loop ran).
    virtual void CloseWindow() = 0;
};

// The value format of every decode, one setting for the whole program.
TRadioValueFormat& CommsValueFormat();

// Capture kinds: 1 the debug socket, 2 a gateway on a serial port, 3 another
// legacy unit on a serial port, 4 the 720R-MR monitor.
enum TCaptureKind : int
{
    ckNone = 0,
    ckNetwork = 1,
    ckSerialGateway = 2,
    ckSerialOther = 3,
    ckSerial720RMR = 4,
};

struct TCommsLogTimings
{
    qint64 RearmMs = 10000;       // debug mode and monitor switched on again
    int MonitorAnswerMs = 2000;   // the 720R-MR's ">" and "o7 "
    qint64 TerminalPassMs = 1500; // continuous reading before the memo is shown
};

class TCommsLog
{
public:
    // The terminal memo is emptied beyond this many characters.
    static constexpr int MaxTerminalCharacters = 61440;

    TCommsLog(ICommsLogWindow& window, TDebugSocket& socket, TFramedLink& link, int listCapacity);
    explicit TCommsLog(ICommsLogWindow& window);
    ~TCommsLog();
    TCommsLog(const TCommsLog&) = delete;
    TCommsLog& operator=(const TCommsLog&) = delete;

    TCommsLogList& List() { return FList; }
    const TTerminalScreen& Screen() const { return FScreen; }

    void SetUnit(const ICommsLogUnit* unit) { FUnit = unit; }
    const ICommsLogUnit* Unit() const { return FUnit; }
    int GetCaptureKind() const { return FCaptureKind; }
    void SetCaptureKind(int kind) { FCaptureKind = kind; }
    bool GetTimeStamps() const { return FTimeStamps; }
    void SetTimeStamps(bool timeStamps) { FTimeStamps = timeStamps; }
    bool GetWrap() const { return FWrap; }
    void SetWrap(bool wrap) { FWrap = wrap; }
    void SetTimings(const TCommsLogTimings& timings) { FTimings = timings; }
    // Milliseconds of the clock every wait and pause is measured on.
    void SetClock(std::function<qint64()> clock) { FClock = std::move(clock); }
    void SetTerminalPatterns(const QList<QStringList>& patterns) { FPatterns = patterns; }

    // A capture or the terminal runs.
    bool IsActive() const { return FCaptureActive || FTerminalActive; }
    bool IsCapturing() const { return FCaptureActive; }
    bool IsTerminalActive() const { return FTerminalActive; }
    bool IsLogging() const { return FLogToFile; }

    // Runs the capture of the kind until stopped: the network capture for
    // kind 1, else the serial capture on COM `comPort`.
    void StartCapture(int comPort);
    // Runs the terminal on COM `comPort` until stopped.
    void RunTerminal(int comPort);
    // The terminal's port changed while it runs: closed, set up again and
    // opened; a failure stops the terminal.
    void ChangeTerminalPort(int comPort);
    // A key typed in the terminal or the list goes to the unit.
    void SetPendingKey(char key) { FPendingKey = key; }
    // Sets the stop flag of a running loop and ends file logging.
    void Stop();
    // Stops, ends file logging and closes the window once the loop ended
    // (at once when none runs).
    void EndAndClose();

    // Lists a line (or a monitor frame's payload); a line that cannot be
    // parsed is dropped. False when dropped.
    bool AddLine(const QString& line);
    bool AddFrame(const QByteArray& payload);
    // Clears the terminal memo (at the next pass while a loop runs) and
    // frees every message.
    void ClearLog();
    // Lists only the messages whose decode detail holds `text`.
    void Filter(const QString& text);
    // The decode panel of a row.
    TMessageDecodeView DecodeRow(int row) const;

    // Log to file: creates the file empty and writes every listed line
    // without time stamp; later lines follow as they come. False (logging
    // off, the message shown) when the file cannot be written.
    bool StartLogToFile(const QString& fileName);
    // Closes the log file: "Log to file Disabled.".
    void EndLogging();
    // Reads a log file: the list is cleared and every line that reads as a
    // gateway-form message is listed with the file's own text. "File not
    // found." for a missing file; false then.
    bool OpenLogFile(const QString& fileName);

private:
    bool ListBuffer(std::unique_ptr<TCommsBuffer> buffer);
    void SerialCapture(int comPort);
    void NetworkCapture();
    void CaptureLines(TVVComm& port, bool rearm, bool filtered);
    bool WaitForText(TVVComm& port, const QByteArray& expected, int timeoutMs);
    void FinishLoop();
    void WriteLogLine(const QString& text);
    qint64 Now() const { return FClock(); }
    TRadioOutputNamer Namer() const;

    ICommsLogWindow& FWindow;
    TDebugSocket& FSocket;
    TFramedLink& FLink;
    TCommsLogList FList;
    const ICommsLogUnit* FUnit = nullptr;
    TCommsBufferClass FBufferClass = TCommsBufferClass::NonG;
    int FCaptureKind = ckSerialOther;
    bool FCaptureActive = false;
    bool FTerminalActive = false;
    bool FClearRequest = false;
    char FPendingKey = 0;
    bool FStop = false;
    bool FCloseAfterStop = false;
    bool FTimeStamps = true;
    bool FWrap = false;
    bool FLogToFile = false;
    QFile FLogFile;
    std::unique_ptr<TVVComm> FPort;
    TStrSubstitutionProcessor FProcessor;
    TTerminalScreen FScreen;
    QList<QStringList> FPatterns;
    TCommsLogTimings FTimings;
    std::function<qint64()> FClock;
};
