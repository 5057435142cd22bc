/*
 * Holds what the 360 drivers share: checked register access, the refusals for functions a unit
 * lacks, and the walk through mapping memory. R and W check link and range, then hand hex text to
 * the virtual register calls of the derived driver. Mappings are programmed by calling the start
 * method, then ProgramAMapping for each mapping, then the stop method, which adds the end mark and
 * the source mask. Reading starts the same way and repeats ReadMappings until EndOfList is set.
 * Both directions share FPointer, so they must not be interleaved.
 */
#include "drivers/core/t360/T360Driver.h"

#include "drivers/core/NumberText.h"
#include "drivers/core/UnitInfo.h"

#include <thread>

namespace tarvix::drivers::t360 {

namespace {

constexpr unsigned EndOfList = 0xFFFF;

} // namespace

TT360Driver::TT360Driver(std::unique_ptr<IWirelaneCalls> link, const TRegisters& registers,
                         std::chrono::milliseconds logOnWait)
    : TDriverObject(std::move(link)), FRegisters(registers), FLogOnWait(logOnWait)
{}

// Done tells that the exchange worked, Value that the reply was a hex number. A missing link or a
// register outside 00..FF returns with Done false and sends nothing.
TRegisterRead TT360Driver::R(long reg)
{
    TRegisterRead read;
    if (!Link() || reg < 0 || reg > 0xFF)
        return read;
    read.Done = ReadRegisterText(Hex(static_cast<unsigned long>(reg), 2), read.Reply, "RE");
    if (read.Done)
        read.Value = ParseHex(read.Reply);
    return read;
}

bool TT360Driver::W(long reg, long value)
{
    // The range is checked before the casts, since a negative long would turn into a huge unsigned
    // number. Callers can therefore pass computed values and rely on false for one that does not
    // fit.
    if (!Link() || reg < 0 || reg > 0xFF || value < 0 || value > 0xFFFF)
        return false;
    return WriteRegisterText(Hex(static_cast<unsigned long>(reg), 2), Hex(static_cast<unsigned long>(value), 4), "WE");
}

void TT360Driver::WaitBeforeLogOn() const
{
    if (FLogOnWait.count() > 0)
        std::this_thread::sleep_for(FLogOnWait);
}

// Returns false so that a caller can set the error and leave in one statement.
bool TT360Driver::RefuseMapping(int error)
{
    FError = error;
    return false;
}

bool TT360Driver::LoggOff()
{
    FError = 0;
    const bool ok = Link() && Link()->WriteChar("0000", "00");
    if (!ok)
        FError = 3;
    return ok;
}

// Takes register and command as text and goes around the range check and hex parsing of R; only
// the link is checked.
bool TT360Driver::ReadInt(const std::string& reg, std::string& reply, const std::string& command)
{
    return Link() && ReadRegisterText(reg, reply, command);
}

bool TT360Driver::WriteInt(const std::string& reg, const std::string& value, const std::string& command)
{
    return Link() && WriteRegisterText(reg, value, command);
}

bool TT360Driver::Write(const std::string& command, const std::string& second)
{
    return Link() && Link()->Write(command, second);
}

bool TT360Driver::Read(const std::string& command, const std::string& expected, std::string& reply)
{
    return Link() && Link()->Read(command, expected, reply);
}

bool TT360Driver::ProgramUnitInfo(const std::string& unitAddress, const std::string& systemAddress)
{
    // Both addresses are attempted even if the first write fails, because the results are held in
    // variables instead of being joined with &&.
    const bool unitWritten = W(FRegisters.UnitAddress, AddressValue(unitAddress));
    const bool systemWritten = W(FRegisters.SystemAddress, AddressValue(systemAddress));
    return FinishProgramUnitInfo(unitWritten, systemWritten, FError);
}

bool TT360Driver::ReadUnitInfo(std::string& unitAddress, std::string& systemAddress)
{
    const TRegisterRead unit = R(FRegisters.UnitAddress);
    const TRegisterRead system = R(FRegisters.SystemAddress);
    return FinishReadUnitInfo(unit, system, unitAddress, systemAddress, FError);
}

// Refuses with a fixed error code, as the debounce methods below do with theirs; a unit that has
// the function must override the method.
bool TT360Driver::ProgramPulsedOutput(bool, int)
{
    FError = 50;
    return false;
}

bool TT360Driver::ReadPulsedOutput(bool&, int)
{
    FError = 50;
    return false;
}

bool TT360Driver::ProgramDinDebounce(const std::string&)
{
    FError = 70;
    return false;
}

bool TT360Driver::ProgramAinDebounce(const std::string&)
{
    FError = 70;
    return false;
}

bool TT360Driver::ReadDinDebounce(std::string&)
{
    FError = 70;
    return false;
}

bool TT360Driver::ReadAinDebounce(std::string&)
{
    FError = 70;
    return false;
}

bool TT360Driver::GetDinDebounce(std::string&, std::string&, std::string&)
{
    FError = 70;
    return false;
}

bool TT360Driver::GetAinDebounce(std::string&, std::string&, std::string&)
{
    FError = 70;
    return false;
}

// ---- Mapping memory ----

bool TT360Driver::ClearMappings()
{
    // Only the first register is overwritten. Later words stay in the unit, but ReadMappings stops
    // at the mark and does not reach them.
    return W(FRegisters.MappingFirst, EndOfList);
}

bool TT360Driver::StartProgrammingMapping()
{
    FPointer = FRegisters.MappingFirst;
    return true;
}

bool TT360Driver::StartReadingMapping()
{
    FPointer = FRegisters.MappingFirst;
    return true;
}

// Writes one record at FPointer: repeaters, an optional destination word, then the mapping word.
// Error 93 means no room and 91 a mapping that cannot be stored or a failed write.
bool TT360Driver::ProgramAMapping(const TMappingIn& mapping)
{
    FError = 0;
    if (FPointer < FRegisters.MappingFirst || FPointer > FRegisters.MappingLast)
        return RefuseMapping(93);
    const int count = RepeaterCount(mapping.Repeaters);
    // The words before the mapping word must leave it room.
    if (FPointer + count + (HasDestinationWord() ? 1 : 0) > FRegisters.MappingLast)
        return RefuseMapping(93);
    // A mapping this library cannot store is refused before anything is
    // written, and takes no room: the next mapping follows on directly.
    if (mapping.Kind == mkCommsFail || mapping.Kind == mkStartup)
        return RefuseMapping(91);
    const std::optional<int> channel = SourceChannel(mapping.SourceCode, mapping.SourceNumber);
    const std::optional<TMappingAddresses> addresses = ParseMappingAddresses(mapping, count);
    if (!channel || *channel < 0 || *channel > HighestChannel() || !addresses)
        return RefuseMapping(91);
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        // W stands before "&& ok" so that it runs even after an earlier failure. FPointer moves on
        // either way, which keeps the record's length fixed.
        ok = W(FPointer, RepeaterWord(addresses->Repeaters[static_cast<std::size_t>(i)])) && ok;
        ++FPointer;
    }
    if (HasDestinationWord()) {
        ok = W(FPointer, static_cast<long>((addresses->Destination & 0x7F) | 0x8000)) && ok;
        ++FPointer;
    }
    if (W(FPointer, MappingWord(*channel, mapping, addresses->Destination))) {
        // The channel enters the mask only once its mapping word is written. The limit of 32 keeps
        // the shift within the width of an unsigned int.
        if (*channel < 32)
            FMask |= 1u << *channel;
    } else {
        ok = false;
    }
    ++FPointer;
    if (!ok)
        FError = 91;
    return ok;
}

