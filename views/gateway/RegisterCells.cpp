/*
 * Converts register values to grid texts and typed texts and back, and locations to cells, without
 * a widget. Grid texts are read leniently, so bad text counts as 0; typed texts are read strictly,
 * so a caller can tell a refused entry from a zero.
 */
#include "views/gateway/RegisterCells.h"

#include <QRegularExpression>

QString ValueToCellText(quint16 value, int format)
{
    switch (format) {
    case cfHex:
        return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
    case cfDiscrete:
        return (value & 0x8000) != 0 ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return QString::number(value);
    }
}

quint16 CellTextToValue(const QString& text, int format)
{
    bool ok = false;
    switch (format) {
    case cfHex: {
        // The prefix is dropped by position, not checked: "0x00FF" gives 255, while "12AB" would
        // read as AB, 171.
        const uint value = text.mid(2).trimmed().toUInt(&ok, 16);
        return ok && value <= 0xFFFF ? static_cast<quint16>(value) : 0;
    }
    case cfDiscrete:
        return text.trimmed() == QLatin1String("1") ? 0x8000 : 0;
    default: {
        const uint value = text.trimmed().toUInt(&ok);
        return ok && value <= 0xFFFF ? static_cast<quint16>(value) : 0;
    }
    }
}

QString ValueToEntryText(quint16 value, int format)
{
    if (format == cfHex)
        return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
    return ValueToCellText(value, format);
}

std::optional<quint16> EntryTextToValue(const QString& text, int format)
{
    if (format == cfDiscrete) {
        if (text == QLatin1String("0"))
            return quint16(0x0000);
        // Both this 0xFFFF and the 0x8000 read from a grid cell have bit 15 set, so either shows
        // as "1" again.
        if (text == QLatin1String("1"))
            return quint16(0xFFFF);
        return std::nullopt;
    }
    // The patterns refuse blanks and, for hex, a sign or "0x", which the conversion alone would
    // let through.
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]+$"));
    static const QRegularExpression decimalDigits(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    qint64 value = -1;
    if (format == cfDecimal) {
        if (decimalDigits.match(text).hasMatch())
            value = text.toLongLong(&ok, 10);
    } else if (hexDigits.match(text).hasMatch()) {
        value = text.toLongLong(&ok, 16);
    }
    // A minus sign passes the decimal pattern, so "-5" is refused here, as is a number too long to
    // convert, which clears ok.
    if (!ok || value < 0 || value > 0xFFFF)
        return std::nullopt;
    return quint16(value);
}

bool LocationToCell(int location, int page, int& row, int& column)
{
    if (location < 0) {
        row = column = -1;
        return false;
    }
    // Location 237 gives row 3, column 7 and page 2. Row and column are set even when another page
    // is shown, so go by the result.
    row = (location % CellsPerPage) / CellsPerRow;
    column = location % CellsPerRow;
    return PageOfLocation(location) == page;
}

int PageCountFor(const IRegisterSelection& display, int usageKind)
{
    return usageKind == ruBlockInput ? display.MaxRegistersPerMapping() : display.PageCount(usageKind);
}

QColor MaskColour(quint32 colour, const QColor& window, const QColor& highlight)
{
    if (colour == ColourWindow)
        return window;
    if (colour == ColourHighlight)
        return highlight;
    // COLORREF: red in the low byte.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

bool IsDarkMaskColour(quint32 colour)
{
    return colour == ColourBlue || colour == ColourHighlight;
}
