// Unit addresses in a project: the automatic choice of a free block, the
// checks a block must pass, renumbering with the renaming of "#" references
// in the mapping tables, and the compile check of the addresses.
#include "UnitListTestSupport.h"
#include "foundation/core/Globals.h"

using namespace tarvix::test;

namespace {

using UnitAddressAllocation = TUnitListTest;

// The arguments come back as follows: `from` is the ID of the unit the mapping belongs to, `to` is
// read back as TOADDR and `repeater` as SANDF1. Addresses are written with their "#", as in "#20",
// since that is the form the renaming looks for.
TMappingsRecord MappingTo(const QString& id, const QString& from, const QString& to, const QString& repeater)
{
    // Filled by position, so the order must follow the fields of the record. Most of them are
    // strings, and two swapped values would still compile and fail only in the expectations.
    return {id,
            QStringLiteral("M"),
            QStringLiteral("IO"),
            from,
            QStringLiteral("DIN1"),
            false,
            to,
            QStringLiteral("DOT1"),
            repeater,
            QStringLiteral("-1"),
            QStringLiteral("-1"),
            QStringLiteral("-1"),
            QStringLiteral("-1")};
}

// Rows count from 0 in the order written, so MappingRow(0) is the first mapping a test stored. The
// check is an EXPECT because a fatal gtest assertion cannot be used in a function that returns a
// value; after a failed read the test goes on with whatever the record holds.
TMappingsRecord MappingRow(int index)
{
    TMappingsRecord record;
    EXPECT_TRUE(MappingsDB()->ReadRecord(index, record));
    return record;
}

// Works as MappingRow does, for the table of remotes.
TRmts240cRecord RemoteRow(int index)
{
    TRmts240cRecord record;
    EXPECT_TRUE(Rmts240cDB()->ReadRecord(index, record));
    return record;
}

// ---- The automatic choice -----------------------------------------------------------------------

TEST_F(UnitAddressAllocation, FirstFreeBlockWithEvenStartsForSeveralAddresses)
{
    // An empty project: a pair starts at 2.
    TUnit* firstPair = AddAutomatic(QStringLiteral("PAIR"));
    ASSERT_NE(firstPair, nullptr);
    EXPECT_EQ(AddressesOf(firstPair), QStringList({"2", "3"}));
    // The rows of the address table must agree with the addresses held in memory, whereas the
    // address text below names the first address alone.
    EXPECT_EQ(AddressRowsOf(firstPair->GetUnitID()), QStringList({"2", "3"}));
    EXPECT_EQ(firstPair->GetAddressText(), QStringLiteral("2"));
    // A single address fills the gap below.
    TUnit* single = AddAutomatic(QStringLiteral("RADIO"));
    ASSERT_NE(single, nullptr);
    // The even start binds blocks of several addresses, so a single unit may take the odd 1.
    EXPECT_EQ(AddressesOf(single), QStringList({"1"}));
    // With 1..5 taken, the odd block 5.. is passed over.
    Add(QStringLiteral("RADIO"), 4);
    Add(QStringLiteral("RADIO"), 5);
    TUnit* pair = AddAutomatic(QStringLiteral("PAIR"));
    ASSERT_NE(pair, nullptr);
    // Addresses 1 to 5 are held by the single unit, the first pair and the two units just added; 6
    // is the lowest free address, is even, and has 7 free behind it.
    EXPECT_EQ(AddressesOf(pair), QStringList({"6", "7"}));
    // Serial units do not block radio addresses; a serial unit is placed
    // among the virtual addresses of its host.
    TUnit* host = Add(QStringLiteral("RADIO"), 20);
    TUnit* serial = Add(QStringLiteral("RADIO"), 97, host);
    ASSERT_NE(serial, nullptr);
    // Of the radio addresses, 1 to 7 and 20 are taken, so 8 comes next; the serial unit at 97
    // plays no part.
    EXPECT_EQ(AddressesOf(AddAutomatic(QStringLiteral("RADIO"))), QStringList({"8"}));
    Dialogs.PickAnswer = false;
    TestPrompt().Answer(mrNo);
    // The 0xFFFF is not taken as a literal address. The search for a serial unit begins at 96, the
    // low end of its range, and the sibling under this host holds 97, so 96 is free.
    TUnit* automaticSerial = Units->AddUnitUnder(Units->GetCount(), QStringLiteral("RADIO"), host, 0xFFFF);
    ASSERT_NE(automaticSerial, nullptr);
    EXPECT_EQ(AddressesOf(automaticSerial), QStringList({"96"}));
}

// Fills the address space from below until one address is left, then shows that a pair is refused,
// a single unit still fits, and after that a single unit is refused too.
TEST_F(UnitAddressAllocation, NoSuitableAddress)
{
    TUnit* big = Add(QStringLiteral("RADIO"), 1);
    ASSERT_NE(big, nullptr);
    // One unit takes all of 1 to 126, so the project stays at a single unit row and the row count
    // below shows whether a refused unit left something behind.
    for (int address = 2; address <= 126; ++address)
        big->GetAddresses()->AddAddress(address);
    // 127 is left for one address; a pair would end above 127.
    TestPrompt().Answer(mrNo);
    // Caught by hand and not with EXPECT_THROW because the message is compared as well; the
    // ADD_FAILURE is reached only if nothing was thrown.
    try {
        Units->AddUnit(1, QStringLiteral("PAIR"), 0xFFFF);
        ADD_FAILURE() << "no exception";
    } catch (const ENoSuitableAddressAvailable& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("No suitable unit address available"));
    }
    EXPECT_EQ(UnitsDB()->GetLiveCount(), 1) << "the refused unit left no row";
    EXPECT_EQ(AddressesOf(AddAutomatic(QStringLiteral("RADIO"))), QStringList({"127"}));
    TestPrompt().Answer(mrNo);
    // The single unit above took 127, so no address from 1 to 127 is left even for a block of one.
    EXPECT_THROW(Units->AddUnit(2, QStringLiteral("RADIO"), 0xFFFF), ENoSuitableAddressAvailable);
    // The big unit and the one at 127; the two refused units are not in the list.
    EXPECT_EQ(Units->GetCount(), 2);
}

