// The unit commands of the main window on a disk that refuses writes, on a
// copy of the legacy fixture: a rename, New Unit, Delete Unit, Change Unit
// Type, Copy Unit and Change Address, each tried when no
// file can be written and when Config.Dat alone cannot be written again
// (the tables take their rows first). Each must leave every project file as
// it was, the window (tree, page) and memory showing what the files hold,
// one message and no success; the project opened again is the one before.
// With room each stores its change.
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tree/ProjectTreeModel.h"

#include <QLabel>
#include <QLineEdit>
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

} // namespace
} // namespace tarvix::test
