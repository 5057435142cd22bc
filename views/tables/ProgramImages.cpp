/*
 * Works out which small picture a table cell shows and draws it. The two index functions answer a
 * number, and ProgramImageIcon turns a number into an icon, drawing it on the first request and
 * answering from a table kept for the program's life after that.
 */
#include "views/tables/ProgramImages.h"

#include "project/units/IORegisterBlocks.h"
#include "project/units/UnitBaseObject.h"
#include "project/units/UnitInterfaces.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

QIcon ProgramImageIcon(int index)
{
    if (index < 0)
        return QIcon();
    static QHash<int, QIcon> drawn;
    const auto found = drawn.constFind(index);
    if (found != drawn.constEnd())
        return *found;
    // A disc in a colour of its own per index, with the index's last digit.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    {
        // The painter lives in its own block so that painting has ended before the pixmap goes
        // into the icon.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The hue steps by 47 degrees and wraps at 360: index 1 gives 47, index 8 gives 376 % 360
        // = 16.
        painter.setBrush(QColor::fromHsv((index * 47) % 360, 160, 200));
        painter.drawEllipse(QRectF(1, 1, 14, 14));
        QFont font = painter.font();
        font.setPixelSize(10);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::number(index % 10));
    }
    const QIcon icon(picture);
    drawn.insert(index, icon);
    return icon;
}

int DrawIOTypeImage(quint8 ioType, bool inUse)
{
    return IOTypeImageIndex(ioType, inUse);
}

int DrawRegisterCountImage(const TUnitBase* unit, int address)
{
    const IUnitIORegisters* registers = unit ? unit->GetN8IORegisters() : nullptr;
    const int count = registers ? registers->GetRegisterCount(address) : 0;
    return count > 0 ? count : -1;
}
