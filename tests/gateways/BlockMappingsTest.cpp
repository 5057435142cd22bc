// The block mappings image: entries through the editor, their route bytes,
// commands, the upload for old firmware, POLL mappings and their messages.
#include "GatewayImageTestSupport.h"

#include "gateways/images/BlockMappings.h"

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// Fixture for the block mappings of a Modbus slave gateway. SetUp makes the gateway and fetches
// the image and its list. A test then sets the editor's answers with Fill and runs them through
// CheckEntryLimit(true), which adds an entry if its checks pass, and reads the stored bytes back.
class BlockMappings : public TGatewayImageTest
{
protected:
    void SetUp() override
    {
        TGatewayImageTest::SetUp();
        Config = MakeGateway(ptModbusSlave);
        ASSERT_NE(Config, nullptr);
        Image = dynamic_cast<TBlockMappings*>(Config->GetMaps()->GetBlockMappings());
        ASSERT_NE(Image, nullptr);
        List = &ListOf(*Image);
    }
    void TearDown() override
    {
        // The firmware version lives outside the fixture and one test changes it. Without the
        // reset, later tests would build their records for that version.
        ModuleState() = TModuleFirmwareState();
        TGatewayImageTest::TearDown();
    }
    // The editor as the user fills it for a mapping to the unit at
    // `destination` (typed on the "Unknown Unit" row).
    void Fill(std::function<void(TBlockMappingPanel&)> more, int destination = 5)
    {
        // The function is kept in Dialogs and runs when the editor opens, after Fill has returned,
        // so more and destination are captured by value. more runs last and can replace the values
        // set before it.
        Dialogs.FillEditor = [this, more, destination](TEntryEditor& editor) {
            TBlockMappingPanel& panel = editor.BM;
            panel.Command = TBlockMapping::WriteWords;
            Image->UpdateEntryForm();
            Image->SelectDestination(0, true);
            panel.DestinationEdit = QString::number(destination);
            panel.SourceIO = QStringLiteral("100");
            panel.IOCount = 10;
            panel.DestinationRegister = 200;
            panel.Period = 3;
            panel.Offset = 30;
            panel.Delay = 5;
            if (more)
                more(panel);
        };
    }
    TBlockMapping& Entry(int n) { return *static_cast<TBlockMapping*>(Image->GetEntry(n)); }

    TGatewayConfig* Config = nullptr;
    TBlockMappings* Image = nullptr;
    TFakeListView* List = nullptr;
};

// The 16 bytes in order: register 0x0064 = 100, destination register 0x00C8 = 200, count 0x000A =
// 10, then six route bytes with the repeaters 3 and 4, the destination 5 and zeros. Byte 12 has
// the period 3 in its high half, byte 13 the offset 0x1E = 30, byte 14 the command and byte 15 the
// delay 5.
TEST_F(BlockMappings, AWriteOverTwoRepeatersIsStoredAsTheRecordLayoutReads)
{
    Fill([](TBlockMappingPanel& panel) {
        panel.RepeaterTexts[0] = QStringLiteral("3");
        panel.RepeaterTexts[1] = QStringLiteral("4");
    });
    EXPECT_TRUE(Image->CheckEntryLimit(true));
    ASSERT_EQ(Image->GetCount(), 1);
    EXPECT_EQ(EntryBytes(*Image, 0, 16), QByteArray::fromHex("006400C8000A030405000000301E0005"));
    EXPECT_EQ(Config->GetMaps()->RegisterUsage(100), ruBlockOutput);
    EXPECT_EQ(Config->GetMaps()->RegisterUsage(109), ruBlockOutput);
    EXPECT_EQ(Config->GetMaps()->RegisterUsage(110), 0);

    ASSERT_EQ(List->Count(), 1);
    const QStringList texts = List->Row(0).Texts;
    EXPECT_TRUE(texts.contains("I/O Reg 100"));
    EXPECT_TRUE(texts.contains("Write WORDs"));
    EXPECT_TRUE(texts.contains("1 Minute"));
    EXPECT_TRUE(texts.contains("30 Seconds"));
    EXPECT_TRUE(texts.contains("I/O Reg 9500")) << "entry 0 reports in register 9500";

    // The mapping comes back with the project.
    const TWordArrayDynamic words = AllWords(*Image);
    Image->SaveToFile();
    const QString id = Config->GetMaps()->GetUnit().GetUnitID();
    // The id is taken and the list detached before Reopen loads the project anew. From there on
    // the unit is looked up by its id, and Config and Image are not used any more.
    Image->SetListView(nullptr);
    Reopen();
    TMaps240c* maps = TMaps240c::Of(ByID(id));
    ASSERT_NE(maps, nullptr);
    auto* reopened = dynamic_cast<TBlockMappings*>(maps->GetBlockMappings());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(AllWords(*reopened), words);
    EXPECT_EQ(static_cast<TBlockMapping*>(reopened->GetEntry(0))->GetRepeater(1), 4);
}

