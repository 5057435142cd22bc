/*
 * Keeps the high and low thresholds of a set point as decimal texts, holds them in step with a
 * Setpoint table row, and sends them to the unit. Creation first settles whether the object is a
 * companion, then either looks up the existing row or writes one with defaults. Later edits and
 * driver loads go through the two setters, which write the row only on a change. Driver-programmed
 * points hand both texts to the driver; scripted ones scale them to 16-bit words and pass them on
 * byte by byte through WriteCharSpace. The scripted kinds supply units, range and defaults as
 * constructor constants and need SetRegisters before Program.
 */
#include "legacy/io/Setpoint.h"

#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/IOTableAccess.h"
#include "legacy/io/InputOutputs.h"
#include "project/folder/ProjectObject.h"
#include "project/units/LegacyDriver.h"
#include "project/units/UnitObject.h"

#include <algorithm>
#include <cmath>

namespace {

bool TextToNumber(const QString& text, double& value)
{
    return TextToFiniteNumber(text, value);
}

// A value as the Setpoint table's columns keep it whole (read back with two
// decimals).
QString StorableSetpointText(const QString& text)
{
    // The width is read once, on the first call, from the high column and is used for low values
    // too.
    static const int width = ColumnWidth(TDataBaseModule::SetpointsFields(), TSetpointsDB::fHIGHSETPOI);
    return FitDecimalText(text, width, 2);
}

} // namespace

QString DegreesCelsiusText()
{
    // The sign is U+00BA, not the degree sign U+00B0, so code that compares unit texts should take
    // the text from here.
    return QString(QChar(0x00BA)) + QLatin1Char('C');
}

// ---- TSetpoint ---------------------------------------------------------------------------------

TSetpoint::TSetpoint(TInputOutputs* list, TIOType type, int number) : TInputOutput(list, type, number) {}

std::unique_ptr<TSetpoint> TSetpoint::New(TInputOutputs* list, TIOType type, int number, bool newUnit)
{
    auto setpoint = std::make_unique<TSetpoint>(list, type, number);
    setpoint->Create(newUnit);
    return setpoint;
}

void TSetpoint::Create(bool newUnit)
{
    CreateBase(newUnit);
    SetImageIndex(5);
    FUnitID = GetUnitID();
    QString caption;
    if (!ReadTypeText(NameWithNumber(u"SetPoint_", GetNumber()), caption))
        caption = QStringLiteral("ERROR");
    SetCaption(caption);
    FVolts = caption.contains(QLatin1String("Battery")) || caption.contains(QLatin1String("Supply"));
    FUnits = FVolts ? QStringLiteral("V") : QStringLiteral("%");
    SetRowMissing(false);
    FNumberText = QString::number(GetNumber());
    // This has to come before the row is handled: FCompanion decides whether a new unit gets a row
    // at all. A new companion keeps an empty row ID and "-1" for both values.
    ApplyCompanionRule();
    if (!newUnit) {
        // A companion looks up its row as well, so it holds the thresholds of the shared row
        // although it doesn't write them.
        FindRow();
    } else if (!FCompanion) {
        FRowID = MakeUniqueID(99);
        FHigh = FVolts ? QStringLiteral("7.5") : QStringLiteral("70");
        FLow = FVolts ? QStringLiteral("5.8") : QStringLiteral("30");
        WriteRow();
    }
}

void TSetpoint::CreateWithAddress(const TIOAddressArgs& args)
{
    // These are general values; a scripted kind replaces the range and "%" after this method
    // returns.
    FMinimum = 0;
    FMaximum = 100;
    CreateBaseWithAddress(args);
    SetImageIndex(5);
    FUnitID = GetUnitID();
    FVolts = false;
    FUnits = QStringLiteral("%");
    SetRowMissing(false);
    FNumberText = QString::number(GetNumber());
    FCompanion = false;
    // Scripted set points report no update time, so they skip the rule and are never companions.
    if (HasUpdateTime())
        ApplyCompanionRule();
    if (!args.NewUnit) {
        FindRow();
    } else if (!FCompanion) {
        FRowID = MakeUniqueID(99);
        // The defaults come from virtual methods, so a subclass's own numbers reach the new row,
        // for example 4 and 20 for the current loop kind.
        FHigh = DefaultSetpointText(DefaultHighSetpoint());
        FLow = DefaultSetpointText(DefaultLowSetpoint());
        WriteRow();
    }
}

