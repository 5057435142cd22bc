// Modbus TCP with its client mappings, and the serial ports with their
// Modbus settings.
#include "foundation/text/Utilities.h"
#include "n8model/ports/ModbusTCP.h"
#include "n8model/ports/SerialPorts.h"

#include "N8TestSupport.h"
#include "common/ScriptedPrompt.h"
#include "foundation/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvix::test;

// The returned node belongs to the caller's document, so that document has to outlive it.
TXMLNode NewConfig(TXMLBase& document)
{
    document.LoadFromBytes("<group name=\"N8Config\"/>");
    return document.DocumentElement();
}

// With no mappings the table element is still written, with its nine columns and the limit of 100
// rows but no "tr" inside. The scan rate of 1000 and device ID 1 are the values of a new object.
TEST(ModbusTCP, ANewUnitWritesClientFirst)
{
    TXMLBase document;
    const TXMLNode root = NewConfig(document);
    TModbusTCP modbus;
    TXMLNode own;
    modbus.WriteToConfiguration(&document, root, true, N8V257, own);
    EXPECT_EQ(RawXML(root), "<group name=\"N8Config\"><group name=\"modbus\"><group name=\"Client\">"
                            "<item name=\"Enabled\"><val>0</val></item><item name=\"ScanRate\"><val>1000</val></item>"
                            "<table name=\"Mappings\" lock=\"replace\" ncols=\"9\" maxrows=\"100\"/></group>"
                            "<group name=\"Server\"><item name=\"Enabled\"><val>0</val></item>"
                            "<item name=\"DeviceId\"><val>1</val></item></group></group></group>");
}

TEST(ModbusTCP, ClientRowsKeepTheRemoteRegisterWithinItsSpace)
{
    TModbusTCP modbus;
    TModbusTCPMappings* mappings = modbus.GetMappings();
    // The arguments after the sender are local register, failure register, timeout, port, server
    // address, device ID, remote register, register space, read flag and count. Compare the cells
    // of the first row below.
    mappings->AddMapping(nullptr, 40100, 0, 1000, 502, IP("10.0.0.5"), 3, 40001, 4, true, 10);
    mappings->AddMapping(nullptr, 40200, 0, 1000, 502, IP("10.0.0.6"), 1, 40001, 4, false, 1);
    mappings->AddMapping(nullptr, 10050, 40007, 60, 503, LoopbackAddress, 2, 10005, 1, true, 4);
    // The function code is derived from space, direction and count: reading ten registers of space
    // 4 gives 2, writing one gives 5, and reading one input of space 1 gives 1.
    EXPECT_EQ(mappings->GetMapping(0)->GetFunctionCode(), 2);
    EXPECT_EQ(mappings->GetMapping(1)->GetFunctionCode(), 5);
    EXPECT_EQ(mappings->GetMapping(2)->GetFunctionCode(), 1);

    TXMLBase document;
    const TXMLNode root = NewConfig(document);
    TXMLNode own;
    modbus.WriteToConfiguration(&document, root, true, N8V257, own);
    const TXMLNodeArray rows =
        TXMLBase::FindChildElements(FindPath(own, {"group=Client", "table=Mappings"}), "tr", true);
    ASSERT_EQ(rows.size(), 3u);
    // The fourth cell holds the remote register as a number within its space: 40001 becomes 1 and
    // 10005 becomes 5. No cell names the space itself.
    EXPECT_EQ(CellTexts(rows[0]), (QStringList{"40100", "10", "2", "1", "3", "10.0.0.5", "502", "1000", "0"}));
    EXPECT_EQ(CellTexts(rows[1]).at(3), "1");
    EXPECT_EQ(CellTexts(rows[2]).at(3), "5");

    TModbusTCP read;
    read.LoadConfiguration(&document, root, own, true, N8V257);
    ASSERT_EQ(read.GetMappings()->GetCount(), 3);
    // Reading rebuilds the full register from the number and the function code: 1 with code 2 is
    // 40001 again, and 5 with code 1 is 10005. A code that did not identify its space would break
    // this round trip.
    EXPECT_EQ(read.GetMappings()->GetMapping(0)->GetRegRemote(), 40001);
    EXPECT_EQ(read.GetMappings()->GetMapping(0)->GetServerIP(), IP("10.0.0.5"));
    EXPECT_EQ(read.GetMappings()->GetMapping(1)->GetRegRemote(), 40001);
    EXPECT_EQ(read.GetMappings()->GetMapping(2)->GetRegRemote(), 10005);
    EXPECT_EQ(read.GetMappings()->GetMapping(2)->GetRegCommFail(), 40007);
}

