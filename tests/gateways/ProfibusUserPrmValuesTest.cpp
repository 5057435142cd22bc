// User parameter values: read, written within their range, shown as numbers
// or PrmText texts, edited in place, and the raw bytes in hex rows.
#include "ProfibusTestSupport.h"

#include "foundation/text/TextConversions.h"
#include "gateways/profibus/GSDScanner.h"

#include <gtest/gtest.h>

using namespace tarvix::test;

namespace {

// Checks how a user parameter value travels between its definition, the bytes behind IUserPrmBytes
// and the rows of a parameter list. The first tests use a definition parsed from text and this
// in-memory store, which reads 0 and drops writes outside its array, so a slot that ends early can
// be played through. The fixture tests take the other end: ShowPrmData fills the lists from a
// slave or a module, EndEdit changes a copied row, and the result is read back from the slave,
// whose record holds the modules' bytes behind its own.
class TBytes : public IUserPrmBytes
{
public:
    explicit TBytes(QByteArray bytes) : Bytes(std::move(bytes)) {}
    quint8 GetPrmByte(int n) const override { return n >= 0 && n < Bytes.size() ? quint8(Bytes[n]) : 0; }
    void SetPrmByte(int n, quint8 value) override
    {
        if (n >= 0 && n < Bytes.size())
            Bytes[n] = static_cast<char>(value);
    }
    QByteArray Bytes;
};

// The line is upper-cased before parsing and no text reference is parsed, so values of this
// definition show as plain numbers.
std::unique_ptr<TExtUserPrmData> Definition(const char* line)
{
    auto definition = std::make_unique<TExtUserPrmData>();
    const std::string upper = GSDUpper(line);
    definition->ParseLine(upper, {});
    return definition;
}

// Comparing the whole array after the write also catches a changed neighbour. Bit(5) on 0x0F gives
// 0x0F | 0x20 = 0x2F, and BitArea(4-7) puts 3 into the high half: 0x30 | 0x0F = 0x3F.
TEST(ProfibusUserPrmValues, ValuesAreBigEndianAndLimitedToTheirRange)
{
    struct TCase
    {
        const char* Line;
        QByteArray Before;
        int Offset;
        // 64 bits hold the negative numbers as well as 0x89ABCDEF, which is past the signed 32-bit
        // range.
        qint64 Written;
        qint64 Stored; // the value after limiting
        // Negative values are two's complement, high byte first: -300 is limited to -100, which is
        // 0xFF9C and stored as FF 9C.
        QByteArray After;
    } cases[] = {
        {"Unsigned16 0 0-65535", QByteArray(6, '\0'), 3, 0x1234, 0x1234, Bytes({0, 0, 0, 0x12, 0x34, 0})},
        {"Signed8 0 -128-127", Bytes({0}), 0, -2, -2, Bytes({0xFE})},
        {"Bit(5) 0 0-1", Bytes({0x0F}), 0, 1, 1, Bytes({0x2F})},
        {"Bit(5) 0 0-1", Bytes({0xFF}), 0, 0, 0, Bytes({0xDF})},
        {"BitArea(4-7) 0 0-15", Bytes({0x0F}), 0, 3, 3, Bytes({0x3F})},
        {"Unsigned8 0 0-255", Bytes({7}), 0, 300, 255, Bytes({0xFF})},
        {"Unsigned8 0 0-255", Bytes({7}), 0, -5, 0, Bytes({0})},
        {"Signed16 0 -100-100", Bytes({0, 0}), 0, -300, -100, Bytes({0xFF, 0x9C})},
        {"Signed32 0 -10-10", Bytes({0, 0, 0, 0}), 0, -2, -2, Bytes({0xFF, 0xFF, 0xFF, 0xFE})},
        {"Unsigned32 0 0-4294967295", Bytes({0, 0, 0, 0}), 0, 0x89ABCDEF, 0x89ABCDEF, Bytes({0x89, 0xAB, 0xCD, 0xEF})},
        {"Unsigned8 2 1,2,4", Bytes({0}), 0, 9, 4, Bytes({4})},
        // A slot whose bytes end early: the missing ones read 0 and are not
        // written.
        {"Unsigned16 0 0-65535", Bytes({0x12}), 0, 0xABCD, 0xABCD, Bytes({0xAB})},
    };
    for (const TCase& c : cases) {
        const auto definition = Definition(c.Line);
        TBytes bytes(c.Before);
        EXPECT_EQ(definition->WriteValue(bytes, c.Offset, c.Written), c.Stored) << c.Line;
        EXPECT_EQ(bytes.Bytes, c.After) << c.Line;
        // Reading back makes sense only where the whole value fits. In the case that ends early
        // just AB is stored, so a read would give 0xAB00 and not the returned 0xABCD.
        if (c.After.size() >= c.Offset + definition->Size) {
            EXPECT_EQ(definition->ReadValue(bytes, c.Offset), c.Stored) << c.Line;
        }
    }
    const auto word = Definition("Unsigned16 0 0-65535");
    EXPECT_EQ(word->ReadValue(TBytes(Bytes({0x12})), 0), 0x1200) << "a missing byte reads 0";
}

// The table names 0, 1 and 7 while the range is 0-5, so the lookups take three ways: 1 has a text,
// 3 is in the range without one, and 7 is outside the range although the table names it.
TEST(ProfibusUserPrmValues, TextsOfValues)
{
    const auto file = ReadGSD(SlaveText("PrmText=1\nText(0)=\"off\"\nText(1)=\"on\"\nText(7)=\"seven\"\nEndPrmText\n"
                                        "ExtUserPrmData=1 \"Mode\"\nUnsigned8 0 0-5\nPrm_Text_Ref=1\n"
                                        "EndExtUserPrmData\n"));
    // A reference into the file's list, so file has to live as long as mode is used.
    const TExtUserPrmData& mode = file->ExtUserPrmData.Items(0);
    EXPECT_EQ(mode.ValueText(1), QStringLiteral("on"));
    EXPECT_EQ(mode.ValueText(3), QStringLiteral("GSD ERROR"));
    EXPECT_EQ(mode.ValueText(7), QStringLiteral("7")) << "above the maximum: the number";
    EXPECT_EQ(mode.ValueIndex(1), 1);
    EXPECT_EQ(mode.ValueIndex(3), -1);
    EXPECT_EQ(Definition("Unsigned8 0 0-5")->ValueText(3), QStringLiteral("3"));
}

// No definitions are passed, so the hex list alone matters. The count decides the rows, not the 17
// bytes in the array: 17 gives 8 + 8 + 1, and a caption ends at the last byte really shown.
TEST(ProfibusUserPrmValues, HexRowsShowEightBytesEach)
{
    struct TCase
    {
        int Count;
        QStringList Captions;
        int LastRowBytes;
    } cases[] = {
        {16, {"User_Prm_Data 0 - 7", "User_Prm_Data 8 - 15"}, 8},
        {17, {"User_Prm_Data 0 - 7", "User_Prm_Data 8 - 15", "User_Prm_Data 16 - 16"}, 1},
        {3, {"User_Prm_Data 0 - 2"}, 3},
        {0, {}, 0},
    };
    TBytes bytes(Bytes({0x0A, 0xB1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xFF}));
    for (const TCase& c : cases) {
        TFakeProfibusList parameters;
        TFakeProfibusList hex;
        ShowPrmData(parameters, hex, {}, TExtUserPrmDataList(), bytes, c.Count);
        QStringList captions;
        for (const auto& row : hex.Rows)
            captions << row.Caption;
        EXPECT_EQ(captions, c.Captions) << c.Count;
        // A count of 0 makes no row, and back() on an empty container is undefined; LastRowBytes
        // is not compared then.
        if (!hex.Rows.empty()) {
            EXPECT_EQ(hex.Rows.back().Texts.size(), c.LastRowBytes) << c.Count;
        }
    }
    TFakeProfibusList parameters;
    TFakeProfibusList hex;
    ShowPrmData(parameters, hex, {}, TExtUserPrmDataList(), bytes, 17);
    EXPECT_EQ(hex.Row(0).Texts.mid(0, 2), QStringList({"0A", "B1"}));
    EXPECT_EQ(hex.Row(2).Texts, QStringList({"FF"}));
}

// Holds a database with one slave and the two lists that ShowPrmData fills. Slave is a plain
// pointer got from Database and is not deleted here; a derived fixture may turn it to another
// slave.
class ProfibusParameterRows : public TProfibusTest
{
protected:
    ProfibusParameterRows() : Database(Open())
    {
        Slave = Database->GetSlave(Database->AddSlave(-1, File(TestModularIdent)));
    }
    // The value texts of the rows.
    static QStringList Values(const TFakeProfibusList& list)
    {
        QStringList values;
        // A parameter row's texts are its name and its value, so joining them gives "Word=4660".
        for (const auto& row : list.Rows)
            values << row.Texts.join(QLatin1Char('='));
        return values;
    }

