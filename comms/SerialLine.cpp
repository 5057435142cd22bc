#include "comms/SerialLine.h"

#include "foundation/services/Progress.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <algorithm>
#include <cerrno>

#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>

namespace {

constexpr qint32 BaudRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 28800, 31250, 38400, 57600, 76800, 115200};
constexpr int UnboundedStepMs = 1000;

// A wait in milliseconds as Qt's waits take it.
int WaitMs(qint64 ms)
{
    return int(std::min<qint64>(ms, 0x7FFFFFFF));
}

int ErrnoOf(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return 0;
    case QSerialPort::DeviceNotFoundError:
        return ENOENT;
    case QSerialPort::PermissionError:
        return EBUSY;
    case QSerialPort::OpenError:
        return EBUSY;
    case QSerialPort::NotOpenError:
        return EBADF;
    case QSerialPort::TimeoutError:
        return ETIMEDOUT;
    case QSerialPort::UnsupportedOperationError:
        return ENOTTY;
    default:
        return EIO;
    }
}

} // namespace

qint32 BaudRateOfIndex(int index)
{
    return index >= 0 && index < int(std::size(BaudRates)) ? BaudRates[index] : 0;
}

TSerialLine::TSerialLine() = default;

TSerialLine::~TSerialLine()
{
    Close();
}

TSerialLine::TOpenResult TSerialLine::Open(const QString& devicePath)
{
    Close();
    FErrors = false;
    if (devicePath.isEmpty()) {
        FLastError = ENOENT;
        return TOpenResult::Unavailable;
    }
    struct stat info;
    if (::stat(devicePath.toLocal8Bit().constData(), &info) != 0) {
        FLastError = errno;
        return TOpenResult::Unavailable;
    }
    if (!S_ISCHR(info.st_mode)) {
        FLastError = ENOTTY;
        return TOpenResult::NotSerial;
    }
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(devicePath);
    if (!port->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port->error();
        FLastError = ErrnoOf(error);
        // A character device that is no terminal fails its terminal calls.
        return error == QSerialPort::UnsupportedOperationError ? TOpenResult::NotSerial : TOpenResult::Unavailable;
    }
    // QSerialPort's lock file and exclusive mode do not stop Wirelane (which
    // locks the device itself), and the exclusive mode does not stop root at
    // all. Every opener of a line in this program takes this one lock on the
    // device, so a second opener is refused whoever runs the program.
    if (::flock(int(port->handle()), LOCK_EX | LOCK_NB) != 0) {
        FLastError = errno == EWOULDBLOCK ? EBUSY : errno;
        port->close();
        return TOpenResult::Unavailable;
    }
    FPort = std::move(port);
    return TOpenResult::Opened;
}

void TSerialLine::Close()
{
    if (FPort) {
        FPort->close();
        FPort.reset();
    }
}

bool TSerialLine::IsOpen() const
{
    return FPort != nullptr;
}

