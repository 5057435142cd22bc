/*
 * Builds the kinds of I/O point as layers of typed fields over a common base. A constructor adds
 * its fields through AddPointField, gives them ranges, defaults and a list row class, and then
 * resets them, so derived constructors repeat the reset after changing a range. Those same fields
 * then serve project XML, configuration rows and the edit dialog. Names resolve from the user name
 * to the register description to the caption, with the description index cached by build stamp.
 * Analogue points convert raw register values through Zero and Span, and one flag chooses the
 * direction for inputs or outputs.
 */
#include "n8model/io/IOPoints.h"

#include "foundation/objects/ObjectListBase.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/core/FieldBinding.h"
#include "n8model/core/Scaling.h"
#include "n8model/io/IOList.h"
#include "project/units/IORegisterBlocks.h"

namespace {

// Doubles as the default Zero of analogue points and as the raw value GetRawZero gives for them.
// With the default Span of 2048 the raw range comes to (49152 - 8192) / 2048 = 20 units, which
// matches the 20mA text.
constexpr qint32 AinRawZero = 8192;

// Overloaded on the field type, so the limit getters below read alike for whole and fractional
// fields.
TIntRange RangeOf(const TFieldInteger* field)
{
    return field->GetRange();
}

TFloatRange RangeOf(const TFieldDouble* field)
{
    return field->GetRange();
}

} // namespace

// ---- TIO ------------------------------------------------------------------------

TIO::TIO(TIOs* owner, const QString& caption, const QString& objectName, qint32 address)
    : TObjectBase(owner), FIOs(owner), FCaption(caption), FAddress(address)
{
    // This is the name that SaveToDatabase writes as the element's ID, unlike the user-visible
    // name held in the field below.
    AssignName(objectName);
    FName = AddPointField<TFieldString>(QStringLiteral("IONameUser"), QStringLiteral("Name"));
    FName->SetCaption(QStringLiteral("Name"));
    // The lower limit of 0 matters: an empty user name is the stored form of "use the default
    // name".
    FName->SetLengthLimits(0, 30);
    // Every configuration row carries a name.
    FName->SetOnConfigText([this](TFieldDynamic*, const QString& text, QString& output) {
        output = text.isEmpty() ? GetDefaultName() : text;
    });
    SetEditFormClass(N8ViewClasses().IOEditForm);
}

TIO::~TIO() = default;

QString TIO::GetDefaultName() const
{
    // The index is fetched afresh for each call, because a rebuilt description list may have moved
    // or dropped the address.
    const int index = FindDescriptionIndex();
    if (index >= 0)
        return FDescriptions->AllDescriptions.at(index).Name;
    return FCaption;
}

QString TIO::GetDisplayName() const
{
    const QString name = FName->GetValue().trimmed();
    return name.isEmpty() ? GetDefaultName() : name;
}

const QString& TIO::GetUserName() const
{
    return FName->GetValue();
}

// Storing empty for the default lets the point follow a later change of its description, where a
// stored copy would freeze the old text. The comparison is exact, so a different case or an extra
// blank counts as a user name. Nothing is tested for uniqueness here; call ValidateName first.
void TIO::SetUserName(const QString& name)
{
    FName->SetValue(name == GetDefaultName() ? QString() : name);
}

bool TIO::ValidateName(const QString& name, QString& message)
{
    QString trimmed = name.trimmed();
    // Returns before the message is cleared, so callers must go by the result and not by the
    // message text.
    if (trimmed.isEmpty())
        return true;
    message.clear();
    if (!FIOs)
        return true;
    const bool unique = FIOs->IsNameUnique(trimmed, this);
    if (!unique)
        message = QStringLiteral("IO Name is not Unique");
    // Runs even when the name is a duplicate, so a name that is too long raises instead of
    // returning false. The length is that of the trimmed text: 30 letters followed by blanks still
    // pass.
    FName->Validate(trimmed);
    return unique;
}

// Keeps the pointer without taking ownership, so the record must outlive its use here. Dropping
// the cached index and stamp makes the next lookup search the new record, even if its address list
// looks the same.
void TIO::SetDescriptionSource(const TIODescListsRecord* source)
{
    FDescriptions = source;
    FDescriptionIndex = -1;
    FDescriptionStamp = -1;
}

