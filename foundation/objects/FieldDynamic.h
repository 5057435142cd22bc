// Typed fields: one named, typed value of a model object with its default,
// its limits, the element names under which it is stored in the project
// database XML, the tag under which it is stored in a unit configuration XML,
// the lowest configuration version that carries it, and hooks through which
// its owner validates, maps or supplies values.
//
// A field is owned by the model object that created it (TObjectBase::NewField)
// and listed in that object's field list. Views show fields and never own
// them; an edit in a view comes back through SetFromEditor or
// SetValueFromEditor, which validate, store, save and notify every observer but
// the editing view.
//
// Text forms. Configuration texts are read with TXMLBase::GetCDataOrText,
// database texts with TXMLBase::GetNodeText:
//   integer   config: leading digit run (with its minus sign) of the trimmed
//             text ("0" when none), no range check; database: trimmed text,
//             the default when it is no integer or lies outside the range
//   boolean   config: TRUE, T, 1, -1 / FALSE, F, 0 exactly as written, anything
//             else keeps the value; database: the same upper-cased, anything
//             else gives the default; written "1" / "0"
//   double    stored-number text ('.' decimal) both ways; a bad text raises
//   string    plain, or (HexEncoded, database only) four hex digits per UTF-16
//             character; ansi strings two hex digits per byte
//   IP        dotted text both ways; a bad text raises
//
// The database and configuration bindings fill LoadFromDatabaseNode,
// SaveToDatabaseNode, LoadFromDatabaseElement, SaveToDatabaseElement,
// LoadConfiguration, WriteToConfiguration and AppendConfigValue (in
// DatabaseBinding.cpp and ConfigurationBinding.cpp).
#pragma once

#include "foundation/core/Exceptions.h"
#include "foundation/core/Globals.h"
#include "foundation/objects/ObjectBasic.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class TXMLCellValue;

class TFieldDynamic : public TObjectBasic
{
    struct TExtras;

public:
    // Validates a text entered for the field; raises to refuse it.
    using TValidateEvent = std::function<void(TFieldDynamic* sender, QString& text)>;
    // Takes over storing an edited text (the field then neither saves nor notifies).
    using TSetValueEvent = std::function<void(TFieldDynamic* sender, const QString& text)>;
    // String fields: replaces the text written to the configuration XML.
    using TConfigTextEvent = std::function<void(TFieldDynamic* sender, const QString& text, QString& output)>;
    // Called before the value is written to the configuration XML, so that the
    // owner can refresh it.
    using TBeforeWriteEvent = std::function<void(TFieldDynamic* sender)>;

    // The field is not added to any list: its owner adds it to its field list
    // and sets element names, tags, paths, limits and hooks afterwards.
    TFieldDynamic(IObjectInterface* owner, const QString& name);
    // A field with the given owner that is what the prototype is: its name,
    // settings, flags, limits, default and value (TObjectBase::NewField with
    // a setup makes fields so). It shares the prototype's settings as
    // UseSettings shares them. Each field class with members of its own
    // copies them in its own constructor of this form.
    TFieldDynamic(const TFieldDynamic& prototype, IObjectInterface* owner)
        : TObjectBasic(prototype, owner), FFlags(prototype.FFlags), FMinConfigVersion(prototype.FMinConfigVersion),
          FExtras(HoldExtras(prototype.FExtras.get())), FFieldName(prototype.FFieldName)
    {}
    ~TFieldDynamic() override;

    // A field class whose members of its own are plain values (nothing
    // counted, owned or pointing into the object) names itself here, so that
    // a field of exactly that class copied from a prototype without own
    // parts (CopiesAsBytes) may take the prototype's bytes as they are
    // instead of running its copy constructor. Derived classes that do not
    // name themselves are copied member by member.
    using TCopiedAsBytes = TFieldDynamic;
    template <class TField>
    static constexpr bool CopiedAsBytes = std::is_same_v<typename TField::TCopiedAsBytes, TField>;
    // Whether a copy of this field holds exactly what its bytes hold, but
    // for its owner and its mark in the owner's field memory: no parts of
    // its own, and settings that are shared for good (never counted) or
    // none.
    bool CopiesAsBytes() const { return !HasOwnParts() && (!FExtras || FExtras->ForGood); }

    const QString& GetFieldName() const { return FFieldName.Text(); }
    // A field keeps the object's own tag (the row writer reads the tag
    // without this call).
    QString GetXMLTagName() const final { return TObjectBasic::GetXMLTagName(); }
    // The caption, or the field name when the caption is empty.
    QString GetCaption() const;
    void SetCaption(const QString& caption);

