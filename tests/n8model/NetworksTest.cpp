// The IP interfaces of N8 units, interface lists and the table that maps
// destination addresses to interfaces.
#include "n8model/network/Networks.h"

#include "N8TestSupport.h"
#include "common/TestSupport.h"
#include "foundation/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvix::test;

// The interfaces of an N8 (eth0) or an N8M (radio, then eth0) unit.
struct TInterfaces
{
    // The radio is appended before eth0, so eth0 is the first entry on an N8 and the second on an
    // N8M. The list gets raw pointers; ownership stays with the two unique_ptr members.
    explicit TInterfaces(bool mesh)
    {
        if (mesh) {
            Radio = std::make_unique<TNetworkRadio>(&Information, "IPRadio0");
            Information.Append(Radio.get());
        }
        Ethernet = std::make_unique<TNetwork>(&Information, "eth0");
        Information.Append(Ethernet.get());
    }
    // Has to stay the first member: the interfaces are built with its address, and members are
    // destroyed in reverse order, so the list outlives them.
    TIPAddressInformation Information{nullptr};
    // Null on a plain N8. Code that takes either variant has to test it first, as WriteNetworking
    // does.
    std::unique_ptr<TNetwork> Radio;
    std::unique_ptr<TNetwork> Ethernet;
};

// Writes into a new document per call, eth0 first and the radio second, although the list holds
// them the other way round. Both writes go below the same root.
QByteArray WriteNetworking(const TInterfaces& interfaces)
{
    TXMLBase document;
    const TXMLNode root = document.SetDocumentElement("group");
    TXMLBase::SetAttribute(root, "name", true, "N8Config");
    TXMLNode own;
    interfaces.Ethernet->WriteToConfiguration(&document, root, true, N8V257, own);
    if (interfaces.Radio)
        interfaces.Radio->WriteToConfiguration(&document, root, true, N8V257, own);
    // Indentation has to be switched on before the document is turned into bytes, or the result
    // would lack it.
    document.SetAutoIndent();
    return document.SaveToBytes();
}

TEST(Networks, WrittenGroupsMatchTheGoldenFiles)
{
    ExpectGolden(WriteNetworking(TInterfaces(false)), "n8model/NetworkingN8.xml");
    ExpectGolden(WriteNetworking(TInterfaces(true)), "n8model/NetworkingN8M.xml");
}

// The document leaves out eth0's mask and enabled flag and the radio's address, so whatever the
// getters return for these must come from the values set at construction.
TEST(Networks, ReadByItemNameAndMissingItemsKeepTheirValues)
{
    TXMLBase document;
    document.LoadFromBytes(R"(<group name="N8Config"><group name="networking">
        <group name="eth0"><item name="IP_Address"><val>10.1.2.3</val></item></group>
        <item name="Gateway_IP"><val>10.1.2.254</val></item>
        <group name="er0"><item name="Enabled"><val>0</val></item></group></group></group>)");
    TInterfaces interfaces(true);
    TXMLNode own;
    // The address comes from the group eth0, but the gateway is an item of the surrounding group
    // "networking".
    interfaces.Ethernet->LoadConfiguration(&document, document.DocumentElement(), own, true, N8V257);
    // The radio's group in the configuration is called "er0", not "IPRadio0", the name it has in
    // the interface list.
    interfaces.Radio->LoadConfiguration(&document, document.DocumentElement(), own, true, N8V257);
    EXPECT_EQ(interfaces.Ethernet->GetIPAddressText(), "10.1.2.3");
    EXPECT_EQ(interfaces.Ethernet->GetGateWayIP(), IP("10.1.2.254"));
    EXPECT_EQ(interfaces.Ethernet->GetIPNetworkMask(), IP("255.255.255.0"));
    EXPECT_TRUE(interfaces.Ethernet->GetIPEnabled());
    EXPECT_FALSE(interfaces.Radio->GetIPEnabled());
    EXPECT_EQ(interfaces.Radio->GetIPAddressText(), "192.168.1.123");
}

TEST(Networks, ProjectElementsAndTheTransientHostName)
{
    TN8CountingDocument document;
    const TXMLNode networking = TXMLBase::AddElement(document.DocumentElement(), "networking");
    TInterfaces interfaces(false);
    interfaces.Ethernet->BindDatabaseNode(&document, networking);
    TRecordingView view;
    interfaces.Ethernet->AddObserver(&view);
    // The first change names the view as its sender, the second names nobody. The view counts one
    // host name message for the two, because a sender is not told of its own change.
    interfaces.Ethernet->ChangeHostName(&view, "pump-station");
    interfaces.Ethernet->ChangeHostName(nullptr, "pump-station-2");
    interfaces.Ethernet->ChangeGateWayIP(nullptr, IP("192.168.1.1"));
    EXPECT_EQ(view.CountOf(omNetworkHostNameChanged), 1);
    EXPECT_EQ(view.CountOf(omValueChanged), 1);
    // One save for each of the three changes, the host name changes included, even though the XML
    // below holds no host name.
    EXPECT_EQ(document.Saves, 3);
    // Gateway_IP is a child of "networking" and a sibling of eth0, as in the configuration.
    EXPECT_EQ(RawXML(networking), "<networking><eth0><Enabled>1</Enabled><IP_Address>192.168.1.123</IP_Address>"
                                  "<IP_Netmask>255.255.255.0</IP_Netmask></eth0><DHCPServiceEnabled>0"
                                  "</DHCPServiceEnabled><Gateway_IP>192.168.1.1</Gateway_IP></networking>");

    TInterfaces reloaded(false);
    reloaded.Ethernet->BindDatabaseNode(&document, networking);
    reloaded.Ethernet->LoadFromDatabase(true);
    EXPECT_EQ(reloaded.Ethernet->GetGateWayIP(), IP("192.168.1.1"));
    EXPECT_TRUE(reloaded.Ethernet->GetHostName().isEmpty());

    // An unreadable address falls back to the default.
    TXMLBase::SetNodeText(TXMLBase::FindChildElement(networking, "Gateway_IP", true), "1.2.3");
    reloaded.Ethernet->LoadFromDatabase(true);
    EXPECT_EQ(reloaded.Ethernet->GetGateWayIP(), IP("192.168.1.123"));
}

