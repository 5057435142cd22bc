// The telnet reply buffer: line starts, reply lines, trimming, the reply
// timer.
#include "comms/n8/TelnetResponse.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The line starts the buffer must hold: after every carriage return that is
// followed by a character, the position of that character.
std::vector<int> ReferenceLineStarts(const QString& buffer)
{
    // Positions count from 1. In "a\r\rb" the second carriage return is itself a character after
    // one, so the starts are 3 and 4. A carriage return at the very end has no start yet.
    std::vector<int> starts;
    for (int position = 1; position < buffer.size(); ++position)
        if (buffer.at(position - 1) == QLatin1Char('\r'))
            starts.push_back(position + 1);
    return starts;
}

std::vector<int> LineStarts(const TTelnetResponseObject& reply)
{
    std::vector<int> starts;
    for (int i = 0; i < reply.LineStartCount(); ++i)
        starts.push_back(reply.LineStart(i));
    return starts;
}

TEST(TelnetResponse, TheShellTextsAfterConstruction)
{
    const TTelnetResponseObject reply;
    EXPECT_EQ(reply.LoginPrompts, QStringList{QStringLiteral("login:")});
    EXPECT_EQ(reply.PasswordPrompts, QStringList{QStringLiteral("Password")});
    EXPECT_EQ(reply.FailureTexts, QStringList{QStringLiteral("Login incorrect")});
    // The leading line feed is part of the prompt, so a "$ " or "# " in the middle of a line does
    // not match.
    const QStringList shell = {QStringLiteral("\n$ "), QStringLiteral("\n# ")};
    EXPECT_EQ(reply.ShellPrompts, shell);
    EXPECT_EQ(reply.Prompts, shell);
    EXPECT_EQ(reply.TimeOut, 400);
}

TEST(TelnetResponse, RepliesOfTheShell)
{
    struct TCase
    {
        const char* Name;
        // Appended one after another; where the text is cut must not change the result, which is
        // why two cases share their expected values.
        QStringList Chunks;
        std::vector<int> Starts;
        QString ReplyLines;
        QString Line0;
        QString Line1;
        QString AfterFirstLine;
    };
    const std::vector<TCase> cases = {
        {"no carriage return", {QStringLiteral("login: ")}, {}, QString(), QString(), QString(), QString()},
        {"echo, one value line and the prompt",
         {QStringLiteral("cfg read X\r\nN8\r\n# ")},
         {12, 16},
         QStringLiteral("N8"),
         QStringLiteral("N8"),
         QStringLiteral("#"),
         QStringLiteral("N8\r\n#")},
        {"a carriage return at the end of a chunk",
         {QStringLiteral("cfg read X\r"), QStringLiteral("\nN8\r"), QStringLiteral("\n# ")},
         {12, 16},
         QStringLiteral("N8"),
         QStringLiteral("N8"),
         QStringLiteral("#"),
         QStringLiteral("N8\r\n#")},
        {"two carriage returns start an empty line",
         {QStringLiteral("a\r\rb\r\n$ ")},
         {3, 4, 6},
         QStringLiteral("b"),
         QString(),
         QStringLiteral("b"),
         QStringLiteral("b\r\n$")},
        {"a telnet CR NUL is trimmed",
         {QStringLiteral("echo\r") + QChar(0) + QStringLiteral("value\r\n# ")},
         {6, 13},
         QStringLiteral("value"),
         QStringLiteral("value"),
         QStringLiteral("#"),
         QStringLiteral("value\r\n#")},
        {"only the echo", {QStringLiteral("reset\r\n")}, {7}, QString(), QString(), QString(), QString()},
    };
    for (const TCase& test : cases) {
        TTelnetResponseObject reply;
        for (const QString& chunk : test.Chunks)
            reply.Append(chunk);
        EXPECT_EQ(LineStarts(reply), test.Starts) << test.Name;
        EXPECT_EQ(reply.GetReplyLines(), test.ReplyLines) << test.Name;
        EXPECT_EQ(reply.GetLine(0), test.Line0) << test.Name;
        EXPECT_EQ(reply.GetLine(1), test.Line1) << test.Name;
        // No case has more than three line starts, so index 7 is past the end in each: the answer
        // is an empty string.
        EXPECT_EQ(reply.GetLine(7), QString()) << test.Name;
        EXPECT_EQ(reply.GetTextAfterFirstLine(), test.AfterFirstLine) << test.Name;
    }
}

TEST(TelnetResponse, TheReadMark)
{
    TTelnetResponseObject reply;
    reply.Append(QStringLiteral("abc"));
    EXPECT_EQ(reply.GetUnreadText(), QStringLiteral("abc"));
    reply.MarkAllRead();
    EXPECT_EQ(reply.GetUnreadText(), QString());
    reply.Append(QStringLiteral("d"));
    EXPECT_EQ(reply.GetUnreadText(), QString()) << "one character left is not yet unread text";
    reply.Append(QStringLiteral("e"));
    // The character held back before is not lost: it comes together with the next one.
    EXPECT_EQ(reply.GetUnreadText(), QStringLiteral("de"));
    reply.Clear();
    EXPECT_EQ(reply.Length(), 0);
    // Clear must take the mark back as well, or it would point past the end of the emptied buffer.
    EXPECT_EQ(reply.GetReadMark(), 0);
    EXPECT_EQ(reply.LineStartCount(), 0);
}

