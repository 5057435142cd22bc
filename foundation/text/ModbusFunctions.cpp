/*
 * Splits classic Modbus addresses into register space and number, and translates between spaces,
 * mapping commands 0..5 and list positions. An unknown command or space gives -1, while an invalid
 * address raises an exception, which the bit test turns into false. Texts, ranges and list indexes
 * share the order of spaces 0, 1, 3, 4, so they have to change together.
 */
#include "foundation/text/ModbusFunctions.h"

#include "foundation/core/Exceptions.h"

namespace {

// The spaces in list order.
constexpr int ListSpaces[] = {0, 1, 3, 4};

} // namespace

bool IsValidModbusCommand(int command)
{
    return command >= 0 && command <= 5;
}

// 40001 gives 40001 / 10000 = 4 with remainder 1, so space 4; 20000 raises because its remainder
// is 0, and 50001 because its space is 5.
int ModbusAddressSpace(int address)
{
    // Signed arithmetic: a negative address has a register number below 1.
    const int space = address / 10000;
    if (address % 10000 < 1 || space < 0 || space > 4)
        throw EModbusAddressError();
    return space;
}

bool IsModbusBitAddress(int address)
{
    try {
        const int space = ModbusAddressSpace(address);
        return space == 0 || space == 1;
    } catch (const EModbusAddressError&) {
        return false;
    }
}

int ModbusCommandToSpace(int command)
{
    switch (command) {
    case 0:
    case 4:
        return 0;
    case 1:
        return 1;
    case 2:
    case 5:
        return 4;
    case 3:
        return 3;
    default:
        return -1;
    }
}

// Writing exists for spaces 0 and 4 alone. Reading space 4 is command 2, so the command is not
// simply the space number.
int ModbusSpaceToCommand(bool read, int space)
{
    if (read) {
        switch (space) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 3:
            return 3;
        case 4:
            return 2;
        default:
            return -1;
        }
    }
    switch (space) {
    case 0:
        return 4;
    case 4:
        return 5;
    default:
        return -1;
    }
}

int ModbusSpaceToListIndex(int space)
{
    // The bound is the length of ListSpaces and must change with it.
    for (int i = 0; i < 4; ++i)
        if (ListSpaces[i] == space)
            return i;
    return -1;
}

QStringList ModbusSpaceDescriptions()
{
    return {QStringLiteral("1-9999 = Output Coils"), QStringLiteral("10001-19999 = Input Bits"),
            QStringLiteral("30001-39999 = Input Registers"), QStringLiteral("40001-49999 = Output Registers")};
}

QStringList ModbusSpaceNames()
{
    return {QStringLiteral("Output Coils"), QStringLiteral("Input Bits"), QStringLiteral("Input Registers"),
            QStringLiteral("Output Registers")};
}

TIntRange ModbusSpaceRange(int space)
{
    TIntRange range;
    range.Minimum = space * 10000 + 1;
    range.Maximum = space * 10000 + 9999;
    range.Default = range.Minimum;
    return range;
}

TIntRangeArray ModbusSpaceRanges()
{
    TIntRangeArray ranges;
    for (int space : ListSpaces)
        ranges.append(ModbusSpaceRange(space));
    return ranges;
}
