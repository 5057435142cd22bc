// A parsed document keeps an element's leading text in the element itself
// (embedded text); the node helpers read and change it exactly as they do a
// text child, and the document saves the same bytes either way.
#include "foundation/xml/XMLBase.h"
#include "foundation/xml/XMLRowText.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using X = TXMLBase;

// Every form of text an element holds: embedded, a child the program made
// after the parse, mixed content, CDATA before and after text, white space
// alone, escapes and characters beyond ASCII, none at all, and nested.
constexpr char Document[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<r>\n"
                            "  <plain>old</plain>\n"
                            "  <made/>\n"
                            "  <mixed>lead<x/>tail<!--c--><y>in</y></mixed>\n"
                            "  <cdfirst><![CDATA[c]]>t</cdfirst>\n"
                            "  <cdlast>t<![CDATA[c]]></cdlast>\n"
                            "  <ws>   </ws>\n"
                            "  <esc>a&amp;b&lt;c&gt;\"'</esc>\n"
                            "  <uni>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</uni>\n"
                            "  <empty></empty>\n"
                            "  <nested><val>1</val><val>2</val></nested>\n"
                            "</r>\n";

// The document parsed as the program parses it (`embedded`), or with every
// text a child of its own; the element "made" then gets its text from the
// program, as a child in both.
void Parse(TXMLBase& document, bool embedded)
{
    // This branch uses the document's own loader, so the test sees the tree exactly as that loader
    // builds it.
    if (embedded) {
        document.LoadFromBytes(QByteArray(Document), QStringLiteral("embedded.xml"));
    } else {
        // Clearing one flag leaves the other parse options as they are, so the two trees differ in
        // nothing but where leading text is kept. A failed ASSERT_TRUE returns from this helper
        // only; the calling test runs on.
        ASSERT_TRUE(document.XML().load_string(Document, X::ParseOptions & ~pugi::parse_embed_pcdata));
        // load_string goes round the document's own loader, so the encoding is given by hand here.
        document.SetEncoding(QStringLiteral("UTF-8"));
    }
    // This has to come after the parse: "made" is empty in the source, so its text is new and
    // becomes a child, even in the document whose other texts are embedded.
    X::SetNodeText(document.DocumentElement().child("made"), QStringLiteral("m"));
}

// Lists the elements below a node, without the node itself, in document order: each element is
// followed at once by its own descendants, so "mixed" comes before "x" and "y". The handles are
// copied into a vector, so elements added later do not appear in a list already made.
std::vector<TXMLNode> Elements(TXMLNode node)
{
    std::vector<TXMLNode> elements;
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) {
            elements.push_back(child);
            for (TXMLNode inner : Elements(child))
                elements.push_back(inner);
        }
    return elements;
}

// The document as saved: UTF-8 and UTF-16, raw and indented.
std::vector<QByteArray> Saved(TXMLBase& document)
{
    // The order of the results is fixed and the tests index into it: 0 is UTF-8 raw, 1 UTF-16 raw,
    // 2 UTF-8 indented, 3 UTF-16 indented.
    std::vector<QByteArray> saved;
    for (const char* encoding : {"UTF-8", "UTF-16"}) {
        document.SetEncoding(QString::fromLatin1(encoding));
        saved.push_back(document.SaveToBytes());
    }
    // Nothing here turns the indent off again, so the raw forms must be saved first, and a second
    // call on the same document would no longer give raw bytes at 0 and 1.
    document.SetAutoIndent();
    for (const char* encoding : {"UTF-8", "UTF-16"}) {
        document.SetEncoding(QString::fromLatin1(encoding));
        saved.push_back(document.SaveToBytes());
    }
    return saved;
}

