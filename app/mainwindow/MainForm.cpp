#include "app/mainwindow/MainForm.h"

#include "app/BuiltInPictures.h"
#include "app/SplashForm.h"
#include "app/TarvixStartup.h"
#include "app/backup/BackupController.h"
#include "app/legacy/CompileForm.h"
#include "app/legacy/LegacyForms.h"
#include "app/mainwindow/ComPortController.h"
#include "app/mainwindow/GatewayTools.h"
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

TTheMainForm* GMainForm = nullptr;

const QString Application = SettingsKeys::Application;

// The window's size as laid out, before the saved placement is restored.
constexpr int DesignWidth = 1000;
constexpr int DesignHeight = 700;
constexpr int DesignNavigatorWidth = 260;

// Placement thresholds at 96 pixels per inch.
constexpr int EdgeThresholdHorizontal = 200;
constexpr int EdgeThresholdVertical = 400;
constexpr int MinimumNavigatorWidth = 10;

// Limits and default of RECENT_PROJECTS_MAX.
constexpr int RecentProjectsMin = 4;
constexpr int RecentProjectsLimit = 20;
constexpr int RecentProjectsDefault = 6;

QString Trimmed(const QString& key, const QString& defaultValue = QString())
{
    return ReadIniString(Application, key, defaultValue).trimmed();
}

// A colour of the settings: hexadecimal BBGGRR.
bool ColourFromSetting(const QString& text, QColor& colour)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok)
        return false;
    colour = QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    return true;
}

// Places a window so that its frame (not only its client area) takes the
// rectangle, as the work area of a monitor is meant for the whole window.
void SetFrameRect(QWidget* window, const QRect& frame)
{
    const QRect client = window->geometry();
    const QRect outer = window->frameGeometry();
    const QMargins margins(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                           outer.bottom() - client.bottom());
    window->setGeometry(frame.marginsRemoved(margins));
}

// Ends the program's message loop with the code. Without a running loop
// (the window driven by a test) nothing happens: an exit then would end
// every modal loop started afterwards at once.
void ExitProgramLoop(int code)
{
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(code);
}

QScrollArea* NewScrollBox(const QString& name, QWidget* parent)
{
    auto* box = new QScrollArea(parent);
    box->setObjectName(name);
    box->setFrameShape(QFrame::NoFrame);
    box->setWidgetResizable(true);
    return box;
}

} // namespace

int FindMonitorForForm(const QRect& window, const QList<QRect>& workAreas, bool edgeTests, int horizontal, int vertical)
{
    // Right and bottom edges are left + width and top + height.
    const int windowLeft = window.left();
    const int windowTop = window.top();
    const int windowRight = window.left() + window.width();
    for (int index = 0; index < workAreas.size(); ++index) {
        const QRect& area = workAreas[index];
        if (!window.intersects(area))
            continue;
        if (!edgeTests)
            return index;
        const int areaRight = area.left() + area.width();
        const int areaBottom = area.top() + area.height();
        if (windowTop >= area.top() && areaBottom - windowTop >= vertical && windowRight - area.left() >= horizontal &&
            areaRight - windowLeft >= horizontal)
            return index;
    }
    return -1;
}

TTheMainForm* TheMainForm()
{
    return GMainForm;
}

// ---------------------------------------------------------------------------

