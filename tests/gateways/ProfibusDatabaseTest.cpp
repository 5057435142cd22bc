// The Profibus master database: its files, master and slave records, station
// addresses, the station list, and the round trip of slaves configured from
// the real GSD files.
#include "ProfibusTestSupport.h"

#include "foundation/srecord/SRecordText.h"

#include <gtest/gtest.h>

using namespace tarvix::test;

namespace {

// The address is put in as a decimal number, so a test that uses the word 0x0105 expects 261 in
// the text. Opening a database and moving one to another gateway address are held to the same
// message.
QString InvalidAddress(int address)
{
    return QStringLiteral("Invalid Unit Address for Profibus Module : %1").arg(address);
}

TEST(ProfibusAddressDigits, NameTheFilesOfAGateway)
{
    // An address from 1 to 99 is padded to three digits, while 0, 127 and 0xFFFF share "000". Two
    // gateways can therefore end up with the same file names, which the test on cleared databases
    // relies on.
    const std::pair<quint16, const char*> cases[] = {
        {5, "005"}, {42, "042"}, {99, "099"}, {127, "000"}, {0xFFFF, "000"}, {0, "000"},
    };
    for (const auto& [word, digits] : cases)
        EXPECT_EQ(TProfibusDatabase::AddressDigits(word), QLatin1String(digits)) << word;
    // The whole word is judged, not its low byte: 0x0105 is refused although its low byte 5 alone
    // would give "005".
    for (const quint16 word : {100, 126, 0x0105}) {
        // A plain EXPECT_THROW would not look at the message, so the exception is caught by hand
        // and ADD_FAILURE marks the path on which nothing was raised.
        try {
            TProfibusDatabase::AddressDigits(word);
            ADD_FAILURE() << word;
        } catch (const EUserConfigError& e) {
            EXPECT_EQ(e.Message(), InvalidAddress(word));
        }
    }
}

// Googletest builds a new fixture object for each test, so an address word, a library change or a
// stored file of one test does not reach the next through the fixture's members.
class ProfibusDatabase : public TProfibusTest
{};

TEST_F(ProfibusDatabase, ItsFilesCarryTheGatewayAddress)
{
    Unit.AddressWord = 42;
    {
        // The inner block destroys the database before the folder is listed, so the checks see
        // what a closed database leaves on disk.
        auto database = Open();
        database->AddSlave(-1, File(0x4224));
    }
    EXPECT_TRUE(Folder.Files().contains(QStringLiteral("PMCfg042.bin")));
    EXPECT_TRUE(Folder.Files().contains(QStringLiteral("PMLst042.bin")));

    // The address is refused while the database is being opened, with the same message that
    // AddressDigits gives.
    Unit.AddressWord = 100;
    try {
        Open();
        ADD_FAILURE() << "a gateway at 100 holds no Profibus master";
    } catch (const EUserConfigError& e) {
        EXPECT_EQ(e.Message(), InvalidAddress(100));
    }
}

TEST_F(ProfibusDatabase, TheDefaultMasterRecord)
{
    const auto database = Open();
    using namespace ProfibusMaster;
    struct TField
    {
        // Position is a byte offset in the master record, and Size chooses the getter: 1 reads a
        // byte, 2 a word. A wrong Size would compare a field together with its neighbour.
        int Position;
        int Size; // bytes
        quint32 Value;
    } fields[] = {
        {SlaveCount, 2, 0},
        {BusParaLen, 2, 96},
        {FDLAdd, 1, 0},
        {BaudRate, 1, 6},
        {Tsl, 2, 300},
        {MinTsdr, 2, 11},
        {MaxTsdr, 2, 150},
        {Tqui, 1, 0},
        {Tset, 1, 1},
        {G, 1, 10},
        {HSA, 1, 126},
        {MaxRetryLimit, 1, 1},
        {BpFlag, 1, 0},
        {MinSlaveInterval, 2, 1},
        {PollTimeout, 2, 10},
        {DataControlTime, 2, 12},
        {AlarmMax, 1, 32},
        {MaxUserGlobalControl, 1, 1},
        {MasterUserDataLen, 2, 64},
        {TId1, 2, 37},
        {TId2, 2, 150},
        {86, 1, 24},
        {87, 1, 240},
        {88, 1, 0},
    };
    for (const TField& field : fields) {
        const quint32 value =
            field.Size == 1 ? database->GetMasterByte(field.Position) : database->GetMasterWord(field.Position);
        EXPECT_EQ(value, field.Value) << "byte " << field.Position;
    }
    // The target rotation time has a getter of its own and so is not in the table. It follows from
    // the defaults above: (TId1 37 + Tsl 300 + 5610) x 2 for one retry, + 517 at baud rate code 6,
    // is 12411.
    EXPECT_EQ(database->GetTtr(), 12411u);
    // The name reads in order in the stored bytes: "An" is header word 18.
    EXPECT_EQ(database->HeaderWord(18), 0x416E);
    // The field is compared at its full 32 bytes: the 12 characters of the name and then 20 zero
    // bytes, so leftover bytes behind the text would show.
    QByteArray name;
    for (int n = MasterClass2Name; n < MasterClass2Name + Class2NameSize; ++n)
        name.append(static_cast<char>(database->GetMasterByte(n)));
    EXPECT_EQ(name, QByteArray("AnyBus-M DPV").leftJustified(32, '\0'));
    EXPECT_EQ(database->GetName(), QStringLiteral("Profibus Master Record"));
}

TEST_F(ProfibusDatabase, AutomaticStationAddressesTakeTheLowestFreeOne)
{
    const auto database = Open();
    for (int i = 0; i < 3; ++i)
        database->AddSlave(-1, File(0x4224));
    // DeleteSlave takes an index, not a station address. Index 1 holds address 2, so 2 becomes the
    // gap that the next automatic address must fill, instead of going on to 4.
    database->DeleteSlave(1);
    EXPECT_EQ(database->GetSlave(database->AddSlave(-1, File(0x4224)))->NodeAddress(), 2);
    ASSERT_EQ(database->SlaveCount(), 3);
    // The records close up after the deletion and keep their order of adding, not of address:
    // index 0 has address 1, index 1 has 3 and the new slave at index 2 has 2.
    EXPECT_EQ(database->GetSlave(0)->NodeAddress(), 1);
    EXPECT_EQ(database->GetSlave(1)->NodeAddress(), 3);
}

TEST_F(ProfibusDatabase, AddressOneHundredTwentyFiveIsNeverTakenAutomatically)
{
    const auto database = Open();
    // Slaves without a GSD file are enough here, since only their addresses matter. With 1 to 124
    // taken, 125 is the one address left, and the automatic search must fail rather than use it.
    for (int address = 1; address <= 124; ++address)
        database->AddSlave(address, nullptr);
    try {
        database->AddSlave(-1, nullptr);
        ADD_FAILURE() << "every automatic address is taken";
    } catch (const ESRecError& e) {
        // A full bus raises ESRecError, whereas a given address that is taken or out of range
        // raises EUserConfigError.
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to find a free Node Address"));
    }
    EXPECT_EQ(database->SlaveCount(), 124) << "no record is added";
    // The same address is accepted when the caller names it.
    EXPECT_EQ(database->GetSlave(database->AddSlave(125, nullptr))->NodeAddress(), 125);
}

TEST_F(ProfibusDatabase, StationAddressesOutsideOneTo125ChangeNothing)
{
    const auto database = Open();
    TProfibusDatabaseEntry& slave = *database->GetSlave(database->AddSlave(-1, File(0x4224)));
    // Adding the slave changed the database, so the flag is cleared first; otherwise the checks in
    // the loop could not tell what SetNodeAddress did.
    database->SetModified(false);
    // The last value, 1, is the slave's own address: setting it again is valid but changes
    // nothing, so it must not mark the database as modified either.
    for (const int address : {0, 126, -1, 1}) {
        slave.SetNodeAddress(address);
        EXPECT_EQ(slave.NodeAddress(), 1) << address;
        EXPECT_FALSE(database->IsModified()) << address;
    }
    slave.SetNodeAddress(17);
    EXPECT_EQ(slave.NodeAddress(), 17);
    EXPECT_TRUE(database->IsModified());
    // The slave's module list carries the station address as its unit word and is stored under it,
    // so it has to change together with the record.
    EXPECT_EQ(slave.Slots().ModuleList().GetUnitWord(), 17) << "the module list follows";
}

// An address another station has, the master's included, is never taken:
// not by an automatic address, not by a given one, not by a slave moved
// there; nothing is added or changed then.
TEST_F(ProfibusDatabase, NoTwoStationsShareAnAddress)
{
    const auto database = Open();
    // The master is moved from 0 to 2 before any slave exists, so the automatic addresses must go
    // 1, 3.
    database->SetMasterByte(ProfibusMaster::FDLAdd, 2);
    TProfibusDatabaseEntry& first = *database->GetSlave(database->AddSlave(-1, File(0x4224)));
    TProfibusDatabaseEntry& second = *database->GetSlave(database->AddSlave(-1, File(0x4224)));
    EXPECT_EQ(first.NodeAddress(), 1);
    EXPECT_EQ(second.NodeAddress(), 3) << "the master's address is left out";
    EXPECT_TRUE(database->StationAddressTaken(2));
    EXPECT_EQ(database->SlaveAt(3), &second);
    // Nor 0, free with the master moved off it: a slave's address is 1..125.
    for (const int taken : {1, 2, 3, 0}) {
        // A given address that cannot be used raises an exception and leaves the count alone,
        // unlike SetNodeAddress below, which ignores such an address without raising.
        EXPECT_THROW(database->AddSlave(taken, File(0x4224)), EUserConfigError) << taken;
        EXPECT_EQ(database->SlaveCount(), 2) << taken;
    }
    database->SetModified(false);
    for (const int taken : {1, 2}) {
        // The modified flag is checked after both attempts: a refused move must leave neither a
        // new address nor a database that looks changed.
        second.SetNodeAddress(taken);
        EXPECT_EQ(second.NodeAddress(), 3) << taken;
    }
    EXPECT_FALSE(database->IsModified());

    // The station list: the slave's row dragged onto the master's and onto
    // the other slave's stays where it is.
    TFakeProfibusList list;
    database->SetNetworkList(&list);
    database->Slaves().ShowAll();
    for (const int taken : {1, 2}) {
        // Rows are numbered by station address, so this asks to move the slave at 3 to the taken
        // address. The row's data pointer is checked as well as its text, because the pointer ties
        // the row to its slave.
        database->Slaves().MoveSlaveRow(3, taken);
        EXPECT_EQ(second.NodeAddress(), 3) << taken;
        EXPECT_EQ(list.Data<TProfibusDatabaseEntry*>(3), &second) << taken;
        EXPECT_EQ(list.Row(3).Texts.value(1), QStringLiteral("Slave")) << taken;
    }
    EXPECT_EQ(list.Row(2).Texts.value(1), QStringLiteral("Master"));
    // The list is declared after the database and is destroyed before it, so the database is
    // detached while the list still exists.
    database->SetNetworkList(nullptr);
}

TEST_F(ProfibusDatabase, ASlaveRecordIsFilledFromItsGSDFile)
{
    const auto database = Open();
    using namespace ProfibusSlave;
    const TProfibusDatabaseEntry& repeater = *database->GetSlave(database->AddSlave(-1, File(0x80A7)));
    // The ident is stored high byte first: 0x80A7 gives 0x80 at IdentNumber and 0xA7 in the byte
    // after it.
    const std::pair<int, int> bytes[] = {
        {SlFlag, 0xA8},
        {MaxDiagDataLen, 91},
        {MaxChannelDataLength, 240},
        {StationStatus, 0x08},
        {WDFact1, 2},
        {WDFact2, 1},
        {ProfibusSlave::MinTsdr, 11},
        {IdentNumber, 0x80},
        {IdentNumber + 1, 0xA7},
        {UserPrmData, 0xC0},
        {UserPrmData + 7, 0x54},
        {UserPrmData + 10, 0x03},
    };
    for (const auto& [position, value] : bytes)
        EXPECT_EQ(repeater.GetRecordByte(position), value) << "byte " << position;
    // No module is placed yet, and the lengths add up: 16 + PrmDataLen 20 + CfgDataLen 2 +
    // AddTabLen 4 + SlaveUserDataLen 6 + FurtherBlockLen 2 is SlaveParaLen 50. CfgDataLen is 2
    // with no configuration bytes because it counts its own two bytes.
    const std::pair<int, int> words[] = {
        {C1Timeout, 10000},    {PrmDataLen, 20},     {CfgDataLen, 2},    {AddTabLen, 4},
        {SlaveUserDataLen, 6}, {FurtherBlockLen, 2}, {SlaveParaLen, 50},
    };
    for (const auto& [position, value] : words)
        EXPECT_EQ(repeater.GetRecordWord(position), value) << "word " << position;

    // A compact station gets its module: 0x55 (12 input bytes) with 0x63
    // (8 output bytes).
    const TProfibusDatabaseEntry& compact = *database->GetSlave(database->AddSlave(-1, File(CompactIdent)));
    EXPECT_EQ(compact.GetRecordByte(StationStatus), 0x38);
    // The one module has an identifier for each direction and so fills two slots; the "+" marks
    // the slot that continues the module above it.
    EXPECT_EQ(SlotTexts(compact.Slots()), QStringList({"Fixed in 0..11 out ", "+Fixed in  out 0..7"}));
    // Two configuration bytes and the two bytes of the length itself.
    EXPECT_EQ(compact.GetRecordWord(CfgDataLen), 4);
    EXPECT_EQ(compact.GetRecordByte(CfgData), 0x55);
    EXPECT_EQ(compact.GetRecordByte(CfgData + 1), 0x63);
    EXPECT_EQ(compact.GetRecordByte(UserPrmData + 1), 0x02);
    EXPECT_EQ(compact.GetRecordByte(TotalInputLength), 12);
    EXPECT_EQ(compact.GetRecordByte(TotalOutputLength), 8);
    EXPECT_EQ(compact.GetRecordByte(InputCount), 1);
    EXPECT_EQ(compact.GetRecordByte(OutputCount), 1);
    EXPECT_EQ(compact.GetRecordWord(AddTabLen), 8);
    EXPECT_EQ(compact.GetRecordWord(PrmDataLen), 11);
    // The same sum as for the repeater, now with two more configuration bytes and an address table
    // that grew from 4 to 8 for one input and one output area.
    EXPECT_EQ(compact.GetRecordWord(SlaveParaLen), 16 + 11 + 4 + 8 + 6 + 2);
    // The module list counts modules, not slots: two slots, one entry.
    EXPECT_EQ(compact.Slots().ModuleList().GetCount(), 1);
    // The one-module slave of the real files is a modular station: its
    // module is placed by the user.
    EXPECT_EQ(database->GetSlave(database->AddSlave(-1, File(0x0536)))->Slots().Count(), 0);
    EXPECT_EQ(database->GetMasterWord(ProfibusMaster::SlaveCount), 3);
}

TEST_F(ProfibusDatabase, UserParameterBytesAndTheWatchdogBitMarkOnlyChanges)
{
    const auto database = Open();
    TProfibusDatabaseEntry& slave = *database->GetSlave(database->AddSlave(-1, File(TestModularIdent)));
    database->SetModified(false);
    // Both calls set what the record already holds from its GSD file, 0x11 in the first parameter
    // byte and the watchdog on, so the flag must stay clear.
    slave.SetUserPrmByte(0, 0x11);
    slave.SetWatchdogOn(true);
    EXPECT_FALSE(database->IsModified());
    // 235 is the last valid index. The parameters start at byte 27 of the record, so it lands on
    // byte 262, and index 236 would reach byte 263, which belongs to something else.
    slave.SetUserPrmByte(235, 0x5A);
    EXPECT_EQ(slave.GetRecordByte(ProfibusSlave::UserPrmData + 235), 0x5A);
    EXPECT_TRUE(database->IsModified());
    // Indexes outside 0 to 235 are ignored on writing, without an exception.
    slave.SetUserPrmByte(236, 0x77);
    slave.SetUserPrmByte(-1, 0x77);
    EXPECT_EQ(slave.GetRecordByte(ProfibusSlave::UserPrmData + 236), 0) << "byte 263 is no parameter";
    EXPECT_EQ(slave.GetUserPrmByte(236), 0);
    slave.SetWatchdogOn(false);
    EXPECT_FALSE(slave.WatchdogOn());
    EXPECT_EQ(slave.GetRecordByte(ProfibusSlave::StationStatus), 0x00);
}

TEST_F(ProfibusDatabase, SlavesConfiguredFromTheRealFilesRoundTrip)
{
    QList<QByteArray> records;
    QList<QStringList> slotTexts;
    {
        // The modules are added slave by slave, and data addresses are handed out in that order.
        // Placing them in another order would give other addresses than those expected below.
        const auto database = Open();
        TProfibusDatabaseEntry& repeater = *database->GetSlave(database->AddSlave(-1, File(0x80A7)));
        repeater.Slots().AddModule(Module(*File(0x80A7), QStringLiteral("TSYNC-Diag-Module")));
        TProfibusDatabaseEntry& one = *database->GetSlave(database->AddSlave(-1, File(0x0536)));
        one.Slots().AddModule(Module(*File(0x0536), QStringLiteral("TC")));
        // Station address 9 differs from the slave's index 2, so the check after reopening can
        // tell a stored address from one assigned anew.
        TProfibusDatabaseEntry& dummy = *database->GetSlave(database->AddSlave(9, File(0x4224)));
        for (const char* name : {"fixed module", "dummy input module", "dummy output module", "dummy input module"})
            dummy.Slots().AddModule(Module(*File(0x4224), QLatin1String(name)));
        for (int n = 0; n < database->SlaveCount(); ++n) {
            records << SlaveBytes(*database->GetSlave(n));
            slotTexts << SlotTexts(database->GetSlave(n)->Slots());
        }
        EXPECT_EQ(slotTexts[0], QStringList({"TSYNC-Diag-Module in 0..2 out 0"}));
        // One input and one output area for the whole master.
        EXPECT_EQ(slotTexts[1], QStringList({"TC in 3..14 out ", "+TC in  out 1..8"}));
        // Inputs 0..14 and outputs 0..8 belong to the first two slaves, so this one goes on at
        // input 15 and output 9. The fixed module has no data and takes no address; the output
        // module between the two input modules does not break the input run.
        EXPECT_EQ(slotTexts[2], QStringList({"fixed module in  out ", "dummy input module in 15 out ",
                                             "dummy output module in  out 9", "dummy input module in 16 out "}));
        // InputCount counts unbroken runs of addresses, not modules.
        EXPECT_EQ(dummy.GetRecordByte(ProfibusSlave::InputCount), 1) << "15 and 16 are back to back";
    }
    const auto reopened = Open();
    // An empty prompt shows that reopening found the GSD files and accepted the stored records
    // without a message.
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_EQ(reopened->SlaveCount(), 3);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(SlaveBytes(*reopened->GetSlave(n)), records[n]) << "slave " << n;
        EXPECT_EQ(SlotTexts(reopened->GetSlave(n)->Slots()), slotTexts[n]) << "slave " << n;
    }
    EXPECT_EQ(reopened->GetSlave(2)->NodeAddress(), 9);
    // The result is a bit mask of one data byte, and true selects the inputs. Input 16 is the last
    // one in use, with its eight bits taken; 17 is the first free one. Without these marks a
    // module added after reopening could be given an address already in use.
    EXPECT_EQ(reopened->AreaUsage(16, true), 0xFF) << "the reopened slotTexts mark their areas";
    EXPECT_EQ(reopened->AreaUsage(17, true), 0x00);
}

