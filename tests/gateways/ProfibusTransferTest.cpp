// The Profibus master configuration written into a simulated module's
// Profibus interface and read back over a pseudo-terminal, the gateway's
// serial link; the records' cuts; the master configuration image of a
// 240-C gateway with its database.
#include "ProfibusGatewayTestSupport.h"

#include "common/CancellingProgress.h"
#include "common/ScriptedPrompt.h"
#include "common/VirtualPacingClock.h"
#include "foundation/services/Progress.h"
#include "foundation/settings/ComPorts.h"
#include "foundation/srecord/SRecordText.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "peers/ModuleSimulator.h"
#include "project/ModuleLinkTestSupport.h"

#include <QFile>

using namespace tarvix::test;
using tarvix::peers::TModuleSimulator;

namespace {

constexpr int SimulatedPort = 4712;

// (address, data words) of each record of a text of records.
std::vector<std::pair<int, int>> RecordShapes(const QString& text)
{
    std::vector<std::pair<int, int>> shapes;
    for (const QString& piece : text.split(QLatin1Char('S'), Qt::SkipEmptyParts)) {
        const QString record = QLatin1Char('S') + piece;
        shapes.emplace_back(SRecordAddress(record), (SRecordCount(record) - 3) / 2);
    }
    return shapes;
}

// A text of records as the module sends it: one record a line, then the
// end record.
std::string AsModuleLines(const QString& text)
{
    std::string lines;
    for (const QString& piece : text.split(QLatin1Char('S'), Qt::SkipEmptyParts))
        lines += "S" + piece.toStdString() + "\r\n";
    return lines + "S9\r\n";
}

class ProfibusTransfer : public TProfibusGatewayTest
{
protected:
    void SetUp() override
    {
        TProfibusGatewayTest::SetUp();
        // The firmware of the last version query is the program's: no test
        // inherits another's.
        ModuleState() = TModuleFirmwareState();
        RegisterComPort(SimulatedPort, QString::fromStdString(Module.SlavePath()));
        Gateway = Add(QStringLiteral("240-C"), 40);
        ASSERT_NE(Gateway, nullptr);
        Maps = TMaps240c::Of(Gateway);
        ASSERT_TRUE(Maps->SetSerialPort(SimulatedPort));
        Link = Maps->GetSerialLink();
        ASSERT_TRUE(Link->Open());
        Module.AddCommand("e", "");
        Module.AddUploadCommand("u", "O");
        for (const char* command : {"pm", "ps", "pz"})
            Module.AddUploadCommand(command, "o");
        Module.SetPromptAfterUpload("pz", 'o');
        Module.AddUploadCommand("pZ", "o");
    }
    void TearDown() override
    {
        if (Link)
            Link->Close();
        TProfibusGatewayTest::TearDown();
        ModuleState() = TModuleFirmwareState();
        UnregisterComPort(SimulatedPort);
    }