TEST(ModbusTCP, TheFormsValuesAreChecked)
{
    TModbusTCP modbus;
    TModbusTCPMappings* mappings = modbus.GetMappings();
    // The rows differ in remote register, space, direction and count. The range errors come from
    // the last register touched: 9995 with a count of 10 ends at 9995 + 10 - 1 = 10004, beyond the
    // coils, and 49995 ends at 50004 in the same way.
    const struct
    {
        qint32 Remote;
        int Space;
        bool Read;
        qint32 Count;
        const char* Message;
    } cases[] = {
        {40001, 4, true, 0, "Register count must be greater or equal to 1"},
        {9995, 0, true, 10, "The address range is to large"},
        {30001, 3, false, 1, "Can not write to input registers"},
        {40001, 0, true, 1, "The register value does not match the selected IO type"},
        {49995, 4, true, 10, "The address range is to large"},
    };
    for (const auto& c : cases) {
        try {
            // A call that does not throw runs on into ADD_FAILURE. An exception of another type is
            // not caught here and fails the test as well.
            mappings->AddMapping(nullptr, 40100, 0, 1000, 502, IP("10.0.0.5"), 1, c.Remote, c.Space, c.Read, c.Count);
            ADD_FAILURE() << c.Message;
        } catch (const EModbusTCPMapping& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
        }
    }
    // Numbers that belong to no register space raise a different exception type than the form
    // checks. 50001 lies above space 4, and 40000 lies just below its first register, 40001.
    EXPECT_THROW(mappings->AddMapping(nullptr, 40100, 0, 1000, 502, 0, 1, 50001, 4, true, 1), EModbusAddressError);
    EXPECT_THROW(mappings->AddMapping(nullptr, 40100, 0, 1000, 502, 0, 1, 40000, 4, true, 1), EModbusAddressError);
    // None of the seven refused calls left a row behind, so the checks run before the mapping
    // joins the list.
    EXPECT_EQ(mappings->GetCount(), 0);

    // A refused edit leaves the mapping as it was.
    TModbusTCPMapping* mapping =
        mappings->AddMapping(nullptr, 40100, 0, 1000, 502, IP("10.0.0.5"), 1, 40001, 4, true, 2);
    // The call also carries a new local register, 40200, and a count of 1. Both getters below
    // still return the old values, so the values are checked before the first one is assigned.
    EXPECT_THROW(mapping->SetFromForm(nullptr, 40200, 0, 1000, 502, 0, 1, 30001, 3, false, 1), EModbusTCPMapping);
    EXPECT_EQ(mapping->GetRegLocal(), 40100);
    EXPECT_EQ(mapping->GetCount(), 2);
}

