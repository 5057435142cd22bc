// Table rows written as text (TXMLBase::SetRowsAsText) against the same rows
// written as nodes: the saved bytes must be the same, raw and indented, in
// UTF-8 and UTF-16, for every field type and the texts that XML escapes.
#include "foundation/objects/ObjectListBase.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

constexpr TConfigVersion V257{0, 257};

// What one row holds.
struct TRowValues
{
    qint32 Integer = 0;
    quint8 Byte = 0;
    bool Boolean = false;
    double Double = 0;
    QString Text;
    QString CData;
    QString Ansi;
    quint32 Address = 0;
    // An ID resolved through the lookup (10.0.0.1) when not empty.
    QString AddressID;
    qint32 HashValue = 0;
};

// One row of every field type; a field the version does not carry, one not
// in the configuration, one that writes no value, and a cell tag of its own.
class TEveryField : public TObjectBase
{
public:
    explicit TEveryField(const TRowValues& values) : TObjectBase(nullptr)
    {
        auto* integer = Add<TFieldInteger>("Integer");
        integer->SetRange(-5, 1000, 7);
        integer->SetValue(values.Integer);
        Add<TFieldByte>("Byte")->SetValue(values.Byte);
        Add<TFieldBoolean>("Boolean")->SetValue(values.Boolean);
        Add<TFieldDouble>("Double")->SetValue(values.Double);
        Add<TFieldString>("Text")->SetValue(values.Text);
        auto* cdata = Add<TFieldString>("CData");
        cdata->SetUseCData(true);
        cdata->SetValue(values.CData);
        auto* ansi = Add<TFieldAnsiString>("Ansi");
        ansi->SetValue(values.Ansi);
        ansi->SetXMLTagDescription("cell");
        auto* address = Add<TFieldIPAddressID>("Address");
        address->SetValue(values.Address);
        address->SetIDText(values.AddressID);
        address->SetOnIPAddressIDLookup([](const QString&) { return quint32(0x0A000001); });
        auto* hash = Add<TFieldIntegerHashID>("Hash");
        hash->SetRange(0, 255, 3);
        hash->SetOnMapValue([](TFieldDynamic*, qint32 value) { return value * 2; });
        hash->SetValue(values.HashValue);
        Add<TFieldIntegerID>("IntegerID")->SetValue(values.Integer);
        Add<TFieldDynamic>("NoValue");
        Add<TFieldInteger>("Later")->SetMinConfigVersion(258);
        Add<TFieldInteger>("NotInConfig")->SetInConfig(false);
    }

private:
    template <class T> T* Add(const char* name)
    {
        T* field = NewField<T>(QString::fromLatin1(name));
        GetFieldList()->AddField(field);
        return field;
    }
};

// A row the version carries no field of: an empty element.
class TLaterOnly : public TObjectBase
{
public:
    TLaterOnly() : TObjectBase(nullptr)
    {
        TFieldInteger* later = NewField<TFieldInteger>(QStringLiteral("Later"));
        later->SetMinConfigVersion(300);
        GetFieldList()->AddField(later);
    }
};

const QByteArray Start = "<group name=\"Root\"><item name=\"Kept\"><val>1</val></item>"
                         "<group name=\"Inner\"><table name=\"Rows\"><tr><val>old</val></tr></table>"
                         "<table name=\"Mixed\">text before</table></group>"
                         // What a placeholder is written as, in a CDATA section and a comment.
                         "<item name=\"Lookalike\"><val><![CDATA[<?#rows 0 2 x?>]]></val></item>"
                         "<!--<?#rows 1 2 y?>--></group>";

// The document written with the rows, as nodes or as text.
QByteArray Written(const QList<TRowValues>& rows, bool asText, bool indent, const QString& encoding)
{
    TXMLBase document;
    document.LoadFromBytes(Start);
    document.SetRowsAsText(asText);
    const TXMLNode inner = TXMLBase::FindNamedChild(document.DocumentElement(), "group", "Inner", true, true);
    TXMLNode table = TXMLBase::FindNamedChild(inner, "table", "Rows", true, true);
    TXMLNode mixed = TXMLBase::FindNamedChild(inner, "table", "Mixed", true, true);
    while (TXMLNode child = table.first_child())
        table.remove_child(child);
    TXMLBase::SetTableAttributes(table, 12, 100);
    TXMLNode row;
    // Rows appended to one table remembered as such, also with a node
    // between them.
    std::optional<TXMLBase::TTableRows> mixedRows;
    mixedRows.emplace(&document, mixed);
    for (const TRowValues& values : rows) {
        TEveryField item(values);
        item.GetFieldList()->WriteRowToConfig(&document, table, true, V257, row);
        // Rows after a text, and a node between rows.
        item.GetFieldList()->WriteRowToConfig(&document, mixed, true, V257, row);
        TXMLBase::AddElement(mixed, "note");
    }
    mixedRows.reset();
    TLaterOnly empty;
    empty.GetFieldList()->WriteRowToConfig(&document, table, true, V257, row);
    // A table filled again: the rows before go, also from the table whose
    // rows are being appended.
    TXMLNode again = TXMLBase::AddNamedElement(inner, "table", -1, "Again");
    const TXMLBase::TTableRows againRows(&document, again);
    if (!rows.isEmpty()) {
        TEveryField item(rows.first());
        item.GetFieldList()->WriteRowToConfig(&document, again, true, V257, row);
        while (TXMLNode child = again.first_child())
            again.remove_child(child);
        item.GetFieldList()->WriteRowToConfig(&document, again, true, V257, row);
    }
    if (indent)
        document.SetAutoIndent();
    document.SetEncoding(encoding);
    const QByteArray bytes = document.SaveToBytes();
    // Saved twice, the same.
    EXPECT_EQ(document.SaveToBytes(), bytes);
    return bytes;
}

