/*
 * Keeps the caption texts in one process-wide store and hands them out by field or by running
 * index. InitAppStrings assigns the captions through a filler that also notes each field's
 * address, so the order of assignment is the index order that AppStringAt uses. The getters fill
 * the store on first use and return references into it. The Modbus command names are filled under
 * a flag of their own, and FormatChangeLine uses none of this state.
 */
#include "foundation/text/StringDef.h"

namespace {

// InOrder points into App, so this object must not be copied or moved: a copy's list would still
// point at the first object's fields. There are two flags because the command names can be filled
// before the captions.
struct TStrings
{
    TAppStrings App;
    QList<const QString*> InOrder;
    QStringList CommandNames;
    bool AppFilled = false;
    bool NamesFilled = false;
};

// Built on the first call, so static initialisers elsewhere can use it too, and kept at one fixed
// address, which the pointers in InOrder depend on.
TStrings& Strings()
{
    static TStrings strings;
    return strings;
}

const QString& EmptyText()
{
    static const QString empty;
    return empty;
}

// Assigns the texts in order to the fields and records the order.
class TFiller
{
public:
    explicit TFiller(QList<QString*>& order) : FOrder(order) {}
    // Records the address, not the text, so the field must belong to the lasting store. Filling a
    // field twice would list it twice and shift the later indexes.
    void operator()(QString& field, const char* text)
    {
        field = QString::fromUtf8(text);
        FOrder.append(&field);
    }

private:
    QList<QString*>& FOrder;
};

// The fields of the address groups, in group order.
constexpr QString TIOAddressGroupsTexts::*GroupFields[TIOAddressGroupsTexts::Count] = {
    &TIOAddressGroupsTexts::DigitalOutputs,      &TIOAddressGroupsTexts::DigitalInputs,
    &TIOAddressGroupsTexts::AnalogueInputs,      &TIOAddressGroupsTexts::AnalogueInputs32,
    &TIOAddressGroupsTexts::AnalogueInputsFloat, &TIOAddressGroupsTexts::AnalogueOutputs,
    &TIOAddressGroupsTexts::AnalogueOutputs32,   &TIOAddressGroupsTexts::AnalogueOutputsFloat};

// Values are paired with GroupFields by position, so the third goes to AnalogueInputs. There must
// be exactly Count of them: a ninth would read past the table, and a missing one would leave its
// field empty and lower the later caption indexes by one.
void Fill(TFiller& f, TIOAddressGroupsTexts& texts, std::initializer_list<const char*> values)
{
    int group = 0;
    for (const char* value : values)
        f(texts.*GroupFields[group++], value);
}

} // namespace

// Index 3 gives AnalogueInputs32; -1 and 8 give the shared empty text, which is static, so the
// returned reference does not dangle.
const QString& TIOAddressGroupsTexts::operator[](int group) const
{
    return group >= 0 && group < Count ? this->*GroupFields[group] : EmptyText();
}