TEST(ModbusTCP, SerialSubsetsAndTheLimit)
{
    TModbusTCP modbus;
    TModbusTCPMappings* mappings = modbus.GetMappings();
    // With the loopback address the port tells the subsets apart: 503 is RS232, 504 is RS485. The
    // third mapping uses loopback with port 502 and counts as a network mapping, so the address
    // alone does not make a mapping serial.
    mappings->AddMapping(nullptr, 40100, 0, 1000, 503, LoopbackAddress, 1, 40001, 4, true, 1);
    mappings->AddMapping(nullptr, 40101, 0, 1000, 504, LoopbackAddress, 1, 40001, 4, true, 1);
    mappings->AddMapping(nullptr, 40102, 0, 1000, 502, LoopbackAddress, 1, 40001, 4, true, 1);
    ASSERT_EQ(mappings->GetRS232Mappings().size(), 1);
    EXPECT_EQ(mappings->GetRS232Mappings().first()->GetRegLocal(), 40100);
    ASSERT_EQ(mappings->GetRS485Mappings().size(), 1);
    EXPECT_EQ(mappings->GetRS485Mappings().first()->GetRegLocal(), 40101);
    ASSERT_EQ(mappings->GetNetworkMappings().size(), 1);
    EXPECT_EQ(mappings->GetNetworkMappings().first()->GetRegLocal(), 40102);

    // Three mappings exist already, so the loop adds 97 to reach the limit of 100.
    while (mappings->GetCount() < TModbusTCPMappings::MaxMappings)
        mappings->AddMapping(nullptr, 40100, 0, 1000, 502, 1, 1, 40001, 4, true, 1);
    try {
        // The three subsets share one limit. A single RS232 mapping exists, yet another is refused
        // because the whole list is full.
        mappings->AddRS232Mapping(nullptr);
        FAIL();
    } catch (const EModbusTCPLimit& e) {
        EXPECT_EQ(e.Message(), "Maximum of 100 mappings reached");
    }
}

TEST(ModbusTCP, ProjectElementsAndValuesTheViewKeeps)
{
    TN8CountingDocument document;
    const TXMLNode element = TXMLBase::AddElement(document.DocumentElement(), "modbus");
    TModbusTCP modbus;
    // Once bound, each change below goes into the element without a separate save call.
    modbus.BindDatabaseNode(&document, element);
    modbus.ChangeServerEnabled(nullptr, true);
    // The reset flag and its timeout are held in the object alone: neither shows up in the XML
    // below, and a loaded object has the flag off again.
    modbus.ChangeCommsFailReset(nullptr, true);
    modbus.ChangeCommsFailTimeOut(nullptr, 77);
    modbus.GetMappings()->AddMapping(nullptr, 40100, 7, 1000, 502, IP("10.0.0.5"), 3, 40001, 4, true, 10);
    // Unlike the configuration, the project stores the remote register in full, 40001 and not 1,
    // and uses its own element names.
    EXPECT_EQ(RawXML(element), "<modbus><Client><ClientMappings><tr><LocalRegister>40100</LocalRegister><IOCount>10"
                               "</IOCount><FunctionCode>2</FunctionCode><DestinationRegister>40001"
                               "</DestinationRegister><DeviceId>3</DeviceId><ServerIPAddress>10.0.0.5"
                               "</ServerIPAddress><ServerPort>502</ServerPort><ResponseTimeout>1000"
                               "</ResponseTimeout><CommFailRegister>7</CommFailRegister></tr></ClientMappings>"
                               "<Enabled>0</Enabled><ScanRate>1000</ScanRate></Client><Server><Enabled>1</Enabled>"
                               "<DeviceId>1</DeviceId></Server></modbus>");
    TXMLNode row = FindPath(element, {"Client", "ClientMappings", "tr"});
    // Two stored values are spoiled: an address with three parts and a count of 126, which is not
    // accepted.
    TXMLBase::SetNodeText(TXMLBase::FindChildElement(row, "ServerIPAddress", true), "10.0.0");
    TXMLBase::SetNodeText(TXMLBase::FindChildElement(row, "IOCount", true), "126");
    TModbusTCP loaded;
    loaded.BindDatabaseNode(&document, element);
    loaded.LoadFromDatabase(true);
    EXPECT_TRUE(loaded.GetServerEnabled());
    EXPECT_FALSE(loaded.GetCommsFailReset());
    ASSERT_EQ(loaded.GetMappings()->GetCount(), 1);
    EXPECT_EQ(loaded.GetMappings()->GetMapping(0)->GetServerIP(), IP("192.168.1.123"));
    EXPECT_EQ(loaded.GetMappings()->GetMapping(0)->GetCount(), 1);
    EXPECT_EQ(loaded.GetMappings()->GetMapping(0)->GetRegCommFail(), 7);
}

