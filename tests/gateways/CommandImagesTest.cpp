// Block sensitivity and scaling, the Modbus master command table and the DF1
// command table.
#include "GatewayImageTestSupport.h"

#include "gateways/images/Df1Config.h"
#include "gateways/images/MMasterConfig.h"
#include "gateways/images/SensConfig.h"
#include "project/images/UserConfigBinFile.h"

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// ---- Block sensitivity and scaling ----------------------------------------------------------------

class SensitivityImage : public TGatewayImageTest
{
protected:
    // A 240-G whose register image made the gateway image of the type.
    TSensConfig* MakeSens(int type = ptModbusMaster)
    {
        // Adds a 240-G at address 41 and returns the sensitivity image of its gateway, or null if
        // there is none. A gateway of another type is changed first, and Config is fetched again
        // because the old pointer may no longer be the unit's gateway. A type of -1 keeps the
        // gateway the unit came with.
        TUnit* unit = Add(QStringLiteral("240-G"), 41);
        Config = GatewayOf(unit);
        if (unit && (!Config || (type >= 0 && Config->GetTypeWord() != type))) {
            TMaps240c::Of(unit)->ChangeGatewayConfig(type);
            Config = GatewayOf(unit);
        }
        return Config ? Config->GetSensConfig() : nullptr;
    }
    TGatewayConfig* Config = nullptr;
};

// The old record must be in the file before MakeSens adds the unit, because the image takes it
// over while it is being made. Its unit number 41 has to match the address MakeSens uses.
TEST_F(SensitivityImage, AnOlderProjectsRecordIsTakenOverUnderTheNewType)
{
    // The record of an older project: 2 blocks in the sensitivity layout.
    const QString file = Path(QStringLiteral("Senscfg.bin"));
    TBinFile::CreateIfMissing(file);
    {
        TBinFile bin(file, TBinFile::fmOpenReadWrite);
        bin.SeekEnd();
        // Six header words, with the block count 2 first and the default sensitivity 700 second,
        // then three words a block: register, count and sensitivity.
        bin.AppendRecord(TSensConfig::OldRecordType, 41, {2, 700, 0, 0, 0, 0, /* blocks */ 10, 5, 100, 20, 3, 200});
        bin.Commit();
    }
    TSensConfig* sens = MakeSens(-1);
    ASSERT_NE(sens, nullptr) << (Config ? Config->GetTypeWord() : -1);
    EXPECT_EQ(sens->GetTypeWord(), TSensConfig::RecordType);
    ASSERT_EQ(sens->GetCount(), 2);
    EXPECT_FALSE(sens->IsScaled());
    EXPECT_EQ(sens->HeaderWord(1), 700);
    EXPECT_EQ(sens->GetEntry(1)->GetWord(2), 200);
    // After the save the file must hold the record under the new type alone, or the unit would
    // have two. FindRecord takes the unit first, AppendRecord the type.
    sens->SaveToFile();
    TBinFile bin(file, TBinFile::fmOpenRead);
    EXPECT_FALSE(bin.FindRecord(41, TSensConfig::OldRecordType));
    EXPECT_TRUE(bin.FindRecord(41, TSensConfig::RecordType));
}

