// The N8 units: their configuration file written and read, the version
// words, the unit type settings, broadcast groups, new-unit and reset
// values, and the questions before a configuration is loaded.
#include "N8UnitTestSupport.h"

#include "foundation/text/FixedFormats.h"
#include "foundation/text/StringDef.h"
#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/io/IOsN8.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/ports/ModbusTCP.h"
#include "n8model/units/XMLConfig.h"

#include <QFileInfo>

namespace {

using namespace tarvix::test;

// The day and hour have one digit and the time is past noon, so the stamp expected below shows
// that neither is padded and that the 12-hour clock is used: 13:05:07 becomes 1:05:07 PM.
const QDateTime UnitMoment(QDate(2024, 3, 5), QTime(13, 5, 7));

// A word is major * 256 + minor, and -1 stands for no default. The default counts only when both
// texts are empty; one missing or unreadable part makes the version invalid even with a default.
// Only the low byte of the minor is kept: 300 is 256 + 44, so 2 and 300 give 2 * 256 + 44 =
// 0x022C. Spaces around a number are ignored.
TEST(N8Versions, VersionTextsToWord)
{
    const struct
    {
        const char* Major;
        const char* Minor;
        qint32 Default;
        bool Valid;
        qint32 Word;
    } cases[] = {
        {"", "", -1, false, 0},      {"", "", 256, true, 256},       {"1", "1", -1, true, 257},
        {"1", "", 256, false, 0},    {"2", "300", -1, true, 0x022C}, {"x", "1", 256, false, 0},
        {" 1 ", "0", -1, true, 256},
    };
    for (const auto& c : cases) {
        qint32 word = 0;
        EXPECT_EQ(VersionTextToWord(c.Major, c.Minor, word, c.Default), c.Valid) << c.Major << "/" << c.Minor;
        // The word is compared only for valid cases, so nothing is promised about it after a
        // failure.
        if (c.Valid) {
            EXPECT_EQ(word, c.Word) << c.Major << "/" << c.Minor;
        }
    }
}

// The default word is used for a document that states no version; -1 leaves such a version
// invalid.
TN8DeviceInfoRec InfoOf(const QByteArray& xml, qint32 defaultWord)
{
    TXMLConfig document;
    document.LoadFromBytes(xml);
    TN8DeviceInfoRec record;
    document.ReadDeviceInfo(nullptr, record, defaultWord);
    return record;
}

TEST(N8Versions, TheDeviceInformationReader)
{
    const QByteArray identification = R"(<group name="identification"><item name="DeviceName"><val>Pump 1</val></item>
        <item name="ProductName"><val>N8</val></item></group>)";
    TN8DeviceInfoRec record = InfoOf("<group name=\"N8Config\">" + identification + "</group>", -1);
    EXPECT_EQ(record.DeviceName, "Pump 1");
    // This N8 document holds no addresses, so the reader fills in its defaults for both. They are
    // not values taken from the document.
    EXPECT_EQ(record.SystemAddress, "1001");
    EXPECT_EQ(record.UnitAddress, "51");
    EXPECT_FALSE(record.VersionValid);
    // The same document with a default of 256 counts as version 1.0.
    record = InfoOf("<group name=\"N8Config\">" + identification + "</group>", 256);
    EXPECT_TRUE(record.VersionValid);
    EXPECT_EQ(record.VersionWord, 256);

    // The system address and IP address come from the er0 group here, and the version from the
    // document itself: 1 * 256 + 1 = 257.
    record = InfoOf("<group name=\"N8Config\">" + identification +
                        R"(<group name="networking"><group name="er0"><item name="SystemAddress"><val>12</val></item>
                           <item name="IP_Address"><val>10.0.0.9</val></item></group></group>
                           <group name="Configuration"><item name="Version_major"><val>1</val></item>
                           <item name="Version_minor"><val>1</val></item><item name="Type"><val>N8</val></item></group>
                           </group>)",
                    -1);
    EXPECT_EQ(record.SystemAddress, "12");
    EXPECT_EQ(record.IPAddress, "10.0.0.9");
    EXPECT_EQ(record.ConfigType, "N8");
    EXPECT_EQ(record.VersionWord, 257);

    // Another product without er0 leaves both addresses empty; another root
    // gives the empty record.
    record = InfoOf(R"(<group name="N8Config"><group name="identification"><item name="ProductName"><val>N8M</val>
        </item></group></group>)",
                    -1);
    EXPECT_TRUE(record.SystemAddress.isEmpty());
    EXPECT_TRUE(record.UnitAddress.isEmpty());
    record = InfoOf("<group name=\"Other\">" + identification + "</group>", 256);
    EXPECT_TRUE(record.DeviceName.isEmpty());
    EXPECT_FALSE(record.VersionValid);
}

