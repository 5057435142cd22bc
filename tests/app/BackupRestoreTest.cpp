// Backup, restore, templates and the table pack through the running main
// window: the fixture projects backed up and restored into empty folders,
// the archives a restore refuses or only half reads, the template that
// loses its TEMPLATE section, and the backup offered when a changed project
// closes.
//
// The gateway fixture (tests/fixtures/projects/profibus) is written again by
//   QT_QPA_PLATFORM=offscreen build/tests/app/test_app --gtest_also_run_disabled_tests
//     --gtest_filter='BackupRestore.DISABLED_WritesTheGatewayProject'
#include "FixtureProjects.h"
#include "ZipTestSupport.h"

#include "app/TarvixStartup.h"
#include "app/backup/BackupController.h"
#include "app/backup/BackupFiles.h"
#include "app/backup/ProjectArchive.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "foundation/settings/ComPorts.h"
#include "foundation/settings/IniFile.h"
#include "foundation/settings/TarvixRegistry.h"
#include "gateways/profibus/GSDLibrary.h"
#include "gateways/profibus/ProfibusDatabase.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "legacy/image240c/Maps240c.h"
#include "peers/ScriptedPeer.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/commslog/TheCommsForm.h"
#include "views/tree/ProjectTreeModel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvix::test {
namespace {

constexpr quint16 SlaveIdent = 0x80a7; // si0380a7.gsd
const QString GatewayName = QStringLiteral("Plant Gateway");
const QString NotRestored = QStringLiteral(" Project may not have been successfully restored.");
const QString NotBackedUp = QStringLiteral("\r\n\r\nBackup may not have been created successfully.");

// A small file system of its own (tmpfs) on a folder, to be filled up;
// unmounted when the object ends. Mounting needs root: without it the
// object is not mounted and the test using it is skipped.
class TSmallDisk
{
public:
    TSmallDisk(const QString& folder, qint64 bytes) : FFolder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        FMounted = ::mount("tarvix-test", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.constData()) == 0;
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;
    ~TSmallDisk()
    {
        if (FMounted)
            ::umount2(QFile::encodeName(FFolder).constData(), MNT_DETACH);
    }
    bool Mounted() const { return FMounted; }
    // Takes all but about `left` bytes of what is free with a file of its
    // own.
    bool Fill(qint64 left)
    {
        struct statvfs disk
        {};
        if (::statvfs(QFile::encodeName(FFolder).constData(), &disk) != 0)
            return false;
        const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
        QFile filler(QDir(FFolder).filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray block(4096, 'f');
        for (qint64 put = 0; put + block.size() <= free - left; put += block.size())
            if (filler.write(block) != block.size())
                break;
        return filler.flush() || left == 0;
    }

private:
    QString FFolder;
    bool FMounted = false;
};

// Another process that holds files open as a copy of the program holds a
// project's tables and Config.Dat: each with its exclusive lock, until the
// object ends.
class TOtherCopy
{
public:
    explicit TOtherCopy(const QStringList& files)
    {
        std::vector<QByteArray> paths;
        for (const QString& file : files)
            paths.push_back(QFile::encodeName(file));
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        FPid = ::fork();
        if (FPid == 0) {
            // Only calls that are safe in the child of a threaded process.
            ::close(ready[0]);
            ::close(release[1]);
            ::alarm(120);
            for (const QByteArray& path : paths) {
                const int fd = ::open(path.constData(), O_RDWR);
                if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                    ::_exit(1);
            }
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1)
                ::_exit(1);
            while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        FRelease = release[1];
        char byte = 0;
        FHolding = FPid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    TOtherCopy(const TOtherCopy&) = delete;
    TOtherCopy& operator=(const TOtherCopy&) = delete;
    ~TOtherCopy()
    {
        if (FRelease >= 0)
            ::close(FRelease);
        if (FPid > 0)
            ::waitpid(FPid, nullptr, 0);
    }
    bool Holding() const { return FHolding; }

private:
    pid_t FPid = -1;
    int FRelease = -1;
    bool FHolding = false;
};

// Every file of a folder by its name, with its bytes.
QMap<QString, QByteArray> FilesIn(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        files.insert(file.fileName(), ReadFileBytes(file.filePath()));
    return files;
}

// The hidden entries of a folder: what a restore or a backup left behind.
QStringList HiddenIn(const QString& folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(QStringLiteral("^\\.")));
}

class BackupRestore : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(Folder(QStringLiteral("GSD"))));
        ASSERT_TRUE(
            QFile::copy(FixturePath(QStringLiteral("gsd/si0380a7.gsd")), Folder(QStringLiteral("GSD/si0380a7.gsd"))));
        UseGSDFolder(QStringLiteral("GSD"));
    }

    QString Folder(const QString& name) const { return Scratch.filePath(name); }

    // The program's GSD library over a folder of the scratch space.
    void UseGSDFolder(const QString& name)
    {
        Hosts.push_back(std::make_unique<TGSDLibraryHost>(Folder(name)));
        Services->Install(GSDLibrarySeam(), Hosts.back().get());
    }

    // A copy of the fixture project, opened through the window.
    void OpenFixture(const QString& fixture)
    {
        const QString folder = Folder(QStringLiteral("projects/%1-%2").arg(fixture).arg(++Copies));
        ASSERT_TRUE(CopyFixtureProject(fixture, folder));
        OpenProjectThroughWindow(*Window, folder);
        ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    }

    // "&Backup Project" into the archive.
    void Backup(const QString& zip)
    {
        TestPrompt().Clear();
        TestPrompt().AnswerText(zip);
        Window->SaveAs_Menu->trigger();
    }

    // A restore command on the archive into the folder (chosen in the
    // project location dialog).
    void Restore(QAction* command, const QString& zip, const QString& target)
    {
        TestPrompt().Clear();
        TestPrompt().AnswerText(zip);
        TScriptedModal modal;
        modal.Expect<TNewProject_Form>([target](TNewProject_Form& form) {
            form.ProjectLocation_Edit->setText(target);
            form.OK_BitBtn->click();
        });
        command->trigger();
    }

    // Every caption of the project tree, indented by depth.
    QStringList TreeCaptions() const
    {
        QStringList lines;
        const QAbstractItemModel* model = Window->Tree->TreeModel();
        std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                lines << QString(depth * 2, u' ') + index.data().toString();
                walk(index, depth + 1);
            }
        };
        walk({}, 0);
        return lines;
    }

    TProfibusMstrConfig* Master() const
    {
        TUnits* units = Window->Session->Units();
        TUnit* unit = units ? dynamic_cast<TUnit*>(units->FindByName(GatewayName)) : nullptr;
        TMaps240c* maps = unit ? TMaps240c::Of(unit) : nullptr;
        I240cOwnedImage* config = maps ? maps->GetGatewayConfig() : nullptr;
        return config ? dynamic_cast<TProfibusMstrConfig*>(&config->GetImage()) : nullptr;
    }

    bool ConfigDatHeld() const
    {
        const TProject* project = Window->Session->Project();
        return project && project->GetXMLProject() && project->GetXMLProject()->IsFileOpen();
    }

    QStringList Messages() const { return TestPrompt().Texts(); }

    std::vector<std::unique_ptr<TGSDLibraryHost>> Hosts;
    int Copies = 0;
};