// A scaled block takes seven words. After register 300 comes 0xC004, the count 4 with the enable
// bits 15 and 14 set. A range is stored as minimum and span: 0x4000 = 16384 and 0x8000 = 49152 -
// 16384, then 0 and 0x0FFF = 4095. RadioMax adds the two up again.
TEST_F(SensitivityImage, ScaledBlocksStoreSpansAndTheDialogRefusesAnEmptyRange)
{
    TSensConfig* sens = MakeSens();
    ASSERT_NE(sens, nullptr);
    sens->EnableScaling(true);
    ASSERT_TRUE(sens->IsScaled());
    ListOf(*sens);
    Dialogs.FillSensitivity = [](TSensitivityDialog& dialog) {
        EXPECT_EQ(dialog.Caption, "IO Register Block Sensitivity and Scaling");
        dialog.IOReg = QStringLiteral("300");
        dialog.IOCount = 4;
        dialog.Scaling = QStringLiteral("12bit");
        dialog.DisableSens = false;
        dialog.RadioMin = 16384;
        dialog.RadioMax = 49152;
        dialog.FieldbusMin = 0;
        dialog.FieldbusMax = 4095;
    };
    sens->CheckEntryLimit(true);
    ASSERT_EQ(sens->GetCount(), 1);
    EXPECT_EQ(EntryBytes(*sens, 0, 14), QByteArray::fromHex("012CC004000140008000"
                                                            "00000FFF"));
    auto* entry = dynamic_cast<TScaleConfigEntry*>(sens->GetEntry(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->RadioMax(), 49152);
    EXPECT_EQ(entry->FieldbusMax(), 4095);
    // Scaled blocks are counted in header word 2 and plain ones in word 0; each layout leaves the
    // other's count at 0.
    EXPECT_EQ(sens->HeaderWord(2), 1) << "the scaled count word";
    EXPECT_EQ(sens->HeaderWord(0), 0);

    // With minimum and maximum both 100 the span would be 0, so the dialog is refused and no
    // second block is added.
    Dialogs.FillSensitivity = [](TSensitivityDialog& dialog) {
        dialog.IOReg = QStringLiteral("400");
        dialog.Scaling = QStringLiteral("Custom");
        dialog.RadioMin = 100;
        dialog.RadioMax = 100;
    };
    TestPrompt().Clear();
    sens->CheckEntryLimit(true);
    EXPECT_EQ(Dialogs.Refused, 1);
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("Min Scaled Value must be less than Max Scaled Value."));
    EXPECT_EQ(sens->GetCount(), 1);
}

// Plain blocks are limited to 50 and scaled ones to 21, so the last 4 of 25 blocks go when the
// user agrees to scaling. The blocks that stay keep their count and sensitivity and start with
// their own scaling off.
TEST_F(SensitivityImage, ScalingKeepsTwentyOneBlocksAndSwitchingBackDropsTheScales)
{
    TSensConfig* sens = MakeSens();
    ASSERT_NE(sens, nullptr);
    for (int i = 0; i < 25; ++i) {
        TUserConfigEntry* entry = sens->GetEntry(sens->AppendEntry());
        entry->SetWord(0, static_cast<quint16>(10 * i));
        entry->SetWord(1, 3);
        entry->SetWord(2, static_cast<quint16>(i + 1));
    }
    TestPrompt().Clear();
    // The question comes up inside EnableScaling, so the answer is set before the call. Cancel
    // must leave the layout and all 25 blocks as they were.
    TestPrompt().Answer(mrCancel);
    sens->EnableScaling(true);
    EXPECT_FALSE(sens->IsScaled()) << "Cancel keeps everything";
    EXPECT_EQ(sens->GetCount(), 25);

    TestPrompt().Answer(mrOk);
    sens->EnableScaling(true);
    ASSERT_TRUE(sens->IsScaled());
    ASSERT_EQ(sens->GetCount(), 21);
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains(
        "A Maximum of 21 Sensitivity blocks are allowed with Scaling. Continue and delete extra Sensitivity blocks?"));
    for (int i = 0; i < 21; ++i) {
        const auto* entry = static_cast<const TScaleConfigEntry*>(sens->GetEntry(i));
        EXPECT_TRUE(entry->SensitivityEnabled());
        EXPECT_FALSE(entry->ScalingEnabled());
        // GetCount leaves out the enable bits that share its word, so it still reads 3 with
        // sensitivity enabled.
        EXPECT_EQ(entry->GetCount(), 3);
        EXPECT_EQ(entry->GetWord(2), i + 1);
    }
    EXPECT_EQ(sens->HeaderWord(0), 0);
    EXPECT_EQ(sens->HeaderWord(2), 21);
    TestPrompt().Clear();
    sens->CheckEntryLimit(true);
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("No free Sensitivity Configuration Space."));

    TestPrompt().Answer(mrOk);
    // Switching back moves the count from word 2 to word 0 and strips the enable bits. The four
    // blocks dropped before do not return.
    sens->EnableScaling(false);
    EXPECT_FALSE(sens->IsScaled());
    EXPECT_EQ(sens->HeaderWord(0), 21);
    EXPECT_EQ(sens->HeaderWord(2), 0);
    EXPECT_EQ(sens->GetEntry(0)->GetWord(1), 3) << "bits 15 and 14 are gone";
    while (sens->GetCount() < 50)
        sens->AppendEntry();
    TestPrompt().Clear();
    EXPECT_FALSE(sens->CheckEntryLimit(true));
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("No more than 50 mappings allowed"));
}

