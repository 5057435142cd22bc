// The text field frame: Enter applies, Esc reverts, leaving the edit applies,
// a refused value shows in the error balloon, and errors of other kinds
// reach the caller.
#include "FrameTestSupport.h"
#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "project/folder/ProjectChangeScope.h"
#include "views/ViewsServices.h"
#include "views/frames/FormBubbleHint.h"
#include "views/frames/FrameViewFieldString.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace tarvix::test;

namespace {

// Records what reaches the frame as an observer.
class TRecordingFieldFrame : public TFrame_ViewFieldString
{
public:
    using TFrame_ViewFieldString::TFrame_ViewFieldString;
    int Notified = 0;
    // Only counts and does not pass the message on to the base class, so the tests can tell
    // whether an edit notified its own frame.
    void Notify(TObjectMessage) override { ++Notified; }
};

// A tank whose label field starts as "North", shown in a field frame that has the keyboard focus.
// Members are destroyed in reverse order: the host and its child frame go before the tank they
// show, and the balloon is taken out of its seam before it is destroyed.
struct TFieldFrameFixture
{
    TFieldFrameFixture()
    {
        // Long enough that the balloon cannot time out before a test checks whether it is visible.
        balloon.HoldTime = 60000;
        frame = new TRecordingFieldFrame(&host, tank.Label);
        host.Layout->addWidget(frame);
        frame->LoadView();
        // The same observer joins both the tank and its label, so one applied change is counted
        // twice. This is where the 2 in the case table comes from.
        tank.AddObserver(&other);
        tank.Label->AddObserver(&other);
        // The frame is no observer of its field; put it in the list to see
        // that the edit skips it.
        tank.Label->AddObserver(frame);
        // Counts the text changes made while Updating is off, the ones that a change handler would
        // take for the user's typing.
        QObject::connect(frame->Edit_FieldValue, &QLineEdit::textChanged, [this] {
            if (!frame->Updating)
                ++changeHandlerRuns;
        });
        host.ShowActive();
        frame->Edit_FieldValue->setFocus();
        // Focus may arrive only after events have been processed. The tests type into the edit and
        // leave it, so they must not start before it has the focus.
        WaitUntil([this] { return frame->Edit_FieldValue->hasFocus(); }, 2000);
    }
    // The frame was put into the label's list by hand, so it is taken out by hand too, while it
    // still exists: the host deletes it right after this body.
    ~TFieldFrameFixture() { tank.Label->RemoveObserver(frame); }

    // Replaces the whole text by key strokes, then resets the counter so that it covers only what
    // happens after the typing.
    void Type(const QString& text)
    {
        frame->Edit_FieldValue->selectAll();
        QTest::keyClicks(frame->Edit_FieldValue, text);
        changeHandlerRuns = 0;
    }