// Searches once per build stamp and answers from the cache after that, which is why the cache
// members are mutable. Whoever rebuilds the description list must change its BuildStamp; otherwise
// a stale index could name another register or lie beyond the list.
int TIO::FindDescriptionIndex() const
{
    if (!FDescriptions || FDescriptions->AllDescriptions.isEmpty()) {
        // The stamp is left alone here, so a list that is emptied and filled again is searched
        // only if its stamp has changed.
        FDescriptionIndex = -1;
        return FDescriptionIndex;
    }
    if (FDescriptions->BuildStamp != FDescriptionStamp) {
        const int index = IndexOfIORegister(FDescriptions->AllDescriptions, FAddress);
        // A result at or past the end counts as not found: 12 in a list of 12 entries becomes -1.
        FDescriptionIndex = index < int(FDescriptions->AllDescriptions.size()) ? index : -1;
        FDescriptionStamp = FDescriptions->BuildStamp;
    }
    return FDescriptionIndex;
}

QString TIO::GetElementTypeName() const
{
    return QStringLiteral("IO");
}

void TIO::BindDatabaseNode(TXMLBase* document, TXMLNode node)
{
    TObjectBase::BindDatabaseNode(document, node);
    // Without a node the fields are not bound to any elements here.
    if (!node)
        return;
    TXMLBase::FindOrAddAttribute(node, QStringLiteral("ID"), false);
    BindFieldElements(*this, node);
}

void TIO::LoadFromDatabase(bool)
{
    // An unbound point keeps its current field values.
    if (!IsDatabaseBound())
        return;
    LoadFieldElements(*this);
}

void TIO::SaveToDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    TXMLBase::SetAttribute(GetDatabaseNode(), QStringLiteral("ID"), false, GetName());
    // Must come before the name is written below: it stores the name field as it is, possibly
    // empty, and the display name then replaces that text.
    SaveFieldElements(*this);
    // The project keeps the name shown, so a default name is stored too.
    TXMLBase::SetNodeText(FName->GetBoundElement(), GetDisplayName());
    // A deep save changes the document but leaves writing the file to its caller.
    if (!deep)
        SaveDocumentFile(GetDocument());
}

void TIO::WriteToConfiguration(TXMLBase* document, TXMLNode table, bool deep, TConfigVersion version, TXMLNode& row)
{
    GetFieldList()->WriteRowToConfig(document, table, deep, version, row);
}

// Constructors end with this because SetRange changes a field's default, while the value may still
// be the one an earlier reset gave it.
void TIO::ApplyFieldDefaults()
{
    GetFieldList()->ResetAllFields();
}

void TIO::DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    // The fields go first, so that whatever the base class saves or reports already has the
    // default values.
    GetFieldList()->ResetAllFields();
    TObjectBase::DoResetToDefaults(saveFile, skipObserver);
}

void TIO::DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    GetFieldList()->ResetConfigFields();
    TObjectBase::DoResetConfigToDefaults(saveFile, skipObserver);
}

bool TIO::ResetItemToDefaults()
{
    GetFieldList()->ResetAllFields();
    return false;
}

int TIO::EditInDialog(QObject* owner)
{
    return EditModal(owner);
}

// ---- TIODot ---------------------------------------------------------------------

TIODot::TIODot(TIOs* owner, const QString& caption, const QString& objectName, qint32 address)
    : TIO(owner, caption, objectName, address)
{
    FFailSafeTime = AddPointField<TFieldInteger>(QStringLiteral("FailSafeTime"), QStringLiteral("FailSafeTime"));
    FFailSafeTime->SetRange(0, 65535, 0);
    FFailSafeTime->SetUnitText(QStringLiteral("s"));
    FFailSafeState = AddPointField<TFieldBoolean>(QStringLiteral("FailSafeState"), QStringLiteral("FailSafeState"));
    // Adds to the description and name bits of the base: 0x0003 | 0x0040 | 0x0100 = 0x0143.
    AddEditFlags(ioeFailSafeTime | ioeFailSafeState);
    SetListDataItemClass(N8ViewClasses().DigitalOutputRow);
    ApplyFieldDefaults();
}

bool TIODot::GetFailSafeState() const
{
    return FFailSafeState->GetValue();
}

