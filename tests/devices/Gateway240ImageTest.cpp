// The 240C register image of a gateway: locations and usage, the register
// selection colours, virtual addresses, channels, routes and their sort
// keys, polls and timers shared by a location, the list operations, and a
// gateway whose mappings come back with the project.
#include "Gateway240TestSupport.h"

#include "legacy/mappings/RouteHelpers.h"

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// Every test here starts from the same small project: a 240-C gateway at address 40 and three RTU
// units at 5, 7 and 12. Maps is the gateway's own mapping list, which the tests drive directly or
// through the mapping helpers, then check against the units' lists and the project's tables.
class Gateway240Image : public TGatewayProjectTest
{
protected:
    void SetUp() override
    {
        TGatewayProjectTest::SetUp();
        Gateway = Add(QStringLiteral("240-C"), 40);
        Remote5 = Add(QStringLiteral("RTU"), 5);
        Remote7 = Add(QStringLiteral("RTU"), 7);
        Repeater12 = Add(QStringLiteral("RTU"), 12);
        // A fatal failure in SetUp keeps the test body from running, so the tests use these
        // pointers without checking them again.
        ASSERT_TRUE(Gateway && Remote5 && Remote7 && Repeater12);
        Maps = TMaps240c::Of(Gateway);
        ASSERT_NE(Maps, nullptr);
    }

    // These pointers are taken once in SetUp. A test that calls Reopen keeps the gateway's ID
    // beforehand and looks the unit and its mappings up again afterwards.
    TUnit* Gateway = nullptr;
    TUnit* Remote5 = nullptr;
    TUnit* Remote7 = nullptr;
    TUnit* Repeater12 = nullptr;
    TMaps240c* Maps = nullptr;
};

TEST_F(Gateway240Image, FreeLocationsEndAtTheImageAndOnA240GAtItsPages)
{
    EXPECT_EQ(Maps->FirstFreeImageLocation(), "0");
    // With every location taken the search must fail wherever it starts: at 0, or at 4800, which
    // is one past the last location of page 48.
    for (int n = 0; n < TMaps240c::LocationCount; ++n)
        Maps->UseImageLocation(QString::number(n), false);
    EXPECT_THROW(Maps->FindFreeImageLocation(0), EOutOfImageLcns);
    EXPECT_THROW(Maps->FindFreeImageLocation(4800), EOutOfImageLcns);
    try {
        // EXPECT_THROW checks just the type, so the exception is caught here once more to compare
        // the text the user sees.
        Maps->FindFreeImageLocation(0);
    } catch (const EOutOfImageLcns& e) {
        EXPECT_EQ(e.Message(), "Error: Out of I/O Registers");
    }

    // A 240-G gives its radio mappings only its 45 pages.
    TMaps240c* g = TMaps240c::Of(Add(QStringLiteral("240-G"), 41));
    ASSERT_NE(g, nullptr);
    // 45 pages of 100 end at 4499. Once that location is used, a search starting there throws
    // although 0 is still free, so the search does not wrap round to the beginning.
    EXPECT_EQ(g->FindFreeImageLocation(4499), "4499");
    g->UseImageLocation(QStringLiteral("4499"), true);
    EXPECT_THROW(g->FindFreeImageLocation(4499), EOutOfImageLcns);
    EXPECT_EQ(g->PageCount(1), 45);
    EXPECT_EQ(Maps->PageCount(0), 100);
    EXPECT_EQ(Maps->PageCount(1), 48);
    EXPECT_EQ(Maps->PageCount(4), 100);
    // Pages are numbered from 1, so page n begins at (n - 1) * 100: page 48 covers 4700 to 4799.
    EXPECT_EQ(Maps->PageCaption(1), "I/O Reg's 0-99");
    EXPECT_EQ(Maps->PageCaption(48), "I/O Reg's 4700-4799");
}

