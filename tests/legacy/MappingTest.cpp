// Legacy mappings: I/O names, repeaters, the driver's encoding and decoding,
// destinations and their outputs in use, list and report rows.
#include "LegacyTestSupport.h"

#include "legacy/mappings/RouteHelpers.h"

namespace {

using namespace tarvix::test;

// Fixture for mappings held by Source. NewMapping supplies the subject, and ProgrammedCall turns
// it into the text the driver would receive, so a test can compare the whole encoding with one
// string.
class MappingTest : public TLegacyUnitsTest
{
protected:
    // The index passed is the current count, so each new mapping goes to the end of Source's list.
    // The row and report tests rely on this: their expected rows follow the order of creation.
    TMap* NewMapping() { return MapsOfUnit(Source).AddNewMapping(MapsOfUnit(Source).Count(), Source->GetUnitID()); }
    // The ProgramAMapping call the mapping makes; empty when it made none.
    QString ProgrammedCall(TMap* mapping, bool expectSuccess = true)
    {
        // A new driver for each call keeps the record to this one mapping, which is why taking the
        // first matching call below is enough.
        TFakeLegacyDriver driver;
        EXPECT_EQ(mapping->ProgramMapping(&driver), expectSuccess);
        const QStringList calls = driver.CallsStartingWith(QStringLiteral("ProgramAMapping"));
        // Cuts off "ProgramAMapping" (15 characters) and the blank after it. What is left reads:
        // kind, source code, source number, output field, destination address, invert as 0 or 1,
        // and the five repeaters joined by commas.
        return calls.isEmpty() ? QString() : calls.first().mid(16);
    }
};

// Pins what ParseIOName gives for known, unknown and malformed names, then the way back through
// BuildIOName and SetSourceIO. An unknown keyword is no name error: "din1" loses its type but
// keeps number 1.
TEST_F(MappingTest, IONamesParseIntoTypeAndNumber)
{
    TMap* mapping = NewMapping();
    const struct
    {
        const char* Name;
        TMappingIOType Type;
        int Number;
        // Expected for a character that is neither letter, digit nor blank. The slash in "I/O Reg
        // 5" ends the parse before the 5 is reached, so the number is -1 as well.
        bool NameError;
    } cases[] = {
        {"DIN12", TMappingIOType::DIN, 12, false},
        {"DIN 1", TMappingIOType::NONE, 1, false}, // the blank stays in the keyword
        {"I/O Reg 5", TMappingIOType::NONE, -1, true},
        {"NONE", TMappingIOType::NONE, -1, false},
        {"LOWVOLTS1", TMappingIOType::LOWVOLTS, 1, false},
        {"MAINS1", TMappingIOType::MAINS, 1, false},
        {"PINCOUNTHI3", TMappingIOType::PINCOUNTHI, 3, false},
        {"din1", TMappingIOType::NONE, 1, false},
        {"", TMappingIOType::NONE, -1, false},
        {"#4", TMappingIOType::NONE, -1, true},
        {"DOT99999999999", TMappingIOType::DOT, -1, false}, // a number too long for 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The error is read back from the mapping, not returned by the parse, so each name gets a
        // mapping of its own and cannot inherit the error of the name before it.
        TMap* fresh = NewMapping();
        // No case expects 0, so a parse that left the number unwritten would fail. The DIN start
        // value below does the same for the cases that expect NONE.
        int number = 0;
        TMappingIOType type = TMappingIOType::DIN;
        fresh->ParseIOName(QString::fromLatin1(c.Name), number, type);
        EXPECT_EQ(type, c.Type);
        EXPECT_EQ(number, c.Number);
        EXPECT_EQ(fresh->HasNameError(), c.NameError);
    }
    EXPECT_EQ(TMapping::BuildIOName(TMappingIOType::NONE, 4), "NONE");
    // A register has no keyword in its name: the number alone is the name.
    EXPECT_EQ(TMapping::BuildIOName(TMappingIOType::Register, 4), "4");
    EXPECT_EQ(TMapping::BuildIOName(TMappingIOType::DIN, 3), "DIN3");
    // A value outside the known types gives the plain "NONE", without the number 3 that was passed
    // along.
    EXPECT_EQ(TMapping::BuildIOName(static_cast<TMappingIOType>(77), 3), "NONE");
    mapping->SetSourceIO(TMappingIOType::PINRATE, 2, true);
    EXPECT_EQ(mapping->GetSourceIOName(), "PINRATE2");
    EXPECT_EQ(mapping->GetSourceIOType(), TMappingIOType::PINRATE);
    EXPECT_EQ(mapping->GetSourceIONumber(), 2);
    EXPECT_TRUE(mapping->GetInvert());
    // A gateway register as the source: its number is the register.
    mapping->SetSourceIO(TMappingIOType::Register, 240, false);
    EXPECT_EQ(mapping->GetSourceIOName(), "240");
    EXPECT_EQ(mapping->GetSourceIOType(), TMappingIOType::Register);
    EXPECT_EQ(mapping->GetSourceIONumber(), 240);
}

// Runs ParseIOName and a simple reference side by side over awkward names and demands the same
// number, type and error from both. A change to the parser's speed or storage must leave all three
// alone.
TEST_F(MappingTest, IONamesParseAsGatheringTextsDid)
{
    // The earlier way: keyword and digits gathered into texts.
    const auto reference = [](const QString& name, int& number, TMappingIOType& type, bool& nameError) {
        // Letters and digits are gathered separately wherever they stand, so "D1N2" gives the
        // keyword "DN" and the digits "12", and "1DIN" reads the same as "DIN1".
        QString keyword;
        QString digits;
        for (const QChar c : name) {
            // The blank counts as a keyword character, so "DIN1 " looks up "DIN " with its
            // trailing blank. Only the plain Latin letters qualify; the accented letter in one of
            // the names below ends the scan.
            if (c == QLatin1Char(' ') || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                (c >= QLatin1Char('a') && c <= QLatin1Char('z'))) {
                keyword += c;
            } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
                digits += c;
            } else {
                // A foreign character drops the keyword but not the digits gathered before it.
                // "DIN-1" stops at the hyphen: empty keyword, no digits, so the number becomes -1.
                keyword.clear();
                nameError = true;
                break;
            }
        }
        type = KeywordToMappingIOType(keyword);
        qint32 value = -1;
        // No digits, or digits that do not convert to a 32-bit value, both give -1. 2147483647 is
        // the largest that fits, which is why the list below holds it and its successor.
        number = !digits.isEmpty() && TryTextToInt(digits, value) ? value : -1;
    };
    // The names probe borders: digits before or between letters, leading zeros, the 32-bit limit,
    // blanks at either end or inside, lower case, and letters and digits from outside ASCII.
    QStringList names{
        QStringLiteral("DIN1"),
        QStringLiteral("D1N2"),
        QStringLiteral("1DIN"),
        QStringLiteral("DIN0007"),
        QStringLiteral("DIN000000000007"),
        QStringLiteral("DOT2147483647"),
        QStringLiteral("DOT2147483648"),
        QStringLiteral("DOT999999999"),
        QStringLiteral("DOT1234567890"),
        QStringLiteral("PINCOUNT HI3"),
        QStringLiteral(" DIN1"),
        QStringLiteral("DIN1 "),
        QStringLiteral("SETPOINTOFF12"),
        QStringLiteral("DIOOUTPUT4"),
        QStringLiteral("Register"),
        QStringLiteral("D\u00cfN1"),
        QStringLiteral("DIN\u0661"),
        QStringLiteral("DIN-1"),
        QStringLiteral("DIN_1"),
        QStringLiteral("0"),
        QStringLiteral("00"),
        QStringLiteral("NONE7"),
        QStringLiteral("A"),
        QString(),
        QStringLiteral("LOWVOLTSOFF"),
        QStringLiteral("lowvolts1"),
        QStringLiteral("DIN\t1"),
    };
    names.append(QStringLiteral("DIN").repeated(20) + QStringLiteral("1")); // beyond the stack's room
    // Forty ones overflow and must give -1, whereas the thirty zeros before 42 in the next name
    // must still give 42. The count of digits alone therefore cannot decide whether a number is
    // too long.
    names.append(QStringLiteral("DOT") + QStringLiteral("1").repeated(40));
    names.append(QStringLiteral("SETPOINT ") + QStringLiteral("0").repeated(30) + QStringLiteral("42"));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        TMap* fresh = NewMapping();
        // Both sides start from the same values, 5 and DIN, so a parse that fails to write a
        // result differs from the reference, which writes number and type every time.
        int number = 5;
        TMappingIOType type = TMappingIOType::DIN;
        fresh->ParseIOName(name, number, type);
        int expectedNumber = 5;
        TMappingIOType expectedType = TMappingIOType::DIN;
        // The reference sets this to true on an error and never resets it, so it has to start at
        // false for each name.
        bool expectedError = false;
        reference(name, expectedNumber, expectedType, expectedError);
        EXPECT_EQ(number, expectedNumber);
        EXPECT_EQ(type, expectedType);
        EXPECT_EQ(fresh->HasNameError(), expectedError);
    }
}

