// Mapping lists: loading with the project, deleting with dependants, copies
// from another unit, references to units, programming and reading through
// the driver.
#include "LegacyTestSupport.h"

namespace {

using namespace tarvix::test;

class MapsTest : public TLegacyUnitsTest
{
protected:
    TMaps& Maps() { return MapsOfUnit(Source); }
    TMap* Map(TMappingKind kind, const QString& sourceIO, const QString& destination, const QString& destinationIO,
              const QStringList& repeaters = {})
    {
        return Maps().AddMappingFromValues(kind, sourceIO, repeaters, {}, destination, destinationIO, false, false);
    }
    // The texts of a Mapping row, and the row written for a unit with a new ID.
    struct TRowTexts
    {
        const char* Type;
        const char* Name;
        const char* SourceIO;
        bool Invert;
        const char* Destination;
        const char* DestinationIO;
        const char* Repeaters[TMapping::RepeaterCount];
    };
    static void WriteMappingRow(const QString& source, const TRowTexts& row)
    {
        TMappingsRecord record;
        record.ID = MakeUniqueID(99);
        record.TYPE = QString::fromLatin1(row.Type);
        record.NAME = QString::fromLatin1(row.Name);
        record.FRMADDR = source;
        record.FRMIO = QString::fromLatin1(row.SourceIO);
        record.INVERSEFRM = row.Invert;
        record.TOADDR = QString::fromLatin1(row.Destination);
        record.TOIO = QString::fromLatin1(row.DestinationIO);
        QString* const repeaters[] = {&record.SANDF1, &record.SANDF2, &record.SANDF3, &record.SANDF4, &record.SANDF5};
        for (int i = 0; i < TMapping::RepeaterCount; ++i)
            *repeaters[i] = QString::fromLatin1(row.Repeaters[i]);
        MappingsDB()->WriteRecord(record);
    }
    // The same mappings in the same order, field by field.
    static void ExpectSameMappings(const TMaps& first, const TMaps& second)
    {
        ASSERT_EQ(second.Count(), first.Count());
        EXPECT_EQ(DescribeMappings(first), DescribeMappings(second));
        for (int i = 0; i < first.Count(); ++i) {
            const TMap& a = *first.Item(i);
            const TMap& b = *second.Item(i);
            EXPECT_EQ(a.GetID(), b.GetID()) << i;
            EXPECT_EQ(a.GetName(), b.GetName()) << i;
            EXPECT_EQ(a.GetKindText(), b.GetKindText()) << i;
            EXPECT_EQ(a.GetKind(), b.GetKind()) << i;
            EXPECT_EQ(a.GetInvert(), b.GetInvert()) << i;
            EXPECT_EQ(a.GetRepeaterPath(), b.GetRepeaterPath()) << i;
            EXPECT_EQ(a.GetSourceIOType(), b.GetSourceIOType()) << i;
            EXPECT_EQ(a.GetSourceIONumber(), b.GetSourceIONumber()) << i;
            EXPECT_EQ(a.GetDestinationIOType(), b.GetDestinationIOType()) << i;
            EXPECT_EQ(a.GetDestinationIONumber(), b.GetDestinationIONumber()) << i;
            EXPECT_EQ(a.HasNameError(), b.HasNameError()) << i;
            // The texts the mapping took from the record.
            EXPECT_EQ(a.GetSourceUnitRef(), b.GetSourceUnitRef()) << i;
            EXPECT_EQ(a.GetSourceIOName(), b.GetSourceIOName()) << i;
            EXPECT_EQ(a.GetDestinationUnitRef(), b.GetDestinationUnitRef()) << i;
            EXPECT_EQ(a.GetDestinationIOName(), b.GetDestinationIOName()) << i;
            for (int position = 1; position <= TMapping::RepeaterCount; ++position)
                EXPECT_EQ(a.GetRepeater(position), b.GetRepeater(position)) << i;
        }
    }
    // The unit's live Mapping rows without their IDs.
    static QStringList MappingRowsOf(const QString& unitID)
    {
        return LiveRowsOfUnit(*MappingsDB(), unitID, TMappingsDB::fFRMADDR);
    }
};

TEST_F(MapsTest, MappingsComeBackResolvedToTheSameUnits)
{
    Map(TMappingKind::IO, QStringLiteral("DIN1"), Target->GetUnitID(), QStringLiteral("DOT2"), {Relay->GetUnitID()});
    Map(TMappingKind::IO, QStringLiteral("AIN2"), Target->GetUnitID(), QStringLiteral("AOT1"));
    Map(TMappingKind::CommsFail, QStringLiteral("None"), Target->GetUnitID(), QStringLiteral("DOT1"));
    Map(TMappingKind::Startup, QStringLiteral("None"), Target->GetUnitID(), QStringLiteral("None"));
    MapsOfUnit(Relay).AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN2"), {}, {}, QStringLiteral("#40"),
                                           QStringLiteral("#1"), true, false);
    const QStringList before = DescribeMappings(Maps());
    const QString sourceID = Source->GetUnitID(), targetID = Target->GetUnitID(), relayID = Relay->GetUnitID();

