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

class ILegacyListView;

// The register word of a point's percentage sensitivity: percentage / 100 ×
// 32768, rounded (3 % when the point has none or its text is no number).
quint16 SensitivityWordOf(const TInputOutput* point);

// A legacy point without the update time its kind keeps elsewhere.
template <class Base> class TWithoutUpdateTime : public Base
{
public:
    using Base::Base;
    bool HasUpdateTime() const override { return false; }
};

class TInputCurrentLoopRMT : public TWithoutUpdateTime<TInputCurrentLoop>
{
    using TWithoutUpdateTime::TWithoutUpdateTime;
};
class TInputBatteryVoltageRMT : public TWithoutUpdateTime<TInputBatteryVoltage>
{
    using TWithoutUpdateTime::TWithoutUpdateTime;
};
class TInputThermocoupleRMT : public TWithoutUpdateTime<TInputThermocouple>
{
    using TWithoutUpdateTime::TWithoutUpdateTime;
};
class TInputUnitTemperatureRMT : public TWithoutUpdateTime<TInputUnitTemperature>
{
    using TWithoutUpdateTime::TWithoutUpdateTime;
};
class TDigitalInputRMT : public TWithoutUpdateTime<TDigitalInput>
{
    using TWithoutUpdateTime::TWithoutUpdateTime;
};

// The low word of a pulse count, with its sensitivity (a count).
class TPulsedInputCountLow16RMT : public TWithoutUpdateTime<TPulsedInputCountLow16>
{
public:
    using TWithoutUpdateTime::TWithoutUpdateTime;
    // The decimal text of the unsigned word.
    void SetSensitivityFromWord(quint16 word);
    // The text as an integer (0 when it is none).
    quint16 SensitivityWord() const;
};

class TPulsedInputCountHigh16RMT : public TWithoutUpdateTime<TPulsedInputCountHigh16>
{
    using TWithoutUpdateTime::TWithoutUpdateTime;
};

// One byte of a scripted set point written to the owning unit's register in
// its session (the address as three hexadecimal digits, the data as two).
bool WriteUnitCharSpace(const TInputOutput& point, const QString& address, const QString& data, const QString& command);
// The register word of a value on the range lowEnd .. lowEnd + span, and
// back.
quint16 ScaleToWord(double value, double lowEnd, double span);
double ScaleFromWord(quint16 raw, double lowEnd, double span);
// The rotary-switch set point's row: "Rotary switch table" for both values.
void AddRotaryRow(TSetpoint& point, ILegacyListView& view, int mode);
// The unit's table dialog for the point; after OK the block-mapping image
// is saved. The modal result.
int EditRotaryTables(const TInputOutput& point, bool analogue);

// The rotary-switch set points: the unit's rotary switch tables take the
// place of their two values. Their rows show "Rotary switch table"; the
// program sequence writes the tables, so their own program writes nothing;
// their edit opens the unit's table dialog (analogue or thermocouple) and
// saves the block-mapping image after OK.
template <class Base, bool Analogue> class TRotarySetPointRMT : public Base
{
public:
    using Base::Base;
    void AddToListView(ILegacyListView& view, int mode) override { AddRotaryRow(*this, view, mode); }
    bool Program(ILegacyDriver* /*driver*/) override { return true; }
    int EditDialog(bool /*multiple*/) override { return EditRotaryTables(*this, Analogue); }
};

class TSetPointCurrentLoopRotarySwitchRMT : public TRotarySetPointRMT<TSetPointCurrentLoopRotarySwitch, true>
{
public:
    using TRotarySetPointRMT::TRotarySetPointRMT;
};

class TSetPointThermocoupleRotarySwitchRMT : public TRotarySetPointRMT<TSetPointThermocoupleRotarySwitch, false>
{
public:
    using TRotarySetPointRMT::TRotarySetPointRMT;
};

// The scripted set points of two 16-bit register words (the first and the
// one two above it), written byte by byte with "WE" through the owning
// unit's session, scaled over the kind's own range of the register words.
template <class Base> class TScaledSetPointRMT : public Base
{
public:
    TScaledSetPointRMT(TInputOutputs* list, TIOType type, int number, quint16 firstRegister, double lowEnd, double span)
        : Base(list, type, number), FFirstRegister(firstRegister), FLowEnd(lowEnd), FSpan(span)
    {}
    bool Program(ILegacyDriver* driver) override
    {
        this->SetRegisters(FFirstRegister, quint16(FFirstRegister + 2));
        return Base::Program(driver);
    }
    quint16 ValueToRaw(double value) const override { return ScaleToWord(value, FLowEnd, FSpan); }
    double RawToValue(quint16 raw) const override { return ScaleFromWord(raw, FLowEnd, FSpan); }

protected:
    bool WriteCharSpace(const QString& address, const QString& data, const QString& command) override
    {
        return WriteUnitCharSpace(*this, address, data, command);
    }

private:
    quint16 FFirstRegister;
    double FLowEnd;
    double FSpan;
};

// Registers 936 and 938; about -120 to 200 degrees C on the register words.
class TSetPointUnitTempRMT : public TScaledSetPointRMT<TSetPointUnitTemp>
{
public:
    TSetPointUnitTempRMT(TInputOutputs* list, TIOType type, int number)
        : TScaledSetPointRMT(list, type, number, 936, -119.9951171875, 319.990234375)
    {}
};

// Registers 940 and 942; about -20 to 60 V on the register words.
class TSetPointBatteryLowRMT : public TScaledSetPointRMT<TSetPointBatteryLow>
{
public:
    TSetPointBatteryLowRMT(TInputOutputs* list, TIOType type, int number)
        : TScaledSetPointRMT(list, type, number, 940, -19.998779296875, 79.99755859375)
    {}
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
