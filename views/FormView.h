// The view form: the base of every dialog that shows or edits model objects,
// and of the main window.
//
// A view form holds references to the object (or objects) it is bound to and
// to the list that owns them, never owns any of them, and observes the model
// through IObjectObserver. A dialog observes its model only when a subclass
// overrides AttachToModel; such a form calls DetachFromModel before it is
// freed.
//
// Model objects construct their dialogs through a TFormViewClass; every view
// form class gets one with TFormViewClassOf<TForm_X>.
#pragma once

#include "foundation/objects/ObjectBase.h"
#include "foundation/objects/ObjectListBase.h"
#include "foundation/objects/ViewFactories.h"
#include "views/FormBase.h"

#include <memory>

class TForm_View : public TForm_Base, public IObjectObserver, public IViewForm
{
    Q_OBJECT
public:
    // A form bound to nothing.
    explicit TForm_View(QWidget* owner = nullptr);
    // A form for an object: no owning list, no object array.
    TForm_View(QWidget* owner, TObjectBasic* object);
    // A form for an item of a list: the list and the item (nil for a new
    // item); an object that edits itself passes no list.
    TForm_View(QWidget* owner, TObjectListBase* list, TObjectBasic* item);
    // A multi-object form: the list, the object and a copy of the array.
    TForm_View(QWidget* owner, TObjectListBase* list, TObjectBasic* object, const TObjectArray& objects);
    ~TForm_View() override;

    // The object the dialog shows or edits; nil when a list dialog creates a
    // new item.
    TObjectBasic* BoundObject = nullptr;
    // The objects of a multi-object dialog; empty otherwise.
    TObjectArray BoundObjects;
    // The list that owns the edited item or will receive the new one.
    TObjectListBase* OwningList = nullptr;

    // ---- IObjectObserver: all do nothing here -----------------------------------
    bool CanLeaveView() override;
    void Notify(TObjectMessage message) override;
    void NotifyFrom(IObjectObserver* sender, TObjectMessage message) override;
    void AttachToModel() override;
    void DetachFromModel() override;
    void LoadView() override;
    void RefreshView() override;
    // Deliver to Notify (NotifyFrom) of an observer that is a view form; any
    // other observer gets nothing.
    TNotifyHandler GetNotifyHandler() override;
    TNotifyFromHandler GetNotifyFromHandler() override;
    static void DispatchNotify(IObjectObserver* observer, TObjectMessage message);
    static void DispatchNotifyFrom(IObjectObserver* observer, IObjectObserver* sender, TObjectMessage message);

    // ---- Input ---------------------------------------------------------------------
    // True here.
    virtual bool ValidateInput(bool showErrors);
    // Subclasses validate, then write the entered values into the model; true here.
    virtual bool ApplyInput();

    // IViewForm: TForm_Base::ShowModal.
    int ShowModal() override;

    // When BoundObject is nil, the first of BoundObjects if there is one and it
    // is a T; otherwise BoundObject if it is a T; else nil.
    template <class T> T* BoundObjectOfClass() const
    {
        if (!BoundObject)
            return BoundObjects.isEmpty() ? nullptr : dynamic_cast<T*>(BoundObjects.first());
        return dynamic_cast<T*>(BoundObject);
    }

    // The form cannot be made smaller than it is now (dialogs call it once
    // they are laid out).
    void FixMinimumSize();
};

// The object as a view form, or nil.
TForm_View* AsForm_View(QObject* object);
TForm_View* AsForm_View(IObjectInterface* object);

// The class of a view form, through which model objects construct it. The
// owner becomes the form's parent when it is a widget.
template <class TForm> class TFormViewClassOf : public TFormViewClass
{
public:
    std::unique_ptr<IViewForm> CreateForObject(QObject* owner, TObjectBasic* object) const override
    {
        return std::make_unique<TForm>(qobject_cast<QWidget*>(owner), object);
    }
    std::unique_ptr<IViewForm> CreateForListItem(QObject* owner, TObjectBase* item,
                                                 TObjectListBase* list) const override
    {
        return std::make_unique<TForm>(qobject_cast<QWidget*>(owner), list, static_cast<TObjectBasic*>(item));
    }
};
