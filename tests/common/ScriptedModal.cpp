/*
 * Steers modal dialogs from a queue of steps while their own loops run. ModalStarting comes before
 * the loop: it arms a watchdog for the dialog and, if the front step matches, queues that step to
 * run inside the loop. ModalEnded drops the watchdog and keeps the result. Dialogs may nest, so
 * each open one has its own entry in FOpen.
 */
#include "common/ScriptedModal.h"

#include <QTimer>

namespace tarvix::test {

namespace {
QString ClassOf(const TForm_Base& form)
{
    return QString::fromLatin1(form.metaObject()->className());
}
} // namespace

TScriptedModal::TScriptedModal() : FInstall(ModalWatcherSeam(), this) {}

TScriptedModal::~TScriptedModal()
{
    if (!FSteps.empty())
        ADD_FAILURE() << "Modal script not used up: " << FSteps.size() << " step(s) left, the next for "
                      << FSteps.front().ClassName.toStdString();
}

void TScriptedModal::ModalStarting(TForm_Base& form)
{
    const QString className = ClassOf(form);
    FShown.append(className);
    QPointer<TForm_Base> guarded(&form);

    // Only the front step is tried. A dialog that does not match leaves it in the queue for a
    // later one.
    const bool scripted = !FSteps.empty() && FSteps.front().Matches(form);
    std::string failure;
    if (scripted)
        failure = "Modal dialog " + className.toStdString() + " left open by its step";
    else
        failure = "Unscripted modal dialog " + className.toStdString() +
                  (FSteps.empty() ? std::string(" (no step left)")
                                  : " (the next step is for " + FSteps.front().ClassName.toStdString() + ")");

    // An unscripted dialog, or one its step left open, is rejected by the
    // watchdog, and the test fails.
    TOpenDialog open;
    open.Form = guarded;
    open.Watchdog = std::make_unique<QTimer>();
    open.Watchdog->setSingleShot(true);
    QObject::connect(open.Watchdog.get(), &QTimer::timeout, [guarded, failure, ms = WatchdogMs] {
        ADD_FAILURE() << failure << "; rejected by the watchdog after " << ms << " ms";
        if (guarded)
            guarded->reject();
    });
    open.Watchdog->start(WatchdogMs);
    FOpen.push_back(std::move(open));
    if (!scripted)
        return;

    auto run = std::move(FSteps.front().Run);
    // Taken off before it runs, so a dialog opened by this step finds the next step in front.
    FSteps.pop_front();
    // Runs once exec() has started its loop.
    QTimer::singleShot(0, &form, [guarded, run = std::move(run), className]() mutable {
        if (!guarded)
            return;
        try {
            run(*guarded);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "Modal step for " << className.toStdString() << " raised: " << error.what();
            // The step may have destroyed the form before raising, hence the second look at the
            // guard.
            if (guarded)
                guarded->reject();
        }
    });
}

void TScriptedModal::ModalEnded(TForm_Base& form, int result)
{
    FResults.push_back(result);
    for (auto it = FOpen.begin(); it != FOpen.end(); ++it)
        if (it->Form == &form) {
            // Erasing the entry destroys its timer, so the watchdog cannot fire for a dialog that
            // closed in time.
            FOpen.erase(it);
            break;
        }
}

} // namespace tarvix::test
