// The node helpers on which model objects are bound to XML elements.
#include "foundation/xml/XMLBase.h"

#include "QtPrinters.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using X = TXMLBase;

// A parsed fragment; `Root()` is its document element.
struct TFragment
{
    // Parses the text into a document that the fragment owns.
    explicit TFragment(const char* xml)
    {
        // parse_embed_pcdata is not set, so each text is a child node and takes an index of its
        // own. White space alone is kept only where it is the sole child of its element, and
        // comments do not enter the tree.
        const auto result = Doc.load_string(xml, pugi::parse_default | pugi::parse_ws_pcdata_single);
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed parse
        // is reported and the test goes on.
        EXPECT_TRUE(result) << result.description();
    }
    // The handle points into Doc, so the fragment has to outlive the nodes taken from it.
    TXMLNode Root() const { return Doc.document_element(); }
    // Saves the tree on one line without a declaration, so a whole tree can be compared with one
    // literal. Attributes come out in double quotes whatever the source used.
    std::string Text() const
    {
        std::ostringstream out;
        Doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
        return out.str();
    }
    pugi::xml_document Doc;
};

// A nil node has an empty name, so this can be called on a lookup that found nothing.
QString Name(TXMLNode node)
{
    return QString::fromUtf8(node.name());
}

// A missing attribute and a nil node both give an empty string, so a failed lookup shows up as a
// mismatch with any expected value that is not empty.
QString Attr(TXMLNode node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// Handles are tested and compared without calls into pugixml: every answer
// is the one pugixml's own operators give, for nil handles, handles reached
// by different ways to the same node, and nodes of two documents.
TEST(XMLNodeHandles, TestedAndComparedAsPugixmlDoes)
{
    TFragment fragment("<r><a>t</a><b/><!--c--><a/></r>");
    // The same content as the start of the first fragment: equal names and text must not make
    // nodes of two documents equal.
    TFragment other("<r><a>t</a></r>");
    const TXMLNode root = fragment.Root();
    // The list holds the same nodes more than once on purpose. The first "a" is reached as first
    // child and as the sibling before "b", and the child of the last, empty "a" is one more nil
    // handle.
    std::vector<TXMLNode> handles{NilNode(),
                                  TXMLNode(),
                                  root.parent(),
                                  root,
                                  root.first_child(),
                                  root.child("b").previous_sibling(),
                                  root.last_child(),
                                  root.first_child().first_child(),
                                  root.child("b").next_sibling(),
                                  root.last_child().first_child(),
                                  other.Root(),
                                  other.Root().first_child()};
    // Adds the children once more, now reached by walking from sibling to sibling.
    for (TXMLNode child = root.first_child(); child; child = child.next_sibling())
        handles.push_back(child);
    // Each handle is compared with all of them, itself included, so each pair is tried in both
    // orders.
    for (const TXMLNode& a : handles) {
        EXPECT_EQ(IsNilNode(a), !a) << Name(a).toStdString();
        for (const TXMLNode& b : handles)
            EXPECT_EQ(SameNode(a, b), a == b) << Name(a).toStdString() << " " << Name(b).toStdString();
    }
    EXPECT_TRUE(NilNode() == TXMLNode());
}

TEST(XMLNodeText, ReadsFirstTextOrCData)
{
    // Each element isolates one case: text alone, CDATA before text, nothing, text split by an
    // element, and two CDATA sections.
    TFragment f(
        "<r><a>plain</a><b><![CDATA[cd]]>text</b><c/><d>one<x/>two</d><e><![CDATA[first]]><![CDATA[second]]></e></r>");
    const TXMLNode r = f.Root();
    EXPECT_EQ(X::GetNodeText(r.child("a")), "plain");
    // GetNodeText passes over the CDATA that stands first, while GetCDataOrText on the same
    // element takes it.
    EXPECT_EQ(X::GetNodeText(r.child("b")), "text");
    EXPECT_EQ(X::GetCDataOrText(r.child("b")), "cd");
    EXPECT_EQ(X::GetCDataOrText(r.child("a")), "plain");
    EXPECT_EQ(X::GetNodeText(r.child("c")), "");
    // Only the first text counts; "one" and "two" are not joined.
    EXPECT_EQ(X::GetNodeText(r.child("d")), "one");
    EXPECT_EQ(X::GetCDataOrText(r.child("e")), "first");
    EXPECT_EQ(X::GetNodeText(TXMLNode()), "");
    EXPECT_EQ(X::GetCDataOrText(TXMLNode()), "");

    // Walks from the child at the index through the following siblings.
    const TXMLNode d = r.child("d");
    // The children of "d" are "one" 0, x 1 and "two" 2. A start at 1 meets x, which is no text,
    // and goes on to "two"; a start at 3 is past the end. A negative index gives nil here, whereas
    // FindChildElement takes it as 0.
    EXPECT_STREQ(X::GetTextChild(d, 1).value(), "two");
    EXPECT_STREQ(X::GetTextChild(d, 2).value(), "two");
    EXPECT_FALSE(X::GetTextChild(d, 3));
    EXPECT_FALSE(X::GetTextChild(d, -1));
    EXPECT_STREQ(X::GetCDataChild(r.child("e"), 1).value(), "second");
    EXPECT_FALSE(X::GetFirstCDataChild(r.child("a")));
}

TEST(XMLNodeText, WritesTextAndCData)
{
    TFragment f("<r><a>old<x/></a><b><![CDATA[cd]]>t</b><c/></r>");
    const TXMLNode r = f.Root();

    // SetNodeText changes the text and leaves the element x beside it; the handle it returns is
    // the text node.
    const TXMLNode text = X::SetNodeText(r.child("a"), "new");
    EXPECT_STREQ(text.value(), "new");
    // Unlike SetNodeText, ReplaceNodeText leaves nothing but the new text: the CDATA "cd" is gone
    // from the saved result.
    EXPECT_EQ(X::ReplaceNodeText(r.child("b"), "only").type(), pugi::node_pcdata);
    // This value contains the mark that ends a CDATA section. The next call must leave nothing of
    // it behind, and the saved text shows a single section with "x<y" unescaped.
    EXPECT_TRUE(X::SetCDataText(r.child("c"), "a]]>b"));
    EXPECT_TRUE(X::SetCDataText(r.child("c"), "x<y"));
    EXPECT_EQ(f.Text(), "<r><a>new<x/></a><b>only</b><c><![CDATA[x<y]]></c></r>");

    // Each removal touches one kind of node: x stays in "a", and "c", which held only CDATA, is
    // saved as an empty element.
    X::RemoveTextChildren(r.child("a"));
    X::RemoveCDataChildren(r.child("c"));
    EXPECT_EQ(f.Text(), "<r><a><x/></a><b>only</b><c/></r>");

    // The value child is found by its exact name or appended; old CDATA goes.
    TFragment g("<item><val><![CDATA[c]]>t</val></item>");
    EXPECT_STREQ(X::SetValChildText(g.Root(), "v").name(), "val");
    // Without an item there is nowhere to put the value; the call does nothing, and the saved text
    // of g stays as the call before left it.
    X::SetValChildText(TXMLNode(), "ignored");
    EXPECT_EQ(g.Text(), "<item><val>v</val></item>");
    TFragment h("<item><VAL>x</VAL></item>");
    X::SetValChildText(h.Root(), "v");
    EXPECT_EQ(h.Text(), "<item><VAL>x</VAL><val>v</val></item>");

    // Writing to a nil node returns a nil node, so callers can test the result.
    EXPECT_FALSE(X::SetNodeText(TXMLNode(), "x"));
    EXPECT_FALSE(X::SetCDataText(TXMLNode(), "x"));
}

TEST(XMLNodeText, NonAsciiTextRoundTrips)
{
    TFragment f("<r/>");
    // The characters take one, two, three and four bytes in UTF-8, and the last one is a surrogate
    // pair in a QString, so both directions of the conversion are tried at each length.
    const QString text = QStringLiteral("Pumpe \u00dcberlauf \u6c34 \U0001F600");
    X::SetNodeText(f.Root(), text);
    EXPECT_EQ(X::GetNodeText(f.Root()), text);
}

// Values are read as the UTF-8 decoder reads them, plain ASCII or not:
// lengths around the eight-byte blocks, a byte beyond ASCII in each place,
// broken UTF-8, and the empty value.
TEST(XMLNodeText, ValuesReadAsTheUtf8DecoderReadsThem)
{
    // The digits give lengths 7, 8, 9, 16 and 17, just below, at and just above whole blocks of
    // eight. "\x7f" is the last value that is still ASCII.
    std::vector<std::string> values = {
        "",         "a",          "1234567", "12345678", "123456789", "0123456789abcdef", "0123456789abcdefg",
        "10.1.2.1", "  spaced  ", "\t\r\n",  "\x7f"};
    // Each sequence is put at every position, from before the first letter to after the last, in a
    // text of 17 letters and one of 3. The first two are valid characters of two and three bytes;
    // "\xff" occurs in no UTF-8, "\xc3" lacks its second byte and "\x80" has no lead byte.
    for (const std::string& plain : {std::string("abcdefghijklmnopq"), std::string("xyz")})
        for (std::size_t at = 0; at <= plain.size(); ++at)
            for (const char* inserted : {"\xc3\xa4", "\xe2\x82\xac", "\xff", "\xc3", "\x80"})
                values.push_back(plain.substr(0, at) + inserted + plain.substr(at));
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        const QString read = X::TextOfValue(value.c_str());
        const QString decoded = QString::fromUtf8(value.c_str());
        EXPECT_EQ(read, decoded);
        // QString's comparison treats null and empty strings as equal, so whether the result is
        // null is checked separately.
        EXPECT_EQ(read.isNull(), decoded.isNull());
    }
}

