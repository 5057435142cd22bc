/*
 * Implements the typed fields of an object: each holds one value and moves it between an XML
 * database element, an XML configuration cell and an editor. Caption, unit, ID texts and hooks sit
 * apart in a counted block that fields share, so a setter first gets its own copy through
 * MutableExtras. Setters call NoteValueChange while the old value still stands. KeepValue puts
 * such a value into the innermost TFieldValueLog, whose Undo restores it. An edit is validated,
 * set, saved to the database and the document file, and then shown to the views; if setting or
 * saving raises, the old value returns.
 */
#include "foundation/objects/FieldDynamic.h"

#include "foundation/xml/XMLRowText.h"

#include "foundation/objects/ObjectBase.h"
#include "foundation/objects/ObjectChange.h"
#include "foundation/objects/ViewFactories.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"
#include "foundation/text/Utilities.h"

#include <charconv>

namespace {

// The text of a configuration value: the first CDATA section, else the first
// text node, else empty.
QString ConfigText(TXMLNode node)
{
    return TXMLBase::GetCDataOrText(node);
}

// TextToInt(NumericPrefix(text)) of a configuration value's text (its first
// CDATA section, else its first text node), read straight from its bytes
// when those up to the end of the number are plain ASCII and the number has
// at most nine digits (no overflow, no raise); false for any other text,
// which the general reader then takes. What follows the number cannot
// change it.
Q_ALWAYS_INLINE bool ReadPlainConfigInteger(const char* text, qint32& value)
{
    // Leading white space as QString::trimmed takes it from ASCII text.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    // Example: "-12 mm" sets negative, reads 1 and then 12, stops at the space and gives -12.
    const bool negative = *text == '-';
    if (negative)
        ++text;
    const char* const first = text;
    // Unsigned: a run too long to take wraps before it is refused.
    quint32 magnitude = 0;
    // One comparison ends the run for every non-digit: a character below '0' wraps to a huge
    // unsigned number, and one above '9' gives 10 or more.
    for (unsigned digit = unsigned(*text) - '0'; digit < 10; digit = unsigned(*++text) - '0')
        magnitude = magnitude * 10 + digit;
    const auto digits = text - first;
    // Nine digits reach at most 999999999, which fits qint32, so a magnitude that wrapped is never
    // used. Leading zeros count as digits too: ten of them go to the general reader.
    if (digits > 9)
        return false;
    // Without a digit, a character outside ASCII here may be white space
    // that the general reader trims, or a digit it takes.
    if (digits == 0 && (static_cast<unsigned char>(*text) & 0x80))
        return false;
    // Without digits the magnitude is 0, also after a lone minus, which matches the "0" that
    // NumericPrefix returns for such text.
    value = negative ? -qint32(magnitude) : qint32(magnitude);
    return true;
}

// TextToInt(NumericPrefix(text)) of the node's text: the general reader.
Q_NEVER_INLINE Q_DECL_COLD_FUNCTION qint32 ReadAnyConfigInteger(TXMLNode node)
{
    return TextToInt(TFieldDynamic::NumericPrefix(ConfigText(node)));
}

// The same for a node and its text (TXMLBase::CDataOrTextBytes).
Q_ALWAYS_INLINE qint32 ReadConfigInteger(TXMLNode node, const char* text)
{
    qint32 value = 0;
    if (ReadPlainConfigInteger(text, value))
        return value;
    return ReadAnyConfigInteger(node);
}

// Whether the text consists of whole groups of hex digits: 4 digits for each UTF-16 unit, 2 for
// each byte. Six digits pass for 2 but not for 4. An empty text passes and decodes to nothing.
bool IsHexText(const QString& text, int digitsPerUnit)
{
    if (text.size() % digitsPerUnit != 0)
        return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

} // namespace

// ---- TFieldDynamic ---------------------------------------------------------------

TFieldDynamic::TFieldDynamic(IObjectInterface* owner, const QString& name) : TObjectBasic(owner), FFieldName(name)
{
    SetTrackChanges(true);
}

TFieldDynamic::~TFieldDynamic() = default;

// Copies the settings for a new holder. The hooks stay shared between both blocks until
// MutableHooks separates them, while the tag description is duplicated because a unique_ptr has
// one owner. Holders and ForGood are not taken over: the copy starts with their initial values, so
// a copy of a permanent block is an ordinary counted one.
TFieldDynamic::TExtras::TExtras(const TExtras& other)
    : Hooks(other.Hooks), Caption(other.Caption), UnitText(other.UnitText), DefaultIDText(other.DefaultIDText),
      IDText(other.IDText), IDElementName(other.IDElementName),
      ValueTagDescription(other.ValueTagDescription ? std::make_unique<TXMLTagDescription>(*other.ValueTagDescription)
                                                    : nullptr)
{}

// Gives up one hold. The holder that takes the count from 1 to 0 deletes the block, and
// acquire-release order makes the other holders' earlier accesses complete before that. Blocks
// marked ForGood are not counted down and stay for the life of the program.
void TFieldDynamic::TExtrasRelease::operator()(TExtras* extras) const
{
    if (extras && !extras->ForGood && extras->Holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete extras;
}

// The gate for every write to the settings (copy on write). A field without extras gets a new
// block, and one whose block is permanent or has other holders gets a copy; otherwise its own
// block is written in place. Writing through FExtras directly would change the other fields that
// share it. The reference holds until the extras are next replaced.
TFieldDynamic::TExtras& TFieldDynamic::MutableExtras()
{
    if (!FExtras) {
        FExtras.reset(new TExtras);
        NoteOwnPart();
    } else if (FExtras->ForGood || FExtras->Holders.load(std::memory_order_acquire) > 1) {
        FExtras.reset(new TExtras(*FExtras));
        NoteOwnPart();
    }
    return *FExtras;
}

// Moves the settings into a block that is no longer counted or freed. Later setters still work,
// because MutableExtras copies a ForGood block before it is written.
void TFieldDynamic::KeepSettingsForGood()
{
    if (!FExtras)
        return;
    auto* kept = new TExtras(*FExtras);
    kept->ForGood = true;
    FExtras.reset(kept);
}

TFieldDynamic::TSettings::TSettings(const TSettings& other) : FExtras(HoldExtras(other.FExtras)) {}

// Copy and swap: the hold on the new block is taken first, and the old block is released when the
// local copy goes. Assigning settings to themselves therefore cannot free the block in between.
TFieldDynamic::TSettings& TFieldDynamic::TSettings::operator=(const TSettings& other)
{
    TSettings copy(other);
    std::swap(FExtras, copy.FExtras);
    return *this;
}

// FExtras is a plain pointer here, so the hold has to be given up by hand. The release accepts
// null, as empty settings have no block.
TFieldDynamic::TSettings::~TSettings()
{
    TExtrasRelease()(FExtras);
}

// Hands out the settings for other fields to use. The ID text belongs to one field's value, so a
// block that carries one is copied and cleared of it; a block without one is shared as it is.
TFieldDynamic::TSettings TFieldDynamic::GetSettings() const
{
    TSettings settings;
    if (!FExtras)
        return settings;
    // Settings are shared without an ID text.
    settings.FExtras = FExtras->IDText.isNull() ? HoldExtras(FExtras.get()) : new TExtras(*FExtras);
    // Only a block made just above may be written. The field's own block has to stay as it is,
    // since other fields may hold it.
    if (settings.FExtras != FExtras.get())
        settings.FExtras->IDText = QString();
    return settings;
}

// Takes over shared settings but keeps this field's own ID text, which is part of its value. Using
// the block already in place does nothing.
void TFieldDynamic::UseSettings(const TSettings& settings)
{
    if (settings.FExtras == FExtras.get())
        return;
    // A copy rather than a reference: the reset below may free the block that holds the stored
    // text.
    const QString idText = StoredIDText();
    FExtras.reset(HoldExtras(settings.FExtras));
    if (FExtras && !FExtras->ForGood)
        NoteOwnPart();
    // Without an ID text the block stays shared. Putting one back makes MutableExtras split off a
    // copy for this field.
    if (!idText.isNull())
        MutableExtras().IDText = idText;
}

const QString& TFieldDynamic::NoText()
{
    // Never destroyed: fields that outlive static destruction still read it.
    static const auto* none = new QString;
    return *none;
}

// An empty caption counts as none, and the field name stands in for it.
QString TFieldDynamic::GetCaption() const
{
    return FExtras && !FExtras->Caption.isEmpty() ? FExtras->Caption : GetFieldName();
}

void TFieldDynamic::SetCaption(const QString& caption)
{
    MutableExtras().Caption = caption;
}

void TFieldDynamic::SetIDElementName(const QString& name)
{
    MutableExtras().IDElementName = name;
}

// Falls back to the common ValTagDescription. A description of the field's own lies inside the
// extras, so do not keep the reference beyond the next change of settings.
const TXMLTagDescription& TFieldDynamic::GetValueTagDescription() const
{
    return FExtras && FExtras->ValueTagDescription ? *FExtras->ValueTagDescription : ValTagDescription;
}

void TFieldDynamic::SetValueTagDescription(const TXMLTagDescription& description)
{
    MutableExtras().ValueTagDescription = std::make_unique<TXMLTagDescription>(description);
}

void TFieldDynamic::StoreUnitText(const QString& text)
{
    const QString& stored = StoredUnitText();
    // The same text (null as null): shared settings stay shared.
    if (text == stored && text.isNull() == stored.isNull())
        return;
    MutableExtras().UnitText = text;
}

void TFieldDynamic::StoreDefaultIDText(const QString& text)
{
    // Qt compares a null text equal to an empty one, so the null state is checked as well.
    // Otherwise a change from null to empty would be lost.
    const QString& stored = StoredDefaultIDText();
    if (text == stored && text.isNull() == stored.isNull())
        return;
    MutableExtras().DefaultIDText = text;
}

void TFieldDynamic::AssignIDText(const QString& text)
{
    const QString& stored = StoredIDText();
    // The same text (null as null): shared extras stay shared.
    if (text == stored && text.isNull() == stored.isNull())
        return;
    if (!FExtras && text.isNull())
        return;
    // Called before the write, while the old ID text still stands. A change between null and empty
    // is stored but not noted, because the two texts compare equal.
    if (text != stored)
        NoteValueChange();
    MutableExtras().IDText = text;
}

// ---- Value log -------------------------------------------------------------------

TFieldValueLog::TFieldValueLog() : FOuter(FCurrent)
{
    // Logs nest like a stack: the newest one receives the kept values and remembers the one it
    // replaced. They must go in the reverse order of their making, or FCurrent would point to a
    // log that is gone.
    FCurrent = this;
}

// Hands the entries to the enclosing log, behind those it already has, so that an outer Undo also
// covers what was changed in here. After an Undo there are none left to hand over.
TFieldValueLog::~TFieldValueLog()
{
    FCurrent = FOuter;
    if (FOuter)
        FOuter->FKept.insert(FOuter->FKept.end(), std::make_move_iterator(FKept.begin()),
                             std::make_move_iterator(FKept.end()));
}

// Puts the kept values back, newest first, so that the oldest value of a field wins. For changes 1
// to 2 to 3 the log keeps 1 and 2; it restores 2 and then 1. The entries are taken out first, so a
// second Undo does nothing. Fields that are no longer valid objects are skipped.
void TFieldValueLog::Undo()
{
    std::vector<TKept> kept;
    kept.swap(FKept);
    // Putting the values back changes them again: that is not kept.
    TPause pause;
    for (auto at = kept.rbegin(); at != kept.rend(); ++at)
        if (TObjectBasic::IsValidObject(at->Field))
            at->Field->RestoreValue(at->Value);
}

// No log is current while a pause lives. Its destructor brings back the log that was current
// before.
TFieldValueLog::TPause::TPause() : FPaused(FCurrent)
{
    FCurrent = nullptr;
}

TFieldValueLog::TPause::~TPause()
{
    FCurrent = FPaused;
}

// Adds the present value to the current log. It needs a current log, which it does not check for,
// and has to run before the value is overwritten. SaveValue fills in the part that belongs to the
// field's type.
void TFieldDynamic::KeepValue()
{
    TFieldValueLog::TKept kept{this, {}};
    SaveValue(kept.Value);
    TFieldValueLog::FCurrent->FKept.push_back(std::move(kept));
}

// The part common to every field. An override calls this first and then adds its own value as
// Number, Real or Text; RestoreValue has to read the same member back.
void TFieldDynamic::SaveValue(TSavedValue& saved) const
{
    saved.IDText = StoredIDText();
}

// Writes the ID text straight into the extras, without NoteValueChange or MarkModified, which the
// storing methods use. An unchanged text leaves shared extras shared.
void TFieldDynamic::RestoreValue(const TSavedValue& saved)
{
    const QString& stored = StoredIDText();
    if (saved.IDText == stored && saved.IDText.isNull() == stored.isNull())
        return;
    if (FExtras || !saved.IDText.isNull())
        MutableExtras().IDText = saved.IDText;
}

// Copy on write in two steps, as extras and hooks are shared separately. If two fields share one
// block, MutableExtras first copies the block, which leaves both copies pointing at the same hooks
// with a use count of 2. Then the hooks are copied too, so that the new handler reaches this field
// alone.
TFieldDynamic::THooks& TFieldDynamic::MutableHooks()
{
    TExtras& extras = MutableExtras();
    if (!extras.Hooks)
        extras.Hooks = std::make_shared<THooks>();
    else if (extras.Hooks.use_count() > 1)
        extras.Hooks = std::make_shared<THooks>(*extras.Hooks);
    return *extras.Hooks;
}

void TFieldDynamic::SetOnValidate(TValidateEvent handler)
{
    MutableHooks().OnValidate = std::move(handler);
}

void TFieldDynamic::SetOnSetValue(TSetValueEvent handler)
{
    MutableHooks().OnSetValue = std::move(handler);
}

void TFieldDynamic::SetOnConfigText(TConfigTextEvent handler)
{
    MutableHooks().OnConfigText = std::move(handler);
}

void TFieldDynamic::SetOnBeforeWrite(TBeforeWriteEvent handler)
{
    MutableHooks().OnBeforeWrite = std::move(handler);
}

void TFieldDynamic::BeforeWrite()
{
    const THooks* hooks = Hooks();
    if (hooks && hooks->OnBeforeWrite)
        hooks->OnBeforeWrite(this);
}

void TFieldDynamic::StoreIDText(const QString& text)
{
    // The comparison has to come before AssignIDText, which replaces the text it compares with.
    MarkModified(text != StoredIDText());
    AssignIDText(text);
}

// Cuts the leading number out of a text: " -12 mm" is trimmed, the minus sets sign to 1, the
// digits take length to 3, and the result is "-12". Without a digit, as in "mm" or a lone "-", it
// returns "0", so the conversion that follows has a number to read.
QString TFieldDynamic::NumericPrefix(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A leading minus belongs to the number: the unit files carry -1 for
    // "none" and negative scaling offsets.
    const qsizetype sign = trimmed.startsWith(u'-') ? 1 : 0;
    qsizetype length = sign;
    while (length < trimmed.size() && trimmed.at(length) >= u'0' && trimmed.at(length) <= u'9')
        ++length;
    return length == sign ? QStringLiteral("0") : trimmed.left(length);
}

QString TFieldDynamic::GetUnitText() const
{
    return QString();
}

void TFieldDynamic::SetUnitText(const QString&) {}

// The writing is split in two: FormatConfigValue, which the field types override, fills a cell,
// and the cell is then written to the node. Without a document or a node nothing happens, and no
// hook runs either.
void TFieldDynamic::WriteValueToConfig(TXMLBase* document, TXMLNode node, TConfigVersion version)
{
    if (!document || IsNilNode(node))
        return;
    TXMLCellValue cell;
    FormatConfigValue(cell, version);
    cell.WriteTo(node);
}

void TFieldDynamic::FormatConfigValue(TXMLCellValue&, TConfigVersion) {}

void TFieldDynamic::ReadConfigValue(TXMLBase*, TXMLNode, TConfigVersion) {}

// By default the ready text is ignored and the value is read from the node. Types that can use the
// bytes override this and let ReadConfigValue fetch the text and come here, so a type has to
// supply at least one of the two.
void TFieldDynamic::ReadConfigCell(TXMLBase* document, TXMLNode cell, const char*, TConfigVersion version)
{
    ReadConfigValue(document, cell, version);
}

void TFieldDynamic::WriteDatabaseValue(TXMLBase*, TXMLNode) {}

void TFieldDynamic::ReadDatabaseValue(TXMLBase*, TXMLNode) {}

// Returns whether the value changed. The base class has no value to reset.
bool TFieldDynamic::ResetToDefault()
{
    return false;
}

void TFieldDynamic::InitDefaults() {}

// Has no result: a text is refused by raising an exception, which ends the edit before anything is
// set.
void TFieldDynamic::Validate(QString& text)
{
    const THooks* hooks = Hooks();
    if (hooks && hooks->OnValidate)
        hooks->OnValidate(this, text);
}

// The base class checks a copy of the text and sets nothing. Types that can be edited as text
// override this.
void TFieldDynamic::SetFromEditor(IObjectInterface*, const QString& text)
{
    QString checked = text;
    Validate(checked);
}

namespace {

// `set` (which sets the field's value), then the field's CommitEdit, whole
// or not at all: when either raises, the value the file still holds stays in
// force. It goes back into the field, its owner and the owner's tree, every
// view shows it again (the editing one too) and then the error goes on.
void SetAndCommitEdit(TFieldDynamic& field, IObjectInterface* editor, const std::function<void()>& set)
{
    // Has to exist before set() runs, so that Undo can go back to the state before the edit.
    TObjectChange change({AsObjectBase(field.GetOwner())});
    try {
        set();
        field.CommitEdit(editor);
    } catch (...) {
        change.Undo();
        field.Notify(&field, omValueChanged, nullptr, true);
        throw;
    }
}

} // namespace

// Saves the owner to the database, then writes the document file, and tells the views last, so
// they hear of a value once it is stored. If a step raises, neither the batch's Commit nor the
// notification is reached. A field without an owner object does nothing here, not even notify.
void TFieldDynamic::CommitEdit(IObjectInterface* editor)
{
    TObjectBase* owner = AsObjectBase(GetOwner());
    if (!owner)
        return;
    TDocumentSaveBatch batch;
    owner->SaveToDatabase(false);
    SaveDocumentFile(owner->GetDocument());
    batch.Commit();
    Notify(this, omValueChanged, editor, true);
}

// Valid indexes run from 0 to the count less one, so with a count of 0 every index raises. The
// message names the class and the field, to find the description that is wrong. An override of the
// count has to agree with the length of the path.
TXMLTagDescription TFieldDynamic::GetXMLConfigParentNodeDescAtIndex(int index) const
{
    if (index < 0 || index >= GetXMLConfigParentNodeDescCount())
        throw Exception(ClassName() + QStringLiteral(": GetXMLConfigParentNodeDescAtIndex index out of range\r\n") +
                        QStringLiteral("Field Name = '") + GetFieldName() + QStringLiteral("'"));
    return GetXMLConfigParentPath().at(index);
}

// ---- TFieldInteger ---------------------------------------------------------------

TFieldInteger::TFieldInteger(IObjectInterface* owner, const QString& name) : TFieldDynamic(owner, name) {}

// Stores the limits and the default without touching the present value. Call ResetToDefault
// afterwards if the field should start from the new default.
void TFieldInteger::SetRange(qint32 minimum, qint32 maximum, qint32 defaultValue)
{
    FRange = TIntRange{minimum, maximum, defaultValue};
}

QString TFieldInteger::GetUnitText() const
{
    return StoredUnitText();
}

void TFieldInteger::SetUnitText(const QString& text)
{
    StoreUnitText(text);
}

void TFieldInteger::SetOnMapValue(TMapValueEvent handler)
{
    MutableHooks().OnMapValue = std::move(handler);
}

// Translates a value for the configuration; the field's own value stays as it is. Without a
// handler the value maps to itself.
qint32 TFieldInteger::MapValue(qint32 value)
{
    const THooks* hooks = Hooks();
    return hooks && hooks->OnMapValue ? hooks->OnMapValue(this, value) : value;
}

void TFieldInteger::SetValueFromEditor(IObjectInterface* editor, qint32 value)
{
    SetAndCommitEdit(*this, editor, [&] { SetValue(value); });
}

void TFieldInteger::FormatConfigValue(TXMLCellValue& cell, TConfigVersion)
{
    // Without hooks (nearly every field) nothing runs before the write and
    // the value maps to itself.
    if (!Hooks()) {
        // A value below the minimum stands for "not set" and is written as the default: with
        // minimum 0 and default 5, -1 is written as 5. The maximum is not checked here.
        cell.SetInteger(FValue < FRange.Minimum || GetWriteDefault() ? FRange.Default : FValue);
        return;
    }
    // Runs before FValue is read, so a value that the handler sets is the one that gets written.
    BeforeWrite();
    qint32 written;
    // Here the default goes out unmapped, whereas the default written because of GetWriteDefault
    // passes through MapValue. With a handler that adds 1 and a default of 5, the first case
    // writes 5 and the second 6.
    if (FValue < FRange.Minimum)
        written = FRange.Default;
    else if (GetWriteDefault())
        written = MapValue(FRange.Default);
    else
        written = MapValue(FValue);
    cell.SetInteger(written);
}

void TFieldInteger::ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version)
{
    // Naming the class switches virtual dispatch off. A descendant whose ReadConfigCell forwards
    // to ReadConfigValue thus cannot end in a loop, but its override is not reached from here
    // either.
    TFieldInteger::ReadConfigCell(document, node, TXMLBase::CDataOrTextBytes(node), version);
}

void TFieldInteger::ReadConfigCell(TXMLBase*, TXMLNode cell, const char* text, TConfigVersion)
{
    SetValue(ReadConfigInteger(cell, text));
}

void TFieldInteger::WriteDatabaseValue(TXMLBase*, TXMLNode element)
{
    TXMLBase::SetNodeInteger(element, FValue);
}

// The field's range takes part in the reading, so SetRange has to come before the database is
// read.
void TFieldInteger::ReadDatabaseValue(TXMLBase*, TXMLNode element)
{
    SetValue(TXMLBase::GetNodeIntegerInRange(element, FRange));
}

bool TFieldInteger::ResetToDefault()
{
    const bool changed = FValue != FRange.Default;
    SetValue(FRange.Default);
    return changed;
}

void TFieldInteger::SaveValue(TSavedValue& saved) const
{
    TFieldDynamic::SaveValue(saved);
    saved.Number = FValue;
}

// Sets the value directly instead of through SetValue, so putting an old value back is not itself
// treated as an edit.
void TFieldInteger::RestoreValue(const TSavedValue& saved)
{
    TFieldDynamic::RestoreValue(saved);
    FValue = static_cast<qint32>(saved.Number);
}

// ---- TFieldByte ------------------------------------------------------------------

TFieldByte::TFieldByte(IObjectInterface* owner, const QString& name) : TFieldDynamic(owner, name) {}

// Note first, mark second, write last: the first two steps need the old value. MarkModified is
// called for an equal value as well and is then passed false.
void TFieldByte::SetValue(quint8 value)
{
    if (value != FValue)
        NoteValueChange();
    MarkModified(value != FValue);
    FValue = value;
}

void TFieldByte::SetRange(qint32 minimum, qint32 maximum, qint32 defaultValue)
{
    FRange = TIntRange{minimum, maximum, defaultValue};
}

void TFieldByte::FormatConfigValue(TXMLCellValue& cell, TConfigVersion)
{
    cell.SetInteger(FValue);
}

void TFieldByte::ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version)
{
    TFieldByte::ReadConfigCell(document, node, TXMLBase::CDataOrTextBytes(node), version);
}

