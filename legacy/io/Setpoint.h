// Set points: one-bit inputs (SETPOINT, SETPOINTOFF) that a unit derives
// from a measured value with a high and a low threshold.
//
// TSetpoint serves units programmed through a driver library: the two
// thresholds (decimal texts, "-1" when not set) with their units live in the
// project's Setpoint table. On a unit type with separate off points the
// SETPOINTOFF object is a companion that only carries the off half: it shows
// no row and programs only its update time. It shares the set point's
// Setpoint row (the row of the unit and number) and writes none of its own.
//
// TSetPointScripted and its four subclasses serve the units whose set points
// are two 16-bit registers the program writes itself; the unit classes of
// that family give them their register numbers and the register link.
#pragma once

#include "legacy/io/InputOutput.h"

class TSetpoint : public TInputOutput
{
public:
    TSetpoint(TInputOutputs* list, TIOType type, int number);

    static std::unique_ptr<TSetpoint> New(TInputOutputs* list, TIOType type, int number, bool newUnit);
    // The caption from "SetPoint_" n; volts ("V", 7.5 and 5.8 when new) for a
    // caption naming "Battery" or "Supply", else "%" with 70 and 30.
    void Create(bool newUnit);
    // Register-programmed units: "%" from 0 to 100, the class's defaults.
    virtual void CreateWithAddress(const TIOAddressArgs& args);

    virtual QString GetLowSetpoint() const { return FLow; }
    virtual QString GetHighSetpoint() const { return FHigh; }
    virtual QString GetUnits() const { return FUnits; }
    virtual double DefaultLowSetpoint() const { return 30; }
    virtual double DefaultHighSetpoint() const { return 70; }
    // A default value as a new unit stores it (CreateWithAddress).
    virtual QString DefaultSetpointText(double value) const;
    // A value in the form CheckValue gives it: two decimals.
    static QString CheckedSetpointText(double value);
    // Mode 1 adds the low and high values.
    virtual void AddToListView(ILegacyListView& view, int mode);
    // The set-point dialog on this set point; its modal result.
    virtual int EditDialog(bool multiple);

    const QString& GetRowID() const { return FRowID; }
    const QString& GetNumberText() const { return FNumberText; }
    bool IsCompanion() const { return FCompanion; }
    bool IsVolts() const { return FVolts; }
    double GetMinimum() const { return FMinimum; }
    double GetMaximum() const { return FMaximum; }
    // Scripted set points are not looked up by number.
    virtual bool IsScripted() const { return false; }

    // Each stores the value as the row keeps it whole (FitDecimalText) and
    // writes the row when it differs; the off half of a set point writes no
    // row.
    void SetHighSetpoint(const QString& text);
    void SetLowSetpoint(const QString& text);

    // The row index; -1 for a companion.
    int AddSetpointListItem(ILegacyListView& view, int mode);
    // The same without the "Not Set" form.
    int AddValueListItem(ILegacyListView& view, int mode);
    // Valid when minimum <= value <= maximum; the value is then given with
    // two decimals as the row keeps it whole. The limits as general text.
    bool CheckValue(QString& value, QString& maximum, QString& minimum) const;

    bool GetSetPointValue(QString& value, QString& maximum, QString& minimum) override;
    void DeleteRecords() override;
    void CopyToUnit(const QString& unitID) override;
    void CopyFromUnit(const QString& unitID) override;
    bool Program(ILegacyDriver* driver) override;
    bool Load(ILegacyDriver* driver) override;
    TIOStageTexts StageTexts() const override;
    void AddToStaticReport(ILegacyStaticReport& report) override;
    // A high value below the low one, or a value that is no number.
    void CheckCompile() override;
    void GetUpdateTimeRowLook(QString& caption, int& image) const override;

protected:
    void SetUnitsAndRange(const QString& units, double minimum, double maximum)
    {
        FUnits = units;
        FMinimum = minimum;
        FMaximum = maximum;
    }
    void FindRow();
    void WriteRow();
    // The update time of a SETPOINTOFF point makes the object a companion.
    void ApplyCompanionRule();
    QString ReportUpdateText() const;
    QString OnOffSuffix() const;

private:
    int AddListRow(ILegacyListView& view, int mode, bool notSetForm);