TTheMainForm::TTheMainForm(QWidget* parent) : QMainWindow(parent)
{
    GMainForm = this;
    FPreviousMainWindow = MainWindowSeam().Install(this);
    WindowInterface = std::make_unique<TMainWindowAdapter>(*this);
    MainWindowShellSeam().Install(WindowInterface.get());
    setObjectName(QStringLiteral("TheMainForm"));
    // The close handler ends the program itself (with its exit code), and
    // only when the close road lets the window close.
    setAttribute(Qt::WA_QuitOnClose, false);
    Core = new TFormCore(this);
    Session = new TProjectSession(this);
    Context.Shell = this;
    Context.Core = Core;
    Context.Session = Session;
    Context.Progress = []() -> TProgress& { return TheProgress(); };
    CreateMenus();
    CreatePanes();
    Tree = new TTreeController(Context, Navigator_Pane,
                               {SortbyName_Menu, SortbyAddress_Menu, Menu_ShowAllUnits, ExpandAll1}, this);
    Context.Tree = Tree;
    Projects = new TProjectController(Context, this);
    Context.Projects = Projects;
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
    ComPorts = new TComPortController(Context, Main_StatusBar, Utilities_Menu, SerialPortSetup_Menu, this);
    Backups = new TBackupController(*WindowInterface, Menu_FileBackupProjectPrompt, this);
    Context.Backups = Backups;
    const auto backup = [this](QAction* action, void (TBackupController::*handler)()) {
        connect(action, &QAction::triggered, Backups,
                [this, handler] { RunHandled([this, handler] { (Backups->*handler)(); }); });
    };
    backup(SaveAs_Menu, &TBackupController::SaveAs_MenuClick);
    backup(Restore_Menu, &TBackupController::Restore_MenuClick);
    backup(Menu_NewTemplate, &TBackupController::Menu_NewTemplateClick);
    backup(Menu_TestTemplate, &TBackupController::Menu_TestTemplateClick);
    backup(PackDatabases_Menu, &TBackupController::PackDatabases_MenuClick);
    ConnectUnitCommands();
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
        if (Projects)
            Projects->CloseProject(false);
    } catch (...) {
    }
    // The COM port controller watches the window's and the status bar's
    // events and answers them through the window: it goes while the window
    // is whole, before the window hides and frees its widgets.
    delete ComPorts;
    ComPorts = nullptr;
    // Nor does the tree controller watch the tree's keys while the
    // navigator frees its tree.
    if (Tree && Tree->TreeView())
        Tree->TreeView()->removeEventFilter(Tree);
    try {
        if (RegEntries)
            RegEntries->RecentMenuItems = nullptr;
        RegEntries.reset();
    } catch (...) {
    }
    if (GMainForm == this)
        GMainForm = nullptr;
    if (MainWindowShellSeam().Get() == WindowInterface.get())
        MainWindowShellSeam().Install(nullptr);
    if (MainWindowSeam().Get() == this)
        MainWindowSeam().Install(FPreviousMainWindow);
}

void TTheMainForm::CreateMenus()
{
    MainMenu_Bar = new QMenuBar(this);
    MainMenu_Bar->setObjectName(QStringLiteral("MainMenu"));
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
    Menu_FileBackupProjectPrompt->setCheckable(true);
    OpenProject_Menu = named(File_Menu->addAction(QStringLiteral("&Open Project")), "OpenProject_Menu");
    SaveAs_Menu = named(File_Menu->addAction(QStringLiteral("&Backup Project")), "SaveAs_Menu");
    Restore_Menu = named(File_Menu->addAction(QStringLiteral("&Restore Project")), "Restore_Menu");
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
    SerialPortSetup_Menu = Utilities_Menu->addMenu(QStringLiteral("Serial Port Setup"));
    DatabaseUtilities_Menu = Utilities_Menu->addMenu(QStringLiteral("Database Utilities"));
    PackDatabases_Menu =
        named(DatabaseUtilities_Menu->addAction(QStringLiteral("Pack all Databases")), "PackDatabases_Menu");
    MenuItem_AdvancedSerialExpansionModuleAccess =
        named(Utilities_Menu->addAction(QStringLiteral("Modbus Serial I/O Module")),
              "MenuItem_AdvancedSerialExpansionModuleAccess");
    const QString moduleHint = QStringLiteral("Configure Advanced Serial Expansion Module Features");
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
    if (!ProgramValues().ProjectOpen) {
        ShowError(QStringLiteral("No Project is selected."));
        return;
    }
    TTheCompile_Form* form = TheCompile_Form();
    form->show();
    form->raise();
    form->activateWindow();
}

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
    new QVBoxLayout(Navigator_Pane);

    ScrollBox_PageControl = NewScrollBox(QStringLiteral("ScrollBox_PageControl"), Splitter1);
    PageControl_Panels = new QStackedWidget;
    PageControl_Panels->setObjectName(QStringLiteral("PageControl_Panels"));
    ScrollBox_PageControl->setWidget(PageControl_Panels);

    CreatePages();

    Splitter1->addWidget(Navigator_Pane);
    Splitter1->addWidget(ScrollBox_PageControl);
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
    Context.StatusPanels = {StatusPanel[0], StatusPanel[1], StatusPanel[2]};
    // The port panel takes the width of its text, at least the corner that
    // answers clicks.
    StatusPanel[0]->setMinimumWidth(TComPortController::PortAreaWidth);
    Main_StatusBar->addWidget(StatusPanel[0]);
    Main_StatusBar->addWidget(StatusPanel[1], 1);
    Main_StatusBar->addPermanentWidget(StatusPanel[2]);
    setStatusBar(Main_StatusBar);

    setMenuBar(MainMenu_Bar);
    Core->WatchMainMenu(MainMenu_Bar);
}

