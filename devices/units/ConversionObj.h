// Display units of the 720R-M family's 16-bit analogue values: the raw
// number, hexadecimal, an engineering value (mA, %, mV, V, degrees C) or
// on/off, and `TUnitConversionObj`, which shows one channel's raw value in
// the chosen unit, takes an entered value back and fills the combo box that
// offers the allowed units.
//
// Raw 0 and raw 65535 stand for the low and high end of each engineering
// range; values between are linear.
#pragma once

#include <QString>
#include <QStringList>

enum class TDisplayUnits : quint8
{
    DU_Undefined,
    DU_Raw,
    DU_mA,
    DU_Percentage,
    DU_Hex,
    DU_mV,
    DU_V,
    DU_DegC,
    DU_OnOff,
};

// Bit n stands for the unit of ordinal n: 30 is Raw, mA, % and Hex.
using TDisplayUnitSet = quint16;

constexpr TDisplayUnitSet DisplayUnitBit(TDisplayUnits unit)
{
    return TDisplayUnitSet(1u << unsigned(unit));
}

// The combo box a conversion object fills and follows; the form implements
// it over its widget.
class IDisplayUnitCombo
{
public:
    virtual ~IDisplayUnitCombo();
    virtual void SetItems(const QStringList& items) = 0;
    virtual int Count() const = 0;
    virtual QString ItemText(int index) const = 0;
    // The text shown (the selected item's).
    virtual QString Text() const = 0;
    // -1 clears the selection.
    virtual void SetItemIndex(int index) = 0;
};

// Empty for a negative value (nothing read), else the decimal number.
QString RawValueToText(qint32 value);
// Empty for a negative value, else "ON" with bit 15 set, "OFF" without.
QString DigitalValueToText(qint32 value);
// Trimmed and lower-cased: "raw", "ma", "%", "hex", "mv", "v", "on/off",
// "deg c"; anything else is Raw.
TDisplayUnits TextToDisplayUnit(const QString& text);
// The combo text of a unit (blanks in front kept); empty for Undefined and
// anything outside the enumeration.
QString DisplayUnitText(TDisplayUnits unit);
int IndexOfDisplayUnit(const IDisplayUnitCombo& combo, TDisplayUnits unit);
// The line alone for an empty text, else text, CR LF and the line.
QString AppendLine(const QString& text, const QString& line);
// The texts of the set's units, one a line, in the order Raw, Hex, mA, %,
// mV, V, On/Off, Deg C.
QString DisplayUnitsText(TDisplayUnitSet units);

class TUnitConversionObj
{
public:
    struct TRangePair
    {
        double Low = 0;
        double High = 0;
    };

    TUnitConversionObj();
    virtual ~TUnitConversionObj();

    TDisplayUnits DisplayUnit = TDisplayUnits::DU_Undefined;
    qint32 MinRaw = 0;
    qint32 MaxRaw = 0;
    double LowValue = 0;
    double HighValue = 0;
    qint32 Precision = 5;
    qint32 Digits = 2;
    TDisplayUnitSet AllowedUnits = 0;
    TDisplayUnits DefaultUnit = TDisplayUnits::DU_Undefined;
    IDisplayUnitCombo* UnitCombo = nullptr;
    TRangePair RangemA{-4, 27.99951171875};
    TRangePair RangemV{-0.499969482421875, 149.9969482421875};
    TRangePair RangeV{-19.998779296875, 59.998779296875};
    TRangePair RangePercent{-49.9969482421875, 149.9969482421875};
    TRangePair RangeDegC{-119.9951171875, 199.9951171875};
    QString OutOfRangeMessage = QStringLiteral("Value is outside valid range");
    QString InvalidValueMessage = QStringLiteral("Invalid value entered");
    bool Quiet = false;
    quint16 RawValue = 0;
    // The owner's last reading, kept here for it; the object never uses it.
    quint16 LastReading = 0;

    void SetDisplayUnit(TDisplayUnits unit);
    TDisplayUnits ComboDisplayUnit() const;
    void SelectUnitFromCombo();
    QString AllowedUnitsText() const;
    void FillDisplayUnitCombo();
    QString RawToText(quint16 raw) const;
    // True with RawValue set; otherwise false after the message box (unless
    // Quiet), RawValue unchanged.
    bool TextToRaw(const QString& text);

private:
    enum class TEntryResult
    {
        Ok,
        Invalid,
        OutOfRange
    };
    TEntryResult ReadEntry(const QString& text, quint16& raw) const;
    bool IsEngineering() const;
};
