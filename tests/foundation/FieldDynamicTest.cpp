// Typed fields: limits and defaults, the configuration and database text
// forms, ID texts, validation and edits from views.
#include "foundation/objects/FieldDynamic.h"
#include "foundation/objects/ObjectBase.h"

#include "ObjectTestSupport.h"
#include "QtPrinters.h"
#include "common/TestSupport.h"
#include "foundation/text/TextConversions.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using tarvix::test::TCountingDocument;
using tarvix::test::TRecordingView;

// Serves the reads and writes whose outcome does not depend on the version. A new field's minimum
// configuration version is -1, so 256 lies above it and the field counts as part of the
// configuration.
const TConfigVersion AnyVersion{0, 256};

// One value node inside a document, filled with a text (or a CDATA section).
struct TValueNode
{
    // The node is made in the constructor body, when Document already exists. It is a plain handle
    // into that document's tree and owns nothing, so it can be used only as long as this object
    // lives.
    TValueNode() { Node = TXMLBase::AddElement(Document.DocumentElement(), QStringLiteral("val")); }
    TXMLNode Set(const QString& text)
    {
        TXMLBase::SetNodeText(Node, text);
        return Node;
    }
    // The CDATA section is put in front of the text, so the node holds both at once with different
    // contents. A test can then tell which of the two a read prefers. pugixml takes char text
    // here, hence the conversion to UTF-8.
    TXMLNode SetCData(const QString& cdata, const QString& text)
    {
        TXMLBase::SetNodeText(Node, text);
        Node.prepend_child(pugi::node_cdata).set_value(cdata.toUtf8().constData());
        return Node;
    }
    QString Text() const { return TXMLBase::GetNodeText(Node); }
    bool HasCData() const { return bool(TXMLBase::GetFirstCDataChild(Node)); }
    TCountingDocument Document;
    TXMLNode Node;
};

QString Utf16(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The caption answers with the field name until one is set. A minimum configuration version of -1
// admits version 0 as well, and without any call the field takes part in change tracking,
// configuration and database.
TEST(FieldDynamic, ConstructionDefaults)
{
    TFieldInteger field(nullptr, QStringLiteral("Port"));
    EXPECT_EQ(field.GetFieldName(), QStringLiteral("Port"));
    EXPECT_EQ(field.GetCaption(), QStringLiteral("Port"));
    field.SetCaption(QStringLiteral("Port number"));
    EXPECT_EQ(field.GetCaption(), QStringLiteral("Port number"));
    EXPECT_EQ(field.GetMinConfigVersion(), -1);
    EXPECT_TRUE(field.GetTrackChanges());
    EXPECT_TRUE(field.GetInConfig());
    EXPECT_TRUE(field.GetInDatabase());
    EXPECT_TRUE(field.GetValueInValChild());
    EXPECT_EQ(field.GetValueTagDescription().Element, QStringLiteral("val"));
    EXPECT_EQ(field.GetXMLTagName(), QStringLiteral("val"));
    EXPECT_FALSE(field.HasIDText());
    EXPECT_EQ(field.UnitText(), QString());
    field.SetUnitText(QStringLiteral("ms"));
    EXPECT_EQ(field.UnitText(), QStringLiteral("ms"));

    EXPECT_EQ(TFieldIPAddress(nullptr, QStringLiteral("IP")).GetValue(), 0xC0A8017Bu);
    EXPECT_EQ(TFieldIPAddressMask(nullptr, QStringLiteral("Mask")).GetValue(), 0xFFFFFF00u);
    EXPECT_EQ(TFieldIPAddressID(nullptr, QStringLiteral("Gw")).GetValue(), 0xC0A8017Bu);
    EXPECT_EQ(TFieldIntegerHashID(nullptr, QStringLiteral("Unit")).GetValue(), -1);
}

// The result is text, not a number: white space in front is dropped, one minus sign is allowed,
// and digits are taken until something else follows. "007" therefore keeps its zeros. Without a
// digit after the optional sign the answer is "0", so "-" and "--1" both give "0" and a later
// conversion to a number has something to read.
TEST(FieldDynamic, NumericPrefix)
{
    const struct
    {
        const char* text;
        const char* prefix;
    } cases[] = {{"12ab", "12"}, {"  42abc", "42"}, {"-5", "-5"}, {" -12x", "-12"}, {"-", "0"},
                 {"--1", "0"},   {"", "0"},         {"abc", "0"}, {"007", "007"},   {" 9 ", "9"}};
    for (const auto& c : cases)
        EXPECT_EQ(TFieldDynamic::NumericPrefix(QString::fromUtf8(c.text)), QString::fromUtf8(c.prefix)) << c.text;
}

// The second number of the version decides. With a minimum of 257, {0, 256} is out while {0, 257}
// and {7, 258} are in, so the limit itself is included and the 7 makes no difference.
TEST(FieldDynamic, ConfigurationVersions)
{
    TFieldInteger field(nullptr, QStringLiteral("F"));
    EXPECT_TRUE(field.IsInConfigVersion({0, 0}));
    field.SetMinConfigVersion(257);
    EXPECT_FALSE(field.IsInConfigVersion({0, 256}));
    EXPECT_TRUE(field.IsInConfigVersion({0, 257}));
    EXPECT_TRUE(field.IsInConfigVersion({7, 258}));
    // The switch outranks the version: 258 would satisfy the minimum of 257, yet the field is no
    // longer in the configuration.
    field.SetInConfig(false);
    EXPECT_FALSE(field.IsInConfigVersion({0, 258}));
}

// The field was given no parent nodes, so index 0 is already out of range. The message carries the
// class, the method and, on a second line after a carriage return and line feed, the field name,
// which lets a log reader find the field concerned.
TEST(FieldDynamic, ParentPathErrorNamesTheField)
{
    TFieldString field(nullptr, QStringLiteral("Name"));
    try {
        field.GetXMLConfigParentNodeDescAtIndex(0);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TFieldString: GetXMLConfigParentNodeDescAtIndex index out of range\r\n"
                                              "Field Name = 'Name'"));
    }
}

// SetRange takes minimum, maximum and default in that order and leaves the current value alone.
// That is why the first reset still finds 0, changes it to 51 and answers true, while the second
// has nothing to change and answers false.
TEST(FieldInteger, RangeAndReset)
{
    TFieldInteger field(nullptr, QStringLiteral("Address"));
    EXPECT_EQ(field.GetValue(), 0);
    EXPECT_EQ(field.GetRange(), (TIntRange{0, 0, 0}));
    field.SetRange(1, 95, 51);
    EXPECT_TRUE(field.ResetToDefault());
    EXPECT_EQ(field.GetValue(), 51);
    EXPECT_FALSE(field.ResetToDefault());
    field.SetValue(500); // no range check on set
    EXPECT_EQ(field.GetValue(), 500);
}

// A configuration read takes the numeric prefix of the text and applies no range. "200" stays 200
// although the maximum is 95, and a text without a number becomes 0, neither the default 51 nor
// the value held before.
TEST(FieldInteger, ConfigurationRead)
{
    const struct
    {
        // The UTF-8 bytes are split into separate literals because a \x escape swallows each hex
        // digit that follows, and the 8 would become part of it. The cases show that a no-break
        // space counts as white space in front of the number but not between the minus sign and
        // the digits, where it ends the reading with 0.
        const char* text;
        // The smallest value is spelled -2147483647 - 1 in the table because 2147483648 does not
        // fit an int and the minus sign is applied only after the literal has been read.
        qint32 value;
    } cases[] = {{"  42abc", 42},
                 {"-3", -3},
                 {"-x", 0},
                 {"", 0},
                 {"200", 200},
                 {"12 34", 12},
                 {"x7", 0},
                 {"--5", 0},
                 {"\t\n 7 ", 7},
                 {"-0", 0},
                 {"123456789", 123456789},
                 {"1234567890", 1234567890},
                 {"-2147483648", -2147483647 - 1},
                 {"12\xc3\xa9", 12},
                 {"\xc2\xa0"
                  "8",
                  8},
                 {"-\xc2\xa0"
                  "8",
                  0},
                 {"\xc3\xa9"
                  "8",
                  0}};
    for (const auto& c : cases) {
        TValueNode node;
        TFieldInteger field(nullptr, QStringLiteral("F"));
        field.SetRange(1, 95, 51);
        // 9 appears in none of the expected results, so a read that left the old value in place
        // would be noticed.
        field.SetValue(9);
        field.ReadConfigValue(&node.Document, node.Set(QString::fromUtf8(c.text)), AnyVersion);
        EXPECT_EQ(field.GetValue(), c.value) << c.text;
    }
    TValueNode node;
    TFieldInteger field(nullptr, QStringLiteral("F"));
    // With both a CDATA section and plain text in the node, the CDATA section wins: 17 is read and
    // 18 ignored.
    field.ReadConfigValue(&node.Document, node.SetCData(QStringLiteral("17"), QStringLiteral("18")), AnyVersion);
    EXPECT_EQ(field.GetValue(), 17);
}

