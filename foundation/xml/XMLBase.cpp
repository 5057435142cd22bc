#include "foundation/xml/XMLBase.h"

#include "foundation/core/Exceptions.h"
#include "foundation/core/FileReplace.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"
#include "foundation/text/VersionObj.h"
#include "foundation/xml/XMLInsertions.h"
#include "foundation/xml/XMLRowText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const TXMLTagDescription ValTagDescription{QStringLiteral("val"), QString(), QString()};

namespace {

inline unsigned char AsciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Compares a pugixml name with a UTF-8 name; ASCII names (nearly all of them)
// are compared without building QStrings.
// A name as UTF-8 with its NUL, without allocating for the usual short ASCII
// names.
thread_local std::uint64_t ElementsInsertedBefore = 0;

class TUtf8Name
{
public:
    explicit TUtf8Name(const QString& name) { AssignUtf8Terminated(FBytes, name); }
    const char* Data() const { return FBytes.constData(); }

private:
    QVarLengthArray<char, 64> FBytes;
};

bool SameName(const char* a, const char* b, bool matchCase)
{
    if (matchCase) {
        // Names are short: compared in place rather than by a call.
        for (;; ++a, ++b) {
            if (*a != *b)
                return false;
            if (*a == 0)
                return true;
        }
    }
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        if (*p >= 0x80 || *q >= 0x80)
            return QString::compare(QString::fromUtf8(a), QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
        if (AsciiLower(*p) != AsciiLower(*q))
            return false;
        if (*p == 0)
            return true;
    }
}

int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The child node at `index`, embedded text counted as child 0 (so that the
// child at 0 is then the first child node, which follows the text); nil past
// the last.
TXMLNode ChildAt(TXMLNode node, int index)
{
    if (index > 0 && TXMLBase::HasEmbeddedText(node))
        --index;
    TXMLNode child = node.first_child();
    for (int i = 0; child && i < index; ++i)
        child = child.next_sibling();
    return child;
}

TXMLAttribute FindAttributeUtf8(TXMLNode node, const char* name, bool matchCase)
{
    for (TXMLAttribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
        if (SameName(attribute.name(), name, matchCase))
            return attribute;
    return {};
}

TXMLNode FindElementFrom(TXMLNode child, const char* name, bool matchCase)
{
    for (; child; child = child.next_sibling())
        if (child.type() == pugi::node_element && SameName(child.name(), name, matchCase))
            return child;
    return {};
}

// Whether a pugixml name is `name` (its `size` bytes, none of them NUL),
// compared in place: stops at the first byte that differs, so it never reads
// past the end of a shorter name.
inline bool SameNameExact(const char* a, const char* name, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (a[i] != name[i])
            return false;
    return a[size] == 0;
}

TXMLNode FindElementFromExact(TXMLNode child, const char* name, std::size_t size)
{
    for (; child; child = child.next_sibling())
        if (child.type() == pugi::node_element && SameNameExact(child.name(), name, size))
            return child;
    return {};
}

TXMLNode FindByAttributeFrom(TXMLNode child, const QByteArray& element, const QByteArray& attribute,
                             const QByteArray& value, bool matchCaseAttribute, bool matchCaseElement)
{
    for (; child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || !SameName(child.name(), element.constData(), matchCaseElement))
            continue;
        const TXMLAttribute found = FindAttributeUtf8(child, attribute.constData(), matchCaseAttribute);
        if (found && std::strcmp(found.value(), value.constData()) == 0)
            return child;
    }
    return {};
}

void RemoveChildrenOfType(TXMLNode node, pugi::xml_node_type type)
{
    TXMLNode child = node.first_child();
    while (child) {
        const TXMLNode next = child.next_sibling();
        if (child.type() == type)
            node.remove_child(child);
        child = next;
    }
}

bool ParseInteger(const QString& text, qint32& value)
{
    return TryTextToInt(text.trimmed(), value);
}

// The bytes of the node's first text child, or nil without one.
const char* FirstTextBytes(TXMLNode node)
{
    // An element's embedded text (the usual: a parsed value) is its value.
    if (const char* value = node.value(); *value && node.type() == pugi::node_element)
        return value;
    const TXMLNode text = TXMLBase::GetFirstTextChild(node);
    return IsNilNode(text) ? nullptr : text.value();
}

// A text of the plain decimal form (an optional minus sign and one to nine
// digits, nothing around them) read straight from its bytes; false for any
// other text, which ParseInteger then reads.
bool ParsePlainDecimal(const char* text, qint32& value)
{
    if (!text)
        return false;
    const bool negative = *text == '-';
    if (negative)
        ++text;
    qint32 magnitude = 0;
    int digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (++digits > 9)
            return false;
        magnitude = magnitude * 10 + (*text - '0');
    }
    if (digits == 0 || *text != 0)
        return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

// The node's text as an integer (trimmed; the forms TryTextToInt reads).
bool ParseNodeInteger(TXMLNode node, qint32& value)
{
    return ParsePlainDecimal(FirstTextBytes(node), value) || ParseInteger(TXMLBase::GetNodeText(node), value);
}

} // namespace

// ----- Node toolkit ----------------------------------------------------------

bool TXMLBase::HasEmbeddedText(TXMLNode node)
{
    // Only elements hold embedded text, and never empty text (pugixml keeps
    // an empty value as none).
    return *node.value() && node.type() == pugi::node_element;
}

void TXMLBase::MakeTextChild(TXMLNode node)
{
    if (!HasEmbeddedText(node))
        return;
    node.prepend_child(pugi::node_pcdata).set_value(node.value());
    // pugixml's text of an element is its embedded text while it has one:
    // emptied, the element holds none.
    node.text().set("");
}

void TXMLBase::RemoveAllChildren(TXMLNode node)
{
    if (HasEmbeddedText(node))
        node.text().set("");
    node.remove_children();
}

TXMLNode TXMLBase::FindChildOfType(TXMLNode node, int index, pugi::xml_node_type type)
{
    if (!node || index < 0)
        return {};
    if (index == 0 && type == pugi::node_pcdata && HasEmbeddedText(node))
        return node;
    for (TXMLNode child = ChildAt(node, index); child; child = child.next_sibling())
        if (child.type() == type)
            return child;
    return {};
}

TXMLNode TXMLBase::GetTextChild(TXMLNode node, int index)
{
    return FindChildOfType(node, index, pugi::node_pcdata);
}

TXMLNode TXMLBase::GetFirstTextChild(TXMLNode node)
{
    if (HasEmbeddedText(node))
        return node;
    // The children of a nil node are nil.
    for (TXMLNode child = node.first_child(); !IsNilNode(child); child = child.next_sibling())
        if (child.type() == pugi::node_pcdata)
            return child;
    return NilNode();
}

TXMLNode TXMLBase::GetCDataChild(TXMLNode node, int index)
{
    return FindChildOfType(node, index, pugi::node_cdata);
}

TXMLNode TXMLBase::GetFirstCDataChild(TXMLNode node)
{
    return FindChildOfType(node, 0, pugi::node_cdata);
}

QString TXMLBase::TextOfValue(const char* value)
{
    const std::size_t length = std::strlen(value);
    if (length == 0)
        return QString::fromUtf8(value);
    // Plain ASCII (the usual value) is widened as it stands: the same units
    // the UTF-8 decoder gives, without its checks.
    std::uint64_t high = 0;
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, value + at, 8);
        high |= word;
    }
    for (; at < length; ++at)
        high |= static_cast<unsigned char>(value[at]);
    if (high & 0x8080808080808080ull)
        return QString::fromUtf8(value, static_cast<qsizetype>(length));
    return QString::fromLatin1(value, static_cast<qsizetype>(length));
}

QString TXMLBase::GetNodeText(TXMLNode node)
{
    const TXMLNode text = GetFirstTextChild(node);
    return IsNilNode(text) ? QString() : TextOfValue(text.value());
}

const char* TXMLBase::CDataOrTextBytes(TXMLNode node)
{
    if (IsNilNode(node.first_child())) {
        // No child node (the usual value element): its own embedded text,
        // if any.
        const char* embedded = node.value();
        return *embedded && node.type() == pugi::node_element ? embedded : "";
    }
    const TXMLNode cdata = GetFirstCDataChild(node);
    const TXMLNode text = cdata ? cdata : GetFirstTextChild(node);
    return IsNilNode(text) ? "" : text.value();
}

QString TXMLBase::GetCDataOrText(TXMLNode node)
{
    if (const TXMLNode cdata = GetFirstCDataChild(node))
        return TextOfValue(cdata.value());
    return GetNodeText(node);
}

TXMLNode TXMLBase::SetNodeText(TXMLNode node, const QString& text)
{
    return SetNodeTextUtf8(node, TUtf8Name(text).Data());
}

TXMLNode TXMLBase::SetNodeTextUtf8(TXMLNode node, const char* text)
{
    if (!node)
        return {};
    // A text that stands already is left as it is.
    if (HasEmbeddedText(node)) {
        if (*text) {
            if (std::strcmp(node.value(), text) != 0)
                node.text().set(text);
            return node;
        }
        // No text is no embedded text: an empty text stays a child, as a
        // child's text emptied does ("<a></a>", not "<a/>").
        MakeTextChild(node);
    }
    TXMLNode child = GetFirstTextChild(node);
    if (!child)
        child = node.append_child(pugi::node_pcdata);
    else if (std::strcmp(child.value(), text) == 0)
        return child;
    child.set_value(text);
    return child;
}

TXMLNode TXMLBase::ReplaceNodeText(TXMLNode node, const QString& text)
{
    if (!node)
        return {};
    RemoveCDataChildren(node);
    return SetNodeText(node, text);
}

bool TXMLBase::SetCDataText(TXMLNode node, const QString& text)
{
    if (!node)
        return false;
    TXMLNode child = GetFirstCDataChild(node);
    if (!child)
        child = node.append_child(pugi::node_cdata);
    child.set_value(text.toUtf8().constData());
    return true;
}

void TXMLBase::RemoveCDataChildren(TXMLNode node)
{
    if (node)
        RemoveChildrenOfType(node, pugi::node_cdata);
}

void TXMLBase::RemoveTextChildren(TXMLNode node)
{
    if (!node)
        return;
    if (HasEmbeddedText(node))
        node.text().set("");
    RemoveChildrenOfType(node, pugi::node_pcdata);
}

TXMLNode TXMLBase::SetValChildText(TXMLNode node, const QString& text)
{
    if (!node)
        return {};
    const TXMLNode val = FindOrAddChildElement(node, ValTagDescription.Element, true);
    ReplaceNodeText(val, text);
    return val;
}

