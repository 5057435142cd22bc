// A user at the running program: the steps of a session, each run once
// what it waits for shows, inside the program's own event loop. Nothing is
// scripted behind the program's back: the real main window, the real
// dialogs and message boxes, real close events.
//
//   TSessionUser user;
//   user.Trigger(window.HelpAbout_Menu);
//   user.InDialog("the about box", IsA<TAboutBox>, [](QWidget& box) { ClickButton(box, "OK"); });
//   user.WaitIdle("back at the main window");
//   user.Trigger(window.Exit_Menu);
//   user.Start();
//   const int code = QApplication::exec();
//
// Each step waits (bounded: StepTimeoutMs) until it is ready, then acts from
// a separate queued call, so that an action that opens a modal loop does not
// hold up the next step. A step that times out records what the screen
// showed and ends the event loop with code 99. The program ending before the
// last step ran is a failure the test sees as Unfinished().
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

class QAction;
class QMessageBox;
class QWidget;

namespace tarvix::test {

class TSessionUser : public QObject
{
    Q_OBJECT
public:
    TSessionUser();
    ~TSessionUser() override;

    // How long one step may wait for what it needs.
    int StepTimeoutMs = 30000;

    // ---- Steps ----
    // Waits until `ready`, then runs `act`; `describe` adds to what a time-out
    // reports.
    void Then(const QString& what, std::function<bool()> ready, std::function<void()> act,
              std::function<QString()> describe = nullptr);
    // Waits until the program is idle: no modal dialog or message box open,
    // no long operation running, the main window shown and enabled, for a
    // few polls in a row.
    void WaitIdle(const QString& what);
    // Idle, then the menu command or button as a click on it.
    void Trigger(QAction* action);
    void Click(const QString& what, std::function<QWidget*()> button);
    // The modal dialog on top answers `matches`; `act` gets it.
    void InDialog(const QString& what, std::function<bool(QWidget&)> matches, std::function<void(QWidget&)> act);
    // A message box whose text contains `text` is on top: the button of that
    // caption (without its '&') is clicked.
    void Answer(const QString& text, const QString& button);
    // An error message box is on top: its text is kept in `text` (which
    // must outlive the steps) and it is closed with OK.
    void TakeError(const QString& what, QString& text);
    // The last steps: the message box, should it come before the program
    // ends, answered; the program ending first is no failure.
    void AnswerIfAsked(const QString& text, const QString& button);
    // Runs the check when the steps before it are done.
    void Check(const QString& what, std::function<void()> check);

    // Starts polling; steps run from the event loop started afterwards.
    void Start();
    // Drops the steps and what they saw, so that the program started again
    // gets a user of its own (the failures stay with the test).
    void ClearSteps();

    // ---- Outcome ----
    bool Unfinished() const;
    // The step the program ended in (or the first not reached).
    QString StuckAt() const;
    const QStringList& Failures() const { return FFailures; }
    // What each step saw, in order (for a failure message).
    const QStringList& Log() const { return FLog; }

    // ---- What a user sees ----
    static QWidget* TopModal();
    static QMessageBox* TopMessageBox();
    // The visible, enabled button of the widget whose caption (without '&')
    // is `caption`, case ignored.
    static QWidget* ButtonOf(QWidget& widget, const QString& caption);
    static void ClickButton(QWidget& widget, const QString& caption);
    // A left click on the button through the window system's events, so
    // that what its handler raises takes the program's own road.
    static void Press(QWidget* button);
    // One line on the top modal window (class, title, text) and the visible
    // top-level windows.
    static QString Screen();

private:
    struct TStep
    {
        QString What;
        std::function<bool()> Ready;
        std::function<void()> Act;
        std::function<QString()> Describe;
        bool Optional = false;
    };

    void Poll();
    void Fail(const QString& text);

    std::vector<TStep> FSteps;
    size_t FNext = 0;
    int FIdlePolls = 0;
    QTimer FTimer;
    QElapsedTimer FStepClock;
    QStringList FFailures;
    QStringList FLog;
};

} // namespace tarvix::test