TEST_F(BackupRestore, TheFixtureProjectsComeBackWithTheirUnitsAndMappingsAndTheGSDFile)
{
    for (const QString& fixture : {QStringLiteral("legacy"), QStringLiteral("profibus")}) {
        SCOPED_TRACE(fixture.toStdString());
        UseGSDFolder(QStringLiteral("GSD"));
        OpenFixture(fixture);
        if (HasFatalFailure())
            return;
        const QStringList tree = TreeCaptions();
        const bool gateway = fixture == QLatin1String("profibus");
        if (gateway) {
            ASSERT_NE(Master(), nullptr);
            ASSERT_EQ(Master()->Database().SlaveCount(), 1);
        }
        Window->Session->Project()->SetBackedUp(false);
        ASSERT_TRUE(ConfigDatHeld());

        const QString zip = Folder(fixture + QStringLiteral(".zip"));
        Backup(zip);
        EXPECT_TRUE(Messages().contains(QStringLiteral("Database Pack complete.")));
        EXPECT_EQ(Messages().last(), QStringLiteral("Backup Complete.")) << Messages().join(u'\n').toStdString();
        EXPECT_TRUE(Window->Session->Project()->GetBackedUp());
        EXPECT_TRUE(ConfigDatHeld()) << "Config.Dat is taken back after the backup";
        QStringList entries;
        ASSERT_TRUE(TProjectArchive(zip).EntryNames(entries));
        EXPECT_EQ(entries.contains(QStringLiteral("si0380a7.gsd")), gateway) << entries.join(u' ').toStdString();
        EXPECT_TRUE(entries.contains(QStringLiteral("Config.Dat")));
        EXPECT_TRUE(entries.contains(QStringLiteral("Project.ini")));

        // Into an empty folder, on a machine whose GSD folder is empty.
        const QString gsdFolder = fixture + QStringLiteral("-GSD");
        UseGSDFolder(gsdFolder);
        const QString target = Folder(QStringLiteral("restored/") + fixture);
        ASSERT_TRUE(QDir().mkpath(target));
        Restore(Window->Restore_Menu, zip, target);
        ASSERT_NE(Window->Session->Project(), nullptr) << Messages().join(u'\n').toStdString();
        EXPECT_TRUE(Window->Session->IsOpen());
        EXPECT_EQ(QFileInfo(Window->Session->Project()->GetIniFileName()).absolutePath(), target);
        EXPECT_TRUE(Window->Session->Project()->GetBackedUp());
        EXPECT_EQ(TreeCaptions(), tree);
        EXPECT_EQ(QFileInfo::exists(Folder(gsdFolder + QStringLiteral("/si0380a7.gsd"))), gateway);
        if (gateway) {
            ASSERT_NE(Master(), nullptr);
            ASSERT_EQ(Master()->Database().SlaveCount(), 1);
            const auto& file = Master()->Database().GetSlave(0)->GetGSDFile();
            ASSERT_NE(file, nullptr) << "the slave finds its restored GSD file";
            EXPECT_EQ(QFileInfo(file->GetPath()).fileName(), QStringLiteral("si0380a7.gsd"));
        }
        Window->Projects->CloseProject();
    }
}

TEST_F(BackupRestore, ABackupThatCannotBeWrittenIsReportedAndConfigDatIsTakenBack)
{
    OpenFixture(QStringLiteral("legacy"));
    Window->Session->Project()->SetBackedUp(false);
    Backup(Folder(QStringLiteral("no/such/folder/backup.zip")));
    EXPECT_TRUE(Messages().last().endsWith(QStringLiteral("\r\n\r\nBackup may not have been created successfully.")))
        << Messages().join(u'\n').toStdString();
    EXPECT_FALSE(Window->Session->Project()->GetBackedUp());
    EXPECT_TRUE(ConfigDatHeld());

    // Cancelled in the save dialog: nothing written, nothing said.
    TestPrompt().Clear();
    TestPrompt().AnswerText(std::nullopt);
    Window->SaveAs_Menu->trigger();
    EXPECT_EQ(Messages(),
              (QStringList{QStringLiteral("Database Pack complete."), QStringLiteral("Select Backup Location...")}));
    EXPECT_FALSE(Window->Session->Project()->GetBackedUp());
}

TEST_F(BackupRestore, ArchivesThatDoNotRestoreOpenNoProject)
{
    const QString gsd = QString::fromLatin1(ReadFileBytes(FixturePath(QStringLiteral("gsd/si0380a7.gsd"))));
    const QByteArray marker = "UNITS-TABLE-BYTES-0123456789";
    struct TCase
    {
        const char* Name;
        std::vector<TZipEntry> Entries;
        bool Damage;
        QString Expected; // the last message
        bool FormShown;
        bool Missing = false; // gone before it is read
    };
    const QString notAProject = QStringLiteral("The selected file is corrupt, or not a valid Project.");
    const QString halfRestored = QStringLiteral(" Project may not have been successfully restored.");
    const std::vector<TCase> cases = {
        {"no Project.ini", {{QStringLiteral("Units.DBF"), "units"}}, false, notAProject, false},
        {"not an archive", {}, false, notAProject, false},
        {"gone",
         {},
         false,
         QStringLiteral("\" could not be read: ") + QString::fromLocal8Bit(std::strerror(ENOENT)),
         false,
         true},
        {"damaged table, good GSD file",
         {{QStringLiteral("Project.ini"), "[PROJECT_DETAILS]\r\nNAME=Broken\r\n"},
          {QStringLiteral("Units.DBF"), marker + QByteArray(64, 'x'), {}, true},
          {QStringLiteral("fresh.gsd"), gsd.toLatin1()}},
         true,
         halfRestored,
         true},
        {"an entry outside the folder",
         {{QStringLiteral("Project.ini"), "[PROJECT_DETAILS]\r\nNAME=Slip\r\n"},
          {QStringLiteral("../escaped.dbf"), "x"}},
         false,
         // The cause and what it means, as two sentences.
         QStringLiteral("../escaped.dbf: refused: the name leaves the folder.") + halfRestored,
         true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        OpenFixture(QStringLiteral("legacy"));
        const QString zip = Folder(QString::fromUtf8(test.Name).replace(u' ', u'_') + QStringLiteral(".zip"));
        if (test.Missing) {
            ASSERT_FALSE(QFileInfo::exists(zip));
        } else if (test.Entries.empty()) {
            WriteFileBytes(zip, "PK but not really");
        } else {
            ASSERT_TRUE(WriteZip(zip, test.Entries));
        }
        if (test.Damage) {
            ASSERT_TRUE(DamageZip(zip, marker));
        }
        const QString target = Folder(QStringLiteral("target/") + QString::fromUtf8(test.Name));
        ASSERT_TRUE(QDir().mkpath(target));
        TestPrompt().Clear();
        TestPrompt().AnswerText(zip);
        {
            TScriptedModal modal;
            if (test.FormShown) {
                modal.Expect<TNewProject_Form>([target](TNewProject_Form& form) {
                    form.ProjectLocation_Edit->setText(target);
                    form.OK_BitBtn->click();
                });
            }
            Window->Restore_Menu->trigger();
        }
        EXPECT_EQ(Window->Session->Project(), nullptr) << "the open project was closed, none opened";
        EXPECT_FALSE(Window->Session->IsOpen());
        ASSERT_FALSE(Messages().isEmpty());
        EXPECT_TRUE(Messages().last().endsWith(test.Expected)) << Messages().join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(Folder(QStringLiteral("target/escaped.dbf"))));
        EXPECT_FALSE(QFileInfo::exists(Folder(QStringLiteral("escaped.dbf"))));
    }
}

