// A unit deleted from the navigator's own menu (the right button on its
// node, which stays unselected) takes other units' mappings with it: those
// into it, and the links of those relayed through it. The page that shows
// the other unit's rows (its Mappings page, a gateway's Update Times or
// Comm's Fail Times, the Address Map) drops them at once and reads them
// again: Edit straight afterwards opens nothing, the rows then show what the
// project holds, and Edit on them works on live mappings.
#include "FixtureProjects.h"
#include "NewIOMappingScript.h"

#include "app/legacy/LegacyIODialogs.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/AddressMapPage.h"
#include "app/pages/LegacyIOPages.h"
#include "app/pages/MappingsPage.h"
#include "app/pages/NodeKinds.h"
#include "app/pages/PageHost.h"
#include "app/shell/ProgramValues.h"
#include "legacy/LegacyTestSupport.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/mappings/Maps.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

namespace tarvix::test {
namespace {

class GoneUnitRows : public TProjectCopyTest
{
protected:
    // A fresh copy of the n8 fixture with a 240-1 at 1 and a 240-C at 30,
    // and three mappings that need North Field: the 240-1's Digital Input 1
    // into it, the gateway's register 20 into it, and the 240-1's Digital
    // Input 2 into the gateway's register 10 relayed through it.
    void Prepare()
    {
        if (ProgramValues().ProjectOpen)
            Window->Projects->CloseProject();
        if (!Folder.isEmpty())
            QDir(Folder).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("n8")));
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("240-1"), 1));
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("240-C"), 30, QStringLiteral("Comli")));
        Unit = Named(QStringLiteral("240-1#1"));
        Gateway = Named(QStringLiteral("240-C#30"));
        North = Named(QStringLiteral("North Field"));
        ASSERT_TRUE(Unit && Gateway && North) << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(
            NewIOMapping(Unit, QStringLiteral("Digital Input 1"), North, North->GetOutputName(), {}));
        ASSERT_NO_FATAL_FAILURE(NewIOMapping(Gateway, QStringLiteral("20"), North, North->GetOutputName(), {}));
        ASSERT_NO_FATAL_FAILURE(NewIOMapping(Unit, QStringLiteral("Digital Input 2"), Gateway, QStringLiteral("10"),
                                             {QStringLiteral("North Field")}));
        ASSERT_EQ(MapsOf(Unit)->Count(), 2);
        ASSERT_EQ(MapsOf(Unit)->Item(1)->GetRepeaterPath(), QStringList{North->GetUnitID()});
        TestPrompt().Clear();
    }

    template <class TPageClass> TPageClass* ShowPage(TUnit* unit, int kind)
    {
        TTreeNode* node = Window->Tree->FindUnitChildNode(unit, kind);
        if (!node || !Click(node))
            return nullptr;
        return qobject_cast<TPageClass*>(Window->Pages->MadePageOfKind(kind));
    }

    // "New IO mapping" on the unit's Mappings page (a gateway's register
    // typed), through the repeaters named.
    void NewIOMapping(TUnit* source, const QString& input, TUnit* destination, const QString& output,
                      const QStringList& repeaters)
    {
        auto* page = ShowPage<TMappingsPage>(source, NodeKinds::Mappings);
        ASSERT_NE(page, nullptr);
        ScriptNewIOMapping(*page, source, input, destination, output, repeaters);
    }

    // The right button on North Field's node, then "Delete Unit" of the
    // navigator's menu: Yes, OK, Yes. The selection stays where it was.
    void DeleteNorthFromNavigatorMenu()
    {
        TTreeController& tree = *Window->Tree;
        TTreeNode* selected = tree.Selected();
        QTreeView* view = tree.TreeView();
        const QModelIndex index = tree.TreeModel()->IndexOf(tree.FindNodeOfUnit(North));
        ASSERT_TRUE(index.isValid());
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(index).center());
        TFrame_ViewConfigNavigator& navigator = *tree.Navigator();
        ASSERT_TRUE(navigator.PopupMenu->isVisible());
        navigator.PopupMenu->hide();
        ASSERT_EQ(tree.Selected(), selected);
        TestPrompt().Clear();
        TestPrompt().Answer(mrYes); // "Are you sure you want to delete unit 'North Field' ..."
        TestPrompt().Answer(mrOk);  // "This unit is used in one or more mappings. ..."
        TestPrompt().Answer(mrYes); // "All units that have mappings to this unit ..."
        navigator.Pum_DeleteUnit->trigger();
        ASSERT_EQ(Named(QStringLiteral("North Field")), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        North = nullptr;
    }

    static QStringList RowTexts(const TRowListModel& model)
    {
        QStringList rows;
        for (int row = 0; row < model.Count(); ++row) {
            QStringList texts = {model.Caption(row)};
            for (int index = 0; index < model.SubItemCount(row); ++index)
                texts.append(model.SubItem(row, index));
            rows.append(texts.join(u'|'));
        }
        return rows;
    }
    // Every row's object is one of `held` (compared by pointer only).
    static bool RowsShowOnly(const TRowListModel& model, const QSet<const TObjectBasic*>& held)
    {
        for (int row = 0; row < model.Count(); ++row)
            if (!held.contains(model.Item(row)->Object))
                return false;
        return true;
    }
    static QSet<const TObjectBasic*> MappingsOf(TUnit* unit)
    {
        QSet<const TObjectBasic*> held;
        if (TMaps240c* image = TMaps240c::Of(unit)) {
            for (const TMap240c* mapping : image->AllMappings())
                held.insert(mapping);
        } else if (const TMaps* maps = MapsOf(unit)) {
            for (int i = 0; i < maps->Count(); ++i)
                held.insert(maps->Item(i));
        }
        return held;
    }
    // Selects the rows whose texts name North Field (else every row).
    static void SelectRowsNamingNorth(TRowListView& list)
    {
        TRowListModel& model = *list.Model();
        const QStringList texts = RowTexts(model);
        list.clearSelection();
        for (int row = 0; row < model.Count(); ++row)
            if (texts.at(row).contains(QStringLiteral("North Field")) ||
                texts.filter(QStringLiteral("North")).isEmpty())
                list.selectionModel()->select(model.index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_FALSE(model.SelectedRows().isEmpty()) << texts.join(u'\n').toStdString();
    }

    TUnit* Unit = nullptr;
    TUnit* Gateway = nullptr;
    TUnit* North = nullptr;
};

