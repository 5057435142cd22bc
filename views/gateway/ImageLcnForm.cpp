/*
 * Lets the user pick one register location, and where the display offers it a bit, from a page
 * list and a ten by ten grid; a debug layout shows cells in the same grid. Prepare stores the
 * caller's display object, applies its layout, builds the page list and goes to the initial
 * location. Grid, page and bit-column picks then lead to CommitSelection, which asks the display
 * for details and shows them. FLastCommitted links the steps: it names the selection to undo next
 * and the one the cell colours are computed for. FDisplay is borrowed and goes back to null when
 * ShowModal ends.
 */
#include "views/gateway/ImageLcnForm.h"

#include "comms/framed/DebugSocket.h"
#include "foundation/core/Rescale.h"
#include "foundation/services/Prompt.h"
#include "foundation/widgets/ControlRescale.h"
#include "gateways/fieldbus/AnybusConfig.h"
#include "project/images/UserConfigObject.h"
#include "views/gateway/DialogButtons.h"
#include "views/gateway/RegisterCells.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Cell size in pixels before scaling. After RescaleOnce the real sizes are read back from the grid
// by FitGridToCells.
constexpr int CellWidth = 45;
constexpr int CellHeight = 22;

const std::array<QString, 6> UsageCaptions = {QStringLiteral("Radio I/P"), QStringLiteral("Radio O/P"),
                                              QStringLiteral("Block I/P"), QStringLiteral("Block O/P"),
                                              QStringLiteral("Bus I/P"),   QStringLiteral("Bus O/P")};

// Draws a cell over its usage colours: every background pixel takes the
// mask's colour there and the text turns white over dark regions.
class TMaskDelegate : public QStyledItemDelegate
{
public:
    explicit TMaskDelegate(TImageLcn_Form& form) : QStyledItemDelegate(&form), FForm(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The colours are asked for at paint time and not stored in the items, so a change of
        // selection needs a viewport update to become visible.
        const TColourMask mask = FForm.CellMask(index.row(), index.column());
        if (mask.IsEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QRect rect = option.rect;
        // This image serves as a coverage map: only the alpha of the drawn text is read below, and
        // its black pen colour is not used.
        QImage text(rect.size(), QImage::Format_ARGB32_Premultiplied);
        text.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the pixels of the image are read.
            QPainter p(&text);
            p.setFont(option.font);
            p.setPen(Qt::black);
            p.drawText(QRect(QPoint(0, 0), rect.size()).adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       index.data().toString());
        }
        const QColor window = option.palette.color(QPalette::Base);
        const QColor highlight = option.palette.color(QPalette::Highlight);
        // A mask without a valid size is taken to be as large as the cell, which makes the scaling
        // below one to one.
        const QSize maskSize = mask.Size.isValid() ? mask.Size : rect.size();
        QImage cell(rect.size(), QImage::Format_RGB32);
        for (int y = 0; y < rect.height(); ++y)
            for (int x = 0; x < rect.width(); ++x) {
                // Nearest-pixel scaling of the mask to the cell. With a mask 41 wide on a cell 45
                // wide, x = 44 gives 44 * 41 / 45 = 40, the last mask column, so the result stays
                // inside the mask.
                const quint32 colour =
                    mask.ColourAt(x * maskSize.width() / rect.width(), y * maskSize.height() / rect.height());
                const QColor back = MaskColour(colour, window, highlight);
                // The text colour is chosen per pixel, so a letter that crosses from a light to a
                // dark region changes colour inside its own shape.
                const QColor fore = IsDarkMaskColour(colour) ? QColor(Qt::white) : QColor(Qt::black);
                const int alpha = qAlpha(text.pixel(x, y));
                // Blends by text coverage: alpha 255 gives the text colour, alpha 0 the
                // background, and alpha 128 with white on black gives 255 * 128 / 255 = 128.
                const auto mix = [alpha](int f, int b) { return (f * alpha + b * (255 - alpha)) / 255; };
                cell.setPixel(
                    x, y,
                    qRgb(mix(fore.red(), back.red()), mix(fore.green(), back.green()), mix(fore.blue(), back.blue())));
            }
        painter->drawImage(rect.topLeft(), cell);
    }

private:
    TImageLcn_Form& FForm;
};

// The grid of locations. Whatever the user does that moves the current cell
// is told, so that the dialog takes it as it takes a click on that cell: a
// click (on the button's release), a drag (on the cell where it was let go)
// and a key.
class TLocationGrid : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;
    // Called with the new cell after the table has already moved its current index; may be left
    // empty.
    std::function<void(int row, int column)> OnPick;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The cell is noted before the base class handles the press, because that call already
        // moves the current index and the comparison on release would find no change.
        FPressed = true;
        FBeforePress = currentIndex();
        QTableWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QTableWidget::mouseReleaseEvent(event);
        // The release that ends a double click follows a double-click event and not a press, so it
        // is dropped here and the cell is not picked a second time.
        if (!FPressed)
            return;
        FPressed = false;
        const QModelIndex current = currentIndex();
        // A left click on a cell counts even when it is the current one.
        const bool click = event->button() == Qt::LeftButton && indexAt(event->position().toPoint()) == current;
        // Pressing on one cell and letting go on another picks the second, since the current index
        // differs from the noted one. Letting go outside the cells with the current index
        // unchanged picks nothing.
        if (current.isValid() && (click || current != FBeforePress))
            Pick(current);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Comparing before and after leaves the choice of navigation keys to the table. A key that
        // moves nothing, such as Up in the top row, picks nothing.
        const QModelIndex before = currentIndex();
        QTableWidget::keyPressEvent(event);
        const QModelIndex after = currentIndex();
        if (after.isValid() && after != before)
            Pick(after);
    }

