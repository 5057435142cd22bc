// The link mappings page of the running main window on the stored "linking"
// project: the 240-C gateway "Control Room" holds input mappings whose
// sources are unknown (as a read-back of the module leaves them). Showing
// the gateway's mappings finds them and adds the link node; "Link Mapping"
// resolves the source, opens the linker and refills the page; the link is
// still there after the project is opened again.
//
// The stored project is made from the stored legacy project by running
// LinkMappingsWindow.DISABLED_WritesTheLinkingProject with
// QT_QPA_PLATFORM=offscreen and --gtest_also_run_disabled_tests.
#include "FixtureProjects.h"

#include "app/legacy/LinkMappingForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/MappingsPage.h"
#include "app/pages/PageHost.h"
#include "devices/r720/Unit720RMT.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/io/InputOutput.h"
#include "legacy/mappings/Maps.h"
#include "project/unitlist/UnitsObject.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/tables/RowListModel.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace tarvix::test {
namespace {

// The unknown input mappings of the stored project: the route's ID (its
// mapping's ID is the route's with "M"), the source reference, the source
// channel and the gateway's image location.
struct TUnknownInput
{
    const char* Route;
    const char* Source;
    const char* Channel;
    int Location;
};

// From the 240-1 "Well Pump" at 8; from the two 360-Ks sharing 30; from 44,
// where no unit is.
constexpr TUnknownInput UnknownInputs[] = {
    {"RL1", "#8", "#1", 20},
    {"RL2", "#30", "#1", 21},
    {"RL3", "#44", "#1", 22},
};

const QString UnknownSourcesWarning =
    QStringLiteral("The Unit Control Room has mappings to it from unknown source inputs.\n\rTo specify the source "
                   "inputs read the configuration from the source unit, or use the Link Mapping option.");

class LinkMappingsWindow : public TProgramServicesTest
{
protected:
    void Open(const QString& fixture, const QString& folder)
    {
        if (!QDir(folder).exists()) {
            ASSERT_TRUE(CopyFixtureProject(fixture, folder));
        }
        OpenProjectThroughWindow(*Window, folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    void Reopen(const QString& folder)
    {
        Window->Projects->CloseProject();
        ASSERT_FALSE(ProgramValues().ProjectOpen);
        ASSERT_NO_FATAL_FAILURE(Open({}, folder));
    }
    TUnits& Units() const { return *Window->Session->Units(); }
    TUnit* Named(const char* name) const { return dynamic_cast<TUnit*>(Units().FindByName(QLatin1String(name))); }
    TMaps240c* Gateway() const { return TMaps240c::Of(Named("Control Room")); }
    // The gateway's mappings shown: the unknown inputs are found and the
    // link node added; then that node's page.
    TLinkMappingsPage* ShowLinkPage()
    {
        TUnit* gateway = Named("Control Room");
        TTreeNode* mappings = Window->Tree->FindUnitChildNode(gateway, NodeKinds::Mappings);
        if (!mappings || !Window->Tree->SelectNode(mappings))
            return nullptr;
        TTreeNode* link = Window->Tree->FindUnitChildNode(gateway, NodeKinds::LinkMappings);
        if (!link || !Window->Tree->SelectNode(link))
            return nullptr;
        return qobject_cast<TLinkMappingsPage*>(Window->Pages->MadePageOfKind(NodeKinds::LinkMappings));
    }
    static TMap240c* RowMapping(TLinkMappingsPage& page, int row)
    {
        return dynamic_cast<TMap240c*>(page.Mapping240C_ListView->Model()->RowData(row));
    }
    // The row of the mapping with the ID; -1 when not listed.
    static int RowOf(TLinkMappingsPage& page, const QString& id)
    {
        for (int row = 0; row < page.Mapping240C_ListView->Model()->Count(); ++row)
            if (TMap240c* mapping = RowMapping(page, row); mapping && mapping->GetID() == id)
                return row;
        return -1;
    }
    static QStringList ListedIDs(TLinkMappingsPage& page)
    {
        QStringList ids;
        for (int row = 0; row < page.Mapping240C_ListView->Model()->Count(); ++row)
            ids.append(RowMapping(page, row) ? RowMapping(page, row)->GetID() : QString());
        ids.sort();
        return ids;
    }
    static void SelectRows(TRowListView& list, const QList<int>& rows)
    {
        list.clearSelection();
        for (int row : rows)
            list.selectionModel()->select(list.Model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The mappings the unit sends to the gateway's address.
    int MappingsToGateway(const TUnit& unit) const
    {
        int count = 0;
        const auto* maps = dynamic_cast<const TMappings*>(unit.GetMaps());
        for (int i = 0; maps && i < maps->Count(); ++i)
            if (maps->MappingAt(i)->GetDestinationUnitRef() == Named("Control Room")->GetUnitID() ||
                maps->MappingAt(i)->GetDestinationUnitRef() == QStringLiteral("#3"))
                ++count;
        return count;
    }
    QString Folder() const { return Scratch.filePath(QStringLiteral("linking")); }
    // An unknown input as the module's read-back leaves it: a route from
    // the source address and an input mapping into the image location.
    void AddUnknownInput(const TUnknownInput& input)
    {
        TUnit* gateway = Named("Control Room");
        TMaps240c* maps = Gateway();
        ASSERT_NE(maps, nullptr);
        TRmts240cRecord route;
        route.ID = QLatin1String(input.Route);
        route.LOCALADDR = gateway->GetUnitID();
        route.T240CADDR = QStringLiteral("#3");
        route.REMOTEADDR = QLatin1String(input.Source);
        route.SANDF1 = route.SANDF2 = route.SANDF3 = route.SANDF4 = QStringLiteral("-1");
        maps->LoadRemoteRow(route);
        TRmt240c* remote = maps->FindRemoteByID(route.ID);
        ASSERT_NE(remote, nullptr);
        remote->WriteRow();
        TMaps240cRecord row;
        row.ID = route.ID + u'M';
        row.NAME = QStringLiteral("Unknown");
        row.TYPE = QStringLiteral("IP");
        row.REMOTE = route.ID;
        row.REMOTEIO = QLatin1String(input.Channel);
        row.IMAGELCN = QString::number(input.Location);
        row.TIMER = QStringLiteral("-1");
        ASSERT_TRUE(maps->TakeImageMappingRow(row));
        TMap240c* mapping = maps->FindMappingByID(row.ID);
        ASSERT_NE(mapping, nullptr);
        mapping->Save();
    }
};

TEST_F(LinkMappingsWindow, DISABLED_WritesTheLinkingProject)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("legacy"), Folder()));
    // Two 360-Ks sharing 30 and a 240-3 with pulsed outputs.
    const TFixtureUnit added[] = {{QStringLiteral("Pond North"), QStringLiteral("360-K"), 30, {}},
                                  {QStringLiteral("Pond South"), QStringLiteral("360-K"), 30, {}},
                                  {QStringLiteral("Tank Valves"), QStringLiteral("240-3"), 20, {}}};
    for (const TFixtureUnit& unit : added) {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = unit.Address;
        TestPrompt().Clear();
        TestPrompt().Answer(mrYes);
        TUnit* made = Units().AddUnit(Units().GetCount(), unit.Model, unit.Protocol);
        ASSERT_NE(made, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        made->SetUnitName(unit.Name);
        made->SaveUnitRow();
    }
    // The unknown inputs as the module's read-back leaves them: a route from
    // the source address and an input mapping into the image location.
    for (const TUnknownInput& input : UnknownInputs)
        ASSERT_NO_FATAL_FAILURE(AddUnknownInput(input));
    Window->Projects->CloseProject();
    const QString stored = FixtureProjectPath(QStringLiteral("linking"));
    QDir(stored).removeRecursively();
    ASSERT_TRUE(CopyFolder(Folder(), stored));
}

TEST_F(LinkMappingsWindow, TheLinkedMappingLeavesTheListAndStaysLinkedAfterAReopen)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("linking"), Folder()));
    TestPrompt().Clear();
    TLinkMappingsPage* page = ShowLinkPage();
    ASSERT_NE(page, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    // Found when the gateway's mappings were shown, told once.
    EXPECT_EQ(TestPrompt().Texts().count(UnknownSourcesWarning), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(ListedIDs(*page), (QStringList{"RL1M", "RL2M", "RL3M"}));

    TUnit* wellPump = Named("Well Pump");
    ASSERT_NE(wellPump, nullptr);
    ASSERT_EQ(MappingsToGateway(*wellPump), 0);
    const int row = RowOf(*page, QStringLiteral("RL1M"));
    ASSERT_GE(row, 0);
    SelectRows(*page->Mapping240C_ListView, {row});
    QString input;
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TLinkMapping_Form>([&](TLinkMapping_Form& form) {
            // The source is the unit at the mapping's address, and no other
            // may be chosen.
            EXPECT_EQ(form.GetSourceUnit(), wellPump);
            EXPECT_EQ(form.SourceUnit_Edit->text(), QStringLiteral("Well Pump"));
            EXPECT_TRUE(form.Candidates.isEmpty());
            TRowListModel& inputs = *form.SourceInput_ListView->Model();
            ASSERT_GT(inputs.Count(), 0);
            inputs.SelectAndShow(0);
            form.SourceInput_ListViewClick(0);
            input = form.SourceInput_Edit->text();
            form.OK_BitBtn->click();
        });
        page->Link240CMap_BitBtn->click();
    }
    EXPECT_FALSE(input.isEmpty());
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    // OK refilled the list without the linked mapping; the unit sends its
    // input to the gateway.
    EXPECT_EQ(ListedIDs(*page), (QStringList{"RL2M", "RL3M"}));
    EXPECT_EQ(MappingsToGateway(*wellPump), 1);

    ASSERT_NO_FATAL_FAILURE(Reopen(Folder()));
    EXPECT_EQ(MappingsToGateway(*Named("Well Pump")), 1);
    TestPrompt().Clear();
    page = ShowLinkPage();
    ASSERT_NE(page, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(ListedIDs(*page), (QStringList{"RL2M", "RL3M"}));
}

// Escape, Cancel and the close box of the linker leave the page as it was:
// the same rows and the row chosen, which "Link Mapping" links at once.
TEST_F(LinkMappingsWindow, LeavingTheLinkerKeepsTheChosenRow)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("linking"), Folder()));
    TLinkMappingsPage* page = ShowLinkPage();
    ASSERT_NE(page, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    const int row = RowOf(*page, QStringLiteral("RL1M"));
    ASSERT_GE(row, 0);
    SelectRows(*page->Mapping240C_ListView, {row});
    const std::vector<std::pair<const char*, std::function<void(TLinkMapping_Form&)>>> leaves = {
        {"Escape", [](TLinkMapping_Form& form) { QTest::keyClick(&form, Qt::Key_Escape); }},
        {"Cancel", [](TLinkMapping_Form& form) { form.Cancel_BitBtn->click(); }},
        {"close box", [](TLinkMapping_Form& form) { form.close(); }},
    };
    for (const auto& [how, leave] : leaves) {
        SCOPED_TRACE(how);
        TScriptedModal modal;
        modal.Expect<TLinkMapping_Form>([&, leave = leave](TLinkMapping_Form& form) {
            TRowListModel& inputs = *form.SourceInput_ListView->Model();
            ASSERT_GT(inputs.Count(), 0);
            inputs.SelectAndShow(0);
            leave(form);
        });
        page->Link240CMap_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_EQ(ListedIDs(*page), (QStringList{"RL1M", "RL2M", "RL3M"}));
        EXPECT_EQ(page->Mapping240C_ListView->Model()->SelectedRows(), QList<int>{row});
        EXPECT_EQ(MappingsToGateway(*Named("Well Pump")), 0);
    }
}