// The low three bits of header word 4 hold the transmissions, one more than the retries: 4 retries
// are stored as 5 and 1 as 2. A stored 0 is read as 5, which gives 4 retries.
TEST_F(SensitivityImage, TheUnitsSettingsLiveInTheHeaderAndTheDefaultReachesTheGateway)
{
    TSensConfig* sens = MakeSens();
    ASSERT_NE(sens, nullptr);
    auto* unit = dynamic_cast<TUnit240G*>(&Config->GetMaps()->GetUnit());
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetTxRetries(), 4) << "a stored 0 reads as 5 transmissions";
    unit->SetTxRetries(4);
    EXPECT_EQ(sens->HeaderWord(4) & 7, 5);
    unit->SetTxRetries(1);
    EXPECT_EQ(sens->HeaderWord(4) & 7, 2);

    // SetUpPage fills the controls, so the new value is typed after it. ApplyPageSettings writes
    // 250 to the sensitivity header and to the gateway's own default word, and the gateway has to
    // count as modified too, as its header has changed.
    sens->SetUpPage();
    Page.Controls().Sensitivity.DefaultSensitivity = QStringLiteral("250");
    sens->ApplyPageSettings();
    EXPECT_EQ(sens->HeaderWord(1), 250);
    EXPECT_EQ(Config->HeaderWord(Config->GetDefaultSensitivityWord()), 250);
    EXPECT_TRUE(Config->IsModified());
}

// For 1.75 each feature gives one warning, scaling first; for 1.76 there is none.
TEST_F(SensitivityImage, OldFirmwareIsWarnedAboutScalingThenAboutTheCommsFailReset)
{
    TSensConfig* sens = MakeSens();
    ASSERT_NE(sens, nullptr);
    sens->EnableScaling(true);
    SetCommsFailReset(sens, true);
    TestPrompt().Clear();
    Config->CheckFirmwareFeatures(1.75);
    const QStringList texts = TestPrompt().Texts();
    ASSERT_EQ(texts.size(), 2) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts[0].startsWith("You have enabled IO Register Scaling on the \"Sensitivities\" page"));
    EXPECT_TRUE(texts[0].contains("firmare version 1.75."));
    EXPECT_TRUE(texts[1].startsWith("You have enabled \"Reset Registers on Comm's Fail\""));
    TestPrompt().Clear();
    Config->CheckFirmwareFeatures(1.76);
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
}

// The length follows from the counts in the header. Word 0 counts blocks of three words, 6 + 4 * 3
// = 18, and word 2 scaled blocks of seven, 6 + 3 * 7 = 27. The second array is a bare header and
// still gives the full length.
TEST_F(SensitivityImage, AReadBlockLoadsOnlyWithTheLengthItsHeaderSays)
{
    TWordArrayDynamic words(6, 0);
    words[0] = 4;
    words.resize(6 + 4 * 3);
    EXPECT_EQ(TSensConfig::ExpectedWordCount(words), 18);
    TWordArrayDynamic scaled(6, 0);
    scaled[2] = 3;
    EXPECT_EQ(TSensConfig::ExpectedWordCount(scaled), 6 + 21);
}

// ---- Modbus master ---------------------------------------------------------------------------------

