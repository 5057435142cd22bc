// The progress form: the program's one progress dialog.
//
// Long legacy operations run in the window thread and report here: a main
// text, a sub text, a bar and a Cancel button. The state (steps, texts,
// cancel request) is TProgress's; this form draws it, lets window events
// through when the operation checks for Cancel, and while RunWorker runs
// keeps every other visible window disabled, so that no modeless window can
// change the model in the middle of an operation.
#pragma once

#include "foundation/services/Progress.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class TTheProgress_Form : public QDialog, public TProgress
{
    Q_OBJECT
public:
    // A top-level window without parent, so that disabling the other
    // windows never reaches it.
    TTheProgress_Form();
    ~TTheProgress_Form() override;

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Main_Label = nullptr;
    QLabel* Sub_Label = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

    // The Cancel button (also Esc and the window's close button): the
    // operation ends at its next cancel check.
    void Cancel_BitBtnClick();

    void reject() override;

protected:
    void DoShow() override;
    void DoClose() override;
    void DoUpdate() override;
    void DoProcessEvents() override;
    void DoBeginRun() override;
    void DoEndRun() override;

private:
    // Windows this form disabled, per RunWorker level.
    QList<QList<QPointer<QWidget>>> FDisabledWindows;
};
