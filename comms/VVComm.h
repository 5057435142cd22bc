// The serial port object of the legacy programming protocols, the
// Communications Log and the 360-K version query.
//
// Set the COM number and the line indices, Open (which raises on failure),
// talk, Close. Reads and writes report failure by their result. Runs in the
// window thread and blocks for as long as its time-outs allow.
#pragma once

#include "comms/SerialPortBase.h"

class TVVComm : public TSerialPortBase
{
public:
    TVVComm();
    ~TVVComm() override;

    // Settings taken by the next Open. Indices: baud 0..11 (1200, 2400,
    // 4800, 9600, 14400, 19200, 28800, 31250, 38400, 57600, 76800, 115200),
    // parity 0..4 (none, odd, even, mark, space), stop bits 0..2 (1, 1.5, 2),
    // data bits 0..4 (4..8). All 0 after construction.
    const QString& GetLogFileName() const { return FLogFileName; }
    void SetLogFileName(const QString& fileName) { FLogFileName = fileName; }
    int GetCommPort() const { return FCommPort; }
    void SetCommPort(int port) { FCommPort = port; }
    quint8 GetBaudIndex() const { return FBaudIndex; }
    void SetBaudIndex(quint8 index) { FBaudIndex = index; }
    quint8 GetParity() const { return FParity; }
    void SetParity(quint8 parity) { FParity = parity; }
    quint8 GetStopBits() const { return FStopBits; }
    void SetStopBits(quint8 stopBits) { FStopBits = stopBits; }
    quint8 GetDataBitsIndex() const { return FDataBitsIndex; }
    void SetDataBitsIndex(quint8 index) { FDataBitsIndex = index; }

    // Raises EOpeningLogFileError, EPortAlreadyOpen (a second Open),
    // EOpeningPortError or ECommsError; true otherwise.
    bool Open();
    // Safe to call when closed.
    void Close();
    bool IsOpen() const { return LineOpen(); }

    // Stored for the next Open.
    void SetTimeouts(quint32 readInterval, quint32 readTotalPerByte, quint32 readTotalConstant,
                     quint32 writeTotalPerByte, quint32 writeTotalConstant);
    // Read interval "forever", per-byte and constant 0: a read returns at
    // once with what has arrived.
    void SetImmediateTimeouts();

    // SendAndWaitReply of the character, no expected text, time-out 0.
    bool SendChar(char c);
    // One byte; no log, no purge.
    bool WriteByte(quint8 byte);
    // Sets the read total constant to `timeoutMs` (it stays in force),
    // writes the command with WriteText and, when that worked and `expected`
    // is not empty, ReadUntil of it.
    bool SendAndWaitReply(const QByteArray& command, const QByteArray& expected, quint32 timeoutMs);
    // Logs, purges both buffers, writes the whole text.
    bool WriteText(const QByteArray& text);
    // Clears the received text; a command holding "KAVRO" goes out by
    // SendLogOnText, any other by WriteEchoChecked; then, when `expected` is
    // not empty, WaitForPrompt of it.
    bool SendCommand(const QByteArray& command, const QByteArray& expected);
    // Up to 251 one-byte reads, each appended to the received text, until
    // the character comes.
    bool WaitForEcho(char c);
    // Up to 251 one-byte reads until the received text holds `expected`
    // and (unless `expected` holds ">" or "oz") a ">" after it; the received
    // text then ends at that ">".
    bool WaitForPrompt(const QByteArray& expected);
    // The log-on text, one character each 50 ms, no echo check.
    bool SendLogOnText(const QByteArray& text);
    // Each character written and its echo awaited.
    bool WriteEchoChecked(const QByteArray& text);

    // One byte with the time-outs in force; the count (a blank when none).
    int ReadOneByte(char& byte);
    // ReadOneByte with immediate time-outs, the time-outs restored after.
    int ReadCharNoWait(char& byte);

    // A receive-data handler that keeps the text in StoredText().
    void StoreReceivedText(const QByteArray& text, quint16 length);
    const QByteArray& StoredText() const { return FStoredText; }
    const QByteArray& ReceivedText() const { return FReceivedText; }
    char LastCharWritten() const { return FLastCharWritten; }

private:
    QString FLogFileName;
    int FCommPort = 1;
    quint8 FBaudIndex = 0;
    quint8 FParity = 0;
    quint8 FStopBits = 0;
    quint8 FDataBitsIndex = 0;
    char FLastCharWritten = 0;
    QByteArray FReceivedText;
    QByteArray FStoredText;
};