TXMLNode TXMLBase::FindChildElement(TXMLNode node, const QString& name, bool matchCase, int startIndex)
{
    if (!node)
        return {};
    return FindElementFrom(ChildAt(node, qMax(0, startIndex)), TUtf8Name(name).Data(), matchCase);
}

TXMLNodeArray TXMLBase::FindChildElements(TXMLNode node, const QString& name, bool matchCase, int startIndex)
{
    TXMLNodeArray result;
    if (!node)
        return result;
    const TXMLChildElements named(node, name, matchCase);
    for (TXMLNode child = named.From(ChildAt(node, qMax(0, startIndex))); child; child = named.Next(child)) {
        // Room for a row of cells at once.
        if (result.empty())
            result.reserve(16);
        result.push_back(child);
    }
    return result;
}

int TXMLBase::CountChildElements(TXMLNode node, const QString& name, bool matchCase)
{
    return TXMLChildElements(node, name, matchCase).Count();
}

TXMLNode TXMLBase::FindNamedChild(TXMLNode node, const QString& element, const QString& value, bool matchCaseAttribute,
                                  bool matchCaseElement, int startIndex)
{
    return FindChildByAttribute(node, element, QStringLiteral("name"), value, matchCaseAttribute, matchCaseElement,
                                startIndex);
}

TXMLNode TXMLBase::FindChildByAttribute(TXMLNode node, const QString& element, const QString& attribute,
                                        const QString& value, bool matchCaseAttribute, bool matchCaseElement,
                                        int startIndex)
{
    if (!node)
        return {};
    return FindByAttributeFrom(ChildAt(node, qMax(0, startIndex)), element.toUtf8(), attribute.toUtf8(), value.toUtf8(),
                               matchCaseAttribute, matchCaseElement);
}

TXMLNode TXMLBase::FindChildByDescription(TXMLNode node, const TXMLTagDescription& description, bool matchCaseAttribute,
                                          bool matchCaseElement, int startIndex)
{
    if (!description.Attribute.isEmpty())
        return FindChildByAttribute(node, description.Element, description.Attribute, description.Value,
                                    matchCaseAttribute, matchCaseElement, startIndex);
    return FindChildElement(node, description.Element, matchCaseElement, startIndex);
}

TXMLAttribute TXMLBase::FindAttribute(TXMLNode node, const QString& name, bool matchCase)
{
    if (!node)
        return {};
    return FindAttributeUtf8(node, TUtf8Name(name).Data(), matchCase);
}

TXMLNode TXMLBase::FindOrAddChildElement(TXMLNode node, const QString& name, bool matchCase)
{
    if (!node)
        return {};
    const TUtf8Name utf8(name);
    if (const TXMLNode found = FindElementFrom(node.first_child(), utf8.Data(), matchCase))
        return found;
    return node.append_child(utf8.Data());
}

TXMLNode TXMLBase::FindOrAddNamedChild(TXMLNode node, const QString& element, const QString& value,
                                       bool matchCaseAttribute, bool matchCaseElement)
{
    return FindOrAddChildByAttribute(node, element, QStringLiteral("name"), value, matchCaseAttribute,
                                     matchCaseElement);
}

TXMLNode TXMLBase::FindOrAddChildByAttribute(TXMLNode node, const QString& element, const QString& attribute,
                                             const QString& value, bool matchCaseAttribute, bool matchCaseElement)
{
    if (!node)
        return {};
    if (const TXMLNode found =
            FindChildByAttribute(node, element, attribute, value, matchCaseAttribute, matchCaseElement))
        return found;
    return AddElementWithAttribute(node, element, -1, value, attribute);
}

TXMLNode TXMLBase::FindOrAddChildByDescription(TXMLNode node, const TXMLTagDescription& description,
                                               bool matchCaseAttribute, bool matchCaseElement)
{
    if (!description.Attribute.isEmpty())
        return FindOrAddChildByAttribute(node, description.Element, description.Attribute, description.Value,
                                         matchCaseAttribute, matchCaseElement);
    return FindOrAddChildElement(node, description.Element, matchCaseElement);
}

TXMLAttribute TXMLBase::FindOrAddAttribute(TXMLNode node, const QString& name, bool matchCase)
{
    if (!node)
        return {};
    if (const TXMLAttribute found = FindAttribute(node, name, matchCase))
        return found;
    return AddAttribute(node, name);
}

TXMLAttribute TXMLBase::SetAttribute(TXMLNode node, const QString& name, bool matchCase, const QString& value)
{
    TXMLAttribute attribute = FindOrAddAttribute(node, name, matchCase);
    if (attribute)
        attribute.set_value(value.toUtf8().constData());
    return attribute;
}

TXMLNode TXMLBase::AddElement(TXMLNode node, const QString& name, int index)
{
    if (!node)
        return {};
    const TUtf8Name utf8(name);
    // Nothing goes before embedded text.
    if (index == 0)
        MakeTextChild(node);
    if (index >= 0)
        if (const TXMLNode before = ChildAt(node, index)) {
            ++ElementsInsertedBefore;
            return node.insert_child_before(utf8.Data(), before);
        }
    return node.append_child(utf8.Data());
}

TXMLNode TXMLBase::AddNamedElement(TXMLNode node, const QString& element, int index, const QString& value)
{
    return AddElementWithAttribute(node, element, index, value, QStringLiteral("name"));
}

TXMLNode TXMLBase::AddElementWithAttribute(TXMLNode node, const QString& element, int index, const QString& value,
                                           const QString& attribute)
{
    TXMLNode added = AddElement(node, element, index);
    if (added)
        added.append_attribute(attribute.toUtf8().constData()).set_value(value.toUtf8().constData());
    return added;
}

TXMLAttribute TXMLBase::AddAttribute(TXMLNode node, const QString& name)
{
    if (!node || (node.type() != pugi::node_element && node.type() != pugi::node_declaration))
        return {};
    return node.append_attribute(name.toUtf8().constData());
}

TXMLNode TXMLBase::CreateNamedElement(const QString& element, const QString& value)
{
    return AddNamedElement(FDetached, element, -1, value);
}

TXMLNode TXMLBase::InsertNode(TXMLNode parent, TXMLNode child, int index)
{
    if (!parent || !child)
        return {};
    TXMLNode placed;
    if (index == 0)
        MakeTextChild(parent);
    const TXMLNode before = index >= 0 ? ChildAt(parent, index) : TXMLNode();
    // A node moved within the document may leave its place among children
    // others have indexed: counted as placed before another.
    ++ElementsInsertedBefore;
    if (child.root() == parent.root())
        placed = before ? parent.insert_move_before(child, before) : parent.append_move(child);
    else {
        placed = before ? parent.insert_copy_before(child, before) : parent.append_copy(child);
        if (child.parent())
            child.parent().remove_child(child);
    }
    return placed;
}

void TXMLBase::SetTableAttributes(TXMLNode node, int columns, int rows)
{
    if (!node)
        return;
    SetAttribute(node, QStringLiteral("lock"), true, QStringLiteral("replace"));
    SetAttribute(node, QStringLiteral("ncols"), true, QString::number(columns));
    SetAttribute(node, QStringLiteral("maxrows"), true, QString::number(rows));
}

