// The pages of an analogue input module (260S-12): the four input
// configuration pages, "AIN Calibration", "AIN Check" and "AIN Results";
// and the configuration and calibration routines the analogue output pages
// share.
#include "app/rbx/FormRBXConfigure.h"
#include "app/rbx/RBXWidgets.h"
#include "foundation/services/Prompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order fixes the button numbers of a scale row: the heading at index c stands over button c +
// 1, so "1 to 5V" is button 3. CreateConfigPage makes three buttons per row whatever the length of
// the list, so each list needs three entries.
const QStringList VoltageColumns{QStringLiteral("0 to 5V"), QStringLiteral("0 to 10V"), QStringLiteral("1 to 5V")};
// "0 to 20mA" has to stay second, because Column0To20mA holds its button number, counted from 1.
const QStringList CurrentColumns{QStringLiteral("0 to 10mA"), QStringLiteral("0 to 20mA"), QStringLiteral("4 to 20mA")};
// The range column hidden while the window hides 0 to 20 mA.
constexpr int Column0To20mA = 2;

QStringList ChannelNames(const QString& prefix)
{
    QStringList names;
    for (int n = 1; n <= 8; ++n)
        names << prefix + QString::number(n);
    return names;
}

QStringList PairNames()
{
    QStringList names;
    // Pairs join neighbouring channels: k = 1 gives "AIN1 - AIN2" and k = 4 gives "AIN7 - AIN8".
    for (int k = 1; k <= 4; ++k)
        names << QStringLiteral("AIN%1 - AIN%2").arg(QString::number(2 * k - 1), QString::number(2 * k));
    return names;
}

// Pair k shows the code of its first channel.
TRBXEight PairCodes(const TRBXEight& codes)
{
    TRBXEight pairs;
    pairs.fill(rbx::NoCode);
    // Pair 3 takes codes[6], the code of AIN7. Entries 4 to 7 keep NoCode; a differential page has
    // four rows, so ShowScaleCodes stops before it reaches them.
    for (int k = 0; k < 4; ++k)
        pairs[k] = codes[2 * k];
    return pairs;
}

} // namespace

