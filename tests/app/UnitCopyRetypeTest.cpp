// Copy Unit and Change Unit Type from the tree's menu of the running main
// window on the stored "linking" project (a 240-C gateway "Control Room"
// with routes from the 240-1 "Well Pump" at 8, the 360-Ks at 30 and an
// unknown unit at 44; "Well Pump" hosts the serial unit "Flow Meter"). The
// tree, the pages, the unit list and the project's tables agree after each
// command and after the project is opened again.
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/MappingsPage.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <map>

namespace tarvix::test {
namespace {

const QString UnknownSourcesWarning =
    QStringLiteral("The Unit Control Room has mappings to it from unknown source inputs.\n\rTo specify the source "
                   "inputs read the configuration from the source unit, or use the Link Mapping option.");

// The live rows of a table of the open project, keyed by ID.
std::map<QString, TUnitsRecord> StoredUnits()
{
    std::map<QString, TUnitsRecord> rows;
    TUnitsDB* table = UnitsDB();
    for (int row = 0; table && row < table->GetLiveCount(); ++row)
        if (TUnitsRecord record; table->ReadRecord(row, record))
            rows[record.ID] = record;
    return rows;
}

std::map<QString, TRmts240cRecord> StoredRoutes()
{
    std::map<QString, TRmts240cRecord> rows;
    TRmts240cDB* table = Rmts240cDB();
    for (int row = 0; table && row < table->GetLiveCount(); ++row)
        if (TRmts240cRecord record; table->ReadRecord(row, record))
            rows[record.ID] = record;
    return rows;
}

class UnitCopyRetype : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("linking"), &Folder));
    }
    void TearDown() override
    {
        if (Window && ProgramValues().ProjectOpen)
            Window->Projects->CloseProject();
        TProgramServicesTest::TearDown();
    }
    void Reopen()
    {
        Window->Projects->CloseProject();
        ASSERT_FALSE(ProgramValues().ProjectOpen);
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }

    TTreeController& Tree() const { return *Window->Tree; }
    TUnits& Units() const { return *Window->Session->Units(); }
    TUnit* Named(const QString& name) const { return dynamic_cast<TUnit*>(Units().FindByName(name)); }
    // The node with these captions below the project node, or nil.
    TTreeNode* NodeAt(const QString& path) const
    {
        TTreeNode* node = Tree().ProjectNode();
        for (const QString& caption : path.split(u'/', Qt::SkipEmptyParts)) {
            TTreeNode* child = nullptr;
            for (int index = 0; node && index < node->GetCount() && !child; ++index)
                if (node->GetChild(index)->GetText() == caption)
                    child = node->GetChild(index);
            node = child;
        }
        return node;
    }
    // A click on the node, as a user selects it.
    bool Click(const QString& path)
    {
        TTreeNode* node = NodeAt(path);
        if (!node)
            return false;
        QTreeView* view = Tree().TreeView();
        const QModelIndex index = Tree().TreeModel()->IndexOf(node);
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            view->expand(up);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return Tree().Selected() == node;
    }
    QStringList Captions(const QString& path) const
    {
        QStringList captions;
        const TTreeNode* node = NodeAt(path);
        for (int index = 0; node && index < node->GetCount(); ++index)
            captions.append(node->GetChild(index)->GetText());
        return captions;
    }
    // The captions from the project node down to the selected node.
    QString SelectedPath() const
    {
        QStringList path;
        for (const TTreeNode* node = Tree().Selected(); node && node->GetParent(); node = node->GetParent())
            path.prepend(node->GetText());
        return path.join(u'/');
    }
    // The selected node is the tree view's current node and the page shown
    // is that node's.
    void ExpectSelectionShown(int kind) const
    {
        TTreeNode* selected = Tree().Selected();
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(Tree().TreeView()->currentIndex(), Tree().TreeModel()->IndexOf(selected));
        EXPECT_EQ(Window->Pages->CurrentKind(), kind);
        ASSERT_NE(Window->Pages->CurrentPage(), nullptr);
        EXPECT_EQ(Window->Pages->CurrentPage()->Node(), selected);
    }
    QString ShownUnitName() const
    {
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
        return page ? page->UnitName_Edit->text() : QStringLiteral("(no unit page)");
    }
    // Copy Unit from the tree's menu; a new address picked by hand.
    void CopySelected(int address)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        Tree().Context_Copy->trigger();
    }
    // Change Unit Type from the tree's menu to the type; the new unit's first
    // address chosen by the program ("No" to picking it by hand).
    void ChangeSelectedType(const QString& type)
    {
        Dialogs.PickAnswer = false;
        TestPrompt().Answer(mrNo);
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type, Qt::MatchFixedString));
            if (form.ProtocolTypes_ComboBox->count() > 0)
                form.ProtocolTypes_ComboBox->setCurrentIndex(0);
            form.OK_BitBtn->click();
        });
        Tree().CopyTo_MenuItem->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    // The Destination column of the gateway's Mappings page, shown by a
    // click on its node.
    QStringList GatewayMappingSources()
    {
        if (!Click(QStringLiteral("Units/Control Room/Mappings")))
            return {QStringLiteral("(no mappings node)")};
        auto* page = qobject_cast<TMappingsPage*>(Window->Pages->CurrentPage());
        if (!page)
            return {QStringLiteral("(no mappings page)")};
        QStringList texts;
        TRowListView& list = *page->MappingConfig_ListView;
        for (int row = 0; row < list.Model()->Count(); ++row)
            texts.append(list.Model()->SubItem(row, 2));
        return texts;
    }

    QString Folder;
};