void TTheMainForm::CreatePages()
{
    Pages = new TPageHost(*WindowInterface, PageControl_Panels, this);
    Context.Pages = Pages;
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
    PageControl_Panels->setCurrentWidget(TabSheet_Main);
}

// ---- Create --------------------------------------------------------------------------

void TTheMainForm::FormCreate()
{
    TProgramValues& values = ProgramValues();
    // 1. The main menu's opening re-reads the per-user settings.
    Core->OnInitMainMenu = [this](QObject*) { MainMenuOpened(); };
    // 2-3. The navigator (left pane) and the page table of the legacy tree
    // nodes (page control) are set up here once they exist.
    // 4. The screen's resolution; window ghosting is a Windows matter.
    try {
        const TDpiScale scale = InitDpiScaleFactor(this);
        ScreenPixelsPerInch = scale.ScreenPixelsPerInch;
        DesignPixelsPerInch = scale.DesignPixelsPerInch;
        DpiScaleFactor = scale.DpiScaleFactor;
    } catch (...) {
    }
    // 5.
    GetProgramVersionAndBuild(ProgramVersion, ProgramBuild);
    // 6. Development settings: replacement settings files, test templates.
    if (!ApplyDevelopmentSettingsFiles()) {
        FTerminated = true;
        return;
    }
    TDevIni* dev = DevIni();
    if (dev && dev->IniFile())
        values.TestTemplateFolder =
            dev->ReadIniString(SettingsKeys::Development, QStringLiteral("TEST_TEMPLATES"), QString()).trimmed();
    Menu_TestTemplate->setVisible(!values.TestTemplateFolder.isEmpty());
    // 7.
    const bool debugMenu = dev && dev->DebugMenu;
    Menu_FileDevDebug->setVisible(debugMenu);
    Menu_FilePrint->setVisible(debugMenu);
    // 8.
    values.ProgramFolder = ProgramFolder();
    values.ProgramName = ProgramName();
    PrefixSettingsFileNameWithProgramFolder();
    // 9.
    if (!ReadApplicationSettings()) {
        FTerminated = true;
        return;
    }
    // 10. This replaces the one-time rescale of the form base.
    try {
        RescaleForm(this);
    } catch (...) {
    }
    Rescaled = true;
    // 11. The recent-project items.
    RecentProjectMenuItems.Items = BuildRecentProjectMenu(
        File_Menu, FileMenuSep2, [this](int index) { Projects->MenuOpenProjectNClick(index); },
        [this](int index) { Projects->MenuProjectNWkDirClick(index); }, RecentProjectsMax);
    // 12. Per-user settings.
    RegEntries = std::make_unique<TTarvixRegEntries>();
    RegEntries->MaxRecentProjects = static_cast<int>(RecentProjectMenuItems.Items.size());
    RegEntries->ProductKey =
        MakeRegistryProductKey(values.RegistryKeyOverride, values.ProductString, ProgramVersion, ProgramBuild);
    RegEntries->RecentMenuItems = &RecentProjectMenuItems;
    RegEntries->OnRecentProjectsChanged = [this](TTarvixRegEntries&) { UpdateRecentProjectHints(); };
    // 14. Logos.
    LoadLogo(QStringLiteral("MainLogo"), Image_MainLogo);
    LoadLogo(QStringLiteral("ProjectInfoLogoBottom"), Image_ProjectInfoLogoBottom);
    Panel_ProjectInfoTop->setFrameShape(QFrame::NoFrame);
    Panel_InfoBottom->setFrameShape(QFrame::NoFrame);
    if (LoadLogo(QStringLiteral("ProjectInfoLogoTop"), Image_ProjectInfoLogoTop)) {
        Image_ProjectInfoLogoTop->adjustSize();
        Image_ProjectInfoLogoTop->move(10, 10);
        Panel_ProjectInfoTop->setFixedHeight(Image_ProjectInfoLogoTop->height() + 20);
        Panel_ProjectInfoTop->setVisible(true);
    } else {
        Panel_ProjectInfoTop->setVisible(false);
    }
    // 15. Leaving a navigator frame gives the reprogram warning, as leaving
    // the mappings page does.
    if (TFrame_ViewConfigNavigator* navigator = Tree ? Tree->Navigator() : nullptr)
        navigator->OnFrameExit = [](QWidget*) { ShowReprogramWarning(); };
}