// Written documents are stamped from the clock, so the fixture holds it at one moment for every
// test that compares documents or stamps.
class TN8UnitTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        TN8ProjectTest::SetUp();
        FClock.emplace(N8ClockSeam(), [] { return UnitMoment; });
    }
    void TearDown() override
    {
        // The clock is put back before the base fixture is taken down, in the reverse order of the
        // set-up.
        FClock.reset();
        TN8ProjectTest::TearDown();
    }

private:
    std::optional<TScopedInstall<std::function<QDateTime()>>> FClock;
};

// A new unit and a reset unit are different states. The version is 0.0 in the new one and -1 in
// both parts after a reset, and the reset also gives up the address 12 for the default 51.
TEST_F(TN8UnitTest, NewUnitValuesAndReset)
{
    TUnitN8* unit = AddN8(12);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetUsername(), "vosk");
    EXPECT_EQ(unit->GetPassword(), "vosk");
    EXPECT_EQ(unit->GetOwnSystemAddress(), 95);
    EXPECT_EQ(unit->GetAckTxCount(), 3);
    EXPECT_EQ(unit->GetNoAckTxCount(), 3);
    EXPECT_EQ(TUnitBase::GetBroadcastFieldValue(unit), 0);
    EXPECT_EQ(unit->GetConfigVerMajor(), 0);
    EXPECT_EQ(unit->GetConfigVerMinor(), 0);
    EXPECT_EQ(unit->GetAddressText(), "12");
    EXPECT_EQ(unit->GetIOs()->GetCount(), TIOsN8::PointCount);

    unit->ResetToDefaults(false, nullptr);
    EXPECT_EQ(unit->GetUnitName(), "Device");
    EXPECT_EQ(unit->GetConfigVerMajor(), -1);
    EXPECT_EQ(unit->GetConfigVerMinor(), -1);
    EXPECT_EQ(unit->GetUnitAddressValue(), 51);
    EXPECT_EQ(unit->GetAddressText(), "51");

    TUnitN8M* mesh = AddN8M(14);
    ASSERT_NE(mesh, nullptr);
    mesh->ResetToDefaults(false, nullptr);
    // Unlike the N8, the N8M keeps its address through a reset.
    EXPECT_EQ(mesh->GetAddressText(), "14");
}

// A reset unit takes up to 90 seconds to come back; its page counts them.
TEST_F(TN8UnitTest, AResetUnitCountsDownNinetySeconds)
{
    // The casts give both entries the same pointer type, which the list in braces needs to work
    // out its element type.
    for (TUnitN8Base* unit : {static_cast<TUnitN8Base*>(AddN8(12)), static_cast<TUnitN8Base*>(AddN8M(14))}) {
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetExpiryPeriod(), 90) << unit->GetTypeName().toStdString();
        EXPECT_FALSE(unit->GetExpiryEnd().isValid()) << "no countdown before a reset";
        unit->RestartExpiryTimer();
        // The end is measured against the timer's own start and not against the current time, so
        // the check does not depend on how long the test takes.
        EXPECT_EQ(unit->GetExpiryStart().secsTo(unit->GetExpiryEnd()), 90) << unit->GetTypeName().toStdString();
    }
}

TEST_F(TN8UnitTest, TheLoginDefaultsComeFromTheSettings)
{
    // The login keys stand in a section of their own, added after the unit type settings that a
    // unit needs to be made. The unit is created after the settings are in place because it reads
    // them then.
    TScopedSettings settings(N8Settings() + "[N8]\nLoginName=field\nLoginPassword=s3cret\n");
    std::unique_ptr<TUnitN8> unit = TUnitBase::CreateWithOwner<TUnitN8>(nullptr);
    EXPECT_EQ(unit->GetUsername(), "field");
    EXPECT_EQ(unit->GetPassword(), "s3cret");
}

