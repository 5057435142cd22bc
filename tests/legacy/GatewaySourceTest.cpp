// A 240-C gateway as the source of a unit's mapping: the unit asks its
// mapping list for an IO mapping from "#" and an image location, and the
// gateway's image sends that location out on the route to the destination.
#include "LegacyTestSupport.h"

#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"

namespace {

using namespace tarvix::test;

// A gateway unit whose mapping list is its register image.
class TImageGatewayUnit : public TLegacyTestUnit
{
public:
    std::unique_ptr<IUnitMapList> CreateMaps() override { return std::make_unique<TMaps240c>(*this); }
};

class GatewaySourceTest : public TLegacyUnitsTest
{
protected:
    void SetUp() override
    {
        TLegacyUnitsTest::SetUp();
        FGatewayClass.emplace(UnitClasses(), QStringLiteral("GATE"),
                              TUnitModelClass{[](IObjectInterface*) { return std::make_unique<TImageGatewayUnit>(); }});
        Gateway = Add(QStringLiteral("GATE"), 20);
        ASSERT_NE(Gateway, nullptr);
        ASSERT_TRUE(Gateway->IsType240C());
        Image = TMaps240c::Of(Gateway);
        ASSERT_NE(Image, nullptr);
    }
    void TearDown() override
    {
        TLegacyUnitsTest::TearDown();
        FGatewayClass.reset();
    }

    TUnit* Gateway = nullptr;
    TMaps240c* Image = nullptr;

private:
    std::optional<TScopedRegistration<TUnitModelClass, QString>> FGatewayClass;
};

TEST_F(GatewaySourceTest, TheImageSendsTheLocationAlongTheRoute)
{
    const int before = Image->Count();
    TMapping* added = Gateway->ValidateMappingSource(QStringLiteral("#240"), {Relay->GetUnitID()}, true,
                                                     QStringLiteral("#3"), Target->GetUnitID(), false);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Image->Count(), before + 1);
    auto* sent = dynamic_cast<TMap240c*>(added);
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(sent->IsOutputMapping240c());
    EXPECT_EQ(sent->GetImageLocationText(), QStringLiteral("240"));
    EXPECT_EQ(sent->GetDestinationIOName(), QStringLiteral("#3"));
    // The location now feeds a radio output.
    EXPECT_FALSE(Image->IsLocationFree(240));
    EXPECT_TRUE(Image->IsOutputLocation(240));

    // The mapping left the placeholder for the remote serving the route,
    // which the destination acknowledges.
    TRmt240c* remote = sent->GetRemote();
    ASSERT_NE(remote, nullptr);
    EXPECT_FALSE(remote->IsPlaceholder());
    EXPECT_EQ(remote->Row().REMOTEADDR, Target->GetUnitID());
    EXPECT_EQ(remote->GetPath(), QStringList{Relay->GetUnitID()});
    EXPECT_FALSE(remote->Row().NO_ACK);
    EXPECT_EQ(Image->FindByRoute(Target->GetUnitID(), QStringLiteral("#3"), Relay->GetUnitID(), QStringLiteral("-1"),
                                 QStringLiteral("-1"), QStringLiteral("-1")),
              sent);
}

TEST_F(GatewaySourceTest, ASourceThatNamesNoLocationOrATooLongRouteAddsNothing)
{
    const int before = Image->Count();
    const QString target = Target->GetUnitID(), relay = Relay->GetUnitID();
    const struct
    {
        QString Source;
        QStringList Repeaters;
    } refused[] = {
        {"DIN1", {}}, {"240", {}}, {"#", {}}, {"#4800", {}}, {"#12", {relay, relay, relay, relay, relay}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Source.toStdString());
        EXPECT_EQ(Gateway->ValidateMappingSource(c.Source, c.Repeaters, true, QStringLiteral("#1"), target, false),
                  nullptr);
        EXPECT_EQ(Image->Count(), before);
    }
    EXPECT_TRUE(Image->IsLocationFree(12));
}

} // namespace
