/*
 * Builds the main window and joins the controllers that do its work. The constructor registers the
 * window, makes menus, panes and pages, then creates the controllers one by one; they share
 * Context, which is filled as each part comes into being, so the order of construction matters.
 * Menu actions and page buttons reach the controllers through signal connections, many of them run
 * inside RunHandled. Showing the window restores its placement and, the first time, runs the
 * program's startup. Closing passes through FormClose, which can refuse, and then ends the event
 * loop with an exit code.
 */
#include "app/mainwindow/MainForm.h"

#include "app/BuiltInPictures.h"
#include "app/SplashForm.h"
#include "app/TarvixStartup.h"
#include "app/backup/BackupController.h"
#include "app/legacy/CompileForm.h"
#include "app/legacy/LegacyForms.h"
#include "app/mainwindow/ComPortController.h"
#include "app/mainwindow/GatewayTools.h"
#include "app/mainwindow/MainFormParts.h"
#include "app/mainwindow/MainWindowAdapter.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/mainwindow/UnitController.h"
#include "app/pages/AddressMapPage.h"
#include "app/pages/BlankPage.h"
#include "app/pages/GeneralPage.h"
#include "app/pages/PageHost.h"
#include "app/pages/Pages.h"
#include "app/pages/ProjectPage.h"
#include "app/pages/UnitPage.h"
#include "app/pages/UnitsPage.h"
#include "app/pages/UnitsSerial.h"
#include "app/r720/R720Pages.h"
#include "app/rbx/FormRBXConfigure.h"
#include "app/reports/ProgramPrinter.h"
#include "app/shell/UnitsToReprogram.h"
#include "foundation/core/Exceptions.h"
#include "foundation/core/Rescale.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/settings/TarvixRegistry.h"
#include "foundation/text/VersionInfo.h"
#include "foundation/widgets/ControlRescale.h"
#include "foundation/widgets/ControlUtilities.h"
#include "foundation/widgets/ModalFocus.h"
#include "project/folder/ProjectObject.h"
#include "views/FormCore.h"
#include "views/MainWindowSeam.h"
#include "views/frames/FrameBase.h"
#include "views/tables/ErrorHandler.h"
#include "views/tree/FrameViewConfigNavigator.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

// Set at the start of the constructor and cleared by the destructor; not an owning pointer.
TTheMainForm* GMainForm = nullptr;

// The window's size as laid out, before the saved placement is restored.
constexpr int DesignWidth = 1000;
constexpr int DesignHeight = 700;
// Out of the design width of 1000 this leaves 740 for the pages.
constexpr int DesignNavigatorWidth = 260;

QScrollArea* NewScrollBox(const QString& name, QWidget* parent)
{
    auto* box = new QScrollArea(parent);
    box->setObjectName(name);
    box->setFrameShape(QFrame::NoFrame);
    // The content follows the size of the box, and scroll bars appear only when the box is smaller
    // than the content's minimum.
    box->setWidgetResizable(true);
    return box;
}

} // namespace

using MainFormParts::ExitProgramLoop;
using MainFormParts::MinimumNavigatorWidth;

// Null before the window is constructed and after it is destroyed, so callers such as
// DebugIOForSelectedUnit test the result.
TTheMainForm* TheMainForm()
{
    return GMainForm;
}

// ---------------------------------------------------------------------------