TEST(XMLEmbeddedText, AParsedDocumentKeepsLeadingTextInTheElement)
{
    TXMLBase document;
    Parse(document, true);
    const TXMLNode r = document.DocumentElement();
    // Text is embedded when it is the first thing in the element. "mixed" and "cdlast" show that
    // more nodes may follow it, "ws" that white space alone counts as text.
    for (const char* name : {"plain", "mixed", "cdlast", "ws", "esc", "uni"})
        EXPECT_TRUE(X::HasEmbeddedText(r.child(name))) << name;
    // None of these begins with parsed text: "made" got its text after the parse, "cdfirst" opens
    // with CDATA so its "t" is a child, "empty" holds nothing and "nested" opens with an element.
    for (const char* name : {"made", "cdfirst", "empty", "nested"})
        EXPECT_FALSE(X::HasEmbeddedText(r.child(name))) << name;
    // Embedded text is not among the children, so code that walks the children of "plain" finds
    // none although the element reads as "old".
    EXPECT_FALSE(r.child("plain").first_child());
    EXPECT_FALSE(X::HasEmbeddedText(TXMLNode()));
    EXPECT_FALSE(X::HasEmbeddedText(r.child("made").first_child())); // a text node is no element
}

// Every reading helper answers the same over both forms.
TEST(XMLEmbeddedText, ReadsAsATextChild)
{
    TXMLBase embedded;
    TXMLBase children;
    Parse(embedded, true);
    Parse(children, false);
    const std::vector<TXMLNode> a = Elements(embedded.DocumentElement());
    const std::vector<TXMLNode> b = Elements(children.DocumentElement());
    // The loop below indexes both lists with one counter, so differing lengths must stop the test.
    // The lists line up because Elements skips text nodes, which exist as children in only one of
    // the forms.
    ASSERT_EQ(a.size(), b.size());
    // The nodes belong to two documents, so their handles can't be equal and the values are
    // compared instead. A nil node gives an empty value, so an absent text and an empty one count
    // as the same here.
    const auto value = [](TXMLNode node) { return std::string(node.value()); };
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string name = a[i].name();
        EXPECT_EQ(X::GetNodeText(a[i]), X::GetNodeText(b[i])) << name;
        EXPECT_EQ(X::GetCDataOrText(a[i]), X::GetCDataOrText(b[i])) << name;
        EXPECT_EQ(value(X::GetFirstTextChild(a[i])), value(X::GetFirstTextChild(b[i]))) << name;
        EXPECT_EQ(X::IndexOfXMLNode(a[i]), X::IndexOfXMLNode(b[i])) << name;
        // The default 7 occurs nowhere in the document, while the two "val" elements read as 1 and
        // 2, so a text that one form fails to read shows up as a difference.
        EXPECT_EQ(X::ReadIntegerInRange(a[i], -9, 9, 7), X::ReadIntegerInRange(b[i], -9, 9, 7)) << name;
        EXPECT_EQ(X::ReadNodeBoolean(a[i], true), X::ReadNodeBoolean(b[i], true)) << name;
        EXPECT_EQ(X::ReadConfigBoolean(a[i], true), X::ReadConfigBoolean(b[i], true)) << name;
        // In the text child form "mixed" has five children: "lead" 0, x 1, "tail" 2, the comment 3
        // and y 4. The indexes -1 to 4 thus cover a negative start and each place, and the
        // embedded form must count its leading text as place 0 to agree.
        for (int index = -1; index < 5; ++index) {
            EXPECT_EQ(value(X::GetTextChild(a[i], index)), value(X::GetTextChild(b[i], index))) << name << index;
            EXPECT_EQ(value(X::GetCDataChild(a[i], index)), value(X::GetCDataChild(b[i], index))) << name << index;
            EXPECT_EQ(X::IndexOfXMLNode(X::FindChildElement(a[i], QStringLiteral("y"), true, index)),
                      X::IndexOfXMLNode(X::FindChildElement(b[i], QStringLiteral("y"), true, index)))
                << name << index;
            // Only the sizes are compared, as the nodes are of different documents. In "nested" a
            // start of 0 gives two, 1 gives one and 2 gives none.
            EXPECT_EQ(X::FindChildElements(a[i], QStringLiteral("val"), true, index).size(),
                      X::FindChildElements(b[i], QStringLiteral("val"), true, index).size())
                << name << index;
        }
    }
}

