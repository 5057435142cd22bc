// The project's unit list: the load of a project made through the model, the
// hosts of serial units, unit types, lookups, adding and deleting units, the
// binding to the project XML file and the check of a connected unit.
#include "UnitListTestSupport.h"
#include "foundation/core/Globals.h"

#include "foundation/ObjectTestSupport.h"

#include "foundation/objects/FieldDynamic.h"
#include "foundation/services/Progress.h"
#include "foundation/xml/XMLProject.h"
#include "project/images/UserConfigObject.h"
#include "project/units/AddressObject.h"
#include "project/units/AddressesObject.h"

#include <deque>
#include <optional>
#include <vector>

using namespace tarvix::test;

namespace {

using UnitList = TUnitListTest;

// A unit of the newer generation, with the framework fields (its note) and
// network interfaces.
class TFrameworkUnit : public TUnit
{
public:
    // The flag is set on construction, so it already holds when a list adds, saves or replaces the
    // unit.
    explicit TFrameworkUnit(IObjectInterface* owner) : TUnit(owner) { SetDataInProjectXML(true); }
    bool UsesDriverLibrary() const override { return false; }
    bool HasUnitDetails() const override { return false; }
    // The factory is looked up on each call, so a test has to install it before a unit is asked
    // for its interfaces. With no factory installed the result is null and the unit has no
    // interfaces.
    std::unique_ptr<IUnitNetworkInformation> CreateNetworkInformation() override
    {
        const TNetworksFactory& make = TestUnitNetworks().Get();
        return make ? make() : nullptr;
    }
};

// A unit that receives mappings from other units' addresses.
class TIncomingUnit : public TTestUnit
{
public:
    // Filled by the test before each check. The order is left as given, so a test can see whether
    // the list sorts the addresses itself.
    QList<int> Sources;
    QList<int> GetIncomingSourceAddresses() const override { return Sources; }
};

// Runs the action and returns the text of the Exception it throws. When nothing is thrown the
// marker text comes back, so a comparison with an expected message fails instead of passing
// unnoticed. Exceptions of other types are not caught here and reach the test framework.
QString MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return QStringLiteral("<no exception>");
}

// ---- The load ----------------------------------------------------------------------------------------

TEST_F(UnitList, ProjectBuiltFromTheModelLoadsWithItsUnitsHostsAndOrphans)
{
    TUnit* host10 = Add(QStringLiteral("RADIO"), 10);
    TUnit* host20 = Add(QStringLiteral("RADIO"), 20);
    ASSERT_TRUE(host10 && host20);
    // Two serial units share address 100 and differ in their host alone. That lets the lookup by
    // address and secondary address below prove that it uses both values.
    TUnit* serialA = Add(QStringLiteral("RADIO"), 100, host10);
    TUnit* serialB = Add(QStringLiteral("RADIO"), 100, host20);
    TUnit* lost = Add(QStringLiteral("RADIO"), 101, host10);
    TUnit* pair = AddAutomatic(QStringLiteral("PAIR"));
    ASSERT_TRUE(serialA && serialB && lost && pair);
    EXPECT_EQ(serialA->GetParentUnitID(), host10->GetUnitID());
    EXPECT_EQ(AddressesOf(pair), QStringList({"2", "3"}));
    // The host of this one goes missing.
    lost->SetParentUnitID(QStringLiteral("99GONE"));
    // The unknown host ID has to stand in the row, because the reopened project makes new unit
    // objects from the tables and knows nothing of this one.
    lost->SaveUnitRow();
    // This single row, which names host10, accounts for the mapping total and count of 1 after the
    // load.
    MappingsDB()->WriteRecord({QStringLiteral("99M1"), QStringLiteral("M1"), QStringLiteral("IO"), host10->GetUnitID(),
                               QStringLiteral("DIN1"), false, QStringLiteral("#100"), QStringLiteral("DOT1"),
                               QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1"),
                               QStringLiteral("-1")});
    // The IDs are copied as text because Reopen replaces the project and its units; the pointers
    // above must not be used after it. The order is that in which the rows were written, and the
    // checks below pick units by these positions.
    const QStringList ids = {host10->GetUnitID(),  host20->GetUnitID(), serialA->GetUnitID(),
                             serialB->GetUnitID(), lost->GetUnitID(),   pair->GetUnitID()};
    // A scripted answer left over here would mean that a question expected during the building was
    // not asked.
    EXPECT_TRUE(TestPrompt().ScriptUsedUp());

    // Cleared after the building and before the load, so the counts below are those of the load
    // alone: six units give six Resolve entries.
    Log.clear();
    Reopen();
    EXPECT_EQ(TheUnitList(), Units);
    ASSERT_EQ(Units->GetCount(), 6);
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(Units->UnitItem(i)->GetUnitID(), ids[i]) << "in row order";
    TUnit* h10 = Units->FindByID(ids[0]);
    TUnit* h20 = Units->FindByID(ids[1]);
    TUnit* a = Units->FindByID(ids[2]);
    TUnit* b = Units->FindByID(ids[3]);
    TUnit* orphan = Units->FindByID(ids[4]);
    EXPECT_EQ(h10->GetChildUnits(), QList<TUnit*>({a}));
    EXPECT_EQ(h20->GetChildUnits(), QList<TUnit*>({b}));
    // Serial units take their host's address as secondary address, in the
    // row too.
    EXPECT_EQ(a->GetSecondaryAddress(), 10);
    // The row keeps the secondary address as an output offset, here 10 as 80. The test of the
    // older project relies on the same pair to find the host again.
    EXPECT_EQ(RowOf(a).OUTPUTOFFS, QStringLiteral("80"));
    EXPECT_EQ(b->GetSecondaryAddress(), 20);
    EXPECT_EQ(Units->GetOrphanVirtualUnits(), QList<TUnit*>({orphan}));
    // A host ID that matches no unit is emptied in the object and in its row, so the unknown ID
    // does not stay in the project.
    EXPECT_TRUE(orphan->GetParentUnitID().isEmpty());
    EXPECT_TRUE(RowOf(orphan).PARENT_UNIT_ID.isEmpty());
    EXPECT_EQ(AddressesOf(Units->FindByID(ids[5])), QStringList({"2", "3"}));

    // Each Mapping row goes to the mapping list of its unit, and the list
    // counts it; then every unit resolves its routes and marks its outputs.
    EXPECT_EQ(Log.filter(QStringLiteral("maps.Mapping")), QStringList({"maps.Mapping 0"}));
    EXPECT_EQ(Units->GetMappingLoadTotal(), 1);
    EXPECT_EQ(Units->GetMappingLoadCount(), 1);
    EXPECT_EQ(Log.count(QStringLiteral("maps.Resolve")), 6);
    EXPECT_EQ(Log.count(QStringLiteral("maps.MarkOutputsInUse")), 6);
    // Equal counts would not show the order. The last Resolve has to come before the first
    // MarkOutputsInUse, so no unit marks outputs while another still has routes to resolve.
    EXPECT_LT(Log.lastIndexOf(QStringLiteral("maps.Resolve")), Log.indexOf(QStringLiteral("maps.MarkOutputsInUse")));
    // Lookups by address see the reopened address lists.
    EXPECT_EQ(Units->ListUnitsOwningAddress(100), QList<TUnit*>({a, b}));
    // Address 100 alone is ambiguous between a and b; the host address 20 picks b.
    EXPECT_EQ(Units->FindByAddressAndSecondary(QStringLiteral("100"), 20), b);
}