bool TT360Driver::StopProgrammingMapping()
{
    FError = 0;
    // If the mappings filled the memory, FPointer is already past the last register and no mark is
    // written. ReadMappings treats that position as the end as well.
    if (FPointer >= FRegisters.MappingFirst && FPointer <= FRegisters.MappingLast && !W(FPointer, EndOfList))
        return RefuseMapping(95);
    if (!WriteSourceMask())
        return RefuseMapping(95);
    FError = 0;
    return true;
}

bool TT360Driver::ReadMappingWord(unsigned& word, TMappingOut& mapping)
{
    const TRegisterRead read = R(FPointer);
    if (!read.Ok()) {
        // Cleared so that a failed read is not mistaken for the end of the list. FPointer is left
        // on the word that could not be read.
        mapping.EndOfList = false;
        FError = 98;
        return false;
    }
    word = static_cast<unsigned>(*read.Value);
    return true;
}

// Returns true both for a decoded mapping and for the end of the list, so callers must look at
// EndOfList before using the other fields.
bool TT360Driver::ReadMappings(TMappingOut& mapping)
{
    FError = 0;
    mapping.Invert = false;
    mapping.Repeaters.fill(NoRepeater);
    if (FPointer > FRegisters.MappingLast) {
        mapping.EndOfList = true;
        return true;
    }
    unsigned word = 0;
    if (!ReadMappingWord(word, mapping))
        return false;
    mapping.EndOfList = false;
    // Must come before DecodeMappingRecord, which would otherwise unpack the end mark as an
    // inverted mapping.
    if (word == EndOfList) {
        mapping.EndOfList = true;
        ++FPointer;
        return true;
    }
    if ((word & 0xF880) == 0x0880) {
        // A communications-fail mapping: not decoded here.
        mapping.Kind = mkCommsFail;
        DecodeCommsFailWord(word, mapping);
        // Moves past the refused word, so the next call continues with the following record
        // despite error 100.
        ++FPointer;
        return RefuseMapping(100);
    }
    return DecodeMappingRecord(word, mapping);
}

// Gives the same answer for any output field, with -1 as the output number; ReturnOutputNumber
// likewise answers -1 for the field.
void TT360Driver::ReturnOutputAddressandType(std::int32_t& /*outputField*/, std::int32_t& outputNumber,
                                             std::int32_t& outputKind, std::int32_t& addressOffset)
{
    outputNumber = -1;
    outputKind = okDOT;
    addressOffset = 1;
}

void TT360Driver::ReturnOutputNumber(std::int32_t& outputField, std::int32_t /*outputNumber*/,
                                     std::int32_t /*outputKind*/, std::int32_t& /*addressOffset*/)
{
    outputField = -1;
}

} // namespace tarvix::drivers::t360
