// The gateway image base and the serial gateway images: headers, the line
// settings with their format codes, the Comli remotes through the project,
// the Modbus slave's count, the firmware checks and the S1 records.
#include "GatewayImageTestSupport.h"

#include "gateways/fieldbus/AnybusInterfaces.h"
#include "gateways/fieldbus/EthernetConfig.h"
#include "gateways/images/BlockMappings.h"
#include "gateways/images/Df1Config.h"
#include "gateways/images/MMasterConfig.h"
#include "gateways/images/SensConfig.h"
#include "gateways/images/SerialConfigs.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "project/images/UserConfigBinFile.h"

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

using SerialGatewayImages = TGatewayImageTest;

// Builds gateway images through the fixture and checks what they keep as 16-bit words, what they
// show or ask, and what they write out. MakeGateway gives a unit with an image of one protocol
// type; ChangeGatewayConfig puts another type in its place, after which the image is fetched again
// through GatewayOf. The page controls, the dialog handler and the collected prompt texts are
// state that lasts from step to step, so tests clear the prompt before a step whose message
// counts.
TEST_F(SerialGatewayImages, EachProtocolTypeMakesItsClassAndANewModbusSlaveHeaderIsTheDefaults)
{
    TGatewayConfig* slave = MakeGateway(ptModbusSlave);
    ASSERT_NE(dynamic_cast<TMSlaveConfig*>(slave), nullptr);
    // Six words, high byte first: 0x2580 is 9600, 3 is the format code of 8N1, the next 1 is the
    // slave address, and the fifth word is the entry count, 0.
    EXPECT_EQ(HeaderBytes(*slave, 12), QByteArray::fromHex("258000030001000100000002"));
    EXPECT_EQ(slave->GetTypeWord(), ptModbusSlave);
    EXPECT_FALSE(slave->IsFieldbusType());

    struct TCase
    {
        int Type;
        bool Fieldbus;
        std::function<bool(TGatewayConfig*)> IsClass;
    } cases[] = {
        {ptComli, false, [](TGatewayConfig* c) { return dynamic_cast<TComliConfig*>(c) != nullptr; }},
        {ptModbusMaster, false, [](TGatewayConfig* c) { return dynamic_cast<TMMasterConfig*>(c) != nullptr; }},
        {ptDf1, false, [](TGatewayConfig* c) { return dynamic_cast<TDf1Config*>(c) != nullptr; }},
        {ptProfibus, true, [](TGatewayConfig* c) { return dynamic_cast<TProfibusConfig*>(c) != nullptr; }},
        {ptEthernetTcpItIp, true, [](TGatewayConfig* c) { return dynamic_cast<TEthernet_TCP_IT_IP*>(c) != nullptr; }},
        {ptEthernetTcpIt, true,
         [](TGatewayConfig* c) {
             // dynamic_cast also succeeds for a derived class, so the second cast has to fail to
             // prove that the image is not the more special type.
             return dynamic_cast<TEthernet_TCP_IT*>(c) != nullptr && dynamic_cast<TEthernet_TCP_IT_IP*>(c) == nullptr;
         }},
        {ptEthernetTcp, true,
         [](TGatewayConfig* c) {
             return dynamic_cast<TEthernet_TCP*>(c) != nullptr && dynamic_cast<TEthernet_TCP_IT*>(c) == nullptr;
         }},
        {ptGeneric, true, [](TGatewayConfig* c) { return dynamic_cast<TGenericConfig*>(c) != nullptr; }},
        {ptModbusPlus, true, [](TGatewayConfig* c) { return dynamic_cast<TModbusPlusConfig*>(c) != nullptr; }},
        {ptDeviceNet, true, [](TGatewayConfig* c) { return dynamic_cast<TDeviceNetConfig*>(c) != nullptr; }},
        {ptProfibusMaster, true, [](TGatewayConfig* c) { return dynamic_cast<TProfibusMstrConfig*>(c) != nullptr; }},
        // Types 4 to 12 count as fieldbus types but the repeater's 11: its
        // image is a serial one.
        {ptRepeater, false, [](TGatewayConfig* c) { return dynamic_cast<TRepeaterConfig*>(c) != nullptr; }},
        {77, false, [](TGatewayConfig* c) { return dynamic_cast<TRepeaterConfig*>(c) != nullptr; }},
    };
    TMaps240c* maps = slave->GetMaps();
    for (const TCase& c : cases) {
        // The change replaces the unit's image, so the pointer is fetched anew in each pass and
        // slave is not used after this point.
        maps->ChangeGatewayConfig(c.Type);
        TGatewayConfig* config = GatewayOf(&maps->GetUnit());
        ASSERT_NE(config, nullptr) << c.Type;
        EXPECT_TRUE(c.IsClass(config)) << c.Type;
        // 77 is not a known type and ends up with the repeater's class, so its type word is not
        // compared with the number asked for.
        if (c.Type != 77) {
            EXPECT_EQ(config->HeaderWord(TGatewayConfig::ProtocolTypeWord), c.Type);
        }
        EXPECT_EQ(config->IsFieldbusType(), c.Fieldbus) << c.Type;
    }
}