// Covers the mapping's five repeater positions and the free helpers that build, reverse and pad a
// path. "-1" marks an empty position throughout.
TEST_F(MappingTest, RepeaterPaths)
{
    TMap* mapping = NewMapping();
    const QStringList a = {QStringLiteral("R1"), QStringLiteral("-1"), QStringLiteral("R2"), QStringLiteral("-1"),
                           QStringLiteral("R3")};
    // Positions count from 1 to 5 while the list counts from 0, hence the shift by one here and in
    // the loops below.
    for (int i = 0; i < 5; ++i)
        mapping->SetRepeater(i + 1, a.at(i));
    // Closes gaps by moving later repeaters forward in their order: R1, -1, R2, -1, R3 becomes R1,
    // R2, R3 and two empty positions.
    mapping->CompactRepeaters();
    const auto repeaters = [mapping] {
        QStringList texts;
        for (int i = 1; i <= 5; ++i)
            texts.append(mapping->GetRepeater(i));
        return texts;
    };
    EXPECT_EQ(repeaters(), QStringList({"R1", "R2", "R3", "-1", "-1"}));
    // Positions just outside 1 to 5 read as empty instead of failing, so a caller cannot tell them
    // from an unused position.
    EXPECT_EQ(mapping->GetRepeater(0), "-1");
    EXPECT_EQ(mapping->GetRepeater(6), "-1");

    // Only the first of two equal neighbours goes: the scan goes on after it.
    const QString relay = Relay->GetUnitID(), target = Target->GetUnitID();
    const QStringList b = {relay, relay, target, QStringLiteral("-1"), QStringLiteral("-1")};
    for (int i = 0; i < 5; ++i)
        mapping->SetRepeater(i + 1, b.at(i));
    // The positions hold unit IDs, yet the address text "9" finds the relay. Taking out position 1
    // moves the second relay there, the scan continues at position 2, and so one relay stays.
    mapping->RemoveRepeaterRef(QStringLiteral("9"));
    EXPECT_EQ(repeaters(), QStringList({relay, target, "-1", "-1", "-1"}));
    mapping->RemoveRepeaterUnit(Target);
    EXPECT_EQ(repeaters(), QStringList({relay, "-1", "-1", "-1", "-1"}));
    // The path leaves out empty positions, unlike reading the five positions one by one.
    EXPECT_EQ(mapping->GetRepeaterPath(), QStringList({relay}));

    // "NONE" ends the path: "C" is dropped although it is a filled reference, because it comes
    // after the gap.
    EXPECT_EQ(BuildRepeaterPath("A", "B", "NONE", "C", "-1"), QStringList({"A", "B"}));
    QString r1 = "A", r2 = "B", r3 = "-1", r4 = "0";
    // Reverses the fields and packs the filled ones to the front. "0" counts as empty here and
    // comes back as "-1", so A, B, -1, 0 turns into B, A, -1, -1.
    NormaliseRepeaterFields(r1, r2, r3, r4);
    EXPECT_EQ(QStringList({r1, r2, r3, r4}), QStringList({"B", "A", "-1", "-1"}));
    // With all four fields filled there is nothing to pack, which leaves the plain reversal.
    r1 = "A", r2 = "B", r3 = "C", r4 = "D";
    NormaliseRepeaterFields(r1, r2, r3, r4);
    EXPECT_EQ(QStringList({r1, r2, r3, r4}), QStringList({"D", "C", "B", "A"}));
    QStringList padded;
    PadStringArray({"X"}, 3, padded);
    EXPECT_EQ(padded, QStringList({"X", "-1", "-1"}));
    // One side is a unit ID and the other an address reference; they match because Target was
    // added at address 6.
    EXPECT_TRUE(SameUnitRef(Target->GetUnitID(), QStringLiteral("#6")));
    EXPECT_FALSE(SameUnitRef(Target->GetUnitID(), QStringLiteral("#7")));
}

