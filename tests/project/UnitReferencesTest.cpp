// Unit references: the two families of text tests and conversions, route
// keys, the conversions through the unit list and the dialog pickers.
#include "UnitTestSupport.h"
#include "project/unitlist/UnitTexts.h"

#include <QList>

using namespace tarvix::test;

namespace {

// ---- Free routines ---------------------------------------------------------------

struct TRefKindCase
{
    // The text under test; the flags that follow are the answers expected of the two families,
    // general first, then unit.
    const char* Text;
    bool IDRef;
    bool HashRef;
    // Shared by both families: the loop checks IsNoneRef and IsNoneUnitRef against this one flag.
    bool NoneRef;
    bool UnitIDRef;
    bool UnitHashRef;
};

// The general family wants at least two characters, so "A" and "#" are no references there, while
// the unit family takes "A" as an ID and "#" as a hash reference. The kinds are not exclusive:
// "-1" and "NONE" are IDs and none references at once, and only the empty text is none without
// being an ID.
TEST(UnitReferences, FamiliesDifferAtTheEdges)
{
    // Blanks around NONE are ignored but its case counts: " NONE " is none, "none" is an ordinary
    // ID.
    const TRefKindCase cases[] = {
        {"A", false, false, false, true, false},    {"AB", true, false, false, true, false},
        {"#", false, false, false, false, true},    {"#5", false, true, false, false, true},
        {"", false, false, true, false, false},     {"   ", true, false, true, true, false},
        {"-1", true, false, true, true, false},     {"NONE", true, false, true, true, false},
        {" NONE ", true, false, true, true, false}, {"none", true, false, false, true, false},
        {"DIN1", true, false, false, true, false},
    };
    // The static members of IUnitList are held to the same answers as the free routines, so the
    // two sets cannot drift apart.
    for (const TRefKindCase& c : cases) {
        const QString text = QString::fromLatin1(c.Text);
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(IsIDRef(text), c.IDRef);
        EXPECT_EQ(IsHashRef(text), c.HashRef);
        EXPECT_EQ(IsNoneRef(text), c.NoneRef);
        EXPECT_EQ(IsNoneUnitRef(text), c.NoneRef);
        EXPECT_EQ(IsUnitIDRef(text), c.UnitIDRef);
        EXPECT_EQ(IsUnitHashRef(text), c.UnitHashRef);
        EXPECT_EQ(IUnitList::IsUnitIDRef(text), c.UnitIDRef);
        EXPECT_EQ(IUnitList::IsUnitHashRef(text), c.UnitHashRef);
    }
}

// The general family accepts 0 to 65535 and the unit family 1 to 127; everything else answers -1.
// So "#128" is 128 in one family and -1 in the other, and "#0" is an address only in the general
// one.
TEST(UnitReferences, HashTextsToNumbers)
{
    struct TCase
    {
        const char* Text;
        int Address;     // general family
        int UnitAddress; // unit family
    };
    // The number after the sign may have leading zeros, a plus, a leading blank or a hex prefix
    // ("#$7F" is 127, "#0x10" is 16), but a trailing blank makes it unreadable.
    const TCase cases[] = {
        {"#0", 0, -1},      {"#1", 1, 1},       {"#127", 127, 127}, {"#128", 128, -1},  {"#65535", 65535, -1},
        {"#65536", -1, -1}, {"#70000", -1, -1}, {"#-1", -1, -1},    {"#abc", -1, -1},   {"#", -1, -1},
        {"12", -1, -1},     {"", -1, -1},       {"#007", 7, 7},     {"#$7F", 127, 127}, {"#0x10", 16, 16},
        {"# 5", 5, 5},      {"#5 ", -1, -1},    {"#+9", 9, 9},      {"##5", -1, -1},    {"#1234567890", -1, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(HashRefToAddress(QString::fromLatin1(c.Text)), c.Address);
        EXPECT_EQ(HashRefToUnitAddress(QString::fromLatin1(c.Text)), c.UnitAddress);
        EXPECT_EQ(IUnitList::HashRefToUnitAddress(QString::fromLatin1(c.Text)), c.UnitAddress);
    }
}

// The number readers of address texts read what TryTextToInt reads (of the
// trimmed text for TryTrimmedTextToInt), whether or not the text is plain
// digits: a table of edge forms, then random texts of the characters that
// matter.
TEST(UnitReferences, NumberTextsReadAsTryTextToIntReadsThem)
{
    // Compares the result and the number left behind. Both numbers start at -77, so a reader that
    // fails but treats its output differently from TryTextToInt is caught as well.
    const auto expectAgreement = [](const QString& text) {
        qint32 wanted = -77;
        const bool wantedOK = TryTextToInt(text, wanted);
        qint32 plain = -77;
        EXPECT_EQ(TryPlainTextToInt(text, plain), wantedOK) << text.toStdString();
        EXPECT_EQ(plain, wanted) << text.toStdString();
        qint32 wantedTrimmed = -77;
        const bool wantedTrimmedOK = TryTextToInt(text.trimmed(), wantedTrimmed);
        qint32 trimmed = -77;
        EXPECT_EQ(TryTrimmedTextToInt(text, trimmed), wantedTrimmedOK) << text.toStdString();
        EXPECT_EQ(trimmed, wantedTrimmed) << text.toStdString();
    };
    // Wide characters are needed for the digits outside Latin-1 and the no-break spaces. The long
    // numbers sit around the 32-bit limits, such as 2147483647 and 2147483648, where a reader of
    // plain digits must notice the overflow.
    const char16_t* const cases[] = {
        u"",           u"0",          u"7",           u"007",         u"127",        u"999999999",
        u"1000000000", u"2147483647", u"2147483648",  u"-2147483648", u"4294967296", u"12345678901",
        u" 5",         u"5 ",         u" 5 ",         u"\t5\n",       u"+5",         u"-5",
        u"-",          u"+",          u"$1F",         u"$",           u"0x10",       u"0X1f",
        u"0x",         u"1a",         u"a1",          u"1 2",         u"\u0663",     u"\uFF15",
        u"5\u00A0",    u"\u00A05",    u"00000000012", u"#5",          u"1.0",        u"1e3",
    };
    for (const char16_t* c : cases)
        expectAgreement(QString::fromUtf16(c));
    // Ten of the twenty characters are digits, so about half of each random text is digits and the
    // rest are signs, blanks and hex marks.
    const QString alphabet = QStringLiteral("0123456789 +-$xXaF\t#");
    // A fixed seed makes every run try the same texts, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and the upper 16 bits are used because the low bits of such
    // a generator repeat after short periods.
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int i = 0; i < 20000; ++i) {
        QString text;
        // Lengths run from 0 to 11, which includes the empty text and texts with more digits than
        // a 32-bit number can have.
        const int length = int(next() % 12);
        for (int k = 0; k < length; ++k)
            text.append(alphabet.at(qsizetype(next() % quint32(alphabet.size()))));
        expectAgreement(text);
    }
}

// A text is a number's decimal form exactly when it is QString::number's
// text of it: every number around the lengths of one to ten digits, both
// signs, the limits; texts with leading zeros, signs, blanks, other digits,
// or cut short and longer.
TEST(UnitReferences, DecimalTextsAreThoseQtWritesForTheNumber)
{
    // The smallest int is written as a subtraction because 2147483648 alone is no int literal, and
    // its negative would be a wider type that the list does not accept.
    QList<int> numbers = {0, 1, -1, 7, 9, 10, 95, 96, 127, 128, 255, 256, 4095, 4096, 2147483647, -2147483647 - 1};
    // The power is 64 bits wide because the last step goes to 10,000,000,000 before the loop ends.
    // For 100 the inner loop adds 99, 100, 101 and their negatives, the places where the number of
    // digits changes.
    for (qint64 power = 10; power <= 1000000000; power *= 10)
        for (const qint64 near : {power - 1, power, power + 1})
            numbers += {int(near), int(-near)};
    // Near misses of "0" and "1": a null and an empty text, signs, blanks, leading zeros, digits
    // of other scripts and a trailing NUL that counts as a character. The last, U+0131, has the
    // low byte of "1" (0x31), so a comparison of low bytes alone would take it for the digit.
    QStringList texts = {QString(),
                         QStringLiteral(""),
                         QStringLiteral("-"),
                         QStringLiteral("+1"),
                         QStringLiteral(" 1"),
                         QStringLiteral("1 "),
                         QStringLiteral("01"),
                         QStringLiteral("-01"),
                         QStringLiteral("-0"),
                         QStringLiteral("\u0661"),
                         QStringLiteral("\uFF11"),
                         QStringLiteral("1\u0000"),
                         QStringLiteral("$1"),
                         QStringLiteral("#1"),
                         QString(QChar(char16_t(0x0131)))};
    for (const int number : numbers) {
        const QString text = QString::number(number);
        // Each number also yields a text one digit too long, one character short, with a leading
        // zero and with a leading blank: 10 gives "100", "1", "010" and " 10". Some of these are
        // the right text of another number in the list.
        texts += {text, text + QLatin1Char('0'), text.chopped(1), QLatin1Char('0') + text, QLatin1Char(' ') + text};
        QString wide = text;
        // Sets a bit in the high byte of the first character only, so "10" starts with U+0131
        // instead of U+0031 and must no longer match.
        wide[0] = QChar(char16_t(wide[0].unicode() | 0x0100));
        texts.append(wide);
    }
    // Each number meets the texts of all the others, about 30,000 pairs, with QString::number
    // itself as the judge.
    for (const int number : numbers)
        for (const QString& text : texts)
            EXPECT_EQ(IsDecimalTextOf(text, number), text == QString::number(number))
                << text.toStdString() << " " << number;
}

TEST(UnitReferences, UnitTextsCompareAsQtComparesThem)
{
    // Every size up to 20 characters (around the loads of four and eight
    // bytes), a difference at each position in either byte of a character,
    // shared data, views into longer texts and empty texts of no data.
    for (int size = 0; size <= 20; ++size) {
        QString base;
        for (int i = 0; i < size; ++i)
            base.append(QChar(char16_t(u'A' + i)));
        // Building from pointer and size copies the characters, so this comparison has to read
        // them; the comparison of base with itself runs on one shared buffer.
        const QString copy = QString(base.constData(), base.size());
        EXPECT_TRUE(SameUnitText(base, copy)) << size;
        EXPECT_TRUE(SameUnitText(base, base)) << size;
        // One character more than base: it must differ by length alone, and its views of the right
        // length must be equal although the text goes on behind them.
        const QString longer = base + QLatin1Char('x');
        EXPECT_FALSE(SameUnitText(base, longer)) << size;
        EXPECT_TRUE(SameUnitText(base, QStringView(longer).first(size))) << size;
        // A view from the second character starts two bytes further on, which tries the loads at
        // another alignment.
        EXPECT_TRUE(SameUnitText(QStringView(longer).sliced(1, size), QStringView(longer).sliced(1, size))) << size;
        for (int at = 0; at < size; ++at) {
            // The three changes flip the lowest bit of the low byte, the lowest bit of the high
            // byte and the topmost bit. Each XOR alters the character, so the texts must differ
            // wherever it is applied.
            for (const char16_t change : {char16_t(0x0001), char16_t(0x0100), char16_t(0x8000)}) {
                QString other = base;
                other[at] = QChar(char16_t(other[at].unicode() ^ change));
                EXPECT_EQ(SameUnitText(base, other), QStringView(base) == QStringView(other)) << size << at;
                EXPECT_FALSE(SameUnitText(other, base)) << size << at;
            }
        }
    }
    // A null text and an empty one count as equal, in strings as in views.
    EXPECT_TRUE(SameUnitText(QString(), QStringLiteral("")));
    EXPECT_TRUE(SameUnitText(QStringView(), QString()));
    EXPECT_FALSE(SameUnitText(QStringLiteral("-1"), QStringLiteral("-2")));
    EXPECT_TRUE(SameUnitText(QStringLiteral("#12"), QString::fromLatin1("#12")));
}

// Halves round away from zero: 1 of 8 is 12.5 percent and gives 13. A total of zero or less gives
// 100 whatever the count, and counts below zero or past the total are not clamped.
TEST(UnitReferences, ProgressPercentRoundsAsLround)
{
    // Every count up to past the total for totals up to 1,200 (every
    // half-way point among them), large totals and none.
    for (int total = -1; total <= 1200; ++total)
        for (int count = -2; count <= std::max(total, 0) + 2; ++count) {
            const int expected = total > 0 ? int(std::lround(double(count) / total * 100.0)) : 100;
            // ASSERT ends the test at the first wrong pair; with some 700,000 pairs, EXPECT could
            // flood the log.
            ASSERT_EQ(ProgressPercent(count, total), expected) << count << " of " << total;
        }
    // The count total / 200 lies at or just under half a percent: 5,000 of 1,000,000 is exactly
    // 0.5 and gives 1, while 499 of 99,999 stays below it and gives 0.
    for (const int total : {99'999, 1'000'000, 2'147'483'647})
        for (const int count : {0, 1, 5, total / 200, total / 3, total / 2, total - 1, total})
            EXPECT_EQ(ProgressPercent(count, total), int(std::lround(double(count) / total * 100.0))) << count;
    // The percentage, 214,748,364,700, does not fit an int, so the expected value goes through the
    // same narrowing.
    EXPECT_EQ(ProgressPercent(2'147'483'647, 1), int(std::lround(2'147'483'647.0 * 100.0)));
}

