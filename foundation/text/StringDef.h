// Fixed captions of the views, the Modbus command names and the line format
// of configuration-change reports.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One text per I/O address group, in the order digital outputs, digital
// inputs, analogue inputs, 32-bit analogue inputs, floating-point analogue
// inputs, analogue outputs, 32-bit analogue outputs, floating-point analogue
// outputs.
struct TIOAddressGroupsTexts
{
    QString DigitalOutputs;
    QString DigitalInputs;
    QString AnalogueInputs;
    QString AnalogueInputs32;
    QString AnalogueInputsFloat;
    QString AnalogueOutputs;
    QString AnalogueOutputs32;
    QString AnalogueOutputsFloat;

    static constexpr int Count = 8;
    // The text of group 0..7; an empty text for other indexes.
    const QString& operator[](int group) const;
};

// The caption texts, grouped as the views use them. Filled once at start-up
// (InitAppStrings) and never changed.
struct TAppStrings
{
    struct
    {
        QString PleaseSelect; // "Please Select ..."
        QString Ellipsis;     // "..."
        QString Blank;
        QString NotApplicable; // "N/A"
        QString Invalidated;
        QString LocalHost;
    } General;

    QString On;
    QString Off;
    QString Disabled;
    QString Units;
    QString IPAddressList;
    QString Address;
    QString IPAddress;
    QString LocalHost;
    QString RS232;
    QString RS485;
    QString Read;
    QString Write;

    struct
    {
        QString Number; // "#"
        QString Name;
        QString DeviceID;
        QString DeviceType;
    } DeviceColumns;

    // Block names and suffixes of register descriptions.
    struct
    {
        QString Float1; // " Float"
        QString Float2;
        QString Float3;
        QString LowWord; // " LO"
        QString Blank;
        QString AO;
        QString PO;
        QString DO;
        QString DI;
        QString PinRate;
        QString PinCount;
        QString AI;
        QString Hz;          // " (Hz)"
        QString Range0To5V;  // " (0-5V)"
        QString Range0To20V; // " (0-20V)"
        QString Range0To20mA;
        QString VSupply;
        QString V24; // "24V"
        QString VBatt;
        QString VExt;
        QString SP;
        QString VSupplySP;
        QString V24SP;
        QString VBattSP;
        QString VExtSP;
        QString AlarmMsgBuff;
        QString AlarmMsgBuffLatch;
    } RegisterBlocks;

    // Block names of serial expansion modules.
    struct
    {
        QString DO;
        QString PO;
        QString DI;
        QString AI;
        QString AO;
        QString Detect;
        QString PinRate;
        QString PinCount;
        QString LostLinkCount;
        QString Error;
        QString ErrorCount;
        QString ErrorCode;
        QString ModuleType;
    } RBXBlocks;

    struct
    {
        QString Expansion;
        QString Type11; // "260S-11"
        QString Type12;
        QString Type13;
    } RBXTypes;

    struct
    {
        // "... replace this '%s' configuration with a configuration in a connected module?"
        QString ReplaceWithModule;
    } RBXQuestions;

    struct
    {
        QString Name;
        QString DeviceType;
        QString Address;
        QString IPAddress;
        QString SubnetMask;
        QString NetworkAddress;
        QString RadioIP;
        QString Eth0;
    } NetworkColumns;

    struct
    {
        QString Address;
        QString RadioIP; // "Radio IP"
        QString Ethernet;
    } DestinationKinds;

    QString Project;
    QString Mappings;

    // Mapping table columns 0..29.
    struct
    {
        QString Number; // "#"
        QString Type;
        QString Enabled;
        QString Name;
        QString Destination;
        QString Ack;
        QString Inv;
        QString UpdateTime;
        QString UpdateOffset;
        QString ResponseTimeout;
        QString COSDelay;
        QString COSEnabled;
        QString COSResetsUpdateTimer;
        QString ForceReg;
        QString FailReg;
        QString FirstLocalReg;
        QString FirstRemoteReg;
        QString RegCount;
        QString Rept[5]; // "Rept1" .. "Rept5"
        QString LocalReg;
        QString RemoteReg; // "Remot Reg"
        QString V1Reg;
        QString V2Reg;
        QString SourceIO;
        QString DestinationIO; // "Destination"
        QString Source;
    } MappingColumns;

