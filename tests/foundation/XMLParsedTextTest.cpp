// A UTF-16 project file is parsed from text without the white space between
// tags that the parser drops; the document is the one the full text makes.
#include "foundation/xml/XMLBase.h"

#include "QtPrinters.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

QByteArray Utf16(const QString& text, bool littleEndian)
{
    QStringEncoder encoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return (littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) + QByteArray(encoder.encode(text));
}

// Every node of the document, white space alone included.
std::string Printed(const TXMLBase& document)
{
    std::ostringstream out;
    document.XML().print(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// Little-endian UTF-16 of plain text takes the short way (the white space
// dropped before the parse); the same text big-endian takes the long way,
// which parses the whole text. Both make the same nodes and save the same
// bytes.
TEST(XMLParsedText, TheWhiteSpaceDroppedBeforeTheParseIsWhatTheParserDrops)
{
    const char* const documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r>\n  <a>\n    <v>1</v>\n    <w>  \n </w>\n  </a>\n</r>\n",
        "<r>x>  <b/>  y > <c/>\t</r>",
        "<r><a p='>  <' q=\"/>\">  <b/>  </a><c x=\"'\" y='\"'/>  </r>",
        "<r><!-- > -->  <b/><?p x > ?>  <c/><![CDATA[ > ]]>  </r>",
        "<r><!-- only -->  </r>",
        "<!DOCTYPE r [ <!ENTITY e \"v\"> ]>\n<r>\n  <a>  </a>\n</r>",
        "<r><a/>   </r>",
        "<r><a></a>\t\r\n</r>",
        "<r>text   <a/>  tail  </r>",
        "<r>   </r>",
        "\n<r/>\n  ",
        "<r>\r\n  <a>1</a>\r\n  <b> x </b>\r\n</r>",
        "<r>\n  <\xC3\xA9 n=\"\xC3\xBC > \">\xC3\xBC</\xC3\xA9>\n  <e>\n  </e>\n</r>",
        "<r><a b=\"1\"/>\n<c></c>\n<d> </d>\n</r>",
        // Runs, tags and quoted values longer than the sixteen bytes looked
        // at together, and ending next to the end of the text.
        "<r>\r\n                                      <a>1</a>\r\n                 <b>\r\n                "
        "                 </b>\r\n</r>",
        "<r><LongElementNameHere attribute=\"a value > with > signs\" other='and \" > more'>x</LongElementNameHere>"
        "                    <b q='                          >'/>                    </r>",
        "<r><a>text with a run                                      inside</a>  \t\n\r  <b/></r>           ",
    };
    for (const char* text : documents) {
        const QString source = QString::fromUtf8(text);
        TXMLBase shortWay;
        TXMLBase longWay;
        shortWay.LoadFromBytes(Utf16(source, true), QStringLiteral("le.xml"));
        longWay.LoadFromBytes(Utf16(source, false), QStringLiteral("be.xml"));
        EXPECT_EQ(Printed(shortWay), Printed(longWay)) << text;
        longWay.SetEncoding(QStringLiteral("UTF-16"));
        for (bool indented : {false, true}) {
            if (indented) {
                shortWay.SetAutoIndent();
                longWay.SetAutoIndent();
            }
            EXPECT_EQ(shortWay.SaveToBytes(), longWay.SaveToBytes()) << text << (indented ? " indented" : " raw");
        }
    }
}

} // namespace
