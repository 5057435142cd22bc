/*
 * Turns a log line or a monitor frame into prefix, suffix and message bytes, and those bytes into
 * display text. The two Create functions are the way in: they choose the class, let its virtual
 * parsers fill FPrefix, FSuffix and FData, and then call ComputePath, which the address, repeater
 * and command accessors depend on. Prefix text also carries status, since IsCrcError and
 * IsCommsFail search it for markers. DecodeMessageView sits on top and works out, from the bound
 * unit's address, which end is local and which way the message went.
 */
#include "comms/radio/CommsBuffer.h"

#include <QLocale>

namespace {

const QString CreationFailure = QStringLiteral("CommsBuffer Creation Failure.");
const QString InvalidLine = QStringLiteral("Invalid radio message line.");

// The head of a monitor frame ends with a zero byte within this many bytes.
constexpr qsizetype MaxFrameHead = 26;

// Accepts ASCII digits and letters only, which is the precondition of HexValue and HexPair.
bool IsHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= u'9')
        return u - u'0';
    // Setting bit 0x20 lower-cases an ASCII letter, so one formula serves both cases: 'B' (0x42)
    // becomes 'b' (0x62), which gives 1 + 10 = 11.
    return (u | 0x20) - u'a' + 10;
}

char HexPair(QChar high, QChar low)
{
    return static_cast<char>((HexValue(high) << 4) | HexValue(low));
}

// Groups of exactly two hex digits separated by any other characters, up to
// a '-'; a group of another length rejects the line.
QByteArray ParseSeparatedPairs(const QString& text)
{
    QByteArray data;
    QString group;
    // Ends the current group. An empty group is no error, so several separators in a row are
    // allowed, while "1 02" raises because its first group has one digit.
    auto flush = [&] {
        if (group.isEmpty())
            return;
        if (group.size() != 2)
            throw ECommsBufferError(InvalidLine);
        data.append(HexPair(group.at(0), group.at(1)));
        group.clear();
    };
    for (const QChar c : text) {
        // The dash starts the suffix. Reading on would take the digits of a suffix such as "-70"
        // for a message byte.
        if (c == QLatin1Char('-'))
            break;
        if (IsHexDigit(c))
            group += c;
        else
            flush();
    }
    // The last group may end with the text, with no separator to flush it.
    flush();
    return data;
}

} // namespace

TCommsBuffer::TCommsBuffer() = default;

TCommsBuffer::~TCommsBuffer() = default;

std::unique_ptr<TCommsBuffer> TCommsBuffer::CreateFromLine(TCommsBufferClass bufferClass, const QString& line)
{
    std::unique_ptr<TCommsBuffer> buffer;
    switch (bufferClass) {
    case TCommsBufferClass::Gateway:
        buffer.reset(new TCommsBuffer);
        break;
    case TCommsBufferClass::NonG:
        buffer.reset(new TCommsBuffer_NonG);
        break;
    case TCommsBufferClass::R720MR:
        buffer.reset(new TCommsBuffer_720RMR);
        break;
    }
    buffer->ParseLine(line);
    // Must follow ParseLine, because the path end is searched in the finished FData. Until then
    // the path end and the repeater count are 0.
    buffer->ComputePath();
    return buffer;
}

std::unique_ptr<TCommsBuffer> TCommsBuffer::CreateFromFrame(TCommsBufferClass bufferClass, const QByteArray& payload)
{
    if (bufferClass != TCommsBufferClass::Gateway)
        throw ECommsBufferError(CreationFailure);
    std::unique_ptr<TCommsBuffer> buffer(new TCommsBuffer);
    buffer->ParseFrame(payload);
    buffer->ComputePath();
    return buffer;
}

void TCommsBuffer::ParseLine(const QString& line)
{
    ParsePrefix(line);
    ParseSuffix(line);
    ParseData(line);
}

void TCommsBuffer::ParsePrefix(const QString& line)
{
    // The last colon counts, so a prefix may contain colons itself, such as those of a clock time.
    // ParseData searches for the same colon, and the two must agree.
    const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        throw ECommsBufferError(InvalidLine);
    FPrefix = line.left(colon + 1);
}

void TCommsBuffer::ParseSuffix(const QString& line)
{
    const qsizetype dash = line.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        FSuffix.clear();
        return;
    }
    const qsizetype blank = line.indexOf(QLatin1Char(' '), dash);
    // The suffix keeps its dash and ends before the next blank: "-70 x" gives "-70". Without a
    // blank, the length -1 takes the rest of the line.
    FSuffix = line.mid(dash, blank < 0 ? -1 : blank - dash);
}

void TCommsBuffer::ParseData(const QString& line)
{
    FData = ParseSeparatedPairs(line.mid(line.lastIndexOf(QLatin1Char(':')) + 1));
}

