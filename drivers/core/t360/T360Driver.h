// What the driver objects of the 360 family's libraries share (T360_K,
// T360_2): two-digit registers holding 16-bit words, written as four hex
// digits with the command texts "RE" and "WE", the raw access the program's
// diagnostics use, log-off, the address registers and the operations these
// units do not have.
#pragma once

#include "drivers/core/DriverObject.h"

#include <chrono>
#include <optional>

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

    // The mapping memory: records of store-and-forward words and a mapping
    // word, ended by FFFF.
    bool ClearMappings() override;
    bool StartProgrammingMapping() override;
    bool ProgramAMapping(const TMappingIn& mapping) override;
    bool StopProgrammingMapping() override;
    bool StartReadingMapping() override;
    bool ReadMappings(TMappingOut& mapping) override;

    // The library knows no destination output.
    void ReturnOutputAddressandType(std::int32_t& outputField, std::int32_t& outputNumber, std::int32_t& outputKind,
                                    std::int32_t& addressOffset) override;
    void ReturnOutputNumber(std::int32_t& outputField, std::int32_t outputNumber, std::int32_t outputKind,
                            std::int32_t& addressOffset) override;

    std::int32_t MappingPointer() const { return FPointer; }
    // Bit c set once a mapping of source channel c was written.
    std::uint32_t SourceMask() const { return FMask; }

protected:
    struct TRegisters
    {
        int UnitAddress;
        int SystemAddress;
        long MappingFirst; // the mapping memory
        long MappingLast;
    };
    // `logOnWait`: the pause before a log-on (tests of the parsers pass 0).
    TT360Driver(std::unique_ptr<IWirelaneCalls> link, const TRegisters& registers, std::chrono::milliseconds logOnWait);

    // ---- What the two mapping memories do differently ----
    // The channel of a mapping source (none: the mapping is refused), and
    // the highest channel a mapping word holds.
    virtual std::optional<int> SourceChannel(int sourceCode, int sourceNumber) const = 0;
    virtual int HighestChannel() const = 0;
    // A store-and-forward word.
    virtual long RepeaterWord(long long address) const = 0;
    // Whether the destination has a word of its own before the mapping word.
    virtual bool HasDestinationWord() const = 0;
    virtual long MappingWord(int channel, const TMappingIn& mapping, long long destination) const = 0;
    // Writes the source mask at the end of a programming run.
    virtual bool WriteSourceMask() = 0;
    // A first word of kind 1: what it tells besides.
    virtual void DecodeCommsFailWord(unsigned /*word*/, TMappingOut& /*mapping*/) {}
    // The rest of a record that starts with `word` (no end marker, no kind
    // 1); the pointer stands at `word`.
    virtual bool DecodeMappingRecord(unsigned word, TMappingOut& mapping) = 0;
    // Reads the word at the pointer; a failed or garbled read fails the
    // mapping read with 98.
    bool ReadMappingWord(unsigned& word, TMappingOut& mapping);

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
    std::uint32_t FMask = 0;

private:
    TRegisters FRegisters;
    std::chrono::milliseconds FLogOnWait;
};

} // namespace tarvix::drivers::t360