// Reads the Output, Current, Differential and SwitchWords members of the page while building, so
// the caller sets them first. The signal handlers keep references to the page, which must
// therefore stay at the same address for as long as its widgets live.
void TForm_RBXConfigure::CreateConfigPage(TRBXConfigPage& page, const QString& caption, const QStringList& rows,
                                          const QStringList& columns)
{
    page.Sheet = new QWidget;
    page.Sheet->setWindowTitle(caption);
    auto* layout = new QHBoxLayout(page.Sheet);

    auto* dip = new QGroupBox(QStringLiteral("DIP switches"), page.Sheet);
    auto* dipLayout = new QVBoxLayout(dip);
    // One word holds both switch blocks, SW1 in the low byte and SW2 in the high byte: 2340 is
    // 0x0924, so SW1 shows 0x24 and SW2 shows 0x09.
    const quint16 word = page.SwitchWords.value(0);
    dipLayout->addWidget(MakeDipSwitchPicture(dip, QStringLiteral("SW1"), static_cast<quint8>(word & 0xFF)));
    dipLayout->addWidget(MakeDipSwitchPicture(dip, QStringLiteral("SW2"), static_cast<quint8>(word >> 8)));
    page.DipTick = new QCheckBox(
        page.Differential ? QStringLiteral("DIP switches set? ") : QStringLiteral("DIP switches set?"), dip);
    dipLayout->addWidget(page.DipTick);
    page.SaveConfiguration = new QPushButton(QStringLiteral("Save configuration"), dip);
    dipLayout->addWidget(page.SaveConfiguration);
    dipLayout->addStretch();
    layout->addWidget(dip);

    auto* right = new QVBoxLayout;
    TRBXScaleGroup& scale = page.Scale;
    scale.Group = new QGroupBox(QStringLiteral("Scale"), page.Sheet);
    auto* grid = new QGridLayout(scale.Group);
    for (int c = 0; c < columns.size(); ++c) {
        scale.Headings.append(new QLabel(columns[c], scale.Group));
        grid->addWidget(scale.Headings.last(), 0, 1 + c, Qt::AlignHCenter);
    }
    // Only current outputs choose between source and sink. Their two extra buttons sit in grid
    // columns 5 and 6, leaving column 4 as a gap after the three ranges.
    const bool sourceSink = page.Output && page.Current;
    if (sourceSink) {
        grid->addWidget(new QLabel(QStringLiteral("Source"), scale.Group), 0, 5, Qt::AlignHCenter);
        grid->addWidget(new QLabel(QStringLiteral("Sink"), scale.Group), 0, 6, Qt::AlignHCenter);
    }
    // The loop runs one turn past the last row; that extra turn builds the "ALL" row with the same
    // layout code.
    for (int r = 0; r <= rows.size(); ++r) {
        const bool all = r == rows.size();
        grid->addWidget(new QLabel(all ? QStringLiteral("ALL") : rows[r], scale.Group), 1 + r, 0);
        auto* row = NewRadioArray(scale.Group, grid, 1 + r, 1, 3);
        auto* choice = sourceSink ? NewRadioArray(scale.Group, grid, 1 + r, 5, 2) : nullptr;
        if (all) {
            scale.All = row;
            scale.SourceSinkAll = choice;
        } else {
            // "ALL" is kept out of Rows, so an index into Rows is a channel or pair index.
            // SourceSinkRows stays empty and SourceSinkAll null on pages without the choice, which
            // is why other methods test SourceSinkAll before using it.
            scale.Rows.append(row);
            if (choice)
                scale.SourceSinkRows.append(choice);
        }
    }
    // "ALL": a column's button ticks that column in every row.
    for (int c = 1; c <= 3; ++c)
        connect(scale.All->Button(c), &QRadioButton::clicked, this, [&scale, c] {
            // The capture refers to page.Scale itself and not to the local name, so it stays valid
            // after this method returns, and the rows are looked up at the time of the click.
            for (TRadioArray* row : scale.Rows)
                row->Check(c);
        });
    if (sourceSink)
        for (int c = 1; c <= 2; ++c)
            connect(scale.SourceSinkAll->Button(c), &QRadioButton::clicked, this, [&scale, c] {
                for (TRadioArray* row : scale.SourceSinkRows)
                    row->Check(c);
            });
    right->addWidget(scale.Group);
    auto* buttons = new QHBoxLayout;
    page.ReadButton = new QPushButton(QStringLiteral("Read from module"), page.Sheet);
    page.SaveScales = new QPushButton(QStringLiteral("Save scales to module"), page.Sheet);
    buttons->addWidget(page.ReadButton);
    buttons->addWidget(page.SaveScales);
    right->addLayout(buttons);
    right->addStretch();
    layout->addLayout(right);

    // The toggled signal also fires when code changes the tick, which clicked would not do.
    // EnableScaleGroup relies on this: unticking another page's box disables that page as well.
    connect(page.DipTick, &QCheckBox::toggled, this, [this, &page](bool on) { EnableScaleGroup(page, on); });
    OnClick(page.SaveConfiguration, [this, &page] { SaveConfiguration(page); });
    OnClick(page.ReadButton, [this, &page] { ReadScales(page); });
    OnClick(page.SaveScales, [this, &page] { SaveScales(page); });
    // The box starts unticked and emits nothing until it changes, so the disabled state has to be
    // set by hand once.
    EnableScaleGroup(page, false);
    // The output pages save their configuration whatever the tick box says.
    page.SaveConfiguration->setEnabled(page.Output);
}

