// The driver object of T360_2, the library of the 360-2 units: registers
// 00..3F through Wirelane's ReadIntCmd/WriteIntCmd at 4800 baud, Wirelane's
// own log-on, one-byte time codes two to a register (with a cache of the
// register words), a small mapping memory (02..1F) and one set point pair.
#pragma once

#include "drivers/core/t360/T360Codes.h"
#include "drivers/core/t360/T360Driver.h"

namespace tarvix::drivers::t360 {

class TT3602Driver final : public TT360Driver
{
public:
    static constexpr int Baud = 4800;

    explicit TT3602Driver(std::unique_ptr<IWirelaneCalls> link, std::chrono::milliseconds logOnWait = LogOnWait);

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

protected:
    bool ReadRegisterText(const std::string& reg, std::string& reply, const std::string& command) override;
    bool WriteRegisterText(const std::string& reg, const std::string& value, const std::string& command) override;

    std::optional<int> SourceChannel(int sourceCode, int sourceNumber) const override;
    int HighestChannel() const override { return 15; }
    long RepeaterWord(long long address) const override;
    bool HasDestinationWord() const override { return false; }
    long MappingWord(int channel, const TMappingIn& mapping, long long destination) const override;
    bool WriteSourceMask() override;
    void DecodeCommsFailWord(unsigned word, TMappingOut& mapping) override;
    bool DecodeMappingRecord(unsigned word, TMappingOut& mapping) override;

private:
    // Cache entry `index` (0..10), or nullptr.
    std::uint16_t* CacheEntry(long index);
    bool WriteTimeRegister(long reg, long value);

    // Register words that hold two time codes: DIN n at n - 1, PINCOUNT n at
    // n + 3, AIN n at n + 7, LOWVOLTS at 9, SETPOINT at 10.
    std::array<std::uint16_t, 11> FTimeCache;
};

} // namespace tarvix::drivers::t360
