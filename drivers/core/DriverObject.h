// The driver object of a driver library (one per loaded library): the
// operations behind the exports, the error code they leave, and the Wirelane
// binding they reach the unit through.
//
// Each library's Part-specific class derives from TDriverObject and from the
// operation groups it exports besides the common ones (security code, raw
// 360-family access, the K extras).
#pragma once

#include "drivers/core/WirelaneLink.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarvix::drivers {

// Time kinds of the update-time operations (the program's driver I/O codes).
enum TTimeKind : int
{
    tkDIN = 1,
    tkDINOFF = 2,
    tkDININV = 3,
    tkDOT = 4,
    tkAIN = 5,
    tkAOT = 6,
    tkPINCOUNT = 7,
    tkPINRATE = 8,
    tkPOT = 9,
    tkLOWVOLTS = 10,
    tkLOWVOLTSOFF = 11,
    tkMAINS = 12,
    tkMAINSOFF = 13,
    tkBATTVS = 14,
    tkSOLAR = 15,
    tkSETPOINT = 16,
    tkSETPOINTOFF = 17,
    tkDIOINPUT = 18,
    tkDIOOUTPUT = 19,
};

// Source codes of a mapping (the program's driver input codes).
enum TSourceCode : int
{
    scDIN = 1,
    scDINOFF = 2,
    scDININV = 3,
    scPINCOUNT = 4,
    scPINRATE = 5,
    scSETPOINT = 6,
    scSETPOINTOFF = 7,
    scMAINS = 8,
    scMAINSOFF = 9,
    scLOWVOLTS = 10,
    scLOWVOLTSOFF = 11,
    scAIN = 12,
    scBATTVS = 13,
    scSOLAR = 14,
    scDIOINPUT = 15,
    scPINCOUNTHI = 16,
};

// Output kinds of a mapping destination.
enum TOutputKind : int
{
    okDOT = 1,
    okPOT = 2,
    okAOT = 3,
    okDIO = 4,
};

// Mapping kinds.
enum TMappingKind : int
{
    mkCommsFail = 1,
    mkStartup = 2,
    mkIO = 3,
};

constexpr const char* NoRepeater = "-1";

// One mapping handed to ProgramAMapping.
struct TMappingIn
{
    int Kind = 0;
    int SourceCode = 0;
    int SourceNumber = 0;
    int OutputField = 0;
    std::string Destination;
    bool Invert = false;
    std::array<std::string, 5> Repeaters; // first on the path first; "-1" for none
};

// One mapping given back by ReadMappings. It holds the caller's values on
// entry; what an operation does not set keeps them.
struct TMappingOut
{
    std::int32_t Kind = 0;
    std::int32_t SourceNumber = 0;
    std::int32_t SourceCode = 0;
    std::int32_t OutputField = 0;
    std::string Destination;
    bool Invert = false;
    std::array<std::string, 5> Repeaters;
    bool EndOfList = false;
};

// A register read: whether Wirelane answered, and the answer when it reads
// as a hexadecimal number.
struct TRegisterRead
{
    bool Done = false;
    std::optional<unsigned long> Value;
    std::string Reply;
    bool Ok() const { return Done && Value.has_value(); }
};

// Position (1..5) of the last repeater that is not "-1"; 0 when there is none.
int RepeaterCount(const std::array<std::string, 5>& repeaters);

// The addresses of a mapping as numbers: the destination and the first
// `repeaterCount` repeaters (a "-1" before the last one is -1). Nothing when
// one of them is not a decimal integer.
struct TMappingAddresses
{
    long long Destination = 0;
    std::array<long long, 5> Repeaters{};
    int RepeaterCount = 0;
};
std::optional<TMappingAddresses> ParseMappingAddresses(const TMappingIn& mapping, int repeaterCount);

// A range of a library's input types that decode to one source code: the
// types First..Last give numbers from 1 up, or all of them `Number` when it
// is not 0.
struct TSourceRange
{
    std::int32_t First;
    std::int32_t Last;
    std::int32_t Code;
    std::int32_t Number = 0;
};
// The source code and number of `inputType` from `ranges`; false (and -1,
// -1) when no range holds it.
template <std::size_t N>
bool DecodeSourceRange(const TSourceRange (&ranges)[N], std::int32_t inputType, std::int32_t& sourceNumber,
                       std::int32_t& sourceCode)
{
    for (const TSourceRange& range : ranges) {
        if (inputType >= range.First && inputType <= range.Last) {
            sourceCode = range.Code;
            sourceNumber = range.Number ? range.Number : inputType - range.First + 1;
            return true;
        }
    }
    sourceCode = -1;
    sourceNumber = -1;
    return false;
}

class TDriverObject
{
public:
    virtual ~TDriverObject();
    TDriverObject(const TDriverObject&) = delete;
    TDriverObject& operator=(const TDriverObject&) = delete;

    std::int32_t ErrorCode() const { return FError; }

    // Log-on.
    virtual bool LoggOn(std::int32_t& unitType) = 0;
    virtual bool LoggOff() = 0;

