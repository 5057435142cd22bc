// The I/O points of N8 units: digital and pulsed outputs, digital inputs,
// analogue and pulse-rate inputs and analogue outputs. Each point knows its
// register address, its default name (from the unit's register
// descriptions, else the caption it was made with) and an optional user
// name, the settings of its kind as typed fields, one row of the unit
// configuration file and its element in the project XML.
//
// Points are made only by their unit's I/O list and live as long as it.
#pragma once

#include "foundation/objects/ObjectListBase.h"
#include "project/units/IORegisterTypes.h"

class TIOs;

// Sections of the I/O edit dialog (bit set).
enum TIOEditFlag : quint16
{
    ioeDescription = 0x0001,
    ioeName = 0x0002,
    ioeScaling = 0x003C,
    ioeFailSafeTime = 0x0040,
    ioeFailSafeValue = 0x0080,
    ioeFailSafeState = 0x0100,
    ioeFilterTime = 0x0200,
    ioeSetPoint = 0x3C00,
    ioeDebounceTime = 0x4000,
    ioeUpdateTime = 0x8000,
};

class TIO : public TObjectBase, public IIORegisterOwner
{
public:
    // The owner is the I/O list (nil is allowed: then every name is unique).
    TIO(TIOs* owner, const QString& caption, const QString& objectName, qint32 address);
    ~TIO() override;

    static TIO* AsIO(TObjectBasic* object) { return dynamic_cast<TIO*>(object); }

    TIOs* GetIOs() const { return FIOs; }
    qint32 GetAddress() const { return FAddress; }
    const QString& GetCaption() const { return FCaption; }
    quint16 GetEditFlags() const { return FEditFlags; }

    virtual bool IsDigital() const = 0;
    virtual bool IsAnalogue() const = 0;
    virtual bool IsInput() const = 0;
    virtual bool IsOutput() const = 0;

    // ---- Names ----
    // The name the register descriptions give the address, else the caption.
    QString GetDefaultName() const;
    // The trimmed user name, or the default name when that is empty.
    QString GetDisplayName() const;
    const QString& GetUserName() const;
    // Exactly the default name stores an empty user name.
    void SetUserName(const QString& name);
    // True when the trimmed name may be used: empty, or unique in the list
    // (else "IO Name is not Unique"). A name longer than 30 characters raises
    // EStringFieldLength.
    bool ValidateName(const QString& name, QString& message);
    TFieldString* GetNameField() const { return FName; }

    // The unit's register descriptions; the address is looked up again when
    // their build stamp changes.
    void SetDescriptionSource(const TIODescListsRecord* source);
    int FindDescriptionIndex() const;

    // ---- Framework ----
    QString GetElementTypeName() const override;
    void BindDatabaseNode(TXMLBase* document, TXMLNode node) override;
    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;
    // Appends the point's row ("tr" of "val" cells) to the table element.
    void WriteToConfiguration(TXMLBase* document, TXMLNode table, bool deep, TConfigVersion version,
                              TXMLNode& row) override;
    void DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    void DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    // Every field back to its default without saving; reports no change.
    bool ResetItemToDefaults() override;

    // The edit dialog of the point, shown modally; 0 without one.
    int EditInDialog(QObject* owner);

protected:
    // Appends a field to the point's field list and its project element.
    template <class TField> TField* AddPointField(const QString& name, const QString& element)
    {
        TField* field = NewField<TField>(name);
        field->SetDatabaseElementName(element);
        GetFieldList()->AddField(field);
        return field;
    }
    void AddEditFlags(quint16 flags) { FEditFlags |= flags; }
    void SetEditFlags(quint16 flags) { FEditFlags = flags; }
    // Every field's value to its default.
    void ApplyFieldDefaults();

private:
    TIOs* FIOs;
    QString FCaption;
    qint32 FAddress;
    quint16 FEditFlags = ioeDescription | ioeName;
    TFieldString* FName;
    const TIODescListsRecord* FDescriptions = nullptr;
    mutable int FDescriptionIndex = -1;
    mutable int FDescriptionStamp = -1;
};

// A digital output.
class TIODot : public TIO
{
public:
    TIODot(TIOs* owner, const QString& caption, const QString& objectName, qint32 address);
    static TIODot* AsIODot(TObjectBasic* object) { return dynamic_cast<TIODot*>(object); }

    bool IsDigital() const override { return true; }
    bool IsAnalogue() const override { return false; }
    bool IsInput() const override { return false; }
    bool IsOutput() const override { return true; }

    bool GetFailSafeState() const;
    void SetFailSafeState(bool state);
    qint32 GetFailSafeTime() const;
    void SetFailSafeTime(qint32 seconds);
    TIntRange GetFailSafeTimeLimits() const;
    QString GetFailSafeTimeUnitText() const;

private:
    TFieldInteger* FFailSafeTime;
    TFieldBoolean* FFailSafeState;
};

// A pulsed output.
class TIOPot : public TIO
{
public:
    TIOPot(TIOs* owner, const QString& caption, const QString& objectName, qint32 address);
    static TIOPot* AsIOPot(TObjectBasic* object) { return dynamic_cast<TIOPot*>(object); }

    bool IsDigital() const override { return false; }
    bool IsAnalogue() const override { return true; }
    bool IsInput() const override { return false; }
    bool IsOutput() const override { return true; }

    qint32 GetUpdateTime() const;
    void SetUpdateTime(qint32 seconds);
    TIntRange GetUpdateTimeLimits() const;

private:
    TFieldInteger* FUpdateTime;
};

