// The base of the main window and of every dialog of the object model.
//
// `TForm_Base` rescales the form once for the screen's pixel density, carries
// the busy flag that long operations set, gives forms unique object names on
// demand, turns the opening of its main menu into an event, keeps a form
// that grows while it is shown inside the screen and wide enough for its
// caption.
//
// Creation: `FormCreate` runs the hook `BeforeRescale` and the one-time
// rescale. A concrete form may call it at the end of its constructor, once its
// controls exist (an exception from the rescale then reaches the caller);
// otherwise it runs by itself when the form is polished, just before it is
// first shown, and exceptions there are dropped.
#pragma once

#include "foundation/core/Exceptions.h"
#include "foundation/services/Seam.h"
#include "views/FormCore.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QMenu;
class QMenuBar;
class QRect;
class TForm_Base;

// Told of every modal dialog the program shows (tests script dialogs
// through it); none is installed in the program.
class IModalWatcher
{
public:
    virtual ~IModalWatcher();
    // The form is about to run its modal loop; work queued now runs inside it.
    virtual void ModalStarting(TForm_Base& form) = 0;
    // The form's modal loop ended with the result (as ShowModal answers it).
    virtual void ModalEnded(TForm_Base& form, int result) = 0;
};
TSeam<IModalWatcher*>& ModalWatcherSeam();

// The part of the screen a window of the program may take (the screen the
// window is on, less the task bars). A test may give another area; by
// default the window's screen answers it.
using TScreenWorkArea = std::function<QRect(const QWidget* window)>;
TSeam<TScreenWorkArea>& ScreenWorkAreaSeam();
QRect ScreenWorkAreaOf(const QWidget* window);
// Gives the control the keyboard focus with its whole text selected (an
// edit box, a spin box, an editable combo box); other controls just take
// the focus.
void FocusWithTextSelected(QWidget* control);

// The width a window needs to show its whole caption in its title bar: the
// caption in the bold title font, with room for the window's icon and its
// buttons. The title font the window manager draws with is not known
// everywhere (not offscreen): the larger of the window's own font and the
// platform's title font, both bold, stands in for it.
int CaptionWidth(const QWidget& window);

// The frame rectangle moved (and, when larger than the area, shrunk) so that
// it lies inside the work area: right and bottom edges first, then left and
// top, so a frame wider than the area starts at its left edge.
QRect KeepRectInWorkArea(const QRect& frame, const QRect& workArea);

// A second component of the same name under one owner.
class EComponentError : public Exception
{
public:
    using Exception::Exception;
    static EComponentError DuplicateName(const QString& name)
    {
        return EComponentError(QStringLiteral("A component named ") + name + QStringLiteral(" already exists"));
    }
};

// The window frame of a form, as forms are laid out: single and sizeable
// frames are rescaled with their controls, the others are not.
enum class TFormBorderStyle
{
    bsNone,
    bsSingle,
    bsSizeable,
    bsDialog,
    bsToolWindow,
    bsSizeToolWin
};

// The name counter shared by all forms: the prefix (default "FormView_")
// followed by the counter, which then advances. Attempts that fail advance it
// too, so numbers in names need not be consecutive.
QString NextFormViewName(const QString& prefix = QString());
// The value the next name gets.
qint64 FormViewNameCounter();
// Whether another child of the owner (than `self`) already has the name.
bool OwnerHoldsName(const QObject* owner, const QObject* self, const QString& name);

class TForm_Base : public QDialog
{
    Q_OBJECT
    // The busy flag and the main-menu hook, shared with the main window
    // (declared first: the references below bind to it).
    TFormCore FCore;

public:
    // `owner` becomes the parent: a dialog is centred on it.
    explicit TForm_Base(QWidget* owner = nullptr);
    ~TForm_Base() override;

    // A long operation runs in this form; change handlers ignore programmatic
    // changes while it is set, and windows that run a transfer refuse to close.
    bool& Busy = FCore.Busy;
    // The one-time rescale has been done.
    bool Rescaled = false;
    // Fired with the main menu as sender when one of its menus is about to
    // open; other menus are ignored.
    std::function<void(QObject* sender)>& OnInitMainMenu = FCore.OnInitMainMenu;
    // Filled by InitDpiScaleFactor, only for the main window.
    qint32 ScreenPixelsPerInch = 96;
    qint32 DesignPixelsPerInch = 96;
    double DpiScaleFactor = 1.0;

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    // bsNone also takes the frame off the window.
    void SetBorderStyle(TFormBorderStyle style);
    // A title bar without buttons (no close, minimise or maximise box) for
    // window managers that follow the window's hints; Escape still cancels.
    void HideBorderIcons();

