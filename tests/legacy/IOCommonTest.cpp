// The I/O type code tables and the register description helpers.
#include "legacy/io/IOCommon.h"

#include "foundation/QtPrinters.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using B = TIOTypeBroad;
using M = TMappingIOType;

// One row holds the answers that ExpectRow demands from the lookup functions for one type code. A
// null Name or Stored stands for a code without a name: the lookup still returns "NONE" but raises
// its nameless flag. Code 31 really is called "NONE", so its flag stays down.
struct TCodeRow
{
    int Code;
    const char* Name; // nullptr: nameless ("NONE")
    // Differs from Name where the plain name would not tell ON from OFF: code 0 shows "DIN" but is
    // stored as "DINON", and 14, 16 and 20 follow the same pattern.
    const char* Stored;
    // 1 is an input, 2 an output and 0 neither. Codes 30 and 31 carry 0 and therefore count as
    // non-input as well.
    int Direction;
    TIOTypeBroad Broad;
    // Not implied by Broad: codes 19 and 25 are digital inputs yet not one-bit types.
    bool OneBit;
    bool TwoRegisters;
    // Several codes share 21, among them the nameless ones and "NONE", so the mapping type does
    // not lead back to a single code.
    int Mapping;
    // -1 where the type has no update time code. The others run from 1 to 19 without a gap, so
    // they drift from the type code: 4 gives 5, but 8 gives 7 because 5 and 7 have none.
    int UpdateTimeCode;
    int Image;
    // Differs from Image only for codes 3, 6, 7, 13 and 30; code 23 is an output too but keeps 16
    // in both columns.
    int ImageInUse;
};

// Every column of every code 0..31, as the unit's documentation tables them.
const TCodeRow CodeTable[] = {
    {0, "DIN", "DINON", 1, B::tIOB_DigIn, true, false, 0, 1, 1, 1},
    {1, "DINOFF", "DINOFF", 1, B::tIOB_DigIn, true, false, 1, 2, 1, 1},
    {2, "DININV", "DININV", 1, B::tIOB_DigIn, true, false, 2, 3, 1, 1},
    {3, "DOT", "DOT", 2, B::tIOB_DigOut, true, false, 3, 4, 2, 23},
    {4, "AIN", "AIN", 1, B::tIOB_AnalogueIn, false, false, 4, 5, 10, 10},
    {5, nullptr, nullptr, 1, B::tIOB_AnalogueIn, false, true, 21, -1, 10, 10},
    {6, "AOT", "AOT", 2, B::tIOB_AnalogueOut, false, false, 5, 6, 11, 21},
    {7, nullptr, nullptr, 2, B::tIOB_AnalogueOut, false, true, 21, -1, 11, 21},
    {8, "PINCOUNT", "PINCOUNT", 1, B::tIOB_AnalogueIn, false, false, 6, 7, 3, 3},
    {9, "PINCOUNTHI", "PINCOUNTHI", 1, B::tIOB_AnalogueIn, false, false, 20, -1, 3, 3},
    {10, nullptr, nullptr, 1, B::tIOB_AnalogueIn, false, false, 21, -1, 3, 3},
    {11, "PINRATE", "PINRATE", 1, B::tIOB_AnalogueIn, false, false, 8, 8, 4, 4},
    {12, nullptr, nullptr, 1, B::tIOB_AnalogueIn, false, true, 21, -1, 4, 4},
    {13, "POT", "POT", 2, B::tIOB_AnalogueOut, false, false, 7, 9, 12, 22},
    {14, "LOWVOLTS", "LOWVOLTSON", 1, B::tIOB_DigIn, true, false, 9, 10, 9, 9},
    {15, "LOWVOLTSOFF", "LOWVOLTSOFF", 1, B::tIOB_DigIn, true, false, 10, 11, 9, 9},
    {16, "MAINS", "MAINSON", 1, B::tIOB_DigIn, true, false, 11, 12, 6, 6},
    {17, "MAINSOFF", "MAINSOFF", 1, B::tIOB_DigIn, true, false, 12, 13, 6, 6},
    {18, "BATTVS", "BATTVS", 1, B::tIOB_AnalogueIn, false, false, 13, 14, 9, 9},
    {19, "SOLAR", "SOLAR", 1, B::tIOB_DigIn, false, false, 14, 15, 7, 7},
    {20, "SETPOINT", "SETPOINTON", 1, B::tIOB_DigIn, true, false, 15, 16, 5, 5},
    {21, "SETPOINTOFF", "SETPOINTOFF", 1, B::tIOB_DigIn, true, false, 16, 17, 5, 5},
    {22, "DIOINPUT", "DIOINPUT", 1, B::tIOB_DigIn, true, false, 17, 18, 16, 16},
    {23, "DIOOUTPUT", "DIOOUTPUT", 2, B::tIOB_DigOut, true, false, 18, 19, 16, 16},
    {24, nullptr, nullptr, 1, B::tIOB_DigIn, true, false, 21, -1, 1, 1},
    {25, nullptr, nullptr, 1, B::tIOB_DigIn, false, false, 21, -1, 1, 1},
    {26, nullptr, nullptr, 1, B::tIOB_AnalogueIn, false, false, 21, -1, 10, 10},
    {27, nullptr, nullptr, 1, B::tIOB_AnalogueIn, false, false, 21, -1, 10, 10},
    {28, nullptr, nullptr, 1, B::tIOB_AnalogueIn, false, false, 21, -1, 10, 10},
    {29, nullptr, nullptr, 1, B::tIOB_AnalogueIn, false, false, 21, -1, 10, 10},
    {30, nullptr, nullptr, 0, B::tIOB_NotDefined, false, false, 21, -1, 28, 29},
    {31, "NONE", "NONE", 0, B::tIOB_NotDefined, false, false, 21, -1, 0, 0},
};

