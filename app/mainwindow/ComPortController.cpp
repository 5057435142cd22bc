#include "app/mainwindow/ComPortController.h"

#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/ProjectSession.h"
#include "foundation/core/Rescale.h"
#include "foundation/settings/ComPorts.h"
#include "foundation/settings/TarvixRegistry.h"
#include "foundation/widgets/ControlUtilities.h"
#include "project/folder/ProjectObject.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStatusTipEvent>

#include <cmath>

namespace {

// Width kept for panel 2 (the version) beside panels 0 and 1.
constexpr int VersionPanelAllowance = 160;
// The pop-up rises by this many scaled pixels per eight visible items.
constexpr int PopupRisePerEightItems = 142;

// Each port item names its device in the hint panel.
void SetDeviceTips(QMenu* menu)
{
    for (QAction* item : menu->actions()) {
        const QString device = ComPortDevicePath(item->data().toInt());
        item->setStatusTip(device);
        item->setToolTip(device);
    }
}

} // namespace

TComPortController::TComPortController(TTheMainForm& window) : QObject(&window), FWindow(window)
{
    setObjectName(QStringLiteral("ComPortController"));
    PopupMenu_ComPort = new QMenu(&window);
    PopupMenu_ComPort->setObjectName(QStringLiteral("PopupMenu_ComPort"));
    window.SerialPortSetup_Menu->setObjectName(QStringLiteral("SerialPortSetup_Menu"));
    // The Utilities menu's opening refreshes the port items.
    connect(window.Utilities_Menu, &QMenu::aboutToShow, this, [this] { RefreshComPortMenus(); });

    QStatusBar* bar = window.Main_StatusBar;
    bar->setMouseTracking(true);
    bar->installEventFilter(this);
    for (QLabel* panel : window.StatusPanel) {
        panel->setMouseTracking(true);
        panel->installEventFilter(this);
    }
    // A long hint does not widen the window.
    window.StatusPanel[1]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Hints go to panel 1 instead of replacing the panels.
    window.installEventFilter(this);
}

TComPortController::~TComPortController() = default;

QString TComPortController::PortPanelText(int port)
{
    return QStringLiteral(" Comm Port ") + QString::number(port) + QStringLiteral(" Selected");
}

void TComPortController::RefreshComPortMenus()
{
    const QList<int> ports = ListPresentComPorts();
    const int current = FWindow.RegEntries ? FWindow.RegEntries->ComPort : -1;
    const TComPortClick click = [this](int port) { ComPortMenuItemClick(port); };
    FillPopupMenuWithComPorts(ports, PopupMenu_ComPort, current, click);
    FillMenuItemWithComPorts(ports, FWindow.SerialPortSetup_Menu, current, click);
    SetDeviceTips(PopupMenu_ComPort);
    SetDeviceTips(FWindow.SerialPortSetup_Menu);
}

void TComPortController::ComPortMenuItemClick(int port)
{
    const QList<int> ports = ListPresentComPorts();
    const TComPortClick click = [this](int chosen) { ComPortMenuItemClick(chosen); };
    const int checked = FWindow.RegEntries ? port : -1;
    FillPopupMenuWithComPorts(ports, PopupMenu_ComPort, checked, click);
    FillMenuItemWithComPorts(ports, FWindow.SerialPortSetup_Menu, checked, click);
    SetDeviceTips(PopupMenu_ComPort);
    SetDeviceTips(FWindow.SerialPortSetup_Menu);
    if (FWindow.RegEntries)
        SelectComPort(port);
}

void TComPortController::SelectComPort(int port)
{
    if (FWindow.RegEntries)
        FWindow.RegEntries->ComPort = port;
    if (ProgramValues().ProjectOpen && FWindow.Session && FWindow.Session->Project())
        FWindow.Session->Project()->SetCommPort(port);
    FWindow.StatusPanel[0]->setText(PortPanelText(port));
}

int TComPortController::GetComPort() const
{
    return FWindow.RegEntries ? FWindow.RegEntries->ComPort : 0;
}

void TComPortController::Main_StatusBarResize()
{
    const int width = FWindow.width() - FWindow.StatusPanel[0]->width() - ScalePixels(VersionPanelAllowance);
    // A limit, not a fixed width: the window may still be made narrower.
    FWindow.StatusPanel[1]->setMaximumWidth(std::max(0, width));
}

void TComPortController::Main_StatusBarMouseMove(const QPoint& position)
{
    const bool inside =
        position.x() >= 0 && position.x() < PortAreaWidth && position.y() >= 0 && position.y() < PortAreaHeight;
    const Qt::CursorShape shape = inside ? Qt::PointingHandCursor : Qt::ArrowCursor;
    FWindow.Main_StatusBar->setCursor(shape);
    for (QLabel* panel : FWindow.StatusPanel)
        panel->setCursor(shape);
}

void TComPortController::Main_StatusBarMouseDown(const QPoint& position)
{
    if (position.x() < 0 || position.x() > PortAreaWidth - 1 || position.y() < 0 || position.y() > PortAreaHeight - 1)
        return;
    RefreshComPortMenus();
    const int visible = CountVisibleMenuItems(PopupMenu_ComPort);
    if (visible < 1)
        return;
    const int rise = int(std::lround(double(ScalePixels(PopupRisePerEightItems)) * visible / 8.0));
    PopupMenu_ComPort->popup(FWindow.Main_StatusBar->mapToGlobal(QPoint(0, -rise)));
}

void TComPortController::ApplicationEvents1Hint(const QString& hint)
{
    FWindow.StatusPanel[1]->setText(u' ' + hint);
}

bool TComPortController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FWindow) {
        if (event->type() == QEvent::StatusTip) {
            ApplicationEvents1Hint(static_cast<QStatusTipEvent*>(event)->tip());
            return true;
        }
        if (event->type() == QEvent::Resize)
            Main_StatusBarResize();
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    QStatusBar* bar = FWindow.Main_StatusBar;
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint position =
            widget == bar ? mouse->position().toPoint() : widget->mapTo(bar, mouse->position().toPoint());
        if (event->type() == QEvent::MouseMove) {
            Main_StatusBarMouseMove(position);
        } else if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
            Main_StatusBarMouseDown(position);
            return true;
        }
    } else if (event->type() == QEvent::Resize && widget == bar) {
        Main_StatusBarResize();
    }
    return false;
}
