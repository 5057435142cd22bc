// The main window: one instance for the life of the program.
//
// Start-up and shut-down live here: reading the application settings, the
// development settings and the per-user settings, the recent-projects menu,
// the logos, the splash, the blank page and the window placement that is
// saved and restored on the right monitor (MainFormSettings.cpp and
// MainFormPlacement.cpp). The project, tree, unit, mapping, backup and
// utility commands are the controllers' this window makes and wires; pages
// and dialogs reach the window only through IMainWindow (app/shell).
//
// Layout: the project navigator's pane on the left, a splitter, and on the
// right a scroll box holding the page control, whose pages show the legacy
// tree nodes; menus on top, a status bar of three panels below.
#pragma once

#include "app/mainwindow/MainWindowContext.h"
#include "app/shell/ProgramValues.h"
#include "foundation/widgets/RecentProjectMenu.h"

#include <QMainWindow>

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QFrame;
class TFormCore;
class TBackupController;
class TMainWindowAdapter;
class TComPortController;
class TPageHost;
class TProjectController;
class TProjectSession;
class TTreeController;
class TUnitController;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScreen;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class TSplash_Form;
class TTarvixRegEntries;

// Index of the first work area that the window may stay on, or -1. A work
// area qualifies when it intersects the window and, with the edge tests on,
// the window's top is not above the area's top, the area's bottom lies at
// least `vertical` below the window's top, the window's right edge lies at
// least `horizontal` right of the area's left edge and the area's right edge
// at least `horizontal` right of the window's left edge.
int FindMonitorForForm(const QRect& window, const QList<QRect>& workAreas, bool edgeTests, int horizontal,
                       int vertical);

// The caption of a recent-project item of the File menu: the project's name
// (an "&" shown as itself) and the folder that holds it, so that projects of
// one name stay apart; a long folder keeps its start and its end.
QString RecentProjectCaption(const QString& name, const QString& folder);

class TTheMainForm : public QMainWindow, public IMainWindowShell
{
    Q_OBJECT
public:
    explicit TTheMainForm(QWidget* parent = nullptr);
    // Closes the project without asking, then frees the per-user settings.
    ~TTheMainForm() override;

    // The busy flag and the main-menu hook.
    TFormCore* Core = nullptr;
    // The open project and the commands on it; the tree and its pages.
    TProjectSession* Session = nullptr;
    TProjectController* Projects = nullptr;
    TTreeController* Tree = nullptr;
    // The unit commands; the COM port and the status bar.
    TUnitController* Units = nullptr;
    TComPortController* ComPorts = nullptr;
    // Backup, restore, templates and the table pack.
    TBackupController* Backups = nullptr;
    // The pages of the tree's nodes.
    TPageHost* Pages = nullptr;
    // What the controllers are given.
    TMainWindowContext Context;
    // What the pages and dialogs are given (installed in
    // MainWindowShellSeam while this window exists).
    std::unique_ptr<TMainWindowAdapter> WindowInterface;
    // The screen's resolution, taken when the window is created.
    qint32 ScreenPixelsPerInch = 96;
    qint32 DesignPixelsPerInch = 96;
    double DpiScaleFactor = 1.0;
    bool Rescaled = false;

    // The program must end: the settings file is missing or a development
    // override was not confirmed. A constructed window is then not shown.
    bool Terminated() const { return FTerminated; }

    // ---- Menus --------------------------------------------------------------------
    QMenuBar* MainMenu_Bar = nullptr;
    QMenu* File_Menu = nullptr;
    QAction* NewProject_Menu = nullptr;
    QAction* Menu_NewTemplate = nullptr;
    QAction* Menu_TestTemplate = nullptr;
    QAction* Menu_FileBackupProjectPrompt = nullptr;
    QAction* OpenProject_Menu = nullptr;
    QAction* SaveAs_Menu = nullptr;
    QAction* Restore_Menu = nullptr;
    QAction* N6 = nullptr;
    // The recent-project items are inserted before this separator.
    QAction* FileMenuSep2 = nullptr;
    QAction* PrinterSetup_Menu = nullptr;
    QAction* Menu_FilePrint = nullptr;
    QAction* Exit_Menu = nullptr;
    QAction* Menu_FileDevDebug = nullptr;
    QMenu* View_Menu = nullptr;
    QMenu* TreeView_Menu = nullptr;
    QAction* SortbyName_Menu = nullptr;
    QAction* SortbyAddress_Menu = nullptr;
    QAction* Menu_ShowAllUnits = nullptr;
    QAction* ExpandAll1 = nullptr;
    QMenu* Utilities_Menu = nullptr;
    QAction* AddressMap_Menu = nullptr;
    QAction* CompileSystem_Menu = nullptr;
    QMenu* SerialPortSetup_Menu = nullptr;
    QMenu* DatabaseUtilities_Menu = nullptr;
    QAction* PackDatabases_Menu = nullptr;
    QAction* MenuItem_AdvancedSerialExpansionModuleAccess = nullptr;
    QMenu* UnitOptions_Menu = nullptr;
    QAction* UnitOptions_NewUnit = nullptr;
    QAction* UnitOptions_LoadNew = nullptr;
    QAction* MenuItem_LoadUnitAddress = nullptr;
    QAction* MenuItem_ReadUserType = nullptr;
    QMenu* Help_Menu = nullptr;
    QAction* HelpAbout_Menu = nullptr;