// Checks the encoding of each kind of mapping through the text of the driver call, and then the
// mappings that must be refused before the driver is asked.
TEST_F(MappingTest, TheDriverGetsKindSourceAndDestinationOutput)
{
    TMap* io = NewMapping();
    io->AssignValues(TMappingKind::IO, Source->GetUnitID(), QStringLiteral("DIN1"),
                     {Relay->GetUnitID(), QStringLiteral("#12")}, {}, Target->GetUnitID(), QStringLiteral("DOT2"), true,
                     false);
    // Kind 3, source DIN (1) number 1, output 1 (DOT2 counted from 0) at the
    // target's address 6, inverted, through 9 and 12.
    EXPECT_EQ(ProgrammedCall(io), "3 1 1 1 6 1 9,12,-1,-1,-1");

    // Numbered references need no unit in the project: nothing sits at address 7. PINCOUNTHI2
    // becomes code 16 and number 2, and "#4" becomes output field 3, since the driver counts
    // outputs from 0.
    TMap* numbered = NewMapping();
    numbered->AssignValues(TMappingKind::IO, {}, QStringLiteral("PINCOUNTHI2"), {}, {}, QStringLiteral("#7"),
                           QStringLiteral("#4"), false, false);
    EXPECT_EQ(ProgrammedCall(numbered), "3 16 2 3 7 0 -1,-1,-1,-1,-1");

    // A start-up poll of a unit by ID: source code 0, number -1, output -1.
    TMap* startup = NewMapping();
    startup->AssignValues(TMappingKind::Startup, {}, QStringLiteral("None"), {}, {}, Target->GetUnitID(),
                          QStringLiteral("None"), false, false);
    EXPECT_EQ(ProgrammedCall(startup), "2 0 -1 -1 6 0 -1,-1,-1,-1,-1");
    TMap* startupByAddress = NewMapping();
    // Addressing the polled unit by number changes the source code from 0 to 1; the source number
    // and the output field remain -1.
    startupByAddress->AssignValues(TMappingKind::Startup, {}, QStringLiteral("None"), {}, {}, QStringLiteral("#8"),
                                   QStringLiteral("None"), false, false);
    EXPECT_EQ(ProgrammedCall(startupByAddress), "2 1 -1 -1 8 0 -1,-1,-1,-1,-1");

    // A CommsFail mapping switches an output of the source unit itself; an
    // output its second address serves counts from 8.
    Source->SecondAddressFrom = 3;
    TMap* commsFail = NewMapping();
    commsFail->AssignValues(TMappingKind::CommsFail, {}, QStringLiteral("None"), {}, {}, Target->GetUnitID(),
                            QStringLiteral("DOT3"), false, false);
    EXPECT_EQ(ProgrammedCall(commsFail), "1 1 0 8 6 0 -1,-1,-1,-1,-1");
    commsFail->SetDestinationIO(QStringLiteral("DOT1"));
    EXPECT_EQ(ProgrammedCall(commsFail), "1 1 0 0 6 0 -1,-1,-1,-1,-1");
    commsFail->SetDestinationUnit(QStringLiteral("0"));
    // The output has to be set again because a new destination unit drops it. The destination "0"
    // is passed on as address 0, with the output still resolved on Source.
    commsFail->SetDestinationIO(QStringLiteral("DOT1"));
    EXPECT_EQ(ProgrammedCall(commsFail), "1 1 0 0 0 0 -1,-1,-1,-1,-1");

    // Mappings that cannot be encoded call nothing and say so.
    TestPrompt().Clear();
    // An output name is no valid source for an IO mapping, so encoding fails and the driver
    // records no ProgramAMapping call. The message still carries the driver's own error text.
    TMap* fromOutput = NewMapping();
    fromOutput->AssignValues(TMappingKind::IO, {}, QStringLiteral("DOT1"), {}, {}, Target->GetUnitID(),
                             QStringLiteral("DOT2"), false, false);
    EXPECT_EQ(ProgrammedCall(fromOutput, false), "");
    EXPECT_EQ(TestPrompt().Texts().last(), "Error in Programming Mapping.  7: Fake failure");
    TMap* unknownTarget = NewMapping();
    // The destination is neither a known unit nor an address reference, so there is no address to
    // encode.
    unknownTarget->AssignValues(TMappingKind::IO, {}, QStringLiteral("DIN1"), {}, {}, QStringLiteral("no-such-unit"),
                                QStringLiteral("DOT2"), false, false);
    EXPECT_EQ(ProgrammedCall(unknownTarget, false), "");
    TMap* badAddress = NewMapping();
    // Here source and destination are fine and the repeater "#x" is at fault: an address reference
    // whose number does not convert. This also raises the message about an invalid integer.
    badAddress->AssignValues(TMappingKind::IO, {}, QStringLiteral("DIN1"), {QStringLiteral("#x")}, {},
                             QStringLiteral("#7"), QStringLiteral("#1"), false, false);
    EXPECT_EQ(ProgrammedCall(badAddress, false), "");
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Invalid Integer Number Entry.")));
    // A failing driver is reported the same way.
    TFakeLegacyDriver driver;
    // The mapping is the one that encoded successfully at the start, so the refusal can come from
    // the driver alone. The entry matches the start of the call's text, whatever values follow it.
    driver.Failing = {QStringLiteral("ProgramAMapping")};
    EXPECT_FALSE(io->ProgramMapping(&driver));
}