// The order of the assignments below is the caption index, so moving, adding or removing one
// renumbers what follows. A new caption field needs a line here, or it stays empty and has no
// index. A second run rewrites the same fields in place, so references handed out earlier stay
// valid.
void InitAppStrings()
{
    TStrings& strings = Strings();
    TAppStrings& s = strings.App;
    QList<QString*> order;
    TFiller f(order);

    // The group has to be bound by reference: a plain auto would fill a local copy and record
    // addresses that die with this function. The same goes for the other group aliases below.
    auto& g = s.General;
    f(g.PleaseSelect, "Please Select ...");
    f(g.Ellipsis, "...");
    // A blank caption still takes its place in the order; without this line the later indexes
    // would drop by one.
    f(g.Blank, "");
    f(g.NotApplicable, "N/A");
    f(g.Invalidated, "Invalidated");
    f(g.LocalHost, "Local Host");

    f(s.On, "ON");
    f(s.Off, "OFF");
    f(s.Disabled, "Disabled");
    f(s.Units, "Units");
    f(s.IPAddressList, "IP Address List");
    f(s.Address, "Address");
    f(s.IPAddress, "IP Address");
    f(s.LocalHost, "Local Host");
    f(s.RS232, "RS232");
    f(s.RS485, "RS485");
    f(s.Read, "Read");
    f(s.Write, "Write");

    auto& dc = s.DeviceColumns;
    f(dc.Number, "#");
    f(dc.Name, "Name");
    f(dc.DeviceID, "Device ID");
    f(dc.DeviceType, "Device Type");

    auto& rb = s.RegisterBlocks;
    f(rb.Float1, " Float");
    f(rb.Float2, " Float");
    f(rb.Float3, " Float");
    f(rb.LowWord, " LO");
    f(rb.Blank, "");
    f(rb.AO, "AO");
    f(rb.PO, "PO");
    f(rb.DO, "DO");
    f(rb.DI, "DI");
    f(rb.PinRate, "PinRate");
    f(rb.PinCount, "PinCount");
    f(rb.AI, "AI");
    f(rb.Hz, " (Hz)");
    f(rb.Range0To5V, " (0-5V)");
    f(rb.Range0To20V, " (0-20V)");
    f(rb.Range0To20mA, " (0-20mA)");
    f(rb.VSupply, "VSupply");
    f(rb.V24, "24V");
    f(rb.VBatt, "VBatt");
    f(rb.VExt, "VExt");
    f(rb.SP, "SP");
    f(rb.VSupplySP, "VSupply SP");
    f(rb.V24SP, "24V SP");
    f(rb.VBattSP, "VBatt SP");
    f(rb.VExtSP, "VExt SP");
    f(rb.AlarmMsgBuff, "Alarm Msg Buff");
    f(rb.AlarmMsgBuffLatch, "Alarm Msg Buff Latch");

    auto& rx = s.RBXBlocks;
    f(rx.DO, "DO");
    f(rx.PO, "PO");
    f(rx.DI, "DI");
    f(rx.AI, "AI");
    f(rx.AO, "AO");
    f(rx.Detect, "Detect");
    f(rx.PinRate, "PinRate");
    f(rx.PinCount, "PinCount");
    f(rx.LostLinkCount, "LostLinkCount");
    f(rx.Error, "Error");
    f(rx.ErrorCount, "ErrorCount");
    f(rx.ErrorCode, "ErrorCode");
    f(rx.ModuleType, "ModuleType");

    f(s.RBXTypes.Expansion, "Expansion");
    f(s.RBXTypes.Type11, "260S-11");
    f(s.RBXTypes.Type12, "260S-12");
    f(s.RBXTypes.Type13, "260S-13");

    // The %s stays in the stored text. QString::arg would not replace it, since it looks for
    // markers such as %1.
    f(s.RBXQuestions.ReplaceWithModule,
      "Are you sure you want to replace this '%s' configuration with a configuration in a connected module?");

    auto& nc = s.NetworkColumns;
    f(nc.Name, "Name");
    f(nc.DeviceType, "Device Type");
    f(nc.Address, "Address");
    f(nc.IPAddress, "IP Address");
    f(nc.SubnetMask, "Subnet Mask");
    f(nc.NetworkAddress, "Network Address");
    f(nc.RadioIP, "RadioIP");
    f(nc.Eth0, "Eth0");

    f(s.DestinationKinds.Address, "Address");
    f(s.DestinationKinds.RadioIP, "Radio IP");
    f(s.DestinationKinds.Ethernet, "Ethernet");

    f(s.Project, "Project");
    f(s.Mappings, "Mappings");

    // Mapping column c is entry 80 + c of the order, so these 30 texts have to stay one unbroken
    // run: Rept5 is column 22 and entry 102.
    auto& mc = s.MappingColumns;
    f(mc.Number, "#");
    f(mc.Type, "Type");
    f(mc.Enabled, "Enabled");
    f(mc.Name, "Name");
    f(mc.Destination, "Destination");
    f(mc.Ack, "Ack");
    f(mc.Inv, "Inv");
    f(mc.UpdateTime, "Update Time");
    f(mc.UpdateOffset, "Update Offset");
    f(mc.ResponseTimeout, "Response Timeout");
    f(mc.COSDelay, "COS Delay");
    f(mc.COSEnabled, "COS Enabled");
    f(mc.COSResetsUpdateTimer, "COS Resets Update Timer");
    f(mc.ForceReg, "Force Reg");
    f(mc.FailReg, "Fail Reg");
    f(mc.FirstLocalReg, "First Local Reg");
    f(mc.FirstRemoteReg, "First Remote Reg");
    f(mc.RegCount, "Reg Count");

    f(mc.Rept[0], "Rept1");
    f(mc.Rept[1], "Rept2");
    f(mc.Rept[2], "Rept3");
    f(mc.Rept[3], "Rept4");
    f(mc.Rept[4], "Rept5");

    f(mc.LocalReg, "Local Reg");
    f(mc.RemoteReg, "Remot Reg");
    f(mc.V1Reg, "V1Reg");
    f(mc.V2Reg, "V2Reg");
    f(mc.SourceIO, "Source IO");
    f(mc.DestinationIO, "Destination");
    f(mc.Source, "Source");

    f(s.Ethernet, "Ethernet");

    f(s.UnitPages.UnitDetails, "Unit Details");

    auto& sb = s.SensitivityBlocks;
    f(sb.Title, "Sensitivity Blocks");
    f(sb.Number, "#");
    f(sb.FirstRegister, "First Register");
    f(sb.Count, "Count");
    f(sb.Value, "Value");

    auto& fb = s.FailSafeBlockColumns;
    f(fb.Number, "#");
    f(fb.FirstRegister, "First Register");
    f(fb.Count, "Count");
    f(fb.UpdateTime, "Update Time");
    f(fb.InitialState, "Initial State");
    f(fb.InitialiseAtStartup, "Initialise At Startup");
    f(fb.TimeoutState, "Timeout State");
    f(fb.Invalidate, "Invalidate");

    // Digital inputs come before digital outputs here, the reverse of the address groups, so the
    // two orders cannot share an index.
    auto& io = s.IOGroups;
    f(io.IO, "IO");
    f(io.OutputResets, "Output Resets");
    f(io.DigitalInputs, "Digital Inputs");
    f(io.DigitalOutputs, "Digital Outputs");
    f(io.PulsedOutputs, "Pulsed Outputs");
    f(io.PulsedInputs, "Pulsed Inputs");
    f(io.AnalogueInputs, "Analogue Inputs");
    f(io.AnalogueOutputs, "Analogue Outputs");
    f(io.Setpoints, "Setpoints");

    auto& ic = s.IOColumns;
    f(ic.Number, "#");
    f(ic.Name, "Name");
    f(ic.Zero, "Zero");
    f(ic.Span, "Span");
    f(ic.Low, "Low");
    f(ic.High, "High");
    f(ic.FailSafeTime, "Fail-Safe Time(sec)");
    f(ic.FailSafeValue, "Fail-Safe Value (mA)");
    f(ic.FailSafeState, "Fail-Safe State");
    f(ic.Filter, "Filter(sec)");
    f(ic.LowerSetpoint, "Lower Setpoint");
    f(ic.UpperSetpoint, "Upper Setpoint");
    f(ic.Invert, "Invert");
    f(ic.Window, "Window");
    f(ic.DebounceTime, "Debounce Time");
    f(ic.UpdateTime, "Update Time");
    f(ic.Address, "Address");

    auto& rc = s.RBXColumns;
    f(rc.Blank, "");
    f(rc.Name, "Name");
    f(rc.ModuleName, "Name");
    f(rc.Address, "Address");
    f(rc.RBXAddress, "RBX Address");

    auto& ac = s.IOAssociationColumns;
    f(ac.LocalBlank, "");
    f(ac.LocalIONumber, "I/O Number");
    f(ac.LocalInternalName, "Local Internal I/O Name");
    f(ac.LocalIO, "Local I/O");
    f(ac.RemoteBlank, "");
    f(ac.RemoteIONumber, "I/O Number");
    f(ac.RemoteInternalName, "Remote Internal I/O Name");
    f(ac.RemoteIO, "Remote I/O");

    // The three sets follow one group order, so a group number picks matching texts: group 2 is
    // the analogue inputs in each, at entries 166, 174 and 182.
    Fill(f, s.IOAddressGroupNames,
         {"Digital Outputs", "Digital Inputs", "Analogue Inputs", "Analogue Inputs (32 Bit)",
          "Analogue Inputs (Floating Point)", "Analogue Outputs", "Analogue Outputs (32 Bit)",
          "Analogue Outputs (Floating Point)"});

    Fill(f, s.IOAddressGroupShortNames,
         {"Gen Digital O/P", "Gen Digital I/P", "Gen Analogue I/P", "Gen Analogue I/P (32 Bit)",
          "Gen Analogue I/P (Floating Point)", "Gen Analogue O/P", "Gen Analogue O/P (32 Bit)",
          "Gen Analogue O/P (Floating Point)"});

    Fill(f, s.IOAddressGroupDescriptions,
         {"Output coils and bits storage", "Input bits, signals bits storage", "Analogue inputs and word storage",
          "Local pulsed inputs and 32 bit word spare", "Floating point values for local analogue inputs and spares",
          "Holding Registers (analogue/word outputs) and word storage", "Local Pulsed Output and 32 bit word spares",
          "Local Analogue outputs and spare floating point values"});

    f(s.FailSafeBlocks, "Fail Safe Blocks");
    f(s.Modbus, "Modbus");

    auto& mt = s.ModbusTCPColumns;
    f(mt.Number, "#");
    f(mt.LocalRegister, "Local Register");
    f(mt.IOCount, "IO Count");
    f(mt.FunctionCode, "Function Code");
    f(mt.FunctionCodeName, "Function Code");
    f(mt.DestinationRegister, "Destination Register");
    f(mt.DeviceId, "Device Id");
    f(mt.ServerIPAddress, "Server IP Address");
    f(mt.ServerPort, "Server Port");
    f(mt.ResponseTimeout, "Response Timeout (ms)");
    f(mt.CommFailRegister, "Comm Fail Register");

    auto& cm = s.CommsMonitor;
    f(cm.TxRadioPacket, "Tx Radio Packet Information");
    f(cm.RxRadioPacket, "Rx Radio Packet Information");
    f(cm.TxAckRadioPacket, "Tx Ack Radio Packet Information");
    f(cm.RxAckRadioPacket, "Rx Ack Radio Packet Information");
    f(cm.MonitorStart, "Monitor Start");
    f(cm.MonitorStop, "Monitor Stop");
    f(cm.LogToFileStart, "Log to File Start.");
    f(cm.LogToFileStop, "Log to File Stop.");
    f(cm.LoadFromFile, "Load From File.");
    f(cm.End, "End");

    // The last group, entries 211 to 217; a caption added after it leaves the existing indexes
    // unchanged.
    auto& tc = s.Thermocouple;
    f(tc.Normal, "Normal");
    f(tc.Reverse, "Reverse");
    f(tc.None, "None");
    f(tc.TypeT, "Type T");
    f(tc.TypeK, "Type K");
    f(tc.TypeJ, "Type J");
    f(tc.InvalidValue, "Invalid Value - ");

    // Cleared first so that a second run does not double the list. The pointers are copied one by
    // one because a QList of QString* does not convert to a QList of const QString*.
    strings.InOrder.clear();
    for (QString* text : order)
        strings.InOrder.append(text);
    strings.AppFilled = true;
    MakeModbusCommandNames();
}

