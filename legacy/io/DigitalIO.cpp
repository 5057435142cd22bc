/*
 * Implements the I/O points that carry an update time, the pin that joins an input and an output
 * half, and the paralysis times of inputs, on top of a few helpers that turn numbers into text.
 * Points are constructed first and completed by Create or CreateWithAddress, which set caption and
 * addresses. A pin forwards its work to its two halves and adds one table row of its own.
 * Paralysis objects share one text held by the unit: each reads its entry from there, keeps a
 * formatted copy, and rewrites the whole text when its value is set.
 */
#include "legacy/io/DigitalIO.h"

#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/IOTableAccess.h"
#include "legacy/io/InputOutputs.h"
#include "project/units/UnitObject.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// The unit type whose outputs from the second on have no reset time.
const QString NoResetTimeModel = QStringLiteral("2402");

QString Numbered(const char* key, int number)
{
    return QString::fromLatin1(key) + QString::number(number);
}

} // namespace

// Leaves value untouched on failure, so a caller can preset a default and ignore the result.
// Surrounding blanks are accepted; infinities and NaN are refused even if they parse.
bool TextToFiniteNumber(const QString& text, double& value)
{
    double number = 0;
    if (!TryStoredTextToFloat(text.trimmed(), number) || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

// at() throws std::out_of_range for an index outside the table, and a negative field does the same
// because the cast turns it into a huge one.
int ColumnWidth(const std::vector<TDbfFieldDef>& fields, int field)
{
    return fields.at(std::size_t(field)).Length;
}

// Fits a number typed as text into a column by giving up decimals one at a time. Text that is no
// finite number comes back unchanged.
QString FitDecimalText(const QString& text, int width, int decimals)
{
    double value = 0;
    if (!TextToFiniteNumber(text, value))
        return text;
    // Rounds by writing the value with a fixed count of decimals and reading it back. The preset
    // keeps the unrounded value should the reading fail.
    const auto rounded = [value](int digits) {
        double number = value;
        TextToFiniteNumber(QString::number(value, 'f', digits), number);
        return number;
    };
    // Text that already fits and loses nothing at the allowed decimals is returned exactly as
    // typed, not reformatted.
    const QString stored = FloatToStoredText(value);
    if (stored.size() <= width && FloatToStoredText(rounded(decimals)) == stored)
        return text;
    // The width is tested on the stored form, while the result is written with the full decimals.
    // With width 5 and decimals 2, if 123.46 is stored as six characters, 123.456 fails at two
    // digits, passes at one as 123.5 and returns "123.50".
    for (int digits = decimals; digits >= 0; --digits) {
        const double number = rounded(digits);
        if (FloatToStoredText(number).size() <= width)
            return QString::number(number, 'f', decimals);
    }
    // Reached when even the whole number is too wide; the text is then handed back unshortened.
    return text;
}

// Rounds to precision significant digits first and then writes digits decimals. With precision 4
// and digits 1, 12.34 gives "12.3", while 12345.6 becomes 12350, has five integer digits and so
// switches to "1.235E+04".
QString FloatToFixedText(double value, int precision, int digits)
{
    if (!std::isfinite(value))
        return FloatToStoredText(value);
    double rounded = value;
    // Zero skips this block because its logarithm is not finite.
    if (value != 0) {
        bool ok = false;
        rounded = QString::number(value, 'g', precision).toDouble(&ok);
        if (!ok)
            rounded = value;
        // Counted on the rounded value, since rounding can add a digit: at precision 4, 9999.6
        // becomes 10000 and needs five.
        const int integerDigits = rounded == 0 ? 1 : int(std::floor(std::log10(std::fabs(rounded)))) + 1;
        if (integerDigits > precision)
            return QString::number(rounded, 'E', precision - 1);
    }
    return QString::number(rounded, 'f', digits);
}

// ---- TDigitalInput ------------------------------------------------------------------------

TDigitalInput::TDigitalInput(TInputOutputs* list, TIOType type, int number) : TInputOutput(list, type, number) {}

TDigitalInput::~TDigitalInput() = default;

std::unique_ptr<TDigitalInput> TDigitalInput::New(TInputOutputs* list, TIOType type, int number, bool newUnit)
{
    auto input = std::make_unique<TDigitalInput>(list, type, number);
    input->Create(newUnit);
    return input;
}

void TDigitalInput::Create(bool newUnit)
{
    CreateBase(newUnit);
    SetImageIndex(1);
    const int n = GetNumber();
    // The on and off variants of an input share one settings key, so they get the same caption;
    // the suffix that tells them apart is added only for display.
    switch (GetIOType()) {
    case TIOType::DIN:
    case TIOType::DINOFF:
        ReadCaption(Numbered("Din_", n));
        break;
    case TIOType::DININV:
        ReadCaption(Numbered("Din_Inv_", n));
        break;
    case TIOType::LOWVOLTS:
    case TIOType::LOWVOLTSOFF:
        ReadCaption(QStringLiteral("Batt_Low"));
        break;
    case TIOType::MAINS:
    case TIOType::MAINSOFF:
        ReadCaption(QStringLiteral("Mains"));
        break;
    case TIOType::DIOINPUT:
        ReadCaption(Numbered("Dio_", n));
        break;
    default:
        SetCaption(QStringLiteral("ERROR"));
        SetRowMissing(true);
        break;
    }
    const TUnit* unit = GetOwnerUnit();
    // Has to follow the caption, because the TParalysis constructor copies it into its own name.
    // With a count of 4, inputs 1 to 4 get a paralysis time and input 5 does not; without a unit
    // none does.
    if (GetIOType() == TIOType::DIN && unit && unit->Capabilities().Din_Paralysis &&
        unit->Capabilities().Num_Din_Paralysis >= n)
        FParalysis = std::make_unique<TParalysis>(this, TParalysis::DigitalKind);
}

// Creates no paralysis time, so for these inputs GetParalysis gives null and the two paralysis
// methods below do nothing.
void TDigitalInput::CreateWithAddress(const TIOAddressArgs& args)
{
    CreateBaseWithAddress(args);
    SetImageIndex(1);
}

void TDigitalInput::AddToListView(ILegacyListView& view)
{
    int image = 1;
    switch (GetIOType()) {
    case TIOType::LOWVOLTS:
    case TIOType::LOWVOLTSOFF:
        image = 8;
        break;
    case TIOType::MAINS:
    case TIOType::MAINSOFF:
        image = 6;
        break;
    default:
        break;
    }
    view.AddRow(this, GetCaption(), image);
}

void TDigitalInput::AddParalysisListItem(ILegacyListView& view)
{
    if (FParalysis)
        FParalysis->AddListItem(view);
}

// Needed after the unit's paralysis text has changed by another route, since the paralysis object
// shows its own copy of the value.
void TDigitalInput::RefreshParalysis()
{
    if (FParalysis)
        FParalysis->Refresh();
}

// A null pointer or a point of another class fails the cast and is ignored without a message. The
// paralysis time is not handled here.
void TDigitalInput::AssignFrom(TInputOutput* other)
{
    if (dynamic_cast<TDigitalInput*>(other))
        TInputOutput::AssignFrom(other);
}

TIOStageTexts TDigitalInput::StageTexts() const
{
    return {QStringLiteral("Programming Digital Inputs"), QStringLiteral("Error Programming Digital Input "),
            QStringLiteral("Loading Digital Inputs"), QStringLiteral("Error Loading Digital Input ")};
}

void TDigitalInput::AddToStaticReport(ILegacyStaticReport& report)
{
    report.SetDinRow(GetCaption() + OnOffReportSuffix(), UpdateTimeReportText());
}

// The suffix depends on the type: DIN, LOWVOLTS and MAINS take the one chosen for the unit, their
// OFF partners take " Off", and DININV and DIOINPUT take none. Other types give an empty caption
// and picture 0.
void TDigitalInput::GetUpdateTimeRowLook(QString& caption, int& image) const
{
    const QString off = QStringLiteral(" Off");
    caption.clear();
    image = 1;
    switch (GetIOType()) {
    case TIOType::DIN:
        caption = GetCaption() + OnSuffixForUnit();
        break;
    case TIOType::DINOFF:
        caption = GetCaption() + off;
        break;
    case TIOType::DININV:
        caption = GetCaption();
        break;
    case TIOType::LOWVOLTS:
        caption = GetCaption() + OnSuffixForUnit();
        image = 8;
        break;
    case TIOType::LOWVOLTSOFF:
        caption = GetCaption() + off;
        image = 8;
        break;
    case TIOType::MAINS:
        caption = GetCaption() + OnSuffixForUnit();
        image = 6;
        break;
    case TIOType::MAINSOFF:
        caption = GetCaption() + off;
        image = 6;
        break;
    case TIOType::DIOINPUT:
        caption = GetCaption();
        image = 16;
        break;
    default:
        image = 0;
        break;
    }
}

// ---- TAnalogueOutput ----------------------------------------------------------------------

TAnalogueOutput::TAnalogueOutput(TInputOutputs* list, int number) : TInputOutput(list, TIOType::AOT, number) {}

std::unique_ptr<TAnalogueOutput> TAnalogueOutput::New(TInputOutputs* list, int number, bool newUnit)
{
    auto output = std::make_unique<TAnalogueOutput>(list, number);
    output->Create(newUnit);
    return output;
}

void TAnalogueOutput::Create(bool newUnit)
{
    CreateBase(newUnit);
    ReadCaption(Numbered("Aot_", GetNumber()));
}

void TAnalogueOutput::CreateWithAddress(const TIOAddressArgs& args)
{
    CreateBaseWithAddress(args);
    SetImageIndex(11);
}

void TAnalogueOutput::AddToListView(ILegacyListView& view)
{
    AddOutputRow(view, 11, 21);
}

int TAnalogueOutput::AddOutputListItem(ILegacyListView& view, int flags)
{
    return AddOutputSelectionRow(view, flags, 11, 21);
}

// Only another analogue output is accepted as a source; null or a different class leaves this one
// unchanged.
void TAnalogueOutput::AssignFrom(TInputOutput* other)
{
    if (dynamic_cast<TAnalogueOutput*>(other))
        TInputOutput::AssignFrom(other);
}

TIOStageTexts TAnalogueOutput::StageTexts() const
{
    return {QStringLiteral("Programming Analogue Outputs"), QStringLiteral("Error Programming Analogue Output "),
            QStringLiteral("Loading Analogue Outputs"), QStringLiteral("Error Loading Analogue Output ")};
}

void TAnalogueOutput::AddToStaticReport(ILegacyStaticReport& report)
{
    report.SetAotRow(GetCaption(), UpdateTimeReportText());
}

void TAnalogueOutput::GetUpdateTimeRowLook(QString& caption, int& image) const
{
    caption = GetIOType() == TIOType::AOT ? GetCaption() : QString();
    image = 11;
}

// ---- TDigitalOutput -----------------------------------------------------------------------

TDigitalOutput::TDigitalOutput(TInputOutputs* list, TIOType type, int number) : TInputOutput(list, type, number) {}

std::unique_ptr<TDigitalOutput> TDigitalOutput::New(TInputOutputs* list, TIOType type, int number, bool newUnit)
{
    auto output = std::make_unique<TDigitalOutput>(list, type, number);
    output->Create(newUnit);
    return output;
}

void TDigitalOutput::Create(bool newUnit)
{
    const TUnit* unit = GetOwnerUnit();
    // The I/O type is not checked, so the output half of a pin numbered 2 or higher falls under
    // this rule as well. Without a unit the flag stays false.
    const bool noResetTime = unit && unit->GetModelCode() == NoResetTimeModel && GetNumber() >= 2;
    CreateBase(newUnit, noResetTime);
    switch (GetIOType()) {
    case TIOType::DOT:
        ReadCaption(Numbered("Dot_", GetNumber()));
        break;
    case TIOType::DIOOUTPUT:
        ReadCaption(Numbered("Dio_", GetNumber()));
        break;
    default:
        SetCaption(QStringLiteral("ERROR"));
        SetRowMissing(true);
        break;
    }
}

void TDigitalOutput::CreateWithAddress(const TIOAddressArgs& args)
{
    CreateBaseWithAddress(args);
    SetImageIndex(2);
}

void TDigitalOutput::AddToListView(ILegacyListView& view)
{
    AddOutputRow(view, 2, 23);
}

int TDigitalOutput::AddOutputListItem(ILegacyListView& view, int flags)
{
    return AddOutputSelectionRow(view, flags, 2, 23);
}

void TDigitalOutput::AssignFrom(TInputOutput* other)
{
    if (dynamic_cast<TDigitalOutput*>(other))
        TInputOutput::AssignFrom(other);
}

TIOStageTexts TDigitalOutput::StageTexts() const
{
    return {QStringLiteral("Programming Digital Outputs"), QStringLiteral("Error Programming Digital Output "),
            QStringLiteral("Loading Digital Outputs"), QStringLiteral("Error Loading Digital Output ")};
}

void TDigitalOutput::AddToStaticReport(ILegacyStaticReport& report)
{
    report.SetDotRow(GetCaption(), UpdateTimeReportText());
}

void TDigitalOutput::GetUpdateTimeRowLook(QString& caption, int& image) const
{
    caption = GetCaption();
    image = GetIOType() == TIOType::DIOOUTPUT ? 16 : 2;
}

// ---- TDigitalInputOutput --------------------------------------------------------------------

TDigitalInputOutput::TDigitalInputOutput(TInputOutputs* list, int number)
    : FUnitID(list ? list->GetUnit().GetUnitID() : QString()), FNumberText(QString::number(number)),
      FInput(std::make_unique<TDigitalInput>(list, TIOType::DIOINPUT, number)),
      FOutput(std::make_unique<TDigitalOutput>(list, TIOType::DIOOUTPUT, number))
{}

// Releases the output half before the input half explicitly, so the order does not hang on how the
// members are declared. DeleteRecords uses the same order.
TDigitalInputOutput::~TDigitalInputOutput()
{
    FOutput.reset();
    FInput.reset();
}

TDigitalInputOutput* TDigitalInputOutput::AsDigitalInputOutput(TObjectBasic* object)
{
    return dynamic_cast<TDigitalInputOutput*>(object);
}

std::unique_ptr<TDigitalInputOutput> TDigitalInputOutput::New(TInputOutputs* list, int number, bool newUnit)
{
    // The constructor is protected, which puts it out of reach of make_unique.
    std::unique_ptr<TDigitalInputOutput> pin(new TDigitalInputOutput(list, number));
    pin->FInput->Create(newUnit);
    pin->FOutput->Create(newUnit);
    pin->FindOrWriteRow(newUnit);
    return pin;
}

std::unique_ptr<TDigitalInputOutput> TDigitalInputOutput::NewWithAddress(TInputOutputs* list, int number,
                                                                         const TIOAddressArgs& args)
{
    std::unique_ptr<TDigitalInputOutput> pin(new TDigitalInputOutput(list, number));
    pin->CreateWithAddress(args);
    return pin;
}

void TDigitalInputOutput::CreateWithAddress(const TIOAddressArgs& args)
{
    FInput->CreateWithAddress(args);
    FOutput->CreateWithAddress(args);
    FindOrWriteRow(args.NewUnit);
}

// Ties the pin to its table row. A new unit gets a fresh ID and a row with the input flag off;
// otherwise the row is looked up by unit ID and number text, and its ID and flag are taken over.
void TDigitalInputOutput::FindOrWriteRow(bool newUnit)
{
    TDigitalInputOutputDB* table = DigitalInputOutputDB();
    if (newUnit) {
        FRowID = MakeUniqueID(99);
        FInputFlag = false;
        // Without a table the pin still keeps its new ID, but nothing is stored.
        if (table)
            table->WriteRow({FRowID, FUnitID, FNumberText, FInputFlag});
        return;
    }
    TDigitalInputOutputRow row;
    if (table && table->FindByUnitAndNumber(FUnitID, FNumberText, row)) {
        FRowID = row.ID;
        FInputFlag = row.INPUT;
        return;
    }
    const TUnit* unit = FInput->GetOwnerUnit();
    // A missing row is reported to the user but does not stop construction: the pin stays usable
    // through its halves, with an empty row ID and the input flag at its default of false.
    ShowError(QStringLiteral("Unable to Locate Digital Input/Output ") + FNumberText + QStringLiteral(" at Unit '") +
              (unit ? unit->GetUnitName() : QString()) + QStringLiteral("' [ID: ") + FUnitID + QStringLiteral("]"));
    FRowID.clear();
}

void TDigitalInputOutput::CopyFromUnit(const QString& unitID)
{
    FInput->CopyFromUnit(unitID);
    FOutput->CopyFromUnit(unitID);
}

// Only the halves are assigned. Row ID, unit, number and input flag remain those of this pin.
void TDigitalInputOutput::AssignFrom(TDigitalInputOutput* other)
{
    if (!other)
        return;
    FInput->AssignFrom(other->FInput.get());
    FOutput->AssignFrom(other->FOutput.get());
}

int TDigitalInputOutput::AddOutputListItem(ILegacyListView& view, int flags)
{
    return FOutput ? FOutput->AddOutputListItem(view, flags) : -1;
}

void TDigitalInputOutput::DeleteRecords()
{
    FOutput->DeleteRecords();
    FInput->DeleteRecords();
    if (TDigitalInputOutputDB* table = DigitalInputOutputDB())
        table->DeleteByID(FRowID);
}

void TDigitalInputOutput::CopyToUnit(const QString& unitID)
{
    FInput->CopyToUnit(unitID);
    FOutput->CopyToUnit(unitID);
    // The pin asks for the claim through its input half, using its own row ID, and appends a copy
    // only if the claim is granted. The copy carries number and flag over to the target unit, but
    // its ID is left blank rather than repeating this pin's.
    if (FInput->ClaimRowCopy(FRowID))
        AppendRowCopy(DigitalInputOutputDB(), TDigitalInputOutputRow{{}, unitID, FNumberText, FInputFlag});
}

void TDigitalInputOutput::AddToStaticReport(ILegacyStaticReport& report)
{
    // Gives the update time as stored, or an empty text when a half has no update time or it does
    // not apply.
    const auto stored = [](const TInputOutput* half) {
        const TUpdateTime* time = half->GetUpdateTime();
        return time && !time->IsNotApplicable() ? time->GetUpdateTime() : QString();
    };
    // One report row covers both halves, with the caption taken from the input.
    report.SetDioRow(FInput->GetCaption(), stored(FInput.get()), stored(FOutput.get()));
}

// ---- TParalysis -----------------------------------------------------------------------------

TParalysis::TParalysis(TInputOutput* owner, int kind)
    : FName(owner->GetCaption() + QStringLiteral(" Paralysis")), FNumber(owner->GetNumber()), FOwner(owner), FKind(kind)
{
    // The count must be known before the next two steps: GetValue answers "0.5" for an entry
    // beyond it, and StripName decides by it whether digits stay. Without a unit it remains 0.
    if (const TUnit* unit = GetUnit())
        FCount = kind == DigitalKind ? unit->Capabilities().Num_Din_Paralysis : unit->Capabilities().Num_Pin_Paralysis;
    FValue = GetValue();
    StripName();
}

TUnit* TParalysis::GetUnit() const
{
    return FOwner->GetOwnerUnit();
}

void TParalysis::StripName()
{
    // With a count of 1, "Input1 Paralysis" becomes "Input Paralysis"; with more inputs the digits
    // stay, as they tell the entries apart.
    if (FCount <= 1)
        FName.remove(QRegularExpression(QStringLiteral("[0-9]")));
    // Turns "Pulse Count 2 Paralysis" into "Pulse 2 Paralysis"; 6 is the length of the removed
    // text, its leading blank included.
    const qsizetype at = FName.indexOf(QLatin1String(" Count"));
    if (at >= 0)
        FName.remove(at, 6);
}

// Without a unit the text is empty; otherwise the kind selects which of the unit's two lists is
// read.
QString TParalysis::GetListText() const
{
    const TUnit* unit = GetUnit();
    if (!unit)
        return {};
    return FKind == DigitalKind ? unit->GetDinParalysis() : unit->GetPinParalysis();
}

void TParalysis::SetListText(const QString& text)
{
    TUnit* unit = GetUnit();
    if (!unit)
        return;
    if (FKind == DigitalKind)
        unit->SetDinParalysis(text);
    else
        unit->SetPinParalysis(text);
}

namespace {

// Brings an entry into its stored form, with one decimal and at most four significant digits:
// "1.26" gives "1.3" and "abc" gives "0.5".
QString FormatParalysis(const QString& text)
{
    double value = 0;
    if (!TextToFiniteNumber(text, value))
        value = 0.5;
    return FloatToFixedText(value, 4, 1);
}

} // namespace

// Entries count from 1. With FCount 3 and the list "1;2.5", entry 2 gives "2.5", entry 3 is
// missing and gives "0.5", and entry 4 is out of range and gives "0.5" too.
QString TParalysis::GetValueAt(int n) const
{
    if (n < 1 || n > FCount)
        return QStringLiteral("0.5");
    const QStringList entries = GetListText().split(QLatin1Char(';'));
    if (entries.size() < n)
        return QStringLiteral("0.5");
    return FormatParalysis(entries.at(n - 1));
}

// Rebuilds the whole list, because the unit keeps a single text for all inputs. With FCount 3,
// FNumber 2 and the list "1", setting "2" stores "1.0;2.0;0.5": gaps are filled with the default,
// and entries past FCount are dropped.
void TParalysis::SetValue(const QString& text)
{
    const QString value = FormatParalysis(text);
    QStringList entries;
    for (int i = 1; i <= FCount; ++i)
        entries.append(i == FNumber ? value : GetValueAt(i));
    // Written only after the loop, since GetValueAt reads the old list for the other entries.
    SetListText(entries.join(QLatin1Char(';')));
    FValue = value;
}

// Shows the kept copy of the value, so call Refresh first if the unit's list may have changed.
void TParalysis::AddListItem(ILegacyListView& view)
{
    const int row = view.AddRow(this, FName, FKind == DigitalKind ? 1 : 13);
    view.AddSubItem(row, FValue);
    view.AddSubItem(row, QStringLiteral("Seconds"));
}