    QString Ethernet;

    struct
    {
        QString UnitDetails;
    } UnitPages;

    struct
    {
        QString Title; // "Sensitivity Blocks"
        QString Number;
        QString FirstRegister;
        QString Count;
        QString Value;
    } SensitivityBlocks;

    struct
    {
        QString Number;
        QString FirstRegister;
        QString Count;
        QString UpdateTime;
        QString InitialState;
        QString InitialiseAtStartup;
        QString TimeoutState;
        QString Invalidate;
    } FailSafeBlockColumns;

    struct
    {
        QString IO;
        QString OutputResets;
        QString DigitalInputs;
        QString DigitalOutputs;
        QString PulsedOutputs;
        QString PulsedInputs;
        QString AnalogueInputs;
        QString AnalogueOutputs;
        QString Setpoints;
    } IOGroups;

    struct
    {
        QString Number;
        QString Name;
        QString Zero;
        QString Span;
        QString Low;
        QString High;
        QString FailSafeTime;  // "Fail-Safe Time(sec)"
        QString FailSafeValue; // "Fail-Safe Value (mA)"
        QString FailSafeState;
        QString Filter; // "Filter(sec)"
        QString LowerSetpoint;
        QString UpperSetpoint;
        QString Invert;
        QString Window;
        QString DebounceTime;
        QString UpdateTime;
        QString Address;
    } IOColumns;

    struct
    {
        QString Blank;
        QString Name;
        QString ModuleName; // "Name"
        QString Address;
        QString RBXAddress;
    } RBXColumns;

    struct
    {
        QString LocalBlank;
        QString LocalIONumber;
        QString LocalInternalName;
        QString LocalIO;
        QString RemoteBlank;
        QString RemoteIONumber;
        QString RemoteInternalName;
        QString RemoteIO;
    } IOAssociationColumns;

    TIOAddressGroupsTexts IOAddressGroupNames;        // "Digital Outputs", ...
    TIOAddressGroupsTexts IOAddressGroupShortNames;   // "Gen Digital O/P", ...
    TIOAddressGroupsTexts IOAddressGroupDescriptions; // "Output coils and bits storage", ...

    QString FailSafeBlocks;
    QString Modbus;

    struct
    {
        QString Number;
        QString LocalRegister;
        QString IOCount;
        QString FunctionCode;
        QString FunctionCodeName; // "Function Code"
        QString DestinationRegister;
        QString DeviceId;
        QString ServerIPAddress;
        QString ServerPort;
        QString ResponseTimeout; // "Response Timeout (ms)"
        QString CommFailRegister;
    } ModbusTCPColumns;

    struct
    {
        QString TxRadioPacket; // "Tx Radio Packet Information"
        QString RxRadioPacket;
        QString TxAckRadioPacket;
        QString RxAckRadioPacket;
        QString MonitorStart;
        QString MonitorStop;
        QString LogToFileStart; // "Log to File Start."
        QString LogToFileStop;
        QString LoadFromFile;
        QString End;
    } CommsMonitor;

    struct
    {
        QString Normal;
        QString Reverse;
        QString None;
        QString TypeT;
        QString TypeK;
        QString TypeJ;
        QString InvalidValue; // "Invalid Value - "
    } Thermocouple;
};

// Fills the captions and the Modbus command names; runs once at start-up
// (the first call of AppStrings() or ModbusCommandNames() runs it too).
void InitAppStrings();
void MakeModbusCommandNames();

const TAppStrings& AppStrings();
// Every caption in the order of its group, 218 texts; index i of a view's
// caption table is entry i here.
const QList<const QString*>& AppStringsInOrder();
// Entry i of AppStringsInOrder(); an empty text outside 0..217.
const QString& AppStringAt(int index);

// The six Modbus TCP mapping command names, indexed by command.
const QStringList& ModbusCommandNames();

// The format of one line of a configuration-change report: the field label
// and the unit's value, each padded to 20 characters, then the compared value.
inline constexpr const char* ChangeLineFormat = "%-20s %-20s => %s";
QString FormatChangeLine(const QString& label, const QString& value, const QString& comparedValue);
