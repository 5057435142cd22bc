#include "foundation/xml/XMLRowText.h"

#include "foundation/xml/XMLBase.h"

#include <array>
#include <charconv>
#include <cstring>

namespace {

// The bytes character data escapes: &, <, > and the control characters but
// tab, line feed and carriage return.
constexpr std::array<bool, 256> EscapedInText = [] {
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

} // namespace

// ---- TXMLCellValue ----------------------------------------------------------------

void TXMLCellValue::Assign(TKind kind, const QString& text)
{
    FKind = kind;
    FNumberSize = 0;
    AssignUtf8Terminated(FBytes, text);
}

void TXMLCellValue::SetInteger(qint32 value)
{
    FKind = Text;
    // At most 11 characters ("-2147483648").
    char* end = std::to_chars(FNumber, FNumber + sizeof FNumber - 1, value).ptr;
    *end = '\0';
    FNumberSize = std::uint8_t(end - FNumber);
}

void TXMLCellValue::SetBoolean(bool value)
{
    FKind = Text;
    FNumber[0] = value ? '1' : '0';
    FNumber[1] = '\0';
    FNumberSize = 1;
}

void TXMLCellValue::Clear()
{
    FKind = None;
    FNumberSize = 0;
}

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
            const char reference[] = {'&', '#', char('0' + *s / 10), char('0' + *s % 10), ';'};
            out.append(reference, sizeof reference);
        }
        }
        ++s;
    }
}

void AppendXMLCData(std::string& out, const char* text)
{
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

void TXMLRowText::Break(TBreak kind)
{
    const std::size_t offset = FText.Size();
    std::size_t step = offset - FLastBreak;
    for (; step > LongestStep; step -= LongestStep)
        FBreaks.Push(LongestStep << 2 | Skip);
    FBreaks.Push(std::uint32_t(step) << 2 | kind);
    FLastBreak = offset;
    ++FBreakCount;
}

void TXMLRowText::BeginRow(std::string_view name)
{
    if (FRows > 0)
        Break(RowLine);
    FRowName.assign(name);
    FText.Push('<');
    FText.Append(FRowName);
    FCellsInRow = 0;
}

void TXMLRowText::AppendPlainCell(std::string_view name, const char* text, std::size_t size)
{
    // Names are short: the cell is made on the stack and appended at once.
    char cell[128];
    const std::size_t length = 2 * name.size() + size + 5;
    if (length > sizeof cell) {
        FText.Push('<');
        FText.Append(name);
        FText.Push('>');
        FText.Append(text, size);
        FText.Append("</");
        FText.Append(name);
        FText.Push('>');
        return;
    }
    char* out = cell;
    *out++ = '<';
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    *out++ = '>';
    std::memcpy(out, text, size);
    out += size;
    *out++ = '<';
    *out++ = '/';
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    *out++ = '>';
    FText.Append(cell, length);
}

void TXMLRowText::AddCell(std::string_view name, const TXMLCellValue& value)
{
    if (FCellsInRow++ == 0)
        FText.Push('>');
    Break(CellLine);
    if (value.NumberSize() > 0) {
        AppendPlainCell(name, value.Data(), value.NumberSize());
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
    if (FCellsInRow == 0) {
        Break(EmptySpace);
        FText.Append("/>");
        return;
    }
    Break(RowLine);
    FText.Append("</");
    FText.Append(FRowName);
    FText.Push('>');
}

void TXMLRowText::WriteTo(QByteArray& out, bool indented, const char* indent, unsigned depth) const
{
    const auto append = [&out](const char* text, std::size_t length) { out.append(text, qsizetype(length)); };
    const std::size_t size = FText.Size();
    if (!indented) {
        out.reserve(out.size() + qsizetype(size));
        FText.ForEachSpan(0, size, append);
        return;
    }
    const std::size_t indentLength = std::strlen(indent);
    out.reserve(out.size() + qsizetype(size + FBreakCount * (1 + indentLength * (depth + 1))));
    std::size_t at = 0;
    std::size_t offset = 0;
    FBreaks.ForEachSpan(0, FBreaks.Size(), [&](const std::uint32_t* breaks, std::size_t count) {
        for (std::size_t n = 0; n < count; ++n) {
            const std::uint32_t brk = breaks[n];
            offset += brk >> 2;
            const auto kind = TBreak(brk & 3);
            if (kind == Skip)
                continue;
            FText.ForEachSpan(at, offset, append);
            at = offset;
            if (kind == EmptySpace) {
                out.append(' ');
                continue;
            }
            out.append('\n');
            for (unsigned level = kind == CellLine ? depth + 1 : depth; level > 0; --level)
                out.append(indent, qsizetype(indentLength));
        }
    });
    FText.ForEachSpan(at, size, append);
}