// The units of a reopened project as the list holds them, also after units
// were added, replaced or deleted since the load.
TEST_F(UnitList, UnitsAfterTheLoadFollowTheEntriesAddedAndDeleted)
{
    ASSERT_TRUE(Add(QStringLiteral("RADIO"), 10) && Add(QStringLiteral("RADIO"), 11));
    Reopen();
    // Reads the entries by index anew on each call. This is the reference for Units(), which must
    // give the same units in the same order after every change.
    const auto listed = [this] {
        QList<TUnit*> units;
        for (int i = 0; i < Units->GetCount(); ++i)
            units.append(Units->UnitItem(i));
        return units;
    };
    ASSERT_EQ(Units->GetCount(), 2);
    EXPECT_EQ(Units->Units(), listed());

    TUnit* added = Add(QStringLiteral("RADIO"), 12);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Units->Units(), listed());
    EXPECT_TRUE(Units->Units().contains(added));
    Log.clear();
    Units->MarkMappedOutputs();
    // Two units from the load and the one added make three calls, so the marking walks the present
    // entries and not those of the load.
    EXPECT_EQ(Log.count(QStringLiteral("maps.MarkOutputsInUse")), 3);

    // A unit of the load deleted: the count of the load again, other units.
    TUnit* first = Units->UnitItem(0);
    Units->DeleteUnitByID(first->GetUnitID());
    // The load gave addresses 10 and 11; now the list holds 11 and 12. A list kept from the load
    // and checked by its count alone would pass here and still contain the deleted unit, which is
    // why the entries themselves are compared next.
    ASSERT_EQ(Units->GetCount(), 2);
    EXPECT_EQ(Units->Units(), listed());
    EXPECT_EQ(Units->Units().last(), added);
}

// Rows of models in turn, runs of one model and rows of a model without a
// unit class: each row with a class makes a unit of its model's class, in row
// order; the others make none and stay.
TEST_F(UnitList, RowsOfModelsInTurnMakeUnitsOfTheirOwnClasses)
{
    // Makes NOCLASS a registered model whose entry is empty, so there is nothing to make a unit
    // with. The registration lives until the end of the test and so covers the reopening.
    std::optional<TScopedRegistration<TUnitModelClass, QString>> classless;
    classless.emplace(UnitClasses(), QStringLiteral("NOCLASS"), TUnitModelClass{});
    // Joins the ID and the class found by dynamic_cast, so that one comparison of texts shows a
    // wrong order as well as a wrong class. A unit of neither special class counts as plain.
    const auto kind = [](const TUnit* unit) {
        return unit->GetUnitID() + (dynamic_cast<const TOtherClassUnit*>(unit)        ? QStringLiteral(" other")
                                    : dynamic_cast<const TReceiveOnlyTestUnit*>(unit) ? QStringLiteral(" receiver")
                                                                                      : QStringLiteral(" plain"));
    };
    QStringList expected;
    // A failed ASSERT inside this lambda leaves the lambda and not the test. The check for seven
    // expected entries before the reopening is what stops the test then.
    const auto add = [&](const QString& type, int address) {
        TUnit* unit = Add(type, address);
        ASSERT_NE(unit, nullptr);
        expected.append(kind(unit));
    };
    // The row is written straight to the table, since no unit object can be made for this model.
    const auto withoutClass = [&](const QString& id) {
        TUnitsRecord record;
        record.ID = id;
        record.NAME = id;
        record.TYPE = QStringLiteral("NOCLASS");
        record.ADDRESS = QStringLiteral("-1");
        UnitsDB()->WriteRecord(record);
    };
    // The order gives changes of model from row to row, two OTHER rows in a run, and rows without
    // a class both singly and as a pair between rows that do make units.
    add(QStringLiteral("RADIO"), 10);
    add(QStringLiteral("OTHER"), 20);
    add(QStringLiteral("RADIO"), 30);
    withoutClass(QStringLiteral("99NOCLASS1"));
    add(QStringLiteral("OTHER"), 40);
    add(QStringLiteral("OTHER"), 50);
    withoutClass(QStringLiteral("99NOCLASS2"));
    withoutClass(QStringLiteral("99NOCLASS3"));
    add(QStringLiteral("RXONLY"), 60);
    add(QStringLiteral("RADIO"), 70);
    ASSERT_EQ(expected.size(), 7);
    Reopen();
    QStringList loaded;
    for (int i = 0; i < Units->GetCount(); ++i)
        loaded.append(kind(Units->UnitItem(i)));
    EXPECT_EQ(loaded, expected);
    // Seven rows of units and three without a class: rows that made no unit are not deleted by the
    // load.
    EXPECT_EQ(UnitsDB()->GetLiveCount(), 10);
}

TEST_F(UnitList, SerialUnitWithoutHostFindsItInAnOlderProjectOnly)
{
    TUnit* host = Add(QStringLiteral("RADIO"), 10);
    TUnit* serial = Add(QStringLiteral("RADIO"), 100, host);
    ASSERT_TRUE(host && serial);
    serial->SetParentUnitID(QString());
    // With the host ID gone, the offset is the trace of the host that remains: 80 belongs to host
    // address 10.
    serial->SetOutputOffset(QStringLiteral("80"));
    const QString hostID = host->GetUnitID();
    const QString serialID = serial->GetUnitID();

    // The host is sought again for version 1.39 even with build 999, and no longer for 1.40 with
    // build 205, so a high build does not outweigh a lower version. The hosted case has to come
    // last: it leaves the host ID in the row, and a case after it would load a unit that already
    // has its host.
    const struct
    {
        const char* Version;
        const char* Build;
        bool Hosted;
    } cases[] = {{"1.40", "205", false}, {"2.3", "41", false}, {"1.39", "999", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        // The project is closed before its version and build are written, so the next Reopen meets
        // the new details. Pointers to units of the previous round end here, which is why the
        // units are found again by ID.
        Project.reset();
        WriteDetail(QStringLiteral("VERSION"), QString::fromLatin1(c.Version));
        WriteDetail(QStringLiteral("BUILD"), QString::fromLatin1(c.Build));
        Reopen({false, true, true});
        TUnit* unit = Units->FindByID(serialID);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetParentUnitID(), c.Hosted ? hostID : QString());
        EXPECT_EQ(RowOf(unit).PARENT_UNIT_ID, c.Hosted ? hostID : QString());
        EXPECT_EQ(Units->GetOrphanVirtualUnits().size(), c.Hosted ? 0 : 1);
        EXPECT_EQ(Units->FindByID(hostID)->GetChildUnits().size(), c.Hosted ? 1 : 0);
    }
}