void TFieldByte::ReadConfigCell(TXMLBase*, TXMLNode cell, const char* text, TConfigVersion)
{
    // Keeps the low eight bits instead of refusing a larger number: 300 becomes 44 and -1 becomes
    // 255.
    SetValue(static_cast<quint8>(ReadConfigInteger(cell, text) & 0xFF));
}

void TFieldByte::WriteDatabaseValue(TXMLBase*, TXMLNode element)
{
    TXMLBase::SetNodeInteger(element, FValue);
}

void TFieldByte::ReadDatabaseValue(TXMLBase*, TXMLNode element)
{
    // Unlike the configuration, the whole text goes to TextToInt without being cut by
    // NumericPrefix. The low eight bits are kept in the same way.
    SetValue(static_cast<quint8>(TextToInt(TXMLBase::GetNodeText(element)) & 0xFF));
}

// The default is a 32-bit number and may lie outside a byte. With default -1 and value 255 the
// first test sees a difference, but the masked default is 255 as well, so the comparison with the
// previous value correctly reports no change.
bool TFieldByte::ResetToDefault()
{
    if (FValue == FRange.Default)
        return false;
    const quint8 previous = FValue;
    SetValue(static_cast<quint8>(FRange.Default & 0xFF));
    return FValue != previous;
}

