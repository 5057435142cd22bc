/*
 * Shows the settings of a gateway's Anybus-type image and runs the online commands for an Ethernet
 * one. An Ethernet image fills FControls, and FBinding carries that state to the widgets and the
 * user's changes back. Other images leave the general page in front, and a Profibus master also
 * opens its network editor. FEdited records that the user changed something: ApplyOnLeave and the
 * socket address step use it to decide whether the image must be stored. The online commands first
 * bring the socket's address up to date, and stop if doing so made the project be read again,
 * because the image they hold may then be gone.
 */
#include "app/pages/GatewayConfigPage.h"

#include "app/TarvixStartup.h"
#include "app/pages/GeneralPage.h"
#include "app/shell/MainWindow.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/widgets/NamedControls.h"
#include "gateways/fieldbus/AnybusConfig.h"
#include "gateways/fieldbus/EthernetConfig.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "legacy/image240c/Maps240c.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/units/UnitObject.h"
#include "views/ViewsServices.h"
#include "views/commslog/OctetEdits.h"
#include "views/commslog/TheCommsForm.h"
#include "views/commslog/TheLoopbackForm.h"
#include "views/commslog/TheSocketForm.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/tree/ProjectTreeModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The widget type needs a constructor that takes just a parent; the object name lets the control
// be found by name.
template <class W> W* Named(const QString& name, QWidget* parent)
{
    auto* widget = new W(parent);
    widget->setObjectName(name);
    return widget;
}

QPushButton* NamedButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = Named<QPushButton>(QLatin1String(name), parent);
    button->setText(caption);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// FOctets is created in the initialiser list because BuildEthernet registers every address edit
// with it.
TGatewayConfigPage::TGatewayConfigPage(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("TabSheet_GatewayConfig"), QStringLiteral("GatewayConfig_ScrollBox"), parent),
      FOctets(new TOctetEdits(this))
{
    FEthernet = new QWidget;
    FEthernet->setObjectName(QStringLiteral("TabSheet_Ethernet"));
    BuildEthernet(FEthernet);
    SetContent(FEthernet);
}

// The images reach their page through a static pointer, so it is cleared here, but only if it
// still points to this page: another page may have installed itself since.
TGatewayConfigPage::~TGatewayConfigPage()
{
    if (TUserConfig::GetPage() == this)
        TUserConfig::SetPage(nullptr);
}

// Looked up from the node at each call and not cached, so a released node or an image of another
// kind gives nullptr.
TAnybusConfig* TGatewayConfigPage::CurrentImage() const
{
    TTreeNode* node = Node();
    return node ? dynamic_cast<TAnybusConfig*>(node->GetUserConfig()) : nullptr;
}

TEthernetConfig* TGatewayConfigPage::CurrentEthernetImage() const
{
    return dynamic_cast<TEthernetConfig*>(CurrentImage());
}

// Builds one dotted address as four edits. Names come from the prefix and the index, so prefix IP
// and index 2 give IP_Byte2_Edit. Each edit is bound to the entry of the same index in `field`,
// which must outlive the binding.
QWidget* TGatewayConfigPage::NewAddressPanel(const char* name, const char* prefix, std::array<QLineEdit*, 4>& edits,
                                             TAddressEdits& field, QWidget* parent)
{
    auto* panel = Named<QWidget>(QLatin1String(name), parent);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        auto* edit =
            Named<QLineEdit>(QStringLiteral("%1_Byte%2_Edit").arg(QLatin1String(prefix), QString::number(i)), panel);
        // Three characters are enough for the largest octet, 255.
        edit->setMaxLength(3);
        edit->setFixedWidth(44);
        edit->setAlignment(Qt::AlignRight);
        // A dot goes before every edit but the first: three dots for four octets.
        if (i > 0)
            row->addWidget(new QLabel(QStringLiteral("."), panel));
        row->addWidget(edit);
        edits[std::size_t(i)] = edit;
        FBinding.Text(edit, field[std::size_t(i)]);
        FOctets->Add(edit);
    }
    row->addStretch(1);
    return panel;
}

