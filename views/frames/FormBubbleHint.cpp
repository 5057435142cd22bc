/*
 * Shows a short message in a rounded bubble beside a control and fades it out on a timer. Callers
 * set the text first, which fixes the window's size, then place it, since placing reads that size,
 * and then show it. Showing resets the alpha and starts the timer, whose ticks ask a pure function
 * for the next alpha, interval or close. The event filter on bubble and label drives dragging and
 * keeps the pointer flag that holds off the fade.
 */
#include "views/frames/FormBubbleHint.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

// A namespace-scope const is local to its source file by default; the extern declaration in the
// header is what lets other files link to this one.
const QString EscRevertLine = QStringLiteral("Press ESC to revert to the current value.");

namespace {
// The bubble is this much larger than its text.
constexpr int ShapeExtraWidth = 55;
constexpr int ShapeExtraHeight = 35;
constexpr int CloseSize = 25;
constexpr int TextLeft = 15;
constexpr int TextTop = 22;

const QColor SkyBlue(0xA6, 0xCA, 0xF0);
const QColor Navy(0x00, 0x00, 0x80);

// The close glyph: a navy cross on the bubble's colour.
QIcon CloseGlyph()
{
    QPixmap pixmap(CloseSize, CloseSize);
    // A new pixmap holds undefined pixels, so it is cleared before the cross is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Navy, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8, 8), QPointF(17, 17));
    painter.drawLine(QPointF(17, 8), QPointF(8, 17));
    return QIcon(pixmap);
}
} // namespace

// From 255 the alpha reaches 199 in 56 ticks, 99 in 50 more, 24 in 25 more and 8 in 4 more; the
// tick after that closes. With a hold of 3000 and an interval of 10 this takes about 4350 ms.
TFadeStep NextFadeStep(int alpha, bool pointerInside, int holdTime, int fadeInterval)
{
    // Tested before the alpha, so the pointer brings back even a bubble at alpha 8 instead of
    // letting it close.
    if (pointerInside)
        return TFadeStep{255, holdTime, false};
    int step = 0;
    if (alpha >= 200)
        step = 1;
    else if (alpha >= 100)
        step = 2;
    else if (alpha >= 25)
        step = 3;
    else if (alpha >= 10)
        step = 4;
    else
        return TFadeStep{alpha, fadeInterval, true};
    return TFadeStep{alpha - step, fadeInterval, false};
}

// For a control 20 high at y 700 on a screen of 768, only 48 pixels remain below, so a bubble of
// 135 goes above, to y 565. With above set and y 100, the top would be at -35, so it goes under
// the control, to y 120.
QPoint BubblePosition(QPoint origin, int controlHeight, int screenHeight, int formHeight, int shapeHeight, bool above)
{
    const int x = origin.x();
    const int y = origin.y();
    if (above)
        return QPoint(x, y - formHeight > 0 ? y - formHeight : y + controlHeight);
    return QPoint(x, screenHeight - y - controlHeight < shapeHeight ? y - shapeHeight : y + controlHeight);
}