TEST_F(ProfibusDatabase, ASlaveWhoseGSDFileIsMissingKeepsItsBytes)
{
    QByteArray record;
    {
        const auto database = Open();
        TProfibusDatabaseEntry& slave = *database->GetSlave(database->AddSlave(-1, File(TestModularIdent)));
        slave.Slots().AddModule(TestModule(QStringLiteral("Triple")));
        database->AddSlave(-1, nullptr);
        record = SlaveBytes(slave);
    }
    // The file is taken out of the library between two sessions, so the next Open has the stored
    // record but no GSD file to match it with.
    GSD.Library().RemoveFile(File(TestModularIdent).get());
    {
        const auto database = Open();
        EXPECT_EQ(TestPrompt().Texts(), QStringList({"Unable to find GSD file for Ident = 0x7001"}))
            << "none for the slave of ident 0";
        ASSERT_EQ(database->SlaveCount(), 2);
        TProfibusDatabaseEntry& slave = *database->GetSlave(0);
        EXPECT_EQ(slave.GetGSDFile(), nullptr);
        // Without the file the slots are rebuilt from the configuration bytes alone. The three
        // identifiers of one module can no longer be grouped, so each becomes a universal module,
        // with its data addresses kept.
        EXPECT_EQ(SlotTexts(slave.Slots()), QStringList({"Universal Module in 0 out ", "Universal Module in  out 0",
                                                         "Universal Module in 1 out 1"}));
        TFakeProfibusList list;
        slave.ShowInListView(list);
        ASSERT_EQ(list.RowCount(), 3);
        EXPECT_EQ(list.Row(1).Texts, QStringList({"1", "0x20", "GSD ERROR - Module not found!", "", "0"}));
        database->SetNetworkList(&list);
        database->Slaves().ShowAll();
        EXPECT_EQ(list.Row(1).Texts, QStringList({"1", "Slave", "Error : GSD File not found"}));
    }
    // The session without the GSD file has been closed by now, so this compares what it left on
    // disk with the bytes recorded before the file went missing.
    const auto again = Open();
    EXPECT_EQ(SlaveBytes(*again->GetSlave(0)), record);
}