// The code and both pictures come in beside the row because codes above 31 borrow row 30, whose
// own Code and picture columns do not apply to them.
void ExpectRow(const TCodeRow& row, int code, int image, int imageInUse)
{
    SCOPED_TRACE(code);
    const TIOType type = IOTypeOfByte(quint8(code));
    bool nameless = false;
    // The returned text cannot tell a nameless code from code 31, since both read "NONE"; the flag
    // checked next is what separates them.
    EXPECT_EQ(IOTypeNameChecked(type, nameless), row.Name ? row.Name : "NONE");
    EXPECT_EQ(nameless, row.Name == nullptr);
    EXPECT_EQ(IOTypeStoredNameChecked(type, nameless), row.Stored ? row.Stored : "NONE");
    EXPECT_EQ(nameless, row.Stored == nullptr);
    EXPECT_EQ(IOTypeDirection(type), row.Direction);
    EXPECT_EQ(IsNonInputIOType(type), row.Direction != 1);
    EXPECT_EQ(IOTypeToBroadType(type), row.Broad);
    EXPECT_EQ(IsBitIOType(type), row.OneBit);
    EXPECT_EQ(IsTwoRegisterIOType(type), row.TwoRegisters);
    EXPECT_EQ(int(IOTypeToMappingIOType(type)), row.Mapping);
    EXPECT_EQ(IOTypeToUpdateTimeDriverCode(type), row.UpdateTimeCode);
    // Compared with the parameters, not the row: code 100 runs against row 30 but must give -1
    // instead of 28 and 29.
    EXPECT_EQ(IOTypeImageIndex(type, false), image);
    EXPECT_EQ(IOTypeImageIndex(type, true), imageInUse);
}

TEST(IOCommon, EveryCodeHasEveryColumnOfTheTable)
{
    // Fatal on a mismatch, because CodeTable[30] below is picked by position and must be the row
    // of code 30.
    ASSERT_EQ(std::size(CodeTable), 32u);
    for (const TCodeRow& row : CodeTable)
        ExpectRow(row, row.Code, row.Image, row.ImageInUse);
    // Codes from 32 on are code 30 without a picture.
    for (int code : {32, 100, 255})
        ExpectRow(CodeTable[30], code, -1, -1);
}

