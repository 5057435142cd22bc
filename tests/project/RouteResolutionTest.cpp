// Mapping routes: "#" references resolved to the units the radio network
// means, incoming routes, and the unit a radio message reached.
#include "UnitListTestSupport.h"

#include <optional>
#include <random>
#include <utility>
#include <vector>

using namespace tarvix::test;

namespace {

constexpr int CommsFail = 0;
constexpr int Startup = 1;
constexpr int IO = 2;
constexpr int IP = 3;
constexpr int OP = 4;

// Two radio hosts, 10 and 20, each with a serial unit at 100.
class RouteResolution : public TPlacedUnitsTest
{
protected:
    void SetUp() override
    {
        TPlacedUnitsTest::SetUp();
        Host10 = Place(QStringLiteral("Host10"), {10});
        Host20 = Place(QStringLiteral("Host20"), {20});
        SerialA = Place(QStringLiteral("SerialA"), {100}, true, Host10);
        SerialB = Place(QStringLiteral("SerialB"), {100}, true, Host20);
    }

    // The route resolved from the source; the five repeaters and the
    // destination as they end.
    QStringList Resolve(const TUnit* source, QStringList repeaters, const QString& destination, int kind = IO,
                        bool allowNoOutputs = false)
    {
        while (repeaters.size() < 5)
            repeaters.append(QStringLiteral("-1"));
        QString d = destination;
        TUnitLookupScope scope(*Units);
        Units->ResolveMappingUnitRefs(source, repeaters[0], allowNoOutputs, kind, d, repeaters[4], repeaters[3],
                                      repeaters[2], repeaters[1]);
        return repeaters + QStringList{d};
    }

    TTestUnit* Host10 = nullptr;
    TTestUnit* Host20 = nullptr;
    TTestUnit* SerialA = nullptr;
    TTestUnit* SerialB = nullptr;
};

const QString None = QStringLiteral("-1");

TEST_F(RouteResolution, VirtualDestinationBelongsToTheLastHop)
{
    const QString a = SerialA->GetUnitID();
    const QString b = SerialB->GetUnitID();
    const QString r = Host20->GetUnitID();
    EXPECT_EQ(Resolve(Host10, {}, QStringLiteral("#100")).last(), a);
    EXPECT_EQ(Resolve(Host10, {QStringLiteral("#20")}, QStringLiteral("#100")),
              QStringList({r, None, None, None, None, b}));
    EXPECT_EQ(Resolve(Host10, {r}, QStringLiteral("#100")).last(), b);
    EXPECT_EQ(Resolve(Host20, {}, QStringLiteral("#100")).last(), b);
    // A repeater after a serial hop is seen from that hop: its host's serial
    // unit, or a plain radio unit.
    EXPECT_EQ(Resolve(Host10, {QStringLiteral("#20"), QStringLiteral("#100")}, QStringLiteral("#10")),
              QStringList({r, b, None, None, None, Host10->GetUnitID()}));
    // Comms-fail routes keep their repeaters, so the destination has no hop
    // it could be seen from.
    EXPECT_EQ(Resolve(Host10, {QStringLiteral("#20")}, QStringLiteral("#100"), CommsFail),
              QStringList({QStringLiteral("#20"), None, None, None, None, QStringLiteral("#100")}));
    // No source: nothing is resolved.
    EXPECT_EQ(Resolve(nullptr, {}, QStringLiteral("#100")).last(), QStringLiteral("#100"));
    // A virtual address no host serves, an invalid one, an ID.
    EXPECT_EQ(Resolve(Host10, {}, QStringLiteral("#101")).last(), QStringLiteral("#101"));
    EXPECT_EQ(Resolve(Host10, {QStringLiteral("#x")}, QStringLiteral("#x")),
              QStringList({None, None, None, None, None, QStringLiteral("#x")}));
    EXPECT_EQ(Resolve(Host10, {}, QStringLiteral("SomeID")).last(), QStringLiteral("SomeID"));
}

// A "#" reference means the unit at its number however the number is
// written (leading zeros, more digits than any address has); a step that
// names nobody keeps the number's plain form, a step without a unit number
// becomes "-1"; a destination that names nobody stays as it was. Alone and
// under the memo, twice (the second time from the memo).
TEST_F(RouteResolution, HashReferencesMeanTheUnitAtTheirNumber)
{
    const QString host = Host20->GetUnitID();
    const QString serial = SerialA->GetUnitID();
    const struct
    {
        const char* Given;
        QString Step;        // as the first repeater
        QString Destination; // with no repeater
    } cases[] = {
        {"#20", host, host},
        {"#020", host, host},
        {"#0020", host, host},
        {"#000000020", host, host},
        {"#21", QStringLiteral("#21"), QStringLiteral("#21")},
        {"#021", QStringLiteral("#21"), QStringLiteral("#021")},
        {"#0021", QStringLiteral("#21"), QStringLiteral("#0021")},
        {"#100", serial, serial},
        {"#0100", serial, serial},
        {"#00100", serial, serial},
        {"#127", QStringLiteral("#127"), QStringLiteral("#127")},
        {"#128", None, QStringLiteral("#128")},
        {"#0", None, QStringLiteral("#0")},
        {"#-5", None, QStringLiteral("#-5")},
        {"#1x", None, QStringLiteral("#1x")},
        {"#", None, QStringLiteral("#")},
    };
    for (const bool memo : {false, true}) {
        TUnitLookupScope scope(*Units);
        std::optional<TRouteMemoScope> routes;
        if (memo)
            routes.emplace(*Units);
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& c : cases) {
                const QString given = QString::fromLatin1(c.Given);
                EXPECT_EQ(Resolve(Host10, {given}, None).join(u' ').toStdString(),
                          QStringList({c.Step, None, None, None, None, None}).join(u' ').toStdString())
                    << c.Given << " memo " << memo;
                EXPECT_EQ(Resolve(Host10, {}, given).last().toStdString(), c.Destination.toStdString())
                    << c.Given << " memo " << memo;
            }
        }
    }
}

