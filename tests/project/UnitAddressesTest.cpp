// The project unit's address rules: secondary addresses and offsets, the
// address word, address classes, hosts of serial units, range checks and the
// change of a unit's address.
#include "UnitTestSupport.h"
#include "foundation/core/Globals.h"

using namespace tarvix::test;

namespace {

// A unit that places its outputs at an offset.
class TOffsetUnit : public TTestUnit
{
public:
    // Without this override the offset text has no effect on the output offset: a plain unit with
    // the text "16" still reports 0.
    bool UsesOutputOffset() const override { return true; }
};

// A serial expansion module.
class TExpansionUnit : public TTestUnit
{
public:
    // This makes the last output register 7 where a plain unit reports 255.
    bool IsSerialExpansionUnit() const override { return true; }
};

using UnitAddresses = TUnitTest;

// ---- Secondary addresses ------------------------------------------------------------------

TEST_F(UnitAddresses, SecondaryAddressIsTheLowestFreeAtTheAddress)
{
    std::unique_ptr<TTestUnit> a, b, c, other, unit;
    Place(a, QStringLiteral("A"), {12}, false, QStringLiteral("0"));
    Place(b, QStringLiteral("B"), {12}, false, QStringLiteral("8"));
    Place(c, QStringLiteral("C"), {12}, false, QStringLiteral("24"));
    // Units at other addresses and offsets that are no multiple of 8 in
    // 0..248 mark nothing.
    Place(other, QStringLiteral("Other"), {13}, false, QStringLiteral("16"));
    // These three share address 12 but must block nothing: 20 is no multiple of 8, 256 lies past
    // the last offset 248, and "x" is no number.
    std::unique_ptr<TTestUnit> odd, high, text;
    Place(odd, QStringLiteral("Odd"), {12}, false, QStringLiteral("20"));
    Place(high, QStringLiteral("High"), {12}, false, QStringLiteral("256"));
    Place(text, QStringLiteral("Text"), {12}, false, QStringLiteral("x"));
    // The new unit starts at offset 8, which B already holds, so its assignment really has to move
    // it.
    Place(unit, QStringLiteral("New"), {12}, false, QStringLiteral("8"));

    // Offsets 0, 8 and 24 block the secondary addresses 0, 1 and 3. The lowest one left is 2, and
    // its offset is 2 * 8 = 16.
    EXPECT_EQ(unit->FindFreeSecondaryAddress(12), 2);
    EXPECT_EQ(unit->FindFreeSecondaryOffset(12), 16);
    // The assignment stores the offset, not the secondary address, and with false it tells the
    // user about the new value.
    unit->AssignSecondaryAddress(12, false);
    EXPECT_EQ(unit->GetOutputOffsetText(), QStringLiteral("16"));
    EXPECT_EQ(unit->GetSecondaryAddress(), 2);
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_EQ(TestPrompt().Records()[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(TestPrompt().Records()[0].Text, QStringLiteral("Unit Secondary Address has been set to 2."));
}

TEST_F(UnitAddresses, NoFreeSecondaryAddress)
{
    // Offsets 0, 8, ... 248 occupy the secondary addresses 0 to 31, leaving nothing to assign at
    // address 12.
    std::vector<std::unique_ptr<TTestUnit>> holders(32);
    for (int i = 0; i < 32; ++i)
        Place(holders[i], QStringLiteral("U") + QString::number(i), {12}, false, QString::number(i * 8));
    std::unique_ptr<TTestUnit> unit;
    Place(unit, QStringLiteral("New"), {12}, false, QStringLiteral("0"));
    // Its own offset does not count: 0 is held by U0 all the same.
    EXPECT_EQ(unit->FindFreeSecondaryAddress(12), -1);
    try {
        // The search reports a full address as -1, while the assignment raises. ADD_FAILURE
        // catches the case where the call returns normally.
        unit->AssignSecondaryAddress(12, true);
        ADD_FAILURE() << "no exception";
    } catch (const EOutputOffsetError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("There are no free Secondary Addresses for unit address 12. Try using "
                                              "a different base unit address."));
    }
    // The failed assignment must leave the old offset in place.
    EXPECT_EQ(unit->GetOutputOffsetText(), QStringLiteral("0"));
}

TEST_F(UnitAddresses, SerialUnitsTakeTheHostsAddress)
{
    std::unique_ptr<TTestUnit> host, serial, clash;
    Place(host, QStringLiteral("Host"), {10}, true);
    Place(serial, QStringLiteral("Serial"), {100}, false);
    // The parent is stored by ID and looked up from it, so GetParentUnit and GetParentAddress
    // follow this one setting.
    serial->SetParentUnitID(host->GetUnitID());
    EXPECT_EQ(serial->GetParentUnit(), host.get());
    EXPECT_EQ(serial->GetParentAddress(), 10);
    serial->AssignSecondaryAddress(100, true);
    // A serial unit does not search for the lowest free value. Its secondary address is the host's
    // address 10, stored as offset 10 * 8 = 80.
    EXPECT_EQ(serial->GetOutputOffsetText(), QStringLiteral("80"));
    EXPECT_TRUE(TestPrompt().Records().empty());

    // Clash takes 100 with secondary address 10, the one pair Serial can have under this host. The
    // call that succeeded above must now raise, since there is no other value to fall back on.
    Place(clash, QStringLiteral("Clash"), {100}, false, QStringLiteral("80"));
    serial->SetOutputOffset(QStringLiteral("0"));
    try {
        serial->AssignSecondaryAddress(100, true);
        ADD_FAILURE() << "no exception";
    } catch (const EOutputOffsetError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("A unit with this address and secondary address allready exists in the database") +
                      CRLF + QStringLiteral("The address: 100, 10 can not be set"));
    }

    // Units of neither class get nothing.
    std::unique_ptr<TTestUnit> none;
    // A unit without an address is neither radio nor serial, so the assignment returns without
    // touching its offset.
    Place(none, QStringLiteral("None"), {}, false, QStringLiteral("40"));
    none->AssignSecondaryAddress(5, true);
    EXPECT_EQ(none->GetOutputOffsetText(), QStringLiteral("40"));
}

TEST_F(UnitAddresses, AddressWord)
{
    struct TCase
    {
        const char* Address;
        bool Outputs;
        const char* Offset;
        quint16 Word;
    };
    // The low byte is the address and the high byte the secondary address. Offset 248 at address
    // 12 gives 248 / 8 = 31, so 0x1F and 0x0C. Outputs force the high byte to 0, and so does an
    // offset that is no number.
    const TCase cases[] = {
        {"5", false, "16", 0x0205},  {"5", true, "16", 0x0005},    {"12", false, "248", 0x1F0C},
        {"100", false, "x", 0x0064}, {"100", false, "80", 0x0A64}, {"127", true, "0", 0x007F},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TTestUnit> unit;
        Place(unit, QStringLiteral("U"), {QString::fromLatin1(c.Address).toInt()}, c.Outputs,
              QString::fromLatin1(c.Offset));
        EXPECT_EQ(unit->GetAddressWord(), c.Word) << c.Address << " " << c.Offset;
    }
}

TEST_F(UnitAddresses, OffsetsAndSecondaryTexts)
{
    struct TCase
    {
        bool Outputs;
        const char* Offset;
        int Secondary;
        const char* Text;
        const char* RenamedTo;
    };
    // The division by 8 drops the remainder towards zero: 7 gives 0 and -9 gives -1. A negative
    // result is shown as "0". With outputs the number 3 is still computed, but its text is empty.
    const TCase cases[] = {
        {false, "24", 3, "3", "U_3"}, {false, "0", 0, "0", "U"},   {false, "7", 0, "0", "U"},
        {false, "x", 0, "0", "U"},    {false, "-9", -1, "0", "U"}, {true, "24", 3, "", "U"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Offset);
        std::unique_ptr<TTestUnit> unit;
        Place(unit, QStringLiteral("U"), {5}, c.Outputs, QString::fromLatin1(c.Offset));
        EXPECT_EQ(unit->GetSecondaryAddress(), c.Secondary);
        // Asking with false must have no side effect, which the unchanged name right after it
        // proves.
        EXPECT_EQ(unit->GetSecondaryAddressText(false), QString::fromLatin1(c.Text));
        EXPECT_EQ(unit->GetUnitName(), QStringLiteral("U"));
        // With true the call also appends the secondary address to the unit's name, but just when
        // there is one above 0: 24 gives "U_3", while 0, 7, "x" and -9 leave "U".
        unit->GetSecondaryAddressText(true);
        EXPECT_EQ(unit->GetUnitName(), QString::fromLatin1(c.RenamedTo));
        // Secondary addresses 0..31 exist for units without outputs, matching the offsets 0..248.
        // A unit with outputs has 0 alone.
        EXPECT_EQ(unit->GetMaxSecondaryAddress(), c.Outputs ? 0 : 31);
    }

    // At offset 16 the last register is 23, so the unit's outputs fill the eight registers 16 to
    // 23.
    TOffsetUnit offset;
    offset.SetOutputOffset(QStringLiteral("16"));
    EXPECT_EQ(offset.GetOutputOffset(), 16);
    EXPECT_EQ(offset.GetLastOutputRegister(), 23);
    // The raw offset keeps its sign, the positive one is held at 0, and for a negative offset the
    // last register is 255. Text that is no number reads as 0.
    offset.SetOutputOffset(QStringLiteral("-8"));
    EXPECT_EQ(offset.GetOutputOffset(), -8);
    EXPECT_EQ(offset.GetPositiveOutputOffset(), 0);
    EXPECT_EQ(offset.GetLastOutputRegister(), 255);
    offset.SetOutputOffset(QStringLiteral("x"));
    EXPECT_EQ(offset.GetOutputOffset(), 0);
    // This type does not use an output offset: the stored text "16" is ignored and the last
    // register stays 255.
    TTestUnit plain;
    plain.SetOutputOffset(QStringLiteral("16"));
    EXPECT_EQ(plain.GetOutputOffset(), 0);
    EXPECT_EQ(plain.GetLastOutputRegister(), 255);
    TExpansionUnit expansion;
    EXPECT_EQ(expansion.GetLastOutputRegister(), 7);
    // The reverse of the division: secondary address 5 is stored as offset text 5 * 8 = 40.
    plain.SetOffsetFromSecondaryAddress(5);
    EXPECT_EQ(plain.GetOutputOffsetText(), QStringLiteral("40"));
}

// ---- Address classes ------------------------------------------------------------------------------

TEST_F(UnitAddresses, AddressClasses)
{
    struct TCase
    {
        const char* Address;
        bool Outputs;
        bool Radio;
        bool Virtual;
        bool PlainRadio;
        bool EndpointOnly;
    };
    // The rows sit on the borders: 1..95 is radio, 96..127 is virtual, and 0, 128, -1 and text are
    // neither. Spaces around the number are accepted.
    const TCase cases[] = {
        {"1", true, true, false, true, false},    {"95", true, true, false, true, false},
        {"95", false, true, false, false, true},  {"96", true, false, true, false, false},
        {"127", false, false, true, false, true}, {"128", true, false, false, false, false},
        {"0", true, false, false, false, false},  {"-1", true, false, false, false, false},
        {"x", true, false, false, false, false},  {" 12 ", true, true, false, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Address);
        TTestUnit unit;
        unit.SetOutputs(c.Outputs);
        unit.SetAddressText(QString::fromLatin1(c.Address));
        EXPECT_EQ(unit.HasRadioAddress(), c.Radio);
        EXPECT_EQ(unit.HasVirtualAddress(), c.Virtual);
        EXPECT_EQ(unit.HasPlainRadioAddress(), c.PlainRadio);
        // Polling and sending both need a plain radio unit, that is a radio address together with
        // outputs. 95 without outputs is radio but fails here.
        EXPECT_EQ(unit.CanBePolled(), c.PlainRadio);
        EXPECT_EQ(unit.CanSendComms(), c.PlainRadio);
        // For this type the answer depends on the outputs and not on the address: even the units
        // at 128 and "x" are no mere endpoints while they have outputs.
        EXPECT_EQ(unit.IsMappingEndpointOnly(), c.EndpointOnly || !c.Outputs);
        EXPECT_EQ(unit.HasSecondaryAddress(), !c.Outputs);
    }
    // Outputs and a radio address are not enough for a unit that only receives. It is no plain
    // radio unit and serves mappings as an endpoint only.
    TReceiveOnlyTestUnit receiver;
    receiver.SetOutputs(true);
    receiver.SetAddressText(QStringLiteral("5"));
    EXPECT_FALSE(receiver.HasPlainRadioAddress());
    EXPECT_TRUE(receiver.IsMappingEndpointOnly());

    TTestUnit kinds;
    // The capabilities are reset in every pass, so the count of Num_Dot alone decides the answer.
    for (int Num_Dot : {0, 1}) {
        kinds.MutableCapabilities() = TUnitTypeCapabilities();
        kinds.MutableCapabilities().Num_Dot = Num_Dot;
        EXPECT_EQ(kinds.HasNoOutputs(), Num_Dot == 0);
    }
    // The pointers lead into the capabilities object of the unit. The reset in the loop assigns to
    // that object in place, so they stay valid.
    for (int* count : {&kinds.MutableCapabilities().Num_Aot, &kinds.MutableCapabilities().Num_Pot,
                       &kinds.MutableCapabilities().Num_Dio}) {
        // The reset has to come before the count is set, or it would wipe the value under test. It
        // also clears the count of the pass before.
        kinds.MutableCapabilities() = TUnitTypeCapabilities();
        *count = 2;
        EXPECT_FALSE(kinds.HasNoOutputs());
    }
    kinds.MutableCapabilities() = TUnitTypeCapabilities();
    // Inputs do not count: a unit with eight of each input kind and nothing else still has no
    // outputs.
    kinds.MutableCapabilities().Num_Din = 8;
    kinds.MutableCapabilities().Num_Ain = 8;
    EXPECT_TRUE(kinds.HasNoOutputs());
}

// ---- Hosts ------------------------------------------------------------------------------------------

TEST_F(UnitAddresses, HostsOfSerialUnits)
{
    std::unique_ptr<TTestUnit> host, tx, serial, routed, radioChild;
    Place(host, QStringLiteral("Host"), {10}, true);
    Place(tx, QStringLiteral("TX"), {11}, false);
    // Offset 80 means secondary address 10, the address of Host. GetHostUnit finds the host that
    // way, not through the parent ID.
    Place(serial, QStringLiteral("Serial"), {100}, false, QStringLiteral("80"));
    // Routed has the same parent ID as Serial but secondary address 0, where no unit lives. It
    // therefore has no host until a route supplies one.
    Place(routed, QStringLiteral("Routed"), {101}, false, QStringLiteral("0"));
    Place(radioChild, QStringLiteral("RadioChild"), {12}, true);
    serial->SetParentUnitID(host->GetUnitID());
    routed->SetParentUnitID(host->GetUnitID());
    radioChild->SetParentUnitID(QStringLiteral("nobody"));

    // The radio unit at the secondary address.
    EXPECT_EQ(serial->GetHostUnit(), host.get());
    // Without one, the first hop of a route that names no known unit, when
    // it is a plain radio unit.
    EXPECT_EQ(routed->GetHostUnit(), nullptr);
    MapsOf(*routed)->UnknownRouteUnit = host->GetUnitID();
    EXPECT_EQ(routed->GetHostUnit(), host.get());
    // TX has no outputs and so is no plain radio unit. A route starting there gives no host.
    MapsOf(*routed)->UnknownRouteUnit = tx->GetUnitID();
    EXPECT_EQ(routed->GetHostUnit(), nullptr);
    EXPECT_EQ(host->GetHostUnit(), nullptr);

    // The children are found by their parent ID, so Routed counts although it had no host a moment
    // ago. The call also fills the list that GetChildUnits returns, in the order the units were
    // placed.
    EXPECT_EQ(host->CollectChildUnits(), 2);
    EXPECT_EQ(host->GetChildUnits(), QList<TUnit*>({serial.get(), routed.get()}));
    EXPECT_EQ(tx->CollectChildUnits(), 0);
    // Only serial units have parents.
    EXPECT_EQ(radioChild->GetParentUnit(), nullptr);
    EXPECT_EQ(radioChild->GetParentAddress(), 0);
}

// ---- Address checks ----------------------------------------------------------------------------------

TEST_F(UnitAddresses, CheckBaseAddress)
{
    const QString range = QStringLiteral("The unit address for this unit type must be within the range ");
    const QString even = QStringLiteral("The unit address must start on an even address");
    struct TCase
    {
        const char* Name;
        // This address selects the range that Checked is tested against: 12 leads to the radio
        // range and 100 to the serial one.
        int Address; // the unit's current address
        bool Outputs;
        int Count;
        int Checked;
        QString Message; // empty: accepted
    };
    // The upper limit leaves room for the whole block: a radio pair with outputs ends at 95 - 2 +
    // 1 = 94, a serial pair at 127 - 2 + 1 = 126. The range is tested before the even rule, so 95
    // and 0 give the range message. Without outputs the radio range reaches 127, and a unit with
    // no address yet accepts 120.
    const TCase cases[] = {
        {"pair with outputs 94", 12, true, 2, 94, QString()},
        {"pair with outputs 95", 12, true, 2, 95, range + QStringLiteral("1 and 94")},
        {"pair with outputs 13", 12, true, 2, 13, even},
        {"pair with outputs 0", 12, true, 2, 0, range + QStringLiteral("1 and 94")},
        {"transmit-only 127", 12, false, 1, 127, QString()},
        {"transmit-only 128", 12, false, 1, 128, range + QStringLiteral("1 and 127")},
        {"serial 96", 100, false, 1, 96, QString()},
        {"serial 95", 100, false, 1, 95, range + QStringLiteral("96 and 127")},
        {"serial pair 126", 100, true, 2, 126, QString()},
        {"serial pair 127", 100, true, 2, 127, range + QStringLiteral("96 and 126")},
        {"no address yet", -1, true, 1, 120, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestUnit unit;
        unit.SetOutputs(c.Outputs);
        unit.SetAddressCount(c.Count);
        unit.SetAddressText(QString::number(c.Address));
        // The stale text proves that an accepted address clears the message and does not just
        // leave it alone.
        QString message = QStringLiteral("stale");
        EXPECT_EQ(unit.CheckBaseAddress(c.Checked, message), c.Message.isEmpty());
        EXPECT_EQ(message, c.Message);
        // The text form must give the same verdict as the number.
        EXPECT_EQ(unit.CheckBaseAddressText(QString::number(c.Checked), message), c.Message.isEmpty());
    }

    TTestUnit pair;
    pair.SetOutputs(true);
    pair.SetAddressCount(2);
    pair.SetAddressText(QStringLiteral("12"));
    QString message;
    // A single address of the block may be odd and reach 95.
    EXPECT_TRUE(pair.CheckAddress(95, message));
    EXPECT_TRUE(pair.CheckAddressText(QStringLiteral("13"), message));
    EXPECT_FALSE(pair.CheckAddressText(QStringLiteral("x"), message));
    EXPECT_EQ(message, QStringLiteral("Invalid unit address"));
    // Empty text counts as an invalid address, like "x", and does not mean that the address is
    // unset.
    EXPECT_FALSE(pair.CheckBaseAddressText(QString(), message));
    EXPECT_EQ(message, QStringLiteral("Invalid unit address"));
}

// ---- The address list -----------------------------------------------------------------------------------

TEST_F(UnitAddresses, AddressListQueries)
{
    std::unique_ptr<TTestUnit> pair, single, empty;
    Place(pair, QStringLiteral("Pair"), {20, 21}, true);
    Place(single, QStringLiteral("Single"), {21}, true);
    Place(empty, QStringLiteral("Empty"), {}, true);

    // The first argument is where the block would start. Two addresses from 19 are 19 and 20 and
    // miss Single at 21; from 20 they are 20 and 21 and meet it at position 1.
    EXPECT_EQ(pair->FindOverlapWith(19, single.get()), -1);
    EXPECT_EQ(pair->FindOverlapWith(20, single.get()), 1);
    // The position belongs to the caller's block. Single has one address, so the answer is 0
    // although 21 is Pair's second.
    EXPECT_EQ(single->FindOverlapWith(21, pair.get()), 0);
    EXPECT_EQ(pair->FindOverlapWith(20, nullptr), -1);
    // The span is 21 to 25, and 21 is the first address in it that Pair holds. From 22 on there is
    // none.
    EXPECT_EQ(pair->FindAddressInBlock(21, 5), 21);
    EXPECT_EQ(pair->FindAddressInBlock(22, 5), -1);
    EXPECT_TRUE(pair->HoldsAddress(21));
    EXPECT_FALSE(empty->HoldsAddress(21));
    // With no address to compare, the lowest address is the top of the range, 127.
    EXPECT_EQ(empty->GetLowestAddress(), 127);

    TUnitAddressSet set;
    set.set(21);
    EXPECT_TRUE(single->SharesAddressWith(set));
    EXPECT_FALSE(empty->SharesAddressWith(set));
    // This unit was never placed and got no addresses. The queries must cope with that and answer
    // as they do for an empty list.
    TTestUnit noList;
    EXPECT_FALSE(noList.SharesAddressWith(set));
    EXPECT_EQ(noList.GetLowestAddress(), 127);

    // More addresses than the type occupies are allocated again.
    FakeAddressesOf(*single)->Addresses = {21, 22, 23};
    // Single occupies one address but was given three, so the block is allocated anew from its
    // base 21. Pair already has the right number and is left alone.
    single->TrimAddresses();
    EXPECT_EQ(FakeAddressesOf(*single)->Addresses, QList<int>({21}));
    pair->TrimAddresses();
    EXPECT_EQ(FakeAddressesOf(*pair)->Addresses, QList<int>({20, 21}));
}

// ---- Changing the address ---------------------------------------------------------------------------------

TEST_F(UnitAddresses, ChangeAddressOfARadioUnit)
{
    std::unique_ptr<TTestUnit> unit;
    Place(unit, QStringLiteral("Radio"), {20, 21}, true);
    // The fake dialog answers for the user: PickAnswer is the confirmation and PickedAddress the
    // chosen value.
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 40;
    EXPECT_TRUE(unit->ChangeAddress(20));
    EXPECT_EQ(Dialogs.LastPickMode, 1);
    EXPECT_EQ(Dialogs.LastPickCount, 2);
    EXPECT_FALSE(Dialogs.LastPickNewUnit);
    // The whole block moves with the base, so two addresses from 40 replace 20 and 21.
    EXPECT_EQ(FakeAddressesOf(*unit)->Addresses, QList<int>({40, 41}));
    EXPECT_EQ(unit->GetAddressText(), QStringLiteral("40"));
    // Serial units use their host's address, so the list is told to update the children of the
    // moved unit.
    EXPECT_EQ(List.Calls, QStringList(QStringLiteral("UpdateChildParentAddress Radio")));
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_EQ(TestPrompt().Records()[0].Text, QStringLiteral("Changing the address WILL require the reprogramming of "
                                                             "all units that have inputs mapped to this unit."));

    // A cancelled dialog returns false and keeps the address of the change before, although
    // PickedAddress is still set.
    Dialogs.PickAnswer = false;
    EXPECT_FALSE(unit->ChangeAddress(40));
    EXPECT_EQ(unit->GetAddressText(), QStringLiteral("40"));
}

TEST_F(UnitAddresses, ChangeAddressOfTransmitOnlyAndSerialUnits)
{
    std::unique_ptr<TTestUnit> tx, neighbour, host, serial;
    Place(tx, QStringLiteral("TX"), {20}, false, QStringLiteral("0"));
    Place(neighbour, QStringLiteral("Neighbour"), {30}, false, QStringLiteral("0"));
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 30;
    // Neighbour already holds secondary address 0 at 30, so TX moves there with 1. The word below
    // joins both: 1 in the high byte and 30 = 0x1E in the low byte.
    EXPECT_TRUE(tx->ChangeAddress(20));
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Unit Secondary Address has been set to 1.")));
    EXPECT_EQ(tx->GetAddressWord(), 0x011E);

    // Mappings to a gateway keep a transmit-only unit where it is.
    MapsOf(*tx)->GatewayDestination = true;
    // The earlier prompts are dropped so that the refusal has to be the single record.
    TestPrompt().Clear();
    Dialogs.PickedAddress = 50;
    EXPECT_FALSE(tx->ChangeAddress(30));
    EXPECT_EQ(tx->GetAddressText(), QStringLiteral("30"));
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_EQ(TestPrompt().Records()[0].Text, QStringLiteral("Cannot change the address of this module when it has "
                                                             "mappings to a gateway module. Remove those mappings "
                                                             "first."));

    // A serial unit keeps its host's address as secondary address.
    Place(host, QStringLiteral("Host"), {7}, true);
    // Serial has outputs here, and still its secondary address follows the host when it is moved.
    Place(serial, QStringLiteral("Serial"), {100}, true, QStringLiteral("0"));
    serial->SetParentUnitID(host->GetUnitID());
    Dialogs.PickedAddress = 110;
    EXPECT_TRUE(serial->ChangeAddress(100));
    // The dialog is opened in mode 2 for a serial unit, where the radio unit of the test before
    // got mode 1.
    EXPECT_EQ(Dialogs.LastPickMode, 2);
    EXPECT_EQ(serial->GetAddressText(), QStringLiteral("110"));
    // The host's address 7 becomes offset 7 * 8 = 56.
    EXPECT_EQ(serial->GetOutputOffsetText(), QStringLiteral("56"));
}

} // namespace
