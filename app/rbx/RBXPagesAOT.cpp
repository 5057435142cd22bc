// The pages of an analogue output module (260S-13): "Voltage Output",
// "Current Output", "AOT Calibration", "AOT Check" and "AOT Results".
#include "app/rbx/FormRBXConfigure.h"
#include "app/rbx/RBXWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Lays out the five pages of the module, each by a shared helper that takes the page record to
// fill. The configuration pages use slots 0 (voltage) and 1 (current) of AOTConfig, and
// ShowSourceSinkCodes relies on that order.
void TForm_RBXConfigure::CreateAOTPages()
{
    QStringList outputs;
    for (int n = 1; n <= 8; ++n)
        outputs << QStringLiteral("AOT") + QString::number(n);
    TRBXConfigPage& voltage = AOTConfig[0];
    voltage.Output = true;
    voltage.SwitchWords = {585, 585};
    voltage.HardwareCode = rbx::HardwareVoltageSingle;
    CreateConfigPage(voltage, QStringLiteral("Voltage Output"), outputs,
                     {QStringLiteral("0 to 5V"), QStringLiteral("0 to 10V"), QStringLiteral("1 to 5V")});
    TRBXConfigPage& current = AOTConfig[1];
    current.Output = true;
    current.Current = true;
    current.SwitchWords = {3510, 3510};
    current.HardwareCode = rbx::HardwareCurrentSingle;
    CreateConfigPage(current, QStringLiteral("Current Output"), outputs,
                     {QStringLiteral("0 to 10mA"), QStringLiteral("0 to 20mA"), QStringLiteral("4 to 20mA")});

    CreateCalibrationPage(AOTCalibration, QStringLiteral("AOT Calibration"), QStringLiteral("AOT"), true);

    CreateCheckPage(AOTCheck, QStringLiteral("AOT Check"), 8);
    // The extra boxes become children of AOTCheck.Sheet, so CreateCheckPage has to run first.
    auto* analog = new QGroupBox(QStringLiteral("Analog Outputs"), AOTCheck.Sheet);
    auto* grid = new QGridLayout(analog);
    grid->addWidget(new QLabel(QStringLiteral("Scaled"), analog), 0, 1);
    // Row 0 holds the "Scaled" heading, so AOTn sits in grid row n while its edit is ScaledEdits[n
    // - 1].
    for (int n = 1; n <= 8; ++n) {
        grid->addWidget(new QLabel(QStringLiteral("AOT") + QString::number(n), analog), n, 0);
        AOTCheck.ScaledEdits.append(new QLineEdit(QStringLiteral("0"), analog));
        grid->addWidget(AOTCheck.ScaledEdits.last(), n, 1);
    }
    auto* copy = new QGroupBox(QStringLiteral("Copy to All"), AOTCheck.Sheet);
    auto* copyLayout = new QHBoxLayout(copy);
    AOTCheck.CopyText = new QLineEdit(QStringLiteral("0"), copy);
    AOTCheck.Copy = new QPushButton(QStringLiteral("<-- Copy"), copy);
    copyLayout->addWidget(AOTCheck.Copy);
    copyLayout->addWidget(AOTCheck.CopyText);
    // Copies the text as typed and sends nothing itself; the next PollAOTCheck parses the edits
    // and writes them to the module.
    connect(AOTCheck.Copy, &QPushButton::clicked, this, [this] {
        for (QLineEdit* edit : AOTCheck.ScaledEdits)
            edit->setText(AOTCheck.CopyText->text());
    });
    // The cast is unchecked and relies on CreateCheckPage having given the sheet a grid layout.
    auto* layout = static_cast<QGridLayout*>(AOTCheck.Sheet->layout());
    layout->addWidget(analog, 1, 1);
    layout->addWidget(copy, 2, 1);

    CreateResultsPage(AOTResults, QStringLiteral("AOT Results"),
                      {QStringLiteral("Digital inputs"), QStringLiteral("Digital outputs"),
                       QStringLiteral("Pulsed outputs"), QStringLiteral("Pulsed out counts")},
                      {8, 8, 8, 8}, true);
}

// Shows only the page row of this module type and clears the DIP ticks before the reads fill the
// pages from the module.
void TForm_RBXConfigure::SetUpAOTModule()
{
    SetPageRowVisible(DIORow, false);
    SetPageRowVisible(AINRow, false);
    SetPageRowVisible(AOTRow, true);
    for (TRBXConfigPage& page : AOTConfig)
        page.DipTick->setChecked(false);
    ReadHardwareAndScales(rbx::ModuleTypeAOT);
    ReadUpdateTimes();
}

// Only the current page (slot 1) is touched. The loop stops at the shorter of the rows present and
// the eight codes.
void TForm_RBXConfigure::ShowSourceSinkCodes(const TRBXEight& codes)
{
    const QList<TRadioArray*>& rows = AOTConfig[1].Scale.SourceSinkRows;
    for (int n = 0; n < rows.size() && n < 8; ++n)
        rows[n]->Check(rbx::SourceSink(codes[n]));
}

// One poll shows the eight raw words, then writes the single "all outputs" value to every channel.
void TForm_RBXConfigure::PollAOTCalibration()
{
    TRBXWords raw;
    FSession.Link().RBXReadInputRegisters(25, 8, raw);
    for (int n = 0; n < 8; ++n)
        AOTCalibration.LiveRaw[n]->setText(ValueText(static_cast<qint16>(raw[n]), rbx::TValueKind::Signed16));
    // The cast keeps the low 16 bits, so -1 goes out as 65535, repeated for holding registers 1 to
    // 8.
    const auto value = static_cast<quint16>(rbx::ReadValue(AOTCalibration.AllAOT->text()));
    FSession.Link().RBXWriteRegisters(1, 8, TRBXWords(8, value));
}

// When the read fails, each edit's own text is parsed and shown again, so the operator's values
// survive.
void TForm_RBXConfigure::ShowAOTCheckPage()
{
    TRBXWords values;
    const bool read = FSession.Link().RBXReadHoldingRegisters(1, 8, values);
    for (int n = 0; n < 8; ++n) {
        QLineEdit* edit = AOTCheck.ScaledEdits[n];
        const qint64 value = read ? values[n] : rbx::ReadValue(edit->text());
        edit->setText(ValueText(value, rbx::TValueKind::Unsigned16));
    }
    RedisplayPulseOutputTargets(AOTCheck);
}

// The edits are the source here: their values are written to the module on every poll. The write
// asks for eight registers, which matches the eight edits made in CreateAOTPages.
void TForm_RBXConfigure::PollAOTCheck()
{
    PollDigitalIO(AOTCheck, 8);
    TRBXWords values;
    for (QLineEdit* edit : AOTCheck.ScaledEdits)
        values << static_cast<quint16>(rbx::ReadValue(edit->text()));
    FSession.Link().RBXWriteRegisters(1, 8, values);
    ShowPulseOutputCounts(AOTCheck);
    ShowPulseOutputTargets(AOTCheck);
}
