#include "comms/SRecordDialogue.h"

#include "comms/PacingClock.h"
#include "comms/VVComm.h"
#include "foundation/services/Progress.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"

#include <QElapsedTimer>
#include <QThread>

#include <cmath>

namespace {

constexpr int ModuleWaitMs = 15000;
constexpr int RecordByteWaitMs = 1000;
constexpr int EndReadByteWaitMs = 5000;
constexpr int MemoryRunBytes = 36;
constexpr double PacingPerCharMs = 1.1;
constexpr qint64 PacingPerLineUs = 100000;
// The longest S1 line: "S1", count, 255 bytes of address, data and checksum.
constexpr int MaxRecordLength = 4 + 2 * 255;

const QString UnableToCommunicate = QStringLiteral("Unable to Communicate with Module");
const QString InvalidRead = QStringLiteral("Invalid S-Record Read");
const QString LostCommunication = QStringLiteral("Lost Communication with module");
const QString NoConfigurationData = QStringLiteral("Fatal Error: No Configuration Data Available");

// Polls for one byte without waiting until it comes or `timeoutMs` passed.
// Meanwhile the progress display paints, and its Cancel ends the wait.
bool PollByte(TVVComm& port, qint64 timeoutMs, char& byte)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (port.ReadCharNoWait(byte) == 1)
            return true;
        if (clock.elapsed() >= timeoutMs)
            return false;
        TheProgress().Waiting();
        QThread::msleep(1);
    }
}

// The time a line of `length` characters is given on the line: 1.1 ms a
// character, rounded up to whole milliseconds.
qint64 LinePacingUs(qsizetype length)
{
    return qint64(std::ceil(PacingPerCharMs * double(length))) * 1000;
}

bool IsLineEnd(char byte)
{
    return byte == '\n' || byte == '\r';
}

// Collects a record after its 'S' up to a line end, each byte within
// `byteWaitMs`; false on a silence or an overlong line.
bool CollectRecord(TVVComm& port, QString& line, qint64 byteWaitMs)
{
    line = QStringLiteral("S");
    char byte = 0;
    for (;;) {
        if (!PollByte(port, byteWaitMs, byte))
            return false;
        if (IsLineEnd(byte))
            return true;
        if (line.size() >= MaxRecordLength)
            return false;
        line += QLatin1Char(byte);
    }
}

// The module echoes what it is sent, and may garble the echo: what arrives
// before the last line's echo time has passed (measured on the wall clock
// from the moment the line was written: its pacing and the pause after it)
// is that echo and is dropped. The module can tell that an upload is over
// only by a silence longer than the pause between lines, so its answer
// comes later; the first byte after the echo time that is no line end is
// the answer. A module that does not echo simply answers then.
void DropEchoUntil(TVVComm& port, const QElapsedTimer& lineWritten, qint64 echoMs)
{
    char byte = 0;
    while (lineWritten.elapsed() < echoMs) {
        while (port.ReadCharNoWait(byte) == 1) {
        }
        TheProgress().Waiting();
        QThread::msleep(1);
    }
    while (port.ReadCharNoWait(byte) == 1) {
    }
}

bool ReadAnswer(TVVComm& port, char& byte)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = ModuleWaitMs - clock.elapsed();
        if (left <= 0 || !PollByte(port, left, byte))
            return false;
        if (!IsLineEnd(byte))
            return true;
    }
}

// Checks a record from the module with `validate`. Characters that are no
// hexadecimal digits where numbers stand raise the conversion error, which
// names the line the module sent.
template <typename TValidate> bool ReadableRecordIsValid(const QString& line, TValidate validate)
{
    try {
        return validate();
    } catch (const EConvertError&) {
        throw EConvertError(QStringLiteral("An S-Record from the module could not be read: ") + line);
    }
}

void ExpectPrompt(TVVComm& port)
{
    port.PurgeBuffers();
    if (!WaitForModuleByte(port, ModuleWaitMs, 'O'))
        throw ESRecError(UnableToCommunicate);
}

