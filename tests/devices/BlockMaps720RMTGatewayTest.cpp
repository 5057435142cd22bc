// The 720R-MT block-mapping dialog's destinations: a single register must
// be free at a unit that keeps registers for mappings, and a single
// register to a 240-C gateway lives on at the gateway as its incoming
// mapping, through edits, deletion and the program's own save and open.
#include "R720TestSupport.h"

#include "common/TestSupport.h"
#include "devices/ModelFactory.h"
#include "devices/gateway240/Unit240C.h"
#include "devices/r720/BlockMaps720RMT.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/mappings/RouteHelpers.h"
#include "project/ImageTestSupport.h"

using namespace tarvix::test;

namespace {

const QString Occupied = QStringLiteral("The Selected I/O Register is used or invalid. Make an alternate selection.");

// A dialog that offers its forms in turn until the check takes one; empty
// forms: the user cancels.
class TScriptedMappingDialog : public I720RMTMappingDialog
{
public:
    QList<T720RMTMappingForm> Forms;
    QList<T720RMTMappingForm> Shown;
    bool Run(T720RMTMappingForm& form, const std::function<bool(T720RMTMappingForm&)>& validate) override
    {
        Shown.append(form);
        for (T720RMTMappingForm offered : Forms)
            if (validate(offered)) {
                form = offered;
                return true;
            }
        return false;
    }
};

class BlockMaps720RMTGateway : public TR720SessionTest
{
protected:
    void SetUp() override
    {
        RegisterModelRows(Services, [](const QString& model) { return model == QLatin1String("240-C"); });
        TLegacyHost host;
        host.AddUnitsToReprogram = [this](const TUnit* unit, const TUnit* other) {
            Reprogram << (unit ? unit->GetUnitName() : QString()) << (other ? other->GetUnitName() : QString());
        };
        Services.Install(LegacyHostSeam(), host);
        TR720SessionTest::SetUp();
        if (HasFatalFailure())
            return;
        Source = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 12);
        Gateway = AddUnit<TUnit240C>(QStringLiteral("240-C"), 40);
        Output = AddUnit<TUnit720RMR>(QStringLiteral("720R-MR"), 30);
        ASSERT_TRUE(Source && Gateway && Output);
        SourceID = Source->GetUnitID();
        GatewayID = Gateway->GetUnitID();
        Install();
    }

    // The dialog and the list view, again after a reopen.
    void Install()
    {
        Image().SetListView(&View);
        FDialog = std::make_unique<TScopedInstall<I720RMTMappingDialog*>>(MappingDialog720RMTSeam(), &Dialog);
    }
    void Reopen()
    {
        FDialog.reset();
        View = TFakeListView();
        Source = ReopenAndFind<TUnit720RMT>(SourceID);
        Gateway = Units ? dynamic_cast<TUnit240C*>(Units->FindByID(GatewayID)) : nullptr;
        ASSERT_TRUE(Source && Gateway);
        Install();
        Image().Display();
    }

    TBlockMaps720RMT& Image() const { return *Source->GetBlockMaps(); }

    // One input to the unit's register (or image location) as the dialog
    // gives it; `single` asks for the older protocol.
    static T720RMTMappingForm Single(const QString& destination, const QString& reg, const QStringList& repeaters = {})
    {
        T720RMTMappingForm form;
        form.Inputs = {{8, 0, false, QStringLiteral("Analogue Input")}};
        form.DestinationUnit = destination;
        form.DestinationIOText = reg;
        form.DestinationAddress = reg.toInt();
        form.Repeaters = repeaters;
        form.ForceType1 = true;
        return form;
    }

    // The gateway's input mappings.
    QList<TMap240c*> GatewayInputs() const
    {
        QList<TMap240c*> inputs;
        for (TMap240c* mapping : Gateway->GetMaps240c()->AllMappings())
            if (mapping->IsInputMapping())
                inputs.append(mapping);
        return inputs;
    }

