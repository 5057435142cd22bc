/*
 * Shows and edits three kinds of setting: a debounce counted in samples, a debounce byte in
 * seconds and a period kept as a time code. Each detail holds a reference to the block-mapping
 * image and reads and writes the setting there, so the image must outlive it. PrepareForm fills
 * the form, CheckEntry judges the entry and ApplyEntry reads the form again and stores the result.
 * ApplyEntry ignores whether a text parses, so CheckEntry has to pass first.
 */
#include "devices/r720/Details720RMT.h"

#include "devices/r720/Codes720RM.h"
#include "devices/units/Rounding.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"

#include <algorithm>

namespace {

// The entry as a number in minimum..maximum; otherwise the debounce message.
bool ReadNumberEntry(IUnitDetailForm& form, const QString& minimum, const QString& maximum, double& value)
{
    double low = 0;
    double high = 0;
    TryGeneralTextToFloat(minimum, low);
    TryGeneralTextToFloat(maximum, high);
    // Both limits are allowed, so 0 and 255 pass for a sample count, and so does a fraction such
    // as 12.5. A NaN fails both comparisons and is refused.
    if (TryGeneralTextToFloat(form.GetValueText(), value) && value >= low && value <= high)
        return true;
    ShowError(QStringLiteral("Invalid debounce value\r\n\r\nPlease enter a value in the range ") + minimum +
              QStringLiteral(" - ") + maximum);
    return false;
}

} // namespace

// ---- Debounce of samples ---------------------------------------------------------------------------------

TUnitDetailDebounce720RMT::TUnitDetailDebounce720RMT(const QString& name, TBlockMaps720RMT& image,
                                                     TBlockMaps720RMT::TPeriod period,
                                                     TBlockMaps720RMT::TChangeCount count)
    : TUnitDetail(25, name, QStringLiteral("sec"), QString(), QStringLiteral("0"), QStringLiteral("255")),
      FImage(image), FPeriod(period), FCount(count)
{}

void TUnitDetailDebounce720RMT::RefreshValue()
{
    const int samples = FImage.GetChangeCount(FCount);
    // A period of 50 hundredths with 4 samples gives 50 * 4 / 100 = 2 seconds. The cast to double
    // comes first, so the product cannot overflow an integer.
    const double seconds = double(TimeCodeToHundredths(FImage.GetPeriod(FPeriod))) * samples / 100.0;
    SetValue(QStringLiteral("(") + QString::number(samples) + QStringLiteral(" samples)   ") +
             FloatToGeneralText(seconds));
}

void TUnitDetailDebounce720RMT::PrepareForm(IUnitDetailForm& form)
{
    form.SetTextLayout();
    SetRange(QStringLiteral("0"), QStringLiteral("255"));
    TUnitDetail::PrepareForm(form);
    form.SetUnitsLabel(QStringLiteral("Samples"));
    // Set after the base call so that the entry ends up with the bare count. The detail's own
    // value is a composed text with the sample count in brackets, which CheckEntry could not read
    // as a number.
    form.SetValueText(QString::number(FImage.GetChangeCount(FCount)));
}

bool TUnitDetailDebounce720RMT::CheckEntry(IUnitDetailForm& form)
{
    double value = 0;
    return ReadNumberEntry(form, GetMinimum(), GetMaximum(), value);
}

void TUnitDetailDebounce720RMT::ApplyEntry(IUnitDetailForm& form)
{
    double value = 0;
    TryGeneralTextToFloat(form.GetValueText(), value);
    // Ties round to the even count: 2.5 becomes 2 and 3.5 becomes 4. The clamp comes before the
    // cast, which would otherwise wrap a count above 255.
    FImage.SetChangeCount(FCount, quint8(std::clamp<qint64>(RoundHalfEven64(value), 0, 255)));
}

// ---- Debounce byte ----------------------------------------------------------------------------------------

TUnitDetailDebounceTime720RMT::TUnitDetailDebounceTime720RMT(const QString& name, TBlockMaps720RMT& image, int din)
    : TUnitDetail(25, name, QStringLiteral("sec"), QString(), QStringLiteral("0"), QStringLiteral("128")),
      FImage(image), FDin(din)
{}

void TUnitDetailDebounceTime720RMT::RefreshValue()
{
    // The value is a bare number, so PrepareForm needs no entry text of its own here.
    SetValue(FloatToGeneralText(DebounceByteToSeconds(FImage.GetDinDebounce(FDin))));
}

void TUnitDetailDebounceTime720RMT::PrepareForm(IUnitDetailForm& form)
{
    form.SetTextLayout();
    SetRange(QStringLiteral("0"), QStringLiteral("128"));
    TUnitDetail::PrepareForm(form);
}

bool TUnitDetailDebounceTime720RMT::CheckEntry(IUnitDetailForm& form)
{
    double value = 0;
    return ReadNumberEntry(form, GetMinimum(), GetMaximum(), value);
}

void TUnitDetailDebounceTime720RMT::ApplyEntry(IUnitDetailForm& form)
{
    double value = 0;
    TryGeneralTextToFloat(form.GetValueText(), value);
    // One byte has 256 codes for the whole range of 0 to 128 seconds, so the time shown after the
    // next refresh can differ from the one typed.
    FImage.SetDinDebounce(FDin, SecondsToDebounceByte(value));
}

// ---- Periods ---------------------------------------------------------------------------------------------

TUnitDetailTime720RMT::TUnitDetailTime720RMT(const QString& name, TBlockMaps720RMT& image,
                                             TBlockMaps720RMT::TPeriod period, bool zeroDisables)
    : TUnitDetail(26, name, QStringLiteral("dd:hh:mm:ss"), QString(), TimeCodeToText(1),
                  TimeCodeToText(R720::TimeCodeMinutesBase)),
      FImage(image), FPeriod(period), FZeroDisables(zeroDisables)
{}

void TUnitDetailTime720RMT::SetFormLayout(IUnitDetailForm& form)
{
    form.SetPeriodLayout();
}

void TUnitDetailTime720RMT::RefreshValue()
{
    const quint16 code = FImage.GetPeriod(FPeriod);
    // Code 0 reads "Disabled" only for a detail made with the flag; otherwise it is shown as a
    // time like any other code.
    SetValue(FZeroDisables && code == 0 ? QStringLiteral("Disabled") : TimeCodeToText(code));
}

void TUnitDetailTime720RMT::PrepareForm(IUnitDetailForm& form)
{
    form.SetPeriodLayout();
    SetRange(TimeCodeToText(1), TimeCodeToText(R720::TimeCodeMinutesBase));
    TUnitDetail::PrepareForm(form);
    const quint16 code = FImage.GetPeriod(FPeriod);
    form.SetPeriod(TimeCodeToHundredths(code), FZeroDisables);
}

bool TUnitDetailTime720RMT::CheckEntry(IUnitDetailForm& /*form*/)
{
    return true;
}

void TUnitDetailTime720RMT::ApplyEntry(IUnitDetailForm& form)
{
    int days = 0;
    int hours = 0;
    int minutes = 0;
    double seconds = 0;
    bool disabled = false;
    form.GetPeriod(days, hours, minutes, seconds, disabled);
    // The form's disabled answer counts only when the detail allows it; otherwise the parts are
    // converted regardless. The 0 stored here is the code that RefreshValue shows as "Disabled".
    FImage.SetPeriod(FPeriod, FZeroDisables && disabled ? 0 : PartsToTimeCode(days, hours, minutes, seconds));
}
