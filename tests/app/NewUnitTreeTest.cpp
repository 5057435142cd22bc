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
#include "project/unitlist/UnitsObject.h"
#include "views/tree/ProjectTreeModel.h"

#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>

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
    // New Unit of the type, at the address.
    void NewUnit(const QString& type, int address)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type));
            form.OK_BitBtn->click();
        });
        Window->UnitOptions_NewUnit->trigger();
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
    // The map still shown holds it at its address.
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

} // namespace
} // namespace tarvix::test