    Reopen();
    TUnit* source = Units->FindByID(sourceID);
    TUnit* target = Units->FindByID(targetID);
    ASSERT_TRUE(source && target);
    EXPECT_EQ(DescribeMappings(MapsOfUnit(source)), before);
    EXPECT_EQ(DescribeMappings(MapsOfUnit(Units->FindByID(relayID))),
              QStringList({"IO DIN2>#40:#1 via -1,-1,-1,-1,-1"}));
    EXPECT_TRUE(MapsOfUnit(Units->FindByID(relayID)).Item(0)->GetInvert());
    // Each output is marked in use once; CommsFail outputs on the source.
    EXPECT_EQ(target->GetOutputInUseCount(QStringLiteral("DOT2")), 1);
    EXPECT_EQ(target->GetOutputInUseCount(QStringLiteral("AOT1")), 1);
    EXPECT_EQ(source->GetOutputInUseCount(QStringLiteral("DOT1")), 1);
    EXPECT_TRUE(source->HasMappingsTo(target));
    EXPECT_TRUE(source->HasMappingWithPath(targetID, {relayID}));
    EXPECT_TRUE(source->HasMappingWithPath(QStringLiteral("#6"), {QStringLiteral("#9")}));
    EXPECT_FALSE(source->HasMappingWithPath(relayID, {}));
}

TEST_F(MapsTest, TheLoadSkipsRowsOfUnknownUnitsAndStepsPerRow)
{
    Map(TMappingKind::IO, QStringLiteral("DIN1"), Target->GetUnitID(), QStringLiteral("DOT2"));
    TMappingsRecord orphan;
    orphan.ID = MakeUniqueID(99);
    orphan.TYPE = QStringLiteral("IO");
    orphan.FRMADDR = QStringLiteral("gone");
    MappingsDB()->WriteRecord(orphan);
    TMappingsRecord other = orphan;
    other.ID = MakeUniqueID(99);
    other.FRMADDR = Source->GetUnitID();
    other.TYPE = QStringLiteral("OP"); // a gateway kind a plain mapping cannot take
    MappingsDB()->WriteRecord(other);
    const QString id = Source->GetUnitID();
    Reopen();
    EXPECT_EQ(Units->GetMappingLoadCount(), 3);
    const TMaps& maps = MapsOfUnit(Units->FindByID(id));
    ASSERT_EQ(maps.Count(), 2);
    EXPECT_EQ(maps.Item(1)->GetKind(), TMappingKind::Other);
    TDriverMapping values;
    EXPECT_FALSE(maps.Item(1)->EncodeForDriver(values));
}

// Each Mapping row goes to the unit of its source however the rows of the
// units follow each other (in the units' order or not, a unit's rows apart,
// a row of no unit between them), in row order.
TEST_F(MapsTest, RowsGoToTheUnitsOfTheirSourcesInAnyOrder)
{
    const QString source = Source->GetUnitID(), target = Target->GetUnitID(), relay = Relay->GetUnitID();
    const std::pair<QString, const char*> rows[] = {
        {relay, "r1"},  {source, "s1"}, {target, "t1"}, {source, "s2"}, {relay, "r2"}, {QStringLiteral("99GONE"), "g1"},
        {target, "t2"}, {target, "t3"}, {source, "s3"},
    };
    for (const auto& [unit, name] : rows)
        WriteMappingRow(unit, {"IO", name, "DIN1", false, "#40", "DOT1", {"-1", "-1", "-1", "-1", "-1"}});
    Reopen();
    const auto namesOf = [this](const QString& id) {
        QStringList names;
        const TMaps& maps = MapsOfUnit(Units->FindByID(id));
        for (int i = 0; i < maps.Count(); ++i)
            names.append(maps.Item(i)->GetName());
        return names.join(u' ').toStdString();
    };
    EXPECT_EQ(namesOf(source), "s1 s2 s3");
    EXPECT_EQ(namesOf(target), "t1 t2 t3");
    EXPECT_EQ(namesOf(relay), "r1 r2");
    EXPECT_EQ(Units->GetMappingLoadCount(), int(std::size(rows)));
}