// ---- Copy Unit ---------------------------------------------------------------------------------------------

// A copy whose name sorts before every unit: the project node and then the
// node selected before are selected, and that node's page shows.
TEST_F(UnitCopyRetype, ACopySortedFirstLeavesTheCopiedNodeSelectedWithItsPage)
{
    struct TCase
    {
        const char* What;
        QString Path;
        int Kind;
        int Address;
    } cases[] = {
        {"a unit's node", QStringLiteral("Units/Pump House"), NodeKinds::Unit, 40},
        {"a setting group of a unit", QStringLiteral("Units/Pump House/Debounce"), NodeKinds::Debounce, 41},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Click(c.Path));
        const int before = Units().GetCount();
        CopySelected(c.Address);
        ASSERT_EQ(Units().GetCount(), before + 1) << TestPrompt().Texts().join(u'\n').toStdString();
        // The copy's name sorts ahead of every name the project had.
        const QString copy = Units().UnitItem(before)->GetUnitName();
        EXPECT_TRUE(copy.startsWith(QStringLiteral("240-2#"))) << copy.toStdString();
        EXPECT_LT(Captions(QStringLiteral("Units")).indexOf(copy),
                  Captions(QStringLiteral("Units")).indexOf(QStringLiteral("Control Room")));
        EXPECT_EQ(SelectedPath(), c.Path);
        ExpectSelectionShown(c.Kind);
    }
    ASSERT_TRUE(Click(QStringLiteral("Units/Pump House")));
    EXPECT_EQ(ShownUnitName(), QStringLiteral("Pump House"));
}

// The gateway's Mappings node, shown once (which adds "UnKnown Mappings"),
// shows its own page again after a Copy Unit made the unit nodes sort anew.
TEST_F(UnitCopyRetype, TheGatewaysMappingsNodeShowsItsOwnPageAfterACopy)
{
    TestPrompt().Clear();
    const QStringList sources = {QStringLiteral("Well Pump"), QStringLiteral("Pond North"), QStringLiteral("#44")};
    ASSERT_EQ(GatewayMappingSources(), sources);
    ASSERT_TRUE(TestPrompt().Texts().contains(UnknownSourcesWarning));
    ASSERT_NE(NodeAt(QStringLiteral("Units/Control Room/UnKnown Mappings")), nullptr);

    ASSERT_TRUE(Click(QStringLiteral("Units/Pump House")));
    CopySelected(40);
    ASSERT_EQ(Units().GetCount(), 9) << TestPrompt().Texts().join(u'\n').toStdString();

    EXPECT_EQ(GatewayMappingSources(), sources);
    EXPECT_EQ(SelectedPath(), QStringLiteral("Units/Control Room/Mappings"));
    ExpectSelectionShown(NodeKinds::Mappings);
    // The link node is still there to reach the unknown sources.
    EXPECT_NE(NodeAt(QStringLiteral("Units/Control Room/UnKnown Mappings")), nullptr);
}

