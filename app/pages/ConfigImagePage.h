// The configuration-image page (a unit's configuration images: gateway
// sensitivities and the images under a mapping node): the image's entry
// list, its three entry buttons and its settings and options groups. The
// image fills the page itself (TUserConfig::Display); what it shows on the
// settings and options groups it writes into the page's controls state,
// which the page answers as the main window's gateway page.
//
// Leaving the page applies its settings to the image and saves the image,
// once per showing.
#pragma once

#include "app/pages/ControlsBinding.h"
#include "app/pages/PageHost.h"
#include "gateways/images/GatewayForms.h"
#include "project/unitlist/UnitGoing.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TRowListModel;
class TRowListView;
class TUnit;
class TUserConfig;

class TConfigImagePage : public TPage, public IGatewayPage
{
    Q_OBJECT
public:
    explicit TConfigImagePage(TPageHost& host, QWidget* parent = nullptr);
    ~TConfigImagePage() override;

    TRowListView* UserCfg_ListView = nullptr;
    QPushButton* AddSerialMapping_BitBtn = nullptr;
    QPushButton* Edit_SerialMapping_BitBtn = nullptr;
    QPushButton* Delete_SerialMapping_BitBtn = nullptr;
    // Settings groups.
    QGroupBox* MM_GroupBox = nullptr;
    QGroupBox* ModbusPlus_GroupBox = nullptr;
    QGroupBox* Profibus_GroupBox = nullptr;
    QGroupBox* BlankSettings_GroupBox = nullptr;
    QGroupBox* DeviceNet_GroupBox = nullptr;
    // Option groups.
    QGroupBox* FieldbusOptions_GroupBox = nullptr;
    QGroupBox* BlankOptions_GroupBox = nullptr;
    QGroupBox* Sensitivity_GroupBox = nullptr;
    QGroupBox* DF1Options_GroupBox = nullptr;
    // The serial group (MM_GroupBox, captioned by the image).
    QComboBox* MM_Serial_Baud = nullptr;
    QComboBox* MM_DataBits_ComboBox = nullptr;
    QComboBox* MM_StopBits_ComboBox = nullptr;
    QComboBox* MM_Parity_ComboBox = nullptr;
    QLabel* MM_FlowControl_Label = nullptr;
    QComboBox* MM_FlowControl_ComboBox = nullptr;
    QLabel* MM_Number_Label = nullptr;
    QSpinBox* MM_Number_SpinEdit = nullptr;
    // DF1 options.
    QSpinBox* DF1_RequestDelay_SpinEdit = nullptr;
    QComboBox* DF1_ErrorCheck_ComboBox = nullptr;
    // Sensitivity.
    QLineEdit* DefaultSens_Edit = nullptr;
    QCheckBox* EnableScaling_CheckBox = nullptr;
    // Fieldbus options.
    QLineEdit* StatusLcn_Edit = nullptr;
    QPushButton* StatusLcn_BitBtn = nullptr;
    QCheckBox* DisableStatusDump_CheckBox = nullptr;
    QCheckBox* FBFC_CheckBox = nullptr;
    QGroupBox* AddressMode_RadioGroup = nullptr;
    QRadioButton* AddressModeByte_RadioButton = nullptr;
    QRadioButton* AddressModeWord_RadioButton = nullptr;
    QCheckBox* ModbusAddrMode_CheckBox = nullptr;
    QCheckBox* SerialExpansion_CheckBox = nullptr;
    // The slave groups.
    QSpinBox* PB_Address_SpinEdit = nullptr;
    QCheckBox* PBEnSwitch_CheckBox = nullptr;
    QSpinBox* MBP_NodeAddr_SpinEdit = nullptr;
    QSpinBox* MBP_SourceAddr_SpinEdit = nullptr;
    QSpinBox* MBP_Offset_SpinEdit = nullptr;
    QSpinBox* MBP_Count_SpinEdit = nullptr;
    QCheckBox* MBP_EnSwitch_CheckBox = nullptr;
    QSpinBox* DN_NodeAddr_SpinEdit = nullptr;
    QComboBox* DN_BaudRate_ComboBox = nullptr;
    QCheckBox* DN_EnSwitch_CheckBox = nullptr;

    TRowListModel* ListModel() const;
    // The image shown (the current configuration image), or nullptr.
    TUserConfig* CurrentImage() const;

    void ShowForNode(TTreeNode* node) override;
    // The image takes the page's settings and saves itself; the project
    // counts as changed since its last backup.
    void ApplyOnLeave() override;
    void ReleaseNode() override;

    // This page answers the images' page calls from now on.
    void InstallAsImagePage();

    // ---- IGatewayPage ----
    TGatewayPageControls& Controls() override { return FControls; }

    // The controls state shown on the widgets this page has.
    void ShowControls();

    // ---- The handlers of the page's controls ----
    void AddressMode_RadioGroupClick(int index);
    void ModbusAddrMode_CheckBoxClick(bool on);
    void ABEnSwitch_CheckBoxClick(bool on);
    void MBP_Count_SpinEditExit();
    void MM_Serial_BaudExit();
    void DisableStatusDump_CheckBoxClick(bool on);
    void ClearUndoBuffer();
    void CheckImage();
    // Change of the default sensitivity: a text that is no number 1..65535
    // is undone, as the status location's.
    void CheckDefaultSensitivity();
    void StatusLcn_BitBtnClick();
    void EnableScaling_CheckBoxClick(bool on);
    void AddSerialMapping_BitBtnClick();
    void Edit_SerialMapping_BitBtnClick();
    void Delete_SerialMapping_BitBtnClick();
    void UserCfg_ListViewDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildGroups(QWidget* content);
    // The image shows itself again (columns, rows, groups).
    void Redisplay();
    // The list forgets the image's rows and the image the list.
    void DetachImage();

    TGatewayPageControls FControls;
    TControlsBinding FBinding;
    // The change check of an edit: a valid text becomes the undo point,
    // any other is undone; `field` holds what the edit then shows.
    void KeepOrUndo(QLineEdit* edit, bool valid, QString& undo, QString& field);

    // The last accepted text of the status location and default sensitivity
    // edits.
    QString FStatusLcnUndo;
    QString FDefaultSensUndo;
    TUserConfig* FImage = nullptr;
    // The node the image was taken from: the image lives as long as it.
    QPersistentModelIndex FImageNode;
    // The unit whose image it is: the page lets go of the image when the
    // unit goes or its images are made anew.
    TUnitPointer<TUnit> FImageUnit;
};
