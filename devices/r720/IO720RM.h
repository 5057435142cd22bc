// The I/O points of the 720R-MT: the legacy points of their kinds, changed
// where the unit differs. None keeps an update time; the low word of a
// pulse count takes its sensitivity from a register word; the two
// rotary-switch set points hold a table of the unit's instead of two values;
// the unit temperature and battery set points have their own registers and
// scaling. The 720R-MR's outputs are plain legacy outputs, their update
// times serving as reset times.
//
// The address of a point is its input register (the register of the
// read-inputs command and of a mapping's source byte) or its output index;
// its register is the one above it.
#pragma once

#include "devices/units/UnitClassInputOutputs.h"
#include "legacy/io/AnalogueInput.h"
#include "legacy/io/DigitalIO.h"
#include "legacy/io/PulsedIO.h"
#include "legacy/io/Setpoint.h"

// The register word of a point's percentage sensitivity: percentage / 100 ×
// 32768, rounded (3 % when the point has none or its text is no number).
quint16 SensitivityWordOf(const TInputOutput* point);

class TInputCurrentLoopRMT : public TInputCurrentLoop
{
public:
    using TInputCurrentLoop::TInputCurrentLoop;
    bool HasUpdateTime() const override { return false; }
};

class TInputBatteryVoltageRMT : public TInputBatteryVoltage
{
public:
    using TInputBatteryVoltage::TInputBatteryVoltage;
    bool HasUpdateTime() const override { return false; }
};

class TInputThermocoupleRMT : public TInputThermocouple
{
public:
    using TInputThermocouple::TInputThermocouple;
    bool HasUpdateTime() const override { return false; }
};

class TInputUnitTemperatureRMT : public TInputUnitTemperature
{
public:
    using TInputUnitTemperature::TInputUnitTemperature;
    bool HasUpdateTime() const override { return false; }
};

class TDigitalInputRMT : public TDigitalInput
{
public:
    using TDigitalInput::TDigitalInput;
    bool HasUpdateTime() const override { return false; }
};

// The low word of a pulse count, with its sensitivity (a count).
class TPulsedInputCountLow16RMT : public TPulsedInputCountLow16
{
public:
    using TPulsedInputCountLow16::TPulsedInputCountLow16;
    bool HasUpdateTime() const override { return false; }
    // The decimal text of the unsigned word.
    void SetSensitivityFromWord(quint16 word);
    // The text as an integer (0 when it is none).
    quint16 SensitivityWord() const;
};

class TPulsedInputCountHigh16RMT : public TPulsedInputCountHigh16
{
public:
    using TPulsedInputCountHigh16::TPulsedInputCountHigh16;
    bool HasUpdateTime() const override { return false; }
};

// The rotary-switch set points: the unit's rotary switch tables take the
// place of their two values. Their rows show "Rotary switch table"; the
// program sequence writes the tables, so their own program writes nothing;
// their edit opens the unit's table dialog and saves the block-mapping
// image after OK.
class TSetPointCurrentLoopRotarySwitchRMT : public TSetPointCurrentLoopRotarySwitch
{
public:
    using TSetPointCurrentLoopRotarySwitch::TSetPointCurrentLoopRotarySwitch;
    void AddToListView(ILegacyListView& view, int mode) override;
    bool Program(ILegacyDriver* driver) override;
    int EditDialog(bool multiple) override;
};

class TSetPointThermocoupleRotarySwitchRMT : public TSetPointThermocoupleRotarySwitch
{
public:
    using TSetPointThermocoupleRotarySwitch::TSetPointThermocoupleRotarySwitch;
    void AddToListView(ILegacyListView& view, int mode) override;
    bool Program(ILegacyDriver* driver) override;
    int EditDialog(bool multiple) override;
};

// The scripted set points of two 16-bit register words, written byte by
// byte with "WE" through the owning unit's session.

// Registers 936 and 938; about -120 to 200 degrees C on the register words.
class TSetPointUnitTempRMT : public TSetPointUnitTemp
{
public:
    using TSetPointUnitTemp::TSetPointUnitTemp;
    bool Program(ILegacyDriver* driver) override;
    quint16 ValueToRaw(double value) const override;
    double RawToValue(quint16 raw) const override;

protected:
    bool WriteCharSpace(const QString& address, const QString& data, const QString& command) override;
};

// Registers 940 and 942; about -20 to 60 V on the register words.
class TSetPointBatteryLowRMT : public TSetPointBatteryLow
{
public:
    using TSetPointBatteryLow::TSetPointBatteryLow;
    bool Program(ILegacyDriver* driver) override;
    quint16 ValueToRaw(double value) const override;
    double RawToValue(quint16 raw) const override;

protected:
    bool WriteCharSpace(const QString& address, const QString& data, const QString& command) override;
};

// The unit's points, in the order the unit made them.
class T720RMIOList : public TUnitClassInputOutputs
{
public:
    using TUnitClassInputOutputs::TUnitClassInputOutputs;

    // Completes the point with its caption and addresses (register one
    // above the address) and adds it; the point added.
    template <class T> T* AddPoint(std::unique_ptr<T> point, bool newUnit, const QString& caption, int address)
    {
        point->CreateWithAddress(Args(newUnit, caption, address));
        return Keep(std::move(point));
    }
    TPulsedInputCount* AddPulseCount(std::unique_ptr<TPulsedInputCount> count, bool newUnit, const QString& caption,
                                     int address, bool highWord);
    // A scripted set point with its script index (the kind of block mapping
    // trigger it gives: 1 set point, 2 rotary switch).
    TSetPointScripted* AddSetPoint(std::unique_ptr<TSetPointScripted> point, bool newUnit, const QString& caption,
                                   int address, quint8 scriptIndex);

private:
    static TIOAddressArgs Args(bool newUnit, const QString& caption, int address);
    template <class T> T* Keep(std::unique_ptr<T> point)
    {
        T* kept = point.get();
        Add(std::move(point));
        return kept;
    }
};
