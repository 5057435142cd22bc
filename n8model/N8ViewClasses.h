// The classes of the views that show the N8 model's objects: frames, dialogs,
// list rows and tree items. The views subsystem fills them in at start-up
// (one registration call); until then each is nil and the model object
// simply has no such view.
#pragma once

#include "foundation/objects/ViewFactories.h"

#include <functional>

class TIPAddressToNetworkDeviceTranslation;
class Tn8TelnetConnection;
class QObject;

// A window of an N8 unit that works over a telnet connection: the connect
// dialog, the terminal, the comms monitor and the I/O diagnostics.
class IN8TelnetForm
{
public:
    virtual ~IN8TelnetForm();
    // The caller's connection, which the window uses and never frees; without
    // one a window that needs one makes its own.
    virtual void SetConnection(Tn8TelnetConnection* connection) = 0;
    // Loads the window (a window that connects first does it here) and
    // answers the modal result that leaves: OK when it is to be shown.
    virtual int LoadAndConnect() = 0;
};

// The "Destination IP Device Selection" dialog: the user picks one interface
// per entry; answers the modal result (1 on OK).
using TTranslationDialog = std::function<int(QObject* owner, TIPAddressToNetworkDeviceTranslation& translation)>;

struct TN8ViewClasses
{
    // I/O points and lists.
    const TFormViewClass* IOEditForm = nullptr;
    const TListViewItemClass* DigitalOutputRow = nullptr;
    const TListViewItemClass* PulsedOutputRow = nullptr;
    const TListViewItemClass* DigitalInputRow = nullptr;
    const TListViewItemClass* AnalogueInputRow = nullptr;
    const TListViewItemClass* AnalogueOutputRow = nullptr;
    const TFrameViewClass* IOsFrame = nullptr;
    // The table pages of one kind of point, over the points of that kind.
    const TFrameViewClass* DigitalInputsFrame = nullptr;
    const TFrameViewClass* DigitalOutputsFrame = nullptr;
    const TFrameViewClass* PulsedOutputsFrame = nullptr;
    const TFrameViewClass* AnalogueInputsFrame = nullptr;
    const TFrameViewClass* AnalogueOutputsFrame = nullptr;
    const TFrameViewClass* ThermocoupleFrame = nullptr;
    const TFormViewClass* ThermocoupleEditForm = nullptr;

    // Blocks.
    const TFormViewClass* SensitivityBlockForm = nullptr;
    const TListViewItemClass* SensitivityBlockRow = nullptr;
    const TFrameViewClass* SensitivityBlocksFrame = nullptr;
    const TFormViewClass* UpdateFailureForm = nullptr;
    const TListViewItemClass* UpdateFailureRow = nullptr;
    const TListViewItemClass* UpdateFailureDataRow = nullptr;
    const TFrameViewClass* UpdateFailuresFrame = nullptr;

    // RBX expansion devices.
    const TFormViewClass* RBXDescriptionForm = nullptr;
    const TListViewItemClass* RBXDescriptionHeadingRow = nullptr;
    const TListViewItemClass* RBXDescriptionRow = nullptr;
    const TFrameViewClass* RBXDescriptionsFrame = nullptr;

    // Networks, Modbus TCP, serial ports.
    const TListViewItemClass* NetworkDeviceRow = nullptr;
    const TFrameViewClass* NetworkSettingsFrame = nullptr;
    const TFormViewClass* RadioSettingsForm = nullptr;
    const TFrameViewClass* ModbusTCPFrame = nullptr;
    const TFormViewClass* ModbusTCPMappingForm = nullptr;
    // Presets a new mapping's dialog to a serial port's gateway (address
    // and port) and hides its server address choice.
    std::function<void(IViewForm& form, quint32 address, int port)> PresetModbusTCPMappingLocalPort;
    const TListViewItemClass* ModbusMappingRow = nullptr;
    const TFrameViewClass* RS232Frame = nullptr;
    const TFrameViewClass* RS485Frame = nullptr;

    // Mappings.
    const TListViewItemClass* MappingRow = nullptr;
    const TFrameViewClass* MappingsFrame = nullptr;
    const TFormViewClass* MappingForm = nullptr;
    const TListViewItemClass* InputMappingRow = nullptr;
    const TFormViewClass* InputMappingLinkerForm = nullptr;
    TTranslationDialog SelectDestinationDevices;

    // Units.
    const TFrameViewClass* UnitN8Frame = nullptr;
    const TFrameViewClass* UnitN8MFrame = nullptr;
    const TFrameViewClass* UnitDetailsN8Frame = nullptr;
    // The "Unit Details" node of an N8 unit's branch in the project tree.
    const TTreeViewItemClass* UnitDetailsNode = nullptr;
    const TFormViewClass* UnitLoadForm = nullptr;
    const TFormViewClass* UnitProgramForm = nullptr;
    // The telnet windows; each form is an IN8TelnetForm.
    const TFormViewClass* UnitConnectForm = nullptr;
    const TFormViewClass* TerminalForm = nullptr;
    const TFormViewClass* MonitorCommsForm = nullptr;
    const TFormViewClass* IODiagnosticsForm = nullptr;
};

// The installed view classes (all nil until the views install theirs).
TN8ViewClasses& N8ViewClasses();
