/*
 * Builds the XML text of table rows directly, without creating a node for each cell. The calls run
 * BeginRow, AddCell for each cell, EndRow, and at the end WriteTo. FText collects the text without
 * any layout, while FBreaks records where a line break or space may go, so one build can be
 * written compact or indented at any depth. Element names are copied unescaped and must already be
 * valid XML names.
 */
#include "foundation/xml/XMLRowText.h"

#include "foundation/xml/XMLBase.h"

#include <array>
#include <charconv>
#include <cstring>

namespace {

// The bytes character data escapes: &, <, > and the control characters but
// tab, line feed and carriage return.
constexpr std::array<bool, 256> EscapedInText = [] {
    // Byte 0 stays false, so the loops that use this table test for the terminating NUL
    // themselves.
    std::array<bool, 256> table{};
    for (int c = 1; c < 32; ++c)
        table[c] = c != '\t' && c != '\n' && c != '\r';
    table['&'] = table['<'] = table['>'] = true;
    return table;
}();

pugi::xml_node FirstChildOfType(pugi::xml_node node, pugi::xml_node_type type)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == type)
            return child;
    return {};
}

// Copies a short text (a name, a few digits) without a library call: one or
// two moves that may overlap, each of a size known here.
inline char* CopyShort(char* out, const char* text, std::size_t size)
{
    // The two moves cover the text from both ends. For 11 bytes they take bytes 0 to 7 and 3 to
    // 10, and the shared bytes are written twice with the same values.
    if (size >= 8) {
        if (size > 16) {
            std::memcpy(out, text, size);
            return out + size;
        }
        std::uint64_t first;
        std::uint64_t last;
        std::memcpy(&first, text, 8);
        std::memcpy(&last, text + size - 8, 8);
        std::memcpy(out, &first, 8);
        std::memcpy(out + size - 8, &last, 8);
    } else if (size >= 4) {
        std::uint32_t first;
        std::uint32_t last;
        std::memcpy(&first, text, 4);
        std::memcpy(&last, text + size - 4, 4);
        std::memcpy(out, &first, 4);
        std::memcpy(out + size - 4, &last, 4);
    } else if (size > 0) {
        // Covers one to three bytes without a branch: size 3 writes indexes 0, 1 and 2, size 2
        // writes 0, 1 and 1, and size 1 writes index 0 three times.
        out[0] = text[0];
        out[size / 2] = text[size / 2];
        out[size - 1] = text[size - 1];
    }
    return out + size;
}

// Writes the decimal digits of a number (with a minus sign), as
// QString::number does, to at most 11 characters from `out`. Small numbers,
// most of a table's, take a step of their own.
inline char* WriteDecimal(char* out, qint32 number)
{
    if (number >= 0 && number < 100) {
        if (number >= 10)
            *out++ = char('0' + number / 10);
        *out++ = char('0' + number % 10);
        return out;
    }
    return std::to_chars(out, out + 11, number).ptr;
}

// The bytes of a text up to its first NUL when none of them is escaped;
// -1 where one is.
std::ptrdiff_t PlainLength(const char* text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s && !EscapedInText[*s])
        ++s;
    return *s ? -1 : reinterpret_cast<const char*>(s) - text;
}

} // namespace

// ---- TXMLCellValue ----------------------------------------------------------------

void TXMLCellValue::Assign(TKind kind, const QString& text)
{
    FKind = kind;
    // Without this reset, a value that held a number before would go on returning the old digits
    // from Data().
    FIsNumber = false;
    AssignUtf8Terminated(FBytes, text);
}

// A number is formatted into FDigits on each call, so the pointer is good only while this value
// lives and stays unchanged. The range passed to to_chars leaves one byte for the NUL.
const char* TXMLCellValue::Data() const
{
    if (FKind == None)
        return "";
    if (!FIsNumber)
        return FBytes.constData();
    // At most 11 characters ("-2147483648").
    *std::to_chars(FDigits, FDigits + sizeof FDigits - 1, FNumber).ptr = '\0';
    return FDigits;
}

// None leaves the node as it is. CData reuses the first CDATA child if there is one, so writing
// repeatedly does not pile up sections.
void TXMLCellValue::WriteTo(pugi::xml_node node) const
{
    if (FKind == None || !node)
        return;
    if (FKind == Text) {
        TXMLBase::SetNodeTextUtf8(node, Data());
        return;
    }
    pugi::xml_node child = FirstChildOfType(node, pugi::node_cdata);
    if (!child)
        child = node.append_child(pugi::node_cdata);
    child.set_value(Data());
}

