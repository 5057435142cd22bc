// The main window's start-up: the create handler, the application settings
// read into the window and the program's values, and the logos.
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

const QString Application = SettingsKeys::Application;

// Limits and default of RECENT_PROJECTS_MAX.
constexpr int RecentProjectsMin = 4;
constexpr int RecentProjectsLimit = 20;
constexpr int RecentProjectsDefault = 6;

// Trims the default as well, and a key holding only blanks gives an empty text, which the callers
// treat as not set.
QString Trimmed(const QString& key, const QString& defaultValue = QString())
{
    return ReadIniString(Application, key, defaultValue).trimmed();
}

// A colour of the settings: hexadecimal BBGGRR.
bool ColourFromSetting(const QString& text, QColor& colour)
{
    bool ok = false;
    // Base 16 with the lowest byte as red: "FF0000" gives red 0, green 0 and blue 255. Bits above
    // the sixth digit are dropped. A text that is no number leaves the caller's colour untouched.
    const uint value = text.toUInt(&ok, 16);
    if (!ok)
        return false;
    colour = QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    return true;
}

} // namespace

using MainFormParts::ExitProgramLoop;

// ---- Create --------------------------------------------------------------------------

void TTheMainForm::FormCreate()
{
    // The steps build on each other. When the development files or the application settings fail,
    // FTerminated is set and the method returns early, before the recent-project menu and
    // RegEntries are made. That is one reason why the placement methods test RegEntries before
    // using it.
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
    // Without a configured folder there is nothing to open from, so the item is hidden.
    Menu_TestTemplate->setVisible(!values.TestTemplateFolder.isEmpty());
    // 7.
    const bool debugMenu = dev && dev->DebugMenu;
    Menu_FileDevDebug->setVisible(debugMenu);
    Menu_FilePrint->setVisible(debugMenu);
    // 8.
    values.ProgramFolder = ProgramFolder();
    // Folder and name have to be known before the application settings are read, since the
    // template folder and the icon's path are built from them.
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
    // Set even when the rescale threw, so a failed attempt counts as done.
    Rescaled = true;
    // 11. The recent-project items.
    RecentProjectMenuItems.Items = BuildRecentProjectMenu(
        File_Menu, FileMenuSep2, [this](int index) { Projects->MenuOpenProjectNClick(index); },
        [this](int index) { Projects->MenuProjectNWkDirClick(index); }, RecentProjectsMax);
    // 12. Per-user settings.
    RegEntries = std::make_unique<TTarvixRegEntries>();
    // Taken from the items really built, so the stored list and the menu cannot differ in length.
    // The menu in turn needs RecentProjectsMax, which is why it is built after the application
    // settings are read.
    RegEntries->MaxRecentProjects = static_cast<int>(RecentProjectMenuItems.Items.size());
    // Uses the key override and product string from the application settings and the version from
    // step 5, so it cannot move further up.
    RegEntries->ProductKey =
        MakeRegistryProductKey(values.RegistryKeyOverride, values.ProductString, ProgramVersion, ProgramBuild);
    RegEntries->RecentMenuItems = &RecentProjectMenuItems;
    // Connected after the menu items are in place, because the handler goes through them and also
    // updates the previous-project label and button.
    RegEntries->OnRecentProjectsChanged = [this](TTarvixRegEntries&) { UpdateRecentProjectHints(); };
    // 14. Logos.
    LoadLogo(QStringLiteral("MainLogo"), Image_MainLogo);
    LoadLogo(QStringLiteral("ProjectInfoLogoBottom"), Image_ProjectInfoLogoBottom);
    Panel_ProjectInfoTop->setFrameShape(QFrame::NoFrame);
    Panel_InfoBottom->setFrameShape(QFrame::NoFrame);
    // True is also the answer when no logo is configured, so the panel is hidden only when a
    // picture was named and could not be loaded.
    if (LoadLogo(QStringLiteral("ProjectInfoLogoTop"), Image_ProjectInfoLogoTop)) {
        Image_ProjectInfoLogoTop->adjustSize();
        Image_ProjectInfoLogoTop->move(10, 10);
        // Leaves 10 pixels above and below the picture: a logo 80 high gives a panel of 100.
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

// The result tells whether the setting could be honoured, not whether a picture is shown. On
// failure the label keeps what it showed before.
bool TTheMainForm::LoadLogo(const QString& key, QLabel* image)
{
    try {
        const QString value = ReadIniString(Application, key, QString()).trimmed();
        if (value.isEmpty())
            return true;
        QString file = value;
        // The name is tried as given first, so a relative one is looked up in the current
        // directory before the program's folder.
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
    // Runs at start-up and again from ReloadApplicationSettings, so it has to bear repeating.
    // Several values are written only when their setting is present and otherwise keep what they
    // had. On false the user has already been told why, and the caller has to end the program.
    TProgramValues& values = ProgramValues();
    // 1-2.
    try {
        CreateConfigDBs();
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
    // Tested before the damage check, so a missing file is reported as missing and not as damaged.
    if (!ConfigDB()->IniFileExists()) {
        MessageDlg(values.ApplicationTitle + QStringLiteral("\n\nINI file :'") + ConfigDB()->GetFileName() +
                       QStringLiteral("' is missing!\n\nClosing application"),
                   TMsgDlgType::mtError, mbOK);
        return false;
    }
    // A settings file cut short or overwritten would give units of garbage
    // types, whose rows a project open would write: the program does not run
    // on it.
    if (const QString damage = ConfigDB()->DamageDescription(); !damage.isEmpty()) {
        MessageDlg(values.ApplicationTitle + QStringLiteral("\n\n") + ConfigDB()->DamageText(damage) +
                       QStringLiteral("\n\n") + TConfigDB::ReinstallText() + QStringLiteral("\n\nClosing application"),
                   TMsgDlgType::mtError, mbOK);
        return false;
    }
    // 3. The backup prompt switch: hidden and marked unless the settings say.
    const QString backupPrompt = Trimmed(QStringLiteral("BackupProjectPrompt"), QStringLiteral("ON")).toUpper();
    // Both states are set first and the words below change only what differs. ON, or an unknown
    // word, gives hidden and checked; OFF hidden and unchecked; INITON visible and checked;
    // INITOFF visible and unchecked.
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
    // Texts of one or two characters are ignored and the item keeps its caption.
    if (moduleText.length() > 2)
        MenuItem_AdvancedSerialExpansionModuleAccess->setText(moduleText);
    // 5.
    const QString title = Trimmed(QStringLiteral("TITLE"));
    const QString brand = Trimmed(QStringLiteral("BRAND"));
    const QString productString = Trimmed(QStringLiteral("BRANDSTR"));
    values.VersionTextVariant = ReadIniString(Application, QStringLiteral("VER_TEXT_VARIANT"), QString());
    // 6.
    const QString templates = Trimmed(QStringLiteral("TEMPLATES"));
    // A relative setting is taken from the program's folder and an absolute path stays as it is.
    // An empty one leaves the folder alone and hides the menu item below.
    if (!templates.isEmpty())
        values.TemplateFolder = QDir(values.ProgramFolder).filePath(templates);
    Menu_NewTemplate->setVisible(!templates.isEmpty());
    // 7.
    values.RegistryKeyOverride = Trimmed(QStringLiteral("REGISTRY_KEY"));
    // 8.
    const QString colourText = Trimmed(QStringLiteral("Color"));
    QColor colour;
    // A text that is not hexadecimal is passed over silently and the title keeps its colour.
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
    // A setting of 50 becomes 20 and 2 becomes 4. A text that is no number gives 6, as does a
    // missing key through the default text above.
    RecentProjectsMax = numeric ? qBound(RecentProjectsMin, recentMax, RecentProjectsLimit) : RecentProjectsDefault;
    // 11. Rescaling switches, from the extra window settings when present.
    const auto readSwitch = [](const TINIBase& file, const QString& key, bool current) {
        // The present state is handed over as the default, so a missing key leaves the switch as
        // it is.
        bool value = current;
        file.ReadIniBool(SettingsKeys::Win, key, current, value);
        return value;
    };
    TConfigDB_ETC* extra = ConfigDBETC();
    // The tests run in this order, so the file is opened only when it exists. If it cannot be
    // opened, the main settings file is read instead.
    const bool useExtra = extra && extra->FileExists() && extra->Open();
    const TINIBase& windowSettings = useExtra ? static_cast<const TINIBase&>(*extra) : *ConfigDB();
    SetFormBuxFixEnabled(readSwitch(windowSettings, QStringLiteral("FormBuxFix"), FormBuxFixEnabled()));
    SetFrameScaleEnabled(readSwitch(windowSettings, QStringLiteral("FrameScale"), FrameScaleEnabled()));
    // Closed only if it was opened here, and only after both switches are read, since
    // windowSettings still refers to it.
    if (useExtra)
        extra->Close();
    // 12. The icon beside the program.
    const QString iconBase = QDir(values.ProgramFolder).filePath(values.ProgramName);
    // Both spellings are tried for file systems that tell upper from lower case. The search ends
    // at the first file found, even when it holds no usable icon, and the window then keeps the
    // one it has.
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
    // The switches also decide what the menu offers; they default to on, so a settings file
    // without these keys hides none of the three items.
    MenuItem_LoadUnitAddress->setVisible(LoadUnitAddressSupport);
    MenuItem_ReadUserType->setVisible(LoadUnitProtocolSupport);
    MenuItem_AdvancedSerialExpansionModuleAccess->setVisible(Version1ProtocolSupport);
    return true;
}

void TTheMainForm::ReloadApplicationSettings()
{
    // A failed read has already shown its message, so the program ends without another one. On
    // success FormShow runs again to bring the window in line with the new values.
    if (!ReadApplicationSettings()) {
        EndProgram();
        return;
    }
    FormShow();
}

void TTheMainForm::EndProgram()
{
    // Set before the loop is asked to end, because that request does nothing when no loop is
    // running. The flag and the hidden window are then all that marks the end.
    FTerminated = true;
    hide();
    ExitProgramLoop(1);
}