// The project load reads each Mapping row once and hands it over as read;
// a mapping made from that record is the one made by reading the row again.
TEST_F(MapsTest, AMappingFromTheRowAsReadIsTheOneFromReadingItAgain)
{
    Map(TMappingKind::IO, QStringLiteral("DIN1"), Target->GetUnitID(), QStringLiteral("DOT2"), {Relay->GetUnitID()});
    Map(TMappingKind::CommsFail, QStringLiteral("None"), Target->GetUnitID(), QStringLiteral("DOT1"));
    Map(TMappingKind::Startup, QStringLiteral("None"), Target->GetUnitID(), QStringLiteral("None"));
    const TRowTexts rows[] = {
        {"IO", "Odd name ", "AIN2", true, "#40", "#1", {"#9", "-1", "-1", "-1", "-1"}},
        {"OP", "Gateway kind", "DIN3", false, "#41", "AOT1", {"-1", "-1", "-1", "-1", "-1"}},
        {"", "", "", false, "", "", {"", "-1", "-1", "-1", "-1"}},
        {"Startup", "Start", "None", true, "Nobody", "DOT9", {"#200", "-1", "-1", "-1", "-1"}},
        {"CommsFail", "Fail", "#3", false, "#0", "None", {"-1", "-1", "-1", "-1", "-1"}},
    };
    for (const TRowTexts& row : rows)
        WriteMappingRow(Source->GetUnitID(), row);
    TMaps asRead(*Source);
    TMaps readAgain(*Source);
    TMappingsDB& table = *MappingsDB();
    for (int row = 0; row < table.GetLiveCount(); ++row) {
        TMappingsRecord record;
        ASSERT_TRUE(table.ReadRecord(row, record));
        if (record.FRMADDR != Source->GetUnitID())
            continue;
        asRead.LoadMappingRecord(row, std::move(record));
        readAgain.LoadMappingRow(row);
    }
    ASSERT_EQ(asRead.Count(), 8);
    ExpectSameMappings(asRead, readAgain);

    // And what both give is what the rows hold: the texts as stored, the
    // names parsed (a keyword's case counts; a "#" ends the scan), the
    // kind from its text (any text but the three is kind 5).
    const QString target = Target->GetUnitID(), relay = Relay->GetUnitID();
    EXPECT_EQ(DescribeMappings(asRead), QStringList({
                                            "IO DIN1>" + target + ":DOT2 via " + relay + ",-1,-1,-1,-1",
                                            "CommsFail None>" + target + ":DOT1 via -1,-1,-1,-1,-1",
                                            "Startup None>" + target + ":None via -1,-1,-1,-1,-1",
                                            "IO AIN2>#40:#1 via #9,-1,-1,-1,-1",
                                            "OP DIN3>#41:AOT1 via -1,-1,-1,-1,-1",
                                            " >: via ,-1,-1,-1,-1",
                                            "Startup None>Nobody:DOT9 via #200,-1,-1,-1,-1",
                                            "CommsFail #3>#0:None via -1,-1,-1,-1,-1",
                                        }));
    using T = TMappingIOType;
    const struct
    {
        TMappingKind Kind;
        bool Invert;
        T SourceType;
        int SourceNumber;
        T DestinationType;
        int DestinationNumber;
    } expected[] = {
        {TMappingKind::IO, false, T::DIN, 1, T::DOT, 2},
        {TMappingKind::CommsFail, false, T::NONE, -1, T::DOT, 1},
        {TMappingKind::Startup, false, T::NONE, -1, T::NONE, -1},
        {TMappingKind::IO, true, T::AIN, 2, T::NONE, -1},
        {TMappingKind::Other, false, T::DIN, 3, T::AOT, 1},
        {TMappingKind::Other, false, T::NONE, -1, T::NONE, -1},
        {TMappingKind::Startup, true, T::NONE, -1, T::DOT, 9},
        {TMappingKind::CommsFail, false, T::NONE, -1, T::NONE, -1},
    };
    for (int i = 0; i < asRead.Count(); ++i) {
        SCOPED_TRACE(i);
        const TMap& m = *asRead.Item(i);
        const auto& e = expected[i];
        EXPECT_EQ(m.GetKind(), e.Kind);
        EXPECT_EQ(m.GetInvert(), e.Invert);
        EXPECT_EQ(m.GetSourceIOType(), e.SourceType);
        EXPECT_EQ(m.GetSourceIONumber(), e.SourceNumber);
        EXPECT_EQ(m.GetDestinationIOType(), e.DestinationType);
        EXPECT_EQ(m.GetDestinationIONumber(), e.DestinationNumber);
        EXPECT_FALSE(m.HasNameError());
    }
    // A dBase text field is padded with blanks: the name comes back without
    // its trailing one.
    EXPECT_EQ(asRead.Item(3)->GetName(), "Odd name");
    EXPECT_EQ(asRead.Item(7)->GetName(), "Fail");
}

