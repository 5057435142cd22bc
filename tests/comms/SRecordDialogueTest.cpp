// The module dialogue against the simulated gateway module.
#include "comms/SRecordDialogue.h"
#include "comms/VVComm.h"

#include "common/CancellingProgress.h"
#include "common/VirtualPacingClock.h"
#include "comms/CommsTestSupport.h"
#include "foundation/QtPrinters.h"
#include "foundation/services/Progress.h"
#include "foundation/settings/ComPorts.h"
#include "foundation/text/TextConversions.h"
#include "peers/ModuleSimulator.h"

#include <gtest/gtest.h>

#include <cmath>

using tarvix::peers::TModuleSimulator;
using tarvix::peers::TPtyPeer;
using tarvix::test::TCancellingProgress;
using tarvix::test::TVirtualPacingClock;
using namespace std::chrono_literals;

namespace {

constexpr int DialoguePort = 43;

// Byte i is seed + 7 * i cut to eight bits, so Bytes(4, 1) gives 1, 8, 15, 22. Neighbours always
// differ, so data shifted by a byte or two fails a comparison.
std::vector<std::uint8_t> Bytes(int count, int seed)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>(seed + 7 * i));
    return bytes;
}

// The text has no line end; tests that script a module reply add their own. It runs to 10 + 2 *
// count characters: type, count field, address and checksum take ten, each data byte two. Eight
// data bytes make 26 characters.
QString Record(unsigned address, int count, int seed = 1)
{
    return QString::fromStdString(TModuleSimulator::S1Record(address, Bytes(count, seed)));
}

// Each test gets a fresh simulated module and a port opened on that module's terminal. Module is
// declared before Comm, so it is built first and destroyed last, and the terminal outlasts the
// port that uses it.
class SRecordDialogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tarvix::test::SetUpOnPeer(Comm, DialoguePort, Module.SlavePath());
        // A fatal failure here skips the test body, but TearDown still runs, so the port number is
        // unregistered in either case.
        ASSERT_TRUE(Comm.Open());
    }
    void TearDown() override
    {
        // The port is closed while its number is still registered; only then is the registration
        // taken back, which leaves the number free for the next test.
        Comm.Close();
        UnregisterComPort(DialoguePort);
    }

    TModuleSimulator Module;
    TVVComm Comm;
    TCancellingProgress Progress;
};

TEST_F(SRecordDialogueTest, VersionQuerySetsTheModuleState)
{
    struct TCase
    {
        const char* Reply;
        double Version;
        bool IsT240C;
        bool NewStyle;
    };
    // 1.31 and 1.32 lie on either side of the step to the new style, while the T240C has the new
    // style at 1.00 already. The last two rows differ in IsT240C: a "V" without a number makes it
    // false, a reply without any "V" leaves it true.
    const TCase cases[] = {
        {"V1.31\r", 1.31, false, false},     {"V1.32\r", 1.32, false, true},
        {"T240C V1.00\r", 1.00, true, true}, {"Vx.y\r", 0, false, false}, // no number: version 0
        {"hello\r", 0, true, false},                                      // no "V": the cleared state
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Reply);
        Module.SetVersionReply(c.Reply);
        // The state is shared by all queries. Starting from the opposite of the expected value
        // makes a query that leaves the flag untouched fail.
        ModuleState().ModuleNewStyle = !c.NewStyle; // left from an earlier query
        QueryModuleVersion(Comm);
        const TModuleFirmwareState& state = ModuleState();
        EXPECT_EQ(state.ModuleVersionText, QString::fromLatin1(c.Reply));
        EXPECT_DOUBLE_EQ(state.ModuleFirmwareVersion, c.Version);
        EXPECT_EQ(state.ModuleIsT240C, c.IsT240C);
        EXPECT_EQ(state.ModuleNewStyle, c.NewStyle);
    }
}

