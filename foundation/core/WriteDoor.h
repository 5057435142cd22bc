// The one door every write into a project file passes.
//
// The writers of project files (the whole-file replace of FileReplace and
// the table rows of the dBase layer) ask the door before they change a file
// and tell it when a write failed, before they raise or answer the failure.
// What the door does with that is filled in from above: the project layer
// installs a journal that tells which files are a project's, keeps a file's
// old content the first time the open command writes it, and takes note of
// every failed write for that command. Without a journal no file is a
// project file and the door lets everything through.
//
// A project write while no command (nor a named open or close) is under way
// is a fault of the program: the door reports it to a handler that the tests
// set to fail.
//
// Tests reach the door through two more calls: the count of project writes
// so far, and a failure injected into the nth project write from now.
//
// Window thread only.
#pragma once

#include <QString>

#include <functional>

// How a writer changes a file.
enum class TProjectWriteKind
{
    // A new file renamed over the old one (or put where none was): the old
    // file's content stays with its old inode until the rename.
    Replace,
    // Bytes written into the file where it lies (or a file made or emptied
    // where it lies).
    InPlace,
};

// What the layer above fills in.
class TProjectWriteJournal
{
public:
    virtual ~TProjectWriteJournal() = default;
    // Whether `path` (absolute) is a file of an open project.
    virtual bool IsProjectFile(const QString& path) const = 0;
    // Whether a command, or a named open or close of a project, is under way.
    virtual bool WritesExpected() const = 0;
    // Before the write of a project file: keeps what it holds now if the
    // command under way did not keep it yet (`fd`: the file open for reading
    // where the writer holds it, else -1; for bytes written where they lie,
    // `offset` and `length` tell where, a length of -1 the whole file, and
    // `old` gives the bytes there when the writer knows them: the file holds
    // all `length` of them, so such a write leaves its length as it is).
    // Answers 0, or the errno value that refuses the write (a file whose old
    // content cannot be kept is not written).
    virtual int Keep(const QString& path, TProjectWriteKind kind, int fd, qint64 offset, qint64 length,
                     const char* old) = 0;
    // A write of a project file failed: taken note of for the command under
    // way (nothing outside one).
    virtual void NoteFailure(const QString& message) = 0;
};

// Installs the journal (none: nullptr). The door does not own it.
void SetProjectWriteJournal(TProjectWriteJournal* journal);

// ---- For the writers ----

// Before a writer changes `path` (bytes written where they lie: `length`
// bytes at `offset` of the file open as `fd`, which held `old` there when
// the writer knows them; a length of -1 for the whole file): 0 to go on, or the errno value the write fails with (the
// writer then fails as it does when the disk refuses it, and tells ProjectWriteFailed).
int PassProjectWrite(const QString& path, TProjectWriteKind kind, int fd = -1, qint64 offset = 0, qint64 length = -1,
                     const char* old = nullptr);
// A write of `path` failed with `message`; called before the failure is
// raised or answered.
void ProjectWriteFailed(const QString& path, const QString& message);

// While one is alive the door lets every write through untold: the writes
// that put a command's files back.
class TUnjournaledWrites
{
public:
    TUnjournaledWrites();
    ~TUnjournaledWrites();
    TUnjournaledWrites(const TUnjournaledWrites&) = delete;
    TUnjournaledWrites& operator=(const TUnjournaledWrites&) = delete;
};

// ---- Writes outside a command ----

// Called with the path of a project write while no command is under way.
// The program's default only warns; the tests fail.
using TWriteOutsideCommandHandler = std::function<void(const QString& path)>;
// Installs `handler` (empty: the default) and answers the one it replaces.
TWriteOutsideCommandHandler SetWriteOutsideCommandHandler(TWriteOutsideCommandHandler handler);

// ---- For the tests ----

// Project writes that passed the door so far.
int ProjectWritesPassed();
// The nth project write from now (1: the next) fails with errno `error`
// exactly as if the disk refused it; nth <= 0 clears a failure not yet
// reached.
void InjectProjectWriteFailure(int nth, int error);