void TGatewayConfigPage::BuildEthernet(QWidget* content)
{
    // The bindings and the Also lambda keep references into this struct. FControls may be assigned
    // new values, as ShowForNode does, but must stay the same object for as long as the widgets
    // live.
    TEthernetControls& c = FControls.Ethernet;
    auto* columns = new QHBoxLayout(content);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    columns->addStretch(1);

    EthOptions_GroupBox = Named<QGroupBox>(QStringLiteral("EthOptions_GroupBox"), content);
    EthOptions_GroupBox->setTitle(QStringLiteral("Ethernet Options: "));
    auto* options = new QFormLayout(EthOptions_GroupBox);
    IP_Panel = NewAddressPanel("IP_Panel", "IP", IP_Edits, c.IP, content);
    Subnet_Panel = NewAddressPanel("Subnet_Panel", "Subnet", Subnet_Edits, c.Subnet, content);
    Gateway_Panel = NewAddressPanel("Gateway_Panel", "Gateway", Gateway_Edits, c.Gateway, content);
    ConnectTimeout_SpinEdit = NamedSpin("ConnectTimeout_SpinEdit", content, 0, 255);
    EnEthSwitch_CheckBox = NamedCheck("EnEthSwitch_CheckBox",
                                      QStringLiteral("Enable Switch Address.............................."), content);
    DHCP_CheckBox = NamedCheck("DHCP_CheckBox", QStringLiteral("DHCP"), content);
    options->addRow(QStringLiteral("IP Address"), IP_Panel);
    options->addRow(QStringLiteral("Subnet Mask"), Subnet_Panel);
    options->addRow(QStringLiteral("Gateway Address"), Gateway_Panel);
    options->addRow(QStringLiteral("Connect Timeout"), ConnectTimeout_SpinEdit);
    options->addRow(EnEthSwitch_CheckBox);
    options->addRow(DHCP_CheckBox);
    left->addWidget(EthOptions_GroupBox);

    MBOptions_GroupBox = Named<QGroupBox>(QStringLiteral("MBOptions_GroupBox"), content);
    MBOptions_GroupBox->setTitle(QStringLiteral("Modbus TCP Options: "));
    auto* modbus = new QFormLayout(MBOptions_GroupBox);
    ModbusTCP_CheckBox =
        NamedCheck("ModbusTCP_CheckBox", QStringLiteral("Enable Modbus Server.............................."), content);
    MB_ConTimeout_SpinEdit = NamedSpin("MB_ConTimeout_SpinEdit", content, 0, 65535);
    modbus->addRow(ModbusTCP_CheckBox);
    modbus->addRow(QStringLiteral("Connection Timeout"), MB_ConTimeout_SpinEdit);
    left->addWidget(MBOptions_GroupBox);

    EthernetIP_GroupBox = Named<QGroupBox>(QStringLiteral("EthernetIP_GroupBox"), content);
    EthernetIP_GroupBox->setTitle(QStringLiteral("Ethernet Industrial Protocol (Ethernet/IP): "));
    auto* ethernetIP = new QVBoxLayout(EthernetIP_GroupBox);
    EthernetIP_CheckBox = NamedCheck("EthernetIP_CheckBox", QStringLiteral("Enable Ethernet/IP"), content);
    ethernetIP->addWidget(EthernetIP_CheckBox);
    left->addWidget(EthernetIP_GroupBox);
    left->addStretch(1);

    WebOptions_GroupBox = Named<QGroupBox>(QStringLiteral("WebOptions_GroupBox"), content);
    WebOptions_GroupBox->setTitle(QStringLiteral("Web Options: "));
    auto* web = new QFormLayout(WebOptions_GroupBox);
    AdminMode_CheckBox = NamedCheck("AdminMode_CheckBox", QStringLiteral("Admin Mode"), content);
    HTTP_CheckBox = NamedCheck("HTTP_CheckBox", QStringLiteral("HTTP"), content);
    FTP_CheckBox = NamedCheck("FTP_CheckBox", QStringLiteral("FTP"), content);
    Telnet_CheckBox = NamedCheck("Telnet_CheckBox", QStringLiteral("Telnet"), content);
    VFS_CheckBox = NamedCheck("VFS_CheckBox", QStringLiteral("Virtual File System"), content);
    SMTP_Panel = NewAddressPanel("SMTP_Panel", "SMTP", SMTP_Edits, c.SMTP, content);
    DebugPort_SpinEdit = NamedSpin("DebugPort_SpinEdit", content, 0, 65535);
    for (QCheckBox* box : {AdminMode_CheckBox, HTTP_CheckBox, FTP_CheckBox, Telnet_CheckBox, VFS_CheckBox})
        web->addRow(box);
    web->addRow(QStringLiteral("SMTP Server"), SMTP_Panel);
    web->addRow(QStringLiteral("Debug Port"), DebugPort_SpinEdit);
    right->addWidget(WebOptions_GroupBox);

    OnLine_GroupBox = Named<QGroupBox>(QStringLiteral("OnLine_GroupBox"), content);
    OnLine_GroupBox->setTitle(QStringLiteral("Network Debug Options: "));
    auto* online = new QGridLayout(OnLine_GroupBox);
    EthDebugEnable_CheckBox = NamedCheck("EthDebugEnable_CheckBox", QStringLiteral("Enable Network Debug"), content);
    EthDebug_BitBtn = NamedButton("EthDebug_BitBtn", QStringLiteral("Debug I/O Reg's"), content);
    ModbusTCPTest_BitBtn = NamedButton("ModbusTCPTest_BitBtn", QStringLiteral("ModbusTCP Debug"), content);
    EthProgram_BitBtn = NamedButton("EthProgram_BitBtn", QStringLiteral("&Program Unit"), content);
    EthProgram_BitBtn->setToolTip(QStringLiteral("Write Configuration To Unit"));
    EthRead_BitBtn = NamedButton("EthRead_BitBtn", QStringLiteral("&Load Unit"), content);
    EthRead_BitBtn->setToolTip(QStringLiteral("Read Configuration From Unit"));
    Settings_Button = NamedButton("Settings_Button", QStringLiteral("Settings"), content);
    MonitorComms_BitBtn = NamedButton("MonitorComms_BitBtn", QStringLiteral("Monitor Comms"), content);
    Loopback_Button = NamedButton("Loopback_Button", QStringLiteral("Loopback Test"), content);
    online->addWidget(EthDebugEnable_CheckBox, 0, 0, 1, 2);
    online->addWidget(EthDebug_BitBtn, 1, 0);
    online->addWidget(ModbusTCPTest_BitBtn, 1, 1);
    online->addWidget(EthProgram_BitBtn, 2, 0);
    online->addWidget(EthRead_BitBtn, 2, 1);
    online->addWidget(Settings_Button, 3, 0);
    online->addWidget(MonitorComms_BitBtn, 3, 1);
    online->addWidget(Loopback_Button, 4, 0);
    right->addWidget(OnLine_GroupBox);
    right->addStretch(1);

    TControlsBinding& bind = FBinding;
    // Called only for changes the user makes: the binding drops the widgets' signals while Show()
    // runs, so filling the page does not mark it as edited.
    bind.OnUserChange = [this] { FEdited = true; };
    bind.Spin(ConnectTimeout_SpinEdit, c.ConnectTimeout);
    bind.Check(EnEthSwitch_CheckBox, c.SwitchAddress);
    bind.Check(DHCP_CheckBox, c.DHCP);
    bind.Check(ModbusTCP_CheckBox, c.ModbusServer);
    bind.Spin(MB_ConTimeout_SpinEdit, c.ModbusTimeout);
    bind.Check(AdminMode_CheckBox, c.AdminMode);
    bind.Check(HTTP_CheckBox, c.HTTP);
    bind.Check(FTP_CheckBox, c.FTP);
    bind.Check(Telnet_CheckBox, c.Telnet);
    bind.Check(VFS_CheckBox, c.VFS);
    bind.Spin(DebugPort_SpinEdit, c.DebugPort);
    bind.Check(EthernetIP_CheckBox, c.EthernetIP);
    bind.Check(EthDebugEnable_CheckBox, c.DebugEnabled);
    // Runs at the end of every Show(), because Show() works through its entries in the order they
    // were added. A change to one of these enabling or visibility fields has no effect on screen
    // until Show() is called again.
    bind.Also([this, &c] {
        for (QWidget* panel : {IP_Panel, Subnet_Panel, Gateway_Panel}) {
            panel->setEnabled(c.AddressesEnabled);
            QPalette palette = panel->palette();
            // Set on the panel, since the edits inside inherit its palette; the address then looks
            // grey while the switch supplies it.
            palette.setColor(QPalette::Text, c.AddressesEnabled ? Qt::black : Qt::gray);
            panel->setPalette(palette);
        }
        MBOptions_GroupBox->setEnabled(c.ModbusGroupEnabled);
        ModbusTCP_CheckBox->setEnabled(c.ModbusServerEnabled);
        WebOptions_GroupBox->setEnabled(c.WebGroupEnabled);
        EthernetIP_GroupBox->setVisible(c.EthernetIPGroupVisible);
        EthernetIP_GroupBox->setEnabled(c.EthernetIPGroupEnabled);
        OnLine_GroupBox->setMinimumHeight(c.OnlineGroupHeight);
        Loopback_Button->setVisible(c.LoopbackVisible);
    });

    // Connected to clicked and not toggled, so the setChecked calls made by Show() do not run the
    // handler. A click emits toggled first, so the binding has already taken the new value and set
    // FEdited.
    connect(EnEthSwitch_CheckBox, &QCheckBox::clicked, this, [this](bool on) { EnEthSwitch_CheckBoxClick(on); });
    connect(EthDebug_BitBtn, &QPushButton::clicked, this, [this] { EthDebug_BitBtnClick(); });
    connect(ModbusTCPTest_BitBtn, &QPushButton::clicked, this, [this] { ModbusTCPTest_BitBtnClick(); });
    connect(EthProgram_BitBtn, &QPushButton::clicked, this, [this] { EthProgram_BitBtnClick(); });
    connect(EthRead_BitBtn, &QPushButton::clicked, this, [this] { EthRead_BitBtnClick(); });
    connect(Settings_Button, &QPushButton::clicked, this, [this] { Settings_ButtonClick(); });
    connect(MonitorComms_BitBtn, &QPushButton::clicked, this, [this] { MonitorComms_BitBtnClick(); });
    connect(Loopback_Button, &QPushButton::clicked, this, [this] { Loopback_ButtonClick(); });
    // Entering the network debug group.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // focusChanged reports for the whole application, so the test accepts only a move into the
        // group from outside. Going from an address edit to a debug button counts, going from one
        // debug button to the next does not. `old` is null when the application regains focus,
        // which counts as entering.
        if (now && isVisible() && OnLine_GroupBox->isAncestorOf(now) && !(old && OnLine_GroupBox->isAncestorOf(old)))
            SetSocketIPAddress();
    });
}