// Names beyond ASCII (case ignored beyond ASCII too), names longer than the
// usual ones and the empty name, for elements and attributes found or added.
TEST(XMLFind, NamesBeyondAsciiLongAndEmpty)
{
    // Seventy ASCII letters, so a name that is long but plain is tried apart from the ones beyond
    // ASCII.
    const std::string longName(70, 'L');
    // The order of the elements decides the answers below: the upper case name comes first with n
    // 0, the mixed case one has n 1 and the long one n 2.
    const std::string xml = "<r Z\xc3\xa4hler='a' " + longName + "='b'><Z\xc3\x84HLER n='0'/><Z\xc3\xa4hler n='1'/><" +
                            longName + " n='2'/></r>";
    TFragment f(xml.c_str());
    const TXMLNode r = f.Root();
    const QString umlaut = QStringLiteral("Z\u00e4hler");
    const QString longLower = QString::fromStdString(longName).toLower();
    // Ignoring case stops at the first element in document order, n 0; the exact name passes it
    // and reaches n 1.
    EXPECT_STREQ(X::FindChildElement(r, umlaut, false).attribute("n").value(), "0");
    EXPECT_STREQ(X::FindChildElement(r, umlaut, true).attribute("n").value(), "1");
    EXPECT_STREQ(X::FindChildElement(r, longLower, false).attribute("n").value(), "2");
    EXPECT_FALSE(X::FindChildElement(r, longLower, true));
    // An empty name matches no element; it does not stand for any name.
    EXPECT_FALSE(X::FindChildElement(r, QString(), false));
    EXPECT_STREQ(X::FindAttribute(r, umlaut.toUpper(), false).value(), "a");
    EXPECT_FALSE(X::FindAttribute(r, umlaut.toUpper(), true));
    EXPECT_STREQ(X::FindAttribute(r, longLower, false).value(), "b");
    // The lower case name matches the first element when case is ignored, so that element is
    // returned and nothing is added.
    EXPECT_EQ(X::FindOrAddChildElement(r, umlaut.toLower(), false), r.first_child());

    // A name that is both long and beyond ASCII, and not in the fragment, so the first call has to
    // create it.
    const QString added = QStringLiteral("Neu\u00df") + QString::fromStdString(longName);
    const TXMLNode made = X::FindOrAddChildElement(r, added, true);
    EXPECT_EQ(QString::fromUtf8(made.name()), added);
    EXPECT_EQ(X::FindOrAddChildElement(r, added, true), made);
    // Had the second call appended another element, that one would now be last.
    EXPECT_EQ(r.last_child(), made);
}

