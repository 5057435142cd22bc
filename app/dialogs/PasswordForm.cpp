/*
 * Asks for a project's password, or lets the user set, change or erase it, with one form for both
 * uses. The two entry methods set EditMode and lend the form the image for the length of
 * ShowModal; showing the form then lays out the controls for that mode. Verifying reads the
 * confirmation edit alone, while editing starts in the code edit and brings up the confirmation
 * once something is typed. Changes go to the image through StorePassword, which reports a failure
 * and puts the files back. After a cancelled or failed change the controls are set again from
 * ImageSet, the one source for whether a password is in force.
 */
#include "app/dialogs/PasswordForm.h"

#include "app/dialogs/DialogControls.h"

#include "foundation/core/Exceptions.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/images/UserConfigEncrypt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Masked edits echo every character as '#'.
class THashEchoStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return u'#';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLineEdit* NewMaskEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(TPasswordForm::MaxPasswordLength);
    auto* style = new THashEchoStyle;
    // setStyle does not take ownership, so the style is parented to the edit and is deleted with
    // it.
    style->setParent(edit);
    edit->setStyle(style);
    return edit;
}

QPushButton* NewSpeedButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Keeps Enter on the OK button, even while Save or Cancel has the focus.
    button->setAutoDefault(false);
    return button;
}

QString MessageOf(const std::exception& error)
{
    // The pointer form of the cast gives null for a foreign exception instead of throwing; its
    // what() text is then read as UTF-8.
    if (const auto* known = dynamic_cast<const Exception*>(&error))
        return known->Message();
    return QString::fromUtf8(error.what());
}

// A password saved or erased is a change of its own. The image keeps the
// password in force when its file refuses the write, and says why: the
// scope puts back whatever the failed write left, and the reason is shown
// once. True when it was stored.
template <class F> bool StorePassword(TProject* project, F&& store)
{
    // Opened before the write so that the scope covers it and can put the files back.
    TProjectChangeScope scope(project);
    QString failure;
    try {
        store();
    } catch (const std::exception& error) {
        failure = MessageOf(error);
    }
    // A write can also fail without throwing, in which case the scope has noted the reason. The
    // text of a caught exception takes precedence.
    if (failure.isEmpty())
        failure = scope.NotedFailure();
    if (failure.isEmpty())
        return true;
    // What putting back reports is added below the reason after a blank line, so the user gets a
    // single message.
    if (const QString left = scope.PutBackFiles(); !left.isEmpty())
        failure += CRLF + CRLF + left;
    ShowError(failure);
    return false;
}

} // namespace

TPasswordForm::TPasswordForm(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("PasswordForm"));
    setWindowTitle(QStringLiteral("Password Confirmation"));
    auto* column = new QVBoxLayout(this);
    Security_GroupBox = new QGroupBox(this);
    Security_GroupBox->setObjectName(QStringLiteral("Security_GroupBox"));
    auto* grid = new QGridLayout(Security_GroupBox);
    EnableSecurity_CheckBox = new QCheckBox(QStringLiteral("Enable Password Protection"), Security_GroupBox);
    EnableSecurity_CheckBox->setObjectName(QStringLiteral("EnableSecurity_CheckBox"));
    EnableSecurity_CheckBox->setFocusPolicy(Qt::ClickFocus);
    SecuritySave_SpeedButton = NewSpeedButton("SecuritySave_SpeedButton", QStringLiteral("Save"), Security_GroupBox);
    SecurityCancel_SpeedButton =
        NewSpeedButton("SecurityCancel_SpeedButton", QStringLiteral("Cancel"), Security_GroupBox);
    SecurityCode_Label = new QLabel(QStringLiteral("Project Password"), Security_GroupBox);
    SecurityCode_MaskEdit = NewMaskEdit("SecurityCode_MaskEdit", Security_GroupBox);
    SecurityConfirm_Label = new QLabel(QStringLiteral("Confirm Password"), Security_GroupBox);
    SecurityConfirm_MaskEdit = NewMaskEdit("SecurityConfirm_MaskEdit", Security_GroupBox);
    grid->addWidget(EnableSecurity_CheckBox, 0, 0);
    grid->addWidget(SecuritySave_SpeedButton, 0, 1);
    grid->addWidget(SecurityCancel_SpeedButton, 0, 2);
    grid->addWidget(SecurityCode_Label, 1, 0);
    grid->addWidget(SecurityCode_MaskEdit, 1, 1, 1, 2);
    grid->addWidget(SecurityConfirm_Label, 2, 0);
    grid->addWidget(SecurityConfirm_MaskEdit, 2, 1, 1, 2);
    for (QWidget* control : std::initializer_list<QWidget*>{
             EnableSecurity_CheckBox, SecuritySave_SpeedButton, SecurityCancel_SpeedButton, SecurityCode_Label,
             SecurityCode_MaskEdit, SecurityConfirm_Label, SecurityConfirm_MaskEdit})
        control->setVisible(false);
    column->addWidget(Security_GroupBox);
    OK_BitBtn = NewOKButton(this);
    column->addWidget(OK_BitBtn, 0, Qt::AlignHCenter);

    // toggled also fires when code changes the box, and ApplyEnableState and the Cancel handler
    // rely on that to bring the other controls in line. The clicked signal below is for the user's
    // own clicks and comes after toggled, so the code edit is already shown when the focus moves
    // to it.
    connect(EnableSecurity_CheckBox, &QCheckBox::toggled, this, [this] { EnableSecurity_CheckBoxClick(); });
    // The box ticked by the user: the password is typed next.
    connect(EnableSecurity_CheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked && SecurityCode_MaskEdit->isVisibleTo(this))
            FocusWithTextSelected(SecurityCode_MaskEdit);
    });
    connect(SecuritySave_SpeedButton, &QPushButton::clicked, this, [this] { SecuritySave_SpeedButtonClick(); });
    connect(SecurityCancel_SpeedButton, &QPushButton::clicked, this, [this] { SecurityCancel_SpeedButtonClick(); });
    // textEdited ignores the clear() calls made by this form, so emptying the edit does not bring
    // up the confirmation or enable Save.
    connect(SecurityCode_MaskEdit, &QLineEdit::textEdited, this, [this] { SecurityCode_MaskEditEnter(); });
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { OK_BitBtnClick(); });
}

