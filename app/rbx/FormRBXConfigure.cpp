/*
 * Configures a DIO, AIN or AOT expansion module over Modbus RTU from one tabbed dialog. A caller
 * prepares it for one module type or for all; connecting then clears the old state, opens the
 * session, sets up the pages for the type found and starts a timer. A tick reads only the page in
 * view, and only if it is a check or calibration page. Actions wired through OnClick turn an
 * Exception into a message, while the timer handler also stops the polling. The number format is
 * shared and applied by showing the current page again.
 */
#include "app/rbx/FormRBXConfigure.h"

#include "app/rbx/FormRBXPulsedOut.h"
#include "app/rbx/RBXWidgets.h"
#include "foundation/core/Exceptions.h"
#include "foundation/core/Rescale.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/widgets/ControlUtilities.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// BaudRates below keeps the same order, since ConnectButtClick uses the index of the chosen text
// to pick the rate: 9600 is index 3 in both. A new rate goes into both lists at the same place.
const QStringList BaudTexts{QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
                            QStringLiteral("9600"),  QStringLiteral("14400"), QStringLiteral("19200"),
                            QStringLiteral("28800"), QStringLiteral("38400"), QStringLiteral("57600"),
                            QStringLiteral("76800"), QStringLiteral("115200")};
const TBaudRate BaudRates[] = {br1200,  br2400,  br4800,  br9600,  br14400, br19200,
                               br28800, br38400, br57600, br76800, br115200};
