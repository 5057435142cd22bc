// The frame base and the view frame: names, the updating flag, the wheel
// guard, binding to model objects and leaving their observer lists.
#include "views/frames/FrameView.h"
#include "FrameTestSupport.h"
#include "views/frames/FrameViewFieldString.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace tarvix::test;

namespace {

// A view frame that observes its object and records what it is told.
class TTankFrame : public TFrame_View
{
public:
    TTankFrame(QWidget* parent, TObjectBasic* object) : TFrame_View(parent, object, QStringLiteral("Frame_Tank")) {}
    TTankFrame(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
        : TFrame_View(parent, object, objects, QStringLiteral("Frame_Tank"))
    {}
    // The codes are kept in order of arrival, so a message delivered twice would show as a second
    // element and fail the comparisons with a one-element vector.
    std::vector<int> Codes;
    bool UpdatingWhenTold = false;
    void Notify(TObjectMessage message) override
    {
        Codes.push_back(message.Code);
        UpdatingWhenTold = Updating;
    }
};

// Frame constructors and NextFrameViewName draw on one counter, although their prefixes differ.
// With the counter at 7 the first frame becomes Frame_Base_7 and the next generated name is
// FrameView_8.
TEST(FrameBase, NamesCountOnAndAClashBeyond101AttemptsLeavesTheConstructor)
{
    // The host is declared before the frames and holders that are its children. They are destroyed
    // first and leave its child list; in the other order the host would delete objects that live
    // on the stack.
    QWidget host;
    // Read before the frame is made, because the constructor moves the counter on.
    const qint64 next = FrameViewNameCounter();
    TFrame_Base first(&host);
    EXPECT_EQ(first.objectName(), QStringLiteral("Frame_Base_%1").arg(next));
    EXPECT_EQ(NextFrameViewName(), QStringLiteral("FrameView_%1").arg(next + 1));

    // A sibling holds the next name: the one after it is taken.
    QObject clash(&host);
    // The counter holds the number that will be tried next, so this sibling sits exactly on the
    // first name the second frame tries.
    clash.setObjectName(QStringLiteral("Frame_Base_%1").arg(FrameViewNameCounter()));
    TFrame_Base second(&host);
    // With the counter at 9 the name Frame_Base_9 is refused, Frame_Base_10 is taken and the
    // counter ends at 11, so the name in use is the counter less one.
    EXPECT_EQ(second.objectName(), QStringLiteral("Frame_Base_%1").arg(FrameViewNameCounter() - 1));

    // The first attempt and 100 more all clash.
    std::vector<std::unique_ptr<QObject>> holders;
    const qint64 start = FrameViewNameCounter();
    // The blocked names run from start to start + 100, an unbroken run of 101. A gap in it would
    // let the constructor succeed.
    for (int i = 0; i < 101; ++i) {
        holders.push_back(std::make_unique<QObject>(&host));
        holders.back()->setObjectName(QStringLiteral("Frame_Base_%1").arg(start + i));
    }
    // Counted after the holders are in place, so the comparison below shows that a constructor
    // that raises leaves no half-made child in the host.
    const int childrenBefore = static_cast<int>(host.children().size());
    EXPECT_THROW(TFrame_Base failing(&host), EComponentError);
    EXPECT_EQ(host.children().size(), childrenBefore);
    // With one free number left the frame is made.
    holders.push_back(std::make_unique<QObject>(&host));
    holders.back()->setObjectName(QStringLiteral("Frame_Base_%1").arg(FrameViewNameCounter()));
    // Erasing the pointer deletes the QObject, which takes itself out of the host's children and
    // so gives its name back.
    holders.erase(holders.begin());
    TFrame_Base last(&host);
    EXPECT_FALSE(last.objectName().isEmpty());
}

// An inner RunUpdating must put back the value it found, not simply clear the flag: the outer call
// is still running when the inner one ends. The exception has to reach the caller with the flag
// already restored.
TEST(FrameBase, RunUpdatingRestoresTheFlagAlsoWhenTheCallRaises)
{
    TFrame_Base frame;
    bool inside = false;
    frame.RunUpdating([&] {
        frame.RunUpdating([&] { inside = frame.Updating; });
        EXPECT_TRUE(frame.Updating);
    });
    EXPECT_TRUE(inside);
    EXPECT_FALSE(frame.Updating);
    EXPECT_THROW(frame.RunUpdating([] { throw Exception(QStringLiteral("x")); }), Exception);
    EXPECT_FALSE(frame.Updating);
    frame.RescaleOnce();
    EXPECT_TRUE(frame.Rescaled);
}

TEST(FrameBase, TheWheelGuardSwallowsTurnsWhileAComboBoxInTheFrameHasTheFocus)
{
    THostWindow host;
    auto* frame = new TFrame_Base(&host);
    host.Layout->addWidget(frame);
    auto* combo = new QComboBox(frame);
    combo->addItems({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")});
    // The middle item leaves room to move. On the last item a downward turn would change nothing
    // even without the guard.
    combo->setCurrentIndex(1);
    host.ShowActive();
    combo->setFocus();
    // Focus arrives through the event loop after the window is activated, so the test waits for
    // it; the focused cases below mean nothing without it.
    ASSERT_TRUE(WaitUntilFocus(combo));

    const auto turn = [combo] {
        // An angle of -120 is one notch of a common wheel, turned towards the user. An unguarded
        // combo box goes from index 1 to 2.
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so the index can be read straight afterwards.
        QApplication::sendEvent(combo, &wheel);
    };
    // With the guard, a combo box without the focus passes the turn on to
    // its parent: the wheel reaches the control under the pointer, yet never
    // changes a guarded combo box.
    struct TCase
    {
        bool Guard;
        bool ComboFocused;
        bool Swallowed;
        bool Changed;
    };
    // The four cases cover guard and focus in full. A turn is swallowed when both hold, while the
    // combo box changes whenever the guard is off, with or without the focus.
    for (const TCase c : {TCase{true, true, true, false}, TCase{true, false, false, false},
                          TCase{false, true, false, true}, TCase{false, false, false, true}}) {
        frame->ComboWheelGuard = c.Guard;
        (c.ComboFocused ? static_cast<QWidget*>(combo) : host.Other)->setFocus();
        EXPECT_EQ(frame->HandleMouseWheel(), c.Swallowed);
        // An unguarded turn leaves the index at 2, so each case starts again from 1.
        combo->setCurrentIndex(1);
        turn();
        EXPECT_EQ(combo->currentIndex() != 1, c.Changed) << c.Guard << c.ComboFocused;
    }
    EXPECT_TRUE(frame->Contains(combo));
    EXPECT_FALSE(frame->Contains(host.Other));
    EXPECT_EQ(frame->OwnerForm(), &host);
}

// Attaching twice must leave a single entry in the list: one notification then gives one code, and
// deleting the frame brings the observer count to 0.
TEST(FrameView, AFreedFrameHasLeftItsObjectsList)
{
    TTank tank;
    QWidget host;
    auto* frame = new TTankFrame(&host, &tank);
    frame->AttachToModel();
    frame->AttachToModel();
    ASSERT_TRUE(tank.HasObserver(static_cast<IObjectObserver*>(frame)));
    EXPECT_EQ(tank.ObserverCount(), 1);
    tank.NotifyObservers(&tank, omValueChanged, nullptr);
    EXPECT_EQ(frame->Codes, std::vector<int>{omValueChanged});

    delete frame;
    EXPECT_EQ(tank.ObserverCount(), 0);
    tank.NotifyObservers(&tank, omValueChanged, nullptr); // reaches nobody
}

// The object goes first and the frame second. The frame has to forget the dead object by then, or
// its destructor would reach into freed memory.
TEST(FrameView, AFrameOutlivingItsObjectIsDestroyedCleanly)
{
    auto tank = std::make_unique<TTank>();
    TObjectBase survivor;
    QWidget host;
    auto* frame = new TTankFrame(&host, tank.get());
    frame->AttachToModel();
    // A second observed object outlives the first, so the frame's destructor still has a list to
    // leave after the tank is gone.
    frame->Observation().Attach(&survivor);
    tank.reset();
    delete frame;
    EXPECT_EQ(survivor.ObserverCount(), 0);
}

// AttachToModel on a field frame enters neither the field's list nor that of the object holding
// the field.
TEST(FrameView, AFrameBoundToAFieldIsInNoList)
{
    TTank tank;
    QWidget host;
    TFrame_ViewFieldString frame(&host, tank.Label);
    frame.AttachToModel();
    EXPECT_EQ(tank.Label->ObserverCount(), 0);
    EXPECT_EQ(tank.ObserverCount(), 0);
    EXPECT_TRUE(frame.Observation().Objects().isEmpty());
}

TEST(FrameView, CreateFrameOfClassMakesViewFramesOnly)
{
    TTank tank;
    TTank other;
    QWidget host;
    const TFrameViewClassOf<TTankFrame> tankFrames;
    // The first object becomes BoundObject and the array becomes BoundObjects; the array repeats
    // the first object, and the frame keeps both as given.
    TFrame_View* frame = TFrame_View::CreateFrameOfClass(&host, &tankFrames, &tank, TObjectArray{&tank, &other});
    ASSERT_NE(dynamic_cast<TTankFrame*>(frame), nullptr);
    EXPECT_EQ(frame->parentWidget(), &host);
    EXPECT_EQ(frame->BoundObject, &tank);
    EXPECT_EQ(frame->BoundObjects, (TObjectArray{&tank, &other}));
    EXPECT_EQ(frame->BoundObjectOfClass<TTank>(), &tank);
    EXPECT_FALSE(frame->Updating);

    // A class that is no view frame's.
    class TPlainClass : public TFrameViewClass
    {
    public:
        // Both makers return a bare QWidget, for which CreateFrameOfClass answers null, as it does
        // for a null class.
        QWidget* CreateForObject(QWidget* parent, TObjectBasic*) const override { return new QWidget(parent); }
        QWidget* CreateForObjects(QWidget* parent, const TObjectArray&, TObjectListBase*) const override
        {
            return new QWidget(parent);
        }
    } plain;
    EXPECT_EQ(TFrame_View::CreateFrameOfClass(&host, &plain, &tank, {}), nullptr);
    EXPECT_EQ(TFrame_View::CreateFrameOfClass(&host, nullptr, &tank, {}), nullptr);

    // Made for one object, the frame has an empty BoundObjects; the array is filled when a list is
    // passed, as above.
    QWidget* single = tankFrames.CreateForObject(&host, &other);
    EXPECT_EQ(AsFrame_View(single)->BoundObject, &other);
    EXPECT_TRUE(AsFrame_View(single)->BoundObjects.isEmpty());
}

TEST(FrameView, NotifyHandlersReachViewFramesOnly)
{
    TTank tank;
    QWidget host;
    TTankFrame frame(&host, &tank);
    TRecordingObserver plain;
    // The handler takes its receiver as an argument, so the one obtained from the frame can be
    // called on an unrelated observer. That observer must stay untouched.
    IObjectObserver::TNotifyHandler handler = frame.GetNotifyHandler();
    handler(&frame, InitObjectMessage(omRefresh, &tank));
    handler(&plain, InitObjectMessage(omRefresh, &tank));
    EXPECT_EQ(frame.Codes, std::vector<int>{omRefresh});
    EXPECT_TRUE(plain.Messages.empty());
    EXPECT_TRUE(frame.CanLeave());
}

} // namespace
