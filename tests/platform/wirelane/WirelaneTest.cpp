// Wirelane against the simulated legacy unit on a pseudo-terminal.
#include "platform/wirelane/Wirelane.h"
#include "common/TestSupport.h"

#include "peers/LegacyUnitSimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

using tarvix::peers::TLegacyUnitSimulator;

namespace {

// Runs the port calls end to end against a simulator that stores registers and records each
// request text it receives. The fixture maps a port number to the simulator's terminal path and
// opens it; a test then compares what a call returned with what the simulator holds or recorded.
// The calls take no handle, so the open port, the path mapping and the wait hook are shared by the
// whole process, and a test that sets one has to put it back. The last tests make the same calls
// from a separately loaded driver library.
constexpr int Port = 7;

struct TText
{
    // Prefilled so that a test can tell a call that emptied the buffer from one that never wrote
    // to it.
    char Buffer[WIRELANE_TEXT_BUFFER] = "untouched";
    std::string Str() const { return Buffer; }
};

class WirelaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path has to be known before OpenPort, which is given only the number. If either step
        // fails, gtest skips the test body but still runs TearDown.
        ASSERT_TRUE(SetPortPath(Port, Unit.SlavePath().c_str()));
        ASSERT_TRUE(OpenPort(Port, 9600));
    }
    void TearDown() override
    {
        // Port and mapping outlive the fixture object, so both are released here; otherwise the
        // next test would start on the path of a simulator that is gone.
        ClosePort();
        SetPortPath(Port, nullptr);
    }

    // Built before SetUp and destroyed after TearDown, so the far end of the line exists as long
    // as the port is open.
    TLegacyUnitSimulator Unit;
};

TEST_F(WirelaneTest, WrittenByteReadsBackFromTheUnitsSpace)
{
    ASSERT_TRUE(WriteCharSpace("1A0", "5C", "WE"));
    EXPECT_EQ(Unit.Byte('E', 0x1A0), 0x5C);
    TText reply;
    ASSERT_TRUE(ReadCharSpace("1A0", reply.Buffer, sizeof reply.Buffer, "RE"));
    EXPECT_EQ(reply.Str(), "5C");
    // A request is the command, a colon, B for a byte or W for a word, and the address as passed;
    // a write adds '=' and the value.
    EXPECT_EQ(Unit.Requests(), (std::vector<std::string>{"WE:B1A0=5C", "RE:B1A0"}));
}

