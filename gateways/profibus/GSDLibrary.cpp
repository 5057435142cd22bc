/*
 * Loads device description files from one or more folders into a shared, name-sorted list and
 * gives the program one lazily made instance of it. The list constructor first gathers directory
 * entries, settling names held by two folders before a file is parsed, then parses the survivors
 * under the progress display and sorts last. Callers reach the list through TheGSDLibrary(), which
 * asks the host in the seam; the host builds its library on the first request and replaces the
 * whole object on Reload.
 */
#include "gateways/profibus/GSDLibrary.h"

#include "foundation/services/Progress.h"
#include "foundation/settings/ConfigDBObject.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Remembers what the progress display showed and gives it back (or closes a
// display that was not showing) when the reading ends, also by an exception.
class TProgressRestore
{
public:
    explicit TProgressRestore(TProgress& progress)
        : FProgress(progress), FWasShowing(progress.IsShowing()), FMainText(progress.MainText()),
          FStepCount(progress.StepCount()), FStepsDone(progress.StepsDone())
    {}
    ~TProgressRestore()
    {
        if (!FWasShowing) {
            FProgress.CloseIfShowing();
            return;
        }
        FProgress.SetMainText(FMainText);
        FProgress.SetStepCount(FStepCount);
        FProgress.SetStepsDone(FStepsDone);
    }
    TProgressRestore(const TProgressRestore&) = delete;
    TProgressRestore& operator=(const TProgressRestore&) = delete;

private:
    TProgress& FProgress;
    bool FWasShowing;
    QString FMainText;
    int FStepCount;
    int FStepsDone;
};

bool FileNameBefore(const std::shared_ptr<const TGSDFile>& a, const std::shared_ptr<const TGSDFile>& b)
{
    const QString first = a->GetFileName();
    const QString second = b->GetFileName();
    const int order = QString::compare(first, second, Qt::CaseInsensitive);
    // Names equal but for case still need a fixed order, so the case-sensitive comparison decides:
    // "ABC.gsd" comes before "abc.gsd".
    return order != 0 ? order < 0 : first < second;
}

} // namespace

TGSDLibrary::TGSDLibrary(const QString& folder) : TGSDLibrary(QStringList{folder}) {}

TGSDLibrary::TGSDLibrary(const QStringList& folders)
{
    TProgress& progress = TheProgress();
    // Must exist before ResetSteps, since it copies the caption and counters as they stand before
    // this constructor changes them.
    TProgressRestore restore(progress);
    progress.ResetSteps(100);
    // A name held by two folders (without regard to case) is read once:
    // the newer file, the earlier folder's when neither is.
    QFileInfoList entries;
    for (const QString& folder : folders) {
        QDir().mkpath(folder);
        for (const QFileInfo& entry : QDir(folder).entryInfoList(
                 {QStringLiteral("*.gs*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            const auto same = std::find_if(entries.begin(), entries.end(), [&](const QFileInfo& held) {
                // Only entries from different folders count as the same file. Where the file
                // system tells case apart, one folder may hold both "A.gsd" and "a.gsd", and both
                // are read.
                return held.fileName().compare(entry.fileName(), Qt::CaseInsensitive) == 0 &&
                       held.absolutePath() != entry.absolutePath();
            });
            if (same == entries.end())
                entries.append(entry);
            else if (same->lastModified() < entry.lastModified())
                *same = entry;
        }
    }
    for (const QFileInfo& entry : entries) {
        progress.StepMainText(QStringLiteral("Reading ") + entry.fileName() + QStringLiteral("..."));
        try {
            FFiles.push_back(std::make_shared<const TGSDFile>(entry.filePath()));
        } catch (const Exception&) {
            // The file showed its message; the others load.
        }
    }
    std::stable_sort(FFiles.begin(), FFiles.end(), FileNameBefore);
}

std::shared_ptr<const TGSDFile> TGSDLibrary::FindByIdent(quint16 ident) const
{
    const auto found = std::find_if(FFiles.begin(), FFiles.end(), [&](const std::shared_ptr<const TGSDFile>& file) {
        return file->IdentNumber == ident;
    });
    return found != FFiles.end() ? *found : nullptr;
}

void TGSDLibrary::AddFile(std::shared_ptr<const TGSDFile> file)
{
    // Null is dropped because FindByIdent dereferences the entries it visits. The list is not
    // sorted again, so a file already held wins over the new one when both carry the same ident
    // number.
    if (file)
        FFiles.push_back(std::move(file));
}

void TGSDLibrary::RemoveFile(const TGSDFile* file)
{
    std::erase_if(FFiles, [&](const std::shared_ptr<const TGSDFile>& held) { return held.get() == file; });
}

TGSDLibrary& TGSDLibraryHost::Library()
{
    if (!FLibrary)
        FLibrary = std::make_unique<TGSDLibrary>(GetFolders());
    return *FLibrary;
}

void TGSDLibraryHost::Reload()
{
    // With no library yet, the next Library() call reads the folders anyway. Otherwise the old
    // object is destroyed once the new one is complete: a TGSDLibrary reference obtained earlier
    // must not be used afterwards, while files held by shared_ptr live on.
    if (FLibrary)
        FLibrary = std::make_unique<TGSDLibrary>(GetFolders());
}

QStringList TGSDLibraryHost::GetFolders() const
{
    if (FInstallFolder.isEmpty() || QDir(FInstallFolder) == QDir(FFolder))
        return {FFolder};
    return {FFolder, FInstallFolder};
}

QString ProgramGSDFolder()
{
    return QDir(ProgramFolder()).filePath(QStringLiteral("GSD"));
}

QString UserGSDFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("GSD"));
}

TSeam<TGSDLibraryHost*>& GSDLibrarySeam()
{
    static TSeam<TGSDLibraryHost*> seam;
    return seam;
}

TGSDLibrary& TheGSDLibrary()
{
    if (TGSDLibraryHost* host = GSDLibrarySeam().Get())
        return host->Library();
    static TGSDLibrary empty;
    return empty;
}
