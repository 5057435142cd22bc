// The Anybus fieldbus image: locations, the usage of the areas with the free
// search, entries split at the end of the dual-port memory, area lengths,
// the area settings, loaded entries beyond their area and a cancelled edit.
#include "AnybusTestSupport.h"

#include "gateways/fieldbus/AnybusInterfaces.h"
#include "gateways/fieldbus/EthernetConfig.h"

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

using AnybusImage = TAnybusImageTest;

// Byte 512 is where an entry is cut. Ten words from offset 500 fill bytes 500 to 519. Six words
// fit before the cut, and the other four become a second record at 512 that starts with register
// 100 + 6 = 106. The list joins both records into one row, and deleting that row has to remove
// both.
TEST_F(AnybusImage, AWordEntryOverTheDualPortEndIsStoredAsTwoAndListedAsOne)
{
    TAnybusConfig* image = MakeFieldbus(ptEthernetTcpIt);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->AreaSize(), 2048);
    TFakeListView& list = ListOf(*image);
    AddEntry(*image, 1, 2, 100, 10, 500);
    ASSERT_EQ(image->GetCount(), 2) << TestPrompt().Texts().join('\n').toStdString();
    const TAnybusRecord head = RecordOf(*image, 0);
    const TAnybusRecord rest = RecordOf(*image, 1);
    EXPECT_EQ(head.Count(), 6);
    EXPECT_EQ(rest.Offset(), 512);
    EXPECT_EQ(rest.Count(), 4);
    EXPECT_EQ(rest.FirstRegister(), 106);
    // The BeyondDualPort flag on top of the word entry's 0x0009 sets the second part apart from an
    // ordinary entry at 512.
    EXPECT_EQ(rest.W[2], 0x0009 | TAnybusRecord::BeyondDualPort);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Row(0).Texts.value(3), "10");
    EXPECT_EQ(image->AreaUsage(true, 519), 0xFF);
    // The last byte in use is 519, so words 8 and 10 hold the end 520, while word 9 stops at 512.
    EXPECT_EQ(image->HeaderWord(8), 520);
    EXPECT_EQ(image->HeaderWord(9), 512);
    EXPECT_EQ(image->HeaderWord(10), 520);

    list.Select(0);
    image->DeleteSelectedEntry();
    EXPECT_EQ(image->GetCount(), 0);
    EXPECT_EQ(image->AreaUsage(true, 519), 0);
    EXPECT_EQ(image->AreaUsage(true, 500), 0);
}

// From bit 3 of byte 511 five bits fit, 3 to 7, with the mask 0xF8. The other five go to bits 0 to
// 4 of byte 512, mask 0x1F, so the second record starts over at the lowest bit.
TEST_F(AnybusImage, ASingleBitEntryIsSplitAtTheBitThatCrossesTheEnd)
{
    TAnybusConfig* image = MakeFieldbus(ptEthernetTcpIt);
    ASSERT_NE(image, nullptr);
    AddEntry(*image, 1, 0, 100, 10, 511, 3, false);
    ASSERT_EQ(image->GetCount(), 2);
    EXPECT_EQ(RecordOf(*image, 0).Count(), 5);
    EXPECT_EQ(RecordOf(*image, 1).Count(), 5);
    EXPECT_EQ(RecordOf(*image, 1).W[6], 0x01);
    EXPECT_EQ(image->AreaUsage(true, 511), 0xF8);
    EXPECT_EQ(image->AreaUsage(true, 512), 0x1F);
}

