// A unit added with New Unit in the running main window: the tree keeps the
// order the View menu's sort names, and the Address Map shown meanwhile
// holds the new unit.
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/AddressMapPage.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "app/pages/UnitsPage.h"
#include "project/unitlist/UnitsObject.h"
#include "views/tree/ProjectTreeModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>

namespace tarvix::test {
namespace {

class NewUnitTree : public TProgramServicesTest
{
protected:
    QStringList UnitNodes() const
    {
        QStringList names;
        TTreeNode* units = Window->Tree->TopNodeOfKind(TTreeController::UnitsKind);
        for (int i = 0; units && i < units->GetCount(); ++i)
            names.append(units->GetChild(i)->GetText());
        return names;
    }
    // New Unit of the type, at the address: from the Unit Options menu, or
    // with the Units page's "Add a New Unit" (its node selected first).
    void NewUnit(const QString& type, int address, bool fromUnitsPage = false)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type));
            form.OK_BitBtn->click();
        });
        if (fromUnitsPage) {
            ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->TopNodeOfKind(TTreeController::UnitsKind)));
            auto* page = qobject_cast<TUnitsPage*>(Window->Pages->CurrentPage());
            ASSERT_NE(page, nullptr);
            page->AddUnit_BitBtn->click();
        } else {
            Window->UnitOptions_NewUnit->trigger();
        }
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
};

TEST_F(NewUnitTree, ANewUnitTakesItsPlaceInTheSortedTreeAndTheShownAddressMap)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    OpenProjectThroughWindow(*Window, folder);
    TUnits& units = *Window->Session->Units();
    const QStringList byName = {QStringLiteral("Control Room"), QStringLiteral("Pump House"),
                                QStringLiteral("Reservoir"), QStringLiteral("Well Pump")};
    ASSERT_EQ(UnitNodes(), byName);

    // By name: a new unit goes in among the others.
    Window->AddressMap_Menu->trigger();
    TAddressMapPage* map = AddressMapPageOf(*Window->Pages);
    ASSERT_EQ(Window->Pages->PageControl()->currentWidget(), map);
    ASSERT_EQ(map->Model()->SubItemCount(39), 0);
    NewUnit(QStringLiteral("240-1"), 40);
    ASSERT_EQ(units.GetCount(), 6) << TestPrompt().Texts().join(u'\n').toStdString();
    const QString added = units.UnitItem(5)->GetUnitName();
    QStringList expected = byName + QStringList{added};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(UnitNodes(), expected);
    // The new unit's node is selected and its page shown; the map shown
    // again holds it at its address.
    ASSERT_NE(Window->Tree->Selected(), nullptr);
    EXPECT_EQ(Window->Tree->Selected()->GetText(), added);
    Window->AddressMap_Menu->trigger();
    map = AddressMapPageOf(*Window->Pages);
    EXPECT_EQ(Window->Pages->PageControl()->currentWidget(), map);
    EXPECT_EQ(map->Model()->Caption(39), QStringLiteral("40"));
    ASSERT_GT(map->Model()->SubItemCount(39), 0);
    EXPECT_EQ(map->Model()->SubItem(39, 0), added);

    // By address: 3, 5, 8, 12, then a unit at 4 between 3 and 5.
    Window->SortbyAddress_Menu->trigger();
    NewUnit(QStringLiteral("240-1"), 4);
    ASSERT_EQ(units.GetCount(), 7) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(UnitNodes().mid(0, 3), (QStringList{QStringLiteral("Control Room"), units.UnitItem(6)->GetUnitName(),
                                                  QStringLiteral("Pump House")}));
    Window->Projects->CloseProject();
}

// A new unit sorted in ahead of the others makes every unit node again:
// whatever was selected before (a unit's node, or a node below one), the new
// unit's node is selected, and the tree's current node and the page shown
// are one.
TEST_F(NewUnitTree, TheNewUnitsNodeIsSelectedAndItsPageShownWhateverWasSelectedBefore)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    OpenProjectThroughWindow(*Window, folder);
    TUnits& units = *Window->Session->Units();
    QTreeView* view = Window->Tree->TreeView();
    struct TCase
    {
        const char* What;
        QString Unit;
        int Child; // -1: the unit's node
        int Address;
        bool FromUnitsPage;
    } cases[] = {
        {"a unit's node", QStringLiteral("Pump House"), -1, 40, false},
        {"a node below a unit", QStringLiteral("Well Pump"), 0, 30, false},
        {"the Units page's Add a New Unit", QStringLiteral("Reservoir"), -1, 20, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TTreeNode* node = Window->Tree->FindNodeOfUnit(dynamic_cast<TUnit*>(units.FindByName(c.Unit)));
        ASSERT_NE(node, nullptr);
        if (c.Child >= 0) {
            ASSERT_GT(node->GetCount(), c.Child);
            node = node->GetChild(c.Child);
        }
        const QString caption = node->GetText();
        ASSERT_TRUE(Window->Tree->SelectNode(node));
        ASSERT_NE(Window->Pages->CurrentPage(), nullptr);
        ASSERT_EQ(Window->Pages->CurrentPage()->Node(), node);

        const int before = units.GetCount();
        NewUnit(QStringLiteral("240-1"), c.Address, c.FromUnitsPage);
        ASSERT_EQ(units.GetCount(), before + 1) << TestPrompt().Texts().join(u'\n').toStdString();
        // Sorted by name the new "240-1#.." comes first: every unit node is
        // made again.
        EXPECT_EQ(UnitNodes().first(), units.UnitItem(before)->GetUnitName());

        TTreeNode* selected = Window->Tree->Selected();
        ASSERT_NE(selected, nullptr);
        const QString added = units.UnitItem(before)->GetUnitName();
        EXPECT_NE(caption, added);
        EXPECT_EQ(selected->GetText(), added);
        EXPECT_EQ(selected, Window->Tree->FindNodeOfUnit(units.UnitItem(before)));
        EXPECT_EQ(view->currentIndex(), Window->Tree->TreeModel()->IndexOf(selected));
        EXPECT_EQ(view->currentIndex().data().toString(), added);
        ASSERT_NE(Window->Pages->CurrentPage(), nullptr);
        EXPECT_EQ(Window->Pages->CurrentPage()->Node(), selected);
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->UnitName_Edit->text(), added);
    }
    Window->Projects->CloseProject();
}

} // namespace
} // namespace tarvix::test