// Each change made to every element of both forms: the two documents save to
// the same bytes.
TEST(XMLEmbeddedText, ChangesSaveAsTheSameChangesToATextChild)
{
    // One change, applied alike to both documents. It receives the document as well as the
    // element, because a detached element has to be created by the document that will hold it.
    struct TCase
    {
        const char* Name;
        std::function<void(TXMLBase&, TXMLNode)> Change;
    };
    // Each entry runs on all elements below the root, so one change meets embedded text, a text
    // child, CDATA, mixed content and no text at all.
    const std::vector<TCase> cases{
        {"none", [](TXMLBase&, TXMLNode) {}},
        {"set text", [](TXMLBase&, TXMLNode e) { X::SetNodeText(e, QStringLiteral("new & <more>")); }},
        {"set empty text", [](TXMLBase&, TXMLNode e) { X::SetNodeText(e, QString()); }},
        {"set integer", [](TXMLBase&, TXMLNode e) { X::SetNodeInteger(e, -42); }},
        {"set boolean", [](TXMLBase&, TXMLNode e) { X::SetNodeBoolean(e, true); }},
        {"set float", [](TXMLBase&, TXMLNode e) { X::SetNodeFloat(e, 2.5); }},
        {"replace text", [](TXMLBase&, TXMLNode e) { X::ReplaceNodeText(e, QStringLiteral("r")); }},
        {"replace with empty text", [](TXMLBase&, TXMLNode e) { X::ReplaceNodeText(e, QString()); }},
        {"remove text", [](TXMLBase&, TXMLNode e) { X::RemoveTextChildren(e); }},
        {"remove CDATA", [](TXMLBase&, TXMLNode e) { X::RemoveCDataChildren(e); }},
        {"set CDATA", [](TXMLBase&, TXMLNode e) { X::SetCDataText(e, QStringLiteral("a]]>b")); }},
        {"set val child", [](TXMLBase&, TXMLNode e) { X::SetValChildText(e, QStringLiteral("v")); }},
        {"append element", [](TXMLBase&, TXMLNode e) { X::AddElement(e, QStringLiteral("n")); }},
        {"element at 0", [](TXMLBase&, TXMLNode e) { X::AddElement(e, QStringLiteral("n"), 0); }},
        {"element at 1", [](TXMLBase&, TXMLNode e) { X::AddElement(e, QStringLiteral("n"), 1); }},
        {"element at 2", [](TXMLBase&, TXMLNode e) { X::AddNamedElement(e, QStringLiteral("n"), 2, "N"); }},
        {"placed at 0",
         [](TXMLBase& d, TXMLNode e) { X::InsertNode(e, d.CreateNamedElement(QStringLiteral("g"), "G"), 0); }},
        {"placed at 1",
         [](TXMLBase& d, TXMLNode e) { X::InsertNode(e, d.CreateNamedElement(QStringLiteral("g"), "G"), 1); }},
        {"remove all children", [](TXMLBase&, TXMLNode e) { X::RemoveAllChildren(e); }},
        {"text child made", [](TXMLBase&, TXMLNode e) { X::MakeTextChild(e); }},
        {"children appended after the text, then the text set",
         [](TXMLBase&, TXMLNode e) {
             // The order matters: the text is set when an element and CDATA have already been
             // added, and another element follows. Any difference in where the two forms put the
             // text shows in the saved bytes.
             X::AddElement(e, QStringLiteral("n"));
             X::SetCDataText(e, QStringLiteral("c2"));
             X::SetNodeText(e, QStringLiteral("after"));
             X::AddElement(e, QStringLiteral("m"));
         }},
        {"text emptied, then set",
         [](TXMLBase&, TXMLNode e) {
             // Emptied text and no text can be different states of an element, so this case and
             // the next one are kept apart.
             X::SetNodeText(e, QString());
             X::SetNodeText(e, QStringLiteral("again"));
         }},
        {"text removed, then set",
         [](TXMLBase&, TXMLNode e) {
             // With the text gone, the second call has to make it anew. In "mixed" other children
             // remain, and the new text must land in the same place among them in both forms.
             X::RemoveTextChildren(e);
             X::SetNodeText(e, QStringLiteral("again"));
         }},
        {"cell text written",
         [](TXMLBase&, TXMLNode e) {
             TXMLCellValue cell;
             cell.SetText(QStringLiteral("cell"));
             cell.WriteTo(e);
         }},
        {"cell CDATA written",
         [](TXMLBase&, TXMLNode e) {
             TXMLCellValue cell;
             cell.SetCData(QStringLiteral("cell"));
             cell.WriteTo(e);
         }},
        {"moved first",
         [](TXMLBase&, TXMLNode e) {
             // Index 0 lies ahead of the leading text. In "mixed" first x and then y go to the
             // front, giving y, x, "lead", so the embedded form must save its text behind them
             // too.
             if (TXMLNode parent = e.parent(); parent.type() == pugi::node_element)
                 X::InsertNode(parent, e, 0);
         }},
    };
    for (const TCase& c : cases) {
        // Both documents are parsed afresh for each case, so no change builds on an earlier one.
        TXMLBase embedded;
        TXMLBase children;
        Parse(embedded, true);
        Parse(children, false);
        // Elements is called once per document, before its first change, so elements that a change
        // adds are not changed in turn.
        for (auto [document, root] :
             {std::pair{&embedded, embedded.DocumentElement()}, std::pair{&children, children.DocumentElement()}})
            for (TXMLNode element : Elements(root))
                c.Change(*document, element);
        const std::vector<QByteArray> a = Saved(embedded);
        const std::vector<QByteArray> b = Saved(children);
        for (std::size_t form = 0; form < a.size(); ++form)
            EXPECT_EQ(a[form], b[form]) << c.Name << ", form " << form;
        // The elements are collected again because a change may have added, moved or removed some.
        // Equal bytes do not prove that the helpers read the changed tree alike, so the texts are
        // compared as well.
        const std::vector<TXMLNode> changedA = Elements(embedded.DocumentElement());
        const std::vector<TXMLNode> changedB = Elements(children.DocumentElement());
        ASSERT_EQ(changedA.size(), changedB.size()) << c.Name;
        for (std::size_t i = 0; i < changedA.size(); ++i)
            EXPECT_EQ(X::GetNodeText(changedA[i]), X::GetNodeText(changedB[i])) << c.Name << " " << changedA[i].name();
    }
}

