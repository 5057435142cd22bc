// Analogue inputs of a legacy unit: a measured input (AIN), the unit's
// battery voltage (BATTVS) or its solar input (SOLAR). Besides its update
// time an input may own a sensitivity: AIN always, BATTVS when the unit type
// has Batt_COS, SOLAR when it has Solar_COS.
//
// The four subclasses serve register-programmed units; each carries a
// percentage sensitivity and its own picture.
#pragma once

#include "legacy/io/InputOutput.h"

class TAnalogueInput : public TInputOutput
{
public:
    TAnalogueInput(TInputOutputs* list, TIOType type, int number);
    ~TAnalogueInput() override;

    static std::unique_ptr<TAnalogueInput> New(TInputOutputs* list, TIOType type, int number, bool newUnit);
    // The caption from "AIN_" n, "Batt_Volts" or "Solar"; the sensitivity
    // by the table above.
    void Create(bool newUnit);
    virtual void CreateWithAddress(const TIOAddressArgs& args);

    int AddListItemBase(ILegacyListView& view);
    virtual void AddToListView(ILegacyListView& view);

    // The update time and the sensitivity, both run; true when both did.
    bool Program(ILegacyDriver* driver) override;
    bool Load(ILegacyDriver* driver) override;
    TIOStageTexts StageTexts() const override;
    void AddToStaticReport(ILegacyStaticReport& report) override;
    void GetUpdateTimeRowLook(QString& caption, int& image) const override;

protected:
    // The plain sensitivity when the type has one.
    void CreateSensitivity(bool newUnit);
    // The percentage sensitivity of the register-programmed subclasses.
    void CreatePercentageSensitivity(bool newUnit);
};

// A register-programmed analogue input with a percentage sensitivity and a
// picture of its own.
class TPercentageAnalogueInput : public TAnalogueInput
{
public:
    void CreateWithAddress(const TIOAddressArgs& args) override;
    void AddToListView(ILegacyListView& view) override;

protected:
    TPercentageAnalogueInput(TInputOutputs* list, TIOType type, int number, int imageIndex);

private:
    int FClassImage;
};

class TInputBatteryVoltage : public TPercentageAnalogueInput
{
public:
    TInputBatteryVoltage(TInputOutputs* list, TIOType type, int number)
        : TPercentageAnalogueInput(list, type, number, 9)
    {}
};

class TInputCurrentLoop : public TPercentageAnalogueInput
{
public:
    TInputCurrentLoop(TInputOutputs* list, TIOType type, int number) : TPercentageAnalogueInput(list, type, number, 10)
    {}
};

class TInputUnitTemperature : public TPercentageAnalogueInput
{
public:
    TInputUnitTemperature(TInputOutputs* list, TIOType type, int number)
        : TPercentageAnalogueInput(list, type, number, 24)
    {}
};

class TInputThermocouple : public TPercentageAnalogueInput
{
public:
    TInputThermocouple(TInputOutputs* list, TIOType type, int number) : TPercentageAnalogueInput(list, type, number, 24)
    {}
};
