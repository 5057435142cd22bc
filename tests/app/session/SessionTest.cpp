// The program through a whole session as a user has it: the program's own
// application object, main window and event loop, real dialogs, message
// boxes and close events, driven step by step as a user would (no scripted
// modal driver, no scripted prompt). Legacy units on pseudo-terminals, N8
// units on telnet and FTP peers on 127.0.0.1.
#include "n8model/N8UnitTestSupport.h"
#include "session/CopiedFolder.h"
#include "session/SessionUser.h"

#include "app/AppServices.h"
#include "app/ProgressForm.h"
#include "app/SplashForm.h"
#include "app/TarvixProgram.h"
#include "app/TarvixStartup.h"
#include "app/dialogs/AboutBox.h"
#include "app/dialogs/NewProjectForm.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/legacy/AddressPickerForm.h"
#include "app/legacy/LegacyIODialogs.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/PageHost.h"
#include "app/r720/Mapping720RMTForm.h"
#include "app/rbx/FormRBXConfigure.h"
#include "common/PaintedControl.h"
#include "common/TestSupport.h"
#include "comms/N8TestSupport.h"
#include "devices/r720/Unit720RMR.h"
#include "devices/r720/Unit720RMT.h"
#include "foundation/core/Globals.h"
#include "foundation/core/Rescale.h"
#include "foundation/services/Seam.h"
#include "foundation/settings/ComPorts.h"
#include "foundation/settings/ConfigDBObject.h"
#include "gateways/fieldbus/AnybusConfig.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/mappings/Maps.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitsN8.h"
#include "peers/FtpPeer.h"
#include "peers/LegacyUnitSimulator.h"
#include "peers/ModuleSimulator.h"
#include "peers/N8TelnetPeer.h"
#include "peers/R720UnitSimulator.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/commslog/TheCommsForm.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/gateway/UserCfgAddForm.h"
#include "views/n8connect/UnitConnectForm.h"
#include "views/n8connect/UnitConnectionFrame.h"
#include "views/n8connect/UnitIODiagnosticsForm.h"
#include "views/n8connect/UnitLoadForm.h"
#include "views/profibus/ProfibusMasterPropertiesForm.h"
#include "views/profibus/ProfibusNetworkForm.h"
#include "views/tables/RowListModel.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>

#include <unistd.h>

#include <functional>
#include <map>
#include <optional>

namespace tarvix::test {
namespace {

constexpr int SimulatedPort = 64;

template <class T> bool IsA(QWidget& widget)
{
    return qobject_cast<T*>(&widget) != nullptr;
}

// Every file of the folder with a digest of its bytes.
std::map<QString, QByteArray> Digests(const QString& folder)
{
    std::map<QString, QByteArray> digests;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            digests[QDir(folder).relativeFilePath(path)] =
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return digests;
}

// Files and the folder itself without write permission (or with it again).
void SetFolderWritable(const QString& folder, bool writable)
{
    const QFileDevice::Permissions write = QFileDevice::WriteOwner | QFileDevice::WriteUser;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile::setPermissions(path, writable ? QFile::permissions(path) | write : QFile::permissions(path) & ~write);
    }
    QFile::setPermissions(folder, writable ? QFile::permissions(folder) | write : QFile::permissions(folder) & ~write);
}

// The row of the view whose text in the column is `text`; invalid when none.
QModelIndex RowOfText(const QAbstractItemView& view, const QString& text, int column = 0)
{
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (const QModelIndex index = model->index(row, column); index.data().toString() == text)
            return index;
    return {};
}

// A click (or a double click) on the row or cell of the view, as a user
// gives it.
void ClickIndex(QAbstractItemView& view, const QModelIndex& index, bool twice = false)
{
    if (!index.isValid())
        throw std::runtime_error("no such row in " + view.objectName().toStdString());
    view.scrollTo(index);
    const QPoint at = view.visualRect(index).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The second press of a double click comes as the double click.
    if (twice) {
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
}

// Chooses the unit type in the unit type dialog on top and confirms it.
void ChooseUnitType(TSessionUser& user, const QString& type)
{
    user.InDialog(QStringLiteral("Unit Type: ") + type, IsA<TTheUnitType_Form>, [type](QWidget& widget) {
        auto& form = static_cast<TTheUnitType_Form&>(widget);
        int index = form.UnitTypes_ComboBox->findText(type);
        if (index < 0)
            index = form.UnitTypes_ComboBox->findText(type, Qt::MatchStartsWith);
        if (index < 0)
            throw std::runtime_error("no unit type " + type.toStdString());
        form.UnitTypes_ComboBox->setCurrentIndex(index);
        TSessionUser::Press(form.OK_BitBtn);
    });
}

// Utilities > Serial Port Setup > the simulated unit's port, as the menu
// offers it.
void ChooseSimulatedPort(TTheMainForm& window)
{
    emit window.Utilities_Menu->aboutToShow();
    for (QAction* item : window.SerialPortSetup_Menu->actions())
        if (item->isVisible() && item->data().toInt() == SimulatedPort) {
            item->trigger();
            return;
        }
    ADD_FAILURE() << "no COM64 in Serial Port Setup";
}

class Session : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(Scratch.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.filePath(QStringLiteral("registry")));
        ResetProgramValues();
        ResetDpiScale();
        if (!CopiedProgramFolder().isEmpty()) {
            // Started as a program of a copied program folder: the copy's
            // own files, nothing of the build.
            InitSettingsFileNames(CopiedProgramFolder() + QStringLiteral("/Tarvix"));
        } else {
            InitSettingsFileNames(FDir.filePath(QStringLiteral("Tarvix")));
            // The program's folder as it ships: the settings file and the
            // driver libraries beside it.
            WriteFileBytes(FDir.filePath(QStringLiteral("Tarvix.cpf")),
                           ReadFileBytes((tarvix::test::TestBinDir() + QStringLiteral("/Tarvix.cpf"))));
            ASSERT_TRUE(QFile::link((tarvix::test::TestBinDir() + QStringLiteral("/Drivers")),
                                    FDir.filePath(QStringLiteral("Drivers"))));
            // The device description the stored Profibus master names,
            // installed.
            ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("GSD")));
            ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("gsd/si0380a7.gsd")),
                                    FDir.filePath(QStringLiteral("GSD/si0380a7.gsd"))));
        }
        Services.emplace();
        RegisterProgramServices(*Services);
    }
    void TearDown() override
    {
        Services.reset();
        FreeStartupForms();
        FreeAllConfigDBs();
        ResetProgramValues();
        ResetDpiScale();
    }

    // Starts the program, lets `script` give the user the steps, runs the
    // event loop until the program ends; answers its exit code. A test may
    // run the program again: each run has steps of its own.
    int Run(const std::function<void(TTheMainForm&)>& script)
    {
        TTarvixProgram program;
        if (!program.Start()) {
            ADD_FAILURE() << "the program did not start";
            return -1;
        }
        Window = program.MainForm();
        User.ClearSteps();
        script(*Window);
        User.Start();
        const int code = QApplication::exec();
        // The disk has room again before the program ends, whatever a
        // failed step left.
        FFull.reset();
        EXPECT_FALSE(User.Unfinished()) << "the program ended at \"" << User.StuckAt().toStdString()
                                        << "\"; steps seen:\n"
                                        << User.Log().join(u'\n').toStdString();
        Window = nullptr;
        program.Finish();
        return code;
    }

    // ---- Steps a user takes ----

    // Chooses the folder or file in the file dialog on top.
    void ChooseInFileDialog(const QString& path)
    {
        User.InDialog(QStringLiteral("file dialog: ") + path, IsA<QFileDialog>, [path](QWidget& widget) {
            auto& dialog = static_cast<QFileDialog&>(widget);
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name)
                name->setText(path);
            else
                dialog.selectFile(path);
            QMetaObject::invokeMethod(&dialog, "accept");
        });
    }

    // "&New Project" in `location`, named `name`.
    void NewProject(const QString& location, const QString& name)
    {
        User.Trigger(Window->NewProject_Menu);
        User.InDialog(QStringLiteral("New Project: browse"), IsA<TNewProject_Form>,
                      [](QWidget& form) { TSessionUser::Press(static_cast<TNewProject_Form&>(form).Location_BitBtn); });
        ChooseInFileDialog(location);
        User.InDialog(
            QStringLiteral("New Project: name, OK"),
            [](QWidget& form) { return IsA<TNewProject_Form>(form) && form.isEnabled(); },
            [name](QWidget& widget) {
                auto& form = static_cast<TNewProject_Form&>(widget);
                form.ProjectName_Edit->clear();
                QTest::keyClicks(form.ProjectName_Edit, name);
                TSessionUser::Press(form.OK_BitBtn);
            });
        User.Answer(QStringLiteral("Do you wish to create the new directory"), QStringLiteral("OK"));
    }

    // "&Open Project" on the folder; with `waitIdle` the steps after it
    // wait until the project is open and nothing is asked.
    void OpenProject(const QString& folder, bool waitIdle = true)
    {
        User.Trigger(Window->OpenProject_Menu);
        User.InDialog(QStringLiteral("Open Project: browse"), IsA<TNewProject_Form>,
                      [](QWidget& form) { TSessionUser::Press(static_cast<TNewProject_Form&>(form).Location_BitBtn); });
        ChooseInFileDialog(folder);
        User.InDialog(
            QStringLiteral("Open Project: OK"), [](QWidget& form) { return IsA<TNewProject_Form>(form); },
            [](QWidget& form) { TSessionUser::Press(static_cast<TNewProject_Form&>(form).OK_BitBtn); });
        if (waitIdle)
            User.WaitIdle(QStringLiteral("project open"));
    }

    // The tree node with the captions from the top, or an invalid index.
    QModelIndex Node(const QStringList& path) const
    {
        QTreeView* tree = Window->Tree->TreeView();
        QAbstractItemModel* model = tree->model();
        QModelIndex parent;
        for (const QString& caption : path) {
            QModelIndex found;
            for (int row = 0; row < model->rowCount(parent) && !found.isValid(); ++row) {
                const QModelIndex child = model->index(row, 0, parent);
                if (child.data().toString() == caption)
                    found = child;
            }
            if (!found.isValid())
                return {};
            parent = found;
        }
        return parent;
    }

    // The tree path of a unit of the stored projects' site, or of the
    // unit's child node.
    static QStringList UnitPath(const QString& unit, const QString& child = QString())
    {
        QStringList path{QStringLiteral("Waterworks"), QStringLiteral("Units"), unit};
        if (!child.isEmpty())
            path.append(child);
        return path;
    }

    // Clicks the tree node, as a user does.
    void SelectNode(const QStringList& path)
    {
        User.WaitIdle(QStringLiteral("idle before the node ") + path.join(u'/'));
        User.Then(
            QStringLiteral("click the node ") + path.join(u'/'), [this, path] { return Node(path).isValid(); },
            [this, path] {
                QTreeView* tree = Window->Tree->TreeView();
                const QModelIndex index = Node(path);
                for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
                    tree->expand(up);
                tree->scrollTo(index);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
            },
            [this] { return QStringLiteral("the tree: ") + TreeText(); });
    }

    // Clicks the node of the last unit of the type.
    void SelectLastUnitOfType(const QString& type)
    {
        User.WaitIdle(QStringLiteral("idle before the node of a ") + type);
        const auto node = [this, type]() -> QModelIndex {
            TUnits* units = Window->Session->Units();
            TUnit* found = nullptr;
            for (TUnit* unit : units ? units->Units() : QList<TUnit*>())
                if (unit->GetTypeName() == type)
                    found = unit;
            TTreeNode* tree = found ? Window->Tree->FindNodeOfUnit(found) : nullptr;
            return tree ? Window->Tree->TreeModel()->IndexOf(tree) : QModelIndex();
        };
        User.Then(
            QStringLiteral("click the node of the last ") + type, [node] { return node().isValid(); },
            [this, node] {
                QTreeView* tree = Window->Tree->TreeView();
                const QModelIndex index = node();
                for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
                    tree->expand(up);
                tree->scrollTo(index);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
            },
            [this] { return QStringLiteral("the tree: ") + TreeText(); });
    }

    // Every node's caption, indented by depth.
    QString TreeText() const
    {
        QStringList lines;
        QAbstractItemModel* model = Window->Tree->TreeView()->model();
        const std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex child = model->index(row, 0, parent);
                lines.append(QString(depth * 2, u' ') + child.data().toString());
                walk(child, depth + 1);
            }
        };
        walk(QModelIndex(), 0);
        return lines.join(QStringLiteral(" | "));
    }

    // A new project "Session" in `location` with a 240-2, written into the
    // simulated unit on COM64 with "Program Unit" and read back with "Load
    // into New".
    void ProgramAndLoadA240(TTheMainForm& window, const QString& location)
    {
        NewProject(location, QStringLiteral("Session"));
        User.WaitIdle(QStringLiteral("project made"));
        User.Check(QStringLiteral("the project is open"), [] { EXPECT_TRUE(ProgramValues().ProjectOpen); });
        // A 240-2, its address picked by the program.
        User.Trigger(window.UnitOptions_NewUnit);
        ChooseUnitType(User, QStringLiteral("240-2"));
        User.Answer(QStringLiteral("manually select the address"), QStringLiteral("No"));
        User.WaitIdle(QStringLiteral("the unit added, no question"));
        // The simulated unit's port, from Utilities > Serial Port Setup.
        User.WaitIdle(QStringLiteral("idle before the port"));
        User.Then(
            QStringLiteral("Serial Port Setup > COM64"), [] { return true; },
            [&window] { ChooseSimulatedPort(window); });
        SelectNode({QStringLiteral("Session"), QStringLiteral("Units"), QStringLiteral("240-2#1")});
        User.Click(QStringLiteral("Program Unit"), Control(QStringLiteral("ProgramUnit_BitBtn")));
        User.Answer(QStringLiteral("Write Configuration To Unit?"), QStringLiteral("Yes"));
        // A unit straight from the box holds other addresses than the project.
        User.Answer(QStringLiteral("addresses are not the same as those in the database"), QStringLiteral("OK"));
        User.Answer(QStringLiteral("Programming Complete"), QStringLiteral("OK"));
        User.WaitIdle(QStringLiteral("programmed, still running"));
        User.Trigger(window.UnitOptions_LoadNew);
        ChooseUnitType(User, QStringLiteral("240-2"));
        User.Answer(QStringLiteral("manually select the address"), QStringLiteral("No"));
        // The unit just programmed holds the first unit's address.
        User.Answer(QStringLiteral("Continue load anyway?"), QStringLiteral("Yes"));
        User.Answer(QStringLiteral("Loading Complete."), QStringLiteral("OK"));
        User.WaitIdle(QStringLiteral("loaded into a new unit, still running"));
        User.Check(QStringLiteral("two units"), [&window] {
            ASSERT_NE(window.Session->Units(), nullptr);
            ASSERT_EQ(window.Session->Units()->GetCount(), 2);
            // The unit read into a new one keeps the address it answers at,
            // loaded anyway beside the one it was read from, under its own
            // name.
            const QList<TUnit*> units = window.Session->Units()->Units();
            EXPECT_NE(units[0]->GetUnitName(), units[1]->GetUnitName());
            EXPECT_EQ(units[0]->GetAddress(), units[1]->GetAddress());
        });
    }

    // File > Exit answered at the backup question with `answer` (empty: no
    // question expected).
    void Exit(const QString& answer = QString())
    {
        User.Trigger(Window->Exit_Menu);
        if (!answer.isEmpty())
            User.Answer(QStringLiteral("Would like to save a backup copy of the current project"), answer);
    }
    // File > Exit; the backup question, should it come, answered No.
    void ExitDecliningBackup()
    {
        User.Trigger(Window->Exit_Menu);
        User.AnswerIfAsked(QStringLiteral("Would like to save a backup copy of the current project"),
                           QStringLiteral("No"));
    }

    // File > Exit as a user takes it: a click on "File" in the menu bar,
    // then on "Exit" in the menu that opens.
    void ExitFromTheMenu()
    {
        User.WaitIdle(QStringLiteral("idle before the File menu"));
        User.Then(
            QStringLiteral("click File in the menu bar"), [] { return true; },
            [this] {
                QMenuBar* bar = Window->menuBar();
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                                  bar->actionGeometry(Window->File_Menu->menuAction()).center());
            });
        User.Then(
            QStringLiteral("click Exit in the File menu"),
            [this] { return Window->File_Menu->isVisible() && Window->Exit_Menu->isEnabled(); },
            [this] {
                QTest::mouseClick(Window->File_Menu, Qt::LeftButton, Qt::NoModifier,
                                  Window->File_Menu->actionGeometry(Window->Exit_Menu).center());
            });
    }

    // Types the text over the shown edit of that name; Enter applies it.
    void TypeInto(const QString& name, const QString& text, bool apply)
    {
        User.Then(
            QStringLiteral("type \"") + text + QStringLiteral("\" into ") + name,
            [this, name] { return Control<QLineEdit>(name)() != nullptr; },
            [this, name, text, apply] {
                auto* edit = static_cast<QLineEdit*>(Control<QLineEdit>(name)());
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, text);
                if (apply)
                    QTest::keyClick(edit, Qt::Key_Return);
            });
    }

    // The project folder cannot be written from here on (for root, who
    // writes into read-only folders all the same, the disk is full); what it
    // holds now is noted.
    void LockFolder(const QString& folder)
    {
        User.Check(QStringLiteral("the folder made read-only: ") + folder, [this, folder] {
            SetFolderWritable(folder, false);
            if (::geteuid() == 0)
                FFull.emplace(0);
            FBefore = Digests(folder);
        });
    }
    // From here on no file can grow, as on a full disk (for any user); what
    // the folder holds now is noted.
    void FillDisk(const QString& folder)
    {
        User.Check(QStringLiteral("the disk full: ") + folder, [this, folder] {
            FFull.emplace(0);
            EXPECT_TRUE(FFull->Active());
            FBefore = Digests(folder);
        });
    }
    // Writable again; nothing in it changed meanwhile.
    void UnlockAndCompare(const QString& folder)
    {
        User.Check(QStringLiteral("the project files unchanged: ") + folder, [this, folder] {
            FFull.reset();
            EXPECT_EQ(Digests(folder), FBefore);
            SetFolderWritable(folder, true);
        });
    }

    // A button of the main window's current page or frame, found by name.
    template <class T = QWidget> std::function<QWidget*()> Control(const QString& name) const
    {
        return [this, name]() -> QWidget* {
            for (T* control : Window->findChildren<T*>(name))
                if (control->isVisible())
                    return control;
            return nullptr;
        };
    }
    // The mappings list of the legacy unit's page shown.
    QAbstractItemView* MappingsList() const
    {
        return static_cast<QAbstractItemView*>(Control<QAbstractItemView>(QStringLiteral("MappingConfig_ListView"))());
    }

    QTemporaryDir FDir;
    QTemporaryDir Scratch;
    std::optional<TServiceScope> Services;
    TSessionUser User;
    TTheMainForm* Window = nullptr;
    std::optional<TScopedFileSizeLimit> FFull;
    std::map<QString, QByteArray> FBefore;
};