// The copy's node shows the name the copy keeps: a 360-K copied with its
// output offset is renamed after its secondary address.
TEST_F(UnitCopyRetype, TheCopysNodeCarriesItsStoredName)
{
    ASSERT_TRUE(Click(QStringLiteral("Units/Pond South")));
    CopySelected(1);
    ASSERT_EQ(Units().GetCount(), 9) << TestPrompt().Texts().join(u'\n').toStdString();
    TUnit* copy = Units().UnitItem(8);
    EXPECT_EQ(copy->GetUnitName(), QStringLiteral("360-K#1_1"));
    TTreeNode* node = Tree().FindNodeOfUnit(copy);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetText(), copy->GetUnitName());
    EXPECT_EQ(Captions(QStringLiteral("Units")).first(), copy->GetUnitName());

    const QString id = copy->GetUnitID();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(StoredUnits()[id].NAME, QStringLiteral("360-K#1_1"));
    EXPECT_EQ(Captions(QStringLiteral("Units")).first(), QStringLiteral("360-K#1_1"));
}

// ---- Change Unit Type -------------------------------------------------------------------------------------

// A unit retyped takes the old unit's place everywhere: the gateway's route
// from its address names the new unit, the Mappings page shows it as the
// source, and so do the stored tables once the project is opened again.
TEST_F(UnitCopyRetype, ARetypedUnitTakesTheOldUnitsPlaceInTheGatewaysRoutes)
{
    struct TCase
    {
        const char* What;
        QString Unit;
        QString Type;
        QString Route;
        QString Address;
        int Row; // on the gateway's Mappings page
    } cases[] = {
        {"a 360-K sharing its address", QStringLiteral("Pond North"), QStringLiteral("240-1"), QStringLiteral("RL2"),
         QStringLiteral("30"), 1},
        {"a 240-1 that hosted a serial unit", QStringLiteral("Well Pump"), QStringLiteral("240-3"),
         QStringLiteral("RL1"), QStringLiteral("8"), 0},
    };
    const QStringList sources = {QStringLiteral("Well Pump"), QStringLiteral("Pond North"), QStringLiteral("#44")};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The host's serial unit goes first, as Delete Unit asks.
        if (c.Unit == QStringLiteral("Well Pump")) {
            ASSERT_TRUE(Click(QStringLiteral("Units/Well Pump/Serial Units/Flow Meter")));
            TestPrompt().Answer(mrYes);
            Tree().Context_Delete->trigger();
            ASSERT_EQ(Named(QStringLiteral("Flow Meter")), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        }
        ASSERT_EQ(GatewayMappingSources(), sources);
        const QString oldID = Named(c.Unit)->GetUnitID();
        const int count = Units().GetCount();
        ASSERT_TRUE(Click(QStringLiteral("Units/") + c.Unit));
        TestPrompt().Clear();
        ChangeSelectedType(c.Type);
        ASSERT_EQ(Units().GetCount(), count) << TestPrompt().Texts().join(u'\n').toStdString();
        TUnit* retyped = Named(c.Unit);
        ASSERT_NE(retyped, nullptr);
        EXPECT_EQ(retyped->GetStoredTypeName(), c.Type) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(retyped->GetAddressText(), c.Address);
        const QString newID = retyped->GetUnitID();
        EXPECT_NE(newID, oldID);
        EXPECT_EQ(Units().FindByID(oldID), nullptr);
        EXPECT_EQ(GatewayMappingSources(), sources);
        EXPECT_EQ(StoredRoutes()[c.Route].REMOTEADDR, newID);

        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(GatewayMappingSources(), sources);
        EXPECT_EQ(StoredRoutes()[c.Route].REMOTEADDR, newID);
        const std::map<QString, TUnitsRecord> stored = StoredUnits();
        EXPECT_EQ(stored.count(oldID), 0u);
        ASSERT_EQ(stored.count(newID), 1u);
        EXPECT_EQ(stored.at(newID).NAME, c.Unit);
        EXPECT_EQ(stored.at(newID).TYPE, c.Type);
        EXPECT_EQ(stored.at(newID).ADDRESS, c.Address);
        EXPECT_EQ(Captions(QStringLiteral("Units")).count(c.Unit), 1);
    }
}

