// XML documents (Config.Dat, unit configuration files): whatever bytes a file
// holds, loading raises a clear error or succeeds, and a document that loads
// saves to bytes that load again, in the same encoding. From the second save
// on the bytes stay the same (the first may still drop whitespace-only text
// that a character reference wrote). Every text of a loaded document reads as
// the UTF-8 decoder reads it. A field list over the document element finds,
// reads and adds what fields that each walk the children on their own do.
// UTF-16 loads alike in either byte order, and a held file as its bytes.
#include "foundation/core/Exceptions.h"
#include "foundation/objects/ObjectListBase.h"
#include "foundation/xml/XMLBase.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

class TTextWriter : public pugi::xml_writer
{
public:
    void write(const void* data, size_t size) override { Text.append(static_cast<const char*>(data), size); }
    std::string Text;
};

void CheckTexts(TXMLNode node)
{
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata || TXMLBase::HasEmbeddedText(child))
            fuzz::Require(TXMLBase::TextOfValue(child.value()) == QString::fromUtf8(child.value()),
                          "a text reads otherwise than the UTF-8 decoder reads it");
        CheckTexts(child);
    }
}

// The elements of a document in document order.
void CollectElements(TXMLNode node, std::vector<TXMLNode>& elements)
{
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) {
            elements.push_back(child);
            CollectElements(child, elements);
        }
}

std::string Printed(const pugi::xml_document& document, unsigned int flags)
{
    TTextWriter printed;
    document.save(printed, "  ", flags | pugi::format_no_declaration, pugi::encoding_utf8);
    return printed.Text;
}

// The same bytes parsed as the program parses them (leading text embedded in
// its element) and with every text a child of its own: both save to the same
// bytes, raw and indented; every element reads the same texts and indexes
// its children alike; the same edits leave both saving the same bytes again.
void CheckEmbeddedTextAgainstTextChildren(const QByteArray& bytes)
{
    pugi::xml_document embedded;
    pugi::xml_document children;
    const unsigned int options = TXMLBase::ParseOptions;
    if (!embedded.load_buffer(bytes.constData(), size_t(bytes.size()), options) ||
        !children.load_buffer(bytes.constData(), size_t(bytes.size()), options & ~pugi::parse_embed_pcdata))
        return;
    const auto requireSameBytes = [&](const char* message) {
        fuzz::Require(Printed(embedded, pugi::format_raw) == Printed(children, pugi::format_raw), message);
        fuzz::Require(Printed(embedded, pugi::format_indent) == Printed(children, pugi::format_indent), message);
    };
    requireSameBytes("embedded text saves otherwise than a text child");
    std::vector<TXMLNode> a;
    std::vector<TXMLNode> b;
    CollectElements(embedded, a);
    CollectElements(children, b);
    fuzz::Require(a.size() == b.size(), "embedded text changes the elements");
    const auto valueOf = [](TXMLNode node) { return QString::fromUtf8(node.value()); };
    for (std::size_t i = 0; i < a.size(); ++i) {
        fuzz::Require(TXMLBase::GetNodeText(a[i]) == TXMLBase::GetNodeText(b[i]) &&
                          TXMLBase::GetCDataOrText(a[i]) == TXMLBase::GetCDataOrText(b[i]) &&
                          TXMLBase::IndexOfXMLNode(a[i]) == TXMLBase::IndexOfXMLNode(b[i]),
                      "embedded text reads otherwise than a text child");
        for (int index = 0; index < 3; ++index)
            fuzz::Require(valueOf(TXMLBase::GetTextChild(a[i], index)) == valueOf(TXMLBase::GetTextChild(b[i], index)),
                          "embedded text is found otherwise than a text child");
    }
    for (std::size_t i = 0; i < a.size(); ++i)
        for (TXMLNode element : {a[i], b[i]})
            switch (i % 6) {
            case 0:
                TXMLBase::SetNodeText(element, QStringLiteral("new"));
                break;
            case 1:
                TXMLBase::SetNodeText(element, QString());
                break;
            case 2:
                TXMLBase::RemoveTextChildren(element);
                break;
            case 3:
                TXMLBase::AddElement(element, QStringLiteral("first"), 0);
                break;
            case 4:
                TXMLBase::AddElement(element, QStringLiteral("second"), 1);
                break;
            default:
                TXMLBase::ReplaceNodeText(element, QStringLiteral("replaced"));
                TXMLBase::AddElement(element, QStringLiteral("last"));
                break;
            }
    requireSameBytes("embedded text changed saves otherwise than a text child changed");
}

