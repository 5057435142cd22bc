// What every driver library shares: its version, its one driver object,
// the conversions without a port, and texts cut to the caller's buffer.
#include "drivers/DriverHarness.h"

using namespace tarvix::test;

namespace {

// The export test derives its expectations from these names, by the "T360" prefix and by exact
// match, so a new entry has to fit those rules or extend them.
const char* const Libraries[] = {"T240_1", "T240_2", "T240_3", "T240_4", "T360_K", "T360_2"};

TEST(DriverLibrary, VersionTexts)
{
    struct TCase
    {
        const char* Library;
        std::array<std::string, 4> Texts;
    } cases[] = {
        {"T360_K", {"1", "1", "0", "9"}},  {"T240_1", {"1", "0", "7", "19"}}, {"T240_2", {"1", "0", "4", "14"}},
        {"T240_3", {"1", "0", "5", "11"}}, {"T240_4", {"1", "1", "4", "7"}},  {"T360_2", {"1", "0", "1", "6"}},
    };
    for (const TCase& c : cases) {
        TDriverLibrary library(c.Library);
        bool ok = false;
        EXPECT_EQ(library.Version(&ok), c.Texts) << c.Library;
        EXPECT_TRUE(ok);
    }
}

// An error code of -1 stands for "no driver object". It is expected both before any open and after
// a close, and differs from the codes an open driver leaves.
TEST(DriverLibrary, NoDriverObjectBeforeTheOpenOrAfterTheClose)
{
    for (const char* name : Libraries) {
        SCOPED_TRACE(name);
        TDriverLibrary library(name);
        EXPECT_EQ(library.ErrorCode(), -1);
        // Starting at 9 shows that the failed log-on really writes 0 and does not merely leave the
        // variable alone.
        std::int32_t unitType = 9;
        EXPECT_FALSE(library.LogOn(unitType));
        EXPECT_EQ(unitType, 0);
        EXPECT_FALSE(library.ProgramUpdateTime("0:0:1:0", 1));
        EXPECT_FALSE(library.Call("StartProgrammingMapping"));
        EXPECT_TRUE(library.Close()) << "closing without a port is fine";
        EXPECT_EQ(library.ErrorCode(), -1);
    }
}

TEST(DriverLibrary, PulsedCountValueWithoutAnOpenPort)
{
    // The K and 360-2 libraries convert counts on their open driver object
    // only; the 240 libraries make a temporary one.
    struct TCase
    {
        const char* Library;
        bool Result;
        const char* Value;
    } cases[] = {
        {"T360_K", false, "12.6"},
        {"T360_2", false, "12.6"},
        {"T240_1", false, "12.6"},
        {"T240_2", false, "12.6"},
    };
    for (const TCase& c : cases) {
        TDriverLibrary library(c.Library);
        // Starting at true proves that the false result comes from the library; the value must
        // come back unchanged even so.
        bool ok = true;
        EXPECT_EQ(library.Conversion("GetPulsedCountValue", "12.6", &ok)[0], c.Value) << c.Library;
        EXPECT_EQ(ok, c.Result) << c.Library;
    }
}

TEST(DriverLibrary, AnOutTextIsCutToTheCallersBuffer)
{
    TDriverLibrary library("T240_1");
    // The three capacities cover a cut, an empty and an oversized buffer. The time is 11
    // characters long, so a capacity of 5 leaves "00:00", 0 leaves nothing, and 300 returns the
    // whole text.
    TOut time("0:0:20:0", 5), maximum(std::string(), 0), minimum(std::string(), 300);
    ASSERT_TRUE(library.Fn<TDriverReturnUpdateTimeValue>("ReturnUpdateTimeValue")(
        &time.Text, time.Capacity, 1, &maximum.Text, maximum.Capacity, &minimum.Text, minimum.Capacity));
    EXPECT_EQ(time.Str(), "00:00");
    EXPECT_EQ(maximum.Str(), "");
    EXPECT_EQ(minimum.Str(), "00:00:00:07");
    // Null buffers are taken as none.
    EXPECT_TRUE(
        library.Fn<TDriverReturnUpdateTimeValue>("ReturnUpdateTimeValue")(nullptr, 255, 1, nullptr, 255, nullptr, 255));
}

// Exports are looked up with Find because Fn would record a failure for each one that is rightly
// absent.
TEST(DriverLibrary, EachLibraryExportsItsOwnSet)
{
    const char* const k[] = {"ReadAll", "ReadFloat", "ProgramDividers", "ReadDividers", "ProgramTimers", "ReadTimers"};
    const char* const raw360[] = {"ReadInt", "WriteInt", "Write", "Read", "ProgramPulsedMode360", "ReadPulsedMode360"};
    const char* const security[] = {"ProgramSecurity", "ReadSecurity"};
    for (const char* name : Libraries) {
        SCOPED_TRACE(name);
        TDriverLibrary library(name);
        const std::string libraryName = name;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        const bool is360 = libraryName.rfind("T360", 0) == 0;
        const bool isK = libraryName == "T360_K";
        for (const char* exportName : k)
            EXPECT_EQ(library.Find(exportName) != nullptr, isK) << exportName;
        for (const char* exportName : raw360)
            EXPECT_EQ(library.Find(exportName) != nullptr, is360) << exportName;
        // The T360_2 library is the only one of the six expected to lack the security exports.
        for (const char* exportName : security)
            EXPECT_EQ(library.Find(exportName) != nullptr, libraryName != "T360_2") << exportName;
        // An internal name must stay hidden, while the last export is required of all six
        // libraries.
        EXPECT_EQ(library.Find("TheDriverLibrary"), nullptr);
        EXPECT_NE(library.Find("ReturnInputAddressandType"), nullptr);
    }
}

} // namespace