QString Hex4(int value)
{
    return QString::number(value & 0xFFFF, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

void StepLine()
{
    TheProgress().StepIt();
    TheProgress().CheckCancel();
}

} // namespace

void QueryModuleVersion(TVVComm& port)
{
    TModuleFirmwareState& state = ModuleState();
    state = TModuleFirmwareState();
    state.ModuleIsT240C = true;
    port.SendAndWaitReply(QByteArrayLiteral("v"), QByteArray(), 50);
    QThread::msleep(200);
    QByteArray reply;
    port.ReadText(reply, 100);
    state.ModuleVersionText = QString::fromLatin1(reply);
    const QString& text = state.ModuleVersionText;
    const qsizetype v = text.indexOf(QLatin1Char('V'));
    if (v < 0)
        return;
    QString number = text.mid(v + 1);
    number.chop(1); // the reply's line end
    try {
        state.ModuleFirmwareVersion = TextToFloatInvariant(number);
    } catch (const EConvertError&) {
        state.ModuleFirmwareVersion = 0;
    }
    if (text.contains(QStringLiteral("T240C"))) {
        state.ModuleNewStyle = true;
    } else {
        state.ModuleIsT240C = false;
        state.ModuleNewStyle = state.FirmwareAtLeast(132);
    }
}

bool WaitForModuleByte(TVVComm& port, int timeoutMs, char expected)
{
    QThread::msleep(5);
    port.PurgeBuffers();
    port.SendChar('\r');
    char byte = 0;
    const bool answered = PollByte(port, timeoutMs, byte);
    port.ReadAvailable(0);
    port.PurgeBuffers();
    return answered && byte == expected;
}

void EraseModuleFlash(TVVComm& port, const QString& command)
{
    ExpectPrompt(port);
    port.SendAndWaitReply(command.toLatin1(), QByteArray(), 25);
    if (!WaitForModuleByte(port, ModuleWaitMs, 'O'))
        throw ESRecError(QStringLiteral("Unable to Erase Flash Memory"));
}

void UploadSRecords(TVVComm& port, const QStringList& lines, const QString& command, char finalByte)
{
    ExpectPrompt(port);
    for (const char c : command.toLatin1())
        port.SendChar(c);
    TPacingClock& clock = PacingClock();
    QElapsedTimer lineWritten;
    qint64 echoMs = 0;
    for (const QString& line : lines) {
        port.SendChar('\n');
        port.SendChar('\r');
        const qint64 startUs = clock.NowUs();
        lineWritten.start();
        echoMs = (LinePacingUs(line.size()) + PacingPerLineUs) / 1000;
        port.SendAndWaitReply(line.toLatin1(), QByteArray(), 25);
        // At least 1.1 ms a character (rounded up), then 100 ms more; a
        // long line lets the window's messages through while it goes out.
        clock.WaitUntilUs(startUs + LinePacingUs(line.size()), [] { TheProgress().LetMessagesThrough(); });
        clock.SleepUs(PacingPerLineUs);
        StepLine();
    }
    if (lineWritten.isValid())
        DropEchoUntil(port, lineWritten, echoMs);
    char byte = 0;
    if (!ReadAnswer(port, byte))
        throw ESRecError(QStringLiteral("Communication Lost with Module"));
    if (byte == finalByte)
        return;
    QByteArray rest;
    port.ReadText(rest, 100);
    throw ESRecError(QStringLiteral("Error Programming Flash Memory. ") + QLatin1Char(byte) +
                     QString::fromLatin1(rest));
}

void UploadSRecordsConfirmed(TVVComm& port, const QStringList& lines, const QString& command)
{
    UploadSRecords(port, lines, command, 'O');
}

void UploadMappingLines(TVVComm& port, const QStringList& lines)
{
    UploadSRecords(port, lines, QStringLiteral("U"), 'O');
}

QString ReadSRecordsUntilEnd(TVVComm& port, const QString& command)
{
    TheProgress().StepIt();
    port.PurgeBuffers();
    port.SendAndWaitReply(command.toLatin1(), QByteArray(), 50);
    QString text;
    bool anyRecord = false;
    for (;;) {
        char byte = 0;
        if (!PollByte(port, EndReadByteWaitMs, byte)) {
            if (anyRecord)
                throw ESRecError(LostCommunication);
            throw ESRecNoDataError(NoConfigurationData);
        }
        if (byte == 'S') {
            QString line;
            if (!CollectRecord(port, line, RecordByteWaitMs))
                throw ESRecError(LostCommunication);
            if (line == QStringLiteral("S9"))
                return text;
            if (!ReadableRecordIsValid(line, [&] { return ValidateSRecord(line, 0, 10000); }))
                throw ESRecError(InvalidRead);
            text += line;
            anyRecord = true;
        } else if (!IsLineEnd(byte) && byte != 'O') {
            QByteArray rest;
            port.ReadText(rest, 20);
            throw ESRecError(InvalidRead + QStringLiteral(": ") + QLatin1Char(byte) + QString::fromLatin1(rest));
        }
    }
}

QStringList ReadModuleRecords(TVVComm& port)
{
    ExpectPrompt(port);
    port.SendChar('R');
    QStringList lines;
    QElapsedTimer sinceLastByte;
    sinceLastByte.start();
    for (;;) {
        bool started = false;
        char byte = 0;
        while (!started) {
            const qint64 left = RecordByteWaitMs - sinceLastByte.elapsed();
            if (left <= 0 || !PollByte(port, left, byte))
                break;
            sinceLastByte.restart();
            started = byte == 'S';
        }
        QString line;
        const bool complete = started && CollectRecord(port, line, RecordByteWaitMs);
        if (!complete) {
            // Silence ends the read; a partial line is dropped.
            if (lines.isEmpty())
                throw ESRecError(NoConfigurationData);
            return lines;
        }
        sinceLastByte.restart();
        const bool valid = ReadableRecordIsValid(line, [&] {
            TheProgress().SetPosition(SRecordAddress(line) - 0x8000);
            return ValidateImageSRecord(line);
        });
        if (!valid)
            throw ESRecError(InvalidRead);
        lines.append(line);
    }
}

QString ReadMemorySRecord(TVVComm& port, char command, int start, int byteCount)
{
    port.SendChar(command);
    const QByteArray request = (Hex4(start) + QLatin1Char(' ') + Hex4(byteCount)).toLatin1();
    port.SendAndWaitReply(request, request, 25); // a missing echo is no error
    port.SendChar('\n');
    char byte = 0;
    bool started = false;
    QElapsedTimer clock;
    clock.start();
    while (!started) {
        const qint64 left = RecordByteWaitMs - clock.elapsed();
        if (left <= 0 || !PollByte(port, left, byte))
            throw ESRecError(InvalidRead);
        started = byte == 'S';
    }
    QString line;
    if (!CollectRecord(port, line, RecordByteWaitMs))
        throw ESRecError(InvalidRead);
    int address = 0;
    try {
        if (!ValidateSRecord(line, start, byteCount))
            throw ESRecError(InvalidRead);
        address = SRecordAddress(line);
    } catch (const EConvertError&) {
        throw ESRecError(InvalidRead);
    }
    TheProgress().SetPosition(address + 0x2000 + (address < 0x6000 ? 0x2000 : 0));
    return line;
}

QStringList ReadMemoryBlock(TVVComm& port, char command, int byteCount, int start)
{
    ExpectPrompt(port);
    QStringList lines;
    const int whole = byteCount / MemoryRunBytes;
    for (int run = 0; run < whole; ++run) {
        const QString line = ReadMemorySRecord(port, command, start + run * MemoryRunBytes, MemoryRunBytes);
        if (!line.isEmpty())
            lines.append(line);
    }
    if (const int rest = byteCount % MemoryRunBytes; rest != 0) {
        const QString line = ReadMemorySRecord(port, command, start + whole * MemoryRunBytes, rest);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}
