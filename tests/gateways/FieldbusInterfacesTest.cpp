// The Anybus interface images (the slaves with their addresses, Modbus Plus
// global data, DeviceNet instances), the Ethernet images with their settings
// page and Modbus TCP numbering, and what the location dialog shows.
#include "AnybusTestSupport.h"

#include "gateways/fieldbus/AnybusInterfaces.h"
#include "gateways/fieldbus/DebugSocketSettings.h"
#include "gateways/fieldbus/EthernetConfig.h"

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// Drives the fieldbus interface images through the fixture's fake dialogs and checks the header
// words and mapping records they produce. Make creates an image of the wanted class. A test then
// either sets page controls and lets the image apply them, or uses AddEntry to answer the entry
// editor and have the image store a mapping. Page, Dialogs, the entry editor and the prompt's
// recorded messages are shared by the images of a test, so the tests reset or clear them where an
// earlier step could influence the result.
class FieldbusInterfaces : public TAnybusImageTest
{
protected:
    // The cast gives null when the gateway made for this type is not a T, so the tests assert on
    // the result before using it. Tests that make several images give each its own address.
    template <class T> T* Make(int type, const QString& model = QStringLiteral("240-C"), int address = 40)
    {
        return dynamic_cast<T*>(MakeGateway(type, model, address));
    }
    // CheckEntryLimit(true) adds a mapping and asks the installed callback for the editor's
    // values, so the callback has to be in place first. The image is captured by reference and the
    // numbers by value. The instance is set after FillEntry so that this value is the one that
    // stands.
    void AddEntry(TAnybusConfig& image, int command, int mode, int first, int count, int offset, int instance = 1)
    {
        Dialogs.FillEditor = [=, &image](TEntryEditor& editor) {
            FillEntry(image, editor, command, mode, first, count, offset);
            editor.Anybus.Instance = instance;
        };
        image.CheckEntryLimit(true);
    }
    TSlaveControls& Slave() { return Page.Controls().Slave; }
    TEthernetControls& Ethernet() { return Page.Controls().Ethernet; }
};

// DeviceNet packs both settings into the high byte of word 21 with the bits mirrored. Baud rate 1
// above the six address bits of 5 gives 0100 0101, which reads backwards as 1010 0010, or 0xA2.
// The initial 0x80 mirrors to 1 in the same way, so address 1 and baud rate 0.
TEST_F(FieldbusInterfaces, TheSlaveAddressesAreStoredAsTheModuleReadsThem)
{
    auto* deviceNet = Make<TDeviceNetConfig>(ptDeviceNet, QStringLiteral("240-C"), 40);
    ASSERT_NE(deviceNet, nullptr);
    deviceNet->SetUpPage();
    EXPECT_EQ(Slave().Address, 1) << "the initial byte 0x80";
    EXPECT_EQ(Slave().BaudRate, 0);
    Slave().Address = 5;
    Slave().BaudRate = 1;
    deviceNet->ApplyPageSettings();
    EXPECT_EQ(deviceNet->HeaderWord(21), 0xA200);
    // Clearing the controls makes sure that the 5 and the 1 checked below are decoded from the
    // header word and are not left over from the assignments above.
    Slave() = TSlaveControls();
    deviceNet->SetUpPage();
    EXPECT_EQ(Slave().Address, 5);
    EXPECT_EQ(Slave().BaudRate, 1);

    auto* profibus = Make<TProfibusConfig>(ptProfibus, QStringLiteral("240-C"), 41);
    ASSERT_NE(profibus, nullptr);
    profibus->SetUpPage();
    Slave().Address = 125;
    profibus->ApplyPageSettings();
    // Profibus stores the address unmirrored in the high byte: 125 is 0x7D.
    EXPECT_EQ(profibus->HeaderWord(21), 0x7D00);
    profibus->SetSwitchAddressEnabled(true);
    EXPECT_FALSE(Slave().AddressEnabled);
    // Handing the address to the module's switch both locks the field on the page and leaves a bit
    // in header word 1, so the choice is part of the stored image.
    EXPECT_NE(profibus->HeaderWord(1) & TAnybusConfig::SwitchAddressBit, 0);
}