TEST_F(ProfibusDatabase, StoredRecordsThatDoNotAddUpAreRefusedAndKept)
{
    {
        const auto database = Open();
        database->AddSlave(-1, File(TestModularIdent));
    }
    const QString file = QStringLiteral("PMCfg005.bin");
    const QByteArray good = Folder.Bytes(file);
    // Record header (8 bytes), master record (98), then the slave.
    const int slave = 8 + ProfibusMaster::RecordSize;
    // Each damage overwrites bytes without changing the file's size, so the record is refused for
    // its contents: 0x0190 is a length of 400, 0xF5 a count of 245.
    const std::pair<int, QByteArray> damages[] = {
        {ProfibusSlave::CfgDataLen, QByteArray("\x01\x90", 2)}, // 400 configuration bytes
        {ProfibusSlave::InputCount, QByteArray("\xF5", 1)},     // 245 input addresses
    };
    for (const auto& [position, bytes] : damages) {
        // Each round starts from the good bytes, so that the damages do not add up.
        QByteArray damaged = good;
        damaged.replace(slave + position, bytes.size(), bytes);
        Folder.Write(damaged, file);
        // The whole list of messages is compared below, so the message of the round before has to
        // go.
        TestPrompt().Clear();
        {
            const auto database = Open();
            EXPECT_EQ(database->SlaveCount(), 0);
            EXPECT_EQ(
                TestPrompt().Texts(),
                QStringList({QStringLiteral("Incorrect Configuration Entry in %1. File may be corrupt or invalid. The "
                                            "damaged record is the one at offset 0 of the file.")
                                 .arg(Folder.Path(file))}));
        }
        // This is read after the database is closed: a database that shows no slaves because it
        // refused the record must not write that empty state over the file.
        EXPECT_EQ(Folder.Bytes(file), damaged) << "the stored record stays as it was";
    }
}

