// The framed protocol against a simulated gateway module: over TCP on
// 127.0.0.1, and in debug mode on a pseudo-terminal.
#include "comms/framed/FramedLink.h"
#include "comms/VVComm.h"
#include "comms/framed/DebugSocket.h"
#include "comms/framed/ModuleConnection.h"
#include "comms/radio/CommsBuffer.h"
#include "foundation/settings/ComPorts.h"

#include "common/ScriptedPrompt.h"
#include "comms/CommsTestSupport.h"
#include "peers/FramedModule.h"

#include <gtest/gtest.h>

using tarvix::peers::TFramedModuleCore;
using tarvix::peers::TFramedSerialModule;
using tarvix::peers::TFramedTcpModule;
using tarvix::peers::TPtyPeer;
using namespace std::chrono_literals;

namespace {

// Spaces only make the literals readable and are removed before decoding. The string takes its
// length from the byte array, so zero bytes inside a frame, as in "0005 8301 00 FE", are kept.
std::string Bytes(const char* hex)
{
    const QByteArray bytes = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
    return bytes.toStdString();
}

// The separator keeps line boundaries visible, so an uploaded text such as "M1|M2|G1" shows both
// the order of the lines and where each one ends.
QString Lines(const QStringList& lines)
{
    return lines.join(QLatin1Char('|'));
}

// The images of a gateway unit, recording what the transfer does with them.
class TFakeConfiguration : public IModuleConfiguration
{
public:
    // Steers ConnectLegacyModule: with a module in debug mode, true lets it be switched to
    // configuration mode, while false ends in the "Unable to communicate" exception.
    bool Is240G() const override { return Gateway240G; }
    void CheckFirmwareFeatures(double version) override { FirmwareChecks.append(version); }
    QStringList MappingConfigurationLines() override { return {QStringLiteral("M1"), QStringLiteral("M2")}; }
    QStringList GatewayConfigurationLines() override { return {QStringLiteral("G1")}; }
    QString SecurityCodeLine() override { return QStringLiteral("S"); }
    QStringList BlockMappingLines() override { return {QStringLiteral("B1")}; }
    // Stands in for the real encoding with a plain join, so the upload test can compare what the
    // module received with the lines themselves.
    QByteArray LinesToSections(const QStringList& lines) override { return Lines(lines).toLatin1(); }
    void ImportGatewayWords(const QVector<quint16>& words) override { Gateway = words; }
    // The first word states how many words the section should have, itself included: {2, 9} agrees
    // with its size of 2, {5, 9} does not. An empty section gives 0, because first() needs at
    // least one element.
    int SensitivityWordCountFromHeader(const QVector<quint16>& words) const override
    {
        return words.isEmpty() ? 0 : words.first();
    }
    void ImportSensitivityWords(const QVector<quint16>& words) override { Sensitivities = words; }
    void ImportBlockMappingWords(const QVector<quint16>& words) override { BlockMappings = words; }
    // Applies counts the calls, so a test can tell "not called" from "called with no lines", which
    // Applied alone would not show.
    bool ApplyReadConfiguration(const QStringList& lines, bool flag) override
    {
        Applied = lines;
        AppliedFlag = flag;
        ++Applies;
        return true;
    }

    bool Gateway240G = true;
    QList<double> FirmwareChecks;
    QVector<quint16> Gateway, Sensitivities, BlockMappings;
    QStringList Applied;
    bool AppliedFlag = false;
    int Applies = 0;
};

// Members are destroyed in reverse order, so the socket goes before the module it is connected to.
// GoogleTest builds a new fixture for each test, so registers, images and prompt records do not
// carry over.
class FramedTcpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ordinary replies get generous limits here. Tests that wait for a time-out set shorter
        // ones first, or they would take seconds.
        Link.SetTimeouts({2000, 20, 1000});
        ASSERT_TRUE(tarvix::test::ConnectLocal(Socket, Module.Port()));
        // A TCP connect can complete on the client side before the peer has accepted it, so the
        // test waits until the module also reports the connection.
        ASSERT_TRUE(TPtyPeer::WaitUntil([&] { return Module.Connected(); }, 2000ms));
    }

    QTcpSocket& Tcp() { return Socket.Socket(); }
    void SetConfiguration(const std::string& stream)
    {
        Module.With([&](TFramedModuleCore& core) { core.Configuration = stream; });
    }

    TFramedTcpModule Module;
    TDebugSocket Socket;
    TFramedLink Link;
    tarvix::test::TScriptedPrompt Prompt;
    TFakeConfiguration Configuration;
};