private:
    void Pick(const QModelIndex& index)
    {
        if (OnPick)
            OnPick(index.row(), index.column());
    }

    bool FPressed = false;
    QPersistentModelIndex FBeforePress;
};

// The location list's two fill-order arrows, drawn beside the bit images.
constexpr int BitArrowRight = 100;
// Both arrow numbers share the switch in BitImage with the bi constants, so they must stay
// different from those.
constexpr int BitArrowLeft = 101;
constexpr int BitImageSize = 12;

// Draws the icon for one bit state or location arrow. An index without a case yields a fully
// transparent icon, which still takes up its room.
QIcon BitImage(int index)
{
    QPixmap pixmap(BitImageSize, BitImageSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The box runs from 1.5 to 10.5, so an outline one pixel wide covers 1 to 11 and is not cut
    // off at the edge of the 12 pixel pixmap.
    const QRectF box(1.5, 1.5, BitImageSize - 3, BitImageSize - 3);
    switch (index) {
    case biCandidate:
        p.setBrush(QColor(0, 160, 0));
        p.setPen(Qt::black);
        p.drawEllipse(box);
        break;
    case biWriteUse:
    case biReadUse:
        p.setBrush(index == biWriteUse ? QColor(0, 0, 255) : QColor(0xA6, 0xCA, 0xF0));
        p.setPen(Qt::black);
        p.drawRect(box);
        break;
    case biConflict:
        p.setBrush(QColor(255, 0, 0));
        p.setPen(Qt::black);
        p.drawRect(box);
        p.setPen(QPen(Qt::yellow, 2));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
    case biBeyond:
        p.setBrush(QBrush(Qt::gray, Qt::BDiagPattern));
        p.setPen(Qt::gray);
        p.drawRect(box);
        break;
    case BitArrowRight:
    case BitArrowLeft: {
        const qreal mid = BitImageSize / 2.0;
        const bool right = index == BitArrowRight;
        // The two arrows mirror each other: the right one has its tip at 10.5 and its base at 2.5,
        // the left one its tip at 1.5 and its base at 9.5.
        const QPointF tip(right ? BitImageSize - 1.5 : 1.5, mid);
        const qreal base = right ? 2.5 : BitImageSize - 2.5;
        p.setBrush(Qt::red);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({tip, QPointF(base, 2.0), QPointF(base, BitImageSize - 2.0)}));
        break;
    }
    default:
        break;
    }
    return QIcon(pixmap);
}

// A fill-order arrow beside the bit order text.
QPixmap OrderArrow(bool right)
{
    constexpr int Width = 24;
    constexpr int Height = 12;
    QPixmap pixmap(Width, Height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::red, 2));
    p.setBrush(Qt::red);
    const qreal mid = Height / 2.0;
    // For the right arrow the shaft runs from 1 to 16 and the head from 16 to 23; for the left one
    // from 23 to 8 and from 8 to 1.
    const qreal tip = right ? Width - 1.0 : 1.0;
    const qreal base = right ? Width - 8.0 : 8.0;
    p.drawLine(QPointF(right ? 1.0 : Width - 1.0, mid), QPointF(base, mid));
    // The head is filled without a pen, as the two pixel pen of the shaft would make the triangle
    // larger and blunt its tip.
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(tip, mid), QPointF(base, 1.0), QPointF(base, Height - 1.0)}));
    return pixmap;
}

QString BitImageHint(int index)
{
    switch (index) {
    case biCandidate:
        return QStringLiteral("Selected bit");
    case biWriteUse:
        return QStringLiteral("Used in the write area");
    case biConflict:
        return QStringLiteral("Selected bit already used");
    case biBeyond:
        return QStringLiteral("Beyond the area");
    case biReadUse:
        return QStringLiteral("Used in the read area");
    default:
        return {};
    }
}

// Turns a mask into a picture, one picture pixel for one mask pixel. A mask without a size is
// drawn 41 by 41, the fixed size of FPicture.
QPixmap PictureOf(const TColourMask& mask, const QPalette& palette)
{
    const QSize size = mask.Size.isValid() ? mask.Size : QSize(41, 41);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(
                x, y,
                MaskColour(mask.ColourAt(x, y), palette.color(QPalette::Base), palette.color(QPalette::Highlight))
                    .rgb());
    return QPixmap::fromImage(image);
}

// The colour name ends up in the style sheet text, and UsageLabelBlack reads it back from there,
// so the two must be changed together.
void SetLabelColour(QLabel* label, const QColor& colour)
{
    label->setStyleSheet(QStringLiteral("color: %1").arg(colour.name()));
}

} // namespace

TImageLcn_Form::TImageLcn_Form(QWidget* owner) : TForm_Base(owner), FSocket(&DebugSocket())
{
    setObjectName(QStringLiteral("ImageLcn_Form"));
    setWindowTitle(QStringLiteral("I/O Register Selection"));
    BuildControls();
}