void TSetpoint::FindRow()
{
    TSetpointRow row;
    TSetpointsDB* table = SetpointsDB();
    if (table && table->FindByUnitAndNumber(FUnitID, FNumberText, row)) {
        FRowID = row.ID;
        FHigh = row.HIGHSETPOI;
        FLow = row.LOWSETPOIN;
        return;
    }
    // The thresholds stay as they were, "-1" on a fresh object, and FRowID stays empty, which is
    // what later lets WriteRow create the row. The missing flag also keeps CheckCompile from
    // reporting the same set point again.
    SetRowMissing(true);
    const TUnit* unit = GetOwnerUnit();
    ShowError(QStringLiteral("Unable to Locate Setpoint ") + FNumberText + QStringLiteral(" at Unit '") +
              (unit ? unit->GetUnitName() : QString()) + QStringLiteral("' [ID: ") + FUnitID + QStringLiteral("]"));
}

void TSetpoint::WriteRow()
{
    // The off half of a set point reads the row of its on half and writes
    // none.
    TSetpointsDB* table = SetpointsDB();
    if (!table || FCompanion)
        return;
    // A row that was missing at load is made again with the first change.
    if (FRowID.isEmpty())
        FRowID = MakeUniqueID(99);
    table->WriteRow({FRowID, FUnitID, FNumberText, FHigh, FLow});
}

void TSetpoint::ApplyCompanionRule()
{
    // The text stays empty when there is no update time or it is not applicable, and the object
    // then counts as an ordinary set point.
    QString stored;
    if (TUpdateTime* time = GetUpdateTime())
        time->GetStoredName(GetIOType(), stored);
    FCompanion = stored.contains(QLatin1String("OFF"));
}

void TSetpoint::SetHighSetpoint(const QString& text)
{
    // The text is fitted before the comparison, so a difference that the column could not hold
    // causes no write.
    const QString value = StorableSetpointText(text);
    if (value != FHigh)
        StoreAndWrite(FHigh, value, [this] { WriteRow(); });
}

void TSetpoint::SetLowSetpoint(const QString& text)
{
    const QString value = StorableSetpointText(text);
    if (value != FLow)
        StoreAndWrite(FLow, value, [this] { WriteRow(); });
}

int TSetpoint::AddListRow(ILegacyListView& view, int mode, bool notSetForm)
{
    // Callers must test for -1 before using the index, as AddToListView does.
    if (FCompanion)
        return -1;
    const int row = view.AddRow(this, GetCaption(), GetImageIndex());
    if (mode == 1) {
        const auto text = [&](const QString& value) {
            // Only the exact text "-1" counts as not set. Callers that pass false get the number
            // with its units, which matters where the range, such as -40 to 80, makes -1 a real
            // value.
            return notSetForm && value == QLatin1String("-1") ? QStringLiteral("Not Set")
                                                              : value + QLatin1Char(' ') + GetUnits();
        };
        view.AddSubItem(row, text(GetLowSetpoint()));
        view.AddSubItem(row, text(GetHighSetpoint()));
    }
    return row;
}

int TSetpoint::AddSetpointListItem(ILegacyListView& view, int mode)
{
    return AddListRow(view, mode, true);
}

int TSetpoint::AddValueListItem(ILegacyListView& view, int mode)
{
    return AddListRow(view, mode, false);
}

void TSetpoint::AddToListView(ILegacyListView& view, int mode)
{
    const int row = AddSetpointListItem(view, mode);
    if (row >= 0)
        view.SetImageIndex(row, GetImageIndex());
}

int TSetpoint::EditDialog(bool multiple)
{
    const auto& edit = LegacyHost().EditSetpoint;
    return edit ? edit(*this, multiple) : mrCancel;
}