// The flag decides which members exist afterwards: Convert is created for inputs only, and Low,
// High and AllAOT for outputs only. Code that serves both kinds of page must check the kind before
// touching them. As on the configuration pages, the handlers hold a reference to the page.
void TForm_RBXConfigure::CreateCalibrationPage(TRBXCalibrationPage& page, const QString& caption, const QString& prefix,
                                               bool outputs)
{
    page.Sheet = new QWidget;
    page.Sheet->setWindowTitle(caption);
    auto* layout = new QVBoxLayout(page.Sheet);
    auto* top = new QHBoxLayout;
    auto* gridGroup = new QGroupBox(QStringLiteral("Calculation Grid"), page.Sheet);
    auto* grid = new QGridLayout(gridGroup);
    const QStringList headings{QStringLiteral("Live raw"),           QStringLiteral("Raw Low"),
                               QStringLiteral("Copy to\ngrid"),      QStringLiteral("Reading low\n(dec)"),
                               QStringLiteral("Raw High"),           QStringLiteral("Copy to\ngrid"),
                               QStringLiteral("Reading high\n(dec)")};
    for (int c = 0; c < headings.size(); ++c)
        grid->addWidget(new QLabel(headings[c], gridGroup), 0, 1 + c, Qt::AlignHCenter);
    auto* calibration = new QGroupBox(QStringLiteral("Calibration"), page.Sheet);
    auto* calibrationGrid = new QGridLayout(calibration);
    calibrationGrid->addWidget(new QLabel(QStringLiteral("SPAN"), calibration), 0, 1);
    calibrationGrid->addWidget(new QLabel(QStringLiteral("OFFSET"), calibration), 0, 2);
    // An edit of a value: as wide as the widest text of its kind (a raw
    // value or an offset below zero shows as "$FFFF8000" in hexadecimal).
    const auto makeEdit = [](QWidget* owner, const QString& text, rbx::TValueKind kind = rbx::TValueKind::Unsigned16) {
        auto* edit = new QLineEdit(text, owner);
        FitValueEdit(edit, kind, 80);
        return edit;
    };
    for (int n = 0; n < 8; ++n) {
        const QString name = prefix + QString::number(n + 1);
        const int row = n + 1;
        grid->addWidget(new QLabel(name, gridGroup), row, 0);
        page.LiveRaw.append(MakeValueBox(gridGroup, rbx::TValueKind::Signed16, 65));
        page.RawLow.append(makeEdit(gridGroup, QStringLiteral("0"), rbx::TValueKind::Signed16));
        page.CopyLow.append(new QPushButton(QStringLiteral("->"), gridGroup));
        page.ReadingLow.append(makeEdit(gridGroup, QStringLiteral("0")));
        page.RawHigh.append(makeEdit(gridGroup, QStringLiteral("0"), rbx::TValueKind::Signed16));
        page.CopyHigh.append(new QPushButton(QStringLiteral("->"), gridGroup));
        page.ReadingHigh.append(makeEdit(gridGroup, QStringLiteral("0")));
        // The order must follow the headings above: cell c goes to grid column c + 1, since column
        // 0 holds the channel name.
        const QList<QWidget*> cells{page.LiveRaw[n], page.RawLow[n],   page.CopyLow[n],    page.ReadingLow[n],
                                    page.RawHigh[n], page.CopyHigh[n], page.ReadingHigh[n]};
        for (int c = 0; c < cells.size(); ++c)
            grid->addWidget(cells[c], row, 1 + c);
        // The text is copied as shown, so the raw value arrives in the display format in use,
        // without being parsed.
        connect(page.CopyLow[n], &QPushButton::clicked, this,
                [&page, n] { page.RawLow[n]->setText(page.LiveRaw[n]->text()); });
        connect(page.CopyHigh[n], &QPushButton::clicked, this,
                [&page, n] { page.RawHigh[n]->setText(page.LiveRaw[n]->text()); });
        calibrationGrid->addWidget(new QLabel(name, calibration), row, 0);
        page.Span.append(makeEdit(calibration, QStringLiteral("0")));
        page.Offset.append(makeEdit(calibration, QStringLiteral("0"), rbx::TValueKind::Signed16));
        calibrationGrid->addWidget(page.Span[n], row, 1);
        calibrationGrid->addWidget(page.Offset[n], row, 2);
    }
    page.ClearGrid = new QPushButton(QStringLiteral("Clear grid"), gridGroup);
    grid->addWidget(page.ClearGrid, 9, 0, 1, 2);
    page.Calculate = new QPushButton(QStringLiteral("Calculate from grid"), calibration);
    page.Save = new QPushButton(QStringLiteral("Save to module"), calibration);
    page.Read = new QPushButton(QStringLiteral("Read from module"), calibration);
    page.Defaults = new QPushButton(QStringLiteral("Default values"), calibration);
    QList<QPushButton*> buttons{page.Calculate, page.Save, page.Read, page.Defaults};
    if (!outputs) {
        page.Convert = new QPushButton(QStringLiteral("Convert to $0000 - $FFFF"), calibration);
        buttons.append(page.Convert);
        connect(page.Convert, &QPushButton::clicked, this, [this] { ConvertFullScale(); });
    }
    for (int b = 0; b < buttons.size(); ++b)
        calibrationGrid->addWidget(buttons[b], 9 + b, 0, 1, 3);
    grid->setRowStretch(10, 1);
    // The stretch goes to the row below the last button: row 13 for the four buttons of the
    // outputs, row 14 when the inputs add Convert.
    calibrationGrid->setRowStretch(9 + int(buttons.size()), 1);
    // Clearing, calculating and converting work on the edits alone and use a plain connection; the
    // buttons that deal with the module go through OnClick.
    connect(page.ClearGrid, &QPushButton::clicked, this, [this, &page] { ClearCalibrationGrid(page); });
    connect(page.Calculate, &QPushButton::clicked, this, [this, &page] { CalculateCalibration(page); });
    OnClick(page.Save, [this, &page] { SaveCalibration(page); });
    OnClick(page.Read, [this, &page] { ReadCalibration(page); });
    OnClick(page.Defaults, [this, &page] { DefaultCalibration(page); });
    top->addWidget(gridGroup);
    top->addWidget(calibration);
    layout->addLayout(top);
    if (outputs) {
        auto* output = new QGroupBox(QStringLiteral("Analog output"), page.Sheet);
        auto* outputLayout = new QHBoxLayout(output);
        page.Low = new QRadioButton(QStringLiteral("Low"), output);
        page.High = new QRadioButton(QStringLiteral("High"), output);
        page.AllAOT = new QLineEdit(QStringLiteral("0"), output);
        outputLayout->addWidget(page.Low);
        outputLayout->addWidget(page.High);
        outputLayout->addWidget(new QLabel(QStringLiteral("All AOT"), output));
        outputLayout->addWidget(page.AllAOT);
        outputLayout->addWidget(new QLabel(QStringLiteral("Scaled"), output));
        // Low and High only fill the edit, with 16384 (0x4000) or 49152 (0xC000) in the display
        // format; the click itself writes nothing to the module.
        connect(page.Low, &QRadioButton::clicked, this,
                [this, &page] { page.AllAOT->setText(ValueText(0x4000, rbx::TValueKind::Unsigned16)); });
        connect(page.High, &QRadioButton::clicked, this,
                [this, &page] { page.AllAOT->setText(ValueText(0xC000, rbx::TValueKind::Unsigned16)); });
        layout->addWidget(output);
    }
    layout->addStretch();
}