TEST_F(UnitAddressAllocation, FreeBlockSearchPasses)
{
    TUnit* a = Add(QStringLiteral("RADIO"), 1);
    TUnit* b = Add(QStringLiteral("PAIR"), 2);
    ASSERT_TRUE(a && b);
    // The units hold 1, 2 and 3. A start inside that run moves up to 4, and a start that is
    // already free stays where it is. The block of three at 5 shows that the search itself does
    // not insist on an even start here.
    const struct
    {
        int Start;
        int Count;
        int Found;
    } cases[] = {{1, 1, 4}, {3, 1, 4}, {4, 1, 4}, {1, 2, 4}, {5, 3, 5}, {127, 1, 127}};
    for (const auto& c : cases) {
        // The search writes its result into its first argument, so it gets a copy and the table
        // entry stays usable for the failure text.
        int start = c.Start;
        Units->FindFreeAddressBlock(start, c.Count, nullptr);
        EXPECT_EQ(start, c.Found) << c.Start << "+" << c.Count;
    }
}

// ---- Checks of a block ------------------------------------------------------------------------------

TEST_F(UnitAddressAllocation, TransmitOnlyUnitsShareAddressesOnlyWithTheirOwnClass)
{
    TUnit* tx = Add(QStringLiteral("TXONLY"), 12);
    TUnit* other = Add(QStringLiteral("OTHER"), 30);
    TUnit* same = Add(QStringLiteral("TXONLY"), 31);
    TUnit* radio = Add(QStringLiteral("RADIO"), 40);
    ASSERT_TRUE(tx && other && same && radio);
    // Makes the radio unit's mappings name address 50, which no unit in this test holds. The
    // refusal for 50 below can therefore come from the mapping alone.
    MapsOf(radio)->ReferencedAddresses = {50};

    QString message;
    EXPECT_FALSE(Units->CheckUnitAddress(other, nullptr, 1, QStringLiteral("12"), message));
    EXPECT_EQ(message, QStringLiteral("This address (12) is used by ") + tx->GetUnitName() +
                           QStringLiteral(", which is not the same type of unit!\n\rUnits sharing a common unit "
                                          "address must be of the same type."));
    EXPECT_TRUE(Units->CheckUnitAddress(same, nullptr, 1, QStringLiteral("12"), message));
    // The message still held the text of the refusal before, so this also shows that a passed
    // check empties it.
    EXPECT_TRUE(message.isEmpty());
    EXPECT_FALSE(Units->CheckUnitAddress(same, nullptr, 1, QStringLiteral("50"), message));
    EXPECT_EQ(message, QStringLiteral("The address: 50 is used in a mapping by unit: ") + radio->GetUnitName() +
                           QStringLiteral(", but the unit you are adding is TX Only!") + CRLF +
                           QStringLiteral("Remove the mapping, or select a different address."));
    // A unit with outputs may use an address a mapping names.
    EXPECT_TRUE(Units->CheckUnitAddress(radio, nullptr, 1, QStringLiteral("50"), message));

    EXPECT_FALSE(Units->CheckUnitAddress(same, nullptr, 1, QStringLiteral("x"), message));
    EXPECT_EQ(message, QStringLiteral("Invalid address value: x"));
    // Without a unit the check answers false but gives no reason: the text about "x" from the call
    // before is cleared, so a caller cannot rely on a refusal having a message.
    EXPECT_FALSE(Units->CheckUnitAddress(nullptr, nullptr, 1, QStringLiteral("12"), message));
    EXPECT_TRUE(message.isEmpty());
    // 96 is the first address past the range for a unit without a host; from there on the
    // addresses belong to serial units.
    EXPECT_FALSE(Units->CheckUnitAddress(radio, nullptr, 1, QStringLiteral("96"), message));
    EXPECT_EQ(message, QStringLiteral("The unit address for this unit type must be within the range 1 and 95"));
}

