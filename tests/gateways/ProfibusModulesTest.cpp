// The module slots of a Profibus slave: placing modules in the master's I/O
// areas, the record parts they write, their rebuilding when a project opens,
// and the network editor's slot rows.
#include "ProfibusTestSupport.h"

#include <gtest/gtest.h>

using namespace tarvix::test;

namespace {

// Drives a modular slave's slots through a real TProfibusDatabase and compares the outcome in
// several views of the same state: slot texts, record bytes, module list and list view rows. The
// constructor opens a database and adds one slave; most tests then place, move or delete modules
// through Slots() and read back what the slave recorded. Slots cover one configuration identifier
// apiece, so a module of three identifiers takes three slots, the later two being continuations
// that go with the first. Slave points into Database, so a test that replaces the database has to
// fetch it again before using Slots() or the readers.
class ProfibusSlots : public TProfibusTest
{
protected:
    // The base classes are built first, so the GSD files, the map and the master configuration
    // exist when Open() runs. AddSlave returns the index that GetSlave takes.
    ProfibusSlots() : Database(Open()) { Slave = Database->GetSlave(Database->AddSlave(-1, File(TestModularIdent))); }
    TModuleIdentifiers& Slots() { return Slave->Slots(); }
    // The length word counts its own two bytes, hence the minus 2: a slave without modules holds 2
    // and gives an empty array, while two Out4 modules hold 4 and give 0x23, 0x23.
    QByteArray ConfigBytes() const
    {
        QByteArray bytes;
        const int count = Slave->GetRecordWord(ProfibusSlave::CfgDataLen) - 2;
        for (int i = 0; i < count; ++i)
            bytes.append(static_cast<char>(Slave->GetRecordByte(ProfibusSlave::CfgData + i)));
        return bytes;
    }
    // Each address is a word, so entry j lies 2 * j bytes into the table. An entry is the start of
    // a run of adjoining inputs, not of a slot, so the list can be shorter than the number of
    // input modules.
    QList<int> InputTable() const
    {
        QList<int> table;
        for (int j = 0; j < Slave->GetRecordByte(ProfibusSlave::InputCount); ++j)
            table << Slave->GetRecordWord(ProfibusSlave::InputAddresses + 2 * j);
        return table;
    }
    // One entry per module with the index of its first slot, so the numbers jump over
    // continuations: after a Triple at 1 the next module is at 4.
    QStringList ModuleListNames() const
    {
        QStringList names;
        const TModuleList& list = Slave->Slots().ModuleList();
        for (int n = 0; n < list.GetCount(); ++n)
            names << QStringLiteral("%1:%2")
                         .arg(list.GetModuleEntry(n)->GetSlotIndex())
                         .arg(list.GetModuleEntry(n)->GetName());
        return names;
    }

