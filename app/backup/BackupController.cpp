#include "app/backup/BackupController.h"

#include "app/TarvixStartup.h"
#include "app/backup/BackupFiles.h"
#include "app/dialogs/NewProjectForm.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramValues.h"
#include "foundation/core/Exceptions.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "foundation/settings/IniFile.h"
#include "foundation/text/Utilities.h"
#include "gateways/profibus/GSDLibrary.h"
#include "gateways/profibus/ProfibusDatabase.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "legacy/image240c/Maps240c.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>

namespace {

const QString ArchiveFilter = QStringLiteral("Project (*.zip)");
const QString NotAProject = QStringLiteral("The selected file is corrupt, or not a valid Project.");

// The current directory, put back when the command ends.
auto CurrentDirectoryKept()
{
    return qScopeGuard([current = QDir::currentPath()] { QDir::setCurrent(current); });
}

// The folder and those above it that do not exist, the outermost first.
QStringList MissingFolders(const QString& folder)
{
    QStringList missing;
    for (QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo::exists(path);) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return missing;
}

// The GSD file of that name (without regard to case) in the folders the
// program's library reads; the install folder first.
QString HeldGSDFile(const QString& installFolder, const QString& name)
{
    QStringList folders{installFolder};
    if (const TGSDLibraryHost* host = GSDLibrarySeam().Get())
        folders += host->GetFolders();
    for (const QString& folder : folders)
        if (const QString found = FindFileIgnoringCase(folder, name); !found.isEmpty())
            return found;
    return {};
}

// While it is installed, the error messages of a step are gathered (each
// text once) instead of shown; every other question and message goes to the
// prompt it replaced.
class TGatheredErrors : public IPrompt
{
public:
    explicit TGatheredErrors(IPrompt& shown) : FShown(shown) {}

    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        if (type != TMsgDlgType::mtError || buttons != mbOK)
            return FShown.MessageDlg(text, type, buttons);
        if (!Texts.contains(text))
            Texts.append(text);
        return mrOk;
    }
    void ShowMessage(const QString& text) override { FShown.ShowMessage(text); }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password) override
    {
        return FShown.InputQuery(caption, prompt, value, password);
    }
    bool OpenFileDialog(const TFileDialogOptions& options, QString& fileName) override
    {
        return FShown.OpenFileDialog(options, fileName);
    }
    bool SaveFileDialog(const TFileDialogOptions& options, QString& fileName) override
    {
        return FShown.SaveFileDialog(options, fileName);
    }
    bool SelectFolder(const QString& caption, QString& folder) override { return FShown.SelectFolder(caption, folder); }
    bool BrowseForFolder(const QString& title, const QString& initialFolder, const TFolderValidation& validation,
                         bool newStyle, QString& folder) override
    {
        return FShown.BrowseForFolder(title, initialFolder, validation, newStyle, folder);
    }

    QStringList Texts;

private:
    IPrompt& FShown;
};

} // namespace

QString RestoredGSDFolder()
{
    if (const TGSDLibraryHost* host = GSDLibrarySeam().Get())
        return host->GetInstallFolder();
    return UserGSDFolder();
}

TBackupController::TBackupController(IMainWindow& window, QAction* promptSwitch, QObject* parent)
    : QObject(parent), FWindow(window), FPromptSwitch(promptSwitch)
{
    setObjectName(QStringLiteral("BackupController"));
}

TBackupController::~TBackupController() = default;

// ---- Commands ----

void TBackupController::SaveAs_MenuClick()
{
    const TProject* project = FWindow.Project();
    BackupProjectToZip(QString(),
                       project ? DefaultBackupFileName(project->GetName(), QDateTime::currentDateTime()) : QString());
}

void TBackupController::Restore_MenuClick()
{
    OpenProjectFromZip(QStringLiteral("Restore Project From..."), {false, true, false}, RestoreTargetFolder,
                       RestoreSourceFolder, QStringLiteral("Restore Project To"), true);
}