    // ---- Panes and pages ---------------------------------------------------------
    // Left: the project navigator's place (its tree and frames come with the
    // navigator).
    QFrame* Navigator_Pane = nullptr;
    QSplitter* Splitter1 = nullptr;
    QScrollArea* ScrollBox_PageControl = nullptr;
    QStackedWidget* PageControl_Panels = nullptr;
    // The main (blank) page: logo, title and the project buttons (the
    // blank page's controls).
    QWidget* TabSheet_Main = nullptr;
    QScrollArea* Blank_ScrollBox = nullptr;
    QLabel* Image_MainLogo = nullptr;
    QLabel* Title_Label = nullptr;
    QPushButton* OpenNewProject_BitBtn = nullptr;
    QPushButton* OpenExistingProject_BitBtn = nullptr;
    QPushButton* OpenPreviousProject_BitBtn = nullptr;
    QLabel* PreviousProject_Label = nullptr;
    QPushButton* ViewRawCfg_BitBtn = nullptr;
    // The project page with its two logo panels (the project page's).
    QWidget* TabSheet_Project = nullptr;
    QScrollArea* Project_ScrollBox = nullptr;
    QFrame* Panel_ProjectInfoTop = nullptr;
    QLabel* Image_ProjectInfoLogoTop = nullptr;
    QFrame* Panel_InfoBottom = nullptr;
    QLabel* Image_ProjectInfoLogoBottom = nullptr;
    // The page that hosts frames (the navigator's and the legacy frames;
    // the general page's).
    QWidget* TabSheet_General = nullptr;
    QScrollArea* ScrollBox_General = nullptr;

    QStatusBar* Main_StatusBar = nullptr;
    // Panel 0: the COM port, 1: the current hint, 2: the version.
    QLabel* StatusPanel[3] = {nullptr, nullptr, nullptr};

    // ---- State ---------------------------------------------------------------------
    // Per-user settings and the recent-project list.
    std::unique_ptr<TTarvixRegEntries> RegEntries;
    TRecentProjectMenuItems RecentProjectMenuItems;
    // Key RECENT_PROJECTS_MAX, 4..20.
    int RecentProjectsMax = 6;
    bool LoadUnitProtocolSupport = true;
    bool LoadUnitAddressSupport = true;
    bool Version1ProtocolSupport = true;
    bool RepeaterSupport = true;
    QString ProgramVersion;
    QString ProgramBuild;
    // The monitor the window was placed on.
    QPointer<QScreen> Monitor;
    // The splash window (created by the program after this window).
    QPointer<TSplash_Form> Splash;
    // Set at the first activation while the splash shows.
    bool SplashActivated = false;

    // ---- Start-up and shut-down ---------------------------------------------------
    // The create handler, run by the constructor.
    void FormCreate();
    // At the first show and after every project close.
    void FormShow();
    void FormActivate();
    // True when the window may close.
    bool FormClose();
    void Exit_MenuClick();
    // "&Printer Setup": the page setup of the program's printer.
    void PrinterSetup_MenuClick();
    // Shows the compile dialog, not modally, for the open project.
    void CompileSystem_MenuClick();
    // "Print" and "Development Debug" (development switch DebugMenu): nothing.
    void Menu_FilePrintClick() {}
    void Menu_FileDevDebugClick() {}
    // "Modbus Serial I/O Module": the RBX window for any module.
    void MenuItem_AdvancedSerialExpansionModuleAccessClick();
    // Reads the application settings into the window; false when the file is
    // missing (the error is shown and the program must end).
    bool ReadApplicationSettings();
    // ReadApplicationSettings, then FormShow; ends the program when the
    // settings file is gone.
    void ReloadApplicationSettings() override;
    // Lets the current page apply its entries; false while one is unsettled.
    bool FormCloseProjectSave();
    void RestoreWindowPlacement();
    void SaveWindowPlacement() override;
    void ShowPreviousProject() override;
    // Bound to OnInitMainMenu: reads the per-user settings again, keeping the
    // COM port in use.
    void MainMenuOpened();
    // The monitor (index in the screens' order) the window may stay on, or -1.
    int FindMonitorForForm(bool edgeTests, int horizontal, int vertical) const;
    // Loads the picture named by a key of APPLICATION into the label: empty
    // keeps the built-in picture; a file path, else a name in the program
    // folder. True when the label shows a picture.
    bool LoadLogo(const QString& key, QLabel* image);
    // Recent list changed: each item's caption with its folder, the
    // sub-items' hints, then ShowPreviousProject.
    void UpdateRecentProjectHints();
    // ---- IMainWindowShell ----
    QWidget* ShellWidget() override { return this; }
    TTarvixRegEntries* UserSettings() override { return RegEntries.get(); }
    QString RecentItemFolder(int index) const override;

    // Shows one page's scroll box and hides the others.
    void ShowPage(QScrollArea* page);
    void ShowBlankPage();
    void ShowProjectPage();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // FormKeyDown: a key no control took is handed to the page the navigator
    // shows (a key the page's own controls pass on reaches the page itself).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateMenus();
    // The Unit Options menu, the printer items and the port items' refresh.
    void ConnectUnitCommands();
    void CreatePanes();
    // The page host with the pages every start needs (blank, project,
    // general) made now.
    void CreatePages();
    void EndProgram();

    bool FTerminated = false;
    // The main window installed before this one (tests make several).
    QWidget* FPreviousMainWindow = nullptr;
};

// The main window; nullptr while none exists.
TTheMainForm* TheMainForm();
