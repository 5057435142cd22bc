// The progress form: what it draws, how Cancel reaches the operation, what
// RunWorker shows, and the windows it keeps disabled meanwhile.
#include "app/ProgressForm.h"
#include "common/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>
#include <vector>

namespace tarvix::test {
namespace {

class ProgressForm : public ::testing::Test
{
protected:
    TScopedInstall<TProgress*> FInstall{ProgressSeam(), &Form};

    // Presses Cancel the way the user does: a click waiting in the event queue.
    void QueueCancelClick()
    {
        QTimer::singleShot(0, Form.Cancel_BitBtn, [this] { Form.Cancel_BitBtn->click(); });
    }

    TTheProgress_Form Form;
};

TEST_F(ProgressForm, StartsHiddenWithItsDesignTexts)
{
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Progress"));
    EXPECT_EQ(Form.Main_Label->text(), QStringLiteral("Loading"));
    EXPECT_EQ(Form.Sub_Label->text(), QStringLiteral("idle"));
    EXPECT_EQ(Form.Cancel_BitBtn->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(Form.ProgressBar->maximum(), 100);
}

TEST_F(ProgressForm, StepsMoveTheBarToTheRoundedPercentageAndNoFurther)
{
    TheProgress().ResetSteps(3);
    EXPECT_TRUE(Form.isVisible());
    std::vector<int> bar;
    for (int step = 0; step < 4; ++step) {
        TheProgress().StepIt();
        bar.push_back(Form.ProgressBar->value());
    }
    EXPECT_EQ(bar, (std::vector<int>{33, 67, 100, 100}));
}

TEST_F(ProgressForm, TextsAndPositionReachTheControls)
{
    TheProgress().Reset();
    EXPECT_TRUE(Form.Sub_Label->text().isEmpty());
    TheProgress().SetTexts(QStringLiteral("Programming"), QStringLiteral("Unit 7"));
    EXPECT_EQ(Form.Main_Label->text(), QStringLiteral("Programming"));
    EXPECT_EQ(Form.Sub_Label->text(), QStringLiteral("Unit 7"));
    TheProgress().StepMainText(QStringLiteral("Logging Onto Unit"));
    EXPECT_EQ(Form.Main_Label->text(), QStringLiteral("Logging Onto Unit"));
    EXPECT_EQ(Form.ProgressBar->value(), 1);
    TheProgress().SetPosition(55);
    EXPECT_EQ(Form.ProgressBar->value(), 55);
    TheProgress().CloseIfShowing();
    EXPECT_FALSE(Form.isVisible());
}

TEST_F(ProgressForm, CancelIsSeenAtTheNextCheckThroughTheEventQueue)
{
    TheProgress().Reset();
    QueueCancelClick();
    EXPECT_THROW(TheProgress().CheckCancel(), ECancelProgress);
    // The request is honoured once.
    EXPECT_NO_THROW(TheProgress().CheckCancel());
}

TEST_F(ProgressForm, OnLongRunsCancelIsSeenOnlyWhenThePercentageChanges)
{
    TheProgress().ResetSteps(1000);
    QueueCancelClick();
    // Steps 1 to 5 round to 0 % (5 is a half, rounded to even): no check yet.
    for (int step = 1; step <= 5; ++step)
        ASSERT_NO_THROW(TheProgress().StepIt()) << step;
    EXPECT_THROW(TheProgress().StepIt(), ECancelProgress);
    EXPECT_EQ(Form.ProgressBar->value(), 1);
}

TEST_F(ProgressForm, SettingTextsNeverCancels)
{
    TheProgress().Reset();
    Form.Cancel_BitBtnClick();
    EXPECT_NO_THROW(TheProgress().SetMainText(QStringLiteral("Opening Serial Port")));
    EXPECT_NO_THROW(TheProgress().SetSubText(QStringLiteral("COM 1")));
    EXPECT_EQ(Form.Sub_Label->text(), QStringLiteral("COM 1"));
    EXPECT_THROW(TheProgress().SetTexts(QStringLiteral("a"), QStringLiteral("b")), ECancelProgress);
}

TEST_F(ProgressForm, EscapeAndTheCloseButtonAskForCancel)
{
    TheProgress().Reset();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&Form, &escape);
    EXPECT_TRUE(Form.IsCancelRequested());
    EXPECT_TRUE(Form.isVisible());

    TheProgress().Reset();
    Form.close();
    EXPECT_TRUE(Form.IsCancelRequested());
    EXPECT_TRUE(Form.isVisible());
}

TEST_F(ProgressForm, RunWorkerShowsOneMessageForAFailureAndNoneForACancel)
{
    const struct
    {
        const char* Name;
        std::function<void()> Worker;
        int Errors;
    } cases[] = {
        {"completes", [] { TheProgress().StepIt(); }, 0},
        {"cancelled by the user",
         [this] {
             QueueCancelClick();
             for (;;)
                 TheProgress().StepIt();
         },
         0},
        {"raises a cancel itself", [] { throw ECancelProgress(); }, 0},
        {"fails", [] { throw EProject(QStringLiteral("Unit not found")); }, 1},
        {"fails with its own message", [] { throw Exception(QStringLiteral("Error programming Debounce.")); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TestPrompt().Clear();
        bool ran = false;
        TheProgress().RunWorker([&] {
            ran = true;
            EXPECT_TRUE(Form.isVisible());
            c.Worker();
        });
        EXPECT_TRUE(ran);
        EXPECT_FALSE(Form.isVisible());
        EXPECT_FALSE(Form.IsCancelRequested());
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), c.Errors);
        EXPECT_EQ(TestPrompt().Records().size(), static_cast<size_t>(c.Errors));
    }
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Error programming Debounce.")}); // the last case only
}

TEST_F(ProgressForm, OtherThrownObjectsPassOnAfterTheFormClosed)
{
    EXPECT_THROW(TheProgress().RunWorker([] { throw std::runtime_error("not ours"); }), std::runtime_error);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(TestPrompt().Records().empty());
}

TEST_F(ProgressForm, OtherWindowsAreDisabledWhileAWorkerRuns)
{
    QWidget mainWindow;
    QWidget monitor; // a modeless window that could change the model
    QWidget alreadyDisabled;
    QWidget hidden;
    for (QWidget* window : {&mainWindow, &monitor, &alreadyDisabled})
        window->show();
    alreadyDisabled.setEnabled(false);
    QWidget child(&mainWindow); // a control inside a window

    struct TSeen
    {
        bool Main, Monitor, Child, Hidden, Progress, Cancel;
    };
    std::vector<TSeen> seen;
    const auto look = [&] {
        seen.push_back({mainWindow.isEnabled(), monitor.isEnabled(), child.isEnabled(), hidden.isEnabled(),
                        Form.isEnabled(), Form.Cancel_BitBtn->isEnabled()});
    };
    TheProgress().RunWorker([&] {
        look();
        // Nested runs give back only what they took.
        TheProgress().RunWorker(look);
        look();
        throw Exception(QStringLiteral("failed"));
    });
    ASSERT_EQ(seen.size(), 3u);
    for (const TSeen& s : seen) {
        EXPECT_FALSE(s.Main);
        EXPECT_FALSE(s.Monitor);
        EXPECT_FALSE(s.Child);
        EXPECT_TRUE(s.Hidden); // shown later, e.g. as a question: must stay usable
        EXPECT_TRUE(s.Progress);
        EXPECT_TRUE(s.Cancel);
    }
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(monitor.isEnabled());
    EXPECT_TRUE(child.isEnabled());
    EXPECT_FALSE(alreadyDisabled.isEnabled());
    // The error was shown after the windows were given back.
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
}

} // namespace
} // namespace tarvix::test