TEST_F(FramedTcpTest, RegistersReadAndWrite)
{
    ASSERT_TRUE(Link.WriteRegistersTcp(Tcp(), 100, {7, 8, 9}));
    QVector<quint16> words;
    // The read starts one register below the written block and covers 99 to 102. The leading 0
    // shows that the write began at 100 exactly; an address off by one would shift the words.
    ASSERT_TRUE(Link.ReadRegistersTcp(Tcp(), 99, 4, words));
    EXPECT_EQ(words, (QVector<quint16>{0, 7, 8, 9}));
    // A hundred registers at a time, as the register image form reads them.
    ASSERT_TRUE(Link.ReadRegistersTcp(Tcp(), 0, 100, words));
    EXPECT_EQ(words.size(), 100);
}

TEST_F(FramedTcpTest, ReplyWithoutItsFlagIsRejectedAndTheInputFlushed)
{
    // Register 5 gets a value other than 0, so the successful read at the end can only pass with
    // the real content of the register.
    Module.With([](TFramedModuleCore& core) {
        core.RegisterReplyWithoutFlag = true;
        core.Registers[5] = 0x55;
    });
    QVector<quint16> words;
    EXPECT_FALSE(Link.ReadRegistersTcp(Tcp(), 5, 1, words));
    // Bytes left over from the rejected reply would be taken for the start of the next one, so the
    // rejection has to empty the input. The read that follows on the same connection depends on
    // it.
    EXPECT_EQ(Tcp().bytesAvailable(), 0);
    Module.With([](TFramedModuleCore& core) { core.RegisterReplyWithoutFlag = false; });
    ASSERT_TRUE(Link.ReadRegistersTcp(Tcp(), 5, 1, words));
    EXPECT_EQ(words, QVector<quint16>{0x55});
}

TEST_F(FramedTcpTest, RepliesLongerThanTheBufferOrShortOfWhatWasAskedAreRejected)
{
    // One of the cases below ends only when the wait for missing bytes runs out, hence the short
    // limits.
    Link.SetTimeouts({300, 20, 300});
    QVector<quint16> words;
    Module.With([](TFramedModuleCore& core) { core.ExtraReplyLength = 0x8000; });
    EXPECT_FALSE(Link.ReadRegistersTcp(Tcp(), 0, 2, words));
    // Says more than it sends: the payload never completes.
    Module.With([](TFramedModuleCore& core) { core.ExtraReplyLength = 2; });
    EXPECT_FALSE(Link.ReadRegistersTcp(Tcp(), 0, 2, words));
    // Sends fewer words than asked.
    Module.With([](TFramedModuleCore& core) { core.ExtraReplyLength = 0; });
    EXPECT_FALSE(Link.ReadRegistersTcp(Tcp(), 0, 0x4000, words)); // more than a reply can hold
    // The same connection still works after three rejected replies, so none of them may leave
    // bytes behind.
    EXPECT_TRUE(Link.ReadRegistersTcp(Tcp(), 0, 2, words));
}

TEST_F(FramedTcpTest, SilenceRaisesTheReadTimeOut)
{
    Link.SetTimeouts({200, 20, 200});
    Link.SendFrameTcp(Tcp(), framed::cmdStopMonitor); // the module answers nothing
    try {
        // Silence is reported by an exception, unlike a malformed reply, for which
        // ReadRegistersTcp returns false. Callers need to handle both.
        Link.ReceiveReplyTcp(Tcp(), framed::cmdStopMonitor);
        // Without this line the test would pass when nothing is thrown. ADD_FAILURE records the
        // failure and lets the test run on.
        ADD_FAILURE() << "no time-out";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Socket READ Timeout."));
    }
}

