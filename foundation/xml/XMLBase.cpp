// The node toolkit of TXMLBase (finding, adding and reading nodes, their
// texts and values), the document itself, its root attributes and the walk
// over an element's children by name. Loading is in XMLBaseLoad.cpp, saving
// in XMLBaseSave.cpp, the held file and the file dialogs in XMLBaseFile.cpp.
#include "foundation/xml/XMLBase.h"

#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"
#include "foundation/text/VersionObj.h"
#include "foundation/xml/XMLInsertions.h"
#include "foundation/xml/XMLRowText.h"

#include <QVarLengthArray>

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

// Without a key attribute the description matches by element name alone, so ReadDescribedValueText
// takes the first val child whatever attributes it carries.
const TXMLTagDescription ValTagDescription{QStringLiteral("val"), QString(), QString()};

namespace {

// Folds the 26 ASCII capitals and passes other bytes through, whatever the locale: 'A' (65)
// becomes 'a' (97).
inline unsigned char AsciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Compares a pugixml name with a UTF-8 name; ASCII names (nearly all of them)
// are compared without building QStrings.
// A name as UTF-8 with its NUL, without allocating for the usual short ASCII
// names.
thread_local std::uint64_t ElementsInsertedBefore = 0;

// Names of up to 63 bytes and their NUL fit the inline buffer; longer ones go to the heap. Data()
// points into the object, so a temporary TUtf8Name serves just for the call it is written in.
class TUtf8Name
{
public:
    explicit TUtf8Name(const QString& name) { AssignUtf8Terminated(FBytes, name); }
    const char* Data() const { return FBytes.constData(); }

private:
    QVarLengthArray<char, 64> FBytes;
};

// Exact comparison goes byte by byte. The other way folds ASCII letters as it walks and hands both
// whole names to QString at the first non-ASCII byte.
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
        // Tested before the ASCII comparison, because under Unicode case folding a non-ASCII
        // letter can equal an ASCII one (the Kelvin sign and k). The walk moved p and q, so a and
        // b still point at the whole names.
        if (*p >= 0x80 || *q >= 0x80)
            return QString::compare(QString::fromUtf8(a), QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
        if (AsciiLower(*p) != AsciiLower(*q))
            return false;
        // Both bytes are equal here, so a NUL in one means that both names ended together.
        if (*p == 0)
            return true;
    }
}

// QString::compare promises just the sign of its answer; this makes it exactly -1, 0 or 1.
int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The child node at `index`, embedded text counted as child 0 (so that the
// child at 0 is then the first child node, which follows the text); nil past
// the last.
TXMLNode ChildAt(TXMLNode node, int index)
{
    // With embedded text, index 2 means the second child node, and both 0 and 1 give the first. A
    // negative index also gives the first child node, so callers that mean "append" or "nothing"
    // by it must test for it beforehand.
    if (index > 0 && TXMLBase::HasEmbeddedText(node))
        --index;
    TXMLNode child = node.first_child();
    for (int i = 0; child && i < index; ++i)
        child = child.next_sibling();
    return child;
}

// Answers the first match in document order. When case is ignored, a later attribute that differs
// just in case is not reached.
TXMLAttribute FindAttributeUtf8(TXMLNode node, const char* name, bool matchCase)
{
    for (TXMLAttribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
        if (SameName(attribute.name(), name, matchCase))
            return attribute;
    return {};
}

// The search includes `child` itself and goes on through its later siblings, not into their
// children.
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
    // Rejects a longer name that starts with the wanted one: for "val" against "value", a[3] is
    // 'u' and not the NUL.
    return a[size] == 0;
}

// FindElementFrom for exact case, with the name's length known beforehand; TXMLChildElements keeps
// that length in its string.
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
        // One attribute per element is looked at, the first whose name matches; if its value
        // differs, the element is passed over. The value is compared byte by byte, whatever the
        // two case flags say.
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
        // Taken before the removal, which destroys the child and with it the link to its sibling.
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
    // The bytes belong to the tree, so they must be used before the node's text is changed or
    // removed.
    const TXMLNode text = TXMLBase::GetFirstTextChild(node);
    // Null means that there is no text child, which differs from an empty one; ParsePlainDecimal
    // and ReadAsciiBooleanWord both test for it.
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
        // Nine digits reach at most 999999999, which fits a qint32, so the sum below needs no
        // overflow test. A tenth digit leaves the text to ParseInteger.
        if (++digits > 9)
            return false;
        // For "-42" the magnitude goes 0, 4, 42, and the sign is put on at the end.
        magnitude = magnitude * 10 + (*text - '0');
    }
    // Refuses "", "-", "+5", " 7" and "12a". `value` is untouched on this path, so the second
    // reader starts from what the caller set.
    if (digits == 0 || *text != 0)
        return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