TEST_F(Gateway240Image, CopiedMappingsToTheGatewayTakeItsNextFreeLocations)
{
    // The two originals hold locations 0 and 1, which makes 2 the gateway's first free location
    // for the copies below.
    ASSERT_TRUE(MapInput(Remote5, QStringLiteral("DIN1"), Gateway, 0));
    ASSERT_TRUE(MapInput(Remote5, QStringLiteral("DIN2"), Gateway, 1));
    TUnit* copy = Add(QStringLiteral("RTU"), 9);
    ASSERT_NE(copy, nullptr);
    TestPrompt().Clear();

    MapsOf(copy)->CopyMappingsFromUnit(Remote5->GetUnitID());

    // No location chosen: each copy starts from the gateway's first free one.
    ASSERT_EQ(MapsOf(copy)->Count(), 2);
    EXPECT_TRUE(TestPrompt()
                    .Texts()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("Select the starting location for mappings to ")));
    EXPECT_EQ(Gateway->GetIncomingMappingText(MapsOf(copy)->Item(0)), "2");
    EXPECT_EQ(Gateway->GetIncomingMappingText(MapsOf(copy)->Item(1)), "3");
    for (int location : {0, 1, 2, 3})
        EXPECT_FALSE(Maps->IsLocationFree(location)) << location;
    EXPECT_EQ(Gateway->GetIncomingMappingText(MapsOf(Remote5)->Item(0)), "0") << "the originals keep theirs";

    // A location the user chooses is asked once per gateway, and the copies
    // go on from it.
    struct TPickLocation final : IRegisterSelectionDialog
    {
        int Shown = 0;
        bool Choose(IRegisterSelection&, int, int, int, int& location, int& bit) override
        {
            // The location and bit are handed back through the references. The count shows whether
            // the second copied mapping asks again.
            ++Shown;
            location = 100;
            bit = -1;
            return true;
        }
    } picker;
    {
        // The picker is installed for this block alone, so the last copy in this test runs without
        // it.
        TScopedInstall<IRegisterSelectionDialog*> dialog(RegisterSelectionDialogSeam(), &picker);
        TUnit* chosen = Add(QStringLiteral("RTU"), 11);
        ASSERT_NE(chosen, nullptr);
        MapsOf(chosen)->CopyMappingsFromUnit(Remote5->GetUnitID());
        ASSERT_EQ(MapsOf(chosen)->Count(), 2);
        // Two mappings are copied but one question is asked: the first takes the chosen 100 and
        // the second goes on to 101.
        EXPECT_EQ(picker.Shown, 1);
        EXPECT_EQ(Gateway->GetIncomingMappingText(MapsOf(chosen)->Item(0)), "100");
        EXPECT_EQ(Gateway->GetIncomingMappingText(MapsOf(chosen)->Item(1)), "101");
    }

    // With every location taken the copy of an input mapping is not kept.
    for (int n = 4; n < TMaps240c::LocationCount; ++n)
        Maps->UseImageLocation(QString::number(n), false);
    TUnit* full = Add(QStringLiteral("RTU"), 10);
    ASSERT_NE(full, nullptr);
    // Locations 0 to 3 were held already, so the loop from 4 leaves none free. The exception comes
    // out of CopyMappingsFromUnit itself, and the caller has to expect it.
    EXPECT_THROW(MapsOf(full)->CopyMappingsFromUnit(Remote5->GetUnitID()), EOutOfImageLcns);
}

TEST_F(Gateway240Image, ALocationStaysMarkedWhileAnyMappingHasIt)
{
    TMap240c* first = MapInput(Remote5, QStringLiteral("DIN1"), Gateway, 12);
    TMap240c* second = MapInput(Remote7, QStringLiteral("DIN1"), Gateway, 12);
    ASSERT_TRUE(first && second);
    // Two uses that are not radio mappings are added to the same register, so that the deletions
    // below can show which marks they clear and which they must leave.
    Maps->MarkRegisterUsage(12, 1, ruBlockInput | ruBusOutput);
    EXPECT_FALSE(Maps->IsLocationFree(12));

    // The mapping is deleted through the remote unit's list, not the gateway's, and the gateway's
    // marks must still follow.
    MapsOf(Remote5)->DeleteMappingByID(MapsOf(Remote5)->Item(0)->GetID());
    EXPECT_FALSE(Maps->IsLocationFree(12)) << "the second mapping keeps it";
    EXPECT_EQ(Maps->RegisterUsage(12), ruRadioInput | ruBlockInput | ruBusOutput);

    MapsOf(Remote7)->DeleteMappingByID(MapsOf(Remote7)->Item(0)->GetID());
    // Free here means free of radio mappings: the location counts as free although its block and
    // bus uses are still marked.
    EXPECT_TRUE(Maps->IsLocationFree(12));
    EXPECT_FALSE(Maps->IsOutputLocation(12));
    EXPECT_EQ(Maps->RegisterUsage(12), ruBlockInput | ruBusOutput) << "the other uses stay";
}