// ---- Escaping ---------------------------------------------------------------------

void AppendEscapedXMLText(std::string& out, const char* text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    for (;;) {
        const unsigned char* plain = s;
        while (*s && !EscapedInText[*s])
            ++s;
        // Unescaped bytes are appended as a whole run, up to the next special byte or the end.
        out.append(reinterpret_cast<const char*>(plain), std::size_t(s - plain));
        switch (*s) {
        case 0:
            return;
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        default: {
            // Only control characters below 32 get here, so two digits are enough: byte 11 gives
            // the reference number 11, byte 1 gives 01.
            const char reference[] = {'&', '#', char('0' + *s / 10), char('0' + *s % 10), ';'};
            out.append(reference, sizeof reference);
        }
        }
        ++s;
    }
}

void AppendXMLCData(std::string& out, const char* text)
{
    // The loop body runs at least once, so an empty text still yields one empty section. The text
    // "a]]>b" yields two, holding "a]]" and ">b".
    const char* s = text;
    do {
        out.append("<![CDATA[");
        const char* start = s;
        // "]]>" would end the section: "]]" closes it, ">" opens the next.
        while (*s && !(s[0] == ']' && s[1] == ']' && s[2] == '>'))
            ++s;
        if (*s)
            s += 2;
        out.append(start, std::size_t(s - start));
        out.append("]]>");
    } while (*s);
}

// ---- TXMLRowText ------------------------------------------------------------------

void TXMLRowText::BreakFar(TBreak kind, std::size_t step)
{
    for (; step > LongestStep; step -= LongestStep)
        FBreaks.Push(LongestStep << 2 | Skip);
    FBreaks.Push(std::uint32_t(step) << 2 | kind);
}

void TXMLRowText::BeginRow(std::string_view name)
{
    // The first row gets no break before it, so placing that row on its line is up to the caller
    // of WriteTo.
    if (FRows > 0)
        Break(RowLine);
    if (name != FRowName)
        FRowName.assign(name);
    // The start tag is left open, because only the next call tells whether the row has cells: the
    // first AddCell closes it, or EndRow ends the element as empty.
    if (char* out = FText.Room(1 + name.size())) {
        *out++ = '<';
        FText.Advance(CopyShort(out, name.data(), name.size()));
    } else {
        FText.Push('<');
        FText.Append(FRowName);
    }
    FCellsInRow = 0;
}

void TXMLRowText::AppendPlainCell(std::string_view name, const char* text, std::size_t size)
{
    // Names and values are short: the cell is written straight into the
    // block where it fits.
    if (char* out = FText.Room(2 * name.size() + size + 5)) {
        *out++ = '<';
        out = CopyShort(out, name.data(), name.size());
        *out++ = '>';
        out = CopyShort(out, text, size);
        *out++ = '<';
        *out++ = '/';
        out = CopyShort(out, name.data(), name.size());
        *out++ = '>';
        FText.Advance(out);
        return;
    }
    FText.Push('<');
    FText.Append(name);
    FText.Push('>');
    FText.Append(text, size);
    FText.Append("</");
    FText.Append(name);
    FText.Push('>');
}

void TXMLRowText::AppendNumberCell(std::string_view name, qint32 number)
{
    // At most 11 characters ("-2147483648").
    constexpr std::size_t LongestNumber = 11;
    if (char* out = FText.Room(2 * name.size() + LongestNumber + 5)) {
        *out++ = '<';
        out = CopyShort(out, name.data(), name.size());
        *out++ = '>';
        out = WriteDecimal(out, number);
        *out++ = '<';
        *out++ = '/';
        out = CopyShort(out, name.data(), name.size());
        *out++ = '>';
        FText.Advance(out);
        return;
    }
    // The room asked for above assumed the longest number. With the real length the cell may still
    // fit, which AppendPlainCell tries before appending piece by piece.
    char digits[LongestNumber];
    const char* end = WriteDecimal(digits, number);
    AppendPlainCell(name, digits, std::size_t(end - digits));
}