TEST_F(RouteResolution, SeenFromASerialUnit)
{
    QString reference;
    // A radio address means the radio unit; a virtual one the unit of the
    // viewer's host, else a radio unit at that address with secondary
    // address 0.
    Units->ResolveAddressAsSeenFrom(SerialA, QStringLiteral("20"), reference, false, false);
    EXPECT_EQ(reference, Host20->GetUnitID());
    Units->ResolveAddressAsSeenFrom(SerialA, QStringLiteral("100"), reference, false, false);
    EXPECT_EQ(reference, SerialA->GetUnitID());
    Units->ResolveAddressAsSeenFrom(SerialB, QStringLiteral("100"), reference, false, false);
    EXPECT_EQ(reference, SerialB->GetUnitID());
    TTestUnit* orphan = Place(QStringLiteral("Orphan"), {101});
    Units->ResolveAddressAsSeenFrom(orphan, QStringLiteral("100"), reference, false, false);
    EXPECT_EQ(reference, QStringLiteral("#100")) << "no host: nothing";
    Units->ResolveAddressAsSeenFrom(orphan, QStringLiteral("-1"), reference, false, false);
    EXPECT_EQ(reference, None);
    Units->ResolveAddressAsSeenFrom(orphan, QStringLiteral("abc"), reference, false, false);
    EXPECT_EQ(reference, None);
    Units->ResolveAddressAsSeenFrom(nullptr, QStringLiteral("abc"), reference, false, false);
    EXPECT_EQ(reference, QStringLiteral("#abc"));
}

TEST_F(RouteResolution, ReceiveOnlyUnitsAndUnitsWithoutOutputs)
{
    TTestUnit* receiver = Place<TReceiveOnlyTestUnit>(QStringLiteral("Receiver"), {7});
    TTestUnit* sender = Place(QStringLiteral("Sender"), {30}, false);
    TTestUnit* gate = Place<TGatewayTestUnit>(QStringLiteral("Gate"), {40}, false);
    TTestUnit* closedGate = Place<TNoIOMappingsGateway>(QStringLiteral("ClosedGate"), {41}, false);
    TTestUnit* closed = Place<TNoIOMappingsUnit>(QStringLiteral("Closed"), {42});

    // A receive-only repeater cannot relay; as a destination it resolves.
    EXPECT_EQ(Resolve(Host10, {QStringLiteral("#7")}, QStringLiteral("#20")).first(), QStringLiteral("#7"));
    EXPECT_EQ(Resolve(Host10, {}, QStringLiteral("#7")).last(), receiver->GetUnitID());

    const struct
    {
        const char* Destination;
        int Kind;
        bool AllowNoOutputs;
        const TUnit* Unit; // nil: the reference stays
    } cases[] = {
        {"#30", IO, false, nullptr},        {"#30", IO, true, nullptr},
        {"#30", CommsFail, false, nullptr}, {"#30", CommsFail, true, sender},
        {"#30", Startup, true, nullptr},    {"#40", Startup, false, nullptr},
        {"#40", Startup, true, gate},       {"#40", IO, true, gate},
        {"#41", OP, true, nullptr},         {"#41", IO, true, nullptr},
        {"#41", Startup, true, closedGate}, {"#42", IO, false, nullptr},
        {"#42", OP, false, nullptr},        {"#42", IP, false, closed},
        {"#99", IO, true, nullptr},
    };
    for (const auto& c : cases) {
        const QString destination = QString::fromLatin1(c.Destination);
        EXPECT_EQ(Resolve(Host10, {}, destination, c.Kind, c.AllowNoOutputs).last(),
                  c.Unit ? c.Unit->GetUnitID() : destination)
            << c.Destination << " kind " << c.Kind << " allow " << c.AllowNoOutputs;
    }
}

