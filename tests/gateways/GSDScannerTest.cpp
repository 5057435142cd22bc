// The line format of GSD files: logical lines, keyword lines and numbers.
#include "gateways/profibus/GSDScanner.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The input mixes the line endings CR LF, LF and a lone CR, and starts with a UTF-8 byte order
// mark that must not become part of the first line.
TEST(GSDLines, JoinsContinuationsCutsCommentsAndUpperCasesOnlyTheKeyword)
{
    const TGSDLines lines(QByteArray("\xEF\xBB\xBF; a comment\r\n"
                                     "#Profibus_DP\r\n"
                                     "Model_Name = \"Half;cut\"\r\n"
                                     "Module=\"Three\" 0x13, \\\n"
                                     "  0x23, \\  \r\n"
                                     " 0x10 ; tail\r"
                                     "  Indented=1\n"
                                     "   \n"
                                     "\n"
                                     "Bit(2) 0 0-1\n"
                                     "Last=\"no line end\""));
    // Seven logical lines remain: the comment line and the empty line vanish, and the three
    // physical lines of Module become one.
    ASSERT_EQ(lines.Count(), 7);
    EXPECT_EQ(lines.HeaderLine(), 0);
    EXPECT_EQ(lines.Text(0), "#PROFIBUS_DP");
    // A semicolon starts a comment even between quotes, so the closing quote is lost with the rest
    // of the line.
    EXPECT_EQ(lines.Text(1), "MODEL_NAME = \"Half");
    // The line is split exactly at the '=', and the blanks on both sides of it are kept.
    EXPECT_EQ(lines.Keyword(1), "MODEL_NAME ");
    EXPECT_EQ(lines.Value(1), " \"Half");
    // The backslash and the blanks behind it are dropped, the blanks around the joint stay: one
    // before the backslash and two of indentation make the three after "0x13,".
    EXPECT_EQ(lines.Text(2), "MODULE=\"Three\" 0x13,   0x23,  0x10 ");
    EXPECT_EQ(lines.Text(3), "  INDENTED=1");
    EXPECT_EQ(lines.Text(4), "   ") << "a line of blanks is not empty";
    EXPECT_EQ(lines.Text(5), "BIT(2) 0 0-1") << "a line without '=' is upper-cased whole";
    EXPECT_FALSE(lines.HasEquals(5));
    EXPECT_TRUE(lines.Keyword(5).empty());
    EXPECT_EQ(lines.Text(6), "LAST=\"no line end\"");
}

TEST(GSDLines, KeywordLinesBeginAtTheFirstColumnAfterTheHeaderAndMatchTheWholeToken)
{
    const TGSDLines lines(QByteArray("Vendor_Name=\"above\"\n"
                                     "#PROFIBUS_DP\n"
                                     "User_Prm_Data_Len = 2\n"
                                     "  User_Prm_Data=1,2\n"
                                     "User_Prm_Data=3,4\n"
                                     "Vendor_Name=\"below\"\n"
                                     "User_Prm_Data =5\n"));
    EXPECT_EQ(lines.FindKeyword("VENDOR_NAME", 0), 5) << "keywords above the header are never found";
    EXPECT_EQ(lines.FindKeyword("USER_PRM_DATA", 0), 4) << "not the _Len line, not the indented one";
    EXPECT_EQ(lines.FindKeyword("USER_PRM_DATA", 5), 6);
    // Index 7 is one past the last line; the search then answers -1, which lets such a walk end
    // without a check of its own.
    EXPECT_EQ(lines.FindKeyword("USER_PRM_DATA", 7), -1);
    EXPECT_EQ(lines.FindKeyword("MODULE", 0), -1);
    EXPECT_TRUE(lines.IsKeywordLine(2, "USER_PRM_DATA_LEN"));
    EXPECT_FALSE(lines.IsKeywordLine(3, "USER_PRM_DATA"));
}

TEST(GSDLines, AFileWithoutHeaderHasNoKeywordLines)
{
    // The header text is present but indented by one blank, and so does not count as a header.
    const TGSDLines lines(QByteArray("Vendor_Name=\"x\"\n #Profibus_DP\n"));
    EXPECT_EQ(lines.HeaderLine(), -1);
    EXPECT_EQ(lines.FindKeyword("VENDOR_NAME", 0), -1);
}