// The format word carries the character code in its low bits with the flow control bits ORed in.
// All 9 * 3 = 27 combinations go onto the page and are read back from it.
TEST_F(SerialGatewayImages, EveryFormatCodeAndFlowControlComesBackFromThePage)
{
    TGatewayConfig* slave = MakeGateway(ptModbusSlave);
    ASSERT_NE(slave, nullptr);
    for (quint16 code = 1; code <= 9; ++code)
        for (quint16 flow : {quint16(0), FlowRS485, FlowCtsRts}) {
            ShowSerialSettings(4800, static_cast<quint16>(code | flow));
            // These start values differ from what the page shows, so a setting that was not read
            // back would be noticed, and modified has a reason to become true.
            quint16 baud = 9600;
            quint16 format = 0;
            bool modified = false;
            ApplySerialSettings(baud, format, modified);
            EXPECT_EQ(format, code | flow) << code << " " << flow;
            EXPECT_EQ(baud, 4800);
            EXPECT_TRUE(modified);
        }
    const TSerialControls& serial = Page.Controls().Serial;
    ShowSerialSettings(9600, 4 | FlowCtsRts);
    EXPECT_EQ(serial.DataBits, "7");
    EXPECT_EQ(serial.Parity, "None");
    EXPECT_EQ(serial.StopBits, "2");
    EXPECT_EQ(serial.FlowControl, 2);
    // A code without a character form leaves the three boxes as they are.
    ShowSerialSettings(9600, 0);
    // The boxes still hold 7, None and 2 from the call with code 4 above, so this check depends on
    // the order of the two calls.
    EXPECT_EQ(serial.DataBits, "7");
    EXPECT_EQ(serial.StopBits, "2");
}

// 8 data bits, even parity and 2 stop bits have no code together. The image falls back to code 3
// with no flow bits and still takes over the rest of the page, here the number 17.
TEST_F(SerialGatewayImages, ACharacterFormWithoutACodeStores8N1WithTheMessage)
{
    TGatewayConfig* slave = MakeGateway(ptModbusSlave);
    ASSERT_NE(slave, nullptr);
    // The page is set up from the image first and the controls are changed afterwards, as a user
    // would do it; ApplyPageSettings then reads them.
    slave->SetUpPage();
    TSerialControls& serial = Page.Controls().Serial;
    serial.DataBits = QStringLiteral("8");
    serial.Parity = QStringLiteral("Even");
    serial.StopBits = QStringLiteral("2");
    serial.FlowControl = 0;
    serial.Number = 17;
    TestPrompt().Clear();
    slave->ApplyPageSettings();
    EXPECT_EQ(slave->HeaderWord(1), 3);
    EXPECT_EQ(slave->HeaderWord(2), 17) << "the slave address";
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("Unsupported Character Type: set to 8N1."));
}

