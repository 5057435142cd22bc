// The Communications Log opened from a legacy unit's page in the running
// main window: its Port box shows the project's port among the ports
// present, and a port picked with the mouse from the Port list is the port
// the log starts on.
#include "FixtureProjects.h"

#include "app/TarvixStartup.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "foundation/services/Seam.h"
#include "foundation/settings/ComPorts.h"
#include "project/unitlist/UnitsObject.h"
#include "views/commslog/TheCommsForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace tarvix::test {
namespace {

constexpr int PickedPort = 47;
constexpr int LaterPort = 48;

class CommsLogPort : public TProgramServicesTest
{
protected:
    void TearDown() override
    {
        UnregisterComPort(PickedPort);
        UnregisterComPort(LaterPort);
        TProgramServicesTest::TearDown();
    }

    // Diagnostics of Pump House: the comms log it shows.
    TTheComms_Form* DiagnosticsOfPumpHouse()
    {
        TUnits* units = Window->Session->Units();
        EXPECT_TRUE(Window->Tree->SelectNode(
            Window->Tree->FindNodeOfUnit(dynamic_cast<TUnit*>(units->FindByName(QStringLiteral("Pump House"))))));
        auto* button = Window->findChild<QPushButton*>(QStringLiteral("Diagnostics_BitBtn"));
        EXPECT_TRUE(button && button->isEnabled());
        if (button)
            button->click();
        TTheComms_Form* log = TheComms_Form();
        EXPECT_TRUE(log->isVisible());
        return log;
    }

    // Start Comms takes the port shown: no "Please select a Communications
    // port" (the monitor-mode question cancelled).
    static void ExpectStartCommsTakesThePort(TTheComms_Form& log)
    {
        TestPrompt().Clear();
        TestPrompt().Answer(mrCancel);
        log.StartButton()->click();
        EXPECT_FALSE(TestPrompt().Texts().contains(QStringLiteral("Please select a Communications port")))
            << TestPrompt().Texts().join(u'\n').toStdString();
    }
};

TEST_F(CommsLogPort, APortPickedWithTheMouseIsTheOneTheLogStartsOn)
{
    ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("legacy")));
    // A port that is there (a device nothing answers on: the log asks
    // first, and the test says No).
    RegisterComPort(PickedPort, QStringLiteral("/dev/null"));
    TTheComms_Form* log = DiagnosticsOfPumpHouse();
    ASSERT_TRUE(log->isVisible());
    QComboBox* ports = log->PortBox();
    ASSERT_TRUE(ports->isVisible());

    // The list dropped down with the mouse and the port clicked in it (the
    // box has the focus, as a click gives it in the active window).
    log->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(log));
    ports->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), ports);
    // A port that came after the log opened is in the list as it drops.
    RegisterComPort(LaterPort, QStringLiteral("/dev/null"));
    QTest::mouseClick(ports, Qt::LeftButton);
    QAbstractItemView* list = ports->view();
    ASSERT_TRUE(WaitUntil([list] { return list->isVisible(); }, 5000));
    EXPECT_GE(ports->findText(ComPortName(LaterPort)), 0);
    // The list takes no release of the button for a double-click's time
    // after it opened.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    const int row = ports->findText(ComPortName(PickedPort));
    ASSERT_GE(row, 0);
    const QRect item = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_TRUE(WaitUntil([list] { return !list->isVisible(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ports->currentText(), ComPortName(PickedPort));

    ExpectStartCommsTakesThePort(*log);
    log->EndAndClose();
    Window->Projects->CloseProject();
}

// Diagnostics of a unit of the legacy project: the Port box lists the ports
// present and shows the project's port, the one ticked in Serial Port
// Setup and named in the status bar, each time the log is shown; Start
// Comms takes it.
TEST_F(CommsLogPort, ThePortBoxShowsTheProjectsPortWhenTheLogIsShown)
{
    // COM1 and COM2 present (the serial ports found are the fixture's).
    Services->Install(ComPortQuerySeam(), TComPortDeviceQuery([] {
                          return QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1")};
                      }));
    OpenFixtureCopy(QStringLiteral("legacy"));
    const auto choosePort = [this](int port) {
        emit Window->Utilities_Menu->aboutToShow();
        for (QAction* item : Window->SerialPortSetup_Menu->actions())
            if (item->data().toInt() == port)
                item->trigger();
        EXPECT_EQ(Window->StatusPanel[0]->text(), QStringLiteral(" Comm Port %1 Selected").arg(port));
    };
    for (int port : {1, 2, 1}) {
        choosePort(port);
        TTheComms_Form* log = DiagnosticsOfPumpHouse();
        QComboBox* ports = log->PortBox();
        ASSERT_TRUE(ports->isVisible());
        EXPECT_EQ(ports->count(), 2);
        EXPECT_EQ(ports->itemText(0), QStringLiteral("COM1"));
        EXPECT_EQ(ports->currentText(), ComPortName(port));
        if (port == 2) {
            log->EndAndClose();
            continue;
        }
        ExpectStartCommsTakesThePort(*log);
        log->EndAndClose();
    }
    Window->Projects->CloseProject();
}

} // namespace
} // namespace tarvix::test