TEST_F(Gateway240Image, UsageCountsWritersAndTheColoursShowConflicts)
{
    EXPECT_EQ(Maps->RegisterUsageCount(0), 0);
    // 10000 lies past the last register, 9999, and gives a count of 0 instead of an error.
    EXPECT_EQ(Maps->RegisterUsageCount(10000), 0);
    Maps->MarkRegisterUsage(30, 1, ruRadioInput | ruBlockInput | ruBusInput);
    // Each of the three input bits is a separate writer to the register, so one mark with all of
    // them counts 3.
    EXPECT_EQ(Maps->RegisterUsageCount(30), 3);

    const QSize size(40, 40);
    // Radio input and bus input write one register: red as a whole.
    TColourMask mask = RegisterLocationColours(ruRadioInput | ruBusInput, false, 0, size);
    EXPECT_EQ(mask.ColourAt(0, 0), ColourRed);
    EXPECT_EQ(mask.ColourAt(39, 39), ColourRed);
    // Radio output and bus input: grey and sky blue halves.
    mask = RegisterLocationColours(ruRadioOutput | ruBusInput, false, 0, size);
    // The square is 40 wide, so x = 5 samples the left half and x = 35 the right half.
    EXPECT_EQ(mask.ColourAt(5, 20), ColourGrey);
    EXPECT_EQ(mask.ColourAt(35, 20), ColourSkyBlue);
    // Nothing used and not selected: plain.
    EXPECT_TRUE(RegisterLocationColours(0, false, 0, size).IsEmpty());
    // Three uses: two top quarters and the bottom half; the usage being
    // chosen in the run is highlighted.
    mask = RegisterLocationColours(ruRadioOutput | ruBusOutput | ruBlockOutput, true, ruBusOutput, size);
    // The points lie in the top left quarter, the top right quarter and the bottom half. The top
    // right one would show the bus output's own colour, but that usage is passed as the one being
    // chosen, so it gets the highlight.
    EXPECT_EQ(mask.ColourAt(5, 5), ColourGrey);
    EXPECT_EQ(mask.ColourAt(35, 5), ColourHighlight);
    EXPECT_EQ(mask.ColourAt(20, 35), ColourTeal);
}

TEST_F(Gateway240Image, StoredRegisterRangesBeyondTheImageAreClampedWithAWarning)
{
    TestPrompt().Clear();
    // Ten registers from 9995 would reach 10004. The part up to 9999 is marked, and the overrun
    // gives one warning for the whole call, not one per register.
    Maps->MarkRegisterUsage(9995, 10, ruBusInput);
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtWarning), 1);
    EXPECT_EQ(Maps->RegisterUsage(9999), ruBusInput);
    // Clearing takes the same overlong range, so a stored range can be undone with the very values
    // it was marked with.
    Maps->ClearRegisterUsage(9995, 10, ruBusInput);
    EXPECT_EQ(Maps->RegisterUsage(9999), 0);
    // The range is cut at the lower end too: four registers from -3 are -3 to 0, of which just 0
    // exists.
    Maps->MarkRegisterUsage(-3, 4, ruBusInput);
    EXPECT_EQ(Maps->RegisterUsage(0), ruBusInput);
}

