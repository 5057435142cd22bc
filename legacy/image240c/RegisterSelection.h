// What the register selection dialog shows of an image: the 240C register
// image of a gateway, or a fieldbus image of the gateway's interface module.
//
// The dialog (a view) holds no image data. It keeps its own state (the
// location run being chosen, the usage mode, the selected bit) and asks the
// image it was shown on, through IRegisterSelection, for page captions, cell
// texts, the colours of a cell and the details of a selection. The answers
// are plain values; the dialog draws them.
#pragma once

#include "foundation/services/Seam.h"

#include <QList>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Colours are COLORREF values (blue in the high byte); the two system colours
// the dialog draws with are named apart.
constexpr quint32 ColourWindow = 0xFF000005u;
constexpr quint32 ColourHighlight = 0xFF00000Du;
constexpr quint32 ColourRed = 0x0000FF;
constexpr quint32 ColourSilver = 0xC0C0C0;
constexpr quint32 ColourGrey = 0x808080;
constexpr quint32 ColourBlue = 0xFF0000;
constexpr quint32 ColourSkyBlue = 0xF0CAA6;
constexpr quint32 ColourMoneyGreen = 0xC0DCC0;
constexpr quint32 ColourTeal = 0x808000;
constexpr quint32 ColourWhite = 0xFFFFFF;

// The picture of one cell: rectangles filled in order over a cell of the
// given size. Empty: the cell is drawn plainly.
struct TColourMask
{
    struct TPart
    {
        QRect Rect;
        quint32 Colour = ColourWindow;
    };
    QSize Size;
    QList<TPart> Parts;

    bool IsEmpty() const { return Parts.isEmpty(); }
    // The colour the last part covering the pixel gives; ColourWhite when
    // none does.
    quint32 ColourAt(int x, int y) const;
};

// The register usage bits of the gateway's register image.
enum TRegisterUsage : quint8
{
    ruRadioInput = 0x01,
    ruRadioOutput = 0x02,
    ruBlockInput = 0x04,
    ruBlockOutput = 0x08,
    ruBusInput = 0x10,
    ruBusOutput = 0x20,
};

// The dialog's state the image reads.
struct TRegisterDialogState
{
    // The first location of the run being chosen (-1 none) and its length.
    int SelectionStart = -1;
    int RunLength = 0;
    // The usage bit being chosen (1, 2, 4, 8, 16, 32), 0 none.
    int UsageMode = 0;
    // The bit selected in the bit-usage list (fieldbus images); -1 none.
    int SelectedBit = -1;
    // The dialog is on screen (questions may be asked).
    bool Showing = false;
    // The selection group is visible.
    bool SelectionGroupVisible = true;
    // The size of the selected-location picture.
    QSize PictureSize = QSize(41, 41);
};

// The layout the image asks for when the dialog is prepared.
struct TRegisterDialogLayout
{
    bool DebugLayout = false;
    bool LegendVisible = true;
    bool SelectionVisible = true;
    bool BitUsageVisible = false;
    // Empty: the dialog keeps its own caption and label.
    QString Caption;
    QString LocationLabel;
    // The bit the dialog selects first (-1 none).
    int SelectedBit = -1;
};

// The images of a bit-usage row's columns: a bit the candidate takes, a bit
// of the write area, a candidate bit already written (conflict), a place
// beyond the area, a bit of the read area.
enum TBitUsageImage : int
{
    biCandidate = 0,
    biWriteUse = 1,
    biConflict = 2,
    biBeyond = 3,
    biReadUse = 6
};

// One row of a bit-usage list: its caption and one image index per column
// (-1 no image).
struct TBitUsageRow
{
    QString Caption;
    int ImageIndex = -1;
    QList<int> ColumnImages;
};

// What the dialog shows for a selected location.
struct TSelectionDetails
{
    // The location the dialog should go to instead (a word-aligned one);
    // none to stay.
    std::optional<int> MoveTo;
    QString Description;
    QString GroupCaption;
    // The usage labels shown in black, by usage bit.
    quint8 BlackUsageLabels = 0;
    bool PictureVisible = false;
    TColourMask Picture;
    // Fieldbus images: the bit-usage view, and the caption of the location
    // list beside it.
    QStringList ColumnCaptions;
    QString LocationCaption;
    QList<TBitUsageRow> NeighbourRows;
    QList<TBitUsageRow> BitRows;
    // Bit order legend: 0 hidden, 1 MS bit first, 2 LS bit first.
    int BitOrderLegend = 0;
    QString ModbusSelectionText;
    // The bit the selection settled on (a single-bit fieldbus mapping placed
    // on the first free bit of the chosen location); none keeps the
    // dialog's.
    std::optional<int> SelectedBit;
};

class IRegisterSelection
{
public:
    virtual ~IRegisterSelection();

    virtual TRegisterDialogLayout PrepareDialog(const TRegisterDialogState& state) = 0;
    // The caption of page n, counted from 1.
    virtual QString PageCaption(int page) const = 0;
    // The texts of the 100 cells of page p, counted from 0; with `blank`
    // every text is empty.
    virtual QStringList PageCells(int page, bool blank) const = 0;
    virtual TColourMask GetLocationColours(int location, const TRegisterDialogState& state) const = 0;
    // The cells to write back when the location is deselected: location and
    // text.
    virtual QList<QPair<int, QString>> DeselectCells(int location, const TRegisterDialogState& state) const = 0;
    virtual TSelectionDetails SelectionDetails(int location, const TRegisterDialogState& state) = 0;
    virtual int PageCount(int usageMode) const = 0;
    virtual int MaxRegistersPerMapping() const = 0;
};

// The register selection dialog as the images open it. The views install
// it; without one every selection is cancelled.
class IRegisterSelectionDialog
{
public:
    virtual ~IRegisterSelectionDialog();
    // Shown modally on the image from the start location with the usage
    // mode and run length; true on OK with the chosen location (-1 none)
    // and bit.
    virtual bool Choose(IRegisterSelection& image, int start, int usageMode, int runLength, int& location,
                        int& bit) = 0;
};

// Where the views install the dialog; nullptr (the default) cancels.
TSeam<IRegisterSelectionDialog*>& RegisterSelectionDialogSeam();

// The colour mask of a 240C register location: the usage bits of the
// location (and the usage mode when the location lies in the run being
// chosen) painted in parts of the picture.
TColourMask RegisterLocationColours(quint8 usage, bool selected, int usageMode, QSize size);
