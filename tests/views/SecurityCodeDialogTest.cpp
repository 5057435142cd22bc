// The security code dialog ("Edit Security Code") over a new project:
// Apply follows the two edits, the code is at most 8 characters, the
// hexadecimal label, "Auto", and the code read back after Apply.
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "project/ProjectTestSupport.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"
#include "views/dialogs/FormViewVexconProjectKavroSecurityKey.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tarvix::test {
namespace {

// Tests run on a freshly created project: they open the real form over it, type and click as a
// user would, and read the state back from the widgets. The form gets a raw pointer while the
// fixture keeps ownership, so each test holds its form on the stack, where it is gone before
// TearDown frees the project. Apart from the last test, the form is shown without a modal loop.
// The last one follows a code from the project's encrypt config into the edits, out through
// GetEnteredCode and back into the config.
class SecurityCodeDialog : public TProjectTestBase
{
protected:
    void SetUp() override
    {
        TestPrompt().SetLenient(true);
        TProjectCommandResult created = CreateProjectFolder(IniPath(), QStringLiteral("Pump Station"));
        Project = std::move(created.Project);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may dereference
        // the project and its config unchecked.
        ASSERT_TRUE(Project);
        ASSERT_NE(Project->GetEncryptConfig(), nullptr);
    }
    void TearDown() override { Project.reset(); }