TTheMainForm::TTheMainForm(QWidget* parent) : QMainWindow(parent)
{
    // Registered before anything else is built, so code that runs during construction can already
    // find the window.
    GMainForm = this;
    // The window installed before this one is remembered, and the destructor puts it back.
    FPreviousMainWindow = MainWindowSeam().Install(this);
    WindowInterface = std::make_unique<TMainWindowAdapter>(*this);
    // The seam gets a bare pointer while WindowInterface keeps the ownership. The destructor
    // therefore has to take it out of the seam before the adapter is freed with the other members.
    MainWindowShellSeam().Install(WindowInterface.get());
    setObjectName(QStringLiteral("TheMainForm"));
    // The close handler ends the program itself (with its exit code), and
    // only when the close road lets the window close.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Each dialog or message box that closes gives the keyboard focus back
    // to the control that had it.
    new TModalFocusKeeper(this);
    // Needed before CreatePanes, which hands the menu bar to Core.
    Core = new TFormCore(this);
    Session = new TProjectSession(this);
    Context.Shell = this;
    Context.Core = Core;
    Context.Session = Session;
    Context.Progress = []() -> TProgress& { return TheProgress(); };
    // The menus come first: CreatePanes attaches the finished menu bar to the window, and the
    // controllers below are given actions and menus as arguments.
    CreateMenus();
    CreatePanes();
    // Takes the pane made by CreatePanes and four View menu actions made by CreateMenus.
    Tree = new TTreeController(Context, Navigator_Pane,
                               {SortbyName_Menu, SortbyAddress_Menu, Menu_ShowAllUnits, ExpandAll1}, this);
    Context.Tree = Tree;
    Projects = new TProjectController(Context, this);
    Context.Projects = Projects;
    // Projects is the context object of these connections, so Qt drops them when it is destroyed
    // and no click can reach a dead controller.
    connect(Tree, &TTreeController::closeProjectAsked, Projects, [this] { Projects->CloseProjectAsked(); });
    connect(NewProject_Menu, &QAction::triggered, Projects, [this] { Projects->NewProject_MenuClick(); });
    connect(OpenProject_Menu, &QAction::triggered, Projects, [this] { Projects->OpenProject_MenuClick(); });
    connect(OpenNewProject_BitBtn, &QPushButton::clicked, Projects, [this] { Projects->OpenNewProject_BitBtnClick(); });
    connect(OpenExistingProject_BitBtn, &QPushButton::clicked, Projects,
            [this] { Projects->OpenExistingProject_BitBtnClick(); });
    connect(OpenPreviousProject_BitBtn, &QPushButton::clicked, Projects,
            [this] { Projects->OpenPreviousProject_BitBtnClick(); });
    Units = new TUnitController(Context, this);
    Context.Units = Units;
    // Its constructor puts event filters on the status panels in Context, so it has to come after
    // CreatePanes.
    ComPorts = new TComPortController(Context, Main_StatusBar, Utilities_Menu, SerialPortSetup_Menu, this);
    Backups = new TBackupController(*WindowInterface, Menu_FileBackupProjectPrompt, this);
    Context.Backups = Backups;
    // Joins a menu action to a backup handler given as a member pointer. The call runs inside
    // RunHandled, so the handlers themselves are connected without any wrapping of their own.
    const auto backup = [this](QAction* action, void (TBackupController::*handler)()) {
        connect(action, &QAction::triggered, Backups,
                [this, handler] { RunHandled([this, handler] { (Backups->*handler)(); }); });
    };
    backup(SaveAs_Menu, &TBackupController::SaveAs_MenuClick);
    backup(Restore_Menu, &TBackupController::Restore_MenuClick);
    backup(Menu_NewTemplate, &TBackupController::Menu_NewTemplateClick);
    backup(Menu_TestTemplate, &TBackupController::Menu_TestTemplateClick);
    backup(PackDatabases_Menu, &TBackupController::PackDatabases_MenuClick);
    // Comes after the controllers because it uses Units, Tree, Session, ComPorts and the pages.
    ConnectUnitCommands();
    // The page is looked up at each click, and nothing happens if it is not there.
    connect(AddressMap_Menu, &QAction::triggered, this, [this] {
        if (TAddressMapPage* page = Pages ? AddressMapPageOf(*Pages) : nullptr)
            page->AddressMap_MenuClick();
    });
    resize(DesignWidth, DesignHeight);
    FormCreate();
}

