/*
 * Joins an address editor and a mask editor in one form. The address editor reads the mask
 * editor's value whenever it checks itself, and the frame keeps no address of its own.
 */
#include "views/n8/FrameIPAddressAndSubnet.h"

#include "views/n8/FrameIPAddress.h"

#include <QFormLayout>
#include <QLabel>

TFrame_IPAddressAndSubnet::TFrame_IPAddressAndSubnet(QWidget* parent)
    : TFrame_Base(parent, QStringLiteral("Frame_IPAddressAndSubnet"))
{
    auto* layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setLabelAlignment(Qt::AlignRight);
    Label_IPAddress = new QLabel(QStringLiteral("IP Address"), this);
    Label_IPAddress->setObjectName(QStringLiteral("Label_IPAddress"));
    Label_IPSubnetMask = new QLabel(QStringLiteral("IP Network Mask"), this);
    Label_IPSubnetMask->setObjectName(QStringLiteral("Label_IPSubnetMask"));
    Frame_IPAddress = new TFrame_IPAddress(this);
    Frame_IPAddress->setObjectName(QStringLiteral("Frame_IPAddress"));
    Frame_IPNetworkMask = new TFrame_IPAddress(this);
    Frame_IPNetworkMask->setObjectName(QStringLiteral("Frame_IPNetworkMask"));
    layout->addRow(Label_IPAddress, Frame_IPAddress);
    layout->addRow(Label_IPSubnetMask, Frame_IPNetworkMask);
    // Virtual calls in a constructor run this class's versions, so a subclass overriding either
    // must call its own afterwards.
    LinkMaskFrame();
    SetMaskKind();
}

void TFrame_IPAddressAndSubnet::LinkMaskFrame()
{
    Frame_IPAddress->SetMaskFrame(Frame_IPNetworkMask);
}

void TFrame_IPAddressAndSubnet::SetMaskKind()
{
    Frame_IPNetworkMask->SetAddressKind(TFrame_IPAddress::NetworkMask);
}

bool TFrame_IPAddressAndSubnet::ValidateBoth()
{
    // The result is dropped here but stays in the editor's marks, where HasError finds it.
    Frame_IPAddress->Validate();
    return Frame_IPNetworkMask->Validate();
}