// The position counts as well as the text: it is cast to TParity on connecting and passed as an
// index when the module's settings are written.
const QStringList ParityTexts{QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")};
const QStringList StopBitsTexts{QStringLiteral("1"), QStringLiteral("2")};

QComboBox* MakeList(QWidget* owner, const QStringList& items, const QString& selected)
{
    auto* box = new QComboBox(owner);
    box->addItems(items);
    box->setCurrentText(selected);
    return box;
}

// Watches the port box: entering, leaving and dropping it down refresh the
// port list.
class TPortBoxWatcher : public QObject
{
public:
    TPortBoxWatcher(QObject* owner, std::function<void()> refresh) : QObject(owner), FRefresh(std::move(refresh)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The refresh runs before the box handles the event, so a mouse press drops down a list
        // that is already up to date.
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::MouseButtonPress:
            FRefresh();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FRefresh;
};

} // namespace

// Builds the whole window once; PrepareForModule and showEvent reset what a new showing needs. The
// pages are created before the tab order, the page rows and ShowOnlyConnectPage, which all use
// their sheet pointers.
TForm_RBXConfigure::TForm_RBXConfigure(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_RBXConfigure"));
    setWindowTitle(QStringLiteral("Serial Expansion Module Configuration"));
    FSession.SetView(this);
    // The label is looked up when a status arrives, so it can be created further down, but no
    // status may come before that.
    FSession.Link().OnModbusStatus = [this](const QString& text) { ModbusInfoLabel->setText(text); };

    auto* layout = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    layout->setMenuBar(menus);
    File_Menu = menus->addMenu(QStringLiteral("&File"));
    Exit1 = File_Menu->addAction(QStringLiteral("E&xit"));
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
    Format_Menu = menus->addMenu(QStringLiteral("Format"));
    Dec1 = Format_Menu->addAction(QStringLiteral("Dec"));
    Hex1 = Format_Menu->addAction(QStringLiteral("Hex"));
    Dec1->setCheckable(true);
    Hex1->setCheckable(true);
    connect(Dec1, &QAction::triggered, this, [this] { RunAction([this] { Dec1Click(); }); });
    connect(Hex1, &QAction::triggered, this, [this] { RunAction([this] { Hex1Click(); }); });
    Help_Menu = menus->addMenu(QStringLiteral("&Help"));
    Help_Menu->menuAction()->setVisible(false);

    auto* speedButtons = new QHBoxLayout;
    DecSpeedButton = new QToolButton(this);
    DecSpeedButton->setText(QStringLiteral("Dec"));
    HexSpeedButton = new QToolButton(this);
    HexSpeedButton->setText(QStringLiteral("Hex"));
    for (QToolButton* button : {DecSpeedButton, HexSpeedButton}) {
        button->setCheckable(true);
        speedButtons->addWidget(button);
    }
    speedButtons->addStretch();
    OnClick(DecSpeedButton, [this] { Dec1Click(); });
    OnClick(HexSpeedButton, [this] { Hex1Click(); });
    layout->addLayout(speedButtons);

    auto* body = new QHBoxLayout;
    PageControl_RBX = new QTabWidget(this);
    PageControl_RBX->setObjectName(QStringLiteral("PageControl_RBX"));
    body->addWidget(PageControl_RBX, 1);
    auto* right = new QVBoxLayout;
    CreateInfoBox();
    right->addWidget(RBXInfoBox);
    ModuleTypeLabel = new QLabel(this);
    ModbusInfoLabel = new QLabel(this);
    for (QLabel* status : {ModuleTypeLabel, ModbusInfoLabel}) {
        status->setStyleSheet(QStringLiteral("color: red"));
        right->addWidget(status);
    }
    right->addStretch();
    body->addLayout(right);
    const int margin = ScalePixels(10);
    body->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(body);

    // The pages in their fixed order.
    CreateConnectPage();
    CreateCommsPage();
    CreateDIOPages(); // "Pulse Inputs Setup"
    CreatePoutSetupPage();
    CreateAINPages();
    CreateAOTPages();
    // The tab widget takes over the sheets, which are made without a parent, and their window
    // titles become the tab captions. This order also decides which page comes into view first
    // after connecting to a single module type.
    const QList<QWidget*> order{ConnectSheet,       CommsSheet,         DIOSetupSheet,        PoutSetupSheet,
                                DIOCheck.Sheet,     DIOResults.Sheet,   AINConfig[0].Sheet,   AINConfig[1].Sheet,
                                AINConfig[2].Sheet, AINConfig[3].Sheet, AINCalibration.Sheet, AINCheck.Sheet,
                                AINResults.Sheet,   AOTConfig[0].Sheet, AOTConfig[1].Sheet,   AOTCalibration.Sheet,
                                AOTCheck.Sheet,     AOTResults.Sheet};
    for (QWidget* sheet : order) {
        PageControl_RBX->addTab(sheet, sheet->windowTitle());
        sheet->setProperty("Tag", 1);
    }
    // Connected after the tabs are added, because the first one becomes current at once and would
    // run PageShown during construction.
    connect(PageControl_RBX, &QTabWidget::currentChanged, this,
            [this](int index) { RunAction([this, index] { PageShown(PageControl_RBX->widget(index)); }); });

    // Tag 0 pages stay offered with one module type; the others (tag 1)
    // only with all modules.
    for (QWidget* sheet : {ConnectSheet, DIOCheck.Sheet, AINCheck.Sheet, AOTCheck.Sheet})
        sheet->setProperty("Tag", 0);
    // Each row lists the pages of one module type; the flag marks those that also depend on
    // FCalibrationPagesEnabled. CommsSheet and PoutSetupSheet are in all three rows, so hiding one
    // row after showing another would take these two away: hide first, then show.
    DIORow = {{DIOSetupSheet, false},
              {DIOCheck.Sheet, false},
              {PoutSetupSheet, false},
              {DIOResults.Sheet, true},
              {CommsSheet, false}};
    AINRow = {{AINConfig[0].Sheet, false}, {AINConfig[1].Sheet, false},  {AINConfig[2].Sheet, false},
              {AINConfig[3].Sheet, false}, {AINCalibration.Sheet, true}, {AINCheck.Sheet, false},
              {PoutSetupSheet, false},     {AINResults.Sheet, true},     {CommsSheet, false}};
    AOTRow = {{AOTConfig[0].Sheet, false}, {AOTConfig[1].Sheet, false}, {AOTCalibration.Sheet, true},
              {AOTCheck.Sheet, false},     {PoutSetupSheet, false},     {AOTResults.Sheet, true},
              {CommsSheet, false}};

    ModbusTimer = new QTimer(this);
    connect(ModbusTimer, &QTimer::timeout, this, [this] { ModbusTimerTimer(); });
    FPulsedOut = new TForm_RBXPulsedOut(this);

    ShowOnlyConnectPage();
    SetDisplayHex(false);
}

TForm_RBXConfigure::~TForm_RBXConfigure() = default;

// ---- User actions ----------------------------------------------------------------------------------

void TForm_RBXConfigure::RunAction(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
}

void TForm_RBXConfigure::OnClick(QAbstractButton* button, std::function<void()> action)
{
    connect(button, &QAbstractButton::clicked, this, [this, action = std::move(action)] { RunAction(action); });
}

// ---- Opening and closing -------------------------------------------------------------------------

bool TForm_RBXConfigure::PrepareForModule(bool allModules, quint16 moduleType, int port)
{
    // The type matters only when a single one is asked for; with all modules any value passes. A
    // refusal comes before any change, so the dialog keeps its former state.
    if (!allModules && moduleType != rbx::ModuleTypeDIO && moduleType != rbx::ModuleTypeAIN &&
        moduleType != rbx::ModuleTypeAOT)
        return false;
    RefreshPortList();
    ComboSelectComPort(CommsPortBox, port);
    SetAllModules(allModules);
    FSession.SetExpectedModuleType(moduleType);
    ShowOnlyConnectPage();
    return true;
}

bool TForm_RBXConfigure::ShowForModule(bool allModules, quint16 moduleType, int port)
{
    // Blocks in exec until the dialog closes. True means that it was shown, not that a module was
    // connected or changed.
    if (!PrepareForModule(allModules, moduleType, port))
        return false;
    exec();
    return true;
}

// A single module type works at fixed settings: the four fields are locked at 9600, None, 1 stop
// bit and address 100, and ConnectButtClick reads them as usual. With all modules they are opened
// and keep their current values.
void TForm_RBXConfigure::SetAllModules(bool allModules)
{
    FSession.SetAllModules(allModules);
    for (QWidget* box : std::initializer_list<QWidget*>{BaudRateBox, ParityBox, StopBitsBox, SlaveAddressEdit})
        box->setEnabled(allModules);
    if (allModules)
        return;
    BaudRateBox->setCurrentText(QStringLiteral("9600"));
    ParityBox->setCurrentText(QStringLiteral("None"));
    StopBitsBox->setCurrentText(QStringLiteral("1"));
    SlaveAddressEdit->setValue(100);
}

void TForm_RBXConfigure::showEvent(QShowEvent* event)
{
    ClearModuleInfo();
    FHide0To20mA = true;
    ApplyHide0To20mA();
    QDialog::showEvent(event);
}

void TForm_RBXConfigure::closeEvent(QCloseEvent* event)
{
    // The timer is not stopped here. With Connect in view its ticks find no page to poll and read
    // nothing, even while the dialog is hidden.
    PageControl_RBX->setCurrentWidget(ConnectSheet);
    QDialog::closeEvent(event);
}

bool TForm_RBXConfigure::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        RefreshPortList();
    return QDialog::event(event);
}

