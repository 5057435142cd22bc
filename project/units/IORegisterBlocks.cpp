/*
 * Expands compact block definitions into one description per register, finds the block or
 * description of a register number, and reads the broad kind and picture of a type code from a
 * constant table. A caller collects blocks in the record's four lists and then has
 * BuildIODescriptionLists derive the combined and expanded lists; these are copies, so a changed
 * block shows only after another build. Where address ranges are given instead of blocks, a
 * description is made for a single register on request.
 */
#include "project/units/IORegisterBlocks.h"

#include <algorithm>

namespace {

// These codes are also positions in Traits, so the two must stay in step: 0 is a digital input
// there, 3 a digital output, 4 and 5 analogue inputs, 6 and 7 analogue outputs.
constexpr quint8 IOTypeDIN = 0;
constexpr quint8 IOTypeDOT = 3;
constexpr quint8 IOTypeAIN = 4;
constexpr quint8 IOTypeAINFloat = 5;
constexpr quint8 IOTypeAOT = 6;
constexpr quint8 IOTypeAOTFloat = 7;

// Filled by position in the table, so the field order matters: code 3 is {DO, 2, 23}, which shows
// picture 2 normally and 23 in use.
struct TIOTypeTraits
{
    TIOTypeBroad Broad;
    int Image;
    int ImageInUse;
};

constexpr TIOTypeBroad DI = TIOTypeBroad::tIOB_DigIn;
constexpr TIOTypeBroad DO = TIOTypeBroad::tIOB_DigOut;
constexpr TIOTypeBroad AI = TIOTypeBroad::tIOB_AnalogueIn;
constexpr TIOTypeBroad AO = TIOTypeBroad::tIOB_AnalogueOut;
constexpr TIOTypeBroad ND = TIOTypeBroad::tIOB_NotDefined;

// Codes 0..31.
constexpr TIOTypeTraits Traits[32] = {
    {DI, 1, 1}, {DI, 1, 1}, {DI, 1, 1},   {DO, 2, 23},  {AI, 10, 10}, {AI, 10, 10}, {AO, 11, 21}, {AO, 11, 21},
    {AI, 3, 3}, {AI, 3, 3}, {AI, 3, 3},   {AI, 4, 4},   {AI, 4, 4},   {AO, 12, 22}, {DI, 9, 9},   {DI, 9, 9},
    {DI, 6, 6}, {DI, 6, 6}, {AI, 9, 9},   {DI, 7, 7},   {DI, 5, 5},   {DI, 5, 5},   {DI, 16, 16}, {DO, 16, 16},
    {DI, 1, 1}, {DI, 1, 1}, {AI, 10, 10}, {AI, 10, 10}, {AI, 10, 10}, {AI, 10, 10}, {ND, 28, 29}, {ND, 0, 0},
};

TIORegisterDescription BlockRegister(qint32 reg, const QString& name, quint8 type, qint32 registersPerValue,
                                     quint32 upperWord)
{
    TIORegisterDescription d;
    d.Register = reg;
    d.BlockRegister = reg;
    d.Name = name;
    d.IOType = type;
    d.RegistersPerValue = registersPerValue;
    d.UpperWord = upperWord;
    return d;
}

} // namespace

TIOTypeBroad IOTypeToBroadType(quint8 code)
{
    // The code is unsigned, so one comparison guards the table. Entries 30 and 31 are not defined
    // either.
    return code < 32 ? Traits[code].Broad : ND;
}

int IOTypeImageIndex(quint8 code, bool inUse)
{
    if (code >= 32)
        return -1;
    return inUse ? Traits[code].ImageInUse : Traits[code].Image;
}

void AddRegBlockDescription(TRegBlockDescriptionArray& blocks, qint32 startRegister, qint32 valueCount,
                            const QString& name, quint8 ioType, qint32 registersPerValue, const QString& nameEnding,
                            qint32 firstNumber, const QString& lowerWordSuffix, const QString& upperWordSuffix)
{
    // The values are stored as given; odd counts are dealt with only when the block is expanded.
    TRegBlockDescription block;
    block.StartRegister = startRegister;
    block.ValueCount = valueCount;
    block.Name = name;
    block.NameEnding = nameEnding;
    block.LowerWordSuffix = lowerWordSuffix;
    block.UpperWordSuffix = upperWordSuffix;
    block.IOType = ioType;
    block.RegistersPerValue = registersPerValue;
    block.FirstNumber = firstNumber;
    blocks.append(block);
}

