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

// Replaces `target` by `bytes` as above. The new file takes the permission
// bits of the open file `modeFrom` (-1: of the target as it stands, if it
// exists). With `keptFd` the new file stays open, exclusively locked
// (flock), and its descriptor is answered there; without it the file is
// closed. A target that exists but may not be written is refused. Answers
// 0, or the errno value of the step that failed; then the target is
// untouched and the temporary gone.
int ReplaceFileWhole(const QString& target, const QByteArray& bytes, int modeFrom = -1, int* keptFd = nullptr);

// True for the name (without folder) of a temporary that ReplaceFileWhole
// makes; `pid` receives the process id in it.
bool IsReplaceTemporaryName(const QString& fileName, qint64* pid = nullptr);

// Removes from `folder` the temporaries of ReplaceFileWhole whose writer is
// gone: its process no longer runs, or the file is older than the system's
// last start. Nothing else is touched: no other name, no folder or link, no
// temporary of a process that still runs. Answers the names removed.
QStringList RemoveStaleTemporaries(const QString& folder);
