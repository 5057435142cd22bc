// The "Modbus TCP Mapping" dialog: one client mapping of an N8 unit, which
// reads a block of a remote device's registers into the unit or writes a
// block of the unit's registers to it. The remote device is a network
// server or a device on one of the unit's serial ports, reached through the
// port's local gateway (127.0.0.1 port 503 or 504).
#pragma once

#include "views/FormView.h"
#include "views/n8/registers/IOSelectorCombo.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TFrame_IPAddress;
class TModbusTCP;
class TModbusTCPMapping;
class TModbusTCPMappings;
class TUnitBase;

// The values the dialog hands the model on Apply.
struct TModbusMappingValues
{
    qint32 LocalRegister = 0;
    qint32 Count = 1;
    bool Read = true;
    int Space = 0;
    qint32 RemoteRegister = 10001;
    qint32 DeviceID = 1;
    quint32 ServerAddress = 0xFFFFFFFFu;
    qint32 ServerPort = 502;
    qint32 ResponseTimeout = 1000;
    qint32 CommFailRegister = 0;
};

class TForm_ViewModbusTCPMapping : public TForm_View
{
    Q_OBJECT
public:
    // CreateForObject: the mapping edited.
    TForm_ViewModbusTCPMapping(QWidget* owner, TObjectBasic* object);
    // CreateForListItem: the mapping, or nil for a new one of the list.
    TForm_ViewModbusTCPMapping(QWidget* owner, TObjectListBase* list, TObjectBasic* item);

    // Network address choices.
    static constexpr int naIPAddressPort = 0;
    static constexpr int naLocalRS232 = 1;
    static constexpr int naLocalRS485 = 2;

    QGroupBox* GroupBox_Master = nullptr;
    QLabel* Label_LocalReg = nullptr;
    TComboBox_IOSelector* LocalSelector = nullptr;
    QPushButton* BitBtn_LocalReg = nullptr;
    QLabel* Label_IOCount = nullptr;
    QSpinBox* SpinEdit_IOCount = nullptr;
    QLabel* Label_AddressDescriptionLocal = nullptr;
    QLabel* Label_CFReg = nullptr;
    TComboBox_IOSelector* FailSelector = nullptr;
    QPushButton* BitBtn_FailReg = nullptr;
    QGroupBox* GroupBox_CommandType = nullptr;
    QComboBox* ComboBox_Direction = nullptr;
    QGroupBox* GroupBox_RegisterType = nullptr;
    QRadioButton* RadioButton_DigitalOutputs = nullptr;
    QRadioButton* RadioButton_DigitalInputs = nullptr;
    QRadioButton* RadioButton_RegisterOutputs = nullptr;
    QRadioButton* RadioButton_RegisterInputs = nullptr;
    QWidget* Panel_Arrow = nullptr;
    QLabel* Label_Line = nullptr;
    QLabel* Label_LeftArrow = nullptr;
    QLabel* Label_RightArrow = nullptr;
    QGroupBox* GroupBox_Slave = nullptr;
    QLabel* Label_DeviceID = nullptr;
    QSpinBox* SpinEdit_DeviceID = nullptr;
    QLabel* Label_SlaveRegister = nullptr;
    QSpinBox* SpinEdit_SlaveRegister = nullptr;
    QLabel* Label_AddressDescriptionRemote = nullptr;
    QGroupBox* GoupBox_SlaveNetwork = nullptr;
    QComboBox* ComboBox_NetworkAddress = nullptr;
    TFrame_IPAddress* Frame_IPAddressSlave = nullptr;
    QLabel* Label_SlavePortNumber = nullptr;
    QSpinBox* SpinEdit_SlavePortNumber = nullptr;
    QLabel* Label_ResponseTimeout = nullptr;
    QSpinBox* SpinEdit_ResponseTimeout = nullptr;
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;

    // The mapping Apply created (new mappings); nil otherwise.
    TModbusTCPMapping* CreatedMapping() const { return FCreated; }
    TUnitBase* Unit() const { return FUnit; }

    void LoadView() override;
    void SetUpLocalSelector(bool read);
    void UpdateRegisterTypeControls();
    void UpdateNetworkControls();
    void UpdateApply();
    void ComboBox_DirectionChange();
    void ComboBox_NetworkAddressChange();
    void RadioButton_IOGroupNClick();
    void BitBtn_LocalRegClick();
    void BitBtn_FailRegClick();
    void BitBtn_OKClick();
    // Hands the values to the model: the edited mapping takes them, or the
    // list makes a new mapping of them. A refusal is shown and the dialog
    // stays open (false); otherwise it closes with OK.
    bool ApplyValues(const TModbusMappingValues& values);
    // The dialog made for a new mapping to a serial port's gateway: the
    // address and port set, the network address chosen and its group hidden.
    void PresetLocalPort(quint32 address, int port);

    // The register type chosen (0..3 in radio order), -1 for none; and the
    // Modbus space of a register type.
    int RegisterType() const;
    static int SpaceOfRegisterType(int type);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void SetRegisterType(int type);
    QRadioButton* TypeRadio(int type) const;
    bool SelectRegister(TComboBox_IOSelector* selector, int count);

    TModbusTCPMapping* FMapping = nullptr;
    TModbusTCPMappings* FList = nullptr;
    TModbusTCP* FModbus = nullptr;
    TUnitBase* FUnit = nullptr;
    TModbusTCPMapping* FCreated = nullptr;
    int FDefaultPort = 502;
    bool FBusy = false;
    bool FLoaded = false;
};

// N8ViewClasses().PresetModbusTCPMappingLocalPort.
void PresetModbusTCPMappingLocalPort(IViewForm& form, quint32 address, int port);