TEST(ModbusMasterLocations, LocationsEncodeAndDecodeByTheirModbusSpace)
{
    // The range of the location picks the function code. 1 to 9999 is read with 1 and written with
    // 5, or 15 for several; 10001 gives 2 even for a write, and 30001 gives 4; the range from
    // 40001 is read with 3 and written with 6, or 16 for several. The offset counts from the first
    // location of the range, so 49999 gives 9998. Numbers such as 10000 lie between the ranges and
    // are refused.
    struct TCase
    {
        int Location;
        bool Write;
        int Count;
        bool Fits;
        quint16 Code;
        quint16 Offset;
    } cases[] = {
        {0, false, 1, true, 0, 0},       {1, false, 1, true, 1, 0},      {1, true, 1, true, 5, 0},
        {9999, true, 2, true, 15, 9998}, {10001, true, 1, true, 2, 0},   {30001, false, 1, true, 4, 0},
        {40001, true, 1, true, 6, 0},    {40001, true, 2, true, 16, 0},  {49999, false, 1, true, 3, 9998},
        {10000, false, 1, false, 0, 0},  {20000, false, 1, false, 0, 0}, {30000, true, 1, false, 0, 0},
        {40000, false, 1, false, 0, 0},
    };
    for (const TCase& c : cases) {
        // 99 is neither a code nor an offset in the table, so a value that was not written shows
        // up.
        quint16 code = 99;
        quint16 offset = 99;
        EXPECT_EQ(EncodeSlaveLocation(c.Location, c.Write, c.Count, code, offset), c.Fits) << c.Location;
        if (!c.Fits)
            continue;
        EXPECT_EQ(code, c.Code) << c.Location;
        EXPECT_EQ(offset, c.Offset) << c.Location;
        EXPECT_EQ(DecodeSlaveLocation(code, offset), c.Location) << c.Location;
    }
    // What an older project stored still shows as the user typed it.
    EXPECT_EQ(DecodeSlaveLocation(2, 65535), 10000);
    // Code 2 with offset 65535 still has a location, since 10001 + 65535 wraps to 10000 in 16
    // bits. Code 7 belongs to none of the ranges and gives 0.
    EXPECT_EQ(DecodeSlaveLocation(7, 12), 0);
}

using ModbusMasterImage = TGatewayImageTest;

// The stored words include the slave address 9, 0x10E7 = 4327 as the editor showed it, code 2 with
// offset 0 for location 10001, register 0x01F4 = 500 and the count 3. The code comes from the
// location, so the registers are marked as bus input although Command is 1.
TEST_F(ModbusMasterImage, ACommandFromTheEditorMarksItsRegistersAndAWrappingLocationIsRefused)
{
    TGatewayConfig* master = MakeGateway(ptModbusMaster);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(HeaderBytes(*master, 12), QByteArray::fromHex("2580000300010000"
                                                            "01F40001"));
    TFakeListView& list = ListOf(*master);
    Dialogs.FillEditor = [](TEntryEditor& editor) {
        EXPECT_EQ(editor.MM.CFLcn, "4327");
        editor.MM.Command = 1;
        editor.MM.IOReg = QStringLiteral("500");
        editor.MM.SlaveLcn = QStringLiteral("10001");
        editor.MM.IOCount = 3;
        editor.MM.SlaveAddress = 9;
    };
    master->CheckEntryLimit(true);
    ASSERT_EQ(master->GetCount(), 1);
    EXPECT_EQ(EntryBytes(*master, 0, 16), QByteArray::fromHex("000900C8000110E70002000001F40003"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Row(0).Texts.value(2), "Read") << "10001 is a read code whatever was chosen";
    EXPECT_EQ(master->GetMaps()->RegisterUsage(500), ruBusInput);

    // 10000 lies one below 10001, and an offset of -1 would wrap to 65535 in a word. It must be
    // refused, with the first command left as the one entry.
    Dialogs.FillEditor = [](TEntryEditor& editor) {
        editor.MM.Command = 0;
        editor.MM.SlaveLcn = QStringLiteral("10000");
    };
    TestPrompt().Clear();
    master->CheckEntryLimit(true);
    EXPECT_EQ(Dialogs.Refused, 1);
    EXPECT_EQ(master->GetCount(), 1);
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("Invalid Slave Location."));
}

