// The Profibus master configuration image: its header, its database's
// lifecycle with it, its tree nodes and the files of a project backup.
#include "ProfibusTestSupport.h"

#include "gateways/images/WireBytes.h"
#include "gateways/profibus/ProfibusMasterConfig.h"

#include <QFile>

using namespace tarvix::test;

namespace {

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
        return reinterpret_cast<TTreeNode*>(Nodes.size());
    }
    std::vector<TNode> Nodes;
};

using ProfibusMasterConfig = TProfibusTest;

TEST_F(ProfibusMasterConfig, TheHeaderAtCreation)
{
    TProfibusMstrConfig config(&Map, true);
    const QList<std::pair<int, quint16>> words{{2, 0x4780}, {4, 4500},    {6, 0},     {8, 5},    {10, 12},
                                               {12, 0},     {14, 0x403A}, {28, 0x12}, {30, 8},   {34, 1},
                                               {36, 1},     {42, 1},      {44, 3},    {46, 192}, {48, 0}};
    for (const auto& [position, value] : words)
        EXPECT_EQ(GetHeaderWireWord(config, position), value) << position;
    EXPECT_EQ(config.GetHeaderSize(), 58);
    EXPECT_EQ(config.GetEntrySize(), 14);
    EXPECT_EQ(config.GetMaxCount(), 550);
    EXPECT_EQ(config.GetName(), QStringLiteral("Profibus Master Configuration"));
    EXPECT_TRUE(config.StatusDumpDisabled());
    EXPECT_EQ(config.Database().GetOwner(), &config);
    EXPECT_EQ(config.GetGatewayTypeName(), Unit.Section);
}

TEST_F(ProfibusMasterConfig, TheStatusDumpSetsItsBitsInBothOptionWords)
{
    TProfibusMstrConfig config(&Map, true);
    config.SetBusParameterProfile(1);
    config.SetStatusDumpDisabled(false);
    EXPECT_EQ(GetHeaderWireWord(config, 2) & 0x4000, 0);
    EXPECT_EQ(GetHeaderWireWord(config, 48), 0x000D);
    EXPECT_EQ(GetHeaderWireByte(config, 50), 1);
    config.SetStatusDumpDisabled(true);
    EXPECT_EQ(GetHeaderWireWord(config, 2) & 0x4000, 0x4000);
    EXPECT_EQ(GetHeaderWireWord(config, 48), 0x0001);
    EXPECT_EQ(GetHeaderWireByte(config, 50), 0);
    // The database takes the profile from the option word.
    EXPECT_EQ(config.Database().GetOwner()->GetBusParameterProfile(), 1);
}

TEST_F(ProfibusMasterConfig, ATypeChangeDeletesBothFilesOfTheGateway)
{
    const QString config = Unit.ProjectFolder + QStringLiteral("PMCfg005.bin");
    const QString list = Unit.ProjectFolder + QStringLiteral("PMLst005.bin");
    {
        TProfibusMstrConfig master(&Map, false);
        TProfibusDatabaseEntry* slave =
            master.Database().GetSlave(master.Database().AddSlave(-1, File(TestModularIdent)));
        slave->Slots().AddModule(TestModule(QStringLiteral("In4")));
        slave->Slots().Rebuild();
    }
    ASSERT_TRUE(QFile::exists(config));
    ASSERT_TRUE(QFile::exists(list));
    {
        TProfibusMstrConfig master(&Map, false);
        ASSERT_EQ(master.Database().SlaveCount(), 1);
        master.ClearEntries(); // the type changes: the image goes
    }
    EXPECT_FALSE(QFile::exists(config));
    EXPECT_FALSE(QFile::exists(list));
}

TEST_F(ProfibusMasterConfig, ANewAddressMovesTheDatabaseWithTheImage)
{
    {
        TProfibusMstrConfig master(&Map, false);
        master.Database().AddSlave(-1, File(CompactIdent));
        master.SetUnitAddressWord(42);
        EXPECT_EQ(master.GetUnitWord(), 42);
    }
    EXPECT_TRUE(QFile::exists(Unit.ProjectFolder + QStringLiteral("PMCfg042.bin")));
    EXPECT_FALSE(QFile::exists(Unit.ProjectFolder + QStringLiteral("PMCfg005.bin")));
}

