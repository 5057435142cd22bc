#include "foundation/widgets/ModalFocus.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWindow>

#include <algorithm>

namespace {

bool IsWindowKind(const QWidget* widget)
{
    if (!widget || !widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

bool CanBeActive(const QWidget* widget)
{
    return IsWindowKind(widget) && widget->isVisible() && !widget->isMinimized() &&
           widget->windowType() != Qt::SplashScreen;
}

// The window to go back to when the one beneath has gone: the main window,
// else any other shown window.
QWidget* AnyShownWindow()
{
    QWidget* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!CanBeActive(widget))
            continue;
        if (qobject_cast<QMainWindow*>(widget))
            return widget;
        if (!found)
            found = widget;
    }
    return found;
}

bool CanTakeFocus(const QWidget* control, const QWidget* window)
{
    return control && control->window() == window && control->isVisible() && control->isEnabled() &&
           control->focusPolicy() != Qt::NoFocus;
}

// The first control of the window's tab order that can take the focus.
QWidget* FirstControl(QWidget& window)
{
    for (QWidget* control = window.nextInFocusChain(); control && control != &window;
         control = control->nextInFocusChain())
        if ((control->focusPolicy() & Qt::TabFocus) && CanTakeFocus(control, &window))
            return control;
    return nullptr;
}

// Whether one of the program's windows holds the window system's focus (it
// moves on only once a closed window has gone from the screen): a window
// that closes while the user is in another program leaves the focus there.
bool ProgramHasTheFocus()
{
    return QGuiApplication::focusWindow() != nullptr;
}

} // namespace

TModalFocusKeeper::TModalFocusKeeper(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

TModalFocusKeeper::~TModalFocusKeeper()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TModalFocusKeeper::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowActivate) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (type == QEvent::Hide) {
            // A window the window system hides (minimised) has not closed.
            if (!event->spontaneous())
                Closed(widget, ProgramHasTheFocus());
        } else if (IsWindowKind(widget)) {
            if (type == QEvent::Show && widget->isModal()) {
                // Noted as it shows: the window system may make it active
                // only later.
                QWidget* active = QApplication::activeWindow();
                if (active != widget)
                    Note(*widget, active);
            } else if (type == QEvent::WindowActivate && !widget->isVisible()) {
                // Made active after it closed (a window shown and closed at
                // once): the window beneath takes it back.
                QWidget* beneath = FLastActive;
                QMetaObject::invokeMethod(
                    this, [this, over = TOver{widget, beneath}] { GiveBack(over); }, Qt::QueuedConnection);
            } else if (type == QEvent::WindowActivate) {
                QWidget* beneath = FLastActive;
                const bool noted = std::any_of(FOver.begin(), FOver.end(),
                                               [widget](const TOver& over) { return over.Window == widget; });
                if (!noted && beneath && beneath != widget)
                    Note(*widget, beneath);
                FLastActive = widget;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void TModalFocusKeeper::Note(const QWidget& window, QWidget* beneath)
{
    Closed(&window, false); // shown again without a hide in between
    FOver.push_back({&window, beneath});
}

void TModalFocusKeeper::Closed(const QWidget* window, bool hadTheFocus)
{
    const auto found =
        std::find_if(FOver.begin(), FOver.end(), [window](const TOver& over) { return over.Window == window; });
    if (found == FOver.end())
        return;
    TOver over = *found;
    FOver.erase(found);
    if (!hadTheFocus)
        return;
    // Once the close is complete: the code that closed the window, or the
    // window system, may have put the focus somewhere already.
    QMetaObject::invokeMethod(
        this, [this, over] { GiveBack(over); }, Qt::QueuedConnection);
}

void TModalFocusKeeper::GiveBack(const TOver& over)
{
    QWidget* active = QApplication::activeWindow();
    if (active && !active->isVisible())
        active = nullptr;
    if (active && QApplication::focusWidget())
        return;
    // The window made active already (by the window system), else a dialog
    // still open, which stays on top, else the window beneath.
    QWidget* window = active ? active : QApplication::activeModalWidget();
    if (!CanBeActive(window))
        window = CanBeActive(over.Beneath) ? over.Beneath.data() : AnyShownWindow();
    if (!window)
        return;
    // The window keeps the control that last had its focus, also when the
    // program moved it there while the dialog was open; when that control
    // has gone, its first control takes the focus. Set before the window
    // becomes active, so that its activation gives the focus to it.
    QWidget* control = window->focusWidget();
    if (!CanTakeFocus(control, window))
        control = FirstControl(*window);
    if (control && control != QApplication::focusWidget())
        control->setFocus(Qt::ActiveWindowFocusReason);
    if (!active)
        window->activateWindow();
}
