// The project unit: creation and loading with its Units row, the unit type's
// capabilities, the setters, outputs in use, protocol types, copy and
// deletion.
#include "UnitTestSupport.h"
#include "foundation/core/Globals.h"

#include "foundation/ObjectTestSupport.h"

#include "foundation/services/Progress.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"

#include <QDir>
#include <QTemporaryDir>

using namespace tarvix::test;

namespace {

class ProjectUnit : public TUnitTest
{
protected:
    // The order matters: the settings are installed before the project is made, and List is
    // installed after it, or the project's own list would take its place. A failed ASSERT here
    // ends the set-up, and the test framework then skips the test body but still runs TearDown.
    void SetUp() override
    {
        TUnitTest::SetUp();
        Settings = std::make_unique<TScopedSettings>(UnitTypesSettingsPath());
        // Project.ini goes straight into the temporary folder, which is also where
        // StoredUnitElement looks for Config.Dat.
        TProjectCommandResult created =
            CreateProjectFolder(QDir(Folder.path()).filePath(QStringLiteral("Project.ini")), QStringLiteral("Test"));
        Project = std::move(created.Project);
        ASSERT_TRUE(Project);
        ASSERT_NE(UnitsDB(), nullptr);
        // The project made its own unit list the program's; these tests
        // work with the stand-in.
        SetTheUnitList(&List);
        // Some tests count the prompts or read the first one, so anything asked while the project
        // was made must not be among them.
        TestPrompt().Clear();
    }
    void TearDown() override
    {
        // The units go before the project they were created in. Settings is not reset here; it
        // lives until the fixture itself is destroyed, and so outlasts both.
        Units.clear();
        Project.reset();
        TUnitTest::TearDown();
    }

    // A new unit of the type; `answer` to the manual-address question.
    TTestUnit& NewUnit(const QString& type, int answer, bool skip = false)
    {
        // The question comes up inside Create, so its answer has to be ready before that call.
        // With skip set no question is expected, and no answer is set up.
        if (!skip)
            TestPrompt().Answer(answer);
        auto unit = std::make_unique<TTestUnit>();
        TUnitCreateParams params;
        params.TypeName = type;
        params.SkipAddressChoice = skip;
        params.AddressMode = 1;
        // Create may throw. The unit is then still held by the local pointer alone, so it is
        // destroyed on the way out and neither List nor Units ever sees it. Moving List.Add above
        // this call would leave a dangling pointer in the list.
        unit->Create(params);
        List.Add(unit.get());
        Units.push_back(std::move(unit));
        // The reference stays good when later units make the vector grow: growing moves the owning
        // pointers, not the units they point to.
        return *Units.back();
    }
    // For tests that know the position of the row. A failed read marks the test as failed but
    // still returns a record, so the checks of the caller go on.
    static TUnitsRecord Row(int index)
    {
        TUnitsRecord record;
        EXPECT_TRUE(UnitsDB()->ReadRecord(index, record));
        return record;
    }
    // Looks a row up by unit ID, for tests where other units were placed first and the position is
    // not worth relying on. The read must succeed before the ID is compared. If no row matches,
    // the failure is recorded and an empty record returned.
    static TUnitsRecord RowOf(const TUnit& unit)
    {
        TUnitsRecord record;
        for (int i = 0; i < UnitsDB()->GetLiveCount(); ++i)
            if (UnitsDB()->ReadRecord(i, record) && record.ID == unit.GetUnitID())
                return record;
        ADD_FAILURE() << "no row for " << unit.GetUnitID().toStdString();
        return TUnitsRecord();
    }
    // The unit element of that ID in Config.Dat as written to the disk.
    TXMLNode StoredUnitElement(TXMLBase& copy, const QString& id) const
    {
        // The document belongs to the caller's copy because the node returned is only a handle
        // into it. Were copy a local here, the handle would dangle on return.
        copy.LoadFromFile(QDir(Folder.path()).filePath(QStringLiteral("Config.Dat")));
        const QByteArray query = "//Unit[@ID='" + id.toUtf8() + "']";
        // If no element has the ID the result is an empty node, which tests as false; the deletion
        // test relies on that.
        return copy.XML().select_node(query.constData()).node();
    }

