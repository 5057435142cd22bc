/*
 * Exercises the wait cursor and the Qt prompts by opening real dialogs and answering them from
 * code. A prompt call blocks in the dialog's own event loop, so a test first arms WhenModalShows
 * with an answer and then makes the call. A timer fires inside that loop, finds the modal dialog
 * and runs the answer on it, which lets the blocked call return. The test then checks the returned
 * result and whatever the answer noted down. Arming has to come first, since nothing after the
 * call runs while the dialog is open.
 */
#include "common/TestSupport.h"
#include "foundation/widgets/BrowseForFolder.h"
#include "views/QtHourglass.h"
#include "views/QtPrompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Qt keeps override cursors on a stack and returns null when it is empty; nullopt stands for that,
// so "no override" can be compared like a shape.
std::optional<Qt::CursorShape> ScreenCursor()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? std::optional<Qt::CursorShape>(cursor->shape()) : std::nullopt;
}

TEST(Hourglass, CallsDoNotNest)
{
    const TScopedInstall display(HourglassSeam(), QtHourglassDisplay());
    ASSERT_EQ(ScreenCursor(), std::nullopt);
    BeginHourglass();
    EXPECT_EQ(ScreenCursor(), Qt::WaitCursor);
    // Two begins followed by one end must leave no override. If begins were counted, the wait
    // cursor would still show after the first end.
    BeginHourglass();
    EndHourglass();
    EXPECT_EQ(ScreenCursor(), std::nullopt);
    EndHourglass(); // nothing left to end
    EXPECT_EQ(ScreenCursor(), std::nullopt);

    // The cursor shown before comes back.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    {
        // The hourglass lasts as long as this block; its destructor brings the cross cursor back
        // at the closing brace.
        THourglass hourglass;
        EXPECT_EQ(ScreenCursor(), Qt::WaitCursor);
    }
    EXPECT_EQ(ScreenCursor(), Qt::CrossCursor);
    // Pops the cross cursor this test pushed itself, so the application's override stack is left
    // empty for the tests that follow.
    QGuiApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------

// Runs `answer` on the first modal dialog once it shows. Every wait is
// bounded: a dialog that does not show within 5 s, or that the answer leaves
// open for 2 s, fails the test and is closed.
void WhenModalShows(std::function<void(QWidget*)> answer)
{
    // Lives on the heap because this function returns before the dialog opens. The timer first
    // fires once an event loop runs, normally that of the dialog.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // Shared so that the count outlives this function and can be changed through the handler's
    // const captures.
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        // Ticks count only while no modal is up: the 500th tick at 10 ms each, about 5 s, falls
        // through to the failure below.
        if (!modal && ++*ticks < 500)
            return;
        // Stopped before the answer runs, because an answer may itself spin the event loop, as the
        // folder browser test does, and a live timer would then answer a second time. The timer is
        // deleted later since this is its own signal handler.
        timer->stop();
        timer->deleteLater();
        if (!modal) {
            ADD_FAILURE() << "no dialog showed";
            return;
        }
        answer(modal);
        // The 2 s start when the answer has returned, so waits inside the answer don't use them
        // up. QPointer turns null if the dialog is destroyed in the meantime, and the check then
        // does nothing.
        QTimer::singleShot(2000, [dialog = QPointer<QWidget>(modal)] {
            if (auto* open = qobject_cast<QDialog*>(dialog.data()); open && open->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                // Rejecting ends the dialog's event loop, so the blocked prompt call returns and
                // the test fails instead of hanging.
                open->reject();
            }
        });
    });
    timer->start();
}

TEST(QtPrompt, MessageBoxesAsTheProgramAsksThem)
{
    struct
    {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        QString Caption;
        QMessageBox::Icon Icon;
        QStringList Texts;
        QMessageBox::StandardButton Default;
        // NoButton here means that the box offers no escape button, as with Abort, Retry and
        // Ignore.
        QMessageBox::StandardButton Escape;
    } const cases[] = {
        {TMsgDlgType::mtConfirmation,
         mbYesNoCancel,
         QStringLiteral("Confirm"),
         QMessageBox::Question,
         {"&Yes", "&No", "Cancel"},
         QMessageBox::Yes,
         QMessageBox::Cancel},
        {TMsgDlgType::mtError,
         mbOK,
         QStringLiteral("Error"),
         QMessageBox::Critical,
         {"OK"},
         QMessageBox::Ok,
         QMessageBox::Ok},
        {TMsgDlgType::mtWarning,
         mbYesNo,
         QStringLiteral("Warning"),
         QMessageBox::Warning,
         {"&Yes", "&No"},
         QMessageBox::Yes,
         QMessageBox::No},
        {TMsgDlgType::mtInformation,
         mbAbortRetryIgnore,
         QStringLiteral("Information"),
         QMessageBox::Information,
         {"Abort", "Retry", "Ignore"},
         QMessageBox::Retry,
         QMessageBox::NoButton},
    };
    for (const auto& c : cases) {
        const auto box = TQtPrompt::CreateMessageDialog(QStringLiteral("Text"), c.Type, c.Buttons);
        EXPECT_EQ(box->windowTitle(), c.Caption);
        EXPECT_EQ(box->icon(), c.Icon);
        EXPECT_EQ(box->buttons().size(), c.Texts.size());
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.Default) << c.Caption.toStdString();
        // escapeButton() is null when the box has none; that case is mapped to NoButton to match
        // the table.
        EXPECT_EQ(box->escapeButton() ? box->standardButton(box->escapeButton()) : QMessageBox::NoButton, c.Escape)
            << c.Caption.toStdString();
    }
    // "All" has no standard button of its own.
    const auto all =
        TQtPrompt::CreateMessageDialog(QStringLiteral("Text"), TMsgDlgType::mtConfirmation, mbYes | mbNo | mbAll);
    // buttons() lists custom buttons along with standard ones, so Yes, No and the added All make
    // three.
    EXPECT_EQ(all->buttons().size(), 3);
}

