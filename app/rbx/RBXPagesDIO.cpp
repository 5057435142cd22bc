// The pages of a digital I/O module (260S-11): "Pulse Inputs Setup", "DIO
// Check" and "DIO Results"; and the results pages of every module type.
#include "app/rbx/FormRBXConfigure.h"
#include "app/rbx/RBXWidgets.h"
#include "foundation/core/Rescale.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

// Builds the setup page by hand, then adds the pulse input boxes to the shared check page and asks
// CreateResultsPage for the last one. The lists filled here are indexed 0 to 3 by the read, save
// and poll methods, so they must keep four entries in channel order.
void TForm_RBXConfigure::CreateDIOPages()
{
    DIOSetupSheet = new QWidget;
    DIOSetupSheet->setWindowTitle(QStringLiteral("Pulse Inputs Setup"));
    auto* layout = new QVBoxLayout(DIOSetupSheet);
    auto* group = new QGroupBox(QStringLiteral("Pulsed Inputs"), DIOSetupSheet);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Maximum pulses rate"), group), 0, 1);
    // Row 0 is the heading, so DIOn is in grid row n and at index n - 1 of both lists.
    for (int n = 1; n <= 4; ++n) {
        grid->addWidget(new QLabel(QStringLiteral("DIO") + QString::number(n), group), n, 0);
        PulseRateEdits.append(new QLineEdit(QStringLiteral("0"), group));
        PulseRateEdits.last()->setMaximumWidth(ScalePixels(100));
        grid->addWidget(PulseRateEdits.last(), n, 1);
        grid->addWidget(new QLabel(QStringLiteral("Hz"), group), n, 2);
        Div10Boxes.append(new QCheckBox(QStringLiteral("Div 10"), group));
        grid->addWidget(Div10Boxes.last(), n, 3);
    }
    DIOSetupReadRBXButton = new QPushButton(QStringLiteral("Read from module"), group);
    DIOSetupSaveButton = new QPushButton(QStringLiteral("Save Max Rates"), group);
    // Both buttons stay disabled until SetUpDIOModule has a module of this type to work with.
    DIOSetupReadRBXButton->setEnabled(false);
    DIOSetupSaveButton->setEnabled(false);
    OnClick(DIOSetupReadRBXButton, [this] { ReadPulseInputSetup(); });
    OnClick(DIOSetupSaveButton, [this] { SavePulseInputSetup(); });
    grid->addWidget(DIOSetupReadRBXButton, 5, 0, 1, 2);
    grid->addWidget(DIOSetupSaveButton, 5, 2, 1, 2);
    group->setMaximumWidth(ScalePixels(400));
    layout->addWidget(group);
    layout->addStretch();

    CreateCheckPage(DIOCheck, QStringLiteral("DIO Check"), 16);
    // CreateCheckPage must have run by now: its sheet and grid layout are used here, and the cast
    // is not checked.
    auto* checkLayout = static_cast<QGridLayout*>(DIOCheck.Sheet->layout());
    auto* pinCounts = new QGroupBox(QStringLiteral("Pulse Input count"), DIOCheck.Sheet);
    auto* pinRates = new QGroupBox(QStringLiteral("Pulse Input rate"), DIOCheck.Sheet);
    auto* countGrid = new QGridLayout(pinCounts);
    auto* rateGrid = new QGridLayout(pinRates);
    // These grids have no heading, so the rows start at 0. The count boxes are made for 32-bit
    // values and the rate boxes for 16-bit ones, matching what PollDIOCheck shows in them.
    for (int n = 1; n <= 4; ++n) {
        const QString name = QStringLiteral("DIO") + QString::number(n);
        countGrid->addWidget(new QLabel(name, pinCounts), n - 1, 0);
        DIOCheck.PulseInputCounts.append(MakeValueBox(pinCounts, rbx::TValueKind::Count32, 62));
        countGrid->addWidget(DIOCheck.PulseInputCounts.last(), n - 1, 1);
        rateGrid->addWidget(new QLabel(name, pinRates), n - 1, 0);
        DIOCheck.PulseInputRates.append(MakeValueBox(pinRates, rbx::TValueKind::Unsigned16));
        rateGrid->addWidget(DIOCheck.PulseInputRates.last(), n - 1, 1);
    }
    checkLayout->addWidget(pinCounts, 1, 1);
    checkLayout->addWidget(pinRates, 2, 1);

    // The names and counts pair up by position, so a row added to one list needs its entry in the
    // other.
    CreateResultsPage(DIOResults, QStringLiteral("DIO Results"),
                      {QStringLiteral("Digital inputs"), QStringLiteral("Digital outputs"),
                       QStringLiteral("Pulsed outputs"), QStringLiteral("Pulsed out counts"),
                       QStringLiteral("Pulse input count"), QStringLiteral("Pulse Input Rate")},
                      {16, 16, 8, 8, 4, 4}, false);
}

