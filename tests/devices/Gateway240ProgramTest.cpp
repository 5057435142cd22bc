// Writing a 240-C gateway into the simulated module and reading it back: the
// dialogue byte for byte against a transcript, the security record only for
// new-style modules, Cancel within one line, a read back that gives the same
// gateway, and reads that fail or are refused leaving the gateway as it was.
#include "Gateway240TestSupport.h"
#include "common/VirtualPacingClock.h"

#include "foundation/services/Progress.h"
#include "foundation/settings/ComPorts.h"
#include "peers/ModuleSimulator.h"
#include "project/ModuleLinkTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

using tarvix::peers::TModuleSimulator;

constexpr int ModulePort = 4821;

// A progress display that asks to cancel once `CancelAfter` steps are done.
class TCancellingProgress : public TProgress
{
public:
    int CancelAfter = -1;

protected:
    void DoProcessEvents() override
    {
        if (CancelAfter >= 0 && StepsDone() >= CancelAfter)
            RequestCancel();
    }
};

class Gateway240Program : public TGatewayProjectTest
{
protected:
    void SetUp() override
    {
        TGatewayProjectTest::SetUp();
        Gateway = Add(QStringLiteral("240-C"), 40);
        Remote5 = Add(QStringLiteral("RTU"), 5);
        Remote7 = Add(QStringLiteral("RTU"), 7);
        Repeater12 = Add(QStringLiteral("RTU"), 12);
        ASSERT_TRUE(Gateway && Remote5 && Remote7 && Repeater12);
        Maps = TMaps240c::Of(Gateway);
        ASSERT_NE(Maps, nullptr);
        RegisterComPort(ModulePort, QString::fromStdString(Module.SlavePath()));
        Module.AddCommand("E", "O");
        Module.AddUploadCommand("U", "O");
    }
    void TearDown() override
    {
        UnregisterComPort(ModulePort);
        TGatewayProjectTest::TearDown();
    }

    // Outputs at 3 and 4 to the unit at 5 over the repeater 12, polled at
    // start-up and sent without acknowledgement; inputs of the unit at 7 at
    // 20 and 21, polled when communications fail.
    void BuildGateway()
    {
        TMap240c* out3 = MapOutput(Gateway, 3, Remote5, QStringLiteral("DOT1"), {Repeater12->GetUnitID()});
        MapOutput(Gateway, 4, Remote5, QStringLiteral("DOT2"), {Repeater12->GetUnitID()});
        out3->SetTimer(QStringLiteral("00:00:02:30"));
        TMap240c* in20 = MapInput(Remote7, QStringLiteral("DIN1"), Gateway, 20);
        MapInput(Remote7, QStringLiteral("DIN2"), Gateway, 21);
        in20->SetTimer(QStringLiteral("00:01:00:00"));
        out3->GetRemote()->SetStartupPoll(true);
        out3->GetRemote()->SetAcknowledged(false);
        in20->GetRemote()->SetCommsFailPoll(true);
    }

    // The module's side of the dialogue, one line per command and per
    // uploaded line.
    QStringList Transcript() const
    {
        QStringList lines;
        for (const std::string& command : Module.Commands())
            lines.append(QStringLiteral("command ") + QString::fromStdString(command));
        for (const auto& upload : Module.Uploads()) {
            lines.append(QStringLiteral("upload ") + QString::fromStdString(upload.Command));
            for (const auto& line : upload.Lines)
                lines.append(QStringLiteral("  ") + QString::fromStdString(line.Text));
        }
        return lines;
    }

    // What the module holds after the upload, as it sends it back.
    static std::string RecordsText(const QStringList& lines)
    {
        std::string text;
        for (const QString& line : lines)
            text += line.toStdString() + "\r\n";
        return text;
    }
    QStringList UploadedLines() const
    {
        QStringList lines;
        for (const auto& upload : Module.Uploads())
            for (const auto& line : upload.Lines)
                lines.append(QString::fromStdString(line.Text));
        return lines;
    }

