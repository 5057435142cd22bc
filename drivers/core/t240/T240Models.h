// The 240-2 and 240-3 drivers (T240_2, T240_3): the 240-1 driver with what
// their units do differently.
#pragma once

#include "drivers/core/t240/T240Driver.h"

namespace tarvix::drivers::t240 {

// Most differences sit in the protected overrides. The inherited ProgramSensitivity, for example,
// asks SensitivitySlot for the register and SensitivityByte for the value, then does the transfer
// and sets FError itself, so a new address or scale needs no second copy of that sequence.
class TT2402Driver final : public TT240Driver
{
public:
    // Takes over ownership of the link and moves it on to the base, so the caller's pointer is
    // empty afterwards.
    explicit TT2402Driver(std::unique_ptr<IWirelaneCalls> link);

    bool LoggOn(std::int32_t& unitType) override;
    bool ProgramUpdateTime(const std::string& time, int kind, int number) override;
    bool ReadUpdateTime(std::string& time, int kind, int number) override;
    bool ReturnUpdateTimeValue(std::string& time, int kind, std::string& maximum, std::string& minimum) override;

    bool ProgramPulsedInputRate(const std::string& rate, int number) override;
    bool ReadPulsedInputRate(std::string& rate, int number) override;
    bool GetPulsedRateValue(std::string& value, std::string& maximum, std::string& minimum, int number) override;
    bool ProgramPulsedInputCount(bool divideBy10, bool fastPin, bool shaftEncoder, const std::string& sensitivity,
                                 int number) override;
    bool ReadPulsedInputCount(bool& divideBy10, bool& fastPin, bool& shaftEncoder, std::string& sensitivity,
                              int number) override;
    bool ProgramSetpoint(const std::string& low, const std::string& high, int number) override;
    bool ReadSetpoint(std::string& low, std::string& high, int number) override;
    // Only the reading side is overridden. Programming a debounce is inherited and finds its
    // register through the map given to the constructor.
    bool ReadDinDebounce(std::string& seconds) override;
    bool ReadAinDebounce(std::string& seconds) override;

    void ReturnOutputAddressandType(std::int32_t& outputField, std::int32_t& outputNumber, std::int32_t& outputKind,
                                    std::int32_t& addressOffset) override;
    void ReturnOutputNumber(std::int32_t& outputField, std::int32_t outputNumber, std::int32_t outputKind,
                            std::int32_t& addressOffset) override;
    void ReturnInputAddressandType(std::int32_t inputType, std::int32_t& sourceNumber,
                                   std::int32_t& sourceCode) override;

protected:
    std::optional<TTimeSlot> TimeSlot(int kind, int number) const override;
    int TimeByte(TTimeClass timeClass, double minutes) const override;
    std::optional<TSensitivitySlot> SensitivitySlot(int kind, int number) const override;
    long SensitivityByte(int kind, const std::string& text) const override;
    // Must round as SensitivityByte does for kind 1, or the value shown by GetSensitivityValue
    // would differ from the one programmed.
    std::optional<double> RoundedSensitivity(int kind, double percent) const override;
    int InputType(int sourceCode, int sourceNumber) override;
    // DecodeIOMappingWord undoes this layout, so the two have to change together. The invert
    // argument has no effect in this model.
    unsigned IOMappingWord(int inputType, int outputField, bool invert, long long address) const override;
    void DecodeIOMappingWord(unsigned word, TMappingOut& mapping) override;
    int EndMarkerError() override { return 95; }
};

// Overrides come in two sorts: real differences in registers and codes, and refusals that keep the
// 240-1 behaviour from running on a unit without the feature. Features the base already refuses,
// such as ProgramPulsedInputCount, need no override.
class TT2403Driver final : public TT240Driver
{
public:
    explicit TT2403Driver(std::unique_ptr<IWirelaneCalls> link);

    bool LoggOn(std::int32_t& unitType) override;
    bool ProgramUpdateTime(const std::string& time, int kind, int number) override;
    bool ReadUpdateTime(std::string& time, int kind, int number) override;
    bool ReturnUpdateTimeValue(std::string& time, int kind, std::string& maximum, std::string& minimum) override;

    // Needed because the base only calculates here and would succeed. ProgramSensitivity and
    // ReadSensitivity are stopped by the empty SensitivitySlot instead, with the same code 20.
    bool GetSensitivityValue(std::string& value, std::string& maximum, std::string& minimum, int kind) override;
    bool ProgramPulsedInputRate(const std::string& rate, int number) override;
    bool ReadPulsedInputRate(std::string& rate, int number) override;
    bool GetPulsedRateValue(std::string& value, std::string& maximum, std::string& minimum, int number) override;
    // The base returns false too but does not set FError. This one adds code 40, the one the base
    // gives for programming and reading a count.
    bool GetPulsedCountValue(std::string& value, std::string& maximum, std::string& minimum) override;
    // The base refuses pulsed outputs with code 50; this model has one mode bit for each output.
    bool ProgramPulsedOutput(bool enabled, int number) override;
    bool ReadPulsedOutput(bool& enabled, int number) override;
    bool ProgramSetpoint(const std::string& low, const std::string& high, int number) override;
    bool ReadSetpoint(std::string& low, std::string& high, int number) override;
    bool GetSetpointValue(std::string& value, std::string& maximum, std::string& minimum) override;
    // Must not fall through to the base, which would write to the register number -1 from this
    // model's map.
    bool ProgramDinDebounce(const std::string& seconds) override;
    bool ProgramAinDebounce(const std::string& seconds) override;
    bool ReadDinDebounce(std::string& seconds) override;
    bool ReadAinDebounce(std::string& seconds) override;
    bool GetDinDebounce(std::string& value, std::string& maximum, std::string& minimum) override;
    bool GetAinDebounce(std::string& value, std::string& maximum, std::string& minimum) override;
    bool StopProgrammingMapping() override;

    void ReturnOutputAddressandType(std::int32_t& outputField, std::int32_t& outputNumber, std::int32_t& outputKind,
                                    std::int32_t& addressOffset) override;
    void ReturnOutputNumber(std::int32_t& outputField, std::int32_t outputNumber, std::int32_t outputKind,
                            std::int32_t& addressOffset) override;
    void ReturnInputAddressandType(std::int32_t inputType, std::int32_t& sourceNumber,
                                   std::int32_t& sourceCode) override;

protected:
    std::optional<TTimeSlot> TimeSlot(int kind, int number) const override;
    int TimeByte(TTimeClass timeClass, double minutes) const override;
    // No sensitivities in a 240-3.
    std::optional<TSensitivitySlot> SensitivitySlot(int, int) const override { return std::nullopt; }
    // Its results go into the base's mapping word, as this class does not override IOMappingWord
    // or DecodeIOMappingWord.
    int InputType(int sourceCode, int sourceNumber) override;
    int EndMarkerError() override { return 95; }

private:
    bool Absent(int code);
};

} // namespace tarvix::drivers::t240