bool TSetpoint::CheckValue(QString& value, QString& maximum, QString& minimum) const
{
    // The limits are filled in before the check, so a caller has them even when the value is
    // refused. The value text is rewritten only on success.
    maximum = FloatToGeneralText(FMaximum);
    minimum = FloatToGeneralText(FMinimum);
    double number = 0;
    // The number is tested before it is rounded to two decimals: with a maximum of 100, 100.004 is
    // refused although it would round to 100.00.
    if (!TextToNumber(value, number) || number < FMinimum || number > FMaximum)
        return false;
    value = CheckedSetpointText(number);
    return true;
}

QString TSetpoint::CheckedSetpointText(double value)
{
    // With two decimals, as the row is read back.
    return StorableSetpointText(FloatToFixedText(value, 8, 2));
}

QString TSetpoint::DefaultSetpointText(double value) const
{
    return FloatToStoredText(value);
}

bool TSetpoint::GetSetPointValue(QString& value, QString& maximum, QString& minimum)
{
    return CheckValue(value, maximum, minimum);
}

void TSetpoint::DeleteRecords()
{
    if (TSetpointsDB* table = SetpointsDB()) {
        table->DeleteByID(FRowID);
        // Older projects hold a second row of the number, the off point's;
        // both go with the set point.
        TSetpointRow row;
        // Each pass deletes the row just found, and the loop ends when the lookup finds no more
        // for this unit and number. A scripted set point loses only the row with its own ID.
        while (!IsScripted() && table->FindByUnitAndNumber(FUnitID, FNumberText, row))
            table->DeleteByID(row.ID);
    }
    TInputOutput::DeleteRecords();
}

void TSetpoint::CopyToUnit(const QString& unitID)
{
    TInputOutput::CopyToUnit(unitID);
    // The copy takes the values held in this object, not a fresh read of the table. A companion
    // adds nothing, because the row belongs to the on half.
    if (!FCompanion && ClaimRowCopy(FRowID))
        AppendRowCopy(SetpointsDB(), TSetpointRow{{}, unitID, FNumberText, FHigh, FLow});
}

void TSetpoint::CopyFromUnit(const QString& unitID)
{
    TInputOutput::CopyFromUnit(unitID);
    TSetpointsDB* table = SetpointsDB();
    TSetpointRow row;
    // Without a source row the present thresholds stay as they are.
    if (FCompanion || !table || !table->FindByUnitAndNumber(unitID, FNumberText, row))
        return;
    // Only the thresholds are taken over; row ID, unit and number remain this object's own, so
    // WriteRow updates its own row and not the source's.
    FHigh = row.HIGHSETPOI;
    FLow = row.LOWSETPOIN;
    WriteRow();
}

bool TSetpoint::Program(ILegacyDriver* driver)
{
    bool result = TInputOutput::Program(driver);
    // The thresholds are sent even if the base step failed; either failure makes the result false.
    // A null driver skips this step, and the base result stands.
    if (driver && !FCompanion && !driver->ProgramSetpoint(GetLowSetpoint(), GetHighSetpoint(), GetNumber()))
        result = false;
    return ReportDriverFailure(result, QStringLiteral("Error programming setpoint.  "), driver);
}

bool TSetpoint::Load(ILegacyDriver* driver)
{
    bool result = TInputOutput::Load(driver);
    if (driver && !FCompanion) {
        // The driver reads into copies, so a failed read leaves the stored thresholds alone. On
        // success the setters fit the texts and write the row only where a value differs.
        QString low = FLow, high = FHigh;
        if (driver->ReadSetpoint(low, high, GetNumber())) {
            SetLowSetpoint(low);
            SetHighSetpoint(high);
        } else {
            result = false;
        }
    }
    return ReportDriverFailure(result, QStringLiteral("Error loading setpoint.  "), driver);
}

TIOStageTexts TSetpoint::StageTexts() const
{
    return {QStringLiteral("Programming Setpoints"), QStringLiteral("Error Programming Setpoints "),
            QStringLiteral("Loading Setpoints"), QStringLiteral("Error Loading Setpoitns ")};
}

QString TSetpoint::ReportUpdateText() const
{
    return UpdateTimeReportText();
}