void TForm_RBXConfigure::CreateAINPages()
{
    struct TPageKind
    {
        QString Caption;
        bool Current;
        bool Differential;
        quint16 Switch;
        quint16 Hardware;
    };
    // The order of this table fixes the meaning of the AINConfig indices: 0 and 1 are voltage, 2
    // and 3 current, and the odd ones differential. ApplyHide0To20mA, ReadHardwareAndScales and
    // SaveConfiguration use these indices directly, so a reordering must be carried into them.
    const TPageKind kinds[4] = {
        {QStringLiteral("Single-ended Voltage input"), false, false, 0, rbx::HardwareVoltageSingle},
        {QStringLiteral("Differential Voltage input"), false, true, 0, rbx::HardwareVoltageDifferential},
        {QStringLiteral("Single-ended Current Input"), true, false, 1755, rbx::HardwareCurrentSingle},
        {QStringLiteral("Differential Current Input"), true, true, 2340, rbx::HardwareCurrentDifferential},
    };
    for (int p = 0; p < 4; ++p) {
        TRBXConfigPage& page = AINConfig[p];
        // These members come before CreateConfigPage because it reads them to pick the tick box
        // text, the switch pictures and the row layout.
        page.Current = kinds[p].Current;
        page.Differential = kinds[p].Differential;
        page.SwitchWords = {kinds[p].Switch};
        page.HardwareCode = kinds[p].Hardware;
        CreateConfigPage(page, kinds[p].Caption, page.Differential ? PairNames() : ChannelNames(QStringLiteral("AIN")),
                         page.Current ? CurrentColumns : VoltageColumns);
    }
    CreateCalibrationPage(AINCalibration, QStringLiteral("AIN Calibration"), QStringLiteral("AIN"), false);

    CreateCheckPage(AINCheck, QStringLiteral("AIN Check"), 8);
    auto* scaled = new QGroupBox(QStringLiteral("Analog Inputs"), AINCheck.Sheet);
    auto* grid = new QGridLayout(scaled);
    grid->addWidget(new QLabel(QStringLiteral("Scaled"), scaled), 0, 1);
    for (int n = 1; n <= 8; ++n) {
        grid->addWidget(new QLabel(QStringLiteral("AIN") + QString::number(n), scaled), n, 0);
        AINCheck.ScaledValues.append(MakeValueBox(scaled, rbx::TValueKind::Unsigned16));
        grid->addWidget(AINCheck.ScaledValues.last(), n, 1);
    }
    // The cast is not checked at run time: it relies on CreateCheckPage having given the sheet a
    // grid layout. The group takes column 1 and spans rows 1 and 2.
    static_cast<QGridLayout*>(AINCheck.Sheet->layout())->addWidget(scaled, 1, 1, 2, 1);

    CreateResultsPage(AINResults, QStringLiteral("AIN Results"),
                      {QStringLiteral("Digital inputs"), QStringLiteral("Digital outputs"),
                       QStringLiteral("Pulsed outputs"), QStringLiteral("Pulsed out counts")},
                      {8, 8, 8, 8}, true);
}

