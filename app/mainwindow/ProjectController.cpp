#include "app/mainwindow/ProjectController.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/NewProjectForm.h"
#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/mainwindow/UnitController.h"
#include "foundation/core/Exceptions.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/settings/TarvixRegistry.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

namespace {

QString MessageOf(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const Exception*>(&error))
        return known->Message();
    return QString::fromUtf8(error.what());
}

// Disables the window until the command ends.
auto DisabledMeanwhile(QWidget& window)
{
    QPointer<QWidget> guarded(&window);
    window.setEnabled(false);
    return qScopeGuard([guarded] {
        if (guarded)
            guarded->setEnabled(true);
    });
}

// The folder an item's hint names (the project's folder).
QString RecentItemFolder(const TTheMainForm& window, int index)
{
    const QList<QMenu*>& items = window.RecentProjectMenuItems.Items;
    if (index < 0 || index >= items.size() || !items[index])
        return QString();
    return items[index]->menuAction()->statusTip();
}

} // namespace

void ApplyConfigDatLock(TProject& project)
{
    bool lock = project.GetKeepFileOpen();
    if (ReadIniBool(SettingsKeys::Application, QStringLiteral("ConfigDATLock"), lock, lock))
        project.SetKeepFileOpen(lock);
}

TProjectController::TProjectController(TTheMainForm& window) : QObject(&window), FWindow(window)
{
    setObjectName(QStringLiteral("ProjectController"));
    connect(window.NewProject_Menu, &QAction::triggered, this, [this] { NewProject_MenuClick(); });
    connect(window.OpenProject_Menu, &QAction::triggered, this, [this] { OpenProject_MenuClick(); });
    connect(window.OpenNewProject_BitBtn, &QPushButton::clicked, this, [this] { OpenNewProject_BitBtnClick(); });
    connect(window.OpenExistingProject_BitBtn, &QPushButton::clicked, this,
            [this] { OpenExistingProject_BitBtnClick(); });
    connect(window.OpenPreviousProject_BitBtn, &QPushButton::clicked, this,
            [this] { OpenPreviousProject_BitBtnClick(); });
}

TProjectController::~TProjectController() = default;

// ---- Commands ----

void TProjectController::NewProject_MenuClick()
{
    CreateNewProject();
}

void TProjectController::OpenProject_MenuClick()
{
    FWindow.SaveWindowPlacement();
    if (GetOpenProject())
        CloseAndOpenSelectedProject({true, false, false});
}

void TProjectController::OpenExistingProject_BitBtnClick()
{
    const auto enable = DisabledMeanwhile(FWindow);
    OpenProject_MenuClick();
}

void TProjectController::OpenNewProject_BitBtnClick()
{
    const auto enable = DisabledMeanwhile(FWindow);
    NewProject_MenuClick();
}

void TProjectController::OpenPreviousProject_BitBtnClick()
{
    const auto enable = DisabledMeanwhile(FWindow);
    if (FWindow.Session->Project())
        FWindow.SaveWindowPlacement();
    if (FWindow.RegEntries)
        OpenProjectFolder(FWindow.RegEntries->RecentProjectLocation(0), {true, false, false});
}

void TProjectController::MenuOpenProjectNClick(int index)
{
    const auto enable = DisabledMeanwhile(FWindow);
    if (FWindow.Session->IsOpen())
        FWindow.SaveWindowPlacement();
    if (!FWindow.FormCloseProjectSave())
        return;
    const QString path = ProjectIniPathIn(RecentItemFolder(FWindow, index));
    if (!OpenProjectFolder(path, {true, false, false}) && FWindow.RegEntries) {
        FWindow.RegEntries->RemoveRecentProject(index);
        FWindow.RegEntries->RecentProjectsChanged();
        FWindow.SaveWindowPlacement();
    }
}

void TProjectController::MenuProjectNWkDirClick(int index)
{
    const auto enable = DisabledMeanwhile(FWindow);
    const QString folder = ParentFolderPath(RecentItemFolder(FWindow, index));
    if (folder.isEmpty())
        return;
    ProgramValues().WorkingFolder = folder;
    MessageDlg(QStringLiteral("Working directory set to '") + folder + QStringLiteral("'"), TMsgDlgType::mtInformation,
               mbOK);
}

// ---- Steps ----

bool TProjectController::GetOpenProject()
{
    TNewProject_Form* form = TheNewProject_Form();
    form->NewProjectMode = false;
    form->ProjectLocation_Edit->setText(ProgramValues().WorkingFolder);
    form->InitialLocation = ProgramValues().WorkingFolder;
    return form->ShowModal() == mrOk;
}