// The order of the steps decides the text. A value below the minimum is replaced by the default
// and written at once, without the map. Otherwise WriteDefault may swap in the default, and the
// map is applied last: 10 with both switches becomes 51 and then 52, while 0 with both stays 51.
TEST(FieldInteger, ConfigurationWrite)
{
    const auto plusOne = [](TFieldDynamic*, qint32 value) { return value + 1; };
    const struct
    {
        qint32 value;
        bool mapped;
        bool writeDefault;
        const char* text;
    } cases[] = {
        {0, false, false, "51"},    // below the minimum: the default
        {200, false, false, "200"}, // above the maximum: unchanged
        {10, false, false, "10"},   //
        {10, true, false, "11"},    // mapped
        {0, true, false, "51"},     // below the minimum: the default unmapped
        {10, false, true, "51"},    // the default instead of the value
        {10, true, true, "52"},     // the mapped default
        {0, true, true, "51"},      // below the minimum wins over WriteDefault
    };
    for (const auto& c : cases) {
        TValueNode node;
        TFieldInteger field(nullptr, QStringLiteral("F"));
        field.SetRange(1, 95, 51);
        field.SetValue(c.value);
        if (c.mapped)
            field.SetOnMapValue(plusOne);
        field.SetWriteDefault(c.writeDefault);
        field.WriteValueToConfig(&node.Document, node.Node, AnyVersion);
        EXPECT_EQ(node.Text(), QString::fromUtf8(c.text)) << c.value << " mapped " << c.mapped;
    }

    TValueNode node;
    TFieldInteger field(nullptr, QStringLiteral("F"));
    // The hook changes the field while the write is under way. It has to run before the value is
    // picked up, otherwise the node would receive 0 instead of 33.
    field.SetOnBeforeWrite([&field](TFieldDynamic*) { field.SetValue(33); });
    // A null document ends the write before the hook runs, which the unchanged value 0 shows. The
    // node is valid here, so the document alone makes the difference.
    field.WriteValueToConfig(nullptr, node.Node, AnyVersion); // no document: nothing
    EXPECT_EQ(field.GetValue(), 0);
    field.WriteValueToConfig(&node.Document, node.Node, AnyVersion);
    EXPECT_EQ(node.Text(), QStringLiteral("33"));
}

// The database read is stricter than the configuration read: the whole text, apart from white
// space around it, must be an integer from 1 to 95, both included. Anything else gives the
// default, so "0", "96" and "abc" all become 51, where a configuration read would have given 0, 96
// and 0.
TEST(FieldInteger, DatabaseTexts)
{
    const struct
    {
        const char* text;
        qint32 value;
    } cases[] = {{"abc", 51}, {"300", 51}, {"0", 51}, {"", 51}, {" 12 ", 12}, {"1", 1}, {"95", 95}, {"96", 51}};
    for (const auto& c : cases) {
        TValueNode node;
        TFieldInteger field(nullptr, QStringLiteral("F"));
        field.SetRange(1, 95, 51);
        field.ReadDatabaseValue(&node.Document, node.Set(QString::fromUtf8(c.text)));
        EXPECT_EQ(field.GetValue(), c.value) << c.text;
    }
    TValueNode node;
    TFieldInteger field(nullptr, QStringLiteral("F"));
    // The field has its initial range of 0 to 0 here, so -7 lies below the minimum. The database
    // write stores it as it is, without the replacement by the default that a configuration write
    // makes.
    field.SetValue(-7);
    field.WriteDatabaseValue(&node.Document, node.Node);
    EXPECT_EQ(node.Text(), QStringLiteral("-7"));
}

// A stored -1, with white space around it of any kind, is no reference;
// any other text reads as an integer in range.
TEST(FieldIntegerHashID, DatabaseTexts)
{
    const struct
    {
        const char16_t* text;
        qint32 value;
    } cases[] = {{u"-1", -1},       {u" -1 ", -1},   {u"\t-1\r\n", -1}, {u"\u00A0-1\u2003", -1},
                 {u"-1\u00A0", -1}, {u"5", 5},       {u" 7 ", 7},       {u"-12", 3},
                 {u"- 1", 3},       {u"-1x", 3},     {u"1-1", 3},       {u"", 3},
                 {u"-", 3},         {u"\u00E9-1", 3}};
    for (const auto& c : cases) {
        TValueNode node;
        TFieldIntegerHashID field(nullptr, QStringLiteral("Unit"));
        // The three possible outcomes stay apart: -1 for no reference, the number read, or the
        // default 3. The value 9 set next would reveal a read that did nothing. "-12" is a proper
        // integer but lies below 0, so it falls back to 3 like the texts that are no number.
        field.SetRange(0, 127, 3);
        field.SetValue(9);
        field.ReadDatabaseValue(&node.Document, node.Set(QString::fromUtf16(c.text)));
        EXPECT_EQ(field.GetValue(), c.value) << QString::fromUtf16(c.text).toStdString();
    }
}

// Numbers too large for a byte are cut to their low eight bits: 300 is 256 + 44 and reads as 44,
// 258 is 256 + 2 and reads as 2. The configuration takes a numeric prefix, so "12x" is 12, while
// the database read insists on a number.
TEST(FieldByte, TextsKeepTheLowEightBits)
{
    TValueNode node;
    TFieldByte field(nullptr, QStringLiteral("B"));
    field.ReadConfigValue(&node.Document, node.Set(QStringLiteral("300")), AnyVersion);
    EXPECT_EQ(field.GetValue(), 44);
    field.ReadConfigValue(&node.Document, node.Set(QStringLiteral("12x")), AnyVersion);
    EXPECT_EQ(field.GetValue(), 12);
    field.ReadDatabaseValue(&node.Document, node.Set(QStringLiteral("258")));
    EXPECT_EQ(field.GetValue(), 2);
    // Unlike the integer field, which falls back to its default, the byte field throws on a stored
    // text that is no number, an empty one included. The conversion fails before the value is
    // touched, so the 2 read earlier remains.
    EXPECT_THROW(field.ReadDatabaseValue(&node.Document, node.Set(QStringLiteral("bad"))), EConvertError);
    EXPECT_THROW(field.ReadDatabaseValue(&node.Document, node.Set(QString())), EConvertError);
    EXPECT_EQ(field.GetValue(), 2);

    field.WriteValueToConfig(&node.Document, node.Node, AnyVersion);
    EXPECT_EQ(node.Text(), QStringLiteral("2"));
    field.SetRange(0, 255, 7);
    EXPECT_TRUE(field.ResetToDefault());
    EXPECT_EQ(field.GetValue(), 7);
    EXPECT_FALSE(field.ResetToDefault());
    field.WriteDatabaseValue(&node.Document, node.Node);
    EXPECT_EQ(node.Text(), QStringLiteral("7"));
}

// Both reads drop the white space around a word. A configuration read knows only the capital forms
// and the numbers, and an unknown word such as "true" leaves the field as it was. A database read
// accepts "true" and "t" too and turns unknown words into the default, so it does not depend on
// the earlier value.
TEST(FieldBoolean, ConfigurationWordsAreExactDatabaseWordsIgnoreCase)
{
    const struct
    {
        const char* text;
        std::optional<bool> config; // nullopt: the value is kept
        bool database;              // the default is false
    } cases[] = {
        {"TRUE", true, true}, {"T", true, true},  {"1", true, true},       {"-1", true, true},  {" T ", true, true},
        {"t", {}, true},      {"true", {}, true}, {"FALSE", false, false}, {"F", false, false}, {"0", false, false},
        {"f", {}, false},     {"yes", {}, false}, {"", {}, false},
    };
    // Both starting values are needed: from false alone, a word that is ignored could not be told
    // from one that reads as false.
    for (bool start : {false, true}) {
        for (const auto& c : cases) {
            TValueNode node;
            TFieldBoolean field(nullptr, QStringLiteral("B"));
            field.SetValue(start);
            field.ReadConfigValue(&node.Document, node.Set(QString::fromUtf8(c.text)), AnyVersion);
            EXPECT_EQ(field.GetValue(), c.config.value_or(start)) << "config '" << c.text << "' from " << start;
            // The configuration read above may have changed the field, so the starting value is
            // put back before the same node is read the database way.
            field.SetValue(start);
            field.ReadDatabaseValue(&node.Document, node.Node);
            EXPECT_EQ(field.GetValue(), c.database) << "database '" << c.text << "'";
        }
    }
}

TEST(FieldBoolean, WritesOneOrZeroAndResetsWithoutMark)
{
    TValueNode node;
    TFieldBoolean field(nullptr, QStringLiteral("B"));
    // Binding gives the field a document to mark. Without it neither the missing mark after the
    // reset nor the mark after SetValue could be observed.
    field.BindDatabaseNode(&node.Document, node.Node);
    field.SetDefault(true);
    EXPECT_TRUE(field.ResetToDefault());
    EXPECT_FALSE(node.Document.Modified()); // a reset is no tracked change
    field.WriteValueToConfig(&node.Document, node.Node, AnyVersion);
    EXPECT_EQ(node.Text(), QStringLiteral("1"));
    // The same kind of change as the reset, from true to false this time, but made through the
    // setter, and so it counts as a modification of the document.
    field.SetValue(false);
    EXPECT_TRUE(node.Document.Modified());
    field.WriteDatabaseValue(&node.Document, node.Node);
    EXPECT_EQ(node.Text(), QStringLiteral("0"));
}

