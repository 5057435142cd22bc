// What the project's files held before a command changed them.
//
// While a journal is open, every project file written through the write
// door (foundation/core/WriteDoor.h) is kept the first time it is written:
// a file replaced whole keeps its old content as a hard link to the old file
// (the new one is renamed over the name, the old inode stays), a file whose
// bytes are written where they lie keeps its old length (asked of the file
// by the first write that may change it) and, before each write, the bytes
// the write covers (a file emptied or made where it lies is
// read whole first), and a file that did not exist is noted so that putting
// back removes it again. Only those files are
// put back, byte for byte; nothing else in the folder is read.
//
// Several journals may be open at once (a command inside another, or a
// caller that may undo more than one command); each keeps the files as they
// were when it opened. The links live beside their files under the names of
// FileReplace's temporaries, so that a process that ends without removing
// them leaves nothing RemoveStaleTemporaries does not clear.
//
// Window thread only.
#pragma once

#include "foundation/core/WriteDoor.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class TProjectFilesJournal
{
public:
    // Opens the journal: the project files written from now on are kept.
    TProjectFilesJournal();
    // Removes the links it still holds.
    ~TProjectFilesJournal();
    TProjectFilesJournal(const TProjectFilesJournal&) = delete;
    TProjectFilesJournal& operator=(const TProjectFilesJournal&) = delete;

    // Stops keeping files written from now on; what it kept stays.
    void Close();

    // Keeps the file as it stands unless kept already, or the bytes a write
    // where they lie is about to cover (the write door's journal calls it
    // for every open journal, with the door's arguments). Answers 0, or the
    // errno value that keeps the file from being kept.
    int Keep(const QString& path, TProjectWriteKind kind, int fd, qint64 offset = 0, qint64 length = -1,
             const char* old = nullptr);

    // The kept files, by path.
    QStringList Paths() const { return FKept.keys(); }
    bool IsEmpty() const { return FKept.isEmpty(); }
    // Whether the file differs from what was kept (an error reading it
    // counts as a difference).
    bool Changed(const QString& path) const;
    bool AnyChanged() const;
    // Puts the file back as kept and forgets it; answers 0, or the errno
    // value of the step that failed (then it stays kept). A file that did
    // not change is only forgotten. A full disk that has no room for a copy
    // of a file kept in memory gets the old bytes written over the file where
    // it lies.
    int PutBack(const QString& path);
    // Every kept file back; answers the failures as the user reads them,
    // one a line (empty: every file is back).
    QString PutBackAll();

    // The journals open now, the oldest first.
    static const QList<TProjectFilesJournal*>& OpenJournals();

private:
    enum class TKind
    {
        Link,   // the old content is the hard link Link
        Bytes,  // the old content is Bytes
        Absent, // no file was there
        Ranges, // the file as it is now, with Ranges written back from the
                // last to the first and cut to OldSize (-1: not taken yet,
                // as no write changed the file's length)
    };
    struct TRange
    {
        qint64 Offset = 0;
        QByteArray Bytes;
    };
    struct TKept
    {
        TKind Kind = TKind::Absent;
        QString Link;
        QByteArray Bytes;
        qint64 OldSize = 0; // of Ranges
        QList<TRange> Ranges;
    };
    void Forget(const QString& path);
    // The old content of a file kept by its ranges; errno on failure.
    static int OldContent(const QString& path, const TKept& kept, QByteArray& old);

    QMap<QString, TKept> FKept;
    bool FOpen = false;
};