TEST_F(LinkMappingsWindow, AMappingFromA360KMayBeLinkedToAnother360K)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("linking"), Folder()));
    TLinkMappingsPage* page = ShowLinkPage();
    ASSERT_NE(page, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    TUnit* north = Named("Pond North");
    TUnit* south = Named("Pond South");
    ASSERT_TRUE(north && south);
    const int row = RowOf(*page, QStringLiteral("RL2M"));
    ASSERT_GE(row, 0);
    // Listing the mapping found the unit that owns the address.
    const QString owner = RowMapping(*page, row)->GetSourceUnitRef();
    TUnit* found = owner == north->GetUnitID() ? north : owner == south->GetUnitID() ? south : nullptr;
    ASSERT_NE(found, nullptr) << owner.toStdString();
    TUnit* other = found == north ? south : north;
    SelectRows(*page->Mapping240C_ListView, {row});
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TLinkMapping_Form>([&](TLinkMapping_Form& form) {
            // A unit without outputs of the 360-K family: every unit of its
            // class is offered, the found one chosen, and another may be.
            EXPECT_EQ(form.ListedUnits(), (QList<TUnit*>{north, south}));
            EXPECT_EQ(form.GetSourceUnit(), found);
            const int otherRow = int(form.ListedUnits().indexOf(other));
            form.SourceUnit_ListView->setCurrentRow(otherRow);
            form.SourceUnit_ListViewClick(otherRow);
            EXPECT_EQ(form.GetSourceUnit(), other);
            EXPECT_EQ(form.SourceUnit_Edit->text(), other->GetUnitName());
            TRowListModel& inputs = *form.SourceInput_ListView->Model();
            ASSERT_GT(inputs.Count(), 0);
            inputs.SelectAndShow(0);
            form.SourceInput_ListViewClick(0);
            form.OK_BitBtn->click();
        });
        page->Link240CMap_BitBtn->click();
    }
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(MappingsToGateway(*other), 1);
    EXPECT_EQ(MappingsToGateway(*found), 0);
    EXPECT_EQ(ListedIDs(*page), (QStringList{"RL1M", "RL3M"}));
}