void TForm_RBXConfigure::Exit1Click()
{
    PageControl_RBX->setCurrentWidget(ConnectSheet);
    close();
}

void TForm_RBXConfigure::RefreshPortList()
{
    // Runs when the window is activated, when the port box gets or loses the focus or is clicked,
    // and when Connect comes into view. If the filling leaves nothing selected, the first port is
    // taken, so only an empty list stays without a selection.
    FillComboWithPresentComPorts(CommsPortBox);
    if (CommsPortBox->currentIndex() < 0 && CommsPortBox->count() > 0)
        CommsPortBox->setCurrentIndex(0);
}

// ---- Pages -----------------------------------------------------------------------------------------

void TForm_RBXConfigure::CreateConnectPage()
{
    ConnectSheet = new QWidget;
    ConnectSheet->setWindowTitle(QStringLiteral("Connect"));
    auto* layout = new QVBoxLayout(ConnectSheet);
    auto* group = new QGroupBox(QStringLiteral("MODBUS RTU Communications"), ConnectSheet);
    auto* grid = new QGridLayout(group);
    CommsPortBox = new QComboBox(group);
    CommsPortBox->installEventFilter(new TPortBoxWatcher(this, [this] { RefreshPortList(); }));
    // Clearing the box reports -1 with no entries and is left alone; a lost selection in a filled
    // box goes back to the first port. Setting index 0 runs this once more and ends there.
    connect(CommsPortBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 && CommsPortBox->count() > 0)
            CommsPortBox->setCurrentIndex(0);
    });
    BaudRateBox = MakeList(group, BaudTexts, QStringLiteral("9600"));
    ParityBox = MakeList(group, ParityTexts, QStringLiteral("None"));
    StopBitsBox = MakeList(group, StopBitsTexts, QStringLiteral("1"));
    SlaveAddressEdit = new QSpinBox(group);
    SlaveAddressEdit->setRange(1, 100);
    SlaveAddressEdit->setValue(100);
    const QList<std::pair<QString, QWidget*>> rows{{QStringLiteral("Port: "), CommsPortBox},
                                                   {QStringLiteral("Baud Rate: "), BaudRateBox},
                                                   {QStringLiteral("Parity: "), ParityBox},
                                                   {QStringLiteral("Stop bits: "), StopBitsBox},
                                                   {QStringLiteral("Slave Adress:"), SlaveAddressEdit}};
    for (int row = 0; row < rows.size(); ++row) {
        grid->addWidget(new QLabel(rows[row].first, group), row, 0);
        grid->addWidget(rows[row].second, row, 1);
    }
    ConnectButt = new QPushButton(QStringLiteral("Connect to Module"), group);
    OnClick(ConnectButt, [this] { ConnectButtClick(); });
    grid->addWidget(ConnectButt, int(rows.size()), 0, 1, 2);
    group->setMaximumWidth(ScalePixels(420));
    layout->addWidget(group);
    layout->addStretch();
}

