// The comms monitor's lines without the window: packet assembly of the
// unit's monitor output, the ring of at most 1000 lines with their parsed
// packets and colours, and the capture file's line reading.
#pragma once

#include "comms/radio/MonitorCommsObject.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <memory>

class IRadioUnit;

// Joins the unit's monitor output into one text per radio packet: a header
// line holding "Tx :" or "Rx :" and the byte count in parentheses, then data
// lines ("data (n) <hex bytes>" first, then lines of letters, digits and
// blanks). A packet is complete when its count of bytes arrived, or when a
// line that does not continue it arrives.
class TMonitorPacketAssembler
{
public:
    // The texts to show, in order, after one received line.
    QStringList AddReceivedLine(const QString& line);
    void Reset();
    bool Pending() const { return FPendingLines > 0; }

private:
    bool Continues(const QString& line);
    void Start(const QString& line);

    QString FPendingText;
    int FPendingLines = 0;
    int FExpectedCount = -1;
    int FCountSoFar = 0;
};

struct TMonitorLine
{
    QString Text;
    // The parsed packet; none for plain text.
    std::unique_ptr<TMonitorCommsObject> Object;
    // The packet's colour (invalid for plain text, which is white).
    QColor Colour;
};

// Told of every change of the lines, before and after it (an item model).
class IMonitorLinesListener
{
public:
    virtual ~IMonitorLinesListener();
    virtual void LinesAboutToBeRemoved(int first, int last) = 0;
    virtual void LinesRemoved() = 0;
    virtual void LineAboutToBeAppended(int row) = 0;
    virtual void LineAppended() = 0;
    virtual void LineChanged(int row) = 0;
};

class TMonitorLines
{
public:
    static constexpr int MaxLines = 1000;
    // How far back a packet looks for the one it answers or repeats.
    static constexpr int ColourWindow = 100;
    enum TScheme
    {
        SchemeA,
        SchemeB,
        SchemeC,
        SchemeD,
        SchemeE
    };
    // (first, second) colour of each scheme.
    static const std::array<std::pair<QColor, QColor>, 5> Schemes;

    // The unit packets are judged against (nil: none).
    const IRadioUnit* Unit = nullptr;
    // "Raw Monitor Data".
    bool ShowRaw = false;
    // Each completed line as it goes into the capture file.
    std::function<void(const QString& text)> OnCompletedLine;
    IMonitorLinesListener* Listener = nullptr;

    int Count() const { return int(FLines.size()); }
    const TMonitorLine& At(int index) const { return FLines.at(size_t(index)); }
    QColor ColourOf(int index) const;

    // A line of plain text (status lines; never captured).
    void Add(const QString& text);
    // Received text: the oldest lines beyond 1000 go first; the characters
    // go through the terminal's character table; each completed line is
    // parsed, captured and coloured.
    void AppendText(const QString& text);
    // A line of a capture file: parsed (its text the packet's), coloured;
    // plain text when it cannot be parsed.
    void AddLoadedLine(const QString& line);
    void Clear();
    // Gives the line's packet its colour (see the comms monitor's rules).
    void ColourLine(int index, int window);
    // The nearest line within `window` lines before the index that the
    // packet answers or repeats; -1 when none.
    int FindRelatedLine(int index, int window) const;

private:
    void DropOldest();
    void AppendLine(const QString& text);
    void SetText(int index, const QString& text);
    void CompleteLine(int index);
    // The line parsed into a packet (nil when it fails), bound to the unit.
    std::unique_ptr<TMonitorCommsObject> Parse(const QString& line) const;

    std::deque<TMonitorLine> FLines;
    std::array<QColor, 5> FSlots;
};

// The lines of a capture file: a line ends at CR (a following LF belongs to
// the end); LF alone ends no line.
QStringList ReadCaptureLines(const QByteArray& bytes);
// A captured line as written: the text and CR LF.
QByteArray CaptureLineBytes(const QString& text);