// The row of the linker's list with that caption; -1 when none.
int LinkerUnitRow(const QListWidget& list, const QString& caption)
{
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->text() == caption)
            return row;
    return -1;
}

int LinkerInputRow(const TRowListModel& rows, const QString& caption)
{
    for (int row = 0; row < rows.Count(); ++row)
        if (rows.Caption(row) == caption)
            return row;
    return -1;
}

// A press on one point of the view's viewport, a move and a release on
// another: a drag as a user makes it.
void DragInView(QAbstractItemView& view, const QPoint& start, const QPoint& end)
{
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(view.viewport(), (start + end) / 2);
    QTest::mouseMove(view.viewport(), end);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, end);
}

// The linker's lists follow every move of their row, by click, key and
// drag; the boxes under them show the choice, and OK links the input the
// box shows: the unit dragged to, the input a key moved to.
TEST_F(LinkMappingsWindow, TheLinkerLinksTheInputItsBoxShowsAfterAKeyMove)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("linking"), Folder()));
    TLinkMappingsPage* page = ShowLinkPage();
    ASSERT_NE(page, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    TUnit* south = Named("Pond South");
    ASSERT_NE(south, nullptr);
    const int row = RowOf(*page, QStringLiteral("RL2M"));
    ASSERT_GE(row, 0);
    SelectRows(*page->Mapping240C_ListView, {row});
    QString shown;
    QString linked;
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TLinkMapping_Form>([&](TLinkMapping_Form& form) {
            QListWidget& units = *form.SourceUnit_ListView;
            const int north = LinkerUnitRow(units, QStringLiteral("Pond North"));
            const int southRow = LinkerUnitRow(units, QStringLiteral("Pond South"));
            ASSERT_TRUE(north >= 0 && southRow >= 0);
            // The unit list, dragged from one unit to the other and back.
            units.setCurrentRow(north);
            DragInView(units, units.visualItemRect(units.item(north)).center(),
                       units.visualItemRect(units.item(southRow)).center());
            EXPECT_EQ(form.GetSourceUnit(), south);
            EXPECT_EQ(form.SourceUnit_Edit->text().toStdString(), "Pond South");

            TRowListView& inputs = *form.SourceInput_ListView;
            const TRowListModel& rows = *inputs.Model();
            const auto cell = [&](const QString& caption) {
                const int at = LinkerInputRow(rows, caption);
                return inputs.visualRect(rows.index(at, 0)).center();
            };
            const int first = LinkerInputRow(rows, QStringLiteral("Digital Input 1"));
            ASSERT_GT(first, 0) << "a row above Digital Input 1";
            // A drag over the inputs: the box shows where it ended.
            DragInView(inputs, cell(QStringLiteral("Digital Input 1")), cell(rows.Caption(first + 1)));
            EXPECT_EQ(form.SourceInput_Edit->text(), rows.Caption(first + 1));
            // A click, then a key up.
            QTest::mouseClick(inputs.viewport(), Qt::LeftButton, Qt::NoModifier,
                              cell(QStringLiteral("Digital Input 1")));
            EXPECT_EQ(form.SourceInput_Edit->text().toStdString(), "Digital Input 1");
            QTest::keyClick(&inputs, Qt::Key_Up);
            EXPECT_EQ(rows.SelectedRows(), QList<int>{first - 1});
            shown = form.SourceInput_Edit->text();
            EXPECT_EQ(shown, rows.Caption(first - 1));
            linked = InputOutputIOName(rows.RowData(first - 1));
            form.OK_BitBtn->click();
        });
        page->Link240CMap_BitBtn->click();
    }
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(shown.toStdString(), "Battery Volts");
    EXPECT_EQ(linked.toStdString(), "BATTVS1");
    QStringList sent;
    const auto* maps = dynamic_cast<const TMappings*>(south->GetMaps());
    for (int i = 0; maps && i < maps->Count(); ++i)
        sent.append(maps->MappingAt(i)->GetSourceIOName());
    EXPECT_EQ(sent, QStringList{linked});
    EXPECT_EQ(ListedIDs(*page), (QStringList{"RL1M", "RL3M"}));
}