void TForm_RBXConfigure::CreateCommsPage()
{
    CommsSheet = new QWidget;
    CommsSheet->setWindowTitle(QStringLiteral("Comms"));
    auto* layout = new QVBoxLayout(CommsSheet);
    auto* group = new QGroupBox(QStringLiteral("Set Module Comms"), CommsSheet);
    auto* grid = new QGridLayout(group);
    // These boxes hold what is to be written to the module, unlike those on Connect, which tell
    // how to reach it. After connecting they start from the values in use.
    CommsBaudRateBox = MakeList(group, BaudTexts, QStringLiteral("9600"));
    CommsParityBox = MakeList(group, ParityTexts, QStringLiteral("None"));
    CommsStopBitsBox = MakeList(group, StopBitsTexts, QStringLiteral("1"));
    CommsTimeoutPicker = MakeTimePicker(group);
    connect(CommsTimeoutPicker, &QTimeEdit::timeChanged, this, [this] { DateTimePickerCheck(CommsTimeoutPicker); });
    const QList<std::pair<QString, QWidget*>> rows{{QStringLiteral("Baud Rate: "), CommsBaudRateBox},
                                                   {QStringLiteral("Parity: "), CommsParityBox},
                                                   {QStringLiteral("Stop bits: "), CommsStopBitsBox},
                                                   {QStringLiteral("Modbus Output Timeout:"), CommsTimeoutPicker}};
    for (int row = 0; row < rows.size(); ++row) {
        grid->addWidget(new QLabel(rows[row].first, group), row, 0);
        grid->addWidget(rows[row].second, row, 1);
    }
    // Row 3 is the timeout's place in the list above; the caption has to move along if a setting
    // is inserted before it.
    grid->addWidget(new QLabel(QStringLiteral("mm:ss"), group), 3, 2);
    SetCommsBtn = new QPushButton(QStringLiteral("Set comms"), group);
    OnClick(SetCommsBtn, [this] { SetCommsBtnClick(); });
    grid->addWidget(SetCommsBtn, int(rows.size()), 0, 1, 2);
    auto* note = new QLabel(QStringLiteral("Note: Clicking the Set comms button will change the communications "
                                           "settings of the module to those displayed here. You must reset the "
                                           "module for the new comms settings to take effect."),
                            group);
    note->setWordWrap(true);
    grid->addWidget(note, int(rows.size()) + 1, 0, 1, 3);
    group->setMaximumWidth(ScalePixels(420));
    layout->addWidget(group);
    layout->addStretch();
}

void TForm_RBXConfigure::CreateInfoBox()
{
    RBXInfoBox = new QGroupBox(QStringLiteral("Module Detected"), this);
    RBXInfoBox->setObjectName(QStringLiteral("RBXInfoBox"));
    auto* grid = new QGridLayout(RBXInfoBox);
    RBXModelLabel = new QLabel(RBXInfoBox);
    RBXTypeLabel = new QLabel(RBXInfoBox);
    RBXHWLabel = new QLabel(RBXInfoBox);
    int row = 0;
    for (QLabel* label : {RBXModelLabel, RBXTypeLabel, RBXHWLabel})
        grid->addWidget(label, row++, 0, 1, 2);
    for (int n = 0; n < 8; ++n) {
        RBXChannelLabels.append(new QLabel(RBXInfoBox));
        grid->addWidget(RBXChannelLabels.last(), row++, 0, 1, 2);
    }
    FirmwareValueLabel = new QLabel(RBXInfoBox);
    PCBRevisionValueLabel = new QLabel(RBXInfoBox);
    PCBSerialValueLabel = new QLabel(RBXInfoBox);
    const QList<std::pair<QString, QLabel*>> lines{{QStringLiteral(" Firmware version:"), FirmwareValueLabel},
                                                   {QStringLiteral(" PCB Revision: "), PCBRevisionValueLabel},
                                                   {QStringLiteral("PCB Serial Number: "), PCBSerialValueLabel}};
    for (const auto& [caption, value] : lines) {
        grid->addWidget(new QLabel(caption, RBXInfoBox), row, 0);
        grid->addWidget(value, row++, 1);
    }
    UpdateStatusBut = new QPushButton(QStringLiteral("Update Status Panel"), RBXInfoBox);
    UpdateStatusBut->setVisible(false);
    OnClick(UpdateStatusBut, [this] { UpdateStatusButClick(); });
    grid->addWidget(UpdateStatusBut, row, 0, 1, 2);
    RBXInfoBox->setMinimumWidth(ScalePixels(250));
}

