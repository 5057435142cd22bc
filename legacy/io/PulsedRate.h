// Pulse-rate inputs and sensitivities.
//
// A pulse input n can be read as a count and, where the unit type offers it
// ("Pin_n_Rate" of its settings section), as a rate: TPulsedInputRate keeps
// the rate scale in the PulsedIn row it shares with the count of the same
// input, and owns the sensitivity of the rate.
//
// TSensitivity is the change sensitivity of an analogue-style input (an
// analogue input, battery voltage or solar input, or a pulse rate): a
// percentage of a 16-bit full scale (32768 is 100 %), kept in the sensitiv
// table under the stored I/O name (AIN1, PINRATE2). The driver libraries
// take the sensitivities of analogue inputs (kind 1) and pulse rates (kind
// 2); the supply inputs' sensitivities are kept in the project only.
// TSenitivityPerentage (so spelled) is the sensitivity of register-
// programmed units' analogue inputs, from 0.1 %.
#pragma once

#include "legacy/io/InputOutput.h"

class TSensitivity : public TObjectBasic
{
public:
    static constexpr qint32 FullScaleValue = 32768;

    // A new one writes its row with "3"; a loaded one finds it (a missing
    // row is reported, and marked on an analogue or rate owner).
    TSensitivity(bool newUnit, int number, TIOType type, const QString& unitID, TInputOutput* owner);
    ~TSensitivity() override;

    const QString& GetRowID() const { return FRowID; }
    const QString& GetUnitID() const { return FUnitID; }
    const QString& GetIOKey() const { return FIOKey; }
    const QString& GetValue() const { return FValue; }
    double GetMinimum() const { return FMinimum; }
    double GetMaximum() const { return FMaximum; }
    int GetNumber() const { return FNumber; }
    TIOType GetIOType() const { return FIOType; }
    // The analogue or rate input that owns it; nil otherwise.
    TInputOutput* GetOwner() const { return FOwner; }
    const QString& GetUnits() const { return FUnits; }

    // Stores the value as the row keeps it whole (FitDecimalText) and writes
    // the row when it differs.
    void SetValue(const QString& text);
    void CopyToUnit(const QString& unitID);
    void CopyFromUnit(const QString& unitID);
    void DeleteRecord();

    virtual void AddListItem(ILegacyListView& view);
    // A row with the value and units ("Not Set" for "-1"); its index.
    int AddListItemBase(ILegacyListView& view);
    // Valid when minimum <= value <= maximum; the value is then snapped to
    // the raw grid and written with two decimals. Limits with two decimals.
    virtual bool CheckValue(QString& value, QString& maximum, QString& minimum);

    // Through the driver for the kinds it takes (1 analogue input, 2 pulse
    // rate); kept in the project alone for other inputs (true, no call).
    bool Program(ILegacyDriver* driver);
    bool Load(ILegacyDriver* driver);
    void CheckCompile() {}

    // The value as the report shows it: "na" for "-1".
    QString ReportText() const;

protected:
    void SetLimits(double minimum, double maximum)
    {
        FMinimum = minimum;
        FMaximum = maximum;
    }

private:
    // The driver's sensitivity kind; 0 when the driver takes none.
    int DriverKind() const;
    void WriteRow();

    QString FRowID;
    QString FUnitID;
    QString FIOKey;
    QString FValue = QStringLiteral("-1");
    double FMinimum = 0;
    double FMaximum = 100;
    int FNumber;
    TIOType FIOType;
    TInputOutput* FOwner = nullptr;
    QString FUnits = QStringLiteral("%");
};

class TSenitivityPerentage : public TSensitivity
{
public:
    TSenitivityPerentage(bool newUnit, int number, TIOType type, const QString& unitID, TInputOutput* owner);
    // The owner's caption and picture.
    void AddListItem(ILegacyListView& view) override;
};

// raw / 32768 x 100, at most 100, with two decimals.
QString SensitivityRawToPercentText(quint16 raw);
// round(value / 100 x full scale) of the text limited to minimum..maximum;
// the default for a text that is no number.
quint16 SensitivityPercentTextToRaw(const QString& text, qint32 fullScale = TSensitivity::FullScaleValue,
                                    double minimum = 0, double maximum = 100, double defaultValue = 3);

class TPulsedInputRate : public TInputOutput
{
public:
    TPulsedInputRate(TInputOutputs* list, int number);
    ~TPulsedInputRate() override;

    // The rate of pulse input n, sharing the count's row.
    static std::unique_ptr<TPulsedInputRate> New(TInputOutputs* list, const QString& rowID, int number, bool newUnit);
    void Create(bool newUnit, const QString& rowID);
    void CreateWithAddress(const TIOAddressArgs& args, const QString& rowID);

    const QString& GetRowID() const { return FRowID; }
    const QString& GetNumberText() const { return FNumberText; }
    const QString& GetRateScale() const { return FRateScale; }
    bool IsRateEnabled() const { return FRateEnabled; }
    // Stores the scale as the row keeps it whole (FitDecimalText) and writes
    // it when it differs.
    void SetRateScale(const QString& text);

    // Mode 1 adds the rate scale column.
    void AddToListView(ILegacyListView& view, int mode);

    bool GetPulsedRateValue(QString& value, QString& maximum, QString& minimum) override;
    // The update time and sensitivity, and the rate scale of that unit's
    // row of the input.
    void CopyFromUnit(const QString& unitID) override;
    void DeleteRecords() override;
    bool Program(ILegacyDriver* driver) override;
    bool Load(ILegacyDriver* driver) override;
    TIOStageTexts StageTexts() const override;
    void AddToStaticReport(ILegacyStaticReport& report) override;
    void GetUpdateTimeRowLook(QString& caption, int& image) const override;

private:
    void CreateRow(bool newUnit, const QString& rowID);

    QString FRowID;
    QString FUnitID;
    QString FNumberText;
    QString FRateScale = QStringLiteral("-1");
    bool FRateEnabled = false;
    float FRateMaximum = 0;
    float FRateMinimum = 0;
};