TEST_F(Gateway240Image, VirtualAddressesAreTakenBelowNinetySixOrTheGatewayMustMove)
{
    int address = 0;
    // The first argument is where the search starts. A free address is handed back in the second
    // and is at once one of the gateway's own addresses.
    EXPECT_TRUE(Maps->AllocateVirtualAddress(10, address));
    EXPECT_EQ(address, 10);
    EXPECT_TRUE(Gateway->GetAddresses()->ContainsAddress(10));

    // Every address from 11 on taken, some below free: the 240-C asks to
    // move, the 240-G gives up without asking.
    TMaps240c* g = TMaps240c::Of(Add(QStringLiteral("240-G"), 41));
    // Addresses that already have a unit, such as 12, 40 and 41, are skipped, so the loop fills
    // just the gaps up to 95.
    for (int n = 11; n <= 95; ++n)
        if (!Units->FindByAddress(n))
            Add(QStringLiteral("RTU"), n);
    TestPrompt().Clear();
    // The answer decides how the call ends: No makes it return false, while Yes leaves it by an
    // EChangeAddress exception, which a caller must be ready to catch.
    TestPrompt().Answer(mrNo);
    EXPECT_FALSE(Maps->AllocateVirtualAddress(11, address));
    ASSERT_FALSE(TestPrompt().Texts().isEmpty());
    EXPECT_TRUE(TestPrompt().Texts().last().contains("must be changed to allow virtual addresses"));
    TestPrompt().Answer(mrYes);
    EXPECT_THROW(Maps->AllocateVirtualAddress(11, address), EChangeAddress);
    TestPrompt().Clear();
    EXPECT_FALSE(g->AllocateVirtualAddress(11, address));
    // After a failed search the address is left at 96, one past the last that can be lent, so it
    // must not be used without checking the result.
    EXPECT_EQ(address, 96);
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());

    // Every address taken: false on both, without a question.
    for (int n = 1; n <= 10; ++n)
        if (!Units->FindByAddress(n))
            Add(QStringLiteral("RTU"), n);
    TestPrompt().Clear();
    EXPECT_FALSE(Maps->AllocateVirtualAddress(1, address));
    EXPECT_FALSE(g->AllocateVirtualAddress(1, address));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
}

TEST_F(Gateway240Image, ChannelsAreReservedFreedAndLimitedByTheRemoteUnit)
{
    MapOutput(Gateway, 3, Remote5, QStringLiteral("DOT1"));
    ASSERT_EQ(Maps->RealRemotes().size(), 1);
    TRmt240c* remote = Maps->RealRemotes().first();
    EXPECT_EQ(remote->RemoteChannelCount(), 8) << "the remote unit type's Num_OPChannels";
    // The text is both request and answer. "-1" asks for the next free channel and is replaced by
    // its number, "#1" and then "#2"; a named channel is kept if it is free; a refusal sets the
    // text back to "-1".
    QString channel = QStringLiteral("-1");
    EXPECT_TRUE(remote->ReserveChannel(channel));
    EXPECT_EQ(channel, "#1");
    channel = QStringLiteral("-1");
    EXPECT_TRUE(remote->ReserveChannel(channel));
    EXPECT_EQ(channel, "#2");
    channel = QStringLiteral("#2");
    EXPECT_FALSE(remote->ReserveChannel(channel));
    EXPECT_EQ(channel, "-1");
    remote->FreeRemoteChannel(QStringLiteral("#2"));
    channel = QStringLiteral("#2");
    EXPECT_TRUE(remote->ReserveChannel(channel));
    // Refused in turn: a number beyond the unit's channels, a "#" without a number, and a text
    // without "#".
    for (const char* text : {"#300", "#A", "abc"}) {
        channel = QString::fromLatin1(text);
        EXPECT_FALSE(remote->ReserveChannel(channel)) << text;
        EXPECT_EQ(channel, "-1");
    }
    channel = QStringLiteral("#7");
    ASSERT_TRUE(remote->ReserveChannel(channel));
    // Channel #7 is in use, so a limit of 6 is refused and the count stays at 8, while a limit of
    // 7 is accepted.
    EXPECT_FALSE(remote->SetChannelCount(6));
    EXPECT_EQ(remote->GetChannelCount(), 8);
    EXPECT_TRUE(remote->SetChannelCount(7));
}

