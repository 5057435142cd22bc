#include "app/ProgressForm.h"

#include "views/MainWindowSeam.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

TTheProgress_Form::TTheProgress_Form() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("TheProgress_Form"));
    setWindowTitle(QStringLiteral("Progress"));
    setModal(false);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Main_Label = new QLabel(MainText(), Panel1);
    Main_Label->setObjectName(QStringLiteral("Main_Label"));
    Sub_Label = new QLabel(SubText(), Panel1);
    Sub_Label->setObjectName(QStringLiteral("Sub_Label"));
    ProgressBar = new QProgressBar(Panel1);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, MaxPosition);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    auto* texts = new QVBoxLayout(Panel1);
    texts->addWidget(Main_Label);
    texts->addWidget(Sub_Label);
    texts->addWidget(ProgressBar);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Cancel_BitBtn = new QPushButton(QStringLiteral("Cancel"), Panel2);
    Cancel_BitBtn->setObjectName(QStringLiteral("Cancel_BitBtn"));
    Cancel_BitBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->addStretch();
    buttons->addWidget(Cancel_BitBtn);
    buttons->addStretch();
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { Cancel_BitBtnClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(Panel2);
    resize(380, 140);
}

TTheProgress_Form::~TTheProgress_Form() = default;

void TTheProgress_Form::Cancel_BitBtnClick()
{
    RequestCancel();
}

void TTheProgress_Form::reject()
{
    Cancel_BitBtnClick();
}

void TTheProgress_Form::StandOverOwner()
{
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner || owner == this)
        owner = MainWindowSeam().Get();
    if (owner && !owner->isVisible())
        owner = nullptr;
    // No window of the program shows (a test, the start): a window of its
    // own, over none it stood over before.
    if (!owner && !windowHandle())
        return;
    winId();
    if (QWindow* own = windowHandle())
        own->setTransientParent(owner ? owner->window()->windowHandle() : nullptr);
}

void TTheProgress_Form::DoShow()
{
    StandOverOwner();
    // Shown by an operation outside RunWorker (opening a project): nothing
    // else may start while its waits let messages through.
    if (FDisabledWindows.isEmpty() && !FDisabledAtShow) {
        FDisabledWhileShown = DisableOtherWindows();
        FDisabledAtShow = true;
    }
    show();
    raise();
    activateWindow();
    // Painted with its texts before the operation goes on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TTheProgress_Form::DoClose()
{
    hide();
    if (FDisabledAtShow) {
        FDisabledAtShow = false;
        EnableAgain(std::exchange(FDisabledWhileShown, {}));
    }
}

void TTheProgress_Form::DoUpdate()
{
    const QString mainText = MainText();
    const QString subText = SubText();
    const bool mainChanged = Main_Label->text() != mainText;
    const bool subChanged = Sub_Label->text() != subText;
    Main_Label->setText(mainText);
    Sub_Label->setText(subText);
    // The bar repaints itself when a new value moves it visibly; painting it
    // at every step of a long load cost more than the load.
    ProgressBar->setValue(Position());
    if (isVisible()) {
        if (mainChanged)
            Main_Label->repaint();
        if (subChanged)
            Sub_Label->repaint();
    }
}

void TTheProgress_Form::DoProcessEvents()
{
    QCoreApplication::processEvents();
}

QList<QPointer<QWidget>> TTheProgress_Form::DisableOtherWindows()
{
    QList<QPointer<QWidget>> disabled;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible() || !window->isEnabled())
            continue;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        window->setEnabled(false);
        disabled.append(window);
    }
    // A window that owns this one must not take it down with it.
    setEnabled(true);
    return disabled;
}

void TTheProgress_Form::EnableAgain(const QList<QPointer<QWidget>>& windows)
{
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (*it)
            (*it)->setEnabled(true);
}

void TTheProgress_Form::DoBeginRun()
{
    FDisabledWindows.append(DisableOtherWindows());
}

void TTheProgress_Form::DoEndRun()
{
    if (!FDisabledWindows.isEmpty())
        EnableAgain(FDisabledWindows.takeLast());
}
