// The driver object of T360_K, the library of the K units (720-K, 730-K):
// registers 08..88 in the "RE"/"WE" space, time words of ten seconds,
// percent and volt scales with a calibration that follows the firmware, the
// source mask and the dividers of the pulsed inputs, and the K extras.
#pragma once

#include "drivers/core/t360/T360Codes.h"
#include "drivers/core/t360/T360Driver.h"

namespace tarvix::drivers::t360 {

// The analogue calibration belongs to the loaded library: the last log-on
// sets it, and it goes back to the new calibration whenever a port is opened
// or closed.
TCalibration KCalibration();
void ResetKCalibration();

class TT360KDriver final : public TT360Driver, public ISecurityOperations, public IKOperations
{
public:
    explicit TT360KDriver(std::unique_ptr<IWirelaneCalls> link, std::chrono::milliseconds logOnWait = LogOnWait);

    bool LoggOn(std::int32_t& unitType) override;

    bool ProgramSetpoint(const std::string& low, const std::string& high, int number) override;
    bool ReadSetpoint(std::string& low, std::string& high, int number) override;
    bool ProgramPulsedInputCount(bool divideBy10, bool fastPin, bool shaftEncoder, const std::string& sensitivity,
                                 int number) override;
    bool ReadPulsedInputCount(bool& divideBy10, bool& fastPin, bool& shaftEncoder, std::string& sensitivity,
                              int number) override;
    bool ProgramPulsedInputRate(const std::string& rate, int number) override;
    bool ReadPulsedInputRate(std::string& rate, int number) override;
    bool ProgramSensitivity(const std::string& sensitivity, int number, int kind) override;
    bool ReadSensitivity(std::string& sensitivity, int number, int kind) override;
    bool ProgramUpdateTime(const std::string& time, int kind, int number) override;
    bool ReadUpdateTime(std::string& time, int kind, int number) override;

    bool GetSetpointValue(std::string& value, std::string& maximum, std::string& minimum) override;
    bool GetPulsedRateValue(std::string& value, std::string& maximum, std::string& minimum, int number) override;
    bool GetPulsedCountValue(std::string& value, std::string& maximum, std::string& minimum) override;
    bool GetSensitivityValue(std::string& value, std::string& maximum, std::string& minimum, int kind) override;
    bool ReturnUpdateTimeValue(std::string& time, int kind, std::string& maximum, std::string& minimum) override;
    void ReturnInputAddressandType(std::int32_t inputType, std::int32_t& sourceNumber,
                                   std::int32_t& sourceCode) override;

    bool ProgramPulsedMode360(bool fastPin, bool shaftEncoder, bool third, const std::string& transmissions,
                              const std::string& dinParalysis, const std::string& pinParalysis,
                              const std::string& sampleTime, const std::string& warmUpTime) override;
    bool ReadPulsedMode360(bool& fastPin, bool& shaftEncoder, bool& third, std::string& transmissions,
                           std::string& dinParalysis, std::string& pinParalysis, std::string& sampleTime,
                           std::string& warmUpTime) override;

    bool ProgramSecurity(const std::array<std::uint16_t, 5>& words) override;
    std::uint16_t ReadSecurity() override;

    bool ReadAll(const std::string& command, const std::string& expected, std::string& reply) override;
    bool ReadFloat(const std::string& reg, std::string& reply, const std::string& command) override;
    bool ProgramDividers(const std::string& divider, int number) override;
    bool ReadDividers(std::string& divider, int number) override;
    bool ProgramTimers(const std::string& dinParalysis, const std::string& pinParalysis, const std::string& sampleTime,
                       const std::string& warmUpTime) override;
    bool ReadTimers(std::string& dinParalysis, std::string& pinParalysis, std::string& sampleTime,
                    std::string& warmUpTime) override;

protected:
    bool ReadRegisterText(const std::string& reg, std::string& reply, const std::string& command) override;
    bool WriteRegisterText(const std::string& reg, const std::string& value, const std::string& command) override;

    std::optional<int> SourceChannel(int sourceCode, int sourceNumber) const override;
    int HighestChannel() const override { return 0x3F; }
    long RepeaterWord(long long address) const override;
    bool HasDestinationWord() const override { return true; }
    long MappingWord(int channel, const TMappingIn& mapping, long long destination) const override;
    bool WriteSourceMask() override;
    bool DecodeMappingRecord(unsigned word, TMappingOut& mapping) override;

private:
    std::optional<long> TimeRegister(int kind, int number) const;
    // A paralysis register pair as a list, appended to `list`; false when a
    // register could not be read.
    bool ReadParalysisList(long first, std::string& list);

    // Register 1B: divider of pulsed input 2 minus 1 in the low byte, of
    // pulsed input 4 in the high byte.
    std::uint16_t FDividers = 0;
};

} // namespace tarvix::drivers::t360
