/*
 * Runs a command on the project so that a failure puts its files back. While a scope is open, the
 * write door hands old bytes to the open journals through TDoorJournal, and failed writes are
 * noted on the outermost scope. RunProjectChange and RunProjectChangeQueued then either run the
 * after-command checks, put back the files alone, or put them back and have the project read
 * again. The open scope and the counters are plain globals without locking, so calls must stay on
 * one thread.
 */
#include "project/folder/ProjectChangeScope.h"

#include "foundation/core/Exceptions.h"
#include "foundation/core/FileReplace.h"
#include "foundation/core/Globals.h"
#include "foundation/core/WriteDoor.h"
#include "foundation/services/Prompt.h"
#include "project/folder/AfterCommandChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The innermost open scope, head of a chain linked through FOuter; null outside any command.
TProjectChangeScope* OpenScope = nullptr;
int OpeningOrClosing = 0;
// A count, not a flag: a discard still waiting in the event queue may overlap another one.
int Discarding = 0;
// How often a failed command had the project read again.
int ReadAgain = 0;

QString MessageOf(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const Exception*>(&error))
        return known->Message();
    return QString::fromUtf8(error.what());
}

// The files of the projects alive are the project files; the journals open
// keep them, and a failed write is noted for the command.
class TDoorJournal final : public TProjectWriteJournal
{
public:
    // Not owned: a project must detach before it is destroyed, or IsProjectFile would read a dead
    // pointer.
    QList<const TProject*> Projects;

    bool IsProjectFile(const QString& path) const override
    {
        if (Projects.isEmpty())
            return false;
        // Writers name the files by their folder's absolute path.
        const bool plain =
            QDir::isAbsolutePath(path) && !path.contains(QLatin1String("/.")) && !path.contains(QLatin1String("//"));
        // Only unusual paths pay for the cleaning: "/a/../b/Config.Dat" contains "/." and becomes
        // "/b/Config.Dat". A hidden folder such as "/a/.x/" is cleaned too, which leaves it
        // unchanged.
        const QString absolute = plain ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        const qsizetype slash = absolute.lastIndexOf(u'/');
        if (slash < 0)
            return false;
        // The slash stays with the folder: "/data/P/Config.Dat" splits into "/data/P/" and
        // "Config.Dat", so GetFolder has to end in a slash to match.
        const QStringView folder = QStringView(absolute).left(slash + 1);
        for (const TProject* project : Projects)
            if (project->GetFolder() == folder)
                return TProject::IsProjectFileName(absolute.mid(slash + 1));
        return false;
    }
    bool WritesExpected() const override { return OpenScope != nullptr || OpeningOrClosing > 0 || Discarding > 0; }
    int Keep(const QString& path, TProjectWriteKind kind, int fd, qint64 offset, qint64 length,
             const char* old) override
    {
        // Nested scopes each have a journal, and each must hold its own old bytes. The first error
        // ends the loop and is returned as an errno value.
        for (TProjectFilesJournal* journal : TProjectFilesJournal::OpenJournals())
            if (const int error = journal->Keep(path, kind, fd, offset, length, old); error != 0)
                return error;
        return 0;
    }
    void NoteFailure(const QString& message) override
    {
        // The test matters: outside a scope NoteProjectWriteFailure would show the message at
        // once.
        if (OpenScope)
            NoteProjectWriteFailure(message);
    }
};

TDoorJournal& DoorJournal()
{
    static TDoorJournal journal;
    return journal;
}

} // namespace

void AttachProjectToWriteDoor(const TProject* project)
{
    TDoorJournal& journal = DoorJournal();
    if (!journal.Projects.contains(project))
        journal.Projects.append(project);
    SetProjectWriteJournal(&journal);
}

void DetachProjectFromWriteDoor(const TProject* project)
{
    // The journal stays installed when the last project goes; with an empty list it claims no
    // file.
    DoorJournal().Projects.removeOne(project);
}

TProjectOpenCloseScope::TProjectOpenCloseScope()
{
    ++OpeningOrClosing;
}

TProjectOpenCloseScope::~TProjectOpenCloseScope()
{
    --OpeningOrClosing;
}

TProjectChangeScope::TProjectChangeScope(TProject* project)
    : FProject(project), FJournal(std::make_unique<TProjectFilesJournal>()), FOuter(OpenScope)
{
    if (FProject)
        FBackedUp = FProject->GetBackedUp();
    // Comes last, so a constructor that throws leaves the previous scope in place.
    OpenScope = this;
}

TProjectChangeScope::~TProjectChangeScope()
{
    // Correct only when scopes end in the reverse order of their opening, as local variables do.
    OpenScope = FOuter;
}

bool TProjectChangeScope::IsOpen()
{
    return OpenScope != nullptr;
}

bool TProjectChangeScope::FilesChanged() const
{
    return FJournal && FJournal->AnyChanged();
}

