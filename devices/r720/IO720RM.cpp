#include "devices/r720/IO720RM.h"

#include "devices/r720/Unit720RM.h"
#include "devices/units/Rounding.h"
#include "foundation/core/Globals.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"
#include "legacy/LegacyIOTables.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"

#include <algorithm>
#include <cmath>

namespace {

QString TypeName(int type)
{
    switch (type) {
    case R720IOType::DIN:
        return QStringLiteral("DIN");
    case R720IOType::DOT:
        return QStringLiteral("DOT");
    case R720IOType::AIN:
        return QStringLiteral("AIN");
    case R720IOType::AOT:
        return QStringLiteral("AOT");
    case R720IOType::PINCOUNT:
        return QStringLiteral("PINCOUNT");
    case R720IOType::SETPOINT:
        return QStringLiteral("SETPOINT");
    default:
        return QStringLiteral("NONE");
    }
}

// A number text with at most two decimals, in the stored form.
QString TwoDecimals(double value)
{
    return FloatToStoredText(double(RoundHalfEven64(value * 100.0)) / 100.0);
}

} // namespace

// ---- T720RMIO ------------------------------------------------------------------------------------------

T720RMIO::T720RMIO(TUnit& unit, const QString& caption, int type, int number, int address, int reg)
    : FUnit(unit), FCaption(caption), FType(type), FNumber(number), FAddress(address), FRegister(reg)
{}

T720RMIO::~T720RMIO() = default;

void T720RMIO::CreateRows(bool /*newUnit*/) {}

QString T720RMIO::GetIOName() const
{
    return TypeName(FType) + QString::number(FNumber);
}

// ---- Sensitivities -------------------------------------------------------------------------------------

void T720RMSensitivityInput::CreateRows(bool newUnit)
{
    auto* table = GetTableWrapperAs<TSensitivitysDB>(TProjectTable::Sensitivity);
    TSensitivityRow row;
    if (!newUnit && table && table->FindByUnitAndIO(GetUnit().GetUnitID(), GetIOName(), row)) {
        FRowID = row.ID;
        FSensitivity = row.SENSITIVIT;
        return;
    }
    FRowID = MakeUniqueID(99);
    if (table)
        table->WriteRow({FRowID, GetUnit().GetUnitID(), GetIOName(), FSensitivity});
}

void T720RMSensitivityInput::DeleteRecords()
{
    if (auto* table = GetTableWrapperAs<TSensitivitysDB>(TProjectTable::Sensitivity); table && !FRowID.isEmpty())
        table->DeleteByID(FRowID);
}

void T720RMSensitivityInput::CopyToUnit(const QString& unitID)
{
    if (auto* table = GetTableWrapperAs<TSensitivitysDB>(TProjectTable::Sensitivity))
        table->WriteRow({MakeUniqueID(99), unitID, GetIOName(), FSensitivity});
}

void T720RMSensitivityInput::SetSensitivityText(const QString& text)
{
    if (text == FSensitivity)
        return;
    FSensitivity = text;
    if (auto* table = GetTableWrapperAs<TSensitivitysDB>(TProjectTable::Sensitivity))
        table->WriteRow({FRowID, GetUnit().GetUnitID(), GetIOName(), FSensitivity});
}

quint16 T720RMSensitivityInput::SensitivityWord() const
{
    double percent = 3;
    TryStoredTextToFloat(FSensitivity, percent);
    return quint16(std::clamp<qint64>(RoundHalfEven64(percent / 100.0 * 32768.0), 0, 0xFFFF));
}

// ---- Pulse counters ------------------------------------------------------------------------------------

void TPulsedInputCountLow16RMT::CreateRows(bool newUnit)
{
    auto* table = GetTableWrapperAs<TPulsedInputsDB>(TProjectTable::PulsedIn);
    TPulsedInputRow row;
    if (!newUnit && table && table->FindByUnitAndNumber(GetUnit().GetUnitID(), QString::number(GetNumber()), row)) {
        FRowID = row.ID;
        FSensitivity = row.SENSITIVIT;
        return;
    }
    FRowID = MakeUniqueID(99);
    SetSensitivity(FSensitivity);
    if (table) {
        TPulsedInputRow fresh;
        fresh.ID = FRowID;
        fresh.UNIT = GetUnit().GetUnitID();
        fresh.PINADDR = QString::number(GetNumber());
        fresh.RATESCALE = QStringLiteral("100");
        fresh.DIV10 = QStringLiteral("1");
        fresh.SENSITIVIT = FSensitivity;
        table->WriteRow(fresh);
    }
}