TEST(TelnetResponse, ALongBufferLosesItsFirstLineAndKeepsItsUnreadText)
{
    TTelnetResponseObject reply;
    const QString firstLine = QStringLiteral("first line of the unit's output\r\n");
    reply.Append(firstLine);
    const QString line = QStringLiteral("0123456789 a value line of the monitor\r\n");
    // Stops with at least 20 characters to spare. The ten unread ones below then fit, and the
    // count of padding characters after them stays positive.
    while (reply.Length() + line.size() + 20 <= TTelnetResponseObject::TrimThreshold)
        reply.Append(line);
    reply.MarkAllRead();
    reply.Append(QStringLiteral("unread\r\n# "));
    // Fills the buffer to exactly one above the threshold. That length still stands; the single
    // character appended next sets off the trimming.
    reply.Append(QString(TTelnetResponseObject::TrimThreshold + 1 - reply.Length(), QLatin1Char('y')));
    const QString unreadBefore = reply.GetUnreadText();
    const int lengthBefore = reply.Length();

    reply.Append(QStringLiteral("x"));
    // The first line (up to its line start less one) is gone.
    EXPECT_EQ(reply.Length(), lengthBefore + 1 - (firstLine.size() - 1));
    // The first line has 33 characters and its line start is 33, the line feed. Cutting 32 leaves
    // that line feed in front, and with no carriage return before it, it is no longer a line
    // start.
    EXPECT_TRUE(reply.Buffer().startsWith(QStringLiteral("\n0123456789")));
    // The read mark has to move back by the characters cut, or the unread text would begin too
    // late.
    EXPECT_EQ(reply.GetUnreadText(), unreadBefore + QStringLiteral("x"));
    EXPECT_EQ(LineStarts(reply), ReferenceLineStarts(reply.Buffer()));
}

TEST(TelnetResponse, ALongBufferWithoutLineStartsLosesAHundredCharacters)
{
    TTelnetResponseObject reply;
    reply.Append(QString(TTelnetResponseObject::TrimThreshold + 1, QLatin1Char('a')));
    reply.Append(QStringLiteral("b"));
    // With no carriage return there is no line to drop, so a fixed 100 characters go instead and
    // the buffer still cannot grow without end.
    EXPECT_EQ(reply.Length(), TTelnetResponseObject::TrimThreshold + 2 - 100);
}

TEST(TelnetResponse, TrimmingKeepsTheLineStartsOfAFullRescan)
{
    // The fixed seed gives the same chunks on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    TTelnetResponseObject reply;
    for (int round = 0; round < 3000; ++round) {
        QString chunk;
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i) {
            // One character in ten is a carriage return and one a line feed, drawn independently,
            // so pairs, lone ones and runs all occur, also across chunk borders.
            const unsigned pick = random() % 10;
            chunk += pick == 0 ? QLatin1Char('\r') : pick == 1 ? QLatin1Char('\n') : QLatin1Char('a' + char(pick));
        }
        reply.Append(chunk);
        // Cuts at arbitrary places, even between a carriage return and the character after it,
        // where a line start has to vanish.
        if (round % 97 == 0)
            reply.TrimFront(int(random() % 50));
        ASSERT_EQ(LineStarts(reply), ReferenceLineStarts(reply.Buffer())) << "round " << round;
    }
    // Asking for more than there is empties the buffer.
    reply.TrimFront(reply.Length() + 1);
    EXPECT_EQ(reply.Length(), 0);
}

TEST(TelnetResponse, TheReplyTimerRunsOnItsClock)
{
    qint64 now = 1000;
    TTelnetResponseObject reply;
    // The lambda reads now by reference, so changing the variable moves the clock without any
    // waiting.
    reply.SetClock([&] { return now; });
    EXPECT_FALSE(reply.TimerExpired());
    reply.StartTimer();
    now += 399;
    EXPECT_FALSE(reply.TimerExpired());
    // Started at 1000 with a time-out of 400, the timer is still running at 1399 and has expired
    // at 1400: the deadline itself counts.
    now += 1;
    EXPECT_TRUE(reply.TimerExpired());
    reply.StopTimer();
    EXPECT_FALSE(reply.TimerExpired());
    // A negative time-out acts like zero; the deadline does not move into the past.
    reply.TimeOut = -5;
    reply.StartTimer();
    EXPECT_TRUE(reply.TimerExpired()) << "no time-out: the deadline is now";
}

TEST(TelnetResponse, TrimShellTextDropsControlsAndBlanks)
{
    // The NUL behind the carriage return goes too, as a telnet line end may consist of that pair.
    // Blanks between words stay, as the next check shows.
    EXPECT_EQ(TrimShellText(QStringLiteral("\r\n\t value \r") + QChar(0)), QStringLiteral("value"));
    EXPECT_EQ(TrimShellText(QStringLiteral(" a b ")), QStringLiteral("a b"));
    EXPECT_EQ(TrimShellText(QStringLiteral("\r\n")), QString());
}

} // namespace