// The project load reads the rows one after the other into one record and
// hands each list its row's texts: every mapping is the one its own row
// makes when read alone, also where a row's texts are empty or its flag
// false after a row that had them, and with rows of other units between.
TEST_F(MapsTest, TheLoadGivesEveryMappingTheTextsOfItsOwnRow)
{
    const struct
    {
        TRowTexts Texts;
        bool OtherUnit;
    } rows[] = {
        {{"IO", "Full", "AIN2", true, "#6", "DOT1", {"#9", "#9", "#6", "#5", "#9"}}, false},
        {{"", "", "", false, "", "", {"", "", "", "", ""}}, false},
        {{"Startup", "Start", "None", true, "#6", "None", {"#9", "-1", "-1", "-1", "-1"}}, false},
        {{"IO", "Of the relay", "DIN1", true, "#6", "#2", {"#5", "#6", "", "", ""}}, true},
        {{"CommsFail", "", "None", false, "#6", "#1", {"-1", "", "#9", "", "-1"}}, false},
        {{"OP", "Gateway kind", "DIN3", false, "Nobody", "", {"", "", "", "", "#77"}}, false},
    };
    for (const auto& row : rows)
        WriteMappingRow(row.OtherUnit ? Relay->GetUnitID() : Source->GetUnitID(), row.Texts);
    const QString sourceID = Source->GetUnitID(), relayID = Relay->GetUnitID();
    Reopen();
    for (const QString& id : {sourceID, relayID}) {
        TUnit* unit = Units->FindByID(id);
        ASSERT_NE(unit, nullptr);
        const TMaps& loaded = MapsOfUnit(unit);
        // The rows read alone, each into a record of its own, before the
        // references are resolved as the load resolves them.
        TMaps alone(*unit);
        alone.LoadMappings();
        alone.ResolveAllUnitRefs();
        ExpectSameMappings(loaded, alone);
    }
    EXPECT_EQ(MapsOfUnit(Units->FindByID(sourceID)).Count(), 5);
}

