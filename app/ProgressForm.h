// The progress form: the program's one progress dialog.
//
// Long legacy operations run in the window thread and report here: a main
// text, a sub text, a bar and a Cancel button. The state (steps, texts,
// cancel request) is TProgress's; this form draws it, lets window events
// through when the operation checks for Cancel or waits on a peer, and while
// it shows keeps every other visible window disabled, so that no command and
// no modeless window can change the model in the middle of an operation.
//
// It stands over the window the operation runs for: the modal dialog on top,
// else the main window, as the window system's transient of it, and it is
// painted as it shows.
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
    // windows never reaches it and it lives as long as the program; the
    // window system keeps it above its owner.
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
    // Disables every other visible, enabled window; answers them.
    QList<QPointer<QWidget>> DisableOtherWindows();
    static void EnableAgain(const QList<QPointer<QWidget>>& windows);
    // The window the operation runs for becomes this form's transient parent.
    void StandOverOwner();

    // Windows this form disabled, per RunWorker level.
    QList<QList<QPointer<QWidget>>> FDisabledWindows;
    // Windows disabled when the form showed outside RunWorker (opening a
    // project), enabled again when it closes.
    QList<QPointer<QWidget>> FDisabledWhileShown;
    bool FDisabledAtShow = false;
};