void TGatewayConfigPage::ShowControls()
{
    FBinding.Show();
}

// The argument is unused; the image is found through Node(). Three ways lead out: an Ethernet
// image is shown on this page, any other image is handled behind the general page, and without an
// image only the general page is shown.
void TGatewayConfigPage::ShowForNode(TTreeNode*)
{
    THourglass hourglass;
    // Cleared before any filling, so an edit made for the previous node cannot cause this node's
    // image to be saved.
    FEdited = false;
    TPageHost& pages = Host();
    TAnybusConfig* image = CurrentImage();
    if (auto* ethernet = dynamic_cast<TEthernetConfig*>(image)) {
        // The Ethernet image fills this page's controls.
        ShowOwnScrollBox();
        // The page must be installed before ShowSettingsPage, which hands its settings to
        // whichever page is installed.
        TUserConfig::SetPage(this);
        // Starts from default values, so nothing the previous image set remains where this one
        // sets nothing. The assignment keeps the object, and with it the bindings' references.
        FControls = TGatewayPageControls();
        ethernet->ShowSettingsPage();
        ShowControls();
        pages.PageApplied = false;
        return;
    }
    // The frames page, with no frame.
    if (auto* general = pages.PageAs<TGeneralPage>(NodeKinds::HostSerialUnits)) {
        // The general page's tab and scroll box are brought to the front; the null frame leaves it
        // without any unit's settings.
        pages.PageControl()->setCurrentWidget(general);
        pages.ShowPage(general->ScrollBox());
        general->ShowGeneralFrame(nullptr);
    }
    if (image) {
        // An image that is not Ethernet still needs an installed page with fresh state, although
        // this page's widgets stay out of sight.
        TUserConfig::SetPage(this);
        FControls = TGatewayPageControls();
        pages.PageApplied = false;
        // The Profibus master's settings are its network editor, opened once
        // this selection change has ended.
        if (dynamic_cast<TProfibusMstrConfig*>(image)) {
            // Queued with this page as its context: the call waits for the event loop and is
            // dropped if the page is destroyed first. By then the selection may have moved on, so
            // OpenNetworkEditor checks everything again.
            QMetaObject::invokeMethod(
                this, [this] { OpenNetworkEditor(); }, Qt::QueuedConnection);
            return;
        }
        image->ShowSettingsPage();
        return;
    }
    pages.PageApplied = false;
}

