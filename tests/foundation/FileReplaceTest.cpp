// Files written whole: a process killed half way through a save leaves the
// old file whole and a temporary that the clean-up of a folder removes.
#include "foundation/core/FileReplace.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <stdexcept>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using tarvix::test::ReadFileBytes;
using tarvix::test::WriteFileBytes;

namespace {

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs `save` in a child process that the system kills once it has written
// `bytesBeforeKill` bytes to any file (a signal, as a kill or a power cut
// would stop it); answers the child's process id, or -1.
template <typename TSave> pid_t KilledHalfWay(qint64 bytesBeforeKill, TSave save)
{
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limit{rlim_t(bytesBeforeKill), rlim_t(bytesBeforeKill)};
        ::signal(SIGXFSZ, SIG_DFL);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        save();
        ::_exit(0);
    }
    if (child < 0)
        return -1;
    int status = 0;
    for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited > 20000) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        QThread::msleep(1);
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ ? child : -1;
}

TEST(FileReplace, AKilledSaveLeavesTheOldFileAndATemporaryTheCleanUpRemoves)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Config.Dat"));
    WriteFileBytes(target, "old content");
    const pid_t killed = KilledHalfWay(100, [&] { ReplaceFileWhole(target, QByteArray(4096, 'n')); });
    ASSERT_GT(killed, 0);

    EXPECT_EQ(ReadFileBytes(target), QByteArray("old content"));
    QStringList entries = Entries(dir.path());
    entries.removeOne(QStringLiteral("Config.Dat"));
    ASSERT_EQ(entries.size(), 1) << entries.join(QLatin1Char(' ')).toStdString();
    qint64 pid = 0;
    EXPECT_TRUE(IsReplaceTemporaryName(entries.first(), &pid)) << entries.first().toStdString();
    EXPECT_TRUE(entries.first().startsWith(QStringLiteral(".Config.Dat.")));
    EXPECT_EQ(pid, qint64(killed));

    EXPECT_EQ(RemoveStaleTemporaries(dir.path()), entries);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("Config.Dat")});
    EXPECT_EQ(ReadFileBytes(target), QByteArray("old content"));
}

TEST(FileReplace, ASaveReplacesTheFileWholeAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("UserCfg.bin"));
    WriteFileBytes(target, "old");
    ASSERT_TRUE(
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    EXPECT_EQ(ReplaceFileWhole(target, "new"), 0);
    EXPECT_EQ(ReadFileBytes(target), QByteArray("new"));
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("UserCfg.bin")});
    // A missing file is made; a folder that is not there fails and leaves
    // nothing.
    EXPECT_EQ(ReplaceFileWhole(dir.filePath(QStringLiteral("New.bin")), "x"), 0);
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("New.bin"))), QByteArray("x"));
    EXPECT_EQ(ReplaceFileWhole(dir.filePath(QStringLiteral("no/such/X.bin")), "x"), ENOENT);
}

// A folder or file name is a name, never a pattern: "%1" and its kin in it
// are kept as they stand, in the temporary too.
TEST(FileReplace, ANameHoldingPercentPlaceholdersIsWrittenAsItStands)
{
    QTemporaryDir dir;
    for (const QString& name :
         {QStringLiteral("Plant %1 North %2"), QStringLiteral("%3%2%1"), QStringLiteral("100% %L1 %99 %")}) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = dir.filePath(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = QDir(folder).filePath(name + QStringLiteral(".bin"));
        EXPECT_EQ(ReplaceFileWhole(target, "first"), 0);
        EXPECT_EQ(ReplaceFileWhole(target, "second"), 0);
        EXPECT_EQ(ReadFileBytes(target), QByteArray("second"));
        EXPECT_EQ(Entries(folder), QStringList{name + QStringLiteral(".bin")});
        const QString temporary = TemporaryPathFor(folder, name);
        EXPECT_TRUE(temporary.startsWith(folder + QStringLiteral("/.") + name + u'.')) << temporary.toStdString();
        qint64 pid = 0;
        EXPECT_TRUE(IsReplaceTemporaryName(QFileInfo(temporary).fileName(), &pid));
        EXPECT_EQ(pid, qint64(::getpid()));
    }
}

