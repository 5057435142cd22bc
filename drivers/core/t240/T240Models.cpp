/*
 * Fits the shared TT240Driver to two units by answering its virtual questions for each: which
 * register holds a value, how a value becomes a byte or a mapping word, and which features exist.
 * Transfers go through inherited helpers, which are handed this model's addresses and fail codes.
 * FError is the state the methods share, and a failing call normally leaves its reason there.
 * Input and output codes are converted in pairs, InputType with ReturnInputAddressandType and
 * ReturnOutputNumber with ReturnOutputAddressandType, so a change to one half needs the same
 * change in the other.
 */
#include "drivers/core/t240/T240Models.h"

#include "drivers/core/NumberText.h"
#include "drivers/core/TimeText.h"
#include "drivers/core/t240/T240Codes.h"

#include <cmath>

namespace tarvix::drivers::t240 {

namespace {

// Handed to the base constructor and reached there as FRegisters, so inherited methods such as
// ProgramUnitInfo and ProgramDinDebounce use this model's addresses without being overridden.
constexpr TT240Driver::TRegisterMap Registers2402 = {0xB630, 0xB632, 0xB70E, 0xB6E1, 0xB6E2};
// The 240-3 has no debounce registers.
constexpr TT240Driver::TRegisterMap Registers2403 = {0xB630, 0xB632, 0xB6EC, -1, -1};

} // namespace

// ==== 240-2 ====

TT2402Driver::TT2402Driver(std::unique_ptr<IWirelaneCalls> link) : TT240Driver(std::move(link), Registers2402) {}

bool TT2402Driver::LoggOn(std::int32_t& unitType)
{
    return LogOnReportingType(unitType, "02");
}

std::optional<TTimeSlot> TT2402Driver::TimeSlot(int kind, int number) const
{
    // Only tkDOT is of class Drop. ReturnUpdateTimeValue makes the same split with its limits and
    // accepts the same eleven kinds, so a kind added here has to be added there too.
    static constexpr TTimeSlotRow Rows[] = {
        {tkDIN, 0xB6E3, true, TTimeClass::Update},       {tkDININV, 0xB6E7, true, TTimeClass::Update},
        {tkDOT, 0xB6DF, true, TTimeClass::Drop},         {tkAIN, 0xB6F7, true, TTimeClass::Update},
        {tkPINCOUNT, 0xB6EB, true, TTimeClass::Update},  {tkPINRATE, 0xB6F3, true, TTimeClass::Update},
        {tkLOWVOLTS, 0xB6F2, false, TTimeClass::Update}, {tkMAINS, 0xB6F0, false, TTimeClass::Update},
        {tkBATTVS, 0xB6F3, false, TTimeClass::Update},   {tkSOLAR, 0xB6F1, false, TTimeClass::Update},
        {tkSETPOINT, 0xB6FD, true, TTimeClass::Update},
    };
    return FindTimeSlot(Rows, kind, number);
}

// One count is an eighth of a minute, 7.5 seconds. Adding 0.5 before the floor rounds to the
// nearest count, and the clamp comes last so that the result fits a byte: 20 minutes give 160,
// while 40 minutes would give 320 and are held at 255, or 31.875 minutes.
int TT2402Driver::TimeByte(TTimeClass timeClass, double minutes) const
{
    if (timeClass != TTimeClass::Update)
        return TT240Driver::TimeByte(timeClass, minutes);
    // Update times go beyond 16 minutes here, as far as a byte holds.
    return static_cast<int>(Clamp(0, 255, std::floor(minutes * 8 + 0.5)));
}

bool TT2402Driver::ProgramUpdateTime(const std::string& time, int kind, int number)
{
    return ProgramTimeNamingClass(time, kind, number);
}

bool TT2402Driver::ReadUpdateTime(std::string& time, int kind, int number)
{
    return ReadTimeNamingClass(time, kind, number, 10);
}

// Nothing is sent to the unit. The text in time is input and output: it comes back as the rounded
// value, with the limits of its class beside it.
bool TT2402Driver::ReturnUpdateTimeValue(std::string& time, int kind, std::string& maximum, std::string& minimum)
{
    const double x = TimeTextToMinutes(time);
    switch (kind) {
    case tkDIN:
    case tkDININV:
    case tkAIN:
    case tkPINCOUNT:
    case tkPINRATE:
    case tkLOWVOLTS:
    case tkMAINS:
    case tkBATTVS:
    case tkSOLAR:
    case tkSETPOINT:
        TimeRangeTexts(RoundedUpdateMinutes(x), MaxUpdateMinutes, MinUpdateMinutes, time, maximum, minimum);
        return true;
    case tkDOT:
        TimeRangeTexts(RoundedDropMinutes(x), MaxDropMinutes, MinDropMinutes, time, maximum, minimum);
        return true;
    default:
        // A kind inside 1 to 19 that has no time here also fails, but FError then keeps what it
        // held before. Only a number outside that range sets 17.
        if (kind < 1 || kind > 19)
            FError = 17;
        time = maximum = minimum = "00:00:00:00";
        return false;
    }
}

// Numbers count from 1, so the first analogue register is 0xB6B5 and the first one for kind 2 is
// 0xB6B0. The two codes are what ProgramSensitivity and ReadSensitivity report when the transfer
// itself fails. An empty result makes both stop with code 20 before any transfer.
std::optional<TSensitivitySlot> TT2402Driver::SensitivitySlot(int kind, int number) const
{
    if (kind == 1)
        return TSensitivitySlot{0xB6B4L + number, 21, 22};
    if (kind == 2)
        return TSensitivitySlot{0xB6AFL + number, 23, 24};
    return std::nullopt;
}

// Kind 1 is scaled by 128 here, which matches the 100 / 128 in ReadSensitivity. Unreadable text
// counts as 3 percent: 3 * 128 / 100 is 3.84, stored as 4 and read back as 3.125. The clamp keeps
// the byte between 1 and 96, so zero is not written.
long TT2402Driver::SensitivityByte(int kind, const std::string& text) const
{
    if (kind != 1)
        return TT240Driver::SensitivityByte(kind, text);
    return static_cast<long>(std::floor(Clamp(0.7, 75, NumberOr(text, 3.0)) * 128 / 100 + 0.5));
}

// Goes to the nearest 1/128 and back, so that GetSensitivityValue can show what the unit would
// really hold: 10 percent becomes 13 counts, or 10.15625 percent.
std::optional<double> TT2402Driver::RoundedSensitivity(int kind, double percent) const
{
    if (kind != 1 && kind != 2)
        return std::nullopt;
    return std::floor(percent * 128 / 100 + 0.5) * 100 / 128;
}

// Each rate takes a two-byte word, hence 2 * number. Input 1 is at 0xB6D4 and input 4 at 0xB6DA,
// right below the divide-by-10 register at 0xB6DC. ReadPulsedInputRate has to use the same
// formula.
bool TT2402Driver::ProgramPulsedInputRate(const std::string& rate, int number)
{
    return ProgramRate1000At(0xB6D2L + 2L * number, rate, number, 30);
}

bool TT2402Driver::ReadPulsedInputRate(std::string& rate, int number)
{
    return ReadRate1000At(0xB6D2L + 2L * number, rate, 30);
}

bool TT2402Driver::GetPulsedRateValue(std::string& value, std::string& maximum, std::string& minimum, int number)
{
    return GetRate1000Value(value, maximum, minimum, number);
}

// Of the options only divideBy10 reaches the unit. There is one such register, so the helper
// refuses a number other than 1 with code 40, and 41 stands for a failed write.
bool TT2402Driver::ProgramPulsedInputCount(bool divideBy10, bool /*fastPin*/, bool /*shaftEncoder*/,
                                           const std::string& /*sensitivity*/, int number)
{
    return ProgramDivideBy10At(0xB6DC, divideBy10, number, 41);
}

// Only divideBy10 is filled in. The other reference arguments keep the caller's values, and number
// plays no part in choosing the register.
bool TT2402Driver::ReadPulsedInputCount(bool& divideBy10, bool& /*fastPin*/, bool& /*shaftEncoder*/,
                                        std::string& /*sensitivity*/, int /*number*/)
{
    FError = 41;
    return ReadDivideBy10At(0xB6DC, divideBy10, 41);
}

// The low words lie together from 0xB6BC and the high words from 0xB6C8, two bytes apiece: set
// point 3 uses 0xB6C0 and 0xB6CC. The number must be 1 to 6, as a 7 would put its low word on
// 0xB6C8, the high word of set point 1.
bool TT2402Driver::ProgramSetpoint(const std::string& low, const std::string& high, int number)
{
    const long offset = 2 * (static_cast<long>(number) - 1);
    return ProgramSetpointAt(0xB6BC + offset, 0xB6C8 + offset, low, high);
}

bool TT2402Driver::ReadSetpoint(std::string& low, std::string& high, int number)
{
    const long offset = 2 * (static_cast<long>(number) - 1);
    return ReadSetpointAt(0xB6BC + offset, 0xB6C8 + offset, low, high);
}

// The null pointer leaves seconds as the caller passed it when the reply holds no value, where the
// 240-1 would put "-1" there. The call returns false with code 72 either way.
bool TT2402Driver::ReadDinDebounce(std::string& seconds)
{
    return ReadDebounceAt(FRegisters.DinDebounce, seconds, 72, nullptr);
}

bool TT2402Driver::ReadAinDebounce(std::string& seconds)
{
    return ReadDebounceAt(FRegisters.AinDebounce, seconds, 74, nullptr);
}

// Packs source and number into the five-bit input type, 0 to 31. scDININV 2 gives 5, scPINRATE 1
// gives 16 and scSETPOINT 6 gives 31. The number is taken as it comes, so it must fit its source:
// scDIN 5 would give 4, which stands for scDININV 1.
int TT2402Driver::InputType(int sourceCode, int sourceNumber)
{
    switch (sourceCode) {
    case scDIN:
        return sourceNumber - 1;
    case scDININV:
        return sourceNumber + 3;
    case scPINCOUNT:
        return sourceNumber + 7;
    case scMAINS:
        return 12;
    case scSOLAR:
        return 13;
    case scLOWVOLTS:
        return 14;
    case scBATTVS:
        return 15;
    case scPINRATE:
        return sourceNumber + 15;
    case scAIN:
        return sourceNumber + 19;
    case scSETPOINT:
        return sourceNumber + 25;
    // These codes are known but have no input type in this unit, so they give -1 without touching
    // FError. A code missing from the list altogether sets 94 as well.
    case scDINOFF:
    case scSETPOINTOFF:
    case scMAINSOFF:
    case scLOWVOLTSOFF:
    case scDIOINPUT:
        return -1;
    default:
        FError = 94;
        return -1;
    }
}

// Bits 11 to 15 hold the input type, 8 to 10 the output field and 0 to 6 the address; bit 7 stays
// clear. Type 5, field 1 and address 0x12 make 0x2912. A -1 must be turned away beforehand,
// because the mask would make it 31, a valid input type.
unsigned TT2402Driver::IOMappingWord(int inputType, int outputField, bool /*invert*/, long long address) const
{
    // No invert bit in a 240-2 mapping word.
    return (static_cast<unsigned>(inputType) & 0x1F) * 0x800 + (static_cast<unsigned>(outputField) & 0x7) * 0x100 +
           static_cast<unsigned>(address & 0x7F);
}

// Takes the fields out where IOMappingWord put them: 0x2912 gives output field 1 and input type 5,
// which is scDININV 2. The address bits are not looked at here.
void TT2402Driver::DecodeIOMappingWord(unsigned word, TMappingOut& mapping)
{
    mapping.OutputField = static_cast<std::int32_t>((word >> 8) & 0x7);
    ReturnInputAddressandType(static_cast<std::int32_t>((word >> 11) & 0x1F), mapping.SourceNumber, mapping.SourceCode);
}

void TT2402Driver::ReturnInputAddressandType(std::int32_t inputType, std::int32_t& sourceNumber,
                                             std::int32_t& sourceCode)
{
    // The ranges join without a gap from 0 to 31, so each value that five bits can hold has a row.
    // Their bounds follow the offsets in InputType.
    static constexpr TSourceRange Ranges[] = {
        {0, 3, scDIN},        {4, 7, scDININV},   {8, 11, scPINCOUNT}, {12, 12, scMAINS}, {13, 13, scSOLAR},
        {14, 14, scLOWVOLTS}, {15, 15, scBATTVS}, {16, 19, scPINRATE}, {20, 25, scAIN},   {26, 31, scSETPOINT},
    };
    DecodeSourceRange(Ranges, inputType, sourceNumber, sourceCode);
}

void TT2402Driver::ReturnOutputNumber(std::int32_t& outputField, std::int32_t outputNumber, std::int32_t outputKind,
                                      std::int32_t& addressOffset)
{
    // Outputs 1 and 2 become fields 0 and 1, and another number gives -1.
    if (outputKind == okDOT) {
        outputField = outputNumber >= 1 && outputNumber <= 2 ? outputNumber - 1 : -1;
        addressOffset = 1;
    } else if (outputKind >= okPOT && outputKind <= okDIO) {
        // The offset is left as it was, and a kind outside this range changes neither result. The
        // test relies on the numeric order of the codes from okPOT to okDIO.
        outputField = -1;
    }
}

void TT2402Driver::ReturnOutputAddressandType(std::int32_t& outputField, std::int32_t& outputNumber,
                                              std::int32_t& outputKind, std::int32_t& addressOffset)
{
    addressOffset = 1;
    if (outputField == 0 || outputField == 1) {
        outputKind = okDOT;
        outputNumber = outputField + 1;
    } else {
        // outputKind is not set on this path, so a caller has to look at outputNumber before using
        // the kind.
        outputNumber = -1;
    }
}

// ==== 240-3 ====

TT2403Driver::TT2403Driver(std::unique_ptr<IWirelaneCalls> link) : TT240Driver(std::move(link), Registers2403) {}

// Refuses a feature the unit lacks without talking to it. The caller's texts stay as they were,
// since the methods that end here do not write to them.
bool TT2403Driver::Absent(int code)
{
    FError = code;
    return false;
}

bool TT2403Driver::LoggOn(std::int32_t& unitType)
{
    return LogOnReportingType(unitType, "03");
}

std::optional<TTimeSlot> TT2403Driver::TimeSlot(int kind, int number) const
{
    static constexpr TTimeSlotRow Rows[] = {
        {tkDOT, 0xB6BF, true, TTimeClass::Drop},      {tkAOT, 0xB6C7, true, TTimeClass::Drop},
        {tkPOT, 0xB6BB, true, TTimeClass::Pot},       {tkLOWVOLTS, 0xB6D2, false, TTimeClass::Update},
        {tkMAINS, 0xB6D1, false, TTimeClass::Update}, {tkBATTVS, 0xB6D3, false, TTimeClass::Update},
        {tkSOLAR, 0xB6D4, false, TTimeClass::Update},
    };
    return FindTimeSlot(Rows, kind, number);
}

int TT2403Driver::TimeByte(TTimeClass timeClass, double minutes) const
{
    if (timeClass != TTimeClass::Pot)
        return TT240Driver::TimeByte(timeClass, minutes);
    // Pot times are rounded here, and reach 31.75 minutes.
    return static_cast<int>(std::floor(Clamp(0, MaxDropMinutes, minutes) * 8 + 0.5));
}

bool TT2403Driver::ProgramUpdateTime(const std::string& time, int kind, int number)
{
    return ProgramTimeNamingClass(time, kind, number);
}

bool TT2403Driver::ReadUpdateTime(std::string& time, int kind, int number)
{
    return ReadTimeNamingClass(time, kind, number, 12);
}

bool TT2403Driver::ReturnUpdateTimeValue(std::string& time, int kind, std::string& maximum, std::string& minimum)
{
    // Set in advance so that an unknown kind returns with code 10. It is cleared at the end once a
    // known kind has been handled.
    FError = 10;
    const double x = TimeTextToMinutes(time);
    switch (kind) {
    case tkDOT:
    case tkAOT:
        TimeRangeTexts(RoundedDropMinutes(x), MaxDropMinutes, MinDropMinutes, time, maximum, minimum);
        break;
    case tkPOT:
    case tkLOWVOLTS:
    case tkMAINS:
    case tkBATTVS:
    case tkSOLAR:
        TimeRangeTexts(RoundedUpdateMinutes(x), MaxUpdateMinutes, MinUpdateMinutes, time, maximum, minimum);
        break;
    default:
        time = maximum = minimum = "00:00:00:00";
        return false;
    }
    FError = 0;
    return true;
}

bool TT2403Driver::GetSensitivityValue(std::string&, std::string&, std::string&, int)
{
    return Absent(20);
}

bool TT2403Driver::ProgramPulsedInputRate(const std::string&, int)
{
    return Absent(30);
}

bool TT2403Driver::ReadPulsedInputRate(std::string&, int)
{
    return Absent(30);
}

bool TT2403Driver::GetPulsedRateValue(std::string&, std::string&, std::string&, int)
{
    return Absent(30);
}

bool TT2403Driver::GetPulsedCountValue(std::string&, std::string&, std::string&)
{
    return Absent(40);
}

bool TT2403Driver::ProgramPulsedOutput(bool enabled, int number)
{
    // Has to be set before the call, because the helper writes FError only on success. An output
    // number outside 1 to 8 therefore also ends with 51, and with 52 when reading.
    FError = 51;
    return ProgramPulseModeBitAt(0xB6BB, enabled, number);
}

bool TT2403Driver::ReadPulsedOutput(bool& enabled, int number)
{
    FError = 52;
    return ReadPulseModeBitAt(0xB6BB, enabled, number);
}

bool TT2403Driver::ProgramSetpoint(const std::string&, const std::string&, int)
{
    return Absent(60);
}

bool TT2403Driver::ReadSetpoint(std::string&, std::string&, int)
{
    return Absent(60);
}

bool TT2403Driver::GetSetpointValue(std::string&, std::string&, std::string&)
{
    return Absent(60);
}

bool TT2403Driver::ProgramDinDebounce(const std::string&)
{
    return Absent(70);
}

bool TT2403Driver::ProgramAinDebounce(const std::string&)
{
    return Absent(70);
}

bool TT2403Driver::ReadDinDebounce(std::string&)
{
    return Absent(70);
}

bool TT2403Driver::ReadAinDebounce(std::string&)
{
    return Absent(70);
}

bool TT2403Driver::GetDinDebounce(std::string&, std::string&, std::string&)
{
    return Absent(70);
}

bool TT2403Driver::GetAinDebounce(std::string&, std::string&, std::string&)
{
    return Absent(70);
}

bool TT2403Driver::StopProgrammingMapping()
{
    // Drops an error left by an earlier call, so that whatever FError holds afterwards comes from
    // this one.
    FError = 0;
    return TT240Driver::StopProgrammingMapping();
}

// The number is ignored because each of these sources exists once, and the way back reports it as
// 1. Other sources give -1 and leave FError alone, while an input type that cannot be decoded sets
// 94.
int TT2403Driver::InputType(int sourceCode, int /*sourceNumber*/)
{
    // The order of the unit's own time registers (B6D1 mains, B6D2 low volts,
    // B6D3 battery volts, B6D4 solar), both ways.
    switch (sourceCode) {
    case scMAINS:
        return 0;
    case scLOWVOLTS:
        return 1;
    case scBATTVS:
        return 2;
    case scSOLAR:
        return 3;
    default:
        return -1;
    }
}

void TT2403Driver::ReturnInputAddressandType(std::int32_t inputType, std::int32_t& sourceNumber,
                                             std::int32_t& sourceCode)
{
    // Indexed by input type, so the order must stay that of the cases in InputType.
    static constexpr std::int32_t Codes[] = {scMAINS, scLOWVOLTS, scBATTVS, scSOLAR};
    if (inputType < 0 || inputType > 3) {
        sourceCode = -1;
        sourceNumber = -1;
        FError = 94;
        return;
    }
    sourceCode = Codes[inputType];
    sourceNumber = 1;
}

void TT2403Driver::ReturnOutputNumber(std::int32_t& outputField, std::int32_t outputNumber, std::int32_t outputKind,
                                      std::int32_t& addressOffset)
{
    // Turns a number from 1 to count into a field from 0, or -1 when it is out of range. The
    // offset is set in both cases: okAOT 3 gives field 2 with offset 2, okDOT 9 gives -1 with
    // offset 1.
    const auto field = [&](std::int32_t count, std::int32_t offset) {
        outputField = outputNumber >= 1 && outputNumber <= count ? outputNumber - 1 : -1;
        addressOffset = offset;
    };
    switch (outputKind) {
    case okDOT:
        field(8, 1);
        break;
    case okPOT:
        field(4, 1);
        break;
    case okAOT:
        field(8, 2);
        break;
    case okDIO:
        outputField = -1;
        break;
    default:
        break;
    }
}

void TT2403Driver::ReturnOutputAddressandType(std::int32_t& outputField, std::int32_t& outputNumber,
                                              std::int32_t& outputKind, std::int32_t& addressOffset)
{
    // Here the offset is an input, unlike in the 240-2, and alone decides the kind. okPOT shares
    // offset 1 with okDOT, so field 0 with offset 1 comes back as okDOT 1. A field above 7 still
    // gets a kind, but the number -1.
    if (addressOffset != 1 && addressOffset != 2) {
        outputKind = -1;
        outputNumber = -1;
        return;
    }
    outputKind = addressOffset == 1 ? okDOT : okAOT;
    outputNumber = outputField >= 0 && outputField <= 7 ? outputField + 1 : -1;
}

} // namespace tarvix::drivers::t240
