// Matching and cutting text received from a unit's terminal.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

// Display names of the control characters 0 to 31, in code order ("<nul>",
// "<soh>", ... "<us>").
extern const std::array<QString, 32> ControlCharNames;

// The index of the first of texts[0..highestIndex] that occurs in `text`,
// case ignored; -1 when none does. An empty text never occurs.
int IndexOfContainedText(const QString& text, const QStringList& texts, int highestIndex);
// False for an empty text. Otherwise `token` is the text up to the first
// character that occurs in `charSet`, and the token with that character is
// removed from `text`; without such a character the token is the whole text
// and `text` becomes empty.
bool FetchToCharSet(QString& text, QString& token, const QString& charSet);
