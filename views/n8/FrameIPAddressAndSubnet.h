// An IP address and its network mask, edited together: the address editor
// is checked against the mask editor.
#pragma once

#include "views/frames/FrameBase.h"

class QLabel;
class TFrame_IPAddress;

class TFrame_IPAddressAndSubnet : public TFrame_Base
{
    Q_OBJECT
public:
    explicit TFrame_IPAddressAndSubnet(QWidget* parent = nullptr);

    QLabel* Label_IPAddress = nullptr;
    QLabel* Label_IPSubnetMask = nullptr;
    TFrame_IPAddress* Frame_IPAddress = nullptr;
    TFrame_IPAddress* Frame_IPNetworkMask = nullptr;

    // The address editor checks against the mask editor.
    virtual void LinkMaskFrame();
    // The mask editor edits a network mask.
    virtual void SetMaskKind();
    // Validates the address, then the mask; answers the mask's result.
    bool ValidateBoth();
};