// Hiding a button does not untick it, and a scale read from the module can still tick it while it
// is hidden. SaveScales therefore tests for this column before it saves.
void TForm_RBXConfigure::ApplyHide0To20mA()
{
    const auto hideColumn = [this](TRBXConfigPage& page) {
        // Headings are counted from 0 and buttons from 1, so button 2 belongs to heading 1.
        page.Scale.Headings[Column0To20mA - 1]->setVisible(!FHide0To20mA);
        for (TRadioArray* row : page.Scale.Rows)
            row->Button(Column0To20mA)->setVisible(!FHide0To20mA);
        page.Scale.All->Button(Column0To20mA)->setVisible(!FHide0To20mA);
    };
    // These are the current pages: the two current inputs and the current output. Voltage pages
    // have "0 to 10V" in the same column and must not be touched.
    hideColumn(AINConfig[2]);
    hideColumn(AINConfig[3]);
    hideColumn(AOTConfig[1]);
}

// ---- Module set-up ----------------------------------------------------------------------------

void TForm_RBXConfigure::SetUpAINModule()
{
    SetPageRowVisible(DIORow, false);
    SetPageRowVisible(AOTRow, false);
    SetPageRowVisible(AINRow, true);
    // Unticking a box that was ticked also disables its page through the toggled handler, so the
    // user has to confirm the switches again for the module now being set up.
    for (TRBXConfigPage& page : AINConfig)
        page.DipTick->setChecked(false);
    ReadHardwareAndScales(rbx::ModuleTypeAIN);
    ReadUpdateTimes();
    // The two captions push the channels down: AIN1 is in row 2 and AIN8 in row 9.
    const QStringList firstColumn =
        QStringList{QStringLiteral("Type"), QStringLiteral("Stimulus")} + ChannelNames(QStringLiteral("AIN"));
    // The table owns its items and deletes the old one when a cell is set again, so the set-up can
    // be repeated.
    for (int row = 0; row < firstColumn.size(); ++row)
        AINResults.Grid->setItem(row, 0, new QTableWidgetItem(firstColumn[row]));
}

// Shows the scales on the one page that matches the hardware code; the other pages keep what they
// had. Outputs reuse the single-ended input codes, so the module type has to settle first which
// set of pages is meant.
void TForm_RBXConfigure::ReadHardwareAndScales(quint16 moduleType)
{
    const TRBXHardwareAndScales read = FSession.ReadHardwareAndScales();
    const bool inputs = moduleType == rbx::ModuleTypeAIN;
    // The calibration is read whatever the hardware code turns out to be, even one that matches no
    // page.
    ReadCalibration(inputs ? AINCalibration : AOTCalibration);
    if (inputs) {
        switch (read.Hardware) {
        case rbx::HardwareCurrentSingle:
            ShowScaleCodes(AINConfig[2].Scale.Rows, read.Scales);
            break;
        case rbx::HardwareCurrentDifferential:
            // A differential page has one row per pair, so the eight channel codes are reduced to
            // four first. Passing them unreduced would show AIN2 in the row of the second pair.
            ShowScaleCodes(AINConfig[3].Scale.Rows, PairCodes(read.Scales));
            break;
        case rbx::HardwareVoltageSingle:
            ShowScaleCodes(AINConfig[0].Scale.Rows, read.Scales);
            break;
        case rbx::HardwareVoltageDifferential:
            ShowScaleCodes(AINConfig[1].Scale.Rows, PairCodes(read.Scales));
            break;
        // An unknown hardware code leaves the ticks of all four pages as they are.
        default:
            break;
        }
        return;
    }
    if (read.Hardware == rbx::HardwareCurrentSingle) {
        ShowScaleCodes(AOTConfig[1].Scale.Rows, read.Scales);
        ShowSourceSinkCodes(read.Scales);
    } else if (read.Hardware == rbx::HardwareVoltageSingle) {
        ShowScaleCodes(AOTConfig[0].Scale.Rows, read.Scales);
    }
}

