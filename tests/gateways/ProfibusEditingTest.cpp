// What the Profibus editor and its dialogs decide without widgets.
#include "ProfibusGatewayTestSupport.h"

#include "foundation/core/Rescale.h"
#include "gateways/profibus/ProfibusEditing.h"
#include "gateways/profibus/ProfibusMasterConfig.h"

using namespace tarvix::test;

namespace {

// Exercises the conversions the dialogs rest on: list rows to stored codes and back, typed text to
// checked numbers, slave indexes to panel positions. These are free functions fed with literals or
// with a device file object whose fields are set by hand. The last test needs a real gateway: it
// edits the live database through the dialog's model and expects Cancel to undo the edit.
TEST(ProfibusEditing, TheBaudRateListLeavesOutCodesFiveAndTen)
{
    EXPECT_EQ(ProfibusBaudRateTexts().value(BaudRateRow(6)), QStringLiteral("1500 kBit/sec"));
    EXPECT_EQ(ProfibusBaudRateTexts().value(BaudRateRow(11)), QStringLiteral("45.45 kBit/sec"));
    EXPECT_EQ(BaudRateCode(ProfibusBaudRateTexts().indexOf(QStringLiteral("12000 kBit/sec"))), 9);
    for (const int code : {5, 10, 12, -1})
        EXPECT_EQ(BaudRateRow(code), -1) << code;
    // Going from row to code to row over the whole list shows that both directions skip the same
    // codes. Past the gap at 5 the two numbers differ, so code 6 sits in row 5.
    for (int row = 0; row < ProfibusBaudRateTexts().size(); ++row)
        EXPECT_EQ(BaudRateRow(BaudRateCode(row)), row);
    EXPECT_EQ(BaudRateCode(10), -1);
}

TEST(ProfibusEditing, AlarmRowsFollowTheFilesAlarmModes)
{
    TGSDFile file(QStringLiteral("x.gsd"), SlaveText());
    file.AlarmTypeModeSupp = true;
    file.AlarmSequenceModeCount = 8;
    EXPECT_EQ(AlarmCountRows(file),
              (QStringList{QStringLiteral("1 Alarm of each type"), QStringLiteral("2 Alarms in total"),
                           QStringLiteral("4 Alarms in total"), QStringLiteral("8 Alarms in total")}));
    // With the row for one alarm of each type present, row and mode are equal: mode 2 is row 2, "4
    // Alarms in total".
    EXPECT_EQ(AlarmModeRow(file, 2), 2);
    EXPECT_EQ(AlarmModeOfRow(file, 3), 3);
    file.AlarmTypeModeSupp = false;
    EXPECT_EQ(AlarmCountRows(file).size(), 3);
    // Without that row the list starts at mode 1, so rows lie one below modes in both directions.
    EXPECT_EQ(AlarmModeRow(file, 1), 0);
    EXPECT_EQ(AlarmModeOfRow(file, 0), 1);
}

TEST(ProfibusEditing, ManufacturerDataIsReadAsHexadecimalBytes)
{
    // A byte takes at most two digits, so 3F4 splits into 3F and 04. Blanks separate as commas do,
    // and of the sixteen values in the last case only the first fourteen are kept.
    const struct
    {
        const char* Text;
        QByteArray Bytes;
        const char* Shown;
    } cases[] = {
        {"1A,2,3F4", QByteArray::fromHex("1A023F04"), "1A, 02, 3F, 04, "},
        {"  ff 0 ", QByteArray::fromHex("FF00"), "FF, 00, "},
        {"", QByteArray(), ""},
        {"1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,10", QByteArray::fromHex("0102030405060708090A0B0C0D0E"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseManufacturerData(QString::fromLatin1(c.Text)), c.Bytes);
        if (c.Shown != nullptr) {
            EXPECT_EQ(ManufacturerDataText(c.Bytes), QString::fromLatin1(c.Shown));
        }
    }
}

TEST(ProfibusEditing, TypedNumbersMustFitTheirWidth)
{
    EXPECT_EQ(ParseHexPrmByte(QStringLiteral("fF")), 0xFF);
    // "100" is hexadecimal here, 256, the first value too large for a byte.
    for (const char* text : {"100", "", "G1", "-1"})
        EXPECT_THROW(ParseHexPrmByte(QString::fromLatin1(text)), EConvertError) << text;
    EXPECT_EQ(ParseBusParameter(QStringLiteral("255"), 8), 255u);
    EXPECT_THROW(ParseBusParameter(QStringLiteral("256"), 8), EConvertError);
    EXPECT_EQ(ParseBusParameter(QStringLiteral("65535"), 16), 65535u);
    EXPECT_THROW(ParseBusParameter(QStringLiteral("65536"), 16), EConvertError);
    EXPECT_EQ(ParseBusParameter(QStringLiteral("4294967295"), 32), 0xFFFFFFFFu);
    // This needs 33 bits. Narrowed to 32 before the range check, it would pass as 0.
    EXPECT_THROW(ParseBusParameter(QStringLiteral("4294967296"), 32), EConvertError);
    EXPECT_THROW(ParseBusParameter(QStringLiteral("x"), 16), EConvertError);
}

TEST(ProfibusEditing, FamiliesAbove12AreUnknown)
{
    TGSDFile file(QStringLiteral("x.gsd"), SlaveText());
    file.SlaveFamily = 14;
    EXPECT_EQ(SlaveFamilyNames()[CatalogueFamily(file)], QStringLiteral("Unknown"));
    file.SlaveFamily = 3;
    EXPECT_EQ(CatalogueFamily(file), 3);
}

TEST(ProfibusEditing, SlavePanelsAlternateBetweenTwoRows)
{
    // At the scale 1, with a catalogue of 100 pixels: slaves 0-3 in the
    // columns 0, 1, 1, 2; the odd ones 65 pixels lower and 42 further left.
    ASSERT_EQ(ScalePixels(100), 100);
    EXPECT_EQ(MasterPanelPosition(100), QPoint(110, 10));
    EXPECT_EQ(SlavePanelPosition(0, 100), QPoint(183, 75));
    // Besides the 83 pixels per column each slave adds 5 of its own: slave 1 lands at 229, slave 2
    // at 276, slave 3 at 322.
    EXPECT_EQ(SlavePanelPosition(1, 100), QPoint(183 + 83 + 5 - 42, 140));
    EXPECT_EQ(SlavePanelPosition(2, 100), QPoint(183 + 83 + 10, 75));
    EXPECT_EQ(SlavePanelPosition(3, 100), QPoint(183 + 2 * 83 + 15 - 42, 140));
}

using MasterPropertiesEdit = TProfibusGatewayTest;

// Cancel puts back the whole set the dialog opened with: the master record
// (the baud rate and its timing), the profile, the slaves' watchdog factors
// and the modified flags.
TEST_F(MasterPropertiesEdit, CancelRestoresTheWholeSetItOpenedWith)
{
    TProfibusMstrConfig& config = *MakeMaster();
    TProfibusDatabase& database = config.Database();
    database.SetBaudRate(6);
    database.AddSlave(-1, nullptr);
    database.CalcBusParameters();
    // The flags belong to the set being restored, so both are cleared before the dialog is built.
    // Otherwise Cancel would rightly bring back a modified state.
    database.SetModified(false);
    config.SetModified(false);
    const TWordArrayDynamic words = database.GetImageWords();
    TMasterPropertiesEdit edit(config);
    edit.ChooseBaudRate(BaudRateRow(9));
    EXPECT_EQ(database.GetBaudRate(), 9);
    EXPECT_TRUE(database.IsModified());
    // Without a real difference here the comparison after Cancel would prove nothing.
    ASSERT_NE(database.GetImageWords(), words) << "the slave's watchdog factors as well";
    edit.ChooseProfile(1);
    ASSERT_EQ(config.GetBusParameterProfile(), 1);
    edit.Cancel();
    EXPECT_EQ(database.GetBaudRate(), 6);
    EXPECT_EQ(database.GetMasterWord(ProfibusMaster::Tsl), 300);
    EXPECT_EQ(database.GetImageWords(), words);
    EXPECT_EQ(config.GetBusParameterProfile(), 0);
    EXPECT_FALSE(database.IsModified());
    EXPECT_FALSE(config.IsModified());
}

} // namespace
