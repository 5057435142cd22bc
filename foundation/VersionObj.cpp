/*
 * Reads dotted version texts into a list of numeric parts, writes them back and orders them. Parse
 * fills the list that the other methods read or edit, and it records where a bad text went wrong.
 * Parts are compared as numbers from the left, so 1.10 is higher than 1.9. CompareVersionTexts
 * parses two texts and folds both parse results and the comparison into one code.
 */
#include "foundation/VersionObj.h"

#include "foundation/TextConversions.h"

bool TVersionObj::Parse(const QString& text)
{
    // The old parts go first, so a failed parse does not restore them: "1.2.x" returns false with
    // parts 1 and 2 stored and an error position of 5.
    FParts.clear();
    FErrorPos = 0;
    qint64 number = 0;
    int digits = 0;

    // False when four parts exist already, nothing was collected or the
    // number does not fit 32 bits.
    auto storePart = [&]() {
        if (FParts.size() >= MaxParts || digits == 0 || number > 0x7FFFFFFF)
            return false;
        FParts.append(static_cast<qint32>(number));
        number = 0;
        digits = 0;
        return true;
    };

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
            // Growth stops once the 32-bit range is passed, so a long run of digits cannot
            // overflow the 64-bit number; storePart then rejects it.
            if (number <= 0x7FFFFFFF)
                number = number * 10 + (c.unicode() - u'0');
        } else if (c != QLatin1Char('.') || !storePart()) {
            // Positions count from 1, leaving 0 for "no error". In "1..2" the second dot has no
            // digits before it, which gives 3.
            FErrorPos = static_cast<int>(i) + 1;
            return false;
        }
    }
    // The last part has no dot after it, so it is stored here. Empty text and a trailing dot fail
    // at this point, with the position just past the end.
    if (!storePart()) {
        FErrorPos = static_cast<int>(text.size()) + 1;
        return false;
    }
    return true;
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
    // With equal leading parts the longer version is higher: 1.2 ranks below 1.2.0.
    return a.FParts.size() > b.FParts.size() ? 1 : -1;
}

int TVersionObj::CompareWithText(const QString& text) const
{
    TVersionObj other;
    // Unreadable text gives -1, the same answer as a version lower than the text.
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
    // Gaps are filled with zeros: setting index 2 to 5 on version 1 gives 1.0.5.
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
    // Shifts -1, 0 and 1 to 3, 4 and 5, clear of the codes 0 to 2 that report unreadable texts.
    // "1.2" against "1.2.0" gives 3.
    return TVersionObj::Compare(va, vb) + 4;
}
