// The page of an N8 unit's Ethernet interface: enabled, DHCP client, the
// gateway, the address and the network mask, each written to the interface
// as it is committed.
#pragma once

#include "views/frames/FrameView.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class TFrame_IPAddress;
class TNetwork;

class TFrame_ViewNetworkSettings : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewNetworkSettings(QWidget* parent, TObjectBasic* object);
    TFrame_ViewNetworkSettings(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);

    QCheckBox* CheckBox_Enabled = nullptr;
    QLabel* Label_Gateway = nullptr;
    TFrame_IPAddress* Frame_GatewayIP = nullptr;
    QGroupBox* GroupBox_EthernetPort = nullptr;
    QCheckBox* CheckBox_DHCP = nullptr;
    QLabel* Label_IPAddress = nullptr;
    TFrame_IPAddress* Frame_IPAddress = nullptr;
    QLabel* Label_NetworkMask = nullptr;
    TFrame_IPAddress* Frame_NetworkMask = nullptr;

    void LoadView() override;
    void Notify(TObjectMessage message) override;
    // The port box follows "Enabled"; the address rows are editable when the
    // port is enabled and no DHCP client.
    void ApplyEnabling();

private:
    TNetwork* Network() const;
    // The interface's unit's project (an interface belongs to its unit's
    // address information, not to the unit itself).
    TProject* EditedProject() const override;
};
