/*
 * Completes the unit's I/O points and does the work in which they differ from the legacy ones:
 * scaling set points to register words, writing their bytes through the owning unit and opening
 * the rotary table dialogs. The list's methods give a point its caption and addresses, then take
 * ownership and return a plain pointer to it. Functions that need the unit cast the point's owner
 * and answer false or Cancel when it is of another class.
 */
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

// Register words of a scripted set point: lowEnd .. lowEnd + span over
// 0 .. 65535.
quint16 ScaleToWord(double value, double lowEnd, double span)
{
    // Tested first because a NaN or infinity has no integer to round to.
    if (!std::isfinite(value))
        return 0;
    // On the battery range 0 V gives 19.998779296875 / 79.99755859375 * 65535, about 16383.25, so
    // the word is 16383. Values beyond the range stop at 0 or 65535 instead of wrapping in the
    // cast.
    return quint16(std::clamp<qint64>(RoundHalfEven64((value - lowEnd) / span * 65535.0), 0, 65535));
}

double ScaleFromWord(quint16 raw, double lowEnd, double span)
{
    // The way back is not exact: 16383 on the battery range gives about -0.0003 V, not 0.
    return raw / 65535.0 * span + lowEnd;
}

bool WriteUnitCharSpace(const TInputOutput& point, const QString& address, const QString& data, const QString& command)
{
    auto* unit = dynamic_cast<TUnitClass*>(point.GetOwnerUnit());
    bool addressOk = false;
    bool dataOk = false;
    const int reg = address.toInt(&addressOk, 16);
    const uint value = data.toUInt(&dataOk, 16);
    // The tests run left to right, so a missing unit is never called and data above FF is refused
    // rather than cut to a byte.
    return unit && addressOk && dataOk && value <= 0xFF && unit->WriteByteSpace(reg, quint8(value), command);
}

void AddRotaryRow(TSetpoint& point, ILegacyListView& view, int mode)
{
    const int row = view.AddRow(&point, point.GetCaption(), point.GetImageIndex());
    // Any other mode leaves the row with its caption alone.
    if (mode != 1)
        return;
    view.AddSubItem(row, QStringLiteral("Rotary switch table"));
    view.AddSubItem(row, QStringLiteral("Rotary switch table"));
}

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
    // Text outside the word is limited, not wrapped: "70000" gives 65535 and "-5" gives 0.
    return quint16(qBound(0, TextToIntDef(GetSensitivity().trimmed(), 0), 0xFFFF));
}

// ---- The list ------------------------------------------------------------------------------------------

TIOAddressArgs T720RMIOList::Args(bool newUnit, const QString& caption, int address)
{
    TIOAddressArgs args;
    args.NewUnit = newUnit;
    args.Caption = caption;
    args.Address = address;
    // Address 16 gives register 17 but word address 16.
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
    // The row is only a probe for existence and is not used afterwards. Without a table newUnit
    // stays as the caller gave it.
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
