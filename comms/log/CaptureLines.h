// Cutting the characters a unit sends during a capture into lines: a line
// ends at a carriage return or line feed (not kept), when it has grown past
// 400 characters, or after 100 ms without a new character.
#pragma once

#include <QString>

class TCaptureLineAssembler
{
public:
    static constexpr int MaxLine = 400;
    static constexpr qint64 IdleMs = 100;

    // The character that arrived at `nowMs`; a completed line, or empty.
    QString Feed(char c, qint64 nowMs);
    // No character came: the line when it has been idle long enough.
    QString Idle(qint64 nowMs);

private:
    QString Take();

    QString FLine;
    qint64 FLastMs = 0;
};