void TBackupController::Menu_NewTemplateClick()
{
    QString source = ProgramValues().TemplateFolder;
    OpenProjectFromZip(QStringLiteral("Create New Project From Template File..."), {false, true, true},
                       NewTemplateTargetFolder, source, QStringLiteral("Create new project ..."), false);
}

void TBackupController::Menu_TestTemplateClick()
{
    QString source = ProgramValues().TestTemplateFolder;
    OpenProjectFromZip(QStringLiteral("Create Test Project From Template File..."), {false, true, true},
                       TestTemplateTargetFolder, source, QStringLiteral("Create Test Project ..."), false);
}

void TBackupController::PackDatabases_MenuClick()
{
    TProject* project = FWindow.Project();
    if (!project || !FWindow.ProjectIsOpen())
        return;
    THourglass hourglass;
    PackTables(*project);
}

// ---- Steps ----

bool TBackupController::PackTables(TProject& project)
{
    // The pack reports the table it could not pack and then, often in the
    // same words, the table it could not open again: the user is told once.
    TGatheredErrors errors(Prompt());
    bool whole = true;
    {
        TScopedInstall<IPrompt*> gathering(PromptSeam(), &errors);
        // Packing closes every table, writes it anew and opens it again, as
        // opening an older project upgrades its tables.
        const TProjectOpenCloseScope packing;
        whole = project.PackAllTables();
    }
    const QString reported = errors.Texts.join(CRLF);
    if (whole) {
        if (!reported.isEmpty())
            ShowError(reported);
        return true;
    }
    // A table the pack could not open again leaves the project without it:
    // its edits would be lost without a word, so the project is closed.
    FWindow.CloseProject();
    FWindow.ShowBlankPage();
    ShowError((reported.isEmpty() ? QString() : reported + CRLF + CRLF) +
              QStringLiteral("The project cannot be worked on without its tables. The project was closed."));
    return false;
}

bool TBackupController::OfferBackup()
{
    const TProject* project = FWindow.Project();
    if (!project || !FPromptSwitch || !FPromptSwitch->isChecked() || project->GetBackedUp())
        return true;
    const int answer = MessageDlg(QStringLiteral("Would like to save a backup copy of the current project '") +
                                      project->GetName() + QStringLiteral("'?"),
                                  TMsgDlgType::mtConfirmation, mbYesNoCancel);
    if (answer == mrYes)
        return BackupProjectToZip(QString(), DefaultBackupFileName(project->GetName(), QDateTime::currentDateTime()));
    return answer == mrNo;
}

QStringList TBackupController::ProfibusFiles(QStringList& missing) const
{
    QStringList files;
    const TUnits* units = FWindow.Units();
    for (const TUnit* unit : units ? units->Units() : QList<TUnit*>()) {
        if (!unit->Is240G())
            continue;
        const TMaps240c* maps = TMaps240c::Of(unit);
        I240cOwnedImage* config = maps ? maps->GetGatewayConfig() : nullptr;
        const auto* master = config ? dynamic_cast<const TProfibusMstrConfig*>(&config->GetImage()) : nullptr;
        if (!master)
            continue;
        CollectProfibusFiles(*master, files);
        // A slave whose GSD file the library does not have: the backup
        // would lack it.
        const TProfibusDatabase& database = master->Database();
        for (int n = 0; n < database.SlaveCount(); ++n)
            if (const quint16 ident = database.GetSlave(n)->IdentNumber();
                ident != 0 && !database.GetSlave(n)->GetGSDFile())
                missing << QStringLiteral("Unable to find GSD file for Ident = 0x") +
                               QString::number(ident, 16).rightJustified(4, u'0').toUpper();
    }
    missing.removeDuplicates();
    return files;
}

bool TBackupController::BackupProjectToZip(const QString& initialFolder, const QString& defaultName)
{
    TProject* project = FWindow.Project();
    if (!project) {
        ShowError(QStringLiteral("A Project must be opened to perform this operation."));
        return true;
    }
    const auto directory = CurrentDirectoryKept();
    THourglass hourglass;
    const QString folder = project->GetFolder();
    // No backup is made of a project that had to be closed.
    if (!PackTables(*project))
        return false;
    QCoreApplication::processEvents();
    QString start = initialFolder;
    if (start.isEmpty())
        start = !project->GetBackupDir().isEmpty() ? project->GetBackupDir() : folder;
    QStringList missing;
    const QStringList files = ProjectBackupFiles(folder, ProfibusFiles(missing));
    const bool written = WriteArchive(files, missing, start, defaultName);
    if (written)
        project->SetBackedUp(true);
    return written;
}