// A restored project whose Project.ini has no name is listed among the
// recent projects under its folder's name, and the project opened before
// stays listed, also as the settings are read again.
TEST_F(BackupRestore, ARestoredProjectWithoutANameKeepsTheRecentListWhole)
{
    OpenFixture(QStringLiteral("legacy"));
    const QString opened = Window->Session->Project()->GetIniFileName();
    std::vector<TZipEntry> entries;
    const QDir fixture(FixturePath(QStringLiteral("projects/legacy")));
    for (const QString& name : fixture.entryList(QDir::Files)) {
        QByteArray bytes = ReadFileBytes(fixture.filePath(name));
        if (name == QLatin1String("Project.ini")) {
            QByteArrayList lines = bytes.split('\n');
            lines.removeIf([](const QByteArray& line) { return line.startsWith("NAME="); });
            bytes = lines.join('\n');
        }
        entries.push_back({name, bytes});
    }
    const QString zip = Folder(QStringLiteral("nameless.zip"));
    ASSERT_TRUE(WriteZip(zip, entries));
    const QString target = Folder(QStringLiteral("restored/Nameless"));
    ASSERT_TRUE(QDir().mkpath(target));
    Restore(Window->Restore_Menu, zip, target);
    ASSERT_NE(Window->Session->Project(), nullptr) << Messages().join(u'\n').toStdString();
    ASSERT_TRUE(Window->Session->Project()->GetName().trimmed().isEmpty());
    for (const bool reread : {false, true}) {
        SCOPED_TRACE(reread ? "read again" : "as added");
        TTarvixRegEntries& recent = *Window->RegEntries;
        if (reread) {
            ASSERT_TRUE(recent.ReadSettings());
        }
        ASSERT_EQ(recent.RecentProjectCount(), 2);
        EXPECT_EQ(recent.RecentProjectName(0), QStringLiteral("Nameless"));
        EXPECT_EQ(QFileInfo(recent.RecentProjectLocation(0)).absolutePath(), target);
        EXPECT_EQ(recent.RecentProjectName(1), QStringLiteral("Waterworks"));
        EXPECT_EQ(recent.RecentProjectLocation(1), opened);
    }
}

TEST_F(BackupRestore, ATemplateLosesItsTemplateSectionAndGetsANewSystemAddress)
{
    // A template archive: the legacy project with a TEMPLATE section and a
    // system address no new one can have.
    const QString source = Folder(QStringLiteral("template"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), source));
    {
        TIniFile ini(ProjectIniPathIn(source));
        ini.WriteString(TProject::TemplateSection, QStringLiteral("Kind"), QStringLiteral("Pump station"));
        ini.WriteString(TProject::DetailsSection, QStringLiteral("SystemAddress"), QStringLiteral("32767"));
    }
    const QString zip = Folder(QStringLiteral("Pump station.zip"));
    QStringList messages;
    ASSERT_TRUE(TProjectArchive(zip).AddFiles(FolderBackupFiles(source), messages).Done());

    for (QAction* command : {Window->Menu_NewTemplate, Window->Menu_TestTemplate}) {
        SCOPED_TRACE(command->objectName().toStdString());
        const QString target = Folder(QStringLiteral("made/") + command->objectName());
        ASSERT_TRUE(QDir().mkpath(target));
        Restore(command, zip, target);
        TProject* project = Window->Session->Project();
        ASSERT_NE(project, nullptr) << Messages().join(u'\n').toStdString();
        EXPECT_TRUE(project->GetBackedUp());
        EXPECT_NE(project->GetSystemAddress(), 32767);
        EXPECT_GE(project->GetSystemAddress(), 1);
        EXPECT_LE(project->GetSystemAddress(), 32000);
        const TIniFile ini(ProjectIniPathIn(target));
        EXPECT_FALSE(ini.SectionExists(TProject::TemplateSection));
        EXPECT_EQ(ini.ReadString(TProject::DetailsSection, QStringLiteral("SystemAddress"), QString()),
                  QString::number(project->GetSystemAddress()));
        EXPECT_EQ(TNewProject_Form::DefaultCaption, TheNewProject_Form()->windowTitle());
        EXPECT_FALSE(TheNewProject_Form()->RestoreMode);
    }
    // The remembered target folder is the one above the chosen location.
    EXPECT_EQ(Window->Backups->NewTemplateTargetFolder, Folder(QStringLiteral("made")));
}

TEST_F(BackupRestore, ClosingAChangedProjectOffersTheBackupOnce)
{
    OpenFixture(QStringLiteral("legacy"));
    Window->Menu_FileBackupProjectPrompt->setChecked(true);
    const QString question = QStringLiteral("Would like to save a backup copy of the current project 'Waterworks'?");
    const auto asked = [&] { return static_cast<int>(Messages().count(question)); };

    // Backed up: nothing asked.
    Window->Session->Project()->SetBackedUp(true);
    EXPECT_TRUE(Window->Backups->OfferBackup());
    EXPECT_EQ(asked(), 0);

    // Changed: Cancel keeps the window and the project.
    Window->Session->Project()->SetBackedUp(false);
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    EXPECT_FALSE(Window->close());
    EXPECT_EQ(asked(), 1);
    EXPECT_TRUE(Window->Session->IsOpen());

    // With the switch off: nothing asked.
    Window->Menu_FileBackupProjectPrompt->setChecked(false);
    TestPrompt().Clear();
    EXPECT_TRUE(Window->Backups->OfferBackup());
    EXPECT_EQ(asked(), 0);
    Window->Menu_FileBackupProjectPrompt->setChecked(true);

    // No: the window closes without a backup, asked once.
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo);
    EXPECT_TRUE(Window->close());
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(Window->Session->Project(), nullptr);
    EXPECT_TRUE(QDir(Scratch.path()).entryList({QStringLiteral("*.zip")}, QDir::Files).isEmpty());
}

