// The main window's project and unit dialogs: the project location dialog,
// the unit type dialog and the project password dialog, driven through
// their controls.
#include "app/dialogs/NewProjectForm.h"
#include "app/dialogs/PasswordForm.h"
#include "app/dialogs/UnitTypeForm.h"
#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "foundation/settings/IniFile.h"
#include "project/UnitListTestSupport.h"
#include "project/images/UserConfigEncrypt.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

namespace tarvix::test {
namespace {

// The texts of the messages shown (the questions and the plain messages).
QStringList Messages()
{
    QStringList texts;
    // Records of other kinds, such as the folder browser's, are skipped, so this list can be empty
    // while Records() is not.
    for (const TPromptRecord& record : TestPrompt().Records())
        if (record.Kind == TPromptRecord::Message)
            texts.append(record.Text);
    return texts;
}

// ---- Project location ------------------------------------------------------------------

class ProjectLocationDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test works with paths
        // under a folder that was never made.
        ASSERT_TRUE(Dir.isValid());
        TestPrompt().SetLenient(true);
    }
    // Only builds the path and creates nothing on disk. Tests that need the folder to exist call
    // mkpath() or MakeProjectIni().
    QString Folder(const QString& name) const { return Dir.filePath(name); }
    void MakeProjectIni(const QString& folder, const QString& name)
    {
        QDir().mkpath(folder);
        TIniFile ini(folder + QStringLiteral("/Project.ini"));
        ini.WriteString(QStringLiteral("PROJECT_DETAILS"), QStringLiteral("NAME"), name);
    }

    // Declared before Form, so the form is destroyed first and the folder, with its contents, is
    // removed after it. Each test gets a new pair.
    QTemporaryDir Dir;
    TNewProject_Form Form;
};

