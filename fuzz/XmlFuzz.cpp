// XML documents (Config.Dat, unit configuration files): whatever bytes a file
// holds, loading raises a clear error or succeeds, and a document that loads
// saves to bytes that load again, in the same encoding. From the second save
// on the bytes stay the same (the first may still drop whitespace-only text
// that a character reference wrote). Every text of a loaded document reads as
// the UTF-8 decoder reads it.
#include "foundation/core/Exceptions.h"
#include "foundation/xml/XMLBase.h"
#include "fuzz/FuzzSupport.h"

namespace {

void CheckTexts(TXMLNode node)
{
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            fuzz::Require(TXMLBase::TextOfValue(child.value()) == QString::fromUtf8(child.value()),
                          "a text reads otherwise than the UTF-8 decoder reads it");
        CheckTexts(child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    TXMLBase document;
    try {
        document.LoadFromBytes(fuzz::Bytes(data, size), QStringLiteral("fuzz.xml"));
    } catch (const EXMLBase&) {
        return 0;
    }
    CheckTexts(document.DocumentElement().parent());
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
