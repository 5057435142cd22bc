// Whole unit configuration documents of an N8 and an N8M unit with
// something in every part: written, read into a new unit and written again,
// byte for byte.
#include "N8UnitTestSupport.h"

#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/blocks/UpdateFailures.h"
#include "n8model/core/ConfigRows.h"
#include "n8model/io/IOList.h"
#include "n8model/io/IOPoints.h"
#include "n8model/io/ThermoCouple.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/PollMappings.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/network/Networks.h"
#include "n8model/ports/ModbusTCP.h"
#include "n8model/ports/SerialPorts.h"

#include <QFile>

namespace {

using namespace tarvix::test;

// Used in place of the current time while a test runs, so that written documents can be compared
// byte for byte with stored ones.
const QDateTime FixedMoment(QDate(2024, 6, 1), QTime(8, 30, 0));

class TN8DocumentTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        TN8ProjectTest::SetUp();
        // Installed after the base class has set up and held in a member, so that it covers the
        // whole test body and not just SetUp.
        FClock.emplace(N8ClockSeam(), [] { return FixedMoment; });
        Project->SetSystemAddress(12);
    }
    void TearDown() override
    {
        // Ends the fixed clock before the base class takes the project down, the reverse of the
        // order in SetUp.
        FClock.reset();
        TN8ProjectTest::TearDown();
    }

    // What every N8 family unit has: names, I/O settings, blocks, ports,
    // interfaces and Modbus TCP.
    static void FillCommon(TUnitN8Base& unit)
    {
        // The ampersand and the angle brackets must be escaped in the file and come back
        // unchanged. The test of the late failure searches for this name in its escaped form.
        unit.SetUnitName(QStringLiteral("Station & <North>"));
        unit.FieldOf(QStringLiteral("Owner"))->SetValue(QStringLiteral("Water Board"));
        unit.FieldOf(QStringLiteral("Location"))->SetValue(QStringLiteral("Pump house 2"));
        TIOs* ios = unit.GetIOs();
        ios->FindByAddress(30001)->SetUserName(QStringLiteral("Level"));
        // A point of another class would be skipped without a message here; the comparison with
        // the golden file would then show the missing values.
        if (auto* input = dynamic_cast<TIOAin*>(ios->FindByAddress(30001))) {
            input->SetSetPointLow(1.5);
            input->SetSetPointHigh(8.25);
        }
        if (auto* output = dynamic_cast<TIODot*>(ios->FindByAddress(1))) {
            output->SetFailSafeState(true);
            output->SetFailSafeTime(30);
        }
        unit.GetSensitivityBlocks()->AddBlockWithNode(nullptr, 40100, 4, 2.5);
        unit.GetUpdateFailures()->AddFailure(nullptr, 40200, 8, 120, 1, 0, true, false);
        unit.GetRS232()->ChangeOperatingMode(nullptr, 1);
        unit.GetRS232()->ChangeBaudRate(nullptr, 4);
        unit.GetRS485()->GetExpansionSettings()->ChangeResponseWait(nullptr, 250);
        // This address must occur only once in the N8 document, because the test of the late
        // failure spoils exactly this value. The Modbus TCP mapping below therefore uses a
        // different one.
        unit.GetEthernet()->SetIPAddress(IP("10.20.0.5"));
        unit.GetModbusTCP()->ChangeClientEnabled(nullptr, true);
        unit.GetModbusTCP()->ChangeServerEnabled(nullptr, true);
        unit.GetModbusTCP()->GetMappings()->AddMapping(nullptr, 40300, 0, 1000, 502, IP("10.20.0.9"), 3, 40001, 4, true,
                                                       10);
    }
    // Written, read into a new unit of the class, written again: the new
    // file and the bytes sent to a unit.
    template <class T> void ExpectRoundTrip(T& unit, const QString& golden)
    {
        const QByteArray saved = SavedDocument(unit);
        ExpectGolden(saved, golden);
        // The rows written as text: the same bytes.
        EXPECT_EQ(QString::fromUtf8(SavedDocument(unit, true)), QString::fromUtf8(saved));
        // The copy has no owner and starts with none of the settings, so all that it writes in
        // agreement with the original must come from the text or from its defaults.
        std::unique_ptr<T> copy = TUnitBase::CreateWithOwner<T>(nullptr);
        copy->ReadConfigurationText(nullptr, QString::fromUtf8(saved), N8V257);
        EXPECT_EQ(QString::fromUtf8(SavedDocument(*copy)), QString::fromUtf8(saved));
        const QByteArray sent = WriteUnitDocument(unit, N8V257);
        std::unique_ptr<T> second = TUnitBase::CreateWithOwner<T>(nullptr);
        second->ReadConfigurationText(nullptr, QString::fromUtf8(sent), N8V257);
        EXPECT_EQ(QString::fromUtf8(WriteUnitDocument(*second, N8V257)), QString::fromUtf8(sent));
    }

