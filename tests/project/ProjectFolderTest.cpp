// The project folder: creating, opening with its checks and questions,
// upgrading and packing the tables, the project file's keys and the
// commands' handling of failures.
#include "project/folder/ProjectObject.h"

#include "ModuleLinkTestSupport.h"
#include "ProjectTestSupport.h"
#include "foundation/text/VersionObj.h"
#include "foundation/xml/XMLProject.h"
#include "legacy/LegacyIOTables.h"
#include "legacy/LegacyServices.h"
#include "project/folder/DatabaseModuleObject.h"
#include "project/folder/ProjectTables.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>

namespace {

using namespace tarvix::test;

// Tests script the prompt's answers first, run a project command, then compare the recorded
// prompts, the files in the project folder and the table wrappers. The wrappers are reached
// through free functions such as UnitsDB() and belong to the project that is open, so a test has
// to let go of its project before it opens the folder again or rewrites a table file. Most tests
// start from MakeProject() and change ProgramVersion or single files to bring about one condition.
// Tests that need ErrorShown call OpenProjectFolder themselves, since OpenWith hands on just the
// project.
class ProjectFolderTest : public TProjectTestBase
{
protected:
    // Opens the project as the Open command does, with `answers` for the
    // questions; the project on success.
    std::unique_ptr<TProject> OpenWith(std::initializer_list<int> answers, TOpenProjectOptions options = {})
    {
        // The answers are queued before the open because the questions come up inside it. They are
        // used in order, so {mrOk, mrNo} means OK to the first question and No to the second.
        for (const int answer : answers)
            TestPrompt().Answer(answer);
        TProjectCommandResult opened = OpenProjectFolder(IniPath(), options);
        // An answer left over means a question the test expected was not asked. This is an EXPECT
        // because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(TestPrompt().ScriptUsedUp());
        // The result is null when the open was declined or failed. ErrorShown is dropped here.
        return std::move(opened.Project);
    }

    QStringList Questions() const
    {
        // Error and warning boxes are recorded like questions, so their texts appear in this list
        // too, in the order shown.
        QStringList texts;
        for (const TPromptRecord& record : TestPrompt().Records())
            texts << record.Text;
        return texts;
    }

    // Appends a plain row with that ID and unit to a table without a row
    // writer of its own here.
    static void AppendUnitRow(TProjectTable table, const QString& id, const QString& unit)
    {
        // Works through the common base wrapper, which is enough because the ID, the deleted flag
        // and a field given by position are all it has to set.
        TCustomDB* wrapper = GetTableWrapper(table);
        // A failed ASSERT leaves this helper only; the calling test goes on, and its later lookup
        // of the row fails as well.
        ASSERT_NE(wrapper, nullptr);
        wrapper->Append();
        wrapper->SetFieldText(TCustomDB::FieldID, id);
        wrapper->SetFieldBool(TCustomDB::FieldDeleted, false);
        // The unit is set by position, so a table may be passed here only if its third field holds
        // the unit ID.
        wrapper->SetFieldText(2, unit);
        wrapper->Post();
    }
};

TEST_F(ProjectFolderTest, NewProjectClosedAndReopenedKeepsIniTablesAndConfigDat)
{
    {
        // The created project lives in this block alone. Its end closes the tables, so the raw
        // file checks and the second open below see what was really stored.
        TProjectCommandResult created = CreateProjectFolder(IniPath(), QStringLiteral("Pump Station"));
        ASSERT_TRUE(created.Project);
        TProject& project = *created.Project;
        // A project just created counts as not backed up, while the same project opened again
        // further down counts as backed up.
        EXPECT_FALSE(project.GetBackedUp());
        EXPECT_EQ(project.GetName(), QStringLiteral("Pump Station"));

        // The values go by position into the record, so most of them differ from each other to
        // show a swapped field. The 7 comes back as BROADCAST_ADDRESS and "99U0" as
        // PARENT_UNIT_ID; no row with that parent ID is written, so the reference is stored as
        // plain text.
        UnitsDB()->WriteRecord({QStringLiteral("99U1"), QStringLiteral("Reservoir"), QStringLiteral("12"),
                                QStringLiteral("360-K"), QStringLiteral("0.5"), QStringLiteral("1"),
                                QStringLiteral("2.25"), QStringLiteral("3"), QStringLiteral("1;2"), QString(),
                                QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("0"), 7,
                                QStringLiteral("99U0")});
        AddressDB()->WriteRecord({QStringLiteral("99A1"), QStringLiteral("99U1"), QStringLiteral("12")});
        UpdateTimesDB()->WriteRecord(
            {QStringLiteral("99T1"), QStringLiteral("99U1"), QStringLiteral("DIN1"), QStringLiteral("00:00:01:00")});
        // The true is INVERSEFRM and "#5" is TOADDR, the two values read back after reopening.
        MappingsDB()->WriteRecord({QStringLiteral("99M1"), QStringLiteral("M1"), QStringLiteral("IO"),
                                   QStringLiteral("99U1"), QStringLiteral("DIN1"), true, QStringLiteral("#5"),
                                   QStringLiteral("DOT1"), QStringLiteral("-1"), QStringLiteral("-1"),
                                   QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1")});
        Rmts240cDB()->WriteRecord({0, QStringLiteral("99R1"), QStringLiteral("#1"), QStringLiteral("#2"),
                                   QStringLiteral("#3"), QStringLiteral("-1"), QStringLiteral("-1"),
                                   QStringLiteral("-1"), QStringLiteral("-1"), true, false, true});
        Maps240cDB()->WriteRecord({0, QStringLiteral("99P1"), QStringLiteral("P1"), QStringLiteral("DIN"),
                                   QStringLiteral("99R1"), QStringLiteral("DIN3"), QStringLiteral("100"),
                                   QStringLiteral("-1")});
        // The row ID contains the table's file name, so a wrapper opened on the wrong one of these
        // five files would not find its row below.
        for (const TProjectTable table : {TProjectTable::PulsedIn, TProjectTable::PulsedOut, TProjectTable::Sensitivity,
                                          TProjectTable::Setpoints, TProjectTable::Dio})
            AppendUnitRow(table, QStringLiteral("99X") + ProjectTableFileName(table), QStringLiteral("99U1"));

        // The omega lies outside Latin-1 and the security code below ends in a control character,
        // so a lossy conversion on the way to the file or back would show.
        project.SetXMLName(QStringLiteral("Pump Station Ω"));
        project.SetXMLSystemAddress(4321);
        project.ESecEn()->SetValue(true);
        project.ESecCode()->SetValue(QStringLiteral("K3y\x01"));
        project.SaveToDatabase(false);
    }
    EXPECT_EQ(UnitsDB(), nullptr) << "closing the project frees the wrappers";

    // Project.ini as the profile rules store it: backslashes kept.
    const QString ini = QString::fromLatin1(ReadFileBytes(IniPath()));
    // The line end is part of the search text. It proves the CRLF and also that nothing follows
    // the value, while the single backslashes prove that the path was not escaped.
    EXPECT_TRUE(ini.contains(QStringLiteral("BACKUP=c:\\Config\\Backup\r\n"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("RESTORE=c:\\Config\\Restore\r\n")));
    EXPECT_EQ(ReadDetail(QStringLiteral("NAME")), QStringLiteral("Pump Station"));
    EXPECT_EQ(ReadDetail(QStringLiteral("CompiledStatus")), QStringLiteral("0"));
    EXPECT_EQ(ReadDetail(QStringLiteral("VERSION")), QStringLiteral("2.3"));
    EXPECT_EQ(ReadDetail(QStringLiteral("BUILD")), QStringLiteral("41"));
    // The address is not fixed by the test, so its range is checked and the value is kept for
    // comparison after reopening. A missing or non-numeric entry gives 0 from toInt() and fails
    // the lower bound.
    const int systemAddress = ReadDetail(QStringLiteral("SystemAddress")).toInt();
    EXPECT_GE(systemAddress, 1);
    EXPECT_LE(systemAddress, 32000);
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("Config.Dat"))).left(2), QByteArray("\xFF\xFE"));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("UserCfg.bin"))));

    // No answers are scripted: a project opened by the program version that made it must raise no
    // question.
    std::unique_ptr<TProject> project = OpenWith({});
    ASSERT_TRUE(project);
    EXPECT_TRUE(project->GetBackedUp());
    EXPECT_EQ(project->GetProjectName(), QStringLiteral("Pump Station"));
    EXPECT_EQ(project->GetSystemAddress(), systemAddress);
    EXPECT_EQ(project->GetBackupPath(), QStringLiteral("c:\\Config\\Backup"));
    EXPECT_EQ(project->GetRestorePath(), QStringLiteral("c:\\Config\\Restore"));
    EXPECT_FALSE(project->GetCompiledStatus());
    // The version is put together from two keys. VERSION "2.3" gives the first parts, the absent
    // third part counts as 0, and BUILD "41" becomes the fourth: 2.3.0.41.
    EXPECT_EQ(project->GetVersion().ToText(), QStringLiteral("2.3.0.41"));
    EXPECT_EQ(project->GetFolder(), Folder());
    EXPECT_NE(project->GetPasswordConfig(), nullptr);
    EXPECT_NE(project->GetEncryptConfig(), nullptr);

    TUnitsRecord unit;
    ASSERT_TRUE(UnitsDB()->ReadRecord(0, unit));
    EXPECT_EQ(unit.NAME, QStringLiteral("Reservoir"));
    EXPECT_EQ(unit.BROADCAST_ADDRESS, 7);
    EXPECT_EQ(unit.PARENT_UNIT_ID, QStringLiteral("99U0"));
    TAddressRecord address;
    ASSERT_TRUE(AddressDB()->ReadRecord(0, address));
    EXPECT_EQ(address.ADDRESS, QStringLiteral("12"));
    TUpdateTimesRecord time;
    // Looked up by unit and input name instead of by row number, so the key fields are checked by
    // the search itself.
    EXPECT_TRUE(UpdateTimesDB()->FindRecord(QStringLiteral("99U1"), QStringLiteral("DIN1"), time));
    TMappingsRecord mapping;
    ASSERT_TRUE(MappingsDB()->ReadRecord(0, mapping));
    EXPECT_TRUE(mapping.INVERSEFRM);
    EXPECT_EQ(mapping.TOADDR, QStringLiteral("#5"));
    TRmts240cRecord remote;
    ASSERT_TRUE(Rmts240cDB()->ReadRecord(0, remote));
    EXPECT_TRUE(remote.NO_ACK);
    TMaps240cRecord image;
    ASSERT_TRUE(Maps240cDB()->ReadRecord(0, image));
    EXPECT_EQ(image.IMAGELCN, QStringLiteral("100"));
    for (const TProjectTable table : {TProjectTable::PulsedIn, TProjectTable::PulsedOut, TProjectTable::Sensitivity,
                                      TProjectTable::Setpoints, TProjectTable::Dio}) {
        TCustomDB* wrapper = GetTableWrapper(table);
        ASSERT_NE(wrapper, nullptr);
        // Finding the ID proves both that the row was stored and that this wrapper belongs to this
        // file.
        EXPECT_TRUE(wrapper->LocateByID(QStringLiteral("99X") + ProjectTableFileName(table), false))
            << ProjectTableFileName(table).toStdString();
    }

    // The counterpart of SaveToDatabase above. The XML name, the XML system address and the
    // security settings are compared after this call.
    project->LoadFromDatabase(false);
    EXPECT_EQ(project->GetXMLName(), QStringLiteral("Pump Station Ω"));
    EXPECT_EQ(project->GetXMLSystemAddress(), 4321);
    EXPECT_TRUE(project->ESecEn()->GetValue());
    EXPECT_EQ(project->ESecCode()->GetValue(), QStringLiteral("K3y\x01"));
    // Placed last so that it covers the open and the load together.
    EXPECT_TRUE(TestPrompt().Records().empty()) << Questions().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ProjectFolderTest, ProgramBuildAgainstProjectVersionAsksTheRightQuestions)
{
    // The project says 2.3 build 41; OK to the version question, No to the
    // backup offer.
    const QString upgrade = QStringLiteral(
        "The selected project was created using a previous version of configuration software (V2.3 Build 41).\r\n\r\n"
        "Upgrade the project?\r\n\r\n    Warning: The upgraded project may not be compatible with previous "
        "versions of configuration software.");
    const QString later = QStringLiteral(
        "The selected project was created using a later version of configuration software (V2.3 Build 41).\r\n\r\n"
        "  Attempt to open the project anyway?");
    // A case without a question expects no prompt of any kind, which the loop tests before it
    // looks at single texts.
    struct Case
    {
        const char* program;
        std::initializer_list<int> answers;
        std::optional<QString> question; // the version question, when one is asked
        bool backupOffered;
    };
    const Case cases[] = {
        {"2.3.0.41", {}, std::nullopt, false},
        {"2.3.0.42", {mrOk, mrNo}, upgrade, true},
        {"2.3.0.40", {mrOk, mrNo}, later, true},
    };
    // Set before MakeProject() so that the project file records build 41. Later changes of
    // ProgramVersion then act like another program opening the same project.
    ProgramVersion = QStringLiteral("2.3.0.41");
    MakeProject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // Without this the records of the previous case would be counted with those of this one.
        TestPrompt().Clear();
        ProgramVersion = QString::fromLatin1(c.program);
        // The project ends with each round of the loop, also through the continue below, and so
        // frees its tables before the next open.
        std::unique_ptr<TProject> project = OpenWith(c.answers);
        ASSERT_TRUE(project);
        const QStringList asked = Questions();
        if (!c.question) {
            EXPECT_TRUE(asked.isEmpty());
            continue;
        }
        // An ASSERT, because the lines below index both entries.
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked[0], *c.question);
        EXPECT_TRUE(asked[1].startsWith(QStringLiteral("It is recommended that the project be backed up")));
        EXPECT_TRUE(asked[1].endsWith(QStringLiteral("Backup project?")));
        // The three buttons have three effects on the open: Yes runs the backup first, No goes on
        // without one, and Cancel stops the open.
        EXPECT_EQ(TestPrompt().Records()[1].Buttons, mbYesNoCancel);
    }
    // The project file still says 2.3/41: opening stamps nothing by itself.
    EXPECT_EQ(ReadDetail(QStringLiteral("BUILD")), QStringLiteral("41"));
}