    std::unique_ptr<TProfibusDatabase> Database;
    TProfibusDatabaseEntry* Slave = nullptr;
    TFakeProfibusList Parameters;
    TFakeProfibusList Hex;
};

// The bytes explain the rows: 12 34 is 0x1234 = 4660, FE is -2 as a signed byte, and the last 01
// is the value shown as "on".
TEST_F(ProfibusParameterRows, TheSlavesRowsAndTheirInPlaceEditing)
{
    Slave->ShowPrmData(Parameters, Hex);
    EXPECT_EQ(Values(Parameters), QStringList({"Word=4660", "Flag=1", "Signed=-2", "Mode=on"}));
    ASSERT_EQ(Hex.RowCount(), 1);
    EXPECT_EQ(Hex.Row(0).Texts, QStringList({"11", "22", "33", "12", "34", "2F", "FE", "01"}));

    // This is the test's own copy of the row, yet ending an edit on it reaches the slave: byte 7
    // changes along with the copy's value.
    TPrmValueRow mode = Parameters.Data<TPrmValueRow>(3);
    const TPrmValueEditor list = BeginEdit(mode);
    EXPECT_TRUE(list.IsList);
    EXPECT_EQ(list.Items, QStringList({"off", "on", "auto"}));
    EXPECT_EQ(list.Selected, 1);
    // Cleared here so that the check after the edit shows that EndEdit itself marks the database.
    Database->SetModified(false);
    // A list edit ends with the index of the chosen item and no text; a text edit passes -1 and
    // the typed text.
    EndEdit(mode, 2, QString());
    EXPECT_EQ(mode.ValueText(), QStringLiteral("auto"));
    EXPECT_EQ(Slave->GetUserPrmByte(7), 2);
    EXPECT_TRUE(Database->IsModified());

    TPrmValueRow word = Parameters.Data<TPrmValueRow>(0);
    const TPrmValueEditor text = BeginEdit(word);
    EXPECT_FALSE(text.IsList);
    EXPECT_EQ(text.Text, QStringLiteral("4660"));
    EndEdit(word, -1, QStringLiteral(" 70000 "));
    EXPECT_EQ(word.Value, 65535) << "limited to the range";
    EXPECT_EQ(Slave->GetUserPrmByte(3), 0xFF);
    EXPECT_EQ(Slave->GetUserPrmByte(4), 0xFF);
    EXPECT_THROW(EndEdit(word, -1, QStringLiteral("abc")), EConvertError);
    EXPECT_EQ(Slave->GetUserPrmByte(3), 0xFF) << "nothing written";

    // Filling the same lists again must replace the old rows: the exact comparison would fail if
    // they were added to.
    Slave->ShowPrmData(Parameters, Hex);
    EXPECT_EQ(Values(Parameters), QStringList({"Word=65535", "Flag=1", "Signed=-2", "Mode=auto"}));
}

// In2 takes slot 0, so Param is slot 1. A module counts its bytes from 0, in the caption too,
// while the record has them behind the slave's: module byte 1 is record byte 8 + 1 = 9.
TEST_F(ProfibusParameterRows, AModulesRowsWriteIntoItsSlotAndTheRecord)
{
    Slave->Slots().AddModule(TestModule(QStringLiteral("In2")));
    Slave->Slots().AddModule(TestModule(QStringLiteral("Param")));
    TModule& slot = Slave->Slots().Slot(1);
    slot.ShowPrmData(Parameters, Hex);
    EXPECT_EQ(Values(Parameters), QStringList({"Mode=on"}));
    ASSERT_EQ(Hex.RowCount(), 1);
    EXPECT_EQ(Hex.Row(0).Caption, QStringLiteral("User_Prm_Data 0 - 2"));
    EXPECT_EQ(Hex.Row(0).Texts, QStringList({"01", "01", "03"}));

    TPrmValueRow mode = Parameters.Data<TPrmValueRow>(0);
    EndEdit(mode, 0, QString());
    EXPECT_EQ(slot.PrmBytes(), Bytes({1, 0, 3}));
    EXPECT_EQ(Slave->GetUserPrmByte(8 + 1), 0) << "the module's bytes follow the slave's eight";
}

// A slave whose parameters are numbered 1, 129 and 385.
class ProfibusHighReferenceRows : public ProfibusParameterRows
{
protected:
    // The base constructor has already added its own slave, so this is a second one in the same
    // database. The file must be in the library before File(0x7A01) asks for it.
    ProfibusHighReferenceRows()
    {
        // The library was made with the database: the file joins it as an
        // installed file does.
        GSD.Library().AddFile(std::make_shared<TGSDFile>(GSDFixture(QStringLiteral("high_reference_numbers.gsd"))));
        Slave = Database->GetSlave(Database->AddSlave(-1, File(0x7A01)));
    }
};

// The numbers collide when cut short: 385 - 256 = 129 and 129 - 128 = 1. A reference kept in eight
// or seven bits would pick another parameter's definition.
TEST_F(ProfibusHighReferenceRows, EachReferenceShowsAndWritesItsOwnParameter)
{
    Slave->ShowPrmData(Parameters, Hex);
    EXPECT_EQ(Values(Parameters),
              QStringList({"Parameter 1=17", "Parameter 129=On (129)", "Parameter 385=Running (385)"}));
    ASSERT_EQ(Hex.RowCount(), 1);
    EXPECT_EQ(Hex.Row(0).Texts, QStringList({"11", "01", "48", "02"}));

    // The word takes any value of 0-0xffff.
    TPrmValueRow word = Parameters.Data<TPrmValueRow>(2);
    // 1000 is 0x03E8, hence 03 in byte 2 and E8 in byte 3. The number is accepted although the row
    // showed a text before.
    EndEdit(word, -1, QStringLiteral("1000"));
    EXPECT_EQ(word.Value, 1000);
    EXPECT_EQ(Slave->GetUserPrmByte(2), 0x03);
    EXPECT_EQ(Slave->GetUserPrmByte(3), 0xE8);

    // The module lists the same parameters in reverse order and has its own bytes: its word still
    // starts as 48 02 after the slave's was set to 1000.
    Slave->Slots().AddModule(Module(*File(0x7A01), QStringLiteral("Parameters")));
    TModule& slot = Slave->Slots().Slot(0);
    slot.ShowPrmData(Parameters, Hex);
    EXPECT_EQ(Values(Parameters),
              QStringList({"Parameter 385=Running (385)", "Parameter 129=On (129)", "Parameter 1=17"}));
    EXPECT_EQ(slot.PrmBytes(), Bytes({0x48, 0x02, 0x01, 0x11}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Slave->GetUserPrmByte(4 + i), static_cast<quint8>(slot.PrmBytes()[i])) << i;
}

// Drives each shown parameter through other values and back. Comparing the slave's bytes with the
// copy taken before shows that no write left a trace in bits beside its own.
TEST_F(ProfibusParameterRows, TheRealFilesParametersAreDecodedAndEncodedBackToTheSameBytes)
{
    struct TCase
    {
        quint16 Ident;
        QStringList Values;
        int HexRows;
    } cases[] = {
        {0x80A7,
         {"Diagnose frame for=Segment DP2,DP3,DP1,PG", "Topology detection DP2=ON", "Topology detection DP3=ON",
          "TDP_Monitoring=OFF", "TDX_Monitoring=OFF"},
         2},
        {0x4224, {"dummy feature 1=disabled", "dummy feature 2=disabled"}, 1},
        {0x0536, {}, 2},
    };
    for (const TCase& c : cases) {
        TProfibusDatabaseEntry& slave = *Database->GetSlave(Database->AddSlave(-1, File(c.Ident)));
        slave.ShowPrmData(Parameters, Hex);
        EXPECT_EQ(Values(Parameters), c.Values) << c.Ident;
        EXPECT_EQ(Hex.RowCount(), c.HexRows) << c.Ident;
        const QByteArray before = SlaveBytes(slave);
        for (int row = 0; row < Parameters.RowCount(); ++row) {
            TPrmValueRow parameter = Parameters.Data<TPrmValueRow>(row);
            const qint64 value = parameter.Value;
            // Every value of the range (or of the table) and back.
            const TExtUserPrmData& definition = *parameter.Definition;
            // The cap keeps wide ranges short: with a value of 0 and a range of 0-65535 the last
            // number written is 299.
            for (qint64 other = definition.Minimum; other <= definition.Maximum && other < value + 300; ++other)
                parameter.WriteValue(other);
            parameter.WriteValue(value);
            EXPECT_EQ(SlaveBytes(slave), before) << c.Ident << " " << definition.Name.toStdString();
        }
    }
}

} // namespace