TEST_F(ProjectLocationDialog, ARestoreGivesTheFoldersProjectIniWithOneSeparator)
{
    // Both spellings must give the same file: ".../Target" and ".../Target/" end as
    // ".../Target/Project.ini", never with "//" in it.
    const struct
    {
        const char* Name;
        QString Location;
    } cases[] = {
        {"plain folder", Folder(QStringLiteral("Target"))},
        {"ending with a separator", Folder(QStringLiteral("Target")) + u'/'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The mode and the location are set before show(), and the same form object serves both
        // passes, so the second also checks that a form accepted once can be shown again.
        Form.RestoreMode = true;
        Form.InitialLocation = c.Location;
        Form.show();
        Form.OK_BitBtn->click();
        EXPECT_EQ(Form.result(), mrOk);
        EXPECT_EQ(Form.GetProjectFile(), Folder(QStringLiteral("Target/Project.ini")));
    }
    // Folder() made no folder and the test has written no Project.ini so far, so neither pass had
    // anything to overwrite or to ask about.
    EXPECT_TRUE(TestPrompt().Records().empty());

    // Over an existing project the restore asks first; Cancel keeps the dialog.
    MakeProjectIni(Folder(QStringLiteral("Target")), QStringLiteral("Old"));
    Form.InitialLocation = Folder(QStringLiteral("Target"));
    Form.show();
    // The answer is queued before the click, because the question is asked and answered within
    // click(). Queued afterwards, it would come too late.
    TestPrompt().Answer(mrCancel);
    Form.OK_BitBtn->click();
    EXPECT_TRUE(Form.isVisible());
    // value(0) gives an empty string when no message was shown, so a missing question fails the
    // comparison instead of indexing past the end of the list.
    EXPECT_EQ(Messages().value(0), QStringLiteral("A project already exists in ") + Folder(QStringLiteral("Target")) +
                                       QStringLiteral(". Overwrite it?"));
    Form.Cancel_BitBtn->click();
    EXPECT_EQ(Form.result(), mrCancel);
}

TEST_F(ProjectLocationDialog, AnExistingProjectIsAFolderHoldingProjectIni)
{
    // The folder name and the NAME entry differ on purpose: "Pump Station" can then only have come
    // from the file, not from the path.
    MakeProjectIni(Folder(QStringLiteral("Pumps")), QStringLiteral("Pump Station"));
    QDir().mkpath(Folder(QStringLiteral("Empty")));
    Form.NewProjectMode = false;
    Form.InitialLocation = Dir.path();
    Form.show();
    EXPECT_TRUE(Form.ProjectName_Edit->isReadOnly());

    // The browser starts at the location and greys OK on a folder without
    // Project.ini: it can only be cancelled, and nothing is said after it.
    TestPrompt().AnswerText(Folder(QStringLiteral("Empty")));
    Form.Location_BitBtn->click();
    EXPECT_TRUE(Messages().isEmpty());
    ASSERT_FALSE(TestPrompt().Records().empty());
    EXPECT_EQ(TestPrompt().Records().back().Kind, TPromptRecord::Folder);
    EXPECT_TRUE(TestPrompt().Records().back().FolderRefused);
    // The refused folder was not taken over: the box still holds the starting location.
    EXPECT_EQ(Form.ProjectLocation_Edit->text(), Dir.path());

    TestPrompt().AnswerText(Folder(QStringLiteral("Pumps")));
    Form.Location_BitBtn->click();
    // The records were not cleared after the first browse, so back() is what picks out the second
    // one.
    EXPECT_FALSE(TestPrompt().Records().back().FolderRefused);
    EXPECT_EQ(Form.ProjectLocation_Edit->text(), Folder(QStringLiteral("Pumps")));
    EXPECT_EQ(Form.GetProjectName(), QStringLiteral("Pump Station"));
    Form.OK_BitBtn->click();
    EXPECT_EQ(Form.result(), mrOk);
    EXPECT_EQ(Form.GetProjectFile(), Folder(QStringLiteral("Pumps/Project.ini")));
}

// Without a location to start from the browser has nothing to check: the
// folder chosen is checked after it.
TEST_F(ProjectLocationDialog, AFolderWithoutProjectIniChosenWithoutAStartIsRefusedAfterwards)
{
    QDir().mkpath(Folder(QStringLiteral("Empty")));
    Form.NewProjectMode = false;
    // The empty location is what separates this test from the one before: there the browser itself
    // refuses the folder, here a message does so after the choice.
    Form.InitialLocation.clear();
    Form.show();
    TestPrompt().AnswerText(Folder(QStringLiteral("Empty")));
    Form.Location_BitBtn->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("This is not a valid Configuration Project.")});
    // An error, acknowledged with OK.
    for (const TPromptRecord& record : TestPrompt().Records())
        if (record.Kind == TPromptRecord::Message) {
            EXPECT_EQ(record.Type, TMsgDlgType::mtError);
            EXPECT_EQ(record.Buttons, TMsgDlgButtons(mbOK));
        }
    // The refused folder leaves no trace, and the box is as empty as it was at the start.
    EXPECT_TRUE(Form.ProjectLocation_Edit->text().isEmpty());
}

// A box that cannot be typed into looks so: painted on the window's colour
// instead of the white of an edit box.
TEST_F(ProjectLocationDialog, TheBoxesThatCannotBeTypedIntoLookReadOnly)
{
    // The reference colours come from the form's own palette, so the checks hold under whatever
    // colour scheme the test runs with.
    const QColor editable = Form.palette().color(QPalette::Base);
    const QColor window = Form.palette().color(QPalette::Window);
    // If the two colours were equal, the comparisons below could not tell an editable box from a
    // read-only one and would prove nothing.
    ASSERT_NE(editable, window);
    const auto looks = [](const QLineEdit* edit) { return edit->palette().color(QPalette::Base); };
    // The mode goes there and back, so both switches are tested: the name box must regain the edit
    // colour for a new project and lose it again afterwards.
    for (const bool newProject : {false, true, false}) {
        SCOPED_TRACE(newProject);
        Form.NewProjectMode = newProject;
        Form.show();
        EXPECT_TRUE(Form.ProjectLocation_Edit->isReadOnly());
        EXPECT_EQ(looks(Form.ProjectLocation_Edit), window);
        // The location box is read-only in both modes, while the name box follows the mode: with
        // newProject true it must accept typing and keep the edit colour.
        EXPECT_EQ(Form.ProjectName_Edit->isReadOnly(), !newProject);
        EXPECT_EQ(looks(Form.ProjectName_Edit), newProject ? editable : window);
        // Closing the form makes the show() of the next pass a new showing, which has to take up
        // the changed mode.
        Form.Cancel_BitBtn->click();
    }
}

