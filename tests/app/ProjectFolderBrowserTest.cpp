// The folder browser of the window's project commands: "&Open Project"
// browses with OK greyed on every folder that holds no Project.ini, and the
// project page's backup folder "..." browses from the folder it shows.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/NodeKinds.h"
#include "app/pages/PageHost.h"
#include "app/pages/ProjectPage.h"
#include "app/shell/ProgramValues.h"
#include "foundation/widgets/BrowseForFolder.h"
#include "project/folder/ProjectObject.h"
#include "views/tree/ProjectTreeModel.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace tarvix::test {
namespace {

// The browser's OK ("Choose") button.
QPushButton* OkButton(const QFileDialog& dialog)
{
    // A dialog without a button box gives an empty list below, so the loop does not run and box is
    // not read. That case and a box without an accepting button both end in null, which the
    // callers must test.
    const auto* box = dialog.findChild<QDialogButtonBox*>();
    for (QAbstractButton* button : box ? box->buttons() : QList<QAbstractButton*>())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// Each test starts with two folders in the scratch folder: a copy of the stored project and an
// empty folder. They differ in Project.ini, which is what the open command's check looks at.
class ProjectFolderBrowser : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        Project = Scratch.filePath(QStringLiteral("n8"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), Project));
        Plain = Scratch.filePath(QStringLiteral("plain"));
        ASSERT_TRUE(QDir().mkpath(Plain));
    }

    QString Project;
    QString Plain;
};

TEST_F(ProjectFolderBrowser, OpenProjectOffersOkOnlyOnAFolderHoldingProjectIni)
{
    ProgramValues().WorkingFolder = Scratch.path();
    TFolderBrowse asked;
    // What OK showed on each folder, in the order the user went.
    QStringList shown;
    bool refusedStaysOpen = false;
    TestPrompt().AnswerBrowse([&](const TFolderBrowse& browse) -> std::optional<QString> {
        asked = browse;
        // The answer builds the program's own browser from the request, so the greying tested is
        // that of the Validation the program passed and not one the test made up.
        TBrowseForFolderDialog dialog(Window, browse.Title, browse.InitialFolder, browse.Validation);
        dialog.show();
        QPushButton* ok = OkButton(dialog);
        if (!ok) {
            ADD_FAILURE() << "the browser has no OK button";
            return std::nullopt;
        }
        const struct
        {
            const char* Name;
            QString Folder;
            bool Ok;
        } steps[] = {
            {"the start, no project", Scratch.path(), false},
            {"the project", Project, true},
            {"a plain folder", Plain, false},
            {"the project again", Project, true},
        };
        for (const auto& step : steps) {
            // The wait's result is not used: what OK really showed goes into the list, so a wrong
            // state appears by name in the comparison below. The steps go greyed, OK, greyed, OK,
            // so both changes are seen.
            dialog.setDirectory(step.Folder);
            // The check runs after the browser's own update of OK.
            WaitUntil([&] { return ok->isEnabled() == step.Ok; }, 2000);
            shown.append(QString::fromLatin1(step.Name) +
                         (ok->isEnabled() ? QStringLiteral(": OK") : QStringLiteral(": greyed")));
        }
        // OK on a plain folder does not close the browser.
        dialog.setDirectory(Plain);
        // accept() is called directly because a click on a greyed button does nothing; this
        // reaches the dialog's own refusal of a folder that fails the check.
        dialog.accept();
        refusedStaysOpen = dialog.isVisible() && dialog.result() != QDialog::Accepted;
        dialog.reject();
        // The answer given to the program is the project folder, whatever the dialog last stood
        // on, so the command can go on to open it.
        return Project;
    });
    TScriptedModal modal;
    modal.Expect<TNewProject_Form>([](TNewProject_Form& form) {
        // This click runs the browse answer above before it returns, so the name read next already
        // belongs to the chosen folder: Irrigation, not the folder's name n8.
        form.Location_BitBtn->click();
        EXPECT_EQ(form.GetProjectName(), QStringLiteral("Irrigation"));
        form.OK_BitBtn->click();
    });
    Window->OpenProject_Menu->trigger();

    EXPECT_TRUE(TestPrompt().ScriptUsedUp());
    EXPECT_EQ(asked.Title, TNewProject_Form::DefaultCaption);
    EXPECT_EQ(QDir(asked.InitialFolder), QDir(Scratch.path()));
    EXPECT_TRUE(asked.NewStyle);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("the start, no project: greyed"), QStringLiteral("the project: OK"),
                                  QStringLiteral("a plain folder: greyed"), QStringLiteral("the project again: OK")}));
    EXPECT_TRUE(refusedStaysOpen);
    // No complaint after the browser closed; the project is open.
    EXPECT_FALSE(TestPrompt().Texts().contains(QStringLiteral("This is not a valid Configuration Project.")));
    ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(QDir(Window->Session->Project()->GetFolder()), QDir(Project));
}

TEST_F(ProjectFolderBrowser, TheBackupFolderIsBrowsedFromTheFolderThePageShows)
{
    OpenProjectThroughWindow(*Window, Project);
    ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->ProjectNode()));
    auto* page = Window->Pages->PageAs<TProjectPage>(NodeKinds::Project);
    ASSERT_NE(page, nullptr);
    page->Edit_BackupPath->setText(Plain);
    TestPrompt().Clear();

    const QString backups = Scratch.filePath(QStringLiteral("backups"));
    TFolderBrowse asked;
    bool okOnPlain = false;
    TestPrompt().AnswerBrowse([&](const TFolderBrowse& browse) -> std::optional<QString> {
        asked = browse;
        TBrowseForFolderDialog dialog(Window, browse.Title, browse.InitialFolder, browse.Validation);
        dialog.show();
        // A missing OK button leaves okOnPlain false, so the test fails at the check instead of
        // reading a null pointer. The path answered need not exist; the test does not create it.
        QPushButton* ok = OkButton(dialog);
        // Any folder will do for backups.
        okOnPlain = ok && WaitUntil([&] { return ok->isEnabled(); }, 2000);
        dialog.reject();
        return backups;
    });
    page->BitBtn_BackupDirectory->click();
    EXPECT_TRUE(TestPrompt().ScriptUsedUp());
    EXPECT_EQ(asked.Title, QStringLiteral("Select project default backup directory"));
    EXPECT_EQ(asked.InitialFolder, Plain);
    EXPECT_FALSE(asked.Validation);
    EXPECT_TRUE(okOnPlain);
    // Both the field and the open project must hold the answer at once, without the page being
    // left.
    EXPECT_EQ(page->Edit_BackupPath->text(), backups);
    EXPECT_EQ(Window->Session->Project()->GetBackupDir(), backups);
}

} // namespace
} // namespace tarvix::test
