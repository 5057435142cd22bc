// The dialogs of a network interface: the base keeps the interface, the
// "Radio IP Configuration" dialog edits the radio address and mask of a
// unit and refuses an address another unit uses.
#pragma once

#include "views/FormView.h"

class QLabel;
class QPushButton;
class TFrame_IPAddress;
class TFrame_IPAddressAndSubnet;
class TIPAddressInformation;
class TNetwork;
class TUnitBase;

class TForm_ViewNetworkObject : public TForm_View
{
    Q_OBJECT
public:
    TForm_ViewNetworkObject(QWidget* owner, TObjectBasic* object);
    TForm_ViewNetworkObject(QWidget* owner, TObjectListBase* list, TObjectBasic* item);

    QPushButton* Button_OK = nullptr;
    QPushButton* Button_Cancel = nullptr;

    virtual void BindNetwork();
    TNetwork* GetNetwork() const { return FNetwork; }

protected:
    // The buttons' row, for subclasses to place last.
    class QHBoxLayout* ButtonRow = nullptr;
    TNetwork* FNetwork = nullptr;
};

class TForm_ViewNetworkUnitRadio : public TForm_ViewNetworkObject
{
    Q_OBJECT
public:
    TForm_ViewNetworkUnitRadio(QWidget* owner, TObjectBasic* object);
    TForm_ViewNetworkUnitRadio(QWidget* owner, TObjectListBase* list, TObjectBasic* item);

    QLabel* Label_Message = nullptr;
    TFrame_IPAddressAndSubnet* Frame_AddressAndSubnet = nullptr;
    // The frame's two editors: the radio address and its network mask.
    TFrame_IPAddress* Frame_IPAddress = nullptr;
    TFrame_IPAddress* Frame_NetworkMask = nullptr;

    void BindNetwork() override;
    void LoadView() override;
    // The entries make a usable address: the message says why not, and OK
    // is enabled exactly when they do.
    bool CheckEntries();
    void OKClick();

private:
    void Build();
    TUnitBase* FUnit = nullptr;
    TIPAddressInformation* FNetworks = nullptr;
};