void TIODot::SetFailSafeState(bool state)
{
    FFailSafeState->SetValue(state);
}

qint32 TIODot::GetFailSafeTime() const
{
    return FFailSafeTime->GetValue();
}

void TIODot::SetFailSafeTime(qint32 seconds)
{
    FFailSafeTime->SetValue(seconds);
}

TIntRange TIODot::GetFailSafeTimeLimits() const
{
    return RangeOf(FFailSafeTime);
}

QString TIODot::GetFailSafeTimeUnitText() const
{
    return FFailSafeTime->GetUnitText();
}

// ---- TIOPot ---------------------------------------------------------------------

TIOPot::TIOPot(TIOs* owner, const QString& caption, const QString& objectName, qint32 address)
    : TIO(owner, caption, objectName, address)
{
    FUpdateTime = AddPointField<TFieldInteger>(QStringLiteral("UpdateTime"), QStringLiteral("UpdateTime"));
    FUpdateTime->SetRange(0, 65535, 5);
    AddEditFlags(ioeUpdateTime);
    SetListDataItemClass(N8ViewClasses().PulsedOutputRow);
    ApplyFieldDefaults();
}

qint32 TIOPot::GetUpdateTime() const
{
    return FUpdateTime->GetValue();
}

void TIOPot::SetUpdateTime(qint32 seconds)
{
    FUpdateTime->SetValue(seconds);
}

TIntRange TIOPot::GetUpdateTimeLimits() const
{
    return RangeOf(FUpdateTime);
}

// ---- TIODin ---------------------------------------------------------------------

TIODin::TIODin(TIOs* owner, const QString& caption, const QString& objectName, qint32 address)
    : TIO(owner, caption, objectName, address)
{
    FDebounceTime = AddPointField<TFieldDouble>(QStringLiteral("DebounceTime"), QStringLiteral("DebounceTime"));
    FDebounceTime->SetRange(0, 60, 0.5);
    AddEditFlags(ioeDebounceTime);
    SetListDataItemClass(N8ViewClasses().DigitalInputRow);
    ApplyFieldDefaults();
}

double TIODin::GetDebounceTime() const
{
    return FDebounceTime->GetValue();
}

void TIODin::SetDebounceTime(double seconds)
{
    FDebounceTime->SetValue(seconds);
}

TFloatRange TIODin::GetDebounceTimeLimits() const
{
    return RangeOf(FDebounceTime);
}

// ---- TIOAnalogue ------------------------------------------------------------------

TIOAnalogue::TIOAnalogue(TIOs* owner, const QString& caption, const QString& objectName, qint32 address)
    : TIO(owner, caption, objectName, address)
{
    FZero = AddPointField<TFieldInteger>(QStringLiteral("Zero"), QStringLiteral("Zero"));
    // The limits are those of a signed 16-bit register.
    FZero->SetRange(-32768, 32767, AinRawZero);
    FSpan = AddPointField<TFieldDouble>(QStringLiteral("Span"), QStringLiteral("Span"));
    FSpan->SetRange(-10000, 10000, 2048);
    FUnitText = QStringLiteral("mA");
    // Takes two of the four scaling bits: 0x003C & 0x000C = 0x000C.
    AddEditFlags(ioeScaling & 0x000C);
    ApplyFieldDefaults();
}

qint32 TIOAnalogue::GetZero() const
{
    return FZero->GetValue();
}

void TIOAnalogue::SetZero(qint32 zero)
{
    FZero->SetValue(zero);
}

double TIOAnalogue::GetSpan() const
{
    return FSpan->GetValue();
}

void TIOAnalogue::SetSpan(double span)
{
    FSpan->SetValue(span);
}

TIntRange TIOAnalogue::GetZeroLimits() const
{
    return RangeOf(FZero);
}

TFloatRange TIOAnalogue::GetSpanLimits() const
{
    return RangeOf(FSpan);
}

// The fixed raw end of the scale, independent of the Zero field: SetZero changes the value read at
// this point, not the point itself. TIOPin overrides it, which shifts GetZeroScaleValue and
// ComputeZeroSpan as well.
qint32 TIOAnalogue::GetRawZero() const
{
    return AinRawZero;
}