TTheMainForm::~TTheMainForm()
{
    // FormDestroy: the project goes first, while the tree and the navigator
    // still exist.
    try {
        // An exception that leaves a destructor ends the program at once, so whatever the closing
        // project throws stops here and the rest of the cleanup still runs.
        if (Projects)
            Projects->CloseProject(false);
    } catch (...) {
    }
    // The COM port controller watches the window's and the status bar's
    // events and answers them through the window: it goes while the window
    // is whole, before the window hides and frees its widgets.
    delete ComPorts;
    // Deleting a QObject removes it from its parent's children, so the window does not free the
    // controller a second time.
    ComPorts = nullptr;
    // Nor does the tree controller watch the tree's keys while the
    // navigator frees its tree.
    if (Tree && Tree->TreeView())
        Tree->TreeView()->removeEventFilter(Tree);
    try {
        // Cleared first, so that the settings are destroyed with no menu items attached.
        if (RegEntries)
            RegEntries->RecentMenuItems = nullptr;
        RegEntries.reset();
    } catch (...) {
    }
    // This and the two tests below clear a global only if it still points at this window. One that
    // has been installed since then is left in place.
    if (GMainForm == this)
        GMainForm = nullptr;
    if (MainWindowShellSeam().Get() == WindowInterface.get())
        MainWindowShellSeam().Install(nullptr);
    if (MainWindowSeam().Get() == this)
        MainWindowSeam().Install(FPreviousMainWindow);
}

// Creates the actions and keeps them in members for the controllers to connect later. Only Exit,
// the serial module item and About are connected here.
void TTheMainForm::CreateMenus()
{
    MainMenu_Bar = new QMenuBar(this);
    MainMenu_Bar->setObjectName(QStringLiteral("MainMenu"));
    // Returns the action it names, so that creating, naming and storing fit in one statement.
    const auto named = [](QAction* action, const char* name) {
        action->setObjectName(QLatin1String(name));
        return action;
    };

    File_Menu = MainMenu_Bar->addMenu(QStringLiteral("&File"));
    NewProject_Menu = named(File_Menu->addAction(QStringLiteral("&New Project")), "NewProject_Menu");
    Menu_NewTemplate =
        named(File_Menu->addAction(QStringLiteral("Create New Project From &Template")), "Menu_NewTemplate");
    Menu_TestTemplate =
        named(File_Menu->addAction(QStringLiteral("Create Test Project From Template")), "Menu_TestTemplate");
    Menu_FileBackupProjectPrompt =
        named(File_Menu->addAction(QStringLiteral("Backup Project Prompt")), "Menu_FileBackupProjectPrompt");
    // Its check mark is the state of the prompt; the action is handed to the backup controller in
    // the constructor.
    Menu_FileBackupProjectPrompt->setCheckable(true);
    OpenProject_Menu = named(File_Menu->addAction(QStringLiteral("&Open Project")), "OpenProject_Menu");
    SaveAs_Menu = named(File_Menu->addAction(QStringLiteral("&Backup Project")), "SaveAs_Menu");
    Restore_Menu = named(File_Menu->addAction(QStringLiteral("&Restore Project")), "Restore_Menu");
    // QMenu by default shows neighbouring separators as one, so the pair appears as a single line
    // until something is inserted between them.
    N6 = named(File_Menu->addSeparator(), "N6");
    FileMenuSep2 = named(File_Menu->addSeparator(), "FileMenuSep2");
    PrinterSetup_Menu = named(File_Menu->addAction(QStringLiteral("&Printer Setup")), "PrinterSetup_Menu");
    Menu_FilePrint = named(File_Menu->addAction(QStringLiteral("Print")), "Menu_FilePrint");
    Exit_Menu = named(File_Menu->addAction(QStringLiteral("E&xit")), "Exit_Menu");
    Menu_FileDevDebug = named(File_Menu->addAction(QStringLiteral("Development Debug")), "Menu_FileDevDebug");
    connect(Exit_Menu, &QAction::triggered, this, [this] { Exit_MenuClick(); });

    View_Menu = MainMenu_Bar->addMenu(QStringLiteral("&View"));
    TreeView_Menu = View_Menu->addMenu(QStringLiteral("Tree View"));
    SortbyName_Menu = named(TreeView_Menu->addAction(QStringLiteral("Sort by &Name")), "SortbyName_Menu");
    SortbyAddress_Menu = named(TreeView_Menu->addAction(QStringLiteral("Sort by &Address")), "SortbyAddress_Menu");
    Menu_ShowAllUnits = named(TreeView_Menu->addAction(QStringLiteral("Show All Units")), "Menu_ShowAllUnits");
    ExpandAll1 = named(TreeView_Menu->addAction(QStringLiteral("&Expand All")), "ExpandAll1");

    Utilities_Menu = MainMenu_Bar->addMenu(QStringLiteral("&Utilities"));
    AddressMap_Menu = named(Utilities_Menu->addAction(QStringLiteral("Address Map")), "AddressMap_Menu");
    CompileSystem_Menu = named(Utilities_Menu->addAction(QStringLiteral("Compile System")), "CompileSystem_Menu");
    // Empty at first. TComPortController fills it with the ports present each time the Utilities
    // menu opens.
    SerialPortSetup_Menu = Utilities_Menu->addMenu(QStringLiteral("Serial Port Setup"));
    DatabaseUtilities_Menu = Utilities_Menu->addMenu(QStringLiteral("Database Utilities"));
    PackDatabases_Menu =
        named(DatabaseUtilities_Menu->addAction(QStringLiteral("Pack all Databases")), "PackDatabases_Menu");
    MenuItem_AdvancedSerialExpansionModuleAccess =
        named(Utilities_Menu->addAction(QStringLiteral("Modbus Serial I/O Module")),
              "MenuItem_AdvancedSerialExpansionModuleAccess");
    const QString moduleHint = QStringLiteral("Configure Advanced Serial Expansion Module Features");
    // Shown in status panel 1 while the pointer is on the item, by way of the port controller's
    // event filter.
    MenuItem_AdvancedSerialExpansionModuleAccess->setStatusTip(moduleHint);
    MenuItem_AdvancedSerialExpansionModuleAccess->setToolTip(moduleHint);
    connect(MenuItem_AdvancedSerialExpansionModuleAccess, &QAction::triggered, this,
            [this] { MenuItem_AdvancedSerialExpansionModuleAccessClick(); });

    UnitOptions_Menu = MainMenu_Bar->addMenu(QStringLiteral("Unit &Options"));
    UnitOptions_NewUnit = named(UnitOptions_Menu->addAction(QStringLiteral("&New Unit")), "UnitOptions_NewUnit");
    UnitOptions_LoadNew = named(UnitOptions_Menu->addAction(QStringLiteral("&Load into New")), "UnitOptions_LoadNew");
    MenuItem_LoadUnitAddress =
        named(UnitOptions_Menu->addAction(QStringLiteral("Load Unit &Address")), "MenuItem_LoadUnitAddress");
    MenuItem_ReadUserType =
        named(UnitOptions_Menu->addAction(QStringLiteral("Load &Protocol Type")), "MenuItem_ReadUserType");

    Help_Menu = MainMenu_Bar->addMenu(QStringLiteral("&Help"));
    HelpAbout_Menu = named(Help_Menu->addAction(QStringLiteral("About")), "HelpAbout_Menu");
    connect(HelpAbout_Menu, &QAction::triggered, this, [this] { ShowAboutBox(this); });
}