TImageLcn_Form::~TImageLcn_Form() = default;

// Runs its steps once, in this order: the controls and then the table are scaled, and only then
// can the grid's outer size be measured from the final rows and columns.
void TImageLcn_Form::RescaleOnce()
{
    if (Rescaled)
        return;
    TForm_Base::RescaleOnce();
    if (FormBuxFixEnabled())
        RescaleOvcTable(FGrid);
    FitGridToCells();
}

// Makes the grid exactly as large as its cells and frame. The scroll bars are switched off, so
// cells outside a smaller grid could not be reached by them. The row labels take the height of
// their rows to stay level with them.
void TImageLcn_Form::FitGridToCells()
{
    int width = 2 * FGrid->frameWidth();
    for (int column = 0; column < FGrid->columnCount(); ++column)
        width += FGrid->columnWidth(column);
    int height = 2 * FGrid->frameWidth();
    for (int row = 0; row < FGrid->rowCount(); ++row) {
        height += FGrid->rowHeight(row);
        FRowLabels[std::size_t(row)]->setFixedHeight(FGrid->rowHeight(row));
    }
    FGrid->setFixedSize(width, height);
}

// Creates the controls once, for the normal and the debug layout alike. Which groups a particular
// run shows is settled later by SetDebugLayout and ApplyLayout.
void TImageLcn_Form::BuildControls()
{
    auto* top = new QHBoxLayout;

    auto* pagesColumn = new QVBoxLayout;
    FPagesLabel = new QLabel(QStringLiteral("I/O Location:"), this);
    FPages = new QListWidget(this);
    FPages->setObjectName(QStringLiteral("ImageBlks_ListView"));
    FPages->setSelectionMode(QAbstractItemView::SingleSelection);
    FPages->setFixedWidth(150);
    pagesColumn->addWidget(FPagesLabel);
    pagesColumn->addWidget(FPages);
    top->addLayout(pagesColumn);

    auto* gridColumn = new QVBoxLayout;
    FIORegLabel = new QLabel(QStringLiteral("I/O Register"), this);
    gridColumn->addWidget(FIORegLabel);
    auto* gridRow = new QHBoxLayout;
    auto* rowLabels = new QVBoxLayout;
    rowLabels->setSpacing(0);
    for (int row = 0; row < 10; ++row) {
        FRowLabels[std::size_t(row)] = new QLabel(this);
        FRowLabels[std::size_t(row)]->setFixedHeight(CellHeight);
        FRowLabels[std::size_t(row)]->setObjectName(QStringLiteral("Row%1_Label").arg(row));
        rowLabels->addWidget(FRowLabels[std::size_t(row)]);
    }
    rowLabels->addStretch();
    gridRow->addLayout(rowLabels);
    auto* grid = new TLocationGrid(10, 10, this);
    grid->OnPick = [this](int row, int column) { ClickCell(row, column); };
    FGrid = grid;
    FGrid->setObjectName(QStringLiteral("sg_ImageLcn"));
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    // Lowers the limit set by the style, which could otherwise keep the cells from being as small
    // as wanted here or after scaling.
    FGrid->horizontalHeader()->setMinimumSectionSize(1);
    FGrid->verticalHeader()->setMinimumSectionSize(1);
    FGrid->horizontalHeader()->setDefaultSectionSize(CellWidth);
    FGrid->verticalHeader()->setDefaultSectionSize(CellHeight);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid->setFixedSize(CellWidth * 10 + 2 * FGrid->frameWidth(), CellHeight * 10 + 2 * FGrid->frameWidth());
    // The table does not take ownership of a delegate; the form deletes it as its parent.
    FGrid->setItemDelegate(new TMaskDelegate(*this));
    // Each cell gets its item now, because later code sets texts through item() without a null
    // check and GetSelectedLocation relies on selected items.
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column)
            FGrid->setItem(row, column, new QTableWidgetItem);
    gridRow->addWidget(FGrid, 0, Qt::AlignTop);
    gridColumn->addLayout(gridRow);
    FDescription = new QLabel(this);
    FDescription->setObjectName(QStringLiteral("Description_Panel"));
    FDescription->setFrameShape(QFrame::Panel);
    FDescription->setFrameShadow(QFrame::Sunken);
    SetLabelColour(FDescription, QColor(0, 0, 128));
    gridColumn->addWidget(FDescription);
    top->addLayout(gridColumn);

    auto* side = new QVBoxLayout;
    FLegend = new QGroupBox(QStringLiteral("Legend:"), this);
    auto* legend = new QGridLayout(FLegend);
    struct TLegendRow
    {
        const char* Row;
        const char* Caption;
        QColor Colour;
    };
    const TLegendRow rows[] = {
        {"IO Mapping........", "Receive", QColor(192, 192, 192)},
        {"IO Mapping........", "Transmit", QColor(128, 128, 128)},
        {"Block Mapping...", "Read", QColor(192, 220, 192)},
        {"Block Mapping...", "Write", QColor(0, 128, 128)},
        {"Bus Mapping......", "Read", QColor(166, 202, 240)},
        {"Bus Mapping......", "Write", QColor(0, 0, 255)},
        {"Possible Data Loss................", "?", QColor(255, 0, 0)},
    };
    int line = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const bool second = i % 2 == 1 && i < 6;
        if (!second)
            legend->addWidget(new QLabel(QString::fromLatin1(rows[i].Row), FLegend), line, 0);
        auto* panel = new QLabel(QString::fromLatin1(rows[i].Caption), FLegend);
        panel->setAlignment(Qt::AlignCenter);
        panel->setMinimumWidth(60);
        panel->setAutoFillBackground(true);
        // Pure blue has a lightness of about 127 and would miss the limit of 100, so it is named
        // separately to get white text.
        const bool dark = rows[i].Colour.lightness() < 100 || rows[i].Colour == QColor(0, 0, 255);
        panel->setStyleSheet(QStringLiteral("background: %1; color: %2; border: 1px solid black")
                                 .arg(rows[i].Colour.name(), dark ? QStringLiteral("white") : QStringLiteral("black")));
        legend->addWidget(panel, line, second ? 2 : 1);
        if (second || i >= 6 || i % 2 == 1)
            ++line;
    }
    side->addWidget(FLegend);

    FSelection = new QGroupBox(QStringLiteral("Selection:"), this);
    FSelection->setObjectName(QStringLiteral("Selection_GroupBox"));
    auto* selection = new QGridLayout(FSelection);
    FPicture = new QLabel(FSelection);
    FPicture->setFixedSize(41, 41);
    selection->addWidget(FPicture, 0, 0, 3, 1);
    // Fills downwards, three labels to a column: index 1 lands in row 1 column 1, index 4 in row 1
    // column 2. The index is also the label's bit number in BlackUsageLabels.
    for (std::size_t i = 0; i < FUsageLabels.size(); ++i) {
        FUsageLabels[i] = new QLabel(UsageCaptions[i], FSelection);
        SetLabelColour(FUsageLabels[i], Qt::gray);
        selection->addWidget(FUsageLabels[i], int(i % 3), 1 + int(i / 3));
    }
    side->addWidget(FSelection);

    FBitUsage = new QGroupBox(QStringLiteral("Bit Usage for Selected Location :"), this);
    FBitUsage->setObjectName(QStringLiteral("BitUsage_GroupBox"));
    auto* bitUsage = new QVBoxLayout(FBitUsage);
    // The two order texts and the Modbus TCP selection share one place,
    // which keeps the room of the widest; so do the arrows of each side.
    auto* order = new QGridLayout;
    const char* arrowNames[] = {"Left_RightArrow_Image", "Left_LeftArrow_Image", "Right_RightArrow_Image",
                                "Right_LeftArrow_Image"};
    // Even indexes point right and odd ones left; 0 and 1 stand left of the text, 2 and 3 right of
    // it. ShowBitOrder relies on this order.
    for (std::size_t i = 0; i < FOrderArrows.size(); ++i) {
        FOrderArrows[i] = new QLabel(FBitUsage);
        FOrderArrows[i]->setObjectName(QString::fromLatin1(arrowNames[i]));
        FOrderArrows[i]->setPixmap(OrderArrow(i % 2 == 0));
        FOrderArrows[i]->hide();
    }
    FMSBitFirst =
        new QLabel(QStringLiteral("Bits are filled from Most (MSB) to Least Significant Bit (LSB)"), FBitUsage);
    FMSBitFirst->setObjectName(QStringLiteral("MSBitFirst_Label"));
    FLSBitFirst =
        new QLabel(QStringLiteral("Bits are filled from Least (LSB) to Most Significant Bit (MSB)"), FBitUsage);
    FLSBitFirst->setObjectName(QStringLiteral("LSBitFirst_Label"));
    FModbusSelection = new QLabel(QStringLiteral("Selected BIT Location = "), FBitUsage);
    FModbusSelection->setObjectName(QStringLiteral("ModbusSelction_Label"));
    for (QLabel* label : {FMSBitFirst, FLSBitFirst, FModbusSelection, FOrderArrows[0], FOrderArrows[1], FOrderArrows[2],
                          FOrderArrows[3]}) {
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
        label->hide();
    }
    order->addWidget(FOrderArrows[0], 0, 0);
    order->addWidget(FOrderArrows[1], 0, 0);
    order->addWidget(FMSBitFirst, 0, 1);
    order->addWidget(FLSBitFirst, 0, 1);
    order->addWidget(FModbusSelection, 0, 1);
    order->setColumnStretch(2, 1);
    order->addWidget(FOrderArrows[2], 0, 3);
    order->addWidget(FOrderArrows[3], 0, 3);
    auto* lists = new QHBoxLayout;
    FLocationList = new QTreeWidget(FBitUsage);
    FLocationList->setObjectName(QStringLiteral("SelectedLcn_ListView"));
    FLocationList->setRootIsDecorated(false);
    FLocationList->setHeaderLabels({QStringLiteral("Location")});
    FLocationList->setFixedWidth(80);
    FLocationList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FLocationList->header()->setStretchLastSection(true);
    FBitList = new QTreeWidget(FBitUsage);
    FBitList->setObjectName(QStringLiteral("BitOrder_ListView"));
    FBitList->setRootIsDecorated(false);
    FBitList->setIconSize(QSize(BitImageSize, BitImageSize));
    FBitList->header()->setMinimumSectionSize(1);
    // The last bit column must not be stretched, so that it keeps the width ShowBitRows gives it.
    FBitList->header()->setStretchLastSection(false);
    bitUsage->addLayout(order);
    lists->addWidget(FLocationList);
    lists->addWidget(FBitList);
    bitUsage->addLayout(lists);
    FBitUsage->hide();
    side->addWidget(FBitUsage);
    BuildDebugControls(side);
    side->addStretch();

    side->addLayout(OkCancelRow(this, QStringLiteral("OK"), FOK, FCancel));
    top->addLayout(side);
    setLayout(top);

    connect(FOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(FCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // FPageBusy is set while the code itself changes the list, so what passes here counts as the
    // user's choice and clears the selection.
    connect(FPages, &QListWidget::currentRowChanged, this, [this](int) {
        if (!FPageBusy)
            PageChanged(true);
    });
    // Column 0 holds the row caption, so bit columns start at 1 in the list and at 0 for
    // ClickBitColumn.
    connect(FBitList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int column) {
        if (column > 0)
            ClickBitColumn(column - 1);
    });
    connect(FGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { DoubleClickCell(row, column); });
}

