/*
 * Builds and searches the tables of address ranges that say which registers a selection may take.
 * The two builders empty the caller's array and append their rows through AddIORestrictionRange,
 * while filtering and regrouping return new arrays and leave their input as it was. The lookup
 * relies on rows in ascending order of first register, which filtering keeps but regrouping by
 * direction may break.
 */
#include "project/units/IORegisterTypes.h"

#include "foundation/text/ModbusFunctions.h"

#include <iterator>

IIORegisterOwner::~IIORegisterOwner() = default;

const TDataTypeArray& AllDataTypes()
{
    static const TDataTypeArray types{ioDataAny, ioDataBit, ioDataWord, ioData32Bit, ioDataFloat};
    return types;
}

const TDataTypeArray& BitDataTypes()
{
    static const TDataTypeArray types{ioDataBit};
    return types;
}

// oddStart comes before evenStart here, the reverse of the struct's order. The flags are adjacent
// bools, so swapped arguments compile without a word.
void AddIORestrictionRange(TIOAddressRestrictionRangeArray& ranges, qint32 first, qint32 last, quint8 dataType,
                           quint8 direction, bool oddStart, bool evenStart, bool evenCount, const QString& name,
                           const QString& description)
{
    TIOAddressRestrictionRange range;
    range.First = first;
    range.Last = last;
    range.DataType = dataType;
    range.Direction = direction;
    range.EvenStart = evenStart;
    range.OddStart = oddStart;
    range.EvenCount = evenCount;
    range.Name = name;
    range.Description = description;
    ranges.append(range);
}

void BuildGeneralIORange(TIOAddressRestrictionRangeArray& ranges)
{
    ranges.clear();
    AddIORestrictionRange(ranges, 0, 65535, ioDataAny, ioDirectionAny, false, false, false,
                          QStringLiteral("General IO"), QString());
}

void BuildModbusRegisterRanges(TIOAddressRestrictionRangeArray& ranges)
{
    // Output coils, input bits, input registers, output registers.
    struct TSpaceKind
    {
        quint8 DataType;
        quint8 Direction;
    };
    static constexpr TSpaceKind Kinds[] = {
        {ioDataBit, ioDirectionOutput},
        {ioDataBit, ioDirectionInput},
        {ioDataWord, ioDirectionInput},
        {ioDataWord, ioDirectionOutput},
    };
    const TIntRangeArray spaces = ModbusSpaceRanges();
    const QStringList names = ModbusSpaceNames();
    ranges.clear();
    // One index walks three lists in step, so ModbusSpaceRanges and ModbusSpaceNames must follow
    // the order of Kinds and hold at least four entries. For i = 2 the third space and third name
    // become a word input range.
    for (qsizetype i = 0; i < qsizetype(std::size(Kinds)); ++i)
        AddIORestrictionRange(ranges, spaces.at(i).Minimum, spaces.at(i).Maximum, Kinds[i].DataType, Kinds[i].Direction,
                              false, false, false, names.at(i), QString());
}

// Plain membership: ioDataAny is no wildcard here, unlike ioDirectionAny in DirectionMatches. A
// range of type any therefore passes AllDataTypes, which lists it, but not BitDataTypes.
bool DataTypeInSet(quint8 dataType, const TDataTypeArray& set)
{
    return set.contains(dataType);
}

bool DirectionMatches(quint8 a, quint8 b)
{
    return a == b || a == ioDirectionAny || b == ioDirectionAny;
}

TIOAddressRestrictionRangeArray FilterIORestrictionRanges(const TIOAddressRestrictionRangeArray& ranges,
                                                          const TDataTypeArray& dataTypes, quint8 direction)
{
    TIOAddressRestrictionRangeArray kept;
    for (const TIOAddressRestrictionRange& range : ranges)
        if (DataTypeInSet(range.DataType, dataTypes) && DirectionMatches(range.Direction, direction))
            kept.append(range);
    return kept;
}

bool AddressInRange(qint32 first, qint32 last, qint32 address)
{
    return first <= address && address <= last;
}

bool FindIORestrictionRange(const TIOAddressRestrictionRangeArray& ranges, qint32 address, int& position)
{
    // The counter is the caller's variable, so the stopping place outlives the return. With ranges
    // 0..9 and 20..29, address 25 gives true at 1, address 15 false at 1 and address 40 false at
    // 2.
    for (position = 0; position < int(ranges.size()); ++position) {
        const TIOAddressRestrictionRange& range = ranges.at(position);
        if (range.First > address)
            return false;
        if (range.Last >= address)
            return true;
    }
    return false;
}

TIOAddressRestrictionRangeArray SortIORestrictionRangesByDirection(const TIOAddressRestrictionRangeArray& ranges,
                                                                   bool inputsFirst)
{
    TIOAddressRestrictionRangeArray inputs;
    TIOAddressRestrictionRangeArray outputs;
    for (const TIOAddressRestrictionRange& range : ranges)
        (range.Direction == ioDirectionOutput ? outputs : inputs).append(range);
    // First registers may step down where the two groups meet, so the result is for listing and
    // not for FindIORestrictionRange.
    return inputsFirst ? inputs + outputs : outputs + inputs;
}