TEST_F(LinkMappingsWindow, AGatewayAddedAtTheUnknownAddressSendsAnImageLocation)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("linking"), Folder()));
    // No unit at 44 yet: a 240-C gateway is added there, as the refusal
    // asks.
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 44;
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    TUnit* relayGateway = Units().AddUnit(Units().GetCount(), QStringLiteral("240-C"), 0xFFFF);
    ASSERT_NE(relayGateway, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    relayGateway->SetUnitName(QStringLiteral("Relay Gateway"));
    relayGateway->SaveUnitRow();
    TMaps240c* sourceImage = TMaps240c::Of(relayGateway);
    ASSERT_NE(sourceImage, nullptr);

    TestPrompt().Clear();
    TLinkMappingsPage* page = ShowLinkPage();
    ASSERT_NE(page, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    const int row = RowOf(*page, QStringLiteral("RL3M"));
    ASSERT_GE(row, 0);
    SelectRows(*page->Mapping240C_ListView, {row});
    QString picked;
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TLinkMapping_Form>([&](TLinkMapping_Form& form) {
            EXPECT_EQ(form.GetSourceUnit(), relayGateway);
            form.OrigImage_SpeedButton->click();
            picked = form.SourceInput_Edit->text();
            form.OK_BitBtn->click();
        });
        modal.Expect<TImageLcn_Form>([](TImageLcn_Form& form) {
            form.GoToLocation(240);
            form.OKButton()->click();
        });
        page->Link240CMap_BitBtn->click();
    }
    EXPECT_EQ(picked, QStringLiteral("240"));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    // The gateway at 44 now sends location 240 to the gateway's channel;
    // the mapping left the list.
    EXPECT_EQ(MappingsToGateway(*relayGateway), 1);
    EXPECT_TRUE(sourceImage->IsOutputLocation(240));
    EXPECT_EQ(ListedIDs(*page), (QStringList{"RL1M", "RL2M"}));

    ASSERT_NO_FATAL_FAILURE(Reopen(Folder()));
    EXPECT_EQ(MappingsToGateway(*Named("Relay Gateway")), 1);
    TestPrompt().Clear();
    page = ShowLinkPage();
    ASSERT_NE(page, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(ListedIDs(*page), (QStringList{"RL1M", "RL2M"}));
}

// An input mapping of the gateway from the 720R-MT "Reservoir" at 12, as a
// read-back of the module leaves it: listed while the unit does not send
// it; linked from the window, the unit's block-mapping image holds an entry
// to the gateway's channel, the dialog reports it linked and the page drops
// it, also after the project is opened again.
TEST_F(LinkMappingsWindow, AMappingFromThe720RMTIsListedUntilTheUnitSendsIt)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("linking"), Folder()));
    {
        TUnit* gateway = Named("Control Room");
        TMaps240c* maps = Gateway();
        ASSERT_NE(maps, nullptr);
        TRmts240cRecord route;
        route.ID = QStringLiteral("RL4");
        route.LOCALADDR = gateway->GetUnitID();
        route.T240CADDR = QStringLiteral("#3");
        route.REMOTEADDR = QStringLiteral("#12");
        route.SANDF1 = route.SANDF2 = route.SANDF3 = route.SANDF4 = QStringLiteral("-1");
        maps->LoadRemoteRow(route);
        TRmt240c* remote = maps->FindRemoteByID(route.ID);
        ASSERT_NE(remote, nullptr);
        remote->WriteRow();
        TMaps240cRecord row;
        row.ID = QStringLiteral("RL4M");
        row.NAME = QStringLiteral("Unknown");
        row.TYPE = QStringLiteral("IP");
        row.REMOTE = route.ID;
        row.REMOTEIO = QStringLiteral("#1");
        row.IMAGELCN = QStringLiteral("23");
        row.TIMER = QStringLiteral("-1");
        ASSERT_TRUE(maps->TakeImageMappingRow(row));
        ASSERT_NE(maps->FindMappingByID(row.ID), nullptr);
        maps->FindMappingByID(row.ID)->Save();
    }
    ASSERT_NO_FATAL_FAILURE(Reopen(Folder()));
    auto* reservoir = dynamic_cast<TUnit720RMT*>(Named("Reservoir"));
    ASSERT_NE(reservoir, nullptr);
    ASSERT_EQ(reservoir->GetBlockMaps()->GetCount(), 0);
    TestPrompt().Clear();
    TLinkMappingsPage* page = ShowLinkPage();
    ASSERT_NE(page, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(ListedIDs(*page), (QStringList{"RL1M", "RL2M", "RL3M", "RL4M"}));

    const int row = RowOf(*page, QStringLiteral("RL4M"));
    ASSERT_GE(row, 0);
    SelectRows(*page->Mapping240C_ListView, {row});
    QString input;
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TLinkMapping_Form>([&](TLinkMapping_Form& form) {
            EXPECT_EQ(form.GetSourceUnit(), reservoir);
            TRowListModel& inputs = *form.SourceInput_ListView->Model();
            ASSERT_GT(inputs.Count(), 0);
            inputs.SelectAndShow(0);
            form.SourceInput_ListViewClick(0);
            input = form.SourceInput_Edit->text();
            form.OK_BitBtn->click();
        });
        page->Link240CMap_BitBtn->click();
    }
    EXPECT_FALSE(input.isEmpty());
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    // OK refilled the list without the linked mapping.
    EXPECT_EQ(ListedIDs(*page), (QStringList{"RL1M", "RL2M", "RL3M"}));
    TBlockMaps720RMT& image = *reservoir->GetBlockMaps();
    ASSERT_EQ(image.GetCount(), 1);
    EXPECT_EQ(image.Entry(0)->GetDestinationIO(), QStringLiteral("#1"));
    EXPECT_FALSE(image.Entry(0)->IsBlockMapping());

    ASSERT_NO_FATAL_FAILURE(Reopen(Folder()));
    reservoir = dynamic_cast<TUnit720RMT*>(Named("Reservoir"));
    ASSERT_NE(reservoir, nullptr);
    EXPECT_EQ(reservoir->GetBlockMaps()->GetCount(), 1);
    TestPrompt().Clear();
    page = ShowLinkPage();
    ASSERT_NE(page, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(ListedIDs(*page), (QStringList{"RL1M", "RL2M", "RL3M"}));
}