// Global data is counted in words and the read area in bytes, so the read area length in word 11
// is twice the count as long as the address switch is off.
TEST_F(FieldbusInterfaces, ModbusPlusGlobalDataGivesTheReadAreaLength)
{
    auto* plus = Make<TModbusPlusConfig>(ptModbusPlus);
    ASSERT_NE(plus, nullptr);
    plus->SetUpPage();
    Slave().GlobalDataOffset = 20;
    Slave().GlobalDataCount = 20;
    plus->ApplyGlobalDataLimits();
    // Offset 20 plus 20 words would run past word 32, so the count is cut to 32 - 20 = 12. Word 22
    // then holds the count in its high byte and the offset in its low byte, and 12 words make a
    // read area of 24 bytes.
    EXPECT_EQ(Slave().GlobalDataCount, 12);
    EXPECT_EQ(plus->HeaderWord(22), (12 << 8) | 20);
    EXPECT_EQ(plus->HeaderWord(11), 24);

    Slave().GlobalDataOffset = 0;
    Slave().GlobalDataCount = 5;
    plus->ApplyPageSettings();
    EXPECT_EQ(plus->HeaderWord(11), 10);
    EXPECT_GE(plus->HeaderWord(12), 10);
    EXPECT_GE(plus->HeaderWord(13), 10);
    AddEntry(*plus, 1, 1, 0, 7, 0); // write area bytes 0..6
    // Seven bytes are used, but the area length is kept even and so becomes 8.
    EXPECT_EQ(plus->HeaderWord(8), 8);

    // With the switch on the read area ends after the highest used byte.
    plus->SetSwitchAddressEnabled(true);
    // The entry covers read bytes 0 to 4, and five bytes round up to 6. The 10 bytes that came
    // from the global data count no longer apply.
    AddEntry(*plus, 0, 1, 100, 5, 0);
    EXPECT_EQ(plus->HeaderWord(11), 6);
}

// The first mapping puts registers 100 to 109 into 20 bytes of instance 2. The edit to 300 words
// would need 600 bytes, more than the 512 of an instance, so record, area usage and register usage
// must all still describe the old ten words.
TEST_F(FieldbusInterfaces, ADeviceNetEntryLongerThanAnInstanceIsRefusedAndTheOldOneStays)
{
    auto* deviceNet = Make<TDeviceNetConfig>(ptDeviceNet);
    ASSERT_NE(deviceNet, nullptr);
    TFakeListView& list = ListOf(*deviceNet);
    AddEntry(*deviceNet, 1, 2, 100, 10, 0, 2);
    ASSERT_EQ(deviceNet->GetCount(), 1);
    EXPECT_EQ(GetWireByte(*deviceNet->GetEntry(0), 1), 1) << "instance 2 stored as 1";
    EXPECT_EQ(list.Row(0).Texts.last(), "2");

    // CheckEntryLimit(false) edits the selected row instead of adding one, so the selection has to
    // come first.
    list.Select(0);
    Dialogs.FillEditor = [](TEntryEditor& editor) { editor.Anybus.IOCount = 300; };
    TestPrompt().Clear();
    deviceNet->CheckEntryLimit(false);
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("Maximum I/O Instance Length of 512 bytes exceeded."));
    ASSERT_EQ(deviceNet->GetCount(), 1);
    EXPECT_EQ(static_cast<TAnybusConfigEntry*>(deviceNet->GetEntry(0))->Record().Count(), 10);
    // Ten words fill bytes 0 to 19. Byte 19 is therefore used in all eight bits, and byte 20 is
    // the first free one.
    EXPECT_EQ(deviceNet->AreaUsage(true, 19), 0xFF);
    EXPECT_EQ(deviceNet->AreaUsage(true, 20), 0);
    EXPECT_EQ(deviceNet->GetMaps()->RegisterUsage(109), ruBusOutput);
    EXPECT_EQ(deviceNet->GetMaps()->RegisterUsage(110), 0);
}