// Runs from the queued call in ShowForNode. It moves the selection to the parent node and then
// runs the editor as one project change.
void TGatewayConfigPage::OpenNetworkEditor()
{
    // Only while the master's node is still the one shown: a node the
    // selection merely passed over opens nothing.
    TTreeNode* node = Node();
    auto* master = dynamic_cast<TProfibusMstrConfig*>(CurrentImage());
    IMainWindow& window = Window();
    // All of these must hold: the image is still a master, this page is the current one, and the
    // node it shows is also the selected one.
    if (!master || Host().CurrentPage() != this || !node || window.SelectedNode() != node)
        return;
    // The gateway's node is selected first (its page shown), so that a
    // failed edit reads the project again onto that node rather than onto
    // this one, which would open the editor again.
    const int readAgain = ProjectReadAgainCount();
    // Selecting the parent leaves this page, which may itself store data. If the project was read
    // again meanwhile, `master` may point to an image that no longer exists. If the selection did
    // not move, the editor would be run from its own node after all. Either case ends here.
    if (!window.SelectParentNode() || ProjectReadAgainCount() != readAgain || window.SelectedNode() == node)
        return;
    // The editor's work is one command: what it changed, the database
    // stored as it closes, and every unit's mappings loaded again. A write
    // that fails anywhere in it puts the whole project back. This page may
    // be gone once it returned.
    RunProjectChange(window.Project(), [master] {
        // Only `master` is captured, not the page, because the page may be destroyed while the
        // editor is open.
        master->ShowSettingsPage();
        // After a noted failure the project is to be put back, so reloading mappings from the
        // failed state is left out. The hook is optional and is tested before the call.
        if (!TProjectChangeScope::FailureNoted())
            if (const auto& reload = ProjectHost().ReloadMappings)
                reload();
        return true;
    });
}

