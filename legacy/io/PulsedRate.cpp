/*
 * Keeps two settings of an input as text, its change sensitivity and its pulse rate scale, and
 * moves them between project tables, driver, list views and reports. A rate that is offered first
 * writes or finds its PulsedIn row and then makes its sensitivity, which has a row of its own and
 * points back to the rate as owner. Edits and values read from the driver pass through the same
 * setters, which fit the text to the column and write only on a difference. The text "-1" stands
 * for a value that is not set.
 */
#include "legacy/io/PulsedRate.h"

#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/AnalogueInput.h"
#include "legacy/io/IOTableAccess.h"
#include "legacy/io/InputOutputs.h"
#include "project/units/LegacyDriver.h"
#include "project/units/UnitObject.h"

#include <algorithm>
#include <cmath>

namespace {

// A null owner fails both casts and gives false, just like an owner of another kind.
bool TakesSensitivityOwner(TInputOutput* owner)
{
    return dynamic_cast<TAnalogueInput*>(owner) || dynamic_cast<TPulsedInputRate*>(owner);
}

// The value text or "Not Set" for "-1", with the units.
QString ValueWithUnits(const QString& value, const QString& units)
{
    // The test is on the exact text, so "-1" shows as "Not Set" while "3" with "%" shows as "3 %".
    return value == QLatin1String("-1") ? QStringLiteral("Not Set") : value + QLatin1Char(' ') + units;
}

// Values as the sensitiv and PulsedIn tables' columns keep them whole (read
// back with two decimals).
QString StorableSensitivityText(const QString& text)
{
    // The column width is looked up on the first call and kept for the rest of the run.
    static const int width = ColumnWidth(TDataBaseModule::SensitivityFields(), TSensitivitysDB::fSENSITIVIT);
    return FitDecimalText(text, width, 2);
}

QString StorableRateScaleText(const QString& text)
{
    static const int width = ColumnWidth(TDataBaseModule::PulsedInFields(), TPulsedInputsDB::fRATESCALE);
    return FitDecimalText(text, width, 2);
}

} // namespace

// ---- TSensitivity --------------------------------------------------------------------------

TSensitivity::TSensitivity(bool newUnit, int number, TIOType type, const QString& unitID, TInputOutput* owner)
    : FUnitID(unitID), FIOKey(NameWithNumber(IOTypeStoredName(type), number)), FNumber(number), FIOType(type)
{
    // An owner of another kind is not kept: FOwner stays null, and Program and Load then treat the
    // driver as absent. The missing mark is cleared before the search, so it reflects this load
    // alone.
    if (TakesSensitivityOwner(owner)) {
        FOwner = owner;
        owner->SetSensitivityRowMissing(false);
    }
    if (newUnit) {
        FRowID = MakeUniqueID(99);
        FValue = QStringLiteral("3");
        WriteRow();
        return;
    }
    TSensitivityRow row;
    TSensitivitysDB* table = SensitivitysDB();
    // The key joins the stored type name and the number, such as PINRATE2. If no row matches,
    // FValue keeps "-1" and FRowID stays empty, which WriteRow relies on to recognise a row still
    // to be made.
    if (table && table->FindByUnitAndIO(FUnitID, FIOKey, row)) {
        FRowID = row.ID;
        FValue = row.SENSITIVIT;
        return;
    }
    if (FOwner) {
        FOwner->SetSensitivityRowMissing(true);
        ShowError(QStringLiteral("Can not locate ") + FIOKey + QStringLiteral(" at unit ") + FUnitID);
    } else {
        ShowError(QStringLiteral("Error Loading Sensitivity"));
    }
}

TSensitivity::~TSensitivity() = default;

void TSensitivity::WriteRow()
{
    TSensitivitysDB* table = SensitivitysDB();
    if (!table)
        return;
    // A row that was missing at load is made again with the first change.
    if (FRowID.isEmpty())
        FRowID = MakeUniqueID(99);
    table->WriteRow({FRowID, FUnitID, FIOKey, FValue});
}

// The text is fitted before the comparison, so a difference the column could not hold causes no
// write. WriteRow takes the value from FValue, not from an argument, so the field has to be set
// before the callback runs.
void TSensitivity::SetValue(const QString& text)
{
    const QString value = StorableSensitivityText(text);
    if (value != FValue)
        StoreAndWrite(FValue, value, [this] { WriteRow(); });
}

// The copy goes out with an empty ID and the other unit's ID under the same I/O key; this object
// and its own row stay as they are.
void TSensitivity::CopyToUnit(const QString& unitID)
{
    AppendRowCopy(SensitivitysDB(), TSensitivityRow{{}, unitID, FIOKey, FValue});
}

