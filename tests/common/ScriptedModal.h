// Modal dialogs for GUI tests: the test queues one step per dialog it
// expects, in order; every dialog shown through TForm_Base::ShowModal takes
// the next step, which runs inside the dialog's real modal loop (fill the
// controls, click OK).
//
//   TScriptedModal modal;
//   modal.Expect<TNewProject_Form>([](TNewProject_Form& form) {
//       form.Name_Edit->setText("North");
//       form.OK_BitBtn->click();
//   });
//
// The test fails when a dialog of another class (or none scripted) shows,
// when a dialog is still open WatchdogMs after it showed (the watchdog
// rejects it), when a step raises, and when steps are left over at the end.
#pragma once

#include "views/FormBase.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class QTimer;

namespace tarvix::test {

class TScriptedModal : public IModalWatcher
{
public:
    // Installs itself as the program's modal watcher for its lifetime.
    TScriptedModal();
    // Fails the test ("script not used up") when steps are left.
    ~TScriptedModal() override;
    TScriptedModal(const TScriptedModal&) = delete;
    TScriptedModal& operator=(const TScriptedModal&) = delete;

    // The next dialog must be a TForm; the step gets it once its modal loop runs.
    template <class TForm, class TStep> TScriptedModal& Expect(TStep step)
    {
        FSteps.push_back(TStepEntry{QString::fromLatin1(TForm::staticMetaObject.className()),
                                    [](TForm_Base& form) {
                                        if constexpr (std::is_base_of_v<TForm, TForm_Base>)
                                            return true; // any dialog
                                        else
                                            return dynamic_cast<TForm*>(&form) != nullptr;
                                    },
                                    [step](TForm_Base& form) mutable { step(static_cast<TForm&>(form)); }});
        return *this;
    }

    // How long a dialog may stay open after its step ran (5 s); tests of the
    // watchdog itself shorten it.
    int WatchdogMs = 5000;

    bool ScriptUsedUp() const { return FSteps.empty(); }
    // The steps not run are dropped without a failure: for a command that
    // may end (refused, or failed) before its dialog shows.
    void DropUnusedSteps() { FSteps.clear(); }
    // The class names of the dialogs shown, in order.
    const QStringList& Shown() const { return FShown; }
    // Modal results in the order the dialogs closed.
    const std::vector<int>& Results() const { return FResults; }

    void ModalStarting(TForm_Base& form) override;
    void ModalEnded(TForm_Base& form, int result) override;

private:
    struct TStepEntry
    {
        QString ClassName;
        std::function<bool(TForm_Base&)> Matches;
        std::function<void(TForm_Base&)> Run;
    };
    struct TOpenDialog
    {
        QPointer<TForm_Base> Form;
        std::unique_ptr<QTimer> Watchdog;
    };

    std::deque<TStepEntry> FSteps;
    std::vector<TOpenDialog> FOpen;
    QStringList FShown;
    std::vector<int> FResults;
    TScopedInstall<IModalWatcher*> FInstall;
};

} // namespace tarvix::test