    const QString& GetIDElementName() const { return FExtras ? FExtras->IDElementName : NoText(); }
    void SetIDElementName(const QString& name);
    bool HasIDText() const { return FExtras && !FExtras->IDText.isEmpty(); }

    qint32 GetMinConfigVersion() const { return FMinConfigVersion; }
    void SetMinConfigVersion(qint32 version) { FMinConfigVersion = version; }
    bool GetHexEncoded() const { return FFlags.HexEncoded; }
    void SetHexEncoded(bool hex) { FFlags.HexEncoded = hex; }
    bool GetInConfig() const { return FFlags.InConfig; }
    void SetInConfig(bool inConfig) { FFlags.InConfig = inConfig; }
    bool GetInDatabase() const { return FFlags.InDatabase; }
    void SetInDatabase(bool inDatabase) { FFlags.InDatabase = inDatabase; }
    bool GetUseCData() const { return FFlags.UseCData; }
    void SetUseCData(bool useCData) { FFlags.UseCData = useCData; }
    bool GetValueInValChild() const { return FFlags.ValueInValChild; }
    void SetValueInValChild(bool inValChild) { FFlags.ValueInValChild = inValChild; }
    bool GetReadOnly() const { return FFlags.ReadOnly; }
    void SetReadOnly(bool readOnly) { FFlags.ReadOnly = readOnly; }
    bool GetWriteDefault() const { return FFlags.WriteDefault; }
    void SetWriteDefault(bool writeDefault) { FFlags.WriteDefault = writeDefault; }

    // The tag of the child that carries the value in the configuration XML
    // ("val" unless set).
    const TXMLTagDescription& GetValueTagDescription() const;
    void SetValueTagDescription(const TXMLTagDescription& description);

    void SetOnValidate(TValidateEvent handler);
    void SetOnSetValue(TSetValueEvent handler);
    void SetOnConfigText(TConfigTextEvent handler);
    void SetOnBeforeWrite(TBeforeWriteEvent handler);

    // In the configuration, and carried by the version (MinConfigVersion -1 or
    // not above the version's number).
    bool IsInConfigVersion(TConfigVersion version) const
    {
        return FFlags.InConfig && (FMinConfigVersion == -1 || version.VersionNumber >= FMinConfigVersion);
    }
    // The trimmed text cut to its leading run of digits 0-9, with a minus
    // sign in front of them; "0" when the run is empty ("12ab" gives "12",
    // "-5" gives "-5", "-x" gives "0").
    static QString NumericPrefix(const QString& text);

    QString UnitText() const { return GetUnitText(); }
    virtual QString GetUnitText() const;
    virtual void SetUnitText(const QString& text);

