/*
 * Paints the project tree's pictures in code, so no image files are loaded. A table pairs each
 * image index with a shape and a colour, a drawing routine turns one pair into a 16 by 16 pixmap,
 * and the finished list is kept for the rest of the run. The position in the table is the index
 * that tree nodes store, so the order of the rows is what ties a node to its picture.
 */
#include "views/tree/TreeImages.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

namespace {

enum class TShape
{
    Folder,
    Box,
    Disc,
    Diamond,
    Arrow,
    Lines,
};

struct TImageSpec
{
    TShape Shape;
    QColor Colour;
};

QPixmap Draw(const TImageSpec& spec)
{
    // A new pixmap's pixels are undefined, so it is cleared to transparent before painting;
    // otherwise the area around the shape could show rubbish.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is the fill colour darkened by a factor of 1.6, so a picture needs just one
    // colour in the table.
    painter.setPen(QPen(spec.Colour.darker(160), 1));
    painter.setBrush(spec.Colour);
    switch (spec.Shape) {
    case TShape::Folder: {
        QPainterPath path;
        // The half coordinates put the one-pixel pen on pixel centres, which keeps straight edges
        // sharp under antialiasing.
        path.moveTo(1.5, 4.5);
        path.lineTo(6.5, 4.5);
        path.lineTo(8, 2.5);
        path.lineTo(14.5, 2.5);
        path.lineTo(14.5, 13.5);
        path.lineTo(1.5, 13.5);
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    case TShape::Box:
        painter.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        break;
    case TShape::Disc:
        painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        break;
    case TShape::Diamond:
        painter.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(14.5, 8), QPointF(8, 14.5), QPointF(1.5, 8)}));
        break;
    case TShape::Arrow:
        painter.drawPolygon(QPolygonF({QPointF(1.5, 5.5), QPointF(8.5, 5.5), QPointF(8.5, 2), QPointF(14.5, 8),
                                       QPointF(8.5, 14), QPointF(8.5, 10.5), QPointF(1.5, 10.5)}));
        break;
    case TShape::Lines:
        painter.drawRect(QRectF(2.5, 2.5, 11, 11));
        painter.setPen(QPen(spec.Colour.darker(200), 1));
        // Runs for y = 5, 8 and 11, giving lines at 5.5, 8.5 and 11.5, inside the frame that spans
        // 2.5 to 13.5.
        for (int y = 5; y <= 11; y += 3)
            painter.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
        break;
    }
    return pixmap;
}

QList<QPixmap> MakeImages()
{
    // Insert no row in the middle: later pictures would shift under the indexes already in use. A
    // new one goes at the end, together with a larger TreeImageCount.
    const TImageSpec specs[TreeImageCount] = {
        {TShape::Folder, QColor(230, 190, 60)},  //  0 project
        {TShape::Folder, QColor(120, 160, 220)}, //  1 unit list
        {TShape::Box, QColor(70, 130, 200)},     //  2 unit
        {TShape::Lines, QColor(200, 120, 60)},   //  3 update times
        {TShape::Diamond, QColor(160, 90, 190)}, //  4 sensitivities
        {TShape::Disc, QColor(220, 80, 80)},     //  5 set points
        {TShape::Arrow, QColor(80, 170, 90)},    //  6 inputs, serial ports
        {TShape::Arrow, QColor(210, 140, 40)},   //  7 outputs
        {TShape::Lines, QColor(90, 150, 200)},   //  8 mappings
        {TShape::Box, QColor(60, 170, 170)},     //  9 configuration, Ethernet
        {TShape::Disc, QColor(250, 220, 60)},    // 10 selected
        {TShape::Lines, QColor(170, 90, 90)},    // 11 reset times
        {TShape::Lines, QColor(110, 110, 110)},  // 12 unit details
        {TShape::Diamond, QColor(70, 160, 140)}, // 13 debounce, analogue points
        {TShape::Arrow, QColor(120, 120, 200)},  // 14 link mappings
        {TShape::Disc, QColor(180, 180, 180)},   // 15 spare
        {TShape::Lines, QColor(200, 90, 150)},   // 16 720R-MT tables
        {TShape::Folder, QColor(90, 190, 120)},  // 17 serial units
        {TShape::Folder, QColor(200, 100, 100)}, // 18 unassociated serial units
        {TShape::Box, QColor(190, 60, 60)},      // 19 radio unit
        {TShape::Disc, QColor(140, 140, 140)},   // 20 spare
    };
    QList<QPixmap> images;
    for (const TImageSpec& spec : specs)
        images.append(Draw(spec));
    return images;
}

} // namespace

const QList<QPixmap>& TreeImages()
{
    // Built on the first call, not at program start, because a QPixmap needs the GUI application
    // object to exist.
    static const QList<QPixmap> images = MakeImages();
    return images;
}
