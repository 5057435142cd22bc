// The legacy-protocol mappings of N8 units: incoming mappings with their
// virtual addresses and legacy registers, legacy write mappings to another
// N8 unit, and poll mappings with one row per source address.
#include "N8UnitTestSupport.h"

#include "legacy/LegacyServices.h"
#include "legacy/mappings/Maps.h"
#include "n8model/io/IOList.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/PollMappings.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/XMLConfig.h"

#include <QDir>
#include <QFile>

namespace {

using namespace tarvix::test;

// A unit of an expansion module on a serial line: it sends from eight
// legacy registers only.
class TSerialExpansionTestUnit : public TTestUnit
{
public:
    bool IsSerialExpansionUnit() const override { return true; }
};

// Two of these are texts CreateIncomingMapping hands back. DestinationRef is the record's
// reference as it stands after that call, which may differ from the one passed in.
struct TSent
{
    QString RegisterText;
    QString VirtualAddressText;
    QString DestinationRef;
};

class TN8LegacyTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        TN8ProjectTest::SetUp();
        // Held in an optional so that the registration starts after the base SetUp and ends at a
        // chosen point in TearDown. From here on, Add with "RADIO" builds the expansion unit
        // above, while "GATE" is left to the base fixture.
        FSerial.emplace(UnitClasses(), QStringLiteral("RADIO"), TUnitModelClass{[](IObjectInterface*) {
                            return std::unique_ptr<TUnitBase>(std::make_unique<TSerialExpansionTestUnit>());
                        }});
    }
    void TearDown() override
    {
        FSerial.reset();
        TN8ProjectTest::TearDown();
    }
    // A serial expansion unit (RADIO) or a gateway unit (GATE) at the address.
    TUnit* Source(int address, const char* model = "RADIO") { return Add<TUnit>(QString::fromLatin1(model), address); }
    // Names the destination twice: by unit ID and as "#" plus its address. The reference is the
    // part a later delete must match, so a caller that deletes a mapping at a virtual address has
    // to replace it with the one Send returned.
    static TMappingV1InputRecord RecordFrom(TUnit* source, TUnitN8Base* destination)
    {
        TMappingV1InputRecord record;
        record.DestinationName = destination->GetUnitID();
        record.DestinationRef = QStringLiteral("#") + destination->GetAddressText();
        record.SourceUnitName = source->GetUnitID();
        record.SourceUnit = source;
        record.NumberingFlag = 1;
        return record;
    }
    // A new legacy mapping of the source to the destination's register.
    TSent Send(TUnit* source, TUnitN8Base* destination, qint32 imReg)
    {
        // The record is a non-const local because creating the mapping may redirect it: for the
        // ninth mapping to unit 12 the reference goes in as "#12" and comes back as "#13".
        TMappingV1InputRecord record = RecordFrom(source, destination);
        TSent sent;
        destination->CreateIncomingMapping(record, imReg, QString(), sent.RegisterText, sent.VirtualAddressText);
        sent.DestinationRef = record.DestinationRef;
        return sent;
    }
    // Gives the addresses in list order, so the comparisons in the tests check order too. A unit
    // without an address list gives an empty result.
    static QList<int> AddressesOf(const TUnit* unit)
    {
        QList<int> addresses;
        if (const IUnitAddresses* list = unit->GetAddresses())
            for (int i = 0; i < list->Count(); ++i)
                addresses.append(list->AddressText(i).toInt());
        return addresses;
    }

private:
    std::optional<TScopedRegistration<TUnitModelClass, QString>> FSerial;
};