// The node's text as an integer (trimmed; the forms TryTextToInt reads).
bool ParseNodeInteger(TXMLNode node, qint32& value)
{
    // The order saves work: a QString is built just when the bytes are not plain digits. CDATA
    // sections are not read here, unlike in GetCDataOrText.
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
    // The text must be copied into the new child before the element's own is emptied below.
    // Prepending keeps it ahead of the other children, so their indexes as ChildAt counts them
    // stay the same.
    node.prepend_child(pugi::node_pcdata).set_value(node.value());
    // pugixml's text of an element is its embedded text while it has one:
    // emptied, the element holds none.
    node.text().set("");
}

void TXMLBase::RemoveAllChildren(TXMLNode node)
{
    // Embedded text is the element's own value and not a child node, so remove_children would
    // leave it standing.
    if (HasEmbeddedText(node))
        node.text().set("");
    node.remove_children();
}

// `index` is where the search starts, not the exact place of the answer: with index 1 and a match
// at child 3, child 3 is returned. A negative index finds nothing.
TXMLNode TXMLBase::FindChildOfType(TXMLNode node, int index, pugi::xml_node_type type)
{
    if (!node || index < 0)
        return {};
    // Embedded text counts as child 0, so it answers just a search that starts there; from index 1
    // on, the element's child nodes are searched.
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

// The same answer as GetTextChild(node, 0), with the nil tests made on the handle itself because
// value readers come through here for each node they read.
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

// A CDATA section is found wherever it stands among the children, also after text or elements.
TXMLNode TXMLBase::GetFirstCDataChild(TXMLNode node)
{
    return FindChildOfType(node, 0, pugi::node_cdata);
}

QString TXMLBase::TextOfValue(const char* value)
{
    const std::size_t length = std::strlen(value);
    // Gives an empty QString that is not null, while GetNodeText answers a null one for a node
    // without a text child.
    if (length == 0)
        return QString::fromUtf8(value);
    // Plain ASCII (the usual value) is widened as it stands: the same units
    // the UTF-8 decoder gives, without its checks.
    std::uint64_t high = 0;
    // Gathers the bits of the whole text, eight bytes at a time and then singly: 11 bytes are one
    // word and three single bytes. The memcpy reads a word from an address that need not be
    // aligned.
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, value + at, 8);
        high |= word;
    }
    for (; at < length; ++at)
        high |= static_cast<unsigned char>(value[at]);
    // A top bit set in one of the bytes means that the text is not ASCII: "é" is C3 A9 in UTF-8,
    // and C3 has bit 80 set, so the decoder must take it.
    if (high & 0x8080808080808080ull)
        return QString::fromUtf8(value, static_cast<qsizetype>(length));
    return QString::fromLatin1(value, static_cast<qsizetype>(length));
}

// Reads the first text child alone. Text that follows a child element, as the "y" in
// <a>x<b/>y</a>, is not joined to it.
QString TXMLBase::GetNodeText(TXMLNode node)
{
    const TXMLNode text = GetFirstTextChild(node);
    return IsNilNode(text) ? QString() : TextOfValue(text.value());
}

// Answers a pointer that is never null, "" standing for no text. The bytes belong to the tree and
// last until that text is changed.
const char* TXMLBase::CDataOrTextBytes(TXMLNode node)
{
    if (IsNilNode(node.first_child())) {
        // No child node (the usual value element): its own embedded text,
        // if any.
        const char* embedded = node.value();
        // The type test keeps the value of a comment or another childless node that is not an
        // element from passing as text.
        return *embedded && node.type() == pugi::node_element ? embedded : "";
    }
    // A CDATA section wins over text wherever it stands, even when it is empty.
    const TXMLNode cdata = GetFirstCDataChild(node);
    const TXMLNode text = cdata ? cdata : GetFirstTextChild(node);
    return IsNilNode(text) ? "" : text.value();
}