// Works on the arguments alone, so a dialog can try a Zero and Span before storing them. Raw comes
// before span here but after it in the scaling functions, and both are doubles, so a swap would
// compile. Defaults of both directions agree: an input gives (49152 - 8192) / 2048 = 20, an output
// (49152 + -8192) * (1 / 2048) = 20.
double TIOAnalogue::ScaleRaw(qint32 zero, double raw, double span) const
{
    if (FOutputScaling)
        return ScaleForward(zero, true, span, raw);
    return ScaleInverse(zero, false, span, raw);
}

double TIOAnalogue::RawToValue(double raw) const
{
    return ScaleRaw(GetZero(), raw, GetSpan());
}

double TIOAnalogue::GetFullScaleValue() const
{
    return RawToValue(RawFullScale);
}

double TIOAnalogue::GetZeroScaleValue() const
{
    return RawToValue(GetRawZero());
}

// The inverse task of ScaleRaw, so the direction flags must match there and here. For an input
// with low 4 and high 20, span is (49152 - 8192) / (20 - 4) = 2560 and zero is 8192 - 4 * 2560 =
// -2048. Checking back, (8192 + 2048) / 2560 = 4.
void TIOAnalogue::ComputeZeroSpan(double low, double high, qint32& zero, double& span) const
{
    // Inputs map the engineering values onto the raw scale, outputs the raw
    // scale onto the engineering values.
    if (FOutputScaling)
        ComputeScaling(zero, span, true, GetRawZero(), RawFullScale, low, high);
    else
        ComputeScaling(zero, span, false, low, high, GetRawZero(), RawFullScale);
}

QString TIOAnalogue::GetZeroScaleText() const
{
    // On the default current scale a raw zero of 16384 reads (16384 - 8192) / 2048 = 4, hence the
    // second text.
    return GetRawZero() == AinRawZero ? QStringLiteral("0mA") : QStringLiteral("4mA");
}

QString TIOAnalogue::GetFullScaleText() const
{
    return QStringLiteral("20mA");
}

// ---- TIOAin ------------------------------------------------------------------------

TIOAin::TIOAin(TIOs* owner, const QString& caption, const QString& objectName, qint32 address)
    : TIOAnalogue(owner, caption, objectName, address)
{
    FFilterTime = AddPointField<TFieldDouble>(QStringLiteral("FilterTime"), QStringLiteral("FilterTime"));
    FFilterTime->SetRange(0, 1000, 5);
    FSetPointLow = AddPointField<TFieldDouble>(QStringLiteral("SetPointLow "), QStringLiteral("SPLow"));
    FSetPointLow->SetRange(0, 1000, 0);
    FSetPointHigh = AddPointField<TFieldDouble>(QStringLiteral("SetPointHigh"), QStringLiteral("SPHigh"));
    FSetPointHigh->SetRange(0, 1000, 0);
    FSetPointInvert = AddPointField<TFieldBoolean>(QStringLiteral("SetPointInvert"), QStringLiteral("SPInvert"));
    FSetpointWindow = AddPointField<TFieldBoolean>(QStringLiteral("SetpointWindow"), QStringLiteral("SPWindow"));
    // Together with the bits from the base classes this makes 0x000F | 0x0200 | 0x3C00 = 0x3E0F.
    AddEditFlags(ioeFilterTime | ioeSetPoint);
    SetListDataItemClass(N8ViewClasses().AnalogueInputRow);
    ApplyFieldDefaults();
}

double TIOAin::GetFilterTime() const
{
    return FFilterTime->GetValue();
}

void TIOAin::SetFilterTime(double seconds)
{
    FFilterTime->SetValue(seconds);
}

double TIOAin::GetSetPointLow() const
{
    return FSetPointLow->GetValue();
}

void TIOAin::SetSetPointLow(double value)
{
    FSetPointLow->SetValue(value);
}

double TIOAin::GetSetPointHigh() const
{
    return FSetPointHigh->GetValue();
}

void TIOAin::SetSetPointHigh(double value)
{
    FSetPointHigh->SetValue(value);
}

bool TIOAin::GetSetPointInvert() const
{
    return FSetPointInvert->GetValue();
}

void TIOAin::SetSetPointInvert(bool invert)
{
    FSetPointInvert->SetValue(invert);
}

bool TIOAin::GetSetpointWindow() const
{
    return FSetpointWindow->GetValue();
}

