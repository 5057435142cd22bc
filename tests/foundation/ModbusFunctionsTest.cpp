/*
 * Checks the conversions between Modbus addresses, spaces and commands against small tables, then
 * the application's fixed texts by position, by name and in formatted lines. An address leads to a
 * space number, and a space leads to a command or to a place in the lists of four. A refused
 * address throws, whereas the command and space lookups answer -1 when nothing matches. The texts
 * can be reached as members of one structure or by index in a flat list, and the tests tie the two
 * together.
 */
#include "foundation/text/ModbusFunctions.h"
#include "foundation/text/StringDef.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The space is the address divided by 10000, so 25000 gives 2. Exact multiples such as 10000 and
// 40000 are refused, as are zero, negative numbers and everything listed from 50000 up.
TEST(ModbusAddress, SpacesAndTheirLimits)
{
    // std::nullopt: the address is refused.
    const std::pair<int, std::optional<int>> cases[] = {
        {1, 0},
        {9999, 0},
        {10000, std::nullopt},
        {10001, 1},
        {25000, 2},
        {30001, 3},
        {49999, 4},
        {40000, std::nullopt},
        {50000, std::nullopt},
        {50001, std::nullopt},
        {0, std::nullopt},
        {-5, std::nullopt},
        {-10001, std::nullopt},
    };
    // Testing the optional asks whether a value is present, not whether it is nonzero, so address
    // 1 with space 0 still counts as accepted.
    for (const auto& [address, space] : cases) {
        if (space) {
            EXPECT_EQ(ModbusAddressSpace(address), *space) << address;
        } else {
            // ADD_FAILURE does not leave the function as FAIL would, so the remaining addresses
            // are still tried.
            try {
                ModbusAddressSpace(address);
                ADD_FAILURE() << address << " accepted";
            } catch (const EModbusAddressError& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Invalid modbus Address"));
            }
        }
    }
    // Only addresses in spaces 0 and 1 are bits. Address 0, which ModbusAddressSpace refuses with
    // an exception, simply gives false here.
    for (const auto& [address, bit] :
         {std::pair{1, true}, std::pair{19999, true}, std::pair{30001, false}, std::pair{40001, false},
          std::pair{25000, false}, std::pair{0, false}, std::pair{20000, false}})
        EXPECT_EQ(IsModbusBitAddress(address), bit) << address;
}

TEST(ModbusAddress, CommandsAndSpaces)
{
    // Runs one step past both ends, so that -1 and 6 are seen to be rejected.
    for (int command = -1; command <= 6; ++command)
        EXPECT_EQ(IsValidModbusCommand(command), command >= 0 && command <= 5);
    // Indexed by command. Spaces 0 and 4 appear twice, once for reading and once for writing, so
    // the way back needs the read flag: space 4 is command 2 when reading and 5 when writing.
    const int commandSpaces[] = {0, 1, 4, 3, 0, 4};
    for (int command = 0; command < 6; ++command) {
        const int space = ModbusCommandToSpace(command);
        EXPECT_EQ(space, commandSpaces[command]);
        // Reading commands 0..3, writing commands 4..5 map back to themselves.
        EXPECT_EQ(ModbusSpaceToCommand(command < 4, space), command);
    }
    EXPECT_EQ(ModbusCommandToSpace(6), -1);
    EXPECT_EQ(ModbusCommandToSpace(-1), -1);
    // Space 2 has no reading command, and spaces 1 and 3 can be read but not written.
    EXPECT_EQ(ModbusSpaceToCommand(true, 2), -1);
    EXPECT_EQ(ModbusSpaceToCommand(false, 1), -1);
    EXPECT_EQ(ModbusSpaceToCommand(false, 3), -1);
}

TEST(ModbusAddress, ListsOfTheFourSpaces)
{
    // Indexed by space. Space 2 has no place in the lists, so spaces 3 and 4 move down to places 2
    // and 3; use this conversion before indexing the descriptions, names or ranges below.
    const int listIndex[] = {0, 1, -1, 2, 3, -1};
    for (int space = 0; space <= 5; ++space)
        EXPECT_EQ(ModbusSpaceToListIndex(space), listIndex[space]);
    EXPECT_EQ(ModbusSpaceToListIndex(-1), -1);
    EXPECT_EQ(ModbusSpaceDescriptions(),
              (QStringList{QStringLiteral("1-9999 = Output Coils"), QStringLiteral("10001-19999 = Input Bits"),
                           QStringLiteral("30001-39999 = Input Registers"),
                           QStringLiteral("40001-49999 = Output Registers")}));
    EXPECT_EQ(ModbusSpaceNames(), (QStringList{QStringLiteral("Output Coils"), QStringLiteral("Input Bits"),
                                               QStringLiteral("Input Registers"), QStringLiteral("Output Registers")}));
    EXPECT_EQ(ModbusSpaceRanges(),
              (TIntRangeArray{{1, 9999, 1}, {10001, 19999, 10001}, {30001, 39999, 30001}, {40001, 49999, 40001}}));
    // Takes a space number, not a list place: 2 gives the range from 20001, while place 2 in
    // ModbusSpaceRanges() starts at 30001.
    EXPECT_EQ(ModbusSpaceRange(2), (TIntRange{20001, 29999, 20001}));
}

// ---------------------------------------------------------------------------