TEST_F(RouteResolution, HashReferencesToUniqueUnits)
{
    TTestUnit* receiver = Place<TReceiveOnlyTestUnit>(QStringLiteral("Receiver"), {7});
    Place(QStringLiteral("Sender"), {30}, false);
    TTestUnit* pair = Place(QStringLiteral("Pair"), {50, 51});
    (void)receiver;
    const struct
    {
        const char* Reference;
        bool ForIO;
        const TUnit* Unit; // nil: the reference stays
    } cases[] = {
        {"#10", true, Host10},   {"#10", false, nullptr}, // no block mappings
        {"#7", true, nullptr},                            // receive-only
        {"#30", true, nullptr},                           // no outputs
        {"#100", true, nullptr},                          // two serial units, no radio address
        {"#50", true, pair},     {"#51", true, nullptr},  // not the unit's own address
        {"#0", true, nullptr},   {"#x", true, nullptr},   {"Host10-id", true, nullptr},
    };
    for (const auto& c : cases) {
        QString result;
        const QString reference = QString::fromLatin1(c.Reference);
        Units->HashRefToUniqueUnitID(reference, c.ForIO, result);
        EXPECT_EQ(result, c.Unit ? c.Unit->GetUnitID() : reference) << c.Reference << " " << c.ForIO;
    }
}

// References written in another number form mean their address; what stays
// unresolved takes the plain form. A unit only counts as the one at an
// address when its address text is that plain form (with the lookup index
// and without it).
TEST_F(RouteResolution, ReferencesInOtherNumberForms)
{
    TTestUnit* padded = Place(QStringLiteral("Padded"), {60});
    padded->SetAddressText(QStringLiteral("060"));
    TTestUnit* plain = Place(QStringLiteral("Plain"), {61});
    for (const bool indexed : {false, true}) {
        std::optional<TUnitLookupScope> scope;
        if (indexed)
            scope.emplace(*Units);
        EXPECT_EQ(Resolve(Host10, {QStringLiteral("#$14")}, QStringLiteral("#0100")),
                  QStringList({Host20->GetUnitID(), None, None, None, None, SerialB->GetUnitID()}))
            << indexed;
        EXPECT_EQ(Resolve(Host10, {QStringLiteral("#20"), QStringLiteral("#0101")}, QStringLiteral("#10")),
                  QStringList({Host20->GetUnitID(), QStringLiteral("#101"), None, None, None, QStringLiteral("#10")}))
            << indexed;
        QString result;
        Units->HashRefToUniqueUnitID(QStringLiteral("#60"), true, result);
        EXPECT_EQ(result, QStringLiteral("#60")) << indexed;
        Units->HashRefToUniqueUnitID(QStringLiteral("#061"), true, result);
        EXPECT_EQ(result, plain->GetUnitID()) << indexed;
    }
}

// A destination no unit's address answers is looked up as an ID in its
// "#" form ("-1" for an invalid one): a unit whose ID is that text is the
// destination, with the lookup index and without it.
TEST_F(RouteResolution, DestinationsNamedByIDsOfTheHashForm)
{
    const TUnit* atAddress = Place(QStringLiteral("Plain"), {70});
    const auto expectDestinations = [this](const std::vector<std::pair<const char*, const TUnit*>>& cases) {
        for (const bool indexed : {false, true}) {
            std::optional<TUnitLookupScope> scope;
            if (indexed)
                scope.emplace(*Units);
            for (const auto& [text, unit] : cases)
                EXPECT_EQ(Units->ResolveMappingDestination(Host10, None, false, IO, QString::fromLatin1(text), None,
                                                           None, None, None),
                          unit)
                    << text << " indexed " << indexed;
        }
    };
    expectDestinations({{"#55", nullptr}, {"#x", nullptr}, {"#70", atAddress}});
    TTestUnit* hashNamed = Place(QStringLiteral("HashNamed"), {71});
    hashNamed->SetName(QStringLiteral("#55"));
    TTestUnit* noneNamed = Place(QStringLiteral("NoneNamed"), {72});
    noneNamed->SetName(None);
    Units->InvalidateLookups();
    // A unit at the address still comes first.
    expectDestinations({{"#55", hashNamed}, {"#055", hashNamed}, {"#x", noneNamed}, {"#70", atAddress}});
}

