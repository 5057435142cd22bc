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