void TSensitivity::CopyFromUnit(const QString& unitID)
{
    TSensitivitysDB* table = SensitivitysDB();
    TSensitivityRow row;
    // Without a row at the other unit the present value is kept. The value found comes from the
    // same column, so it is taken without fitting.
    if (!table || !table->FindByUnitAndIO(unitID, FIOKey, row))
        return;
    FValue = row.SENSITIVIT;
    WriteRow();
}

void TSensitivity::DeleteRecord()
{
    if (TSensitivitysDB* table = SensitivitysDB())
        table->DeleteByID(FRowID);
}

int TSensitivity::AddListItemBase(ILegacyListView& view)
{
    // Caption and picture are left blank here; the callers fill them in through the returned row
    // index.
    const int row = view.AddRow(this, QString(), 0);
    view.AddSubItem(row, ValueWithUnits(FValue, FUnits));
    return row;
}

void TSensitivity::AddListItem(ILegacyListView& view)
{
    const int row = AddListItemBase(view);
    QString caption = QStringLiteral("ERROR");
    int image = 0;
    // Image 0 doubles as the sign that nothing matched: without an owner, or for a type not
    // listed, the row keeps the caption "ERROR".
    if (FOwner) {
        switch (FIOType) {
        case TIOType::AIN:
            image = 10;
            break;
        case TIOType::PINRATE:
            image = 4;
            break;
        case TIOType::BATTVS:
            image = 9;
            break;
        case TIOType::SOLAR:
            image = 7;
            break;
        default:
            break;
        }
        if (image != 0)
            caption = FOwner->GetCaption();
    }
    view.SetCaption(row, caption);
    view.SetImageIndex(row, image);
    view.AddSubItem(row, ValueWithUnits(FValue, QStringLiteral("%")));
}

// Both limits are filled in before the value is tested, so a caller has them after a refusal too.
// The value is rewritten only on success. "-1" is refused here, as it lies below the minimum.
bool TSensitivity::CheckValue(QString& value, QString& maximum, QString& minimum)
{
    maximum = FloatToFixedText(FMaximum, 8, 2);
    minimum = FloatToFixedText(FMinimum, 8, 2);
    double number = 0;
    if (!TextToFiniteNumber(value, number) || number < FMinimum || number > FMaximum)
        return false;
    // One raw step is 100 / 32768, about 0.003 %. For example 3 gives 983.04, rounds to 983 and
    // returns as 2.9999, which is 3.00 at two decimals.
    const double raw = std::nearbyint(number * FullScaleValue / 100);
    value = StorableSensitivityText(FloatToFixedText(raw * 100 / FullScaleValue, 8, 2));
    return true;
}

int TSensitivity::DriverKind() const
{
    const int kind = IOTypeToSensitivityKind(FIOType);
    return kind == 1 || kind == 2 ? kind : 0;
}

bool TSensitivity::Program(ILegacyDriver* driver)
{
    const int kind = DriverKind();
    if (kind == 0)
        return true;
    // Without an owner the driver is passed on as null, so no call is made and the result is a
    // failure.
    ILegacyDriver* used = FOwner ? driver : nullptr;
    return ReportDriverFailure(used && used->ProgramSensitivity(FValue, FNumber, kind),
                               QStringLiteral("Error in Programming Sensitivity.  "), used);
}

bool TSensitivity::Load(ILegacyDriver* driver)
{
    const int kind = DriverKind();
    if (kind == 0)
        return true;
    ILegacyDriver* used = FOwner ? driver : nullptr;
    // The driver works on a copy, so a failed read leaves the stored value and its row untouched.
    QString value = FValue;
    if (used && used->ReadSensitivity(value, FNumber, kind)) {
        SetValue(value);
        return true;
    }
    return ReportDriverFailure(false, QStringLiteral("Error in Loading Sensitivity.  "), used);
}

QString TSensitivity::ReportText() const
{
    return FValue == QLatin1String("-1") ? QStringLiteral("na") : FValue;
}

TSenitivityPerentage::TSenitivityPerentage(bool newUnit, int number, TIOType type, const QString& unitID,
                                           TInputOutput* owner)
    : TSensitivity(newUnit, number, type, unitID, owner)
{
    // The limits are set after the base constructor has loaded the row and matter only to
    // CheckValue; a stored value below 0.1 is loaded unchanged.
    SetLimits(0.1, 100);
}