void TFieldByte::SaveValue(TSavedValue& saved) const
{
    TFieldDynamic::SaveValue(saved);
    saved.Number = FValue;
}

void TFieldByte::RestoreValue(const TSavedValue& saved)
{
    TFieldDynamic::RestoreValue(saved);
    FValue = static_cast<quint8>(saved.Number);
}

// ---- TFieldBoolean ---------------------------------------------------------------

TFieldBoolean::TFieldBoolean(IObjectInterface* owner, const QString& name) : TFieldDynamic(owner, name) {}

void TFieldBoolean::SetValue(bool value)
{
    if (value != FValue)
        NoteValueChange();
    MarkModified(value != FValue);
    FValue = value;
}

void TFieldBoolean::FormatConfigValue(TXMLCellValue& cell, TConfigVersion)
{
    // BeforeWrite can only do something when there are hooks, so the call is saved for fields
    // without any. It comes before FValue is read, as the handler may change the value.
    if (Hooks())
        BeforeWrite();
    cell.SetBoolean(FValue);
}

void TFieldBoolean::ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version)
{
    TFieldBoolean::ReadConfigCell(document, node, TXMLBase::CDataOrTextBytes(node), version);
}

void TFieldBoolean::ReadConfigCell(TXMLBase*, TXMLNode cell, const char* text, TConfigVersion)
{
    // A word that is no boolean keeps the value.
    SetValue(TXMLBase::ReadConfigBoolean(cell, text, FValue));
}