    TUnit720RMT* Source = nullptr;
    TUnit240C* Gateway = nullptr;
    TUnit720RMR* Output = nullptr;
    QString SourceID;
    QString GatewayID;
    QStringList Reprogram;
    TScriptedMappingDialog Dialog;
    TFakeListView View;

private:
    std::unique_ptr<TScopedInstall<I720RMTMappingDialog*>> FDialog;
};

TEST_F(BlockMaps720RMTGateway, ASingleRegisterMustBeFreeAtAUnitThatKeepsRegisters)
{
    auto* other = AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), 50);
    ASSERT_NE(other, nullptr);
    const struct
    {
        QString Destination;
        QString Register;
        bool Taken;
    } cases[] = {
        // An input unit keeps no registers for mappings: none is free.
        {other->GetUnitID(), QStringLiteral("5"), false},
        // An output unit takes any register.
        {Output->GetUnitID(), QStringLiteral("5"), true},
        // A gateway: a free image location; 4800 is none.
        {GatewayID, QStringLiteral("4800"), false},
        {GatewayID, QStringLiteral("100"), true},
        {GatewayID, QStringLiteral("100"), false},
        {GatewayID, QStringLiteral("0"), true},
    };
    for (const auto& c : cases) {
        TestPrompt().Clear();
        Dialog.Forms = {Single(c.Destination, c.Register)};
        const int count = Image().GetCount();
        EXPECT_EQ(Image().CheckEntryLimit(true), c.Taken)
            << c.Destination.toStdString() << " " << c.Register.toStdString();
        EXPECT_EQ(Image().GetCount(), count + (c.Taken ? 1 : 0));
        EXPECT_EQ(TestPrompt().Texts(), c.Taken ? QStringList() : QStringList{Occupied});
    }
    // A block mapping to the output unit is checked by its own range (its
    // outputs 0..3), not register by register.
    T720RMTMappingForm block = Single(Output->GetUnitID(), QStringLiteral("5"));
    block.ForceType1 = false;
    TestPrompt().Clear();
    Dialog.Forms = {block};
    const int count = Image().GetCount();
    EXPECT_FALSE(Image().CheckEntryLimit(true));
    EXPECT_EQ(Image().GetCount(), count);
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{
                  QStringLiteral("One or more of the input registers maps to unkown destination output register(s)")});
    block = Single(Output->GetUnitID(), QStringLiteral("3"));
    block.ForceType1 = false;
    TestPrompt().Clear();
    Dialog.Forms = {block};
    EXPECT_TRUE(Image().CheckEntryLimit(true));
    EXPECT_TRUE(Image().Entry(Image().GetCount() - 1)->IsBlockMapping());
    EXPECT_EQ(TestPrompt().Texts(), QStringList());
}