// In the German locale the decimal sign is a comma, while stored numbers use a point in both
// directions. Text conversions that followed the process locale would write "1234,5" or misread
// "1234.5", and files could not be exchanged between machines.
TEST(FieldDouble, StoredNumberTextWhateverTheLocale)
{
    tarvix::test::TScopedLocale german("de_DE.UTF-8");
    TValueNode node;
    TFieldDouble field(nullptr, QStringLiteral("D"));
    field.SetRange(0, 10, 2.5);
    field.ReadConfigValue(&node.Document, node.Set(QStringLiteral("1234.5")), AnyVersion);
    EXPECT_EQ(field.GetValue(), 1234.5); // the range is not applied
    field.WriteValueToConfig(&node.Document, node.Node, AnyVersion);
    EXPECT_EQ(node.Text(), QStringLiteral("1234.5"));
    // WriteDefault exchanges the value for the default only in the text written; the field itself
    // still holds 1234.5 at this point.
    field.SetWriteDefault(true);
    field.WriteValueToConfig(&node.Document, node.Node, AnyVersion);
    EXPECT_EQ(node.Text(), QStringLiteral("2.5"));

    field.ReadDatabaseValue(&node.Document, node.Set(QStringLiteral("-0.25")));
    EXPECT_EQ(field.GetValue(), -0.25);
    field.WriteDatabaseValue(&node.Document, node.Node);
    EXPECT_EQ(node.Text(), QStringLiteral("-0.25"));
    // Each bad text is tried both ways, the second read reusing the node filled for the first. A
    // double has no fallback to a default or to a numeric prefix: "1,5" is refused rather than
    // read as 1. A failed read leaves -0.25 in place.
    for (const char* bad : {"abc", "", "1,5"}) {
        EXPECT_THROW(field.ReadDatabaseValue(&node.Document, node.Set(QString::fromUtf8(bad))), EConvertError) << bad;
        EXPECT_THROW(field.ReadConfigValue(&node.Document, node.Node, AnyVersion), EConvertError) << bad;
    }
    EXPECT_EQ(field.GetValue(), -0.25);
    EXPECT_TRUE(field.ResetToDefault());
    EXPECT_EQ(field.GetValue(), 2.5);
}

// A string is read from the CDATA section when there is one, ahead of the plain text beside it.
// Writing uses plain text until UseCData is set, and the reader gets the same characters back
// either way, "<" included.
TEST(FieldString, ConfigurationTexts)
{
    TValueNode node;
    TFieldString field(nullptr, QStringLiteral("S"));
    field.ReadConfigValue(&node.Document, node.SetCData(QStringLiteral("from cdata"), QStringLiteral("text")),
                          AnyVersion);
    EXPECT_EQ(field.GetValue(), QStringLiteral("from cdata"));

    TValueNode plain;
    field.SetValue(QStringLiteral("a < b"));
    field.WriteValueToConfig(&plain.Document, plain.Node, AnyVersion);
    EXPECT_EQ(plain.Text(), QStringLiteral("a < b"));
    EXPECT_FALSE(plain.HasCData());

    // A fresh node is used, so the CDATA section found afterwards can only come from this write
    // and not from an earlier one.
    TValueNode cdata;
    field.SetUseCData(true);
    // The hook receives the field's text and supplies the text to be written in its place: "a < b"
    // goes into the node as "a < b!". It works together with UseCData, which only decides the form
    // of the node.
    field.SetOnConfigText([](TFieldDynamic*, const QString& text, QString& output) { output = text + "!"; });
    field.WriteValueToConfig(&cdata.Document, cdata.Node, AnyVersion);
    EXPECT_TRUE(cdata.HasCData());
    EXPECT_EQ(TXMLBase::GetCDataOrText(cdata.Node), QStringLiteral("a < b!"));

    TValueNode ansi;
    TFieldAnsiString ansiField(nullptr, QStringLiteral("A"));
    ansiField.SetValue(QStringLiteral("key"));
    ansiField.SetOnConfigText([](TFieldDynamic*, const QString&, QString& output) { output = "replaced"; });
    ansiField.WriteValueToConfig(&ansi.Document, ansi.Node, AnyVersion);
    EXPECT_EQ(ansi.Text(), QStringLiteral("key")); // ansi strings have no text hook
}

// A text field of either kind.
std::unique_ptr<TFieldStringBase> MakeStringField(bool ansi)
{
    // Both kinds come back through their common base class, so one table of cases can drive
    // either, and the flag picks which text coding is exercised.
    if (ansi)
        return std::make_unique<TFieldAnsiString>(nullptr, QStringLiteral("S"));
    return std::make_unique<TFieldString>(nullptr, QStringLiteral("S"));
}

// Hex coding works on the units of each kind. A string writes four digits for a UTF-16 unit, so
// U+00E9 and "a" become 00E9 0061; an ANSI string writes two digits for a byte, so AB 01 7A stands
// for three characters, among them one that XML text could not hold.
TEST(FieldString, DatabaseTexts)
{
    const struct
    {
        bool ansi;
        bool hex;
        bool expand;
        QString value;
        QString stored;
    } writes[] = {
        {false, false, false, QStringLiteral("Pump 1"), QStringLiteral("Pump 1")},
        {false, true, false, Utf16(u"\u00e9a"), QStringLiteral("00E90061")},
        {true, true, false, QString::fromLatin1("\xAB\x01z"), QStringLiteral("AB017A")},
    };
    for (const auto& c : writes) {
        TValueNode node;
        const std::unique_ptr<TFieldStringBase> field = MakeStringField(c.ansi);
        field->SetHexEncoded(c.hex);
        field->SetValue(c.value);
        field->WriteDatabaseValue(&node.Document, node.Node);
        EXPECT_EQ(node.Text(), c.stored);
        // The field is emptied first, so the comparison after the read proves that the value came
        // back from the node.
        field->SetValue(QString());
        field->ReadDatabaseValue(&node.Document, node.Node);
        EXPECT_EQ(field->GetValue(), c.value) << c.stored.toStdString();
    }

    // A text that is no complete hex form is taken as it stands: "00E" is short of four digits and
    // "ABC" has an odd count for two-digit bytes. Plain texts stored in a hex field therefore stay
    // readable. Line feeds are expanded after decoding: 000A0041 first gives a line feed and "A",
    // then "\r\nA".
    const struct
    {
        bool ansi;
        bool hex;
        bool expand;
        QString stored;
        QString value;
    } reads[] = {
        {false, true, false, QStringLiteral("00e9"), Utf16(u"\u00e9")},       // lower-case digits decode alike
        {false, true, false, QStringLiteral("Pump"), QStringLiteral("Pump")}, // no hex form: taken unchanged
        {false, true, false, QStringLiteral("00E"), QStringLiteral("00E")},
        {true, true, false, QStringLiteral("ABC"), QStringLiteral("ABC")},
        {true, true, false, QStringLiteral("zz"), QStringLiteral("zz")},
        {false, false, true, QStringLiteral("a\nb"), QStringLiteral("a\r\nb")},
        {false, true, true, QStringLiteral("000A0041"), QStringLiteral("\r\nA")},
        {false, false, false, QStringLiteral("a\nb"), QStringLiteral("a\nb")},
    };
    for (const auto& c : reads) {
        TValueNode node;
        const std::unique_ptr<TFieldStringBase> field = MakeStringField(c.ansi);
        field->SetHexEncoded(c.hex);
        field->SetExpandLineFeedsOnRead(c.expand);
        field->ReadDatabaseValue(&node.Document, node.Set(c.stored));
        EXPECT_EQ(field->GetValue(), c.value) << c.stored.toStdString();
    }
}

