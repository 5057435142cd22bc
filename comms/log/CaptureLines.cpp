/*
 * Collects characters in FLine and hands the line over once it is complete; an empty result means
 * there is none, as after the second byte of CR LF.
 */
#include "comms/log/CaptureLines.h"

QString TCaptureLineAssembler::Take()
{
    QString line;
    line.swap(FLine);
    return line;
}

QString TCaptureLineAssembler::Feed(char c, qint64 nowMs)
{
    FLastMs = nowMs;
    if (c == '\r' || c == '\n')
        return Take();
    FLine += QChar::fromLatin1(c);
    // The 401st character completes the line and is still part of it.
    return FLine.size() > MaxLine ? Take() : QString();
}

QString TCaptureLineAssembler::Idle(qint64 nowMs)
{
    return !FLine.isEmpty() && nowMs - FLastMs >= IdleMs ? Take() : QString();
}
