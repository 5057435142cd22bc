// What the program keeps in files it does not own the form of: names the
// project's tables and project file cannot hold are refused or limited at
// the edit, so that what a field shows is what the project holds; a damaged
// settings file ends the program with a message naming it, and a unit type
// whose settings stop short makes no points (and no rows) of the keys it
// never read.
#include "FixtureProjects.h"
#include "R720WindowSupport.h"

#include "app/TarvixProgram.h"
#include "app/dialogs/NewProjectForm.h"
#include "app/dialogs/PasswordForm.h"
#include "app/pages/NodeKinds.h"
#include "app/pages/PageHost.h"
#include "app/pages/ProjectPage.h"
#include "app/pages/UnitPage.h"
#include "common/ScriptedModal.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/settings/IniFile.h"
#include "platform/dbase/Dbf.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>

namespace tarvix::test {
namespace {

QByteArray ShippedSettings()
{
    return ReadFileBytes(TestBinDir() + QStringLiteral("/Tarvix.cpf"));
}

// The NAME of every row of the Units table, in table order.
QStringList StoredUnitNames(const QString& folder)
{
    TDbf table;
    table.SetTableName(folder + QStringLiteral("/Units.DBF"));
    table.Open();
    QStringList names;
    for (int record = 0; record < table.RecordCount(); ++record)
        names << table.Text(record, 2);
    table.Close();
    return names;
}

class StoredTexts : public TProjectCopyTest
{
protected:
    TProjectPage* ShowProjectPage()
    {
        if (!Click(QString()))
            return nullptr;
        return qobject_cast<TProjectPage*>(Window->Pages->MadePageOfKind(NodeKinds::Project));
    }
    TUnitPage* ShowUnitPage(const QString& name)
    {
        if (!Click(QStringLiteral("Units/") + name))
            return nullptr;
        return qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    }
    // The text put into the edit at once, as a paste does.
    static void Paste(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        edit->insert(text);
    }
};

// Project name, default backup folder and a legacy unit name with letters
// the files lack: one message naming them, the field back to what the
// project holds, no file of the project changed; and after a reopen the
// fields show the same.
TEST_F(StoredTexts, NamesWithLettersTheFilesLackAreRefusedAndNothingStoredChanges)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    TProjectPage* project = ShowProjectPage();
    ASSERT_NE(project, nullptr);
    const QString projectName = project->ProjectName_Edit->text();
    const QString backupFolder = project->Edit_BackupPath->text();
    const QMap<QString, QByteArray> before = FolderFiles();

