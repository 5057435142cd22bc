/*
 * Parses one text line of a radio monitor into time, direction, port and a checked frame, then
 * answers questions about that frame. The constructor does all the parsing: it cuts tokens off the
 * front of the line, ParseByteList fills FBytes against the announced length, and MakeFrame finds
 * the path end and refuses frames that do not fit. The address and command accessors compute their
 * results from FBytes and FPathEnd on each call. SetUnit binds a unit afterwards, which IsForUnit
 * and DecodeRadioCommand use, while the comparison methods match one frame against another.
 */
#include "comms/radio/MonitorCommsObject.h"

#include "comms/radio/RadioUnit.h"
#include "foundation/text/TerminalText.h"
#include "foundation/text/TextConversions.h"
#include "foundation/text/Utilities.h"

#include <QTime>

#include <algorithm>

namespace {

const QString ParseError = QStringLiteral("Parse Error");
const QString MeshDisabled = QStringLiteral("TesselMesh is disabled");
const QString FormatError = QStringLiteral("TesselNet message format error");

// The leading token of the text up to the first of `separators` (dropped),
// trimmed; empty when the text is.
QString CutToken(QString& text, const QString& separators)
{
    QString token;
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead).isSpace())
        ++lead;
    text.remove(0, lead);
    if (!FetchToCharSet(text, token, separators))
        return QString();
    return token.trimmed();
}

int NumberOr(const QString& text, int fallback)
{
    qint32 value = 0;
    return TryTextToInt(text, value) ? value : fallback;
}

// A bare time of day gets the current date, that is, the day on which the line is parsed. Other
// text must be an ISO date and time joined by "T", since the caller has already cut the token at
// the first blank.
QDateTime ParseTimeStamp(const QString& text)
{
    for (const QString& format : {QStringLiteral("H:mm:ss.zzz"), QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QTime time = QTime::fromString(text, format);
        if (time.isValid())
            return QDateTime(QDate::currentDate(), time);
    }
    const QDateTime stamp = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!stamp.isValid())
        throw EMonitorLineError(ParseError);
    return stamp;
}

// One or two hex digits.
char HexByte(const QString& word)
{
    bool ok = false;
    const uint value = word.size() <= 2 ? word.toUInt(&ok, 16) : 0;
    // The sign test is needed because toUInt accepts a leading '+', so "+5" would pass as a byte.
    // Words longer than two characters fail through `ok`. The failure is an EConvertError, unlike
    // the EMonitorLineError of the other parse steps.
    if (!ok || word.startsWith(QLatin1Char('+')) || word.startsWith(QLatin1Char('-')))
        throw EConvertError(QStringLiteral("'$") + word + QStringLiteral("' is not a valid integer value"));
    return static_cast<char>(value);
}

QStringList Words(const QString& text)
{
    QStringList words = SplitOnWhitespace(text);
    // Empty entries must go, because ParseByteList compares the number of words with the announced
    // length.
    words.removeAll(QString());
    return words;
}

} // namespace

TMonitorCommsObject::TMonitorCommsObject(const QString& line) : FRawText(line)
{
    QString rest = line;
    FTime = ParseTimeStamp(CutToken(rest, QStringLiteral(" ")));
    const QString direction = CutToken(rest, QStringLiteral(" "));
    if (direction == QStringLiteral("Tx"))
        FDirection = DirectionTx;
    else if (direction == QStringLiteral("Rx"))
        FDirection = DirectionRx;
    else
        throw EMonitorLineError(ParseError);

    // Called only for its effect: it drops everything up to and including the colon. The calls
    // below for "[" and "(" skip text in the same way.
    CutToken(rest, QStringLiteral(":"));
    FPortWord = CutToken(rest, QStringLiteral(" "));
    // A one-character word ends the parsing early. The token after it is the port, and neither
    // ParseByteList nor MakeFrame runs, so the object has no message bytes.
    if (FPortWord.size() == 1) {
        FPort = CutToken(rest, QStringLiteral(" "));
        return;
    }
    FPort = FPortWord;

    if (FDirection == DirectionTx) {
        CutToken(rest, QStringLiteral("["));
        // An unreadable tag is tolerated as -1. An unreadable length also becomes -1, but
        // ParseByteList then refuses it with the format error, whereas a received line raises the
        // parse error at once.
        FTag = NumberOr(CutToken(rest, QStringLiteral("]")), -1);
        CutToken(rest, QStringLiteral("("));
        FLength = NumberOr(CutToken(rest, QStringLiteral(")")), -1);
    } else {
        FChannel = CutToken(rest, QStringLiteral(" "));
        CutToken(rest, QStringLiteral("("));
        qint32 length = 0;
        if (!TryTextToInt(CutToken(rest, QStringLiteral(")")), length))
            throw EMonitorLineError(ParseError);
        FLength = length;
    }
    ParseByteList(rest);
    MakeFrame();

    FPort = FPort.trimmed();
    // Drops one leading character that is not a digit, so "U12" becomes "12". FPortWord keeps the
    // word as it was read.
    if (!FPort.isEmpty() && !FPort.at(0).isDigit()) {
        FPort[0] = QLatin1Char(' ');
        FPort = FPort.trimmed();
    }
}