// ---- Showing ---------------------------------------------------------------------------------------------

bool TImageLcn_Form::Prepare(IRegisterSelection& display, int initialLocation, bool debug, int usageKind, int count)
{
    try {
        FSerialConnected = false;
        FSerialLink.reset();
        if (debug && FSerial && !FModbus) {
            // The form's own factory goes first, then the one of TUserConfig; with neither set
            // there is no link.
            FSerialLink = OnCreateSerialLink                ? OnCreateSerialLink()
                          : TUserConfig::OnCreateSerialLink ? TUserConfig::OnCreateSerialLink()
                                                            : nullptr;
        }
        SetStatus(false);
        FDebugPort = FSocket->GetPort();
        FDescription->clear();
        FDebug = debug;
        FDisplay = &display;
        // The count, the usage kind and the cleared bit must be in place before State is called
        // below, since State copies them for the display. The layout that comes back may then set
        // another bit.
        FSelectionCount = count;
        FUsageKind = usageKind;
        FSelectedBit = -1;
        if (debug)
            SetDebugLayout(true);
        else
            ApplyLayout(display.PrepareDialog(State(initialLocation)));
        RebuildPages();
        // Set before going there, so that CommitSelection sees an unchanged selection and does not
        // ask the new display to undo a location left over from an earlier run.
        FLastCommitted = initialLocation;
        GoToLocation(initialLocation);
        return true;
    } catch (const Exception& e) {
        // With no display the page, selection and painting code returns early, and ShowModal
        // reports 0 without opening the dialog.
        FDisplay = nullptr;
        ShowError(e.Message());
        return false;
    }
}

