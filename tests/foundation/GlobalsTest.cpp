/*
 * Checks the shared helpers: unique identifiers, checks of typed entries, ranges, byte and word
 * arrays, parent folders and the freeing of timers. The identifier tests put a fixed clock and
 * fixed random draws in place of the real source, so that exact digits can be expected. The entry
 * checks report through a scripted prompt shared by the tests, whose records must be empty when
 * such a test begins. The other tests call their helper directly with small tables or single
 * values.
 */
#include "foundation/core/Globals.h"

#include "QtPrinters.h"
#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <deque>

using tarvix::test::TestPrompt;

namespace {

// Installs a fixed clock and a scripted random sequence for one test.
class TFixedIDSource
{
public:
    // The clock is captured by value and answers the same moment at each call. The random source
    // reads the deque through this, so the object must stay where it was built while it is
    // installed.
    TFixedIDSource(QDateTime now, std::deque<quint32> randoms)
        : FRandoms(std::move(randoms)), FInstall(UniqueIDSourceSeam(), {[now] { return now; },
                                                                        [this] {
                                                                            const quint32 next = FRandoms.front();
                                                                            // The last draw is never removed, so it repeats
                                                                            // without end: {42} gives 42 each time. The list
                                                                            // must hold at least one number, as front() on an
                                                                            // empty deque is undefined.
                                                                            if (FRandoms.size() > 1)
                                                                                FRandoms.pop_front();
                                                                            return next;
                                                                        }})
    {}

private:
    // Must stay declared before FInstall: members are destroyed in reverse order, so the draws
    // outlive the installed source that reads them.
    std::deque<quint32> FRandoms;
    TScopedInstall<TUniqueIDSource> FInstall;
};

// The minute, 5, differs from the other parts of the date and time, so it would show if it slipped
// into an identifier.
const QDateTime Moment(QDate(2021, 3, 2), QTime(10, 5, 7, 123));

TEST(UniqueID, LayoutLeavesOutTheMinutes)
{
    TFixedIDSource source(Moment, {42});
    const QString id = MakeUniqueID(99);
    // prefix, year, month, day, hour, second, milliseconds, random
    EXPECT_EQ(id, QStringLiteral("99"
                                 "2021"
                                 "03"
                                 "02"
                                 "10"
                                 "07"
                                 "0123"
                                 "000042"));
    // 2 digits of prefix, 4 of year, 2 each of month, day, hour and second, 4 of milliseconds and
    // 6 of random part make 24.
    EXPECT_EQ(id.size(), 24);
    // Formats given parts without asking the clock or the random source; a prefix of one digit is
    // padded to two.
    EXPECT_EQ(FormatUniqueID(7, Moment, 999999), QStringLiteral("07"
                                                                "2021030210"
                                                                "07"
                                                                "0123"
                                                                "999999"));
}

TEST(UniqueID, RepeatedClockAndRandomStillGiveNewIdentifiers)
{
    // Same millisecond, same random draw: the random part counts on, and
    // wraps past 999999.
    TFixedIDSource source(Moment, {999998});
    QStringList ids;
    for (int i = 0; i < 3; ++i)
        ids << MakeUniqueID();
    // The first identifier takes the draw as it is; the next two count on from it, since clock and
    // draw repeat: 999998, 999999, then 000000, still six digits wide.
    EXPECT_EQ(ids[0].right(6), QStringLiteral("999998"));
    EXPECT_EQ(ids[1].right(6), QStringLiteral("999999"));
    EXPECT_EQ(ids[2].right(6), QStringLiteral("000000"));
    for (const QString& id : ids)
        EXPECT_EQ(id.size(), 24);
}

TEST(UniqueID, DefaultSourceGivesDistinctDigitsOnly)
{
    // Uses the real clock and random numbers. A set drops duplicates, so its size at the end
    // proves that all 2000 differ.
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = MakeUniqueID();
        ASSERT_EQ(id.size(), 24);
        ASSERT_TRUE(id.startsWith(QStringLiteral("99")));
        for (QChar c : id)
            ASSERT_TRUE(c.isDigit()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 2000);
}

TEST(Checks, NumberTexts)
{
    struct Case
    {
        const char* text;
        bool isTrue;
    };
    // Only a whole number above zero counts as true: 2 does, -5 does not, and text that is no
    // integer, such as "1.5" or an empty one, is false and not an error.
    for (const Case& c : {Case{"0", false}, Case{"x", false}, Case{"2", true}, Case{"1", true}, Case{"-5", false},
                          Case{"", false}, Case{"1.5", false}}) {
        EXPECT_EQ(NumberTextToBool(QString::fromLatin1(c.text)), c.isTrue) << c.text;
    }
    EXPECT_TRUE(IntToBool(1));
    EXPECT_FALSE(IntToBool(0));
    EXPECT_FALSE(IntToBool(-1));
}

TEST(Checks, EntryChecksShowTheirErrorBoxOnlyWhenAsked)
{
    EXPECT_TRUE(CheckIntegerEntry(QStringLiteral("12"), true));
    EXPECT_FALSE(CheckIntegerEntry(QStringLiteral("12a"), false));
    // Neither the valid entry nor the refused one with the flag off may have left a box.
    EXPECT_TRUE(TestPrompt().Records().empty());
    EXPECT_FALSE(CheckIntegerEntry(QStringLiteral("12a"), true));
    // Without the second argument the box is shown, so this call adds the second of the two errors
    // counted below.
    EXPECT_FALSE(CheckFloatEntry(QStringLiteral("1.2.3")));
    EXPECT_TRUE(CheckFloatEntry(QStringLiteral("1.25")));
    EXPECT_EQ(TestPrompt().Texts(), (QStringList{QStringLiteral("Invalid Integer Number Entry."),
                                                 QStringLiteral("Invalid Floating Point Number Entry.")}));
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 2);
}

