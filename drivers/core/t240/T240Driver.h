// The driver object of the 240 family's libraries. The class itself is the
// 240-1 driver (T240_1); the 240-2, 240-3 and 240-4 drivers derive from it
// and replace what their units do differently.
//
// Registers are byte addresses in the unit's memory, reached with Wirelane's
// ReadChar/WriteChar (bytes, 2 hex digits) and ReadInt/WriteInt (words, 4 hex
// digits); the address goes as 4 hex digits.
#pragma once

#include "drivers/core/DriverObject.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tarvix::drivers::t240 {

// The three kinds of time a 240 unit keeps, each with its own code.
enum class TTimeClass
{
    Update,
    Drop,
    Pot,
};

// Where a time kind lives: its register and class.
struct TTimeSlot
{
    long Register;
    TTimeClass Class;
};

// One row of a model's table of times: the time kind, its register (plus
// the I/O number when `PerNumber`) and class.
struct TTimeSlotRow
{
    int Kind;
    long Register;
    bool PerNumber;
    TTimeClass Class;
};

// The slot of `kind` in `rows`; none for a kind the model lacks.
template <std::size_t N> std::optional<TTimeSlot> FindTimeSlot(const TTimeSlotRow (&rows)[N], int kind, int number)
{
    for (const TTimeSlotRow& row : rows)
        if (row.Kind == kind)
            return TTimeSlot{row.Register + (row.PerNumber ? number : 0), row.Class};
    return std::nullopt;
}

// Where a sensitivity kind lives, and the codes of its failures.
struct TSensitivitySlot
{
    long Register;
    int WriteFailCode;
    int ReadFailCode;
};

class TT240Driver : public TDriverObject, public ISecurityOperations
{
public:
    // The registers whose place differs from model to model.
    struct TRegisterMap
    {
        long SystemAddress;
        long UnitAddress;
        long SecurityCode; // first of five words
        long DinDebounce;
        long AinDebounce;
    };
    static const TRegisterMap Registers2401;

    explicit TT240Driver(std::unique_ptr<IWirelaneCalls> link, const TRegisterMap& registers = Registers2401);

    bool LoggOn(std::int32_t& unitType) override;
    bool LoggOff() override;

    bool ProgramSetpoint(const std::string& low, const std::string& high, int number) override;
    bool ReadSetpoint(std::string& low, std::string& high, int number) override;
    bool ProgramPulsedOutput(bool enabled, int number) override;
    bool ReadPulsedOutput(bool& enabled, int number) override;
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
    bool ProgramDinDebounce(const std::string& seconds) override;
    bool ProgramAinDebounce(const std::string& seconds) override;
    bool ReadDinDebounce(std::string& seconds) override;
    bool ReadAinDebounce(std::string& seconds) override;
    bool ProgramUnitInfo(const std::string& unitAddress, const std::string& systemAddress) override;
    bool ReadUnitInfo(std::string& unitAddress, std::string& systemAddress) override;

    bool ClearMappings() override;
    bool StartProgrammingMapping() override;
    bool ProgramAMapping(const TMappingIn& mapping) override;
    bool StopProgrammingMapping() override;
    bool StartReadingMapping() override;
    bool ReadMappings(TMappingOut& mapping) override;

    bool GetSetpointValue(std::string& value, std::string& maximum, std::string& minimum) override;
    bool GetPulsedRateValue(std::string& value, std::string& maximum, std::string& minimum, int number) override;
    bool GetPulsedCountValue(std::string& value, std::string& maximum, std::string& minimum) override;
    bool GetSensitivityValue(std::string& value, std::string& maximum, std::string& minimum, int kind) override;
    bool ReturnUpdateTimeValue(std::string& time, int kind, std::string& maximum, std::string& minimum) override;
    bool GetDinDebounce(std::string& value, std::string& maximum, std::string& minimum) override;
    bool GetAinDebounce(std::string& value, std::string& maximum, std::string& minimum) override;

    void ReturnOutputAddressandType(std::int32_t& outputField, std::int32_t& outputNumber, std::int32_t& outputKind,
                                    std::int32_t& addressOffset) override;
    void ReturnOutputNumber(std::int32_t& outputField, std::int32_t outputNumber, std::int32_t outputKind,
                            std::int32_t& addressOffset) override;
    void ReturnInputAddressandType(std::int32_t inputType, std::int32_t& sourceNumber,
                                   std::int32_t& sourceCode) override;

    bool ProgramSecurity(const std::array<std::uint16_t, 5>& words) override;
    std::uint16_t ReadSecurity() override;

    // The register the mapping operations write or read next.
    std::int32_t MappingPointer() const { return FPointer; }

protected:
    // Register access; false without Wirelane, for an address outside
    // 0..FFFF or a value outside the width.
    TRegisterRead ReadByte(long reg);
    bool WriteByte(long reg, long value);
    TRegisterRead ReadWord(long reg);
    bool WriteWord(long reg, long value);

