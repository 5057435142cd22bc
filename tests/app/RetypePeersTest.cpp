// Change Unit Type of a unit that other N8 units' block, gather/scatter and
// poll mappings name, from the tree's menu of the running main window on
// the stored "linking" project with two N8 units added: "N8#40", which the
// mappings of "N8#41" name, and "N8#41". What the pages show, the register
// marks at the destination and the project's files agree after the change
// and once the project is opened again.
#include "RetypeWindowSupport.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "n8model/io/IOList.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/PollMappings.h"
#include "n8model/units/UnitsN8.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/n8/mappings/MappingRows.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/tables/FrameDrawGrid.h"
#include "views/tables/ObjectTableModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTest>
#include <QTreeView>

#include <initializer_list>

namespace tarvix::test {
namespace {

class RetypePeers : public TRetypeWindowTest
{
protected:
    void SetUp() override
    {
        TRetypeWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LinkDrivers());
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 40));
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 41));
        TUnitN8* target = TUnitN8::AsUnitN8(Named(Target));
        TUnitN8* peer = TUnitN8::AsUnitN8(Named(Peer));
        ASSERT_TRUE(target && peer);
        // The peer's mappings to the target, as its mapping dialog makes
        // them: a block write, a block read, a gather/scatter and a poll.
        TMappings2* mappings = peer->GetMappings();
        TMappingEditorValues values;
        values.Destination = target->GetUnitID();
        values.Name = QStringLiteral("Levels");
        values.RegLocal = 40001;
        values.RegRemote = 40101;
        values.Count = 2;
        ASSERT_NE(mappings->GetBlockWrite()->CreateFromEditor(nullptr, values), nullptr);
        values.Name = QStringLiteral("Flows");
        values.RegLocal = 40011;
        values.RegRemote = 40111;
        ASSERT_NE(mappings->GetBlockRead()->CreateFromEditor(nullptr, values), nullptr);
        values.Name = QStringLiteral("Alarms");
        values.Pairs = {{40021, 40121}, {40022, 40125}};
        ASSERT_NE(mappings->GetGatherScatter()->CreateFromEditor(nullptr, values), nullptr);
        values.Name = QStringLiteral("Check");
        ASSERT_NE(mappings->GetPoll()->CreateFromEditor(nullptr, values), nullptr);
        ASSERT_NO_FATAL_FAILURE(Reopen());
        TestPrompt().Clear();
    }
    // Each row of the peer's Mappings page, shown by a click on its node:
    // the name and the destination it shows.
    QStringList PeerPageRows()
    {
        if (!Click(QStringLiteral("Units/") + Peer + QStringLiteral("/Mappings")))
            return {QStringLiteral("(no mappings node)")};
        QCoreApplication::processEvents();
        TFrame_ViewMappingsEdit* page = nullptr;
        for (auto* each : Window->findChildren<TFrame_ViewMappingsEdit*>())
            if (each->isVisible())
                page = each;
        if (!page)
            return {QStringLiteral("(no mappings page)")};
        QStringList rows;
        const TObjectTableModel* model = page->Frame_Table->Model();
        for (int row = 0; row < model->RowCount(); ++row)
            if (auto* data = dynamic_cast<TListViewMappingData*>(model->RowAt(row))) {
                bool error = false;
                const QString name = data->CellTextOf(mfdName, error);
                const QString destination = data->CellTextOf(mfdDestination, error);
                rows << name + QStringLiteral(" > ") + destination + (error ? QStringLiteral(" (error)") : QString());
            }
        rows.sort();
        return rows;
    }
    QStringList PeerMappings() const { return N8MappingsOf(Peer); }
    // The target's registers that other mappings write into, with the
    // number of mappings on each.
    QStringList TargetRegistersInUse() const
    {
        const TUnitN8Class* target = TUnitN8Class::AsUnitN8Class(Named(Target));
        if (!target || !target->GetIOs())
            return {QStringLiteral("(no register list)")};
        QStringList used;
        for (qint32 address = 40001; address <= 40200; ++address) {
            TIORegisterDescription description;
            description.Register = address;
            target->GetIOs()->ApplyRegisterUsageOne(description);
            if (description.UsageCount > 0)
                used << QString::number(address) + u'x' + QString::number(description.UsageCount);
        }
        return used;
    }
    QString ConfigDat() const
    {
        QStringDecoder decode(QStringConverter::Utf16);
        return decode(ReadFileBytes(QDir(Folder).filePath(QStringLiteral("Config.Dat"))));
    }

    const QString Target = QStringLiteral("N8#40");
    const QString Peer = QStringLiteral("N8#41");
};

std::string Lines(const QStringList& lines)
{
    return lines.join(u'\n').toStdString();
}

const QStringList AllPeerMappings = {
    QStringLiteral("Alarms > N8#40"),
    QStringLiteral("Check > N8#40"),
    QStringLiteral("Flows > N8#40"),
    QStringLiteral("Levels > N8#40"),
};