    // Writes the value into a configuration node (a "val" child or a row
    // cell): the cell FormatConfigValue makes (nothing without a document or
    // a node).
    void WriteValueToConfig(TXMLBase* document, TXMLNode node, TConfigVersion version);
    // The value as a configuration cell holds it; here nothing. Each field
    // class says here alone what it writes: the cells of rows written as
    // text (TXMLBase::SetRowsAsText) come from here too.
    virtual void FormatConfigValue(TXMLCellValue& cell, TConfigVersion version);
    // Reads the value from a configuration node.
    virtual void ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version);
    // Reads the value from a row's cell (an element) whose text
    // (TXMLBase::CDataOrTextBytes) the row reader has found already: as
    // ReadConfigValue of the cell, which it is here. The classes that read a
    // number, a word or a text take it from the text; a class that reads
    // its value another way overrides both.
    virtual void ReadConfigCell(TXMLBase* document, TXMLNode cell, const char* text, TConfigVersion version);
    // ID-or-value store and load (binding).
    virtual void SaveToDatabaseElement(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element);
    virtual void LoadFromDatabaseElement(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element);
    // Writes the value as the text of a database element.
    virtual void WriteDatabaseValue(TXMLBase* document, TXMLNode element);
    // For a field list's save over an element whose children are its fields'
    // elements, as a save into an empty element adds them: when `child`, the
    // child at the field's place, is the element the field saves into there
    // (named exactly so, nothing in it but its text), writes the field into
    // it and answers true; false otherwise, and for a field stored under a
    // parent path. Here false: each class that writes its value as the
    // element's text answers, and a class that saves itself another way must
    // answer for itself (binding).
    virtual bool SaveToDatabaseChild(TXMLBase* document, TXMLNode child);
    // The text of a value element as UTF-8, with a 0 after it (in Room, or
    // lying elsewhere for good).
    struct TStoredText
    {
        const char* Data = nullptr;
        std::size_t Length = 0;
        char Room[16];
    };
    // For a field list's save over its fields' elements: the text that
    // SaveToDatabaseChild writes into the field's value element, when that
    // is all it writes (the list then checks the element as it would);
    // false where the field saves itself another way, and here. A class
    // that overrides SaveToDatabaseChild answers for itself here too.
    virtual bool StoredValueText(TStoredText& text) const;
    // Reads the value from the text of a database element.
    virtual void ReadDatabaseValue(TXMLBase* document, TXMLNode element);
    // Sets the value to the default; whether it changed.
    virtual bool ResetToDefault();
    // Sets the default value; each field class runs it when it is constructed.
    virtual void InitDefaults();
    // Appends one value cell to a table row (binding).
    void AppendConfigValue(TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version, TXMLNode& cell);
    // Runs OnValidate when set; may change the text.
    virtual void Validate(QString& text);
    // A text entered in a view; here only validated.
    virtual void SetFromEditor(IObjectInterface* editor, const QString& text);

    // The settings fields made alike carry (hooks, caption, ID element name,
    // value tag, unit text, default ID text): taken from one field once it is set up and given to the
    // fields made after it, which then share them instead of each holding a
    // copy. A field that changes one of its settings, or its ID text, takes
    // its own copy first. Shared hooks find their object through the sender.
    class TSettings
    {
    public:
        TSettings() = default;
        TSettings(const TSettings& other);
        TSettings& operator=(const TSettings& other);
        ~TSettings();
        explicit operator bool() const { return FExtras != nullptr; }

    private:
        friend class TFieldDynamic;
        TExtras* FExtras = nullptr;
    };
    TSettings GetSettings() const;
    // The field's settings become those given; its ID text stays its own.
    void UseSettings(const TSettings& settings);

    // The value as it stands, and the value put back (no modification mark,
    // nobody told): what a TFieldValueLog keeps and restores.
    struct TSavedValue
    {
        qint64 Number = 0;
        double Real = 0;
        QString Text;
        QString IDText;
    };
    virtual void SaveValue(TSavedValue& saved) const;
    virtual void RestoreValue(const TSavedValue& saved);

    // After a value was set from a view: when the owner is a TObjectBase, the
    // owner writes itself to the database and its document is saved (once),
    // then the field's observers and those of every TObjectBase owner up the
    // chain learn of the change, all but the editing view.
    void CommitEdit(IObjectInterface* editor);

    // Step `index` of the configuration parent path; the message names the field.
    TXMLTagDescription GetXMLConfigParentNodeDescAtIndex(int index) const override;

    // Binding.
    void LoadFromDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element) override;
    // LoadFromDatabaseNode for a field list's load (which sets the default
    // of a field that refuses its stored text): false, with the element found
    // or added and nothing else done, where LoadFromDatabaseNode would raise
    // for the text. Here LoadFromDatabaseNode itself (true): a class that can
    // tell without raising answers here.
    virtual bool LoadFromDatabaseNodeUnlessRefused(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element);
    // For a field of a class that keeps this LoadFromDatabaseNode: loads as
    // that does when `child` is what it finds, the first child element of
    // `node` named as the field's element in any case, which the caller has
    // found already. False, with nothing done, when the field finds its
    // element another way (under a parent path, or through an index of the
    // children in use) or the child has another name.
    bool LoadFromFoundDatabaseElement(TXMLBase* document, TXMLNode node, TXMLNode child, TXMLNode& element);
    void SaveToDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element) override;
    void LoadConfiguration(TXMLBase* document, TXMLNode node, TXMLNode& ownNode, bool deep,
                           TConfigVersion version) override;
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;

protected:
    // Before the value changes: the value log open on this thread keeps it
    // (nothing to do, inline, while none is open).
    void NoteValueChange();

    struct THooks
    {
        TValidateEvent OnValidate;
        TSetValueEvent OnSetValue;
        TConfigTextEvent OnConfigText;
        TBeforeWriteEvent OnBeforeWrite;
        std::function<qint32(TFieldDynamic* sender, qint32 value)> OnMapValue;
        std::function<quint32(const QString& id)> OnIPAddressIDLookup;
    };
    // Hooks are rare: they live apart and only when one is set.
    const THooks* Hooks() const { return FExtras ? FExtras->Hooks.get() : nullptr; }
    THooks& MutableHooks();
    // Calls OnBeforeWrite when set.
    void BeforeWrite();

    // The ID text as stored (ID fields).
    const QString& StoredIDText() const { return FExtras ? FExtras->IDText : NoText(); }
    // Stores the ID text, marking the document modified when it differs.
    void StoreIDText(const QString& text);
    // Stores the ID text without a modification mark (database loads).
    void AssignIDText(const QString& text);
    // The unit text of the classes that have one, kept with the settings.
    const QString& StoredUnitText() const { return FExtras ? FExtras->UnitText : NoText(); }
    void StoreUnitText(const QString& text);
    // The default ID text of ID fields, kept with the settings.
    const QString& StoredDefaultIDText() const { return FExtras ? FExtras->DefaultIDText : NoText(); }
    void StoreDefaultIDText(const QString& text);

    friend class TFieldListDynamic;

