// The XML document held open and locked on its file: loading with encoding
// detection, safe saving, the dialogs and bad input.
#include "foundation/xml/XMLBase.h"

#include "foundation/core/Exceptions.h"
#include "foundation/text/FixedFormats.h"

#include "QtPrinters.h"
#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using tarvix::test::ReadFileBytes;
using tarvix::test::TestPrompt;
using tarvix::test::WriteFileBytes;

// The mark is put in front by hand, since QStringEncoder writes none unless it is given the
// WriteBom flag. With bom false the reader has only the pattern of zero bytes to tell the encoding
// by: "<" comes as 3C 00.
QByteArray Utf16LE(const QString& text, bool bom = true)
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return (bom ? QByteArray("\xFF\xFE") : QByteArray()) + QByteArray(encoder.encode(text));
}

// Goes with a mark in every case; the comparisons with little-endian input need the same text in
// the other byte order and nothing else changed.
QByteArray Utf16BE(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf16BE);
    return QByteArray("\xFE\xFF") + QByteArray(encoder.encode(text));
}

// GoogleTest makes a new fixture for each test, so each one starts with an empty folder of its
// own, and files of one test cannot disturb another.
class XMLDocument : public ::testing::Test
{
protected:
    // Only builds the name; the file exists once a test or a save writes it. Tests that need a
    // second file pass its name.
    QString Path(const QString& name = QStringLiteral("Config.Dat")) const { return Dir.filePath(name); }
    // Files in the folder other than the ones named.
    QStringList Leftovers() const
    {
        // Lists the files present, hidden ones included, without leaving any out by name.
        // Comparing the result with a list of one name therefore also shows that a save left no
        // temporary file in the folder.
        return QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Deletes the folder with its contents when the fixture goes, so it must still be removable at
    // the end of a test.
    QTemporaryDir Dir;
};

TEST_F(XMLDocument, DetectsTheEncoding)
{
    // The two characters are chosen to tell the encodings apart: U+00E9 is one byte in ISO-8859-1
    // and windows-1252, while U+20AC is missing from ISO-8859-1 and is the byte 80 in
    // windows-1252. A wrong guess changes the text that is read.
    const QString name = QStringLiteral("Caf\u00e9 \u20ac");
    struct Case
    {
        const char* label;
        QByteArray bytes;
        QString encoding;
    };
    const QString body = QStringLiteral("<r>") + name + QStringLiteral("</r>");
    // Where mark, declaration and bytes disagree, the bytes decide: a declaration that says UTF-16
    // over 8-bit data must load as UTF-8. Believing it would pair the bytes up into wrong
    // characters.
    const std::vector<Case> cases = {
        {"utf-8 without declaration", body.toUtf8(), "UTF-8"},
        {"utf-8 with bom", QByteArray("\xEF\xBB\xBF") + body.toUtf8(), "UTF-8"},
        {"utf-8 declared", ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body).toUtf8(), "UTF-8"},
        {"utf-16 le with bom", Utf16LE("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body), "UTF-16"},
        {"utf-16 le without bom", Utf16LE("<?xml version=\"1.0\"?>" + body, false), "UTF-16"},
        {"utf-16 be with bom", Utf16BE(body), "UTF-16"},
        {"utf-16 declared over 8-bit data", ("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body).toUtf8(), "UTF-8"},
        {"windows-1252 declared", QByteArray("<?xml version='1.0' encoding='windows-1252'?><r>Caf\xE9 \x80</r>"),
         "windows-1252"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(Path(), c.bytes);
        TXMLBase doc;
        // The name has to be set before Load, which takes no name itself.
        doc.SetFileNameIfClosed(Path());
        doc.Load();
        EXPECT_EQ(TXMLBase::GetNodeText(doc.DocumentElement()), name) << c.label;
        EXPECT_EQ(doc.Encoding(), c.encoding) << c.label;
        // Closing gives up the file but keeps the document, so the SaveToBytes below still has the
        // content to write.
        doc.CloseFile();
        // Saved in the same encoding, it reads back the same.
        TXMLBase again;
        again.LoadFromBytes(doc.SaveToBytes());
        EXPECT_EQ(again.Encoding(), c.encoding) << c.label;
        EXPECT_EQ(TXMLBase::GetNodeText(again.DocumentElement()), name) << c.label;
    }
    // UTF-32 files too.
    TXMLBase wide;
    // The UTF-32 mark is FF FE 00 00, whose first two bytes are the UTF-16 mark. A detector that
    // tried the shorter mark first would take this input for UTF-16 starting with a NUL.
    wide.LoadFromBytes(QStringEncoder(QStringConverter::Utf32LE, QStringConverter::Flag::WriteBom).encode(body));
    EXPECT_EQ(wide.Encoding(), "UTF-32");
    TXMLBase back;
    back.LoadFromBytes(wide.SaveToBytes());
    EXPECT_EQ(TXMLBase::GetNodeText(back.DocumentElement()), name);
}

// UTF-16 little-endian files, which the program writes, take a short way to
// the parser when they hold nothing unusual. A NUL, a further byte-order
// mark, a lone or paired surrogate, a character reference anywhere in the
// text must read exactly as the same units read in big-endian order, which
// always take the long way.
TEST_F(XMLDocument, LittleEndianUtf16ReadsAsBigEndianWhereverAnOddUnitStands)
{
    // Splits the units into bytes by hand, because a string encoder would replace a lone surrogate
    // instead of passing it on. For example 0xD83D becomes 3D D8 in little-endian order and D8 3D
    // in big-endian order.
    const auto bytesOf = [](const std::vector<char16_t>& units, bool little) {
        QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (char16_t unit : units) {
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>(unit >> 8);
            bytes.append(little ? low : high);
            bytes.append(little ? high : low);
        }
        return bytes;
    };
    // A failure is turned into text with its message, so one comparison covers both outcomes: the
    // two byte orders must give the same text and encoding, or fail with the same words.
    const auto load = [](const QByteArray& bytes) {
        TXMLBase doc;
        try {
            doc.LoadFromBytes(bytes);
        } catch (const EXMLBase& error) {
            return QStringLiteral("raised: ") + error.Message();
        }
        return TXMLBase::GetNodeText(doc.DocumentElement()) + QStringLiteral(" | ") + doc.Encoding();
    };
    const std::vector<char16_t> nulReference{u'&', u'#', u'x', u'0', u';'};
    // The empty entry is the plain case that may go the short way throughout. 0xD800 to 0xDFFF is
    // the surrogate range, so its first and last units are listed for both halves, and 0xD7FF and
    // 0xE000 are the neighbours just outside it. 0xD83D 0xDE00 is a proper pair, U+1F600.
    const std::vector<std::vector<char16_t>> oddUnits = {{},
                                                         {0},
                                                         {0xFEFF},
                                                         {0xD800},
                                                         {0xDBFF},
                                                         {0xDC00},
                                                         {0xDFFF},
                                                         {0xD83D, 0xDE00},
                                                         {0xD7FF},
                                                         {0xE000},
                                                         {0xFFFE},
                                                         nulReference,
                                                         {u'&', u'#', u'6', u'5', u';'},
                                                         {u'&', u'a', u'm', u'p', u';'}};
    for (const std::vector<char16_t>& odd : oddUnits) {
        // Moves the odd units through the text one position at a time, so that they fall at
        // differing offsets within any block the units are checked in, and across the edge between
        // two blocks.
        for (int at = 0; at < 40; ++at) {
            std::vector<char16_t> units;
            // A range-for over a string literal also visits its closing zero. Without the test for
            // c a NUL would follow "<r>" in every input, and each load would fail.
            for (char16_t c : u"<r>")
                if (c)
                    units.push_back(c);
            for (int k = 0; k < 40; ++k) {
                // The odd units go in before letter number at and replace nothing, so the 40
                // letters are there in each input. With at = 2 the text is "ab", the odd units,
                // then "cd" and so on.
                if (k == at)
                    units.insert(units.end(), odd.begin(), odd.end());
                units.push_back(char16_t(u'a' + k % 26));
            }
            for (char16_t c : u"</r>")
                if (c)
                    units.push_back(c);
            const QString little = load(bytesOf(units, true));
            EXPECT_EQ(little, load(bytesOf(units, false)))
                << "units " << odd.size() << " first " << (odd.empty() ? 0 : int(odd[0])) << " at " << at;
            // Comparing the two orders alone would pass if both failed for everything. This fixes
            // which inputs may fail: a single NUL unit and the reference to it. Lone surrogates
            // and 0xFFFE have to load.
            EXPECT_EQ(little.startsWith(QLatin1String("raised")),
                      (odd.size() == 1 && odd[0] == 0) || odd == nulReference);
        }
    }
}

// The short way hands pugixml the text as UTF-8 made from the units: the
// document must be the one pugixml itself makes of the UTF-16 bytes, with
// the program's options, whatever character stands wherever in the blocks
// the units are checked in; and a document that does not parse fails as it
// does in big-endian order, which takes the long way.
TEST_F(XMLDocument, LittleEndianUtf16MakesTheDocumentPugixmlMakesOfTheUnits)
{
    // The reference parse depends on these flags. parse_ws_pcdata_single keeps white space only
    // where it is the sole content of an element, so the blank in "<d> </d>" below stays, while
    // blanks between elements are dropped. If the options used for loading change, this constant
    // has to follow.
    constexpr unsigned int options = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                     pugi::parse_pi | pugi::parse_ws_pcdata_single;
    // Collects what pugixml prints; write may be called several times for one document, so it
    // appends.
    struct TPrinted : pugi::xml_writer
    {
        void write(const void* data, size_t size) override { Bytes.append(static_cast<const char*>(data), size); }
        std::string Bytes;
    };
    // Prints the tree twice, as either form alone can hide a difference. Without escapes the text
    // "<b/>" looks the same as an element b; with escapes it becomes "&lt;b/>" or similar and
    // stands apart, while the first form shows the characters as they are held.
    const auto printed = [](const pugi::xml_node& document) {
        TPrinted out;
        document.print(out, "", pugi::format_raw | pugi::format_no_escapes);
        TPrinted escaped;
        document.print(escaped, "", pugi::format_raw);
        return out.Bytes + "|" + escaped.Bytes;
    };
    // Gives the error text, or a fixed word for success, so that failures can be compared between
    // the byte orders and also told from a load.
    const auto message = [](const QByteArray& bytes) {
        TXMLBase doc;
        try {
            doc.LoadFromBytes(bytes);
        } catch (const EXMLBase& error) {
            return error.Message();
        }
        return QStringLiteral("loaded");
    };
    // The single characters sit at the borders of the UTF-8 lengths: 0x7F takes one byte and 0x80
    // two, 0x7FF two and 0x800 three. 0xD7FF and 0xE000 enclose the surrogates. The rest are
    // entities, references, line ends that the parser turns into "\n", and markup.
    const QString odds[] = {QStringLiteral("a"),
                            QStringLiteral("\x7F"),
                            QString(QChar(0x80)),
                            QString(QChar(0xE9)),
                            QString(QChar(0xFF)),
                            QString(QChar(0x100)),
                            QString(QChar(0x7FF)),
                            QString(QChar(0x800)),
                            QString(QChar(0x4E2D)),
                            QString(QChar(0xD7FF)),
                            QString(QChar(0xE000)),
                            QString(QChar(0xFFFD)),
                            QString(QChar(0xFFFE)),
                            QString(QChar(0xFFFF)),
                            QStringLiteral("&amp;"),
                            QStringLiteral("&lt;&gt;&quot;&apos;"),
                            QStringLiteral("&#65;"),
                            QStringLiteral("&#x4E2D;"),
                            QStringLiteral("\r\n"),
                            QStringLiteral("\r"),
                            QStringLiteral("\t"),
                            QStringLiteral("<b/>"),
                            QString(QChar(0x4E2D)) + QChar(0xE9) + QStringLiteral("&amp;") + QChar(0xFFFF)};
    const QString filler = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    for (const QString& odd : odds) {
        for (int at = 0; at <= 40; ++at) {
            // The text has 40 filler letters whatever at is, with the odd part between them: at =
            // 3 gives "abc", the odd part, then the 37 letters from "d" on. Only the position
            // changes from one round to the next.
            const QString text = filler.left(at) + odd + filler.mid(at, 40 - at);
            // XML forbids a raw "<" in an attribute value, so the odd part that is markup is
            // replaced there. "&lt;" does not contain that character and is still tried as an
            // attribute.
            const QString attribute = odd.contains(QLatin1Char('<')) ? QStringLiteral("x") : text;
            // The first source puts the text in each kind of place: after a declaration and a
            // comment of varying length, in an attribute, in an element and before a processing
            // instruction. The second is a bare element. The third is text outside an element,
            // which has a root only if the odd part is itself an element.
            for (const QString& source :
                 {QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<!-- ") + filler.left(at) +
                      QStringLiteral(" --><r a=\"") + attribute + QStringLiteral("\"><c>") + text +
                      QStringLiteral("</c><?pi ") + filler.left(at) + QStringLiteral("?><d> </d></r>"),
                  QStringLiteral("<r>") + text + QStringLiteral("</r>\r\n"), filler.left(at) + odd}) {
                const QByteArray little = Utf16LE(source);
                pugi::xml_document expected;
                // pugixml is told the encoding instead of guessing it. The root element is asked
                // for as well, because a document without one counts as a failure here.
                const bool parses =
                    expected.load_buffer(little.constData(), size_t(little.size()), options, pugi::encoding_utf16_le) &&
                    expected.document_element();
                if (!parses) {
                    // pugixml's own error is not compared, only the program's in both byte orders.
                    // The line after it makes sure that they agree on a failure and not on a
                    // successful load.
                    EXPECT_EQ(message(little), message(Utf16BE(source))) << source.toStdString();
                    EXPECT_NE(message(little), QStringLiteral("loaded")) << source.toStdString();
                    continue;
                }
                TXMLBase doc;
                doc.LoadFromBytes(little);
                // The parent of the root element is the document node, so the declaration, and
                // comments beside the root, are compared too and not only what the root contains.
                EXPECT_EQ(printed(doc.DocumentElement().parent()), printed(expected)) << source.toStdString();
                EXPECT_EQ(doc.Encoding(), "UTF-16");
            }
        }
    }
}

// The held file is read a piece at a time (256 KiB) when it is plain UTF-16:
// whatever stands where a piece ends (a reference that must take the long
// way, an entity, a character beyond ASCII, white space the parse drops),
// the document, its encoding and any failure are those of the same bytes
// loaded whole; as are other encodings and files cut short of a unit.
TEST_F(XMLDocument, AHeldFileLoadsAsItsBytesLoadedWholeWhereverAPieceEnds)
{
    // Reduces a load to bytes that can be compared: the encoding and the document as saved, or the
    // error text. Saving also brings out any difference in the tree that the element text alone
    // would not show.
    const auto outcome = [](const std::function<void(TXMLBase&)>& load) {
        TXMLBase doc;
        try {
            load(doc);
        } catch (const EXMLBase& error) {
            return QByteArray("raised: ") + error.Message().toUtf8();
        }
        return doc.Encoding().toUtf8() + "|" + doc.SaveToBytes();
    };
    // Loads the same bytes twice, once from the held file and once from memory, and returns the
    // first result so that a caller can also ask which outcome it was.
    const auto check = [&](const QByteArray& bytes, const std::string& what) {
        WriteFileBytes(Path(), bytes);
        const QByteArray held = outcome([&](TXMLBase& doc) {
            doc.SetFileNameIfClosed(Path());
            doc.Load();
        });
        const QByteArray whole = outcome([&](TXMLBase& doc) {
            // The path goes along because error messages name the file; without it the two failure
            // texts would differ although the failures are the same.
            doc.LoadFromBytes(bytes, Path());
            // As a load of the held file sets it.
            doc.SetAutoIndent();
        });
        EXPECT_EQ(held, whole) << what;
        return held;
    };
    // The unit the first piece ends short of (the first behind the mark is 0).
    constexpr int pieceEnd = 128 * 1024 - 1;
    const QString head = QStringLiteral("<r>\r\n  <c>");
    const QString tail = QStringLiteral("</c>\r\n</r>\r\n");
    const QString odds[] = {QStringLiteral("&#65;"), QStringLiteral("&amp;"), QString(QChar(0xE9)),
                            QStringLiteral("</c>\r\n  <c>"), QStringLiteral("&#0;")};
    for (const QString& odd : odds)
        for (int at = pieceEnd - 5; at <= pieceEnd + 2; ++at) {
            // The padding is shortened by the length of head, so the odd part begins exactly at
            // unit at. The 3000 letters behind it leave the second piece with real content after
            // the odd part.
            const QString text =
                head + QString(at - head.size(), QLatin1Char('a')) + odd + QString(3000, QLatin1Char('b')) + tail;
            const QByteArray loaded = check(Utf16LE(text), odd.toStdString() + " at " + std::to_string(at));
            // Only the reference to character 0 may fail. Without this line a failure in both
            // loads would pass as agreement.
            EXPECT_EQ(loaded.startsWith("raised"), odd == QStringLiteral("&#0;")) << odd.toStdString();
        }
    // Three pieces and more, plain throughout; other encodings; a unit cut
    // short; a mark alone.
    const QString large = head + QString(600 * 1024, QLatin1Char('x')) + tail;
    EXPECT_TRUE(check(Utf16LE(large), "large").startsWith("UTF-16|"));
    EXPECT_TRUE(check(large.toUtf8(), "UTF-8").startsWith("UTF-8|"));
    EXPECT_TRUE(check(Utf16BE(large), "big-endian").startsWith("UTF-16|"));
    // The result is not tested further: what is asked of a stray last byte, and of a file with a
    // mark and nothing else, is that both loads end alike.
    check(Utf16LE(large) + "x", "odd size");
    check(QByteArray("\xFF\xFE"), "mark alone");
}

// UTF-8 files of ASCII alone (as the units send their configuration) take
// a short way to the parser too. Wherever a NUL, a character reference or a
// byte beyond ASCII stands (whichever block of the
// check it falls in), and whatever encoding the declaration names, the
// document and its encoding are the ones the long way makes.
TEST_F(XMLDocument, PlainUtf8ReadsAsTheLongWayWhereverAnOddByteStands)
{
    // Leaves the message out, since the results are compared with fixed expectations and not with
    // a second load.
    const auto load = [](const QByteArray& bytes) {
        TXMLBase doc;
        try {
            doc.LoadFromBytes(bytes);
        } catch (const EXMLBase&) {
            return QStringLiteral("raised");
        }
        return TXMLBase::GetNodeText(doc.DocumentElement()) + QStringLiteral(" | ") + doc.Encoding();
    };
    struct TOdd
    {
        QByteArray Bytes;
        // What the element's text holds in its place; "raised" when the
        // load fails.
        QString Read;
    };
    // The NUL is built with a count because a literal would end at it. An "&" that begins no
    // reference stays as it is, "&amp;" becomes "&", and the reference to 0xD800 fails although
    // its digits are well formed. 0xFF occurs in no valid UTF-8.
    const std::vector<TOdd> odds = {{"", ""},
                                    {QByteArray(1, '\0'), "raised"},
                                    {"&#65;", "A"},
                                    {"&#x20AC;", QStringLiteral("\u20ac")},
                                    {"&#0;", "raised"},
                                    {"&#xD800;", "raised"},
                                    {"&amp;", "&"},
                                    {"&", "&"},
                                    {"\xC3\xA9", QStringLiteral("\u00e9")},
                                    {"\xE2\x82\xAC", QStringLiteral("\u20ac")},
                                    {"\xFF", "raised"},
                                    {"\x7F", "\x7F"}};
    // Exactly 40 letters, so at = 40 puts the odd bytes right before the closing tag and at = 0
    // right after the opening one.
    const QByteArray filler = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    for (const TOdd& odd : odds) {
        for (int at = 0; at <= 40; ++at) {
            const QByteArray bytes = "<r>" + filler.left(at) + odd.Bytes + filler.mid(at) + "</r>";
            // The expected text is made from the table and not from a second load, so a mistake
            // shared by both ways to the parser would still show.
            const QString expected = odd.Read == QLatin1String("raised")
                                         ? odd.Read
                                         : QString::fromLatin1(filler.left(at)) + odd.Read +
                                               QString::fromLatin1(filler.mid(at)) + QStringLiteral(" | UTF-8");
            // The bytes are printed in hex, as a NUL or an invalid byte would not be readable in
            // the failure message.
            EXPECT_EQ(load(bytes), expected) << odd.Bytes.toHex().toStdString() << " at " << at;
        }
    }
    struct TDeclared
    {
        QByteArray Bytes;
        QString Read;
    };
    // The content is ASCII and reads the same in each of these encodings, so only the reported
    // name can show how the declaration was used. "utf-16" over 8-bit data gives UTF-8, and
    // "latin1" gives the standard name. The last three inputs have two roots, a wrong closing tag,
    // and no bytes.
    for (const TDeclared& c : {TDeclared{"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>a</r>", "a | UTF-8"},
                               TDeclared{"<?xml version=\"1.0\" encoding=\"utf-16\"?><r>a</r>", "a | UTF-8"},
                               TDeclared{"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>a</r>", "a | ISO-8859-1"},
                               TDeclared{"<?xml version=\"1.0\" encoding=\"latin1\"?><r>a</r>", "a | ISO-8859-1"},
                               TDeclared{"\xEF\xBB\xBF<r>a</r>", "a | UTF-8"}, TDeclared{"<r>a</r><s/>", "raised"},
                               TDeclared{"<r>a</s>", "raised"}, TDeclared{"", "raised"}})
        EXPECT_EQ(load(c.Bytes), c.Read) << c.Bytes.toStdString();
}

// A document of many megabytes (the disk is asked to begin writing it while
// the rest is made) is written whole, the same bytes as in memory.
TEST_F(XMLDocument, AFileSaveOfManyMegabytesWritesEveryByte)
{
    TXMLBase doc;
    doc.SetEncoding(QStringLiteral("UTF-16"));
    TXMLNode root = doc.SetDocumentElement("Vexcon");
    // An indented line of this kind takes about 40 units, or 80 bytes, so 150000 of them make some
    // 12 MB, well over the size required below. "<" and "&" in the text also make the writer
    // produce entities all through the document.
    for (int i = 0; i < 150000; ++i)
        TXMLBase::SetNodeText(TXMLBase::AddElement(root, "Unit"), QStringLiteral("Caf\u00e9 <%1> &").arg(i));
    doc.SetAutoIndent();
    const QByteArray inMemory = doc.SaveToBytes();
    // Guards the purpose of the test: were the document to shrink, the comparison would still pass
    // but would no longer cover a large save.
    ASSERT_GT(inMemory.size(), 9 * 1024 * 1024);
    doc.SaveToFile(Path());
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both buffers, of many megabytes
    // each, on a mismatch.
    EXPECT_TRUE(ReadFileBytes(Path()) == inMemory);
}

// A file save writes the document as it is made: the same bytes as the
// document in memory, in every encoding and form, for a document far larger
// than one write; a document that cannot be written leaves the file alone.
TEST_F(XMLDocument, AFileSaveWritesTheSameBytesAsTheDocumentInMemory)
{
    struct TCase
    {
        const char* Encoding;
        bool Indent;
    };
    // The text below has U+00E9, which both of the 8-bit encodings can hold, so none of these
    // cases depends on character references.
    for (const TCase& c : {TCase{"UTF-8", false}, TCase{"UTF-8", true}, TCase{"UTF-16", true}, TCase{"UTF-16", false},
                           TCase{"ISO-8859-1", true}, TCase{"windows-1252", false}}) {
        SCOPED_TRACE(std::string(c.Encoding) + (c.Indent ? " indented" : " raw"));
        TXMLBase doc;
        doc.SetEncoding(QString::fromLatin1(c.Encoding));
        TXMLNode root = doc.SetDocumentElement("Vexcon");
        for (int i = 0; i < 30000; ++i)
            TXMLBase::SetNodeText(TXMLBase::AddElement(root, "Unit"), QStringLiteral("Caf\u00e9 <%1> &").arg(i));
        if (c.Indent)
            doc.SetAutoIndent();
        const QByteArray inMemory = doc.SaveToBytes();
        ASSERT_GT(inMemory.size(), 512 * 1024);
        // SaveToFile writes to a file the document does not hold; Save below writes the held one.
        // Both have to produce the bytes of SaveToBytes.
        doc.SaveToFile(Path(QStringLiteral("Copy.Dat")));
        EXPECT_TRUE(ReadFileBytes(Path(QStringLiteral("Copy.Dat"))) == inMemory);
        doc.SetFileNameIfClosed(Path());
        doc.Save();
        // Compared with a new SaveToBytes and not with inMemory: Save indents a document even if
        // SetAutoIndent was not called, as the test of a newly created file shows, so the raw
        // cases change their form here.
        EXPECT_TRUE(ReadFileBytes(Path()) == doc.SaveToBytes());
        doc.CloseFile();
    }
    // Removed so that the list of files at the end can hold Config.Dat alone.
    QFile::remove(Path(QStringLiteral("Copy.Dat")));
    const QByteArray before = ReadFileBytes(Path());
    TXMLBase named;
    // The euro sign is in the element's name, where no character reference can stand, and
    // ISO-8859-1 has no byte for it. The save must fail whichever call makes it, and the file from
    // the last round must keep its bytes.
    named.LoadFromBytes(QStringLiteral("<r\u20ac/>").toUtf8());
    named.SetEncoding(QStringLiteral("ISO-8859-1"));
    EXPECT_THROW(named.SaveToFile(Path()), EXMLBase);
    named.SetFileNameIfClosed(Path());
    EXPECT_THROW(named.Save(), EXMLBase);
    EXPECT_TRUE(ReadFileBytes(Path()) == before);
    // A failed save must also clear away whatever it had begun to write.
    EXPECT_EQ(Leftovers(), QStringList{QStringLiteral("Config.Dat")});
}

// A UTF-16 save writes the bytes pugixml writes for that encoding itself:
// characters of one to four UTF-8 bytes (a pair of units above U+FFFF)
// wherever they stand against the pieces the text is written in, in
// texts, attribute values, comments and CDATA, raw and indented.
TEST_F(XMLDocument, AUtf16SaveWritesTheBytesPugixmlWritesForUtf16)
{
    // Receives the output of pugixml's own UTF-16 writer, the reference for this test.
    class TBytes : public pugi::xml_writer
    {
    public:
        void write(const void* data, size_t size) override
        {
            Bytes.append(static_cast<const char*>(data), qsizetype(size));
        }
        QByteArray Bytes;
    };
    // Characters of two, three and four UTF-8 bytes, then the five that markup gives a meaning to.
    // The length is nine units, since U+1F600 counts as two.
    const QString odd = QStringLiteral("\u00e9\u20ac\U0001F600<&>\"'");
    for (const bool indent : {false, true}) {
        SCOPED_TRACE(indent ? "indented" : "raw");
        TXMLBase doc;
        doc.SetEncoding(QStringLiteral("UTF-16"));
        TXMLNode root = doc.SetDocumentElement("R\u00f6\u00f6t");
        // A hundred elements whose texts grow by seven letters each, so the odd characters keep
        // landing at other offsets in the output. For lead = 7 the text is seven letters, the
        // first 7 % 9 + 1 = 8 units of odd, then odd in full.
        for (int lead = 0; lead < 700; lead += 7) {
            const QString text = QString(lead, QLatin1Char('a')) + odd.left(lead % odd.size() + 1) + odd;
            TXMLNode element = TXMLBase::AddElement(root, "Unit");
            TXMLBase::SetNodeText(element, text);
            element.append_attribute("v").set_value(text.toUtf8().constData());
            // Comments and CDATA are written without escapes, unlike texts and attributes, so they
            // need cases of their own. The lengths 1 to 11 let some comments begin inside the odd
            // characters.
            if (lead % 3 == 0)
                element.append_child(pugi::node_comment).set_value(text.right(lead % 11 + 1).toUtf8().constData());
            if (lead % 5 == 0)
                element.append_child(pugi::node_cdata).set_value(text.toUtf8().constData());
        }
        if (indent)
            doc.SetAutoIndent();
        const QByteArray saved = doc.SaveToBytes();
        TBytes byPugixml;
        // format_no_declaration keeps pugixml from adding a default declaration, which names no
        // encoding. The mark and the two-blank indent have to be asked for, as the program's
        // output has them.
        doc.XML().save(byPugixml, "  ",
                       pugi::format_no_declaration | (indent ? pugi::format_indent : pugi::format_raw) |
                           pugi::format_write_bom,
                       pugi::encoding_utf16_le);
        ASSERT_GT(saved.size(), 100 * 1024);
        EXPECT_TRUE(saved == byPugixml.Bytes);
    }
}

TEST_F(XMLDocument, CharactersAnEightBitEncodingCannotHoldGoAsReferences)
{
    // In text and attribute values a reference stands for the character, as
    // in the file it was loaded from; in a name or a comment nothing can.
    TXMLBase doc;
    // The input mixes the forms: a raw byte E9, a decimal and two hexadecimal references, one of
    // them above U+FFFF. Their original spelling is not kept; on saving, &#8364; becomes &#x20AC;.
    doc.LoadFromBytes(QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                 "<r a=\"&#x20AC;&#x1F600;\">Caf\xE9 &#8364;<!-- c --><![CDATA[<x>]]></r>"));
    const QByteArray saved = doc.SaveToBytes();
    // U+00E9 fits the encoding and goes out as its byte, only the others become references. The
    // comment and the CDATA section pass through unchanged, as they hold nothing the encoding
    // lacks.
    EXPECT_EQ(saved, QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"&#x20AC;&#x1F600;\">Caf\xE9 "
                                "&#x20AC;<!-- c --><![CDATA[<x>]]></r>"));
    TXMLBase again;
    again.LoadFromBytes(saved);
    EXPECT_EQ(TXMLBase::GetNodeText(again.DocumentElement()), QStringLiteral("Caf\u00e9 \u20ac"));
    EXPECT_EQ(QString::fromUtf8(again.DocumentElement().attribute("a").value()), QStringLiteral("\u20ac\U0001F600"));

    // A comment that starts with '>' ends at its own "-->", not inside its
    // opening; what follows it is text again.
    TXMLBase comment;
    // Taking "<!-->" for a whole comment would make everything from "<?p" to the last "?>" look
    // like one processing instruction. The euro sign would then stand where no reference is
    // possible, and the save would go wrong.
    comment.LoadFromBytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><!--><?p -->&#x20AC;<?q ?></r>");
    TXMLBase reloaded;
    reloaded.LoadFromBytes(comment.SaveToBytes());
    EXPECT_EQ(TXMLBase::GetNodeText(reloaded.DocumentElement()), QStringLiteral("\u20ac"));

    TXMLBase named;
    named.LoadFromBytes(QStringLiteral("<r\u20ac/>").toUtf8());
    named.SetEncoding(QStringLiteral("ISO-8859-1"));
    EXPECT_THROW(named.SaveToBytes(), EXMLBase);
}

TEST_F(XMLDocument, WhatLoadsSavesToAFileThatLoads)
{
    // Encoding names are matched loosely, so a name with a control character
    // in it loads; the save writes the canonical name, which loads again.
    for (const char* declared : {"ISO\t8859-1", "latin1", "ISO_8859-1:1987", "iso-8859-1"}) {
        SCOPED_TRACE(declared);
        WriteFileBytes(Path(), QByteArray("<?xml version=\"1.0\" encoding=\"") + declared + "\"?><r>Caf\xE9</r>");
        {
            // The inner block ends the document's life before the file is read again; while it
            // holds the file, the second document could not load it.
            TXMLBase doc;
            doc.SetFileNameIfClosed(Path());
            doc.Load();
            EXPECT_EQ(doc.Encoding(), QStringLiteral("ISO-8859-1"));
            doc.Save();
        }
        EXPECT_TRUE(ReadFileBytes(Path()).startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
        TXMLBase again;
        again.SetFileNameIfClosed(Path());
        again.Load();
        EXPECT_EQ(TXMLBase::GetNodeText(again.DocumentElement()), QStringLiteral("Caf\u00e9"));
    }
    // Only the pseudo-attribute named "encoding" names the encoding.
    for (const char* declaration : {"<?xml version=\"1.0 encoding='x-nothing'\" encoding=\"ISO-8859-1\"?>",
                                    "<?xml version=\"1.0\" vencoding=\"x-nothing\" encoding=\"ISO-8859-1\"?>"}) {
        SCOPED_TRACE(declaration);
        TXMLBase doc;
        doc.LoadFromBytes(QByteArray(declaration) + "<r>Caf\xE9</r>");
        EXPECT_EQ(doc.Encoding(), QStringLiteral("ISO-8859-1"));
        TXMLBase again;
        again.LoadFromBytes(doc.SaveToBytes());
        EXPECT_EQ(TXMLBase::GetNodeText(again.DocumentElement()), QStringLiteral("Caf\u00e9"));
    }
    // Some converters have no standard name: the name the file gave stays.
    for (const char* declared : {"windows-874", "TIS-620", "iso88591-1"}) {
        SCOPED_TRACE(declared);
        TXMLBase doc;
        doc.LoadFromBytes(QByteArray("<?xml version=\"1.0\" encoding=\"") + declared + "\"?><r>x</r>");
        TXMLBase again;
        again.LoadFromBytes(doc.SaveToBytes());
        EXPECT_EQ(again.Encoding(), doc.Encoding());
        EXPECT_EQ(again.SaveToBytes(), doc.SaveToBytes());
    }
    // A name the program gives: the same, and a name no converter knows is
    // refused before anything changes.
    TXMLBase doc;
    doc.LoadFromBytes("<r>x</r>");
    doc.SetEncoding(QStringLiteral("ISO\t8859-1"));
    TXMLBase again;
    again.LoadFromBytes(doc.SaveToBytes());
    EXPECT_EQ(again.Encoding(), QStringLiteral("ISO-8859-1"));
    // SetEncoding takes the unknown name without complaint; the exception comes from the save, the
    // first point in this test at which the name is needed.
    doc.SetEncoding(QStringLiteral("x-nothing"));
    EXPECT_THROW(doc.SaveToBytes(), EXMLBase);
    // References to characters XML allows, up to the last one, load and save
    // to the same characters.
    TXMLBase referring;
    // U+E000 is the first character after the surrogates and U+10FFFF the last one there is, so a
    // range check that is off by one at either end would refuse them.
    referring.LoadFromBytes("<r>&#65;&#xE000;&#x10FFFF;&#xFFFD;</r>");
    TXMLBase reloaded;
    reloaded.LoadFromBytes(referring.SaveToBytes());
    EXPECT_EQ(TXMLBase::GetNodeText(reloaded.DocumentElement()), QStringLiteral("A\uE000\U0010FFFF\uFFFD"));
}

TEST_F(XMLDocument, BadInputRaisesAndChangesNothing)
{
    // messagePart is only a piece of the message, so a case tells which error was raised without
    // fixing the full wording.
    struct Case
    {
        const char* label;
        QByteArray bytes;
        const char* messagePart;
    };
    // "odd utf-16" is ten bytes long, an even number. The closing ">" is 3E 00; the calls cut off
    // its zero byte and put 41 there, so the last unit is 0x413E and the tag is never closed.
    // "character 0 written" gives its length, 16, because the literal would otherwise end at the
    // NUL. 1114112 is 0x110000, one past the last character.
    const std::vector<Case> cases = {
        {"empty file", QByteArray(), "Error loading XML file"},
        {"not xml", QByteArray("PK\x03\x04 this is a zip"), "Error loading XML file"},
        {"truncated", QByteArray("<?xml version=\"1.0\"?><Vexcon><DB><Units>"), "Error loading XML file"},
        {"two roots", QByteArray("<a/><b/>"), "exactly one root element"},
        {"invalid utf-8", QByteArray("<r>\xC3\x28</r>"), "not valid UTF-8"},
        {"unknown encoding", QByteArray("<?xml version=\"1.0\" encoding=\"x-nothing\"?><r/>"), "unsupported encoding"},
        {"odd utf-16", Utf16LE("<r/>").append('\x00').chopped(2).append("\x41"), "Error loading XML file"},
        {"utf-8 cut at the end", QByteArray("<r>x</r>\xD5"), "not valid UTF-8"},
        {"character 0", QByteArray("<r>a&#x0;dropped</r>"), "the character 0"},
        {"character 0 written", QByteArray("<r>a\0dropped</r>", 16), "the character 0"},
        {"character 0 in decimal", QByteArray("<r>a&#0000;b</r>"), "the character 0"},
        {"beyond the last character", QByteArray("<r>&#x120AAC;</r>"), "(&#x120AAC;)"},
        {"beyond, in decimal", QByteArray("<r>&#1114112;</r>"), "(&#1114112;)"},
        {"a surrogate", QByteArray("<r a=\"&#xD800;\"/>"), "(&#xD800;)"},
        {"too many digits", QByteArray("<r>&#99999999999999999999999;</r>"), "not allow"},
        {"utf-16 character 0", Utf16LE("<r>a&#x0;b</r>"), "the character 0"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(Path(), c.bytes);
        TXMLBase doc;
        doc.SetFileNameIfClosed(Path());
        try {
            doc.Load();
            // Reached only if Load returns; without it a load that wrongly succeeds would skip the
            // checks in the handler unnoticed.
            ADD_FAILURE() << c.label << ": no exception";
        } catch (const EXMLBase& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.messagePart))) << c.label << ": " << e.what();
            // The user has to learn which file is bad, so the path is required in each message,
            // whatever the cause.
            EXPECT_TRUE(e.Message().contains(Path())) << c.label;
        }
        // A failed load must let go of the file, or the bad file would stay locked for as long as
        // the document lives.
        EXPECT_FALSE(doc.IsFileOpen()) << c.label;
        EXPECT_EQ(ReadFileBytes(Path()), c.bytes) << c.label;
    }
}

TEST_F(XMLDocument, EntitiesAndDTDsAreNeverResolved)
{
    // The file exists and can be read, so if the entity were followed its content would appear. A
    // missing file would make the test pass for the wrong reason.
    WriteFileBytes(Path("secret.txt"), "SECRET");
    const QString secretUrl = QStringLiteral("file://") + Path("secret.txt");
    WriteFileBytes(Path(), ("<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e SYSTEM \"" + secretUrl +
                            "\">\n<!ENTITY big \"xxxxxxxxxx\">\n]>\n<r><a>&e;</a><b>&big;&big;</b><c>&amp;</c></r>")
                               .toUtf8());
    TXMLBase doc;
    doc.SetFileNameIfClosed(Path());
    doc.Load();
    const TXMLNode root = doc.DocumentElement();
    // The reference stays in the text as written. The same holds for an entity defined within the
    // document itself; only the ones built into XML, such as &amp;, are replaced.
    EXPECT_EQ(TXMLBase::GetNodeText(root.child("a")), "&e;");
    EXPECT_EQ(TXMLBase::GetNodeText(root.child("b")), "&big;&big;");
    EXPECT_EQ(TXMLBase::GetNodeText(root.child("c")), "&");
    // The test for the word is case-sensitive, so the lower-case file name "secret.txt" cannot set
    // it off.
    EXPECT_FALSE(doc.SaveToBytes().contains("SECRET"));

    // Here the address is that of the DTD itself, which must not be fetched either; the undeclared
    // entity simply stays as text.
    WriteFileBytes(Path("ext.xml"), ("<!DOCTYPE r SYSTEM \"" + secretUrl + "\"><r>&e;</r>").toUtf8());
    TXMLBase external;
    external.LoadFromFile(Path("ext.xml"));
    EXPECT_EQ(TXMLBase::GetNodeText(external.DocumentElement()), "&e;");
}

TEST_F(XMLDocument, HeldFileIsLockedAgainstASecondDocument)
{
    WriteFileBytes(Path(), "<r/>");
    TXMLBase first;
    TXMLBase second;
    first.SetFileNameIfClosed(Path());
    second.SetFileNameIfClosed(Path());
    // From here first holds the lock. Both documents have the same name, so what stops second is
    // the lock alone and not the name.
    first.Load();
    EXPECT_TRUE(first.IsFileOpen());
    // Changing the name under a held file would separate the name from the lock, so the call has
    // no effect until the file is closed.
    first.SetFileNameIfClosed(Path("other")); // ignored while held
    EXPECT_EQ(first.HeldFileName(), Path());

    EXPECT_THROW(second.Load(), EXMLBase);
    EXPECT_FALSE(second.IsFileOpen());
    EXPECT_THROW(second.OpenFile(), EXMLBase);
    EXPECT_THROW(second.Save(), EXMLBase);
    EXPECT_EQ(ReadFileBytes(Path()), "<r/>");

    // Saving moves the lock to the new file.
    TXMLBase::SetNodeText(first.DocumentElement(), "saved");
    first.Save();
    // If the lock had stayed with the previous file, second could now open the new one under the
    // same name, and two documents would each believe they owned it.
    EXPECT_THROW(second.Load(), EXMLBase);

    first.CloseFile();
    // The document that failed before is used again: its failed attempts must leave it able to
    // load once the lock is free.
    second.Load();
    EXPECT_EQ(TXMLBase::GetNodeText(second.DocumentElement()), "saved");
}

TEST_F(XMLDocument, KeepFileOpenOffReleasesAfterLoadAndSave)
{
    WriteFileBytes(Path(), "<r/>");
    TXMLBase doc;
    doc.SetFileNameIfClosed(Path());
    // Set before Load, so that the load itself releases the file at its end.
    doc.SetKeepFileOpen(false);
    doc.Load();
    EXPECT_FALSE(doc.IsFileOpen());
    doc.Save();
    EXPECT_FALSE(doc.IsFileOpen());
    TXMLBase other;
    other.SetFileNameIfClosed(Path());
    EXPECT_NO_THROW(other.Load());
    // The document is loaded and holds nothing, yet loading again needs the lock, which other has
    // by now. With the option off, another program may take the file between two calls.
    EXPECT_THROW(doc.Load(), EXMLBase);
}

TEST_F(XMLDocument, MissingFileFailsToLoad)
{
    TXMLBase doc;
    doc.SetFileNameIfClosed(Path("absent.xml"));
    try {
        doc.Load();
        ADD_FAILURE() << "no exception";
    } catch (const EXMLBase& e) {
        // Only the start of the message is compared, as the reason that follows it comes from the
        // system.
        EXPECT_TRUE(e.Message().startsWith("Cannot open file \"" + Path("absent.xml") + "\".")) << e.what();
    }
    // Trying to open a missing file must not create an empty one.
    EXPECT_FALSE(QFile::exists(Path("absent.xml")));
}

TEST_F(XMLDocument, SavesUtf16WithTwoBlankIndentInOrder)
{
    // Attributes and elements are deliberately out of alphabetical order, z before a and B before
    // A, to show that saving keeps the order of the document.
    WriteFileBytes(Path(), "<?xml version=\"1.0\"?><Vexcon z=\"1\" a=\"2\"><DB><B/><A>x &lt; y</A>"
                           "<val><![CDATA[c]]></val><!-- note --></DB></Vexcon>");
    TXMLBase doc;
    doc.SetFileNameIfClosed(Path());
    doc.Load();
    doc.SetEncoding("UTF-16");
    doc.Save();
    // Indentation may only go between elements. The text of A and the CDATA in val stay on one
    // line with their tags, since added white space there would become part of the value.
    const QString expected = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
                                            "<Vexcon z=\"1\" a=\"2\">\n"
                                            "  <DB>\n"
                                            "    <B />\n"
                                            "    <A>x &lt; y</A>\n"
                                            "    <val><![CDATA[c]]></val>\n"
                                            "    <!-- note -->\n"
                                            "  </DB>\n"
                                            "</Vexcon>\n");
    EXPECT_EQ(ReadFileBytes(Path()), Utf16LE(expected));
    EXPECT_FALSE(doc.Modified());

    // A shorter document leaves no bytes of the longer one behind.
    TXMLNode db = doc.DocumentElement().child("DB");
    TXMLBase::DeleteXMLNode(db);
    doc.Save();
    // With its only child gone the root is written as an empty element, a far shorter document
    // than the one just saved to the same name.
    EXPECT_EQ(ReadFileBytes(Path()), Utf16LE("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
                                             "<Vexcon z=\"1\" a=\"2\" />\n"));
    // And it reads back as it was written.
    doc.CloseFile();
    TXMLBase again;
    again.SetFileNameIfClosed(Path());
    again.Load();
    EXPECT_EQ(again.Encoding(), "UTF-16");
    // Holds because loading a held file turns indentation on, so the second document writes the
    // form it has just read.
    EXPECT_EQ(again.SaveToBytes(), ReadFileBytes(Path()));
}

TEST_F(XMLDocument, WhitespaceOnlyValuesSurviveARoundTrip)
{
    WriteFileBytes(Path(), "<r><Name> </Name><Note>  two  </Note></r>");
    TXMLBase doc;
    doc.SetFileNameIfClosed(Path());
    doc.Load();
    doc.Save();
    doc.CloseFile();
    TXMLBase again;
    again.SetFileNameIfClosed(Path());
    again.Load();
    // The blank is the only content of its element and must be kept, although blanks between
    // elements are dropped. The blanks around "two" may not be trimmed either.
    EXPECT_EQ(TXMLBase::GetNodeText(again.DocumentElement().child("Name")), " ");
    EXPECT_EQ(TXMLBase::GetNodeText(again.DocumentElement().child("Note")), "  two  ");
}

TEST_F(XMLDocument, SaveCreatesANewFileAndKeepsPermissions)
{
    TXMLBase doc;
    doc.SetDocumentElement("r");
    doc.SetFileNameIfClosed(Path());
    // There is no file of this name yet: Save creates it and then holds it, just as a load would.
    doc.Save();
    EXPECT_TRUE(doc.IsFileOpen());
    // With no encoding set the document is written as UTF-8, and a document built in memory is
    // indented without SetAutoIndent.
    EXPECT_EQ(ReadFileBytes(Path()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r />\n");
    doc.CloseFile();

    // 0640 differs from the usual modes of a new file, 0644, and of a temporary one, 0600. If a
    // save put a new file in place without copying the mode, it would show.
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0640), 0);
    doc.Save();
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &info), 0);
    // The mask drops the bits for the file type that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(Leftovers(), QStringList{"Config.Dat"});

    // An empty document never replaces a file.
    const QByteArray saved = ReadFileBytes(Path());
    doc.Clear();
    EXPECT_THROW(doc.Save(), EXMLBase);
    // Both ways of saving have to refuse, and before they touch the file: a configuration
    // overwritten with nothing could not be recovered.
    EXPECT_THROW(doc.SaveToFile(Path()), EXMLBase);
    EXPECT_EQ(ReadFileBytes(Path()), saved);
}