// A new mapping's I/O instance comes from the "Disable" switch as the image
// sets it, not from the mapping added before (on instance 2): instance 1
// with the switch unticked (DeviceNet, EtherNet/IP while it is on), none with
// it ticked (EtherNet/IP off).
TEST_F(FieldbusInterfaces, ANewMappingTakesItsInstanceFromTheSwitchNotFromTheLastMapping)
{
    // Three addresses keep the images apart. The second and third have the same type and differ in
    // the EtherNet/IP setting, which is turned off before a mapping is added.
    auto* deviceNet = Make<TDeviceNetConfig>(ptDeviceNet, QStringLiteral("240-C"), 40);
    auto* withIP = Make<TEthernet_TCP_IT_IP>(ptEthernetTcpItIp, QStringLiteral("240-C"), 41);
    auto* withoutIP = Make<TEthernet_TCP_IT_IP>(ptEthernetTcpItIp, QStringLiteral("240-C"), 42);
    ASSERT_TRUE(deviceNet && withIP && withoutIP);
    withoutIP->SetEthernetIPEnabled(false);
    struct TCase
    {
        TAnybusConfig* Image;
        int Shown;
        bool Disabled;
        // The record holds the instance less one, so instance 1 is stored as 0, and 255 marks an
        // entry without an instance.
        int Stored;
        const char* Name;
    };
    // The offset moves on after each added mapping, so the two that land on the DeviceNet image in
    // the first case do not overlap.
    int offset = 0;
    for (const TCase& c : {TCase{deviceNet, 1, false, 0, "DeviceNet"}, TCase{withIP, 1, false, 0, "EtherNet/IP on"},
                           TCase{withoutIP, 0, true, 255, "EtherNet/IP off"}}) {
        SCOPED_TRACE(c.Name);
        // This puts a mapping on instance 2 directly before the one under test. If the editor
        // carried over the last instance, the next panel would show 2.
        AddEntry(*deviceNet, 1, 1, 0, 1, offset, 2);
        ASSERT_EQ(RecordOf(*deviceNet, deviceNet->GetCount() - 1).Instance(), 1);
        offset += 2;
        TAnybusPanel shown;
        Dialogs.FillEditor = [&](TEntryEditor& editor) {
            // The panel is copied before FillEntry changes it, so the copy holds what the image
            // itself proposed.
            shown = editor.Anybus;
            FillEntry(*c.Image, editor, 1, 1, 0, 1, offset);
        };
        // The row is counted after the extra mapping, because in the first case both go into the
        // same image: the new mapping is row 1 there and row 0 in the other two images.
        const int row = c.Image->GetCount();
        c.Image->CheckEntryLimit(true);
        offset += 2;
        EXPECT_EQ(shown.Instance, c.Shown);
        EXPECT_EQ(shown.DisableInstance, c.Disabled);
        ASSERT_EQ(c.Image->GetCount(), row + 1);
        EXPECT_EQ(RecordOf(*c.Image, row).Instance(), c.Stored);
    }
}

TEST_F(FieldbusInterfaces, ANewEthernetImageShowsItsDefaultsAndTakesAddressesBack)
{
    auto* ethernet = Make<TEthernet_TCP_IT_IP>(ptEthernetTcpItIp);
    ASSERT_NE(ethernet, nullptr);
    EXPECT_EQ(ethernet->HeaderWord(4), 131);
    ethernet->ShowSettingsPage();
    const TAddressEdits all = {"255", "255", "255", "255"};
    EXPECT_EQ(Ethernet().IP, all);
    EXPECT_EQ(Ethernet().Subnet, all);
    EXPECT_EQ(Ethernet().Gateway, all);
    EXPECT_EQ(Ethernet().SMTP, all);
    EXPECT_EQ(Ethernet().ConnectTimeout, 75);
    EXPECT_EQ(Ethernet().ModbusTimeout, 60);
    EXPECT_EQ(Ethernet().DebugPort, 16384);
    EXPECT_TRUE(Ethernet().ModbusServer && Ethernet().HTTP && Ethernet().FTP && Ethernet().Telnet && Ethernet().VFS &&
                Ethernet().EthernetIP);
    EXPECT_FALSE(Ethernet().AdminMode);

    Ethernet().IP = {"192", "168", "0", "10"};
    // The last octet is out of range on purpose. The whole gateway address must be refused, so
    // words 25 and 26 both keep 0xFFFF and the valid 192.168 is not stored either.
    Ethernet().Gateway = {"192", "168", "0", "300"};
    Ethernet().HTTP = false;
    TestPrompt().Clear();
    ethernet->ReadSettingsPage();
    EXPECT_EQ(ethernet->HeaderWord(21), 0xC0A8);
    EXPECT_EQ(ethernet->HeaderWord(22), 0x000A);
    EXPECT_EQ(ethernet->GetIPAddress(), 0xC0A8000Au);
    EXPECT_EQ(ethernet->HeaderWord(25), 0xFFFF) << "an octet above 255 is refused";
    EXPECT_EQ(ethernet->HeaderWord(26), 0xFFFF);
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("Invalid Gateway Address"));
    // The services are on by default and HTTP is the one turned off, so a set bit in this word
    // means that a service is disabled.
    EXPECT_EQ(ethernet->HeaderWord(32), 0x02) << "HTTP off";
}

