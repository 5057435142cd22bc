// The unit commands of the main window on a disk that refuses writes, on a
// copy of the legacy fixture: a rename, New Unit, Delete Unit, Change Unit
// Type, Copy Unit and Change Address, each tried when no
// file can be written and when Config.Dat alone cannot be written again
// (the tables take their rows first). Each must leave every project file as
// it was, the window (tree, page) and memory showing what the files hold,
// one message and no success; the project opened again is the one before.
// With room each stores its change. The same holds for what the dialogs
// of a unit's pages apply (mappings, update times, set points) and for a
// gateway's protocol change.
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/legacy/LegacyIODialogs.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/LegacyIOPages.h"
#include "app/pages/MappingsPage.h"
#include "app/pages/NodeKinds.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace tarvix::test {
namespace {

// How full the disk is while the command runs.
enum class TFull
{
    // No file takes a byte.
    Everything,
    // No file grows past 1500 bytes: the tables take rows where they lie
    // (the fixture's first three units), but Config.Dat cannot be written
    // again.
    ConfigDat,
};

QString NameOf(TFull full)
{
    switch (full) {
    case TFull::Everything:
        return QStringLiteral("nothing can be written");
    case TFull::ConfigDat:
        return QStringLiteral("Config.Dat cannot be written");
    }
    return {};
}

class FailedUnitCommands : public TProjectCopyTest
{
protected:
    void SetUp() override
    {
        TProjectCopyTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(LinkDrivers());
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    }

    // What the program holds: each unit with its type, address and
    // protocol, and every caption of the tree.
    std::string Held() const
    {
        QStringList held;
        for (TUnit* unit : Units().Units())
            held << QStringLiteral("unit %1 | %2 | %3 | %4")
                        .arg(unit->GetUnitName(), unit->GetTypeName(), unit->GetAddressText(),
                             QString::number(unit->GetProtocolTypeIndex()));
        held.sort();
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes())
            held << QStringLiteral("node ") + node->GetText();
        return held.join(u'\n').toStdString();
    }