// Both limits are inclusive: 1 and 50 pass, 0 and 51 fail. The message starts with the caption and
// not the field name, because it is meant to be shown in a view.
TEST(FieldString, LengthLimits)
{
    TFieldString field(nullptr, QStringLiteral("Name"));
    field.SetCaption(QStringLiteral("Unit Name"));
    field.SetLengthLimits(1, 50);
    const struct
    {
        int length;
        const char* message; // nullptr: accepted
    } cases[] = {
        {0, "Unit Name: Minimum length is 1"}, {1, nullptr}, {50, nullptr}, {51, "Unit Name: Maximum length is 50"}};
    for (const auto& c : cases) {
        // Validate takes its text by reference, since a validation hook may rewrite it, so a named
        // variable is needed and a temporary would not do.
        QString text(c.length, u'x');
        if (!c.message) {
            EXPECT_NO_THROW(field.Validate(text)) << c.length;
            continue;
        }
        try {
            field.Validate(text);
            ADD_FAILURE() << "accepted " << c.length;
        } catch (const EField& e) { // views catch the field base class
            EXPECT_NE(dynamic_cast<const EStringFieldLength*>(&e), nullptr);
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }

    QString longText(500, u'x');
    // A maximum of 0 does not mean that just the empty text is allowed: with both limits at 0 no
    // length is checked, and 500 characters pass.
    field.SetLengthLimits(0, 0);
    EXPECT_NO_THROW(field.Validate(longText));
    field.SetLengthLimits(5, 2); // inconsistent limits check nothing
    EXPECT_NO_THROW(field.Validate(longText));

    field.SetLengthLimits(1, 50);
    int validated = 0;
    // Setting a hook replaces the built-in length check instead of adding to it. The limits 1 to
    // 50 are still set, yet 500 characters pass, so a hook that needs them has to test the length
    // itself.
    field.SetOnValidate([&validated](TFieldDynamic*, QString&) { ++validated; });
    EXPECT_NO_THROW(field.Validate(longText)); // the hook alone decides
    EXPECT_EQ(validated, 1);
}

TEST(FieldIPAddress, DottedTexts)
{
    TValueNode node;
    TFieldIPAddress field(nullptr, QStringLiteral("IP"));
    field.ReadConfigValue(&node.Document, node.Set(QStringLiteral("10.1.2.3")), AnyVersion);
    EXPECT_EQ(field.GetValue(), 0x0A010203u);
    field.ReadDatabaseValue(&node.Document, node.Set(QStringLiteral("255.255.255.254")));
    EXPECT_EQ(field.GetValue(), 0xFFFFFFFEu);
    field.WriteValueToConfig(&node.Document, node.Node, AnyVersion);
    EXPECT_EQ(node.Text(), QStringLiteral("255.255.255.254"));
    for (const char* bad : {"192.168.1.256", "1.2.3", "abc"}) {
        EXPECT_THROW(field.ReadDatabaseValue(&node.Document, node.Set(QString::fromUtf8(bad))), Exception) << bad;
        EXPECT_THROW(field.ReadConfigValue(&node.Document, node.Node, AnyVersion), Exception) << bad;
    }
    EXPECT_EQ(field.GetValue(), 0xFFFFFFFEu);
    EXPECT_TRUE(field.ResetToDefault());
    field.WriteDatabaseValue(&node.Document, node.Node);
    EXPECT_EQ(node.Text(), QStringLiteral("192.168.1.123"));
}

// Without an ID text the field writes its own address. Once it has one, the value is ignored and
// the lookup supplies the address at write time, so the text follows whatever the ID currently
// stands for. An ID without a lookup is an error and does not fall back to the field's own
// address.
TEST(FieldIPAddressID, WritesTheAddressOfItsID)
{
    TValueNode node;
    TFieldIPAddressID field(nullptr, QStringLiteral("Gateway"));
    field.SetValue(0x0A000001);
    field.WriteValueToConfig(&node.Document, node.Node, AnyVersion);
    EXPECT_EQ(node.Text(), QStringLiteral("10.0.0.1"));

    field.SetIDText(QStringLiteral("UNIT7"));
    try {
        field.WriteValueToConfig(&node.Document, node.Node, AnyVersion);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TFieldIPAddressID: OnIPAddressIDLookup not set"));
    }
    QString asked;
    field.SetOnIPAddressIDLookup([&asked](const QString& id) {
        asked = id;
        return 0xC0A80005u;
    });
    field.WriteValueToConfig(&node.Document, node.Node, AnyVersion);
    EXPECT_EQ(asked, QStringLiteral("UNIT7"));
    EXPECT_EQ(node.Text(), QStringLiteral("192.168.0.5"));

    EXPECT_TRUE(field.ResetToDefault());
    EXPECT_EQ(field.GetIDText(), QStringLiteral("UNIT7")); // kept
}

TEST(FieldIntegerID, ResetRestoresValueAndIDText)
{
    TValueNode node;
    TFieldIntegerID field(nullptr, QStringLiteral("Id"));
    field.SetRange(1, 10, 5);
    field.SetDefaultIDText(QStringLiteral("DEF"));
    field.SetOnMapValue([](TFieldDynamic*, qint32 value) { return value * 100; });
    // 0 lies below the minimum of 1. A TFieldInteger would write the default 5 here; this field
    // writes the 0 it holds.
    field.SetValue(0);
    field.WriteValueToConfig(&node.Document, node.Node, AnyVersion);
    EXPECT_EQ(node.Text(), QStringLiteral("0")); // no map, no range
    // Both halves are restored together, the number 5 and the ID text "DEF". The second call finds
    // both in place and answers false.
    EXPECT_TRUE(field.ResetToDefault());
    EXPECT_EQ(field.GetValue(), 5);
    EXPECT_EQ(field.GetIDText(), QStringLiteral("DEF"));
    EXPECT_FALSE(field.ResetToDefault());
}

// A text starting with "#" is a number, white space after the sign allowed, and reads back in its
// plain form: "# 5" becomes "#5". Any other text is kept as a name with the value -1, except "-1"
// and the empty text, which both mean no reference and read back empty.
TEST(FieldIntegerHashID, IDTextForms)
{
    const struct
    {
        const char* set;
        qint32 value;
        const char* get;
    } cases[] = {{"#12", 12, "#12"}, {"-1", -1, ""},  {"", -1, ""},        {"UNIT7", -1, "UNIT7"},
                 {"# 5", 5, "#5"},   {"#0", 0, "#0"}, {"NONE", -1, "NONE"}};
    for (const auto& c : cases) {
        TFieldIntegerHashID field(nullptr, QStringLiteral("Unit"));
        // A number that none of the cases expects, so each of them, the clearing ones included,
        // has to replace it.
        field.SetValue(3);
        field.SetIDText(QString::fromUtf8(c.set));
        EXPECT_EQ(field.GetValue(), c.value) << c.set;
        EXPECT_EQ(field.GetIDText(), QString::fromUtf8(c.get)) << c.set;
    }

    TFieldIntegerHashID field(nullptr, QStringLiteral("Unit"));
    // The lowest number decides from where a value counts as a number at all. With 1, the value 0
    // has no ID text, while 1 gives "#1".
    field.SetLowestNumber(1);
    field.SetValue(0);
    EXPECT_EQ(field.GetIDText(), QString());
    field.SetValue(1);
    EXPECT_EQ(field.GetIDText(), QStringLiteral("#1"));
    // Every number of the value's range, below zero too when allowed.
    field.SetLowestNumber(std::numeric_limits<qint32>::min());
    // Includes both ends of the range, where hand-made digit conversion tends to break: the
    // magnitude of -2147483648 does not fit a positive qint32.
    for (const qint32 value : {-3, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), 1000000}) {
        field.SetValue(value);
        EXPECT_EQ(field.GetIDText(), QStringLiteral("#") + QString::number(value));
    }
}

TEST(FieldIntegerHashID, ABadNumberMarksButChangesNothing)
{
    TValueNode node;
    TFieldIntegerHashID field(nullptr, QStringLiteral("Unit"));
    field.BindDatabaseNode(&node.Document, node.Node);
    field.SetIDText(QStringLiteral("UNIT7"));
    // Setting "UNIT7" has marked the document already. Clearing the mark here makes sure that the
    // one found at the end comes from the failing call, which marks first and converts afterwards.
    node.Document.SetModified(false);
    EXPECT_THROW(field.SetIDText(QStringLiteral("#abc")), EConvertError);
    EXPECT_EQ(field.GetIDText(), QStringLiteral("UNIT7"));
    EXPECT_EQ(field.GetValue(), -1);
    EXPECT_TRUE(node.Document.Modified());
}

TEST(FieldIntegerHashID, ANumberSetAsTheHashTextOfItWouldBe)
{
    // From an ID, a number, nothing: the value, the ID, the modification
    // mark and the log's undo as SetIDText of "#" and the number leaves them.
    const auto state = [](const TFieldIntegerHashID& field, const TXMLBase& document) {
        return QStringList{QString::number(field.GetValue()), field.GetIDText(),
                           document.Modified() ? QStringLiteral("modified") : QString()};
    };
    // The starting points cover a name, another number, no reference, and "#12", which together
    // with the number 12 is the case where nothing changes.
    for (const char* before : {"UNIT7", "#5", "", "#12"}) {
        for (const qint32 number : {12, -1, 0, std::numeric_limits<qint32>::min()}) {
            SCOPED_TRACE(std::string(before) + " " + std::to_string(number));
            // Indexed by the flag of the loop below: slot 0 holds the outcome of SetIDText, slot 1
            // that of SetIDNumber.
            QStringList results[2];
            QStringList undone[2];
            for (const bool byNumber : {false, true}) {
                TValueNode node;
                TFieldIntegerHashID field(nullptr, QStringLiteral("Unit"));
                // Lets far negative numbers appear in the ID text, so -2147483648 is compared as
                // "#-2147483648" and not merely as an empty text.
                field.SetLowestNumber(std::numeric_limits<qint32>::min());
                field.BindDatabaseNode(&node.Document, node.Node);
                field.SetIDText(QString::fromUtf8(before));
                node.Document.SetModified(false);
                // Created after the starting state is set and the mark cleared, so the log holds
                // just the one change under comparison and Undo goes back to the starting text.
                TFieldValueLog log;
                if (byNumber)
                    field.SetIDNumber(number);
                else
                    field.SetIDText(QStringLiteral("#") + QString::number(number));
                results[byNumber] = state(field, node.Document);
                log.Undo();
                undone[byNumber] = state(field, node.Document);
            }
            EXPECT_EQ(results[1], results[0]);
            EXPECT_EQ(undone[1], undone[0]);
        }
    }
}