void TForm_RBXConfigure::ShowScaleCodes(const QList<TRadioArray*>& rows, const TRBXEight& codes)
{
    // The shorter side ends the loop: four rows on a differential page, eight on the others.
    for (int n = 0; n < rows.size() && n < 8; ++n)
        rows[n]->Check(rbx::ScaleColumn(codes[n]));
}

// ---- Configuration pages ----------------------------------------------------------------------------

void TForm_RBXConfigure::EnableScaleGroup(TRBXConfigPage& page, bool enabled)
{
    // Runs on each change of a page's DIP switch tick. Ticking one page unticks the others of its
    // kind, so at most one input page and one output page are open for scale changes.
    page.Scale.Group->setEnabled(enabled);
    for (TRadioArray* row : page.Scale.Rows + page.Scale.SourceSinkRows)
        row->SetEnabled(enabled);
    page.Scale.All->SetEnabled(enabled);
    if (page.Scale.SourceSinkAll)
        page.Scale.SourceSinkAll->SetEnabled(enabled);
    page.ReadButton->setEnabled(enabled);
    page.SaveScales->setEnabled(enabled);
    // Output pages are left out because CreateConfigPage enables this button for good there.
    if (!page.Output)
        page.SaveConfiguration->setEnabled(enabled);
    // This return also ends the chain of signals: unticking another page calls this method again
    // with false, and that call must not go on to untick the page just ticked.
    if (!enabled)
        return;
    // Pages are told apart by address, so the argument has to be the array element itself and not
    // a copy. The generic parameter lets one lambda serve both arrays.
    const auto untickOthers = [&page](auto& pages) {
        for (TRBXConfigPage& other : pages)
            if (&other != &page)
                other.DipTick->setChecked(false);
    };
    if (page.Output)
        untickOthers(AOTConfig);
    else
        untickOthers(AINConfig);
}

void TForm_RBXConfigure::SaveConfiguration(TRBXConfigPage& page)
{
    // After a failed save the calibration grid and the module information stay as they were.
    if (!FSession.SaveHardwareAndSwitches(page.SwitchWords, page.HardwareCode))
        return;
    ClearCalibrationGrid(page.Output ? AOTCalibration : AINCalibration);
    if (page.Output || &page == &AINConfig[0])
        ShowModuleInfo();
    else
        RefreshModuleInfo();
}

// Shows the scales in the module only if they suit this page; codes of the other kind are replaced
// by NoCode, so that a voltage range cannot appear under a current heading.
void TForm_RBXConfigure::ReadScales(TRBXConfigPage& page)
{
    TRBXEight codes{};
    if (!FSession.ReadScaleCodes(codes))
        return;
    // The high byte of the first channel's code decides for all eight. A first code of 0x1100
    // gives 0x11, or 17: voltage pages keep the codes and current pages reject them, since a
    // current input page accepts at most 15 and a current output page anything but 0x11.
    const int high = codes[0] >> 8;
    const bool voltageCodes = high == 0x11;
    bool keep = false;
    if (page.Output)
        keep = page.Current ? !voltageCodes : voltageCodes;
    else
        keep = page.Current ? high <= 15 : voltageCodes;
    if (!keep)
        codes.fill(rbx::NoCode);
    ShowScaleCodes(page.Scale.Rows, page.Differential ? PairCodes(codes) : codes);
    if (page.Output && page.Current)
        ShowSourceSinkCodes(codes);
    // Button numbers start at 1, so 0 selects none. "ALL" is a shortcut for setting rows, and an
    // old tick there would not describe the codes just read.
    page.Scale.All->Check(0);
    if (page.Scale.SourceSinkAll)
        page.Scale.SourceSinkAll->Check(0);
}

void TForm_RBXConfigure::SaveScales(TRBXConfigPage& page)
{
    // With the range hidden the user cannot see that it is ticked, so the first such row stops the
    // save before any code is built or sent. The number in the message is that of the row: on a
    // differential page, "differential input 3" means the pair AIN5 - AIN6.
    if (page.Current && FHide0To20mA) {
        for (int n = 0; n < page.Scale.Rows.size(); ++n) {
            if (page.Scale.Rows[n]->Checked() != Column0To20mA)
                continue;
            const QString what = page.Output         ? QStringLiteral("analogue output ")
                                 : page.Differential ? QStringLiteral("differential input ")
                                                     : QStringLiteral("analogue input ");
            ShowError(QStringLiteral("Please make a current range selection for ") + what + QString::number(n + 1));
            return;
        }
    }
    TRBXEight codes{};
    for (int n = 0; n < 8; ++n) {
        // Both channels of a pair get the code of their shared row: channels 0 and 1 use row 0,
        // channels 6 and 7 row 3. Eight codes are sent in every case.
        const int row = page.Differential ? n / 2 : n;
        const int column = page.Scale.Rows[row]->Checked();
        if (!page.Output) {
            codes[n] = rbx::InputScaleCode(column, page.Current);
        } else if (!page.Current) {
            codes[n] = rbx::InputScaleCode(column, false);
        } else {
            TRadioArray* sourceSink = page.Scale.SourceSinkRows[n];
            const bool sink = sourceSink->Checked() == 2;
            // With neither button ticked the output counts as source. Ticking button 1 makes the
            // page show what is about to be written.
            if (!sink)
                sourceSink->Check(1);
            codes[n] = rbx::CurrentOutputCode(column, sink);
        }
    }
    if (FSession.SaveScaleCodes(codes))
        ShowModuleInfo();
}

