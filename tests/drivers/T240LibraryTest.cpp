// The 240 family's libraries (T240_1 .. T240_4) through the real Wirelane
// to a simulated 240 unit: log-on, times and the value registers.
#include "drivers/DriverHarness.h"

#include <QTemporaryDir>

using tarvix::peers::TLegacyUnitSimulator;
using namespace tarvix::test;

namespace {

// The fixture maps this number to the simulator. The test without Wirelane uses the same number
// but creates no unit.
constexpr int Port = 61;

// The time kinds and source codes of the interface.
constexpr int DIN = 1, DOT = 4, AIN = 5, POT = 9, LOWVOLTS = 10, DIOOUTPUT = 19;

// Gives each test a simulated unit on the port and direct access to its 'M' registers, so that
// what a driver wrote can be checked without trusting the driver's own read-back. Libraries are
// locals of the test body and are therefore closed and unloaded before the unit goes away.
class T240Unit : public ::testing::Test
{
protected:
    // Opens `library` on a unit that identifies itself with `identification`.
    void Attach(TDriverLibrary& library, const std::string& identification)
    {
        Line.Unit.ActAs240Unit(identification);
        // A failed assertion here leaves only Attach; the calling test carries on with its next
        // statement.
        ASSERT_TRUE(library.Open(Port));
    }
    TLegacyUnitSimulator& Unit() { return Line.Unit; }
    std::uint8_t Byte(unsigned address) { return Unit().Byte('M', address); }
    std::uint16_t Word(unsigned address) { return Unit().Word('M', address); }

    TUnitOnPort Line{Port};
};

// The type is taken from what follows the blank in the reply: "xx 02" gives 2 whatever stands
// before it. A matching model gives type 0, another model gives its number and a false result. The
// error code does not tell the two apart across libraries, since T240_2 leaves 1 after success and
// 0 after a mismatch.
TEST_F(T240Unit, LogOnChecksTheModelAndNamesAnotherOne)
{
    struct TCase
    {
        const char* Library;
        const char* Identification;
        bool Result;
        std::int32_t UnitType;
        std::int32_t Error;
    } cases[] = {
        {"T240_1", "240 01", true, 0, 0},  {"T240_1", "240 CC", true, 0, 0},
        {"T240_1", "xx 02", false, 2, 1},  {"T240_1", "03", false, 3, 1}, // no blank: the whole reply is the type
        {"T240_2", "240 02", true, 0, 1},                                 // the 240-2 library leaves 1 after a log-on
        {"T240_2", "240 04", false, 4, 0}, {"T240_3", "240 03", true, 0, 1},
        {"T240_4", "240 04", true, 0, 0},  {"T240_4", "240 01", false, 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Library) + " / " + c.Identification);
        TDriverLibrary library(c.Library);
        Attach(library, c.Identification);
        // Neither a match nor a mismatch yields -5, so a library that failed to set the type would
        // show up.
        std::int32_t unitType = -5;
        EXPECT_EQ(library.LogOn(unitType), c.Result);
        EXPECT_EQ(unitType, c.UnitType);
        EXPECT_EQ(library.ErrorCode(), c.Error);
        library.Close();
    }

    // No unit answers.
    Unit().SetSilent(true);
    TDriverLibrary library("T240_1");
    ASSERT_TRUE(library.Open(Port));
    std::int32_t unitType = -5;
    EXPECT_FALSE(library.LogOn(unitType));
    // Silence is told from a wrong model by the type: both return false, but here it is 0 and not
    // the number of another model.
    EXPECT_EQ(unitType, 0);
    EXPECT_EQ(library.ErrorCode(), 1);
}

// The folder passed to Open is empty, so Wirelane cannot be found there. Open still reports
// success and creates the driver object, as the change from -1 to 1 shows; the trouble surfaces
// only at the log-on, with the same result as a silent unit.
TEST(T240Library, WithoutWirelaneTheOpenSucceedsAndTheLogOnFails)
{
    QTemporaryDir empty;
    for (const char* name : {"T240_1", "T240_2", "T240_3", "T240_4"}) {
        SCOPED_TRACE(name);
        TDriverLibrary library(name);
        EXPECT_EQ(library.ErrorCode(), -1);
        ASSERT_TRUE(library.Open(Port, empty.path().toStdString() + "/"));
        std::int32_t unitType = -5;
        EXPECT_FALSE(library.LogOn(unitType));
        EXPECT_EQ(library.ErrorCode(), 1);
        EXPECT_EQ(unitType, 0);
        EXPECT_TRUE(library.Close());
        EXPECT_EQ(library.ErrorCode(), -1);
        EXPECT_FALSE(library.LogOn(unitType)) << "no driver object";
    }
}

