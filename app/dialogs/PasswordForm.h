// The project password dialog ("Password Confirmation"): in verify mode the
// project's open step asks for the password; in edit mode the project page
// enables, changes or disables it. The password lives only in the project's
// password image (UserCfg.bin), which keeps a salted hash: the dialog never
// shows a stored password, and keeps no copy of what was typed.
//
// One instance lives for the program (ThePasswordForm); every showing starts
// from cleared edits.
#pragma once

#include "views/FormView.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPasswordConfig;
class TProject;

class TPasswordForm : public TForm_View
{
    Q_OBJECT
public:
    // The most characters an edit accepts.
    static constexpr int MaxPasswordLength = 255;

    explicit TPasswordForm(QWidget* owner = nullptr);
    ~TPasswordForm() override;

    // Set by the caller before every showing.
    bool EditMode = false;
    // The open project's password image; set by the caller.
    TPasswordConfig* PasswordImage = nullptr;
    // The project whose password is edited: a password saved or erased is
    // a change of it (none: the image's file alone).
    TProject* PasswordProject = nullptr;

    // Verify mode on the image, shown modally: true only when the entered
    // password matched.
    bool VerifyProjectPassword(TPasswordConfig& image);
    // Edit mode on the image, shown modally; the modal result.
    int EditProjectPassword(TPasswordConfig& image, TProject* project = nullptr);

    QGroupBox* Security_GroupBox = nullptr;
    QCheckBox* EnableSecurity_CheckBox = nullptr;
    QLabel* SecurityCode_Label = nullptr;
    QLineEdit* SecurityCode_MaskEdit = nullptr;
    QLabel* SecurityConfirm_Label = nullptr;
    QLineEdit* SecurityConfirm_MaskEdit = nullptr;
    QPushButton* SecuritySave_SpeedButton = nullptr;
    QPushButton* SecurityCancel_SpeedButton = nullptr;
    QPushButton* OK_BitBtn = nullptr;

    void FormShow();
    void EnableSecurity_CheckBoxClick();
    void SecuritySave_SpeedButtonClick();
    void SecurityCancel_SpeedButtonClick();
    void SecurityCode_MaskEditEnter();
    void OK_BitBtnClick();

    void ShowPasswordEdit(bool show);
    void ShowConfirmEdit(bool show);
    void EnableEditing(bool enable);
    void ApplyEnableState();
    // The confirmation edit against the stored password (exact).
    bool VerifyPassword() const;
    // Verifying: the confirmation edit; editing: the password edit while
    // it shows.
    QWidget* ActiveControl() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool ImageSet() const;
    // In the middle of the screen's work area, at the size this showing
    // takes.
    void CentreOnScreen();
};