TEST_F(UnitList, EmptyProjectAndProjectWithoutModelFactory)
{
    EXPECT_EQ(Units->GetCount(), 0);
    EXPECT_EQ(Units->GetMappingLoadTotal(), 0);
    EXPECT_EQ(Units->GetMappingLoadCount(), 0);
    Add(QStringLiteral("RADIO"), 10);
    // Without the model factory no unit is made and the rows stay.
    Classes.reset();
    Reopen();
    EXPECT_EQ(Units->GetCount(), 0);
    // The unit and address rows written by Add are both still there. A load that can make no units
    // must not remove data that a later load with the factory could use.
    EXPECT_EQ(UnitsDB()->GetLiveCount(), 1);
    EXPECT_EQ(AddressDB()->GetLiveCount(), 1);
}

TEST_F(UnitList, CancelWhileTheUnitsLoadEndsSilently)
{
    Add(QStringLiteral("RADIO"), 1);
    Add(QStringLiteral("RADIO"), 2);
    int made = 0;
    // Replaces the maker of RADIO for this test. The first call asks for the cancel but still
    // returns a proper unit, so the load is stopped by the request and not by a missing unit. A
    // second call would raise the counter to 2.
    const TScopedRegistration radio(UnitClasses(), QStringLiteral("RADIO"), {[&made](IObjectInterface* owner) {
                                        if (++made == 1)
                                            TheProgress().RequestCancel();
                                        return MakeTestUnitOfType(QStringLiteral("RADIO"), owner);
                                    }});
    Project.reset();
    // The list belonged to the project just closed, so the pointer is cleared before it can be
    // used again.
    Units = nullptr;
    TestPrompt().Clear();
    const TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
    EXPECT_FALSE(opened.Project);
    // A cancel is not reported as an error: no project comes back, the result says that no message
    // was shown, and the prompt has no record.
    EXPECT_FALSE(opened.ErrorShown);
    EXPECT_TRUE(TestPrompt().Records().empty());
    EXPECT_EQ(made, 1) << "the load stopped after the first unit";
    // The half-loaded list must not remain reachable through the global accessor once the load has
    // been given up.
    EXPECT_EQ(TheUnitList(), nullptr);
}

// ---- Unit types ----------------------------------------------------------------------------------------

TEST_F(UnitList, UnitTypesAndTranslations)
{
    EXPECT_TRUE(Units->HasUnitTypes());
    EXPECT_EQ(Units->GetUnitTypes(), QStringList({"NONE", "RADIO", "TXONLY", "OTHER", "PAIR", "GATE", "RXONLY",
                                                  "NODRIVER", "BROKEN", "SUBS", "ODDADDR"}) +
                                         ConfiguredModelNames);
    EXPECT_EQ(Units->GetProtocolTypes(), QStringList({"Comli", "Df1 Protocol", "DF1 (Allen Bradley)"}));

    // Model texts are matched without regard to case or to blanks around them, and the result is
    // the type name in its configured spelling.
    EXPECT_EQ(Units->TranslateUnitType(QStringLiteral(" 240r-mt ")), QStringLiteral("240R-MT"));
    EXPECT_EQ(Units->TranslateUnitType(QStringLiteral("pair UNIT")), QStringLiteral("PAIR"));
    // The serial translation is searched first.
    EXPECT_EQ(Units->TranslateUnitType(QStringLiteral("Serial Unit")), QStringLiteral("RADIO"));
    // An unknown text throws instead of giving an empty type, so a caller cannot go on to make a
    // unit of no type. The message repeats the text as it was passed in.
    EXPECT_EQ(MessageOf([this] { Units->TranslateUnitType(QStringLiteral("Gizmo")); }),
              QStringLiteral("Gizmo is not recognised as an available unit type!") + CRLF +
                  QStringLiteral("Please contact the application vender"));

    // The flag picks the radio or the serial translations, so RADIO gives RADIO UNIT with it and
    // SERIAL UNIT without it. Where the chosen translations have no text the name comes back
    // unchanged: PAIR has a radio text but is asked for as serial, and so stays PAIR.
    const struct
    {
        const char* Type;
        bool Radio;
        const char* Model;
    } names[] = {{"RADIO", true, "RADIO UNIT"},
                 {" radio ", false, "SERIAL UNIT"},
                 {"GATE", true, "GATE"},
                 {"PAIR", false, "PAIR"},
                 {"Nothing", true, "Nothing"}};
    for (const auto& n : names)
        EXPECT_EQ(Units->TranslateTypeName(QString::fromLatin1(n.Type), n.Radio), QString::fromLatin1(n.Model))
            << n.Type;

    // Without the model factory's node kinds every model is both.
    EXPECT_EQ(Units->GetRadioModels(), QStringList({"RADIO UNIT", "PAIR UNIT", "TX ONLY"}));
    EXPECT_EQ(Units->GetSerialModels(), QStringList({"SERIAL UNIT", "240R-MT"}));
    // RADIO is both kinds, PAIR and 240R-MT radio only, TXONLY serial only;
    // a test that fails leaves its entry out.
    TServiceScope codes;
    // Registers a model with a type code, which is what BuildModelLists sorts by. In this test
    // code 1 puts a model in both kinds, 9 in radio and 23 in serial. The scope object takes the
    // registrations back at the end of the test.
    const auto code = [&codes](const char* model, int typeCode) {
        codes.Register(UnitClasses(), QString::fromLatin1(model),
                       {[](IObjectInterface* owner) { return MakeTestUnitOfType(QString(), owner); }, typeCode});
    };
    code("RADIO", 1);
    code("TXONLY", 23);
    code("PAIR", 9);
    code("240R-MT", 9);
    // The lists are not refreshed by a registration and have to be built again. A model stays
    // listed where its translation and its kind agree: TX ONLY has a radio text but a serial kind,
    // 240R-MT a serial text but a radio kind, so both drop out.
    Units->BuildModelLists();
    EXPECT_EQ(Units->GetRadioModels(), QStringList({"RADIO UNIT", "PAIR UNIT"}));
    EXPECT_EQ(Units->GetSerialModels(), QStringList({"SERIAL UNIT"}));

    // Loading without a configuration database empties the types read earlier instead of keeping
    // them. This stands last because the checks above need those types.
    SetConfigDB(nullptr);
    Units->LoadUnitTypes();
    EXPECT_FALSE(Units->HasUnitTypes());
    EXPECT_TRUE(Units->GetUnitTypes().isEmpty());
    EXPECT_FALSE(Units->HasProtocolTypes());
}

// ---- Lookups ---------------------------------------------------------------------------------------------

