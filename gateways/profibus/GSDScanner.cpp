/*
 * Turns the raw bytes of a GSD file into logical lines with a keyword index, and takes numbers,
 * tokens and quoted text out of them. The TGSDLines constructor does the work once: it cuts
 * comments, joins continued lines, stores each result through AddLine and then calls BuildIndex.
 * After that the object is only read, and Text, Keyword and Value hand out views into FText. The
 * number readers share ReadDigits and differ in how they choose the base; on success they move
 * past the digits, on failure they leave the caller's text and value as they were.
 */
#include "gateways/profibus/GSDScanner.h"

#include <algorithm>
#include <limits>

namespace {

// Upper case, because AddLine compares it after upper-casing the line; a header in any case is
// found.
constexpr std::string_view HeaderText = "#PROFIBUS_DP";
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The answer -1 for any other character serves the scans as their stop test.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Blanks, control characters and bytes from 0x80 up separate tokens. Punctuation does not, so
// "1,2" is one token.
bool IsTokenChar(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code >= 33 && code <= 126;
}

char UpperChar(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view CutComment(std::string_view line)
{
    const std::size_t semicolon = line.find(';');
    return semicolon == std::string_view::npos ? line : line.substr(0, semicolon);
}

// Removes a closing "\" (and blanks after it); true when there was one.
bool TakeContinuation(std::string& line)
{
    std::size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    if (end == 0 || line[end - 1] != '\\')
        return false;
    // Erases from the backslash to the end; blanks in front of it stay part of the joined line.
    line.erase(end - 1);
    return true;
}

// The run of digits of `text` from `start` (hexadecimal or decimal): its
// value and the position after it. False when it does not fit: hexadecimal
// beyond 64 bits (a positive number keeps the bit pattern) or beyond 2^63
// when negative, decimal beyond the range of a signed 64-bit number.
bool ReadDigits(std::string_view text, std::size_t start, bool hex, bool negative, qint64& value, std::size_t& end)
{
    // There must be a digit at `start`: without one the result would be true with the value 0, so
    // callers look for the digit first. `end` may have moved when the call fails, so it counts
    // only on success.
    quint64 magnitude = 0;
    end = start;
    if (hex) {
        for (; end < text.size() && HexValue(text[end]) >= 0; ++end) {
            // The next shift pushes the top four bits out, so a magnitude that already uses one of
            // them is refused. Leading zeros do no harm.
            if (magnitude > (std::numeric_limits<quint64>::max() >> 4))
                return false;
            magnitude = (magnitude << 4) | static_cast<quint64>(HexValue(text[end]));
        }
        if (negative && magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
            return false;
    } else {
        // Up to 2^63 for a negative number, 2^63 - 1 otherwise.
        const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
        for (; end < text.size() && IsDigit(text[end]); ++end) {
            const auto digit = static_cast<quint64>(text[end] - '0');
            // Tests magnitude * 10 + digit <= limit without forming the product, which could wrap.
            // For a positive number at 922337203685477580 a further 7 passes (2^63 - 1), while an
            // 8 lowers the bound to 922337203685477579 and is refused.
            if (magnitude > (limit - digit) / 10)
                return false;
            magnitude = magnitude * 10 + digit;
        }
    }
    // The subtraction is unsigned, where wrapping is defined, so a magnitude of 2^63 becomes the
    // smallest qint64 without signed overflow.
    value = negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
    return true;
}

// ParseGSDNumber with the position of the text's hexadecimal prefix already
// found (npos: none).
bool ParseNumberAt(std::string_view& text, std::size_t prefix, qint64& value, bool allowNegative)
{
    const bool hex = prefix != std::string_view::npos;
    // Everything in front of the prefix is skipped: in "5,0x1F" the 5 is passed over and the
    // result is 31.
    std::size_t i = hex ? prefix + 2 : 0;
    bool negative = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (hex ? HexValue(c) >= 0 : IsDigit(c))
            break;
        // `i` moves from the "-" onto the digit, where ReadDigits has to start.
        if (!hex && allowNegative && c == '-' && i + 1 < text.size() && IsDigit(text[i + 1])) {
            negative = true;
            ++i;
            break;
        }
    }
    if (i >= text.size())
        return false;
    std::size_t end = i;
    qint64 number = 0;
    if (!ReadDigits(text, i, hex, negative, number, end))
        return false;
    value = number;
    text.remove_prefix(end);
    return true;
}

} // namespace

bool ParseGSDNumber(std::string_view& text, qint64& value, bool allowNegative)
{
    // A lower-case prefix wins even when an upper-case one stands earlier. TGSDNumberList::Next
    // has to keep this preference to give the same numbers.
    std::size_t prefix = text.find("0x");
    if (prefix == std::string_view::npos)
        prefix = text.find("0X");
    return ParseNumberAt(text, prefix, value, allowNegative);
}

TGSDNumberList::TGSDNumberList(std::string_view text) : FText(text), FLower(text.find("0x")), FUpper(text.find("0X")) {}

bool TGSDNumberList::Next(qint64& value, bool allowNegative)
{
    // A prefix found before the current position is behind it: the next one
    // is searched from here, so each part of the text is searched once.
    if (FLower != std::string_view::npos && FLower < FPos)
        FLower = FText.find("0x", FPos);
    std::size_t prefix = FLower;
    if (prefix == std::string_view::npos) {
        // Reached only when no lower-case prefix is left. Once a search has given npos it is not
        // repeated, since the position only moves forward.
        if (FUpper != std::string_view::npos && FUpper < FPos)
            FUpper = FText.find("0X", FPos);
        prefix = FUpper;
    }
    std::string_view rest = Rest();
    // ParseNumberAt counts from the start of `rest`, so the position in FText is made relative;
    // npos must stay npos to mean decimal.
    if (!ParseNumberAt(rest, prefix == std::string_view::npos ? prefix : prefix - FPos, value, allowNegative))
        return false;
    // `rest` is a tail of FText, so its length gives the new position.
    FPos = FText.size() - rest.size();
    return true;
}

bool ParseGSDPrefixedNumber(std::string_view& text, qint64& value, bool allowNegative)
{
    std::size_t i = 0;
    bool negative = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            break;
        if (allowNegative && text[i] == '-' && i + 1 < text.size() && IsDigit(text[i + 1])) {
            negative = true;
            ++i;
            break;
        }
    }
    if (i >= text.size())
        return false;
    // A hexadecimal digit must follow the "x", otherwise the 0 stands alone as a decimal number:
    // "0xZ" gives 0 and leaves "xZ".
    const bool hex = text[i] == '0' && i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
                     HexValue(text[i + 2]) >= 0;
    std::size_t end = i;
    qint64 number = 0;
    if (!ReadDigits(text, hex ? i + 2 : i, hex, negative, number, end))
        return false;
    value = number;
    text.remove_prefix(end);
    return true;
}

