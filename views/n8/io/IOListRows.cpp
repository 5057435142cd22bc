/*
 * Fills the cells and headings of the I/O tables from one shared set of field ids. The kind
 * classes differ in the columns they add and in the cast that decides whether a point belongs to
 * them; captions and values come from the common base. A value request goes from GetDataText
 * through GetPoint and the virtual IsPointOfKind to PointFieldText, which reads the point afresh
 * on each call, so no cell text is kept here. A new field needs an entry in both switches,
 * GetFieldText and PointFieldText, and a place in the layout of each kind that shows it.
 */
#include "views/n8/io/IOListRows.h"

#include "foundation/core/Exceptions.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/StringDef.h"
#include "n8model/io/IOPoints.h"

namespace {

QString OnOff(bool value)
{
    return value ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// Adds the fields in the order given and removes nothing, so callers run the inherited
// ClearColumnMap first.
void SetLayout(TListViewItem& row, int layout, std::initializer_list<int> fields)
{
    for (int field : fields)
        row.AddColumnField(layout, field);
}

// The point's text of the field; "" when it has no such field.
QString PointFieldText(TIO& point, int fieldId, int listIndex)
{
    using F = TListViewIO;
    // These casts give null when the point is of another kind. The cases below test for that
    // before reading, so a field the point lacks ends as an empty cell.
    auto* analogue = TIOAnalogue::AsIOAnalogue(&point);
    auto* input = TIOAin::AsIOAin(&point);
    auto* output = TIOAot::AsIOAot(&point);
    auto* digitalOutput = TIODot::AsIODot(&point);
    switch (fieldId) {
    case F::fiNumber:
        // The index counts from 0 and the shown number from 1: index 0 gives "1".
        return QString::number(listIndex + 1);
    case F::fiName:
        return point.GetDisplayName();
    case F::fiZero:
        return analogue ? QString::number(analogue->GetZero()) : QString();
    case F::fiSpan:
        return analogue ? FloatToGeneralText(analogue->GetSpan()) : QString();
    case F::fiLow:
        return analogue ? F::ScaleCellText(analogue->GetZeroScaleValue(), analogue->GetUnitText(),
                                           analogue->GetZeroScaleText())
                        : QString();
    case F::fiHigh:
        return analogue ? F::ScaleCellText(analogue->GetFullScaleValue(), analogue->GetUnitText(),
                                           analogue->GetFullScaleText())
                        : QString();
    case F::fiFailSafeTime:
        // Digital outputs are tried first and show a time of 0 or less as "Disabled", while 5
        // gives "5". An analogue output shows its number even when it is 0.
        if (digitalOutput)
            return digitalOutput->GetFailSafeTime() > 0 ? QString::number(digitalOutput->GetFailSafeTime())
                                                        : QStringLiteral("Disabled");
        return output ? FloatToGeneralText(output->GetFailSafeTime()) : QString();
    case F::fiFailSafeValue:
        return output ? FloatToGeneralText(output->GetFailSafeValue()) : QString();
    case F::fiFailSafeState:
        return digitalOutput ? OnOff(digitalOutput->GetFailSafeState()) : QString();
    case F::fiFilter:
        return input ? FloatToGeneralText(input->GetFilterTime()) : QString();
    case F::fiLowerSetpoint:
        return input ? FloatToGeneralText(input->GetSetPointLow()) : QString();
    case F::fiUpperSetpoint:
        return input ? FloatToGeneralText(input->GetSetPointHigh()) : QString();
    case F::fiInvert:
        return input ? OnOff(input->GetSetPointInvert()) : QString();
    case F::fiWindow:
        return input ? OnOff(input->GetSetpointWindow()) : QString();
    case F::fiDebounceTime:
        if (auto* digitalInput = TIODin::AsIODin(&point))
            return FloatToGeneralText(digitalInput->GetDebounceTime());
        return QString();
    case F::fiUpdateTime:
        if (auto* pulsed = TIOPot::AsIOPot(&point))
            return QString::number(pulsed->GetUpdateTime());
        return QString();
    case F::fiAddress:
        return QString::number(point.GetAddress());
    default:
        return QString();
    }
}

} // namespace

// ---- TListViewIO ------------------------------------------------------------------------------

TListViewIO::TListViewIO(QObject* owner, TObjectBasic* object) : TListViewItem(owner, object) {}

TIO* TListViewIO::GetPoint() const
{
    return TIO::AsIO(GetBoundObject());
}

bool TListViewIO::IsPointOfKind(TIO* point) const
{
    return point != nullptr;
}

// Opens the dialog for the bound point alone; the array of further objects is not used. The kind
// is not tested here, only that there is a point.
int TListViewIO::EditBoundObject(QObject* owner, const TObjectArray&)
{
    TIO* point = GetPoint();
    return point ? point->EditInDialog(owner) : 0;
}

// Needs no bound point, so a heading row can give its captions without one. An unknown id gives an
// empty caption.
QString TListViewIO::GetFieldText(int fieldId, int) const
{
    const auto& c = AppStrings().IOColumns;
    switch (fieldId) {
    case fiNumber:
        return c.Number;
    case fiName:
        return c.Name;
    case fiZero:
        return c.Zero;
    case fiSpan:
        return c.Span;
    case fiLow:
        return c.Low;
    case fiHigh:
        return c.High;
    case fiFailSafeTime:
        return c.FailSafeTime;
    case fiFailSafeValue:
        return c.FailSafeValue;
    case fiFailSafeState:
        return c.FailSafeState;
    case fiFilter:
        return c.Filter;
    case fiLowerSetpoint:
        return c.LowerSetpoint;
    case fiUpperSetpoint:
        return c.UpperSetpoint;
    case fiInvert:
        return c.Invert;
    case fiWindow:
        return c.Window;
    case fiDebounceTime:
        return c.DebounceTime;
    case fiUpdateTime:
        return c.UpdateTime;
    case fiAddress:
        return c.Address;
    default:
        return QString();
    }
}

// The index passed in is ignored: the number column uses the row's own GetListIndex. The null test
// comes before IsPointOfKind, so the overrides are not handed a null point from here.
QString TListViewIO::GetDataText(int, int fieldId) const
{
    TIO* point = GetPoint();
    if (!point || !IsPointOfKind(point))
        return QString();
    // The try covers one cell, so a failing Low or High leaves the other columns of the row
    // filled.
    try {
        return PointFieldText(*point, fieldId, GetListIndex());
    } catch (const Exception&) {
        // A scaling that cannot be computed (a zero Span) shows nothing.
        return QString();
    }
}

QString TListViewIO::ScaleCellText(double value, const QString& unitText, const QString& scaleText)
{
    // The unit is cut or padded on the left to two characters, which also makes the gap after the
    // number. With 12.5 and the scale text "4.00", unit "V" gives "12.50 V => 4.00" and unit "mA"
    // gives "12.50mA => 4.00".
    return QString::number(value, 'f', 2).rightJustified(2) + unitText.left(2).rightJustified(2) +
           QStringLiteral(" => ") + scaleText;
}

// ---- The kinds ------------------------------------------------------------------------------

void TListViewDigitalInput::ClearColumnMap()
{
    // The inherited version runs before the fields are added, so that nothing it resets can take
    // them away again. The other kinds keep this order too.
    TListViewIO::ClearColumnMap();
    SetLayout(*this, 0, {fiNumber, fiName, fiDebounceTime, fiAddress});
}

bool TListViewDigitalInput::IsPointOfKind(TIO* point) const
{
    return TIODin::AsIODin(point) != nullptr;
}

// The data class inherits the columns and the kind test of its heading class and differs only in
// turning heading mode off. Headings and values therefore stay in the same columns when the map
// changes. The other data classes work the same way.
void TListViewDigitalInputData::SetListMode()
{
    SetHeadingMode(false);
}

void TListViewDigitalOutput::ClearColumnMap()
{
    TListViewIO::ClearColumnMap();
    SetLayout(*this, 0, {fiNumber, fiName, fiFailSafeTime, fiFailSafeState, fiAddress});
}

bool TListViewDigitalOutput::IsPointOfKind(TIO* point) const
{
    return TIODot::AsIODot(point) != nullptr;
}

void TListViewDigitalOutputData::SetListMode()
{
    SetHeadingMode(false);
}

void TListViewPulsedOutput::ClearColumnMap()
{
    TListViewIO::ClearColumnMap();
    SetLayout(*this, 0, {fiNumber, fiName, fiUpdateTime, fiAddress});
}

bool TListViewPulsedOutput::IsPointOfKind(TIO* point) const
{
    return TIOPot::AsIOPot(point) != nullptr;
}

void TListViewPulsedOutputData::SetListMode()
{
    SetHeadingMode(false);
}

void TListViewAnalogueInput::ClearColumnMap()
{
    TListViewIO::ClearColumnMap();
    // The two layouts must match in length and order up to the address. Only the last two places
    // differ, so switching layouts swaps Low and High for Zero and Span without moving another
    // column.
    SetLayout(
        *this, 0,
        {fiNumber, fiName, fiFilter, fiLowerSetpoint, fiUpperSetpoint, fiInvert, fiWindow, fiAddress, fiLow, fiHigh});
    SetLayout(
        *this, 1,
        {fiNumber, fiName, fiFilter, fiLowerSetpoint, fiUpperSetpoint, fiInvert, fiWindow, fiAddress, fiZero, fiSpan});
}

bool TListViewAnalogueInput::IsPointOfKind(TIO* point) const
{
    return TIOAin::AsIOAin(point) != nullptr;
}

void TListViewAnalogueInputData::SetListMode()
{
    SetHeadingMode(false);
}

void TListViewAnalogueOutput::ClearColumnMap()
{
    TListViewIO::ClearColumnMap();
    // Both layouts get the same columns, so an analogue output table looks alike whichever of the
    // two is chosen.
    for (int layout : {0, 1})
        SetLayout(*this, layout, {fiNumber, fiName, fiFailSafeTime, fiFailSafeValue, fiAddress});
}

bool TListViewAnalogueOutput::IsPointOfKind(TIO* point) const
{
    return TIOAot::AsIOAot(point) != nullptr;
}

void TListViewAnalogueOutputData::SetListMode()
{
    SetHeadingMode(false);
}
