// An archive the user picks for a restore: whatever its directory and
// entries hold, reading it raises nothing, an extraction writes only into
// its target folder, only files of the asked kinds and only under safe
// names, and a failure always says why.
#include "fuzz/FuzzSupport.h"

#include "app/backup/BackupFiles.h"
#include "app/backup/ProjectArchive.h"

#include <QDirIterator>
#include <QFileInfo>

#include <cstdlib>

namespace {

// Every file under the folder, as paths relative to it.
QStringList FilesUnder(const QDir& folder)
{
    QStringList files;
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << folder.relativeFilePath(it.next());
    return files;
}

void CheckExtraction(const TProjectArchive& archive, const QDir& scratch, const QString& input,
                     const QStringList& patterns, const QString& targetName)
{
    const QString target = scratch.filePath(targetName);
    TExtractHandlers handlers;
    handlers.TargetName = [](const QString& name) { return RestoredProjectFileName(name); };
    const TArchiveResult result = archive.Extract(patterns, target, handlers);
    if (!result.Done() && result.Text.isEmpty())
        abort();
    for (const QString& file : FilesUnder(scratch)) {
        if (file == QFileInfo(input).fileName())
            continue;
        // Written only inside the target, directly, and of the asked kinds.
        if (!file.startsWith(targetName + u'/') || file.count(u'/') != 1)
            abort();
        if (!MatchesAnyPattern(QFileInfo(file).fileName(), patterns))
            abort();
    }
    QDir(target).removeRecursively();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    QDir scratch(fuzz::ScratchDir().filePath(QStringLiteral("archive")));
    scratch.removeRecursively();
    QDir().mkpath(scratch.path());
    // A file written by a relative name lands in the scratch folder too,
    // where the checks below see it.
    QDir::setCurrent(scratch.path());
    const QString input = scratch.filePath(QStringLiteral("picked.zip"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly))
            abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const TProjectArchive archive(input);
    QStringList names;
    QString text;
    if (!archive.EntryNames(names, &text) && text.isEmpty())
        abort();
    (void)ArchiveHoldsProject(names);
    for (const QString& name : names)
        (void)SafeEntryFileName(name);
    CheckExtraction(archive, scratch, input, ProjectExtractPatterns(), QStringLiteral("project"));
    CheckExtraction(archive, scratch, input, GSDExtractPatterns(), QStringLiteral("GSD"));
    return 0;
}