// A unit that is to take another's place is checked as if that unit had
// gone: the unit it replaces neither holds the address nor names it in a
// mapping, while every other unit still counts.
TEST_F(UnitAddressAllocation, AUnitTakingAnothersPlaceIsCheckedWithoutIt)
{
    TUnit* tx = Add(QStringLiteral("TXONLY"), 12);
    TUnit* other = Add(QStringLiteral("OTHER"), 30);
    TUnit* radio = Add(QStringLiteral("RADIO"), 40);
    ASSERT_TRUE(tx && other && radio);
    // Address 12 is now blocked twice for a unit of another type: tx holds it and the radio unit's
    // mapping names it. The steps below lift one obstacle at a time.
    MapsOf(radio)->ReferencedAddresses = {12};

    QString message;
    // The radio unit holds 40 and is not the one replaced, yet the check passes: `other` is a
    // transmit-only unit, and the clash of two units with outputs, shown next, does not apply to
    // it.
    EXPECT_TRUE(Units->CheckUnitAddressReplacing(other, tx, 1, QStringLiteral("40"), message));
    // A unit with outputs is refused an address another unit with outputs
    // holds.
    TUnit* second = Add(QStringLiteral("RADIO"), 50);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(Units->CheckUnitAddressReplacing(second, tx, 1, QStringLiteral("40"), message));
    EXPECT_EQ(message, QStringLiteral("Address 40 is used by ") + radio->GetUnitName() + QLatin1Char('.'));
    // The same unit and address as in the refusal above; it passes because the holder of 40 is now
    // the unit being replaced.
    EXPECT_TRUE(Units->CheckUnitAddressReplacing(second, radio, 1, QStringLiteral("40"), message));
    // In tx's place only the mapping of the radio unit refuses it.
    EXPECT_FALSE(Units->CheckUnitAddressReplacing(other, tx, 1, QStringLiteral("12"), message));
    EXPECT_EQ(message, QStringLiteral("The address: 12 is used in a mapping by unit: ") + radio->GetUnitName() +
                           QStringLiteral(", but the unit you are adding is TX Only!") + CRLF +
                           QStringLiteral("Remove the mapping, or select a different address."));
    // With the mapping gone and tx left out of the check, nothing holds or names 12 any more.
    MapsOf(radio)->ReferencedAddresses = {};
    EXPECT_TRUE(Units->CheckUnitAddressReplacing(other, tx, 1, QStringLiteral("12"), message));
    EXPECT_TRUE(message.isEmpty());
    // Left in place, tx refuses a unit of another type at its address.
    EXPECT_FALSE(Units->CheckUnitAddress(other, nullptr, 1, QStringLiteral("12"), message));
    // Replacing the radio unit does not help at 12, because the exemption covers the replaced unit
    // alone and tx still counts.
    EXPECT_FALSE(Units->CheckUnitAddressReplacing(other, radio, 1, QStringLiteral("12"), message));
}

