// The error balloon: the program's single fading hint window, through which
// every frame shows a value its field rejected.
//
// The balloon is shown without taking the focus, stays fully opaque for
// HoldTime milliseconds after it appears (and as long as the pointer rests on
// its text), then fades out in steps of FadeInterval milliseconds and hides
// itself (it is never freed by the fade). It can be dragged by its bubble or
// text, and its close glyph hides it at once.
#pragma once

#include "foundation/services/Seam.h"

#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;
class QToolButton;

// The line field frames add below a rejected value's message.
extern const QString EscRevertLine;

// One tick of the fade: the new alpha, the timer's next interval, and whether
// the balloon closes (the alpha then is of no use).
struct TFadeStep
{
    int Alpha = 255;
    int Interval = 0;
    bool Close = false;
    bool operator==(const TFadeStep&) const = default;
};
// The tick after `alpha`: with the pointer on the text fully opaque again for
// holdTime; else lowered by 1 from 200 up, by 2 from 100, by 3 from 25, by 4
// from 10, each after fadeInterval; below 10 the balloon closes.
TFadeStep NextFadeStep(int alpha, bool pointerInside, int holdTime, int fadeInterval);

// Where the balloon's top left goes for a control whose client origin lies
// at `origin` on a screen `screenHeight` high. Below: under the control,
// flipped above it when the bubble would not fit under it. Above: over the
// control, or under it when it would leave the screen at the top.
QPoint BubblePosition(QPoint origin, int controlHeight, int screenHeight, int formHeight, int shapeHeight, bool above);

class TForm_BubbleHint : public QWidget
{
    Q_OBJECT
public:
    explicit TForm_BubbleHint(QWidget* parent = nullptr);
    ~TForm_BubbleHint() override;

    QWidget* Shape_Bubble = nullptr;
    QToolButton* Image_Close = nullptr;
    QLabel* Label_Hint = nullptr;
    QTimer* Timer_Fader = nullptr;

    // Milliseconds fully opaque after showing (and after the pointer left the
    // text), and between fade steps; tests may shorten them.
    int HoldTime = 3000;
    int FadeInterval = 10;

    // The label takes the text and the given size; the bubble is 55 pixels
    // wider and 35 higher, and the window takes the bubble's size.
    void SetHintText(const QString& text, int labelWidth, int labelHeight);
    // Places the balloon below the control (or above it, see BubblePosition).
    void PlaceAt(const QWidget* control, bool above);
    // Shows the balloon without taking the focus; a balloon already visible
    // keeps fading where it is.
    void ShowHint();

    int Alpha() const { return FAlpha; }
    bool PointerInside() const { return FPointerInside; }
    bool Dragging() const { return FDragging; }

public slots:
    // One tick of the fade timer.
    void Timer_FaderTimer();
    void Image_CloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fully opaque, the hold time on the timer, no drag and no pointer.
    void FormShow();
    void SetAlpha(int alpha);

    int FAlpha = 255;
    bool FDragging = false;
    QPoint FDragOrigin;
    bool FPointerInside = false;
};

// The program's balloon, installed by the program when it starts; frames show
// nothing while none is installed.
TSeam<TForm_BubbleHint*>& BubbleHintSeam();
TForm_BubbleHint* BubbleHint();
