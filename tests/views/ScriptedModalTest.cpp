// The scripted modal dialogs of the GUI tests, over a real dialog and its
// real modal loop.
#include "common/ScriptedModal.h"
#include "ScriptedModalDialogs.h"
#include "common/TestSupport.h"
#include "comms/framed/DebugSocket.h"
#include "foundation/services/Prompt.h"
#include "views/commslog/TheSocketForm.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>

using namespace tarvix::test;

namespace {

// The step is queued before ShowModal, because that call blocks until the dialog closes. The
// script runs the step inside the modal loop, where the click calls done(mrOk) and so lets
// ShowModal return.
TEST(ScriptedModal, AStepDrivesTheRealDialogToOK)
{
    TScriptedModal modal;
    modal.Expect<TNameDialog>([](TNameDialog& form) {
        EXPECT_TRUE(form.isVisible());
        form.Name_Edit->setText(QStringLiteral("North"));
        form.OK_Button->click();
    });
    TNameDialog dialog;
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(dialog.Name_Edit->text(), QStringLiteral("North"));
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(modal.Shown(), QStringList{QStringLiteral("TNameDialog")});
    EXPECT_EQ(modal.Results(), std::vector<int>{mrOk});
}

TEST(ScriptedModal, ARejectedDialogAnswersCancel)
{
    TScriptedModal modal;
    modal.Expect<TNameDialog>([](TNameDialog& form) { form.reject(); });
    TNameDialog dialog;
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

// The empty step leaves the dialog open, so only the watchdog can end the modal loop, after 300 ms
// here. It has to close the dialog as well as report the failure, or ShowModal would never return.
TEST(ScriptedModal, ADialogLeftOpenFailsThroughTheWatchdog)
{
    QElapsedTimer clock;
    clock.start();
    // Starts at -1 so that the mrCancel checked below must have come from ShowModal.
    int result = -1;
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedModal modal;
            modal.WatchdogMs = 300;
            modal.Expect<TNameDialog>([](TNameDialog&) {});
            TNameDialog dialog;
            result = dialog.ShowModal();
        },
        "TNameDialog left open by its step");
    EXPECT_EQ(result, mrCancel);
    // A loose bound, far above the 300 ms, so a slow machine still passes.
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(ScriptedModal, AnUnscriptedDialogFailsThroughTheWatchdog)
{
    // The macro wants exactly one nonfatal failure containing the text. In the second block
    // TOtherDialog must therefore leave the step for TNameDialog unused, and the dialog shown next
    // takes it; a step still left at the end would add a second failure.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedModal modal;
            modal.WatchdogMs = 200;
            TNameDialog dialog;
            dialog.ShowModal();
        },
        "Unscripted modal dialog TNameDialog (no step left)");
    // A dialog of another class than the next step's.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedModal modal;
            modal.WatchdogMs = 200;
            modal.Expect<TNameDialog>([](TNameDialog& form) { form.OK_Button->click(); });
            TOtherDialog other;
            other.ShowModal();
            TNameDialog dialog;
            dialog.ShowModal();
        },
        "Unscripted modal dialog TOtherDialog (the next step is for TNameDialog)");
}

TEST(ScriptedModal, AnUnusedStepFailsAtTheEnd)
{
    // The inner braces destroy the script while the macro is still collecting failures, and that
    // is when the unused step is reported.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedModal modal;
            modal.Expect<TNameDialog>([](TNameDialog& form) { form.OK_Button->click(); });
        },
        "Modal script not used up: 1 step(s) left, the next for TNameDialog");
}

// The second step is taken while the first is still running, since the inner ShowModal is called
// from within it. Shown() lists dialogs in the order they open, so the outer one comes first
// although it closes last.
TEST(ScriptedModal, NestedDialogsTakeTheirStepsInOrder)
{
    TScriptedModal modal;
    int inner = -1;
    modal.Expect<TNameDialog>([&inner](TNameDialog& form) {
        TOtherDialog other(&form);
        inner = other.ShowModal();
        form.OK_Button->click();
    });
    modal.Expect<TOtherDialog>([](TOtherDialog& form) { form.accept(); });
    TNameDialog dialog;
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(inner, mrOk);
    EXPECT_EQ(modal.Shown(), (QStringList{QStringLiteral("TNameDialog"), QStringLiteral("TOtherDialog")}));
}

TEST(ScriptedModal, AProgramDialogShowsThroughShowModal)
{
    TScriptedModal modal;
    modal.Expect<TTheSocket_Form>([](TTheSocket_Form& form) {
        form.SetIPAddressText(QStringLiteral("10.1.2.3"));
        form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    TDebugSocket socket;
    TTheSocket_Form form(nullptr, &socket);
    form.EditSettings();
    // Read from the socket, not the form, to show that OK carried the typed address through.
    EXPECT_EQ(socket.GetAddress(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(modal.Results(), std::vector<int>{mrOk});
}

} // namespace