// Makes the same choice as CDataOrTextBytes, and the two must stay alike: ReadConfigBoolean tries
// the bytes first and falls back on this text.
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

// Changes the first text and leaves CDATA sections and later text children alone. It answers the
// element itself when the text stays embedded, else the text child.
TXMLNode TXMLBase::SetNodeTextUtf8(TXMLNode node, const char* text)
{
    if (!node)
        return {};
    // A text that stands already is left as it is.
    if (HasEmbeddedText(node)) {
        if (*text) {
            // Comparing first spares the tree a rewrite when the same value is stored again.
            if (std::strcmp(node.value(), text) != 0)
                node.text().set(text);
            return node;
        }
        // No text is no embedded text: an empty text stays a child, as a
        // child's text emptied does ("<a></a>", not "<a/>").
        MakeTextChild(node);
    }
    // Text just moved out by MakeTextChild is found here as an ordinary child and then emptied. An
    // element without text gets its new text child after the children it already has.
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
    // GetCDataOrText prefers CDATA, so a section left in place would hide the new text from it.
    RemoveCDataChildren(node);
    return SetNodeText(node, text);
}

// Changes the first CDATA section or appends one. Plain text of the node stays, but GetCDataOrText
// no longer shows it, since CDATA comes first there.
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
    // RemoveChildrenOfType sees child nodes alone, so embedded text has to be emptied separately.
    if (HasEmbeddedText(node))
        node.text().set("");
    RemoveChildrenOfType(node, pugi::node_pcdata);
}

// Answers the val element, not its text child, and creates it when it is missing. An existing one
// loses its CDATA sections but keeps its attributes and child elements.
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
    // The start index counts child nodes of all types and not matches, so a search is continued
    // from IndexOfXMLNode of the last find plus one. A negative index starts at the first child.
    return FindElementFrom(ChildAt(node, qMax(0, startIndex)), TUtf8Name(name).Data(), matchCase);
}

TXMLNodeArray TXMLBase::FindChildElements(TXMLNode node, const QString& name, bool matchCase, int startIndex)
{
    TXMLNodeArray result;
    if (!node)
        return result;
    // Holds the converted name for the whole walk, so it is turned into UTF-8 once and not for
    // each child.
    const TXMLChildElements named(node, name, matchCase);
    for (TXMLNode child = named.From(ChildAt(node, qMax(0, startIndex))); child; child = named.Next(child)) {
        // Room for a row of cells at once.
        if (result.empty())
            result.reserve(16);
        result.push_back(child);
    }
    return result;
}

// A nil node counts 0, because First answers nil for it.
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
    // The attribute name decides the kind of search: with one, the value must match too, even if
    // it is empty; without one, description.Value is ignored.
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
    // When case is ignored, a found element keeps its own spelling; the spelling in `name` is used
    // just for a new one.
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
    // Added after the existing children (-1). AddElementWithAttribute takes the value before the
    // attribute name, the reverse of the find functions, and since both are QStrings the compiler
    // does not notice a swap.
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

// Looks before it adds, so setting "Date" with case ignored changes an existing "date" and makes
// no second attribute. Answers nil when the node can hold no attributes.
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
    // In <a>x<b/></a>, index 0 finds the text just made a child, so the element goes before "x";
    // index 1 finds b, so it goes between the two. An index past the last child, like a negative
    // one, appends.
    if (index >= 0)
        if (const TXMLNode before = ChildAt(node, index)) {
            // Later siblings move up by one, so an index kept for them is out of date; appending
            // moves none and is not counted.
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
    // The element is new and has no attributes yet, so this one is appended without a search.
    if (added)
        added.append_attribute(attribute.toUtf8().constData()).set_value(value.toUtf8().constData());
    return added;
}

TXMLAttribute TXMLBase::AddAttribute(TXMLNode node, const QString& name)
{
    // Only elements and the XML declaration carry attributes. An existing attribute of the same
    // name is not looked for, so a caller that may meet one goes through FindOrAddAttribute.
    if (!node || (node.type() != pugi::node_element && node.type() != pugi::node_declaration))
        return {};
    return node.append_attribute(name.toUtf8().constData());
}

TXMLNode TXMLBase::CreateNamedElement(const QString& element, const QString& value)
{
    // The element goes into a separate document, so it does not show in the saved one until
    // InsertNode places it. InsertNode then copies it over, and this handle must not be used
    // afterwards.
    return AddNamedElement(FDetached, element, -1, value);
}

