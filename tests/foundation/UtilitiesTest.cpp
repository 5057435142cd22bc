/*
 * Fixes the exact behaviour of a set of small helpers: IPv4 addresses and masks, hex text, date
 * stamps, index sorting, array editing, and searching, cleaning and splitting text. The tests are
 * independent of each other and mostly run tables of input and expected result, with the edge
 * cases as rows. Positions in texts count from 1, with 0 meaning that nothing was found or nothing
 * is wrong, while array indexes count from 0. The index sort is also compared with a slow, plainly
 * written reference on random input, because its order of equal values is part of what is being
 * fixed.
 */
#include "foundation/text/Utilities.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace {

// Packs four octets, each expected in 0 to 255, with a in the top byte: 192, 168, 1, 125 gives
// 3232235901. The cast comes before the shift because 192 << 24 does not fit a signed 32-bit int.
constexpr TIPAddress Ip(int a, int b, int c, int d)
{
    return static_cast<TIPAddress>(a) << 24 | static_cast<TIPAddress>(b) << 16 | static_cast<TIPAddress>(c) << 8 |
           static_cast<TIPAddress>(d);
}

// ---- IPv4 ------------------------------------------------------------------

TEST(IPAddress, ParseErrorPositions)
{
    struct Case
    {
        const char* text;
        int position;
        TIPAddress address;
    };
    const Case cases[] = {
        {"192.168.1.1", 0, Ip(192, 168, 1, 1)},
        {"0.0.0.0", 0, 0},
        {"255.255.255.255", 0, 0xFFFFFFFF},
        {"010.001.000.009", 0, Ip(10, 1, 0, 9)}, // leading zeros are fine
        {"192.168.1.256", 14, 0},                // too big at the end
        {"192..1.1", 5, 0},                      // '.' without digits
        {"1.2.3.4.5", 10, 0},                    // a fifth octet
        {"1.2.3.4.", 9, 0},                      // no digits after the last '.'
        {"192.168.1.x", 11, 0},
        {"10.1.1.1a", 9, 0},
        {"300.1.1.1", 4, 0},
        {"99999999999.1.1.1", 12, 0},
        {".1.2.3", 1, 0},
        {"1.2.3", 6, 0}, // fewer than four octets: an error at the end
        {"10.0.0", 7, 0},
        {"", 1, 0},
        {" 1.2.3.4", 1, 0},
        {"1.2.3.-4", 7, 0},
    };
    for (const Case& c : cases) {
        TIPAddress address = 0x12345678;
        EXPECT_EQ(ParseIPAddressText(QString::fromLatin1(c.text), address), c.position) << c.text;
        EXPECT_EQ(address, c.position == 0 ? c.address : 0x12345678u) << c.text; // untouched on error
    }
}