void TFieldBoolean::WriteDatabaseValue(TXMLBase*, TXMLNode element)
{
    TXMLBase::SetNodeBoolean(element, FValue);
}

void TFieldBoolean::ReadDatabaseValue(TXMLBase*, TXMLNode element)
{
    // An element without children (as one just added) has no text: it
    // reads as the default.
    const bool empty = IsNilNode(element.first_child()) && !TXMLBase::HasEmbeddedText(element);
    SetValue(empty ? FDefault : TXMLBase::ReadNodeBoolean(element, FDefault));
}

// Writes the value directly: NoteValueChange is called for a real change, but MarkModified, which
// SetValue calls, is not.
bool TFieldBoolean::ResetToDefault()
{
    const bool changed = FValue != FDefault;
    if (changed)
        NoteValueChange();
    FValue = FDefault;
    return changed;
}

void TFieldBoolean::SaveValue(TSavedValue& saved) const
{
    TFieldDynamic::SaveValue(saved);
    saved.Number = FValue;
}

void TFieldBoolean::RestoreValue(const TSavedValue& saved)
{
    TFieldDynamic::RestoreValue(saved);
    FValue = saved.Number != 0;
}

// ---- TFieldDouble ----------------------------------------------------------------

TFieldDouble::TFieldDouble(IObjectInterface* owner, const QString& name) : TFieldDynamic(owner, name) {}