// Fields of four kinds named after the children of an element (the later
// half in reverse, then two names no child has).
class TChildFields : public TObjectBase
{
public:
    explicit TChildFields(TXMLNode element)
    {
        std::vector<QString> names;
        for (TXMLNode child = element.first_child(); child && names.size() < 24; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                names.push_back(QString::fromUtf8(child.name()));
        std::reverse(names.begin() + std::ptrdiff_t(names.size() / 2), names.end());
        names.push_back(QStringLiteral("Missing"));
        names.push_back(names.front());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const QString fieldName = QStringLiteral("F%1").arg(i);
            TFieldDynamic* field = nullptr;
            switch (i % 4) {
            case 0:
                field = NewField<TFieldInteger>(fieldName);
                break;
            case 1:
                field = NewField<TFieldString>(fieldName);
                break;
            case 2:
                field = NewField<TFieldBoolean>(fieldName);
                break;
            default:
                field = NewField<TFieldIPAddress>(fieldName);
                break;
            }
            field->SetDatabaseElementName(names[i]);
            GetFieldList()->AddField(field);
        }
    }
    QString ValueText(int index) const
    {
        TFieldDynamic* field = GetFieldList()->GetField(index);
        if (const auto* integer = dynamic_cast<TFieldInteger*>(field))
            return QString::number(integer->GetValue());
        if (const auto* text = dynamic_cast<TFieldString*>(field))
            return text->GetValue();
        if (const auto* boolean = dynamic_cast<TFieldBoolean*>(field))
            return boolean->GetValue() ? QStringLiteral("1") : QStringLiteral("0");
        return QString::number(static_cast<TFieldIPAddress*>(field)->GetValue());
    }
};

void CheckFieldList(const QByteArray& bytes)
{
    TXMLBase byList;
    TXMLBase alone;
    byList.LoadFromBytes(bytes, QStringLiteral("list.xml"));
    alone.LoadFromBytes(bytes, QStringLiteral("alone.xml"));
    const TXMLNode listElement = byList.DocumentElement();
    const TXMLNode aloneElement = alone.DocumentElement();
    if (!listElement || !aloneElement)
        return;
    TChildFields listFields(listElement);
    TChildFields aloneFields(aloneElement);
    TXMLNode found;
    listFields.GetFieldList()->LoadFromDatabaseNode(&byList, listElement, true, found);
    for (int i = 0; i < aloneFields.GetFieldList()->GetCount(); ++i) {
        TFieldDynamic* field = aloneFields.GetFieldList()->GetField(i);
        try {
            field->LoadFromDatabaseNode(&alone, aloneElement, true, found);
        } catch (const std::exception&) {
            field->ResetToDefault();
        }
    }
    for (int i = 0; i < listFields.GetFieldList()->GetCount(); ++i)
        fuzz::Require(listFields.ValueText(i) == aloneFields.ValueText(i),
                      "a field list reads a value otherwise than its field alone");
    fuzz::Require(byList.SaveToBytes() == alone.SaveToBytes(),
                  "a field list adds elements otherwise than its fields alone");
}