    struct TCase
    {
        QString Field;
        QString Typed;
        QString Refused; // the letters the message names
    };
    const TCase cases[] = {
        {QStringLiteral("ProjectName_Edit"), QStringLiteral("Север Süd"), QStringLiteral("Севр")},
        {QStringLiteral("Edit_BackupPath"), QStringLiteral("/home/plant/Резерв"), QStringLiteral("Резрв")},
        {QStringLiteral("UnitName_Edit"), QStringLiteral("Насос Süd"), QStringLiteral("Насо")},
        {QStringLiteral("UnitName_Edit"), QStringLiteral("Pump \U0001F4A7"), QStringLiteral("\U0001F4A7")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        QWidget* page = c.Field == QLatin1String("UnitName_Edit")
                            ? static_cast<QWidget*>(ShowUnitPage(QStringLiteral("Well Pump")))
                            : static_cast<QWidget*>(ShowProjectPage());
        ASSERT_NE(page, nullptr);
        auto* edit = page->findChild<QLineEdit*>(c.Field);
        ASSERT_NE(edit, nullptr);
        const QString shown = edit->text();
        TestPrompt().Clear();
        Paste(edit, c.Typed);
        ASSERT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(TestPrompt().Texts().constFirst().contains(u'"' + c.Refused + u'"'))
            << TestPrompt().Texts().constFirst().toStdString();
        EXPECT_EQ(edit->text(), shown);
    }
    EXPECT_EQ(ChangedFiles(before, FolderFiles()), QStringList());
    EXPECT_EQ(Named(QStringLiteral("Well Pump"))->GetUnitName(), QStringLiteral("Well Pump"));

    ASSERT_NO_FATAL_FAILURE(Reopen());
    project = ShowProjectPage();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->ProjectName_Edit->text(), projectName);
    EXPECT_EQ(project->Edit_BackupPath->text(), backupFolder);
    EXPECT_NE(Named(QStringLiteral("Well Pump")), nullptr);
}

// A project name and a default backup folder with quotes or blanks around
// them (which the project file's reader would take off a plain value) show
// the same, and are the project's, after the project is opened again.
TEST_F(StoredTexts, ProjectTextsWithQuotesAndBlanksComeBackAsTyped)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    const struct
    {
        QString Name;
        QString BackupFolder;
    } cases[] = {
        {QStringLiteral("'North' 'South'"), QStringLiteral("\"/srv/backup\"")},
        {QStringLiteral("  North "), QStringLiteral(" /srv/backup ")},
        {QStringLiteral("\"Süd\" Wells"), QStringLiteral("'/srv/backup'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        TProjectPage* page = ShowProjectPage();
        ASSERT_NE(page, nullptr);
        TestPrompt().Clear();
        Paste(page->ProjectName_Edit, c.Name);
        Paste(page->Edit_BackupPath, c.BackupFolder);
        EXPECT_EQ(TestPrompt().Records().size(), 0u) << TestPrompt().Texts().join(u'\n').toStdString();

        ASSERT_NO_FATAL_FAILURE(Reopen());
        page = ShowProjectPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ProjectName_Edit->text(), c.Name);
        EXPECT_EQ(page->Edit_BackupPath->text(), c.BackupFolder);
        EXPECT_EQ(Window->Session->Project()->GetName(), c.Name);
        EXPECT_EQ(Window->Session->Project()->GetBackupDir(), c.BackupFolder);
        EXPECT_EQ(NodeAt(QString())->GetText(), c.Name);
    }
}

// A project password with letters beyond ASCII ("€", "–", "Ω"), set from the
// project page, is kept as typed: the reopened project asks for it and opens
// with that text only, not with the "?" a byte-per-letter form makes of it.
TEST_F(StoredTexts, AProjectPasswordIsKeptAsTyped)
{
    TPasswordConfig::SetHashIterations(1000);
    const auto restore =
        qScopeGuard([] { TPasswordConfig::SetHashIterations(TPasswordConfig::DefaultHashIterations); });
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    const QString password = QStringLiteral("Grüße – 5 € Ω");
    TProjectPage* page = ShowProjectPage();
    ASSERT_NE(page, nullptr);
    {
        TScriptedModal modal;
        modal.Expect<TPasswordForm>([&](TPasswordForm& form) {
            form.EnableSecurity_CheckBox->setChecked(true);
            Paste(form.SecurityCode_MaskEdit, password);
            Paste(form.SecurityConfirm_MaskEdit, password);
            TestPrompt().Clear();
            form.SecuritySave_SpeedButton->click();
            EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("New Password is active.")});
            form.OK_BitBtn->click();
        });
        page->BitBtn1->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }

    Window->Projects->CloseProject();
    ASSERT_FALSE(ProgramValues().ProjectOpen);
    for (const QString& typed : {QStringLiteral("Grüße ? 5 ? ?"), password}) {
        SCOPED_TRACE(typed.toStdString());
        TestPrompt().Clear();
        TScriptedModal modal;
        modal.Expect<TNewProject_Form>([&](TNewProject_Form& form) {
            TestPrompt().AnswerText(Folder);
            form.Location_BitBtn->click();
            form.OK_BitBtn->click();
        });
        modal.Expect<TPasswordForm>([&](TPasswordForm& form) {
            Paste(form.SecurityConfirm_MaskEdit, typed);
            form.OK_BitBtn->click();
        });
        Window->OpenProject_Menu->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_EQ(ProgramValues().ProjectOpen, typed == password) << TestPrompt().Texts().join(u'\n').toStdString();
    }
}

// Western European letters are kept; a legacy unit name is held to the
// table's 50 characters as it is typed or pasted, and the name shown is the
// name stored and opened again.
TEST_F(StoredTexts, ALegacyUnitNameIsHeldToWhatItsTableKeeps)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    TUnitPage* page = ShowUnitPage(QStringLiteral("Well Pump"));
    ASSERT_NE(page, nullptr);
    const QString longName = QStringLiteral("Süd Brunnenpumpe ") + QString(60, u'x');
    TestPrompt().Clear();
    Paste(page->UnitName_Edit, longName);
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 0) << TestPrompt().Texts().join(u'\n').toStdString();
    const QString shown = page->UnitName_Edit->text();
    EXPECT_EQ(shown, longName.left(50));
    EXPECT_EQ(page->Unit_Label->text(), shown);
    ASSERT_NE(Named(shown), nullptr);

    Window->Projects->CloseProject();
    const QStringList stored = StoredUnitNames(Folder);
    EXPECT_TRUE(stored.contains(shown)) << stored.join(u'|').toStdString();
    OpenProjectThroughWindow(*Window, Folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    page = ShowUnitPage(shown);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->UnitName_Edit->text(), shown);
}