TPasswordForm::~TPasswordForm() = default;

bool TPasswordForm::VerifyProjectPassword(TPasswordConfig& image)
{
    EditMode = false;
    // The image is borrowed: the pointer is valid during the modal showing and is cleared straight
    // after, so the form keeps no reference to an object the caller may destroy.
    PasswordImage = &image;
    const int result = ShowModal();
    PasswordImage = nullptr;
    return result == mrOk;
}

int TPasswordForm::EditProjectPassword(TPasswordConfig& image, TProject* project)
{
    EditMode = true;
    PasswordImage = &image;
    PasswordProject = project;
    // Save and erase have written to the image by the time this returns, so the result tells how
    // the dialog was closed, not whether the password changed.
    const int result = ShowModal();
    PasswordImage = nullptr;
    PasswordProject = nullptr;
    return result;
}

bool TPasswordForm::ImageSet() const
{
    // No image counts as no password, so callers need no null test of their own.
    return PasswordImage && PasswordImage->GetEnabled();
}

void TPasswordForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        // The order matters: FormShow decides which controls are visible and thereby the size that
        // is then centred. A spontaneous show, such as a restore from minimised, skips both and
        // keeps the typed text and the place.
        FormShow();
        CentreOnScreen();
    }
    TForm_View::showEvent(event);
}

void TPasswordForm::CentreOnScreen()
{
    // Placed by the form itself at every showing, at the size the showing
    // takes: the dialog has no owner to be centred on, and what the window
    // system does with a dialog shown again is not to be relied on.
    if (layout())
        layout()->activate();
    const QRect area = ScreenWorkAreaOf(this);
    if (!area.isValid())
        return;
    // The frame is included in the size. On a 1000 by 800 area at the origin, a 400 by 200 frame
    // is centred on (499, 399), which puts its top left corner at (300, 300).
    QRect placed(QPoint(), frameGeometry().size());
    placed.moveCenter(area.center());
    move(placed.topLeft());
}

void TPasswordForm::FormShow()
{
    // Nothing typed at an earlier showing may remain in either edit.
    SecurityCode_MaskEdit->clear();
    SecurityConfirm_MaskEdit->clear();
    EnableSecurity_CheckBox->setVisible(true);
    SecuritySave_SpeedButton->setVisible(true);
    SecurityCancel_SpeedButton->setVisible(true);
    if (EditMode) {
        EnableSecurity_CheckBox->setEnabled(true);
        {
            // Blocked because toggled would fire only if the state differs from the last showing.
            // The explicit call below runs the update exactly once in both cases.
            const QSignalBlocker blocker(EnableSecurity_CheckBox);
            EnableSecurity_CheckBox->setChecked(ImageSet());
        }
        ApplyEnableState();
    } else {
        // Hides the code edit and greys the box and both buttons, which leaves the confirmation
        // edit as the one place to type.
        EnableEditing(false);
        SecurityCode_Label->setVisible(false);
        ShowConfirmEdit(true);
    }
    setEnabled(true);
    update();
}

void TPasswordForm::ShowPasswordEdit(bool show)
{
    // The image keeps a hash only: there is no stored text to show.
    SecurityCode_MaskEdit->clear();
    SecurityCode_MaskEdit->setVisible(show);
    SecurityCode_Label->setVisible(show);
    // Save and Cancel stay grey until something is typed, which is what OK later takes as the sign
    // of an unsaved password.
    SecuritySave_SpeedButton->setEnabled(false);
    SecurityCancel_SpeedButton->setEnabled(false);
}

void TPasswordForm::ShowConfirmEdit(bool show)
{
    SecurityConfirm_MaskEdit->clear();
    SecurityConfirm_MaskEdit->setVisible(show);
    SecurityConfirm_Label->setVisible(show);
}