TEST_F(UnitList, LookupsByNameIDAddressAndReference)
{
    TUnit* radio = Add(QStringLiteral("RADIO"), 5);
    TUnit* gate = Add(QStringLiteral("GATE"), 6);
    TUnit* pair = Add(QStringLiteral("PAIR"), 8);
    ASSERT_TRUE(radio && gate && pair);
    radio->SetUnitName(QStringLiteral("Pump"));
    gate->SetUnitName(QStringLiteral("Pump (1)"));

    EXPECT_EQ(Units->FindByName(QStringLiteral("Pump (1)")), gate);
    // Pump and Pump (1) are both taken, so the next free number is 2. The second argument is the
    // unit that asks and is not counted against itself, so the radio may keep its own name.
    EXPECT_EQ(Units->UniqueName(QStringLiteral("Pump"), nullptr), QStringLiteral("Pump (2)"));
    EXPECT_EQ(Units->UniqueName(QStringLiteral("Pump"), radio), QStringLiteral("Pump"));
    EXPECT_EQ(Units->UniqueName(QStringLiteral("Tank"), nullptr), QStringLiteral("Tank"));

    // An address reference finds only gateways.
    EXPECT_EQ(Units->FindByRef(QStringLiteral("#5")), nullptr);
    EXPECT_EQ(Units->FindByRef(QStringLiteral("#6")), gate);
    EXPECT_EQ(Units->FindByRef(radio->GetUnitID()), radio);
    EXPECT_EQ(Units->FindByRef(QStringLiteral("-1")), nullptr);
    EXPECT_EQ(Units->FindByRef(QString()), nullptr);

    // The pair is set to address 8 and owns 9 as well. FindByAddress and CountUnitsOwningAddress
    // look at every owned address, while ListUnitsWithAddressValue looks at the unit's own address
    // value and finds the pair under 8 and not under 9.
    EXPECT_EQ(Units->FindByAddress(9), pair);
    EXPECT_EQ(Units->FindByAddressText(QStringLiteral("x")), nullptr);
    EXPECT_EQ(Units->ListUnitsWithAddressValue(9), QList<TUnit*>());
    EXPECT_EQ(Units->ListUnitsWithAddressValue(8), QList<TUnit*>({pair}));
    EXPECT_EQ(Units->CountUnitsOwningAddress(9), 1);
    EXPECT_EQ(Units->IndexOfID(gate->GetUnitID()), 1);
    EXPECT_EQ(Units->IndexOfID(QStringLiteral("-1")), -1);
    EXPECT_EQ(Units->FindPlainRadioUnitByAddress(5), radio);
    EXPECT_EQ(Units->FindPlainRadioUnitByAddress(6), nullptr) << "a gateway has no outputs";
    // The unit passed in is left out of the search: the radio learns that the pair uses 9, while
    // the pair finds no other unit there.
    TUnitAddressSet set;
    set.set(9);
    EXPECT_EQ(Units->FindOtherUnitUsingAddresses(radio, set), pair);
    EXPECT_EQ(Units->FindOtherUnitUsingAddresses(pair, set), nullptr);

    // The same answers from the index a lookup scope keeps, also after an
    // address changed.
    TUnitLookupScope scope(*Units);
    EXPECT_EQ(Units->FindByID(pair->GetUnitID()), pair);
    EXPECT_EQ(Units->FindByAddress(9), pair);
    // The address is added while the lookup scope is open and after the scope has already answered
    // lookups, so an index built once and never renewed would miss address 40.
    pair->GetAddresses()->AddAddress(40);
    EXPECT_EQ(Units->FindByAddress(40), pair);
    EXPECT_EQ(Units->FindByID(QStringLiteral("nobody")), nullptr);
}

// The rows of a unit's address list, as "record ID=address".
QStringList AddressTextsOf(const QString& id)
{
    // A bare unit with the wanted ID is enough, because the address list reads its rows as it is
    // built. The callers run this once with no row index alive and once with one, and compare the
    // two results.
    TTestUnit unit;
    unit.SetName(id);
    TAddresses list(unit);
    QStringList texts;
    for (int i = 0; i < list.Count(); ++i)
        texts.append(list.Item(i)->GetRecordID() + QLatin1Char('=') + list.AddressText(i));
    return texts;
}

// The project load's index of Address rows gives each address list the rows
// a search of the table gives: rows of units interleaved, IDs that differ
// only in case or in one character, an empty unit ID, texts beyond the ASCII
// range, deleted rows, a unit without rows, and enough units for the index to
// grow.
TEST_F(UnitList, AddressListsFromTheRowIndexAreThoseOfTheTable)
{
    QStringList ids = {QStringLiteral("U1"),
                       QStringLiteral("u1"),
                       QStringLiteral("U2"),
                       QString(),
                       QStringLiteral("Zähler"),
                       QStringLiteral("99UNIT000000000000000042"),
                       QStringLiteral("99UNIT000000000000000043")};
    // Forty IDs that differ in their last digits, padded with zeros to 18 digits, raise the number
    // of units to 47 so that the index has to grow.
    for (int n = 0; n < 40; ++n)
        ids.append(QStringLiteral("99UNIT%1").arg(n, 18, 10, QLatin1Char('0')));
    int row = 0;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < int(ids.size()); ++i) {
            // Leaves out about a quarter of the units in each round, a different quarter each
            // time. The sum of i and round cannot hit the remainder 3 twice within three rounds,
            // so every unit listed so far still gets at least two rows, but not at regular
            // distances.
            if ((i + round) % 4 == 3)
                continue;
            const QString id = QStringLiteral("A%1").arg(row);
            AddressDB()->WriteRecord({id, ids[i], QString::number(row % 127 + 1)});
            // Deletes rows 4, 13, 22 and so on right after writing them. The counter still moves
            // on, so no record ID is used twice.
            if (row % 9 == 4)
                AddressDB()->DeleteByID(id);
            ++row;
        }
    }
    ids.append(QStringLiteral("Nobody"));
    // These searches must run before the index is made. Once it exists, the lists take their rows
    // from it, and the comparison would set the index against itself.
    QList<QStringList> searched;
    for (const QString& id : ids)
        searched.append(AddressTextsOf(id));
    // Without this check two sets of empty lists would agree and the test would prove nothing. The
    // last entry, Nobody, confirms the opposite case.
    EXPECT_FALSE(searched.first().isEmpty());
    EXPECT_TRUE(searched.last().isEmpty());
    // Nothing uses the variable by name: its lifetime is what matters, since the address lists
    // built while it exists use it.
    const TAddressRowIndex index;
    for (int i = 0; i < int(ids.size()); ++i)
        EXPECT_EQ(AddressTextsOf(ids[i]), searched[i]) << ids[i].toStdString();
}