QString TSetpoint::OnOffSuffix() const
{
    return OnOffReportSuffix();
}

void TSetpoint::AddToStaticReport(ILegacyStaticReport& report)
{
    const QString na = QStringLiteral("na");
    report.SetSetpointRow(GetCaption() + OnOffSuffix(), ReportUpdateText(), FCompanion ? na : GetHighSetpoint(),
                          FCompanion ? na : GetLowSetpoint(), QStringLiteral("%"));
}

void TSetpoint::CheckCompile()
{
    if (IsRowMissing())
        return;
    double high = 0, low = 0;
    if (TextToNumber(GetHighSetpoint(), high) && TextToNumber(GetLowSetpoint(), low)) {
        if (high < low)
            ProjectHost().AddCompileError(QStringLiteral("High Setpoint larger than Low Setpoint for: ") +
                                          GetCaption());
    } else {
        ProjectHost().AddCompileError(QStringLiteral("Setpoint Error in ") + GetCaption());
    }
}

void TSetpoint::GetUpdateTimeRowLook(QString& caption, int& image) const
{
    // TUpdateTime::AddListItem asks for this look. A type other than the two set point types gets
    // an empty caption but keeps the picture.
    image = 5;
    if (GetIOType() == TIOType::SETPOINT)
        caption = GetCaption() + OnSuffixForUnit();
    else if (GetIOType() == TIOType::SETPOINTOFF)
        caption = GetCaption() + QStringLiteral(" Off");
    else
        caption.clear();
}

// ---- TSetPointScripted --------------------------------------------------------------------------

TSetPointScripted::TSetPointScripted(TInputOutputs* list, TIOType type, int number) : TSetpoint(list, type, number) {}

void TSetPointScripted::CreateScripted(const TIOAddressArgs& args, quint8 scriptIndex)
{
    // The call is virtual, so a scripted kind's override runs and sets its units, range and
    // picture too.
    CreateWithAddress(args);
    FScriptIndex = scriptIndex;
}

bool TSetPointScripted::WriteCharSpace(const QString&, const QString&, const QString&)
{
    return false;
}

bool TSetPointScripted::WriteSetpointRegister(int reg, quint16 value)
{
    // The low byte goes to reg + 1, so 4094 is the last usable start: 4095 is FFF, the largest
    // three-digit address.
    if (reg < 0 || reg > 4094)
        return false;
    const auto hex = [](int number, int digits) {
        return QStringLiteral("%1").arg(number, digits, 16, QLatin1Char('0')).toUpper();
    };
    const QString command = QStringLiteral("WE");
    // For register 18 and value 35498 (hex 8AAA), "8A" goes to "012" and then "AA" to "013". If
    // the first write fails, the second is not tried.
    if (!WriteCharSpace(hex(reg, 3), hex(value >> 8, 2), command))
        return false;
    return WriteCharSpace(hex(reg + 1, 3), hex(value & 0xFF, 2), command);
}

bool TSetPointScripted::GetSetpointValues(double& low, double& high) const
{
    return TextToNumber(GetLowSetpoint(), low) && TextToNumber(GetHighSetpoint(), high);
}

bool TSetPointScripted::ValidateSetpoints(double high, double low) const
{
    // The high value comes first here but second in GetSetpointValues. Both are doubles, so the
    // compiler won't notice a swap. Equal thresholds are accepted.
    return low <= high && low >= GetMinimum() && low <= GetMaximum() && high >= GetMinimum() && high <= GetMaximum();
}

quint16 TSetPointScripted::ValueToRaw(double value) const
{
    // An empty or reversed range would divide by zero or flip the scale, so it yields 0, as does a
    // value that is not finite.
    const double span = GetMaximum() - GetMinimum();
    if (span <= 0 || !std::isfinite(value))
        return 0;
    // Minimum maps to 0 and maximum to 65535. On -40 to 80, 25 gives 65 / 120 * 65535 = 35498.125,
    // rounded to 35498. The clamp keeps the cast within 16 bits for values outside the range.
    const double raw = std::nearbyint((value - GetMinimum()) / span * 65535);
    return quint16(std::clamp(raw, 0.0, 65535.0));
}