TEST(IPAddress, TextToAddressRaisesWithThePosition)
{
    EXPECT_EQ(TextToIPAddress(QStringLiteral("192.168.1.125")), 3232235901u);
    try {
        TextToIPAddress(QStringLiteral("10.1.1.1a"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error in IP Address '10.1.1.1aat char 9"));
    }
    EXPECT_THROW(TextToIPAddress(QStringLiteral("1.2.3")), Exception);
}

TEST(IPAddress, TextForms)
{
    EXPECT_EQ(IPAddressToText(3232235901u), QStringLiteral("192.168.1.125"));
    EXPECT_EQ(IPAddressToText(0), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(IPAddressToText(4294967295u), QStringLiteral("255.255.255.255"));
    TIPAddress all = 0;
    SetIPAddressAll255(all);
    EXPECT_EQ(all, 0xFFFFFFFFu);
    // The bytes are given in decimal and written as two upper-case hex digits each: 26 becomes 1A.
    EXPECT_EQ(MACAddressToText({0, 26, 43, 60, 77, 94}), QStringLiteral("00:1A:2B:3C:4D:5E"));
}

TEST(IPAddress, Masks)
{
    struct PrefixCase
    {
        int prefix;
        TIPAddress mask;
    };
    // Prefix lengths are held to 1 to 31: 0 and -3 give the mask of 1, and 32 gives the mask of
    // 31. So a mask of all ones, which reads back as 32 below, does not survive a round trip.
    for (const PrefixCase& c : {PrefixCase{24, Ip(255, 255, 255, 0)}, PrefixCase{0, Ip(128, 0, 0, 0)},
                                PrefixCase{-3, Ip(128, 0, 0, 0)}, PrefixCase{1, Ip(128, 0, 0, 0)},
                                PrefixCase{31, Ip(255, 255, 255, 254)}, PrefixCase{32, Ip(255, 255, 255, 254)}}) {
        EXPECT_EQ(PrefixLengthToNetMask(c.prefix), c.mask) << c.prefix;
    }

    struct MaskCase
    {
        TIPAddress mask;
        int leading;
        int trailing;
    };
    for (const MaskCase& c : {MaskCase{Ip(255, 255, 255, 0), 24, 24}, MaskCase{Ip(255, 0, 255, 0), -8, 24},
                              MaskCase{0, 0, 1}, MaskCase{0xFFFFFFFF, 32, 32}, MaskCase{Ip(0, 0, 0, 1), 0, 32},
                              MaskCase{Ip(128, 0, 0, 0), 1, 1}, MaskCase{Ip(255, 255, 255, 254), 31, 31}}) {
        EXPECT_EQ(NetMaskToPrefixLength(c.mask), c.leading) << IPAddressToText(c.mask).toStdString();
        EXPECT_EQ(NetMaskTrailingPrefixLength(c.mask), c.trailing) << IPAddressToText(c.mask).toStdString();
    }

    EXPECT_EQ(HighestHostIPAddress(Ip(192, 168, 1, 0), Ip(255, 255, 255, 0)), Ip(192, 168, 1, 254));
    EXPECT_EQ(HighestHostIPAddress(Ip(10, 0, 0, 0), Ip(255, 0, 0, 0)), Ip(10, 255, 255, 254));
    EXPECT_EQ(MaskIPAddress(Ip(192, 168, 1, 77), Ip(255, 255, 255, 0)), Ip(192, 168, 1, 0));
    EXPECT_EQ(OrIPAddresses(Ip(192, 168, 1, 0), Ip(0, 0, 0, 9)), Ip(192, 168, 1, 9));
}

TEST(IPAddress, CompareUsesTheFullUnsignedRange)
{
    EXPECT_EQ(CompareIPAddresses(Ip(10, 0, 0, 2), Ip(10, 0, 0, 1)), 1);
    EXPECT_EQ(CompareIPAddresses(Ip(10, 0, 0, 1), Ip(10, 0, 0, 1)), 0);
    // Addresses above 127.255.255.255 stay above the lower ones.
    EXPECT_EQ(CompareIPAddresses(0xFFFFFFFF, 0), 4294967295LL);
    // The result is the full difference, not just a sign. Here it is -3221225472, which needs 64
    // bits; in 32 bits the order would turn round.
    EXPECT_EQ(CompareIPAddresses(0, Ip(192, 0, 0, 0)), -static_cast<qint64>(Ip(192, 0, 0, 0)));
    EXPECT_EQ(LongWordToInt64(0xFFFFFFFF), 4294967295LL);
    // Only the low 32 bits are kept, so 0x1FFFFFFFE loses its top 1 and -1 becomes all ones.
    EXPECT_EQ(Int64ToLongWord(0x1FFFFFFFELL), 0xFFFFFFFEu);
    EXPECT_EQ(Int64ToLongWord(-1), 0xFFFFFFFFu);
}

// ---- Hex -------------------------------------------------------------------

TEST(Hex, Nibbles)
{
    struct Case
    {
        char c;
        int nibble;
    };
    // Letters past F are accepted and count on: Z is 10 + 25 = 35. The high nibble is cut to a
    // byte, so Z gives 35 << 4 = 560, and 560 & 0xFF = 48, while g gives 256 and so 0. Callers
    // that need real hex digits must check for them separately.
    for (const Case& c :
         {Case{'0', 0}, Case{'9', 9}, Case{'A', 10}, Case{'f', 15}, Case{'F', 15}, Case{'g', 16}, Case{'Z', 35}}) {
        EXPECT_EQ(HexCharToNibble(QLatin1Char(c.c)), c.nibble) << c.c;
        EXPECT_EQ(HexCharToHighNibble(QLatin1Char(c.c)), (c.nibble << 4) & 0xFF) << c.c;
    }
    // Apart from the minus sign and the blank, these are the direct ASCII neighbours of the digit
    // and letter ranges, where a range check that is off by one would let them in.
    for (char bad : {'-', ' ', '@', '[', '`', '{', '/', ':'}) {
        try {
            HexCharToNibble(QLatin1Char(bad));
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid Hexidecimal Value '%1'").arg(QLatin1Char(bad)));
        }
    }
    // A letter outside ASCII is refused as well.
    EXPECT_THROW(HexCharToHighNibble(QChar(0x00E9)), Exception);
    EXPECT_EQ(NibbleToHexChar(0), QLatin1Char('0'));
    EXPECT_EQ(NibbleToHexChar(11), QLatin1Char('B'));
}

TEST(Hex, Bytes)
{
    // The length is passed because the data starts with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(BytesToHexText(QByteArray("\x00\x1a\xff", 3)), QStringLiteral("001AFF"));
    EXPECT_EQ(HexTextToBytes(QStringLiteral("001aFF")), QByteArray("\x00\x1a\xff", 3));
    EXPECT_EQ(HexTextToBytes(QStringLiteral("ABC")), QByteArray("\xab\x0c", 2)); // a last single digit
    EXPECT_EQ(HexTextToBytes(QString()), QByteArray());
    // Stricter than HexCharToNibble, which takes G as 16: here G raises an error, and of the more
    // specific type EConvertError.
    EXPECT_THROW(HexTextToBytes(QStringLiteral("0G")), EConvertError);
    EXPECT_THROW(HexTextToBytes(QStringLiteral("00-1")), EConvertError);
}

TEST(Hex, WideTextRoundTrip)
{
    EXPECT_EQ(WideTextToHex(QString(QChar(0x00E9))), QStringLiteral("00E9"));
    EXPECT_EQ(HexToWideText(QStringLiteral("00E9")), QString(QChar(0x00E9)));
    EXPECT_EQ(HexToWideText(QStringLiteral("00e9")), QString(QChar(0x00E9)));
    // Text beyond ASCII, line breaks, markup characters, a NUL and a surrogate pair. The
    // conversion works on UTF-16 units, so the pair counts as two and takes eight digits, which
    // keeps the length at exactly four times the size.
    const QString mixed = QStringLiteral("A\u20AC\r\n\"<>'&") + QChar(0) + QChar(0xD83D) + QChar(0xDE00);
    EXPECT_EQ(WideTextToHex(mixed).size(), mixed.size() * 4);
    EXPECT_EQ(HexToWideText(WideTextToHex(mixed)), mixed);
    EXPECT_EQ(HexToWideText(QStringLiteral("004100")), QStringLiteral("A")); // a short last group is ignored
    EXPECT_THROW(HexToWideText(QStringLiteral("00-1")), Exception);
}

// ---- Date-time stamp -------------------------------------------------------

TEST(DateTimeStamp, PartsAndOrder)
{
    const QDateTime moment(QDate(2024, 1, 31), QTime(23, 59, 58));
    struct Case
    {
        bool dateFirst, withDate, withTime;
        const char* stamp;
    };
    // With the date last, the parts themselves are turned round too: 23:59:58 becomes 585923 and
    // the date becomes day, month, year. The separator appears only when both date and time are
    // there.
    for (const Case& c : {Case{true, true, true, "20240131 235958"}, Case{false, true, true, "585923 31012024"},
                          Case{true, true, false, "20240131"}, Case{true, false, true, "235958"},
                          Case{false, true, false, "31012024"}, Case{false, false, false, ""}}) {
        EXPECT_EQ(DateTimeStampText(c.dateFirst, c.withDate, c.withTime, QStringLiteral(" "), moment),
                  QString::fromLatin1(c.stamp))
            << c.stamp;
    }
    // The year is filled to four digits, which keeps stamps the same length: 987 becomes 0987.
    EXPECT_EQ(DateTimeStampText(true, true, true, QStringLiteral("_"), QDateTime(QDate(987, 2, 3), QTime(4, 5, 6))),
              QStringLiteral("09870203_040506"));
}

// ---- Index sorting ---------------------------------------------------------

TEST(IndexSort, RunsAndEqualValues)
{
    struct Case
    {
        std::vector<int> values;
        bool ascending;
        std::vector<int> order;
    };
    // The order column lists positions in the input, not values. The input is taken as runs that
    // rise or fall, and a run against the wanted direction is reversed whole, so equal values
    // inside it swap places. In 5, 3, 3, 9 the run 5, 3, 3 at positions 0, 1, 2 becomes 2, 1, 0,
    // and 9 follows. Replacing this with a stable sort would give 1, 2, 0, 3 and fail.
    const Case cases[] = {
        {{5, 3, 3, 9}, true, {2, 1, 0, 3}}, // one falling run, reversed with its equal values
        {{3, 5, 3}, true, {0, 2, 1}},       // the prefix's 3 first
        {{}, true, {}},
        {{7}, false, {0}},
        {{1, 1, 1}, true, {0, 1, 2}},        // no direction: never reversed
        {{1, 1, 1}, false, {0, 1, 2}},       //
        {{1, 2, 2, 3}, false, {3, 2, 1, 0}}, // a rising run against a descending sort
        {{3, 2, 2, 1}, false, {0, 1, 2, 3}}, //
        {{2, 1, 2, 1}, true, {1, 3, 0, 2}},  // runs 2,1 and 2,1
        {{4, 1, 3, 2, 5, 0}, true, {5, 1, 3, 2, 0, 4}},
    };
    for (const Case& c : cases) {
        const TLongIntArray order = SortIndexesByValues(c.values, c.ascending);
        EXPECT_EQ(std::vector<int>(order.begin(), order.end()), c.order);
    }
}

// The reference: merge each run into the sorted prefix, as written down for
// this sort; the fast version must give the same permutation.
std::vector<int> ReferenceSort(const std::vector<int>& v, bool ascending)
{
    const int n = static_cast<int>(v.size());
    // Takes positions, not values, and gives -1, 0 or 1.
    auto cmp = [&](int a, int b) { return v[a] < v[b] ? -1 : (v[a] > v[b] ? 1 : 0); };
    // The sign cmp gives for two unequal neighbours that already stand in the wanted order.
    const int wanted = ascending ? -1 : 1;
    std::vector<int> sorted;
    int i = 0;
    while (i < n) {
        // Stays 0 until the first unequal pair. Equal neighbours lengthen the run without giving
        // it a direction, and the first step the other way ends it.
        int direction = 0;
        int j = i + 1;
        while (j < n) {
            const int c = cmp(j - 1, j);
            if (c != 0) {
                const int step = c < 0 ? -1 : 1;
                if (direction == 0)
                    direction = step;
                else if (step != direction)
                    break;
            }
            ++j;
        }
        std::vector<int> run;
        for (int k = i; k < j; ++k)
            run.push_back(k);
        // A run of equal values only has direction 0 and keeps its order. In a directed run the
        // equal values are reversed along with the rest.
        if (direction != 0 && direction != wanted)
            std::reverse(run.begin(), run.end());
        std::vector<int> merged;
        std::size_t a = 0;
        std::size_t b = 0;
        while (a < sorted.size() && b < run.size()) {
            const int c = cmp(run[b], sorted[a]);
            // The new run goes first only when its value is strictly ahead; on a tie the prefix
            // wins. For 3, 5, 3 the runs are 3, 5 and 3: the tie takes position 0, then 3 comes
            // before 5, giving 0, 2, 1.
            if (c != 0 && (c < 0) == (wanted < 0))
                merged.push_back(run[b++]);
            else
                merged.push_back(sorted[a++]);
        }
        // One of the two sides is used up by now, so only one of these inserts can add anything.
        merged.insert(merged.end(), sorted.begin() + static_cast<long>(a), sorted.end());
        merged.insert(merged.end(), run.begin() + static_cast<long>(b), run.end());
        sorted = merged;
        // The element that broke the direction starts the next run. As j is at least i + 1, the
        // loop moves on every time.
        i = j;
    }
    return sorted;
}

TEST(IndexSort, AgreesWithRunByRunMergingOnRandomInput)
{
    // A fixed seed makes a failing round repeatable.
    QRandomGenerator random(20240131);
    for (int round = 0; round < 400; ++round) {
        // The upper bound is exclusive, so lengths run from 0 to 39 and empty input can come up
        // too.
        const int n = random.bounded(0, 40);
        // From 1 to 7 distinct values; with 1 the whole input is equal.
        const int spread = random.bounded(1, 8); // few distinct values: many ties
        std::vector<int> values;
        for (int i = 0; i < n; ++i)
            values.push_back(random.bounded(spread));
        for (bool ascending : {true, false}) {
            const TLongIntArray order = SortIndexesByValues(values, ascending);
            ASSERT_EQ(std::vector<int>(order.begin(), order.end()), ReferenceSort(values, ascending))
                << "round " << round << (ascending ? " ascending" : " descending");
        }
    }
}

TEST(IndexSort, LargeInputIsSortedAndAPermutation)
{
    QRandomGenerator random(7);
    std::vector<double> values(200000);
    for (double& v : values)
        v = random.generateDouble();
    const TLongIntArray order = SortIndexesByValues(values, false);
    ASSERT_EQ(order.size(), static_cast<qsizetype>(values.size()));
    // The order has as many entries as there are values, so if every position is seen, none can
    // occur twice.
    std::vector<bool> seen(values.size());
    for (qsizetype i = 0; i < order.size(); ++i) {
        seen[static_cast<std::size_t>(order[i])] = true;
        if (i > 0) {
            // Equal neighbours are allowed, as random values may repeat.
            ASSERT_GE(values[static_cast<std::size_t>(order[i - 1])], values[static_cast<std::size_t>(order[i])]);
        }
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
}

TEST(IndexSort, ByCompareFunction)
{
    const QStringList names{QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("gamma")};
    const TLongIntArray order = SortIndexesByCompare(
        names, true, [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); });
    // The compare function is given the elements, but the result holds their positions: Alpha is
    // at 1, beta at 0, gamma at 2.
    EXPECT_EQ(order, (TLongIntArray{1, 0, 2}));
}

// ---- Arrays ----------------------------------------------------------------

TEST(IntArrays, InsertDeleteAndFind)
{
    TIntegerArray a{1, 2, 3};
    // A negative index is ignored, whereas one past the end makes the array grow.
    IntArrayInsert(a, -1, 9);
    EXPECT_EQ(a, (TIntegerArray{1, 2, 3}));
    IntArrayInsert(a, 1, 9);
    EXPECT_EQ(a, (TIntegerArray{1, 9, 2, 3}));
    IntArrayInsert(a, 4, 8); // at the end
    EXPECT_EQ(a, (TIntegerArray{1, 9, 2, 3, 8}));
    IntArrayInsert(a, 7, 5); // past the end: grown with zeros
    EXPECT_EQ(a, (TIntegerArray{1, 9, 2, 3, 8, 0, 0, 5}));
    // The array has 8 elements, so 8 is already out of range. Deleting there or at -1 does
    // nothing, and only the call with 0 removes an element.
    IntArrayDelete(a, 8);
    IntArrayDelete(a, -1);
    IntArrayDelete(a, 0);
    EXPECT_EQ(a, (TIntegerArray{9, 2, 3, 8, 0, 0, 5}));
    IntArrayAppend(a, 2);
    EXPECT_EQ(IntArrayIndexOf(a, 2), 1);
    // The array is now 9, 2, 3, 8, 0, 0, 5, 2. The last argument is where the search starts: a
    // negative one counts as 0, and one past the end finds nothing.
    EXPECT_EQ(IntArrayIndexOf(a, 2, 2), 7);
    EXPECT_EQ(IntArrayIndexOf(a, 9, -5), 0);
    EXPECT_EQ(IntArrayIndexOf(a, 2, 8), -1);
    EXPECT_EQ(IntArrayIndexOf(a, 42), -1);
    EXPECT_EQ(IntArrayToText(TIntegerArray{1, -2, 3}), QStringLiteral("1, -2, 3"));
    EXPECT_EQ(IntArrayToText(TIntegerArray{}), QString());
}

TEST(IntArrays, AddSorted)
{
    struct Case
    {
        TIntegerArray before;
        int start;
        int value;
        TIntegerArray after;
        int index;
    };
    // The walk goes from start to the first element that is not less than the value. If that one
    // is equal, its index is returned and nothing is added; otherwise the value goes in front of
    // it. For 4 in 1, 3, 5 it stops at 5, index 2. Elements before start are not looked at, so a
    // start that is too high breaks the order, as 2 with start 2 shows. A negative start counts as
    // 0 and one past the end appends.
    const Case cases[] = {
        {{1, 3, 5}, 0, 4, {1, 3, 4, 5}, 2},  {{1, 3, 5}, 0, 3, {1, 3, 5}, 1}, // present: not added again
        {{1, 3, 5}, 0, 9, {1, 3, 5, 9}, 3},  {{1, 3, 5}, 0, 0, {0, 1, 3, 5}, 0},  {{}, 0, 7, {7}, 0},
        {{1, 3, 5}, 2, 2, {1, 3, 2, 5}, 2}, // the walk starts at start
        {{1, 3, 5}, 10, 2, {1, 3, 5, 2}, 3}, {{1, 3, 5}, -4, 2, {1, 2, 3, 5}, 1},
    };
    for (const Case& c : cases) {
        TIntegerArray array = c.before;
        EXPECT_EQ(IntArrayAddSorted(array, c.start, c.value), c.index);
        EXPECT_EQ(array, c.after);
    }
}

TEST(StringArrays, InsertTrimAndConvert)
{
    TStringArray s = MakeStringArray({QStringLiteral("a"), QStringLiteral("b")});
    // Index 3 in an array of two: the gap at 2 is filled with an empty text, which shows up in the
    // expected list below.
    StringArrayInsert(s, 3, QStringLiteral("d"));
    StringArrayInsert(s, 0, QStringLiteral("z"));
    StringArrayInsert(s, -1, QStringLiteral("never"));
    StringArrayAppend(s, QStringLiteral("e"));
    EXPECT_EQ(s, (QStringList{"z", "a", "b", "", "d", "e"}));
    EXPECT_EQ(StringArrayToLines(QStringList{"x", "y"}), QStringLiteral("x\r\ny"));

    TStringArray numbers{QStringLiteral(" 1"), QStringLiteral("-2 "), QStringLiteral("\t3\t")};
    // Blanks and tabs on both sides are accepted here, although TryTextToInt refuses trailing
    // ones.
    EXPECT_EQ(StringArrayToIntArray(numbers), (TIntegerArray{1, -2, 3}));
    TrimStringArray(numbers);
    EXPECT_EQ(numbers, (QStringList{"1", "-2", "3"}));
    // A single bad entry makes the whole conversion fail; no partial array is returned.
    EXPECT_THROW(StringArrayToIntArray(QStringList{"1", "x"}), EConvertError);
}

TEST(ObjectArrays, ConcatAndFree)
{
    int a = 1, b = 2, c = 3;
    // An empty list adds nothing, and the order of the lists and of their pointers is kept.
    const QList<int*> all = ConcatObjectArrays<int>({{&a}, {}, {&b, &c}});
    EXPECT_EQ(all, (QList<int*>{&a, &b, &c}));

    // Counts its living instances in an int outside the object, so the destruction can still be
    // checked when the object is gone.
    struct TCounted
    {
        int* Alive;
        explicit TCounted(int* alive) : Alive(alive) { ++*Alive; }
        ~TCounted() { --*Alive; }
    };
    int alive = 0;
    auto object = std::make_unique<TCounted>(&alive);
    FreeObjectAndNil(object);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(object, nullptr);
}

// ---- Texts -----------------------------------------------------------------

TEST(Texts, SearchAndCut)
{
    EXPECT_TRUE(EndsWithText(QStringLiteral("file.xml"), QStringLiteral(".xml")));
    EXPECT_FALSE(EndsWithText(QStringLiteral("file.xml"), QStringLiteral(".XML")));
    EXPECT_TRUE(EndsWithText(QStringLiteral("x"), QString()));
    // A suffix longer than the text must give false, not read before its start.
    EXPECT_FALSE(EndsWithText(QStringLiteral("ml"), QStringLiteral(".xml")));

    // The arguments are start, searched text, then the text to search. In xabab the matches are at
    // 2 and 4, so a start of 3 gives 4 and a start of 5 gives 0.
    EXPECT_EQ(FindTextFrom(1, QStringLiteral("ab"), QStringLiteral("xabab")), 2);
    EXPECT_EQ(FindTextFrom(3, QStringLiteral("ab"), QStringLiteral("xabab")), 4);
    EXPECT_EQ(FindTextFrom(5, QStringLiteral("ab"), QStringLiteral("xabab")), 0);
    EXPECT_EQ(FindTextFrom(1, QStringLiteral("AB"), QStringLiteral("xabab")), 0);
    EXPECT_EQ(FindTextFrom(99, QStringLiteral("a"), QStringLiteral("a")), 0);

    QString text = QStringLiteral("one, two, three");
    EXPECT_EQ(CutFirstToken(text, QStringLiteral(", ")), QStringLiteral("one"));
    EXPECT_EQ(text, QStringLiteral("two, three"));
    // Without the separator the whole text is the token and nothing stays behind, so a loop that
    // cuts until the text is empty comes to an end.
    EXPECT_EQ(CutFirstToken(text, QStringLiteral(";")), QStringLiteral("two, three"));
    EXPECT_EQ(text, QString());

    QString left = QStringLiteral("L"), right = QStringLiteral("R");
    EXPECT_FALSE(SplitAtSeparator(QStringLiteral("abc"), QStringLiteral("="), left, right));
    // Neither output is touched when the separator is missing.
    EXPECT_EQ(left + right, QStringLiteral("LR"));
    // Only the first separator splits; later ones stay in the right part.
    EXPECT_TRUE(SplitAtSeparator(QStringLiteral("k=v=w"), QStringLiteral("="), left, right));
    EXPECT_EQ(left, QStringLiteral("k"));
    EXPECT_EQ(right, QStringLiteral("v=w"));
}

TEST(Texts, CharacterClasses)
{
    EXPECT_EQ(RemoveCharsInSet(QStringLiteral("a-b_c d"), QStringLiteral("-_ ")), QStringLiteral("abcd"));
    EXPECT_EQ(RemoveNulChars(QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0)), QStringLiteral("ab"));
    for (char c : {'"', '*', '/', ':', '<', '>', '?', '\\', '|', '\t', '\x1f', '\0'})
        EXPECT_TRUE(IsInvalidFileNameChar(QLatin1Char(c))) << int(c);
    for (char c : {' ', '.', '-', '_', 'a', '\''})
        EXPECT_FALSE(IsInvalidFileNameChar(QLatin1Char(c))) << c;
    // Invalid characters are dropped, not replaced, so different names can end up the same. Blanks
    // and dots stay.
    EXPECT_EQ(RemoveInvalidFileNameChars(QStringLiteral("Unit 5: \"North\"/pump?.xml")),
              QStringLiteral("Unit 5 Northpump.xml"));

    struct Case
    {
        const char* text;
        int nonDigit;
        int nonAlphaNum;
    };
    // An empty text has its first non-digit at 1, so 0 means at least one digit and digits only.
    // The alphanumeric search gives 0 for an empty text, so there the caller must check for
    // emptiness.
    for (const Case& c : {Case{"", 1, 0}, Case{"123", 0, 0}, Case{"12a", 3, 0}, Case{"a1", 1, 0}, Case{"ab_c", 1, 3},
                          Case{"1 2", 2, 2}}) {
        EXPECT_EQ(FirstNonDigitPos(QString::fromLatin1(c.text)), c.nonDigit) << c.text;
        EXPECT_EQ(FirstNonAlphaNumPos(QString::fromLatin1(c.text)), c.nonAlphaNum) << c.text;
    }
    EXPECT_EQ(FirstNonAlphaNumPos(QStringLiteral("ab\u00E9")), 3); // only ASCII letters count
    EXPECT_TRUE(IsDigitChar(QLatin1Char('0')));
    EXPECT_FALSE(IsDigitChar(QChar(0x0663))); // an Arabic-Indic digit
}

TEST(Texts, LineFeedsBecomeCrLf)
{
    EXPECT_EQ(ExpandLineFeeds(QStringLiteral("a\nb\n")), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(ExpandLineFeeds(QStringLiteral("a\r\nb")), QStringLiteral("a\r\nb")); // not doubled
    EXPECT_EQ(ExpandLineFeeds(QStringLiteral("a\rb")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(ExpandLineFeeds(QStringLiteral("\n\n")), QStringLiteral("\r\n\r\n"));
}

// A cause and its consequence read as sentences, whatever the cause ends
// with; a list of causes keeps a line each, the consequence apart.
TEST(Texts, ACauseAndItsConsequenceAreJoinedAsSentences)
{
    const QString then = QStringLiteral("Project may not have been successfully restored.");
    struct TCase
    {
        QString Cause;
        QString Expected;
    };
    // The cause is trimmed and gets a full stop unless it ends with a full stop, an exclamation
    // mark or a question mark. Several lines are closed one by one, blank lines among them are
    // dropped, and an empty line then sets the consequence apart. A cause of nothing but white
    // space leaves the consequence alone.
    const std::vector<TCase> cases = {
        {QStringLiteral("../x.bin: refused: the name leaves the folder"),
         QStringLiteral("../x.bin: refused: the name leaves the folder. ") + then},
        {QStringLiteral("\"/p/Units.DBF\" could not be written: Input/output error."),
         QStringLiteral("\"/p/Units.DBF\" could not be written: Input/output error. ") + then},
        {QStringLiteral("  Done!  "), QStringLiteral("Done! ") + then},
        {QStringLiteral("Really?"), QStringLiteral("Really? ") + then},
        {QStringLiteral("a: refused\r\n\r\nb: damaged.\n"),
         QStringLiteral("a: refused.\r\nb: damaged.\r\n\r\n") + then},
        {QString(), then},
        {QStringLiteral(" \r\n "), then},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(JoinSentences(c.Cause, then), c.Expected) << c.Cause.toStdString();
    // Without a consequence the cause is still closed as a sentence, with no blank left at the
    // end.
    EXPECT_EQ(JoinSentences(QStringLiteral("No space left on device"), QString()),
              QStringLiteral("No space left on device."));
}

TEST(Splitting, Separators)
{
    struct Case
    {
        QString text;
        QStringList parts;
    };
    // A run of separators counts as one. At the start it is dropped, at the end it leaves one
    // empty part, and a text without words gives one empty part, not an empty list. CR, LF and
    // backspace separate as the blank does, but the tab does not.
    const Case whitespace[] = {
        {"a  b", {"a", "b"}}, {"a b ", {"a", "b", ""}},
        {"  a", {"a"}},       {"", {""}},
        {"   ", {""}},        {QStringLiteral("a\r\n\bb\tc"), {"a", "b\tc"}},
    };
    for (const Case& c : whitespace)
        EXPECT_EQ(SplitOnWhitespace(c.text), c.parts) << c.text.toStdString();
    // The same rules with a chosen character: the leading pair vanishes, the inner pair is one
    // cut, and the last one leaves an empty part.
    EXPECT_EQ(SplitOnChar(QStringLiteral(";;a;b;;c;"), QLatin1Char(';')), (QStringList{"a", "b", "c", ""}));

    // CR LF is one break, but LF CR is two, so a line between them comes out empty. CR CR LF is a
    // lone CR followed by one pair, also two breaks. A break at the end leaves an empty last line.
    const Case lines[] = {
        {"a\r\nb\n", {"a", "b", ""}}, {"a\rb", {"a", "b"}}, {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}}, {"", {""}},           {"x", {"x"}},
    };
    for (const Case& c : lines)
        EXPECT_EQ(SplitLines(c.text), c.parts) << c.text.toStdString();
}

TEST(Splitting, DelimitedFields)
{
    struct Case
    {
        QString text;
        QStringList fields;
    };
    // A quote opens a quoted field only as its first character, so x"y" keeps its quotes. Inside
    // such a field a doubled quote stands for one and separators are plain text. An empty text has
    // no fields, while a pair of quotes is one empty field. Blanks are never trimmed.
    const Case cases[] = {
        {"10,20,5", {"10", "20", "5"}},
        {"1,\"a,b\",x\"y\"", {"1", "a,b", "x\"y\""}},
        {"a,b", {"a", "b"}},
        {"", {}},
        {"a,b,", {"a", "b"}}, // no empty last field
        {",a", {"", "a"}},
        {"a,,b", {"a", "", "b"}},
        {"\"say \"\"hi\"\"\",z", {"say \"hi\"", "z"}},
        {"\"ab\"cd,e", {"abcd", "e"}}, // runs on unquoted after the closing quote
        {"\"open,end", {"open,end"}},  // unclosed: to the end
        {"\"\"", {""}},
        {" a , b ", {" a ", " b "}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommaText(c.text), c.fields) << c.text.toStdString();
    EXPECT_EQ(SplitDelimitedText(QStringLiteral("'a;b';c"), QLatin1Char(';'), QLatin1Char('\'')),
              (QStringList{"a;b", "c"}));
}

TEST(VersionWords, MajorMinorAndText)
{
    // The high byte is the major number and the low byte the minor one, both written in decimal:
    // 0xFF0A is 255.10.
    EXPECT_EQ(VersionWordMajor(0x0102), 1);
    EXPECT_EQ(VersionWordMinor(0x0102), 2);
    EXPECT_EQ(VersionWordToText(0x0102), QStringLiteral("1.2"));
    EXPECT_EQ(VersionWordToText(0xFF0A), QStringLiteral("255.10"));
    EXPECT_EQ(VersionWordToText(0), QStringLiteral("0.0"));
}

} // namespace