TEST_F(WirelaneTest, EveryRegisterCallReachesItsOwnMap)
{
    // The lambdas capture nothing, so they convert to plain function pointers. Request is the text
    // of the read alone.
    struct TCase
    {
        const char* Name;
        int (*WriteCall)();
        int (*ReadCall)(TText&);
        const char* Expected;
        const char* Request;
    };
    const TCase cases[] = {
        {"char", [] { return WriteChar("0010", "A5"); },
         [](TText& t) { return ReadChar("0010", t.Buffer, sizeof t.Buffer); }, "A5", "RM:B0010"},
        {"int", [] { return WriteInt("0010", "1234"); },
         [](TText& t) { return ReadInt("0010", t.Buffer, sizeof t.Buffer); }, "1234", "RM:W0010"},
        {"int space", [] { return WriteIntSpace("FF", "BEEF", "WE"); },
         [](TText& t) { return ReadIntSpace("FF", t.Buffer, sizeof t.Buffer, "RE"); }, "BEEF", "RE:WFF"},
        {"int cmd", [] { return WriteIntCmd("0C", "0102", "WE"); },
         [](TText& t) { return ReadIntCmd("0C", t.Buffer, sizeof t.Buffer, "RE"); }, "0102", "RE:W0C"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(c.WriteCall());
        // Drops the write's request, so that the list compared below holds just the read's.
        Unit.ClearRequests();
        TText reply;
        ASSERT_TRUE(c.ReadCall(reply));
        EXPECT_EQ(reply.Str(), c.Expected);
        EXPECT_EQ(Unit.Requests(), std::vector<std::string>{c.Request});
    }
    // A byte and a word at the same address are different registers.
    EXPECT_EQ(Unit.Byte('M', 0x10), 0xA5);
    // The loop wrote this word after the byte, so the byte still being A5 shows that the word did
    // not overwrite it.
    EXPECT_EQ(Unit.Word('M', 0x10), 0x1234);

    // The leading zero matters: 0x0ABC has to come back as the four digits "0ABC".
    Unit.SetWord('Z', 0x005, 0x0ABC);
    Unit.SetNumber('F', 0x12, "12.5");
    TText word, number;
    ASSERT_TRUE(ReadIntSpace("005", word.Buffer, sizeof word.Buffer, "RZ"));
    ASSERT_TRUE(ReadFloatCmd("12", number.Buffer, sizeof number.Buffer, "RF"));
    EXPECT_EQ(word.Str(), "0ABC");
    EXPECT_EQ(number.Str(), "12.5");
}

TEST_F(WirelaneTest, TextCommandsGiveTheTextAfterTheExpectedOne)
{
    Unit.SetAnswer("ri", {"ri 720R-MT"});
    Unit.SetAnswer("RS", {"RS 1 0 3"});
    Unit.SetAnswer("rv", {"rv", "T360 V1.2", "", "Build 5"});
    TText prompt, model, status, lines;
    // A bare carriage return is recorded as an empty request. Nothing follows the prompt
    // character, so the text is empty but the call succeeds.
    ASSERT_TRUE(Read("\r", ">", prompt.Buffer, sizeof prompt.Buffer));
    // The blank belongs to the expected text and is cut off with it: "ri 720R-MT" gives "720R-MT".
    // The next call expects "RS" without a blank, so its result keeps the leading one.
    ASSERT_TRUE(Read("ri", "ri ", model.Buffer, sizeof model.Buffer));
    ASSERT_TRUE(Read("RS\r", "RS", status.Buffer, sizeof status.Buffer));
    // ReadAll joins the remaining lines with a carriage return and drops the empty one between
    // them.
    ASSERT_TRUE(ReadAll("rv", "rv\r\n", lines.Buffer, sizeof lines.Buffer));
    EXPECT_EQ(prompt.Str(), "");
    EXPECT_EQ(model.Str(), "720R-MT");
    EXPECT_EQ(status.Str(), " 1 0 3");
    EXPECT_EQ(lines.Str(), "T360 V1.2\rBuild 5");

    // An empty and a null expected text are both accepted when no particular answer is wanted.
    EXPECT_TRUE(Write("OZ\r", ""));
    EXPECT_TRUE(Write("O8\r", nullptr));
    EXPECT_EQ(Unit.Requests(), (std::vector<std::string>{"", "ri", "RS", "rv", "OZ", "O8"}));
}

TEST_F(WirelaneTest, RefusalsAndMissingTextsFail)
{
    Unit.SetAnswer("ri", {"ri 720R-MT"});
    Unit.RefuseRegister('E', 0x1A0);
    TText reply;
    EXPECT_FALSE(Read("zz", "zz", reply.Buffer, sizeof reply.Buffer)); // unknown command
    EXPECT_FALSE(Read("ri", "RV", reply.Buffer, sizeof reply.Buffer)); // expected text absent
    EXPECT_FALSE(ReadCharSpace("1A0", reply.Buffer, sizeof reply.Buffer, "RE"));
    EXPECT_FALSE(WriteCharSpace("1A0", "01", "WE"));
    EXPECT_FALSE(Write("nope", ""));
    // The failed reads share this buffer; it has to end up empty, not with "untouched" or part of
    // an answer.
    EXPECT_EQ(reply.Str(), "");
}

TEST_F(WirelaneTest, BadArgumentsFailBeforeAnythingIsSent)
{
    // One character over the limit, tried both as the command and as the expected text.
    const std::string longText(WIRELANE_TEXT_MAX + 1, 'a');
    TText reply;
    EXPECT_FALSE(WriteCharSpace("1A0", "5C", "RE")); // a read command cannot write
    EXPECT_FALSE(ReadCharSpace("1A0", reply.Buffer, sizeof reply.Buffer, "WE"));
    EXPECT_FALSE(WriteCharSpace("1G0", "5C", "WE"));   // not hexadecimal
    EXPECT_FALSE(WriteCharSpace("12345", "5C", "WE")); // address too long
    EXPECT_FALSE(WriteChar("0010", "100"));            // byte value of three digits
    EXPECT_FALSE(WriteInt("0010", "12345"));
    EXPECT_FALSE(WriteCharSpace("1A0", nullptr, "WE"));
    EXPECT_FALSE(Read(longText.c_str(), ">", reply.Buffer, sizeof reply.Buffer));
    EXPECT_FALSE(Write("OZ\r", longText.c_str()));
    EXPECT_FALSE(ReadChar("0010", nullptr, 0));
    // Separates these failures from refusals by the unit, which would have left a request here.
    EXPECT_TRUE(Unit.Requests().empty());
}

TEST_F(WirelaneTest, AnAnswerLargerThanTheBufferFails)
{
    Unit.SetAnswer("ri", {"ri 720R-MT"});
    // "720R-MT" needs seven characters and a terminator: four bytes are too few, eight just fit.
    // On failure the buffer is emptied, not filled with a shortened text.
    char small[4] = "xyz";
    EXPECT_FALSE(Read("ri", "ri ", small, sizeof small));
    EXPECT_STREQ(small, "");
    char exact[8];
    EXPECT_TRUE(Read("ri", "ri ", exact, sizeof exact));
    EXPECT_STREQ(exact, "720R-MT");
}

TEST_F(WirelaneTest, LogOnAndLogOff)
{
    Unit.SetRequireLogOn(true);
    EXPECT_FALSE(WriteCharSpace("1A0", "01", "WE"));
    ASSERT_TRUE(LoggOn());
    EXPECT_TRUE(Unit.IsLoggedOn());
    EXPECT_TRUE(WriteCharSpace("1A0", "01", "WE"));
    // Writing 00 to address 0000 logs off, so the same kind of write that passed a moment ago
    // fails again below.
    ASSERT_TRUE(WriteChar("0000", "00"));
    EXPECT_FALSE(Unit.IsLoggedOn());
    EXPECT_FALSE(WriteCharSpace("1A0", "02", "WE"));
}

TEST_F(WirelaneTest, ASilentUnitFailsWithinTheTimeOuts)
{
    Unit.SetSilent(true);
    TText reply;
    EXPECT_FALSE(LoggOn());
    EXPECT_FALSE(ReadChar("0010", reply.Buffer, sizeof reply.Buffer));
}

TEST(Wirelane, CallsWithoutAPortFail)
{
    // No fixture here, so the test itself makes sure that no port is open.
    ClosePort();
    TText reply;
    EXPECT_FALSE(LoggOn());
    EXPECT_FALSE(ReadChar("0010", reply.Buffer, sizeof reply.Buffer));
    EXPECT_FALSE(Write("OZ\r", ""));
}

TEST(Wirelane, OpenPortRefusesWhatIsNoFreeSerialLine)
{
    TLegacyUnitSimulator unit;
    char regular[] = "/tmp/wirelane-test-XXXXXX";
    // mkstemp replaces the X's in place, which is why the name is a writable array.
    const int fd = ::mkstemp(regular);
    ASSERT_GE(fd, 0);
    ::close(fd);

    ASSERT_TRUE(SetPortPath(3, regular));
    EXPECT_FALSE(OpenPort(3, 9600)); // a plain file
    ASSERT_TRUE(SetPortPath(3, "/dev/null"));
    EXPECT_FALSE(OpenPort(3, 9600)); // a character device but no terminal
    ASSERT_TRUE(SetPortPath(3, "/nonexistent/tty"));
    EXPECT_FALSE(OpenPort(3, 9600));
    // The path is valid from here on, so the next refusals come from the baud rate and from port
    // number 0.
    ASSERT_TRUE(SetPortPath(3, unit.SlavePath().c_str()));
    EXPECT_FALSE(OpenPort(3, 1234)); // no such baud rate
    EXPECT_FALSE(OpenPort(0, 9600));

    // A line another program holds stays refused.
    const int holder = ::open(unit.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    // An flock lock belongs to the open file, not to the process, so this second descriptor can
    // stand in for another program.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(OpenPort(3, 9600));
    ::close(holder);
    // Closing the holder released its lock. Success here also shows that the refused attempts left
    // nothing locked.
    EXPECT_TRUE(OpenPort(3, 4800));
    ClosePort();
    SetPortPath(3, nullptr);
    ::unlink(regular);
}

TEST(Wirelane, VersionGivesFourTexts)
{
    TText a, b, c, d;
    ASSERT_TRUE(Version(a.Buffer, b.Buffer, c.Buffer, d.Buffer, WIRELANE_TEXT_BUFFER));
    EXPECT_EQ(a.Str() + "." + b.Str() + "." + d.Str(), "1.0.0");
    EXPECT_FALSE(c.Str().empty());
    // Room for one character and a terminator, which is enough for "1" and "0", so the third text
    // is the one that does not fit.
    char tiny[2];
    EXPECT_FALSE(Version(a.Buffer, b.Buffer, tiny, d.Buffer, sizeof tiny));
}

// A driver library loads Wirelane.dll from the Drivers folder on its own and
// reaches the port the program opened.
class DriverProbe
{
public:
    // RTLD_NOW resolves the probe's symbols at once, so an unresolved one shows up as a failed
    // load. RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    DriverProbe() : FHandle(::dlopen(WIRELANE_DRIVER_PROBE, RTLD_NOW | RTLD_LOCAL)) {}
    ~DriverProbe()
    {
        if (FHandle)
            ::dlclose(FHandle);
    }
    // To be asserted before the two call methods, which look up their function through the handle.
    bool Loaded() const { return FHandle != nullptr; }
    int ReadCharSpace(const std::string& folder, const char* address, const char* command, TText& reply) const
    {
        using TProbe = int (*)(const char*, const char*, const char*, char*, int);
        // An extern "C" name carries no parameter types, so TProbe has to be kept in step with the
        // probe's definition by hand.
        const auto probe = reinterpret_cast<TProbe>(::dlsym(FHandle, "ProbeReadCharSpace"));
        return probe(folder.c_str(), address, command, reply.Buffer, sizeof reply.Buffer);
    }
    // Gives -1 when the folder has no Wirelane, 0 when the name is not exported, otherwise the
    // call's own result.
    int Call(const std::string& folder, const char* name) const
    {
        using TProbe = int (*)(const char*, const char*);
        const auto probe = reinterpret_cast<TProbe>(::dlsym(FHandle, "ProbeCall"));
        return probe(folder.c_str(), name);
    }

private:
    void* FHandle;
};

TEST_F(WirelaneTest, ADriverLibrarySeesThePortTheProgramOpened)
{
    DriverProbe driver;
    ASSERT_TRUE(driver.Loaded()) << ::dlerror();
    const std::string drivers = tarvix::test::TestDriversDir().toStdString();
    Unit.SetByte('E', 0x020, 0x7E);
    TText reply;
    // The folder is passed with a trailing slash here and without one below; both have to load.
    ASSERT_EQ(driver.ReadCharSpace((drivers + "/").c_str(), "020", "RE", reply), 1);
    EXPECT_EQ(reply.Str(), "7E");
    // A name Wirelane does not export fails that call only.
    EXPECT_EQ(driver.Call(drivers.c_str(), "NoSuchCall"), 0);
    ASSERT_EQ(driver.ReadCharSpace(drivers.c_str(), "020", "RE", reply), 1);
    // The driver closing the port closes it for the program too.
    EXPECT_EQ(driver.Call(drivers.c_str(), "ClosePort"), 1);
    EXPECT_FALSE(ReadCharSpace("020", reply.Buffer, sizeof reply.Buffer, "RE"));
    // A folder without Wirelane gives the driver nothing to call.
    EXPECT_EQ(driver.Call("/nonexistent", "ClosePort"), -1);
}

// The caller's wait hook: a request waiting on a slow unit calls it in
// slices; once it says give up, that request fails at once, and so does
// every request after it (nothing is sent) until it lets the waits be.
struct THook
{
    using TClock = std::chrono::steady_clock;
    int GiveUpAfterMs = -1; // -1: never
    // Time counts from the hook's construction, so a test builds it just before the request it
    // measures.
    TClock::time_point Start = TClock::now();
    int Calls = 0;

    // Static, so that it can be passed as a plain function pointer; the object arrives as the
    // context.
    static int Call(void* context)
    {
        auto* self = static_cast<THook*>(context);
        ++self->Calls;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - self->Start).count();
        // With 150, a call after 149 ms returns 0 and one after 150 ms returns 1, as does each
        // later call, since Start stays fixed.
        return self->GiveUpAfterMs >= 0 && ms >= self->GiveUpAfterMs ? 1 : 0;
    }
    static long long MsSince(TClock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
    }
};

TEST_F(WirelaneTest, AWaitHookIsCalledInSlicesAndGivesASlowAnswerUp)
{
    // Each answer byte 60 ms after the one before: within the wait for the
    // next byte, so the whole answer comes (within the answer's time-out).
    Unit.SetByte('E', 0x020, 0x7E);
    Unit.AnswerSlowlyFrom("RE", 60);
    const struct
    {
        const char* Name;
        int GiveUpAfterMs;
        bool Answered;
        // The upper bound for giving up is the 150 ms, three wait slices and 400 ms of slack for a
        // busy machine.
        long long AtMostMs;
    } cases[] = {
        {"the hook lets the wait be", -1, true, 4000},
        {"the hook gives up after 150 ms", 150, false, 150 + 3 * WIRELANE_WAIT_SLICE_MS + 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        THook hook;
        hook.GiveUpAfterMs = c.GiveUpAfterMs;
        ASSERT_TRUE(SetWaitHook(&THook::Call, &hook));
        TText reply;
        const auto start = THook::TClock::now();
        EXPECT_EQ(ReadCharSpace("020", reply.Buffer, sizeof reply.Buffer, "RE") == 1, c.Answered);
        const long long took = THook::MsSince(start);
        EXPECT_LE(took, c.AtMostMs);
        if (c.Answered) {
            EXPECT_EQ(reply.Str(), "7E");
            // A wait of about a second, in slices.
            EXPECT_GE(hook.Calls, int(took / WIRELANE_WAIT_SLICE_MS / 2));
        } else {
            // While the hook says give up, nothing more goes out.
            Unit.ClearRequests();
            EXPECT_FALSE(WriteCharSpace("1A0", "01", "WE"));
            EXPECT_FALSE(LoggOn());
            EXPECT_TRUE(Unit.Requests().empty());
        }
        // The hook object ends with this pass of the loop, so it has to be removed before a later
        // wait could call it.
        ASSERT_TRUE(SetWaitHook(nullptr, &hook));
    }
}

TEST_F(WirelaneTest, ADriverLibrarysWaitsCallTheProgramsHook)
{
    DriverProbe driver;
    ASSERT_TRUE(driver.Loaded()) << ::dlerror();
    const std::string drivers = tarvix::test::TestDriversDir().toStdString() + "/";
    Unit.SetSilent(true);
    THook hook;
    hook.GiveUpAfterMs = 100;
    ASSERT_TRUE(SetWaitHook(&THook::Call, &hook));
    TText reply;
    const auto start = THook::TClock::now();
    // 0 means that the call was made and failed; -1 would mean that the library was not found.
    EXPECT_EQ(driver.ReadCharSpace(drivers, "020", "RE", reply), 0);
    EXPECT_LT(THook::MsSince(start), 800); // a silent unit alone takes a second
    EXPECT_GT(hook.Calls, 0);
    SetWaitHook(nullptr, nullptr);
}

} // namespace
