#include "app/backup/BackupFiles.h"

#include "app/backup/ProjectArchive.h"
#include "foundation/text/Utilities.h"
#include "project/folder/ProjectObject.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString ConfigDatName = QStringLiteral("Config.Dat");

// The folder's files matching the pattern, without regard to case, by name.
QStringList FilesMatching(const QString& folder, const QString& pattern)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase))
        if (MatchesAnyPattern(name, {pattern}))
            files << dir.filePath(name);
    return files;
}

void AddExisting(QStringList& files, const QString& folder, const QString& name)
{
    const QString found = FindFileIgnoringCase(folder, name);
    if (!found.isEmpty())
        files << found;
}

} // namespace

const QStringList& BackupFixedFileNames()
{
    static const QStringList names = {
        QStringLiteral("Units.DBF"),    QStringLiteral("Address.DBF"),  QStringLiteral("UpdateTi.DBF"),
        QStringLiteral("PulsedIn.DBF"), QStringLiteral("Pulsedou.DBF"), QStringLiteral("sensitiv.DBF"),
        QStringLiteral("Setpoint.DBF"), QStringLiteral("Dio.DBF"),      QStringLiteral("Mapping.DBF"),
        QStringLiteral("240c.DBF"),     QStringLiteral("Rmts240c.DBF"), QStringLiteral("Maps240c.DBF"),
        QStringLiteral("Project.INI"),
    };
    return names;
}

QStringList ProjectBackupFiles(const QString& folder, const QStringList& extraFiles)
{
    QStringList files;
    for (const QString& name : BackupFixedFileNames())
        AddExisting(files, folder, name);
    AddExisting(files, folder, ConfigDatName);
    files << FilesMatching(folder, QStringLiteral("*.bin"));
    for (const QString& extra : extraFiles)
        if (QFileInfo(extra).isFile())
            files << extra;
    return files;
}

QStringList FolderBackupFiles(const QString& folder)
{
    QStringList files;
    AddExisting(files, folder, QStringLiteral("Project.INI"));
    files << FilesMatching(folder, QStringLiteral("*.DBF"));
    files << FilesMatching(folder, QStringLiteral("*.bin"));
    AddExisting(files, folder, ConfigDatName);
    return files;
}

QString DefaultBackupFileName(const QString& projectName, const QDateTime& moment)
{
    return RemoveInvalidFileNameChars(projectName) + u' ' +
           DateTimeStampText(true, true, true, QStringLiteral(" "), moment);
}

bool ArchiveHoldsProject(const QStringList& entryNames)
{
    for (QString name : entryNames) {
        name.replace(u'\\', u'/');
        if (name.section(u'/', -1).compare(QLatin1String("Project.ini"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

const QStringList& ProjectExtractPatterns()
{
    static const QStringList patterns = {QStringLiteral("*.dbf"), QStringLiteral("*.bin"), QStringLiteral("*.ini"),
                                         ConfigDatName};
    return patterns;
}

const QStringList& GSDExtractPatterns()
{
    static const QStringList patterns = {QStringLiteral("*.gs*"), QStringLiteral("*.bmp"), QStringLiteral("*.dib")};
    return patterns;
}

QString RestoredProjectFileName(const QString& fileName)
{
    if (fileName.compare(ConfigDatName, Qt::CaseInsensitive) == 0)
        return ConfigDatName;
    for (const QString& name : TProject::ProjectFileNames())
        if (fileName.compare(name, Qt::CaseInsensitive) == 0)
            return name;
    return fileName;
}

bool ReplaceExistingGSDFile(const QString& targetPath, bool existingIsOlder)
{
    return !QFileInfo(targetPath).fileName().contains(QLatin1String(".gs"), Qt::CaseInsensitive) || existingIsOlder;
}