// The debug socket's settings dialog as the settings page sees it.
class TRecordingSocketSettings : public IDebugSocketSettings
{
public:
    void ShowIPAddress(quint32 address) override { Shown.append(address); }
    void ApplySocketSettings() override { ++Applied; }
    quint16 GetDebugPort() const override { return Port; }
    void SetDebugPort(quint16 port) override { Port = port; }
    QList<quint32> Shown;
    int Applied = 0;
    quint16 Port = 0;
};

TEST_F(FieldbusInterfaces, EveryEthernetSettingsPageEndsByApplyingTheSocketSettingsOnce)
{
    TRecordingSocketSettings socket;
    // The recorder is declared before the install guard and is therefore destroyed after it, so
    // the installed pointer does not outlive its object while the guard is in place.
    TScopedInstall<IDebugSocketSettings*> installed(DebugSocketSettingsSeam(), &socket);
    TAnybusConfig* images[] = {Make<TEthernet_TCP>(ptEthernetTcp, QStringLiteral("240-C"), 40),
                               Make<TEthernet_TCP_IT>(ptEthernetTcpIt, QStringLiteral("240-C"), 41),
                               Make<TEthernet_TCP_IT_IP>(ptEthernetTcpItIp, QStringLiteral("240-C"), 42)};
    for (TAnybusConfig* image : images) {
        ASSERT_NE(image, nullptr);
        // The count is compared with its value just before the page is shown, so calls made while
        // the images were created or by the pages before do not matter.
        const int before = socket.Applied;
        image->ShowSettingsPage();
        EXPECT_EQ(socket.Applied, before + 1) << image->HeaderWord(4);
    }
    EXPECT_TRUE(socket.Shown.isEmpty()) << "the address goes over only from the network debug options";
}

// In these records W[0] = 255 means no instance, W[3] is the byte offset, and W[2] tells the kind:
// 0x0009 a word, 0x0005 a byte, 0x0003 a bit. Modbus TCP numbering counts registers and bits from
// 1, the plain numbering counts bytes from 1.
TEST_F(FieldbusInterfaces, ModbusTcpNumbersRegistersAndBitsOfEntriesWithoutInstance)
{
    auto* ethernet = Make<TEthernet_TCP_IT_IP>(ptEthernetTcpItIp);
    ASSERT_NE(ethernet, nullptr);
    ethernet->SetModbusTCPAddressMode(true);
    TAnybusRecord word;
    word.W[0] = 255;
    word.W[2] = 0x0009;
    word.W[3] = 6;
    EXPECT_EQ(ethernet->EntryLocation(word), 5);
    TAnybusRecord bit = word;
    bit.W[2] = 0x0003;
    bit.W[3] = 7;
    bit.SetBitPosition(2);
    // The word at offset 6 is register 5, whose bits start at 4 * 16 + 1 = 65. The odd offset 7
    // adds 8 and the bit position adds 2, which gives 75.
    EXPECT_EQ(ethernet->EntryLocation(bit), 75);

    // The editor's numbers lead back to the offsets.
    TEntryEditor& editor = EntryEditor();
    // OffsetOfLocation is given just a number, so the kind of entry and the missing instance have
    // to come from the editor. The same editor object serves other tests, which is why Showing is
    // turned off again below.
    editor.Config = ethernet;
    editor.Showing = true;
    editor.Anybus.IOReg = QStringLiteral("0");
    editor.Anybus.DisableInstance = true;
    editor.Anybus.Mode = 2;
    EXPECT_EQ(ethernet->OffsetOfLocation(5), 6);
    editor.Anybus.Mode = 0;
    EXPECT_EQ(ethernet->OffsetOfLocation(75), 7);
    editor.Showing = false;

    ethernet->SetModbusTCPAddressMode(false);
    TAnybusRecord byte = word;
    byte.W[2] = 0x0005;
    EXPECT_EQ(ethernet->EntryLocation(byte), 7);

    // Outside Modbus TCP numbering a read entry counts from the write area.
    auto* tcp = Make<TEthernet_TCP>(ptEthernetTcp, QStringLiteral("240-C"), 41);
    ASSERT_NE(tcp, nullptr);
    // The read area starts at 5 in this image, yet the read entry below is location 1: the start
    // of the area is not added to its number.
    ASSERT_EQ(tcp->AreaSettings().ReadAreaStart, 5);
    TAnybusRecord read;
    read.W[2] = 0x0004;
    EXPECT_EQ(tcp->EntryLocation(read), 1);
}

