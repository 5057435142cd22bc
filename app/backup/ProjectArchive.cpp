/*
 * Packs files into a zip archive and unpacks them again through libzip. Packing builds the archive
 * under a temporary name and renames it over the old one only when no listed file failed to go in.
 * Unpacking takes each entry through fixed gates: the pattern match, the name check, the caller's
 * say on an existing file, then a write that replaces the target only when complete. Failures are
 * collected while the loop goes on, unless the caller asked to stop, and their texts become the
 * result.
 */
#include "app/backup/ProjectArchive.h"

#include "foundation/core/FileReplace.h"
#include "foundation/text/Utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <zip.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr qint64 ChunkSize = 64 * 1024;

QString LibZipText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// A failed zip_open leaves only a number. The text built from it must be copied out before
// zip_error_fini frees the memory it lies in.
QString OpenErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = LibZipText(&error);
    zip_error_fini(&error);
    return text;
}

struct TZipDiscard
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using TZipHandle = std::unique_ptr<zip_t, TZipDiscard>;

struct TZipFileClose
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using TZipFileHandle = std::unique_ptr<zip_file_t, TZipFileClose>;

TZipHandle OpenForReading(const QString& fileName, QString& errorText)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
    if (archive == nullptr)
        errorText = OpenErrorText(code);
    return TZipHandle(archive);
}

// ZIP_FL_ENC_GUESS makes libzip answer in UTF-8 whatever encoding the archive used. A name that
// cannot be read becomes empty, which SafeEntryFileName refuses.
QString EntryName(zip_t* archive, zip_uint64_t index)
{
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    return name != nullptr ? QString::fromUtf8(name) : QString();
}

// True for "C:" and also for "C:Units.DBF", which has no separator after the colon.
bool IsDriveName(const QString& part)
{
    return part.size() >= 2 && part[1] == u':' && part[0].isLetter();
}

// Copies the open entry into the file; false with a text when the entry is
// damaged or the file could not be written (the file is then left as it was).
bool WriteEntry(zip_file_t* entry, const QString& path, QString& errorText)
{
    // QSaveFile writes a temporary file and moves it onto the path only in commit(), so the early
    // returns leave an existing file untouched.
    QSaveFile file(path);
    // Unbuffered: a failed write (a full disk) is seen where it happens.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        errorText = file.errorString();
        return false;
    }
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    for (;;) {
        // An entry of 150000 bytes comes in pieces of 65536, 65536 and 18928 when each read fills
        // the buffer. libzip compares the checksum at the end of the data, so damage can show
        // after nearly everything was written.
        const zip_int64_t read = zip_fread(entry, buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
        if (read < 0) {
            errorText = QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(entry)));
            file.cancelWriting();
            return false;
        }
        if (read == 0)
            break;
        // Cleared so that a value left by an earlier call is not taken for the reason of this
        // write.
        errno = 0;
        if (file.write(buffer.constData(), read) != read) {
            // A write cut short (a full disk) leaves its reason in errno only.
            const int error = errno;
            errorText = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        errorText = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// "Backup\Units.DBF" gives "Units.DBF"; "..\Units.DBF" and "C:\Units.DBF" give an empty string. A
// folder entry is empty as well, so a caller that must tell it from a refused name passes
// `isFolder`.
QString SafeEntryFileName(const QString& entryName, bool* isFolder)
{
    if (isFolder)
        *isFolder = false;
    QString name = entryName;
    name.replace(u'\\', u'/');
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(QChar(0)))
        return {};
    if (name.endsWith(u'/')) {
        if (isFolder)
            *isFolder = true;
        return {};
    }
    const QStringList parts = name.split(u'/');
    if (IsDriveName(parts.first()))
        return {};
    // Whole parts are compared: "a..b.bin" passes, while "x/../Units.DBF" is refused although it
    // would stay inside.
    for (const QString& part : parts)
        if (part == QLatin1String(".."))
            return {};
    const QString fileName = parts.last();
    // A name that starts with ':' is a resource path to QDir and QFile,
    // which would take it for a path of its own outside the folder.
    if (fileName == QLatin1String(".") || fileName.startsWith(u':'))
        return {};
    return fileName;
}