    std::unique_ptr<TProject> Project;
};

using TForm = TForm_ViewVexconProjectKavroSecurityKey;

TEST_F(SecurityCodeDialog, ApplyOnlyWhenCodeAndConfirmationMatchAndAreNotEmpty)
{
    TForm form(nullptr, Project.get());
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit Security Code"));
    EXPECT_EQ(form.BitBtn_OK->text(), QStringLiteral("Apply"));
    // Two empty edits match and still leave Apply disabled, abc against ABC shows that case
    // counts, and abcdefgh sits exactly on the length limit.
    const struct
    {
        const char* Code;
        const char* Confirm;
        bool Apply;
    } cases[] = {
        {"", "", false},    {"abc", "", false},    {"abc", "abc", true}, {"abc", "abd", false},
        {"", "abc", false}, {"abc", "ABC", false}, {"a#c", "a#c", true}, {"abcdefgh", "abcdefgh", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + " / " + c.Confirm);
        // Typing adds to what is there: without clearing, a second abc would give abcabc.
        form.MaskEdit_SecurityCode->clear();
        form.MaskEdit_SecurityConfirm->clear();
        QTest::keyClicks(form.MaskEdit_SecurityCode, QLatin1String(c.Code));
        QTest::keyClicks(form.MaskEdit_SecurityConfirm, QLatin1String(c.Confirm));
        EXPECT_EQ(form.BitBtn_OK->isEnabled(), c.Apply);
    }
    // Changing the last character of the confirmation disables it again.
    form.MaskEdit_SecurityCode->setText(QStringLiteral("xyz"));
    form.MaskEdit_SecurityConfirm->setText(QStringLiteral("xyz"));
    EXPECT_TRUE(form.BitBtn_OK->isEnabled());
    // The length stays three, so a comparison of lengths alone would not pass here.
    QTest::keyClick(form.MaskEdit_SecurityConfirm, Qt::Key_Backspace);
    QTest::keyClick(form.MaskEdit_SecurityConfirm, Qt::Key_Q);
    EXPECT_FALSE(form.BitBtn_OK->isEnabled());
    // A mismatch raises no prompt; it shows in the disabled button.
    EXPECT_TRUE(TestPrompt().Records().empty());
}

TEST_F(SecurityCodeDialog, ANinthCharacterCannotBeTyped)
{
    TForm form(nullptr, Project.get());
    form.show();
    for (QLineEdit* edit : {form.MaskEdit_SecurityCode, form.MaskEdit_SecurityConfirm}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        QTest::keyClicks(edit, QStringLiteral("123456789"));
        EXPECT_EQ(edit->text(), QStringLiteral("12345678"));
    }
}

TEST_F(SecurityCodeDialog, TheHexLabelShowsTwoUpperCaseDigitsPerCharacter)
{
    TForm form(nullptr, Project.get());
    form.show();
    // A child of an unshown window is never visible, so these checks mean something only after
    // show().
    EXPECT_FALSE(form.Label_SecurityCodeAsHex->isVisible());
    EXPECT_FALSE(form.Label_HexHint->isVisible());
    EXPECT_FALSE(form.ComboBox_PasswordDisplayFormat->isVisible());
    form.CheckBox_ShowSecurityCodeAsHex->click();
    EXPECT_TRUE(form.Label_SecurityCodeAsHex->isVisible());
    // Each character gives its code in two digits: J is 4A, z is 7A, a space is 20 and ~ is 7E, so
    // "Jz ~" reads 4A7A207E.
    const struct
    {
        QString Typed;
        QString Hex;
    } cases[] = {
        {QStringLiteral("J"), QStringLiteral("4A")},
        {QStringLiteral("Jz"), QStringLiteral("4A7A")},
        {QStringLiteral("Jz ~"), QStringLiteral("4A7A207E")},
        {QStringLiteral("!0a?"), QStringLiteral("2130613F")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        form.MaskEdit_SecurityCode->clear();
        QTest::keyClicks(form.MaskEdit_SecurityCode, c.Typed);
        EXPECT_EQ(form.Label_SecurityCodeAsHex->text(), c.Hex);
    }
    // Hidden again, and refreshed when shown once more.
    form.CheckBox_ShowSecurityCodeAsHex->click();
    EXPECT_FALSE(form.Label_SecurityCodeAsHex->isVisible());
    form.MaskEdit_SecurityCode->setText(QStringLiteral("AB"));
    // The text changed while the label was hidden; a stale label would still read 2130613F.
    form.CheckBox_ShowSecurityCodeAsHex->click();
    EXPECT_EQ(form.Label_SecurityCodeAsHex->text(), QStringLiteral("4142"));
}

TEST_F(SecurityCodeDialog, ShowTextTogglesTheHashEcho)
{
    TForm form(nullptr, Project.get());
    form.show();
    EXPECT_EQ(form.MaskEdit_SecurityCode->echoMode(), QLineEdit::Password);
    form.CheckBox_ShowText->click();
    EXPECT_EQ(form.MaskEdit_SecurityCode->echoMode(), QLineEdit::Normal);
    // One check box governs both edits.
    EXPECT_EQ(form.MaskEdit_SecurityConfirm->echoMode(), QLineEdit::Normal);
    form.CheckBox_ShowText->click();
    EXPECT_EQ(form.MaskEdit_SecurityConfirm->echoMode(), QLineEdit::Password);
}

TEST_F(SecurityCodeDialog, AutoFillsBothEditsWithTheSameNewCode)
{
    TForm form(nullptr, Project.get());
    form.show();
    form.BitBtn_AutoGenerate->click();
    const QString first = form.MaskEdit_SecurityCode->text();
    EXPECT_EQ(first.size(), 8);
    EXPECT_EQ(form.MaskEdit_SecurityConfirm->text(), first);
    EXPECT_TRUE(form.BitBtn_OK->isEnabled());
    // This range has 94 characters and leaves out the space, which can still be typed by hand.
    for (const QChar c : first)
        EXPECT_TRUE(c >= u'!' && c <= u'~') << int(c.unicode());
    // A second draw gives another code (8 random printable characters).
    form.BitBtn_AutoGenerate->click();
    // With even draws from 94 characters, two equal codes come up about once in 6 x 10^15 tries.
    EXPECT_NE(form.MaskEdit_SecurityCode->text(), first);
    EXPECT_EQ(form.MaskEdit_SecurityConfirm->text(), form.MaskEdit_SecurityCode->text());
}

TEST_F(SecurityCodeDialog, WithoutAProjectTheEditsStartEmptyAndAutoDoesNothing)
{
    TForm form(nullptr, nullptr);
    form.show();
    EXPECT_TRUE(form.MaskEdit_SecurityCode->text().isEmpty());
    EXPECT_FALSE(form.BitBtn_OK->isEnabled());
    form.BitBtn_AutoGenerate->click();
    EXPECT_TRUE(form.MaskEdit_SecurityCode->text().isEmpty());
    EXPECT_FALSE(form.BitBtn_OK->isEnabled());
}

TEST_F(SecurityCodeDialog, TheProjectsCodeIsShownAndTheEnteredCodeReadBackAfterApply)
{
    TEncryptConfig& image = *Project->GetEncryptConfig();
    // Stored before the form is built, because the constructor fills the edits; they are read
    // below without show().
    image.SetValue(QStringLiteral("Old#Code"));
    TForm form(nullptr, Project.get());
    EXPECT_EQ(form.MaskEdit_SecurityCode->text(), QStringLiteral("Old#Code"));
    EXPECT_EQ(form.MaskEdit_SecurityConfirm->text(), QStringLiteral("Old#Code"));

    TScriptedModal modal;
    // Registered before ShowModal, which blocks until the callback's click on Apply closes the
    // form.
    modal.Expect<TForm>([](TForm& shown) {
        // The stored code fills both edits, so they match before anything is typed.
        EXPECT_TRUE(shown.BitBtn_OK->isEnabled());
        shown.MaskEdit_SecurityCode->setText(QStringLiteral("N3wC0de!"));
        shown.MaskEdit_SecurityConfirm->setText(QStringLiteral("N3wC0de!"));
        shown.BitBtn_OK->click();
    });
    ASSERT_EQ(form.ShowModal(), mrOk);
    QString code;
    form.GetEnteredCode(code);
    EXPECT_EQ(code, QStringLiteral("N3wC0de!"));
    // The dialog never writes the project: the caller stores the code.
    EXPECT_EQ(image.GetValue(), QStringLiteral("Old#Code"));
    image.SetValue(code);
    // A second config over the same folder shows that the code was stored there, not just kept in
    // image.
    TEncryptConfig reread(Folder());
    EXPECT_TRUE(reread.GetEnabled());
    EXPECT_EQ(reread.GetValue(), QStringLiteral("N3wC0de!"));
}

} // namespace
} // namespace tarvix::test