// Two serial units may have the same address as long as their hosts differ. The test checks this
// rule first for a change of address and then for a change of host, where the address stays and
// the neighbours change.
TEST_F(UnitAddressAllocation, SerialAddressesAreComparedWithinOneHost)
{
    TUnit* host10 = Add(QStringLiteral("RADIO"), 10);
    TUnit* host20 = Add(QStringLiteral("RADIO"), 20);
    TUnit* first = Add(QStringLiteral("RADIO"), 100, host10);
    TUnit* second = Add(QStringLiteral("RADIO"), 101, host10);
    TUnit* elsewhere = Add(QStringLiteral("RADIO"), 102, host20);
    ASSERT_TRUE(host10 && host20 && first && second && elsewhere);
    // Run after the serial units are added and before the checks that compare units of one host;
    // it is repeated below once another serial unit has joined.
    Units->LinkVirtualUnits(false);

    QString message;
    EXPECT_FALSE(Units->CheckUnitAddressWithParent(second, 1, QStringLiteral("100"), message));
    EXPECT_EQ(message, QStringLiteral("Unit address 100 may not be used because this address is used by serial "
                                      "unit '") +
                           first->GetUnitName() + QLatin1Char('\''));
    EXPECT_TRUE(Units->CheckUnitAddressWithParent(elsewhere, 1, QStringLiteral("100"), message)) << "another host";
    // The unit sits under host20, where 100 is free, but the host passed in decides: under host10
    // the address belongs to `first`.
    EXPECT_FALSE(Units->CheckUnitAddress(elsewhere, host10, 1, QStringLiteral("100"), message)) << "the given host";
    EXPECT_FALSE(Units->CheckUnitAddressWithParent(second, 1, QStringLiteral("95"), message));
    EXPECT_EQ(message, QStringLiteral("The unit address for this unit type must be within the range 96 and 127"));

    // Moving a serial unit to another host.
    EXPECT_FALSE(Units->ChangeHostUnit(second, first, message)) << "a serial unit is no host";
    EXPECT_TRUE(Units->ChangeHostUnit(elsewhere, host10, message)) << "102 is free there";
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_EQ(elsewhere->GetParentUnitID(), host10->GetUnitID());
    // The secondary address of a serial unit follows its host, here 10 in place of 20. The new
    // parent must also reach the table row, not just the object.
    EXPECT_EQ(elsewhere->GetSecondaryAddress(), 10);
    EXPECT_EQ(RowOf(elsewhere).PARENT_UNIT_ID, host10->GetUnitID());
    // 101 is free under host20 but held by `second` under host10, so this unit can be added here
    // and cannot be moved there.
    TUnit* third = Add(QStringLiteral("RADIO"), 101, host20);
    ASSERT_NE(third, nullptr);
    Units->LinkVirtualUnits(false);
    EXPECT_FALSE(Units->ChangeHostUnit(third, host10, message));
    // A refused move leaves the unit with its old host; the message puts a heading before the
    // reason given by the address check.
    EXPECT_EQ(third->GetParentUnitID(), host20->GetUnitID());
    EXPECT_TRUE(message.startsWith(QStringLiteral("Can not change serial units host unit") + CRLF +
                                   QStringLiteral("Unit address 101 may not be used")));
}

TEST_F(UnitAddressAllocation, GatewayRemotesMustTakeTheOutputChannels)
{
    TUnit* gate = Add(QStringLiteral("GATE"), 50);
    ASSERT_NE(gate, nullptr);
    // The limit is stored under the "#" form of the address. It concerns 61, so it matters only to
    // a block that reaches that far.
    MapsOf(gate)->RemoteChannelLimits[QStringLiteral("#61")] = 4;
    TUnit* radio = Add(QStringLiteral("RADIO"), 10);
    ASSERT_NE(radio, nullptr);
    QString message;
    EXPECT_TRUE(Units->CheckUnitAddress(radio, nullptr, 1, QStringLiteral("60"), message));
    // A count of 2 from 60 covers 60 and 61, and the limit of 4 at 61 refuses it; the single
    // address 60 above never touched 61. With the limit at 8 the same block passes below.
    EXPECT_FALSE(Units->CheckUnitAddress(radio, nullptr, 2, QStringLiteral("60"), message));
    EXPECT_EQ(message, QStringLiteral("The address: 61 is used in mappings at the unit: ") + gate->GetUnitName() +
                           CRLF +
                           QStringLiteral("but these mappings require more Output Channels than are supported by "
                                          "the unit type you are adding.") +
                           CRLF + QStringLiteral("Either try a different address or delete the mappings from unit: ") +
                           gate->GetUnitName());
    MapsOf(gate)->RemoteChannelLimits[QStringLiteral("#61")] = 8;
    EXPECT_TRUE(Units->CheckUnitAddress(radio, nullptr, 2, QStringLiteral("60"), message));
}

