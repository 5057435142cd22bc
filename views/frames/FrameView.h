// The view frame: a frame bound to one model object, or to an array of them,
// that observes the model through IObjectObserver.
//
// A frame holds references to its objects and never owns them. Whoever shows
// the frame attaches it to its model (AttachToModel), loads it (LoadView) and
// shows it; when the frame is freed it sets Updating and leaves the observer
// lists first, so that no notification and no edit handler reaches a
// half-destroyed frame. An object freed before its frame is only forgotten.
//
// Model objects construct frames through a TFrameViewClass; every view frame
// class gets one with TFrameViewClassOf<TFrame_X>.
#pragma once

#include "foundation/objects/ObjectBase.h"
#include "foundation/objects/ObjectListBase.h"
#include "foundation/objects/ViewFactories.h"
#include "views/frames/FrameBase.h"
#include "views/frames/ModelObservation.h"

#include <functional>

class TProject;

class TFrame_View : public TFrame_Base, public IObjectObserver
{
    Q_OBJECT
public:
    // CreateForObject: a frame for the object, placed in `parent`; Updating
    // clear, no object array.
    TFrame_View(QWidget* parent, TObjectBasic* object, const QString& componentName = QStringLiteral("Frame_View"));
    // CreateForObjects: the same with a copy of the array.
    TFrame_View(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                const QString& componentName = QStringLiteral("Frame_View"));
    // Sets Updating and leaves every observer list first.
    ~TFrame_View() override;

    // The object shown; may be nil.
    TObjectBasic* BoundObject = nullptr;
    // The objects of a multi-object frame; empty otherwise.
    TObjectArray BoundObjects;

    // CanLeaveView.
    bool CanLeave() override;

    // ---- View operations ---------------------------------------------------------
    // Before the navigator shows the frame; nothing here.
    virtual void PrepareShow();
    // Captions and columns, once, from the constructor; nothing here.
    virtual void InitialiseView();
    // True here.
    virtual bool ValidateInput(bool showErrors);
    // True here.
    virtual bool ApplyInput();

    // ---- IObjectObserver ------------------------------------------------------------
    // True here.
    bool CanLeaveView() override;
    // Nothing here.
    void Notify(TObjectMessage message) override;
    void NotifyFrom(IObjectObserver* sender, TObjectMessage message) override;
    // When BoundObject is a TObjectBase, the frame joins its observer list;
    // otherwise nothing (a field is never observed by its frame).
    void AttachToModel() override;
    // Leaves every observer list the frame joined.
    void DetachFromModel() override;
    // Nothing here: subclasses fill their controls.
    void LoadView() override;
    void RefreshView() override;
    // Deliver to Notify (NotifyFrom) of an observer that is a view frame; any
    // other observer gets nothing.
    TNotifyHandler GetNotifyHandler() override;
    TNotifyFromHandler GetNotifyFromHandler() override;
    static void DispatchNotify(IObjectObserver* observer, TObjectMessage message);
    static void DispatchNotifyFrom(IObjectObserver* observer, IObjectObserver* sender, TObjectMessage message);

    // The observer lists the frame is in; subclasses that watch further
    // objects attach them here too.
    TModelObservation& Observation() { return FObservation; }

    // Shows the text in the error balloon next to the control, with the line
    // "Press ESC to revert to the current value." when asked; the label gets
    // the given size, the balloon 55 pixels more each way. The focus goes
    // back to the control.
    void ShowFieldErrorHint(const QString& text, bool withEscLine, QWidget* control, int width, int height);

    // Runs an edit of the project that holds the frame's object as one
    // command. A field's edit ends where its frame must outlive the call (a
    // key or focus event, a control's change signal, a window closing): a
    // write that fails puts every file back at once, and a queued call then
    // reads the project again (the page then shows what is stored) and shows
    // the one error. The edit answers whether it went through; a refused
    // edit puts back only the files it wrote. Inside a command under way the
    // edit just runs as part of it; while the project waits to be read
    // again after a failed edit, nothing runs. True when the edit was
    // stored.
    bool RunProjectEdit(const std::function<bool()>& edit);
    // The project the frame's edits change: here the project of the unit
    // that owns the frame's object, else that of the frame holding this one
    // (nil: none).
    virtual TProject* EditedProject() const;

    // When BoundObject is nil, the first of BoundObjects if there is one and it
    // is a T; otherwise BoundObject if it is a T; else nil.
    template <class T> T* BoundObjectOfClass() const
    {
        if (!BoundObject)
            return BoundObjects.isEmpty() ? nullptr : dynamic_cast<T*>(BoundObjects.first());
        return dynamic_cast<T*>(BoundObject);
    }

    // A frame of the class over the object and the array when the class makes
    // view frames; else nil.
    static TFrame_View* CreateFrameOfClass(QWidget* parent, const TFrameViewClass* frameClass, TObjectBasic* object,
                                           const TObjectArray& objects);

private:
    TModelObservation FObservation{this};
};

// The object as a view frame, or nil.
TFrame_View* AsFrame_View(QObject* object);
TFrame_View* AsFrame_View(IObjectInterface* object);

// The class of frames that descend from TFrame_View.
class TFrame_ViewClass : public TFrameViewClass
{
public:
    // CreateForObjects of the frame class.
    virtual TFrame_View* CreateFrame(QWidget* parent, TObjectBasic* object, const TObjectArray& objects) const = 0;
};

// The class of a view frame, through which model objects construct it; the
// frame class has the two constructors (parent, object) and (parent, object,
// objects).
template <class TFrame> class TFrameViewClassOf : public TFrame_ViewClass
{
public:
    QWidget* CreateForObject(QWidget* parent, TObjectBasic* object) const override
    {
        return new TFrame(parent, object);
    }
    // The list is the frame's object, its items the array.
    QWidget* CreateForObjects(QWidget* parent, const TObjectArray& objects, TObjectListBase* list) const override
    {
        return new TFrame(parent, static_cast<TObjectBasic*>(list), objects);
    }
    TFrame_View* CreateFrame(QWidget* parent, TObjectBasic* object, const TObjectArray& objects) const override
    {
        return new TFrame(parent, object, objects);
    }
};
