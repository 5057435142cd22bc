/*
 * Turns values held as text (times, percent, volts, rates, timers, mappings) into the 16-bit
 * register words of a K unit, and back. Most operations set FError to a step code, convert, go
 * through the base class's R or W, and clear FError once all went well, so a failure leaves the
 * code of the step that broke. The volt scale uses one calibration shared by all driver objects;
 * LoggOn picks it from the unit's revision, so log-on has to come before volt set points. The
 * pulsed input options are first collected in FMask and reach the unit through WriteSourceMask,
 * while DecodeMappingRecord walks the mapping memory with FPointer.
 */
#include "drivers/core/t360/T360KDriver.h"

#include "drivers/core/NumberText.h"
#include "drivers/core/TimeText.h"

#include <cmath>
#include <vector>

namespace tarvix::drivers::t360 {

namespace {

TCalibration Calibration = NewCalibration;

// The source mask is split over two registers: bits 0 to 15 of FMask in 0A, bits 16 to 31 in 0B.
constexpr long MaskLow = 0x0A;
constexpr long MaskHigh = 0x0B;
constexpr long WarmUpRegister = 0x08;
constexpr long SampleRegister = 0x09;
constexpr long DividerRegister = 0x1B;
constexpr long SecurityFirst = 0x80;

// Source channels 0 to 19 take the lower bits of the mask, so the pin options start at bit 20. All
// three lie in the high mask register, where bit 22 becomes bit 6.
constexpr unsigned FastPinBit = 22;
constexpr unsigned ShaftEncoder1Bit = 20;
constexpr unsigned ShaftEncoder3Bit = 21;

std::string Fix4(double value)
{
    return FixedText(value, 4, 2);
}

// ---- Scales ----

double PercentCounts(double percent)
{
    // 100 percent is 32768 counts, hence 327.68 counts for one percent.
    return percent * 327.68;
}

// The clamp comes before the scaling, so the word lies between 33 (0.1 percent) and 24576 (75
// percent). For example 3 percent is 983.04 counts and is stored as 983.
long SensitivityWord(const std::string& text)
{
    return static_cast<long>(RoundHalfEven(PercentCounts(Clamp(0.1, 75, NumberOr(text, 3)))));
}

// Clamps whatever the register holds, so a word of 0 shows as 0.1. Set points differ: ReadSetpoint
// reports a word outside the limits as -1.
std::string SensitivityText(double word)
{
    return Fix4(Clamp(0.1, 75, word / 327.68));
}

// Set points sit 0x4000 above the plain percent scale: 50 percent gives 16384 + 16384 = 0x8000,
// and 100 percent gives 0xC000.
long PercentSetpointWord(const std::string& text)
{
    return static_cast<long>(RoundHalfEven(PercentCounts(Clamp(0.1, 100, NumberOr(text, 3))) + 0x4000));
}

// Left unclamped on purpose of its callers: ReadSetpoint needs the raw result to recognise a word
// outside the limits, and the Get methods clamp it themselves.
double PercentSetpointValue(double word)
{
    return (word - 0x4000) / 327.68;
}

// The calibration supplies both the limits of the value (Offset to Span) and the line that maps it
// to counts. VoltSetpointValue must be given the same calibration to undo it.
long VoltSetpointWord(const std::string& text, const TCalibration& calibration)
{
    const double x = Clamp(calibration.Offset, calibration.Span, NumberOr(text, 3));
    return static_cast<long>(RoundHalfEven(x * calibration.Scale() + calibration.RawLow));
}

double VoltSetpointValue(double word, const TCalibration& calibration)
{
    return (word - calibration.RawLow) / calibration.Scale();
}

// The word is a period, 1000 divided by the rate. The clamp keeps it between 1 and 50000, so it
// fits 16 bits and is never 0, which GetPulsedRateValue relies on when it divides by it. Halves
// round up: a rate of 400 gives 2.5 and is stored as 3.
long RateWord(const std::string& text)
{
    return static_cast<long>(std::floor(1000 / Clamp(0.02, 1000, NumberOr(text, 100)) + 0.5));
}

} // namespace

TCalibration KCalibration()
{
    return Calibration;
}

void ResetKCalibration()
{
    Calibration = NewCalibration;
}

// Unit address in register 3F, system address in 3E, mapping memory from 40 to 7D, which is 62
// words.
TT360KDriver::TT360KDriver(std::unique_ptr<IWirelaneCalls> link, std::chrono::milliseconds logOnWait)
    : TT360Driver(std::move(link), {0x3F, 0x3E, 0x40, 0x7D}, logOnWait)
{}

bool TT360KDriver::ReadRegisterText(const std::string& reg, std::string& reply, const std::string& command)
{
    return Link()->ReadIntSpace(reg, reply, command);
}

bool TT360KDriver::WriteRegisterText(const std::string& reg, const std::string& value, const std::string& command)
{
    return Link()->WriteIntSpace(reg, value, command);
}

// ---- Log-on ----

bool TT360KDriver::LoggOn(std::int32_t& unitType)
{
    // Error 1 stands for no link or no reply, error 2 for a reply that is not a K revision. The
    // unit type stays 0 in both cases.
    FError = 1;
    unitType = 0;
    WaitBeforeLogOn();
    std::string reply;
    if (!Link() || !Link()->ReadAll("rv", "rv\r\n", reply))
        return false;
    FError = 2;
    const std::optional<TKRevision> revision = ParseKRevision(reply);
    if (!revision)
        return false;
    unitType = revision->UnitType;
    // Reached only after a good revision reply; a failed log-on leaves the earlier calibration in
    // force.
    Calibration = CalibrationFor(revision->Version);
    FError = 0;
    return true;
}

// ---- Raw extras ----

bool TT360KDriver::ReadAll(const std::string& command, const std::string& expected, std::string& reply)
{
    return Link() && Link()->ReadAll(command, expected, reply);
}

bool TT360KDriver::ReadFloat(const std::string& reg, std::string& reply, const std::string& command)
{
    return Link() && Link()->ReadFloatCmd(reg, reply, command);
}

// ---- Times ----

std::optional<long> TT360KDriver::TimeRegister(int kind, int number) const
{
    // Numbers count from 1. With inputs 1 to 4 the groups lie end to end: DIN 20 to 23, DINOFF 24
    // to 27, PINCOUNT 28 to 2B, PINRATE 2C to 2F. The number is not checked here, so a larger one
    // lands in the next group.
    const long n = number;
    switch (kind) {
    case tkDIN:
        return 0x1F + n;
    case tkDINOFF:
        return 0x23 + n;
    case tkAIN:
        return 0x30;
    case tkPINCOUNT:
        return 0x27 + n;
    case tkPINRATE:
        return 0x2B + n;
    case tkLOWVOLTS:
        return 0x34;
    case tkLOWVOLTSOFF:
        return 0x35;
    case tkBATTVS:
        return 0x33;
    // Set point 2 shares registers 34 and 35 with the low-volts times, so programming one changes
    // the other.
    case tkSETPOINT:
        return n == 1 ? 0x31 : 0x34;
    case tkSETPOINTOFF:
        return n == 1 ? 0x32 : 0x35;
    default:
        return std::nullopt;
    }
}

bool TT360KDriver::ProgramUpdateTime(const std::string& time, int kind, int number)
{
    // Error 10 remains for a kind without a time register, error 11 for a failed write.
    FError = 10;
    const unsigned word = TimeWord(time);
    const std::optional<long> reg = TimeRegister(kind, number);
    if (!reg)
        return false;
    FError = 11;
    if (!W(*reg, word))
        return false;
    FError = 0;
    return true;
}

bool TT360KDriver::ReadUpdateTime(std::string& time, int kind, int number)
{
    FError = 10;
    const std::optional<long> reg = TimeRegister(kind, number);
    if (!reg)
        return false;
    FError = 12;
    // Without a reply the caller's text stays as it was.
    const TRegisterRead read = R(*reg);
    if (!read.Done)
        return false;
    if (!read.Value) {
        // A garbled reply is a failed read, not a time.
        time = "-1.0";
        return false;
    }
    time = TimeWordText(static_cast<unsigned>(*read.Value & 0xFFFF));
    FError = 0;
    return true;
}

bool TT360KDriver::ReturnUpdateTimeValue(std::string& time, int /*kind*/, std::string& maximum, std::string& minimum)
{
    // Going through the register word and back shows the caller the time as the unit can hold it.
    time = TimeWordText(TimeWord(time));
    maximum = SecondsToTimeText(LongestTimeWordSeconds);
    minimum = "00:00:00:00";
    return true;
}

// ---- Sensitivity ----

bool TT360KDriver::ProgramSensitivity(const std::string& sensitivity, int number, int kind)
{
    FError = 20;
    long reg = 0;
    if (kind == 1)
        reg = 0x16;
    else if (kind == 2)
        reg = 0x16L + number;
    else
        return false;
    FError = 21;
    if (!W(reg, SensitivityWord(sensitivity)))
        return false;
    FError = 0;
    return true;
}

bool TT360KDriver::ReadSensitivity(std::string& sensitivity, int number, int kind)
{
    FError = 20;
    long reg = 0;
    if (kind == 1) {
        reg = 0x15L + number;
    } else if (kind == 2) {
        reg = 0x16L + number;
    } else {
        sensitivity = "-1";
        return false;
    }
    FError = 22;
    const TRegisterRead read = R(reg);
    if (!read.Ok()) {
        // A garbled reply gives -1, no reply at all gives an empty text.
        sensitivity = read.Done ? "-1" : "";
        return false;
    }
    sensitivity = SensitivityText(static_cast<double>(*read.Value));
    FError = 0;
    return true;
}

bool TT360KDriver::GetSensitivityValue(std::string& value, std::string& maximum, std::string& minimum, int kind)
{
    FError = 0;
    const TCalibration calibration = Calibration;
    switch (kind) {
    case 1:
    case 2:
        // The trip to the word and back rounds the value to a whole count, so the caller sees what
        // programming it would store.
        value = SensitivityText(static_cast<double>(SensitivityWord(value)));
        maximum = Fix4(75);
        minimum = Fix4(0.1);
        return true;
    case 3:
        value = Fix4(Clamp(0.1, 100, PercentSetpointValue(static_cast<double>(PercentSetpointWord(value)))));
        maximum = Fix4(100);
        minimum = Fix4(0.1);
        return true;
    case 4:
        // The outer clamp is needed because rounding to a whole count can move a value at a limit
        // slightly past it.
        value = Fix4(Clamp(calibration.Offset, calibration.Span,
                           VoltSetpointValue(static_cast<double>(VoltSetpointWord(value, calibration)), calibration)));
        maximum = Fix4(calibration.Span);
        minimum = Fix4(calibration.Offset);
        return true;
    default:
        value = maximum = minimum = "0";
        return false;
    }
}

// ---- Set points ----

bool TT360KDriver::ProgramSetpoint(const std::string& low, const std::string& high, int number)
{
    // Error 61 covers both an unknown number and a failed write. The low limit is written first
    // and stays in the unit if writing the high one fails.
    FError = 61;
    const TCalibration calibration = Calibration;
    bool ok = false;
    if (number == 1)
        ok = W(0x0D, PercentSetpointWord(low)) && W(0x0C, PercentSetpointWord(high));
    else if (number == 2)
        ok = W(0x38, VoltSetpointWord(low, calibration)) && W(0x37, VoltSetpointWord(high, calibration));
    if (!ok)
        return false;
    FError = 0;
    return true;
}

bool TT360KDriver::ReadSetpoint(std::string& low, std::string& high, int number)
{
    FError = 62;
    if (number != 1 && number != 2)
        return false;
    const TCalibration calibration = Calibration;
    const double lowest = number == 1 ? 0.1 : calibration.Offset;
    const double highest = number == 1 ? 100 : calibration.Span;
    bool any = false;
    // Reads one limit. No reply leaves the text alone, a garbled or out-of-range word gives -1,
    // and a usable one sets the text and marks the whole read as successful.
    const auto readOne = [&](long reg, std::string& text) {
        const TRegisterRead read = R(reg);
        if (!read.Done)
            return;
        if (!read.Value) {
            text = "-1";
            return;
        }
        const double word = static_cast<double>(*read.Value);
        const double value = number == 1 ? PercentSetpointValue(word) : VoltSetpointValue(word, calibration);
        // A word outside the limits is reported, not clamped: for set point 1 a word of 0 would
        // mean -50 percent.
        if (value < lowest || value > highest) {
            text = "-1";
            return;
        }
        text = Fix4(value);
        any = true;
    };
    readOne(number == 1 ? 0x0D : 0x38, low);
    readOne(number == 1 ? 0x0C : 0x37, high);
    if (any)
        FError = 0;
    // One usable limit is enough for success, so callers have to check each text for -1.
    return any;
}

bool TT360KDriver::GetSetpointValue(std::string& value, std::string& maximum, std::string& minimum)
{
    value = Fix4(Clamp(0.1, 100, PercentSetpointValue(static_cast<double>(PercentSetpointWord(value)))));
    maximum = Fix4(100);
    minimum = Fix4(0.1);
    FError = 0;
    return true;
}

// ---- Pulsed inputs ----

bool TT360KDriver::ProgramPulsedInputRate(const std::string& rate, int number)
{
    FError = 30;
    if (!W(0x1BL + number, RateWord(rate))) {
        FError = 31;
        return false;
    }
    FError = 0;
    return true;
}

bool TT360KDriver::ReadPulsedInputRate(std::string& rate, int number)
{
    FError = 30;
    const TRegisterRead read = R(0x1BL + number);
    if (!read.Ok()) {
        if (read.Done)
            rate = "-1";
        FError = 32;
        return false;
    }
    // A word of 0 has no rate and would divide by zero, so it is shown as 100, the same figure
    // RateWord takes for unreadable text. A word of 3 shows 333.33.
    rate = Fix4(*read.Value == 0 ? 100 : 1000.0 / static_cast<double>(*read.Value));
    FError = 0;
    return true;
}

bool TT360KDriver::GetPulsedRateValue(std::string& value, std::string& maximum, std::string& minimum, int /*number*/)
{
    value = Fix4(1000.0 / static_cast<double>(RateWord(value)));
    maximum = Fix4(1000);
    minimum = Fix4(0.02);
    return true;
}

bool TT360KDriver::ProgramPulsedInputCount(bool /*divideBy10*/, bool fastPin, bool shaftEncoder,
                                           const std::string& sensitivity, int number)
{
    FError = 40;
    // Changes FMask in memory only; WriteSourceMask carries the bits to the unit. The other bits
    // must survive, since the mapping channels share the mask.
    const auto setBit = [&](unsigned bit, bool on) {
        if (on)
            FMask |= 1u << bit;
        else
            FMask &= ~(1u << bit);
    };
    if (number == 1) {
        setBit(FastPinBit, fastPin);
        setBit(ShaftEncoder1Bit, shaftEncoder);
    } else if (number == 3) {
        setBit(ShaftEncoder3Bit, shaftEncoder);
    }
    const long long count = ParseInteger(sensitivity).value_or(10);
    if (!W(0x11L + number, static_cast<long>(Clamp(1, 32000, static_cast<double>(count)))))
        return false;
    FError = 0;
    return true;
}

bool TT360KDriver::ReadPulsedInputCount(bool& /*divideBy10*/, bool& fastPin, bool& shaftEncoder,
                                        std::string& sensitivity, int number)
{
    FError = 48;
    fastPin = shaftEncoder = false;
    const TRegisterRead low = R(MaskLow);
    const TRegisterRead high = low.Ok() ? R(MaskHigh) : TRegisterRead();
    if (!low.Ok() || !high.Ok())
        return false;
    // Replaces the whole mask, channel bits included, with what the unit holds. This happens
    // before the count is read, so it stands even if that read fails.
    FMask = static_cast<std::uint32_t>((*low.Value & 0xFFFF) | ((*high.Value & 0xFFFF) << 16));
    if (number == 1) {
        fastPin = (FMask >> FastPinBit) & 1;
        shaftEncoder = (FMask >> ShaftEncoder1Bit) & 1;
    } else if (number == 3) {
        shaftEncoder = (FMask >> ShaftEncoder3Bit) & 1;
    }
    const TRegisterRead count = R(0x11L + number);
    if (!count.Ok())
        return false;
    sensitivity = std::to_string(static_cast<long>(Clamp(1, 32000, static_cast<double>(*count.Value))));
    FError = 0;
    return true;
}

bool TT360KDriver::GetPulsedCountValue(std::string& value, std::string& maximum, std::string& minimum)
{
    FError = 0;
    value = std::to_string(static_cast<long>(Clamp(1, 32000, RoundHalfEven(NumberOr(value, 10)))));
    maximum = "32000";
    minimum = "1";
    return true;
}

bool TT360KDriver::ProgramDividers(const std::string& divider, int number)
{
    const long long given = ParseInteger(divider).value_or(1);
    // Numbers outside 0 to 65535 count as 1, the rest are clamped to 1 to 256, and the register
    // holds one less so that 256 fits a byte. So 10 is stored as 9, 300 as 255, and both 0 and
    // 70000 as 0.
    const long value = static_cast<long>(Clamp(1, 256, given >= 0 && given <= 0xFFFF ? given : 1)) - 1;
    // The new byte goes into a copy; FDividers takes it over only after the write succeeded, so a
    // failed write does not alter the remembered word.
    std::uint16_t image = FDividers;
    if (number == 2)
        image = static_cast<std::uint16_t>((image & 0xFF00) | value);
    else if (number == 4)
        image = static_cast<std::uint16_t>((image & 0x00FF) | (value << 8));
    else
        return false;
    if (!W(DividerRegister, image))
        return false;
    FDividers = image;
    FError = 0;
    return true;
}

bool TT360KDriver::ReadDividers(std::string& divider, int number)
{
    divider = "-1";
    if (number != 2 && number != 4)
        return false;
    const TRegisterRead read = R(DividerRegister);
    if (!read.Ok())
        return false;
    // A register value of 0900 gives divider 10 for input 4 and divider 1 for input 2.
    const unsigned long byte = number == 2 ? (*read.Value & 0xFF) : ((*read.Value >> 8) & 0xFF);
    divider = std::to_string(byte + 1);
    FError = 0;
    return true;
}

// ---- Timers and pulsed mode ----

bool TT360KDriver::ReadParalysisList(long first, std::string& list)
{
    bool ok = true;
    for (long reg = first; reg <= first + 1; ++reg) {
        const TRegisterRead read = R(reg);
        // No reply ends the read at once, with the entries gathered so far left in the list.
        if (!read.Done)
            return false;
        if (!read.Value) {
            // A garbled register leaves a placeholder entry and the next register is still read,
            // though the result is false.
            list += "-1;0.00;";
            ok = false;
            continue;
        }
        list += ParalysisEntries(static_cast<unsigned>(*read.Value));
    }
    return ok;
}

bool TT360KDriver::ProgramTimers(const std::string& dinParalysis, const std::string& pinParalysis,
                                 const std::string& sampleTime, const std::string& warmUpTime)
{
    FError = 53;
    // Both numbers are parsed before the first write, so unreadable text leaves the unit
    // untouched. After that a failed write stops the sequence, and registers already written keep
    // their new words.
    const std::optional<double> sample = ParseNumber(sampleTime);
    const std::optional<double> warmUp = ParseNumber(warmUpTime);
    if (!sample || !warmUp)
        return false;
    const std::array<unsigned, 2> din = ParalysisWords(dinParalysis);
    const std::array<unsigned, 2> pin = ParalysisWords(pinParalysis);
    if (!W(0x3A, din[0]) || !W(0x3B, din[1]) || !W(0x3C, pin[0]) || !W(0x3D, pin[1]))
        return false;
    // Both times are stored doubled, in steps of 0.5. The limits follow from that: 127.5 becomes
    // 255 and 32767.5 becomes 65535. A warm-up of 2.3 becomes 4.6, is stored as 5 and reads back
    // as 2.5.
    if (!W(WarmUpRegister, static_cast<long>(RoundHalfEven(Clamp(0, 127.5, *warmUp) * 2))) ||
        !W(SampleRegister, static_cast<long>(RoundHalfEven(Clamp(0, 32767.5, *sample) * 2))))
        return false;
    FError = 0;
    return true;
}

bool TT360KDriver::ReadTimers(std::string& dinParalysis, std::string& pinParalysis, std::string& sampleTime,
                              std::string& warmUpTime)
{
    FError = 54;
    dinParalysis.clear();
    pinParalysis.clear();
    bool ok = ReadParalysisList(0x3A, dinParalysis);
    // The read stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, later texts would be left unfilled.
    ok = ReadParalysisList(0x3C, pinParalysis) && ok;
    const auto half = [&](long reg, int significant, std::string& text) {
        const TRegisterRead read = R(reg);
        if (!read.Ok()) {
            text = "-1";
            return false;
        }
        text = FixedText(static_cast<double>(*read.Value) / 2, significant, 2);
        return true;
    };
    ok = half(WarmUpRegister, 5, warmUpTime) && ok;
    ok = half(SampleRegister, 7, sampleTime) && ok;
    if (ok)
        FError = 0;
    return ok;
}

bool TT360KDriver::ProgramPulsedMode360(bool /*fastPin*/, bool /*shaftEncoder*/, bool /*third*/,
                                        const std::string& /*transmissions*/, const std::string& dinParalysis,
                                        const std::string& pinParalysis, const std::string& sampleTime,
                                        const std::string& warmUpTime)
{
    FError = 43;
    // Only the timers are programmed here; the fast pin and shaft encoder bits go through
    // ProgramPulsedInputCount.
    return ProgramTimers(dinParalysis, pinParalysis, sampleTime, warmUpTime);
}

bool TT360KDriver::ReadPulsedMode360(bool& fastPin, bool& shaftEncoder, bool& third, std::string& /*transmissions*/,
                                     std::string& dinParalysis, std::string& pinParalysis, std::string& sampleTime,
                                     std::string& warmUpTime)
{
    FError = 44;
    fastPin = shaftEncoder = third = false;
    return ReadTimers(dinParalysis, pinParalysis, sampleTime, warmUpTime);
}

// ---- Mapping memory: registers 40..7D ----

std::optional<int> TT360KDriver::SourceChannel(int sourceCode, int sourceNumber) const
{
    return KSourceChannel(sourceCode, sourceNumber);
}

long TT360KDriver::RepeaterWord(long long address) const
{
    // Bit 15 marks an address word and the low seven bits hold the address, so 5 becomes 8005. The
    // highest result is 807F, which cannot be mistaken for the end marker FFFF.
    return static_cast<long>((address & 0x7F) | 0x8000);
}

long TT360KDriver::MappingWord(int channel, const TMappingIn& mapping, long long /*destination*/) const
{
    // Bits 8 to 13 hold the channel, bit 14 the inversion and the low byte the output field:
    // channel 5, inverted, field 3 gives 4503. Bit 15 stays clear, which is how
    // DecodeMappingRecord tells this word from an address. The destination is not used because it
    // has a word of its own.
    return (channel & 0x3F) * 256 + (mapping.Invert ? 0x4000 : 0) + (mapping.OutputField & 0xFF);
}

bool TT360KDriver::WriteSourceMask()
{
    return W(MaskLow, FMask & 0xFFFF) && W(MaskHigh, FMask >> 16);
}

bool TT360KDriver::DecodeMappingRecord(unsigned word, TMappingOut& mapping)
{
    // Address words (bit 15) first: store-and-forward addresses, then the
    // destination.
    std::vector<unsigned> addresses;
    // At most six addresses: five store-and-forward ones and the destination. FFFF also has bit 15
    // set, so it needs its own test. The words 8005, 8007, 4503 decode to repeater 5, destination
    // 7 and an inverted mapping of channel 5 to field 3.
    while ((word & 0x8000) && addresses.size() < 6 && word != 0xFFFF) {
        addresses.push_back(word & 0x7F);
        ++FPointer;
        if (!ReadMappingWord(word, mapping))
            return false;
    }
    // The last address is the destination; those before it are the repeaters, in the order of the
    // path.
    mapping.Destination = addresses.empty() ? NoRepeater : std::to_string(addresses.back());
    for (std::size_t i = 0; i + 1 < addresses.size() && i < 5; ++i)
        mapping.Repeaters[i] = std::to_string(addresses[i]);
    // The loop leaves the pointer at the mapping word; this moves it past the record, also when
    // the record is refused below.
    ++FPointer;
    // Words 0180 to 01FF are startup records, not input mappings. They are refused with error 100,
    // with the kind already set for the caller.
    if ((word & 0xFF80) == 0x0180) {
        mapping.Kind = mkStartup;
        return RefuseMapping(100);
    }
    mapping.Kind = mkIO;
    mapping.Invert = (word & 0x4000) != 0;
    mapping.OutputField = static_cast<std::int32_t>(word & 0xFF);
    // Sets FError to 94 for a channel without a source, yet the record still counts as read and
    // this method returns true.
    ReturnInputAddressandType(static_cast<std::int32_t>((word >> 8) & 0x3F), mapping.SourceNumber, mapping.SourceCode);
    return true;
}

void TT360KDriver::ReturnInputAddressandType(std::int32_t inputType, std::int32_t& sourceNumber,
                                             std::int32_t& sourceCode)
{
    // This table has to stay the inverse of KSourceChannel, or mappings would read back with
    // another source. The channel field of a mapping word reaches 63, but channels from 20 up have
    // no entry.
    static constexpr TSourceRange Ranges[] = {
        {0, 3, scDIN},      {4, 7, scPINCOUNT},      {8, 11, scPINRATE},      {12, 12, scBATTVS, 1},
        {13, 13, scAIN, 1}, {14, 14, scSETPOINT, 2}, {15, 15, scSETPOINT, 1}, {16, 19, scPINCOUNTHI},
    };
    FError = DecodeSourceRange(Ranges, inputType, sourceNumber, sourceCode) ? 0 : 94;
}

// ---- Security code ----

bool TT360KDriver::ProgramSecurity(const std::array<std::uint16_t, 5>& words)
{
    // Nine bytes, each word high byte first; the fifth word's low byte is
    // not used.
    for (long k = 0; k < 9; ++k) {
        // Each register takes one byte: a first word of 1234 puts 12 in register 80 and 34 in 81.
        // The ninth byte, in 88, is the high byte of the fifth word.
        const std::uint16_t word = words[static_cast<std::size_t>(k / 2)];
        const long byte = k % 2 == 0 ? word >> 8 : word & 0xFF;
        if (!W(SecurityFirst + k, byte))
            return false;
    }
    return true;
}

std::uint16_t TT360KDriver::ReadSecurity()
{
    // Reads just the last of the nine registers. FFFF stands for a failed read; ProgramSecurity
    // writes at most 00FF there, so a value it stored cannot look like a failure.
    const TRegisterRead read = R(SecurityFirst + 8);
    return read.Ok() && *read.Value <= 0xFFFF ? static_cast<std::uint16_t>(*read.Value) : std::uint16_t(0xFFFF);
}

} // namespace tarvix::drivers::t360
