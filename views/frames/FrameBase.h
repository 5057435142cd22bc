// The base of every frame of the newer user interface: the panels the
// navigator shows for tree nodes, that dialogs embed, and that model objects
// create for themselves.
//
// A frame gets a unique object name when it is made (its component name, "_"
// and the frame name counter), rescales once for the screen's pixel density,
// carries the `Updating` flag that silences edit handlers while code fills
// the controls, and can swallow the mouse wheel while a combo box inside it
// has the focus.
#pragma once

#include "views/FormBase.h"

#include <QFrame>
#include <QString>

#include <functional>

class QWidget;

// The name counter shared by all frames: the prefix (default "FrameView_")
// followed by the counter, which then advances. Failed attempts advance it
// too.
QString NextFrameViewName(const QString& prefix = QString());
// The value the next frame name gets.
qint64 FrameViewNameCounter();

// The focus went from `old`, inside `control` (or the control itself), to
// `now`, another control of the same window outside it: the control's exit.
// A dialog opened over the window, or another program taking the focus, is
// no exit.
bool IsFocusExit(const QWidget* control, const QWidget* old, const QWidget* now);

class TFrame_Base : public QFrame
{
    Q_OBJECT
public:
    // `componentName` is the frame's own name ("Frame_ViewFieldString"); the
    // frame is named after it with the next counter value, trying further
    // numbers while a sibling holds the name, at most 100 more times after
    // the first, then EComponentError leaves the constructor.
    explicit TFrame_Base(QWidget* parent = nullptr, const QString& componentName = QStringLiteral("Frame_Base"));
    ~TFrame_Base() override;

    // Code is filling the controls: edit handlers do nothing while it is set.
    bool Updating = false;
    // The one-time rescale has been done.
    bool Rescaled = false;
    // Swallow the mouse wheel while a combo box inside the frame has the
    // focus. The wheel reaches the control under the pointer, so a combo box
    // of the frame without the focus then lets a turn pass to its parent, as
    // if it were not there: the wheel never changes a combo box's selection.
    // An open drop-down list (its own window) still scrolls.
    bool ComboWheelGuard = false;

    // ---- Virtual operations -----------------------------------------------------
    // True here.
    virtual bool RescaleAllowed();
    // At most once: rescale for the main window's scale factor (when allowed);
    // Rescaled is set in every case.
    virtual void RescaleOnce();
    // The component name, "_" and the next frame number.
    virtual QString MakeUniqueName();
    // True here; view frames ask their view.
    virtual bool CanLeave();
    // Keys the main window forwards to the frame shown; nothing here.
    virtual void HandleFormKeyDown(int key, Qt::KeyboardModifiers shift);
    // Called after the frame became visible; nothing here.
    virtual void AfterShow();

    // ---- Helpers ----------------------------------------------------------------------
    // Sets Updating around the call and restores its former value afterwards,
    // also when the call raises; calls nest.
    void RunUpdating(const std::function<void()>& procedure);
    void SetUpdating(bool value) { Updating = value; }
    // The frame cannot be made smaller than it is now.
    void FixMinimumSize();
    // The window the frame lies in (itself when it has no parent).
    QWidget* OwnerForm() const;
    // The control is the frame or lies inside it at any depth.
    bool Contains(const QWidget* control) const;
    // The focused control when it lies in this frame, else nil.
    QWidget* FocusedControlInFrame() const;
    // Whether a wheel turn is swallowed now: the guard is set and the focused
    // control in the frame is a combo box.
    bool HandleMouseWheel() const;

    // Frees the object and clears the variable; an exception from freeing is
    // dropped.
    template <class T> static void SafeFreeAndNil(T*& variable)
    {
        T* object = variable;
        variable = nullptr;
        try {
            delete object;
        } catch (...) {
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void AssignUniqueName();
    void WatchWheel(QObject* object);

    QString FComponentName;
};