std::string_view GSDFirstToken(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && !IsTokenChar(text[start]))
        ++start;
    std::size_t end = start;
    while (end < text.size() && IsTokenChar(text[end]))
        ++end;
    return text.substr(start, end - start);
}

std::string_view GSDQuotedText(std::string_view text)
{
    const std::size_t open = text.find('"');
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = text.find('"', open + 1);
    return close == std::string_view::npos ? text.substr(open + 1) : text.substr(open + 1, close - open - 1);
}

std::string_view GSDAfterQuotedText(std::string_view text)
{
    const std::size_t open = text.find('"');
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = text.find('"', open + 1);
    return close == std::string_view::npos ? std::string_view() : text.substr(close + 1);
}

bool GSDContains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

QString GSDText(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string GSDUpper(std::string_view text)
{
    std::string upper(text);
    // UpperChar changes only a to z, so accented Latin-1 letters keep their byte and the locale
    // plays no part.
    std::transform(upper.begin(), upper.end(), upper.begin(), UpperChar);
    return upper;
}

// ---- TGSDLines ----

TGSDLines::TGSDLines(const QByteArray& bytes)
{
    std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (data.starts_with(Utf8Mark))
        data.remove_prefix(Utf8Mark.size());
    const std::size_t end = data.find('\x1A');
    if (end != std::string_view::npos)
        data = data.substr(0, end);
    // Cutting and joining never lengthen the text, so this one reservation holds all lines.
    FText.reserve(data.size());

    std::size_t position = 0;
    // Answers false only at the end of the data. A blank line answers true with an empty view, so
    // it does not stop the reading.
    const auto nextPhysical = [&](std::string_view& line) {
        if (position >= data.size())
            return false;
        std::size_t stop = data.find_first_of("\r\n", position);
        if (stop == std::string_view::npos)
            stop = data.size();
        line = data.substr(position, stop - position);
        position = stop;
        if (position < data.size() && data[position] == '\r') {
            // CR LF counts as one line end. Taken as two, it would put an empty line after each
            // "\" and break the continuation there.
            ++position;
            if (position < data.size() && data[position] == '\n')
                ++position;
        } else if (position < data.size()) {
            ++position; // "\n"
        }
        return true;
    };

    std::string logical;
    std::string_view physical;
    while (nextPhysical(physical)) {
        logical.assign(CutComment(physical));
        // The backslash is removed before the next line is asked for, so it is gone even when the
        // data ends there.
        while (TakeContinuation(logical) && nextPhysical(physical))
            logical.append(CutComment(physical));
        if (!logical.empty())
            AddLine(logical);
    }
    // Must follow the last AddLine, because the index keys are views into FText and would dangle
    // if the text moved.
    BuildIndex();
}

void TGSDLines::AddLine(std::string& line)
{
    const std::size_t equals = line.find('=');
    const std::size_t upperEnd = equals == std::string::npos ? line.size() : equals + 1;
    std::transform(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(upperEnd), line.begin(), UpperChar);
    TLine entry;
    entry.Offset = static_cast<quint32>(FText.size());
    entry.Length = static_cast<quint32>(line.size());
    entry.Equals = equals == std::string::npos ? -1 : static_cast<qint32>(equals);
    FText.append(line);
    FLines.push_back(entry);
    // Once FHeader is set, later lines with the same beginning change nothing.
    if (FHeader < 0 && line.starts_with(HeaderText))
        FHeader = Count() - 1;
}

void TGSDLines::BuildIndex()
{
    if (FHeader < 0)
        return;
    for (int line = FHeader + 1; line < Count(); ++line) {
        const std::string_view text = Text(line);
        // front() needs at least one character, which holds because the constructor drops empty
        // lines.
        if (!HasEquals(line) || !IsTokenChar(text.front()))
            continue;
        // Line numbers are added in ascending order, which the binary search in FindKeyword relies
        // on.
        FIndex[GSDFirstToken(Keyword(line))].push_back(line);
    }
}

std::string_view TGSDLines::Text(int line) const
{
    const TLine& entry = FLines[static_cast<std::size_t>(line)];
    return std::string_view(FText).substr(entry.Offset, entry.Length);
}

std::string_view TGSDLines::Keyword(int line) const
{
    const TLine& entry = FLines[static_cast<std::size_t>(line)];
    if (entry.Equals < 0)
        return {};
    return std::string_view(FText).substr(entry.Offset, static_cast<std::size_t>(entry.Equals));
}

std::string_view TGSDLines::Value(int line) const
{
    const TLine& entry = FLines[static_cast<std::size_t>(line)];
    if (entry.Equals < 0)
        return {};
    const auto equals = static_cast<quint32>(entry.Equals);
    // "A=12" has Length 4 and Equals 1, which leaves the 2 characters after the "=".
    return std::string_view(FText).substr(entry.Offset + equals + 1, entry.Length - equals - 1);
}

int TGSDLines::FindKeyword(std::string_view upperName, int from) const
{
    const auto found = FIndex.find(upperName);
    if (found == FIndex.end())
        return -1;
    const std::vector<int>& lines = found->second;
    const auto next = std::lower_bound(lines.begin(), lines.end(), from);
    return next == lines.end() ? -1 : *next;
}

bool TGSDLines::IsKeywordLine(int line, std::string_view upperName) const
{
    // These are the conditions of BuildIndex; if only one place changes, FindKeyword and this test
    // disagree about a line.
    if (FHeader < 0 || line <= FHeader || !HasEquals(line) || !IsTokenChar(Text(line).front()))
        return false;
    return GSDFirstToken(Keyword(line)) == upperName;
}
