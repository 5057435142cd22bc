// The error balloon: the fade as a step function, its placement next to a
// control, hovering, dragging and the close glyph.
#include "common/TestSupport.h"
#include "views/frames/FormBubbleHint.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tarvix::test;

namespace {

// Tests the balloon from its pure functions up to the live widget. NextFadeStep and BubblePosition
// are called directly, so the fade arithmetic and the placement are pinned without a window. The
// other tests build a TForm_BubbleHint, where ShowHint makes it opaque and starts the hold, and
// each tick of Timer_Fader applies one fade step until the balloon hides and the timer stops.
TEST(BubbleHint, FadeStepsByBand)
{
    struct TCase
    {
        int Alpha;
        bool Inside;
        TFadeStep Next;
    };
    // Both sides of each band edge are listed. From 200 up a tick takes 1, from 100 it takes 2,
    // from 25 it takes 3 and from 10 it takes 4; at 9 the step closes and leaves alpha alone. With
    // the pointer inside, even 8 goes back to 255 and the hold time.
    const TCase cases[] = {
        {255, false, {254, 10, false}},  {200, false, {199, 10, false}}, {199, false, {197, 10, false}},
        {100, false, {98, 10, false}},   {99, false, {96, 10, false}},   {25, false, {22, 10, false}},
        {24, false, {20, 10, false}},    {10, false, {6, 10, false}},    {9, false, {9, 10, true}},
        {120, true, {255, 3000, false}}, {8, true, {255, 3000, false}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NextFadeStep(c.Alpha, c.Inside, 3000, 10), c.Next) << c.Alpha << " inside " << c.Inside;
}

// From 255 it takes 56 ticks of 1 to reach 199, 50 of 2 to reach 99, 25 of 3 to reach 24 and 4 of
// 4 to reach 8. That makes 135, and the closing tick is the 136th.
TEST(BubbleHint, AFullFadeTakes136Ticks)
{
    int alpha = 255;
    int ticks = 0;
    for (;;) {
        const TFadeStep step = NextFadeStep(alpha, false, 3000, 10);
        ++ticks;
        if (step.Close)
            break;
        ASSERT_LT(step.Alpha, alpha);
        alpha = step.Alpha;
    }
    EXPECT_EQ(ticks, 136);
    EXPECT_EQ(alpha, 8);
}

TEST(BubbleHint, PlacementBelowFlipsAboveNearTheScreenBottom)
{
    struct TCase
    {
        QPoint Origin;
        bool Above;
        QPoint Expected;
    };
    // Control 21 high; screen 800 high; balloon 135 high.
    const TCase cases[] = {
        {{40, 300}, false, {40, 321}}, // room below
        {{40, 644}, false, {40, 665}}, // exactly fits: 800 - 644 - 21 = 135
        {{40, 645}, false, {40, 510}}, // flips above
        {{40, 300}, true, {40, 165}},  // above requested
        {{40, 135}, true, {40, 156}},  // no room above: below
    };
    // At 645 only 134 pixels are left below, so the balloon goes to 645 - 135 = 510. An exact fit
    // is accepted below (644) but not above: an origin at 135 gives 135 + 21 = 156, not 0.
    for (const TCase& c : cases)
        EXPECT_EQ(BubblePosition(c.Origin, 21, 800, 135, 135, c.Above), c.Expected) << c.Origin.y() << c.Above;
}

TEST(BubbleHint, AControlNearTheBottomEdgeGetsTheBalloonAbove)
{
    TForm_BubbleHint balloon;
    balloon.SetHintText(QStringLiteral("Too short"), 200, 100);
    EXPECT_EQ(balloon.size(), QSize(255, 135));
    EXPECT_EQ(balloon.Label_Hint->size(), QSize(200, 100));

    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(200, 30);
    const int screenHeight = window.screen()->geometry().height();
    const QPoint top = window.screen()->geometry().topLeft();
    window.move(top + QPoint(50, screenHeight - 60));
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return window.mapToGlobal(QPoint(0, 0)).y() == top.y() + screenHeight - 60; }, 2000));
    // The window is 30 high and starts 60 above the screen's bottom, which leaves 30 pixels for a
    // balloon of 135.
    balloon.PlaceAt(&window, false);
    EXPECT_EQ(balloon.pos(), top + QPoint(50, screenHeight - 60 - 135));

    window.move(top + QPoint(50, 100));
    ASSERT_TRUE(WaitUntil([&] { return window.mapToGlobal(QPoint(0, 0)).y() == top.y() + 100; }, 2000));
    balloon.PlaceAt(&window, false);
    EXPECT_EQ(balloon.pos(), top + QPoint(50, 130));
}

