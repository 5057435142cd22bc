#include "project/folder/ProjectChangeScope.h"

#include "foundation/core/Exceptions.h"
#include "foundation/core/FileReplace.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "project/folder/AfterCommandChecks.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

TProjectChangeScope* OpenScope = nullptr;
int Discarding = 0;
// How often a failed command had the project read again.
int ReadAgain = 0;

// Writes the old bytes over the file where it lies, only where they differ
// from what it holds now, and gives it its old length. A full disk may have
// no room for a second copy beside the file, but it has room for the bytes
// the file held before: the blocks a command wrote into are still there.
int WriteBackInPlace(const QString& path, const QByteArray& old, const QByteArray& current)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const auto writeAt = [fd](const char* bytes, qsizetype count, qsizetype at) {
        while (count > 0) {
            const ssize_t written = ::pwrite(fd, bytes, static_cast<size_t>(count), static_cast<off_t>(at));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return written < 0 ? errno : EIO;
            bytes += written;
            count -= written;
            at += written;
        }
        return 0;
    };
    int error = 0;
    const qsizetype common = std::min(old.size(), current.size());
    for (qsizetype at = 0; at < common && error == 0;) {
        if (old[at] == current[at]) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < common && old[end] != current[end])
            ++end;
        error = writeAt(old.constData() + at, end - at, at);
        at = end;
    }
    if (error == 0 && old.size() > common)
        error = writeAt(old.constData() + common, old.size() - common, common);
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(old.size())) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    return error;
}

// Puts the folder's project files back as the snapshot holds them while no
// table or document holds them; answers what could not be put back.
QString PutBackFolderFiles(const QString& folder, const TProject::TFilesSnapshot& snapshot,
                           const TProject::TFilesSnapshot& now)
{
    QStringList failures;
    for (auto kept = snapshot.Files.begin(); kept != snapshot.Files.end(); ++kept) {
        const auto current = now.Files.constFind(kept.key());
        if (current != now.Files.end() && current.value() == kept.value())
            continue;
        const QString path = folder + kept.key();
        int error = ReplaceFileWhole(path, kept.value());
        if (error != 0 && current != now.Files.end())
            error = WriteBackInPlace(path, kept.value(), current.value());
        if (error != 0)
            failures.append(WriteFailedText(path, error));
    }
    for (auto file = now.Files.begin(); file != now.Files.end(); ++file)
        if (!snapshot.Files.contains(file.key()) && !QFile::remove(folder + file.key()))
            failures.append(WriteFailedText(folder + file.key(), EACCES));
    return failures.join(CRLF);
}

QString MessageOf(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const Exception*>(&error))
        return known->Message();
    return QString::fromUtf8(error.what());
}

} // namespace

TProjectChangeScope::TProjectChangeScope(TProject* project) : FProject(project), FOuter(OpenScope)
{
    if (FProject) {
        FSnapshot = FProject->SnapshotFiles();
        FFolder = FProject->GetFolder();
    }
    OpenScope = this;
}

TProjectChangeScope::~TProjectChangeScope()
{
    OpenScope = FOuter;
}

bool TProjectChangeScope::IsOpen()
{
    return OpenScope != nullptr;
}

bool TProjectChangeScope::FilesChanged() const
{
    if (!FProject)
        return false;
    return FProject->SnapshotFiles().Files != FSnapshot.Files;
}

QString TProjectChangeScope::PutBackFiles()
{
    if (!FProject || !FilesChanged()) {
        if (FProject)
            FProject->SetBackedUp(FSnapshot.BackedUp);
        return {};
    }
    try {
        FProject->RestoreFiles(FSnapshot);
    } catch (const std::exception& error) {
        return MessageOf(error);
    }
    return {};
}

QString TProjectChangeScope::PutBack()
{
    if (!FProject)
        return {};
    // Nothing the project frees from here on writes what it held.
    ++Discarding;
    struct TDone
    {
        ~TDone() { --Discarding; }
    } done;
    const TProject::TFilesSnapshot snapshot = FSnapshot;
    const QString folder = FFolder;
    QString failure;
    // Runs while the project is closed: no table or document holds a file.
    const auto putBack = [&] {
        failure = PutBackFolderFiles(folder, snapshot, TProject::SnapshotFolderFiles(folder));
        return snapshot.BackedUp;
    };
    const auto& reload = ProjectHost().ReloadProject;
    if (reload && reload(putBack)) {
        ++ReadAgain;
        FProject = nullptr;
        return failure;
    }
    // Without a window to read the project again, the files are put back
    // under the open project; its memory is the caller's.
    try {
        FProject->RestoreFiles(snapshot);
    } catch (const std::exception& error) {
        failure = MessageOf(error);
    }
    return failure;
}