// Takes its text by value, because it cuts the front off while looking for the bytes. With the
// "data" keyword, the bytes start after the next ')' and their number must match FLength exactly.
// Without it, surplus words are ignored and absent ones stay zero.
void TMonitorCommsObject::ParseByteList(QString rest)
{
    const qsizetype keyword = rest.indexOf(QStringLiteral("data"));
    FHasDataKeyword = keyword >= 0;
    if (FHasDataKeyword) {
        rest.remove(0, keyword + 4);
        const qsizetype close = rest.indexOf(QLatin1Char(')'));
        if (close < 0)
            throw EMonitorLineError(ParseError);
        rest.remove(0, close + 1);
    }
    // The length comes from the line itself, so its range is checked before an array of that size
    // is allocated.
    if (FLength < 0 || FLength > MaxFrameLength)
        throw EMonitorLineError(FormatError);
    const QStringList words = Words(rest.trimmed());
    FBytes = QByteArray(FLength, '\0');
    if (FHasDataKeyword && words.size() != FLength)
        return; // the bytes stay zero and the frame is refused
    const qsizetype count = std::min<qsizetype>(words.size(), FLength);
    for (qsizetype i = 0; i < count; ++i) {
        if (!FHasDataKeyword && words.at(i) == QStringLiteral("...")) {
            // An ellipsis marks a shortened listing: for "00 01 82 ..." i is 3 and two bytes
            // remain. The result is shorter than FLength, so MakeFrame raises instead of accepting
            // a partial frame.
            FBytes.truncate(std::max<qsizetype>(0, i - 1));
            return;
        }
        FBytes[i] = HexByte(words.at(i));
    }
}

void TMonitorCommsObject::MakeFrame()
{
    if (FBytes.size() < 2)
        throw EMonitorLineError(FormatError);
    const int firstWord = RadioWordAt(FBytes, 0);
    // This test comes before the path checks so that such a frame gets its own message and not the
    // general format error. The value 0x8000 itself still passes.
    if (firstWord > 0x8000)
        throw EMonitorLineError(MeshDisabled);
    FSystemAddress = firstWord;
    FPathEnd = FindPathEnd(FBytes);
    // The range 4 to 8 allows zero to four repeaters. The last condition keeps the path end inside
    // the bytes, which the tests below rely on.
    if (FPathEnd < 4 || FPathEnd > 8 || FBytes.size() < FLength || FPathEnd >= FBytes.size())
        throw EMonitorLineError(FormatError);
    // An acknowledgement ends at the path end: with a path end of 4 it has 5 bytes. A longer frame
    // has a command byte next, and an even command asks for an acknowledgement, so 0x80 does and
    // 0x81 does not.
    FIsAckFrame = FPathEnd == FBytes.size() - 1;
    if (!FIsAckFrame)
        FAckRequired = (RadioByteAt(FBytes, qsizetype(FPathEnd) + 1) & 1) == 0;
}

