// The cells of the register image dialog without a widget: where a location
// lies on the 10 x 10 pages, how register values read as cell texts, the
// number of pages a selection offers and the colours a cell is drawn in.
#pragma once

#include "legacy/image240c/RegisterSelection.h"

#include <QColor>
#include <QString>

#include <optional>

constexpr int CellsPerRow = 10;
constexpr int CellsPerPage = 100;

// The display formats of register values (the "Display" radio group).
enum TCellFormat : int
{
    cfHex = 0,
    cfDecimal = 1,
    cfDiscrete = 2,
};

// Hex "0x" and four upper-case digits, Decimal 0..65535, Discrete "1" when
// bit 15 is set.
QString ValueToCellText(quint16 value, int format);
// Hex: the text after its first two characters as hexadecimal; Discrete:
// "1" is 0x8000, anything else 0; unreadable texts are 0.
quint16 CellTextToValue(const QString& text, int format);

// A register value as it is typed in the register edit dialog: Hex four
// upper-case digits without "0x", Decimal and Discrete as in the grid.
QString ValueToEntryText(quint16 value, int format);
// A typed register value read in the format: Hex 0..FFFF, Decimal
// 0..65535, Discrete 0 (0x0000) or 1 (0xFFFF); none when it cannot be read.
std::optional<quint16> EntryTextToValue(const QString& text, int format);

constexpr int CellLocation(int page, int row, int column)
{
    return page * CellsPerPage + row * CellsPerRow + column;
}
constexpr int PageOfLocation(int location)
{
    return location < 0 ? -1 : location / CellsPerPage;
}
// The cell of a location (all -1 for a negative one); true when it lies on
// `page`.
bool LocationToCell(int location, int page, int& row, int& column);

// Pages offered for a usage kind: a block source (4) is offered the pages
// of the longest block, any other kind what the display gives.
int PageCountFor(const IRegisterSelection& display, int usageKind);

// A mask colour as drawn; the two system colours come from the palette.
QColor MaskColour(quint32 colour, const QColor& window, const QColor& highlight);
// Text over a mask region stays readable: white over pure blue and over the
// highlight colour, black elsewhere.
bool IsDarkMaskColour(quint32 colour);