TEST_F(BackupRestore, AnOlderProjectIsBackedUpBeforeItsUpgrade)
{
    const QString folder = Folder(QStringLiteral("old"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    {
        TIniFile ini(ProjectIniPathIn(folder));
        ini.WriteString(TProject::DetailsSection, QStringLiteral("VERSION"), QStringLiteral("0.1"));
        ini.WriteString(TProject::DetailsSection, QStringLiteral("BUILD"), QStringLiteral("1"));
    }
    const QString zip = Folder(QStringLiteral("before upgrade.zip"));
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TNewProject_Form>([&](TNewProject_Form& form) {
            TestPrompt().AnswerText(folder);
            TestPrompt().AnswerText(zip);
            form.Location_BitBtn->click();
            form.OK_BitBtn->click();
        });
        Window->OpenProject_Menu->trigger();
    }
    ASSERT_NE(Window->Session->Project(), nullptr) << Messages().join(u'\n').toStdString();
    EXPECT_TRUE(Messages().contains(QStringLiteral("Backup Complete."))) << Messages().join(u'\n').toStdString();
    EXPECT_FALSE(Messages().contains(QStringLiteral("Database Pack complete."))) << "the folder is not packed";
    QStringList entries;
    ASSERT_TRUE(TProjectArchive(zip).EntryNames(entries));
    EXPECT_EQ(entries.first(), QStringLiteral("Project.ini"));
    EXPECT_TRUE(entries.contains(QStringLiteral("Units.DBF")));
    EXPECT_TRUE(entries.contains(QStringLiteral("UserCfg.bin")));
    EXPECT_EQ(entries.last(), QStringLiteral("Config.Dat"));
    // The archive holds the project as it was before the upgrade.
    const QString restored = Folder(QStringLiteral("check"));
    ASSERT_TRUE(TProjectArchive(zip).Extract(ProjectExtractPatterns(), restored).Done());
    EXPECT_EQ(
        TIniFile(ProjectIniPathIn(restored)).ReadString(TProject::DetailsSection, QStringLiteral("VERSION"), QString()),
        QStringLiteral("0.1"));
}

TEST_F(BackupRestore, PackAllDatabasesAndBackupNeedAnOpenProject)
{
    TestPrompt().Clear();
    Window->PackDatabases_Menu->trigger();
    EXPECT_TRUE(Messages().isEmpty()) << "nothing without a project";
    Window->SaveAs_Menu->trigger();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("A Project must be opened to perform this operation.")});

    OpenFixture(QStringLiteral("legacy"));
    const QStringList tree = TreeCaptions();
    TestPrompt().Clear();
    Window->PackDatabases_Menu->trigger();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Database Pack complete.")});
    EXPECT_TRUE(Window->Session->IsOpen());
    EXPECT_EQ(TreeCaptions(), tree);
}

// A table the pack cannot open again (its file spoiled behind the
// program's back): Backup Project, as Pack all Databases, closes the project
// after the pack's message, so that no edit of that table can be lost
// without a word, and writes no archive.
TEST_F(BackupRestore, ATableThePackCannotOpenAgainClosesTheProject)
{
    const QString zip = Folder(QStringLiteral("spoiled.zip"));
    for (QAction* command : {Window->SaveAs_Menu, Window->PackDatabases_Menu}) {
        SCOPED_TRACE(command->objectName().toStdString());
        OpenFixture(QStringLiteral("legacy"));
        const QString folder = Window->Session->Project()->GetFolder();
        Window->Session->Project()->SetBackedUp(false);
        WriteFileBytes(QDir(folder).filePath(QStringLiteral("Mapping.DBF")), "not a table");
        TestPrompt().Clear();
        TestPrompt().AnswerText(zip);
        command->trigger();
        EXPECT_EQ(Window->Session->Project(), nullptr) << Messages().join(u'\n').toStdString();
        EXPECT_FALSE(Window->Session->IsOpen());
        EXPECT_TRUE(Window->Blank_ScrollBox->isVisible());
        EXPECT_TRUE(TreeCaptions().isEmpty()) << TreeCaptions().join(u'\n').toStdString();
        ASSERT_FALSE(Messages().isEmpty());
        EXPECT_FALSE(Messages().contains(QStringLiteral("Database Pack complete.")));
        EXPECT_FALSE(Messages().contains(QStringLiteral("Select Backup Location..."))) << "no archive is asked for";
        EXPECT_FALSE(QFileInfo::exists(zip));
        TestPrompt().Clear(); // the archive's name, not asked for
    }
}

// A table file gone from the folder: Backup Project, as Pack all Databases,
// tells once why the table could not be packed and that the project was
// closed for it.
TEST_F(BackupRestore, ATableFileGoneIsToldOnceWithTheProjectsClosing)
{
    const QString zip = Folder(QStringLiteral("gone.zip"));
    for (QAction* command : {Window->SaveAs_Menu, Window->PackDatabases_Menu}) {
        SCOPED_TRACE(command->objectName().toStdString());
        OpenFixture(QStringLiteral("legacy"));
        const QString folder = Window->Session->Project()->GetFolder();
        ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("Setpoint.DBF"))));
        TestPrompt().Clear();
        TestPrompt().AnswerText(zip);
        command->trigger();
        EXPECT_EQ(Window->Session->Project(), nullptr);
        ASSERT_EQ(Messages().size(), 1) << Messages().join(u'\n').toStdString();
        EXPECT_EQ(TestPrompt().Records()[0].Type, TMsgDlgType::mtError);
        EXPECT_TRUE(Messages()[0].contains(QStringLiteral("Setpoint.DBF"))) << Messages()[0].toStdString();
        EXPECT_TRUE(Messages()[0].endsWith(QStringLiteral("The project was closed."))) << Messages()[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(zip));
        TestPrompt().Clear(); // the archive's name, not asked for
    }
}