// Unknown text and the stored name "NONE" both give TIOType::NONE, so a caller cannot tell a bad
// name from a deliberate NONE. Display names fail where they differ from the stored ones: "DIN"
// gives NONE, "DINON" gives DIN.
TEST(IOCommon, StoredNamesAreWholeAndCaseSensitive)
{
    const struct
    {
        const char* Text;
        TIOType Type;
    } cases[] = {
        {"DINON", TIOType::DIN},
        {"DIN", TIOType::NONE},
        {"dinon", TIOType::NONE},
        {"LOWVOLTSON", TIOType::LOWVOLTS},
        {"LOWVOLTS", TIOType::NONE},
        {"MAINSON", TIOType::MAINS},
        {"SETPOINTON", TIOType::SETPOINT},
        {"SETPOINT", TIOType::NONE},
        {"PINCOUNTHI", TIOType::PINCOUNTHI},
        {"DIOOUTPUT", TIOType::DIOOUTPUT},
        {"NONE", TIOType::NONE},
        {"DINON1", TIOType::NONE},
        {"", TIOType::NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredNameToIOType(QString::fromLatin1(c.Text)), c.Type) << c.Text;
    // Every stored name leads back to its code.
    for (const TCodeRow& row : CodeTable) {
        // Nameless rows have no text to look up. Code 31 is left to the "NONE" case above, as any
        // unknown text would give the same type.
        if (row.Stored && row.Code != 31) {
            EXPECT_EQ(IOTypeByte(StoredNameToIOType(QString::fromLatin1(row.Stored))), row.Code);
        }
    }
}

// The two conversions are not exact inverses. DIOINPUT and DIOOUTPUT both become kind 4, and kind
// 4 leads back to DIOOUTPUT, so DIOINPUT changes on a round trip. A type that is no output gives
// -1, while a number outside 1 to 4 gives NONE.
TEST(IOCommon, OutputKindsAndSensitivityKinds)
{
    const struct
    {
        M Mapping;
        int Kind;
    } outputs[] = {{M::DOT, 1},       {M::POT, 2},  {M::AOT, 3},       {M::DIOINPUT, 4},
                   {M::DIOOUTPUT, 4}, {M::DIN, -1}, {M::Register, -1}, {M::NONE, -1}};
    for (const auto& c : outputs)
        EXPECT_EQ(MappingIOTypeToOutputKind(c.Mapping), c.Kind) << int(c.Mapping);
    EXPECT_EQ(OutputKindToMappingIOType(1), M::DOT);
    EXPECT_EQ(OutputKindToMappingIOType(2), M::POT);
    EXPECT_EQ(OutputKindToMappingIOType(3), M::AOT);
    EXPECT_EQ(OutputKindToMappingIOType(4), M::DIOOUTPUT);
    EXPECT_EQ(OutputKindToMappingIOType(0), M::NONE);
    EXPECT_EQ(OutputKindToMappingIOType(5), M::NONE);

    // Only some inputs have a sensitivity kind; -1 marks those without one, such as SOLAR and DIN.
    EXPECT_EQ(IOTypeToSensitivityKind(TIOType::AIN), 1);
    EXPECT_EQ(IOTypeToSensitivityKind(TIOType::PINRATE), 2);
    EXPECT_EQ(IOTypeToSensitivityKind(TIOType::BATTVS), 5);
    EXPECT_EQ(IOTypeToSensitivityKind(TIOType::SOLAR), -1);
    EXPECT_EQ(IOTypeToSensitivityKind(TIOType::DIN), -1);
}

TEST(IOCommon, MappingKeywords)
{
    EXPECT_EQ(MappingIOTypeKeyword(M::PINCOUNTHI), "PINCOUNTHI");
    // Register has an empty keyword, and an empty keyword reads back as NONE, so Register does not
    // survive being written and read as text.
    EXPECT_EQ(MappingIOTypeKeyword(M::Register), "");
    EXPECT_EQ(MappingIOTypeKeyword(M::NONE), "NONE");
    EXPECT_EQ(MappingIOTypeKeyword(static_cast<M>(40)), "NONE");
    EXPECT_EQ(KeywordToMappingIOType(QStringLiteral("LOWVOLTSOFF")), M::LOWVOLTSOFF);
    EXPECT_EQ(KeywordToMappingIOType(QString()), M::NONE);
    // The match is exact: neither a trailing space nor a difference in case is forgiven.
    EXPECT_EQ(KeywordToMappingIOType(QStringLiteral("DIN ")), M::NONE);
    EXPECT_EQ(KeywordToMappingIOType(QStringLiteral("din")), M::NONE);
}

TEST(IOCommon, BroadKindArrays)
{
    EXPECT_TRUE(IOTypeHasBroadType(TIOType::SOLAR, DigitalBroadKinds()));
    EXPECT_TRUE(IOTypeHasBroadType(TIOType::BATTVS, AnalogueBroadKinds()));
    EXPECT_FALSE(IOTypeHasBroadType(TIOType::DIN, OutputBroadKinds()));
    // An empty list of kinds matches no type; it does not mean "no restriction".
    EXPECT_FALSE(IOTypeHasBroadType(TIOType::DIN, {}));
    EXPECT_EQ(AllBroadKindsOutputsFirst().first(), B::tIOB_DigOut);
    EXPECT_EQ(AllBroadKindsInputsFirst().size(), 4);
}

// Flattens each description to "register:name:upper word", for example "46002:Count1H:1", so that
// one comparison covers order, naming and word position of a whole list. Names must hold no
// percent markers, since the chained arg calls would fill them in.
QStringList Names(const TIORegisterDescriptionArray& descriptions)
{
    QStringList names;
    for (const TIORegisterDescription& d : descriptions)
        names.append(QStringLiteral("%1:%2:%3").arg(d.Register).arg(d.Name).arg(d.UpperWord));
    return names;
}

TEST(IOCommon, BlocksExpandIntoNamedRegisters)
{
    TRegBlockDescriptionArray blocks;
    // The 4 counts values, not registers: with 2 registers per value the block covers 46001 to
    // 46008. The number after the suffix is that of the first value, and the last two texts mark
    // the lower and the upper register.
    AddRegBlockDescription(blocks, 46001, 4, QStringLiteral("Count"), 5, 2, QString(), 1, QStringLiteral("L"),
                           QStringLiteral("H"));
    TIORegisterDescriptionArray d = ExpandRegBlocks(blocks);
    EXPECT_EQ(Names(d), QStringList({"46001:Count1L:0", "46002:Count1H:1", "46003:Count2L:0", "46004:Count2H:1",
                                     "46005:Count3L:0", "46006:Count3H:1", "46007:Count4L:0", "46008:Count4H:1"}));
    for (const TIORegisterDescription& one : d) {
        // Each expanded entry names its own register here, not the first one of the block, and
        // both halves of a value carry the same type and size.
        EXPECT_EQ(one.BlockRegister, one.Register);
        EXPECT_EQ(one.RegistersPerValue, 2);
        EXPECT_EQ(one.IOType, 5);
        EXPECT_EQ(one.Owner, nullptr);
    }

    // A first number of 0 leaves the first value unnumbered; a block of one
    // value names its registers without a number; an empty block adds none.
    blocks.clear();
    // The number goes between name and suffix: the second value becomes "Din1 In".
    AddRegBlockDescription(blocks, 10, 3, QStringLiteral("Din"), 0, 1, QStringLiteral(" In"), 0, QString(), QString());
    // The first number 5 is ignored as there is only one value, but the two register endings still
    // apply, giving "Templo" and "Temphi".
    AddRegBlockDescription(blocks, 20, 1, QStringLiteral("Temp"), 7, 2, QString(), 5, QStringLiteral("lo"),
                           QStringLiteral("hi"));
    AddRegBlockDescription(blocks, 30, 0, QStringLiteral("None"), 0, 1, QString(), 1, QString(), QString());
    EXPECT_EQ(Names(ExpandRegBlocks(blocks)),
              QStringList({"10:Din In:0", "11:Din1 In:0", "12:Din2 In:0", "20:Templo:0", "21:Temphi:1"}));
    // A registers-per-value of 0 counts as one register per value.
    blocks.clear();
    AddRegBlockDescription(blocks, 5, 2, QStringLiteral("X"), 0, 0, QString(), 1, QString(), QString());
    EXPECT_EQ(Names(ExpandRegBlocks(blocks)), QStringList({"5:X1:0", "6:X2:0"}));
}

// The block comes back as an index from 0, the offset as a value position from 1. Block A covers
// 100 to 103, so 103 is offset 103 - 100 + 1 = 4. Block B is one value in two registers, so 104
// and 105 both belong to it.
TEST(IOCommon, FindingTheBlockOfARegister)
{
    TRegBlockDescriptionArray blocks;
    AddRegBlockDescription(blocks, 100, 4, QStringLiteral("A"), 0, 1, QString(), 1, QString(), QString());
    AddRegBlockDescription(blocks, 104, 1, QStringLiteral("B"), 0, 2, QString(), 1, QString(), QString());
    const struct
    {
        int Register;
        bool Found;
        int Block;
        int Offset;
    } cases[] = {{99, false, -9, -9}, {100, true, 0, 1},  {103, true, 0, 4},
                 {104, true, 1, -1},  {105, true, 1, -1}, {106, false, -9, -9}};
    for (const auto& c : cases) {
        // -9 is no expected result, so a hit that leaves either output unset shows up. After a
        // miss the outputs are not checked, and callers should not rely on them.
        int block = -9, offset = -9;
        EXPECT_EQ(FindRegBlockOfRegister(blocks, c.Register, block, offset), c.Found) << c.Register;
        if (c.Found) {
            EXPECT_EQ(block, c.Block) << c.Register;
            EXPECT_EQ(offset, c.Offset) << c.Register; // -1 in a block of one value
        }
    }
}

// The type follows from data size and direction together: a float input gives 5, a 32-bit output
// 6, a bit input 0. A register in an "any" range or in no range at all gets type 31 and one
// register per value.
TEST(IOCommon, RegistersFromRestrictionRanges)
{
    TIOAddressRestrictionRangeArray ranges;
    AddIORestrictionRange(ranges, 1, 99, ioDataBit, ioDirectionInput, false, false, false, {}, {});
    AddIORestrictionRange(ranges, 100, 199, ioDataWord, ioDirectionOutput, false, false, false, {}, {});
    AddIORestrictionRange(ranges, 40001, 40010, ioData32Bit, ioDirectionOutput, false, false, false, {}, {});
    AddIORestrictionRange(ranges, 30001, 30010, ioDataFloat, ioDirectionInput, false, false, false, {}, {});
    AddIORestrictionRange(ranges, 500, 510, ioDataAny, ioDirectionAny, false, false, false, {}, {});
    const struct
    {
        int Register;
        int Type;
        int PerValue;
        quint32 Upper;
    } cases[] = {{5, 0, 1, 0},     {150, 6, 1, 0},  {40002, 6, 2, 1}, {40003, 6, 2, 0},
                 {30004, 5, 2, 1}, {505, 31, 1, 0}, {9999, 31, 1, 0}};
    for (const auto& c : cases) {
        TIORegisterDescription d;
        DescribeRegisterFromRestrictions(ranges, c.Register, d);
        EXPECT_EQ(d.IOType, c.Type) << c.Register;
        EXPECT_EQ(d.RegistersPerValue, c.PerValue) << c.Register;
        // Pairs are counted from the start of the range: 40002 lies 1 past 40001 and is an upper
        // word, 40003 lies 2 past it and starts the next value.
        EXPECT_EQ(d.UpperWord, c.Upper) << c.Register;
        EXPECT_EQ(d.BlockRegister, c.Register);
    }
}

// BuildIODescriptionLists joins the four block lists into AllBlocks and expands them into
// AllDescriptions. The digital output comes first although it was added second, and the
// restriction ranges stay as they were.
TEST(IOCommon, DescriptionListsOfAUnitModel)
{
    TIODescListsRecord lists;
    AddRegBlockDescription(lists.DigitalInputBlocks, 10, 2, QStringLiteral("DI"), 0, 1, {}, 1, {}, {});
    AddRegBlockDescription(lists.DigitalOutputBlocks, 1, 1, QStringLiteral("DO"), 3, 1, {}, 1, {}, {});
    AddRegBlockDescription(lists.AnalogueInputBlocks, 30, 1, QStringLiteral("AI"), 5, 2, {}, 1, QStringLiteral("L"),
                           QStringLiteral("H"));
    AddRegBlockDescription(lists.AnalogueOutputBlocks, 40, 1, QStringLiteral("AO"), 6, 1, {}, 1, {}, {});
    lists.RestrictionRanges.append(TIOAddressRestrictionRange{});
    BuildIODescriptionLists(lists);
    EXPECT_EQ(lists.AllBlocks.size(), 4);
    EXPECT_EQ(lists.AllBlocks.first().Name, "DO");
    EXPECT_EQ(Names(lists.AllDescriptions),
              QStringList({"1:DO:0", "10:DI1:0", "11:DI2:0", "30:AIL:0", "31:AIH:1", "40:AO:0"}));
    EXPECT_EQ(lists.RestrictionRanges.size(), 1);
    // Of the six registers only 31 is an upper word, which leaves five.
    EXPECT_EQ(Names(RemoveUpperWordRegisters(lists.AllDescriptions)).size(), 5);
    // Two-register types lose their upper registers; type 7 is one.
    TIORegisterDescriptionArray mixed = lists.AllDescriptions;
    // Index 4 is register 31, the upper half of "AI". The change is made on a copy, because the
    // checks below still need type 5 there.
    mixed[4].IOType = 4; // AIN is no two-register type: its upper word stays
    EXPECT_EQ(RemoveUpperWordsOfTwoRegisterTypes(mixed).size(), 6);
    EXPECT_EQ(RemoveUpperWordsOfTwoRegisterTypes(lists.AllDescriptions).size(), 5);
    // The result is a position in the list, not a register number, and -1 when the register is
    // absent.
    EXPECT_EQ(IndexOfIORegister(lists.AllDescriptions, 31), 4);
    EXPECT_EQ(IndexOfIORegister(lists.AllDescriptions, 32), -1);
    TIORegisterDescription cleared;
    // Gives the description a real register first, so that the -1 below must come from clearing
    // it.
    cleared.Register = 7;
    ClearIORegisterDescription(cleared);
    EXPECT_EQ(cleared.Register, -1);
    EXPECT_EQ(cleared.IOType, 31);
    EXPECT_EQ(cleared.RegistersPerValue, 0);
}

} // namespace

