/*
 * Opens, sets up, reads, writes and closes one serial line for the port classes built on it, and
 * writes the steps to a log created by OpenLine and freed by CloseLine. FTimeouts is the stored
 * copy of the time-outs: OpenLine hands it to the line, and UseTimeouts changes both together.
 * ReadAvailable and ReadText set the read time-out themselves, while ReadBytes and ReadUntil read
 * with whatever is in force. OpenLine raises on failure; the reads and writes answer by their
 * result.
 */
#include "comms/SerialPortBase.h"

#include "foundation/settings/ComPorts.h"

TSerialPortBase::TSerialPortBase(const TCommTimeouts& timeouts) : FTimeouts(timeouts) {}

TSerialPortBase::~TSerialPortBase() = default;

void TSerialPortBase::Log(const QString& message)
{
    if (FLog)
        FLog->Log(message);
}

void TSerialPortBase::LogError(int code, const QString& message)
{
    if (FLog)
        FLog->LogError(code, message);
}

void TSerialPortBase::NotifyReceived(const QByteArray& text)
{
    // The text is passed on whole, but a quint16 can't count past 65535, so a text of 70000 bytes
    // comes with the length 65535.
    if (FOnReceiveData)
        FOnReceiveData(text, static_cast<quint16>(qMin<qsizetype>(text.size(), 0xFFFF)));
}

void TSerialPortBase::UseTimeouts(const TCommTimeouts& timeouts)
{
    FTimeouts = timeouts;
    FLine.SetTimeouts(timeouts);
}

void TSerialPortBase::SetReadTotalConstant(quint32 timeoutMs)
{
    // Starts from the stored values so that the other time-outs are kept; the new constant stays
    // in force after the call.
    TCommTimeouts timeouts = FTimeouts;
    timeouts.ReadTotalConstant = timeoutMs;
    UseTimeouts(timeouts);
}

void TSerialPortBase::OpenLine(const QString& logFileName, const TOpenSettings& settings)
{
    // Created before the checks, so that the reason for a refused open is logged too.
    FLog = std::make_unique<TCommsDebugger>(logFileName);
    const QString path = ComPortDevicePath(settings.CommPort);
    const QString shortName = ComPortName(settings.CommPort);
    const QString step = (path.isEmpty() ? shortName : path) + QStringLiteral(" : ");
    Log(QStringLiteral("Preparing to open port : ") + (path.isEmpty() ? shortName : path));
    if (FLine.IsOpen()) {
        Log(step + QStringLiteral("Port is already open."));
        throw EPortAlreadyOpen(shortName + QStringLiteral("- The port is already open."));
    }
    Log(step + QStringLiteral("Creating comms file handle."));
    switch (FLine.Open(path)) {
    case TSerialLine::TOpenResult::Opened:
        break;
    case TSerialLine::TOpenResult::Unavailable:
        Log(step + QStringLiteral("Invalid handle returned. Port could already be in use."));
        throw EOpeningPortError(shortName + QStringLiteral("- This port may be already in use or not present."));
    case TSerialLine::TOpenResult::NotSerial:
        Log(step + QStringLiteral("Handle returned does not point a a comms file."));
        throw ECommsError(shortName + QStringLiteral("- Handle is not a communications port handle."));
    }
    Log(step + QStringLiteral("Getting comm state."));
    Log(step + QStringLiteral("Getting comm properties."));
    Log(step + QStringLiteral("Getting comm mask."));
    Log(step + QStringLiteral("Getting comm timeouts."));
    Log(step + QStringLiteral("Setting comm timeouts."));
    FLine.SetTimeouts(FTimeouts);

    TLineSettings line;
    // The index counts from 4 bits: index 4 gives 8 data bits.
    line.DataBits = settings.DataBitsIndex + 4;
    Log(step + QStringLiteral("Setting data bits = ") + QString::number(line.DataBits));
    line.BaudRate = BaudRateOfIndex(settings.BaudIndex);
    Log(step + QStringLiteral("Setting baud rate = ") + QString::number(line.BaudRate));
    line.Parity = settings.Parity;
    Log(step + QStringLiteral("Setting parity = ") + QString::number(settings.Parity) +
        QStringLiteral(" (0=none, 1=odd, 2=even, 3=mark, 4=space)."));
    line.StopBits = settings.StopBits;
    Log(step + QStringLiteral("Setting stop bits = ") + QString::number(settings.StopBits) +
        QStringLiteral(" (0=1sb, 1=1.5sb, 2=2sb)."));
    line.Dtr = settings.Dtr;
    line.Rts = settings.Rts;
    line.HardwareFlow = settings.HardwareFlow;
    Log(step + QStringLiteral("Setting com state"));
    QString problem;
    if (line.BaudRate == 0)
        problem = QStringLiteral("Baud rate setting %1 is not supported.").arg(settings.BaudIndex);
    // A rate of 0 skips Configure, since the problem text is already set. Closing the line before
    // raising lets a later OpenLine get past the already-open check.
    if (!problem.isEmpty() || !FLine.Configure(line, problem)) {
        Log(step + problem);
        FLine.Close();
        throw EOpeningPortError(shortName + QStringLiteral("- ") + problem);
    }
    Log(step + QStringLiteral("Opening Port"));
}