    // Members are destroyed in reverse order, so the folder, declared first, is removed from the
    // disk last, after the units, the project and the settings.
    QTemporaryDir Folder;
    std::unique_ptr<TScopedSettings> Settings;
    std::unique_ptr<TProject> Project;
    std::vector<std::unique_ptr<TTestUnit>> Units;
};

// ---- Creation -----------------------------------------------------------------------------

TEST_F(ProjectUnit, NewUnitRowDefaultsAndParalysisLists)
{
    // The start address is static and is used during Create, so it must be set before the unit is
    // made. Answering No to the manual-address question leads to automatic allocation, which then
    // gives 12.
    TFakeAddresses::AllocateFrom = 12;
    TTestUnit& unit = NewUnit(QStringLiteral("RADIO"), mrNo);
    EXPECT_TRUE(unit.IsNewUnit());
    EXPECT_FALSE(unit.GetCapabilityFailure());
    EXPECT_EQ(unit.GetUnitID().size(), 24);
    EXPECT_TRUE(unit.GetUnitID().startsWith(QStringLiteral("99")));
    // One 0.5 for each of the three entries the type asks for (Num_Din_Paralysis is 3, checked on
    // the loaded unit below), joined by semicolons.
    EXPECT_EQ(unit.GetDinParalysis(), QStringLiteral("0.5;0.5;0.5"));
    EXPECT_EQ(unit.GetPinParalysis(), QString());
    // The default name is the type, a '#' and the address: RADIO and 12 give RADIO#12. A secondary
    // address would add an underscore and its number, as in the next test.
    EXPECT_EQ(unit.GetUnitName(), QStringLiteral("RADIO#12"));
    EXPECT_EQ(unit.GetAddressText(), QStringLiteral("12"));
    EXPECT_EQ(FakeAddressesOf(unit)->Addresses, QList<int>({12}));

    // An ASSERT, since reading row 0 below makes sense only if the row exists.
    ASSERT_EQ(UnitsDB()->GetLiveCount(), 1);
    const TUnitsRecord row = Row(0);
    EXPECT_EQ(row.ID, unit.GetUnitID());
    EXPECT_EQ(row.NAME, QStringLiteral("RADIO#12"));
    EXPECT_EQ(row.ADDRESS, QStringLiteral("12"));
    EXPECT_EQ(row.TYPE, QStringLiteral("RADIO"));
    // Compared as a number, so the check does not depend on how the row writes the decimal.
    EXPECT_EQ(row.DINDEB.toDouble(), 0.52);
    EXPECT_EQ(row.AINDEB.toDouble(), 0.52);
    EXPECT_EQ(row.AINSLEEP.toDouble(), -1);
    EXPECT_EQ(row.NUMTX, QStringLiteral("1"));
    // Only the number of entries is checked: two semicolons make three parts.
    EXPECT_EQ(row.DINPARALYS.split(QLatin1Char(';')).size(), 3);
    EXPECT_EQ(row.PINPARALYS, QString());
    EXPECT_EQ(row.SAMPLETIME.toDouble(), 60);
    EXPECT_EQ(row.WARMUPTIME.toDouble(), 10);
    EXPECT_EQ(row.OUTPUTOFFS, QStringLiteral("0"));
    EXPECT_EQ(row.BROADCAST_ADDRESS, 0);
    EXPECT_EQ(row.PARENT_UNIT_ID, QString());

    // Loading the row gives the same unit.
    TTestUnit loaded;
    TUnitCreateParams params;
    // With NewUnit off, Create takes its values from the row at RowIndex instead of making a new
    // one. The loaded unit is a second object with the same ID; it is kept out of List and Units
    // and ends with the test.
    params.NewUnit = false;
    params.RowIndex = 0;
    loaded.Create(params);
    EXPECT_FALSE(loaded.IsNewUnit());
    EXPECT_EQ(loaded.GetUnitID(), unit.GetUnitID());
    EXPECT_EQ(loaded.GetUnitName(), QStringLiteral("RADIO#12"));
    EXPECT_EQ(loaded.GetStoredTypeName(), QStringLiteral("RADIO"));
    EXPECT_EQ(loaded.Capabilities().Num_Din_Paralysis, 3);
    // 0xFFFF is the index of a unit with no protocol type set; the protocol test below shows that
    // it has no code.
    EXPECT_EQ(loaded.GetProtocolTypeIndex(), 0xFFFF);
    EXPECT_NE(IOOf(loaded), nullptr);
    EXPECT_NE(MapsOf(loaded), nullptr);
    EXPECT_EQ(TheProgress().SubText(), QStringLiteral("Creating Objects"));
}

TEST_F(ProjectUnit, ManualAddressOfATransmitOnlyUnitGetsASecondaryAddress)
{
    // Three units share address 12 with output offsets 0, 8 and 16. Each secondary address covers
    // eight outputs, so they hold secondary addresses 0, 1 and 2, and the first free one is 3.
    std::unique_ptr<TTestUnit> a, b, c;
    Place(a, QStringLiteral("A"), {12}, false, QStringLiteral("0"));
    Place(b, QStringLiteral("B"), {12}, false, QStringLiteral("8"));
    Place(c, QStringLiteral("C"), {12}, false, QStringLiteral("16"));
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 12;
    // Answering Yes leads to the address picker, which is set to accept and return 12, the address
    // already shared by the three units.
    TTestUnit& unit = NewUnit(QStringLiteral("TXONLY"), mrYes);
    EXPECT_EQ(Dialogs.LastPickMode, 1);
    EXPECT_EQ(Dialogs.LastPickCount, 1);
    EXPECT_TRUE(Dialogs.LastPickNewUnit);
    // The offset follows from the secondary address: 3 * 8 = 24.
    EXPECT_EQ(unit.GetOutputOffsetText(), QStringLiteral("24"));
    EXPECT_EQ(unit.GetSecondaryAddress(), 3);
    EXPECT_EQ(unit.GetUnitName(), QStringLiteral("TXONLY#12_3"));
    // The secondary address sits in the high byte and the address in the low byte: 3 * 256 + 12 =
    // 780, which is 0x030C.
    EXPECT_EQ(unit.GetAddressWord(), 0x030C);
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Unit created with Secondary Address = 3.")));
    EXPECT_EQ(RowOf(unit).NAME, QStringLiteral("TXONLY#12_3"));
    EXPECT_EQ(RowOf(unit).OUTPUTOFFS, QStringLiteral("24"));
}

TEST_F(ProjectUnit, RefusedCreationRemovesTheRow)
{
    // Creation can be given up at two points: at the question itself, or at the picker that a Yes
    // leads to. Both must end in the same exception and leave no row behind.
    struct TCase
    {
        const char* Name;
        int Answer;
        bool PickOK;
    };
    const TCase cases[] = {{"cancelled question", mrCancel, false}, {"cancelled picker", mrYes, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Dialogs.PickAnswer = c.PickOK;
        EXPECT_THROW(NewUnit(QStringLiteral("RADIO"), c.Answer), EUnitException);
        // The count must be back at 0 after each case, which also gives the next case an empty
        // table to start from.
        EXPECT_EQ(UnitsDB()->GetLiveCount(), 0);
    }

    // An exception on the way passes on as it is, after the row is removed.
    TTestUnitParts full = TestUnitParts().Get();
    // Starts from a copy of the installed parts and replaces only the address list, so the rest of
    // the unit is built as in the other tests.
    full.AddressList = [](TUnit& unit) {
        class TFull : public TFakeAddresses
        {
        public:
            using TFakeAddresses::TFakeAddresses;
            // Stands for an address range that is used up: the automatic allocation chosen by mrNo
            // below ends in this exception.
            void AllocateAddresses(int) override
            {
                throw EOutOfAddresses(QStringLiteral("No suitable unit address available"));
            }
        };
        return std::make_unique<TFull>(unit);
    };
    const TScopedInstall fullParts(TestUnitParts(), full);
    // Written out instead of using EXPECT_THROW so that the message can be checked too. An
    // exception of another type is not caught here and fails the test.
    try {
        NewUnit(QStringLiteral("RADIO"), mrNo);
        ADD_FAILURE() << "no exception";
    } catch (const EOutOfAddresses& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No suitable unit address available"));
    }
    EXPECT_EQ(UnitsDB()->GetLiveCount(), 0);

    // Skipping the question leaves the unit without address.
    TTestUnit& unit = NewUnit(QStringLiteral("RADIO"), 0, true);
    // A unit without address has the text "-1", and the default name takes it over as it is.
    EXPECT_EQ(unit.GetAddressText(), QStringLiteral("-1"));
    EXPECT_EQ(unit.GetUnitName(), QStringLiteral("RADIO#-1"));
    EXPECT_EQ(UnitsDB()->GetLiveCount(), 1);
}

TEST_F(ProjectUnit, SettersWriteThroughToTheRow)
{
    TTestUnit& unit = NewUnit(QStringLiteral("RADIO"), mrNo);
    unit.SetDinDebounce(QStringLiteral("0.75"));
    unit.SetAinDebounce(QStringLiteral("1.5"));
    unit.SetNumTx(QStringLiteral("3"));
    unit.SetDinParalysis(QStringLiteral("1;2"));
    unit.SetPinParalysis(QStringLiteral("4"));
    unit.SetSampleTime(QStringLiteral("30"));
    unit.SetWarmUpTime(QStringLiteral("5"));
    unit.SetOutputOffset(QStringLiteral("16"));
    unit.SetBroadcastAddress(9);
    unit.SetParentUnitID(QStringLiteral("host"));
    unit.SetUnitName(QStringLiteral("Renamed"));

    // All the setters have run before the one read, so a setter that overwrote another field with
    // an old value would show up here.
    const TUnitsRecord row = Row(0);
    EXPECT_EQ(row.DINDEB.toDouble(), 0.75);
    EXPECT_EQ(row.AINDEB.toDouble(), 1.5);
    EXPECT_EQ(row.NUMTX, QStringLiteral("3"));
    // The list "1;2" replaces the three default entries and is not filled up to three again.
    EXPECT_EQ(row.DINPARALYS.split(QLatin1Char(';')).size(), 2);
    EXPECT_EQ(row.PINPARALYS.toDouble(), 4);
    EXPECT_EQ(row.SAMPLETIME.toDouble(), 30);
    EXPECT_EQ(row.WARMUPTIME.toDouble(), 5);
    EXPECT_EQ(row.OUTPUTOFFS, QStringLiteral("16"));
    EXPECT_EQ(row.BROADCAST_ADDRESS, 9);
    EXPECT_EQ(row.PARENT_UNIT_ID, QStringLiteral("host"));
    EXPECT_EQ(row.NAME, QStringLiteral("Renamed"));
    // The setters change the existing row; none of them adds another.
    EXPECT_EQ(UnitsDB()->GetLiveCount(), 1);

    // A value the row refuses is kept neither in the row nor in the unit.
    EXPECT_THROW(unit.SetSampleTime(QStringLiteral("soon")), EConvertError);
    // A leading number is not enough: "1,2,3" is refused as a whole, and the 0.75 set above stays.
    EXPECT_THROW(unit.SetDinDebounce(QStringLiteral("1,2,3")), EConvertError);
    EXPECT_EQ(unit.GetSampleTime(), QStringLiteral("30"));
    EXPECT_EQ(unit.GetDinDebounce(), QStringLiteral("0.75"));
    EXPECT_EQ(Row(0).SAMPLETIME.toDouble(), 30);

    // The broadcast address through the number dialog.
    TRecordingView view;
    unit.AddObserver(&view);
    // The dialog has a number ready but does not yet accept, so the first edit must leave the 9
    // from above. Only the second edit, with NumberAnswer on, takes the 17.
    Dialogs.Number = 17;
    unit.EditBroadcastAddress();
    EXPECT_EQ(unit.GetBroadcastAddress(), 9);
    Dialogs.NumberAnswer = true;
    unit.EditBroadcastAddress();
    EXPECT_EQ(unit.GetBroadcastAddress(), 17);
    EXPECT_EQ(Row(0).BROADCAST_ADDRESS, 17);
    // Two edits but one notification: a cancelled dialog tells the observers nothing.
    EXPECT_EQ(view.CountOf(omBroadcastAddressChanged), 1);
    // The view is a local of this test while the unit lives on until TearDown, so it has to be
    // taken off the unit before it goes.
    unit.RemoveObserver(&view);
}

TEST_F(ProjectUnit, RowSaveAlsoWritesTheBoundElement)
{
    TTestUnit& unit = NewUnit(QStringLiteral("RADIO"), mrNo);
    // Ties the unit to its element in the project's document. The name is set afterwards, so it
    // reaches the element by way of the save that the setter causes.
    unit.BindToXMLByID(Project->GetDocument());
    unit.SetUnitName(QStringLiteral("Tank"));
    const TXMLNode element = unit.GetUnitElement();
    ASSERT_TRUE(element);
    EXPECT_EQ(QString::fromUtf8(element.attribute("name").value()), QStringLiteral("Tank"));
    EXPECT_EQ(QString::fromUtf8(element.attribute("Type").value()), QStringLiteral("RADIO"));
    // The file was written: a fresh read of Config.Dat holds the element.
    TXMLBase copy;
    const TXMLNode stored = StoredUnitElement(copy, unit.GetUnitID());
    ASSERT_TRUE(stored);
    EXPECT_EQ(QString::fromUtf8(stored.attribute("name").value()), QStringLiteral("Tank"));
}

// ---- Capabilities ------------------------------------------------------------------------------

TEST_F(ProjectUnit, CapabilityReading)
{
    struct TCase
    {
        const char* Type;
        bool Failure;
        int NumbAddr;
        QString Driver;
        bool DriverMessage;
    };
    // A failure and a missing driver are different results. NODRIVER reads its three addresses and
    // succeeds, but shows the message; BROKEN and UNKNOWN fail, show no message and end with one
    // address.
    const TCase cases[] = {
        {"RADIO", false, 1, QStringLiteral("T240_1.dll"), false},
        // Words after the first are not part of the key.
        {"RADIO (Remote)", false, 1, QStringLiteral("T240_1.dll"), false},
        // Numb_Addr missing or no number: 1.
        {"TXONLY", false, 1, QStringLiteral("T240_2.dll"), false},
        {"ODDADDR", false, 1, QStringLiteral("T240_4.dll"), false},
        {"PAIR", false, 2, QStringLiteral("T240_4.dll"), false},
        // A gateway reads no driver.
        {"GATE", false, 1, QString(), false},
        {"NODRIVER", false, 3, QString(), true},
        {"BROKEN", true, 1, QString(), false},
        {"UNKNOWN", true, 1, QString(), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        // The prompt keeps its texts, so without this the message from NODRIVER would also be
        // found for the cases after it.
        TestPrompt().Clear();
        TTestUnit unit;
        unit.SetTypeName(QString::fromLatin1(c.Type));
        unit.LoadTypeCapabilities();
        EXPECT_EQ(unit.GetCapabilityFailure(), c.Failure);
        EXPECT_EQ(unit.Capabilities().Numb_Addr, c.NumbAddr);
        EXPECT_EQ(unit.Capabilities().Driver, c.Driver);
        EXPECT_EQ(TestPrompt().Texts().contains(QStringLiteral("No programming driver was found for this unit type.")),
                  c.DriverMessage);
    }

    // Reading stops at the first bad key: the keys before it keep their values.
    TTestUnit broken;
    broken.SetTypeName(QStringLiteral("BROKEN"));
    // 77 is a marker that is not expected from the settings. Num_Din and Num_Dot come before the
    // stop and take the values 6 and 2; Num_Ain is not taken over, so the marker stays.
    broken.MutableCapabilities().Num_Ain = 77;
    broken.LoadTypeCapabilities();
    EXPECT_EQ(broken.Capabilities().Num_Din, 6);
    EXPECT_EQ(broken.Capabilities().Num_Dot, 2);
    EXPECT_EQ(broken.Capabilities().Num_Ain, 77);

    TTestUnit radio;
    radio.SetTypeName(QStringLiteral("RADIO"));
    radio.LoadTypeCapabilities();
    const TUnitTypeCapabilities& c = radio.Capabilities();
    EXPECT_EQ(radio.GetModelCode(), QStringLiteral("RAD"));
    EXPECT_EQ(c.Num_Din, 4);
    EXPECT_EQ(c.Num_Aot, 1);
    EXPECT_TRUE(c.AinDebounce);
    EXPECT_TRUE(c.Pin_Sensitivities);
    EXPECT_EQ(c.Batt_Volts, QStringLiteral("Battery Volts"));
    // Solar is kept as text, so a zero in the settings reads back as "0" and not as false or an
    // empty text.
    EXPECT_EQ(c.Solar, QStringLiteral("0"));
    EXPECT_TRUE(c.Off_Update);
    EXPECT_FALSE(c.Output_Offset);
    EXPECT_FALSE(c.Is240C);
    EXPECT_EQ(c.Numb_SandF, 5);
    EXPECT_EQ(c.Num_OPChannels, 8);
    EXPECT_FALSE(radio.HasNoOutputs());
}

TEST_F(ProjectUnit, UnitSubSections)
{
    TTestUnit unit;
    unit.SetTypeName(QStringLiteral("SUBS"));
    const QList<QStringList> lists = unit.GetUnitSubSections();
    // The lists are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0], QStringList({QStringLiteral("Channel"), QStringLiteral("Gain")}));
    // The first item contains a comma itself and still comes back as one item.
    EXPECT_EQ(lists[1], QStringList({QStringLiteral("A,B"), QStringLiteral("C")}));
    TTestUnit radio;
    radio.SetTypeName(QStringLiteral("RADIO"));
    // A known type without sub-sections and an unknown type both give an empty list; neither
    // throws.
    EXPECT_TRUE(radio.GetUnitSubSections().isEmpty());
    TTestUnit unknown;
    unknown.SetTypeName(QStringLiteral("UNKNOWN"));
    EXPECT_TRUE(unknown.GetUnitSubSections().isEmpty());
}

// All of a unit's capabilities, to compare two readings.
auto AllCapabilities(const TUnitTypeCapabilities& c)
{
    // The tuple holds references into c, so it may be used only while the capabilities it was made
    // from exist. A new capability has to be added here as well, or the comparisons below will not
    // notice when it differs.
    return std::tie(c.Num_Din, c.Num_Din_Inv, c.Num_Dot, c.Num_Dio, c.Num_Ain, c.Num_Aot, c.AinDebounce, c.DinDebounce,
                    c.Num_Pin, c.Num_Pot, c.Pin_Sensitivities, c.Fast_Pins, c.Shaft_Encoder, c.Pots_Always_Enabled,
                    c.Batt_Volts, c.Batt_COS, c.Solar, c.Solar_COS, c.Batt_Low, c.Mains, c.NumbSetPoints, c.Off_Update,
                    c.Ain_Sleep, c.Number_Tx, c.Din_Paralysis, c.Pin_Paralysis, c.Sample_Time, c.Warm_Time,
                    c.Output_Offset, c.Is240C, c.Low_Address, c.High_Address, c.IO_Width, c.Numb_SandF,
                    c.Allow_Invert_Map, c.Allow_Block_Maps, c.Num_OPChannels, c.Num_Din_Paralysis, c.Num_Pin_Paralysis,
                    c.Driver, c.Numb_Addr);
}

// While a type settings scope is open (as during a project load) a type's
// settings are read once and every unit of the type takes the values read;
// each unit ends exactly as a unit that reads the settings itself: the same
// values, the same keys kept from before where the reading stopped, the same
// failure and the same message.
TEST(UnitTypeSettings, ReadOnceAgreesWithReadingEachTime)
{
    // A complete set of keys. The values of the fields that read() presets differ from those
    // presets, so it can be told afterwards whether a field was read or kept.
    const QStringList keys = {
        "Num_Din=4",
        "Num_Din_Inv=0",
        "Num_Dot=4",
        "Num_Dio=0",
        "Num_Ain=2",
        "Num_Aot=1",
        "AinDebounce=1",
        "DinDebounce=1",
        "Num_Pin=2",
        "Num_Pot=0",
        "Pin_Sensitivities=1",
        "Fast_Pins=1",
        "Shaft_Encoder=0",
        "Pots_Always_Enabled=0",
        "Batt_Volts=Battery Volts",
        "Batt_COS=1",
        "Solar=0",
        "Solar_COS=0",
        "Batt_Low=Low Battery",
        "Mains=Mains Fail",
        "NumbSetPoints=2",
        "Off_Update=1",
        "Ain_Sleep=1",
        "Number_Tx=1",
        "Din_Paralysis=1",
        "Pin_Paralysis=1",
        "Sample_Time=1",
        "Warm_Time=1",
        "Output_Offset=0",
        "240-C=0",
        "Low_Address=1",
        "High_Address=127",
        "IO_Width=8",
        "Numb_SandF=5",
        "Allow_Invert_Map=1",
        "Allow_Block_Maps=0",
        "Num_OPChannels=8",
        "Num_Din_Paralysis=3",
        "Num_Pin_Paralysis=0",
        "Driver=T240_1.dll",
        "Numb_Addr=2",
    };
    // Each section: the keys above with some replaced ("key=" + new value)
    // or left out ("key" alone).
    const std::vector<std::pair<QString, QStringList>> sections = {
        {"GOOD", {}},
        {"FORMS", {"Num_Din= $10", "AinDebounce=7", "Fast_Pins=0x3", "Numb_Addr= 3 ", "Driver= T.dll "}},
        {"NONUMBER", {"Num_Pot=abc"}},
        {"EMPTYKEY", {"Solar="}},
        {"MISSINGKEY", {"IO_Width"}},
        {"LASTKEY", {"Num_Pin_Paralysis=x"}},
        {"GATEWAY", {"240-C=1", "Driver"}},
        {"NODRIVER", {"Driver"}},
        {"NOADDRS", {"Numb_Addr=many"}},
    };
    // The first section maps each type to the section holding its keys. The section name is the
    // type with an S added: GOOD points to GOODS.
    QByteArray text = "[Unit_Types]\r\n";
    for (const auto& [name, changes] : sections)
        text += name.toLatin1() + '=' + name.toLatin1() + "S\r\n";
    // Listed, but no section LOSTS is ever written. This differs from UNLISTED below, which has no
    // entry in the type list at all.
    text += "LOST=LOSTS\r\n";
    // A type whose units are not programmed through a driver library.
    text += "REPEATER=720RMR\r\n";
    // Built apart from the others because its section name does not follow the added S. It leaves
    // out the Driver key as NODRIVER does, yet must give no message, as checked at the end.
    QByteArray repeater = "\r\n[720RMR]\r\n";
    for (const QString& line : keys)
        if (!line.startsWith(QLatin1String("Driver=")))
            repeater += line.toLatin1() + "\r\n";
    for (const auto& [name, changes] : sections) {
        text += "\r\n[" + name.toLatin1() + "S]\r\n";
        for (const QString& line : keys) {
            // The part before the '=' identifies the key, so "Num_Pot=abc" replaces "Num_Pot=0".
            const QString key = line.section(QLatin1Char('='), 0, 0);
            QString written = line;
            // A change with an '=' is written in place of the line; one without makes the line
            // empty, and it is then left out. So "Solar=" writes the key with nothing after it,
            // while "IO_Width" removes the key altogether.
            for (const QString& change : changes)
                if (change.section(QLatin1Char('='), 0, 0) == key)
                    written = change.contains(QLatin1Char('=')) ? change : QString();
            if (!written.isEmpty())
                text += written.toLatin1() + "\r\n";
        }
    }
    text += repeater;
    const TScopedSettings settings(text);

    const QString driverMessage = QStringLiteral("No programming driver was found for this unit type.");
    // A unit that held other values before, to show which stay.
    const auto read = [&](const QString& type) {
        auto unit = std::make_unique<TTestUnit>();
        unit->SetTypeName(type);
        // Presets that no section holds for these keys. A field that still has its preset after
        // the call was not read.
        unit->MutableCapabilities().Num_Ain = 77;
        unit->MutableCapabilities().Num_Pin_Paralysis = 66;
        unit->MutableCapabilities().Batt_Low = QStringLiteral("before");
        unit->MutableCapabilities().Driver = QStringLiteral("before.dll");
        unit->MutableCapabilities().Numb_Addr = 9;
        unit->LoadTypeCapabilities();
        return unit;
    };
    // Besides the plain names, the list has a type with a further word and one with a leading
    // blank, to show that the scope finds the same settings for them as a direct reading does.
    QStringList types = {"LOST", "UNLISTED", "GOOD (Remote)", " GOOD", "REPEATER"};
    for (const auto& section : sections)
        types.append(section.first);
    for (const QString& type : types) {
        SCOPED_TRACE(type.toStdString());
        TestPrompt().Clear();
        // The reference reading has to be made before the scope is opened. The scope lasts to the
        // end of the loop body, so the next type starts without one again.
        const std::unique_ptr<TTestUnit> own = read(type);
        const qsizetype ownMessages = TestPrompt().Texts().count(driverMessage);
        TestPrompt().Clear();
        const TUnitTypeSettingsScope scope;
        // Read twice because the two go different ways: the first reading inside the scope has to
        // fetch the settings, the second can use what was kept.
        for (int reading = 0; reading < 2; ++reading) {
            const std::unique_ptr<TTestUnit> shared = read(type);
            EXPECT_TRUE(AllCapabilities(shared->Capabilities()) == AllCapabilities(own->Capabilities())) << reading;
            EXPECT_EQ(shared->GetCapabilityFailure(), own->GetCapabilityFailure()) << reading;
            EXPECT_EQ(shared->GetModelCode(), own->GetModelCode()) << reading;
        }
        // The message belongs to each unit, not to each reading of the settings. For NODRIVER one
        // message outside the scope means two inside; for types without a message both sides are
        // 0.
        EXPECT_EQ(TestPrompt().Texts().count(driverMessage), 2 * ownMessages);
    }
    // The cases differ where they should.
    EXPECT_FALSE(read(QStringLiteral("GOOD"))->GetCapabilityFailure());
    // A complete reading replaces every value held before.
    const std::unique_ptr<TTestUnit> goodUnit = read(QStringLiteral("GOOD"));
    // The reference points into goodUnit, which is why the unit is kept in a variable and not used
    // as a temporary like those below.
    const TUnitTypeCapabilities& good = goodUnit->Capabilities();
    EXPECT_EQ(good.Num_Ain, 2);
    EXPECT_EQ(good.Num_Pin_Paralysis, 0);
    EXPECT_EQ(good.Batt_Low, QStringLiteral("Low Battery"));
    EXPECT_EQ(good.Driver, QStringLiteral("T240_1.dll"));
    EXPECT_EQ(good.Numb_Addr, 2);
    // The section writes this value as " $10". The dollar sign marks a hexadecimal number, so the
    // result is 16, not 10.
    EXPECT_EQ(read(QStringLiteral("FORMS"))->Capabilities().Num_Din, 16);
    EXPECT_EQ(read(QStringLiteral("FORMS"))->Capabilities().Driver, QStringLiteral("T.dll"));
    // Written as " 3 ": blanks around the number do no harm.
    EXPECT_EQ(read(QStringLiteral("FORMS"))->Capabilities().Numb_Addr, 3);
    // "many" is no number, so the count falls back to 1. It is neither the preset 9 nor the 2 of
    // the other sections.
    EXPECT_EQ(read(QStringLiteral("NOADDRS"))->Capabilities().Numb_Addr, 1);
    TestPrompt().Clear();
    // The preset stays because the driver is not read at all for this type. For NODRIVER it is
    // looked for, not found, and cleared.
    EXPECT_EQ(read(QStringLiteral("REPEATER"))->Capabilities().Driver, QStringLiteral("before.dll"));
    EXPECT_EQ(read(QStringLiteral("NODRIVER"))->Capabilities().Driver, QString());
    // The prompt was cleared before both readings, so the one message is that of NODRIVER and
    // REPEATER gave none.
    EXPECT_EQ(TestPrompt().Texts().count(driverMessage), 1);
    // The bad key here is Num_Pot. Num_Pin is read before it and holds its new value 2, while
    // Batt_Low and Driver come after it and keep their presets.
    const std::unique_ptr<TTestUnit> stopped = read(QStringLiteral("NONUMBER"));
    EXPECT_TRUE(stopped->GetCapabilityFailure());
    EXPECT_EQ(stopped->Capabilities().Num_Pin, 2);
    EXPECT_EQ(stopped->Capabilities().Batt_Low, QStringLiteral("before"));
    EXPECT_EQ(stopped->Capabilities().Driver, QStringLiteral("before.dll"));
    // Num_Pin_Paralysis is the bad key here, so Batt_Low, read earlier, is already the new text,
    // and the bad key itself keeps the preset 66.
    const std::unique_ptr<TTestUnit> last = read(QStringLiteral("LASTKEY"));
    EXPECT_TRUE(last->GetCapabilityFailure());
    EXPECT_EQ(last->Capabilities().Batt_Low, QStringLiteral("Low Battery"));
    EXPECT_EQ(last->Capabilities().Num_Pin_Paralysis, 66);
    EXPECT_TRUE(read(QStringLiteral("UNLISTED"))->GetCapabilityFailure());
}

// Within one scope, units of several types in runs and out of them, and the
// texts of the type sections (read again and again, some missing), are what
// reading each time gives.
TEST(UnitTypeSettings, RunsOfTypesAndTypeTextsAgreeWithReadingEachTime)
{
    // ALPHA and ALSO lead to the same section, while LOST points to one that does not exist. Din_1
    // is in both sections with different texts, so a text kept for the wrong section would show.
    const TScopedSettings settings(QByteArray("[Unit_Types]\r\n"
                                              "ALPHA=ALPHAS\r\n"
                                              "BETA=BETAS\r\n"
                                              "ALSO=ALPHAS\r\n"
                                              "LOST=LOSTS\r\n"
                                              "\r\n[ALPHAS]\r\n"
                                              "Num_Din=4\r\nNum_Dot=2\r\nDin_1=Pump\r\nDin_2=Door\r\n"
                                              "Pin_1_Rate=1\r\nEmpty=\r\n"
                                              "\r\n[BETAS]\r\n"
                                              "Num_Din=8\r\nDin_1=Valve\r\nPin_1_Rate=0\r\n"));
    const auto read = [](const QString& type) {
        auto unit = std::make_unique<TTestUnit>();
        unit->SetTypeName(type);
        unit->LoadTypeCapabilities();
        return unit;
    };
    // Repeats alternate with changes: ALPHA twice, then BETA, then ALPHA again. Values kept for
    // one type must not reach the next one, and must still be right when the type returns. LOST
    // twice in a row does the same for a failure.
    const QStringList types = {"ALPHA", "ALPHA",  "BETA",     "ALPHA", "ALSO", "LOST", "LOST", "BETA",
                               "BETA",  " ALPHA", "UNLISTED", "ALPHA", "ALSO", "BETA", "ALPHA"};
    std::vector<std::unique_ptr<TTestUnit>> own;
    // Filled before any scope is open, so that each entry is a reading of its own. The order is
    // kept: own[i] belongs to types[i].
    for (const QString& type : types)
        own.push_back(read(type));
    // The texts each way: the text, or the failure's message.
    const auto text = [](const QString& key, const QString& section, bool cached) {
        // A failure is turned into text, so the comparison below also requires both ways to fail
        // with the same message.
        try {
            return cached ? ReadRequiredTypeText(key, section) : ReadRequiredIniString(key, section);
        } catch (const Exception& e) {
            return QStringLiteral("failed: ") + e.Message();
        }
    };
    // Missing comes twice, so that a key that failed is asked for again, and Din_1 is also given
    // in another case, as is ALPHAS among the sections.
    const QStringList keys = {"Din_1", "Din_2", "din_1", "Pin_1_Rate", "Empty", "Missing", "Din_1", "Missing"};
    const QStringList sections = {"ALPHAS", "BETAS", "ALPHAS", "LOSTS", "", "BETAS", "alphas"};
    {
        const TUnitTypeSettingsScope scope;
        for (std::size_t i = 0; i < std::size_t(types.size()); ++i) {
            SCOPED_TRACE(types[qsizetype(i)].toStdString());
            const std::unique_ptr<TTestUnit> shared = read(types[qsizetype(i)]);
            EXPECT_TRUE(AllCapabilities(shared->Capabilities()) == AllCapabilities(own[i]->Capabilities()));
            EXPECT_EQ(shared->GetCapabilityFailure(), own[i]->GetCapabilityFailure());
            EXPECT_EQ(shared->GetModelCode(), own[i]->GetModelCode());
        }
        // In the second round each text has been asked for before within the same scope, so
        // whatever was kept is compared as well.
        for (int round = 0; round < 2; ++round)
            for (const QString& section : sections)
                for (const QString& key : keys)
                    EXPECT_EQ(text(key, section, true), text(key, section, false))
                        << key.toStdString() << " in " << section.toStdString();
    }
    // Fixed values as an anchor: the comparisons above would also pass if both ways were wrong
    // alike. Entry 2 is BETA, with Num_Din=8.
    EXPECT_EQ(own[2]->Capabilities().Num_Din, 8);
    // The scope is closed by now, so these two calls also show that ReadRequiredTypeText works
    // without one.
    EXPECT_EQ(text(QStringLiteral("Din_2"), QStringLiteral("ALPHAS"), true), QStringLiteral("Door"));
    EXPECT_TRUE(text(QStringLiteral("Missing"), QStringLiteral("ALPHAS"), true).startsWith(QStringLiteral("failed")));
}

// A type's capabilities are read again once the settings are: written,
// read again from their file, or replaced by other settings.
TEST(UnitTypeSettings, ChangedSettingsAreReadAgain)
{
    // Settings with a single capability. The number given is the only thing that differs, so each
    // result below tells which settings it came from.
    const auto text = [](int din) {
        return QByteArray("[Unit_Types]\r\nALPHA=ALPHAS\r\n[ALPHAS]\r\nNum_Din=") + QByteArray::number(din) +
               QByteArray("\r\n");
    };
    // Makes a new unit for each question, so the value cannot be left over from an earlier
    // reading.
    const auto dinOf = [] {
        TTestUnit unit;
        unit.SetTypeName(QStringLiteral("ALPHA"));
        unit.LoadTypeCapabilities();
        return unit.Capabilities().Num_Din;
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Changed.cpf"));
    // The settings are read from a file, not from text in memory, so that the file can be changed
    // behind the settings object further down.
    WriteFileBytes(path, text(4));
    const TScopedSettings settings(path);
    EXPECT_EQ(dinOf(), 4);
    // Asked again without a change in between, so that a value may already be kept when the next
    // line changes the setting.
    EXPECT_EQ(dinOf(), 4);
    ConfigDB()->IniFile()->WriteString(QStringLiteral("ALPHAS"), QStringLiteral("Num_Din"), QStringLiteral("6"));
    EXPECT_EQ(dinOf(), 6);
    WriteFileBytes(path, text(8));
    EXPECT_EQ(dinOf(), 6); // as the settings object holds them
    ConfigDB()->IniFile()->Reload();
    EXPECT_EQ(dinOf(), 8);
    {
        // These settings are in force only inside the braces and must give their own 2, not the 8
        // just read for the same type name.
        const TScopedSettings replaced(text(2));
        EXPECT_EQ(dinOf(), 2);
    }
    // A new settings object on the same path. The file was last written with 8, so that is what it
    // must give.
    SetConfigDB(std::make_unique<TConfigDB>(path));
    EXPECT_EQ(dinOf(), 8);
}

TEST(ShippedSettings, EveryUnitTypeReadsItsCapabilities)
{
    TScopedSettings settings(ShippedSettingsPath());
    const QStringList types = ConfigDB()->ReadSection(TUnit::UnitTypesSection);
    // Without this check an empty section would let the loop run zero times and the test would
    // pass with nothing read.
    ASSERT_FALSE(types.isEmpty());
    for (const QString& type : types) {
        SCOPED_TRACE(type.toStdString());
        // The N8 family's sections hold what the N8 units read themselves
        // (tests/n8model), not the capabilities of a legacy unit.
        if (QStringList({QStringLiteral("N8"), QStringLiteral("N8M"), QStringLiteral("N8B")}).contains(type))
            continue;
        TestPrompt().Clear();
        TTestUnit unit;
        unit.SetTypeName(type);
        unit.LoadTypeCapabilities();
        EXPECT_FALSE(unit.GetCapabilityFailure());
        // Stricter than looking for the driver message: no prompt of any kind may come up for a
        // shipped type.
        EXPECT_TRUE(TestPrompt().Records().empty());
        EXPECT_GE(unit.Capabilities().Numb_Addr, 1);
        // Works in both directions: a 240C type must have no driver, and any other type must name
        // one.
        EXPECT_EQ(unit.IsType240C(), unit.Capabilities().Driver.isEmpty());
    }
}

// ---- Protocol types ----------------------------------------------------------------------------

TEST_F(ProjectUnit, ProtocolTypes)
{
    TTestUnit unit;
    // 12 has a code and 13 has none, so the pair checks the end of the known codes. An index
    // without a code gives an empty text, not a failure.
    const struct
    {
        quint16 Index;
        const char* Code;
    } codes[] = {{0, "COMLI"}, {3, "DF1"}, {12, "PROFIBUS_MSTR"}, {13, ""}, {0xFFFF, ""}};
    for (const auto& c : codes) {
        unit.SetProtocolType(c.Index);
        EXPECT_EQ(unit.GetProtocolTypeCode(), QString::fromLatin1(c.Code)) << c.Index;
    }

    // The names are looked up through the list's protocol types, so these must be filled before
    // the name checks; the codes above did without them.
    List.ProtocolTypes = ConfigDB()->ReadSection(QStringLiteral("PROTOCOL_TYPES"));
    unit.SetProtocolType(3);
    // The last name of the code's entries.
    EXPECT_EQ(unit.GetProtocolTypeName(), QStringLiteral("DF1 (Allen Bradley)"));
    unit.SetProtocolType(0);
    EXPECT_EQ(unit.GetProtocolTypeName(), QStringLiteral("Comli"));
    unit.SetProtocolType(5);
    // Index 5 gets an empty name here, again without a failure.
    EXPECT_EQ(unit.GetProtocolTypeName(), QString());
}

TEST_F(ProjectUnit, ChangeProtocolTypeOfAGateway)
{
    TTestUnit& gateway = NewUnit(QStringLiteral("GATE"), mrNo);
    MapsOf(gateway)->GatewayImage = true;
    gateway.SetProtocolType(1);
    // Making the gateway and setting type 1 may leave entries, and the checks at the end count
    // exact ones.
    Log.clear();
    TestPrompt().Clear();

    TestPrompt().Answer(mrCancel);
    gateway.ChangeProtocolType(3);
    // A cancelled question leaves the type at 1. The mapping list is not touched either, as the
    // log at the end holds only the accepted change.
    EXPECT_EQ(gateway.GetProtocolTypeIndex(), 1);
    gateway.ChangeProtocolType(1); // the same type asks nothing
    TestPrompt().Answer(mrOk);
    gateway.ChangeProtocolType(3);
    EXPECT_EQ(gateway.GetProtocolTypeIndex(), 3);
    EXPECT_EQ(Log, QStringList(QStringLiteral("maps.ChangeGatewayConfig 3")));
    // Three calls but two questions, the cancelled one and the accepted one; the call with the
    // type already set adds none.
    EXPECT_EQ(TestPrompt().Records().size(), 2u);
}

// ---- Outputs in use ------------------------------------------------------------------------------

TEST_F(ProjectUnit, OutputsInUseAreCounted)
{
    TTestUnit& unit = NewUnit(QStringLiteral("RADIO"), mrNo);
    // DOT2 is added twice, so one removal only lowers its count from 2 to 1 and it stays in use.
    // The second removal takes it out of the list.
    for (const char* name : {"DOT2", "AOT1", "DOT2", "DOT3"})
        unit.AddOutputInUse(QString::fromLatin1(name));
    EXPECT_EQ(unit.GetOutputInUseCount(QStringLiteral("DOT2")), 2);
    unit.RemoveOutputInUse(QStringLiteral("DOT2"));
    EXPECT_TRUE(unit.IsOutputInUse(QStringLiteral("DOT2")));
    unit.RemoveOutputInUse(QStringLiteral("DOT2"));
    EXPECT_FALSE(unit.IsOutputInUse(QStringLiteral("DOT2")));
    // Removing an output that was never added does nothing; its count is still 0 below and does
    // not go negative.
    unit.RemoveOutputInUse(QStringLiteral("POT9"));
    EXPECT_EQ(unit.GetOutputsInUse(), QStringList({QStringLiteral("AOT1"), QStringLiteral("DOT3")}));
    EXPECT_EQ(unit.IndexOfOutputInUse(QStringLiteral("DOT3")), 1);
    EXPECT_EQ(unit.GetOutputInUseCount(QStringLiteral("POT9")), 0);

    // The I/O list names the outputs at addresses; references and short
    // texts are no output names.
    IOOf(unit)->Names = {
        {1, QStringLiteral("DOT1")}, {2, QStringLiteral("#2")}, {3, QStringLiteral("X")}, {4, QStringLiteral("AOT1")}};
    unit.UpdateOutputsInUse(1, 5, true);
    // New outputs go to the end and the list is not sorted: DOT1 comes after DOT3. AOT1 was there
    // already, so its count rises from 1 to 2 and it keeps its place.
    EXPECT_EQ(unit.GetOutputsInUse(),
              QStringList({QStringLiteral("AOT1"), QStringLiteral("DOT3"), QStringLiteral("DOT1")}));
    EXPECT_EQ(unit.GetOutputInUseCount(QStringLiteral("AOT1")), 2);
    // The same call with false takes back what was added: DOT1 falls to 0 and leaves the list,
    // AOT1 falls to 1 and stays.
    unit.UpdateOutputsInUse(1, 5, false);
    EXPECT_EQ(unit.GetOutputsInUse(), QStringList({QStringLiteral("AOT1"), QStringLiteral("DOT3")}));

    TTestUnit& gateway = NewUnit(QStringLiteral("GATE"), mrNo);
    // A gateway keeps no record of outputs in use, so the call is accepted and has no effect.
    gateway.AddOutputInUse(QStringLiteral("DOT1"));
    EXPECT_FALSE(gateway.IsOutputInUse(QStringLiteral("DOT1")));
    EXPECT_TRUE(gateway.GetOutputsInUse().isEmpty());
}

// ---- Copy -----------------------------------------------------------------------------------------

class TOtherModel : public TTestUnit
{};

TEST_F(ProjectUnit, CopyTakesTheOtherUnitsSettings)
{
    TTestUnit& source = NewUnit(QStringLiteral("RADIO"), mrNo);
    source.SetNumTx(QStringLiteral("4"));
    source.SetDinDebounce(QStringLiteral("0.25"));
    source.SetSampleTime(QStringLiteral("15"));
    TTestUnit& target = NewUnit(QStringLiteral("RADIO"), mrNo);
    // Making the two units may leave entries, and the next check compares the whole log.
    Log.clear();

    target.CopyFrom(&source);
    EXPECT_EQ(target.GetNumTx(), QStringLiteral("4"));
    EXPECT_EQ(target.GetDinDebounce(), QStringLiteral("0.25"));
    EXPECT_EQ(target.GetSampleTime(), QStringLiteral("15"));
    // The order counts: the target's old I/O is deleted before the new is copied in, and the
    // mappings follow last. The I/O entry names the unit copied to, the mapping entry the unit
    // copied from.
    EXPECT_EQ(Log,
              QStringList({QStringLiteral("io.DeleteAll"), QStringLiteral("io.CopyToUnit ") + target.GetUnitID(),
                           QStringLiteral("io.RefreshParalysis"), QStringLiteral("maps.Copy ") + source.GetUnitID()}));

    // Not copied: another class, the copy flag off, a list that is no
    // plain mapping list.
    Log.clear();
    // TOtherModel adds nothing to TTestUnit, so the copy is refused for the class alone, even
    // though it is derived from the target's class.
    TOtherModel other;
    other.CreateIOAndMaps(false);
    target.CopyFrom(&other);
    target.MutableCommands().Copy = false;
    target.CopyFrom(&source);
    // Switched on again so that the last refusal can come only from the mapping list.
    target.MutableCommands().Copy = true;
    MapsOf(source)->PlainList = false;
    target.CopyFrom(&source);
    // The log is not cleared between the three attempts, so this one check covers them all.
    EXPECT_TRUE(Log.isEmpty());
}

TEST_F(ProjectUnit, CopyTakesAFreeOutputOffset)
{
    // The units get different addresses, 20 and 21, so the secondary address copied below is not
    // already taken at the target's address.
    TFakeAddresses::AllocateFrom = 20;
    TTestUnit& source = NewUnit(QStringLiteral("TXONLY"), mrNo);
    TFakeAddresses::AllocateFrom = 21;
    TTestUnit& target = NewUnit(QStringLiteral("TXONLY"), mrNo);
    ASSERT_EQ(target.GetOutputOffsetText(), QStringLiteral("0"));
    source.MutableCapabilities().Output_Offset = true;
    source.SetOutputOffset(QStringLiteral("16"));

    target.CopyFrom(&source);
    EXPECT_EQ(target.GetOutputOffsetText(), QStringLiteral("16"));
    // Offset 16 gives secondary address 16 / 8 = 2. The name keeps the target's own address 21: a
    // copy takes over the offset, not the address.
    EXPECT_EQ(target.GetUnitName(), QStringLiteral("TXONLY#21_2"));

    // An offset whose secondary address another unit at the address uses
    // stays where it was.
    std::unique_ptr<TTestUnit> holder;
    // Offset 24 means secondary address 3, which Holder now uses at address 21, the target's
    // address.
    Place(holder, QStringLiteral("Holder"), {21}, false, QStringLiteral("24"));
    source.SetOutputOffset(QStringLiteral("24"));
    target.CopyFrom(&source);
    // Still the 16 from the first copy. The refused offset neither replaces it nor sets it back to
    // 0.
    EXPECT_EQ(target.GetOutputOffsetText(), QStringLiteral("16"));
}

// ---- Deletion --------------------------------------------------------------------------------------

TEST_F(ProjectUnit, DeleteRecordsRemovesEveryPart)
{
    TTestUnit& unit = NewUnit(QStringLiteral("RADIO"), mrNo);
    unit.BindToXMLByID(Project->GetDocument());
    unit.SaveToDatabase(false);
    TXMLBase before;
    // Makes sure the element is on the disk first; otherwise finding none after the deletion would
    // prove nothing.
    ASSERT_TRUE(StoredUnitElement(before, unit.GetUnitID()));
    Log.clear();
    unit.DeleteUnit();
    // The mappings are released before the I/O list is emptied.
    EXPECT_EQ(Log, QStringList({QStringLiteral("maps.DeleteAllMappings release"), QStringLiteral("io.DeleteAll")}));
    EXPECT_TRUE(FakeAddressesOf(unit)->Addresses.isEmpty());
    EXPECT_EQ(UnitsDB()->GetLiveCount(), 0);
    // The unit object itself outlives DeleteUnit and stays in Units until TearDown; only its
    // records go, and it is no longer bound to an element.
    EXPECT_FALSE(unit.GetUnitElement());
    TXMLBase copy;
    EXPECT_FALSE(StoredUnitElement(copy, unit.GetUnitID()));
}

TEST_F(ProjectUnit, ConfirmAndDelete)
{
    std::unique_ptr<TTestUnit> host, child;
    Place(host, QStringLiteral("Host"), {10}, true);
    Place(child, QStringLiteral("Child"), {100}, false);
    // This link is what makes Host a host of serial units and blocks its deletion.
    child->SetParentUnitID(host->GetUnitID());

    // A host of serial units is not deleted.
    EXPECT_FALSE(host->ConfirmAndDelete());
    // Exactly one prompt, an error: the user is not asked for a confirmation that could not be
    // acted on.
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_EQ(TestPrompt().Records()[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(TestPrompt().Records()[0].Text,
              QStringLiteral("The unit configuration 'Host' contains a number of serial unit configurations") + CRLF +
                  QStringLiteral("The serial unit configurations it contains must be removed (moved or deleted) "
                                 "first before the unit configuration can be deleted"));

    TTestUnit& unit = NewUnit(QStringLiteral("RADIO"), mrNo);
    // Taken after all units are in place, so the check at the end does not depend on how many rows
    // the placed units have.
    const int rows = UnitsDB()->GetLiveCount();
    TestPrompt().Answer(mrNo);
    EXPECT_FALSE(unit.ConfirmAndDelete());
    // Three parties must agree: the user's answer, the monitor dialog and the unit list. Each
    // refuses once here while the unit stays.
    Dialogs.MonitorAnswer = false;
    TestPrompt().Answer(mrYes);
    EXPECT_FALSE(unit.ConfirmAndDelete());
    Dialogs.MonitorAnswer = true;
    List.ConfirmDeleteAnswer = false;
    TestPrompt().Answer(mrYes);
    EXPECT_FALSE(unit.ConfirmAndDelete());
    // After three refusals the list has not once been asked to delete the unit.
    EXPECT_FALSE(List.Calls.contains(QStringLiteral("DeleteUnitByID")));
    EXPECT_EQ(TestPrompt().Records().back().Text, QStringLiteral("Are you sure you wish to Delete the Unit '") +
                                                      unit.GetUnitName() +
                                                      QStringLiteral("' and all of its settings?"));

    List.ConfirmDeleteAnswer = true;
    TestPrompt().Answer(mrYes);
    EXPECT_TRUE(unit.ConfirmAndDelete());
    EXPECT_TRUE(List.Calls.contains(QStringLiteral("DeleteUnitByID")));
    EXPECT_EQ(UnitsDB()->GetLiveCount(), rows - 1);
}

// ---- Broadcast groups and helpers --------------------------------------------------------------------

TEST_F(ProjectUnit, SelectBroadcastGroup)
{
    std::unique_ptr<TTestUnit> member, group;
    Place(member, QStringLiteral("Member"), {5}, true);
    // No group class has been set yet, so there is nothing to select and the result is mrCancel.
    EXPECT_EQ(member->SelectBroadcastGroup(nullptr), mrCancel);

    // Tells groups by their name, so any placed unit called "Group" counts as one. The check for
    // null comes first because the name is read through the pointer.
    member->SetBroadcastGroupClass([](const TUnitBase* unit) { return unit && unit->GetUnitName() == "Group"; });
    // No groups: the user must choose Ignore to go on.
    TestPrompt().Answer(mrCancel);
    EXPECT_EQ(member->SelectBroadcastGroup(nullptr), mrCancel);
    TestPrompt().Answer(mrIgnore);
    // Ignore lets the user go on without a group, and the caller sees mrOk, not the button
    // pressed.
    EXPECT_EQ(member->SelectBroadcastGroup(nullptr), mrOk);

    Place(group, QStringLiteral("Group"), {40}, true);
    EXPECT_EQ(member->GetBroadcastGroups(), QList<TUnitBase*>({group.get()}));
    EXPECT_TRUE(member->IsOfBroadcastGroupClass(group.get()));
    // Refers to the group by its address, 40.
    member->SetBroadcastAddressRef(QStringLiteral("#40"));
    TestPrompt().Answer(mrCancel);
    EXPECT_EQ(member->SelectBroadcastGroup(nullptr), mrCancel);
    TestPrompt().Answer(mrOk);
    // A value of no meaning of its own, chosen to show that the selector's result is returned
    // unchanged once the warning is accepted.
    Dialogs.SelectorResult = 5;
    EXPECT_EQ(member->SelectBroadcastGroup(nullptr), 5);
    EXPECT_EQ(TestPrompt().Records().back().Text,
              QStringLiteral("This will change the address on which this unit listens for broadcasts messages."));
}

TEST_F(ProjectUnit, OwnersAndSortOrders)
{
    std::unique_ptr<TTestUnit> a, b;
    // The first unit comes first by address (9 before 30) but last by name, so the two comparisons
    // cannot be mixed up unnoticed.
    Place(a, QStringLiteral("b-unit"), {9}, true);
    Place(b, QStringLiteral("A-unit"), {30}, true);
    TObjectBasic plain;
    EXPECT_LT(TUnit::CompareUnitsByAddress(a.get(), b.get()), 0);
    EXPECT_GT(TUnit::CompareUnitsByName(a.get(), b.get()), 0); // case-sensitive: 'b' after 'A'
    // An object that is not a unit compares as equal instead of failing.
    EXPECT_EQ(TUnit::CompareUnitsByAddress(a.get(), &plain), 0);

    // A chain of two plain objects under the unit. The search must climb more than one owner to
    // reach it, and gives null where the chain has no unit.
    TObjectBasic inner(a.get());
    TObjectBasic deeper(&inner);
    EXPECT_EQ(TUnit::FindOwningUnit(&deeper), a.get());
    EXPECT_EQ(TUnit::FindOwningUnit(&plain), nullptr);
    EXPECT_EQ(TUnit::AsUnit(&plain), nullptr);
}

TEST_F(ProjectUnit, GatewayAddressChangeRekeysItsImages)
{
    TFakeAddresses::AllocateFrom = 30;
    TTestUnit& gateway = NewUnit(QStringLiteral("GATE"), mrNo);
    Log.clear();
    // Creation gives the gateway its first address and may already have asked for images, so the
    // count starts afresh.
    MapsOf(gateway)->KeyedImageAsks = 0;
    gateway.SetAddressText(QStringLiteral("32"));
    // The same address again is no change and must not move the images a second time.
    gateway.SetAddressText(QStringLiteral("32"));
    // The images are moved once, for the one change.
    EXPECT_EQ(MapsOf(gateway)->KeyedImageAsks, 1);
    EXPECT_TRUE(Log.isEmpty()) << Log.join(u'|').toStdString();
    EXPECT_EQ(Row(0).ADDRESS, QStringLiteral("32"));

    gateway.MarkMappedOutputs();
    gateway.ResolveMappingRefs();
    // Each call passes on to the mapping list once, in the order called.
    EXPECT_EQ(Log, QStringList({QStringLiteral("maps.MarkOutputsInUse"), QStringLiteral("maps.Resolve")}));
    TTestUnit& radio = NewUnit(QStringLiteral("RADIO"), mrNo);
    EXPECT_FALSE(gateway.HasMappingsTo(&radio));
    // Stands for a mapping to the radio, so that the two calls below have something to find and to
    // delete.
    MapsOf(gateway)->Referenced = {&radio};
    EXPECT_TRUE(gateway.HasMappingsTo(&radio));
    gateway.DeleteMappingsTo(&radio);
    EXPECT_FALSE(gateway.HasMappingsTo(&radio));
}

} // namespace