TEST_F(FieldbusInterfaces, ALoadedImageCarriesItsClasssNetworkCode)
{
    auto* tcp = Make<TEthernet_TCP>(ptEthernetTcp);
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->HeaderWord(4), 129);
    tcp->SetHeaderWord(4, 131);
    // Word 31 is a marker. Finding 99 in the second image proves that the saved record was read,
    // so the 129 in word 4 was set on loading and is not just the default of a fresh image.
    tcp->SetHeaderWord(31, 99);
    tcp->SetModified(true);
    tcp->SaveToFile();
    TEthernet_TCP again(tcp->GetMaps(), true);
    EXPECT_EQ(again.HeaderWord(31), 99) << "the record was loaded";
    EXPECT_EQ(again.HeaderWord(4), 129);
    again.SetModified(false);
}

TEST_F(FieldbusInterfaces, AUnitThatForcesModbusTcpKeepsItsImageInThatState)
{
    TUnit* unit = Add(QStringLiteral("720-G"), 42);
    ASSERT_NE(unit, nullptr);
    TMaps240c::Of(unit)->ChangeGatewayConfig(ptEthernetTcpItIp);
    auto* g = dynamic_cast<TUnit240G*>(unit);
    ASSERT_NE(g, nullptr);
    // The protocol is applied after the gateway type is changed, because the checks below expect
    // the new image to carry its effect: server and address mode on, EtherNet/IP off.
    g->ApplyEthernetProtocol(false);
    auto* ethernet = dynamic_cast<TEthernet_TCP_IT_IP*>(GatewayOf(unit));
    ASSERT_NE(ethernet, nullptr);
    EXPECT_TRUE(ethernet->IsModbusServerEnabled());
    EXPECT_TRUE(ethernet->IsModbusTCPAddressMode());
    EXPECT_FALSE(ethernet->IsEthernetIPEnabled());
    ethernet->ShowSettingsPage();
    // The forced state must also be out of the user's reach: the EtherNet/IP group is hidden, and
    // the Modbus server and the address mode are shown but locked.
    EXPECT_FALSE(Ethernet().EthernetIPGroupVisible);
    EXPECT_FALSE(Ethernet().ModbusServerEnabled);
    ethernet->SetUpPage();
    EXPECT_TRUE(Page.Controls().Fieldbus.ModbusAddrModeVisible);
    EXPECT_FALSE(Page.Controls().Fieldbus.ModbusAddrModeEnabled);
}

TEST_F(FieldbusInterfaces, WithEthernetIPTheCountLimitIsAnInstancesBytes)
{
    auto* ethernet = Make<TEthernet_TCP_IT_IP>(ptEthernetTcpItIp);
    ASSERT_NE(ethernet, nullptr);
    // No entry is wanted here. The call opens the editor for this image, so that LimitIOCount has
    // a panel to work on.
    ethernet->CheckEntryLimit(true); // the editor is cancelled
    TAnybusPanel& panel = EntryEditor().Anybus;
    panel.DisableInstance = false;
    // The three limits are the same 512 bytes in different units: 4096 bits, 512 bytes or 256
    // words.
    for (const auto& [mode, maximum] : {std::pair{0, 4096}, std::pair{1, 512}, std::pair{2, 256}}) {
        panel.Mode = mode;
        ethernet->LimitIOCount();
        EXPECT_EQ(panel.IOCountMax, maximum);
    }
    panel.DisableInstance = true;
    panel.Mode = 1;
    ethernet->LimitIOCount();
    EXPECT_EQ(panel.IOCountMax, 512) << "the area's own size";
}

// ---- The location dialog ------------------------------------------------------------------------------