TForm_BubbleHint::TForm_BubbleHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form_BubbleHint"));
    setWindowTitle(QStringLiteral("Hint"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Leaves the window's corners see-through, so that only the rounded shape drawn in paintEvent
    // shows.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);

    Shape_Bubble = new QWidget(this);
    Shape_Bubble->setObjectName(QStringLiteral("Shape_Bubble"));
    Shape_Bubble->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    Shape_Bubble->installEventFilter(this);

    Label_Hint = new QLabel(QStringLiteral("Hint"), this);
    Label_Hint->setObjectName(QStringLiteral("Label_Hint"));
    Label_Hint->setWordWrap(true);
    Label_Hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label_Hint->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = Label_Hint->palette();
    palette.setColor(QPalette::WindowText, Navy);
    Label_Hint->setPalette(palette);
    Label_Hint->setAttribute(Qt::WA_Hover);
    Label_Hint->installEventFilter(this);

    Image_Close = new QToolButton(this);
    Image_Close->setObjectName(QStringLiteral("Image_Close"));
    Image_Close->setAutoRaise(true);
    Image_Close->setFocusPolicy(Qt::NoFocus);
    Image_Close->setIcon(CloseGlyph());
    Image_Close->setIconSize(QSize(CloseSize, CloseSize));
    Image_Close->setFixedSize(CloseSize, CloseSize);
    Image_Close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(Image_Close, &QToolButton::clicked, this, &TForm_BubbleHint::Image_CloseClick);

    Timer_Fader = new QTimer(this);
    Timer_Fader->setObjectName(QStringLiteral("Timer_Fader"));
    connect(Timer_Fader, &QTimer::timeout, this, &TForm_BubbleHint::Timer_FaderTimer);

    SetHintText(QString(), 200, 100);
}

TForm_BubbleHint::~TForm_BubbleHint() = default;

// A label of 200 by 100 gives a window of 255 by 135, with the close button at x 224, y 4.
void TForm_BubbleHint::SetHintText(const QString& text, int labelWidth, int labelHeight)
{
    // The message's line breaks come as CR LF.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Label_Hint->setText(shown);
    Label_Hint->setGeometry(TextLeft, TextTop, labelWidth, labelHeight);
    const QSize shape(labelWidth + ShapeExtraWidth, labelHeight + ShapeExtraHeight);
    Shape_Bubble->setGeometry(QRect(QPoint(0, 0), shape));
    // The bubble covers the whole window, so it must lie beneath the label and the button, or it
    // would take their mouse events.
    Shape_Bubble->lower();
    Image_Close->move(shape.width() - CloseSize - 6, 4);
    Image_Close->raise();
    setFixedSize(shape);
}

void TForm_BubbleHint::PlaceAt(const QWidget* control, bool above)
{
    if (!control)
        return;
    const QPoint origin = control->mapToGlobal(QPoint(0, 0));
    const QScreen* screen = control->screen();
    const int screenHeight = screen ? screen->geometry().height() : 0;
    move(BubblePosition(origin, control->height(), screenHeight, height(), Shape_Bubble->height(), above));
}

void TForm_BubbleHint::ShowHint()
{
    show();
}

void TForm_BubbleHint::showEvent(QShowEvent* event)
{
    FormShow();
    QWidget::showEvent(event);
}

void TForm_BubbleHint::FormShow()
{
    // Restarts the hold from zero, whatever interval an earlier fade left on the timer.
    Timer_Fader->stop();
    SetAlpha(255);
    Timer_Fader->setInterval(HoldTime);
    update();
    Timer_Fader->start();
    // Hiding does not clear these flags, so they are reset here, or an old pointer flag would keep
    // the next showing opaque.
    FDragging = false;
    FPointerInside = false;
}

// The fade counts on FAlpha rather than on the window's opacity, so it runs the same where no
// opacity is set.
void TForm_BubbleHint::SetAlpha(int alpha)
{
    FAlpha = alpha;
    // The offscreen platform (tests, pictures) has no window opacity.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        setWindowOpacity(alpha / 255.0);
}

void TForm_BubbleHint::Timer_FaderTimer()
{
    const TFadeStep next = NextFadeStep(FAlpha, FPointerInside, HoldTime, FadeInterval);
    // Close is checked first because the alpha returned with it is not meant to be applied.
    if (next.Close) {
        Timer_Fader->stop();
        hide();
        return;
    }
    SetAlpha(next.Alpha);
    // The timer repeats, so changing its interval is enough to move between the long hold and the
    // short fade steps.
    Timer_Fader->setInterval(next.Interval);
}

void TForm_BubbleHint::Image_CloseClick()
{
    Timer_Fader->stop();
    hide();
}

void TForm_BubbleHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset of half a pixel keeps the one-pixel outline inside the window instead of half cut
    // off at its edge.
    path.addRoundedRect(QRectF(Shape_Bubble->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(path, SkyBlue);
    painter.setPen(SkyBlue.darker(115));
    painter.drawPath(path);
}

bool TForm_BubbleHint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Shape_Bubble && watched != Label_Hint)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            FDragging = true;
            FDragOrigin = mouse->globalPosition().toPoint();
        }
        // Presses of every button end here; only the left one starts a drag.
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (FDragging && (mouse->buttons() & Qt::LeftButton)) {
            const QPoint now = mouse->globalPosition().toPoint();
            move(pos() + (now - FDragOrigin));
            // Each move is measured from the previous one: after a press at (100, 100), a move to
            // (103, 105) shifts the window by (3, 5), and the next counts from there.
            FDragOrigin = now;
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        FDragging = false;
        return true;
    case QEvent::Enter:
        // Only the label counts as the text; a pointer on the bubble's margin does not stop the
        // fade.
        if (watched == Label_Hint)
            FPointerInside = true;
        break;
    case QEvent::Leave:
        if (watched == Label_Hint)
            FPointerInside = false;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

TSeam<TForm_BubbleHint*>& BubbleHintSeam()
{
    // Built on the first call, so it is ready whenever it is first asked for, and it starts with
    // no balloon.
    static TSeam<TForm_BubbleHint*> seam(nullptr);
    return seam;
}

TForm_BubbleHint* BubbleHint()
{
    return BubbleHintSeam().Get();
}