void TSenitivityPerentage::AddListItem(ILegacyListView& view)
{
    const int row = AddListItemBase(view);
    if (TInputOutput* owner = GetOwner()) {
        view.SetCaption(row, owner->GetCaption());
        view.SetImageIndex(row, owner->GetImageIndex());
    }
}

QString SensitivityRawToPercentText(quint16 raw)
{
    // Raw values above 32768 fit in 16 bits but would exceed 100 %, hence the cap: 16384 gives
    // 50.00, 65535 gives 100.00.
    return FloatToFixedText(std::min(100.0, double(raw) / TSensitivity::FullScaleValue * 100), 5, 2);
}

// The limits apply to the default value as well, and minimum must not exceed maximum. With the
// defaults, "3" gives 983 and "250" is limited to 100, giving 32768. Only the low 16 bits are
// returned, so a full scale above 65535 would wrap.
quint16 SensitivityPercentTextToRaw(const QString& text, qint32 fullScale, double minimum, double maximum,
                                    double defaultValue)
{
    double value = 0;
    if (!TextToFiniteNumber(text, value))
        value = defaultValue;
    value = double(float(value));
    value = std::clamp(value, minimum, maximum);
    return quint16(qint64(std::nearbyint(value / 100 * fullScale)) & 0xFFFF);
}

// ---- TPulsedInputRate -----------------------------------------------------------------------

TPulsedInputRate::TPulsedInputRate(TInputOutputs* list, int number) : TInputOutput(list, TIOType::PINRATE, number) {}

TPulsedInputRate::~TPulsedInputRate() = default;

std::unique_ptr<TPulsedInputRate> TPulsedInputRate::New(TInputOutputs* list, const QString& rowID, int number,
                                                        bool newUnit)
{
    // The constructor only passes on list, type and number; the caption, row and sensitivity come
    // from Create, which must run before the rate is used.
    auto rate = std::make_unique<TPulsedInputRate>(list, number);
    rate->Create(newUnit, rowID);
    return rate;
}

void TPulsedInputRate::Create(bool newUnit, const QString& rowID)
{
    CreateBase(newUnit);
    FUnitID = GetUnitID();
    SetRowMissing(false);
    const QString pin = QStringLiteral("Pin_") + QString::number(GetNumber());
    QString caption, rate;
    // Pin 2 needs both "Pin_2" and "Pin_2_Rate" in the unit type's settings. If either is absent
    // the rate counts as not offered.
    if (ReadTypeText(pin, caption) && ReadTypeText(pin + QStringLiteral("_Rate"), rate)) {
        SetCaption(caption + QStringLiteral(" Rate"));
        FRateEnabled = NumberTextToBool(rate);
    } else {
        SetCaption(QStringLiteral("ERROR"));
        FRateEnabled = false;
    }
    // A rate that is not offered gets neither row data nor a sensitivity, and its number text
    // stays empty.
    if (FRateEnabled)
        CreateRow(newUnit, rowID);
}

void TPulsedInputRate::CreateWithAddress(const TIOAddressArgs& args, const QString& rowID)
{
    // These limits are the ones GetPulsedRateValue checks against. On this path the rate is
    // enabled without asking the unit type's settings.
    FRateMaximum = 1000;
    FRateMinimum = 0;
    CreateBaseWithAddress(args);
    FUnitID = GetUnitID();
    SetRowMissing(false);
    FRateEnabled = true;
    CreateRow(args.NewUnit, rowID);
}

void TPulsedInputRate::CreateRow(bool newUnit, const QString& rowID)
{
    FNumberText = QString::number(GetNumber());
    TPulsedInputsDB* table = PulsedInputsDB();
    // A new rate takes the caller's row ID and writes only the scale, addressed by unit and
    // number, because the row also holds the count's settings. A loaded rate ignores the ID passed
    // in and takes the one found. If the row is missing, the scale stays "-1".
    if (newUnit) {
        FRowID = rowID;
        FRateScale = QStringLiteral("100");
        if (table)
            table->WriteRateScale(FUnitID, FNumberText, FRateScale);
    } else {
        TPulsedInputRow row;
        if (table && table->FindByUnitAndNumber(FUnitID, FNumberText, row)) {
            FRowID = row.ID;
            FRateScale = row.RATESCALE;
        } else {
            SetRowMissing(true);
            const TUnit* unit = GetOwnerUnit();
            ShowError(QStringLiteral("Unable to Locate Pulsed Rate ") + FNumberText + QStringLiteral(" at Unit '") +
                      (unit ? unit->GetUnitName() : QString()) + QStringLiteral("' [ID: ") + FUnitID +
                      QStringLiteral("]"));
        }
    }
    // Made even when the PulsedIn row is missing, since it has its own row. FUnitID must be set by
    // now, as it is part of the key.
    SetSensitivity(std::make_unique<TSensitivity>(newUnit, GetNumber(), TIOType::PINRATE, FUnitID, this));
}