TEST_F(FieldbusInterfaces, ThePagesEndWithCellsBeyondTheArea)
{
    // The area has 244 bytes, shown in pages of 100 cells, so the third page is partly filled.
    // PageCaption counts pages from 1 while PageCells counts from 0, so caption 3 and cells 2
    // belong to the same page.
    auto* profibus = Make<TProfibusConfig>(ptProfibus);
    ASSERT_NE(profibus, nullptr);
    EXPECT_EQ(profibus->PageCount(0), 3);
    EXPECT_EQ(profibus->PageCaption(1), "Byte Lcn's 1-100");
    EXPECT_EQ(profibus->PageCaption(3), "Byte Lcn's 201-300");
    const QStringList cells = profibus->PageCells(2, false);
    ASSERT_EQ(cells.size(), 100);
    // Cell 43 of the page that begins at 201 is 201 + 43 = 244, the last location of the area.
    EXPECT_EQ(cells[43], "244");
    EXPECT_EQ(cells[44], "N/A");
    EXPECT_EQ(cells[99], "N/A");
    TRegisterDialogState state;
    EXPECT_EQ(profibus->GetLocationColours(250, state).ColourAt(1, 1), ColourGrey);

    profibus->SetAddressMode(false);
    EXPECT_EQ(profibus->PageCaption(1), "Word Lcn's 1-50");
    // A word takes two byte cells. The number stands in the first, and the second stays empty,
    // which is also why a page covers 50 words.
    EXPECT_EQ(profibus->PageCells(0, false)[1], QString());
}

TEST_F(FieldbusInterfaces, AWordAtAnOddPlaceIsOfferedTheNextFreeWordBoundary)
{
    auto* profibus = Make<TProfibusConfig>(ptProfibus);
    ASSERT_NE(profibus, nullptr);
    AddEntry(*profibus, 1, 2, 0, 1, 4); // bytes 4 and 5
    TAnybusPanel& panel = EntryEditor().Anybus;
    panel.Command = 1;
    panel.Mode = 2;
    panel.IOReg = QStringLiteral("10");
    panel.IOCount = 1;
    TRegisterDialogState state;
    state.Showing = true;
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    // Index 5 is odd and lies in the word already mapped to bytes 4 and 5. The next even index is
    // 6, which is free, so this is the place offered after the answer Yes.
    const TSelectionDetails details = profibus->SelectionDetails(5, state);
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains(
        "The Selected Location is not Word Aligned! Adjust to a Word Boundary?"));
    ASSERT_TRUE(details.MoveTo.has_value());
    EXPECT_EQ(*details.MoveTo, 6);

    TestPrompt().Answer(mrNo);
    // With the answer No the selection stays where it is. Indexes count from 0 and shown locations
    // from 1, so index 7 is described as location 8.
    const TSelectionDetails stays = profibus->SelectionDetails(7, state);
    EXPECT_FALSE(stays.MoveTo.has_value());
    EXPECT_TRUE(stays.Description.startsWith("Current Selection = BYTE Location 8")) << stays.Description.toStdString();
}

TEST_F(FieldbusInterfaces, AModbusTcpBitIsShownWithTheSixteenBitsOfItsWord)
{
    auto* ethernet = Make<TEthernet_TCP_IT_IP>(ptEthernetTcpItIp);
    ASSERT_NE(ethernet, nullptr);
    ethernet->SetModbusTCPAddressMode(true);
    TAnybusRecord bit;
    bit.W[0] = 255;
    bit.W[2] = 0x0003;
    bit.W[3] = 3;
    bit.W[5] = 1;
    bit.SetBitPosition(0);
    QString selection;
    // Offset 3 belongs to the register whose bits are 33 to 48. The odd byte adds 8 and the bit
    // position adds 0, so the selected bit is 33 + 8 = 41.
    EXPECT_EQ(ethernet->BitUsageCaption(bit, selection), "Usage for BIT Locations 33 - 48. ");
    EXPECT_EQ(selection, "BIT Location 41 is Selected.");
    // The rows are the selected register and its two neighbours, 16 bits apart, each captioned
    // with its first bit.
    const QList<TBitUsageRow> rows = ethernet->LocationNeighbours(bit);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].Caption, "  17");
    EXPECT_EQ(rows[1].Caption, "  33");
    EXPECT_EQ(rows[2].Caption, "  49");
    EXPECT_EQ(ethernet->BitUsageColumns(bit).value(0), "Offset 0-16");
    EXPECT_EQ(ethernet->BitOrderLegend(bit), 0);
    EXPECT_EQ(ethernet->LocationText(bit, QStringLiteral(", Bit "), true), "BIT Location 41");
}

} // namespace
} // namespace tarvix::test