// The converted expression is anchored, so the whole name has to match: "*.dbf" takes "Units.DBF"
// but not "Units.DBF.bak". An empty list matches nothing.
bool MatchesAnyPattern(const QString& fileName, const QStringList& patterns)
{
    for (const QString& pattern : patterns) {
        const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern),
                                            QRegularExpression::CaseInsensitiveOption);
        if (expression.match(fileName).hasMatch())
            return true;
    }
    return false;
}

QString FindFileIgnoringCase(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(fileName)).isFile())
        return dir.filePath(fileName);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names)
        if (name.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return {};
}

TArchiveResult TProjectArchive::AddFiles(const QStringList& files, QStringList& messages) const
{
    // The archive is made under a name of its own beside the file it
    // replaces and takes that file's name only once it is whole.
    const QFileInfo target(FFileName);
    // What a backup that was killed left half written there goes first.
    RemoveStaleTemporaries(target.absolutePath());
    const QString made = TemporaryPathFor(target.absolutePath(), target.fileName());
    // Each failure leaves through here. The unfinished archive is removed, so libzip must have let
    // go of it first, which is why the branches below discard before calling. An empty reason
    // means that `messages` already holds the causes.
    const auto notWritten = [&](const QString& why) {
        QFile::remove(made);
        const QString kept = target.exists() ? QStringLiteral("The archive \"") +
                                                   QDir::toNativeSeparators(target.absoluteFilePath()) +
                                                   QStringLiteral("\" was left as it was.")
                                             : QString();
        return TArchiveResult{TArchiveCode::Failure, why.isEmpty() ? kept : JoinSentences(why, kept)};
    };
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(made).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (archive == nullptr)
        return notWritten(OpenErrorText(code));
    QSet<QString> stored;
    bool whole = true;
    for (const QString& path : files) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        // Tested before the file is looked at: of "A/Units.DBF" and "B/units.dbf" only the first
        // is stored, and the second is passed over without a message even when it is missing.
        if (stored.contains(name.toLower()))
            continue;
        if (!info.exists()) {
            messages << QStringLiteral("Unable to read '") + path + QStringLiteral("': the file does not exist");
            whole = false;
            continue;
        }
        if (!info.isFile() || !info.isReadable()) {
            messages << QStringLiteral("Unable to read '") + path + u'\'';
            whole = false;
            continue;
        }
        // The contents are not read yet: libzip reads them in zip_close, so the file must stay in
        // place until then and a read error can surface there.
        zip_source_t* source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
        if (source == nullptr) {
            messages << QStringLiteral("Unable to read '") + path + QStringLiteral("': ") +
                            LibZipText(zip_get_error(archive));
            whole = false;
            continue;
        }
        if (zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            messages << QStringLiteral("Unable to add '") + path + QStringLiteral("': ") +
                            LibZipText(zip_get_error(archive));
            // zip_file_add takes over the source only when it succeeds; after a failure it must be
            // freed here.
            zip_source_free(source);
            whole = false;
            continue;
        }
        stored.insert(name.toLower());
    }
    // An archive without every listed file is no backup: it never takes the
    // place of an earlier one.
    if (!whole || stored.isEmpty()) {
        zip_discard(archive);
        return notWritten(stored.isEmpty() && whole ? QStringLiteral("There is no file to back up.") : QString());
    }
    // The archive is written here. zip_close keeps the handle alive when it fails, so the text can
    // be read and the handle must then be discarded.
    if (zip_close(archive) < 0) {
        const QString text = LibZipText(zip_get_error(archive));
        zip_discard(archive);
        return notWritten(text);
    }
    if (const int error = CommitWholeFile(made, target.absoluteFilePath()); error != 0)
        return notWritten(QString::fromLocal8Bit(std::strerror(error)));
    return {};
}