// New Project with a name the project file cannot hold: refused with the
// message before any folder is made.
TEST_F(StoredTexts, ANewProjectNamedWithLettersTheFileLacksIsRefused)
{
    const QString base = Scratch.filePath(QStringLiteral("projects"));
    ASSERT_TRUE(QDir().mkpath(base));
    TScriptedModal modal;
    modal.Expect<TNewProject_Form>([&](TNewProject_Form& form) {
        TestPrompt().AnswerText(base);
        form.Location_BitBtn->click();
        form.ProjectName_Edit->insert(QStringLiteral("Север"));
        TestPrompt().Clear();
        form.OK_BitBtn->click();
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
        EXPECT_TRUE(TestPrompt().Texts().join(u'\n').contains(QStringLiteral("\"Севр\"")))
            << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(form.isVisible());
        form.Cancel_BitBtn->click();
    });
    Window->NewProject_Menu->trigger();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_TRUE(QDir(base).isEmpty());
    EXPECT_FALSE(ProgramValues().ProjectOpen);
}

// 720R-MT mapping names keep the Western European letters the project's
// other files keep ("–", "€" among them) through a reopen; a name with
// letters its file lacks is refused in the dialog, which stays open, and
// nothing is stored.
using StoredMappingNames = TLegacyWith720RMRTest;

TEST_F(StoredMappingNames, AMappingNameIsStoredAsTypedOrRefused)
{
    const QString name = QStringLiteral("Süd – Ventil 5 € ‰");
    ASSERT_NO_FATAL_FAILURE(
        Run720RMTDialog(Bank, name, {QStringLiteral("Digital Input 1")}, QStringLiteral("Digital Output 1")));
    ASSERT_EQ(Image()->GetCount(), 1);
    EXPECT_EQ(Image()->Entry(0)->GetName(), name);
    EXPECT_TRUE(TestPrompt().Records().empty()) << TestPrompt().Texts().join(u'\n').toStdString();

    TFrame_720RMTMappingsTable* table = ShowMappings();
    ASSERT_NE(table, nullptr);
    const QMap<QString, QByteArray> before = FolderFiles();
    TScriptedModal modal;
    modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
        ASSERT_TRUE(form.AddAvailableInput(
            form.ListView_OrigIO->findItems(QStringLiteral("Digital Input 2"), Qt::MatchExactly).value(0)));
        form.SelectDestinationUnit(Named(Bank));
        TRowListModel* rows = form.DestIOModel();
        int row = rows->Count() - 1;
        while (row >= 0 && rows->Caption(row) != QLatin1String("Digital Output 2"))
            --row;
        ASSERT_GE(row, 0);
        rows->SelectAndShow(row);
        form.Edit_MappingName->setText(QStringLiteral("Насос 2"));
        TestPrompt().Clear();
        form.OK_BitBtn->click();
        ASSERT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(TestPrompt().Texts().constFirst().startsWith(QStringLiteral("A mapping name cannot hold")))
            << TestPrompt().Texts().constFirst().toStdString();
        EXPECT_TRUE(TestPrompt().Texts().constFirst().contains(QStringLiteral("\"Насо\"")))
            << TestPrompt().Texts().constFirst().toStdString();
        EXPECT_TRUE(form.isVisible());
        form.Cancel_BitBtn->click();
    });
    table->BitBtn_New->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(Image()->GetCount(), 1);
    EXPECT_EQ(ChangedFiles(before), QStringList());

    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_NE(Image(), nullptr);
    ASSERT_EQ(Image()->GetCount(), 1);
    EXPECT_EQ(Image()->Entry(0)->GetName(), name);
    table = ShowMappings();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Model()->Count(), 1);
    EXPECT_EQ(table->Model()->SubItem(0, 0), name);
}

// A settings file cut short or overwritten: the program does not start; its
// one message names the file and what shows it damaged.
using DamagedSettings = TProgramTest;