TEST_F(FramedTcpTest, VersionMonitorAndSuspend)
{
    // The module state is shared by the whole program and outlives the fixture. Resetting it makes
    // sure that the 1.8 checked below was parsed from this "V1.80" and not left by another test.
    ModuleState() = TModuleFirmwareState();
    QString version;
    ASSERT_TRUE(Link.QueryVersionTcp(Tcp(), version));
    EXPECT_EQ(version, QStringLiteral("T240G V1.80"));
    EXPECT_DOUBLE_EQ(ModuleState().ModuleFirmwareVersion, 1.8);

    Link.SuspendImageAreasTcp(Tcp(), true, false);
    Link.SetMonitorTcp(Tcp(), true, true);
    // Sending does not wait for the module to act, so its state is polled before it is examined.
    // The suspend frame went out earlier on the same stream, so its words are expected to be there
    // once the monitor is on.
    ASSERT_TRUE(TPtyPeer::WaitUntil([&] { return Module.With([](TFramedModuleCore& core) { return core.MonitorOn; }); },
                                    2000ms));
    Module.With([](TFramedModuleCore& core) {
        // The second flag accounts for the 4: the serial test passes false for it and gets 0.
        EXPECT_EQ(core.MonitorWord, 4);
        // Each suspend flag ends up in the lowest bit of its own word: (true, false) gives C001
        // and 3000, and the serial test's (false, true) gives C000 and 3001.
        EXPECT_EQ(core.SuspendWords, (std::vector<std::uint16_t>{0xC001, 0x3000}));
    });

    Module.SendMonitorFrame("Rx:#-70", Bytes("0005 8301 00 FE"));
    ASSERT_TRUE(Link.ReceiveMonitorFrame(Tcp(), 2000));
    const auto buffer = TCommsBuffer::CreateFromFrame(TCommsBufferClass::Gateway, Link.ReplyPayload());
    // The '#' splits the text of the frame: "Rx:" leads the line, the data bytes follow in hex,
    // and "-70" closes it.
    EXPECT_EQ(buffer->LineText(false, QTime()), QStringLiteral("Rx: 00 05 83 01 00 FE   -70"));

    // Anything but a monitor frame is dropped.
    Module.Send(TFramedModuleCore::Frame(0x8003, Bytes("0001")));
    // The unwanted frame must be consumed as well as refused, or it would stand in front of the
    // next monitor frame.
    EXPECT_FALSE(Link.ReceiveMonitorFrame(Tcp(), 2000));
    EXPECT_EQ(Tcp().bytesAvailable(), 0);

    Link.SetMonitorTcp(Tcp(), false, false);
    ASSERT_TRUE(TPtyPeer::WaitUntil(
        [&] { return Module.With([](TFramedModuleCore& core) { return !core.MonitorOn; }); }, 2000ms));
}

TEST_F(FramedTcpTest, ReadConfigurationAppliesTheWholeStream)
{
    // Words travel high byte first, so "0001 0002" arrives as {1, 2}. The sensitivities start with
    // their own word count, here 2 for two words, which lets them pass the count check.
    SetConfiguration(TFramedModuleCore::SectionStream({{0x4000, Bytes("0001 0002")},
                                                       {0x5EC8, Bytes("0002 0009")},
                                                       {0x6000, Bytes("0003")},
                                                       {0x8000, Bytes("0102")}}));
    ASSERT_TRUE(ReadConfigurationTcp(Link, Tcp(), Configuration, true));
    EXPECT_EQ(Configuration.Gateway, (QVector<quint16>{1, 2}));
    EXPECT_EQ(Configuration.Sensitivities, (QVector<quint16>{2, 9}));
    EXPECT_EQ(Configuration.BlockMappings, QVector<quint16>{3});
    // The 0x8000 section arrives as an S-record line: S1, count 05 (two address bytes, two data
    // bytes, one checksum), address 8000, data 0102. The checksum is the complement of the sum:
    // 05+80+00+01+02 = 88, which gives 77.
    EXPECT_EQ(Configuration.Applied, QStringList{QStringLiteral("S1058000010277")});
    EXPECT_TRUE(Configuration.AppliedFlag);
    EXPECT_TRUE(Prompt.Records().empty());
}

TEST_F(FramedTcpTest, SensitivitiesOfTheWrongCountAreLeftAsTheyWere)
{
    // The header announces 5 words but the section has only 2. That costs the sensitivities alone:
    // the block mappings behind them are still imported and the read still succeeds, with one
    // warning.
    SetConfiguration(TFramedModuleCore::SectionStream(
        {{0x4000, Bytes("0001")}, {0x5EC8, Bytes("0005 0009")}, {0x6000, Bytes("0003")}}));
    // The answer has to be queued before the call, since the message box comes up while
    // ReadConfigurationTcp is running.
    Prompt.Answer(mrOk);
    ASSERT_TRUE(ReadConfigurationTcp(Link, Tcp(), Configuration, false));
    EXPECT_TRUE(Configuration.Sensitivities.isEmpty());
    EXPECT_EQ(Configuration.BlockMappings, QVector<quint16>{3});
    ASSERT_EQ(Prompt.Records().size(), 1u);
    EXPECT_TRUE(Prompt.Records().front().Text.startsWith(QStringLiteral("Could not load Scaled Block Sensitivities!")));
    EXPECT_EQ(Prompt.Records().front().Type, TMsgDlgType::mtWarning);
}