TEST_F(ProjectLocationDialog, ANewProjectsFolderIsMadeAfterAskingAndNeverTwice)
{
    Form.NewProjectMode = true;
    // The location ends with a separator here, yet typing "North" must give "<dir>/North" with a
    // single one.
    Form.InitialLocation = Dir.path() + u'/';
    Form.show();
    // Without a name nothing happens.
    Form.OK_BitBtn->click();
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("No project name entered.")});

    TestPrompt().Clear();
    // Real key events are sent, as from a user, and the location box is expected to follow the
    // name as it is typed.
    QTest::keyClicks(Form.ProjectName_Edit, QStringLiteral("North"));
    EXPECT_EQ(Form.ProjectLocation_Edit->text(), Folder(QStringLiteral("North")));
    // Answers the question asked before the folder is made. Only after this OK may the folder
    // exist.
    TestPrompt().Answer(mrOk);
    Form.OK_BitBtn->click();
    EXPECT_EQ(Form.result(), mrOk);
    EXPECT_TRUE(QFileInfo(Folder(QStringLiteral("North"))).isDir());
    EXPECT_EQ(Form.GetProjectFile(), Folder(QStringLiteral("North/Project.ini")));

    // The same name again: the folder exists, the dialog stays; once a
    // project is in it, the project is named.
    for (const bool project : {false, true}) {
        // The first pass finds the bare folder left by the accepted dialog above. The second adds
        // a Project.ini to it, which changes the wording of the refusal.
        if (project)
            MakeProjectIni(Folder(QStringLiteral("North")), QStringLiteral("North"));
        Form.show();
        // This relies on a new showing not keeping the earlier name: text left in the box would
        // turn the typing into "NorthNorth", a folder that does not exist.
        QTest::keyClicks(Form.ProjectName_Edit, QStringLiteral("North"));
        TestPrompt().Clear();
        TestPrompt().Answer(mrOk);
        Form.OK_BitBtn->click();
        EXPECT_TRUE(Form.isVisible());
        // Two messages are expected, the question answered with OK and then the refusal. The check
        // is fatal because the next line reads index 1.
        ASSERT_EQ(Messages().size(), 2);
        // The parentheses end the choice before the last part is appended, so both wordings share
        // the closing advice.
        EXPECT_EQ(Messages()[1], (project ? QStringLiteral("A project with that name already exists!")
                                          : QStringLiteral("The folder \"") + Folder(QStringLiteral("North")) +
                                                QStringLiteral("\" already exists.")) +
                                     QStringLiteral("\r\n\r\nPlease try again using a different name"));
        Form.Cancel_BitBtn->click();
    }
}

// ---- Unit type ----------------------------------------------------------------------------

class UnitTypeDialog : public TUnitListTest
{
protected:
    // The entries are returned in the order of the box, so comparing them with a list checks the
    // order as well as the contents.
    QStringList Items(const QComboBox* box) const
    {
        QStringList items;
        for (int index = 0; index < box->count(); ++index)
            items.append(box->itemText(index));
        return items;
    }
    TTheUnitType_Form Form;
};