// The route ends at the first empty repeater. With repeater 1 empty, the 4 in repeater 2 is
// dropped and the destination 5 comes first in the six route bytes.
TEST_F(BlockMappings, ARepeaterAfterAnEmptyOneIsNotWritten)
{
    Fill([](TBlockMappingPanel& panel) { panel.RepeaterTexts[1] = QStringLiteral("4"); });
    Image->CheckEntryLimit(true);
    ASSERT_EQ(Image->GetCount(), 1);
    EXPECT_EQ(EntryBytes(*Image, 0, 12).mid(6), QByteArray::fromHex("050000000000"));
}

// A read drops the invert choice, so byte 14 is the bare command 0x03; a write stores it as 0x40.
// The second entry starts at 300 to keep clear of registers 100 to 109 of the first.
TEST_F(BlockMappings, OnlyWritesAreInverted)
{
    Fill([this](TBlockMappingPanel& panel) {
        panel.Command = TBlockMapping::ReadBits;
        Image->UpdateEntryForm();
        panel.Invert = true;
    });
    Image->CheckEntryLimit(true);
    Fill([](TBlockMappingPanel& panel) {
        panel.Invert = true;
        panel.SourceIO = QStringLiteral("300");
    });
    Image->CheckEntryLimit(true);
    ASSERT_EQ(Image->GetCount(), 2);
    EXPECT_EQ(GetWireByte(Entry(0), 14), 0x03);
    EXPECT_FALSE(Entry(0).IsInverted());
    EXPECT_EQ(GetWireByte(Entry(1), 14), 0x40);
    EXPECT_EQ(Image->CountInverted(), 1);
    EXPECT_EQ(Config->GetMaps()->RegisterUsage(100), ruBlockInput);
}

// Each address takes one route byte. Cut down to a byte, 300 would turn into 44 and 256 into 0,
// which is another route, so the editor refuses them and the entry's own setters throw.
TEST_F(BlockMappings, RoutesAndDestinationsBeyondAByteAreRefused)
{
    Fill([](TBlockMappingPanel& panel) { panel.RepeaterTexts[0] = QStringLiteral("300"); });
    TestPrompt().Clear();
    Image->CheckEntryLimit(true);
    EXPECT_EQ(Dialogs.Refused, 1);
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("Invalid Repeater Address (Repeater 1)."));
    Fill({}, 256);
    Image->CheckEntryLimit(true);
    EXPECT_EQ(Dialogs.Refused, 2);
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("Invalid Unit Address."));
    EXPECT_EQ(Image->GetCount(), 0);

    // This entry bypasses the editor to reach the setters. They must throw before they touch the
    // route, and a destination of 0 is refused as well.
    auto& entry = *static_cast<TBlockMapping*>(Image->GetEntry(Image->AppendEntry()));
    EXPECT_THROW(entry.SetRepeater(0, 256), EUserConfigError);
    EXPECT_THROW(entry.SetDestination(0), EUserConfigError);
    EXPECT_EQ(EntryBytes(*Image, 0, 12).mid(6), QByteArray(6, '\0')) << "nothing cut into the route";
}

