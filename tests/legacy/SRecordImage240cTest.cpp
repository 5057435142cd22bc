// The 240C register image: building records and decoding a read image into
// a builder that hands over only complete results.
#include "legacy/SRecordImage240c.h"

#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "foundation/QtPrinters.h"
#include "foundation/text/TextConversions.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <vector>

using tarvix::test::TestPrompt;
using tarvix::test::WriteFileBytes;

namespace {

// Stages what the decoder adds; Commit hands it over, Discard drops it.
class TRecordingBuilder : public I240cImageBuilder
{
public:
    // A decoded remote together with the mappings that were added after it and before the next
    // remote.
    struct TRemote
    {
        T240cDecodedRemote Remote;
        std::vector<T240cDecodedMapping> Mappings;
    };

    // The decoder asks this for registers that something outside the image already holds; a test
    // fills Kept to play that part.
    bool IsImageLocationKept(int location) const override { return Kept.contains(location); }
    void AddRemote(const T240cDecodedRemote& remote) override
    {
        // Thrown before anything is staged, so a refused remote leaves no entry behind.
        if (OutOfAddresses.contains(remote.Number))
            throw EOutOfAddresses(QStringLiteral("Error: Out of I/O Registers"));
        Staged.push_back({remote, {}});
    }
    // The mapping goes to the remote added last. There must be one: after a refused AddRemote the
    // caller has to leave out that remote's mappings, or they would land on the previous remote or
    // on an empty vector.
    void AddMapping(const T240cDecodedMapping& mapping) override { Staged.back().Mappings.push_back(mapping); }
    void Commit() override
    {
        // The staged remotes replace what an earlier Commit handed over; they are not appended to
        // it.
        ++Commits;
        Committed = Staged;
        Staged.clear();
    }
    void Discard() override
    {
        // Committed stays as it is, so a test can tell dropped work from work handed over.
        ++Discards;
        Staged.clear();
    }

