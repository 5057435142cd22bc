// What every form of the program carries whatever its widget class (a dialog
// or the main window): the busy flag that long operations set, and the
// opening of the main menu turned into one event.
#pragma once

#include <QObject>

#include <functional>

class QMenu;
class QMenuBar;

class TFormCore : public QObject
{
    Q_OBJECT
public:
    explicit TFormCore(QObject* parent = nullptr);
    ~TFormCore() override;

    // A long operation runs in the form; change handlers ignore programmatic
    // changes while it is set, and windows that run a transfer refuse to close.
    bool Busy = false;
    // Fired with the main menu as sender when one of its menus is about to
    // open; other menus are ignored.
    std::function<void(QObject* sender)> OnInitMainMenu;

    // Sets Busy around the call and restores its former value afterwards, also
    // when the call raises; calls nest.
    void RunBusy(const std::function<void()>& procedure);
    // When busy, lets all pending window events through; clears Busy in any case.
    void ProcessMessagesIfBusy();

    // The menu bar whose menus fire OnInitMainMenu; nullptr stops watching.
    void WatchMainMenu(QMenuBar* menu);
    QMenuBar* MainMenu() const { return FMainMenu; }
    // The main menu's opening (also reached from its menus' aboutToShow).
    void InitMenu(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void MainMenuAboutToShow();

private:
    void WatchMenu(QMenu* menu);

    QMenuBar* FMainMenu = nullptr;
};
