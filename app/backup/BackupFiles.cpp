/*
 * Chooses the files a backup holds, recognises a project archive by its entry names, and puts
 * restored files in place so that a failed restore can be undone. The backup lists are built from
 * what the folder holds at the time. A restore first locks the target's tables with
 * TProjectFolderHold, then has TStagedFolder prepare a staging folder, into which the caller
 * extracts. Commit moves the staged files in by rename, so staging and target have to share a file
 * system. The hold must outlive the commit, and destroying the staged folder removes whatever was
 * not moved.
 */
#include "app/backup/BackupFiles.h"

#include "app/backup/ProjectArchive.h"
#include "foundation/core/FileReplace.h"
#include "foundation/text/Utilities.h"
#include "project/folder/ProjectObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ConfigDatName = QStringLiteral("Config.Dat");

// The folder's files matching the pattern, without regard to case, by name.
QStringList FilesMatching(const QString& folder, const QString& pattern)
{
    QStringList files;
    const QDir dir(folder);
    // Hidden files are asked for as well, since QDir::Files alone passes over names that begin
    // with a dot.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase))
        if (MatchesAnyPattern(name, {pattern}))
            files << dir.filePath(name);
    return files;
}

// A file that is not there is passed over without a message, so a backup list names only files
// found on disk, in the spelling they have there.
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