    // The database of the gateway on its own (its gateway is no master).
    std::unique_ptr<TProfibusDatabase> Open(bool noLoad = false)
    {
        return std::make_unique<TProfibusDatabase>(Maps, noLoad, &FakeMaster);
    }
    // The gateway's protocol becomes the master: its image and database
    // are loaded from the project.
    TProfibusMstrConfig* GatewayMaster()
    {
        Maps->ChangeGatewayConfig(ptProfibusMaster);
        return MasterOf(Gateway);
    }
    // A modular slave with an input and an output module at station 3, and
    // a compact station at station 100.
    void AddTwoSlaves(TProfibusDatabase& database)
    {
        TProfibusDatabaseEntry* modular = database.GetSlave(database.AddSlave(3, File(TestModularIdent)));
        modular->Slots().AddModule(TestModule(QStringLiteral("In4")));
        modular->Slots().AddModule(TestModule(QStringLiteral("Triple")));
        modular->Slots().AddModule(TestModule(QStringLiteral("Out4")));
        modular->Slots().Rebuild();
        database.GetSlave(database.AddSlave(100, File(CompactIdent)))->Slots().Rebuild();
        database.CalcBusParameters();
    }
    // The module answers the reads with what was uploaded: the master, and
    // each slave at its station; every other station with the end record.
    void AnswerReadsWithUploads()
    {
        for (const auto& upload : Module.Uploads()) {
            if (upload.Command == "pm" && !upload.Lines.empty())
                Module.AddCommand("pM", AsModuleLines(QString::fromStdString(upload.Lines[0].Text).chopped(2)));
        }
        const std::map<int, std::string> stations = UploadedStations();
        for (int station = 0; station < 128; ++station) {
            const auto it = stations.find(station);
            Module.AddCommand("pS" + QStringLiteral("%1").arg(station, 2, 16, QLatin1Char('0')).toUpper().toStdString(),
                              it != stations.end() ? it->second : "S9\r\n");
        }
    }
    // The records of each slave uploaded, by its station address, as the
    // module sends them back.
    std::map<int, std::string> UploadedStations() const
    {
        std::map<int, std::string> stations;
        for (const auto& upload : Module.Uploads()) {
            if (upload.Command != "ps" || upload.Lines.empty())
                continue;
            const QString text = QString::fromStdString(upload.Lines[0].Text).chopped(2); // "S9"
            const QString first = text.split(QLatin1Char('S'), Qt::SkipEmptyParts).value(0);
            stations[HexFieldValue(QLatin1Char('S') + first, 9, 4)] = AsModuleLines(text);
        }
        return stations;
    }
    std::vector<std::string> Commands(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& command : Module.Commands())
            if (command.rfind(prefix, 0) == 0)
                found.push_back(command);
        return found;
    }

    TCommsModuleLinks CommsLinks;
    TVirtualPacingClock PacingClock;
    TModuleSimulator Module;
    TFakeMasterConfig FakeMaster;
    TUnit* Gateway = nullptr;
    TMaps240c* Maps = nullptr;
    IModuleLink* Link = nullptr;
};

TEST_F(ProfibusTransfer, RecordsAreCutIntoBlocksOf126WordsAtTheirOwnPositions)
{
    auto database = Open(true);
    EXPECT_EQ(RecordShapes(database->WordsToSRecord(database->GetHeaderWords(), 0x4000)),
              (std::vector<std::pair<int, int>>{{0, 49}}));

    TWordArrayDynamic slave(871, 0);
    slave[ProfibusSlave::PrmDataLen / 2] = 7;        // 4 words
    slave[ProfibusSlave::CfgDataLen / 2] = 22;       // 20 configuration bytes: 11 words
    slave[ProfibusSlave::InputCount / 2] = 128 << 8; // 130 words: 126 + 4
    slave[ProfibusSlave::InputCount / 2] |= 3;       // 3 output addresses
    slave[ProfibusSlave::SlaveUserDataLen / 2] = 6;  // 3 words
    slave[ProfibusSlave::FurtherBlockLen / 2] = 0;   // nothing
    EXPECT_EQ(
        RecordShapes(database->WordsToSRecord(slave, 0)),
        (std::vector<std::pair<int, int>>{{0, 9}, {18, 4}, {264, 11}, {510, 126}, {762, 4}, {1002, 3}, {1490, 3}}));

    // Length words that reach beyond the record stop at its end.
    slave[ProfibusSlave::FurtherBlockLen / 2] = 0xFFFF;
    const auto shapes = RecordShapes(database->WordsToSRecord(slave, 0));
    EXPECT_EQ(shapes.back().first + 2 * shapes.back().second, ProfibusSlave::RecordSize);

    try {
        database->WordsToSRecord(TWordArrayDynamic(48, 0), 0);
        FAIL() << "no exception";
    } catch (const ESRecError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Invalid SRecord : Record does not match expected Master or Slave data structure"));
    }
}

