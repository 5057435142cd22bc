// The I/O points of the 260S expansion modules and their list.
//
// Each point is the legacy point of its kind (its table rows, update time,
// sensitivity, set points) that also encodes its settings into the unit's
// module image and decodes them from it; reading back goes through the
// point's setters, which write the project's rows.
#pragma once

#include "devices/units/UnitClass.h"
#include "devices/units/UnitClassInputOutputs.h"
#include "legacy/io/AnalogueInput.h"
#include "legacy/io/DigitalIO.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/io/PulsedIO.h"
#include "legacy/io/PulsedRate.h"
#include "legacy/io/Setpoint.h"

#include <memory>

class TUnit260SBase;

// A configurable digital I/O pin: the input half's update time at 314 +
// its address, the output half's at 346 + its address.
class TDigitalInputOutputRBX : public TDigitalInputOutput
{
public:
    static std::unique_ptr<TDigitalInputOutputRBX> NewWithAddress(TInputOutputs* list, int number,
                                                                  const TIOAddressArgs& args);
    bool WriteToRegisterImage() override;
    bool ReadFromRegisterImage() override;

private:
    TDigitalInputOutputRBX(TInputOutputs* list, int number) : TDigitalInputOutput(list, number) {}
};

// A pulsed output: its update time at 108 + its register. It has no row in
// the update-times lists.
class TPulsedOutputRBX : public TPulsedOutput
{
public:
    using TPulsedOutput::TPulsedOutput;
    bool WriteToRegisterImage() override;
    bool ReadFromRegisterImage() override;
    void AddUpdateTimeListItem(ILegacyListView& /*view*/) override {}
};

// The supply voltage: its sensitivity at 305, its update time at 314 +
// its address.
class TInputBatteryVoltageRBX : public TInputBatteryVoltage
{
public:
    using TInputBatteryVoltage::TInputBatteryVoltage;
    bool WriteToRegisterImage() override;
    bool ReadFromRegisterImage() override;
};

// The supply-low input: its update time at 314 + its address.
class TBatteryLowRBX : public TDigitalInput
{
public:
    using TDigitalInput::TDigitalInput;
    bool WriteToRegisterImage() override;
    bool ReadFromRegisterImage() override;
};

// The low word of a pulse count of a 260S-11; it may divide by 10. Its
// sensitivity number at 309 + its number, its update time at 314 + its
// address.
class TPulsedInputCountLow16RBX_DIO : public TPulsedInputCountLow16
{
public:
    TPulsedInputCountLow16RBX_DIO(TInputOutputs* list, int number);
    bool WriteToRegisterImage() override;
    bool ReadFromRegisterImage() override;
};

// The high word of a pulse count: its update time at 314 + its address.
class TPulsedInputCountHigh16RBX_DIO : public TPulsedInputCountHigh16
{
public:
    using TPulsedInputCountHigh16::TPulsedInputCountHigh16;
    bool WriteToRegisterImage() override;
    bool ReadFromRegisterImage() override;
};

// A pulse rate of a 260S-11: its maximum rate code at 100 + its number, its
// sensitivity at 305 + its number, its update time at 314 + its address.
// The rate divides by 10 when its count ("PINCOUNT" n) does and the
// firmware can (word above 261).
class TPulsedInputRateRBX_DIO : public TPulsedInputRate
{
public:
    using TPulsedInputRate::TPulsedInputRate;
    bool WriteToRegisterImage() override;
    bool ReadFromRegisterImage() override;
};

// An analogue input of a 260S-12: its update time at 314 + its address, its
// sensitivity at 305 + its number.
class TAnalogueInputRBX_AIN : public TAnalogueInput
{
public:
    using TAnalogueInput::TAnalogueInput;
    bool WriteToRegisterImage() override;
    bool ReadFromRegisterImage() override;
};

// An analogue output of a 260S-13 or 260S-14: its update time at 346 + its
// address.
class TAnalogueOutputRBX_AOT : public TAnalogueOutput
{
public:
    using TAnalogueOutput::TAnalogueOutput;
    bool WriteToRegisterImage() override;
    bool ReadFromRegisterImage() override;
};
class TAnalogueOutputRBX_IOT : public TAnalogueOutputRBX_AOT
{
public:
    using TAnalogueOutputRBX_AOT::TAnalogueOutputRBX_AOT;
};

// A set point of a 260S-12, named "SETPOINT" and its number: its low set
// point code at 361 + its number, its high one at 369 + its number, its
// update time at 314 + its address.
class TSetpointRBX_AIN : public TSetpoint
{
public:
    TSetpointRBX_AIN(TInputOutputs* list, TIOType type, int number);
    bool WriteToRegisterImage() override;
    bool ReadFromRegisterImage() override;
    // A new module's defaults in the form every value it takes is shown in
    // (two decimals), as after a reopen.
    QString DefaultSetpointText(double value) const override { return CheckedSetpointText(value); }
};

// The I/O list of a 260S unit, filled by the unit's CreateModuleIO.
class TUnit260SBaseInputOutputs : public TUnitClassInputOutputs
{
public:
    TUnit260SBaseInputOutputs(bool newUnit, TUnit260SBase& unit);
};