TEST_F(TN8LegacyTest, TheWindowOfASourceRollsOverToASpareAddress)
{
    TUnitN8* unit = AddN8(12);
    TUnit* source = Source(40);
    // Eight mappings fill registers #0 to #7 at the unit's own address. There the virtual address
    // text is the unit's ID, not "#12".
    for (int i = 0; i < 8; ++i) {
        const TSent sent = Send(source, unit, 40001 + i);
        EXPECT_EQ(sent.RegisterText, "#" + QString::number(i));
        EXPECT_EQ(sent.VirtualAddressText, unit->GetUnitID());
    }
    // All eight registers at 12 are taken, so the numbering restarts at #0 on the next free
    // address, 13. From here the sender must address "#13", which is why the record's reference
    // changes as well.
    const TSent ninth = Send(source, unit, 40009);
    EXPECT_EQ(ninth.RegisterText, "#0");
    EXPECT_EQ(ninth.VirtualAddressText, "#13");
    EXPECT_EQ(ninth.DestinationRef, "#13");
    // The spare address becomes one of the unit's own addresses, so no other unit can be given it
    // while mappings use it.
    EXPECT_EQ(AddressesOf(unit), (QList<int>{12, 13}));
    const TSent tenth = Send(source, unit, 40010);
    EXPECT_EQ(tenth.RegisterText, "#1");
    EXPECT_EQ(tenth.VirtualAddressText, "#13");

    TMappingsV1Incoming* incoming = unit->GetMappings()->GetLegacyIncoming();
    EXPECT_EQ(incoming->GetVirtualAddresses(), (QList<int>{12, 13}));
    EXPECT_EQ(unit->GetIOs()->GetRegisterCount(40009), 1);
    // A mapping at the unit's own address stores 0, whereas GetVirtualAddresses reports the real
    // address, 12.
    EXPECT_EQ(incoming->Incoming(0)->GetStoredVirtualAddress(), 0);

    // The last user of an address takes it away; one of two keeps it.
    ASSERT_TRUE(incoming->DeleteIncoming(incoming->Incoming(9)));
    // Index 9 is the tenth mapping. The ninth still sits at 13, so the address stays. Deleting
    // from the end also keeps index 8 pointing at the ninth mapping for the next step.
    EXPECT_EQ(AddressesOf(unit), (QList<int>{12, 13}));
    ASSERT_TRUE(incoming->DeleteIncoming(incoming->Incoming(8)));
    EXPECT_EQ(AddressesOf(unit), (QList<int>{12}));
    EXPECT_EQ(unit->GetIOs()->GetRegisterCount(40009), 0);
}

// While it lives, the file of a document cannot be written: a folder with
// something in it holds its name. The file comes back after.
class TUnwritableFile
{
public:
    // Moves the real file aside, then creates a folder under its name. The inner folder keeps the
    // outer one from being empty, so it can't simply be replaced by a file. FMoved stays false
    // when there was no file to move.
    explicit TUnwritableFile(const QString& path) : FPath(path), FAside(path + QStringLiteral(".aside"))
    {
        FMoved = QFile::rename(FPath, FAside);
        QDir().mkpath(FPath + QStringLiteral("/in-the-way"));
    }
    ~TUnwritableFile()
    {
        // The folder has to go first: QFile::rename doesn't overwrite, so with the folder still
        // there the file would stay under its ".aside" name.
        QDir(FPath).removeRecursively();
        if (FMoved)
            QFile::rename(FAside, FPath);
    }
    // A copy would clear the folder and move the file back a second time, while the other object
    // still counts on the block.
    TUnwritableFile(const TUnwritableFile&) = delete;
    TUnwritableFile& operator=(const TUnwritableFile&) = delete;

private:
    QString FPath;
    QString FAside;
    bool FMoved = false;
};