void TXMLRowText::AddCell(std::string_view name, const TXMLCellValue& value)
{
    // A number, nearly every cell, is written in one step where the block
    // has room: the end of the row's start tag, the break, the cell.
    constexpr std::size_t LongestNumber = 11;
    // The leading 1 in the room is for the bracket that closes the row's start tag. When there is
    // no room, nothing has been written or counted yet, so the general path below starts afresh.
    if (value.IsNumber())
        if (char* out = FText.Room(1 + 2 * name.size() + LongestNumber + 5)) {
            if (FCellsInRow++ == 0)
                *out++ = '>';
            // The break is taken after that bracket and before the cell, at a position FText has
            // not yet been advanced to, hence the offset computed from `out`.
            BreakAt(CellLine, FText.OffsetOf(out));
            *out++ = '<';
            out = CopyShort(out, name.data(), name.size());
            *out++ = '>';
            out = WriteDecimal(out, value.Number());
            *out++ = '<';
            *out++ = '/';
            out = CopyShort(out, name.data(), name.size());
            *out++ = '>';
            FText.Advance(out);
            return;
        }
    if (FCellsInRow++ == 0)
        FText.Push('>');
    Break(CellLine);
    if (value.IsNumber()) {
        AppendNumberCell(name, value.Number());
        return;
    }
    // Text that needs no escaping skips the FEscaped buffer. Empty text also goes this way and
    // gets a start and an end tag, unlike None, which becomes a self-closing element.
    if (value.Kind() == TXMLCellValue::Text)
        if (const std::ptrdiff_t plain = PlainLength(value.Data()); plain >= 0) {
            AppendPlainCell(name, value.Data(), std::size_t(plain));
            return;
        }
    FText.Push('<');
    FText.Append(name);
    switch (value.Kind()) {
    case TXMLCellValue::None:
        Break(EmptySpace);
        FText.Append("/>");
        return;
    case TXMLCellValue::Text:
        FText.Push('>');
        // FEscaped is shared by all cells and the escaping functions append to it, so it must be
        // emptied first.
        FEscaped.clear();
        AppendEscapedXMLText(FEscaped, value.Data());
        FText.Append(FEscaped);
        break;
    case TXMLCellValue::CData:
        FText.Push('>');
        FEscaped.clear();
        AppendXMLCData(FEscaped, value.Data());
        FText.Append(FEscaped);
        break;
    }
    FText.Append("</");
    FText.Append(name);
    FText.Push('>');
}

void TXMLRowText::EndRow()
{
    ++FRows;
    // The start tag is still open here, so the row becomes a self-closing element, with a space
    // before the slash in indented output only.
    if (FCellsInRow == 0) {
        Break(EmptySpace);
        FText.Append("/>");
        return;
    }
    Break(RowLine);
    if (char* out = FText.Room(3 + FRowName.size())) {
        *out++ = '<';
        *out++ = '/';
        out = CopyShort(out, FRowName.data(), FRowName.size());
        *out++ = '>';
        FText.Advance(out);
        return;
    }
    FText.Append("</");
    FText.Append(FRowName);
    FText.Push('>');
}

void TXMLRowText::WriteTo(QByteArray& out, bool indented, const char* indent, unsigned depth) const
{
    const auto append = [&out](const char* text, std::size_t length) { out.append(text, qsizetype(length)); };
    const std::size_t size = FText.Size();
    // Compact output ignores FBreaks and copies the text as it stands.
    if (!indented) {
        out.reserve(out.size() + qsizetype(size));
        FText.ForEachSpan(0, size, append);
        return;
    }
    const std::size_t indentLength = std::strlen(indent);
    // Reserves for the deepest case, a newline and depth + 1 indents at each break, although row
    // lines and spaces need less.
    out.reserve(out.size() + qsizetype(size + FBreakCount * (1 + indentLength * (depth + 1))));
    // `offset` follows the recorded distances and `at` marks the end of the text already written.
    // Both live outside the lambda because the breaks may arrive in several spans.
    std::size_t at = 0;
    std::size_t offset = 0;
    FBreaks.ForEachSpan(0, FBreaks.Size(), [&](const std::uint32_t* breaks, std::size_t count) {
        for (std::size_t n = 0; n < count; ++n) {
            const std::uint32_t brk = breaks[n];
            offset += brk >> 2;
            const auto kind = TBreak(brk & 3);
            // A Skip only moves `offset`; the text it passes over is written with the next real
            // break.
            if (kind == Skip)
                continue;
            FText.ForEachSpan(at, offset, append);
            at = offset;
            if (kind == EmptySpace) {
                out.append(' ');
                continue;
            }
            out.append('\n');
            // Cells stand one level below their row: at depth 2 a cell line gets three indents and
            // a row line two.
            for (unsigned level = kind == CellLine ? depth + 1 : depth; level > 0; --level)
                out.append(indent, qsizetype(indentLength));
        }
    });
    // Writes what follows the last break, such as the final row's end tag.
    FText.ForEachSpan(at, size, append);
}
