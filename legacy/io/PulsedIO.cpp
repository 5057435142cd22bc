/*
 * Keeps the settings of pulsed outputs and pulsed input counts in step between their table rows,
 * the driver and the lists and reports. A point finds its row by unit ID and number text, holds
 * the settings in fields, and writes the whole row when a setter sees a changed value. Loading
 * passes the driver's values through those setters, so they reach the table too. One of the create
 * methods must run first, as it sets the unit ID, number text and row ID used later. Counts that
 * share a row are given its new settings through the owning list after a write.
 */
#include "legacy/io/PulsedIO.h"

#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/DigitalIO.h"
#include "legacy/io/IOTableAccess.h"
#include "legacy/io/InputOutputs.h"
#include "project/folder/ProjectObject.h"
#include "project/units/LegacyDriver.h"
#include "project/units/UnitObject.h"

namespace {

QString YesNo(bool flag)
{
    return flag ? QStringLiteral("Y") : QStringLiteral("N");
}

QString EnabledText(bool flag)
{
    return flag ? QStringLiteral("Enabled") : QStringLiteral("Not Enabled");
}

// A missing unit gives an empty name between the quotes, while the ID is still shown, so the
// message can be traced to the rows.
QString MissingRowText(const QString& what, const QString& number, const TUnit* unit, const QString& unitID)
{
    return QStringLiteral("Unable to Locate ") + what + QLatin1Char(' ') + number + QStringLiteral(" at Unit '") +
           (unit ? unit->GetUnitName() : QString()) + QStringLiteral("' [ID: ") + unitID + QStringLiteral("]");
}

} // namespace

// ---- TPulsedOutput -----------------------------------------------------------------------------

TPulsedOutput::TPulsedOutput(TInputOutputs* list, int number) : TInputOutput(list, TIOType::POT, number) {}

std::unique_ptr<TPulsedOutput> TPulsedOutput::New(TInputOutputs* list, int number, bool newUnit)
{
    auto output = std::make_unique<TPulsedOutput>(list, number);
    output->Create(newUnit);
    return output;
}

// When true, the enable state is neither sent to nor read from the driver, and the list shows "Y"
// whatever the row holds. A point without a unit counts as not always enabled.
bool TPulsedOutput::AlwaysEnabled() const
{
    return GetOwnerUnit() && GetOwnerUnit()->Capabilities().Pots_Always_Enabled;
}

void TPulsedOutput::Create(bool newUnit)
{
    CreateBase(newUnit);
    ReadCaption(NameWithNumber(u"Pot_", GetNumber()));
    // The unit ID and number text must be set before FindOrWriteRow, which both searches and
    // writes with them.
    FUnitID = GetUnitID();
    FNumberText = QString::number(GetNumber());
    FindOrWriteRow(newUnit);
}

void TPulsedOutput::CreateWithAddress(const TIOAddressArgs& args)
{
    CreateBaseWithAddress(args);
    SetImageIndex(12);
    FUnitID = GetUnitID();
    FNumberText = QString::number(GetNumber());
    FindOrWriteRow(args.NewUnit);
}

void TPulsedOutput::FindOrWriteRow(bool newUnit)
{
    // A new output starts enabled only where the unit type has its pulsed outputs always enabled;
    // elsewhere it starts disabled.
    if (newUnit) {
        FRowID = MakeUniqueID(99);
        FEnabled = AlwaysEnabled();
        WriteRow();
        return;
    }
    TPulsedOutputRow row;
    TPulsedOutputsDB* table = PulsedOutputsDB();
    if (table && table->FindByUnitAndNumber(FUnitID, FNumberText, row)) {
        FRowID = row.ID;
        FEnabled = row.ENABLE;
        return;
    }
    // Older projects keyed the outputs of register-programmed units by the
    // unit alone (an empty number text), a row for each output: each output
    // takes one of those rows as its own and keys it by its number.
    if (table && table->FindByUnitAndNumber(FUnitID, QString(), row)) {
        // The row must be written at once, not with the next change. With outputs 1 and 2 and two
        // rows without a number, output 1 takes the first row found and stores "1" in it, so that
        // output 2's search for an empty number is left with the other row.
        FRowID = row.ID;
        FEnabled = row.ENABLE;
        WriteRow();
        return;
    }
    // The output stays usable without a row: FRowID remains empty, and WriteRow makes an ID when a
    // setting first changes.
    SetRowMissing(true);
    ShowError(MissingRowText(QStringLiteral("Pulsed Output"), FNumberText, GetOwnerUnit(), FUnitID));
}