// Rows of one unit that follow each other join its rows without a search of
// the index; a run broken by another unit's row, a deleted row in a run and a
// unit whose ID differs only in case right after it still give each list the
// rows a search of the table gives.
TEST_F(UnitList, AddressRowIndexTakesRunsOfOneUnitAsTheTableDoes)
{
    // One letter per row: the unit of the row; '-' after it: the row is
    // deleted.
    const char* const layouts[] = {"AABAA", "ABBBA", "AAAB", "AA-AB", "AaAaa", "BAAA-A", "A"};
    for (const char* layout : layouts) {
        // Empties the table left by the previous layout. After a deletion the next live record
        // moves to the same position, so the position advances only past a record that cannot be
        // read; advancing every time would skip every second record.
        for (int row = 0; row < AddressDB()->GetLiveCount();)
            if (TAddressRecord record; AddressDB()->ReadRecord(row, record))
                AddressDB()->DeleteByID(record.ID);
            else
                ++row;
        int row = 0;
        for (const char* c = layout; *c; ++c) {
            if (*c == '-')
                continue;
            const QString id = QStringLiteral("%1-%2").arg(QLatin1String(layout)).arg(row);
            AddressDB()->WriteRecord({id, QString(QLatin1Char(*c)), QString::number(row + 1)});
            // Looking one character ahead is allowed at the last letter too, where it meets the
            // terminating zero. In the layout AA-AB the second A is written with address 2 and
            // deleted at once, which leaves A with 1 and 3 and B with 4.
            if (c[1] == '-')
                AddressDB()->DeleteByID(id);
            ++row;
        }
        const QStringList ids = {QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("B")};
        // As in the test before, the plain searches have to be finished before the index comes
        // into being. The lower-case a is looked up in every layout, so an index that ignores case
        // would show up where only A has rows.
        QList<QStringList> searched;
        for (const QString& id : ids)
            searched.append(AddressTextsOf(id));
        const TAddressRowIndex index;
        for (int i = 0; i < int(ids.size()); ++i)
            EXPECT_EQ(AddressTextsOf(ids[i]), searched[i]) << layout << " " << ids[i].toStdString();
    }
}

// Address lists of none to five rows (the first two addresses lie in the
// list itself, the rest apart), grown by new addresses and emptied: every
// address keeps its place while the list changes, the positions and texts
// follow the rows, and the rows written and deleted are those of the list.
TEST_F(UnitList, AddressListsKeepTheirAddressesInPlaceAsTheyGrowAndEmpty)
{
    // Starting from 0 to 5 rows and adding three, the lists cross the limit of two at different
    // moments: from 0 rows with the third addition, from 1 with the second, from 2 with the first.
    // From 3 rows on they start beyond it.
    for (int rows = 0; rows <= 5; ++rows) {
        const QString unitID = QStringLiteral("U%1").arg(rows);
        for (int i = 0; i < rows; ++i)
            AddressDB()->WriteRecord({QStringLiteral("R%1-%2").arg(rows).arg(i), unitID, QString::number(10 + i)});
        TTestUnit unit;
        unit.SetName(unitID);
        QStringList expected;
        // Holds the place of each address as first seen. Other code may keep such pointers while a
        // list grows, so an addition must not move addresses that are already there.
        std::vector<const TAddress*> places;
        {
            TAddresses list(unit);
            ASSERT_EQ(list.Count(), rows);
            for (int i = 0; i < rows; ++i) {
                expected.append(QString::number(10 + i));
                places.push_back(list.Item(i));
            }
            for (int added = 0; added < 3; ++added) {
                list.AddAddress(50 + added);
                expected.append(QString::number(50 + added));
                places.push_back(list.Item(list.Count() - 1));
            }
            ASSERT_EQ(list.Count(), int(expected.size()));
            for (int i = 0; i < list.Count(); ++i) {
                EXPECT_EQ(list.Item(i), places[std::size_t(i)]) << rows << " " << i;
                // The position is found by the object and not by its text, so it also proves that
                // no address was copied to another place.
                EXPECT_EQ(list.IndexOf(places[std::size_t(i)]), i);
                EXPECT_EQ(list.AddressText(i), expected[i]) << rows << " " << i;
                EXPECT_EQ(list.Item(i)->GetUnitID(), unitID);
            }
        }
        {
            // The first list went out of scope above, so what is read here comes from the rows
            // alone and shows that each addition was written.
            TAddresses reread(unit);
            QStringList texts;
            for (int i = 0; i < reread.Count(); ++i)
                texts.append(reread.AddressText(i));
            EXPECT_EQ(texts, expected) << rows;
            // DeleteAll has to remove the rows as well as the objects and leave the list usable.
            // The address added next is the one row the last list below finds, whatever the number
            // of rows at the start.
            reread.DeleteAll();
            EXPECT_EQ(reread.Count(), 0);
            reread.AddAddress(77);
            EXPECT_EQ(reread.AddressText(0), QStringLiteral("77"));
        }
        const TAddresses last(unit);
        ASSERT_EQ(last.Count(), 1) << rows;
        EXPECT_EQ(last.AddressText(0), QStringLiteral("77"));
    }
}

// ---- Adding and deleting -----------------------------------------------------------------------------------

TEST_F(UnitList, AddedUnitHasItsRowsAndElementAndDeclinedOneLeavesNothing)
{
    int cleared = 0;
    TProjectHost host = ProjectHost();
    // The change is made in a copy of the present host, so its other functions keep working, and
    // the installed copy is taken back at the end of the test.
    host.ClearCompiledFlag = [&cleared] { ++cleared; };
    const TScopedInstall hostInstall(ProjectHostSeam(), host);

    TUnit* unit = Add(QStringLiteral("RADIO"), 12);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(cleared, 1);
    // The default name is the model text, a # and the address.
    EXPECT_EQ(unit->GetUnitName(), QStringLiteral("RADIO UNIT#12"));
    EXPECT_EQ(RowOf(unit).ADDRESS, QStringLiteral("12"));
    EXPECT_EQ(AddressRowsOf(unit->GetUnitID()), QStringList({"12"}));
    EXPECT_EQ(QString::fromUtf8(unit->GetUnitElement().attribute("ID").value()), unit->GetUnitID());
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(
                                       ReadFileBytes(Path(QStringLiteral("Config.Dat"))).mid(2).constData()))
                    .contains(unit->GetUnitID()))
        << "the file was written";

    // Declining the address question: no unit, no row.
    TestPrompt().Answer(mrCancel);
    // The value 0xFFFF stands for no address given, so AddUnit asks for one. The counts below show
    // that a refusal leaves no row in either table.
    EXPECT_EQ(Units->AddUnit(1, QStringLiteral("RADIO"), 0xFFFF), nullptr);
    // The compiled flag is cleared for the declined attempt too, so the counter tells of attempts
    // and not of units added.
    EXPECT_EQ(cleared, 2);
    EXPECT_EQ(Units->GetCount(), 1);
    EXPECT_EQ(UnitsDB()->GetLiveCount(), 1);
    EXPECT_EQ(AddressDB()->GetLiveCount(), 1);
    EXPECT_EQ(Units->AddUnitUnder(1, QStringLiteral("RADIO"), nullptr, 0xFFFF), nullptr);

    // Silently: no question, no address yet, no element.
    TUnit* silent = Units->AddUnitSilently(2, QStringLiteral("RADIO"), QString(), 0xFFFF);
    ASSERT_NE(silent, nullptr);
    // Only the row exists so far. A caller that adds silently still has to give the unit its
    // address, and cannot count on an element being there.
    EXPECT_FALSE(silent->GetUnitElement());
    EXPECT_EQ(silent->GetAddresses()->Count(), 0);

    TestPrompt().Answer(mrOk);
    // An unknown ID ends in a message and not in an exception, so the answer for that message has
    // to be scripted first.
    Units->DeleteUnitByID(QStringLiteral("nobody"));
    EXPECT_EQ(TestPrompt().Texts().last(), QStringLiteral("An Error Occured.  Unit was not deleted!"));
    Units->DeleteUnitByID(unit->GetUnitID());
    EXPECT_EQ(Units->GetCount(), 1);
    // The row that remains is that of the silently added unit. As it has no address, the address
    // table is empty once the first unit's row has gone with its unit.
    EXPECT_EQ(UnitsDB()->GetLiveCount(), 1);
    EXPECT_EQ(AddressDB()->GetLiveCount(), 0);
}

