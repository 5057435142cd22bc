/*
 * Paints the small module pictures with QPainter. A kind is first turned into a body colour, a
 * label and an antenna flag, and the drawing code then works from those three alone.
 */
#include "views/ModulePictures.h"

#include <QColor>
#include <QPainter>
#include <QString>

namespace {

struct TLook
{
    QColor Body;
    QString Text;
    bool Antenna = true;
};

TLook LookOf(TModulePicture kind)
{
    switch (kind) {
    case TModulePicture::Generic:
        return {QColor(0xB0, 0xB0, 0xB0), QString(), true};
    case TModulePicture::RadioInterface:
        return {QColor(0x20, 0x50, 0x90), QStringLiteral("KAVRO"), true};
    case TModulePicture::Gateway:
        return {QColor(0x20, 0x70, 0x60), QStringLiteral("GATEWAY"), true};
    case TModulePicture::Df1Master:
        return {QColor(0x70, 0x40, 0x30), QStringLiteral("DF1"), false};
    case TModulePicture::ModbusMaster:
        return {QColor(0x50, 0x50, 0x70), QStringLiteral("MODBUS"), false};
    }
    // Reached only for a value outside the enumerators: no label, and an antenna from the member's
    // default.
    return {};
}

} // namespace

QPixmap ModulePicture(TModulePicture kind)
{
    const TLook look = LookOf(kind);
    QPixmap picture(56, 40);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(look.Body);
    painter.setPen(Qt::black);
    // The body starts at y 6, which leaves the strip above it for the antenna or the terminals.
    const QRectF body(2, 6, 52, 32);
    painter.drawRoundedRect(body, 4, 4);
    if (look.Antenna)
        painter.drawLine(40, 6, 46, 0);
    else // the terminal block of a wired device
        for (int x = 10; x <= 42; x += 8)
            painter.drawRect(x, 2, 4, 4);
    if (!look.Text.isEmpty()) {
        QFont font = painter.font();
        // Longer labels need the smaller font to fit the 52 pixel body: "MODBUS" (6 letters) gets
        // 8 pixels, "DF1" (3) gets 10.
        font.setPixelSize(look.Text.size() > 5 ? 8 : 10);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(body, Qt::AlignCenter, look.Text);
    }
    return picture;
}

QPixmap ModulePicture(TModulePicture kind, bool generic)
{
    return ModulePicture(generic ? TModulePicture::Generic : kind);
}