    TForm_BubbleHint balloon;
    TScopedInstall<TForm_BubbleHint*> installBalloon{BubbleHintSeam(), &balloon};
    TTank tank;
    TRecordingObserver other;
    THostWindow host;
    TRecordingFieldFrame* frame = nullptr;
    int changeHandlerRuns = 0;
};

enum class TAction
{
    Enter,
    Esc,
    Exit
};

TEST(FieldFrame, EnterEscAndExitOverOneStringField)
{
    struct TCase
    {
        const char* Name;
        QString Typed;
        TAction Action;
        QString ModelAfter;
        QString EditAfter;
        bool BalloonShown;
        int OthersTold;
    };
    const QString esc = QStringLiteral("\n\nPress ESC to revert to the current value.");
    // The label takes 3 to 12 characters. "W" has 1 and "Far away in the west" has 20, so both are
    // refused: the model keeps "North", the edit keeps the typed text and no observer is told.
    const TCase cases[] = {
        {"enter applies", QStringLiteral("South"), TAction::Enter, QStringLiteral("South"), QStringLiteral("South"),
         false, 2},
        {"esc restores", QStringLiteral("South"), TAction::Esc, QStringLiteral("North"), QStringLiteral("North"), false,
         0},
        {"exit applies", QStringLiteral("East"), TAction::Exit, QStringLiteral("East"), QStringLiteral("East"), false,
         2},
        {"too short on enter", QStringLiteral("W"), TAction::Enter, QStringLiteral("North"), QStringLiteral("W"), true,
         0},
        {"too long on exit", QStringLiteral("Far away in the west"), TAction::Exit, QStringLiteral("North"),
         QStringLiteral("Far away in the west"), true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new fixture for each case, so that message counts, balloon and focus do not carry over
        // from the case before.
        TFieldFrameFixture f;
        ASSERT_TRUE(f.frame->Edit_FieldValue->hasFocus());
        EXPECT_EQ(f.frame->Label_FieldName->text(), QStringLiteral("Tank label"));
        EXPECT_EQ(f.frame->Edit_FieldValue->text(), QStringLiteral("North"));
        f.Type(c.Typed);
        switch (c.Action) {
        case TAction::Enter:
            QTest::keyClick(f.frame->Edit_FieldValue, Qt::Key_Return);
            break;
        case TAction::Esc:
            QTest::keyClick(f.frame->Edit_FieldValue, Qt::Key_Escape);
            break;
        case TAction::Exit:
            f.host.Other->setFocus();
            break;
        }
        EXPECT_EQ(f.tank.Label->GetValue(), c.ModelAfter);
        EXPECT_EQ(f.frame->Edit_FieldValue->text(), c.EditAfter);
        EXPECT_EQ(f.other.CountOf(omValueChanged), c.OthersTold);
        // The frame is in the label's list, yet it hears nothing even when the value changes: an
        // edit leaves out the frame it came from.
        EXPECT_EQ(f.frame->Notified, 0);
        EXPECT_EQ(f.balloon.isVisible(), c.BalloonShown);
        if (c.BalloonShown) {
            const QString limit = c.Typed.size() < 3 ? QStringLiteral("Tank label: Minimum length is 3")
                                                     : QStringLiteral("Tank label: Maximum length is 12");
            EXPECT_EQ(f.balloon.Label_Hint->text(), limit + esc);
            EXPECT_EQ(f.balloon.size(), QSize(255, 135));
            // The rejected text keeps the focus.
            EXPECT_TRUE(f.frame->Edit_FieldValue->hasFocus());
        }
        // Esc does change the text of the edit, but with Updating on, so the counter stays at 0.
        if (c.Action == TAction::Esc) {
            EXPECT_EQ(f.changeHandlerRuns, 0);
        }
    }
}

TEST(FieldFrame, EscAfterARefusedValueShowsTheModelValueAgain)
{
    TFieldFrameFixture f;
    f.Type(QStringLiteral("W"));
    QTest::keyClick(f.frame->Edit_FieldValue, Qt::Key_Return);
    ASSERT_TRUE(f.balloon.isVisible());
    QTest::keyClick(f.frame->Edit_FieldValue, Qt::Key_Escape);
    EXPECT_EQ(f.frame->Edit_FieldValue->text(), QStringLiteral("North"));
    EXPECT_EQ(f.changeHandlerRuns, 0);
    EXPECT_FALSE(f.frame->Updating);
}

TEST(FieldFrame, LeavingTheViewAppliesAPendingEditOrKeepsTheUserThere)
{
    TFieldFrameFixture f;
    f.Type(QStringLiteral("W"));
    // Leaving first tries to apply the pending edit, and the refusal of "W" is what keeps the user
    // there.
    EXPECT_FALSE(f.frame->CanLeave());
    EXPECT_EQ(f.tank.Label->GetValue(), QStringLiteral("North"));
    f.Type(QStringLiteral("Westwood"));
    EXPECT_TRUE(f.frame->CanLeave());
    EXPECT_EQ(f.tank.Label->GetValue(), QStringLiteral("Westwood"));
    // Without the focus in the edit there is nothing to apply.
    f.host.Other->setFocus();
    // "X" is below the minimum length and would be refused if it were applied, so the true answer
    // below shows that no attempt was made.
    f.frame->Edit_FieldValue->setText(QStringLiteral("X"));
    EXPECT_TRUE(f.frame->CanLeave());
    EXPECT_EQ(f.tank.Label->GetValue(), QStringLiteral("Westwood"));
}

TEST(FieldFrame, AReadOnlyFieldNeverReachesTheModel)
{
    TTank tank;
    int validations = 0;
    // Counting validations shows that the frame stops before it offers the value, and not merely
    // that the model turned it down.
    tank.Label->SetOnValidate([&validations](TFieldDynamic*, QString&) { ++validations; });
    tank.Label->SetReadOnly(true);
    THostWindow host;
    auto* frame = new TFrame_ViewFieldString(&host, tank.Label);
    frame->LoadView();
    EXPECT_TRUE(frame->Edit_FieldValue->isReadOnly());
    frame->Edit_FieldValue->setText(QStringLiteral("South"));
    EXPECT_FALSE(frame->ApplyEdit());
    // The handlers are called directly, since the host is never shown and the edit has no focus to
    // receive real keys or lose.
    frame->Edit_FieldValueKeyDown(Qt::Key_Return);
    frame->Edit_FieldValueExit();
    EXPECT_EQ(validations, 0);
    EXPECT_EQ(tank.Label->GetValue(), QStringLiteral("North"));
}

TEST(FieldFrame, AFrameOverAModelObjectHasNoFieldAppliesNothingAndObservesIt)
{
    TTank tank;
    THostWindow host;
    auto* frame = new TFrame_ViewFieldString(&host, &tank);
    EXPECT_EQ(frame->StringField, nullptr);
    EXPECT_TRUE(frame->Label_FieldName->text().isEmpty());
    EXPECT_FALSE(frame->ApplyEdit());
    // Made for an object, the frame joins its list, and leaves it when freed.
    EXPECT_TRUE(tank.HasObserver(static_cast<IObjectObserver*>(frame)));
    delete frame;
    EXPECT_EQ(tank.ObserverCount(), 0);
}

TEST(FieldFrame, OtherErrorsReachTheCallerAndTheKeyHandlerShowsThem)
{
    TFieldFrameFixture f;
    // A plain Exception stands for an error that is not about the value's limits; it must not end
    // up in the balloon.
    f.tank.Label->SetOnValidate([](TFieldDynamic*, QString&) { throw Exception(QStringLiteral("Disk on fire")); });
    f.Type(QStringLiteral("South"));
    {
        // Inside a command under way the error is the command's.
        const TProjectChangeScope command(nullptr);
        // With the scope open, the frame neither shows nor swallows the error, and the key handler
        // passes it on in the same way.
        EXPECT_THROW(f.frame->ApplyEdit(), Exception);
        EXPECT_THROW(f.frame->Edit_FieldValueKeyDown(Qt::Key_Return), Exception);
        EXPECT_FALSE(f.balloon.isVisible());
    }
    // On its own the edit is a command: the error is shown once.
    TestPrompt().Clear();
    EXPECT_FALSE(f.frame->ApplyEdit());
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Disk on fire")});
    EXPECT_FALSE(f.balloon.isVisible());

    // From the keyboard the error ends where the user's command does.
    TestPrompt().Clear();
    QTest::keyClick(f.frame->Edit_FieldValue, Qt::Key_Return);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Disk on fire")});
    // The failed attempts left the model as it was, although "South" is within the length limits.
    EXPECT_EQ(f.tank.Label->GetValue(), QStringLiteral("North"));
}

TEST(FieldFrame, TheModelMakesItsTextFieldsFramesThroughTheRegisteredClass)
{
    // The registration has to be in place before CreateView, which gets the frame from the class
    // registered for text fields.
    TServiceScope services;
    RegisterViewClasses(services);
    TTank tank;
    THostWindow host;
    QWidget* view = tank.Label->CreateView(&host);
    auto* frame = qobject_cast<TFrame_ViewFieldString*>(view);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->StringField, tank.Label);
    EXPECT_TRUE(frame->objectName().startsWith(QStringLiteral("Frame_ViewFieldString_")));
    // Sized to its controls: the edit's right edge, the name panel's bottom.
    EXPECT_EQ(frame->width(), frame->Edit_FieldValue->geometry().right() + 1);
    // QRect's bottom(), like right(), names the last pixel inside the rectangle, so the size is
    // one more.
    EXPECT_EQ(frame->height(), frame->Panel_FieldName->geometry().bottom() + 1);
}

} // namespace