// The same register map under another N8 type: the peer's mappings stay,
// asked nothing, name the new unit on the page and as stored, and the
// registers they write into are marked in use at the new unit as they are
// once the project is opened again.
TEST_F(RetypePeers, PeerMappingsStayWithANewUnitThatHasTheirRegisters)
{
    const QStringList used = TargetRegistersInUse();
    ASSERT_EQ(Lines(used), "40101x1\n40102x1\n40121x1\n40125x1");
    for (const QString& type : {QStringLiteral("N8"), QStringLiteral("N8M")}) {
        SCOPED_TRACE(type.toStdString());
        const QString oldID = Named(Target)->GetUnitID();
        TestPrompt().Clear();
        ASSERT_TRUE(Click(QStringLiteral("Units/") + Target));
        ChangeSelectedType(type);
        ASSERT_EQ(Named(Target)->GetStoredTypeName(), type) << Lines(TestPrompt().Texts());
        EXPECT_EQ(Lines(NamedInQuestion()), "");
        EXPECT_EQ(Lines(PeerMappings()), Lines(AllPeerMappings));
        EXPECT_EQ(Lines(PeerPageRows()), Lines(AllPeerMappings));
        EXPECT_EQ(Lines(TargetRegistersInUse()), Lines(used));
        EXPECT_FALSE(ConfigDat().contains(oldID));
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(Lines(PeerMappings()), Lines(AllPeerMappings));
        EXPECT_EQ(Lines(PeerPageRows()), Lines(AllPeerMappings));
        EXPECT_EQ(Lines(TargetRegistersInUse()), Lines(used));
    }
}

// A legacy type has none of the N8's registers: the peer's block and
// gather/scatter mappings are named before anything changes, and its poll
// too when the new type is one no poll reaches (the transmit-only 240-2).
// No leaves every file as it was; Yes deletes the named ones and nothing
// else of the peer, also once the project is opened again, and no stored
// mapping names the old unit.
TEST_F(RetypePeers, PeerMappingsANewTypeCannotTakeAreNamedFirst)
{
    const QStringList blocks = {
        QStringLiteral("N8#41: Write Block 'Levels' to N8#40"),
        QStringLiteral("N8#41: Read Block 'Flows' to N8#40"),
        QStringLiteral("N8#41: Gather/Scatter 'Alarms' to N8#40"),
    };
    const QString oldID = Named(Target)->GetUnitID();
    const QMap<QString, QByteArray> files = FolderFiles();
    ASSERT_TRUE(Click(QStringLiteral("Units/") + Target));
    ChangeSelectedType(QStringLiteral("240-2"), {mrNo});
    EXPECT_EQ(Lines(NamedInQuestion()), Lines(blocks + QStringList{QStringLiteral("N8#41: Poll 'Check' to N8#40")}));
    EXPECT_EQ(Named(Target)->GetStoredTypeName(), QStringLiteral("N8")) << Lines(TestPrompt().Texts());
    EXPECT_TRUE(FolderFiles() == files);
    EXPECT_EQ(Lines(PeerMappings()), Lines(AllPeerMappings));
    EXPECT_EQ(Lines(PeerPageRows()), Lines(AllPeerMappings));

    TestPrompt().Clear();
    ASSERT_TRUE(Click(QStringLiteral("Units/") + Target));
    ChangeSelectedType(QStringLiteral("240-1"), {mrYes});
    EXPECT_EQ(Lines(NamedInQuestion()), Lines(blocks));
    ASSERT_EQ(Named(Target)->GetStoredTypeName(), QStringLiteral("240-1"));
    EXPECT_EQ(Lines(PeerMappings()), "Check > N8#40");
    EXPECT_EQ(Lines(PeerPageRows()), "Check > N8#40");
    EXPECT_FALSE(ConfigDat().contains(oldID));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Lines(PeerMappings()), "Check > N8#40");
    EXPECT_EQ(Lines(PeerPageRows()), "Check > N8#40");
    EXPECT_FALSE(ConfigDat().contains(oldID));
}

// A poll of a legacy unit whose new type no poll reaches (the transmit-only
// 240-2) is named with the legacy mappings the change cannot keep; Yes
// deletes it, also as stored.
TEST_F(RetypePeers, APollOfALegacyUnitANewTypeCannotTakeIsNamedFirst)
{
    TUnit* tank = Named(QStringLiteral("Tank Valves"));
    ASSERT_NE(tank, nullptr);
    TMappingEditorValues values;
    values.Destination = tank->GetUnitID();
    values.Name = QStringLiteral("Tank Check");
    ASSERT_NE(TUnitN8::AsUnitN8(Named(Peer))->GetMappings()->GetPoll()->CreateFromEditor(nullptr, values), nullptr);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    const QString line = QStringLiteral("N8#41: Poll 'Tank Check' to Tank Valves");
    const QMap<QString, QByteArray> files = FolderFiles();
    TestPrompt().Clear();
    ASSERT_TRUE(Click(QStringLiteral("Units/Tank Valves")));
    ChangeSelectedType(QStringLiteral("240-2"), {mrNo});
    EXPECT_TRUE(NamedInQuestion().contains(line)) << Lines(TestPrompt().Texts());
    EXPECT_EQ(Named(QStringLiteral("Tank Valves"))->GetStoredTypeName(), QStringLiteral("240-3"));
    EXPECT_TRUE(FolderFiles() == files);

    TestPrompt().Clear();
    ASSERT_TRUE(Click(QStringLiteral("Units/Tank Valves")));
    ChangeSelectedType(QStringLiteral("240-2"), {mrYes});
    EXPECT_TRUE(NamedInQuestion().contains(line)) << Lines(TestPrompt().Texts());
    ASSERT_EQ(Named(QStringLiteral("Tank Valves"))->GetStoredTypeName(), QStringLiteral("240-2"));
    EXPECT_FALSE(PeerMappings().join(u'\n').contains(QStringLiteral("Tank Check")));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_FALSE(PeerMappings().join(u'\n').contains(QStringLiteral("Tank Check")));
    EXPECT_FALSE(PeerPageRows().join(u'\n').contains(QStringLiteral("Tank Check")));
}

} // namespace
} // namespace tarvix::test
