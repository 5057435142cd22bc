#include "views/frames/FrameView.h"

#include "project/folder/ProjectChangeScope.h"
#include "project/units/UnitObject.h"
#include "views/frames/FormBubbleHint.h"

#include <QCoreApplication>

TFrame_View::TFrame_View(QWidget* parent, TObjectBasic* object, const QString& componentName)
    : TFrame_Base(parent, componentName)
{
    Updating = false;
    BoundObject = object;
}

TFrame_View::TFrame_View(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                         const QString& componentName)
    : TFrame_View(parent, object, componentName)
{
    BoundObjects = objects;
}

TFrame_View::~TFrame_View()
{
    Updating = true;
    DetachFromModel();
}

bool TFrame_View::RunProjectEdit(const std::function<bool()>& edit)
{
    // While the project waits to be read again after a failed edit, memory
    // still holds that edit: a further one (the focus moving on to the next
    // field as the failed one ended) would store it. The pages go with the
    // reading, and what they hold with them.
    if (ProjectChangesDiscarded())
        return false;
    // The queued reading again is the application's: the project is read
    // again even when this frame has gone meanwhile.
    return RunProjectChangeQueued(EditedProject(), QCoreApplication::instance(), edit);
}

TProject* TFrame_View::EditedProject() const
{
    if (const TUnit* unit = TUnit::FindOwningUnit(
            BoundObject ? BoundObject : (BoundObjects.isEmpty() ? nullptr : BoundObjects.first())))
        return unit->GetProject();
    // An object that is not owned by its unit (a port's settings): the
    // project of the page that holds this frame.
    for (const QWidget* parent = parentWidget(); parent; parent = parent->parentWidget())
        if (const auto* page = qobject_cast<const TFrame_View*>(parent))
            return page->EditedProject();
    return nullptr;
}

bool TFrame_View::CanLeave()
{
    return CanLeaveView();
}

void TFrame_View::PrepareShow() {}

void TFrame_View::InitialiseView() {}

bool TFrame_View::ValidateInput(bool)
{
    return true;
}

bool TFrame_View::ApplyInput()
{
    return true;
}

bool TFrame_View::CanLeaveView()
{
    return true;
}

void TFrame_View::Notify(TObjectMessage) {}

void TFrame_View::NotifyFrom(IObjectObserver*, TObjectMessage) {}

void TFrame_View::AttachToModel()
{
    if (AsObjectBase(BoundObject))
        FObservation.Attach(BoundObject);
}

void TFrame_View::DetachFromModel()
{
    FObservation.DetachAll();
}

void TFrame_View::LoadView() {}

void TFrame_View::RefreshView() {}

IObjectObserver::TNotifyHandler TFrame_View::GetNotifyHandler()
{
    return &DispatchNotify;
}

IObjectObserver::TNotifyFromHandler TFrame_View::GetNotifyFromHandler()
{
    return &DispatchNotifyFrom;
}

void TFrame_View::DispatchNotify(IObjectObserver* observer, TObjectMessage message)
{
    if (TFrame_View* frame = AsFrame_View(observer))
        frame->Notify(message);
}

void TFrame_View::DispatchNotifyFrom(IObjectObserver* observer, IObjectObserver* sender, TObjectMessage message)
{
    if (TFrame_View* frame = AsFrame_View(observer))
        frame->NotifyFrom(sender, message);
}

void TFrame_View::ShowFieldErrorHint(const QString& text, bool withEscLine, QWidget* control, int width, int height)
{
    const QString shown = withEscLine ? text + QStringLiteral("\r\n\r\n") + EscRevertLine : text;
    TForm_BubbleHint* balloon = BubbleHint();
    if (balloon) {
        balloon->SetHintText(shown, width, height);
        balloon->PlaceAt(control, false);
        balloon->ShowHint();
    }
    if (control)
        control->setFocus(Qt::OtherFocusReason);
}

TFrame_View* TFrame_View::CreateFrameOfClass(QWidget* parent, const TFrameViewClass* frameClass, TObjectBasic* object,
                                             const TObjectArray& objects)
{
    const auto* viewClass = dynamic_cast<const TFrame_ViewClass*>(frameClass);
    return viewClass ? viewClass->CreateFrame(parent, object, objects) : nullptr;
}

TFrame_View* AsFrame_View(QObject* object)
{
    return qobject_cast<TFrame_View*>(object);
}

TFrame_View* AsFrame_View(IObjectInterface* object)
{
    return dynamic_cast<TFrame_View*>(object);
}