private:
    // Optional because the clock is installed in SetUp and released in TearDown, not with the
    // fixture object itself.
    std::optional<TScopedInstall<std::function<QDateTime()>>> FClock;
};

TEST_F(TN8DocumentTest, ACompleteN8Document)
{
    TUnitN8* unit = AddN8(12);
    // The destination and the repeater must exist before the mappings, which refer to them by
    // their unit IDs.
    TUnitN8* other = AddN8(20);
    TUnitN8* repeater = AddN8(30);
    FillCommon(*unit);
    unit->GetThermocouple()->SetTypeAndPolarity(nullptr, 2, 1);

    // One set of values is changed step by step and used for every mapping below, so each mapping
    // also gets what the earlier steps left in it. Moving a line changes the golden file.
    TMappingEditorValues values;
    values.Destination = other->GetUnitID();
    values.RepeaterPath = {repeater->GetUnitID()};
    values.Name = QStringLiteral("To the tank");
    values.RegLocal = 40001;
    values.RegRemote = 40100;
    values.Count = 4;
    values.Ack = true;
    unit->GetMappings()->GetBlockWrite()->CreateFromEditor(nullptr, values);
    // Only the block read is disabled, so that the document holds mappings in both states. The
    // flag is set back before the next one.
    values.Enabled = false;
    values.Name = QStringLiteral("From the tank");
    unit->GetMappings()->GetBlockRead()->CreateFromEditor(nullptr, values);
    values.Enabled = true;
    values.Pairs = {{40010, 40110}, {40011, 40111}};
    unit->GetMappings()->GetGatherScatter()->CreateFromEditor(nullptr, values);
    unit->GetMappings()->GetPoll()->CreateFromEditor(nullptr, values);
    // The legacy mappings go directly to their destination and name the remote register as text.
    values.RepeaterPath.clear();
    values.RemoteRegister = QStringLiteral("#45");
    unit->GetMappings()->GetLegacyWrite()->CreateFromEditor(nullptr, values);
    // Now the other unit writes to this one. That mapping belongs to the other unit but must also
    // show up in this unit's incoming list, while this unit's own legacy writes stay at one.
    values.Destination = unit->GetUnitID();
    other->GetMappings()->GetLegacyWrite()->CreateFromEditor(nullptr, values);
    ASSERT_EQ(unit->GetMappings()->GetLegacyIncoming()->GetCount(), 1);
    ASSERT_EQ(unit->GetMappings()->GetLegacyWrite()->GetCount(), 1);

    ExpectRoundTrip(*unit, QStringLiteral("n8model/CompleteN8.xml"));
}

// Every unit's register use: the unit's address, each register's counts of
// both kinds.
QStringList RegisterUse(TUnits& units)
{
    QStringList use;
    for (int i = 0; i < units.GetCount(); ++i) {
        auto* unit = dynamic_cast<TUnitN8Base*>(units.UnitItem(i));
        if (!unit || !unit->GetIOs())
            continue;
        for (const auto& [address, counts] : unit->GetIOs()->GetUsage()->Entries())
            use << QStringLiteral("%1:%2=%3/%4")
                       .arg(unit->GetAddressText())
                       .arg(address)
                       .arg(counts.Count0)
                       .arg(counts.Count1);
    }
    return use;
}

