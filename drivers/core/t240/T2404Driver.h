// The 240-4 driver (T240_4): the family's driver with the 240-4's register
// map, its times as a count and a multiplier, and its byte mapping memory
// with a length byte and a direction word for the digital I/O points.
#pragma once

#include "drivers/core/t240/T240Driver.h"

#include <array>

namespace tarvix::drivers::t240 {

class TT2404Driver final : public TT240Driver
{
public:
    static constexpr int DigitalIOPoints = 12;

    explicit TT2404Driver(std::unique_ptr<IWirelaneCalls> link);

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
    bool ProgramPulsedOutput(bool enabled, int number) override;
    bool ReadPulsedOutput(bool& enabled, int number) override;
    bool ProgramSetpoint(const std::string& low, const std::string& high, int number) override;
    bool ReadSetpoint(std::string& low, std::string& high, int number) override;
    bool GetSetpointValue(std::string& value, std::string& maximum, std::string& minimum) override;
    bool ReadDinDebounce(std::string& seconds) override;
    bool ReadAinDebounce(std::string& seconds) override;

    bool ClearMappings() override;
    bool StartProgrammingMapping() override;
    bool ProgramAMapping(const TMappingIn& mapping) override;
    bool StopProgrammingMapping() override;
    bool StartReadingMapping() override;
    bool ReadMappings(TMappingOut& mapping) override;

    void ReturnOutputAddressandType(std::int32_t& outputField, std::int32_t& outputNumber, std::int32_t& outputKind,
                                    std::int32_t& addressOffset) override;
    void ReturnOutputNumber(std::int32_t& outputField, std::int32_t outputNumber, std::int32_t outputKind,
                            std::int32_t& addressOffset) override;
    void ReturnInputAddressandType(std::int32_t inputType, std::int32_t& sourceNumber,
                                   std::int32_t& sourceCode) override;

protected:
    // The count register of a time; its multiplier lies 0x30 (update) or
    // 0x32 (drop and pot) above it.
    std::optional<TTimeSlot> TimeSlot(int kind, int number) const override;
    // Pulsed inputs only.
    std::optional<TSensitivitySlot> SensitivitySlot(int kind, int number) const override;
    std::optional<double> RoundedSensitivity(int kind, double percent) const override;
    int InputType(int sourceCode, int sourceNumber) override;

private:
    static long MultiplierRegister(const TTimeSlot& slot);

    // The list length read back: register B604, an offset from B600.
    std::int32_t FMappingLength = 0;
    // One flag per digital I/O point: true while the point is an output.
    std::array<bool, DigitalIOPoints> FOutputs;
};

} // namespace tarvix::drivers::t240