// A restore that cannot be completed (a damaged archive, a project another
// copy of the program has open, a full disk) leaves the project it would
// have replaced as it was, byte for byte, says so, and opens nothing. Then
// a restore that can be completed replaces the project's files.
TEST_F(BackupRestore, ARestoreThatCannotBeCompletedLeavesTheProjectThereByteForByte)
{
    OpenFixture(QStringLiteral("legacy"));
    const QString zip = Folder(QStringLiteral("Waterworks.zip"));
    Backup(zip);
    ASSERT_EQ(Messages().last(), QStringLiteral("Backup Complete.")) << Messages().join(u'\n').toStdString();
    Window->Projects->CloseProject();
    const QByteArray marker = "UNITS-TABLE-BYTES-0123456789";
    const QString damaged = Folder(QStringLiteral("damaged.zip"));
    ASSERT_TRUE(WriteZip(damaged, {{QStringLiteral("Project.ini"), "[PROJECT_DETAILS]\r\nNAME=Broken\r\n"},
                                   {QStringLiteral("Units.DBF"), marker + QByteArray(64, 'x'), {}, true}}));
    ASSERT_TRUE(DamageZip(damaged, marker));

    struct TCase
    {
        const char* Name;
        QString Archive;
        QString Reason; // in the message
        bool OtherCopy = false;
        bool FullDisk = false;
    };
    const std::vector<TCase> cases = {
        {"a damaged archive", damaged, QString()},
        {"another copy has the project open", zip, QStringLiteral("is in use"), true},
        {"a full disk", zip, QString(), false, true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const QString parent = Folder(QStringLiteral("on/") + QString::fromUtf8(test.Name).replace(u' ', u'_'));
        std::optional<TSmallDisk> disk;
        if (test.FullDisk) {
            disk.emplace(parent, 256 * 1024);
            if (!disk->Mounted()) {
                std::cout << "[ SKIPPED  ] " << test.Name << ": no file system can be mounted here" << std::endl;
                continue;
            }
        }
        const QString target = QDir(parent).filePath(QStringLiteral("Waterworks"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), target));
        const QMap<QString, QByteArray> before = FilesIn(target);
        std::optional<TOtherCopy> other;
        if (test.OtherCopy) {
            other.emplace(QStringList{QDir(target).filePath(QStringLiteral("Units.DBF")),
                                      QDir(target).filePath(QStringLiteral("Config.Dat"))});
            ASSERT_TRUE(other->Holding());
        }
        if (disk) {
            // Room for a part of the project only.
            ASSERT_TRUE(disk->Fill(12 * 1024));
        }
        // "A project already exists in ... Overwrite it?" is answered OK.
        Restore(Window->Restore_Menu, test.Archive, target);
        EXPECT_EQ(Window->Session->Project(), nullptr) << "nothing is opened";
        ASSERT_FALSE(Messages().isEmpty());
        EXPECT_TRUE(Messages().last().endsWith(NotRestored)) << Messages().join(u'\n').toStdString();
        EXPECT_TRUE(Messages().last().contains(test.Reason)) << Messages().last().toStdString();
        EXPECT_TRUE(FilesIn(target) == before) << "the project is as it was";
        EXPECT_TRUE(HiddenIn(parent).isEmpty()) << HiddenIn(parent).join(u' ').toStdString();
        EXPECT_TRUE(HiddenIn(target).isEmpty()) << HiddenIn(target).join(u' ').toStdString();
    }

    // Nothing in the way: the archive's files replace the project's.
    const QString target = Folder(QStringLiteral("on/a_damaged_archive/Waterworks"));
    WriteFileBytes(QDir(target).filePath(QStringLiteral("notes.txt")), "kept");
    Restore(Window->Restore_Menu, zip, target);
    ASSERT_NE(Window->Session->Project(), nullptr) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(QFileInfo(Window->Session->Project()->GetIniFileName()).absolutePath(), target);
    Window->Projects->CloseProject();
    EXPECT_EQ(ReadFileBytes(QDir(target).filePath(QStringLiteral("notes.txt"))), QByteArray("kept"));
    EXPECT_TRUE(HiddenIn(Folder(QStringLiteral("on/a_damaged_archive"))).isEmpty());
}

// The archive's files take the project's place by renames; when one of them
// fails part way (the new Units.DBF cannot be put in place, after the files
// before it were), every file replaced goes back and every new one goes,
// and the message says so. When a file replaced cannot even be put back, it
// is not lost: the folder holding it is kept and named.
TEST_F(BackupRestore, ARenameThatFailsPartWayPutsEveryFileBackOrKeepsTheOnlyCopy)
{
    OpenFixture(QStringLiteral("legacy"));
    const QString zip = Folder(QStringLiteral("Waterworks.zip"));
    Backup(zip);
    ASSERT_EQ(Messages().last(), QStringLiteral("Backup Complete.")) << Messages().join(u'\n').toStdString();
    Window->Projects->CloseProject();

    const QString units = QStringLiteral("Units.DBF");
    struct TCase
    {
        const char* Name;
        bool PutBackFails; // the first rename of the old Units.DBF back into the project
    };
    for (const TCase& test :
         {TCase{"the new file cannot be put in place", false}, TCase{"nor can the old one be put back", true}}) {
        SCOPED_TRACE(test.Name);
        const QString parent = Folder(QStringLiteral("renames/") + QString::fromUtf8(test.Name).replace(u' ', u'_'));
        const QString target = QDir(parent).filePath(QStringLiteral("Waterworks"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), target));
        // Every file of the project differs from the archive's.
        for (const QString& name : QDir(target).entryList(QDir::Files))
            WriteFileBytes(QDir(target).filePath(name), "old " + name.toLatin1());
        const QMap<QString, QByteArray> before = FilesIn(target);

        QStringList renames;
        bool putBackRefused = false;
        TScopedInstall<TRenameCall> failing(StagedRenameSeam(), [&](const QString& from, const QString& to) {
            renames << QFileInfo(from).dir().dirName() + u'/' + QFileInfo(from).fileName();
            const bool intoProject = QFileInfo(to).absolutePath() == target;
            if (intoProject && QFileInfo(to).fileName() == units && from.contains(QLatin1String(".restore."))) {
                return EIO;
            }
            if (intoProject && QFileInfo(to).fileName() == units && test.PutBackFails && !putBackRefused) {
                putBackRefused = true;
                return EACCES;
            }
            return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
        });
        Restore(Window->Restore_Menu, zip, target);
        EXPECT_EQ(Window->Session->Project(), nullptr) << "nothing is opened";
        ASSERT_FALSE(Messages().isEmpty());
        const QString message = Messages().last();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(QDir(target).filePath(units)) +
                                     QStringLiteral("\" could not be written: ") +
                                     QString::fromLocal8Bit(std::strerror(EIO)) + u'.'))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith(NotRestored)) << message.toStdString();
        EXPECT_GT(renames.size(), 4) << "files before Units.DBF were put in place first";

        QMap<QString, QByteArray> after = FilesIn(target);
        if (!test.PutBackFails) {
            EXPECT_TRUE(message.contains(QStringLiteral("The files replaced were put back."))) << message.toStdString();
            EXPECT_TRUE(after == before) << "the project is as it was";
            EXPECT_TRUE(HiddenIn(parent).isEmpty()) << HiddenIn(parent).join(u' ').toStdString();
            continue;
        }
        // Units.DBF is missing from the project; its only copy is kept where
        // the message says, and every other file is as it was.
        EXPECT_FALSE(after.contains(units));
        after.insert(units, before.value(units));
        EXPECT_TRUE(after == before);
        const QStringList kept = HiddenIn(parent).filter(QStringLiteral(".replaced-"));
        ASSERT_EQ(kept.size(), 1) << HiddenIn(parent).join(u' ').toStdString();
        const QString keptFolder = QDir(parent).filePath(kept.first());
        EXPECT_EQ(ReadFileBytes(QDir(keptFolder).filePath(units)), before.value(units));
        EXPECT_TRUE(message.contains(QStringLiteral("The files replaced are kept in \"") +
                                     QDir::toNativeSeparators(keptFolder) + QStringLiteral("\".")))
            << message.toStdString();
        EXPECT_EQ(HiddenIn(parent).filter(QStringLiteral(".restore.")), QStringList()) << "nothing staged is left";
    }
}