// Without a project, every dialog and tool window closes back to the main
// window; only File > Exit ends the program, and asks nothing.
TEST_F(Session, DialogsAndToolWindowsCloseBackToTheMainWindowWithoutAProject)
{
    const int code = Run([this](TTheMainForm& window) {
        User.Trigger(window.HelpAbout_Menu);
        User.InDialog(QStringLiteral("About > OK"), IsA<TAboutBox>,
                      [](QWidget& box) { TSessionUser::ClickButton(box, QStringLiteral("OK")); });
        User.Trigger(window.NewProject_Menu);
        User.InDialog(QStringLiteral("New Project > Cancel"), IsA<TNewProject_Form>,
                      [](QWidget& form) { TSessionUser::Press(static_cast<TNewProject_Form&>(form).Cancel_BitBtn); });
        User.Trigger(window.OpenProject_Menu);
        User.InDialog(QStringLiteral("Open Project > Escape"), IsA<TNewProject_Form>,
                      [](QWidget& form) { QTest::keyClick(&form, Qt::Key_Escape); });
        // The serial I/O module tool: a window of its own, closed by its
        // File > Exit.
        User.Trigger(window.MenuItem_AdvancedSerialExpansionModuleAccess);
        User.Then(
            QStringLiteral("the module tool shows"),
            [] { return TheRBXConfigure_Form() && TheRBXConfigure_Form()->isVisible(); },
            [] {
                for (QAction* action : TheRBXConfigure_Form()->findChildren<QAction*>())
                    if (action->text().remove(u'&') == QStringLiteral("Exit")) {
                        action->trigger();
                        return;
                    }
                ADD_FAILURE() << "the module tool has no File > Exit";
            });
        User.Then(
            QStringLiteral("the module tool closed"),
            [] { return TheRBXConfigure_Form() && !TheRBXConfigure_Form()->isVisible(); }, nullptr);
        User.WaitIdle(QStringLiteral("still running"));
        Exit();
    });
    EXPECT_EQ(code, 0);
}

// A new user's road with a legacy unit: a project made, a 240-2 added,
// written into a simulated unit, read back into a new unit; the closing road
// cancelled once, then a backup written on the way out.
TEST_F(Session, ALegacyUnitIsAddedProgrammedAndLoadedAndTheProjectBackedUpOnExit)
{
    tarvix::peers::TLegacyUnitSimulator line;
    line.ActAs240Unit("240 02");
    tarvix::peers::TN8TelnetPeer telnet;
    tarvix::peers::TFtpPeer ftp;
    TN8Ports ports;
    ports.Telnet = telnet.Port();
    ports.Ftp = ftp.Port();
    ports.Timeouts = TestTimeouts();
    TScopedInstall<TN8Ports> peers(N8PortsSeam(), ports);
    RegisterComPort(SimulatedPort, QString::fromStdString(line.SlavePath()));
    const QString location = Scratch.filePath(QStringLiteral("projects"));
    ASSERT_TRUE(QDir().mkpath(location));
    const QString archive = Scratch.filePath(QStringLiteral("backup.zip"));
    const int code = Run([&](TTheMainForm& window) {
        ProgramAndLoadA240(window, location);
        // An N8 unit, its I/O diagnostics over telnet on 127.0.0.1.
        User.Trigger(window.UnitOptions_NewUnit);
        ChooseUnitType(User, QStringLiteral("N8"));
        User.Answer(QStringLiteral("manually select the address"), QStringLiteral("No"));
        User.WaitIdle(QStringLiteral("the N8 unit added, no question"));
        SelectLastUnitOfType(QStringLiteral("N8"));
        User.Check(QStringLiteral("the telnet peer acts as the N8 unit"), [&window, &telnet] {
            TUnit* n8 = nullptr;
            for (TUnit* unit : window.Session->Units()->Units())
                if (unit->GetTypeName() == QStringLiteral("N8"))
                    n8 = unit;
            ASSERT_NE(n8, nullptr);
            const std::string system = std::to_string(window.Session->Project()->GetSystemAddress());
            const std::string address = std::to_string(n8->GetAddress());
            telnet.UpdateScript([system, address](tarvix::peers::TN8PeerScript& script) {
                // The model every unit of the family expects.
                script.Config["N8Config.webpage.MODEL_NAME"] = "N8";
                script.Config["N8Config.Configuration.Version_minor"] = "1";
                script.Config["N8Config.KAVROProtocol.UnitAddress"] = address;
                script.Config["N8Config.KAVROProtocol.SystemAddress"] = system;
            });
        });
        User.Click(QStringLiteral("IO Diagnostics"), Control(QStringLiteral("Button_IODiagnostics")));
        User.InDialog(QStringLiteral("Connect to Unit: Ethernet 127.0.0.1, Connect"), IsA<TForm_ViewUnitConnect>,
                      [](QWidget& widget) {
                          auto& form = static_cast<TForm_ViewUnitConnect&>(widget);
                          TSessionUser::Press(form.FrameConnection->rbEthernet);
                          form.FrameConnection->ComboEthernetAddr->setEditText(QStringLiteral("127.0.0.1"));
                          TSessionUser::Press(form.BitBtn_OK);
                      });
        User.InDialog(
            QStringLiteral("I/O diagnostics > Done"),
            [](QWidget& form) {
                auto* diagnostics = qobject_cast<TForm_ViewUnitIODiagnostics*>(&form);
                return diagnostics && !diagnostics->Busy;
            },
            [](QWidget& form) { TSessionUser::Press(static_cast<TForm_ViewUnitIODiagnostics&>(form).BitBtn_Done); });
        User.WaitIdle(QStringLiteral("diagnostics done, still running"));
        // The closing road: Cancel keeps the program and the project.
        Exit(QStringLiteral("Cancel"));
        User.WaitIdle(QStringLiteral("the close cancelled"));
        User.Check(QStringLiteral("the project still open"), [] { EXPECT_TRUE(ProgramValues().ProjectOpen); });
        // Yes: the tables packed, the archive written where the user says.
        Exit(QStringLiteral("Yes"));
        User.Answer(QStringLiteral("Database Pack complete."), QStringLiteral("OK"));
        ChooseInFileDialog(archive);
        User.Answer(QStringLiteral("Backup Complete."), QStringLiteral("OK"));
    });
    UnregisterComPort(SimulatedPort);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(QFileInfo::exists(archive));
    EXPECT_GT(QFileInfo(archive).size(), 0);
}

// The recent projects the File menu offers, in menu order, as "caption |
// folder" (the hidden ones left out).
QStringList RecentMenu(const TTheMainForm& window)
{
    QStringList items;
    for (const QMenu* item : window.RecentProjectMenuItems.Items)
        if (item->menuAction()->isVisible())
            items.append(item->title() + QStringLiteral(" | ") + item->menuAction()->statusTip());
    return items;
}

// A project whose name is cleared on its page stays in the recent list under
// its folder's name, and the project opened before it stays too: the File
// menu offers both, the settings file holds both after the program ends, and
// the program started again offers both.
TEST_F(Session, AProjectNameClearedOnItsPageLeavesTheRecentListWhole)
{
    const QString first = Scratch.filePath(QStringLiteral("Waterworks"));
    const QString second = Scratch.filePath(QStringLiteral("Pumping"));
    for (const QString& folder : {first, second})
        ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), folder));
    const QStringList offered{
        RecentProjectCaption(QStringLiteral("Pumping"), second + u'/') + QStringLiteral(" | ") + second + u'/',
        RecentProjectCaption(QStringLiteral("Waterworks"), first + u'/') + QStringLiteral(" | ") + first + u'/'};
    int code = Run([&](TTheMainForm& window) {
        OpenProject(first);
        OpenProject(second);
        SelectNode({QStringLiteral("Waterworks")});
        User.Then(
            QStringLiteral("clear the project's name"),
            [this] { return Control<QLineEdit>(QStringLiteral("ProjectName_Edit"))() != nullptr; },
            [this] {
                auto* edit = static_cast<QLineEdit*>(Control<QLineEdit>(QStringLiteral("ProjectName_Edit"))());
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
            });
        User.WaitIdle(QStringLiteral("the name cleared"));
        User.Check(QStringLiteral("the File menu offers both projects"), [&window, &offered] {
            EXPECT_EQ(window.Session->Project()->GetName(), QString());
            EXPECT_EQ(RecentMenu(window), offered) << RecentMenu(window).join(u'\n').toStdString();
        });
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);

    // The settings file as the program left it.
    QDirIterator files(FDir.filePath(QStringLiteral("registry")), {QStringLiteral("*.conf")}, QDir::Files,
                       QDirIterator::Subdirectories);
    ASSERT_TRUE(files.hasNext());
    QSettings store(files.next(), QSettings::IniFormat);
    store.beginGroup(QStringLiteral("Projects"));
    EXPECT_EQ(store.childGroups(), (QStringList{QStringLiteral("Project0"), QStringLiteral("Project1")}));
    EXPECT_EQ(store.value(QStringLiteral("Project0/Location")).toString(), ProjectIniPathIn(second));
    EXPECT_EQ(store.value(QStringLiteral("Project0/Name")).toString(), QStringLiteral("Pumping"));
    EXPECT_EQ(store.value(QStringLiteral("Project1/Location")).toString(), ProjectIniPathIn(first));
    EXPECT_EQ(store.value(QStringLiteral("Project1/Name")).toString(), QStringLiteral("Waterworks"));

    code = Run([&](TTheMainForm& window) {
        User.WaitIdle(QStringLiteral("started again"));
        User.Check(QStringLiteral("the File menu offers both projects again"), [&window, &offered] {
            EXPECT_EQ(RecentMenu(window), offered) << RecentMenu(window).join(u'\n').toStdString();
        });
        Exit();
    });
    EXPECT_EQ(code, 0);
}

// The program folder copied elsewhere runs on its own files alone while the
// build folder is hidden: the copied program starts and maps the copy's
// Wirelane and nothing of the build; and, started as a program of the
// copied folder, this test once more programs a 240 and loads it back
// through the copy's driver libraries, which reach the port the program
// chose through the one Wirelane of the process.
TEST_F(Session, AProgramFolderCopiedElsewhereRunsOnItsOwnFiles)
{
    if (!CopiedProgramFolder().isEmpty()) {
        tarvix::peers::TLegacyUnitSimulator line;
        line.ActAs240Unit("240 02");
        RegisterComPort(SimulatedPort, QString::fromStdString(line.SlavePath()));
        const QString location = Scratch.filePath(QStringLiteral("projects"));
        ASSERT_TRUE(QDir().mkpath(location));
        const int code = Run([&](TTheMainForm& window) {
            ProgramAndLoadA240(window, location);
            ExitDecliningBackup();
        });
        UnregisterComPort(SimulatedPort);
        EXPECT_EQ(code, 0);
        const QString drivers = CopiedProgramFolder() + QStringLiteral("/Drivers/");
        const QStringList mapped = MappedFiles(QCoreApplication::applicationPid());
        EXPECT_TRUE(mapped.contains(drivers + QStringLiteral("Wirelane.dll"))) << mapped.join(u'\n').toStdString();
        for (const QString& file : mapped)
            EXPECT_TRUE(!file.contains(QStringLiteral("/Drivers/")) || file.startsWith(drivers)) << file.toStdString();
        return;
    }

    TCopiedProgramFolder copy;
    if (copy.Unavailable().startsWith(QStringLiteral("no user and mount namespace"))) {
        GTEST_SKIP() << copy.Unavailable().toStdString();
    }
    ASSERT_TRUE(copy.Unavailable().isEmpty()) << copy.Unavailable().toStdString();
    const QString drivers = copy.Bin() + QStringLiteral("/Drivers/");

    // The copied program: running, its Wirelane the copy's.
    QProcess program;
    copy.StartHidden(program, copy.Bin() + QStringLiteral("/Tarvix"), {});
    QStringList mapped;
    WaitUntil(
        [&] {
            mapped = MappedFiles(program.processId());
            return program.state() == QProcess::NotRunning || mapped.contains(drivers + QStringLiteral("Wirelane.dll"));
        },
        30000);
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(10000);
    ASSERT_TRUE(running) << "exit " << program.exitCode() << ": "
                         << QString::fromLocal8Bit(program.readAllStandardError()).toStdString();
    EXPECT_TRUE(mapped.contains(copy.Bin() + QStringLiteral("/Tarvix"))) << mapped.join(u'\n').toStdString();
    for (const QString& file : mapped) {
        EXPECT_TRUE(!file.contains(QStringLiteral("/Drivers/")) || file.startsWith(drivers)) << file.toStdString();
        EXPECT_FALSE(file.startsWith(copy.BuildFolder() + u'/')) << file.toStdString();
    }

    // This test as a program of the copied folder: the legacy road.
    QProcess road;
    road.setProcessChannelMode(QProcess::MergedChannels);
    const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    copy.StartHidden(road, copy.TestProgram(), {QStringLiteral("--gtest_filter=Session.") + name});
    const bool ended = WaitUntil([&road] { return road.state() == QProcess::NotRunning; }, 240000);
    if (!ended) {
        road.kill();
        road.waitForFinished(10000);
    }
    const QString output = QString::fromLocal8Bit(road.readAll());
    EXPECT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(road.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// An entry typed on a page and not yet applied: the closing road asks about
// it; Cancel drops it, and the backup question after it can still be
// cancelled.
TEST_F(Session, AnUnsavedEntryAskedAboutOnExitLeavesTheCloseCancellable)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), folder));
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        SelectNode(UnitPath(QStringLiteral("Pump House"), QStringLiteral("Debounce")));
        User.WaitIdle(QStringLiteral("the debounce page"));
        TypeInto(QStringLiteral("DebounceDigital_Edit"), QStringLiteral("7"), false);
        // The window's close button.
        User.Then(
            QStringLiteral("the window's close button"), [] { return true; },
            [&window] { window.windowHandle()->close(); });
        User.Answer(QStringLiteral("has not been saved"), QStringLiteral("Cancel"));
        User.Answer(QStringLiteral("Would like to save a backup copy of the current project"),
                    QStringLiteral("Cancel"));
        User.WaitIdle(QStringLiteral("the close cancelled"));
        User.Check(QStringLiteral("the project still open"), [] { EXPECT_TRUE(ProgramValues().ProjectOpen); });
        Exit(QStringLiteral("No"));
    });
    EXPECT_EQ(code, 0);
}

