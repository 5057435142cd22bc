// The file a document holds (TXMLBase): opened and locked so that no other
// opener, in this process too, takes it while the document holds it; and
// the file dialogs that choose the file to load or save.
#include "foundation/xml/XMLBase.h"

#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"
#include "foundation/xml/XMLBaseInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using xmlbase_detail::OpenAndLock;

// ----- The held file ---------------------------------------------------------

namespace {

const QString InUseText =
    QStringLiteral("The process cannot access the file because it is being used by another process.");

} // namespace

namespace xmlbase_detail {

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void RaiseOpenError(const QString& path, const QString& reason)
{
    throw EXMLBase(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

[[noreturn]] void RaiseCreateError(const QString& path, const QString& reason)
{
    throw EXMLBase(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

// Opens a file for reading and writing and takes an exclusive lock on it: a
// second opener, in this process too, fails. A file that may be read but not
// written (made read-only while the program runs) is held for reading: it
// is read as it stands, and what would write it is refused when it tries.
// Answers -1 for a missing file when `missingOk`.
int OpenAndLock(const QString& path, bool missingOk, bool absentOk)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        const int refused = errno;
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            errno = refused;
    }
    if (fd < 0) {
        const int error = errno;
        if ((missingOk && error == ENOENT) || (absentOk && !QFileInfo::exists(path)))
            return -1;
        RaiseOpenError(path, ErrorText(error));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        RaiseOpenError(path, error == EWOULDBLOCK ? InUseText : ErrorText(error));
    }
    return fd;
}

} // namespace xmlbase_detail

void TXMLBase::SetFileNameIfClosed(const QString& path)
{
    if (!IsFileOpen())
        FHeldFileName = path;
}

void TXMLBase::SetKeepFileOpen(bool keep)
{
    if (!IsFileOpen())
        FKeepFileOpen = keep;
}

void TXMLBase::OpenFile()
{
    if (!IsFileOpen())
        FHeldFd = OpenAndLock(FHeldFileName);
}

bool TXMLBase::OpenFileIfExists()
{
    if (!IsFileOpen())
        FHeldFd = OpenAndLock(FHeldFileName, false, true);
    return IsFileOpen();
}

void TXMLBase::ReleaseStream()
{
    if (FHeldFd >= 0) {
        ::close(FHeldFd);
        FHeldFd = -1;
    }
}

void TXMLBase::CloseFile()
{
    ReleaseStream();
}

// ----- Dialogs ---------------------------------------------------------------

namespace {
TFileDialogOptions DialogStartingAt(const QString& fileName)
{
    TFileDialogOptions options;
    const QFileInfo info(fileName);
    if (!fileName.isEmpty()) {
        options.InitialDir = info.absolutePath();
        options.FileName = info.fileName();
    }
    return options;
}

bool SamePath(const QString& a, const QString& b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}
} // namespace

bool TXMLBase::SaveAsWithDialog(QString& fileName, bool warnOnOverwrite)
{
    TFileDialogOptions options;
    options.FileName = fileName.isEmpty() ? FFileName : fileName;
    QString chosen = options.FileName;
    if (!Prompt().SaveFileDialog(options, chosen))
        return false;
    if (!SamePath(chosen, FFileName) && QFileInfo::exists(chosen) && warnOnOverwrite &&
        MessageDlg(QStringLiteral("The file '") + chosen + QStringLiteral("' already exists !\r\n\r\nOver write it ?"),
                   TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
        return false;
    fileName = chosen;
    FFileName = chosen;
    SaveToFile(chosen);
    return true;
}

bool TXMLBase::SelectFileWithDialog(QString& fileName, bool warnIfExisting, bool showDialog, bool& newFile)
{
    QString chosen = fileName.isEmpty() ? FFileName : fileName;
    if (showDialog && !Prompt().SaveFileDialog(DialogStartingAt(chosen), chosen))
        return false;
    const bool exists = QFileInfo::exists(chosen);
    newFile = !exists;
    if (exists && !SamePath(chosen, FFileName) && warnIfExisting &&
        MessageDlg(QStringLiteral("The file '") + chosen +
                       QStringLiteral("' already exists !\r\n\r\nUpdate configuration"),
                   TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
        return false;
    if (newFile) {
        Clear();
        FFileName = chosen;
    } else
        LoadFromFile(chosen);
    fileName = chosen;
    return true;
}

bool TXMLBase::OpenWithDialog(QString& fileName)
{
    QString chosen = fileName.isEmpty() ? FFileName : fileName;
    if (!Prompt().OpenFileDialog(DialogStartingAt(chosen), chosen))
        return false;
    if (!QFileInfo::exists(chosen))
        throw EFileDoesNotExist(chosen);
    LoadFromFile(chosen);
    fileName = chosen;
    return true;
}