TEST_F(ProjectFolderTest, DecliningAVersionQuestionOrTheBackupStopsTheOpenQuietly)
{
    MakeProject();
    struct Case
    {
        // The project is made with the fixture's version and is compared with this program version
        // when it is opened.
        const char* program;
        std::initializer_list<int> answers;
        TOpenProjectOptions options;
        // The exact number of prompts, so a question asked after a refusal is caught too.
        int questions;
    };
    // The rows with default options and two answers show that the version question comes before
    // the backup question. A Cancel to the first means the second is not asked.
    const Case cases[] = {
        {"2.3.0.42", {mrCancel}, {}, 1},                // no upgrade
        {"2.3.0.42", {mrOk, mrCancel}, {}, 2},          // backup question cancelled
        {"2.3.0.40", {mrCancel}, {}, 1},                // later version refused
        {"2.3.0.40", {mrOk, mrCancel}, {}, 2},          // backup of a newer project cancelled
        {"2.3.0.42", {mrOk}, {false, false, false}, 1}, // no backup offered: upgrade only
        {"2.3.0.42", {}, {true, true, false}, 0},       // quiet: no question at all
        {"2.3.0.40", {mrOk}, {true, true, true}, 1},    // quiet still asks about a later version
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.program << " " << c.questions);
        TestPrompt().Clear();
        ProgramVersion = QString::fromLatin1(c.program);
        // The command is called directly here instead of through OpenWith, because the test also
        // looks at ErrorShown.
        for (const int answer : c.answers)
            TestPrompt().Answer(answer);
        const TProjectCommandResult opened = OpenProjectFolder(IniPath(), c.options);
        EXPECT_EQ(TestPrompt().Records().size(), size_t(c.questions));
        // Declining is a choice of the user and not an error, so the command must not report one.
        EXPECT_FALSE(opened.ErrorShown);
        // A case counts as declined when its last answer is Cancel. The size is tested first
        // because end() - 1 of an empty list is not a valid position; the quiet case has no
        // answers and counts as opened.
        const bool declined = c.answers.size() > 0 && *(c.answers.end() - 1) == mrCancel;
        EXPECT_EQ(opened.Project == nullptr, declined);
        // Checked while the result still holds its project, so an accepted open must have its
        // tables open and a declined one must not.
        EXPECT_EQ(UnitsDB() != nullptr, !declined) << "a declined open leaves no table open";
    }
}

TEST_F(ProjectFolderTest, BackupBeforeUpgradeRunsTheMainWindowBackupWithADatedName)
{
    MakeProject(QStringLiteral("Dam"));
    ProgramVersion = QStringLiteral("2.3.0.42");
    // The second round asks the same two questions again because opening does not write the new
    // version into the project file, so the project is still older than the program.
    for (const bool written : {true, false}) {
        // Emptied so that each round must add exactly one backup request.
        Backups.clear();
        // The value the fixture's backup reports back to the open. With false the open has to stop
        // although the user answered Yes.
        BackupResult = written;
        std::unique_ptr<TProject> project = OpenWith({mrOk, mrYes});
        EXPECT_EQ(project != nullptr, written) << "the backup's result is the answer";
        ASSERT_EQ(Backups.size(), 1u);
        EXPECT_EQ(Backups[0].Folder, Folder());
        EXPECT_EQ(Backups[0].StartFolder, Folder());
        // Project name, eight digits and six digits, separated by blanks. Just the shape is tested
        // since the digits change from run to run, and the anchors allow nothing before or after
        // it, such as a file extension.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Dam \\d{8} \\d{6}$")).match(Backups[0].FileName).hasMatch())
            << Backups[0].FileName.toStdString();
    }
}

TEST_F(ProjectFolderTest, UnparsableVersionAsksFirstThenComparesWhatParsed)
{
    MakeProject();
    // The text no longer parses completely. Three answers are needed now: for the version error,
    // for the upgrade question and for the backup offer.
    WriteDetail(QStringLiteral("VERSION"), QStringLiteral("2.x"));
    // "2" then build 41 as the fourth part: 2.0.0.41, lower than 2.3.0.41.
    std::unique_ptr<TProject> project = OpenWith({mrOk, mrOk, mrNo});
    ASSERT_TRUE(project);
    const QStringList asked = Questions();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], QStringLiteral("There is a file version error in the project file\r\nContinue to load ?"));
    EXPECT_EQ(TestPrompt().Records()[0].Type, TMsgDlgType::mtError);
    EXPECT_TRUE(asked[1].contains(QStringLiteral("previous version of configuration software (V2.x Build 41).")));
    EXPECT_EQ(project->GetVersion().ToText(), QStringLiteral("2.0.0.41"));

    TestPrompt().Clear();
    EXPECT_FALSE(OpenWith({mrCancel})) << "Cancel to the version error stops the open";
}