// A deletion whose file save fails has still taken the mapping away: its
// virtual address leaves the unit with its last mapping all the same.
TEST_F(TN8LegacyTest, AFailedSaveStillGivesUpAnAddressNoLongerUsed)
{
    TUnitN8* unit = AddN8(12);
    TUnit* source = Source(40);
    QList<TSent> sent;
    for (int i = 0; i < 10; ++i)
        sent.append(Send(source, unit, 40001 + i));
    ASSERT_EQ(sent[9].DestinationRef, "#13");
    TMappingsV1Incoming* incoming = unit->GetMappings()->GetLegacyIncoming();
    ASSERT_NE(incoming->GetDocument(), nullptr);
    // This is the path that gets blocked. An empty name would block nothing and the expected
    // exceptions would not come, so the test stops here in that case.
    const QString file = incoming->GetDocument()->HeldFileName();
    ASSERT_FALSE(file.isEmpty());
    // Looks mappings up by register because list indices shift as the cases below delete entries.
    const auto byIMReg = [incoming](qint32 imReg) -> TMappingV1Incoming* {
        for (int i = 0; i < incoming->GetCount(); ++i)
            if (incoming->Incoming(i)->GetIMReg() == imReg)
                return incoming->Incoming(i);
        return nullptr;
    };
    // The cases share one unit and depend on their order. Registers 40009 and 40010 sit at address
    // 13: the first case removes 40010 and 13 stays, the second removes 40009 and 13 goes. The
    // third removes 40001 at address 12, which stays because it is the unit's own.
    const struct
    {
        const char* What;
        int Sent;      // the mapping made by this send
        bool BySender; // deleted as its sender deletes it: by the record
        QList<int> Addresses;
    } cases[] = {
        {"one of two mappings at the virtual address", 9, false, {12, 13}},
        {"the last mapping at the virtual address", 8, true, {12}},
        {"a mapping at the unit's own address", 0, false, {12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const qint32 imReg = 40001 + c.Sent;
        TMappingV1Incoming* mapping = byIMReg(imReg);
        ASSERT_NE(mapping, nullptr);
        const int count = incoming->GetCount();
        {
            // The inner block ends the obstruction before the checks and before the next case, so
            // each case starts with the real file back in place.
            TUnwritableFile blocked(file);
            if (c.BySender) {
                TMappingV1InputRecord record = RecordFrom(source, unit);
                // Register "#0" is in use at both addresses, by 40001 at 12 and by 40009 at 13.
                // The reference "#13" from the send is what tells them apart; the "#12" that
                // RecordFrom fills in would point to the wrong one.
                record.DestinationRef = sent[c.Sent].DestinationRef;
                EXPECT_THROW(unit->DeleteIncomingMapping(record, sent[c.Sent].RegisterText), Exception);
            } else {
                EXPECT_THROW(incoming->DeleteIncoming(mapping), Exception);
            }
        }
        // The exception reports the failed save, but the deletion in memory is not rolled back.
        // List, register use and addresses must agree with each other as after a successful
        // delete.
        EXPECT_EQ(incoming->GetCount(), count - 1);
        EXPECT_EQ(byIMReg(imReg), nullptr);
        EXPECT_EQ(unit->GetIOs()->GetRegisterCount(imReg), 0);
        EXPECT_EQ(AddressesOf(unit), c.Addresses);
        EXPECT_EQ(incoming->GetVirtualAddresses(), c.Addresses);
    }
}

TEST_F(TN8LegacyTest, TheTwoHundredAndFirstMappingIsRefused)
{
    TUnitN8* unit = AddN8(12);
    unit->SetUnitName(QStringLiteral("Pump"));
    // A gateway is not held to the window of eight registers, so one sender can reach the limit of
    // the unit itself.
    TUnit* gateway = Source(40, "GATE");
    for (int i = 0; i < 200; ++i)
        Send(gateway, unit, 40001 + i);
    EXPECT_EQ(unit->GetMappings()->GetLegacyIncoming()->GetCount(), 200);
    // Caught by hand instead of with EXPECT_THROW because the message text is checked too.
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        Send(gateway, unit, 40300);
        ADD_FAILURE() << "the 201st mapping was made";
    } catch (const EOutOfAddresses& e) {
        EXPECT_EQ(e.Message(), "The limit of 200 input mappings for 'Pump' has been reached.\r\n\r\n"
                               "No more than 200 legacy mappings may be made to this unit.");
    }
}

TEST_F(TN8LegacyTest, NoSpareAddressAboveTheBase)
{
    TUnitN8* unit = AddN8(90);
    unit->SetUnitName(QStringLiteral("High"));
    // Takes 91 to 95, which leaves nothing above base address 90. Lower addresses such as 89 are
    // still free, and that is what sets this case apart from the next test.
    for (int address = 91; address <= 95; ++address)
        Source(address, "GATE");
    TUnit* source = Source(40);
    // These eight fit at address 90 itself; the ninth mapping is the first to need a spare
    // address.
    for (int i = 0; i < 8; ++i)
        Send(source, unit, 40001 + i);
    try {
        Send(source, unit, 40009);
        ADD_FAILURE() << "a spare address was found";
    } catch (const EOutOfAddresses& e) {
        EXPECT_TRUE(e.Message().startsWith("'High' does not have any spare unit address space above its' base "
                                           "address."));
    }
}

TEST_F(TN8LegacyTest, NoSpareAddressAtAll)
{
    TUnitN8* unit = AddN8(1);
    TUnit* source = Source(2);
    // Together with units 1 and 2 this occupies 1 to 95, so there is no free address on either
    // side of the base.
    for (int address = 3; address <= 95; ++address)
        Source(address, "GATE");
    for (int i = 0; i < 8; ++i)
        Send(source, unit, 40001 + i);
    try {
        Send(source, unit, 40009);
        ADD_FAILURE() << "a spare address was found";
    } catch (const EOutOfAddresses& e) {
        // With no free address anywhere the exception carries an empty message, unlike the
        // explanation given when lower addresses are still free. Code that shows the message has
        // to cope with that.
        EXPECT_TRUE(e.Message().isEmpty()) << e.Message().toStdString();
    }
}

TEST_F(TN8LegacyTest, AnAddressChangeMovesOnlyItsMappings)
{
    TUnitN8* unit = AddN8(11);
    TUnit* source = Source(40);
    // Twenty mappings in blocks of eight: 8 at address 11, 8 at 12 and the remaining 4 at 13.
    for (int i = 0; i < 20; ++i)
        Send(source, unit, 40001 + i);
    TMappingsV1Incoming* incoming = unit->GetMappings()->GetLegacyIncoming();
    EXPECT_EQ(incoming->GetVirtualAddresses(), (QList<int>{11, 12, 13}));
    // Only mappings stored at 12 may move. Those at the unit's own address hold 0 and those at 13
    // hold 13, so neither group matches the old address.
    incoming->UnitAddressChanged(unit, QStringLiteral("#12"), QStringLiteral("#14"));
    QList<int> stored;
    for (int i = 0; i < incoming->GetCount(); ++i)
        stored.append(incoming->Incoming(i)->GetStoredVirtualAddress());
    EXPECT_EQ(stored.count(0), 8);
    EXPECT_EQ(stored.count(14), 8);
    EXPECT_EQ(stored.count(13), 4);
    EXPECT_EQ(stored.count(12), 0);
}

TEST_F(TN8LegacyTest, ALegacyWriteToAnN8MakesItsIncomingMapping)
{
    TUnitN8* unit = AddN8(12);
    TUnitN8* destination = AddN8(20);
    TMappingEditorValues values;
    values.Destination = destination->GetUnitID();
    // The editor's remote register is the register on the destination, so 40 ends up as the IMReg
    // of the incoming mapping. The write itself then points at the legacy register handed out for
    // it, "#0".
    values.RemoteRegister = QStringLiteral("#40");
    values.RegLocal = 40001;
    TMappingV1Write* write = unit->GetMappings()->GetLegacyWrite()->CreateFromEditor(nullptr, values);
    ASSERT_NE(write, nullptr);
    TMappingsV1Incoming* incoming = destination->GetMappings()->GetLegacyIncoming();
    ASSERT_EQ(incoming->GetCount(), 1);
    EXPECT_EQ(incoming->Incoming(0)->GetIMReg(), 40);
    EXPECT_EQ(incoming->Incoming(0)->GetIReg(), 0);
    EXPECT_EQ(write->GetRegRemoteText(), "#0");
    // 0 again means the destination's own address; a first mapping needs no virtual one.
    EXPECT_EQ(write->GetVDst(), 0);
    EXPECT_EQ(destination->GetIOs()->GetRegisterCount(40), 1);

    // An edit takes the old incoming mapping away before it makes the new one.
    values.RemoteRegister = QStringLiteral("#41");
    // Were the old incoming mapping left behind, the count would be 2 and register 40 would still
    // be in use. The checks below look at both.
    write->AssignFromEditor(nullptr, values);
    ASSERT_EQ(incoming->GetCount(), 1);
    EXPECT_EQ(incoming->Incoming(0)->GetIMReg(), 41);
    EXPECT_EQ(destination->GetIOs()->GetRegisterCount(40), 0);
    EXPECT_EQ(destination->GetIOs()->GetRegisterCount(41), 1);
}

TEST_F(TN8LegacyTest, PollRowsForEverySourceAddress)
{
    TUnitN8* unit = AddN8(5);
    TUnit* source = Source(40);
    // Seventeen mappings take 8 + 8 + 1 registers, hence three source addresses: 5, 6 and 7.
    for (int i = 0; i < 17; ++i)
        Send(source, unit, 40001 + i);
    EXPECT_EQ(unit->GetMappings()->GetLegacyIncoming()->GetVirtualAddresses(), (QList<int>{5, 6, 7}));
    TMappingEditorValues values;
    values.Destination = source->GetUnitID();
    TMappingPoll* poll = unit->GetMappings()->GetPoll()->CreateFromEditor(nullptr, values);
    ASSERT_NE(poll, nullptr);

    TXMLConfig document;
    // The single poll is spread over several rows only when the unit document is written, so the
    // test reads the written document and not the mapping list.
    document.LoadFromBytes(WriteUnitDocument(*unit, N8V257));
    const TXMLNode table = FindPath(document.DocumentElement(), {"group=KAVROProtocol", "table=PollMapping"});
    QStringList sources;
    QList<QStringList> rows;
    for (const TXMLNode& row : TXMLBase::FindChildElements(table, QStringLiteral("tr"), true)) {
        QStringList cells = CellTexts(row);
        sources.append(cells.at(2));
        // Cell 2 holds the source address. It is collected and then cut out, so that what remains
        // of the three rows can be compared as a whole.
        cells.removeAt(2);
        rows.append(cells);
    }
    EXPECT_EQ(sources, (QStringList{"5", "6", "7"}));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0), rows.at(1));
    EXPECT_EQ(rows.at(0), rows.at(2));
    // The project keeps 0.
    EXPECT_EQ(poll->GetSource(), 0);
}

