/*
 * Gives forms bound to model objects their common ground: constructors that store the bindings,
 * and hooks that here do nothing or accept. The fuller constructors delegate to the first, then
 * fill in the bindings. Model notifications enter through the two dispatch functions, which turn
 * the observer back into its form and call Notify or NotifyFrom on it.
 */
#include "views/FormView.h"

#include "foundation/services/Prompt.h"

TForm_View::TForm_View(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("Form_View"));
    setWindowTitle(QStringLiteral("Form_View"));
}

TForm_View::TForm_View(QWidget* owner, TObjectBasic* object) : TForm_View(owner)
{
    BoundObject = object;
}

TForm_View::TForm_View(QWidget* owner, TObjectListBase* list, TObjectBasic* item) : TForm_View(owner)
{
    OwningList = list;
    BoundObject = item;
}

TForm_View::TForm_View(QWidget* owner, TObjectListBase* list, TObjectBasic* object, const TObjectArray& objects)
    : TForm_View(owner)
{
    OwningList = list;
    BoundObject = object;
    BoundObjects = objects;
}

TForm_View::~TForm_View() = default;

bool TForm_View::CanLeaveView()
{
    return true;
}

void TForm_View::Notify(TObjectMessage) {}

void TForm_View::NotifyFrom(IObjectObserver*, TObjectMessage) {}

void TForm_View::AttachToModel() {}

void TForm_View::DetachFromModel() {}

void TForm_View::LoadView() {}

void TForm_View::RefreshView() {}

IObjectObserver::TNotifyHandler TForm_View::GetNotifyHandler()
{
    // A static function has no form of its own, so DispatchNotify finds it from the observer it is
    // handed.
    return &DispatchNotify;
}

IObjectObserver::TNotifyFromHandler TForm_View::GetNotifyFromHandler()
{
    return &DispatchNotifyFrom;
}

void TForm_View::DispatchNotify(IObjectObserver* observer, TObjectMessage message)
{
    // An observer that is not a TForm_View casts to null, and its message is dropped.
    if (TForm_View* form = AsForm_View(observer))
        form->Notify(message);
}

void TForm_View::DispatchNotifyFrom(IObjectObserver* observer, IObjectObserver* sender, TObjectMessage message)
{
    if (TForm_View* form = AsForm_View(observer))
        form->NotifyFrom(sender, message);
}

bool TForm_View::ValidateInput(bool)
{
    return true;
}

bool TForm_View::ApplyInput()
{
    return true;
}

int TForm_View::ShowModal()
{
    return TForm_Base::ShowModal();
}

void TForm_View::FixMinimumSize()
{
    // Call this once the form has its final size: at 400 by 300 it can still grow, but later
    // resizes, KeepOnScreen's included, stop at 400 by 300.
    setMinimumSize(size());
}

TForm_View* AsForm_View(QObject* object)
{
    return qobject_cast<TForm_View*>(object);
}

TForm_View* AsForm_View(IObjectInterface* object)
{
    // Decided by the object's run-time type; null or an object of another class gives null, which
    // callers must test.
    return dynamic_cast<TForm_View*>(object);
}