// An error that leaves a dialog's handler is shown and the program goes on;
// with a project folder that cannot be written, nothing in it changes.
TEST_F(Session, AnErrorInADialogIsShownAndTheProgramGoesOn)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), folder));
    QString savingError;
    const QString n8 = Scratch.filePath(QStringLiteral("n8"));
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        LockFolder(folder);
        SelectNode(UnitPath(QStringLiteral("Pump House"), QStringLiteral("Sensitivities")));
        User.WaitIdle(QStringLiteral("the sensitivities page"));
        User.Then(
            QStringLiteral("select Solar Volts"),
            [this] { return Control<QAbstractItemView>(QStringLiteral("Sens_ListView"))() != nullptr; },
            [this] {
                auto* list =
                    static_cast<QAbstractItemView*>(Control<QAbstractItemView>(QStringLiteral("Sens_ListView"))());
                QAbstractItemModel* model = list->model();
                for (int row = 0; row < model->rowCount(); ++row) {
                    const QModelIndex index = model->index(row, 0);
                    if (index.data().toString().contains(QStringLiteral("Solar"))) {
                        list->scrollTo(index);
                        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                          list->visualRect(index).center());
                        return;
                    }
                }
                ADD_FAILURE() << "no Solar row";
            });
        User.Click(QStringLiteral("Edit Sensitivity"), Control(QStringLiteral("EditSens_BitBtn")));
        User.InDialog(
            QStringLiteral("Sensitivity > OK"),
            [](QWidget& form) { return form.objectName() == QStringLiteral("TheSensConfig_Form"); },
            [](QWidget& form) { TSessionUser::ClickButton(form, QStringLiteral("OK")); });
        // An error of the edit ends its command: the dialog closes, the
        // project is put back as its files hold it, and the error is told
        // once.
        User.Answer(QStringLiteral("Invalid IO Type for this form"), QStringLiteral("OK"));
        User.WaitIdle(QStringLiteral("still running after the error"));
        UnlockAndCompare(folder);
        // An N8 unit's Ethernet page saves the project as a setting changes.
        User.Check(QStringLiteral("an N8 project, read-only"),
                   [&] { ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/n8")), n8)); });
        OpenProject(n8);
        LockFolder(n8);
        // A new name typed on the unit's page and applied with Enter.
        SelectNode({QStringLiteral("Irrigation"), QStringLiteral("Units"), QStringLiteral("North Field")});
        User.WaitIdle(QStringLiteral("the unit's page"));
        TypeInto(QStringLiteral("Edit_UnitName"), QStringLiteral("South Field"), true);
        User.TakeError(QStringLiteral("the save's error shown"), savingError);
        User.WaitIdle(QStringLiteral("still running after the failed save"));
        UnlockAndCompare(n8);
        Exit(QStringLiteral("No"));
        (void)window;
    });
    FFull.reset();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(savingError.isEmpty());
}

// An N8 broadcast group retyped as a 240-1 from the tree's menu: one unit
// at its address afterwards, the project opened again with the new unit
// selected, and an N8 page's "Delete Unit" on the unit it shows.
TEST_F(Session, AnN8UnitRetypedThenTheProjectReopenedAndAnotherN8UnitDeleted)
{
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/n8")), folder));
    const QStringList units = {QStringLiteral("Irrigation"), QStringLiteral("Units")};
    const auto captions = [this, units] {
        QStringList names;
        const QModelIndex parent = Node(units);
        for (int row = 0; parent.isValid() && row < parent.model()->rowCount(parent); ++row)
            names.append(parent.model()->index(row, 0, parent).data().toString());
        return names;
    };
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        SelectNode(units + QStringList{QStringLiteral("All Valves")});
        User.Trigger(window.Tree->CopyTo_MenuItem);
        ChooseUnitType(User, QStringLiteral("240-1"));
        User.Answer(QStringLiteral("manually select the address"), QStringLiteral("No"));
        User.WaitIdle(QStringLiteral("retyped"));
        User.Check(QStringLiteral("one All Valves, the 240-1 at 7"), [&] {
            QStringList shown = captions();
            shown.sort();
            EXPECT_EQ(shown, (QStringList{QStringLiteral("All Valves"), QStringLiteral("Mesh Relay"),
                                          QStringLiteral("North Field")}));
            TUnit* unit = window.Tree->SelectedUnit();
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->GetStoredTypeName(), QStringLiteral("240-1"));
            EXPECT_EQ(unit->GetAddressText(), QStringLiteral("7"));
        });
        // Open Project with the new unit still selected.
        OpenProject(folder);
        User.Check(QStringLiteral("reopened: the same three units"), [&] {
            EXPECT_EQ(captions(), (QStringList{QStringLiteral("All Valves"), QStringLiteral("Mesh Relay"),
                                               QStringLiteral("North Field")}));
            EXPECT_EQ(window.Session->Units()->GetCount(), 3);
        });
        SelectNode(units + QStringList{QStringLiteral("Mesh Relay")});
        User.Click(QStringLiteral("Delete Unit"), Control(QStringLiteral("Button_DeleteUnit")));
        User.Answer(QStringLiteral("Are you sure you want to delete unit 'Mesh Relay'"), QStringLiteral("Yes"));
        User.WaitIdle(QStringLiteral("deleted, still running"));
        User.Check(QStringLiteral("Mesh Relay gone"), [&] {
            EXPECT_EQ(captions(), (QStringList{QStringLiteral("All Valves"), QStringLiteral("North Field")}));
        });
        Exit(QStringLiteral("No"));
    });
    EXPECT_EQ(code, 0);
}

// Close Project with a child node of an N8 unit selected (its "IO" page
// shown): from the navigator's menu on the unit, from File > Open Project of
// the same project and from the menu on the child node itself, each time
// opened again ("Re-Open Previous Project" after the menu's close). The
// program goes on each time, no page of the closed project is left, and the
// unit's IO mapping is there again (the sanitizer build runs this one too).
TEST_F(Session, ClosingTheProjectWithAnN8ChildNodeSelectedAndOpeningItAgain)
{
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/n8")), folder));
    const QStringList north = {QStringLiteral("Irrigation"), QStringLiteral("Units"), QStringLiteral("North Field")};
    const QStringList io = north + QStringList{QStringLiteral("IO")};
    const auto ioMappings = [this] {
        TUnits* units = Window->Session->Units();
        auto* unit = units ? dynamic_cast<TUnitN8*>(units->FindByName(QStringLiteral("North Field"))) : nullptr;
        return unit ? unit->GetMappings()->GetLegacyWrite()->GetCount() : -1;
    };
    // The pages the navigator shows; none once the project is closed.
    const auto pages = [this] { return Window->Tree->Navigator()->Host()->findChildren<TFrame_View*>().size(); };
    const int code = Run([&](TTheMainForm& window) {
        // The right button on the node, then "Close Project" in the
        // navigator's menu; the backup declined.
        const auto closeFromMenuOn = [&](const QStringList& path) {
            User.WaitIdle(QStringLiteral("idle before the menu on ") + path.join(u'/'));
            User.Then(
                QStringLiteral("right click on ") + path.join(u'/'), [this, path] { return Node(path).isValid(); },
                [this, path] {
                    QTreeView* tree = Window->Tree->TreeView();
                    const QModelIndex index = Node(path);
                    tree->scrollTo(index);
                    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier,
                                      tree->visualRect(index).center());
                });
            User.Then(
                QStringLiteral("Close Project in the menu"),
                [this] {
                    QMenu* menu = Window->Tree->Navigator()->PopupMenu;
                    return menu->isVisible() && Window->Tree->Navigator()->pum_CloseProject->isVisible();
                },
                [this] {
                    QMenu* menu = Window->Tree->Navigator()->PopupMenu;
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                      menu->actionGeometry(Window->Tree->Navigator()->pum_CloseProject).center());
                });
            User.Answer(QStringLiteral("Would like to save a backup copy of the current project"),
                        QStringLiteral("No"));
            User.WaitIdle(QStringLiteral("closed, still running"));
            User.Check(QStringLiteral("no project, no page of it"), [&] {
                EXPECT_EQ(window.Session->Project(), nullptr);
                EXPECT_FALSE(ProgramValues().ProjectOpen);
                EXPECT_EQ(pages(), 0);
            });
        };
        const auto reopened = [&](const QString& how) {
            User.WaitIdle(QStringLiteral("opened again: ") + how);
            User.Check(QStringLiteral("the IO mapping is there: ") + how, [&] {
                EXPECT_TRUE(ProgramValues().ProjectOpen);
                EXPECT_EQ(ioMappings(), 1);
                window.Session->Project()->SetBackedUp(false);
            });
        };

        OpenProject(folder);
        User.Check(QStringLiteral("an IO mapping of North Field to itself"), [&] {
            TUnits* units = window.Session->Units();
            auto* unit = dynamic_cast<TUnitN8*>(units->FindByName(QStringLiteral("North Field")));
            ASSERT_NE(unit, nullptr);
            // Made as the mapping dialog makes it: inside a command.
            TMappingV1Write* made = nullptr;
            RunProjectChange(window.Session->Project(), [&] {
                made = AddValveRunToItself(*unit);
                return made != nullptr;
            });
            ASSERT_NE(made, nullptr);
            window.Session->Project()->SetBackedUp(false);
        });
        SelectNode(north);
        SelectNode(io);
        closeFromMenuOn(north);
        User.Click(QStringLiteral("Re-Open Previous Project"), [&window] { return window.OpenPreviousProject_BitBtn; });
        reopened(QStringLiteral("Re-Open Previous Project"));

        // File > Open Project closes the project first.
        SelectNode(north);
        SelectNode(io);
        OpenProject(folder);
        reopened(QStringLiteral("Open Project"));

        SelectNode(io);
        closeFromMenuOn(io);
        User.Click(QStringLiteral("Re-Open Previous Project"), [&window] { return window.OpenPreviousProject_BitBtn; });
        reopened(QStringLiteral("Re-Open Previous Project, second time"));
        Exit(QStringLiteral("No"));
    });
    EXPECT_EQ(code, 0);
}

// Copy Unit from the tree's menu on a unit whose copy's name sorts first:
// the unit copied is selected again with its page; the gateway's Mappings
// node, shown before (which added "UnKnown Mappings"), shows its own page
// after the copy, and the link node is still there.
TEST_F(Session, ACopiedUnitIsSelectedAgainAndTheGatewaysMappingsShowTheirOwnPage)
{
    const QString folder = Scratch.filePath(QStringLiteral("linking"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/linking")), folder));
    const QStringList units = {QStringLiteral("Waterworks"), QStringLiteral("Units")};
    const QStringList gatewayMappings = units + QStringList{QStringLiteral("Control Room"), QStringLiteral("Mappings")};
    const auto shownPath = [this] {
        QStringList path;
        const QModelIndex current = Window->Tree->TreeView()->currentIndex();
        for (QModelIndex at = current; at.isValid(); at = at.parent())
            path.prepend(at.data().toString());
        return path;
    };
    const auto pageShowsSelection = [this] {
        TPage* page = Window->Pages->CurrentPage();
        return page && page->Node() && page->Node() == Window->Tree->Selected() &&
               Window->Tree->TreeModel()->IndexOf(page->Node()) == Window->Tree->TreeView()->currentIndex();
    };
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        SelectNode(gatewayMappings);
        User.Answer(QStringLiteral("has mappings to it from unknown source inputs"), QStringLiteral("OK"));
        SelectNode(units + QStringList{QStringLiteral("Pump House")});
        User.Trigger(window.Tree->Context_Copy);
        User.Answer(QStringLiteral("manually select the address"), QStringLiteral("No"));
        User.WaitIdle(QStringLiteral("copied"));
        User.Check(QStringLiteral("the copy sorted first, Pump House selected with its page"), [&] {
            const QModelIndex unitsNode = Node(units);
            ASSERT_TRUE(unitsNode.isValid());
            EXPECT_TRUE(
                unitsNode.model()->index(0, 0, unitsNode).data().toString().startsWith(QStringLiteral("240-2#")));
            EXPECT_EQ(shownPath(), units + QStringList{QStringLiteral("Pump House")});
            EXPECT_TRUE(pageShowsSelection());
            EXPECT_EQ(window.Pages->CurrentKind(), NodeKinds::Unit);
        });
        SelectNode(gatewayMappings);
        User.WaitIdle(QStringLiteral("the gateway's mappings shown"));
        User.Check(QStringLiteral("the gateway's Mappings page, the link node still there"), [&] {
            EXPECT_EQ(shownPath(), gatewayMappings);
            EXPECT_TRUE(pageShowsSelection());
            EXPECT_EQ(window.Pages->CurrentKind(), NodeKinds::Mappings);
            EXPECT_TRUE(Node(units + QStringList{QStringLiteral("Control Room"), QStringLiteral("UnKnown Mappings")})
                            .isValid());
        });
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);
}

// The 720R-MT of the stored project written into a simulated unit from its
// page: the program sequence resets the unit itself, so the write ends
// without a message (other units ask to be powered down).
TEST_F(Session, A720RMTWrittenFromItsPageEndsWithoutAMessage)
{
    tarvix::peers::TR720UnitSimulator line("T720R-MT");
    RegisterComPort(SimulatedPort, QString::fromStdString(line.SlavePath()));
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), folder));
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        User.Then(
            QStringLiteral("the unit holds the project's addresses; Serial Port Setup > COM64"), [] { return true; },
            [&window, &line] {
                const TUnit* reservoir =
                    dynamic_cast<TUnit*>(window.Session->Units()->FindByName(QStringLiteral("Reservoir")));
                ASSERT_NE(reservoir, nullptr);
                line.SetWord(74, quint16(window.Session->Project()->GetSystemAddress()));
                line.SetByte(76, quint8(reservoir->GetLowestAddress()));
                line.SetByte(927,
                             quint8(reservoir->GetSecondaryAddress() < 0 ? 255 : reservoir->GetSecondaryAddress()));
                ChooseSimulatedPort(window);
            });
        SelectNode(UnitPath(QStringLiteral("Reservoir")));
        User.Click(QStringLiteral("Program Unit"), Control(QStringLiteral("ProgramUnit_BitBtn")));
        User.Answer(QStringLiteral("Write Configuration To Unit?"), QStringLiteral("Yes"));
        User.WaitIdle(QStringLiteral("written, no message"));
        User.Check(QStringLiteral("the unit took the configuration and was reset"), [&line] {
            EXPECT_EQ(line.Byte(64), 62);
            EXPECT_GE(line.Resets(), 1);
        });
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);
}