// The map applies to a real number, 12 + 1000 = 1012, and WriteDefault makes no difference.
// Without a reference the node gets 0, the default given to SetRange, and the map is left out;
// mapping -1 would have given 999.
TEST(FieldIntegerHashID, ConfigurationWriteAndReset)
{
    TValueNode node;
    TFieldIntegerHashID field(nullptr, QStringLiteral("Unit"));
    field.SetRange(1, 127, 0);
    field.SetOnMapValue([](TFieldDynamic*, qint32 value) { return value + 1000; });
    // Stands as a trap: the test fails if a write calls it. Code that relies on a before-write
    // hook cannot use this kind of field.
    field.SetOnBeforeWrite([](TFieldDynamic*) { ADD_FAILURE() << "hash IDs have no before-write hook"; });
    field.SetWriteDefault(true);
    field.SetIDText(QStringLiteral("#12"));
    field.WriteValueToConfig(&node.Document, node.Node, AnyVersion);
    EXPECT_EQ(node.Text(), QStringLiteral("1012"));
    field.SetIDText(QStringLiteral("-1"));
    field.WriteValueToConfig(&node.Document, node.Node, AnyVersion);
    EXPECT_EQ(node.Text(), QStringLiteral("0"));

    // The reset follows the default ID text, not the default of the range. With none set the field
    // returns to -1, no reference, and not to 0. With "#4" as default it ends at 4.
    field.SetIDText(QStringLiteral("#12"));
    EXPECT_TRUE(field.ResetToDefault());
    EXPECT_EQ(field.GetValue(), -1);
    EXPECT_FALSE(field.ResetToDefault());
    field.SetDefaultIDText(QStringLiteral("#4"));
    EXPECT_TRUE(field.ResetToDefault());
    EXPECT_EQ(field.GetValue(), 4);
}

// The comparison is between texts, not numbers. "#012" differs from "#12" although both mean 12,
// and "unit7" differs from "UNIT7". "-1" counts as different from a field without a reference,
// whose own ID text is empty.
TEST(FieldIntegerHashID, ResetAnswersWhetherTheIDTextDifferedFromTheDefault)
{
    // A reset changes the field exactly when its ID text, as GetIDText gives
    // it, is not the default ID text.
    const struct
    {
        const char* id; // nullptr: the value alone
        qint32 value;
        qint32 lowest;
        const char* defaultText;
        bool changes;
    } cases[] = {
        {nullptr, 0, 0, "#0", false},
        {nullptr, 12, 0, "#12", false},
        {nullptr, 12, 0, "#1", true},
        {nullptr, 12, 0, "#120", true},
        {nullptr, 12, 0, "#012", true},
        {nullptr, 12, 0, "12", true},
        {nullptr, 12, 0, "", true},
        {nullptr, -1, 0, "", false},
        {nullptr, -1, 0, "-1", true},
        {nullptr, -1, 0, "#-1", true},
        {nullptr, -5, -10, "#-5", false},
        {nullptr, 0, 1, "", false},
        {nullptr, 0, 1, "#0", true},
        {nullptr, 2147483647, 0, "#2147483647", false},
        {nullptr, -2147483647 - 1, -2147483647 - 1, "#-2147483648", false},
        {"UNIT7", -1, 0, "UNIT7", false},
        {"UNIT7", -1, 0, "unit7", true},
        {"UNIT7", -1, 0, "", true},
        {"#7", 7, 0, "#7", false},
        {nullptr, 7, 0, "# 7", true},
    };
    for (const auto& c : cases) {
        TFieldIntegerHashID field(nullptr, QStringLiteral("Unit"));
        field.SetLowestNumber(c.lowest);
        if (c.id)
            field.SetIDText(QString::fromUtf8(c.id));
        else
            field.SetValue(c.value);
        const QString defaultText = QString::fromUtf8(c.defaultText);
        // Checks the table against GetIDText before the reset is judged, so a wrong row is
        // reported as such and not as a failing reset.
        ASSERT_EQ(field.GetIDText() != defaultText, c.changes) << c.defaultText;
        field.SetDefaultIDText(defaultText);
        EXPECT_EQ(field.ResetToDefault(), c.changes) << c.defaultText << " over " << c.value;
        // After a reset the field may still differ from its default text. "# 7" is taken as the
        // number 7 and reads back as "#7", so the next reset answers true again. For "#1" the
        // texts agree and the answer is false.
        const bool differs = field.GetIDText() != defaultText;
        EXPECT_EQ(field.ResetToDefault(), differs) << c.defaultText;
    }
}

TEST(FieldSetters, MarkTheBoundDocumentOnlyOnChange)
{
    TValueNode node;
    TFieldInteger integer(nullptr, QStringLiteral("I"));
    TFieldString text(nullptr, QStringLiteral("S"));
    TFieldIPAddress address(nullptr, QStringLiteral("A"));
    TFieldIntegerID id(nullptr, QStringLiteral("D"));
    integer.BindDatabaseNode(&node.Document, node.Node);
    text.BindDatabaseNode(&node.Document, node.Node);
    address.BindDatabaseNode(&node.Document, node.Node);
    id.BindDatabaseNode(&node.Document, node.Node);
    // Each entry sets what the field already holds after construction; for the address that is
    // 0xC0A8017B. Entry i belongs to the same field as entry i of the array of changes below.
    const std::function<void()> unchanged[] = {[&] { integer.SetValue(0); }, [&] { text.SetValue(QString()); },
                                               [&] { address.SetValue(0xC0A8017B); }, [&] { id.SetIDText(QString()); }};
    const std::function<void()> changed[] = {[&] { integer.SetValue(1); }, [&] { text.SetValue("x"); },
                                             [&] { address.SetValue(0xFFFFFFFF); },
                                             [&] { id.SetIDText(QStringLiteral("X")); }};
    for (std::size_t i = 0; i < std::size(changed); ++i) {
        // The four fields share one document, so the mark is cleared in each round. The setter
        // without effect has to come first, since the real change leaves the mark set.
        node.Document.SetModified(false);
        unchanged[i]();
        EXPECT_FALSE(node.Document.Modified()) << i;
        changed[i]();
        EXPECT_TRUE(node.Document.Modified()) << i;
    }
}

// ---- Edits from views ------------------------------------------------------------

// An owner bound to a document whose database save also writes the file, as
// the field-list way of storing fields does.
class TSavingOwner : public TObjectBase
{
public:
    explicit TSavingOwner(IObjectInterface* owner = nullptr) : TObjectBase(owner)
    {
        // The pointers are plain ones because the fields belong to the object that made them and
        // go with it. They must not be deleted here or used after the owner is gone.
        Name = NewField<TFieldString>(QStringLiteral("Name"));
        Port = NewField<TFieldInteger>(QStringLiteral("Port"));
        Key = NewField<TFieldAnsiString>(QStringLiteral("Key"));
    }
    // A shallow save writes the file itself as well. The edit tests expect one file save for each
    // edit, so the edit path must not add its own on top of this one.
    void SaveToDatabase(bool deep) override
    {
        ++DatabaseSaves;
        if (!deep)
            SaveDocumentFile(GetDocument());
    }
    TFieldString* Name;
    TFieldInteger* Port;
    TFieldAnsiString* Key;
    int DatabaseSaves = 0;
};

struct TEditFixture
{
    TEditFixture()
    {
        // Only the owner itself is bound to the document. An edit of one of its fields reaches the
        // file through the owner's SaveToDatabase.
        owner.BindDatabaseNode(&document, document.DocumentElement());
        // Both views watch the whole chain from the fields up to the top object. The test can then
        // count how far a message travels and check that the editing view is left out at every
        // step.
        for (TObjectBasic* object :
             std::initializer_list<TObjectBasic*>{&top, &owner, owner.Name, owner.Port, owner.Key}) {
            object->AddObserver(&editor);
            object->AddObserver(&other);
        }
    }
    // The document and the top object are declared ahead of the owner, which is handed a pointer
    // to the latter. Members are built in this order and destroyed in reverse, so both outlive the
    // owner.
    TCountingDocument document;
    TObjectBase top;
    TSavingOwner owner{&top};
    TRecordingView editor, other;
};