// Adds two remotes through the dialog, saves, and compares the words after reopening the project.
// The refused input in between comes after the save and must not add an entry.
TEST_F(SerialGatewayImages, ComliRemotesSurviveSaveCloseAndReopenUnderTheirKey)
{
    TGatewayConfig* comli = MakeGateway(ptComli);
    ASSERT_NE(dynamic_cast<TComliConfig*>(comli), nullptr);
    ListOf(*comli);
    const std::pair<const char*, int> remotes[] = {{"120", 3}, {"4000", 4999}};
    for (const auto& remote : remotes) {
        const char* reg = remote.first;
        const int address = remote.second;
        // The handler refers to locals of this pass, so it may run only within it. The next pass,
        // and later the "abc" handler, replace it before another entry is asked for.
        Dialogs.FillSensitivity = [&](TSensitivityDialog& dialog) {
            EXPECT_EQ(dialog.Caption, "Comli Configuration");
            EXPECT_EQ(dialog.CountLabel, "Comli Address");
            dialog.IOReg = QString::fromLatin1(reg);
            dialog.IOCount = address;
        };
        EXPECT_TRUE(comli->CheckEntryLimit(true));
    }
    EXPECT_EQ(SensitivityDialog().Caption, "IO Register Sensitivity") << "the dialog's own look is back";
    ASSERT_EQ(comli->GetCount(), 2);
    // An entry is two words, the address before the register: 4999 is 0x1387 and 4000 is 0x0FA0.
    EXPECT_EQ(EntryBytes(*comli, 1, 4), QByteArray::fromHex("13870FA0"));
    const TWordArrayDynamic before = AllWords(*comli);
    comli->SaveToFile();

    // "abc" is no register: the dialog stays open with the message.
    Dialogs.FillSensitivity = [](TSensitivityDialog& dialog) { dialog.IOReg = QStringLiteral("abc"); };
    TestPrompt().Clear();
    comli->CheckEntryLimit(true);
    EXPECT_EQ(Dialogs.Refused, 1);
    EXPECT_TRUE(TestPrompt().Texts().join('\n').contains("Invalid I/O Register."));
    EXPECT_EQ(comli->GetCount(), 2);

    {
        // The braces end the life of the file object before the project is reopened.
        TBinFile file(Path(QStringLiteral("UserCfg.bin")), TBinFile::fmOpenRead);
        EXPECT_TRUE(file.FindRecord(40, ptComli)) << "the record's key is (0, address)";
    }
    // The ID is copied out while the unit still exists. After Reopen the old pointers are not used
    // again; the unit is looked up by this ID.
    const QString id = comli->GetMaps()->GetUnit().GetUnitID();
    Reopen();
    TGatewayConfig* reopened = GatewayOf(ByID(id));
    ASSERT_NE(dynamic_cast<TComliConfig*>(reopened), nullptr);
    EXPECT_EQ(AllWords(*reopened), before);
}

// Header word 4 is the entry count, and this image keeps no entries. A count of 5 in the loaded
// words is dropped to 0, and the image counts as modified because it now differs from what was
// loaded.
TEST_F(SerialGatewayImages, AModbusSlaveRecordWithACountLoadsAndSavesWithNone)
{
    TGatewayConfig* slave = MakeGateway(ptModbusSlave);
    ASSERT_NE(slave, nullptr);
    TWordArrayDynamic words = AllWords(*slave);
    words[4] = 5;
    slave->SetFromWords(words, 5);
    EXPECT_EQ(slave->GetCount(), 0);
    EXPECT_EQ(slave->HeaderWord(4), 0);
    EXPECT_TRUE(slave->IsModified()) << "saved back with count 0";
}