// A document that fails at one of its last values (after the unit's fields,
// tables, I/O points and ports were read) leaves the unit as it was, with
// the register use its mappings hold here and in other units; the warning
// it gathered on the way is not shown. Without the bad value the same
// document reads, and the warning shows.
TEST_F(TN8DocumentTest, AReadThatFailsLateLeavesEveryPartOfTheUnitAsItWas)
{
    // The same three addresses as in the test that produced the golden file, so that its mappings
    // find their destination and repeater units.
    TUnitN8* unit = AddN8(12);
    AddN8(20);
    AddN8(30);
    QFile golden(FixturePath(QStringLiteral("n8model/CompleteN8.xml")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray complete = golden.readAll();
    // The unit is filled first, so that a failed read has something to destroy.
    unit->ReadConfigurationBytes(nullptr, complete, N8V257);
    // Has to come before the list of uses is taken, so that the marks in the other units are part
    // of the comparison.
    unit->GetMappings()->AddRemoteRegisterUsage();
    const QByteArray before = SavedDocument(*unit);
    const QStringList use = RegisterUse(*Units);
    // Two empty lists would be equal as well and prove nothing.
    ASSERT_FALSE(use.isEmpty());
    ASSERT_NE(unit->GetDocument(), nullptr);
    const bool modified = unit->GetDocument()->Modified();

    QByteArray changed = complete;
    // QByteArray::replace does nothing when the text is not found, so these strings must match the
    // golden file exactly, including escapes, line breaks and indentation. The new name and
    // location are checked at the end of the test.
    changed.replace("Station &amp; &lt;North&gt;", "Renamed");
    changed.replace("<val>Pump house 2</val>", "<val>Elsewhere</val>");
    changed.replace("<item name=\"SystemAddress\">\n      <val>12</val>",
                    "<item name=\"SystemAddress\">\n      <val>7</val>");
    // A second block write, and a row of the wrong length in the incoming table.
    const qsizetype write = changed.indexOf("<table name=\"WriteMapping\"");
    const qsizetype row = changed.indexOf("<tr>", write);
    // The 5 is the length of "</tr>", which puts rowEnd just behind the row. With a row at 100 and
    // its end tag at 180, rowEnd is 185 and the 85 bytes between are inserted again at 185.
    const qsizetype rowEnd = changed.indexOf("</tr>", row) + 5;
    changed.insert(rowEnd, changed.mid(row, rowEnd - row));
    changed.replace("<table name=\"V1IncomingMap\" lock=\"replace\" ncols=\"9\" maxrows=\"200\">",
                    "<table name=\"V1IncomingMap\" lock=\"replace\" ncols=\"9\" maxrows=\"200\"><tr><val>1</val></tr>");
    // Differs from the changed document in one address only, so the failure below can come from
    // nothing else.
    QByteArray broken = changed;
    // The replacement would change every occurrence; the count makes sure that there is exactly
    // one.
    ASSERT_EQ(broken.count("<val>10.20.0.5</val>"), 1);
    broken.replace("<val>10.20.0.5</val>", "<val>not.an.address</val>");

    // Removes what the first read may have recorded, so that an empty record below speaks for the
    // failed read alone.
    TestPrompt().Clear();
    EXPECT_ANY_THROW(unit->ReadConfigurationBytes(nullptr, broken, N8V257));
    EXPECT_TRUE(TestPrompt().Records().empty()) << TestPrompt().Texts().join(u'|').toStdString();
    EXPECT_EQ(unit->GetDocument()->Modified(), modified);
    EXPECT_EQ(unit->GetUnitName(), QStringLiteral("Station & <North>"));
    EXPECT_EQ(RegisterUse(*Units), use);
    EXPECT_EQ(QString::fromUtf8(SavedDocument(*unit)), QString::fromUtf8(before));

    // Read into the same unit right after the failure, which shows that the failed attempt left
    // nothing behind that gets in the way. The warning is for the one short row.
    unit->ReadConfigurationBytes(nullptr, changed, N8V257);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{SkippedRowsMessage(QStringLiteral("V1IncomingMap"), 1)});
    EXPECT_EQ(unit->GetUnitName(), QStringLiteral("Renamed"));
    // The original block write and its copied row.
    EXPECT_EQ(unit->GetMappings()->GetBlockWrite()->GetCount(), 2);
    EXPECT_EQ(unit->FieldOf(QStringLiteral("Location"))->GetValue(), QStringLiteral("Elsewhere"));
}

TEST_F(TN8DocumentTest, ACompleteN8MDocument)
{
    TUnitN8M* mesh = AddN8M(14);
    FillCommon(*mesh);
    mesh->GetRadioNetwork()->SetIPAddress(IP("10.1.0.14"));
    TMappingEditorValues values;
    // A mesh mapping names its destination by IP address, so no second unit is needed in the
    // project.
    values.DeviceDestination.IPAddress = IP("10.1.0.20");
    values.RegLocal = 40001;
    values.RegRemote = 40100;
    mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values);

    ExpectRoundTrip(*mesh, QStringLiteral("n8model/CompleteN8M.xml"));
}

} // namespace
