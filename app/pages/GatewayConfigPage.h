// The gateway (fieldbus) configuration page: the fieldbus or Ethernet image
// of a 240C gateway shows its settings (TAnybusConfig::ShowSettingsPage).
// An Ethernet image fills the "Ethernet" controls of this page: the four
// address panels, the Ethernet, Modbus TCP, web and EtherNet/IP options and
// the network debug buttons. Another image shows the frames page with no
// frame (the Profibus master's settings are its network editor, opened with
// the gateway's node selected, as one command). Leaving it
// reads the settings back into the image and saves the image, once per
// showing. An Ethernet page goes into its image only when the user changed
// something on it since it was shown: a page left untouched never writes
// its values over what the image got meanwhile (a configuration read from
// the module).
#pragma once

#include "app/pages/ControlsBinding.h"
#include "app/pages/PageHost.h"
#include "gateways/images/GatewayForms.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class TAnybusConfig;
class TEthernetConfig;
class TOctetEdits;

class TGatewayConfigPage : public TPage, public IGatewayPage
{
    Q_OBJECT
public:
    explicit TGatewayConfigPage(TPageHost& host, QWidget* parent = nullptr);
    ~TGatewayConfigPage() override;

    // The image shown, or nullptr.
    TAnybusConfig* CurrentImage() const;
    // The user changed a control of the Ethernet page since it was shown
    // or last taken into its image.
    bool Edited() const { return FEdited; }
    TEthernetConfig* CurrentEthernetImage() const;

    void ShowForNode(TTreeNode* node) override;
    void ApplyOnLeave() override;

    // ---- IGatewayPage ----
    TGatewayPageControls& Controls() override { return FControls; }
    void ShowControls();

    // The four octet edits of each panel, the first octet first.
    std::array<QLineEdit*, 4> IP_Edits{};
    std::array<QLineEdit*, 4> Subnet_Edits{};
    std::array<QLineEdit*, 4> Gateway_Edits{};
    std::array<QLineEdit*, 4> SMTP_Edits{};
    QWidget* IP_Panel = nullptr;
    QWidget* Subnet_Panel = nullptr;
    QWidget* Gateway_Panel = nullptr;
    QWidget* SMTP_Panel = nullptr;
    QGroupBox* EthOptions_GroupBox = nullptr;
    QSpinBox* ConnectTimeout_SpinEdit = nullptr;
    QCheckBox* EnEthSwitch_CheckBox = nullptr;
    QCheckBox* DHCP_CheckBox = nullptr;
    QGroupBox* MBOptions_GroupBox = nullptr;
    QCheckBox* ModbusTCP_CheckBox = nullptr;
    QSpinBox* MB_ConTimeout_SpinEdit = nullptr;
    QGroupBox* WebOptions_GroupBox = nullptr;
    QCheckBox* AdminMode_CheckBox = nullptr;
    QCheckBox* HTTP_CheckBox = nullptr;
    QCheckBox* FTP_CheckBox = nullptr;
    QCheckBox* Telnet_CheckBox = nullptr;
    QCheckBox* VFS_CheckBox = nullptr;
    QSpinBox* DebugPort_SpinEdit = nullptr;
    QGroupBox* EthernetIP_GroupBox = nullptr;
    QCheckBox* EthernetIP_CheckBox = nullptr;
    QGroupBox* OnLine_GroupBox = nullptr;
    QCheckBox* EthDebugEnable_CheckBox = nullptr;
    QPushButton* EthDebug_BitBtn = nullptr;
    QPushButton* ModbusTCPTest_BitBtn = nullptr;
    QPushButton* EthProgram_BitBtn = nullptr;
    QPushButton* EthRead_BitBtn = nullptr;
    QPushButton* Settings_Button = nullptr;
    QPushButton* MonitorComms_BitBtn = nullptr;
    QPushButton* Loopback_Button = nullptr;

    // ---- The handlers of the Ethernet controls ----
    // Entering "Network Debug Options: ": the page goes to the image (when
    // the user changed it) and the debug socket takes the image's IP
    // address.
    void SetSocketIPAddress();
    void EthDebug_BitBtnClick();
    void ModbusTCPTest_BitBtnClick();
    void EthProgram_BitBtnClick();
    void EthRead_BitBtnClick();
    void Settings_ButtonClick();
    void MonitorComms_BitBtnClick();
    void Loopback_ButtonClick();
    void EnEthSwitch_CheckBoxClick(bool on);
    // The sixteen octet edits share their handler with the debug socket
    // settings' address.
    void IPChange(QLineEdit* edit);
    void IPExit(QLineEdit* edit);

private:
    void BuildEthernet(QWidget* content);
    QWidget* NewAddressPanel(const char* name, const char* prefix, std::array<QLineEdit*, 4>& edits,
                             TAddressEdits& field, QWidget* parent);
    // The dotted address the debug socket settings hold.
    QString SocketAddressText() const;
    // The page's edits to the image (stored as a command of their own when
    // the user changed any; `queued` while focus moves) and the image's
    // address to the debug socket. False when the store failed: the project
    // is read again, this page with it.
    bool TakeSocketAddress(bool queued);
    // Asks `question` + the socket address (Yes/No); false also when the
    // page's edits could not be stored.
    bool ConfirmWithAddress(const QString& question);
    void ShowRegisterDebug(bool modbus);
    // "The image takes its settings page" before a command: the page's
    // values when the user changed any (the page shows the image's own
    // otherwise).
    void TakeChangedPage(TEthernetConfig& image);
    // A Profibus master's node: its network editor, after the selection
    // change that showed the node has ended.
    void OpenNetworkEditor();

    TGatewayPageControls FControls;
    TControlsBinding FBinding;
    QWidget* FEthernet = nullptr;
    TOctetEdits* FOctets = nullptr;
    bool FEdited = false;
};