// ---- Calibration --------------------------------------------------------------------------------------

void TForm_RBXConfigure::CalculateCalibration(TRBXCalibrationPage& page)
{
    QString listed;
    for (int n = 0; n < 8; ++n) {
        rbx::TCalibrationRow row{page.RawLow[n]->text(), page.ReadingLow[n]->text(), page.RawHigh[n]->text(),
                                 page.ReadingHigh[n]->text()};
        const rbx::TCalibration result = rbx::CalculateCalibration(row);
        // The calculation may change the texts in the row, so they are put back into the grid and
        // the user sees the values it worked with.
        page.RawLow[n]->setText(row.RawLow);
        page.ReadingLow[n]->setText(row.ReadingLow);
        page.RawHigh[n]->setText(row.RawHigh);
        page.ReadingHigh[n]->setText(row.ReadingHigh);
        // A rejected channel does not end the loop; its number is collected for a single message
        // at the end. Channels 2 and 5, for example, add " 2 5". The span and offset of the result
        // are shown in either case.
        if (!result.Accepted)
            listed += QLatin1Char(' ') + QString::number(n + 1);
        page.Span[n]->setText(ValueText(result.Span, rbx::TValueKind::Unsigned16));
        page.Offset[n]->setText(ValueText(result.Offset, rbx::TValueKind::Signed16));
    }
    if (!listed.isEmpty())
        ShowMessage(QStringLiteral("Data out of range: Channel ") + listed);
}

void TForm_RBXConfigure::ReadCalibration(TRBXCalibrationPage& page)
{
    TRBXEight spans{};
    TRBXEight offsets{};
    FSession.ReadCalibration(spans, offsets);
    for (int n = 0; n < 8; ++n) {
        page.Span[n]->setText(ValueText(spans[n], rbx::TValueKind::Unsigned16));
        // The module's word is read as two's complement: 0xFFE0 shows as -32, not 65504. Spans are
        // unsigned and need no such cast.
        page.Offset[n]->setText(ValueText(static_cast<qint16>(offsets[n]), rbx::TValueKind::Signed16));
    }
}

void TForm_RBXConfigure::SaveCalibration(TRBXCalibrationPage& page)
{
    QStringList spans;
    QStringList offsets;
    for (int n = 0; n < 8; ++n) {
        spans << page.Span[n]->text();
        offsets << page.Offset[n]->text();
    }
    // The texts are handed over unparsed. The last argument tells outputs from inputs by the
    // address of the page.
    FSession.SaveCalibration(spans, offsets, &page == &AOTCalibration);
}

void TForm_RBXConfigure::DefaultCalibration(TRBXCalibrationPage& page)
{
    // The refresh comes first because the defaults depend on the hardware label read next; a stale
    // label would pick the values of another configuration.
    RefreshModuleInfo();
    const QString hardware = RBXHWLabel->text();
    qint64 span = 0;
    qint64 offset = 0;
    // The label is compared word for word, so a change of its wording must be repeated here. Any
    // text other than the current ones takes the voltage values: span 160 and offset 2048 for
    // outputs, 2304 and 32 for inputs. Only the edits are filled; the module gets the values
    // through SaveCalibration.
    if (&page == &AOTCalibration) {
        const bool current = hardware == QLatin1String("Current");
        span = current ? 80 : 160;
        offset = current ? 2304 : 2048;
    } else {
        const bool current =
            hardware == QLatin1String("Current, single-ended") || hardware == QLatin1String("Current, differential");
        span = current ? 232 : 2304;
        offset = 32;
    }
    for (int n = 0; n < 8; ++n) {
        page.Span[n]->setText(ValueText(span, rbx::TValueKind::Unsigned16));
        page.Offset[n]->setText(ValueText(offset, rbx::TValueKind::Signed16));
    }
}

