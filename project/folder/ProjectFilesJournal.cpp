#include "project/folder/ProjectFilesJournal.h"

#include "foundation/core/FileReplace.h"
#include "foundation/core/Globals.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QList<TProjectFilesJournal*> Open;

constexpr int LinkAttempts = 100;

// Reads the open file `fd` whole from its start; answers 0 or the errno
// value of the read that failed.
int ReadWhole(int fd, QByteArray& bytes)
{
    struct stat status
    {};
    if (::fstat(fd, &status) != 0)
        return errno;
    bytes.resize(qsizetype(status.st_size));
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size())
            bytes.resize(got + 64 * 1024); // the file grew meanwhile
        const ssize_t read = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return errno;
        if (read == 0)
            break;
        got += read;
    }
    bytes.truncate(got);
    return 0;
}

// The same of a file by its path; ENOENT when there is none.
int ReadFile(const QString& path, QByteArray& bytes)
{
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    const int error = ReadWhole(fd, bytes);
    ::close(fd);
    return error;
}

bool Exists(const QString& path)
{
    struct stat status
    {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Whether two files hold the same bytes; false when either cannot be read.
bool SameContent(const QString& one, const QString& other)
{
    struct stat first
    {
    }, second{};
    if (::stat(QFile::encodeName(one).constData(), &first) != 0 ||
        ::stat(QFile::encodeName(other).constData(), &second) != 0)
        return false;
    if (first.st_dev == second.st_dev && first.st_ino == second.st_ino)
        return true;
    if (first.st_size != second.st_size)
        return false;
    QByteArray a, b;
    return ReadFile(one, a) == 0 && ReadFile(other, b) == 0 && a == b;
}

void SyncFolderOf(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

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

} // namespace

TProjectFilesJournal::TProjectFilesJournal() : FOpen(true)
{
    Open.append(this);
}

TProjectFilesJournal::~TProjectFilesJournal()
{
    Close();
    for (const TKept& kept : std::as_const(FKept))
        if (kept.Kind == TKind::Link)
            ::unlink(QFile::encodeName(kept.Link).constData());
}

void TProjectFilesJournal::Close()
{
    if (FOpen)
        Open.removeOne(this);
    FOpen = false;
}

const QList<TProjectFilesJournal*>& TProjectFilesJournal::OpenJournals()
{
    return Open;
}

int TProjectFilesJournal::OldContent(const QString& path, const TKept& kept, QByteArray& old)
{
    if (const int error = ReadFile(path, old); error != 0)
        return error;
    // A length not taken yet is the file's own: no write changed it.
    qint64 reach = kept.OldSize;
    if (reach < 0)
        for (const TRange& range : kept.Ranges)
            reach = std::max(reach, range.Offset + range.Bytes.size());
    if (old.size() < reach)
        old.resize(reach, '\0');
    for (auto range = kept.Ranges.crbegin(); range != kept.Ranges.crend(); ++range)
        std::copy(range->Bytes.begin(), range->Bytes.end(), old.begin() + range->Offset);
    if (kept.OldSize >= 0)
        old.truncate(kept.OldSize);
    return 0;
}

int TProjectFilesJournal::Keep(const QString& path, TProjectWriteKind kind, int fd, qint64 offset, qint64 length,
                               const char* old)
{
    if (!FOpen)
        return 0;
    const bool inPlace = kind == TProjectWriteKind::InPlace && fd >= 0 && length >= 0 && offset >= 0;
    if (const auto found = FKept.find(path); found != FKept.end()) {
        if (found->Kind != TKind::Ranges)
            return 0;
        if (!inPlace) {
            // Written whole now: the old content is kept whole.
            QByteArray old;
            if (const int error = OldContent(path, *found, old); error != 0)
                return error;
            found->Kind = TKind::Bytes;
            found->Bytes = old;
            found->Ranges.clear();
            return 0;
        }
        if (length == 0)
            return 0;
        if (old) {
            // The bytes lie in the file: the write leaves its length as it
            // is, and the old bytes are at hand.
            const qsizetype count =
                qsizetype(found->OldSize < 0 ? length : std::clamp<qint64>(found->OldSize - offset, 0, length));
            if (count > 0)
                found->Ranges.append({offset, QByteArray(old, count)});
            return 0;
        }
        // A write that may lengthen the file: its length before the command
        // is taken now, while every write so far lay within it.
        if (found->OldSize < 0) {
            struct stat status
            {};
            if (::fstat(fd, &status) != 0)
                return errno;
            found->OldSize = qint64(status.st_size);
        }
        // Only bytes the file held before the command are kept; the first
        // write over them has the old ones.
        if (offset >= found->OldSize)
            return 0;
        const qsizetype count = qsizetype(std::min(length, found->OldSize - offset));
        TRange range{offset, QByteArray(count, Qt::Uninitialized)};
        const ssize_t got = ::pread(fd, range.Bytes.data(), size_t(range.Bytes.size()), off_t(offset));
        if (got < 0)
            return errno;
        range.Bytes.truncate(got);
        found->Ranges.append(range);
        return 0;
    }
    TKept kept;
    if (inPlace) {
        // The length is taken by the first write that may change it.
        kept.Kind = TKind::Ranges;
        kept.OldSize = -1;
        FKept.insert(path, kept);
        return Keep(path, kind, fd, offset, length, old);
    }
    if (kind == TProjectWriteKind::Replace) {
        // The old file stays whole under a second name while the new one
        // is renamed over the first.
        const QFileInfo info(path);
        const QByteArray from = QFile::encodeName(path);
        for (int attempt = 0; attempt < LinkAttempts; ++attempt) {
            const QString link = TemporaryPathFor(info.absolutePath(), info.fileName());
            if (::link(from.constData(), QFile::encodeName(link).constData()) == 0) {
                kept.Kind = TKind::Link;
                kept.Link = link;
                FKept.insert(path, kept);
                return 0;
            }
            if (errno == ENOENT) {
                FKept.insert(path, kept); // absent
                return 0;
            }
            if (errno != EEXIST)
                break; // no links here: the bytes are kept instead
        }
    }
    const int error = fd >= 0 ? ReadWhole(fd, kept.Bytes) : ReadFile(path, kept.Bytes);
    if (error == ENOENT && fd < 0) {
        FKept.insert(path, TKept());
        return 0;
    }
    if (error != 0)
        return error;
    kept.Kind = TKind::Bytes;
    FKept.insert(path, kept);
    return 0;
}

bool TProjectFilesJournal::Changed(const QString& path) const
{
    const auto kept = FKept.constFind(path);
    if (kept == FKept.end())
        return false;
    switch (kept->Kind) {
    case TKind::Link:
        return !SameContent(kept->Link, path);
    case TKind::Bytes: {
        QByteArray now;
        return ReadFile(path, now) != 0 || now != kept->Bytes;
    }
    case TKind::Absent:
        return Exists(path);
    case TKind::Ranges: {
        QByteArray now, old;
        return ReadFile(path, now) != 0 || OldContent(path, *kept, old) != 0 || now != old;
    }
    }
    return true;
}

bool TProjectFilesJournal::AnyChanged() const
{
    for (auto kept = FKept.begin(); kept != FKept.end(); ++kept)
        if (Changed(kept.key()))
            return true;
    return false;
}

void TProjectFilesJournal::Forget(const QString& path)
{
    const auto kept = FKept.find(path);
    if (kept == FKept.end())
        return;
    if (kept->Kind == TKind::Link)
        ::unlink(QFile::encodeName(kept->Link).constData());
    FKept.erase(kept);
}

int TProjectFilesJournal::PutBack(const QString& path)
{
    const auto found = FKept.constFind(path);
    if (found == FKept.end())
        return 0;
    if (!Changed(path)) {
        Forget(path);
        return 0;
    }
    TKept kept = *found;
    if (kept.Kind == TKind::Ranges) {
        if (const int error = OldContent(path, kept, kept.Bytes); error != 0)
            return error;
        kept.Kind = TKind::Bytes;
    }
    // Putting back is no change of its own.
    const TUnjournaledWrites untold;
    const QByteArray name = QFile::encodeName(path);
    int error = 0;
    switch (kept.Kind) {
    case TKind::Link:
        // The old file takes its name back; no room on the disk is needed.
        if (::rename(QFile::encodeName(kept.Link).constData(), name.constData()) != 0)
            return errno;
        SyncFolderOf(path);
        break;
    case TKind::Bytes:
    case TKind::Ranges:
        error = ReplaceFileWhole(path, kept.Bytes);
        if (error != 0) {
            QByteArray current;
            if (ReadFile(path, current) == 0)
                error = WriteBackInPlace(path, kept.Bytes, current);
        }
        break;
    case TKind::Absent:
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            error = errno;
        break;
    }
    if (error == 0)
        FKept.remove(path);
    return error;
}

QString TProjectFilesJournal::PutBackAll()
{
    QStringList failures;
    for (const QString& path : Paths())
        if (const int error = PutBack(path); error != 0)
            failures.append(WriteFailedText(path, error));
    return failures.join(CRLF);
}