TEST_F(TN8UnitTest, TheShippedSettingsGiveTheDefaults)
{
    // These are the settings of the application itself and not a text made for the test, so a
    // change to that file can make this test fail.
    TScopedSettings settings(ReadFileBytes(FixturePath(QStringLiteral("../../app/Tarvix.cpf"))));
    for (const char* model : {"N8", "N8M"}) {
        std::unique_ptr<TUnitBase> made = CreateUnitOfModel(QString::fromLatin1(model), nullptr);
        auto* unit = dynamic_cast<TUnitN8Base*>(made.get());
        ASSERT_NE(unit, nullptr) << model;
        EXPECT_EQ(unit->GetUsername(), "vosk");
        EXPECT_EQ(unit->GetPassword(), "vosk");
        EXPECT_EQ(unit->GetConfigVersionValues(), QList<qint32>{257});
        EXPECT_EQ(unit->GetConfigVersionDefaultIndex(), 0);
        // The model code is the model name with UNIT added, so N8 gives N8UNIT, the name of the
        // settings section.
        EXPECT_EQ(unit->GetModelCode(), QString::fromLatin1(model) + "UNIT");
    }
}

TEST_F(TN8UnitTest, GoldenSkeletons)
{
    // The system address is part of the written document, so it is set before the first save to
    // match the golden files.
    Project->SetSystemAddress(12);
    TUnitN8* unit = AddN8(12);
    unit->SetUnitName("Pump Station");
    ExpectGolden(SavedDocument(*unit), "n8model/SkeletonN8.xml");
    TUnitN8M* mesh = AddN8M(14);
    mesh->SetUnitName("Mesh Node");
    ExpectGolden(SavedDocument(*mesh), "n8model/SkeletonN8M.xml");
    // The save above is what gave the unit its stamp; the next line spells out the same text to
    // pin the format as well.
    EXPECT_EQ(unit->GetConfigVersionStamp(), DateTimeToText(UnitMoment, GetDateFormatSettings()));
    EXPECT_EQ(unit->GetConfigVersionStamp(), "5-Mar-2024 1:05:07 PM");
}

TEST_F(TN8UnitTest, AWriteKeepsWhatTheModelDoesNotKnowAndTheLocale)
{
    TUnitN8* unit = AddN8(12);
    // This plays the file already on the unit. It holds a group and an item the model does not
    // write, and a name the model does, so the write has to merge and not replace.
    const QByteArray current = R"(<?xml version="1.0"?><group name="N8Config">
        <group name="webpage"><item name="MODEL_NAME"><val>N8-A</val></item></group>
        <group name="identification"><item name="Locale"><val>US</val></item>
        <item name="DeviceName"><val><![CDATA[Old]]></val></item></group></group>)";
    // The hopset written depends on the project's system address: 5 gives 1 and 6 gives 0. Each
    // pass writes into the same starting document, so nothing carries over from the first.
    for (const auto& [system, hop] : {std::pair{5, "1"}, std::pair{6, "0"}}) {
        Project->SetSystemAddress(system);
        TXMLConfig written;
        written.LoadFromBytes(WriteUnitDocument(*unit, N8V257, current));
        const TXMLNode root = written.DocumentElement();
        // The unknown group is still the first child, so the merge keeps the order as well as the
        // content.
        EXPECT_EQ(QString::fromUtf8(root.first_child().attribute("name").value()), "webpage");
        EXPECT_EQ(TXMLBase::GetNodeText(FindPath(root, {"group=identification", "item=Locale", "val"})), "US");
        // The old name was in a CDATA section, so the check accepts the new one in either form.
        EXPECT_EQ(TXMLBase::GetCDataOrText(FindPath(root, {"group=identification", "item=DeviceName", "val"})),
                  unit->GetUnitName());
        EXPECT_EQ(TXMLBase::GetNodeText(FindPath(root, {"group=Radio", "group=Transmit", "item=Hopset", "val"})), hop)
            << system;
        EXPECT_EQ(TXMLBase::GetNodeText(FindPath(root, {"group=KAVROProtocol", "item=SystemAddress", "val"})),
                  QString::number(system));
        EXPECT_EQ(written.Encoding(), "UTF-8");
    }
}

