// The project page (the project node): name, folder, system address with its
// confirm and cancel buttons, the security code switch and editor, the
// default backup folder and the project password, between two logo panels.
#pragma once

#include "app/pages/PageHost.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TProject;

class TProjectPage : public TPage
{
    Q_OBJECT
public:
    explicit TProjectPage(TPageHost& host, QWidget* parent = nullptr);

    // The pending entry's name while the system address is typed.
    static QString SystemAddressEntryName() { return QStringLiteral("System Address"); }
    static constexpr int SystemAddressMaximum = 32767;
    static constexpr int SystemAddressMinimum = 1;

    QFrame* Panel_ProjectInfoTop = nullptr;
    QLabel* Image_ProjectInfoLogoTop = nullptr;
    QFrame* Panel_InfoBottom = nullptr;
    QLabel* Image_ProjectInfoLogoBottom = nullptr;
    QLineEdit* ProjectName_Edit = nullptr;
    QLabel* ProjectLocation_Label = nullptr;
    QLineEdit* SystemAddress_Edit = nullptr;
    QToolButton* UpdateSystemAddress_SpeedButton = nullptr;
    QToolButton* CancelSystemAddress_SpeedButton = nullptr;
    QCheckBox* EnableSecurity_CheckBox = nullptr;
    QPushButton* BitBtn_EditSecurityCode = nullptr;
    QLineEdit* Edit_BackupPath = nullptr;
    QPushButton* BitBtn_BackupDirectory = nullptr;
    QPushButton* BitBtn1 = nullptr;

    void ShowForNode(TTreeNode* node) override;
    void ReleaseNode() override;

    // ---- Handlers ----
    void ProjectName_EditChange();
    void Edit_BackupPathChange();
    void BitBtn_BackupDirectoryClick();
    void SystemAddress_EditChange();
    void UpdateSystemAddress_SpeedButtonClick();
    void CancelSystemAddress_SpeedButtonClick();
    void EnableSecurity_CheckBoxClick();
    void BitBtn_EditSecurityCodeClick();
    // Asks, then lets the security code dialog set the code; the check box
    // follows the image afterwards.
    void EditSecurityCode(bool adding);
    void BitBtn1Click();

private:
    // The open project, or nullptr.
    TProject* Project() const;
    // The check box shows the security image's state (quietly).
    void ShowSecurityState();

    // Set while the page is filled: the check box's handler keeps quiet.
    bool FUpdating = false;
};