    TCommsModuleLinks Links;
    TModuleSimulator Module;
    TUnit* Gateway = nullptr;
    TUnit* Remote5 = nullptr;
    TUnit* Remote7 = nullptr;
    TUnit* Repeater12 = nullptr;
    TMaps240c* Maps = nullptr;
};

TEST_F(Gateway240Program, TheUploadIsTheTranscriptByteForByte)
{
    // The lines' pacing is the upload dialogue's (tested with it); a clock
    // that never sleeps keeps this transcript free of the machine's load.
    TVirtualPacingClock clock;
    BuildGateway();
    TestPrompt().Answer(mrYes).Answer(mrOk);
    ASSERT_TRUE(Maps->ProgramModule(ModulePort));
    // The reset 'x' gets no answer: the module may take it a little after
    // the program went on.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 3000 && Module.ResetCount() < 1)
        QThread::msleep(10);
    EXPECT_EQ(Module.ResetCount(), 1);
    EXPECT_TRUE(TestPrompt().Texts().last().contains("Module has been reset."));

    QFile golden(FixturePath(QStringLiteral("images/Upload240c.txt")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << Transcript().join('\n').toStdString();
    const QStringList expected = QString::fromLatin1(golden.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(Transcript(), expected) << Transcript().join('\n').toStdString();
    EXPECT_FALSE(clock.Sleeps.empty()) << "the lines were paced";
}

// Only the module's own answer after the echo of the last line decides: a
// module whose echo comes back garbled as prompts and which then refuses
// makes the programming fail; one that echoes and takes the records does
// not.
TEST_F(Gateway240Program, AGarbledEchoIsNoAnswer)
{
    TVirtualPacingClock clock;
    BuildGateway();
    Module.SetUploadEcho(true, 'O');
    Module.AddUploadCommand("U", "E");
    TestPrompt().SetLenient(true);
    try {
        Maps->ProgramModule(ModulePort);
        ADD_FAILURE() << "the refused upload was taken as done";
    } catch (const ESRecError& e) {
        EXPECT_EQ(e.Message(), "Error Programming Flash Memory. E");
    }
    EXPECT_EQ(Module.ResetCount(), 0);

    Module.SetUploadEcho(true);
    Module.AddUploadCommand("U", "O");
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo).Answer(mrOk);
    EXPECT_TRUE(Maps->ProgramModule(ModulePort));
    const auto uploads = Module.Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].Lines.size(), uploads[0].Lines.size());
}

TEST_F(Gateway240Program, AnOldStyleModuleGetsNoSecurityRecordAndDecliningTheResetStillSucceeds)
{
    BuildGateway();
    Module.SetVersionReply("V1.31\r");
    TestPrompt().Answer(mrNo).Answer(mrOk);
    ASSERT_TRUE(Maps->ProgramModule(ModulePort));
    EXPECT_EQ(Module.ResetCount(), 0);
    EXPECT_TRUE(TestPrompt().Texts().last().contains("Please power down the unit"));
    const QStringList lines = UploadedLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines, Maps->BuildConfigurationLines()) << "no record at 0xFFF0";
}

TEST_F(Gateway240Program, AGatewayWithoutRemotesSendsItsHeaderAndTheSecurityRecord)
{
    TestPrompt().Answer(mrNo).Answer(mrOk);
    ASSERT_TRUE(Maps->ProgramModule(ModulePort));
    const QStringList lines = UploadedLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], BuildAddressSRecord(40, 1234));
    EXPECT_EQ(SRecordAddress(lines[1]), 0xFFF0);
}

