/*
 * Splits seconds into hours, minutes and seconds by integer division and joins them zero-padded,
 * so 3661 gives "01:01:01"; hours do not roll over into days, so 90000 gives "25:00:00".
 */
#include "foundation/text/TimeFunctions.h"

QString PadTwoDigits(const QString& text)
{
    return text.size() < 2 ? QStringLiteral("0") + text : text;
}

void SecondsToHMS(qint64 totalSeconds, qint64& hours, int& minutes, int& seconds)
{
    hours = totalSeconds / 3600;
    minutes = static_cast<int>(totalSeconds % 3600 / 60);
    seconds = static_cast<int>(totalSeconds % 60);
}

QString SecondsToHMSText(qint64 totalSeconds)
{
    qint64 hours = 0;
    int minutes = 0;
    int seconds = 0;
    SecondsToHMS(totalSeconds, hours, minutes, seconds);
    return PadTwoDigits(QString::number(hours)) + QLatin1Char(':') + PadTwoDigits(QString::number(minutes)) +
           QLatin1Char(':') + PadTwoDigits(QString::number(seconds));
}