void TCommsBuffer::ParseFrame(const QByteArray& payload)
{
    // Only the first 26 bytes are searched, so a zero byte deep in the message is not mistaken for
    // the end of the head. Without one, the buffer is still made, with prefix "ERROR" and no data,
    // and nothing is raised.
    const qsizetype zero = payload.left(MaxFrameHead).indexOf('\0');
    if (zero < 0) {
        FPrefix = QStringLiteral("ERROR");
        FSuffix.clear();
        FData.clear();
        return;
    }
    const QString head = QString::fromLatin1(payload.left(zero));
    const qsizetype hash = head.indexOf(QLatin1Char('#'));
    // A '#' splits the head and belongs to neither part: "RX:#-70" gives prefix "RX:" and suffix
    // "-70".
    FPrefix = hash < 0 ? head : head.left(hash);
    FSuffix = hash < 0 ? QString() : head.mid(hash + 1);
    FData = payload.mid(zero + 1);
}

void TCommsBuffer::ComputePath()
{
    FPathEnd = FindPathEnd(FData);
    // The system address takes bytes 0 and 1, and the first and last addresses take one byte each,
    // so a direct path ends at 4. A path end of 6 means two repeaters, at bytes 3 and 4, with the
    // last address at 5.
    FRepeaterCount = FPathEnd > 4 ? FPathEnd - 4 : 0;
}

int TCommsBuffer::SystemAddress() const
{
    return RadioWordAt(FData, 0);
}

int TCommsBuffer::FirstPathByte() const
{
    return RadioByteAt(FData, 2);
}

int TCommsBuffer::LastPathByte() const
{
    return FPathEnd > 2 ? RadioByteAt(FData, FPathEnd - 1) : 0;
}

int TCommsBuffer::Repeater(int n) const
{
    // The mask drops the direction flag, so 0x85 reads as 5. A position outside the path gives 0,
    // which lets DecodeMessageView ask for a fixed number of repeaters.
    return n >= 0 && n < FRepeaterCount ? RadioByteAt(FData, 3 + n) & 0x7F : 0;
}

QList<int> TCommsBuffer::Repeaters() const
{
    QList<int> repeaters;
    for (int n = 0; n < FRepeaterCount; ++n)
        repeaters.append(Repeater(n));
    return repeaters;
}

int TCommsBuffer::CommandByte() const
{
    return RadioByteAt(FData, qsizetype(FPathEnd) + 1);
}

QString TCommsBuffer::DataText() const
{
    QString text;
    text.reserve(FData.size() * 3);
    // The cast to quint8 keeps bytes from 0x80 up from being taken as negative numbers where char
    // is signed. Each byte gives three characters, hence the reserved size.
    for (const char byte : FData)
        text += QString::number(quint8(byte), 16).toUpper().rightJustified(2, QLatin1Char('0')) + QLatin1Char(' ');
    return text;
}

QString TCommsBuffer::TimeStampText(const QTime& time)
{
    // The user's own time form (numbers have the program's).
    return QLocale::system().toString(time, QLocale::LongFormat) + QLatin1Char(' ');
}

QString TCommsBuffer::LineText(bool withTimeStamp, const QTime& time) const
{
    return (withTimeStamp ? TimeStampText(time) : QString()) + FPrefix + QLatin1Char(' ') + DataText() +
           QStringLiteral("  ") + FSuffix;
}

TCommsBuffer::TDescription TCommsBuffer::DecodeMessage(TRadioValueFormat format, bool wrap,
                                                       const TRadioOutputNamer& namer) const
{
    TDescription description;
    // Checked before the bytes are looked at, so a message marked as damaged is not decoded as a
    // command.
    if (IsCrcError()) {
        description.Text = QStringLiteral("Corrupt Frame");
        return description;
    }
    const int command = CommandByte();
    const TRadioCommandText decoded =
        DecodeRadioCommandData(FData, FPathEnd, format, wrap, namer, StripDirection(LastPathByte()), Repeaters(),
                               StripDirection(FirstPathByte()));
    description.Text = QStringLiteral("0x") +
                       QString::number(command, 16).toUpper().rightJustified(2, QLatin1Char('0')) + QLatin1Char(' ') +
                       decoded.Title;
    // In this range the lowest bit of the command means that no acknowledgement is wanted: 0x81
    // gets the note, 0x80 does not.
    if (command >= 0x80 && command <= 0x87 && (command & 1))
        description.Text += QStringLiteral(" (No Ack)");
    description.Detail = decoded.Detail;
    return description;
}

// ---- Other legacy units ----

void TCommsBuffer_NonG::ParseLine(const QString& line)
{
    // ParsePrefix has to run first, since it sets FDataStart for ParseData. It also sets the
    // suffix, so ParseSuffix is not called for this form.
    ParsePrefix(line);
    ParseData(line);
}

void TCommsBuffer_NonG::ParsePrefix(const QString& line)
{
    FSuffix.clear();
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    FColon = colon >= 0;
    if (FColon) {
        FPrefix = line.left(colon + 1);
        FDataStart = colon + 1;
        return;
    }
    FPrefix.clear();
    qsizetype start = line.indexOf(QLatin1Char('*'));
    if (start < 0)
        start = line.indexOf(QLatin1Char(' '));
    FDataStart = start < 0 ? 0 : start;
    // Without a colon, the text before the bytes becomes the suffix, separator included: "70*0001"
    // gives "-70*" and leaves the prefix empty. When the separator is absent or comes first,
    // FDataStart is 0 and the suffix stays empty.
    if (FDataStart > 0)
        FSuffix = QLatin1Char('-') + line.left(FDataStart + 1);
}