void TTheMainForm::ConnectUnitCommands()
{
    // Turns a member pointer into a callable for connect. The handler is captured by value, so the
    // callable stays valid after this method has returned, and Units is read when the signal
    // arrives.
    const auto run = [this](void (TUnitController::*handler)()) {
        return [this, handler] { RunHandled([this, handler] { (Units->*handler)(); }); };
    };
    const auto on = [this, run](QAction* action, void (TUnitController::*handler)()) {
        connect(action, &QAction::triggered, Units, run(handler));
    };
    on(UnitOptions_NewUnit, &TUnitController::UnitOptions_NewUnitClick);
    on(UnitOptions_LoadNew, &TUnitController::UnitOptions_LoadNewClick);
    on(MenuItem_LoadUnitAddress, &TUnitController::MenuItem_LoadUnitAddressClick);
    on(MenuItem_ReadUserType, &TUnitController::MenuItem_ReadUserTypeClick);
    // The tree's context menu.
    on(Tree->Context_Copy, &TUnitController::Context_CopyClick);
    on(Tree->Context_Delete, &TUnitController::Context_DeleteClick);
    on(Tree->Context_SelectSerialUnitsHost, &TUnitController::Context_SelectSerialUnitsHostClick);
    on(Tree->CopyTo_MenuItem, &TUnitController::CopyTo_MenuItemClick);
    // The units page's buttons, once the page is made.
    const auto connectUnitsPage = [this, run](TPage* page) {
        // The pageCreated signal is not limited to one kind of page, so the cast picks out the
        // right one. It also gives null for a null page, which makes the direct calls further down
        // harmless when the page has not been made.
        if (auto* units = qobject_cast<TUnitsPage*>(page)) {
            connect(units, &TUnitsPage::addUnitClicked, Units, run(&TUnitController::AddUnit_BitBtnClick));
            connect(units, &TUnitsPage::loadUnitClicked, Units, run(&TUnitController::UnitsLoadUnit_BitBtnClick));
        }
    };
    // The unit page's command buttons.
    const auto connectUnitPage = [this, run](TPage* page) {
        auto* unit = qobject_cast<TUnitPage*>(page);
        if (!unit)
            return;
        const auto button = [this, run](QPushButton* control, void (TUnitController::*handler)()) {
            connect(control, &QPushButton::clicked, Units, run(handler));
        };
        button(unit->ProgramUnit_BitBtn, &TUnitController::ProgramUnit_BitBtnClick);
        button(unit->LoadUnit_BitBtn, &TUnitController::LoadUnit_BitBtnClick);
        button(unit->FirmwareVersion_BitBtn, &TUnitController::FirmwareVersion_BitBtnClick);
        button(unit->UnitToneReversals_BitBtn, &TUnitController::UnitToneReversals_BitBtnClick);
        button(unit->Frequency_BitBtn, &TUnitController::Frequency_BitBtnClick);
        button(unit->TxPower_BitBtn, &TUnitController::TxPower_BitBtnClick);
        button(unit->ReadInputs_BitBtn, &TUnitController::ReadInputs_BitBtnClick);
        button(unit->Diagnostics_BitBtn, &TUnitController::Diagnostics_BitBtnClick);
        button(unit->UnitSummary_BitBtn, &TUnitController::UnitSummary_BitBtnClick);
        button(unit->MappingSummary_BitBtn, &TUnitController::MappingSummary_BitBtnClick);
        button(unit->DeleteUnit_BitBtn, &TUnitController::DeleteUnit_BitBtnClick);
    };
    // Pages can be made before or after this point. Later ones arrive by the signal, and those
    // that already exist are fetched by the two direct calls below. The signal does not repeat for
    // an existing page, so its buttons are connected once; a second connection would run each
    // command twice per click.
    connect(Pages, &TPageHost::pageCreated, this, connectUnitsPage);
    connect(Pages, &TPageHost::pageCreated, this, connectUnitPage);
    connectUnitsPage(Pages->MadePageOfKind(NodeKinds::Units));
    connectUnitPage(Pages->MadePageOfKind(NodeKinds::Unit));
    // The serial units frame on the general page for kinds 2 and 3.
    InstallUnitsSerialFrame(*Tree->GeneralPage(), *WindowInterface);
    // The 720R-MT mappings and tables frames for kinds 19 and 24.
    Install720RMTFrames(*Tree->GeneralPage(), [this] { return RepeaterSupport; });
    connect(PrinterSetup_Menu, &QAction::triggered, this, [this] { PrinterSetup_MenuClick(); });
    connect(CompileSystem_Menu, &QAction::triggered, this, [this] { CompileSystem_MenuClick(); });
    connect(Menu_FilePrint, &QAction::triggered, this, [this] { Menu_FilePrintClick(); });
    connect(Menu_FileDevDebug, &QAction::triggered, this, [this] { Menu_FileDevDebugClick(); });
    // The port items follow a project that was opened or created.
    connect(Session, &TProjectSession::opened, ComPorts, [this] { ComPorts->RefreshComPortMenus(); });
}

