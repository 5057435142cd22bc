// Every project write passes the write door: a command's scope keeps only
// the files the command writes and puts back exactly those, byte for byte;
// a failed write fails the command however the step that met it went on; a
// write outside a command is reported; a failure injected at the door
// strikes exactly the write it names.
#include "ProjectTestSupport.h"

#include "foundation/core/Exceptions.h"
#include "foundation/core/FileReplace.h"
#include "foundation/core/WriteDoor.h"
#include "foundation/xml/XMLBase.h"
#include "project/folder/CustomDBObject.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectFilesJournal.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace tarvix::test;

namespace {

class ProjectWriteDoor : public TProjectTestBase
{
protected:
    void SetUp() override
    {
        MakeProject();
        TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
        ASSERT_TRUE(opened.Project);
        Project = std::move(opened.Project);
        TestPrompt().Clear();
        TestPrompt().SetLenient(true);
    }

    // Every file of the folder by name; with `hidden`, the hidden ones too
    // (a copy the door keeps while a command runs is one).
    QMap<QString, QByteArray> FolderFiles(bool hidden = true) const
    {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (hidden || !name.startsWith(u'.'))
                files.insert(name, ReadFileBytes(Path(name)));
        return files;
    }
    // The names of the files a journal kept.
    static QStringList KeptNames(const TProjectFilesJournal& journal)
    {
        QStringList names;
        for (const QString& path : journal.Paths())
            names << QFileInfo(path).fileName();
        names.sort();
        return names;
    }

    // The project's own writers.
    void AppendUnit(const QString& id) { GetTableWrapper(TProjectTable::Units)->AppendWithID(id); }
    void SaveConfigDat() { Project->GetXMLProject()->Save(); }
    void MakeRecordFile() { ASSERT_EQ(ReplaceFileWhole(Path(QStringLiteral("Senscfg.bin")), "record"), 0); }

    std::unique_ptr<TProject> Project;
};

// A command that fails puts back every file it wrote, however it wrote it,
// and only those: the door kept nothing else, and no copy is left behind.
TEST_F(ProjectWriteDoor, AFailedCommandPutsBackExactlyTheFilesItWrote)
{
    struct TCase
    {
        const char* Name;
        std::function<void()> Writes;
        QStringList Kept;
    };
    const std::vector<TCase> cases = {
        {"replaced whole", [&] { SaveConfigDat(); }, {"Config.Dat"}},
        {"row written", [&] { AppendUnit(QStringLiteral("U1")); }, {"Units.DBF"}},
        {"file made", [&] { MakeRecordFile(); }, {"Senscfg.bin"}},
        {"each written twice",
         [&] {
             AppendUnit(QStringLiteral("U1"));
             SaveConfigDat();
             Project->SetName(QStringLiteral("Renamed"));
             AppendUnit(QStringLiteral("U2"));
             SaveConfigDat();
             Project->SetName(QStringLiteral("Renamed again"));
         },
         {"Config.Dat", "Project.ini", "Units.DBF"}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const QMap<QString, QByteArray> before = FolderFiles();
        TestPrompt().Clear();
        // A journal of its own beside the command's tells what the door kept.
        auto watching = std::make_unique<TProjectFilesJournal>();
        const bool done = RunProjectChange(Project.get(), [&] {
            test.Writes();
            throw EProject(QStringLiteral("The command stops here."));
            return true;
        });
        EXPECT_FALSE(done);
        EXPECT_EQ(KeptNames(*watching), test.Kept);
        watching.reset();
        EXPECT_EQ(FolderFiles(), before);
        EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("The command stops here.")});
        // The tables read the files put back.
        EXPECT_FALSE(GetTableWrapper(TProjectTable::Units)->LocateByID(QStringLiteral("U1"), false));
    }
}

