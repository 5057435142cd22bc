// The form base: one-time rescale, unique names, the busy flag and the main
// menu's opening.
#include "views/FormBase.h"
#include "foundation/core/Rescale.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include <vector>

namespace {

// A form that counts how often the rescale asks for its frame, and can fail
// on that question.
class TCountingForm : public TForm_Base
{
public:
    using TForm_Base::TForm_Base;
    // Raised on entry to `ScaleWithControls`, so an attempt that throws is counted as well.
    int FrameQuestions = 0;
    int BeforeRescaleCalls = 0;
    bool FailRescale = false;
    bool ClientOnly = false;

    bool ScaleWithControls() override
    {
        ++FrameQuestions;
        if (FailRescale)
            throw Exception(QStringLiteral("rescale failed"));
        return TForm_Base::ScaleWithControls();
    }
    // With `ClientOnly` false the base still gives the answer, so the other cases see the form's
    // ordinary behaviour.
    bool ScaleClientOnly() override { return ClientOnly || TForm_Base::ScaleClientOnly(); }
    void BeforeRescale() override { ++BeforeRescaleCalls; }
};

// The scale lives outside the forms and outlasts them. Resetting it on both sides keeps a test
// from starting with the scale of the one before, and leaves none behind for tests that don't use
// this fixture.
class FormRescale : public ::testing::Test
{
protected:
    void SetUp() override { ResetDpiScale(); }
    void TearDown() override { ResetDpiScale(); }
};

struct TRescaleCase
{
    const char* Name;
    int PixelsPerInch;
    TFormBorderStyle Border;
    bool FormBuxFix;
    bool ClientOnly;
    QSize Expected; // of a 200 × 100 form
};

// At 192 dpi a rescaled form grows by 192 / 96 = 2 and a further 1.05, so 200 × 100 becomes 420 ×
// 210. The rows that expect 200 × 100 are those where the rescale leaves the size alone.
TEST_F(FormRescale, ScalesOnlySingleAndSizeableFramesAndOnlyOffNinetySix)
{
    const TRescaleCase cases[] = {
        {"96 dpi", 96, TFormBorderStyle::bsSizeable, true, false, QSize(200, 100)},
        {"192 dpi sizeable", 192, TFormBorderStyle::bsSizeable, true, false, QSize(420, 210)},
        {"192 dpi single", 192, TFormBorderStyle::bsSingle, true, false, QSize(420, 210)},
        {"192 dpi dialog", 192, TFormBorderStyle::bsDialog, true, false, QSize(200, 100)},
        {"192 dpi borderless", 192, TFormBorderStyle::bsNone, true, false, QSize(200, 100)},
        {"192 dpi switch off", 192, TFormBorderStyle::bsSizeable, false, false, QSize(200, 100)},
        // A dialog frame that asks for the client-only rescale: 2 × 1.05.
        {"192 dpi dialog client only", 192, TFormBorderStyle::bsDialog, true, true, QSize(420, 210)},
    };
    for (const TRescaleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // `SetUp` runs once for the whole table, so each row has to drop the scale the previous
        // row set.
        ResetDpiScale();
        InitDpiScale(c.PixelsPerInch);
        SetFormBuxFixEnabled(c.FormBuxFix);
        TCountingForm form;
        // Border, client-only answer and size must be in place before `FormCreate`, because the
        // rescale runs inside it and isn't repeated for later changes.
        form.SetBorderStyle(c.Border);
        form.ClientOnly = c.ClientOnly;
        form.resize(200, 100);
        form.FormCreate();
        // The flag is set in the rows that keep their size too. It records that the rescale step
        // is over, not that the size changed.
        EXPECT_TRUE(form.Rescaled);
        EXPECT_EQ(form.size(), c.Expected);
    }
}

// A second rescale would multiply the size again, taking 420 × 210 to 882 × 441. The mix of
// `FormCreate` calls and shows covers both ways into the step.
TEST_F(FormRescale, HappensOnceWhateverCreatesTheFormAgain)
{
    InitDpiScale(192);
    TCountingForm form;
    form.resize(200, 100);
    form.FormCreate();
    form.FormCreate();
    form.show();
    form.hide();
    form.show();
    EXPECT_EQ(form.FrameQuestions, 1);
    EXPECT_EQ(form.size(), QSize(420, 210));
}

TEST_F(FormRescale, RunsByItselfBeforeTheFirstShow)
{
    InitDpiScale(192);
    TCountingForm form;
    form.resize(200, 100);
    // Construction and `resize` alone must not rescale. Without this check the test couldn't tell
    // that `show` did it.
    ASSERT_FALSE(form.Rescaled);
    form.show();
    EXPECT_TRUE(form.Rescaled);
    // The hook runs on this path too, where nobody called `FormCreate`, and runs a single time.
    EXPECT_EQ(form.BeforeRescaleCalls, 1);
    EXPECT_EQ(form.size(), QSize(420, 210));
}

// The form counts as rescaled even though the attempt threw. The later `FormCreate` and `show`
// therefore pass quietly, although `FailRescale` is still set and a new attempt would throw again.
TEST_F(FormRescale, AFailedRescaleIsNotTriedAgain)
{
    InitDpiScale(192);
    TCountingForm form;
    form.FailRescale = true;
    EXPECT_THROW(form.FormCreate(), Exception);
    EXPECT_TRUE(form.Rescaled);
    EXPECT_NO_THROW(form.FormCreate());
    form.show();
    // The one question is the failed attempt; neither of the later calls added to it.
    EXPECT_EQ(form.FrameQuestions, 1);
}

// A widget whose size hint the test sets, as a frame whose controls the
// rescale widened.
class THintedWidget : public QWidget
{
public:
    // Changing this isn't noticed by the layout until `updateGeometry` is called.
    QSize Hint{300, 150};
    QSize sizeHint() const override { return Hint; }
};

// Where the program rescales, a form smaller than its layout asks grows to it
// when it is shown and whenever its layout asks for more while shown; at 96
// pixels per inch it keeps the size it was given.
TEST_F(FormRescale, AFormGrowsToWhatItsLayoutAsksOnlyOffNinetySix)
{
    // Expected sizes after the first show and after the hint has grown. At 144 dpi the form
    // follows the hints 300 × 150 and 400 × 180; at 96 it stays at 200 × 100 throughout.
    const struct
    {
        int PixelsPerInch;
        QSize Shown;
        QSize Later;
    } cases[] = {{96, {200, 100}, {200, 100}}, {144, {300, 150}, {400, 180}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.PixelsPerInch);
        ResetDpiScale();
        InitDpiScale(c.PixelsPerInch);
        TForm_Base form;
        // No caption to make room for.
        form.setWindowTitle(QString());
        // A dialog frame isn't multiplied by the scale, so any growth comes from the layout alone.
        // With a scaled frame the 144 dpi row would start from 200 × 1.5 × 1.05 = 315 wide and
        // miss the expected 300.
        form.SetBorderStyle(TFormBorderStyle::bsDialog);
        auto* layout = new QVBoxLayout(&form);
        // Without margins the layout asks for exactly the content's hint, so the expected sizes
        // can be compared directly.
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new THintedWidget;
        // A small explicit minimum keeps the layout's own minimum below 200 × 100, so Qt itself
        // has no reason to enlarge the window.
        content->setMinimumSize(50, 50);
        layout->addWidget(content);
        form.resize(200, 100);
        form.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.size(), c.Shown);
        content->Hint = QSize(400, 180);
        // Marks the cached hint as outdated and posts a layout request to the form. The request is
        // handled in `processEvents`, so the size can't be checked before that.
        content->updateGeometry();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.size(), c.Later);
        // Never smaller.
        content->Hint = QSize(100, 60);
        content->updateGeometry();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.size(), c.Later);
    }
}