// ---- Page visibility --------------------------------------------------------------------------------

void TForm_RBXConfigure::SetPageRowVisible(const TPageRow& row, bool visible)
{
    // A page shows only when its row is asked for and nothing holds it back: flagged pages need
    // FCalibrationPagesEnabled, and with a single module type only pages with Tag 0 are offered.
    // Of the nine pages in the AIN row, that mode leaves just AINCheck.
    for (const TTabSheetSet& entry : row) {
        bool show = false;
        if (entry.CalibrationAndResults && !FCalibrationPagesEnabled)
            show = false;
        else if (FSession.GetAllModules())
            show = visible;
        else
            show = entry.Sheet->property("Tag").toInt() == 0 && visible;
        PageControl_RBX->setTabVisible(PageControl_RBX->indexOf(entry.Sheet), show);
    }
}

void TForm_RBXConfigure::ShowOnlyConnectPage()
{
    // Connect is brought into view before the rows are hidden. Hiding the current tab would make
    // the tab widget pick another one, and PageShown would run for a page that is about to go.
    PageControl_RBX->setTabVisible(PageControl_RBX->indexOf(ConnectSheet), true);
    PageControl_RBX->setCurrentWidget(ConnectSheet);
    for (const TPageRow* row : {&DIORow, &AINRow, &AOTRow})
        SetPageRowVisible(*row, false);
}

bool TForm_RBXConfigure::IsPageVisible(QWidget* sheet) const
{
    return PageControl_RBX->isTabVisible(PageControl_RBX->indexOf(sheet));
}

void TForm_RBXConfigure::SetUpPagesOf(quint16 moduleType)
{
    // An unknown type, which can get here with all modules, adds no page, so Connect stays the
    // only one.
    switch (moduleType) {
    case rbx::ModuleTypeDIO:
        SetUpDIOModule();
        break;
    case rbx::ModuleTypeAIN:
        SetUpAINModule();
        break;
    case rbx::ModuleTypeAOT:
        SetUpAOTModule();
        break;
    default:
        break;
    }
}

// ---- Connection ----------------------------------------------------------------------------------

void TForm_RBXConfigure::ConnectButtClick()
{
    // A result below 1 means that no port is selected. With an empty list there is nothing to
    // choose, which is an error; otherwise the user is asked to pick a port.
    const int port = ComboSelectedComPort(CommsPortBox);
    if (port < 1) {
        if (CommsPortBox->count() == 0)
            ShowError(QStringLiteral("A serial port is required to configure these modules"));
        else
            MessageDlg(QStringLiteral("Please select a serial port"), TMsgDlgType::mtInformation, mbOK);
        return;
    }
    THourglass hourglass;
    // The old module's data and pages go before the attempt, so they do not outlast a failed
    // connection. With Connect in view, a timer still running from an earlier connection has
    // nothing to poll.
    ClearModuleInfo();
    ShowOnlyConnectPage();
    // A text that is not found gives -1; the maximum with 0 keeps that from reading before the
    // array and falls back to 1200.
    const int baudIndex = std::max<int>(0, BaudTexts.indexOf(BaudRateBox->currentText()));
    const auto parity = static_cast<TParity>(std::max<int>(0, ParityBox->currentIndex()));
    const TStopBits stopBits = StopBitsBox->currentText() == QLatin1String("2") ? sbTwo : sbOne;
    if (!FSession.Connect(port, BaudRates[baudIndex], parity, stopBits, static_cast<quint8>(SlaveAddressEdit->value())))
        return;
    const quint16 type = FSession.GetConnectedModuleType();
    // With all modules the type found decides. In single-type mode the module has to match; a
    // wrong one ends here with just the Connect page, before its data is read or the timer is
    // started.
    if (FSession.GetAllModules()) {
        SetUpPagesOf(type);
    } else if (type != FSession.GetExpectedModuleType()) {
        ShowError(QStringLiteral("Incorrect device type connected"));
        return;
    } else {
        SetUpPagesOf(FSession.GetExpectedModuleType());
    }
    RefreshModuleInfo();
    UpdateStatusBut->setVisible(true);
    CommsBaudRateBox->setCurrentText(BaudRateBox->currentText());
    CommsParityBox->setCurrentText(ParityBox->currentText());
    CommsStopBitsBox->setCurrentText(StopBitsBox->currentText());
    // The interval depends on the baud rate; starting a timer that already runs puts the new
    // interval in force.
    ModbusTimer->start(rbx::PollIntervalMs(BaudRateBox->currentText().toInt()));
    // In single-type mode the user is taken straight to the first visible page after Connect. With
    // the AIN row shown that is AINCheck, which the next tick then polls.
    if (!FSession.GetAllModules()) {
        for (int index = PageControl_RBX->indexOf(ConnectSheet) + 1; index < PageControl_RBX->count(); ++index)
            if (PageControl_RBX->isTabVisible(index)) {
                PageControl_RBX->setCurrentIndex(index);
                break;
            }
    }
}