void TTheMainForm::PrinterSetup_MenuClick()
{
    RunHandled([this] { ShowPrinterSetup(this); });
}

void TTheMainForm::CompileSystem_MenuClick()
{
    // Tested at the click because the menu item itself is not disabled here when no project is
    // open.
    if (!ProgramValues().ProjectOpen) {
        ShowError(QStringLiteral("No Project is selected."));
        return;
    }
    TTheCompile_Form* form = TheCompile_Form();
    // The form is shown without blocking the main window. Raising and activating it brings a form
    // that is already open to the front.
    form->show();
    form->raise();
    form->activateWindow();
}

// Builds the splitter with the navigator pane and the page area, then the status bar, and attaches
// the menu bar last. Core, Context and the menus must be ready before this runs.
void TTheMainForm::CreatePanes()
{
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);

    // The project navigator (its tree and the frames it shows) takes this pane.
    Navigator_Pane = new QFrame(Splitter1);
    Navigator_Pane->setObjectName(QStringLiteral("Navigator_Pane"));
    Navigator_Pane->setFrameShape(QFrame::StyledPanel);
    Navigator_Pane->setMinimumWidth(MinimumNavigatorWidth);
    // The layout attaches itself to the pane through its parent argument and stays empty until the
    // navigator moves in.
    new QVBoxLayout(Navigator_Pane);

    ScrollBox_PageControl = NewScrollBox(QStringLiteral("ScrollBox_PageControl"), Splitter1);
    // Made without a parent, since setWidget below passes the ownership to the scroll box.
    PageControl_Panels = new QStackedWidget;
    PageControl_Panels->setObjectName(QStringLiteral("PageControl_Panels"));
    ScrollBox_PageControl->setWidget(PageControl_Panels);

    // Needs PageControl_Panels, and has to finish before the constructor connects the project
    // buttons, which belong to the blank page.
    CreatePages();

    // The order of these two calls fixes the indexes: 0 for the navigator and 1 for the pages, as
    // the stretch factor and the sizes below expect.
    Splitter1->addWidget(Navigator_Pane);
    Splitter1->addWidget(ScrollBox_PageControl);
    // Only the page side has a stretch factor, so a wider window gives its extra room to the pages
    // and the navigator keeps its width.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({DesignNavigatorWidth, DesignWidth - DesignNavigatorWidth});
    setCentralWidget(Splitter1);

    Main_StatusBar = new QStatusBar(this);
    Main_StatusBar->setObjectName(QStringLiteral("Main_StatusBar"));
    Main_StatusBar->setSizeGripEnabled(false);
    for (int panel = 0; panel < 3; ++panel) {
        StatusPanel[panel] = new QLabel(Main_StatusBar);
        StatusPanel[panel]->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
    }
    // The port controller reads the panels from here and not from the window, so the array must be
    // complete before that controller is created.
    Context.StatusPanels = {StatusPanel[0], StatusPanel[1], StatusPanel[2]};
    // The port panel takes the width of its text, at least the corner that
    // answers clicks.
    StatusPanel[0]->setMinimumWidth(TComPortController::PortAreaWidth);
    Main_StatusBar->addWidget(StatusPanel[0]);
    // The stretch gives the hint panel the room left over by the other two.
    Main_StatusBar->addWidget(StatusPanel[1], 1);
    // A permanent widget stays at the right end and is not covered by temporary status messages.
    Main_StatusBar->addPermanentWidget(StatusPanel[2]);
    setStatusBar(Main_StatusBar);

    setMenuBar(MainMenu_Bar);
    Core->WatchMainMenu(MainMenu_Bar);
}