void TProjectController::CreateNewProject()
{
    FWindow.SaveWindowPlacement();
    if (FWindow.Session->Project()) {
        if (MessageDlg(QStringLiteral("Creating a new project will close any open projects.  Do you wish to continue?"),
                       TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
            return;
        CloseProject();
        FWindow.ShowBlankPage();
    }
    TNewProject_Form* form = TheNewProject_Form();
    const auto resetCaption = qScopeGuard([form] { form->setWindowTitle(TNewProject_Form::DefaultCaption); });
    form->InitialLocation = ProgramValues().WorkingFolder;
    form->NewProjectMode = true;
    form->setWindowTitle(QStringLiteral("Create New Project"));
    if (form->ShowModal() == mrOk) {
        const QString iniFileName = form->GetProjectFile();
        TProgress& progress = TheProgress();
        progress.Reset();
        try {
            FWindow.Session->Adopt(std::make_unique<TProject>());
            TProject& project = *FWindow.Session->Project();
            if (project.CreateProjectFile(iniFileName)) {
                ApplyConfigDatLock(project);
                project.SetName(form->GetProjectName());
                LoadProjectData(true);
                FWindow.Tree->BuildProjectTree(project, false);
                FWindow.Session->MarkOpen();
                AddRecentProject(project.GetIniFileName(), project.GetName(), project.GetBackupDir());
                ProgramValues().WorkingFolder = project.GetParentFolder();
            } else {
                ClearAfterFailure();
            }
        } catch (const ECancelProgress&) {
            ClearAfterFailure();
        } catch (const EUserAbort&) {
            ClearAfterFailure();
        } catch (const std::exception& error) {
            ClearAfterFailure();
            ShowError(MessageOf(error));
        }
        progress.CloseIfShowing();
    }
    FWindow.Tree->ExpandTree(false);
}

bool TProjectController::OpenProjectFolder(const QString& iniFileName, const TProjectOpenOptions& options)
{
    if (FWindow.Session->Project() && FWindow.Session->IsOpen()) {
        // The backup of the open project is offered here once the backup
        // commands exist.
        CloseProject();
    }
    bool result = true;
    TProgress& progress = TheProgress();
    try {
        FWindow.Session->Adopt(std::make_unique<TProject>());
        TProject& project = *FWindow.Session->Project();
        ApplyConfigDatLock(project);
        progress.Reset();
        if (project.Open(iniFileName, options.OfferBackup, options.Quiet, options.NoBackup)) {
            LoadProjectData(false);
            FinishOpen(iniFileName);
        } else {
            FWindow.Session->FreeProject();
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
    TProject& project = *FWindow.Session->Project();
    FWindow.Tree->BuildProjectTree(project, true);
    FWindow.Session->MarkOpen();
    AddRecentProject(iniFileName, project.GetName(), project.GetBackupDir());
    project.StampProjectFile();
    FWindow.Tree->ExpandTree(false);
    ProgramValues().WorkingFolder = project.GetParentFolder();
}

void TProjectController::ClearAfterFailure()
{
    try {
        FWindow.Tree->ClearTree();
    } catch (...) {
    }
    FWindow.Session->FreeProject();
    FWindow.ShowBlankPage();
}

bool TProjectController::CloseAndOpenSelectedProject(const TProjectOpenOptions& options)
{
    CloseProject();
    return OpenProjectFolder(TheNewProject_Form()->GetProjectFile(), options);
}

void TProjectController::CloseProject(bool rereadSettings)
{
    FWindow.Tree->FreeCachedFrames();
    if (ProgramValues().ProjectOpen) {
        // The communications monitor closes here, without asking.
        if (FWindow.Units)
            FWindow.Units->CloseCommsMonitor(false);
        if (FWindow.Session->Project()) {
            const QString current = QDir::currentPath();
            const auto restore = qScopeGuard([current] { QDir::setCurrent(current); });
            FWindow.Tree->DeleteAllNodes();
            FreeProject();
            if (rereadSettings)
                FWindow.ReloadApplicationSettings();
        }
    } else {
        FWindow.Session->FreeProject();
    }
    FWindow.Session->FreeProject();
}

void TProjectController::FreeProject()
{
    try {
        FWindow.Tree->ApplyCurrentPage();
    } catch (...) {
    }
    FWindow.Session->FreeProject();
    // The application settings are read again after the close.
    FreeConfigDB();
}

void TProjectController::LoadProjectData(bool newProject)
{
    TProject& project = *FWindow.Session->Project();
    if (newProject)
        project.CreateTables();
    else
        project.OpenTables();
    if (IProjectUnitList* units = project.GetUnits()) {
        units->Load();
        if (!newProject)
            units->MarkMappedOutputs();
    }
    FWindow.Tree->AttachNavigator(FWindow.Session->Units());
}

void TProjectController::AddRecentProject(const QString& location, const QString& name, const QString& backupFolder)
{
    TTarvixRegEntries* entries = FWindow.RegEntries.get();
    if (!entries)
        return;
    entries->ReadSettings();
    entries->AddRecentProject(location, name, backupFolder);
    FWindow.OpenPreviousProject_BitBtn->setEnabled(true);
    FWindow.SaveWindowPlacement();
}

void TProjectController::UpdateRecentProjectEntry()
{
    if (TProject* project = FWindow.Session->Project())
        AddRecentProject(project->GetIniFileName(), project->GetName(), project->GetBackupDir());
}