// A linker that ends without OK after the mapping left the gateway's list
// (the model took it while nothing was linked): the page lists what is left.
TEST_F(LinkMappingsWindow, NoRowIsLeftOnAMappingTheLinkerEndedWithoutOK)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("linking"), Folder()));
    TLinkMappingsPage* page = ShowLinkPage();
    ASSERT_NE(page, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    const int row = RowOf(*page, QStringLiteral("RL1M"));
    ASSERT_GE(row, 0);
    SelectRows(*page->Mapping240C_ListView, {row});
    page->LinkMapping = [this](TMap240c& mapping, const QList<TUnit*>&) {
        Gateway()->DeleteMappingByID(mapping.GetID());
        return false;
    };
    page->Link240CMap_BitBtn->click();
    EXPECT_EQ(ListedIDs(*page), (QStringList{"RL2M", "RL3M"}));
}

TEST_F(LinkMappingsWindow, RefusalsOpenNoLinker)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("linking"), Folder()));
    TLinkMappingsPage* page = ShowLinkPage();
    ASSERT_NE(page, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    TScriptedModal modal; // no dialog may open
    // No unit at 44: the address is named twice.
    const int unknown = RowOf(*page, QStringLiteral("RL3M"));
    ASSERT_GE(unknown, 0);
    SelectRows(*page->Mapping240C_ListView, {unknown});
    TestPrompt().Clear();
    page->Link240CMap_BitBtn->click();
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("The Source Unit #44 is unknown. To link the mapping to this address,\n\r add "
                                         "the required unit type to the project with a unit address of 44, then use "
                                         "the Link Mapping feature.")});
    // Two rows at once; none.
    SelectRows(*page->Mapping240C_ListView, {0, 1});
    TestPrompt().Clear();
    page->Link240CMap_BitBtn->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Only one mapping may be linked at a time. Please "
                                                               "select a single mapping.")});
    SelectRows(*page->Mapping240C_ListView, {});
    TestPrompt().Clear();
    page->Link240CMap_BitBtn->click();
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
    EXPECT_EQ(ListedIDs(*page), (QStringList{"RL1M", "RL2M", "RL3M"}));
}

