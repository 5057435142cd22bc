/*
 * Translates settings texts into register words for the 360-2 unit and back, covering times,
 * sensitivity, set points, pulse counts, pulsed mode and mapping records. Programming methods
 * clamp or check the text, scale it to a word and pass it to W, while reading methods take a word
 * from R and undo the scaling. The mapping overrides supply the word layout that the base class's
 * mapping walk calls for. FError is set to a step's own code before the step runs and cleared
 * after success, so an early return leaves the right code behind. On and off times share a
 * register, so the on time goes first and waits in FTimeCache until the off time is programmed.
 */
#include "drivers/core/t360/T3602Driver.h"

#include "drivers/core/NumberText.h"
#include "drivers/core/TimeText.h"

#include <cmath>
#include <vector>

namespace tarvix::drivers::t360 {

namespace {

// Both bytes hold code 21, which TimeCodeText turns into (21 - 11) * 60 = 600 seconds. An off time
// programmed before its on time is therefore paired with ten minutes.
constexpr std::uint16_t CachePreset = 0x1515;
constexpr long MaskRegister = 0x3D;
constexpr long ParalysisRegister = 0x35;
constexpr long ModeRegister = 0x3A;
constexpr long SampleRegister = 0x3E;
constexpr long WarmUpRegister = 0x3F;

std::string Fix3(double value)
{
    return FixedText(value, 3, 2);
}

// One unit is 327.68 steps, so 75 gives 24576 and 3 gives 983. Text that is not a number counts as
// 3, and values outside 0.3..75 are pulled to the nearer limit.
long SensitivityWord(std::string_view text)
{
    return static_cast<long>(RoundHalfEven(Clamp(0.3, 75, NumberOr(text, 3)) * 327.68));
}

// Maps 0..100 percent onto 16384..49152. The extra 0.5 before floor rounds to the nearest step: 30
// gives 9830.4 + 16384.5 = 26214.9, stored as 26214.
long SetpointWord(double percent)
{
    return static_cast<long>(std::floor(Clamp(0.1, 100, percent) / 100 * 32768 + 16384.5));
}

// The inverse of SetpointWord without its clamp: a word below 16384 comes out negative, which lets
// ReadSetpoint tell it from a real set point.
double SetpointValue(double word)
{
    return (word - 16384) / 32768 * 100;
}

// The first value of a paralysis text (a list gives its first entry).
double FirstParalysis(std::string_view text)
{
    // Without a ";" find returns npos and substr takes the whole text. The upper limit of 127.5
    // doubles to 255, the largest value that fits the byte it is stored in.
    return Clamp(0, 127.5, NumberOr(text.substr(0, text.find(';')), 0.5));
}

} // namespace

TT3602Driver::TT3602Driver(std::unique_ptr<IWirelaneCalls> link, std::chrono::milliseconds logOnWait)
    : TT360Driver(std::move(link), {0x01, 0x00, 0x02, 0x1F}, logOnWait)
{
    FTimeCache.fill(CachePreset);
}

bool TT3602Driver::ReadRegisterText(const std::string& reg, std::string& reply, const std::string& command)
{
    return Link()->ReadIntCmd(reg, reply, command);
}

bool TT3602Driver::WriteRegisterText(const std::string& reg, const std::string& value, const std::string& command)
{
    return Link()->WriteIntCmd(reg, value, command);
}

// Counts as logged on only when Wirelane's log-on succeeds and register 00 can then be read. The
// probe asks for Done, not Ok, so a reply that is no hex number still passes. On failure unitType
// stays 0 and FError stays 1.
bool TT3602Driver::LoggOn(std::int32_t& unitType)
{
    FError = 1;
    WaitBeforeLogOn();
    unitType = 0;
    if (!Link() || !Link()->LoggOn())
        return false;
    if (!R(0x00).Done)
        return false;
    FError = 0;
    unitType = 5;
    return true;
}

// ---- Times ----

std::uint16_t* TT3602Driver::CacheEntry(long index)
{
    return index >= 0 && index < static_cast<long>(FTimeCache.size()) ? &FTimeCache[static_cast<std::size_t>(index)]
                                                                      : nullptr;
}

// Error 11 means the unit did not take the write. Error 10, set by the caller, remains when the
// kind or the number was refused before that.
bool TT3602Driver::WriteTimeRegister(long reg, long value)
{
    FError = 11;
    if (!W(reg, value))
        return false;
    FError = 0;
    return true;
}

// On kinds only fill the cache and report success without touching the unit; the matching off kind
// must follow to send the pair. For DIN 1, ten minutes on is code 21 (0x15) and one hour off is
// code 71 (0x47), so register 24 receives 0x1547.
bool TT3602Driver::ProgramUpdateTime(const std::string& time, int kind, int number)
{
    FError = 10;
    const long code = TimeCode(time);
    const long n = number;
    // An update time waits in the cache for its off time, which writes the
    // register pair.
    const auto keep = [&](long index) {
        std::uint16_t* entry = CacheEntry(index);
        if (!entry)
            return false;
        *entry = static_cast<std::uint16_t>(code * 256);
        FError = 0;
        return true;
    };
    // Takes the on code from the cache's high byte and adds the new off code as the low byte. The
    // cache entry itself is left as it was.
    const auto pair = [&](long reg, long index) {
        const std::uint16_t* entry = CacheEntry(index);
        return entry && WriteTimeRegister(reg, (*entry & 0xFF00) | code);
    };
    switch (kind) {
    case tkDIN:
        return keep(n - 1);
    case tkDINOFF:
        return pair(0x23 + n, n - 1);
    case tkAIN:
        // Times 257 repeats the code in both bytes: 21 * 257 = 0x1515. These kinds have no
        // separate off time, so nothing has to wait in the cache.
        return WriteTimeRegister(0x2B + n, code * 257);
    case tkPINCOUNT:
        return WriteTimeRegister(0x27 + n, code * 257);
    case tkLOWVOLTS:
        return keep(n + 8);
    case tkLOWVOLTSOFF:
        return pair(0x2C + n, n + 8);
    case tkSETPOINT:
        return keep(n + 9);
    case tkSETPOINTOFF:
        return pair(0x2D + n, n + 9);
    default:
        return false;
    }
}

// On kinds, AIN and PINCOUNT fetch the register and refresh the cache. Off kinds answer from the
// cache alone, so read the on time of the same number first to get the unit's current off time.
bool TT3602Driver::ReadUpdateTime(std::string& time, int kind, int number)
{
    FError = 10;
    const long n = number;
    long reg = -1; // none: the cached word
    long index = -1;
    bool highByte = true;
    switch (kind) {
    case tkDIN:
        reg = 0x23 + n;
        index = n - 1;
        break;
    case tkDINOFF:
        index = n - 1;
        highByte = false;
        break;
    case tkAIN:
        reg = 0x2B + n;
        index = n + 7;
        // ProgramUpdateTime writes the same code to both bytes for this kind, so the low byte is
        // enough.
        highByte = false;
        break;
    case tkPINCOUNT:
        reg = 0x27 + n;
        index = n + 3;
        highByte = false;
        break;
    case tkLOWVOLTS:
        reg = 0x2C + n;
        index = n + 8;
        break;
    case tkLOWVOLTSOFF:
        index = n + 8;
        highByte = false;
        break;
    case tkSETPOINT:
        reg = 0x2D + n;
        index = n + 9;
        break;
    case tkSETPOINTOFF:
        index = n + 9;
        highByte = false;
        break;
    default:
        return false;
    }
    // The entry is checked before the register is read, so a number outside the cache fails with
    // error 10 and causes no traffic.
    std::uint16_t* entry = CacheEntry(index);
    if (!entry)
        return false;
    if (reg >= 0) {
        FError = 12;
        const TRegisterRead read = R(reg);
        if (!read.Ok()) {
            // A garbled reply is a failed read, not a time.
            if (read.Done)
                time = "-1.0";
            return false;
        }
        *entry = static_cast<std::uint16_t>(*read.Value & 0xFFFF);
    }
    // The high byte is the on time and the low byte the off time: from 0x1547 an on kind gets code
    // 21 and an off kind code 71.
    time = TimeCodeText(highByte ? (*entry >> 8) : (*entry & 0xFF));
    FError = 0;
    return true;
}

// Encodes and decodes the time so the caller sees what the unit can really hold: 25 seconds
// becomes code 3 and returns as 30 seconds. No unit access, and FError is left alone.
bool TT3602Driver::ReturnUpdateTimeValue(std::string& time, int /*kind*/, std::string& maximum, std::string& minimum)
{
    time = TimeCodeText(static_cast<unsigned>(TimeCode(time)));
    maximum = SecondsToTimeText(LongestTimeCodeSeconds);
    minimum = "00:00:00:00";
    return true;
}

// ---- Sensitivity (analogue inputs only) ----

bool TT3602Driver::ProgramSensitivity(const std::string& sensitivity, int number, int kind)
{
    // Error 20 stands for a kind other than 1, error 21 for a failed write.
    FError = 20;
    if (kind != 1)
        return false;
    FError = 21;
    if (!W(0x33L + number, SensitivityWord(sensitivity)))
        return false;
    FError = 0;
    return true;
}

bool TT3602Driver::ReadSensitivity(std::string& sensitivity, int number, int kind)
{
    FError = 20;
    if (kind != 1)
        return false;
    FError = 22;
    const TRegisterRead read = R(0x33L + number);
    if (!read.Ok()) {
        // "-1" marks a reply that could not be parsed, an empty text an exchange that did not take
        // place.
        sensitivity = read.Done ? "-1" : "";
        return false;
    }
    // Clamped to the range that can be programmed, so a register holding 0 reads as 0.3.
    sensitivity = Fix3(Clamp(0.3, 75, static_cast<double>(*read.Value) / 327.68));
    FError = 0;
    return true;
}

bool TT3602Driver::GetSensitivityValue(std::string& value, std::string& maximum, std::string& minimum, int kind)
{
    FError = 0;
    if (kind != 1) {
        value = maximum = minimum = "0";
        return false;
    }
    // Going through the register word shows the value after rounding to a step: 3 becomes 983 /
    // 327.68, slightly under 3.
    value = Fix3(static_cast<double>(SensitivityWord(value)) / 327.68);
    maximum = Fix3(75);
    minimum = Fix3(0.3);
    return true;
}

// ---- Set point (one pair; the number is not used) ----

bool TT3602Driver::ProgramSetpoint(const std::string& low, const std::string& high, int /*number*/)
{
    FError = 61;
    const std::optional<double> lowValue = ParseNumber(low);
    const std::optional<double> highValue = ParseNumber(high);
    double l = 30;
    double h = 70;
    if (lowValue && highValue && Clamp(0.1, 100, *lowValue) <= Clamp(0.1, 100, *highValue)) {
        l = *lowValue;
        h = *highValue;
    }
    // The low word goes first, and if it fails the high one is not attempted. If only the high
    // write fails, the unit already holds the new low value.
    if (!W(0x38, SetpointWord(l)) || !W(0x39, SetpointWord(h)))
        return false;
    FError = 0;
    return true;
}

// Each limit is read on its own, and one readable limit is enough for success. A failed exchange
// leaves that text unchanged, while an unparsable or out-of-range word gives "-1".
bool TT3602Driver::ReadSetpoint(std::string& low, std::string& high, int /*number*/)
{
    FError = 62;
    bool any = false;
    const auto readOne = [&](long reg, std::string& text) {
        const TRegisterRead read = R(reg);
        if (!read.Done)
            return;
        const double value = read.Value ? SetpointValue(static_cast<double>(*read.Value)) : -1;
        if (!read.Value || value < 0.1 || value > 100) {
            text = "-1";
            return;
        }
        text = Fix3(value);
        any = true;
    };
    readOne(0x38, low);
    readOne(0x39, high);
    if (any)
        FError = 0;
    return any;
}

bool TT3602Driver::GetSetpointValue(std::string& value, std::string& maximum, std::string& minimum)
{
    // Encoding and decoding shows the value as the register would hold it. The outer clamp keeps
    // rounding to a step from leaving 0.1..100.
    value = Fix3(Clamp(0.1, 100, SetpointValue(static_cast<double>(SetpointWord(NumberOr(value, 3))))));
    maximum = Fix3(100);
    minimum = Fix3(0.1);
    return true;
}

// ---- Pulsed inputs ----

bool TT3602Driver::ProgramPulsedInputRate(const std::string&, int)
{
    FError = 30;
    return false;
}

bool TT3602Driver::ReadPulsedInputRate(std::string&, int)
{
    FError = 30;
    return false;
}

bool TT3602Driver::GetPulsedRateValue(std::string&, std::string&, std::string&, int)
{
    FError = 30;
    return false;
}

bool TT3602Driver::ProgramPulsedInputCount(bool /*divideBy10*/, bool /*fastPin*/, bool /*shaftEncoder*/,
                                           const std::string& sensitivity, int number)
{
    FError = 40;
    // Text that is no integer counts as 10. The range is checked on the long long before the
    // narrowing cast, so a huge number is refused rather than cut to a smaller one.
    const long long count = ParseInteger(sensitivity).value_or(10);
    if (count < 0 || count > 0xFFFF || !W(0x2FL + number, static_cast<long>(count)))
        return false;
    FError = 0;
    return true;
}

bool TT3602Driver::ReadPulsedInputCount(bool& divideBy10, bool& fastPin, bool& shaftEncoder, std::string& sensitivity,
                                        int number)
{
    FError = 48;
    // The register holds a plain count with no flag bits, so the three flags are always reported
    // as false.
    divideBy10 = fastPin = shaftEncoder = false;
    const TRegisterRead read = R(0x2FL + number);
    if (!read.Ok())
        return false;
    // 32000 is the maximum that GetPulsedCountValue reports, and larger register values are shown
    // as that.
    sensitivity = std::to_string(std::min<unsigned long>(*read.Value, 32000));
    FError = 0;
    return true;
}

bool TT3602Driver::GetPulsedCountValue(std::string& value, std::string& maximum, std::string& minimum)
{
    FError = 0;
    // Rounding a half goes to the even neighbour, so 12.5 gives 12.
    value = std::to_string(static_cast<long>(Clamp(0, 32000, RoundHalfEven(NumberOr(value, 10)))));
    maximum = "32000";
    minimum = "0";
    return true;
}

// ---- Pulsed mode ----

bool TT3602Driver::ProgramPulsedMode360(bool fastPin, bool shaftEncoder, bool third, const std::string& transmissions,
                                        const std::string& dinParalysis, const std::string& pinParalysis,
                                        const std::string& sampleTime, const std::string& warmUpTime)
{
    FError = 43;
    const std::optional<double> sample = ParseNumber(sampleTime);
    const std::optional<double> warmUp = ParseNumber(warmUpTime);
    // Both timer texts are checked before the first write, so a bad one leaves the unit's settings
    // untouched.
    if (!sample || !warmUp) {
        FError = 53;
        return false;
    }
    const long count = static_cast<long>(Clamp(1, 5, static_cast<double>(ParseInteger(transmissions).value_or(1))));
    // The count of 1..5 sits in the low byte and the flags in bits 12 to 14, so adding cannot
    // carry between them. Three transmissions with fastPin give 0x4003.
    const long mode = count + (shaftEncoder ? 0x1000 : 0) + (third ? 0x2000 : 0) + (fastPin ? 0x4000 : 0);
    // A failure here is only remembered, and the timer registers are still written. If one of
    // those fails too, error 53 is reported instead of 43.
    const bool modeWritten = W(ModeRegister, mode);
    FError = 53;
    // Both times are in half units, din in the low byte and pin in the high one: 0.5 and 2 give 1
    // + 256 * 4 = 0x0401.
    const long paralysis = static_cast<long>(RoundHalfEven(FirstParalysis(dinParalysis) * 2) +
                                             256 * RoundHalfEven(FirstParalysis(pinParalysis) * 2));
    if (!W(ParalysisRegister, paralysis) ||
        !W(WarmUpRegister, static_cast<long>(RoundHalfEven(Clamp(0, 127.5, *warmUp) * 2))) ||
        !W(SampleRegister, static_cast<long>(RoundHalfEven(Clamp(0, 30000, *sample)))))
        return false;
    // The mode word counts as much as the timers.
    if (!modeWritten) {
        FError = 43;
        return false;
    }
    FError = 0;
    return true;
}

bool TT3602Driver::ReadPulsedMode360(bool& fastPin, bool& shaftEncoder, bool& third, std::string& transmissions,
                                     std::string& dinParalysis, std::string& pinParalysis, std::string& sampleTime,
                                     std::string& warmUpTime)
{
    FError = 44;
    // The flags are cleared first so that they have a defined value even when the mode register
    // cannot be read.
    fastPin = shaftEncoder = third = false;
    const TRegisterRead mode = R(ModeRegister);
    if (mode.Ok()) {
        transmissions = std::to_string(*mode.Value & 0xFF);
        fastPin = (*mode.Value & 0x4000) != 0;
        shaftEncoder = (*mode.Value & 0x1000) != 0;
        third = (*mode.Value & 0x2000) != 0;
    }
    FError = 54;
    // A failed timer register sets its own text to "-1" and the remaining ones are still read, so
    // the caller gets every value that was available.
    bool ok = true;
    const TRegisterRead paralysis = R(ParalysisRegister);
    if (paralysis.Ok()) {
        dinParalysis = Fix3(static_cast<double>(*paralysis.Value & 0xFF) / 2);
        pinParalysis = Fix3(static_cast<double>((*paralysis.Value >> 8) & 0xFF) / 2);
    } else {
        dinParalysis = pinParalysis = "-1";
        ok = false;
    }
    const TRegisterRead warmUp = R(WarmUpRegister);
    if (warmUp.Ok()) {
        warmUpTime = Fix3(static_cast<double>(*warmUp.Value & 0xFF) / 2);
    } else {
        warmUpTime = "-1";
        ok = false;
    }
    const TRegisterRead sample = R(SampleRegister);
    if (sample.Ok()) {
        sampleTime = std::to_string(*sample.Value);
    } else {
        sampleTime = "-1";
        ok = false;
    }
    if (ok)
        FError = 0;
    return ok;
}

// ---- Mapping memory: registers 02..1F ----

std::optional<int> TT3602Driver::SourceChannel(int sourceCode, int sourceNumber) const
{
    return Source3602Channel(sourceCode, sourceNumber);
}

// Bit 7 marks a repeater, so address 5 becomes 0x85. DecodeMappingRecord depends on that bit to
// find where the repeaters end.
long TT3602Driver::RepeaterWord(long long address) const
{
    return static_cast<long>((address & 0x7F) | 0x80);
}

// Bits 0..6 hold the destination, 8..10 the output field, 11..14 the channel and 15 the inversion.
// Bit 7 stays clear, which tells the word from a repeater. Channel 8, field 2, destination 5,
// inverted gives 0x4000 + 0x200 + 5 + 0x8000 = 0xC205.
long TT3602Driver::MappingWord(int channel, const TMappingIn& mapping, long long destination) const
{
    return channel * 2048 + ((mapping.OutputField * 256) & 0x7FF) + static_cast<long>(destination & 0x7F) +
           (mapping.Invert ? 0x8000 : 0);
}

bool TT3602Driver::WriteSourceMask()
{
    // Sends the channel bits that ProgramAMapping collected. The cut to 16 bits keeps the value
    // inside the range W accepts.
    return W(MaskRegister, FMask & 0xFFFF);
}

void TT3602Driver::DecodeCommsFailWord(unsigned word, TMappingOut& mapping)
{
    mapping.OutputField = static_cast<std::int32_t>((word >> 8) & 0x7);
    mapping.Destination = std::to_string(word & 0x7F);
}

// The caller has already read the first word, and FPointer still points at it. Words 0x83, 0x89
// and a mapping word yield repeaters 3 and 9, and FPointer ends three registers on, at the next
// record. At most five repeaters are taken.
bool TT3602Driver::DecodeMappingRecord(unsigned word, TMappingOut& mapping)
{
    for (std::size_t i = 0; i < 5 && (word & 0xFF80) == 0x0080; ++i) {
        mapping.Repeaters[i] = std::to_string(word & 0x7F);
        ++FPointer;
        if (!ReadMappingWord(word, mapping))
            return false;
    }
    // Steps over the record's last word before the startup check, so a refused record is also left
    // behind and reading can go on.
    ++FPointer;
    if ((word & 0xFF80) == 0x0180) {
        mapping.Kind = mkStartup;
        return RefuseMapping(100);
    }
    mapping.Kind = mkIO;
    mapping.Invert = (word & 0x8000) != 0;
    word &= 0x7FFF;
    mapping.OutputField = static_cast<std::int32_t>((word >> 8) & 0x7);
    mapping.Destination = std::to_string(word & 0x7F);
    ReturnInputAddressandType(static_cast<std::int32_t>((word >> 11) & 0xF), mapping.SourceNumber, mapping.SourceCode);
    return true;
}

void TT3602Driver::ReturnInputAddressandType(std::int32_t inputType, std::int32_t& sourceNumber,
                                             std::int32_t& sourceCode)
{
    // The reverse of Source3602Channel: its channels 0..3 are DIN 1..4, 4..7 PINCOUNT 1..4, and 8,
    // 9 and 10 have one source each. The two tables must change together.
    static constexpr TSourceRange Ranges[] = {
        {0, 3, scDIN}, {4, 7, scPINCOUNT}, {8, 8, scAIN}, {9, 9, scLOWVOLTS}, {10, 10, scSETPOINT},
    };
    FError = DecodeSourceRange(Ranges, inputType, sourceNumber, sourceCode) ? 0 : 94;
}

} // namespace tarvix::drivers::t360