bool TForm_RBXConfigure::CheckModuleType(bool showMessages)
{
    // Messages are for checks that the user asked for; the timer passes false, as it would repeat
    // them on each tick.
    return FSession.CheckModuleType(showMessages);
}

void TForm_RBXConfigure::ShowModuleTypeStatus(const QString& text)
{
    ModuleTypeLabel->setText(text);
}

void TForm_RBXConfigure::ClearModuleInfo()
{
    for (QLabel* label :
         {RBXModelLabel, RBXTypeLabel, RBXHWLabel, FirmwareValueLabel, PCBRevisionValueLabel, PCBSerialValueLabel})
        label->clear();
    for (QLabel* label : RBXChannelLabels)
        label->clear();
}

bool TForm_RBXConfigure::ShowModuleInfo()
{
    // The values are read before the labels are cleared, so an Exception during the reading leaves
    // the old texts in place.
    TRBXModuleInfo info;
    const bool known = FSession.ReadModuleInfo(info);
    ClearModuleInfo();
    RBXModelLabel->setText(info.Model);
    RBXTypeLabel->setText(info.Kind);
    RBXHWLabel->setText(info.Hardware);
    // Past the end of the list value(n) gives an empty text, so four reported channels leave the
    // last four labels blank.
    for (int n = 0; n < RBXChannelLabels.size(); ++n)
        RBXChannelLabels[n]->setText(info.Channels.value(n));
    FirmwareValueLabel->setText(info.Firmware);
    PCBRevisionValueLabel->setText(info.PcbRevision);
    PCBSerialValueLabel->setText(info.SerialNumber);
    return known;
}

void TForm_RBXConfigure::RefreshModuleInfo()
{
    THourglass hourglass;
    if (CheckModuleType(true))
        ShowModuleInfo();
}

void TForm_RBXConfigure::UpdateStatusButClick()
{
    RefreshModuleInfo();
}

// ---- Comms page -------------------------------------------------------------------------------------

void TForm_RBXConfigure::SetCommsBtnClick()
{
    // The parity goes as an index, so the order of ParityTexts is part of this call, while the
    // rate and the stop bits go as text. The boxes on Connect are left alone and have to be
    // changed by hand once the module has been reset to new settings.
    FSession.SetModuleComms(ShownTime(CommsTimeoutPicker), CommsBaudRateBox->currentText(),
                            CommsParityBox->currentIndex(), CommsStopBitsBox->currentText());
}

void TForm_RBXConfigure::DateTimePickerCheck(QTimeEdit* picker)
{
    // Setting the time raises timeChanged and calls this again. The comparison ends that, as long
    // as limiting a limited time leaves it unchanged.
    const QTime limited = rbx::LimitUpdateTime(picker->time());
    if (limited != picker->time())
        picker->setTime(limited);
}

// ---- Display format ---------------------------------------------------------------------------------

void TForm_RBXConfigure::Dec1Click()
{
    SetDisplayHex(false);
    RedisplayPageInView();
}

void TForm_RBXConfigure::Hex1Click()
{
    SetDisplayHex(true);
    RedisplayPageInView();
}

// Sets all four controls, whichever was used. A checkable button toggles itself on a click, so
// pressing Dec while Dec is active would otherwise leave it unchecked.
void TForm_RBXConfigure::SetDisplayHex(bool hex)
{
    FDisplayHex = hex;
    Dec1->setChecked(!hex);
    Hex1->setChecked(hex);
    DecSpeedButton->setChecked(!hex);
    HexSpeedButton->setChecked(hex);
}

QString TForm_RBXConfigure::ValueText(qint64 value, rbx::TValueKind kind) const
{
    return rbx::ValueText(value, kind, FDisplayHex);
}

