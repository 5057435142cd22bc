/*
 * Creates, opens, closes and reloads the project held by the session, and keeps the tree, the page
 * host and the recent-project list in step with it. The session adopts an empty project first,
 * then its files are opened or created, its tables and units loaded, the tree built, and only then
 * is the session marked open. Closing runs the other way: pages and tree let go before the project
 * is freed. Failures on the way in end in one shared cleanup that leaves a blank page and no
 * project.
 */
#include "app/mainwindow/ProjectController.h"

#include "app/TarvixStartup.h"
#include "app/backup/BackupController.h"
#include "app/dialogs/NewProjectForm.h"
#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/MainWindowContext.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/mainwindow/UnitController.h"
#include "app/pages/PageHost.h"
#include "foundation/core/Exceptions.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/settings/TarvixRegistry.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "views/commslog/TheCommsForm.h"
#include "views/tree/ProjectTreeModel.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// The program's own Exception type carries its text as a QString; for other exceptions the bytes
// of what() are read as UTF-8.
QString MessageOf(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const Exception*>(&error))
        return known->Message();
    return QString::fromUtf8(error.what());
}

// Disables the window until the command ends.
auto DisabledMeanwhile(QWidget& window)
{
    // The command may destroy the window before the guard runs; the QPointer is null by then and
    // the window is left alone.
    QPointer<QWidget> guarded(&window);
    window.setEnabled(false);
    // The caller must keep the returned guard in a named local. A discarded guard would run at
    // once and enable the window before the command starts.
    return qScopeGuard([guarded] {
        if (guarded)
            guarded->setEnabled(true);
    });
}

// The captions from the project node down to the node.
QStringList CaptionPath(const TTreeNode* node)
{
    // Walking up while prepending gives top-down order: a node "Pump" under "Line" under "Plant"
    // yields Plant, Line, Pump. A null node yields an empty list.
    QStringList path;
    for (; node; node = node->GetParent())
        path.prepend(node->GetText());
    return path;
}

// The node at the end of the captions from the top, or the deepest one
// found on the way.
TTreeNode* NodeOfCaptionPath(TProjectTreeModel& tree, const QStringList& path)
{
    // Stays null when the path is empty or no top node has the first caption. Where siblings share
    // a caption, the first one wins.
    TTreeNode* found = nullptr;
    for (int top = 0; top < tree.GetTopCount() && !found; ++top)
        if (!path.isEmpty() && tree.GetTopNode(top)->GetText() == path.first())
            found = tree.GetTopNode(top);
    // Starts at 1 because the top node already matched path[0]. For Plant, Line, Pump where Line
    // no longer has a Pump, the search stops and Line is returned.
    for (qsizetype step = 1; found && step < path.size(); ++step) {
        TTreeNode* next = nullptr;
        for (int index = 0; index < found->GetCount() && !next; ++index)
            if (found->GetChild(index)->GetText() == path[step])
                next = found->GetChild(index);
        if (!next)
            break;
        found = next;
    }
    return found;
}

} // namespace

void ApplyConfigDatLock(TProject& project)
{
    // The project's present setting goes in as the starting value, and the project is changed only
    // when ReadIniBool returns true.
    bool lock = project.GetKeepFileOpen();
    if (ReadIniBool(SettingsKeys::Application, QStringLiteral("ConfigDATLock"), lock, lock))
        project.SetKeepFileOpen(lock);
}

TProjectController::TProjectController(TMainWindowContext& context, QObject* parent)
    : QObject(parent), FContext(context)
{
    setObjectName(QStringLiteral("ProjectController"));
}

TProjectController::~TProjectController() = default;

// ---- Commands ----

void TProjectController::NewProject_MenuClick()
{
    CreateNewProject();
}

void TProjectController::OpenProject_MenuClick()
{
    FContext.Shell->SaveWindowPlacement();
    // Cancelling the dialog leaves the current project open, since closing starts only after a
    // file was chosen.
    if (GetOpenProject())
        CloseAndOpenSelectedProject({true, false, false});
}