TEST_F(UnitList, ConfirmDeleteAsksOnceThenDeletesEveryMappingToTheUnit)
{
    TUnit* target = Add(QStringLiteral("RADIO"), 10);
    TUnit* a = Add(QStringLiteral("RADIO"), 11);
    TUnit* b = Add(QStringLiteral("RADIO"), 12);
    ASSERT_TRUE(target && a && b);
    // The number of answers is also the number of questions expected. Cancel at the first question
    // and No at the second both keep the mappings; Ok followed by Yes deletes them.
    const struct
    {
        std::vector<int> Answers;
        bool Result;
    } cases[] = {{{mrCancel}, false}, {{mrOk, mrNo}, false}, {{mrOk, mrYes}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answers.size());
        // Set again in each round, because a confirmed deletion empties these lists.
        MapsOf(a)->Referenced = {target};
        MapsOf(b)->Referenced = {target};
        TestPrompt().Clear();
        Log.clear();
        for (int answer : c.Answers)
            TestPrompt().Answer(answer);
        EXPECT_EQ(Units->ConfirmDeleteUnit(target), c.Result);
        // Two units refer to the target, yet no more than two questions are asked in all: the
        // answer given for the mappings holds for both units.
        EXPECT_EQ(int(TestPrompt().Records().size()), int(c.Answers.size()));
        EXPECT_EQ(MapsOf(a)->Referenced.isEmpty(), c.Result);
        EXPECT_EQ(MapsOf(b)->Referenced.isEmpty(), c.Result) << "deleted without a second question";
        EXPECT_EQ(Log.contains(QStringLiteral("maps.DeleteAllMappings release")), c.Result);
    }
    // Nothing refers to the unit: nothing is asked.
    TestPrompt().Clear();
    EXPECT_TRUE(Units->ConfirmDeleteUnit(a));
    EXPECT_TRUE(TestPrompt().Records().empty());
}

// ---- The project XML file ---------------------------------------------------------------------------------

TEST_F(UnitList, UnitsKeptInTheProjectXMLAddReplaceAndLoad)
{
    TRecordingView view;
    Units->AddObserver(&view);
    std::vector<TFrameworkUnit*> made;
    for (const char* id : {"n1", "n2", "n3"}) {
        auto unit = TUnitBase::CreateWithOwner<TFrameworkUnit>(Units);
        unit->SetName(QString::fromLatin1(id));
        unit->SetUnitName(QStringLiteral("Node ") + QString::fromLatin1(id));
        unit->SetTypeName(QStringLiteral("RADIO"));
        made.push_back(unit.get());
        // The base class is named to reach the version of AddUnit that takes a finished unit. The
        // list owns the unit from here on; the pointers in made are for looking at it.
        Units->TUnitsBase::AddUnit(std::move(unit));
    }
    EXPECT_EQ(view.CountOf(omItemAdded), 3);
    // A plain TUnitBase is refused with an exception before it is listed, so the code that reads
    // the entries as TUnit can rely on their class.
    EXPECT_THROW(Units->TUnitsBase::AddUnit(TUnitBase::CreateWithOwner<TUnitBase>(Units)), ENotAUnit);
    EXPECT_EQ(Units->GetCount(), 3);

    made[1]->SetNoteValue(QStringLiteral("old note"));
    std::unique_ptr<TUnitBase> replacement = TUnitBase::CreateWithOwner<TFrameworkUnit>(Units);
    replacement->SetNoteValue(QStringLiteral("new note"));
    TUnitBase* placed = replacement.get();
    TRecordingView oldView;
    made[1]->AddObserver(&oldView);
    // The list takes the replacement, which leaves the caller's pointer empty, and hands back the
    // old unit. The old unit has to be kept alive here because made[1] is still compared and
    // passed on below.
    std::unique_ptr<TObjectBasic> old = Units->ReplaceUnit(made[1], replacement);
    ASSERT_EQ(old.get(), made[1]);
    EXPECT_EQ(replacement, nullptr);
    EXPECT_EQ(Units->UnitAt(1), placed);
    // The ID moves to the new unit, so references by ID stay valid, and the old note is placed
    // before the new one instead of being lost.
    EXPECT_EQ(placed->GetUnitID(), QStringLiteral("n2"));
    EXPECT_EQ(placed->GetNote(), QStringLiteral("old note") + CRLF + QStringLiteral("new note"));
    const TXMLNodeArray elements =
        TXMLBase::FindChildElements(Project->GetXMLProject()->UnitsNode(), QStringLiteral("Unit"), true);
    ASSERT_EQ(elements.size(), 3);
    EXPECT_EQ(elements[1], placed->GetUnitElement()) << "where the old element stood";
    EXPECT_STREQ(elements[1].attribute("ID").value(), "n2");
    // Two parties are told. Observers of the list get the new unit as the item with the old one
    // beside it, and observers of the old unit get a message of their own that names its
    // successor.
    ASSERT_EQ(view.CountOf(omUnitReplaced), 1);
    EXPECT_EQ(view.Messages.back().Item, placed);
    EXPECT_EQ(view.Messages.back().ResultObject(), made[1]);
    ASSERT_EQ(oldView.CountOf(omUnitReplacedBy), 1);
    EXPECT_EQ(oldView.Messages.back().Item, placed);
    // Not in the list: nothing replaced, the unit stays with the caller.
    std::unique_ptr<TUnitBase> stranger = TUnitBase::CreateWithOwner<TFrameworkUnit>(Units);
    EXPECT_EQ(Units->ReplaceUnit(made[1], stranger), nullptr);
    EXPECT_NE(stranger, nullptr);

    // The deep XML load makes the units of the Unit elements again.
    Units->SetIDNumb(42);
    Units->DefRadIPNetAddr()->SetValue(0x0A000000u);
    Units->SaveToDatabase(false);
    TServiceScope frameworkClasses;
    // The units made from the elements have to be of the class that keeps its data in the XML;
    // otherwise the note could not be compared below.
    for (const QString& model : {QStringLiteral("RADIO"), QStringLiteral("*")})
        frameworkClasses.Register(UnitClasses(), model, {[](IObjectInterface* owner) {
                                      return TUnitBase::CreateWithOwner<TFrameworkUnit>(owner);
                                  }});
    TUnits fresh(*Project);
    // The list must be bound to the document before it loads. Both lists work on the document of
    // the same project, which is why their units end up with the very same elements.
    fresh.BindToProjectDocument();
    fresh.LoadFromDatabase(true);
    EXPECT_EQ(fresh.GetIDNumb(), 42);
    EXPECT_EQ(fresh.GetDefRadIPNetAddr(), 0x0A000000u);
    // This mask was not set by the test and is the default a list has.
    EXPECT_EQ(fresh.GetDefRadIPNetMask(), 0xFFFFFF00u);
    ASSERT_EQ(fresh.GetCount(), 3);
    EXPECT_EQ(fresh.UnitAt(1)->GetUnitElement(), placed->GetUnitElement());
    EXPECT_EQ(fresh.UnitAt(1)->GetNote(), placed->GetNote());
    // The view is a local object, so it has to be taken off the list before it goes out of scope.
    Units->RemoveObserver(&view);
}