TEST(FileReplace, ContentWrittenAsItIsMadeReplacesTheFileOnlyWhenItWasWrittenWhole)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Config.Dat"));
    WriteFileBytes(target, "old");
    // Pieces smaller than the buffer, one that fills it, one larger: the
    // file holds them in their order.
    QByteArray expected;
    EXPECT_EQ(ReplaceFileWhole(target,
                               [&](int fd) {
                                   TFileWriteBuffer buffer(fd, 16);
                                   for (const int size : {3, 5, 16, 1, 40, 7, 0, 8}) {
                                       const QByteArray piece(size, char('a' + size % 26));
                                       expected += piece;
                                       buffer.Write(piece.constData(), std::size_t(piece.size()));
                                   }
                                   return buffer.Finish();
                               }),
              0);
    EXPECT_EQ(ReadFileBytes(target), expected);
    // A failed write (a file that cannot be written) and content that throws
    // leave the file as it was, and no temporary.
    EXPECT_EQ(ReplaceFileWhole(target,
                               [](int) {
                                   TFileWriteBuffer buffer(-1, 4);
                                   buffer.Write("0123456789", 10);
                                   return buffer.Finish();
                               }),
              EBADF);
    EXPECT_THROW(ReplaceFileWhole(target,
                                  [](int fd) -> int {
                                      TFileWriteBuffer buffer(fd, 4);
                                      buffer.Write("partly", 6);
                                      (void)buffer.Finish();
                                      throw std::runtime_error("no more");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(ReadFileBytes(target), expected);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("Config.Dat")});
}

TEST(FileReplace, OnlyOurTemporaryNamesAreRecognised)
{
    struct TCase
    {
        const char* Name;
        bool Ours;
    };
    const TCase cases[] = {
        {".Config.Dat.1234-0123abcd.tmp", true},
        {".a.b c.1-ffffffff.tmp", true},
        {"Config.Dat.1234-0123abcd.tmp", false},
        {".Config.Dat.1234-0123ABCD.tmp", false},
        {".Config.Dat.1234-0123abc.tmp", false},
        {".Config.Dat.-0123abcd.tmp", false},
        {".Config.Dat.1234-0123abcd.tmp~", false},
        {"..1234-0123abcd.tmp", false},
        {"UserCfg.bin.AbC123", false},
        {".Config.Dat.12345678901-0123abcd.tmp", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsReplaceTemporaryName(QString::fromLatin1(c.Name)), c.Ours) << c.Name;
}

TEST(FileReplace, CleanUpTakesOnlyStaleTemporariesWhateverElseTheFolderHolds)
{
    // No process runs with these ids (beyond any pid_max).
    const QString gone = QStringLiteral("2000000001");
    const QString own = QString::number(::getpid());
    struct TCase
    {
        QString Name;
        enum
        {
            File,
            Folder,
            Link
        } Kind;
        bool Removed;
    };
    const std::vector<TCase> cases = {
        {QStringLiteral(".Config.Dat.") + gone + QStringLiteral("-0123abcd.tmp"), TCase::File, true},
        {QStringLiteral(".a.b c.") + gone + QStringLiteral("-ffffffff.tmp"), TCase::File, true},
        {QStringLiteral(".Z\u00e4hler.") + gone + QStringLiteral("-00000000.tmp"), TCase::File, true},
        {QStringLiteral(".Config.Dat.") + own + QStringLiteral("-0123abcd.tmp"), TCase::File, false},
        {QStringLiteral(".Folder.") + gone + QStringLiteral("-0123abcd.tmp"), TCase::Folder, false},
        {QStringLiteral(".Link.") + gone + QStringLiteral("-0123abcd.tmp"), TCase::Link, false},
        {QStringLiteral("Config.Dat.") + gone + QStringLiteral("-0123abcd.tmp"), TCase::File, false},
        {QStringLiteral(".Config.Dat.") + gone + QStringLiteral("-0123ABCD.tmp"), TCase::File, false},
        {QStringLiteral(".x.tmp"), TCase::File, false},
        {QStringLiteral(".tmp"), TCase::File, false},
        {QStringLiteral("Units.DBF"), TCase::File, false},
    };
    // Each case alone in a folder, then all of them together.
    const auto make = [](const QString& folder, const TCase& c) {
        const QString path = folder + QLatin1Char('/') + c.Name;
        if (c.Kind == TCase::Folder)
            QDir().mkpath(path);
        else if (c.Kind == TCase::Link)
            QFile::link(folder + QStringLiteral("/Units.DBF"), path);
        else
            WriteFileBytes(path, "left");
    };
    QTemporaryDir all;
    QStringList removedFromAll;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        QTemporaryDir alone;
        make(alone.path(), c);
        make(all.path(), c);
        const QStringList before = Entries(alone.path());
        EXPECT_EQ(RemoveStaleTemporaries(alone.path()), c.Removed ? QStringList{c.Name} : QStringList());
        QStringList after = before;
        if (c.Removed) {
            after.removeOne(c.Name);
            removedFromAll.append(c.Name);
        }
        EXPECT_EQ(Entries(alone.path()), after);
    }
    QStringList removed = RemoveStaleTemporaries(all.path());
    removed.sort();
    removedFromAll.sort();
    EXPECT_EQ(removed, removedFromAll);
    EXPECT_EQ(Entries(all.path()).size(), qsizetype(cases.size() - removedFromAll.size()));
    EXPECT_TRUE(RemoveStaleTemporaries(all.path()).isEmpty());
    EXPECT_TRUE(RemoveStaleTemporaries(all.path() + QStringLiteral("/no such folder")).isEmpty());

    // A folder whose entries take several reads of the folder: a stale
    // temporary is found wherever it lies among them.
    QTemporaryDir crowded;
    for (int i = 0; i < 3000; ++i)
        WriteFileBytes(crowded.filePath(QStringLiteral("Unit%1-with-a-long-name-to-fill-the-reads.cfg").arg(i)), "");
    const QString stale = QStringLiteral(".Config.Dat.") + gone + QStringLiteral("-0123abcd.tmp");
    EXPECT_TRUE(RemoveStaleTemporaries(crowded.path()).isEmpty());
    WriteFileBytes(crowded.filePath(stale), "left");
    EXPECT_EQ(RemoveStaleTemporaries(crowded.path()), QStringList{stale});
    EXPECT_EQ(Entries(crowded.path()).size(), 3000);
}

