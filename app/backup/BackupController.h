// The main window's backup commands: "&Backup Project" and the backup
// offered when a project closes, the upgrade backup a project asks for,
// "&Restore Project", the two template commands and "Pack all Databases".
// It keeps the open project's backed-up flag: set by a backup, a restore or
// a template open (the project's writers clear it).
//
// The window owns it; it reaches the project and the project commands
// (close, open the folder chosen in the project location dialog) through
// what the main window answers (IMainWindow).
#pragma once

#include "app/backup/ProjectArchive.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class TProject;
class IMainWindow;
struct TProjectOpenOptions;

class TBackupController : public QObject
{
    Q_OBJECT
public:
    // `promptSwitch` is the "Backup Project Prompt" item; its check mark
    // says whether closing a changed project offers a backup.
    TBackupController(IMainWindow& window, QAction* promptSwitch, QObject* parent = nullptr);
    ~TBackupController() override;

    // Program-wide remembered folders, empty until first used.
    QString RestoreSourceFolder;
    QString RestoreTargetFolder;
    QString NewTemplateTargetFolder;
    QString TestTemplateTargetFolder;

    // ---- Commands ----
    // "&Backup Project".
    void SaveAs_MenuClick();
    void Restore_MenuClick();
    void Menu_NewTemplateClick();
    void Menu_TestTemplateClick();
    // Utilities, Database Utilities, "Pack all Databases": nothing without
    // a project.
    void PackDatabases_MenuClick();

    // ---- Steps ----
    // Before a project or the window closes: asks once whether to back up a
    // changed project (with the prompt switch on). False means Cancel.
    bool OfferBackup();
    // Packs the open project's tables and saves its folder into a chosen
    // archive; true when backed up, and when no project is open. A table
    // the pack cannot open again closes the project as Pack all Databases
    // does, and nothing is backed up (false).
    bool BackupProjectToZip(const QString& initialFolder, const QString& defaultName);
    // The upgrade backup of a project folder that is not open yet; true
    // when the archive was written without trouble.
    bool BackupFolderToZip(const QString& folder, const QString& initialFolder, const QString& defaultName);
    // Restores a chosen archive into a folder chosen in the project location
    // dialog and opens it there. `targetFolder` is the remembered target,
    // updated from the dialog; `sourceFolder` starts the open dialog (and
    // becomes the chosen archive's folder when `rememberSource`).
    void OpenProjectFromZip(const QString& title, const TProjectOpenOptions& options, QString& targetFolder,
                            QString& sourceFolder, const QString& caption, bool rememberSource);
    // True when the archive holds a Project.ini.
    static bool ValidProject(const TProjectArchive& archive);

private:
    // Packs the project's tables; what the pack could not do is told in one
    // message. A table the pack could not open again closes the project,
    // and the message says so: false.
    bool PackTables(TProject& project);
    // Writes the files into the chosen archive and reports the outcome;
    // true when the archive is whole. With `missing` (what the backup cannot
    // hold, told as it stands) nothing is written.
    bool WriteArchive(const QStringList& files, const QStringList& missing, const QString& initialFolder,
                      const QString& defaultName);
    // The restore's two extractions; true when both succeeded.
    bool ExtractProject(const TProjectArchive& archive, const QString& target);
    // The GSD files of the open project's Profibus master gateways; a slave
    // whose GSD file the library lacks is told in `missing`.
    QStringList ProfibusFiles(QStringList& missing) const;

    IMainWindow& FWindow;
    QAction* FPromptSwitch = nullptr;
};

// The folder restored GSD files go to: the one the program's GSD library
// reads and installs into.
QString RestoredGSDFolder();