TEST_F(TN8UnitTest, ReadingNamesAndTheWrongKindOfFile)
{
    TUnitN8* unit = AddN8(12);
    // The document below has no stamp, so the old text has to be gone after the read and not left
    // standing beside the new values.
    unit->SetConfigVersionText("old stamp");
    TXMLConfig document;
    // A name made only of spaces counts as missing, and the unit takes the default name.
    document.LoadFromBytes(R"(<group name="N8Config"><group name="identification">
        <item name="DeviceName"><val>   </val></item></group></group>)");
    unit->ReadConfiguration(&document, document.DocumentElement(), true, N8V257);
    EXPECT_EQ(unit->GetUnitName(), "Device");
    EXPECT_TRUE(unit->GetConfigVersionStamp().isEmpty());

    TXMLConfig other;
    other.LoadFromBytes("<group name=\"Other\"/>");
    other.SetFileName("/tmp/other.conf");
    try {
        unit->ReadConfiguration(&other, other.DocumentElement(), true, N8V257);
        FAIL();
    } catch (const EUnitXMLConfigReadError& e) {
        EXPECT_EQ(e.Message(), "'/tmp/other.conf\r\n is not an N8 Configuration File");
    }
    // A missing document is refused with the same exception as a foreign one, so callers need a
    // single handler.
    EXPECT_THROW(unit->ReadConfiguration(nullptr, TXMLNode(), true, N8V257), EUnitXMLConfigReadError);
    // Writing merges into the content already in the buffer, so a document with another root is
    // refused there too.
    QByteArray bytes = "<group name=\"Other\"/>";
    EXPECT_THROW(unit->WriteUnitConfigurationToStream(nullptr, bytes, N8V257), EUnitXMLConfigReadError);
}

// The broken document has a new name that reads well and an address that does not. If values were
// applied while reading, the unit would be left with the new name and the rest of its old
// configuration.
TEST_F(TN8UnitTest, AFailedReadLeavesTheUnitAsItWas)
{
    TUnitN8* unit = AddN8(12);
    unit->SetUnitName("Before");
    unit->GetSensitivityBlocks()->AddBlock(40001, 2, 5);
    const QByteArray good = WriteUnitDocument(*unit, N8V257);
    // The same document with an unreadable number late in the file.
    QByteArray broken = good;
    // The original content of the item moves into a new item named X, so the document stays well
    // formed and the failure comes from a value, not from the XML.
    broken.replace("<item name=\"Location\">", "<item name=\"Location\"><val>x</val></item><item name=\"X\">");
    broken.replace("<val>Before</val>", "<val>After</val>");
    // The line break is removed so that the bad value can be put directly behind the opening tag,
    // ahead of the original value.
    broken.replace("<item name=\"IP_Address\">\n", "<item name=\"IP_Address\">");
    const qsizetype at = broken.indexOf("<item name=\"IP_Address\">");
    // Without this check a changed layout would leave the document readable and the test would
    // fail for a misleading reason.
    ASSERT_GT(at, 0);
    broken.insert(at + int(strlen("<item name=\"IP_Address\">")), "<val>not.an.address</val>");
    TXMLConfig document;
    document.LoadFromBytes(broken);
    EXPECT_ANY_THROW(unit->ReadConfiguration(&document, document.DocumentElement(), true, N8V257));
    EXPECT_EQ(unit->GetUnitName(), "Before");
    // The sensitivity block is still there, so the lists of the unit are kept too and not only its
    // plain values.
    EXPECT_EQ(unit->GetSensitivityBlocks()->GetCount(), 1);
}

TEST_F(TN8UnitTest, IntegersBelowTheirMinimumAreWrittenAsTheDefault)
{
    TUnitN8* unit = AddN8(12);
    // 0 is below the lowest unit address, so the document gets 51. The system address 120 is
    // within its range and is written unchanged.
    unit->SetAddressText("0");
    Project->SetSystemAddress(120);
    TXMLConfig written;
    written.LoadFromBytes(WriteUnitDocument(*unit, N8V257));
    const TXMLNode protocol = FindPath(written.DocumentElement(), {"group=KAVROProtocol"});
    EXPECT_EQ(TXMLBase::GetNodeText(FindPath(protocol, {"item=UnitAddress", "val"})), "51");
    EXPECT_EQ(TXMLBase::GetNodeText(FindPath(protocol, {"item=SystemAddress", "val"})), "120");
    EXPECT_EQ(TXMLBase::GetNodeText(FindPath(protocol, {"item=BroadcastAddress", "val"})), "0");
    // An empty reference was written as 0 above, whereas -1 is a reference with a meaning of its
    // own and is written as 95.
    unit->SetBroadcastAddressRef("-1");
    written.LoadFromBytes(WriteUnitDocument(*unit, N8V257));
    EXPECT_EQ(TXMLBase::GetNodeText(
                  FindPath(written.DocumentElement(), {"group=KAVROProtocol", "item=BroadcastAddress", "val"})),
              "95");
}