// A page of the other unit, its list and Edit button, and the dialog that
// Edit opens on a row.
struct TDoor
{
    const char* What;
    std::function<TRowListView*()> Show;
    std::function<QPushButton*()> Edit;
    std::function<TUnit*()> Owner;
    // The rows the page shows once it has read them again.
    int RowsLeft;
    // Edit on a row read again: the dialog it opens is closed unchanged.
    std::function<void(TScriptedModal&)> ExpectEditDialog;
};

TEST_F(GoneUnitRows, APageOfAnotherUnitReadsItsRowsAgainWhenTheUnitGoesFromTheNavigatorsMenu)
{
    const auto cancelMappingDialog = [](TScriptedModal& modal) {
        modal.Expect<TMappingConfig_Form>([](TMappingConfig_Form& form) { form.Cancel_BitBtn->click(); });
    };
    const auto cancelTimesDialog = [](TScriptedModal& modal) {
        modal.Expect<TTheUpdatetimesForm>([](TTheUpdatetimesForm& form) {
            EXPECT_FALSE(form.Unit_Label->text().isEmpty());
            form.Cancel_BitBtn->click();
        });
    };
    const TDoor doors[] = {
        {"the 240-1's Mappings page (a mapping into the N8 unit)",
         [this]() -> TRowListView* {
             auto* page = ShowPage<TMappingsPage>(Unit, NodeKinds::Mappings);
             return page ? page->MappingConfig_ListView : nullptr;
         },
         [this]() {
             return qobject_cast<TMappingsPage*>(Window->Pages->MadePageOfKind(NodeKinds::Mappings))
                 ->EditMapping_BitBtn;
         },
         [this]() { return Unit; }, 1, cancelMappingDialog},
        {"the 240-C's Update Times page (a register mapped into the N8 unit)",
         [this]() -> TRowListView* {
             auto* page = ShowPage<TUpdateTimesPage>(Gateway, NodeKinds::UpdateTimes);
             return page ? page->UpdateTimes_ListView : nullptr;
         },
         [this]() {
             return qobject_cast<TUpdateTimesPage*>(Window->Pages->MadePageOfKind(NodeKinds::UpdateTimes))
                 ->EditUpdateTime_BitBtn;
         },
         [this]() { return Gateway; }, 0, nullptr},
        {"the 240-C's Comm's Fail Times page (a mapping relayed through the N8 unit)",
         [this]() -> TRowListView* {
             auto* page = ShowPage<TResetTimesPage>(Gateway, NodeKinds::ResetTimes);
             return page ? page->DropTime_ListView : nullptr;
         },
         [this]() {
             return qobject_cast<TResetTimesPage*>(Window->Pages->MadePageOfKind(NodeKinds::ResetTimes))
                 ->EditDropTime_BitBtn;
         },
         [this]() { return Gateway; }, 1, cancelTimesDialog},
    };
    for (const TDoor& door : doors) {
        SCOPED_TRACE(door.What);
        ASSERT_NO_FATAL_FAILURE(Prepare());
        TRowListView* list = door.Show();
        ASSERT_NE(list, nullptr);
        const TRowListModel& model = *list->Model();
        ASSERT_GT(model.Count(), 0);
        ASSERT_NO_FATAL_FAILURE(SelectRowsNamingNorth(*list));
        // What the selected row shows goes with the unit (or, relayed, its
        // link moves to a new mapping): its ID is held no more. (A new
        // mapping may take the freed one's address: only the sanitizer build
        // tells a row that kept the freed one.)
        const auto* selected = dynamic_cast<const TMapping*>(model.RowData(model.SelectedRows().first()));
        ASSERT_NE(selected, nullptr);
        const QString shownID = selected->GetID();

        ASSERT_NO_FATAL_FAILURE(DeleteNorthFromNavigatorMenu());
        {
            // Edit at once: the rows that showed what went are gone.
            TScriptedModal nothing;
            door.Edit()->click();
            EXPECT_TRUE(nothing.Shown().isEmpty()) << nothing.Shown().join(u',').toStdString();
        }
        // The rows are read again, of the mappings the unit now holds, as a
        // fresh visit of the page shows them.
        TUnit* owner = door.Owner();
        QStringList heldIDs;
        for (const TObjectBasic* held : MappingsOf(owner))
            heldIDs.append(dynamic_cast<const TMapping*>(held)->GetID());
        EXPECT_FALSE(heldIDs.contains(shownID)) << shownID.toStdString();
        EXPECT_TRUE(
            WaitUntil([&] { return model.Count() == door.RowsLeft && RowsShowOnly(model, MappingsOf(owner)); }, 5000))
            << RowTexts(model).join(u'\n').toStdString();
        const QStringList shown = RowTexts(model);
        EXPECT_TRUE(shown.filter(QStringLiteral("North Field")).isEmpty()) << shown.join(u'\n').toStdString();
        ASSERT_TRUE(Click(Window->Tree->ProjectNode()));
        TRowListView* again = door.Show();
        ASSERT_EQ(again, list);
        EXPECT_EQ(RowTexts(model), shown);

        // Edit on a row read again works on the mapping the unit holds.
        if (door.ExpectEditDialog) {
            TScriptedModal modal;
            door.ExpectEditDialog(modal);
            list->clearSelection();
            list->selectionModel()->select(model.index(model.Count() - 1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            door.Edit()->click();
            EXPECT_TRUE(modal.ScriptUsedUp());
        }
    }
}

// A shown Address Map lists the unit deleted from the navigator's menu no
// more.
TEST_F(GoneUnitRows, TheShownAddressMapListsAUnitDeletedFromTheNavigatorsMenuNoMore)
{
    ASSERT_NO_FATAL_FAILURE(Prepare());
    Window->AddressMap_Menu->trigger();
    TAddressMapPage* page = AddressMapPageOf(*Window->Pages);
    ASSERT_NE(page, nullptr);
    const TAddressMapModel& rows = *page->Model();
    ASSERT_EQ(rows.RowCount(), 127);
    ASSERT_EQ(rows.SubItemCount(1), 1);
    ASSERT_EQ(rows.SubItem(1, 0), QStringLiteral("North Field"));

    ASSERT_NO_FATAL_FAILURE(DeleteNorthFromNavigatorMenu());
    EXPECT_EQ(Window->Pages->PageControl()->currentWidget(), page);
    EXPECT_TRUE(WaitUntil([&] { return rows.RowCount() == 127; }, 5000));
    EXPECT_EQ(rows.SubItemCount(1), 0) << rows.SubItem(1, 0).toStdString();
    EXPECT_EQ(rows.SubItem(29, 0), QStringLiteral("240-C#30"));
}

} // namespace
} // namespace tarvix::test