TEST_F(MapsTest, DeletingAMappingTakesItsDependants)
{
    // Two IO mappings to the target: its CommsFail mappings stay while one
    // is left.
    TMap* first = Map(TMappingKind::IO, QStringLiteral("DIN1"), Target->GetUnitID(), QStringLiteral("#1"));
    TMap* second = Map(TMappingKind::IO, QStringLiteral("DIN2"), Target->GetUnitID(), QStringLiteral("#2"));
    Map(TMappingKind::CommsFail, QStringLiteral("None"), Target->GetUnitID(), QStringLiteral("DOT1"));
    Map(TMappingKind::CommsFail, QStringLiteral("None"), Target->GetUnitID(), QStringLiteral("DOT2"));
    Map(TMappingKind::IO, QStringLiteral("DIN1"), Relay->GetUnitID(), QStringLiteral("#1"));
    Map(TMappingKind::CommsFail, QStringLiteral("None"), Relay->GetUnitID(), QStringLiteral("DOT1"));
    const QString secondID = second->GetID();
    Maps().DeleteMappingByID(first->GetID());
    EXPECT_EQ(Maps().Count(), 5);
    Maps().DeleteMappingByID(secondID);
    EXPECT_EQ(DescribeMappings(Maps()),
              QStringList({"IO DIN1>" + Relay->GetUnitID() + ":#1 via -1,-1,-1,-1,-1",
                           "CommsFail None>" + Relay->GetUnitID() + ":DOT1 via -1,-1,-1,-1,-1"}));
    EXPECT_EQ(MappingRowsOf(Source->GetUnitID()).size(), 2);
    EXPECT_EQ(Source->GetOutputInUseCount(QStringLiteral("DOT2")), 0);

    // Deleting a CommsFail mapping takes the others to the same unit and
    // output (a second one made by hand).
    Map(TMappingKind::CommsFail, QStringLiteral("None"), Relay->GetUnitID(), QStringLiteral("DOT1"));
    Map(TMappingKind::CommsFail, QStringLiteral("None"), Relay->GetUnitID(), QStringLiteral("DOT2"));
    ASSERT_EQ(Maps().Count(), 4);
    Maps().DeleteMappingByID(Maps().Item(1)->GetID());
    EXPECT_EQ(DescribeMappings(Maps()),
              QStringList({"IO DIN1>" + Relay->GetUnitID() + ":#1 via -1,-1,-1,-1,-1",
                           "CommsFail None>" + Relay->GetUnitID() + ":DOT2 via -1,-1,-1,-1,-1"}));

    // By list row.
    TLegacyListRows view(9);
    Maps().FillListView(view);
    Maps().DeleteMappingByRow(1);
    EXPECT_EQ(Maps().Count(), 1);
    Maps().DeleteAllMappings(true);
    EXPECT_EQ(Maps().Count(), 0);
    EXPECT_TRUE(MappingRowsOf(Source->GetUnitID()).isEmpty());
}

// A mapping that reaches no address goes alone: a new one never applied (as
// a cancelled dialog leaves it) and one to a unit no longer known take no
// CommsFail mapping along, neither "All Units" nor one whose failed unit is
// unknown, which reach no address either.
TEST_F(MapsTest, AMappingThatReachesNoAddressTakesNoCommsFailMappingAlong)
{
    Map(TMappingKind::CommsFail, QStringLiteral("None"), QStringLiteral("0"), QStringLiteral("DOT1"));
    Map(TMappingKind::CommsFail, QStringLiteral("None"), QStringLiteral("99999999"), QStringLiteral("DOT2"));
    const QStringList kept = DescribeMappings(Maps());
    ASSERT_EQ(kept.size(), 2);
    for (TMappingKind kind : {TMappingKind::IO, TMappingKind::Startup}) {
        SCOPED_TRACE(int(kind));
        TMap* fresh = Maps().AddNewMapping(Maps().Count(), Source->GetUnitID());
        if (kind == TMappingKind::Startup)
            fresh->SetKind(kind);
        Maps().DeleteMappingByID(fresh->GetID());
        EXPECT_EQ(DescribeMappings(Maps()), kept);
        TMap* gone = Map(kind, QStringLiteral("DIN1"), QStringLiteral("88888888"), QStringLiteral("#1"));
        Maps().DeleteMappingByID(gone->GetID());
        EXPECT_EQ(DescribeMappings(Maps()), kept);
    }
    EXPECT_EQ(MappingRowsOf(Source->GetUnitID()).size(), 2);
}