// Offsets count from 0 and locations from 1. With byte addressing offset 243 is location 244. With
// word addressing two bytes share a number, offset / 2 + 1, so offsets 0 and 1 are both location 1
// and offset 2 is location 2.
TEST_F(AnybusImage, LocationsCountBytesOrWordsFromTheAreaStart)
{
    TAnybusConfig* image = MakeFieldbus(ptProfibus);
    ASSERT_NE(image, nullptr);
    TAnybusRecord record;
    record.W[2] = 0x0005;
    for (const auto& [offset, location] : {std::pair{0, 1}, std::pair{243, 244}}) {
        record.W[3] = static_cast<quint16>(offset);
        EXPECT_EQ(image->EntryLocation(record), location) << offset;
    }
    image->SetAddressMode(false);
    for (const auto& [offset, location] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 2}}) {
        record.W[3] = static_cast<quint16>(offset);
        EXPECT_EQ(image->EntryLocation(record), location) << offset;
    }
    // Word addressing with both orders MS first: bit 15 at an even offset,
    // 7 at an odd one; byte addressing shows 7 at both.
    TAnybusRecord bit;
    bit.W[2] = 0x0003 | TAnybusRecord::MSBitFirst;
    bit.SetBitPosition(0);
    EXPECT_EQ(image->BitOffsetNumber(bit), 15);
    bit.W[3] = 1;
    EXPECT_EQ(image->BitOffsetNumber(bit), 7);
    image->SetAddressMode(true);
    EXPECT_EQ(image->BitOffsetNumber(bit), 7);
}

TEST_F(AnybusImage, TheFreeSearchTriesEvenPlacesAfterTheFirstAndAWriteMayNotShareBits)
{
    TAnybusConfig* image = MakeFieldbus(ptProfibus);
    ASSERT_NE(image, nullptr);
    AddEntry(*image, 1, 0, 10, 3, 4, 2); // bits 0x04, 0x08, 0x10 of byte 4
    ASSERT_EQ(image->GetCount(), 1);
    EXPECT_EQ(image->AreaUsage(true, 4), 0x1C);
    AddEntry(*image, 1, 1, 20, 1, 3); // byte 3
    ASSERT_EQ(image->GetCount(), 2);

    TAnybusRecord byte;
    byte.W[2] = 0x0005;
    // W[5] is the count and W[3] the offset where the search starts. The search writes the place
    // it finds back into the record.
    byte.W[5] = 1;
    byte.W[3] = 3;
    // The starting offset is tried as it is, even if odd. After it the search goes on over even
    // offsets: 3, 4, 6.
    EXPECT_TRUE(image->FindFreeFieldbusLocation(byte));
    EXPECT_EQ(byte.Offset(), 6) << "3 and 4 are used, 5 is odd";

    // A byte written over the partly used byte 4 is refused; a read there
    // is accepted.
    TEntryEditor& editor = EntryEditor();
    // CheckEntryLimit is not used here, so the test ties the editor to the image itself before it
    // fills the form.
    editor.Config = image;
    FillEntry(*image, editor, 1, 1, 30, 1, 4);
    TestPrompt().Clear();
    EXPECT_FALSE(image->CheckFieldbusLocation(4, 0));
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains(
        "I/O Location : 5 is already used. Select another location, or change I/O Count."));
    FillEntry(*image, editor, 0, 1, 30, 1, 4);
    EXPECT_TRUE(image->CheckFieldbusLocation(4, 0));
    TestPrompt().Clear();
    EXPECT_FALSE(image->CheckFieldbusLocation(-1, 0));
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("Invalid I/O Location - No location was selected."));

    // A cell beyond the area (the picker's "N/A") is no location, for a
    // write and a read alike; a place the entry runs off the area from is
    // told so. Neither is "already used".
    for (int command : {1, 0}) {
        SCOPED_TRACE(command);
        FillEntry(*image, editor, command, 1, 30, 1, 4);
        TestPrompt().Clear();
        // The area has offsets 0 to 243, so AreaSize() is the first one outside. Comparing the
        // whole list also rules out a second message.
        EXPECT_FALSE(image->CheckFieldbusLocation(image->AreaSize(), 0));
        EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Invalid I/O Location.")});
        FillEntry(*image, editor, command, 1, 30, 4, 4);
        TestPrompt().Clear();
        // Four bytes from 242 would end at 245, two beyond the last offset.
        EXPECT_FALSE(image->CheckFieldbusLocation(image->AreaSize() - 2, 0));
        EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("I/O Count implies out of range I/O Location. "
                                                                   "This value MUST be reduced before saving.")});
    }
}

