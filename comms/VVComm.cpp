/*
 * Talks to a device that echoes characters and ends its answers with a prompt, on top of the
 * shared serial line code. SendCommand is the main path: it empties FReceivedText, sends the
 * command with or without echo checks, then collects the answer in WaitForPrompt. Echoes and
 * answer gather in the same FReceivedText, one byte at a time through ReadOneByte.
 * SendAndWaitReply is the simpler path, which writes the text in one go and leaves the search to
 * ReadUntil.
 */
#include "comms/VVComm.h"

#include "comms/PacingClock.h"

namespace {

// Limits reads, not received characters: a read that times out counts as well, so a silent line
// also ends the wait.
constexpr int MaxByteReads = 251;
// 50 ms in microseconds; a text of 10 characters thus takes at least half a second.
constexpr qint64 LogOnCharPauseUs = 50000;

QString Quoted(const QByteArray& text)
{
    return QLatin1Char('"') + QString::fromLatin1(text) + QLatin1Char('"');
}

} // namespace

TVVComm::TVVComm() : TSerialPortBase(TCommTimeouts{50, 1, 300, 10, 100}) {}

TVVComm::~TVVComm() = default;

bool TVVComm::Open()
{
    TOpenSettings settings;
    settings.CommPort = FCommPort;
    settings.BaudIndex = FBaudIndex;
    settings.Parity = FParity;
    settings.StopBits = FStopBits;
    settings.DataBitsIndex = FDataBitsIndex;
    // Binary mode, DTR on, no flow control, RTS off.
    settings.Dtr = true;
    settings.Rts = false;
    settings.HardwareFlow = false;
    // Raises on failure, so the return below is reached only with the port open.
    OpenLine(FLogFileName, settings);
    return true;
}

void TVVComm::Close()
{
    CloseLine();
}

void TVVComm::SetTimeouts(quint32 readInterval, quint32 readTotalPerByte, quint32 readTotalConstant,
                          quint32 writeTotalPerByte, quint32 writeTotalConstant)
{
    // Only the stored copy changes here. An open line gets these values with the next call that
    // goes through UseTimeouts, such as SendAndWaitReply.
    FTimeouts = TCommTimeouts{readInterval, readTotalPerByte, readTotalConstant, writeTotalPerByte, writeTotalConstant};
}

void TVVComm::SetImmediateTimeouts()
{
    // The write time-outs are kept. The stored copy changes too, so a caller that needs the old
    // values must save them first, as ReadCharNoWait does.
    TCommTimeouts timeouts = FTimeouts;
    timeouts.ReadInterval = CommTimeoutForever;
    timeouts.ReadTotalMultiplier = 0;
    timeouts.ReadTotalConstant = 0;
    UseTimeouts(timeouts);
}

bool TVVComm::SendChar(char c)
{
    // With no expected text the result is that of the write alone; the read total constant stays
    // at 0 afterwards.
    return SendAndWaitReply(QByteArray(1, c), QByteArray(), 0);
}

bool TVVComm::WriteByte(quint8 byte)
{
    const char data = static_cast<char>(byte);
    return FLine.Write(&data, 1) == 1;
}

bool TVVComm::SendAndWaitReply(const QByteArray& command, const QByteArray& expected, quint32 timeoutMs)
{
    SetReadTotalConstant(timeoutMs);
    if (!WriteText(command))
        return false;
    return expected.isEmpty() || ReadUntil(expected, false);
}

bool TVVComm::WriteText(const QByteArray& text)
{
    Log(QStringLiteral("Writing to communications port - ") + QString::fromLatin1(text));
    // Purged before the write, so that old input isn't taken for the answer to this text.
    PurgeBuffers();
    return WriteRaw(text);
}

bool TVVComm::SendCommand(const QByteArray& command, const QByteArray& expected)
{
    FReceivedText.clear();
    const bool sent = command.contains("KAVRO") ? SendLogOnText(command) : WriteEchoChecked(command);
    if (!sent || expected.isEmpty())
        return sent;
    return WaitForPrompt(expected);
}

