/*
 * Plays a queue of steps against the running program from a repeating timer. The public calls only
 * append steps, most of them through Then; Start sets the timer going, and each poll looks at the
 * step at FNext alone. Once that step is ready, Poll logs the screen, moves FNext on and queues
 * the action as a call of its own, so polling goes on inside any modal loop the action opens.
 * Actions report trouble by throwing, which Poll turns into a recorded failure. Queue the steps,
 * call Start, then enter the event loop.
 */
#include "session/SessionUser.h"

#include "app/ProgressForm.h"
#include "app/TarvixStartup.h"
#include "views/MainWindowSeam.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

namespace tarvix::test {
namespace {

constexpr int PollMs = 25;
// Polls in a row that must find the program idle.
constexpr int IdlePolls = 4;

QString Caption(QString text)
{
    return text.remove(u'&').trimmed();
}

// Looked up afresh at each poll, so steps can be queued before the main window exists.
QWidget* MainWindow()
{
    return MainWindowSeam().Get();
}

} // namespace

// An unset or non-numeric variable reads as 0, which leaves the default of StepTimeoutMs in place.
TSessionUser::TSessionUser()
{
    // A shorter wait while a road is being written.
    if (const int ms = qEnvironmentVariableIntValue("TARVIX_SESSION_STEP_MS"); ms > 0)
        StepTimeoutMs = ms;
    FTimer.setInterval(PollMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
}

TSessionUser::~TSessionUser() = default;

void TSessionUser::Then(const QString& what, std::function<bool()> ready, std::function<void()> act,
                        std::function<QString()> describe)
{
    FSteps.push_back(TStep{what, std::move(ready), std::move(act), std::move(describe)});
}

void TSessionUser::WaitIdle(const QString& what)
{
    Then(
        what,
        [this] {
            QWidget* window = MainWindow();
            // Nor is a long operation running: no hourglass, no progress.
            const TTheProgress_Form* progress = TheProgress_Form();
            const bool idle = !QApplication::activeModalWidget() && window && window->isVisible() &&
                              window->isEnabled() && !QApplication::activePopupWidget() &&
                              !QApplication::overrideCursor() && !(progress && progress->isVisible());
            // One busy poll starts the count again: idle, idle, busy, idle gives 1, 2, 0, 1. With
            // polls 25 ms apart, four in a row span about 75 ms, so a short gap between two
            // dialogs does not pass for idle.
            FIdlePolls = idle ? FIdlePolls + 1 : 0;
            return FIdlePolls >= IdlePolls;
        },
        nullptr);
}

// Queues two steps, the wait and the command. The caption is read now but the action is used
// later, so it must outlive the steps. A null action is never ready and ends in the time-out.
void TSessionUser::Trigger(QAction* action)
{
    const QString what = Caption(action ? action->text() : QStringLiteral("(no command)"));
    WaitIdle(QStringLiteral("idle before ") + what);
    Then(
        QStringLiteral("command ") + what, [action] { return action && action->isEnabled(); },
        [action] { action->trigger(); });
}

// `button` is called at each poll and once more for the press, so it may return null until the
// control exists.
void TSessionUser::Click(const QString& what, std::function<QWidget*()> button)
{
    Then(
        QStringLiteral("click ") + what,
        [button] {
            QWidget* control = button();
            return control && control->isVisible() && control->isEnabled();
        },
        [button] { Press(button()); });
}

// The dialog is fetched again when the action runs, since that is a later event than the poll that
// matched it; with no modal left, `act` is skipped.
void TSessionUser::InDialog(const QString& what, std::function<bool(QWidget&)> matches,
                            std::function<void(QWidget&)> act)
{
    Then(
        what,
        [matches] {
            QWidget* modal = TopModal();
            return modal && modal->isVisible() && matches(*modal);
        },
        [act] {
            if (QWidget* modal = TopModal())
                act(*modal);
        });
}

void TSessionUser::Answer(const QString& text, const QString& button)
{
    Then(
        QStringLiteral("message \"") + text + QStringLiteral("\" -> ") + button,
        [text, button] {
            QMessageBox* box = TopMessageBox();
            // The button is part of the condition, so a box whose button is still disabled keeps
            // the step waiting.
            return box && box->isVisible() && box->text().contains(text) && ButtonOf(*box, button);
        },
        [button] {
            if (QMessageBox* box = TopMessageBox())
                ClickButton(*box, button);
        });
}

void TSessionUser::TakeError(const QString& what, QString& text)
{
    Then(
        what,
        [] {
            QMessageBox* box = TopMessageBox();
            return box && box->icon() == QMessageBox::Critical;
        },
        [&text] {
            text = TopMessageBox()->text();
            ClickButton(*TopMessageBox(), QStringLiteral("OK"));
        });
}

void TSessionUser::AnswerIfAsked(const QString& text, const QString& button)
{
    Answer(text, button);
    FSteps.back().Optional = true;
}

// Looks from FNext on: steps already taken do not count, and optional ones left over are passed
// by.
bool TSessionUser::Unfinished() const
{
    for (size_t step = FNext; step < FSteps.size(); ++step)
        if (!FSteps[step].Optional)
            return true;
    return false;
}

// Ready at once, so it is taken at the next poll after the step before it, even while that step's
// action still sits in a modal loop.
void TSessionUser::Check(const QString& what, std::function<void()> check)
{
    Then(
        QStringLiteral("check ") + what, [] { return true; }, std::move(check));
}

void TSessionUser::Start()
{
    FNext = 0;
    FStepClock.start();
    FTimer.start();
}

// The idle count goes too, so that polls counted for the old steps do not shorten the first wait
// of the new ones.
void TSessionUser::ClearSteps()
{
    FTimer.stop();
    FSteps.clear();
    FLog.clear();
    FNext = 0;
    FIdlePolls = 0;
}

QString TSessionUser::StuckAt() const
{
    return FNext < FSteps.size() ? FSteps[FNext].What : QStringLiteral("(all steps done)");
}

void TSessionUser::Poll()
{
    // Running out of steps stops only the polling; the event loop goes on until the program itself
    // ends it.
    if (FNext >= FSteps.size()) {
        FTimer.stop();
        return;
    }
    TStep& step = FSteps[FNext];
    if (!step.Ready()) {
        // The clock restarts when a step is taken, so the limit holds for each step and includes
        // the time the action before it needs to bring up the awaited state.
        if (FStepClock.elapsed() > StepTimeoutMs) {
            Fail(QStringLiteral("timed out at \"%1\"; the screen: %2%3")
                     .arg(step.What, Screen(), step.Describe ? QStringLiteral("; ") + step.Describe() : QString()));
            FTimer.stop();
            QCoreApplication::exit(99);
        }
        return;
    }
    FLog.append(step.What + QStringLiteral(" | ") + Screen());
    // The queued call gets copies of the action and the name, so it does not depend on FSteps,
    // which may be cleared before it runs.
    std::function<void()> act = step.Act;
    // Moved on before the action runs: polls that arrive inside the action's modal loop must see
    // the next step, not start this one again.
    ++FNext;
    FIdlePolls = 0;
    FStepClock.restart();
    if (!act)
        return;
    // Queued: an action that runs a modal loop must not hold up the polls.
    const QString what = step.What;
    QTimer::singleShot(0, this, [this, act, what] {
        // Exceptions must not pass through Qt's event loop. The failure is recorded and the later
        // steps still get their turn.
        try {
            act();
        } catch (const std::exception& error) {
            Fail(what + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
    });
}

// ADD_FAILURE is non-fatal, so the caller carries on after it.
void TSessionUser::Fail(const QString& text)
{
    FFailures.append(text);
    ADD_FAILURE() << text.toStdString();
}

QWidget* TSessionUser::TopModal()
{
    return QApplication::activeModalWidget();
}

QMessageBox* TSessionUser::TopMessageBox()
{
    return qobject_cast<QMessageBox*>(TopModal());
}

// Searches children at any depth and returns the first match. Both captions are stripped, so
// "&Yes" on the button matches "yes"; hidden or disabled buttons are passed over.
QWidget* TSessionUser::ButtonOf(QWidget& widget, const QString& caption)
{
    const QString wanted = Caption(caption);
    for (QAbstractButton* button : widget.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->isEnabled() &&
            Caption(button->text()).compare(wanted, Qt::CaseInsensitive) == 0)
            return button;
    return nullptr;
}

// Throws when the button is not there; within a step, Poll catches that and reports it with the
// screen as it was.
void TSessionUser::ClickButton(QWidget& widget, const QString& caption)
{
    auto* button = qobject_cast<QAbstractButton*>(ButtonOf(widget, caption));
    if (!button)
        throw std::runtime_error("no button " + caption.toStdString() + " on " + Screen().toStdString());
    Press(button);
}

// The click is delivered synchronously: if its handler opens a modal dialog, this returns only
// after that dialog closes.
void TSessionUser::Press(QWidget* button)
{
    if (!button)
        throw std::runtime_error("no button to press");
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Gives a line such as: modal QMessageBox "Title": text [Yes] [No]; windows: QMessageBox "Title",
// and so on. Without a modal only the windows part is left.
QString TSessionUser::Screen()
{
    QStringList parts;
    if (QWidget* modal = TopModal()) {
        QString text = QStringLiteral("modal %1 \"%2\"")
                           .arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text += QStringLiteral(": ") + box->text();
        QStringList buttons;
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
            if (button->isVisible())
                buttons.append(u'[' + Caption(button->text()) + u']');
        text += u' ' + buttons.join(u' ');
        parts.append(text);
    }
    QStringList windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            windows.append(QStringLiteral("%1 \"%2\"%3")
                               .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle(),
                                    window->isEnabled() ? QString() : QStringLiteral(" (disabled)")));
    parts.append(QStringLiteral("windows: ") + windows.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral("; "));
}

} // namespace tarvix::test
