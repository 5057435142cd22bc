// The terminal memo of the Communications Log as characters arrive from a
// unit: carriage return, line feed, backspace and form feed handling, the
// 80-character line limit and the substitution of configured sequences.
//
// Three texts describe the current line: the displayed line (what a
// carriage return will overwrite), the segment (the characters since the
// last carriage return) and the raw line (every character since the line
// began, counted for the width limit). The memo's current line shows the
// displayed line merged with the segment.
#pragma once

#include "comms/log/StrSubstitution.h"

#include <QString>
#include <QStringList>

#include <functional>

// `fresh` when it is at least as long as `old`; `old` when `fresh` is empty;
// otherwise `fresh` followed by the part of `old` beyond it (a carriage
// return overwrites from the first column).
QString MergeLine(const QString& old, const QString& fresh);

class TTerminalScreen
{
public:
    // A pause of this many milliseconds between two characters ends every
    // match in progress.
    static constexpr qint64 MatchBreakMs = 85;
    // A raw line longer than this starts a new memo line.
    static constexpr int LineWidth = 80;

    explicit TTerminalScreen(TStrSubstitutionProcessor& processor);

    // Memo and line texts emptied; the memo at line 0.
    void Clear();
    // One character that arrived at `nowMs` (milliseconds of any clock).
    void Feed(char c, qint64 nowMs);
    // The memo's current line becomes the merge of the displayed line and
    // the segment, the caret after the segment.
    void ShowLine();

    // A form feed asks for the memo to be cleared and ends the reading pass.
    bool ClearRequested() const { return FClearRequested; }
    bool PassEnded() const { return FPassEnded; }
    void StartPass() { FPassEnded = false; }

    const QStringList& Lines() const { return FLines; }
    int CurrentLine() const { return FCurrent; }
    int Caret() const { return FCaret; }
    int CharacterCount() const;
    const QString& Displayed() const { return FDisplayed; }
    const QString& Segment() const { return FSegment; }

    // Called when a memo line changes (index, text, caret column) and when
    // the memo is cleared.
    std::function<void(int index, const QString& text, int caret)> OnLineShown;
    std::function<void()> OnCleared;

private:
    void ClearLineTexts();
    void NewLine();

    TStrSubstitutionProcessor& FProcessor;
    QStringList FLines{QString()};
    int FCurrent = 0;
    int FCaret = 0;
    QString FDisplayed;
    QString FSegment;
    QString FRaw;
    qint64 FLastCharMs = -1;
    bool FClearRequested = false;
    bool FPassEnded = false;
};
