// The archive of a project backup and the names a backup and a restore use:
// what goes in (and in which order), what comes out and where, and what an
// archive picked by the user may not do.
#include "ZipTestSupport.h"

#include "app/backup/BackupFiles.h"
#include "app/backup/ProjectArchive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tarvix::test {
namespace {

// Tests the way of a project backup from file list to archive and back to a folder. Name rules are
// checked first as plain functions; the later tests feed the same rules to an extraction as
// patterns and handlers. A typical test writes files below the scratch folder, packs them with
// AddFiles or builds an unusual archive with WriteZip, extracts into a subfolder and compares
// names, bytes and times. GoogleTest makes a new fixture object for each test, so nothing on the
// disk is shared between them.
class ProjectArchive : public ::testing::Test
{
protected:
    // Meant for relative names: QDir::filePath returns an absolute name unchanged, which would
    // lead out of the scratch folder.
    QString Path(const QString& name) const { return QDir(Scratch.path()).filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = Path(name);
        // Opening a file for writing does not create its folders, so names such as
        // "project/Units.DBF" need this first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // EXPECT and not ASSERT, since a function that returns a value cannot use the asserting
        // macros. The file is closed when the function returns, so the caller finds all bytes on
        // the disk.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A file that cannot be opened reads as empty, the same as an empty file. Comparing two
    // results therefore proves something only if one side is known to have content.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Keeps order and duplicates, so comparing the result also checks the sequence of a backup
    // list.
    static QStringList Names(const QStringList& paths)
    {
        QStringList names;
        for (const QString& path : paths)
            names << QFileInfo(path).fileName();
        return names;
    }
    // A failed ASSERT leaves only this helper; the calling test goes on with the file's time
    // unchanged.
    static void SetModified(const QString& path, const QDateTime& time)
    {
        QFile file(path);
        // QFile sets times only on an open file, and ReadWrite keeps the content, where WriteOnly
        // would truncate it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // Deletes the folder with everything in it when the fixture is destroyed.
    QTemporaryDir Scratch;
};

TEST_F(ProjectArchive, EntryNamesAreReducedToTheirFileNameOrRefused)
{
    struct TCase
    {
        const char* Entry;
        const char* FileName; // empty: refused or a folder
    };
    // Slash and backslash both separate folders, whatever the platform: "Project\GSD\si0380a7.gsd"
    // gives "si0380a7.gsd". Names that climb with "..", start at a root or contain a colon are
    // refused as a whole, not cut down to their last part, although "../x.dbf" would have a usable
    // one.
    const TCase cases[] = {
        {"Units.DBF", "Units.DBF"},
        {"Project/Units.DBF", "Units.DBF"},
        {"Project\\GSD\\si0380a7.gsd", "si0380a7.gsd"},
        {"./Dio.DBF", "Dio.DBF"},
        {"../x.dbf", ""},
        {"a/../../x.dbf", ""},
        {"..\\x.dbf", ""},
        {"..", ""},
        {".", ""},
        {"/etc/x.dbf", ""},
        {"\\x.dbf", ""},
        {"\\\\server\\share\\x.dbf", ""},
        {"C:\\Config\\x.dbf", ""},
        {"c:x.dbf", ""},
        {":z.gsd", ""},
        {"GSD/:z.gsd", ""},
        {"Project/", ""},
        {"", ""},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Entry);
        EXPECT_EQ(SafeEntryFileName(QString::fromUtf8(test.Entry)), QString::fromUtf8(test.FileName));
    }
    // A folder entry and a refused entry both give an empty name; the flag is what tells them
    // apart. It starts as false, so that true can only come from the call.
    bool folder = false;
    EXPECT_TRUE(SafeEntryFileName(QStringLiteral("Project/"), &folder).isEmpty());
    EXPECT_TRUE(folder);
}

TEST_F(ProjectArchive, NamesAreMatchedWithoutRegardToCase)
{
    EXPECT_TRUE(MatchesAnyPattern(QStringLiteral("UNITS.dbf"), ProjectExtractPatterns()));
    EXPECT_TRUE(MatchesAnyPattern(QStringLiteral("config.DAT"), ProjectExtractPatterns()));
    EXPECT_TRUE(MatchesAnyPattern(QStringLiteral("Project.INI"), ProjectExtractPatterns()));
    EXPECT_FALSE(MatchesAnyPattern(QStringLiteral("si0380a7.gsd"), ProjectExtractPatterns()));
    // A pattern has to match the whole name. "Config.Dat" at the start is not enough when ".old"
    // follows.
    EXPECT_FALSE(MatchesAnyPattern(QStringLiteral("Config.Dat.old"), ProjectExtractPatterns()));
    EXPECT_TRUE(MatchesAnyPattern(QStringLiteral("SI0380A7.GSD"), GSDExtractPatterns()));
    EXPECT_TRUE(MatchesAnyPattern(QStringLiteral("x.gse"), GSDExtractPatterns()));
    EXPECT_TRUE(MatchesAnyPattern(QStringLiteral("Pic.DIB"), GSDExtractPatterns()));
    EXPECT_FALSE(MatchesAnyPattern(QStringLiteral("Units.DBF"), GSDExtractPatterns()));

    // Names the project knows get its own spelling, so "units.dbf" becomes "Units.DBF"; others,
    // such as "Extra.bin", stay as archived. On a file system that tells case apart, the archived
    // spelling would otherwise make a second file beside the real one.
    const struct
    {
        const char* Archived;
        const char* Written;
    } restored[] = {
        {"units.dbf", "Units.DBF"},   {"PROJECT.INI", "Project.ini"},   {"Project.INI", "Project.ini"},
        {"config.dat", "Config.Dat"}, {"SENSITIV.DBF", "sensitiv.DBF"}, {"usercfg.BIN", "UserCfg.bin"},
        {"Other.ini", "Other.ini"},   {"Extra.bin", "Extra.bin"},
    };
    for (const auto& test : restored)
        EXPECT_EQ(RestoredProjectFileName(QString::fromUtf8(test.Archived)), QString::fromUtf8(test.Written))
            << test.Archived;

    EXPECT_TRUE(ArchiveHoldsProject({QStringLiteral("Units.DBF"), QStringLiteral("project.INI")}));
    // The entry may lie in a folder, here with a backslash; its last part decides.
    EXPECT_TRUE(ArchiveHoldsProject({QStringLiteral("Waterworks\\Project.ini")}));
    EXPECT_FALSE(ArchiveHoldsProject({QStringLiteral("Units.DBF"), QStringLiteral("Project.ini.bak")}));
    EXPECT_FALSE(ArchiveHoldsProject({}));
}

TEST_F(ProjectArchive, TheBackupListHoldsTheFixedNamesThatExistThenConfigDatTheImagesAndTheGSDFiles)
{
    // No Config.Dat, no image, the project file named as the program writes
    // it: the twelve fixed names the folder has, "240c.DBF" left out.
    const QString folder = Path(QStringLiteral("project"));
    // The fixed list says "Project.INI" but the folder gets "Project.ini". Where case matters, the
    // file is found only by a search that ignores it, and the list must then show the folder's
    // spelling.
    for (const QString& name : BackupFixedFileNames())
        if (name != QLatin1String("240c.DBF"))
            Write(QStringLiteral("project/") +
                      (name == QLatin1String("Project.INI") ? QStringLiteral("Project.ini") : name),
                  name.toUtf8());
    const QStringList twelve = {
        QStringLiteral("Units.DBF"),    QStringLiteral("Address.DBF"),  QStringLiteral("UpdateTi.DBF"),
        QStringLiteral("PulsedIn.DBF"), QStringLiteral("Pulsedou.DBF"), QStringLiteral("sensitiv.DBF"),
        QStringLiteral("Setpoint.DBF"), QStringLiteral("Dio.DBF"),      QStringLiteral("Mapping.DBF"),
        QStringLiteral("Rmts240c.DBF"), QStringLiteral("Maps240c.DBF"), QStringLiteral("Project.ini")};
    EXPECT_EQ(Names(ProjectBackupFiles(folder, {})), twelve);

    // Config.Dat, the images by name, then the GSD files, also one that is
    // gone (the backup tells it).
    Write(QStringLiteral("project/Config.Dat"), "xml");
    // The images are created with UserCfg.bin first, yet ExtCfg.bin is expected first: the list
    // goes by name and not by creation.
    Write(QStringLiteral("project/UserCfg.bin"), "u");
    Write(QStringLiteral("project/ExtCfg.bin"), "e");
    // A file of no known kind, which must stay out of both backup lists.
    Write(QStringLiteral("project/notes.txt"), "n");
    const QString gsd = Write(QStringLiteral("GSD/si0380a7.gsd"), "gsd");
    QStringList expected = twelve;
    expected << QStringLiteral("Config.Dat") << QStringLiteral("ExtCfg.bin") << QStringLiteral("UserCfg.bin")
             << QStringLiteral("si0380a7.gsd") << QStringLiteral("gone.gsd");
    // gone.gsd was never written. It stays in the list so that the missing file comes up when the
    // archive is made, instead of being dropped silently.
    EXPECT_EQ(Names(ProjectBackupFiles(folder, {gsd, Path(QStringLiteral("GSD/gone.gsd"))})), expected);

    // The upgrade backup: Project.ini, the tables, the images, Config.Dat.
    const QStringList folderFiles = Names(FolderBackupFiles(folder));
    EXPECT_EQ(folderFiles.first(), QStringLiteral("Project.ini"));
    // Twelve from the first part, Project.ini among them, plus two images and Config.Dat make 15.
    // No GSD file is counted, as none lies in this folder.
    EXPECT_EQ(folderFiles.size(), 15);
    EXPECT_EQ(folderFiles.last(), QStringLiteral("Config.Dat"));
    EXPECT_FALSE(folderFiles.contains(QStringLiteral("notes.txt")));
}

TEST_F(ProjectArchive, AFolderSavedAndExtractedComesBackWithItsBytesAndTimes)
{
    // A year back, so that a file extracted with the current time would miss the check by far.
    const QDateTime lastYear = QDateTime::currentDateTime().addDays(-365);
    const QString units = Write(QStringLiteral("in/Units.DBF"), QByteArray(200000, 'u'));
    const QString ini = Write(QStringLiteral("in/Project.ini"), "[PROJECT_DETAILS]\r\nNAME=A\r\n");
    SetModified(units, lastYear);
    const TProjectArchive archive(Path(QStringLiteral("backup.zip")));
    QStringList messages;
    const TArchiveResult added = archive.AddFiles({units, ini}, messages);
    EXPECT_EQ(added.Code, TArchiveCode::Success) << added.Text.toStdString();
    EXPECT_TRUE(messages.isEmpty());

    QStringList names;
    ASSERT_TRUE(archive.EntryNames(names));
    // The entries keep the order in which the files were given to AddFiles.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Units.DBF"), QStringLiteral("Project.ini")}));
    // The folder "out" does not exist yet; the extraction has to create it.
    const TArchiveResult extracted = archive.Extract(ProjectExtractPatterns(), Path(QStringLiteral("out")));
    EXPECT_EQ(extracted.Code, TArchiveCode::Success) << extracted.Text.toStdString();
    EXPECT_EQ(Read(Path(QStringLiteral("out/Units.DBF"))), Read(units));
    EXPECT_EQ(Read(Path(QStringLiteral("out/Project.ini"))), Read(ini));
    // The classic time field of a zip entry counts in steps of two seconds, so the time may come
    // back that much off.
    EXPECT_LE(std::abs(QFileInfo(Path(QStringLiteral("out/Units.DBF"))).lastModified().secsTo(lastYear)), 2);
    // Nothing of the GSD kinds in it.
    EXPECT_EQ(archive.Extract(GSDExtractPatterns(), Path(QStringLiteral("gsd"))).Code, TArchiveCode::NothingExtracted);
}

// An archive that cannot hold every listed file is not written: the file
// at its path (an earlier backup) stays as it was, and nothing is left
// beside it.
TEST_F(ProjectArchive, AnArchiveWithoutEveryListedFileLeavesTheEarlierOneAsItWas)
{
    const QString units = Write(QStringLiteral("in/Units.DBF"), QByteArray(5000, 'u'));
    const QString ini = Write(QStringLiteral("in/Project.ini"), "[PROJECT_DETAILS]\r\nNAME=A\r\n");
    const QString missing = Path(QStringLiteral("in/missing.DBF"));
    const QString zip = Path(QStringLiteral("backups/Project.zip"));
    // AddFiles does not make the folder of the archive; the last test of the file expects a
    // failure without it.
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("backups"))));
    QStringList messages;
    ASSERT_EQ(TProjectArchive(zip).AddFiles({units, ini}, messages).Code, TArchiveCode::Success);
    // The bytes of the good archive, compared after each case. A size or an existence check would
    // not notice an archive that was rewritten.
    const QByteArray earlier = Read(zip);
    const struct
    {
        const char* Name;
        QStringList Files;
        QString Told; // in the messages
    } cases[] = {
        {"one file missing", {units, ini, missing}, QStringLiteral("missing.DBF")},
        {"no file there", {missing}, QStringLiteral("missing.DBF")},
        {"nothing listed", {}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        messages.clear();
        const TArchiveResult added = TProjectArchive(zip).AddFiles(c.Files, messages);
        EXPECT_EQ(added.Code, TArchiveCode::Failure);
        EXPECT_TRUE(added.Text.contains(QStringLiteral("was left as it was"))) << added.Text.toStdString();
        EXPECT_EQ(messages.join(u' ').contains(c.Told), true) << messages.join(u' ').toStdString();
        EXPECT_EQ(Read(zip), earlier);
        // Hidden entries are listed as well, so a temporary file left by the failed attempt would
        // show up under whatever name.
        EXPECT_EQ(
            QDir(Path(QStringLiteral("backups"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("Project.zip")});
    }
    // Without an earlier archive nothing is made.
    messages.clear();
    const QString fresh = Path(QStringLiteral("backups/Fresh.zip"));
    // One listed file exists and one does not, so a partial archive would be possible; none may
    // appear.
    EXPECT_EQ(TProjectArchive(fresh).AddFiles({units, missing}, messages).Code, TArchiveCode::Failure);
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

TEST_F(ProjectArchive, AnEntryThatWouldLeaveTheFolderIsRefusedAndNothingIsWrittenOutsideIt)
{
    const QString outside = Path(QStringLiteral("outside.dbf"));
    const QString zip = Path(QStringLiteral("slip.zip"));
    // Four entries point out of the target, two by climbing and two by an absolute path, and two
    // are harmless. One of the climbing names uses backslashes, which count as separators here
    // too.
    ASSERT_TRUE(WriteZip(zip, {{QStringLiteral("../outside.dbf"), "climb"},
                               {QStringLiteral("sub\\..\\..\\outside.dbf"), "climb"},
                               {outside, "absolute"},
                               {QStringLiteral("/outside2.dbf"), "absolute"},
                               {QStringLiteral("Project.ini"), "[PROJECT_DETAILS]"},
                               {QStringLiteral("Waterworks/Units.DBF"), "units"}}));
    QStringList skipped;
    TExtractHandlers handlers;
    handlers.Skipped = [&](const QString& name) { skipped << name; };
    // Two levels deep, so that both climbing names would land inside the scratch folder, where the
    // test can look: "../outside.dbf" leads from target/project to target/outside.dbf, and
    // "sub\..\..\outside.dbf" leads to the same place.
    const QString target = Path(QStringLiteral("target/project"));
    const TArchiveResult result = TProjectArchive(zip).Extract(ProjectExtractPatterns(), target, handlers);
    // Refused entries make the result a failure but do not stop the extraction; the two harmless
    // entries are still written, as the last check shows.
    EXPECT_EQ(result.Code, TArchiveCode::Failure);
    EXPECT_EQ(skipped.size(), 4);
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("target/outside.dbf"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/outside2.dbf")));
    // The safe entries are there, by their file names.
    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Project.ini"), QStringLiteral("Units.DBF")}));
}

TEST_F(ProjectArchive, EntriesAreWrittenUnderTheNamesTheProjectUses)
{
    const QString zip = Path(QStringLiteral("case.zip"));
    ASSERT_TRUE(WriteZip(zip, {{QStringLiteral("PROJECT.INI"), "ini"},
                               {QStringLiteral("units.dbf"), "units"},
                               {QStringLiteral("CONFIG.DAT"), "xml"}}));
    TExtractHandlers handlers;
    // The handler gets the name of an entry and returns the one to write, so the spelling is
    // settled before the file is created.
    handlers.TargetName = [](const QString& name) { return RestoredProjectFileName(name); };
    const QString target = Path(QStringLiteral("case"));
    EXPECT_TRUE(TProjectArchive(zip).Extract(ProjectExtractPatterns(), target, handlers).Done());
    // The spelling is compared exactly. The order is that of the sorted listing, not that of the
    // archive.
    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Config.Dat"), QStringLiteral("Project.ini"), QStringLiteral("Units.DBF")}));
}

TEST_F(ProjectArchive, ADamagedEntryFailsAndLeavesTheFileItWouldReplace)
{
    const QString zip = Path(QStringLiteral("damaged.zip"));
    // A run of bytes that occurs only in the Units.DBF entry. DamageZip is given it as the place
    // to damage, so Dio.DBF stays readable.
    const QByteArray marker = "UNITS-TABLE-BYTES-0123456789";
    ASSERT_TRUE(WriteZip(zip, {{QStringLiteral("Units.DBF"), marker + QByteArray(100, 'x'), {}, true},
                               {QStringLiteral("Dio.DBF"), "dio"}}));
    ASSERT_TRUE(DamageZip(zip, marker));
    // Lies at the path the damaged entry would be written to, so the test can see whether the old
    // table survives.
    const QString old = Write(QStringLiteral("damaged/Units.DBF"), "old table");
    QStringList skipped;
    TExtractHandlers handlers;
    handlers.Skipped = [&](const QString& name) { skipped << name; };
    const TArchiveResult result =
        TProjectArchive(zip).Extract(ProjectExtractPatterns(), Path(QStringLiteral("damaged")), handlers);
    EXPECT_EQ(result.Code, TArchiveCode::Failure);
    EXPECT_FALSE(result.Text.isEmpty());
    // Only the damaged entry is told as skipped. Dio.DBF, which follows it in the archive, is
    // still extracted although the result is a failure.
    EXPECT_EQ(skipped, QStringList{QStringLiteral("Units.DBF")});
    // An extraction that emptied the target before it had read the entry to its end would have
    // lost the old table here.
    EXPECT_EQ(Read(old), QByteArray("old table"));
    EXPECT_EQ(Read(Path(QStringLiteral("damaged/Dio.DBF"))), QByteArray("dio"));
}

TEST_F(ProjectArchive, AnOlderGSDFileNeverReplacesANewerOnePicturesAreReplaced)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString gsd = Path(QStringLiteral("GSD"));
    const QString newer = Write(QStringLiteral("GSD/newer.gsd"), "installed, newer");
    SetModified(newer, now.addDays(-1));
    const QString older = Write(QStringLiteral("GSD/OLDER.GSD"), "installed, older");
    SetModified(older, now.addDays(-30));
    const QString picture = Write(QStringLiteral("GSD/pic.bmp"), "installed picture");
    SetModified(picture, now.addDays(-1));
    const QString zip = Path(QStringLiteral("gsd.zip"));
    // All four entries are ten days old. newer.gsd is one day old in the folder and stays,
    // OLDER.GSD is thirty days old and is replaced, pic.bmp is one day old and is replaced all the
    // same, and fresh.gse has no counterpart and is simply added.
    ASSERT_TRUE(WriteZip(zip, {{QStringLiteral("newer.gsd"), "archived", now.addDays(-10)},
                               {QStringLiteral("older.gsd"), "archived", now.addDays(-10)},
                               {QStringLiteral("pic.bmp"), "archived", now.addDays(-10)},
                               {QStringLiteral("fresh.gse"), "archived", now.addDays(-10)}}));
    TExtractHandlers handlers;
    // Looks for a file of that name in any case and returns the spelling found, so "older.gsd" is
    // written to OLDER.GSD. Without this, a file system that tells case apart would end up with
    // both.
    handlers.TargetName = [gsd](const QString& name) {
        const QString existing = FindFileIgnoringCase(gsd, name);
        return existing.isEmpty() ? name : QFileInfo(existing).fileName();
    };
    // The older in the lambda is the flag the extraction passes in; it hides the path of the same
    // name declared above.
    handlers.Overwrite = [](const QString& path, bool older) { return ReplaceExistingGSDFile(path, older); };
    // Leaving the newer installed file alone is a normal outcome and not an error, so the result
    // is still Success.
    EXPECT_EQ(TProjectArchive(zip).Extract(GSDExtractPatterns(), gsd, handlers).Code, TArchiveCode::Success);
    EXPECT_EQ(Read(newer), QByteArray("installed, newer"));
    EXPECT_EQ(Read(older), QByteArray("archived")) << "written under the name the folder has";
    // The listing sorts capitals before small letters, which puts OLDER.GSD first. Exactly four
    // names also show that no second "older.gsd" was made.
    EXPECT_EQ(QDir(gsd).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("OLDER.GSD"), QStringLiteral("fresh.gse"), QStringLiteral("newer.gsd"),
                           QStringLiteral("pic.bmp")}));
    EXPECT_EQ(Read(picture), QByteArray("archived"));
    EXPECT_EQ(Read(Path(QStringLiteral("GSD/fresh.gse"))), QByteArray("archived"));
}

TEST_F(ProjectArchive, AFileThatIsNoArchiveIsReportedNotRead)
{
    const QString zip = Write(QStringLiteral("text.zip"), "this is not a zip archive");
    QStringList names;
    QString text;
    // The optional second argument receives the reason, so that a caller has something to show
    // besides the false result.
    EXPECT_FALSE(TProjectArchive(zip).EntryNames(names, &text));
    EXPECT_FALSE(text.isEmpty());
    const TArchiveResult result = TProjectArchive(zip).Extract(ProjectExtractPatterns(), Path(QStringLiteral("x")));
    EXPECT_EQ(result.Code, TArchiveCode::Failure);
    EXPECT_FALSE(result.Text.isEmpty());
    // An archive that cannot be written.
    QStringList messages;
    // The file passed in exists, so the failure comes from the missing folder of the archive and
    // not from its content.
    const TArchiveResult added =
        TProjectArchive(Path(QStringLiteral("no/such/folder/a.zip"))).AddFiles({zip}, messages);
    EXPECT_EQ(added.Code, TArchiveCode::Failure);
    EXPECT_FALSE(added.Text.isEmpty());
}

} // namespace
} // namespace tarvix::test