int TXMLBase::CompareNodeWithDescription(TXMLNode node, const TXMLTagDescription& description, bool matchCaseValue,
                                         bool matchCaseAttribute, bool matchCaseElement)
{
    if (!node)
        return 1;
    const int byName = QString::compare(QString::fromUtf8(node.name()), description.Element,
                                        matchCaseElement ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (byName != 0)
        return Sign(byName);
    if (description.Attribute.isEmpty())
        return 0;
    const TXMLAttribute attribute = FindAttribute(node, description.Attribute, matchCaseAttribute);
    if (!attribute)
        return 1;
    return Sign(QString::compare(QString::fromUtf8(attribute.value()), description.Value,
                                 matchCaseValue ? Qt::CaseSensitive : Qt::CaseInsensitive));
}

int TXMLBase::CompareNodeWithAttribute(TXMLNode node, const QString& element, const QString& attribute,
                                       const QString& value, bool matchCaseValue, bool matchCaseAttribute,
                                       bool matchCaseElement)
{
    return CompareNodeWithDescription(node, {element, attribute, value}, matchCaseValue, matchCaseAttribute,
                                      matchCaseElement);
}

int TXMLBase::CompareNamedNode(TXMLNode node, const QString& element, const QString& value, bool matchCaseValue,
                               bool matchCaseAttribute, bool matchCaseElement)
{
    return CompareNodeWithAttribute(node, element, QStringLiteral("name"), value, matchCaseValue, matchCaseAttribute,
                                    matchCaseElement);
}

QString TXMLBase::ReadDescribedValueText(TXMLNode node, const TXMLTagDescription& description)
{
    const TXMLNode described = FindChildByDescription(node, description, true, true);
    const TXMLNode val = FindChildByDescription(described, ValTagDescription, true, true);
    return val ? GetCDataOrText(val) : QString();
}

QString TXMLBase::ReadItemValueText(TXMLNode node, const QString& name)
{
    return ReadDescribedValueText(node, {QStringLiteral("item"), QStringLiteral("name"), name});
}

qint32 TXMLBase::ReadIntegerInRange(TXMLNode node, qint32 minimum, qint32 maximum, qint32 defaultValue)
{
    qint32 value = 0;
    if (!ParseNodeInteger(node, value) || value < minimum || value > maximum)
        return defaultValue;
    return value;
}

qint32 TXMLBase::ReadIntegerWithSpecial(TXMLNode node, qint32 minimum, qint32 maximum, qint32 defaultValue,
                                        qint32 special)
{
    qint32 value = 0;
    if (!ParseNodeInteger(node, value))
        return special;
    if (value == special)
        return value;
    if (value < minimum || value > maximum)
        return defaultValue;
    return value;
}

double TXMLBase::ReadFloatInRange(TXMLNode node, double minimum, double maximum, double defaultValue)
{
    double value = 0;
    if (!TryStoredTextToFloat(GetNodeText(node).trimmed(), value) || !(value >= minimum && value <= maximum))
        return defaultValue;
    return value;
}

qint32 TXMLBase::GetNodeIntegerInRange(TXMLNode node, const TIntRange& range)
{
    return ReadIntegerInRange(node, range.Minimum, range.Maximum, range.Default);
}

qint32 TXMLBase::GetNodeIntegerWithSpecial(TXMLNode node, const TIntRange& range, qint32 special)
{
    return ReadIntegerWithSpecial(node, range.Minimum, range.Maximum, range.Default, special);
}

double TXMLBase::GetNodeFloatInRange(TXMLNode node, const TFloatRange& range)
{
    return ReadFloatInRange(node, range.Minimum, range.Maximum, range.Default);
}

namespace {
// Words of a stored boolean; anything else gives the caller's default.
bool ReadBooleanWord(const QString& text, bool defaultValue)
{
    static const QString trueWords[] = {QStringLiteral("TRUE"), QStringLiteral("T"), QStringLiteral("1"),
                                        QStringLiteral("-1")};
    static const QString falseWords[] = {QStringLiteral("FALSE"), QStringLiteral("F"), QStringLiteral("0")};
    for (const QString& word : trueWords)
        if (text == word)
            return true;
    for (const QString& word : falseWords)
        if (text == word)
            return false;
    return defaultValue;
}
} // namespace

namespace {
bool IsAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// ReadBooleanWord of the trimmed text, upper-cased unless `matchCase`, read
// straight from its bytes: 1 true, 0 false, -1 no word; -2 when the text is
// not plain ASCII (or missing), which the general reader then takes.
int ReadAsciiBooleanWord(const char* text, bool matchCase = false)
{
    if (!text)
        return -2;
    const char* end = text;
    unsigned char bits = 0;
    for (; *end; ++end)
        bits |= static_cast<unsigned char>(*end);
    if (bits & 0x80)
        return -2;
    while (text < end && IsAsciiSpace(*text))
        ++text;
    while (end > text && IsAsciiSpace(end[-1]))
        --end;
    const auto upper = [matchCase](char c) {
        return (!matchCase && c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
    };
    // The word upper-cased against the same word.
    const auto is = [&](const char* word, std::size_t length) {
        if (std::size_t(end - text) != length)
            return false;
        for (std::size_t i = 0; i < length; ++i)
            if (upper(text[i]) != word[i])
                return false;
        return true;
    };
    if (is("T", 1) || is("1", 1) || is("TRUE", 4) || is("-1", 2))
        return 1;
    if (is("F", 1) || is("0", 1) || is("FALSE", 5))
        return 0;
    return -1;
}
} // namespace

bool TXMLBase::ReadNodeBoolean(TXMLNode node, bool defaultValue)
{
    const int word = ReadAsciiBooleanWord(FirstTextBytes(node));
    if (word >= 0)
        return word == 1;
    if (word == -1)
        return defaultValue;
    return ReadBooleanWord(GetNodeText(node).trimmed().toUpper(), defaultValue);
}

bool TXMLBase::ReadConfigBoolean(TXMLNode node, bool defaultValue)
{
    return ReadConfigBoolean(node, CDataOrTextBytes(node), defaultValue);
}

bool TXMLBase::ReadConfigBoolean(TXMLNode node, const char* text, bool defaultValue)
{
    const int word = ReadAsciiBooleanWord(text, true);
    if (word >= 0)
        return word == 1;
    if (word == -1)
        return defaultValue;
    return ReadBooleanWord(GetCDataOrText(node).trimmed(), defaultValue);
}

TXMLNode TXMLBase::SetNodeInteger(TXMLNode node, qint32 value)
{
    if (!node)
        return {};
    // The digits QString::number writes, without making a text of them.
    char digits[16];
    *std::to_chars(digits, digits + sizeof digits - 1, value).ptr = '\0';
    return SetNodeTextUtf8(node, digits);
}

TXMLNode TXMLBase::SetNodeFloat(TXMLNode node, double value)
{
    return SetNodeText(node, FloatToStoredText(value));
}

TXMLNode TXMLBase::SetNodeBoolean(TXMLNode node, bool value)
{
    return SetNodeTextUtf8(node, value ? "1" : "0");
}

int TXMLBase::IndexOfXMLNode(TXMLNode node)
{
    if (!node || !node.parent())
        return -1;
    // Embedded text in the parent is its child 0.
    int index = HasEmbeddedText(node.parent()) ? 1 : 0;
    for (TXMLNode sibling = node.previous_sibling(); sibling; sibling = sibling.previous_sibling())
        ++index;
    return index;
}

std::uint64_t XMLElementsInsertedBefore()
{
    return ElementsInsertedBefore;
}

void TXMLBase::DeleteXMLNode(TXMLNode& node)
{
    if (node) {
        if (TXMLNode parent = node.parent())
            parent.remove_child(node);
    }
    node = TXMLNode();
}

// ----- Encodings -------------------------------------------------------------

namespace {

// The text of an XML file and the encoding it was written in.
struct TDecodedXML
{
    QString Text;
    QString Encoding;
};

// The encoding named in the XML declaration of 8-bit data, or empty. The
// declaration's pseudo-attributes are read one after the other, so that only
// the one named "encoding" counts.
QString DeclaredEncoding(const QByteArray& bytes)
{
    qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (bytes.mid(pos, 5) != "<?xml")
        return {};
    pos += 5;
    const auto isBlank = [&](qsizetype at) {
        return at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n');
    };
    const auto skipBlanks = [&] {
        while (isBlank(pos))
            ++pos;
    };
    for (;;) {
        if (!isBlank(pos))
            return {}; // the end of the declaration, or no pseudo-attribute
        skipBlanks();
        const qsizetype nameStart = pos;
        while (pos < bytes.size() && !isBlank(pos) && bytes[pos] != '=' && bytes[pos] != '?' && bytes[pos] != '>')
            ++pos;
        const QByteArray name = bytes.mid(nameStart, pos - nameStart);
        skipBlanks();
        if (name.isEmpty() || pos >= bytes.size() || bytes[pos] != '=')
            return {};
        ++pos;
        skipBlanks();
        if (pos >= bytes.size() || (bytes[pos] != '"' && bytes[pos] != '\''))
            return {};
        const char quote = bytes[pos++];
        const qsizetype close = bytes.indexOf(quote, pos);
        if (close < 0)
            return {};
        if (name == "encoding")
            return QString::fromLatin1(bytes.mid(pos, close - pos)).trimmed();
        pos = close + 1;
    }
}

bool IsXmlEncodingName(const QString& name)
{
    static const QRegularExpression encName(QStringLiteral("^[A-Za-z][A-Za-z0-9._-]*$"));
    return encName.match(name).hasMatch();
}

// The name a declaration carries for an encoding: the converter's standard
// name, else the name it was given, whichever is first an XML encoding name
// (a letter, then letters, digits, '.', '_' or '-'); empty when neither is.
// The converter may have no standard name (nullptr).
QString DeclarableEncodingName(const char* converterName, const QString& givenName)
{
    const QString standard = converterName != nullptr ? QString::fromLatin1(converterName) : QString();
    if (IsXmlEncodingName(standard))
        return standard;
    return IsXmlEncodingName(givenName) ? givenName : QString();
}

bool IsUnicodeName(const QString& name)
{
    return name.startsWith(QLatin1String("UTF-16"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("UTF-32"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("UCS-"), Qt::CaseInsensitive);
}

// Detects the encoding from a byte-order mark, the pattern of the first
// characters or the declaration, and decodes the whole file; raises on data
// that is not valid in the encoding found.
TDecodedXML DecodeXML(const QByteArray& bytes, const QString& sourceName)
{
    QStringConverter::Encoding unicode = QStringConverter::Utf8;
    QString name;
    bool isUnicode = true;
    if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4))) {
        unicode = QStringConverter::Utf32BE;
        name = QStringLiteral("UTF-32");
    } else if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4))) {
        unicode = QStringConverter::Utf32LE;
        name = QStringLiteral("UTF-32");
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith(QByteArray("<\x00?\x00", 4))) {
        unicode = QStringConverter::Utf16LE;
        name = QStringLiteral("UTF-16");
    } else if (bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArray("\x00<\x00?", 4))) {
        unicode = QStringConverter::Utf16BE;
        name = QStringLiteral("UTF-16");
    } else {
        name = DeclaredEncoding(bytes);
        if (name.isEmpty() || IsUnicodeName(name) || name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) {
            name = QStringLiteral("UTF-8");
            unicode = QStringConverter::Utf8;
        } else
            isUnicode = false;
    }
    // The whole file in one go: a sequence cut off at its end is an error too.
    constexpr auto flags = QStringConverter::Flag::Stateless;
    QStringDecoder decoder =
        isUnicode ? QStringDecoder(unicode, flags) : QStringDecoder(name.toLatin1().constData(), flags);
    if (!decoder.isValid())
        throw EXMLBase(QStringLiteral("Error loading XML file '%1': unsupported encoding '%2'").arg(sourceName, name));
    // Converter names are matched loosely ("ISO<TAB>8859-1" finds ISO-8859-1):
    // the document keeps the standard name, the one a save writes.
    if (!isUnicode) {
        const QString declarable = DeclarableEncodingName(decoder.name(), name);
        if (declarable.isEmpty())
            throw EXMLBase(
                QStringLiteral("Error loading XML file '%1': unsupported encoding '%2'").arg(sourceName, name));
        name = declarable;
    }
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw EXMLBase(
            QStringLiteral("Error loading XML file '%1': the data is not valid %2 text").arg(sourceName, name));
    return {std::move(text), name};
}

// Whether the named encoding holds the character; answers are kept.
class TEncodableCharacters
{
public:
    explicit TEncodableCharacters(QByteArray encoding) : FEncoding(std::move(encoding)) {}
    bool Holds(char32_t c)
    {
        if (c < 0x80)
            return true;
        const auto known = FKnown.constFind(c);
        if (known != FKnown.constEnd())
            return *known;
        QStringEncoder encoder(FEncoding.constData());
        const QByteArray bytes = encoder.encode(QString::fromUcs4(&c, 1)); // encoded only when taken
        Q_UNUSED(bytes);
        const bool holds = !encoder.hasError();
        FKnown.insert(c, holds);
        return holds;
    }

private:
    QByteArray FEncoding;
    QHash<char32_t, bool> FKnown;
};

// True when the XML declaration (whose pseudo-attributes are attributes)
// starts at `i`.
bool IsDeclarationAt(const QString& xml, qsizetype i)
{
    if (!QStringView(xml).mid(i).startsWith(QLatin1String("<?xml")) || i + 5 >= xml.size())
        return false;
    const char16_t next = xml[i + 5].unicode();
    return next == u' ' || next == u'\t' || next == u'\r' || next == u'\n' || next == u'?';
}