TEST_F(TN8LegacyTest, EachPollTakesTheAddressesOfItsOwnRoute)
{
    TUnitN8* unit = AddN8(5);
    TUnit* wide = Source(40);
    TUnit* narrow = Source(41);
    TUnit* silent = Source(42);
    for (int i = 0; i < 17; ++i)
        Send(wide, unit, 40001 + i);
    // Each sender has its own window of eight. The first eight of narrow share address 5 with
    // those of wide, and its ninth goes to 6, the address wide already uses, so no new one is
    // taken.
    for (int i = 0; i < 9; ++i)
        Send(narrow, unit, 40101 + i);
    TMappingsPoll* polls = unit->GetMappings()->GetPoll();
    TMappingEditorValues values;
    // The polls are made in a mixed order, with narrow twice, so that a result carried over from
    // one poll to the next would show up in the rows.
    for (const TUnit* source : {narrow, silent, wide, narrow}) {
        values.Destination = source->GetUnitID();
        ASSERT_NE(polls->CreateFromEditor(nullptr, values), nullptr);
    }
    // Asked one by one, outside a write.
    TMappingsV1Incoming* incoming = unit->GetMappings()->GetLegacyIncoming();
    const QList<int> ofWide = incoming->GetVirtualAddressesOfRoute(wide->GetUnitID(), {});
    const QList<int> ofNarrow = incoming->GetVirtualAddressesOfRoute(narrow->GetUnitID(), {});
    EXPECT_EQ(ofWide, (QList<int>{5, 6, 7}));
    EXPECT_EQ(ofNarrow, (QList<int>{5, 6}));
    // A source without mappings has no virtual addresses, yet its poll still gets one row when
    // written, from the unit's own address 5.
    EXPECT_TRUE(incoming->GetVirtualAddressesOfRoute(silent->GetUnitID(), {}).isEmpty());

    TXMLConfig document;
    document.LoadFromBytes(WriteUnitDocument(*unit, N8V257));
    const TXMLNode table = FindPath(document.DocumentElement(), {"group=KAVROProtocol", "table=PollMapping"});
    QStringList sources;
    for (const TXMLNode& row : TXMLBase::FindChildElements(table, QStringLiteral("tr"), true))
        sources.append(CellTexts(row).at(2));
    // Read in poll order: narrow gives 5, 6; silent gives 5; wide gives 5, 6, 7; narrow again
    // gives 5, 6.
    EXPECT_EQ(sources, (QStringList{"5", "6", "5", "5", "6", "7", "5", "6"}));
}

