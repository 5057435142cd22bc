/*
 * Keeps a dotted version as up to four integers that can be parsed, edited part by part, printed
 * and compared. Parse refills the parts and the error position together, and both text comparisons
 * go through it before Compare looks at numbers.
 */
#include "foundation/text/VersionObj.h"

#include "foundation/text/TextConversions.h"
#include "foundation/text/Utilities.h"

bool TVersionObj::Parse(const QString& text)
{
    FParts.clear();
    FErrorPos = ParseDottedNumbers(text, MaxParts, 0x7FFFFFFF, FParts);
    return FErrorPos == 0;
}

QString TVersionObj::ToText() const
{
    QStringList texts;
    for (qint32 part : FParts)
        texts << QString::number(part);
    return texts.join(QLatin1Char('.'));
}

int TVersionObj::Compare(const TVersionObj& a, const TVersionObj& b)
{
    const qsizetype common = std::min(a.FParts.size(), b.FParts.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a.FParts.at(i) != b.FParts.at(i))
            return a.FParts.at(i) < b.FParts.at(i) ? -1 : 1;
    }
    if (a.FParts.size() == b.FParts.size())
        return 0;
    return a.FParts.size() > b.FParts.size() ? 1 : -1;
}

int TVersionObj::CompareWithText(const QString& text) const
{
    TVersionObj other;
    // The same -1 also means a lower version; CompareVersionTexts keeps the two cases apart.
    if (!other.Parse(text))
        return -1;
    return Compare(*this, other);
}

qint32 TVersionObj::GetPart(int index) const
{
    if (index < 0 || index >= MaxParts || index >= PartCount())
        return -1;
    return FParts.at(index);
}

void TVersionObj::SetPart(int index, qint32 value)
{
    if (index < 0 || index >= MaxParts)
        return;
    // Index 2 set to 5 on "1" fills the gap and gives 1.0.5.
    while (PartCount() <= index)
        FParts.append(0);
    FParts[index] = value;
}

void TVersionObj::SetPartText(int index, const QString& text)
{
    if (index < 0 || index >= MaxParts)
        return;
    qint32 value = 0;
    if (!TryTextToInt(text.trimmed(), value) || value < 0) {
        FParts.resize(index, 0);
        return;
    }
    SetPart(index, value);
}

int CompareVersionTexts(const QString& a, const QString& b)
{
    TVersionObj va;
    TVersionObj vb;
    const bool aOk = va.Parse(a);
    const bool bOk = vb.Parse(b);
    if (!aOk && !bOk)
        return 2;
    if (!aOk)
        return 0;
    if (!bOk)
        return 1;
    // Compare's -1, 0 or 1 becomes 3, 4 or 5, clear of the codes 0 to 2 for unusable texts.
    return TVersionObj::Compare(va, vb) + 4;
}
