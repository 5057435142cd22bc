// The terminal memo: substitutions with their 85 ms break, carriage return,
// backspace, line feed and form feed, and the width limit; the capture line
// cutter; the log's line list.
#include "comms/log/TerminalScreen.h"
#include "comms/log/CaptureLines.h"
#include "comms/log/CommsLogList.h"

#include <gtest/gtest.h>

namespace {

// Feeds the text one character every `stepMs` from `startMs`.
qint64 Type(TTerminalScreen& screen, const std::string& text, qint64 startMs = 0, qint64 stepMs = 10)
{
    qint64 now = startMs;
    for (const char c : text) {
        screen.Feed(c, now);
        now += stepMs;
    }
    return now;
}

QString Shown(TTerminalScreen& screen)
{
    screen.ShowLine();
    return screen.Lines().at(screen.CurrentLine());
}

TEST(StrSubstitutionTest, CompletedPatternsAreReplaced)
{
    TStrSubstitutionProcessor processor;
    // Feed answers with the place of the completed pattern in this list: 0 for the escape
    // sequence, 1 for "ab", which has no replacement and so just disappears.
    processor.Reset({{QStringLiteral("\x1b[K"), QStringLiteral("<clr>")}, {QStringLiteral("ab")}});
    EXPECT_EQ(processor.Feed(QStringLiteral("x"), QLatin1Char('\x1b')), TStrSubstitutionProcessor::PartWay);
    EXPECT_EQ(processor.Feed(QStringLiteral("x\x1b"), QLatin1Char('[')), TStrSubstitutionProcessor::PartWay);
    EXPECT_EQ(processor.Feed(QStringLiteral("x\x1b["), QLatin1Char('K')), 0);
    EXPECT_EQ(processor.ApplySubstitution(), QStringLiteral("x<clr>"));
    processor.ClearMatches();
    EXPECT_EQ(processor.Feed(QString(), QLatin1Char('q')), TStrSubstitutionProcessor::NoMatch);
    // A mismatch tries the character as a new start: "aab" completes "ab".
    EXPECT_EQ(processor.Feed(QString(), QLatin1Char('a')), TStrSubstitutionProcessor::PartWay);
    EXPECT_EQ(processor.Feed(QStringLiteral("a"), QLatin1Char('a')), TStrSubstitutionProcessor::PartWay);
    EXPECT_EQ(processor.Feed(QStringLiteral("aa"), QLatin1Char('b')), 1);
    EXPECT_EQ(processor.ApplySubstitution(), QStringLiteral("a")); // an empty replacement
}

class TerminalScreenTest : public ::testing::Test
{
protected:
    // Screen is already built when the patterns are set, yet it replaces "#OK#": it works with
    // this Processor, not with a copy made earlier.
    void SetUp() override { Processor.Reset({{QStringLiteral("#OK#"), QStringLiteral("[ready]")}}); }
    TStrSubstitutionProcessor Processor;
    TTerminalScreen Screen{Processor};
};

TEST_F(TerminalScreenTest, ASequenceInARowIsReplacedAPauseInsideKeepsItAsTyped)
{
    Type(Screen, "go #OK#");
    EXPECT_EQ(Shown(Screen), QStringLiteral("go [ready]"));

    // "#O" at 1000 and 1010 ms, then "K#" 85 ms after the 'O', or 84.
    Screen.Clear();
    Type(Screen, "#O", 1000);
    // The time starts again at 1010, when the 'O' went in, not at the 1020 that Type returned. A
    // gap equal to the break already ends the match.
    Type(Screen, "K#", 1010 + TTerminalScreen::MatchBreakMs);
    EXPECT_EQ(Shown(Screen), QStringLiteral("#OK#"));

    Screen.Clear();
    Type(Screen, "#O", 1000);
    // The gap counts from the previous character: with a break of 85, the 'K' comes 84 ms after
    // the 'O' but 94 ms after the first '#', and the match still holds.
    Type(Screen, "K#", 1010 + TTerminalScreen::MatchBreakMs - 1);
    EXPECT_EQ(Shown(Screen), QStringLiteral("[ready]"));
}

TEST_F(TerminalScreenTest, CarriageReturnOverwritesAndBackspaceBlanks)
{
    Type(Screen, "ABCDE\rXY");
    EXPECT_EQ(Shown(Screen), QStringLiteral("XYCDE"));
    // The overwriting left the caret at 2. It steps back to 1, and the 'Y' there turns into a
    // blank because text still follows it.
    Type(Screen, "\b", 1000);
    EXPECT_EQ(Screen.Lines().at(0), QStringLiteral("X CDE"));
    EXPECT_EQ(Screen.Caret(), 1);

    Screen.Clear();
    // At the end of the line nothing follows the erased character, and no blank is left behind.
    Type(Screen, "AB\b");
    EXPECT_EQ(Screen.Lines().at(0), QStringLiteral("A"));
}

TEST_F(TerminalScreenTest, LineFeedWidthAndFormFeed)
{
    Type(Screen, "one\ntwo");
    EXPECT_EQ(Shown(Screen), QStringLiteral("two"));
    EXPECT_EQ(Screen.Lines(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));

    // 81 characters fill a line; the 82nd starts the next and is kept.
    Screen.Clear();
    const std::string line(81, 'a');
    Type(Screen, line + "bc");
    EXPECT_EQ(Shown(Screen), QStringLiteral("bc"));
    ASSERT_EQ(Screen.Lines().size(), 2);
    EXPECT_EQ(Screen.Lines().at(0), QString(81, QLatin1Char('a')));

    // The form feed leaves a request behind, which the test answers by calling Clear itself; Clear
    // runs OnCleared and takes the request back.
    Type(Screen, "x\fy");
    EXPECT_TRUE(Screen.ClearRequested());
    EXPECT_TRUE(Screen.PassEnded());
    bool cleared = false;
    Screen.OnCleared = [&] { cleared = true; };
    Screen.Clear();
    EXPECT_TRUE(cleared);
    EXPECT_EQ(Screen.Lines(), QStringList{QString()});
    EXPECT_FALSE(Screen.ClearRequested());
}

TEST(MergeLineTest, Cases)
{
    EXPECT_EQ(MergeLine(QStringLiteral("abc"), QStringLiteral("wxyz")), QStringLiteral("wxyz"));
    EXPECT_EQ(MergeLine(QStringLiteral("abc"), QString()), QStringLiteral("abc"));
    EXPECT_EQ(MergeLine(QStringLiteral("abcde"), QStringLiteral("XY")), QStringLiteral("XYcde"));
    EXPECT_EQ(MergeLine(QString(), QString()), QString());
}

TEST(CaptureLinesTest, LinesEndAtLineEndsLengthOrSilence)
{
    TCaptureLineAssembler assembler;
    QStringList lines;
    qint64 now = 0;
    for (const char c : std::string(450, 'x')) {
        const QString line = assembler.Feed(c, now++);
        if (!line.isEmpty())
            lines.append(line);
    }
    // The last character went in at 449 and now is 450, so this call comes one millisecond before
    // IdleMs has passed, the next one a millisecond after.
    EXPECT_TRUE(assembler.Idle(now + TCaptureLineAssembler::IdleMs - 2).isEmpty());
    lines.append(assembler.Idle(now + TCaptureLineAssembler::IdleMs));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 401);
    EXPECT_EQ(lines[1].size(), 49);

