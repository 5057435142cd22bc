// The program's library of GSD files.
//
// `TGSDLibrary` reads every file matching "*.gs*" of a folder (the folder
// GSD beside the program) and keeps them in the order of their file names
// compared without regard to case. Read from several folders, a name that
// two of them hold is read once: the newer file. A file that cannot be read is skipped
// (its message was shown) and the others load. Files are shared: a slave
// that uses a file keeps it alive after it leaves the library.
//
// One library serves the whole program. It is read when the first Profibus
// master database asks for it (`TheGSDLibrary()`) and kept until the scope
// that installed its host ends: the program installs one for the GSD folder
// beside the program (RegisterGatewaysServices); a test installs one for a
// folder of its own.
#pragma once

#include "foundation/services/Seam.h"
#include "gateways/profibus/GSDFile.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TGSDLibrary
{
public:
    // An empty library.
    TGSDLibrary() = default;
    // Reads the folder's files (the folder is made when it is missing),
    // stepping the progress display with "Reading <file name>..."; a display
    // that was showing gets its caption and counters back.
    explicit TGSDLibrary(const QString& folder);
    // The files of every folder, in one order.
    explicit TGSDLibrary(const QStringList& folders);
    TGSDLibrary(const TGSDLibrary&) = delete;
    TGSDLibrary& operator=(const TGSDLibrary&) = delete;

    int Count() const { return static_cast<int>(FFiles.size()); }
    const std::shared_ptr<const TGSDFile>& Files(int n) const { return FFiles.at(static_cast<std::size_t>(n)); }
    // The first file, in library order, of that Ident_Number; nullptr when
    // none.
    std::shared_ptr<const TGSDFile> FindByIdent(quint16 ident) const;
    // Appends a file (a newly installed one).
    void AddFile(std::shared_ptr<const TGSDFile> file);
    // Takes the file out of the library.
    void RemoveFile(const TGSDFile* file);

private:
    std::vector<std::shared_ptr<const TGSDFile>> FFiles;
};

// The library of the program's GSD folder, read on first use, together with
// the folder files are installed into when that is another one (the
// program's own folder is not the user's to write).
class TGSDLibraryHost
{
public:
    explicit TGSDLibraryHost(QString folder, QString installFolder = QString())
        : FFolder(std::move(folder)), FInstallFolder(std::move(installFolder))
    {}
    TGSDLibrary& Library();
    // Reads the folders again (when the library was read): after files were
    // put into them other than by the library's own install.
    void Reload();
    const QString& GetFolder() const { return FFolder; }
    // Where the network editor installs files.
    const QString& GetInstallFolder() const { return FInstallFolder.isEmpty() ? FFolder : FInstallFolder; }
    // The folders the library reads: the program's, then the install folder
    // when it is another one.
    QStringList GetFolders() const;

private:
    QString FFolder;
    QString FInstallFolder;
    std::unique_ptr<TGSDLibrary> FLibrary;
};

// The folder GSD beside the program.
QString ProgramGSDFolder();
// The folder GSD of the user's data folder, where installed files go.
QString UserGSDFolder();
// Where the program's library is hosted; nullptr (the default) stands for an
// empty library.
TSeam<TGSDLibraryHost*>& GSDLibrarySeam();
TGSDLibrary& TheGSDLibrary();