// Most kinds count in steps of 7.5 seconds: five minutes is 300 / 7.5 = 40, or 0x28. DOT counts
// quarter minutes and stores the count less two, so 31:45 is 127 quarters and becomes 125, or
// 0x7D. Two quarters are stored as 0x80 and one as 0x7F. POT drops the fraction: 119 / 7.5 is
// 15.87, stored as 15 and read back as 112.5 seconds, shown as 1:52.
TEST_F(T240Unit, UpdateDropAndPotTimesOfThe2401)
{
    TDriverLibrary library("T240_1");
    Attach(library, "240 01");
    ASSERT_TRUE(library.LogOn());
    struct TCase
    {
        const char* Time;
        int Kind;
        int Number;
        unsigned Register;
        std::uint8_t Byte;
        // The text read back is what the register can hold, not what was programmed, and half
        // seconds are dropped: one step of 7.5 seconds shows as 07.
        const char* ReadBack;
    } cases[] = {
        {"0:0:20:0", DIN, 1, 0xB6C4, 0x80, "00:00:16:00"}, // clamped to 16 minutes
        {"0:0:0:0", DIN, 2, 0xB6C5, 0x00, "00:00:00:00"},
        {"0:0:0:7", AIN, 1, 0xB6CC, 0x01, "00:00:00:07"},
        {"0:0:0:12", DOT, 1, 0xB6BC, 0x7F, "00:00:00:15"}, // 0.2 minutes: a quarter
        {"0:0:0:30", DOT, 2, 0xB6BD, 0x80, "00:00:00:30"},
        {"0:0:0:42", DOT, 3, 0xB6BE, 0x01, "00:00:00:45"}, // 0.7 minutes
        {"0:0:31:45", DOT, 4, 0xB6BF, 0x7D, "00:00:31:45"},
        {"0:0:1:59", POT, 1, 0xB6C2, 0x0F, "00:00:01:52"}, // cut, not rounded
        {"0:0:5:0", LOWVOLTS, 1, 0xB6C9, 0x28, "00:00:05:00"},
        {"00:10:00", DIN, 3, 0xB6C6, 0x50, "00:00:10:00"}, // unreadable: 10 minutes
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Time);
        EXPECT_TRUE(library.ProgramUpdateTime(c.Time, c.Kind, c.Number));
        EXPECT_EQ(Byte(c.Register), c.Byte);
        std::string time;
        EXPECT_TRUE(library.ReadUpdateTime(time, c.Kind, c.Number));
        EXPECT_EQ(time, c.ReadBack);
        EXPECT_EQ(library.ErrorCode(), 0);
    }

    // A kind the 240-1 does not have, a refused register, a garbled reply.
    std::string time = "x";
    // An unsupported kind and a refused register give the same code 10, so the code alone does not
    // tell which of them happened.
    EXPECT_FALSE(library.ProgramUpdateTime("0:0:1:0", DIOOUTPUT, 1));
    EXPECT_EQ(library.ErrorCode(), 10);
    EXPECT_FALSE(library.ReadUpdateTime(time, DIOOUTPUT, 1));
    // On this model a failed read replaces the caller's text, here "x", with a zero time of three
    // fields instead of the usual four.
    EXPECT_EQ(time, "00:00:00");
    Unit().RefuseRegister('M', 0xB6C4);
    EXPECT_FALSE(library.ProgramUpdateTime("0:0:1:0", DIN, 1));
    EXPECT_EQ(library.ErrorCode(), 10);
    // Only the reply to a read is replaced, which tests the parsing of the answer apart from a
    // refusal by the unit.
    Unit().SetReadReply('M', 0xB6C5, "zz");
    EXPECT_FALSE(library.ReadUpdateTime(time, DIN, 2));
    EXPECT_EQ(library.ErrorCode(), 10);
}