// The index takes each mapping's route keys as the unit list makes them from
// its source, repeaters and virtual address.
TEST_F(TN8LegacyTest, TheIndexKeysAreTheRoutesOfTheUnitList)
{
    TUnitN8* unit = AddN8(5);
    TUnit* source = Source(40);
    // Stands at 41 to serve as the repeater "#41" in the paths below.
    Source(41);
    struct TCase
    {
        QString Source;
        QStringList Path;
        int VirtualAddress;
    };
    // Covers own and virtual addresses, values on both sides of 127, paths with a trailing "-1",
    // and references that name no unit. The expected keys come from the unit list, so the index
    // must treat odd input exactly as the list does.
    const TCase cases[] = {
        {source->GetUnitID(), {}, 0},
        {source->GetUnitID(), {}, 6},
        {QStringLiteral("#40"), {}, 127},
        {QStringLiteral("#40"), {QStringLiteral("#41")}, 7},
        {QStringLiteral("#40"), {QStringLiteral("#41"), QStringLiteral("-1")}, 8},
        {QStringLiteral("#40"), {QStringLiteral("unknown")}, 9},
        {QStringLiteral("#40"), {}, 128},
        {QStringLiteral("#40"), {}, 200},
        {QStringLiteral("#127"), {}, 1},
        {QStringLiteral("#128"), {}, 6},
        {QStringLiteral("#0"), {}, 6},
        {QStringLiteral("-1"), {}, 6},
        {QStringLiteral("unknown"), {}, 6},
    };
    TMappingsV1Incoming* incoming = unit->GetMappings()->GetLegacyIncoming();
    std::vector<TMappingV1Incoming*> mappings;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Send(source, unit, 40001 + int(i));
        // The mapping just sent is the last in the list. Pointers are kept so that the odd values
        // can be assigned after all mappings exist and don't influence how later ones are placed.
        mappings.push_back(incoming->Incoming(incoming->GetCount() - 1));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i)
        mappings[i]->Assign(cases[i].Source, cases[i].Path, 40001 + int(i), int(i), cases[i].VirtualAddress);
    const IUnitList* units = incoming->GetUnits();
    ASSERT_NE(units, nullptr);

    // The values were changed after the mappings were made, so the keys are built anew before they
    // are compared.
    incoming->Index().Rebuild();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TMappingV1Incoming* mapping = mappings[i];
        const QString text = mapping->GetSourceText();
        const QStringList path = mapping->GetRepeaterPath();
        const quint64 virtualKey = units->PathKeyFromRefAndAddress(text, mapping->GetVirtualAddress(), path);
        EXPECT_EQ(mapping->SourceRouteKey, units->PathKeyFromRef(text, path)) << cases[i].Source.toStdString();
        EXPECT_EQ(mapping->VirtualRouteKey, virtualKey) << cases[i].Source.toStdString();
        // The full key is the virtual route key with the legacy register in its low bits, here the
        // case number. Without a route key it must be 0, not the bare register number, or mappings
        // without a route could be mistaken for a real key.
        EXPECT_EQ(mapping->FullKey, virtualKey ? virtualKey | quint64(i) : 0) << cases[i].Source.toStdString();
    }
}