// ---- Renumbering ----------------------------------------------------------------------------------------

TEST_F(UnitAddressAllocation, RenumberingAGatewayRenamesItsHashReferences)
{
    TUnit* gate = Add(QStringLiteral("GATE"), 20);
    TUnit* radio = Add(QStringLiteral("RADIO"), 30);
    ASSERT_TRUE(gate && radio);
    MappingsDB()->WriteRecord(
        MappingTo(QStringLiteral("99M1"), radio->GetUnitID(), QStringLiteral("#20"), QStringLiteral("#20")));
    // The row that must survive: "#30" belongs to another unit, and "#200" begins with "#20", so a
    // renaming by prefix instead of by whole address would spoil it.
    MappingsDB()->WriteRecord(
        MappingTo(QStringLiteral("99M2"), radio->GetUnitID(), QStringLiteral("#30"), QStringLiteral("#200")));
    // Two of the three address fields name 20 and must change. The third names 21, which the
    // gateway does not hold, and must stay.
    Rmts240cDB()->WriteRecord({0, QStringLiteral("99R1"), QStringLiteral("#20"), QStringLiteral("#21"),
                               QStringLiteral("#20"), QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1"),
                               QStringLiteral("-1"), true, false, false});

    gate->SetAddress(22, false);
    EXPECT_EQ(gate->GetAddressText(), QStringLiteral("22"));
    EXPECT_EQ(RowOf(gate).ADDRESS, QStringLiteral("22"));
    EXPECT_EQ(AddressRowsOf(gate->GetUnitID()), QStringList({"22"}));
    EXPECT_EQ(MappingRow(0).TOADDR, QStringLiteral("#22"));
    EXPECT_EQ(MappingRow(0).SANDF1, QStringLiteral("#22"));
    EXPECT_EQ(MappingRow(1).TOADDR, QStringLiteral("#30")) << "other addresses stay";
    EXPECT_EQ(MappingRow(1).SANDF1, QStringLiteral("#200"));
    EXPECT_EQ(RemoteRow(0).LOCALADDR, QStringLiteral("#22"));
    EXPECT_EQ(RemoteRow(0).REMOTEADDR, QStringLiteral("#22"));
    EXPECT_EQ(RemoteRow(0).T240CADDR, QStringLiteral("#21"));
    // One reload for the whole renumbering, although fields in two tables were renamed.
    EXPECT_EQ(Reloads, 1);
    EXPECT_EQ(Units->FindByAddress(22), gate) << "lookups see the new address";

    // Renumbering to the lowest address changes nothing.
    gate->GetAddresses()->SetBaseAddress(22);
    EXPECT_EQ(Reloads, 1);

    // The addresses a gateway lends from the third on: their references move
    // to the first address above the gateway's first that no unit owns.
    gate->GetAddresses()->AddAddress(23);
    gate->GetAddresses()->AddAddress(100);
    MappingsDB()->WriteRecord(
        MappingTo(QStringLiteral("99M3"), radio->GetUnitID(), QStringLiteral("#100"), QStringLiteral("-1")));
    // The gateway holds 22, 23 and 100, and they become 24, 25 and 26. The references to the third
    // address do not follow it to 26: they go to the first unowned address above 24, and since 25
    // and 26 are now the gateway's own, that is 27.
    gate->GetAddresses()->SetBaseAddress(24);
    EXPECT_EQ(AddressesOf(gate), QStringList({"24", "25", "26"}));
    EXPECT_EQ(MappingRow(2).TOADDR, QStringLiteral("#27"));
    EXPECT_EQ(MappingRow(0).TOADDR, QStringLiteral("#24"));
}

// Whether references are renamed depends on the unit being renumbered, not on the unit that owns
// the mapping row: the row here belongs to `plain`, yet only the reference to `feeding` changes.
TEST_F(UnitAddressAllocation, OtherUnitsRenameReferencesOnlyWithMappingsToAGateway)
{
    TUnit* plain = Add(QStringLiteral("RADIO"), 30);
    TUnit* feeding = Add(QStringLiteral("RADIO"), 40);
    ASSERT_TRUE(plain && feeding);
    MapsOf(feeding)->GatewayDestination = true;
    MappingsDB()->WriteRecord(
        MappingTo(QStringLiteral("99M1"), plain->GetUnitID(), QStringLiteral("#30"), QStringLiteral("#40")));
    plain->SetAddress(31, false);
    feeding->SetAddress(41, false);
    EXPECT_EQ(MappingRow(0).TOADDR, QStringLiteral("#30"));
    EXPECT_EQ(MappingRow(0).SANDF1, QStringLiteral("#41"));
    // The reload comes from `feeding` alone; renumbering `plain` touched no mapping, though its
    // address row was still updated.
    EXPECT_EQ(Reloads, 1);
    EXPECT_EQ(AddressRowsOf(plain->GetUnitID()), QStringList({"31"}));
}