private:
    // NoteValueChange with a log open.
    void KeepValue();

    // What few fields carry, made on first use (fields are made by the
    // thousand, most with a name, an element name and a value alone), and
    // shared by fields that share their settings (TSettings).
    struct TExtras
    {
        TExtras() = default;
        // A copy of the settings and the ID text, not shared.
        TExtras(const TExtras& other);
        TExtras& operator=(const TExtras&) = delete;
        // The fields and settings that hold these extras.
        std::atomic<int> Holders{1};
        // Held by a description's prototype for the rest of the program:
        // never freed and never counted (set before any other field can
        // hold them).
        bool ForGood = false;
        // Shared by copies too (a field with its own ID text keeps the hooks
        // of the settings it took); copied when one of them changes a hook.
        std::shared_ptr<THooks> Hooks;
        QString Caption;
        // Integer fields: the unit their value is given in.
        QString UnitText;
        // ID fields: the ID text a reset gives.
        QString DefaultIDText;
        QString IDText;
        QString IDElementName;
        // Nil: "val".
        std::unique_ptr<TXMLTagDescription> ValueTagDescription;
    };
    struct TExtrasRelease
    {
        void operator()(TExtras* extras) const;
    };
    // The field's own extras (copied first when they are shared).
    TExtras& MutableExtras();
    // The extras held once more (nil stays nil); answers them.
    static TExtras* HoldExtras(TExtras* extras)
    {
        if (extras && !extras->ForGood)
            extras->Holders.fetch_add(1, std::memory_order_relaxed);
        return extras;
    }
    // The field's settings become its own, kept for the rest of the program
    // (a description's prototype: TObjectBase).
    void KeepSettingsForGood();
    // Whether ending the field has anything to release beyond what its
    // class's own members hold: an entry in the registry, or anything a copy
    // could not take as bytes (parts of its own, settings not kept for good).
    bool HoldsPartsToRelease() const { return !InFieldMemory() || !CopiesAsBytes(); }
    friend class TObjectBase;
    static const QString& NoText();

    // The flags first, one bit each: they fill the space the base leaves at
    // its end, and a copy takes them at once.
    struct TFlags
    {
        bool HexEncoded : 1;
        bool InConfig : 1;
        bool InDatabase : 1;
        bool UseCData : 1;
        bool ValueInValChild : 1;
        bool ReadOnly : 1;
        bool WriteDefault : 1;
    };
    TFlags FFlags{false, true, true, false, true, false, false};
    qint32 FMinConfigVersion = -1;
    std::unique_ptr<TExtras, TExtrasRelease> FExtras;
    TSharedName FFieldName;
};

// Whether a field of exactly this class may end without its destructor
// running: the members its class adds to TFieldDynamic need none (numbers,
// flags, ranges). A field NewField made of such a class, holding nothing to
// release besides (TFieldDynamic::HoldsPartsToRelease), is dropped with its
// owner's field memory. Each class says so for itself alone: a class
// derived from one never inherits it, so one that adds a text or anything
// it owns is destroyed.
template <class TField> inline constexpr bool FieldEndsWithoutDestructor = false;

// Keeps the values of the fields that change while it is open on this
// thread, so that an operation that fails part-way can put them back (a unit
// that reads a document it cannot read to the end stays as it was). Fields of
// objects made while the log is paused (new list items, read whole or freed
// whole) are not kept. A log opened inside another hands what it kept to the
// outer one when it closes without Undo.
class TFieldValueLog
{
public:
    TFieldValueLog();
    ~TFieldValueLog();
    TFieldValueLog(const TFieldValueLog&) = delete;
    TFieldValueLog& operator=(const TFieldValueLog&) = delete;

    // Puts back every kept value, the latest change first, into the fields
    // still alive; the log then keeps nothing.
    void Undo();
    int KeptCount() const { return int(FKept.size()); }

    // While one lives, the open log keeps nothing (on this thread).
    class TPause
    {
    public:
        TPause();
        ~TPause();
        TPause(const TPause&) = delete;
        TPause& operator=(const TPause&) = delete;

    private:
        TFieldValueLog* FPaused;
    };

private:
    friend class TFieldDynamic;
    struct TKept
    {
        TFieldDynamic* Field;
        TFieldDynamic::TSavedValue Value;
    };
    // The log open on this thread, if any.
    static inline thread_local TFieldValueLog* FCurrent = nullptr;
    std::vector<TKept> FKept;
    TFieldValueLog* FOuter;
};

