// Images written into a simulated gateway module and read back over a
// pseudo-terminal, with the protocol-type check; the security state word.
#include "ImageTestSupport.h"

#include "ModuleLinkTestSupport.h"
#include "common/ScriptedPrompt.h"
#include "common/VirtualPacingClock.h"
#include "foundation/services/Progress.h"
#include "foundation/settings/ComPorts.h"
#include "foundation/srecord/SRecordText.h"
#include "peers/ModuleSimulator.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"

#include <gtest/gtest.h>

using namespace tarvix::test;
using tarvix::peers::TModuleSimulator;

namespace {

// RegisterComPort maps this number to the simulator's terminal path. The write test takes the next
// number for modules of its own, so that its links do not collide with the fixture's open one.
constexpr int SimulatedPort = 4711;

// Module memory holds words high byte first, whatever the byte order of the host: 0xC003 becomes
// C0, 03.
std::vector<std::uint8_t> WordBytes(const QList<quint16>& words)
{
    std::vector<std::uint8_t> bytes;
    for (const quint16 word : words) {
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
    return bytes;
}

// A module on a pseudo-terminal and an open link to it, as a 240C map
// offers them.
class ModuleTransfer : public TImageTest
{
protected:
    ModuleTransfer()
    {
        // The number has to be registered before a link is created for it. The map gets a bare
        // pointer, so Link keeps ownership and must outlive every use of Map.
        RegisterComPort(SimulatedPort, QString::fromStdString(Module.SlavePath()));
        Link = CreateModuleLink(SimulatedPort);
        Link->Open();
        Map.Unit = &Unit;
        Map.Link = Link.get();
    }
    ~ModuleTransfer() override
    {
        // The link closes while its port is still registered and Module still exists, since
        // members are destroyed only after this body has run.
        Link->Close();
        UnregisterComPort(SimulatedPort);
    }

    // Takes the records BuildSRecordList makes, so a read-back test runs on exactly what an image
    // would have sent.
    void Program(const QStringList& records) { PutIntoModuleMemory(Module, records); }
    // An image header (count and protocol type as given) and entries.
    void ProgramImage(quint16 count, quint16 protocol, const QList<quint16>& entryWords)
    {
        // The header is six words, 12 bytes, with the count second and the protocol type sixth, so
        // entry words begin at 0x400C. The count is not derived from entryWords, which lets a test
        // store one that does not match.
        Module.SetMemory(0x4000, WordBytes(QList<quint16>{0xC003, count, 1, 2, 3, protocol} + entryWords));
    }

    TCommsModuleLinks CommsLinks;
    // The dialogue's pacing is its own test's matter: here it takes no time.
    TVirtualPacingClock PacingClock;
    TModuleSimulator Module;
    std::unique_ptr<IModuleLink> Link;
    TFakeMap Map;
};

// Each case gets a fresh module, because the simulator gathers commands and uploads over its whole
// life and the checks compare the complete lists.
TEST_F(ModuleTransfer, WriteErasesThenUploadsHeaderAndEntries)
{
    struct TCase
    {
        const char* What;
        bool Is240G;
        bool BlockMappings;
        // The commands expected, in order of arrival. A 240-G is erased with "er" instead of "e",
        // and block mappings go straight to the upload.
        std::vector<std::string> Commands;
    } cases[] = {
        {"gateway", false, false, {"e", "u"}},
        {"240-G", true, false, {"er", "u"}},
        {"block mappings: no erase", false, true, {"u"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TModuleSimulator module;
        // The simulator is given a reply only for the erase command that suits the model; the
        // upload command gets its own kind of reply because lines follow it.
        module.AddCommand(c.Is240G ? "er" : "e", "O");
        module.AddUploadCommand("u", "O");
        // The same number is registered again on each pass with the new module's path, so one call
        // after the loop is enough to remove it.
        RegisterComPort(SimulatedPort + 1, QString::fromStdString(module.SlavePath()));
        const std::unique_ptr<IModuleLink> link = CreateModuleLink(SimulatedPort + 1);
        link->Open();
        Unit.Model240G = c.Is240G;
        // The image reaches its link through the map, so the pointer has to be switched before the
        // image writes. It is valid for this pass only, as the link is freed at the end of it.
        Map.Link = link.get();
        TTestImage image(&Map, 5);
        image.BlockMappings = c.BlockMappings;
        // Two entries and the header make the three records that the upload is compared with line
        // by line.
        image.GetEntry(image.AppendEntry())->SetWord(0, 0x0102);
        image.GetEntry(image.AppendEntry())->SetWord(1, 0x0304);
        QStringList records;
        image.BuildSRecordList(records);

        image.WriteToModule();
        EXPECT_EQ(module.Commands(), c.Commands);
        const auto uploads = module.Uploads();
        ASSERT_EQ(uploads.size(), 1u);
        ASSERT_EQ(uploads[0].Lines.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(QString::fromStdString(uploads[0].Lines[static_cast<std::size_t>(i)].Text), records[i]);
        // Three records, three progress steps.
        EXPECT_EQ(TheProgress().StepCount(), 3);
        EXPECT_EQ(PacingClock.Looks.size(), 3u); // every line went out paced
        // The clock belongs to the fixture and is shared by the cases; without clearing it the
        // second case would count six looks instead of three.
        PacingClock.Looks.clear();
        link->Close();
        // An image still marked as modified writes itself to its file when freed, which is not
        // wanted here.
        image.SetModified(false);
    }
    UnregisterComPort(SimulatedPort + 1);
}

TEST_F(ModuleTransfer, ReadBackGivesTheImageThatWasWritten)
{
    TFakeUnit source = Unit;
    // The written image gets a unit word of its own, 0x0009, so its record and that of the read
    // image (0x0203) can stand side by side in the same file.
    source.AddressWord = 0x0009;
    TTestImage written(&source, 5);
    // Ten entries are more than the test image takes by default, so both images need the higher
    // limit; otherwise the read would end with no entries.
    written.SetMaxCount(20);
    for (quint16 i = 0; i < 10; ++i) {
        TUserConfigEntry* entry = written.GetEntry(written.AppendEntry());
        entry->SetWord(0, static_cast<quint16>(0x1000 + i));
        entry->SetWord(1, static_cast<quint16>(0x2000 + i));
    }
    written.SaveToFile();
    QStringList records;
    written.BuildSRecordList(records);
    // The records go straight into the simulator's memory, so this test does not depend on
    // WriteToModule.
    Program(records);

    TTestImage read(&Map, 5);
    read.SetMaxCount(20);
    read.ReadFromModule();
    EXPECT_EQ(read.GetImageWords(), written.GetImageWords());
    EXPECT_EQ(read.GetEntries()->Count(), 10);
    EXPECT_FALSE(read.IsModified()); // saved at once
    // The header first, then the image in runs of 36 bytes.
    using TRead = std::pair<unsigned, unsigned>;
    // The header read yields the count, and from it the size: 12 + 10 * 4 = 52 bytes. The image is
    // then read from its start again, header included: 36 bytes at 0x4000, and the remaining 16 at
    // 0x4000 + 0x24 = 0x4024.
    EXPECT_EQ(Module.MemoryReads(), (std::vector<TRead>{{0x4000, 12}, {0x4000, 36}, {0x4024, 16}}));
    TBinFile file(Folder.Path(), TBinFile::fmOpenRead);
    // Both keys are found in the one file: the read image was saved under its own unit word and
    // did not replace the written one.
    EXPECT_TRUE(file.FindRecord(0x0203, 5));
    EXPECT_TRUE(file.FindRecord(0x0009, 5));
}

TEST_F(ModuleTransfer, ProtocolTypeOfTheModuleMustMatchTheImage)
{
    // Compared character for character, including the "\n\r" pairs, in which the line feed comes
    // before the carriage return.
    const QString olderQuestion =
        QStringLiteral("This module was programmed using an older version of configuration software that did \n\r"
                       "not save the Protocol type. Please confirm that the connected module is a \n\r"
                       "Ethernet (ModbusTCP, EthernetIP, IT) otherwise the uploaded configuration will be corrupt."
                       "\n\rSave the uploaded configuration?");
    struct TCase
    {
        const char* What;
        quint16 ModuleType;
        bool Gateway;
        int Answer; // to the older-module question; mrNone: not asked
        QString Error;
    } cases[] = {
        {"same type", 5, true, mrNone, {}},
        {"other type", 7, true, mrNone,
         QStringLiteral("Cannont load a Ethernet (ModbusTCP), into a Ethernet (ModbusTCP, EthernetIP, IT), try the "
                        "\"Load Into New\" option.")},
        {"unknown type", 20, true, mrNone,
         QStringLiteral("Unknown Fieldbus Type, unable to load module. Unknown Type Code = 20.")},
        {"older module, cancelled", 0xFFFF, true, mrCancel, QStringLiteral("Upload aborted.")},
        {"older module, confirmed", 0xFFFF, true, mrOk, {}},
        {"no gateway image: no check", 7, false, mrNone, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // A successful read saves into this file, so each case starts from a fresh copy.
        Folder.CopyFixture(QStringLiteral("password_older.bin"));
        const QByteArray before = Folder.Bytes();
        ProgramImage(1, c.ModuleType, {0x7777, 0x8888});
        TestPrompt().Clear();
        // An answer is queued only where a question is expected; the checks at the end of the loop
        // confirm that no other case asks.
        if (c.Answer != mrNone)
            TestPrompt().Answer(c.Answer);
        TTestImage image(&Map, 5, c.Gateway);
        // A loaded image counts as modified. Clearing the flag makes the later check meaningful
        // and keeps a failed case from writing the file when the image is freed.
        image.SetModified(false);
        const QList<quint16> loaded = image.GetImageWords();
        if (c.Error.isEmpty()) {
            image.ReadFromModule();
            // After the confirmed read from an older module the sixth word is the image's own type
            // 5, not the 0xFFFF that was read. Without the gateway check the module's 7 is taken
            // over as it stands.
            EXPECT_EQ(image.GetImageWords(),
                      (QList<quint16>{0xC003, 1, 1, 2, 3, c.Gateway ? quint16(5) : c.ModuleType, 0x7777, 0x8888}));
            EXPECT_NE(Folder.Bytes(), before);
        } else {
            try {
                image.ReadFromModule();
                // FAIL leaves the test function by returning, not by throwing, so the handler
                // below does not catch it.
                FAIL() << "no error";
            } catch (const EUserConfigError& e) {
                EXPECT_EQ(e.Message(), c.Error);
            }
            // A refused read changes nothing: the words loaded before, the modified flag and the
            // file are as they were.
            EXPECT_EQ(image.GetImageWords(), loaded);
            EXPECT_FALSE(image.IsModified());
            EXPECT_EQ(Folder.Bytes(), before);
        }
        if (c.Answer != mrNone) {
            ASSERT_EQ(TestPrompt().Texts(), QStringList{olderQuestion});
            EXPECT_EQ(TestPrompt().Records()[0].Type, TMsgDlgType::mtWarning);
            EXPECT_EQ(TestPrompt().Records()[0].Buttons, mbOKCancel);
        } else {
            // Type errors reach the caller as exceptions, so not even the failing cases may show a
            // message of their own.
            EXPECT_TRUE(TestPrompt().Records().empty());
        }
    }
}

TEST_F(ModuleTransfer, ACountTheImageCannotTakeReadsAsNoEntries)
{
    // 4 is just above the test image's limit of 3, and the module really holds four entries of two
    // words. It is therefore the limit, not a lack of data, that makes the image empty.
    for (const quint16 count : {quint16(0xFFFF), quint16(4)}) {
        SCOPED_TRACE(count);
        ProgramImage(count, 5, {1, 2, 3, 4, 5, 6, 7, 8});
        TTestImage image(&Map, 5);
        image.ReadFromModule();
        EXPECT_EQ(image.GetCount(), 0);
        // The count word in the header is set back too, so that it agrees with the empty entry
        // list.
        EXPECT_EQ(image.HeaderWord(1), 0);
        EXPECT_EQ(image.GetEntries()->Count(), 0);
    }
}

TEST_F(ModuleTransfer, ProtocolTypeAndConnectedProtocolName)
{
    ProgramImage(0, 3, {});
    TTestImage image(&Map, 5);
    // The answer is the module's type, 3, although the image itself was made with type 5.
    EXPECT_EQ(image.ReadProtocolType(), 3);
    // With a count of 0 the image is just the six header words, and the type is passed on
    // unchanged.
    EXPECT_EQ(image.ReadImageFromModule(), (TWordArrayDynamic{0xC003, 0, 1, 2, 3, 3}));

    struct TCase
    {
        bool LinkMade;
        quint16 ModuleType;
        const char* Name;
    } cases[] = {
        {true, 3, "DF1 (Allen Bradley)"},
        {true, 13, "Unknown Protocol Type"},
        {false, 3, "Unknown Protocol Type"},
    };
    Link->Close(); // the project's link takes the port
    for (const TCase& c : cases) {
        ProgramImage(0, c.ModuleType, {});
        // Counts the calls of the factory: each lookup asks for a link once, also when it gets
        // none.
        int made = 0;
        // The hook is static and captures locals of this loop by reference, so it is replaced on
        // each pass and must be reset before anything else could call it.
        TUserConfig::OnCreateSerialLink = [&]() -> std::unique_ptr<IModuleLink> {
            ++made;
            if (!c.LinkMade)
                return nullptr;
            return CreateModuleLink(SimulatedPort);
        };
        EXPECT_EQ(image.GetConnectedProtocolName(), QLatin1String(c.Name));
        EXPECT_EQ(made, 1);
    }
    TUserConfig::OnCreateSerialLink = nullptr;
    // With no factory installed the name is the same as for a link that could not be made or a
    // type code without a name.
    EXPECT_EQ(image.GetConnectedProtocolName(), QStringLiteral("Unknown Protocol Type"));
    image.SetModified(false);
}

TEST_F(ModuleTransfer, TheOpenProjectLendsImagesItsSerialLink)
{
    ProgramImage(0, 3, {});
    TTestImage image(&Map, 5);
    Link->Close(); // the project's link takes the port
    TProjectHost host;
    // The project learns its port number from the host, so the host has to be installed before the
    // project is made.
    host.GetCommPort = [] { return SimulatedPort; };
    const TScopedInstall hostInstall(ProjectHostSeam(), host);
    {
        // The project's lifetime is what is tested: while it exists an image can ask the module
        // for its type, and the end of this scope takes that away again.
        TProject project;
        EXPECT_EQ(image.GetConnectedProtocolName(), QStringLiteral("DF1 (Allen Bradley)"));
    }
    // Without an open project there is no link to ask.
    EXPECT_EQ(image.GetConnectedProtocolName(), QStringLiteral("Unknown Protocol Type"));
    image.SetModified(false);
}

TEST_F(ModuleTransfer, AModuleThatDoesNotAnswerIsReported)
{
    Module.SetAnswering(false);
    TTestImage image(&Map, 5);
    // Cleared first, so that the check after the failed read shows that the read did not set it.
    image.SetModified(false);
    try {
        image.ReadFromModule();
        FAIL() << "no error";
    } catch (const ESRecError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to Communicate with Module"));
    }
    EXPECT_FALSE(image.IsModified());

    // An image without a map has no link at all.
    TTestImage alone(&Unit, 5);
    alone.SetModified(false);
    // GetComm gives null here, and reading and writing turn that into the same exception type as a
    // silent module.
    EXPECT_EQ(alone.GetComm(), nullptr);
    EXPECT_THROW(alone.ReadFromModule(), ESRecError);
    EXPECT_THROW(alone.WriteToModule(), ESRecError);
}

TEST_F(ModuleTransfer, SecurityStateWordIsCheckedAgainstTheProject)
{
    struct TCase
    {
        bool ProjectCode;
        bool ModuleCode;
        // A warning is due when just one of the two sides has a code; if both or neither have one,
        // nothing is shown.
        int Warnings;
    } cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 1}, {true, true, 0}};
    for (const TCase& c : cases) {
        // Whatever an earlier case left in the image file is gone before the project's code is
        // read.
        QFile::remove(Folder.Path());
        TEncryptConfig code(Folder.Folder());
        if (c.ProjectCode)
            code.SetValue(QStringLiteral("ABCDEFGH"));
        // The state is a single word at 0xFFF8: zero stands for a module with a code, 0xFFFF for
        // one without.
        Module.SetMemory(0xFFF8,
                         c.ModuleCode ? std::vector<std::uint8_t>{0, 0} : std::vector<std::uint8_t>{0xFF, 0xFF});
        TestPrompt().Clear();
        // The result is true in all four cases: a mismatch is a warning, not a failed read.
        EXPECT_TRUE(code.ReadFromModule(*Link));
        EXPECT_EQ(static_cast<int>(TestPrompt().Records().size()), c.Warnings);
    }
    // Two bytes are all the check needs from the module.
    EXPECT_EQ(Module.MemoryReads().back(), (std::pair<unsigned, unsigned>{0xFFF8, 2}));
}

} // namespace