// Keeps the pointer without owning it, and later calls use it, so the unit must outlive this
// binding or be replaced through another call. The fields are reset first, so nothing of an
// earlier unit remains when the new one is null or has no radio interface.
void TMonitorCommsObject::SetUnit(const IRadioUnit* unit)
{
    FBoundUnit = unit;
    FRadioHost = 0;
    FRadioNetwork = 0;
    FUnitSystemAddress = -1;
    if (!unit)
        return;
    FUnitSystemAddress = int(unit->GetSystemAddress());
    quint32 address = 0;
    quint32 network = 0;
    if (unit->GetRadioInterface(address, network)) {
        FRadioHost = address & 0xFFFF;
        FRadioNetwork = network;
    }
}

int TMonitorCommsObject::Source() const
{
    return RadioByteAt(FBytes, 2) & 0x7F;
}

int TMonitorCommsObject::Destination() const
{
    return HasFrame() ? RadioByteAt(FBytes, qsizetype(FPathEnd) - 1) & 0x7F : 0;
}

int TMonitorCommsObject::RepeaterCount() const
{
    return std::max(0, FPathEnd - 4);
}

int TMonitorCommsObject::Repeater(int position) const
{
    return position >= 0 && position < RepeaterCount() ? RadioByteAt(FBytes, position + 3) & 0x7F : 0;
}

QList<int> TMonitorCommsObject::Repeaters() const
{
    QList<int> repeaters;
    for (int p = 0; p < RepeaterCount(); ++p)
        repeaters.append(Repeater(p));
    return repeaters;
}

int TMonitorCommsObject::LastSender() const
{
    // The station heard last on the path: for source 5 with repeaters 7 and 9 it is 9, and without
    // repeaters it is the source.
    return RepeaterCount() > 0 ? Repeater(RepeaterCount() - 1) : Source();
}

int TMonitorCommsObject::Command() const
{
    return RadioByteAt(FBytes, qsizetype(FPathEnd) + 1);
}

bool TMonitorCommsObject::IsForUnit() const
{
    return FBoundUnit && FSystemAddress == FUnitSystemAddress && Destination() == FBoundUnit->GetAddress();
}

bool TMonitorCommsObject::SameExchange(const TMonitorCommsObject& other, bool reversedPath) const
{
    // The comparison is not symmetric: this frame's source is held against the other's last
    // sender. If the other went from 5 through 7 and 9 to 3, this one needs source 9 and
    // destination 3, and with `reversedPath` also the repeaters 9, 7.
    if (FSystemAddress != other.FSystemAddress || Source() != other.LastSender() ||
        Destination() != other.Destination())
        return false;
    if (!reversedPath)
        return true;
    QList<int> theirs = other.Repeaters();
    std::reverse(theirs.begin(), theirs.end());
    return Repeaters() == theirs;
}

bool TMonitorCommsObject::IsSameMessage(const TMonitorCommsObject& other) const
{
    // Compares the system address and the path only. Command and data bytes play no part, so
    // different commands over one path count as equal here.
    return FSystemAddress == other.FSystemAddress && Source() == other.Source() &&
           Destination() == other.Destination() && Repeaters() == other.Repeaters();
}

bool TMonitorCommsObject::IsReceivedNeedingAck(const TMonitorCommsObject& other) const
{
    return other.FDirection == DirectionRx && other.NeedsAck() && !other.IsAck();
}

bool TMonitorCommsObject::IsSentNeedingAck(const TMonitorCommsObject& other) const
{
    return other.FDirection == DirectionTx && other.NeedsAck() && !other.IsAck();
}

TRadioCommandText TMonitorCommsObject::DecodeRadioCommand(TRadioValueFormat format, bool wrap) const
{
    // An acknowledgement has no byte after the path end, so it must return before Command() and
    // the decoder look for one.
    if (FIsAckFrame)
        return {QStringLiteral("Ack"), QString()};
    const TRadioOutputNamer namer = FBoundUnit ? FBoundUnit->OutputNamer() : TRadioOutputNamer();
    TRadioCommandText text =
        DecodeRadioCommandData(FBytes, FPathEnd, format, wrap, namer, Destination(), Repeaters(), Source());
    // Here any odd command gets the note, which agrees with FAckRequired;
    // TCommsBuffer::DecodeMessage adds it only from 0x80 to 0x87.
    if (Command() & 1)
        text.Title += QStringLiteral(" (No Ack)");
    return text;
}