std::unique_ptr<TProjectFilesJournal> TProjectChangeScope::TakeJournal()
{
    // Closed first, so that writes made after the handover are not added to what the caller will
    // put back.
    if (FJournal)
        FJournal->Close();
    return std::move(FJournal);
}

QString TProjectChangeScope::PutBackFiles()
{
    if (!FProject || !FJournal)
        return {};
    FJournal->Close();
    // Contents are compared, so a command that rewrote the same bytes counts as unchanged and only
    // the flag is reset.
    if (!FJournal->AnyChanged()) {
        FProject->SetBackedUp(FBackedUp);
        return {};
    }
    try {
        FProject->RestoreFiles(*FJournal, FBackedUp);
    } catch (const std::exception& error) {
        return MessageOf(error);
    }
    return {};
}

QString TProjectChangeScope::PutBack()
{
    if (!FJournal)
        return {};
    FJournal->Close();
    if (!FProject)
        return FJournal->PutBackAll();
    // Nothing the project frees from here on writes what it held.
    ++Discarding;
    // Lowers the count on every way out, including an exception from the reload.
    struct TDone
    {
        ~TDone() { --Discarding; }
    } done;
    QString failure;
    // Runs while the project is closed: no table or document holds a file.
    const auto putBack = [&] {
        failure = FJournal->PutBackAll();
        return FBackedUp;
    };
    const auto& reload = ProjectHost().ReloadProject;
    if (reload && reload(putBack)) {
        ++ReadAgain;
        // The object is gone once the project was read again; a later PutBackFiles finds null and
        // does nothing.
        FProject = nullptr;
        return failure;
    }
    // Without a window to read the project again, the files are put back
    // under the open project; its memory is the caller's.
    try {
        FProject->RestoreFiles(*FJournal, FBackedUp);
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
    // A note left on an inner scope would vanish with it, before the outermost one decides.
    while (outermost->FOuter)
        outermost = outermost->FOuter;
    if (outermost->FNoted.isEmpty())
        outermost->FNoted = message;
}

bool ProjectChangesDiscarded()
{
    return Discarding > 0;
}

bool ProjectWriteFailureNoted()
{
    const TProjectChangeScope* outermost = OpenScope;
    while (outermost && outermost->FOuter)
        outermost = outermost->FOuter;
    return outermost && !outermost->FNoted.isEmpty();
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
        // A cancel does not return here but goes on to the noted failure below: a cancelled
        // command whose write failed still counts as failed.
        done = false;
    } catch (const EUserAbort&) {
        done = false;
    } catch (const std::exception& error) {
        failed = true;
        failure = MessageOf(error);
        // The exception's own message wins over one noted earlier. It may be empty, so callers
        // must go by `failed`, not by the text.
        return false;
    }
    failure = scope.NotedFailure();
    failed = !failure.isEmpty();
    // May be true together with `failed`, when the command went past a failed write; callers test
    // `failed` first.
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
    // A refusal whose files cannot all be put back becomes a failure, which tries again through
    // PutBack with the project closed if it can be reloaded.
    if (const QString notPutBack = scope.PutBackFiles(); !notPutBack.isEmpty())
        return fail(notPutBack);
    return false;
}

bool RunProjectChangeQueued(TProject* project, QObject* context, const std::function<bool()>& command, bool readAgain)
{
    // Without a context there is nothing to queue the second reading on, so the direct form runs.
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
    // The deleter runs even for a null pointer, once the last copy is gone. The queued call holds
    // a copy, so the count drops after it ran or when it is discarded with its context.
    const auto discarding = std::shared_ptr<void>(nullptr, [](void*) { --Discarding; });
    if (!readAgain) {
        ShowError(notPutBack.isEmpty() ? failure : failure + CRLF + CRLF + notPutBack);
        // The empty call only carries the token, keeping objects the caller frees meanwhile from
        // saving themselves.
        QMetaObject::invokeMethod(
            context, [discarding] {}, Qt::QueuedConnection);
        return false;
    }
    // The scope ends at the return, before the queued call runs, so journal and flag travel with
    // the call. The journal must live on, since its destructor deletes the linked copies of old
    // files.
    const std::shared_ptr<TProjectFilesJournal> journal = scope.TakeJournal();
    const bool backedUp = scope.BackedUp();
    QMetaObject::invokeMethod(
        context,
        [discarding, journal, backedUp, failure, notPutBack] {
            // Runs while the project is closed; a second try for what could
            // not be put back while the tables held the files.
            QString left = notPutBack;
            const auto putBack = [&] {
                left = journal->PutBackAll();
                return backedUp;
            };
            // When no reload takes place, `left` keeps the result of the first attempt and the
            // message reports that.
            if (const auto& reload = ProjectHost().ReloadProject; reload && reload(putBack))
                ++ReadAgain;
            ShowError(left.isEmpty() ? failure : failure + CRLF + CRLF + left);
        },
        Qt::QueuedConnection);
    return false;
}