void TForm_RBXConfigure::ConvertFullScale()
{
    for (int n = 0; n < 8; ++n) {
        qint64 span = rbx::ReadValue(AINCalibration.Span[n]->text());
        qint64 offset = rbx::ReadValue(AINCalibration.Offset[n]->text());
        // Span and offset are changed in place and go back into the edits they came from, so a
        // second click converts the results of the first.
        rbx::ConvertFullScale(span, offset);
        AINCalibration.Span[n]->setText(ValueText(span, rbx::TValueKind::Unsigned16));
        AINCalibration.Offset[n]->setText(ValueText(offset, rbx::TValueKind::Signed16));
    }
}

void TForm_RBXConfigure::ClearCalibrationGrid(TRBXCalibrationPage& page)
{
    for (int n = 0; n < 8; ++n) {
        page.RawLow[n]->setText(ValueText(0, rbx::TValueKind::Signed16));
        page.RawHigh[n]->setText(ValueText(0, rbx::TValueKind::Signed16));
        // The reading columns are headed "(dec)" and stay decimal, while the raw columns follow
        // the display format through ValueText.
        page.ReadingLow[n]->setText(QStringLiteral("0"));
        page.ReadingHigh[n]->setText(QStringLiteral("0"));
    }
}

// Rewrites the numbers in the current display format. The readings are left out, as they are
// always decimal.
void TForm_RBXConfigure::ShowCalibrationPage(TRBXCalibrationPage& page)
{
    const bool outputs = &page == &AOTCalibration;
    // Inputs show their raws and offsets as 16-bit signed values, outputs
    // the integers as entered.
    const auto redisplay = [&](QLineEdit* edit, rbx::TValueKind kind) {
        qint64 value = rbx::ReadValue(edit->text());
        // On the input page 40000 becomes -25536 as a raw value or offset but stays 40000 as a
        // span; on the output page it stays 40000 throughout.
        if (!outputs)
            value = kind == rbx::TValueKind::Signed16 ? qint64(static_cast<qint16>(value))
                                                      : qint64(static_cast<quint16>(value));
        edit->setText(ValueText(value, kind));
    };
    for (int n = 0; n < 8; ++n) {
        redisplay(page.RawLow[n], rbx::TValueKind::Signed16);
        redisplay(page.RawHigh[n], rbx::TValueKind::Signed16);
        redisplay(page.Offset[n], rbx::TValueKind::Signed16);
        redisplay(page.Span[n], rbx::TValueKind::Unsigned16);
    }
    if (outputs) {
        redisplay(page.AllAOT, rbx::TValueKind::Unsigned16);
        // The output page has no Convert button, so the rest must not run for it.
        return;
    }
    // One channel with another range is enough to disable the conversion. The test compares the
    // label texts exactly, for example "AIN1: 4 to 20mA", and so depends on their wording.
    bool all4To20mA = true;
    for (int n = 0; n < 8; ++n)
        all4To20mA = all4To20mA && RBXChannelLabels[n]->text() == QStringLiteral("AIN%1: 4 to 20mA").arg(n + 1);
    page.Convert->setEnabled(all4To20mA);
}

// ---- Live pages ----------------------------------------------------------------------------------------

void TForm_RBXConfigure::PollAINCalibration()
{
    TRBXWords raw;
    FSession.Link().RBXReadInputRegisters(17, 8, raw);
    // Registers 17 to 24 hold the raw values of channels 1 to 8. They are signed, so 0xFFFF shows
    // as -1, and the copy buttons take over this text.
    for (int n = 0; n < 8; ++n)
        AINCalibration.LiveRaw[n]->setText(ValueText(static_cast<qint16>(raw[n]), rbx::TValueKind::Signed16));
}

void TForm_RBXConfigure::PollAINCheck()
{
    PollDigitalIO(AINCheck, 8);
    TRBXWords scaled;
    // The scaled values in registers 1 to 8 are unsigned, unlike the raw ones: 0xFFFF shows here
    // as 65535.
    FSession.Link().RBXReadInputRegisters(1, 8, scaled);
    for (int n = 0; n < 8; ++n)
        AINCheck.ScaledValues[n]->setText(ValueText(scaled[n], rbx::TValueKind::Unsigned16));
    ShowPulseOutputCounts(AINCheck);
    ShowPulseOutputTargets(AINCheck);
}