// The characters of text and of attribute values in `xml` (as pugixml writes
// it) that the encoding cannot hold, written as character references, as a
// document loaded from such references had them. Tags, comments, CDATA
// sections and processing instructions stay as they are: no reference can
// stand there.
QString EscapeUnencodable(const QString& xml, const QByteArray& encoding)
{
    TEncodableCharacters characters(encoding);
    QString out;
    out.reserve(xml.size() + 64);
    const qsizetype n = xml.size();
    qsizetype i = 0;
    // Copies what starts at `i` with `start` up to and with the next `end`.
    const auto copyThrough = [&](QLatin1StringView start, QLatin1StringView end) {
        qsizetype stop = xml.indexOf(end, i + start.size());
        stop = stop < 0 ? n : stop + end.size();
        out += QStringView(xml).mid(i, stop - i);
        i = stop;
    };
    const auto character = [&] {
        char32_t c = xml[i].unicode();
        qsizetype length = 1;
        if (xml[i].isHighSurrogate() && i + 1 < n && xml[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(xml[i], xml[i + 1]);
            length = 2;
        }
        if (characters.Holds(c))
            out += QStringView(xml).mid(i, length);
        else
            out += QStringLiteral("&#x") + QString::number(uint(c), 16).toUpper() + QLatin1Char(';');
        i += length;
    };
    while (i < n) {
        if (xml[i] != QLatin1Char('<')) {
            character();
        } else if (QStringView(xml).mid(i).startsWith(QLatin1String("<!--"))) {
            copyThrough(QLatin1String("<!--"), QLatin1String("-->"));
        } else if (QStringView(xml).mid(i).startsWith(QLatin1String("<![CDATA["))) {
            copyThrough(QLatin1String("<![CDATA["), QLatin1String("]]>"));
        } else if (QStringView(xml).mid(i).startsWith(QLatin1String("<?")) && !IsDeclarationAt(xml, i)) {
            copyThrough(QLatin1String("<?"), QLatin1String("?>"));
        } else if (QStringView(xml).mid(i).startsWith(QLatin1String("<!"))) {
            copyThrough(QLatin1String("<!"), QLatin1String(">"));
        } else {
            // A tag or the declaration: names as they are, quoted attribute
            // values escaped.
            QChar quote;
            while (i < n) {
                const QChar c = xml[i];
                if (!quote.isNull()) {
                    if (c == quote) {
                        quote = QChar();
                        out += c;
                        ++i;
                    } else {
                        character();
                    }
                    continue;
                }
                out += c;
                ++i;
                if (c == QLatin1Char('"') || c == QLatin1Char('\''))
                    quote = c;
                else if (c == QLatin1Char('>'))
                    break;
            }
        }
    }
    return out;
}

// pugixml's UTF-8 answers written on as UTF-16 little-endian behind its
// byte-order mark, as pugixml writes that encoding itself: each character of
// the UTF-8 text one unit (two above U+FFFF), a byte that begins no whole
// character dropped. ASCII, nearly all of it, is widened sixteen bytes at a
// time; a character split between two answers waits for the rest.
class TUtf16LEWriter : public pugi::xml_writer
{
public:
    explicit TUtf16LEWriter(pugi::xml_writer& target) : FTarget(target)
    {
        FOut[0] = '\xFF';
        FOut[1] = '\xFE';
        FUsed = 2;
    }
    void write(const void* data, size_t size) override
    {
        const auto* in = static_cast<const unsigned char*>(data);
        const unsigned char* const end = in + size;
        // A character begun in the answer before.
        while (FPendingSize > 0 && in < end) {
            FPending[FPendingSize++] = *in++;
            std::size_t at = 0;
            while (at < FPendingSize)
                if (const std::size_t taken = Decode(FPending + at, FPendingSize - at, false))
                    at += taken;
                else
                    break;
            std::memmove(FPending, FPending + at, FPendingSize - at);
            FPendingSize -= at;
        }
        while (in < end) {
#if defined(__SSE2__)
            while (end - in >= 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
                if (_mm_movemask_epi8(bytes) != 0)
                    break;
                Room(32);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(FOut + FUsed),
                                 _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(FOut + FUsed + 16),
                                 _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
                FUsed += 32;
                in += 16;
            }
#endif
            if (in == end)
                break;
            const std::size_t taken = Decode(in, std::size_t(end - in), false);
            if (taken == 0) {
                // The rest of a character comes with the next answer.
                std::memcpy(FPending, in, std::size_t(end - in));
                FPendingSize = std::size_t(end - in);
                break;
            }
            in += taken;
        }
    }
    // Writes on what is held (a character left unfinished is dropped byte by
    // byte, as pugixml drops it).
    void Finish()
    {
        std::size_t at = 0;
        while (at < FPendingSize)
            at += Decode(FPending + at, FPendingSize - at, true);
        FPendingSize = 0;
        if (FUsed > 0)
            FTarget.write(FOut, FUsed);
        FUsed = 0;
    }

private:
    static constexpr std::size_t Capacity = 64 * 1024;

    // Room for `bytes` more in the buffer.
    void Room(std::size_t bytes)
    {
        if (FUsed + bytes > Capacity) {
            FTarget.write(FOut, FUsed);
            FUsed = 0;
        }
    }
    void Unit(unsigned unit)
    {
        Room(2);
        FOut[FUsed++] = static_cast<char>(unit & 0xFF);
        FOut[FUsed++] = static_cast<char>(unit >> 8);
    }
    // Writes the character at `in` (or drops a byte that begins none);
    // answers the bytes taken, 0 when the character may go on beyond `size`
    // (unless `last`).
    std::size_t Decode(const unsigned char* in, std::size_t size, bool last)
    {
        const unsigned lead = in[0];
        const auto follows = [&](std::size_t i) { return (in[i] & 0xC0) == 0x80; };
        const std::size_t length = lead < 0x80          ? 1
                                   : lead - 0xC0 < 0x20 ? 2
                                   : lead - 0xE0 < 0x10 ? 3
                                   : lead - 0xF0 < 0x08 ? 4
                                                        : 0;
        if (length == 0)
            return 1;
        // The bytes of it at hand must continue it; a byte that does not
        // shows the lead begins no whole character.
        for (std::size_t i = 1; i < length && i < size; ++i)
            if (!follows(i))
                return 1;
        if (size < length)
            return last ? 1 : 0;
        if (length == 1) {
            Unit(lead);
        } else if (length == 2) {
            Unit(((lead & 0x1F) << 6) | (in[1] & 0x3F));
        } else if (length == 3) {
            Unit(((lead & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
        } else {
            const unsigned code =
                (((lead & 0x07) << 18) | ((in[1] & 0x3F) << 12) | ((in[2] & 0x3F) << 6) | (in[3] & 0x3F)) - 0x10000;
            Unit(0xD800 + (code >> 10));
            Unit(0xDC00 + (code & 0x3FF));
        }
        return length;
    }

    pugi::xml_writer& FTarget;
    char FOut[Capacity];
    std::size_t FUsed = 0;
    unsigned char FPending[4] = {};
    std::size_t FPendingSize = 0;
};

// pugixml's answers collected into one byte array, handed over whole. (The
// array grows in place where it can: a large document's bytes are neither
// copied at each growth nor once more at the end.)
class TByteWriter : public pugi::xml_writer
{
public:
    void write(const void* data, size_t size) override
    {
        FBytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    QByteArray Bytes() { return std::move(FBytes); }
    // Appends bytes made whole elsewhere; the first are taken as they are.
    void Take(QByteArray&& bytes)
    {
        if (FBytes.isEmpty())
            FBytes = std::move(bytes);
        else
            FBytes.append(bytes);
    }

private:
    QByteArray FBytes;
};

bool IsXMLSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

#if defined(__SSE2__)
// Sixteen bytes from `at` (which may stand anywhere).
inline __m128i LoadSixteen(const char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One bit for each of the sixteen bytes (the first the lowest) that is `c`.
inline unsigned BytesAre(__m128i block, char c)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}
#endif

// The first byte from `at` on that is no XML white space, or `end`.
const char* SkipXMLSpace(const char* at, const char* end)
{
#if defined(__SSE2__)
    for (; end - at >= 16; at += 16) {
        const __m128i block = LoadSixteen(at);
        const unsigned space =
            BytesAre(block, ' ') | BytesAre(block, '\t') | BytesAre(block, '\n') | BytesAre(block, '\r');
        if (space != 0xFFFF)
            return at + std::countr_one(space);
    }
#endif
    while (at < end && IsXMLSpace(*at))
        ++at;
    return at;
}

// The '>' that ends a tag whose bytes after its '<' begin at `at`: the first
// outside a quoted attribute value; `end` when there is none.
const char* TagEnd(const char* at, const char* end)
{
    for (;;) {
#if defined(__SSE2__)
        for (; end - at >= 16; at += 16) {
            const __m128i block = LoadSixteen(at);
            if (const unsigned stops = BytesAre(block, '>') | BytesAre(block, '"') | BytesAre(block, '\'')) {
                at += std::countr_zero(stops);
                break;
            }
        }
#endif
        while (at < end && *at != '>' && *at != '"' && *at != '\'')
            ++at;
        if (at == end || *at == '>')
            return at;
        // A quoted value: on after its closing quote.
        const auto* close = static_cast<const char*>(std::memchr(at + 1, *at, size_t(end - at - 1)));
        if (!close)
            return end;
        at = close + 1;
    }
}

// Drops from UTF-8 XML text, in place, the white space between tags that the
// parser drops (with TXMLBase::ParseOptions): a run of white space alone from
// a tag's '>' up to the next '<', unless a start tag is followed by an end
// tag (white space as an element's only content, which the parser keeps).
// Everything else stays as it is: text, attribute values, comments, CDATA
// and processing instructions (and the white space after them, which the
// parser drops anyway), and from a document type declaration on the whole
// rest. Answers the new length.
size_t DropIgnorableWhiteSpace(char* text, size_t length)
{
    const char* const end = text + length;
    // The bytes before `in` are settled (those kept now before `out`); the
    // scan stands at `at`.
    const char* in = text;
    char* out = text;
    const char* at = text;
    // Keeps the bytes from `in` up to `to`. Sixteen at a time while the bytes
    // kept stand at least sixteen before their place (a block written then
    // lands only on bytes already read) and the text goes on far enough for
    // the last block's read.
    const auto keepTo = [&](const char* to) {
        const size_t count = size_t(to - in);
        if (out != in) {
#if defined(__SSE2__)
            if (in - out >= 16 && size_t(end - in) >= count + 15) {
                for (size_t i = 0; i < count; i += 16)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), LoadSixteen(in + i));
            } else
#endif
                std::memmove(out, in, count);
        }
        out += count;
        in = to;
    };
    const auto startsWith = [&](const char* from, std::string_view prefix) {
        return size_t(end - from) >= prefix.size() && std::memcmp(from, prefix.data(), prefix.size()) == 0;
    };
    // Past the first `close` from `from`, or the end.
    const auto past = [&](const char* from, std::string_view close) {
        const std::string_view rest(from, size_t(end - from));
        const size_t found = rest.find(close);
        return found == std::string_view::npos ? end : from + found + close.size();
    };
    while (at < end) {
        const char* open = *at == '<' ? at : static_cast<const char*>(std::memchr(at, '<', size_t(end - at)));
        if (!open)
            break;
        if (open + 1 < end && (open[1] == '!' || open[1] == '?')) {
            if (startsWith(open, "<!--"))
                at = past(open + 4, "-->");
            else if (startsWith(open, "<![CDATA["))
                at = past(open + 9, "]]>");
            else if (open[1] == '?')
                at = past(open + 2, "?>");
            else
                break;
            continue;
        }
        const char* close = TagEnd(open + 1, end);
        if (close == end)
            break;
        at = close + 1;
        const bool startTag = open[1] != '/' && close[-1] != '/';
        const char* run = SkipXMLSpace(at, end);
        if (run != at && run < end && *run == '<' && !(startTag && run + 1 < end && run[1] == '/')) {
            keepTo(at);
            in = run;
        }
        // (White space kept is text: there is no '<' in it.)
        at = run;
    }
    keepTo(end);
    return size_t(out - text);
}

// UTF-16 little-endian text behind its byte-order mark, the form in which
// the program writes its files, that pugixml reads exactly as the decoder
// and a UTF-8 parse would: no NUL, no further byte-order mark, no surrogate
// (the decoder keeps a lone one, which then becomes '?'; pugixml drops it)
// and no character reference (the long way checks what they refer to).
// Such text goes to pugixml as UTF-8, made here into a buffer the document
// then owns: text of ASCII units alone (the usual) in one pass that checks
// and writes them; any other in a pass that checks the units and counts the
// bytes and a second that writes them. pugixml would make the same bytes of
// the units (every unit is one character below U+10000) in two passes of its
// own that cost several times these; the document is the same.
class TPlainUtf16LE
{
public:
    explicit TPlainUtf16LE(const QByteArray& bytes);
    // The text of a file of `size` bytes, read from its descriptor a piece at
    // a time straight into the UTF-8 buffer, so that a large file is never
    // whole in memory in both forms: plain only while every unit is ASCII
    // and the file holds `size` bytes (the usual; any other, as the bytes
    // would be read whole, goes the long way).
    TPlainUtf16LE(int fd, qsizetype size);
    ~TPlainUtf16LE()
    {
        if (FText)
            pugi::get_memory_deallocation_function()(FText);
    }
    TPlainUtf16LE(const TPlainUtf16LE&) = delete;
    TPlainUtf16LE& operator=(const TPlainUtf16LE&) = delete;

    // Whether the text is plain; its UTF-8 bytes are there then.
    bool IsPlain() const { return FText != nullptr; }
    // Parses the UTF-8 bytes into the document, which takes them.
    // The text the document lives on (its names and values point into it)
    // keeps only what the parser reads: the white space between tags that it
    // drops goes first (an indented file's indents are about half of it), in
    // a buffer of the size that is left.
    pugi::xml_parse_result ParseInto(pugi::xml_document& document, unsigned int options)
    {
        char* text = std::exchange(FText, nullptr);
        const size_t length = DropIgnorableWhiteSpace(text, FLength);
        if (length < FLength)
            if (char* fitted = static_cast<char*>(pugi::get_memory_allocation_function()(length))) {
                std::memcpy(fitted, text, length);
                pugi::get_memory_deallocation_function()(text);
                text = fitted;
            }
        return document.load_buffer_inplace_own(text, length, options, pugi::encoding_utf8);
    }

private:
    // Writes the units behind the mark as they are (one byte each) while each
    // is plain and ASCII; false at the first that is not.
    bool WriteAscii(char* out) const;
    // The UTF-8 length of the units behind the mark, or -1 when one is not
    // plain.
    qsizetype Utf8Length() const;
    void WriteUtf8(char* out) const;
    // Calls `unit` with the place of each unit behind the mark, in order,
    // until it answers false (then false); a block of sixteen simple ASCII
    // units (AreSimpleAscii) goes to `block` packed into bytes instead.
    template <class TBlock, class TUnit> bool EachUnit(TBlock block, TUnit unit) const;
    unsigned UnitAt(qsizetype at) const { return unsigned(FData[at] | (unsigned(FData[at + 1]) << 8)); }
    // A '&' at `at` that begins a character reference.
    bool ReferenceAt(qsizetype at) const { return at + 3 < FSize && UnitAt(at + 2) == u'#'; }

    // The units EachUnit walks: behind the mark, up to FEnd (a piece of a
    // file read in pieces ends short of its last unit, which the next piece
    // begins with, so that a '&' still sees the unit after it).
    const unsigned char* FData;
    qsizetype FSize;
    qsizetype FEnd;
    char* FText = nullptr;
    size_t FLength = 0;
};

#if defined(__SSE2__)
// Sixteen units (two blocks of eight) packed into bytes; a unit beyond 0xFF
// (read as a signed number) packs as 0 or 0xFF.
inline __m128i PackUnits(const unsigned char* at)
{
    return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)));
}