// What the document saves when nothing changed, in each form, is the parsed
// text as pugixml writes text children.
TEST(XMLEmbeddedText, SavesTheTextWhereItWasRead)
{
    TXMLBase document;
    Parse(document, true);
    const std::vector<QByteArray> saved = Saved(document);
    // White space between elements is not kept, but the three spaces in "ws" are. Quotes stay
    // plain in text while "&", "<" and ">" are escaped again, and "empty" is written in its short
    // form.
    EXPECT_EQ(saved[0], QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><plain>old</plain><made>m</made>"
                                   "<mixed>lead<x/>tail<!--c--><y>in</y></mixed><cdfirst><![CDATA[c]]>t</cdfirst>"
                                   "<cdlast>t<![CDATA[c]]></cdlast><ws>   </ws><esc>a&amp;b&lt;c&gt;\"'</esc>"
                                   "<uni>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</uni><empty/><nested><val>1</val>"
                                   "<val>2</val></nested></r>"));
    // Index 2 is the indented UTF-8 form. No line break may be put next to text, as it would
    // change the content: "lead", x, "tail" and the comment stay on one line, and only y, which
    // follows the comment, gets a line of its own.
    EXPECT_TRUE(saved[2].contains("\n  <mixed>lead<x />tail<!--c-->\n    <y>in</y>\n  </mixed>\n  <cdfirst>"));
}

} // namespace