// A restore into a new folder (a project name typed in the location dialog)
// that fails takes the folder away again: the same name can be chosen for
// the next try, which restores the project there.
TEST_F(BackupRestore, AFailedRestoreIntoANewFolderTakesItAwaySoTheNameCanBeUsedAgain)
{
    OpenFixture(QStringLiteral("legacy"));
    const QString zip = Folder(QStringLiteral("Waterworks.zip"));
    Backup(zip);
    ASSERT_EQ(Messages().last(), QStringLiteral("Backup Complete.")) << Messages().join(u'\n').toStdString();
    Window->Projects->CloseProject();
    const QByteArray marker = "UNITS-TABLE-BYTES-0123456789";
    const QString damaged = Folder(QStringLiteral("damaged.zip"));
    ASSERT_TRUE(WriteZip(damaged, {{QStringLiteral("Project.ini"), "[PROJECT_DETAILS]\r\nNAME=Broken\r\n"},
                                   {QStringLiteral("Units.DBF"), marker + QByteArray(64, 'x'), {}, true}}));
    ASSERT_TRUE(DamageZip(damaged, marker));

    // The location dialog: the folder browsed to, the name typed, OK, and
    // "Do you wish to create the new directory ...?" answered OK.
    const QString base = Folder(QStringLiteral("restores"));
    ASSERT_TRUE(QDir().mkpath(base));
    const QString made = QDir(base).filePath(QStringLiteral("Plant"));
    const auto restoreAsNew = [&](const QString& archive) {
        TestPrompt().Clear();
        TestPrompt().AnswerText(archive);
        TScriptedModal modal;
        modal.Expect<TNewProject_Form>([&](TNewProject_Form& form) {
            TestPrompt().AnswerText(base);
            form.Location_BitBtn->click();
            QTest::keyClicks(form.ProjectName_Edit, QStringLiteral("Plant"));
            EXPECT_EQ(form.ProjectLocation_Edit->text(), base + QStringLiteral("/Plant"));
            TestPrompt().Answer(mrOk);
            form.OK_BitBtn->click();
        });
        Window->Restore_Menu->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
    };

    restoreAsNew(damaged);
    EXPECT_EQ(Window->Session->Project(), nullptr);
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_TRUE(Messages().last().endsWith(NotRestored)) << Messages().join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(made)) << "the folder made for the restore is gone";
    EXPECT_TRUE(HiddenIn(base).isEmpty()) << HiddenIn(base).join(u' ').toStdString();

    restoreAsNew(zip);
    EXPECT_FALSE(Messages().join(u'\n').contains(QStringLiteral("already exists")))
        << Messages().join(u'\n').toStdString();
    ASSERT_NE(Window->Session->Project(), nullptr) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(QFileInfo(Window->Session->Project()->GetIniFileName()).absolutePath(), made);
    EXPECT_EQ(Window->Session->Project()->GetName(), QStringLiteral("Waterworks"));
    Window->Projects->CloseProject();
}

// What a restore or a backup that was killed left (the restore's hidden
// staging folder beside or inside the project folder, the backup's half
// written archive) is removed when a restore or a backup next uses that
// folder; what a running copy of the program is writing stays.
TEST_F(BackupRestore, WhatAKilledRestoreOrBackupLeftIsRemovedWhenTheFolderIsNextUsed)
{
    OpenFixture(QStringLiteral("legacy"));
    const QString backups = Folder(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(backups));
    const QString zip = QDir(backups).filePath(QStringLiteral("Waterworks.zip"));
    // No process runs with this id (beyond any pid_max); this one runs.
    const QString gone = QStringLiteral("2000000001");
    const QString running = QString::number(QCoreApplication::applicationPid());
    const QString staleArchive = QStringLiteral(".Waterworks.zip.") + gone + QStringLiteral("-0123abcd.tmp");
    const QString liveArchive = QStringLiteral(".Waterworks.zip.") + running + QStringLiteral("-0123abcd.tmp");
    WriteFileBytes(QDir(backups).filePath(staleArchive), "PK half");
    WriteFileBytes(QDir(backups).filePath(liveArchive), "PK half");
    Backup(zip);
    ASSERT_EQ(Messages().last(), QStringLiteral("Backup Complete.")) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(HiddenIn(backups), QStringList{liveArchive});
    Window->Projects->CloseProject();

    const QString parent = Folder(QStringLiteral("projects"));
    const QString target = QDir(parent).filePath(QStringLiteral("Waterworks"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), target));
    const QString staleStaging = QStringLiteral(".Waterworks.restore.") + gone + QStringLiteral("-0123abcd.tmp");
    const QString liveStaging = QStringLiteral(".Waterworks.restore.") + running + QStringLiteral("-89abcdef.tmp");
    for (const QString& folder : {parent, target}) {
        ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(staleStaging + QStringLiteral("/inner"))));
        WriteFileBytes(QDir(folder).filePath(staleStaging + QStringLiteral("/Units.DBF")), "staged");
        ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(liveStaging)));
    }
    Restore(Window->Restore_Menu, zip, target);
    ASSERT_NE(Window->Session->Project(), nullptr) << Messages().join(u'\n').toStdString();
    Window->Projects->CloseProject();
    EXPECT_EQ(HiddenIn(parent), QStringList{liveStaging});
    EXPECT_EQ(HiddenIn(target), QStringList{liveStaging});
}