    // The menu bar whose menus fire OnInitMainMenu (it is placed at the top of
    // the form when the form has a layout); nullptr removes it.
    void SetMainMenu(QMenuBar* menu);
    QMenuBar* MainMenu() const { return FCore.MainMenu(); }
    TFormCore& Core() { return FCore; }

    // ---- Creation and rescaling -----------------------------------------------
    void FormCreate();
    // With a single or sizeable frame: rescale the form with its controls.
    virtual bool ScaleWithControls();
    // Asked only when ScaleWithControls answers false: rescale the client area
    // alone. The base repeats the frame test, so only a form that overrides one
    // of the two gets here.
    virtual bool ScaleClientOnly();
    // Runs first in FormCreate; nothing here.
    virtual void BeforeRescale();
    // At most once in the form's life: marks the form rescaled even when the
    // rescale raises (the exception goes on).
    virtual void RescaleOnce();

    // ---- Names ------------------------------------------------------------------
    // The current object name, "_" and the next form name number.
    virtual QString MakeUniqueName();
    // Gives the form a name no other child of its owner has; after the first
    // attempt at most 100 more are made, then EComponentError.
    void AssignUniqueName();
    virtual bool CanLeave();

    // ---- Modal showing ----------------------------------------------------------------
    // Every modal dialog of the program is shown here: the form runs modally
    // and answers its modal result; a form rejected or closed without one
    // answers mrCancel, as model code expects of modal results.
    virtual int ShowModal();

    // ---- The control the form asks for --------------------------------------------------
    // Each time the form is shown (a dialog kept for the program's life is
    // shown many times), this control takes the keyboard focus with its
    // text selected, so that what the user types replaces the value shown.
    // None by default: the form's tab order decides.
    void SetActiveControl(QWidget* control) { FActiveControl = control; }
    // The control asked for; a form whose layout changes with what it edits
    // answers the control of its current layout. Skipped while hidden or
    // disabled.
    virtual QWidget* ActiveControl() const;
    // Runs by itself when the form is shown, after the form filled its
    // controls.
    void FocusActiveControl();

    // ---- Busy flag ---------------------------------------------------------------
    // Sets Busy around the call and restores its former value afterwards, also
    // when the call raises; calls nest.
    void RunBusy(const std::function<void()>& procedure) { FCore.RunBusy(procedure); }
    void SetBusy(bool value) { Busy = value; }
    // When busy, lets all pending window events through; clears Busy in any case.
    void ProcessMessagesIfBusy() { FCore.ProcessMessagesIfBusy(); }

    // The main menu's opening (also reached from its menus' aboutToShow).
    void InitMenu(QMenu* menu) { FCore.InitMenu(menu); }

    // A shown form that grew past the edge of its screen's work area is
    // moved back inside it (a form larger than the area is shrunk as far as
    // its minimum size lets it). Runs by itself whenever a shown form
    // grows; a form the user moves is left where it is put.
    void KeepOnScreen();
    // Where the program rescales its forms (a screen of other than 96
    // pixels per inch), a form smaller than its layout asks grows to it
    // (never shrinks); it runs by itself when the form is shown and when its
    // layout changes while it is shown. Nothing at 96 pixels per inch, where
    // every form keeps the size it was designed with.
    void GrowToLayout();
    // A form with a title bar is at least as wide as its caption needs
    // (CaptionWidth), without keeping its layout from growing it as
    // controls show; it runs by itself when the form is shown, when its
    // caption changes and when its layout changes while it is shown. A form
    // whose maximum width is smaller keeps that.
    void FitCaption();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> FActiveControl;
    // The minimum width FitCaption set (-1: none, the layout's holds).
    int FFittedWidth = -1;
    TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
    bool FCreated = false;
    bool FKeepingOnScreen = false;
};