TEST(BubbleHint, HoveringKeepsItOpaqueAndLeavingLetsItFade)
{
    TForm_BubbleHint balloon;
    balloon.SetHintText(QStringLiteral("Tank label: Minimum length is 3"), 200, 100);
    balloon.ShowHint();
    EXPECT_EQ(balloon.Alpha(), 255);
    EXPECT_EQ(balloon.Timer_Fader->interval(), 3000);
    EXPECT_TRUE(balloon.Timer_Fader->isActive());

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(balloon.Label_Hint, &enter);
    // Ticks are called by hand, so nothing waits for the timer. 300 is well over the 136 that
    // would close a balloon nobody hovers over.
    for (int i = 0; i < 300; ++i)
        balloon.Timer_FaderTimer();
    EXPECT_EQ(balloon.Alpha(), 255);
    EXPECT_EQ(balloon.Timer_Fader->interval(), 3000);
    EXPECT_TRUE(balloon.isVisible());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(balloon.Label_Hint, &leave);
    balloon.Timer_FaderTimer();
    EXPECT_EQ(balloon.Alpha(), 254);
    EXPECT_EQ(balloon.Timer_Fader->interval(), 10);
    // With the tick above these make 135, leaving alpha at 8 and the balloon still shown; only the
    // next tick hides it.
    for (int i = 0; i < 134; ++i)
        balloon.Timer_FaderTimer();
    EXPECT_TRUE(balloon.isVisible());
    balloon.Timer_FaderTimer();
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_FALSE(balloon.Timer_Fader->isActive());
}

TEST(BubbleHint, TheTimerFadesItOutAndAShowStartsOpaqueAgain)
{
    TForm_BubbleHint balloon;
    balloon.HoldTime = 20;
    balloon.FadeInterval = 1;
    balloon.ShowHint();
    ASSERT_TRUE(WaitUntil([&] { return !balloon.isVisible(); }, 5000));
    EXPECT_LT(balloon.Alpha(), 10);
    balloon.ShowHint();
    EXPECT_EQ(balloon.Alpha(), 255);
    EXPECT_TRUE(balloon.isVisible());
}

TEST(BubbleHint, DraggingMovesItAndTheCloseGlyphHidesIt)
{
    TForm_BubbleHint balloon;
    balloon.ShowHint();
    balloon.move(100, 100);
    const QPoint start = balloon.pos();
    const QPoint grip(30, 60);
    const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(grip), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(balloon.Shape_Bubble, &event);
    };
    send(QEvent::MouseButtonPress, QPoint(500, 500), Qt::LeftButton);
    EXPECT_TRUE(balloon.Dragging());
    send(QEvent::MouseMove, QPoint(520, 490), Qt::LeftButton);
    // The second move catches a drag that adds the whole distance from the press each time: that
    // would end 20 + 30 = 50 to the right, not 30.
    send(QEvent::MouseMove, QPoint(530, 480), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(530, 480), Qt::NoButton);
    EXPECT_FALSE(balloon.Dragging());
    EXPECT_EQ(balloon.pos(), start + QPoint(30, -20));
    send(QEvent::MouseMove, QPoint(600, 600), Qt::LeftButton); // not dragging any more
    EXPECT_EQ(balloon.pos(), start + QPoint(30, -20));

    QTest::mouseClick(balloon.Image_Close, Qt::LeftButton);
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_FALSE(balloon.Timer_Fader->isActive());
}

} // namespace
