// "Edit Security Code": the project's module security code, the 8 characters
// programmed into the units so that their radio traffic is encrypted. The
// dialog shows the code the project holds and lets the user type a new one
// twice (or draw one); the caller reads it with GetEnteredCode after OK and
// stores it. The dialog itself never writes the project.
#pragma once

#include "views/FormView.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TProject;

class TForm_ViewVexconProjectKavroSecurityKey : public TForm_View
{
    Q_OBJECT
public:
    static constexpr int CodeLength = 8;

    // Bound to the project (may be nil: empty edits, "Auto" does nothing).
    TForm_ViewVexconProjectKavroSecurityKey(QWidget* owner, TObjectBasic* project);
    ~TForm_ViewVexconProjectKavroSecurityKey() override;

    void LoadView() override;
    // The code typed (or drawn) into the first edit.
    void GetEnteredCode(QString& code) const;

    QLabel* Label_SecurityCode = nullptr;
    QLineEdit* MaskEdit_SecurityCode = nullptr;
    QLabel* Label_SecurityConfirm = nullptr;
    QLineEdit* MaskEdit_SecurityConfirm = nullptr;
    QCheckBox* CheckBox_ShowText = nullptr;
    QCheckBox* CheckBox_ShowSecurityCodeAsHex = nullptr;
    QLabel* Label_SecurityCodeAsHex = nullptr;
    QLabel* Label_HexHint = nullptr;
    QLabel* Label_PasswordDisplayFormat = nullptr;
    QComboBox* ComboBox_PasswordDisplayFormat = nullptr;
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;
    QPushButton* BitBtn_AutoGenerate = nullptr;

    void FormShow();
    void MaskEdit_SecurityCodeChange();
    void MaskEdit_SecurityConfirmChange();
    void BitBtn_AutoGenerateClick();
    void BitBtn_OKClick();
    void CheckBox_ShowTextClick();
    void CheckBox_ShowSecurityCodeAsHexClick();

    // The text as two upper-case hexadecimal digits per character.
    static QString CodeAsHex(const QString& code);
    // The refusal of a code with characters that are no single byte, or an
    // empty text when the code can be stored.
    static QString CodeFault(const QString& code);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SelectTextFormat();
    void CheckApply();

    TProject* FProject = nullptr;
};