TEST_F(ProfibusTransfer, WritingSendsMasterSlavesAndEndAndWaitsForTheInterface)
{
    TProfibusMstrConfig* config = GatewayMaster();
    ASSERT_NE(config, nullptr);
    AddTwoSlaves(config->Database());
    QStringList texts;
    config->Database().BuildSRecordList(texts);
    ASSERT_EQ(texts.size(), 3);

    config->WriteToModule();
    // The gateway image first ("e", "u"), then the database.
    EXPECT_EQ(Module.Commands(), (std::vector<std::string>{"e", "u", "pm", "ps", "ps", "pz"}));
    const auto uploads = Module.Uploads();
    ASSERT_EQ(uploads.size(), 5u);
    QStringList image;
    config->BuildModuleSRecords(image);
    ASSERT_EQ(uploads[0].Lines.size(), std::size_t(image.size()));
    EXPECT_EQ(QString::fromStdString(uploads[0].Lines[0].Text), image[0]);
    EXPECT_EQ(SRecordAddress(image[0]), 0x4000);
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(uploads[std::size_t(n) + 1].Lines.size(), 1u);
        EXPECT_EQ(QString::fromStdString(uploads[std::size_t(n) + 1].Lines[0].Text), texts[n] + QStringLiteral("S9"));
    }
    EXPECT_TRUE(uploads[4].Lines.empty());
    EXPECT_EQ(TheProgress().MainText(), QStringLiteral("Programming Profibus Records"));
    EXPECT_EQ(TheProgress().StepCount(), 6);
}

TEST_F(ProfibusTransfer, AnInterfaceThatDoesNotReportReadyFailsOnlyFromFirmware167)
{
    auto database = Open(true);
    AddTwoSlaves(*database);
    Module.SetPromptAfterUpload("pz", 'O'); // the interface does not answer 'o'
    for (const auto& [version, fails] : {std::pair{"V1.66\r", false}, std::pair{"V1.67\r", true}}) {
        SCOPED_TRACE(version);
        Module.SetVersionReply(version);
        Link->QueryModuleVersion();
        if (fails) {
            try {
                database->WriteToModule();
                ADD_FAILURE() << "no exception";
            } catch (const EUserConfigError& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Profibus Interface timed out"));
            }
        } else {
            EXPECT_NO_THROW(database->WriteToModule());
        }
    }
}

TEST_F(ProfibusTransfer, DatabasesThatCannotBeWrittenAreRefusedBeforeAnythingIsSent)
{
    TProfibusMstrConfig& config = *GatewayMaster();
    try {
        config.WriteToModule();
        ADD_FAILURE() << "no exception";
    } catch (const EUserConfigError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("At least one Slave Module must be configured..."));
    }
    // A modular slave whose only module was deleted.
    TProfibusDatabaseEntry* slave = config.Database().GetSlave(config.Database().AddSlave(7, File(TestModularIdent)));
    slave->Slots().AddModule(TestModule(QStringLiteral("In4")));
    slave->Slots().DeleteModule(0);
    slave->Slots().Rebuild();
    ASSERT_EQ(slave->GetRecordWord(ProfibusSlave::CfgDataLen), 2);
    try {
        config.WriteToModule();
        ADD_FAILURE() << "no exception";
    } catch (const EUserConfigError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Slave Node 7 must have at least one I/O Module configured..."));
    }
    EXPECT_TRUE(Module.Commands().empty());
}

