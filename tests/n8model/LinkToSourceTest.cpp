// Which unit a legacy incoming mapping of an N8 unit comes from: the source
// reference is moved to the sender the address and the legacy register
// name, and the mapping counts as linked while that sender keeps a mapping
// to the N8 unit's register along the reversed route.
#include "N8UnitTestSupport.h"

#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "project/units/ConfiguredUnit.h"

#include <functional>
#include <tuple>

namespace {

using namespace tarvix::test;

// A mapping list that keeps the routes (destination, register, path) the
// test gives it.
class TRouteMapList : public TFakeMapList
{
public:
    bool HasMappingOnRoute(const QString& destination, const QString& io, const QStringList& repeaters) const override
    {
        QStringList path = repeaters;
        while (!path.isEmpty() && path.back() == QStringLiteral("-1"))
            path.removeLast();
        return Routes.contains(std::make_tuple(destination, io, path));
    }
    QList<std::tuple<QString, QString, QStringList>> Routes;
};

// The class the next added unit gets.
enum class TNextUnit
{
    Plain,
    Configured,
    Configured240C
};
TNextUnit NextUnit = TNextUnit::Plain;

class TConfiguredTestUnit : public TTestUnit, public IConfiguredUnit
{
public:
    int IOTypeByName(const QString&) const override { return 31; }
};

class TConfigured240CTestUnit : public TConfiguredTestUnit
{
public:
    bool IsType240C() const override { return true; }
};

class TLinkToSourceTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        TN8ProjectTest::SetUp();
        TTestUnitParts parts;
        parts.Maps = [](TUnit&) { return std::make_unique<TRouteMapList>(); };
        FParts.emplace(TestUnitParts(), parts);
        FClass.emplace(UnitClasses(), QStringLiteral("RADIO"), TUnitModelClass{[](IObjectInterface*) {
                           switch (NextUnit) {
                           case TNextUnit::Configured:
                               return std::unique_ptr<TUnitBase>(std::make_unique<TConfiguredTestUnit>());
                           case TNextUnit::Configured240C:
                               return std::unique_ptr<TUnitBase>(std::make_unique<TConfigured240CTestUnit>());
                           default:
                               return std::unique_ptr<TUnitBase>(std::make_unique<TTestUnit>());
                           }
                       }});
        N8 = AddN8(12);
        ASSERT_NE(N8, nullptr);
    }
    void TearDown() override
    {
        N8 = nullptr;
        TN8ProjectTest::TearDown();
        FClass.reset();
        FParts.reset();
        NextUnit = TNextUnit::Plain;
    }
    TTestUnit* Legacy(TNextUnit kind, int address, const QString& name)
    {
        NextUnit = kind;
        auto* unit = Add<TTestUnit>(QStringLiteral("RADIO"), address);
        NextUnit = TNextUnit::Plain;
        if (unit)
            unit->SetUnitName(name);
        return unit;
    }
    // A unit without outputs at the address with the secondary address.
    TTestUnit* Sensor(int address, int secondary, const QString& name)
    {
        TTestUnit* unit = Legacy(TNextUnit::Plain, address, name);
        if (unit) {
            unit->SetOutputs(false);
            TUnitTypeCapabilities& capabilities = unit->MutableCapabilities();
            capabilities.Num_Aot = capabilities.Num_Pot = capabilities.Num_Dio = 0;
            unit->SetOutputOffset(QString::number(secondary * 8));
        }
        return unit;
    }
    // The unit keeps a mapping to the N8 unit's legacy register `reg` (at
    // the N8 unit's own address).
    void Keep(TUnit* unit, int reg, const QStringList& path = {})
    {
        auto* maps = dynamic_cast<TRouteMapList*>(unit->GetMaps());
        ASSERT_NE(maps, nullptr);
        // A legacy unit counts its registers from 1.
        maps->Routes.append(std::make_tuple(
            N8->GetUnitID(), unit->ToUnitIONumbering(QStringLiteral("#") + QString::number(reg), false), path));
    }
    TMappingV1Incoming* Incoming(const QString& source, qint32 iReg, const QStringList& path = {})
    {
        TMappingsV1Incoming* list = N8->GetMappings()->GetLegacyIncoming();
        auto made = std::make_unique<TMappingV1Incoming>(list);
        TMappingV1Incoming* mapping = made.get();
        list->Add(std::move(made));
        mapping->Assign(source, path, 40001 + list->GetCount(), iReg, 0);
        return mapping;
    }

    TUnitN8* N8 = nullptr;