// A single register to the gateway found by its route: destination and
// repeaters by the address they name, the I/O text as it is, five repeater
// places with "-1" where a path ends. The entry's route compares as the
// paths of the other mappings compare (the fields compared up to the shorter
// path, the rest none), case by case.
TEST_F(BlockMaps720RMTGateway, ARouteMatchesTheEntryByTheAddressesItNames)
{
    const QString relay = Output->GetUnitID();
    Dialog.Forms = {Single(GatewayID, QStringLiteral("100"), {relay})};
    ASSERT_TRUE(Image().CheckEntryLimit(true));
    ASSERT_EQ(Image().GetCount(), 1);
    const TBlockMapEntry720RMT* entry = Image().Entry(0);
    const QString gatewayAddress = QStringLiteral("#") + Gateway->GetAddressText();
    const QString relayAddress = QStringLiteral("#") + Output->GetAddressText();
    const QString none = QStringLiteral("-1");
    struct TCase
    {
        QString Destination;
        QString IO;
        QStringList Repeaters;
        bool Matches;
    };
    const TCase cases[] = {
        {GatewayID, QStringLiteral("#1"), {relay}, true},
        {gatewayAddress, QStringLiteral("#1"), {relay}, true},
        {GatewayID, QStringLiteral("#1"), {relayAddress}, true},
        {GatewayID, QStringLiteral("#1"), {relay, none, none, none}, true},
        {GatewayID, QStringLiteral("#1"), {relay, QStringLiteral("NONE")}, true},
        {GatewayID, QStringLiteral("#1"), {}, false},
        {GatewayID, QStringLiteral("#1"), {relay, relay}, false},
        {GatewayID, QStringLiteral("#1"), {relay, none, none, none, QStringLiteral("#7")}, false},
        {GatewayID, QStringLiteral("#2"), {relay}, false},
        {GatewayID, QStringLiteral(" #1"), {relay}, false},
        {SourceID, QStringLiteral("#1"), {relay}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.Destination + u' ' + c.IO + u' ' + c.Repeaters.join(u',')).toStdString());
        EXPECT_EQ(entry->MatchesRoute(c.Destination, c.IO, c.Repeaters), c.Matches);
        EXPECT_EQ(Image().FindByRoute(c.Destination, c.IO, c.Repeaters), c.Matches ? 0 : -1);
        EXPECT_EQ(MatchesRemoteFields(entry->GetDestinationRef(), c.Destination, entry->GetDestinationIO(), c.IO,
                                      entry->GetRepeaterRefs(), c.Repeaters),
                  MatchesRouteFields(entry->GetDestinationRef(), c.Destination, entry->GetDestinationIO(), c.IO,
                                     entry->GetRepeaterRefs(), c.Repeaters));
    }
}