TEST_F(ProfibusDatabase, AModuleListOfTooManyEntriesIsRefused)
{
    // One count word and then 256 entries of 38 bytes, 19 words each: 4865 words. The length
    // agrees with the count, so the list is refused for the number of entries and not for missing
    // data.
    TWordArrayDynamic words(1 + 256 * TModuleListEntry::Size / 2, 0);
    words[0] = 256;
    Folder.Write(RecordBytes(TModuleList::RecordType, 3, words), QStringLiteral("PMLst005.bin"));
    const TModuleList list(&Map, false, 3, Folder.Path(QStringLiteral("PMLst005.bin")));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(TestPrompt().Texts().size(), 1);
}

TEST_F(ProfibusDatabase, ALongModuleNameIsStoredAs32BytesPairwiseSwapped)
{
    // 40 characters, of which SetName keeps the first 32, up to "5".
    const QString name = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd");
    {
        TModuleList list(&Map, false, 3, Folder.Path(QStringLiteral("PMLst005.bin")));
        TModuleListEntry& entry = *list.GetModuleEntry(list.AppendEntry());
        entry.SetName(name);
        entry.SetByteCount(2);
        entry.SetSlotIndex(4);
        entry.SetPrmLength(7);
        EXPECT_EQ(entry.GetName(), name.left(32));
        TModuleListEntry& shorter = *list.GetModuleEntry(list.AppendEntry());
        shorter.SetName(QStringLiteral("In4"));
        EXPECT_EQ(shorter.GetName(), QStringLiteral("In4"));
    }
    const QByteArray file = Folder.Bytes(QStringLiteral("PMLst005.bin"));
    EXPECT_EQ(file.left(4), QByteArray("\x00\x0C\x00\x03", 4)) << "keyed by the station address";
    // Record header (8), count word (2), then the entry.
    const QByteArray entry = file.mid(10, TModuleListEntry::Size);
    // Two zero bytes, the byte count 2, the slot index 4, and the parameter length 7 as a word
    // with the high byte first.
    EXPECT_EQ(entry.left(6), QByteArray("\x00\x00\x02\x04\x00\x07", 6));
    // The characters of each pair change places: "ABCD" is stored as "BADC".
    QByteArray swapped;
    for (int i = 0; i < 32; i += 2)
        swapped += QByteArray(1, name.at(i + 1).toLatin1()) + QByteArray(1, name.at(i).toLatin1());
    EXPECT_EQ(entry.mid(6), swapped) << "32 characters, no 0 byte";
    // The second entry's name starts at 10 + 38 + 6 = 54. "In4" is padded with a zero byte and
    // swapped in pairs: n, I, 0, 4. The literal is split because "\x004" would be read as a single
    // character.
    EXPECT_EQ(file.mid(10 + TModuleListEntry::Size + 6, 4), QByteArray("nI\x00"
                                                                       "4",
                                                                       4));
}

