/*
 * Makes the 24-character record identifiers and holds small checks and conversions for typed text,
 * ranges, byte arrays and paths. MakeUniqueID takes time and random number from the source in
 * UniqueIDSourceSeam, lets FormatUniqueID lay them out and remembers each result in one shared set
 * behind a mutex. The entry checks parse through the text helpers and tell the user of bad input
 * with an error box, so they belong where a box may appear. The remaining helpers work on their
 * arguments alone.
 */
#include "foundation/core/Globals.h"

#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "foundation/text/Utilities.h"

#include <QLocale>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

// ---- Identifiers -----------------------------------------------------------

namespace {

constexpr quint32 RandomLimit = 1000000;

struct TUniqueIDState
{
    // Guards both members below; MakeUniqueID holds it from the comparison of generations to the
    // insert, so two threads cannot be given the same new identifier.
    QMutex Lock;
    QSet<QString> Issued;
    // The install of the source the issued identifiers came from.
    quint64 SourceGeneration = 0;
};

TUniqueIDState& UniqueIDState()
{
    static TUniqueIDState state;
    return state;
}

QDateTime DefaultNow()
{
    return QDateTime::currentDateTime();
}

quint32 DefaultRandom()
{
    // `bounded` excludes its limit, so the result is 0..999999 and fits the six digits.
    return QRandomGenerator::system()->bounded(RandomLimit);
}

} // namespace

QString FormatUniqueID(int prefix, const QDateTime& moment, quint32 random)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    // The eight-argument `arg` fills all places in one pass, so digits already put in are not
    // taken for place markers. Prefix 99, 7 March 2024 14:25:09.042 and random 123 give 99 2024 03
    // 07 14 09 0042 000123, written without the blanks.
    return QStringLiteral("%1%2%3%4%5%6%7%8")
        .arg(QString::number(prefix).rightJustified(2, u'0'), QString::number(date.year()).rightJustified(4, u'0'),
             QString::number(date.month()).rightJustified(2, u'0'), QString::number(date.day()).rightJustified(2, u'0'),
             QString::number(time.hour()).rightJustified(2, u'0'),
             QString::number(time.second()).rightJustified(2, u'0'),
             QString::number(time.msec()).rightJustified(4, u'0'),
             QString::number(random % RandomLimit).rightJustified(6, u'0'));
}

QString MakeUniqueID(int prefix)
{
    TUniqueIDState& state = UniqueIDState();
    // The source's functions run under this lock, which is not recursive: a source that calls
    // MakeUniqueID itself would wait for ever.
    QMutexLocker locker(&state.Lock);
    const TSeam<TUniqueIDSource>& seam = UniqueIDSourceSeam();
    if (seam.Generation() != state.SourceGeneration) {
        // Another source: what the previous one handed out is forgotten.
        state.Issued.clear();
        state.SourceGeneration = seam.Generation();
    }
    const TUniqueIDSource& source = seam.Get();
    const QDateTime now = source.Now ? source.Now() : DefaultNow();
    // An installed source may answer more than 999999; the remainder keeps the counting below
    // within range.
    quint32 random = (source.Random ? source.Random() : DefaultRandom()) % RandomLimit;
    // The time part repeats every minute and within a millisecond; count the
    // random part on until the identifier is new to this run.
    QString id = FormatUniqueID(prefix, now, random);
    // The time stays as first read and only the random part moves, wrapping from 999999 to 0.
    // `tries` starts at 1 for the number already drawn, so the search ends once each of the
    // million values has had its turn.
    for (quint32 tries = 1; state.Issued.contains(id) && tries < RandomLimit; ++tries) {
        random = (random + 1) % RandomLimit;
        id = FormatUniqueID(prefix, now, random);
    }
    state.Issued.insert(id);
    return id;
}

TSeam<TUniqueIDSource>& UniqueIDSourceSeam()
{
    static TSeam<TUniqueIDSource> seam;
    return seam;
}