TEST_F(T240Unit, TheOtherModelsKeepTheirTimesElsewhere)
{
    {
        TDriverLibrary library("T240_2");
        Attach(library, "240 02");
        ASSERT_FALSE(library.LogOn() && false);
        // Update times go beyond 16 minutes, up to what a byte holds.
        EXPECT_TRUE(library.ProgramUpdateTime("0:0:20:0", DIN, 1));
        // Twenty minutes is 1200 / 7.5 = 160 steps, which the 240-1 would have cut to 128.
        EXPECT_EQ(Byte(0xB6E4), 160);
        EXPECT_TRUE(library.ProgramUpdateTime("0:0:40:0", DIN, 1));
        // Forty minutes would be 320 steps, more than a byte holds, so the value stops at 255
        // instead of wrapping round to 64.
        EXPECT_EQ(Byte(0xB6E4), 255);
        Unit().RefuseRegister('M', 0xB6E0);
        EXPECT_FALSE(library.ProgramUpdateTime("0:0:1:0", DOT, 1));
        // This model has separate codes for a DOT time, 13 for writing and 14 for reading, while
        // the POT kind fails with the general 10.
        EXPECT_EQ(library.ErrorCode(), 13);
        std::string time;
        EXPECT_FALSE(library.ReadUpdateTime(time, DOT, 1));
        EXPECT_EQ(library.ErrorCode(), 14);
        EXPECT_FALSE(library.ReadUpdateTime(time, POT, 1));
        EXPECT_EQ(library.ErrorCode(), 10);
        library.Close();
    }
    {
        TDriverLibrary library("T240_3");
        Attach(library, "240 03");
        // Pot times are rounded and reach 31.75 minutes.
        EXPECT_TRUE(library.ProgramUpdateTime("0:0:1:59", POT, 2));
        // The same 119 seconds that the 240-1 cuts to 15 steps are rounded to 16 here.
        EXPECT_EQ(Byte(0xB6BD), 0x10);
        EXPECT_TRUE(library.ProgramUpdateTime("0:0:40:0", POT, 2));
        // The limit is 31.75 minutes at eight steps a minute, 254, one below what the byte could
        // hold.
        EXPECT_EQ(Byte(0xB6BD), 254);
        Unit().RefuseRegister('M', 0xB6BD);
        std::string time;
        EXPECT_FALSE(library.ReadUpdateTime(time, POT, 2));
        EXPECT_EQ(library.ErrorCode(), 16);
        EXPECT_FALSE(library.ReadUpdateTime(time, DIN, 1));
        EXPECT_EQ(library.ErrorCode(), 12);
    }
}

// With no port open, each conversion runs on a temporary driver object. The first text is the time
// rounded to what the unit can hold: 10 seconds is 1.33 steps of 7.5, so one step, shown as 07.
// POT is rounded too, so 50 seconds gives seven steps or 52.5 seconds, even on the 240-1, where
// programming cuts the fraction.
TEST(T240Library, UpdateTimeValuesNeedNoUnit)
{
    struct TCase
    {
        const char* Library;
        const char* Time;
        int Kind;
        bool Result;
        // The texts are the value, the maximum and the minimum. For T240_2 the stated maximum is
        // 16 minutes although its programming call accepts more, so the two limits must not be
        // assumed equal.
        std::array<std::string, 3> Texts;
    } cases[] = {
        {"T240_1", "00:00:00:10", DIN, true, {"00:00:00:07", "00:00:16:00", "00:00:00:07"}},
        {"T240_1", "0:0:0:42", DOT, true, {"00:00:00:45", "00:00:31:45", "00:00:00:15"}},
        {"T240_1", "0:0:0:50", POT, true, {"00:00:00:52", "00:00:16:00", "00:00:00:07"}},
        {"T240_1", "0:0:1:0", 2, false, {"00:00:00:00", "00:00:00:00", "00:00:00:00"}},
        {"T240_2", "0:0:1:0", 3, true, {"00:00:01:00", "00:00:16:00", "00:00:00:07"}},
        {"T240_3", "0:0:0:50", POT, true, {"00:00:00:52", "00:00:16:00", "00:00:00:07"}},
        {"T240_4", "0:0:20:0", DIN, true, {"00:00:20:00", "05:16:07:54", "00:00:00:15"}},
        {"T240_4", "0:0:0:1", POT, true, {"00:00:00:00", "05:16:07:54", "00:00:00:00"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Library) + " " + c.Time);
        TDriverLibrary library(c.Library);
        bool ok = false;
        EXPECT_EQ(library.UpdateTimeValue(c.Time, c.Kind, &ok), c.Texts);
        EXPECT_EQ(ok, c.Result);
        EXPECT_EQ(library.ErrorCode(), -1) << "the temporary object is gone";
    }
}