TEST_F(Gateway240Program, CancelStopsTheUploadWithinOneLine)
{
    BuildGateway();
    TCancellingProgress progress;
    TScopedInstall<TProgress*> install(ProgressSeam(), &progress);
    // The first three steps belong to the stages before the upload.
    progress.CancelAfter = 2;
    EXPECT_THROW(Maps->ProgramModule(ModulePort), ECancelProgress);
    // The module takes a line as done once the line has been silent for a
    // while; wait for the second, then make sure no third follows.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 3000 &&
           (Module.Uploads().empty() || Module.Uploads()[0].Lines.size() < 2 || !Module.Uploads()[0].Finished))
        QThread::msleep(20);
    const auto uploads = Module.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].Lines.size(), 2u);
    EXPECT_FALSE(Maps->GetSerialLink()->IsOpen());
}

TEST_F(Gateway240Program, ReadingBackGivesTheSameGateway)
{
    BuildGateway();
    const QStringList before = Describe(*Maps);
    TestPrompt().Answer(mrNo).Answer(mrOk);
    ASSERT_TRUE(Maps->ProgramModule(ModulePort));
    // The records as the connected module takes them (its firmware decides
    // the no-acknowledgement bit).
    const QStringList lines = Maps->BuildConfigurationLines();

    Module.AddCommand("R", RecordsText(UploadedLines()));
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo).Answer(mrOk);
    ASSERT_TRUE(Maps->LoadModule(ModulePort, false)) << TestPrompt().Texts().join('\n').toStdString();
    // As the main window does after a read: the references find their units.
    Gateway->ResolveMappingRefs();
    EXPECT_EQ(Maps->BuildConfigurationLines(), lines);
    EXPECT_EQ(Describe(*Maps), before);

    // And the project keeps what was read.
    const QString gatewayID = Gateway->GetUnitID();
    Reopen();
    TMaps240c* reopened = TMaps240c::Of(ByID(gatewayID));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->BuildConfigurationLines(), lines);
}

// The unit's own Program Unit and Load Unit take the project's COM port; a
// port that is no port ends in its message, never silently.
TEST_F(Gateway240Program, TheUnitIsProgrammedAndReadThroughTheProjectsComPort)
{
    BuildGateway();
    const QStringList before = Describe(*Maps);
    int comPort = ModulePort;
    TProjectHost host = ProjectHostSeam().Get();
    host.GetCommPort = [&comPort] { return comPort; };
    TScopedInstall<TProjectHost> port(ProjectHostSeam(), host);

    TestPrompt().Answer(mrNo).Answer(mrOk);
    ASSERT_TRUE(Gateway->ProgramUnit()) << TestPrompt().Texts().join('\n').toStdString();
    EXPECT_FALSE(UploadedLines().isEmpty());
    Module.AddCommand("R", RecordsText(UploadedLines()));
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo).Answer(mrOk);
    ASSERT_TRUE(Gateway->LoadFromUnit(false)) << TestPrompt().Texts().join('\n').toStdString();
    Gateway->ResolveMappingRefs();
    EXPECT_EQ(Describe(*Maps), before);

    comPort = 0;
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "load" : "program");
        TestPrompt().Clear();
        EXPECT_FALSE(load ? Gateway->LoadFromUnit(false) : Gateway->ProgramUnit());
        EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("The Specified Com Port was unable to be opened.")});
    }
}

