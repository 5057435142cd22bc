/*
 * Pins down how durations are written as hours, minutes and seconds, and how text from a terminal
 * session is searched and cut up. The terminal part covers names for control characters, finding
 * which expected prompt has arrived, and taking tokens off the front of a buffer. The tokenizer
 * changes both of its arguments, so the checks on it form a sequence in which each call works on
 * what the previous one left.
 */
#include "foundation/text/TerminalText.h"
#include "foundation/text/TimeFunctions.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeTexts, HoursMinutesSeconds)
{
    struct Case
    {
        qint64 seconds;
        const char* text;
    };
    // Hours never roll over into days and two digits are only a minimum: 360000 / 3600 = 100 gives
    // 100:00:00.
    for (const Case& c : {Case{3725, "01:02:05"}, Case{360000, "100:00:00"}, Case{0, "00:00:00"}, Case{59, "00:00:59"},
                          Case{86399, "23:59:59"}, Case{3600LL * 100000, "100000:00:00"}}) {
        EXPECT_EQ(SecondsToHMSText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    }
    qint64 h = 0;
    int m = 0, s = 0;
    SecondsToHMS(3725, h, m, s);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 5);
    // One zero at most is put in front, so an empty text becomes 0 and not 00.
    EXPECT_EQ(PadTwoDigits(QString()), QStringLiteral("0"));
    EXPECT_EQ(PadTwoDigits(QStringLiteral("7")), QStringLiteral("07"));
    EXPECT_EQ(PadTwoDigits(QStringLiteral("123")), QStringLiteral("123"));
}

TEST(TerminalText, ControlCharacterNames)
{
    EXPECT_EQ(ControlCharNames[0], QStringLiteral("<nul>"));
    EXPECT_EQ(ControlCharNames[10], QStringLiteral("<lf>"));
    EXPECT_EQ(ControlCharNames[12], QStringLiteral("<np>"));
    EXPECT_EQ(ControlCharNames[13], QStringLiteral("<cr>"));
    EXPECT_EQ(ControlCharNames[27], QStringLiteral("<esc>"));
    EXPECT_EQ(ControlCharNames[31], QStringLiteral("<us>"));
}

TEST(TerminalText, FindsThePromptAmongTheExpectedTexts)
{
    const QStringList prompts{QStringLiteral("login:"), QString(), QStringLiteral("Password:"), QStringLiteral("# ")};
    EXPECT_EQ(IndexOfContainedText(QStringLiteral("\r\nN8 LOGIN: "), prompts, 3), 0); // case ignored
    EXPECT_EQ(IndexOfContainedText(QStringLiteral("password:"), prompts, 3), 2);      // the empty one never matches
    EXPECT_EQ(IndexOfContainedText(QStringLiteral("root@n8:~# "), prompts, 2), -1);   // beyond the highest index
    EXPECT_EQ(IndexOfContainedText(QStringLiteral("root@n8:~# "), prompts, 99), 3);
    EXPECT_EQ(IndexOfContainedText(QString(), prompts, 3), -1);
    EXPECT_EQ(IndexOfContainedText(QStringLiteral("x"), prompts, -1), -1);
}

TEST(TerminalText, FetchToCharSet)
{
    QString text = QStringLiteral("abc,def");
    QString token;
    EXPECT_TRUE(FetchToCharSet(text, token, QStringLiteral(",")));
    EXPECT_EQ(token, QStringLiteral("abc"));
    EXPECT_EQ(text, QStringLiteral("def"));
    // With no separator left the whole rest is the token, and the call still succeeds.
    EXPECT_TRUE(FetchToCharSet(text, token, QStringLiteral(",")));
    EXPECT_EQ(token, QStringLiteral("def"));
    EXPECT_EQ(text, QString());
    token = QStringLiteral("kept");
    // Only an empty text ends the sequence; the token then keeps its old value.
    EXPECT_FALSE(FetchToCharSet(text, token, QStringLiteral(",")));
    EXPECT_EQ(token, QStringLiteral("kept"));

    text = QStringLiteral("\r\nline2\r\n");
    EXPECT_TRUE(FetchToCharSet(text, token, QStringLiteral("\r\n")));
    EXPECT_EQ(token, QString());
    // One separator character is used up per call, so the LF of the CR LF pair is still there and
    // would yield another empty token.
    EXPECT_EQ(text, QStringLiteral("\nline2\r\n"));
}

} // namespace
