/*
 * Paints the logo and the splash picture in code, so neither needs a picture file. Both functions
 * draw the same mast and arcs through DrawSignal, which scales with its box, then add their text.
 * The logo follows the size asked for, while the splash has fixed coordinates for 480 by 260
 * pixels. A QPixmap needs the application object, so neither may be called before it exists.
 */
#include "app/BuiltInPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor Navy(0x12, 0x2b, 0x4f);
const QColor Teal(0x1f, 0x8a, 0x9e);
const QColor Mist(0xe9, 0xf1, 0xf6);

// Three arcs of a radio signal rising from a mast, inside `box`.
void DrawSignal(QPainter& painter, const QRectF& box, const QColor& colour)
{
    const QPointF mast(box.center().x(), box.bottom() - box.height() * 0.1);
    painter.setPen(QPen(colour, std::max(1.5, box.width() / 14.0), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(mast, QPointF(mast.x(), box.top() + box.height() * 0.45));
    for (int ring = 1; ring <= 3; ++ring) {
        // The radii are 16, 32 and 48 % of the box width, centred on the mast's top: 19.2, 38.4
        // and 57.6 for the splash's 120-pixel box.
        const double radius = box.width() * 0.16 * ring;
        const QRectF arc(mast.x() - radius, box.top() + box.height() * 0.45 - radius, 2 * radius, 2 * radius);
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: 90 degrees
        // starting at 45 give the quarter that faces up.
        painter.drawArc(arc, 45 * 16, 90 * 16);
    }
}

} // namespace

QPixmap BuiltInLogo(const QSize& size)
{
    QPixmap picture(size);
    // A new pixmap's pixels are undefined, and the drawing below does not cover them all.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, size.width(), size.height());
    const double side = area.height();
    DrawSignal(painter, QRectF(0, 0, side, side), Teal);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // 55 % of the height, but at least 8: height 40 gives 22, height 10 would give 5 and takes 8.
    font.setPixelSize(std::max(8, static_cast<int>(side * 0.55)));
    painter.setFont(font);
    painter.setPen(Navy);
    painter.drawText(QRectF(side * 1.05, 0, area.width() - side, side), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("TARVIX"));
    return picture;
}

QPixmap BuiltInSplash()
{
    const QSize size(480, 260);
    QPixmap picture(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, size.height());
    background.setColorAt(0, Navy);
    background.setColorAt(1, Teal);
    painter.fillRect(picture.rect(), background);
    DrawSignal(painter, QRectF(28, 40, 120, 120), Mist);
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setBold(true);
    title.setPixelSize(48);
    painter.setFont(title);
    painter.setPen(Mist);
    painter.drawText(QRectF(160, 60, 300, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TARVIX"));
    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(15);
    painter.setFont(subtitle);
    painter.drawText(QRectF(162, 118, 300, 50), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QStringLiteral("Configuration Utility for\nWireless I/O and Gateways"));
    painter.drawText(QRectF(28, size.height() - 44, size.width() - 56, 24), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("KAVRO"));
    return picture;
}