bool TTheMainForm::LoadLogo(const QString& key, QLabel* image)
{
    try {
        const QString value = ReadIniString(Application, key, QString()).trimmed();
        if (value.isEmpty())
            return true;
        QString file = value;
        if (!QFileInfo(file).isFile())
            file = QDir(ProgramValues().ProgramFolder).filePath(value);
        QPixmap picture;
        if (!QFileInfo(file).isFile() || !picture.load(file))
            return false;
        image->setPixmap(picture);
        image->adjustSize();
        return true;
    } catch (...) {
        return false;
    }
}

bool TTheMainForm::ReadApplicationSettings()
{
    TProgramValues& values = ProgramValues();
    // 1-2.
    try {
        CreateConfigDBs();
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
    if (!ConfigDB()->IniFileExists()) {
        MessageDlg(values.ApplicationTitle + QStringLiteral("\n\nINI file :'") + ConfigDB()->GetFileName() +
                       QStringLiteral("' is missing!\n\nClosing application"),
                   TMsgDlgType::mtError, mbOK);
        return false;
    }
    // 3. The backup prompt switch: hidden and marked unless the settings say.
    const QString backupPrompt = Trimmed(QStringLiteral("BackupProjectPrompt"), QStringLiteral("ON")).toUpper();
    Menu_FileBackupProjectPrompt->setVisible(false);
    Menu_FileBackupProjectPrompt->setChecked(true);
    if (backupPrompt == QLatin1String("OFF")) {
        Menu_FileBackupProjectPrompt->setChecked(false);
    } else if (backupPrompt == QLatin1String("INITON")) {
        Menu_FileBackupProjectPrompt->setVisible(true);
    } else if (backupPrompt == QLatin1String("INITOFF")) {
        Menu_FileBackupProjectPrompt->setVisible(true);
        Menu_FileBackupProjectPrompt->setChecked(false);
    }
    // 4.
    const QString moduleText = Trimmed(QStringLiteral("AdvancedRBXText"));
    if (moduleText.length() > 2)
        MenuItem_AdvancedSerialExpansionModuleAccess->setText(moduleText);
    // 5.
    const QString title = Trimmed(QStringLiteral("TITLE"));
    const QString brand = Trimmed(QStringLiteral("BRAND"));
    const QString productString = Trimmed(QStringLiteral("BRANDSTR"));
    values.VersionTextVariant = ReadIniString(Application, QStringLiteral("VER_TEXT_VARIANT"), QString());
    // 6.
    const QString templates = Trimmed(QStringLiteral("TEMPLATES"));
    if (!templates.isEmpty())
        values.TemplateFolder = QDir(values.ProgramFolder).filePath(templates);
    Menu_NewTemplate->setVisible(!templates.isEmpty());
    // 7.
    values.RegistryKeyOverride = Trimmed(QStringLiteral("REGISTRY_KEY"));
    // 8.
    const QString colourText = Trimmed(QStringLiteral("Color"));
    QColor colour;
    if (!colourText.isEmpty() && ColourFromSetting(colourText, colour)) {
        QPalette palette = Title_Label->palette();
        palette.setColor(QPalette::WindowText, colour);
        Title_Label->setPalette(palette);
    }
    // 9.
    if (title.length() > 3)
        SetApplicationTitle(title);
    if (!productString.isEmpty())
        values.ProductString = productString;
    if (!brand.isEmpty())
        values.BrandText = brand;
    // 10.
    bool numeric = false;
    const int recentMax = Trimmed(QStringLiteral("RECENT_PROJECTS_MAX"), QStringLiteral("6")).toInt(&numeric);
    RecentProjectsMax = numeric ? qBound(RecentProjectsMin, recentMax, RecentProjectsLimit) : RecentProjectsDefault;
    // 11. Rescaling switches, from the extra window settings when present.
    const auto readSwitch = [](const TINIBase& file, const QString& key, bool current) {
        bool value = current;
        file.ReadIniBool(SettingsKeys::Win, key, current, value);
        return value;
    };
    TConfigDB_ETC* extra = ConfigDBETC();
    const bool useExtra = extra && extra->FileExists() && extra->Open();
    const TINIBase& windowSettings = useExtra ? static_cast<const TINIBase&>(*extra) : *ConfigDB();
    SetFormBuxFixEnabled(readSwitch(windowSettings, QStringLiteral("FormBuxFix"), FormBuxFixEnabled()));
    SetFrameScaleEnabled(readSwitch(windowSettings, QStringLiteral("FrameScale"), FrameScaleEnabled()));
    if (useExtra)
        extra->Close();
    // 12. The icon beside the program.
    const QString iconBase = QDir(values.ProgramFolder).filePath(values.ProgramName);
    for (const QString& ending : {QStringLiteral(".ICO"), QStringLiteral(".ico")}) {
        if (QFileInfo(iconBase + ending).isFile()) {
            const QIcon icon(iconBase + ending);
            if (!icon.isNull()) {
                setWindowIcon(icon);
                QApplication::setWindowIcon(icon);
            }
            break;
        }
    }
    // 13. Feature switches.
    ReadIniBool(Application, QStringLiteral("LoadUnitProtocolSupport"), true, LoadUnitProtocolSupport);
    ReadIniBool(Application, QStringLiteral("LoadUnitAddressSupport"), true, LoadUnitAddressSupport);
    ReadIniBool(Application, QStringLiteral("Version1ProtocolSupport"), true, Version1ProtocolSupport);
    ReadIniBool(Application, QStringLiteral("RepeaterSupport"), true, RepeaterSupport);
    MenuItem_LoadUnitAddress->setVisible(LoadUnitAddressSupport);
    MenuItem_ReadUserType->setVisible(LoadUnitProtocolSupport);
    MenuItem_AdvancedSerialExpansionModuleAccess->setVisible(Version1ProtocolSupport);
    return true;
}

void TTheMainForm::ReloadApplicationSettings()
{
    if (!ReadApplicationSettings()) {
        EndProgram();
        return;
    }
    FormShow();
}

void TTheMainForm::EndProgram()
{
    FTerminated = true;
    hide();
    ExitProgramLoop(1);
}

// ---- Show and activate ------------------------------------------------------------------

void TTheMainForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous() && !FTerminated)
        FormShow();
    QMainWindow::showEvent(event);
}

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
    try {
        bool numeric = false;
        const int production =
            ReadRequiredIniString(QStringLiteral("Production"), SettingsKeys::Misc).trimmed().toInt(&numeric);
        values.ProductionMode = numeric && production != 0;
    } catch (const Exception&) {
    }
    ViewRawCfg_BitBtn->setVisible(values.ProductionMode);
    ViewRawCfg_BitBtn->setEnabled(values.ProductionMode);
    // 4. First show.
    if (!values.FirstShow) {
        values.FirstShow = true;
        if (!values.ProductionMode && Splash) {
            Splash->Timer_Close->start();
            Splash->ImageName = values.ProgramName + QStringLiteral("_Splash");
            Splash->show();
            Splash->repaint();
        }
        StatusPanel[0]->setText(QStringLiteral(" Comm Port ") + QString::number(RegEntries ? RegEntries->ComPort : 0) +
                                QStringLiteral(" Selected"));
        TarvixStartup();
        // The legacy frames are created here once they exist.
    }
    // 5. No project is open here (the session has cleared the flag).
    Pages->EntrySettled();
    ShowBlankPage();
    StatusPanel[2]->setText(QStringLiteral(" Version: ") + ProgramVersion + QStringLiteral(" Build: ") + ProgramBuild +
                            u' ' + values.VersionTextVariant);
}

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
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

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