inline void TFieldDynamic::NoteValueChange()
{
    if (TFieldValueLog::FCurrent)
        KeepValue();
}

// A 32-bit signed value with a range, a unit text and a map applied when the
// value is written to the configuration.
class TFieldInteger : public TFieldDynamic
{
public:
    using TCopiedAsBytes = TFieldInteger;
    using TMapValueEvent = std::function<qint32(TFieldDynamic* sender, qint32 value)>;

    TFieldInteger(IObjectInterface* owner, const QString& name);
    TFieldInteger(const TFieldInteger& prototype, IObjectInterface* owner)
        : TFieldDynamic(prototype, owner), FValue(prototype.FValue), FRange(prototype.FRange)
    {}

    qint32 GetValue() const { return FValue; }
    // Stores the value (no range check), marking the document modified when it
    // changes.
    void SetValue(qint32 value)
    {
        if (value != FValue)
            NoteValueChange();
        MarkModified(value != FValue);
        FValue = value;
    }
    const TIntRange& GetRange() const { return FRange; }
    void SetRange(qint32 minimum, qint32 maximum, qint32 defaultValue);
    void SetRange(const TIntRange& range) { FRange = range; }
    qint32 GetDefault() const { return FRange.Default; }
    void SetOnMapValue(TMapValueEvent handler);
    // OnMapValue of the value when set, else the value.
    qint32 MapValue(qint32 value);
    // A value entered in a view: SetValue, then CommitEdit.
    void SetValueFromEditor(IObjectInterface* editor, qint32 value);

    // Kept with the settings (most integers have none).
    QString GetUnitText() const override;
    void SetUnitText(const QString& text) override;

    // Below the minimum: the default unmapped; with WriteDefault: the mapped
    // default; else the mapped value. A value above the maximum is written
    // unchanged.
    void FormatConfigValue(TXMLCellValue& cell, TConfigVersion version) override;
    void ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version) override;
    void ReadConfigCell(TXMLBase* document, TXMLNode cell, const char* text, TConfigVersion version) override;
    void WriteDatabaseValue(TXMLBase* document, TXMLNode element) final;
    bool SaveToDatabaseChild(TXMLBase* document, TXMLNode child) override;
    bool StoredValueText(TStoredText& text) const override;
    void ReadDatabaseValue(TXMLBase* document, TXMLNode element) override;
    bool ResetToDefault() override;
    void SaveValue(TSavedValue& saved) const override;
    void RestoreValue(const TSavedValue& saved) override;

private:
    qint32 FValue = 0;
    TIntRange FRange;
};
template <> inline constexpr bool FieldEndsWithoutDestructor<TFieldInteger> = true;

// An 8-bit unsigned value; of its range only the default is used.
class TFieldByte : public TFieldDynamic
{
public:
    using TCopiedAsBytes = TFieldByte;
    TFieldByte(IObjectInterface* owner, const QString& name);
    TFieldByte(const TFieldByte& prototype, IObjectInterface* owner)
        : TFieldDynamic(prototype, owner), FValue(prototype.FValue), FRange(prototype.FRange)
    {}

    quint8 GetValue() const { return FValue; }
    void SetValue(quint8 value);
    const TIntRange& GetRange() const { return FRange; }
    void SetRange(qint32 minimum, qint32 maximum, qint32 defaultValue);

    void FormatConfigValue(TXMLCellValue& cell, TConfigVersion version) override;
    void ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version) override;
    void ReadConfigCell(TXMLBase* document, TXMLNode cell, const char* text, TConfigVersion version) override;
    void WriteDatabaseValue(TXMLBase* document, TXMLNode element) final;
    bool SaveToDatabaseChild(TXMLBase* document, TXMLNode child) override;
    bool StoredValueText(TStoredText& text) const override;
    // A text that is no integer raises EConvertError.
    void ReadDatabaseValue(TXMLBase* document, TXMLNode element) override;
    bool ResetToDefault() override;
    void SaveValue(TSavedValue& saved) const override;
    void RestoreValue(const TSavedValue& saved) override;

private:
    quint8 FValue = 0;
    TIntRange FRange;
};
template <> inline constexpr bool FieldEndsWithoutDestructor<TFieldByte> = true;

class TFieldBoolean : public TFieldDynamic
{
public:
    using TCopiedAsBytes = TFieldBoolean;
    TFieldBoolean(IObjectInterface* owner, const QString& name);
    TFieldBoolean(const TFieldBoolean& prototype, IObjectInterface* owner)
        : TFieldDynamic(prototype, owner), FValue(prototype.FValue), FDefault(prototype.FDefault)
    {}

