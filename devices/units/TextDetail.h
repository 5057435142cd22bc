// A unit-wide text of a driver-library unit (a field of its Units row, or an
// input's paralysis) shown as a unit detail and edited in the unit details
// dialog, and the rules that dialog applies: the range shown for the
// detail's name and the rounding of the value before it is stored.
#pragma once

#include "devices/units/UnitDetails.h"
#include "foundation/services/Seam.h"

#include <QString>

#include <functional>

class TUnit;

class TTextDetail : public TUnitDetail
{
public:
    TTextDetail(int imageIndex, const QString& name, const QString& units, std::function<QString()> read,
                std::function<void(const QString&)> write);

    void RefreshValue() override;
    // The generic check of the unit-detail form: a number of 0 or more.
    bool CheckEntry(IUnitDetailForm& form) override;
    void ApplyEntry(IUnitDetailForm& form) override;

    // The value as stored now.
    QString ReadText() const { return FRead(); }
    // Replaces the stored text (a paralysis through its paralysis object).
    void StoreText(const QString& text) { FWrite(text); }

private:
    std::function<QString()> FRead;
    std::function<void(const QString&)> FWrite;
};

// How an accepted value is rounded before it is stored.
enum class TUnitDetailsRounding
{
    // To the nearest whole number.
    Whole,
    // To the nearest whole number, then down to a multiple of 8, which must
    // be free at the unit's address.
    OutputOffset,
    // To the nearest half, written with one decimal.
    Half,
};

// What the unit details dialog shows for a detail, found by its name.
struct TUnitDetailsRange
{
    QString ParamLabel;
    QString Maximum;
    QString Minimum;
    // The word after the value; empty for none.
    QString Units;
    TUnitDetailsRounding Rounding = TUnitDetailsRounding::Whole;
};

// The range by the detail's name, tested in this order: "Number", "Offset",
// "Digital", "Pulsed", "Warmup", "Sample" (the first found wins).
// `sevenTwentyKKind`: the unit is a 360-K family unit of model code 720K,
// 720K2 or 730K (sample time up to 32767.5 seconds); `sevenTwentyK`: its
// model code is 720K (sample time in halves). A name that none of the words
// names gets the whole-number rule without limits.
TUnitDetailsRange UnitDetailsRangeOf(const QString& detailName, bool sevenTwentyKKind, bool sevenTwentyK);

// The outcome of a value entered in the dialog.
struct TUnitDetailsEntry
{
    bool Accepted = false;
    // The text to store when accepted.
    QString Text;
    // Why it was refused (shown as an error).
    QString Message;
};

// Checks and rounds the entered text: a number ("Invalid Floating Point
// Number Entry."), inside the range ("The Value must be within the Max and
// Min range."), then rounded by the range's rule. Halves are written in
// fixed notation with one decimal whatever their size (never in exponent
// form). An output offset is refused ("Output Offset " + value + " is
// already used.") when `offsetUsed` answers true for it.
TUnitDetailsEntry CheckUnitDetailsEntry(const TUnitDetailsRange& range, const QString& entered,
                                        const std::function<bool(int offset)>& offsetUsed = {});

// True when another unit at the unit's address uses the same multiple of 8
// as output offset.
bool OutputOffsetUsedByOther(const TUnit& unit, int offset);

// The unit details dialog: edits the detail of the unit; true when it closed
// with OK and the value was stored (the caller saves the unit). The main
// window installs it; without one nothing is edited.
using TUnitDetailsDialog = std::function<bool(TUnit& unit, TTextDetail& detail)>;
TSeam<TUnitDetailsDialog>& UnitDetailsDialogSeam();