TEST_F(Gateway240Image, TheSortKeyIsThePathAsTheRecordWritesIt)
{
    // Gateway 40, repeaters 7 (gateway side) and 12, remote 5.
    MapOutput(Gateway, 3, Remote5, QStringLiteral("DOT1"), {Remote7->GetUnitID(), Repeater12->GetUnitID()});
    ASSERT_EQ(Maps->RealRemotes().size(), 1);
    // Each address takes three digits, from the remote back to the gateway: 005, 012, 007, 040.
    // The repeaters were given from the gateway's side, so they appear here in reverse.
    EXPECT_EQ(Maps->RealRemotes().first()->SortKey(), "005012007040");

    // Only the repeaters in use change places: #5, #7 become #7, #5, and the unused "-1" entries
    // stay behind them. Reversing all four places would put the "-1" entries first.
    const TRmts240cRecord route =
        RouteOfMapping(QStringLiteral("#5"), QStringLiteral("#7"), QStringLiteral("-1"), QStringLiteral("-1"));
    EXPECT_EQ(route.SANDF1, "#7");
    EXPECT_EQ(route.SANDF2, "#5");
    EXPECT_EQ(route.SANDF3, "-1");
}

TEST_F(Gateway240Image, InputsAtOneLocationShareTheirDropTime)
{
    TMap240c* a = MapInput(Remote5, QStringLiteral("DIN1"), Gateway, 7);
    TMap240c* b = MapInput(Remote7, QStringLiteral("DIN1"), Gateway, 7);
    TMap240c* c = MapInput(Remote7, QStringLiteral("DIN2"), Gateway, 9);
    // Setting the time on one mapping sets it for b, which is also at location 7, but not for c at
    // location 9.
    a->SetTimer(QStringLiteral("00:00:05:00"));
    EXPECT_EQ(b->GetTimer(), "00:00:05:00");
    EXPECT_EQ(c->GetTimer(), "00:00:00:00");
    b->SetImageLocation(QStringLiteral("9"));
    EXPECT_EQ(c->GetTimer(), "00:00:05:00") << "the moved mapping hands its time to its new location";
    // Location 7 is still held by a after b has moved away, so neither location is free.
    EXPECT_FALSE(Maps->IsLocationFree(7));
    EXPECT_FALSE(Maps->IsLocationFree(9));
}

TEST_F(Gateway240Image, AStartupPollReachesEveryRemoteOfTheRouteOnce)
{
    // One remote unit reached at two gateway addresses.
    MapOutput(Gateway, 3, Remote5, QStringLiteral("DOT1"));
    TMap240c* output = Maps->RealRemotes().first()->Item(0);
    // The second route is a copy of the first with another gateway address, so the remote unit and
    // the path stay the same and just the local end differs.
    TRmts240cRecord second = Maps->RealRemotes().first()->Row();
    second.T240CADDR = QStringLiteral("#41");
    TMaps240cRecord record;
    record.TYPE = QStringLiteral("OP");
    std::unique_ptr<TMap240c> moved;
    ASSERT_NE(output, nullptr);
    output->MoveToRoute(second);
    // The new output goes out from the gateway's own address again, so unit 5 now has two routes
    // with one output each.
    MapOutput(Gateway, 4, Remote5, QStringLiteral("DOT2"));
    ASSERT_EQ(Maps->RealRemotes().size(), 2);

    // The poll is set on one route, yet both must report it and each must hold exactly one poll
    // mapping.
    Maps->RealRemotes().first()->SetStartupPoll(true);
    for (TRmt240c* remote : Maps->RealRemotes()) {
        EXPECT_TRUE(remote->IsStartupPollWanted());
        int polls = 0;
        for (const auto& m : remote->Items())
            polls += m->IsStartupPoll() ? 1 : 0;
        EXPECT_EQ(polls, 1);
    }
    // Saving a poll writes nothing: the table holds the two outputs only.
    EXPECT_EQ(Maps240cDB()->GetLiveCount(), 2);
    // Set twice on purpose: the second call must find the existing poll and not add another.
    Maps->RealRemotes().first()->SetCommsFailPoll(true);
    Maps->RealRemotes().first()->SetCommsFailPoll(true);
    int commsFail = 0;
    for (const auto& m : Maps->RealRemotes().first()->Items())
        commsFail += m->IsCommsFailPoll() ? 1 : 0;
    EXPECT_EQ(commsFail, 1);
    EXPECT_FALSE(Maps->RealRemotes().first()->Row().SENDCOMMS);
}