TXMLNode TXMLBase::InsertNode(TXMLNode parent, TXMLNode child, int index)
{
    if (!parent || !child)
        return {};
    TXMLNode placed;
    if (index == 0)
        MakeTextChild(parent);
    // The place is found while the child still stands where it was. Moving A to index 2 in A B C
    // finds C and gives B A C, so A ends up at index 1.
    const TXMLNode before = index >= 0 ? ChildAt(parent, index) : TXMLNode();
    // A node moved within the document may leave its place among children
    // others have indexed: counted as placed before another.
    ++ElementsInsertedBefore;
    // Within one document the node is moved and its handle stays good. Between documents pugixml
    // can just copy, so the original is removed and the caller must go on with the answered node.
    if (child.root() == parent.root())
        placed = before ? parent.insert_move_before(child, before) : parent.append_move(child);
    else {
        placed = before ? parent.insert_copy_before(child, before) : parent.append_copy(child);
        if (child.parent())
            child.parent().remove_child(child);
    }
    return placed;
}

// Changes or adds the three attributes by exact name and leaves the table's rows alone; the two
// counts are written as given and not checked against them.
void TXMLBase::SetTableAttributes(TXMLNode node, int columns, int rows)
{
    if (!node)
        return;
    SetAttribute(node, QStringLiteral("lock"), true, QStringLiteral("replace"));
    SetAttribute(node, QStringLiteral("ncols"), true, QString::number(columns));
    SetAttribute(node, QStringLiteral("maxrows"), true, QString::number(rows));
}

// Answers 0 for a match, else -1 or 1 in the order of element name and then attribute value. A nil
// node or a missing key attribute gives 1. Unlike the find functions, it can ignore the case of
// the value.
int TXMLBase::CompareNodeWithDescription(TXMLNode node, const TXMLTagDescription& description, bool matchCaseValue,
                                         bool matchCaseAttribute, bool matchCaseElement)
{
    if (!node)
        return 1;
    const int byName = QString::compare(QString::fromUtf8(node.name()), description.Element,
                                        matchCaseElement ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (byName != 0)
        return Sign(byName);
    // A description without a key attribute is settled by the element name, so its Value plays no
    // part.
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
    // A missing item gives a nil `described`, which the second search passes on as nil, so no test
    // is needed between the two.
    const TXMLNode val = FindChildByDescription(described, ValTagDescription, true, true);
    return val ? GetCDataOrText(val) : QString();
}

// With <item name="x"><val>5</val></item> under `node`, the name "x" gives "5". An item or a val
// that is missing gives a null text, and both names are matched by exact case.
QString TXMLBase::ReadItemValueText(TXMLNode node, const QString& name)
{
    return ReadDescribedValueText(node, {QStringLiteral("item"), QStringLiteral("name"), name});
}

qint32 TXMLBase::ReadIntegerInRange(TXMLNode node, qint32 minimum, qint32 maximum, qint32 defaultValue)
{
    qint32 value = 0;
    // A value out of range is replaced by the default and not brought to the nearest limit: for 1
    // to 10 with default 5, a stored 12 reads as 5.
    if (!ParseNodeInteger(node, value) || value < minimum || value > maximum)
        return defaultValue;
    return value;
}

// For the range 1 to 100, default 50 and special -1: "abc" or no text gives -1, "-1" gives -1 and
// "200" gives 50. So unreadable text yields the special value and not the default.
qint32 TXMLBase::ReadIntegerWithSpecial(TXMLNode node, qint32 minimum, qint32 maximum, qint32 defaultValue,
                                        qint32 special)
{
    qint32 value = 0;
    if (!ParseNodeInteger(node, value))
        return special;
    // Tested before the range, since the special value may lie outside it.
    if (value == special)
        return value;
    if (value < minimum || value > maximum)
        return defaultValue;
    return value;
}

double TXMLBase::ReadFloatInRange(TXMLNode node, double minimum, double maximum, double defaultValue)
{
    double value = 0;
    // The range test is written as a negation so that a NaN, for which both comparisons are false,
    // also gives the default.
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
    // Compared exactly, so ignoring case is up to the caller: ReadNodeBoolean upper-cases the text
    // first and ReadConfigBoolean does not.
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
    // The range '\t' to '\r' holds tab, line feed, vertical tab, form feed and carriage return.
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
    // One pass finds the end of the text and gathers the bits that show a non-ASCII byte.
    for (; *end; ++end)
        bits |= static_cast<unsigned char>(*end);
    // QString's trimming knows Unicode spaces such as the no-break space, which the byte loops
    // below do not, so such a text is left to it.
    if (bits & 0x80)
        return -2;
    // The trimming moves pointers and changes no bytes. A text of white space alone ends with both
    // pointers equal, matches no word and gives -1.
    while (text < end && IsAsciiSpace(*text))
        ++text;
    while (end > text && IsAsciiSpace(end[-1]))
        --end;
    const auto upper = [matchCase](char c) {
        return (!matchCase && c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
    };
    // The word upper-cased against the same word.
    const auto is = [&](const char* word, std::size_t length) {
        // The length must agree first, so "T" does not pass for "TRUE", and the loop stays inside
        // the trimmed text.
        if (std::size_t(end - text) != length)
            return false;
        for (std::size_t i = 0; i < length; ++i)
            if (upper(text[i]) != word[i])
                return false;
        return true;
    };
    // These words and the false ones below must stay the same as those in ReadBooleanWord, or a
    // value would read differently once its text holds a non-ASCII byte. " true " is trimmed and
    // raised to TRUE here, but with `matchCase` it is no word.
    if (is("T", 1) || is("1", 1) || is("TRUE", 4) || is("-1", 2))
        return 1;
    if (is("F", 1) || is("0", 1) || is("FALSE", 5))
        return 0;
    return -1;
}
} // namespace

// Ignores case and does not read CDATA. A node without text has null bytes and goes to the general
// reader, where the empty text matches no word and gives the default.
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
    // Differs from ReadNodeBoolean in two ways: a CDATA section is read in preference to text, and
    // case counts, so "true" gives the default while "TRUE" is true.
    return ReadConfigBoolean(node, CDataOrTextBytes(node), defaultValue);
}