// A digital input.
class TIODin : public TIO
{
public:
    TIODin(TIOs* owner, const QString& caption, const QString& objectName, qint32 address);
    static TIODin* AsIODin(TObjectBasic* object) { return dynamic_cast<TIODin*>(object); }

    bool IsDigital() const override { return true; }
    bool IsAnalogue() const override { return false; }
    bool IsInput() const override { return true; }
    bool IsOutput() const override { return false; }

    double GetDebounceTime() const;
    void SetDebounceTime(double seconds);
    TFloatRange GetDebounceTimeLimits() const;

private:
    TFieldDouble* FDebounceTime;
};

// A word point scaled between raw register values (raw zero .. 49152) and
// engineering values by its Zero (offset) and Span (gain).
class TIOAnalogue : public TIO
{
public:
    static constexpr qint32 RawFullScale = 49152;

    static TIOAnalogue* AsIOAnalogue(TObjectBasic* object) { return dynamic_cast<TIOAnalogue*>(object); }

    bool IsDigital() const override { return false; }
    bool IsAnalogue() const override { return true; }

    qint32 GetZero() const;
    void SetZero(qint32 zero);
    double GetSpan() const;
    void SetSpan(double span);
    TIntRange GetZeroLimits() const;
    TFloatRange GetSpanLimits() const;
    QString GetUnitText() const { return FUnitText; }
    bool IsOutputScaling() const { return FOutputScaling; }

    // The raw value of the zero-scale point.
    virtual qint32 GetRawZero() const;
    // The engineering value of a raw value for the Zero and Span. Raises
    // EScaling when an input's Span is 0.
    double ScaleRaw(qint32 zero, double raw, double span) const;
    double RawToValue(double raw) const;
    double GetFullScaleValue() const;
    double GetZeroScaleValue() const;
    // The Zero and Span that make the raw zero read `low` and the raw full
    // scale read `high`; nothing is stored. Raises EScaling for equal values.
    void ComputeZeroSpan(double low, double high, qint32& zero, double& span) const;
    QString GetZeroScaleText() const;
    QString GetFullScaleText() const;

protected:
    TIOAnalogue(TIOs* owner, const QString& caption, const QString& objectName, qint32 address);
    void SetUnitText(const QString& text) { FUnitText = text; }
    void SetOutputScaling(bool output) { FOutputScaling = output; }
    TFieldInteger* ZeroField() const { return FZero; }
    TFieldDouble* SpanField() const { return FSpan; }

private:
    TFieldInteger* FZero;
    TFieldDouble* FSpan;
    QString FUnitText;
    bool FOutputScaling = false;
};

// An analogue input (current loop).
class TIOAin : public TIOAnalogue
{
public:
    TIOAin(TIOs* owner, const QString& caption, const QString& objectName, qint32 address);
    static TIOAin* AsIOAin(TObjectBasic* object) { return dynamic_cast<TIOAin*>(object); }

    bool IsInput() const override { return true; }
    bool IsOutput() const override { return false; }

    double GetFilterTime() const;
    void SetFilterTime(double seconds);
    double GetSetPointLow() const;
    void SetSetPointLow(double value);
    double GetSetPointHigh() const;
    void SetSetPointHigh(double value);
    bool GetSetPointInvert() const;
    void SetSetPointInvert(bool invert);
    bool GetSetpointWindow() const;
    void SetSetpointWindow(bool window);
    TFloatRange GetFilterTimeLimits() const;
    TFloatRange GetSetPointLowLimits() const;
    TFloatRange GetSetPointHighLimits() const;
    // Remembers a pair of set points; ApplySetPointDefaults sets them.
    void SetSetPointDefaults(double low, double high);
    void ApplySetPointDefaults();

protected:
    TFieldDouble* FilterTimeField() const { return FFilterTime; }

private:
    TFieldDouble* FFilterTime;
    TFieldDouble* FSetPointLow;
    TFieldDouble* FSetPointHigh;
    TFieldBoolean* FSetPointInvert;
    TFieldBoolean* FSetpointWindow;
    double FDefaultLow = 0;
    double FDefaultHigh = 0;
};

// A voltage input.
class TIOAinV : public TIOAin
{
public:
    TIOAinV(TIOs* owner, const QString& caption, const QString& objectName, qint32 address);
};

// A pulse-rate input (Hz).
class TIOPin : public TIOAin
{
public:
    static constexpr qint32 PinRawZero = 16384;

    TIOPin(TIOs* owner, const QString& caption, const QString& objectName, qint32 address);
    qint32 GetRawZero() const override { return PinRawZero; }
};

// An analogue output: the scaling runs from raw values to engineering values.
class TIOAot : public TIOAnalogue
{
public:
    TIOAot(TIOs* owner, const QString& caption, const QString& objectName, qint32 address);
    static TIOAot* AsIOAot(TObjectBasic* object) { return dynamic_cast<TIOAot*>(object); }

    bool IsInput() const override { return false; }
    bool IsOutput() const override { return true; }

    qint32 GetFailSafeTime() const;
    void SetFailSafeTime(qint32 seconds);
    double GetFailSafeValue() const;
    void SetFailSafeValue(double value);
    TIntRange GetFailSafeTimeLimits() const;
    TFloatRange GetFailSafeValueLimits() const;
    QString GetFailSafeTimeUnitText() const;

private:
    TFieldInteger* FFailSafeTime;
    TFieldDouble* FFailSafeValue;
};