// Covers two failures: an address refused before anything changes, and a renaming that runs out of
// addresses after part of the unit has been renumbered.
TEST_F(UnitAddressAllocation, RefusedRenumberingAndFailedRenameKeepTheOldAddress)
{
    TUnit* host = Add(QStringLiteral("RADIO"), 10);
    TUnit* first = Add(QStringLiteral("RADIO"), 100, host);
    TUnit* second = Add(QStringLiteral("RADIO"), 101, host);
    ASSERT_TRUE(host && first && second);
    Units->LinkVirtualUnits(false);
    try {
        second->SetAddress(100, false);
        ADD_FAILURE() << "no exception";
    } catch (const EAddressError& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Unit address 100 may not be used")));
    }
    EXPECT_EQ(second->GetAddressText(), QStringLiteral("101"));
    EXPECT_EQ(AddressRowsOf(second->GetUnitID()), QStringList({"101"}));

    // A gateway whose lent address finds no free address below 96.
    TUnit* gate = Add(QStringLiteral("GATE"), 60);
    ASSERT_NE(gate, nullptr);
    // Closes 61 to 95, so that above the gateway's new addresses nothing below 96 is free for the
    // references it has to move.
    for (int address = 61; address <= 95; ++address)
        host->GetAddresses()->AddAddress(address);
    gate->GetAddresses()->AddAddress(110);
    gate->GetAddresses()->AddAddress(111);
    try {
        // 60 becomes 58 and 110 becomes 59. The third address would become 60, but its references
        // need an unowned address above that, and 61 to 95 are taken, so the exception comes here.
        gate->GetAddresses()->SetBaseAddress(58);
        ADD_FAILURE() << "no exception";
    } catch (const EOutOfAddresses& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("There are no free virtual addresses that are suitable for this "
                                                  "unit. Try changing the unit address to a lower value."));
    }
    // The renumbering is not undone as a whole: the first two addresses keep their new values in
    // memory and in the table, and the third stays at 111.
    EXPECT_EQ(AddressesOf(gate), QStringList({"58", "59", "111"})) << "the failing address kept its text";
    EXPECT_EQ(AddressRowsOf(gate->GetUnitID()), QStringList({"58", "59", "111"}));
}

// ---- Compile check --------------------------------------------------------------------------------------

TEST_F(UnitAddressAllocation, CompileCheckOfAddresses)
{
    // An address given outright is not moved to an even start as the automatic choice would do, so
    // the pair lands on 11 and 12 and the compile check has something to report.
    TUnit* odd = Add(QStringLiteral("PAIR"), 11);
    TUnit* missing = Add(QStringLiteral("RADIO"), 20);
    TUnit* gate = Add(QStringLiteral("GATE"), 30);
    ASSERT_TRUE(odd && missing && gate);
    EXPECT_EQ(AddressesOf(odd), QStringList({"11", "12"}));
    // Both units lose all their addresses, but only the radio unit is reported below; a gateway
    // without addresses compiles with no complaint.
    missing->GetAddresses()->DeleteAll();
    gate->GetAddresses()->DeleteAll();
    // Emptied so that the count at the end covers the compile run alone.
    Log.clear();
    Units->CompileAll();
    EXPECT_EQ(Compile, QStringList({QStringLiteral("Compiling Unit: ") + odd->GetUnitName(),
                                    QStringLiteral("* Unit ") + odd->GetUnitName() +
                                        QStringLiteral(" address does not start on an even address."),
                                    QStringLiteral("Compiling Unit: ") + missing->GetUnitName(),
                                    QStringLiteral("* Not Enough Addresses for Unit: ") + missing->GetUnitName(),
                                    QStringLiteral("Compiling Unit: ") + gate->GetUnitName()}));
    // The mappings of all three units are checked, including the two whose addresses were
    // reported; an address error does not cut a unit's compile short.
    EXPECT_EQ(Log.count(QStringLiteral("maps.CheckCompile")), 3);
}

} // namespace
