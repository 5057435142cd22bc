// The connection frame: how the PC reaches an N8 unit. Five connection kinds
// (Ethernet, USB externally powered, USB boot drive, configuration file,
// Ethernet over radio), the address or file that belongs to the chosen kind,
// the unit's USB network adapter and the preparation of the PC's side of it,
// and the configuration file pickers. The frame presets itself from the
// unit's interfaces, its unit type and its connection history; the dialog
// that embeds it sets Unit before LoadView and reads the choice back.
#pragma once

#include "comms/n8/USBNetworkAdapter.h"
#include "views/frames/FrameView.h"

#include <QString>

#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TConnectionHistory;
class TUnit;

// The connection kinds; the number is the radio button's tag and the page's
// index.
enum TConnectionKind : int
{
    ckEthernet = 0,
    ckUSBExternal = 1,
    ckUSBBoot = 2,
    ckFile = 3,
    ckRadio = 4,
    ckUnknown = 5,
};

// The stored name of a kind ("asEthernet" ... "asUnknown"); "asUnknown" for
// a number out of range.
QString ConnectionKindName(int kind);
// The kind of a stored name, case ignored; ckUnknown for any other text.
int ConnectionKindOfName(const QString& name);

// The history of the unit, or nil.
TConnectionHistory* ConnectionHistoryOf(TUnit* unit);

class TFrame_ViewUnitConnection : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewUnitConnection(QWidget* parent, TObjectBasic* object);
    TFrame_ViewUnitConnection(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);
    ~TFrame_ViewUnitConnection() override;

    // The unit whose interfaces, type and history are used; not owned.
    TUnit* Unit = nullptr;
    // The current kind (0..5).
    int Kind = ckEthernet;
    // The USB adapter was found alone and the PC side is prepared.
    bool USBReady = false;
    // The file pickers ask for a file to write.
    bool SaveDialogs = false;
    // 0: no configuration version choice; 1: offered.
    int VersionMode = 0;
    // The USB boot path.
    QString USBPath;
    // Fired when the kind changes and after every USB detection.
    std::function<void(TFrame_ViewUnitConnection* sender)> OnChange;
    // Where the USB adapter search looks and how LinkPrep is found (tests
    // point it at a sysfs copy and a stand-in program).
    TUSBAdapterSetup USBSetup;

    // Fills the frame from Unit (raises "fUnit not defined in ..." without one).
    void LoadView() override;
    // One bit per kind: 1 Ethernet, 2 USB external, 4 USB boot, 8 file,
    // 16 Ethernet over radio; the others are hidden.
    void SetVisibleKinds(int flags);
    // Checks the radio button of the named kind (case ignored), hidden or
    // not; "asUnknown", empty or unknown names leave the kind as it is.
    void SelectKindByName(const QString& name);
    // The address (or path) of the current kind.
    QString GetAddress() const;
    // USBReady for USB externally powered, true for every other kind.
    bool IsReady() const;
    void SetKindControlsEnabled(bool enabled);
    void SetVersionMode(int mode);
    // Finds the unit's USB adapter and prepares the PC's side of it.
    void DetectUSBDevice();
    // A save or open dialog starting at `path`; on confirmation `path` is the
    // chosen file.
    bool PromptForConfigFile(QString& path, const QString& filter, const QString& defaultExt, bool save,
                             const QString& title);

    // Handlers.
    void RadioButtonClick(QRadioButton* sender);
    void btnUsbRefreshClick();
    void BtnSelectEthernetFileClick();
    void BtnSelectUSBFileClick();

    // The radio button of a kind (0..4).
    QRadioButton* RadioButton(int kind) const { return FRadioButtons[std::size_t(kind)]; }

    // Controls, named as in the form.
    QGroupBox* gbMethod = nullptr;
    QGroupBox* gbDetails = nullptr;
    QRadioButton* rbEthernet = nullptr;
    QRadioButton* rbUSB_External = nullptr;
    QRadioButton* rbUSB_Boot = nullptr;
    QRadioButton* rbFile = nullptr;
    QRadioButton* rbRadio = nullptr;
    QStackedWidget* pcMethod = nullptr;
    QComboBox* ComboEthernetAddr = nullptr;
    QPushButton* btnFind = nullptr;
    QLineEdit* edUSB_Status = nullptr;
    QPushButton* btnUsbRefresh = nullptr;
    QComboBox* ComboUSBPath = nullptr;
    QPushButton* btnSelectUSBFile = nullptr;
    QLineEdit* edUSBFileName = nullptr;
    QLineEdit* edEthernetFileName = nullptr;
    QPushButton* btnSelectEthernetFile = nullptr;
    QLabel* lbSelectConfVersion = nullptr;
    QComboBox* ComboBox_SelectConfVersion = nullptr;
    QLabel* lbRadioIP = nullptr;
    QLabel* lbRadioGateway = nullptr;
    QComboBox* cbRadioIP = nullptr;
    QComboBox* cbRadioGateway = nullptr;

private:
    void BuildControls();
    void AddIPAddressItem(quint32 address);
    void FireChange();

    std::array<QRadioButton*, 5> FRadioButtons{};
};
