// The "Edit Targets" dialog of the RBX configuration window: new targets of
// the eight pulsed outputs, written to the module on OK.
#pragma once

#include <QDialog>
#include <QList>

#include <array>

class QLineEdit;
class QPushButton;
class TForm_RBXConfigure;

class TForm_RBXPulsedOut : public QDialog
{
public:
    explicit TForm_RBXPulsedOut(TForm_RBXConfigure* configure);

    // Fills the edits from the opener page's targets in the window's
    // display format.
    void FormShow();
    // Takes the edits as 0..65535 (anything else 0), shows them on the
    // opener page and writes them; the dialog closes with OK.
    void Button1Click();
    // Holding registers 9..16 in one request.
    bool SendPoutTargets(const std::array<quint16, 8>& targets);

    QList<QLineEdit*> TargetEdits;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TForm_RBXConfigure* FConfigure = nullptr;
};
