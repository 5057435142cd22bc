// The 360 family's libraries (T360_K, T360_2) through the real Wirelane to
// simulated K and 360-2 units.
#include "common/TestSupport.h"
#include "drivers/DriverHarness.h"

#include <QTemporaryDir>

using tarvix::peers::TLegacyUnitSimulator;
using namespace tarvix::test;
using TMapping = TDriverLibrary::TMapping;

namespace {

constexpr int Port = 63;
// These codes belong to the update times. Mappings number their sources differently: 16 is
// SETPOINT here but PINCOUNTHI in a mapping, and AIN is 5 here but 12 there.
constexpr int DIN = 1, DINOFF = 2, AIN = 5, PINCOUNT = 7, SETPOINT = 16, SETPOINTOFF = 17;
constexpr int IO = 3;

// The three lines a K unit identifies itself with. The two sets differ in the firmware version,
// which decides the calibration: 30.00 for 1.3 and 28.00 for 1.2.
const std::vector<std::string> Revision13 = {"KAVRO 720U-K V", "Firmware: V1.3", "Hardware: V2.0"};
const std::vector<std::string> Revision12 = {"KAVRO 720U-K V", "Firmware: V1.2", "Hardware: V2.0"};

// An I/O mapping.
TMapping Mapping(int code, int number, int field, const std::string& destination, bool invert = false,
                 std::array<std::string, 5> repeaters = {"-1", "-1", "-1", "-1", "-1"})
{
    return MakeMapping(IO, code, number, field, destination, invert, repeaters);
}

// The span of the calibration the library holds: the maximum of a volt
// set point conversion.
std::string CalibrationSpan(TDriverLibrary& library)
{
    // Element 1 of the returned texts is the maximum. It reflects the calibration held at the
    // moment of the call.
    return library.NumberedConversion("GetSensitivityValue", "10", 4)[1];
}

class T360Unit : public ::testing::Test
{
protected:
    TLegacyUnitSimulator& Unit() { return Line.Unit; }
    // A register address names a whole word here, so neighbours differ by 1 and not by 2 as in the
    // 240 memory.
    std::uint16_t Word(unsigned reg) { return Unit().Word('E', reg); }
    TUnitOnPort Line{Port};
};

TEST_F(T360Unit, KLogOnTakesTheModelAndTheCalibrationFromTheRevision)
{
    TDriverLibrary library("T360_K");
    Unit().ActAsKUnit(Revision13);
    ASSERT_TRUE(library.Open(Port));
    std::int32_t unitType = 0;
    ASSERT_TRUE(library.LogOn(unitType));
    EXPECT_EQ(unitType, 6);
    EXPECT_EQ(library.ErrorCode(), 0);
    EXPECT_EQ(CalibrationSpan(library), "30.00");

    // The second log on uses the port that is still open and has to replace the calibration left
    // by the first.
    Unit().ActAsKUnit(Revision12);
    ASSERT_TRUE(library.LogOn(unitType));
    EXPECT_EQ(CalibrationSpan(library), "28.00");
    // Set point 2 in volts follows the calibration: 10 V of 0.1..28 V.
    ASSERT_TRUE(library.Fn<TDriverProgramSetpoint>("ProgramSetpoint")(In("10"), In("20"), 2));
    EXPECT_EQ(Word(0x38), 0x2000 + 20480);

    // The calibration stands at 28.00 before this log on, so 30.00 shows that a type 7 unit sets
    // it anew, even with no line that starts with Firmware.
    Unit().ActAsKUnit({"KAVRO 730U-K V1.4", "Build 3", "x"});
    ASSERT_TRUE(library.LogOn(unitType));
    EXPECT_EQ(unitType, 7);
    EXPECT_EQ(CalibrationSpan(library), "30.00");

    // Two lines in place of three: the log on fails with code 2 and sets unitType, still 7 from
    // the log on before, to 0.
    Unit().ActAsKUnit({"KAVRO 720U-K V", "Firmware: V1.3"});
    EXPECT_FALSE(library.LogOn(unitType));
    EXPECT_EQ(library.ErrorCode(), 2);
    EXPECT_EQ(unitType, 0);
}

// The firmware line is found in any letter case, also under a locale whose
// capital I lower-cases to a dotless i: a version 1.3 unit gets the new
// calibration (a line not found leaves no version and the old one).
TEST_F(T360Unit, KFirmwareLineIsFoundInAnyLetterCaseUnderATurkishLocale)
{
    TScopedLocale turkish("tr_TR.UTF-8");
    // Without the locale no dotless i would arise and the loop would show nothing about it, so the
    // test is skipped.
    if (!turkish.Active())
        GTEST_SKIP() << "the locale tr_TR.UTF-8 is not installed (tools/install-deps.sh installs it)";
    TDriverLibrary library("T360_K");
    ASSERT_TRUE(library.Open(Port));
    for (const char* line : {"FIRMWARE: V1.3", "Firmware: V1.3", "fIrMwArE: V1.3"}) {
        SCOPED_TRACE(line);
        Unit().ActAsKUnit({"KAVRO 720U-K V", line, "HARDWARE: V2.0"});
        std::int32_t unitType = 0;
        ASSERT_TRUE(library.LogOn(unitType));
        EXPECT_EQ(unitType, 6);
        EXPECT_EQ(CalibrationSpan(library), "30.00");
    }
}

TEST_F(T360Unit, TheKCalibrationGoesBackWhenThePortClosesOrTheLibraryIsLoadedAgain)
{
    Unit().ActAsKUnit(Revision12);
    {
        TDriverLibrary library("T360_K");
        ASSERT_TRUE(library.Open(Port));
        ASSERT_TRUE(library.LogOn());
        EXPECT_EQ(CalibrationSpan(library), "28.00");
        library.Close();
        EXPECT_EQ(CalibrationSpan(library), "30.00");
        // Logs on again so that the library leaves the scope holding 28.00. Otherwise the 30.00
        // seen after loading could be what Close had left.
        ASSERT_TRUE(library.Open(Port));
        ASSERT_TRUE(library.LogOn());
    }
    TDriverLibrary again("T360_K");
    EXPECT_EQ(CalibrationSpan(again), "30.00");
}

TEST(T360Library, WithoutWirelaneOrPortTheOpenFails)
{
    QTemporaryDir empty;
    for (const char* name : {"T360_K", "T360_2"}) {
        SCOPED_TRACE(name);
        TDriverLibrary library(name);
        // The first Open looks for Wirelane in an empty directory, the second finds it but not the
        // port. Both leave the code at -1.
        EXPECT_FALSE(library.Open(Port, empty.path().toStdString() + "/"));
        EXPECT_EQ(library.ErrorCode(), -1);
        EXPECT_FALSE(library.Open(99)); // no such port
        EXPECT_EQ(library.ErrorCode(), -1);
    }
}

TEST_F(T360Unit, KTimesSetPointsDividersAndSecurity)
{
    TDriverLibrary library("T360_K");
    Unit().ActAsKUnit(Revision13);
    ASSERT_TRUE(library.Open(Port));
    ASSERT_TRUE(library.LogOn());

    // 1 day 2:03:04 is 93784 seconds. The register counts tens of seconds, so 9378 is stored and
    // the last 4 seconds are lost.
    EXPECT_TRUE(library.ProgramUpdateTime("1:2:3:4", DIN, 1));
    EXPECT_EQ(Word(0x20), 9378);
    // 8 days would be 69120 tens of seconds, more than a word holds, so the value stops at FFFF.
    // That reads back as 655350 seconds, or 7 days 14:02:30.
    EXPECT_TRUE(library.ProgramUpdateTime("8:0:0:0", SETPOINTOFF, 2));
    EXPECT_EQ(Word(0x35), 0xFFFF);
    std::string time;
    EXPECT_TRUE(library.ReadUpdateTime(time, SETPOINTOFF, 2));
    EXPECT_EQ(time, "07:14:02:30");
    // A source code without an update time gives error 10; below, a reply that is not a number
    // gives 12.
    EXPECT_FALSE(library.ProgramUpdateTime("0:0:1:0", 4, 1));
    EXPECT_EQ(library.ErrorCode(), 10);
    Unit().SetReadReply('E', 0x20, "garbled");
    EXPECT_FALSE(library.ReadUpdateTime(time, DIN, 1));
    EXPECT_EQ(library.ErrorCode(), 12);

    // 50 is stored as 8000 hex, half of 65536.
    ASSERT_TRUE(library.Fn<TDriverProgramSetpoint>("ProgramSetpoint")(In("50"), In("60"), 1));
    EXPECT_EQ(Word(0x0D), 0x8000);
    TOut low, high;
    ASSERT_TRUE(library.Fn<TDriverReadSetpoint>("ReadSetpoint")(&low.Text, low.Capacity, &high.Text, high.Capacity, 1));
    EXPECT_EQ(low.Str(), "50.00");
    EXPECT_EQ(high.Str(), "60.00");

    const auto programDividers = library.Fn<TDriverProgramNumbered>("ProgramDividers");
    EXPECT_TRUE(programDividers(In("3"), 4));
    EXPECT_TRUE(programDividers(In("5"), 2));
    // A divider is stored less one, two to a register: 3 for number 4 puts 02 in the high byte, 5
    // for number 2 puts 04 in the low byte. The second write has to keep the byte of the first.
    EXPECT_EQ(Word(0x1B), 0x0204);
    TOut divider;
    EXPECT_TRUE(library.Fn<TDriverReadNumbered>("ReadDividers")(&divider.Text, divider.Capacity, 4));
    EXPECT_EQ(divider.Str(), "3");

    // The words are split high byte first, one byte to a register: 0102 puts 1 in 80 and 2 in 81,
    // and the 09 of the fifth word goes to 88.
    const std::uint16_t words[5] = {0x0102, 0x0304, 0x0506, 0x0708, 0x090A};
    EXPECT_TRUE(library.Fn<TDriverProgramSecurity>("ProgramSecurity")(words));
    for (unsigned k = 0; k < 9; ++k)
        EXPECT_EQ(Word(0x80 + k), k + 1);
    EXPECT_EQ(Word(0x89), 0) << "the fifth word's low byte is not sent";
    EXPECT_EQ(library.Fn<TDriverReadSecurity>("ReadSecurity")(), 9);

    const auto programSensitivity = library.Fn<TDriverProgramSensitivity>("ProgramSensitivity");
    EXPECT_TRUE(programSensitivity(In("10"), 3, 1));
    // 3277 is a tenth of 32768, rounded up from 3276.8.
    EXPECT_EQ(Word(0x16), 3277) << "analogue sensitivity: one register for any number";
}

TEST_F(T360Unit, KTimersAndPulsedMode)
{
    TDriverLibrary library("T360_K");
    Unit().ActAsKUnit(Revision13);
    ASSERT_TRUE(library.Open(Port));
    ASSERT_TRUE(library.LogOn());
    // The list is stored in halves, two values to a register with the earlier one in the low byte:
    // 1 and 2 become 02 and 04, so 3A is 0402. The empty third entry becomes 01, which is 0.50,
    // and 127.5 becomes FF, so 3B is FF01. An empty list reads back as four times 0.50.
    ASSERT_TRUE(library.Fn<TDriverProgramPulsedMode360>("ProgramPulsedMode360")(1, 1, 0, In("3"), In("1;2;;127.5"),
                                                                                In(""), In("100.25"), In("3")));
    EXPECT_EQ(Word(0x3A), 0x0402);
    EXPECT_EQ(Word(0x3B), 0xFF01);
    EXPECT_EQ(Word(0x3C), 0x0101);
    EXPECT_EQ(Word(0x08), 6);
    EXPECT_EQ(Word(0x09), 200); // 200.5 rounds to the even 200
    // The flags start at 1 and the first text at "keep" to show what the read writes: it clears
    // the flags, though two were programmed as 1, and leaves that text alone.
    TDriverBool fast = 1, shaft = 1, third = 1;
    std::array<TOut, 5> out = {TOut("keep"), TOut(), TOut(), TOut(), TOut()};
    ASSERT_TRUE(library.Fn<TDriverReadPulsedMode360>("ReadPulsedMode360")(
        &fast, &shaft, &third, &out[0].Text, out[0].Capacity, &out[1].Text, out[1].Capacity, &out[2].Text,
        out[2].Capacity, &out[3].Text, out[3].Capacity, &out[4].Text, out[4].Capacity));
    EXPECT_EQ(fast + shaft + third, 0);
    EXPECT_EQ(out[0].Str(), "keep");
    EXPECT_EQ(out[1].Str(), "1.00;2.00;0.50;127.50;");
    EXPECT_EQ(out[2].Str(), "0.50;0.50;0.50;0.50;");
    // 100.25 was stored as 200 halves, so the quarter is gone.
    EXPECT_EQ(out[3].Str(), "100.00");
    EXPECT_EQ(out[4].Str(), "3.00");

    // Counts convert on the open object.
    EXPECT_EQ(library.Conversion("GetPulsedCountValue", "12.5"), (std::array<std::string, 3>{"12", "32000", "1"}));
}

TEST_F(T360Unit, KMappingMemory)
{
    TDriverLibrary library("T360_K");
    Unit().ActAsKUnit(Revision13);
    ASSERT_TRUE(library.Open(Port));
    ASSERT_TRUE(library.LogOn());
    const std::vector<TMapping> mappings = {
        Mapping(DIN, 2, 5, "9", true, {"7", "12", "-1", "-1", "-1"}), Mapping(16, 3, 0, "100"), // PINCOUNTHI 3
        Mapping(12, 1, 1, "3"),                                                                 // AIN
    };
    ASSERT_TRUE(library.ProgramMappings(mappings));
    // A record is its repeaters, the destination, then a word for source and output: 8007, 800C,
    // 8009 and 4105 fill 40 to 43. The other two records have no repeaters and take two words
    // each, so the marker lands at 48.
    EXPECT_EQ(Word(0x40), 0x8007);
    EXPECT_EQ(Word(0x41), 0x800C);
    EXPECT_EQ(Word(0x42), 0x8009);
    EXPECT_EQ(Word(0x43), 0x4105);
    EXPECT_EQ(Word(0x48), 0xFFFF);
    // One bit for each channel in use, over two registers: bits 1 and 13 make 2002 in 0A, and
    // channel 18 is bit 2 of 0B.
    EXPECT_EQ(Word(0x0A), 0x2002); // channels 1 and 13
    EXPECT_EQ(Word(0x0B), 0x0004); // channel 18
    std::vector<TMapping> read;
    ASSERT_TRUE(library.ReadAllMappings(read));
    EXPECT_EQ(read, mappings);

    // Room: 29 one-hop mappings bring the pointer to 7A, where one with two
    // repeaters still fits; at 7B it does not.
    const TMapping two = Mapping(DIN, 1, 0, "5", false, {"1", "2", "-1", "-1", "-1"});
    ASSERT_TRUE(library.Call("StartProgrammingMapping"));
    // 29 records of two words lead from 40 to 7A, and the next one fills 7A to 7D.
    for (int i = 0; i < 29; ++i)
        ASSERT_TRUE(library.ProgramMapping(Mapping(DIN, 1, 0, "5")));
    EXPECT_TRUE(library.ProgramMapping(two));
    ASSERT_TRUE(library.Call("StartProgrammingMapping"));
    // 28 records lead to 78 and the one with a repeater adds three words, giving 7B. Four more
    // would reach 7E, which is refused.
    for (int i = 0; i < 28; ++i)
        ASSERT_TRUE(library.ProgramMapping(Mapping(DIN, 1, 0, "5")));
    ASSERT_TRUE(library.ProgramMapping(Mapping(DIN, 1, 0, "5", false, {"1", "-1", "-1", "-1", "-1"})));
    EXPECT_FALSE(library.ProgramMapping(two));
    EXPECT_EQ(library.ErrorCode(), 93);

    // A kind this library cannot store is refused and takes no room.
    ASSERT_TRUE(library.Call("StartProgrammingMapping"));
    TMapping startup = Mapping(DIN, 1, 0, "5");
    startup.Kind = 2;
    EXPECT_FALSE(library.ProgramMapping(startup));
    EXPECT_EQ(library.ErrorCode(), 91);
    // Landing at 40 shows that the refused mapping did not move the pointer.
    ASSERT_TRUE(library.ProgramMapping(Mapping(DIN, 1, 0, "6")));
    EXPECT_EQ(Word(0x40), 0x8006);

    // An empty memory ends at once.
    ASSERT_TRUE(library.Call("ClearMappings"));
    ASSERT_TRUE(library.ReadAllMappings(read));
    EXPECT_TRUE(read.empty());
}

// Adds a 360-2 unit whose library is opened and logged on before the test body; a failed ASSERT in
// SetUp keeps the body from running. Library belongs to the derived class, so it is destroyed
// before the unit in Line.
class T3602Unit : public T360Unit
{
protected:
    void SetUp() override
    {
        Unit().ActAs3602Unit();
        ASSERT_TRUE(Library.Open(Port));
        std::int32_t unitType = 0;
        ASSERT_TRUE(Library.LogOn(unitType)) << "the unit listens at 4800 baud only";
        EXPECT_EQ(unitType, 5);
    }
    TDriverLibrary Library{"T360_2"};
};

TEST_F(T3602Unit, TimeCodesShareTheirRegisters)
{
    // The update time has the high byte and the off time the low byte: 15 for ten minutes, 03 for
    // thirty seconds. The word is sent when the off time arrives, so DIN has to be programmed
    // before DINOFF.
    EXPECT_TRUE(Library.ProgramUpdateTime("0:0:10:0", DIN, 1));
    EXPECT_EQ(Word(0x24), 0) << "the update time waits for its off time";
    EXPECT_TRUE(Library.ProgramUpdateTime("0:0:0:30", DINOFF, 1));
    EXPECT_EQ(Word(0x24), 0x1503);
    // The cache entry for number 2 supplies its preset here, the code 15 of ten minutes.
    EXPECT_TRUE(Library.ProgramUpdateTime("0:0:0:30", DINOFF, 2)); // without its update time
    EXPECT_EQ(Word(0x25), 0x1503);
    // A single time is given for AIN, and its code 85 for two hours fills both bytes.
    EXPECT_TRUE(Library.ProgramUpdateTime("0:2:0:0", AIN, 1));
    EXPECT_EQ(Word(0x2C), 0x8585);
    EXPECT_TRUE(Library.ProgramUpdateTime("0:0:1:0", SETPOINT, 1));
    EXPECT_TRUE(Library.ProgramUpdateTime("0:0:2:0", SETPOINTOFF, 1));
    EXPECT_EQ(Word(0x2E), 0x060D);

    std::string time;
    // An off time is answered from the cache, not from the unit. Reading DIN 3 fetches 8403 and
    // refreshes both halves, 84 for an hour and 03 for thirty seconds, so DIN has to be read first
    // to get the unit's off time.
    EXPECT_TRUE(Library.ReadUpdateTime(time, DINOFF, 3));
    EXPECT_EQ(time, "00:00:10:00") << "from the preset cache";
    Unit().SetWord('E', 0x26, 0x8403);
    EXPECT_TRUE(Library.ReadUpdateTime(time, DIN, 3));
    EXPECT_EQ(time, "00:01:00:00");
    EXPECT_TRUE(Library.ReadUpdateTime(time, DINOFF, 3));
    EXPECT_EQ(time, "00:00:00:30");
    EXPECT_FALSE(Library.ProgramUpdateTime("0:0:1:0", PINCOUNT + 100, 1));
    EXPECT_EQ(Library.ErrorCode(), 10);
    EXPECT_FALSE(Library.ProgramUpdateTime("0:0:1:0", DIN, 40)) << "no cache entry that far";

    // The texts are the value, its maximum and its minimum. 9 days are cut to the maximum of 5
    // days 4 hours.
    EXPECT_EQ(Library.UpdateTimeValue("0:1:29:0", DIN),
              (std::array<std::string, 3>{"00:01:29:00", "05:04:00:00", "00:00:00:00"}));
    EXPECT_EQ(Library.UpdateTimeValue("9:0:0:0", DIN)[0], "05:04:00:00");
}

TEST_F(T3602Unit, SetPointPulsedModeAndAbsentOperations)
{
    ASSERT_TRUE(Library.Fn<TDriverProgramSetpoint>("ProgramSetpoint")(In("80"), In("20"), 1));
    EXPECT_EQ(Word(0x38), 0x6666);
    EXPECT_EQ(Word(0x39), 0x999A);
    ASSERT_TRUE(Library.Fn<TDriverProgramPulsedMode360>("ProgramPulsedMode360")(1, 1, 0, In("9"), In("1.5"), In("2"),
                                                                                In("300"), In("4")));
    EXPECT_EQ(Word(0x3A), 0x5005);
    // Two timers share this register in halves: 1.5 gives 03 in the low byte, 2 gives 04 in the
    // high byte. The 4 in 3F is doubled too, while the 300 in 3E is stored as it is.
    EXPECT_EQ(Word(0x35), 0x0403);
    EXPECT_EQ(Word(0x3F), 8);
    EXPECT_EQ(Word(0x3E), 300);
    Unit().RefuseRegister('E', 0x3A);
    EXPECT_FALSE(Library.Fn<TDriverProgramPulsedMode360>("ProgramPulsedMode360")(1, 1, 0, In("9"), In("1.5"), In("2"),
                                                                                 In("300"), In("4")));
    EXPECT_EQ(Library.ErrorCode(), 43) << "the mode word counts as much as the timers";

    TOut rate;
    // An operation can be absent in two ways: this one can be called but fails with code 30, while
    // ProgramSecurity and ReadAll are not found, so a caller has to test the result of Find before
    // using it.
    EXPECT_FALSE(Library.Fn<TDriverReadNumbered>("ReadPulsedInputRate")(&rate.Text, rate.Capacity, 1));
    EXPECT_EQ(Library.ErrorCode(), 30);
    EXPECT_EQ(Library.Find("ProgramSecurity"), nullptr);
    EXPECT_EQ(Library.Find("ReadAll"), nullptr);
}

TEST_F(T3602Unit, MappingMemory)
{
    const std::vector<TMapping> mappings = {
        Mapping(DIN, 4, 7, "9", true, {"7", "12", "3", "4", "5"}), Mapping(4, 2, 0, "100"), // PINCOUNT 2
        Mapping(6, 1, 1, "3"),                                                              // SETPOINT
        Mapping(10, 1, 2, "127"),                                                           // LOWVOLTS
    };
    ASSERT_TRUE(Library.ProgramMappings(mappings));
    // The memory starts at 02, and destination and source share one word here, unlike in the K
    // unit. Five repeaters and that word fill 02 to 07.
    EXPECT_EQ(Word(0x02), 0x0087);
    EXPECT_EQ(Word(0x07), 0x9F09);
    EXPECT_EQ(Word(0x3D), 0x0628); // channels 3, 5, 9, 10
    std::vector<TMapping> read;
    ASSERT_TRUE(Library.ReadAllMappings(read));
    EXPECT_EQ(read, mappings);

    const TMapping five = Mapping(DIN, 1, 0, "5", false, {"1", "2", "3", "4", "5"});
    ASSERT_TRUE(Library.Call("StartProgrammingMapping"));
    // 24 records of one word lead from 02 to 1A, where six words still fit. After 25 they would
    // run from 1B to 20 and are refused.
    for (int i = 0; i < 24; ++i)
        ASSERT_TRUE(Library.ProgramMapping(Mapping(DIN, 1, 0, "5")));
    EXPECT_TRUE(Library.ProgramMapping(five)); // 1A..1F
    ASSERT_TRUE(Library.Call("StartProgrammingMapping"));
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(Library.ProgramMapping(Mapping(DIN, 1, 0, "5")));
    EXPECT_FALSE(Library.ProgramMapping(five));
    EXPECT_EQ(Library.ErrorCode(), 93);

    // Puts the pointer back to 02, so that the refusal is due to the source, code 91, and not to
    // lack of room, code 93.
    ASSERT_TRUE(Library.Call("StartProgrammingMapping"));
    EXPECT_FALSE(Library.ProgramMapping(Mapping(2, 1, 0, "5"))); // DINOFF has no channel here
    EXPECT_EQ(Library.ErrorCode(), 91);
}

TEST_F(T360Unit, TheKLibraryDoesNotReachA3602Unit)
{
    Unit().ActAs3602Unit();
    TDriverLibrary library("T360_K");
    ASSERT_TRUE(library.Open(Port));
    // Open succeeds with the wrong model attached. The mismatch shows at the log on, with code 1
    // and not the 2 of an incomplete identification.
    EXPECT_FALSE(library.LogOn());
    EXPECT_EQ(library.ErrorCode(), 1);
}

TEST_F(T360Unit, RawAccessPassesTheTextsThrough)
{
    TDriverLibrary library("T360_K");
    Unit().ActAsKUnit(Revision13);
    Unit().SetNumber('F', 0x12, "12.5");
    ASSERT_TRUE(library.Open(Port));
    // No log on comes first. The caller supplies address, value and command as texts; the first
    // two are hex, so 0010 is stored as 10 hex and read back with its leading zeros.
    EXPECT_TRUE(library.Fn<TDriverWriteRegister>("WriteInt")(In("FF"), In("0010"), In("WE")));
    EXPECT_EQ(Word(0xFF), 0x10);
    TOut reply;
    EXPECT_TRUE(library.Fn<TDriverReadRegister>("ReadInt")(In("FF"), &reply.Text, reply.Capacity, In("RE")));
    EXPECT_EQ(reply.Str(), "0010");
    EXPECT_TRUE(library.Fn<TDriverReadRegister>("ReadFloat")(In("12"), &reply.Text, reply.Capacity, In("RF")));
    EXPECT_EQ(reply.Str(), "12.5");
    EXPECT_TRUE(library.Fn<TDriverRead>("Read")(In("rv"), In("rv"), &reply.Text, reply.Capacity));
    EXPECT_TRUE(library.Fn<TDriverWrite>("Write")(In("OZ"), In("")));
    EXPECT_EQ(library.ErrorCode(), 0) << "raw access leaves the error code alone";
}

} // namespace