// Enough rows to fill several of a row text's blocks (64 KB each), and
// texts longer than one block, escaped along the way.
QList<TRowValues> LongRows()
{
    QString longText;
    for (int i = 0; i < 7000; ++i)
        longText += QStringLiteral("abcdefgh&<");
    QList<TRowValues> rows;
    for (int i = 0; i < 700; ++i)
        rows.append(
            {i, quint8(i), i % 2 == 0, i / 8.0, QStringLiteral("row %1").arg(i), "c", "a", quint32(i), {}, i % 100});
    rows[350].Text = longText;
    rows[351].CData = longText + QStringLiteral("]]>") + longText;
    return rows;
}

TEST(XMLRowText, RowsAsTextAreSavedAsTheSameRowsAsNodes)
{
    const QString nul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    const QList<std::pair<const char*, QList<TRowValues>>> cases = {
        {"plain", {{42, 7, true, 0.5, "Level", "Flow", "Tank", 0xC0A8017B, {}, 5}}},
        {"escaped", {{-1, 255, false, -3.25, "a<b>&c\"d'e", "x<y>&z\"", "<&>", 0, {}, 0}}},
        {"control characters",
         {{0, 0, false, 1e-7, QStringLiteral("x\x01y\x1Fz\tw\nv\rq"), QStringLiteral("c\x02"), "\x7F", 1, {}, 1}}},
        {"CDATA end", {{1, 1, true, 2, "]]>", "a]]>b]]]>c<?#rows 0 0 k?>", "]]", 2, {}, 2}}},
        {"empty texts", {{-6, 0, false, 0, "", "", "", 0, {}, -1}}},
        {"non-ASCII",
         {{1000,
           128,
           true,
           1e300,
           QStringLiteral("Größe 中 😀"),
           QStringLiteral("Ärger"),
           QStringLiteral("é"),
           3,
           {},
           3}}},
        {"NUL in a text", {{3, 3, false, 3, nul, nul, nul, 3, {}, 3}}},
        {"address by ID", {{5, 5, true, 5, "a", "b", "c", 0, "Unit 4", 200}}},
        {"many rows",
         {{1, 1, true, 1, "one", "1", "1", 1, {}, 1},
          {2, 2, false, 2, "two", "2", "2", 2, "Unit", 2},
          {3, 3, true, 3, "three", "3", "3", 3, {}, 3}}},
        {"no rows", {}},
        {"rows and texts past the text's blocks", LongRows()},
    };
    for (const auto& [name, rows] : cases)
        for (const bool indent : {false, true})
            for (const QString& encoding : {QStringLiteral("UTF-8"), QStringLiteral("UTF-16")}) {
                SCOPED_TRACE(std::string(name) + (indent ? ", indented, " : ", raw, ") + encoding.toStdString());
                const QByteArray asNodes = Written(rows, false, indent, encoding);
                EXPECT_EQ(Written(rows, true, indent, encoding).toStdString(), asNodes.toStdString());
                // The rows replaced the old one.
                EXPECT_FALSE(asNodes.contains("old"));
            }
}

// Nodes written by the binding after the rows still land after them, and a
// document read or cleared again forgets its row texts.
TEST(XMLRowText, RowsKeepTheirPlaceAmongNodesAndGoWithTheDocument)
{
    TXMLBase document;
    document.SetRowsAsText(true);
    const TXMLNode root = document.SetDocumentElement("table");
    TEveryField item({1, 1, true, 1, "first", "c", "a", 1, {}, 1});
    TXMLNode row;
    item.GetFieldList()->WriteRowToConfig(&document, root, true, V257, row);
    EXPECT_TRUE(IsNilNode(row));
    TXMLBase::AddElement(root, "after");
    const QByteArray saved = document.SaveToBytes();
    EXPECT_LT(saved.indexOf("first"), saved.indexOf("<after/>"));
    EXPECT_EQ(saved.count("<tr>"), 1);

    document.LoadFromBytes(saved);
    EXPECT_EQ(document.SaveToBytes(), saved);
    document.Clear();
    document.SetDocumentElement("table");
    EXPECT_FALSE(document.SaveToBytes().contains("<tr>"));

    // The same while the table's rows are being appended: the document
    // cleared under them starts afresh.
    const TXMLNode table = document.SetDocumentElement("table");
    const TXMLBase::TTableRows rows(&document, table);
    item.GetFieldList()->WriteRowToConfig(&document, table, true, V257, row);
    document.Clear();
    const TXMLNode fresh = document.SetDocumentElement("table");
    item.GetFieldList()->WriteRowToConfig(&document, fresh, true, V257, row);
    EXPECT_EQ(document.SaveToBytes().count("<tr>"), 1);
}

} // namespace