    bool GetValue() const { return FValue; }
    void SetValue(bool value);
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool value) { FDefault = value; }

    void FormatConfigValue(TXMLCellValue& cell, TConfigVersion version) override;
    void ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version) override;
    void ReadConfigCell(TXMLBase* document, TXMLNode cell, const char* text, TConfigVersion version) override;
    void WriteDatabaseValue(TXMLBase* document, TXMLNode element) final;
    bool SaveToDatabaseChild(TXMLBase* document, TXMLNode child) override;
    bool StoredValueText(TStoredText& text) const override;
    void ReadDatabaseValue(TXMLBase* document, TXMLNode element) override;
    // Assigns the default directly (no modification mark).
    bool ResetToDefault() override;
    void SaveValue(TSavedValue& saved) const override;
    void RestoreValue(const TSavedValue& saved) override;

private:
    bool FValue = false;
    bool FDefault = false;
};
template <> inline constexpr bool FieldEndsWithoutDestructor<TFieldBoolean> = true;

class TFieldDouble : public TFieldDynamic
{
public:
    using TCopiedAsBytes = TFieldDouble;
    TFieldDouble(IObjectInterface* owner, const QString& name);
    TFieldDouble(const TFieldDouble& prototype, IObjectInterface* owner)
        : TFieldDynamic(prototype, owner), FValue(prototype.FValue), FRange(prototype.FRange)
    {}

    double GetValue() const { return FValue; }
    void SetValue(double value);
    const TFloatRange& GetRange() const { return FRange; }
    void SetRange(double minimum, double maximum, double defaultValue);
    void SetRange(const TFloatRange& range) { FRange = range; }
    double GetDefault() const { return FRange.Default; }

    void FormatConfigValue(TXMLCellValue& cell, TConfigVersion version) override;
    // A text that is no number raises EConvertError (both readers); the range
    // is not applied.
    void ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version) override;
    void WriteDatabaseValue(TXMLBase* document, TXMLNode element) final;
    bool SaveToDatabaseChild(TXMLBase* document, TXMLNode child) override;
    void ReadDatabaseValue(TXMLBase* document, TXMLNode element) override;
    // Assigns the default directly (no modification mark).
    bool ResetToDefault() override;
    void SaveValue(TSavedValue& saved) const override;
    void RestoreValue(const TSavedValue& saved) override;

private:
    double FValue = 0;
    TFloatRange FRange;
};
template <> inline constexpr bool FieldEndsWithoutDestructor<TFieldDouble> = true;

// String fields show themselves with the frame class the views register as
// "TFrame_ViewFieldString" (none until then).
extern const QString StringFieldFrameClassName;

// What the two text fields share: a text with a default and length limits.
class TFieldStringBase : public TFieldDynamic
{
public:
    TFieldStringBase(IObjectInterface* owner, const QString& name);
    // The frame class is the one registered now, as for a field made anew.
    TFieldStringBase(const TFieldStringBase& prototype, IObjectInterface* owner);

    const QString& GetValue() const { return FValue; }
    void SetValue(const QString& value);
    const QString& GetDefault() const { return FDefault; }
    void SetDefault(const QString& value) { FDefault = value; }
    qint32 GetMinLength() const { return FMinLength; }
    qint32 GetMaxLength() const { return FMaxLength; }
    // Both 0 (the start): no check.
    void SetLengthLimits(qint32 minLength, qint32 maxLength);
    bool GetExpandLineFeedsOnRead() const { return FExpandLineFeedsOnRead; }
    void SetExpandLineFeedsOnRead(bool expand) { FExpandLineFeedsOnRead = expand; }

    // OnValidate alone decides when set; else, with MaxLength > 0, MinLength
    // >= 0 and MaxLength >= MinLength, a text outside the limits raises
    // EStringFieldLength ("<caption>: Minimum length is n" / "...: Maximum
    // length is n").
    void Validate(QString& text) override;

    void ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version) override;
    void ReadConfigCell(TXMLBase* document, TXMLNode cell, const char* text, TConfigVersion version) override;
    // HexEncoded: the hex form; else the text.
    void WriteDatabaseValue(TXMLBase* document, TXMLNode element) final;
    bool SaveToDatabaseChild(TXMLBase* document, TXMLNode child) override;
    // HexEncoded: the decoded hex form (a text that is no hex form is taken
    // unchanged); else the text; then line feeds expanded when asked.
    void ReadDatabaseValue(TXMLBase* document, TXMLNode element) override;
    // Assigns the default directly (no modification mark).
    bool ResetToDefault() override;
    void SaveValue(TSavedValue& saved) const override;
    void RestoreValue(const TSavedValue& saved) override;

