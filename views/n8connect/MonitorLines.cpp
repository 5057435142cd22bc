/*
 * Turns terminal text into a bounded list of monitor lines, recognises radio packets among them
 * and gives packets of one exchange the same colour. `TMonitorPacketAssembler` joins a packet's
 * first line with the lines that continue it and hands back only finished lines. `TMonitorLines`
 * cleans the text, parses each completed line into a packet object, then colours it from the lines
 * before it, so lines must be completed in order. The listener is told before and after each
 * insertion and removal, and these calls must stay paired around the change. The last two
 * functions convert between capture file bytes and lines.
 */
#include "views/n8connect/MonitorLines.h"

#include "comms/radio/RadioUnit.h"
#include "foundation/text/TerminalText.h"

#include <QRegularExpression>

namespace {

bool OnlyHexAndBlanks(const QString& text)
{
    for (const QChar c : text)
        if (!c.isSpace() && !((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                              (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'))))
            return false;
    return true;
}

bool OnlyLettersDigitsAndBlanks(const QString& text)
{
    for (const QChar c : text)
        if (!c.isSpace() && !c.isLetterOrNumber())
            return false;
    return true;
}

int CountWords(const QString& text)
{
    return int(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
}

// Tx is looked for first, so it wins even where Rx stands earlier in the line. The result is -1
// when neither is present.
qsizetype PacketMark(const QString& line)
{
    const qsizetype tx = line.indexOf(QLatin1String("Tx :"));
    return tx >= 0 ? tx : line.indexOf(QLatin1String("Rx :"));
}

} // namespace

// ---- TMonitorPacketAssembler --------------------------------------------------------------------

void TMonitorPacketAssembler::Reset()
{
    FPendingText.clear();
    FPendingLines = 0;
    FExpectedCount = -1;
    FCountSoFar = 0;
}

void TMonitorPacketAssembler::Start(const QString& line)
{
    FPendingText = line.trimmed();
    FPendingLines = 1;
    FCountSoFar = 0;
    FExpectedCount = -1;
    // The search begins at the mark, so brackets earlier in the line are ignored. "Rx : (12)" sets
    // the expected count to 12; without a readable number it stays -1, and the packet then ends
    // only when a line does not continue it.
    const qsizetype open = line.indexOf(QLatin1Char('('), PacketMark(line));
    const qsizetype close = open >= 0 ? line.indexOf(QLatin1Char(')'), open) : -1;
    if (close > open) {
        bool ok = false;
        const int count = line.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
        if (ok && count >= 0)
            FExpectedCount = count;
    }
}

bool TMonitorPacketAssembler::Continues(const QString& line)
{
    // The data line is accepted only directly after the first line. "data (3) 01 A2 FF" adds 3 to
    // the count, while anything but hex digits and blanks after the bracket ends the packet.
    if (FPendingLines == 1) {
        const qsizetype data = line.indexOf(QLatin1String("data ("));
        if (data >= 0) {
            const qsizetype close = line.indexOf(QLatin1Char(')'), data);
            if (close < 0)
                return false;
            const QString bytes = line.mid(close + 1);
            if (!OnlyHexAndBlanks(bytes))
                return false;
            FCountSoFar += CountWords(bytes);
            return true;
        }
    }
    return OnlyLettersDigitsAndBlanks(line);
}

// Returns no line while a packet is being collected, and two when an ordinary line ends a pending
// packet: first the packet, then that line. A packet's first line is always held back, so the
// newest packet may wait here for the next line.
QStringList TMonitorPacketAssembler::AddReceivedLine(const QString& line)
{
    QStringList shown;
    if (FPendingLines > 0) {
        if (Continues(line)) {
            ++FPendingLines;
            FPendingText += QLatin1Char(' ') + line.trimmed();
            // An expected count of 0 is already met by the first continuing line.
            if (FExpectedCount >= 0 && FCountSoFar >= FExpectedCount) {
                shown.append(FPendingText.trimmed());
                Reset();
            }
            return shown;
        }
        shown.append(FPendingText.trimmed());
        Reset();
    }
    if (PacketMark(line) >= 0) {
        Start(line);
    } else {
        shown.append(line);
        Reset();
    }
    return shown;
}

// ---- TMonitorLines -----------------------------------------------------------------------------------

IMonitorLinesListener::~IMonitorLinesListener() = default;

// Each pair holds the two colours that successive unrelated packets of a scheme alternate between.
// The fourth pair repeats one colour, so its packets all look alike.
const std::array<std::pair<QColor, QColor>, 5> TMonitorLines::Schemes = {{
    {QColor(0, 255, 0), QColor(255, 255, 0)},       // lime, yellow
    {QColor(0, 128, 128), QColor(0, 255, 255)},     // teal, aqua
    {QColor(192, 192, 192), QColor(128, 128, 128)}, // silver, gray
    {QColor(255, 0, 0), QColor(255, 0, 0)},         // red
    {QColor(255, 0, 255), QColor(128, 0, 0)},       // fuchsia, maroon
}};

QColor TMonitorLines::ColourOf(int index) const
{
    const TMonitorLine& line = At(index);
    return line.Object && line.Colour.isValid() ? line.Colour : QColor(Qt::white);
}

// The list must not be empty. Each remaining line moves down by one, so an index taken before this
// call no longer fits.
void TMonitorLines::DropOldest()
{
    if (Listener)
        Listener->LinesAboutToBeRemoved(0, 0);
    FLines.pop_front();
    if (Listener)
        Listener->LinesRemoved();
}

void TMonitorLines::AppendLine(const QString& text)
{
    if (Listener)
        Listener->LineAboutToBeAppended(Count());
    FLines.push_back(TMonitorLine{text, nullptr, QColor()});
    if (Listener)
        Listener->LineAppended();
}

void TMonitorLines::SetText(int index, const QString& text)
{
    TMonitorLine& line = FLines.at(size_t(index));
    if (line.Text == text)
        return;
    line.Text = text;
    if (Listener)
        Listener->LineChanged(index);
}

void TMonitorLines::Add(const QString& text)
{
    while (Count() >= MaxLines)
        DropOldest();
    AppendLine(text);
}

void TMonitorLines::Clear()
{
    if (FLines.empty())
        return;
    if (Listener)
        Listener->LinesAboutToBeRemoved(0, Count() - 1);
    FLines.clear();
    if (Listener)
        Listener->LinesRemoved();
}

// An exception while building the packet object means the line is kept as plain text, shown by a
// null result.
std::unique_ptr<TMonitorCommsObject> TMonitorLines::Parse(const QString& line) const
{
    try {
        auto object = std::make_unique<TMonitorCommsObject>(line);
        object->SetShowRaw(ShowRaw);
        object->SetUnit(Unit);
        return object;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void TMonitorLines::CompleteLine(int index)
{
    TMonitorLine& line = FLines.at(size_t(index));
    // The raw text must be parsed before the display text replaces it, and the object must be in
    // place before the line is coloured.
    line.Object = Parse(line.Text);
    if (line.Object)
        line.Text = line.Object->GetDisplayText();
    if (OnCompletedLine)
        OnCompletedLine(line.Text);
    ColourLine(index, ColourWindow);
    if (Listener)
        Listener->LineChanged(index);
}

void TMonitorLines::AppendText(const QString& text)
{
    // The line completed here keeps the count at the maximum.
    while (Count() >= MaxLines)
        DropOldest();
    // A last line that already has text counts as finished, so each call begins on a blank line of
    // its own.
    if (FLines.empty() || !FLines.back().Text.isEmpty())
        AppendLine(QString());
    int current = Count() - 1;
    QString line = FLines.back().Text;
    bool printable = false;
    for (const QChar c : text) {
        const ushort code = c.unicode();
        switch (code) {
        case 0:
        // Carriage returns are dropped, so CR LF completes one line, not two.
        case 13:
            break;
        case 8:
            line.chop(2);
            break;
        case 9:
            line += QStringLiteral("    ");
            break;
        case 10:
            SetText(current, line);
            CompleteLine(current);
            AppendLine(QString());
            current = Count() - 1;
            line.clear();
            printable = false;
            break;
        default:
            printable = true;
            if (code >= 32 && code <= 127)
                line += c;
            else if (code >= 128)
                line += QStringLiteral("[$%1]").arg(code & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
            else
                line += ControlCharNames[code];
            break;
        }
    }
    SetText(current, line);
    // Text left without a line feed is completed at the end of the call. Tabs do not count as
    // printable, so a rest made of tabs alone is kept but not parsed.
    if (printable) {
        CompleteLine(current);
        AppendLine(QString());
    }
    // Removes the blank working line, so the list does not end in an empty row between calls.
    if (!FLines.empty() && FLines.back().Text.isEmpty() && !FLines.back().Object) {
        if (Listener)
            Listener->LinesAboutToBeRemoved(Count() - 1, Count() - 1);
        FLines.pop_back();
        if (Listener)
            Listener->LinesRemoved();
    }
}

// Unlike `CompleteLine`, this shows the decoded text and does not call `OnCompletedLine`, so
// loaded lines are not reported as newly completed.
void TMonitorLines::AddLoadedLine(const QString& text)
{
    while (Count() >= MaxLines)
        DropOldest();
    std::unique_ptr<TMonitorCommsObject> object = Parse(text);
    const QString shown = object ? object->DecodedText() : text;
    AppendLine(shown);
    FLines.back().Object = std::move(object);
    ColourLine(Count() - 1, ColourWindow);
    if (Listener)
        Listener->LineChanged(Count() - 1);
}

// Searches backwards and returns the nearest match: for index 10 and window 3 it looks at 9, 8 and
// 7. An acknowledgement matches a packet of the opposite direction that needs one; other packets
// match an earlier copy of the same message.
int TMonitorLines::FindRelatedLine(int index, int window) const
{
    const TMonitorCommsObject* packet = At(index).Object.get();
    if (!packet)
        return -1;
    const bool sent = packet->Direction() == TMonitorCommsObject::DirectionTx;
    // These received packets never take over an earlier colour, so they get one from their scheme.
    if (!sent && (packet->NeedsAck() || (packet->IsNewFormat() && !packet->IsForUnit())))
        return -1;
    for (int i = index - 1; i >= 0 && i >= index - window; --i) {
        const TMonitorCommsObject* earlier = At(i).Object.get();
        if (!earlier)
            continue;
        bool related = false;
        if (packet->IsAck())
            related = packet->SameExchange(*earlier, true) &&
                      (sent ? packet->IsReceivedNeedingAck(*earlier) : packet->IsSentNeedingAck(*earlier));
        else
            related = packet->IsSameMessage(*earlier);
        if (related && packet->IsNewFormat() && packet->FrequencyText() != earlier->FrequencyText())
            related = false;
        if (related)
            return i;
    }
    return -1;
}

void TMonitorLines::ColourLine(int index, int window)
{
    TMonitorLine& line = FLines.at(size_t(index));
    const TMonitorCommsObject* packet = line.Object.get();
    if (!packet) {
        line.Colour = QColor();
        return;
    }
    TScheme scheme = SchemeC;
    if (packet->Direction() == TMonitorCommsObject::DirectionTx)
        scheme = packet->IsBroadcast() ? SchemeD : packet->IsAck() ? SchemeA : SchemeB;
    else if (packet->IsForUnit())
        scheme = packet->IsBroadcast() ? SchemeD : packet->IsAck() ? SchemeB : SchemeA;
    else
        scheme = packet->IsBroadcast() ? SchemeE : SchemeC;
    // A related line passes on its colour and leaves the scheme's slot alone, so a repeat or
    // acknowledgement does not disturb the alternation.
    const int related = FindRelatedLine(index, window);
    if (related >= 0) {
        line.Colour = At(related).Colour;
        return;
    }
    QColor& slot = FSlots[size_t(scheme)];
    const auto& [first, second] = Schemes[size_t(scheme)];
    // Any slot value other than the first colour gives the first, so the top pair runs lime,
    // yellow, lime.
    slot = slot == first ? second : first;
    line.Colour = slot;
}

// ---- Capture files ---------------------------------------------------------------------------------

QStringList ReadCaptureLines(const QByteArray& bytes)
{
    QStringList lines;
    QByteArray line;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const char c = bytes.at(i++);
        if (c == '\r') {
            if (i < bytes.size() && bytes.at(i) == '\n')
                ++i;
            lines.append(QString::fromLatin1(line));
            line.clear();
        } else {
            line.append(c);
        }
    }
    if (!line.isEmpty())
        lines.append(QString::fromLatin1(line));
    return lines;
}

// The ending is one that `ReadCaptureLines` takes as a single line end. Characters outside Latin-1
// do not survive the conversion.
QByteArray CaptureLineBytes(const QString& text)
{
    return text.toLatin1() + "\r\n";
}