bool TXMLBase::ReadConfigBoolean(TXMLNode node, const char* text, bool defaultValue)
{
    const int word = ReadAsciiBooleanWord(text, true);
    if (word >= 0)
        return word == 1;
    if (word == -1)
        return defaultValue;
    // Reads the node again and not `text`, so the two must belong together or the answer would
    // come from another value.
    return ReadBooleanWord(GetCDataOrText(node).trimmed(), defaultValue);
}

// The longest value, -2147483648, takes 11 characters and to_chars may fill 15, so the conversion
// cannot run out of room and one place is left for the NUL.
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
    // "1" and "0" hold no letters, so both boolean readers take them, whether they heed case or
    // not.
    return SetNodeTextUtf8(node, value ? "1" : "0");
}

// The reverse of ChildAt: the first child node after embedded text has index 1. It walks back over
// the earlier siblings, so calling it for each child of a long list costs time by the square of
// its length.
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

// A holder of child indexes keeps this number and compares it later: a change means that its
// indexes may be out of date. It counts for the calling thread and all documents together, and
// removals do not raise it.
std::uint64_t XMLElementsInsertedBefore()
{
    return ElementsInsertedBefore;
}

void TXMLBase::DeleteXMLNode(TXMLNode& node)
{
    if (node) {
        // A node without a parent, such as the document itself, is not removed; the caller's
        // handle is cleared all the same.
        if (TXMLNode parent = node.parent())
            parent.remove_child(node);
    }
    node = TXMLNode();
}

// ----- The document ----------------------------------------------------------

TXMLBase::TXMLBase() = default;

TXMLBase::~TXMLBase()
{
    ReleaseStream();
    // Done in the destructor's body, while the row texts still exist, so that no table being
    // appended to goes on answering from them.
    ForgetRowTexts();
}

TXMLNode TXMLBase::DocumentElement() const
{
    // The first element at the top level; the declaration, comments and processing instructions
    // beside it are passed over.
    return FDocument.document_element();
}

TXMLNode TXMLBase::SetDocumentElement(const QString& name)
{
    // The old root goes with its whole subtree, so handles into it must not be used afterwards.
    // The declaration and top-level comments stay, and the new root is placed after them.
    if (TXMLNode old = DocumentElement())
        FDocument.remove_child(old);
    return FDocument.append_child(name.toUtf8().constData());
}