TEST_F(ProfibusTransfer, ReadingGivesBackWhatWasWritten)
{
    TProfibusMstrConfig* config = GatewayMaster();
    ASSERT_NE(config, nullptr);
    AddTwoSlaves(config->Database());
    AddEntry(*config, 1, 2, 100, 4, 0);
    ASSERT_EQ(config->GetCount(), 1);
    const TWordArrayDynamic image = AllWords(*config);
    QByteArray written[2];
    QStringList slotTexts[2];
    for (int n = 0; n < 2; ++n) {
        written[n] = SlaveBytes(*config->Database().GetSlave(n));
        slotTexts[n] = SlotTexts(config->Database().GetSlave(n)->Slots());
    }
    config->WriteToModule();
    QStringList records;
    config->BuildModuleSRecords(records);
    PutIntoModuleMemory(Module, records);
    Link->QueryModuleVersion(); // connected again: the module prompts with "O" once more
    AnswerReadsWithUploads();
    // The project forgets the network and the mapping.
    config->Database().ClearEntries();
    config->Database().SetDefaults();
    config->Database().SaveToFile();
    config->DeleteAllEntries();
    ASSERT_EQ(config->Database().SlaveCount(), 0);

    config->ReadFromModule();
    EXPECT_EQ(TheProgress().MainText(), QStringLiteral("Reading Profibus Records"));
    EXPECT_EQ(AllWords(*config), image);
    TProfibusDatabase& database = config->Database();
    ASSERT_EQ(database.SlaveCount(), 2);
    EXPECT_EQ(database.GetMasterWord(ProfibusMaster::SlaveCount), 2);
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(SlaveBytes(*database.GetSlave(n)), written[n]);
        EXPECT_EQ(SlotTexts(database.GetSlave(n)->Slots()), slotTexts[n]);
    }
    EXPECT_FALSE(database.IsModified()) << "saved with the image";
    const auto stations = Commands("pS");
    ASSERT_EQ(stations.size(), 128u);
    EXPECT_EQ(stations[5], "pS05");
    EXPECT_EQ(stations[100], "pS64");
    EXPECT_EQ(stations[127], "pS7F");
    EXPECT_EQ(Commands("pZ").size(), 1u);

    // What was read is what the project holds when it is opened again.
    const QString id = Gateway->GetUnitID();
    Link->Close();
    Link = nullptr;
    Reopen();
    TProfibusMstrConfig* reopened = MasterOf(ByID(id));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(AllWords(*reopened), image);
    ASSERT_EQ(reopened->Database().SlaveCount(), 2);
    EXPECT_EQ(SlaveBytes(*reopened->Database().GetSlave(1)), written[1]);
}

TEST_F(ProfibusTransfer, AReadThatLosesTheLinkLeavesTheProjectAsItWas)
{
    {
        auto database = Open();
        AddTwoSlaves(*database);
        database->WriteToModule();
    }
    AnswerReadsWithUploads();
    // Station 100 stops in the middle of its records.
    Module.AddCommand("pS64", Module.S1Record(0, {0, 100, 0, 0}) + "\r\n");

    TProfibusMstrConfig& config = *GatewayMaster();
    const QByteArray file = ReadFileBytes(config.Database().GetFileName());
    config.Database().GetSlave(0)->SetRecordByte(ProfibusSlave::GroupIdent, 0x04); // an unsaved change
    try {
        config.Database().ReadFromModule();
        FAIL() << "no exception";
    } catch (const ESRecError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Lost Communication with module"));
    }
    EXPECT_EQ(config.Database().SlaveCount(), 2);
    EXPECT_EQ(config.Database().GetSlave(0)->GetRecordByte(ProfibusSlave::GroupIdent), 0x04);
    EXPECT_TRUE(Commands("pZ").empty());
    EXPECT_EQ(ReadFileBytes(config.Database().GetFileName()), file);
}

TEST_F(ProfibusTransfer, CancelEndsTheReadWithinOneStationAndChangesNothing)
{
    {
        auto database = Open();
        AddTwoSlaves(*database);
        database->WriteToModule();
    }
    AnswerReadsWithUploads();
    TCancellingProgress progress;
    progress.CancelAtCheck = 10;
    auto database = Open();
    const QByteArray before = SlaveBytes(*database->GetSlave(0));
    EXPECT_THROW(database->ReadFromModule(), ECancelProgress);
    EXPECT_LE(Commands("pS").size(), 10u);
    EXPECT_EQ(database->SlaveCount(), 2);
    EXPECT_EQ(SlaveBytes(*database->GetSlave(0)), before);
    EXPECT_TRUE(Commands("pZ").empty());
}

TEST_F(ProfibusTransfer, AStationThatSendsNothingIsPassedOver)
{
    {
        auto database = Open();
        AddTwoSlaves(*database);
        database->WriteToModule();
    }
    AnswerReadsWithUploads();
    // Station 1 keeps silent (the module's time-out), station 3's record
    // goes.
    Module.AddCommand("pS01", "");
    Module.AddCommand("pS03", "S9\r\n");
    auto database = Open(true);
    database->ReadFromModule();
    ASSERT_EQ(database->SlaveCount(), 1);
    EXPECT_EQ(database->GetSlave(0)->NodeAddress(), 100);
}