bool TBackupController::BackupFolderToZip(const QString& folder, const QString& initialFolder,
                                          const QString& defaultName)
{
    const auto directory = CurrentDirectoryKept();
    THourglass hourglass;
    return WriteArchive(FolderBackupFiles(folder), {}, initialFolder, defaultName);
}

bool TBackupController::WriteArchive(const QStringList& files, const QStringList& missing, const QString& initialFolder,
                                     const QString& defaultName)
{
    TFileDialogOptions options;
    options.Title = QStringLiteral("Select Backup Location...");
    options.FileName = defaultName;
    options.InitialDir = initialFolder;
    options.DefaultExt = QStringLiteral("zip");
    options.Filter = ArchiveFilter;
    QString fileName = defaultName;
    {
        // The dialog shows the normal cursor.
        EndHourglass();
        const bool chosen = Prompt().SaveFileDialog(options, fileName);
        BeginHourglass();
        if (!chosen)
            return false;
    }
    const TProjectArchive archive(fileName);
    // Config.Dat stays held: its lock keeps other openers out, not readers,
    // and letting it go would let another copy of the program take it.
    QStringList messages = missing;
    TArchiveResult result;
    if (missing.isEmpty())
        result = archive.AddFiles(files, messages);
    else
        result = {TArchiveCode::Failure, QFileInfo::exists(fileName)
                                             ? QStringLiteral("The archive \"") +
                                                   QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()) +
                                                   QStringLiteral("\" was left as it was.")
                                             : QString()};
    if (result.Code == TArchiveCode::Success && messages.isEmpty()) {
        MessageDlg(QStringLiteral("Backup Complete."), TMsgDlgType::mtInformation, mbOK);
        return true;
    }
    MessageDlg(messages.join(CRLF) + CRLF + result.Text + CRLF + CRLF +
                   QStringLiteral("Backup may not have been created successfully."),
               TMsgDlgType::mtWarning, mbOK);
    return false;
}

bool TBackupController::ValidProject(const TProjectArchive& archive)
{
    QStringList names;
    return archive.EntryNames(names) && ArchiveHoldsProject(names);
}

bool TBackupController::ExtractProject(const TProjectArchive& archive, const QString& target)
{
    const auto notRestored = [](const QString& why) {
        MessageDlg(JoinSentences(why, QStringLiteral("Project may not have been successfully restored.")),
                   TMsgDlgType::mtWarning, mbOK);
        return false;
    };
    // A project another copy of the program has open is not replaced under
    // it, and none opens it while its files are replaced.
    TProjectFolderHold hold;
    QString why;
    if (!hold.Take(target, why))
        return notRestored(why);
    // The project's files and the GSD files are written beside their
    // folders and replace what is there only once every one of them is
    // whole: the project's first, the GSD files once the project is.
    TStagedFolder staged(target);
    if (!staged.Prepare(why))
        return notRestored(why);
    const auto skipped = [](const QString& name) { ShowError(QStringLiteral("Failed to Extract '") + name + u'\''); };
    TExtractHandlers tables;
    tables.TargetName = [](const QString& name) { return RestoredProjectFileName(name); };
    tables.Skipped = skipped;
    tables.StopAtFirstSkipped = true;
    const TArchiveResult tablesResult = archive.Extract(ProjectExtractPatterns(), staged.Path(), tables);
    if (!tablesResult.Done())
        return notRestored(tablesResult.Text);

    // A GSD file the library holds is replaced only by a newer one; a newer
    // one of a name the program's own folder holds goes into the install
    // folder, where the library finds it instead.
    const QString gsdFolder = RestoredGSDFolder();
    TStagedFolder gsdStaged(gsdFolder);
    if (!gsdStaged.Prepare(why))
        return notRestored(why);
    TExtractHandlers gsd;
    gsd.TargetName = [gsdFolder](const QString& name) {
        const QString existing = FindFileIgnoringCase(gsdFolder, name);
        return existing.isEmpty() ? name : QFileInfo(existing).fileName();
    };
    gsd.ExistingPath = [gsdFolder](const QString& name) { return HeldGSDFile(gsdFolder, name); };
    gsd.Overwrite = [](const QString& path, bool older) { return ReplaceExistingGSDFile(path, older); };
    gsd.Skipped = skipped;
    const TArchiveResult gsdResult = archive.Extract(GSDExtractPatterns(), gsdStaged.Path(), gsd);
    // A project counts as restored only when both extractions succeeded.
    if (!gsdResult.Done())
        return notRestored(gsdResult.Text);

    if (!staged.Commit(why))
        return notRestored(why);
    if (QDir(gsdStaged.Path()).isEmpty())
        return true;
    const bool gsdPlaced = gsdStaged.Commit(why);
    // The library reads again what its folders hold, whatever went in.
    if (TGSDLibraryHost* host = GSDLibrarySeam().Get())
        host->Reload();
    return gsdPlaced || notRestored(why);
}