// Whether the packed units are all ASCII and none of them 0 or '&': each is
// then its own UTF-8 byte. Every unit beyond 0x7F packs as a byte that is 0
// or negative.
inline bool AreSimpleAscii(__m128i packed)
{
    const __m128i positive = _mm_cmpgt_epi8(packed, _mm_setzero_si128());
    const __m128i ampersand = _mm_cmpeq_epi8(packed, _mm_set1_epi8('&'));
    return _mm_movemask_epi8(_mm_andnot_si128(ampersand, positive)) == 0xFFFF;
}

// Writes the packed units, one byte each.
inline void StorePacked(char*& out, __m128i packed)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    out += 16;
}
#endif

TPlainUtf16LE::TPlainUtf16LE(const QByteArray& bytes)
    : FData(reinterpret_cast<const unsigned char*>(bytes.constData())), FSize(bytes.size()), FEnd(FSize)
{
    if (FSize < 4 || FSize % 2 != 0 || !bytes.startsWith("\xFF\xFE"))
        return;
    // pugixml needs at least one byte; there is one unit or more.
    const qsizetype units = (FSize - 2) / 2;
    if (char* ascii = static_cast<char*>(pugi::get_memory_allocation_function()(static_cast<size_t>(units)))) {
        if (WriteAscii(ascii)) {
            FText = ascii;
            FLength = static_cast<size_t>(units);
            return;
        }
        pugi::get_memory_deallocation_function()(ascii);
    }
    const qsizetype length = Utf8Length();
    if (length < 0)
        return;
    // pugixml needs at least one byte; the first unit is one or more.
    FText = static_cast<char*>(pugi::get_memory_allocation_function()(static_cast<size_t>(length)));
    if (!FText)
        return;
    FLength = static_cast<size_t>(length);
    WriteUtf8(FText);
}

TPlainUtf16LE::TPlainUtf16LE(int fd, qsizetype size) : FData(nullptr), FSize(0), FEnd(0)
{
    if (size < 4 || size % 2 != 0)
        return;
    const qsizetype units = (size - 2) / 2;
    char* const ascii = static_cast<char*>(pugi::get_memory_allocation_function()(static_cast<size_t>(units)));
    if (!ascii)
        return;
    // Each piece's units stand behind two bytes, as a whole file's stand
    // behind its mark: the first piece's are the mark itself. A piece that is
    // not the last leaves its last unit (and a byte of one read short) to
    // begin the next.
    constexpr qsizetype Piece = 256 * 1024;
    QByteArray buffer(2 + Piece, Qt::Uninitialized);
    char* out = ascii;
    qsizetype read = 0;
    // The bytes in the buffer, the two in front included.
    qsizetype held = 0;
    bool plain = true;
    for (bool first = true;; first = false) {
        ssize_t got = 0;
        do
            got =
                ::pread(fd, buffer.data() + held, static_cast<size_t>(buffer.size() - held), static_cast<off_t>(read));
        while (got < 0 && errno == EINTR);
        if (got < 0 || read + got > size) {
            plain = false;
            break;
        }
        read += got;
        held += got;
        if (first && (held < 2 || buffer[0] != '\xFF' || buffer[1] != '\xFE')) {
            plain = false;
            break;
        }
        if (got == 0 && read != size) {
            plain = false;
            break;
        }
        const bool end = read == size;
        FData = reinterpret_cast<const unsigned char*>(buffer.constData());
        FSize = held;
        FEnd = end ? held : std::max<qsizetype>(2, 2 + ((held - 2) / 2 - 1) * 2);
        if (FEnd > 2 && !WriteAscii(out)) {
            plain = false;
            break;
        }
        if (end)
            break;
        out += (FEnd - 2) / 2;
        std::memmove(buffer.data() + 2, buffer.constData() + FEnd, static_cast<size_t>(held - FEnd));
        held = 2 + (held - FEnd);
    }
    FData = nullptr;
    FSize = FEnd = 0;
    if (!plain || read != size) {
        pugi::get_memory_deallocation_function()(ascii);
        return;
    }
    FText = ascii;
    FLength = static_cast<size_t>(units);
}

template <class TBlock, class TUnit> bool TPlainUtf16LE::EachUnit(TBlock block, TUnit unit) const
{
    qsizetype i = 2;
#if defined(__SSE2__)
    for (; i + 32 <= FEnd; i += 32) {
        const __m128i packed = PackUnits(FData + i);
        if (AreSimpleAscii(packed)) {
            block(packed);
            continue;
        }
        // A '&' (which may begin no reference) or a unit beyond ASCII.
        for (qsizetype at = i; at < i + 32; at += 2)
            if (!unit(at))
                return false;
    }
#else
    Q_UNUSED(block);
#endif
    for (; i < FEnd; i += 2)
        if (!unit(i))
            return false;
    return true;
}