TEST_F(MapsTest, ACopyFromAnotherUnitGivesEqualMappingsUnderTheNewUnit)
{
    Map(TMappingKind::IO, QStringLiteral("DIN1"), Target->GetUnitID(), QStringLiteral("DOT2"), {Relay->GetUnitID()});
    Map(TMappingKind::Startup, QStringLiteral("None"), Target->GetUnitID(), QStringLiteral("None"));
    TLegacyTestUnit* copy = Add(QStringLiteral("ALL"), 7);
    ASSERT_NE(copy, nullptr);
    copy->CopyFrom(Source);
    EXPECT_EQ(DescribeMappings(MapsOfUnit(copy)), DescribeMappings(Maps()));
    EXPECT_EQ(MappingRowsOf(copy->GetUnitID()), MappingRowsOf(Source->GetUnitID()));
    // Each copy is a mapping of its own, with its own row, and counts.
    EXPECT_NE(MapsOfUnit(copy).Item(0)->GetID(), Maps().Item(0)->GetID());
    EXPECT_EQ(MapsOfUnit(copy).Item(0)->GetSourceUnitRef(), copy->GetUnitID());
    EXPECT_EQ(Target->GetOutputInUseCount(QStringLiteral("DOT2")), 2);
    MapsOfUnit(copy).DeleteAllMappings(true);
    EXPECT_EQ(Maps().Count(), 2);
    EXPECT_EQ(MappingRowsOf(Source->GetUnitID()).size(), 2);
}

TEST_F(MapsTest, RemovingAUnitEndsAlsoForAMappingWhoseAddressItDoesNotUse)
{
    Map(TMappingKind::IO, QStringLiteral("DIN1"), Target->GetUnitID(), QStringLiteral("#1"));
    Map(TMappingKind::IO, QStringLiteral("DIN2"), Relay->GetUnitID(), QStringLiteral("#1"),
        {Target->GetUnitID(), Target->GetUnitID()});
    // The target's address list is gone: its mappings' destination address
    // (127) is not one it uses.
    Target->GetAddresses()->DeleteAll();
    Source->DeleteMappingsTo(Target);
    EXPECT_EQ(DescribeMappings(Maps()), QStringList({"IO DIN2>" + Relay->GetUnitID() + ":#1 via -1,-1,-1,-1,-1"}));
    // The route change reached the row.
    EXPECT_EQ(MappingRowsOf(Source->GetUnitID()).first().count(Target->GetUnitID()), 0);
    EXPECT_FALSE(Source->HasMappingsTo(Target));
}

TEST_F(MapsTest, ProgrammingMappingsBetweenStartAndStop)
{
    Map(TMappingKind::IO, QStringLiteral("DIN1"), Target->GetUnitID(), QStringLiteral("DOT2"));
    Map(TMappingKind::Startup, QStringLiteral("None"), QStringLiteral("#8"), QStringLiteral("None"));
    TFakeLegacyDriver driver;
    EXPECT_TRUE(Maps().ProgramMappings(&driver));
    EXPECT_EQ(driver.Calls,
              QStringList({"ProgramSecurity 5", "StartProgrammingMapping", "ProgramAMapping 3 1 1 1 6 0 -1,-1,-1,-1,-1",
                           "ProgramAMapping 2 1 -1 -1 8 0 -1,-1,-1,-1,-1", "StopProgrammingMapping"}));
    // Without a driver nothing happens; an empty list still starts and stops.
    EXPECT_TRUE(Maps().ProgramMappings(nullptr));
    TFakeLegacyDriver empty;
    EXPECT_TRUE(MapsOfUnit(Relay).ProgramMappings(&empty));
    EXPECT_EQ(empty.Calls, QStringList({"ProgramSecurity 5", "StartProgrammingMapping", "StopProgrammingMapping"}));

    // A failing mapping is reported and the others still go.
    driver = TFakeLegacyDriver();
    driver.Failing = {QStringLiteral("ProgramAMapping 3"), QStringLiteral("StopProgrammingMapping")};
    TestPrompt().Clear();
    EXPECT_FALSE(Maps().ProgramMappings(&driver));
    EXPECT_EQ(driver.CallsStartingWith(QStringLiteral("ProgramAMapping")).size(), 2);
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList({"Error in Programming Mapping.  7: Fake failure", "Error programming mapping.",
                           "Unable to close mapping programming."}));
    driver = TFakeLegacyDriver();
    driver.Failing = {QStringLiteral("StartProgrammingMapping")};
    TestPrompt().Clear();
    EXPECT_FALSE(Maps().ProgramMappings(&driver));
    EXPECT_EQ(TestPrompt().Texts(), QStringList({"Unable to initiate mapping programming."}));
    EXPECT_TRUE(driver.CallsStartingWith(QStringLiteral("ProgramAMapping")).isEmpty());
}