TEST_F(ProfibusDatabase, AGatewayAddressChangeMovesBothFiles)
{
    QStringList slotTexts;
    {
        const auto database = Open();
        TProfibusDatabaseEntry& slave = *database->GetSlave(database->AddSlave(-1, File(TestModularIdent)));
        slave.Slots().AddModule(TestModule(QStringLiteral("AB")));
        slave.Slots().AddModule(TestModule(QStringLiteral("A")));
        // The texts are taken before the move and hold the module names, so comparing them after
        // reopening also covers the module list file.
        slotTexts = SlotTexts(slave.Slots());
        try {
            // A refused address must leave the database usable, since the valid move follows on
            // the same object.
            database->SetUnitAddressWord(100);
            ADD_FAILURE();
        } catch (const EUserConfigError& e) {
            EXPECT_EQ(e.Message(), InvalidAddress(100));
        }
        database->SetUnitAddressWord(6);
        EXPECT_EQ(database->GetFileName(), Folder.Path(QStringLiteral("PMCfg006.bin")));
    }
    EXPECT_FALSE(Folder.Files().contains(QStringLiteral("PMCfg005.bin")));
    EXPECT_FALSE(Folder.Files().contains(QStringLiteral("PMLst005.bin")));
    // Open takes the gateway address from the fake unit, so the unit has to carry the new one or
    // the files of address 5 would be looked for.
    Unit.AddressWord = 6;
    const auto reopened = Open();
    ASSERT_EQ(reopened->SlaveCount(), 1);
    EXPECT_EQ(SlotTexts(reopened->GetSlave(0)->Slots()), slotTexts) << "the names came along";
}