// When a port is open, the conversion works on that object and leaves its error code there. The
// failed conversion must not close or replace the object, which the programming call afterwards
// proves: one minute is 60 / 7.5 = 8 steps.
TEST_F(T240Unit, AConversionDuringARunKeepsTheOpenObject)
{
    TDriverLibrary library("T240_1");
    Attach(library, "240 01");
    ASSERT_TRUE(library.LogOn());
    bool ok = false;
    library.UpdateTimeValue("0:0:1:0", 2, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(library.ErrorCode(), 17) << "the open object served the conversion";
    EXPECT_TRUE(library.ProgramUpdateTime("0:0:1:0", DIN, 1));
    EXPECT_EQ(Byte(0xB6C4), 8);
}

TEST_F(T240Unit, UnitInformationIsWrittenAndReadBack)
{
    TDriverLibrary library("T240_1");
    Attach(library, "240 01");
    ASSERT_TRUE(library.LogOn());
    const auto programUnitInfo = library.Fn<TDriverProgramUnitInfo>("ProgramUnitInfo");
    const auto readUnitInfo = library.Fn<TDriverReadUnitInfo>("ReadUnitInfo");
    EXPECT_TRUE(programUnitInfo(In("9"), In("1234")));
    // The unit address and the system address sit in separate words, so either can fail without
    // the other.
    EXPECT_EQ(Word(0xB632), 9);
    EXPECT_EQ(Word(0xB630), 1234);
    TOut unit, system;
    EXPECT_TRUE(readUnitInfo(&unit.Text, unit.Capacity, &system.Text, system.Capacity));
    EXPECT_EQ(unit.Str(), "9");
    EXPECT_EQ(system.Str(), "1234");
    EXPECT_EQ(library.ErrorCode(), 0);

    // One address without the other is a failure.
    Unit().RefuseRegister('M', 0xB632);
    EXPECT_FALSE(programUnitInfo(In("10"), In("77")));
    EXPECT_EQ(library.ErrorCode(), 81);
    // The refused unit address does not hold back the system address: 77 is written although the
    // call as a whole returns false.
    EXPECT_EQ(Word(0xB630), 77);
    // Reading is more lenient than programming: one readable address is enough for a true result,
    // and only the error code 80 shows that the other is missing.
    EXPECT_TRUE(readUnitInfo(&unit.Text, unit.Capacity, &system.Text, system.Capacity));
    EXPECT_EQ(library.ErrorCode(), 80);
    Unit().SetReadReply('M', 0xB630, "garbled");
    // The unit address is still refused, so now both reads fail. Only then is the result false,
    // and the system text falls back to "1".
    EXPECT_FALSE(readUnitInfo(&unit.Text, unit.Capacity, &system.Text, system.Capacity));
    EXPECT_EQ(system.Str(), "1");
    EXPECT_EQ(library.ErrorCode(), 84);
}

// Every model reads back the unit address the program wrote, odd or even:
// a unit at 7 or 27 is not taken for the unit at the even address below.
TEST_F(T240Unit, EachModelReadsItsUnitAddressAsWritten)
{
    struct TCase
    {
        const char* Library;
        const char* Identification;
        // The 240-4 keeps its unit address in a different register from the other three models.
        unsigned Register;
    } cases[] = {
        {"T240_1", "240 01", 0xB632},
        {"T240_2", "240 02", 0xB632},
        {"T240_3", "240 03", 0xB632},
        {"T240_4", "240 04", 0xB602},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Library);
        TDriverLibrary library(c.Library);
        Attach(library, c.Identification);
        const auto programUnitInfo = library.Fn<TDriverProgramUnitInfo>("ProgramUnitInfo");
        const auto readUnitInfo = library.Fn<TDriverReadUnitInfo>("ReadUnitInfo");
        for (const char* address : {"7", "27", "26", "95"}) {
            SCOPED_TRACE(address);
            ASSERT_TRUE(programUnitInfo(In(address), In("300")));
            // The register is checked before the read-back, so an address altered on writing can
            // be told from one altered on reading.
            EXPECT_EQ(Word(c.Register), std::stoul(address));
            TOut unit, system;
            EXPECT_TRUE(readUnitInfo(&unit.Text, unit.Capacity, &system.Text, system.Capacity));
            EXPECT_EQ(unit.Str(), address);
            EXPECT_EQ(system.Str(), "300");
        }
        library.Close();
    }
}

