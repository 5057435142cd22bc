/*
 * Keeps the busy flag with scope guards and turns the opening of a main-menu entry into one
 * callback. WatchMainMenu connects the menus already on the bar, and the event filter connects
 * those added later. Their aboutToShow signals reach InitMenu through sender().
 */
#include "views/FormCore.h"

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

TFormCore::TFormCore(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("FormCore"));
}

TFormCore::~TFormCore() = default;

void TFormCore::RunBusy(const std::function<void()>& procedure)
{
    // An inner call saves true and puts true back, so the flag drops only when the outermost call,
    // which saved false, ends.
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

void TFormCore::ProcessMessagesIfBusy()
{
    struct TClearBusy
    {
        bool& Flag;
        ~TClearBusy() { Flag = false; }
    } clear{Busy};
    // The guard clears the flag after processEvents returns, so handlers run from here still start
    // with Busy set.
    if (Busy)
        QCoreApplication::processEvents();
}

void TFormCore::WatchMainMenu(QMenuBar* menu)
{
    if (FMainMenu == menu)
        return;
    if (FMainMenu)
        FMainMenu->removeEventFilter(this);
    FMainMenu = menu;
    if (!menu)
        return;
    menu->installEventFilter(this);
    for (QAction* action : menu->actions())
        WatchMenu(action->menu());
}

void TFormCore::WatchMenu(QMenu* menu)
{
    if (!menu)
        return;
    // A menu whose action is removed and added again is met twice; the unique connection keeps it
    // to one callback per opening.
    connect(menu, &QMenu::aboutToShow, this, &TFormCore::MainMenuAboutToShow, Qt::UniqueConnection);
}

void TFormCore::MainMenuAboutToShow()
{
    InitMenu(qobject_cast<QMenu*>(sender()));
}

void TFormCore::InitMenu(QMenu* menu)
{
    if (!FMainMenu || !OnInitMainMenu || !menu)
        return;
    // Only the menus of the bar itself: sub-menus and pop-up menus do not count.
    if (!FMainMenu->actions().contains(menu->menuAction()))
        return;
    OnInitMainMenu(FMainMenu);
}

bool TFormCore::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FMainMenu && event->type() == QEvent::ActionAdded)
        WatchMenu(static_cast<QActionEvent*>(event)->action()->menu());
    return QObject::eventFilter(watched, event);
}