    // Unit settings.
    virtual bool ProgramSetpoint(const std::string& low, const std::string& high, int number) = 0;
    virtual bool ReadSetpoint(std::string& low, std::string& high, int number) = 0;
    virtual bool ProgramPulsedOutput(bool enabled, int number) = 0;
    virtual bool ReadPulsedOutput(bool& enabled, int number) = 0;
    virtual bool ProgramPulsedInputCount(bool divideBy10, bool fastPin, bool shaftEncoder,
                                         const std::string& sensitivity, int number) = 0;
    virtual bool ReadPulsedInputCount(bool& divideBy10, bool& fastPin, bool& shaftEncoder, std::string& sensitivity,
                                      int number) = 0;
    virtual bool ProgramPulsedInputRate(const std::string& rate, int number) = 0;
    virtual bool ReadPulsedInputRate(std::string& rate, int number) = 0;
    virtual bool ProgramSensitivity(const std::string& sensitivity, int number, int kind) = 0;
    virtual bool ReadSensitivity(std::string& sensitivity, int number, int kind) = 0;
    virtual bool ProgramUpdateTime(const std::string& time, int kind, int number) = 0;
    virtual bool ReadUpdateTime(std::string& time, int kind, int number) = 0;
    virtual bool ProgramDinDebounce(const std::string& seconds) = 0;
    virtual bool ProgramAinDebounce(const std::string& seconds) = 0;
    virtual bool ReadDinDebounce(std::string& seconds) = 0;
    virtual bool ReadAinDebounce(std::string& seconds) = 0;
    virtual bool ProgramUnitInfo(const std::string& unitAddress, const std::string& systemAddress) = 0;
    virtual bool ReadUnitInfo(std::string& unitAddress, std::string& systemAddress) = 0;

    // Mappings.
    virtual bool ClearMappings() = 0;
    virtual bool StartProgrammingMapping() = 0;
    virtual bool ProgramAMapping(const TMappingIn& mapping) = 0;
    virtual bool StopProgrammingMapping() = 0;
    virtual bool StartReadingMapping() = 0;
    virtual bool ReadMappings(TMappingOut& mapping) = 0;

    // Value conversions: the value rounded to what the unit holds, and the
    // allowed range.
    virtual bool GetSetpointValue(std::string& value, std::string& maximum, std::string& minimum) = 0;
    virtual bool GetPulsedRateValue(std::string& value, std::string& maximum, std::string& minimum, int number) = 0;
    virtual bool GetPulsedCountValue(std::string& value, std::string& maximum, std::string& minimum) = 0;
    virtual bool GetSensitivityValue(std::string& value, std::string& maximum, std::string& minimum, int kind) = 0;
    virtual bool ReturnUpdateTimeValue(std::string& time, int kind, std::string& maximum, std::string& minimum) = 0;
    virtual bool GetDinDebounce(std::string& value, std::string& maximum, std::string& minimum) = 0;
    virtual bool GetAinDebounce(std::string& value, std::string& maximum, std::string& minimum) = 0;

    // Decoders between the library's own numbers and the program's.
    virtual void ReturnOutputAddressandType(std::int32_t& outputField, std::int32_t& outputNumber,
                                            std::int32_t& outputKind, std::int32_t& addressOffset) = 0;
    virtual void ReturnOutputNumber(std::int32_t& outputField, std::int32_t outputNumber, std::int32_t outputKind,
                                    std::int32_t& addressOffset) = 0;
    virtual void ReturnInputAddressandType(std::int32_t inputType, std::int32_t& sourceNumber,
                                           std::int32_t& sourceCode) = 0;

protected:
    // `link` is the Wirelane binding; none for a temporary object, which
    // reaches no unit.
    explicit TDriverObject(std::unique_ptr<IWirelaneCalls> link);

    // The binding, or nullptr.
    IWirelaneCalls* Link() const { return FLink.get(); }

    std::int32_t FError = 0;

private:
    std::unique_ptr<IWirelaneCalls> FLink;
};

// The radio security code (all libraries but T360_2).
class ISecurityOperations
{
public:
    virtual ~ISecurityOperations();
    virtual bool ProgramSecurity(const std::array<std::uint16_t, 5>& words) = 0;
    // 0xFFFF when it cannot be read.
    virtual std::uint16_t ReadSecurity() = 0;
};

// Raw register and command access and the pulsed mode (the 360 family).
class IRaw360Operations
{
public:
    virtual ~IRaw360Operations();
    virtual bool ReadInt(const std::string& reg, std::string& reply, const std::string& command) = 0;
    virtual bool WriteInt(const std::string& reg, const std::string& value, const std::string& command) = 0;
    virtual bool Write(const std::string& command, const std::string& second) = 0;
    virtual bool Read(const std::string& command, const std::string& expected, std::string& reply) = 0;
    virtual bool ProgramPulsedMode360(bool fastPin, bool shaftEncoder, bool third, const std::string& transmissions,
                                      const std::string& dinParalysis, const std::string& pinParalysis,
                                      const std::string& sampleTime, const std::string& warmUpTime) = 0;
    virtual bool ReadPulsedMode360(bool& fastPin, bool& shaftEncoder, bool& third, std::string& transmissions,
                                   std::string& dinParalysis, std::string& pinParalysis, std::string& sampleTime,
                                   std::string& warmUpTime) = 0;
};

// The extras of the K units (T360_K).
class IKOperations
{
public:
    virtual ~IKOperations();
    virtual bool ReadAll(const std::string& command, const std::string& expected, std::string& reply) = 0;
    virtual bool ReadFloat(const std::string& reg, std::string& reply, const std::string& command) = 0;
    virtual bool ProgramDividers(const std::string& divider, int number) = 0;
    virtual bool ReadDividers(std::string& divider, int number) = 0;
    virtual bool ProgramTimers(const std::string& dinParalysis, const std::string& pinParalysis,
                               const std::string& sampleTime, const std::string& warmUpTime) = 0;
    virtual bool ReadTimers(std::string& dinParalysis, std::string& pinParalysis, std::string& sampleTime,
                            std::string& warmUpTime) = 0;
};

} // namespace tarvix::drivers
