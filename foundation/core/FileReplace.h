// Files written whole. The new content goes into a temporary file beside the
// target, named
//
//   .<target name>.<process id>-<8 lower-case hex digits>.tmp
//
// is flushed to the disk and renamed over the target, so the target holds
// either the old or the new content whatever happens to the process or the
// power. A process killed half way leaves its temporary behind;
// `RemoveStaleTemporaries` clears such leftovers from a folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

// Replaces `target` by `bytes` as above. The new file takes the permission
// bits of the open file `modeFrom` (-1: of the target as it stands, if it
// exists). With `keptFd` the new file stays open, exclusively locked
// (flock), and its descriptor is answered there; without it the file is
// closed. `ownerOnly` makes the new file readable and writable by its owner
// alone from its creation on (files that hold logins). A target that exists
// but may not be written is refused. Answers 0, or the errno value of the
// step that failed; then the target is untouched and the temporary gone.
int ReplaceFileWhole(const QString& target, const QByteArray& bytes, int modeFrom = -1, int* keptFd = nullptr,
                     bool ownerOnly = false);

// "Cannot write file "<target>". <reason>": the failure `error` (an errno
// value ReplaceFileWhole answered) as the user reads it.
QString WriteFailedText(const QString& target, int error);

// Puts a file's new content into the open file `fd`; answers 0, or the errno
// value of the write that failed.
using TFileContentWriter = std::function<int(int fd)>;

// As above, the content written by `content` as it is made (a large file
// need not be held whole in memory first). An exception from `content`
// leaves the target untouched and removes the temporary, and goes on to the
// caller.
int ReplaceFileWhole(const QString& target, const TFileContentWriter& content, int modeFrom = -1, int* keptFd = nullptr,
                     bool ownerOnly = false);

// Bytes put into an open file in large pieces. The first failure is kept
// (its errno value) and whatever comes after it is dropped.
class TFileWriteBuffer
{
public:
    explicit TFileWriteBuffer(int fd, std::size_t capacity = std::size_t(256) << 10);
    TFileWriteBuffer(const TFileWriteBuffer&) = delete;
    TFileWriteBuffer& operator=(const TFileWriteBuffer&) = delete;

    void Write(const char* data, std::size_t size);
    // Writes what is held; answers 0, or the errno value of the first
    // failure.
    int Finish();

private:
    void Flush();

    int FFd;
    int FError = 0;
    std::vector<char> FBuffer;
    std::size_t FUsed = 0;
};

// A fresh name of the form above for a temporary of `fileName` in
// `folder` (nothing is made).
QString TemporaryPathFor(const QString& folder, const QString& fileName);

// Puts a file made whole at `made` (a temporary beside `target`, named as
// above) in the place of `target`: with the target's permission bits when
// it exists, flushed to the disk and renamed over it. Answers 0, or the
// errno value of the step that failed; then `target` is untouched and
// `made` is left to the caller.
int CommitWholeFile(const QString& made, const QString& target);

// True for the name (without folder) of a temporary that ReplaceFileWhole
// makes; `pid` receives the process id in it.
bool IsReplaceTemporaryName(const QString& fileName, qint64* pid = nullptr);

// Removes from `folder` the temporaries of ReplaceFileWhole whose writer is
// gone: no process runs with its number, the process with it has ended and
// only waits for its parent to take note (a zombie), the process with it
// started after the file was last written (the number was used again), or
// the file is older than the system's last start. Nothing else is touched:
// no other name, no folder or link, no temporary of a process that still
// runs. Answers the names removed.
QStringList RemoveStaleTemporaries(const QString& folder);

// As RemoveStaleTemporaries, for folders of such names (made with
// TemporaryPathFor by a command that stages several files beside their
// targets): a stale one goes with everything in it. No file, no link, no
// folder of a process that still runs is touched. Answers the names removed.
QStringList RemoveStaleTemporaryFolders(const QString& folder);