private:
    std::optional<TScopedInstall<TTestUnitParts>> FParts;
    std::optional<TScopedRegistration<TUnitModelClass, QString>> FClass;
};

TEST_F(TLinkToSourceTest, TheSourceReferenceMovesToTheSenderTheAddressAndRegisterName)
{
    TTestUnit* plain = Legacy(TNextUnit::Plain, 20, QStringLiteral("Plain"));
    TTestUnit* lone = Legacy(TNextUnit::Configured, 21, QStringLiteral("Lone"));
    TTestUnit* gateway = Legacy(TNextUnit::Configured240C, 22, QStringLiteral("Gateway"));
    TTestUnit* first = Sensor(30, 0, QStringLiteral("Sensor0"));
    TTestUnit* second = Sensor(30, 1, QStringLiteral("Sensor1"));
    TTestUnit* third = Sensor(31, 0, QStringLiteral("Other0"));
    ASSERT_TRUE(plain && lone && gateway && first && second && third);
    ASSERT_EQ(second->GetAddress(), 30);
    ASSERT_EQ(second->GetSecondaryAddress(), 1);
    Keep(plain, 4);
    Keep(lone, 6, {QStringLiteral("#44")});
    Keep(second, 2);
    Keep(first, 3);

    struct TCase
    {
        const char* What;
        QString Source;
        qint32 IReg;
        QStringList Path;
        QString SourceAfter;
        bool Linked;
    };
    const TCase cases[] = {
        // A unit with outputs is named as it was, and asked for the register.
        {"plain by address", "#20", 4, {}, "#20", true},
        {"plain, register not kept", "#20", 5, {}, "#20", false},
        // A unit of a configured class alone at its address: by ID; the
        // sender keeps its route reversed.
        {"configured alone", "#21", 6, {QStringLiteral("#44")}, lone->GetUnitID(), true},
        {"configured, other register", "#21", 7, {}, lone->GetUnitID(), false},
        // A 240-C gateway stays named by its address.
        {"240-C gateway", "#22", 3, {}, "#22", false},
        // Units without outputs: the register's block of eight gives the
        // secondary address, the rest the register of that unit.
        {"secondary 1 through the address", "#30", 10, {}, second->GetUnitID(), true},
        {"secondary 1 named by the other's ID", first->GetUnitID(), 10, {}, second->GetUnitID(), true},
        {"secondary 0", second->GetUnitID(), 3, {}, first->GetUnitID(), true},
        {"no unit with secondary 2", "#30", 17, {}, "#30", false},
        {"sender not keeping the register", "#31", 2, {}, third->GetUnitID(), false},
        {"no unit at the address", "#33", 2, {}, "#33", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMappingV1Incoming* mapping = Incoming(c.Source, c.IReg, c.Path);
        EXPECT_EQ(mapping->IsLinkedToSource(), c.Linked);
        EXPECT_EQ(mapping->GetSourceText(), c.Source) << "only LinkToSource changes the reference";
        EXPECT_EQ(mapping->LinkToSource(), c.Linked);
        EXPECT_EQ(mapping->GetSourceText(), c.SourceAfter);
        EXPECT_EQ(mapping->LinkToSource(), c.Linked) << "a second look changes nothing";
        EXPECT_EQ(mapping->GetSourceText(), c.SourceAfter);
    }
}

// Several units owning the address: the first that keeps the mapping is the
// sender; when none keeps it the reference stays.
TEST_F(TLinkToSourceTest, OfSeveralOwnersTheOneKeepingTheMappingIsTheSender)
{
    TTestUnit* a = Legacy(TNextUnit::Configured, 50, QStringLiteral("A"));
    TTestUnit* b = Legacy(TNextUnit::Configured, 51, QStringLiteral("B"));
    ASSERT_TRUE(a && b);
    // B also owns 50.
    ASSERT_NE(b->GetAddresses(), nullptr);
    b->GetAddresses()->AddAddress(50);
    ASSERT_EQ(Units->ListUnitsOwningAddress(50).size(), 2);
    Keep(b, 9);

    TMappingV1Incoming* kept = Incoming(QStringLiteral("#50"), 9);
    EXPECT_TRUE(kept->LinkToSource());
    EXPECT_EQ(kept->GetSourceText(), b->GetUnitID());
    TMappingV1Incoming* lost = Incoming(QStringLiteral("#50"), 8);
    EXPECT_FALSE(lost->LinkToSource());
    EXPECT_EQ(lost->GetSourceText(), QStringLiteral("#50"));
}

} // namespace