void TPulsedInputRate::SetRateScale(const QString& text)
{
    const QString value = StorableRateScaleText(text);
    if (value == FRateScale)
        return;
    StoreAndWrite(FRateScale, value, [this] {
        if (TPulsedInputsDB* table = PulsedInputsDB())
            table->WriteRateScale(FUnitID, FNumberText, FRateScale);
    });
}

void TPulsedInputRate::AddToListView(ILegacyListView& view, int mode)
{
    const int row = view.AddRow(this, GetCaption(), 4);
    if (mode == 1)
        view.AddSubItem(row, FRateScale == QLatin1String("-1") ? QStringLiteral("Not Set") : FRateScale);
}

// Both limits are filled in even when the text is refused. The number is narrowed to float first,
// so it is compared in the precision of the limits, which are themselves accepted: with 0 to 1000,
// "1000" passes and "1000.5" does not.
bool TPulsedInputRate::GetPulsedRateValue(QString& value, QString& maximum, QString& minimum)
{
    maximum = FloatToFixedText(FRateMaximum, 5, 2);
    minimum = FloatToFixedText(FRateMinimum, 5, 2);
    double number = 0;
    if (!TextToFiniteNumber(value, number))
        return false;
    const float rate = float(number);
    if (rate < FRateMinimum || rate > FRateMaximum)
        return false;
    value = StorableRateScaleText(FloatToFixedText(rate, 5, 2));
    return true;
}

void TPulsedInputRate::CopyFromUnit(const QString& unitID)
{
    TInputOutput::CopyFromUnit(unitID);
    // The count of the input takes that unit's rate scale into the row both
    // read; the rate shows it too.
    TPulsedInputsDB* table = PulsedInputsDB();
    TPulsedInputRow other;
    // The null test names only a field and so depends on the row just found; keep it directly
    // after the find. An empty scale there leaves this rate's scale unchanged.
    if (FRateEnabled && table && table->FindByUnitAndNumber(unitID, FNumberText, other) &&
        !table->IsFieldNull(TPulsedInputsDB::fRATESCALE))
        SetRateScale(other.RATESCALE);
}

void TPulsedInputRate::DeleteRecords()
{
    TInputOutput::DeleteRecords();
    // This removes the whole PulsedIn row, and with it the count settings of the same input.
    if (TPulsedInputsDB* table = PulsedInputsDB())
        table->DeleteByID(FRowID);
}

bool TPulsedInputRate::Program(ILegacyDriver* driver)
{
    // A failed step does not stop the later ones; the failures are gathered into one result.
    // Without a driver the rate scale step is skipped and does not count as a failure.
    bool result = TInputOutput::Program(driver);
    if (!ProgramSensitivity(driver))
        result = false;
    if (driver && !driver->ProgramPulsedInputRate(FRateScale, GetNumber()))
        result = false;
    return ReportDriverFailure(result, QStringLiteral("Error in Programming Pulsed Input Rate.  "), driver);
}

bool TPulsedInputRate::Load(ILegacyDriver* driver)
{
    bool result = TInputOutput::Load(driver);
    if (!LoadSensitivity(driver))
        result = false;
    if (driver) {
        // Read into a copy, so the scale and its row change only after a successful read.
        QString scale = FRateScale;
        if (driver->ReadPulsedInputRate(scale, GetNumber()))
            SetRateScale(scale);
        else
            result = false;
    }
    return ReportDriverFailure(result, QStringLiteral("Error in Loading Pulsed Input Rate.  "), driver);
}

TIOStageTexts TPulsedInputRate::StageTexts() const
{
    return {QStringLiteral("Programming Pulsed Input Rates"), QStringLiteral("Error Programming Pulsed Input Rate "),
            QStringLiteral("Loading Pulsed Input Rates"), QStringLiteral("Error Loading Pulsed Input Rate ")};
}

void TPulsedInputRate::AddToStaticReport(ILegacyStaticReport& report)
{
    // The report row shows the update time and sensitivity; the rate scale is not passed to it.
    report.SetPinRateRow(GetCaption(), UpdateTimeReportText(), SensitivityReportText());
}

void TPulsedInputRate::GetUpdateTimeRowLook(QString& caption, int& image) const
{
    caption = GetCaption();
    // The same picture number is used for pulse rates in AddToListView and in the sensitivity
    // list; change them together.
    image = 4;
}