void TXMLBase::Clear()
{
    // Handles into the document are dead after this. The encoding, the file names, the version
    // objects and the elements still waiting for InsertNode are kept.
    FDocument.reset();
    // The placeholder nodes that the row texts belong to went with the document.
    ForgetRowTexts();
}

// ----- Root attributes -------------------------------------------------------

QDateTime TXMLBase::CurrentDateTime() const
{
    return QDateTime::currentDateTime();
}

void TXMLBase::WriteDate(const QDateTime& dateTime)
{
    // Without a root element there is nowhere to put the date, and nothing is written. Case is
    // ignored, so a root that spells the attribute differently gets no second one.
    if (const TXMLNode root = DocumentElement())
        SetAttribute(root, DateAttrName, false, DateTimeToStoredText(dateTime));
}

// Both steps are virtual calls, so a subclass can change the time taken and the way it is written
// separately.
void TXMLBase::StampDate()
{
    WriteDate(CurrentDateTime());
}

namespace {
// A nil root, a missing attribute and an empty one all read as empty text, which leaves callers
// nothing to tell them apart by but isNull().
QString RootAttributeText(TXMLNode root, const QString& name)
{
    const TXMLAttribute attribute = TXMLBase::FindAttribute(root, name, false);
    return attribute ? QString::fromUtf8(attribute.value()) : QString();
}
} // namespace

// Answers from the version object, while ReadAppVersionAttr reads the document; parsing a document
// here does not bring the two together.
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
    // The two steps are independent: without a version object the text can still reach the root,
    // and while StoresAppVersion answers false, as it does here, just the object changes.
    if (FAppVersion)
        FAppVersion->Parse(text);
    if (StoresAppVersion())
        WriteAppVersionAttr(text);
}

void TXMLBase::WriteAppVersionAttr(const QString& text)
{
    // An empty document drops the text silently, so the root must exist before a version that is
    // to be stored is set.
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

// Works as SetAppVersion does, with its own object, attribute and StoresFileVersion switch, so a
// class can store one version without the other.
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

// ---- TXMLChildElements -----------------------------------------------------------------

TXMLChildElements::TXMLChildElements(TXMLNode node, const QString& name, bool matchCase)
    : FNode(node), FMatchCase(matchCase)
{
    const TUtf8Name utf8(name);
    // strlen ends the name at its first NUL, which keeps FName.size() equal to the length that the
    // exact comparison counts on.
    FName.assign(utf8.Data(), std::strlen(utf8.Data()));
}

// Without a NUL in the name, find answers npos and substr keeps the whole. The name is copied, so
// the caller's view need not outlive the walk.
TXMLChildElements::TXMLChildElements(TXMLNode node, std::string_view utf8Name, bool matchCase)
    : FNode(node), FName(utf8Name.substr(0, utf8Name.find('\0'))), FMatchCase(matchCase)
{}

// An exact non-empty name is left to pugixml's own search by name (one call
// per node found rather than a few per node passed); only elements count, so
// a processing instruction of that name is passed over.
TXMLNode TXMLChildElements::ElementFrom(TXMLNode found) const
{
    // `found` already has the right name, and so has each node that next_sibling answers, so just
    // the type is left to test.
    while (!IsNilNode(found) && found.type() != pugi::node_element)
        found = found.next_sibling(FName.c_str());
    return found;
}

TXMLNode TXMLChildElements::First() const
{
    if (IsNilNode(FNode))
        return {};
    // An empty name goes to the class's own walk, which compares name() itself and can so find an
    // element that has none.
    if (FMatchCase && !FName.empty())
        return ElementFrom(FNode.child(FName.c_str()));
    return From(FNode.first_child());
}

// Goes on from the links of `child`, so a loop that removes nodes must ask for the next one before
// it removes the current one.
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
    // Tests `child` itself before its siblings, which pugixml's search by name would skip since it
    // starts after the node it is given.
    return FMatchCase ? FindElementFromExact(child, FName.c_str(), FName.size())
                      : FindElementFrom(child, FName.c_str(), false);
}

int TXMLChildElements::Count() const
{
    int count = 0;
    // Walks the children anew on each call and keeps no count, so the answer follows changes to
    // the tree but should not stand in a loop's condition.
    for (TXMLNode child = First(); !IsNilNode(child); child = Next(child))
        ++count;
    return count;
}
