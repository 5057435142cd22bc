#include "views/n8connect/UnitConnectForm.h"

#include "foundation/objects/ObjectChange.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/units/UnitObject.h"

#include "comms/n8/ConnectionHistory.h"
#include "comms/n8/EthernetConnection.h"
#include "foundation/core/Exceptions.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/Utilities.h"
#include "n8model/units/N8Transfer.h"
#include "n8model/units/UnitN8Base.h"
#include "n8model/units/UnitsN8.h"
#include "n8model/units/XMLConfig.h"
#include "project/units/UnitObject.h"
#include "views/MainWindowSeam.h"
#include "views/n8connect/UnitConnectionFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TSeam<TN8Ports>& N8PortsSeam()
{
    static TSeam<TN8Ports> seam;
    return seam;
}

TForm_ViewUnitConnect::TForm_ViewUnitConnect(QWidget* owner, TObjectBasic* object) : TForm_View(owner, object)
{
    Build();
}

TForm_ViewUnitConnect::TForm_ViewUnitConnect(QWidget* owner, TObjectListBase* list, TObjectBasic* item)
    : TForm_View(owner, list, item)
{
    Build();
}

TForm_ViewUnitConnect::~TForm_ViewUnitConnect() = default;

void TForm_ViewUnitConnect::Build()
{
    // Opened by a unit's command, which knows no window: the dialog stands
    // over, and is centred on, the window the user works in.
    if (!parentWidget())
        if (QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : MainWindowSeam().Get())
            setParent(owner, windowFlags());
    setObjectName(QStringLiteral("Form_ViewUnitConnect"));
    setWindowTitle(QStringLiteral("Connect to Unit"));
    Unit = BoundObjectOfClass<TUnit>();
    auto* layout = new QVBoxLayout(this);
    FrameConnection = new TFrame_ViewUnitConnection(this, BoundObject);
    FrameConnection->setObjectName(QStringLiteral("FrameConnection"));
    FrameConnection->OnChange = [this](TFrame_ViewUnitConnection*) { FrameChanged(); };
    layout->addWidget(FrameConnection);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn_OK = new QPushButton(QStringLiteral("Connect"), this);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setDefault(true);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    layout->addLayout(buttons);
    connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { reject(); });
    RescaleOnce();
}

void TForm_ViewUnitConnect::LoadView()
{
    TForm_View::LoadView();
    FrameConnection->Unit = Unit;
    FrameConnection->LoadView();
    ShowLastConnection();
}

int TForm_ViewUnitConnect::LoadAndConnect()
{
    LoadView();
    return mrOk;
}

void TForm_ViewUnitConnect::ShowLastConnection()
{
    TConnectionHistory* history = ConnectionHistoryOf(Unit);
    FrameConnection->SelectKindByName(history ? history->GetOpDiagLast() : QString());
    if (FrameConnection->Kind == ckUSBExternal)
        FrameConnection->btnUsbRefresh->click();
}

void TForm_ViewUnitConnect::FrameChanged()
{
    BitBtn_OK->setEnabled(FrameConnection->IsReady());
}

void TForm_ViewUnitConnect::showEvent(QShowEvent* event)
{
    FrameConnection->SetVisibleKinds(1 | 2);
    TForm_View::showEvent(event);
}

void TForm_ViewUnitConnect::closeEvent(QCloseEvent* event)
{
    if (Busy) {
        event->ignore();
        return;
    }
    TForm_View::closeEvent(event);
}

void TForm_ViewUnitConnect::reject()
{
    if (!Busy)
        TForm_View::reject();
}

void TForm_ViewUnitConnect::RememberConnection(TConnectionHistory& history, int kind)
{
    const QString address = FrameConnection->GetAddress();
    const auto remember = [&] {
        if (kind == ckEthernet)
            history.SetEthernetIPAddressLastSuccessful(TextToIPAddress(address));
        history.SetOpDiagLast(ConnectionKindName(kind));
        history.ApplyChange(false, false, nullptr);
        return true;
    };
    TProject* project = Unit ? Unit->GetProject() : nullptr;
    if (!project || TProjectChangeScope::IsOpen()) {
        remember();
        return;
    }
    // The connection used is remembered as a command of its own. The
    // windows above this one hold the unit, so the project is not read
    // again: a write that fails puts the files back and the history as the
    // file holds it, and says so once; the connection goes on.
    TObjectChange change({&history});
    if (!RunProjectChangeQueued(project, this, remember, false))
        change.Undo();
}

void TForm_ViewUnitConnect::BitBtn_OKClick()
{
    if (Busy)
        return;
    struct TRestore
    {
        TForm_ViewUnitConnect& Form;
        ~TRestore()
        {
            Form.Busy = false;
            Form.FrameConnection->setEnabled(true);
        }
    } restore{*this};
    FrameConnection->setEnabled(false);
    Busy = true;
    THourglass hourglass;
    auto* n8 = TUnitN8Base::AsUnitN8Base(Unit);
    if (!Connection && n8) {
        FOwnConnection = std::make_unique<Tn8TelnetConnection>(n8->GetTransferUnit());
        Connection = FOwnConnection.get();
    }
    int result = mrNone;
    try {
        if (!Connection)
            throw Exception(QStringLiteral("No connection"));
        const int kind = FrameConnection->Kind;
        if (kind <= ckUSBExternal)
            Connection->Host = FrameConnection->GetAddress();
        else
            result = mrAbort;
        Connection->Port = N8PortsSeam().Get().Telnet;
        Connection->FtpPort = N8PortsSeam().Get().Ftp;
        const int opened = Connection->Open(true);
        result = mrNone;
        if (opened == orConnectionOK) {
            // The unit judges the device: an N8 unit wants an N8, the other
            // units answer through the unit base.
            const TN8DeviceInfoRec device = ToN8DeviceInfoRec(Connection->GetDeviceInfo());
            int check = mrOk;
            if (TUnitN8* unit = TUnitN8::AsUnitN8(Unit))
                check = unit->CheckConnectedDevice(device);
            else if (Unit)
                check = Unit->CheckConnectedDevice(ToUnitDeviceInfo(device)) ? mrOk : mrCancel;
            if (check == mrOk) {
                if (TConnectionHistory* history = ConnectionHistoryOf(Unit))
                    RememberConnection(*history, kind);
                result = mrOk;
            }
        } else {
            QString text = QStringLiteral("Connection failed - ") + OpenResultText(opened);
            if (kind == ckUSBExternal && opened == orBadConnection)
                text += QStringLiteral(" (try unpluging the USB Device and reconnecting it)");
            ShowError(text);
        }
    } catch (...) {
        result = mrAbort;
    }
    if (result != mrNone) {
        Busy = false;
        done(result);
    }
}