TEST_F(TN8LegacyTest, OnePollMappingPerRoute)
{
    TUnitN8* unit = AddN8(5);
    TUnit* target = Source(40, "GATE");
    TUnit* repeater = Source(41, "GATE");
    TMappingEditorValues values;
    values.Destination = target->GetUnitID();
    TMappingsPoll* polls = unit->GetMappings()->GetPoll();
    polls->CreateFromEditor(nullptr, values);
    polls->CreateFromEditor(nullptr, values);
    // The repeater makes this a different route to the same target, so it is no duplicate of the
    // first two.
    values.RepeaterPath = {repeater->GetUnitID()};
    polls->CreateFromEditor(nullptr, values);
    // Three polls were made and one is dropped. The 2 returned matches the number left, not the
    // number removed.
    EXPECT_EQ(polls->RemoveDuplicates(), 2);
    EXPECT_EQ(polls->GetCount(), 2);
}

TEST_F(TN8LegacyTest, MinusOneReadsBack)
{
    TUnitN8* unit = AddN8(12);
    TXMLConfig document;
    // The last two cells are the ones under test: the legacy register, -1, and the unit's
    // register, 40050.
    document.LoadFromBytes(R"(<group name="N8Config"><group name="KAVROProtocol"><table name="V1IncomingMap">
        <tr><val>40</val><val>0</val><val>0</val><val>0</val><val>0</val><val>0</val><val>0</val><val>-1</val>
        <val>40050</val></tr></table></group></group>)");
    TXMLNode own;
    unit->GetMappings()->LoadConfiguration(&document, document.DocumentElement(), own, true, N8V257);
    TMappingsV1Incoming* incoming = unit->GetMappings()->GetLegacyIncoming();
    ASSERT_EQ(incoming->GetCount(), 1);
    EXPECT_EQ(incoming->Incoming(0)->GetIReg(), -1);
    EXPECT_EQ(incoming->Incoming(0)->GetIMReg(), 40050);
    // Loading a mapping must count its register as used, just as creating one does.
    EXPECT_EQ(unit->GetIOs()->GetRegisterCount(40050), 1);

    // A mapping without legacy register is never found by a record.
    TUnit* source = Source(40, "GATE");
    TMappingV1InputRecord record = RecordFrom(source, unit);
    // The stored legacy register is -1 too, so a plain comparison would find this mapping. The
    // search has to treat -1 as no register at all.
    EXPECT_EQ(incoming->FindByRecordAndIReg(record, -1), nullptr);
}

