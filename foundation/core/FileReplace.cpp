#include "foundation/core/FileReplace.h"

#include "foundation/core/WriteDoor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string_view>

#include <dirent.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int NameAttempts = 100;

// Answers 0, or the errno value of the write that failed.
int WriteAll(int fd, const char* data, std::size_t left)
{
    while (left > 0) {
        const ssize_t put = ::write(fd, data, left);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += put;
        left -= static_cast<std::size_t>(put);
    }
    return 0;
}

const QRegularExpression& TemporaryPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.([0-9]{1,10})-[0-9a-f]{8}\\.tmp$"));
    return pattern;
}

// Seconds since the epoch at which the system last started; 0 when unknown.
std::time_t SystemStart()
{
    timespec uptime{};
    if (::clock_gettime(CLOCK_BOOTTIME, &uptime) != 0)
        return 0;
    return std::time(nullptr) - uptime.tv_sec;
}

// What the system tells of a process: its state letter and when it started
// (seconds since the epoch); false when it does not tell.
bool ReadProcessStatus(qint64 pid, char& state, std::time_t& started, std::time_t systemStart)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name in brackets may hold anything; the fields follow the
    // last bracket: state, then 18 more up to the start time (clock ticks
    // after the system started).
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20 || fields[0].isEmpty())
        return false;
    bool number = false;
    const qulonglong ticks = fields[19].toULongLong(&number);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!number || perSecond <= 0 || systemStart <= 0)
        return false;
    state = fields[0].at(0);
    started = systemStart + static_cast<std::time_t>(ticks / qulonglong(perSecond));
    return true;
}

// Whether the process that named a temporary last changed at `written` may
// still be writing it. A process that ended but was not yet waited for by
// its parent (a zombie) writes nothing more; a process that started after
// the temporary was last written took the number over from its writer.
bool WriterRuns(qint64 pid, std::time_t written, std::time_t systemStart)
{
    if (pid <= 0 || pid > 0x7FFFFFFF)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    char state = 0;
    std::time_t started = 0;
    if (!ReadProcessStatus(pid, state, started, systemStart))
        return true; // it runs, and nothing more is known
    if (state == 'Z' || state == 'X')
        return false;
    // Start times are whole seconds after a rounded system start: a margin
    // keeps the writer's own temporaries.
    constexpr std::time_t Margin = 2;
    return started <= written + Margin;
}

// Whether `folder` holds a name a temporary could have (hidden, ending
// ".tmp"), from the folder's raw entries: most folders hold none, and
// their listing then costs no more than reading the entries.
bool MayHoldTemporaries(const QString& folder)
{
    // The raw entries, read straight from the folder (the directory stream
    // would ask the folder's status first).
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true; // the listing decides
    constexpr std::string_view suffix = ".tmp";
    alignas(dirent64) char entries[32768];
    bool found = false;
    while (!found) {
        const ssize_t got = ::getdents64(fd, entries, sizeof entries);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got && !found;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            const std::string_view name(entry->d_name);
            found = name.size() > suffix.size() && name.front() == '.' && name.ends_with(suffix);
            at += entry->d_reclen;
        }
    }
    ::close(fd);
    return found;
}

} // namespace

QString TemporaryPathFor(const QString& folder, const QString& fileName)
{
    // One pass: the folder and the name may hold "%1" themselves.
    return QStringLiteral("%1/.%2.%3-%4.tmp")
        .arg(folder, fileName, QString::number(::getpid()),
             QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0'));
}

int ReplaceFileWhole(const QString& target, const QByteArray& bytes, int modeFrom, int* keptFd, bool ownerOnly)
{
    return ReplaceFileWhole(
        target, [&bytes](int fd) { return WriteAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())); },
        modeFrom, keptFd, ownerOnly);
}

QString WriteFailedText(const QString& target, int error)
{
    return QStringLiteral("Cannot write file \"%1\". %2")
        .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(error)));
}

namespace {

int ReplaceWhole(const QString& target, const TFileContentWriter& content, int modeFrom, int* keptFd, bool ownerOnly);

} // namespace

int ReplaceFileWhole(const QString& target, const TFileContentWriter& content, int modeFrom, int* keptFd,
                     bool ownerOnly)
{
    int error = PassProjectWrite(target, TProjectWriteKind::Replace);
    if (error == 0)
        error = ReplaceWhole(target, content, modeFrom, keptFd, ownerOnly);
    if (error != 0)
        ProjectWriteFailed(target, WriteFailedText(target, error));
    return error;
}