TEST(XMLFind, ChildElementsByNameCaseAndStart)
{
    // The leading "t" is a child and takes index 0, so Unit is at 1, unit at 2, Other at 3 and
    // UNIT at 4. The n values are labels, not these indexes.
    TFragment f("<r>t<Unit n='0'/><unit n='1'/><Other/><UNIT n='3'/></r>");
    const TXMLNode r = f.Root();
    struct Case
    {
        const char* name;
        bool matchCase;
        int start;
        const char* expectedN; // nullptr: none
    };
    // Start 2 begins at the second unit and gives n 1. Start 3 begins at Other, passes it and
    // gives n 3. Start 5 is past the end, and -4 counts as 0.
    const Case cases[] = {
        {"unit", false, 0, "0"}, {"unit", true, 0, "1"},      {"UNIT", true, 0, "3"},   {"unit", false, 2, "1"},
        {"unit", false, 3, "3"}, {"unit", false, 5, nullptr}, {"unit", false, -4, "0"}, {"Nope", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        const TXMLNode found = X::FindChildElement(r, c.name, c.matchCase, c.start);
        if (c.expectedN)
            EXPECT_STREQ(found.attribute("n").value(), c.expectedN) << c.name << " from " << c.start;
        else
            EXPECT_FALSE(found) << c.name << " from " << c.start;
    }
    EXPECT_EQ(X::FindChildElements(r, "unit", false).size(), 3u);
    EXPECT_EQ(X::FindChildElements(r, "unit", true).size(), 1u);
    // The list takes its start as the single search does: -2 finds all three, 3 only UNIT.
    EXPECT_EQ(X::FindChildElements(r, "unit", false, -2).size(), 3u);
    EXPECT_EQ(X::FindChildElements(r, "unit", false, 3).size(), 1u);
    EXPECT_TRUE(X::FindChildElements(TXMLNode(), "unit", false).empty());
    EXPECT_FALSE(X::FindChildElement(TXMLNode(), "unit", false));
}

TEST(XMLFind, ChildElementsWalkedInPlaceAreTheListedOnes)
{
    // Names that share a start, differ in case only, are longer or shorter,
    // non-ASCII, and elements between text, comments and CDATA.
    TFragment f("<r>lead<val n='0'/><va n='1'/><vals n='2'/><!--c--><Val n='3'/><val n='4'>x<val n='in'/></val>"
                "<![CDATA[d]]><v\xc3\xa4l n='5'/><V\xc3\xa4L n='6'/>tail<val n='7'/><x/></r>");
    const TXMLNode r = f.Root();
    // "v" is only the beginning of other names and must match none of them; the same goes for "va"
    // against "val".
    const QString names[] = {QStringLiteral("val"),
                             QStringLiteral("va"),
                             QStringLiteral("vals"),
                             QStringLiteral("VAL"),
                             QStringLiteral("v\u00e4l"),
                             QStringLiteral("v"),
                             QString(),
                             QStringLiteral("none")};
    for (const QString& name : names) {
        for (const bool matchCase : {true, false}) {
            // The list serves as the reference that both walkers and both counts must agree with.
            const TXMLNodeArray listed = X::FindChildElements(r, name, matchCase);
            const TXMLChildElements walked(r, name, matchCase);
            std::vector<TXMLNode> seen;
            // Next continues from the child it is given, so the loop itself holds the position.
            for (TXMLNode child = walked.First(); child; child = walked.Next(child))
                seen.push_back(child);
            EXPECT_EQ(seen, listed) << name.toStdString() << (matchCase ? " exact" : " any case");
            // A string_view only points at its bytes, so the encoded name is held in a variable
            // that lives as long as the walker made from it.
            const QByteArray utf8 = name.toUtf8();
            const TXMLChildElements byUtf8(r, std::string_view(utf8.constData(), std::size_t(utf8.size())), matchCase);
            std::vector<TXMLNode> seenByUtf8;
            for (TXMLNode child = byUtf8.First(); child; child = byUtf8.Next(child))
                seenByUtf8.push_back(child);
            EXPECT_EQ(seenByUtf8, listed) << name.toStdString() << (matchCase ? " exact" : " any case");
            EXPECT_EQ(walked.Count(), int(listed.size())) << name.toStdString();
            EXPECT_EQ(X::CountChildElements(r, name, matchCase), int(listed.size())) << name.toStdString();
        }
    }
    // Fixed numbers, so that a mistake shared by list and walker can't pass. The exact matches are
    // n 0, 4 and 7, and ignoring case adds the Val with n 3. The val inside another val is no
    // direct child and does not count.
    EXPECT_EQ(X::CountChildElements(r, QStringLiteral("val"), true), 3);
    EXPECT_EQ(X::CountChildElements(r, QStringLiteral("val"), false), 4);
    // A walker over a nil parent can be built and is simply empty.
    const TXMLChildElements none(TXMLNode(), QStringLiteral("val"), true);
    EXPECT_FALSE(none.First());
    EXPECT_EQ(none.Count(), 0);
}

TEST(XMLFind, ByKeyAttribute)
{
    // The groups at 0, 1 and 2 differ by case in the element name, the attribute name or the
    // value, so each flag changes which one is found; k labels the result.
    TFragment f("<r><group name='Unit1' k='a'/><Group NAME='unit1' k='b'/><group Name='Unit1' k='c'/>"
                "<io ID='X' k='d'/></r>");
    const TXMLNode r = f.Root();
    struct Case
    {
        const char* element;
        const char* attribute;
        const char* value;
        bool matchCaseAttribute;
        bool matchCaseElement;
        const char* expectedK;
    };
    // In the third row the exact names leave only the first group, whose value is "Unit1", so
    // "unit1" finds none. With "Name" and exact case only the third group has such an attribute,
    // which gives c.
    const Case cases[] = {
        {"group", "name", "Unit1", true, true, "a"},
        {"group", "name", "unit1", false, false, "b"}, // names ignore case, the value never does
        {"group", "name", "unit1", true, true, nullptr},
        {"GROUP", "name", "Unit1", true, false, "a"},
        {"group", "NAME", "Unit1", false, true, "a"},
        {"group", "Name", "Unit1", true, true, "c"},
        {"IO", "id", "X", false, false, "d"},
        {"IO", "id", "x", false, false, nullptr},
    };
    for (const Case& c : cases) {
        const TXMLNode found =
            X::FindChildByAttribute(r, c.element, c.attribute, c.value, c.matchCaseAttribute, c.matchCaseElement);
        if (c.expectedK)
            EXPECT_EQ(Attr(found, "k"), c.expectedK) << c.element << "/" << c.attribute << "=" << c.value;
        else
            EXPECT_FALSE(found) << c.element << "/" << c.attribute << "=" << c.value;
    }
    // "Unit1" never matches "unit1", whatever the case flags.
    EXPECT_EQ(Attr(X::FindNamedChild(r, "group", "Unit1", false, false), "k"), "a");
    // Starting at 1 skips the first group. The next one is passed over because its value is
    // "unit1", which leaves c.
    EXPECT_EQ(Attr(X::FindNamedChild(r, "group", "Unit1", false, false, 1), "k"), "c");
    EXPECT_FALSE(X::FindNamedChild(r, "group", "UNIT1", false, false));

    // The first flag is for the attribute name and the second for the element name: "name" may
    // match "Name", but "group" does not match "Group".
    EXPECT_EQ(Attr(X::FindChildByDescription(r, {"group", "name", "Unit1"}, false, true, 1), "k"), "c");
    // With an empty attribute name the element name alone decides.
    EXPECT_EQ(Attr(X::FindChildByDescription(r, {"Group", "", ""}, true, true), "k"), "b");

    EXPECT_STREQ(X::FindAttribute(r.child("Group"), "name", false).value(), "unit1");
    EXPECT_FALSE(X::FindAttribute(r.child("Group"), "name", true));
    EXPECT_FALSE(X::FindAttribute(TXMLNode(), "name", false));
}

TEST(XMLFind, FindOrAddAppendsOnlyWhenMissing)
{
    TFragment f("<r><A/><item name='x'/></r>");
    const TXMLNode r = f.Root();
    // The existing A matches when case is ignored, so nothing is added; the exact search on the
    // next line finds none and appends a separate "a".
    EXPECT_EQ(X::FindOrAddChildElement(r, "a", false), r.child("A"));
    X::FindOrAddChildElement(r, "a", true);
    X::FindOrAddNamedChild(r, "item", "x", true, true);
    X::FindOrAddNamedChild(r, "item", "y", true, true);
    X::FindOrAddChildByAttribute(r, "IO", "ID", "P1", false, false);
    // Called twice with the same description: the first call adds the group with its name
    // attribute, the second must find it. The saved text shows one group.
    X::FindOrAddChildByDescription(r, {"group", "name", "Server"}, true, true);
    X::FindOrAddChildByDescription(r, {"group", "name", "Server"}, true, true);
    // An empty attribute name adds the element without an attribute.
    X::FindOrAddChildByDescription(r, {"plain", "", ""}, true, true);
    EXPECT_EQ(f.Text(), "<r><A/><item name=\"x\"/><a/><item name=\"y\"/><IO ID=\"P1\"/>"
                        "<group name=\"Server\"/><plain/></r>");

    // Attributes: found ignoring case when asked, else added once.
    X::SetAttribute(r.child("A"), "Type", false, "1");
    // Ignoring case, "TYPE" finds the existing "Type" and overwrites its value with 2. The exact
    // call after it finds none and adds a second attribute, so both stand side by side.
    X::SetAttribute(r.child("A"), "TYPE", false, "2");
    X::SetAttribute(r.child("A"), "TYPE", true, "3");
    EXPECT_EQ(Attr(r.child("A"), "Type"), "2");
    EXPECT_EQ(Attr(r.child("A"), "TYPE"), "3");
    // With no parent nothing can be added, so the add helpers return nil as a plain search does.
    EXPECT_FALSE(X::FindOrAddChildElement(TXMLNode(), "a", false));
    EXPECT_FALSE(X::SetAttribute(TXMLNode(), "a", false, "v"));
}

TEST(XMLFind, TableAttributesAreSetNotDuplicated)
{
    TFragment f("<table name='t' ncols='2'/>");
    // The first call overwrites ncols, which the fragment already has, and adds lock and maxrows;
    // the second finds all three. Name is not touched, and the attributes keep their order.
    X::SetTableAttributes(f.Root(), 5, 100);
    X::SetTableAttributes(f.Root(), 6, 50);
    EXPECT_EQ(f.Text(), "<table name=\"t\" ncols=\"6\" lock=\"replace\" maxrows=\"50\"/>");
}

TEST(XMLAdd, ElementsAtIndexAndDeletion)
{
    TFragment f("<r><a/><b/></r>");
    const TXMLNode r = f.Root();
    // Each index refers to the children as they are at that call, so the order of these calls
    // matters. "first" goes ahead of a, "mid" at 2 lands between a and b, and the group at 1 then
    // pushes a and mid one place on.
    X::AddElement(r, "end");
    X::AddElement(r, "first", 0);
    X::AddElement(r, "mid", 2);
    X::AddElement(r, "past", 99); // beyond the children: appended
    X::AddNamedElement(r, "group", 1, "G");
    // The index -1 appends, as leaving out the index does.
    X::AddElementWithAttribute(r, "IO", -1, "P", "ID");
    EXPECT_EQ(f.Text(), "<r><first/><group name=\"G\"/><a/><mid/><b/><end/><past/><IO ID=\"P\"/></r>");

    // Indexes count from 0: first, group, a, then mid at 3.
    EXPECT_EQ(X::IndexOfXMLNode(r.child("mid")), 3);
    EXPECT_EQ(X::IndexOfXMLNode(r.first_child()), 0);
    // A nil node and the document node have no parent to be counted in, and both give -1.
    EXPECT_EQ(X::IndexOfXMLNode(TXMLNode()), -1);
    EXPECT_EQ(X::IndexOfXMLNode(f.Doc), -1);

    // A variable of its own, because DeleteXMLNode clears the handle it is given.
    TXMLNode mid = r.child("mid");
    X::DeleteXMLNode(mid);
    EXPECT_FALSE(mid);
    X::DeleteXMLNode(mid); // already cleared: harmless
    EXPECT_EQ(f.Text(), "<r><first/><group name=\"G\"/><a/><b/><end/><past/><IO ID=\"P\"/></r>");

    EXPECT_FALSE(X::AddElement(TXMLNode(), "x"));
    EXPECT_FALSE(X::AddAttribute(TXMLNode(), "x"));
}

TEST(XMLAdd, DetachedNamedElementIsPlacedLater)
{
    TXMLBase doc;
    const TXMLNode root = doc.SetDocumentElement("r");
    X::AddElement(root, "a");
    // The element belongs to the document but is not yet in its tree, so it can be filled before
    // it is placed; the search under the root does not find it.
    const TXMLNode made = doc.CreateNamedElement("group", "Serial");
    X::AddElement(made, "item");
    EXPECT_FALSE(root.child("group"));
    // The element is placed with its attribute and the item already added to it. From here on the
    // test uses the handle that InsertNode returns.
    const TXMLNode placed = X::InsertNode(root, made, 0);
    EXPECT_EQ(placed, root.first_child());
    EXPECT_EQ(Attr(placed, "name"), "Serial");
    EXPECT_TRUE(placed.child("item"));
    // Moving a node of the document keeps it once.
    X::InsertNode(root, root.child("a"), 0);
    EXPECT_EQ(Name(root.first_child()), "a");
    EXPECT_EQ(X::FindChildElements(root, "a", true).size(), 1u);
}

TEST(XMLCompare, NodeWithDescription)
{
    TFragment f("<r><group name='Server'/><group/></r>");
    // The first group has a name and the second has none, to tell a different value from a missing
    // attribute.
    const TXMLNode named = f.Root().first_child();
    const TXMLNode bare = named.next_sibling();
    EXPECT_EQ(X::CompareNodeWithDescription(named, {"group", "name", "Server"}, true, true, true), 0);
    // An empty attribute name in the description leaves only the element name to compare.
    EXPECT_EQ(X::CompareNodeWithDescription(named, {"group", "", ""}, true, true, true), 0);
    // With all three flags off, the value ignores case too, unlike in the searches by attribute,
    // where the value is matched exactly.
    EXPECT_EQ(X::CompareNodeWithDescription(named, {"GROUP", "NAME", "server"}, false, false, false), 0);
    EXPECT_NE(X::CompareNodeWithDescription(named, {"GROUP", "name", "Server"}, true, true, true), 0);
    // The sign follows the order of the values: "Server" sorts before "Zed", which gives a
    // negative result, and after "Alpha", which gives a positive one.
    EXPECT_LT(X::CompareNodeWithDescription(named, {"group", "name", "Zed"}, true, true, true), 0);
    EXPECT_GT(X::CompareNodeWithDescription(named, {"group", "name", "Alpha"}, true, true, true), 0);
    // A missing attribute and a nil node both give 1, so neither can be taken for a match.
    EXPECT_EQ(X::CompareNodeWithDescription(bare, {"group", "name", "Server"}, true, true, true), 1);
    EXPECT_EQ(X::CompareNodeWithDescription(TXMLNode(), {"group", "", ""}, true, true, true), 1);
    EXPECT_EQ(X::CompareNamedNode(named, "group", "Server", true, true, true), 0);
    EXPECT_EQ(X::CompareNodeWithAttribute(named, "group", "name", "Server", true, true, true), 0);
}

TEST(XMLItems, DescribedValueText)
{
    TFragment f("<group name='Server'><item name='Enabled'><val>1</val></item>"
                "<item name='Id'><val><![CDATA[c]]>t</val></item><item name='NoVal'/></group>");
    const TXMLNode g = f.Root();
    EXPECT_EQ(X::ReadItemValueText(g, "Enabled"), "1");
    // The val child holds both CDATA and text, and the CDATA is what is read.
    EXPECT_EQ(X::ReadItemValueText(g, "Id"), "c");
    // An item without a val child, an item that isn't found and a nil parent all read as an empty
    // string; the caller can't tell them apart.
    EXPECT_EQ(X::ReadItemValueText(g, "NoVal"), "");
    EXPECT_EQ(X::ReadItemValueText(g, "enabled"), "");
    EXPECT_EQ(X::ReadDescribedValueText(g, {"item", "name", "Enabled"}), "1");
    EXPECT_EQ(X::ReadDescribedValueText(TXMLNode(), {"item", "name", "Enabled"}), "");
}

// Typed reads: the text of a node, trimmed first.
TEST(XMLTyped, IntegersInRangeAndSpecial)
{
    // One text with the results of both readers, which differ when the text is no number.
    struct Case
    {
        const char* text; // nullptr: no node
        qint32 inRange;   // min 0, max 100, default 7
        qint32 special;   // special -1
    };
    // A number out of range gives the default: 101 gives 7 in both. -1 is out of range too, but it
    // is the special value and so is accepted by the second reader. Text that is no 32-bit
    // integer, such as "12ab" or "99999999999", gives 7 in the first and -1 in the second. A "$"
    // marks hexadecimal, so "$10" is 16.
    const Case cases[] = {
        {"42", 42, 42},  {" 42 ", 42, 42},       {"0", 0, 0},      {"100", 100, 100}, {"101", 7, 7},
        {"-1", 7, -1},   {"-2", 7, 7},           {"abc", 7, -1},   {"", 7, -1},       {"12ab", 7, -1},
        {"$10", 16, 16}, {"99999999999", 7, -1}, {nullptr, 7, -1},
    };
    for (const Case& c : cases) {
        TFragment f("<r><v/></r>");
        TXMLNode node = c.text ? f.Root().child("v") : TXMLNode();
        // For the empty text the element is left without a text node, so that row reads an element
        // with no text, while the nullptr row reads a nil node.
        if (c.text && *c.text)
            X::SetNodeText(node, QString::fromUtf8(c.text));
        EXPECT_EQ(X::ReadIntegerInRange(node, 0, 100, 7), c.inRange) << (c.text ? c.text : "(none)");
        // TIntRange carries minimum, maximum and default in that order; both ways of passing them
        // must agree.
        EXPECT_EQ(X::GetNodeIntegerInRange(node, TIntRange{0, 100, 7}), c.inRange);
        EXPECT_EQ(X::ReadIntegerWithSpecial(node, 0, 100, 7, -1), c.special) << (c.text ? c.text : "(none)");
        EXPECT_EQ(X::GetNodeIntegerWithSpecial(node, TIntRange{0, 100, 7}, -1), c.special);
    }
}

TEST(XMLTyped, FloatsInRangeWhateverTheLocale)
{
    // German writes a decimal comma. While this object lives, reading and writing must still use
    // the point.
    tarvix::test::TScopedLocale german("de_DE.UTF-8");
    struct Case
    {
        const char* text;
        double expected; // min -10, max 10, default 2.5
    };
    // The limits belong to the range: 10 and "1E1" are accepted, 10.01 is not. "1,25" is no number
    // despite the locale, and "NAN" and "-INF" give the default as well.
    const Case cases[] = {
        {"1.25", 1.25}, {" -3.5 ", -3.5}, {"1,25", 2.5}, {"10", 10},  {"10.01", 2.5},
        {"x", 2.5},     {"", 2.5},        {"NAN", 2.5},  {"1E1", 10}, {"-INF", 2.5},
    };
    for (const Case& c : cases) {
        TFragment f("<v/>");
        X::SetNodeText(f.Root(), QString::fromUtf8(c.text));
        EXPECT_EQ(X::ReadFloatInRange(f.Root(), -10, 10, 2.5), c.expected) << c.text;
        EXPECT_EQ(X::GetNodeFloatInRange(f.Root(), TFloatRange{-10, 10, 2.5}), c.expected) << c.text;
    }
    TFragment f("<v/>");
    X::SetNodeFloat(f.Root(), 1234.5);
    // The number is written with a point and without a separator for thousands.
    EXPECT_EQ(X::GetNodeText(f.Root()), "1234.5");
}

TEST(XMLTyped, BooleanWords)
{
    struct Case
    {
        const char* text;
        bool cdata;
        bool node;   // ReadNodeBoolean, default false
        bool config; // ReadConfigBoolean, default false
    };
    // The node reader ignores case and outer spaces, so " true " and "t" are true for it, but the
    // configuration reader accepts neither. "-1" is true for both. As the default is false here,
    // an unknown word such as "yes" looks the same as a word read as false.
    const Case cases[] = {
        {"TRUE", false, true, true},   {" true ", false, true, false}, {"T", false, true, true},
        {"t", false, true, false},     {"1", false, true, true},       {"-1", false, true, true},
        {"FALSE", true, false, false}, {"yes", false, false, false},   {"", false, false, false},
        {"1", true, false, true}, // the node reader ignores CDATA
    };
    for (const Case& c : cases) {
        TFragment f("<v/>");
        if (c.cdata)
            X::SetCDataText(f.Root(), QString::fromUtf8(c.text));
        else
            X::SetNodeText(f.Root(), QString::fromUtf8(c.text));
        EXPECT_EQ(X::ReadNodeBoolean(f.Root(), false), c.node) << c.text;
        EXPECT_EQ(X::ReadConfigBoolean(f.Root(), false), c.config) << c.text;
    }
    TFragment f("<v/>");
    // With the default true, a true result shows that an element without text and a nil node give
    // the default, not false.
    EXPECT_TRUE(X::ReadNodeBoolean(f.Root(), true));
    EXPECT_TRUE(X::ReadConfigBoolean(TXMLNode(), true));
    X::SetNodeBoolean(f.Root(), true);
    EXPECT_EQ(X::GetNodeText(f.Root()), "1");
    X::SetNodeBoolean(f.Root(), false);
    // The integer replaces the text that the boolean wrote, so only "-17" is left.
    X::SetNodeInteger(f.Root(), -17);
    EXPECT_EQ(X::GetNodeText(f.Root()), "-17");
}

} // namespace