// Starts from a fresh document per call, so the texts of two calls can be compared directly.
QString PortXML(TSerial& port)
{
    TXMLBase document;
    const TXMLNode root = NewConfig(document);
    TXMLNode own;
    port.WriteToConfiguration(&document, root, true, N8V257, own);
    return RawXML(root);
}

// The mode decides what follows the line settings: mode 0 writes no "modbus" group, mode 1 the
// gateway settings and mode 2 the expansion settings. A new RS232 port starts in mode 0, a new
// RS485 port in mode 2.
TEST(SerialPorts, NewPortsAndTheModbusGroupOfEachMode)
{
    TRS232 rs232(nullptr);
    TRS485 rs485(nullptr);
    const QString lines = "<item name=\"DataRate\"><val>6</val></item><item name=\"DataParityStop\"><val>0</val>"
                          "</item><item name=\"FlowCtrl\"><val>0</val></item>";
    EXPECT_EQ(PortXML(rs232), "<group name=\"N8Config\"><group name=\"serial\"><group name=\"ttyS0\"><item name=\""
                              "Mode\"><val>0</val></item>" +
                                  lines + "</group></group></group>");
    // The placeholder stands for the one value that differs between the ports: a new RS485 port
    // has 3 for MaxUnitsToPoll, a new RS232 port has 1.
    const QString expansion = "<group name=\"modbus\"><item name=\"RqstPause\"><val>10</val></item><item name=\""
                              "MaxConn\"><val>20</val></item><item name=\"RespWait\"><val>100</val></item><item "
                              "name=\"MaxTry\"><val>1</val></item><item name=\"MaxUnitsToPoll\"><val>%1</val></item>"
                              "<item name=\"ConnTimeout\"><val>60</val></item></group>";
    EXPECT_EQ(PortXML(rs485), "<group name=\"N8Config\"><group name=\"serial\"><group name=\"ttyS1\"><item name=\""
                              "Mode\"><val>2</val></item>" +
                                  lines + expansion.arg(3) + "</group></group></group>");
    rs232.ChangeOperatingMode(nullptr, 2);
    EXPECT_TRUE(PortXML(rs232).contains(expansion.arg(1)));
    // Both modes write a group named "modbus", so a reader needs the mode to tell them apart. The
    // gateway's group lacks MaxUnitsToPoll.
    rs232.ChangeOperatingMode(nullptr, 1);
    const QString gateway = PortXML(rs232);
    EXPECT_TRUE(gateway.contains("<item name=\"MaxTry\"><val>1</val></item><item name=\"ConnTimeout\"><val>60</val>"
                                 "</item></group>"));
    EXPECT_FALSE(gateway.contains("MaxUnitsToPoll"));
    // The gateway's port number never travels.
    rs232.GetModbusSettings()->ChangePortNumber(nullptr, 1502);
    EXPECT_EQ(PortXML(rs232), gateway);
}

