/*
 * Names control characters, searches a text for the entries of a list, and cuts a text into tokens
 * in place.
 */
#include "foundation/text/TerminalText.h"

#include <algorithm>

const std::array<QString, 32> ControlCharNames = {
    QStringLiteral("<nul>"), QStringLiteral("<soh>"), QStringLiteral("<stx>"), QStringLiteral("<etx>"),
    QStringLiteral("<eot>"), QStringLiteral("<enq>"), QStringLiteral("<ack>"), QStringLiteral("<bel>"),
    QStringLiteral("<bs>"),  QStringLiteral("<ht>"),  QStringLiteral("<lf>"),  QStringLiteral("<vt>"),
    QStringLiteral("<np>"),  QStringLiteral("<cr>"),  QStringLiteral("<so>"),  QStringLiteral("<si>"),
    QStringLiteral("<dle>"), QStringLiteral("<dc1>"), QStringLiteral("<dc2>"), QStringLiteral("<dc3>"),
    QStringLiteral("<dc4>"), QStringLiteral("<nak>"), QStringLiteral("<syn>"), QStringLiteral("<etb>"),
    QStringLiteral("<can>"), QStringLiteral("<em>"),  QStringLiteral("<sub>"), QStringLiteral("<esc>"),
    QStringLiteral("<fs>"),  QStringLiteral("<gs>"),  QStringLiteral("<rs>"),  QStringLiteral("<us>"),
};

// List order decides, not the place in the text: with the list "error", "ok", the text "OK, no
// error" gives 0. A negative highestIndex or an empty list gives -1.
int IndexOfContainedText(const QString& text, const QStringList& texts, int highestIndex)
{
    const qsizetype last = std::min<qsizetype>(highestIndex, texts.size() - 1);
    for (qsizetype i = 0; i <= last; ++i) {
        if (!texts.at(i).isEmpty() && text.contains(texts.at(i), Qt::CaseInsensitive))
            return static_cast<int>(i);
    }
    return -1;
}

// Repeated calls cut "a,,b" at "," into "a", an empty token and "b". A separator at the very end
// yields no further empty token: the emptied text returns false and leaves token unchanged.
bool FetchToCharSet(QString& text, QString& token, const QString& charSet)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (charSet.contains(text.at(i))) {
            token = text.left(i);
            text.remove(0, i + 1);
            return true;
        }
    }
    token = text;
    text.clear();
    return true;
}