// A shown form is wide enough for its caption, also when the caption grows
// while it is shown; a form whose maximum width is smaller keeps it.
TEST(FormCaption, AFormIsAsWideAsItsCaptionNeeds)
{
    TForm_Base form;
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(new QWidget);
    form.setWindowTitle(QStringLiteral("Startup Mapping Configuration (Poll)"));
    form.resize(120, 80);
    form.show();
    QCoreApplication::processEvents();
    // Taken from the form after it is shown, and compared as a value rather than a fixed number
    // because it depends on the font in use.
    const int wanted = CaptionWidth(form);
    // The caption needs more than its bare text width, so a form sized to the text alone would be
    // too narrow.
    EXPECT_GT(wanted, QFontMetrics(form.font()).horizontalAdvance(form.windowTitle()));
    EXPECT_EQ(form.width(), wanted);
    form.setWindowTitle(form.windowTitle() + QStringLiteral(" and a little more"));
    QCoreApplication::processEvents();
    // The wanted width is asked for again, since the title is now longer than the one `wanted` was
    // measured for.
    EXPECT_EQ(form.width(), CaptionWidth(form));
    EXPECT_GT(form.width(), wanted);
    form.close();

    TForm_Base narrow;
    narrow.setWindowTitle(QStringLiteral("Startup Mapping Configuration (Poll)"));
    // The form may grow from 120 towards its caption but stops at this limit, even though the
    // caption doesn't fit.
    narrow.setMaximumWidth(150);
    narrow.resize(120, 80);
    narrow.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(narrow.width(), 150);
}

// ---- Unique names -----------------------------------------------------------------

QString NameWithNumber(const QString& base, qint64 number)
{
    // For example, base `Form_ViewUnitLoad` and number 12 give `Form_ViewUnitLoad_12`.
    return base + u'_' + QString::number(number);
}