bool TPlainUtf16LE::WriteAscii(char* out) const
{
    return EachUnit([&](auto packed) { StorePacked(out, packed); },
                    [&](qsizetype at) {
                        const unsigned unit = UnitAt(at);
                        if (unit == 0 || unit >= 0x80 || (unit == u'&' && ReferenceAt(at)))
                            return false;
                        *out++ = static_cast<char>(unit);
                        return true;
                    });
}

qsizetype TPlainUtf16LE::Utf8Length() const
{
    qsizetype length = 0;
    const bool plain = EachUnit([&](auto) { length += 16; },
                                [&](qsizetype at) {
                                    const unsigned unit = UnitAt(at);
                                    if (unit < 0x80) {
                                        if (unit == 0 || (unit == u'&' && ReferenceAt(at)))
                                            return false;
                                        length += 1;
                                    } else if (unit < 0x800) {
                                        length += 2;
                                    } else {
                                        if (unit == 0xFEFF || (unit >= 0xD800 && unit <= 0xDFFF))
                                            return false;
                                        length += 3;
                                    }
                                    return true;
                                });
    return plain ? length : -1;
}

void TPlainUtf16LE::WriteUtf8(char* out) const
{
    EachUnit([&](auto packed) { StorePacked(out, packed); },
             [&](qsizetype at) {
                 const unsigned unit = UnitAt(at);
                 if (unit < 0x80) {
                     *out++ = static_cast<char>(unit);
                 } else if (unit < 0x800) {
                     *out++ = static_cast<char>(0xC0 | (unit >> 6));
                     *out++ = static_cast<char>(0x80 | (unit & 0x3F));
                 } else {
                     *out++ = static_cast<char>(0xE0 | (unit >> 12));
                     *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
                     *out++ = static_cast<char>(0x80 | (unit & 0x3F));
                 }
                 return true;
             });
}

// UTF-8 text (no byte-order mark, no declaration of another encoding) of
// ASCII bytes alone, with no NUL and no character reference: the decoder
// and the encoder the long way takes would give back the same bytes, and
// there is nothing for it to check. Such text is copied once, checked on the
// way, into a buffer the document then owns, as pugixml's own load copies
// it.
class TPlainUtf8
{
public:
    explicit TPlainUtf8(const QByteArray& bytes);
    ~TPlainUtf8()
    {
        if (FText)
            pugi::get_memory_deallocation_function()(FText);
    }
    TPlainUtf8(const TPlainUtf8&) = delete;
    TPlainUtf8& operator=(const TPlainUtf8&) = delete;

    // Whether the text is plain; its copy is there then.
    bool IsPlain() const { return FText != nullptr; }
    // Parses the copy into the document, which takes it.
    pugi::xml_parse_result ParseInto(pugi::xml_document& document, unsigned int options)
    {
        return document.load_buffer_inplace_own(std::exchange(FText, nullptr), FLength, options, pugi::encoding_utf8);
    }

private:
    // Copies the bytes to `out`; false at the first that is not plain.
    static bool CopyPlain(const char* in, qsizetype size, char* out);

    char* FText = nullptr;
    size_t FLength = 0;
};

TPlainUtf8::TPlainUtf8(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // As DecodeXML names the encoding of 8-bit data: only text it reads as
    // UTF-8. (A byte-order mark is no ASCII: the copy refuses it.)
    if (const QString declared = DeclaredEncoding(bytes);
        !declared.isEmpty() && !IsUnicodeName(declared) &&
        declared.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
        return;
    const auto length = static_cast<size_t>(bytes.size());
    char* text = static_cast<char*>(pugi::get_memory_allocation_function()(length));
    if (!text)
        return;
    if (!CopyPlain(bytes.constData(), bytes.size(), text)) {
        pugi::get_memory_deallocation_function()(text);
        return;
    }
    FText = text;
    FLength = length;
}

bool TPlainUtf8::CopyPlain(const char* in, qsizetype size, char* out)
{
    // A NUL or a byte beyond ASCII, or a '&' that begins a character
    // reference.
    const auto odd = [&](qsizetype at) {
        return static_cast<signed char>(in[at]) <= 0 || (in[at] == '&' && at + 1 < size && in[at + 1] == '#');
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), block);
        // A byte beyond ASCII reads as a negative one.
        const __m128i positive = _mm_cmpgt_epi8(block, _mm_setzero_si128());
        const __m128i ampersand = _mm_cmpeq_epi8(block, _mm_set1_epi8('&'));
        if (_mm_movemask_epi8(_mm_andnot_si128(ampersand, positive)) == 0xFFFF)
            continue;
        for (qsizetype at = i; at < i + 16; ++at)
            if (odd(at))
                return false;
    }
#endif
    for (; i < size; ++i) {
        if (odd(i))
            return false;
        out[i] = in[i];
    }
    return true;
}

bool HasOneRoot(const pugi::xml_document& document)
{
    int roots = 0;
    for (TXMLNode child = document.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            ++roots;
    return roots == 1 && document.document_element();
}

// The indent of each level of an indented document.
constexpr char IndentText[] = "  ";

} // namespace

// ----- The document ----------------------------------------------------------

TXMLBase::TXMLBase() = default;

TXMLBase::~TXMLBase()
{
    ReleaseStream();
    ForgetRowTexts();
}

TXMLNode TXMLBase::DocumentElement() const
{
    return FDocument.document_element();
}

TXMLNode TXMLBase::SetDocumentElement(const QString& name)
{
    if (TXMLNode old = DocumentElement())
        FDocument.remove_child(old);
    return FDocument.append_child(name.toUtf8().constData());
}

void TXMLBase::Clear()
{
    FDocument.reset();
    ForgetRowTexts();
}

namespace {
// The document of plain UTF-16 text, when the text makes one; should it not,
// the long way names the fault.
bool ParsePlain(TPlainUtf16LE& plain, pugi::xml_document& parsed)
{
    return plain.IsPlain() && plain.ParseInto(parsed, TXMLBase::ParseOptions) && HasOneRoot(parsed);
}
} // namespace

void TXMLBase::LoadFromBytes(const QByteArray& bytes, const QString& sourceName)
{
    if (TPlainUtf16LE plain(bytes); plain.IsPlain()) {
        pugi::xml_document parsed;
        if (ParsePlain(plain, parsed)) {
            TakeParsed(parsed, QStringLiteral("UTF-16"));
            return;
        }
    }
    if (TPlainUtf8 plain(bytes); plain.IsPlain()) {
        pugi::xml_document parsed;
        if (plain.ParseInto(parsed, ParseOptions) && HasOneRoot(parsed)) {
            TakeParsed(parsed, QStringLiteral("UTF-8"));
            return;
        }
    }
    const TDecodedXML decoded = DecodeXML(bytes, sourceName);
    // XML allows no character U+0000, written or referenced; the parser would
    // end the text there and drop what follows it.
    const auto refuseNull = [&] {
        throw EXMLBase(QStringLiteral("Error loading XML file '%1': the document holds the character 0, which XML "
                                      "does not allow")
                           .arg(sourceName));
    };
    if (decoded.Text.contains(QChar(0)))
        refuseNull();
    // Nor a reference to a surrogate or to a code point beyond U+10FFFF: the
    // parser would keep bytes that are no text, and the document, once
    // saved, would not load again.
    static const QRegularExpression reference(QStringLiteral("&#(?:[xX]([0-9A-Fa-f]+)|([0-9]+));"));
    for (auto match = reference.globalMatch(decoded.Text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const bool hex = found.capturedLength(1) > 0;
        bool ok = false;
        const qulonglong code = (hex ? found.capturedView(1) : found.capturedView(2)).toULongLong(&ok, hex ? 16 : 10);
        if (ok && code == 0)
            refuseNull();
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            throw EXMLBase(QStringLiteral("Error loading XML file '%1': the document refers to a character XML does "
                                          "not allow (%2)")
                               .arg(sourceName, found.captured(0)));
    }
    const QByteArray utf8 = decoded.Text.toUtf8();
    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), ParseOptions, pugi::encoding_utf8);
    if (!result)
        throw EXMLBase(QStringLiteral("Error loading XML file '%1': %2 at character %3")
                           .arg(sourceName, QString::fromUtf8(result.description()))
                           .arg(QString::fromUtf8(utf8.left(result.offset)).size() + 1));
    if (!HasOneRoot(parsed))
        throw EXMLBase(QStringLiteral("Error loading XML file '%1': the document must hold exactly one root element")
                           .arg(sourceName));
    TakeParsed(parsed, decoded.Encoding);
}

void TXMLBase::TakeParsed(pugi::xml_document& parsed, const QString& encoding)
{
    FDocument = std::move(parsed);
    ForgetRowTexts();
    FEncoding = encoding;
}

QByteArray TXMLBase::SaveToBytes()
{
    TByteWriter writer;
    SaveTo(writer);
    return writer.Bytes();
}