TEST_F(TN8UnitTest, SavedFilesAreForTheirOwnerOnly)
{
    TUnitN8* unit = AddN8(12);
    const QString path = Path("unit.conf");
    // The path is queued as the answer in case the save asks for a file name.
    TestPrompt().AnswerText(path);
    ASSERT_TRUE(unit->SaveUnitConfigurationFile(nullptr, path, N8V257));
    const QFileInfo info(path);
    ASSERT_TRUE(info.exists());
    // Masking leaves only the rights of group and others, and the result must be empty. The rights
    // of the owner are not compared.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(unit->LoadConfigurationFile(nullptr, path, false));
}

TEST_F(TN8UnitTest, QuestionsBeforeALoad)
{
    TUnitN8* unit = AddN8(12);
    unit->SetUnitName("Pump");
    Project->SetSystemAddress(7);
    TestPrompt().Clear();
    TN8DeviceInfoRec record;
    // Name, system address and unit address all match the unit and project, so the load may go
    // ahead without a question.
    record.DeviceName = "Pump";
    record.SystemAddress = "7";
    record.UnitAddress = "12";
    EXPECT_EQ(unit->ConfirmConfigurationLoad(record), mrOk);
    EXPECT_TRUE(TestPrompt().Records().empty());

    // A different system address is a warning the user can accept, and it shows the old and new
    // value side by side.
    record.SystemAddress = "9";
    TestPrompt().Answer(mrCancel);
    EXPECT_EQ(unit->ConfirmConfigurationLoad(record), mrCancel);
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_TRUE(TestPrompt().Records().back().Text.contains(FormatChangeLine("  System Address: ", "7", "9")));
    EXPECT_EQ(TestPrompt().Records().back().Type, TMsgDlgType::mtWarning);

    // A different unit address is refused, not asked about. The system address still differs too,
    // so the error takes precedence over the warning.
    record.UnitAddress = "13";
    EXPECT_EQ(unit->ConfirmConfigurationLoad(record), mrCancel);
    EXPECT_EQ(TestPrompt().Records().back().Type, TMsgDlgType::mtError);
    EXPECT_TRUE(TestPrompt().Records().back().Text.startsWith("The connected devices configuration may not be loaded"));

    // The fresh record has the right addresses but no name, which is enough to suspect a blank
    // configuration. OK still lets the load go on.
    record = TN8DeviceInfoRec();
    record.SystemAddress = "7";
    record.UnitAddress = "12";
    TestPrompt().Answer(mrOk);
    EXPECT_EQ(unit->ConfirmConfigurationLoad(record), mrOk);
    EXPECT_TRUE(TestPrompt().Records().back().Text.startsWith("The configuration being loaded may be blank"));
}

// Type, product and version are checked separately, and each of them alone is enough for a
// refusal.
TEST_F(TN8UnitTest, FilesOfAnotherProductAreRefused)
{
    TUnitN8* unit = AddN8(12);
    TN8DeviceInfoRec record;
    record.ConfigType = "N8";
    // The type is right and only the product name differs, so one matching field does not let the
    // file through.
    record.ProductName = "N8M";
    EXPECT_EQ(unit->CheckConfigurationFile(record), mrCancel);
    EXPECT_EQ(TestPrompt().Records().back().Text,
              "This configuration file is not for a 'N8' in this mode.\r\n\r\nAborting operation!");
    record.ProductName = "N8";
    // 258 is 1 * 256 + 2, shown as 1.2 in the message; the unit type knows 257.
    record.VersionWord = 258;
    EXPECT_EQ(unit->CheckConfigurationFile(record), mrCancel);
    EXPECT_TRUE(TestPrompt().Records().back().Text.startsWith("This configuration/format version (1.2)"));
    record.VersionWord = 257;
    EXPECT_EQ(unit->CheckConfigurationFile(record), mrOk);
    EXPECT_EQ(unit->CheckConnectedDevice(record), mrOk);
    // The product name is still N8 here, so the type alone makes the device check refuse.
    record.ConfigType = "N8M";
    EXPECT_EQ(unit->CheckConnectedDevice(record), mrCancel);
}