// A write that fails half-way (the disk is full, the folder read-only) leaves
// the previous file as it was, raises, and keeps the document held.
TEST_F(XMLDocument, FailedSaveLeavesThePreviousFileIntact)
{
    // The 200 units make about 3 KB, already more than the limit below, so a file cut off at the
    // limit would differ from the original.
    QByteArray original = "<?xml version=\"1.0\"?><r>";
    for (int i = 0; i < 200; ++i)
        original += "<unit n=\"" + QByteArray::number(i) + "\"/>";
    original += "</r>";
    WriteFileBytes(Path(), original);

    TXMLBase doc;
    doc.SetFileNameIfClosed(Path());
    doc.Load();
    for (int i = 0; i < 2000; ++i)
        TXMLBase::AddElement(doc.DocumentElement(), "more");
    // AddElement is static and sees only a node, so it cannot mark the document as changed; the
    // flag is set by hand to show that a failed save keeps it.
    doc.SetModified(true);

    {
        // The file-size limit makes every write beyond 1 KiB fail as a full disk does.
        tarvix::test::TScopedFileSizeLimit full(1024);
        ASSERT_TRUE(full.Active());
        try {
            doc.Save();
            ADD_FAILURE() << "no exception";
        } catch (const EXMLBase& e) {
            EXPECT_TRUE(e.Message().startsWith("Cannot create file \"" + Path() + "\".")) << e.what();
        }
    }

    EXPECT_EQ(ReadFileBytes(Path()), original);
    EXPECT_EQ(Leftovers(), QStringList{"Config.Dat"});
    // The changes are still unsaved, so the flag must stay set; clearing it would let the user
    // close the document and lose them.
    EXPECT_TRUE(doc.Modified());
    EXPECT_TRUE(doc.IsFileOpen());
    TXMLBase other;
    other.SetFileNameIfClosed(Path());
    // A failed save must not drop the lock on the old file, or another document could take it
    // while this one still means to write it.
    EXPECT_THROW(other.Load(), EXMLBase);

    // Once writing works again the same document saves.
    doc.Save();
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(TXMLBase::FindChildElements(doc.DocumentElement(), "more", true).size(), 2000u);
    EXPECT_GT(ReadFileBytes(Path()).size(), original.size());
}