int TImageLcn_Form::ShowModal(IRegisterSelection& display, int initialLocation, bool debug, int usageKind, int count)
{
    if (!Prepare(display, initialLocation, debug, usageKind, count))
        return 0;
    const int result = TForm_Base::ShowModal();
    // The display belongs to the caller and is let go as soon as the dialog closes. The grid keeps
    // its selection, which Choose still reads afterwards.
    FDisplay = nullptr;
    FSerialLink.reset();
    return result;
}

// Returns true only for OK; otherwise location and bit keep the caller's values. After OK,
// location is -1 if no cell was selected, and bit is -1 if no bit was set.
bool TImageLcn_Form::Choose(IRegisterSelection& image, int start, int usageMode, int runLength, int& location, int& bit)
{
    if (ShowModal(image, start, false, usageMode, runLength) != mrOk)
        return false;
    location = GetSelectedLocation();
    bit = FSelectedBit;
    return true;
}

// Brings the controls both layouts share back to their defaults, then, when on, hides the normal
// groups and picks the Modbus or the register group. When off, the legend, selection and bit-usage
// groups are left for ApplyLayout to set.
void TImageLcn_Form::SetDebugLayout(bool on)
{
    for (QLabel* label : FRowLabels)
        label->setVisible(on);
    FDebugGroup->setVisible(on);
    FPages->setEnabled(true);
    FPagesLabel->show();
    FIORegLabel->setText(QStringLiteral("I/O Register"));
    setWindowTitle(QStringLiteral("I/O Register Selection"));
    if (!on)
        return;
    FModbusGroup->setVisible(FModbus);
    FRegisterGroup->setVisible(!FModbus);
    FLegend->hide();
    FSelection->hide();
    FBitUsage->hide();
    if (FModbus) {
        FLastFunction = 255;
        FValues = QVector<quint16>(CellsPerPage, 0);
        SetModbusRange(FAddress->value(), FQuantity->value());
        // The cells follow the address field here, so the page list has nothing to choose;
        // PageChanged returns early in this mode too.
        FPages->setEnabled(false);
        FPagesLabel->hide();
        FIORegLabel->setText(QStringLiteral("Modbus TCP Registers"));
        setWindowTitle(QStringLiteral("Modbus TCP Debug"));
        FDescription->clear();
    }
}

