/*
 * Translates times, pulse settings and input-to-output mappings into register reads and writes on
 * a 240-4 unit, on top of the family's base driver. Operations report success by their result and
 * leave a number in FError that narrows down the cause. Mappings are handled as sessions over one
 * cursor, FPointer: StartProgrammingMapping, then ProgramAMapping for each record, then
 * StopProgrammingMapping, which stores the list length and the I/O directions. Reading goes
 * through StartReadingMapping and then ReadMappings until it reports the end of the list. Both
 * sessions move the same cursor, so they must not be interleaved.
 */
#include "drivers/core/t240/T2404Driver.h"

#include "drivers/core/NumberText.h"
#include "drivers/core/TimeText.h"
#include "drivers/core/t240/T240Codes.h"

#include <cmath>

namespace tarvix::drivers::t240 {

namespace {

constexpr TT240Driver::TRegisterMap Registers2404 = {0xB600, 0xB602, 0xB788, 0xB724, 0xB723};

// The length register counts from here, not from MemoryStart, so a list without records that was
// closed normally has length 5. The largest length, 0xB6FE - 0xB600 = 254, still fits in one byte.
constexpr long ListBase = 0xB600;
constexpr long LengthRegister = 0xB604;
constexpr long MemoryStart = 0xB605;
constexpr long MemoryEnd = 0xB6FE; // first byte beyond the memory
constexpr long DirectionRegister = 0xB70D;
constexpr long PulseModeRegister = 0xB703;
constexpr long DivideBy10Register = 0xB70C;

// The high byte of a mapping's first word tells the record kinds apart. This and StartupByte both
// lie above InvertedTypes, so they must be tested before the inversion test.
constexpr unsigned CommsFailByte = 0x80;
constexpr unsigned StartupByte = 0x20;
// 27 is the type of digital I/O input 12, the highest plain type. Inversion adds 0x40, so inverted
// types start at 64.
constexpr unsigned InvertedTypes = 27; // a type byte above this is inverted

// Rate registers lie two apart: number 1 gives 0xB704, number 2 gives 0xB706.
long RateRegister(int number)
{
    return 0xB702L + 2L * number;
}

} // namespace

TT2404Driver::TT2404Driver(std::unique_ptr<IWirelaneCalls> link) : TT240Driver(std::move(link), Registers2404)
{
    // A point counts as an output until a mapping uses it as a source.
    FOutputs.fill(true);
}

// Both failures return false, so the caller must look at FError: 1 means nothing answered, 0 means
// another model did.
bool TT2404Driver::LoggOn(std::int32_t& unitType)
{
    switch (Identify({"04"}, unitType)) {
    case TLogOnAnswer::NoAnswer:
        FError = 1;
        return false;
    case TLogOnAnswer::OwnModel:
        return true;
    case TLogOnAnswer::OtherModel:
        // 2, cleared again once the unit type is read: the caller names the
        // attached model.
        FError = 0;
        return false;
    }
    return false;
}

// ---- Times ----

std::optional<TTimeSlot> TT2404Driver::TimeSlot(int kind, int number) const
{
    static constexpr TTimeSlotRow Rows[] = {
        {tkDIN, 0xB724, true, TTimeClass::Update},      {tkDOT, 0xB712, true, TTimeClass::Drop},
        {tkPINCOUNT, 0xB72C, true, TTimeClass::Update}, {tkPINRATE, 0xB730, true, TTimeClass::Update},
        {tkPOT, 0xB70E, true, TTimeClass::Pot},         {tkLOWVOLTS, 0xB72B, false, TTimeClass::Update},
        {tkMAINS, 0xB729, false, TTimeClass::Update},   {tkBATTVS, 0xB72C, false, TTimeClass::Update},
        {tkSOLAR, 0xB72A, false, TTimeClass::Update},   {tkDIOINPUT, 0xB734, true, TTimeClass::Update},
        {tkDIOOUTPUT, 0xB716, true, TTimeClass::Drop},
    };
    return FindTimeSlot(Rows, kind, number);
}

// For example, 0xB724 in class Update leads to 0xB754, and 0xB712 in class Drop to 0xB744.
long TT2404Driver::MultiplierRegister(const TTimeSlot& slot)
{
    return slot.Register + (slot.Class == TTimeClass::Update ? 0x30 : 0x32);
}

bool TT2404Driver::ProgramUpdateTime(const std::string& time, int kind, int number)
{
    const std::optional<TTimeSlot> slot = TimeSlot(kind, number);
    const TCountTime count = EncodeCountTime(TimeTextToMinutes(time));
    // The checks run left to right: without a slot nothing is written, and the multiplier is
    // written only after the count succeeded. If the multiplier fails, the unit already holds the
    // new count.
    if (!slot || !WriteByte(slot->Register, count.Count) || !WriteByte(MultiplierRegister(*slot), count.Multiplier)) {
        FError = 10;
        return false;
    }
    FError = 0;
    return true;
}

bool TT2404Driver::ReadUpdateTime(std::string& time, int kind, int number)
{
    const std::optional<TTimeSlot> slot = TimeSlot(kind, number);
    if (!slot) {
        FError = 10;
        return false;
    }
    const TRegisterRead count = ReadByte(slot->Register);
    // After a failed count the second read is skipped; the test below then fails on the count
    // alone.
    const TRegisterRead multiplier = count.Ok() ? ReadByte(MultiplierRegister(*slot)) : TRegisterRead();
    if (!count.Ok() || !multiplier.Ok()) {
        FError = 10;
        return false;
    }
    // The count is in eighths of a minute and is scaled by the multiplier: count 2 with multiplier
    // 1 is 0.25 minutes, or 15 seconds. The caller's text is replaced only once both reads
    // succeeded.
    time = MinutesToPlainTimeText(static_cast<double>(*count.Value) / 8 * static_cast<double>(*multiplier.Value));
    NormaliseTimeText(time);
    FError = 0;
    return true;
}

// Works without the unit: shows what a typed time becomes once stored, along with the limits for
// its kind. An unknown kind sets the three texts to zero time and FError to 17.
bool TT2404Driver::ReturnUpdateTimeValue(std::string& time, int kind, std::string& maximum, std::string& minimum)
{
    double shortest = 0;
    switch (kind) {
    case tkDIN:
    case tkPINCOUNT:
    case tkPINRATE:
    case tkLOWVOLTS:
    case tkMAINS:
    case tkBATTVS:
    case tkSOLAR:
    case tkDIOINPUT:
    case tkDOT:
    case tkDIOOUTPUT:
        // In minutes, so 15 seconds.
        shortest = 0.25;
        break;
    case tkPOT:
        shortest = 0;
        break;
    default:
        time = maximum = minimum = "00:00:00:00";
        FError = 17;
        return false;
    }
    // The time is encoded to a count and multiplier and turned back into minutes, so the text
    // shows the value the registers can hold, which may differ from the one typed.
    TimeRangeTexts(EncodeCountTime(TimeTextToMinutes(time)).Minutes(), MaxCountTimeMinutes, shortest, time, maximum,
                   minimum);
    FError = 0;
    return true;
}

// ---- Value registers ----

std::optional<TSensitivitySlot> TT2404Driver::SensitivitySlot(int kind, int number) const
{
    if (kind != 2)
        return std::nullopt;
    // Number 1 gives 0xB6FE, the first byte after the mapping memory. This is why the mapping code
    // must stop at 0xB6FD.
    return TSensitivitySlot{0xB6FDL + number, 21, 22};
}

std::optional<double> TT2404Driver::RoundedSensitivity(int kind, double percent) const
{
    if (kind != 2)
        return std::nullopt;
    // Rounds to the nearest of 128 steps: 30 percent is 38.4 steps, becomes 38 and comes back as
    // 29.6875 percent.
    return std::floor(percent * 128 / 100 + 0.5) * 100 / 128;
}

bool TT2404Driver::ProgramPulsedInputRate(const std::string& rate, int number)
{
    return ProgramRate1000At(RateRegister(number), rate, number, 31);
}

bool TT2404Driver::ReadPulsedInputRate(std::string& rate, int number)
{
    return ReadRate1000At(RateRegister(number), rate, 32);
}

bool TT2404Driver::GetPulsedRateValue(std::string& value, std::string& maximum, std::string& minimum, int number)
{
    return GetRate1000Value(value, maximum, minimum, number);
}

// Only the divide-by-10 setting is used on this model; the unnamed parameters are ignored.
bool TT2404Driver::ProgramPulsedInputCount(bool divideBy10, bool /*fastPin*/, bool /*shaftEncoder*/,
                                           const std::string& /*sensitivity*/, int number)
{
    return ProgramDivideBy10At(DivideBy10Register, divideBy10, number, 41);
}

// The unnamed outputs are not written, so the caller's values stay as they were.
bool TT2404Driver::ReadPulsedInputCount(bool& divideBy10, bool& /*fastPin*/, bool& /*shaftEncoder*/,
                                        std::string& /*sensitivity*/, int /*number*/)
{
    FError = 40;
    return ReadDivideBy10At(DivideBy10Register, divideBy10, 42);
}

bool TT2404Driver::ProgramPulsedOutput(bool enabled, int number)
{
    // FError is set to 50 up front and becomes 51 only on failure. Success has to be judged by the
    // return value, not by FError being zero.
    FError = 50;
    if (!ProgramPulseModeBitAt(PulseModeRegister, enabled, number)) {
        FError = 51;
        return false;
    }
    return true;
}

bool TT2404Driver::ReadPulsedOutput(bool& enabled, int number)
{
    FError = 50;
    if (!ReadPulseModeBitAt(PulseModeRegister, enabled, number)) {
        FError = 52;
        return false;
    }
    return true;
}

// The three setpoint operations refuse at once with FError 60, without using the link or changing
// their text arguments.
bool TT2404Driver::ProgramSetpoint(const std::string&, const std::string&, int)
{
    FError = 60;
    return false;
}

bool TT2404Driver::ReadSetpoint(std::string&, std::string&, int)
{
    FError = 60;
    return false;
}

bool TT2404Driver::GetSetpointValue(std::string&, std::string&, std::string&)
{
    FError = 60;
    return false;
}

bool TT2404Driver::ReadDinDebounce(std::string& seconds)
{
    return ReadDebounceAt(FRegisters.DinDebounce, seconds, 72, nullptr);
}

bool TT2404Driver::ReadAinDebounce(std::string& seconds)
{
    return ReadDebounceAt(FRegisters.AinDebounce, seconds, 74, nullptr);
}

// ---- Mapping memory: bytes B605..B6FD, their end in B604 ----

bool TT2404Driver::ClearMappings()
{
    // Zeroing the length is enough: ReadMappings compares the cursor with this length and reports
    // the end at once. The record bytes themselves stay in memory.
    return WriteByte(LengthRegister, 0);
}

bool TT2404Driver::StartProgrammingMapping()
{
    FError = 0;
    FPointer = MemoryStart;
    FOutputs.fill(true);
    // The length is zeroed before the first record goes out, so an interrupted session leaves a
    // list that reads as empty, not a half-written one.
    if (!WriteByte(LengthRegister, 0)) {
        FError = 90;
        return false;
    }
    return true;
}

// Appends one record at FPointer: a two-byte word, one byte per repeater with bit 7 set, then the
// destination with bit 7 clear. The reader finds the end of the record by that bit. Refusals for
// lack of room, bad addresses or an unknown source happen before the first write and leave the
// cursor in place.
bool TT2404Driver::ProgramAMapping(const TMappingIn& mapping)
{
    FError = 0;
    if (FPointer < MemoryStart || FPointer > MemoryEnd) {
        FError = 93;
        return false;
    }
    // A record takes count + 3 bytes. With two repeaters it fits at 0xB6F9, where its last byte is
    // 0xB6FD, but is refused at 0xB6FA.
    const int count = RepeaterCount(mapping.Repeaters);
    const bool withRepeaters = mapping.Kind != mkCommsFail;
    // The record's last byte must lie in memory (a communications-fail
    // record is measured with its repeaters too, though it goes without).
    if (FPointer + count + 2 >= MemoryEnd) {
        FError = 93;
        return false;
    }
    const std::optional<TMappingAddresses> addresses = ParseMappingAddresses(mapping, withRepeaters ? count : 0);
    if (!addresses) {
        FError = 91;
        return false;
    }
    std::optional<long> word;
    if (mapping.Kind == mkCommsFail) {
        word = 0x8000 + (mapping.OutputField & 0xFF);
    } else if (mapping.Kind == mkStartup) {
        word = 0x2000;
    } else if (mapping.Kind == mkIO) {
        // InputType reports an unknown source through FError, which was cleared at the top of this
        // method so that an older 94 is not mistaken for a new one.
        const int type = InputType(mapping.SourceCode, mapping.SourceNumber);
        // A source the unit does not know is refused, not stored as no input.
        if (FError == 94)
            return false;
        // A point used as a source must be an input; StopProgrammingMapping turns this flag into a
        // direction bit. The range test also keeps the array index valid.
        if (mapping.SourceCode == scDIOINPUT && mapping.SourceNumber >= 1 && mapping.SourceNumber <= DigitalIOPoints)
            FOutputs[static_cast<std::size_t>(mapping.SourceNumber - 1)] = false;
        // Type and inversion go in the high byte, the output field in the low one. Inverted
        // digital I/O input 3 with field 5 gives 18 + 0x40 = 0x52, so the word is 0x5205.
        word = ((type + (mapping.Invert ? 0x40 : 0)) * 0x100 + (mapping.OutputField & 0xFF)) & 0xFFFF;
    }
    bool ok = true;
    if (word && !WriteWord(FPointer, *word))
        ok = false;
    // The cursor moves on even if the word failed, so the remaining bytes keep their places in the
    // record.
    FPointer += 2;
    if (withRepeaters) {
        for (int i = 0; i < count; ++i) {
            // Bit 7 says that another address follows: repeater 12 is stored as 0x8C.
            if (!WriteByte(FPointer, 0x80 | (addresses->Repeaters[static_cast<std::size_t>(i)] & 0x7F))) {
                ok = false;
                break;
            }
            FPointer += 1;
        }
    }
    // The address byte goes even after a failure, so the record ends.
    if (!WriteByte(FPointer, static_cast<long>(addresses->Destination & 0x7F)))
        ok = false;
    FPointer += 1;
    if (!ok)
        FError = 91;
    return ok;
}

bool TT2404Driver::StopProgrammingMapping()
{
    // A list that fills the memory to its last byte ends at B6FE: its length
    // is written as for any other.
    if (FPointer < MemoryStart || FPointer > MemoryEnd)
        return true;
    bool ok = true;
    // One record without repeaters moves the cursor to 0xB608 and gives length 8.
    if (!WriteByte(LengthRegister, FPointer - ListBase)) {
        FError = 95;
        ok = false;
    }
    // A set bit means output. If points 1 and 3 serve as sources, bits 0 and 2 are cleared and the
    // word is 0xFFFA. The word is written even if the length failed, and a failure here replaces
    // FError 95 with 96.
    unsigned direction = 0xFFFF;
    for (std::size_t i = 0; i < FOutputs.size(); ++i)
        if (!FOutputs[i])
            direction &= ~(1u << i);
    if (!WriteWord(DirectionRegister, direction)) {
        FError = 96;
        ok = false;
    }
    return ok;
}

bool TT2404Driver::StartReadingMapping()
{
    FError = 0;
    FPointer = MemoryStart;
    const TRegisterRead length = ReadByte(LengthRegister);
    if (!length.Ok()) {
        // With length 0 a following ReadMappings reports the end of the list instead of using a
        // stale length.
        FMappingLength = 0;
        FError = 97;
        return false;
    }
    FMappingLength = static_cast<std::int32_t>(*length.Value & 0xFFFF);
    return true;
}

// Decodes the record at the cursor and leaves the cursor on the next one. The end of the list is
// not an error: the result is true with EndOfList set, so a caller must test both.
bool TT2404Driver::ReadMappings(TMappingOut& mapping)
{
    mapping.EndOfList = false;
    mapping.Invert = false;
    mapping.Repeaters.fill(NoRepeater);
    // The memory limit holds even if the stored length points beyond it.
    if (FPointer >= MemoryEnd || FPointer >= ListBase + FMappingLength) {
        mapping.EndOfList = true;
        return true;
    }
    // The cursor moves only after a successful read. A failure in mid-record therefore leaves it
    // inside that record, and reading must begin again with StartReadingMapping.
    const auto readNext = [&](unsigned& value) {
        const TRegisterRead read = ReadByte(FPointer);
        if (!read.Ok())
            return false;
        value = static_cast<unsigned>(*read.Value);
        FPointer += 1;
        return true;
    };
    unsigned head = 0;
    if (!readNext(head)) {
        FError = 98;
        return false;
    }
    unsigned field = 0;
    // This kind has no repeater bytes, so the byte after the output field is taken whole as the
    // destination.
    if (head == CommsFailByte) {
        unsigned address = 0;
        if (!readNext(field) || !readNext(address)) {
            FError = 98;
            return false;
        }
        mapping.Kind = mkCommsFail;
        mapping.OutputField = static_cast<std::int32_t>(field);
        mapping.Destination = std::to_string(address);
        return true;
    }
    if (head == StartupByte) {
        mapping.Kind = mkStartup;
        FPointer += 1; // the word's low byte means nothing here
    } else {
        mapping.Kind = mkIO;
        // Undoes the 0x40 added when programming: 0x52 is above 27, so it is inverted, and masking
        // leaves type 18.
        if (head > InvertedTypes) {
            mapping.Invert = true;
            head &= 0x3F;
        }
        ReturnInputAddressandType(static_cast<std::int32_t>(head), mapping.SourceNumber, mapping.SourceCode);
        if (!readNext(field)) {
            FError = 98;
            return false;
        }
        mapping.OutputField = static_cast<std::int32_t>(field);
    }
    unsigned byte = 0;
    if (!readNext(byte)) {
        FError = 99;
        return false;
    }
    // Bytes 0x8C, 0x05 give repeater 12 and destination 5. The limit of five protects the repeater
    // array; after five repeaters the next byte is taken as the destination whatever its bit 7.
    for (std::size_t i = 0; i < 5 && (byte & 0x80); ++i) {
        mapping.Repeaters[i] = std::to_string(byte & 0x7F);
        if (!readNext(byte)) {
            FError = 99;
            return false;
        }
    }
    mapping.Destination = std::to_string(byte);
    return true;
}

// ---- Numbers ----

int TT2404Driver::InputType(int sourceCode, int sourceNumber)
{
    // ReturnInputAddressandType holds the reverse of this numbering, so the two must change
    // together. For instance, pulsed count 1 is type 8, pulsed rate 1 is 12, and digital I/O
    // inputs 1 to 12 are 16 to 27.
    switch (sourceCode) {
    case scDIN:
        return sourceNumber - 1;
    case scMAINS:
        return 4;
    case scSOLAR:
        return 5;
    case scLOWVOLTS:
        return 6;
    case scBATTVS:
        return 7;
    case scPINCOUNT:
        return sourceNumber + 7;
    case scPINRATE:
        return sourceNumber + 11;
    case scDIOINPUT:
        return sourceNumber + 15;
    // These codes yield -1 without setting FError, so ProgramAMapping does not refuse them as it
    // does an unknown code.
    case scDINOFF:
    case scDININV:
    case scSETPOINT:
    case scSETPOINTOFF:
    case scMAINSOFF:
    case scLOWVOLTSOFF:
    case scAIN:
        return -1;
    default:
        FError = 94;
        return -1;
    }
}

void TT2404Driver::ReturnInputAddressandType(std::int32_t inputType, std::int32_t& sourceNumber,
                                             std::int32_t& sourceCode)
{
    static constexpr TSourceRange Ranges[] = {
        {0, 3, scDIN},    {4, 4, scMAINS},     {5, 5, scSOLAR},     {6, 6, scLOWVOLTS},
        {7, 7, scBATTVS}, {8, 11, scPINCOUNT}, {12, 15, scPINRATE}, {16, 27, scDIOINPUT},
    };
    DecodeSourceRange(Ranges, inputType, sourceNumber, sourceCode);
}

// Digital I/O points share the first address offset with the plain outputs, then spill to the
// second: point 3 is field 6 at offset 1, point 9 is field 4 at offset 2. An invalid point sets
// the field to -1 and leaves the offset alone.
void TT2404Driver::ReturnOutputNumber(std::int32_t& outputField, std::int32_t outputNumber, std::int32_t outputKind,
                                      std::int32_t& addressOffset)
{
    switch (outputKind) {
    case okDOT:
    case okPOT:
        outputField = outputNumber >= 1 && outputNumber <= 4 ? outputNumber - 1 : -1;
        addressOffset = 1;
        break;
    case okDIO:
        if (outputNumber >= 1 && outputNumber <= 4) {
            outputField = outputNumber + 3;
            addressOffset = 1;
        } else if (outputNumber >= 5 && outputNumber <= DigitalIOPoints) {
            outputField = outputNumber - 5;
            addressOffset = 2;
        } else {
            outputField = -1;
        }
        break;
    case okAOT:
        outputField = -1;
        break;
    default:
        break;
    }
}

// The reverse of ReturnOutputNumber. okDOT and okPOT share fields 0 to 3 there, so the original
// kind cannot be recovered and okDOT is returned for both. A field out of range sets only the
// number to -1; an unknown offset sets the kind to -1 as well.
void TT2404Driver::ReturnOutputAddressandType(std::int32_t& outputField, std::int32_t& outputNumber,
                                              std::int32_t& outputKind, std::int32_t& addressOffset)
{
    if (addressOffset == 1) {
        if (outputField >= 0 && outputField <= 3) {
            outputKind = okDOT;
            outputNumber = outputField + 1;
        } else if (outputField >= 4 && outputField <= 7) {
            outputKind = okDIO;
            outputNumber = outputField - 3;
        } else {
            outputNumber = -1;
        }
    } else if (addressOffset == 2) {
        if (outputField >= 0 && outputField <= 7) {
            outputKind = okDIO;
            outputNumber = outputField + 5;
        } else {
            outputNumber = -1;
        }
    } else {
        outputKind = -1;
        outputNumber = -1;
    }
}

} // namespace tarvix::drivers::t240
