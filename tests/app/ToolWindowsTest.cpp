// Windows of the running main window on the stored legacy project: the
// compile window stays above the main window, a unit's summary opens in the
// "Preview" window, the About box shows the program's picture, and the
// progress form stands over the greyed main window while a project opens.
#include "FixtureProjects.h"

#include "app/ProgressForm.h"
#include "app/TarvixStartup.h"
#include "app/dialogs/AboutBox.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/legacy/CompileForm.h"
#include "app/legacy/LegacyForms.h"
#include "app/legacy/LegacyIODialogs.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/reports/PrintPreview.h"
#include "project/unitlist/UnitsObject.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <vector>

namespace tarvix::test {
namespace {

class ToolWindows : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        const QString folder = Scratch.filePath(QStringLiteral("legacy"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
        OpenProjectThroughWindow(*Window, folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }
};

TEST_F(ToolWindows, TheCompileWindowIsKeptAboveTheMainWindow)
{
    Window->CompileSystem_Menu->trigger();
    TTheCompile_Form* form = ExistingCompile_Form();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    ASSERT_NE(form->windowHandle(), nullptr);
    EXPECT_EQ(form->windowHandle()->transientParent(), Window->windowHandle());
    form->close();
    Window->Projects->CloseProject();
}

// The unit type and sensitivity dialogs have a title bar and no box on it:
// window managers that follow the hints (metacity, xfwm4) draw neither close,
// minimise nor maximise.
// Opening a project reports to the progress form: from its first report it
// stands over the main window, which stays greyed (no command can start
// while the open lets window messages through) and is given back after.
TEST_F(ToolWindows, TheProgressFormStandsOverTheGreyedMainWindowWhileAProjectOpens)
{
    Window->Projects->CloseProject();
    TTheProgress_Form* form = TheProgress_Form();
    ASSERT_NE(form, nullptr);
    struct TSeen
    {
        bool OverTheMainWindow, MainGreyed, FormEnabled;
    };
    std::vector<TSeen> seen;
    // A look at the screen whenever the open lets messages through.
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (form->isVisible() && form->windowHandle())
            seen.push_back({form->windowHandle()->transientParent() == Window->windowHandle(), !Window->isEnabled(),
                            form->isEnabled()});
    });
    look.start();
    OpenProjectThroughWindow(*Window, Scratch.filePath(QStringLiteral("legacy")));
    look.stop();
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    ASSERT_FALSE(seen.empty());
    for (const TSeen& s : seen) {
        EXPECT_TRUE(s.OverTheMainWindow);
        EXPECT_TRUE(s.MainGreyed);
        EXPECT_TRUE(s.FormEnabled);
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Window->isEnabled());
    Window->Projects->CloseProject();
}

TEST_F(ToolWindows, TheDialogsWithoutBorderIconsAskForATitleOnly)
{
    TTheSensConfig_Form sensitivity(Window);
    for (QWidget* dialog : std::initializer_list<QWidget*>{TheUnitType_Form(), &sensitivity}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint));
        EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::FramelessWindowHint));
    }
}

TEST_F(ToolWindows, AUnitSummaryOpensInThePreviewWindow)
{
    auto* unit = dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(QStringLiteral("Well Pump")));
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)));
    auto* summary = Window->findChild<QPushButton*>(QStringLiteral("UnitSummary_BitBtn"));
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(summary->isEnabled());
    summary->click();
    QPointer<TForm_Preview> preview;
    for (QWidget* each : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<TForm_Preview*>(each); shown && shown->isVisible())
            preview = shown;
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Preview"));
    preview->Previewer->Printing = false;
    delete preview.data();
    Window->Projects->CloseProject();
}

TEST_F(ToolWindows, TheAboutBoxShowsTheProgramsPictureWithoutAPictureFile)
{
    bool shown = false;
    TScriptedModal modal;
    modal.Expect<TAboutBox>([&shown](TAboutBox& box) {
        shown = !box.ProgramIcon->pixmap().isNull();
        box.OKButton->click();
    });
    Window->HelpAbout_Menu->trigger();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_TRUE(shown);
    Window->Projects->CloseProject();
}

} // namespace
} // namespace tarvix::test
