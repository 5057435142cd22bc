/*
 * Shows the IP settings of a network interface and stores each change as it is made, with no OK
 * step. A committed address or a clicked box runs one project edit that calls the matching Change
 * method of the interface. When the bound object reports a new value or a refresh, Notify loads
 * the page again. Loading fills the editors without triggering those edits, and ApplyEnabling then
 * derives from the two check boxes what can be edited.
 */
#include "views/n8/NetworkSettingsFrame.h"

#include "n8model/network/Networks.h"
#include "project/units/UnitBaseObject.h"
#include "views/n8/FrameIPAddress.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

TFrame_ViewNetworkSettings::TFrame_ViewNetworkSettings(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewNetworkSettings(parent, object, TObjectArray())
{}

TFrame_ViewNetworkSettings::TFrame_ViewNetworkSettings(QWidget* parent, TObjectBasic* object,
                                                       const TObjectArray& objects)
    : TFrame_View(parent, object, objects, QStringLiteral("Frame_ViewNetworkSettings"))
{
    auto* layout = new QVBoxLayout(this);
    CheckBox_Enabled = new QCheckBox(QStringLiteral("Enabled"), this);
    CheckBox_Enabled->setObjectName(QStringLiteral("CheckBox_Enabled"));
    layout->addWidget(CheckBox_Enabled);
    auto* gateway = new QFormLayout;
    Label_Gateway = new QLabel(QStringLiteral("Gateway IP Address"), this);
    Frame_GatewayIP = new TFrame_IPAddress(this);
    Frame_GatewayIP->setObjectName(QStringLiteral("Frame_GatewayIP"));
    gateway->addRow(Label_Gateway, Frame_GatewayIP);
    layout->addLayout(gateway);

    GroupBox_EthernetPort = new QGroupBox(QStringLiteral("Ethernet Port"), this);
    GroupBox_EthernetPort->setObjectName(QStringLiteral("GroupBox_EthernetPort"));
    auto* port = new QFormLayout(GroupBox_EthernetPort);
    CheckBox_DHCP = new QCheckBox(QStringLiteral("Obtain IP Address Automatically"), GroupBox_EthernetPort);
    CheckBox_DHCP->setObjectName(QStringLiteral("CheckBox_DHCP"));
    port->addRow(CheckBox_DHCP);
    Label_IPAddress = new QLabel(QStringLiteral("IP Address"), GroupBox_EthernetPort);
    Frame_IPAddress = new TFrame_IPAddress(GroupBox_EthernetPort);
    Frame_IPAddress->setObjectName(QStringLiteral("Frame_IPAddress"));
    port->addRow(Label_IPAddress, Frame_IPAddress);
    Label_NetworkMask = new QLabel(QStringLiteral("IP Network Mask"), GroupBox_EthernetPort);
    Frame_NetworkMask = new TFrame_IPAddress(GroupBox_EthernetPort);
    Frame_NetworkMask->setObjectName(QStringLiteral("Frame_NetworkMask"));
    port->addRow(Label_NetworkMask, Frame_NetworkMask);
    layout->addWidget(GroupBox_EthernetPort);
    layout->addStretch(1);

    // As a mask, this editor accepts a zero first octet and is not checked as a host address.
    Frame_NetworkMask->SetAddressKind(TFrame_IPAddress::NetworkMask);
    Frame_IPAddress->SetMaskFrame(Frame_NetworkMask);
    // The gateway is checked against the same mask as the address, but the two are not compared
    // with each other.
    Frame_GatewayIP->SetMaskFrame(Frame_NetworkMask);
    // Each address or box is one command: it ends inside the boxes' own
    // events, so a write that fails reads the project again once they are
    // done (the page then shows what is stored).
    auto* self = static_cast<IObjectObserver*>(this);
    Frame_GatewayIP->OnAddressChange = [this, self](TFrame_IPAddress* frame) {
        // The interface is looked up at each change instead of being captured, so the handler
        // follows whatever object is bound at that moment. With none bound, nothing is stored.
        if (TNetwork* network = Network())
            RunProjectEdit([network, self, frame] {
                network->ChangeGateWayIP(self, frame->GetAddress());
                return true;
            });
        return true;
    };
    Frame_IPAddress->OnAddressChange = [this, self](TFrame_IPAddress* frame) {
        if (TNetwork* network = Network())
            RunProjectEdit([network, self, frame] {
                network->ChangeIPAddress(self, frame->GetAddress());
                return true;
            });
        return true;
    };
    Frame_NetworkMask->OnAddressChange = [this, self](TFrame_IPAddress* frame) {
        Frame_IPAddress->Validate();
        Frame_GatewayIP->Validate();
        if (TNetwork* network = Network())
            RunProjectEdit([network, self, frame] {
                network->ChangeIPNetworkMask(self, frame->GetAddress());
                return true;
            });
        return true;
    };
    // The clicked signal is used because setChecked does not send it, so loading the page does not
    // write the setting back.
    connect(CheckBox_Enabled, &QCheckBox::clicked, this, [this, self] {
        if (!Updating)
            if (TNetwork* network = Network())
                RunProjectEdit([this, network, self] {
                    network->ChangeIPEnabled(self, CheckBox_Enabled->isChecked());
                    return true;
                });
        // Runs even when nothing was stored, so the enabled state follows the box in any case.
        ApplyEnabling();
    });
    connect(CheckBox_DHCP, &QCheckBox::clicked, this, [this, self] {
        if (!Updating)
            if (TNetwork* network = Network())
                RunProjectEdit([this, network, self] {
                    network->ChangeDHCPServiceUse(self, CheckBox_DHCP->isChecked());
                    return true;
                });
        ApplyEnabling();
    });
}

// Callers must expect null and test for it, as there may be no interface to edit.
TNetwork* TFrame_ViewNetworkSettings::Network() const
{
    return TNetwork::AsNetwork(BoundObject);
}

// The project is reached through the interface's unit; without an interface or a unit the base
// class answers instead.
TProject* TFrame_ViewNetworkSettings::EditedProject() const
{
    const TNetwork* network = Network();
    const TUnitBase* unit = network ? network->GetUnit() : nullptr;
    return unit ? unit->GetProject() : TFrame_View::EditedProject();
}

void TFrame_ViewNetworkSettings::LoadView()
{
    TNetwork* network = Network();
    if (!network)
        return;
    RunUpdating([this, network] {
        CheckBox_Enabled->setChecked(network->GetIPEnabled());
        CheckBox_DHCP->setChecked(network->GetDHCPServiceUse());
        // SetAddress does not call OnAddressChange, so filling the three editors starts no project
        // edit.
        Frame_GatewayIP->SetAddress(network->GetGateWayIP());
        Frame_IPAddress->SetAddress(network->GetIPAddress());
        Frame_NetworkMask->SetAddress(network->GetIPNetworkMask());
        // The gateway and the address were checked as they were shown, against
        // the mask the editor held before: check them again against the
        // interface's own mask.
        Frame_GatewayIP->Validate();
        Frame_IPAddress->Validate();
        // Needed here because setChecked above does not run the click handlers, which otherwise
        // update the enabled state.
        ApplyEnabling();
    });
}

void TFrame_ViewNetworkSettings::Notify(TObjectMessage message)
{
    // Messages from other senders are ignored, as are other codes from the bound object.
    if (message.Sender == BoundObject && (message.Code == omValueChanged || message.Code == omRefresh))
        LoadView();
}

// With Enabled off, the whole port group is disabled. With Enabled and DHCP both on, the DHCP box
// stays usable while address and mask are locked. They can be edited only with Enabled on and DHCP
// off. The gateway editor is left as it is in each case.
void TFrame_ViewNetworkSettings::ApplyEnabling()
{
    // The state comes from the boxes, not from the interface, so LoadView must set them before it
    // calls this.
    const bool enabled = CheckBox_Enabled->isChecked();
    GroupBox_EthernetPort->setEnabled(enabled);
    CheckBox_DHCP->setEnabled(enabled);
    const bool editable = enabled && !CheckBox_DHCP->isChecked();
    for (QLabel* label : {Label_IPAddress, Label_NetworkMask})
        label->setEnabled(editable);
    Frame_IPAddress->SetEditEnabled(editable);
    Frame_NetworkMask->SetEditEnabled(editable);
}