// Takes a driver record into a mapping, encodes it back, and then turns its address references
// into unit IDs and output names.
TEST_F(MappingTest, ValuesReadFromADriverFillAMapping)
{
    TMap* mapping = NewMapping();
    TDriverMapping values;
    values.Kind = 3;
    values.SourceCode = 13;
    values.SourceNumber = 1;
    // The driver's field counts from 0, so 2 is read as "#3" and must be encoded as 2 again.
    values.OutputField = 2;
    values.Destination = QStringLiteral("#6");
    values.Invert = true;
    values.Repeaters = {QStringLiteral("#9"), QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1"),
                        QStringLiteral("-1")};
    EXPECT_TRUE(mapping->ReadMapping(values));
    EXPECT_EQ(mapping->GetKind(), TMappingKind::IO);
    EXPECT_EQ(mapping->GetSourceIOName(), "BATTVS1");
    EXPECT_EQ(mapping->GetDestinationUnitRef(), "#6");
    EXPECT_EQ(mapping->GetDestinationIOName(), "#3");
    EXPECT_EQ(mapping->GetRepeater(1), "#9");
    EXPECT_TRUE(mapping->GetInvert());
    // What was read encodes to the same values again.
    TDriverMapping again;
    // The reference "#6" loses its hash sign on the way back: the encoded destination is the bare
    // address "6".
    ASSERT_TRUE(mapping->EncodeForDriver(again));
    EXPECT_EQ(again.OutputField, 2);
    EXPECT_EQ(again.Destination, "6");
    EXPECT_EQ(again.SourceCode, 13);

    // The references become the units they stand for.
    mapping->ResolveUnitRefs();
    EXPECT_EQ(mapping->GetDestinationUnitRef(), Target->GetUnitID());
    EXPECT_EQ(mapping->GetDestinationIOName(), "DOT3");
    EXPECT_EQ(mapping->GetRepeater(1), Relay->GetUnitID());

    values.Kind = 1;
    values.SourceCode = 99;
    TMap* commsFail = NewMapping();
    commsFail->ReadMapping(values);
    EXPECT_EQ(commsFail->GetKind(), TMappingKind::CommsFail);
    EXPECT_EQ(commsFail->GetSourceIOName(), "None"); // not set for CommsFail
    // An unknown kind is taken as IO. The source code is still 99 from above, and because an IO
    // mapping does decode its source, the unknown code gives "NONE" instead of the untouched
    // "None".
    values.Kind = 7;
    TMap* other = NewMapping();
    other->ReadMapping(values);
    EXPECT_EQ(other->GetKind(), TMappingKind::IO);
    EXPECT_EQ(other->GetSourceIOName(), "NONE");
}

// Follows the usage count of an output as the mapping is created, changed and deleted. Each change
// must release the old output before or as it claims the new one, or an output would stay marked
// as in use.
TEST_F(MappingTest, DestinationOutputsAreCountedInUse)
{
    TMap* mapping = NewMapping();
    mapping->AssignValues(TMappingKind::IO, {}, QStringLiteral("DIN1"), {}, {}, Target->GetUnitID(),
                          QStringLiteral("DOT2"), false, false);
    EXPECT_EQ(Target->GetOutputInUseCount(QStringLiteral("DOT2")), 1);
    // The same use must show in the description of the output's register in the I/O list, besides
    // the count asked from the unit.
    EXPECT_EQ(IOOf(Target).DescribeRegisterOfIOName(QStringLiteral("DOT2")).UsageCount, 1);
    mapping->SetDestinationIO(QStringLiteral("DOT3"));
    EXPECT_EQ(Target->GetOutputInUseCount(QStringLiteral("DOT2")), 0);
    EXPECT_EQ(Target->GetOutputInUseCount(QStringLiteral("DOT3")), 1);
    // A new destination unit drops the output.
    mapping->SetDestinationUnit(Relay->GetUnitID());
    EXPECT_EQ(Target->GetOutputInUseCount(QStringLiteral("DOT3")), 0);
    EXPECT_EQ(mapping->GetDestinationIOName(), "None");
    // "#" numbers are not counted; CommsFail outputs belong to the source.
    mapping->SetDestinationIO(QStringLiteral("#2"));
    EXPECT_FALSE(mapping->IsOutputRegistered());
    TMap* commsFail = NewMapping();
    commsFail->AssignValues(TMappingKind::CommsFail, {}, QStringLiteral("None"), {}, {}, Target->GetUnitID(),
                            QStringLiteral("DOT1"), false, false);
    EXPECT_EQ(Source->GetOutputInUseCount(QStringLiteral("DOT1")), 1);
    // The mapping's destination is Target, but the output object it holds is DOT1 of Source, which
    // is where the count rose.
    EXPECT_EQ(commsFail->GetDestinationOutput(), IOOf(Source).FindDigitalOutput(TIOType::DOT, 1));
    // Deleting the record also gives up the claim on the output; otherwise DOT1 would remain
    // counted after its mapping had gone.
    commsFail->DeleteRecord();
    EXPECT_EQ(Source->GetOutputInUseCount(QStringLiteral("DOT1")), 0);
}

