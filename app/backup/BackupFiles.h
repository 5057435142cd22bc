// What goes into a project backup and how a restore names what comes out
// (plain functions over file names), and how a restore puts its files in
// place: the project's own locks taken on the folder it replaces, and a
// staging folder beside it whose files move in only once all are whole.
#pragma once

#include "foundation/services/Seam.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The fixed names of a project backup, in the order they are added:
// "Units.DBF" ... "Maps240c.DBF", "Project.INI".
const QStringList& BackupFixedFileNames();

// The files of a backup of the open project's folder, in this order: each
// fixed name present in the folder (matched without regard to case, so
// "Project.INI" finds "Project.ini"; a name the folder lacks, such as
// "240c.DBF", is left out), Config.Dat when present, every "*.bin" file by
// name, then the extra files (the GSD files of Profibus masters), also one
// that is gone, so that the backup tells it.
QStringList ProjectBackupFiles(const QString& folder, const QStringList& extraFiles);
// The files of a backup of a project folder that is not open (the upgrade
// backup): Project.ini, every "*.DBF", every "*.bin", Config.Dat when
// present; names matched without regard to case.
QStringList FolderBackupFiles(const QString& folder);

// The project name without the characters not allowed in file names, a
// blank and the date stamp "YYYYMMDD HHMMSS" of the moment.
QString DefaultBackupFileName(const QString& projectName, const QDateTime& moment);

// True when an entry of the archive's directory has the file name
// "Project.ini" (without folder), compared without regard to case.
bool ArchiveHoldsProject(const QStringList& entryNames);

// What a restore extracts into the project folder and into the GSD folder.
const QStringList& ProjectExtractPatterns();
const QStringList& GSDExtractPatterns();
// The name a restored project file is written under: the name the project
// uses when the file is one of its own (matched without regard to case),
// else the file name as archived.
QString RestoredProjectFileName(const QString& fileName);
// An existing GSD file ("*.gs*") is replaced only by an archived file that
// is newer; pictures are always replaced.
bool ReplaceExistingGSDFile(const QString& targetPath, bool existingIsOlder);

// The exclusive locks an open project holds on its tables and Config.Dat
// (flock, as the table and document layers take them), taken on every such
// file of a folder. Taking them finds a project that another copy of the
// program has open; holding them keeps any copy from opening it meanwhile.
// Released when the hold ends.
class TProjectFolderHold
{
public:
    TProjectFolderHold() = default;
    TProjectFolderHold(const TProjectFolderHold&) = delete;
    TProjectFolderHold& operator=(const TProjectFolderHold&) = delete;
    ~TProjectFolderHold();

    // Locks the folder's "*.dbf" files and Config.Dat (names without regard
    // to case); a file that cannot be opened is passed over. False, with a
    // text naming the file, when another opener holds one.
    bool Take(const QString& folder, QString& error);

private:
    std::vector<int> FFds;
};

// The rename that moves staged files: answers 0 or the errno value.
using TRenameCall = std::function<int(const QString& from, const QString& to)>;
// ::rename, unless another is installed (a test's, failing where it wants).
TSeam<TRenameCall>& StagedRenameSeam();

// Files that replace those of the same names in `target` all together.
// They are written into `Path()`, a new hidden folder beside the target (in
// its parent, or inside the target when the parent is another file system
// or cannot be written), and `Commit` moves them in by renames. Until then
// nothing of the target is touched; whatever is left staged is removed when
// the object ends. The staging folder is named as the temporaries of a
// file written whole (FileReplace.h): one that a killed program left is
// removed when a restore next stages files there.
class TStagedFolder
{
public:
    explicit TStagedFolder(QString target);
    TStagedFolder(const TStagedFolder&) = delete;
    TStagedFolder& operator=(const TStagedFolder&) = delete;
    ~TStagedFolder();

    // Makes the staging folder; false with a text when it cannot be made.
    bool Prepare(QString& error);
    QString Path() const;

    // Moves every staged file into the target (made when missing), each over
    // the file of its name. All or none: after a failure every file replaced
    // is put back and every new one taken out, and the text says why. A file
    // replaced that cannot be put back is never removed: the folder holding
    // it is kept, and the text names it.
    bool Commit(QString& error);

private:
    QString FTarget;
    QString FStaging;
};