TEST_F(Gateway240Image, DeletingEverythingLeavesThePlaceholderAndFreesTheLentAddresses)
{
    MapOutput(Gateway, 3, Remote5, QStringLiteral("DOT1"));
    TMap240c* second = MapOutput(Gateway, 4, Remote7, QStringLiteral("DOT1"));
    TRmts240cRecord route = second->GetRemote()->Row();
    // Moving the mapping to a route with local address 60 makes 60 one of the gateway's addresses
    // beside its base address 40.
    route.T240CADDR = QStringLiteral("#60");
    second->MoveToRoute(route);
    EXPECT_TRUE(Gateway->GetAddresses()->ContainsAddress(60));
    // There are three rows for two outputs, because the route the second output moved away from
    // keeps its row.
    ASSERT_EQ(Rmts240cDB()->GetLiveCount(), 3);

    Maps->DeleteAllMappings(true);
    // The list is never left empty: the placeholder remains as its one remote, and it has no row
    // in the table.
    EXPECT_EQ(Maps->RemoteCount(), 1);
    EXPECT_TRUE(Maps->Remote(0)->IsPlaceholder());
    EXPECT_EQ(Rmts240cDB()->GetLiveCount(), 0);
    EXPECT_EQ(Maps240cDB()->GetLiveCount(), 0);
    EXPECT_FALSE(Gateway->GetAddresses()->ContainsAddress(60));
    EXPECT_TRUE(Gateway->GetAddresses()->ContainsAddress(40)) << "the base address is never released";
}

TEST_F(Gateway240Image, TheLastDataMappingOfARemoteTakesItsPollAndRowWithIt)
{
    TMap240c* output = MapOutput(Gateway, 3, Remote5, QStringLiteral("DOT1"));
    TRmt240c* remote = output->GetRemote();
    remote->SetStartupPoll(true);
    // The remote holds the output and the poll. A poll alone does not keep a remote alive, so
    // deleting the output removes both.
    ASSERT_EQ(remote->Count(), 2);
    Maps->DeleteMappingByID(output->GetID());
    // The remote has left the list by now, so the result is read from Maps and the table, not
    // through the earlier pointers.
    EXPECT_TRUE(Maps->RealRemotes().isEmpty());
    EXPECT_EQ(Rmts240cDB()->GetLiveCount(), 0);
}

TEST_F(Gateway240Image, ANewOutputMappingWaitsInThePlaceholderUnsaved)
{
    TMap240c* mapping = Maps->AddNewMapping(0, Gateway->GetUnitID());
    EXPECT_TRUE(mapping->GetRemote()->IsPlaceholder());
    EXPECT_EQ(mapping->GetKind(), TMappingKind::OP);
    EXPECT_EQ(mapping->GetTimer(), "00:00:10:00");
    for (int position = 1; position <= 4; ++position)
        EXPECT_EQ(mapping->GetRepeater(position), "-1");
    EXPECT_EQ(Maps240cDB()->GetLiveCount(), 0);

    TLegacyMappingReport report;
    // The mapping has no row in the table but already has an ID, and can be deleted by it like a
    // saved one.
    Maps->DeleteMappingByID(mapping->GetID());
    Maps->FillMappingReport(report);
    // With no mappings the report still has one row, of type "None".
    ASSERT_EQ(report.Rows.size(), 1u);
    EXPECT_EQ(report.Rows[0].Type, "None");
}

TEST_F(Gateway240Image, TimeRowsNameTheirUnitsAndTheirState)
{
    TMap240c* output = MapOutput(Gateway, 3, Remote5, QStringLiteral("DOT1"));
    TMap240c* input = MapInput(Remote7, QStringLiteral("DIN1"), Gateway, 8);
    // "-1" stands for a time that is not set and is shown as such for the output; the input below
    // keeps its zero time, which is shown as "Disabled".
    output->SetTimer(QStringLiteral("-1"));
    TLegacyListRows rows;
    Maps->FillOutputTimesView(rows);
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.RowText(0), QStringLiteral("I/O Reg 3  (To %1)|Not Set").arg(Remote5->GetUnitName()));
    Maps->FillInputTimesView(rows);
    // The same rows object is filled again and still counts 1, so each fill replaces what was
    // there.
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.RowText(0), QStringLiteral("I/O Reg 8  (From %1)|Disabled").arg(Remote7->GetUnitName()));
    EXPECT_EQ(input->GetTimer(), "00:00:00:00");
}