// The message climbs from the field to its owner and on to the top object, which makes three for a
// view watching them all. The sender stays the field at each level, so an observer of the top
// object can still see what was edited.
TEST(FieldEdit, StringEditSavesOnceAndNotifiesAllButTheEditorUpTheChain)
{
    TEditFixture f;
    f.owner.Name->SetFromEditor(&f.editor, QStringLiteral("Pump"));
    EXPECT_EQ(f.owner.Name->GetValue(), QStringLiteral("Pump"));
    EXPECT_EQ(f.owner.DatabaseSaves, 1);
    EXPECT_EQ(f.document.Saves, 1); // one edit writes the file once
    EXPECT_TRUE(f.editor.Messages.empty());
    ASSERT_EQ(f.other.CountOf(omValueChanged), 3); // the field, its owner and the owner's owner
    for (const TObjectMessage& message : f.other.Messages)
        EXPECT_EQ(message.Sender, f.owner.Name);
}

TEST(FieldEdit, IntegerEditCommitsLikeAString)
{
    TEditFixture f;
    f.owner.Port->SetValueFromEditor(&f.editor, 502);
    EXPECT_EQ(f.owner.Port->GetValue(), 502);
    EXPECT_EQ(f.document.Saves, 1);
    EXPECT_EQ(f.other.CountOf(omValueChanged), 3);
    EXPECT_TRUE(f.editor.Messages.empty());
}

// An ANSI string edit is saved like the others, but its message stays at the field: one instead of
// three. A view that watches only the owner does not hear of it.
TEST(FieldEdit, AnsiStringEditTellsOnlyItsOwnObservers)
{
    TEditFixture f;
    f.owner.Key->SetFromEditor(&f.editor, QStringLiteral("secret"));
    EXPECT_EQ(f.owner.Key->GetValue(), QStringLiteral("secret"));
    EXPECT_EQ(f.document.Saves, 1);
    ASSERT_EQ(f.other.Messages.size(), 1u);
    EXPECT_EQ(f.other.Messages[0].Sender, f.owner.Key);
    EXPECT_TRUE(f.editor.Messages.empty());

    // Without an owner this kind of field drops the edit altogether, while a TFieldString in the
    // same position stores it, as the test of refused edits shows.
    TFieldAnsiString orphan(nullptr, QStringLiteral("K"));
    orphan.SetFromEditor(&f.editor, QStringLiteral("dropped"));
    EXPECT_EQ(orphan.GetValue(), QString());
}

TEST(FieldEdit, RefusedOrTakenOverEditsNeitherSaveNorNotify)
{
    TEditFixture f;
    f.owner.Name->SetLengthLimits(1, 4);
    // Eight characters against a maximum of four: validation comes before anything is stored, so
    // the field stays empty and there is nothing to take back.
    EXPECT_THROW(f.owner.Name->SetFromEditor(&f.editor, QStringLiteral("too long")), EStringFieldLength);
    EXPECT_EQ(f.owner.Name->GetValue(), QString());

    QString taken;
    // With this hook set the field hands the text over and keeps its own value. "Tank" has four
    // characters and passes the limits, so the empty field afterwards is due to the hook and not
    // to a refusal.
    f.owner.Name->SetOnSetValue([&taken](TFieldDynamic*, const QString& text) { taken = text; });
    f.owner.Name->SetFromEditor(&f.editor, QStringLiteral("Tank"));
    EXPECT_EQ(taken, QStringLiteral("Tank"));
    EXPECT_EQ(f.owner.Name->GetValue(), QString());
    EXPECT_EQ(f.document.Saves, 0);
    EXPECT_TRUE(f.other.Messages.empty());

    TFieldString orphan(nullptr, QStringLiteral("S")); // no field-bearing owner: stored, nothing else
    orphan.SetFromEditor(&f.editor, QStringLiteral("x"));
    EXPECT_EQ(orphan.GetValue(), QStringLiteral("x"));
}

// The error reaches the editor; the field keeps the value the file holds and
// every view, the editing one too, is told to show it again.
TEST(FieldEdit, AFailingFileSaveReachesTheEditorAndTheStoredValueStays)
{
    TEditFixture f;
    const QString before = f.owner.Name->GetValue();
    // Makes the file save fail, the last stage of an edit, when the field has already taken the
    // new text. The old value therefore has to be put back, not merely left alone.
    f.document.FailSave = true;
    EXPECT_THROW(f.owner.Name->SetFromEditor(&f.editor, QStringLiteral("Pump")), Exception);
    EXPECT_EQ(f.owner.Name->GetValue(), before);
    // The editing view is normally skipped, but here it still shows "Pump", which was not stored,
    // and must be told to read the field again. The count is a lower bound because the taking back
    // may send more than one message.
    EXPECT_GE(f.editor.CountOf(omValueChanged), 1);
    EXPECT_GE(f.other.CountOf(omValueChanged), 1);
}

} // namespace

// ---- The value log -------------------------------------------------------------------

TEST(FieldValueLog, UndoPutsBackEveryKindOfValue)
{
    TFieldInteger integer(nullptr, QStringLiteral("I"));
    TFieldByte byte(nullptr, QStringLiteral("B"));
    TFieldBoolean boolean(nullptr, QStringLiteral("F"));
    TFieldDouble real(nullptr, QStringLiteral("D"));
    TFieldString text(nullptr, QStringLiteral("S"));
    TFieldAnsiString ansi(nullptr, QStringLiteral("A"));
    TFieldIPAddress address(nullptr, QStringLiteral("IP"));
    TFieldIntegerHashID reference(nullptr, QStringLiteral("R"));
    text.SetDefault(QStringLiteral("default"));
    real.SetRange(0, 10, 2.5);
    integer.SetValue(7);
    byte.SetValue(9);
    text.SetValue(QStringLiteral("before"));
    ansi.SetValue(QStringLiteral("key"));
    reference.SetIDText(QStringLiteral("#12"));
    // Reads the fields afresh at each call, so the same list can be taken before the changes,
    // after them and after Undo. The reference is compared by its ID text, which covers number and
    // name alike.
    const auto state = [&] {
        return QStringList{QString::number(integer.GetValue()),
                           QString::number(byte.GetValue()),
                           QString::number(boolean.GetValue()),
                           QString::number(real.GetValue()),
                           text.GetValue(),
                           ansi.GetValue(),
                           QString::number(address.GetValue()),
                           reference.GetIDText()};
    };
    const QStringList before = state();
    // From here on changes are kept. The starting values are set before it, so they are what Undo
    // returns to.
    TFieldValueLog log;
    // Setters, resets and ID texts, some fields changed twice.
    integer.SetValue(8);
    // The second change of the same field. Undo must end at 7, the value from before the first
    // change, and not at the 8 in between.
    integer.SetValue(-3);
    byte.SetValue(200);
    boolean.SetValue(true);
    // Resets change values as setters do and are kept by the log too, although a reset does not
    // mark the document as modified.
    real.ResetToDefault();
    text.ResetToDefault();
    text.SetValue(QStringLiteral("after"));
    ansi.SetValue(QStringLiteral("other"));
    address.SetValue(0x0A000001);
    // Moves the reference from a number to a name and then to another number. Undo has to restore
    // number and name together to arrive at "#12" again.
    reference.SetIDText(QStringLiteral("PumpUnit"));
    reference.SetIDText(QStringLiteral("#40"));
    ASSERT_NE(state(), before);
    log.Undo();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(log.KeptCount(), 0);
}

// An object whose writes are refused while `Refuse` is set, as a full disk
// refuses them.
class TRefusingOwner : public TObjectBase
{
public:
    TRefusingOwner()
    {
        Number = NewField<TFieldInteger>(QStringLiteral("Number"));
        Number->SetRange(0, 100, 0);
        Text = NewField<TFieldString>(QStringLiteral("Text"));
        Ansi = NewField<TFieldAnsiString>(QStringLiteral("Ansi"));
    }
    void SaveToDatabase(bool) override
    {
        // The record is made before the refusal, so a failed save shows up in the list as well.
        // Its form is number/text/bytes, as in "7/old/old".
        Saved.append(QString::number(Number->GetValue()) + u'/' + Text->GetValue() + u'/' + Ansi->GetValue());
        if (Refuse)
            throw Exception(QStringLiteral("No space left on device"));
    }

    TFieldInteger* Number;
    TFieldString* Text;
    TFieldAnsiString* Ansi;
    bool Refuse = false;
    QStringList Saved;
};