// A mapping of the 720R-MT into a 720R-MR, both as a user makes them: the
// 720R-MR added with an address picked by hand, the mapping made in the
// mapping dialog with an output chosen in its Destination IO list. Apply
// takes it without a message; after the program ends and starts again, the
// project holds the output's address as the destination register and the
// page lists the mapping.
TEST_F(Session, A720RMTMappingIntoA720RMRKeepsTheChosenOutputAfterTheProgramEnds)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), folder));
    const QStringList mappings = UnitPath(QStringLiteral("Reservoir"), QStringLiteral("Mappings"));
    const auto unitOfType = [this](const QString& type) -> TUnit* {
        TUnit* found = nullptr;
        for (TUnit* unit : Window->Session->Units()->Units())
            if (unit->GetTypeName() == type)
                found = unit;
        return found;
    };
    const auto table = [this]() -> TFrame_720RMTMappingsTable* {
        for (auto* frame : Window->findChildren<TFrame_720RMTMappingsTable*>())
            if (frame->isVisible())
                return frame;
        return nullptr;
    };
    QString outputs;
    QString outputsID;
    int output = -1;
    int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        User.Trigger(window.UnitOptions_NewUnit);
        ChooseUnitType(User, QStringLiteral("720R-MR"));
        User.Answer(QStringLiteral("manually select the address"), QStringLiteral("Yes"));
        User.InDialog(QStringLiteral("Address Picker: 21, OK"), IsA<TAddressPicker_Form>, [](QWidget& widget) {
            auto& picker = static_cast<TAddressPicker_Form&>(widget);
            ClickIndex(*picker.Address_ListView, RowOfText(*picker.Address_ListView, QStringLiteral("21")));
            if (!picker.OK_BitBtn->isEnabled())
                throw std::runtime_error("21 refused: " + picker.Memo_Error->toPlainText().toStdString());
            TSessionUser::Press(picker.OK_BitBtn);
        });
        User.WaitIdle(QStringLiteral("the 720R-MR added"));
        User.Check(QStringLiteral("the 720R-MR at 21"), [&] {
            auto* unit = dynamic_cast<TUnit720RMR*>(unitOfType(QStringLiteral("720R-MR")));
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->GetLowestAddress(), 21);
            outputs = unit->GetUnitName();
            outputsID = unit->GetUnitID();
            output = unit->GetDigitalOutput(2)->GetAddress();
        });
        SelectNode(mappings);
        User.Click(QStringLiteral("New Mapping"), Control(QStringLiteral("BitBtn_New")));
        User.InDialog(QStringLiteral("Mapping: Digital Input 1 to the 720R-MR's Digital Output 2, Apply"),
                      IsA<TForm_720RMTMapping>, [&](QWidget& widget) {
                          auto& form = static_cast<TForm_720RMTMapping&>(widget);
                          QTest::keyClicks(form.Edit_MappingName, QStringLiteral("Alarm"));
                          ClickIndex(*form.ListView_OrigIO,
                                     RowOfText(*form.ListView_OrigIO, QStringLiteral("Digital Input 1")), true);
                          ClickIndex(*form.ListView_DestUnit, RowOfText(*form.ListView_DestUnit, outputs));
                          ClickIndex(*form.ListView_DestIO,
                                     RowOfText(*form.ListView_DestIO, QStringLiteral("Digital Output 2")));
                          EXPECT_EQ(form.ListView_SelectedInputs->topLevelItemCount(), 1);
                          EXPECT_EQ(form.Edit_DestIO->text(), QStringLiteral("Digital Output 2"));
                          TSessionUser::Press(form.OK_BitBtn);
                      });
        User.Then(
            QStringLiteral("the mapping dialog closed without a message"), [] { return !TSessionUser::TopModal(); },
            nullptr);
        User.WaitIdle(QStringLiteral("the mapping made"));
        User.Check(QStringLiteral("the page lists the mapping"), [&] {
            ASSERT_NE(table(), nullptr);
            TRowListModel* rows = table()->Model();
            ASSERT_EQ(rows->Count(), 1);
            EXPECT_EQ(rows->SubItem(0, 0), QStringLiteral("Alarm"));
            EXPECT_EQ(rows->SubItem(0, 1), outputs);
        });
        Exit(QStringLiteral("No"));
    });
    EXPECT_EQ(code, 0);
    // An address apart from a register left at 0.
    ASSERT_GT(output, 0);

    // The program started again on the same folder.
    code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        SelectNode(mappings);
        User.WaitIdle(QStringLiteral("the mappings page"));
        User.Check(QStringLiteral("the mapping stored with the output's address, and listed"), [&] {
            auto* source = dynamic_cast<TUnit720RMT*>(window.Session->Units()->FindByName(QStringLiteral("Reservoir")));
            ASSERT_NE(source, nullptr);
            const TBlockMaps720RMT& image = *source->GetBlockMaps();
            ASSERT_EQ(image.GetCount(), 1);
            const TBlockMapEntry720RMT& entry = *image.Entry(0);
            EXPECT_EQ(entry.GetName(), QStringLiteral("Alarm"));
            EXPECT_EQ(entry.GetSourceCount(), 1);
            EXPECT_EQ(entry.GetDestinationRef(), outputsID);
            EXPECT_EQ(entry.GetDestinationRegister(), output);
            ASSERT_NE(table(), nullptr);
            ASSERT_EQ(table()->Model()->Count(), 1);
            EXPECT_EQ(table()->Model()->SubItem(0, 0), QStringLiteral("Alarm"));
            EXPECT_EQ(table()->Model()->SubItem(0, 1), outputs);
        });
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);
}

// The records of a record file, in file order, and Project.ini without the
// lines of the stamp an open writes.
QStringList FileRecords(const QByteArray& bytes)
{
    QStringList records;
    for (qsizetype at = 0; at + 8 <= bytes.size();) {
        const qsizetype length = (qsizetype(quint8(bytes[at + 4])) << 24) | (qsizetype(quint8(bytes[at + 5])) << 16) |
                                 (qsizetype(quint8(bytes[at + 6])) << 8) | qsizetype(quint8(bytes[at + 7]));
        records.append(QString::fromLatin1(bytes.mid(at, 8 + length).toHex()));
        at += 8 + length;
    }
    return records;
}

QByteArrayList UnstampedLines(const QByteArray& ini)
{
    QByteArrayList lines;
    for (const QByteArray& line : ini.split('\n'))
        if (!line.startsWith("VERSION=") && !line.startsWith("BUILD=") && !line.startsWith("APPLICATION_NAME=") &&
            !line.startsWith("LAST_OPENED="))
            lines.append(line);
    return lines;
}

// A gateway project opened and left without a change, twice (opening
// another project closes it): its record files keep their records, and the
// second time round no file changes but the stamp of Project.ini.
TEST_F(Session, AGatewayProjectOpenedAndLeftUnchangedKeepsItsFiles)
{
    const QString gateway = Scratch.filePath(QStringLiteral("gateway"));
    const QString n8 = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/gateway")), gateway));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/n8")), n8));
    const QStringList names = QDir(gateway).entryList(QDir::Files | QDir::Hidden);
    const auto read = [gateway](const QString& name) { return ReadFileBytes(QDir(gateway).filePath(name)); };
    std::map<QString, QByteArray> stored;
    for (const QString& name : names)
        stored[name] = read(name);
    std::map<QString, QByteArray> once;
    const int code = Run([&](TTheMainForm&) {
        OpenProject(gateway);
        OpenProject(n8);
        User.Check(QStringLiteral("the gateway project's files after its first close"), [&] {
            EXPECT_EQ(QDir(gateway).entryList(QDir::Files | QDir::Hidden), names);
            for (const QString& name : names) {
                SCOPED_TRACE(name.toStdString());
                once[name] = read(name);
                if (name == QLatin1String("Project.ini")) {
                    EXPECT_EQ(UnstampedLines(once[name]), UnstampedLines(stored[name]));
                } else if (name.endsWith(QLatin1String(".bin"))) {
                    QStringList now = FileRecords(once[name]);
                    QStringList before = FileRecords(stored[name]);
                    now.sort();
                    before.sort();
                    EXPECT_EQ(now, before);
                } else {
                    EXPECT_TRUE(once[name] == stored[name]);
                }
            }
        });
        OpenProject(gateway);
        OpenProject(n8);
        User.Check(QStringLiteral("the gateway project's files after its second close"), [&] {
            for (const QString& name : names) {
                SCOPED_TRACE(name.toStdString());
                if (name == QLatin1String("Project.ini"))
                    EXPECT_EQ(UnstampedLines(read(name)), UnstampedLines(once[name]));
                else
                    EXPECT_TRUE(read(name) == once[name]);
            }
        });
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);
}

// The Profibus slave's entry editor with its I/O Location picker, as a user
// has them: three single bits at a byte, then one bit picked by a click on
// the byte before and Right. Each time the field shows on screen, as soon as
// the picker is gone, the location the picker's description named; the
// entry keeps that location and the bit the picker settled on after the
// program ends and starts again.
TEST_F(Session, AFieldbusLocationPickedWithAKeyIsShownAndKeptAsThePickerDescribedIt)
{
    const QString folder = Scratch.filePath(QStringLiteral("gateway"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/gateway")), folder));
    const QStringList unit = {QStringLiteral("Plant Gateways"), QStringLiteral("Units"),
                              QStringLiteral("Profibus Slave")};
    const auto image = [this]() -> TUserConfig* {
        TUnit* slave = dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(QStringLiteral("Profibus Slave")));
        TMaps240c* maps = slave ? TMaps240c::Of(slave) : nullptr;
        return maps ? maps->GetGatewayImage() : nullptr;
    };
    const auto record = [&image](int index) {
        auto* entry = image() ? dynamic_cast<TAnybusConfigEntry*>(image()->GetEntry(index)) : nullptr;
        return entry ? entry->Record() : TAnybusRecord();
    };
    int first = -1;
    QStringList described;
    QStringList shown;
    // "New Serial Mapping": a Write of `count` single bits, the location
    // picked by a click on the cell and then the key (none: 0).
    const auto addBits = [&](int count, int row, int column, int key) {
        User.Click(QStringLiteral("New Serial Mapping"), Control(QStringLiteral("AddSerialMapping_BitBtn")));
        User.InDialog(QStringLiteral("entry: Write, %1 single bits, I/O Location ...").arg(count),
                      IsA<TUserCfgAdd_Form>, [count](QWidget& widget) {
                          auto& form = static_cast<TUserCfgAdd_Form&>(widget);
                          form.ABCommand()->setCurrentIndex(1);
                          for (QRadioButton* mode : form.findChildren<QRadioButton*>())
                              if (mode->text() == QStringLiteral("Single Bit Mode"))
                                  QTest::mouseClick(mode, Qt::LeftButton, Qt::NoModifier,
                                                    QPoint(6, mode->height() / 2));
                          QSpinBox* spin = form.ABIOCount();
                          spin->setFocus();
                          spin->selectAll();
                          QTest::keyClicks(spin, QString::number(count));
                          TSessionUser::Press(form.findChild<QPushButton*>(QStringLiteral("AB_DPRAM_SB")));
                      });
        User.InDialog(QStringLiteral("I/O Location: cell %1, %2, then a key, OK").arg(row).arg(column),
                      IsA<TImageLcn_Form>, [&, row, column, key](QWidget& widget) {
                          auto& picker = static_cast<TImageLcn_Form&>(widget);
                          QTableWidget* grid = picker.Grid();
                          ClickIndex(*grid, grid->model()->index(row, column));
                          if (key)
                              QTest::keyClick(grid, Qt::Key(key));
                          described.append(picker.DescriptionText());
                          TSessionUser::Press(picker.OKButton());
                      });
        User.Then(
            QStringLiteral("the I/O Location field shown as it is; Apply"),
            [] {
                auto* form = qobject_cast<TUserCfgAdd_Form*>(TSessionUser::TopModal());
                return form && PaintedAsItIs(form->ABLocation());
            },
            [&] {
                auto& form = *qobject_cast<TUserCfgAdd_Form*>(TSessionUser::TopModal());
                shown.append(form.ABLocation()->text());
                TSessionUser::ClickButton(form, QStringLiteral("Apply"));
            },
            [] {
                auto* form = qobject_cast<TUserCfgAdd_Form*>(TSessionUser::TopModal());
                return form ? QStringLiteral("the field holds ") + form->ABLocation()->text() : QString();
            });
        User.WaitIdle(QStringLiteral("the entry applied"));
    };
    int code = Run([&](TTheMainForm&) {
        OpenProject(folder);
        SelectNode(unit + QStringList{QStringLiteral("Fieldbus Config")});
        User.WaitIdle(QStringLiteral("the configuration page"));
        User.Check(QStringLiteral("the entries before"), [&] {
            ASSERT_NE(image(), nullptr);
            first = image()->GetCount();
        });
        // Location 42 is cell (4, 1) of the first page.
        addBits(3, 4, 1, 0);
        addBits(1, 4, 0, Qt::Key_Right);
        Exit(QStringLiteral("No"));
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(described.size(), 2);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(described[0], QStringLiteral("Current Selection = BYTE Location 42, Bit 0 to BYTE Location 42, Bit 2"));
    EXPECT_EQ(described[1], QStringLiteral("Current Selection = BYTE Location 42, Bit 3"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("42"), QStringLiteral("42")}));
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("Location (\\d+), Bit (\\d+)$")).match(described[1]);
    ASSERT_TRUE(named.hasMatch());

    // The program started again on the same folder.
    code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        SelectNode(unit + QStringList{QStringLiteral("Fieldbus Config")});
        User.WaitIdle(QStringLiteral("the configuration page"));
        User.Check(QStringLiteral("the entries kept where the picker said, and listed"), [&] {
            ASSERT_NE(image(), nullptr);
            ASSERT_EQ(image()->GetCount(), first + 2);
            EXPECT_EQ(record(first).Offset(), 41);
            EXPECT_EQ(record(first).FillPosition(), 0);
            EXPECT_EQ(record(first + 1).Offset() + 1, named.captured(1).toInt());
            EXPECT_EQ(record(first + 1).FillPosition(), named.captured(2).toInt());
            auto* page = qobject_cast<TConfigImagePage*>(window.Pages->CurrentPage());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->ListModel()->SubItem(first + 1, 1), named.captured(1));
            EXPECT_EQ(page->ListModel()->SubItem(first + 1, 4), named.captured(2));
        });
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);
}