// ---- Placement --------------------------------------------------------------------------

int TTheMainForm::FindMonitorForForm(bool edgeTests, int horizontal, int vertical) const
{
    QList<QRect> workAreas;
    for (const QScreen* screen : QGuiApplication::screens())
        workAreas.append(screen->availableGeometry());
    return ::FindMonitorForForm(frameGeometry(), workAreas, edgeTests, horizontal, vertical);
}

void TTheMainForm::RestoreWindowPlacement()
{
    try {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (RegEntries && RegEntries->ReadSettings()) {
            move(RegEntries->Left, RegEntries->Top);
            resize(RegEntries->Width, RegEntries->Height);
            int monitor =
                FindMonitorForForm(true, ScalePixels(EdgeThresholdHorizontal), ScalePixels(EdgeThresholdVertical));
            if (monitor < 0) {
                monitor = FindMonitorForForm(true, 0, 0);
                // A saved place on a monitor that has gone: the work area of a
                // monitor it still overlaps, else of the one it is on.
                const QScreen* target = monitor >= 0 ? screens.value(monitor) : screen();
                if (target)
                    SetFrameRect(this, target->availableGeometry());
            }
            if (monitor >= 0)
                Monitor = screens.value(monitor);
            const int navigatorWidth =
                RegEntries->Splitter != 0 ? RegEntries->Splitter : ScalePixels(MinimumNavigatorWidth);
            const QList<int> sizes = Splitter1->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            Splitter1->setSizes({navigatorWidth, std::max(1, total - navigatorWidth)});
        } else if (!screens.isEmpty()) {
            // Shrunk to the first monitor's work area, centred, top-left inside.
            SetFrameRect(this, FitRectToWorkArea(frameGeometry(), screens.first()->availableGeometry()));
        }
        ProgramValues().WorkingFolder = RegEntries && RegEntries->RecentProjectCount() > 0
                                            ? RegEntries->RecentProjectFolder(0)
                                            : QDir::currentPath();
    } catch (...) {
    }
}