void TXMLBase::SaveTo(pugi::xml_writer& writer)
{
    // The declaration names the encoding the bytes are written in, by its
    // canonical name, so that whatever name the document was given the file
    // loads again.
    const bool utf16 = FEncoding.startsWith(QLatin1String("UTF-16"), Qt::CaseInsensitive);
    const bool utf8 = FEncoding.isEmpty() || FEncoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    const bool bom = FEncoding.startsWith(QLatin1String("UTF-32"), Qt::CaseInsensitive);
    std::optional<QStringEncoder> encoder;
    QString declared = utf16 ? QStringLiteral("UTF-16") : QStringLiteral("UTF-8");
    if (!utf16 && !utf8) {
        encoder.emplace(FEncoding.toLatin1().constData(),
                        bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        declared = encoder->isValid() ? DeclarableEncodingName(encoder->name(), FEncoding) : QString();
        if (declared.isEmpty())
            throw EXMLBase(QStringLiteral("Cannot write XML in the encoding '%1'").arg(FEncoding));
    }
    TXMLNode declaration = FDocument.first_child();
    if (declaration.type() != pugi::node_declaration) {
        declaration = FDocument.prepend_child(pugi::node_declaration);
        declaration.append_attribute("version").set_value("1.0");
    }
    if (FEncoding.isEmpty())
        declaration.remove_attribute("encoding");
    else
        SetAttribute(declaration, QStringLiteral("encoding"), true, declared);

    const unsigned int flags = pugi::format_no_declaration | (FAutoIndent ? pugi::format_indent : pugi::format_raw);
    // Without row texts pugixml writes the encodings it knows straight to
    // the writer.
    if (FRowTexts.empty() && (utf16 || !encoder)) {
        if (utf16) {
            // pugixml's UTF-8, widened here (its own conversion costs several
            // times the work).
            const auto wide = std::make_unique<TUtf16LEWriter>(writer);
            FDocument.save(*wide, IndentText, flags, pugi::encoding_utf8);
            wide->Finish();
            return;
        }
        FDocument.save(writer, IndentText, flags, pugi::encoding_utf8);
        return;
    }
    const auto put = [&writer](const QByteArray& bytes) {
        writer.write(bytes.constData(), static_cast<size_t>(bytes.size()));
    };
    QByteArray bytes = SaveUtf8(flags);
    if (utf16) {
        // As pugixml writes UTF-16: the byte-order mark, then the text.
        QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        put(toUtf16.encode(QString::fromUtf8(bytes)));
        return;
    }
    if (!encoder) {
        // Into memory, the document's bytes are handed on without a copy.
        if (auto* inMemory = dynamic_cast<TByteWriter*>(&writer))
            inMemory->Take(std::move(bytes));
        else
            put(bytes);
        return;
    }
    const QString text = QString::fromUtf8(bytes);
    QByteArray encoded = encoder->encode(text);
    if (!encoder->hasError()) {
        put(encoded);
        return;
    }
    // Characters the encoding cannot hold go as character references where
    // the document allows them.
    QStringEncoder escaped(FEncoding.toLatin1().constData(),
                           bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    encoded = escaped.encode(EscapeUnencodable(text, FEncoding.toLatin1()));
    if (escaped.hasError())
        throw EXMLBase(
            QStringLiteral("The document holds characters that the encoding '%1' cannot hold").arg(FEncoding));
    put(encoded);
}

namespace {
// pugixml's answers put into an open file as they come. The disk is asked
// to begin writing what lies in the file every few megabytes, so that it
// writes while the rest is made, and the flush that ends the save (which
// waits for all of it) finds little left.
class TFileWriter : public pugi::xml_writer
{
public:
    explicit TFileWriter(int fd) : FFd(fd), FBuffer(fd) {}
    void write(const void* data, size_t size) override
    {
        FBuffer.Write(static_cast<const char*>(data), size);
        FGiven += size;
#if defined(__linux__)
        // (What the buffer may still hold is not in the file yet.)
        if (FGiven >= FStarted + StartEvery + BufferBytes) {
            const std::size_t upTo = FGiven - BufferBytes;
            ::sync_file_range(FFd, off_t(FStarted), off_t(upTo - FStarted), SYNC_FILE_RANGE_WRITE);
            FStarted = upTo;
        }
#endif
    }
    int Finish()
    {
        return FBuffer.Finish();
    }

private:
    static constexpr std::size_t StartEvery = std::size_t(4) << 20;
    // TFileWriteBuffer's room.
    static constexpr std::size_t BufferBytes = std::size_t(256) << 10;
    int FFd;
    TFileWriteBuffer FBuffer;
    std::size_t FGiven = 0;
    std::size_t FStarted = 0;
};
} // namespace

int TXMLBase::SaveToFileDescriptor(int fd)
{
    TFileWriter writer(fd);
    SaveTo(writer);
    return writer.Finish();
}

namespace {

// The name of the placeholder of a table's rows: a name no parsed document
// holds (the parser takes no "#" in a name).
constexpr char RowsPlaceholderName[] = "#rows";

// The placeholders of a document with their depths (as pugixml counts them
// when it writes the document: the root element at 0).
class TRowsPlaceholders : public pugi::xml_tree_walker
{
public:
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_pi && std::strcmp(node.name(), RowsPlaceholderName) == 0)
            Found.push_back({node, unsigned(depth())});
        return true;
    }
    struct TFound
    {
        pugi::xml_node Node;
        unsigned Depth;
    };
    std::vector<TFound> Found;
};

} // namespace

TXMLBase::TTableRows::TTableRows(TXMLBase* document, TXMLNode table)
    : FDocument(document), FTable(table), FOuter(FTableRows)
{
    FTableRows = this;
}

TXMLBase::TTableRows::~TTableRows()
{
    FTableRows = FOuter;
}

void TXMLBase::ForgetRowTexts()
{
    FRowTexts.clear();
    for (TTableRows* rows = FTableRows; rows; rows = rows->FOuter)
        if (rows->FDocument == this) {
            rows->FTable = TXMLNode();
            rows->FText = nullptr;
        }
}

TXMLRowText* TXMLBase::RowTextFor(TXMLNode table)
{
    if (!FRowsAsText || IsNilNode(table))
        return nullptr;
    TTableRows* rows = FTableRows;
    if (rows && rows->FDocument == this && rows->FTable == table) {
        if (rows->FText && table.last_child() == rows->FPlaceholder)
            return rows->FText;
        rows->FText = RowTextForNode(table);
        rows->FPlaceholder = rows->FText ? table.last_child() : TXMLNode();
        return rows->FText;
    }
    return RowTextForNode(table);
}

TXMLRowText* TXMLBase::RowTextForNode(TXMLNode table)
{
    if (table.type() != pugi::node_element)
        return nullptr;
    const TXMLNode last = table.last_child();
    if (!IsNilNode(last) && last.type() == pugi::node_pi && std::strcmp(last.name(), RowsPlaceholderName) == 0) {
        const char* value = last.value();
        std::size_t number = 0;
        const std::from_chars_result read = std::from_chars(value, value + std::strlen(value), number);
        if (read.ec == std::errc() && number < FRowTexts.size())
            return FRowTexts[number].get();
    }
    TXMLNode placeholder = table.append_child(pugi::node_pi);
    placeholder.set_name(RowsPlaceholderName);
    placeholder.set_value(std::to_string(FRowTexts.size()).c_str());
    FRowTexts.push_back(std::make_unique<TXMLRowText>());
    return FRowTexts.back().get();
}

QByteArray TXMLBase::SaveUtf8(unsigned int flags)
{
    TByteWriter writer;
    TRowsPlaceholders placeholders;
    if (!FRowTexts.empty())
        FDocument.traverse(placeholders);
    if (placeholders.Found.empty()) {
        FDocument.save(writer, IndentText, flags, pugi::encoding_utf8);
        return writer.Bytes();
    }
    // Each placeholder is written as "<?#rows number depth key?>"; the key,
    // new for each save, tells it from the same text in a CDATA section or a
    // comment, which pugixml writes as it is.
    const QByteArray key = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    std::size_t rowBytes = 0;
    for (TRowsPlaceholders::TFound& found : placeholders.Found) {
        const char* value = found.Node.value();
        std::size_t number = 0;
        std::from_chars(value, value + std::strlen(value), number);
        const QByteArray marked =
            QByteArray::number(qulonglong(number)) + ' ' + QByteArray::number(found.Depth) + ' ' + key;
        found.Node.set_value(marked.constData());
        if (number < FRowTexts.size())
            rowBytes += FRowTexts[number]->RawSize() + FRowTexts[number]->BreakCount() * (found.Depth + 2) * 2;
    }
    FDocument.save(writer, IndentText, flags, pugi::encoding_utf8);
    const QByteArray dom = writer.Bytes();
    const bool indented = (flags & pugi::format_indent) && !(flags & pugi::format_raw);
    QByteArray bytes;
    bytes.reserve(dom.size() + qsizetype(rowBytes));
    const QByteArray opening = QByteArray("<?") + RowsPlaceholderName + ' ';
    qsizetype at = 0;
    for (;;) {
        const qsizetype start = dom.indexOf(opening, at);
        const qsizetype end = start < 0 ? -1 : dom.indexOf("?>", start);
        if (end < 0)
            break;
        // number, depth and key.
        const QList<QByteArray> parts = dom.mid(start + opening.size(), end - start - opening.size()).split(' ');
        bool numberOk = false;
        bool depthOk = false;
        const qulonglong number = parts.size() == 3 ? parts[0].toULongLong(&numberOk) : 0;
        const uint depth = parts.size() == 3 ? parts[1].toUInt(&depthOk) : 0;
        if (!numberOk || !depthOk || parts[2] != key || number >= FRowTexts.size()) {
            bytes.append(dom.constData() + at, end + 2 - at);
            at = end + 2;
            continue;
        }
        bytes.append(dom.constData() + at, start - at);
        FRowTexts[number]->WriteTo(bytes, indented, IndentText, depth);
        at = end + 2;
    }
    bytes.append(dom.constData() + at, dom.size() - at);
    // The placeholders keep their number alone.
    for (TRowsPlaceholders::TFound& found : placeholders.Found) {
        const char* value = found.Node.value();
        found.Node.set_value(std::string(value, std::strcspn(value, " ")).c_str());
    }
    return bytes;
}

void TXMLBase::SetAutoIndent()
{
    FAutoIndent = true;
}

// ----- Root attributes -------------------------------------------------------

QDateTime TXMLBase::CurrentDateTime() const
{
    return QDateTime::currentDateTime();
}

void TXMLBase::WriteDate(const QDateTime& dateTime)
{
    if (const TXMLNode root = DocumentElement())
        SetAttribute(root, DateAttrName, false, DateTimeToStoredText(dateTime));
}

void TXMLBase::StampDate()
{
    WriteDate(CurrentDateTime());
}

namespace {
QString RootAttributeText(TXMLNode root, const QString& name)
{
    const TXMLAttribute attribute = TXMLBase::FindAttribute(root, name, false);
    return attribute ? QString::fromUtf8(attribute.value()) : QString();
}
} // namespace

QString TXMLBase::GetAppVersionText() const
{
    return FAppVersion ? FAppVersion->ToText() : QString();
}

QString TXMLBase::ReadAppVersionAttr() const
{
    return RootAttributeText(DocumentElement(), AppVersionAttrName);
}

void TXMLBase::SetAppVersion(const QString& text)
{
    if (FAppVersion)
        FAppVersion->Parse(text);
    if (StoresAppVersion())
        WriteAppVersionAttr(text);
}

void TXMLBase::WriteAppVersionAttr(const QString& text)
{
    if (const TXMLNode root = DocumentElement())
        SetAttribute(root, AppVersionAttrName, false, text);
}

QString TXMLBase::GetFileVersionText() const
{
    return FFileVersion ? FFileVersion->ToText() : QString();
}

QString TXMLBase::ReadFileVersionAttr() const
{
    return RootAttributeText(DocumentElement(), FileVersionAttrName);
}

void TXMLBase::SetFileVersion(const QString& text)
{
    if (FFileVersion)
        FFileVersion->Parse(text);
    if (StoresFileVersion())
        WriteFileVersionAttr(text);
}