// Bit 0x80 of byte 14 stands for no acknowledge. For firmware 1.78 it is cleared in the uploaded
// record alone, while 1.79 gets the byte as it is stored.
TEST_F(BlockMappings, OldFirmwareGetsAcknowledgedRecordsWhileTheEntriesKeepTheirBits)
{
    Fill([](TBlockMappingPanel& panel) { panel.Acknowledge = false; });
    Image->CheckEntryLimit(true);
    Fill([](TBlockMappingPanel& panel) { panel.SourceIO = QStringLiteral("300"); });
    Image->CheckEntryLimit(true);
    ASSERT_EQ(Image->GetCount(), 2);
    ASSERT_EQ(GetWireByte(Entry(0), 14), 0x80);

    // Eight hex digits come before the data and each byte takes two, so byte 14 starts at digit 8
    // + 28 = 36.
    const auto commandByteOfRecord = [](const QString& record) {
        // Type, count, address (4 digits), then 16 data bytes: byte 14.
        return record.mid(8 + 14 * 2, 2).toUInt(nullptr, 16);
    };
    ModuleState().ModuleFirmwareVersion = 1.78;
    QStringList records;
    Image->BuildSRecordList(records);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[1].mid(4, 4), "6002");
    EXPECT_EQ(records[2].mid(4, 4), "6012") << "entry n at 0x6002 + 16n";
    EXPECT_EQ(commandByteOfRecord(records[1]), 0x00u);
    EXPECT_EQ(GetWireByte(Entry(0), 14), 0x80) << "the stored entry keeps its bit";

    ModuleState().ModuleFirmwareVersion = 1.79;
    records.clear();
    Image->BuildSRecordList(records);
    EXPECT_EQ(commandByteOfRecord(records[1]), 0x80u);
    EXPECT_TRUE(Image->IsBlockMappingsOrSensConfig()) << "no erase before the upload";
}

// The poll is refused until MapOutput has added a normal mapping between the gateway and the
// remote. It then keeps the destination 7, but the destination register 200 that Fill entered is
// stored as 0, and its source register 100 gets no mark.
TEST_F(BlockMappings, APollNeedsANormalMappingOfItsUnit)
{
    TUnit* remote = Add(QStringLiteral("RTU"), 7);
    ASSERT_NE(remote, nullptr);
    // The user picks the unit's row of the POLL list.
    const auto poll = [this, remote](TBlockMappingPanel& panel) {
        panel.Command = TBlockMapping::Poll;
        Image->UpdateEntryForm();
        EXPECT_FALSE(panel.AcknowledgeVisible);
        // Row 0 is the "Unknown Unit" row, so the search for the remote starts at 1.
        for (int row = 1; row < panel.Destinations.size(); ++row)
            if (panel.Destinations[row].Unit == remote)
                Image->SelectDestination(row, true);
        EXPECT_EQ(panel.DestinationUnit, remote);
    };
    Fill(poll, 7);
    TestPrompt().Clear();
    Image->CheckEntryLimit(true);
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains(
        "Unable to add POLL Mapping. You must add a normal IO Mapping from Unit #7 first."))
        << TestPrompt().Texts().join('\n').toStdString();

    // With a normal mapping the poll names the remote it serves.
    MapOutput(Config->GetMaps() ? &Config->GetMaps()->GetUnit() : nullptr, 20, remote, QStringLiteral("DOT1"));
    // Clears whatever the first try left, so the count of 1 below belongs to the second poll.
    Image->DeleteAllEntries();
    Fill(poll, 7);
    TestPrompt().Clear();
    Image->CheckEntryLimit(true);
    ASSERT_EQ(Image->GetCount(), 1);
    EXPECT_EQ(Entry(0).GetDestination(), 7);
    EXPECT_EQ(Entry(0).GetDestRegister(), 0);
    EXPECT_EQ(Config->GetMaps()->RegisterUsage(100), 0) << "a poll marks nothing";
}

// The register dialog as the user answers it: the location picked, and what
// it was shown.
class TPickingDialog : public IRegisterSelectionDialog
{
public:
    // Accepts at once with the location in Picked and -1 for the bit. Shown stays null as long as
    // the dialog has not been opened, which is how the tests see that nothing came up.
    bool Choose(IRegisterSelection& image, int, int usageMode, int runLength, int& location, int& bit) override
    {
        Shown = &image;
        Usage = usageMode;
        Run = runLength;
        location = Picked;
        bit = -1;
        return true;
    }
    IRegisterSelection* Shown = nullptr;
    int Usage = 0;
    int Run = 0;
    int Picked = 300;
};