// Compares the rows shown in the list view with those handed to the report: the view merges equal
// CommsFail mappings and shows display names, while the report gives every mapping a row with its
// plain I/O names.
TEST_F(MappingTest, ListAndReportRows)
{
    TMap* io = NewMapping();
    io->AssignValues(TMappingKind::IO, {}, QStringLiteral("SETPOINT2"), {Relay->GetUnitID(), QStringLiteral("#12")}, {},
                     Target->GetUnitID(), QStringLiteral("DOT2"), true, false);
    TMap* all = NewMapping();
    all->AssignValues(TMappingKind::CommsFail, {}, QStringLiteral("None"), {}, {}, QStringLiteral("0"),
                      QStringLiteral("DOT1"), false, false);
    TMap* twin = NewMapping();
    twin->AssignValues(TMappingKind::CommsFail, {}, QStringLiteral("None"), {}, {}, Target->GetUnitID(),
                       QStringLiteral("DOT1"), false, false);
    // Same destination unit and output as the mapping before it, which makes it the duplicate the
    // view leaves out. The one to "0" differs in its destination and keeps its own row, shown as
    // "All Units".
    TMap* twin2 = NewMapping();
    twin2->AssignValues(TMappingKind::CommsFail, {}, QStringLiteral("None"), {}, {}, Target->GetUnitID(),
                        QStringLiteral("DOT1"), false, false);
    TMap* startup = NewMapping();
    startup->AssignValues(TMappingKind::Startup, {}, QStringLiteral("None"), {}, {}, QStringLiteral("#30"),
                          QStringLiteral("None"), false, false);

    // Nine columns follow the caption. The caption is empty in these rows, which is why each
    // expected text starts with a bar.
    TLegacyListRows view(9);
    MapsOfUnit(Source).FillListView(view);
    QStringList rows;
    for (int row = 0; row < view.Count(); ++row)
        rows.append(view.RowText(row) + QLatin1Char('@') + QString::number(view.ImageIndex(row)));
    // A volts set point source shows LOWVOLTS; the second CommsFail mapping
    // to the same unit and output gets no row of its own.
    EXPECT_EQ(rows,
              QStringList({"|Y|LOWVOLTS|ALL#6|Pump 2|PLAIN#9|#12| | | @2", "|N|Comms Fail|All Units|DOT1| | | | | @0",
                           "|N|Comms Fail|ALL#6|Pump 1| | | | | @0", "|N|Start up|#30|None| | | | | @1"}));
    EXPECT_EQ(io->GetListRow(), 0);
    // -1 marks a mapping without a row, so the row number of the hidden duplicate cannot point at
    // another mapping's row.
    EXPECT_EQ(twin2->GetListRow(), -1);
    // An update rewrites the mapping's own row.
    io->SetInvert(false);
    io->UpdateListRow(view);
    EXPECT_EQ(view.RowText(0), "|N|LOWVOLTS|ALL#6|Pump 2|PLAIN#9|#12| | | ");
    EXPECT_EQ(view.Count(), 4);

    // Keeps a copy of each row in the order it arrives, so the checks can address the report by
    // mapping index.
    struct TRecorder : ILegacyMappingReport
    {
        QList<TMappingReportRow> Rows;
        void SetRowFields(const TMappingReportRow& row) override { Rows.append(row); }
    } report;
    MapsOfUnit(Source).AddToReport(report);
    // Five mappings give five rows: the duplicate CommsFail mapping, hidden in the view, is
    // reported.
    ASSERT_EQ(report.Rows.size(), 5);
    EXPECT_EQ(report.Rows[0].Type, "IO");
    // The report keeps the I/O name "DOT2", where the view shows "Pump 2". Unused repeaters also
    // differ: "None" here, a blank in the view.
    EXPECT_EQ(report.Rows[0].DestinationIO, "DOT2");
    EXPECT_EQ(report.Rows[0].Destination, "ALL#6");
    EXPECT_EQ(report.Rows[0].Repeaters[0], "PLAIN#9");
    EXPECT_EQ(report.Rows[0].Repeaters[1], "#12");
    EXPECT_EQ(report.Rows[0].Repeaters[2], "None");
    EXPECT_EQ(report.Rows[1].Type, "Comms Fail");
    EXPECT_EQ(report.Rows[1].SourceIO, "None");
    EXPECT_EQ(report.Rows[4].Type, "Start up");
    // A list without mappings still reports one row, of type "None" and with a blank destination,
    // so a report section is not left without rows.
    TMaps empty(*Relay);
    report.Rows.clear();
    empty.AddToReport(report);
    ASSERT_EQ(report.Rows.size(), 1);
    EXPECT_EQ(report.Rows[0].Type, "None");
    EXPECT_EQ(report.Rows[0].Destination, " ");
}

// Walks the check through refusal, acceptance with a hint, and acceptance without one. It depends
// on the source's other mappings and on the reset time of the output to be switched.
TEST_F(MappingTest, ACommsFailMappingNeedsAnIOMappingToItsUnit)
{
    TMap* commsFail = NewMapping();
    commsFail->AssignValues(TMappingKind::CommsFail, {}, QStringLiteral("None"), {}, {}, Target->GetUnitID(),
                            QStringLiteral("DOT1"), false, false);
    TestPrompt().Clear();
    EXPECT_FALSE(CheckCommsFailMapping(commsFail));
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList({"You must add an IO Mapping to unit ALL#6 before you can add a CommsFail Mapping."}));
    // An IO mapping to the same unit is what the check was missing; its own output, DOT2, need not
    // be the one the CommsFail mapping uses.
    TMap* io = NewMapping();
    io->AssignValues(TMappingKind::IO, {}, QStringLiteral("DIN1"), {}, {}, Target->GetUnitID(), QStringLiteral("DOT2"),
                     false, false);
    TestPrompt().Clear();
    EXPECT_TRUE(CheckCommsFailMapping(commsFail));
    // The output's reset time is disabled: the output would latch.
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList({"HINT: The Output Reset Time for DOT1 is currently disabled. \n\rGive this parameter a "
                           "value if you do NOT want the output to latch on permanently upon CommsFail"}));
    // The time is set on Source's DOT1, not Target's, because a CommsFail mapping switches an
    // output of its source. With a reset time present the hint no longer appears.
    IOOf(Source).FindDigitalOutput(TIOType::DOT, 1)->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:01:00"));
    TestPrompt().Clear();
    EXPECT_TRUE(MapsOfUnit(Source).CanEditCommsMapping(commsFail));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
    // The check accepts CommsFail mappings; given the IO mapping it answers false, although that
    // mapping leads to the same unit.
    EXPECT_FALSE(CheckCommsFailMapping(io));
}