protected:
    // The hex form of a value, and the value of a hex form (false when the
    // text is no hex form).
    virtual QString EncodeHex(const QString& value) const = 0;
    virtual bool DecodeHex(const QString& text, QString& value) const = 0;
    // Validate, then OnSetValue when set; false when OnSetValue took the text.
    bool ValidateForEdit(const QString& text);
    // The text as a CDATA section (UseCData) or a text.
    void FormatConfigText(TXMLCellValue& cell, const QString& text) const;
    // The frame class registered for text fields when the field was made.
    const TFrameViewClass* InitialFrameClass() const override;

private:
    const TFrameViewClass* FFrameClassAtMaking;
    QString FValue;
    QString FDefault;
    qint32 FMinLength = 0;
    qint32 FMaxLength = 0;
    bool FExpandLineFeedsOnRead = false;
};

// A text; hex-encoded as four hex digits per UTF-16 character.
class TFieldString : public TFieldStringBase
{
public:
    TFieldString(IObjectInterface* owner, const QString& name);
    TFieldString(const TFieldString& prototype, IObjectInterface* owner) : TFieldStringBase(prototype, owner) {}

    // Validate; then OnSetValue when set, else SetValue and CommitEdit.
    void SetFromEditor(IObjectInterface* editor, const QString& text) override;
    // OnBeforeWrite; the value, replaced by OnConfigText when set.
    void FormatConfigValue(TXMLCellValue& cell, TConfigVersion version) override;

protected:
    QString EncodeHex(const QString& value) const override;
    bool DecodeHex(const QString& text, QString& value) const override;
};

// A text stored as bytes: hex-encoded as two digits per byte (each character
// one byte, Latin-1), and written to the configuration without OnConfigText.
class TFieldAnsiString : public TFieldStringBase
{
public:
    TFieldAnsiString(IObjectInterface* owner, const QString& name);
    TFieldAnsiString(const TFieldAnsiString& prototype, IObjectInterface* owner) : TFieldStringBase(prototype, owner) {}

    // Validate; then OnSetValue when set; else, only when the owner is a
    // TObjectBase, SetValue, the owner writes itself and its file (once), and
    // the field's own observers (not the owners') learn of it.
    void SetFromEditor(IObjectInterface* editor, const QString& text) override;
    // OnBeforeWrite; the value.
    void FormatConfigValue(TXMLCellValue& cell, TConfigVersion version) override;

protected:
    QString EncodeHex(const QString& value) const override;
    bool DecodeHex(const QString& text, QString& value) const override;
};

// An IPv4 address, first octet in the most significant byte.
class TFieldIPAddress : public TFieldDynamic
{
public:
    using TCopiedAsBytes = TFieldIPAddress;
    TFieldIPAddress(IObjectInterface* owner, const QString& name);
    TFieldIPAddress(const TFieldIPAddress& prototype, IObjectInterface* owner)
        : TFieldDynamic(prototype, owner), FValue(prototype.FValue), FDefault(prototype.FDefault)
    {}

    quint32 GetValue() const { return FValue; }
    void SetValue(quint32 value);
    quint32 GetDefault() const { return FDefault; }
    void SetDefault(quint32 value) { FDefault = value; }

    // 192.168.1.123.
    void InitDefaults() override;
    void FormatConfigValue(TXMLCellValue& cell, TConfigVersion version) override;
    // A text that is no dotted address raises.
    void ReadConfigValue(TXMLBase* document, TXMLNode node, TConfigVersion version) override;
    void WriteDatabaseValue(TXMLBase* document, TXMLNode element) final;
    bool SaveToDatabaseChild(TXMLBase* document, TXMLNode child) override;
    // A text that is no dotted address raises.
    void ReadDatabaseValue(TXMLBase* document, TXMLNode element) override;
    // A text that is no dotted address answers false, without raising.
    bool LoadFromDatabaseNodeUnlessRefused(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element) override;
    bool ResetToDefault() override;
    void SaveValue(TSavedValue& saved) const override;
    void RestoreValue(const TSavedValue& saved) override;

private:
    // The address the text of a database element gives; false for a text
    // ReadDatabaseValue refuses.
    static bool ReadDatabaseAddress(TXMLNode element, quint32& address);

    quint32 FValue = 0;
    quint32 FDefault = 0;
};
template <> inline constexpr bool FieldEndsWithoutDestructor<TFieldIPAddress> = true;

class TFieldIPAddressMask : public TFieldIPAddress
{
public:
    TFieldIPAddressMask(IObjectInterface* owner, const QString& name);
    TFieldIPAddressMask(const TFieldIPAddressMask& prototype, IObjectInterface* owner)
        : TFieldIPAddress(prototype, owner)
    {}
    // 255.255.255.0.
    void InitDefaults() override;
};
template <> inline constexpr bool FieldEndsWithoutDestructor<TFieldIPAddressMask> = true;

