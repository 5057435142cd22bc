// The line format of GSD files (device descriptions of Profibus DP slaves).
//
// A GSD file is ISO-8859-1 text of "Keyword = value" lines. `TGSDLines`
// turns the file's bytes once into its logical lines:
//   - a physical line is cut at its first ";" (also one inside quotes);
//   - a line that ends with "\" (blanks after it are allowed) continues with
//     the next physical line, whose comment is cut too;
//   - empty results are dropped; lines are not trimmed otherwise;
//   - the line is upper-cased up to and including its first "=" (a line
//     without "=" is upper-cased whole); the value keeps its case.
// Lines end with CR LF, LF or CR; a UTF-8 byte order mark at the start and
// everything from a Ctrl-Z on are ignored.
//
// Keyword searches start after the "#PROFIBUS_DP" line. A line is a keyword
// line of NAME when it begins at its first column with NAME, holds "=" and
// the first token of its keyword is NAME itself (so "User_Prm_Data" does not
// find a User_Prm_Data_Len line, and an indented line is found by no search).
// The lines of each keyword are indexed when the file is read, so a search
// costs a lookup instead of a pass over the file.
//
// Texts are views into the lines' own buffer (Latin-1 bytes) and live as
// long as the `TGSDLines`.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The value of the first number in `text`, which then holds what follows the
// number's digits, so that repeated calls take the numbers of a list one by
// one. When the text holds "0x" (or else "0X") anywhere, the number is
// hexadecimal and the scan starts just after the first such prefix;
// otherwise it is decimal. Characters before the first digit are skipped;
// in decimal with `allowNegative` a "-" directly before a digit makes the
// number negative. A run of digits that does not fit in 64 bits (hexadecimal:
// more than 64 bits; decimal: beyond the range of a signed 64-bit number) is
// refused. False, with `text` unchanged, when there is no number or it is
// refused.
bool ParseGSDNumber(std::string_view& text, qint64& value, bool allowNegative = false);
// As ParseGSDNumber, but each number is read by its own prefix: a number
// written "0x..." (or "0X...") is hexadecimal, any other is decimal, so a
// decimal number before a hexadecimal one in the same text keeps its value
// (the bounds of 0-0xffff are 0 and 0xffff). With `allowNegative` a "-"
// directly before a digit makes the number negative, in either base.
bool ParseGSDPrefixedNumber(std::string_view& text, qint64& value, bool allowNegative = false);

// The numbers of one text taken one by one exactly as repeated ParseGSDNumber
// calls take them, in time that grows only with the text's length (each
// ParseGSDNumber call searches the whole rest for a prefix, so a long list
// read that way would take time that grows with its square).
class TGSDNumberList
{
public:
    explicit TGSDNumberList(std::string_view text);
    bool Next(qint64& value, bool allowNegative = false);
    // What the numbers taken so far left of the text.
    std::string_view Rest() const { return FText.substr(FPos); }

private:
    std::string_view FText;
    std::size_t FPos = 0;
    // The first "0x" and "0X" at or after the position (npos: none), each
    // searched again only once the position has passed it.
    std::size_t FLower;
    std::size_t FUpper;
};

// The first run of characters with codes 33 to 126; empty when none.
std::string_view GSDFirstToken(std::string_view text);
// The text between the first double quote and the next one (to the end when
// the closing quote is missing); empty without a quote.
std::string_view GSDQuotedText(std::string_view text);
// The text after the first double quote's closing quote; empty when there is
// no closing quote (or no quote at all).
std::string_view GSDAfterQuotedText(std::string_view text);
bool GSDContains(std::string_view text, std::string_view part);
// Latin-1 bytes as text.
QString GSDText(std::string_view text);
// ASCII upper case, as GSD keywords compare.
std::string GSDUpper(std::string_view text);

class TGSDLines
{
public:
    explicit TGSDLines(const QByteArray& bytes);
    TGSDLines(const TGSDLines&) = delete;
    TGSDLines& operator=(const TGSDLines&) = delete;

    int Count() const { return static_cast<int>(FLines.size()); }
    // The logical line, its keyword part upper-cased.
    std::string_view Text(int line) const;
    bool HasEquals(int line) const { return FLines[static_cast<std::size_t>(line)].Equals >= 0; }
    // The text before the first "=" (upper case); empty without "=".
    std::string_view Keyword(int line) const;
    // The text after the first "=" (not trimmed); empty without "=".
    std::string_view Value(int line) const;
    // The line "#PROFIBUS_DP" (the first line that begins with it); -1 when
    // the file has none.
    int HeaderLine() const { return FHeader; }
    // The first keyword line of `upperName` at or after `from` (and after the
    // header); -1 when there is none.
    int FindKeyword(std::string_view upperName, int from) const;
    // The line is a keyword line of `upperName`.
    bool IsKeywordLine(int line, std::string_view upperName) const;
    bool Contains(int line, std::string_view upperText) const { return GSDContains(Text(line), upperText); }

private:
    struct TLine
    {
        quint32 Offset;
        quint32 Length;
        qint32 Equals; // position of the first "=", -1 without
    };

    void AddLine(std::string& line);
    void BuildIndex();

    std::string FText;
    std::vector<TLine> FLines;
    int FHeader = -1;
    // First token of the keyword (for keyword lines after the header) →
    // their lines in file order.
    std::unordered_map<std::string_view, std::vector<int>> FIndex;
};