TEST_F(LinkMappingsWindow, WithNothingLeftToLinkTheGatewayIsSelectedAgain)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("linking"), Folder()));
    TLinkMappingsPage* page = ShowLinkPage();
    ASSERT_NE(page, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    TUnit* gateway = Named("Control Room");
    // No: nothing goes.
    SelectRows(*page->Mapping240C_ListView, {0, 1, 2});
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo);
    page->Delete240CMap_BitBtn->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Delete the selected Mappings?")});
    EXPECT_EQ(ListedIDs(*page).size(), 3);

    SelectRows(*page->Mapping240C_ListView, {0, 1, 2});
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    page->Delete240CMap_BitBtn->click();
    QCoreApplication::processEvents();
    for (const TUnknownInput& input : UnknownInputs)
        EXPECT_EQ(Gateway()->FindMappingByID(QLatin1String(input.Route) + u'M'), nullptr) << input.Route;
    EXPECT_EQ(Window->Tree->FindUnitChildNode(gateway, NodeKinds::LinkMappings), nullptr);
    EXPECT_EQ(Window->Tree->SelectedUnit(), gateway);
    EXPECT_EQ(Window->Tree->NodeKind(Window->Tree->Selected()), NodeKinds::Unit);

    // Gone for good: listing the gateway's mappings finds nothing unknown.
    ASSERT_NO_FATAL_FAILURE(Reopen(Folder()));
    TestPrompt().Clear();
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindUnitChildNode(Named("Control Room"), NodeKinds::Mappings)));
    EXPECT_FALSE(TestPrompt().Texts().contains(UnknownSourcesWarning));
    EXPECT_EQ(Window->Tree->FindUnitChildNode(Named("Control Room"), NodeKinds::LinkMappings), nullptr);
}