// Trace of "1,2 0x3,4,5 0X6,7": a small "0x" is searched first and gives 0x3; none follows, so
// "0X" gives 0x6; with no prefix left, 7 is read as decimal. In "1,2 0X3,4,5 0x6,7" the small
// prefix wins at once and 0X3 is skipped.
TEST(GSDNumbers, TakeTheNumbersOfAListOneByOne)
{
    struct TCase
    {
        const char* Text;
        bool AllowNegative;
        std::vector<qint64> Numbers;
    } cases[] = {
        {"0x0B6A", false, {0x0B6A}},
        {"2922", false, {2922}},
        {"0x13, 0x23", false, {0x13, 0x23}},
        {"0X1f,0X2E", false, {0x1F, 0x2E}},
        // A hexadecimal prefix anywhere switches the whole scan.
        {"5, 0x10", false, {0x10}},
        {"Text(12) = 7", false, {12, 7}},
        {"-10--5", true, {-10, -5}},
        {"-10--5", false, {10, 5}},
        {"0-255", false, {0, 255}},
        // The prefix searched again after each number: decimal numbers until
        // the next one, whatever case it is written in.
        {"1,2 0x3,4,5 0X6,7", false, {0x3, 0x6, 7}},
        {"1,2 0X3,4,5 0x6,7", false, {0x6, 7}},
        {"0x1, 2, 0xZ 9", false, {0x1, 0x9}},
        {"9223372036854775807", false, {std::numeric_limits<qint64>::max()}},
        {"-9223372036854775808", true, {std::numeric_limits<qint64>::min()}},
        {"0xFFFFFFFFFFFFFFFF", false, {-1}},
        // Beyond 64 bits: refused.
        {"9223372036854775808", false, {}},
        {"123456789012345678901234567890", false, {}},
        {"0x1FFFFFFFFFFFFFFFF", false, {}},
        {"no digits", false, {}},
        {"", false, {}},
    };
    for (const TCase& c : cases) {
        std::string_view text = c.Text;
        std::vector<qint64> numbers;
        qint64 value = 0;
        // A successful call moves the view past the number it took, so the loop ends when the rest
        // holds no acceptable number.
        while (ParseGSDNumber(text, value, c.AllowNegative))
            numbers.push_back(value);
        EXPECT_EQ(numbers, c.Numbers) << c.Text;
        // The text is compared only where no number was expected, since in the other cases the
        // view has already moved on.
        if (c.Numbers.empty()) {
            EXPECT_EQ(text, c.Text) << "a refused number leaves the text as it was";
        }
        // A list read in one pass takes the same numbers and leaves the same
        // rest.
        TGSDNumberList list(c.Text);
        std::vector<qint64> listed;
        while (list.Next(value, c.AllowNegative))
            listed.push_back(value);
        EXPECT_EQ(listed, c.Numbers) << c.Text;
        // Here text still holds what the first loop left over, so it must not be reset between the
        // two loops.
        EXPECT_EQ(list.Rest(), text) << c.Text;
    }
}

// Here "5, 0x10" gives 5 and 0x10, where the scan above loses the 5. In "0xZ 7" the 0 counts as a
// decimal number of its own.
TEST(GSDNumbers, ParameterValuesAreReadEachByItsOwnPrefix)
{
    struct TCase
    {
        const char* Text;
        bool AllowNegative;
        std::vector<qint64> Numbers;
    } cases[] = {
        {"0x4802 0-0xffff", false, {0x4802, 0, 0xFFFF}},
        {"5, 0x10", false, {5, 0x10}},
        {" 0X5B,0X54,0x41", false, {0x5B, 0x54, 0x41}},
        {"100 0x0-1000", false, {100, 0, 1000}},
        // A "-" before a digit is a sign: a range's "-" is found by its reader.
        {"-0x10 -0x100-0x100", true, {-0x10, -0x100, -0x100}},
        {"-10--5", true, {-10, -5}},
        {"-10--5", false, {10, 5}},
        // A prefix without a hexadecimal digit after it is no prefix.
        {"0xZ 7", false, {0, 7}},
        {"0xFFFFFFFFFFFFFFFF", false, {-1}},
        {"-0x8000000000000000", true, {std::numeric_limits<qint64>::min()}},
        // Beyond 64 bits: refused.
        {"-0x8000000000000001", true, {}},
        {"0x1FFFFFFFFFFFFFFFF", false, {}},
        {"9223372036854775808", false, {}},
        {"no digits", false, {}},
        {"", false, {}},
    };
    for (const TCase& c : cases) {
        std::string_view text = c.Text;
        std::vector<qint64> numbers;
        qint64 value = 0;
        // Follows the same contract as ParseGSDNumber: false ends the list, and a number beyond 64
        // bits is refused, not cut short.
        while (ParseGSDPrefixedNumber(text, value, c.AllowNegative))
            numbers.push_back(value);
        EXPECT_EQ(numbers, c.Numbers) << c.Text;
        if (c.Numbers.empty()) {
            EXPECT_EQ(text, c.Text) << "a refused number leaves the text as it was";
        }
    }
}

TEST(GSDNumbers, TokensAndQuotedTexts)
{
    EXPECT_EQ(GSDFirstToken("  UNSIGNED8 0 0-255"), "UNSIGNED8");
    // Control characters count as blanks, so a text made of nothing else has an empty first token.
    EXPECT_EQ(GSDFirstToken("\t\x01 "), "");
    EXPECT_EQ(GSDQuotedText("=1 \"dummy feature\" rest"), "dummy feature");
    // A missing closing quote is accepted, as happens when a semicolon inside the quotes cuts the
    // line.
    EXPECT_EQ(GSDQuotedText("\"open to the end"), "open to the end");
    EXPECT_EQ(GSDQuotedText("none"), "");
    EXPECT_EQ(GSDAfterQuotedText("\"TC\" 0x55,0x63"), " 0x55,0x63");
    // This fits the rule for open quotes: the quoted text takes everything, so nothing is left
    // after it.
    EXPECT_EQ(GSDAfterQuotedText("\"open"), "");
}

} // namespace