TEST_F(UnitTypeDialog, TheProtocolsOfADriverTypeComeFromTheSettings)
{
    // An empty unit type preselects nothing, which is why OK starts disabled and the protocol box
    // hidden.
    ASSERT_TRUE(Form.FillUnitTypes(QString(), TTheUnitType_Form::RadioList));
    Form.show();
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Select the Unit Type"));
    EXPECT_FALSE(Form.OK_BitBtn->isEnabled());
    // isVisible() is false for any child of a hidden window, so such a check says something about
    // the box itself only after show().
    EXPECT_FALSE(Form.ProtocolTypes_ComboBox->isVisible());

    // findText() returns -1 for a missing entry, which would clear the selection. The checks that
    // follow then fail, since no protocols would be offered.
    Form.UnitTypes_ComboBox->setCurrentIndex(Form.UnitTypes_ComboBox->findText(QStringLiteral("RADIO UNIT")));
    EXPECT_TRUE(Form.ProtocolTypes_ComboBox->isVisible());
    EXPECT_EQ(Items(Form.ProtocolTypes_ComboBox), (QStringList{QStringLiteral("Comli"), QStringLiteral("Df1 Protocol"),
                                                               QStringLiteral("DF1 (Allen Bradley)")}));
    // A protocol box shown and nothing chosen: OK stays disabled.
    EXPECT_FALSE(Form.OK_BitBtn->isEnabled());

    Form.UnitTypes_ComboBox->setCurrentIndex(Form.UnitTypes_ComboBox->findText(QStringLiteral("TX ONLY")));
    // Choosing another type replaces the list instead of adding to it: "Comli", offered for the
    // radio unit, is gone.
    EXPECT_EQ(Items(Form.ProtocolTypes_ComboBox),
              (QStringList{QStringLiteral("Df1 Protocol"), QStringLiteral("DF1 (Allen Bradley)")}));
    // Index 1 is "DF1 (Allen Bradley)" in the list as just refilled.
    Form.ProtocolTypes_ComboBox->setCurrentIndex(1);
    ASSERT_TRUE(Form.OK_BitBtn->isEnabled());
    Form.OK_BitBtn->click();
    EXPECT_EQ(Form.result(), mrOk);
    // The entry is shown as "TX ONLY" but returned without its space, so the displayed text and
    // the returned type must not be mixed up.
    EXPECT_EQ(Form.GetUnitType(), QStringLiteral("TXONLY"));
    // The protocol number is not the position in the box: the entry at index 1 has number 3.
    EXPECT_EQ(Form.GetProtocolNumber(), 3);
}

TEST_F(UnitTypeDialog, ATypeTheProgramProgramsItselfOffersNoProtocols)
{
    // The surrounding spaces and the lower-case "r" must not matter: the entry "240R-MT" is still
    // found and selected.
    ASSERT_TRUE(Form.FillUnitTypes(QStringLiteral(" 240r-MT "), TTheUnitType_Form::SerialList));
    EXPECT_EQ(Items(Form.UnitTypes_ComboBox), (QStringList{QStringLiteral("SERIAL UNIT"), QStringLiteral("240R-MT")}));
    EXPECT_EQ(Form.UnitTypes_ComboBox->currentText(), QStringLiteral("240R-MT"));
    EXPECT_TRUE(Form.FillProtocolList().isEmpty());
    Form.show();
    // The type was already selected while the list was filled, so the change handler is called
    // directly. It must leave the protocol controls hidden and OK enabled.
    Form.UnitTypes_ComboBoxChange();
    EXPECT_FALSE(Form.ProtocolTypes_ComboBox->isVisible());
    EXPECT_FALSE(Form.ProtocolTypes_Label->isVisible());
    EXPECT_TRUE(Form.OK_BitBtn->isEnabled());
    Form.OK_BitBtn->click();
    EXPECT_EQ(Form.GetUnitType(), QStringLiteral("240R-MT"));
    // -1 stands for no protocol. OK was enabled all the same, because this type offers none to
    // choose from.
    EXPECT_EQ(Form.GetProtocolNumber(), -1);
}

TEST_F(UnitTypeDialog, TheProtocolOnlyModeShowsTheProtocolBoxAlone)
{
    // The order matters: the type is selected first, then its protocols are filled in, and only
    // then can a number be looked up among them.
    ASSERT_TRUE(Form.FillUnitTypes(QStringLiteral("Radio Unit"), TTheUnitType_Form::RadioList));
    Form.FillProtocolList();
    Form.ShowProtocolTypes();
    Form.SelectProtocolNumber(3);
    Form.ProtocolOnly = true;
    Form.show();
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Select the Protocol Type"));
    EXPECT_FALSE(Form.UnitTypes_ComboBox->isVisible());
    // Number 3 belongs to more than one name: choosing "DF1 (Allen Bradley)" also gives 3 in the
    // test of the driver types. Selecting by number lands on "Df1 Protocol", which stands earlier
    // in the list.
    EXPECT_EQ(Form.ProtocolTypes_ComboBox->currentText(), QStringLiteral("Df1 Protocol"));
    Form.OK_BitBtn->click();
    EXPECT_EQ(Form.GetProtocolNumber(), 3);
    // Closing brings the type box back for the next showing.
    EXPECT_FALSE(Form.UnitTypes_ComboBox->isHidden());
}