    QString FRowID;
    QString FUnitID;
    QString FNumberText;
    QString FHigh = QStringLiteral("-1");
    QString FLow = QStringLiteral("-1");
    bool FCompanion = false;
    bool FVolts = false;
    QString FUnits = QStringLiteral("%");
    double FMinimum = 0;
    double FMaximum = 100;
};

class TSetPointScripted : public TSetpoint
{
public:
    TSetPointScripted(TInputOutputs* list, TIOType type, int number);

    // CreateWithAddress keeping the script index.
    void CreateScripted(const TIOAddressArgs& args, quint8 scriptIndex);
    virtual quint8 GetScriptIndex() const { return FScriptIndex; }

    quint16 GetLowRegister() const { return FLowRegister; }
    quint16 GetHighRegister() const { return FHighRegister; }
    void SetRegisters(quint16 lowRegister, quint16 highRegister)
    {
        FLowRegister = lowRegister;
        FHighRegister = highRegister;
    }

    // The high byte of the value to the register and the low byte to the
    // next one, each with "WE". Registers above 4094 are refused: their
    // second byte would need a fourth address digit.
    virtual bool WriteSetpointRegister(int reg, quint16 value);
    // Both values as numbers; false when either is none.
    virtual bool GetSetpointValues(double& low, double& high) const;
    // low <= high, both within minimum..maximum.
    virtual bool ValidateSetpoints(double high, double low) const;
    virtual quint16 ValueToRaw(double value) const;
    virtual double RawToValue(quint16 raw) const;
    // Both values from raw words, with five decimals.
    void SetFromRaw(quint16 lowRaw, quint16 highRaw);

    bool IsScripted() const override { return true; }
    bool HasUpdateTime() const override { return false; }
    // The values checked, scaled and written to the two registers; no message.
    bool Program(ILegacyDriver* driver) override;
    void AddToStaticReport(ILegacyStaticReport& report) override;

protected:
    // One byte to a register of the unit through the outside serial
    // library (address as three hex digits, data as two); the unit classes
    // that own such set points provide it. False here: no link.
    virtual bool WriteCharSpace(const QString& address, const QString& data, const QString& command);
    // The rotary-switch classes report "In Table" instead of their values.
    virtual bool ReportsInTable() const { return false; }

private:
    quint16 FLowRegister = 0;
    quint16 FHighRegister = 0;
    quint8 FScriptIndex = 0;
};

// The four scripted set points differ in their units, range, defaults,
// picture and report values.
class TScriptedSetpointKind : public TSetPointScripted
{
public:
    void CreateWithAddress(const TIOAddressArgs& args) override;
    double DefaultLowSetpoint() const override { return FKind.DefaultLow; }
    double DefaultHighSetpoint() const override { return FKind.DefaultHigh; }
    void AddToListView(ILegacyListView& view, int mode) override;

protected:
    struct TKind
    {
        QString Units;
        double Minimum;
        double Maximum;
        double DefaultLow;
        double DefaultHigh;
        int Image;
        // The values are listed without the "Not Set" form.
        bool PlainValues;
    };
    TScriptedSetpointKind(TInputOutputs* list, TIOType type, int number, const TKind& kind);

private:
    TKind FKind;
};

// "º" followed by "C".
QString DegreesCelsiusText();

class TSetPointCurrentLoopRotarySwitch : public TScriptedSetpointKind
{
public:
    TSetPointCurrentLoopRotarySwitch(TInputOutputs* list, TIOType type, int number);

protected:
    bool ReportsInTable() const override { return true; }
};

class TSetPointThermocoupleRotarySwitch : public TScriptedSetpointKind
{
public:
    TSetPointThermocoupleRotarySwitch(TInputOutputs* list, TIOType type, int number);

protected:
    bool ReportsInTable() const override { return true; }
};

class TSetPointUnitTemp : public TScriptedSetpointKind
{
public:
    TSetPointUnitTemp(TInputOutputs* list, TIOType type, int number);
};

class TSetPointBatteryLow : public TScriptedSetpointKind
{
public:
    TSetPointBatteryLow(TInputOutputs* list, TIOType type, int number);
};