TEST_F(UnitList, AUnitWhoseSaveFailsIsNeitherListedNorInTheFile)
{
    TRecordingView view;
    Units->AddObserver(&view);
    auto unit = TUnitBase::CreateWithOwner<TFrameworkUnit>(Units);
    unit->SetName(QStringLiteral("n1"));
    unit->SetUnitName(QStringLiteral("Node with a long name that the full disk has no room for"));
    unit->SetTypeName(QStringLiteral("RADIO"));
    // Kept for comparing and for the validity check alone. After the failed call it points to a
    // unit that has been destroyed and must not be followed.
    const TUnitBase* added = unit.get();
    const QString configDat = QDir(Project->GetFolder()).filePath(QStringLiteral("Config.Dat"));
    const QByteArray before = ReadFileBytes(configDat);
    {
        // The file may grow no further, as on a full disk.
        const TScopedFileSizeLimit full(before.size());
        // Ownership has already passed to the list when the save fails, so the list must destroy
        // the unit itself. The limit equals the present file size, so any growth of the file makes
        // the write fail.
        EXPECT_ANY_THROW(Units->TUnitsBase::AddUnit(std::move(unit)));
    }
    EXPECT_FALSE(TObjectBasic::IsValidObject(added));
    EXPECT_EQ(Units->GetCount(), 0);
    // Observers are not told of a unit whose save failed, so there is no addition for them to take
    // back.
    EXPECT_EQ(view.CountOf(omItemAdded), 0);
    EXPECT_TRUE(
        TXMLBase::FindChildElements(Project->GetXMLProject()->UnitsNode(), QStringLiteral("Unit"), true).empty());
    // The old content must survive byte for byte; a file cut short by the failed write would be
    // caught here.
    EXPECT_EQ(ReadFileBytes(configDat), before);
    Units->RemoveObserver(&view);

    // With room again the next unit is added as usual.
    auto next = TUnitBase::CreateWithOwner<TFrameworkUnit>(Units);
    next->SetName(QStringLiteral("n2"));
    Units->TUnitsBase::AddUnit(std::move(next));
    EXPECT_EQ(Units->GetCount(), 1);
}

TEST_F(UnitList, AddressChangeOfAUnitIsAnsweredToEveryUnitAndObserver)
{
    TUnit* a = Add(QStringLiteral("RADIO"), 5);
    TUnit* b = Add(QStringLiteral("RADIO"), 6);
    ASSERT_TRUE(a && b);
    TRecordingView view;
    Units->AddObserver(&view);
    TObjectMessage message = InitObjectMessage(omUnitAddressesChanged, b);
    Units->HandleMessage(message, nullptr);
    ASSERT_EQ(view.CountOf(omUnitListAddressesChanged), 1);
    EXPECT_EQ(view.Messages.back().Item, b);
    // The index is b's position in the list. Observers get unit and position together and need not
    // search for it.
    EXPECT_EQ(view.Messages.back().Index, 1);
    // Not one of the list's units, or another code: nothing.
    TTestUnit stranger;
    Units->HandleMessage(InitObjectMessage(omUnitAddressesChanged, &stranger), nullptr);
    Units->HandleMessage(InitObjectMessage(omValueChanged, a), nullptr);
    EXPECT_EQ(view.Messages.size(), 1u);
    Units->RemoveObserver(&view);
}

TEST_F(UnitList, FreeRadioIPAddress)
{
    // The interfaces of the units made next, in order.
    std::deque<std::vector<quint32>> pending;
    // Each unit takes one entry from the front of the queue when its interfaces are made, so the
    // queue must hold as many entries as units are added, in the order of adding.
    const TScopedInstall networks(TestUnitNetworks(), [&pending]() -> std::unique_ptr<IUnitNetworkInformation> {
        auto networks = std::make_unique<TFakeNetworks>();
        for (quint32 address : pending.front())
            networks->Items.push_back(std::make_unique<TFakeNetwork>(QStringLiteral("IPRadio0"), address));
        pending.pop_front();
        return networks;
    });
    const quint32 net = 0xC0A86400u;
    pending = {{net + 3, net + 1}, {net + 2}, {net + 4}};
    TUnitBase* asking = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto unit = TUnitBase::CreateWithOwner<TFrameworkUnit>(Units);
        asking = unit.get();
        Units->Add(std::move(unit));
    }
    // Two interfaces of the first unit and one each of the other two.
    EXPECT_EQ(Units->NetworkDevices().size(), 4);
    EXPECT_EQ(Units->NetworksWithAddress(net + 2, nullptr).size(), 1);
    // The unit that asks is left out. It is the last one made and the one that holds net+4.
    EXPECT_TRUE(Units->NetworksWithAddress(net + 4, asking).isEmpty());

    // With net+1 to net+4 in use the answer is net+5, or net+4 when the asking unit's own IPRadio0
    // is disregarded. The last case lies at the top of the 32-bit range: nothing is used there, so
    // the result is the low bound plus 1, and a search running past the high bound would wrap
    // round to 0.
    const struct
    {
        bool Asking;
        const char* Interface;
        quint32 Low;
        quint32 High;
        quint32 Free;
    } cases[] = {
        // The asking interface holds the highest address: passed over.
        {true, "IPRadio0", net, net + 254, net + 4},
        {false, "IPRadio0", net, net + 254, net + 5},
        // Another interface of the asking unit counts as used.
        {true, "IPRadio1", net + 2, net + 254, net + 5},
        {false, "IPRadio0", net + 4, net + 254, net + 5},
        // The top of the range is a candidate; the low bound is not.
        {false, "IPRadio0", net + 4, net + 5, net + 5},
        {false, "IPRadio0", 0xFFFFFFFDu, 0xFFFFFFFFu, 0xFFFFFFFEu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            Units->FindFreeIPAddress(c.Asking ? asking : nullptr, QString::fromLatin1(c.Interface), c.Low, c.High),
            c.Free)
            << c.Interface << " " << c.Low - net;
    // Two ways to run out: here the range is full, as net+1 to net+4 are all taken. In the next
    // check the bounds are equal and no candidate exists, although net+5 itself is free.
    EXPECT_EQ(MessageOf([&] { Units->FindFreeIPAddress(nullptr, QStringLiteral("IPRadio0"), net, net + 4); }),
              QStringLiteral("No more available Radio IP Addresses"));
    EXPECT_EQ(MessageOf([&] { Units->FindFreeIPAddress(nullptr, QStringLiteral("IPRadio0"), net + 5, net + 5); }),
              QStringLiteral("No more available Radio IP Addresses"));
}

