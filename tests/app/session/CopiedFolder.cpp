#include "session/CopiedFolder.h"

#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <unistd.h>

namespace tarvix::test {
namespace {

constexpr char CopiedVariable[] = "TARVIX_COPIED_PROGRAM";

// Run in the new namespaces: an empty file system over the build folder
// ($1), then the program with its arguments in place of the shell.
const QString HideAndRun = QStringLiteral("mount -t tmpfs tarvix-hidden \"$1\" && shift && exec \"$@\"");

QStringList HiddenCommand(const QString& build, const QStringList& command)
{
    return QStringList{QStringLiteral("--map-root-user"),
                       QStringLiteral("--mount"),
                       QStringLiteral("sh"),
                       QStringLiteral("-c"),
                       HideAndRun,
                       QStringLiteral("sh"),
                       build} +
           command;
}

} // namespace

QString CopiedProgramFolder()
{
    return qEnvironmentVariable(CopiedVariable);
}

QStringList MappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    // Address, permissions, offset, device and inode hold no '/': the path
    // starts at the first one.
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (const qsizetype slash = line.indexOf('/'); slash >= 0)
            files.append(QFile::decodeName(line.mid(slash)));
    files.removeDuplicates();
    return files;
}

TCopiedProgramFolder::TCopiedProgramFolder()
{
    if (!FRoot.isValid()) {
        FUnavailable = QStringLiteral("no temporary folder");
        return;
    }
    FBuild = QFileInfo(QDir(TestBinDir()).canonicalPath()).path();
    if ((QDir(FRoot.path()).canonicalPath() + u'/').startsWith(FBuild + u'/')) {
        FUnavailable = QStringLiteral("the temporary folder lies in the build folder ") + FBuild;
        return;
    }
    if (!CopyFolder(TestBinDir(), Bin())) {
        FUnavailable = QStringLiteral("the program folder could not be copied to ") + Bin();
        return;
    }
    // Its empty folders too (GSD).
    QDirIterator folders(TestBinDir(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (folders.hasNext())
        QDir(Bin()).mkpath(QDir(TestBinDir()).relativeFilePath(folders.next()));
    // A hard link where the file system allows it (the program is large),
    // else a copy: either way its folder is the copy's.
    const QString self = QCoreApplication::applicationFilePath();
    if (::link(QFile::encodeName(self).constData(), QFile::encodeName(TestProgram()).constData()) != 0 &&
        !QFile::copy(self, TestProgram())) {
        FUnavailable = QStringLiteral("this test program could not be copied to ") + TestProgram();
        return;
    }
    QProcess probe;
    probe.start(QStringLiteral("unshare"), HiddenCommand(FBuild, {QStringLiteral("true")}));
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        FUnavailable = QStringLiteral("no user and mount namespace here (unshare): ") +
                       QString::fromLocal8Bit(probe.readAllStandardError()) + probe.errorString();
}

QString TCopiedProgramFolder::TestProgram() const
{
    return QDir(Bin()).filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void TCopiedProgramFolder::StartHidden(QProcess& process, const QString& program, const QStringList& arguments) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CopiedVariable), Bin());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(Bin());
    process.start(QStringLiteral("unshare"), HiddenCommand(FBuild, QStringList{program} + arguments));
}

} // namespace tarvix::test
