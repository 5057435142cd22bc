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

// ---- Channels of the routes into the gateway ------------------------------------------------------

class GatewayChannelsTest : public GatewaySourceTest
{
protected:
    void SetUp() override
    {
        GatewaySourceTest::SetUp();
        // The source sends on as many channels as a radio unit does.
        Source->MutableCapabilities().Num_OPChannels = 8;
    }

    // A mapping of the source into the gateway, linked at the location;
    // the channel it reads goes into the mapping as the gateway gives it.
    TMapping* Linked(const QString& location)
    {
        TMapping* mapping = MapsOf(Source)->AddMappingFromValues(
            TMappingKind::IO, QStringLiteral("DIN1"), {}, {}, Gateway->GetUnitID(), QStringLiteral("-1"), false, false);
        Link(mapping, location);
        return mapping;
    }
    void Link(TMapping* mapping, const QString& location)
    {
        QString channel;
        Image->LinkInputMapping(mapping, location, channel);
        mapping->SetDestinationIO(channel);
    }
    QString LocationOf(TMapping* mapping) const
    {
        TMap240c* link = nullptr;
        return Image->FindMapForMapping(mapping, link) ? link->GetImageLocationText() : QString();
    }
};

TEST_F(GatewayChannelsTest, AMappingWithoutItsLinkKeepsItsChannel)
{
    TMapping* a = Linked(QStringLiteral("10"));
    TMapping* b = Linked(QStringLiteral("11"));
    ASSERT_EQ(a->GetDestinationIOName(), QStringLiteral("#1"));
    ASSERT_EQ(b->GetDestinationIOName(), QStringLiteral("#2"));
    EXPECT_TRUE(Image->UnlinkInputMapping(b));
    EXPECT_TRUE(LocationOf(b).isEmpty());
    EXPECT_FALSE(Image->UnlinkInputMapping(b)) << "no link left";

    // A new link does not take the channel b still names; b linked again
    // reads it once more.
    TMapping* c = Linked(QStringLiteral("12"));
    EXPECT_EQ(c->GetDestinationIOName(), QStringLiteral("#3"));
    Link(b, QStringLiteral("13"));
    EXPECT_EQ(b->GetDestinationIOName(), QStringLiteral("#2"));
    EXPECT_EQ((QStringList{LocationOf(a), LocationOf(b), LocationOf(c)}),
              (QStringList{QStringLiteral("10"), QStringLiteral("13"), QStringLiteral("12")}));
}

TEST_F(GatewayChannelsTest, AChannelTwoMappingsNameStaysWithTheOneNotBeingChanged)
{
    TMapping* a = Linked(QStringLiteral("10"));
    TMapping* b = Linked(QStringLiteral("11"));
    // As a project saved before could hold it: b names a's channel.
    ASSERT_TRUE(Image->UnlinkInputMapping(b));
    b->SetDestinationIO(a->GetDestinationIOName());

    // Taking b's link away leaves a's.
    EXPECT_FALSE(Image->UnlinkInputMapping(b));
    EXPECT_EQ(LocationOf(a), QStringLiteral("10"));

    // Linking b gives it a channel of its own; a keeps its location.
    Link(b, QStringLiteral("20"));
    EXPECT_NE(b->GetDestinationIOName(), a->GetDestinationIOName());
    EXPECT_EQ(LocationOf(a), QStringLiteral("10"));
    EXPECT_EQ(LocationOf(b), QStringLiteral("20"));
}
