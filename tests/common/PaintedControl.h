// Whether the window shows a control as it now is.
#pragma once

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace tarvix::test {

// The window's picture on the screen under the control equals a fresh
// rendering of it there. A control changed without a repaint keeps showing
// what it held before.
inline bool PaintedAsItIs(QWidget* control)
{
    QWidget* window = control->window();
    QScreen* screen = window->screen();
    if (!screen || !window->isVisible())
        return false;
    const QRect rect(control->mapTo(window, QPoint(0, 0)), control->size());
    const QImage shown = screen->grabWindow(window->winId(), rect.x(), rect.y(), rect.width(), rect.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage rendered = window->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
    return !shown.isNull() && shown == rendered;
}

// Counts the paints a widget gets.
class TPaintCount : public QObject
{
public:
    explicit TPaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

} // namespace tarvix::test
