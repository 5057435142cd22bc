// Shared pieces of the N8 model tests: versions, documents and node texts.
#pragma once

#include "foundation/objects/ObjectBasic.h"
#include "foundation/text/Utilities.h"
#include "foundation/xml/XMLBase.h"

#include "common/TestSupport.h"
#include "foundation/QtPrinters.h"

#include <gtest/gtest.h>

#include <QString>

#include <sstream>
#include <string>

namespace tarvix::test {

constexpr TConfigVersion N8V256{0, 256};
constexpr TConfigVersion N8V257{0, 257};

// An IP address from its dotted text.
inline quint32 IP(const char* text)
{
    return TextToIPAddress(QString::fromLatin1(text));
}

// A document that counts its saves and writes nothing.
class TN8CountingDocument : public TXMLBase
{
public:
    explicit TN8CountingDocument(const QString& root = QStringLiteral("Root")) { SetDocumentElement(root); }
    int Saves = 0;
    void Save() override
    {
        ++Saves;
        SetModified(false);
    }
};

// The node as XML text without indentation or line breaks.
inline QString RawXML(const TXMLNode& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return QString::fromStdString(out.str());
}

// The texts of the "val" cells of a row.
inline QStringList CellTexts(const TXMLNode& row)
{
    QStringList texts;
    for (const TXMLNode& cell : TXMLBase::FindChildElements(row, QStringLiteral("val"), true))
        texts.append(TXMLBase::GetCDataOrText(cell));
    return texts;
}

// The first element found down a path of "element[@name=value]" steps.
inline TXMLNode FindPath(TXMLNode node, const QStringList& namedSteps)
{
    for (const QString& step : namedSteps) {
        const qsizetype bracket = step.indexOf(QLatin1Char('='));
        if (bracket < 0)
            node = TXMLBase::FindChildElement(node, step, true);
        else
            node = TXMLBase::FindNamedChild(node, step.left(bracket), step.mid(bracket + 1), true, true);
        if (!node)
            break;
    }
    return node;
}

// Compares the bytes with the golden file under tests/fixtures; with the
// environment variable TARVIX_WRITE_GOLDEN set the file is written instead
// (then read and checked by hand before it is committed).
inline void ExpectGolden(const QByteArray& bytes, const QString& relativePath)
{
    if (qEnvironmentVariableIsSet("TARVIX_WRITE_GOLDEN")) {
        WriteFileBytes(FixturePath(relativePath), bytes);
        return;
    }
    EXPECT_EQ(QString::fromUtf8(bytes), QString::fromUtf8(ReadFileBytes(FixturePath(relativePath))))
        << relativePath.toStdString();
}

} // namespace tarvix::test