// A unit with the legacy subsystem's own mapping list.
class TLegacyMapsUnit : public TTestUnit
{
public:
    std::unique_ptr<IUnitMapList> CreateMaps() override { return CreateLegacyMapList(*this); }
};

class TN8LegacyRoundTripTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        TN8ProjectTest::SetUp();
        FLegacy.emplace(UnitClasses(), QStringLiteral("RADIO"), TUnitModelClass{[](IObjectInterface*) {
                            return std::unique_ptr<TUnitBase>(std::make_unique<TLegacyMapsUnit>());
                        }});
    }
    void TearDown() override
    {
        TN8ProjectTest::TearDown();
        FLegacy.reset();
    }
    // Both sides' records: the legacy unit's mappings, the N8 unit's incoming
    // and legacy write mappings.
    QStringList Records(const QString& legacyID, const QString& n8ID) const
    {
        // Gathers everything as text so that the state before and after a reopen can be compared
        // in one step, order included.
        QStringList texts;
        const TMaps* maps = MapsOf(Units->FindByID(legacyID));
        auto* n8 = dynamic_cast<TUnitN8*>(Units->FindByID(n8ID));
        // A single "missing" entry makes the size check in the test fail with a readable text
        // instead of a null access.
        if (!maps || !n8)
            return {QStringLiteral("missing")};
        // The destination as its address: the open names a unit by its ID.
        for (int i = 0; i < maps->Count(); ++i) {
            QString address;
            TMapping::UnitRefToAddressText(maps->Item(i)->GetDestinationUnitRef(), address);
            texts << QStringLiteral("legacy %1>%2:%3")
                         .arg(maps->Item(i)->GetSourceIOName(), address, maps->Item(i)->GetDestinationIOName());
        }
        const TMappingsV1Incoming* incoming = n8->GetMappings()->GetLegacyIncoming();
        for (int i = 0; i < incoming->GetCount(); ++i) {
            const TMappingV1Incoming* m = incoming->Incoming(i);
            texts << QStringLiteral("in %1 at %2:%3 to %4")
                         .arg(m->GetSourceText())
                         .arg(m->GetVirtualAddress())
                         .arg(m->GetIReg())
                         .arg(m->GetIMReg());
        }
        const TMappingsV1Write* writes = n8->GetMappings()->GetLegacyWrite();
        for (int i = 0; i < writes->GetCount(); ++i)
            texts << QStringLiteral("write %1:%2")
                         .arg(writes->Write(i)->GetDestinationText(), writes->Write(i)->GetRegRemoteText());
        return texts;
    }