// ---- Project password -------------------------------------------------------------------

class PasswordDialog : public ::testing::Test
{
protected:
    PasswordDialog()
    {
        // The iteration count is static and so shared by all password images. A low count makes
        // each hash cheap for the tests.
        TPasswordConfig::SetHashIterations(1000);
        TestPrompt().SetLenient(true);
    }
    // The static count outlives the fixture, so it is put back here. Otherwise tests run later in
    // the same process would hash with 1000 iterations.
    ~PasswordDialog() override { TPasswordConfig::SetHashIterations(TPasswordConfig::DefaultHashIterations); }
    QString ProjectFolder() const { return Dir.path() + u'/'; }
    // The password image as the next open of the project reads it.
    std::unique_ptr<TPasswordConfig> Reread() const { return std::make_unique<TPasswordConfig>(ProjectFolder()); }
    // The form is given the address of the image, not a copy, so the image must stay alive while
    // the form is in use. Mode and image are set before show().
    void Show(bool editMode, TPasswordConfig& image)
    {
        Form.EditMode = editMode;
        Form.PasswordImage = &image;
        Form.show();
    }

    QTemporaryDir Dir;
    TPasswordForm Form;
};

// The dialog has no owner to be centred on: every showing, whichever mode
// and size it takes, stands in the middle of the screen's work area.
TEST_F(PasswordDialog, EveryShowingIsCentredOnTheScreen)
{
    TPasswordConfig image(ProjectFolder());
    image.SetValue(QStringLiteral("Secret"));
    const QRect area = ScreenWorkAreaOf(&Form);
    ASSERT_TRUE(area.isValid());
    // The two modes repeat, so a running number is traced: it tells the first showing in a mode
    // from the second.
    int showing = 0;
    for (bool editMode : {false, true, false, true}) {
        SCOPED_TRACE(++showing);
        Show(editMode, image);
        // Pending window events are handled first, so that the geometry read below is the one the
        // window ends up with.
        QCoreApplication::processEvents();
        ASSERT_TRUE(Form.isVisible());
        // The frame geometry includes the title bar and borders, so the window is measured as it
        // stands on the screen.
        const QPoint offset = Form.frameGeometry().center() - area.center();
        // QRect::center() rounds to whole pixels, hence the tolerance of one. In an area from 0 to
        // 999 the centre is 499, while a 301 pixel frame from 350 to 650 has its centre at 500.
        EXPECT_LE(std::abs(offset.x()), 1) << Form.frameGeometry().x() << ", " << Form.frameGeometry().y();
        EXPECT_LE(std::abs(offset.y()), 1) << Form.frameGeometry().x() << ", " << Form.frameGeometry().y();
        Form.hide();
        QCoreApplication::processEvents();
    }
}

TEST_F(PasswordDialog, VerifyModeOpensOnlyWithTheExactPassword)
{
    TPasswordConfig image(ProjectFolder());
    image.SetValue(QStringLiteral("Secret"));
    // The wrong entries are near misses: other case, nothing at all, and a trailing space that
    // must not be trimmed away.
    const struct
    {
        const char* Entered;
        int Result;
    } cases[] = {{"Secret", mrOk}, {"secret", mrCancel}, {"", mrCancel}, {"Secret ", mrCancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entered);
        TestPrompt().Clear();
        Show(false, image);
        // Verifying uses the confirmation box for the entry, and the disabled check box keeps the
        // protection from being switched off here.
        EXPECT_FALSE(Form.SecurityCode_MaskEdit->isVisible());
        EXPECT_FALSE(Form.EnableSecurity_CheckBox->isEnabled());
        ASSERT_TRUE(Form.SecurityConfirm_MaskEdit->isVisible());
        QTest::keyClicks(Form.SecurityConfirm_MaskEdit, QString::fromLatin1(c.Entered));
        Form.OK_BitBtn->click();
        EXPECT_EQ(Form.result(), c.Result);
        EXPECT_EQ(Messages(), c.Result == mrOk
                                  ? QStringList()
                                  : QStringList{QStringLiteral("Incorrect Password. Unable to open Project.")});
    }
    // The edits echo '#' and take 255 characters.
    EXPECT_EQ(Form.SecurityConfirm_MaskEdit->echoMode(), QLineEdit::Password);
    // The edit itself is passed along because a style may answer differently for each widget. The
    // hint is a character code, hence the comparison with an int.
    EXPECT_EQ(Form.SecurityConfirm_MaskEdit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                                Form.SecurityConfirm_MaskEdit),
              int(u'#'));
    EXPECT_EQ(Form.SecurityCode_MaskEdit->maxLength(), 255);
}