TEST_F(ProfibusTransfer, SlaveTextsWithRecordsOutsideTheRecordAreRefused)
{
    auto database = Open(true);
    const QString odd = QString::fromStdString(TModuleSimulator::S1Record(3, {1, 2}));
    const QString beyond = QString::fromStdString(TModuleSimulator::S1Record(1740, {1, 2, 3, 4}));
    for (const QString& text : {odd, beyond}) {
        try {
            database->SRecordToWords(text, false);
            ADD_FAILURE() << text.toStdString();
        } catch (const ESRecError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid SRecord Entry for Slave Record"));
        }
    }
    const TWordArrayDynamic words =
        database->SRecordToWords(QString::fromStdString(TModuleSimulator::S1Record(264, {0, 4, 0x13, 0x23})), false);
    EXPECT_EQ(words.size(), 871);
    EXPECT_EQ(words[132], 4);
    EXPECT_EQ(words[133], 0x1323);
    EXPECT_EQ(words[0], 0);
}

} // namespace

namespace {

TEST_F(ProfibusTransfer, TheImageReturnsWhenItsDatabaseCannotBeRead)
{
    {
        Module.SetPromptAfterUpload("pz", 'O'); // the image is read after the write
        auto database = Open();
        AddTwoSlaves(*database);
        database->WriteToModule();
    }
    AnswerReadsWithUploads();
    Module.AddCommand("pS64", Module.S1Record(0, {0, 100, 0, 0}) + "\r\n");
    // The module holds an image of one entry (another gateway's).
    {
        TProfibusMstrConfig* source = MakeMaster(41);
        ASSERT_NE(source, nullptr);
        source->GetEntry(source->AppendEntry())->SetWord(0, 0x1234);
        QStringList records;
        source->BuildSRecordList(records);
        PutIntoModuleMemory(Module, records);
    }
    TProfibusMstrConfig& config = *GatewayMaster();
    config.SaveToFile();
    const QByteArray image = ReadFileBytes(config.GetFileName());
    try {
        config.ReadFromModule();
        ADD_FAILURE() << "no exception";
    } catch (const ESRecError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Lost Communication with module"));
    }
    EXPECT_FALSE(Module.MemoryReads().empty()); // the image was read
    EXPECT_EQ(config.GetCount(), 0);
    EXPECT_EQ(ReadFileBytes(config.GetFileName()), image);
    EXPECT_EQ(config.Database().SlaveCount(), 2);
}

} // namespace