TEST_F(FramedTcpTest, StreamsThatAreNotWholeApplyNothing)
{
    struct TCase
    {
        const char* Name;
        std::string Stream;
        // How many message boxes the case brings up. A wrong total or first tag fails without one;
        // missing block mappings are reported to the user.
        int Messages;
    };
    const std::string good = TFramedModuleCore::SectionStream({{0x4000, Bytes("0001")}, {0x6000, Bytes("0003")}});
    std::string wrongTotal = good;
    // The cast brings the sum back to one byte, so the last byte differs from the good stream even
    // when it was FF and wraps to 00.
    wrongTotal.back() = static_cast<char>(wrongTotal.back() + 1);
    const TCase cases[] = {
        {"wrong total", wrongTotal, 0},
        {"first tag", TFramedModuleCore::SectionStream({{0x4001, Bytes("0001")}, {0x6000, Bytes("0003")}}), 0},
        {"no block mappings", TFramedModuleCore::SectionStream({{0x4000, Bytes("0001")}, {0x8000, Bytes("01")}}), 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // One prompt serves all the cases, so old records are cleared to keep the count below per
        // case.
        Prompt.Clear();
        for (int i = 0; i < c.Messages; ++i)
            Prompt.Answer(mrOk);
        SetConfiguration(c.Stream);
        EXPECT_FALSE(ReadConfigurationTcp(Link, Tcp(), Configuration, false));
        // In the last case the gateway section is valid by itself and still must not arrive. The
        // stream therefore has to be checked as a whole before the first import, or a failed read
        // would leave a half-changed configuration.
        EXPECT_TRUE(Configuration.Gateway.isEmpty());
        EXPECT_TRUE(Configuration.BlockMappings.isEmpty());
        EXPECT_EQ(Configuration.Applies, 0);
        EXPECT_EQ(int(Prompt.Records().size()), c.Messages);
    }
}

TEST_F(FramedTcpTest, UploadSendsTheLinesInTheirOrder)
{
    ModuleState() = TModuleFirmwareState();
    ASSERT_TRUE(UploadConfigurationTcp(Link, Tcp(), Configuration));
    // The state was reset above, so this 1.8 shows that the upload asks the module for its version
    // itself and hands it to the firmware check.
    EXPECT_EQ(Configuration.FirmwareChecks, QList<double>{1.8});
    EXPECT_EQ(Module.With([](TFramedModuleCore& core) { return core.Uploaded; }), "M1|M2|G1|S|B1");
}

TEST_F(FramedTcpTest, AConfigurationLargerThanTheBufferIsRefused)
{
    try {
        // One byte over the limit is the smallest payload that must be refused. The refusal is an
        // exception, so reaching the next line is a failure.
        Link.UploadSectionsTcp(Tcp(), QByteArray(framed::MaxPayload + 1, 'x'));
        ADD_FAILURE() << "sent";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Frame too large to send."));
    }
}

// ---- Serial ----

constexpr int LinkPort = 44;

// Runs the link over a pseudo-terminal whose slave side is registered as a com port. Module is
// declared first and so outlives the port that is open on it.
class FramedSerialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tarvix::test::SetUpOnPeer(Comm, LinkPort, Module.SlavePath());
        ASSERT_TRUE(Comm.Open());
        // Connecting stores the version in the shared module state, so each test starts from an
        // empty one.
        ModuleState() = TModuleFirmwareState();
    }
    void TearDown() override
    {
        // The port is closed while its number is still registered; the registration goes last so
        // that the next test can use the same number.
        Comm.Close();
        UnregisterComPort(LinkPort);
    }
    // Tests that skip this call get the module in its starting mode, which the test for
    // configuration mode relies on.
    void SetMode(TFramedModuleCore::TMode mode)
    {
        Module.With([&](TFramedModuleCore& core) { core.Mode = mode; });
    }

    TFramedSerialModule Module;
    TVVComm Comm;
    TFramedLink Link;
    TFakeConfiguration Configuration;
};

