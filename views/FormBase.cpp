#include "views/FormBase.h"

#include "foundation/core/Rescale.h"
#include "foundation/services/Prompt.h"
#include "foundation/widgets/ControlRescale.h"

#include <QAbstractSpinBox>
#include <QActionEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

namespace {
qint64 GFormViewNameCounter = 0;

// Further attempts after the first one before a name clash is given up.
constexpr int MaxFurtherNameAttempts = 100;
} // namespace

bool OwnerHoldsName(const QObject* owner, const QObject* self, const QString& name)
{
    if (!owner)
        return false;
    for (const QObject* child : owner->children())
        if (child != self && child->objectName() == name)
            return true;
    return false;
}

QString NextFormViewName(const QString& prefix)
{
    const QString start = prefix.isEmpty() ? QStringLiteral("FormView_") : prefix;
    return start + QString::number(GFormViewNameCounter++);
}

qint64 FormViewNameCounter()
{
    return GFormViewNameCounter;
}

TForm_Base::TForm_Base(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form_Base"));
    setWindowTitle(QStringLiteral("Form_Base"));
}

TForm_Base::~TForm_Base() = default;

void TForm_Base::SetBorderStyle(TFormBorderStyle style)
{
    FBorderStyle = style;
    setWindowFlag(Qt::FramelessWindowHint, style == TFormBorderStyle::bsNone);
}

void TForm_Base::HideBorderIcons()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   (windowFlags() & Qt::FramelessWindowHint));
}

void TForm_Base::SetMainMenu(QMenuBar* menu)
{
    if (FCore.MainMenu() == menu)
        return;
    FCore.WatchMainMenu(menu);
    if (menu && layout())
        layout()->setMenuBar(menu);
}

bool TForm_Base::eventFilter(QObject* watched, QEvent* event)
{
    return QDialog::eventFilter(watched, event);
}

bool TForm_Base::event(QEvent* event)
{
    if (event->type() == QEvent::Polish && !FCreated) {
        try {
            FormCreate();
        } catch (...) {
            // Nobody can take the error here; the form shows unscaled.
        }
    }
    const bool handled = QDialog::event(event);
    // Where the program rescales its forms, what a form holds grows after
    // the form took its size (its frames rescale when they are first shown,
    // its fonts are larger than those it was laid out for): the form grows
    // with it.
    if ((event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange ||
         event->type() == QEvent::LayoutRequest) &&
        isVisible())
        FitCaption();
    if ((event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) && isVisible())
        GrowToLayout();
    // A show of the program's own (not a window restored by the window
    // system): the form has filled its controls in its show handler.
    if (event->type() == QEvent::Show && !event->spontaneous() && isVisible())
        FocusActiveControl();
    // A form that grows while it is shown (a dialog whose layout widens for
    // the chosen kind) keeps its position, which may carry its far edge off
    // the screen.
    if (event->type() == QEvent::Resize) {
        const auto* resize = static_cast<const QResizeEvent*>(event);
        if (resize->size().width() > resize->oldSize().width() || resize->size().height() > resize->oldSize().height())
            KeepOnScreen();
    }
    return handled;
}

// ---- Staying on the screen ----------------------------------------------------------

TSeam<TScreenWorkArea>& ScreenWorkAreaSeam()
{
    static TSeam<TScreenWorkArea> seam;
    return seam;
}

QRect ScreenWorkAreaOf(const QWidget* window)
{
    if (const TScreenWorkArea& area = ScreenWorkAreaSeam().Get())
        return area(window);
    const QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen->availableGeometry() : QRect();
}

QRect KeepRectInWorkArea(const QRect& frame, const QRect& workArea)
{
    if (!workArea.isValid())
        return frame;
    QRect kept(frame.topLeft(),
               QSize(std::min(frame.width(), workArea.width()), std::min(frame.height(), workArea.height())));
    if (kept.right() > workArea.right())
        kept.moveRight(workArea.right());
    if (kept.bottom() > workArea.bottom())
        kept.moveBottom(workArea.bottom());
    if (kept.left() < workArea.left())
        kept.moveLeft(workArea.left());
    if (kept.top() < workArea.top())
        kept.moveTop(workArea.top());
    return kept;
}

void TForm_Base::KeepOnScreen()
{
    if (FKeepingOnScreen || !isWindow() || !isVisible() || isMinimized() || isMaximized() || isFullScreen())
        return;
    const QRect area = ScreenWorkAreaOf(this);
    const QRect frame = frameGeometry();
    if (!area.isValid() || area.contains(frame))
        return;
    struct TGuard
    {
        bool& Flag;
        ~TGuard() { Flag = false; }
    } guard{FKeepingOnScreen};
    FKeepingOnScreen = true;
    QRect kept = KeepRectInWorkArea(frame, area);
    if (kept.size() != frame.size()) {
        // The window frame's own margins stay. The form does not shrink below
        // its minimum size; one still larger than the area starts at the
        // area's left and top edges.
        resize(geometry().size() - (frame.size() - kept.size()));
        kept = KeepRectInWorkArea(QRect(frame.topLeft(), frameGeometry().size()), area);
    }
    move(kept.topLeft());
}

// ---- The caption ------------------------------------------------------------------

