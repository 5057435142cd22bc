// The pulsed outputs of every module type: "Pulsed Outputs Setup" (update
// times), the count and target boxes of the check pages, and the opening of
// "Edit Targets".
#include "app/rbx/FormRBXConfigure.h"
#include "app/rbx/FormRBXPulsedOut.h"
#include "app/rbx/RBXWidgets.h"
#include "foundation/core/Rescale.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

// Builds one time picker for each of the eight pulsed outputs. ReadUpdateTimes and SaveUpdateTimes
// index UpdateTimePickers by channel, so the order of appending matters.
void TForm_RBXConfigure::CreatePoutSetupPage()
{
    PoutSetupSheet = new QWidget;
    PoutSetupSheet->setWindowTitle(QStringLiteral("Pulsed Outputs Setup"));
    auto* layout = new QVBoxLayout(PoutSetupSheet);
    auto* group = new QGroupBox(QStringLiteral("Pulse Out Update Time"), PoutSetupSheet);
    auto* grid = new QGridLayout(group);
    for (int n = 1; n <= 8; ++n) {
        grid->addWidget(new QLabel(QStringLiteral("DIO") + QString::number(n), group), n - 1, 0);
        QTimeEdit* picker = MakeTimePicker(group);
        // The picker is captured by value, so each handler checks its own picker and not the last
        // one made.
        connect(picker, &QTimeEdit::timeChanged, this, [this, picker] { DateTimePickerCheck(picker); });
        UpdateTimePickers.append(picker);
        grid->addWidget(picker, n - 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("mm:ss"), group), n - 1, 2);
    }
    PoutSetupReadRBXButton = new QPushButton(QStringLiteral("Read from module"), group);
    PoutSetupSaveButton = new QPushButton(QStringLiteral("Save Update Times"), group);
    OnClick(PoutSetupReadRBXButton, [this] { ReadUpdateTimes(); });
    OnClick(PoutSetupSaveButton, [this] { SaveUpdateTimes(); });
    // The pickers fill rows 0 to 7, so the buttons take rows 8 and 9.
    grid->addWidget(PoutSetupReadRBXButton, 8, 0, 1, 2);
    grid->addWidget(PoutSetupSaveButton, 9, 0, 1, 2);
    group->setMaximumWidth(ScalePixels(300));
    layout->addWidget(group);
    layout->addStretch();
}

// A failed read leaves the pickers alone. Setting a different time emits timeChanged, so
// DateTimePickerCheck also runs for values that come from the module.
void TForm_RBXConfigure::ReadUpdateTimes()
{
    TRBXEight counts{};
    if (!FSession.ReadUpdateTimes(counts))
        return;
    for (int n = 0; n < 8; ++n)
        UpdateTimePickers[n]->setTime(rbx::CountToTime(counts[n]));
}

void TForm_RBXConfigure::SaveUpdateTimes()
{
    TRBXEight counts{};
    // ShownTime takes in a part still being typed, which the picker's plain time would miss.
    for (int n = 0; n < 8; ++n)
        counts[n] = rbx::TimeToCount(ShownTime(UpdateTimePickers[n]));
    FSession.SaveUpdateTimes(counts);
}

// Needs eight boxes on the page. Counts come from input registers, while the targets below are
// holding registers with the same start number.
void TForm_RBXConfigure::ShowPulseOutputCounts(TRBXCheckPage& page)
{
    TRBXWords counts;
    FSession.Link().RBXReadInputRegisters(9, 8, counts);
    for (int n = 0; n < 8; ++n)
        page.PulseOutputCounts[n]->setText(ValueText(counts[n], rbx::TValueKind::Unsigned16));
}

void TForm_RBXConfigure::ShowPulseOutputTargets(TRBXCheckPage& page)
{
    TRBXWords targets;
    FSession.Link().RBXReadHoldingRegisters(9, 8, targets);
    for (int n = 0; n < 8; ++n)
        page.PulseOutputTargets[n]->setText(ValueText(targets[n], rbx::TValueKind::Unsigned16));
}

// Parses the text already in each box and formats it again, without asking the module.
void TForm_RBXConfigure::RedisplayPulseOutputTargets(TRBXCheckPage& page)
{
    for (QLabel* box : page.PulseOutputTargets)
        box->setText(ValueText(static_cast<quint16>(rbx::ReadValue(box->text())), rbx::TValueKind::Unsigned16));
}

void TForm_RBXConfigure::DIOCheckEditButtonClick(QPushButton* button)
{
    // Set before exec, which returns only when the dialog is closed; TargetsOpenerPage depends on
    // it meanwhile.
    FTargetsOpener = button;
    FPulsedOut->exec();
}

// Finds the page by comparing buttons; an opener that is neither of the two tested, null included,
// means the DIO page.
TRBXCheckPage& TForm_RBXConfigure::TargetsOpenerPage()
{
    if (FTargetsOpener == AINCheck.EditTargets)
        return AINCheck;
    if (FTargetsOpener == AOTCheck.EditTargets)
        return AOTCheck;
    return DIOCheck;
}