    TUnitPage* UnitPageOf(const QString& name)
    {
        TUnit* unit = Named(name);
        if (!unit || !Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)))
            return nullptr;
        return qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
    }
    TUnitPage* ShownUnitPage() const { return qobject_cast<TUnitPage*>(Window->Pages->CurrentPage()); }

    // Runs the command while the disk is `full`: every file stays as it
    // was, the window and memory hold what they held, one error is shown
    // and the project opened again is the one before.
    void ExpectNothingKept(TFull full, const std::function<void()>& command)
    {
        SCOPED_TRACE(NameOf(full).toStdString());
        const QMap<QString, QByteArray> before = FolderFiles();
        const std::string held = Held();
        long long limit = 0;
        if (full == TFull::ConfigDat) {
            limit = 1500;
            ASSERT_GT(QFileInfo(QDir(Folder).filePath(QStringLiteral("Config.Dat"))).size(), limit);
        }
        TestPrompt().Clear();
        {
            TScopedFileSizeLimit disk(limit);
            ASSERT_TRUE(disk.Active());
            command();
        }
        EXPECT_EQ(ChangedFiles(before).join(u' ').toStdString(), "");
        EXPECT_EQ(Held(), held);
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtInformation), 0)
            << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(Held(), held);
    }
    // Both ways of a full disk, then with room: `stored` checks the change
    // after the project was opened again.
    void ExpectWholeOrNothing(const std::function<void()>& command, const std::function<void()>& stored,
                              std::initializer_list<TFull> fulls = {TFull::Everything, TFull::ConfigDat})
    {
        for (const TFull full : fulls)
            ASSERT_NO_FATAL_FAILURE(ExpectNothingKept(full, command));
        TestPrompt().Clear();
        command();
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 0) << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(Reopen());
        stored();
    }

    // The unit's page of the kind, shown as a click on its node shows it.
    template <class TPageClass> TPageClass* ShowPageOf(const QString& name, int kind)
    {
        TTreeNode* node = Window->Tree->FindUnitChildNode(Named(name), kind);
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        return qobject_cast<TPageClass*>(Window->Pages->MadePageOfKind(kind));
    }
    static void SelectRows(TRowListView& list, const QList<int>& rows)
    {
        list.clearSelection();
        for (int row : rows)
            list.selectionModel()->select(list.Model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // What each row of a list shows, its cells joined by "|".
    static QStringList Rows(TRowListView& list)
    {
        QStringList rows;
        const TRowListModel& model = *list.Model();
        for (int row = 0; row < model.Count(); ++row) {
            QStringList cells{model.Caption(row)};
            for (int index = 0; index < model.SubItemCount(row); ++index)
                cells << model.SubItem(row, index);
            rows << cells.join(u'|');
        }
        return rows;
    }
    // A click on the row of the dialog's list with that caption.
    static void ClickCaption(QListWidget& list, const QString& caption)
    {
        const QList<QListWidgetItem*> found = list.findItems(caption, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << "no row " << caption.toStdString() << " in "
                                      << list.objectName().toStdString();
        list.scrollToItem(found.first());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualItemRect(found.first()).center());
    }
    // The mapping dialog: Digital Input 1 to Well Pump's output.
    static void MapToWellPump(TMappingConfig_Form& form, const QString& output)
    {
        ClickCaption(*form.OrigIO_ListView, QStringLiteral("Digital Input 1"));
        ClickCaption(*form.DestUnit_ListView, QStringLiteral("Well Pump"));
        ClickCaption(*form.DestIO_ListView, output);
        form.OK_BitBtn->click();
    }

    // The unit type dialog answers with the type (and its first protocol).
    static void ChooseType(TTheUnitType_Form& form, const QString& type)
    {
        form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type, Qt::MatchFixedString));
        if (form.ProtocolTypes_ComboBox->count() > 0)
            form.ProtocolTypes_ComboBox->setCurrentIndex(0);
        form.OK_BitBtn->click();
    }
};

// Pump House > Unit Name + " X", Enter: refused, the page, the tree and
// the unit keep "Pump House"; with room every file takes the new name.
TEST_F(FailedUnitCommands, ARenameIsKeptWholeOrNotAtAll)
{
    const auto rename = [this] {
        TUnitPage* page = UnitPageOf(QStringLiteral("Pump House"));
        ASSERT_NE(page, nullptr);
        page->UnitName_Edit->setFocus();
        page->UnitName_Edit->end(false);
        QTest::keyClicks(page->UnitName_Edit, QStringLiteral(" X"));
        QTest::keyClick(page->UnitName_Edit, Qt::Key_Return);
    };
    for (const TFull full : {TFull::Everything, TFull::ConfigDat}) {
        ASSERT_NO_FATAL_FAILURE(ExpectNothingKept(full, [&] {
            rename();
            // The page shown after the failure is the unit's, with the name
            // the files hold.
            TUnitPage* page = ShownUnitPage();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->UnitName_Edit->text().toStdString(), "Pump House");
            EXPECT_EQ(page->Unit_Label->text().toStdString(), "Pump House");
        }));
    }
    rename();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_NE(Named(QStringLiteral("Pump House X")), nullptr);
    EXPECT_NE(NodeAt(QStringLiteral("Units/Pump House X")), nullptr);
}

TEST_F(FailedUnitCommands, ANewUnitIsMadeWholeOrNotAtAll)
{
    ExpectWholeOrNothing([this] { NewUnitAt(QStringLiteral("240-1"), 20); },
                         [this] {
                             EXPECT_NE(Named(QStringLiteral("240-1#20")), nullptr);
                             EXPECT_NE(NodeAt(QStringLiteral("Units/240-1#20")), nullptr);
                         });
}

