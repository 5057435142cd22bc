// What the gateway images show and read on screen, without a widget: the
// state of the main window's gateway page and of the two entry dialogs (the
// block sensitivity dialog and the gateway entry editor).
//
// An image writes its settings into these controls when its page or dialog
// is set up and reads them back when the user leaves the page or applies the
// dialog; the views bind their widgets to the same values. The page and the
// dialogs are single instances the program installs (GatewayPageSeam,
// GatewayDialogsSeam); a test installs its own.
#pragma once

#include "foundation/services/Seam.h"
#include "project/images/UserConfigObject.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class TUnit;

// ---- The main window's gateway page -------------------------------------------------------

// The shared serial group.
struct TSerialControls
{
    bool Visible = false;
    QString Caption;
    QString Baud;
    QString DataBits;    // "7", "8"
    QString StopBits;    // "1", "2"
    QString Parity;      // "None", "Odd", "Even"
    int FlowControl = 0; // 0 None, 1 RS485, 2 CTS/RTS
    bool FlowControlVisible = true;
    QString NumberLabel; // the relabelled poll delay field
    int Number = 0;
    int NumberMin = 0;
    int NumberMax = 65535;
    bool NumberVisible = true;
};

struct TDf1Controls
{
    bool Visible = false;
    int RequestDelay = 500; // 1..65535
    int ErrorCheck = 1;     // 0 LRC, 1 CRC
};

struct TSensitivityControls
{
    bool Visible = false;
    QString DefaultSensitivity;
    bool EnableScaling = false;
    // The "Comm's Fail Times" page of a 240-G.
    bool CommsFailReset = false;
};

struct TFieldbusControls
{
    bool Visible = false;
    QString StatusLcn;
    bool DisableStatusDump = false;
    bool ClearRegsOffline = false;
    int AddressMode = 0; // 0 byte, 1 word
    bool AddressModeEnabled = true;
    int AddressModeHeight = 65;
    bool ModbusAddrModeVisible = false;
    bool ModbusAddrMode = false;
    bool ModbusAddrModeEnabled = true;
    bool SerialExpansionVisible = false;
    bool SerialExpansion = false;
};

struct TSlaveControls
{
    QString Visible; // the group shown: "Profibus", "ModbusPlus", "DeviceNet" or empty
    // Profibus: the station address; DeviceNet: the MAC ID.
    int Address = 0;
    bool AddressEnabled = true;
    bool Switch = false;
    // DeviceNet: the baud rate item (-1 none).
    int BaudRate = 0;
    // Modbus Plus.
    int NodeAddress = 1;
    int SourceAddress = 1;
    int GlobalDataOffset = 0;
    int GlobalDataCount = 0;
};

// Four octets per address panel, the first octet first.
using TAddressEdits = std::array<QString, 4>;

struct TEthernetControls
{
    TAddressEdits IP;
    TAddressEdits Subnet;
    TAddressEdits Gateway;
    TAddressEdits SMTP;
    bool AddressesEnabled = true;
    int ConnectTimeout = 0;
    bool SwitchAddress = false;
    bool DebugEnabled = false;
    bool ModbusGroupEnabled = false;
    bool ModbusServer = false;
    bool ModbusServerEnabled = true;
    int ModbusTimeout = 60;
    bool WebGroupEnabled = false;
    bool AdminMode = false;
    bool HTTP = false;
    bool FTP = false;
    bool Telnet = false;
    bool VFS = false;
    bool DHCP = false;
    int DebugPort = 0;
    bool EthernetIPGroupVisible = true;
    bool EthernetIPGroupEnabled = false;
    bool EthernetIP = false;
    int OnlineGroupHeight = 116;
    bool LoopbackVisible = false;
};

// A column of the entry list: caption and width (left-justified).
struct TListColumn
{
    QString Caption;
    int Width = 80;
    friend bool operator==(const TListColumn&, const TListColumn&) = default;
};

struct TGatewayPageControls
{
    std::array<QString, 3> ButtonCaptions;
    QList<TListColumn> Columns;
    bool BlankGroupsShown = false;
    TSerialControls Serial;
    TDf1Controls Df1;
    TSensitivityControls Sensitivity;
    TFieldbusControls Fieldbus;
    TSlaveControls Slave;
    TEthernetControls Ethernet;
};

// The page the images show themselves on; it also answers the base image's
// page calls.
class IGatewayPage : public IUserConfigPage
{
public:
    virtual TGatewayPageControls& Controls() = 0;
    void ShowBlankGroups() override { Controls().BlankGroupsShown = true; }
    void SetEntryButtonCaptions(const QString& add, const QString& edit, const QString& remove) override
    {
        Controls().ButtonCaptions = {add, edit, remove};
    }
};

// The installed page; nil when none is installed (nothing is shown or read).
IGatewayPage* GatewayPage();

// ---- The block sensitivity dialog ------------------------------------------------------------

struct TSensitivityDialog
{
    TUserConfig* Config = nullptr;
    QString Caption = QStringLiteral("IO Register Sensitivity");
    QString IOReg;
    int IOCount = 1;
    QString CountLabel = QStringLiteral("I/O Count");
    QString Sensitivity = QStringLiteral("1");
    bool SensitivityVisible = true;
    bool SensitivityEnabled = true;
    bool DisableSens = false;
    bool DisableSensVisible = true;
    QString Scaling = QStringLiteral("Disable"); // "Disable", "Custom", "Integer", "12bit"
    int RadioMin = 0;
    int RadioMax = 65535;
    int FieldbusMin = 0;
    int FieldbusMax = 65535;
    bool ScalingEnabled = false;
    bool ArrowsVisible = false;
    bool Widened = false;
};