    QSet<int> Kept;
    QSet<int> OutOfAddresses;
    std::vector<TRemote> Staged;
    std::vector<TRemote> Committed;
    int Commits = 0;
    int Discards = 0;
};

// The two facts about the module that decide whether a remote record may carry the no-ack flag.
TModuleFirmwareState Module(bool isT240C, double version)
{
    TModuleFirmwareState state;
    state.ModuleIsT240C = isT240C;
    state.ModuleFirmwareVersion = version;
    return state;
}

// The channel counts from zero as in the record; decoding shows it from one, so channel 0 becomes
// #1.
T240cMappingImage Mapping(int location, int channel, T240cMappingKind kind, const char* timer)
{
    return {location, channel, kind, QString::fromLatin1(timer)};
}

// Two remotes of the 240C at address 69 in system 0x0123:
// remote 0 at 12 via repeaters 30, 31, inputs at 0 -> 1, output at 3;
// remote 1 at 13 direct, input at 2, output at 4; an input at 5 that no
// chain reaches.
QStringList SampleImage()
{
    const TModuleFirmwareState module = Module(false, 1.79);
    QStringList lines;
    // Tests replace records by index, so the order matters: 0 is the address record, 1 to 6 are
    // the mapping locations 0 to 5, 7 is remote 0 and 8 is remote 1.
    lines << BuildAddressSRecord(69, 0x0123);
    // The second argument depends on the kind. For an input it is the next location on the
    // remote's chain, with 0xFFFF as the end; for an output it is the number of the remote it
    // belongs to. So location 0 leads to 1, where the chain ends, while output 3 names remote 0
    // and output 4 names remote 1.
    lines << BuildMappingSRecord(Mapping(0, 0, T240cMappingKind::Input, "00:00:01:00"), 1);
    lines << BuildMappingSRecord(Mapping(1, 1, T240cMappingKind::Input, "00:00:17:00"), 0xFFFF);
    lines << BuildMappingSRecord(Mapping(2, 0, T240cMappingKind::Input, "00:01:00:00"), 0xFFFF);
    lines << BuildMappingSRecord(Mapping(3, 4, T240cMappingKind::Output, "01:00:00:00"), 0);
    lines << BuildMappingSRecord(Mapping(4, 2, T240cMappingKind::Output, "00:00:00:30"), 1);
    lines << BuildMappingSRecord(Mapping(5, 3, T240cMappingKind::Input, "00:00:00:30"), 0xFFFF);
    // The fields are number, address, repeaters, address of the 240C, first input location,
    // start-up poll, comms-fail poll and no ack. The module's firmware 1.79 is just new enough for
    // the last one to be written.
    lines << BuildRemoteSRecord({0, 12, {30, 31}, 69, 0, true, true, true}, module);
    lines << BuildRemoteSRecord({1, 13, {}, 69, 2, false, false, false}, module);
    return lines;
}

TEST(Image240c, AddressRecord)
{
    // After S1 come the byte count 0B, the address 8000 and the data: system 0123, unit 0045, then
    // 8008 and F088, where the mapping and remote records begin. The closing 0B is the checksum,
    // the complement of the low byte of the sum: the bytes from the count on add up to 2F4, and F4
    // inverted is 0B.
    EXPECT_EQ(BuildAddressSRecord(0x45, 0x0123), QStringLiteral("S10B8000012300458008F0880B"));
    EXPECT_EQ(SRecordSystemAddress(BuildAddressSRecord(0x45, 0x0123)), 0x0123);
}

TEST(Image240c, MappingRecordLayout)
{
    const QString line = BuildMappingSRecord(Mapping(2, 7, T240cMappingKind::Output, "00:00:17:04"), 0x0102);
    // A mapping takes six bytes, so location 2 lies 12 bytes past 8008. The bytes are channel 07,
    // kind 02 for an output, two for the timer and two for the link, high byte first.
    EXPECT_EQ(line, BuildS1Record(0x8008 + 12, QByteArray::fromHex("070204110102")));
    // Kind Other is written as FF, and the link FFFF stands for no further location.
    EXPECT_EQ(BuildMappingSRecord(Mapping(0, 0, T240cMappingKind::Other, "00:00:00:00"), 0xFFFF),
              BuildS1Record(0x8008, QByteArray::fromHex("00FF0000FFFF")));
}

TEST(Image240c, RemoteRecordRouteAndFlags)
{
    // The first input location 0x2345 is too large on purpose. The top three bits of the last word
    // are flags, so 13 bits remain for the location and 0x0345 is written; bit 0x2000 would
    // otherwise read back as no ack. Records are eight bytes long, which puts remote 3 at 24 bytes
    // past F088.
    const T240cRemoteImage remote{3, 12, {30, 31}, 69, 0x2345, true, false, false};
    // Route bytes: remote, repeaters, 240C, zeros up to six bytes.
    EXPECT_EQ(BuildRemoteSRecord(remote, Module(false, 1.0)),
              BuildS1Record(0xF088 + 24, QByteArray::fromHex("0C1E1F4500000345")));

    struct TCase
    {
        const char* Name;
        bool StartupPoll;
        bool CommsFailPoll;
        bool NoAck;
        TModuleFirmwareState Module;
        int Flags;
    };
    // Every case uses first input 5, so the low bits stay 0005. Bit 0x8000 is inverted: it is set
    // when the start-up poll is off. 0x4000 is the comms-fail poll. 0x2000, no ack, needs a module
    // that is not a 240C and has firmware 1.79 or later, hence the pair 1.79 and 1.78 on either
    // side of the limit. The last case adds up to 8000 + 4000 + 2000 + 5 = E005.
    const TCase cases[] = {
        {"plain", true, false, false, Module(false, 2.0), 0x0005},
        {"no start-up poll", false, false, false, Module(false, 2.0), 0x8005},
        {"comms-fail poll", true, true, false, Module(false, 2.0), 0x4005},
        {"no ack, firmware 1.79", true, false, true, Module(false, 1.79), 0x2005},
        {"no ack, firmware 1.78", true, false, true, Module(false, 1.78), 0x0005},
        {"no ack, a 240C", true, false, true, Module(true, 2.0), 0x0005},
        {"all", false, true, true, Module(false, 1.80), 0xE005},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString line = BuildRemoteSRecord({0, 1, {}, 2, 5, c.StartupPoll, c.CommsFailPoll, c.NoAck}, c.Module);
        // Data bytes count from zero, so 6 and 7 are the last two of the eight, high byte first.
        EXPECT_EQ((SRecordDataByte(line, 6) << 8) | SRecordDataByte(line, 7), c.Flags);
    }
}

TEST(Image240c, NumbersTheImageCannotHoldAreRefused)
{
    EXPECT_THROW(BuildMappingSRecord(Mapping(-1, 0, T240cMappingKind::Input, "00:00:00:00"), 0), ESRecError);
    // Locations run from 0 to the capacity less one, so the capacity itself is the first number
    // refused.
    EXPECT_THROW(BuildMappingSRecord(Mapping(Image240cMappingCapacity, 0, T240cMappingKind::Input, "00:00:00:00"), 0),
                 ESRecError);
    EXPECT_NO_THROW(
        BuildMappingSRecord(Mapping(Image240cMappingCapacity - 1, 0, T240cMappingKind::Input, "00:00:00:00"), 0));
    // The channel has one byte in the record, so 255 is the largest that fits.
    EXPECT_THROW(BuildMappingSRecord(Mapping(0, 256, T240cMappingKind::Input, "00:00:00:00"), 0), ESRecError);
    const TModuleFirmwareState module = Module(false, 2.0);
    EXPECT_THROW(BuildRemoteSRecord({0, 256, {}, 1, 0, true, false, false}, module), ESRecError);
    // The six route bytes hold the remote, the repeaters and the 240C, which leaves room for four
    // repeaters; this remote has five.
    EXPECT_THROW(BuildRemoteSRecord({0, 1, {2, 3, 4, 5, 6}, 1, 0, true, false, false}, module), ESRecError);
    EXPECT_THROW(BuildRemoteSRecord({Image240cRemoteCapacity, 1, {}, 1, 0, true, false, false}, module), ESRecError);
    EXPECT_NO_THROW(BuildRemoteSRecord({Image240cRemoteCapacity - 1, 1, {}, 1, 0, true, false, false}, module));
}

TEST(Image240c, RemoteRouteDecoding)
{
    struct TCase
    {
        const char* Bytes;
        const char* T240c;
        std::array<const char*, 4> Sandf;
    };
    // The bytes up to the first zero form the path, within the six route bytes. The first is the
    // remote, the last is the 240C and those between are repeaters: 0C 1E 1F 45 is remote 12 via
    // 30 and 31 to 69. In 0C 1E 00 45 the path is just 0C 1E, so 30 becomes the 240C and 45 is not
    // looked at. A path with the remote alone has no 240C, shown as -1. The final two bytes vary
    // to show that flags do not leak into the route.
    const TCase cases[] = {
        {"0C1E1F4500000000", "#69", {"#30", "#31", "-1", "-1"}},
        {"0C4500000000C000", "#69", {"-1", "-1", "-1", "-1"}},
        {"0C0102030445FFFF", "#69", {"#1", "#2", "#3", "#4"}},
        {"0C1E00450000FFFF", "#30", {"-1", "-1", "-1", "-1"}}, // the path ends at the first zero
        {"0C00000000000000", "-1", {"-1", "-1", "-1", "-1"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Bytes);
        // The remote's number comes from the record's address: 16 bytes past F088 at eight bytes
        // each is remote 2. The 7 passed in becomes the local address.
        const T240cDecodedRemote remote =
            DecodeRemoteSRecord(BuildS1Record(0xF088 + 16, QByteArray::fromHex(c.Bytes)), 7);
        EXPECT_EQ(remote.Number, 2);
        EXPECT_EQ(remote.Route.LocalAddr, QStringLiteral("#7"));
        EXPECT_EQ(remote.Route.RemoteAddr, QStringLiteral("#12"));
        EXPECT_EQ(remote.Route.T240cAddr, QString::fromLatin1(c.T240c));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(remote.Route.Sandf[i], QString::fromLatin1(c.Sandf[i])) << i;
    }
    // The literals join to one record of eight bytes ending in E123. Its top three bits are all
    // set, and what remains is 0123; the set 0x8000 means that the start-up poll is off.
    const T240cDecodedRemote flags = DecodeRemoteSRecord(BuildS1Record(0xF088, QByteArray::fromHex("0C450000"
                                                                                                   "0000"
                                                                                                   "E123")),
                                                         7);
    EXPECT_EQ(flags.FirstInputMapping, 0x0123);
    EXPECT_FALSE(flags.StartupPoll);
    EXPECT_TRUE(flags.CommsFailPoll);
    EXPECT_TRUE(flags.NoAck);
}

TEST(Image240c, ReadImageIsRebuiltAndHandedOverWhole)
{
    TRecordingBuilder builder;
    ApplyMappingRecords(SampleImage(), builder);
    ASSERT_EQ(builder.Commits, 1);
    EXPECT_EQ(builder.Discards, 0);
    ASSERT_EQ(builder.Committed.size(), 2u);
    EXPECT_TRUE(TestPrompt().Records().empty());

    const auto& first = builder.Committed[0];
    EXPECT_EQ(first.Remote.Number, 0);
    EXPECT_EQ(first.Remote.Route.LocalAddr, QStringLiteral("#69"));
    EXPECT_EQ(first.Remote.Route.RemoteAddr, QStringLiteral("#12"));
    EXPECT_EQ(first.Remote.Route.Sandf[1], QStringLiteral("#31"));
    EXPECT_TRUE(first.Remote.CommsFailPoll);
    // The two inputs of the chain, then the output whose link names this remote. With the two of
    // remote 1 that makes five of the six mapping records; the input at location 5 goes to
    // neither.
    ASSERT_EQ(first.Mappings.size(), 3u);
    struct TExpected
    {
        T240cMappingKind Kind;
        int Location;
        const char* SourceIO;
        const char* DestinationIO;
        const char* Timer;
    };
    // For an input the source is the channel, counted from one, and the destination stays empty.
    // For an output the source is the register number without a # and the destination is the
    // channel: location 3 with channel 4 gives 3 and #5.
    const TExpected expected[] = {
        {T240cMappingKind::Input, 0, "#1", "", "00:00:01:00"},
        {T240cMappingKind::Input, 1, "#2", "", "00:00:17:00"},
        {T240cMappingKind::Output, 3, "3", "#5", "01:00:00:00"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const T240cDecodedMapping& m = first.Mappings[i];
        EXPECT_EQ(m.Kind, expected[i].Kind);
        EXPECT_EQ(m.Location, expected[i].Location);
        EXPECT_EQ(m.SourceIO, QString::fromLatin1(expected[i].SourceIO));
        EXPECT_EQ(m.DestinationIO, QString::fromLatin1(expected[i].DestinationIO));
        EXPECT_EQ(m.Timer, QString::fromLatin1(expected[i].Timer));
    }
    EXPECT_EQ(first.Mappings[0].RemoteIO, QStringLiteral("#1"));

    const auto& second = builder.Committed[1];
    EXPECT_FALSE(second.Remote.StartupPoll);
    ASSERT_EQ(second.Mappings.size(), 2u);
    EXPECT_EQ(second.Mappings[0].Location, 2);
    EXPECT_EQ(second.Mappings[1].Location, 4);
    // Output 4 was built with channel 2, shown as #3.
    EXPECT_EQ(second.Mappings[1].DestinationIO, QStringLiteral("#3"));
}

TEST(Image240c, CancelOnADuplicateLeavesTheGatewayAsItWas)
{
    QStringList lines = SampleImage();
    // Remote 1's chain now starts at location 0, which remote 0 took.
    lines.last() = BuildRemoteSRecord({1, 13, {}, 69, 0, true, false, false}, Module(false, 2.0));
    {
        TRecordingBuilder builder;
        // OK means carry on despite the duplicate, so the import still ends in a Commit.
        TestPrompt().Answer(mrOk);
        ApplyMappingRecords(lines, builder);
        EXPECT_EQ(builder.Commits, 1);
        // Both of remote 0's inputs are met again on remote 1's chain.
        ASSERT_EQ(TestPrompt().Records().size(), 2u);
        EXPECT_EQ(TestPrompt().Records()[0].Text,
                  QStringLiteral("A mapping has been detected that duplicates the I/O Register 0. This configuration "
                                 "is invalid. Contact KAVRO for assistance."));
        EXPECT_EQ(TestPrompt().Records()[0].Buttons, TMsgDlgButtons(mbOK | mbCancel));
    }
    // The prompt is shared by both halves of the test, so the first half's messages are dropped
    // before Cancel is set as the answer.
    TestPrompt().Clear();
    TRecordingBuilder builder;
    TestPrompt().Answer(mrCancel);
    // Caught by hand rather than with EXPECT_THROW because the text of the exception is checked
    // too.
    try {
        ApplyMappingRecords(lines, builder);
        FAIL() << "no exception";
    } catch (const ESRecError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Loading Cancelled."));
    }
    EXPECT_EQ(builder.Commits, 0);
    EXPECT_EQ(builder.Discards, 1);
    EXPECT_TRUE(builder.Committed.empty());
    // Remote 0 had already been staged when the question came up on remote 1's chain, so an empty
    // list shows that Discard dropped it.
    EXPECT_TRUE(builder.Staged.empty());
}

TEST(Image240c, DuplicateChannelsAndKeptLocationsAsk)
{
    QStringList lines = SampleImage();
    // Location 1 now uses remote 0's channel #1 a second time.
    lines[2] = BuildMappingSRecord(Mapping(1, 0, T240cMappingKind::Input, "00:00:17:00"), 0xFFFF);
    TRecordingBuilder builder;
    // Location 3 is remote 0's output, so the question about kept registers comes up on the output
    // side, after the one raised on the input chain.
    builder.Kept = {3}; // a block mapping holds register 3
    // No answer is set here, and the import still goes through to Commit.
    ApplyMappingRecords(lines, builder);
    ASSERT_EQ(builder.Commits, 1);
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList({QStringLiteral("A mapping has been detected that duplicates the Output Channel #1. This "
                                          "configuration may be invalid. Contact KAVRO for assistance."),
                           QStringLiteral("A mapping has been detected that duplicates the I/O Register 3. This "
                                          "configuration may be invalid. Contact KAVRO for assistance.")}));
    // The mapping with the repeated channel is kept in its place, but its channel is cleared to -1
    // in both fields. The mapping that used the channel first is not the one changed.
    EXPECT_EQ(builder.Committed[0].Mappings[1].SourceIO, QStringLiteral("-1"));
    EXPECT_EQ(builder.Committed[0].Mappings[1].RemoteIO, QStringLiteral("-1"));
}

TEST(Image240c, ARemoteOutOfAddressesIsShownAndSkipped)
{
    TRecordingBuilder builder;
    // AddRemote throws for remote 0. The decoder shows the text of the exception, leaves out that
    // remote's three mappings and goes on with remote 1.
    builder.OutOfAddresses = {0};
    ApplyMappingRecords(SampleImage(), builder);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Error: Out of I/O Registers")});
    // One refused remote does not undo the import: the rest is committed, not discarded.
    ASSERT_EQ(builder.Commits, 1);
    ASSERT_EQ(builder.Committed.size(), 1u);
    EXPECT_EQ(builder.Committed[0].Remote.Number, 1);
    EXPECT_EQ(builder.Committed[0].Mappings.size(), 2u);
}

TEST(Image240c, BrokenImagesEndWithoutHandingAnythingOver)
{
    {
        // A chain that links back on itself ends instead of looping.
        QStringList lines = SampleImage();
        // Location 1 now links to 0, which gives the walk 0, 1, 0. It stops at the repeat, and
        // remote 0 keeps the three mappings it has in the intact image.
        lines[2] = BuildMappingSRecord(Mapping(1, 1, T240cMappingKind::Input, "00:00:17:00"), 0);
        TRecordingBuilder builder;
        ApplyMappingRecords(lines, builder);
        ASSERT_EQ(builder.Commits, 1);
        EXPECT_EQ(builder.Committed[0].Mappings.size(), 3u);
    }
    {
        // A chained mapping record of the wrong length.
        QStringList lines = SampleImage();
        // Six bytes past 8008 is location 1, which remote 0's chain reaches, so the record does
        // get decoded. It has seven data bytes where a mapping has six.
        lines[2] = BuildS1Record(0x8008 + 6, QByteArray::fromHex("000100060000FF"));
        TRecordingBuilder builder;
        EXPECT_THROW(ApplyMappingRecords(lines, builder), ESRecError);
        EXPECT_EQ(builder.Discards, 1);
        EXPECT_EQ(builder.Commits, 0);
    }
    {
        // Unreadable hex where the decoder needs it.
        QStringList lines = SampleImage();
        // In the text S1 takes two characters, the count two and the address four, so the data
        // starts at character 8.
        lines[7].replace(8, 2, QStringLiteral("ZZ")); // remote 0's address
        TRecordingBuilder builder;
        EXPECT_THROW(ApplyMappingRecords(lines, builder), EConvertError);
        // Bad hex raises a different exception type from a bad record, and the builder must be
        // told to discard in both cases.
        EXPECT_EQ(builder.Discards, 1);
        EXPECT_TRUE(builder.Committed.empty());
    }
    {
        QStringList lines = SampleImage();
        // Character 10 starts the second data byte, after the channel at 8.
        lines[1].replace(10, 2, QStringLiteral("ZZ")); // the kind of the first chained input
        TRecordingBuilder builder;
        EXPECT_THROW(ApplyMappingRecords(lines, builder), EConvertError);
        EXPECT_EQ(builder.Discards, 1);
        EXPECT_TRUE(builder.Committed.empty());
    }
}

TEST(Image240c, SrecInfoAcceptsEveryRecordWeWrite)
{
    const QString srecInfo = QStandardPaths::findExecutable(QStringLiteral("srec_info"));
    // The outside tool is optional; without it the test counts as skipped, not failed.
    if (srecInfo.isEmpty())
        GTEST_SKIP() << "srec_info (Debian package srecord) is not installed";
    QStringList lines = SampleImage();
    // These records go to the limits. 252 data bytes with two for the address and one for the
    // checksum make the count byte 255, the largest it can hold. The last remote has four
    // repeaters, the highest 13-bit location and all three flags, so its final word is FFFF.
    lines << BuildS1Record(0x0000, QByteArray(252, '\xA5')) << BuildS1Record(0xFFF0, QByteArray::fromHex("1234"))
          << BuildMappingSRecord(Mapping(Image240cMappingCapacity - 1, 255, T240cMappingKind::Other, "42:15:00:00"),
                                 0xFFFF)
          << BuildRemoteSRecord({Image240cRemoteCapacity - 1, 255, {1, 2, 3, 4}, 255, 0x1FFF, false, true, true},
                                Module(false, 9.99));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("image.s19"));
    WriteFileBytes(path, lines.join(QLatin1Char('\n')).toLatin1() + '\n');
    QProcess process;
    process.start(srecInfo, {path});
    // This is also false when the program could not be started, which ends the test before the
    // exit code is read.
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Reading the error output empties it. The read in the message above takes place only if the
    // exit code is wrong, so after a clean exit the complete output is still here to be searched
    // for a checksum complaint.
    EXPECT_FALSE(process.readAllStandardError().contains("checksum"));
}

} // namespace
