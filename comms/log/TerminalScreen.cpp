/*
 * Turns a stream of characters into memo lines. Feed gathers ordinary characters in the segment by
 * way of the substitution processor, and they reach the memo only when ShowLine merges the texts:
 * on a carriage return, a backspace, a new line or a call from outside. Wherever Feed empties,
 * shortens or rewrites the segment it also clears the processor's matches, whose positions would
 * no longer fit.
 */
#include "comms/log/TerminalScreen.h"

QString MergeLine(const QString& old, const QString& fresh)
{
    if (fresh.size() >= old.size())
        return fresh;
    if (fresh.isEmpty())
        return old;
    return fresh + old.mid(fresh.size());
}

TTerminalScreen::TTerminalScreen(TStrSubstitutionProcessor& processor) : FProcessor(processor) {}

void TTerminalScreen::Clear()
{
    FLines = QStringList{QString()};
    FCurrent = 0;
    FCaret = 0;
    ClearLineTexts();
    FClearRequested = false;
    if (OnCleared)
        OnCleared();
}

void TTerminalScreen::ClearLineTexts()
{
    FDisplayed.clear();
    FSegment.clear();
    FRaw.clear();
}

int TTerminalScreen::CharacterCount() const
{
    int count = 0;
    for (const QString& line : FLines)
        count += int(line.size()) + 2;
    return count;
}

void TTerminalScreen::ShowLine()
{
    FLines[FCurrent] = MergeLine(FDisplayed, FSegment);
    FCaret = int(FSegment.size());
    if (OnLineShown)
        OnLineShown(FCurrent, FLines.at(FCurrent), FCaret);
}

void TTerminalScreen::NewLine()
{
    // Comes before the texts are cleared, or characters fed since the last ShowLine would be
    // missing from the finished line.
    ShowLine();
    ClearLineTexts();
    FProcessor.ClearMatches();
    FLines.append(QString());
    ++FCurrent;
    FCaret = 0;
}

void TTerminalScreen::Feed(char c, qint64 nowMs)
{
    // A negative time means no character has come yet. Characters at 100 and 185 ms end a match,
    // at 100 and 184 ms they don't.
    if (FLastCharMs >= 0 && nowMs - FLastCharMs >= MatchBreakMs)
        FProcessor.ClearMatches();
    FLastCharMs = nowMs;
    // A line feed, or a character beyond the width: a new memo line. The
    // character that overran the width is then taken on the new line.
    if (c == '\n' || FRaw.size() > LineWidth) {
        NewLine();
        if (c == '\n')
            return;
    }
    const QChar ch = QChar::fromLatin1(c);
    switch (c) {
    case '\f':
        ClearLineTexts();
        FProcessor.ClearMatches();
        // Only the request is noted; FLines stays as it is until Clear is called, which also drops
        // the request.
        FClearRequested = true;
        FPassEnded = true;
        break;
    case '\r':
        ShowLine();
        FDisplayed = MergeLine(FDisplayed, FSegment);
        FSegment.clear();
        FRaw.clear();
        FProcessor.ClearMatches();
        break;
    case '\b':
        FProcessor.ClearMatches();
        // Blanks the old character under the erased one so that it can't show through: displayed
        // "hello" and segment "abc" become "he lo" and "ab", merged as "ab lo".
        if (!FSegment.isEmpty() && FDisplayed.size() >= FSegment.size())
            FDisplayed[FSegment.size() - 1] = QLatin1Char(' ');
        FSegment.chop(1);
        FRaw.chop(1);
        ShowLine();
        break;
    default:
        // Both negative results add the character as it is, so a part-way match stays in the
        // segment as plain text until it completes.
        if (FProcessor.Feed(FSegment, ch) < 0) {
            FSegment += ch;
        } else {
            FSegment = FProcessor.ApplySubstitution();
            FProcessor.ClearMatches();
        }
        FRaw += ch;
        break;
    }
}