// The N8 road as a user has it: "Load into New" reads an N8 unit from the
// telnet and FTP peers into a new unit that the project keeps, and the mesh
// unit's "Program Unit" window saves its configuration to a file.
TEST_F(Session, AnN8IsLoadedIntoANewUnitAndAMeshUnitIsSavedToAFile)
{
    tarvix::peers::TN8TelnetPeer telnet;
    tarvix::peers::TFtpPeer ftp;
    TN8Ports ports;
    ports.Telnet = telnet.Port();
    ports.Ftp = ftp.Port();
    ports.Timeouts = TestTimeouts();
    TScopedInstall<TN8Ports> peers(N8PortsSeam(), ports);
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/n8")), folder));
    const QString file = Scratch.filePath(QStringLiteral("mesh.xml"));
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        // The connected unit: "Station & <North>" at 12 with location
        // "Pump house 2", in the project's system.
        User.Check(QStringLiteral("the peers act as an N8 unit"), [&window, &telnet, &ftp] {
            const QString system = QString::number(window.Session->Project()->GetSystemAddress());
            QString text = QString::fromUtf8(ReadFileBytes(FixturePath(QStringLiteral("n8model/CompleteN8.xml"))));
            const QString item = QStringLiteral("<item name=\"SystemAddress\">\n      <val>%1</val>");
            ASSERT_TRUE(text.contains(item.arg(12)));
            text.replace(item.arg(12), item.arg(system));
            ftp.WriteFile("/mnt/fat/config.conf", text.toStdString());
            telnet.UpdateScript([system](tarvix::peers::TN8PeerScript& script) {
                script.Config["N8Config.webpage.MODEL_NAME"] = "N8";
                script.Config["N8Config.Configuration.Version_minor"] = "1";
                script.Config["N8Config.KAVROProtocol.UnitAddress"] = "12";
                script.Config["N8Config.KAVROProtocol.SystemAddress"] = system.toStdString();
            });
        });
        User.Trigger(window.UnitOptions_LoadNew);
        ChooseUnitType(User, QStringLiteral("N8"));
        User.Answer(QStringLiteral("manually select the address"), QStringLiteral("No"));
        User.InDialog(QStringLiteral("Load Unit: Ethernet 127.0.0.1, OK"), IsA<TForm_ViewUnitLoad>,
                      [](QWidget& widget) {
                          auto& form = static_cast<TForm_ViewUnitLoad&>(widget);
                          TSessionUser::Press(form.FrameConnection->rbEthernet);
                          form.FrameConnection->ComboEthernetAddr->setEditText(QStringLiteral("127.0.0.1"));
                          TSessionUser::Press(form.BitBtn_OK);
                      });
        User.Answer(QStringLiteral("Loading Complete."), QStringLiteral("OK"));
        User.WaitIdle(QStringLiteral("loaded into a new unit, still running"));
        User.Check(QStringLiteral("the unit read is in the project"), [&window] {
            const auto* read =
                dynamic_cast<TUnit*>(window.Session->Units()->FindByName(QStringLiteral("Station & <North>")));
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->GetTypeName(), QStringLiteral("N8"));
            EXPECT_EQ(read->GetAddress(), 12);
            EXPECT_NE(window.Tree->FindNodeOfUnit(read), nullptr);
        });
        SelectLastUnitOfType(QStringLiteral("N8M"));
        User.Click(QStringLiteral("Program Unit"), Control(QStringLiteral("Button_ProgramUnit")));
        User.InDialog(QStringLiteral("Program Unit: file, OK"), IsA<TForm_ViewUnitProgram>, [file](QWidget& widget) {
            auto& form = static_cast<TForm_ViewUnitProgram&>(widget);
            // On the radio button's mark: the button may be wider than what
            // takes a click.
            QRadioButton* onFile = form.FrameConnection->rbFile;
            QTest::mouseClick(onFile, Qt::LeftButton, Qt::NoModifier, QPoint(6, onFile->height() / 2));
            form.FrameConnection->edEthernetFileName->setText(file);
            TSessionUser::Press(form.BitBtn_OK);
        });
        User.Answer(QStringLiteral("Configuration saved to file"), QStringLiteral("OK"));
        User.WaitIdle(QStringLiteral("saved, still running"));
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(file)).contains(QStringLiteral("Mesh Relay")));
}

// A project opened on a full disk: Project.ini cannot take the open's
// stamp. The user is told so and the project opens; its files stay as they
// were.
TEST_F(Session, AProjectOpenedOnAFullDiskTellsThatProjectIniCouldNotBeWritten)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), folder));
    QString shown;
    bool open = false;
    const int code = Run([&](TTheMainForm& window) {
        FillDisk(folder);
        OpenProject(folder, false);
        User.TakeError(QStringLiteral("the error shown"), shown);
        User.WaitIdle(QStringLiteral("the project open"));
        User.Check(QStringLiteral("the project open"), [&] { open = window.Session->Project() != nullptr; });
        UnlockAndCompare(folder);
        ExitDecliningBackup();
    });
    FFull.reset();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(shown.contains(QStringLiteral("Project.ini"))) << shown.toStdString();
    EXPECT_TRUE(open);
}

// A new System Address that Project.ini cannot take on a full disk: the
// error is shown and answered, and the page shows the address still in
// force again; the project's files stay as they were.
TEST_F(Session, ASystemAddressAFullDiskRefusesIsShownAsBeforeAfterTheError)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), folder));
    int before = -1;
    QString shown;
    QString field;
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        SelectNode({QStringLiteral("Waterworks")});
        User.WaitIdle(QStringLiteral("the project page"));
        User.Check(QStringLiteral("the address in force"),
                   [&] { before = window.Session->Project()->GetSystemAddress(); });
        FillDisk(folder);
        TypeInto(QStringLiteral("SystemAddress_Edit"), QStringLiteral("100"), false);
        User.Click(QStringLiteral("the System Address's update button"),
                   Control(QStringLiteral("UpdateSystemAddress_SpeedButton")));
        User.Answer(QStringLiteral("If the system address is changed all units will need to be reprogrammed."),
                    QStringLiteral("OK"));
        User.TakeError(QStringLiteral("the error shown"), shown);
        User.WaitIdle(QStringLiteral("back at the project page"));
        User.Check(QStringLiteral("the field and the project hold the old address"), [&] {
            auto* edit = static_cast<QLineEdit*>(Control<QLineEdit>(QStringLiteral("SystemAddress_Edit"))());
            ASSERT_NE(edit, nullptr);
            field = edit->text();
            EXPECT_EQ(window.Session->Project()->GetSystemAddress(), before);
        });
        UnlockAndCompare(folder);
        ExitDecliningBackup();
    });
    FFull.reset();
    EXPECT_EQ(code, 0);
    ASSERT_NE(before, 100);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("The project setting System Address could not be saved.")))
        << shown.toStdString();
    EXPECT_EQ(field, QString::number(before));
}

// The Communications Log open on Pump House while its rename fails on a
// full disk: the one error, and the log stays open on the unit as the
// project read again holds it.
TEST_F(Session, TheCommunicationsLogStaysOnItsUnitWhenAFailedCommandReadsTheProjectAgain)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), folder));
    const QStringList pump = {QStringLiteral("Waterworks"), QStringLiteral("Units"), QStringLiteral("Pump House")};
    QString shown;
    QString bound;
    QString expected;
    bool visible = false;
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        SelectNode(pump);
        User.WaitIdle(QStringLiteral("the unit page"));
        User.Click(QStringLiteral("the Diagnostics button"), Control(QStringLiteral("Diagnostics_BitBtn")));
        User.Then(
            QStringLiteral("the Communications Log shown"),
            [] { return ExistingComms_Form() && ExistingComms_Form()->isVisible(); }, [] {});
        FillDisk(folder);
        User.Then(
            QStringLiteral("type X at the end of the unit's name"),
            [this] { return Control<QLineEdit>(QStringLiteral("UnitName_Edit"))() != nullptr; },
            [this] {
                auto* edit = static_cast<QLineEdit*>(Control<QLineEdit>(QStringLiteral("UnitName_Edit"))());
                edit->setFocus();
                edit->end(false);
                QTest::keyClick(edit, Qt::Key_X, Qt::ShiftModifier);
            });
        User.TakeError(QStringLiteral("the one error"), shown);
        User.WaitIdle(QStringLiteral("back at the unit page"));
        User.Check(QStringLiteral("the log on the unit read again"), [&] {
            TTheComms_Form* log = ExistingComms_Form();
            visible = log && log->isVisible();
            bound = log ? log->BoundUnitID() : QString();
            const TUnitBase* unit = window.Session->Units()->FindByName(QStringLiteral("Pump House"));
            expected = unit ? unit->GetUnitID() : QStringLiteral("(none)");
        });
        UnlockAndCompare(folder);
        ExitDecliningBackup();
    });
    FFull.reset();
    EXPECT_EQ(code, 0) << User.Log().join(u'\n').toStdString();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(visible);
    EXPECT_EQ(bound, expected);
}

// A new System Address typed and not applied, then the window closed: the
// pending entry's question answered Cancel drops it, and the close called off
// at the backup question leaves the project page showing the address in
// force, nothing pending (the program then ends without asking about it).
TEST_F(Session, ASystemAddressDroppedAtThePendingEntryQuestionIsShownAsBefore)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), folder));
    int before = -1;
    QString field;
    bool settled = false;
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        SelectNode({QStringLiteral("Waterworks")});
        User.WaitIdle(QStringLiteral("the project page"));
        User.Check(QStringLiteral("the address in force"),
                   [&] { before = window.Session->Project()->GetSystemAddress(); });
        TypeInto(QStringLiteral("SystemAddress_Edit"), QStringLiteral("100"), false);
        User.Then(
            QStringLiteral("the window's close button"), [] { return true; },
            [&window] { window.windowHandle()->close(); });
        User.Answer(QStringLiteral("has not been saved"), QStringLiteral("Cancel"));
        User.Answer(QStringLiteral("Would like to save a backup copy of the current project"),
                    QStringLiteral("Cancel"));
        User.WaitIdle(QStringLiteral("the close called off"));
        User.Check(QStringLiteral("the field shows the address in force"), [&] {
            auto* edit = static_cast<QLineEdit*>(Control<QLineEdit>(QStringLiteral("SystemAddress_Edit"))());
            ASSERT_NE(edit, nullptr);
            field = edit->text();
            settled = window.Pages->EntriesSettled;
            EXPECT_EQ(window.Session->Project()->GetSystemAddress(), before);
        });
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0) << User.Log().join(u'\n').toStdString();
    ASSERT_NE(before, 100);
    EXPECT_EQ(field, QString::number(before));
    EXPECT_TRUE(settled);
}

// Pump House renamed on a full disk, with the real message box: the error
// is shown once and answered, and only then the page and the tree show the
// name the files hold again; the project's files stay as they were.
TEST_F(Session, AUnitRenameAFullDiskRefusesIsPutBackBeforeTheErrorShows)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), folder));
    const QStringList pump = {QStringLiteral("Waterworks"), QStringLiteral("Units"), QStringLiteral("Pump House")};
    QString shown;
    QString field;
    bool nodeKept = false;
    bool renamedNode = true;
    const int code = Run([&](TTheMainForm&) {
        OpenProject(folder);
        SelectNode(pump);
        User.WaitIdle(QStringLiteral("the unit page"));
        FillDisk(folder);
        // The name is taken as it is typed: one key makes it "Pump HouseX".
        User.Then(
            QStringLiteral("type X at the end of the unit's name"),
            [this] { return Control<QLineEdit>(QStringLiteral("UnitName_Edit"))() != nullptr; },
            [this] {
                auto* edit = static_cast<QLineEdit*>(Control<QLineEdit>(QStringLiteral("UnitName_Edit"))());
                edit->setFocus();
                edit->end(false);
                QTest::keyClick(edit, Qt::Key_X, Qt::ShiftModifier);
            });
        User.TakeError(QStringLiteral("the error shown"), shown);
        User.WaitIdle(QStringLiteral("back at the unit page"));
        User.Check(QStringLiteral("the page and the tree show the stored name"), [&] {
            auto* edit = static_cast<QLineEdit*>(Control<QLineEdit>(QStringLiteral("UnitName_Edit"))());
            ASSERT_NE(edit, nullptr);
            field = edit->text();
            nodeKept = Node(pump).isValid();
            renamedNode =
                Node({QStringLiteral("Waterworks"), QStringLiteral("Units"), QStringLiteral("Pump House X")}).isValid();
        });
        UnlockAndCompare(folder);
        ExitDecliningBackup();
    });
    FFull.reset();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(field.toStdString(), "Pump House");
    EXPECT_TRUE(nodeKept);
    EXPECT_FALSE(renamedNode);
}

// Pump House's digital debounce typed and applied with its tick on a full
// disk: the one error comes first and alone (the page the project is read
// again under asks nothing), and then the debounce page is shown again,
// settled, with the time the files hold; the program ends without asking
// about an unsaved entry.
TEST_F(Session, ADebounceAFullDiskRefusesShowsOneErrorAndThePageSettled)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), folder));
    const QStringList debounce = UnitPath(QStringLiteral("Pump House"), QStringLiteral("Debounce"));
    QString stored;
    QString shown;
    QString field;
    bool settled = false;
    bool selected = false;
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        SelectNode(debounce);
        User.WaitIdle(QStringLiteral("the debounce page"));
        User.Check(QStringLiteral("the stored time"), [&] {
            stored = static_cast<QLineEdit*>(Control<QLineEdit>(QStringLiteral("DebounceDigital_Edit"))())->text();
        });
        FillDisk(folder);
        TypeInto(QStringLiteral("DebounceDigital_Edit"), QStringLiteral("1.000"), false);
        User.Click(QStringLiteral("the digital debounce's tick"), Control(QStringLiteral("DinDebOK_SpeedButton")));
        // The unit's driver takes the time in its own steps.
        User.Answer(QStringLiteral("has been rescaled"), QStringLiteral("OK"));
        User.TakeError(QStringLiteral("the one error"), shown);
        User.WaitIdle(QStringLiteral("back at the debounce page"));
        User.Check(QStringLiteral("the page settled with the stored time"), [&] {
            auto* edit = static_cast<QLineEdit*>(Control<QLineEdit>(QStringLiteral("DebounceDigital_Edit"))());
            ASSERT_NE(edit, nullptr);
            field = edit->text();
            settled = window.Pages->EntriesSettled;
            selected = window.Tree->TreeView()->currentIndex() == Node(debounce);
        });
        UnlockAndCompare(folder);
        ExitDecliningBackup();
    });
    FFull.reset();
    EXPECT_EQ(code, 0) << User.Log().join(u'\n').toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("has not been saved"))) << shown.toStdString();
    EXPECT_FALSE(shown.isEmpty());
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_NE(stored, QStringLiteral("1.000"));
    EXPECT_EQ(field, stored);
    EXPECT_TRUE(settled);
    EXPECT_TRUE(selected);
}

