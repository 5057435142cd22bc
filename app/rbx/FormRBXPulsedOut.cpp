/*
 * Edits eight 16-bit target numbers, one per line labelled DIO1 to DIO8. Showing the dialog copies
 * the numbers from the configuration window's opener page into the edits, and OK carries them back
 * to that page and on to the module in one register write. The opener page holds the values
 * between two showings, so Cancel has nothing to undo.
 */
#include "app/rbx/FormRBXPulsedOut.h"

#include "app/rbx/FormRBXConfigure.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm_RBXPulsedOut::TForm_RBXPulsedOut(TForm_RBXConfigure* configure) : QDialog(configure), FConfigure(configure)
{
    setObjectName(QStringLiteral("Form_RBXPulsedOut"));
    setWindowTitle(QStringLiteral("Edit Targets"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Pulse Output Target"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("(decimal)"), group), 0, 1);
    for (int n = 1; n <= 8; ++n) {
        grid->addWidget(new QLabel(QStringLiteral("DIO") + QString::number(n), group), n, 0);
        TargetEdits.append(new QLineEdit(group));
        grid->addWidget(TargetEdits.last(), n, 1);
    }
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, [this] { FConfigure->RunAction([this] { Button1Click(); }); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_RBXPulsedOut::showEvent(QShowEvent* event)
{
    // Refilling on show drops whatever a cancelled session left in the edits.
    FormShow();
    QDialog::showEvent(event);
}

void TForm_RBXPulsedOut::FormShow()
{
    const TRBXCheckPage& page = FConfigure->TargetsOpenerPage();
    for (int n = 0; n < 8; ++n)
        TargetEdits[n]->setText(FConfigure->ValueText(
            static_cast<quint16>(rbx::ReadValue(page.PulseOutputTargets[n]->text())), rbx::TValueKind::Unsigned16));
}

void TForm_RBXPulsedOut::Button1Click()
{
    std::array<quint16, 8> targets{};
    TRBXCheckPage& page = FConfigure->TargetsOpenerPage();
    for (int n = 0; n < 8; ++n) {
        qint64 value = 0;
        // One bad entry does not stop the others: 70000, -1 or unreadable text becomes 0 in its
        // own slot, while 65535 still passes.
        if (!rbx::TryReadValue(TargetEdits[n]->text(), value) || value < 0 || value > 65535)
            value = 0;
        targets[n] = static_cast<quint16>(value);
        page.PulseOutputTargets[n]->setText(FConfigure->ValueText(targets[n], rbx::TValueKind::Unsigned16));
    }
    SendPoutTargets(targets);
    accept();
}

bool TForm_RBXPulsedOut::SendPoutTargets(const std::array<quint16, 8>& targets)
{
    // The array order is the register order: targets[0] goes to register 9 and targets[7] to
    // register 16.
    return FConfigure->Session().Link().RBXWriteRegisters(9, 8, TRBXWords(targets.begin(), targets.end()));
}
