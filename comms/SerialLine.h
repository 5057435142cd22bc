// One open serial line with the read and write time-outs of the Windows
// communication functions, kept on a monotonic clock.
//
// Read rules (`Read` of n bytes):
// - interval "forever" (0xFFFFFFFF) with both read totals 0: returns at once
//   with whatever has arrived;
// - otherwise the read ends when n bytes came, when the total time-out
//   (per-byte × n + constant; not used when both are 0) has passed since the
//   read began, or, once a byte came, when no further byte followed within
//   the interval time-out (not used when 0). With neither a total nor an
//   interval the read waits for all n bytes.
// Write rule: the write ends when every byte went out or the total
// (per-byte × n + constant) has passed; with both 0 it is bounded by twice
// the time the bytes need on the line plus a second.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSerialPort;

constexpr quint32 CommTimeoutForever = 0xFFFFFFFF;

struct TCommTimeouts
{
    quint32 ReadInterval = 0;
    quint32 ReadTotalMultiplier = 0;
    quint32 ReadTotalConstant = 0;
    quint32 WriteTotalMultiplier = 0;
    quint32 WriteTotalConstant = 0;

    bool operator==(const TCommTimeouts&) const = default;
};

// The settings of a line, as the device control block gave them.
struct TLineSettings
{
    qint32 BaudRate = 9600;
    int DataBits = 8;          // 4..8
    int Parity = 0;            // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int StopBits = 0;          // 0 one, 1 one and a half, 2 two
    bool Dtr = true;           // DTR on
    bool Rts = false;          // RTS on
    bool HardwareFlow = false; // RTS/CTS handshake
};

class TSerialLine
{
public:
    enum class TOpenResult
    {
        Opened,
        Unavailable, // missing, in use or not allowed
        NotSerial    // there, but no serial line
    };

    TSerialLine();
    ~TSerialLine();
    TSerialLine(const TSerialLine&) = delete;
    TSerialLine& operator=(const TSerialLine&) = delete;

    // Opens the device for this object alone: a second opener of the same
    // device, in this process or another and whoever runs it, is refused.
    // The lock is an exclusive flock on the device, the one Wirelane's
    // OpenPort takes too.
    TOpenResult Open(const QString& devicePath);
    void Close();
    bool IsOpen() const;

    // False with the reason when the line cannot take the settings (Linux
    // has no 4 data bits and no 1.5 stop bits).
    bool Configure(const TLineSettings& settings, QString& problem);

    void SetTimeouts(const TCommTimeouts& timeouts) { FTimeouts = timeouts; }
    const TCommTimeouts& Timeouts() const { return FTimeouts; }

    // Bytes read (0 when none came in time), -1 when the line failed.
    qint64 Read(char* buffer, qint64 count);
    // Bytes written, -1 when the line failed.
    qint64 Write(const char* data, qint64 count);
    // Drop what still waits to go out (bytes a finished write handed over
    // stay sent) / what came in and was not read.
    void PurgeOutput();
    void PurgeInput();

    // Set by a failed read or write, cleared by ClearErrors.
    bool HasErrors() const { return FErrors; }
    void ClearErrors() { FErrors = false; }
    // The system error number of the last failure (errno values).
    int LastError() const { return FLastError; }

private:
    void Fail(int code);
    // After a wait for the line that answered `ready`: false when the line
    // failed (recorded by Fail); a wait that merely timed out is no failure.
    bool WaitSucceeded(bool ready);

    std::unique_ptr<QSerialPort> FPort;
    TCommTimeouts FTimeouts;
    qint32 FBaudRate = 9600;
    bool FHardwareFlow = false;
    bool FErrors = false;
    int FLastError = 0;
};

// The rate of a baud index 0..11 (1200 .. 115200); 0 for any other index.
qint32 BaudRateOfIndex(int index);