void TForm_RBXConfigure::RedisplayPageInView()
{
    RedisplayPage(PageControl_RBX->currentWidget());
}

// Only the pages named here are shown again; the others, such as Comms, keep their content on a
// change of format or of tab.
void TForm_RBXConfigure::RedisplayPage(QWidget* sheet)
{
    if (sheet == DIOSetupSheet)
        ReadPulseInputSetup();
    else if (sheet == DIOCheck.Sheet)
        RedisplayPulseOutputTargets(DIOCheck);
    else if (sheet == AINCalibration.Sheet || sheet == AOTCalibration.Sheet)
        ShowCalibrationPage(sheet == AINCalibration.Sheet ? AINCalibration : AOTCalibration);
    else if (sheet == AINCheck.Sheet)
        RedisplayPulseOutputTargets(AINCheck);
    else if (sheet == AOTCheck.Sheet)
        ShowAOTCheckPage();
}

// A page coming into view shows its values again as a change of the display
// format does; the Connect page refreshes the port list.
void TForm_RBXConfigure::PageShown(QWidget* sheet)
{
    if (sheet == ConnectSheet)
        RefreshPortList();
    else
        RedisplayPage(sheet);
}

// ---- Polling ----------------------------------------------------------------------------------------

void TForm_RBXConfigure::ModbusTimerTimer()
{
    // Has its own catch instead of RunAction, because a failed poll also has to end the polling.
    try {
        FSession.Link().SetDeviceAddress(static_cast<quint8>(SlaveAddressEdit->value()));
        QWidget* sheet = PageControl_RBX->currentWidget();
        const bool polled = sheet == DIOCheck.Sheet || sheet == AINCalibration.Sheet || sheet == AINCheck.Sheet ||
                            sheet == AOTCalibration.Sheet || sheet == AOTCheck.Sheet;
        // The page is tested first, so on other pages not even the type check runs. A check that
        // answers false skips this tick only, and the timer goes on.
        if (!polled || !CheckModuleType(false))
            return;
        if (sheet == DIOCheck.Sheet)
            PollDIOCheck();
        else if (sheet == AINCalibration.Sheet)
            PollAINCalibration();
        else if (sheet == AINCheck.Sheet)
            PollAINCheck();
        else if (sheet == AOTCalibration.Sheet)
            PollAOTCalibration();
        else
            PollAOTCheck();
    } catch (const Exception&) {
        // Stopped before the message: events keep running while a modal box is open, and further
        // ticks could each add another one. Connecting again restarts the timer.
        ModbusTimer->stop();
        ShowMessage(QStringLiteral("Modbus error! Try connecting again."));
    }
}

// ---- Live digital I/O shared by the check pages ------------------------------------------------------

void TForm_RBXConfigure::SetEditMode(TRBXCheckPage& page, bool edit)
{
    // Edit mode hands the outputs to the user. While it is on, PollDigitalIO stops copying the
    // coils into the radio buttons, so a choice is not overwritten before Send.
    page.OutputsGroup->setEnabled(edit);
    for (TRadioArray* row : page.Outputs)
        row->SetEnabled(edit);
    page.Send->setEnabled(edit);
}

void TForm_RBXConfigure::PollDigitalIO(TRBXCheckPage& page, int count)
{
    // Inputs are refreshed even in edit mode. The label of an input that is on is enabled, that of
    // one that is off is greyed. The count must not exceed the rows that CreateCheckPage made.
    TRBXBits inputs;
    FSession.Link().RBXReadInputBits(1, count, inputs);
    for (int n = 0; n < count; ++n)
        page.Inputs[n]->setEnabled(inputs[n]);
    if (page.Edit->isChecked())
        return;
    TRBXBits coils;
    FSession.Link().RBXReadCoils(1, count, coils);
    for (int n = 0; n < count; ++n)
        page.Outputs[n]->Check(coils[n] ? 1 : 2);
}

void TForm_RBXConfigure::SendDigitalOutputs(TRBXCheckPage& page)
{
    // Writes all rows at once from coil 1 on: ON, OFF, ON sets coils 1 to 3 to 1, 0, 1. A row that
    // is not at ON counts as OFF.
    TRBXBits coils;
    for (TRadioArray* row : page.Outputs)
        coils << (row->Checked() == 1);
    FSession.Link().RBXWriteCoils(1, int(coils.size()), coils);
}