// Units that share an ID: a lookup by the ID finds the first of the list,
// also when the route reached a later one by its address.
TEST_F(RouteResolution, TheFirstUnitOfAnIDWins)
{
    TTestUnit* first = Place(QStringLiteral("First"), {80});
    TTestUnit* second = Place(QStringLiteral("Second"), {81});
    TTestUnit* third = Place(QStringLiteral("Third"), {82});
    second->SetName(first->GetUnitID());
    third->SetName(first->GetUnitID());
    Units->InvalidateLookups();
    for (const bool indexed : {false, true}) {
        std::optional<TUnitLookupScope> scope;
        if (indexed)
            scope.emplace(*Units);
        EXPECT_EQ(Units->FindByID(first->GetUnitID()), first) << indexed;
        EXPECT_EQ(Units->FindByAddress(82), third) << indexed;
        EXPECT_EQ(
            Units->ResolveMappingDestination(Host10, None, false, IO, QStringLiteral("#82"), None, None, None, None),
            first)
            << indexed;
    }
}

// Units that share IDs, have IDs of the "#" form or "-1", serve no outputs,
// only receive, sit behind hosts, or are not listed at all; the route texts
// and sources of random routes among them.
class MixedRoutes : public RouteResolution
{
protected:
    void SetUp() override
    {
        RouteResolution::SetUp();
        Place<TReceiveOnlyTestUnit>(QStringLiteral("Receiver"), {7});
        Place(QStringLiteral("Sender"), {30}, false);
        Place<TGatewayTestUnit>(QStringLiteral("Gate"), {40}, false);
        Place<TNoIOMappingsUnit>(QStringLiteral("Closed"), {42});
        Place(QStringLiteral("Pair"), {50, 51});
        TTestUnit* first = Place(QStringLiteral("First"), {80});
        TTestUnit* second = Place(QStringLiteral("Second"), {81});
        second->SetName(first->GetUnitID());
        Place(QStringLiteral("HashNamed"), {71})->SetName(QStringLiteral("#55"));
        Place(QStringLiteral("NoneNamed"), {72})->SetName(None);
        TTestUnit* serialC = Place(QStringLiteral("SerialC"), {101}, true, Host20);
        TTestUnit* serialD = Place(QStringLiteral("SerialD"), {102}, true, second);
        Units->InvalidateLookups();
        Unlisted = std::make_unique<TTestUnit>();
        Unlisted->SetName(Host10->GetUnitID());

        Pool = {
            QStringLiteral("#10"),
            QStringLiteral("#20"),
            QStringLiteral("#100"),
            QStringLiteral("#101"),
            QStringLiteral("#102"),
            QStringLiteral("#7"),
            QStringLiteral("#30"),
            QStringLiteral("#40"),
            QStringLiteral("#42"),
            QStringLiteral("#50"),
            QStringLiteral("#51"),
            QStringLiteral("#80"),
            QStringLiteral("#81"),
            QStringLiteral("#55"),
            QStringLiteral("#71"),
            QStringLiteral("#0"),
            QStringLiteral("#x"),
            QStringLiteral("#010"),
            None,
            None,
            None,
            QString(),
            Host10->GetUnitID(),
            Host20->GetUnitID(),
            first->GetUnitID(),
            serialC->GetUnitID(),
            QStringLiteral("Nobody"),
            QStringLiteral("#72"),
        };
        Sources = {nullptr, Host10, Host20, SerialA, SerialB, second, first, serialD, Unlisted.get()};
    }
    void TearDown() override
    {
        Unlisted.reset();
        RouteResolution::TearDown();
    }

    struct TRoute
    {
        QStringList Steps; // five
        int Length = 0;    // of the list form
        QString Destination;
        const TUnit* Source = nullptr;
        int Kind = IO;
        bool AllowNoOutputs = false;
    };
    TRoute RandomRoute(std::mt19937& random) const
    {
        const auto pick = [&](int count) { return int(random() % unsigned(count)); };
        TRoute route;
        route.Length = pick(6);
        for (int i = 0; i < 5; ++i)
            route.Steps.append(i < route.Length ? Pool[pick(int(Pool.size()))] : None);
        route.Destination = Pool[pick(int(Pool.size()))];
        route.Source = Sources[std::size_t(pick(int(Sources.size())))];
        route.Kind = pick(6);
        route.AllowNoOutputs = pick(2) == 1;
        return route;
    }
    // The route's texts as the chained form, the list form, the incoming
    // form and ResolveMappingDestination leave them.
    QStringList ResolveEveryForm(const TRoute& route) const
    {
        const QStringList& steps = route.Steps;
        QStringList r = steps;
        QString d = route.Destination;
        Units->ResolveMappingUnitRefs(route.Source, r[0], route.AllowNoOutputs, route.Kind, d, r[4], r[3], r[2], r[1]);
        QStringList list = steps.mid(0, route.Length);
        QString listDestination = route.Destination;
        Units->ResolveRepeaterListRefs(route.Source, list, route.AllowNoOutputs, route.Kind, listDestination);
        QString incoming = route.Destination;
        QStringList in = steps;
        Units->ResolveIncomingRouteRefs(incoming, in[0], false, route.Kind, route.Source, in[4], in[3], in[2], in[1]);
        const TUnit* reached =
            Units->ResolveMappingDestination(route.Source, steps[0], route.AllowNoOutputs, route.Kind,
                                             route.Destination, steps[4], steps[3], steps[2], steps[1]);
        return r + QStringList{d} + list + QStringList{listDestination, incoming} + in +
               QStringList{reached ? reached->GetUnitName() : QStringLiteral("nil")};
    }
    static std::string Describe(const TRoute& route)
    {
        return "route " + route.Steps.join(u' ').toStdString() + " to " + route.Destination.toStdString() + " kind " +
               std::to_string(route.Kind) + (route.AllowNoOutputs ? " allowing no outputs" : "") + " from " +
               (route.Source ? route.Source->GetUnitName().toStdString() : "nil");
    }