void TPasswordForm::EnableEditing(bool enable)
{
    SecurityCode_MaskEdit->setVisible(enable);
    EnableSecurity_CheckBox->setEnabled(enable);
    SecuritySave_SpeedButton->setEnabled(enable);
    SecurityCancel_SpeedButton->setEnabled(enable);
}

void TPasswordForm::EnableSecurity_CheckBoxClick()
{
    ApplyEnableState();
}

void TPasswordForm::ApplyEnableState()
{
    if (EnableSecurity_CheckBox->isChecked()) {
        ShowPasswordEdit(true);
        ShowConfirmEdit(false);
        SecuritySave_SpeedButton->setVisible(true);
        SecurityCancel_SpeedButton->setVisible(true);
        return;
    }
    // The question comes only when there is a password to erase, so FormShow can pass through here
    // for an image without one and show no message.
    if (ImageSet() && MessageDlg(QStringLiteral("Are you sure you want to disable and erase the Project Password?"),
                                 TMsgDlgType::mtWarning, mbOKCancel) != mrOk) {
        // Checking the box again brings back the shown state.
        EnableSecurity_CheckBox->setChecked(true);
        return;
    }
    ShowPasswordEdit(false);
    ShowConfirmEdit(false);
    SecuritySave_SpeedButton->setVisible(false);
    SecurityCancel_SpeedButton->setVisible(false);
    // Asked again after the user's consent; an image without a password is not written at all.
    if (PasswordImage && PasswordImage->GetEnabled() &&
        !StorePassword(PasswordProject, [this] { PasswordImage->Disable(); })) {
        // The password the file still holds stays in force: the dialog
        // shows it set again.
        SecurityCancel_SpeedButtonClick();
    }
}

void TPasswordForm::SecurityCode_MaskEditEnter()
{
    // Runs at each edit of the code, and showing the confirmation also clears it. A code changed
    // after it was confirmed must therefore be confirmed again.
    ShowConfirmEdit(true);
    SecuritySave_SpeedButton->setEnabled(true);
    SecurityCancel_SpeedButton->setEnabled(true);
}

void TPasswordForm::SecuritySave_SpeedButtonClick()
{
    const QString password = SecurityCode_MaskEdit->text();
    // Ticking the box does not protect anything by itself: with an empty code Save does nothing,
    // and the image stays as it was.
    if (password.isEmpty() || !PasswordImage)
        return;
    if (password != SecurityConfirm_MaskEdit->text()) {
        MessageDlg(QStringLiteral("Security Code and Confirmation must match before saving."), TMsgDlgType::mtWarning,
                   mbOK);
        return;
    }
    // A first password is stored without a question; replacing one needs consent, and declining
    // drops the typed text and shows the stored state again.
    if (ImageSet() && MessageDlg(QStringLiteral("Are you sure you want to permanently change the Project Password?"),
                                 TMsgDlgType::mtWarning, mbOKCancel) != mrOk) {
        SecurityCancel_SpeedButtonClick();
        return;
    }
    // Capturing the local text by reference is sound because StorePassword runs the lambda before
    // it returns. On failure both edits keep their text, so Save can be pressed again.
    if (!StorePassword(PasswordProject, [this, &password] { PasswordImage->SetValue(password); }))
        return;
    ShowConfirmEdit(false);
    // Greying Save marks the password as stored, so OK closes without the warning about an unsaved
    // one.
    SecuritySave_SpeedButton->setEnabled(false);
    SecurityCancel_SpeedButton->setEnabled(false);
    MessageDlg(QStringLiteral("New Password is active."), TMsgDlgType::mtInformation, mbOK);
}

void TPasswordForm::SecurityCancel_SpeedButtonClick()
{
    // With no password set, unticking fires toggled and ApplyEnableState hides the controls
    // without a question. With one set and the box already ticked no signal comes, so the two
    // calls below do the resetting.
    EnableSecurity_CheckBox->setChecked(ImageSet());
    ShowPasswordEdit(ImageSet());
    ShowConfirmEdit(false);
}

bool TPasswordForm::VerifyPassword() const
{
    // The confirmation edit is read because verifying hides the code edit; without an image the
    // answer is false.
    return PasswordImage && PasswordImage->Verify(SecurityConfirm_MaskEdit->text());
}

QWidget* TPasswordForm::ActiveControl() const
{
    return EditMode ? SecurityCode_MaskEdit : SecurityConfirm_MaskEdit;
}

void TPasswordForm::OK_BitBtnClick()
{
    if (EditMode) {
        // The warning does not hold the dialog open: it closes afterwards and the typed password
        // is dropped.
        if (SecuritySave_SpeedButton->isEnabled() && !SecuritySave_SpeedButton->isHidden())
            MessageDlg(QStringLiteral("Password has not been saved."), TMsgDlgType::mtWarning, mbOK);
        done(mrOk);
        return;
    }
    if (VerifyPassword()) {
        done(mrOk);
        return;
    }
    // There is one attempt per showing: a wrong password closes the dialog, and
    // VerifyProjectPassword answers false.
    MessageDlg(QStringLiteral("Incorrect Password. Unable to open Project."), TMsgDlgType::mtError, mbOK);
    done(mrCancel);
}