void TPulsedInputCountLow16RMT::DeleteRecords()
{
    if (auto* table = GetTableWrapperAs<TPulsedInputsDB>(TProjectTable::PulsedIn); table && !FRowID.isEmpty())
        table->DeleteByID(FRowID);
}

void TPulsedInputCountLow16RMT::CopyToUnit(const QString& unitID)
{
    auto* table = GetTableWrapperAs<TPulsedInputsDB>(TProjectTable::PulsedIn);
    TPulsedInputRow row;
    if (!table || !table->FindByUnitAndNumber(GetUnit().GetUnitID(), QString::number(GetNumber()), row))
        return;
    row.ID = MakeUniqueID(99);
    row.UNIT = unitID;
    table->WriteRow(row);
}

void TPulsedInputCountLow16RMT::SetSensitivity(const QString& text)
{
    FSensitivity = text;
    auto* table = GetTableWrapperAs<TPulsedInputsDB>(TProjectTable::PulsedIn);
    TPulsedInputRow row;
    if (!table || !table->FindByUnitAndNumber(GetUnit().GetUnitID(), QString::number(GetNumber()), row))
        return;
    row.SENSITIVIT = text;
    table->WriteCountRow(row);
}

void TPulsedInputCountLow16RMT::SetSensitivityFromWord(quint16 word)
{
    SetSensitivity(QString::number(word));
}

quint16 TPulsedInputCountLow16RMT::SensitivityWord() const
{
    return quint16(qBound(0, TextToIntDef(FSensitivity.trimmed(), 0), 0xFFFF));
}

// ---- Set points ----------------------------------------------------------------------------------------

T720RMSetPoint::T720RMSetPoint(TUnit& unit, const QString& caption, int number, int address, int scriptKind)
    : T720RMIO(unit, caption, R720IOType::SETPOINT, number, address, address + 1), FScriptKind(scriptKind)
{}

bool T720RMSetPoint::Program(TUnit720RM& /*unit*/)
{
    return true;
}

TSetPointScriptedRMT::TSetPointScriptedRMT(TUnit& unit, const QString& caption, int number, int address,
                                           int firstRegister, double lowEnd, double span)
    : T720RMSetPoint(unit, caption, number, address, 1), FFirstRegister(firstRegister), FLowEnd(lowEnd), FSpan(span)
{}

void TSetPointScriptedRMT::CreateRows(bool newUnit)
{
    auto* table = GetTableWrapperAs<TSetpointsDB>(TProjectTable::Setpoints);
    TSetpointRow row;
    if (!newUnit && table && table->FindByUnitAndNumber(GetUnit().GetUnitID(), QString::number(GetNumber()), row)) {
        FRowID = row.ID;
        FLow = row.LOWSETPOIN;
        FHigh = row.HIGHSETPOI;
        return;
    }
    FRowID = MakeUniqueID(99);
    WriteRow();
}

void TSetPointScriptedRMT::WriteRow()
{
    if (auto* table = GetTableWrapperAs<TSetpointsDB>(TProjectTable::Setpoints))
        table->WriteRow({FRowID, GetUnit().GetUnitID(), QString::number(GetNumber()), FHigh, FLow});
}

void TSetPointScriptedRMT::DeleteRecords()
{
    if (auto* table = GetTableWrapperAs<TSetpointsDB>(TProjectTable::Setpoints); table && !FRowID.isEmpty())
        table->DeleteByID(FRowID);
}

void TSetPointScriptedRMT::CopyToUnit(const QString& unitID)
{
    if (auto* table = GetTableWrapperAs<TSetpointsDB>(TProjectTable::Setpoints))
        table->WriteRow({MakeUniqueID(99), unitID, QString::number(GetNumber()), FHigh, FLow});
}

void TSetPointScriptedRMT::SetLowSetpoint(const QString& text)
{
    if (text == FLow)
        return;
    FLow = text;
    WriteRow();
}

void TSetPointScriptedRMT::SetHighSetpoint(const QString& text)
{
    if (text == FHigh)
        return;
    FHigh = text;
    WriteRow();
}

quint16 TSetPointScriptedRMT::ValueToRaw(double value) const
{
    return quint16(std::clamp<qint64>(RoundHalfEven64((value - FLowEnd) / FSpan * 65535.0), 0, 65535));
}

double TSetPointScriptedRMT::RawToValue(quint16 raw) const
{
    return raw / 65535.0 * FSpan + FLowEnd;
}

void TSetPointScriptedRMT::SetFromRaw(quint16 low, quint16 high)
{
    SetLowSetpoint(TwoDecimals(RawToValue(low)));
    SetHighSetpoint(TwoDecimals(RawToValue(high)));
}