TEST_F(Gateway240Image, TheMappingsComeBackWithTheProject)
{
    MapOutput(Gateway, 3, Remote5, QStringLiteral("DOT1"), {Repeater12->GetUnitID()});
    MapOutput(Gateway, 4, Remote5, QStringLiteral("DOT2"), {Repeater12->GetUnitID()});
    MapInput(Remote7, QStringLiteral("DIN1"), Gateway, 20);
    MapInput(Remote7, QStringLiteral("DIN2"), Gateway, 21);
    // Polls are not written to the mapping table as rows of their own, so this one makes the
    // comparison after Reopen cover more than the stored mappings.
    Maps->RealRemotes().first()->SetStartupPoll(true);
    const QStringList before = Describe(*Maps);
    const QStringList lines = Maps->BuildConfigurationLines();
    const QString gatewayID = Gateway->GetUnitID();
    ASSERT_EQ(before.size(), 7) << before.join('\n').toStdString();

    Reopen();
    TMaps240c* maps = TMaps240c::Of(ByID(gatewayID));
    ASSERT_NE(maps, nullptr);
    // The mappings are compared in two forms, as described and as configuration lines, so a
    // difference in either one shows.
    EXPECT_EQ(Describe(*maps), before);
    EXPECT_EQ(maps->BuildConfigurationLines(), lines);
    EXPECT_FALSE(maps->IsLocationFree(20));
    EXPECT_TRUE(maps->IsOutputLocation(3));
}

// A remote row goes to the 240-C gateway its local address names when the
// project opens: the gateway's ID, or "#" and its address however the number
// is written; a row naming another unit, no unit or no number goes nowhere.
TEST_F(Gateway240Image, RemoteRowsGoToTheGatewayTheirLocalAddressNames)
{
    const QString gatewayID = Gateway->GetUnitID();
    // The ID and four spellings of address 40: leading zeros do not matter, however many there
    // are.
    const QStringList taken = {gatewayID, QStringLiteral("#40"), QStringLiteral("#040"), QStringLiteral("#000000040"),
                               QStringLiteral("#0000000040")};
    // These include the address and the ID of an existing RTU, so naming a real unit is not
    // enough; it has to be the 240-C gateway.
    const QStringList left = {QStringLiteral("#5"),       QStringLiteral("#41"), QStringLiteral("#0"),
                              QStringLiteral("-1"),       QStringLiteral("#"),   QStringLiteral("#4x"),
                              QStringLiteral("99NOBODY"), Remote5->GetUnitID()};
    QStringList wanted;
    int row = 0;
    for (const QStringList* texts : {&taken, &left}) {
        for (const QString& local : *texts) {
            const QString id = QStringLiteral("99R%1").arg(++row);
            // The rows are written straight to the table and differ just in ID and local address.
            // The IDs run on through both lists, so 99R1 to 99R5 are the ones the gateway should
            // take.
            Rmts240cDB()->WriteRecord({0, id, local, QStringLiteral("#40"), QStringLiteral("#5"), QStringLiteral("-1"),
                                       QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1"), false, false,
                                       false});
            if (texts == &taken)
                wanted.append(id);
        }
    }

    Reopen();
    TMaps240c* maps = TMaps240c::Of(ByID(gatewayID));
    ASSERT_NE(maps, nullptr);
    QStringList got;
    for (const TRmt240c* remote : maps->RealRemotes())
        got.append(remote->Row().ID);
    // Joining the IDs compares the whole list at once, including its order, and a failure prints
    // every row that was taken.
    EXPECT_EQ(got.join(u' '), wanted.join(u' '));
}

} // namespace
} // namespace tarvix::test