TEST_F(XMLDocument, FailedSaveInAReadOnlyFolder)
{
    // Permission bits do not stop the superuser, so the save would succeed and the test would fail
    // for no fault of the code.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    const QString folder = Dir.filePath("ro");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/Config.Dat";
    WriteFileBytes(path, "<r>old</r>");
    TXMLBase doc;
    doc.SetFileNameIfClosed(path);
    doc.Load();
    TXMLBase::SetNodeText(doc.DocumentElement(), "new");
    // Mode 0555 takes away the right to create files in the folder, while Config.Dat itself stays
    // writable. The save is expected to fail all the same and not to fall back to overwriting the
    // file in place.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    // EXPECT_THROW lets the test go on after a failure, so the next line gives the folder its
    // permissions back in either case. Without them the temporary folder could not be emptied.
    EXPECT_THROW(doc.Save(), EXMLBase);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(ReadFileBytes(path), "<r>old</r>");
}

TEST_F(XMLDocument, StampsTheDateAttribute)
{
    TXMLBase doc;
    doc.WriteDate(QDateTime::currentDateTime()); // no root: nothing
    EXPECT_TRUE(doc.IsEmpty());
    TXMLNode root = doc.SetDocumentElement("r");
    // Upper case on purpose: the stamp must find the attribute whatever its case and replace its
    // value. The check at the end makes sure that no second one named "Date" was added beside it.
    root.append_attribute("DATE").set_value("old");
    const QDateTime moment(QDate(2024, 3, 5), QTime(13, 5, 7));
    doc.WriteDate(moment);
    EXPECT_EQ(QString::fromUtf8(root.attribute("DATE").value()), DateTimeToStoredText(moment));
    EXPECT_FALSE(root.attribute("Date"));
}