bool TProjectArchive::EntryNames(QStringList& names, QString* errorText) const
{
    names.clear();
    QString text;
    const TZipHandle archive = OpenForReading(FFileName, text);
    if (!archive) {
        if (errorText)
            *errorText = text;
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index)
        names << EntryName(archive.get(), static_cast<zip_uint64_t>(index));
    return true;
}

TArchiveResult TProjectArchive::Extract(const QStringList& patterns, const QString& folder,
                                        const TExtractHandlers& handlers) const
{
    QString text;
    const TZipHandle archive = OpenForReading(FFileName, text);
    if (!archive)
        return {TArchiveCode::Failure, text};
    QStringList failures;
    int extracted = 0;
    const auto skip = [&](const QString& entryName, const QString& why) {
        failures << entryName + QStringLiteral(": ") + why;
        if (handlers.Skipped)
            handlers.Skipped(entryName);
    };
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t n = 0; n < count && (failures.isEmpty() || !handlers.StopAtFirstSkipped); ++n) {
        const auto index = static_cast<zip_uint64_t>(n);
        const QString entryName = EntryName(archive.get(), index);
        // The patterns are tried on the last part of the unchecked name, so that a refused entry
        // the caller wanted is still reported. With the pattern "*.dbf", "../Units.DBF" is skipped
        // with a message, while "../notes.txt" is passed over silently.
        QString unchecked = entryName;
        unchecked.replace(u'\\', u'/');
        bool isFolder = false;
        const QString fileName = SafeEntryFileName(entryName, &isFolder);
        if (isFolder || !MatchesAnyPattern(unchecked.section(u'/', -1), patterns))
            continue;
        if (fileName.isEmpty()) {
            skip(entryName, QStringLiteral("refused: the name leaves the folder"));
            continue;
        }
        if (!QDir().mkpath(folder)) {
            skip(entryName, QStringLiteral("cannot create ") + folder);
            continue;
        }
        QString targetName = handlers.TargetName ? handlers.TargetName(fileName) : fileName;
        if (targetName.isEmpty())
            targetName = fileName;
        const QString target = QDir(folder).filePath(targetName);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) < 0) {
            skip(entryName, LibZipText(zip_get_error(archive.get())));
            continue;
        }
        QDateTime entryTime;
        if (stat.valid & ZIP_STAT_MTIME)
            entryTime = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(stat.mtime));
        // The file judged and the file written can differ: the kind and age of `existingPath`
        // decide, but the entry is always written to `target`.
        const QString existingPath = handlers.ExistingPath ? handlers.ExistingPath(targetName) : target;
        const QFileInfo existing(existingPath);
        if (!existingPath.isEmpty() && existing.exists()) {
            if (!existing.isFile()) {
                skip(entryName, QStringLiteral("not a file: ") + existingPath);
                continue;
            }
            // An entry of 12:00 makes an existing file of 11:59 older, but not one of 12:00.
            // Without a valid entry time the existing file never counts as older.
            const bool older = entryTime.isValid() && existing.lastModified() < entryTime;
            if (handlers.Overwrite && !handlers.Overwrite(existingPath, older))
                continue;
        }
        const TZipFileHandle entry(zip_fopen_index(archive.get(), index, 0));
        if (!entry) {
            skip(entryName, LibZipText(zip_get_error(archive.get())));
            continue;
        }
        QString why;
        if (!WriteEntry(entry.get(), target, why)) {
            skip(entryName, why);
            continue;
        }
        // Done after the commit, as writing the file gives it the current time. ReadWrite keeps
        // the contents, where WriteOnly alone would empty them. When the time cannot be set, the
        // entry still counts as extracted.
        if (entryTime.isValid()) {
            QFile written(target);
            if (written.open(QIODevice::ReadWrite))
                written.setFileTime(entryTime, QFileDevice::FileModificationTime);
        }
        ++extracted;
    }
    if (!failures.isEmpty())
        return {TArchiveCode::Failure, failures.join(QStringLiteral("\r\n"))};
    // Also the result when entries matched but `Overwrite` declined each of them.
    if (extracted == 0)
        return {TArchiveCode::NothingExtracted, {}};
    return {};
}