// A NaN is unequal to everything, itself included, so setting one counts as a change each time.
void TFieldDouble::SetValue(double value)
{
    if (value != FValue)
        NoteValueChange();
    MarkModified(value != FValue);
    FValue = value;
}

void TFieldDouble::SetRange(double minimum, double maximum, double defaultValue)
{
    FRange = TFloatRange{minimum, maximum, defaultValue};
}

// Writes the default only when GetWriteDefault asks for it. Unlike the integer field it does not
// replace a value below the minimum, and no hook runs.
void TFieldDouble::FormatConfigValue(TXMLCellValue& cell, TConfigVersion)
{
    cell.SetText(FloatToStoredText(GetWriteDefault() ? FRange.Default : FValue));
}

void TFieldDouble::ReadConfigValue(TXMLBase*, TXMLNode node, TConfigVersion)
{
    SetValue(StoredTextToFloat(ConfigText(node)));
}

void TFieldDouble::WriteDatabaseValue(TXMLBase*, TXMLNode element)
{
    TXMLBase::SetNodeText(element, FloatToStoredText(FValue));
}

void TFieldDouble::ReadDatabaseValue(TXMLBase*, TXMLNode element)
{
    SetValue(StoredTextToFloat(TXMLBase::GetNodeText(element)));
}

bool TFieldDouble::ResetToDefault()
{
    const bool changed = FValue != FRange.Default;
    if (changed)
        NoteValueChange();
    FValue = FRange.Default;
    return changed;
}

void TFieldDouble::SaveValue(TSavedValue& saved) const
{
    TFieldDynamic::SaveValue(saved);
    // Kept in Real rather than Number, the member that the whole-number types use.
    saved.Real = FValue;
}

void TFieldDouble::RestoreValue(const TSavedValue& saved)
{
    TFieldDynamic::RestoreValue(saved);
    FValue = saved.Real;
}

// ---- Text fields -----------------------------------------------------------------

const QString StringFieldFrameClassName = QStringLiteral("TFrame_ViewFieldString");

namespace {
// The frame class of text fields, looked up again only when the view classes
// changed: every text field asks for it as it is made.
const TFrameViewClass* StringFieldFrameClass()
{
    struct TFound
    {
        // No real generation is expected to equal this start value, so the first call in each
        // thread does the lookup.
        quint64 Changes = ~quint64(0);
        const TFrameViewClass* Class = nullptr;
    };
    static thread_local TFound found;
    // Read before the lookup: should the classes change during it, the older number is stored and
    // the next call looks again. A class that was not found is remembered as null in the same way,
    // until the generation changes.
    const quint64 changes = ViewClasses().Generation();
    if (found.Changes != changes) {
        found.Class = FindViewClass<TFrameViewClass>(StringFieldFrameClassName);
        found.Changes = changes;
    }
    return found.Class;
}
} // namespace

TFieldStringBase::TFieldStringBase(IObjectInterface* owner, const QString& name)
    : TFieldDynamic(owner, name), FFrameClassAtMaking(StringFieldFrameClass())
{}

// Makes a field for another owner with the prototype's value, default and limits. The frame class
// is looked up again instead of copied, as the registered classes may have changed since the
// prototype was made. A new member of this class has to be added to this list, or the copy
// silently starts without it.
TFieldStringBase::TFieldStringBase(const TFieldStringBase& prototype, IObjectInterface* owner)
    : TFieldDynamic(prototype, owner), FFrameClassAtMaking(StringFieldFrameClass()), FValue(prototype.FValue),
      FDefault(prototype.FDefault), FMinLength(prototype.FMinLength), FMaxLength(prototype.FMaxLength),
      FExpandLineFeedsOnRead(prototype.FExpandLineFeedsOnRead)
{}

// The class found when the field was made; view classes registered later do not change it.
const TFrameViewClass* TFieldStringBase::InitialFrameClass() const
{
    return FFrameClassAtMaking;
}