TEST(FormNames, TheNextNameIsTheFormsNameAndTheRunningNumber)
{
    // Declared before the form so that it is destroyed after it. The other way round, the parent
    // would try to delete a child that lives on the stack.
    QWidget owner;
    TForm_Base form(&owner);
    form.setObjectName(QStringLiteral("Form_ViewUnitLoad"));
    // The counter runs on across forms and tests, so expectations are built from its present value
    // instead of a fixed number.
    const qint64 next = FormViewNameCounter();
    form.AssignUniqueName();
    EXPECT_EQ(form.objectName(), NameWithNumber(QStringLiteral("Form_ViewUnitLoad"), next));
    // Both ways of naming draw from the same counter: the form took `next`, so this call gets
    // `next + 1`.
    EXPECT_EQ(NextFormViewName(), QStringLiteral("FormView_") + QString::number(next + 1));
}

TEST(FormNames, ClashesAreRetriedAHundredTimesAndCountAsUsedNumbers)
{
    const QString base = QStringLiteral("Form_ViewUnitLoad");
    struct TCase
    {
        const char* Name;
        int FreeOffset; // -1: all 101 names taken
    };
    for (const TCase c : {TCase{"all taken", -1}, TCase{"one free", 57}, TCase{"last free", 100}}) {
        SCOPED_TRACE(c.Name);
        QWidget owner;
        TForm_Base form(&owner);
        form.setObjectName(base);
        const qint64 next = FormViewNameCounter();
        // Occupies the names `next` to `next + 100`, the first try and its hundred retries,
        // leaving out the free one. The blocking objects are children of the form's own parent,
        // which frees them.
        for (int offset = 0; offset <= 100; ++offset)
            if (offset != c.FreeOffset)
                (new QObject(&owner))->setObjectName(NameWithNumber(base, next + offset));
        if (c.FreeOffset < 0) {
            EXPECT_THROW(form.AssignUniqueName(), EComponentError);
            // A failed search leaves the old name in place, while all 101 numbers stay used up.
            EXPECT_EQ(form.objectName(), base);
            EXPECT_EQ(FormViewNameCounter(), next + 101);
        } else {
            form.AssignUniqueName();
            EXPECT_EQ(form.objectName(), NameWithNumber(base, next + c.FreeOffset));
            // With offset 57 free, the tries 0 to 57 use 58 numbers, so the counter stands at
            // `next + 58`.
            EXPECT_EQ(FormViewNameCounter(), next + c.FreeOffset + 1);
        }
    }
}

// ---- Busy flag ------------------------------------------------------------------------

TEST(FormBusy, NestedRunsRestoreTheFlagTheyFound)
{
    // Starting from true matters: a run that simply cleared the flag at its end would pass with
    // false and fail here.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before);
        TForm_Base form;
        form.SetBusy(before);
        std::vector<bool> seen;
        form.RunBusy([&] {
            seen.push_back(form.Busy);
            form.RunBusy([&] { seen.push_back(form.Busy); });
            // Taken after the inner run has ended. That run found the flag set and puts back true,
            // so the outer run is still busy.
            seen.push_back(form.Busy);
        });
        EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
        EXPECT_EQ(form.Busy, before);
    }
}

TEST(FormBusy, ARaisingRunStillRestoresTheFlag)
{
    TForm_Base form;
    // The exception reaches the caller; `RunBusy` doesn't swallow it while restoring the flag.
    EXPECT_THROW(form.RunBusy([] { throw Exception(QStringLiteral("failed")); }), Exception);
    EXPECT_FALSE(form.Busy);
}

TEST(FormBusy, PendingEventsPassOnlyWhenBusyAndTheFlagEndsClear)
{
    TForm_Base form;
    bool delivered = false;
    // Queued, so the call waits in the event queue and `delivered` shows whether events were
    // processed.
    QMetaObject::invokeMethod(
        &form, [&] { delivered = true; }, Qt::QueuedConnection);
    form.ProcessMessagesIfBusy();
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(form.Busy);

    form.SetBusy(true);
    form.ProcessMessagesIfBusy();
    EXPECT_TRUE(delivered);
    // Unlike `RunBusy`, this call doesn't put back the value it found: the flag was true before
    // and is false after.
    EXPECT_FALSE(form.Busy);
}

// ---- Main menu -------------------------------------------------------------------------

