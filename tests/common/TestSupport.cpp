/*
 * Gives the tests their build folders, whole-file reads, writes and copies, an event-pumping wait,
 * and guards that change state for a scope. The guards act in the constructor and undo it in the
 * destructor. Locale, signal handling and file size limit belong to the whole process, not to the
 * test's thread, so two guards of one kind must not overlap unless nested. ReadFileBytes and
 * WriteFileBytes throw on trouble, while CopyFolder answers false.
 */
#include "common/TestSupport.h"

#include "foundation/core/WriteDoor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

#include <clocale>
#include <csignal>

#include <stdexcept>
#include <sys/resource.h>

namespace tarvix::test {

QString FixturePath(const QString& relative)
{
    return QDir(TestFixturesDir()).filePath(relative);
}

bool CopyFolder(const QString& folder, const QString& target)
{
    if (!QDir(folder).exists() || !QDir().mkpath(target))
        return false;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = QDir(target).filePath(QDir(folder).relativeFilePath(from));
        // QFile::copy does not overwrite, so a file already in the target ends the copy with
        // false, the files before it left in place.
        if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !QFile::copy(from, to))
            return false;
        // The copy takes over the source's permissions, so a read-only fixture would stay
        // read-only in the test's folder.
        QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    }
    return true;
}

QString TestFixturesDir()
{
    return QStringLiteral(TARVIX_FIXTURES_DIR);
}

QString TestBinDir()
{
    return QStringLiteral(TARVIX_BIN_DIR);
}

QString TestDriversDir()
{
    return QStringLiteral(TARVIX_DRIVERS_DIR);
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

TScopedLocale::TScopedLocale(const char* name)
{
    // The next setlocale call may overwrite the string returned here, so it is copied before the
    // switch.
    if (const char* current = std::setlocale(LC_ALL, nullptr))
        FPrevious = current;
    FActive = std::setlocale(LC_ALL, name) != nullptr;
    if (FActive)
        QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
}

TScopedLocale::~TScopedLocale()
{
    std::setlocale(LC_ALL, FPrevious.isEmpty() ? "C" : FPrevious.constData());
    QLocale::setDefault(QLocale::c());
}

struct TScopedFileSizeLimit::TSaved
{
    struct sigaction Handler = {};
    rlimit Limit = {};
};

TScopedFileSizeLimit::TScopedFileSizeLimit(long long bytes) : FSaved(new TSaved)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &FSaved->Handler);
    getrlimit(RLIMIT_FSIZE, &FSaved->Limit);
    rlimit limited = FSaved->Limit;
    // The hard limit stays as it was, since a process without privileges could not raise it again.
    limited.rlim_cur = rlim_t(bytes);
    FActive = setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

TScopedFileSizeLimit::~TScopedFileSizeLimit()
{
    // The limit goes back first: with the handler restored earlier, a write in between could still
    // raise the signal and end the process.
    setrlimit(RLIMIT_FSIZE, &FSaved->Limit);
    sigaction(SIGXFSZ, &FSaved->Handler, nullptr);
    delete FSaved;
}

bool WaitUntil(const std::function<bool()>& predicate, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!predicate()) {
        // Asked once more after the deadline, so a condition met just then still counts.
        if (deadline.hasExpired())
            return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

TScopedWriteFailure::TScopedWriteFailure(int nth, int error)
{
    InjectProjectWriteFailure(nth, error);
}

TScopedWriteFailure::~TScopedWriteFailure()
{
    InjectProjectWriteFailure(0, 0);
}

} // namespace tarvix::test