void TImageLcn_Form::ApplyLayout(const TRegisterDialogLayout& layout)
{
    // Has to come first: it resets the captions and may hide the groups that the following lines
    // set from the layout. Empty layout texts keep those default captions.
    SetDebugLayout(layout.DebugLayout);
    FLegend->setVisible(layout.LegendVisible);
    FSelection->setVisible(layout.SelectionVisible);
    FBitUsage->setVisible(layout.BitUsageVisible);
    if (!layout.Caption.isEmpty())
        setWindowTitle(layout.Caption);
    if (!layout.LocationLabel.isEmpty())
        FIORegLabel->setText(layout.LocationLabel);
    FSelectedBit = layout.SelectedBit;
}

void TImageLcn_Form::RebuildPages()
{
    // Clearing and filling the list can change its current row, which must not pass for a choice
    // by the user.
    FPageBusy = true;
    FPages->clear();
    const int count = PageCountFor(*FDisplay, FUsageKind);
    // Captions are asked for with numbers from 1, while the list row handed to PageCells and
    // CellLocation counts from 0.
    for (int page = 1; page <= count; ++page)
        FPages->addItem(FDisplay->PageCaption(page));
    FPageBusy = false;
}

// ---- Pages and selection -----------------------------------------------------------------------------------

int TImageLcn_Form::CurrentPage() const
{
    return FPages->currentRow();
}

int TImageLcn_Form::PageCount() const
{
    return FPages->count();
}

QString TImageLcn_Form::PageCaption(int page) const
{
    QListWidgetItem* item = FPages->item(page);
    return item ? item->text() : QString();
}

// Changes the page on behalf of the code and keeps the selection, as the caller is about to set
// the cell itself. If the page is already current, its cells are not loaded again.
void TImageLcn_Form::SelectPage(int page)
{
    if (FPages->count() == 0)
        return;
    // A page past the end becomes the last one: with 5 pages, 9 turns into 4.
    page = std::min(page, FPages->count() - 1);
    if (page == FPages->currentRow())
        return;
    // The signal is silenced so that its handler does not run PageChanged(true), which would drop
    // the selection; PageChanged(false) is called directly instead.
    FPageBusy = true;
    FPages->setCurrentRow(page);
    FPages->scrollToItem(FPages->currentItem());
    FPageBusy = false;
    PageChanged(false);
}

// Leaves FPageBusy alone, so the list's signal runs the same path as a click on the page,
// including the loss of the selection.
void TImageLcn_Form::SelectPageByUser(int page)
{
    FPages->setCurrentRow(page);
}

void TImageLcn_Form::PageChanged(bool byUser)
{
    const int page = FPages->currentRow();
    // The tester's cells and row captions follow its address, not a page.
    if (page < 0 || !FDisplay || (FDebug && FModbus))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FSelection->setTitle(QStringLiteral("No Selection."));
    FDescription->setText(QStringLiteral("No location has been selected "));
    FBitUsage->setTitle(QStringLiteral("No location has been selected "));
    // Clearing the selection lets CommitSelection write deselect texts into cells. It comes before
    // the fill below, so that the new page's own texts are the last ones written.
    if (byUser)
        GoToLocation(-1);
    // Each row is labelled with the location of its first cell.
    for (int row = 0; row < 10; ++row)
        FRowLabels[std::size_t(row)]->setText(QString::number(CellLocation(page, row, 0)));
    const QStringList cells = FDisplay->PageCells(page, FDebug);
    // value() gives an empty text past the end of the list, so a page with fewer cells also wipes
    // what the previous page left in the rest.
    for (int i = 0; i < CellsPerPage; ++i)
        FGrid->item(i / CellsPerRow, i % CellsPerRow)->setText(cells.value(i));
    FGrid->viewport()->update();
    QApplication::restoreOverrideCursor();
}

// Moves page and current cell without committing. A negative location clears both the selection
// and the current cell, and opens the first page if none is open yet.
void TImageLcn_Form::ShowLocation(int location)
{
    int row = -1;
    int column = -1;
    LocationToCell(location, CurrentPage(), row, column);
    if (location < 0) {
        FGrid->clearSelection();
        FGrid->setCurrentCell(-1, -1);
        if (FPages->currentRow() < 0)
            SelectPage(0);
        return;
    }
    // The page goes first, as the cell has a meaning only together with the current page.
    SelectPage(PageOfLocation(location));
    FGrid->setCurrentCell(row, column);
}

void TImageLcn_Form::GoToLocation(int location)
{
    ShowLocation(location);
    CommitSelection();
}

int TImageLcn_Form::GetSelectedLocation() const
{
    const int row = FGrid->currentRow();
    const int column = FGrid->currentColumn();
    // A table can keep a current cell after its selection was cleared, so an empty selection also
    // counts as no location.
    if (row < 0 || column < 0 || CurrentPage() < 0 || FGrid->selectedItems().isEmpty())
        return -1;
    return CellLocation(CurrentPage(), row, column);
}

void TImageLcn_Form::ClickBitColumn(int column)
{
    // Only fieldbus images react to a click on a bit column; for another display, or none, the
    // cast gives null and nothing happens.
    auto* fieldbus = dynamic_cast<TAnybusConfig*>(FDisplay);
    int offset = GetSelectedLocation();
    if (!fieldbus || offset < 0)
        return;
    int bit = FSelectedBit;
    fieldbus->SelectBitColumn(column, offset, bit);
    // Stored before GoToLocation, because the commit passes the bit on to the display through
    // State.
    FSelectedBit = bit;
    // The bit may lie in the neighbouring byte of the word.
    GoToLocation(offset);
}