void TTheMainForm::SaveWindowPlacement()
{
    if (!RegEntries)
        return;
    RegEntries->Width = width();
    RegEntries->Height = height();
    RegEntries->Left = x();
    RegEntries->Top = y();
    RegEntries->Splitter = Splitter1->sizes().value(0);
    RegEntries->WriteSettings();
}

void TTheMainForm::MainMenuOpened()
{
    if (!RegEntries)
        return;
    const qint32 port = RegEntries->ComPort;
    RegEntries->ReadSettings();
    RegEntries->ComPort = port;
}

void TTheMainForm::ShowPreviousProject()
{
    try {
        if (!RegEntries) {
            PreviousProject_Label->clear();
            OpenPreviousProject_BitBtn->setEnabled(false);
            return;
        }
        PreviousProject_Label->setText(RegEntries->RecentProjectName(0));
        OpenPreviousProject_BitBtn->setEnabled(!RegEntries->RecentProjectLocation(0).isEmpty());
    } catch (...) {
        PreviousProject_Label->clear();
        OpenPreviousProject_BitBtn->setEnabled(false);
    }
}

QString TTheMainForm::RecentItemFolder(int index) const
{
    const QList<QMenu*>& items = RecentProjectMenuItems.Items;
    if (index < 0 || index >= items.size() || !items[index])
        return QString();
    return items[index]->menuAction()->statusTip();
}

void TTheMainForm::UpdateRecentProjectHints()
{
    for (QMenu* item : RecentProjectMenuItems.Items) {
        if (!item || !item->menuAction()->isVisible())
            continue;
        const QList<QAction*> children = item->actions();
        const QString folder = item->menuAction()->statusTip();
        if (children.size() > 0) {
            children[0]->setStatusTip(folder);
            children[0]->setToolTip(folder);
        }
        if (children.size() > 1) {
            const QString parentFolder = ParentFolderPath(folder);
            children[1]->setStatusTip(parentFolder);
            children[1]->setToolTip(parentFolder);
        }
    }
    ShowPreviousProject();
}

// ---- Close -------------------------------------------------------------------------------

bool TTheMainForm::FormCloseProjectSave()
{
    // The current page applies its values or asks about its pending entry.
    return Tree->ApplyCurrentPage();
}

bool TTheMainForm::FormClose()
{
    if (FTerminated || !ProgramValues().ProjectOpen)
        return true;
    if (!FormCloseProjectSave())
        return false;
    try {
        SaveWindowPlacement();
    } catch (...) {
    }
    if (!Backups->OfferBackup())
        return false;
    Projects->CloseProject();
    return true;
}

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
    if (ProgramValues().ProjectOpen)
        port = ProjectHost().GetCommPort();
    else if (RegEntries)
        port = RegEntries->ComPort;
    form->ShowForModule(true, 0, port);
}

void TTheMainForm::Exit_MenuClick()
{
    close();
}