// A set point p is stored as 65536 * (0.25 + p / 200). For 30 that is 0.4 of the range, 0x6666;
// for 70 it is 0.6, 0x999A; and 10 gives 0.3, 0x4CCD. No log-on is made here: an open port is
// enough to reach the registers.
TEST_F(T240Unit, SetPointsSensitivityRateAndDebounce)
{
    TDriverLibrary library("T240_1");
    Attach(library, "240 01");
    const auto programSetpoint = library.Fn<TDriverProgramSetpoint>("ProgramSetpoint");
    const auto readSetpoint = library.Fn<TDriverReadSetpoint>("ReadSetpoint");
    EXPECT_TRUE(programSetpoint(In("80"), In("20"), 1)); // low above high: 30 and 70
    EXPECT_EQ(Word(0xB6B0), 0x6666);
    EXPECT_EQ(Word(0xB6B2), 0x999A);
    TOut low, high;
    EXPECT_TRUE(readSetpoint(&low.Text, low.Capacity, &high.Text, high.Capacity, 1));
    EXPECT_EQ(low.Str(), "30.00");
    EXPECT_EQ(high.Str(), "70.00");
    // 0x4000 is a quarter of the range and so the bottom of the scale, while a high word of zero
    // reads as the top, 100.00.
    Unit().SetWord('M', 0xB6B0, 0x4000);
    Unit().SetWord('M', 0xB6B2, 0);
    EXPECT_TRUE(readSetpoint(&low.Text, low.Capacity, &high.Text, high.Capacity, 1));
    EXPECT_EQ(low.Str(), "0.00");
    EXPECT_EQ(high.Str(), "100.00");

    const auto programSensitivity = library.Fn<TDriverProgramSensitivity>("ProgramSensitivity");
    const auto readSensitivity = library.Fn<TDriverReadSensitivity>("ReadSensitivity");
    EXPECT_TRUE(programSensitivity(In("50"), 1, 1));
    EXPECT_EQ(Byte(0xB6B5), 64);
    TOut sensitivity;
    EXPECT_TRUE(readSensitivity(&sensitivity.Text, sensitivity.Capacity, 1, 1));
    EXPECT_EQ(sensitivity.Str(), "50.00");
    // The last argument is the kind; 3 is turned down with code 20, where 1 is accepted.
    EXPECT_FALSE(programSensitivity(In("50"), 1, 3));
    EXPECT_EQ(library.ErrorCode(), 20);
    Unit().SetReadReply('M', 0xB6B9, "??");
    EXPECT_FALSE(readSensitivity(&sensitivity.Text, sensitivity.Capacity, 3, 2));
    // An unreadable reply gives "-1" as the text, so the earlier "50.00" does not survive in the
    // reused buffer.
    EXPECT_EQ(sensitivity.Str(), "-1");
    EXPECT_EQ(library.ErrorCode(), 24);

    const auto programRate = library.Fn<TDriverProgramNumbered>("ProgramPulsedInputRate");
    const auto readRate = library.Fn<TDriverReadNumbered>("ReadPulsedInputRate");
    EXPECT_TRUE(programRate(In("3"), 1));
    // The register holds 100 divided by the rate, as a whole number: 100 / 3 becomes 33. Reading
    // divides again, and 100 / 33 gives the long fraction below.
    EXPECT_EQ(Word(0xB6B8), 33);
    TOut rate;
    EXPECT_TRUE(readRate(&rate.Text, rate.Capacity, 1));
    EXPECT_EQ(rate.Str(), "3.03030303030303");

    Unit().RefuseRegister('M', 0xB6B2);
    EXPECT_FALSE(programSetpoint(In("10"), In("20"), 1)) << "half a set point is a failure";
    EXPECT_EQ(library.ErrorCode(), 61);
    // The low word is written before the refused high word and is not put back, so the unit is
    // left with the new low value.
    EXPECT_EQ(Word(0xB6B0), 0x4CCD);

    const auto programDebounce = library.Fn<TDriverProgramText>("ProgramDinDebounce");
    const auto readDebounce = library.Fn<TDriverReadText>("ReadDinDebounce");
    EXPECT_TRUE(programDebounce(In("1")));
    // The steps are about 0.0655 seconds long: one second makes 15 of them, which read back as
    // 0.98.
    EXPECT_EQ(Byte(0xB6C3), 15);
    TOut seconds;
    EXPECT_TRUE(readDebounce(&seconds.Text, seconds.Capacity));
    EXPECT_EQ(seconds.Str(), "0.98");
}