namespace {

int ReplaceWhole(const QString& target, const TFileContentWriter& content, int modeFrom, int* keptFd, bool ownerOnly)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QByteArray targetName = QFile::encodeName(info.absoluteFilePath());
    // A file we may not write is not replaced behind its back.
    if (::access(targetName.constData(), F_OK) == 0 && ::access(targetName.constData(), W_OK) != 0)
        return errno;
    int fd = -1;
    QByteArray tempName;
    for (int attempt = 0; fd < 0; ++attempt) {
        tempName = QFile::encodeName(TemporaryPathFor(folder, info.fileName()));
        fd = ::open(tempName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
        if (fd < 0 && (errno != EEXIST || attempt > NameAttempts))
            return errno;
    }
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(tempName.constData());
        return error;
    };
    struct stat old
    {};
    if (ownerOnly)
        ::fchmod(fd, 0600);
    else if (modeFrom >= 0 ? ::fstat(modeFrom, &old) == 0 : ::stat(targetName.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    int written = 0;
    try {
        written = content(fd);
    } catch (...) {
        fail(0);
        throw;
    }
    if (written != 0)
        return fail(written);
    if (::fsync(fd) != 0)
        return fail(errno);
    if (keptFd != nullptr && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno);
    if (::rename(tempName.constData(), targetName.constData()) != 0)
        return fail(errno);
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    if (keptFd != nullptr)
        *keptFd = fd;
    else
        ::close(fd);
    return 0;
}

} // namespace

int CommitWholeFile(const QString& made, const QString& target)
{
    const QByteArray madeName = QFile::encodeName(made);
    const QByteArray targetName = QFile::encodeName(target);
    const int fd = ::open(madeName.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat old
    {};
    if (::stat(targetName.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (synced != 0)
        return synced;
    if (::rename(madeName.constData(), targetName.constData()) != 0)
        return errno;
    const int dirFd =
        ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}

TFileWriteBuffer::TFileWriteBuffer(int fd, std::size_t capacity) : FFd(fd), FBuffer(capacity) {}

void TFileWriteBuffer::Write(const char* data, std::size_t size)
{
    if (FError != 0)
        return;
    if (size > FBuffer.size() - FUsed) {
        Flush();
        // What fills the buffer alone goes straight to the file.
        if (size >= FBuffer.size()) {
            if (FError == 0)
                FError = WriteAll(FFd, data, size);
            return;
        }
    }
    std::copy(data, data + size, FBuffer.data() + FUsed);
    FUsed += size;
}

void TFileWriteBuffer::Flush()
{
    if (FError == 0 && FUsed > 0)
        FError = WriteAll(FFd, FBuffer.data(), FUsed);
    FUsed = 0;
}

int TFileWriteBuffer::Finish()
{
    Flush();
    return FError;
}

bool IsReplaceTemporaryName(const QString& fileName, qint64* pid)
{
    const QRegularExpressionMatch match = TemporaryPattern().match(fileName);
    if (!match.hasMatch())
        return false;
    if (pid != nullptr)
        *pid = match.captured(1).toLongLong();
    return true;
}

namespace {

// The stale temporaries of `folder`: files, or folders (removed with what
// they hold).
QStringList RemoveStale(const QString& folder, bool folders)
{
    QStringList removed;
    if (!MayHoldTemporaries(folder))
        return removed;
    const QDir dir(folder);
    const std::time_t started = SystemStart();
    const QDir::Filters kinds = folders ? QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files;
    for (const QString& name : dir.entryList(kinds | QDir::Hidden | QDir::System)) {
        qint64 pid = 0;
        if (!IsReplaceTemporaryName(name, &pid))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat file
        {};
        if (::lstat(path.constData(), &file) != 0 || !(folders ? S_ISDIR(file.st_mode) : S_ISREG(file.st_mode)))
            continue;
        const bool beforeStart = started > 0 && file.st_mtime < started;
        if (!beforeStart && WriterRuns(pid, file.st_mtime, started))
            continue;
        // A folder's links are removed, never followed.
        if (folders ? QDir(dir.filePath(name)).removeRecursively() : ::unlink(path.constData()) == 0)
            removed.append(name);
    }
    return removed;
}

} // namespace

QStringList RemoveStaleTemporaries(const QString& folder)
{
    return RemoveStale(folder, false);
}

QStringList RemoveStaleTemporaryFolders(const QString& folder)
{
    return RemoveStale(folder, true);
}
