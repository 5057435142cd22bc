// The legacy I/O points whose only setting is their update time: digital
// inputs (which may own an input paralysis time), digital outputs, analogue
// outputs, and the configurable digital I/O pin, which pairs one digital
// input and one digital output under one number and keeps its own row in the
// project's Dio table.
//
// Captions come from the unit type's settings section; a missing key gives
// the caption "ERROR" and the row-missing flag, which the compile check
// reports.
#pragma once

#include "legacy/io/InputOutput.h"

class TParalysis;

class TDigitalInput : public TInputOutput
{
public:
    TDigitalInput(TInputOutputs* list, TIOType type, int number);
    ~TDigitalInput() override;

    // A point of a unit served by a driver library.
    static std::unique_ptr<TDigitalInput> New(TInputOutputs* list, TIOType type, int number, bool newUnit);
    // The caption by type: "Din_" n, "Din_Inv_" n, "Batt_Low", "Mains",
    // "Dio_" n; a DIN input within the unit's paralysis count gets one.
    void Create(bool newUnit);
    void CreateWithAddress(const TIOAddressArgs& args);

    void AddToListView(ILegacyListView& view);
    void AddParalysisListItem(ILegacyListView& view);
    void RefreshParalysis();
    TParalysis* GetParalysis() const { return FParalysis.get(); }

    void AssignFrom(TInputOutput* other) override;
    TIOStageTexts StageTexts() const override;
    void AddToStaticReport(ILegacyStaticReport& report) override;
    void GetUpdateTimeRowLook(QString& caption, int& image) const override;

private:
    std::unique_ptr<TParalysis> FParalysis;
};

class TAnalogueOutput : public TInputOutput
{
public:
    TAnalogueOutput(TInputOutputs* list, int number);

    static std::unique_ptr<TAnalogueOutput> New(TInputOutputs* list, int number, bool newUnit);
    // The caption from "Aot_" n.
    void Create(bool newUnit);
    void CreateWithAddress(const TIOAddressArgs& args);

    // The picture shows whether a mapping uses the output.
    void AddToListView(ILegacyListView& view);
    int AddOutputListItem(ILegacyListView& view, int flags) override;

    void AssignFrom(TInputOutput* other) override;
    TIOStageTexts StageTexts() const override;
    void AddToStaticReport(ILegacyStaticReport& report) override;
    void GetUpdateTimeRowLook(QString& caption, int& image) const override;
};

class TDigitalOutput : public TInputOutput
{
public:
    // DOT or DIOOUTPUT.
    TDigitalOutput(TInputOutputs* list, TIOType type, int number);

    static std::unique_ptr<TDigitalOutput> New(TInputOutputs* list, TIOType type, int number, bool newUnit);
    // The caption from "Dot_" n or "Dio_" n. The outputs from the second
    // on of the 2402 unit type have no reset time.
    void Create(bool newUnit);
    void CreateWithAddress(const TIOAddressArgs& args);

    void AddToListView(ILegacyListView& view);
    int AddOutputListItem(ILegacyListView& view, int flags) override;

    void AssignFrom(TInputOutput* other) override;
    TIOStageTexts StageTexts() const override;
    void AddToStaticReport(ILegacyStaticReport& report) override;
    void GetUpdateTimeRowLook(QString& caption, int& image) const override;
};

// A configurable digital I/O pin: an input half (DIOINPUT) and an output half
// (DIOOUTPUT) of one number, and its Dio row (unit, number, input flag).
class TDigitalInputOutput : public TObjectBasic
{
public:
    ~TDigitalInputOutput() override;

    static TDigitalInputOutput* AsDigitalInputOutput(TObjectBasic* object);
    static std::unique_ptr<TDigitalInputOutput> New(TInputOutputs* list, int number, bool newUnit);
    // Register-programmed units: both halves with the caption and addresses.
    static std::unique_ptr<TDigitalInputOutput> NewWithAddress(TInputOutputs* list, int number,
                                                               const TIOAddressArgs& args);

    TDigitalInput* GetInput() const { return FInput.get(); }
    TDigitalOutput* GetOutput() const { return FOutput.get(); }
    const QString& GetRowID() const { return FRowID; }
    const QString& GetNumberText() const { return FNumberText; }
    bool GetInputFlag() const { return FInputFlag; }

    virtual bool WriteToRegisterImage() { return false; }
    virtual bool ReadFromRegisterImage() { return false; }
    // Both halves take over the other unit's update times; the row stays.
    virtual void CopyFromUnit(const QString& unitID);
    virtual void AssignFrom(TDigitalInputOutput* other);
    virtual int AddOutputListItem(ILegacyListView& view, int flags);

    // The halves' rows, then the pin's.
    void DeleteRecords();
    void CopyToUnit(const QString& unitID);
    void AddToStaticReport(ILegacyStaticReport& report);

protected:
    TDigitalInputOutput(TInputOutputs* list, int number);
    // Completes a pin of a register-programmed unit (NewWithAddress; the
    // device models' pin classes after their own construction).
    void CreateWithAddress(const TIOAddressArgs& args);

private:
    void FindOrWriteRow(bool newUnit);

    QString FRowID;
    QString FUnitID;
    QString FNumberText;
    bool FInputFlag = false;
    std::unique_ptr<TDigitalInput> FInput;
    std::unique_ptr<TDigitalOutput> FOutput;
};

// The input paralysis time of one digital input (kind 1) or pulse count
// (kind 2): seconds with one decimal. The unit keeps the values of a kind as
// one text of entries separated by ';' (DINPARALYS, PINPARALYS), entry n for
// input n, as many as its type's Num_Din_Paralysis or Num_Pin_Paralysis.
class TParalysis : public TObjectBasic
{
public:
    static constexpr int DigitalKind = 1;
    static constexpr int PulseKind = 2;

    TParalysis(TInputOutput* owner, int kind);

    QString GetName() const override { return FName; }
    int GetNumber() const { return FNumber; }
    int GetKind() const { return FKind; }
    int GetCount() const { return FCount; }
    const QString& GetValueText() const { return FValue; }

    // Entry n formatted ("0.5" for an entry that is missing or no number).
    QString GetValueAt(int n) const;
    QString GetValue() const { return GetValueAt(FNumber); }
    // Stores the text (0.5 when it is no number) as this input's entry.
    void SetValue(const QString& text);
    void Refresh() { FValue = GetValue(); }
    QString GetListText() const;
    void SetListText(const QString& text);
    TUnit* GetUnit() const;
    void AddListItem(ILegacyListView& view);

private:
    // A count of 1 or less takes every digit out of the name; then the first
    // " Count" goes.
    void StripName();

    QString FName;
    int FNumber;
    TInputOutput* FOwner;
    int FKind;
    int FCount = 0;
    QString FValue;
};
