// The progress form: what it draws, how Cancel reaches the operation, what
// RunWorker shows, and the windows it keeps disabled meanwhile.
#include "app/ProgressForm.h"
#include "common/PaintedControl.h"
#include "common/ScriptedPrompt.h"
#include "views/MainWindowSeam.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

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

// The form stands over the window the operation runs for (the modal dialog
// on top, else the main window) as its transient, and shows its texts from
// the first report; while it shows outside RunWorker (opening a project)
// the main window is disabled, and given back when it closes.
TEST_F(ProgressForm, TheFormStandsOverTheWindowOfTheOperation)
{
    QWidget mainWindow;
    mainWindow.resize(400, 300);
    mainWindow.show();
    TScopedInstall<QWidget*> main(MainWindowSeam(), &mainWindow);
    QDialog dialog(&mainWindow);
    dialog.setWindowModality(Qt::ApplicationModal);
    for (const bool modalOnTop : {false, true}) {
        SCOPED_TRACE(modalOnTop ? "a modal dialog on top" : "the main window alone");
        if (modalOnTop)
            dialog.show();
        QWidget& owner = modalOnTop ? static_cast<QWidget&>(dialog) : mainWindow;
        TheProgress().SetMainText(QStringLiteral("Opening Serial Port"));
        TheProgress().Reset();
        ASSERT_TRUE(Form.isVisible());
        ASSERT_NE(Form.windowHandle(), nullptr);
        EXPECT_EQ(Form.windowHandle()->transientParent(), owner.windowHandle());
        EXPECT_TRUE(Form.windowHandle()->isExposed());
        EXPECT_FALSE(mainWindow.isEnabled());
        EXPECT_TRUE(Form.isEnabled());
        EXPECT_TRUE(Form.Cancel_BitBtn->isEnabled());
        EXPECT_EQ(Form.Main_Label->text(), QStringLiteral("Opening Serial Port"));
        // On the screen as it is, from the first report.
        for (QWidget* control : {static_cast<QWidget*>(Form.Main_Label), static_cast<QWidget*>(Form.ProgressBar),
                                 static_cast<QWidget*>(Form.Cancel_BitBtn)})
            EXPECT_TRUE(PaintedAsItIs(control)) << control->objectName().toStdString();
        TheProgress().CloseIfShowing();
        EXPECT_FALSE(Form.isVisible());
        EXPECT_TRUE(mainWindow.isEnabled());
    }
    dialog.hide();
    // No window of the program shows: over none.
    mainWindow.hide();
    TheProgress().Reset();
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Form.windowHandle()->transientParent(), nullptr);
    TheProgress().CloseIfShowing();
}

// An operation waiting on a slow peer: the wait lets the form paint and
// take the click on Cancel, and the operation ends as cancelled at once,
// silently; the same for a wait that must not raise (inside a library
// call), whose caller raises once the call returned.
TEST_F(ProgressForm, AWaitOnASlowPeerPaintsTheFormAndEndsAtCancel)
{
    const struct
    {
        const char* Name;
        std::function<void()> Wait;
    } cases[] = {
        {"a wait that raises", [] { TheProgress().Waiting(); }},
        {"a wait inside a library call",
         [] {
             if (TheProgress().WaitingCancelled())
                 TheProgress().RaiseIfCancelled();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TestPrompt().Clear();
        TPaintCount paints(&Form);
        QElapsedTimer clock;
        qint64 clickedAt = -1;
        qint64 endedAt = -1;
        QTimer::singleShot(300, Form.Cancel_BitBtn, [&] {
            clickedAt = clock.elapsed();
            QTest::mouseClick(Form.Cancel_BitBtn, Qt::LeftButton);
        });
        clock.start();
        TheProgress().RunWorker([&] {
            TheProgress().SetTexts(QStringLiteral("Programming Mappings"), QStringLiteral("Control Room"));
            const int before = paints.Paints;
            Form.update();
            // A reply that does not come within the test's patience.
            while (clock.elapsed() < 10000) {
                c.Wait();
                QThread::msleep(1);
            }
            ADD_FAILURE() << "the wait was not ended by Cancel; paints " << paints.Paints - before;
        });
        endedAt = clock.elapsed();
        EXPECT_GT(paints.Paints, 0);
        ASSERT_GE(clickedAt, 0);
        EXPECT_LT(endedAt - clickedAt, 1000);
        EXPECT_TRUE(TestPrompt().Records().empty());
        EXPECT_FALSE(Form.isVisible());
        EXPECT_FALSE(Form.IsCancelRequested());
    }
}

// A wait of no operation on the form, or of a worker thread, is left as it
// was: nothing let through, nothing raised.
TEST_F(ProgressForm, AWaitOutsideAnOperationOrInAWorkerThreadIsLeftAlone)
{
    bool ran = false;
    QTimer::singleShot(0, &Form, [&] { ran = true; });
    Form.Cancel_BitBtnClick();
    EXPECT_NO_THROW(TheProgress().Waiting());
    EXPECT_FALSE(TheProgress().WaitingCancelled());
    EXPECT_NO_THROW(TheProgress().RaiseIfCancelled());
    EXPECT_FALSE(ran);

    TheProgress().Reset();
    Form.Cancel_BitBtnClick();
    bool raisedInWorker = false;
    bool cancelledInWorker = true;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            TheProgress().Waiting();
            TheProgress().RaiseIfCancelled();
            cancelledInWorker = TheProgress().WaitingCancelled();
        } catch (const ECancelProgress&) {
            raisedInWorker = true;
        }
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_FALSE(raisedInWorker);
    EXPECT_FALSE(cancelledInWorker);
    // The window thread's next wait acts on it.
    EXPECT_THROW(TheProgress().Waiting(), ECancelProgress);
    TheProgress().CloseIfShowing();
}

} // namespace
} // namespace tarvix::test