TEST_F(XMLDocument, SaveAsDialog)
{
    TXMLBase doc;
    doc.SetDocumentElement("r");
    doc.SetFileName(Path("current.xml"));
    WriteFileBytes(Path("taken.xml"), "<old/>");

    QString fileName;
    // An answer without a value stands for a file dialog that was cancelled. The call then returns
    // false and asks nothing more.
    TestPrompt().AnswerText(std::nullopt);
    EXPECT_FALSE(doc.SaveAsWithDialog(fileName, true));

    // An existing other file: the warning, answered with Cancel.
    TestPrompt().AnswerText(Path("taken.xml")).Answer(mrCancel);
    EXPECT_FALSE(doc.SaveAsWithDialog(fileName, true));
    EXPECT_EQ(TestPrompt().Records().back().Text,
              "The file '" + Path("taken.xml") + "' already exists !\r\n\r\nOver write it ?");
    EXPECT_EQ(TestPrompt().Records().back().Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(ReadFileBytes(Path("taken.xml")), "<old/>");

    TestPrompt().AnswerText(Path("taken.xml")).Answer(mrOk);
    EXPECT_TRUE(doc.SaveAsWithDialog(fileName, true));
    EXPECT_EQ(fileName, Path("taken.xml"));
    EXPECT_EQ(doc.FileName(), Path("taken.xml"));
    EXPECT_TRUE(ReadFileBytes(Path("taken.xml")).contains("<r"));
    // Saving under a chosen name gives the document that name but does not keep the file open,
    // unlike Save.
    EXPECT_FALSE(doc.IsFileOpen());

    // Saving again under the document's own name never warns.
    TestPrompt().Clear();
    TestPrompt().SetLenient(false);
    // No button is scripted this time, only the name. Since the file exists by now, a comparison
    // with the document's own name is what keeps the warning away.
    TestPrompt().AnswerText(Path("taken.xml"));
    EXPECT_TRUE(doc.SaveAsWithDialog(fileName, true));
    EXPECT_TRUE(TestPrompt().ScriptUsedUp());
}

TEST_F(XMLDocument, SelectFileDialog)
{
    WriteFileBytes(Path("exists.xml"), "<loaded/>");
    TXMLBase doc;
    doc.SetDocumentElement("r");
    bool newFile = false;

    QString fileName = Path("new.xml");
    // With the third argument false the name passed in is used as it is, and no dialog answer is
    // needed. The file does not exist, so newFile is set, the document is emptied and it takes the
    // new name.
    EXPECT_TRUE(doc.SelectFileWithDialog(fileName, true, false, newFile));
    EXPECT_TRUE(newFile);
    EXPECT_TRUE(doc.IsEmpty());
    EXPECT_EQ(doc.FileName(), Path("new.xml"));

    fileName.clear(); // the document's own name is proposed
    TestPrompt().AnswerText(Path("exists.xml")).Answer(mrCancel);
    // Cancel at the question counts as choosing no file at all, the same result as a cancelled
    // file dialog.
    EXPECT_FALSE(doc.SelectFileWithDialog(fileName, true, true, newFile));
    EXPECT_EQ(TestPrompt().Records().back().Text,
              "The file '" + Path("exists.xml") + "' already exists !\r\n\r\nUpdate configuration");

    TestPrompt().AnswerText(Path("exists.xml")).Answer(mrOk);
    EXPECT_TRUE(doc.SelectFileWithDialog(fileName, true, true, newFile));
    // The flag still holds true from the first call, so this also shows that an existing file
    // clears it.
    EXPECT_FALSE(newFile);
    EXPECT_EQ(fileName, Path("exists.xml"));
    EXPECT_STREQ(doc.DocumentElement().name(), "loaded");

    TestPrompt().AnswerText(std::nullopt);
    EXPECT_FALSE(doc.SelectFileWithDialog(fileName, true, true, newFile));
}

TEST_F(XMLDocument, OpenDialog)
{
    WriteFileBytes(Path("exists.xml"), "<loaded/>");
    TXMLBase doc;
    QString fileName;
    TestPrompt().AnswerText(std::nullopt);
    EXPECT_FALSE(doc.OpenWithDialog(fileName));

    // The scripted dialog returns a name that is not there. This raises an exception of its own
    // type, where cancelling merely returns false.
    TestPrompt().AnswerText(Path("gone.xml"));
    try {
        doc.OpenWithDialog(fileName);
        ADD_FAILURE() << "no exception";
    } catch (const EFileDoesNotExist& e) {
        EXPECT_EQ(e.Message(), "File '" + Path("gone.xml") + "' does not exist");
    }

    TestPrompt().AnswerText(Path("exists.xml"));
    EXPECT_TRUE(doc.OpenWithDialog(fileName));
    EXPECT_EQ(fileName, Path("exists.xml"));
    EXPECT_STREQ(doc.DocumentElement().name(), "loaded");
    // The dialog loads the document without holding the file, so others can open it afterwards.
    EXPECT_FALSE(doc.IsFileOpen());
}

} // namespace