void TFieldStringBase::SetValue(const QString& value)
{
    if (value != FValue)
        NoteValueChange();
    MarkModified(value != FValue);
    FValue = value;
}

void TFieldStringBase::SetLengthLimits(qint32 minLength, qint32 maxLength)
{
    FMinLength = minLength;
    FMaxLength = maxLength;
}

// An OnValidate handler replaces the length check altogether. Limits apply only if the maximum is
// above 0 and the minimum lies between 0 and the maximum: 2 and 8 refuse texts of 1 and of 9
// characters, while 0 and 0 or 5 and 3 check nothing. The size counts UTF-16 units.
void TFieldStringBase::Validate(QString& text)
{
    const THooks* hooks = Hooks();
    if (hooks && hooks->OnValidate) {
        hooks->OnValidate(this, text);
        return;
    }
    if (FMaxLength <= 0 || FMinLength < 0 || FMaxLength < FMinLength)
        return;
    if (text.size() < FMinLength)
        throw EStringFieldLength(GetCaption() + QStringLiteral(": Minimum length is ") + QString::number(FMinLength));
    if (text.size() > FMaxLength)
        throw EStringFieldLength(GetCaption() + QStringLiteral(": Maximum length is ") + QString::number(FMaxLength));
}

// Returns whether the caller still has to set and save the text. False means that an OnSetValue
// handler has taken the edit over. Validation works on a copy, so the handler and the caller go on
// with the text as it was entered; a refused text raises.
bool TFieldStringBase::ValidateForEdit(const QString& text)
{
    QString checked = text;
    Validate(checked);
    const THooks* hooks = Hooks();
    if (hooks && hooks->OnSetValue) {
        hooks->OnSetValue(this, text);
        return false;
    }
    return true;
}

void TFieldStringBase::FormatConfigText(TXMLCellValue& cell, const QString& text) const
{
    if (GetUseCData())
        cell.SetCData(text);
    else
        cell.SetText(text);
}

void TFieldStringBase::ReadConfigValue(TXMLBase*, TXMLNode node, TConfigVersion)
{
    SetValue(ConfigText(node));
}

void TFieldStringBase::ReadConfigCell(TXMLBase* document, TXMLNode cell, const char* text, TConfigVersion version)
{
    // A text that is there is the one ConfigText gives; without one (or an
    // empty one) ConfigText tells a missing text from an empty one.
    if (!*text) {
        ReadConfigValue(document, cell, version);
        return;
    }
    // The same steps as SetValue, written out so that the new text can be moved into the field.
    QString value = TXMLBase::TextOfValue(text);
    if (value != FValue)
        NoteValueChange();
    MarkModified(value != FValue);
    FValue = std::move(value);
}

void TFieldStringBase::WriteDatabaseValue(TXMLBase*, TXMLNode element)
{
    // How characters become hex digits is left to the descendant's EncodeHex, and its DecodeHex
    // has to be the exact reverse.
    TXMLBase::SetNodeText(element, GetHexEncoded() ? EncodeHex(FValue) : FValue);
}

void TFieldStringBase::ReadDatabaseValue(TXMLBase*, TXMLNode element)
{
    QString text = TXMLBase::GetNodeText(element);
    if (GetHexEncoded()) {
        QString decoded;
        // Text that is not valid hex is taken as it stands, so an element written without encoding
        // can still be read.
        if (DecodeHex(text, decoded))
            text = decoded;
    }
    // Has to follow the decoding, as line feeds inside hex digits cannot be recognised before.
    if (FExpandLineFeedsOnRead)
        text = ExpandLineFeeds(text);
    // As SetValue, the text moved in (no second reference to count).
    if (text != FValue)
        NoteValueChange();
    MarkModified(text != FValue);
    FValue = std::move(text);
}

bool TFieldStringBase::ResetToDefault()
{
    const bool changed = FValue != FDefault;
    if (changed)
        NoteValueChange();
    FValue = FDefault;
    return changed;
}

void TFieldStringBase::SaveValue(TSavedValue& saved) const
{
    TFieldDynamic::SaveValue(saved);
    saved.Text = FValue;
}

void TFieldStringBase::RestoreValue(const TSavedValue& saved)
{
    TFieldDynamic::RestoreValue(saved);
    FValue = saved.Text;
}

TFieldString::TFieldString(IObjectInterface* owner, const QString& name) : TFieldStringBase(owner, name) {}

void TFieldString::SetFromEditor(IObjectInterface* editor, const QString& text)
{
    // False means that the OnSetValue handler dealt with the edit, so nothing is set, saved or
    // notified here.
    if (!ValidateForEdit(text))
        return;
    SetAndCommitEdit(*this, editor, [&] { SetValue(text); });
}

void TFieldString::FormatConfigValue(TXMLCellValue& cell, TConfigVersion)
{
    BeforeWrite();
    // Fetched after BeforeWrite: a handler that sets a hook may replace the hooks block, and an
    // earlier pointer would then be stale.
    const THooks* hooks = Hooks();
    if (hooks && hooks->OnConfigText) {
        QString replaced;
        // The handler supplies the text for the configuration alone; the field keeps its value. A
        // handler that leaves the text untouched writes an empty one.
        hooks->OnConfigText(this, GetValue(), replaced);
        FormatConfigText(cell, replaced);
        return;
    }
    FormatConfigText(cell, GetValue());
}

QString TFieldString::EncodeHex(const QString& value) const
{
    return WideTextToHex(value);
}

bool TFieldString::DecodeHex(const QString& text, QString& value) const
{
    // Each UTF-16 unit takes four digits. The check comes first, so that on failure the caller's
    // value is left alone.
    if (!IsHexText(text, 4))
        return false;
    value = HexToWideText(text);
    return true;
}

TFieldAnsiString::TFieldAnsiString(IObjectInterface* owner, const QString& name) : TFieldStringBase(owner, name) {}

// Follows the same course as SetAndCommitEdit, with NotifyObservers in place of Notify. Without an
// owner object the value is not even set, whereas TFieldString sets it and merely skips the
// saving.
void TFieldAnsiString::SetFromEditor(IObjectInterface* editor, const QString& text)
{
    if (!ValidateForEdit(text))
        return;
    TObjectBase* owner = AsObjectBase(GetOwner());
    if (!owner)
        return;
    TObjectChange change({owner});
    try {
        SetValue(text);
        TDocumentSaveBatch batch;
        owner->SaveToDatabase(false);
        SaveDocumentFile(owner->GetDocument());
        batch.Commit();
    } catch (...) {
        change.Undo();
        NotifyObservers(this, omValueChanged, nullptr);
        throw;
    }
    // Stands outside the try block: by now the value is stored, and an observer that raises must
    // not cause it to be undone.
    NotifyObservers(this, omValueChanged, editor);
}