TEST_F(Gateway240Program, AReadThatFailsHalfWayLeavesTheGatewayAsItWas)
{
    BuildGateway();
    const QStringList before = Describe(*Maps);
    const int remoteRows = Rmts240cDB()->GetLiveCount();
    const int mappingRows = Maps240cDB()->GetLiveCount();
    QStringList lines = Maps->BuildConfigurationLines();
    // Another gateway's configuration, whose second input record is cut short.
    lines = QStringList{lines[0], BuildRemoteSRecord(T240cRemoteImage{0, 9, {}, 40, 30, true, false, false}),
                        BuildMappingSRecord({30, 0, T240cMappingKind::Input, QStringLiteral("00:00:00:00")}, 31),
                        BuildS1Record(0x8008 + 6 * 31, QByteArray("\x00\x01\x00\x00", 4))};

    struct TCase
    {
        const char* What;
        std::string Records;
        bool Raises;
    } cases[] = {
        {"a record the decoder refuses", RecordsText(lines), false},
        {"a garbled record on the line", lines[0].toStdString() + "\r\nS1070000FFFF\r\n", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TModuleSimulator module;
        module.AddCommand("R", c.Records);
        RegisterComPort(ModulePort + 1, QString::fromStdString(module.SlavePath()));
        TestPrompt().Clear();
        TestPrompt().SetLenient(true);
        if (c.Raises)
            EXPECT_THROW(Maps->LoadModule(ModulePort + 1, false), ESRecError);
        else
            EXPECT_FALSE(Maps->LoadModule(ModulePort + 1, false));
        EXPECT_EQ(Describe(*Maps), before);
        EXPECT_EQ(Rmts240cDB()->GetLiveCount(), remoteRows);
        EXPECT_EQ(Maps240cDB()->GetLiveCount(), mappingRows);
        EXPECT_EQ(Gateway->GetAddressText(), "40");
        UnregisterComPort(ModulePort + 1);
    }
}

TEST_F(Gateway240Program, AHeaderTheGatewayCannotTakeChangesNothing)
{
    BuildGateway();
    const QStringList before = Describe(*Maps);
    struct TCase
    {
        const char* What;
        int UnitAddress;
        bool AsNewUnit;
        bool Raises;
        QString Message;
    } cases[] = {
        {"address 0", 0, false, true, "Module configuration is invalid. Unit Address must be between 1 and 95."},
        {"address 96 as a new unit", 96, true, true,
         "Module configuration is invalid. Unit Address must be between 1 and 95."},
        {"another address", 41, false, false, "The Connected unit has a Unit Address of 41"},
        // The remote at 5 holds it.
        {"another unit's address", 5, false, false, "Cannot load the unit into this address."},
        {"another unit's address as a new unit", 5, true, false, "Cannot load the unit into this address."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TestPrompt().Clear();
        TestPrompt().SetLenient(true);
        const QStringList lines = {BuildAddressSRecord(c.UnitAddress, 1234)};
        if (c.Raises) {
            try {
                Maps->ApplyReadConfiguration(lines, c.AsNewUnit);
                ADD_FAILURE() << "no error";
            } catch (const ESRecError& e) {
                EXPECT_EQ(e.Message(), c.Message);
            }
        } else {
            EXPECT_FALSE(Maps->ApplyReadConfiguration(lines, c.AsNewUnit));
            EXPECT_TRUE(TestPrompt().Texts().join('\n').contains(c.Message));
        }
        EXPECT_EQ(Describe(*Maps), before);
    }
    // A system address the project does not have: Cancel changes nothing.
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    EXPECT_FALSE(Maps->ApplyReadConfiguration({BuildAddressSRecord(40, 999)}, false));
    EXPECT_EQ(Describe(*Maps), before);
    EXPECT_EQ(Project->GetSystemAddress(), 1234);
}

TEST_F(Gateway240Program, AfterReadingAGatewayAnswersAtItsLowestAddress)
{
    BuildGateway();
    int lowest = 0;
    // The gateway holds 40 and 2; the module answers at 40.
    ASSERT_TRUE(Maps->AllocateVirtualAddress(2, lowest));
    ASSERT_EQ(lowest, 2);
    TestPrompt().Answer(mrNo).Answer(mrOk);
    ASSERT_TRUE(Maps->ProgramModule(ModulePort));
    QStringList lines = UploadedLines();
    lines[0] = BuildAddressSRecord(40, 1234);
    Module.AddCommand("R", RecordsText(lines));
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo).Answer(mrOk);
    ASSERT_TRUE(Maps->LoadModule(ModulePort, false));
    EXPECT_EQ(Gateway->GetAddressText(), "2");
    for (TRmt240c* remote : Maps->RealRemotes())
        EXPECT_EQ(remote->Row().LOCALADDR, Gateway->GetUnitID());
}

} // namespace
} // namespace tarvix::test
