#include "views/n8connect/UnitConnectionFrame.h"

#include "comms/n8/ConnectionHistory.h"
#include "foundation/core/Exceptions.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/Utilities.h"
#include "n8model/network/Networks.h"
#include "n8model/units/UnitN8Base.h"
#include "n8model/units/UnitN8Class.h"
#include "project/units/UnitObject.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

QString ConnectionKindName(int kind)
{
    if (kind < 0 || kind >= ConnectionKindNames.size())
        return ConnectionKindNames.last();
    return ConnectionKindNames.at(kind);
}

int ConnectionKindOfName(const QString& name)
{
    for (int kind = 0; kind < ConnectionKindNames.size(); ++kind)
        if (ConnectionKindNames.at(kind).compare(name, Qt::CaseInsensitive) == 0)
            return kind;
    return ckUnknown;
}

TConnectionHistory* ConnectionHistoryOf(TUnit* unit)
{
    return unit ? dynamic_cast<TConnectionHistory*>(unit->GetConnectionHistory()) : nullptr;
}

TFrame_ViewUnitConnection::TFrame_ViewUnitConnection(QWidget* parent, TObjectBasic* object)
    : TFrame_View(parent, object, QStringLiteral("Frame_ViewUnitConnection"))
{
    BuildControls();
}

