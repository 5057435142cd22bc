/*
 * Edits the radio address and mask of a network interface and stores both together when OK is
 * clicked. The base dialog creates the buttons and binds the interface; the radio dialog adds the
 * editors, loads them and checks them. Each change of text and each commit runs CheckEntries,
 * which sets the message and the state of OK.
 */
#include "views/n8/NetworkRadioForm.h"

#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/Utilities.h"
#include "n8model/network/Networks.h"
#include "views/gateway/DialogButtons.h"
#include "views/n8/FrameIPAddress.h"
#include "views/n8/FrameIPAddressAndSubnet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// ---- TForm_ViewNetworkObject --------------------------------------------------------------------------

TForm_ViewNetworkObject::TForm_ViewNetworkObject(QWidget* owner, TObjectBasic* object) : TForm_View(owner, object)
{
    // The row is not placed in a layout here and OK gets no handler; a subclass has to supply
    // both.
    ButtonRow = OkCancelRow(this, QStringLiteral("OK"), Button_OK, Button_Cancel);
    Button_OK->setDefault(true);
    connect(Button_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    BindNetwork();
}

TForm_ViewNetworkObject::TForm_ViewNetworkObject(QWidget* owner, TObjectListBase*, TObjectBasic* item)
    : TForm_ViewNetworkObject(owner, item)
{}

void TForm_ViewNetworkObject::BindNetwork()
{
    FNetwork = TNetwork::AsNetwork(BoundObject);
}

// ---- TForm_ViewNetworkUnitRadio ---------------------------------------------------------------------------

TForm_ViewNetworkUnitRadio::TForm_ViewNetworkUnitRadio(QWidget* owner, TObjectBasic* object)
    : TForm_ViewNetworkObject(owner, object)
{
    Build();
    // The base constructor has already called BindNetwork, but during its run that call reaches
    // only the base version. This one fills FUnit and FNetworks too.
    BindNetwork();
    LoadView();
    Frame_AddressAndSubnet->ValidateBoth();
    CheckEntries();
}

TForm_ViewNetworkUnitRadio::TForm_ViewNetworkUnitRadio(QWidget* owner, TObjectListBase*, TObjectBasic* item)
    : TForm_ViewNetworkUnitRadio(owner, item)
{}

void TForm_ViewNetworkUnitRadio::Build()
{
    setWindowTitle(QStringLiteral("Radio IP Configuration"));
    // Takes back the default set by the base class, so that Return does not press OK.
    Button_OK->setDefault(false);
    Button_OK->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    Label_Message = new QLabel(this);
    Label_Message->setObjectName(QStringLiteral("Label_Message"));
    Label_Message->setWordWrap(true);
    // The address and its mask, the address checked against the mask.
    Frame_AddressAndSubnet = new TFrame_IPAddressAndSubnet(this);
    Frame_IPAddress = Frame_AddressAndSubnet->Frame_IPAddress;
    Frame_NetworkMask = Frame_AddressAndSubnet->Frame_IPNetworkMask;
    SetActiveControl(Frame_IPAddress->OctetEdit(3));
    layout->addWidget(Frame_AddressAndSubnet);
    layout->addWidget(Label_Message);
    layout->addLayout(ButtonRow);
    for (TFrame_IPAddress* frame : {Frame_IPAddress, Frame_NetworkMask}) {
        // A new mask can change the verdict on the address, so a commit in either editor validates
        // both.
        frame->OnAddressChange = [this](TFrame_IPAddress*) {
            Frame_AddressAndSubnet->ValidateBoth();
            return CheckEntries();
        };
        frame->OnTextChange = [this](QLineEdit*) { CheckEntries(); };
    }
    connect(Button_OK, &QPushButton::clicked, this, [this] { OKClick(); });
}

void TForm_ViewNetworkUnitRadio::BindNetwork()
{
    TForm_ViewNetworkObject::BindNetwork();
    FUnit = FNetwork ? FNetwork->GetUnit() : nullptr;
    FNetworks = FNetwork ? FNetwork->GetInformation() : nullptr;
}

void TForm_ViewNetworkUnitRadio::LoadView()
{
    if (!FNetwork)
        return;
    Frame_IPAddress->SetAddress(FNetwork->GetIPAddress());
    Frame_NetworkMask->SetAddress(FNetwork->GetIPNetworkMask());
}

bool TForm_ViewNetworkUnitRadio::CheckEntries()
{
    bool result = false;
    // The label shows cross-check messages only; the reason for a single wrong octet is in its
    // box's tool tip. The mask editor has no mask of its own to check against, so its message
    // stays empty and trimming removes the line break.
    if (Frame_IPAddress->HasError() || Frame_NetworkMask->HasError())
        Label_Message->setText(
            (Frame_IPAddress->CrossCheckMessage() + QStringLiteral("\n") + Frame_NetworkMask->CrossCheckMessage())
                .trimmed());
    else {
        const int prefix = NetMaskToPrefixLength(Frame_NetworkMask->GetAddress());
        const int needed = NetMaskTrailingPrefixLength(Frame_IPAddress->GetAddress() & Frame_NetworkMask->GetAddress());
        if (prefix <= 0)
            Label_Message->setText(QStringLiteral("Please set Network Mask"));
        else if (prefix < needed)
            Label_Message->setText(QStringLiteral("Set the number of Network Mask bits to at least %1").arg(needed));
        else {
            Label_Message->clear();
            result = true;
        }
    }
    Button_OK->setEnabled(result);
    return result;
}

void TForm_ViewNetworkUnitRadio::OKClick()
{
    if (!FNetwork)
        return;
    // The entries are not checked again here: CheckEntries keeps OK disabled until they pass.
    try {
        FNetwork->ApplyRadioSettings(static_cast<IObjectObserver*>(this), Frame_IPAddress->GetAddress(),
                                     Frame_NetworkMask->GetAddress());
    } catch (const Exception& error) {
        // The dialog stays open with its entries.
        ShowError(error.Message());
        return;
    }
    done(mrOk);
}