    std::unique_ptr<TProfibusDatabase> Database;
    // Borrowed from Database, which owns the entry; it dangles once that database is reset or
    // replaced.
    TProfibusDatabaseEntry* Slave = nullptr;
};

TEST_F(ProfibusSlots, InputRangesBackToBackNeedOneAddressUntilAModuleMoves)
{
    Slots().AddModule(TestModule(QStringLiteral("In4")));
    EXPECT_EQ(Slots().AddModule(TestModule(QStringLiteral("In2"))), 1);
    EXPECT_EQ(SlotTexts(Slots()), QStringList({"In4 in 0..3 out ", "In2 in 4..5 out "}));
    // In2 starts at 4, right after In4 ends at 3, so both share the one start address 0.
    EXPECT_EQ(InputTable(), QList<int>({0}));
    // Four bytes for the table length and the two counts, plus two per address: 4 + 2 * 1 = 6, and
    // 8 once there are two addresses.
    EXPECT_EQ(Slave->GetRecordWord(ProfibusSlave::AddTabLen), 6);
    EXPECT_EQ(Slots().TotalInputLength(), 6);

    // Moving changes the slot order but not the addresses. In slot order the inputs now run 4..5,
    // 0..3, which no longer join, so the table needs both starts.
    Slots().MoveModule(1, 0);
    EXPECT_EQ(SlotTexts(Slots()), QStringList({"In2 in 4..5 out ", "In4 in 0..3 out "}));
    EXPECT_EQ(InputTable(), QList<int>({4, 0}));
    EXPECT_EQ(Slave->GetRecordWord(ProfibusSlave::AddTabLen), 8);
    EXPECT_EQ(ConfigBytes(), Bytes({0x11, 0x13}));
    EXPECT_EQ(ModuleListNames(), QStringList({"0:In2", "1:In4"}));
}

TEST_F(ProfibusSlots, AModuleWithoutOutputSpaceLeavesNoSlotBehind)
{
    Master.DPRAMByteCount = 8;
    Database = Open(true);
    // The old entry went away with the old database. With areas of 8 bytes, two Out4 modules fill
    // outputs 0..7 while all inputs stay free.
    Slave = Database->GetSlave(Database->AddSlave(-1, File(TestModularIdent)));
    Slots().AddModule(TestModule(QStringLiteral("Out4")));
    Slots().AddModule(TestModule(QStringLiteral("Out4")));
    try {
        Slots().AddModule(TestModule(QStringLiteral("Triple"))); // input 1, output 1, both 1
        ADD_FAILURE() << "the output area is full";
    } catch (const EUserConfigError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Not enough free I/O Space - unable to add module."));
    }
    EXPECT_EQ(Slots().Count(), 2);
    // Triple's first identifier finds input byte 0 before the second fails for want of an output,
    // so the failed add has to give that byte back.
    EXPECT_EQ(Database->AreaUsage(0, true), 0) << "the input found before is free again";
    EXPECT_EQ(ConfigBytes(), Bytes({0x23, 0x23}));
}

TEST_F(ProfibusSlots, AModuleInsertedKeepsItsContinuationsTogether)
{
    Slots().AddModule(TestModule(QStringLiteral("In4")));
    Slots().AddModule(TestModule(QStringLiteral("In2")));
    // In2 keeps 4..5 although it moves from slot 1 to slot 4; the new module takes the lowest free
    // bytes, inputs 6 and 7 and outputs 0 and 1.
    Slots().InsertModule(1, TestModule(QStringLiteral("Triple")));
    EXPECT_EQ(SlotTexts(Slots()), QStringList({"In4 in 0..3 out ", "Triple in 6 out ", "+Triple in  out 0",
                                               "+Triple in 7 out 1", "In2 in 4..5 out "}));
    EXPECT_EQ(ConfigBytes(), Bytes({0x13, 0x10, 0x20, 0x30, 0x11}));
    EXPECT_EQ(ModuleListNames(), QStringList({"0:In4", "1:Triple", "4:In2"}));
    EXPECT_EQ(Slots().ModuleCount(), 3);

    // At a continuation slot the module goes after the continuations.
    Slots().InsertModule(2, TestModule(QStringLiteral("Out4")));
    // Triple fills slots 1 to 3, so the insertion asked for at 2 lands at 4 and pushes In2 to 5.
    EXPECT_EQ(Slots().Slot(4).GetName(), QStringLiteral("Out4"));
    EXPECT_EQ(Slots().Slot(5).GetName(), QStringLiteral("In2"));

    Slots().DeleteModule(2); // a continuation slot alone: nothing
    EXPECT_EQ(Slots().Count(), 6);
    Slots().DeleteModule(1);
    // Out4 was placed while Triple held outputs 0 and 1, and it keeps 2..5 after they are freed.
    EXPECT_EQ(SlotTexts(Slots()), QStringList({"In4 in 0..3 out ", "Out4 in  out 2..5", "In2 in 4..5 out "}));
    EXPECT_EQ(Database->AreaUsage(6, true), 0) << "the deleted slots free their areas";
}

TEST_F(ProfibusSlots, MovingTowardsTheEndGoesBeforeTheSlotThatWasThere)
{
    // The slots are now In4 at 0, Triple at 1 to 3, In2 at 4 and Out4 at 5.
    for (const char* name : {"In4", "Triple", "In2", "Out4"})
        Slots().AddModule(TestModule(QLatin1String(name)));
    // The target counts slots as they are before the move. Taking In4 out shifts the rest down by
    // one, so it ends at 3, with In2 still at 4.
    Slots().MoveModule(0, 4); // before In2
    EXPECT_EQ(Slots().Slot(3).GetName(), QStringLiteral("In4"));
    EXPECT_EQ(Slots().Slot(4).GetName(), QStringLiteral("In2"));
    // A target past the last slot means the end. Triple's three slots travel together from 0..2 to
    // 3..5.
    Slots().MoveModule(0, 99); // the Triple with its continuations, to the end
    EXPECT_EQ(SlotTexts(Slots()).mid(0, 3), QStringList({"In4 in 0..3 out ", "In2 in 6..7 out ", "Out4 in  out 2..5"}));
    EXPECT_EQ(Slots().Slot(3).GetName(), QStringLiteral("Triple"));
    EXPECT_TRUE(Slots().Slot(5).IsContinuation());
    Slots().MoveModule(4, 0); // a continuation moves nothing
    EXPECT_EQ(Slots().Slot(0).GetName(), QStringLiteral("In4"));
}

TEST_F(ProfibusSlots, LimitsOfTheGSDFileAndOfTheRecord)
{
    // In each case only the last module breaks the limit. Eleven In2 exceed Max_Module 10; BigCfg
    // has 9 * 15 = 135 configuration bytes, so two make 270 against 244; two BigPrm make 260
    // parameter bytes against 236.
    struct TCase
    {
        quint16 Ident;
        std::vector<const char*> Modules;
        QString Message;
    } cases[] = {
        {TestModularIdent,
         {"In2", "In2", "In2", "In2", "In2", "In2", "In2", "In2", "In2", "In2", "In2"},
         "Max_Module = 10. Cannot exceed this many I/O Modules."},
        {0x80A7, {"TSYNC-Diag-Module", "DR-CfgData"}, "Not enough slots available to add specified module"},
        {BigModulesIdent, {"BigCfg", "BigCfg"}, "The configuration data of a slave cannot exceed 244 bytes."},
        {BigModulesIdent, {"BigPrm", "BigPrm"}, "The user parameter data of a slave cannot exceed 236 bytes."},
    };
    for (const TCase& c : cases) {
        // A slave of its own for each case, so no limit is reached through modules of an earlier
        // one.
        TProfibusDatabaseEntry& slave = *Database->GetSlave(Database->AddSlave(-1, File(c.Ident)));
        int added = 0;
        try {
            for (const char* name : c.Modules) {
                slave.Slots().AddModule(Module(*File(c.Ident), QLatin1String(name)));
                ++added;
            }
            ADD_FAILURE() << c.Message.toStdString();
        } catch (const EUserConfigError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        // Counting the successful adds shows that the modules before the last were accepted, which
        // the message alone would not.
        EXPECT_EQ(added, static_cast<int>(c.Modules.size()) - 1) << c.Message.toStdString();
    }
    const int slaves = Database->SlaveCount();
    // The file brings 240 parameter bytes against the 236 a record holds, so the slave fails
    // before any module is added.
    EXPECT_THROW(Database->AddSlave(-1, File(LongUserPrmIdent)), EUserConfigError);
    EXPECT_EQ(Database->SlaveCount(), slaves) << "a slave whose GSD file's parameters do not fit is not added";
}

TEST_F(ProfibusSlots, ModuleParametersFollowTheSlaveParametersInSlotOrder)
{
    Slots().AddModule(TestModule(QStringLiteral("Param")));
    Slots().AddModule(TestModule(QStringLiteral("In2")));
    Slots().AddModule(TestModule(QStringLiteral("Param")));
    // Offsets count from the start of the user parameters: eight bytes of the slave, then three
    // per Param. In2 has none and takes no room, so the second Param starts at 8 + 3 = 11.
    EXPECT_EQ(Slots().Slot(0).PrmOffset(), 8);
    EXPECT_EQ(Slots().Slot(2).PrmOffset(), 11);
    Slots().Slot(2).SetPrmByte(2, 0x99);
    Slots().Slot(2).SetPrmByte(3, 0x77); // beyond its bytes: ignored
    // The slave's bytes are its constants overlaid with the defaults of the references: 4660 gives
    // 0x12, 0x34 at 3, bit 5 turns 0x0F into 0x2F, -2 becomes 0xFE and the mode is 1. Six module
    // bytes follow, and the last two of the 16 read stay zero.
    QByteArray data;
    for (int n = 0; n < 16; ++n)
        data.append(static_cast<char>(Slave->GetUserPrmByte(n)));
    // The slave's own eight bytes, then 1, 1, 3 of each module (the
    // reference at 1 writes its default 1).
    EXPECT_EQ(data, Bytes({0x11, 0x22, 0x33, 0x12, 0x34, 0x2F, 0xFE, 0x01, 1, 1, 3, 1, 1, 0x99, 0, 0}));
    // Nine bytes are counted ahead of the user parameters, then eight of the slave and three for
    // each of the two Param modules.
    EXPECT_EQ(Slave->GetRecordWord(ProfibusSlave::PrmDataLen), 9 + 8 + 6);

    Slots().DeleteModule(0);
    EXPECT_EQ(Slots().Slot(1).PrmOffset(), 8);
    // The byte set at 11 + 2 = 13 is now at 8 + 2 = 10, and byte 11, the first after the remaining
    // module, is cleared.
    EXPECT_EQ(Slave->GetUserPrmByte(10), 0x99) << "the bytes move with their slot";
    EXPECT_EQ(Slave->GetUserPrmByte(11), 0) << "and nothing is left behind";
}

TEST_F(ProfibusSlots, UniversalModules)
{
    // The definition gives the input amount with its two flags, then the output's. In the compact
    // form the low four bits hold the amount less one: 8 words both ways give 0x77 and 16 bytes
    // each. 20 bytes exceed the 16 that form can count, so 0x40 is followed by a length byte, 0x13
    // for 19. With both directions the output length comes first: 0xC0, 0x02, 0x01 is 3 out and 2
    // in.
    struct TCase
    {
        TUniversalDefinition Definition;
        QByteArray Bytes;
        int Input, Output;
    } cases[] = {
        {{TUniversalDefinition::OutputAndInput, 8, false, true, 8, false, true, {}}, Bytes({0x77}), 16, 16},
        {{TUniversalDefinition::Input, 20, false, false, 0, false, false, {}}, Bytes({0x40, 0x13}), 20, 0},
        {{TUniversalDefinition::Output, 0, false, false, 4, true, false, {}}, Bytes({0xA3}), 0, 4},
        {{TUniversalDefinition::EmptySlot, 0, false, false, 0, false, false, {}}, Bytes({0x00}), 0, 0},
        {{TUniversalDefinition::OutputAndInput, 2, false, false, 3, false, false, {}}, Bytes({0xC0, 0x02, 0x01}), 2, 3},
        {{TUniversalDefinition::Input, 1, true, false, 0, false, false, Bytes({0xAA, 0xBB})},
         Bytes({0x42, 0x80, 0xAA, 0xBB}),
         1,
         0},
    };
    for (const TCase& c : cases) {
        auto module = TGSDModule::CreateUniversal(nullptr);
        module->DefineUniversal(c.Definition);
        EXPECT_EQ(module->Bytes, c.Bytes) << module->CfgText().toStdString();
        EXPECT_EQ(module->InputLength, c.Input) << module->CfgText().toStdString();
        EXPECT_EQ(module->OutputLength, c.Output) << module->CfgText().toStdString();
    }

    // A slot holds a Universal Module of its own.
    const TGSDModule& universal = *File(TestModularIdent)->Modules.front();
    // The Universal Module stands at the front of the file's modules, ahead of In4, the first one
    // the GSD text defines.
    Slots().AddModule(universal);
    TGSDModule* own = Slots().Slot(0).UniversalIdentifier();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &universal);
    // The usage is taken back while the module still has its old lengths and marked again with the
    // new ones. Redefining first would release areas of a size that was never marked.
    Slots().Slot(0).MarkUsage(false, true, true);
    own->DefineUniversal(cases[0].Definition);
    Slots().Slot(0).MarkUsage(true, true, true);
    Slots().Rebuild();
    EXPECT_EQ(universal.Bytes, Bytes({0x00})) << "the file's module stays";
    EXPECT_EQ(ConfigBytes(), Bytes({0x77}));
    EXPECT_EQ(Slots().TotalInputLength(), 16);
    // An undefined Universal Module still takes a slot, although it has neither inputs nor
    // outputs.
    EXPECT_EQ(Slots().AddModule(universal), 1);
    EXPECT_EQ(Slots().Slot(1).InputAddressText(), QString()) << "an empty slot has no addresses";
}

TEST_F(ProfibusSlots, ReopeningRebuildsTheSlotsFromTheRecordAndTheModuleList)
{
    Slots().AddModule(TestModule(QStringLiteral("In4")));
    Slots().AddModule(TestModule(QStringLiteral("Triple")));
    Slots().AddModule(TestModule(QStringLiteral("Param")));
    Slots().AddModule(TestModule(QStringLiteral("A")));
    Slots().AddModule(TestModule(QStringLiteral("A module whose name is longer than 32 characters")));
    // In4 goes to the end, which leaves Triple at 0 to 2, Param at 3, A at 4, the long name at 5
    // and In4 at 6. Addresses are thus out of slot order, and reopening must restore them instead
    // of assigning them anew.
    Slots().MoveModule(0, 99);
    Slots().Slot(3).SetPrmByte(0, 0x5A);
    // Both are copies, as Slave is gone after the reset.
    const QStringList texts = SlotTexts(Slots());
    const QByteArray record = SlaveBytes(*Slave);
    Database.reset();

    Database = Open();
    Slave = Database->GetSlave(0);
    EXPECT_EQ(SlotTexts(Slots()), texts);
    EXPECT_EQ(SlaveBytes(*Slave), record);
    EXPECT_EQ(Slots().Slot(3).PrmBytes(), Bytes({0x5A, 1, 3}));
    // Compares addresses, not contents: the slot has to refer to the module in the library.
    EXPECT_EQ(&Slots().Slot(0).Identifier(), &TestModule(QStringLiteral("Triple"))) << "the file's own module";
    EXPECT_EQ(Slots().Slot(5).GetName(), QStringLiteral("A module whose name is longer than 32 characters"))
        << "found by the 32 characters its list keeps";
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
}

TEST_F(ProfibusSlots, ModulesOfSeveralIdentifiersAreRecognisedWithoutNames)
{
    // By bytes alone the slots are A, B, In4, A: the two identifiers of AB
    // are found again; the last A has no second identifier after it.
    Slots().AddModule(TestModule(QStringLiteral("AB")));
    Slots().AddModule(TestModule(QStringLiteral("In4")));
    Slots().AddModule(TestModule(QStringLiteral("A")));
    const QStringList texts = SlotTexts(Slots());
    Database.reset();
    // A configuration read back from a module comes without names.
    QFile::remove(Folder.Path(QStringLiteral("PMLst005.bin")));

    Database = Open();
    Slave = Database->GetSlave(0);
    EXPECT_EQ(SlotTexts(Slots()), texts);
    // Matched one byte at a time, slot 1 would be the separate module B and no continuation.
    EXPECT_TRUE(Slots().Slot(1).IsContinuation());
}

TEST_F(ProfibusSlots, SlotRowsOfTheNetworkEditor)
{
    TFakeProfibusList list;
    Slots().AddModule(TestModule(QStringLiteral("Triple")));
    Slave->ShowInListView(list);
    EXPECT_EQ(list.ColumnCaptions(),
              QStringList({"", "Slot", "CFG Data", "Order No/Designation", "Input Address", "Output Address"}));
    ASSERT_EQ(list.RowCount(), 30) << "the slot maximum: Max_Module 10 x three identifiers";
    // The texts fill the columns after the first, which shows the row caption; that is why there
    // are five texts for six captions.
    EXPECT_EQ(list.Row(0).Texts, QStringList({"1", "0x10", "Triple", "0", ""}));
    EXPECT_EQ(list.Row(1).Caption, QStringLiteral("  |-->2"));
    EXPECT_EQ(list.Row(1).Texts, QStringList({"  |-->2", "  |-->0x20", "  |-->Triple", "  |-->", "  |-->0"}));
    // An empty slot shows its number alone.
    EXPECT_EQ(list.Row(3).Texts, QStringList({"4"}));
    EXPECT_EQ(list.Data<TModule*>(2), &Slots().Slot(2));

    // Dropped on a slot row: inserted there; on an empty row: appended.
    Slave->AddModuleAt(list, 0, TestModule(QStringLiteral("In2")));
    // Row 20 has no module, so Out4 goes to the first free slot: In2 at 0, Triple at 1 to 3, Out4
    // at 4.
    Slave->AddModuleAt(list, 20, TestModule(QStringLiteral("Out4")));
    EXPECT_EQ(list.Row(0).Texts.at(2), QStringLiteral("In2"));
    EXPECT_EQ(list.Row(4).Texts.at(2), QStringLiteral("Out4"));

    // A continuation row asks nothing and deletes nothing; a module row asks.
    TestPrompt().Clear();
    // Row 2 is Triple's second identifier, since In2 moved the module to rows 1 to 3.
    Slave->DeleteModuleAt(list, 2);
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
    EXPECT_EQ(Slots().Count(), 5);
    TestPrompt().Answer(mrNo);
    Slave->DeleteModuleAt(list, 1);
    EXPECT_EQ(Slots().Count(), 5);
    TestPrompt().Answer(mrYes);
    Slave->DeleteModuleAt(list, 1);
    // One question for the answer No and one for Yes; the continuation row added none.
    EXPECT_EQ(TestPrompt().Texts(), QStringList({"Delte the selected I/O Module?", "Delte the selected I/O Module?"}));
    EXPECT_EQ(SlotTexts(Slots()), QStringList({"In2 in 2..3 out ", "Out4 in  out 2..5"}));
    // The rows are refilled by the deletion itself: Out4 moves up from row 4 to row 1.
    EXPECT_EQ(list.Row(1).Texts.at(2), QStringLiteral("Out4"));
}

TEST_F(ProfibusSlots, TheGSDLimitsOfInputAndOutputLengthWarn)
{
    TFakeProfibusList list;
    TProfibusDatabaseEntry& repeater = *Database->GetSlave(Database->AddSlave(-1, File(0x80A7)));
    const TGSDModule& tsync = Module(*File(0x80A7), QStringLiteral("TSYNC-Diag-Module"));
    repeater.AddModuleAt(list, 0, tsync);
    EXPECT_EQ(repeater.Slots().Count(), 1);
    // The first module uses up all 3 input bytes. The second is turned down with a warning and not
    // with an exception, so the count is what shows that nothing was added.
    repeater.AddModuleAt(list, 0, tsync);
    EXPECT_EQ(repeater.Slots().Count(), 1);
    EXPECT_EQ(TestPrompt().Texts(), QStringList({"Current Input Length = 3.\n\rMaximum Input Length = 3.\n\rUnable to "
                                                 "add Module with Input Length = 3"}));
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtWarning), 1);
}