TRadioArray* TForm_RBXConfigure::NewRadioArray(QWidget* owner, QGridLayout* grid, int row, int firstColumn, int count)
{
    // The list owns the arrays and the pages keep bare pointers, which stay valid when the list
    // grows because only the unique_ptrs are moved.
    FRadioArrays.push_back(std::make_unique<TRadioArray>(owner, grid, row, firstColumn, count));
    return FRadioArrays.back().get();
}

// The handlers capture the page by reference, so it has to live as long as the widgets and must
// not be a local or a temporary copy. The count sets the digital rows only; there are eight pulse
// boxes of each kind in any case.
void TForm_RBXConfigure::CreateCheckPage(TRBXCheckPage& page, const QString& caption, int digitalCount)
{
    page.Sheet = new QWidget;
    page.Sheet->setWindowTitle(caption);
    auto* layout = new QGridLayout(page.Sheet);

    page.OutputsGroup = new QGroupBox(QStringLiteral("Digital outputs"), page.Sheet);
    auto* outputs = new QGridLayout(page.OutputsGroup);
    outputs->addWidget(new QLabel(QStringLiteral("ON"), page.OutputsGroup), 0, 1, Qt::AlignHCenter);
    outputs->addWidget(new QLabel(QStringLiteral("OFF"), page.OutputsGroup), 0, 2, Qt::AlignHCenter);
    auto* inputsGroup = new QGroupBox(QStringLiteral("Digital inputs"), page.Sheet);
    auto* inputs = new QGridLayout(inputsGroup);
    // Row 0 of the outputs holds the headings, so DIO1 starts in row 1. The inputs run in columns
    // of eight: DIO9 goes to row 0 of column 1.
    for (int n = 1; n <= digitalCount; ++n) {
        const QString name = QStringLiteral("DIO") + QString::number(n);
        outputs->addWidget(new QLabel(name, page.OutputsGroup), n, 0);
        auto* row = NewRadioArray(page.OutputsGroup, outputs, n, 1, 2);
        row->Check(2);
        page.Outputs.append(row);
        auto* input = new QLabel(name, inputsGroup);
        input->setEnabled(false);
        inputs->addWidget(input, (n - 1) % 8, (n - 1) / 8);
        page.Inputs.append(input);
    }
    page.Send = new QPushButton(QStringLiteral("Send"), page.OutputsGroup);
    outputs->addWidget(page.Send, digitalCount + 1, 0, 1, 3);
    OnClick(page.Send, [this, &page] { SendDigitalOutputs(page); });
    page.Edit = new QCheckBox(QStringLiteral("Edit"), page.Sheet);
    connect(page.Edit, &QCheckBox::toggled, this, [this, &page](bool edit) { SetEditMode(page, edit); });
    // The check box starts unchecked without raising toggled, so the outputs are locked by this
    // direct call.
    SetEditMode(page, false);
    layout->addWidget(page.OutputsGroup, 0, 0, 3, 1);
    layout->addWidget(page.Edit, 3, 0);
    layout->addWidget(inputsGroup, 0, 1);

    auto* pulseCounts = new QGroupBox(QStringLiteral("Pulse Output count"), page.Sheet);
    auto* pulseTargets = new QGroupBox(QStringLiteral("Pulse Output Target"), page.Sheet);
    auto* counts = new QGridLayout(pulseCounts);
    auto* targets = new QGridLayout(pulseTargets);
    for (int n = 1; n <= 8; ++n) {
        const QString name = QStringLiteral("DIO") + QString::number(n);
        counts->addWidget(new QLabel(name, pulseCounts), n - 1, 0);
        page.PulseOutputCounts.append(MakeValueBox(pulseCounts, rbx::TValueKind::Unsigned16));
        counts->addWidget(page.PulseOutputCounts.last(), n - 1, 1);
        targets->addWidget(new QLabel(name, pulseTargets), n - 1, 0);
        page.PulseOutputTargets.append(MakeValueBox(pulseTargets, rbx::TValueKind::Unsigned16));
        targets->addWidget(page.PulseOutputTargets.last(), n - 1, 1);
    }
    page.EditTargets = new QPushButton(QStringLiteral("Edit Targets"), pulseTargets);
    targets->addWidget(page.EditTargets, 8, 0, 1, 2);
    // The button is passed along so that the handler can tell which page's targets are meant.
    connect(page.EditTargets, &QPushButton::clicked, this,
            [this, button = page.EditTargets] { DIOCheckEditButtonClick(button); });
    layout->addWidget(pulseCounts, 0, 3, 3, 1);
    layout->addWidget(pulseTargets, 0, 4, 3, 1);
    layout->setRowStretch(4, 1);
}