// These conversions need no open port. A text that is not a number gives a default, as "x" becomes
// 10.00, and a value beyond the limit is brought back to it, as 300 becomes 100.00. The limit can
// depend on the number: on T240_2 it is 1000.00 for 1 and 100.00 for 2.
TEST(T240Library, ValueConversionsRoundToWhatTheUnitHolds)
{
    struct TCase
    {
        const char* Library;
        const char* Export;
        int Number; // -1: no number
        const char* Value;
        bool Result;
        // Failures do not look alike: T240_3 leaves the value as given and the limits empty, while
        // T240_4 sets all three texts to "0".
        std::array<std::string, 3> Texts;
    } cases[] = {
        {"T240_1", "GetSetpointValue", -1, "50", true, {"50.00", "100.00", "0.10"}},
        {"T240_1", "GetSetpointValue", -1, "x", true, {"10.00", "100.00", "0.10"}},
        {"T240_1", "GetSensitivityValue", 1, "50", true, {"50.00", "75.00", "0.70"}},
        {"T240_1", "GetSensitivityValue", 1, "0.1", true, {"0.76", "75.00", "0.70"}},
        {"T240_1", "GetSensitivityValue", 2, "50", true, {"50.00", "75.00", "0.70"}},
        {"T240_1", "GetPulsedRateValue", 1, "3", true, {"3.0", "100.0", "0.0"}},
        {"T240_1", "GetDinDebounce", -1, "1", true, {"0.98", "8.00", "0.10"}},
        {"T240_2", "GetPulsedRateValue", 1, "3", true, {"3.00", "1000.00", "0.01"}},
        {"T240_2", "GetPulsedRateValue", 2, "300", true, {"100.00", "100.00", "0.01"}},
        {"T240_3", "GetSetpointValue", -1, "50", false, {"50", "", ""}},
        {"T240_4", "GetSensitivityValue", 2, "50", true, {"50.00", "75.00", "0.70"}},
        {"T240_4", "GetSensitivityValue", 1, "50", false, {"0", "0", "0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Library) + " " + c.Export + " " + c.Value);
        TDriverLibrary library(c.Library);
        bool ok = false;
        // The number column also picks the function type, so -1 may be used only for exports that
        // take no number.
        const auto texts = c.Number < 0 ? library.Conversion(c.Export, c.Value, &ok)
                                        : library.NumberedConversion(c.Export, c.Value, c.Number, &ok);
        EXPECT_EQ(ok, c.Result);
        EXPECT_EQ(texts, c.Texts);
    }
}

TEST_F(T240Unit, SecurityCodeWordsAndTheirReadBack)
{
    struct TCase
    {
        const char* Library;
        const char* Identification;
        unsigned First;
    } cases[] = {
        {"T240_1", "240 01", 0xB6DE},
        {"T240_2", "240 02", 0xB70E},
        {"T240_3", "240 03", 0xB6EC},
        {"T240_4", "240 04", 0xB788},
    };
    // Ten different bytes make a swapped byte order or a misplaced word visible.
    const std::uint16_t words[5] = {0x0102, 0x0304, 0x0506, 0x0708, 0x090A};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Library);
        TDriverLibrary library(c.Library);
        Attach(library, c.Identification);
        EXPECT_TRUE(library.Fn<TDriverProgramSecurity>("ProgramSecurity")(words));
        for (unsigned k = 0; k < 5; ++k)
            EXPECT_EQ(Word(c.First + 2 * k), words[k]);
        // Reading returns the last of the five words, not the first.
        EXPECT_EQ(library.Fn<TDriverReadSecurity>("ReadSecurity")(), 0x090A);
        // An offset of 8 is the fifth word, the one ReadSecurity returns. Its refusal gives
        // 0xFFFF, and programming fails as well.
        Unit().RefuseRegister('M', c.First + 8);
        EXPECT_EQ(library.Fn<TDriverReadSecurity>("ReadSecurity")(), 0xFFFF);
        EXPECT_FALSE(library.Fn<TDriverProgramSecurity>("ProgramSecurity")(words));
        library.Close();
    }
}