TEST(SerialPorts, ReadingFollowsTheModeJustRead)
{
    TXMLBase document;
    document.LoadFromBytes(R"(<group name="N8Config"><group name="serial"><group name="ttyS0">
        <item name="Mode"><val>1</val></item><item name="DataRate"><val>9</val></item>
        <group name="modbus"><item name="RespWait"><val>250</val></item></group></group>
        <group name="ttyS1"><item name="Mode"><val>1</val></item></group></group></group>)");
    TRS232 rs232(nullptr);
    TRS485 rs485(nullptr);
    TXMLNode own;
    // The port is still in mode 0 before this call. The group "modbus" has to be interpreted by
    // the mode 1 read from the same document, or the 250 would miss the gateway settings.
    rs232.LoadConfiguration(&document, document.DocumentElement(), own, true, N8V257);
    rs485.LoadConfiguration(&document, document.DocumentElement(), own, true, N8V257);
    EXPECT_EQ(rs232.GetOperatingMode(), 1);
    EXPECT_EQ(rs232.GetBaudRate(), 9);
    EXPECT_EQ(rs232.GetModbusSettings()->GetResponseWait(), 250);
    // The expansion settings keep their own 100: a load fills the settings object of the mode just
    // read and leaves the other alone.
    EXPECT_EQ(rs232.GetExpansionSettings()->GetResponseWait(), 100);
    // No group "modbus": the gateway settings stay as they were.
    EXPECT_EQ(rs485.GetOperatingMode(), 1);
    EXPECT_EQ(rs485.GetModbusSettings()->GetResponseWait(), 100);
}

TEST(SerialPorts, ProjectElementsAndResets)
{
    TN8CountingDocument document;
    const TXMLNode unit = document.DocumentElement();
    TRS485 port(nullptr);
    // The port is bound to the unit's element, not to one of its own; its values end up below
    // serial/ttyS1.
    port.BindDatabaseElement(&document, unit);
    TRecordingView view;
    port.AddObserver(&view);
    port.ChangeBaudRate(nullptr, 11);
    port.GetExpansionSettings()->ChangeConnectionsPollMax(nullptr, 5);
    EXPECT_EQ(view.CountOf(omSerialDataRateChanged), 1);
    port.SaveToDatabase(true);
    const TXMLNode element = FindPath(unit, {"serial", "ttyS1"});
    ASSERT_TRUE(element);
    EXPECT_EQ(TXMLBase::GetNodeText(TXMLBase::FindChildElement(element, "DataRate", true)), "11");
    // The project keeps both settings objects side by side, whatever the mode: the expansion
    // settings as "modbusProprietory" and the gateway settings as "modbus". The configuration
    // writes at most one of them.
    const TXMLNode expansion = TXMLBase::FindChildElement(element, "modbusProprietory", true);
    EXPECT_EQ(TXMLBase::GetNodeText(TXMLBase::FindChildElement(expansion, "MaxUnitsToPoll", true)), "5");
    // Fixed at 60: not kept in the project.
    EXPECT_FALSE(TXMLBase::FindChildElement(expansion, "ConnTimeout", true));
    EXPECT_TRUE(TXMLBase::FindChildElement(TXMLBase::FindChildElement(element, "modbus", true), "ConnTimeout", true));

    TXMLBase::SetNodeText(TXMLBase::FindChildElement(expansion, "MaxConn", true), "x");
    TRS485 loaded(nullptr);
    // Checked before loading, because the value for unreadable text differs from that of a new
    // object: 20 here, but 1 once "x" has been read.
    EXPECT_EQ(loaded.GetExpansionSettings()->GetConnectionsMax(), 20);
    loaded.BindDatabaseElement(&document, unit);
    loaded.LoadFromDatabase(true);
    EXPECT_EQ(loaded.GetBaudRate(), 11);
    EXPECT_EQ(loaded.GetExpansionSettings()->GetConnectionsPollMax(), 5);
    EXPECT_EQ(loaded.GetExpansionSettings()->GetConnectionsMax(), 1);

    // With false as the first argument the reset covers the port's own values: the baud rate
    // returns to 6, but the 5 in the expansion settings stays.
    loaded.ResetToDefaults(false, nullptr);
    EXPECT_EQ(loaded.GetBaudRate(), 6);
    EXPECT_EQ(loaded.GetExpansionSettings()->GetConnectionsPollMax(), 5);
}

} // namespace