namespace {

// A master record the watchdog cannot be worked out for is refused before
// anything changes: a baud rate code without a rate, or a target rotation
// time longer than the two watchdog factors reach.
TEST_F(ProfibusTransfer, AMasterRecordWithoutAWatchdogChangesNothing)
{
    {
        auto database = Open();
        AddTwoSlaves(*database);
        database->WriteToModule();
    }
    const struct
    {
        std::uint8_t BaudRate;
        std::uint8_t TtrHigh;
        const char* Message;
    } cases[] = {{5, 0x00, "Invalid Baud Rate."}, // no baud rate has code 5
                 {6, 0xFF, "Unable to calculate Watchdog Timeout - parameter cannot be set."}};
    for (const auto& c : cases) {
        AnswerReadsWithUploads();
        std::vector<std::uint8_t> master(98, 0);
        master[1] = 2;
        master[5] = c.BaudRate;
        for (int n = 14; n < 18; ++n) // Ttr, high word first
            master[n] = c.TtrHigh;
        Module.AddCommand("pM", Module.S1Record(0, master) + "\r\nS9\r\n");
        auto database = Open();
        const QByteArray before = SlaveBytes(*database->GetSlave(1));
        const int baudRate = database->GetBaudRate();
        const quint32 ttr = database->GetTtr();
        try {
            database->ReadFromModule();
            ADD_FAILURE() << "no exception for " << c.Message;
        } catch (const EUserConfigError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
        }
        ASSERT_EQ(database->SlaveCount(), 2) << c.Message;
        EXPECT_EQ(SlaveBytes(*database->GetSlave(1)), before) << c.Message;
        EXPECT_EQ(database->GetBaudRate(), baudRate) << c.Message;
        EXPECT_EQ(database->GetTtr(), ttr) << c.Message;
    }
}

// A module whose configuration gives one station address to two stations (two
// slave records, or a slave and the master) is refused whole by the gateway's
// read, with the address named: the master configuration, its database and
// their files are as they were, also when the project is opened again.
TEST_F(ProfibusTransfer, TwoStationsOfOneAddressAreNotRead)
{
    {
        Module.SetPromptAfterUpload("pz", 'O'); // the image is read after the write
        auto database = Open();
        AddTwoSlaves(*database);
        database->WriteToModule();
    }
    // The module holds an image of one entry (another gateway's).
    {
        TProfibusMstrConfig* source = MakeMaster(41);
        ASSERT_NE(source, nullptr);
        source->GetEntry(source->AppendEntry())->SetWord(0, 0x1234);
        QStringList records;
        source->BuildSRecordList(records);
        PutIntoModuleMemory(Module, records);
    }
    TProfibusMstrConfig* config = GatewayMaster();
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->Database().SlaveCount(), 2); // the stored network
    config->SaveToFile();
    const QString id = Gateway->GetUnitID();
    const QByteArray image = ReadFileBytes(config->GetFileName());
    const QByteArray network = ReadFileBytes(config->Database().GetFileName());
    const QByteArray slaves[2] = {SlaveBytes(*config->Database().GetSlave(0)),
                                  SlaveBytes(*config->Database().GetSlave(1))};
    const struct
    {
        const char* Case;
        std::function<void()> Answer;
        int Address;
    } cases[] = {
        // Station 5 answers with the records of station 3.
        {"two slaves", [&] { Module.AddCommand("pS05", UploadedStations().at(3)); }, 3},
        // The master's own address is that of the slave at 100.
        {"a slave and the master",
         [&] {
             std::vector<std::uint8_t> master;
             for (int n = 0; n < ProfibusMaster::RecordSize; ++n)
                 master.push_back(config->Database().GetMasterByte(n));
             master[ProfibusMaster::FDLAdd] = 100;
             Module.AddCommand("pM", Module.S1Record(0, master) + "\r\nS9\r\n");
         },
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        AnswerReadsWithUploads();
        c.Answer();
        try {
            config->ReadFromModule();
            ADD_FAILURE() << "no exception";
        } catch (const EUserConfigError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("The Profibus configuration read from the module gives station "
                                                  "address %1 to more than one station. The project's Profibus "
                                                  "configuration was left unchanged.")
                                       .arg(c.Address));
        }
        EXPECT_FALSE(Module.MemoryReads().empty()); // the image was read
        EXPECT_EQ(config->GetCount(), 0);
        TProfibusDatabase& database = config->Database();
        ASSERT_EQ(database.SlaveCount(), 2);
        EXPECT_EQ(SlaveBytes(*database.GetSlave(0)), slaves[0]);
        EXPECT_EQ(SlaveBytes(*database.GetSlave(1)), slaves[1]);
        EXPECT_EQ(database.GetMasterByte(ProfibusMaster::FDLAdd), 0);
        EXPECT_EQ(ReadFileBytes(config->GetFileName()), image);
        EXPECT_EQ(ReadFileBytes(database.GetFileName()), network);
    }
    Link->Close();
    Link = nullptr;
    Reopen();
    TProfibusMstrConfig* reopened = MasterOf(ByID(id));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetCount(), 0);
    ASSERT_EQ(reopened->Database().SlaveCount(), 2);
    EXPECT_EQ(reopened->Database().GetSlave(0)->NodeAddress(), 3);
    EXPECT_EQ(reopened->Database().GetSlave(1)->NodeAddress(), 100);
}

} // namespace