TEST_F(MapsTest, ReadingReplacesTheMappingsOnlyWhenTheWholeListWasRead)
{
    Map(TMappingKind::IO, QStringLiteral("DIN1"), Target->GetUnitID(), QStringLiteral("DOT2"));
    const QStringList before = DescribeMappings(Maps());
    const QStringList rowsBefore = MappingRowsOf(Source->GetUnitID());

    // A driver that fails every read: the list and its rows stay.
    TFakeLegacyDriver failing;
    failing.Failing = {QStringLiteral("ReadMappings")};
    TestPrompt().Clear();
    EXPECT_FALSE(Maps().ReadMappings(&failing));
    EXPECT_EQ(failing.CallsStartingWith(QStringLiteral("ReadMappings")).size(), TMaps::ReadAttempts);
    EXPECT_EQ(TestPrompt().Texts().filter(QStringLiteral("Error in Reading Mapping.")).size(), TMaps::ReadAttempts);
    EXPECT_EQ(DescribeMappings(Maps()), before);
    EXPECT_EQ(MappingRowsOf(Source->GetUnitID()), rowsBefore);
    EXPECT_EQ(Target->GetOutputInUseCount(QStringLiteral("DOT2")), 1);

    // A driver that cannot start reading changes nothing either.
    TFakeLegacyDriver unstarted;
    unstarted.Failing = {QStringLiteral("StartReadingMapping")};
    EXPECT_FALSE(Maps().ReadMappings(&unstarted));
    EXPECT_EQ(DescribeMappings(Maps()), before);

    // A driver that never reports the end stops after the most a unit holds.
    struct TEndless : TFakeLegacyDriver
    {
        bool ReadMappings(TDriverMapping& mapping, bool& end) override
        {
            mapping = TDriverMapping();
            mapping.Kind = 3;
            end = false;
            return true;
        }
    } endless;
    EXPECT_FALSE(Maps().ReadMappings(&endless));
    EXPECT_EQ(DescribeMappings(Maps()), before);

    // A complete read replaces them, resolved to the units.
    TFakeLegacyDriver driver;
    TDriverMapping io;
    io.Kind = 3;
    io.SourceCode = 2;
    io.SourceNumber = 1;
    io.OutputField = 2;
    io.Destination = QStringLiteral("#6");
    io.Repeaters = {QStringLiteral("#9"), QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1"),
                    QStringLiteral("-1")};
    TDriverMapping startup;
    startup.Kind = 2;
    startup.OutputField = -1;
    startup.SourceCode = 1;
    startup.SourceNumber = -1;
    startup.Destination = QStringLiteral("#50");
    startup.Repeaters.fill(QStringLiteral("-1"));
    driver.Mappings = {io, startup};
    // One failed read on the way is asked again.
    struct TOnceFailing : TFakeLegacyDriver
    {
        bool Failed = false;
        bool ReadMappings(TDriverMapping& mapping, bool& end) override
        {
            if (!Failed && !Mappings.empty() && Mappings.size() == 1) {
                Failed = true;
                Calls.append(QStringLiteral("ReadMappings failed"));
                return false;
            }
            return TFakeLegacyDriver::ReadMappings(mapping, end);
        }
    } onceFailing;
    onceFailing.Mappings = driver.Mappings;
    TestPrompt().Clear();
    EXPECT_TRUE(Maps().ReadMappings(&onceFailing));
    EXPECT_EQ(onceFailing.Calls.first(), "ReadSecurity");
    EXPECT_EQ(DescribeMappings(Maps()),
              QStringList({"IO DINOFF1>" + Target->GetUnitID() + ":DOT3 via " + Relay->GetUnitID() + ",-1,-1,-1,-1",
                           "Startup DIN-1>#50:#0 via -1,-1,-1,-1,-1"}));
    EXPECT_EQ(MappingRowsOf(Source->GetUnitID()).size(), 2);
    EXPECT_EQ(Target->GetOutputInUseCount(QStringLiteral("DOT2")), 0);
    EXPECT_EQ(Target->GetOutputInUseCount(QStringLiteral("DOT3")), 1);

    // A unit without mappings leaves an empty list and no rows.
    TFakeLegacyDriver none;
    EXPECT_TRUE(Maps().ReadMappings(&none));
    EXPECT_EQ(Maps().Count(), 0);
    EXPECT_TRUE(MappingRowsOf(Source->GetUnitID()).isEmpty());
}