// The choice the dialog makes from the four values when scaling is on.
QString ScalingSelectionOf(int radioMin, int radioMax, int fieldbusMin, int fieldbusMax);

// ---- The gateway entry editor -----------------------------------------------------------------

struct TModbusMasterPanel
{
    QString IOReg;
    QString CFLcn;
    int Command = -1; // -1 none, 0 Read, 1 Write
    int DataKind = 0; // 0 "Digital (Single Bit)", 1 "Register (16 Bit)"
    int SlaveAddress = 1;
    QString SlaveLcn;
    int IOCount = 1;
    int MaxRetry = 1;
    int RetryDelay = 200;
    bool ReadArrow = false;
    bool WriteArrow = false;
};

struct TDf1Panel
{
    QString IOReg;
    int IOCount = 1;
    int Command = -1; // -1 none, 0 "File Write", 1 "Unprotected Write", 2 "File Read", 3 "Unprotected Read"
    bool FileMode = true;
    int FileType = 0; // 0 "Bit", 1 "Integer", 2 "Long"
    int SlaveAddress = 1;
    int FileNumber = 1;
    int FileNumberMax = 255;
    QString FileNumberLabel = QStringLiteral("File Number");
    int Offset = 1;
    bool OffsetVisible = true;
    bool ReadArrow = false;
    bool WriteArrow = false;
};

// A row of the block mapping destination list.
struct TDestinationRow
{
    QString Caption;
    int ImageIndex = 2;
    TUnit* Unit = nullptr;
};

struct TBlockMappingPanel
{
    QString SourceUnit;
    QString SourceIO;
    bool SourceIOEnabled = true;
    int IOCount = 1;
    int IOCountMax = 1024;
    bool IOCountEnabled = true;
    int Command = -1; // -1 none, 0..4
    int Period = 10;
    int Offset = 0;
    int Delay = 5;
    bool DelayEnabled = true;
    bool DisableCOS = false;
    // A POLL sends no change of state: the switch is then off limits too.
    bool DisableCOSEnabled = true;
    bool Invert = false;
    bool InvertVisible = true;
    bool Acknowledge = true;
    bool AcknowledgeEnabled = true;
    bool AcknowledgeVisible = true;
    QList<TDestinationRow> Destinations;
    int SelectedDestination = -1;
    TUnit* DestinationUnit = nullptr;
    QString DestinationName;
    QString DestinationEdit;
    bool DestinationEditReadOnly = true;
    QString DestinationIO;
    bool DestinationIOReadOnly = false;
    // The destination register's picker: only for a destination unit, not
    // for POLL.
    bool DestinationPickerEnabled = false;
    int DestinationRegister = -1;
    // The units each repeater combo offers after its "None": every other
    // unit of the project; outside POLL only those whose type allows block
    // maps.
    QList<TDestinationRow> Repeaters;
    // Each repeater combo: the chosen unit (none for "None" or a typed
    // address) and the text it shows.
    std::array<TUnit*, 5> RepeaterUnits{};
    std::array<QString, 5> RepeaterTexts{QStringLiteral("None"), QStringLiteral("None"), QStringLiteral("None"),
                                         QStringLiteral("None"), QStringLiteral("None")};
    bool PollMode = false;
    bool ReadArrow = false;
    bool WriteArrow = false;
};

struct TAnybusPanel
{
    QString IOReg;
    int IOCount = 1;
    int IOCountMax = 0;
    int Command = -1; // -1 none, 0 Read, 1 Write
    int Mode = -1;    // -1 none, 0 single bit, 1 byte, 2 word
    bool MSBitFirst = false;
    bool MSBitFirstVisible = false;
    bool BigEndian = true; // "MS Byte First"
    bool BigEndianVisible = false;
    QString Location;  // AB_DPRAMLcn_Edit
    int BitOffset = 0; // AB_Offset
    bool BitOffsetEnabled = true;
    QString Sensitivity = QStringLiteral("1");
    int Instance = 0; // AB_Instance, 1..max
    int InstanceMax = 6;
    bool InstanceVisible = false;
    QString InstanceCaption = QStringLiteral("I/O Instance");
    bool DisableInstance = false; // DisableIP_CheckBox
    bool DisableInstanceVisible = false;
    QString TypeCaption;
    QString UnitName;
    QString ModeLabel;
    bool ReadArrow = false;
    bool WriteArrow = false;
    int LastTransferFlags = 8;
};

struct TEntryEditor
{
    TUserConfig* Config = nullptr;
    QString Caption;
    // The panel in front: "MM", "DF1", "BM", "Anybus" or empty.
    QString Panel;
    QString UnitName;
    bool Showing = false;
    TModbusMasterPanel MM;
    TDf1Panel DF1;
    TBlockMappingPanel BM;
    TAnybusPanel Anybus;
};

// The two dialogs, shown modally: each answers the modal result (mrOk when
// the user applied values the image accepted).
class IGatewayDialogs
{
public:
    virtual ~IGatewayDialogs();
    // The dialog's Apply accepts only when the image's ValidateEntryForm
    // does.
    virtual int ShowSensitivityDialog(TSensitivityDialog& dialog) = 0;
    virtual int ShowEntryEditor(TEntryEditor& editor) = 0;
};

// Where the program installs its dialogs; nil (the default) cancels them.
TSeam<IGatewayDialogs*>& GatewayDialogsSeam();
// The one instance of each dialog's state.
TSensitivityDialog& SensitivityDialog();
TEntryEditor& EntryEditor();
// Shows the entry editor modally; true when the user applied values the
// image accepted.
bool RunEntryEditor(TEntryEditor& editor);
// The entry of the first selected row of the image's list; nil when none.
TUserConfigEntry* SelectedEntryOf(const TUserConfig& image);
