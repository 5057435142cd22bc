#include "views/FormBase.h"

#include "foundation/core/Rescale.h"
#include "foundation/services/Prompt.h"
#include "foundation/widgets/ControlRescale.h"

#include <QActionEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

namespace {
qint64 GFormViewNameCounter = 0;

// Further attempts after the first one before a name clash is given up.
constexpr int MaxFurtherNameAttempts = 100;

bool OwnerHoldsName(const QObject* owner, const QObject* self, const QString& name)
{
    if (!owner)
        return false;
    for (const QObject* child : owner->children())
        if (child != self && child->objectName() == name)
            return true;
    return false;
}
} // namespace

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

void TForm_Base::SetMainMenu(QMenuBar* menu)
{
    if (FMainMenu == menu)
        return;
    if (FMainMenu)
        FMainMenu->removeEventFilter(this);
    FMainMenu = menu;
    if (!menu)
        return;
    if (layout())
        layout()->setMenuBar(menu);
    menu->installEventFilter(this);
    for (QAction* action : menu->actions())
        WatchMenu(action->menu());
}

void TForm_Base::WatchMenu(QMenu* menu)
{
    if (!menu)
        return;
    connect(menu, &QMenu::aboutToShow, this, &TForm_Base::MainMenuAboutToShow, Qt::UniqueConnection);
}

void TForm_Base::MainMenuAboutToShow()
{
    InitMenu(qobject_cast<QMenu*>(sender()));
}

void TForm_Base::InitMenu(QMenu* menu)
{
    if (!FMainMenu || !OnInitMainMenu || !menu)
        return;
    // Only the menus of the bar itself: sub-menus and pop-up menus do not count.
    if (!FMainMenu->actions().contains(menu->menuAction()))
        return;
    OnInitMainMenu(FMainMenu);
}

bool TForm_Base::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FMainMenu && event->type() == QEvent::ActionAdded)
        WatchMenu(static_cast<QActionEvent*>(event)->action()->menu());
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
    return QDialog::event(event);
}

// ---- Creation and rescaling ----------------------------------------------------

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

// ---- Busy flag -----------------------------------------------------------------------

void TForm_Base::RunBusy(const std::function<void()>& procedure)
{
    struct TRestoreBusy
    {
        bool& Flag;
        bool Saved;
        ~TRestoreBusy() { Flag = Saved; }
    } restore{Busy, Busy};
    Busy = true;
    if (procedure)
        procedure();
}

void TForm_Base::ProcessMessagesIfBusy()
{
    struct TClearBusy
    {
        bool& Flag;
        ~TClearBusy() { Flag = false; }
    } clear{Busy};
    if (Busy)
        QCoreApplication::processEvents();
}