void TImageLcn_Form::ClickCell(int row, int column)
{
    FGrid->setCurrentCell(row, column);
    // A bit chosen earlier belongs to the old cell. The commit may set a new one from the details
    // it receives.
    FSelectedBit = -1;
    CommitSelection();
}

// Gathers what the display needs to know about the dialog, so that the display does not touch any
// control itself.
TRegisterDialogState TImageLcn_Form::State(int selection) const
{
    TRegisterDialogState state;
    state.SelectionStart = selection;
    state.RunLength = FSelectionCount;
    state.UsageMode = FUsageKind;
    state.SelectedBit = FSelectedBit;
    state.Showing = isVisible();
    // isHidden tells whether the group itself was hidden. isVisible would also be false while the
    // dialog is not yet on screen, which is the case during Prepare.
    state.SelectionGroupVisible = !FSelection->isHidden();
    state.PictureSize = FPicture->size();
    return state;
}

// Undoes the texts of the former selection, asks for the details of the new one and records it.
// With nothing selected, no details are shown and the texts set by PageChanged stay.
void TImageLcn_Form::CommitSelection()
{
    if (!FDisplay)
        return;
    int selected = GetSelectedLocation();
    if (selected != FLastCommitted && FLastCommitted >= 0) {
        for (const auto& [location, text] : FDisplay->DeselectCells(FLastCommitted, State(FLastCommitted))) {
            int row = -1;
            int column = -1;
            // Locations on another page have no cell at the moment and are skipped; their texts
            // are fetched when that page is opened.
            if (LocationToCell(location, CurrentPage(), row, column))
                FGrid->item(row, column)->setText(text);
        }
    }
    if (selected >= 0) {
        TSelectionDetails details = FDisplay->SelectionDetails(selected, State(selected));
        // Taken over before a possible move, so that the second query below already carries the
        // new bit in its state.
        if (details.SelectedBit)
            FSelectedBit = *details.SelectedBit;
        // The display may send the selection elsewhere. The details are then asked for again at
        // the new place, and that second answer is shown without following another move.
        if (details.MoveTo && *details.MoveTo != selected) {
            ShowLocation(*details.MoveTo);
            selected = GetSelectedLocation();
            details = FDisplay->SelectionDetails(selected, State(selected));
        }
        ShowDetails(details);
    }
    // Recorded before the repaint is requested, since CellMask computes the colours from this
    // value.
    FLastCommitted = selected;
    FGrid->viewport()->update();
}

void TImageLcn_Form::ShowDetails(const TSelectionDetails& details)
{
    FDescription->setText(details.Description);
    // The caption belongs to the bit-usage group where the image shows one
    // (fieldbus images), else to the selection group.
    if (!details.GroupCaption.isEmpty())
        (FBitUsage->isHidden() ? FSelection : FBitUsage)->setTitle(details.GroupCaption);
    // Bit i of the mask turns label i black: a value of 5 has bits 0 and 2 set and marks "Radio
    // I/P" and "Block I/P".
    for (std::size_t i = 0; i < FUsageLabels.size(); ++i)
        SetLabelColour(FUsageLabels[i], (details.BlackUsageLabels & (1u << i)) != 0 ? Qt::black : Qt::gray);
    FPicture->setVisible(details.PictureVisible);
    if (details.PictureVisible)
        FPicture->setPixmap(PictureOf(details.Picture, palette()));
    if (!FBitUsage->isHidden()) {
        ShowBitOrder(details);
        ShowBitRows(details);
    }
}

// Single bits: the text of their fill order between the two arrows that
// point that way (right for MS bit first). A Modbus TCP bit selection shows
// its bit numbers in their place.
void TImageLcn_Form::ShowBitOrder(const TSelectionDetails& details)
{
    // A legend value of 0 means no single-bit mode, 1 means most significant bit first, and other
    // values are shown as least significant first.
    const bool single = details.BitOrderLegend != 0;
    const bool msBitFirst = details.BitOrderLegend == 1;
    FMSBitFirst->setVisible(single && msBitFirst);
    FLSBitFirst->setVisible(single && !msBitFirst);
    // With most significant bit first the even arrows, 0 and 2, show; otherwise the odd ones, 1
    // and 3.
    for (std::size_t i = 0; i < FOrderArrows.size(); ++i)
        FOrderArrows[i]->setVisible(single && (i % 2 == 0) == msBitFirst);
    FModbusSelection->setVisible(!details.ModbusSelectionText.isEmpty());
    if (!details.ModbusSelectionText.isEmpty())
        FModbusSelection->setText(details.ModbusSelectionText);
}