void TPulsedOutput::WriteRow()
{
    TPulsedOutputsDB* table = PulsedOutputsDB();
    if (!table)
        return;
    // A row that was missing at load is made again with the first change.
    if (FRowID.isEmpty())
        FRowID = MakeUniqueID(99);
    table->WriteRow({FRowID, FUnitID, FNumberText, FEnabled});
}

void TPulsedOutput::SetEnabled(bool enabled)
{
    // The early return also means that setting the current value does not create a row for an
    // output that has none.
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    WriteRow();
}

void TPulsedOutput::AddToListView(ILegacyListView& view, int mode)
{
    const int row = AddOutputRow(view, 12, 22);
    if (mode == 1)
        view.AddSubItem(row, YesNo(AlwaysEnabled() || FEnabled));
}

int TPulsedOutput::AddOutputListItem(ILegacyListView& view, int flags)
{
    return AddOutputSelectionRow(view, flags, 12, 22);
}

void TPulsedOutput::DeleteRecords()
{
    TInputOutput::DeleteRecords();
    if (TPulsedOutputsDB* table = PulsedOutputsDB())
        table->DeleteByID(FRowID);
}

void TPulsedOutput::CopyToUnit(const QString& unitID)
{
    TInputOutput::CopyToUnit(unitID);
    // The copy takes the state held in the field, under the target unit's ID and the same number;
    // the table is not read again. The claim succeeds once for each row ID during a copy.
    if (ClaimRowCopy(FRowID))
        AppendRowCopy(PulsedOutputsDB(), TPulsedOutputRow{{}, unitID, FNumberText, FEnabled});
}

void TPulsedOutput::CopyFromUnit(const QString& unitID)
{
    TInputOutput::CopyFromUnit(unitID);
    TPulsedOutputRow row;
    TPulsedOutputsDB* table = PulsedOutputsDB();
    // The source is the output of the same number in the other unit. Without such a row the own
    // state stays as it is. Otherwise only the enable state is taken over, and the row keeps its
    // own ID, unit and number.
    if (!table || !table->FindByUnitAndNumber(unitID, FNumberText, row))
        return;
    FEnabled = row.ENABLE;
    WriteRow();
}

bool TPulsedOutput::Program(ILegacyDriver* driver)
{
    bool result = TInputOutput::Program(driver);
    // The enable state is still sent when the base part has failed; `result` keeps the earlier
    // failure. Without a driver only the base result counts.
    if (driver && !AlwaysEnabled() && !driver->ProgramPulsedOutput(FEnabled, GetNumber()))
        result = false;
    return ReportDriverFailure(result, QStringLiteral("Error in Programming Pulsed Output.  "), driver);
}

bool TPulsedOutput::Load(ILegacyDriver* driver)
{
    bool result = TInputOutput::Load(driver);
    if (driver && !AlwaysEnabled()) {
        bool enabled = false;
        // A failed read leaves the stored state alone, and a successful one writes the row only if
        // the state differs.
        if (driver->ReadPulsedOutput(enabled, GetNumber()))
            SetEnabled(enabled);
        else
            result = false;
    }
    return ReportDriverFailure(result, QStringLiteral("Error in Loading Pulsed Output.  "), driver);
}

TIOStageTexts TPulsedOutput::StageTexts() const
{
    return {QStringLiteral("Programming Pulsed Outputs"), QStringLiteral("Error Programming Pulsed Output "),
            QStringLiteral("Loading Pulsed Outputs"), QStringLiteral("Error Loading Pulsed Output ")};
}

void TPulsedOutput::AddToStaticReport(ILegacyStaticReport& report)
{
    report.SetPotRow(GetCaption(), EnabledText(FEnabled));
}