// Names with a number made in one piece are the texts name + number gives:
// empty, null and non-ASCII names, numbers of every length and sign, the
// limits of int.
TEST(IOCommon, NamesWithNumbersAsTheSumOfTheirTexts)
{
    // The last name is one character made of two UTF-16 units, so it has length 2 as a QString.
    const QList<QString> names = {QString(),
                                  QStringLiteral(""),
                                  QStringLiteral("DIN"),
                                  QStringLiteral("SETPOINTON"),
                                  QStringLiteral("AIN_"),
                                  QStringLiteral("Zähler "),
                                  QString(QChar(0xD83D)) + QChar(0xDE00)};
    // INT_MIN has no positive counterpart in int, so code that negates a number before writing its
    // digits would overflow there; INT_MIN + 1 is the lowest value that can be negated.
    const QList<int> numbers = {0, 1, 9, 10, 99, 100, 12345, -1, -10, -99999, 1 << 30, INT_MAX, INT_MIN, INT_MIN + 1};
    for (const QString& name : names) {
        for (const int number : numbers) {
            const QString made = NameWithNumber(name, number);
            EXPECT_EQ(made, name + QString::number(number)) << number;
            // Holds for the null name too: the number always adds at least one digit, so null and
            // 0 give "0".
            EXPECT_FALSE(made.isNull());
        }
    }
    // The name may also be passed as a UTF-16 literal, without a QString made by the caller.
    EXPECT_EQ(NameWithNumber(u"AIN_", 3), QStringLiteral("AIN_3"));
}