// ---- Conversions and checks ------------------------------------------------

bool IntToBool(int value)
{
    return value > 0;
}

bool NumberTextToBool(const QString& text)
{
    qint32 value = 0;
    return TryTextToInt(text, value) && value >= 1;
}

bool CheckFloatEntry(const QString& text)
{
    // Only `ok` matters, the parsed number is dropped; blanks around the text do not count against
    // it.
    bool ok = false;
    QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        ShowError(QStringLiteral("Invalid Floating Point Number Entry."));
    return ok;
}

bool CheckIntegerEntry(const QString& text, bool showError)
{
    qint32 value = 0;
    if (TryTextToInt(text, value))
        return true;
    if (showError)
        ShowError(QStringLiteral("Invalid Integer Number Entry."));
    return false;
}

// The answer tells whether the text had the '#' form, not whether its number was good: "#12" gives
// true with `number` 12, "#x" gives true with `invalid` set, "12" gives false. In the last two
// cases `number` keeps what the caller had in it.
bool ParseHashNumber(const QString& text, int& number, bool& invalid)
{
    invalid = false;
    if (!text.startsWith(QLatin1Char('#')))
        return false;
    const QString rest = text.mid(1);
    if (CheckIntegerEntry(rest, true))
        number = TextToInt(rest);
    else
        invalid = true;
    return true;
}

// ---- Ranges ----------------------------------------------------------------

int CompareWithIntRange(qint32 value, const TIntRange& range)
{
    // Both limits belong to the range: for 1..5 the values 1 and 5 answer 0, 6 answers 1.
    if (value < range.Minimum)
        return -1;
    if (value > range.Maximum)
        return 1;
    return 0;
}

int CompareWithFloatRange(const TFloatRange& range, double value)
{
    if (value < range.Minimum)
        return -1;
    if (value > range.Maximum)
        return 1;
    return 0;
}

// ---- Byte and word arrays --------------------------------------------------

void ByteArrayAppendBytes(TByteArrayDynamic& array, const TByteArrayDynamic& other)
{
    array.append(other);
}

void ByteArrayAppendByte(TByteArrayDynamic& array, quint8 value)
{
    array.append(static_cast<char>(value));
}

void ByteArrayAppendWord(TByteArrayDynamic& array, quint16 value)
{
    // 0x1234 is appended as 0x12, 0x34, whatever the byte order of the machine.
    array.append(static_cast<char>(value >> 8));
    array.append(static_cast<char>(value & 0xFF));
}

void WordArrayAppend(TWordArrayDynamic& array, quint16 value)
{
    array.append(value);
}

int ByteArrayIndexOf(const TByteArrayDynamic& array, int start, quint8 value)
{
    // A negative `start` searches from the beginning; one past the end finds nothing.
    for (qsizetype i = qMax(start, 0); i < array.size(); ++i) {
        // `char` may be signed: without the cast a stored 0xFF would read as -1 and never equal
        // 255.
        if (static_cast<quint8>(array.at(i)) == value)
            return static_cast<int>(i);
    }
    return -1;
}

bool ByteArrayContains(const TByteArrayDynamic& array, quint8 value)
{
    return ByteArrayIndexOf(array, 0, value) != -1;
}

// ---- Paths -----------------------------------------------------------------

QString ParentFolderPath(const QString& path)
{
    auto isSeparator = [](QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); };
    qsizetype pos = path.size() - 1;
    // Only one separator is passed over, so "C:\a\b\" and "C:\a\b" both give "C:\a\". A root such
    // as "/" or "C:\" has no other separator and gives an empty text.
    if (pos >= 0 && isSeparator(path.at(pos)))
        --pos;
    while (pos >= 0 && !isSeparator(path.at(pos)))
        --pos;
    return pos < 0 ? QString() : path.left(pos + 1);
}

void FreeTimerAndNil(std::unique_ptr<QTimer>& timer)
{
    FreeObjectAndNil(timer);
}