// The edited test applies to Ethernet images only, since FEdited is set by this page's own widgets
// and those show no other kind. Any other image is read and saved on each leave.
void TGatewayConfigPage::ApplyOnLeave()
{
    TAnybusConfig* image = CurrentImage();
    if (!image)
        return;
    // An untouched Ethernet page shows nothing the image lacks.
    if (dynamic_cast<TEthernetConfig*>(image) && !FEdited)
        return;
    // The page's values must reach the image before the save, or the file would get the old
    // settings.
    image->ReadSettingsPage();
    image->SaveToFile();
    // Cleared after saving, so a second leave without new changes writes nothing.
    FEdited = false;
    if (TProject* project = Window().Project())
        project->SetBackedUp(false);
}

// ---- The octet edits ------------------------------------------------------------------------------

void TGatewayConfigPage::IPChange(QLineEdit* edit)
{
    FOctets->Change(edit);
}

void TGatewayConfigPage::IPExit(QLineEdit* edit)
{
    FOctets->Exit(edit);
}

// The switch and the typed addresses exclude each other: ticking the box sets AddressesEnabled to
// false. The Show() call is what disables and greys the three address panels.
void TGatewayConfigPage::EnEthSwitch_CheckBoxClick(bool on)
{
    FControls.Ethernet.SwitchAddress = on;
    FControls.Ethernet.AddressesEnabled = !on;
    FBinding.Show();
}

// ---- The network debug buttons ------------------------------------------------------------------

void TGatewayConfigPage::SetSocketIPAddress()
{
    TakeSocketAddress(true);
}

// Gives the socket the image's address, storing the page's changes on the way if there are any.
// True means the caller may go on using its image pointer; false means the store failed or the
// project was read again.
bool TGatewayConfigPage::TakeSocketAddress(bool queued)
{
    TEthernetConfig* image = CurrentEthernetImage();
    if (!image)
        return true;
    // The flag is copied and cleared before the store, so if focus enters the group again
    // meanwhile, that call takes the unedited way and starts no second store.
    const bool edited = FEdited;
    FEdited = false;
    IMainWindow& window = Window();
    if (!edited) {
        // An unedited page changes nothing in the project, so no project change is opened around
        // this call.
        window.SetSocketIPAddress(*image, false);
        return true;
    }
    const auto store = [&window, image] {
        window.SetSocketIPAddress(*image, true);
        return true;
    };
    TProject* project = window.Project();
    const int readAgain = ProjectReadAgainCount();
    const bool stored = queued ? RunProjectChangeQueued(project, this, store) : RunProjectChange(project, store);
    // Success alone is not enough. If the count was 4 before and is 5 now, the project's objects
    // were made anew and the caller's image pointer is stale.
    return stored && ProjectReadAgainCount() == readAgain;
}

// TakeSocketAddress clears FEdited, so after ConfirmWithAddress this reads the page only if
// something was changed since. Loopback_ButtonClick comes here without that step and so takes all
// unsaved changes. The image is updated in memory; nothing is saved here.
void TGatewayConfigPage::TakeChangedPage(TEthernetConfig& image)
{
    if (FEdited)
        image.ReadSettingsPage();
}