TEST(Networks, AnAddressChangeReachesTheInterfaceList)
{
    TRecordingObject owner;
    TInterfaces interfaces(true);
    EXPECT_EQ(interfaces.Information.FindByKind(TNetwork::nkRadio, 0), interfaces.Radio.get());
    // The index counts within one kind: eth0 is the second entry of the list but number 0 among
    // the Ethernet interfaces.
    EXPECT_EQ(interfaces.Information.FindByKind(TNetwork::nkEthernet, 0), interfaces.Ethernet.get());
    EXPECT_EQ(interfaces.Information.FindNetwork("IPRadio0"), interfaces.Radio.get());
    EXPECT_EQ(interfaces.Information.GetIPAddressByName("eth0"), IP("192.168.1.123"));
    // An unknown name raises an exception instead of returning an address that could be mistaken
    // for a real one.
    EXPECT_THROW(interfaces.Information.GetIPAddressByName("eth1"), ENetworkDestinationIPAddressNotFound);

    TInterfaces plain(false);
    EXPECT_EQ(plain.Information.FindByKind(TNetwork::nkRadio, 0), nullptr);
    // Without a unit (no project) the radio address is always free.
    interfaces.Radio->ApplyRadioSettings(nullptr, IP("10.0.0.7"), IP("255.0.0.0"));
    EXPECT_EQ(interfaces.Radio->GetNetworkAddress(), IP("10.0.0.0"));
}

TEST(Networks, SortedByUnsignedAddress)
{
    TIPAddressInformation information(nullptr);
    TNetwork a(&information, "eth0");
    TNetwork b(&information, "eth1");
    TNetwork c(&information, "eth2");
    a.SetIPAddress(IP("192.168.1.1"));
    b.SetIPAddress(IP("10.0.0.5"));
    c.SetIPAddress(IP("127.255.255.255"));
    TNetworkList list({&a, &b, &c});
    list.SortByAddress();
    EXPECT_EQ(list.Networks(), (QList<TNetwork*>{&b, &c, &a}));
    EXPECT_EQ(list.IndexOfAddress(0, IP("192.168.1.1")), 2);
    // The first argument is the index where the search starts. Index 3 is past the last of three
    // entries, so the address at index 2 is not found.
    EXPECT_EQ(list.IndexOfAddress(3, IP("192.168.1.1")), -1);
    EXPECT_GT(CompareNetworksByAddress(&a, &c), 0);
    // A null operand compares as equal, so the comparison does not read through it.
    EXPECT_EQ(CompareNetworksByAddress(&a, nullptr), 0);
}

TEST(Networks, TranslationTable)
{
    TIPAddressInformation information(nullptr);
    TNetwork first(&information, "eth0");
    TNetwork second(&information, "eth1");
    TNetwork other(&information, "eth2");
    first.SetIPAddress(IP("10.0.0.1"));
    second.SetIPAddress(IP("10.0.0.1"));
    other.SetIPAddress(IP("10.0.0.9"));

    TIPAddressList addresses;
    addresses.Add(IP("10.0.0.1"));
    addresses.Add(IP("10.0.0.2"));
    addresses.Add(IP("10.0.0.1"));
    EXPECT_EQ(addresses.Count(), 2);

    TIPAddressToNetworkDeviceTranslation translation;
    translation.AddAddressList(addresses);
    translation.AddAddress(IP("10.0.0.1"));
    translation.AddDevices({&first, &second, &other});
    EXPECT_EQ(translation.Count(), 2);
    translation.RemoveUnmatched();
    ASSERT_EQ(translation.Count(), 1);
    EXPECT_EQ(translation.DeviceCount(0), 2);
    // -1 means that the row exists but nothing is selected, -2 that there is no such row. Callers
    // have to keep the two apart.
    EXPECT_EQ(translation.GetSelection(0), -1);
    EXPECT_EQ(translation.GetSelection(5), -2);
    EXPECT_EQ(translation.GetDevice(0, 2), nullptr);
    translation.SetSelection(0, 0);
    EXPECT_EQ(translation.FindSelectedDevice(IP("10.0.0.1")), &first);
    EXPECT_EQ(translation.GetSelectedDevice(0), &first);
    QString unitID;
    QString name;
    EXPECT_FALSE(translation.ResolveAddress(IP("10.0.0.1"), unitID, name)); // no unit
    // Selecting -1 takes the choice back, which makes the row one that RemoveUnselected drops.
    translation.SetSelection(0, -1);
    translation.RemoveUnselected();
    EXPECT_EQ(translation.Count(), 0);
}

} // namespace
