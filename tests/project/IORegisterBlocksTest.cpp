// Register descriptions made from blocks and from restriction ranges, and the
// lookups over restriction tables.
#include "project/units/IORegisterBlocks.h"

#include <gtest/gtest.h>

namespace {

// Four two-register values fill eight registers, and each register gets a description of its own.
// For the last one, i = 7, that gives register 46008, name PO4H and upper word 7 % 2 = 1.
TEST(IORegisterBlocks, TwoRegisterValuesGetWordSuffixesAndUpperFlags)
{
    TRegBlockDescriptionArray blocks;
    AddRegBlockDescription(blocks, 46001, 4, "PO", 13, 2, QString(), 1, "L", "H");
    const TIORegisterDescriptionArray d = ExpandRegBlocks(blocks);
    ASSERT_EQ(d.size(), 8);
    // The low word comes first in address order, so 46001 is PO1L and 46002 is PO1H.
    const char* names[] = {"PO1L", "PO1H", "PO2L", "PO2H", "PO3L", "PO3H", "PO4L", "PO4H"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(d[i].Register, 46001 + i);
        EXPECT_EQ(d[i].BlockRegister, 46001 + i);
        EXPECT_EQ(d[i].Name, QString::fromLatin1(names[i]));
        EXPECT_EQ(d[i].UpperWord, quint32(i % 2));
        EXPECT_EQ(d[i].RegistersPerValue, 2);
        EXPECT_EQ(d[i].IOType, 13);
    }
}

// The first number is 0 for SP, so its three values are numbered 0, 1 and 2, and the 0 is not
// shown. VBatt has a single value and goes without a number although its first number is 1. The
// totals are 3 + 2 + 0 = 5, as a block of count 0 adds nothing.
TEST(IORegisterBlocks, NumbersBelowOneAndSingleValuesAreLeftOut)
{
    TRegBlockDescriptionArray blocks;
    AddRegBlockDescription(blocks, 10, 3, "SP", 20, 1, " (x)", 0, QString(), QString());
    AddRegBlockDescription(blocks, 20, 1, "VBatt", 5, 2, QString(), 1, " A", " B");
    AddRegBlockDescription(blocks, 30, 0, "None", 5, 1, QString(), 1, QString(), QString());
    const TIORegisterDescriptionArray d = ExpandRegBlocks(blocks);
    ASSERT_EQ(d.size(), 5);
    EXPECT_EQ(d[0].Name, "SP (x)");
    EXPECT_EQ(d[1].Name, "SP1 (x)");
    EXPECT_EQ(d[2].Name, "SP2 (x)");
    EXPECT_EQ(d[3].Name, "VBatt A");
    EXPECT_EQ(d[4].Name, "VBatt B");
    EXPECT_EQ(d[4].UpperWord, 1u);
}

TEST(IORegisterBlocks, FindsTheBlockOfARegister)
{
    TRegBlockDescriptionArray blocks;
    AddRegBlockDescription(blocks, 1, 8, "DO", 3, 1, QString(), 1, QString(), QString());
    AddRegBlockDescription(blocks, 9, 1, "Err", 24, 1, QString(), 1, QString(), QString());
    // Both results start at values that differ from the first expected ones, so an untouched
    // output would be noticed.
    int block = -1;
    int offset = 0;
    ASSERT_TRUE(FindRegBlockOfRegister(blocks, 1, block, offset));
    EXPECT_EQ(block, 0);
    EXPECT_EQ(offset, 1);
    // Register 9 follows directly after the first block's range of 1 to 8. A block with a single
    // value answers offset -1 instead of a number.
    ASSERT_TRUE(FindRegBlockOfRegister(blocks, 9, block, offset));
    EXPECT_EQ(block, 1);
    EXPECT_EQ(offset, -1);
    EXPECT_FALSE(FindRegBlockOfRegister(blocks, 10, block, offset));
}

TEST(IORegisterBlocks, TypesAndPictures)
{
    // The second argument selects another picture for the same type: 3 gives 23 or 2. A type
    // without a picture gives -1.
    EXPECT_EQ(IOTypeImageIndex(3, true), 23);
    EXPECT_EQ(IOTypeImageIndex(3, false), 2);
    EXPECT_EQ(IOTypeImageIndex(23, true), 16);
    EXPECT_EQ(IOTypeImageIndex(40, false), -1);
    // The broad types do not follow the numeric order: 19 is a digital input, while 18 and 29 on
    // either side are analogue inputs.
    EXPECT_EQ(IOTypeToBroadType(19), TIOTypeBroad::tIOB_DigIn);
    EXPECT_EQ(IOTypeToBroadType(18), TIOTypeBroad::tIOB_AnalogueIn);
    EXPECT_EQ(IOTypeToBroadType(29), TIOTypeBroad::tIOB_AnalogueIn);
    EXPECT_EQ(IOTypeToBroadType(7), TIOTypeBroad::tIOB_AnalogueOut);
    EXPECT_EQ(IOTypeToBroadType(31), TIOTypeBroad::tIOB_NotDefined);
    EXPECT_EQ(IOTypeToBroadType(200), TIOTypeBroad::tIOB_NotDefined);
}

TEST(IORegisterBlocks, DescribesARegisterFromItsRange)
{
    TIOAddressRestrictionRangeArray ranges;
    AddIORestrictionRange(ranges, 1, 100, ioDataBit, ioDirectionInput, false, false, false, "a", "");
    AddIORestrictionRange(ranges, 40001, 40100, ioData32Bit, ioDirectionOutput, false, false, false, "b", "");
    AddIORestrictionRange(ranges, 48001, 48100, ioDataFloat, ioDirectionInput, false, false, false, "c", "");
    // The word is counted from the start of the range: 40002 - 40001 = 1, which is the upper word
    // of a 32-bit value. 48001 starts its range and so is a lower word.
    TIORegisterDescription d = DescribeRegisterFromRestrictions(ranges, 40002);
    EXPECT_EQ(d.IOType, 6);
    EXPECT_EQ(d.RegistersPerValue, 2);
    EXPECT_EQ(d.UpperWord, 1u);
    EXPECT_EQ(d.Register, 40002);
    d = DescribeRegisterFromRestrictions(ranges, 48001);
    EXPECT_EQ(d.IOType, 5);
    EXPECT_EQ(d.UpperWord, 0u);
    d = DescribeRegisterFromRestrictions(ranges, 50);
    EXPECT_EQ(d.IOType, 0);
    EXPECT_EQ(d.RegistersPerValue, 1);
    // 200 lies in the gap between 100 and 40001, so no range describes it.
    d = DescribeRegisterFromRestrictions(ranges, 200);
    EXPECT_EQ(d.IOType, IOTypeNone);
    EXPECT_TRUE(d.Name.isEmpty());
}

// When nothing holds the register, the position is still set: 0 below the first range, and 4, the
// number of ranges, beyond the last.
TEST(IORestrictionRanges, FindStopsAtTheFirstRangeAboveOrHolding)
{
    TIOAddressRestrictionRangeArray modbus;
    BuildModbusRegisterRanges(modbus);
    int position = -1;
    EXPECT_FALSE(FindIORestrictionRange(modbus, 0, position));
    EXPECT_EQ(position, 0);
    EXPECT_FALSE(FindIORestrictionRange(modbus, 60000, position));
    EXPECT_EQ(position, 4);
    TIOAddressRestrictionRangeArray general;
    BuildGeneralIORange(general);
    EXPECT_TRUE(FindIORestrictionRange(general, 65535, position));
    EXPECT_EQ(position, 0);
}

TEST(IORestrictionRanges, SortByDirectionKeepsEachGroupsOrder)
{
    TIOAddressRestrictionRangeArray modbus;
    BuildModbusRegisterRanges(modbus);
    QList<int> firsts;
    for (const auto& range : SortIORestrictionRangesByDirection(modbus, true))
        firsts.append(range.First);
    // Inputs lead here and outputs follow, with ascending addresses inside both groups. Passing
    // false swaps the groups but not the order within them.
    EXPECT_EQ(firsts, (QList<int>{10001, 30001, 1, 40001}));
    firsts.clear();
    for (const auto& range : SortIORestrictionRangesByDirection(modbus, false))
        firsts.append(range.First);
    EXPECT_EQ(firsts, (QList<int>{1, 40001, 10001, 30001}));
}

} // namespace
