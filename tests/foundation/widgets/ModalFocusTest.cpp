#include "foundation/widgets/ModalFocus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int WaitMs = 5000;

// A window with two edits, the second holding the focus, and the keeper.
class ModalFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FWindow = std::make_unique<QMainWindow>();
        auto* central = new QWidget(FWindow.get());
        auto* layout = new QVBoxLayout(central);
        First = new QLineEdit(central);
        Second = new QLineEdit(central);
        layout->addWidget(First);
        layout->addWidget(Second);
        FWindow->setCentralWidget(central);
        FKeeper = std::make_unique<TModalFocusKeeper>();
        FWindow->show();
        FWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get(), WaitMs));
        Second->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return Second->hasFocus(); }, WaitMs));
    }
    void TearDown() override
    {
        FKeeper.reset();
        FWindow.reset();
    }

    // Runs `act` once the dialog is the active window, from inside its loop.
    static void WhenActive(QWidget& dialog, std::function<void()> act)
    {
        QTimer::singleShot(0, &dialog, [&dialog, act] {
            if (QTest::qWaitForWindowActive(&dialog, WaitMs))
                act();
            else
                ADD_FAILURE() << "the dialog never became active";
            if (dialog.isVisible())
                dialog.close();
        });
    }

    // Which control has the focus, in which window (for a failure).
    static std::string Where()
    {
        const QWidget* focus = QApplication::focusWidget();
        const QWidget* active = QApplication::activeWindow();
        return std::string("focus on ") + (focus ? focus->metaObject()->className() : "nothing") + ", active " +
               (active ? active->metaObject()->className() : "none");
    }

    std::unique_ptr<QMainWindow> FWindow;
    std::unique_ptr<TModalFocusKeeper> FKeeper;
    QLineEdit* First = nullptr;
    QLineEdit* Second = nullptr;
};

// A message box over a dialog gives the focus back to the dialog's control,
// the dialog back to the window's.
TEST_F(ModalFocus, EachClosedDialogGivesTheFocusBackToTheControlThatHadIt)
{
    QDialog dialog(FWindow.get());
    auto* layout = new QVBoxLayout(&dialog);
    auto* top = new QLineEdit(&dialog);
    auto* bottom = new QLineEdit(&dialog);
    layout->addWidget(top);
    layout->addWidget(bottom);
    bool backInTheDialog = false;
    WhenActive(dialog, [&] {
        bottom->setFocus();
        QMessageBox box(QMessageBox::Information, QStringLiteral("Note"), QStringLiteral("Text"), QMessageBox::Ok,
                        &dialog);
        WhenActive(box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
        box.exec();
        backInTheDialog = QTest::qWaitFor([bottom] { return bottom->hasFocus(); }, WaitMs);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    dialog.exec();
    EXPECT_TRUE(backInTheDialog);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Second->hasFocus(); }, WaitMs));
    EXPECT_EQ(QApplication::activeWindow(), FWindow.get());
}

// A window shown and closed at once (made active only after it closed) leaves
// the focus where it was; so does a dialog whose control is gone: the window
// is active again, with the focus on a control of its own.
TEST_F(ModalFocus, AWindowClosedAtOnceOrAControlGoneLeavesTheWindowActive)
{
    auto flash = std::make_unique<QWidget>(nullptr, Qt::Window);
    flash->show();
    flash->close();
    QTest::qWait(50);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Second->hasFocus(); }, WaitMs));

    QDialog dialog(FWindow.get());
    new QLineEdit(&dialog);
    WhenActive(dialog, [&] {
        delete Second;
        Second = nullptr;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(QTest::qWaitFor([this] { return First->hasFocus(); }, WaitMs)) << Where();
    EXPECT_EQ(QApplication::activeWindow(), FWindow.get());
}

} // namespace