// The position is the mapping command, not the number in the text: command 2 is "03: Read
// Registers" and works on space 4, command 4 is "15: Write Coils" and works on space 0.
void MakeModbusCommandNames()
{
    TStrings& strings = Strings();
    strings.CommandNames.clear();
    for (const char* name : {"01: Read Coils", "02: Read Discretes", "03: Read Registers", "04: Read Inputs",
                             "15: Write Coils", "16: Write Registers"})
        strings.CommandNames.append(QString::fromLatin1(name));
    strings.NamesFilled = true;
}

const TAppStrings& AppStrings()
{
    if (!Strings().AppFilled)
        InitAppStrings();
    return Strings().App;
}

const QList<const QString*>& AppStringsInOrder()
{
    // Called for its effect alone: it fills the store, and with it InOrder, if that has not
    // happened yet.
    AppStrings();
    return Strings().InOrder;
}

const QString& AppStringAt(int index)
{
    const QList<const QString*>& order = AppStringsInOrder();
    return index >= 0 && index < order.size() ? *order[index] : EmptyText();
}

const QStringList& ModbusCommandNames()
{
    if (!Strings().NamesFilled)
        MakeModbusCommandNames();
    return Strings().CommandNames;
}

// With label and value within 20 characters, the compared value follows after 20 + 1 + 20 + 4 = 45
// characters; a label of 25 moves it to 50. ChangeLineFormat is not read here, so a new layout has
// to be entered in both places.
QString FormatChangeLine(const QString& label, const QString& value, const QString& comparedValue)
{
    // As the C format "%-20s %-20s => %s": padded, never cut.
    return label.leftJustified(20) + u' ' + value.leftJustified(20) + QStringLiteral(" => ") + comparedValue;
}