// A gateway destination whose links of incoming mappings the test holds.
class TGatewayTestUnit : public TLegacyTestUnit
{
public:
    // Maps each mapping, by its pointer, to the text of the place its link occupies. Tests fill it
    // directly to set up a link without going through a route.
    QMap<const TMapping*, QString> Links;
    // Despite its name this takes the link out and tells whether there was one, so a second call
    // for the same mapping answers false.
    bool ContainsIncomingMapping(TMapping* mapping) override { return Links.remove(mapping) > 0; }
    QString GetIncomingMappingText(TMapping* mapping) const override { return Links.value(mapping); }
    bool FindIncomingMapping(TMapping* mapping, const QString& location, QString& destinationIO) override
    {
        // Makes the link or moves it to the location, and hands the location back as a "#"
        // reference for the mapping's destination output.
        Links[mapping] = location;
        destinationIO = QLatin1Char('#') + location;
        return true;
    }
};

// A gateway holds its own link for each incoming mapping, so changing the route or deleting the
// mapping has to update the gateway as well.
TEST_F(MappingTest, AGatewayDestinationKeepsItsLinkAsTheRouteChanges)
{
    // Units of type GATE must be made by this factory for the cast below to succeed; the fixture's
    // own registration makes plain legacy units.
    TScopedRegistration<TUnitModelClass, QString> gatewayClass(
        UnitClasses(), QStringLiteral("GATE"),
        {[](IObjectInterface*) { return std::make_unique<TGatewayTestUnit>(); }});
    auto* gateway = dynamic_cast<TGatewayTestUnit*>(Add(QStringLiteral("GATE"), 20));
    ASSERT_NE(gateway, nullptr);
    ASSERT_TRUE(gateway->IsType240C());
    TMap* mapping = NewMapping();
    mapping->AssignValues(TMappingKind::IO, {}, QStringLiteral("DIN1"), {}, {}, QStringLiteral("#20"),
                          QStringLiteral("#1"), false, false);
    // The link says 12 while the mapping's output says "#1". The two differ on purpose: the "12"
    // in the row below can come only from the gateway.
    gateway->Links[mapping] = QStringLiteral("12");
    EXPECT_TRUE(MapsOfUnit(Source).HasGatewayDestination());

    TLegacyListRows view(9);
    mapping->AddToListView(view);
    EXPECT_EQ(view.SubItem(0, 3), "12"); // the gateway names the link

    // A new route moves the link: taken out, made again at the same place.
    mapping->SetRepeater1(Relay->GetUnitID());
    EXPECT_EQ(mapping->GetRepeater(1), Relay->GetUnitID());
    EXPECT_EQ(mapping->GetDestinationUnitRef(), "#20");
    // The output changed from "#1" to "#12" because the gateway wrote it while remaking the link
    // at location 12.
    EXPECT_EQ(mapping->GetDestinationIOName(), "#12");
    EXPECT_EQ(gateway->Links.value(mapping), "12");

    // Deleting the mapping releases the link; both units must be written
    // again.
    QStringList reprogram;
    TLegacyHost host;
    // Each call adds exactly two names, with an empty text for a missing unit, so the pairs stay
    // in step in the list.
    host.AddUnitsToReprogram = [&reprogram](const TUnit* unit, const TUnit* other) {
        reprogram << (unit ? unit->GetUnitName() : QString()) << (other ? other->GetUnitName() : QString());
    };
    TScopedInstall<TLegacyHost> installed(LegacyHostSeam(), host);
    MapsOfUnit(Source).DeleteMappingByID(mapping->GetID());
    EXPECT_TRUE(gateway->Links.isEmpty());
    // One pair, the source first and the gateway second: deleting the mapping asked for both units
    // once.
    EXPECT_EQ(reprogram, QStringList({"ALL#5", gateway->GetUnitName()}));
    EXPECT_FALSE(MapsOfUnit(Source).HasGatewayDestination());
}

// What resolving a mapping's references did when it set every repeater, as
// it was written before repeaters that keep their text were left alone.
void ResolveSettingEveryRepeater(TMap& mapping)
{
    TUnits* units = TUnits::AsUnits(TheUnitList());
    TUnit* owner = mapping.GetOwnerUnit();
    // Read before anything is resolved. It is the address the mapping was aimed at, which later
    // decides whether a unit is meant at its main address or at another one it serves.
    const int remembered = units->RefToAddressNumber(mapping.GetDestinationUnitRef());
    QString destination = mapping.GetDestinationUnitRef();
    QString r1 = mapping.GetRepeater(1), r2 = mapping.GetRepeater(2), r3 = mapping.GetRepeater(3),
            r4 = mapping.GetRepeater(4), r5 = mapping.GetRepeater(5);
    // Works on local copies, which it rewrites in place; the mapping changes when they are set
    // below. The first repeater is passed separately and the others run from the fifth back to the
    // second, so reordering these arguments would swap positions.
    units->ResolveMappingUnitRefs(owner, r1, false, int(mapping.GetKind()), destination, r5, r4, r3, r2);
    mapping.SetRepeater1(r1);
    mapping.SetRepeater2(r2);
    mapping.SetRepeater3(r3);
    mapping.SetRepeater4(r4);
    mapping.SetRepeater5(r5);
    const QString& io = mapping.GetDestinationIOName();
    // Worked out before the destination is set below, since setting a new destination unit can
    // drop the output. -1 stands for an output that is no "#" reference.
    const int ioNumber = IsHashRef(io) ? HashRefToAddress(io) : -1;
    switch (mapping.GetKind()) {
    case TMappingKind::CommsFail:
        // A destination that did not resolve to a unit ID, such as "#40" with no unit there or "0"
        // for all units, is left as it is.
        if (IsUnitIDRef(destination))
            mapping.SetDestinationUnit(destination);
        if (ioNumber >= 0) {
            // The output belongs to the mapping's owner, so the owner names it. References count
            // from 1 and the unit from 0: "#1" asks for number 0 and becomes "DOT1".
            const QString text = owner->GetIONumberText(ioNumber - 1);
            if (!IsNoneRef(text))
                mapping.SetDestinationIO(text);
        }
        break;
    case TMappingKind::Startup:
        // A start-up mapping has no output to name, so the destination is all there is to resolve.
        if (IsUnitIDRef(destination))
            mapping.SetDestinationUnit(destination);
        break;
    default: {
        // The remaining kinds need a unit that exists, because its type and addresses decide how
        // the output is named. Without one, destination and output keep their references.
        TUnit* unit = IsUnitIDRef(destination) ? units->FindByID(destination) : nullptr;
        if (!unit)
            break;
        if (unit->IsType240C()) {
            // A gateway's unit ID replaces the reference when the remembered address is the
            // gateway's own. The output is left alone, as the gateway's link determines it.
            if (unit->GetAddressText() == QString::number(remembered))
                mapping.SetDestinationUnit(destination);
        } else if (unit->SupportsIOMappings() && ioNumber >= 0) {
            // At the unit's main address the plain numbering applies; at any other, the unit needs
            // the remembered address to tell which output is meant. "#2" at Target's address 6
            // asks for number 1 and gives "DOT2".
            const QString text = unit->GetAddress() == remembered
                                     ? unit->GetIONumberText(ioNumber - 1)
                                     : unit->GetIONumberTextByKind(ioNumber - 1, remembered);
            // Destination and output change together or not at all. If the unit has no name for
            // the number, the mapping keeps both references and still leads to the same address.
            if (IsIDRef(text)) {
                mapping.RedirectToAddressOfDestination(destination);
                mapping.SetDestinationIO(text);
            }
        }
        break;
    }
    }
}