TEST(Checks, FloatEntryFollowsTheUsersDecimalSeparator)
{
    tarvix::test::TScopedLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    EXPECT_TRUE(CheckFloatEntry(QStringLiteral("1,25")));
}

TEST(Checks, HashNumbers)
{
    // Both start with values the calls must deal with: invalid has to be cleared even for a text
    // without "#", while number has to stay -1.
    int number = -1;
    bool invalid = true;
    EXPECT_FALSE(ParseHashNumber(QStringLiteral("12"), number, invalid));
    EXPECT_FALSE(invalid);
    EXPECT_EQ(number, -1);

    EXPECT_TRUE(ParseHashNumber(QStringLiteral("#17"), number, invalid));
    EXPECT_FALSE(invalid);
    EXPECT_EQ(number, 17);
    EXPECT_TRUE(TestPrompt().Records().empty());

    // The result tells only that the text is a hash entry; whether a number followed is told by
    // invalid. On failure number keeps the 17 of the call before, and the error box appears.
    EXPECT_TRUE(ParseHashNumber(QStringLiteral("#x"), number, invalid));
    EXPECT_TRUE(invalid);
    EXPECT_EQ(number, 17);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Invalid Integer Number Entry.")});
}

TEST(Ranges, CompareAgainstBothEnds)
{
    // The members are minimum, maximum and default. Both ends belong to the range, and the default
    // plays no part in these results.
    const TIntRange range{1, 10, 5};
    EXPECT_EQ(CompareWithIntRange(0, range), -1);
    EXPECT_EQ(CompareWithIntRange(1, range), 0);
    EXPECT_EQ(CompareWithIntRange(10, range), 0);
    EXPECT_EQ(CompareWithIntRange(11, range), 1);
    const TFloatRange floats{-0.5, 0.5, 0};
    // Here the range comes first, the other way round from the integer comparison.
    EXPECT_EQ(CompareWithFloatRange(floats, -0.51), -1);
    EXPECT_EQ(CompareWithFloatRange(floats, 0.5), 0);
    EXPECT_EQ(CompareWithFloatRange(floats, 0.500001), 1);
}

TEST(ByteArrays, WordsGoHighByteFirst)
{
    TByteArrayDynamic bytes;
    ByteArrayAppendByte(bytes, 0xFF);
    ByteArrayAppendWord(bytes, 0x1234);
    ByteArrayAppendBytes(bytes, QByteArray("\x01\x02", 2));
    EXPECT_EQ(bytes, QByteArray("\xFF\x12\x34\x01\x02", 5));
    EXPECT_EQ(ByteArrayIndexOf(bytes, 0, 0x34), 2);
    EXPECT_EQ(ByteArrayIndexOf(bytes, 3, 0x34), -1);
    // A start below zero searches from the beginning. QByteArray's own indexOf would count -4 from
    // the end, start at index 1 and miss the 0xFF at index 0.
    EXPECT_EQ(ByteArrayIndexOf(bytes, -4, 0xFF), 0);
    EXPECT_TRUE(ByteArrayContains(bytes, 0xFF)); // a byte above 127 is found too
    EXPECT_FALSE(ByteArrayContains(bytes, 0x00));

    TWordArrayDynamic words;
    WordArrayAppend(words, 0xBEEF);
    WordArrayAppend(words, 1);
    EXPECT_EQ(words, (TWordArrayDynamic{0xBEEF, 1}));
}

TEST(Paths, ParentFolder)
{
    struct Case
    {
        const char* path;
        const char* parent;
    };
    // One trailing separator is ignored, then everything after the last remaining one is cut:
    // "C:\A\B\" gives "C:\A\". The result keeps its separator, and a path with none left gives an
    // empty text. Both kinds of slash are understood.
    for (const Case& c : {Case{"C:\\A\\B\\", "C:\\A\\"}, Case{"C:\\A\\B", "C:\\A\\"}, Case{"C:", ""}, Case{"", ""},
                          Case{"\\", ""}, Case{"/home/user/project/", "/home/user/"},
                          Case{"/home/user/project", "/home/user/"}, Case{"/top", "/"}, Case{"C:\\A\\\\", "C:\\A\\"}}) {
        EXPECT_EQ(ParentFolderPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.parent)) << c.path;
    }
}

TEST(Objects, FreeTimerAndNilClearsTheVariable)
{
    auto timer = std::make_unique<QTimer>();
    // A QPointer becomes null when its object is destroyed, so it shows that the timer was really
    // deleted and not merely let go by the variable.
    QPointer<QTimer> watch(timer.get());
    FreeTimerAndNil(timer);
    EXPECT_EQ(timer, nullptr);
    EXPECT_TRUE(watch.isNull());
    FreeTimerAndNil(timer); // nothing to free
}

} // namespace