void TCommsBuffer_NonG::ParseData(const QString& line)
{
    FData.clear();
    qsizetype at = FDataStart;
    // Skips the separator and any blanks before the first digit. From there the pairs must run
    // unbroken to the end of the line: "0001" gives two bytes, while an odd digit or a trailing
    // blank raises.
    while (at < line.size() && !IsHexDigit(line.at(at)))
        ++at;
    for (; at < line.size(); at += 2) {
        if (at + 1 >= line.size() || !IsHexDigit(line.at(at)) || !IsHexDigit(line.at(at + 1)))
            throw ECommsBufferError(InvalidLine);
        FData.append(HexPair(line.at(at), line.at(at + 1)));
    }
}

QString TCommsBuffer_NonG::LineText(bool withTimeStamp, const QTime& time) const
{
    // A line without a colon left no prefix, so a fixed "RX: " takes its place in the list.
    if (FColon)
        return TCommsBuffer::LineText(withTimeStamp, time);
    return (withTimeStamp ? TimeStampText(time) : QString()) + QStringLiteral("RX: ") + DataText() +
           QStringLiteral("  ") + FSuffix;
}

// ---- The 720R-MR ----

void TCommsBuffer_720RMR::ParseLine(const QString& line)
{
    const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
    const qsizetype open = colon < 0 ? -1 : line.lastIndexOf(QLatin1Char('('), colon);
    if (open < 0)
        throw ECommsBufferError(InvalidLine);
    FPrefix = QStringLiteral("Rx");
    // The number stands before the bracket without a sign, so "70 (A1): 00 01" gives suffix "-70".
    // The fixed prefix holds neither a '*' nor "COMM", so this form reports no CRC error and no
    // comms failure.
    FSuffix = QLatin1Char('-') + line.left(open).trimmed();
    // The text between '(' and the colon still holds the closing bracket, which chop removes.
    // Trimming comes first so that in "A1) :" the bracket, not the blank, is the last character.
    FTag = line.mid(open + 1, colon - open - 1).trimmed();
    FTag.chop(1);
    ParseData(line);
}

// ---- The decode panel ----

TMessageDecodeView DecodeMessageView(const TCommsBuffer& buffer, int unitAddress, TRadioValueFormat format, bool wrap,
                                     const TRadioOutputNamer& namer)
{
    TMessageDecodeView view;
    view.SystemAddress = QString::number(buffer.SystemAddress());
    // For a comms failure, the two addresses are read from bytes 0 and 1 instead of from an
    // address path.
    if (buffer.IsCommsFail()) {
        view.LocalAddress = StripDirection(RadioByteAt(buffer.Data(), 0));
        view.RemoteAddress = StripDirection(RadioByteAt(buffer.Data(), 1));
        view.Outgoing = true;
    } else {
        const int first = buffer.FirstPathByte();
        const int last = buffer.LastPathByte();
        const bool firstIsUnit = unitAddress >= 0 && StripDirection(first) == unitAddress;
        const bool lastIsUnit = unitAddress >= 0 && StripDirection(last) == unitAddress;
        // For unit 5, a first byte of 133 (5 + 128) with a last byte of 3 is outgoing, while 131
        // followed by 5 is not. The test for unitAddress >= 0 is needed because -1 + 128 is 127,
        // which would match a real address byte when no unit is bound.
        view.Outgoing = (unitAddress >= 0 && first == unitAddress + 128 && last <= 128) ||
                        (unitAddress >= 0 && last == unitAddress + 128);
        view.LocalAddress = StripDirection(firstIsUnit ? first : last);
        view.RemoteAddress = StripDirection(firstIsUnit ? last : first);
        // When the unit is at neither end, the path is shown as it was sent, from first to last,
        // and the last byte alone decides the arrow.
        if (!firstIsUnit && !lastIsUnit) {
            view.LocalAddress = StripDirection(first);
            view.RemoteAddress = StripDirection(last);
            view.Outgoing = last <= 128;
        }
    }
    for (int n = 0; n < 5; ++n)
        view.Repeaters[size_t(n)] = buffer.Repeater(n);
    view.CrcError = buffer.IsCrcError();
    if (!buffer.Suffix().isEmpty())
        view.Rssi = buffer.Suffix() + QStringLiteral(" dBm");
    // With a path end of 4, fewer than 9 bytes count as an acknowledgement. This test comes before
    // the others, so DecodeMessage is reached only with at least three bytes after the command,
    // and a short message reads "ACK." whatever its prefix.
    if (buffer.DataLength() < buffer.PathEnd() + 5) {
        view.CommandType = QStringLiteral("ACK.");
    } else if (buffer.IsCommsFail()) {
        view.CommandType = QStringLiteral("COMM FAIL.");
    } else {
        const TCommsBuffer::TDescription description = buffer.DecodeMessage(format, wrap, namer);
        view.CommandType = description.Text;
        view.Detail = description.Detail;
    }
    return view;
}