    // Log-on: Wirelane's log-on and the identification register D000, with
    // the unit type of another model that is attached (and whether its reply
    // held a blank).
    enum class TLogOnAnswer
    {
        NoAnswer,
        OwnModel,
        OtherModel,
    };
    TLogOnAnswer Identify(std::initializer_list<std::string_view> modelIds, std::int32_t& unitType,
                          bool* replyHasBlank = nullptr);
    // The log-on of the 240-2 and 240-3: error 1 from the start (also after a
    // success); a reply of another model that holds a blank clears it while
    // the unit type goes to the caller.
    bool LogOnReportingType(std::int32_t& unitType, std::string_view modelId);

    // ---- Times ----
    // The register and class of a time kind; none for a kind the unit lacks.
    virtual std::optional<TTimeSlot> TimeSlot(int kind, int number) const;
    // The byte written for a time of that class.
    virtual int TimeByte(TTimeClass timeClass, double minutes) const;
    // The byte read back, in minutes.
    static double TimeMinutes(TTimeClass timeClass, unsigned byte);
    // Writes the time's byte: the write's result.
    bool WriteTime(const TTimeSlot& slot, double minutes);
    // Reads the time's byte as a normalised time text; false when it could
    // not be read.
    bool ReadTime(const TTimeSlot& slot, std::string& time, bool& valid);
    // The time operations of the 240-2 and 240-3, whose failures name the
    // time's class: error 10 first (a read starts with `readStartCode`);
    // update, drop, pot times not written 11, 13, 15, not read 12, 14, 16.
    bool ProgramTimeNamingClass(const std::string& time, int kind, int number);
    bool ReadTimeNamingClass(std::string& time, int kind, int number, int readStartCode);
    // The three texts of a value conversion in minutes.
    static void TimeRangeTexts(double rounded, double maximum, double minimum, std::string& time,
                               std::string& maximumText, std::string& minimumText);

    // ---- Mappings ----
    // The input type of a mapping source (-1 for none); sets error 94 for a
    // code the unit does not know at all.
    virtual int InputType(int sourceCode, int sourceNumber);
    // The I/O mapping word and its decoding.
    virtual unsigned IOMappingWord(int inputType, int outputField, bool invert, long long address) const;
    virtual void DecodeIOMappingWord(unsigned word, TMappingOut& mapping);
    // Error left when the end marker cannot be written.
    virtual int EndMarkerError() { return 93; }
    // An unreadable reply while reading a mapping.
    void FailMappingRead(TMappingOut& mapping);

    // ---- Value helpers shared by the models ----
    bool ProgramDebounceAt(long reg, const std::string& seconds, int failCode);
    // `unreadable`: the output for a reply that is not hexadecimal (none
    // leaves the output alone).
    bool ReadDebounceAt(long reg, std::string& seconds, int failCode, const char* unreadable);
    bool GetDebounceValue(std::string& value, std::string& maximum, std::string& minimum);
    // Set points of the 240-1 and 240-2: low level at `lowRegister`, high at
    // `highRegister`.
    bool ProgramSetpointAt(long lowRegister, long highRegister, const std::string& low, const std::string& high);
    bool ReadSetpointAt(long lowRegister, long highRegister, std::string& low, std::string& high);
    // The pulsed-input rate of the 240-2 and 240-4: a word of 1000 / rate.
    bool ProgramRate1000At(long reg, const std::string& rate, int number, int failCode);
    bool ReadRate1000At(long reg, std::string& rate, int failCode);
    static bool GetRate1000Value(std::string& value, std::string& maximum, std::string& minimum, int number);
    // The divide-by-10 flag of pulse input 1 (240-2, 240-4).
    bool ProgramDivideBy10At(long reg, bool divideBy10, int number, int writeFailCode);
    bool ReadDivideBy10At(long reg, bool& divideBy10, int readFailCode);
    // A pulse-mode bit per output in one byte (240-3, 240-4).
    bool ProgramPulseModeBitAt(long reg, bool enabled, int number);
    bool ReadPulseModeBitAt(long reg, bool& enabled, int number);
    // ---- Sensitivity ----
    // The register of a sensitivity kind (1 analogue input, 2 pulsed input);
    // none for a kind the unit lacks.
    virtual std::optional<TSensitivitySlot> SensitivitySlot(int kind, int number) const;
    // The byte written for a sensitivity text.
    virtual long SensitivityByte(int kind, const std::string& text) const;
    // The percentage the unit holds of a value, for the conversion; none for
    // a kind the unit lacks.
    virtual std::optional<double> RoundedSensitivity(int kind, double percent) const;

    const TRegisterMap FRegisters;
    std::int32_t FPointer = 0;
};

} // namespace tarvix::drivers::t240
