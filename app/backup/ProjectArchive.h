// Zip archives of project folders, through libzip.
//
// A backup stores each listed file under its file name alone; a restore
// extracts the entries whose file names match a list of wildcard patterns
// into one folder. An archive picked by the user is outside input: an entry
// whose name is absolute or climbs out of its folder ("..") is refused, and
// every other entry is written by its file name only, so nothing is written
// outside the target folder. File names and patterns are compared without
// regard to case, as the project's files were named on a file system that
// ignores case.
//
// The results stand for the archive component's codes: success, nothing
// extracted (no entry matched) and failure with a text.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

enum class TArchiveCode
{
    Success,
    NothingExtracted,
    Failure,
};

struct TArchiveResult
{
    TArchiveCode Code = TArchiveCode::Success;
    // Why the operation failed; empty otherwise.
    QString Text;
    // Success and nothing extracted both count as done.
    bool Done() const { return Code != TArchiveCode::Failure; }
};

// What an extraction asks of its caller.
struct TExtractHandlers
{
    // The name the entry is written under in the target folder, from its
    // (safe) file name; the file name itself when empty.
    std::function<QString(const QString& fileName)> TargetName;
    // The file the entry would replace, from the name it is written under:
    // one in another folder than the target stands for it (a restore that
    // stages its files compares them with those they will replace). Empty
    // for none; the target itself when the handler is empty.
    std::function<QString(const QString& targetName)> ExistingPath;
    // An existing file is about to be replaced: whether to overwrite it.
    // `existingIsOlder` compares its modification time with the entry's.
    // Overwritten when empty.
    std::function<bool(const QString& targetPath, bool existingIsOlder)> Overwrite;
    // An entry that could not be extracted (refused, damaged, not written).
    std::function<void(const QString& entryName)> Skipped;
    // Whether the extraction ends at the first entry skipped (the rest
    // would be of no use).
    bool StopAtFirstSkipped = false;
};

// The file name of an archive entry when it is safe to extract: neither
// absolute (a leading separator, a drive or a UNC name) nor holding a ".."
// part; "\" counts as a separator. Empty for a refused name, and for a
// folder entry (`isFolder` then set).
QString SafeEntryFileName(const QString& entryName, bool* isFolder = nullptr);
// True when the file name matches one of the wildcard patterns ("*.dbf",
// "Config.Dat"), without regard to case.
bool MatchesAnyPattern(const QString& fileName, const QStringList& patterns);
// The file of that name in the folder, matched without regard to case (an
// exact match first); empty when there is none.
QString FindFileIgnoringCase(const QString& folder, const QString& fileName);

class TProjectArchive
{
public:
    explicit TProjectArchive(QString fileName) : FFileName(std::move(fileName)) {}

    const QString& FileName() const { return FFileName; }

    // Writes a new archive holding each listed file under its file name (a
    // second file of the same name is left out). The archive is made beside
    // the file and replaces it only when it is whole and holds every listed
    // file: a file that cannot be read is named in `messages`, and then, as
    // after any other failure, nothing is written and an archive already
    // there is left as it was.
    TArchiveResult AddFiles(const QStringList& files, QStringList& messages) const;
    // The names of the archive's entries as stored; false when the file is
    // no readable archive.
    bool EntryNames(QStringList& names, QString* errorText = nullptr) const;
    // Extracts the entries whose file names match the patterns into the
    // folder (made when missing), keeping each entry's modification time.
    // A refused, damaged or unwritable entry is reported to `Skipped` and
    // makes the result a failure; the others are still extracted. A damaged
    // entry never replaces the file it would overwrite.
    TArchiveResult Extract(const QStringList& patterns, const QString& folder,
                           const TExtractHandlers& handlers = {}) const;

private:
    QString FFileName;
};
