/*
 * Leads each announced write of a project file to the installed journal, which may refuse it with
 * an errno value. PassProjectWrite comes before the write and ProjectWriteFailed after a failed
 * one; both ignore files that are no project's and writes made while a TUnjournaledWrites lives.
 * The state is plain globals without a lock.
 */
#include "foundation/core/WriteDoor.h"

#include "platform/dbase/Dbf.h"

#include <QtGlobal>

namespace {

TProjectWriteJournal* Journal = nullptr;
// A count, not a flag, so that nested scopes work.
int Unjournaled = 0;
int Passed = 0;
int FailAt = 0; // the write count at which the injected failure strikes
int FailError = 0;
TWriteOutsideCommandHandler OutsideHandler;

int PassTableWrite(const QString& fileName, int fd, qint64 offset, qint64 length, const char* old)
{
    return PassProjectWrite(fileName, TProjectWriteKind::InPlace, fd, offset, length, old);
}

} // namespace

void SetProjectWriteJournal(TProjectWriteJournal* journal)
{
    // Not owned: the journal must be taken out with nullptr before it is destroyed.
    Journal = journal;
    // The table layer lies below this one: its writes are led here.
    SetDbfWriteGate(journal ? TDbfWriteGate{&PassTableWrite, &ProjectWriteFailed} : TDbfWriteGate{});
}

int PassProjectWrite(const QString& path, TProjectWriteKind kind, int fd, qint64 offset, qint64 length, const char* old)
{
    if (!Journal || Unjournaled > 0 || !Journal->IsProjectFile(path))
        return 0;
    ++Passed;
    if (FailAt > 0 && Passed == FailAt) {
        // Strikes once, before the journal or the handler hears of the write.
        FailAt = 0;
        return FailError;
    }
    // Such a write is reported but not refused; Keep still decides.
    if (!Journal->WritesExpected()) {
        if (OutsideHandler)
            OutsideHandler(path);
        else
            qWarning("A project file is written outside a command: %s", qUtf8Printable(path));
    }
    return Journal->Keep(path, kind, fd, offset, length, old);
}

void ProjectWriteFailed(const QString& path, const QString& message)
{
    if (Journal && Unjournaled == 0 && Journal->IsProjectFile(path))
        Journal->NoteFailure(message);
}

TUnjournaledWrites::TUnjournaledWrites()
{
    ++Unjournaled;
}

TUnjournaledWrites::~TUnjournaledWrites()
{
    --Unjournaled;
}

TWriteOutsideCommandHandler SetWriteOutsideCommandHandler(TWriteOutsideCommandHandler handler)
{
    TWriteOutsideCommandHandler previous = std::move(OutsideHandler);
    OutsideHandler = std::move(handler);
    return previous;
}

int ProjectWritesPassed()
{
    return Passed;
}

void InjectProjectWriteFailure(int nth, int error)
{
    // With 5 passed and `nth` 2 the write counted as 7 fails.
    FailAt = nth > 0 && error != 0 ? Passed + nth : 0;
    FailError = error;
}