void NoteProjectWriteFailure(const QString& message)
{
    if (Discarding > 0)
        return;
    if (!OpenScope) {
        ShowError(message);
        return;
    }
    // The outermost scope answers for the command.
    TProjectChangeScope* outermost = OpenScope;
    while (outermost->FOuter)
        outermost = outermost->FOuter;
    if (outermost->FNoted.isEmpty())
        outermost->FNoted = message;
}

bool ProjectChangesDiscarded()
{
    return Discarding > 0;
}

int ProjectReadAgainCount()
{
    return ReadAgain;
}

namespace {

// Runs a command inside an open scope: whether it went through, whether it
// failed (a cancel is no failure) and the failure's message.
bool RunNotingFailure(const TProjectChangeScope& scope, const std::function<bool()>& command, bool& failed,
                      QString& failure)
{
    bool done = false;
    try {
        done = command();
    } catch (const ECancelProgress&) {
        done = false;
    } catch (const EUserAbort&) {
        done = false;
    } catch (const std::exception& error) {
        failed = true;
        failure = MessageOf(error);
        return false;
    }
    failure = scope.NotedFailure();
    failed = !failure.isEmpty();
    return done;
}

} // namespace

bool RunProjectChange(TProject* project, const std::function<bool()>& command)
{
    if (TProjectChangeScope::IsOpen())
        return command();
    TProjectChangeScope scope(project);
    const auto fail = [&](const QString& message) {
        const QString notPutBack = scope.PutBack();
        QString text = message;
        if (!notPutBack.isEmpty())
            text += CRLF + CRLF + notPutBack;
        if (!text.isEmpty())
            ShowError(text);
        return false;
    };
    bool failed = false;
    QString failure;
    const bool done = RunNotingFailure(scope, command, failed, failure);
    if (failed)
        return fail(failure);
    if (done) {
        RunAfterCommandChecks(project);
        return true;
    }
    if (const QString notPutBack = scope.PutBackFiles(); !notPutBack.isEmpty())
        return fail(notPutBack);
    return false;
}

bool RunProjectChangeQueued(TProject* project, QObject* context, const std::function<bool()>& command, bool readAgain)
{
    if (TProjectChangeScope::IsOpen() || !project || !context)
        return RunProjectChange(project, command);
    TProjectChangeScope scope(project);
    bool failed = false;
    QString failure;
    const bool done = RunNotingFailure(scope, command, failed, failure);
    if (failed && failure.isEmpty())
        failure = QStringLiteral("The change could not be stored.");
    if (!failed) {
        if (done) {
            RunAfterCommandChecks(project);
            return true;
        }
        if (const QString notPutBack = scope.PutBackFiles(); !notPutBack.isEmpty())
            ShowError(notPutBack);
        return false;
    }
    // The files go back now; memory still holds the failed change, so
    // nothing freed before the project is read again writes it.
    const QString notPutBack = scope.PutBackFiles();
    ++Discarding;
    const auto discarding = std::shared_ptr<void>(nullptr, [](void*) { --Discarding; });
    if (!readAgain) {
        ShowError(notPutBack.isEmpty() ? failure : failure + CRLF + CRLF + notPutBack);
        QMetaObject::invokeMethod(
            context, [discarding] {}, Qt::QueuedConnection);
        return false;
    }
    const QString folder = project->GetFolder();
    const TProject::TFilesSnapshot snapshot = scope.Snapshot();
    QMetaObject::invokeMethod(
        context,
        [discarding, folder, snapshot, failure, notPutBack] {
            // Runs while the project is closed; a second try for what could
            // not be put back while the tables held the files.
            QString left = notPutBack;
            const auto putBack = [&] {
                left = PutBackFolderFiles(folder, snapshot, TProject::SnapshotFolderFiles(folder));
                return snapshot.BackedUp;
            };
            if (const auto& reload = ProjectHost().ReloadProject; reload && reload(putBack))
                ++ReadAgain;
            ShowError(left.isEmpty() ? failure : failure + CRLF + CRLF + left);
        },
        Qt::QueuedConnection);
    return false;
}
