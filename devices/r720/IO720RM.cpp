#include "devices/r720/IO720RM.h"

#include "devices/r720/Unit720RMT.h"
#include "devices/units/Rounding.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "legacy/LegacyIOTables.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/IOTableAccess.h"
#include "legacy/io/PulsedRate.h"

#include <algorithm>
#include <cmath>

namespace {

// Register words of a scripted set point: lowEnd .. lowEnd + span over
// 0 .. 65535.
quint16 ScaleToWord(double value, double lowEnd, double span)
{
    if (!std::isfinite(value))
        return 0;
    return quint16(std::clamp<qint64>(RoundHalfEven64((value - lowEnd) / span * 65535.0), 0, 65535));
}

double ScaleFromWord(quint16 raw, double lowEnd, double span)
{
    return raw / 65535.0 * span + lowEnd;
}

constexpr double UnitTempLowEnd = -119.9951171875;
constexpr double UnitTempSpan = 319.990234375;
constexpr double BatteryLowEnd = -19.998779296875;
constexpr double BatterySpan = 79.99755859375;

// One byte of a set point to the owning unit's register, in its session.
bool WriteUnitCharSpace(const TInputOutput& point, const QString& address, const QString& data, const QString& command)
{
    auto* unit = dynamic_cast<TUnitClass*>(point.GetOwnerUnit());
    bool addressOk = false;
    bool dataOk = false;
    const int reg = address.toInt(&addressOk, 16);
    const uint value = data.toUInt(&dataOk, 16);
    return unit && addressOk && dataOk && value <= 0xFF && unit->WriteByteSpace(reg, quint8(value), command);
}

// The rotary-switch set point's row: "Rotary switch table" for both values.
void AddRotaryRow(TSetpoint& point, ILegacyListView& view, int mode)
{
    const int row = view.AddRow(&point, point.GetCaption(), point.GetImageIndex());
    if (mode != 1)
        return;
    view.AddSubItem(row, QStringLiteral("Rotary switch table"));
    view.AddSubItem(row, QStringLiteral("Rotary switch table"));
}

// The unit's table dialog; after OK the block-mapping image is saved.
int EditRotaryTables(const TInputOutput& point, bool analogue)
{
    auto* unit = dynamic_cast<TUnit720RMT*>(point.GetOwnerUnit());
    if (!unit)
        return mrCancel;
    const int result = analogue ? unit->ShowAnalogueRotaryDialog() : unit->ShowThermocoupleRotaryDialog();
    if (result == mrOk && unit->GetBlockMaps()) {
        unit->GetBlockMaps()->SetModified(true);
        unit->GetBlockMaps()->SaveToFile();
    }
    return result;
}

} // namespace

quint16 SensitivityWordOf(const TInputOutput* point)
{
    const TSensitivity* sensitivity = point ? point->GetSensitivity() : nullptr;
    return SensitivityPercentTextToRaw(sensitivity ? sensitivity->GetValue() : QString());
}

// ---- Pulse counts --------------------------------------------------------------------------------------

void TPulsedInputCountLow16RMT::SetSensitivityFromWord(quint16 word)
{
    SetSensitivity(QString::number(word));
}

quint16 TPulsedInputCountLow16RMT::SensitivityWord() const
{
    return quint16(qBound(0, TextToIntDef(GetSensitivity().trimmed(), 0), 0xFFFF));
}

// ---- Rotary-switch set points ------------------------------------------------------------------------

void TSetPointCurrentLoopRotarySwitchRMT::AddToListView(ILegacyListView& view, int mode)
{
    AddRotaryRow(*this, view, mode);
}

bool TSetPointCurrentLoopRotarySwitchRMT::Program(ILegacyDriver* /*driver*/)
{
    return true;
}

int TSetPointCurrentLoopRotarySwitchRMT::EditDialog(bool /*multiple*/)
{
    return EditRotaryTables(*this, true);
}

void TSetPointThermocoupleRotarySwitchRMT::AddToListView(ILegacyListView& view, int mode)
{
    AddRotaryRow(*this, view, mode);
}

bool TSetPointThermocoupleRotarySwitchRMT::Program(ILegacyDriver* /*driver*/)
{
    return true;
}

int TSetPointThermocoupleRotarySwitchRMT::EditDialog(bool /*multiple*/)
{
    return EditRotaryTables(*this, false);
}

// ---- Scripted set points -----------------------------------------------------------------------------

bool TSetPointUnitTempRMT::Program(ILegacyDriver* driver)
{
    SetRegisters(936, 938);
    return TSetPointUnitTemp::Program(driver);
}

quint16 TSetPointUnitTempRMT::ValueToRaw(double value) const
{
    return ScaleToWord(value, UnitTempLowEnd, UnitTempSpan);
}

double TSetPointUnitTempRMT::RawToValue(quint16 raw) const
{
    return ScaleFromWord(raw, UnitTempLowEnd, UnitTempSpan);
}

bool TSetPointUnitTempRMT::WriteCharSpace(const QString& address, const QString& data, const QString& command)
{
    return WriteUnitCharSpace(*this, address, data, command);
}

bool TSetPointBatteryLowRMT::Program(ILegacyDriver* driver)
{
    SetRegisters(940, 942);
    return TSetPointBatteryLow::Program(driver);
}

quint16 TSetPointBatteryLowRMT::ValueToRaw(double value) const
{
    return ScaleToWord(value, BatteryLowEnd, BatterySpan);
}

double TSetPointBatteryLowRMT::RawToValue(quint16 raw) const
{
    return ScaleFromWord(raw, BatteryLowEnd, BatterySpan);
}

bool TSetPointBatteryLowRMT::WriteCharSpace(const QString& address, const QString& data, const QString& command)
{
    return WriteUnitCharSpace(*this, address, data, command);
}

// ---- The list ------------------------------------------------------------------------------------------

TIOAddressArgs T720RMIOList::Args(bool newUnit, const QString& caption, int address)
{
    TIOAddressArgs args;
    args.NewUnit = newUnit;
    args.Caption = caption;
    args.Address = address;
    args.Register = address + 1;
    args.WordAddress = address;
    return args;
}

TPulsedInputCount* T720RMIOList::AddPulseCount(std::unique_ptr<TPulsedInputCount> count, bool newUnit,
                                               const QString& caption, int address, bool highWord)
{
    // Projects saved before the high words kept a row have none: it is made
    // without a question (it holds nothing the unit programs).
    TPulsedInputRow row;
    TPulsedInputsDB* table = PulsedInputsDB();
    if (highWord && !newUnit && table &&
        !table->FindByUnitAndNumber(GetUnit().GetUnitID(), QString::number(count->GetNumber()), row))
        newUnit = true;
    count->CreateWithAddress(Args(newUnit, caption, address), highWord);
    return Keep(std::move(count));
}

TSetPointScripted* T720RMIOList::AddSetPoint(std::unique_ptr<TSetPointScripted> point, bool newUnit,
                                             const QString& caption, int address, quint8 scriptIndex)
{
    // Likewise the rotary-switch set points, whose tables live in the
    // block-mapping image.
    TSetpointRow row;
    TSetpointsDB* table = SetpointsDB();
    if (scriptIndex == 2 && !newUnit && table &&
        !table->FindByUnitAndNumber(GetUnit().GetUnitID(), QString::number(point->GetNumber()), row))
        newUnit = true;
    point->CreateScripted(Args(newUnit, caption, address), scriptIndex);
    return Keep(std::move(point));
}