// A count of 100 from 9990 would run to 10089. MarkUsage stops at the last register, 9999, and
// warns. Code 16 is a write, hence the bus output mark.
TEST_F(ModbusMasterImage, AStoredRangeBeyondTheRegistersIsClampedWithAWarning)
{
    TGatewayConfig* master = MakeGateway(ptModbusMaster);
    ASSERT_NE(master, nullptr);
    TWordArrayDynamic words = AllWords(*master);
    // Header word 3 is the command count. The eight words appended below follow the layout of a
    // stored command, slave address first.
    words[3] = 1;
    for (quint16 w :
         {quint16(1), quint16(200), quint16(1), quint16(4327), quint16(16), quint16(0), quint16(9990), quint16(100)})
        words.append(w);
    TestPrompt().Clear();
    master->SetFromWords(words, 1);
    master->GetEntry(0)->MarkUsage();
    EXPECT_EQ(master->GetMaps()->RegisterUsage(9999), ruBusOutput);
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("lie outside the register image"));
}

// ---- DF1 ----------------------------------------------------------------------------------------------

using Df1Image = TGatewayImageTest;

// A file read is stored as the command bytes 0x0F and 0xA2, the file number 7, the type byte 0x89
// for file type 1 and the offset 3, with register 100 and count 10 at the end. An unprotected
// write has 0x08 and 0x00, and the memory location 0x1234 takes the place of file number and type.
TEST_F(Df1Image, ANewHeaderAndTheTwoKindsOfCommandAreStoredWhereTheModuleReadsThem)
{
    TGatewayConfig* df1 = MakeGateway(ptDf1);
    ASSERT_NE(df1, nullptr);
    EXPECT_EQ(HeaderBytes(*df1, 16), QByteArray::fromHex("96000301"
                                                         "01FF0000"
                                                         "00010003"
                                                         "01F40001"));
    TFakeListView& list = ListOf(*df1);
    Dialogs.FillEditor = [df1](TEntryEditor& editor) {
        // UpdateEntryForm sets up the fields for the command, so the command comes first and the
        // file fields after it.
        editor.DF1.Command = 2; // "File Read"
        df1->UpdateEntryForm();
        editor.DF1.FileType = 1;
        editor.DF1.FileNumber = 7;
        editor.DF1.Offset = 3;
        editor.DF1.SlaveAddress = 2;
        editor.DF1.IOReg = QStringLiteral("100");
        editor.DF1.IOCount = 10;
    };
    df1->CheckEntryLimit(true);
    Dialogs.FillEditor = [df1](TEntryEditor& editor) {
        editor.DF1.Command = 1; // "Unprotected Write"
        df1->UpdateEntryForm();
        EXPECT_EQ(editor.DF1.FileNumberLabel, "Memory Location");
        EXPECT_EQ(editor.DF1.FileNumber, 1);
        editor.DF1.FileNumber = 0x1234;
        editor.DF1.IOReg = QStringLiteral("200");
    };
    df1->CheckEntryLimit(true);
    ASSERT_EQ(df1->GetCount(), 2);
    EXPECT_EQ(EntryBytes(*df1, 0, 12), QByteArray::fromHex("00020FA2078903000064000A"));
    // mid(2) skips the slave address, which the second editor run does not set.
    EXPECT_EQ(EntryBytes(*df1, 1, 6).mid(2), QByteArray::fromHex("08001234"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Row(0).Texts.contains("File READ"));
    EXPECT_TRUE(list.Row(0).Texts.contains("I7:3"));
    EXPECT_TRUE(list.Row(1).Texts.contains("Unprotected WRITE"));
    EXPECT_EQ(df1->GetMaps()->RegisterUsage(100), ruBusInput);
    EXPECT_EQ(df1->GetMaps()->RegisterUsage(200), ruBusOutput);

    // A stored command outside the tables lists as an error and is named
    // when it is edited.
    SetWireByte(*df1->GetEntry(1), 2, 0x33);
    df1->GetEntry(1)->ShowInListView(false);
    EXPECT_TRUE(list.Row(1).Texts.contains("ERROR"));
    list.Select(1);
    // The editor gets no answers this time, so the message has to come from the stored command
    // itself.
    Dialogs.FillEditor = {};
    TestPrompt().Clear();
    df1->CheckEntryLimit(false);
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("Invalid DF1 Command Type."));
}

} // namespace
} // namespace tarvix::test