TEST_F(SRecordDialogueTest, PromptEraseAndReset)
{
    EXPECT_TRUE(WaitForModuleByte(Comm, 1000, 'O'));
    // The module keeps answering 'O', so waiting for another byte ends in false, not in an
    // exception.
    EXPECT_FALSE(WaitForModuleByte(Comm, 1000, 'X'));

    Module.AddCommand("ER", "O", 150); // busy erasing for a while
    EXPECT_NO_THROW(EraseModuleFlash(Comm, QStringLiteral("ER")));
    // The erase sends its command exactly once, and the bytes exchanged by the two waits above do
    // not count as commands.
    EXPECT_EQ(Module.Commands(), std::vector<std::string>{"ER"});

    ASSERT_TRUE(Comm.SendChar('x'));
    // The simulator takes the byte in its own time, so the count is polled for up to two seconds
    // instead of being read at once.
    EXPECT_TRUE(TPtyPeer::WaitUntil([&] { return Module.ResetCount() == 1; }, 2s));

    Module.SetAnswering(false);
    EXPECT_FALSE(WaitForModuleByte(Comm, 200, 'O'));
}

TEST_F(SRecordDialogueTest, UploadPacesEveryLineByItsLength)
{
    Module.AddUploadCommand("U", "O");
    // Lines of 26, 90 and 50 characters, so each has a pace of its own and a fixed delay for all
    // would fail.
    const QStringList lines = {Record(0x8000, 8), Record(0x8008, 40), Record(0xF088, 20)};
    // However long a line's write takes, the next line starts no sooner than
    // 1.1 ms a character (rounded up) plus 100 ms after it, and no later:
    // the wait is only what the write left of it.
    for (const qint64 writeUs : {0, 30000, 200000}) {
        SCOPED_TRACE(writeUs);
        Progress.Reset();
        // A new clock for each round starts with an empty list of looks. It is not passed to the
        // upload; it takes effect by existing.
        TVirtualPacingClock clock;
        // Each look moves the virtual time on by this much, which plays the part of the time a
        // write takes.
        clock.LookCostUs = writeUs;
        ASSERT_NO_THROW(UploadMappingLines(Comm, lines));
        EXPECT_EQ(Progress.Position(), 3);                        // one step a line
        ASSERT_EQ(clock.Looks.size(), std::size_t(lines.size())); // one look as each line starts
        for (int i = 0; i < lines.size(); ++i) {
            // The 26 characters of the first line give 28.6 ms, rounded up to 29 ms, or 29000 us.
            const qint64 pace = qint64(std::ceil(1.1 * double(lines[i].size()))) * 1000;
            // No look follows the last line, so its wait is measured up to the time at which the
            // upload returned.
            const qint64 next = i + 1 < lines.size() ? clock.Looks[std::size_t(i + 1)] : clock.TimeUs();
            // For the first line the distance is 129000 us with a write of 0, 130000 us with 30000
            // and 300000 us with 200000. Only a write longer than the pace stretches it; the 100
            // ms come on top in each case.
            EXPECT_EQ(next - clock.Looks[std::size_t(i)], std::max(pace, writeUs) + 100000) << "line " << i + 1;
        }
    }
    // The simulator has gathered the uploads of all three rounds; the first stands for the rest in
    // the checks of the text.
    const auto uploads = Module.Uploads();
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0].Command, "U");
    ASSERT_EQ(uploads[0].Lines.size(), std::size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(QString::fromStdString(uploads[0].Lines[std::size_t(i)].Text), lines[i]);
}