double TSetPointScripted::RawToValue(quint16 raw) const
{
    // Inverse of ValueToRaw up to rounding: 35498 on -40 to 80 gives about 24.99977, not exactly
    // 25.
    return GetMinimum() + (GetMaximum() - GetMinimum()) * raw / 65535;
}

void TSetPointScripted::SetFromRaw(quint16 lowRaw, quint16 highRaw)
{
    // The five-decimal text still passes through the setter, which fits it to two decimals, so the
    // small scaling error from RawToValue does not reach the row.
    SetLowSetpoint(FloatToFixedText(RawToValue(lowRaw), 8, 5));
    SetHighSetpoint(FloatToFixedText(RawToValue(highRaw), 8, 5));
}

bool TSetPointScripted::Program(ILegacyDriver*)
{
    double low = 0, high = 0;
    // Nothing is sent until both values pass. An unset "-1" fails here on a range that starts at
    // 0. The driver argument is not used, and a failed low write stops the high one.
    if (!GetSetpointValues(low, high) || !ValidateSetpoints(high, low))
        return false;
    if (!WriteSetpointRegister(FLowRegister, ValueToRaw(low)))
        return false;
    return WriteSetpointRegister(FHighRegister, ValueToRaw(high));
}

void TSetPointScripted::AddToStaticReport(ILegacyStaticReport& report)
{
    if (ReportsInTable()) {
        const QString inTable = QStringLiteral("In Table");
        report.SetSetpointRow(GetCaption(), ReportUpdateText(), inTable, inTable, QString());
        return;
    }
    report.SetSetpointRow(GetCaption(), ReportUpdateText(), GetHighSetpoint(), GetLowSetpoint(), GetUnits());
}

// ---- The four scripted kinds ----------------------------------------------------------------------

TScriptedSetpointKind::TScriptedSetpointKind(TInputOutputs* list, TIOType type, int number, const TKind& kind)
    : TSetPointScripted(list, type, number), FKind(kind)
{}

void TScriptedSetpointKind::CreateWithAddress(const TIOAddressArgs& args)
{
    // The base method must run first, since it resets units, range and picture to its general
    // values; the kind's own would otherwise be lost.
    TSetpoint::CreateWithAddress(args);
    SetUnitsAndRange(FKind.Units, FKind.Minimum, FKind.Maximum);
    SetImageIndex(FKind.Image);
}

void TScriptedSetpointKind::AddToListView(ILegacyListView& view, int mode)
{
    const int row = FKind.PlainValues ? AddValueListItem(view, mode) : AddSetpointListItem(view, mode);
    if (row >= 0)
        view.SetImageIndex(row, GetImageIndex());
}

// The constants are units, minimum, maximum, default low, default high, picture and the
// plain-value flag. Here 4 mA of 0 to 20 scales to raw 13107, and 20 mA to 65535.
TSetPointCurrentLoopRotarySwitch::TSetPointCurrentLoopRotarySwitch(TInputOutputs* list, TIOType type, int number)
    : TScriptedSetpointKind(list, type, number, {QStringLiteral("mA"), 0, 20, 4, 20, 5, false})
{}

TSetPointThermocoupleRotarySwitch::TSetPointThermocoupleRotarySwitch(TInputOutputs* list, TIOType type, int number)
    : TScriptedSetpointKind(list, type, number, {DegreesCelsiusText(), -40, 80, 25, 45, 24, false})
{}

TSetPointUnitTemp::TSetPointUnitTemp(TInputOutputs* list, TIOType type, int number)
    : TScriptedSetpointKind(list, type, number, {DegreesCelsiusText(), -40, 80, -10, 40, 24, true})
{}

// On this 0 to 30 range the default low of 11.8 V becomes raw 25777.
TSetPointBatteryLow::TSetPointBatteryLow(TInputOutputs* list, TIOType type, int number)
    : TScriptedSetpointKind(list, type, number, {QStringLiteral("V"), 0, 30, 11.8, 13, 9, true})
{}