// Serves every module type. rowCounts must have an entry for each name, as it is indexed by the
// row of rowNames. Without analogue, page.Grid and page.Test are not set here.
void TForm_RBXConfigure::CreateResultsPage(TRBXResultsPage& page, const QString& caption, const QStringList& rowNames,
                                           const QList<int>& rowCounts, bool analogue)
{
    page.Sheet = new QWidget;
    page.Sheet->setWindowTitle(caption);
    auto* layout = new QVBoxLayout(page.Sheet);
    if (analogue) {
        auto* results = new QGroupBox(QStringLiteral("Analog test results"), page.Sheet);
        auto* resultsLayout = new QVBoxLayout(results);
        page.Grid = new QTableWidget(11, 13, results);
        resultsLayout->addWidget(page.Grid);
        page.Test = new QPushButton(QStringLiteral("Test Analogs"), results);
        resultsLayout->addWidget(page.Test);
        layout->addWidget(results);
    }
    auto* group = new QGroupBox(QStringLiteral("PASS / FAIL Grid"), page.Sheet);
    auto* grid = new QGridLayout(group);
    // At most eight boxes a line, so that a row of sixteen channels keeps
    // the window narrower than the screen.
    constexpr int BoxesPerLine = 8;
    // Counts grid lines, not result rows: a row of sixteen boxes takes two lines, so the two
    // numbers drift apart.
    int line = 0;
    for (int row = 0; row < rowNames.size(); ++row) {
        grid->addWidget(new QLabel(rowNames[row], group), line, 0);
        QList<QCheckBox*> boxes;
        // With eight boxes a line, box 8 lands in column 8 of the row's first line, and box 9
        // gives 8 / 8 = 1 and 8 % 8 = 0, so it starts the next line in column 1.
        for (int n = 1; n <= rowCounts[row]; ++n) {
            boxes.append(new QCheckBox(QStringLiteral("DIO") + QString::number(n), group));
            grid->addWidget(boxes.last(), line + (n - 1) / BoxesPerLine, 1 + (n - 1) % BoxesPerLine);
        }
        // Works one way only: ticking single boxes does not change "ALL". The handler below holds
        // its own copy of the list of boxes, because the local one ends with this pass of the
        // loop.
        auto* all = new QCheckBox(QStringLiteral("ALL"), group);
        grid->addWidget(all, line, 1 + BoxesPerLine);
        // Rounds up to whole lines: 16 boxes give 23 / 8 = 2, and 4 give 11 / 8 = 1. The minimum
        // of one keeps a row without boxes from sharing its line with the next, as it still has a
        // label and "ALL".
        line += std::max(1, (rowCounts[row] + BoxesPerLine - 1) / BoxesPerLine);
        // Ticking or unticking "ALL" gives the whole row its state.
        connect(all, &QCheckBox::toggled, this, [boxes](bool on) {
            for (QCheckBox* box : boxes)
                box->setChecked(on);
        });
        // Rows[row][n - 1] is the box of channel n; "ALL" is kept apart so that it is not taken
        // for a channel.
        page.Rows.append(boxes);
        page.AllBoxes.append(all);
    }
    layout->addWidget(group);
    auto* save = new QGroupBox(QStringLiteral("Save results to database"), page.Sheet);
    auto* saveLayout = new QHBoxLayout(save);
    page.Date = MakeDatePicker(save, QDate::currentDate());
    page.Save = new QPushButton(QStringLiteral("Save"), save);
    saveLayout->addWidget(page.Date);
    saveLayout->addWidget(page.Save);
    layout->addWidget(save);
    layout->addStretch();
}

// Switches the window to this module type, enables the setup buttons, and only then reads the
// module's settings into the pages.
void TForm_RBXConfigure::SetUpDIOModule()
{
    SetPageRowVisible(AINRow, false);
    SetPageRowVisible(AOTRow, false);
    SetPageRowVisible(DIORow, true);
    DIOSetupReadRBXButton->setEnabled(true);
    DIOSetupSaveButton->setEnabled(true);
    ReadPulseInputSetup();
    ReadUpdateTimes();
}

// A failed read returns before any box is touched, so the page keeps what it showed.
void TForm_RBXConfigure::ReadPulseInputSetup()
{
    std::array<quint16, 4> codes{};
    if (!FSession.ReadPulseRates(codes))
        return;
    for (int n = 0; n < 4; ++n) {
        // PulseRateText returns the text for the edit and reports through this variable whether
        // "Div 10" belongs to the code.
        bool divideBy10 = false;
        PulseRateEdits[n]->setText(rbx::PulseRateText(codes[n], divideBy10));
        Div10Boxes[n]->setChecked(divideBy10);
    }
}

// Joins each rate and its "Div 10" tick into one code. After a successful save the page is read
// back, so it shows what the module holds; after a failed one the entries stay as typed.
void TForm_RBXConfigure::SavePulseInputSetup()
{
    std::array<quint16, 4> codes{};
    for (int n = 0; n < 4; ++n)
        codes[n] = rbx::PulseRateCodeOfText(PulseRateEdits[n]->text(), Div10Boxes[n]->isChecked());
    if (FSession.SavePulseRates(codes))
        ReadPulseInputSetup();
}

// Refreshes the digital channels first, then the pulse inputs, then the pulse output boxes through
// the helpers shared with the other check pages.
void TForm_RBXConfigure::PollDIOCheck()
{
    PollDigitalIO(DIOCheck, 16);
    TRBXWords counts;
    FSession.Link().RBXReadInputRegisters(17, 8, counts);
    // Each count spans two registers, high word first: words 1 and 2 give 1 * 65536 + 2 = 65538.
    // The sum is done in 64 bits because a high word of 32768 or more would overflow an int.
    for (int n = 0; n < 4; ++n)
        DIOCheck.PulseInputCounts[n]->setText(
            ValueText(qint64(counts[2 * n]) * 65536 + counts[2 * n + 1], rbx::TValueKind::Count32));
    TRBXWords rates;
    FSession.Link().RBXReadInputRegisters(1, 4, rates);
    for (int n = 0; n < 4; ++n)
        DIOCheck.PulseInputRates[n]->setText(ValueText(rates[n], rbx::TValueKind::Unsigned16));
    ShowPulseOutputCounts(DIOCheck);
    ShowPulseOutputTargets(DIOCheck);
}