void TPulsedOutput::CheckCompile()
{
    // A row can hold a disabled state on a unit type that does not allow one, because the state is
    // read or copied from the table without a check against the capability. That mismatch is
    // reported here.
    if (!FEnabled && AlwaysEnabled())
        ProjectHost().AddCompileError(QStringLiteral("Invalid Enable Setting for this unit type") + GetCaption());
}

void TPulsedOutput::GetUpdateTimeRowLook(QString& caption, int& image) const
{
    caption = GetCaption();
    image = 12;
}

// ---- TPulsedInputCount -----------------------------------------------------------------------

TPulsedInputCount::TPulsedInputCount(TInputOutputs* list, int number) : TInputOutput(list, TIOType::PINCOUNT, number) {}

TPulsedInputCount::~TPulsedInputCount() = default;

std::unique_ptr<TPulsedInputCount> TPulsedInputCount::New(TInputOutputs* list, int number, bool newUnit)
{
    auto count = std::make_unique<TPulsedInputCount>(list, number);
    count->Create(newUnit);
    return count;
}

// These flags tell what the input offers, not how it is set, and they are not part of the row
// written here. They decide which settings are shown, normalised and sent to the driver.
void TPulsedInputCount::SetOffers(bool canDivideBy10, bool hasDivider, bool highWord)
{
    FCanDivideBy10 = canDivideBy10;
    FHasDivider = hasDivider;
    FHighWord = highWord;
}

void TPulsedInputCount::Create(bool newUnit)
{
    CreateBase(newUnit);
    SetImageIndex(3);
    const int n = GetNumber();
    const TUnit* unit = GetOwnerUnit();
    // The capability is a count from input 1 upward: with Fast_Pins at 2, inputs 1 and 2 may be
    // fast and input 3 may not.
    FFastPinAllowed = unit && unit->Capabilities().Fast_Pins >= n;
    const QString pin = QStringLiteral("Pin_") + QString::number(n);
    QString caption, div, divX, high;
    // Input 3 reads the texts Pin_3, Pin_3_Div, Pin_3_DivX and Pin_3_HI, and all four must be
    // there. If one cannot be read, the count gets the caption "ERROR" and offers nothing, but its
    // row is still looked up or written below.
    if (ReadTypeText(pin, caption) && ReadTypeText(pin + QStringLiteral("_Div"), div) &&
        ReadTypeText(pin + QStringLiteral("_DivX"), divX) && ReadTypeText(pin + QStringLiteral("_HI"), high)) {
        SetCaption(caption + QStringLiteral(" Count"));
        SetOffers(NumberTextToBool(div), NumberTextToBool(divX), NumberTextToBool(high));
    } else {
        SetCaption(QStringLiteral("ERROR"));
        SetOffers(false, false, false);
        SetRowMissing(true);
    }
    FUnitID = GetUnitID();
    FNumberText = QString::number(n);
    if (newUnit) {
        WriteNewRow();
    } else {
        TPulsedInputRow row;
        TPulsedInputsDB* table = PulsedInputsDB();
        if (table && table->FindByUnitAndNumber(FUnitID, FNumberText, row)) {
            FRowID = row.ID;
            FSensitivity = row.SENSITIVIT;
            FShaftEncoder = row.SHAFTENC;
            FFastPin = row.FASTPIN;
            FDivider = row.DIV10;
        } else {
            SetRowMissing(true);
            ShowError(MissingRowText(QStringLiteral("Pulsed Count"), FNumberText, unit, FUnitID));
        }
        // This has to follow SetOffers, because it does nothing unless divide by 10 is offered.
        NormaliseDivider();
    }
    CreateParalysis();
}