// The index is counted from 0 within the range of its kind: 3 - 1 = 2, 40002 - 40001 = 1, 46003 -
// 46001 = 2 and 48001 - 48001 = 0. The last two registers belong to no range that can be written,
// so no kind or index is expected for them.
TEST_F(TN8UnitTest, RegisterTargetsOfTheDiagnosticsWindow)
{
    TUnitN8* unit = AddN8(12);
    const struct
    {
        qint32 Register;
        bool Found;
        const char* Kind;
        int Index;
    } cases[] = {{3, true, "dot", 2},          {40002, true, "aot", 1}, {46003, true, "pot", 2},
                 {48001, true, "real_aot", 0}, {10001, false, "", 0},   {20000, false, "", 0}};
    for (const auto& c : cases) {
        QString kind;
        // Starts at -1, which is no valid index, so a call that reports success without setting it
        // is noticed.
        int index = -1;
        EXPECT_EQ(unit->GetIOWriteTarget(c.Register, kind, index), c.Found) << c.Register;
        if (c.Found) {
            EXPECT_EQ(kind, c.Kind);
            EXPECT_EQ(index, c.Index);
        }
    }
}

// The one mapping is disabled and has a name of 32 characters, which is too long. The version
// decides what is raised: under N8V257 the name is an error, while under N8V256 the user is first
// asked about the disabled mapping, and Cancel aborts.
TEST_F(TN8UnitTest, DisabledMappingsAndLongNamesBeforeAWrite)
{
    TUnitN8* unit = AddN8(12);
    TMappingEditorValues values;
    values.Destination = "#20";
    values.Enabled = false;
    values.Name = QString(32, QLatin1Char('n'));
    unit->GetMappings()->GetBlockWrite()->CreateFromEditor(nullptr, values);
    EXPECT_THROW(unit->CheckMappingsForVersion(N8V257), EMappingsNames);
    TestPrompt().Answer(mrCancel);
    EXPECT_THROW(unit->CheckMappingsForVersion(N8V256), EUserAbort);
    EXPECT_TRUE(TestPrompt().Records().back().Text.startsWith("Mappings that are marked as disabled"));
}

TEST_F(TN8UnitTest, ADocumentWithoutTheUnitAddressKeepsTheAddress)
{
    const QString document = R"(<group name="N8Config"><group name="identification">
        <item name="DeviceName"><val>Pump</val></item></group></group>)";
    TUnitN8* unit = AddN8(12);
    unit->ReadConfigurationText(nullptr, document, N8V257);
    EXPECT_EQ(unit->GetAddressText(), "12");
    // A unit without an address takes the default, and writes it where the
    // poll rows name their source too.
    std::unique_ptr<TUnitN8> blank = TUnitBase::CreateWithOwner<TUnitN8>(nullptr);
    // The same document is read into a unit that never had an address, so the difference lies in
    // the unit and not in the text.
    blank->ReadConfigurationText(nullptr, document, N8V257);
    EXPECT_EQ(blank->GetAddressText(), "51");
    // The number has to follow the text, as other parts of the unit use the value.
    EXPECT_EQ(blank->GetUnitAddressValue(), 51);
}

// The changes touch the name, a block, a port and an I/O point, so that a part which is not stored
// shows up in the comparison of the documents.
TEST_F(TN8UnitTest, AProjectSaveAndReopenKeepsTheUnit)
{
    TUnitN8* unit = AddN8(12);
    unit->SetUnitName("Pump");
    unit->GetSensitivityBlocks()->AddBlockWithNode(nullptr, 40001, 4, 2.5);
    unit->GetModbusTCP()->ChangeScanRate(nullptr, 250);
    unit->GetIOs()->FindByAddress(30001)->SetUserName("Level");
    unit->SaveToDatabase(true);
    // Taken as text before the project is closed, because the unit does not outlive the reopening
    // and has to be found again by name.
    const QByteArray before = WriteUnitDocument(*unit, N8V257);
    Reopen();
    auto* reopened = TUnitN8::AsUnitN8(ByName("Pump"));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetModbusTCP()->GetScanRate(), 250);
    // The whole document can be compared only because the clock stands still; otherwise the two
    // stamps could differ.
    EXPECT_EQ(WriteUnitDocument(*reopened, N8V257), before);
}

} // namespace
