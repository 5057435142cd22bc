/*
 * Converts 16-bit register values to display texts and user entries back to register values.
 * SetDisplayUnit chooses the unit and loads its limits, and RawToText and ReadEntry then work from
 * that shared state, so it must run before either. Engineering units map 0 to 65535 linearly onto
 * LowValue to HighValue. TextToRaw wraps ReadEntry, storing a good result and reporting a bad one.
 * The free functions translate between units and their combo texts, which is how the combo's
 * selection becomes a unit.
 */
#include "devices/units/ConversionObj.h"

#include "devices/units/Rounding.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"

#include <QLocale>

#include <cmath>

IDisplayUnitCombo::~IDisplayUnitCombo() = default;

// A negative value stands for no reading and gives an empty text.
QString RawValueToText(qint32 value)
{
    return value < 0 ? QString() : QString::number(value);
}

// Bit 15 alone decides: 32768 is ON and 32767 is OFF.
QString DigitalValueToText(qint32 value)
{
    if (value < 0)
        return QString();
    return (value & 0x8000) != 0 ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// Ignores case and outer spaces, so the padded texts of DisplayUnitText are recognised. Anything
// unknown, an empty text included, counts as Raw.
TDisplayUnits TextToDisplayUnit(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("ma"))
        return TDisplayUnits::DU_mA;
    if (word == QLatin1String("%"))
        return TDisplayUnits::DU_Percentage;
    if (word == QLatin1String("hex"))
        return TDisplayUnits::DU_Hex;
    if (word == QLatin1String("mv"))
        return TDisplayUnits::DU_mV;
    if (word == QLatin1String("v"))
        return TDisplayUnits::DU_V;
    if (word == QLatin1String("on/off"))
        return TDisplayUnits::DU_OnOff;
    if (word == QLatin1String("deg c"))
        return TDisplayUnits::DU_DegC;
    return TDisplayUnits::DU_Raw;
}

// These texts become the combo's items and are parsed again by TextToDisplayUnit, so a changed
// wording must be changed there too or it will be taken for Raw.
QString DisplayUnitText(TDisplayUnits unit)
{
    switch (unit) {
    case TDisplayUnits::DU_Raw:
        return QStringLiteral("Raw");
    case TDisplayUnits::DU_mA:
        return QStringLiteral(" mA");
    case TDisplayUnits::DU_Percentage:
        return QStringLiteral("  %");
    case TDisplayUnits::DU_Hex:
        return QStringLiteral("Hex");
    case TDisplayUnits::DU_mV:
        return QStringLiteral(" mV");
    case TDisplayUnits::DU_V:
        return QStringLiteral("  V");
    case TDisplayUnits::DU_DegC:
        return QStringLiteral("Deg C");
    case TDisplayUnits::DU_OnOff:
        return QStringLiteral("On/Off");
    case TDisplayUnits::DU_Undefined:
        break;
    }
    return QString();
}

// Compares the parsed units rather than the strings, so " mA" and "mA" both match. An unrecognised
// item matches Raw; -1 means no item fits.
int IndexOfDisplayUnit(const IDisplayUnitCombo& combo, TDisplayUnits unit)
{
    for (int i = 0; i < combo.Count(); ++i)
        if (TextToDisplayUnit(combo.ItemText(i)) == unit)
            return i;
    return -1;
}

QString AppendLine(const QString& text, const QString& line)
{
    return text.isEmpty() ? line : text + QStringLiteral("\r\n") + line;
}

// The list below fixes the order of the lines, whatever the order in which the set was built.
QString DisplayUnitsText(TDisplayUnitSet units)
{
    using U = TDisplayUnits;
    QString text;
    for (const U unit : {U::DU_Raw, U::DU_Hex, U::DU_mA, U::DU_Percentage, U::DU_mV, U::DU_V, U::DU_OnOff, U::DU_DegC})
        if ((units & DisplayUnitBit(unit)) != 0)
            text = AppendLine(text, DisplayUnitText(unit));
    return text;
}

// ---- TUnitConversionObj ----