TEST_F(ProjectFolderTest, ProjectOfAnotherApplicationIsWarnedAboutUnlessQuiet)
{
    MakeProject();
    WriteDetail(QStringLiteral("APPLICATION_NAME"), QStringLiteral("Other Utility"));
    // Cancel to the warning gives no project, and the count below shows that no further question
    // followed.
    EXPECT_FALSE(OpenWith({mrCancel}));
    ASSERT_EQ(Questions().size(), 1);
    EXPECT_EQ(Questions()[0], QStringLiteral("This project has been modified by 'Other Utility'\r\n\r\nLoading this "
                                             "project with this application (Tarvix Configuration Utility) is NOT "
                                             "recommended !!!!\r\n\r\nContinue to load ?"));
    TestPrompt().Clear();
    // The quiet open gets no scripted answer because the warning must not appear. The returned
    // project ends with this statement, which leaves the folder free for the next open.
    EXPECT_TRUE(OpenWith({}, {true, true, false})) << "quiet";

    // The same product in other case and with blanks is no other application.
    WriteDetail(QStringLiteral("APPLICATION_NAME"), QStringLiteral("  tarvix configuration UTILITY "));
    TestPrompt().Clear();
    // The comparison of names has to ignore case and outer blanks; the stored text differs from
    // the program's name in both.
    EXPECT_TRUE(OpenWith({}));
}

TEST_F(ProjectFolderTest, TemplateOpensAsANewProject)
{
    MakeProject();
    {
        // The block ends the TIniFile before WriteDetail and the open work on the same file.
        TIniFile ini(IniPath());
        // The section as such marks the project as a template; its key and value are arbitrary, as
        // the ones chosen here show.
        ini.WriteString(TProject::TemplateSection, QStringLiteral("Anything"), QStringLiteral("1"));
    }
    // In an ordinary project this name would bring up the warning about another application. Here
    // it must not.
    WriteDetail(QStringLiteral("APPLICATION_NAME"), QStringLiteral("Other Utility"));
    // Zero lies outside the range 1 to 32000, so the range check below passes only if the open has
    // written a new address.
    WriteDetail(QStringLiteral("SystemAddress"), QStringLiteral("0"));

    // Older template: no name warning, no upgrade question, no backup.
    ProgramVersion = QStringLiteral("2.3.0.42");
    std::unique_ptr<TProject> project = OpenWith({}, {false, true, true});
    ASSERT_TRUE(project);
    EXPECT_TRUE(project->GetIsTemplate());
    // The mark is gone after the first open, so the next open would treat the folder as an
    // ordinary project.
    EXPECT_FALSE(TIniFile(IniPath()).SectionExists(TProject::TemplateSection));
    const int address = ReadDetail(QStringLiteral("SystemAddress")).toInt();
    EXPECT_GE(address, 1);
    EXPECT_LE(address, 32000);
    // The new address must be both in the file and in the open project; one without the other
    // would make them disagree until the next open.
    EXPECT_EQ(project->GetSystemAddress(), address);
    // Closes the project before its file is changed and opened again.
    project.reset();

    // A template of a later program is still asked about.
    {
        // The first open removed the section, so it has to be written again for the second part.
        TIniFile ini(IniPath());
        ini.WriteString(TProject::TemplateSection, QStringLiteral("Anything"), QStringLiteral("1"));
    }
    ProgramVersion = QStringLiteral("2.3.0.40");
    TestPrompt().Clear();
    EXPECT_TRUE(OpenWith({mrOk}, {false, true, true}));
    // One question in all: the check for a later version applies to templates too, but no backup
    // offer and no name warning go with it.
    ASSERT_EQ(Questions().size(), 1);
    EXPECT_TRUE(Questions()[0].contains(QStringLiteral("later version")));
}

