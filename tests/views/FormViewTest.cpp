// The view form: what it is bound to, how model objects construct it, and
// how notifications reach it.
#include "views/FormView.h"
#include "foundation/services/Prompt.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <vector>

namespace {

class TPump : public TObjectBase
{
public:
    explicit TPump(IObjectInterface* owner = nullptr) : TObjectBase(owner)
    {
        Speed = NewField<TFieldInteger>(QStringLiteral("Speed"));
    }
    TFieldInteger* Speed;
};

// A dialog that observes the object it is bound to and records what it is told.
class TPumpForm : public TForm_View
{
public:
    using TForm_View::TForm_View;
    // Takes the form off the object's observer list before it is gone, so the object isn't left
    // with a dangling pointer. The tests declare the object before its forms, so it is still alive
    // here.
    ~TPumpForm() override { DetachFromModel(); }

    void AttachToModel() override
    {
        // A form built without an object has nothing to observe.
        if (BoundObject)
            BoundObject->AddObserver(this);
    }
    void DetachFromModel() override
    {
        // May run twice, once called by a test and again from the destructor, so removing an
        // observer that is no longer listed has to be harmless.
        if (BoundObject && BoundObject->IsValid())
            BoundObject->RemoveObserver(this);
    }
    void Notify(TObjectMessage message) override { Received.push_back(message); }
    // Puts the message in the same list as `Notify` and the sender in a list of its own, so
    // `ForwardedFrom` tells how many of the messages were forwarded.
    void NotifyFrom(IObjectObserver* sender, TObjectMessage message) override
    {
        ForwardedFrom.push_back(sender);
        Received.push_back(message);
    }