bool TSerialLine::Configure(const TLineSettings& settings, QString& problem)
{
    if (!FPort) {
        problem = QStringLiteral("The port is not open.");
        return false;
    }
    if (settings.DataBits < 5 || settings.DataBits > 8) {
        problem = QStringLiteral("%1 data bits are not supported on this computer.").arg(settings.DataBits);
        return false;
    }
    if (settings.StopBits != 0 && settings.StopBits != 2) {
        problem = settings.StopBits == 1
                      ? QStringLiteral("1.5 stop bits are not supported on this computer.")
                      : QStringLiteral("Stop bits setting %1 is not supported.").arg(settings.StopBits);
        return false;
    }
    static const QSerialPort::Parity Parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    if (settings.Parity < 0 || settings.Parity > 4) {
        problem = QStringLiteral("Parity setting %1 is not supported.").arg(settings.Parity);
        return false;
    }
    if (settings.BaudRate <= 0 || !FPort->setBaudRate(settings.BaudRate)) {
        problem = QStringLiteral("%1 baud is not supported on this port.").arg(settings.BaudRate);
        FPort->clearError();
        return false;
    }
    const bool ok =
        FPort->setDataBits(static_cast<QSerialPort::DataBits>(settings.DataBits)) &&
        FPort->setParity(Parities[settings.Parity]) &&
        FPort->setStopBits(settings.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
        FPort->setFlowControl(settings.HardwareFlow ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    if (!ok) {
        problem = FPort->errorString();
        FPort->clearError();
        return false;
    }
    // Modem lines: a pseudo-terminal has none, which is no reason to fail.
    FPort->setDataTerminalReady(settings.Dtr);
    if (!settings.HardwareFlow)
        FPort->setRequestToSend(settings.Rts);
    FPort->clearError();
    FBaudRate = settings.BaudRate;
    FHardwareFlow = settings.HardwareFlow;
    return true;
}

void TSerialLine::Fail(int code)
{
    FErrors = true;
    FLastError = code;
    if (FPort)
        FPort->clearError();
}

bool TSerialLine::WaitSucceeded(bool ready)
{
    if (ready)
        return true;
    const QSerialPort::SerialPortError error = FPort->error();
    FPort->clearError();
    if (error == QSerialPort::TimeoutError || error == QSerialPort::NoError)
        return true;
    Fail(ErrnoOf(error));
    return false;
}

qint64 TSerialLine::Read(char* buffer, qint64 count)
{
    if (!FPort) {
        FLastError = EBADF;
        return -1;
    }
    if (count <= 0)
        return 0;
    const TCommTimeouts& t = FTimeouts;
    const bool immediate =
        t.ReadInterval == CommTimeoutForever && t.ReadTotalMultiplier == 0 && t.ReadTotalConstant == 0;
    const bool hasTotal = t.ReadTotalMultiplier != 0 || t.ReadTotalConstant != 0;
    const qint64 total = qint64(t.ReadTotalMultiplier) * count + qint64(t.ReadTotalConstant);
    const bool hasInterval = t.ReadInterval != 0 && t.ReadInterval != CommTimeoutForever;

    QElapsedTimer clock;
    clock.start();
    qint64 got = 0;
    qint64 lastByteAt = 0;
    bool polled = false;
    for (;;) {
        const qint64 n = FPort->read(buffer + got, count - got);
        if (n < 0) {
            Fail(EIO);
            return got > 0 ? got : -1;
        }
        if (n > 0) {
            got += n;
            lastByteAt = clock.elapsed();
        }
        if (got == count)
            return got;
        qint64 wait = UnboundedStepMs; // neither total nor interval: wait on
        if (immediate) {
            if (polled)
                return got;
            polled = true;
            wait = 0;
        } else {
            bool bounded = false;
            if (hasTotal) {
                wait = total - clock.elapsed();
                bounded = true;
            }
            if (hasInterval && got > 0) {
                const qint64 interval = qint64(t.ReadInterval) - (clock.elapsed() - lastByteAt);
                wait = bounded ? std::min(wait, interval) : interval;
                bounded = true;
            }
            if (bounded && wait <= 0)
                return got;
        }
        // In slices: meanwhile the progress display of an operation paints,
        // and its Cancel ends the wait.
        if (wait > 0)
            TheProgress().Waiting();
        if (!WaitSucceeded(FPort->waitForReadyRead(WaitMs(std::min<qint64>(wait, TProgress::WaitSliceMs)))))
            return got > 0 ? got : -1;
    }
}

qint64 TSerialLine::Write(const char* data, qint64 count)
{
    if (!FPort) {
        FLastError = EBADF;
        return -1;
    }
    if (count <= 0)
        return 0;
    const TCommTimeouts& t = FTimeouts;
    qint64 limit = qint64(t.WriteTotalMultiplier) * count + qint64(t.WriteTotalConstant);
    if (limit == 0)
        limit = 2 * count * 10 * 1000 / std::max<qint32>(FBaudRate, 1) + 1000;
    QElapsedTimer clock;
    clock.start();
    if (FPort->write(data, count) != count) {
        Fail(ErrnoOf(FPort->error()));
        FPort->clear(QSerialPort::Output);
        return -1;
    }
    while (FPort->bytesToWrite() > 0) {
        const qint64 left = limit - clock.elapsed();
        if (left <= 0)
            break;
        if (!WaitSucceeded(FPort->waitForBytesWritten(WaitMs(left))))
            break;
    }
    const qint64 pending = FPort->bytesToWrite();
    if (pending > 0) {
        // Timed out: what did not go out is dropped, as the write ended.
        FPort->clear(QSerialPort::Output);
        if (!FErrors)
            FLastError = ETIMEDOUT;
    } else if (!FHardwareFlow) {
        // Written means sent: a purge right after must not cut it off.
        ::tcdrain(int(FPort->handle()));
    }
    return count - pending;
}

void TSerialLine::PurgeOutput()
{
    // Write hands every byte to the system before it returns (or drops what
    // it could not hand over), so only bytes still queued here are dropped.
    // The system's queue is left alone: on a pseudo-terminal flushing it
    // would take back bytes the peer has not read yet.
    if (FPort && FPort->bytesToWrite() > 0)
        FPort->clear(QSerialPort::Output);
}

void TSerialLine::PurgeInput()
{
    if (!FPort)
        return;
    // Both the system's input queue and what Qt has taken in already.
    FPort->clear(QSerialPort::Input);
}