void TIOAin::SetSetpointWindow(bool window)
{
    FSetpointWindow->SetValue(window);
}

TFloatRange TIOAin::GetFilterTimeLimits() const
{
    return RangeOf(FFilterTime);
}

TFloatRange TIOAin::GetSetPointLowLimits() const
{
    return RangeOf(FSetPointLow);
}

TFloatRange TIOAin::GetSetPointHighLimits() const
{
    return RangeOf(FSetPointHigh);
}

// This pair is separate from the field defaults: a reset puts both set points to 0, and
// ApplySetPointDefaults must be called to bring the pair back. Until a pair is given, it is 0 and
// 0.
void TIOAin::SetSetPointDefaults(double low, double high)
{
    FDefaultLow = low;
    FDefaultHigh = high;
}

void TIOAin::ApplySetPointDefaults()
{
    SetSetPointLow(FDefaultLow);
    SetSetPointHigh(FDefaultHigh);
}

TIOAinV::TIOAinV(TIOs* owner, const QString& caption, const QString& objectName, qint32 address)
    : TIOAin(owner, caption, objectName, address)
{
    // The base constructor has already set Span to 2048, so the new default takes effect through
    // the reset below.
    SpanField()->SetRange(-10000, 10000, 1024);
    SetUnitText(QStringLiteral("V"));
    ApplyFieldDefaults();
}

TIOPin::TIOPin(TIOs* owner, const QString& caption, const QString& objectName, qint32 address)
    : TIOAin(owner, caption, objectName, address)
{
    // The default Zero equals this class's GetRawZero, so the scale starts at 0 Hz. Full scale is
    // (49152 - 16384) / 327.68 = 100 Hz.
    ZeroField()->SetRange(-32768, 32767, PinRawZero);
    SpanField()->SetRange(-10000, 10000, 327.68);
    FilterTimeField()->SetRange(0, 1000, 0);
    SetUnitText(QStringLiteral("Hz"));
    ApplyFieldDefaults();
}

// ---- TIOAot ------------------------------------------------------------------------

TIOAot::TIOAot(TIOs* owner, const QString& caption, const QString& objectName, qint32 address)
    : TIOAnalogue(owner, caption, objectName, address)
{
    // Negative because an output adds Zero to the raw value before applying Span, so raw 8192
    // gives 0. The Span is likewise the reciprocal of an input's 2048.
    ZeroField()->SetRange(-32768, 32767, -8192);
    SpanField()->SetRange(-10000, 10000, 1.0 / 2048);
    FFailSafeTime = AddPointField<TFieldInteger>(QStringLiteral("FailSafeTime"), QStringLiteral("FailSafeTime"));
    FFailSafeTime->SetRange(0, 65535, 120);
    FFailSafeTime->SetUnitText(QStringLiteral("s"));
    FFailSafeValue = AddPointField<TFieldDouble>(QStringLiteral("FailSafeValue"), QStringLiteral("FailSafeValue"));
    FFailSafeValue->SetRange(0, 25, 1.0);
    // No scaling section for outputs.
    SetEditFlags((GetEditFlags() & ~quint16(0x00CC)) | ioeFailSafeTime | ioeFailSafeValue);
    // Switches ScaleRaw and ComputeZeroSpan to the output direction; the Zero and Span defaults
    // above fit that direction only.
    SetOutputScaling(true);
    SetListDataItemClass(N8ViewClasses().AnalogueOutputRow);
    ApplyFieldDefaults();
}

qint32 TIOAot::GetFailSafeTime() const
{
    return FFailSafeTime->GetValue();
}

void TIOAot::SetFailSafeTime(qint32 seconds)
{
    FFailSafeTime->SetValue(seconds);
}

double TIOAot::GetFailSafeValue() const
{
    return FFailSafeValue->GetValue();
}

void TIOAot::SetFailSafeValue(double value)
{
    FFailSafeValue->SetValue(value);
}

TIntRange TIOAot::GetFailSafeTimeLimits() const
{
    return RangeOf(FFailSafeTime);
}

TFloatRange TIOAot::GetFailSafeValueLimits() const
{
    return RangeOf(FFailSafeValue);
}

QString TIOAot::GetFailSafeTimeUnitText() const
{
    return FFailSafeTime->GetUnitText();
}