// Makes the pages needed from the start and copies pointers to their widgets into the window's
// members. The widgets still belong to their pages; the members are shortcuts and must not be
// deleted.
void TTheMainForm::CreatePages()
{
    Pages = new TPageHost(*WindowInterface, PageControl_Panels, this);
    Context.Pages = Pages;
    // Registration has to precede the PageAs calls, whose results are used at once without a null
    // test.
    RegisterMainWindowPages(*Pages);
    auto* blank = Pages->PageAs<TBlankPage>(NodeKinds::Blank);
    TabSheet_Main = blank;
    Blank_ScrollBox = blank->ScrollBox();
    Image_MainLogo = blank->Image_MainLogo;
    Title_Label = blank->Title_Label;
    OpenNewProject_BitBtn = blank->OpenNewProject_BitBtn;
    OpenExistingProject_BitBtn = blank->OpenExistingProject_BitBtn;
    OpenPreviousProject_BitBtn = blank->OpenPreviousProject_BitBtn;
    PreviousProject_Label = blank->PreviousProject_Label;
    ViewRawCfg_BitBtn = blank->ViewRawCfg_BitBtn;
    // The logos are read with the settings, before any project.
    auto* project = Pages->PageAs<TProjectPage>(NodeKinds::Project);
    TabSheet_Project = project;
    Project_ScrollBox = project->ScrollBox();
    Panel_ProjectInfoTop = project->Panel_ProjectInfoTop;
    Image_ProjectInfoLogoTop = project->Image_ProjectInfoLogoTop;
    Panel_InfoBottom = project->Panel_InfoBottom;
    Image_ProjectInfoLogoBottom = project->Image_ProjectInfoLogoBottom;
    // The navigator shows its frames in the general page's scroll box.
    auto* general = Pages->PageAs<TGeneralPage>(NodeKinds::HostSerialUnits);
    TabSheet_General = general;
    ScrollBox_General = general->ScrollBox();
    // The blank page is in front until something else is shown, whatever order the pages were made
    // in.
    PageControl_Panels->setCurrentWidget(TabSheet_Main);
}

