// The Profibus master configuration of a gateway of type 12: its header,
// its database's lifecycle with it, its tree nodes, its page, the data area
// bound, the files of a project backup, and the gateway saved and reopened
// with the project.
#include "ProfibusGatewayTestSupport.h"

#include "gateways/fieldbus/AnybusInterfaces.h"
#include "gateways/images/WireBytes.h"
#include "gateways/profibus/ProfibusMasterConfig.h"

#include <QFile>

using namespace tarvix::test;

namespace {

// Takes a Profibus master gateway through its life: made with defaults, edited on its page, moved
// to another address, turned into another type, listed for backup, saved and reopened. The fixture
// supplies the project, the settings page and the GSD folder, and each test reads results back as
// wire words, records or files on disk. The gateway's image and its network database are saved
// separately, so tests that look for database files save the database first. The class here stands
// in for the tree view and only records the nodes it is given.
class TRecordingTree : public IUserConfigTree
{
public:
    struct TNode
    {
        TTreeNode* Parent;
        QString Caption;
        int Image;
        int Selected;
    };
    TTreeNode* AddChildNode(TTreeNode* parent, const QString& caption, int imageIndex, int selectedIndex,
                            TUserConfig*) override
    {
        Nodes.push_back({parent, caption, imageIndex, selectedIndex});
        // The handle is the number of nodes so far: 1 for the first, so it is never null. It
        // serves as an identity only and must not be dereferenced.
        return reinterpret_cast<TTreeNode*>(Nodes.size());
    }
    // Kept in the order of the calls, which the node test relies on when it looks at the first and
    // last node.
    std::vector<TNode> Nodes;
};

class ProfibusMasterConfig : public TProfibusGatewayTest
{
protected:
    // A slave of the modular test file with one input module.
    TProfibusDatabaseEntry* AddModularSlave(TProfibusDatabase& database, int station = -1)
    {
        // AddSlave returns the slave's position in the list, which GetSlave takes; that is not the
        // station number.
        TProfibusDatabaseEntry* slave = database.GetSlave(database.AddSlave(station, File(TestModularIdent)));
        slave->Slots().AddModule(TestModule(QStringLiteral("In4")));
        // Rebuild comes after the module is added, so that the slots it works out include it.
        slave->Slots().Rebuild();
        return slave;
    }
};

TEST_F(ProfibusMasterConfig, AGatewayOfType12GetsTheMasterWithItsHeaderAndDatabase)
{
    TProfibusMstrConfig* config = MakeMaster();
    // MakeMaster casts dynamically, so a gateway of any other class arrives as null and the test
    // stops before using it.
    ASSERT_NE(config, nullptr) << "type 12 makes the Profibus master";
    // Pairs of byte position in the header and expected word. In the word at 2 the bit 0x4000 is
    // set: the status dump starts out disabled.
    const QList<std::pair<int, quint16>> words{{2, 0x4780},  {4, 4500},  {6, 0},    {8, 5},  {10, 12}, {12, 0},
                                               {14, 0x403A}, {16, 0},    {18, 0},   {20, 0}, {22, 0},  {24, 0},
                                               {26, 0},      {28, 0x12}, {30, 8},   {32, 0}, {34, 1},  {36, 1},
                                               {42, 1},      {44, 3},    {46, 192}, {48, 0}};
    for (const auto& [position, value] : words)
        EXPECT_EQ(GetHeaderWireWord(*config, position), value) << position;
    EXPECT_EQ(config->GetHeaderSize(), 58);
    EXPECT_EQ(config->GetEntrySize(), 14);
    EXPECT_EQ(config->GetMaxCount(), 550);
    EXPECT_EQ(config->GetTypeWord(), ptProfibusMaster);
    EXPECT_TRUE(config->IsFieldbusType());
    EXPECT_EQ(config->GetName(), QStringLiteral("Profibus Master Configuration"));
    EXPECT_TRUE(config->StatusDumpDisabled());
    EXPECT_EQ(config->Database().GetOwner(), config);
    EXPECT_EQ(config->GetGatewayTypeName(), config->GetUnit()->GetTypeSection());
    EXPECT_FALSE(config->GetGatewayTypeName().isEmpty());
    // The area of [PROFIBUS_MSTR], the editor's order defaults and the
    // data area bound.
    EXPECT_EQ(config->GetDPRAMByteCount(), 244);
    EXPECT_FALSE(config->DefaultMSBitFirst());
    EXPECT_TRUE(config->DefaultMSByteFirst());
    // The bound is a constant of the class and independent of the 244 bytes from the settings. The
    // split test raises the area past it to tell the two apart.
    EXPECT_EQ(config->DataAreaEnd(), TProfibusMstrConfig::DataAreaBound);
}

TEST_F(ProfibusMasterConfig, TheStatusDumpBoxSetsItsBitsInBothOptionWords)
{
    TProfibusMstrConfig* config = MakeMaster();
    ASSERT_NE(config, nullptr);
    // A profile other than 0 puts a bit of its own into the option word at 48, so the test can see
    // that the box leaves it alone.
    config->SetBusParameterProfile(1);
    // SetUpPage fills the controls from the header and ApplyPageSettings writes them back, so the
    // page must be set up before a control is changed.
    config->SetUpPage();
    TFieldbusControls& fieldbus = Page.Controls().Fieldbus;
    EXPECT_TRUE(fieldbus.DisableStatusDump);
    fieldbus.DisableStatusDump = false;
    config->ApplyPageSettings();
    EXPECT_EQ(GetHeaderWireWord(*config, 2) & 0x4000, 0);
    // 0x000D is the profile's 0x0001 plus 0x000C for the enabled dump. Disabling it again takes
    // away 0x000C only and leaves 0x0001, while the bit 0x4000 in the word at 2 works the other
    // way round.
    EXPECT_EQ(GetHeaderWireWord(*config, 48), 0x000D);
    EXPECT_EQ(GetHeaderWireByte(*config, 50), 1);
    // Leaving the page again changes nothing.
    config->SetModified(false);
    config->ApplyPageSettings();
    // Applying marks the image as modified only if a control differs from the header.
    EXPECT_FALSE(config->IsModified());

    fieldbus.DisableStatusDump = true;
    config->ApplyPageSettings();
    EXPECT_TRUE(config->IsModified());
    EXPECT_EQ(GetHeaderWireWord(*config, 2) & 0x4000, 0x4000);
    EXPECT_EQ(GetHeaderWireWord(*config, 48), 0x0001);
    EXPECT_EQ(GetHeaderWireByte(*config, 50), 0);
    // The database takes the profile from the option word.
    EXPECT_EQ(config->Database().GetOwner()->GetBusParameterProfile(), 1);
}

TEST_F(ProfibusMasterConfig, ATypeChangeDeletesBothFilesOfTheGateway)
{
    TProfibusMstrConfig* master = MakeMaster();
    ASSERT_NE(master, nullptr);
    AddModularSlave(master->Database());
    master->Database().SaveToFile();
    // Both names are copied now, because the master that could supply them is replaced by the type
    // change.
    const QString config = master->Database().GetFileName();
    const QString list = master->Database().GetModuleListFileName();
    ASSERT_TRUE(QFile::exists(config));
    ASSERT_TRUE(QFile::exists(list));
    // The maps outlive the type change and lead to the new configuration; the master pointer must
    // not be used after it.
    TMaps240c* maps = master->GetMaps();
    maps->ChangeGatewayConfig(ptProfibus);
    EXPECT_NE(dynamic_cast<TProfibusConfig*>(GatewayOf(&maps->GetUnit())), nullptr);
    EXPECT_FALSE(QFile::exists(config));
    EXPECT_FALSE(QFile::exists(list));
}

TEST_F(ProfibusMasterConfig, ANewAddressMovesTheDatabaseWithTheImage)
{
    TProfibusMstrConfig* master = MakeMaster();
    ASSERT_NE(master, nullptr);
    master->Database().AddSlave(-1, File(CompactIdent));
    master->Database().SaveToFile();
    const QString before = master->Database().GetFileName();
    ASSERT_TRUE(QFile::exists(before));
    QList<TUserConfig*> images;
    master->GetMaps()->CollectAddressKeyedImages(images);
    ASSERT_FALSE(images.isEmpty());
    // The master has to be in the list of images that follow the gateway's address, or a new
    // address would not reach its database.
    ASSERT_EQ(images.front(), master);
    images.front()->SetUnitAddressWord(42);
    master->Database().SaveToFile();
    EXPECT_EQ(master->GetUnitWord(), 42);
    // The address is padded to three digits in the file name: 42 gives 042.
    EXPECT_TRUE(master->Database().GetFileName().endsWith(QStringLiteral("PMCfg042.bin")));
    EXPECT_TRUE(QFile::exists(master->Database().GetFileName()));
    // A file left under the old address would stand for a network that no longer exists there.
    EXPECT_FALSE(QFile::exists(before));
}

TEST_F(ProfibusMasterConfig, TheNetworkNodeStandsBesideTheImagesNode)
{
    for (const char* model : {"240-C", "240-G"}) {
        SCOPED_TRACE(model);
        // Both gateways live in the same project, so each model gets its own address.
        TProfibusMstrConfig* master =
            MakeMaster(QLatin1String(model) == QLatin1String("240-C") ? 40 : 41, QString::fromLatin1(model));
        ASSERT_NE(master, nullptr);
        TRecordingTree tree;
        // A made-up handle: the tree only stores it, and the test only compares it.
        auto* parent = reinterpret_cast<TTreeNode*>(0x100);
        master->AddTreeNode(tree, parent);
        // A 240-G's sensitivity image comes between.
        ASSERT_EQ(tree.Nodes.size(), master->GetSensConfig() ? 3u : 2u);
        for (const auto& node : tree.Nodes)
            EXPECT_EQ(node.Parent, parent);
        EXPECT_EQ(tree.Nodes.front().Caption, master->GetName());
        EXPECT_EQ(tree.Nodes.back().Caption, QStringLiteral("Profibus Network Config"));
        EXPECT_EQ(tree.Nodes.back().Image, 9);
        EXPECT_EQ(tree.Nodes.back().Selected, 10);
    }
}

TEST_F(ProfibusMasterConfig, TheSettingsPageSavesWhatTheEditorChanged)
{
    TProfibusMstrConfig* master = MakeMaster();
    ASSERT_NE(master, nullptr);
    bool changed = false;
    // The editor adds a slave on both calls, and its return value alone decides whether the
    // database is saved. The flag is captured by reference, so the same installed function answers
    // false first and true later.
    TScopedInstall<TProfibusNetworkEditor> editor(ProfibusNetworkEditorSeam(), [&](TProfibusMstrConfig& config) {
        config.Database().AddSlave(-1, File(CompactIdent));
        return changed;
    });
    TAnybusConfig* image = master; // the main window opens it as a fieldbus image's settings page
    image->ShowSettingsPage();
    // After false the new slave stays in memory as an unsaved change.
    EXPECT_TRUE(master->Database().IsModified());
    changed = true;
    image->ShowSettingsPage();
    EXPECT_FALSE(master->Database().IsModified());
}

TEST_F(ProfibusMasterConfig, TheProjectBackupListHoldsEachFileOnce)
{
    // Two gateways with slaves of the same files; the picture of a
    // Bitmap_Device is looked for by its base name beside the GSD file.
    GSD.Write(QStringLiteral("EUR0536.bmp"), "BM");
    GSD.Write(QStringLiteral("Si80A7_N.dib"), "BM");
    // The picture's base name is passwd and no such picture is in the folder, so this slave
    // contributes its GSD file only. The identity number is changed to give the file one of its
    // own.
    GSD.Write(QStringLiteral("pathname.gsd"),
              SlaveText("Bitmap_Device=\"../../etc/passwd\"\nModule=\"M\" 0x10\nEndModule\n")
                  .replace("Ident_Number=0x1234", "Ident_Number=0x7005"));
    TProfibusMstrConfig* a = MakeMaster(40);
    TProfibusMstrConfig* b = MakeMaster(41, QStringLiteral("240-G"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    MakeGateway(ptProfibus, QStringLiteral("240-C"), 42); // a slave interface: nothing to carry
    for (TProfibusMstrConfig* master : {a, b}) {
        master->Database().AddSlave(-1, File(0x0536));
        master->Database().AddSlave(-1, File(0x80a7));
    }
    // A second slave of the same file within one gateway. Six slaves in two gateways thus come
    // down to five files: three GSD files and two pictures.
    a->Database().AddSlave(-1, File(0x0536));
    b->Database().AddSlave(-1, GSD.Library().FindByIdent(0x7005));

    QStringList expected{GSD.Path(QStringLiteral("EUR0536.bmp")), GSD.Path(QStringLiteral("Si80A7_N.dib")),
                         GSD.Path(QStringLiteral("eurotherm_tc3001_pbslave.gsd")),
                         GSD.Path(QStringLiteral("pathname.gsd")), GSD.Path(QStringLiteral("si0380a7.gsd"))};
    for (QString& path : expected)
        path = QFileInfo(path).absoluteFilePath();
    // The result comes back in order, so the expected list is sorted too, once the paths have the
    // absolute form that is compared.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ProjectProfibusFiles(*Units), expected);
    // One gateway at a time into one list gives the same.
    QStringList list;
    CollectProfibusFiles(*a, list);
    // The second call must keep the list sorted and free of duplicates: of this gateway's files
    // only pathname.gsd is new, and it belongs before si0380a7.gsd.
    CollectProfibusFiles(*b, list);
    EXPECT_EQ(list, expected);
}

TEST_F(ProfibusMasterConfig, AMasterGatewayIsSavedAndReopenedWithTheProject)
{
    TProfibusMstrConfig* master = MakeMaster();
    ASSERT_NE(master, nullptr);
    // A fieldbus mapping through the editor, the status dump through the
    // page, two slaves in the network.
    AddEntry(*master, 1, 2, 100, 4, 0);
    ASSERT_EQ(master->GetCount(), 1) << TestPrompt().Texts().join('\n').toStdString();
    master->SetUpPage();
    Page.Controls().Fieldbus.DisableStatusDump = false;
    master->ApplyPageSettings();
    master->SaveToFile();
    AddModularSlave(master->Database(), 3);
    master->Database().GetSlave(master->Database().AddSlave(100, File(CompactIdent)))->Slots().Rebuild();
    master->Database().SaveToFile();
    // The expected state is copied as values before reopening, since the objects it comes from
    // belong to the project being closed.
    const TWordArrayDynamic image = AllWords(*master);
    QList<QByteArray> slaves;
    QList<QStringList> slotTexts;
    for (int n = 0; n < master->Database().SlaveCount(); ++n) {
        slaves << SlaveBytes(*master->Database().GetSlave(n));
        slotTexts << SlotTexts(master->Database().GetSlave(n)->Slots());
    }
    // The unit is found again by its ID, because pointers into the old project are no use after
    // Reopen.
    const QString id = master->GetMaps()->GetUnit().GetUnitID();

    Reopen();
    TUnit* unit = ByID(id);
    TProfibusMstrConfig* reopened = MasterOf(unit);
    ASSERT_NE(reopened, nullptr) << "the gateway comes back with the master";
    EXPECT_EQ(AllWords(*reopened), image);
    EXPECT_FALSE(reopened->StatusDumpDisabled());
    ASSERT_EQ(reopened->Database().SlaveCount(), 2);
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(SlaveBytes(*reopened->Database().GetSlave(n)), slaves[n]);
        EXPECT_EQ(SlotTexts(reopened->Database().GetSlave(n)->Slots()), slotTexts[n]);
    }
    // The reopened mapping marks its registers and its area again.
    EXPECT_EQ(TMaps240c::Of(unit)->RegisterUsage(100) & 0x20, 0x20);
    // Four registers of two bytes from offset 0 fill bytes 0 to 7, so byte 7 is the last one and
    // fully marked.
    EXPECT_EQ(reopened->AreaUsage(true, 7), 0xFF);
}

TEST_F(ProfibusMasterConfig, EntriesAreSplitAtTheMastersDataAreaBound)
{
    // A master section whose area reaches beyond the bound.
    QByteArray settings = ReadFileBytes(GatewaysSettingsPath());
    const qsizetype section = settings.indexOf("[PROFIBUS_MSTR]");
    ASSERT_GE(section, 0);
    // The search starts at the section, so that an equal key in an earlier section is not changed
    // instead.
    const qsizetype key = settings.indexOf("DPRAM_NumBytes=244", section);
    ASSERT_GT(key, section);
    // 18 is the length of the text being replaced. The new one is a character longer, and the rest
    // of the settings moves along.
    settings.replace(key, 18, "DPRAM_NumBytes=2048");
    // The settings must be in place before the master is made, or it would still get the 244
    // bytes.
    TScopedSettings scoped(settings);
    {
        TProfibusMstrConfig* master = MakeMaster();
        ASSERT_NE(master, nullptr);
        EXPECT_EQ(master->GetDPRAMByteCount(), 2048);
        // Across the end of the dual-port memory: one entry, no flag.
        AddEntry(*master, 1, 2, 100, 10, 500);
        ASSERT_EQ(master->GetCount(), 1) << TestPrompt().Texts().join('\n').toStdString();
        // Ten registers at 500 take bytes 500 to 519, well below the bound of 1536, so the entry
        // stays whole.
        EXPECT_EQ(RecordOf(*master, 0).W[2], 0x0009);
        // Across the bound: the entry and its continuation from 1536, which
        // carries the flag.
        AddEntry(*master, 1, 2, 200, 5, 1530);
        // Five registers at 1530 take bytes 1530 to 1539. Three fit below 1536, and the other two
        // continue there from register 200 + 3 = 203. With the first entry that makes three
        // records.
        ASSERT_EQ(master->GetCount(), 3);
        EXPECT_EQ(RecordOf(*master, 1).Count(), 3);
        const TAnybusRecord rest = RecordOf(*master, 2);
        EXPECT_EQ(rest.Offset(), 1536);
        EXPECT_EQ(rest.Count(), 2);
        EXPECT_EQ(rest.FirstRegister(), 203);
        EXPECT_EQ(rest.W[2], 0x0009 | TAnybusRecord::BeyondDualPort);
        // 1540 is the first byte after the continuation: 1536 plus two registers of two bytes.
        EXPECT_EQ(master->HeaderWord(8), 1540);
        EXPECT_EQ(master->HeaderWord(9), 1536);
        EXPECT_EQ(master->HeaderWord(10), 1540);
        TFakeListView& list = ListOf(*master);
        // The list shows the split entry as one row with its full count, 3 + 2 = 5, so rows and
        // records do not have the same numbers.
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Row(1).Texts.value(3), "5");
        // The project goes while its settings are still the test's.
        Project.reset();
    }
}

using ProfibusBitmapFiles = TProfibusTest;

TEST_F(ProfibusBitmapFiles, PicturesAreFoundByTheirBaseNameInsideTheFolder)
{
    GSD.Write(QStringLiteral("pic.bmp"), "BM");
    GSD.Write(QStringLiteral("both.dib"), "BM");
    GSD.Write(QStringLiteral("both.bmp"), "BM");
    const QString folder = GSD.Path(QString());
    // The .dib wins where both kinds exist. Folders before the name are dropped with either kind
    // of slash, and a name with nothing left after that finds no picture.
    struct TCase
    {
        const char* Name;
        const char* Expected; // empty: none
    } cases[] = {{"pic", "pic.bmp"},
                 {"both", "both.dib"},
                 {"..\\..\\pic", "pic.bmp"},
                 {"/etc/pic", "pic.bmp"},
                 {"missing", ""},
                 {"..", ""},
                 {"", ""}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString found = GSDBitmapFile(folder, QString::fromLatin1(c.Name));
        // A picture found comes back as an absolute path, and a missing one as an empty string.
        EXPECT_EQ(found,
                  *c.Expected ? QFileInfo(GSD.Path(QString::fromLatin1(c.Expected))).absoluteFilePath() : QString());
    }
}

} // namespace