void TProjectController::OpenExistingProject_BitBtnClick()
{
    // The guard lives until the method returns, so the window stays disabled through the dialog
    // and the whole open.
    const auto enable = DisabledMeanwhile(*FContext.Shell->ShellWidget());
    OpenProject_MenuClick();
}

void TProjectController::OpenNewProject_BitBtnClick()
{
    const auto enable = DisabledMeanwhile(*FContext.Shell->ShellWidget());
    NewProject_MenuClick();
}

void TProjectController::OpenPreviousProject_BitBtnClick()
{
    const auto enable = DisabledMeanwhile(*FContext.Shell->ShellWidget());
    if (FContext.Session->Project())
        FContext.Shell->SaveWindowPlacement();
    // Entry 0 of the recent list is the one opened; without user settings the click does nothing.
    if (FContext.Shell->UserSettings())
        OpenProjectFolder(FContext.Shell->UserSettings()->RecentProjectLocation(0), {true, false, false});
}

void TProjectController::MenuOpenProjectNClick(int index)
{
    const auto enable = DisabledMeanwhile(*FContext.Shell->ShellWidget());
    if (FContext.Session->IsOpen())
        FContext.Shell->SaveWindowPlacement();
    // Values on the current page are applied before anything closes; a refusal ends the command
    // with the project still open.
    if (!FContext.Tree->ApplyCurrentPage())
        return;
    const QString path = ProjectIniPathIn(FContext.Shell->RecentItemFolder(index));
    // False comes back only after an error was shown, and then the entry leaves the list. A
    // cancelled open or a declined backup returns true and keeps the entry.
    if (!OpenProjectFolder(path, {true, false, false}) && FContext.Shell->UserSettings()) {
        FContext.Shell->UserSettings()->RemoveRecentProject(index);
        FContext.Shell->UserSettings()->RecentProjectsChanged();
        FContext.Shell->SaveWindowPlacement();
    }
}

void TProjectController::MenuProjectNWkDirClick(int index)
{
    const auto enable = DisabledMeanwhile(*FContext.Shell->ShellWidget());
    const QString folder = ParentFolderPath(FContext.Shell->RecentItemFolder(index));
    if (folder.isEmpty())
        return;
    ProgramValues().WorkingFolder = folder;
    MessageDlg(QStringLiteral("Working directory set to '") + folder + QStringLiteral("'"), TMsgDlgType::mtInformation,
               mbOK);
}

// ---- Steps ----

bool TProjectController::GetOpenProject()
{
    // The same form serves both creating and opening, so the mode and folders must be set before
    // each showing. The chosen file stays in the form, where CloseAndOpenSelectedProject reads it
    // afterwards.
    TNewProject_Form* form = TheNewProject_Form();
    form->NewProjectMode = false;
    form->ProjectLocation_Edit->setText(ProgramValues().WorkingFolder);
    form->InitialLocation = ProgramValues().WorkingFolder;
    return form->ShowModal() == mrOk;
}