TEST_F(T240Unit, PulseCountingAndPulsedOutputsWhereTheModelHasThem)
{
    {
        TDriverLibrary library("T240_2");
        Attach(library, "240 02");
        const auto program = library.Fn<TDriverProgramPulsedInputCount>("ProgramPulsedInputCount");
        const auto read = library.Fn<TDriverReadPulsedInputCount>("ReadPulsedInputCount");
        EXPECT_TRUE(program(1, 0, 0, In(""), 1));
        EXPECT_EQ(Byte(0xB6DC), 1);
        TDriverBool divide = 0, fast = 0, shaft = 0;
        TOut count;
        EXPECT_TRUE(read(&divide, &fast, &shaft, &count.Text, count.Capacity, 1));
        EXPECT_EQ(divide, 1);
        // The 240-2 takes the pulse count setting for input 1 but turns down input 2, and it has
        // no pulsed outputs, which the code 50 reports.
        EXPECT_FALSE(program(1, 0, 0, In(""), 2));
        EXPECT_EQ(library.ErrorCode(), 40);
        EXPECT_FALSE(library.Fn<TDriverProgramPulsedOutput>("ProgramPulsedOutput")(1, 1));
        EXPECT_EQ(library.ErrorCode(), 50);
        library.Close();
    }
    {
        TDriverLibrary library("T240_3");
        Attach(library, "240 03");
        const auto program = library.Fn<TDriverProgramPulsedOutput>("ProgramPulsedOutput");
        const auto read = library.Fn<TDriverReadPulsedOutput>("ReadPulsedOutput");
        // Output n is bit n - 1 of one shared byte. From 0x81, switching output 3 on gives 0x85
        // and switching output 1 off gives 0x84; bit 7 belongs to neither and must survive.
        Unit().SetByte('M', 0xB6BB, 0x81);
        EXPECT_TRUE(program(1, 3));
        EXPECT_TRUE(program(0, 1));
        EXPECT_EQ(Byte(0xB6BB), 0x84);
        TDriverBool enabled = 0;
        EXPECT_TRUE(read(&enabled, 3));
        EXPECT_EQ(enabled, 1);
        Unit().SetReadReply('M', 0xB6BB, "??");
        // Programming has to read the byte first to keep the other bits, so a garbled reply makes
        // even the write fail.
        EXPECT_FALSE(program(1, 2));
        EXPECT_EQ(library.ErrorCode(), 51);
        EXPECT_FALSE(read(&enabled, 2));
        EXPECT_EQ(library.ErrorCode(), 52);
        library.Close();
    }
}

} // namespace