// Gives an empty text when there is no socket form, and the question then ends without an address.
QString TGatewayConfigPage::SocketAddressText() const
{
    TTheSocket_Form* form = TheSocketForm();
    return form ? form->GetIPAddressText() : QString();
}

// The address is appended to the question as the socket form reports it, so the user confirms the
// one that will be used. The store is not queued, because the address must be in place before it
// is read. False covers both a failed store and any answer but Yes.
bool TGatewayConfigPage::ConfirmWithAddress(const QString& question)
{
    // The socket holds the image's address from here on.
    if (!TakeSocketAddress(false))
        return false;
    return MessageDlg(question + SocketAddressText(), TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
}

// Shared by the two register debug buttons, which differ only in the Modbus flag. An image without
// maps has no registers to show, so the form does not open.
void TGatewayConfigPage::ShowRegisterDebug(bool modbus)
{
    TEthernetConfig* image = CurrentEthernetImage();
    if (!image || !ConfirmWithAddress(QStringLiteral("Debug Unit at IP Address: ")))
        return;
    TakeChangedPage(*image);
    TImageLcn_Form* form = TheImageLcnForm();
    if (!form || !image->GetMaps())
        return;
    // The form is a shared one, so the flag is set just for this showing and cleared when the
    // modal call returns; otherwise a later use would start in Modbus mode.
    form->SetModbusFlag(modbus);
    form->ShowModal(*image->GetMaps(), -1, true, 0, 0);
    form->SetModbusFlag(false);
}

void TGatewayConfigPage::EthDebug_BitBtnClick()
{
    ShowRegisterDebug(false);
}

void TGatewayConfigPage::ModbusTCPTest_BitBtnClick()
{
    ShowRegisterDebug(true);
}

// Pending page changes go into the image before its maps are handed over, so what is written to
// the unit matches what the page shows.
void TGatewayConfigPage::EthProgram_BitBtnClick()
{
    TEthernetConfig* image = CurrentEthernetImage();
    if (!image || !ConfirmWithAddress(QStringLiteral("Write Configuration to Unit at IP Address: ")))
        return;
    TakeChangedPage(*image);
    if (TImageLcn_Form* form = TheImageLcnForm())
        form->WriteConfig(image->GetMaps());
}

// Unlike programming, this does not take the page's values just before the transfer, since the
// settings are about to come from the unit. Afterwards the current image is looked up again and
// only compared with the old pointer, which may no longer be valid.
void TGatewayConfigPage::EthRead_BitBtnClick()
{
    TEthernetConfig* image = CurrentEthernetImage();
    if (!image || !ConfirmWithAddress(QStringLiteral("Read Configuration from Unit at IP Address: ")))
        return;
    TImageLcn_Form* form = TheImageLcnForm();
    if (!form || !form->ReadConfig(image->GetMaps()))
        return;
    // The window rebuilds its views after a read and leaves this page; a
    // page still showing the image shows what was read.
    if (Host().CurrentPage() == this && CurrentEthernetImage() == image)
        RefreshPage();
}

void TGatewayConfigPage::Settings_ButtonClick()
{
    if (TTheSocket_Form* form = TheSocketForm())
        form->EditSettings();
}

// The form is opened with show() and not as a modal dialog, so the user can go on working in the
// project while the monitor runs.
void TGatewayConfigPage::MonitorComms_BitBtnClick()
{
    TEthernetConfig* image = CurrentEthernetImage();
    if (!image || !ConfirmWithAddress(QStringLiteral("Monitor Radio Communications from Unit at IP Address: ")))
        return;
    TTheComms_Form* form = TheComms_Form();
    if (!form)
        return;
    // The cast may give null if the image's owner is no TUnit; the form then gets no unit and
    // gateway mode stays off.
    auto* unit = dynamic_cast<TUnit*>(image->GetUnit());
    form->SetUnit(unit);
    form->SetGatewayMode(unit && unit->Capabilities().Is240C);
    form->SetConnectionVisible(false);
    form->SetConnection(1);
    form->show();
}

// Asks for no address and does not touch the socket: it needs an Ethernet image, takes the page's
// changes into it and runs the loopback form modally.
void TGatewayConfigPage::Loopback_ButtonClick()
{
    TEthernetConfig* image = CurrentEthernetImage();
    if (!image)
        return;
    TakeChangedPage(*image);
    if (TTheLoopback_Form* form = TheLoopback_Form())
        form->ShowModal();
}