    // Routes drawn again and again from a set under a memo scope resolve as
    // each does alone, without index or memo.
    void ExpectMemoAnswersAsAlone(const std::vector<TRoute>& routes, std::mt19937& random);

    QStringList Pool;
    std::vector<const TUnit*> Sources;
    std::unique_ptr<TTestUnit> Unlisted;
};

// With the lookup index, the units a route names are found from the units
// the route reached instead of by their IDs: the results are those of the
// walk of the list without the index, over random routes among units that
// share IDs, have IDs of the "#" form or "-1", serve no outputs, only
// receive, sit behind hosts, or are not listed at all.
TEST_F(MixedRoutes, RoutesResolveAsWithoutTheIndex)
{
    std::mt19937 random(30);
    for (int n = 0; n < 3000; ++n) {
        const TRoute route = RandomRoute(random);
        QStringList results[2];
        for (const bool indexed : {false, true}) {
            std::optional<TUnitLookupScope> scope;
            if (indexed)
                scope.emplace(*Units);
            results[indexed] = ResolveEveryForm(route);
        }
        ASSERT_EQ(results[1], results[0]) << Describe(route);
    }
}

// Under a memo scope a route resolved before is answered with the results it
// gave then: random routes drawn again and again from a set (more of them
// than the memo keeps, with variants that differ only in the source, the
// kind or the options) resolve as each does alone, without index or memo.
TEST_F(MixedRoutes, RoutesResolveAsWithoutTheMemo)
{
    std::mt19937 random(31);
    std::vector<TRoute> routes;
    for (int n = 0; n < 12; ++n) {
        TRoute route = RandomRoute(random);
        // Some to the units without outputs, which only some options take.
        if (n % 3 == 0)
            route.Destination = n % 2 ? QStringLiteral("#30") : QStringLiteral("#40");
        routes.push_back(route);
        TRoute other = route;
        other.Kind = (route.Kind + 2) % 6;
        routes.push_back(other);
        other = route;
        other.AllowNoOutputs = !route.AllowNoOutputs;
        routes.push_back(other);
        other = route;
        other.Source = Sources[(std::size_t(n) + 1) % Sources.size()];
        routes.push_back(other);
    }
    ExpectMemoAnswersAsAlone(routes, random);
}

// Routes that differ only in a long text (of 31, 32, 33 or 200 characters),
// or in one that begins as another and goes on (IDs of hosts whose units
// share a virtual address, "#" texts of other numbers) resolve as without
// the memo.
TEST_F(MixedRoutes, RoutesWithLongTextsResolveAsWithoutTheMemo)
{
    const QString id = QStringLiteral("99UNIT").leftJustified(32, QLatin1Char('7'));
    const QStringList ids = {id.left(31), id, id + QLatin1Char('7'), id.leftJustified(200, QLatin1Char('7'))};
    for (int i = 0; i < int(ids.size()); ++i) {
        TTestUnit* host = Place(QStringLiteral("Long%1").arg(i), {60 + i});
        host->SetName(ids[i]);
        Place(QStringLiteral("Under%1").arg(i), {103}, true, host);
    }
    const QString hash = QLatin1Char('#') + QString(29, QLatin1Char('0')) + QStringLiteral("10"); // #10
    const QStringList hashes = {hash.left(31) + QLatin1Char('2'), hash, hash + QLatin1Char('1'),
                                hash + QLatin1Char('0'), hash + QString(170, QLatin1Char('0'))};
    std::vector<TRoute> routes;
    for (const TUnit* source : {Host10, Host20}) {
        for (const QString& host : ids)
            routes.push_back({{host, QStringLiteral("#103"), None, None, None}, 2, QStringLiteral("#103"), source});
        for (const QString& text : hashes) {
            routes.push_back({{text, None, None, None, None}, 1, QStringLiteral("#103"), source});
            routes.push_back({{None, None, None, None, None}, 0, text, source});
            routes.push_back({{ids[1], text, None, None, None}, 2, text, source});
        }
    }
    std::mt19937 random(32);
    ExpectMemoAnswersAsAlone(routes, random);
}

