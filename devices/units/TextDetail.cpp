/*
 * Shows and edits a stored text through a pair of read and write functions, and holds the rules
 * for values typed into the unit details dialog. UnitDetailsRangeOf turns a detail's name into
 * limits and a rounding rule, and CheckUnitDetailsEntry applies them to the entered text.
 * OutputOffsetUsedByOther can answer that check's question whether an offset is taken.
 */
#include "devices/units/TextDetail.h"

#include "devices/units/Rounding.h"
#include "foundation/services/Prompt.h"
#include "legacy/io/IOTableAccess.h"
#include "project/units/UnitListInterface.h"
#include "project/units/UnitObject.h"

#include <cmath>

// The base class is built before the members, so read() is still callable here; FRead takes it
// over only afterwards.
TTextDetail::TTextDetail(int imageIndex, const QString& name, const QString& units, std::function<QString()> read,
                         std::function<void(const QString&)> write)
    : TUnitDetail(imageIndex, name, units, read(), QString(), QString()), FRead(std::move(read)),
      FWrite(std::move(write))
{}

void TTextDetail::RefreshValue()
{
    SetValue(FRead());
}

bool TTextDetail::CheckEntry(IUnitDetailForm& form)
{
    double number = 0;
    if (TextToFiniteNumber(form.GetValueText().trimmed(), number) && number >= 0)
        return true;
    ShowError(QStringLiteral("Please enter a number of 0 or more."));
    return false;
}

// Stores the entry as typed apart from outer blanks; number and range are not checked here, so
// CheckEntry has to come first.
void TTextDetail::ApplyEntry(IUnitDetailForm& form)
{
    FWrite(form.GetValueText().trimmed());
}

// ---- The unit details dialog's rules ----

TUnitDetailsRange UnitDetailsRangeOf(const QString& detailName, bool sevenTwentyKKind, bool sevenTwentyK)
{
    const QString seconds = QStringLiteral("Seconds");
    const QString zero = QStringLiteral("0");
    const QString paralysisMaximum = QStringLiteral("127.5");
    // The search is case-sensitive and finds the word anywhere in the name, so the order of the
    // tests below decides for a name with two of the words.
    const auto has = [&detailName](const char* word) { return detailName.contains(QLatin1String(word)); };
    if (has("Number"))
        return {QStringLiteral("Number Of Transmissions"), QStringLiteral("5"), QStringLiteral("1"), QString(),
                TUnitDetailsRounding::Whole};
    if (has("Offset"))
        return {QStringLiteral("Output Offset"), QStringLiteral("248"), zero, QString(),
                TUnitDetailsRounding::OutputOffset};
    if (has("Digital"))
        return {QStringLiteral("Digital Paralysis"), paralysisMaximum, zero, seconds, TUnitDetailsRounding::Half};
    if (has("Pulsed"))
        return {QStringLiteral("Pulsed Paralysis"), paralysisMaximum, zero, seconds, TUnitDetailsRounding::Half};
    if (has("Warmup"))
        return {QStringLiteral("Warmup Time"), paralysisMaximum, zero, seconds, TUnitDetailsRounding::Half};
    if (has("Sample"))
        return {QStringLiteral("Sample Time"), sevenTwentyKKind ? QStringLiteral("32767.5") : QStringLiteral("30000"),
                zero, sevenTwentyKKind ? seconds : QStringLiteral("Minutes"),
                sevenTwentyK ? TUnitDetailsRounding::Half : TUnitDetailsRounding::Whole};
    return {detailName, QString(), QString(), QString(), TUnitDetailsRounding::Whole};
}

TUnitDetailsEntry CheckUnitDetailsEntry(const TUnitDetailsRange& range, const QString& entered,
                                        const std::function<bool(int offset)>& offsetUsed)
{
    TUnitDetailsEntry entry;
    double value = 0;
    if (!TextToFiniteNumber(entered.trimmed(), value)) {
        entry.Message = QStringLiteral("Invalid Floating Point Number Entry.");
        return entry;
    }
    // A limit that does not read as a number is not applied. The limits are compared with the
    // value as entered, before rounding.
    double minimum = 0;
    double maximum = 0;
    if ((TextToFiniteNumber(range.Minimum, minimum) && value < minimum) ||
        (TextToFiniteNumber(range.Maximum, maximum) && value > maximum)) {
        entry.Message = QStringLiteral("The Value must be within the Max and Min range.");
        return entry;
    }
    switch (range.Rounding) {
    case TUnitDetailsRounding::OutputOffset: {
        // Integer division drops the remainder: 21.5 rounds to 22, 22 / 8 is 2, and the offset
        // becomes 16.
        const qint64 offset = RoundHalfEven64(value) / 8 * 8;
        entry.Text = QString::number(offset);
        if (offsetUsed && offsetUsed(int(offset))) {
            entry.Message = QStringLiteral("Output Offset ") + entry.Text + QStringLiteral(" is already used.");
            // A refused entry carries no text to store, only the message that was built from it.
            entry.Text.clear();
            return entry;
        }
        break;
    }
    case TUnitDetailsRounding::Whole:
        // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
        entry.Text = QString::number(RoundHalfEven64(value));
        break;
    case TUnitDetailsRounding::Half:
        // Doubling makes halves whole for the rounding: 1.3 becomes 2.6, then 3, and is written
        // "1.5".
        entry.Text = QString::number(double(RoundHalfEven64(value * 2.0)) / 2.0, 'f', 1);
        break;
    }
    entry.Accepted = true;
    return entry;
}

// False also when the unit is in no list or its address text is not a number, as there is nothing
// to compare with.
bool OutputOffsetUsedByOther(const TUnit& unit, int offset)
{
    const IUnitList* list = unit.GetUnitList();
    if (!list)
        return false;
    bool numeric = false;
    const int address = unit.GetAddressText().trimmed().toInt(&numeric);
    if (!numeric)
        return false;
    // Offsets are compared by their group of eight, so 16 and 20 clash (both give 2) while 16 and
    // 24 do not.
    for (const TUnit* other : list->ListUnitsContainingAddress(address))
        if (other != &unit && other->UsesOutputOffset() && other->GetOutputOffset() / 8 == offset / 8)
            return true;
    return false;
}

TSeam<TUnitDetailsDialog>& UnitDetailsDialogSeam()
{
    static TSeam<TUnitDetailsDialog> seam;
    return seam;
}