bool TSetPointScriptedRMT::Program(TUnit720RM& unit)
{
    double low = 0;
    double high = 0;
    if (!TryStoredTextToFloat(FLow, low) || !TryStoredTextToFloat(FHigh, high))
        return false;
    return unit.WriteWordRegister(FFirstRegister, ValueToRaw(low)) &&
           unit.WriteWordRegister(FFirstRegister + 2, ValueToRaw(high));
}

TSetPointUnitTempRMT::TSetPointUnitTempRMT(TUnit& unit, const QString& caption, int number, int address)
    : TSetPointScriptedRMT(unit, caption, number, address, 936, -119.9951171875, 319.990234375)
{
    SetLowSetpoint(QStringLiteral("30"));
    SetHighSetpoint(QStringLiteral("70"));
}

TSetPointBatteryLowRMT::TSetPointBatteryLowRMT(TUnit& unit, const QString& caption, int number, int address)
    : TSetPointScriptedRMT(unit, caption, number, address, 940, -19.998779296875, 79.99755859375)
{
    SetLowSetpoint(QStringLiteral("5.8"));
    SetHighSetpoint(QStringLiteral("7.5"));
}

// ---- Outputs -------------------------------------------------------------------------------------------

void T720RMROutput::CreateRows(bool newUnit)
{
    TUpdateTimesDB* table = UpdateTimesDB();
    TUpdateTimesRecord record;
    if (!newUnit && table && table->FindRecord(GetUnit().GetUnitID(), GetIOName(), record)) {
        FRowID = record.ID;
        FUpdateTime = record.UPDATETIME;
        return;
    }
    FRowID = MakeUniqueID(99);
    if (table)
        table->WriteRecord({FRowID, GetUnit().GetUnitID(), GetIOName(), FUpdateTime});
}

void T720RMROutput::DeleteRecords()
{
    if (TUpdateTimesDB* table = UpdateTimesDB(); table && !FRowID.isEmpty())
        table->DeleteByID(FRowID);
}

void T720RMROutput::CopyToUnit(const QString& unitID)
{
    if (TUpdateTimesDB* table = UpdateTimesDB())
        table->WriteRecord({MakeUniqueID(99), unitID, GetIOName(), FUpdateTime});
}

void T720RMROutput::SetUpdateTimeText(const QString& text)
{
    if (text == FUpdateTime)
        return;
    FUpdateTime = text;
    if (TUpdateTimesDB* table = UpdateTimesDB())
        table->WriteRecord({FRowID, GetUnit().GetUnitID(), GetIOName(), FUpdateTime});
}

// ---- The list ------------------------------------------------------------------------------------------

T720RMIO* T720RMIOList::FindByIOName(const QString& name) const
{
    for (const auto& point : FPoints)
        if (point->GetIOName() == name || point->GetCaption() == name)
            return point.get();
    return nullptr;
}

T720RMIO* T720RMIOList::FindByAddress(int address, bool inputsToo) const
{
    for (const auto& point : FPoints)
        if (point->GetAddress() == address && (inputsToo || !point->IsInput()))
            return point.get();
    return nullptr;
}

void T720RMIOList::DeleteAll()
{
    for (const auto& point : FPoints)
        point->DeleteRecords();
    FPoints.clear();
}

void T720RMIOList::CopyToUnit(const QString& unitID)
{
    for (const auto& point : FPoints)
        point->CopyToUnit(unitID);
}

QString T720RMIOList::GetIONameAtAddress(int address) const
{
    const T720RMIO* point = FindByAddress(address, false);
    return point ? point->GetIOName() : QString();
}

void T720RMIOList::Describe(const T720RMIO& point, TUnitClassIO& io)
{
    io.Name = point.GetIOName();
    io.Caption = point.GetCaption();
    io.Type = point.GetIOType();
    io.Number = point.GetNumber();
    io.Address = point.GetAddress();
    io.Register = point.GetRegister();
    io.WordAddress = point.GetAddress();
    io.BitOffset = 0;
}

bool T720RMIOList::FindIOByRegister(int reg, TUnitClassIO& io) const
{
    for (const auto& point : FPoints)
        if (point->GetRegister() == reg) {
            Describe(*point, io);
            return true;
        }
    return false;
}

bool T720RMIOList::FindIOByName(const QString& name, TUnitClassIO& io) const
{
    const T720RMIO* point = FindByIOName(name);
    if (point)
        Describe(*point, io);
    return point != nullptr;
}

bool T720RMIOList::FindIOByAddress(int address, bool inputsToo, TUnitClassIO& io) const
{
    const T720RMIO* point = FindByAddress(address, inputsToo);
    if (point)
        Describe(*point, io);
    return point != nullptr;
}
