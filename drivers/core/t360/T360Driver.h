// What the driver objects of the 360 family's libraries share (T360_K,
// T360_2): two-digit registers holding 16-bit words, written as four hex
// digits with the command texts "RE" and "WE", the raw access the program's
// diagnostics use, log-off, the address registers and the operations these
// units do not have.
#pragma once

#include "drivers/core/DriverObject.h"

#include <chrono>

namespace tarvix::drivers::t360 {

class TT360Driver : public TDriverObject, public IRaw360Operations
{
public:
    // Before each log-on the unit gets this long to settle.
    static constexpr std::chrono::milliseconds LogOnWait{500};

    bool LoggOff() override;

    bool ReadInt(const std::string& reg, std::string& reply, const std::string& command) override;
    bool WriteInt(const std::string& reg, const std::string& value, const std::string& command) override;
    bool Write(const std::string& command, const std::string& second) override;
    bool Read(const std::string& command, const std::string& expected, std::string& reply) override;

    bool ProgramUnitInfo(const std::string& unitAddress, const std::string& systemAddress) override;
    bool ReadUnitInfo(std::string& unitAddress, std::string& systemAddress) override;

    // No pulsed outputs and no debounce in these units.
    bool ProgramPulsedOutput(bool enabled, int number) override;
    bool ReadPulsedOutput(bool& enabled, int number) override;
    bool ProgramDinDebounce(const std::string& seconds) override;
    bool ProgramAinDebounce(const std::string& seconds) override;
    bool ReadDinDebounce(std::string& seconds) override;
    bool ReadAinDebounce(std::string& seconds) override;
    bool GetDinDebounce(std::string& value, std::string& maximum, std::string& minimum) override;
    bool GetAinDebounce(std::string& value, std::string& maximum, std::string& minimum) override;

    // The library knows no destination output.
    void ReturnOutputAddressandType(std::int32_t& outputField, std::int32_t& outputNumber, std::int32_t& outputKind,
                                    std::int32_t& addressOffset) override;
    void ReturnOutputNumber(std::int32_t& outputField, std::int32_t outputNumber, std::int32_t outputKind,
                            std::int32_t& addressOffset) override;

    std::int32_t MappingPointer() const { return FPointer; }

protected:
    // `logOnWait`: the pause before a log-on (tests of the parsers pass 0).
    TT360Driver(std::unique_ptr<IWirelaneCalls> link, int unitAddressRegister, int systemAddressRegister,
                std::chrono::milliseconds logOnWait);

    // Wirelane's register read and write of the library ("ReadIntSpace" or
    // "ReadIntCmd").
    virtual bool ReadRegisterText(const std::string& reg, std::string& reply, const std::string& command) = 0;
    virtual bool WriteRegisterText(const std::string& reg, const std::string& value, const std::string& command) = 0;

    // R(r) and W(r, v): the register as two hex digits, the value as four.
    TRegisterRead R(long reg);
    bool W(long reg, long value);

    void WaitBeforeLogOn() const;
    // The mapping and the error when a mapping is refused.
    bool RefuseMapping(int error);

    std::int32_t FPointer = 0;

private:
    int FUnitAddressRegister;
    int FSystemAddressRegister;
    std::chrono::milliseconds FLogOnWait;
};

} // namespace tarvix::drivers::t360
