// Replacing configured character sequences of a unit's terminal output by
// readable text as the characters arrive.
//
// The processor follows every pattern over the characters fed to it: a
// pattern starts at a character equal to its first, each next character must
// match its next, and a mismatch drops the match and tries the character as
// a new first one. Positions are 1-based in the candidate text, which is the
// current segment plus the newest character.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class TStrSubstitutionProcessor
{
public:
    static constexpr int PartWay = -1; // some pattern has matched part-way
    static constexpr int NoMatch = -2; // none has

    // Takes the patterns (element 0 the text to find, element 1 its
    // replacement; shorter lists count as empty) and clears every match.
    void Reset(const QList<QStringList>& patterns);
    void ClearMatches();
    // The index of the first pattern completed by `c`, else PartWay or
    // NoMatch.
    int Feed(const QString& segment, QChar c);
    // The candidate text with each completed pattern replaced.
    QString ApplySubstitution() const;

    int PatternCount() const { return int(FFind.size()); }

private:
    QStringList FFind;
    QStringList FReplace;
    QVector<int> FStart; // -1 when no match is in progress
    QVector<int> FEnd;   // -1 until the match is complete
    QString FCandidate;
};
