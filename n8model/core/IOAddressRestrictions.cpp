/*
 * Builds the address tables of the register space from one constant list of areas. Each public
 * routine names the areas it wants and, for each, the alignment rules that apply in that table; a
 * shared builder looks up the limits, data type, direction and labels and appends one range per
 * entry. The caller's array is the only thing changed.
 */
#include "n8model/core/IOAddressRestrictions.h"

#include "foundation/text/StringDef.h"

#include <initializer_list>

namespace {

// The areas of the N8 register space; a table is a selection of them in
// this order.
enum TN8Area
{
    // The enumerators are used as indexes into Rows, so both must keep the same order and length.
    // An area inserted in one place only would shift every later lookup to the wrong addresses.
    DO,
    GDO,
    DI,
    GDI,
    AI,
    GAI,
    AI32,
    GAI32,
    AIF,
    GAIF,
    AO,
    GAO,
    AO32,
    AOF,
};

struct TAreaRow
{
    // Both limits belong to the area: 1 to 3000 covers 3000 registers.
    qint32 First;
    qint32 Last;
    quint8 DataType;
    quint8 Direction;
    // Index into the label groups (digital outputs ... floating-point
    // analogue outputs), and whether the area takes the general-purpose name.
    int Group;
    bool General;
};

// A general-purpose area lies inside the whole area of its group and ends at the same address.
// GDO, for example, starts at 501 within DO's 1 to 3000, so register 600 belongs to both while
// register 100 belongs to DO alone.
constexpr TAreaRow Rows[] = {
    {1, 3000, ioDataBit, ioDirectionOutput, 0, false},        // DO
    {501, 3000, ioDataBit, ioDirectionOutput, 0, true},       // GDO
    {10001, 12500, ioDataBit, ioDirectionInput, 1, false},    // DI
    {10501, 12500, ioDataBit, ioDirectionInput, 1, true},     // GDI
    {30001, 32500, ioDataWord, ioDirectionInput, 2, false},   // AI
    {30501, 32500, ioDataWord, ioDirectionInput, 2, true},    // GAI
    {36001, 36040, ioData32Bit, ioDirectionInput, 3, false},  // AI32
    {36009, 36040, ioData32Bit, ioDirectionInput, 3, true},   // GAI32
    {38001, 38040, ioDataFloat, ioDirectionInput, 4, false},  // AIF
    {38033, 38040, ioDataFloat, ioDirectionInput, 4, true},   // GAIF
    {40001, 42500, ioDataWord, ioDirectionOutput, 5, false},  // AO
    {40501, 42500, ioDataWord, ioDirectionOutput, 5, true},   // GAO
    {46001, 46040, ioData32Bit, ioDirectionOutput, 6, false}, // AO32
    {48001, 48040, ioDataFloat, ioDirectionOutput, 7, false}, // AOF
};

// One entry of a table. The alignment flags sit here and not in the area because they differ
// between tables: AI32 needs an even count as a mapping source but not in the register map.
struct TTableRow
{
    TN8Area Area;
    bool OddStart;
    bool EvenCount;
};

void BuildTable(TIOAddressRestrictionRangeArray& ranges, std::initializer_list<TTableRow> table)
{
    // The labels come from the application strings at the time of the call. A range keeps the
    // order of its entry, so the ascending order of the result depends on how the caller lists the
    // areas.
    const TAppStrings& strings = AppStrings();
    ranges.clear();
    for (const TTableRow& entry : table) {
        const TAreaRow& row = Rows[entry.Area];
        // Only the name differs for a general-purpose area; its description is the one of the
        // whole group. GDO and DO both use group 0, once with the short name and once with the
        // full one.
        const QString& name =
            row.General ? strings.IOAddressGroupShortNames[row.Group] : strings.IOAddressGroupNames[row.Group];
        AddIORestrictionRange(ranges, row.First, row.Last, row.DataType, row.Direction, entry.OddStart, false,
                              entry.EvenCount, name, strings.IOAddressGroupDescriptions[row.Group]);
    }
}

} // namespace

void BuildN8SourceRegisterRanges(TIOAddressRestrictionRangeArray& ranges)
{
    BuildTable(ranges, {{DO, false, false},
                        {GDO, false, false},
                        {DI, false, false},
                        {GDI, false, false},
                        {AI, false, false},
                        {GAI, false, false},
                        {AI32, true, true},
                        {AIF, true, true},
                        {AO, false, false},
                        {GAO, false, false},
                        {AO32, true, true},
                        {AOF, true, true}});
}

void BuildN8WritableRegisterRanges(TIOAddressRestrictionRangeArray& ranges)
{
    // Input areas appear here only in their general-purpose part, so the lower input addresses
    // cannot be chosen: AI registers start at 30501 instead of 30001, and AI32 registers at 36009
    // instead of 36001.
    BuildTable(ranges, {{DO, false, false},
                        {GDO, false, false},
                        {GDI, false, false},
                        {GAI, false, false},
                        {GAI32, true, true},
                        {GAIF, true, true},
                        {AO, false, false},
                        {GAO, false, false},
                        {AO32, true, true},
                        {AOF, true, true}});
}

void BuildN8RegisterMap(TIOAddressRestrictionRangeArray& ranges)
{
    // Only whole areas are listed, so no two ranges overlap and an address falls into at most one
    // of them.
    BuildTable(ranges, {{DO, false, false},
                        {DI, false, false},
                        {AI, false, false},
                        {AI32, true, false},
                        {AIF, true, true},
                        {AO, false, false},
                        {AO32, true, false},
                        {AOF, true, true}});
}

void BuildN8DiagnosticRegisterMap(TIOAddressRestrictionRangeArray& ranges)
{
    BuildTable(ranges, {{DO, false, false},
                        {DI, false, false},
                        {AI, false, false},
                        {AI32, true, false},
                        {AO, false, false},
                        {AO32, true, false}});
}

void BuildN8OutputRegisterRanges(TIOAddressRestrictionRangeArray& ranges)
{
    // Takes the whole areas whose direction is output, without the general-purpose entries that
    // would repeat parts of them.
    BuildTable(ranges, {{DO, false, false}, {AO, false, false}, {AO32, true, true}, {AOF, true, true}});
}

void BuildN8WordRegisterRanges(TIOAddressRestrictionRangeArray& ranges)
{
    // Leaves out the bit areas and keeps inputs and outputs of 16 bits and wider.
    BuildTable(ranges, {{AI, false, false},
                        {AI32, true, true},
                        {AIF, true, true},
                        {AO, false, false},
                        {AO32, true, true},
                        {AOF, true, true}});
}