TEST_F(ProfibusSlots, AModuleBeyondTheRecordsConfigurationBytesIsRefusedInASlot)
{
    const QString cfgLimit = QStringLiteral("The configuration data of a slave cannot exceed 244 bytes.");
    auto oversized = std::make_shared<TGSDFile>(GSDFixture(QStringLiteral("oversized_module.gsd")));
    GSD.Library().AddFile(oversized);
    TFakeProfibusList list;
    TProfibusDatabaseEntry& slave = *Database->GetSlave(Database->AddSlave(-1, oversized));
    try {
        slave.AddModuleAt(list, 0, Module(*oversized, QStringLiteral("Oversized")));
        ADD_FAILURE() << "300 configuration bytes do not fit";
    } catch (const EUserConfigError& e) {
        EXPECT_EQ(e.Message(), cfgLimit);
    }
    EXPECT_EQ(slave.Slots().Count(), 0);
    // Only the length word's own two bytes remain, so nothing of the refused module is left in the
    // record.
    EXPECT_EQ(slave.GetRecordWord(ProfibusSlave::CfgDataLen), 2);
    slave.AddModuleAt(list, 0, Module(*oversized, QStringLiteral("Before")));
    slave.AddModuleAt(list, 1, Module(*oversized, QStringLiteral("After")));
    // Both modules start at address 0, which shows that the refused one holds on to no input or
    // output byte.
    EXPECT_EQ(SlotTexts(slave.Slots()), QStringList({"Before in 0 out ", "After in  out 0"}));

    // A compact slave whose only module is that big is not added at all.
    QByteArray bytes;
    // Twenty identifiers of 15 bytes make 300: 0x4D announces a length byte and 13 further bytes,
    // which are the repeated 0x01.
    for (int i = 0; i < 20; ++i)
        bytes += QByteArray(i == 0 ? "" : ",") + "0x4D,0x00" + QByteArray(",0x01").repeated(13);
    auto compact = std::make_shared<TGSDFile>(QStringLiteral("compact.gsd"),
                                              SlaveText("Module=\"Oversized\" " + bytes + "\nEndModule\n"));
    ASSERT_EQ(compact->Modules.size(), 1u);
    // Makes sure the text was read as intended, so that the refusal below comes from the size and
    // not from a module cut short.
    ASSERT_EQ(compact->Modules[0]->GetAllCfgBytes().size(), 300);
    const int slaves = Database->SlaveCount();
    try {
        // A compact slave gets its module while it is being added, so the limit is met inside
        // AddSlave, and the slave count must not change.
        Database->AddSlave(-1, compact);
        ADD_FAILURE() << "300 configuration bytes do not fit";
    } catch (const EUserConfigError& e) {
        EXPECT_EQ(e.Message(), cfgLimit);
    }
    EXPECT_EQ(Database->SlaveCount(), slaves);
}

} // namespace