TEST_F(SRecordDialogueTest, TheAnswerIsReadAfterTheEchoOfTheLastLine)
{
    TVirtualPacingClock clock;
    struct TCase
    {
        const char* Name;
        bool Echo;
        char GarbledAs; // NUL: the echo is what was sent
        const char* Reply;
        QString Error; // empty: accepted
    };
    // In the refusals, line ends before the answer are dropped but the carriage return after it
    // stays in the message: "\r\nE1\r" is reported as "E1\r".
    const TCase cases[] = {
        {"no echo, accepted", false, '\0', "O", {}},
        {"echo, accepted", true, '\0', "O", {}},
        {"echo, refused", true, '\0', "E42 bad line\r",
         QStringLiteral("Error Programming Flash Memory. E42 bad line\r")},
        {"echo, refused after a line end", true, '\0', "\r\nE1\r",
         QStringLiteral("Error Programming Flash Memory. E1\r")},
        {"no echo, refused", false, '\0', "E1\r", QStringLiteral("Error Programming Flash Memory. E1\r")},
        // Every character echoed as the final byte: only the answer after
        // the echo decides.
        {"garbled echo, refused", true, 'O', "E", QStringLiteral("Error Programming Flash Memory. E")},
        {"garbled echo, accepted", true, 'O', "O", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Echo and reply are set again for each case, since Module serves them all and would
        // otherwise keep the settings of the case before.
        Module.SetUploadEcho(c.Echo, c.GarbledAs);
        Module.AddUploadCommand("U", c.Reply);
        // The lines hold the digits of the final byte's neighbours and of
        // the refusal ('E'), so an echo taken for the answer shows.
        try {
            UploadMappingLines(
                Comm, {Record(0x8000, 6), QString::fromStdString(TModuleSimulator::S1Record(0x80E0, {0x0E, 0xE0}))});
            // Reached only when the upload returned normally. A refusal lands in the handler,
            // where an empty Error cannot match the message, so both wrong outcomes are caught.
            EXPECT_TRUE(c.Error.isEmpty()) << "accepted";
        } catch (const ESRecError& e) {
            EXPECT_EQ(e.Message(), c.Error);
        }
    }
}

TEST_F(SRecordDialogueTest, AWrongFinalByteReportsTheModulesReply)
{
    TVirtualPacingClock clock;
    Module.AddUploadCommand("U", "E42 bad line\r");
    try {
        UploadMappingLines(Comm, {Record(0x8000, 8)});
        FAIL() << "no exception";
    } catch (const ESRecError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error Programming Flash Memory. E42 bad line\r"));
    }
    // Other images: their own command and final byte.
    Module.AddUploadCommand("pm", "o");
    // Here the caller names the command and the final byte, whereas UploadMappingLines above works
    // with "U" and 'O'. The lower-case 'o' shows that the byte given is the one compared.
    EXPECT_NO_THROW(UploadSRecords(Comm, {Record(0, 4)}, QStringLiteral("pm"), 'o'));
}

TEST_F(SRecordDialogueTest, CancelEndsAnUploadAfterTheCurrentLine)
{
    Module.AddUploadCommand("U", "O");
    // Address, seed and, for the first, length differ, so no line can be found inside another when
    // the received text is searched.
    const QStringList lines = {Record(0x8000, 8, 1), Record(0x8008, 6, 2), Record(0x800E, 6, 3)};
    TVirtualPacingClock clock;
    // With this value the cancel falls after the first line has gone out and before the second
    // starts.
    Progress.CancelAtCheck = 1;
    EXPECT_THROW(UploadMappingLines(Comm, lines), ECancelProgress);
    // The bytes may still be on their way when the exception arrives. Waiting for the first line
    // gives the search for the second a settled text to look at.
    EXPECT_TRUE(
        TPtyPeer::WaitUntil([&] { return Module.Received().find(lines[0].toStdString()) != std::string::npos; }, 2s));
    const std::string received = Module.Received();
    EXPECT_EQ(received.find(lines[1].toStdString()), std::string::npos);
}

TEST_F(SRecordDialogueTest, ALongLineLetsTheWindowsMessagesThroughWhileItIsPaced)
{
    // The real clock: a line of 252 data bytes is paced for more than half a
    // second, in slices with the window's messages let through between them.
    Module.AddUploadCommand("U", "O");
    // 252 is the most an S1 record holds: its count field ends at 255 and also covers two address
    // bytes and the checksum. The line has 514 characters.
    const QString line = Record(0x8000, 252);
    // 514 * 1100 us is 565400 us. The pace must span more than twenty slices, or the count of
    // turns below would say little.
    ASSERT_GT(line.size() * 1100, 20 * TPacingClock::WaitSliceUs);
    EXPECT_NO_THROW(UploadMappingLines(Comm, {line}));
    // The bound is far below twenty because this runs in real time: whatever the write takes is no
    // longer waited for.
    EXPECT_GE(Progress.WaitTurns, 2);
}

TEST_F(SRecordDialogueTest, MemoryIsReadInRunsOf36Bytes)
{
    const auto memory = Bytes(80, 3);
    Module.SetMemory(0x4000, memory);
    const QStringList lines = ReadMemoryBlock(Comm, 'r', 80, 0x4000);
    // 80 bytes split into 36, 36 and 8, so the addresses advance by 0x24 and the last read asks
    // only for the rest.
    EXPECT_EQ(Module.MemoryReads(),
              (std::vector<std::pair<unsigned, unsigned>>{{0x4000, 36}, {0x4024, 36}, {0x4048, 8}}));
    ASSERT_EQ(lines.size(), 3);
    int offset = 0;
    for (const QString& line : lines) {
        // The count field includes two address bytes and the checksum: a run of 36 data bytes
        // carries 39.
        const int count = SRecordCount(line) - 3;
        EXPECT_EQ(SRecordAddress(line), 0x4000 + offset);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(SRecordDataByte(line, i), memory[std::size_t(offset + i)]) << offset + i;
        offset += count;
    }
    // Without this total, records that are too short would pass, as the inner loop compares only
    // what they hold.
    EXPECT_EQ(offset, 80);
    // Seed 3 is the one the memory was filled with, so the expected record holds its first two
    // bytes, 3 and 10.
    EXPECT_EQ(ReadMemorySRecord(Comm, 'r', 0x4000, 2), Record(0x4000, 2, 3));
}

TEST_F(SRecordDialogueTest, ModuleRecordsAreReadUntilTheModuleFallsSilent)
{
    struct TCase
    {
        const char* Name;
        std::string Reply; // to "R"; none: the module sends nothing
        QStringList Lines;
        QString Error;
    };
    const QString a = Record(0x8000, 8), b = Record(0x8008, 6);
    QString badSum = b;
    // The last character is the checksum's low digit. It is swapped for a different hexadecimal
    // digit, so the record stays readable and only its sum is wrong.
    badSum.back() = badSum.back() == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    // One bad record fails the whole read: in the second case the good record before it is not
    // returned. The third record is well formed and is refused for its address.
    const TCase cases[] = {
        {"two records", "O" + a.toStdString() + "\r\n" + b.toStdString() + "\n", {a, b}, {}},
        {"bad checksum",
         a.toStdString() + "\r\n" + badSum.toStdString() + "\r\n",
         {},
         QStringLiteral("Invalid S-Record Read")},
        {"outside the image", Record(0x4000, 2).toStdString() + "\r\n", {}, QStringLiteral("Invalid S-Record Read")},
        {"nothing", "", {}, QStringLiteral("Fatal Error: No Configuration Data Available")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Module.AddCommand("R", c.Reply);
        try {
            EXPECT_EQ(ReadModuleRecords(Comm), c.Lines);
            EXPECT_TRUE(c.Error.isEmpty());
        } catch (const ESRecError& e) {
            EXPECT_EQ(e.Message(), c.Error);
        }
    }
}

TEST_F(SRecordDialogueTest, ARecordThatIsNoHexadecimalNamesTheLine)
{
    // Still the conversion error, but saying what it could not read.
    const std::string bad = "S10B80$$0102030405060708FF";
    const QString message =
        QStringLiteral("An S-Record from the module could not be read: ") + QString::fromStdString(bad);
    Module.AddCommand("R", bad + "\r\n");
    try {
        ReadModuleRecords(Comm);
        // This does not leave the test, unlike FAIL(), so the second reader below is tried even if
        // the first one accepts the line.
        ADD_FAILURE() << "read";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), message);
    }
    Module.AddCommand("pM", bad + "\r\nS9\r\n");
    try {
        ReadSRecordsUntilEnd(Comm, QStringLiteral("pM"));
        ADD_FAILURE() << "read";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

TEST_F(SRecordDialogueTest, ReadToEndStopsAtABareS9)
{
    const QString a = Record(0x0000, 10), b = Record(0x0010, 4);
    // A complete end record is an ordinary record; "O" and line ends between
    // records are skipped.
    Module.AddCommand("pM", "O" + a.toStdString() + "\r\nOS9030000FC\r\n\n" + b.toStdString() + "\rS9\r\n");
    EXPECT_EQ(ReadSRecordsUntilEnd(Comm, QStringLiteral("pM")), a + QStringLiteral("S9030000FC") + b);

    // The good record does not save the reply: the text that is no record ends the read with an
    // error quoting it.
    Module.AddCommand("pS", a.toStdString() + "\r\n#junk");
    try {
        ReadSRecordsUntilEnd(Comm, QStringLiteral("pS"));
        FAIL() << "no exception";
    } catch (const ESRecError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid S-Record Read: #junk"));
    }

    // 0x4000 is 16384. The record is well formed and an end follows, so the address alone causes
    // the refusal.
    Module.AddCommand("pZ", Record(0x4000, 2).toStdString() + "\r\nS9\r\n"); // beyond address 9999
    EXPECT_THROW(ReadSRecordsUntilEnd(Comm, QStringLiteral("pZ")), ESRecError);
}

} // namespace