private:
    std::optional<TScopedRegistration<TUnitModelClass, QString>> FLegacy;
};

TEST_F(TN8LegacyRoundTripTest, ALegacyUnitMappedToAnN8AndBackSurvivesSaveAndReopen)
{
    TUnitN8* n8 = AddN8(12);
    TUnit* legacy = Add<TUnit>(QStringLiteral("RADIO"), 40);
    ASSERT_TRUE(n8 && legacy);
    TMaps* maps = MapsOf(legacy);
    ASSERT_NE(maps, nullptr);

    // Two legacy mappings to the N8: each gets its incoming mapping, the
    // second the next legacy register.
    QStringList destinationIOs;
    // Two registers are sent from the same input, so the legacy registers must differ even though
    // the senders' side is identical.
    for (const int imReg : {40001, 40002}) {
        TMap* mapping = maps->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"), {}, {},
                                                   QStringLiteral("#12"), QStringLiteral("None"), false, false);
        ASSERT_NE(mapping, nullptr);
        QString destinationIO;
        // This call makes the incoming mapping where there is none and returns its legacy register
        // through the last argument. The mapping has to be given that register before its text is
        // asked for.
        ASSERT_TRUE(n8->FindIncomingMapping(mapping, QString::number(imReg), destinationIO));
        mapping->SetDestinationIO(destinationIO);
        destinationIOs << destinationIO;
        EXPECT_EQ(n8->GetIncomingMappingText(mapping), QString::number(imReg));
    }
    EXPECT_EQ(destinationIOs, QStringList({"#1", "#2"}));
    EXPECT_EQ(n8->GetIOs()->GetRegisterCount(40002), 1);

    // And back: a legacy write of the N8 to the legacy unit.
    TMappingEditorValues values;
    values.Destination = legacy->GetUnitID();
    values.RemoteRegister = QStringLiteral("#3");
    values.RegLocal = 40010;
    ASSERT_NE(n8->GetMappings()->GetLegacyWrite()->CreateFromEditor(nullptr, values), nullptr);

    // The IDs are copied now because the unit pointers must not be used after Reopen; units and
    // map lists are looked up again by ID.
    const QString legacyID = legacy->GetUnitID(), n8ID = n8->GetUnitID();
    const QStringList before = Records(legacyID, n8ID);
    // Two legacy mappings, their two incoming mappings and one legacy write make five. The check
    // also keeps two equally incomplete lists from passing as a successful round trip.
    ASSERT_EQ(before.size(), 5) << before.join(QLatin1Char('\n')).toStdString();
    Reopen();
    EXPECT_EQ(Records(legacyID, n8ID), before);

    // The reopened N8 still serves the legacy mappings: it names their
    // registers and deleting one takes its incoming mapping away.
    auto* reopened = dynamic_cast<TUnitN8*>(Units->FindByID(n8ID));
    TMaps* reopenedMaps = MapsOf(Units->FindByID(legacyID));
    ASSERT_TRUE(reopened && reopenedMaps);
    EXPECT_EQ(reopened->GetIOs()->GetRegisterCount(40002), 1);
    // Item 1 is the second legacy mapping, the one for 40002. Its text has to be read before the
    // next call, which takes the incoming mapping away.
    EXPECT_EQ(reopened->GetIncomingMappingText(reopenedMaps->Item(1)), "40002");
    // More than a query: afterwards the incoming list has gone from 2 entries to 1 and register
    // 40002 is no longer in use. A second call for the same mapping would start from that changed
    // state.
    EXPECT_TRUE(reopened->ContainsIncomingMapping(reopenedMaps->Item(1)));
    EXPECT_EQ(reopened->GetMappings()->GetLegacyIncoming()->GetCount(), 1);
    EXPECT_EQ(reopened->GetIOs()->GetRegisterCount(40002), 0);
    EXPECT_TRUE(reopened->GetIncomingMappingText(reopenedMaps->Item(1)).isEmpty());
}

} // namespace