// Takes the fixed names only, so another .DBF lying in the folder stays out, while
// FolderBackupFiles takes every table it finds. The extra files are added as given: they may lie
// outside the folder and are not checked here.
QStringList ProjectBackupFiles(const QString& folder, const QStringList& extraFiles)
{
    QStringList files;
    for (const QString& name : BackupFixedFileNames())
        AddExisting(files, folder, name);
    AddExisting(files, folder, ConfigDatName);
    files << FilesMatching(folder, QStringLiteral("*.bin"));
    files << extraFiles;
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

// Only the project name is stripped of characters a file name cannot have; the time stamp follows
// after a space. No extension is added here.
QString DefaultBackupFileName(const QString& projectName, const QDateTime& moment)
{
    return RemoveInvalidFileNameChars(projectName) + u' ' +
           DateTimeStampText(true, true, true, QStringLiteral(" "), moment);
}

bool ArchiveHoldsProject(const QStringList& entryNames)
{
    for (QString name : entryNames) {
        // Archives may separate folders with either slash. "Plant\Project.INI" becomes
        // "Plant/Project.INI", whose last section matches; "Project.ini.bak" does not, and neither
        // does a folder entry "Project.ini/", whose last section is empty.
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

// Gives a restored file the program's own spelling, so "CONFIG.DAT" is staged as "Config.Dat".
// Commit looks for the file to replace by its exact name, and on a case-sensitive file system
// another spelling would land beside the old file instead of replacing it. Names not listed stay
// as they are.
QString RestoredProjectFileName(const QString& fileName)
{
    if (fileName.compare(ConfigDatName, Qt::CaseInsensitive) == 0)
        return ConfigDatName;
    for (const QString& name : TProject::ProjectFileNames())
        if (fileName.compare(name, Qt::CaseInsensitive) == 0)
            return name;
    return fileName;
}

// The age counts only for names containing ".gs": an existing "abc.gsd" gives way only when it is
// older, while a bitmap such as "abc.bmp" is replaced whatever its age.
bool ReplaceExistingGSDFile(const QString& targetPath, bool existingIsOlder)
{
    return !QFileInfo(targetPath).fileName().contains(QLatin1String(".gs"), Qt::CaseInsensitive) || existingIsOlder;
}

// ---- Putting restored files in place ----

namespace {

QString StagingErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString ShownPath(const QString& path)
{
    return u'"' + QDir::toNativeSeparators(path) + u'"';
}

// A rename cannot cross file systems, so Prepare asks this before staging beside the target. A
// path that cannot be examined counts as being elsewhere.
bool OnSameFileSystem(const QString& a, const QString& b)
{
    struct stat first
    {};
    struct stat second
    {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev;
}

// Renames change the folder, not the files, so the folder itself is flushed to disk. This is a
// best effort: a failure is not reported.
void SyncFolderEntries(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Returns 0 or the errno of the failure. Commit makes its renames through here, so a function
// installed in the seam sees the put-back as well.
int RenamePath(const QString& from, const QString& to)
{
    return StagedRenameSeam().Get()(from, to);
}

// A new hidden folder in `base` for the files staged for `targetName`.
QString MakeStagingFolder(const QString& base, const QString& targetName)
{
    constexpr int Attempts = 16;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const QString path = TemporaryPathFor(base, targetName + QStringLiteral(".restore"));
        // mkdir fails on a name that exists, so a returned folder was made by this very call. A
        // taken name is tried again with another path, up to 16 times; any other error ends the
        // attempts.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
            return path;
        if (errno != EEXIST)
            break;
    }
    return {};
}

// A new hidden folder in `base` for the files a commit replaces. Not named
// as a temporary: after a failed put-back it holds the only copy of a file.
std::unique_ptr<QTemporaryDir> MakeAsideFolder(const QString& base, const QString& targetName)
{
    auto folder =
        std::make_unique<QTemporaryDir>(QDir(base).filePath(u'.' + targetName + QStringLiteral(".replaced-XXXXXX")));
    if (!folder->isValid())
        return nullptr;
    return folder;
}

} // namespace

// ---- TProjectFolderHold ----

TProjectFolderHold::~TProjectFolderHold()
{
    // Closing a descriptor gives up its lock, so the folder is held exactly as long as this object
    // lives.
    for (const int fd : FFds)
        ::close(fd);
}

// Locks each table and Config.Dat that can be opened. A folder that does not exist yet has nothing
// to lock and succeeds. After a refusal, the locks already taken stay until the object is
// destroyed.
bool TProjectFolderHold::Take(const QString& folder, QString& error)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!MatchesAnyPattern(name, {QStringLiteral("*.dbf"), QStringLiteral("Config.Dat")}))
            continue;
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        int locked;
        do {
            // LOCK_NB makes a lock held elsewhere fail at once instead of waiting for it. A call
            // broken off by a signal is simply repeated.
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            // Kept before the close, which may change errno.
            const int why = errno;
            ::close(fd);
            error = why == EWOULDBLOCK
                        ? ShownPath(path) +
                              QStringLiteral(" is in use: the project is open in another copy of the program.")
                        : ShownPath(path) + QStringLiteral(" cannot be locked: ") + StagingErrorText(why) + u'.';
            return false;
        }
        FFds.push_back(fd);
    }
    return true;
}

// ---- TStagedFolder ----

TSeam<TRenameCall>& StagedRenameSeam()
{
    static TSeam<TRenameCall> seam(TRenameCall([](const QString& from, const QString& to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
    }));
    return seam;
}

// The path is made absolute now, so a later change of the current directory does not move the
// target. Cleaning drops a trailing slash: "/data/Plant/" would otherwise have an empty file name,
// from which Prepare and Commit build their folder names.
TStagedFolder::TStagedFolder(QString target) : FTarget(QDir::cleanPath(QDir(target).absolutePath())) {}

TStagedFolder::~TStagedFolder()
{
    if (!FStaging.isEmpty())
        QDir(FStaging).removeRecursively();
}

QString TStagedFolder::Path() const
{
    return FStaging;
}

bool TStagedFolder::Prepare(QString& error)
{
    const QFileInfo target(FTarget);
    const QString parent = target.absolutePath();
    const QString name = target.fileName();
    // What a restore that was killed staged here is of no use to anyone.
    if (target.isDir())
        RemoveStaleTemporaryFolders(FTarget);
    // Beside the target when a rename reaches it from there.
    if (QDir().mkpath(parent) && (!target.exists() || OnSameFileSystem(parent, FTarget))) {
        RemoveStaleTemporaryFolders(parent);
        FStaging = MakeStagingFolder(parent, name);
    }
    // Second choice: staging inside the target, when the parent cannot be written or lies on
    // another file system. A target that is itself a mount point is such a case.
    if (FStaging.isEmpty() && QDir().mkpath(FTarget))
        FStaging = MakeStagingFolder(FTarget, name);
    if (FStaging.isEmpty()) {
        error = QStringLiteral("No folder for the restored files could be made beside ") + ShownPath(FTarget) + u'.';
        return false;
    }
    return true;
}

// Needs a successful Prepare. Moves the staged files in one by one, in name order, and stops at
// the first failure, after which the moves made so far are undone. Only files directly in the
// staging folder are moved.
bool TStagedFolder::Commit(QString& error)
{
    if (FStaging.isEmpty())
        return false;
    const QDir staged(FStaging);
    if (!QDir().mkpath(FTarget)) {
        error = QStringLiteral("The folder ") + ShownPath(FTarget) + QStringLiteral(" could not be made.");
        return false;
    }
    // The files replaced wait in a folder of their own (on the same file
    // system as the staging folder) until every new one is in place.
    const std::unique_ptr<QTemporaryDir> aside =
        MakeAsideFolder(QFileInfo(FStaging).absolutePath(), QFileInfo(FTarget).fileName());
    if (!aside) {
        error = QStringLiteral("No folder for the replaced files could be made beside ") + ShownPath(FTarget) + u'.';
        return false;
    }
    const QDir target(FTarget);
    const QDir replaced(aside->path());
    struct TMoved
    {
        QString Name;
        bool Replaced; // the target's file waits aside
        bool Placed;   // the new file is in the target
    };
    std::vector<TMoved> moved;
    QString failure;
    for (const QString& name : staged.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString path = target.filePath(name);
        struct stat existing
        {};
        // lstat does not follow links, so a symbolic link of that name, even a dangling one, stops
        // the commit just as a folder does.
        const bool exists = ::lstat(QFile::encodeName(path).constData(), &existing) == 0;
        if (exists && !S_ISREG(existing.st_mode)) {
            failure = ShownPath(path) + QStringLiteral(" is not a file.");
            break;
        }
        if (exists) {
            if (const int why = RenamePath(path, replaced.filePath(name)); why != 0) {
                failure = ShownPath(path) + QStringLiteral(" could not be replaced: ") + StagingErrorText(why) + u'.';
                break;
            }
        }
        // Noted before the new file goes in: if the next rename fails, the undo must already know
        // that the old file waits aside.
        moved.push_back({name, exists, false});
        if (const int why = RenamePath(staged.filePath(name), path); why != 0) {
            failure = ShownPath(path) + QStringLiteral(" could not be written: ") + StagingErrorText(why) + u'.';
            break;
        }
        moved.back().Placed = true;
    }
    // The folder is flushed before the return, because leaving the method destroys the aside
    // folder and with it the old files.
    if (failure.isEmpty()) {
        SyncFolderEntries(FTarget);
        return true;
    }
    // Everything put back as it was: a file replaced goes back over the new
    // one (which the archive still holds), a new file where there was none
    // is taken out.
    bool oldKept = false;
    bool anyReplaced = false;
    QStringList left;
    // Undone last first, and one failure does not stop the rest. Say A was replaced, B was new,
    // and C's old file went aside but its new one failed: C comes back from aside, B returns to
    // staging, and A's old file is renamed over the new one.
    for (auto file = moved.rbegin(); file != moved.rend(); ++file) {
        const QString path = target.filePath(file->Name);
        if (file->Replaced) {
            anyReplaced = true;
            if (RenamePath(replaced.filePath(file->Name), path) != 0)
                oldKept = true;
        } else if (file->Placed && RenamePath(path, staged.filePath(file->Name)) != 0 &&
                   ::unlink(QFile::encodeName(path).constData()) != 0) {
            left << ShownPath(path);
        }
    }
    SyncFolderEntries(FTarget);
    if (oldKept) {
        // A file that could not go back is never removed: it is kept for
        // the user, who is told where.
        aside->setAutoRemove(false);
        failure += QStringLiteral(" The files replaced are kept in ") + ShownPath(aside->path()) + u'.';
    } else if (anyReplaced) {
        // Said only when every old file went back; a single failure takes the branch above
        // instead.
        failure += QStringLiteral(" The files replaced were put back.");
    }
    if (!left.isEmpty())
        failure += u' ' + left.join(QStringLiteral(", ")) + QStringLiteral(" could not be taken out again.");
    error = failure;
    return false;
}
