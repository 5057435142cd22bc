// What the two serial port classes share: the line with its step log and
// time-outs, the open procedure and the reads and writes that work alike in
// both. Write and read calls report failure by their result, never by an
// exception; only Open raises.
#pragma once

#include "comms/CommsDebugger.h"
#include "comms/SerialLine.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// Handler of received text: the text and its length.
using TReceiveDataEvent = std::function<void(const QByteArray& text, quint16 length)>;

class TSerialPortBase
{
public:
    static constexpr int ReadBufferSize = 255;

    virtual ~TSerialPortBase();
    TSerialPortBase(const TSerialPortBase&) = delete;
    TSerialPortBase& operator=(const TSerialPortBase&) = delete;

    // Sets the read total constant to `timeoutMs` and reads up to 255 bytes
    // into ReadBuffer(); the count, 0 on failure.
    int ReadAvailable(quint32 timeoutMs);
    const QByteArray& ReadBuffer() const { return FReadBuffer; }
    // Reads with ReadAvailable (first with the time-out, then with 0) while
    // a read brings a full 255 bytes; false when the first brought nothing.
    bool ReadText(QByteArray& text, quint32 timeoutMs);
    // Drops what waits to go out, then what came in.
    void PurgeBuffers();
    // Writes the bytes, then drops what is left to go out; true when written.
    bool WriteBytes(const QByteArray& bytes);
    // Reads up to 255 bytes, then drops what else came in; true when at least
    // one byte came.
    bool ReadBytes(QByteArray& bytes);
    // Reads until the accumulated text holds `expected`: at most ten reads of
    // `expected` + 20 bytes (255 in read-all mode). The tenth read fails
    // whatever it brought, an empty `expected` fails after the first. The
    // text goes to the receive-data handler (and the step log); what else
    // came in is dropped.
    bool ReadUntil(const QByteArray& expected, bool readAll);

    // The time-outs in force: read interval, read per byte, read constant,
    // write per byte, write constant (milliseconds).
    const TCommTimeouts& Timeouts() const { return FTimeouts; }
    TReceiveDataEvent GetOnReceiveData() const { return FOnReceiveData; }
    void SetOnReceiveData(TReceiveDataEvent handler) { FOnReceiveData = std::move(handler); }

protected:
    struct TOpenSettings
    {
        int CommPort = 1;
        int BaudIndex = 0;
        int Parity = 0;
        int StopBits = 0;
        int DataBitsIndex = 0;
        bool Dtr = true;
        bool Rts = false;
        bool HardwareFlow = false;
    };

    explicit TSerialPortBase(const TCommTimeouts& timeouts);

    // The open steps with their step log lines; raises EOpeningLogFileError,
    // EPortAlreadyOpen, EOpeningPortError or ECommsError and leaves the line
    // closed then.
    void OpenLine(const QString& logFileName, const TOpenSettings& settings);
    // Logs "Closing the communications port.", closes the line, frees the log.
    void CloseLine();
    bool LineOpen() const { return FLine.IsOpen(); }
    bool HasStepLog() const { return FLog != nullptr; }

    // The time-outs in force (and those stored for the next Open).
    void UseTimeouts(const TCommTimeouts& timeouts);
    void SetReadTotalConstant(quint32 timeoutMs);
    // Raw write of the whole text; logs "Error to writing to CommFile" on
    // failure.
    bool WriteRaw(const QByteArray& text);

    void Log(const QString& message);
    void LogError(int code, const QString& message);
    void NotifyReceived(const QByteArray& text);

    TSerialLine FLine;
    std::unique_ptr<TCommsDebugger> FLog;
    TCommTimeouts FTimeouts;
    TReceiveDataEvent FOnReceiveData;
    QByteArray FReadBuffer;
};