TEST_F(ProfibusMasterConfig, TheNetworkNodeStandsBesideTheImagesNode)
{
    TProfibusMstrConfig master(&Map, true);
    TRecordingTree tree;
    auto* parent = reinterpret_cast<TTreeNode*>(0x100);
    master.AddTreeNode(tree, parent);
    ASSERT_EQ(tree.Nodes.size(), 2u);
    EXPECT_EQ(tree.Nodes[0].Parent, parent);
    EXPECT_EQ(tree.Nodes[1].Parent, parent);
    EXPECT_EQ(tree.Nodes[1].Caption, QStringLiteral("Profibus Network Config"));
    EXPECT_EQ(tree.Nodes[1].Image, 9);
    EXPECT_EQ(tree.Nodes[1].Selected, 10);
}

TEST_F(ProfibusMasterConfig, TheSettingsPageSavesWhatTheEditorChanged)
{
    TProfibusMstrConfig master(&Map, false);
    bool changed = false;
    TScopedInstall<TProfibusNetworkEditor> editor(ProfibusNetworkEditorSeam(), [&](TProfibusMstrConfig& config) {
        config.Database().AddSlave(-1, File(CompactIdent));
        return changed;
    });
    master.ShowSettingsPage();
    EXPECT_TRUE(master.Database().IsModified());
    changed = true;
    master.ShowSettingsPage();
    EXPECT_FALSE(master.Database().IsModified());
}

TEST_F(ProfibusMasterConfig, TheBackupListHoldsEachFileOnce)
{
    // Two gateways with slaves of the same files; the picture of a
    // Bitmap_Device is looked for by its base name beside the GSD file.
    GSD.Write(QStringLiteral("EUR0536.bmp"), "BM");
    GSD.Write(QStringLiteral("Si80A7_N.dib"), "BM");
    GSD.Write(QStringLiteral("pathname.gsd"),
              SlaveText("Bitmap_Device=\"../../etc/passwd\"\nModule=\"M\" 0x10\nEndModule\n")
                  .replace("Ident_Number=0x1234", "Ident_Number=0x7005"));
    TFakeUnit second = Unit;
    second.AddressWord = 9;
    TFakeMap secondMap;
    secondMap.Unit = &second;
    TProfibusMstrConfig a(&Map, true);
    TProfibusMstrConfig b(&secondMap, true);
    for (TProfibusMstrConfig* master : {&a, &b}) {
        master->Database().AddSlave(-1, File(0x0536));
        master->Database().AddSlave(-1, File(0x80a7));
    }
    a.Database().AddSlave(-1, File(0x0536));
    b.Database().AddSlave(-1, GSD.Library().FindByIdent(0x7005));

    QStringList list;
    CollectProfibusFiles(a, list);
    CollectProfibusFiles(b, list);
    QStringList expected{GSD.Path(QStringLiteral("EUR0536.bmp")), GSD.Path(QStringLiteral("Si80A7_N.dib")),
                         GSD.Path(QStringLiteral("eurotherm_tc3001_pbslave.gsd")),
                         GSD.Path(QStringLiteral("pathname.gsd")), GSD.Path(QStringLiteral("si0380a7.gsd"))};
    for (QString& path : expected)
        path = QFileInfo(path).absoluteFilePath();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list, expected);
}

TEST_F(ProfibusMasterConfig, PicturesAreFoundByTheirBaseNameInsideTheFolder)
{
    GSD.Write(QStringLiteral("pic.bmp"), "BM");
    GSD.Write(QStringLiteral("both.dib"), "BM");
    GSD.Write(QStringLiteral("both.bmp"), "BM");
    const QString folder = GSD.Path(QString());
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
        EXPECT_EQ(found,
                  *c.Expected ? QFileInfo(GSD.Path(QString::fromLatin1(c.Expected))).absoluteFilePath() : QString());
    }
}

} // namespace