int CaptionWidth(const QWidget& window)
{
    const QString caption = window.windowTitle();
    if (caption.isEmpty())
        return 0;
    QFont own = window.font();
    own.setBold(true);
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    title.setBold(true);
    int text = 0;
    int line = 0;
    for (const QFont& font : {own, title}) {
        const QFontMetrics metrics(font);
        text = std::max(text, metrics.horizontalAdvance(caption));
        line = std::max(line, metrics.height());
    }
    // The window's icon and its three buttons, each about two lines wide.
    constexpr int ButtonsAndIconLines = 8;
    return text + ButtonsAndIconLines * line;
}

void TForm_Base::FitCaption()
{
    const Qt::WindowType type = windowType();
    if (!isWindow() || (windowFlags() & Qt::FramelessWindowHint) || type == Qt::Popup || type == Qt::ToolTip ||
        type == Qt::SplashScreen || isMaximized() || isFullScreen() || isMinimized())
        return;
    const int caption = std::min(CaptionWidth(*this), maximumWidth());
    if (caption <= 0)
        return;
    // A minimum width set here is the form's own from then on, which its
    // layout no longer moves as controls show and hide. So it is set only
    // while the caption needs more than the layout, and then it follows the
    // layout's minimum as well; once the layout's minimum holds the caption,
    // the layout keeps the minimum again.
    QLayout* own = layout();
    const bool layoutSetsMinimum = own && own->sizeConstraint() == QLayout::SetDefaultConstraint;
    const int layoutWidth = layoutSetsMinimum ? own->totalMinimumSize().width() : 0;
    if (layoutSetsMinimum && layoutWidth >= caption) {
        if (FFittedWidth >= 0 && minimumWidth() == FFittedWidth) {
            FFittedWidth = -1;
            setMinimumSize(0, 0);
            own->invalidate();
            own->activate();
        }
    } else {
        const int wanted = std::min(std::max(caption, layoutWidth), maximumWidth());
        if (minimumWidth() < wanted || (minimumWidth() == FFittedWidth && minimumWidth() != wanted)) {
            setMinimumWidth(wanted);
            FFittedWidth = wanted;
        }
    }
    if (width() < caption)
        resize(caption, height());
}

// ---- Creation and rescaling ----------------------------------------------------

void TForm_Base::GrowToLayout()
{
    if (MainDpiScale().DpiScaleFactor == 1.0 || !isWindow() || !layout() || isMaximized() || isFullScreen() ||
        isMinimized())
        return;
    const QSize wanted = size().expandedTo(layout()->totalSizeHint()).boundedTo(maximumSize());
    if (wanted != size())
        resize(wanted);
}

void TForm_Base::FormCreate()
{
    FCreated = true;
    BeforeRescale();
    RescaleOnce();
}

bool TForm_Base::ScaleWithControls()
{
    return FBorderStyle == TFormBorderStyle::bsSingle || FBorderStyle == TFormBorderStyle::bsSizeable;
}

bool TForm_Base::ScaleClientOnly()
{
    return FBorderStyle == TFormBorderStyle::bsSingle || FBorderStyle == TFormBorderStyle::bsSizeable;
}

void TForm_Base::BeforeRescale() {}

void TForm_Base::RescaleOnce()
{
    if (Rescaled)
        return;
    struct TMarkRescaled
    {
        bool& Flag;
        ~TMarkRescaled() { Flag = true; }
    } mark{Rescaled};
    if (ScaleWithControls())
        RescaleForm(this);
    else if (ScaleClientOnly())
        RescaleDialog(this);
}

// ---- Names -----------------------------------------------------------------------

QString TForm_Base::MakeUniqueName()
{
    return NextFormViewName(objectName() + u'_');
}

void TForm_Base::AssignUniqueName()
{
    for (int attempt = 0;; ++attempt) {
        const QString name = MakeUniqueName();
        if (!OwnerHoldsName(parent(), this, name)) {
            setObjectName(name);
            return;
        }
        if (attempt >= MaxFurtherNameAttempts)
            throw EComponentError::DuplicateName(name);
    }
}

bool TForm_Base::CanLeave()
{
    return true;
}

// ---- The control the form asks for ---------------------------------------------------

void FocusWithTextSelected(QWidget* control)
{
    if (!control)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
        spin->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    control->setFocus(Qt::OtherFocusReason);
}

QWidget* TForm_Base::ActiveControl() const
{
    return FActiveControl;
}

void TForm_Base::FocusActiveControl()
{
    QWidget* control = ActiveControl();
    if (control && control->window() == this && control->isVisibleTo(this) && control->isEnabled())
        FocusWithTextSelected(control);
}

// ---- Modal showing ---------------------------------------------------------------------

IModalWatcher::~IModalWatcher() = default;

TSeam<IModalWatcher*>& ModalWatcherSeam()
{
    static TSeam<IModalWatcher*> seam(nullptr);
    return seam;
}

int TForm_Base::ShowModal()
{
    IModalWatcher* watcher = ModalWatcherSeam().Get();
    if (watcher)
        watcher->ModalStarting(*this);
    const int shown = exec();
    const int result = shown == QDialog::Rejected ? mrCancel : shown;
    if (watcher)
        watcher->ModalEnded(*this, result);
    return result;
}
