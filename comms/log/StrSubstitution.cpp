/*
 * Follows several patterns at once over a growing text, with a start and an end position for each
 * in lists that share one index. Feed takes each character, and once it returns an index,
 * ApplySubstitution builds the new text from the stored candidate. Between calls the segment must
 * grow by just the character fed, or ClearMatches must be called, because the stored positions
 * count from the segment's start.
 */
#include "comms/log/StrSubstitution.h"

void TStrSubstitutionProcessor::Reset(const QList<QStringList>& patterns)
{
    FFind.clear();
    FReplace.clear();
    for (const QStringList& pattern : patterns) {
        FFind.append(pattern.value(0));
        FReplace.append(pattern.value(1));
    }
    FStart.fill(-1, FFind.size());
    FEnd.fill(-1, FFind.size());
    FCandidate.clear();
}

void TStrSubstitutionProcessor::ClearMatches()
{
    FStart.fill(-1);
    FEnd.fill(-1);
}

int TStrSubstitutionProcessor::Feed(const QString& segment, QChar c)
{
    FCandidate = segment + c;
    const int position = int(segment.size()) + 1;
    bool partWay = false;
    for (qsizetype i = 0; i < FFind.size(); ++i) {
        const QString& find = FFind.at(i);
        if (find.isEmpty())
            continue;
        int& start = FStart[i];
        int& end = FEnd[i];
        bool startHere = start < 0;
        if (start >= 0) {
            // For the pattern "ab" after the segment "x", 'a' sets the start to 2; 'b' then comes
            // at position 3, index 1, and sets the end to 3.
            const int index = position - start;
            if (end >= 0 || index >= find.size()) {
                start = end = -1; // past the pattern's end
            } else if (find.at(index) == c) {
                if (index == find.size() - 1)
                    end = position;
            } else {
                start = end = -1;
                startHere = true;
            }
        }
        if (startHere && find.at(0) == c) {
            start = position;
            if (find.size() == 1)
                end = position;
        }
        if (start >= 0 && end < 0)
            partWay = true;
    }
    // Looked up only after all patterns have taken the character, so none falls behind; the lowest
    // index wins.
    for (qsizetype i = 0; i < FFind.size(); ++i)
        if (FEnd.at(i) >= 0)
            return int(i);
    return partWay ? PartWay : NoMatch;
}

QString TStrSubstitutionProcessor::ApplySubstitution() const
{
    QString text = FCandidate;
    for (qsizetype i = 0; i < FFind.size(); ++i) {
        if (FEnd.at(i) < 0)
            continue;
        text = text.left(FStart.at(i) - 1) + FReplace.at(i) + text.mid(FEnd.at(i));
    }
    return text;
}