// The picker works on the destination's image, so the use is seen from the other side: a write
// here is a block input there, a read a block output. The run is the entry's count of 8, and the
// register picked goes to both the text and the panel.
TEST_F(BlockMappings, TheDestinationPickerOpensOnA240GsOwnImageWithTheUsesSwapped)
{
    TPickingDialog dialog;
    // dialog is declared before install and so outlives it; the seam must not be left with a
    // pointer to a destroyed dialog.
    TScopedInstall<IRegisterSelectionDialog*> install(RegisterSelectionDialogSeam(), &dialog);
    TBlockMappingPanel& panel = EntryEditor().BM;
    panel.Command = TBlockMapping::WriteWords;
    panel.IOCount = 8;
    panel.DestinationUnit = nullptr;
    QString text = QStringLiteral("12");
    EXPECT_FALSE(Image->PickDestinationLocation(text)) << "no destination unit, nothing opens";
    EXPECT_EQ(dialog.Shown, nullptr);

    TUnit* g = Add(QStringLiteral("240-G"), 44);
    ASSERT_NE(g, nullptr);
    panel.DestinationUnit = g;
    EXPECT_TRUE(Image->PickDestinationLocation(text));
    EXPECT_EQ(text, "300");
    EXPECT_EQ(dialog.Shown, static_cast<IRegisterSelection*>(TMaps240c::Of(g)));
    EXPECT_EQ(dialog.Usage, ruBlockInput) << "what this gateway writes the destination reads";
    EXPECT_EQ(dialog.Run, 8);
    EXPECT_EQ(panel.DestinationRegister, 300);
    panel.Command = TBlockMapping::ReadBits;
    Image->PickDestinationLocation(text);
    EXPECT_EQ(dialog.Usage, ruBlockOutput);
}

// A 240-C opens the same dialog, and the bare number 310 replaces the text "I/O Reg 120". For an
// RTU the call returns false and leaves text and register alone, so the register is still 310 from
// the pick before.
TEST_F(BlockMappings, AnotherDestinationUnitPicksWithItsOwnPicker)
{
    TPickingDialog dialog;
    TScopedInstall<IRegisterSelectionDialog*> install(RegisterSelectionDialogSeam(), &dialog);
    TBlockMappingPanel& panel = EntryEditor().BM;
    panel.Command = TBlockMapping::WriteBits;
    panel.IOCount = 4;

    // A 240-C gateway's own picker is the register dialog on its image.
    TUnit* c = Add(QStringLiteral("240-C"), 45);
    ASSERT_NE(c, nullptr);
    panel.DestinationUnit = c;
    panel.DestinationRegister = 120;
    dialog.Picked = 310;
    QString text = QStringLiteral("I/O Reg 120");
    EXPECT_TRUE(Image->PickDestinationLocation(text));
    EXPECT_EQ(dialog.Shown, static_cast<IRegisterSelection*>(TMaps240c::Of(c)));
    EXPECT_EQ(dialog.Usage, ruBlockInput);
    EXPECT_EQ(text, QStringLiteral("310"));
    EXPECT_EQ(panel.DestinationRegister, 310);

    // A unit without a picker of its own: nothing opens, nothing changes.
    TUnit* rtu = Add(QStringLiteral("RTU"), 46);
    ASSERT_NE(rtu, nullptr);
    panel.DestinationUnit = rtu;
    // Without this reset the pick on the 240-C would hide whether the RTU opened a dialog.
    dialog.Shown = nullptr;
    text = QStringLiteral("3");
    EXPECT_FALSE(Image->PickDestinationLocation(text));
    EXPECT_EQ(dialog.Shown, nullptr);
    EXPECT_EQ(text, QStringLiteral("3"));
    EXPECT_EQ(panel.DestinationRegister, 310);
}

} // namespace
} // namespace tarvix::test