TEST_F(MapsTest, FindingMappingsByRouteDestinationAndUnknownHops)
{
    TMap* routed = Map(TMappingKind::IO, QStringLiteral("DIN1"), Target->GetUnitID(), QStringLiteral("DOT2"),
                       {Relay->GetUnitID()});
    TMap* unknown = Map(TMappingKind::IO, QStringLiteral("DIN2"), QStringLiteral("#60"), QStringLiteral("#1"));
    // A unit ID and "#" with its lowest address are the same destination.
    EXPECT_EQ(Maps().FindByRoute(QStringLiteral("#6"), QStringLiteral("DOT2"), QStringLiteral("#9"),
                                 QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1")),
              routed);
    EXPECT_EQ(Maps().FindByRoute(QStringLiteral("#6"), QStringLiteral("DOT3"), QStringLiteral("#9"),
                                 QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1")),
              nullptr);
    EXPECT_EQ(Maps().FindByDestination(QStringLiteral("#60")), unknown);
    EXPECT_EQ(Maps().FindIOMappingToUnit(QStringLiteral("#6")), nullptr); // "#" finds gateways only
    EXPECT_EQ(Maps().FindIOMappingToUnit(Target->GetUnitID()), routed);
    EXPECT_TRUE(Maps().ReferencesAddress(9));
    EXPECT_TRUE(Maps().ReferencesAddress(60));
    EXPECT_FALSE(Maps().ReferencesAddress(7));
    EXPECT_TRUE(Maps().ReferencesUnitText(Relay->GetUnitID()));
    int number = 0;
    EXPECT_TRUE(TMaps::IONumberOfName(QStringLiteral("DOT12345"), number));
    EXPECT_EQ(number, 123);
    EXPECT_FALSE(TMaps::IONumberOfName(QStringLiteral("DOT"), number));

    // The first hop of the first route: the relay is a radio unit by ID.
    QString hop;
    EXPECT_TRUE(Maps().FindUnknownRouteUnit(false, hop));
    EXPECT_EQ(hop, Relay->GetUnitID());
    Maps().DeleteMappingByID(routed->GetID());
    EXPECT_EQ(Source->GetMaps()->FindUnknownRouteUnit(), "#60");
}

TEST_F(MapsTest, ListViewsFilterAndSort)
{
    Map(TMappingKind::IO, QStringLiteral("DIN"), Target->GetUnitID(), QStringLiteral("DOT2")); // no number: hidden
    Map(TMappingKind::IO, QStringLiteral("DIN2"), Relay->GetUnitID(), QStringLiteral("#2"));
    Map(TMappingKind::IO, QStringLiteral("DIN1"), Target->GetUnitID(), QStringLiteral("DOT3"));
    Map(TMappingKind::IO, QStringLiteral("DIN3"), Target->GetUnitID(), QStringLiteral("DOT1"));
    TLegacyListRows view(9);
    Maps().FillListView(view);
    EXPECT_EQ(view.Count(), 3);
    // By destination unit, then destination I/O.
    Maps().SortListViewColumn(2, view);
    QStringList order;
    for (int row = 0; row < view.Count(); ++row)
        order.append(view.SubItem(row, 1) + QLatin1Char('>') + view.SubItem(row, 3));
    EXPECT_EQ(order, QStringList({"DIN3>Pump 1", "DIN1>Pump 3", "DIN2>#1"}));
    EXPECT_EQ(Maps().GetSortColumn(), 2);
    Maps().SortListViewColumn(99, view);
    EXPECT_EQ(view.SubItem(0, 1), "DIN2"); // list order again
    QString text = QStringLiteral("I/O Reg 9");
    TMappings::PadIORegName(text);
    EXPECT_EQ(text, "I/O Reg 0009");
    text = QStringLiteral("I/O Reg x");
    TMappings::PadIORegName(text);
    EXPECT_EQ(text, "I/O Reg x");
    EXPECT_EQ(TMappings::FindListItem(view, Maps().Item(1)), 0);
}

} // namespace
