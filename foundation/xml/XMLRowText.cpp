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
    AssignUtf8Terminated(FBytes, text);
}

void TXMLCellValue::SetInteger(qint32 value)
{
    FKind = Text;
    FBytes.resize(16);
    *std::to_chars(FBytes.data(), FBytes.data() + 15, value).ptr = '\0';
}

void TXMLCellValue::SetBoolean(bool value)
{
    FKind = Text;
    FBytes.resize(2);
    FBytes[0] = value ? '1' : '0';
    FBytes[1] = '\0';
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
    FBreaks.push_back(std::uint64_t(FText.size()) << 2 | kind);
}

void TXMLRowText::BeginRow(std::string_view name)
{
    if (FRows > 0)
        Break(RowLine);
    FRowName.assign(name);
    FText.push_back('<');
    FText.append(FRowName);
    FCellsInRow = 0;
}

void TXMLRowText::AddCell(std::string_view name, const TXMLCellValue& value)
{
    if (FCellsInRow++ == 0)
        FText.push_back('>');
    Break(CellLine);
    FText.push_back('<');
    FText.append(name);
    switch (value.Kind()) {
    case TXMLCellValue::None:
        Break(EmptySpace);
        FText.append("/>");
        return;
    case TXMLCellValue::Text:
        FText.push_back('>');
        AppendEscapedXMLText(FText, value.Data());
        break;
    case TXMLCellValue::CData:
        FText.push_back('>');
        AppendXMLCData(FText, value.Data());
        break;
    }
    FText.append("</");
    FText.append(name);
    FText.push_back('>');
}

void TXMLRowText::EndRow()
{
    ++FRows;
    if (FCellsInRow == 0) {
        Break(EmptySpace);
        FText.append("/>");
        return;
    }
    Break(RowLine);
    FText.append("</");
    FText.append(FRowName);
    FText.push_back('>');
}

void TXMLRowText::WriteTo(QByteArray& out, bool indented, const char* indent, unsigned depth) const
{
    if (!indented) {
        out.append(FText.data(), qsizetype(FText.size()));
        return;
    }
    const std::size_t indentLength = std::strlen(indent);
    out.reserve(out.size() + qsizetype(FText.size() + FBreaks.size() * (1 + indentLength * (depth + 1))));
    std::size_t at = 0;
    for (const std::uint64_t brk : FBreaks) {
        const std::size_t offset = std::size_t(brk >> 2);
        out.append(FText.data() + at, qsizetype(offset - at));
        at = offset;
        const auto kind = TBreak(brk & 3);
        if (kind == EmptySpace) {
            out.append(' ');
            continue;
        }
        out.append('\n');
        for (unsigned level = kind == CellLine ? depth + 1 : depth; level > 0; --level)
            out.append(indent, qsizetype(indentLength));
    }
    out.append(FText.data() + at, qsizetype(FText.size() - at));
}