// The stored row of a mapping without its ID and name, as text.
QString StoredRowOf(const TMapping& mapping)
{
    // Reads from the table and not from the mapping, so the tests see what was written. ID and
    // name are left out, which lets the rows of two separate mappings be compared directly.
    TMappingsDB& table = *MappingsDB();
    for (int row = 0; row < table.GetLiveCount(); ++row) {
        TMappingsRecord record;
        // A row that cannot be read is passed over in the same way as a row of another mapping.
        if (!table.ReadRecord(row, record) || record.ID != mapping.GetID())
            continue;
        // The five repeaters come last, so a test can check the path alone by comparing the end of
        // the text.
        return QStringList({record.TYPE, record.FRMADDR, record.FRMIO, record.INVERSEFRM ? "Y" : "N", record.TOADDR,
                            record.TOIO, record.SANDF1, record.SANDF2, record.SANDF3, record.SANDF4, record.SANDF5})
            .join(QLatin1Char('|'));
    }
    return QStringLiteral("no row");
}

// Closing the path's gaps writes the row when it moved a repeater, so that
// the table holds the path the mapping has; a path without gaps leaves the
// row alone.
TEST_F(MappingTest, ClosingThePathsGapsWritesTheRow)
{
    TMap* mapping = NewMapping();
    const QString relay = Relay->GetUnitID(), target = Target->GetUnitID();
    const QStringList gapped = {relay, QStringLiteral("-1"), target, QStringLiteral("-1"), QStringLiteral("#44")};
    for (int i = 0; i < 5; ++i)
        mapping->SetRepeater(i + 1, gapped.at(i));
    // Confirms that setting the repeaters stored the gaps too. Without this, the check after
    // compacting would not show that compacting wrote the row.
    ASSERT_TRUE(StoredRowOf(*mapping).endsWith(gapped.join(u'|'))) << StoredRowOf(*mapping).toStdString();
    mapping->CompactRepeaters();
    EXPECT_TRUE(StoredRowOf(*mapping).endsWith(QStringList({relay, target, "#44", "-1", "-1"}).join(u'|')))
        << StoredRowOf(*mapping).toStdString();

    // Nothing to close: nothing written (the row's other fields stay as
    // they are in the table even when memory differs).
    TMappingsDB& table = *MappingsDB();
    const QString before = StoredRowOf(*mapping);
    for (int row = 0; row < table.GetLiveCount(); ++row) {
        TMappingsRecord record;
        if (table.ReadRecord(row, record) && record.ID == mapping->GetID()) {
            // Changes the name in the table behind the mapping's back. If compacting wrote the row
            // from memory, this text would be replaced, so its survival proves that nothing was
            // written.
            record.NAME = QStringLiteral("Elsewhere");
            table.WriteRecord(record);
        }
    }
    mapping->CompactRepeaters();
    for (int row = 0; row < table.GetLiveCount(); ++row) {
        TMappingsRecord record;
        if (table.ReadRecord(row, record) && record.ID == mapping->GetID()) {
            EXPECT_EQ(record.NAME, QStringLiteral("Elsewhere"));
        }
    }
    // Covers the other fields; the name had to be checked separately because StoredRowOf leaves it
    // out.
    EXPECT_EQ(StoredRowOf(*mapping), before);
}