    std::vector<TObjectMessage> Received;
    std::vector<IObjectObserver*> ForwardedFrom;
};

// A dialog that closes itself as soon as it shows, with the given result.
class TClosingForm : public TForm_View
{
public:
    // Passes whatever arguments it gets to the matching base constructor, so one template serves
    // plain, object and list construction.
    template <class... TArgs> explicit TClosingForm(TArgs... args) : TForm_View(args...) { ++Alive; }
    ~TClosingForm() override { --Alive; }
    // These are static because the list creates and frees the dialog within its own call, where a
    // test has no instance to set up or ask.
    static inline int CloseWith = QDialog::Accepted;
    static inline int Alive = 0;
    static inline int Shown = 0;

protected:
    void showEvent(QShowEvent* event) override
    {
        TForm_View::showEvent(event);
        ++Shown;
        // Closing waits for the next turn of the event loop, so the show is finished first. With
        // `this` as context the timer is dropped if the dialog is destroyed before it fires.
        QTimer::singleShot(0, this, [this] { done(CloseWith); });
    }
};

// An observer that is not a view form.
class TPlainObserver : public IObjectObserver
{
public:
    // Counts both kinds of notification, so a zero shows that neither got through.
    int Notifications = 0;
    bool CanLeaveView() override { return true; }
    TNotifyFromHandler GetNotifyFromHandler() override { return nullptr; }
    void NotifyFrom(IObjectObserver*, TObjectMessage) override { ++Notifications; }
    void Notify(TObjectMessage) override { ++Notifications; }
    TNotifyHandler GetNotifyHandler() override { return nullptr; }
    void AttachToModel() override {}
    void DetachFromModel() override {}
    void LoadView() override {}
    void RefreshView() override {}
};

TEST(FormViewBinding, EachConstructionBindsItsReferences)
{
    TObjectListBase list;
    TPump pump, other;
    const TObjectArray both{&pump, &other};

    const TForm_View plain;
    const TForm_View forObject(nullptr, &pump);
    // A list without an object stands for an item that is yet to be created.
    const TForm_View forNewItem(nullptr, &list, nullptr);
    const TForm_View forItem(nullptr, &list, &pump);
    const TForm_View forObjects(nullptr, &list, &pump, both);

    struct TCase
    {
        const char* Name;
        // A reference, since Qt widgets can't be copied; the forms above outlive the table.
        const TForm_View& Form;
        TObjectBasic* Object;
        TObjectListBase* List;
        qsizetype Objects;
    };
    for (const TCase& c : {TCase{"plain", plain, nullptr, nullptr, 0}, TCase{"object", forObject, &pump, nullptr, 0},
                           TCase{"new item", forNewItem, nullptr, &list, 0}, TCase{"item", forItem, &pump, &list, 0},
                           TCase{"objects", forObjects, &pump, &list, 2}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Form.BoundObject, c.Object);
        EXPECT_EQ(c.Form.OwningList, c.List);
        EXPECT_EQ(c.Form.BoundObjects.size(), c.Objects);
    }
    // The count alone wouldn't show that the same objects arrived in the same order.
    EXPECT_EQ(forObjects.BoundObjects, both);
}

TEST(FormViewBinding, BoundObjectOfClassFallsBackToTheFirstOfTheArray)
{
    TObjectListBase list;
    TPump pump;
    EXPECT_EQ(TForm_View(nullptr, &pump).BoundObjectOfClass<TPump>(), &pump);
    EXPECT_EQ(TForm_View(nullptr, &list).BoundObjectOfClass<TPump>(), nullptr);
    EXPECT_EQ(TForm_View(nullptr, nullptr, nullptr, {&pump, &list}).BoundObjectOfClass<TPump>(), &pump);
    // The array isn't searched: its first entry is of another class, so the pump behind it isn't
    // found.
    EXPECT_EQ(TForm_View(nullptr, nullptr, nullptr, {&list, &pump}).BoundObjectOfClass<TPump>(), nullptr);
    EXPECT_EQ(TForm_View().BoundObjectOfClass<TPump>(), nullptr);
    // A bound object of another class wins over a matching array.
    EXPECT_EQ(TForm_View(nullptr, nullptr, &list, {&pump}).BoundObjectOfClass<TPump>(), nullptr);
}

TEST(FormViewBinding, AsFormViewAnswersNilForOtherObjects)
{
    TForm_View form;
    TForm_Base base;
    TPlainObserver observer;
    // The casts choose which base the form is handed over as, so the lookup is tried both from the
    // Qt side and from the model side.
    EXPECT_EQ(AsForm_View(static_cast<QObject*>(&form)), &form);
    EXPECT_EQ(AsForm_View(static_cast<QObject*>(&base)), nullptr);
    EXPECT_EQ(AsForm_View(static_cast<IObjectInterface*>(&form)), &form);
    EXPECT_EQ(AsForm_View(static_cast<IObjectInterface*>(&observer)), nullptr);
}

TEST(FormViewBinding, FixMinimumSizeKeepsTheFormFromShrinking)
{
    TForm_View form;
    form.resize(320, 180);
    // Takes the present size as the minimum, so the later request for 100 × 50 is held at 320 ×
    // 180.
    form.FixMinimumSize();
    form.resize(100, 50);
    EXPECT_EQ(form.size(), QSize(320, 180));
}

// ---- Construction by model objects -------------------------------------------------

TEST(FormViewClass, ObjectsAndListsConstructTheirDialogs)
{
    // The object and the list are given its address, so it is static and outlasts both of them.
    static const TFormViewClassOf<TClosingForm> editForm;
    TObjectListBase list;
    TPump pump;
    pump.SetEditFormClass(&editForm);
    list.SetItemEditFormClass(&editForm);
    list.SetMaxCount(10);

    // An object edits itself: no list.
    std::unique_ptr<IViewForm> own = pump.CreateEditForm(nullptr);
    // The interface pointer hides the concrete class. The cast proves which class was built, and
    // the form stays owned by `own`.
    auto* ownForm = dynamic_cast<TClosingForm*>(own.get());
    ASSERT_NE(ownForm, nullptr);
    EXPECT_EQ(ownForm->BoundObject, &pump);
    EXPECT_EQ(ownForm->OwningList, nullptr);

    // Generic code builds a dialog for an object.
    std::unique_ptr<IViewForm> forObject = pump.CreateFormOfClass(nullptr, &editForm);
    ASSERT_NE(forObject, nullptr);
    EXPECT_EQ(dynamic_cast<TClosingForm*>(forObject.get())->BoundObject, &pump);

    // A list adds a new item: the list, no item; the modal result comes back.
    struct TCase
    {
        int Close;
        int Result;
    };
    // `Accepted` and `Rejected` come back as `mrOk` and `mrCancel`, while another code such as
    // `mrYes` is handed through unchanged.
    for (const TCase c : {TCase{QDialog::Accepted, mrOk}, TCase{QDialog::Rejected, mrCancel}, TCase{mrYes, mrYes}}) {
        SCOPED_TRACE(c.Close);
        // Has to be set before the call below, which returns after the dialog has closed.
        TClosingForm::CloseWith = c.Close;
        TClosingForm::Shown = 0;
        // The two dialogs built above are still alive, so the check compares with this count and
        // not with zero.
        const int alive = TClosingForm::Alive;
        QWidget owner;
        EXPECT_EQ(list.AddWithEditForm(&owner, {}), c.Result);
        EXPECT_EQ(TClosingForm::Shown, 1);
        EXPECT_EQ(TClosingForm::Alive, alive); // freed with the call
    }
}

TEST(FormViewClass, TheOwnerBecomesTheParent)
{
    static const TFormViewClassOf<TClosingForm> editForm;
    QWidget owner;
    TPump pump;
    // Declared after `owner`, so the pointer deletes the form first and the parent finds no child
    // left to delete a second time.
    std::unique_ptr<IViewForm> form = editForm.CreateForObject(&owner, &pump);
    EXPECT_EQ(dynamic_cast<TClosingForm*>(form.get())->parentWidget(), &owner);
}

// ---- Notifications -------------------------------------------------------------------

TEST(FormViewNotify, AnEditIsNotToldBackToTheDialogThatMadeIt)
{
    TPump pump;
    TPumpForm editing(nullptr, &pump);
    TPumpForm watching(nullptr, &pump);
    editing.AttachToModel();
    watching.AttachToModel();

    // Names the form that made the edit, which lets the notification pass over that one and reach
    // the others.
    pump.Speed->SetValueFromEditor(&editing, 1450);

    EXPECT_TRUE(editing.Received.empty());
    ASSERT_EQ(watching.Received.size(), 1u);
    EXPECT_EQ(watching.Received[0].Code, omValueChanged);
    // The sender is the field, although the forms observe the pump: a change in a field reaches
    // the observers of its object.
    EXPECT_EQ(watching.Received[0].Sender, pump.Speed);
}

TEST(FormViewNotify, DetachedDialogsHearNothing)
{
    TPump pump;
    TPumpForm form(nullptr, &pump);
    form.AttachToModel();
    form.DetachFromModel();
    // Sent by the object itself with no editor named, so only the detaching can explain the
    // silence.
    pump.NotifyObservers(&pump, omRefresh, nullptr);
    EXPECT_TRUE(form.Received.empty());
    EXPECT_EQ(pump.ObserverCount(), 0);
}

TEST(FormViewNotify, HandlersDeliverACopyOnlyToViewForms)
{
    TPumpForm form;
    TPlainObserver plain;
    TPump pump;
    TObjectMessage message = InitObjectMessage(omRefresh, &pump, 7);

    // The handlers are plain callables that take the receiver as their first argument; the
    // forwarding one takes the sender second.
    form.GetNotifyHandler()(&form, message);
    form.GetNotifyFromHandler()(&form, &plain, message);
    // The receiver is not a view form here, so both dispatches drop the message. That is why the
    // plain observer's count stays at zero.
    TForm_View::DispatchNotify(&plain, message);
    TForm_View::DispatchNotifyFrom(&plain, &form, message);

    ASSERT_EQ(form.Received.size(), 2u);
    EXPECT_EQ(form.Received[0].Parameter, 7);
    EXPECT_EQ(form.ForwardedFrom, (std::vector<IObjectObserver*>{&plain}));
    EXPECT_EQ(plain.Notifications, 0);
}

TEST(FormViewNotify, TheBaseAnswersAndIgnoresEverything)
{
    TForm_View form;
    EXPECT_TRUE(form.CanLeaveView());
    EXPECT_TRUE(form.CanLeave());
    EXPECT_TRUE(form.ValidateInput(true));
    EXPECT_TRUE(form.ApplyInput());
    TPump pump;
    // Bound by hand after construction, so that `AttachToModel` has an object it could register
    // with.
    form.BoundObject = &pump;
    form.AttachToModel();
    EXPECT_EQ(pump.ObserverCount(), 0); // a dialog observes only when a subclass says so
}

} // namespace
