// The value registers of the 240 family: sensitivities, pulsed inputs and
// outputs, set points, debounce, unit and system address, as the 240-1 has
// them, and the forms the other models share.
#include "drivers/core/NumberText.h"
#include "drivers/core/UnitInfo.h"
#include "drivers/core/t240/T240Driver.h"

#include <cmath>

namespace tarvix::drivers::t240 {

namespace {

// Length of one debounce count. A byte of 8 stands for 0.524288 seconds.
constexpr double DebounceStep = 0.065536; // seconds

// Half of full scale is 32768 counts for 100 percent, lifted by 0x4000; the extra 0.5 rounds. 0
// percent gives 16384, 30 percent 26214 and 100 percent 49152, so the values used here fit an
// unsigned word. ReadSetpointAt takes the same 0x4000 off again.
long SetpointWord(double percent)
{
    return static_cast<long>(std::floor(percent / 100 * 32768 + 16384.5));
}

std::string Fixed(double value)
{
    return FixedText(value, 3, 2);
}

// Unreadable text counts as half a second. The limits give bytes from 2 to 122: 0.1 seconds is
// 1.53 counts and becomes 2, 0.5 seconds is 7.63 and becomes 8. Zero is thus not written, which
// leaves it free for its own meaning in ReadDebounceAt.
long DebounceByte(const std::string& seconds)
{
    return static_cast<long>(std::floor(Clamp(0.1, 8, NumberOr(seconds, 0.5)) / DebounceStep + 0.5));
}

} // namespace

// ---- Sensitivity ----

std::optional<TSensitivitySlot> TT240Driver::SensitivitySlot(int kind, int number) const
{
    if (kind == 1)
        return TSensitivitySlot{0xB6B4L + number, 21, 22};
    if (kind == 2)
        return TSensitivitySlot{0xB6B6L + number, 23, 24};
    return std::nullopt;
}

// The fallback passes through the clamp like a typed value, so 0.48 is raised to 0.7 and stored as
// 1. For pulsed inputs 10 percent gives 12.7, stored as 13.
long TT240Driver::SensitivityByte(int kind, const std::string& text) const
{
    // An unreadable text: a small analogue sensitivity, ten percent for
    // pulsed inputs.
    const double percent = Clamp(0.7, 75, NumberOr(text, kind == 1 ? 0.48 : 10.0));
    return static_cast<long>(std::floor(percent / 100 * 127 + 0.5));
}

std::optional<double> TT240Driver::RoundedSensitivity(int kind, double percent) const
{
    if (kind == 1)
        return 16 * std::floor(percent / 16 * 127 + 0.5) / 127;
    if (kind == 2)
        return std::floor(percent * 128 / 100 + 0.5) * 100 / 128;
    return std::nullopt;
}

bool TT240Driver::ProgramSensitivity(const std::string& sensitivity, int number, int kind)
{
    // FError is set to the code of the step about to run, so each early return leaves the right
    // one behind: 20 for a kind without a slot, then the slot's own code for the write. Only the
    // last step clears it.
    FError = 20;
    const std::optional<TSensitivitySlot> slot = SensitivitySlot(kind, number);
    if (!slot)
        return false;
    FError = slot->WriteFailCode;
    if (!WriteByte(slot->Register, SensitivityByte(kind, sensitivity)))
        return false;
    FError = 0;
    return true;
}

bool TT240Driver::ReadSensitivity(std::string& sensitivity, int number, int kind)
{
    FError = 20;
    const std::optional<TSensitivitySlot> slot = SensitivitySlot(kind, number);
    if (!slot)
        return false;
    FError = slot->ReadFailCode;
    const TRegisterRead read = ReadByte(slot->Register);
    // A read can fail in two ways. If it was not done the text is emptied; if it was done but
    // brought no value the text becomes "-1". Both return false with the slot's read code.
    if (!read.Done) {
        sensitivity.clear(); // as Wirelane leaves its reply
        return false;
    }
    if (!read.Value) {
        sensitivity = "-1";
        return false;
    }
    sensitivity = Fixed(static_cast<double>(*read.Value) * 100 / 128);
    FError = 0;
    return true;
}

bool TT240Driver::GetSensitivityValue(std::string& value, std::string& maximum, std::string& minimum, int kind)
{
    // Limits the input as programming does, with 3 percent for unreadable text. A kind that has no
    // rounding gives "0" in all three texts and false, without setting FError.
    const std::optional<double> rounded = RoundedSensitivity(kind, Clamp(0.7, 75, NumberOr(value, 3.0)));
    if (!rounded) {
        value = maximum = minimum = "0";
        return false;
    }
    value = Fixed(*rounded);
    maximum = Fixed(75);
    minimum = Fixed(0.7);
    return true;
}

// ---- Pulsed-input rate ----

bool TT240Driver::ProgramPulsedInputRate(const std::string& rate, int number)
{
    FError = 31;
    // The unit stores 100 divided by the rate, rounded. A rate of 100 is stored as 1 and 0.01 as
    // 10000, and 30 becomes 3, which reads back as 33.3. The clamp also keeps x away from zero
    // before the division.
    const double x = Clamp(0.01, 100, NumberOr(rate, 100));
    if (!WriteWord(0xB6B7L + number, static_cast<long>(std::floor(100 / x + 0.5))))
        return false;
    FError = 0;
    return true;
}

bool TT240Driver::ReadPulsedInputRate(std::string& rate, int number)
{
    FError = 30;
    const TRegisterRead read = ReadWord(0xB6B7L + number);
    if (!read.Done)
        return false;
    // The code changes between the two checks: 30 means the read was not done, 32 that it brought
    // no usable value.
    FError = 32;
    if (!read.Value) {
        rate = "-1";
        return false;
    }
    // A stored zero is taken as 100, which also avoids dividing by it.
    rate = GeneralText(*read.Value == 0 ? 100 : 100.0 / static_cast<double>(*read.Value));
    FError = 0;
    return true;
}

bool TT240Driver::GetPulsedRateValue(std::string& value, std::string& maximum, std::string& minimum, int /*number*/)
{
    const double x = Clamp(0.01, 100, NumberOr(value, 100));
    // Same division and rounding as in ProgramPulsedInputRate, so a caller sees 33.3 for 30 before
    // anything is sent.
    value = FixedText(100 / std::floor(100 / x + 0.5), 3, 1);
    maximum = FixedText(100, 3, 1);
    minimum = FixedText(0.01, 3, 1);
    return true;
}

bool TT240Driver::ProgramRate1000At(long reg, const std::string& rate, int number, int failCode)
{
    FError = 30;
    // Only input 1 may go up to 1000; the others stop at 100. With 1000 as the dividend a rate of
    // 100 is stored as 10, and 30 as 33, which is finer than the 240-1 form.
    const double x = Clamp(0.01, number == 1 ? 1000 : 100, NumberOr(rate, 100));
    if (!WriteWord(reg, static_cast<long>(std::floor(1000 / x + 0.5)))) {
        FError = failCode;
        return false;
    }
    FError = 0;
    return true;
}

bool TT240Driver::ReadRate1000At(long reg, std::string& rate, int failCode)
{
    FError = 30;
    const TRegisterRead read = ReadWord(reg);
    if (!read.Ok()) {
        // The text becomes "-1" only if the read was done. Otherwise it keeps what the caller
        // passed, and both cases end with failCode.
        if (read.Done)
            rate = "-1";
        FError = failCode;
        return false;
    }
    rate = Fixed(*read.Value == 0 ? 100 : 1000.0 / static_cast<double>(*read.Value));
    FError = 0;
    return true;
}

bool TT240Driver::GetRate1000Value(std::string& value, std::string& maximum, std::string& minimum, int number)
{
    const double highest = number == 1 ? 1000 : 100;
    const double x = Clamp(0.01, highest, NumberOr(value, 100));
    value = FixedText(1000 / std::floor(1000 / x + 0.5), 4, 2);
    maximum = FixedText(highest, 4, 2);
    minimum = FixedText(0.01, 4, 2);
    return true;
}

// ---- Pulse counting and pulsed outputs ----

bool TT240Driver::ProgramPulsedOutput(bool /*enabled*/, int /*number*/)
{
    FError = 50;
    return false;
}

bool TT240Driver::ReadPulsedOutput(bool& /*enabled*/, int /*number*/)
{
    FError = 50;
    return false;
}

bool TT240Driver::ProgramPulsedInputCount(bool /*divideBy10*/, bool /*fastPin*/, bool /*shaftEncoder*/,
                                          const std::string& /*sensitivity*/, int /*number*/)
{
    FError = 40;
    return false;
}

bool TT240Driver::ReadPulsedInputCount(bool& /*divideBy10*/, bool& /*fastPin*/, bool& /*shaftEncoder*/,
                                       std::string& /*sensitivity*/, int /*number*/)
{
    FError = 40;
    return false;
}

bool TT240Driver::GetPulsedCountValue(std::string& /*value*/, std::string& /*maximum*/, std::string& /*minimum*/)
{
    return false;
}

// The register has no place for an input number, so only input 1 is accepted. The check comes
// before the write, and another number ends with code 40.
bool TT240Driver::ProgramDivideBy10At(long reg, bool divideBy10, int number, int writeFailCode)
{
    FError = 40;
    if (number != 1)
        return false;
    FError = writeFailCode;
    if (!WriteByte(reg, divideBy10 ? 1 : 0))
        return false;
    FError = 0;
    return true;
}

bool TT240Driver::ReadDivideBy10At(long reg, bool& divideBy10, int readFailCode)
{
    const TRegisterRead read = ReadByte(reg);
    if (!read.Ok()) {
        FError = readFailCode;
        return false;
    }
    // Only a stored 1 counts as on; another value reads as off.
    divideBy10 = *read.Value == 1;
    FError = 0;
    return true;
}

// One register holds the mode of eight outputs, so the byte is read first and a single bit
// changed, which keeps the other seven. Output 3 is bit 0x04: enabling it turns 0x11 into 0x15. If
// the read fails nothing is written. FError is touched only on success, so the caller sets its
// fail code beforehand.
bool TT240Driver::ProgramPulseModeBitAt(long reg, bool enabled, int number)
{
    if (number < 1 || number > 8)
        return false;
    const TRegisterRead read = ReadByte(reg);
    if (!read.Ok() || *read.Value > 0xFF)
        return false;
    const unsigned bit = 1u << (number - 1);
    const unsigned byte = enabled ? (*read.Value | bit) : (*read.Value & ~bit);
    if (!WriteByte(reg, static_cast<long>(byte)))
        return false;
    FError = 0;
    return true;
}

bool TT240Driver::ReadPulseModeBitAt(long reg, bool& enabled, int number)
{
    if (number < 1 || number > 8)
        return false;
    const TRegisterRead read = ReadByte(reg);
    if (!read.Ok())
        return false;
    enabled = (*read.Value & (1u << (number - 1))) != 0;
    FError = 0;
    return true;
}

// ---- Set points ----

bool TT240Driver::ProgramSetpointAt(long lowRegister, long highRegister, const std::string& low,
                                    const std::string& high)
{
    FError = 61;
    const std::optional<double> lowValue = ParseNumber(low);
    const std::optional<double> highValue = ParseNumber(high);
    double l = 30;
    double h = 70;
    // The pair is taken or replaced as a whole. If either text is unreadable, or the low value
    // ends up above the high one, 30 and 70 are used: "80" with "20" programs 30 and 70. Equal
    // values are accepted.
    if (lowValue && highValue) {
        l = Clamp(0.1, 100, *lowValue);
        h = Clamp(0.1, 100, *highValue);
        if (l > h) {
            l = 30;
            h = 70;
        }
    }
    // Both writes are made before either result is looked at, so a failed low word does not stop
    // the high one from being sent.
    const bool lowWritten = WriteWord(lowRegister, SetpointWord(l));
    const bool highWritten = WriteWord(highRegister, SetpointWord(h));
    // Half a set point in the unit is no set point: both or a failure.
    if (!lowWritten || !highWritten)
        return false;
    FError = 0;
    return true;
}

bool TT240Driver::ReadSetpointAt(long lowRegister, long highRegister, std::string& low, std::string& high)
{
    FError = 62;
    bool any = false;
    // Handles one word and leaves the other alone. A read that was not done keeps the caller's
    // text, and one without a value gives "-1". A word of 39322 gives (39322 - 16384) / 32768, or
    // 70.00 percent; a zero word is taken as 100.
    const auto readOne = [&](long reg, std::string& text) {
        const TRegisterRead read = ReadWord(reg);
        if (!read.Done)
            return;
        if (!read.Value) {
            text = "-1";
            return;
        }
        any = true;
        const double raw = static_cast<double>(*read.Value);
        text = Fixed(raw == 0 ? 100 : (raw - 0x4000) / 32768 * 100);
    };
    readOne(lowRegister, low);
    readOne(highRegister, high);
    // One readable word is enough for success, unlike in programming. A caller that needs both has
    // to check the texts for "-1" or an unchanged value.
    if (any)
        FError = 0;
    return any;
}

bool TT240Driver::ProgramSetpoint(const std::string& low, const std::string& high, int number)
{
    const long offset = 2 * (static_cast<long>(number) - 1);
    return ProgramSetpointAt(0xB6B0 + offset, 0xB6B2 + offset, low, high);
}

bool TT240Driver::ReadSetpoint(std::string& low, std::string& high, int number)
{
    const long offset = 2 * (static_cast<long>(number) - 1);
    return ReadSetpointAt(0xB6B0 + offset, 0xB6B2 + offset, low, high);
}

bool TT240Driver::GetSetpointValue(std::string& value, std::string& maximum, std::string& minimum)
{
    const double x = Clamp(0.1, 100, NumberOr(value, 10));
    // Passes through the stored word and back, so the text shows what the unit can hold.
    // Unreadable text counts as 10 percent.
    value = Fixed(static_cast<double>(SetpointWord(x) - 0x4000) / 32768 * 100);
    maximum = Fixed(100);
    minimum = Fixed(0.1);
    return true;
}

// ---- Debounce ----

bool TT240Driver::ProgramDebounceAt(long reg, const std::string& seconds, int failCode)
{
    FError = failCode;
    if (!WriteByte(reg, DebounceByte(seconds)))
        return false;
    FError = 0;
    return true;
}

// The caller chooses with unreadable what the text becomes when a reply holds no value; null
// leaves it unchanged. A read that was not done leaves it unchanged as well.
bool TT240Driver::ReadDebounceAt(long reg, std::string& seconds, int failCode, const char* unreadable)
{
    FError = failCode;
    const TRegisterRead read = ReadByte(reg);
    if (!read.Done)
        return false;
    if (!read.Value) {
        if (unreadable)
            seconds = unreadable;
        return false;
    }
    // A stored zero counts as one second, not as no debounce. Other bytes are multiplied by the
    // step, so 8 reads as 0.52.
    seconds = Fixed(*read.Value == 0 ? 1.0 : static_cast<double>(*read.Value) * DebounceStep);
    FError = 0;
    return true;
}

bool TT240Driver::GetDebounceValue(std::string& value, std::string& maximum, std::string& minimum)
{
    // Uses the same byte as programming: 0.5 comes back as 0.52. The limits are given as plain
    // numbers, so entering 8 shows 122 steps, or 8.00 after rounding to two decimals.
    value = Fixed(static_cast<double>(DebounceByte(value)) * DebounceStep);
    maximum = Fixed(8);
    minimum = Fixed(0.1);
    return true;
}

bool TT240Driver::ProgramDinDebounce(const std::string& seconds)
{
    return ProgramDebounceAt(FRegisters.DinDebounce, seconds, 71);
}

bool TT240Driver::ProgramAinDebounce(const std::string& seconds)
{
    return ProgramDebounceAt(FRegisters.AinDebounce, seconds, 73);
}

bool TT240Driver::ReadDinDebounce(std::string& seconds)
{
    return ReadDebounceAt(FRegisters.DinDebounce, seconds, 72, "-1");
}

bool TT240Driver::ReadAinDebounce(std::string& seconds)
{
    return ReadDebounceAt(FRegisters.AinDebounce, seconds, 74, "-1");
}

bool TT240Driver::GetDinDebounce(std::string& value, std::string& maximum, std::string& minimum)
{
    return GetDebounceValue(value, maximum, minimum);
}

bool TT240Driver::GetAinDebounce(std::string& value, std::string& maximum, std::string& minimum)
{
    return GetDebounceValue(value, maximum, minimum);
}

// ---- Unit and system address ----

bool TT240Driver::ProgramUnitInfo(const std::string& unitAddress, const std::string& systemAddress)
{
    // The system address is written even if the unit address failed, as FinishProgramUnitInfo
    // takes both results together and is given FError to report through.
    const bool unitWritten = WriteWord(FRegisters.UnitAddress, AddressValue(unitAddress));
    const bool systemWritten = WriteWord(FRegisters.SystemAddress, AddressValue(systemAddress));
    return FinishProgramUnitInfo(unitWritten, systemWritten, FError);
}

bool TT240Driver::ReadUnitInfo(std::string& unitAddress, std::string& systemAddress)
{
    // Both words are read before either is judged, so FinishReadUnitInfo can tell which of the two
    // is missing.
    const TRegisterRead unit = ReadWord(FRegisters.UnitAddress);
    const TRegisterRead system = ReadWord(FRegisters.SystemAddress);
    return FinishReadUnitInfo(unit, system, unitAddress, systemAddress, FError);
}

} // namespace tarvix::drivers::t240
