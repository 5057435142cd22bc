// Pulsed outputs and pulse counts.
//
// A pulsed output (POT) carries, besides its update time, an enable flag in
// the project's Pulsedou table. A pulse count (PINCOUNT) counts the pulses of
// a pulse input and keeps its divide-by-10 or free divider, its fast-pin and
// shaft-encoder flags and its sensitivity in the PulsedIn table, whose row
// it shares with the pulse rate of the same input; it may own an input
// paralysis time.
//
// What a pulse input n offers comes from the unit type's settings section:
// "Pin_n_Div" (it can divide by 10), "Pin_n_DivX" (it has a free divider),
// "Pin_n_HI" (it has a high word), and the type's capabilities Fast_Pins,
// Shaft_Encoder, Pin_Sensitivities, Pots_Always_Enabled and Pin_Paralysis.
#pragma once

#include "legacy/io/InputOutput.h"

class TParalysis;
class TPulsedInputsDB;
struct TPulsedInputRow;

class TPulsedOutput : public TInputOutput
{
public:
    TPulsedOutput(TInputOutputs* list, int number);

    static std::unique_ptr<TPulsedOutput> New(TInputOutputs* list, int number, bool newUnit);
    // The caption from "Pot_" n; a new output is enabled when the unit type
    // has its pulsed outputs always enabled.
    void Create(bool newUnit);
    // Register-programmed units: caption and addresses given; the row keyed
    // by the number like any other (a row an older project keyed by the
    // unit alone is taken over and keyed by the number).
    void CreateWithAddress(const TIOAddressArgs& args);

    const QString& GetRowID() const { return FRowID; }
    const QString& GetNumberText() const { return FNumberText; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool enabled);

    // Mode 1 adds the enable column ("Y" also when always enabled).
    void AddToListView(ILegacyListView& view, int mode);
    int AddOutputListItem(ILegacyListView& view, int flags) override;

    void DeleteRecords() override;
    void CopyToUnit(const QString& unitID) override;
    void CopyFromUnit(const QString& unitID) override;
    bool Program(ILegacyDriver* driver) override;
    bool Load(ILegacyDriver* driver) override;
    TIOStageTexts StageTexts() const override;
    void AddToStaticReport(ILegacyStaticReport& report) override;
    void CheckCompile() override;
    void GetUpdateTimeRowLook(QString& caption, int& image) const override;

private:
    void FindOrWriteRow(bool newUnit);
    void WriteRow();
    bool AlwaysEnabled() const;

    QString FRowID;
    QString FUnitID;
    QString FNumberText;
    bool FEnabled = false;
};

class TPulsedInputCount : public TInputOutput
{
public:
    TPulsedInputCount(TInputOutputs* list, int number);
    ~TPulsedInputCount() override;

    static std::unique_ptr<TPulsedInputCount> New(TInputOutputs* list, int number, bool newUnit);
    // The caption "Pin_" n + " Count" and the input's offers from the unit
    // type's settings; the row new or loaded (an older DIV10 of "True" reads
    // as dividing by 10).
    void Create(bool newUnit);
    // Register-programmed units: caption and addresses given, the offers
    // set by the subclass beforehand; a missing row may be made again. A
    // high word names the count PINCOUNTHI n.
    void CreateWithAddress(const TIOAddressArgs& args, bool highWord);
    virtual bool IsHigh16() const { return false; }

    const QString& GetRowID() const { return FRowID; }
    const QString& GetNumberText() const { return FNumberText; }
    bool GetDivideBy10() const { return FDivideBy10; }
    const QString& GetDivider() const { return FDivider; }
    bool GetFastPin() const { return FFastPin; }
    bool GetShaftEncoder() const { return FShaftEncoder; }
    const QString& GetSensitivity() const { return FSensitivity; }
    bool CanDivideBy10() const { return FCanDivideBy10; }
    bool HasDivider() const { return FHasDivider; }
    bool IsFastPinAllowed() const { return FFastPinAllowed; }
    bool HasHighWord() const { return FHighWord; }
    void SetOffers(bool canDivideBy10, bool hasDivider, bool highWord);
    TParalysis* GetParalysis() const { return FParalysis.get(); }

    // Each writes the row (the rate scale stays) when the value changes.
    void SetDivideBy10(bool divideBy10);
    void SetDivider(const QString& divider);
    void SetFastPin(bool fastPin);
    void SetShaftEncoder(bool shaftEncoder);
    void SetSensitivity(const QString& sensitivity);

    // Mode 0: the plain row (and a " HI" row for a count with a high word);
    // mode 1: the pulsed-inputs page row.
    virtual void AddToListView(ILegacyListView& view, int mode);
    void AddIOListItem(ILegacyListView& view);
    // Sensitivity, divider, fast pin and shaft encoder; the divider column
    // is captioned "Div By" for a free divider, else "Div 10".
    void AddPageListItem(ILegacyListView& view);
    void AddParalysisListItem(ILegacyListView& view);
    void RefreshParalysis();

    void DeleteRecords() override;
    void CopyToUnit(const QString& unitID) override;
    void CopyFromUnit(const QString& unitID) override;
    bool Program(ILegacyDriver* driver) override;
    bool Load(ILegacyDriver* driver) override;
    TIOStageTexts StageTexts() const override;
    void AddToStaticReport(ILegacyStaticReport& report) override;
    void CheckCompile() override;
    void GetUpdateTimeRowLook(QString& caption, int& image) const override;

private:
    void WriteNewRow();
    // The row's count columns written; the counts that read the same row
    // (the other word of a count) take them.
    void WriteCountRow();
    void ShareRowSettings();
    void TakeRowSettings(const QString& sensitivity, bool shaftEncoder, bool fastPin, const QString& divider);
    // All columns; the rate scale only when the row the values came from had
    // one.
    static void WriteRowWithRateScale(TPulsedInputsDB& table, const TPulsedInputRow& row, bool noRateScale);
    // An older DIV10 of "True", like "10", divides by 10.
    void NormaliseDivider();
    // The driver's count settings apply to this input.
    bool TakesCountSettings() const;
    void CreateParalysis();

    QString FRowID;
    QString FUnitID;
    QString FNumberText;
    bool FDivideBy10 = false;
    QString FDivider = QStringLiteral("1");
    bool FFastPin = false;
    bool FShaftEncoder = false;
    QString FSensitivity = QStringLiteral("-1");
    bool FCanDivideBy10 = false;
    bool FHasDivider = false;
    bool FFastPinAllowed = false;
    bool FHighWord = false;
    std::unique_ptr<TParalysis> FParalysis;
};

// The low and high 16-bit words of a count on register-programmed units.
class TPulsedInputCountLow16 : public TPulsedInputCount
{
public:
    using TPulsedInputCount::TPulsedInputCount;
    void AddToListView(ILegacyListView& view, int mode) override;
};

class TPulsedInputCountHigh16 : public TPulsedInputCount
{
public:
    using TPulsedInputCount::TPulsedInputCount;
    bool IsHigh16() const override { return true; }
    void AddToListView(ILegacyListView& view, int mode) override;
};