// Resolves two equal mappings, one with ResolveUnitRefs and one with the reference function above,
// and demands the same result in memory, in the gateway's links and in the table.
TEST_F(MappingTest, ResolvingReferencesEndsAsSettingEveryRepeaterDid)
{
    TScopedRegistration<TUnitModelClass, QString> gatewayClass(
        UnitClasses(), QStringLiteral("GATE"),
        {[](IObjectInterface*) { return std::make_unique<TGatewayTestUnit>(); }});
    auto* gateway = dynamic_cast<TGatewayTestUnit*>(Add(QStringLiteral("GATE"), 20));
    ASSERT_NE(gateway, nullptr);
    const QString target = Target->GetUnitID(), relay = Relay->GetUnitID(), source = Source->GetUnitID();
    // The cases mix references that resolve, units that do not exist, malformed and zero-padded
    // addresses, gaps, repeated repeaters, and a gateway with and without a link.
    const struct
    {
        TMappingKind Kind;
        QString Destination;
        QString DestinationIO;
        QStringList Repeaters;
        bool Linked; // the gateway holds a link for the mapping
    } cases[] = {
        {TMappingKind::IO, "#6", "#2", {"#9"}, false},
        {TMappingKind::IO, target, "DOT1", {relay}, false},
        {TMappingKind::IO, target, "#2", {relay, "-1", relay}, false},
        {TMappingKind::CommsFail, target, "#1", {relay}, false},
        {TMappingKind::IO, "Nobody", "#1", {"", "-1"}, false},
        {TMappingKind::IO, target, "#1", {"#9", "#9"}, false},
        {TMappingKind::IO, "#6", "#1", {"-1", "#9", "-1", "#6"}, false},
        {TMappingKind::IO, "#40", "#1", {"#77", "#9"}, false},
        {TMappingKind::IO, "0", "DOT1", {"#9", "#6", "#5", "#9", "#6"}, false},
        {TMappingKind::IO, "#6", "#1", {"", "#009", "#x", "-1", ""}, false},
        {TMappingKind::IO, "#6", "#1", {relay, "#9", relay, "#6", target}, false},
        {TMappingKind::IO, "#20", "#1", {"#9"}, true},
        {TMappingKind::IO, "#20", "#12", {relay, "#6"}, true},
        {TMappingKind::IO, "#20", "#3", {"#9"}, false},
        {TMappingKind::CommsFail, "#6", "#1", {}, false},
        {TMappingKind::CommsFail, "#6", "#2", {"#9"}, false},
        {TMappingKind::CommsFail, "0", "#1", {"#9", "-1"}, false},
        {TMappingKind::Startup, "#6", "None", {"#9"}, false},
        {TMappingKind::Startup, target, "None", {relay, "#5"}, false},
        {TMappingKind::IP, "#6", "#1", {"#9"}, false},
        {TMappingKind::OP, "#9", "#2", {"#6", "#6"}, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        TMap* resolved = NewMapping();
        TMap* setEach = NewMapping();
        // Both mappings get their values before either is resolved, so they start out equal. Links
        // are kept per mapping, which is why each needs its own.
        for (TMap* mapping : {resolved, setEach}) {
            mapping->AssignValues(c.Kind, source, QStringLiteral("DIN1"), c.Repeaters, {}, c.Destination,
                                  c.DestinationIO, false, false);
            if (c.Linked)
                gateway->Links[mapping] = QStringLiteral("12");
        }
        resolved->ResolveUnitRefs();
        ResolveSettingEveryRepeater(*setEach);
        EXPECT_EQ(resolved->GetRepeaterPath(), setEach->GetRepeaterPath());
        // The path comparison above leaves out empty positions; checking position by position also
        // catches a repeater that ended up in the wrong one.
        for (int position = 1; position <= TMapping::RepeaterCount; ++position)
            EXPECT_EQ(resolved->GetRepeater(position), setEach->GetRepeater(position)) << position;
        EXPECT_EQ(resolved->GetDestinationUnitRef(), setEach->GetDestinationUnitRef());
        EXPECT_EQ(resolved->GetDestinationIOName(), setEach->GetDestinationIOName());
        EXPECT_EQ(resolved->GetDestinationIOType(), setEach->GetDestinationIOType());
        EXPECT_EQ(resolved->GetDestinationIONumber(), setEach->GetDestinationIONumber());
        EXPECT_EQ(resolved->IsOutputRegistered(), setEach->IsOutputRegistered());
        EXPECT_EQ(gateway->Links.contains(resolved), gateway->Links.contains(setEach));
        EXPECT_EQ(gateway->Links.value(resolved), gateway->Links.value(setEach));
        EXPECT_EQ(StoredRowOf(*resolved), StoredRowOf(*setEach));
    }
}

// Covers the record a mapping gives for the receiving side, the search by address and path, and
// adding a mapping straight into a view.
TEST_F(MappingTest, IncomingRecordsAndPathLookups)
{
    TMap* mapping = NewMapping();
    mapping->AssignValues(TMappingKind::IO, {}, QStringLiteral("DIN1"), {Relay->GetUnitID(), QStringLiteral("#12")}, {},
                          Target->GetUnitID(), QStringLiteral("DOT2"), false, false);
    TMappingV1InputRecord record;
    mapping->ToV1IncomingRecord(record);
    EXPECT_EQ(record.DestinationName, Target->GetUnitID());
    EXPECT_EQ(record.DestinationRef, Target->GetUnitID());
    EXPECT_EQ(record.SourceUnitName, Source->GetUnitID());
    EXPECT_EQ(record.SourceUnit, Source);
    EXPECT_EQ(record.RepeaterPath, QStringList({"#12", Relay->GetUnitID()})); // nearest the destination first
    EXPECT_FALSE(record.Flag);
    EXPECT_EQ(record.NumberingFlag, 1);
    // Turns the path around so that it starts at the source's end, with the relay before "#12".
    ReverseV1InputPath(record);
    EXPECT_EQ(record.RepeaterPath.first(), Relay->GetUnitID());

    // Starts at a value neither search may return, so both the index on success and the -1 on
    // failure must really be written.
    int found = -9;
    EXPECT_EQ(MapsOfUnit(Source).FindByDestinationAddressAndPath(6, {9, 12}, 0, found), mapping);
    EXPECT_EQ(found, 0);
    // The path has to match in full: 9 alone is the beginning of the mapping's path 9, 12, and
    // that is not enough.
    EXPECT_EQ(MapsOfUnit(Source).FindByDestinationAddressAndPath(6, {9}, 0, found), nullptr);
    EXPECT_EQ(found, -1);

    TLegacyListRows view(9);
    // The view starts empty although the list already holds a mapping, so the new one gets row 0.
    // Its source reads "None" until one is set.
    EXPECT_EQ(MapsOfUnit(Source).AddNewMappingToView(view, Source->GetUnitID()), 0);
    EXPECT_EQ(view.SubItem(0, 1), "None");
    EXPECT_EQ(MapsOfUnit(Source).Count(), 2);
}

} // namespace