// A row rewritten where it lies is the first write of a command once the
// table's date is stamped; writes after it that lengthen the file (rows
// added) or keep its length (a row deleted) still get the file back byte for
// byte and at its old length.
TEST_F(ProjectWriteDoor, ARowRewrittenFirstIsPutBackWithTheFileItsLength)
{
    TCustomDB* units = GetTableWrapper(TProjectTable::Units);
    const auto rename = [&](const QString& id, const QString& name) {
        ASSERT_TRUE(units->LocateByID(id, true));
        units->SetFieldText(TUnitsDB::fNAME, name);
        units->Post();
    };
    // A command that went through: the table holds rows and its date is
    // stamped for the rest of the session.
    ASSERT_TRUE(RunProjectChange(Project.get(), [&] {
        AppendUnit(QStringLiteral("U0"));
        AppendUnit(QStringLiteral("U1"));
        return true;
    }));
    struct TCase
    {
        const char* Name;
        std::function<void()> Writes;
    };
    const std::vector<TCase> cases = {
        {"rewritten only", [&] { rename(QStringLiteral("U0"), QStringLiteral("First")); }},
        {"rewritten, then rows added",
         [&] {
             rename(QStringLiteral("U1"), QStringLiteral("Second"));
             AppendUnit(QStringLiteral("U2"));
             rename(QStringLiteral("U2"), QStringLiteral("Third"));
             AppendUnit(QStringLiteral("U3"));
         }},
        {"rewritten, then deleted, then a row added",
         [&] {
             rename(QStringLiteral("U0"), QStringLiteral("Gone"));
             units->DeleteByID(QStringLiteral("U0"));
             AppendUnit(QStringLiteral("U4"));
         }},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const QMap<QString, QByteArray> before = FolderFiles();
        TestPrompt().Clear();
        auto watching = std::make_unique<TProjectFilesJournal>();
        const bool done = RunProjectChange(Project.get(), [&] {
            test.Writes();
            EXPECT_NE(ReadFileBytes(Path(QStringLiteral("Units.DBF"))), before.value(QStringLiteral("Units.DBF")));
            throw EProject(QStringLiteral("The command stops here."));
            return true;
        });
        EXPECT_FALSE(done);
        EXPECT_EQ(KeptNames(*watching), QStringList{QStringLiteral("Units.DBF")});
        watching.reset();
        EXPECT_EQ(FolderFiles(), before);
        // The tables read the files put back.
        units = GetTableWrapper(TProjectTable::Units);
        ASSERT_TRUE(units->LocateByID(QStringLiteral("U0"), false));
        EXPECT_EQ(units->GetFieldText(TUnitsDB::fNAME), QString());
        EXPECT_FALSE(units->LocateByID(QStringLiteral("U2"), false));
    }
}