TUnitConversionObj::TUnitConversionObj() = default;
TUnitConversionObj::~TUnitConversionObj() = default;

bool TUnitConversionObj::IsEngineering() const
{
    using U = TDisplayUnits;
    return DisplayUnit == U::DU_mA || DisplayUnit == U::DU_Percentage || DisplayUnit == U::DU_mV ||
           DisplayUnit == U::DU_V || DisplayUnit == U::DU_DegC;
}

// Raw and Hex reset MinRaw and MaxRaw to the full word, discarding narrower limits set earlier.
// Engineering units load LowValue and HighValue instead; On/Off and Undefined leave both pairs
// alone.
void TUnitConversionObj::SetDisplayUnit(TDisplayUnits unit)
{
    DisplayUnit = unit;
    const auto use = [this](const TRangePair& pair) {
        LowValue = pair.Low;
        HighValue = pair.High;
    };
    switch (unit) {
    case TDisplayUnits::DU_Raw:
    case TDisplayUnits::DU_Hex:
        MinRaw = 0;
        MaxRaw = 65535;
        break;
    case TDisplayUnits::DU_mA:
        use(RangemA);
        break;
    case TDisplayUnits::DU_Percentage:
        use(RangePercent);
        break;
    case TDisplayUnits::DU_mV:
        use(RangemV);
        break;
    case TDisplayUnits::DU_V:
        use(RangeV);
        break;
    case TDisplayUnits::DU_DegC:
        use(RangeDegC);
        break;
    case TDisplayUnits::DU_OnOff:
    case TDisplayUnits::DU_Undefined:
        break;
    }
}

TDisplayUnits TUnitConversionObj::ComboDisplayUnit() const
{
    return UnitCombo ? TextToDisplayUnit(UnitCombo->Text()) : TDisplayUnits::DU_Raw;
}

void TUnitConversionObj::SelectUnitFromCombo()
{
    SetDisplayUnit(ComboDisplayUnit());
}

QString TUnitConversionObj::AllowedUnitsText() const
{
    return DisplayUnitsText(AllowedUnits);
}

void TUnitConversionObj::FillDisplayUnitCombo()
{
    const QString text = AllowedUnitsText();
    // Splitting an empty text would give one empty item, hence the separate empty list. The
    // separator must stay the one AppendLine inserts.
    if (UnitCombo)
        UnitCombo->SetItems(text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n")));
    SetDisplayUnit(DefaultUnit);
    // The index can only be found once the items are in place. A default unit outside AllowedUnits
    // selects nothing (-1), yet it is still the active unit.
    if (UnitCombo)
        UnitCombo->SetItemIndex(IndexOfDisplayUnit(*UnitCombo, DefaultUnit));
}

QString TUnitConversionObj::RawToText(quint16 raw) const
{
    switch (DisplayUnit) {
    case TDisplayUnits::DU_Raw:
        return QString::number(raw);
    case TDisplayUnits::DU_Hex:
        // Four digits with leading zeros: 255 becomes "00FF".
        return QStringLiteral("%1").arg(raw, 4, 16, QLatin1Char('0')).toUpper();
    case TDisplayUnits::DU_OnOff:
        return (raw & 0x8000) != 0 ? QStringLiteral("On") : QStringLiteral("Off");
    case TDisplayUnits::DU_Undefined:
        return QString();
    default:
        break;
    }
    // For a range of 4 to 20, raw 0 gives 4, 65535 gives 20 and 32768 gives about 12.0001.
    const double value = LowValue + (HighValue - LowValue) * raw / 65535.0;
    // Precision significant digits first, then Digits decimals.
    const double significant = QString::number(value, 'g', qMax(1, Precision)).toDouble();
    // With Precision 3 and Digits 2, 12.3456 first becomes 12.3 and is then shown as "12.30".
    QString text = QString::number(significant, 'f', qMax(0, Digits));
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).remove(QLatin1Char('0')) == QLatin1String("."))
        text.remove(0, 1); // no "-0.00"
    // The locale's decimal point goes in last because the sign test above looks for a plain '.'.
    // ReadEntry expects the same locale's point.
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint().at(0));
}