TEST_F(PasswordDialog, APasswordOf255CharactersIsStoredAndVerifiedWhole)
{
    TPasswordConfig image(ProjectFolder());
    Show(true, image);
    EXPECT_FALSE(Form.EnableSecurity_CheckBox->isChecked());
    EXPECT_FALSE(Form.SecurityCode_MaskEdit->isVisible());
    Form.EnableSecurity_CheckBox->setChecked(true);
    ASSERT_TRUE(Form.SecurityCode_MaskEdit->isVisible());
    EXPECT_TRUE(Form.SecurityCode_MaskEdit->text().isEmpty());
    // Save with an empty edit does nothing.
    Form.SecuritySave_SpeedButton->click();
    EXPECT_TRUE(TestPrompt().Records().empty());

    QString password;
    // The letters run from A to Z over and over. Index 254 gives 254 % 26 = 20, so the password
    // ends in "U".
    for (int index = 0; index < 255; ++index)
        password.append(QChar(u'A' + index % 26));
    // 258 characters are typed, and the limit of 255 drops exactly the "XYZ".
    QTest::keyClicks(Form.SecurityCode_MaskEdit, password + QStringLiteral("XYZ"));
    EXPECT_EQ(Form.SecurityCode_MaskEdit->text(), password);
    ASSERT_TRUE(Form.SecurityConfirm_MaskEdit->isVisible());
    // The confirmation lacks only the last character, so a comparison that stopped short of the
    // full length would wrongly accept it.
    QTest::keyClicks(Form.SecurityConfirm_MaskEdit, password.left(254));
    Form.SecuritySave_SpeedButton->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Security Code and Confirmation must match before saving.")});
    EXPECT_FALSE(Reread()->GetEnabled());

    TestPrompt().Clear();
    // The refused save must have left the 254 characters in place: the one typed here completes
    // them to 255.
    QTest::keyClicks(Form.SecurityConfirm_MaskEdit, password.right(1));
    Form.SecuritySave_SpeedButton->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("New Password is active.")});
    EXPECT_FALSE(Form.SecuritySave_SpeedButton->isEnabled());
    Form.OK_BitBtn->click();
    EXPECT_EQ(Form.result(), mrOk);

    // A new image is read from the project folder, so this checks what was stored and not what the
    // dialog's image holds in memory.
    EXPECT_TRUE(Reread()->Verify(password));
    // The first 254 characters alone must fail, which shows that the last one counts too.
    EXPECT_FALSE(Reread()->Verify(password.left(254)));
}

TEST_F(PasswordDialog, ClearingTheBoxErasesTheRecordAtOnceAfterOneQuestion)
{
    TPasswordConfig image(ProjectFolder());
    image.SetValue(QStringLiteral("Secret"));
    Show(true, image);
    EXPECT_TRUE(Form.EnableSecurity_CheckBox->isChecked());

    // Cancel keeps the password.
    TestPrompt().Answer(mrCancel);
    // Unticking asks the question at once, within setChecked(). After Cancel the dialog ticks the
    // box again by itself.
    Form.EnableSecurity_CheckBox->setChecked(false);
    EXPECT_TRUE(Form.EnableSecurity_CheckBox->isChecked());
    EXPECT_TRUE(Reread()->GetEnabled());

    TestPrompt().Clear();
    TestPrompt().Answer(mrOk);
    Form.EnableSecurity_CheckBox->setChecked(false);
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("Are you sure you want to disable and erase the Project Password?")});
    EXPECT_FALSE(Form.SecurityCode_MaskEdit->isVisible());
    // The dialog's OK has not been clicked: the password is erased from the file as soon as the
    // question is answered.
    EXPECT_FALSE(Reread()->GetEnabled());
}