void TXMLBase::WriteFileVersionAttr(const QString& text)
{
    if (const TXMLNode root = DocumentElement())
        SetAttribute(root, FileVersionAttrName, false, text);
}

QString TXMLBase::ReadBrandAttr() const
{
    return RootAttributeText(DocumentElement(), BrandAttrName);
}

// ----- The held file ---------------------------------------------------------

namespace {

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void RaiseOpenError(const QString& path, const QString& reason)
{
    throw EXMLBase(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

[[noreturn]] void RaiseCreateError(const QString& path, const QString& reason)
{
    throw EXMLBase(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

const QString InUseText =
    QStringLiteral("The process cannot access the file because it is being used by another process.");

// Opens a file for reading and writing and takes an exclusive lock on it: a
// second opener, in this process too, fails. Answers -1 for a missing file
// when `missingOk`.
int OpenAndLock(const QString& path, bool missingOk = false, bool absentOk = false)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if ((missingOk && error == ENOENT) || (absentOk && !QFileInfo::exists(path)))
            return -1;
        RaiseOpenError(path, ErrorText(error));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        RaiseOpenError(path, error == EWOULDBLOCK ? InUseText : ErrorText(error));
    }
    return fd;
}

QByteArray ReadAll(int fd, const QString& path)
{
    // Read straight into one buffer of the file's size (and a byte more, to
    // see the end without growing it); a file that grows meanwhile is read on.
    struct stat info
    {};
    const qsizetype expected = ::fstat(fd, &info) == 0 && info.st_size > 0 ? qsizetype(info.st_size) : 0;
    QByteArray bytes(expected + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size())
            bytes.resize(bytes.size() * 2);
        const size_t asked = static_cast<size_t>(bytes.size() - size);
        const ssize_t got = ::pread(fd, bytes.data() + size, asked, static_cast<off_t>(size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EXMLBase(
                QStringLiteral("Error reading file \"%1\". %2").arg(QDir::toNativeSeparators(path), ErrorText(errno)));
        }
        size += got;
        // Nothing more, or all the bytes the file's size promised and less
        // than asked: the end.
        if (got == 0 || (size == expected && static_cast<size_t>(got) < asked)) {
            bytes.truncate(size);
            return bytes;
        }
    }
}

// Writes the bytes into a new file beside `target` and renames it over
// `target` (ReplaceFileWhole), so that the target holds either the old or the
// new document whatever happens. Answers the locked descriptor of the new
// file. On failure the target is untouched and the new file is gone.
int ReplaceFileSafely(const QString& target, const TFileContentWriter& content, int existingFd, bool ownerOnly)
{
    int fd = -1;
    if (const int error = ReplaceFileWhole(target, content, existingFd, &fd, ownerOnly); error != 0)
        RaiseCreateError(target, ErrorText(error));
    return fd;
}

// Replaces `path` as ReplaceFileSafely does. `heldFd` is the locked
// descriptor of the file when this document holds it; otherwise the existing
// file (if any) must be free: taking it first keeps another holder's file from
// being replaced under it. The old descriptor is closed once the new file
// stands (a held one stays open on failure); answers the new one.
int ReplaceLockedFile(const QString& path, const TFileContentWriter& content, int heldFd, bool ownerOnly)
{
    const int existing = heldFd >= 0 ? heldFd : OpenAndLock(path, true);
    int replaced = -1;
    try {
        replaced = ReplaceFileSafely(path, content, existing, ownerOnly);
    } catch (...) {
        if (heldFd < 0 && existing >= 0)
            ::close(existing);
        throw;
    }
    if (existing >= 0)
        ::close(existing);
    return replaced;
}

} // namespace

void TXMLBase::SetFileNameIfClosed(const QString& path)
{
    if (!IsFileOpen())
        FHeldFileName = path;
}

void TXMLBase::SetKeepFileOpen(bool keep)
{
    if (!IsFileOpen())
        FKeepFileOpen = keep;
}

void TXMLBase::OpenFile()
{
    if (!IsFileOpen())
        FHeldFd = OpenAndLock(FHeldFileName);
}

bool TXMLBase::OpenFileIfExists()
{
    if (!IsFileOpen())
        FHeldFd = OpenAndLock(FHeldFileName, false, true);
    return IsFileOpen();
}

void TXMLBase::ReleaseStream()
{
    if (FHeldFd >= 0) {
        ::close(FHeldFd);
        FHeldFd = -1;
    }
}

void TXMLBase::CloseFile()
{
    ReleaseStream();
}

void TXMLBase::Load()
{
    try {
        OpenFile();
        // The program's own files (plain UTF-16) are read a piece at a time
        // into the text the document keeps; any other the long way.
        struct stat info
        {};
        pugi::xml_document parsed;
        if (TPlainUtf16LE plain(FHeldFd, ::fstat(FHeldFd, &info) == 0 ? qsizetype(info.st_size) : 0);
            ParsePlain(plain, parsed))
            TakeParsed(parsed, QStringLiteral("UTF-16"));
        else
            LoadFromBytes(ReadAll(FHeldFd, FHeldFileName), FHeldFileName);
        FModified = false;
        if (!FKeepFileOpen)
            ReleaseStream();
        SetAutoIndent();
        AfterLoad();
    } catch (...) {
        ReleaseStream();
        throw;
    }
}

namespace {
// A document without a root element would make a file that no load accepts.
void CheckSavable(const TXMLBase& document, const QString& path)
{
    if (document.IsEmpty())
        RaiseCreateError(path, QStringLiteral("The document has no root element."));
}
} // namespace

void TXMLBase::Save()
{
    CheckSavable(*this, FHeldFileName);
    if (FStampDateOnSave)
        StampDate();
    SetAutoIndent();
    FHeldFd = ReplaceLockedFile(
        FHeldFileName, [this](int fd) { return SaveToFileDescriptor(fd); }, FHeldFd, FOwnerOnly);
    FModified = false;
    if (!FKeepFileOpen)
        ReleaseStream();
}

void TXMLBase::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        RaiseOpenError(path, file.errorString());
    LoadFromBytes(file.readAll(), path);
    FFileName = path;
    FModified = false;
}

void TXMLBase::SaveToFile(const QString& path)
{
    CheckSavable(*this, path);
    ::close(ReplaceLockedFile(
        path, [this](int fd) { return SaveToFileDescriptor(fd); }, -1, FOwnerOnly));
    FFileName = path;
    FModified = false;
}

// ----- Dialogs ---------------------------------------------------------------

namespace {
TFileDialogOptions DialogStartingAt(const QString& fileName)
{
    TFileDialogOptions options;
    const QFileInfo info(fileName);
    if (!fileName.isEmpty()) {
        options.InitialDir = info.absolutePath();
        options.FileName = info.fileName();
    }
    return options;
}

bool SamePath(const QString& a, const QString& b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}
} // namespace

bool TXMLBase::SaveAsWithDialog(QString& fileName, bool warnOnOverwrite)
{
    TFileDialogOptions options;
    options.FileName = fileName.isEmpty() ? FFileName : fileName;
    QString chosen = options.FileName;
    if (!Prompt().SaveFileDialog(options, chosen))
        return false;
    if (!SamePath(chosen, FFileName) && QFileInfo::exists(chosen) && warnOnOverwrite &&
        MessageDlg(QStringLiteral("The file '") + chosen + QStringLiteral("' already exists !\r\n\r\nOver write it ?"),
                   TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
        return false;
    fileName = chosen;
    FFileName = chosen;
    SaveToFile(chosen);
    return true;
}

bool TXMLBase::SelectFileWithDialog(QString& fileName, bool warnIfExisting, bool showDialog, bool& newFile)
{
    QString chosen = fileName.isEmpty() ? FFileName : fileName;
    if (showDialog && !Prompt().SaveFileDialog(DialogStartingAt(chosen), chosen))
        return false;
    const bool exists = QFileInfo::exists(chosen);
    newFile = !exists;
    if (exists && !SamePath(chosen, FFileName) && warnIfExisting &&
        MessageDlg(QStringLiteral("The file '") + chosen +
                       QStringLiteral("' already exists !\r\n\r\nUpdate configuration"),
                   TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
        return false;
    if (newFile) {
        Clear();
        FFileName = chosen;
    } else
        LoadFromFile(chosen);
    fileName = chosen;
    return true;
}

bool TXMLBase::OpenWithDialog(QString& fileName)
{
    QString chosen = fileName.isEmpty() ? FFileName : fileName;
    if (!Prompt().OpenFileDialog(DialogStartingAt(chosen), chosen))
        return false;
    if (!QFileInfo::exists(chosen))
        throw EFileDoesNotExist(chosen);
    LoadFromFile(chosen);
    fileName = chosen;
    return true;
}

// ---- TXMLChildElements -----------------------------------------------------------------

TXMLChildElements::TXMLChildElements(TXMLNode node, const QString& name, bool matchCase)
    : FNode(node), FMatchCase(matchCase)
{
    const TUtf8Name utf8(name);
    FName.assign(utf8.Data(), std::strlen(utf8.Data()));
}

TXMLChildElements::TXMLChildElements(TXMLNode node, std::string_view utf8Name, bool matchCase)
    : FNode(node), FName(utf8Name.substr(0, utf8Name.find('\0'))), FMatchCase(matchCase)
{}

// An exact non-empty name is left to pugixml's own search by name (one call
// per node found rather than a few per node passed); only elements count, so
// a processing instruction of that name is passed over.
TXMLNode TXMLChildElements::ElementFrom(TXMLNode found) const
{
    while (!IsNilNode(found) && found.type() != pugi::node_element)
        found = found.next_sibling(FName.c_str());
    return found;
}

TXMLNode TXMLChildElements::First() const
{
    if (IsNilNode(FNode))
        return {};
    if (FMatchCase && !FName.empty())
        return ElementFrom(FNode.child(FName.c_str()));
    return From(FNode.first_child());
}

TXMLNode TXMLChildElements::Next(TXMLNode child) const
{
    if (IsNilNode(child))
        return {};
    if (FMatchCase && !FName.empty())
        return ElementFrom(child.next_sibling(FName.c_str()));
    return From(child.next_sibling());
}

TXMLNode TXMLChildElements::From(TXMLNode child) const
{
    return FMatchCase ? FindElementFromExact(child, FName.c_str(), FName.size())
                      : FindElementFrom(child, FName.c_str(), false);
}

int TXMLChildElements::Count() const
{
    int count = 0;
    for (TXMLNode child = First(); !IsNilNode(child); child = Next(child))
        ++count;
    return count;
}