// No type texts are read here, so the divider offers stay as they stood before the call, and
// NormaliseDivider works from them. Unlike Create, this path makes no paralysis setting.
void TPulsedInputCount::CreateWithAddress(const TIOAddressArgs& args, bool highWord)
{
    CreateBaseWithAddress(args);
    SetImageIndex(3);
    FHighWord = highWord;
    const TUnit* unit = GetOwnerUnit();
    FFastPinAllowed = unit && unit->Capabilities().Fast_Pins >= GetNumber();
    FUnitID = GetUnitID();
    FNumberText = QString::number(GetNumber());
    if (args.NewUnit) {
        WriteNewRow();
    } else {
        TPulsedInputRow row;
        TPulsedInputsDB* table = PulsedInputsDB();
        if (table && table->FindByUnitAndNumber(FUnitID, FNumberText, row)) {
            FRowID = row.ID;
            FSensitivity = row.SENSITIVIT;
            FShaftEncoder = row.SHAFTENC;
            FFastPin = row.FASTPIN;
            FDivider = row.DIV10;
            NormaliseDivider();
        } else {
            SetRowMissing(true);
            // With Yes the count gets a row with default settings at once. With No it keeps an
            // empty row ID, and a row is made when a setting first changes.
            if (MessageDlg(MissingRowText(QStringLiteral("Pulsed Count"), FNumberText, unit, FUnitID) + CRLF + CRLF +
                               QStringLiteral("Create a new record for this item?"),
                           TMsgDlgType::mtError, mbYesNo) == mrYes)
                WriteNewRow();
        }
    }
    // Both words of a count carry the same number, so the high word's name gets its own prefix:
    // number 3 becomes PINCOUNTHI3.
    if (FHighWord)
        SetIOName(QStringLiteral("PINCOUNTHI") + FNumberText);
}

void TPulsedInputCount::WriteNewRow()
{
    FRowID = MakeUniqueID(99);
    const TUnit* unit = GetOwnerUnit();
    // The text "-1" stands for no sensitivity: the page list shows it as "Not Set" or "n/a", the
    // report as "na", and the compile check accepts it on unit types without sensitivities.
    FSensitivity = unit && unit->Capabilities().Pin_Sensitivities ? QStringLiteral("10") : QStringLiteral("-1");
    FDivider = QStringLiteral("1");
    FFastPin = false;
    FShaftEncoder = false;
    WriteCountRow();
}

void TPulsedInputCount::WriteCountRow()
{
    TPulsedInputsDB* table = PulsedInputsDB();
    if (!table)
        return;
    // A row that was missing at load is made again with the first change.
    if (FRowID.isEmpty())
        FRowID = MakeUniqueID(99);
    // The empty fourth value stands where the rate scale goes in a full row. A count holds no rate
    // scale in its fields; the copy methods, which must carry it over, read it from the table
    // instead.
    table->WriteCountRow({FRowID, FUnitID, FNumberText, QString(), FDivider, FFastPin, FShaftEncoder, FSensitivity});
    ShareRowSettings();
}

// The counts that share the row hold their own copies of its settings. Without this step, a later
// write from one of them would put the old values back, since a write always carries the whole
// set.
void TPulsedInputCount::ShareRowSettings()
{
    if (const TInputOutputs* list = GetOwnerList())
        for (TPulsedInputCount* other : list->CountsSharingRow(*this))
            other->TakeRowSettings(FSensitivity, FShaftEncoder, FFastPin, FDivider);
}

// Takes the values without writing. The caller deals with the row, and a write here would call
// ShareRowSettings again and send the counts back and forth.
void TPulsedInputCount::TakeRowSettings(const QString& sensitivity, bool shaftEncoder, bool fastPin,
                                        const QString& divider)
{
    FSensitivity = sensitivity;
    FShaftEncoder = shaftEncoder;
    FFastPin = fastPin;
    FDivider = divider;
    // The flag is rebuilt from the text only where divide by 10 is offered; elsewhere it keeps its
    // value.
    if (FCanDivideBy10)
        FDivideBy10 = FDivider == QLatin1String("10");
}

// Brings the divider text of a loaded row into one form: "10" and "True" become "10" with the flag
// set, and other texts, an empty one included, become "1" with it cleared. An input without divide
// by 10 keeps its text, so a free divider such as "60" is not lost. Only the fields change; the
// row follows with the next write.
void TPulsedInputCount::NormaliseDivider()
{
    if (!FCanDivideBy10)
        return;
    FDivideBy10 = FDivider == QLatin1String("10") || FDivider == QLatin1String("True");
    FDivider = FDivideBy10 ? QStringLiteral("10") : QStringLiteral("1");
}