// Each case breaks one limit, so the message tells which check spoke. Offset 244 is one past the
// area, 9995 with 6 registers would end at 10000, and 123 words need 246 bytes where 244 are
// there.
TEST_F(AnybusImage, TheEditorsChecksNameWhatIsOutOfRange)
{
    TAnybusConfig* image = MakeFieldbus(ptProfibus);
    ASSERT_NE(image, nullptr);
    struct TCase
    {
        int Command, Mode, First, Count, Offset;
        const char* Message;
    } cases[] = {
        {-1, 2, 0, 1, 0, "A valid Command Type must be selected."},
        {1, 2, 0, 1, 244, "Invalid I/O Location."},
        {1, 2, 9995, 6, 0, "I/O Count implies out of range I/O Register."},
        {1, 2, 0, 123, 0, "I/O Count implies out of range I/O Location."},
    };
    for (const TCase& c : cases) {
        // The function runs inside CheckEntryLimit, so it must be set before that call. It stays
        // set until AddEntry replaces it after the loop.
        Dialogs.FillEditor = [&](TEntryEditor& editor) {
            FillEntry(*image, editor, c.Command, c.Mode, c.First, c.Count, c.Offset);
        };
        TestPrompt().Clear();
        image->CheckEntryLimit(true);
        EXPECT_TRUE(TestPrompt().Texts().join('\n').contains(QLatin1String(c.Message))) << c.Message;
    }
    EXPECT_EQ(image->GetCount(), 0);
    AddEntry(*image, 1, 2, 9995, 5, 0);
    EXPECT_EQ(image->GetCount(), 1) << "9995 with 5 registers ends at 9999";
    EXPECT_EQ(image->GetMaps()->RegisterUsage(9999), ruBusOutput);

    // The maximum counts of an area of 244 bytes.
    TAnybusPanel& panel = EntryEditor().Anybus;
    // The same 244 bytes hold 244 * 8 = 1952 bits, 244 bytes or 244 / 2 = 122 words. LimitIOCount
    // takes the mode from the panel, so that is set first.
    for (const auto& [mode, maximum] : {std::pair{0, 1952}, std::pair{1, 244}, std::pair{2, 122}}) {
        panel.Mode = mode;
        image->LimitIOCount();
        EXPECT_EQ(panel.IOCountMax, maximum);
    }
}

// Words 8 to 10 follow the write entry and 11 to 13 the read entry. Ten words from offset 0 end at
// byte 20. Seven bytes from offset 30 end at 37, with the gap before them counted in.
TEST_F(AnybusImage, AreaLengthsFollowTheEntries)
{
    TAnybusConfig* image = MakeFieldbus(ptProfibus);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->HeaderWord(8), 208) << "the class's initial lengths";
    AddEntry(*image, 1, 2, 0, 10, 0);
    AddEntry(*image, 0, 1, 100, 7, 30);
    ASSERT_EQ(image->GetCount(), 2);
    const quint16 expected[] = {20, 20, 20, 37, 37, 37};
    for (int word = 8; word <= 13; ++word)
        EXPECT_EQ(image->HeaderWord(word), expected[word - 8]) << word;
}

// The addressing a type starts with and the user's right to change it are separate: ptGeneric and
// ptModbusPlus both start with words, but ptGeneric is locked.
TEST_F(AnybusImage, TheAddressModesSettingChoosesAndLocksTheAddressing)
{
    struct TCase
    {
        int Type;
        bool Bytes;
        bool Changeable;
    } cases[] = {{ptProfibus, true, true}, {ptGeneric, false, false}, {ptModbusPlus, false, true}};
    int address = 40;
    for (const TCase& c : cases) {
        TAnybusConfig* image = MakeFieldbus(c.Type, address++);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->IsByteAddressMode(), c.Bytes) << c.Type;
        image->SetUpPage();
        EXPECT_EQ(Page.Controls().Fieldbus.AddressModeEnabled, c.Changeable) << c.Type;
        EXPECT_EQ(Page.Controls().Fieldbus.AddressMode, c.Bytes ? 0 : 1) << c.Type;
    }
}