TEST_F(FailedUnitCommands, ADeletedUnitGoesWholeOrNotAtAll)
{
    ExpectWholeOrNothing(
        [this] {
            ASSERT_NE(UnitPageOf(QStringLiteral("Reservoir")), nullptr);
            TestPrompt().Answer(mrYes); // "Are you sure you wish to Delete the Unit ..."
            Window->Tree->Context_Delete->trigger();
        },
        [this] {
            EXPECT_EQ(Named(QStringLiteral("Reservoir")), nullptr);
            EXPECT_EQ(NodeAt(QStringLiteral("Units/Reservoir")), nullptr);
        });
}

TEST_F(FailedUnitCommands, AChangedUnitTypeIsKeptWholeOrNotAtAll)
{
    ExpectWholeOrNothing(
        [this] {
            ASSERT_NE(UnitPageOf(QStringLiteral("Pump House")), nullptr);
            TScriptedModal modal;
            modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) { ChooseType(form, QStringLiteral("240-3")); });
            TestPrompt().Answer(mrNo); // "Do you wish to manually select the address?"
            Window->Tree->CopyTo_MenuItem->trigger();
            EXPECT_TRUE(modal.ScriptUsedUp());
        },
        [this] {
            TUnit* retyped = Named(QStringLiteral("Pump House"));
            ASSERT_NE(retyped, nullptr);
            EXPECT_TRUE(retyped->GetTypeName().startsWith(QStringLiteral("240-3")))
                << retyped->GetTypeName().toStdString();
            EXPECT_EQ(retyped->GetLowestAddress(), 5);
            EXPECT_EQ(Units().GetCount(), 5);
        });
}

TEST_F(FailedUnitCommands, ACopiedUnitIsMadeWholeOrNotAtAll)
{
    ExpectWholeOrNothing(
        [this] {
            ASSERT_NE(UnitPageOf(QStringLiteral("Pump House")), nullptr);
            Dialogs.PickAnswer = true;
            Dialogs.PickedAddress = 40;
            Window->Tree->Context_Copy->trigger();
        },
        [this] {
            EXPECT_EQ(Units().GetCount(), 6);
            EXPECT_NE(Units().FindByAddress(40), nullptr);
        });
}

// Pump House (5) to 15: refused, the page shows 5 and the unit holds 5.
TEST_F(FailedUnitCommands, AChangedAddressIsKeptWholeOrNotAtAll)
{
    const auto change = [this] {
        TUnitPage* page = UnitPageOf(QStringLiteral("Pump House"));
        ASSERT_NE(page, nullptr);
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = 15;
        page->ChangeAddr_BitBtn->click();
    };
    for (const TFull full : {TFull::Everything, TFull::ConfigDat})
        ASSERT_NO_FATAL_FAILURE(ExpectNothingKept(full, [&] {
            change();
            TUnitPage* page = ShownUnitPage();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->UnitAddress_Label->text().toStdString(), "5");
            EXPECT_EQ(Named(QStringLiteral("Pump House"))->GetLowestAddress(), 5);
        }));
    change();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Named(QStringLiteral("Pump House"))->GetLowestAddress(), 15);
}

// New IO Mapping on Pump House to Well Pump: on a full disk the new row
// cannot be written, the dialog is not shown and the page lists no mapping;
// with room the mapping is stored.
TEST_F(FailedUnitCommands, ANewMappingIsMadeWholeOrNotAtAll)
{
    ASSERT_NO_FATAL_FAILURE(ExpectNothingKept(TFull::Everything, [this] {
        auto* page = ShowPageOf<TMappingsPage>(QStringLiteral("Pump House"), NodeKinds::Mappings);
        ASSERT_NE(page, nullptr);
        page->NewIOMapping_BitBtn->click();
        page = qobject_cast<TMappingsPage*>(Window->Pages->CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ListModel()->Count(), 0);
    }));
    auto* page = ShowPageOf<TMappingsPage>(QStringLiteral("Pump House"), NodeKinds::Mappings);
    ASSERT_NE(page, nullptr);
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>(
            [](TMappingConfig_Form& form) { MapToWellPump(form, QStringLiteral("Digital Output 1")); });
        page->NewIOMapping_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    page = ShowPageOf<TMappingsPage>(QStringLiteral("Pump House"), NodeKinds::Mappings);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ListModel()->Count(), 1);
}

