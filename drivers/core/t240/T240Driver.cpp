// The 240 family driver object: registers, log-on and times.
#include "drivers/core/t240/T240Driver.h"

#include "drivers/core/NumberText.h"
#include "drivers/core/TimeText.h"
#include "drivers/core/t240/T240Codes.h"

#include <cmath>

namespace tarvix::drivers::t240 {

namespace {

constexpr long IdentificationRegister = 0xD000;
constexpr long LogOffRegister = 0x0000;

bool IsRegister(long reg)
{
    return reg >= 0 && reg <= 0xFFFF;
}

} // namespace

// In the order of TRegisterMap: system address, unit address, security code, digital and analogue
// debounce.
const TT240Driver::TRegisterMap TT240Driver::Registers2401 = {0xB630, 0xB632, 0xB6DE, 0xB6C3, 0xB6D0};

TT240Driver::TT240Driver(std::unique_ptr<IWirelaneCalls> link, const TRegisterMap& registers)
    : TDriverObject(std::move(link)), FRegisters(registers)
{}

// ---- Registers ----

namespace {

using TReadCall = bool (IWirelaneCalls::*)(const std::string&, std::string&);

// Keeps two failures apart: Done stays false when there is no link, the address is out of range or
// the call fails, while Done without a Value means that a reply came but was not hexadecimal.
// ReadMappings depends on the difference.
TRegisterRead ReadRegister(IWirelaneCalls* link, TReadCall call, long reg)
{
    TRegisterRead read;
    if (!link || !IsRegister(reg))
        return read;
    read.Done = (link->*call)(Hex(static_cast<unsigned long>(reg), 4), read.Reply);
    if (read.Done)
        read.Value = ParseHex(read.Reply);
    return read;
}

} // namespace

TRegisterRead TT240Driver::ReadByte(long reg)
{
    return ReadRegister(Link(), &IWirelaneCalls::ReadChar, reg);
}

bool TT240Driver::WriteByte(long reg, long value)
{
    // The value must fit the two hex digits sent; a larger or negative one is refused before the
    // unit is touched.
    if (!Link() || !IsRegister(reg) || value < 0 || value > 0xFF)
        return false;
    return Link()->WriteChar(Hex(static_cast<unsigned long>(reg), 4), Hex(static_cast<unsigned long>(value), 2));
}

TRegisterRead TT240Driver::ReadWord(long reg)
{
    return ReadRegister(Link(), &IWirelaneCalls::ReadInt, reg);
}

bool TT240Driver::WriteWord(long reg, long value)
{
    if (!Link() || !IsRegister(reg) || value < 0 || value > 0xFFFF)
        return false;
    return Link()->WriteInt(Hex(static_cast<unsigned long>(reg), 4), Hex(static_cast<unsigned long>(value), 4));
}

// ---- Log-on ----

TT240Driver::TLogOnAnswer TT240Driver::Identify(std::initializer_list<std::string_view> modelIds,
                                                std::int32_t& unitType, bool* replyHasBlank)
{
    // Stays 0 both for no answer and for the unit's own model, so only OtherModel can hand the
    // caller a type.
    unitType = 0;
    if (!Link() || !Link()->LoggOn())
        return TLogOnAnswer::NoAnswer;
    std::string reply;
    Link()->ReadChar(Hex(IdentificationRegister, 4), reply);
    const TIdentification identification = ParseIdentification(reply, modelIds);
    if (identification.HasModelId)
        return TLogOnAnswer::OwnModel;
    // Another model is attached: the caller names it from the unit type.
    unitType = identification.UnitType;
    // Set on this path alone, so the caller must give the flag a starting value.
    if (replyHasBlank)
        *replyHasBlank = reply.find(' ') != std::string::npos;
    return TLogOnAnswer::OtherModel;
}

bool TT240Driver::LoggOn(std::int32_t& unitType)
{
    // Either id counts as the 240-1. On failure a unitType other than 0 names the model that did
    // answer.
    const bool ok = Identify({"01", "CC"}, unitType) == TLogOnAnswer::OwnModel;
    FError = ok ? 0 : 1;
    return ok;
}

// The result, not FError, tells whether the right model answered: its own model returns true with
// error 1 still set, while another model whose reply holds a blank returns false with error 0.
bool TT240Driver::LogOnReportingType(std::int32_t& unitType, std::string_view modelId)
{
    FError = 1;
    bool blank = false;
    const TLogOnAnswer answer = Identify({modelId}, unitType, &blank);
    if (answer == TLogOnAnswer::OtherModel && blank)
        FError = 0;
    return answer == TLogOnAnswer::OwnModel;
}

bool TT240Driver::LoggOff()
{
    // Without a link nothing is written and the log-off fails with error 3, the same as a refused
    // write.
    const bool ok = Link() && Link()->WriteChar(Hex(LogOffRegister, 4), "00");
    FError = ok ? 0 : 3;
    return ok;
}

// ---- Times ----

std::optional<TTimeSlot> TT240Driver::TimeSlot(int kind, int number) const
{
    // A numbered kind is listed with the register just below its first one, because FindTimeSlot
    // adds the number. With numbers from 1, digital input 1 is at B6C4 and set point 1 at B6CA.
    // This is why tkSETPOINT and tkLOWVOLTS can both show B6C9 and still use different registers.
    // The number is not checked here, so one that is too high lands in the slots of the next kind.
    static constexpr TTimeSlotRow Rows[] = {
        {tkDIN, 0xB6C3, true, TTimeClass::Update},      {tkDOT, 0xB6BB, true, TTimeClass::Drop},
        {tkAIN, 0xB6CB, true, TTimeClass::Update},      {tkAOT, 0xB6BF, true, TTimeClass::Drop},
        {tkPINCOUNT, 0xB6CA, true, TTimeClass::Update}, {tkPINRATE, 0xB6CD, true, TTimeClass::Update},
        {tkPOT, 0xB6C1, true, TTimeClass::Pot},         {tkLOWVOLTS, 0xB6C9, false, TTimeClass::Update},
        {tkMAINS, 0xB6C8, false, TTimeClass::Update},   {tkBATTVS, 0xB6CF, false, TTimeClass::Update},
        {tkSETPOINT, 0xB6C9, true, TTimeClass::Update},
    };
    return FindTimeSlot(Rows, kind, number);
}

int TT240Driver::TimeByte(TTimeClass timeClass, double minutes) const
{
    switch (timeClass) {
    case TTimeClass::Update:
        return UpdateTimeByte(minutes);
    case TTimeClass::Drop:
        return DropTimeByte(minutes);
    case TTimeClass::Pot:
        return PotTimeByte(minutes);
    }
    return 0;
}

double TT240Driver::TimeMinutes(TTimeClass timeClass, unsigned byte)
{
    // Update and pot times both count eighths of a minute, so byte 12 is 1.5 minutes; only drop
    // times have special codes.
    return timeClass == TTimeClass::Drop ? DropTimeMinutes(byte) : byte / 8.0;
}

bool TT240Driver::WriteTime(const TTimeSlot& slot, double minutes)
{
    return WriteByte(slot.Register, TimeByte(slot.Class, minutes));
}

// The result says whether a byte was read, `valid` whether its text could be normalised. On a
// failed read neither output is changed.
bool TT240Driver::ReadTime(const TTimeSlot& slot, std::string& time, bool& valid)
{
    const TRegisterRead read = ReadByte(slot.Register);
    // A garbled reply is a failed read, not a time.
    if (!read.Ok())
        return false;
    time = MinutesToPlainTimeText(TimeMinutes(slot.Class, static_cast<unsigned>(*read.Value)));
    valid = NormaliseTimeText(time);
    return true;
}

void TT240Driver::TimeRangeTexts(double rounded, double maximum, double minimum, std::string& time,
                                 std::string& maximumText, std::string& minimumText)
{
    time = MinutesToTimeText(rounded);
    maximumText = MinutesToTimeText(maximum);
    minimumText = MinutesToTimeText(minimum);
}

bool TT240Driver::ProgramUpdateTime(const std::string& time, int kind, int number)
{
    const double minutes = TimeTextToMinutes(time);
    const std::optional<TTimeSlot> slot = TimeSlot(kind, number);
    // An unknown kind and a failed write share error 10; ProgramTimeNamingClass is the variant
    // that tells them apart.
    if (!slot || !WriteTime(*slot, minutes)) {
        FError = 10;
        return false;
    }
    FError = 0;
    return true;
}

bool TT240Driver::ReadUpdateTime(std::string& time, int kind, int number)
{
    const std::optional<TTimeSlot> slot = TimeSlot(kind, number);
    bool valid = false;
    if (!slot || !ReadTime(*slot, time, valid)) {
        // A failed read gives a zero time. When the byte was read but its text is not valid, the
        // text stays as ReadTime left it and only the error and the result report it.
        time = "00:00:00";
        FError = 10;
        return false;
    }
    FError = valid ? 0 : 10;
    return valid;
}

bool TT240Driver::ProgramTimeNamingClass(const std::string& time, int kind, int number)
{
    FError = 10;
    const std::optional<TTimeSlot> slot = TimeSlot(kind, number);
    if (!slot)
        return false;
    if (!WriteTime(*slot, TimeTextToMinutes(time))) {
        // Depends on the order of TTimeClass: Update is 0, Drop 1 and Pot 2, giving 11, 13 and 15.
        // Reordering the enum would change the error codes.
        FError = 11 + 2 * static_cast<int>(slot->Class);
        return false;
    }
    FError = 0;
    return true;
}

bool TT240Driver::ReadTimeNamingClass(std::string& time, int kind, int number, int readStartCode)
{
    FError = readStartCode;
    const std::optional<TTimeSlot> slot = TimeSlot(kind, number);
    if (!slot)
        return false;
    bool valid = false;
    // Only a failed read counts as an error here; `valid` is not looked at, unlike in
    // ReadUpdateTime. The even codes 12, 14 and 16 pair with the odd ones for writing.
    if (!ReadTime(*slot, time, valid)) {
        FError = 12 + 2 * static_cast<int>(slot->Class);
        return false;
    }
    FError = 0;
    return true;
}

bool TT240Driver::ReturnUpdateTimeValue(std::string& time, int kind, std::string& maximum, std::string& minimum)
{
    // Stands for a kind outside the switch and is cleared only at the end. No unit access takes
    // place: the time is replaced by the value it rounds to, beside the limits of its class.
    FError = 17;
    // Must be taken first, as `time` is also the output and is overwritten below.
    const double x = TimeTextToMinutes(time);
    switch (kind) {
    case tkDIN:
    case tkAIN:
    case tkPINCOUNT:
    case tkPINRATE:
    case tkLOWVOLTS:
    case tkMAINS:
    case tkBATTVS:
    case tkSETPOINT:
        TimeRangeTexts(RoundedUpdateMinutes(x), MaxUpdateMinutes, MinUpdateMinutes, time, maximum, minimum);
        break;
    case tkDOT:
    case tkAOT:
        TimeRangeTexts(RoundedDropMinutes(x), MaxDropMinutes, MinDropMinutes, time, maximum, minimum);
        break;
    case tkPOT:
        // Rounds to whole eighths with halves going to the even one, then limits the result:
        // 0.3125 minutes is 2.5 eighths, which becomes 2, or 0.25 minutes.
        TimeRangeTexts(Clamp(0, MaxUpdateMinutes, RoundHalfEven(x * 8) / 8), MaxUpdateMinutes, MinUpdateMinutes, time,
                       maximum, minimum);
        break;
    default:
        time = maximum = minimum = "00:00:00:00";
        return false;
    }
    FError = 0;
    return true;
}

// ---- Security code ----

bool TT240Driver::ProgramSecurity(const std::array<std::uint16_t, 5>& words)
{
    // Registers are byte addresses, so each word lies 2 further on. The first failed write ends
    // the loop and the words before it stay written; FError is not set.
    for (std::size_t k = 0; k < words.size(); ++k)
        if (!WriteWord(FRegisters.SecurityCode + 2 * static_cast<long>(k), words[k]))
            return false;
    return true;
}

std::uint16_t TT240Driver::ReadSecurity()
{
    // Offset 8 is the fifth and last word of the code. FFFF stands for a failed read, so a stored
    // FFFF looks the same to the caller.
    const TRegisterRead read = ReadWord(FRegisters.SecurityCode + 8);
    return read.Ok() && *read.Value <= 0xFFFF ? static_cast<std::uint16_t>(*read.Value) : std::uint16_t(0xFFFF);
}

} // namespace tarvix::drivers::t240