void TProjectController::CreateNewProject()
{
    FContext.Shell->SaveWindowPlacement();
    // Answering anything but Yes returns before the project is touched. After Yes it is closed at
    // once, so cancelling the form that follows leaves the blank page.
    if (FContext.Session->Project()) {
        if (MessageDlg(QStringLiteral("Creating a new project will close any open projects.  Do you wish to continue?"),
                       TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
            return;
        CloseProject();
        FContext.Pages->ShowBlankPage();
    }
    TNewProject_Form* form = TheNewProject_Form();
    // The form is shared, so its default caption is put back on every way out, exceptions
    // included.
    const auto resetCaption = qScopeGuard([form] { form->setWindowTitle(TNewProject_Form::DefaultCaption); });
    form->InitialLocation = ProgramValues().WorkingFolder;
    form->NewProjectMode = true;
    form->setWindowTitle(QStringLiteral("Create New Project"));
    if (form->ShowModal() == mrOk) {
        const QString iniFileName = form->GetProjectFile();
        TProgress& progress = TheProgress();
        progress.Reset();
        const TProjectOpenCloseScope making;
        try {
            // The session owns the project from the start, so the handlers below can free it
            // through the session however far creation got.
            FContext.Session->Adopt(std::make_unique<TProject>());
            TProject& project = *FContext.Session->Project();
            // The project file must exist before the name is set and the tables are created.
            // Marking the session open waits for the tree, so a failure earlier never leaves a
            // half-made project marked open.
            if (project.CreateProjectFile(iniFileName)) {
                ApplyConfigDatLock(project);
                project.SetName(form->GetProjectName());
                LoadProjectData(true);
                FContext.Tree->BuildProjectTree(project, false);
                FContext.Session->MarkOpen();
                AddRecentProject(project.GetIniFileName(), project.GetName(), project.GetBackupDir());
                ProgramValues().WorkingFolder = project.GetParentFolder();
            } else {
                ClearAfterFailure();
            }
        } catch (const ECancelProgress&) {
            // Cancel and abort clean up without a message. Their handlers stand before the general
            // one because handlers are tried in order.
            ClearAfterFailure();
        } catch (const EUserAbort&) {
            ClearAfterFailure();
        } catch (const std::exception& error) {
            ClearAfterFailure();
            ShowError(MessageOf(error));
        }
        progress.CloseIfShowing();
    }
    FContext.Tree->ExpandTree(false);
}

bool TProjectController::OpenProjectFolder(const QString& iniFileName, const TProjectOpenOptions& options)
{
    // Refusing at the backup question keeps the open project and still returns true, because
    // nothing failed. False is kept for errors caught below.
    if (FContext.Session->Project() && FContext.Session->IsOpen()) {
        if (FContext.Backups && !FContext.Backups->OfferBackup())
            return true;
        CloseProject();
    }
    bool result = true;
    TProgress& progress = TheProgress();
    // Opening writes the files (tables upgraded, references resolved, the
    // project file stamped) before any command runs.
    const TProjectOpenCloseScope opening;
    try {
        FContext.Session->Adopt(std::make_unique<TProject>());
        TProject& project = *FContext.Session->Project();
        ApplyConfigDatLock(project);
        progress.Reset();
        if (project.Open(iniFileName, options.OfferBackup, options.Quiet, options.NoBackup)) {
            LoadProjectData(false);
            FinishOpen(iniFileName);
        } else {
            // When Open returns false nothing has been loaded or put in the tree, so freeing the
            // project is enough; the result stays true.
            FContext.Session->FreeProject();
        }
    } catch (const ECancelProgress&) {
        ClearAfterFailure();
    } catch (const EUserAbort&) {
        ClearAfterFailure();
    } catch (const std::exception& error) {
        ClearAfterFailure();
        ShowError(MessageOf(error));
        result = false;
    }
    progress.CloseIfShowing();
    return result;
}

void TProjectController::FinishOpen(const QString& iniFileName)
{
    // Runs inside the try of OpenProjectFolder, so an exception here clears the tree and frees the
    // project. A failed stamp is different: it is reported as a message and the project stays
    // open.
    TProject& project = *FContext.Session->Project();
    FContext.Tree->BuildProjectTree(project, true);
    FContext.Session->MarkOpen();
    AddRecentProject(iniFileName, project.GetName(), project.GetBackupDir());
    // The project opens all the same; the user learns at once that its
    // folder takes no changes (a full disk, a folder that cannot be written).
    if (QString failure; !project.StampProjectFile(&failure))
        ShowError(QStringLiteral("The project file could not be written:") + CRLF + failure + CRLF + CRLF +
                  QStringLiteral("The disk may be full, or the project folder may not be writable. Changes to the "
                                 "project cannot be saved until it can be written."));
    FContext.Tree->ExpandTree(false);
    ProgramValues().WorkingFolder = project.GetParentFolder();
}

void TProjectController::ClearAfterFailure()
{
    // An exception from clearing the tree is swallowed so that the project is still freed and the
    // first error is still the one shown. The tree goes first because its nodes and pages refer to
    // the project's objects.
    try {
        FContext.Tree->ClearTree();
    } catch (...) {
    }
    FContext.Session->FreeProject();
    FContext.Pages->ShowBlankPage();
}

bool TProjectController::CloseAndOpenSelectedProject(const TProjectOpenOptions& options)
{
    // With the project already closed here, OpenProjectFolder finds none open and does not ask
    // about a backup.
    CloseProject();
    return OpenProjectFolder(TheNewProject_Form()->GetProjectFile(), options);
}

// True means no project is left open, also when there was none to begin with. False means the page
// could not be applied or the backup question stopped the close, and the project remains as it
// was.
bool TProjectController::CloseProjectAsked()
{
    if (!FContext.Session->Project())
        return true;
    if (!FContext.Tree->ApplyCurrentPage())
        return false;
    if (FContext.Backups && !FContext.Backups->OfferBackup())
        return false;
    // The page was asked to store its values as the close began (a failure
    // was shown then): the close does not ask it again.
    FContext.Pages->PageApplied = true;
    CloseProject();
    FContext.Pages->ShowBlankPage();
    return true;
}

void TProjectController::CloseProject(bool rereadSettings)
{
    FContext.Tree->FreeCachedFrames();
    // A project can sit in the session before it is marked open, for example after a failed start;
    // that case takes the else branch, which frees it without applying a page.
    if (ProgramValues().ProjectOpen) {
        // The communications monitor closes here, without asking.
        CloseCommsMonitor(false);
        if (FContext.Session->Project()) {
            // The current directory is restored when this block ends, after the project is freed
            // and any settings are read again.
            const QString current = QDir::currentPath();
            const auto restore = qScopeGuard([current] { QDir::setCurrent(current); });
            // An image page shown with values not yet in its image writes
            // them while the image still has its node, as a command of its
            // own: one that fails leaves the files as they were and shows
            // why, and the project closes all the same.
            TPageHost& pages = *FContext.Pages;
            // CloseProjectAsked sets PageApplied before calling here, so a page it already applied
            // is not written twice.
            if (!pages.PageApplied)
                RunProjectChangeQueued(
                    FContext.Session->Project(), this,
                    [&pages] {
                        pages.ApplyShownPage();
                        return true;
                    },
                    false);
            // The pages let go of their nodes and model objects before the
            // project's units go.
            FContext.Tree->ClearTree();
            // This method also drops the settings store, so it must come before
            // ReloadApplicationSettings for the settings to be read afresh.
            FreeProject();
            if (rereadSettings)
                FContext.Shell->ReloadApplicationSettings();
        }
    } else {
        FContext.Session->FreeProject();
    }
    // Reached on both branches, often with the project already gone, so the session's FreeProject
    // has to accept having nothing to free.
    FContext.Session->FreeProject();
    // What was compiled is gone with its project.
    if (const auto& clear = ProjectHost().ClearCompiledFlag)
        clear();
}

bool TProjectController::ReloadProject(const std::function<bool()>& whileClosed)
{
    // Returns false, without calling whileClosed, when no project is open. Once the reload has
    // begun the result is true, even if reading the project again fails and shows an error.
    TProject* project = FContext.Session->Project();
    if (!project || !FContext.Session->IsOpen())
        return false;
    // The file name and captions are copied now because the project and its nodes are destroyed
    // before they are needed.
    const QString iniFileName = project->GetIniFileName();
    const QStringList selected = CaptionPath(FContext.Tree->Selected());
    // Nothing shown is applied and nothing freed writes itself: what the
    // files held before the command is what the project is read from. The
    // page shown goes with its tree: what it held unsettled goes with it,
    // unasked.
    FContext.Pages->EntrySettled();
    FContext.Pages->PageApplied = true;
    // The Communications Log stays open over it: it lets go of its unit now
    // and takes the same unit again once the project is read.
    QPointer<TTheComms_Form> log = ExistingComms_Form();
    // A hidden log counts as none: it is closed below with the monitor and not bound again.
    if (log && !log->isVisible())
        log = nullptr;
    // The unit's ID is kept instead of its pointer, since the unit is freed with the project and a
    // new object takes its place.
    const QString logUnitID = log ? log->BoundUnitID() : QString();
    if (log)
        log->SetUnit(nullptr);
    else
        CloseCommsMonitor(false);
    // A log that had no unit is left as it is. One whose ID is not found among the reloaded units
    // is ended, as it has nothing left to show.
    const auto rebindLog = [&] {
        if (!log || logUnitID.isEmpty())
            return;
        TUnits* units = FContext.Session->Units();
        if (TUnit* unit = units ? units->FindByID(logUnitID) : nullptr)
            log->SetUnit(unit);
        else
            log->EndAndClose();
    };
    try {
        FContext.Tree->ClearTree();
    } catch (...) {
    }
    FContext.Session->FreeProject();
    // Runs between freeing the old project and adopting the new one, so files it replaces are what
    // gets read. Its result becomes the backed-up state of the reopened project.
    const bool backedUp = whileClosed();
    TProgress& progress = TheProgress();
    const TProjectOpenCloseScope opening;
    try {
        FContext.Session->Adopt(std::make_unique<TProject>());
        TProject& reopened = *FContext.Session->Project();
        ApplyConfigDatLock(reopened);
        reopened.Reopen(iniFileName);
        LoadProjectData(false);
        FContext.Tree->BuildProjectTree(reopened, true);
        FContext.Session->MarkOpen();
        reopened.SetBackedUp(backedUp);
        FContext.Tree->ExpandTree(false);
        // If the node selected before is gone, its deepest remaining ancestor is selected. With no
        // match at all the selection is left alone.
        if (TTreeNode* node = NodeOfCaptionPath(*FContext.Tree->TreeModel(), selected))
            FContext.Tree->SelectNode(node);
        rebindLog();
    } catch (const std::exception& error) {
        // The log let go of its unit earlier and there is no project to rebind it to, so it ends
        // here.
        if (log)
            log->EndAndClose();
        ClearAfterFailure();
        ShowError(MessageOf(error));
    }
    progress.CloseIfShowing();
    return true;
}

void TProjectController::FreeProject()
{
    // An exception while applying the page must not stop the close, so it is dropped and the
    // project is freed regardless.
    try {
        FContext.Tree->ApplyCurrentPage();
    } catch (...) {
    }
    FContext.Session->FreeProject();
    // The application settings are read again after the close.
    FreeConfigDB();
}

void TProjectController::LoadProjectData(bool newProject)
{
    TProject& project = *FContext.Session->Project();
    // Tables must be created or opened before the units are loaded. A new project skips
    // MarkMappedOutputs, which is run for existing projects after their units are loaded.
    if (newProject)
        project.CreateTables();
    else
        project.OpenTables();
    if (IProjectUnitList* units = project.GetUnits()) {
        units->Load();
        if (!newProject)
            units->MarkMappedOutputs();
    }
    // The three callers build the tree right after this method, so the navigator already has the
    // new units by then.
    FContext.Tree->AttachNavigator(FContext.Session->Units());
}

void TProjectController::AddRecentProject(const QString& location, const QString& name, const QString& backupFolder)
{
    TTarvixRegEntries* entries = FContext.Shell->UserSettings();
    if (!entries)
        return;
    // The settings are read again first so the entry is added to the current list; the blank
    // page's caption is then updated from the result.
    entries->ReadSettings();
    entries->AddRecentProject(location, name, backupFolder);
    FContext.Shell->ShowPreviousProject();
    FContext.Shell->SaveWindowPlacement();
}

void TProjectController::UpdateRecentProjectEntry()
{
    // Reuses AddRecentProject with the project's present name and backup folder; without a project
    // the list is not touched.
    if (TProject* project = FContext.Session->Project())
        AddRecentProject(project->GetIniFileName(), project->GetName(), project->GetBackupDir());
}