// A mapping edited to another output: refused, the page and the tables keep
// the output it had; with room the new one is stored.
TEST_F(FailedUnitCommands, AnEditedMappingIsKeptWholeOrNotAtAll)
{
    auto* page = ShowPageOf<TMappingsPage>(QStringLiteral("Pump House"), NodeKinds::Mappings);
    ASSERT_NE(page, nullptr);
    {
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>(
            [](TMappingConfig_Form& form) { MapToWellPump(form, QStringLiteral("Digital Output 1")); });
        page->NewIOMapping_BitBtn->click();
        ASSERT_TRUE(modal.ScriptUsedUp());
    }
    ASSERT_EQ(page->ListModel()->Count(), 1);
    const QStringList made = Rows(*page->MappingConfig_ListView);
    ASSERT_TRUE(made.value(0).contains(QStringLiteral("Digital Output 1"))) << made.join(u'\n').toStdString();
    ExpectWholeOrNothing(
        [&] {
            auto* shown = ShowPageOf<TMappingsPage>(QStringLiteral("Pump House"), NodeKinds::Mappings);
            ASSERT_NE(shown, nullptr);
            SelectRows(*shown->MappingConfig_ListView, {0});
            TScriptedModal modal;
            modal.Expect<TMappingConfig_Form>(
                [](TMappingConfig_Form& form) { MapToWellPump(form, QStringLiteral("Digital Output 2")); });
            shown->EditMapping_BitBtn->click();
            EXPECT_TRUE(modal.ScriptUsedUp());
            if (TestPrompt().CountOf(TMsgDlgType::mtError) == 0)
                return;
            shown = qobject_cast<TMappingsPage*>(Window->Pages->CurrentPage());
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(Rows(*shown->MappingConfig_ListView), made);
        },
        [this] {
            auto* shown = ShowPageOf<TMappingsPage>(QStringLiteral("Pump House"), NodeKinds::Mappings);
            ASSERT_NE(shown, nullptr);
            const QStringList rows = Rows(*shown->MappingConfig_ListView);
            ASSERT_EQ(rows.size(), 1);
            EXPECT_TRUE(rows.first().contains(QStringLiteral("Digital Output 2"))) << rows.first().toStdString();
        },
        {TFull::Everything});
}