// A Restore whose archive holds a GSD file of the project's Profibus slave:
// after it the library lists the file once, with the content that is the
// newer of the archive's and the folders', and the restored slave has that
// content; the library's folders change only once the project is whole.
TEST_F(BackupRestore, AfterARestoreTheGSDLibraryAndTheSlaveHoldTheNewerFileOnce)
{
    const QByteArray oldGSD = ReadFileBytes(FixturePath(QStringLiteral("gsd/si0380a7.gsd")));
    QByteArray newGSD = oldGSD;
    newGSD.replace("Revision=\"2.0\"", "Revision=\"2.1\"");
    ASSERT_NE(newGSD, oldGSD);
    const QDateTime earlier(QDate(2020, 3, 1), QTime(12, 0));
    const QDateTime later(QDate(2024, 3, 1), QTime(12, 0));
    const QString gsdName = QStringLiteral("si0380a7.gsd");

    struct TCase
    {
        const char* Name;
        bool TwoFolders; // the program's folder holds the old file, installs go to another
        bool ArchiveNewer;
        bool CommitFails = false; // the project's Units.DBF cannot be put in place
        QString Revision;         // of the library's file after the restore
    };
    const std::vector<TCase> cases = {
        {"newer than the library's", false, true, false, QStringLiteral("2.1")},
        {"newer than the program folder's", true, true, false, QStringLiteral("2.1")},
        {"older than the program folder's", true, false, false, QStringLiteral("2.0")},
        {"the project cannot be put in place", false, true, true, QStringLiteral("2.0")},
    };
    int run = 0;
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const QString program = Folder(QStringLiteral("gsd%1/program").arg(++run));
        const QString install = test.TwoFolders ? Folder(QStringLiteral("gsd%1/user").arg(run)) : program;
        ASSERT_TRUE(QDir().mkpath(program));
        const QString held = QDir(program).filePath(gsdName);
        WriteFileBytes(held, oldGSD);
        {
            QFile file(held);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(test.ArchiveNewer ? earlier : later, QFileDevice::FileModificationTime));
        }
        Hosts.push_back(std::make_unique<TGSDLibraryHost>(program, test.TwoFolders ? install : QString()));
        Services->Install(GSDLibrarySeam(), Hosts.back().get());
        // The library is read before the restore, as the open project had it.
        OpenFixture(QStringLiteral("profibus"));
        if (HasFatalFailure())
            return;
        ASSERT_NE(TheGSDLibrary().FindByIdent(SlaveIdent), nullptr);

        std::vector<TZipEntry> entries;
        const QDir fixture(FixtureProjectPath(QStringLiteral("profibus")));
        for (const QString& name : fixture.entryList(QDir::Files))
            entries.push_back({name, ReadFileBytes(fixture.filePath(name))});
        entries.push_back({gsdName, newGSD, test.ArchiveNewer ? later : earlier});
        const QString zip = Folder(QStringLiteral("gsd%1.zip").arg(run));
        ASSERT_TRUE(WriteZip(zip, entries));

        const QString target = Folder(QStringLiteral("gsd%1/Plant").arg(run));
        std::optional<TScopedInstall<TRenameCall>> failing;
        if (test.CommitFails)
            failing.emplace(StagedRenameSeam(), [target](const QString& from, const QString& to) {
                if (QFileInfo(to).absolutePath() == target && QFileInfo(to).fileName() == QLatin1String("Units.DBF"))
                    return EIO;
                return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0
                                                                                                             : errno;
            });
        Restore(Window->Restore_Menu, zip, target);
        failing.reset();

        // The library: the file once, read again.
        int listed = 0;
        for (int n = 0; n < TheGSDLibrary().Count(); ++n)
            listed += TheGSDLibrary().Files(n)->IdentNumber == SlaveIdent;
        EXPECT_EQ(listed, 1);
        const auto file = TheGSDLibrary().FindByIdent(SlaveIdent);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Revision, test.Revision);
        const bool written = test.ArchiveNewer && !test.CommitFails;
        EXPECT_EQ(ReadFileBytes(held), written && !test.TwoFolders ? newGSD : oldGSD)
            << "the program's folder changes only when it is the install folder";
        if (test.TwoFolders) {
            EXPECT_EQ(QFileInfo::exists(QDir(install).filePath(gsdName)), written);
        }
        if (test.CommitFails) {
            EXPECT_EQ(Window->Session->Project(), nullptr);
            EXPECT_TRUE(Messages().last().endsWith(NotRestored)) << Messages().join(u'\n').toStdString();
            continue;
        }
        // The restored slave has the library's content.
        ASSERT_NE(Window->Session->Project(), nullptr) << Messages().join(u'\n').toStdString();
        ASSERT_NE(Master(), nullptr);
        ASSERT_EQ(Master()->Database().SlaveCount(), 1);
        const auto& slaveFile = Master()->Database().GetSlave(0)->GetGSDFile();
        ASSERT_NE(slaveFile, nullptr);
        EXPECT_EQ(slaveFile->Revision, test.Revision);
        if (written) {
            EXPECT_EQ(ReadFileBytes(slaveFile->GetPath()), newGSD);
        }
        Window->Projects->CloseProject();
    }
}

// File > Restore Project while the Communications Log captures from a unit
// of the open project: the log stops and closes with the project, before
// the restore's location dialog shows, as at Close Project.
TEST_F(BackupRestore, TheCommunicationsLogClosesWithItsProjectAtRestore)
{
    constexpr int Port = 45;
    tarvix::peers::TScriptedPeer peer;
    RegisterComPort(Port, QString::fromStdString(peer.SlavePath()));
    const auto unregister = qScopeGuard([] { UnregisterComPort(Port); });
    OpenFixture(QStringLiteral("legacy"));
    const QString zip = Folder(QStringLiteral("Waterworks.zip"));
    Backup(zip);
    ASSERT_EQ(Messages().last(), QStringLiteral("Backup Complete.")) << Messages().join(u'\n').toStdString();

    TUnits* units = Window->Session->Units();
    ASSERT_TRUE(Window->Tree->SelectNode(
        Window->Tree->FindNodeOfUnit(dynamic_cast<TUnit*>(units->FindByName(QStringLiteral("Pump House"))))));
    Window->findChild<QPushButton*>(QStringLiteral("Diagnostics_BitBtn"))->click();
    TTheComms_Form* log = TheComms_Form();
    ASSERT_TRUE(log->isVisible());
    log->PortBox()->setCurrentIndex(log->PortBox()->findText(ComPortName(Port)));
    ASSERT_GE(log->PortBox()->currentIndex(), 0);

    // While the capture runs: Restore Project, its archive chosen; what the
    // location dialog finds when it shows, then Cancel.
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk); // the unit is in its monitor mode
    bool captured = false;
    bool formShown = false;
    bool logShownWithForm = true;
    QString projectWithForm;
    TScriptedModal modal;
    modal.Expect<TNewProject_Form>([&](TNewProject_Form& form) {
        formShown = true;
        logShownWithForm = log->isVisible();
        projectWithForm = Window->Session->Project() ? Window->Session->Project()->GetName() : QString();
        form.Cancel_BitBtn->click();
    });
    QTimer restore;
    restore.setInterval(5);
    QObject::connect(&restore, &QTimer::timeout, log, [&] {
        if (!log->Engine().IsCapturing())
            return;
        restore.stop();
        captured = true;
        TestPrompt().AnswerText(zip);
        Window->Restore_Menu->trigger();
    });
    restore.start();
    // Should the log not stop, the test ends its capture.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, log, [log] { log->StopClick(); });
    guard.start(20000);
    log->StartCommsClick();
    EXPECT_TRUE(guard.isActive()) << "the capture stopped by itself";
    guard.stop();

    ASSERT_TRUE(captured) << Messages().join(u'\n').toStdString();
    EXPECT_TRUE(formShown);
    EXPECT_TRUE(projectWithForm.isEmpty()) << "the project was closed first";
    EXPECT_FALSE(logShownWithForm) << "the log went with its project";
    EXPECT_FALSE(log->isVisible());
    EXPECT_FALSE(log->Engine().IsActive());
    EXPECT_EQ(log->StatusText(0), QStringLiteral("Monitor Comms Disabled."));
    EXPECT_EQ(Window->Session->Project(), nullptr);
}