// An edit from a view that cannot be stored: the field keeps its value, the
// owner writes it back into its tree, and every view of the field, the
// editing one too, is told so it shows the value again.
TEST(FieldDynamic, AnEditTheOwnerCannotStoreLeavesTheValueAndEveryViewIsTold)
{
    TRefusingOwner owner;
    owner.Number->SetValue(7);
    owner.Text->SetValue(QStringLiteral("old"));
    owner.Ansi->SetValue(QStringLiteral("old"));
    const struct
    {
        const char* Name;
        TFieldDynamic* Field;
        std::function<void(IObjectInterface*)> Edit;
    } cases[] = {
        {"integer", owner.Number, [&](IObjectInterface* view) { owner.Number->SetValueFromEditor(view, 9); }},
        {"text", owner.Text, [&](IObjectInterface* view) { owner.Text->SetFromEditor(view, QStringLiteral("new")); }},
        {"bytes", owner.Ansi, [&](IObjectInterface* view) { owner.Ansi->SetFromEditor(view, QStringLiteral("new")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingView editing;
        TRecordingView other;
        // The views live for one round of the loop only, which is why both are removed from the
        // field at its end, before they are destroyed.
        c.Field->AddObserver(&editing);
        c.Field->AddObserver(&other);
        // Setting up and earlier rounds may have saved already; with the list emptied, the two
        // entries expected below belong to this edit alone.
        owner.Saved.clear();
        owner.Refuse = true;
        EXPECT_THROW(c.Edit(&editing), Exception);
        // The three fields are checked in each round, so a rollback that touched a neighbour of
        // the edited field would be caught too.
        EXPECT_EQ(owner.Number->GetValue(), 7);
        EXPECT_EQ(owner.Text->GetValue(), QStringLiteral("old"));
        EXPECT_EQ(owner.Ansi->GetValue(), QStringLiteral("old"));
        // The refused value was written into the tree, then the old one.
        ASSERT_EQ(owner.Saved.size(), 2);
        // Refuse is still set while the old value is written back, so that second save throws as
        // well. The field must nevertheless keep its old value, and the caller still gets an
        // exception.
        EXPECT_EQ(owner.Saved.last(), QStringLiteral("7/old/old"));
        EXPECT_GE(editing.CountOf(omValueChanged), 1);
        EXPECT_GE(other.CountOf(omValueChanged), 1);

        // Stored: taken, and the editing view is not told of its own edit.
        editing.Messages.clear();
        owner.Refuse = false;
        c.Edit(&editing);
        EXPECT_EQ(editing.CountOf(omValueChanged), 0);
        EXPECT_NE(owner.Saved.last(), QStringLiteral("7/old/old"));
        c.Field->RemoveObserver(&editing);
        c.Field->RemoveObserver(&other);
        // The next round expects "7/old/old" again, so the edit just accepted is taken back with
        // the plain setters.
        owner.Number->SetValue(7);
        owner.Text->SetValue(QStringLiteral("old"));
        owner.Ansi->SetValue(QStringLiteral("old"));
    }
}

TEST(FieldValueLog, PausedChangesNestedLogsAndFreedFields)
{
    TFieldInteger kept(nullptr, QStringLiteral("K"));
    TFieldInteger fresh(nullptr, QStringLiteral("F"));
    TFieldValueLog outer;
    {
        // While the pause lives, changes pass the log by. That is why the last check finds 5 in
        // this field after Undo and not its initial 0.
        TFieldValueLog::TPause pause;
        fresh.SetValue(5);
    }
    {
        // The innermost open log receives the change, and the outer one stays at 0 until this one
        // closes. A log closed without Undo hands its entries outwards, so the outer scope can
        // still take everything back.
        TFieldValueLog inner;
        kept.SetValue(1);
        EXPECT_EQ(inner.KeptCount(), 1);
        EXPECT_EQ(outer.KeptCount(), 0);
    }
    // Closed without Undo: the outer log holds the change now.
    EXPECT_EQ(outer.KeptCount(), 1);
    auto gone = std::make_unique<TFieldString>(nullptr, QStringLiteral("G"));
    gone->SetValue(QStringLiteral("x"));
    // The field is destroyed while the outer log may still hold its change. Undo afterwards must
    // not reach into the freed field.
    gone.reset();
    // The outer log took over the value 0 from the inner one. This later change from 1 to 2 must
    // not replace it, so Undo ends at 0.
    kept.SetValue(2);
    outer.Undo();
    EXPECT_EQ(kept.GetValue(), 0);
    EXPECT_EQ(fresh.GetValue(), 5);
}

TEST(FieldSettings, SharedUntilAFieldChangesOneAndIDTextsStayOwn)
{
    auto model = std::make_unique<TFieldIntegerHashID>(nullptr, QStringLiteral("M"));
    model->SetIDElementName(QStringLiteral("R_ID"));
    model->SetOnMapValue([](TFieldDynamic*, qint32 value) { return value + 100; });
    model->SetIDText(QStringLiteral("ModelOwn"));
    // Taken as a holder of its own: the model is destroyed next, and the element name and the map
    // hook must remain usable through this handle.
    const TFieldDynamic::TSettings settings = model->GetSettings();
    model.reset();
    TFieldIntegerHashID first(nullptr, QStringLiteral("A"));
    TFieldIntegerHashID second(nullptr, QStringLiteral("B"));
    first.UseSettings(settings);
    // This field has an ID text before it takes the settings over, the first one has none. Taking
    // them over must not wipe the text, nor bring in the model's.
    second.SetIDText(QStringLiteral("Kept"));
    second.UseSettings(settings);
    for (TFieldIntegerHashID* field : {&first, &second}) {
        EXPECT_EQ(field->GetIDElementName(), QStringLiteral("R_ID"));
        EXPECT_EQ(field->MapValue(1), 101);
    }
    // The model's ID text is not shared; each field keeps its own.
    EXPECT_FALSE(first.HasIDText());
    EXPECT_EQ(second.GetIDText(), QStringLiteral("Kept"));
    first.SetIDText(QStringLiteral("Pump"));
    EXPECT_EQ(first.GetIDText(), QStringLiteral("Pump"));
    EXPECT_EQ(second.GetIDText(), QStringLiteral("Kept"));
    // A setting changed on one field leaves the others as they were.
    second.SetIDElementName(QStringLiteral("Other"));
    // Changing a shared setting gives this field its own copy first. Afterwards 2 maps to -2 here
    // and still to 102 in the first field.
    second.SetOnMapValue([](TFieldDynamic*, qint32 value) { return -value; });
    EXPECT_EQ(first.GetIDElementName(), QStringLiteral("R_ID"));
    EXPECT_EQ(first.MapValue(2), 102);
    EXPECT_EQ(second.MapValue(2), -2);
    TFieldIntegerHashID third(nullptr, QStringLiteral("C"));
    // Settings can be passed on from a field that received them itself: 3 becomes 103 through the
    // model's hook, though the model is long gone.
    third.UseSettings(first.GetSettings());
    EXPECT_FALSE(third.HasIDText());
    EXPECT_EQ(third.MapValue(3), 103);
}

TEST(FieldSettings, EachSettingChangedOnOneFieldStaysItsOwn)
{
    // Each case changes one setting of the second of two fields that share
    // their settings (the second with its own ID text, which gives it its
    // own copy of the rest): the first keeps what it shared.
    struct TCase
    {
        const char* Name;
        // Changes one setting, and Changed tells whether a field shows that change. Changed has to
        // be true for the second field and false for the first, which proves that the copy was
        // made before the write.
        std::function<void(TFieldIntegerID&)> Change;
        std::function<bool(TFieldIntegerID&)> Changed;
    };
    const TCase cases[] = {
        {"unit text", [](TFieldIntegerID& f) { f.SetUnitText(QStringLiteral("Hz")); },
         [](TFieldIntegerID& f) { return f.GetUnitText() == QStringLiteral("Hz"); }},
        {"unit text emptied", [](TFieldIntegerID& f) { f.SetUnitText(QString()); },
         [](TFieldIntegerID& f) { return f.GetUnitText().isNull(); }},
        {"map hook", [](TFieldIntegerID& f) { f.SetOnMapValue([](TFieldDynamic*, qint32 v) { return -v; }); },
         [](TFieldIntegerID& f) { return f.MapValue(2) == -2; }},
        {"validate hook",
         [](TFieldIntegerID& f) { f.SetOnValidate([](TFieldDynamic*, QString& text) { text = QStringLiteral("v"); }); },
         [](TFieldIntegerID& f) {
             // Validate may rewrite its argument, so an own variable is passed in. The text starts
             // empty and turns into "v" only if the hook of this case is present.
             QString text;
             f.Validate(text);
             return text == QStringLiteral("v");
         }},
        {"caption", [](TFieldIntegerID& f) { f.SetCaption(QStringLiteral("Shown")); },
         [](TFieldIntegerID& f) { return f.GetCaption() == QStringLiteral("Shown"); }},
        {"ID element name", [](TFieldIntegerID& f) { f.SetIDElementName(QStringLiteral("Other")); },
         [](TFieldIntegerID& f) { return f.GetIDElementName() == QStringLiteral("Other"); }},
        {"default ID text", [](TFieldIntegerID& f) { f.SetDefaultIDText(QStringLiteral("#2")); },
         [](TFieldIntegerID& f) { return f.GetDefaultIDText() == QStringLiteral("#2"); }},
    };
    TFieldIntegerID model(nullptr, QStringLiteral("M"));
    model.SetUnitText(QStringLiteral("s"));
    model.SetCaption(QStringLiteral("Period"));
    model.SetIDElementName(QStringLiteral("M_ID"));
    model.SetOnMapValue([](TFieldDynamic*, qint32 value) { return value + 100; });
    model.SetDefaultIDText(QStringLiteral("#1"));
    const TFieldDynamic::TSettings settings = model.GetSettings();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFieldIntegerID first(nullptr, QStringLiteral("A"));
        TFieldIntegerID second(nullptr, QStringLiteral("B"));
        first.UseSettings(settings);
        // The ID text is set before the shared settings are taken over, so both have to live side
        // by side in this field: its own name and the model's unit text, map and caption.
        second.SetIDText(QStringLiteral("Own"));
        second.UseSettings(settings);
        for (TFieldIntegerID* field : {&first, &second}) {
            EXPECT_EQ(field->GetUnitText(), QStringLiteral("s"));
            EXPECT_EQ(field->MapValue(1), 101);
            EXPECT_EQ(field->GetCaption(), QStringLiteral("Period"));
        }
        c.Change(second);
        EXPECT_TRUE(c.Changed(second));
        EXPECT_FALSE(c.Changed(first));
        EXPECT_EQ(first.GetUnitText(), QStringLiteral("s"));
        EXPECT_EQ(first.MapValue(1), 101);
        EXPECT_EQ(first.GetCaption(), QStringLiteral("Period"));
        EXPECT_EQ(first.GetIDElementName(), QStringLiteral("M_ID"));
        EXPECT_EQ(first.GetDefaultIDText(), QStringLiteral("#1"));
        EXPECT_EQ(second.GetIDText(), QStringLiteral("Own"));
        // A reset gives each field the default ID text it has now.
        second.ResetToDefault();
        // Compared with the field's own default, because that differs between cases: "#2" where
        // the default ID text was the setting changed, "#1" inherited from the model elsewhere.
        EXPECT_EQ(second.GetIDText(), second.GetDefaultIDText());
        first.ResetToDefault();
        EXPECT_EQ(first.GetIDText(), QStringLiteral("#1"));
        // And the model the settings came from is untouched.
        EXPECT_EQ(model.GetUnitText(), QStringLiteral("s"));
        EXPECT_EQ(model.MapValue(1), 101);
    }
    // Setting the text a field shares already keeps it shared, and a field
    // without settings has no unit text.
    TFieldInteger plain(nullptr, QStringLiteral("P"));
    EXPECT_TRUE(plain.GetUnitText().isNull());
    plain.SetUnitText(QString());
    // Emptying a unit text that is already absent must not create settings, so fields without
    // special settings go on carrying none.
    EXPECT_FALSE(plain.GetSettings());
}

// Settings go with their last holder: a field's own with the field, shared
// ones with the last field or settings holding them, however many fields of
// objects freed together held them.
TEST(FieldSettings, AreFreedWithTheirLastHolder)
{
    // Serves as a probe: the hook captures a copy of this pointer, so each live copy of the hook
    // raises the use count by one. The count shows how many settings exist without looking into
    // them.
    const auto token = std::make_shared<int>(0);
    const TFieldInteger::TMapValueEvent hook = [token](TFieldDynamic*, qint32 value) { return value; };
    // Measured after the hook was made, because the hook holds a reference itself. The later
    // counts are judged relative to this one.
    const long alone = token.use_count();
    {
        TObjectBase object;
        object.NewField<TFieldInteger>(QStringLiteral("Own"))->SetOnMapValue(hook);
        EXPECT_EQ(token.use_count(), alone + 1);
    }
    EXPECT_EQ(token.use_count(), alone);
    // Both orders of release are tried: the fields first and the handle last, and the other way
    // round. In either order the count may drop only with the last holder.
    for (const bool settingsLast : {true, false}) {
        SCOPED_TRACE(settingsLast ? "settings last" : "fields last");
        // An optional allows the handle to be given up at a chosen moment with reset and not only
        // at the end of the scope.
        std::optional<TFieldDynamic::TSettings> settings;
        {
            TFieldInteger model(nullptr, QStringLiteral("Model"));
            model.SetOnMapValue(hook);
            // The model is destroyed when this block ends, which leaves the handle as the only
            // holder until the fields below take the settings over.
            settings = model.GetSettings();
        }
        std::vector<std::unique_ptr<TObjectBase>> objects;
        for (int i = 0; i < 50; ++i) {
            auto& object = objects.emplace_back(std::make_unique<TObjectBase>());
            for (int j = 0; j < 3; ++j)
                object->NewField<TFieldInteger>(QStringLiteral("F%1").arg(j))->UseSettings(*settings);
        }
        // 50 objects with 3 fields each make 150 holders, yet the hook exists once more than
        // before: the fields share one set of settings and do not copy it.
        EXPECT_EQ(token.use_count(), alone + 1);
        if (settingsLast) {
            objects.clear();
            EXPECT_EQ(token.use_count(), alone + 1);
            settings.reset();
        } else {
            settings.reset();
            EXPECT_EQ(token.use_count(), alone + 1);
            objects.clear();
        }
        EXPECT_EQ(token.use_count(), alone);
    }
}

TEST(SharedName, KeepsEachTextAsGivenAndOnce)
{
    // Texts from every kind of source: literals, texts made at run time,
    // texts over memory their owner changes or frees afterwards.
    char16_t buffer[] = u"Local1";
    // fromRawData does not copy: this string reads the buffer itself, so a later change of the
    // buffer changes the string as well. That imitates a caller who reuses or frees its memory.
    const QString overBuffer = QString::fromRawData(reinterpret_cast<const QChar*>(buffer), 6);
    const TSharedName fromBuffer(overBuffer);
    // Turns "Local1" into "Local2" in place. The name made one line earlier must have taken its
    // own copy by now.
    buffer[5] = u'2';
    // Same address and same length as before but another text. A lookup that recognised texts by
    // their address alone would hand back "Local1" here.
    const TSharedName sameAddressOtherText(overBuffer);
    struct TCase
    {
        const char* Name;
        TSharedName Shared;
        QString Expected;
    };
    const TCase cases[] = {
        {"none", TSharedName(), QString()},
        {"null", TSharedName(QString()), QString()},
        {"empty", TSharedName(QStringLiteral("")), QStringLiteral("")},
        {"literal", TSharedName(QStringLiteral("UpdatePeriod")), QStringLiteral("UpdatePeriod")},
        {"made", TSharedName(QStringLiteral("R") + QString::number(12)), QStringLiteral("R12")},
        {"over a buffer", fromBuffer, QStringLiteral("Local1")},
        {"same buffer, changed", sameAddressOtherText, QStringLiteral("Local2")},
        {"non-ASCII", TSharedName(QStringLiteral("Zähler")), QStringLiteral("Zähler")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Shared.Text(), c.Expected);
        // Checked separately because QString compares a null and an empty text as equal, while a
        // shared name keeps the two apart.
        EXPECT_EQ(c.Shared.Text().isNull(), c.Expected.isNull());
        // The same text from elsewhere is the same kept copy.
        const TSharedName again(c.Expected.isNull() ? QString() : QString(c.Expected.constData(), c.Expected.size()));
        // Compares addresses, not contents: equal texts from different memory must lead to one
        // kept copy.
        EXPECT_EQ(&again.Text(), &c.Shared.Text());
    }
    // Texts of every length over one buffer, one unit changed at the
    // start, the middle or the end: each reads back as it stood when given.
    char16_t letters[40];
    for (qsizetype length = 1; length <= 40; ++length) {
        // Takes the first, middle and last unit, for length 5 the positions 0, 2 and 4; for length
        // 1 they fall together. A comparison or hash that skips part of a text would miss one of
        // these changes.
        for (const qsizetype changed : {qsizetype(0), length / 2, length - 1}) {
            // The buffer is filled anew each time because the previous round left a "#" in it. The
            // letters run from a to z, so the "#" written later always makes a difference.
            for (qsizetype i = 0; i < length; ++i)
                letters[i] = char16_t(u'a' + i % 26);
            const QString over = QString::fromRawData(reinterpret_cast<const QChar*>(letters), length);
            // A real copy made before the buffer changes; the raw string above would follow the
            // change and could not serve as the expected text.
            const QString original(over.constData(), length);
            const TSharedName first(over);
            letters[changed] = u'#';
            // Given the same string object as the first name, over the same address, after one
            // unit has changed. It has to yield the new text while the first name keeps the old
            // one.
            const TSharedName second(over);
            EXPECT_EQ(first.Text(), original) << length;
            EXPECT_EQ(second.Text(), QString(over.constData(), length)) << length << " " << changed;
            EXPECT_NE(second.Text(), original);
        }
    }
    TSharedName assigned(QStringLiteral("A"));
    assigned.Assign(QStringLiteral("B"));
    EXPECT_EQ(assigned.Text(), QStringLiteral("B"));
    // Assigning a null text clears the name to null, not just to an empty text.
    assigned.Assign(QString());
    EXPECT_TRUE(assigned.Text().isNull());
    // Names given on other threads are the same kept copies.
    const QString* elsewhere = nullptr;
    // The join comes before the pointer is compared, so the other thread's write to it is
    // complete. The name it came from was a temporary, and the pointer is compared only, not read
    // through.
    std::thread([&] { elsewhere = &TSharedName(QStringLiteral("UpdatePeriod")).Text(); }).join();
    EXPECT_EQ(elsewhere, &TSharedName(QStringLiteral("UpdatePeriod")).Text());
}