// A command inside another answers to the outer one: the inner scope puts
// back what it wrote since it opened, and the outer failure puts back the
// rest.
TEST_F(ProjectWriteDoor, NestedScopesEachPutBackFromTheirOwnStart)
{
    const QMap<QString, QByteArray> before = FolderFiles();
    QMap<QString, QByteArray> afterOuterWrites;
    const bool done = RunProjectChange(Project.get(), [&] {
        AppendUnit(QStringLiteral("U1"));
        Project->SetName(QStringLiteral("Outer"));
        afterOuterWrites = FolderFiles(false);
        {
            TProjectChangeScope inner(Project.get());
            AppendUnit(QStringLiteral("U2"));
            SaveConfigDat();
            Project->SetName(QStringLiteral("Inner"));
            EXPECT_TRUE(inner.FilesChanged());
            EXPECT_EQ(inner.PutBackFiles(), QString());
            EXPECT_FALSE(inner.FilesChanged());
        }
        EXPECT_EQ(FolderFiles(false), afterOuterWrites);
        throw EProject(QStringLiteral("The outer command stops."));
        return true;
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(FolderFiles(), before);
}

// A write that fails where the step meeting it shows the error and goes on
// still fails the command: the door noted it for the scope before the
// writer answered.
TEST_F(ProjectWriteDoor, AFailureTheCommandSwallowsStillPutsEverythingBack)
{
    const QMap<QString, QByteArray> before = FolderFiles();
    const QString name = Project->GetName();
    const bool done = RunProjectChange(Project.get(), [&] {
        AppendUnit(QStringLiteral("U1"));
        {
            const TScopedWriteFailure full(1);
            // Shows the failure and keeps the old name in force.
            Project->SetName(QStringLiteral("Refused"));
        }
        try {
            const TScopedWriteFailure full(1);
            SaveConfigDat();
        } catch (const std::exception&) {
            // A step that shows the error and goes on.
        }
        return true;
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(FolderFiles(), before);
    EXPECT_EQ(Project->GetName(), name);
    // The scope shows the first failure it was told of.
    ASSERT_FALSE(TestPrompt().Texts().isEmpty());
    EXPECT_TRUE(TestPrompt().Texts().last().contains(QStringLiteral("Project.ini")))
        << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(TestPrompt().Texts().last().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
}

// The failure injected at the door strikes exactly the nth project write of
// the command, for every n up to the command's count of writes, as a full
// disk would: the command fails once, with the disk's reason, and every
// file is as it was.
TEST_F(ProjectWriteDoor, AnInjectedFailureStrikesExactlyTheNthWrite)
{
    // (A refused or failed command keeps memory: each run names a folder
    // of its own, so that each writes it.)
    int run = 0;
    const auto command = [&] {
        AppendUnit(QStringLiteral("U1"));
        SaveConfigDat();
        AppendUnit(QStringLiteral("U2"));
        Project->SetBackupDir(QStringLiteral("/backups/%1").arg(++run));
        return true;
    };
    // The command's writes, counted on a run that is then refused.
    const int start = ProjectWritesPassed();
    const QMap<QString, QByteArray> before = FolderFiles();
    EXPECT_FALSE(RunProjectChange(Project.get(), [&] { return command() && false; }));
    const int writes = ProjectWritesPassed() - start;
    ASSERT_GE(writes, 4);
    ASSERT_EQ(FolderFiles(), before);

    for (int n = 1; n <= writes; ++n) {
        SCOPED_TRACE(n);
        TestPrompt().Clear();
        const int from = ProjectWritesPassed();
        bool done = true;
        {
            const TScopedWriteFailure full(n, ENOSPC);
            done = RunProjectChange(Project.get(), command);
        }
        EXPECT_FALSE(done);
        // Nothing after the struck write was tried (SetBackupDir, the last,
        // goes on past its failure, but it is the last).
        EXPECT_EQ(ProjectWritesPassed() - from, n);
        EXPECT_EQ(FolderFiles(), before);
        ASSERT_EQ(TestPrompt().Texts().size(), n == writes ? 2 : 1) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(TestPrompt().Texts().last().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    }
    // Cleared once its object is gone: the command goes through.
    EXPECT_TRUE(RunProjectChange(Project.get(), command));
}

// A project write outside a command is reported with its path; inside a
// command or a named open or close it is not, nor is a write of a file that
// is no project file.
TEST_F(ProjectWriteDoor, AWriteOutsideACommandIsReported)
{
    QStringList reported;
    const TWriteOutsideCommandHandler previous =
        SetWriteOutsideCommandHandler([&](const QString& path) { reported << QFileInfo(path).fileName(); });
    AppendUnit(QStringLiteral("U1"));
    RunProjectChange(Project.get(), [&] {
        AppendUnit(QStringLiteral("U2"));
        return true;
    });
    {
        const TProjectOpenCloseScope opening;
        SaveConfigDat();
    }
    const int from = ProjectWritesPassed();
    EXPECT_EQ(ReplaceFileWhole(Path(QStringLiteral("notes.txt")), "not the project's"), 0);
    EXPECT_EQ(ProjectWritesPassed(), from);
    SaveConfigDat();
    SetWriteOutsideCommandHandler(previous);
    EXPECT_EQ(reported, (QStringList{"Units.DBF", "Units.DBF", "Config.Dat"}));
}

} // namespace