// A backup that fails (the disk fills up part way, a GSD file of the
// project is gone) leaves the archive of an earlier backup as it was,
// says why and that no backup was made, and leaves nothing beside it.
TEST_F(BackupRestore, AFailedBackupLeavesTheEarlierArchiveAsItWas)
{
    struct TCase
    {
        const char* Name;
        QString Fixture;
        QString Reason; // in the message
        bool FullDisk = false;
    };
    const std::vector<TCase> cases = {
        // The cause and what it means, as two sentences.
        {"the disk fills up", QStringLiteral("legacy"),
         QString::fromLocal8Bit(std::strerror(ENOSPC)) + QStringLiteral(". The archive \""), true},
        {"a GSD file is gone", QStringLiteral("profibus"), QStringLiteral("si0380a7.gsd")},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const QString folder = Folder(QStringLiteral("backups/") + QString::fromUtf8(test.Name).replace(u' ', u'_'));
        std::optional<TSmallDisk> disk;
        if (test.FullDisk) {
            disk.emplace(folder, 256 * 1024);
            if (!disk->Mounted()) {
                std::cout << "[ SKIPPED  ] " << test.Name << ": no file system can be mounted here" << std::endl;
                continue;
            }
        }
        ASSERT_TRUE(QDir().mkpath(folder));
        UseGSDFolder(QStringLiteral("GSD"));
        OpenFixture(test.Fixture);
        if (HasFatalFailure())
            return;
        const QString zip = QDir(folder).filePath(QStringLiteral("Project.zip"));
        Backup(zip);
        ASSERT_EQ(Messages().last(), QStringLiteral("Backup Complete.")) << Messages().join(u'\n').toStdString();
        const QByteArray earlier = ReadFileBytes(zip);
        RunProjectChange(Window->Session->Project(), [&] {
            Window->Session->Project()->SetName(QStringLiteral("Changed since"));
            return true;
        });
        if (disk) {
            // Room for half the archive: the write fails part way.
            ASSERT_TRUE(disk->Fill(earlier.size() / 2));
        } else {
            ASSERT_TRUE(QFile::remove(Folder(QStringLiteral("GSD/si0380a7.gsd"))));
        }
        Backup(zip);
        EXPECT_FALSE(Messages().contains(QStringLiteral("Backup Complete.")));
        EXPECT_TRUE(Messages().last().endsWith(NotBackedUp)) << Messages().join(u'\n').toStdString();
        EXPECT_TRUE(Messages().last().contains(test.Reason)) << Messages().last().toStdString();
        EXPECT_FALSE(Window->Session->Project()->GetBackedUp());
        EXPECT_EQ(ReadFileBytes(zip), earlier) << "the earlier archive is as it was";
        EXPECT_TRUE(HiddenIn(folder).isEmpty()) << HiddenIn(folder).join(u' ').toStdString();
        EXPECT_TRUE(ConfigDatHeld());
        Window->Projects->CloseProject();
        if (!disk) {
            ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("gsd/si0380a7.gsd")),
                                    Folder(QStringLiteral("GSD/si0380a7.gsd"))));
        }
    }
}

// Pack all Databases on a full disk: the pack is refused with its message,
// the tables are as they were and open, and no NewTable.DBF is left.
TEST_F(BackupRestore, APackThatCannotBeWrittenLeavesTheTablesAndNoNewTable)
{
    const QString parent = Folder(QStringLiteral("small"));
    TSmallDisk disk(parent, 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no file system can be mounted here";
    const QString folder = QDir(parent).filePath(QStringLiteral("Waterworks"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_NE(Window->Session->Project(), nullptr) << Messages().join(u'\n').toStdString();
    const QStringList tree = TreeCaptions();
    const QMap<QString, QByteArray> before = FilesIn(folder);
    ASSERT_TRUE(disk.Fill(0));
    TestPrompt().Clear();
    Window->PackDatabases_Menu->trigger();
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_FALSE(Messages().contains(QStringLiteral("Database Pack complete.")))
        << Messages().join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("NewTable.DBF"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("OldTable.DBF"))));
    EXPECT_TRUE(FilesIn(folder) == before) << "the tables are as they were";
    ASSERT_NE(Window->Session->Project(), nullptr);
    EXPECT_EQ(TreeCaptions(), tree);
    Window->Projects->CloseProject();
}

// Writes tests/fixtures/projects/profibus again; run by hand (see the top).
TEST_F(BackupRestore, DISABLED_WritesTheGatewayProject)
{
    const QString location = Folder(QStringLiteral("made"));
    ASSERT_TRUE(QDir().mkpath(location));
    {
        TScriptedModal modal;
        modal.Expect<TNewProject_Form>([&](TNewProject_Form& form) {
            TestPrompt().AnswerText(location);
            form.Location_BitBtn->click();
            QTest::keyClicks(form.ProjectName_Edit, QStringLiteral("Plant"));
            TestPrompt().Answer(mrOk);
            form.OK_BitBtn->click();
        });
        Window->NewProject_Menu->trigger();
    }
    TUnits* units = Window->Session->Units();
    ASSERT_NE(units, nullptr);
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 3;
    TestPrompt().Answer(mrYes);
    TUnit* gateway = units->AddUnit(units->GetCount(), QStringLiteral("240-G"), 0xFFFF);
    ASSERT_NE(gateway, nullptr) << Messages().join(u'\n').toStdString();
    gateway->SetUnitName(GatewayName);
    gateway->SaveUnitRow();
    TMaps240c::Of(gateway)->ChangeGatewayConfig(ptProfibusMaster);
    TProfibusMstrConfig* master = Master();
    ASSERT_NE(master, nullptr);
    master->Database().AddSlave(-1, TheGSDLibrary().FindByIdent(SlaveIdent));
    master->Database().SaveToFile();
    master->SaveToFile();
    Window->Projects->CloseProject();
    const QString stored = FixtureProjectPath(QStringLiteral("profibus"));
    QDir(stored).removeRecursively();
    ASSERT_TRUE(CopyFolder(QDir(location).filePath(QStringLiteral("Plant")), stored));
}

} // namespace
} // namespace tarvix::test