TFrame_ViewUnitConnection::TFrame_ViewUnitConnection(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
    : TFrame_View(parent, object, objects, QStringLiteral("Frame_ViewUnitConnection"))
{
    BuildControls();
}

TFrame_ViewUnitConnection::~TFrame_ViewUnitConnection() = default;

void TFrame_ViewUnitConnection::BuildControls()
{
    USBSetup.ProgramFolder = QCoreApplication::applicationDirPath();
    USBSetup.Progress = [] { QCoreApplication::processEvents(); };

    auto* layout = new QVBoxLayout(this);
    gbMethod = new QGroupBox(QStringLiteral("Connection Method"), this);
    gbMethod->setObjectName(QStringLiteral("gbMethod"));
    auto* methodLayout = new QVBoxLayout(gbMethod);
    const std::array<QString, 5> captions = {
        QStringLiteral("Ethernet (Local)"), QStringLiteral("USB Externally Powered"),
        QStringLiteral("USB Boot (Config Only)"), QStringLiteral("File"), QStringLiteral("Ethernet (Over Radio)")};
    const std::array<QString, 5> names = {QStringLiteral("rbEthernet"), QStringLiteral("rbUSB_External"),
                                          QStringLiteral("rbUSB_Boot"), QStringLiteral("rbFile"),
                                          QStringLiteral("rbRadio")};
    for (int kind = 0; kind < 5; ++kind) {
        auto* button = new QRadioButton(captions[std::size_t(kind)], gbMethod);
        button->setObjectName(names[std::size_t(kind)]);
        button->setProperty("Tag", kind);
        methodLayout->addWidget(button);
        connect(button, &QRadioButton::clicked, this, [this, button] { RadioButtonClick(button); });
        FRadioButtons[std::size_t(kind)] = button;
    }
    rbEthernet = FRadioButtons[0];
    rbUSB_External = FRadioButtons[1];
    rbUSB_Boot = FRadioButtons[2];
    rbFile = FRadioButtons[3];
    rbRadio = FRadioButtons[4];
    rbEthernet->setChecked(true);
    layout->addWidget(gbMethod);

    gbDetails = new QGroupBox(QStringLiteral("Details"), this);
    gbDetails->setObjectName(QStringLiteral("gbDetails"));
    auto* detailsLayout = new QVBoxLayout(gbDetails);
    pcMethod = new QStackedWidget(gbDetails);
    pcMethod->setObjectName(QStringLiteral("pcMethod"));
    detailsLayout->addWidget(pcMethod);
    layout->addWidget(gbDetails, 1);

    auto page = [this](const QString& caption) {
        auto* widget = new QWidget(pcMethod);
        widget->setObjectName(caption);
        widget->setWindowTitle(caption);
        pcMethod->addWidget(widget);
        return new QGridLayout(widget);
    };
    auto named = [](QWidget* widget, const QString& name) {
        widget->setObjectName(name);
        return widget;
    };

    // Ethernet.
    QGridLayout* grid = page(QStringLiteral("Ethernet"));
    grid->addWidget(new QLabel(QStringLiteral("Ethernet IP Address")), 0, 0);
    ComboEthernetAddr = new QComboBox;
    ComboEthernetAddr->setEditable(true);
    grid->addWidget(named(ComboEthernetAddr, QStringLiteral("ComboEthernetAddr")), 0, 1);
    btnFind = new QPushButton(QStringLiteral("Find..."));
    btnFind->setVisible(false);
    grid->addWidget(named(btnFind, QStringLiteral("btnFind")), 0, 2);

    // USB externally powered.
    grid = page(QStringLiteral("Usb External"));
    grid->addWidget(new QLabel(QStringLiteral("USB Status:")), 0, 0);
    edUSB_Status = new QLineEdit;
    edUSB_Status->setReadOnly(true);
    edUSB_Status->setToolTip(QStringLiteral("USB Status"));
    grid->addWidget(named(edUSB_Status, QStringLiteral("edUSB_Status")), 0, 1);
    btnUsbRefresh = new QPushButton(QStringLiteral("Refresh"));
    grid->addWidget(named(btnUsbRefresh, QStringLiteral("btnUsbRefresh")), 0, 2);
    connect(btnUsbRefresh, &QPushButton::clicked, this, [this] {
        // As the standard exception message box would show it.
        try {
            btnUsbRefreshClick();
        } catch (const Exception& e) {
            ShowError(e.Message());
        }
    });

    // USB boot drive.
    grid = page(QStringLiteral("Usb Boot"));
    grid->addWidget(new QLabel(QStringLiteral("USB Boot Folder")), 0, 0);
    ComboUSBPath = new QComboBox;
    grid->addWidget(named(ComboUSBPath, QStringLiteral("ComboUSBPath")), 0, 1);
    btnSelectUSBFile = new QPushButton(QStringLiteral("..."));
    grid->addWidget(named(btnSelectUSBFile, QStringLiteral("btnSelectUSBFile")), 0, 2);
    connect(btnSelectUSBFile, &QPushButton::clicked, this, [this] { BtnSelectUSBFileClick(); });
    edUSBFileName = new QLineEdit;
    edUSBFileName->setEnabled(false);
    grid->addWidget(named(edUSBFileName, QStringLiteral("edUSBFileName")), 1, 1);

    // File.
    grid = page(QStringLiteral("File"));
    grid->addWidget(new QLabel(QStringLiteral("Select File")), 0, 0);
    edEthernetFileName = new QLineEdit;
    // Room for a path of a few folders.
    edEthernetFileName->setMinimumWidth(280);
    grid->addWidget(named(edEthernetFileName, QStringLiteral("edEthernetFileName")), 0, 1);
    btnSelectEthernetFile = new QPushButton(QStringLiteral("..."));
    grid->addWidget(named(btnSelectEthernetFile, QStringLiteral("btnSelectEthernetFile")), 0, 2);
    connect(btnSelectEthernetFile, &QPushButton::clicked, this, [this] { BtnSelectEthernetFileClick(); });
    lbSelectConfVersion = new QLabel(QStringLiteral("Select Version "));
    grid->addWidget(named(lbSelectConfVersion, QStringLiteral("lbSelectConfVersion")), 1, 0);
    ComboBox_SelectConfVersion = new QComboBox;
    ComboBox_SelectConfVersion->addItems({QStringLiteral("Firmware version up to 1.1.6 (Config file version 0.0)"),
                                          QStringLiteral("(Default) Firmware version 1.2 (Config file version 1.1)")});
    grid->addWidget(named(ComboBox_SelectConfVersion, QStringLiteral("ComboBox_SelectConfVersion")), 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    // Ethernet over radio.
    grid = page(QStringLiteral("Radio"));
    lbRadioIP = new QLabel(QStringLiteral("Radio IP Address"));
    grid->addWidget(named(lbRadioIP, QStringLiteral("lbRadioIP")), 0, 0);
    cbRadioIP = new QComboBox;
    cbRadioIP->setEditable(true);
    grid->addWidget(named(cbRadioIP, QStringLiteral("cbRadioIP")), 0, 1);
    lbRadioGateway = new QLabel(QStringLiteral("Gateway IP Address"));
    grid->addWidget(named(lbRadioGateway, QStringLiteral("lbRadioGateway")), 1, 0);
    cbRadioGateway = new QComboBox;
    cbRadioGateway->setEditable(true);
    grid->addWidget(named(cbRadioGateway, QStringLiteral("cbRadioGateway")), 1, 1);
}

void TFrame_ViewUnitConnection::LoadView()
{
    TFrame_View::LoadView();
    THourglass hourglass;
    SetVisibleKinds(1 | 2 | 8);
    if (!Unit)
        throw Exception(QStringLiteral("fUnit not defined in ") + QString::fromLatin1(metaObject()->className()));
    rbEthernet->setChecked(true);
    RadioButtonClick(rbEthernet);

    ComboEthernetAddr->clear();
    if (auto* n8 = TUnitN8Base::AsUnitN8Base(Unit); n8 && n8->GetNetworks()) {
        for (quint8 kind : {quint8(TNetwork::nkRadio), quint8(TNetwork::nkEthernet)})
            if (TNetwork* network = n8->GetNetworks()->FindByKind(kind, 0))
                AddIPAddressItem(network->GetIPAddress());
    }
    TConnectionHistory* history = ConnectionHistoryOf(Unit);
    if (history) {
        AddIPAddressItem(history->GetEthernetIPAddressLastSuccessful());
        AddIPAddressItem(history->GetEthernetIPAddressLastProgrammed());
    }
    if (ComboEthernetAddr->count() > 0)
        ComboEthernetAddr->setCurrentIndex(ComboEthernetAddr->count() - 1);

    edEthernetFileName->setText(history ? history->GetFileSaveLoadLastSuccessful() : QString());
    USBPath = history ? history->GetUSBMSDPathLastSuccessful() : QString();
    ComboUSBPath->clear();
    ComboUSBPath->addItem(USBPath);
    ComboUSBPath->setCurrentIndex(0);
}

void TFrame_ViewUnitConnection::AddIPAddressItem(quint32 address)
{
    if (address == 0)
        return;
    const QString text = IPAddressToText(address);
    if (ComboEthernetAddr->findText(text, Qt::MatchExactly) < 0)
        ComboEthernetAddr->addItem(text);
}

void TFrame_ViewUnitConnection::SetVisibleKinds(int flags)
{
    for (int kind = 0; kind < 5; ++kind)
        FRadioButtons[std::size_t(kind)]->setVisible((flags & (1 << kind)) != 0);
}

void TFrame_ViewUnitConnection::SelectKindByName(const QString& name)
{
    const int kind = ConnectionKindOfName(name);
    if (kind >= ckUnknown)
        return;
    try {
        QRadioButton* button = FRadioButtons[std::size_t(kind)];
        button->setChecked(true);
        RadioButtonClick(button);
    } catch (...) {
        rbEthernet->setChecked(true);
    }
}

QString TFrame_ViewUnitConnection::GetAddress() const
{
    switch (Kind) {
    case ckEthernet:
        return ComboEthernetAddr->currentText();
    case ckUSBExternal:
        return IPAddressToText(USBUnitAddress);
    case ckUSBBoot:
        return USBPath;
    case ckFile:
        return edEthernetFileName->text();
    case ckRadio:
        return cbRadioIP->currentText();
    default:
        return QString();
    }
}

bool TFrame_ViewUnitConnection::IsReady() const
{
    return Kind == ckUSBExternal ? USBReady : true;
}

void TFrame_ViewUnitConnection::SetKindControlsEnabled(bool enabled)
{
    pcMethod->setEnabled(enabled);
    for (QRadioButton* button : FRadioButtons)
        button->setEnabled(enabled);
}

void TFrame_ViewUnitConnection::SetVersionMode(int mode)
{
    VersionMode = mode;
    if (mode == 0) {
        lbSelectConfVersion->setVisible(false);
        ComboBox_SelectConfVersion->setVisible(false);
    } else if (mode == 1) {
        auto* unitType = TUnitN8Class::AsUnitN8Class(Unit);
        ComboBox_SelectConfVersion->clear();
        if (unitType) {
            ComboBox_SelectConfVersion->addItems(unitType->GetConfigVersionOptions());
            ComboBox_SelectConfVersion->setCurrentIndex(unitType->GetConfigVersionDefaultIndex());
        }
        const bool choice = ComboBox_SelectConfVersion->count() > 1;
        lbSelectConfVersion->setVisible(choice);
        ComboBox_SelectConfVersion->setVisible(choice);
    }
}

void TFrame_ViewUnitConnection::DetectUSBDevice()
{
    USBReady = false;
    auto* unitType = TUnitN8Class::AsUnitN8Class(Unit);
    QStringList productIds;
    QString vendorId;
    QString productName;
    if (unitType) {
        vendorId = unitType->GetUsbVendorID();
        if (!unitType->GetUsbProductID().isEmpty())
            productIds.append(unitType->GetUsbProductID());
        productIds.append(unitType->GetUsbProductIDs());
        productName = unitType->GetDeviceInfoProductName();
    }
    QString status;
    try {
        const TUSBAdapterState state = SetUpUSBNetworkAdapter(vendorId, productIds, productName, USBSetup, status);
        edUSB_Status->setText(status);
        USBReady = state == TUSBAdapterState::Connected;
    } catch (...) {
        edUSB_Status->setText(status);
        throw;
    }
}

bool TFrame_ViewUnitConnection::PromptForConfigFile(QString& path, const QString& filter, const QString& defaultExt,
                                                    bool save, const QString& title)
{
    TFileDialogOptions options;
    options.Title = title;
    options.DefaultExt = defaultExt;
    options.Filter = filter.isEmpty() ? QStringLiteral("All files (*.*)") : filter;
    options.InitialDir = path;
    options.FileName = path;
    QString chosen = path;
    const bool confirmed = save ? Prompt().SaveFileDialog(options, chosen) : Prompt().OpenFileDialog(options, chosen);
    if (confirmed)
        path = chosen;
    return confirmed;
}

void TFrame_ViewUnitConnection::RadioButtonClick(QRadioButton* sender)
{
    Kind = sender->property("Tag").toInt();
    if (Kind >= 0 && Kind < pcMethod->count())
        pcMethod->setCurrentIndex(Kind);
    else
        Kind = ckUnknown;
    FireChange();
}

void TFrame_ViewUnitConnection::btnUsbRefreshClick()
{
    THourglass hourglass;
    DetectUSBDevice();
    FireChange();
}

void TFrame_ViewUnitConnection::BtnSelectEthernetFileClick()
{
    QString path = edEthernetFileName->text();
    if (PromptForConfigFile(path, QStringLiteral("Config Files (*.xml);;All Files (*.*)"), QStringLiteral(".xml"),
                            SaveDialogs, QStringLiteral("Select Config Filename")))
        edEthernetFileName->setText(path);
}

void TFrame_ViewUnitConnection::BtnSelectUSBFileClick()
{
    QString path = USBPath;
    if (PromptForConfigFile(path, QStringLiteral("Config Files (*.xml);;All Files (*.*)"), QStringLiteral(".xml"),
                            SaveDialogs, QStringLiteral("Select Config Filename")))
        USBPath = path;
}

void TFrame_ViewUnitConnection::FireChange()
{
    if (OnChange)
        OnChange(this);
}