TEST_F(DamagedSettings, TheProgramEndsWithAMessageNamingTheFileAndTheDamage)
{
    const QByteArray shipped = ShippedSettings();
    const qsizetype pin = shipped.indexOf("Num_Pin=", shipped.indexOf("[2403]"));
    const qsizetype section = shipped.indexOf("\n[730K]");
    ASSERT_GT(pin, 0);
    ASSERT_GT(section, 0);
    QByteArray random(4000, 0);
    QRandomGenerator generator(145);
    for (char& byte : random)
        byte = char(generator.bounded(256));
    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
        QString Damage;
    };
    const TCase cases[] = {
        {"cut in a line", shipped.left(pin + 5), QStringLiteral("is no section, setting or comment (\"Num_P\")")},
        {"cut before a unit type's section", shipped.left(section + 1),
         QStringLiteral("the section [730K] that [Unit_Types] names for 360-K2 is missing")},
        {"random bytes", random, QStringLiteral(" is no section, setting or comment (\"")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TestPrompt().Clear();
        FreeConfigDB(); // each case is a program started anew
        WriteFileBytes(SettingsPath(), c.Bytes);
        TTarvixProgram program;
        EXPECT_FALSE(program.Start());
        EXPECT_EQ(program.ExitCode(), 1);
        ASSERT_EQ(TestPrompt().Records().size(), 1u) << TestPrompt().Texts().join(u'\n').toStdString();
        const TPromptRecord& record = TestPrompt().Records()[0];
        EXPECT_EQ(record.Type, TMsgDlgType::mtError);
        EXPECT_TRUE(record.Text.contains(QStringLiteral("The settings file '") + SettingsPath() +
                                         QStringLiteral("' is damaged: ")))
            << record.Text.toStdString();
        EXPECT_TRUE(record.Text.contains(c.Damage)) << record.Text.toStdString();
        EXPECT_TRUE(record.Text.endsWith(QStringLiteral("Closing application"))) << record.Text.toStdString();
    }
}

// Unit types whose settings stop before their supply inputs (the key before
// them renamed): a project of such units opens without inventing those
// points, so no "Unable to Locate UpdateTime" and no row written.
class StoppedTypeSettings : public StoredTexts
{
protected:
    void SetUp() override
    {
        StoredTexts::SetUp();
        QByteArray settings = ShippedSettings();
        settings.replace("\nNum_Pot=", "\nNum_Pot_=");
        WriteFileBytes(SettingsPath(), settings);
        FreeConfigDB();
        Window->ReloadApplicationSettings();
        ASSERT_FALSE(Window->Terminated());
    }
};

TEST_F(StoppedTypeSettings, NoPointIsMadeOfKeysNeverRead)
{
    const QString copy = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), copy));
    const QByteArray updateTimes = ReadFileBytes(copy + QStringLiteral("/UpdateTi.DBF"));
    TestPrompt().Clear();
    OpenProjectThroughWindow(*Window, copy);
    ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(TestPrompt().Texts().filter(QStringLiteral("Unable to Locate")).isEmpty())
        << TestPrompt().Texts().join(u'\n').toStdString();
    Window->Projects->CloseProject();
    EXPECT_EQ(ReadFileBytes(copy + QStringLiteral("/UpdateTi.DBF")), updateTimes);
}

// A settings file cut short at the end of a line inside the last section a
// protocol type names: every section named is there, so the program starts;
// the project whose gateway needs the lost settings is refused with a message
// that names the file and the section, as the start-up names the other
// damages.
class CutShortSettings : public StoredTexts
{
protected:
    void SetUp() override
    {
        StoredTexts::SetUp();
        const QByteArray shipped = ShippedSettings();
        const qsizetype cut = shipped.indexOf("DPRAM_NumBytes=", shipped.indexOf("[PROFIBUS_MSTR]"));
        ASSERT_GT(cut, 0);
        WriteFileBytes(SettingsPath(), shipped.left(cut));
        FreeConfigDB();
        Window->ReloadApplicationSettings();
        ASSERT_FALSE(Window->Terminated()) << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_TRUE(ConfigDB()->DamageDescription().isEmpty());
    }
};

TEST_F(CutShortSettings, AProjectThatNeedsTheLostSettingsNamesTheFileAndTheSection)
{
    const QString copy = Scratch.filePath(QStringLiteral("profibus"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("profibus"), copy));
    TestPrompt().Clear();
    OpenProjectThroughWindow(*Window, copy);
    const QString shown = TestPrompt().Texts().join(u'\n');
    EXPECT_TRUE(shown.contains(QStringLiteral("The settings file '") + SettingsPath() +
                               QStringLiteral("' is damaged: the section [PROFIBUS_MSTR] ends without the setting "
                                              "DPRAM_NumBytes. Please install the program's settings file again.")))
        << shown.toStdString();
}

} // namespace
} // namespace tarvix::test