TEST(FormMainMenu, OnlyTheMenusOfTheMainMenuBarFireTheEvent)
{
    TForm_Base form;
    auto* bar = new QMenuBar(&form);
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    QMenu* recent = file->addMenu(QStringLiteral("Recent"));
    form.SetMainMenu(bar);
    std::vector<QObject*> senders;
    form.OnInitMainMenu = [&](QObject* sender) { senders.push_back(sender); };
    QMenu popup;
    popup.addAction(QStringLiteral("Edit"));

    // `popup` returns at once, where `exec` would wait for the user. Hiding the menu straight away
    // makes the next opening a new show.
    const auto open = [](QMenu* menu) {
        menu->popup(QPoint(10, 10));
        menu->hide();
    };
    open(file);
    // The handler is told the menu bar, not the menu that opened.
    EXPECT_EQ(senders, (std::vector<QObject*>{bar}));
    open(recent);
    open(&popup);
    // Still one: neither a submenu nor a popup outside the bar raises the event.
    EXPECT_EQ(senders.size(), 1u);

    // A menu added to the bar later counts too.
    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    open(help);
    EXPECT_EQ(senders.size(), 2u);

    // The menus stay connected after the handler is taken away, so opening one has to cope with an
    // empty handler.
    form.OnInitMainMenu = nullptr;
    EXPECT_NO_THROW(open(file));
}

} // namespace

// A form that grows while it is shown moves back inside the screen's work
// area, and shrinks to it as far as its minimum size allows; one that fits
// stays where it is. (Positions are of the window frame; -1 stands for the
// position that puts the frame's far edge on the area's edge.)
TEST(FormOnScreen, AGrowingFormStaysInsideTheWorkArea)
{
    const QRect area(0, 0, 1280, 800);
    // Answers a fixed area for as long as `install` lives, so the result doesn't depend on the
    // screen the tests run on.
    TScopedInstall<TScreenWorkArea> install(ScreenWorkAreaSeam(), [area](const QWidget*) { return area; });
    const struct
    {
        const char* Name;
        QPoint At;
        QSize Grown;
        int MinimumWidth;
        QPoint Expected;
        // The client width afterwards; 0: as grown.
        int Width;
    } cases[] = {
        {"fits", {350, 100}, {600, 400}, 0, {350, 100}, 0},
        {"past the right edge", {350, 100}, {1067, 400}, 0, {-1, 100}, 0},
        {"past the bottom edge", {100, 500}, {600, 500}, 0, {100, -1}, 0},
        {"wider than the area", {350, 100}, {1500, 400}, 0, {0, 100}, -1},
        {"wider than the area at its minimum", {350, 100}, {1500, 400}, 1400, {0, 100}, 1400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm_Base form;
        form.setMinimumWidth(c.MinimumWidth);
        form.resize(300, 200);
        form.move(c.At);
        form.show();
        QCoreApplication::processEvents();
        form.resize(c.Grown);
        QCoreApplication::processEvents();
        const QRect frame = form.frameGeometry();
        // What the window frame adds around the client area. The form is resized by client size
        // but placed by its frame, so the checks below need both.
        const QSize margins = frame.size() - form.geometry().size();
        // Zero keeps the grown width, a negative value means the area's width less the frame, and
        // a positive one is taken as it is. A 1500 wide form without margins ends at 1280, or at
        // 1400 if that is its minimum.
        const int width = c.Width == 0 ? c.Grown.width() : c.Width < 0 ? area.width() - margins.width() : c.Width;
        EXPECT_EQ(form.width(), width);
        EXPECT_EQ(form.height(), c.Grown.height());
        // `QRect::right` is the last column inside, 1279 here, hence the + 1. A frame 1067 wide
        // then starts at 1280 - 1067 = 213.
        EXPECT_EQ(frame.left(), c.Expected.x() < 0 ? area.right() + 1 - frame.width() : c.Expected.x());
        EXPECT_EQ(frame.top(), c.Expected.y() < 0 ? area.bottom() + 1 - frame.height() : c.Expected.y());
    }
}

TEST(FormOnScreen, AFrameIsKeptInsideTheAreaRightAndBottomFirst)
{
    // The area doesn't start at zero, so a mix-up of size and edge would show: its right edge is
    // 900 and its bottom edge 650.
    const QRect area(100, 50, 800, 600);
    EXPECT_EQ(KeepRectInWorkArea(QRect(200, 100, 300, 200), area), QRect(200, 100, 300, 200));
    // The far edges would be at 1000 and 700, so the frame moves to 900 - 300 = 600 and 650 - 200
    // = 450.
    EXPECT_EQ(KeepRectInWorkArea(QRect(700, 500, 300, 200), area), QRect(600, 450, 300, 200));
    EXPECT_EQ(KeepRectInWorkArea(QRect(0, 0, 300, 200), area), QRect(100, 50, 300, 200));
    // Too large both ways: the frame is cut to the area's size and placed at its corner.
    EXPECT_EQ(KeepRectInWorkArea(QRect(500, 100, 900, 700), area), QRect(100, 50, 800, 600));
    // An empty area gives nothing to fit into, so the frame comes back unchanged.
    EXPECT_EQ(KeepRectInWorkArea(QRect(500, 100, 300, 200), QRect()), QRect(500, 100, 300, 200));
}