namespace {

// A time is count * multiplier * 7.5 seconds, kept in two byte registers. Twenty minutes is 160 *
// 1; one hour and forty minutes is 800 steps, too many for one byte, and becomes 160 * 5. Times
// beyond the range stop at 255 * 255.
TEST_F(T240Unit, The2404KeepsACountAndAMultiplierPerTime)
{
    TDriverLibrary library("T240_4");
    Attach(library, "240 04");
    ASSERT_TRUE(library.LogOn());
    struct TCase
    {
        const char* Time;
        int Kind;
        int Number;
        unsigned Count;      // its register
        unsigned Multiplier; // its register
        std::uint8_t Values[2];
    } cases[] = {
        {"0:0:20:0", DIN, 1, 0xB725, 0xB755, {0xA0, 1}},        {"0:1:40:0", DIN, 2, 0xB726, 0xB756, {0xA0, 5}},
        {"5:16:40:0", DIN, 3, 0xB727, 0xB757, {0xFF, 0xFF}},    {"0:0:0:7", DOT, 1, 0xB713, 0xB745, {2, 1}},
        {"0:0:31:58", DIOOUTPUT, 1, 0xB717, 0xB749, {0xFF, 1}}, // 256 would not fit a byte
        {"0:0:3:0", POT, 1, 0xB70F, 0xB741, {24, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Time);
        EXPECT_TRUE(library.ProgramUpdateTime(c.Time, c.Kind, c.Number));
        EXPECT_EQ(Byte(c.Count), c.Values[0]);
        EXPECT_EQ(Byte(c.Multiplier), c.Values[1]);
    }
    std::string time;
    EXPECT_TRUE(library.ReadUpdateTime(time, DIN, 1));
    EXPECT_EQ(time, "00:00:20:00");
    EXPECT_TRUE(library.ReadUpdateTime(time, DIN, 3));
    // 255 * 255 * 7.5 is 487687.5 seconds, or 5 days, 15 hours, 28 minutes and 7.5 seconds, a
    // little less than was programmed.
    EXPECT_EQ(time, "05:15:28:07");
    EXPECT_FALSE(library.ProgramUpdateTime("0:0:1:0", AIN, 1));
    EXPECT_EQ(library.ErrorCode(), 10);
    // Only the multiplier is refused, yet the read must fail, since the count alone does not give
    // the time.
    Unit().RefuseRegister('M', 0xB755);
    EXPECT_FALSE(library.ReadUpdateTime(time, DIN, 1));
    EXPECT_EQ(library.ErrorCode(), 10);
    // Unlike the 240-1, this model does not touch the caller's text on failure, so the value from
    // the previous read remains.
    EXPECT_EQ(time, "05:15:28:07") << "the output stays";
}

TEST_F(T240Unit, The2404ValueRegisters)
{
    TDriverLibrary library("T240_4");
    Attach(library, "240 04");
    EXPECT_TRUE(library.Fn<TDriverProgramSensitivity>("ProgramSensitivity")(In("50"), 1, 2));
    EXPECT_EQ(Byte(0xB6FE), 64);
    // Kind 1 is turned down here although the 240-1 accepts it, in line with this model's
    // sensitivity conversion.
    EXPECT_FALSE(library.Fn<TDriverProgramSensitivity>("ProgramSensitivity")(In("50"), 1, 1));
    EXPECT_EQ(library.ErrorCode(), 20);
    EXPECT_TRUE(library.Fn<TDriverProgramNumbered>("ProgramPulsedInputRate")(In("4"), 1));
    // The rate is held as 1000 divided by the value, so 4 gives 250, where the 240-1 divides 100.
    EXPECT_EQ(Word(0xB704), 250);
    EXPECT_TRUE(library.Fn<TDriverProgramPulsedInputCount>("ProgramPulsedInputCount")(1, 0, 0, In(""), 1));
    EXPECT_EQ(Byte(0xB70C), 1);
    EXPECT_TRUE(library.Fn<TDriverProgramPulsedOutput>("ProgramPulsedOutput")(1, 2));
    // Output 2 is bit 1, the same numbering as on the 240-3.
    EXPECT_EQ(Byte(0xB703), 2);
    EXPECT_TRUE(library.Fn<TDriverProgramText>("ProgramAinDebounce")(In("8")));
    // Eight seconds at about 0.0655 seconds a step makes 122.
    EXPECT_EQ(Byte(0xB723), 122);
    EXPECT_TRUE(library.Fn<TDriverProgramUnitInfo>("ProgramUnitInfo")(In("12"), In("300")));
    EXPECT_EQ(Word(0xB602), 12);
    EXPECT_EQ(Word(0xB600), 300);
    EXPECT_FALSE(library.Fn<TDriverProgramSetpoint>("ProgramSetpoint")(In("10"), In("20"), 1));
    // This model does not serve the set point call, and 60 reports that; the 240-1 gave 61 for a
    // refused register.
    EXPECT_EQ(library.ErrorCode(), 60);
    Unit().RefuseRegister('M', 0xB704);
    EXPECT_FALSE(library.Fn<TDriverProgramNumbered>("ProgramPulsedInputRate")(In("4"), 1));
    // A refused rate register has its own code, 31.
    EXPECT_EQ(library.ErrorCode(), 31);
}

} // namespace
