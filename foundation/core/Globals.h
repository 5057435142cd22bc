// Small helpers many parts of the program share: identifiers of stored
// records, entry checks, integer and float ranges, byte and word arrays and
// folder paths.
#pragma once

#include "foundation/services/Seam.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

// The line break of every message and stored text of the program.
inline const QString CRLF = QStringLiteral("\r\n");
// The reversed line break of the gateway messages (line feed first).
inline const QString LFCR = QStringLiteral("\n\r");

// ---- Identifiers -----------------------------------------------------------

// A 24-character identifier: the prefix as at least two digits, then year
// (4 digits), month, day, hour and second (2 each; no minutes), milliseconds
// (4) and a random number 0..999999 (6), from the local time. Every caller
// passes 99. Within one run no identifier is handed out twice: when the
// clock and the random number repeat one, the random part counts on.
QString MakeUniqueID(int prefix = 99);

// The identifier of the given moment and random number, as above (without
// the check for repeats).
QString FormatUniqueID(int prefix, const QDateTime& moment, quint32 random);

// Where MakeUniqueID takes the time and its random numbers from: the local
// clock and the system's cryptographically seeded generator, unless a test
// installs others (empty members keep those). Identifiers handed out under
// another source are forgotten.
struct TUniqueIDSource
{
    std::function<QDateTime()> Now;
    // A number 0..999999.
    std::function<quint32()> Random;
};
TSeam<TUniqueIDSource>& UniqueIDSourceSeam();

// ---- Conversions and checks ------------------------------------------------

// True when the value is above 0.
bool IntToBool(int value);
// True when the text is an integer of at least 1.
bool NumberTextToBool(const QString& text);
// True when the text is a float in the window's number format (the default
// locale's, which the program's start-up fixes to the point); otherwise the
// error box "Invalid Floating Point Number Entry." and false.
bool CheckFloatEntry(const QString& text);
// True when the text is an integer; otherwise false, after the error box
// "Invalid Integer Number Entry." when `showError` is set.
bool CheckIntegerEntry(const QString& text, bool showError);
// False (invalid clear) when the text does not start with '#'. Otherwise
// true: the rest goes to `number` when it is an integer, else `invalid` is
// set after the integer error box.
bool ParseHashNumber(const QString& text, int& number, bool& invalid);

// ---- Ranges ----------------------------------------------------------------

// An allowed range and the value used when a value read is unusable.
struct TIntRange
{
    qint32 Minimum = 0;
    qint32 Maximum = 0;
    qint32 Default = 0;
    friend bool operator==(const TIntRange&, const TIntRange&) = default;
};
using TIntRangeArray = QList<TIntRange>;

struct TFloatRange
{
    double Minimum = 0;
    double Maximum = 0;
    double Default = 0;
    friend bool operator==(const TFloatRange&, const TFloatRange&) = default;
};

// -1 below Minimum, 1 above Maximum, else 0.
int CompareWithIntRange(qint32 value, const TIntRange& range);
int CompareWithFloatRange(const TFloatRange& range, double value);

// ---- Byte and word arrays --------------------------------------------------

using TByteArrayDynamic = QByteArray;
using TWordArrayDynamic = QList<quint16>;

void ByteArrayAppendBytes(TByteArrayDynamic& array, const TByteArrayDynamic& other);
void ByteArrayAppendByte(TByteArrayDynamic& array, quint8 value);
// High byte first, then the low byte.
void ByteArrayAppendWord(TByteArrayDynamic& array, quint16 value);
void WordArrayAppend(TWordArrayDynamic& array, quint16 value);
// Index of the first equal byte at or after `start`; -1 when none.
int ByteArrayIndexOf(const TByteArrayDynamic& array, int start, quint8 value);
bool ByteArrayContains(const TByteArrayDynamic& array, quint8 value);

// ---- Paths and objects -----------------------------------------------------

// The path up to and including its last separator ('\' or '/'); a single
// separator at the very end is passed over first, so a folder path with or
// without its trailing separator gives the folder that holds it. A path
// without a separator gives an empty text.
QString ParentFolderPath(const QString& path);

// Frees the timer when there is one and clears the variable.
void FreeTimerAndNil(std::unique_ptr<QTimer>& timer);