void TPulsedInputCount::CreateParalysis()
{
    const TUnit* unit = GetOwnerUnit();
    // Like the fast pins, paralysis is counted from input 1: with Num_Pin_Paralysis at 2, count 3
    // gets none. Its pointer stays null, which the list and refresh methods test for.
    if (unit && unit->Capabilities().Pin_Paralysis && unit->Capabilities().Num_Pin_Paralysis >= GetNumber())
        FParalysis = std::make_unique<TParalysis>(this, TParalysis::PulseKind);
}

void TPulsedInputCount::SetDivideBy10(bool divideBy10)
{
    if (divideBy10 == FDivideBy10)
        return;
    // Text and flag must change together before the write: the row stores the text, while the
    // driver is given the flag.
    FDivider = divideBy10 ? QStringLiteral("10") : QStringLiteral("1");
    FDivideBy10 = divideBy10;
    WriteCountRow();
}

void TPulsedInputCount::SetDivider(const QString& divider)
{
    if (divider == FDivider)
        return;
    FDivider = divider;
    WriteCountRow();
}

void TPulsedInputCount::SetFastPin(bool fastPin)
{
    if (fastPin == FFastPin)
        return;
    FFastPin = fastPin;
    WriteCountRow();
}

void TPulsedInputCount::SetShaftEncoder(bool shaftEncoder)
{
    if (shaftEncoder == FShaftEncoder)
        return;
    FShaftEncoder = shaftEncoder;
    WriteCountRow();
}

void TPulsedInputCount::SetSensitivity(const QString& sensitivity)
{
    if (sensitivity == FSensitivity)
        return;
    FSensitivity = sensitivity;
    WriteCountRow();
}

void TPulsedInputCount::AddIOListItem(ILegacyListView& view)
{
    view.AddRow(this, GetCaption(), GetImageIndex());
}

void TPulsedInputCount::AddPageListItem(ILegacyListView& view)
{
    const TUnit* unit = GetOwnerUnit();
    const bool sensitivities = unit && unit->Capabilities().Pin_Sensitivities;
    const bool shaftEncoder = unit && unit->Capabilities().Shaft_Encoder;
    const int row = view.AddRow(this, GetCaption(), GetImageIndex());
    // "n/a" means that the unit type has no sensitivities, "Not Set" that it has them but this
    // count holds "-1".
    view.AddSubItem(row, !sensitivities                        ? QStringLiteral("n/a")
                         : FSensitivity == QLatin1String("-1") ? QStringLiteral("Not Set")
                                                               : FSensitivity);
    // The divider and the divide-by-10 flag share column 2. Each row sets the heading for its own
    // kind, so in a mixed list the last row added decides it.
    if (FHasDivider) {
        view.SetColumnCaption(2, QStringLiteral("Div By"));
        view.AddSubItem(row, FDivider);
    } else {
        view.SetColumnCaption(2, QStringLiteral("Div 10"));
        view.AddSubItem(row, FCanDivideBy10 ? YesNo(FDivideBy10) : QStringLiteral("n/a"));
    }
    view.AddSubItem(row, FFastPinAllowed ? YesNo(FFastPin) : QStringLiteral("n/a"));
    // The shaft encoder belongs to odd-numbered inputs: inputs 1 and 3 show their setting, input 2
    // shows "n/a" even on a unit type with shaft encoders.
    view.AddSubItem(row, shaftEncoder && GetNumber() % 2 == 1 ? YesNo(FShaftEncoder) : QStringLiteral("n/a"));
}

void TPulsedInputCount::AddToListView(ILegacyListView& view, int mode)
{
    if (mode == 1) {
        AddPageListItem(view);
        return;
    }
    AddIOListItem(view);
    // One object stands for both words here, so the second row carries the same data pointer, and
    // selecting either row leads to this count.
    if (FHighWord)
        view.AddRow(this, GetCaption() + QStringLiteral(" HI"), 13);
}