int TVVComm::ReadOneByte(char& byte)
{
    const qint64 count = FLine.Read(&byte, 1);
    // A time-out and a read error look the same to the callers: count 0 and a blank.
    if (count <= 0) {
        byte = ' ';
        return 0;
    }
    return 1;
}

int TVVComm::ReadCharNoWait(char& byte)
{
    const TCommTimeouts saved = FTimeouts;
    SetImmediateTimeouts();
    const int count = ReadOneByte(byte);
    UseTimeouts(saved);
    return count;
}

bool TVVComm::WaitForEcho(char c)
{
    for (int i = 0; i < MaxByteReads; ++i) {
        char byte = 0;
        if (ReadOneByte(byte) == 0)
            continue;
        // Bytes other than the awaited one are kept as well, so FReceivedText shows all that came
        // in between.
        FReceivedText.append(byte);
        if (byte == c)
            return true;
    }
    return false;
}

bool TVVComm::WaitForPrompt(const QByteArray& expected)
{
    const bool promptInExpected = expected.contains('>') || expected.contains("oz");
    bool found = false;
    for (int i = 0; i < MaxByteReads && !found; ++i) {
        char byte = 0;
        if (ReadOneByte(byte) == 0)
            continue;
        FReceivedText.append(byte);
        // After WriteEchoChecked the text already begins with the echoed command, so a match can
        // lie in the echo too.
        const qsizetype at = FReceivedText.indexOf(expected);
        if (at < 0)
            continue;
        if (promptInExpected) {
            found = true;
            break;
        }
        // Cuts away what came before the match and ends at the prompt: with "OK" expected, "xxOK
        // 12>" becomes "OK 12>". Until the ">" arrives, the loop reads on.
        const QByteArray tail = FReceivedText.mid(at);
        const qsizetype prompt = tail.indexOf('>');
        if (prompt >= 0) {
            FReceivedText = tail.left(prompt + 1);
            found = true;
        }
    }
    Log((found ? QStringLiteral("ReadString SUCCESS. Data = ") : QStringLiteral("ReadString FAIL. Data = ")) +
        Quoted(FReceivedText) + QLatin1Char('.'));
    NotifyReceived(FReceivedText);
    return found;
}

bool TVVComm::SendLogOnText(const QByteArray& text)
{
    FLine.ClearErrors();
    PurgeBuffers();
    for (const char c : text) {
        if (FLine.Write(&c, 1) != 1) {
            Log(QStringLiteral("Loggon FAIL."));
            return false;
        }
        // The pause follows each character, the last one included. Nothing is read here, so what
        // the device sends back is left for WaitForPrompt.
        PacingClock().SleepUs(LogOnCharPauseUs);
    }
    Log(Quoted(text) + QStringLiteral(" : Loggon OK"));
    return true;
}

bool TVVComm::WriteEchoChecked(const QByteArray& text)
{
    // The state is taken before it is cleared: an earlier line error fails this call, but the next
    // one starts with the errors cleared.
    const bool hadErrors = FLine.HasErrors();
    FLine.ClearErrors();
    if (hadErrors)
        return false;
    PurgeBuffers();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        // Set before the write, so after a failure LastCharWritten() tells which character was
        // being sent.
        FLastCharWritten = c;
        const QString where =
            QStringLiteral(" Data = ") + Quoted(text) + QStringLiteral(", Char no = ") + QString::number(i + 1);
        if (FLine.Write(&c, 1) != 1) {
            Log(QStringLiteral("WriteFile FAIL.") + where);
            return false;
        }
        // The next character goes out only after this echo, so a lost one stops the text at its
        // place; the log counts from 1.
        if (!WaitForEcho(c)) {
            Log(QStringLiteral("ReadChar FAIL.") + where);
            return false;
        }
    }
    Log(QStringLiteral("WriteToPort SUCCESS. Data = ") + Quoted(text) + QLatin1Char('.'));
    return true;
}

void TVVComm::StoreReceivedText(const QByteArray& text, quint16 length)
{
    FStoredText = text.left(length);
}