// Only "#" references are resolved: routes of IDs, "-1", empty and unknown
// texts (routes saved resolved) come back as they were given, in the mapping
// and the list form, without and with the index and the memo, for every kind
// and source.
TEST_F(MixedRoutes, RoutesWithoutHashReferencesStayAsTheyAre)
{
    QStringList plain;
    for (const QString& text : std::as_const(Pool))
        if (!IsUnitHashRef(text))
            plain.append(text);
    ASSERT_GE(plain.size(), 5);
    std::mt19937 random(33);
    for (const bool scoped : {false, true}) {
        std::optional<TUnitLookupScope> scope;
        std::optional<TRouteMemoScope> memo;
        if (scoped) {
            scope.emplace(*Units);
            memo.emplace(*Units);
        }
        for (int n = 0; n < 400; ++n) {
            QStringList steps;
            for (int i = 0; i < 5; ++i)
                steps.append(plain[qsizetype(random() % quint32(plain.size()))]);
            const QString destination = plain[qsizetype(random() % quint32(plain.size()))];
            const TUnit* source = Sources[random() % Sources.size()];
            const int kind = int(random() % 6);
            const bool allowNoOutputs = random() % 2 == 1;
            QStringList r = steps;
            QString d = destination;
            Units->ResolveMappingUnitRefs(source, r[0], allowNoOutputs, kind, d, r[4], r[3], r[2], r[1]);
            EXPECT_EQ(r, steps);
            EXPECT_EQ(d, destination);
            QStringList list = steps.mid(0, n % 6);
            d = destination;
            Units->ResolveRepeaterListRefs(source, list, allowNoOutputs, kind, d);
            EXPECT_EQ(list, steps.mid(0, n % 6));
            EXPECT_EQ(d, destination);
        }
    }
}

void MixedRoutes::ExpectMemoAnswersAsAlone(const std::vector<TRoute>& routes, std::mt19937& random)
{
    std::vector<QStringList> alone;
    for (const TRoute& route : routes)
        alone.push_back(ResolveEveryForm(route));
    TUnitLookupScope scope(*Units);
    const TRouteMemoScope memo(*Units);
    for (int n = 0; n < 3000; ++n) {
        // Mostly the last few routes again (as a unit's mappings share
        // routes), sometimes any.
        const std::size_t i =
            n % 4 == 0 ? random() % routes.size() : (random() % 3 + std::size_t(n / 4)) % routes.size();
        ASSERT_EQ(ResolveEveryForm(routes[i]), alone[i]) << Describe(routes[i]);
    }
}

// Address changes drop the lookup index, and with it the routes the memo
// kept.
TEST_F(RouteResolution, AddressChangesForgetTheRoutesOfTheMemo)
{
    TUnitLookupScope scope(*Units);
    const TRouteMemoScope memo(*Units);
    EXPECT_EQ(Resolve(Host10, {QStringLiteral("#60")}, QStringLiteral("#61")),
              QStringList({QStringLiteral("#60"), None, None, None, None, QStringLiteral("#61")}));
    TTestUnit* relay = Place(QStringLiteral("Relay"), {60});
    EXPECT_EQ(Resolve(Host10, {QStringLiteral("#60")}, QStringLiteral("#61")),
              QStringList({relay->GetUnitID(), None, None, None, None, QStringLiteral("#61")}));
    TTestUnit* target = Place(QStringLiteral("Target"), {70});
    target->GetAddresses()->AddAddress(61);
    EXPECT_EQ(Resolve(Host10, {QStringLiteral("#60")}, QStringLiteral("#61")),
              QStringList({relay->GetUnitID(), None, None, None, None, target->GetUnitID()}));
    {
        const TRouteMemoScope inner(*Units);
        EXPECT_EQ(Resolve(Host10, {}, QStringLiteral("#62")).last(), QStringLiteral("#62"));
        target->GetAddresses()->AddAddress(62);
        EXPECT_EQ(Resolve(Host10, {}, QStringLiteral("#62")).last(), target->GetUnitID());
    }
    target->GetAddresses()->AddAddress(63);
    EXPECT_EQ(Resolve(Host10, {}, QStringLiteral("#63")).last(), target->GetUnitID());
}