TEST(AppStrings, GroupsInTheirOrder)
{
    const QList<const QString*>& all = AppStringsInOrder();
    // Stops the test on a wrong size, because entries up to 109 are indexed directly further down.
    // Adding or removing a text shifts the position of those after it, so the numbers below have
    // to move with it.
    ASSERT_EQ(all.size(), 218);
    const TAppStrings& s = AppStrings();
    // First and last text of a few groups, by their place in the whole list.
    EXPECT_EQ(AppStringAt(0), QStringLiteral("Please Select ..."));
    EXPECT_EQ(AppStringAt(2), QString());
    EXPECT_EQ(AppStringAt(6), QStringLiteral("ON"));
    EXPECT_EQ(AppStringAt(17), QStringLiteral("Write"));
    EXPECT_EQ(AppStringAt(22), QStringLiteral(" Float"));
    EXPECT_EQ(AppStringAt(48), QStringLiteral("Alarm Msg Buff Latch"));
    // Compared with the named member rather than a literal, which ties the position to the
    // structure.
    EXPECT_EQ(AppStringAt(66), s.RBXQuestions.ReplaceWithModule);
    EXPECT_EQ(AppStringAt(217), QStringLiteral("Invalid Value - "));
    // One past the end and -1 both give an empty string instead of an error.
    EXPECT_EQ(AppStringAt(218), QString());
    EXPECT_EQ(AppStringAt(-1), QString());

    // Entries 80..109 are the mapping table's column captions.
    const char* mappingColumns[] = {"#",
                                    "Type",
                                    "Enabled",
                                    "Name",
                                    "Destination",
                                    "Ack",
                                    "Inv",
                                    "Update Time",
                                    "Update Offset",
                                    "Response Timeout",
                                    "COS Delay",
                                    "COS Enabled",
                                    "COS Resets Update Timer",
                                    "Force Reg",
                                    "Fail Reg",
                                    "First Local Reg",
                                    "First Remote Reg",
                                    "Reg Count",
                                    "Rept1",
                                    "Rept2",
                                    "Rept3",
                                    "Rept4",
                                    "Rept5",
                                    "Local Reg",
                                    "Remot Reg",
                                    "V1Reg",
                                    "V2Reg",
                                    "Source IO",
                                    "Destination",
                                    "Source"};
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(AppStringAt(80 + i), QLatin1String(mappingColumns[i])) << i;
    // Compares addresses, not texts: the flat list points at the members of the shared structure.
    // Text alone could not tell all captions apart, since "Destination" stands at both 84 and 108.
    EXPECT_EQ(&s.MappingColumns.Number, all[80]);
    EXPECT_EQ(&s.MappingColumns.Source, all[109]);
}

TEST(AppStrings, NamedTextsAsTheViewsUseThem)
{
    const TAppStrings& s = AppStrings();
    // Members of the same name in different groups can hold different texts; here only the space
    // differs, so one cannot stand in for the other.
    EXPECT_EQ(s.NetworkColumns.RadioIP, QStringLiteral("RadioIP"));
    EXPECT_EQ(s.DestinationKinds.RadioIP, QStringLiteral("Radio IP"));
    EXPECT_EQ(s.RBXColumns.RBXAddress, QStringLiteral("RBX Address"));
    EXPECT_EQ(s.IOGroups.Setpoints, QStringLiteral("Setpoints"));
    // These three arrays are indexed by group number.
    EXPECT_EQ(s.IOAddressGroupNames[3], QStringLiteral("Analogue Inputs (32 Bit)"));
    EXPECT_EQ(s.IOAddressGroupShortNames[7], QStringLiteral("Gen Analogue O/P (Floating Point)"));
    EXPECT_EQ(s.IOAddressGroupDescriptions[1], QStringLiteral("Input bits, signals bits storage"));
    EXPECT_EQ(s.IOAddressGroupDescriptions[8], QString());
    EXPECT_EQ(s.ModbusTCPColumns.ResponseTimeout, QStringLiteral("Response Timeout (ms)"));
    EXPECT_EQ(s.CommsMonitor.LogToFileStart, QStringLiteral("Log to File Start."));
    EXPECT_EQ(s.Thermocouple.TypeJ, QStringLiteral("Type J"));
}

TEST(AppStrings, CommandNamesAndChangeLines)
{
    const QStringList& names = ModbusCommandNames();
    // Must hold before names[5] is read. The index is the command number, not the Modbus function
    // code in the text: index 2 carries code 03 and index 5 code 16.
    ASSERT_EQ(names.size(), 6);
    EXPECT_EQ(names[2], QStringLiteral("03: Read Registers"));
    EXPECT_EQ(names[5], QStringLiteral("16: Write Registers"));
    // Filling twice does not add to the list.
    MakeModbusCommandNames();
    EXPECT_EQ(ModbusCommandNames().size(), 6);

    // A C string, so its contents are compared and not its address.
    EXPECT_STREQ(ChangeLineFormat, "%-20s %-20s => %s");
    // Both fields are left-aligned and padded to at least 20 characters: "Address" gets 13 spaces
    // and "5" gets 19, each followed by one separating space. An empty value still takes its 20
    // spaces, while a label of 22 characters pushes the rest to the right.
    EXPECT_EQ(FormatChangeLine(QStringLiteral("Address"), QStringLiteral("5"), QStringLiteral("7")),
              QStringLiteral("Address              5                    => 7"));
    // Longer texts are not cut.
    EXPECT_EQ(FormatChangeLine(QString(22, u'L'), QString(), QStringLiteral("x")),
              QString(22, u'L') + QStringLiteral(" ") + QString(20, u' ') + QStringLiteral(" => x"));
}

} // namespace