// Whether the unit a reference names has no outputs: by its ID, else by its
// address; a reference to no unit has outputs for all anyone knows.
TEST_F(BlockMaps720RMTGateway, AUnitWithoutOutputsIsFoundByItsIDOrItsAddress)
{
    ASSERT_TRUE(Source->HasNoOutputs());
    ASSERT_FALSE(Output->HasNoOutputs());
    ASSERT_FALSE(Gateway->HasNoOutputs());
    const struct
    {
        QString Reference;
        bool NoOutputs;
    } cases[] = {
        {SourceID, true},
        {QStringLiteral("#") + Source->GetAddressText(), true},
        {Output->GetUnitID(), false},
        {QStringLiteral("#") + Output->GetAddressText(), false},
        {GatewayID, false},
        {QStringLiteral("#77"), false},
        {QStringLiteral("-1"), false},
        {QStringLiteral("NOSUCHID"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnitHasNoOutputsByRef(c.Reference), c.NoOutputs) << c.Reference.toStdString();
}

TEST_F(BlockMaps720RMTGateway, ASingleRegisterToAGatewayIsTheGatewaysIncomingMapping)
{
    const QString relay = Output->GetUnitID();
    Dialog.Forms = {Single(GatewayID, QStringLiteral("100"), {relay})};
    ASSERT_TRUE(Image().CheckEntryLimit(true));
    ASSERT_EQ(Image().GetCount(), 1);
    TBlockMapEntry720RMT* entry = Image().Entry(0);
    EXPECT_FALSE(entry->IsBlockMapping());
    EXPECT_EQ(entry->GetDestinationRef(), GatewayID);

    // The gateway took the input at image location 100 on the route from
    // the unit over the relay, and gave it its first channel.
    QList<TMap240c*> inputs = GatewayInputs();
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs.first()->GetImageLocationText(), QStringLiteral("100"));
    EXPECT_EQ(inputs.first()->GetRemoteIO(), QStringLiteral("#1"));
    EXPECT_EQ(inputs.first()->GetRemote()->Row().REMOTEADDR, SourceID);
    EXPECT_EQ(inputs.first()->GetRemote()->Row().SANDF1, relay);
    EXPECT_EQ(entry->GetDestinationIO(), QStringLiteral("#1"));
    EXPECT_EQ(entry->GetVirtualDestination(), 0);
    EXPECT_FALSE(Gateway->IsValidIORegister(100));
    EXPECT_EQ(Reprogram, (QStringList{Source->GetUnitName(), Gateway->GetUnitName()}));
    ASSERT_EQ(View.Count(), 1);
    EXPECT_EQ(View.Row(0).Texts.at(3), QStringLiteral("I/O Reg 100"));
    EXPECT_EQ(Image().FormOf(*entry).DestinationIOText, QStringLiteral("100"));
    EXPECT_EQ(Image().FindByRoute(GatewayID, QStringLiteral("#1"), {relay}), 0);
    EXPECT_EQ(Image().FindByRoute(GatewayID, QStringLiteral("#2"), {relay}), -1);

    // The unit sends to the gateway's address, into channel 1.
    ASSERT_TRUE(Source->GetConfiguration().Compile(Image()));
    const T720RMTTables& tables = Source->GetConfiguration().Tables;
    EXPECT_TRUE(tables.Chains.startsWith(QByteArray("\x9E\x28", 2))) << tables.Chains.toHex().toStdString();
    // Trigger, chain, timer, delay, paralysis, register 1, source; the end.
    EXPECT_EQ(tables.Mappings.toHex(), QByteArray("882081000000000188ffff"));

    // Both sides are kept with the project.
    Reopen();
    ASSERT_EQ(Image().GetCount(), 1);
    inputs = GatewayInputs();
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs.first()->GetImageLocationText(), QStringLiteral("100"));
    EXPECT_FALSE(Gateway->IsValidIORegister(100));
    ASSERT_EQ(View.Count(), 1);
    EXPECT_EQ(View.Row(0).Texts.at(3), QStringLiteral("I/O Reg 100"));

    // A cancelled edit leaves the location taken; the dialog showed it.
    inputs.first()->SetTimer(QStringLiteral("00:01:00:00"));
    View.Select(0);
    Dialog.Forms.clear();
    EXPECT_FALSE(Image().CheckEntryLimit(false));
    ASSERT_EQ(Dialog.Shown.size(), 2);
    EXPECT_EQ(Dialog.Shown.last().DestinationIOText, QStringLiteral("100"));
    EXPECT_FALSE(Gateway->IsValidIORegister(100));

    // Moving it to location 200: the gateway's input moves, keeping the
    // timer it was given there, and location 100 is free again (the entry's
    // own location may be chosen again as well).
    Reprogram.clear();
    Dialog.Forms = {Single(GatewayID, QStringLiteral("200"), {relay})};
    ASSERT_TRUE(Image().CheckEntryLimit(false));
    inputs = GatewayInputs();
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs.first()->GetImageLocationText(), QStringLiteral("200"));
    EXPECT_EQ(inputs.first()->GetTimer(), QStringLiteral("00:01:00:00"));
    EXPECT_TRUE(Gateway->IsValidIORegister(100));
    EXPECT_FALSE(Gateway->IsValidIORegister(200));
    EXPECT_TRUE(Reprogram.contains(Gateway->GetUnitName()));
    EXPECT_EQ(View.Row(0).Texts.at(3), QStringLiteral("I/O Reg 200"));
    Dialog.Forms = {Single(GatewayID, QStringLiteral("200"), {relay})};
    EXPECT_TRUE(Image().CheckEntryLimit(false));
    EXPECT_EQ(GatewayInputs().size(), 1);

    // Deleting the entry deletes the gateway's input; that too is saved.
    Reprogram.clear();
    Image().DeleteEntryObject(Image().Entry(0));
    EXPECT_TRUE(GatewayInputs().isEmpty());
    EXPECT_TRUE(Gateway->IsValidIORegister(200));
    EXPECT_EQ(Reprogram, (QStringList{Source->GetUnitName(), Gateway->GetUnitName()}));
    Reopen();
    EXPECT_EQ(Image().GetCount(), 0);
    EXPECT_TRUE(GatewayInputs().isEmpty());
}

} // namespace