TEST_F(ProjectFolderTest, ReadOnlyProjectFilesRefuseTheOpen)
{
    MakeProject();
    // The expected text has no slash before the closing quote because Folder() already ends with
    // one.
    const QString message = QStringLiteral("There are read-only configuration files in the project directory '") +
                            Folder() +
                            QStringLiteral("'\r\nPlease change the file attributes before attempting to load this "
                                           "project");
    // Without Senscfg.bin the project opens.
    ASSERT_FALSE(QFileInfo::exists(Path(QStringLiteral("Senscfg.bin"))));
    // The starting point: the same folder opens before a file is made read-only, so the refusals
    // below come from that one file.
    EXPECT_TRUE(OpenWith({}));

    // These four are an optional file, the project file, and two table files, one of them a
    // gateway table.
    for (const char* name : {"Senscfg.bin", "Project.ini", "Units.DBF", "Maps240c.DBF"}) {
        SCOPED_TRACE(name);
        const QString path = Path(QString::fromLatin1(name));
        // Only Senscfg.bin is absent in a fresh project. An empty file will do because the check
        // looks at permissions and not at content.
        if (!QFileInfo::exists(path))
            WriteFileBytes(path, QByteArray());
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

        TProject project;
        try {
            // TProject::Open reports the refusal by throwing; turning it into an error box is left
            // to the command, which is tried further down.
            project.Open(IniPath(), true, false, false);
            // Reached only if Open returned without throwing.
            ADD_FAILURE() << "opened";
        } catch (const EProject& error) {
            EXPECT_EQ(error.Message(), message);
        }
        // Tested while the refused TProject still exists, so it is the refusal that left no table
        // open and not the destructor.
        EXPECT_EQ(UnitsDB(), nullptr);

        // The command shows it.
        TestPrompt().Clear();
        // Answers the error box, which goes through the same prompt as the questions.
        TestPrompt().Answer(mrOk);
        const TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
        EXPECT_FALSE(opened.Project);
        // Unlike a declined question, a refused open is an error that the command has shown.
        EXPECT_TRUE(opened.ErrorShown);
        ASSERT_EQ(Questions().size(), 1);
        EXPECT_EQ(Questions()[0], message);
        EXPECT_EQ(TestPrompt().Records()[0].Type, TMsgDlgType::mtError);

        // Makes the file writable again. Otherwise it would still be the reason for the refusal in
        // the next round, and the next file would not be tested.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

TEST_F(ProjectFolderTest, ReadOnlyCheckAgreesWithTheFilesAttributesAndRights)
{
    MakeProject();
    TProject project;
    // The project has to be open because IsProjectFileReadOnly takes a bare file name and looks
    // for it in the project's folder.
    ASSERT_TRUE(project.Open(IniPath(), true, false, false));
    // What the file's attributes and the user's rights say, as Qt reads them.
    const auto expected = [](const QString& path) {
        // QFileInfo follows symbolic links. A link is therefore judged by its target, and a
        // dangling link counts as not existing and so not read-only.
        const QFileInfo info(path);
        if (!info.exists())
            return false;
        // Either reason is enough. Mode 0466 lacks the owner's write bit and is read-only although
        // others may write; mode 0200 is not read-only although nobody may read it. For a
        // superuser isWritable() is true even with mode 0444, so there the first half decides.
        return !(QFile::permissions(path) & QFileDevice::WriteOwner) || !info.isWritable();
    };
    struct Case
    {
        const char* name;
        int mode;           // -1: no such file
        const char* linkTo; // a symbolic link to this name instead of a file
    };
    // The links name other rows as targets, except that missing.bin is not created at all, which
    // leaves dangling.bin pointing at nothing.
    const Case cases[] = {
        {"missing.bin", -1, nullptr},        {"plain.bin", 0644, nullptr},     {"readonly.bin", 0444, nullptr},
        {"owneronly.bin", 0600, nullptr},    {"writeonly.bin", 0200, nullptr}, {"others.bin", 0466, nullptr},
        {"none.bin", 0000, nullptr},         {"link.bin", -1, "readonly.bin"}, {"goodlink.bin", -1, "plain.bin"},
        {"dangling.bin", -1, "missing.bin"}, {"folder", 0755, nullptr},        {"lockedfolder", 0555, nullptr},
    };
    // Everything is made before anything is checked, so the order of the rows does not matter to
    // the links.
    for (const Case& c : cases) {
        const QString path = Path(QString::fromLatin1(c.name));
        if (c.linkTo) {
            QFile::link(Path(QString::fromLatin1(c.linkTo)), path);
        } else if (c.mode >= 0) {
            // A name ending in "folder" asks for a directory. The mode is set after the content is
            // written, because a file of mode 0444 or 0000 could not be written afterwards; chmod
            // also sets the exact bits whatever the umask is.
            if (QString::fromLatin1(c.name).endsWith(QLatin1String("folder")))
                QDir().mkpath(path);
            else
                WriteFileBytes(path, QByteArray("x"));
            ::chmod(QFile::encodeName(path).constData(), mode_t(c.mode));
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QString::fromLatin1(c.name));
        EXPECT_EQ(project.IsProjectFileReadOnly(QString::fromLatin1(c.name)), expected(path));
    }
    // Three answers fixed by hand, in case the expectation above and the tested code were wrong in
    // the same way.
    EXPECT_TRUE(project.IsProjectFileReadOnly(QStringLiteral("readonly.bin")));
    EXPECT_FALSE(project.IsProjectFileReadOnly(QStringLiteral("plain.bin")));
    EXPECT_FALSE(project.IsProjectFileReadOnly(QStringLiteral("missing.bin")));
    // Gives the write permission back. chmod follows links and fails on the missing names, which
    // does no harm here.
    for (const Case& c : cases)
        ::chmod(QFile::encodeName(Path(QString::fromLatin1(c.name))).constData(), 0755);
}

// The open's check of the project's files answers for each of them what
// the check of one file by its path answers.
TEST_F(ProjectFolderTest, OpenRefusesWhatTheReadOnlyCheckFinds)
{
    MakeProject();
    struct Case
    {
        int mode;           // -1: no such file
        const char* linkTo; // a symbolic link to this name instead of a file
        bool folder;
    };
    // The same modes and links as in the test above, but applied in turn to one file the open
    // looks at.
    const Case cases[] = {
        {-1, nullptr, false},     {0644, nullptr, false},     {0444, nullptr, false}, {0600, nullptr, false},
        {0200, nullptr, false},   {0466, nullptr, false},     {0000, nullptr, false}, {-1, "readonly.bin", false},
        {-1, "plain.bin", false}, {-1, "missing.bin", false}, {0755, nullptr, true},  {0555, nullptr, true},
    };
    const QString plain = Path(QStringLiteral("plain.bin"));
    const QString readOnly = Path(QStringLiteral("readonly.bin"));
    WriteFileBytes(plain, QByteArray("x"));
    WriteFileBytes(readOnly, QByteArray("x"));
    ::chmod(QFile::encodeName(readOnly).constData(), 0444);
    // Senscfg.bin is optional, so the row without the file can open, and the file's content does
    // not get in the way of the other rows.
    const QString name = QStringLiteral("Senscfg.bin");
    const QString path = Path(name);
    // Stays open during the whole loop while other TProject objects open the same folder, so Open
    // as called here must not shut out a second one.
    TProject checker;
    ASSERT_TRUE(checker.Open(IniPath(), true, false, false));
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << (c.linkTo ? c.linkTo : "") << " " << c.folder);
        // The path is free at this point because every round clears it at its end.
        if (c.linkTo)
            QFile::link(Path(QString::fromLatin1(c.linkTo)), path);
        else if (c.folder)
            QDir().mkpath(path);
        else if (c.mode >= 0)
            WriteFileBytes(path, QByteArray("x"));
        // Rows with a link carry mode -1 and are skipped, since chmod would change the link's
        // target.
        if (c.mode >= 0)
            ::chmod(QFile::encodeName(path).constData(), mode_t(c.mode));
        // Asked before the open and with the file in its final state, so both answers are about
        // the same thing.
        const bool expected = checker.IsProjectFileReadOnly(name);
        TProject project;
        // Stays false if Open throws, which lets one comparison below cover the refusal and the
        // success.
        bool opened = false;
        try {
            opened = project.Open(IniPath(), true, false, false);
        } catch (const EProject& error) {
            EXPECT_TRUE(error.Message().startsWith(QStringLiteral("There are read-only configuration files")));
        }
        EXPECT_EQ(opened, !expected);
        refused += expected ? 1 : 0;
        ::chmod(QFile::encodeName(path).constData(), 0755);
        // The chmod above gives write permission back but also follows a link, so after its row
        // readonly.bin is writable. Another row linking to it would have to set mode 0444 again.
        // Removing a link leaves its target in place.
        if (c.folder)
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    // Keeps the loop from passing with nothing refused, which would happen if both checks answered
    // false throughout.
    EXPECT_GE(refused, 2); // the read-only file and the link to it
}

TEST_F(ProjectFolderTest, MissingOrUnreadableProjectFilesFail)
{
    {
        // MakeProject() has not run yet, so there is no project file at the path.
        TProject project;
        try {
            project.Open(IniPath(), true, false, false);
            ADD_FAILURE() << "opened";
        } catch (const EProject& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("File does not exist"));
        }
    }
    MakeProject();
    // A system address that is no integer: shown in a warning by Open itself.
    WriteDetail(QStringLiteral("SystemAddress"), QStringLiteral("twelve"));
    // Answers the warning box.
    TestPrompt().Answer(mrOk);
    const TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
    EXPECT_FALSE(opened.Project);
    // The warning comes from Open itself and not from the command, so ErrorShown stays false
    // although the user has seen a message. The single prompt below shows that no second box
    // follows.
    EXPECT_FALSE(opened.ErrorShown);
    ASSERT_EQ(Questions().size(), 1);
    EXPECT_EQ(Questions()[0], QStringLiteral("'twelve' is not a valid integer value"));
    EXPECT_EQ(TestPrompt().Records()[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(TestPrompt().Records()[0].Buttons, mbOKCancel);
}

TEST_F(ProjectFolderTest, ProjectFileMustBeAFileAndIsCheckedForReadOnlyWhateverPathNamesIt)
{
    MakeProject();
    // The bytes of a good project file, used to build each case and to restore the folder after
    // it.
    const QByteArray ini = ReadFileBytes(IniPath());
    // A folder of its own, so that the linked files lie outside the project folder.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("Outside.ini"));
    // The old entry is removed first so that a link is replaced instead of written through and a
    // read-only file does not block the write. The mode comes last for the same reason.
    const auto put = [](const QString& path, const QByteArray& bytes, mode_t mode) {
        QFile::remove(path);
        WriteFileBytes(path, bytes);
        ::chmod(QFile::encodeName(path).constData(), mode);
    };
    // Missing also stands for a path at which something other than a file is found.
    enum TOutcome
    {
        Opens,
        Missing,
        ReadOnly
    };
    struct Case
    {
        const char* what;
        // Run in the loop and not while the table is built, since the cases change the same files
        // and would undo each other.
        std::function<QString()> make; // answers the path the open is given
        TOutcome outcome;
    };
    const QString other = Path(QStringLiteral("Other.ini"));
    const std::vector<Case> cases = {
        {"Project.ini", [&] { return IniPath(); }, Opens},
        {"read-only Project.ini",
         [&] {
             put(IniPath(), ini, 0444);
             return IniPath();
         },
         ReadOnly},
        {"by a relative path",
         [&] {
             // The current folder is what makes the bare name resolve. The loop puts it back after
             // the open.
             QDir::setCurrent(Folder());
             return QStringLiteral("Project.ini");
         },
         Opens},
        {"read-only, by a relative path",
         [&] {
             put(IniPath(), ini, 0444);
             QDir::setCurrent(Folder());
             return QStringLiteral("Project.ini");
         },
         ReadOnly},
        {"read-only, by a path with a dot",
         [&] {
             put(IniPath(), ini, 0444);
             // Folder() ends in a slash, so this gives "..././Project.ini", another spelling of
             // the same file. A comparison of paths as text would miss it.
             return Folder() + QStringLiteral("./Project.ini");
         },
         ReadOnly},
        {"missing",
         [&] {
             QFile::remove(IniPath());
             return IniPath();
         },
         Missing},
        {"a folder",
         [&] {
             QFile::remove(IniPath());
             // Something exists at the path, yet it is no file, and it is reported like a missing
             // one.
             QDir().mkpath(IniPath());
             return IniPath();
         },
         Missing},
        {"a dangling link",
         [&] {
             QFile::remove(IniPath());
             // Gone.ini is not created, so the link itself exists but leads nowhere.
             QFile::link(Path(QStringLiteral("Gone.ini")), IniPath());
             return IniPath();
         },
         Missing},
        {"a link to a writable file elsewhere",
         [&] {
             // The link's target decides, here and in the next case; that the target lies outside
             // the project folder changes nothing.
             put(outside, ini, 0644);
             QFile::remove(IniPath());
             QFile::link(outside, IniPath());
             return IniPath();
         },
         Opens},
        {"a link to a read-only file elsewhere",
         [&] {
             put(outside, ini, 0444);
             QFile::remove(IniPath());
             QFile::link(outside, IniPath());
             return IniPath();
         },
         ReadOnly},
        {"another name, read-only, no Project.ini",
         [&] {
             // The read-only check goes by the name Project.ini in the folder and not by the path
             // given to the open. This file is read-only and still opens.
             put(other, ini, 0444);
             QFile::remove(IniPath());
             return other;
         },
         Opens},
        {"another name beside a read-only Project.ini",
         [&] {
             // The reverse of the case before: the file being opened is writable, but the
             // read-only Project.ini beside it is enough for a refusal.
             put(other, ini, 0644);
             put(IniPath(), ini, 0444);
             return other;
         },
         ReadOnly},
    };
    // Kept because some cases change the current folder of the whole process.
    const QString cwd = QDir::currentPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = c.make();
        QString failure;
        bool opened = false;
        {
            // The block ends the project before the files it read are removed.
            TProject project;
            try {
                opened = project.Open(path, true, false, false);
            } catch (const EProject& error) {
                failure = error.Message();
            }
        }
        // Put back before the checks, so the change does not reach the next case.
        QDir::setCurrent(cwd);
        switch (c.outcome) {
        case Opens:
            EXPECT_TRUE(opened) << failure.toStdString();
            break;
        case Missing:
            EXPECT_EQ(failure, QStringLiteral("File does not exist"));
            break;
        case ReadOnly:
            EXPECT_TRUE(failure.startsWith(QStringLiteral("There are read-only configuration files")))
                << failure.toStdString();
            break;
        }
        // The folder as made again.
        QDir(IniPath()).removeRecursively();
        // The line above takes away a folder standing at the path and this loop takes the files
        // and links. Since removing a link spares its target, the file outside is listed by its
        // own path.
        for (const QString& path : {IniPath(), other, outside})
            QFile::remove(path);
        // The next case starts from a writable Project.ini with the original content.
        put(IniPath(), ini, 0644);
    }
}

// The check finds the files by their paths in a folder whose name is not
// ASCII as well.
TEST_F(ProjectFolderTest, ReadOnlyFilesAreFoundInAFolderOfAnyName)
{
    // The u with its dots is in Latin-1 but the dash is not, so a path converted to Latin-1 on the
    // way would not lead to this folder.
    const QString folder = Path(QStringLiteral("Pr\u00fcfstand \u2013 S\u00fcd"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString ini = folder + QStringLiteral("/Project.ini");
    // The created project is a temporary that ends with this statement, so the folder is closed
    // again before the opens below.
    ASSERT_TRUE(CreateProjectFolder(ini, QStringLiteral("S\u00fcd")).Project);
    {
        TProject project;
        // Shows that the folder opens under this name before a table in it is made read-only.
        EXPECT_TRUE(project.Open(ini, true, false, false));
    }
    const QString table = folder + QStringLiteral("/Dio.DBF");
    QFile::setPermissions(table, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    TProject project;
    try {
        project.Open(ini, true, false, false);
        ADD_FAILURE() << "opened";
    } catch (const EProject& error) {
        // The folder was given without a slash at its end, while the message names it with one.
        EXPECT_TRUE(error.Message().startsWith(
            QStringLiteral("There are read-only configuration files in the project directory '") + folder +
            QStringLiteral("/'")))
            << error.what();
    }
    QFile::setPermissions(table, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(ProjectFolderTest, BrokenConfigDatFreesTheHalfOpenProject)
{
    MakeProject();
    // The file exists and is writable, so the checks before it pass and the open fails while
    // loading it, when the project is already partly set up.
    WriteFileBytes(Path(QStringLiteral("Config.Dat")), QByteArray("<Other><DB/></Other>"));
    TestPrompt().Answer(mrOk);
    const TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
    EXPECT_FALSE(opened.Project);
    EXPECT_TRUE(opened.ErrorShown);
    ASSERT_EQ(Questions().size(), 1);
    EXPECT_EQ(Questions()[0], QStringLiteral("Error loading project file '") + Path(QStringLiteral("Config.Dat")) +
                                  QStringLiteral("'"));
    // Goes through all tables, since one wrapper left behind would keep its file open.
    for (int i = 0; i < ProjectTableCount; ++i)
        EXPECT_EQ(GetTableWrapper(TProjectTable(i)), nullptr) << i;
    // Nothing stayed locked: the tables open again.
    TDbf units;
    // A direct open of the table file, independent of the project, fails if the failed open still
    // holds it.
    units.SetTableName(Path(QStringLiteral("Units.DBF")));
    EXPECT_NO_THROW(units.Open());
}

TEST_F(ProjectFolderTest, PasswordIsAskedThroughThePrompt)
{
    MakeProject();
    // Written through a temporary object while no project is open, so the open finds the password
    // in the folder.
    TPasswordConfig(Folder()).SetValue(QStringLiteral("s3cret"));
    struct Case
    {
        std::optional<QString> entered;
        bool opens;
        int messages; // the error box of a wrong password
    };
    // The second row differs from the password in case alone and must be refused. An absent text
    // stands for a cancelled password box, which ends the open without a message.
    const Case cases[] = {
        {QStringLiteral("s3cret"), true, 0}, {QStringLiteral("S3CRET"), false, 1}, {std::nullopt, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered.value_or(QStringLiteral("<cancel>")).toStdString());
        TestPrompt().Clear();
        TestPrompt().AnswerText(c.entered);
        // Scripted only for the wrong password; in the other cases an extra answer would be left
        // in the queue.
        if (c.messages)
            TestPrompt().Answer(mrOk);
        const TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
        EXPECT_EQ(opened.Project != nullptr, c.opens);
        // False even after the wrong password: its box is not shown by the command's own error
        // handling.
        EXPECT_FALSE(opened.ErrorShown);
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), c.messages);
        if (c.messages) {
            EXPECT_EQ(TestPrompt().Records().back().Text,
                      QStringLiteral("Incorrect Password. Unable to open Project."));
        }
    }
}

// The security code is read as UserCfg.bin holds it once the password is
// given: a change to the file while the user is asked is seen.
TEST_F(ProjectFolderTest, SecurityCodeIsReadAfterThePasswordIsAsked)
{
    MakeProject();
    TEncryptConfig(Folder()).SetValue(QStringLiteral("before!!"));
    {
        // First the plain case without a password, to show that the value in the file is the one
        // the project gives.
        std::unique_ptr<TProject> project = OpenWith({});
        ASSERT_TRUE(project);
        EXPECT_EQ(project->GetEncryptConfig()->GetValue(), QStringLiteral("before!!"));
    }
    TPasswordConfig(Folder()).SetValue(QStringLiteral("s3cret"));
    // A copy of the current host in which one function is replaced, so everything else behaves as
    // before.
    TProjectHost host = ProjectHost();
    host.VerifyPassword = [this](TPasswordConfig& password) {
        // Changes the code in the file at the very moment the password is asked. A value read
        // earlier would still be "before!!" and fail the last check.
        TEncryptConfig(Folder()).SetValue(QStringLiteral("asked!!!"));
        return password.Verify(QStringLiteral("s3cret"));
    };
    // Has to be a named object that lives past the open; an unnamed one would end with this
    // statement.
    const TScopedInstall installed(ProjectHostSeam(), host);
    const TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
    ASSERT_TRUE(opened.Project);
    EXPECT_EQ(opened.Project->GetEncryptConfig()->GetValue(), QStringLiteral("asked!!!"));
}

TEST_F(ProjectFolderTest, OlderTablesAreUpgradedByPositionAndMissingOnesCreated)
{
    MakeProject();
    // QFile::copy does not replace an existing file, so Units.DBF must go before the old fixture
    // takes its place. The two gateway tables simply stay missing.
    for (const char* name : {"Units.DBF", "Rmts240c.DBF", "Maps240c.DBF"})
        QFile::remove(Path(QString::fromLatin1(name)));
    QFile::copy(FixturePath(QStringLiteral("dbase/UnitsOld.DBF")), Path(QStringLiteral("Units.DBF")));
    // A copy takes over the permissions of its source. If the fixture were read-only, the open
    // would refuse the whole project instead of upgrading the table.
    QFile::setPermissions(Path(QStringLiteral("Units.DBF")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    int oldLive = 0;
    {
        TDataBaseModule module;
        TCustomDB old(module.Dummy_Table, false, Path(QStringLiteral("Units.DBF")));
        // Proves that the fixture really has fewer fields than the current design; without that
        // the upgrade would not be tested. The block closes the table before the project opens it.
        ASSERT_LT(old.Table().FieldCount(), int(TDataBaseModule::UnitsFields().size()));
        oldLive = old.GetLiveCount();
        ASSERT_GT(oldLive, 0);
    }

    std::unique_ptr<TProject> project = OpenWith({});
    ASSERT_TRUE(project);
    ASSERT_NE(UnitsDB(), nullptr);
    EXPECT_EQ(UnitsDB()->Table().FieldCount(), int(TDataBaseModule::UnitsFields().size()));
    // The upgrade must carry over every live row.
    EXPECT_EQ(UnitsDB()->GetLiveCount(), oldLive);
    TUnitsRecord unit;
    ASSERT_TRUE(UnitsDB()->ReadRecord(0, unit));
    EXPECT_EQ(unit.BROADCAST_ADDRESS, 0) << "the new field takes its default";
    EXPECT_TRUE(unit.PARENT_UNIT_ID.isEmpty());
    // Missing gateway tables are created empty instead of being refused.
    EXPECT_EQ(Rmts240cDB()->GetLiveCount(), 0);
    EXPECT_EQ(Maps240cDB()->GetLiveCount(), 0);
    const QStringList files = Files();
    // The two names an upgrade uses while it swaps the tables; neither may remain in the folder.
    EXPECT_FALSE(files.contains(QStringLiteral("NewTable.DBF")));
    EXPECT_FALSE(files.contains(QStringLiteral("OldTable.DBF")));
}

TEST_F(ProjectFolderTest, OlderPulsedInputTableIsUpgradedThroughItsOwnWrapper)
{
    // Declared before the project so that it is destroyed after it, which keeps the registered
    // services in place for as long as the project uses them.
    TServiceScope services;
    RegisterLegacyServices(services);
    MakeProject();
    QFile::remove(Path(QStringLiteral("PulsedIn.DBF")));
    QFile::copy(FixturePath(QStringLiteral("dbase/PulsedInOld.DBF")), Path(QStringLiteral("PulsedIn.DBF")));
    QFile::setPermissions(Path(QStringLiteral("PulsedIn.DBF")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    std::unique_ptr<TProject> project = OpenWith({});
    ASSERT_TRUE(project);
    // The typed lookup gives null for a wrapper of another type, so the check below also tells
    // that the table got its own wrapper.
    auto* pulsed = GetTableWrapperAs<TPulsedInputsDB>(TProjectTable::PulsedIn);
    ASSERT_NE(pulsed, nullptr);
    EXPECT_EQ(pulsed->GetLiveCount(), 3);
    TPulsedInputRow row;
    ASSERT_TRUE(pulsed->FindByUnitAndNumber(QStringLiteral("U1"), QStringLiteral("1"), row));
    EXPECT_EQ(row.DIV10, QStringLiteral("10")) << "a logical divider becomes its number";
    // The second row has the other value of the old flag, so both results of the conversion, "10"
    // and "1", are covered.
    ASSERT_TRUE(pulsed->FindByUnitAndNumber(QStringLiteral("U1"), QStringLiteral("2"), row));
    EXPECT_EQ(row.DIV10, QStringLiteral("1"));
    EXPECT_NE(GetTableWrapperAs<TSensitivitysDB>(TProjectTable::Sensitivity), nullptr);
    EXPECT_NE(GetTableWrapperAs<TSetpointsDB>(TProjectTable::Setpoints), nullptr);
    EXPECT_NE(GetTableWrapperAs<TDigitalInputOutputDB>(TProjectTable::Dio), nullptr);
    EXPECT_NE(GetTableWrapperAs<TPulsedOutputsDB>(TProjectTable::PulsedOut), nullptr);
}

TEST_F(ProjectFolderTest, UnitsTableIsUpgradedOrRefusedAsAWholeOpenOfItSays)
{
    MakeProject();
    const QString units = Path(QStringLiteral("Units.DBF"));
    // The untouched table, used to restore the file and as the base of the damaged copy.
    const QByteArray current = ReadFileBytes(units);
    const std::vector<TDbfFieldDef> design = TDataBaseModule::UnitsFields();
    // A table file with these fields and one unit row.
    const auto tableWith = [&](std::vector<TDbfFieldDef> fields) {
        // The fields are captured by value because the parameter ends when tableWith returns, long
        // before the case runs. The path may be a reference since it lives as long as the test.
        return [fields, &units] {
            QFile::remove(units);
            TDbf table(fields);
            table.SetTableName(units);
            table.CreateTable();
            // CreateTable writes the file and the row is added after opening it. The table object
            // ends with this function and lets the file go.
            table.Open();
            TDbfRecord record = table.NewRecord();
            record.SetText(0, QStringLiteral("U1"));
            record.SetLogical(1, false);
            table.AppendRecord(record);
        };
    };
    std::vector<TDbfFieldDef> shorterName = design;
    // A single changed length is enough to need an upgrade, even though the number of fields is
    // right.
    shorterName[2].Length = 40;
    std::vector<TDbfFieldDef> moreFields = design;
    // An extra field at the end leaves the positions of all known fields as they are, so the table
    // is used as it is.
    moreFields.push_back(TDbfFieldDef::Character(QStringLiteral("EXTRA"), 5));
    std::vector<TDbfFieldDef> fewerFields(design.begin(), design.end() - 2);
    std::vector<TDbfFieldDef> noDeletedFlag = design;
    noDeletedFlag[1] = TDbfFieldDef::Character(QStringLiteral("DELETED"), 1);
    QByteArray countBeyondTheFile = current;
    // In a dBASE header the record count starts at byte 4 with its lowest byte. The header now
    // claims 9 rows that the file does not hold.
    countBeyondTheFile[4] = 9;

    // Kept means that the file is left byte for byte, Upgraded that it is rewritten to the current
    // fields, and Refused that the open fails and the file is left alone.
    enum TOutcome
    {
        Kept,
        Upgraded,
        Refused
    };
    struct Case
    {
        const char* what;
        std::function<void()> make;
        TOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"current", [&] { WriteFileBytes(units, current); }, Kept},
        {"older fixture",
         [&] {
             QFile::remove(units);
             QFile::copy(FixturePath(QStringLiteral("dbase/UnitsOld.DBF")), units);
             QFile::setPermissions(units, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         },
         Upgraded},
        {"a field of another length", tableWith(shorterName), Upgraded},
        {"fewer fields", tableWith(fewerFields), Upgraded},
        {"more fields", tableWith(moreFields), Kept},
        {"no logical DELETED", tableWith(noDeletedFlag), Refused},
        {"count beyond the file", [&] { WriteFileBytes(units, countBeyondTheFile); }, Refused},
        {"not a table", [&] { WriteFileBytes(units, QByteArray(300, 'x')); }, Refused},
        {"missing", [&] { QFile::remove(units); }, Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const bool exists = QFileInfo::exists(units);
        // Taken before the reference open, so a change made by either open would show.
        const QByteArray before = exists ? ReadFileBytes(units) : QByteArray();
        // What a whole open of the file says of it.
        QString refusal;
        int fields = 0;
        int live = 0;
        try {
            // The reference: a plain open of the whole file. Module and wrapper end with the try
            // block, so the file is free when the project opens it.
            TDataBaseModule module;
            TCustomDB whole(module.Dummy_Table, false, units);
            fields = whole.Table().FieldCount();
            live = whole.GetLiveCount();
        } catch (const EDatabaseError& error) {
            refusal = error.Message();
        }
        // Checks the case itself: the plain open must refuse just those files the table marks as
        // Refused.
        ASSERT_EQ(refusal.isEmpty(), c.outcome != Refused) << refusal.toStdString();

        TestPrompt().Clear();
        if (c.outcome == Refused)
            TestPrompt().Answer(mrOk);
        std::unique_ptr<TProject> project = OpenWith({});
        if (c.outcome == Refused) {
            EXPECT_FALSE(project);
            ASSERT_EQ(Questions().size(), 1);
            // The project repeats the text of the plain open word for word.
            EXPECT_EQ(Questions()[0], refusal);
            EXPECT_EQ(exists ? ReadFileBytes(units) : QByteArray(), before);
            EXPECT_EQ(exists, QFileInfo::exists(units));
        } else {
            ASSERT_TRUE(project);
            ASSERT_NE(UnitsDB(), nullptr);
            EXPECT_EQ(UnitsDB()->GetLiveCount(), live);
            if (c.outcome == Kept) {
                // The count of the file and not of the design, so with the extra field it is one
                // more than the design has.
                EXPECT_EQ(UnitsDB()->Table().FieldCount(), fields);
            } else {
                EXPECT_EQ(UnitsDB()->Table().FieldCount(), int(design.size()));
                EXPECT_NE(ReadFileBytes(units), before);
            }
        }
        // Closes the table before the bytes are compared, so that anything written on closing is
        // caught as well.
        project.reset();
        if (c.outcome == Kept) {
            EXPECT_EQ(ReadFileBytes(units), before) << "a table that needs no upgrade is not rewritten";
        }
        EXPECT_FALSE(Files().contains(QStringLiteral("NewTable.DBF")));
        EXPECT_FALSE(Files().contains(QStringLiteral("OldTable.DBF")));
    }

    // A table another opener holds is refused as the whole open refuses it.
    WriteFileBytes(units, current);
    // Stays open to the end of the test, so the reference open and the project's open meet the
    // same obstacle.
    TDbf holder;
    holder.SetTableName(units);
    holder.Open();
    QString refusal;
    try {
        TDataBaseModule module;
        TCustomDB whole(module.Dummy_Table, false, units);
    } catch (const EDatabaseError& error) {
        refusal = error.Message();
    }
    // Makes sure the reference failed because the file is held and not for some other reason.
    ASSERT_TRUE(refusal.contains(QLatin1String("in use"))) << refusal.toStdString();
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk);
    EXPECT_FALSE(OpenWith({}));
    ASSERT_EQ(Questions().size(), 1);
    EXPECT_EQ(Questions()[0], refusal);
}

// Whether another opener holds the file's lock.
bool HeldByAnother(const QString& path)
{
    // Opens a descriptor of its own. A flock lock belongs to the opened file and not to the
    // process, so a table held by this same test program is noticed too.
    QFile file(path);
    // A missing file, a folder or an unreadable file counts as not held.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // LOCK_NB makes the call return at once instead of waiting for the holder. EWOULDBLOCK is the
    // one error that means another opener has the lock; any other failure counts as not held.
    if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    ::flock(file.handle(), LOCK_UN);
    // The lock could be taken, so nobody else had it. It was given back just above, so the test
    // itself does not block a later open.
    return false;
}

TEST_F(ProjectFolderTest, TablesFailInTheirOrderAndNoFileStaysLockedAfterAFailedOpen)
{
    // Units, PulsedIn and the gateway tables are opened ahead of their
    // tables (their headers are looked at first); whatever fails, the open
    // reports the first table that fails, with what a whole open of that
    // file says, writes nothing but the upgrades of the tables checked
    // before it, and leaves no file locked.
    MakeProject();
    const QStringList tables = {"Units.DBF",    "Address.DBF",  "UpdateTi.DBF", "PulsedIn.DBF",
                                "Pulsedou.DBF", "sensitiv.DBF", "Setpoint.DBF", "Dio.DBF",
                                "Mapping.DBF",  "Rmts240c.DBF", "Maps240c.DBF"};
    // Read before the first case, while the project is closed.
    std::map<QString, QByteArray> pristine;
    for (const QString& name : tables)
        pristine[name] = ReadFileBytes(Path(name));
    const auto restore = [&] {
        for (const QString& name : tables) {
            // Clears a folder that a case put in a table's place; on a plain file it does nothing
            // and the write below replaces the content.
            QDir(Path(name)).removeRecursively();
            WriteFileBytes(Path(name), pristine[name]);
        }
    };
    const auto olderPulsedIn = [&] {
        QFile::remove(Path(QStringLiteral("PulsedIn.DBF")));
        QFile::copy(FixturePath(QStringLiteral("dbase/PulsedInOld.DBF")), Path(QStringLiteral("PulsedIn.DBF")));
        QFile::setPermissions(Path(QStringLiteral("PulsedIn.DBF")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    const auto notATable = [&](const char* name) { WriteFileBytes(Path(QString::fromLatin1(name)), "not a table"); };
    const auto remove = [&](const char* name) { QFile::remove(Path(QString::fromLatin1(name))); };
    const auto folder = [&](const char* name) {
        // A folder cannot be made while a file of that name is there.
        remove(name);
        QDir().mkpath(Path(QString::fromLatin1(name)));
    };
    std::vector<TDbfFieldDef> olderRemotes = TDataBaseModule::Rmts240cFields();
    // Without its last field the table looks like one of an earlier design.
    olderRemotes.pop_back();

    struct Case
    {
        const char* what;
        std::function<void()> make;
        const char* refused;            // the table whose whole open the refusal repeats; none: opens
        // The default lets most rows leave it out, and then every table file must be unchanged
        // after a refusal.
        const char* upgraded = nullptr; // a table upgraded before the refusal
    };
    // Two rows fix the order of the checks. With Units missing, the older PulsedIn must not be
    // upgraded, because Units is reported first. With Address broken, PulsedIn is upgraded before
    // the refusal, because it is checked ahead of Address.
    const std::vector<Case> cases = {
        {"as made", [] {}, nullptr},
        {"Units missing, PulsedIn older",
         [&] {
             remove("Units.DBF");
             olderPulsedIn();
         },
         "Units.DBF"},
        {"PulsedIn not a table", [&] { notATable("PulsedIn.DBF"); }, "PulsedIn.DBF"},
        {"PulsedIn older, Address not a table",
         [&] {
             olderPulsedIn();
             notATable("Address.DBF");
         },
         "Address.DBF", "PulsedIn.DBF"},
        {"Mapping missing", [&] { remove("Mapping.DBF"); }, "Mapping.DBF"},
        {"gateway tables missing",
         [&] {
             remove("Rmts240c.DBF");
             remove("Maps240c.DBF");
         },
         nullptr},
        {"older gateway remotes",
         [&] {
             // The table object ends with this function, so the new file is closed before the
             // project opens it.
             remove("Rmts240c.DBF");
             TDbf older(olderRemotes);
             older.SetTableName(Path(QStringLiteral("Rmts240c.DBF")));
             older.CreateTable();
         },
         nullptr},
        {"gateway remotes not a table", [&] { notATable("Rmts240c.DBF"); }, "Rmts240c.DBF"},
        {"gateway remotes a folder", [&] { folder("Rmts240c.DBF"); }, "Rmts240c.DBF"},
        {"image mappings not a table", [&] { notATable("Maps240c.DBF"); }, "Maps240c.DBF"},
        {"image mappings a folder", [&] { folder("Maps240c.DBF"); }, "Maps240c.DBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        c.make();
        std::map<QString, QByteArray> before;
        // isFile() leaves out tables a case has removed or replaced by a folder, which have no
        // bytes to compare.
        for (const QString& name : tables)
            if (QFileInfo(Path(name)).isFile())
                before[name] = ReadFileBytes(Path(name));
        QString refusal;
        if (c.refused) {
            try {
                // The wrapper and its module end with the try block, so this reference open does
                // not hold the file during the real one.
                TDataBaseModule module;
                TCustomDB whole(module.Dummy_Table, false, Path(QString::fromLatin1(c.refused)));
            } catch (const EDatabaseError& error) {
                refusal = error.Message();
            }
            // A case that names a refused table must really fail in the plain open, or the
            // comparison below would mean nothing.
            ASSERT_FALSE(refusal.isEmpty());
        }

        TestPrompt().Clear();
        if (c.refused)
            TestPrompt().Answer(mrOk);
        std::unique_ptr<TProject> project = OpenWith({});
        if (c.refused) {
            EXPECT_FALSE(project);
            ASSERT_EQ(Questions().size(), 1);
            EXPECT_EQ(Questions()[0], refusal);
            // Every file is compared and not just the broken one, so an upgrade done too early
            // shows. In the case of the broken Address only PulsedIn.DBF may differ.
            for (const auto& [name, bytes] : before) {
                if (c.upgraded && name == QLatin1String(c.upgraded))
                    EXPECT_NE(ReadFileBytes(Path(name)), bytes) << name.toStdString();
                else
                    EXPECT_EQ(ReadFileBytes(Path(name)), bytes) << name.toStdString();
            }
        } else {
            ASSERT_TRUE(project);
            for (const TProjectTable table :
                 {TProjectTable::Units, TProjectTable::PulsedIn, TProjectTable::Rmts240c, TProjectTable::Maps240c})
                EXPECT_NE(GetTableWrapper(table), nullptr);
            // Covers the created table and the upgraded one: both must end up with the current
            // number of fields.
            EXPECT_EQ(Rmts240cDB()->Table().FieldCount(), int(TDataBaseModule::Rmts240cFields().size()));
            // Also shows that HeldByAnother can notice a lock, without which its false answers
            // after closing would prove little.
            for (const QString& name : tables)
                EXPECT_TRUE(HeldByAnother(Path(name))) << name.toStdString() << " is held while open";
        }
        // Does nothing after a refusal, where the pointer is already null.
        project.reset();
        for (const QString& name : tables)
            EXPECT_FALSE(HeldByAnother(Path(name))) << name.toStdString();
        EXPECT_FALSE(Files().contains(QStringLiteral("NewTable.DBF")));
        EXPECT_FALSE(Files().contains(QStringLiteral("OldTable.DBF")));
    }
}

TEST_F(ProjectFolderTest, UpgradeInterruptedAfterTheRenameAsideStillOpens)
{
    MakeProject();
    // The state a crash leaves between the two renames: the old table put
    // aside, the new one not yet in its place.
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("Units.DBF"))));
    QFile::copy(FixturePath(QStringLiteral("dbase/UnitsOld.DBF")), Path(QStringLiteral("OldTable.DBF")));
    QFile::setPermissions(Path(QStringLiteral("OldTable.DBF")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        TDataBaseModule module;
        // Creates an empty table with the current fields. The block closes it, so it is left
        // behind like the file of an upgrade that stopped.
        TUnitsDB half(module.Units_Table, true, Path(QStringLiteral("NewTable.DBF")));
    }

    std::unique_ptr<TProject> project = OpenWith({});
    ASSERT_TRUE(project);
    // Old rows in a table with the current number of fields mean that the old file was put back
    // and upgraded again, and that the empty new one was not taken.
    EXPECT_GT(UnitsDB()->GetLiveCount(), 0) << "the old rows are back";
    EXPECT_EQ(UnitsDB()->Table().FieldCount(), int(TDataBaseModule::UnitsFields().size()));
    EXPECT_FALSE(Files().contains(QStringLiteral("OldTable.DBF")));
    EXPECT_FALSE(Files().contains(QStringLiteral("NewTable.DBF")));
    // Closes the project before a leftover is put into its folder again.
    project.reset();

    // A swap that finished but for removing the old file: the stale copy goes.
    QFile::copy(FixturePath(QStringLiteral("dbase/UnitsOld.DBF")), Path(QStringLiteral("OldTable.DBF")));
    QFile::setPermissions(Path(QStringLiteral("OldTable.DBF")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // This time Units.DBF is in its place, so OldTable.DBF must be dropped and not put back over
    // it.
    project = OpenWith({});
    ASSERT_TRUE(project);
    EXPECT_FALSE(Files().contains(QStringLiteral("OldTable.DBF")));
}

TEST_F(ProjectFolderTest, OpeningRemovesTheTemporariesOfSavesThatNeverFinished)
{
    MakeProject();
    const QByteArray configDat = ReadFileBytes(Path(QStringLiteral("Config.Dat")));
    // No process has this number (beyond any system's limit), this one runs.
    const QString gone = QStringLiteral("99999999");
    // The number of the test program itself, which is certain to be running during the open.
    const QString running = QString::number(QCoreApplication::applicationPid());
    // The form is a dot, the file's name, a process number, a dash, eight lower-case hexadecimal
    // digits and ".tmp". In the last row process 1 is running on any such system, so the age of
    // the file has to decide there.
    const QStringList stale = {
        QStringLiteral(".Config.Dat.") + gone + QStringLiteral("-0123abcd.tmp"),
        QStringLiteral(".UserCfg.bin.") + gone + QStringLiteral("-ffffffff.tmp"),
        QStringLiteral(".Project.ini.1-89abcdef.tmp"), // older than the system's start
    };
    // After the first row, whose process still runs, each name misses the form in some part: no
    // leading dot, no process number, upper-case digits or something after ".tmp".
    const QStringList kept = {
        QStringLiteral(".Config.Dat.") + running + QStringLiteral("-0123abcd.tmp"), // a save under way
        QStringLiteral("UserCfg.bin.AbC123"),
        QStringLiteral(".Config.Dat.tmp"),
        QStringLiteral("Config.Dat.") + gone + QStringLiteral("-0123abcd.tmp"),
        QStringLiteral(".Config.Dat.") + gone + QStringLiteral("-0123ABCD.tmp"),
        QStringLiteral(".Config.Dat.") + gone + QStringLiteral("-0123abcd.tmp.bak"),
        QStringLiteral("notes.txt"),
    };
    for (const QString& name : stale + kept)
        WriteFileBytes(Path(name), "<Vexcon");
    // The row with process 1. Its time is set after writing, because writing would make the file
    // new again.
    QFile old(Path(stale.last()));
    // setFileTime works on an open file only, hence the open before it.
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    old.close();
    // A folder named like a temporary is no file of ours.
    const QString folder = QStringLiteral(".Units.DBF.") + gone + QStringLiteral("-0123abcd.tmp");
    // Its name fits the form and its process is gone, so only its being a folder can save it.
    ASSERT_TRUE(QDir(Folder()).mkdir(folder));

    std::unique_ptr<TProject> project = OpenWith({});
    ASSERT_TRUE(project);
    // Names that begin with a dot are hidden and would be left out of the list without
    // QDir::Hidden.
    const QStringList files = QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : stale)
        EXPECT_FALSE(files.contains(name)) << name.toStdString();
    for (const QString& name : kept + QStringList{folder})
        EXPECT_TRUE(files.contains(name)) << name.toStdString();
    // The real file must be untouched even though the removed temporaries carry its name.
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("Config.Dat"))), configDat);
}

TEST_F(ProjectFolderTest, PackDropsDeadRowsAndLeavesEveryTableOpen)
{
    MakeProject();
    std::unique_ptr<TProject> project = OpenWith({});
    ASSERT_TRUE(project);
    // Writes the six rows 99A0 to 99A5.
    for (int i = 0; i < 6; ++i)
        AddressDB()->WriteRecord({QStringLiteral("99A%1").arg(i), QStringLiteral("99U1"), QString::number(i)});
    AddressDB()->DeleteByID(QStringLiteral("99A1"));
    AddressDB()->DeleteByID(QStringLiteral("99A4"));
    // Deleting only marks the rows, so all six are still in the file until it is packed.
    ASSERT_EQ(AddressDB()->Table().RecordCount(), 6);

    // Answers the message that reports the end of the packing.
    TestPrompt().Answer(mrOk);
    EXPECT_TRUE(project->PackAllTables());
    EXPECT_EQ(Questions(), QStringList{QStringLiteral("Database Pack complete.")});
    // Packing has to close each table to replace its file, so every wrapper must be there again
    // afterwards.
    for (int i = 0; i < ProjectTableCount; ++i)
        EXPECT_NE(GetTableWrapper(TProjectTable(i)), nullptr) << i;
    // Six rows less the two deleted ones.
    EXPECT_EQ(AddressDB()->Table().RecordCount(), 4);
    TAddressRecord row;
    // Rows 99A0, 99A2, 99A3 and 99A5 remain in their old order, so index 3 is 99A5. Before the
    // packing it was 99A3.
    ASSERT_TRUE(AddressDB()->ReadRecord(3, row));
    EXPECT_EQ(row.ID, QStringLiteral("99A5"));
    EXPECT_FALSE(Files().contains(QStringLiteral("OldTable.DBF")));
    EXPECT_FALSE(Files().contains(QStringLiteral("NewTable.DBF")));
}

TEST_F(ProjectFolderTest, FailedPackReportsAndReopensTheTable)
{
    MakeProject();
    std::unique_ptr<TProject> project = OpenWith({});
    ASSERT_TRUE(project);
    // A row to look for after the failure, to show that the reopened table still has its content.
    MappingsDB()->WriteRecord({QStringLiteral("99M1"), QStringLiteral("M1"), QStringLiteral("IO"),
                               QStringLiteral("99U1"), QStringLiteral("DIN1"), false, QStringLiteral("#5"),
                               QStringLiteral("DOT1"), QString(), QString(), QString(), QString(), QString()});
    // Something in the way of the rename-aside: the first table's packing
    // fails after its wrapper was freed.
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("OldTable.DBF")));
    TestPrompt().Answer(mrOk);
    // The result is true although the packing failed. Here the failure is told by the message
    // alone.
    EXPECT_TRUE(project->PackAllTables());
    // One message in all, so the note of a completed pack does not follow the error.
    ASSERT_EQ(Questions().size(), 1);
    EXPECT_TRUE(Questions()[0].contains(QStringLiteral("interrupted table upgrade"))) << Questions()[0].toStdString();
    for (int i = 0; i < ProjectTableCount; ++i)
        EXPECT_NE(GetTableWrapper(TProjectTable(i)), nullptr) << i;
    TMappingsRecord mapping;
    EXPECT_TRUE(MappingsDB()->ReadRecord(0, mapping));
    EXPECT_EQ(mapping.ID, QStringLiteral("99M1"));
}

TEST_F(ProjectFolderTest, SettingsKeepTheirValueAndReportAFailedWrite)
{
    MakeProject();
    std::unique_ptr<TProject> project = OpenWith({});
    ASSERT_TRUE(project);

    // The same name changes nothing.
    ASSERT_TRUE(project->GetBackedUp());
    project->SetName(QStringLiteral("Pump Station"));
    EXPECT_TRUE(project->GetBackedUp());

    project->SetName(QStringLiteral("North"));
    project->SetBackupDir(QStringLiteral("d:\\Backups\\North"));
    project->SetSystemAddress(77);
    // Real changes clear the flag, and the reads below show that the values are in the file at
    // once, without a separate save.
    EXPECT_FALSE(project->GetBackedUp());
    EXPECT_EQ(ReadDetail(QStringLiteral("NAME")), QStringLiteral("North"));
    EXPECT_EQ(ReadDetail(QStringLiteral("BACKUP_DIR")), QStringLiteral("d:\\Backups\\North"));
    EXPECT_EQ(ReadDetail(QStringLiteral("SystemAddress")), QStringLiteral("77"));

    // Project.ini cannot be written: a folder stands in its place. Each
    // setting is reported and keeps its old value; nothing changed, so the
    // project stays backed up.
    project->SetBackedUp(true);
    const QString ini = IniPath();
    ASSERT_TRUE(QFile::rename(ini, Path(QStringLiteral("Project.bak"))));
    // The inner folder makes Project.ini a folder with content, so it can be neither written as a
    // file nor removed like an empty folder.
    ASSERT_TRUE(QDir(Folder()).mkpath(QStringLiteral("Project.ini/x")));
    // One answer for the error box of each of the three settings below.
    for (int i = 0; i < 3; ++i)
        TestPrompt().Answer(mrOk);
    project->SetName(QStringLiteral("South"));
    project->SetBackupDir(QStringLiteral("e:\\"));
    project->SetSystemAddress(78);
    // The values from before the failed writes, so the project in memory still agrees with the
    // file that was put aside.
    EXPECT_EQ(project->GetName(), QStringLiteral("North"));
    EXPECT_EQ(project->GetBackupDir(), QStringLiteral("d:\\Backups\\North"));
    EXPECT_EQ(project->GetSystemAddress(), 77);
    EXPECT_TRUE(project->GetBackedUp());
    // An ASSERT, because the three texts are indexed below in the order of the calls.
    ASSERT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 3);
    // Each named as the project page captions it.
    EXPECT_TRUE(Questions()[0].startsWith(QStringLiteral("The project setting Project Name could not be saved.\r\n")))
        << Questions()[0].toStdString();
    EXPECT_TRUE(
        Questions()[1].startsWith(QStringLiteral("The project setting Default Backup Folder could not be saved.\r\n")))
        << Questions()[1].toStdString();
    EXPECT_TRUE(Questions()[2].startsWith(QStringLiteral("The project setting System Address could not be saved.\r\n")))
        << Questions()[2].toStdString();
}

TEST_F(ProjectFolderTest, StampRecordsTheProgramThatOpenedTheProject)
{
    MakeProject();
    ProgramVersion = QStringLiteral("2.4.1.7");
    std::unique_ptr<TProject> project = OpenWith({mrOk, mrNo});
    ASSERT_TRUE(project);
    // Opening alone does not write the version, so the stamp is a step of its own.
    project->StampProjectFile();
    EXPECT_EQ(ReadDetail(QStringLiteral("VERSION")), QStringLiteral("2.4.1"));
    EXPECT_EQ(ReadDetail(QStringLiteral("BUILD")), QStringLiteral("7"));
    EXPECT_EQ(ReadDetail(QStringLiteral("APPLICATION_NAME")), QStringLiteral("Tarvix Configuration Utility"));
    EXPECT_TRUE(ReadDetail(QStringLiteral("LAST_OPENED")).contains(QString::number(QDate::currentDate().year())));
    EXPECT_EQ(project->GetStampTitle(), QStringLiteral("Wireless I/O Configuration"));
    EXPECT_EQ(project->GetStampBrand(), QStringLiteral("Kavro"));
    EXPECT_EQ(project->GetApplicationName(), QStringLiteral("Tarvix Configuration Utility"));
    // The stamp changes the project file, so the last backup no longer matches it.
    EXPECT_FALSE(project->GetBackedUp());

    // Reopened by that program: no question.
    project.reset();
    TestPrompt().Clear();
    // No answers are scripted: the stamped version now equals the program's, so neither question
    // may return.
    EXPECT_TRUE(OpenWith({}));
}

TEST_F(ProjectFolderTest, NewProjectInAFolderThatCannotHoldItIsReported)
{
    TestPrompt().Answer(mrOk);
    const TProjectCommandResult created =
        CreateProjectFolder(Path(QStringLiteral("missing/Project.ini")), QStringLiteral("X"));
    EXPECT_FALSE(created.Project);
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
    // The failed creation leaves no table open.
    EXPECT_EQ(UnitsDB(), nullptr);
}

TEST_F(ProjectFolderTest, SerialLinkTakesTheSelectedPortAt9600Baud)
{
    // Links can be made only while this object exists; the next test shows the refusal without it.
    TCommsModuleLinks commsLinks;
    TProject project;
    std::unique_ptr<IModuleLink> link;
    TestPrompt().Answer(mrOk);
    // No port has been selected yet, so the call fails with a message and leaves the link empty.
    EXPECT_FALSE(project.CreateSerialLink(link));
    EXPECT_FALSE(link);
    EXPECT_EQ(Questions(), QStringList{QStringLiteral("The Specified Com Port was unable to be opened.")});

    CommPort = 3;
    ASSERT_TRUE(project.CreateSerialLink(link));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->GetCommPort(), 3);
    // The interface does not show the line settings, so the test goes to the concrete class for
    // them.
    const auto* serial = dynamic_cast<const TVVCommModuleLink*>(link.get());
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->Comm().GetCommPort(), 3);
    // Rate and data bits are compared as list indexes and not as values: index 3 is the 9600 baud
    // of the test's name.
    EXPECT_EQ(serial->Comm().GetBaudIndex(), 3);
    EXPECT_EQ(serial->Comm().GetDataBitsIndex(), 4);
    EXPECT_EQ(serial->Comm().GetParity(), 0);
    EXPECT_EQ(serial->Comm().GetStopBits(), 0);
    // The link comes configured but closed; opening it is left to the caller.
    EXPECT_FALSE(link->IsOpen());
}

TEST_F(ProjectFolderTest, SerialLinkIsRefusedBeyondThePortRangeOrWithoutCommunications)
{
    struct TCase
    {
        const char* What;
        int Port;
        bool Comms;
    } cases[] = {
        {"port beyond 65535", 65536, true},
        {"no link maker installed", 3, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // An optional, so that the object exists only in the rows that ask for it and ends with
        // each round.
        std::optional<TCommsModuleLinks> commsLinks;
        if (c.Comms)
            commsLinks.emplace();
        CommPort = c.Port;
        TestPrompt().Clear();
        TestPrompt().Answer(mrOk);
        TProject project;
        std::unique_ptr<IModuleLink> link;
        EXPECT_FALSE(project.CreateSerialLink(link));
        EXPECT_FALSE(link);
        EXPECT_EQ(Questions(), QStringList{QStringLiteral("The Specified Com Port was unable to be opened.")});
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
    }
}

TEST_F(ProjectFolderTest, ParentFolderIsTheFolderThatHoldsTheProject)
{
    MakeProject();
    std::unique_ptr<TProject> project = OpenWith({});
    ASSERT_TRUE(project);
    // Folder() ends in a slash, so the two dots lead to its parent. canonicalFilePath() resolves
    // them, and any links, and returns no slash at the end, which is why one is added.
    EXPECT_EQ(project->GetParentFolder(),
              QFileInfo(Folder() + QStringLiteral("..")).canonicalFilePath() + QLatin1Char('/'));
}

} // namespace