// Sets `raw` only when it answers Ok, and never touches RawValue or shows a message.
TUnitConversionObj::TEntryResult TUnitConversionObj::ReadEntry(const QString& entry, quint16& raw) const
{
    const QString text = entry.trimmed();
    switch (DisplayUnit) {
    case TDisplayUnits::DU_Raw:
    case TDisplayUnits::DU_Hex: {
        qint64 value = 0;
        if (DisplayUnit == TDisplayUnits::DU_Raw) {
            if (!TryTextToInt64(text, value))
                return TEntryResult::Invalid;
        } else {
            // Without this test an empty entry would pass the loop and be read as 0.
            if (text.isEmpty())
                return TEntryResult::Invalid;
            for (const QChar c : text) {
                const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
                if (digit < 0)
                    return TEntryResult::Invalid;
                // The cap keeps a long entry from overflowing. It stays far above 65535, so such
                // an entry is still too large, and a bad character later in the text still makes
                // it Invalid.
                value = qMin<qint64>(value * 16 + digit, qint64(1) << 40);
            }
        }
        if (value < MinRaw || value > MaxRaw)
            return TEntryResult::OutOfRange;
        raw = quint16(value);
        return TEntryResult::Ok;
    }
    case TDisplayUnits::DU_OnOff: {
        const QString word = text.toLower();
        if (word == QLatin1String("on") || word == QLatin1String("true") || word == QLatin1String("yes")) {
            // The two ends of the word are used, which RawToText shows as On and Off again.
            raw = 65535;
            return TEntryResult::Ok;
        }
        if (word == QLatin1String("off") || word == QLatin1String("false") || word == QLatin1String("no")) {
            raw = 0;
            return TEntryResult::Ok;
        }
        return TEntryResult::Invalid;
    }
    case TDisplayUnits::DU_Undefined:
        return TEntryResult::Invalid;
    default:
        break;
    }
    double value = 0;
    if (!TryGeneralTextToFloat(text, value, QLocale().decimalPoint().at(0)) || !std::isfinite(value))
        return TEntryResult::Invalid;
    const double scale = std::pow(10.0, qBound(0, Digits, 15));
    const auto roundToDigits = [scale](double v) { return double(RoundHalfEven64(v * scale)) / scale; };
    // Huge entries are refused before they are multiplied by `scale` for rounding.
    if (std::fabs(value) > 1e12)
        return TEntryResult::OutOfRange;
    value = roundToDigits(value);
    // An end of the range may be typed as it looks when rounded. With HighValue 9.996 and Digits
    // 2, the entry 10.00 lies above the end but equals its rounded form, so it is taken as 9.996
    // and gives 65535. An entry of 10.01 is out of range.
    if (value < LowValue) {
        if (value != roundToDigits(LowValue))
            return TEntryResult::OutOfRange;
        value = LowValue;
    } else if (value > HighValue) {
        if (value != roundToDigits(HighValue))
            return TEntryResult::OutOfRange;
        value = HighValue;
    }
    // The reverse of the mapping in RawToText; it needs HighValue to differ from LowValue. In a
    // range of 4 to 20, an entry of 12 gives 32767.5, which rounds to the even 32768.
    raw = quint16(RoundHalfEven64((value - LowValue) / (HighValue - LowValue) * 65535.0));
    return TEntryResult::Ok;
}

// RawValue changes only on success, so a refused entry keeps the previous value. Quiet suppresses
// the message box but not the false answer.
bool TUnitConversionObj::TextToRaw(const QString& text)
{
    quint16 raw = 0;
    switch (ReadEntry(text, raw)) {
    case TEntryResult::Ok:
        RawValue = raw;
        return true;
    case TEntryResult::Invalid:
        if (!Quiet)
            MessageDlg(InvalidValueMessage, TMsgDlgType::mtError, mbOK);
        return false;
    case TEntryResult::OutOfRange:
        if (!Quiet)
            MessageDlg(OutOfRangeMessage, TMsgDlgType::mtError, mbOK);
        return false;
    }
    return false;
}