// The index's table of IDs finds what the walk of the list finds: IDs of
// every length around the table's eight-byte steps, IDs that differ in one
// character anywhere, an empty ID, shared IDs, texts beyond the ASCII range,
// and enough units for the table to grow.
TEST_F(RouteResolution, UnitsFoundByIDAsWithoutTheIndex)
{
    QStringList ids;
    for (int length = 0; length <= 20; ++length)
        ids.append(QString(length, QLatin1Char('a')));
    const QString base = QStringLiteral("99UNIT000000000000000042");
    for (int i = 0; i < base.size(); ++i) {
        QString changed = base;
        changed[i] = QLatin1Char('x');
        ids.append(changed);
    }
    ids += {base, base, QStringLiteral("Zähler ü"), QStringLiteral("\u0100\u0101"), QStringLiteral("#55"), None};
    for (int n = 0; n < 40; ++n)
        ids.append(QStringLiteral("99UNIT%1").arg(n, 18, 10, QLatin1Char('0')));
    std::vector<const TUnit*> placed;
    for (int i = 0; i < int(ids.size()); ++i) {
        TTestUnit* unit = Place(QStringLiteral("U%1").arg(i), {});
        unit->SetName(ids[i]);
        placed.push_back(unit);
    }
    Units->InvalidateLookups();
    QStringList queries = ids;
    queries += {base + QLatin1Char('2'),       base.chopped(1),    QStringLiteral("Zähler"), QStringLiteral("nobody"),
                QString(21, QLatin1Char('a')), Host10->GetUnitID()};
    std::vector<const TUnit*> walked;
    for (const QString& id : queries)
        walked.push_back(Units->FindByID(id));
    const qsizetype shared = ids.indexOf(base);
    EXPECT_EQ(walked[std::size_t(shared)], placed[std::size_t(shared)]) << "a shared ID: the first unit";
    TUnitLookupScope scope(*Units);
    for (int i = 0; i < int(queries.size()); ++i)
        EXPECT_EQ(Units->FindByID(queries[i]), walked[std::size_t(i)]) << queries[i].toStdString();
}

// The index's owners of an address are those the walk of the list finds, in
// list order: shared addresses, a unit that holds an address twice, zero and
// negative numbers; addresses within a small range (the index's direct
// table) and then also far beyond the unit range.
TEST_F(RouteResolution, UnitsFoundByAddressAsWithoutTheIndex)
{
    Place(QStringLiteral("Twice"), {5, 6, 5});
    Place(QStringLiteral("Six"), {6});
    Place(QStringLiteral("Five"), {5, 20});
    Place(QStringLiteral("Low"), {0, -3});
    Place(QStringLiteral("None"), {});
    const QList<int> addresses = {-4, -3, -1, 0, 1, 4, 5, 6, 7, 10, 20, 100, 101, 102, 300, 12345, 70000, 70001};
    const auto names = [](const QList<TUnit*>& units) {
        QStringList texts;
        for (const TUnit* unit : units)
            texts.append(unit->GetUnitName());
        return texts;
    };
    for (const bool far : {false, true}) {
        if (far)
            Place(QStringLiteral("Far"), {300, 70000});
        Units->InvalidateLookups();
        QList<QStringList> walked;
        QList<const TUnit*> first;
        for (int address : addresses) {
            walked.append(names(Units->ListUnitsOwningAddress(address)));
            first.append(Units->FindByAddress(address));
        }
        EXPECT_EQ(walked[addresses.indexOf(5)], QStringList({"Twice", "Five"}));
        EXPECT_EQ(walked[addresses.indexOf(6)], QStringList({"Twice", "Six"}));
        EXPECT_EQ(walked[addresses.indexOf(100)], QStringList({"SerialA", "SerialB"}));
        EXPECT_EQ(walked[addresses.indexOf(70000)].size(), far ? 1 : 0);
        TUnitLookupScope scope(*Units);
        for (int i = 0; i < int(addresses.size()); ++i) {
            EXPECT_EQ(names(Units->ListUnitsOwningAddress(addresses[i])), walked[i]) << addresses[i] << " " << far;
            EXPECT_EQ(Units->FindByAddress(addresses[i]), first[i]) << addresses[i] << " " << far;
            EXPECT_EQ(Units->CountUnitsOwningAddress(addresses[i]), walked[i].size()) << addresses[i] << " " << far;
        }
    }
}

TEST_F(RouteResolution, DestinationLeavesTheCallersTextsAndListRoutesSeeFromTheSource)
{
    const QString r1 = QStringLiteral("#20");
    const QString destination = QStringLiteral("#100");
    EXPECT_EQ(Units->ResolveMappingDestination(Host10, r1, false, IO, destination, None, None, None, None), SerialB);
    EXPECT_EQ(r1, QStringLiteral("#20"));
    EXPECT_EQ(destination, QStringLiteral("#100"));
    EXPECT_EQ(Units->ResolveMappingDestination(Host10, None, false, IO, QStringLiteral("#55"), None, None, None, None),
              nullptr);

    // Each repeater of a list is seen from the source.
    QStringList repeaters = {QStringLiteral("#20"), QStringLiteral("#100")};
    QString d = QStringLiteral("#10");
    Units->ResolveRepeaterListRefs(Host10, repeaters, false, IO, d);
    EXPECT_EQ(repeaters, QStringList({Host20->GetUnitID(), SerialA->GetUnitID()}));
    EXPECT_EQ(d, Host10->GetUnitID());
    repeaters = {QStringLiteral("#20"), None};
    d = QStringLiteral("#100");
    Units->ResolveRepeaterListRefs(Host10, repeaters, false, IO, d);
    EXPECT_EQ(d, SerialB->GetUnitID()) << "the last hop that is on the route";
}

