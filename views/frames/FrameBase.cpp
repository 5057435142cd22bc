/*
 * Gives frames unique names, a single rescale, a nesting flag for code that fills controls, and a
 * guard against accidental wheel turns on combo boxes. Names come from one counter shared by all
 * frames. The guard works by installing the frame as event filter on its descendant widgets as
 * they are added, and decides by where the focus lies when the wheel turns.
 */
#include "views/frames/FrameBase.h"

#include "foundation/widgets/ControlRescale.h"

#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QWheelEvent>

namespace {
qint64 GFrameViewNameCounter = 0;

// Further attempts after the first one before a name clash is given up.
constexpr int MaxFurtherNameAttempts = 100;
} // namespace

// With the counter at 7, the prefix "Frame_X_" gives "Frame_X_7" and leaves the counter at 8.
QString NextFrameViewName(const QString& prefix)
{
    const QString start = prefix.isEmpty() ? QStringLiteral("FrameView_") : prefix;
    return start + QString::number(GFrameViewNameCounter++);
}

qint64 FrameViewNameCounter()
{
    return GFrameViewNameCounter;
}

bool IsFocusExit(const QWidget* control, const QWidget* old, const QWidget* now)
{
    const auto inside = [control](const QWidget* widget) {
        return widget && (widget == control || control->isAncestorOf(widget));
    };
    // The null test on control comes first because the lambda dereferences it.
    return control && inside(old) && now && now->window() == control->window() && !inside(now);
}

TFrame_Base::TFrame_Base(QWidget* parent, const QString& componentName) : QFrame(parent), FComponentName(componentName)
{
    setObjectName(componentName);
    // RescaleFrame marks a frame that carries the property once it is done.
    setProperty("Rescaled", false);
    // During construction this call reaches the MakeUniqueName of TFrame_Base, even when a
    // subclass overrides it.
    AssignUniqueName();
}

TFrame_Base::~TFrame_Base() = default;

void TFrame_Base::AssignUniqueName()
{
    for (int attempt = 0;; ++attempt) {
        const QString name = MakeUniqueName();
        if (!OwnerHoldsName(parent(), this, name)) {
            setObjectName(name);
            return;
        }
        // Attempts count from 0, so the exception comes after the 101st clash.
        if (attempt >= MaxFurtherNameAttempts)
            throw EComponentError::DuplicateName(name);
    }
}

QString TFrame_Base::MakeUniqueName()
{
    return NextFrameViewName(FComponentName + u'_');
}

bool TFrame_Base::RescaleAllowed()
{
    return true;
}

void TFrame_Base::RescaleOnce()
{
    if (Rescaled)
        return;
    // The destructor sets the flag on every way out, so a refused or throwing rescale is not tried
    // again.
    struct TMarkRescaled
    {
        bool& Flag;
        ~TMarkRescaled() { Flag = true; }
    } mark{Rescaled};
    if (RescaleAllowed())
        RescaleFrame(this);
}

bool TFrame_Base::CanLeave()
{
    return true;
}

void TFrame_Base::HandleFormKeyDown(int, Qt::KeyboardModifiers) {}

void TFrame_Base::AfterShow() {}

void TFrame_Base::RunUpdating(const std::function<void()>& procedure)
{
    // Restoring the saved value rather than false lets an inner call return without ending the
    // outer one's silence.
    struct TRestoreUpdating
    {
        bool& Flag;
        bool Saved;
        ~TRestoreUpdating() { Flag = Saved; }
    } restore{Updating, Updating};
    Updating = true;
    if (procedure)
        procedure();
}

void TFrame_Base::FixMinimumSize()
{
    setMinimumSize(size());
}

QWidget* TFrame_Base::OwnerForm() const
{
    return window();
}

bool TFrame_Base::Contains(const QWidget* control) const
{
    return control && (control == this || isAncestorOf(control));
}

QWidget* TFrame_Base::FocusedControlInFrame() const
{
    QWidget* focused = QApplication::focusWidget();
    return Contains(focused) ? focused : nullptr;
}

bool TFrame_Base::HandleMouseWheel() const
{
    return ComboWheelGuard && qobject_cast<QComboBox*>(FocusedControlInFrame());
}

// The wheel reaches the control under the pointer first: every control added
// to the frame is watched, so that the guard sees the turn before a combo box
// changes its selection.
void TFrame_Base::WatchWheel(QObject* object)
{
    if (!object->isWidgetType())
        return;
    // Qt does not install the same filter twice on an object, so walking a subtree again does no
    // harm.
    object->installEventFilter(this);
    // Children added before the filter was in place raise no further ChildAdded, so they are
    // visited here.
    for (QObject* child : object->children())
        WatchWheel(child);
}

bool TFrame_Base::event(QEvent* event)
{
    // ChildAdded can arrive while the child is still being constructed; ChildPolished comes later
    // and picks up the controls it has made since.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
        WatchWheel(static_cast<QChildEvent*>(event)->child());
    return QFrame::event(event);
}

bool TFrame_Base::eventFilter(QObject* watched, QEvent* event)
{
    // Catches controls added deeper down, whose events go to their own parent and not to the
    // frame.
    if (event->type() == QEvent::ChildAdded)
        WatchWheel(static_cast<QChildEvent*>(event)->child());
    else if (event->type() == QEvent::Wheel && ComboWheelGuard && watched->isWidgetType() &&
             static_cast<QWidget*>(watched)->window() == window()) {
        // Accepting the event and returning true stops the turn from reaching the control or its
        // parents.
        if (HandleMouseWheel()) {
            event->accept();
            return true;
        }
        if (auto* combo = qobject_cast<QComboBox*>(watched); combo && !combo->hasFocus()) {
            // Not accepted: the turn goes on to the combo box's parent.
            event->ignore();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TFrame_Base::wheelEvent(QWheelEvent* event)
{
    // Turns over the frame's own surface, or passed up by a child, arrive here, since the frame
    // does not filter itself.
    if (HandleMouseWheel()) {
        event->accept();
        return;
    }
    QFrame::wheelEvent(event);
}