void TFieldAnsiString::FormatConfigValue(TXMLCellValue& cell, TConfigVersion)
{
    BeforeWrite();
    FormatConfigText(cell, GetValue());
}

QString TFieldAnsiString::EncodeHex(const QString& value) const
{
    // Each character becomes one byte and thus two digits, so hex-encoded values have to stay
    // within Latin-1.
    return BytesToHexText(value.toLatin1());
}

bool TFieldAnsiString::DecodeHex(const QString& text, QString& value) const
{
    if (!IsHexText(text, 2))
        return false;
    value = QString::fromLatin1(HexTextToBytes(text));
    return true;
}

// ---- IP address fields -------------------------------------------------------------

TFieldIPAddress::TFieldIPAddress(IObjectInterface* owner, const QString& name) : TFieldDynamic(owner, name)
{
    // The defaults come first, as ResetToDefault copies FDefault. The class is named because a
    // constructor does not reach the overrides of a descendant anyway; a descendant with another
    // default has to repeat both steps.
    TFieldIPAddress::InitDefaults();
    TFieldIPAddress::ResetToDefault();
}

void TFieldIPAddress::SetValue(quint32 value)
{
    if (value != FValue)
        NoteValueChange();
    MarkModified(value != FValue);
    FValue = value;
}

void TFieldIPAddress::InitDefaults()
{
    // The first number of the address is in the highest byte, the order in which
    // ParsePlainIPAddress builds it as well.
    FDefault = 0xC0A8017B; // 192.168.1.123
}

void TFieldIPAddress::FormatConfigValue(TXMLCellValue& cell, TConfigVersion)
{
    cell.SetText(IPAddressToText(FValue));
}

void TFieldIPAddress::ReadConfigValue(TXMLBase*, TXMLNode node, TConfigVersion)
{
    SetValue(TextToIPAddress(ConfigText(node)));
}

void TFieldIPAddress::WriteDatabaseValue(TXMLBase*, TXMLNode element)
{
    TXMLBase::SetNodeText(element, IPAddressToText(FValue));
}

namespace {
// A dotted address of four numbers up to 255 in plain ASCII, read straight
// from the text's bytes; false for any other text, which TextToIPAddress then
// reads (and refuses).
bool ParsePlainIPAddress(const char* text, TIPAddress& address)
{
    if (!text)
        return false;
    TIPAddress result = 0;
    for (int part = 0; part < 4; ++part) {
        // One or more digits (leading zeros allowed), the number up to 255.
        unsigned digit = static_cast<unsigned char>(*text) - unsigned('0');
        if (digit > 9)
            return false;
        unsigned number = 0;
        do {
            // Once above 255 the number stops growing, so a long run of digits cannot overflow:
            // from 255 one more 9 gives 2559, and the digits after that are merely skipped.
            if (number <= 255)
                number = number * 10 + digit;
            digit = static_cast<unsigned char>(*++text) - unsigned('0');
        } while (digit <= 9);
        if (number > 255)
            return false;
        // Shifts the earlier numbers up by one byte: 1, 2, 3 and 4 give 0x01020304.
        result = result << 8 | number;
        // A dot between the numbers, nothing after the last.
        if (*text != (part < 3 ? '.' : '\0'))
            return false;
        // After the fourth number this steps past the closing zero, but the loop ends before
        // anything is read there.
        ++text;
    }
    address = result;
    return true;
}
} // namespace

// Tries the quick byte reader first and the general parser after it, which returns 0 on success. A
// bad address gives false instead of an exception, so callers can choose how to treat it.
bool TFieldIPAddress::ReadDatabaseAddress(TXMLNode element, quint32& address)
{
    const TXMLNode text = TXMLBase::GetFirstTextChild(element);
    if (!IsNilNode(text) && ParsePlainIPAddress(text.value(), address))
        return true;
    return ParseIPAddressText(TXMLBase::GetNodeText(element), address) == 0;
}

void TFieldIPAddress::ReadDatabaseValue(TXMLBase*, TXMLNode element)
{
    TIPAddress address = 0;
    // The second conversion is there for its exception. SetValue is then not reached and the field
    // keeps its old value.
    if (!ReadDatabaseAddress(element, address))
        address = TextToIPAddress(TXMLBase::GetNodeText(element)); // raises
    SetValue(address);
}

bool TFieldIPAddress::ResetToDefault()
{
    const bool changed = FValue != FDefault;
    SetValue(FDefault);
    return changed;
}

void TFieldIPAddress::SaveValue(TSavedValue& saved) const
{
    TFieldDynamic::SaveValue(saved);
    saved.Number = FValue;
}

void TFieldIPAddress::RestoreValue(const TSavedValue& saved)
{
    TFieldDynamic::RestoreValue(saved);
    FValue = static_cast<quint32>(saved.Number);
}

TFieldIPAddressMask::TFieldIPAddressMask(IObjectInterface* owner, const QString& name) : TFieldIPAddress(owner, name)
{
    // The base constructor has already set its own default address, as it cannot reach this
    // override. Both steps are repeated so that a new field starts with the mask.
    TFieldIPAddressMask::InitDefaults();
    ResetToDefault();
}

void TFieldIPAddressMask::InitDefaults()
{
    SetDefault(0xFFFFFF00); // 255.255.255.0
}

TFieldIPAddressID::TFieldIPAddressID(IObjectInterface* owner, const QString& name) : TFieldIPAddress(owner, name) {}

void TFieldIPAddressID::SetOnIPAddressIDLookup(TIPAddressIDLookupEvent handler)
{
    MutableHooks().OnIPAddressIDLookup = std::move(handler);
}

// With an ID text the address comes from the lookup handler and the field's own value is ignored.
// The handler is then required: without one this raises instead of writing an address that may not
// belong to the ID.
void TFieldIPAddressID::FormatConfigValue(TXMLCellValue& cell, TConfigVersion version)
{
    if (!HasIDText()) {
        TFieldIPAddress::FormatConfigValue(cell, version);
        return;
    }
    const THooks* hooks = Hooks();
    if (!hooks || !hooks->OnIPAddressIDLookup)
        throw Exception(QStringLiteral("TFieldIPAddressID: OnIPAddressIDLookup not set"));
    cell.SetText(IPAddressToText(hooks->OnIPAddressIDLookup(StoredIDText())));
}

