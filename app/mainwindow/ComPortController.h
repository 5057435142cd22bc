// The main window's COM port and status bar: the "Serial Port Setup"
// sub-items and the status bar's pop-up, one item per serial port present,
// the port in use checked; choosing one makes it the port of the per-user
// settings, of the open project and of panel 0. Panel 1 shows the hint of
// whatever the pointer is over; panel 2 the version. The window owns it.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QPoint;
class QStatusBar;
class TTarvixRegEntries;
struct TMainWindowContext;

class TComPortController : public QObject
{
    Q_OBJECT
public:
    // The hand cursor and the pop-up answer in this corner of the bar.
    static constexpr int PortAreaWidth = 150;
    static constexpr int PortAreaHeight = 20;

    // The port items are `serialPortSetup`'s sub-items, refreshed whenever
    // `utilities` opens; `statusBar` holds the context's status panels.
    TComPortController(TMainWindowContext& context, QStatusBar* statusBar, QMenu* utilities, QMenu* serialPortSetup,
                       QObject* parent = nullptr);
    ~TComPortController() override;

    // The status bar's pop-up of the ports.
    QMenu* PopupMenu_ComPort = nullptr;

    // Both menus refilled with the ports present, the one in use checked
    // (none without per-user settings). Each item's status tip names the
    // device the number stands for.
    void RefreshComPortMenus();
    // A port item chosen: both menus refilled with it checked, then
    // SelectComPort. Without per-user settings both menus are refilled with
    // none checked and nothing else happens.
    void ComPortMenuItemClick(int port);
    // The port of the per-user settings and of the open project; panel 0
    // shows it.
    void SelectComPort(int port);
    // The per-user settings' port; 0 without them.
    int GetComPort() const;
    // " Comm Port " + number + " Selected".
    static QString PortPanelText(int port);

    // ---- Status bar ----
    // Panel 1 takes the window's width less panel 0 and 160 scaled pixels.
    void Main_StatusBarResize();
    // Hand cursor inside the port corner, the default elsewhere (bar
    // coordinates).
    void Main_StatusBarMouseMove(const QPoint& position);
    // Inside the port corner: the menus refreshed and the pop-up shown above
    // the bar when it has a visible item.
    void Main_StatusBarMouseDown(const QPoint& position);
    // Panel 1 := " " + the hint.
    void ApplicationEvents1Hint(const QString& hint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTarvixRegEntries* Settings() const;
    QWidget* Window() const;
    void RefillMenus(int checkedPort);

    TMainWindowContext& FContext;
    QStatusBar* FStatusBar = nullptr;
    QMenu* FSerialPortSetup = nullptr;
};