// Each test builds one gateway with a single block mapping and asks it about firmware versions on
// both sides of a limit, so that an off-by-one in a version comparison shows.
class GatewayFirmwareChecks : public TGatewayImageTest
{
protected:
    // A gateway with a block mapping to a unit at 7 (receive-only or not).
    TGatewayConfig* GatewayWithBlockMapping(int type, bool inverted, bool nonAck)
    {
        TGatewayConfig* config = MakeGateway(type);
        if (!config)
            return nullptr;
        // The unit at 7 is added before the mapping that names 7 as its destination.
        Add(QStringLiteral("RTU"), 7);
        auto* mappings = dynamic_cast<TBlockMappings*>(config->GetMaps()->GetBlockMappings());
        if (!mappings)
            return nullptr;
        // AppendEntry returns the index of the new entry, which GetEntry turns into the mapping to
        // fill in.
        auto* mapping = static_cast<TBlockMapping*>(mappings->GetEntry(mappings->AppendEntry()));
        mapping->SetCommand(TBlockMapping::WriteWords);
        mapping->SetDestination(7);
        mapping->SetInverted(inverted);
        mapping->SetNonAcknowledged(nonAck);
        return config;
    }
    // Returns the messages of one check, joined by a marker line, so a result without "---" came
    // from at most one message box. An exception from the check passes through to the test.
    QString Warnings(TGatewayConfig& config, double version)
    {
        TestPrompt().Clear();
        config.CheckFirmwareFeatures(version);
        return TestPrompt().Texts().join(QStringLiteral("\n---\n"));
    }
};

// Two limits are at work: the expansion warning is there at 1.49 and gone at 1.50, and at 1.79 the
// warning about non-acknowledged mappings is gone as well.
TEST_F(GatewayFirmwareChecks, SerialExpansionNeedsFirmware150AndIsWarnedFirst)
{
    TGatewayConfig* config = GatewayWithBlockMapping(ptProfibus, false, true);
    ASSERT_NE(config, nullptr);
    // The bit is ORed in so that the other bits of the header word stay as they were.
    config->SetHeaderWord(1, config->HeaderWord(1) | TGatewayConfig::SerialExpansionBit);
    ASSERT_TRUE(config->SerialExpansionEnabled());

    const QString both = Warnings(*config, 1.49);
    EXPECT_FALSE(both.contains("---")) << "one message box";
    // The positions in the joined text give the order of the two warnings; -1 would mean a missing
    // one, so both are checked before they are compared.
    const qsizetype expansion = both.indexOf("You have enabled Serial Expansion");
    const qsizetype nonAck = both.indexOf("This configuration contains 1 Non-Acknowledged block mapping(s)");
    ASSERT_GE(expansion, 0) << both.toStdString();
    ASSERT_GE(nonAck, 0) << both.toStdString();
    EXPECT_LT(expansion, nonAck);
    EXPECT_TRUE(both.contains("connected module has firmare version 1.49.")) << both.toStdString();

    EXPECT_FALSE(Warnings(*config, 1.50).contains("Serial Expansion"));
    EXPECT_EQ(Warnings(*config, 1.79), QString());
}

// Inverted mappings are an error and not just a warning: the check throws at 1.83 and passes at
// 1.84, the first version allowed.
TEST_F(GatewayFirmwareChecks, InvertedBlockMappingsAreRefusedBelow184)
{
    TGatewayConfig* config = GatewayWithBlockMapping(ptModbusSlave, true, false);
    ASSERT_NE(config, nullptr);
    // Caught by hand because the text is checked too. If nothing is thrown, FAIL ends the test
    // there.
    try {
        config->CheckFirmwareFeatures(1.83);
        FAIL() << "no refusal";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("This configuration contains 1 inverted block mapping(s)\n\r"))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("This feature is available in firmware versions from 1.84"));
    }
    EXPECT_NO_THROW(config->CheckFirmwareFeatures(1.84));
}

TEST_F(GatewayFirmwareChecks, NonAcknowledgedMappingsToReceiveOnlyUnitsAreNotCounted)
{
    TGatewayConfig* config = GatewayWithBlockMapping(ptModbusSlave, false, true);
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(Warnings(*config, 1.78).contains("Mappings will be programmed as Acknowledged mappings"));
    // The serial images never warn about serial expansion.
    config->SetHeaderWord(1, config->HeaderWord(1) | TGatewayConfig::SerialExpansionBit);
    // 1.2 is far below the 1.50 at which a fieldbus image stops warning, and the bit is set, so
    // the silence comes from the kind of image.
    EXPECT_FALSE(Warnings(*config, 1.2).contains("Serial Expansion"));
}