TEST_F(UnitList, ConnectedUnitCheck)
{
    TUnit* projectUnit = Add(QStringLiteral("RADIO"), 10);
    TUnit* neighbour = Add(QStringLiteral("RADIO"), 11);
    ASSERT_TRUE(projectUnit && neighbour);
    // The address is read from the project and not written as a number, so the cases below stay
    // equal or different whatever the fixture sets.
    const int systemAddress = Project->GetSystemAddress();

    TIncomingUnit connected;
    connected.SetUnitName(QStringLiteral("Module"));
    connected.SetAddressText(QStringLiteral("11"));
    // Address 11 clashes with the neighbour and also differs from the project unit's 10. The clash
    // is the one reported, so the search for other users comes before the comparison of the two
    // units.
    EXPECT_EQ(MessageOf([&] { Units->CheckConnectedUnit(projectUnit, &connected); }),
              QStringLiteral("The connected unit 'Module' requires the address 11 and the existing unit "
                             "configuration '") +
                  neighbour->GetUnitName() + QStringLiteral("' uses this address"));
    connected.SetAddressText(QStringLiteral("10"));
    // The unit's own address now matches, and the clash comes from an incoming source. Own address
    // and sources are merged and sorted for the message, so 10 with 12 and 11 reads 10, 11, 12,
    // and the wording changes to the plural.
    connected.Sources = {12, 11};
    EXPECT_EQ(MessageOf([&] { Units->CheckConnectedUnit(projectUnit, &connected); }),
              QStringLiteral("The connected unit 'Module' requires the addresses 10, 11, 12 and the existing unit "
                             "configuration '") +
                  neighbour->GetUnitName() + QStringLiteral("' uses one of these addresses"));
    // The project unit itself is left out.
    connected.Sources = {};
    // No other unit uses 13, so the check gets as far as comparing the two units and reports 10
    // against 13.
    connected.SetAddressText(QStringLiteral("13"));
    EXPECT_EQ(MessageOf([&] { Units->CheckConnectedUnit(projectUnit, &connected); }),
              QStringLiteral("The Unit addresses are not equal") + CRLF + CRLF + QLatin1Char('\'') +
                  projectUnit->GetUnitName() + QStringLiteral("' Address = 10") + CRLF +
                  QStringLiteral("Connected Unit 'Module' Address = 13"));

    // Equal addresses and another system address: warned and noted.
    auto framework = TUnitBase::CreateWithOwner<TFrameworkUnit>(nullptr);
    framework->SetUnitName(QStringLiteral("Node"));
    framework->SetAddressText(QStringLiteral("10"));
    framework->GetSystemAddressField()->SetValue(systemAddress + 1);
    TestPrompt().Answer(mrOk);
    // A different system address does not throw as the cases above do. The user is warned, and the
    // connected unit's former value is kept in its note.
    Units->CheckConnectedUnit(projectUnit, framework.get());
    EXPECT_EQ(TestPrompt().Texts().last(),
              QStringLiteral("System Address is different to the system address in this project.") + CRLF + CRLF +
                  QStringLiteral("The system address information has been added to the unit notes"));
    EXPECT_EQ(framework->GetNote(), QStringLiteral("Original System Address = ") + QString::number(systemAddress + 1));
    framework->GetSystemAddressField()->SetValue(systemAddress);
    // Note and prompt are both cleared, so that the check with equal system addresses starts clean
    // and any message would be its own.
    framework->SetNoteValue(QString());
    TestPrompt().Clear();
    Units->CheckConnectedUnit(projectUnit, framework.get());
    EXPECT_TRUE(TestPrompt().Records().empty());
}

} // namespace

namespace {

// The shipped settings: every unit type has a model text, and every protocol
// type names a section whose UserType is its protocol type number.
TEST(ShippedUnitTypes, TranslationsAndProtocolTypesAreComplete)
{
    // The shipped settings have to be in place before the project and its list exist, and they
    // stay in force to the end of the test.
    TScopedSettings settings(ShippedSettingsPath());
    TProjectBase project(QStringLiteral("Shipped"));
    TUnits* units = TUnits::AsUnits(project.GetUnits());
    ASSERT_NE(units, nullptr);
    // The types are loaded first and the model lists built after them; the loop below reads both.
    units->LoadUnitTypes();
    units->BuildModelLists();
    ASSERT_TRUE(units->HasUnitTypes());
    // The first entry is passed over; in the fixture's settings above that place is taken by NONE.
    for (const QString& type : units->GetUnitTypes().mid(1)) {
        const bool radio = units->GetRadioModels().contains(type);
        const bool serial = units->GetSerialModels().contains(type);
        EXPECT_TRUE(radio || serial) << type.toStdString();
        // The type name has to be accepted as a model text for itself, so a name stored in a
        // project translates back to the same type.
        EXPECT_EQ(units->TranslateUnitType(type), type);
    }
    // Checked before the loop, since the loop reads ProtocolTypeCodes at the same index and would
    // run past its end if the lists differed in length.
    ASSERT_EQ(units->GetProtocolTypes().size(), int(ProtocolTypeCodes().size()));
    for (int index = 0; index < units->GetProtocolTypes().size(); ++index) {
        const QString name = units->GetProtocolTypes().at(index);
        // The lookup has two steps: the type's name gives a code, and that code is in turn the
        // name of a section. The UserType there must equal the position in the list, so reordering
        // the protocol types without changing their sections fails here.
        const QString code = ReadRequiredIniString(name, TUnits::ProtocolTypesSection);
        EXPECT_EQ(code, ProtocolTypeCodes().at(index)) << name.toStdString();
        EXPECT_EQ(ReadRequiredIniString(QStringLiteral("UserType"), code), QString::number(index));
    }
}

} // namespace