// The project file refusing the write: a new password, and the clearing of
// the box, leave the old password in force (the project still asks for
// it, the dialog shows it set) and the file as it was.
TEST_F(PasswordDialog, APasswordOrAClearingTheFileRefusesLeavesTheOldPasswordInForce)
{
    // The file keeps a security code too: removing the password still
    // leaves bytes to write.
    TEncryptConfig(ProjectFolder()).SetValue(QStringLiteral("K3y!code"));
    TPasswordConfig image(ProjectFolder());
    image.SetValue(QStringLiteral("Old"));
    // Taken after both values were written, these bytes are what the file must still hold after
    // each failed attempt.
    const QByteArray stored = ReadFileBytes(image.GetFileName());
    Show(true, image);
    QTest::keyClicks(Form.SecurityCode_MaskEdit, QStringLiteral("New"));
    QTest::keyClicks(Form.SecurityConfirm_MaskEdit, QStringLiteral("New"));
    TestPrompt().Clear();
    {
        TScopedFileSizeLimit full(0);
        // Without a working limit the write would succeed and the test would check nothing, so it
        // stops here.
        ASSERT_TRUE(full.Active());
        // The change of password has to be confirmed, or the save would end at the question and
        // never reach the write.
        TestPrompt().Answer(mrOk);
        Form.SecuritySave_SpeedButton->click();
    }
    // Exactly one error is expected. The messages shown are added to the failure text, to tell a
    // missing error from a repeated one.
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << Messages().join(u'\n').toStdString();
    EXPECT_FALSE(Messages().contains(QStringLiteral("New Password is active.")));
    // The image in memory must go back to the old password as well. Otherwise it would disagree
    // with the file until the next open.
    EXPECT_TRUE(image.Verify(QStringLiteral("Old")));
    EXPECT_FALSE(image.Verify(QStringLiteral("New")));
    EXPECT_EQ(ReadFileBytes(image.GetFileName()), stored);

    TestPrompt().Clear();
    {
        // The limit holds only inside this block, so the checks after it run with normal file
        // access.
        TScopedFileSizeLimit full(0);
        TestPrompt().Answer(mrOk);
        Form.EnableSecurity_CheckBox->setChecked(false);
    }
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << Messages().join(u'\n').toStdString();
    // The click had already unticked the box, so the dialog must tick it again once the write has
    // failed.
    EXPECT_TRUE(Form.EnableSecurity_CheckBox->isChecked());
    EXPECT_TRUE(Form.SecurityCode_MaskEdit->isVisible());
    EXPECT_TRUE(image.GetEnabled());
    EXPECT_TRUE(image.Verify(QStringLiteral("Old")));
    EXPECT_EQ(ReadFileBytes(image.GetFileName()), stored);
    EXPECT_TRUE(Reread()->Verify(QStringLiteral("Old")));
}

TEST_F(PasswordDialog, OKWithoutSaveWarnsAndStoresNothing)
{
    TPasswordConfig image(ProjectFolder());
    image.SetValue(QStringLiteral("Old"));
    Show(true, image);
    QTest::keyClicks(Form.SecurityCode_MaskEdit, QStringLiteral("New"));
    QTest::keyClicks(Form.SecurityConfirm_MaskEdit, QStringLiteral("New"));
    Form.OK_BitBtn->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Password has not been saved.")});
    // The warning does not hold the dialog open: OK still closes it with mrOk, and the typed
    // password is dropped.
    EXPECT_EQ(Form.result(), mrOk);
    EXPECT_TRUE(Reread()->Verify(QStringLiteral("Old")));

    // Changing a password asks; Cancel returns to the stored state.
    Show(true, image);
    QTest::keyClicks(Form.SecurityCode_MaskEdit, QStringLiteral("New"));
    QTest::keyClicks(Form.SecurityConfirm_MaskEdit, QStringLiteral("New"));
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    Form.SecuritySave_SpeedButton->click();
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("Are you sure you want to permanently change the Project Password?")});
    // The stored state shows no confirmation box, so its disappearance tells that the unfinished
    // entry was given up.
    EXPECT_FALSE(Form.SecurityConfirm_MaskEdit->isVisible());
    EXPECT_TRUE(Form.EnableSecurity_CheckBox->isChecked());
    EXPECT_TRUE(Reread()->Verify(QStringLiteral("Old")));
}

} // namespace
} // namespace tarvix::test