TEST_F(RouteResolution, IncomingRoutesFindTheirSource)
{
    TTestUnit* receiver = Place<TReceiveOnlyTestUnit>(QStringLiteral("Receiver"), {7});
    TTestUnit* target = Place(QStringLiteral("Target"), {50});
    const struct
    {
        const char* Source;
        const char* Repeater;
        const TUnit* Unit; // nil: the source reference stays
    } cases[] = {
        {"#10", "-1", Host10},    // the one unit at 10
        {"#100", "#20", SerialB}, // two units at 100: the one the first hop hosts
        {"#100", "-1", nullptr},  // the first hop is the destination, which hosts none
        {"#7", "-1", nullptr},    // a receive-only unit sends nothing
        {"Host20-id", "-1", Host20}, {"#66", "-1", nullptr},
    };
    for (const auto& c : cases) {
        QString source = QString::fromLatin1(c.Source);
        QString r1 = QString::fromLatin1(c.Repeater), r2 = None, r3 = None, r4 = None, r5 = None;
        Units->ResolveIncomingRouteRefs(source, r1, false, IO, target, r5, r4, r3, r2);
        EXPECT_EQ(source, c.Unit ? c.Unit->GetUnitID() : QString::fromLatin1(c.Source)) << c.Source;

        QString listSource = QString::fromLatin1(c.Source);
        QStringList list = {QString::fromLatin1(c.Repeater)};
        Units->ResolveIncomingRouteListRefs(listSource, list, false, IO, target);
        EXPECT_EQ(listSource, source) << "list form, " << c.Source;
    }
    // The host of the source is the destination itself.
    TTestUnit* ownSerial = Place(QStringLiteral("OwnSerial"), {101}, true, target);
    Place(QStringLiteral("OtherSerial"), {101}, true, Host10);
    QString source = QStringLiteral("#101");
    QStringList none;
    Units->ResolveIncomingRouteListRefs(source, none, false, IO, target);
    EXPECT_EQ(source, ownSerial->GetUnitID());
    (void)receiver;
}

TEST_F(RouteResolution, DestinationUnitOfARadioMessage)
{
    TTestUnit* quiet = Place(QStringLiteral("Quiet"), {30}, false);
    Place(QStringLiteral("TwinA"), {12}, false);
    Place(QStringLiteral("TwinB"), {12}, false);
    (void)quiet;
    const struct
    {
        int Source;
        QList<int> Repeaters;
        int Destination;
        const TUnit* Unit;
    } cases[] = {
        {10, {}, 100, SerialA},      {20, {}, 100, SerialB}, {10, {20}, 100, SerialB},
        {20, {5, 10}, 100, SerialA}, {30, {}, 100, nullptr}, {1, {}, 10, Host10},
        {10, {}, 30, nullptr},       {10, {}, 12, nullptr},  {10, {}, 99, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Units->FindDestinationUnit(c.Source, c.Repeaters, c.Destination), c.Unit)
            << c.Source << " -> " << c.Destination;
}

TEST_F(RouteResolution, EndpointsAndSharedSerialAddresses)
{
    const struct
    {
        const char* Unit;
        const char* IO;
        bool Result;
        int Address;
        int Number;
    } cases[] = {{"#10", "#3", true, 10, 3},
                 {"#x", "#3", true, -1, 3},
                 {"#10", "DIN1", false, 0, 0},
                 {"Host10-id", "DIN1", false, 0, 0},
                 {"Nobody", "#3", false, 0, 0}};
    for (const auto& c : cases) {
        int address = 0, number = 0;
        EXPECT_EQ(Units->GetRefEndpoint(QString::fromLatin1(c.Unit), QString::fromLatin1(c.IO), address, number, false),
                  c.Result)
            << c.Unit << " " << c.IO;
        if (c.Result) {
            EXPECT_EQ(address, c.Address);
            EXPECT_EQ(number, c.Number);
        }
    }

    MapsOf(SerialB)->Paths = {{QStringLiteral("Dest"), QStringList({QStringLiteral("R")})}};
    EXPECT_EQ(Units->FindUnitSharingAddressWithMapping(SerialA, QStringLiteral("Dest"), {QStringLiteral("R")}),
              SerialB);
    EXPECT_EQ(Units->FindUnitSharingAddressWithMapping(SerialB, QStringLiteral("Dest"), {QStringLiteral("R")}),
              nullptr);
    EXPECT_EQ(Units->FindUnitSharingAddressWithMapping(SerialA, QStringLiteral("Dest"), {}), nullptr);
}

} // namespace