void TPulsedInputCount::AddParalysisListItem(ILegacyListView& view)
{
    if (FParalysis)
        FParalysis->AddListItem(view);
}

void TPulsedInputCount::RefreshParalysis()
{
    if (FParalysis)
        FParalysis->Refresh();
}

void TPulsedInputCount::DeleteRecords()
{
    TInputOutput::DeleteRecords();
    if (TPulsedInputsDB* table = PulsedInputsDB())
        table->DeleteByID(FRowID);
}

void TPulsedInputCount::CopyToUnit(const QString& unitID)
{
    TInputOutput::CopyToUnit(unitID);
    TPulsedInputsDB* table = PulsedInputsDB();
    // The two words of a count read one row: the copy gets it once.
    if (!table || !ClaimRowCopy(FRowID))
        return;
    const QString id = MakeUniqueID(99);
    table->AppendWithID(id);
    TPulsedInputRow own;
    bool noRateScale = true;
    // The own row is read again because the rate scale is not kept in a field. The other settings
    // are refreshed from it on the way. If the row is not found, the copy is written from the
    // fields and without a rate scale.
    if (table->FindByUnitAndNumber(FUnitID, FNumberText, own)) {
        // The null test names a field but no row, so it is made directly after the search, before
        // another table call.
        noRateScale = table->IsFieldNull(TPulsedInputsDB::fRATESCALE);
        FSensitivity = own.SENSITIVIT;
        FShaftEncoder = own.SHAFTENC;
        FFastPin = own.FASTPIN;
        FDivider = own.DIV10;
    }
    WriteRowWithRateScale(
        *table, {id, unitID, FNumberText, own.RATESCALE, FDivider, FFastPin, FShaftEncoder, FSensitivity}, noRateScale);
}

void TPulsedInputCount::CopyFromUnit(const QString& unitID)
{
    TInputOutput::CopyFromUnit(unitID);
    TPulsedInputsDB* table = PulsedInputsDB();
    TPulsedInputRow other;
    if (!table || !table->FindByUnitAndNumber(unitID, FNumberText, other))
        return;
    // Asked before the write below, while the other unit's row is the last one looked up.
    const bool noRateScale = table->IsFieldNull(TPulsedInputsDB::fRATESCALE);
    TakeRowSettings(other.SENSITIVIT, other.SHAFTENC, other.FASTPIN, other.DIV10);
    // A row that was missing at load is made again.
    if (FRowID.isEmpty())
        FRowID = MakeUniqueID(99);
    // Written directly rather than through the setters, so the rate scale comes along in the same
    // write. The row keeps its own ID, unit and number.
    WriteRowWithRateScale(
        *table, {FRowID, FUnitID, FNumberText, other.RATESCALE, FDivider, FFastPin, FShaftEncoder, FSensitivity},
        noRateScale);
    // The direct write bypasses WriteCountRow, so the counts on the same row must be told here.
    ShareRowSettings();
}

void TPulsedInputCount::WriteRowWithRateScale(TPulsedInputsDB& table, const TPulsedInputRow& row, bool noRateScale)
{
    // A count whose input has no rate keeps no rate scale; a copy keeps none
    // either.
    if (noRateScale)
        table.WriteCountRow(row);
    else
        table.WriteRow(row);
}

// Decides whether Program and Load exchange the common count settings with the driver. A single
// offer is enough, as they travel in one call. A free divider does not count here, since it has
// its own driver calls.
bool TPulsedInputCount::TakesCountSettings() const
{
    const TUnit* unit = GetOwnerUnit();
    return FCanDivideBy10 || FFastPinAllowed ||
           (unit && (unit->Capabilities().Shaft_Encoder || unit->Capabilities().Pin_Sensitivities));
}