TEST(QtPrompt, AnswersComeBackAsModalResults)
{
    TQtPrompt prompt;
    WhenModalShows([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A failed assertion leaves just this lambda, not the test; the dialog then stays open
        // until the 2 s guard rejects it.
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(prompt.MessageDlg(QStringLiteral("Delete?"), TMsgDlgType::mtConfirmation, mbYesNoCancel), mrNo);

    WhenModalShows([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        // The button for All can't be looked up by a StandardButton value, so it is found by its
        // text, mnemonic ampersand included.
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("&All"))
                button->click();
    });
    EXPECT_EQ(prompt.MessageDlg(QStringLiteral("Replace?"), TMsgDlgType::mtConfirmation, mbYes | mbNo | mbAll), mrAll);

    WhenModalShows([](QWidget* modal) {
        auto* input = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->textEchoMode(), QLineEdit::Password);
        input->setTextValue(QStringLiteral("secret"));
        input->accept();
    });
    // Starts with a different text, so "secret" afterwards can only have come from the accepted
    // dialog.
    QString value = QStringLiteral("proposal");
    EXPECT_TRUE(prompt.InputQuery(QStringLiteral("Password"), QStringLiteral("Enter it"), value, true));
    EXPECT_EQ(value, QStringLiteral("secret"));

    WhenModalShows([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    // Cancelling must return false and leave the caller's string untouched.
    value = QStringLiteral("kept");
    EXPECT_FALSE(prompt.InputQuery(QStringLiteral("Name"), QStringLiteral("Name"), value));
    EXPECT_EQ(value, QStringLiteral("kept"));
}

// The folder browser the program shows: titled as asked, starting at the
// folder given, its OK greyed while the check refuses the folder shown.
TEST(QtPrompt, TheFolderBrowsersOkFollowsTheCheck)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkdir(QStringLiteral("good")) && dir.mkdir(QStringLiteral("bad")));
    const QString good = dir.filePath(QStringLiteral("good"));
    const QString bad = dir.filePath(QStringLiteral("bad"));
    TQtPrompt prompt;
    QString title;
    QString start;
    bool greyedAtStart = false;
    bool enabledOnGood = false;
    // Results go into locals captured by reference: the lambda runs while BrowseForFolder below is
    // still blocking, and the expectations follow once it has returned.
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<TBrowseForFolderDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        start = dialog->directory().absolutePath();
        // OK is found by its accept role, so the test doesn't depend on the button's label.
        QPushButton* ok = nullptr;
        if (auto* box = dialog->findChild<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    ok = qobject_cast<QPushButton*>(button);
        ASSERT_NE(ok, nullptr);
        // Polled for up to 2 s rather than read once, so the button's state may settle after the
        // dialog has shown. The start folder ends in "bad", which the check refuses.
        greyedAtStart = tarvix::test::WaitUntil([ok] { return !ok->isEnabled(); }, 2000);
        dialog->setDirectory(good);
        enabledOnGood = tarvix::test::WaitUntil([ok] { return ok->isEnabled(); }, 2000);
        ok->click();
    });
    QString folder;
    EXPECT_TRUE(prompt.BrowseForFolder(
        QStringLiteral("Pick"), bad, [](const QString& candidate) { return candidate.endsWith(u"good"); }, false,
        folder));
    EXPECT_EQ(title, QStringLiteral("Pick"));
    // Compared as QDir rather than as text, so a different spelling of the same folder still
    // matches.
    EXPECT_EQ(QDir(start), QDir(bad));
    EXPECT_TRUE(greyedAtStart);
    EXPECT_TRUE(enabledOnGood);
    EXPECT_EQ(QDir(folder), QDir(good));
}

} // namespace