// An IP address that may instead refer to an ID, resolved when it is written.
class TFieldIPAddressID : public TFieldIPAddress
{
public:
    using TIPAddressIDLookupEvent = std::function<quint32(const QString& id)>;

    TFieldIPAddressID(IObjectInterface* owner, const QString& name);
    TFieldIPAddressID(const TFieldIPAddressID& prototype, IObjectInterface* owner) : TFieldIPAddress(prototype, owner)
    {}

    const QString& GetIDText() const { return StoredIDText(); }
    void SetIDText(const QString& text) { StoreIDText(text); }
    void SetOnIPAddressIDLookup(TIPAddressIDLookupEvent handler);

    // With an ID: the dotted address OnIPAddressIDLookup gives for it (raises
    // Exception when the lookup is not set); without: the own address.
    void FormatConfigValue(TXMLCellValue& cell, TConfigVersion version) override;
    // ID element or value element (binding).
    void LoadFromDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element) override;
    // This class's LoadFromDatabaseNode (true).
    bool LoadFromDatabaseNodeUnlessRefused(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element) override;
    void SaveToDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element) override;
    // The ID element or the value element, as SaveToDatabaseNode stores it.
    bool SaveToDatabaseChild(TXMLBase* document, TXMLNode child) override;
};
template <> inline constexpr bool FieldEndsWithoutDestructor<TFieldIPAddressID> = true;

// An integer that may instead hold an ID text.
class TFieldIntegerID : public TFieldInteger
{
public:
    using TCopiedAsBytes = TFieldIntegerID;
    TFieldIntegerID(IObjectInterface* owner, const QString& name);
    TFieldIntegerID(const TFieldIntegerID& prototype, IObjectInterface* owner) : TFieldInteger(prototype, owner) {}

    virtual void SetIDText(const QString& text);
    virtual QString GetIDText() const;
    // Kept with the settings (most have none).
    const QString& GetDefaultIDText() const { return StoredDefaultIDText(); }
    void SetDefaultIDText(const QString& text) { StoreDefaultIDText(text); }

    // The decimal value: no hook, no range, no map.
    void FormatConfigValue(TXMLCellValue& cell, TConfigVersion version) override;
    // The value to its default and the ID text to the default ID text.
    bool ResetToDefault() override;
    // ID element or value element (binding).
    void LoadFromDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element) override;
    void SaveToDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element) override;
    // The ID element or the value element, as SaveToDatabaseNode stores it.
    bool SaveToDatabaseChild(TXMLBase* document, TXMLNode child) override;
    bool StoredValueText(TStoredText& text) const override;
};
template <> inline constexpr bool FieldEndsWithoutDestructor<TFieldIntegerID> = true;

// The form of unit references: "#" and a number, an ID text, or none (-1).
class TFieldIntegerHashID : public TFieldIntegerID
{
public:
    using TCopiedAsBytes = TFieldIntegerHashID;
    TFieldIntegerHashID(IObjectInterface* owner, const QString& name);
    TFieldIntegerHashID(const TFieldIntegerHashID& prototype, IObjectInterface* owner)
        : TFieldIntegerID(prototype, owner), FLowestNumber(prototype.FLowestNumber)
    {}

    qint32 GetLowestNumber() const { return FLowestNumber; }
    void SetLowestNumber(qint32 number) { FLowestNumber = number; }

    // Empty text or "-1": value -1, no ID; "#n": value n, no ID (a non-number
    // after "#" raises EConvertError and changes nothing but the modification
    // mark); any other text: value -1 and the text as ID.
    void SetIDText(const QString& text) override;
    // SetIDText of "#" and the number, without making the text.
    void SetIDNumber(qint32 number);
    // The ID when set; else empty below LowestNumber; else "#" and the value.
    QString GetIDText() const override;

    // The mapped value; below the minimum the default.
    void FormatConfigValue(TXMLCellValue& cell, TConfigVersion version) override;
    // As an integer in range, except that a stored -1 (what an empty
    // reference stores) reads back as no reference.
    void ReadDatabaseValue(TXMLBase* document, TXMLNode element) override;
    // Only the ID text goes back to the default ID text (an empty one gives -1).
    bool ResetToDefault() override;

private:
    // Whether GetIDText gives `text`.
    bool IDTextIs(const QString& text) const;

    qint32 FLowestNumber = 0;
};
template <> inline constexpr bool FieldEndsWithoutDestructor<TFieldIntegerHashID> = true;