// ---- Integer ID fields ---------------------------------------------------------------

TFieldIntegerID::TFieldIntegerID(IObjectInterface* owner, const QString& name) : TFieldInteger(owner, name) {}

void TFieldIntegerID::SetIDText(const QString& text)
{
    StoreIDText(text);
}

QString TFieldIntegerID::GetIDText() const
{
    return StoredIDText();
}

// Writes the number as it is: no BeforeWrite, no mapping and no default for a low value, all of
// which the base class applies.
void TFieldIntegerID::FormatConfigValue(TXMLCellValue& cell, TConfigVersion)
{
    cell.SetInteger(GetValue());
}

// Resets the number and the ID text, which are separate here, and reports a change of either.
bool TFieldIntegerID::ResetToDefault()
{
    bool changed = TFieldInteger::ResetToDefault();
    if (const QString defaultText = GetDefaultIDText(); GetIDText() != defaultText) {
        SetIDText(defaultText);
        changed = true;
    }
    return changed;
}

TFieldIntegerHashID::TFieldIntegerHashID(IObjectInterface* owner, const QString& name) : TFieldIntegerID(owner, name)
{
    // What ResetToDefault does to a new field (no default ID text, the value
    // 0 not below the lowest number 0): no reference.
    SetValue(-1);
}

// Keeps a reference in one of three forms: a name as ID text with value -1, a number without ID
// text, or neither. "Abc" stores the text and -1, "#12" stores 12 and drops the text, and an empty
// text or "-1" clears both. GetIDText and IDTextIs rely on a number and a text not being set
// together.
void TFieldIntegerHashID::SetIDText(const QString& text)
{
    MarkModified(text != StoredIDText());
    if (text.isEmpty() || text == QStringLiteral("-1")) {
        SetValue(-1);
        AssignIDText(QString());
    } else if (text.startsWith(u'#')) {
        const qint32 number = TextToInt(text.mid(1)); // raises before anything changes
        SetValue(number);
        AssignIDText(QString());
    } else {
        SetValue(-1);
        AssignIDText(text);
    }
}

// Has the effect of SetIDText with "#" and the number, without building and parsing a QString.
void TFieldIntegerHashID::SetIDNumber(qint32 number)
{
    char text[16] = {'#'};
    // The longest result is "#-2147483648" with 12 characters, so 16 are enough. to_chars adds no
    // closing zero, which is why the length is taken from the end pointer.
    const char* end = std::to_chars(text + 1, text + sizeof text, number).ptr;
    MarkModified(StoredIDText() != QLatin1StringView(text, end - text));
    SetValue(number);
    AssignIDText(QString());
}

// The reverse of SetIDText: the name if there is one, a null text for a value below FLowestNumber,
// else for example "#12".
QString TFieldIntegerHashID::GetIDText() const
{
    if (HasIDText())
        return StoredIDText();
    if (GetValue() < FLowestNumber)
        return QString();
    // "#" and the value, made at once.
    char text[16] = {'#'};
    const char* end = std::to_chars(text + 1, text + sizeof text, GetValue()).ptr;
    return QString::fromLatin1(text, end - text);
}

void TFieldIntegerHashID::FormatConfigValue(TXMLCellValue& cell, TConfigVersion)
{
    // A value below the minimum is written as the unmapped default; other values go through
    // MapValue. Neither BeforeWrite nor GetWriteDefault plays a part here.
    cell.SetInteger(GetValue() < GetRange().Minimum ? GetRange().Default : MapValue(GetValue()));
}

namespace {
// Whether the element's text, trimmed, is "-1": read from its bytes when
// they are ASCII, else from the text.
bool StoresMinusOne(TXMLNode element)
{
    const TXMLNode text = TXMLBase::GetFirstTextChild(element);
    if (IsNilNode(text))
        return false;
    const char* bytes = text.value();
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char* at = bytes;
    while (isSpace(*at))
        ++at;
    // The second character is read only after a minus was found, so the check does not run past
    // the closing zero. " -1 " passes; "-12" fails because a 2 follows where the text should end.
    if (at[0] == '-' && at[1] == '1') {
        const char* end = at + 2;
        while (isSpace(*end))
            ++end;
        if (*end == 0)
            return true;
    }
    // A character outside ASCII may be white space that trimmed() removes, so such a text is
    // decided by the general comparison.
    for (at = bytes; *at; ++at)
        if (static_cast<unsigned char>(*at) >= 0x80)
            return TXMLBase::GetNodeText(element).trimmed() == QStringLiteral("-1");
    return false;
}
} // namespace

void TFieldIntegerHashID::ReadDatabaseValue(TXMLBase* document, TXMLNode element)
{
    // -1 stands for no reference and is taken before the range comes into play, so that it is read
    // as -1 whatever the field's limits are.
    if (StoresMinusOne(element)) {
        SetValue(-1);
        return;
    }
    TFieldIntegerID::ReadDatabaseValue(document, element);
}

// Gives the same answer as comparing GetIDText with the text, but without making a string. A
// change to one of the two methods has to be made in the other as well.
bool TFieldIntegerHashID::IDTextIs(const QString& text) const
{
    if (HasIDText())
        return StoredIDText() == text;
    if (GetValue() < FLowestNumber)
        return text.isEmpty();
    // "#" and the value, compared without making the text.
    char digits[16];
    const auto [end, failed] = std::to_chars(digits, digits + sizeof digits, GetValue());
    const qsizetype count = end - digits;
    // For 12 the count is 2 and the text must have 3 characters, "#12". The size is checked before
    // front(), which must not be called on an empty text.
    if (failed != std::errc() || text.size() != count + 1 || text.front() != u'#')
        return false;
    for (qsizetype i = 0; i < count; ++i)
        if (text[i + 1] != QLatin1Char(digits[i]))
            return false;
    return true;
}

bool TFieldIntegerHashID::ResetToDefault()
{
    // Made with every reference field: no text is built to compare.
    const QString defaultText = GetDefaultIDText();
    // Name and number form one reference here, so a single comparison covers both, and SetIDText
    // sets both. The range's default is not used, unlike in TFieldIntegerID.
    if (IDTextIs(defaultText))
        return false;
    SetIDText(defaultText);
    return true;
}