// The addresses follow from the sizes: the header's 12 bytes at 0x4000 put the first entry at
// 0x400C, and with 4 bytes per entry the third is at 0x4014. The sensitivities start anew at
// 0x5EC8, with their first entry 12 bytes on at 0x5ED4.
TEST_F(SerialGatewayImages, TheRecordsGoHeaderFirstThenEntriesThenSensitivities)
{
    TGatewayConfig* config = MakeGateway(ptComli, QStringLiteral("240-G"), 41);
    ASSERT_NE(config, nullptr);
    ASSERT_NE(config->GetSensConfig(), nullptr) << "a 240-G's image owns the sensitivities";
    for (int i = 0; i < 3; ++i)
        config->SetEntryWord(config->AppendEntry(), 0, static_cast<quint16>(i + 1));
    TSensConfig& sens = *config->GetSensConfig();
    sens.SetEntryWord(sens.AppendEntry(), 0, 100);

    QStringList records;
    config->BuildModuleSRecords(records);
    ASSERT_EQ(records.size(), 1 + 3 + 1 + 1);
    // In an S1 record two characters of type and two of length come first, so the four address
    // digits start at position 4.
    const auto address = [](const QString& record) { return record.mid(4, 4).toUInt(nullptr, 16); };
    EXPECT_EQ(address(records[0]), 0x4000u);
    EXPECT_EQ(address(records[1]), 0x400Cu);
    EXPECT_EQ(address(records[3]), 0x4014u);
    EXPECT_EQ(address(records[4]), 0x5EC8u);
    EXPECT_EQ(address(records[5]), 0x5ED4u);
    EXPECT_EQ(SRecordsRejectedBySrecInfo(records, Path(QString())), QString());
}

// Every image type filled to its limit stays below the sensitivity image.
TEST_F(SerialGatewayImages, EveryFullImageEndsBelowTheSensitivityArea)
{
    TGatewayConfig* config = MakeGateway(ptComli);
    ASSERT_NE(config, nullptr);
    TMaps240c* maps = config->GetMaps();
    for (int type = 0; type < ProtocolTypeCount; ++type) {
        maps->ChangeGatewayConfig(type);
        TGatewayConfig* image = GatewayOf(&maps->GetUnit());
        ASSERT_NE(image, nullptr);
        // An image type whose maximum is 0 gets no entries here and skips the limit check below.
        while (image->GetCount() < image->GetMaxCount())
            image->AppendEntry();
        if (image->GetMaxCount() > 0) {
            TestPrompt().Clear();
            // With the image full, the call returns false and gives the message, and the count in
            // it must be this type's own maximum.
            EXPECT_FALSE(image->CheckEntryLimit(true)) << "type " << type;
            EXPECT_TRUE(TestPrompt().Texts().join('\n').contains(
                QStringLiteral("No more than %1 mappings allowed").arg(image->GetMaxCount())))
                << "type " << type;
        }
        QStringList records;
        image->BuildSRecordList(records);
        const QString& last = records.last();
        // The length byte counts two address bytes, the data and one checksum byte, so 3 is taken
        // off. A 12-byte header at 0x4000 has length 15 and ends at 0x4000 + 15 - 3 = 0x400C.
        const int end = int(last.mid(4, 4).toUInt(nullptr, 16)) + int(last.mid(2, 2).toUInt(nullptr, 16)) - 3;
        // end is the address after the last byte, so being equal to 0x5EC8 is still allowed. From
        // 0x4000 that leaves 7880 bytes for header and entries.
        EXPECT_LE(end, 0x5EC8) << "type " << type << ": " << image->GetCount() << " entries";
        image->DeleteAllEntries();
    }
}

} // namespace
} // namespace tarvix::test