    EXPECT_TRUE(assembler.Feed('a', 0).isEmpty());
    // The carriage return ends the line; the line feed behind it adds nothing, so CR LF gives one
    // line.
    EXPECT_EQ(assembler.Feed('\r', 1), QStringLiteral("a"));
    EXPECT_TRUE(assembler.Feed('\n', 2).isEmpty()); // an empty line
    EXPECT_TRUE(assembler.Idle(1000).isEmpty());
}

std::unique_ptr<TCommsBuffer> Message(int n)
{
    // n becomes the byte at index 7, as two hex digits, 5 giving "05"; the tests tell the messages
    // apart by it.
    return TCommsBuffer::CreateFromLine(
        TCommsBufferClass::Gateway,
        QStringLiteral("Rx: 00 05 03 01 00 84 00 %1 01 00 07").arg(n, 2, 16, QLatin1Char('0')));
}

TEST(CommsLogListTest, TheRingDropsTheOldestAndFiltersLazily)
{
    TCommsLogList list(3);
    // Append returns the row of the new message: 0, 1, 2 and then 2 twice more, because a full
    // ring of three gives up its oldest row.
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(list.Append(Message(n), QTime(1, 2, 3), false), std::min(n - 1, 2));
    EXPECT_EQ(list.MessageCount(), 3);
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_TRUE(list.RowText(0).startsWith(QStringLiteral("Rx: 00 05 03 01 00 84 00 03")));
    EXPECT_EQ(list.data(list.index(2)).toString(), QStringLiteral("Rx: 00 05 03 01 00 84 00 05 01 00 07   "));

    list.Filter([](const TCommsBuffer& buffer) { return buffer.Data().at(7) % 2 == 1; });
    EXPECT_EQ(list.rowCount(), 2); // 3 and 5
    EXPECT_EQ(list.BufferAt(1)->Data().at(7), 5);
    // Message 6 is even and would fail the filter, yet it is listed: Append does not put it to the
    // filter. The rows are now 5 and 6, while 4 is held but not listed.
    list.Append(Message(6), QTime(1, 2, 3), true); // drops 3, which was listed
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.BufferAt(0)->Data().at(7), 5);
    EXPECT_TRUE(list.RowText(1).endsWith(QStringLiteral("Rx: 00 05 03 01 00 84 00 06 01 00 07   ")));
    EXPECT_GT(list.RowText(1).size(), list.RowText(0).size()); // with its time stamp

    // This drops 4, which has no row, so 5 and 6 stay and the new row is 2. A text given with the
    // message is shown in place of the one made from its bytes.
    list.Append(Message(7), QTime(), false, QStringLiteral("as the file had it"));
    EXPECT_EQ(list.RowText(2), QStringLiteral("as the file had it"));
    list.Clear();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.MessageCount(), 0);
    EXPECT_EQ(list.BufferAt(0), nullptr);
}

} // namespace
