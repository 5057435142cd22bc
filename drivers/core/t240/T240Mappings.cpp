// The mapping memory of the 240-1, 240-2 and 240-3: words from B634 up to
// B6AE, one record after the other (up to five repeater words and one
// mapping word), ended by FFFF. Also the decoders of the 240-1.
#include "drivers/core/NumberText.h"
#include "drivers/core/t240/T240Codes.h"
#include "drivers/core/t240/T240Driver.h"

namespace tarvix::drivers::t240 {

namespace {

// The area holds 62 words at even addresses. The pointer limits are wider by one word at each end,
// so a pointer can rest just past the last word without counting as lost.
constexpr long MappingsStart = 0xB634;
constexpr long MappingsLastWord = 0xB6AE; // the last word
constexpr long FirstBeyond = 0xB6AF;      // a record must end before it
constexpr long PointerLowest = 0xB632;
constexpr long PointerHighest = 0xB6B0;

} // namespace

bool TT240Driver::ClearMappings()
{
    // Only the first word changes. Older records stay in memory behind the marker, where
    // ReadMappings does not reach them if the caller stops at the end of the list.
    return WriteWord(MappingsStart, EndOfList);
}

bool TT240Driver::StartProgrammingMapping()
{
    // Programming and reading share this one pointer, so starting either one abandons the place of
    // the other. Call this before the first ProgramAMapping, and StopProgrammingMapping after the
    // last.
    FPointer = MappingsStart;
    return true;
}

bool TT240Driver::StartReadingMapping()
{
    FPointer = MappingsStart;
    return true;
}

// Writes one record at FPointer and moves past it. Refusals before the first write (no room, a bad
// address, an unknown source) leave the pointer alone, so the caller can go on with another
// mapping. Once writing has begun the pointer moves over the whole record even when a write fails,
// and the result is false.
bool TT240Driver::ProgramAMapping(const TMappingIn& mapping)
{
    FError = 0;
    if (FPointer < PointerLowest || FPointer > PointerHighest) {
        FError = 93;
        return false;
    }
    // With no repeaters the last place for a record is B6AC, which leaves B6AE for the marker;
    // with five it is B6A2. A communications-fail record is measured with its repeaters too,
    // though it takes only one word.
    const int count = RepeaterCount(mapping.Repeaters);
    // The word after the record must still lie in memory: the end marker
    // always fits.
    if (FPointer + 2 * count + 2 >= FirstBeyond) {
        FError = 93;
        return false;
    }
    // Every address must be a number before anything is written.
    const std::optional<TMappingAddresses> addresses =
        ParseMappingAddresses(mapping, mapping.Kind == mkCommsFail ? 0 : count);
    if (!addresses) {
        FError = 91;
        return false;
    }
    const long long address = addresses->Destination;
    std::optional<unsigned> ioWord;
    if (mapping.Kind == mkIO) {
        // InputType reports an unknown source through FError, so the test below relies on the
        // error having been cleared at the top. A result of -1 without error 94 is a known source
        // with no input type, and goes on to be stored.
        const int type = InputType(mapping.SourceCode, mapping.SourceNumber);
        // A source the unit does not know is refused, not stored as no input.
        if (FError == 94)
            return false;
        ioWord = IOMappingWord(type, mapping.OutputField, mapping.Invert, address);
    }
    bool ok = true;
    if (mapping.Kind == mkCommsFail) {
        // A communications-fail mapping goes without its repeaters.
        if (!WriteWord(FPointer, CommsFailWord(mapping.OutputField, address))) {
            FError = 91;
            ok = false;
        }
    } else {
        // A repeater that fails is reported, and the record still goes on,
        // so the next record starts where it would have.
        for (int i = 0; i < count; ++i) {
            if (!WriteWord(FPointer, RepeaterWord(addresses->Repeaters[static_cast<std::size_t>(i)]))) {
                FError = 91;
                ok = false;
            }
            FPointer += 2;
        }
        std::optional<unsigned> word = ioWord;
        if (mapping.Kind == mkStartup)
            word = StartupWord(address);
        if (word && !WriteWord(FPointer, *word)) {
            FError = 91;
            ok = false;
        }
    }
    // Passes the mapping word; the repeaters have already been counted in the loop.
    FPointer += 2;
    return ok;
}

bool TT240Driver::StopProgrammingMapping()
{
    // Outside the memory there is nothing to end, and that counts as success. The pointer is not
    // moved past the marker, so a record programmed afterwards would overwrite it and extend the
    // list.
    if (FPointer < PointerLowest || FPointer > MappingsLastWord)
        return true;
    if (!WriteWord(FPointer, EndOfList)) {
        FError = EndMarkerError();
        return false;
    }
    return true;
}

void TT240Driver::FailMappingRead(TMappingOut& mapping)
{
    // An unreadable word must not pass for the end of the list, or the caller would take a broken
    // list as complete.
    mapping.EndOfList = false;
    FError = 98;
}

// Reads one record at FPointer and moves past it. The end marker is a success with EndOfList set,
// so the caller must test that flag before using the record. Running past the memory without a
// marker also sets EndOfList, but fails with error 98.
bool TT240Driver::ReadMappings(TMappingOut& mapping)
{
    FError = 0;
    mapping.Invert = false;
    mapping.Repeaters.fill(NoRepeater);
    if (FPointer >= PointerHighest) {
        mapping.EndOfList = true;
        FError = 98;
        return false;
    }
    TRegisterRead read = ReadWord(FPointer);
    if (!read.Done) {
        FError = 98;
        return false;
    }
    if (!read.Value) {
        FailMappingRead(mapping);
        return false;
    }
    unsigned word = static_cast<unsigned>(*read.Value);
    mapping.EndOfList = false;
    if (word == EndOfList) {
        mapping.EndOfList = true;
        FPointer += 2;
        return true;
    }
    // Tested before the repeaters, because ProgramAMapping stores this kind as a single word.
    // 0x0B85 gives output field 3 and destination 5.
    if (IsCommsFailWord(word)) {
        mapping.Kind = mkCommsFail;
        mapping.OutputField = static_cast<std::int32_t>((word & 0x700) / 0x100);
    } else {
        // Each repeater word moves the pointer on and fetches the next word, so after the loop
        // `word` is the mapping word. After five repeaters the next word is taken as the mapping
        // word whatever it holds. A failed read leaves the pointer on the unreadable word, in the
        // middle of the record.
        for (std::size_t i = 0; i < 5 && IsRepeaterWord(word); ++i) {
            mapping.Repeaters[i] = std::to_string(word & 0x7F);
            FPointer += 2;
            read = ReadWord(FPointer);
            if (!read.Value) {
                FailMappingRead(mapping);
                return false;
            }
            word = static_cast<unsigned>(*read.Value);
        }
        if (IsStartupWord(word)) {
            mapping.Kind = mkStartup;
        } else {
            mapping.Kind = mkIO;
            DecodeIOMappingWord(word, mapping);
        }
    }
    // All three kinds keep the destination in the low seven bits.
    mapping.Destination = std::to_string(word & 0x7F);
    FPointer += 2;
    return true;
}

// ---- The 240-1's words and numbers ----

int TT240Driver::InputType(int sourceCode, int sourceNumber)
{
    // The inverse of ReturnInputAddressandType: digital inputs 1 to 4 give 0 to 3, analogue inputs
    // 1 and 2 give 8 and 9. The source number must already be in range, since a digital input 5
    // would give 4, the type of the mains.
    switch (sourceCode) {
    case scDIN:
        return sourceNumber - 1;
    case scPINCOUNT:
        return 7;
    case scMAINS:
        return 4;
    case scLOWVOLTS:
        return 5;
    case scBATTVS:
        return 11;
    case scPINRATE:
        return 10;
    case scAIN:
        return sourceNumber + 7;
    case scSETPOINT:
        return 6;
    case scDINOFF:
    case scDININV:
    case scSETPOINTOFF:
    case scMAINSOFF:
    case scLOWVOLTSOFF:
    case scSOLAR:
        return -1;
    default:
        FError = 94;
        return -1;
    }
}

unsigned TT240Driver::IOMappingWord(int inputType, int outputField, bool invert, long long address) const
{
    // Input type 1, field 3, inverted, address 5 give 0x1705. Bit 7 stays clear, which keeps the
    // word from being read as a repeater, startup or communications-fail word or as the end
    // marker. A type of -1 is stored as 15.
    return (static_cast<unsigned>(inputType) & 0xF) * 0x1000 + (static_cast<unsigned>(outputField) & 0x7) * 0x200 +
           (invert ? 0x100u : 0u) + static_cast<unsigned>(address & 0x7F);
}

void TT240Driver::DecodeIOMappingWord(unsigned word, TMappingOut& mapping)
{
    mapping.Invert = (word & 0x100) != 0;
    mapping.OutputField = static_cast<std::int32_t>((word >> 9) & 0x7);
    ReturnInputAddressandType(static_cast<std::int32_t>((word >> 12) & 0xF), mapping.SourceNumber, mapping.SourceCode);
}

void TT240Driver::ReturnInputAddressandType(std::int32_t inputType, std::int32_t& sourceNumber,
                                            std::int32_t& sourceCode)
{
    // Must agree with InputType, or a mapping would read back with another source than it was
    // written with.
    static constexpr TSourceRange Ranges[] = {
        {0, 3, scDIN},         {4, 4, scMAINS, 1}, {5, 5, scLOWVOLTS, 1},  {6, 6, scSETPOINT, 1},
        {7, 7, scPINCOUNT, 1}, {8, 9, scAIN},      {10, 10, scPINRATE, 1}, {11, 11, scBATTVS, 1},
    };
    DecodeSourceRange(Ranges, inputType, sourceNumber, sourceCode);
}

void TT240Driver::ReturnOutputNumber(std::int32_t& outputField, std::int32_t outputNumber, std::int32_t outputKind,
                                     std::int32_t& addressOffset)
{
    switch (outputKind) {
    case okDOT:
        // A number outside 1 to 4 gives -1, as its field would belong to another kind of output.
        outputField = outputNumber >= 1 && outputNumber <= 4 ? outputNumber - 1 : -1;
        addressOffset = 1;
        break;
    case okPOT:
        outputField = 6;
        addressOffset = 1;
        break;
    case okAOT:
        // Analogue outputs 1 and 2 take fields 4 and 5, between the digital outputs and the pot.
        outputField = outputNumber + 3;
        addressOffset = 1;
        break;
    case okDIO:
        outputField = -1;
        break;
    default:
        // An unknown kind leaves both outputs as the caller set them.
        break;
    }
}

void TT240Driver::ReturnOutputAddressandType(std::int32_t& outputField, std::int32_t& outputNumber,
                                             std::int32_t& outputKind, std::int32_t& addressOffset)
{
    // Undoes ReturnOutputNumber: field 2 is digital output 3, field 5 analogue output 2. Field 7,
    // or one below 0, has no output and gives -1 for both kind and number.
    addressOffset = 1;
    if (outputField >= 0 && outputField <= 3) {
        outputKind = okDOT;
        outputNumber = outputField + 1;
    } else if (outputField == 4 || outputField == 5) {
        outputKind = okAOT;
        outputNumber = outputField - 3;
    } else if (outputField == 6) {
        outputKind = okPOT;
        outputNumber = 1;
    } else {
        outputKind = -1;
        outputNumber = -1;
    }
}

} // namespace tarvix::drivers::t240