// "Uninstall GSD File" from the network editor's catalogue, of the file the
// stored master's slaves use: the editor closes, the slaves' file is
// reported missing as every unit's mappings are loaded again, and the
// program goes on: the editor opens again without the device, and the
// program ends cleanly (the sanitizer build runs this one too).
TEST_F(Session, UninstallingAGSDFileFromTheNetworkEditorClosesItAndTheProgramGoesOn)
{
    const QString folder = Scratch.filePath(QStringLiteral("profibus"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/profibus")), folder));
    const QString file = FDir.filePath(QStringLiteral("GSD/si0380a7.gsd"));
    const QStringList network = {QStringLiteral("Plant"), QStringLiteral("Units"), QStringLiteral("Plant Gateway"),
                                 TProfibusMstrConfig::NetworkNodeCaption};
    QString device;
    QString missing;
    QString again;
    QStringList devicesAfter;
    int slavesBefore = -1;
    int slavesAfter = -1;
    const auto editor = [] { return qobject_cast<TTheProfiMstr_Form*>(TSessionUser::TopModal()); };
    const int code = Run([&](TTheMainForm&) {
        OpenProject(folder);
        SelectNode(network);
        User.Then(
            QStringLiteral("the network editor: right click on the slaves' device"),
            [&] { return editor() != nullptr && editor()->isVisible(); },
            [&] {
                TTheProfiMstr_Form* form = editor();
                slavesBefore = form->PanelCount() - 1;
                QTreeWidget* catalogue = form->Catalogue();
                QTreeWidgetItem* node = nullptr;
                for (QTreeWidgetItemIterator it(catalogue); *it != nullptr; ++it)
                    if (TTheProfiMstr_Form::NodeFile(*it) != nullptr)
                        node = *it;
                ASSERT_NE(node, nullptr);
                device = node->text(0);
                catalogue->scrollToItem(node);
                const QPoint at = catalogue->visualItemRect(node).center();
                QTest::mouseClick(catalogue->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                QContextMenuEvent click(QContextMenuEvent::Mouse, at, catalogue->viewport()->mapToGlobal(at));
                QApplication::sendEvent(catalogue->viewport(), &click);
            });
        User.Then(
            QStringLiteral("the popup menu: Uninstall GSD File"),
            [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
            [] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                for (QAction* action : menu->actions())
                    if (action->text() == QStringLiteral("Uninstall GSD File"))
                        menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
            });
        User.Answer(QStringLiteral("Are you sure you want to delete the file ") + file, QStringLiteral("Yes"));
        User.TakeError(QStringLiteral("the slaves' file reported missing"), missing);
        User.WaitIdle(QStringLiteral("back at the main window"));
        SelectNode(network);
        User.Then(
            QStringLiteral("the network editor again: Escape"),
            [&] { return editor() != nullptr && editor()->isVisible(); },
            [&] {
                TTheProfiMstr_Form* form = editor();
                slavesAfter = form->PanelCount() - 1;
                for (QTreeWidgetItemIterator it(form->Catalogue()); *it != nullptr; ++it)
                    if (TTheProfiMstr_Form::NodeFile(*it) != nullptr)
                        devicesAfter.append((*it)->text(0));
                QTest::keyClick(form, Qt::Key_Escape);
            });
        // Each close loads the mappings again, and the file is still missing.
        User.TakeError(QStringLiteral("the slaves' file reported missing again"), again);
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(device.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(missing.startsWith(QStringLiteral("Unable to find GSD file for Ident = 0x"))) << missing.toStdString();
    EXPECT_EQ(again, missing);
    EXPECT_GT(slavesBefore, 0);
    EXPECT_EQ(slavesAfter, slavesBefore);
    EXPECT_TRUE(devicesAfter.isEmpty()) << devicesAfter.join(u',').toStdString();
}

// The network editor's save fails as it closes, on a full disk: one error
// giving the system's reason, the project's files as they were, and the
// gateway's node selected with the gateway's own page shown (not the
// project node with an empty page); the editor does not open again by
// itself, and the program ends cleanly.
TEST_F(Session, AFailedSaveOfTheNetworkEditorLeavesTheGatewaysNodeWithItsPage)
{
    const QString folder = Scratch.filePath(QStringLiteral("profibus"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/profibus")), folder));
    const QStringList gateway = {QStringLiteral("Plant"), QStringLiteral("Units"), QStringLiteral("Plant Gateway")};
    const QStringList network = gateway + QStringList{TProfibusMstrConfig::NetworkNodeCaption};
    QString shown;
    bool selected = false;
    bool pageShown = false;
    bool editorGone = false;
    const auto editor = [] { return qobject_cast<TTheProfiMstr_Form*>(TSessionUser::TopModal()); };
    const auto master = [] { return qobject_cast<TTheProfiMstrProperties_Form*>(TSessionUser::TopModal()); };
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        SelectNode(network);
        User.Then(
            QStringLiteral("the network editor: double click on the master"),
            [&] { return editor() != nullptr && editor()->isVisible(); },
            [&] { QTest::mouseDClick(editor()->Panel(0), Qt::LeftButton); });
        User.Then(
            QStringLiteral("the master's properties: station 2, OK"),
            [&] { return master() != nullptr && master()->isVisible(); },
            [&] {
                QListWidget* addresses = master()->NodeAddressList();
                const QList<QListWidgetItem*> found = addresses->findItems(QStringLiteral("2"), Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1);
                addresses->scrollToItem(found.first());
                QTest::mouseClick(addresses->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  addresses->visualItemRect(found.first()).center());
                auto* buttons = master()->findChild<QDialogButtonBox*>();
                ASSERT_NE(buttons, nullptr);
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
        User.Then(
            QStringLiteral("back in the editor"), [&] { return editor() != nullptr && editor()->isVisible(); }, [] {});
        FillDisk(folder);
        User.Then(
            QStringLiteral("the editor closed: Escape"), [&] { return editor() != nullptr && editor()->isVisible(); },
            [&] { QTest::keyClick(editor(), Qt::Key_Escape); });
        User.TakeError(QStringLiteral("the one error"), shown);
        User.WaitIdle(QStringLiteral("back at the main window"));
        User.Check(QStringLiteral("the gateway's node selected with its page"), [&] {
            selected = window.Tree->TreeView()->currentIndex() == Node(gateway);
            TPage* page = window.Pages->CurrentPage();
            pageShown = page != nullptr && page->Node() == window.Tree->Selected() && page->isVisible() &&
                        page->ScrollBox()->isVisible();
            editorGone = editor() == nullptr;
        });
        UnlockAndCompare(folder);
        ExitDecliningBackup();
    });
    FFull.reset();
    EXPECT_EQ(code, 0) << User.Log().join(u'\n').toStdString();
    EXPECT_TRUE(shown.contains(qt_error_string(EFBIG)) || shown.contains(qt_error_string(ENOSPC)))
        << shown.toStdString();
    EXPECT_TRUE(selected);
    EXPECT_TRUE(pageShown);
    EXPECT_TRUE(editorGone);
}

// Each stored project opens in the running program, one after the other,
// and the program ends cleanly with the last one open (the sanitizer build
// runs this one too: tools/sanitize.sh).
TEST_F(Session, EachFixtureProjectOpensAndTheProgramEndsCleanly)
{
    const QStringList fixtures = {QStringLiteral("legacy"), QStringLiteral("n8"), QStringLiteral("gateway"),
                                  QStringLiteral("profibus")};
    for (const QString& fixture : fixtures)
        ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/") + fixture), Scratch.filePath(fixture)));
    const int code = Run([&](TTheMainForm&) {
        for (const QString& fixture : fixtures) {
            OpenProject(Scratch.filePath(fixture));
            User.Check(QStringLiteral("open: ") + fixture,
                       [fixture] { EXPECT_TRUE(ProgramValues().ProjectOpen) << fixture.toStdString(); });
        }
        // The Profibus master's network editor opened from its node and
        // closed; then the gateway's last node is left selected, so that the
        // nodes going at the close move the selection over the editor's node.
        const QStringList gateway = {QStringLiteral("Plant"), QStringLiteral("Units"), QStringLiteral("Plant Gateway")};
        SelectNode(gateway + QStringList{TProfibusMstrConfig::NetworkNodeCaption});
        User.InDialog(QStringLiteral("the network editor: Escape"), IsA<TTheProfiMstr_Form>,
                      [](QWidget& form) { QTest::keyClick(&form, Qt::Key_Escape); });
        SelectNode(gateway + QStringList{QStringLiteral("Serial Units")});
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);
}

// The texts of a view's column, top to bottom.
QStringList ColumnTexts(const QAbstractItemView& view, int column)
{
    QStringList texts;
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

// The texts of every column of a view, column after column.
QStringList AllColumnTexts(const QAbstractItemView& view)
{
    QStringList texts;
    for (int column = 0; column < view.model()->columnCount(); ++column)
        texts.append(ColumnTexts(view, column));
    return texts;
}

// Each I/O mapping of the unit: source I/O, destination unit's name and
// destination I/O.
QStringList StoredIOMappings(TTheMainForm& window, const QString& unitName)
{
    QStringList rows;
    TUnits* units = window.Session->Units();
    const auto* unit = units ? dynamic_cast<TUnit*>(units->FindByName(unitName)) : nullptr;
    const auto* maps = unit ? dynamic_cast<const TMappings*>(unit->GetMaps()) : nullptr;
    for (int i = 0; maps && i < maps->Count(); ++i) {
        const TMapping& m = *maps->MappingAt(i);
        const TUnitBase* destination = units->FindByID(m.GetDestinationUnitRef());
        rows.append(m.GetSourceIOName() + u'>' +
                    (destination ? destination->GetUnitName() : m.GetDestinationUnitRef()) + u':' +
                    m.GetDestinationIOName());
    }
    return rows;
}

// The 240-C's mappings shown on the project with unknown inputs: the
// warning, and once it is answered the page lists the gateway's three
// routes, one row each.
TEST_F(Session, TheGatewaysMappingsAreListedWholeOnceTheUnknownInputsWarningIsAnswered)
{
    const QString folder = Scratch.filePath(QStringLiteral("linking"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/linking")), folder));
    const int code = Run([&](TTheMainForm&) {
        OpenProject(folder);
        SelectNode(UnitPath(QStringLiteral("Control Room"), QStringLiteral("Mappings")));
        User.Answer(QStringLiteral("has mappings to it from unknown source inputs"), QStringLiteral("OK"));
        User.WaitIdle(QStringLiteral("the mappings page after the warning"));
        User.Check(QStringLiteral("three rows, one per route"), [this] {
            QAbstractItemView* list = MappingsList();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(ColumnTexts(*list, 3).join(u',').toStdString(), "Well Pump,Pond North,#44");
        });
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);
}

// A mapping of a 360-K edited to another destination unit by a key and
// applied without an output: the message, the program goes on, and the
// mapping stays as it was (the page lists it, Edit shows it, the program
// started again finds it).
TEST_F(Session, AFailedEditOfALegacyMappingKeepsItAndTheProgramGoesOn)
{
    const QString folder = Scratch.filePath(QStringLiteral("linking"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/linking")), folder));
    const QStringList mappings = UnitPath(QStringLiteral("Pond North"), QStringLiteral("Mappings"));
    const QStringList made = {QStringLiteral("DIN1>Well Pump:DOT1")};
    const auto list = [this] { return MappingsList(); };
    const auto clickRow = [this, list] {
        User.Then(
            QStringLiteral("click the mapping's row"), [list] { return list() && list()->model()->rowCount() == 1; },
            [list] { ClickIndex(*list(), list()->model()->index(0, 0)); });
    };
    QStringList shown;
    int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        SelectNode(mappings);
        User.Click(QStringLiteral("New IO Mapping"), Control(QStringLiteral("NewIOMapping_BitBtn")));
        User.InDialog(
            QStringLiteral("Digital Input 1 to Well Pump's Digital Output 1, Apply"), IsA<TMappingConfig_Form>,
            [](QWidget& widget) {
                auto& form = static_cast<TMappingConfig_Form&>(widget);
                ClickIndex(*form.OrigIO_ListView, RowOfText(*form.OrigIO_ListView, QStringLiteral("Digital Input 1")));
                ClickIndex(*form.DestUnit_ListView, RowOfText(*form.DestUnit_ListView, QStringLiteral("Well Pump")));
                ClickIndex(*form.DestIO_ListView, RowOfText(*form.DestIO_ListView, QStringLiteral("Digital Output 1")));
                TSessionUser::Press(form.OK_BitBtn);
            });
        User.WaitIdle(QStringLiteral("the mapping made"));
        User.Check(QStringLiteral("the mapping listed"), [&] {
            EXPECT_EQ(StoredIOMappings(window, QStringLiteral("Pond North")), made);
            ASSERT_NE(list(), nullptr);
            shown = AllColumnTexts(*list());
        });
        clickRow();
        User.Click(QStringLiteral("Edit"), Control(QStringLiteral("EditMapping_BitBtn")));
        User.InDialog(QStringLiteral("Well Pump, a key down to Flow Meter, Apply"), IsA<TMappingConfig_Form>,
                      [](QWidget& widget) {
                          auto& form = static_cast<TMappingConfig_Form&>(widget);
                          ClickIndex(*form.DestUnit_ListView,
                                     RowOfText(*form.DestUnit_ListView, QStringLiteral("Well Pump")));
                          QTest::keyClick(form.DestUnit_ListView, Qt::Key_Down);
                          EXPECT_EQ(form.DestUnit_Edit->text().toStdString(), "Flow Meter");
                          EXPECT_EQ(form.DestIO_Edit->text().toStdString(), "");
                          TSessionUser::Press(form.OK_BitBtn);
                      });
        User.Answer(QStringLiteral("Invalid Destination Address. Mapping not saved."), QStringLiteral("OK"));
        User.WaitIdle(QStringLiteral("still running after the refused apply"));
        clickRow();
        User.Click(QStringLiteral("Edit once more"), Control(QStringLiteral("EditMapping_BitBtn")));
        User.InDialog(QStringLiteral("the mapping as it was, Cancel"), IsA<TMappingConfig_Form>, [](QWidget& widget) {
            auto& form = static_cast<TMappingConfig_Form&>(widget);
            EXPECT_EQ(form.OrigIO_Edit->text().toStdString(), "Digital Input 1");
            EXPECT_EQ(form.DestUnit_Edit->text().toStdString(), "Well Pump");
            EXPECT_EQ(form.DestIO_Edit->text().toStdString(), "Digital Output 1");
            TSessionUser::Press(form.Cancel_BitBtn);
        });
        User.WaitIdle(QStringLiteral("back at the page"));
        User.Check(QStringLiteral("the mapping as it was"), [&] {
            EXPECT_EQ(StoredIOMappings(window, QStringLiteral("Pond North")), made);
            ASSERT_NE(list(), nullptr);
            EXPECT_EQ(AllColumnTexts(*list()), shown);
        });
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);

    code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        SelectNode(mappings);
        User.WaitIdle(QStringLiteral("the mappings page"));
        User.Check(QStringLiteral("the mapping kept"), [&] {
            EXPECT_EQ(StoredIOMappings(window, QStringLiteral("Pond North")), made);
            ASSERT_NE(list(), nullptr);
            EXPECT_EQ(AllColumnTexts(*list()), shown);
        });
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);
}

// The bytes of a project file with its date stamps (the stored date-time
// texts of Project.ini and Config.Dat, the update date of a table's header)
// taken out: what two sessions of the same edits write alike.
QByteArray WithoutDateStamps(const QString& name, QByteArray bytes)
{
    if (name.endsWith(QStringLiteral(".DBF"), Qt::CaseInsensitive)) {
        if (bytes.size() > 4)
            bytes.replace(1, 3, QByteArray(3, '\0'));
        return bytes;
    }
    const bool utf16 = bytes.startsWith("\xFF\xFE");
    QString text =
        utf16 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
              : QString::fromLatin1(bytes);
    static const QRegularExpression stamp(QStringLiteral("\\d{1,2}/\\d{2}/\\d{4}( \\d{1,2}:\\d{2}:\\d{2} [AP]M)?"));
    text.replace(stamp, QStringLiteral("<date>"));
    return utf16 ? text.toUtf8() : text.toLatin1();
}

// Every file of the folder, its date stamps taken out.
std::map<QString, QByteArray> FilesWithoutDateStamps(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        files[name] = WithoutDateStamps(name, ReadFileBytes(path));
    }
    return files;
}

// The same edits in a session of a user whose numbers are written with a
// decimal comma (de_DE) and in one of the C locale: a 240-2 and an N8 added,
// the 240-2's debounce times, a sensitivity and a set point edited (a comma
// refused as any text that is no number), the unit written into a simulated
// unit and read back into a new one. Each session shows the same texts, with
// the point, and leaves the same files.
TEST_F(Session, NumbersAreShownReadAndStoredAlikeWhateverTheUsersLocale)
{
    const auto road = [this](TTheMainForm& window, const QString& location, QStringList& shown) {
        const auto keep = [&shown](const QString& what, const QStringList& texts) {
            shown.append(what + QStringLiteral(": ") + texts.join(QStringLiteral(" | ")));
        };
        const auto list = [this](const char* name) {
            return static_cast<QAbstractItemView*>(Control<QAbstractItemView>(QString::fromLatin1(name))());
        };
        NewProject(location, QStringLiteral("Numbers"));
        User.WaitIdle(QStringLiteral("project made"));
        // The same system address in both sessions (a new project draws one),
        // set as the project page sets it: as a command.
        User.Check(QStringLiteral("system address 4321"), [&window] {
            RunProjectChange(window.Session->Project(), [&window] {
                window.Session->Project()->SetSystemAddress(4321);
                return true;
            });
        });
        for (const QString& type : {QStringLiteral("240-2"), QStringLiteral("N8")}) {
            User.Trigger(window.UnitOptions_NewUnit);
            ChooseUnitType(User, type);
            User.Answer(QStringLiteral("manually select the address"), QStringLiteral("No"));
            User.WaitIdle(QStringLiteral("the ") + type + QStringLiteral(" added, no message"));
        }
        User.Check(QStringLiteral("two units"), [&window] {
            ASSERT_NE(window.Session->Units(), nullptr);
            EXPECT_EQ(window.Session->Units()->GetCount(), 2);
        });
        const QStringList unit = {QStringLiteral("Numbers"), QStringLiteral("Units"), QStringLiteral("240-2#1")};

        // Debounce: a comma is no number here; the point is.
        SelectNode(unit + QStringList{QStringLiteral("Debounce")});
        User.WaitIdle(QStringLiteral("the debounce page"));
        User.Check(QStringLiteral("the debounce times shown"), [this, keep] {
            keep(QStringLiteral("debounce"),
                 {Control<QLineEdit>(QStringLiteral("DebounceDigital_Edit"))()->property("text").toString(),
                  Control<QLineEdit>(QStringLiteral("DebounceAnalogue_Edit"))()->property("text").toString()});
        });
        TypeInto(QStringLiteral("DebounceDigital_Edit"), QStringLiteral("1,5"), false);
        User.Click(QStringLiteral("digital debounce OK"), Control(QStringLiteral("DinDebOK_SpeedButton")));
        User.Answer(QStringLiteral("Invalid Floating Point Number Entry."), QStringLiteral("OK"));
        TypeInto(QStringLiteral("DebounceDigital_Edit"), QStringLiteral("1.5"), false);
        User.Click(QStringLiteral("digital debounce OK"), Control(QStringLiteral("DinDebOK_SpeedButton")));
        User.Answer(QStringLiteral("The digital debounce has been rescaled/adjusted"), QStringLiteral("OK"));
        User.WaitIdle(QStringLiteral("the digital debounce stored"));
        TypeInto(QStringLiteral("DebounceAnalogue_Edit"), QStringLiteral("2.5"), false);
        User.Click(QStringLiteral("analogue debounce OK"), Control(QStringLiteral("DebAinOK_SpeedButton")));
        User.Answer(QStringLiteral("The analogue debounce has been rescaled/adjusted"), QStringLiteral("OK"));
        User.WaitIdle(QStringLiteral("the analogue debounce stored"));
        User.Check(QStringLiteral("the debounce times shown as stored"), [this, keep, &window] {
            const QString digital =
                Control<QLineEdit>(QStringLiteral("DebounceDigital_Edit"))()->property("text").toString();
            const QString analogue =
                Control<QLineEdit>(QStringLiteral("DebounceAnalogue_Edit"))()->property("text").toString();
            keep(QStringLiteral("debounce stored"), {digital, analogue});
            TUnit* first = window.Session->Units()->Units().value(0);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->GetDinDebounce(), digital);
            EXPECT_EQ(first->GetAinDebounce(), analogue);
        });

        // A sensitivity of each kind.
        SelectNode(unit + QStringList{QStringLiteral("Sensitivities")});
        User.WaitIdle(QStringLiteral("the sensitivities page"));
        for (const QString& row : {QStringLiteral("Analogue Input 1"), QStringLiteral("Pulse Input 1 Rate")}) {
            User.Then(
                QStringLiteral("click the sensitivity of ") + row,
                [list, row] { return list("Sens_ListView") && RowOfText(*list("Sens_ListView"), row).isValid(); },
                [list, row] { ClickIndex(*list("Sens_ListView"), RowOfText(*list("Sens_ListView"), row)); });
            User.Click(QStringLiteral("Edit sensitivity"), Control(QStringLiteral("EditSens_BitBtn")));
            User.InDialog(QStringLiteral("sensitivity 5.5, OK"), IsA<TTheSensConfig_Form>, [keep](QWidget& widget) {
                auto& form = static_cast<TTheSensConfig_Form&>(widget);
                keep(QStringLiteral("sensitivity dialog"),
                     {form.Sensitivity_Edit->text(), form.MaxValue_Label->text(), form.MinValue_Label->text()});
                form.Sensitivity_Edit->clear();
                QTest::keyClicks(form.Sensitivity_Edit, QStringLiteral("5.5"));
                TSessionUser::Press(form.OK_BitBtn);
            });
            User.WaitIdle(QStringLiteral("the sensitivity stored"));
        }
        User.Check(QStringLiteral("the sensitivities listed"),
                   [keep, list] { keep(QStringLiteral("sensitivities"), AllColumnTexts(*list("Sens_ListView"))); });

        // A set point: accepted as the dialog fills it in, then with a decimal.
        SelectNode(unit + QStringList{QStringLiteral("Setpoints")});
        User.WaitIdle(QStringLiteral("the set points page"));
        for (const QString& high : {QString(), QStringLiteral("75.5")}) {
            User.Then(
                QStringLiteral("click the first set point"),
                [list] { return list("Setpoints_ListView") && list("Setpoints_ListView")->model()->rowCount() > 0; },
                [list] {
                    QAbstractItemView* view = list("Setpoints_ListView");
                    ClickIndex(*view, view->model()->index(0, 0));
                });
            User.Click(QStringLiteral("Edit Setpoint"), Control(QStringLiteral("EditSetpoint_BitBtn")));
            User.InDialog(QStringLiteral("set point ") + high + QStringLiteral(", OK"), IsA<TTheSetPointConfig_Form>,
                          [keep, high](QWidget& widget) {
                              auto& form = static_cast<TTheSetPointConfig_Form&>(widget);
                              keep(QStringLiteral("set point dialog"),
                                   {form.High_Edit->text(), form.Low_Edit->text(), form.MaxValue_Label->text(),
                                    form.MinValue_Label->text()});
                              if (!high.isEmpty()) {
                                  form.High_Edit->clear();
                                  QTest::keyClicks(form.High_Edit, high);
                              }
                              TSessionUser::Press(form.OK_BitBtn);
                          });
            User.WaitIdle(QStringLiteral("the set point stored, no message"));
        }
        User.Check(QStringLiteral("the set points listed"),
                   [keep, list] { keep(QStringLiteral("set points"), AllColumnTexts(*list("Setpoints_ListView"))); });

        // Through the driver library into the unit and back into a new unit.
        User.WaitIdle(QStringLiteral("idle before the port"));
        User.Then(
            QStringLiteral("Serial Port Setup > COM64"), [] { return true; },
            [&window] { ChooseSimulatedPort(window); });
        SelectNode(unit);
        User.Click(QStringLiteral("Program Unit"), Control(QStringLiteral("ProgramUnit_BitBtn")));
        User.Answer(QStringLiteral("Write Configuration To Unit?"), QStringLiteral("Yes"));
        User.Answer(QStringLiteral("addresses are not the same as those in the database"), QStringLiteral("OK"));
        User.Answer(QStringLiteral("Programming Complete"), QStringLiteral("OK"));
        User.WaitIdle(QStringLiteral("programmed"));
        User.Trigger(window.UnitOptions_LoadNew);
        ChooseUnitType(User, QStringLiteral("240-2"));
        User.Answer(QStringLiteral("manually select the address"), QStringLiteral("No"));
        User.Answer(QStringLiteral("Continue load anyway?"), QStringLiteral("Yes"));
        User.Answer(QStringLiteral("Loading Complete."), QStringLiteral("OK"));
        User.WaitIdle(QStringLiteral("loaded into a new unit"));
        SelectLastUnitOfType(QStringLiteral("240-2"));
        User.WaitIdle(QStringLiteral("the loaded unit's page"));
        User.Check(QStringLiteral("the values read back"), [keep, &window] {
            const QList<TUnit*> units = window.Session->Units()->Units();
            ASSERT_EQ(units.size(), 3);
            TUnit* loaded = units.last();
            keep(QStringLiteral("read back"), {loaded->GetDinDebounce(), loaded->GetAinDebounce()});
            EXPECT_EQ(loaded->GetDinDebounce(), units.first()->GetDinDebounce());
            EXPECT_EQ(loaded->GetAinDebounce(), units.first()->GetAinDebounce());
        });
        ExitDecliningBackup();
    };

    // One session of the road in a project folder of its own, with the same
    // identifiers in both.
    const auto session = [&](const QString& name, QStringList& shown) {
        tarvix::peers::TLegacyUnitSimulator line;
        line.ActAs240Unit("240 02");
        RegisterComPort(SimulatedPort, QString::fromStdString(line.SlavePath()));
        quint32 next = 0;
        const TScopedInstall<TUniqueIDSource> ids(UniqueIDSourceSeam(),
                                                  {[] { return QDateTime(QDate(2025, 3, 4), QTime(10, 20, 30, 400)); },
                                                   [&next] { return next++ % 1000000; }});
        const QString location = Scratch.filePath(name);
        EXPECT_TRUE(QDir().mkpath(location));
        const int code = Run([&](TTheMainForm& window) { road(window, location, shown); });
        UnregisterComPort(SimulatedPort);
        EXPECT_EQ(code, 0);
        return FilesWithoutDateStamps(location + QStringLiteral("/Numbers"));
    };

    QStringList shownInC;
    const std::map<QString, QByteArray> filesInC = session(QStringLiteral("c"), shownInC);
    ASSERT_FALSE(HasFailure());
    QStringList shownInGerman;
    std::map<QString, QByteArray> filesInGerman;
    {
        TScopedLocale german("de_DE.UTF-8");
        if (!german.Active())
            GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
        filesInGerman = session(QStringLiteral("de"), shownInGerman);
    }
    EXPECT_EQ(shownInGerman, shownInC);
    EXPECT_FALSE(shownInC.join(u'\n').contains(QRegularExpression(QStringLiteral("\\d,\\d"))))
        << shownInC.join(u'\n').toStdString();
    EXPECT_GT(filesInC.size(), 10u);
    for (const auto& [name, bytes] : filesInC) {
        const auto german = filesInGerman.find(name);
        ASSERT_NE(german, filesInGerman.end()) << name.toStdString();
        const QByteArray& other = german->second;
        qsizetype at = 0;
        while (at < bytes.size() && at < other.size() && bytes[at] == other[at])
            ++at;
        EXPECT_TRUE(other == bytes) << name.toStdString() << " differs from byte " << at << ": C \""
                                    << bytes.mid(at, 40).toStdString() << "\", de_DE \""
                                    << other.mid(at, 40).toStdString() << '"';
    }
    EXPECT_EQ(filesInGerman.size(), filesInC.size());
}

// File > Exit, taken from the opened menu, while the warning that units
// must be reprogrammed is due: the warning is shown first, then the backup
// question, and the program ends, whatever page was shown last (the legacy
// mappings page the change was made on, or a page of the N8 mesh relay with
// the focus in it, which is left as the program closes).
TEST_F(Session, ExitWithTheReprogramWarningDueShowsItAndEndsTheProgram)
{
    const QString legacy = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), legacy));
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(legacy);
        // A mapping into the gateway: both ends are to be written again.
        SelectNode(UnitPath(QStringLiteral("Well Pump"), QStringLiteral("Mappings")));
        User.Click(QStringLiteral("New IO Mapping"), Control(QStringLiteral("NewIOMapping_BitBtn")));
        User.InDialog(
            QStringLiteral("Digital Input 1 to Control Room's register 10, OK"), IsA<TMappingConfig_Form>,
            [](QWidget& widget) {
                auto& form = static_cast<TMappingConfig_Form&>(widget);
                ClickIndex(*form.OrigIO_ListView, RowOfText(*form.OrigIO_ListView, QStringLiteral("Digital Input 1")));
                ClickIndex(*form.DestUnit_ListView, RowOfText(*form.DestUnit_ListView, QStringLiteral("Control Room")));
                form.DestIO_Edit->setFocus();
                form.DestIO_Edit->selectAll();
                QTest::keyClicks(form.DestIO_Edit, QStringLiteral("10"));
                TSessionUser::Press(form.OK_BitBtn);
            });
        User.WaitIdle(QStringLiteral("the mapping made"));
        User.Check(QStringLiteral("the warning due"), [&] {
            EXPECT_EQ(StoredIOMappings(window, QStringLiteral("Well Pump")).size(), 1);
            EXPECT_TRUE(ProgramValues().ReprogramWarningDue);
        });
        ExitFromTheMenu();
        User.Answer(QStringLiteral("The following units MUST be reprogrammed"), QStringLiteral("OK"));
        User.Answer(QStringLiteral("Would like to save a backup copy of the current project"), QStringLiteral("No"));
    });
    EXPECT_EQ(code, 0);

    // The mesh relay's pages: the navigator's frames, a field of the page
    // holding the focus; the warning made due as a mapping change into
    // North Field makes it.
    const QString n8 = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/n8")), n8));
    const QStringList mesh = {QStringLiteral("Irrigation"), QStringLiteral("Units"), QStringLiteral("Mesh Relay")};
    for (const QString& child : {QString(), QStringLiteral("Ethernet")}) {
        SCOPED_TRACE(child.toStdString());
        const int n8Code = Run([&](TTheMainForm& window) {
            OpenProject(n8);
            SelectNode(mesh);
            if (!child.isEmpty())
                SelectNode(mesh + QStringList{child});
            User.WaitIdle(QStringLiteral("the page shown"));
            User.Then(
                QStringLiteral("click into the page"),
                [&window] { return window.Tree->Navigator()->Host()->findChild<QScrollArea*>() != nullptr; },
                [&window] {
                    window.activateWindow();
                    QWidget* field = nullptr;
                    for (QWidget* widget : window.Tree->Navigator()->Host()->findChildren<QWidget*>())
                        if (!field && widget->isVisible() && widget->isEnabled() &&
                            (widget->focusPolicy() & Qt::ClickFocus) && !qobject_cast<QAbstractButton*>(widget))
                            field = widget;
                    ASSERT_NE(field, nullptr);
                    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
                });
            User.Check(QStringLiteral("the warning due"), [&window] {
                auto* north = dynamic_cast<TUnit*>(window.Session->Units()->FindByName(QStringLiteral("North Field")));
                ASSERT_NE(north, nullptr);
                AddUnitsToReprogram(north, nullptr);
                EXPECT_TRUE(ProgramValues().ReprogramWarningDue);
            });
            ExitFromTheMenu();
            User.Answer(QStringLiteral("The following units MUST be reprogrammed"), QStringLiteral("OK"));
            User.Answer(QStringLiteral("Would like to save a backup copy of the current project"),
                        QStringLiteral("No"));
        });
        EXPECT_EQ(n8Code, 0);
    }
}

// The keys go on working where they worked before a dialog or a message box:
// a project's tree takes the keyboard focus, and each dialog or message box
// closed (Escape, No) gives it back to the control that had it: the tree,
// or the button on the page that opened the dialog.
TEST_F(Session, TheKeyboardFocusGoesBackToItsControlWhenADialogCloses)
{
    const QString folder = Scratch.filePath(QStringLiteral("linking"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/linking")), folder));
    const QStringList units = {QStringLiteral("Waterworks"), QStringLiteral("Units")};
    QWidget* changeProtocol = nullptr;
    // The window system hands the focus over a moment after a window
    // closes, later still under load.
    const auto focusOn = [](QWidget* control) {
        static_cast<void>(QTest::qWaitFor([control] { return QApplication::focusWidget() == control; }, 5000));
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, control) << "the focus is on "
                                  << (focus ? focus->metaObject()->className() +
                                                  (u' ' + focus->objectName()).toStdString()
                                            : std::string("nothing"));
        return focus == control && control;
    };
    // A key as the user types it: to whatever has the focus.
    const auto downMovesTheTree = [this, focusOn](const QString& after) {
        User.Check(QStringLiteral("Down moves the tree's selection: ") + after, [this, focusOn] {
            QTreeView* tree = Window->Tree->TreeView();
            if (!focusOn(tree))
                return;
            const QModelIndex before = tree->currentIndex();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_NE(tree->currentIndex(), before);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            EXPECT_EQ(tree->currentIndex(), before);
        });
    };
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        // The start's splash, which holds the focus while it shows, gone.
        User.Then(
            QStringLiteral("the splash closed"), [&window] { return !window.Splash || !window.Splash->isVisible(); },
            nullptr);
        User.WaitIdle(QStringLiteral("the splash closed"));
        downMovesTheTree(QStringLiteral("the project opened"));

        User.Trigger(window.HelpAbout_Menu);
        User.InDialog(QStringLiteral("About > Escape"), IsA<TAboutBox>,
                      [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        User.WaitIdle(QStringLiteral("the about box closed"));
        downMovesTheTree(QStringLiteral("the about box closed"));

        SelectNode(units + QStringList{QStringLiteral("Pump House")});
        User.Trigger(window.Tree->Context_Delete);
        User.Answer(QStringLiteral("Are you sure you wish to Delete the Unit 'Pump House'"), QStringLiteral("No"));
        User.WaitIdle(QStringLiteral("the question answered"));
        downMovesTheTree(QStringLiteral("the delete declined"));

        // A dialog opened from a button of the page.
        SelectNode(units + QStringList{QStringLiteral("Control Room")});
        User.Click(QStringLiteral("Change Protocol"), Control(QStringLiteral("ChangeProtocol_Button")));
        User.InDialog(QStringLiteral("Select the Protocol Type > Escape"), IsA<TTheUnitType_Form>,
                      [](QWidget& form) { QTest::keyClick(&form, Qt::Key_Escape); });
        User.WaitIdle(QStringLiteral("the protocol dialog closed"));
        User.Check(QStringLiteral("the focus on Change Protocol"), [&] {
            changeProtocol = Control(QStringLiteral("ChangeProtocol_Button"))();
            ASSERT_NE(changeProtocol, nullptr);
            focusOn(changeProtocol);
        });
        // The space bar presses the button that has the focus.
        User.Then(
            QStringLiteral("Space on the focused button"), [] { return QApplication::focusWidget() != nullptr; },
            [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); });
        User.InDialog(QStringLiteral("Select the Protocol Type again > Escape"), IsA<TTheUnitType_Form>,
                      [](QWidget& form) { QTest::keyClick(&form, Qt::Key_Escape); });
        User.WaitIdle(QStringLiteral("the protocol dialog closed again"));
        User.Check(QStringLiteral("the focus on Change Protocol again"), [&] { focusOn(changeProtocol); });
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);
}

// A long operation on a unit that is slow to answer, as a user has it: the
// progress form stands over the greyed main window as its transient, shows
// its texts, bar and Cancel painted while the program waits on the line,
// and a click on Cancel ends the operation within a moment, with no
// message; the project's files are as before and the unit list too.
TEST_F(Session, TheProgressFormShowsWhileAUnitIsSlowToAnswerAndItsCancelEndsTheOperation)
{
    enum class TPeer
    {
        Module,       // a 240-C's gateway module
        SilentModule, // the same, not answering at all
        Unit          // a unit served by a driver library
    };
    const struct
    {
        const char* Name;
        TPeer Peer;
        QString Unit;                // whose page starts it; empty: Load into New
        QString Button;              // on the unit's page
        QString Question;            // answered Yes
        QString Stage;               // the main text while it waits; empty: any
        int SlowAfter = 0;           // requests of the unit answered at once first
        const char* SlowFrom = "RM"; // ... of these (reads of its memory)
    } cases[] = {
        {"Program Unit of the 240-C, its module slow to take the mappings", TPeer::Module,
         QStringLiteral("Control Room"), QStringLiteral("ProgramUnit_BitBtn"),
         QStringLiteral("Write Configuration To Unit?"), QStringLiteral("Programming Mappings")},
        {"Program Unit of the 240-2, the unit slow to answer", TPeer::Unit, QStringLiteral("Pump House"),
         QStringLiteral("ProgramUnit_BitBtn"), QStringLiteral("Write Configuration To Unit?"),
         QStringLiteral("Logging Onto Unit")},
        {"Load Unit of the 240-2, the unit slow to answer", TPeer::Unit, QStringLiteral("Pump House"),
         QStringLiteral("LoadUnit_BitBtn"), QStringLiteral("Read Configuration From Unit?"),
         QStringLiteral("Logging onto Unit")},
        {"Load into New of a 240-2, the unit slow to answer", TPeer::Unit, QString(), QString(), QString(),
         QStringLiteral("Logging onto Unit")},
        {"Load Unit of the 240-C, its module not answering", TPeer::SilentModule, QStringLiteral("Control Room"),
         QStringLiteral("LoadUnit_BitBtn"), QStringLiteral("Read Configuration From Unit?"),
         QStringLiteral("Reading Mappings")},
        // Part of the configuration written.
        {"Program Unit of the 240-2, the unit slow in the middle of the writes", TPeer::Unit,
         QStringLiteral("Pump House"), QStringLiteral("ProgramUnit_BitBtn"),
         QStringLiteral("Write Configuration To Unit?"), QString(), 6, "WM"},
        // Part of what was read is stored already: it is put back.
        {"Load Unit of the 240-2, the unit slow in the middle of the read", TPeer::Unit, QStringLiteral("Pump House"),
         QStringLiteral("LoadUnit_BitBtn"), QStringLiteral("Read Configuration From Unit?"),
         QStringLiteral("Loading Analogue Inputs"), 12},
        {"Load into New of a 240-2, the unit slow in the middle of the read", TPeer::Unit, QString(), QString(),
         QString(), QStringLiteral("Loading Analogue Inputs"), 12},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = Scratch.filePath(QStringLiteral("legacy%1").arg(++index));
        ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), folder));
        std::optional<tarvix::peers::TModuleSimulator> module;
        std::optional<tarvix::peers::TLegacyUnitSimulator> unit;
        // The peer holds back its answer now.
        std::function<bool()> holdsBack;
        if (c.Peer == TPeer::SilentModule) {
            module.emplace();
            module->SetAnswering(false);
            RegisterComPort(SimulatedPort, QString::fromStdString(module->SlavePath()));
            holdsBack = [] { return true; };
        } else if (c.Peer == TPeer::Module) {
            module.emplace();
            // The fieldbus image and the block mappings, then the mappings,
            // whose end the module takes two minutes to confirm.
            module->AddCommand("e", "O");
            module->AddUploadCommand("u", "O");
            module->AddCommand("E", "O");
            module->AddUploadCommand("U", "O", 120000);
            RegisterComPort(SimulatedPort, QString::fromStdString(module->SlavePath()));
            holdsBack = [&module] {
                const auto uploads = module->Uploads();
                return !uploads.empty() && uploads.back().Command == "U" && uploads.back().Finished;
            };
        } else {
            unit.emplace();
            unit->ActAs240Unit("240 02");
            // From a request on, a byte every 400 ms: each answer later
            // than the line waits.
            unit->AnswerSlowlyFrom(c.SlowFrom, 400, c.SlowAfter);
            RegisterComPort(SimulatedPort, QString::fromStdString(unit->SlavePath()));
            holdsBack = [&unit, after = c.SlowAfter, prefix = std::string(c.SlowFrom)] {
                int requests = 0;
                for (const std::string& request : unit->Requests())
                    if (request.rfind(prefix, 0) == 0)
                        ++requests;
                return requests > after;
            };
        }
        // Each case starts the program afresh, its forms made at its first
        // show.
        ProgramValues().FirstShow = false;
        std::optional<TPaintCount> paints;
        int unitCount = 0;
        QElapsedTimer sinceCancel;
        const int code = Run([&](TTheMainForm& window) {
            OpenProject(folder);
            User.Check(QStringLiteral("Serial Port Setup > COM64; the files and units noted"), [&] {
                ChooseSimulatedPort(window);
                if (unit) {
                    // The unit holds the addresses of the project's 240-2, or
                    // a free one for Load into New.
                    unit->SetWord('M', 0xB632, c.Unit.isEmpty() ? 40 : 5);
                    unit->SetWord('M', 0xB630, quint16(window.Session->Project()->GetSystemAddress()));
                }
                FBefore = Digests(folder);
                unitCount = window.Session->Units()->GetCount();
                ASSERT_NE(TheProgress_Form(), nullptr);
                paints.emplace(TheProgress_Form()->Main_Label);
            });
            if (c.Unit.isEmpty()) {
                User.Trigger(window.UnitOptions_LoadNew);
                ChooseUnitType(User, QStringLiteral("240-2"));
                User.Answer(QStringLiteral("manually select the address"), QStringLiteral("No"));
            } else {
                SelectNode(UnitPath(c.Unit));
                User.Click(c.Button, Control(c.Button));
                User.Answer(c.Question, QStringLiteral("Yes"));
            }
            User.Then(
                QStringLiteral("the progress form painted while the unit holds back its answer; Cancel"),
                [&] {
                    const TTheProgress_Form* form = TheProgress_Form();
                    return holdsBack() && form->isVisible() && paints->Paints > 0 &&
                           (c.Stage.isEmpty() || form->Main_Label->text() == c.Stage);
                },
                [&] {
                    TTheProgress_Form* form = TheProgress_Form();
                    ASSERT_NE(form->windowHandle(), nullptr);
                    EXPECT_EQ(form->windowHandle()->transientParent(), window.windowHandle());
                    EXPECT_FALSE(window.isEnabled());
                    EXPECT_FALSE(form->Main_Label->text().isEmpty());
                    if (c.Peer == TPeer::Module) {
                        EXPECT_EQ(form->ProgressBar->value(), 100); // every line sent
                    }
                    for (QWidget* control :
                         {static_cast<QWidget*>(form->Main_Label), static_cast<QWidget*>(form->Sub_Label),
                          static_cast<QWidget*>(form->ProgressBar), static_cast<QWidget*>(form->Cancel_BitBtn)})
                        EXPECT_TRUE(PaintedAsItIs(control)) << control->objectName().toStdString();
                    sinceCancel.start();
                    TSessionUser::Press(form->Cancel_BitBtn);
                },
                [&] {
                    const TTheProgress_Form* form = TheProgress_Form();
                    return QStringLiteral("form shown %1, main text \"%2\", paints %3, the peer holds back %4")
                        .arg(form && form->isVisible())
                        .arg(form ? form->Main_Label->text() : QString())
                        .arg(paints ? paints->Paints : -1)
                        .arg(holdsBack());
                });
            User.Then(
                QStringLiteral("the operation ended"),
                [&window] { return !TheProgress_Form()->isVisible() && window.isEnabled(); },
                [&] {
                    // Answered within a moment (a loaded machine included).
                    EXPECT_LT(sinceCancel.elapsed(), 2000);
                });
            User.WaitIdle(QStringLiteral("cancelled without a message"));
            User.Check(QStringLiteral("the project as before"), [&] {
                EXPECT_EQ(window.Session->Units()->GetCount(), unitCount);
                EXPECT_EQ(Digests(folder), FBefore);
            });
            ExitDecliningBackup();
        });
        UnregisterComPort(SimulatedPort);
        paints.reset();
        EXPECT_EQ(code, 0);
        if (module) {
            EXPECT_EQ(module->ResetCount(), 0); // never told it was done
        }
    }
}

// The keys typed as a dialog opens land in its value, each time it opens,
// with the warning before it answered in a real message box; the page of
// the selected node is the only one drawn as frames follow one another and
// as a unit is collapsed over its selected child.
TEST_F(Session, TheKeysLandInTheDialogsValueAndOnlyTheSelectedNodesPageIsDrawn)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFolder(FixturePath(QStringLiteral("projects/legacy")), folder));
    // The visible frames of the frames' page and the scroll boxes drawn.
    const auto drawn = [this] {
        QStringList shown;
        for (QScrollArea* box : Window->Pages->PageControl()->findChildren<QScrollArea*>()) {
            if (!box->isVisible())
                continue;
            shown << box->objectName();
            for (QObject* child : box->children())
                if (auto* frame = qobject_cast<QWidget*>(child);
                    frame && frame != box->viewport() && !frame->objectName().startsWith(u"qt_") && frame->isVisible())
                    shown << QString::fromLatin1(frame->metaObject()->className());
        }
        return shown.join(QStringLiteral(", ")).toStdString();
    };
    const int code = Run([&](TTheMainForm& window) {
        OpenProject(folder);
        // Edit Parameter on the Output Offset twice: the warning answered,
        // then "16" typed at once.
        SelectNode(UnitPath(QStringLiteral("Pump House"), QStringLiteral("Unit Details")));
        for (const int showing : {1, 2}) {
            const QString when = QStringLiteral(" (") + QString::number(showing) + u')';
            User.Then(
                QStringLiteral("click the Output Offset row") + when,
                [this] { return Control(QStringLiteral("UnitWide_ListView"))() != nullptr; },
                [this] {
                    auto* list = static_cast<QAbstractItemView*>(Control(QStringLiteral("UnitWide_ListView"))());
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      list->visualRect(list->model()->index(0, 0)).center());
                });
            User.Click(QStringLiteral("Edit Parameter") + when, Control(QStringLiteral("UnitWide_BitBtn")));
            User.Answer(QStringLiteral("Output Offsets are normally generated automatically"), QStringLiteral("OK"));
            User.InDialog(
                QStringLiteral("Unit Details: keys typed at once") + when,
                [](QWidget& form) {
                    auto* value = form.findChild<QLineEdit*>(QStringLiteral("Edit_Value"));
                    return value && QApplication::focusWidget() == value;
                },
                [](QWidget& form) {
                    auto* value = form.findChild<QLineEdit*>(QStringLiteral("Edit_Value"));
                    EXPECT_FALSE(value->text().isEmpty());
                    EXPECT_EQ(value->selectedText(), value->text());
                    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("16"));
                    EXPECT_EQ(value->text(), QStringLiteral("16"));
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                });
            User.WaitIdle(QStringLiteral("the dialog cancelled") + when);
        }
        // The frames' page: each frame alone.
        const std::pair<QString, std::string> frames[] = {
            {QStringLiteral("Serial Units"), "ScrollBox_General, TFrame_UnitsSerial"},
            {QStringLiteral("Mappings"), "ScrollBox_General, TFrame_720RMTMappingsTable"},
            {QStringLiteral("Thermocouple"), "ScrollBox_General, TFrame_720RMTTables"},
        };
        for (const auto& frame : frames) {
            const QString& node = frame.first;
            const std::string shown = frame.second;
            SelectNode(node == QLatin1String("Serial Units") ? UnitPath(QStringLiteral("Well Pump"), node)
                                                             : UnitPath(QStringLiteral("Reservoir"), node));
            User.WaitIdle(QStringLiteral("shown: ") + node);
            User.Check(QStringLiteral("only its frame drawn: ") + node, [&drawn, shown] { EXPECT_EQ(drawn(), shown); });
        }
        // Reservoir collapsed by a click on its expander: it is selected and
        // its page alone drawn.
        User.Then(
            QStringLiteral("collapse Reservoir"), [] { return true; },
            [this] {
                QTreeView* tree = Window->Tree->TreeView();
                const QRect rect = tree->visualRect(Node(UnitPath(QStringLiteral("Reservoir"))));
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  QPoint(rect.left() - tree->indentation() / 2, rect.center().y()));
            });
        User.WaitIdle(QStringLiteral("Reservoir collapsed"));
        User.Check(QStringLiteral("Reservoir selected, its page alone"), [this, &drawn] {
            QTreeView* tree = Window->Tree->TreeView();
            const QModelIndex reservoir = Node(UnitPath(QStringLiteral("Reservoir")));
            EXPECT_FALSE(tree->isExpanded(reservoir));
            EXPECT_EQ(tree->currentIndex(), reservoir);
            EXPECT_EQ(drawn(), "Unit_ScrollBox");
        });
        static_cast<void>(window);
        ExitDecliningBackup();
    });
    EXPECT_EQ(code, 0);
}

} // namespace
} // namespace tarvix::test
