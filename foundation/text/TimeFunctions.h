// Texts of durations.
#pragma once

#include <QString>

// A "0" in front of a text of fewer than two characters.
QString PadTwoDigits(const QString& text);
// Whole hours, minutes and seconds of a number of seconds.
void SecondsToHMS(qint64 totalSeconds, qint64& hours, int& minutes, int& seconds);
// "HH:MM:SS", each part at least two digits; hours above 99 give more.
QString SecondsToHMSText(qint64 totalSeconds);
