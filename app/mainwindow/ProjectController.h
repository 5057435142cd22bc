// The project commands of the main window: new, open (menu, the blank
// page's three buttons, the recent-project items), the close road every
// other command takes first, the recent-project list and the working
// folder. The window owns it; the open project lives in the window's
// session, the tree in the tree controller.
#pragma once

#include "app/shell/MainWindow.h"

#include <QObject>
#include <QString>

#include <functional>

class TProject;
struct TMainWindowContext;

// Reads boolean ConfigDATLock of APPLICATION with the project's current
// value as default; a boolean word there sets whether the project holds its
// Config.Dat open.
void ApplyConfigDatLock(TProject& project);

class TProjectController : public QObject
{
    Q_OBJECT
public:
    explicit TProjectController(TMainWindowContext& context, QObject* parent = nullptr);
    ~TProjectController() override;

    // ---- Commands ----
    void NewProject_MenuClick();
    void OpenProject_MenuClick();
    void OpenExistingProject_BitBtnClick();
    void OpenNewProject_BitBtnClick();
    void OpenPreviousProject_BitBtnClick();
    // The recent item's "Open Project" and "Set Working Directory".
    void MenuOpenProjectNClick(int index);
    void MenuProjectNWkDirClick(int index);

    // ---- Steps ----
    // The project location dialog for an existing project; true on OK.
    bool GetOpenProject();
    void CreateNewProject();
    // Opens the project file; false only when an error message was shown.
    bool OpenProjectFolder(const QString& iniFileName, const TProjectOpenOptions& options);
    // CloseProject, then OpenProjectFolder on the dialog's choice.
    bool CloseAndOpenSelectedProject(const TProjectOpenOptions& options);
    // "Close Project" of the tree: the road the window's close takes. The
    // shown page applies its entries (an entry still unsettled keeps the
    // project open), the backup is offered (Cancel keeps it open), then the
    // project closes and the blank page shows. False when it stayed open.
    bool CloseProjectAsked();
    // Leaves the no-project state: cached frames, tree, project freed, the
    // application settings read again (not while the window goes).
    void CloseProject(bool rereadSettings = true);
    // After a command failed: the project is closed without anything
    // written, `whileClosed` puts its files back (answering the backed-up
    // flag), and the project is read again from them, asking nothing; the
    // node that was selected is selected again. False without an open
    // project.
    bool ReloadProject(const std::function<bool()>& whileClosed);
    // Applies the current page, then frees the project (project and unit
    // list none even when freeing fails).
    void FreeProject();
    // The tables (created or upgraded and opened), the unit list loaded,
    // the navigator attached to it.
    void LoadProjectData(bool newProject);
    // The project at the top of the recent list, which is written.
    void AddRecentProject(const QString& location, const QString& name, const QString& backupFolder);
    // AddRecentProject for the open project (its name or backup folder changed).
    void UpdateRecentProjectEntry();

private:
    // The shown tree of a loaded project; the flag set; the recent list.
    void FinishOpen(const QString& iniFileName);
    // The no-project state after a failure.
    void ClearAfterFailure();

    TMainWindowContext& FContext;
};