bool TPulsedInputCount::Program(ILegacyDriver* driver)
{
    bool result = TInputOutput::Program(driver);
    if (driver) {
        // A failure here does not stop the divider from being sent; `result` stays false even if
        // the later step succeeds.
        if (TakesCountSettings() &&
            !driver->ProgramPulsedInputCount(FDivideBy10, FFastPin, FShaftEncoder, FSensitivity, GetNumber()))
            result = false;
        if (FHasDivider && !driver->ProgramDividers(FDivider, GetNumber()))
            result = false;
    }
    return ReportDriverFailure(result, QStringLiteral("Error in Programming Pulsed Input Count.  "), driver);
}

bool TPulsedInputCount::Load(ILegacyDriver* driver)
{
    bool result = TInputOutput::Load(driver);
    if (driver) {
        if (TakesCountSettings()) {
            bool divideBy10 = false, fastPin = false, shaftEncoder = false;
            // Starts from the stored value, so a driver that leaves the sensitivity untouched
            // causes no change.
            QString sensitivity = FSensitivity;
            if (driver->ReadPulsedInputCount(divideBy10, fastPin, shaftEncoder, sensitivity, GetNumber())) {
                // The settings are taken over only after a successful read. Each setter writes for
                // itself, so one load can write the row up to four times.
                SetDivideBy10(divideBy10);
                SetFastPin(fastPin);
                SetShaftEncoder(shaftEncoder);
                SetSensitivity(sensitivity);
            } else {
                result = false;
            }
        }
        // The divider is read after the common settings because SetDivideBy10 may put "10" or "1"
        // into the same text. In this order the value from ReadDividers is the one that stays.
        if (FHasDivider) {
            QString divider;
            if (driver->ReadDividers(divider, GetNumber()))
                SetDivider(divider);
            else
                result = false;
        }
    }
    return ReportDriverFailure(result, QStringLiteral("Error in Loading Pulsed Input Count.  "), driver);
}

TIOStageTexts TPulsedInputCount::StageTexts() const
{
    return {QStringLiteral("Programming Pulsed Input Counts"), QStringLiteral("Error Programming Pulsed Count "),
            QStringLiteral("Loading Pulsed Input Counts"), QStringLiteral("Error Loading Pulsed Input Count ")};
}

void TPulsedInputCount::AddToStaticReport(ILegacyStaticReport& report)
{
    report.SetPinCountRow(GetCaption(), UpdateTimeReportText(),
                          FSensitivity == QLatin1String("-1") ? QStringLiteral("na") : FSensitivity,
                          EnabledText(FShaftEncoder), EnabledText(FFastPin), FDivider);
}

// Compares the stored settings with what the input and unit type offer. They can disagree because
// CopyFromUnit takes another unit's values without testing them against the offers.
void TPulsedInputCount::CheckCompile()
{
    const TUnit* unit = GetOwnerUnit();
    const bool sensitivities = unit && unit->Capabilities().Pin_Sensitivities;
    const auto error = [](const QString& text) { ProjectHost().AddCompileError(text); };
    if (FFastPin && !FFastPinAllowed)
        error(QStringLiteral("Invalid Fast Pins for ") + GetCaption());
    // Both an empty text and "-1" count as no sensitivity. A stored "10" on a unit type without
    // sensitivities is reported.
    if (!FSensitivity.isEmpty() && FSensitivity != QLatin1String("-1") && !sensitivities)
        error(QStringLiteral("Invalid Pulsed Count Sensitivity for ") + GetCaption());
    if (FDivideBy10 && !FCanDivideBy10)
        error(QStringLiteral("Invalid Divide by 10 for ") + GetCaption());
}

void TPulsedInputCount::GetUpdateTimeRowLook(QString& caption, int& image) const
{
    caption = GetCaption();
    image = 3;
}

// Adds a single row in either mode, even when the high-word flag is set, so no extra " HI" row
// appears for this class.
void TPulsedInputCountLow16::AddToListView(ILegacyListView& view, int mode)
{
    if (mode == 1)
        AddPageListItem(view);
    else
        AddIOListItem(view);
}

// Appears in the I/O list only. On the settings page (mode 1) it adds nothing, which keeps
// settings shared with the low word from being listed twice.
void TPulsedInputCountHigh16::AddToListView(ILegacyListView& view, int mode)
{
    if (mode == 0)
        AddIOListItem(view);
}