void ExpandRegBlock(TIORegisterDescriptionArray& descriptions, const TRegBlockDescription& block)
{
    // Everything below 2, zero and negative values included, counts as one register, and
    // everything from 2 up as two.
    const qint32 perValue = block.RegistersPerValue < 2 ? 1 : 2;
    for (qint32 i = 0; i < block.ValueCount; ++i) {
        QString base = block.Name;
        const qint32 number = block.FirstNumber + i;
        // With first number 0, three values named X become X, X1, X2; a block of one value keeps
        // the bare name. A value count of zero or less adds nothing.
        if (block.ValueCount > 1 && number >= 1)
            base += QString::number(number);
        // With start 100 and two registers per value, the third value (i = 2) owns 104 and 105.
        const qint32 first = block.StartRegister + i * perValue;
        if (perValue == 2) {
            // The lower register carries the lower word. Name T, number 1, suffix L and ending x
            // give T1Lx, so the ending stays last.
            descriptions.append(
                BlockRegister(first, base + block.LowerWordSuffix + block.NameEnding, block.IOType, 2, 0));
            descriptions.append(
                BlockRegister(first + 1, base + block.UpperWordSuffix + block.NameEnding, block.IOType, 2, 1));
        } else {
            descriptions.append(BlockRegister(first, base + block.NameEnding, block.IOType, 1, 0));
        }
    }
}

TIORegisterDescriptionArray ExpandRegBlocks(const TRegBlockDescriptionArray& blocks)
{
    TIORegisterDescriptionArray descriptions;
    for (const TRegBlockDescription& block : blocks)
        ExpandRegBlock(descriptions, block);
    return descriptions;
}

bool FindRegBlockOfRegister(const TRegBlockDescriptionArray& blocks, qint32 reg, int& blockIndex, int& offset)
{
    for (int i = 0; i < int(blocks.size()); ++i) {
        const TRegBlockDescription& block = blocks.at(i);
        // Computed in 64 bits, so a large start or count cannot overflow; the end itself is no
        // longer part of the block.
        const qint64 end = qint64(block.StartRegister) + qint64(block.ValueCount) * block.RegistersPerValue;
        if (block.StartRegister <= reg && reg < end) {
            blockIndex = i;
            // Counts registers, not values: in a block from 100 with two registers per value,
            // register 103 gives 4.
            offset = block.ValueCount > 1 ? reg - block.StartRegister + 1 : -1;
            return true;
        }
    }
    // On a miss blockIndex and offset keep what the caller had in them.
    return false;
}

int IndexOfIORegister(const TIORegisterDescriptionArray& descriptions, qint32 reg)
{
    for (int i = 0; i < int(descriptions.size()); ++i)
        if (descriptions.at(i).Register == reg)
            return i;
    return -1;
}

TIORegisterDescription DescribeRegisterFromRestrictions(const TIOAddressRestrictionRangeArray& ranges, qint32 reg)
{
    TIORegisterDescription d;
    d.Register = reg;
    d.BlockRegister = reg;
    d.RegistersPerValue = 1;
    // The first range that holds the register; the ranges need not be sorted.
    const auto holds = [reg](const TIOAddressRestrictionRange& r) { return r.First <= reg && reg <= r.Last; };
    const auto found = std::find_if(ranges.cbegin(), ranges.cend(), holds);
    if (found == ranges.cend()) {
        d.IOType = IOTypeNone;
        return d;
    }
    const TIOAddressRestrictionRange& range = *found;
    // Any direction other than input is treated as output.
    const bool input = range.Direction == ioDirectionInput;
    bool twoRegisters = false;
    switch (range.DataType) {
    case ioDataBit:
        d.IOType = input ? IOTypeDIN : IOTypeDOT;
        break;
    case ioDataWord:
        d.IOType = input ? IOTypeAIN : IOTypeAOT;
        break;
    case ioData32Bit:
        d.IOType = input ? IOTypeAIN : IOTypeAOT;
        twoRegisters = true;
        break;
    case ioDataFloat:
        d.IOType = input ? IOTypeAINFloat : IOTypeAOTFloat;
        twoRegisters = true;
        break;
    default:
        d.IOType = IOTypeNone;
        break;
    }
    if (twoRegisters) {
        d.RegistersPerValue = 2;
        // Decided by the parity of the register number, not by its place in the range: in a range
        // from 101 to 104, registers 102 and 104 are the upper words. Expanded blocks differ, as
        // there the second register of each value is the upper word.
        d.UpperWord = reg % 2 == 0 ? 1 : 0;
    }
    return d;
}

void BuildIODescriptionLists(TIODescListsRecord& lists)
{
    // Must use the same order of kinds as AllDescriptions below.
    lists.AllBlocks =
        lists.DigitalOutputBlocks + lists.DigitalInputBlocks + lists.AnalogueInputBlocks + lists.AnalogueOutputBlocks;
    // Each list is replaced, not extended, so building again does not double the entries.
    lists.DigitalOutputDescriptions = ExpandRegBlocks(lists.DigitalOutputBlocks);
    lists.DigitalInputDescriptions = ExpandRegBlocks(lists.DigitalInputBlocks);
    lists.AnalogueInputDescriptions = ExpandRegBlocks(lists.AnalogueInputBlocks);
    lists.AnalogueOutputDescriptions = ExpandRegBlocks(lists.AnalogueOutputBlocks);
    lists.AllDescriptions = lists.DigitalOutputDescriptions + lists.DigitalInputDescriptions +
                            lists.AnalogueInputDescriptions + lists.AnalogueOutputDescriptions;
    // Raised last, when all lists are in place; without it an index found in the earlier lists
    // would still pass as current.
    ++lists.BuildStamp;
}