// The folders of a command that staged several files: a stale one goes with
// all it holds, and a link inside it is removed, not followed; a folder of
// a process that runs, a file, a link and any other name stay.
TEST(FileReplace, CleanUpOfFoldersTakesOnlyStaleFoldersWithWhatTheyHold)
{
    const QString gone = QStringLiteral("2000000001");
    const QString own = QString::number(::getpid());
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString kept = outside.filePath(QStringLiteral("Units.DBF"));
    WriteFileBytes(kept, "not staged");

    const QString stale = QStringLiteral(".Plant.restore.") + gone + QStringLiteral("-0123abcd.tmp");
    ASSERT_TRUE(QDir().mkpath(dir.filePath(stale + QStringLiteral("/inner"))));
    WriteFileBytes(dir.filePath(stale + QStringLiteral("/inner/Config.Dat")), "staged");
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(stale + QStringLiteral("/outside"))));
    ASSERT_TRUE(QFile::link(kept, dir.filePath(stale + QStringLiteral("/Units.DBF"))));
    const QStringList stay = {
        QStringLiteral(".Plant.restore.") + own + QStringLiteral("-0123abcd.tmp"), // a folder in use
        QStringLiteral(".Config.Dat.") + gone + QStringLiteral("-0123abcd.tmp"),   // a file
        QStringLiteral(".Link.") + gone + QStringLiteral("-0123abcd.tmp"),         // a link to a folder
        QStringLiteral(".Plant.replaced-a1B2c3"),                                  // no temporary's name
    };
    ASSERT_TRUE(QDir().mkpath(dir.filePath(stay[0])));
    WriteFileBytes(dir.filePath(stay[1]), "left");
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(stay[2])));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(stay[3])));

    EXPECT_EQ(RemoveStaleTemporaryFolders(dir.path()), QStringList{stale});
    QStringList expected = stay;
    expected.sort();
    EXPECT_EQ(Entries(dir.path()), expected);
    EXPECT_EQ(ReadFileBytes(kept), QByteArray("not staged"));
    EXPECT_TRUE(RemoveStaleTemporaryFolders(dir.path()).isEmpty());
    EXPECT_TRUE(RemoveStaleTemporaryFolders(dir.filePath(QStringLiteral("no such folder"))).isEmpty());
}

} // namespace
