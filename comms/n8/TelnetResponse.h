// The text an N8 unit sends back on its telnet shell, with the index of its
// line starts, a read mark and the prompt and failure texts its replies are
// matched against.
//
// Positions are 1-based. A carriage return followed by any character starts
// a new line at that character (after "\r\n" the line starts at the line
// feed); the first line of the buffer is not listed. Once the buffer holds
// more than 15000 characters, every append drops its first line (or 100
// characters when it has no line start). Dropping text is cheap: the front
// is cut off lazily and the line starts are shifted, never searched again.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The text without the characters up to ' ' (controls, blanks, NULs of a
// telnet CR NUL) at both ends.
QString TrimShellText(const QString& text);

class TTelnetResponseObject
{
public:
    static constexpr int TrimThreshold = 15000;
    static constexpr int TrimWithoutLineStart = 100;
    static constexpr int DefaultTimeOut = 400;

    // Milliseconds on a steady clock; injectable for tests.
    using TClock = std::function<qint64()>;

    TTelnetResponseObject();

    // Empties the buffer, the read mark and the line starts.
    void Clear();
    void Append(const QString& text);

    // The whole buffer (logical view).
    QString Buffer() const;
    int Length() const { return int(FData.size() - FStart); }
    int GetReadMark() const { return FReadMark; }
    int LineStartCount() const { return int(FLineStarts.size() - FLineHead); }
    // The 1-based position of line start `index` (0 = start of the second line).
    int LineStart(int index) const;

    // The text after the read mark: the whole buffer while the mark is at most
    // 1; else what follows the first ReadMark characters when at least two
    // are left; else empty.
    QString GetUnreadText() const;
    void MarkAllRead();
    // Between the first and the last listed line start, trimmed: after a
    // command, the reply without its echo and without the prompt line.
    // Empty with fewer than two line starts.
    QString GetReplyLines() const;
    // Line `index` counted from the first listed line start, trimmed; the last
    // one runs to the end of the buffer less its final character. Empty with
    // fewer than two line starts or beyond the last.
    QString GetLine(int index) const;
    // From the first listed line start to the end less the final character,
    // trimmed; empty with fewer than two line starts.
    QString GetTextAfterFirstLine() const;
    // Drops the first `n` characters (nothing for n < 1; all of them when the
    // buffer is shorter); the read mark moves down by n.
    void TrimFront(int n);

    // The reply timer: started, stopped, and whether its deadline has passed.
    void StartTimer();
    void StopTimer() { FTimerRunning = false; }
    bool TimerRunning() const { return FTimerRunning; }
    bool TimerExpired() const;
    int TimeOut = DefaultTimeOut;
    void SetClock(TClock clock) { FClock = std::move(clock); }

    // Matched (case ignored, anywhere) against the buffer.
    QStringList LoginPrompts;
    QStringList PasswordPrompts;
    QStringList FailureTexts;
    QStringList Prompts;
    QStringList ShellPrompts;

private:
    // The logical 1-based position of a stored index, and back.
    int PositionOf(qsizetype index) const { return int(index - FStart) + 1; }
    qsizetype IndexOf(int position) const { return FStart + position - 1; }
    void RecordLineStart(qsizetype index);
    // The buffer from `from` (1-based) to `to` (exclusive), trimmed.
    QString TrimmedRange(int from, int to) const;
    void Compact();

    // The buffer is FData from FStart on; FLineStarts from FLineHead on are
    // indexes into FData.
    QString FData;
    qsizetype FStart = 0;
    std::vector<qsizetype> FLineStarts;
    size_t FLineHead = 0;
    int FReadMark = 0;
    bool FTimerRunning = false;
    qint64 FTimerDeadline = 0;
    TClock FClock;
};