TEST_F(FramedSerialTest, DebugModeRegistersMonitorAndLeaving)
{
    // On the serial line the module answers frames in debug mode only, so this must precede the
    // register calls. The last read of the test shows the other side: after leaving debug mode the
    // same request fails.
    ASSERT_TRUE(StartDebugMode(Comm));
    ASSERT_TRUE(Link.WriteRegistersSerial(Comm, 10, {1, 2}));
    QVector<quint16> words;
    ASSERT_TRUE(Link.ReadRegistersSerial(Comm, 10, 2, words));
    EXPECT_EQ(words, (QVector<quint16>{1, 2}));
    // A reply of 100 registers (208 bytes) still comes in one read.
    ASSERT_TRUE(Link.ReadRegistersSerial(Comm, 0, 100, words));
    EXPECT_EQ(words.size(), 100);
    EXPECT_TRUE(Link.SuspendImageAreasSerial(Comm, false, true));
    EXPECT_TRUE(Link.SetMonitorSerial(Comm, true, false));
    ASSERT_TRUE(TPtyPeer::WaitUntil([&] { return Module.With([](TFramedModuleCore& core) { return core.MonitorOn; }); },
                                    2000ms));
    EXPECT_TRUE(Link.StopDebugModeSerial(Comm));
    Module.With([](TFramedModuleCore& core) {
        EXPECT_EQ(core.MonitorWord, 0);
        EXPECT_EQ(core.SuspendWords, (std::vector<std::uint16_t>{0xC000, 0x3001}));
        EXPECT_EQ(core.Mode, TFramedModuleCore::TMode::Configuration);
    });
    // Out of debug mode, frames are not answered.
    EXPECT_FALSE(Link.ReadRegistersSerial(Comm, 10, 2, words));
}

TEST_F(FramedSerialTest, ASilentModuleDoesNotStartDebugMode)
{
    SetMode(TFramedModuleCore::TMode::Silent);
    EXPECT_FALSE(StartDebugMode(Comm));
}

TEST_F(FramedSerialTest, ConnectingAModuleInConfigurationMode)
{
    // False means that the module was already in configuration mode and nothing had to be
    // switched; the version is still read and checked. The count of debug starts confirms that
    // debug mode was not entered on the way.
    EXPECT_FALSE(ConnectLegacyModule(Comm, &Configuration, Link));
    EXPECT_DOUBLE_EQ(ModuleState().ModuleFirmwareVersion, 1.8);
    EXPECT_EQ(Configuration.FirmwareChecks, QList<double>{1.8});
    EXPECT_EQ(Module.With([](TFramedModuleCore& core) { return core.DebugStarts; }), 0);
}

TEST_F(FramedSerialTest, A240GInDebugModeIsSwitchedToConfigurationMode)
{
    SetMode(TFramedModuleCore::TMode::Debug);
    // True reports that a switch was needed. The module sees debug mode started once and then a
    // single frame, command 0x0B, before the version check takes place.
    EXPECT_TRUE(ConnectLegacyModule(Comm, &Configuration, Link));
    EXPECT_EQ(Configuration.FirmwareChecks, QList<double>{1.8});
    Module.With([](TFramedModuleCore& core) {
        EXPECT_EQ(core.DebugStarts, 1);
        // front() on an empty list is undefined, so the count is asserted first. Inside a lambda
        // ASSERT_EQ leaves only the lambda, and it requires one that returns void.
        ASSERT_EQ(core.Frames.size(), 1u);
        EXPECT_EQ(core.Frames.front().Command, 0x0B);
    });
}

TEST_F(FramedSerialTest, AModuleThatDoesNotAnswerTheConfigurationPrompt)
{
    const QString message = QStringLiteral(
        "Unable to communicate with module. Ensure module is in Config Mode (Depress Config Button for 5 seconds), and "
        "that Com Port settings are correct.");
    struct TCase
    {
        TFramedModuleCore::TMode Mode;
        bool Is240G;
    };
    // Two different causes end in the same message: a unit in debug mode that is not a 240G, and a
    // 240G that says nothing at all.
    for (const TCase c :
         {TCase{TFramedModuleCore::TMode::Debug, false}, TCase{TFramedModuleCore::TMode::Silent, true}}) {
        SetMode(c.Mode);
        Configuration.Gateway240G = c.Is240G;
        try {
            ConnectLegacyModule(Comm, &Configuration, Link);
            ADD_FAILURE() << "connected";
        } catch (const ESRecError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    // Both attempts failed before a version was known, so the firmware check must not have run.
    EXPECT_TRUE(Configuration.FirmwareChecks.isEmpty());
}

} // namespace