TEST_F(ProfibusDatabase, AClearedDatabaseDeletesItsFilesUnlessAnotherGatewayUsesThem)
{
    TFakeUnit other = Unit;
    Unit.AddressWord = 0;
    other.AddressWord = 127; // shares "000"
    TFakeMap otherMap;
    otherMap.Unit = &other;
    {
        // Both databases are open on the same pair of files at once, and each must keep the
        // other's record when it is written.
        const auto first = Open();
        first->AddSlave(1, File(0x4224));
        TProfibusDatabase second(&otherMap, false, &Master);
        second.AddSlave(2, File(0x0536));
    }
    {
        TProfibusDatabase second(&otherMap, false, &Master);
        // The other gateway still has its record in these files, so clearing this database must
        // leave both files in place.
        second.ClearEntries();
    }
    EXPECT_TRUE(Folder.Files().contains(QStringLiteral("PMCfg000.bin")));
    EXPECT_TRUE(Folder.Files().contains(QStringLiteral("PMLst000.bin")));
    {
        const auto first = Open();
        ASSERT_EQ(first->SlaveCount(), 1);
        // The ident tells the two gateways' records apart: 0x4224 was added by this one, 0x0536 by
        // the other.
        EXPECT_EQ(first->GetSlave(0)->GetGSDFile()->IdentNumber, 0x4224);
        // No other gateway uses the files any more, so this time they go.
        first->ClearEntries();
    }
    EXPECT_FALSE(Folder.Files().contains(QStringLiteral("PMCfg000.bin")));
    EXPECT_FALSE(Folder.Files().contains(QStringLiteral("PMLst000.bin")));
}

