// What goes into a project backup and how a restore names what comes out:
// plain functions over file names, used by the backup controller.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The fixed names of a project backup, in the order they are added:
// "Units.DBF" ... "Maps240c.DBF", "Project.INI".
const QStringList& BackupFixedFileNames();

// The files of a backup of the open project's folder, in this order: each
// fixed name present in the folder (matched without regard to case, so
// "Project.INI" finds "Project.ini"; a name the folder lacks, such as
// "240c.DBF", is left out), Config.Dat when present, every "*.bin" file by
// name, then each of the extra files (the GSD files of Profibus masters)
// that exists.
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
