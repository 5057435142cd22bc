// The program folder copied elsewhere, and programs started from the copy
// with the build folder hidden: an empty file system mounted over it in a
// user and mount namespace of their own (unshare), seen by nothing else.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tarvix::test {

// The program folder this process was started in as a copy (by
// TCopiedProgramFolder::StartHidden), or empty.
QString CopiedProgramFolder();

// The files a running process has mapped (its /proc/<pid>/maps).
QStringList MappedFiles(qint64 pid);

class TCopiedProgramFolder
{
public:
    // Copies the build's program folder (bin/, every file) and this test
    // program beside the copied program.
    TCopiedProgramFolder();

    // Why nothing can run from the copy as asked (empty when it can): the
    // copy failed, or this machine gives no mount namespace to an
    // unprivileged user.
    QString Unavailable() const { return FUnavailable; }
    // The copy's program folder.
    QString Bin() const { return FRoot.filePath(QStringLiteral("bin")); }
    // The build folder that is hidden.
    QString BuildFolder() const { return FBuild; }
    // The copy of this test program.
    QString TestProgram() const;

    // Starts `program` (a file of the copy) with the build folder hidden;
    // the process is the program itself (the namespace is entered by exec).
    void StartHidden(QProcess& process, const QString& program, const QStringList& arguments) const;

private:
    QTemporaryDir FRoot;
    QString FBuild;
    QString FUnavailable;
};

} // namespace tarvix::test