// UTF-16 little-endian bytes take a short way to the parser when they hold
// nothing unusual; the same units in big-endian order always take the long
// way. Both must load the same document or fail with the same message.
std::string LoadedOrMessage(const QByteArray& bytes)
{
    TXMLBase document;
    try {
        document.LoadFromBytes(bytes, QStringLiteral("twin.xml"));
    } catch (const EXMLBase& e) {
        return "raised: " + e.Message().toStdString();
    }
    TTextWriter printed;
    document.DocumentElement().parent().print(printed, "", pugi::format_raw);
    return printed.Text + " | " + document.Encoding().toStdString();
}

// The input is taken as the units behind the mark (the mark is added when
// missing, an odd last byte dropped).
void CheckLittleEndianAgainstBigEndian(const QByteArray& bytes)
{
    QByteArray little = bytes.startsWith("\xFF\xFE") ? bytes : QByteArray("\xFF\xFE") + bytes;
    little.truncate(little.size() & ~qsizetype(1));
    // (A zero first unit would read as UTF-32.)
    if (little.size() < 4 || (little[2] == 0 && little[3] == 0))
        return;
    QByteArray big = little;
    for (qsizetype i = 0; i < big.size(); i += 2)
        std::swap(big[i], big[i + 1]);
    fuzz::Require(LoadedOrMessage(little) == LoadedOrMessage(big),
                  "UTF-16 loads otherwise in little-endian order than in big-endian order");
}

// The program's held files are read a piece at a time when they are plain
// UTF-16: such a file loads as its bytes loaded whole, or fails alike. The
// input is taken as the units behind the mark. (Where the pieces meet, the
// tests of the document place every kind of text.)
void CheckHeldFileAgainstBytes(const QByteArray& bytes)
{
    QByteArray little = bytes.startsWith("\xFF\xFE") ? bytes : QByteArray("\xFF\xFE") + bytes;
    little.truncate(little.size() & ~qsizetype(1));
    const auto outcome = [&little](bool held) {
        const QString path = fuzz::ScratchDir().filePath(QStringLiteral("held.xml"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(little) != little.size())
            abort();
        file.close();
        TXMLBase document;
        try {
            if (held) {
                document.SetFileNameIfClosed(path);
                document.Load();
            } else {
                document.LoadFromBytes(little, path);
                document.SetAutoIndent();
            }
        } catch (const EXMLBase& e) {
            return "raised: " + e.Message().toStdString();
        }
        return document.Encoding().toStdString() + " | " + document.SaveToBytes().toStdString();
    };
    fuzz::Require(outcome(true) == outcome(false), "a held file loads otherwise than its bytes loaded whole");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    CheckLittleEndianAgainstBigEndian(fuzz::Bytes(data, size));
    CheckHeldFileAgainstBytes(fuzz::Bytes(data, size));
    TXMLBase document;
    try {
        document.LoadFromBytes(fuzz::Bytes(data, size), QStringLiteral("fuzz.xml"));
    } catch (const EXMLBase&) {
        return 0;
    }
    CheckTexts(document.DocumentElement().parent());
    CheckEmbeddedTextAgainstTextChildren(fuzz::Bytes(data, size));
    CheckFieldList(fuzz::Bytes(data, size));
    QByteArray saved;
    try {
        saved = document.SaveToBytes();
    } catch (const EXMLBase& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fuzz::Require(false, "a document that loaded cannot be saved");
    }
    QByteArray previous = saved;
    for (int round = 0; round < 2; ++round) {
        TXMLBase again;
        try {
            again.LoadFromBytes(previous, QStringLiteral("saved.xml"));
        } catch (const EXMLBase& e) {
            std::fprintf(stderr, "%s\n", e.what());
            fuzz::Require(false, "a saved document does not load");
        }
        fuzz::Require(again.Encoding() == document.Encoding(), "the saved document has another encoding");
        const QByteArray next = again.SaveToBytes();
        if (round == 1)
            fuzz::Require(next == previous, "a saved document keeps changing with every save");
        previous = next;
    }
    return 0;
}