// ProgressPercentHoldsUntil gives a later count up to which the percentage stays the same, so a
// loop can skip the calculation until it gets there.
TEST(UnitReferences, ProgressPercentHoldsUntilTheCountItGives)
{
    // Every count before the one given has the same percentage, for totals up
    // to 1,200 and large ones; stepping through a total as the mapping load
    // does works the percentage out about once per value.
    for (int total = -1; total <= 1200; ++total) {
        for (int count = -2; count <= std::max(total, 0) + 2; ++count) {
            const int until = ProgressPercentHoldsUntil(count, total);
            // The answer must lie beyond the count, or a stepping loop would gain nothing and the
            // check below would have no counts to compare.
            ASSERT_GT(until, count) << count << " of " << total;
            for (int c = count; c < until; ++c)
                ASSERT_EQ(ProgressPercent(c, total), ProgressPercent(count, total))
                    << c << ", " << count << " of " << total;
        }
        int workedOut = 0;
        // Starting until at 0 forces the calculation on the first count; after that it is repeated
        // only when the count reaches the last answer.
        for (int count = 1, until = 0; count <= total; ++count)
            if (count >= until) {
                until = ProgressPercentHoldsUntil(count, total);
                ++workedOut;
            }
        // From 0 to 100 there are 101 percentages. Twice that is allowed, so an answer may come
        // somewhat before the real change, but not at every step: a total of 1,200 may take 202
        // calculations at most.
        EXPECT_LE(workedOut, 2 * 101) << total;
    }
    // The total itself is left out of these counts, because for the largest int no later count
    // exists that could be given.
    for (const int total : {99'999, 1'000'000, 2'147'483'647})
        for (const int count : {0, 1, 5, total / 200, total / 3, total / 2, total - 1, total - 2}) {
            const int until = ProgressPercentHoldsUntil(count, total);
            ASSERT_GT(until, count) << count << " of " << total;
            // With large totals a span can hold millions of counts, so only its first, middle and
            // last are tried. The middle is reached by adding half the distance, which cannot
            // overflow as the sum of both ends could.
            for (const int c : {count, count + (until - count) / 2, until - 1})
                EXPECT_EQ(ProgressPercent(c, total), ProgressPercent(count, total)) << c << " of " << total;
        }
    // The largest int is the exception to the rule above: the answer stops there and equals the
    // count instead of exceeding it.
    EXPECT_EQ(ProgressPercentHoldsUntil(2'147'483'647, 1), 2'147'483'647);
    EXPECT_EQ(ProgressPercentHoldsUntil(2'147'483'646, 1), 2'147'483'647);
}

// The reverse of the hash text conversions with the same ranges, but a number out of range gives
// an empty text, not "-1". So 0 and 128 have a general text and no unit text.
TEST(UnitReferences, NumbersToHashTexts)
{
    struct TCase
    {
        int Number;
        const char* General;
        const char* Unit;
    };
    const TCase cases[] = {
        {0, "#0", ""},     {1, "#1", "#1"},       {95, "#95", "#95"}, {127, "#127", "#127"},
        {128, "#128", ""}, {65535, "#65535", ""}, {65536, "", ""},    {-1, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Number);
        EXPECT_EQ(AddressToHashRef(c.Number), QString::fromLatin1(c.General));
        EXPECT_EQ(UnitAddressToHashRef(c.Number), QString::fromLatin1(c.Unit));
        EXPECT_EQ(IUnitList::UnitAddressToHashRef(c.Number), QString::fromLatin1(c.Unit));
    }
}

// These helpers work on the text and hardly check it. DecrementHashRef lowers only a number above
// 0 and returns other texts as they are; HashRefToAddressText drops the sign even from "#x" and
// answers "-1" for a lone "#" or a text without the sign.
TEST(UnitReferences, TextHelpers)
{
    struct TCase
    {
        const char* Text;
        const char* Decremented;
        const char* AddressText;
    };
    const TCase cases[] = {
        {"#1", "#0", "1"}, {"#10", "#9", "10"},    {"#0", "#0", "0"}, {"#x", "#x", "x"},
        {"#", "#", "-1"},  {"DIN1", "DIN1", "-1"}, {"", "", "-1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(DecrementHashRef(QString::fromLatin1(c.Text)), QString::fromLatin1(c.Decremented));
        EXPECT_EQ(HashRefToAddressText(QString::fromLatin1(c.Text)), QString::fromLatin1(c.AddressText));
    }
    EXPECT_EQ(AddressTextToHashRef(QStringLiteral("42")), QStringLiteral("#42"));
    // The unit variant does not check the range or even that the text is a number; it only puts
    // the sign in front.
    EXPECT_EQ(UnitAddressTextToHashRef(QStringLiteral("x")), QStringLiteral("#x"));
    EXPECT_EQ(StripHashRefPrefix(QStringLiteral("#42")), QStringLiteral("42"));
}

TEST(RouteKeys, PathKeyFromNumbersPacksOneByteEach)
{
    // Read from the top byte down: 05 is the first address, 0A and 14 are the repeaters 10 and 20,
    // three bytes stay empty, 07 is the second address and 03 the number.
    EXPECT_EQ(PathKeyFromNumbers(5, {10, 20}, 7, 3), 0x050A140000000703ull);
    // A "-1" repeater is 255 in its byte; the low byte of each number counts.
    EXPECT_EQ(PathKeyFromNumbers(1, {-1, 0x1FE}, 2, 0), 0x01FFFE0000000200ull);
    // Five repeaters fill bytes 6..2; a sixth is left out instead of
    // spoiling the second address.
    EXPECT_EQ(PathKeyFromNumbers(127, {1, 2, 3, 4, 5, 6}, 9, 255), 0x7F0102030405'09FFull);
}

// Both addresses must be 1 to 127 and the number 0 to 255. The refusal value 0 cannot be mistaken
// for a key, since a valid key has a first address of at least 1 in its top byte.
TEST(RouteKeys, PathKeyFromNumbersRefusesOutOfRange)
{
    const struct
    {
        int First, Second, Number;
    } cases[] = {{0, 7, 3}, {128, 7, 3}, {5, 0, 3}, {5, 128, 3}, {5, 7, -1}, {5, 7, 256}};
    for (const auto& c : cases)
        EXPECT_EQ(PathKeyFromNumbers(c.First, {10}, c.Second, c.Number), 0u) << c.First << " " << c.Second;
    // Only the low byte of the value is kept, FF of 1FF, and it is moved up by two bytes.
    EXPECT_EQ(ShiftToByte(0x1FF, 2), 0xFF0000u);
}

// ---- Through the unit list ----------------------------------------------------------

class UnitListReferences : public TUnitTest
{
protected:
    // Four units that differ in what matters to references: one address, two addresses, none, and
    // a gateway with two. The tests name them by IDs such as "Radio5-id".
    void SetUp() override
    {
        TUnitTest::SetUp();
        Place(Radio5, QStringLiteral("Radio5"), {5}, true);
        Place(Pair12, QStringLiteral("Pair12"), {12, 13}, true);
        Place(Empty, QStringLiteral("Empty"), {}, true);
        Place(Gateway, QStringLiteral("Gateway"), {30, 31}, true);
        // This flag is what lets "#30" and "#31" stand for the unit; the other units are found by
        // their ID only.
        Gateway->MutableCapabilities().Is240C = true;
    }

    // The fixture keeps the units, so the tests can compare what the list finds with these
    // pointers.
    std::unique_ptr<TTestUnit> Radio5, Pair12, Empty, Gateway;
};

// An unknown ID is no failure here: it answers true with "-1", like a none reference. A number is
// not held to the unit range either, so "#500" gives "500".
TEST_F(UnitListReferences, RefToAddressText)
{
    struct TCase
    {
        QString Reference;
        bool Result;
        QString Text;
    };
    const TCase cases[] = {
        {QStringLiteral("-1"), true, QStringLiteral("-1")},
        {QStringLiteral("#500"), true, QStringLiteral("500")},
        {QStringLiteral("NONE"), true, QStringLiteral("-1")},
        {QStringLiteral("Pair12-id"), true, QStringLiteral("12")},
        // A unit without addresses counts from 127.
        {QStringLiteral("Empty-id"), true, QStringLiteral("127")},
        {QStringLiteral("unknown"), true, QStringLiteral("-1")},
    };
    for (const TCase& c : cases) {
        // The starting text shows whether the call wrote its output at all.
        QString text = QStringLiteral("unchanged");
        EXPECT_EQ(List.RefToAddressText(c.Reference, text), c.Result) << c.Reference.toStdString();
        EXPECT_EQ(text, c.Text) << c.Reference.toStdString();
    }
    // None of the references above, not even the unknown ID, may bring up a message.
    EXPECT_TRUE(TestPrompt().Records().empty());

    QString text = QStringLiteral("unchanged");
    // A hash reference without a number is the failing case: the result is false, the output stays
    // as it was and the user gets exactly one message.
    EXPECT_FALSE(List.RefToAddressText(QStringLiteral("#abc"), text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_EQ(TestPrompt().Records().front().Text, QStringLiteral("Invalid Integer Number Entry."));

    int number = 0;
    EXPECT_TRUE(List.RefToAddress(QStringLiteral("unknown"), number));
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(List.RefToAddress(QStringLiteral("#500"), number));
    EXPECT_EQ(number, 500);
}

// RefToAddress answers the number of the text RefToAddressText writes, and
// reports a damaged address as it does.
TEST_F(UnitListReferences, RefToAddressIsTheNumberOfTheAddressText)
{
    const QString references[] = {
        QStringLiteral("-1"),
        QStringLiteral("#500"),
        QStringLiteral("#-7"),
        QStringLiteral("#2147483647"),
        QStringLiteral("#$1F"),
        QStringLiteral("#0x20"),
        QStringLiteral("# 5"),
        QStringLiteral("NONE"),
        QStringLiteral("Pair12-id"),
        QStringLiteral("Empty-id"),
        QStringLiteral("Radio5-id"),
        QStringLiteral("unknown"),
        QString(),
        QStringLiteral("#"),
        QStringLiteral("#abc"),
        QStringLiteral("#99999999999"),
    };
    for (const QString& reference : references) {
        // The message count is taken before, between and after the two calls, so the differences
        // tell how many messages each call added on its own.
        const std::size_t before = TestPrompt().Records().size();
        QString text = QStringLiteral("unchanged");
        const bool textResult = List.RefToAddressText(reference, text);
        const std::size_t between = TestPrompt().Records().size();
        int number = 12345;
        const bool numberResult = List.RefToAddress(reference, number);
        EXPECT_EQ(numberResult, textResult) << reference.toStdString();
        // After a failure the number must still be the 12345 it started with; after a success it
        // must be the value of the text from the first call.
        EXPECT_EQ(number, textResult ? TextToIntDef(text, -1) : 12345) << reference.toStdString();
        // Both report a damaged address alike.
        EXPECT_EQ(TestPrompt().Records().size() - between, between - before) << reference.toStdString();
    }
}

// "#5" finds nothing although Radio5 has that address, while "#31", the second address of the
// gateway, finds its unit.
TEST_F(UnitListReferences, OnlyGatewaysResolveFromAnAddress)
{
    EXPECT_EQ(List.FindByRef(QStringLiteral("#5")), nullptr);
    EXPECT_EQ(List.FindByRef(QStringLiteral("#31")), Gateway.get());
    EXPECT_EQ(List.FindByRef(QStringLiteral("Radio5-id")), Radio5.get());
    EXPECT_EQ(List.FindByRef(QString()), nullptr);

    struct TCase
    {
        QString Reference;
        bool Result;
        QString Display;
    };
    const TCase cases[] = {
        {QStringLiteral("#5"), true, QStringLiteral("#5")},
        {QStringLiteral("#31"), true, QStringLiteral("Gateway")},
        {QStringLiteral("Pair12-id"), true, QStringLiteral("Pair12")},
        {QStringLiteral("unknown"), false, QStringLiteral("-1")},
        {QStringLiteral("-1"), false, QStringLiteral("-1")},
    };
    for (const TCase& c : cases) {
        // RefToDisplayText replaces its argument with the display text, so it gets a copy. A
        // reference that names nothing becomes "-1" with the result false; an address without a
        // gateway stays as it is and counts as a success.
        QString reference = c.Reference;
        EXPECT_EQ(List.RefToDisplayText(reference), c.Result) << c.Reference.toStdString();
        EXPECT_EQ(reference, c.Display) << c.Reference.toStdString();
    }
    EXPECT_TRUE(List.IsType240CRef(QStringLiteral("#30")));
    EXPECT_TRUE(List.IsType240CRef(QStringLiteral("Gateway-id")));
    EXPECT_FALSE(List.IsType240CRef(QStringLiteral("#5")));
    EXPECT_FALSE(List.IsType240CRef(QStringLiteral("#200")));
}

// The conversions answer an unknown ID in different ways: GetNameByID with an error text,
// IDToHashRef with the ID itself and RefToAddressValue with -1.
TEST_F(UnitListReferences, NamesAndAddressesOfReferences)
{
    EXPECT_EQ(List.GetNameByID(QStringLiteral("Radio5-id")), QStringLiteral("Radio5"));
    EXPECT_EQ(List.GetNameByID(QStringLiteral("nobody")), QStringLiteral("--Error--"));
    EXPECT_EQ(List.GetNameByRef(QStringLiteral("#5")), QStringLiteral("#5"));
    EXPECT_EQ(List.GetNameByRef(QStringLiteral("#200")), QString());
    EXPECT_EQ(List.GetNameByRef(QString()), QString());
    EXPECT_EQ(List.IDToHashRef(QStringLiteral("Pair12-id")), QStringLiteral("#12"));
    EXPECT_EQ(List.IDToHashRef(QStringLiteral("nobody")), QStringLiteral("nobody"));

    // Unlike RefToAddressText, these keep to the unit range, so "#200" is -1.
    EXPECT_EQ(List.RefToAddressValue(QStringLiteral("Pair12-id")), 12);
    EXPECT_EQ(List.RefToAddressValue(QStringLiteral("#7")), 7);
    EXPECT_EQ(List.RefToAddressValue(QStringLiteral("#200")), -1);
    EXPECT_EQ(List.RefToAddressValue(QStringLiteral("nobody")), -1);
    // A unit whose address text is no number: the value lets the conversion
    // error through, the number answers -1.
    Empty->SetAddressText(QStringLiteral("x"));
    EXPECT_THROW(List.RefToAddressValue(QStringLiteral("Empty-id")), EConvertError);
    EXPECT_EQ(List.RefToAddressNumber(QStringLiteral("Empty-id")), -1);
    EXPECT_EQ(List.RefToAddressNumber(QStringLiteral("#9")), 9);

    // An I/O reference with a number is shown as it is, whatever the unit. One by name needs a
    // unit that can be found, and "#5" does not lead to one.
    EXPECT_EQ(List.GetIODisplayName(QStringLiteral("#5"), QStringLiteral("#3")), QStringLiteral("#3"));
    EXPECT_EQ(List.GetIODisplayName(QStringLiteral("#5"), QStringLiteral("DIN1")), QString());
    EXPECT_EQ(List.GetIODisplayName(QStringLiteral("nobody"), QStringLiteral("DIN1")), QString());
    EXPECT_EQ(List.GetIODisplayName(QStringLiteral("Radio5-id"), QStringLiteral("DIN1")), QStringLiteral("DIN1"));
}

// PathKey takes the second address before the repeaters, yet packs them in the same order as
// PathKeyFromNumbers. The first key reads 05, then the repeaters 0A, FF for "-1" and 0C for the
// first address of Pair12, then 07 in the byte for the second address.
TEST_F(UnitListReferences, RouteKeysThroughReferences)
{
    EXPECT_EQ(List.PathKey(5, 7, {QStringLiteral("#10"), QStringLiteral("-1"), QStringLiteral("Pair12-id")}),
              0x050AFF0C00000700ull);
    // An unknown ID repeater reads as none (255).
    EXPECT_EQ(List.PathKey(5, 7, {QStringLiteral("nobody")}), 0x05FF000000000700ull);
    EXPECT_EQ(List.PathKey(0, 7, {}), 0u);
    EXPECT_EQ(List.PathKey(5, 128, {}), 0u);
    // A damaged number in a repeater voids the whole key, whereas an unknown ID only fills its
    // byte with 255.
    EXPECT_EQ(List.PathKey(5, 7, {QStringLiteral("#abc")}), 0u);

    // With no second address given its byte stays 0, which PathKeyFromNumbers would refuse.
    EXPECT_EQ(List.PathKeyFromRef(QStringLiteral("#5"), {QStringLiteral("#6")}), 0x0506000000000000ull);
    EXPECT_EQ(List.PathKeyFromRef(QStringLiteral("#200"), {}), 0u);
    EXPECT_EQ(List.PathKeyFromRef(QStringLiteral("nobody"), {}), 0u);
    EXPECT_EQ(List.PathKeyFromRefAndAddress(QStringLiteral("Pair12-id"), 5, {}), 0x0C00000000000500ull);
    EXPECT_EQ(List.PathKeyFromUnit(Radio5.get(), QStringLiteral("Pair12-id"), {}), 0x0500000000000C00ull);
    EXPECT_EQ(List.PathKeyFromUnit(nullptr, QStringLiteral("#5"), {}), 0u);
}

// ---- Pickers ------------------------------------------------------------------------------------

struct TFakeEdit : IPickerEdit
{
    QString Value;
    QString Text() const override { return Value; }
    void SetText(const QString& text) override { Value = text; }
};

// Stands in for a combo box with an edit field: the text can be typed freely and need not match
// the selected row.
struct TFakeCombo : IPickerComboBox
{
    QStringList Items;
    // Runs parallel to Items, one entry per row, with null for rows that stand for no unit.
    QList<TUnitBase*> ItemUnits;
    QString Value;
    int Index = -1;

    int Count() const override { return int(Items.size()); }
    QString ItemText(int index) const override { return Items.at(index); }
    TUnitBase* ItemUnit(int index) const override { return ItemUnits.at(index); }
    // Selecting a row also puts its text into the edit field. An index without a row, such as -1,
    // leaves the text empty, because value() returns a default there.
    void SetItemIndex(int index) override
    {
        Index = index;
        Value = Items.value(index);
    }
    QString Text() const override { return Value; }
    void SetText(const QString& text) override { Value = text; }
};

struct TFakeListView : IPickerListView
{
    struct TRow
    {
        QString Caption;
        TUnitBase* Unit = nullptr;
        QString IOName;
        int Image = 0;
    };
    QList<TRow> Rows;
    // Starts at -2, so a test can tell a call that selects no row (-1) from no call at all.
    int Selected = -2;

    int Count() const override { return int(Rows.size()); }
    QString Caption(int index) const override { return Rows.at(index).Caption; }
    TUnitBase* ItemUnit(int index) const override { return Rows.at(index).Unit; }
    QString ItemIOName(int index) const override { return Rows.at(index).IOName; }
    int ImageIndex(int index) const override { return Rows.at(index).Image; }
    void SelectRow(int index) override { Selected = index; }
};

// An address that leads to no unit is shown as typed text on top of the NONE row, so "#12" shows
// "12" even though Pair12 has that address. An address out of range falls back to NONE itself.
TEST_F(UnitListReferences, ShowRefInCombo)
{
    TFakeCombo combo;
    combo.Items = {QStringLiteral("NONE"), QStringLiteral("Radio5"), QStringLiteral("Pair12")};
    combo.ItemUnits = {nullptr, Radio5.get(), Pair12.get()};

    List.ShowRefInCombo(QStringLiteral("#12"), combo);
    EXPECT_EQ(combo.Index, 0);
    EXPECT_EQ(combo.Value, QStringLiteral("12"));
    List.ShowRefInCombo(QStringLiteral("Pair12-id"), combo);
    EXPECT_EQ(combo.Index, 2);
    List.ShowRefInCombo(QStringLiteral("nobody"), combo);
    EXPECT_EQ(combo.Value, QStringLiteral("--Error--"));
    List.ShowRefInCombo(QStringLiteral("#200"), combo);
    EXPECT_EQ(combo.Index, 0);
    EXPECT_EQ(combo.Value, QStringLiteral("NONE"));
}

// The text is tried as none, as a row and then as a unit address from 1 to 127. Here "none" counts
// in lower case too, unlike in IsNoneRef, and a typed address has no row, so its index is -1.
TEST_F(UnitListReferences, ComboTextToRef)
{
    TFakeCombo combo;
    combo.Items = {QStringLiteral("NONE"), QStringLiteral("Radio5")};
    combo.ItemUnits = {nullptr, Radio5.get()};
    struct TCase
    {
        QString Text;
        bool Valid;
        QString Reference;
        int Index;
        bool None;
    };
    const TCase cases[] = {
        {QString(), true, QString(), -1, true},
        {QStringLiteral("  "), true, QString(), -1, true},
        {QStringLiteral("none"), true, QString(), -1, true},
        {QStringLiteral("Radio5"), true, QStringLiteral("Radio5-id"), 1, false},
        {QStringLiteral("12"), true, QStringLiteral("#12"), -1, false},
        {QStringLiteral("200"), false, QString(), -1, false},
        {QStringLiteral("abc"), false, QString(), -1, false},
    };
    for (const TCase& c : cases) {
        combo.Value = c.Text;
        bool valid = false, none = false;
        // The stale reference and the index 99 show that both outputs are written for invalid
        // texts as well.
        QString reference = QStringLiteral("stale");
        int index = 99;
        IUnitList::ComboTextToRef(combo, valid, reference, index, none);
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(valid, c.Valid);
        EXPECT_EQ(reference, c.Reference);
        EXPECT_EQ(index, c.Index);
        EXPECT_EQ(none, c.None);
    }
}

TEST_F(UnitListReferences, ListViewPickers)
{
    TFakeListView view;
    // The first row stands for no unit, the second has a unit but the image of an unknown one, and
    // the third shows name and address, so its caption differs from the unit's name.
    view.Rows = {{QStringLiteral("All Units"), nullptr, {}, 0},
                 {QStringLiteral("Unknown Unit"), Empty.get(), {}, UnknownUnitImageIndex},
                 {QStringLiteral("Radio5 (5)"), Radio5.get(), {}, 19}};
    TFakeEdit edit;

    List.ShowRefInListView(QStringLiteral("Radio5-id"), view, edit);
    EXPECT_EQ(view.Selected, 2);
    EXPECT_EQ(edit.Value, QStringLiteral("Radio5 (5)"));
    List.ShowRefInListView(QStringLiteral("#12"), view, edit);
    EXPECT_EQ(view.Selected, 0);
    EXPECT_EQ(edit.Value, QStringLiteral("12"));
    List.ShowRefInListView(QStringLiteral("#0"), view, edit);
    EXPECT_EQ(edit.Value, QString());
    edit.Value = QStringLiteral("kept");
    // The edit field is left alone only here; an unknown ID and the address 0 both clear it.
    List.ShowRefInListView(QStringLiteral("Pair12-id"), view, edit); // known but without a row
    EXPECT_EQ(edit.Value, QStringLiteral("kept"));
    List.ShowRefInListView(QStringLiteral("nobody"), view, edit);
    EXPECT_EQ(edit.Value, QString());

    QString reference;
    bool none = false, valid = false;
    // The name alone finds the row, although its caption is "Radio5 (5)".
    IUnitList::ListViewTextToRef(QStringLiteral("Radio5"), view, reference, none, valid);
    EXPECT_EQ(reference, QStringLiteral("Radio5-id"));
    EXPECT_FALSE(none);
    // The unknown-unit row never matches its unit's name.
    IUnitList::ListViewTextToRef(QStringLiteral("Empty"), view, reference, none, valid);
    EXPECT_EQ(reference, QString());
    EXPECT_FALSE(valid);
    IUnitList::ListViewTextToRef(QStringLiteral("44"), view, reference, none, valid);
    EXPECT_EQ(reference, QStringLiteral("#44"));
    EXPECT_TRUE(valid);
    IUnitList::ListViewTextToRef(QString(), view, reference, none, valid);
    EXPECT_TRUE(none);
    EXPECT_TRUE(valid);
}

// Rows are matched by their I/O name, and the edit field gets the caption. A number is not looked
// up: it deselects the rows and is shown without its sign if it is within 65535, so "#40001" gives
// "40001" and "#99999" clears the field.
TEST(UnitReferences, SelectHashRefInListView)
{
    TFakeListView view;
    view.Rows = {{QStringLiteral("Digital In 1"), nullptr, QStringLiteral("DIN1"), 0},
                 {QStringLiteral("Digital Out 2"), nullptr, QStringLiteral("DOT2"), 0}};
    TFakeEdit edit;
    SelectHashRefInListView(QStringLiteral("DOT2"), view, edit);
    EXPECT_EQ(view.Selected, 1);
    EXPECT_EQ(edit.Value, QStringLiteral("Digital Out 2"));
    SelectHashRefInListView(QStringLiteral("AIN9"), view, edit);
    EXPECT_EQ(view.Selected, -1);
    EXPECT_EQ(edit.Value, QString());
    SelectHashRefInListView(QStringLiteral("#40001"), view, edit);
    EXPECT_EQ(view.Selected, -1);
    EXPECT_EQ(edit.Value, QStringLiteral("40001"));
    edit.Value = QStringLiteral("x");
    SelectHashRefInListView(QStringLiteral("#99999"), view, edit);
    EXPECT_EQ(edit.Value, QString());
    // The selection was already -1, so it is moved to a row first to show that the call resets it.
    // "A" is too short for an ID in the general family and selects nothing.
    view.Selected = 0;
    SelectHashRefInListView(QStringLiteral("A"), view, edit);
    EXPECT_EQ(view.Selected, -1);
}

} // namespace