void TBackupController::OpenProjectFromZip(const QString& title, const TProjectOpenOptions& options,
                                           QString& targetFolder, QString& sourceFolder, const QString& caption,
                                           bool rememberSource)
{
    QString fileName;
    bool done = false;
    TNewProject_Form* form = TheNewProject_Form();
    {
        const auto directory = CurrentDirectoryKept();
        TFileDialogOptions dialog;
        dialog.Title = title;
        dialog.InitialDir = sourceFolder.isEmpty() ? QDir::currentPath() : sourceFolder;
        dialog.DefaultExt = QStringLiteral("zip");
        dialog.Filter = ArchiveFilter;
        if (!Prompt().OpenFileDialog(dialog, fileName))
            return;
        if (rememberSource)
            sourceFolder = QFileInfo(fileName).absolutePath();
        FWindow.CloseProject();
        // An archive that cannot be read is no damaged one.
        if (QFile file(fileName); !file.open(QIODevice::ReadOnly)) {
            ShowError(QStringLiteral("The file \"%1\" could not be read: %2")
                          .arg(QDir::toNativeSeparators(fileName), file.errorString()));
            return;
        }
        const TProjectArchive archive(fileName);
        if (!ValidProject(archive)) {
            ShowError(NotAProject);
            return;
        }
        const auto resetForm = qScopeGuard([form] {
            form->RestoreMode = false;
            form->setWindowTitle(TNewProject_Form::DefaultCaption);
        });
        form->NewProjectMode = true;
        form->RestoreMode = true;
        form->setWindowTitle(caption);
        form->InitialLocation = !targetFolder.isEmpty() ? targetFolder : ProgramValues().WorkingFolder;
        if (form->ShowModal() == mrOk) {
            const QString target = QFileInfo(form->GetProjectFile()).absolutePath();
            const QStringList made = form->MadeFolders() + MissingFolders(target);
            done = ExtractProject(archive, target);
            // A restore into a new folder that fails takes away what it
            // made, so that the same name can be chosen again.
            if (!done)
                for (auto folder = made.crbegin(); folder != made.crend(); ++folder)
                    QDir().rmdir(*folder);
        }
        targetFolder = QFileInfo(WithoutTrailingSeparator(form->ProjectLocation_Edit->text())).path();
    }
    if (!done)
        return;
    const QString iniFile = form->GetProjectFile();
    const TIniFile ini(iniFile);
    if (!QFileInfo(iniFile).isFile() || !ini.ReadOk()) {
        ShowError(NotAProject);
        return;
    }
    form->ProjectName_Edit->setText(ini.ReadString(TProject::DetailsSection, QStringLiteral("NAME"), QString()));
    FWindow.CloseAndOpenSelectedProject(options);
    if (TProject* project = FWindow.Project(); project && FWindow.ProjectIsOpen())
        project->SetBackedUp(true);
}