// A change the project cannot take is refused before anything changes: a
// host of serial units as Delete Unit refuses it, a serial unit because the
// new radio unit cannot take its address, a transmit-only type because the
// gateway's route from the address uses an output channel. The project, the
// tree and the tables are as they were, also after the project is opened
// again.
TEST_F(UnitCopyRetype, ARefusedTypeChangeChangesNothing)
{
    const QString hostRefusal =
        QStringLiteral("The unit configuration 'Well Pump' contains a number of serial unit configurations\r\n"
                       "The serial unit configurations it contains must be removed (moved or deleted) first before "
                       "the unit configuration can be deleted");
    const QString rangeRefusal =
        QStringLiteral("The unit address for this unit type must be within the range 1 and 95");
    const QString channelRefusal =
        QStringLiteral("The address: 30 is used in mappings at the unit: Control Room\r\nbut these mappings require "
                       "more Output Channels than are supported by the unit type you are adding.\r\nEither try a "
                       "different address or delete the mappings from unit: Control Room");
    struct TCase
    {
        const char* What;
        QString Path;
        QString Type; // empty: no type is asked for
        QString Message;
    } cases[] = {
        {"the host of a serial unit", QStringLiteral("Units/Well Pump"), QString(), hostRefusal},
        {"a serial unit", QStringLiteral("Units/Well Pump/Serial Units/Flow Meter"), QStringLiteral("240-1"),
         rangeRefusal},
        {"a type without the route's channel", QStringLiteral("Units/Pond North"), QStringLiteral("240-2"),
         channelRefusal},
    };
    const auto unitsAsStored = [] {
        QStringList rows;
        for (const auto& [id, row] : StoredUnits())
            rows.append(id + u' ' + row.NAME + u' ' + row.TYPE + u' ' + row.ADDRESS + u' ' + row.OUTPUTOFFS + u' ' +
                        row.PARENT_UNIT_ID);
        return rows;
    };
    const QStringList before = unitsAsStored();
    const QStringList hosted = {QStringLiteral("Flow Meter")};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Click(c.Path));
        TestPrompt().Clear();
        if (!c.Type.isEmpty()) {
            ChangeSelectedType(c.Type);
        } else {
            TScriptedModal modal; // no type is asked for
            Tree().CopyTo_MenuItem->trigger();
        }
        EXPECT_TRUE(TestPrompt().Texts().contains(c.Message)) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(unitsAsStored(), before);
        EXPECT_EQ(Units().GetCount(), 8);
        EXPECT_EQ(Captions(QStringLiteral("Units/Well Pump/Serial Units")), hosted);
        EXPECT_EQ(SelectedPath(), c.Path);
        ExpectSelectionShown(NodeKinds::Unit);
    }
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(unitsAsStored(), before);
    EXPECT_EQ(Captions(QStringLiteral("Units/Well Pump/Serial Units")), hosted);
    EXPECT_EQ(NodeAt(QStringLiteral("Unassociated Serial Units")), nullptr);
}

// The retyped unit's node takes its place in the order the View menu names
// once it has the old unit's name, and is selected with its page.
TEST_F(UnitCopyRetype, TheRetypedUnitsNodeTakesItsPlaceInTheSortedTree)
{
    struct TCase
    {
        const char* What;
        QAction* Sort;
        QStringList Order;
    } cases[] = {
        {"by name",
         Window->SortbyName_Menu,
         {"Control Room", "Pond North", "Pond South", "Pump House", "Reservoir", "Tank Valves", "Well Pump"}},
        {"by address",
         Window->SortbyAddress_Menu,
         {"Control Room", "Pump House", "Well Pump", "Reservoir", "Tank Valves", "Pond North", "Pond South"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        c.Sort->trigger();
        ASSERT_TRUE(c.Sort->isChecked());
        ASSERT_EQ(Captions(QStringLiteral("Units")), c.Order);
        ASSERT_TRUE(Click(QStringLiteral("Units/Pond North")));
        ChangeSelectedType(QStringLiteral("240-1"));
        ASSERT_EQ(Named(QStringLiteral("Pond North"))->GetStoredTypeName(), QStringLiteral("240-1"))
            << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(c.Sort->isChecked());
        EXPECT_EQ(Captions(QStringLiteral("Units")), c.Order);
        EXPECT_EQ(SelectedPath(), QStringLiteral("Units/Pond North"));
        ExpectSelectionShown(NodeKinds::Unit);
        EXPECT_EQ(ShownUnitName(), QStringLiteral("Pond North"));
    }
}

} // namespace
} // namespace tarvix::test