// The location list holds the previous, the selected and the next location;
// the bit list one row for each, under the column "Bits n-0" its caption and
// then one column per bit. In single-bit mode, while the dialog shows, the
// candidate's bits appear one after the other in fill order.
void TImageLcn_Form::ShowBitRows(const TSelectionDetails& details)
{
    FLocationList->clear();
    FLocationList->setHeaderLabels(
        {details.LocationCaption.isEmpty() ? QStringLiteral("Location") : details.LocationCaption});
    for (const TBitUsageRow& row : details.NeighbourRows) {
        auto* item = new QTreeWidgetItem(FLocationList);
        item->setText(0, row.Caption);
        // A negative index means no arrow, 1 the right arrow and other values the left one.
        if (row.ImageIndex >= 0)
            item->setIcon(0, BitImage(row.ImageIndex == 1 ? BitArrowRight : BitArrowLeft));
    }
    FBitList->clear();
    FBitList->setHeaderLabels(details.ColumnCaptions);
    // The location list beside carries the caption: the bits' own first
    // column takes no room. Eight bits get wide centred columns; of sixteen
    // a bit number of two digits gets a wider column than one of one.
    FBitList->setColumnHidden(0, true);
    // The first caption belongs to the row caption column and is not counted. With no captions the
    // result is -1 and the loops below do not run.
    const int bitColumns = int(details.ColumnCaptions.size()) - 1;
    const QFontMetrics metrics = FBitList->header()->fontMetrics();
    for (int c = 1; c <= bitColumns; ++c) {
        const QString& caption = details.ColumnCaptions[c];
        const int width = bitColumns == 8 ? 40 : caption.size() > 1 ? 24 : 18;
        FBitList->setColumnHidden(c, false);
        // The fixed width is a lower limit: where the font is large, the measured caption plus 12
        // pixels wins, so the bit number is not cut off.
        FBitList->setColumnWidth(c, std::max(ScalePixels(width), metrics.horizontalAdvance(caption) + 12));
        FBitList->headerItem()->setTextAlignment(c, bitColumns == 8 ? Qt::AlignCenter : Qt::AlignLeft);
    }
    // Every bit column shows.
    int columnsWidth = 0;
    for (int c = 1; c <= bitColumns; ++c)
        columnsWidth += FBitList->columnWidth(c);
    FBitList->setMinimumWidth(columnsWidth + 2 * FBitList->frameWidth() + 2);
    const bool reveal = details.BitOrderLegend != 0 && isVisible();
    const bool msBitFirst = details.BitOrderLegend == 1;
    for (const TBitUsageRow& row : details.BitRows) {
        auto* item = new QTreeWidgetItem(FBitList);
        item->setText(0, row.Caption);
        const int columns = int(row.ColumnImages.size());
        for (int i = 0; i < columns; ++i) {
            // Only the order of filling changes, not the place of a bit. With 8 columns and least
            // significant bit first, i = 0 fills column 7 and i = 7 column 0.
            const int c = msBitFirst || !reveal ? i : columns - 1 - i;
            const int image = row.ColumnImages[c];
            // The image number is kept beside the icon, negative ones included, because
            // BitUsageImage cannot tell it from the icon.
            item->setData(c + 1, Qt::UserRole, image);
            if (image < 0)
                continue;
            item->setIcon(c + 1, BitImage(image));
            item->setToolTip(c + 1, BitImageHint(image));
            if (reveal && (image == biCandidate || image == biConflict)) {
                // repaint() draws at once. A mere update would wait for the event loop, which does
                // not run during the pause, and the bits would appear together. Eight such bits
                // take about 400 ms.
                FBitList->viewport()->repaint();
                QThread::msleep(50);
            }
        }
    }
}

QString TImageLcn_Form::UsageLocationCaption(int row) const
{
    const QTreeWidgetItem* item = FLocationList->topLevelItem(row);
    return item ? item->text(0) : QString();
}

// Here column counts bits from 0. Returns -1 when the row or column does not exist or holds no
// image.
int TImageLcn_Form::BitUsageImage(int row, int column) const
{
    const QTreeWidgetItem* item = FBitList->topLevelItem(row);
    if (!item || column < 0 || column + 1 >= FBitList->columnCount())
        return -1;
    const QVariant image = item->data(column + 1, Qt::UserRole);
    return image.isValid() ? image.toInt() : -1;
}

TColourMask TImageLcn_Form::CellMask(int row, int column) const
{
    if (!FDisplay || FDebug || CurrentPage() < 0)
        return {};
    // Uses the committed location and not the grid's current cell, so the colours change together
    // with the details and not while a drag is still under way.
    const int selected = FLastCommitted;
    TRegisterDialogState state = State(selected);
    // The state normally carries the size of the selection picture; here the mask is wanted for a
    // grid cell, so the cell's size takes its place.
    state.PictureSize = QSize(FGrid->columnWidth(column), FGrid->rowHeight(row));
    return FDisplay->GetLocationColours(CellLocation(CurrentPage(), row, column), state);
}

// Row and column must lie within the grid, as item() returns null elsewhere.
QString TImageLcn_Form::CellText(int row, int column) const
{
    return FGrid->item(row, column)->text();
}

QString TImageLcn_Form::DescriptionText() const
{
    return FDescription->text();
}

QString TImageLcn_Form::SelectionCaption() const
{
    return FSelection->title();
}

// Takes a mask value and not an index: 4 matches i = 2, "Block I/P". A value that is not exactly
// one of the labels' bits gives false.
bool TImageLcn_Form::UsageLabelBlack(int bit) const
{
    for (std::size_t i = 0; i < FUsageLabels.size(); ++i)
        if ((1 << i) == bit)
            return FUsageLabels[i]->styleSheet().contains(QColor(Qt::black).name());
    return false;
}

// OK and Cancel both end here, so debugging is stopped before the dialog closes, whichever was
// pressed.
void TImageLcn_Form::done(int result)
{
    StopDebug();
    TForm_Base::done(result);
}