TEST_F(ProfibusDatabase, TheStationList)
{
    const auto database = Open();
    TFakeProfibusList list;
    database->SetNetworkList(&list);
    database->AddSlave(-1, File(0x80A7));
    database->AddSlave(5, File(0x0536));
    database->Slaves().ShowAll();
    EXPECT_EQ(list.ColumnCaptions(), QStringList({"", "Bus Address", "Type", "Name", "Vendor", "Comment"}));
    // One row for each address from 0 to 125, so that the row number is the station address. A
    // free address shows only its number.
    ASSERT_EQ(list.RowCount(), 126);
    EXPECT_EQ(list.Row(125).Caption, QStringLiteral("125"));
    EXPECT_EQ(list.Row(0).Texts, QStringList({"0", "Master", "240-G", "KavroTech"}));
    EXPECT_EQ(list.Data<TProfibusDatabase*>(0), database.get());
    EXPECT_EQ(list.Row(1).Texts, QStringList({"1", "Slave", "Diagnostic Repeater", "SIEMENS AG"}));
    EXPECT_EQ(list.Row(2).Texts, QStringList({"2"}));
    EXPECT_EQ(list.Data<TProfibusDatabaseEntry*>(5), database->GetSlave(1));

    // The move has to show at once, without another ShowAll: the old row loses its texts and its
    // data pointer, and the new row gets both the slave's address and its texts.
    database->Slaves().MoveSlaveRow(5, 7);
    EXPECT_EQ(list.Row(5).Texts, QStringList({"5"}));
    EXPECT_EQ(list.Data<TProfibusDatabaseEntry*>(5), nullptr);
    EXPECT_EQ(database->GetSlave(1)->NodeAddress(), 7);
    EXPECT_EQ(list.Row(7).Texts, QStringList({"7", "Slave", "TC Series Thyristor Unit", "EUROTHERM Automation"}));
    // A second ShowAll refills the rows of the same list but must not set up the columns again.
    database->Slaves().ShowAll();
    EXPECT_EQ(list.ColumnChanges, 1) << "the columns are set once";
}

} // namespace
