/*
 * Collects shell output in one growing string and keeps the line starts as indexes into it, so
 * that replies can be cut out without another search. Append finds the new line starts and then
 * trims an overlong buffer from the front. Trimming only moves FStart and FLineHead forward;
 * Compact later removes the dead part and shifts the stored indexes. The timer is independent of
 * the text.
 */
#include "comms/n8/TelnetResponse.h"

#include <QDeadlineTimer>

#include <algorithm>

QString TrimShellText(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // NULs go too, which QString::trimmed would leave in place.
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

namespace {

qint64 SteadyNowMs()
{
    return QDeadlineTimer::current().deadline();
}

} // namespace

// The shell prompts begin with a line feed, so a "$ " in the middle of a line is no match.
TTelnetResponseObject::TTelnetResponseObject()
    : LoginPrompts{QStringLiteral("login:")}, PasswordPrompts{QStringLiteral("Password")},
      FailureTexts{QStringLiteral("Login incorrect")}, ShellPrompts{QStringLiteral("\n$ "), QStringLiteral("\n# ")},
      FClock(&SteadyNowMs)
{
    Prompts = ShellPrompts;
}

void TTelnetResponseObject::Clear()
{
    FData.clear();
    FStart = 0;
    FLineStarts.clear();
    FLineHead = 0;
    FReadMark = 0;
}

QString TTelnetResponseObject::Buffer() const
{
    return FData.mid(FStart);
}

int TTelnetResponseObject::LineStart(int index) const
{
    return PositionOf(FLineStarts.at(FLineHead + size_t(index)));
}

void TTelnetResponseObject::RecordLineStart(qsizetype index)
{
    // Append looks again at the last two old characters, so it can meet the newest line start a
    // second time.
    if (FLineStarts.size() > FLineHead && FLineStarts.back() == index)
        return;
    FLineStarts.push_back(index);
}

void TTelnetResponseObject::Append(const QString& text)
{
    const int before = Length();
    FData.append(text);
    const int length = Length();
    // A carriage return at the old end could not be resolved before.
    for (int position = std::max(before - 1, 1); position < length; ++position)
        if (FData.at(IndexOf(position)) == QLatin1Char('\r'))
            RecordLineStart(IndexOf(position + 1));
    // The length before the append decides: the append that crosses the threshold drops nothing,
    // the next one does.
    if (before > TrimThreshold)
        TrimFront(LineStartCount() > 0 ? LineStart(0) - 1 : TrimWithoutLineStart);
}

void TTelnetResponseObject::TrimFront(int n)
{
    if (n < 1)
        return;
    if (Length() < n) {
        Clear();
        return;
    }
    FStart += n;
    // The mark can fall below zero; GetUnreadText then returns the whole buffer.
    FReadMark -= n;
    // A line starts only after a carriage return that is still there: the
    // first position of the buffer never is one.
    while (FLineHead < FLineStarts.size() && PositionOf(FLineStarts[FLineHead]) < 2)
        ++FLineHead;
    if (FStart > FData.size() / 2)
        Compact();
}

void TTelnetResponseObject::Compact()
{
    FData.remove(0, FStart);
    FLineStarts.erase(FLineStarts.begin(), FLineStarts.begin() + qsizetype(FLineHead));
    // Needs the old FStart, which is therefore zeroed last.
    for (qsizetype& index : FLineStarts)
        index -= FStart;
    FLineHead = 0;
    FStart = 0;
}

QString TTelnetResponseObject::GetUnreadText() const
{
    if (FReadMark <= 1)
        return Buffer();
    if (Length() - FReadMark >= 2)
        return FData.mid(IndexOf(FReadMark + 1));
    return QString();
}

void TTelnetResponseObject::MarkAllRead()
{
    FReadMark = Length();
}

QString TTelnetResponseObject::TrimmedRange(int from, int to) const
{
    if (to <= from)
        return QString();
    return TrimShellText(FData.mid(IndexOf(from), to - from));
}

QString TTelnetResponseObject::GetReplyLines() const
{
    const int count = LineStartCount();
    if (count < 2)
        return QString();
    // For "ls\r\nfile\r\n$ " the line starts are 4 and 10, and the range between them trims to
    // "file".
    return TrimmedRange(LineStart(0), LineStart(count - 1));
}

QString TTelnetResponseObject::GetLine(int index) const
{
    const int count = LineStartCount();
    if (count < 2 || index < 0 || index >= count)
        return QString();
    if (index + 1 < count)
        return TrimmedRange(LineStart(index), LineStart(index + 1));
    return TrimmedRange(LineStart(index), Length());
}

QString TTelnetResponseObject::GetTextAfterFirstLine() const
{
    if (LineStartCount() < 2)
        return QString();
    return TrimmedRange(LineStart(0), Length());
}

void TTelnetResponseObject::StartTimer()
{
    // TimeOut is read only here, so a later change waits for the next start; a negative value
    // expires at once.
    FTimerDeadline = FClock() + std::max(TimeOut, 0);
    FTimerRunning = true;
}

bool TTelnetResponseObject::TimerExpired() const
{
    return FTimerRunning && FClock() >= FTimerDeadline;
}