// One missing key makes all the settings fall back to their defaults, and a single message covers
// them. ETH_TCP is read afterwards to show values that differ from the defaults.
TEST_F(AnybusImage, AMissingRequiredKeyGivesEveryDefaultAndTheMessage)
{
    TestPrompt().Clear();
    const TAnybusAreaSettings settings = ReadAnybusAreaSettings(QStringLiteral("COMLI"));
    EXPECT_EQ(settings.AreaSize, 244);
    EXPECT_EQ(settings.WriteAreaStart, 1);
    EXPECT_EQ(settings.ReadAreaStart, 1);
    EXPECT_EQ(settings.AddressModes, 13);
    EXPECT_FALSE(settings.OrderOptions);
    ASSERT_EQ(TestPrompt().Texts().size(), 1);
    EXPECT_TRUE(TestPrompt().Texts()[0].endsWith(" Default Values used."));

    const TAnybusAreaSettings eth = ReadAnybusAreaSettings(QStringLiteral("ETH_TCP"));
    EXPECT_EQ(eth.ReadAreaStart, 5);
    EXPECT_TRUE(eth.OrderOptions);
}

// The editor refuses such entries, so the record is built by hand and put into the file. Loading
// keeps 244 - 240 = 4 of the 10 bytes at offset 240, drops the entry at 244 and leaves the last
// one whole, which moves up to index 1.
TEST_F(AnybusImage, ALoadedEntryBeyondItsAreaIsShortenedAndOneOutsideIsDropped)
{
    TAnybusConfig* image = MakeFieldbus(ptProfibus);
    ASSERT_NE(image, nullptr);
    TWordArrayDynamic words = AllWords(*image);
    // Header word 3 is the entry count and has to match the three records of 7 words appended
    // below.
    words[3] = 3;
    const auto append = [&](quint16 flags, quint16 offset, quint16 first, quint16 count) {
        for (quint16 w : {quint16(0), quint16(0), flags, offset, first, count, quint16(1)})
            words.append(w);
    };
    append(0x0005, 240, 10, 10); // 4 bytes fit
    append(0x0005, 244, 30, 1);  // outside
    append(0x0009, 0, 40, 2);    // whole
    image->SetModified(false);
    image->SaveToFile();
    {
        // The block ends the life of bin before LoadFromFile reads the same file. DeleteRecord
        // takes the unit first, AppendRecord the type first.
        TBinFile bin(image->GetFileName(), TBinFile::fmOpenReadWrite);
        bin.DeleteRecord(image->GetUnitWord(), image->GetTypeWord());
        bin.SeekEnd();
        bin.AppendRecord(image->GetTypeWord(), image->GetUnitWord(), words);
        bin.Commit();
    }
    TestPrompt().Clear();
    image->LoadFromFile();
    const QString said = TestPrompt().Texts().join('\n');
    EXPECT_TRUE(said.contains("Invalid Fieldbus Mapping IOCount or Location. Value adjusted to be in range. The Unit"))
        << said.toStdString();
    ASSERT_EQ(image->GetCount(), 2) << said.toStdString();
    EXPECT_EQ(RecordOf(*image, 0).Count(), 4);
    EXPECT_EQ(RecordOf(*image, 1).FirstRegister(), 40);
    EXPECT_TRUE(image->IsModified());
}

// An edit works on a copy of the entry and lifts the entry's marks while the editor is open.
// Giving up must put the marks of bytes 10 and 11 back and throw away the copy, here already moved
// to offset 20.
TEST_F(AnybusImage, ACancelledEditLeavesTheEntryAndItsMarks)
{
    TAnybusConfig* image = MakeFieldbus(ptProfibus);
    ASSERT_NE(image, nullptr);
    TFakeListView& list = ListOf(*image);
    AddEntry(*image, 1, 1, 10, 2, 10);
    ASSERT_EQ(image->GetCount(), 1);
    list.Select(0);
    Dialogs.FillEditor = [image](TEntryEditor& editor) {
        EXPECT_EQ(image->AreaUsage(true, 10), 0) << "the entry does not collide with itself";
        image->EditCopy().W[3] = 20;
        editor.Anybus.Command = -1; // the user gives up
    };
    image->CheckEntryLimit(false);
    EXPECT_EQ(RecordOf(*image, 0).Offset(), 10);
    EXPECT_EQ(image->AreaUsage(true, 10), 0xFF);
    EXPECT_EQ(image->AreaUsage(true, 11), 0xFF);
    EXPECT_EQ(image->AreaUsage(true, 20), 0);
    EXPECT_EQ(image->GetMaps()->RegisterUsage(10), ruBusOutput);
}

} // namespace
} // namespace tarvix::test
