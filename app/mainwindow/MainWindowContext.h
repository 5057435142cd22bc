// What the main window's controllers are given instead of the window
// itself (pages and dialogs are given IMainWindow, app/shell/MainWindow.h): the open project's session, the tree
// controller, the page host, the status panels, the progress display and the few window-level services a command needs
// (placement, per-user settings, recent items).
//
// The window fills it as it creates its parts (session and page host first,
// then the tree controller, then the other controllers) and keeps it for its
// own life; controllers hold a reference and never reach the window's
// widgets through it.
#pragma once

#include <QString>

#include <array>
#include <functional>

class QLabel;
class QWidget;
class TBackupController;
class TFormCore;
class TPageHost;
class TProgress;
class TProjectController;
class TProjectSession;
class TTarvixRegEntries;
class TTreeController;
class TUnitController;

// The window-level services the controllers call; the main window answers
// them.
class IMainWindowShell
{
public:
    virtual ~IMainWindowShell() = default;
    // The window (owner of dialogs, disabled while a command runs).
    virtual QWidget* ShellWidget() = 0;
    virtual void SaveWindowPlacement() = 0;
    // Reads the application settings again and shows the window as at its
    // first show; ends the program when the settings file is gone.
    virtual void ReloadApplicationSettings() = 0;
    // The per-user settings with the recent-project list, or nullptr.
    virtual TTarvixRegEntries* UserSettings() = 0;
    // The project folder a recent-project item stands for (empty when none).
    virtual QString RecentItemFolder(int index) const = 0;
    // The blank page's previous-project caption and button follow the list.
    virtual void ShowPreviousProject() = 0;
};

struct TMainWindowContext
{
    IMainWindowShell* Shell = nullptr;
    TFormCore* Core = nullptr;
    TProjectSession* Session = nullptr;
    TPageHost* Pages = nullptr;
    TTreeController* Tree = nullptr;
    TProjectController* Projects = nullptr;
    TUnitController* Units = nullptr;
    TBackupController* Backups = nullptr;
    // Panel 0: the COM port, 1: the current hint, 2: the version.
    std::array<QLabel*, 3> StatusPanels{};
    // The progress display long commands run under.
    std::function<TProgress&()> Progress;
};