// Two rows edited with one dialog, on the update times page (one of the
// pages whose dialog applies to every selected row) and on the set points
// page: refused, both rows show and hold what they held; with room both
// take the values.
TEST_F(FailedUnitCommands, RowsEditedTogetherAreKeptWholeOrNotAtAll)
{
    struct TCase
    {
        const char* Name;
        int Kind;
        std::function<TRowListView*(TPage*)> List;
        std::function<QPushButton*(TPage*)> Edit;
        std::function<void(TScriptedModal&)> Dialog;
        const char* Stored;
    };
    const std::vector<TCase> cases = {
        {"update times", NodeKinds::UpdateTimes,
         [](TPage* page) { return qobject_cast<TUpdateTimesPage*>(page)->UpdateTimes_ListView; },
         [](TPage* page) { return qobject_cast<TUpdateTimesPage*>(page)->EditUpdateTime_BitBtn; },
         [](TScriptedModal& modal) {
             modal.Expect<TTheUpdatetimesForm>([](TTheUpdatetimesForm& form) {
                 form.Days_Edit->setText(QStringLiteral("00"));
                 form.Hours_Edit->setText(QStringLiteral("00"));
                 form.Mins_Edit->setText(QStringLiteral("07"));
                 form.Secs_Edit->setText(QStringLiteral("00"));
                 form.OK_BitBtn->click();
             });
         },
         "00:00:07:00"},
        {"set points", NodeKinds::SetPoints,
         [](TPage* page) { return qobject_cast<TSetpointsPage*>(page)->Setpoints_ListView; },
         [](TPage* page) { return qobject_cast<TSetpointsPage*>(page)->EditSetpoint_BitBtn; },
         [](TScriptedModal& modal) {
             modal.Expect<TTheSetPointConfig_Form>([](TTheSetPointConfig_Form& form) {
                 form.High_Edit->setText(QStringLiteral("80"));
                 form.Low_Edit->setText(QStringLiteral("20"));
                 form.OK_BitBtn->click();
             });
         },
         "80.00"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto shownPage = [&] {
            TTreeNode* node = Window->Tree->FindUnitChildNode(Named(QStringLiteral("Pump House")), c.Kind);
            return node && Window->Tree->SelectNode(node) ? Window->Pages->MadePageOfKind(c.Kind) : nullptr;
        };
        TPage* page = shownPage();
        ASSERT_NE(page, nullptr);
        ASSERT_GE(c.List(page)->Model()->Count(), 3);
        const QStringList before = Rows(*c.List(page));
        ASSERT_FALSE(before.value(1).contains(QLatin1String(c.Stored)));
        ASSERT_NO_FATAL_FAILURE(ExpectWholeOrNothing(
            [&] {
                TPage* shown = shownPage();
                ASSERT_NE(shown, nullptr);
                SelectRows(*c.List(shown), {1, 2});
                TScriptedModal modal;
                c.Dialog(modal);
                c.Edit(shown)->click();
                EXPECT_TRUE(modal.ScriptUsedUp());
                if (TestPrompt().CountOf(TMsgDlgType::mtError) == 0)
                    return;
                shown = Window->Pages->CurrentPage();
                ASSERT_NE(shown, nullptr);
                ASSERT_EQ(shown, Window->Pages->MadePageOfKind(c.Kind));
                EXPECT_EQ(Rows(*c.List(shown)), before);
            },
            [&] {
                TPage* shown = shownPage();
                ASSERT_NE(shown, nullptr);
                const QStringList rows = Rows(*c.List(shown));
                EXPECT_TRUE(rows.value(1).contains(QLatin1String(c.Stored))) << rows.value(1).toStdString();
                EXPECT_TRUE(rows.value(2).contains(QLatin1String(c.Stored))) << rows.value(2).toStdString();
                EXPECT_EQ(rows.value(0), before.value(0));
            },
            {TFull::Everything}));
    }
}

// Control Room's protocol changed from the repeater: refused, the unit keeps
// the repeater and its record; with room the new protocol is stored.
TEST_F(FailedUnitCommands, AChangedProtocolIsKeptWholeOrNotAtAll)
{
    const int repeater = Named(QStringLiteral("Control Room"))->GetProtocolTypeIndex();
    int chosen = -1;
    ExpectWholeOrNothing(
        [&] {
            TUnitPage* page = UnitPageOf(QStringLiteral("Control Room"));
            ASSERT_NE(page, nullptr);
            TScriptedModal modal;
            modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
                QComboBox* protocols = form.ProtocolTypes_ComboBox;
                protocols->setCurrentIndex(protocols->currentIndex() == 0 ? 1 : 0);
                form.OK_BitBtn->click();
            });
            TestPrompt().Answer(mrOk); // "Are you sure you want to change the Protocol Type ..."
            page->ChangeProtocol_Button->click();
            EXPECT_TRUE(modal.ScriptUsedUp());
            if (TestPrompt().CountOf(TMsgDlgType::mtError) == 0)
                chosen = Named(QStringLiteral("Control Room"))->GetProtocolTypeIndex();
        },
        [&] {
            EXPECT_NE(chosen, repeater);
            EXPECT_EQ(Named(QStringLiteral("Control Room"))->GetProtocolTypeIndex(), chosen);
        },
        {TFull::Everything});
}

} // namespace
} // namespace tarvix::test