void TSerialPortBase::CloseLine()
{
    // Logged first, because the log is gone after the reset.
    Log(QStringLiteral("Closing the communications port."));
    FLine.Close();
    FLog.reset();
}

int TSerialPortBase::ReadAvailable(quint32 timeoutMs)
{
    SetReadTotalConstant(timeoutMs);
    // Sized in full before the read, which writes straight into the buffer, then cut to what came.
    // A failed read and one that brings nothing both end as an empty buffer and 0.
    FReadBuffer.resize(ReadBufferSize);
    const qint64 count = FLine.Read(FReadBuffer.data(), ReadBufferSize);
    FReadBuffer.resize(count > 0 ? count : 0);
    return int(FReadBuffer.size());
}

bool TSerialPortBase::ReadText(QByteArray& text, quint32 timeoutMs)
{
    text.clear();
    int count = ReadAvailable(timeoutMs);
    if (count == 0)
        return false;
    text += FReadBuffer;
    // A full buffer may mean that more is waiting: 600 waiting bytes come as 255, 255 and 90, and
    // the short read ends the loop. Exactly 255 bytes cost one more read.
    while (count == ReadBufferSize) {
        count = ReadAvailable(0);
        text += FReadBuffer;
    }
    return true;
}

void TSerialPortBase::PurgeBuffers()
{
    FLine.PurgeOutput();
    FLine.PurgeInput();
}

bool TSerialPortBase::WriteBytes(const QByteArray& bytes)
{
    const qint64 written = FLine.Write(bytes.constData(), bytes.size());
    FLine.PurgeOutput();
    return written == bytes.size();
}

bool TSerialPortBase::ReadBytes(QByteArray& bytes)
{
    bytes.resize(ReadBufferSize);
    const qint64 count = FLine.Read(bytes.data(), ReadBufferSize);
    bytes.resize(count > 0 ? count : 0);
    FLine.PurgeInput();
    return !bytes.isEmpty();
}

bool TSerialPortBase::WriteRaw(const QByteArray& text)
{
    if (FLine.Write(text.constData(), text.size()) == text.size())
        return true;
    LogError(FLine.LastError(), QStringLiteral("Error to writing to CommFile"));
    return false;
}

bool TSerialPortBase::ReadUntil(const QByteArray& expected, bool readAll)
{
    // For a two-byte expected text this is 22 bytes a read, so at most 220 bytes in ten reads.
    const qint64 size = readAll ? ReadBufferSize : expected.size() + 20;
    QByteArray accumulated;
    QByteArray chunk;
    bool found = false;
    for (int read = 1; read <= 10; ++read) {
        chunk.resize(size);
        const qint64 count = FLine.Read(chunk.data(), size);
        // Only a negative count is an error; a read that brings nothing uses up one of the ten
        // tries and the loop goes on.
        if (count < 0) {
            LogError(FLine.LastError(), QStringLiteral("Read file error : "));
            break;
        }
        accumulated.append(chunk.constData(), count);
        // An empty expected text fails after the first read; the tenth read
        // fails whatever it brought.
        if (expected.isEmpty() || read == 10)
            break;
        // The search runs over all reads so far, so a text split between two reads is still found.
        if (accumulated.contains(expected)) {
            found = true;
            break;
        }
    }
    // Runs on failure too, so the handler gets what did arrive; without a handler the text isn't
    // logged here either.
    if (FOnReceiveData) {
        NotifyReceived(accumulated);
        Log(QStringLiteral("Data received from read thread : ") + QString::fromLatin1(accumulated));
    }
    FLine.PurgeInput();
    return found;
}