// ---- Show and activate ------------------------------------------------------------------

void TTheMainForm::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They are skipped so that FormShow, which goes back to the blank page, runs only
    // when the program itself shows the window.
    if (!event->spontaneous() && !FTerminated)
        FormShow();
    QMainWindow::showEvent(event);
}

// Runs at every show started by the program, while step 4 runs once. The placement is restored
// before the splash and the startup work, so that work begins with the window already in its saved
// place.
void TTheMainForm::FormShow()
{
    TProgramValues& values = ProgramValues();
    // 1.
    Title_Label->setText(values.ApplicationTitle);
    setWindowTitle(values.ApplicationTitle);
    // 2.
    RestoreWindowPlacement();
    ShowPreviousProject();
    // 3. Production mode: a number other than 0.
    values.ProductionMode = false;
    // Production mode has to be stated clearly: "1" turns it on, while "0", "yes" or an Exception
    // from the read leave it off.
    try {
        bool numeric = false;
        const int production =
            ReadRequiredIniString(QStringLiteral("Production"), SettingsKeys::Misc).trimmed().toInt(&numeric);
        values.ProductionMode = numeric && production != 0;
    } catch (const Exception&) {
    }
    // Hidden as well as disabled outside production mode.
    ViewRawCfg_BitBtn->setVisible(values.ProductionMode);
    ViewRawCfg_BitBtn->setEnabled(values.ProductionMode);
    // 4. First show.
    if (!values.FirstShow) {
        // True means that the first show has already begun. The flag lives in the program's values
        // and is set before the startup work, so a further show does not repeat it.
        values.FirstShow = true;
        if (!values.ProductionMode && Splash) {
            Splash->Timer_Close->start();
            Splash->ImageName = values.ProgramName + QStringLiteral("_Splash");
            Splash->show();
            // Paints the splash immediately. TarvixStartup runs next without returning to the
            // event loop, so a normal paint request would wait until it had finished.
            Splash->repaint();
        }
        // The same text as TComPortController::PortPanelText; a change to one has to be made in
        // the other. Without settings the number shown is 0.
        StatusPanel[0]->setText(QStringLiteral(" Comm Port ") + QString::number(RegEntries ? RegEntries->ComPort : 0) +
                                QStringLiteral(" Selected"));
        TarvixStartup();
        // The legacy frames are created here once they exist.
    }
    // 5. No project is open here (the session has cleared the flag).
    Pages->EntrySettled();
    // Startup may have left another page in front, so the blank page is chosen explicitly.
    ShowBlankPage();
    StatusPanel[2]->setText(QStringLiteral(" Version: ") + ProgramVersion + QStringLiteral(" Build: ") + ProgramBuild +
                            u' ' + values.VersionTextVariant);
}

// The visible navigator frame sees the key first, and the window then handles it as usual,
// whatever the frame did with it. Without a tree, a navigator or a suitable frame only the usual
// handling remains.
void TTheMainForm::keyPressEvent(QKeyEvent* event)
{
    TFrame_ViewConfigNavigator* navigator = Tree ? Tree->Navigator() : nullptr;
    auto* frame = navigator ? dynamic_cast<TFrame_Base*>(navigator->CurrentFrame()) : nullptr;
    if (frame && frame->isVisible())
        frame->HandleFormKeyDown(event->key(), event->modifiers());
    QMainWindow::keyPressEvent(event);
}

void TTheMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event arrives both when the window becomes active and when it stops being active; only
    // the first case goes on.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// Handles the splash in two steps. The first activation with the splash visible brings the window
// forward, puts the splash on top and makes it active, which takes the activation away from this
// window. When the window becomes active again, SplashActivated is already true and the splash is
// closed.
void TTheMainForm::FormActivate()
{
    if (!Splash)
        return;
    if (Splash->isVisible()) {
        if (!SplashActivated) {
            raise();
            Splash->raise();
            Splash->activateWindow();
            SplashActivated = true;
        } else {
            Splash->close();
        }
    } else if (Splash->ShownOnce) {
        Splash->show();
        if (Splash->isVisible())
            Splash->close();
        // Cleared so that later activations do not show and close the splash again.
        Splash->ShownOnce = false;
    }
}

// ---- Pages ---------------------------------------------------------------------------------

void TTheMainForm::ShowPage(QScrollArea* page)
{
    Pages->ShowPage(page);
}

void TTheMainForm::ShowBlankPage()
{
    Pages->ShowBlankPage();
}

void TTheMainForm::ShowProjectPage()
{
    Pages->ShowKind(NodeKinds::Project, Tree->ProjectNode());
}

// ---- Close -------------------------------------------------------------------------------

bool TTheMainForm::FormCloseProjectSave()
{
    // The current page applies its values or asks about its pending entry.
    if (!Tree->ApplyCurrentPage())
        return false;
    // The page shown, whichever it is, is left for good: a reprogram warning
    // that is due comes now, before the backup question. A navigator frame's
    // own exit would come queued behind a focus change, in the middle of the
    // close or not at all.
    ShowReprogramWarning();
    // The warning cannot stop the close; only a page that fails to apply its values can.
    return true;
}

// Returns false to keep the window open with its project. The order counts: the page's values are
// applied first, so they are in the project before the backup is offered, and the project is
// closed only after every question has been answered. A terminated program, or one with no open
// project, passes straight through.
bool TTheMainForm::FormClose()
{
    if (FTerminated || !ProgramValues().ProjectOpen)
        return true;
    if (!FormCloseProjectSave())
        return false;
    // A placement that cannot be saved is no reason to keep the window open, so the error is
    // dropped.
    try {
        SaveWindowPlacement();
    } catch (...) {
    }
    if (!Backups->OfferBackup())
        return false;
    // The page was asked to store its values as the close began (a failure
    // was shown then): the close does not ask it again.
    Pages->PageApplied = true;
    Projects->CloseProject();
    return true;
}

// A refused close is ignored and the program runs on with nothing shut down. After an accepted one
// the communications monitor and the splash are closed before the loop ends, with exit code 1 if
// the program was terminated and 0 otherwise. The explicit end is needed because WA_QuitOnClose is
// off for this window.
void TTheMainForm::closeEvent(QCloseEvent* event)
{
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    CloseCommsMonitor(false);
    if (Splash)
        Splash->close();
    // The program ends with its main window.
    ExitProgramLoop(FTerminated ? 1 : 0);
}

void TTheMainForm::MenuItem_AdvancedSerialExpansionModuleAccessClick()
{
    TForm_RBXConfigure* form = TheRBXConfigure_Form();
    if (!form)
        return;
    // The project's port, else the saved settings' port, else the window's.
    int port = ComboSelectedComPort(form->CommsPortBox);
    // An open project wins even when the settings name another port: with 3 in the project and 5
    // in the settings, the form opens with 3. The selection in the form's own box counts only when
    // there is neither a project nor settings.
    if (ProgramValues().ProjectOpen)
        port = ProjectHost().GetCommPort();
    else if (RegEntries)
        port = RegEntries->ComPort;
    form->ShowForModule(true, 0, port);
}

void TTheMainForm::Exit_MenuClick()
{
    // Goes through closeEvent, so leaving by the menu applies the page and asks the same questions
    // as closing the window by its frame.
    close();
}
