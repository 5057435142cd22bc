/*
 * Keeps one COM port number in step across two menus, the user settings, the open project and the
 * status bar. The menus are refilled from the ports present before they open, and a chosen item
 * comes back through ComPortMenuItemClick to SelectComPort, which spreads the number. One event
 * filter on the window, the bar and its panels turns mouse, resize and status tip events into the
 * pop-up, the cursor, the panel width and the hint. The context is held by reference, so it has to
 * outlive the controller, and its status panels must exist before the constructor runs.
 */
#include "app/mainwindow/ComPortController.h"

#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/MainWindowContext.h"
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
        // The item's data carries the port number. The status tip set from it reaches panel 1
        // through the window's StatusTip event.
        const QString device = ComPortDevicePath(item->data().toInt());
        item->setStatusTip(device);
        item->setToolTip(device);
    }
}

} // namespace

TComPortController::TComPortController(TMainWindowContext& context, QStatusBar* statusBar, QMenu* utilities,
                                       QMenu* serialPortSetup, QObject* parent)
    : QObject(parent), FContext(context), FStatusBar(statusBar), FSerialPortSetup(serialPortSetup)
{
    setObjectName(QStringLiteral("ComPortController"));
    // The window is the parent, so the pop-up is freed with the window and not with this
    // controller.
    PopupMenu_ComPort = new QMenu(Window());
    PopupMenu_ComPort->setObjectName(QStringLiteral("PopupMenu_ComPort"));
    FSerialPortSetup->setObjectName(QStringLiteral("SerialPortSetup_Menu"));
    // The Utilities menu's opening refreshes the port items.
    connect(utilities, &QMenu::aboutToShow, this, [this] { RefreshComPortMenus(); });

    // Without mouse tracking Qt sends move events only while a button is held, and the cursor
    // would not change on hovering. The panels lie over the bar, so they need the same setting and
    // filter.
    FStatusBar->setMouseTracking(true);
    FStatusBar->installEventFilter(this);
    for (QLabel* panel : FContext.StatusPanels) {
        panel->setMouseTracking(true);
        panel->installEventFilter(this);
    }
    // A long hint does not widen the window.
    FContext.StatusPanels[1]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Hints go to panel 1 instead of replacing the panels.
    Window()->installEventFilter(this);
}

TComPortController::~TComPortController() = default;

// Asked for afresh at each use and possibly null, so callers test the result.
TTarvixRegEntries* TComPortController::Settings() const
{
    return FContext.Shell->UserSettings();
}

QWidget* TComPortController::Window() const
{
    return FContext.Shell->ShellWidget();
}

QString TComPortController::PortPanelText(int port)
{
    return QStringLiteral(" Comm Port ") + QString::number(port) + QStringLiteral(" Selected");
}

// The ports are listed once and given to both menus, so the two cannot differ. The tips follow the
// filling because they are set on the items then present.
void TComPortController::RefillMenus(int checkedPort)
{
    const QList<int> ports = ListPresentComPorts();
    const TComPortClick click = [this](int port) { ComPortMenuItemClick(port); };
    FillPopupMenuWithComPorts(ports, PopupMenu_ComPort, checkedPort, click);
    FillMenuItemWithComPorts(ports, FSerialPortSetup, checkedPort, click);
    SetDeviceTips(PopupMenu_ComPort);
    SetDeviceTips(FSerialPortSetup);
}

void TComPortController::RefreshComPortMenus()
{
    const TTarvixRegEntries* settings = Settings();
    // No item is checked for -1.
    RefillMenus(settings ? settings->ComPort : -1);
}

void TComPortController::ComPortMenuItemClick(int port)
{
    if (!Settings()) {
        RefillMenus(-1);
        return;
    }
    RefillMenus(port);
    SelectComPort(port);
}

void TComPortController::SelectComPort(int port)
{
    if (TTarvixRegEntries* settings = Settings())
        settings->ComPort = port;
    // The flag, the session and its project are all tested before the project is touched. With no
    // project open the port still goes to the settings and the panel.
    if (ProgramValues().ProjectOpen && FContext.Session && FContext.Session->Project())
        FContext.Session->Project()->SetCommPort(port);
    FContext.StatusPanels[0]->setText(PortPanelText(port));
}

int TComPortController::GetComPort() const
{
    const TTarvixRegEntries* settings = Settings();
    return settings ? settings->ComPort : 0;
}

void TComPortController::Main_StatusBarResize()
{
    // With a window 1000 wide, panel 0 at 150 and no scaling, panel 1 may take 690. In a very
    // narrow window the difference turns negative and is raised to 0, since a maximum width cannot
    // be negative.
    const int width = Window()->width() - FContext.StatusPanels[0]->width() - ScalePixels(VersionPanelAllowance);
    // A limit, not a fixed width: the window may still be made narrower.
    FContext.StatusPanels[1]->setMaximumWidth(std::max(0, width));
}

void TComPortController::Main_StatusBarMouseMove(const QPoint& position)
{
    // The corner covers x from 0 to 149 and y from 0 to 19. Main_StatusBarMouseDown tests the same
    // bounds in the opposite form; change both together, or the hand cursor and the click will
    // disagree.
    const bool inside =
        position.x() >= 0 && position.x() < PortAreaWidth && position.y() >= 0 && position.y() < PortAreaHeight;
    const Qt::CursorShape shape = inside ? Qt::PointingHandCursor : Qt::ArrowCursor;
    FStatusBar->setCursor(shape);
    for (QLabel* panel : FContext.StatusPanels)
        panel->setCursor(shape);
}

void TComPortController::Main_StatusBarMouseDown(const QPoint& position)
{
    if (position.x() < 0 || position.x() > PortAreaWidth - 1 || position.y() < 0 || position.y() > PortAreaHeight - 1)
        return;
    RefreshComPortMenus();
    // Counted after the refresh, since the height of the rise depends on the items now in the
    // menu.
    const int visible = CountVisibleMenuItems(PopupMenu_ComPort);
    if (visible < 1)
        return;
    // Three visible items without scaling give 142 * 3 / 8 = 53.25, rounded to 53 pixels. The
    // negative y lifts the pop-up above the bar's top edge.
    const int rise = int(std::lround(double(ScalePixels(PopupRisePerEightItems)) * visible / 8.0));
    PopupMenu_ComPort->popup(FStatusBar->mapToGlobal(QPoint(0, -rise)));
}

void TComPortController::ApplicationEvents1Hint(const QString& hint)
{
    FContext.StatusPanels[1]->setText(u' ' + hint);
}

// Returning true ends an event here. A status tip is consumed so that QMainWindow does not show it
// as a temporary message over the panels, while a resize returns false and still reaches the
// window.
bool TComPortController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Window()) {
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
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A panel reports positions in its own coordinates; they are mapped to the bar, in which
        // the port corner is measured.
        const QPoint position =
            widget == FStatusBar ? mouse->position().toPoint() : widget->mapTo(FStatusBar, mouse->position().toPoint());
        if (event->type() == QEvent::MouseMove) {
            Main_StatusBarMouseMove(position);
        } else if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
            Main_StatusBarMouseDown(position);
            // A left or right press is consumed wherever it falls on the bar, even outside the
            // corner; other buttons pass through.
            return true;
        }
    } else if (event->type() == QEvent::Resize && (widget == FStatusBar || widget == FContext.StatusPanels[0])) {
        // The port panel widens with a longer port number.
        Main_StatusBarResize();
    }
    return false;
}