// The texts of a column, top to bottom.
QStringList ColumnTexts(TRowListView& list, int column)
{
    QStringList texts;
    for (int row = 0; row < list.Model()->Count(); ++row)
        texts.append(list.Model()->SubItem(row, column - 1));
    return texts;
}

// A click on the heading of that caption, as a user makes it.
void ClickHeading(TRowListView& list, const QString& caption)
{
    QHeaderView* header = list.header();
    for (int section = 0; section < header->count(); ++section)
        if (list.model()->headerData(section, Qt::Horizontal).toString() == caption) {
            const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
            return;
        }
    ADD_FAILURE() << "no heading " << caption.toStdString();
}

// A heading click sorts the rows by that column, a second one the other
// way; registers and addresses by their numbers, names by their text. A
// refill keeps the order chosen.
TEST_F(LinkMappingsWindow, AHeadingClickSortsTheRowsByThatColumn)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("linking"), Folder()));
    // A fourth one from 7, where no unit is, into location 9.
    ASSERT_NO_FATAL_FAILURE(AddUnknownInput({"RL4", "#7", "#1", 9}));
    TLinkMappingsPage* page = ShowLinkPage();
    ASSERT_NE(page, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    Window->show();
    TRowListView& list = *page->Mapping240C_ListView;
    ASSERT_EQ(list.Model()->Count(), 4);
    constexpr int Source = 1;
    constexpr int Register = 2;

    ClickHeading(list, QStringLiteral("I/O Register"));
    EXPECT_EQ(ColumnTexts(list, Register), (QStringList{"I/O Reg 9", "I/O Reg 20", "I/O Reg 21", "I/O Reg 22"}));
    EXPECT_EQ(list.header()->sortIndicatorSection(), Register);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickHeading(list, QStringLiteral("I/O Register"));
    EXPECT_EQ(ColumnTexts(list, Register), (QStringList{"I/O Reg 22", "I/O Reg 21", "I/O Reg 20", "I/O Reg 9"}));
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    ClickHeading(list, QStringLiteral("Source"));
    EXPECT_EQ(ColumnTexts(list, Source), (QStringList{"#7", "#44", "Pond North", "Well Pump"}));
    // Each row still carries its own mapping.
    EXPECT_EQ(RowMapping(*page, 0)->GetID(), QStringLiteral("RL4M"));
    EXPECT_EQ(RowMapping(*page, 1)->GetID(), QStringLiteral("RL3M"));

    // Deleted from the sorted list: the right one goes, the order stays.
    SelectRows(list, {2});
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    page->Delete240CMap_BitBtn->click();
    EXPECT_EQ(ListedIDs(*page), (QStringList{"RL1M", "RL3M", "RL4M"}));
    EXPECT_EQ(ColumnTexts(list, Source), (QStringList{"#7", "#44", "Well Pump"}));
}

// The gateway's own mappings page sorts on a heading click as well.
TEST_F(LinkMappingsWindow, TheMappingsPageSortsOnAHeadingClick)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("linking"), Folder()));
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindUnitChildNode(Named("Control Room"), NodeKinds::Mappings)));
    auto* page = qobject_cast<TMappingsPage*>(Window->Pages->MadePageOfKind(NodeKinds::Mappings));
    ASSERT_NE(page, nullptr);
    Window->show();
    constexpr int Destination = 3;
    ASSERT_EQ(ColumnTexts(*page->MappingConfig_ListView, Destination), (QStringList{"Well Pump", "Pond North", "#44"}));
    ClickHeading(*page->MappingConfig_ListView, QStringLiteral("Destination"));
    EXPECT_EQ(ColumnTexts(*page->MappingConfig_ListView, Destination), (QStringList{"#44", "Pond North", "Well Pump"}));
}

} // namespace
} // namespace tarvix::test
