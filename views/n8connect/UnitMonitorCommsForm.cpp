/*
 * Shows the live communications of a unit in a list, with packet details beside it and an optional
 * capture to a text file. Text handed to ReceiveData is split into lines, passed through
 * FAssembler and added to FLines, which reports its changes to the list model and its finished
 * lines to the capture callback. Selecting a row decodes that row's packet into the side panel.
 * Build sets Busy and LoadView clears it once the connection attempt is over; until then closing,
 * capturing, filter changes and received text are turned away. Showing the window starts a timer
 * that turns monitoring on, and done() turns it off again.
 */
#include "views/n8connect/UnitMonitorCommsForm.h"

#include "comms/n8/EthernetConnection.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "project/units/UnitObject.h"
#include "views/commslog/CommsLogUnit.h"
#include "views/tables/ColumnFitter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString CaptureFilter = QStringLiteral("Log Files (*.txt);;All Files (*)");

// The path shortened by leaving out middle folders until it fits.
QString ShortenedPath(const QString& path, const QFontMetrics& metrics, int width)
{
    // The path is returned unchanged when it fits, so the splitting below runs just for long
    // paths.
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    QStringList parts = path.split(QLatin1Char('/'));
    // The first pass swaps the folder after the root for "..." and later passes drop the folder
    // behind it. For example C:/a/b/c/f.txt becomes C:/.../b/c/f.txt, then C:/.../c/f.txt, then
    // C:/.../f.txt. Three parts are the shortest form, and that ends the loop.
    while (parts.size() > 3) {
        // Index 2 is removed once the dots stand at index 1, so the dots stay and are not inserted
        // twice.
        parts.removeAt(parts.size() > 3 && parts.at(1) == QLatin1String("...") ? 2 : 1);
        if (parts.at(1) != QLatin1String("..."))
            parts.insert(1, QStringLiteral("..."));
        const QString shortened = parts.join(QLatin1Char('/'));
        if (metrics.horizontalAdvance(shortened) <= width)
            return shortened;
    }
    // Reached when even root, dots and file name are too wide, or when the path had three parts or
    // fewer from the start. The full path is then cut by characters instead of folders.
    return metrics.elidedText(path, Qt::ElideMiddle, width);
}

void SetPanel(QLabel* panel, const QString& text, const QColor& background, const QColor& foreground)
{
    panel->setText(text);
    // An invalid colour such as QColor() means no background: the fill is switched off and the
    // panel shows what lies behind it.
    panel->setAutoFillBackground(background.isValid());
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, foreground);
    panel->setPalette(palette);
}

} // namespace

// ---- TMonitorLinesModel --------------------------------------------------------------------------

TMonitorLinesModel::TMonitorLinesModel(TMonitorLines& lines, QObject* parent)
    : QAbstractListModel(parent), FLines(lines)
{
    // The model keeps no rows of its own. As the listener of FLines it turns each change there
    // into the matching Qt notification, so the view stays in step with the one store.
    FLines.Listener = this;
}

int TMonitorLinesModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows exist under the invalid root index only, and a row has no children.
    return parent.isValid() ? 0 : FLines.Count();
}

QVariant TMonitorLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FLines.Count())
        return {};
    if (role == Qt::DisplayRole)
        return FLines.At(index.row()).Text;
    if (role == Qt::ForegroundRole)
        return FLines.ColourOf(index.row());
    return {};
}

// Must be called while the rows are still in FLines and be followed by LinesRemoved once they are
// gone. Qt needs the begin and end calls to bracket the change, or the view's selection and row
// count no longer match the data. The two append calls form the same kind of pair.
void TMonitorLinesModel::LinesAboutToBeRemoved(int first, int last)
{
    beginRemoveRows(QModelIndex(), first, last);
}

void TMonitorLinesModel::LinesRemoved()
{
    endRemoveRows();
}

void TMonitorLinesModel::LineAboutToBeAppended(int row)
{
    beginInsertRows(QModelIndex(), row, row);
}

void TMonitorLinesModel::LineAppended()
{
    endInsertRows();
}

void TMonitorLinesModel::LineChanged(int row)
{
    // The row number stays the same here, so a data change is enough and the selection is kept.
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

// ---- TForm_ViewUnitMonitorComms -------------------------------------------------------------------

TForm_ViewUnitMonitorComms::TForm_ViewUnitMonitorComms(QWidget* owner, TObjectBasic* object)
    : TForm_ViewUnitTelnet(owner, object)
{
    Build();
}

TForm_ViewUnitMonitorComms::TForm_ViewUnitMonitorComms(QWidget* owner, TObjectListBase*, TObjectBasic* item)
    : TForm_ViewUnitTelnet(owner, item)
{
    Build();
}

TForm_ViewUnitMonitorComms::~TForm_ViewUnitMonitorComms()
{
    // The model is a child object and outlives this class's own members, as the QObject base
    // deletes children last. Both links from FLines back into the window are cut first, so nothing
    // is reported to the model or the capture during teardown.
    FLines.Listener = nullptr;
    FLines.OnCompletedLine = nullptr;
}

void TForm_ViewUnitMonitorComms::Build()
{
    setObjectName(QStringLiteral("Form_ViewUnitMonitorComms"));
    setWindowTitle(QStringLiteral("Monitor Communications"));
    // Without a unit FRadioUnit stays null, and FLines is given that null.
    if (Unit)
        FRadioUnit = std::make_unique<TCommsLogUnit>(*Unit);
    FLines.Unit = FRadioUnit.get();
    // Lines reach the capture when FLines reports them as completed, not when their text arrives.
    // The callback stays installed all the time; whether the capture is open decides if anything
    // is written.
    FLines.OnCompletedLine = [this](const QString& text) {
        if (FCapture.isOpen())
            FCapture.write(CaptureLineBytes(text));
    };
    StartTimer = new QTimer(this);
    StartTimer->setSingleShot(true);
    connect(StartTimer, &QTimer::timeout, this, [this] { StartMonitoring(); });

    auto* outer = new QVBoxLayout(this);
    auto* layout = new QHBoxLayout;
    outer->addLayout(layout, 1);

    auto* terminal = new QGroupBox(QStringLiteral("Terminal"), this);
    auto* terminalLayout = new QVBoxLayout(terminal);
    lbTermWindow = new QListView(terminal);
    lbTermWindow->setObjectName(QStringLiteral("lbTermWindow"));
    // Equal row heights let the view measure one row instead of each, which matters for a list
    // that keeps growing.
    lbTermWindow->setUniformItemSizes(true);
    lbTermWindow->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbTermWindow->setMinimumSize(560, 360);
    QPalette palette = lbTermWindow->palette();
    palette.setColor(QPalette::Base, QColor(0, 64, 128));
    palette.setColor(QPalette::Text, Qt::white);
    lbTermWindow->setPalette(palette);
    FModel = new TMonitorLinesModel(FLines, this);
    lbTermWindow->setModel(FModel);
    // A line longer than the list scrolls it sideways.
    new TColumnFitter(lbTermWindow);
    // Moving the current row, by the user or by ScrollToEnd, refreshes the details. A change of
    // text within the current row does not raise this signal, so ReceiveData refreshes them
    // itself.
    connect(lbTermWindow->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShowPacketDetails(); });
    terminalLayout->addWidget(lbTermWindow);
    layout->addWidget(terminal, 1);

    auto* communications = new QGroupBox(QStringLiteral("Communications"), this);
    auto* side = new QVBoxLayout(communications);
    side->addWidget(BuildUnitInformation(QStringLiteral("Connection Information")));
    side->addWidget(BuildPacketInformation());
    side->addWidget(BuildOlderFormatDetails());
    side->addStretch(1);

    auto* display = new QGroupBox(QStringLiteral("Display"), communications);
    auto* displayLayout = new QGridLayout(display);
    displayLayout->addWidget(new QLabel(QStringLiteral("Filter by:"), display), 0, 0);
    cbSendRecFilter = new QComboBox(display);
    cbSendRecFilter->setObjectName(QStringLiteral("cbSendRecFilter"));
    cbSendRecFilter->addItems(
        {QStringLiteral("Sent & Received"), QStringLiteral("Sent Only"), QStringLiteral("Received Only")});
    // Connected after the items are added: the first item moves the current index from -1 to 0,
    // which would otherwise already count as a filter change.
    connect(cbSendRecFilter, &QComboBox::currentIndexChanged, this, [this] { cbSendRecFilterChange(); });
    displayLayout->addWidget(cbSendRecFilter, 0, 1);
    btn_Monitor = new QPushButton(QStringLiteral("Turn Monitoring OFF"), display);
    btn_Monitor->setObjectName(QStringLiteral("btn_Monitor"));
    // Inside a dialog a push button is an auto default button, and Enter would press it.
    btn_Monitor->setAutoDefault(false);
    connect(btn_Monitor, &QPushButton::clicked, this, [this] { btn_MonitorClick(); });
    displayLayout->addWidget(btn_Monitor, 1, 0, 1, 2);
    CheckBox_RawMonitorData = new QCheckBox(QStringLiteral("Raw Monitor Data"), display);
    CheckBox_RawMonitorData->setObjectName(QStringLiteral("CheckBox_RawMonitorData"));
    CheckBox_RawMonitorData->setVisible(false);
    connect(CheckBox_RawMonitorData, &QCheckBox::toggled, this, [this](bool on) { FLines.ShowRaw = on; });
    displayLayout->addWidget(CheckBox_RawMonitorData, 2, 0, 1, 2);
    side->addWidget(display);

    auto* buttons = new QGridLayout;
    side->addLayout(buttons);
    const auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), communications);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        // The number of buttons placed so far gives the next cell, two to a row: the third button
        // finds a count of 2 and goes to row 1, column 0.
        const int at = buttons->count();
        buttons->addWidget(b, at / 2, at % 2);
        return b;
    };
    BitBtnCapture = button("BitBtnCapture", "Capture to File");
    BitBtnloadCaptureFile = button("BitBtnloadCaptureFile", "Load Capture File");
    BitBtn_ClearComms = button("BitBtn_ClearComms", "Clear Display");
    BitBtnClose = button("BitBtnClose", "Close");
    connect(BitBtnCapture, &QPushButton::clicked, this, [this] { BitBtnCaptureClick(); });
    connect(BitBtnloadCaptureFile, &QPushButton::clicked, this, [this] { BitBtnloadCaptureFileClick(); });
    connect(BitBtn_ClearComms, &QPushButton::clicked, this, [this] { ClearDisplay(); });
    connect(BitBtnClose, &QPushButton::clicked, this, [this] { done(mrOk); });
    layout->addWidget(communications);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    StatusMonitoring = new QLabel(status);
    StatusMonitoring->setObjectName(QStringLiteral("StatusMonitoring"));
    StatusMonitoring->setFixedWidth(85);
    StatusCapture = new QLabel(status);
    StatusCapture->setObjectName(QStringLiteral("StatusCapture"));
    StatusCapture->setFixedWidth(500);
    status->addWidget(StatusMonitoring);
    status->addWidget(StatusCapture);
    outer->addWidget(status);

    Monitoring = true;
    // Set until LoadView has finished. ShowPacketDetails and the slots that test Busy do nothing
    // before there is a connection to work with.
    Busy = true;
    UpdateCaptions();
    RescaleOnce();
}

QGroupBox* TForm_ViewUnitMonitorComms::BuildPacketInformation()
{
    gbRadioPacketInfo = new QGroupBox(QStringLiteral("Radio Packet Information"), this);
    gbRadioPacketInfo->setObjectName(QStringLiteral("gbRadioPacketInfo"));
    auto* grid = new QGridLayout(gbRadioPacketInfo);
    const char* captions[] = {"Signal Strength", "Source MAC",     "Frequency",         "Time Stamp",
                              "Dest. MAC",       "System Address", "Source IP Address", "Destination IP Address"};
    int row = 0;
    for (const char* caption : captions) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), gbRadioPacketInfo), row, 0);
        auto* edit = new QLineEdit(gbRadioPacketInfo);
        edit->setReadOnly(true);
        grid->addWidget(edit, row++, 1);
    }
    gbRadioPacketInfo->setVisible(false);
    return gbRadioPacketInfo;
}

QGroupBox* TForm_ViewUnitMonitorComms::BuildOlderFormatDetails()
{
    GroupBox_TesselNet = new QGroupBox(this);
    GroupBox_TesselNet->setObjectName(QStringLiteral("GroupBox_TesselNet"));
    auto* grid = new QGridLayout(GroupBox_TesselNet);
    const auto value = [&](const char* name) {
        auto* label = new QLabel(GroupBox_TesselNet);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    grid->addWidget(new QLabel(QStringLiteral("System Address:"), GroupBox_TesselNet), 0, 0);
    SysAdd_Label = value("SysAdd_Label");
    grid->addWidget(SysAdd_Label, 0, 1);
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(QStringLiteral("Rpt%1").arg(i + 1), GroupBox_TesselNet), 1, i);
        // The temporary byte array lives until the end of this statement, long enough for the
        // helper, which copies the name into a QString.
        RptLabels[i] = value(QStringLiteral("Rpt%1_Label").arg(i + 1).toLatin1().constData());
        grid->addWidget(RptLabels[i], 2, i);
    }
    auto* local = new QGroupBox(QStringLiteral("Local Unit"), GroupBox_TesselNet);
    auto* localLayout = new QVBoxLayout(local);
    SrcAdd_Label = value("SrcAdd_Label");
    SrcAdd_Label->setText(QStringLiteral("SAddr"));
    localLayout->addWidget(SrcAdd_Label);
    auto* remote = new QGroupBox(QStringLiteral("Remote Unit"), GroupBox_TesselNet);
    auto* remoteLayout = new QVBoxLayout(remote);
    DestAdd_Label = value("DestAdd_Label");
    DestAdd_Label->setText(QStringLiteral("DeAddr"));
    remoteLayout->addWidget(DestAdd_Label);
    QFont bold = font();
    bold.setBold(true);
    Read_Arrow = value("Read_Arrow");
    Read_Arrow->setText(QStringLiteral("<"));
    Write_Arrow = value("Write_Arrow");
    Write_Arrow->setText(QStringLiteral(">"));
    for (QLabel* arrow : {Read_Arrow, Write_Arrow}) {
        arrow->setFont(bold);
        QPalette palette = arrow->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        arrow->setPalette(palette);
        arrow->setVisible(false);
    }
    grid->addWidget(local, 3, 0, 1, 2);
    grid->addWidget(Read_Arrow, 3, 2);
    // Both arrows share one cell; ShowPacketDetails shows one and hides the other, according to
    // whether the packet is an acknowledgement.
    grid->addWidget(Write_Arrow, 3, 2);
    grid->addWidget(remote, 3, 3, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Cmd Type"), GroupBox_TesselNet), 4, 0);
    CmdType_Label = value("CmdType_Label");
    grid->addWidget(CmdType_Label, 4, 1, 1, 4);
    RSSICaption = new QLabel(QStringLiteral("RSSI:"), GroupBox_TesselNet);
    grid->addWidget(RSSICaption, 5, 0);
    RSSI_Label = value("RSSI_Label");
    grid->addWidget(RSSI_Label, 5, 1);
    CommsData_Memo = new QPlainTextEdit(GroupBox_TesselNet);
    CommsData_Memo->setObjectName(QStringLiteral("CommsData_Memo"));
    CommsData_Memo->setReadOnly(true);
    CommsData_Memo->setMaximumHeight(64);
    grid->addWidget(CommsData_Memo, 6, 0, 1, 5);
    RadioGroup_TesselNetDataDisplayType = new QButtonGroup(GroupBox_TesselNet);
    auto* types = new QGroupBox(GroupBox_TesselNet);
    types->setObjectName(QStringLiteral("RadioGroup_TesselNetDataDisplayType"));
    auto* typesLayout = new QGridLayout(types);
    const char* names[] = {"Hex", "Dec", "Anlg", "Dig"};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(names[i]), types);
        radio->setChecked(i == 0);
        // The button id is cast straight to TRadioValueFormat in ShowPacketDetails, so the order
        // of the captions has to follow that enumeration.
        RadioGroup_TesselNetDataDisplayType->addButton(radio, i);
        typesLayout->addWidget(radio, i / 2, i % 2);
    }
    grid->addWidget(types, 7, 0, 1, 3);
    CheckBox_Wrap = new QCheckBox(QStringLiteral("Wrap"), GroupBox_TesselNet);
    CheckBox_Wrap->setObjectName(QStringLiteral("CheckBox_Wrap"));
    grid->addWidget(CheckBox_Wrap, 7, 3, 1, 2);
    // A new format or wrap setting decodes the selected packet again from its stored object;
    // nothing is requested from the unit.
    connect(RadioGroup_TesselNetDataDisplayType, &QButtonGroup::idClicked, this, [this] {
        if (!Busy)
            ShowPacketDetails();
    });
    connect(CheckBox_Wrap, &QCheckBox::toggled, this, [this] {
        if (!Busy)
            ShowPacketDetails();
    });
    GroupBox_TesselNet->setVisible(false);
    return GroupBox_TesselNet;
}

void TForm_ViewUnitMonitorComms::LoadView()
{
    TForm_View::LoadView();
    gbRadioPacketInfo->setVisible(false);
    gbUnitInfo->setVisible(true);
    CreateConnection();
    // The outcome of the connection attempt becomes the dialog's result code. Loading goes on
    // either way, and the device information is read only when the connection stands.
    setResult(ConnectFirst());
    if (Connection()->IsConnected())
        ShowUnitInformation(Connection()->GetDeviceInfo());
    // Cleared last, so text arriving while the connection is made is dropped by ReceiveData and
    // the window cannot be closed through done() in the middle of it.
    Busy = false;
    UpdateCaptions();
}

void TForm_ViewUnitMonitorComms::showEvent(QShowEvent* event)
{
    TForm_ViewUnitTelnet::showEvent(event);
    if (Connection())
        Connection()->ClearReceived();
    // Monitoring is switched on from the timer rather than here, so the window can appear with its
    // waiting message before the command to the unit runs.
    StartTimer->start(StartInterval);
    AddStatusLine(QStringLiteral("Initialising... Please Wait"));
}

void TForm_ViewUnitMonitorComms::StartMonitoring()
{
    StartTimer->stop();
    // The command goes out before the display and the receive buffer are cleared, so the waiting
    // message and whatever came in during the command are gone when "Ready." appears.
    SetMonitor(3, 2);
    ClearDisplay();
    if (Connection())
        Connection()->ClearReceived();
    AddStatusLine(QStringLiteral("Ready."));
    AddStatusLine(QString());
}

// Sends the monitor setting to the unit, or does nothing without a live connection. In directions,
// 1 stands for sent, 2 for received and 3 for both, as the filter list maps them. Level 2 is used
// while monitoring, and done() sends level 0 on the way out.
void TForm_ViewUnitMonitorComms::SetMonitor(int directions, int level)
{
    Tn8TelnetConnection* connection = Connection();
    if (!connection || !connection->IsConnected())
        return;
    RunBusy([&] {
        THourglass hourglass;
        connection->SetMonitor(directions, level);
    });
}

void TForm_ViewUnitMonitorComms::cbSendRecFilterChange()
{
    if (Busy)
        return;
    // Indexed by the filter's position: "Sent & Received" gives 3, "Sent Only" gives 1 and
    // "Received Only" gives 2. A changed order of the items needs the same change here.
    static const int directions[] = {3, 1, 2};
    const int index = cbSendRecFilter->currentIndex();
    if (index >= 0 && index < 3)
        SetMonitor(directions[index], 2);
}

void TForm_ViewUnitMonitorComms::btn_MonitorClick()
{
    // Read before the line is added, because the selected row is no longer the last one
    // afterwards. The capture methods keep the same order.
    const bool atEnd = LastLineSelected();
    // A local switch: the unit goes on sending, and ReceiveData drops the text while this is off.
    Monitoring = !Monitoring;
    FLines.Add(Monitoring ? QStringLiteral("Monitor Start") : QStringLiteral("Monitor Stop"));
    if (atEnd)
        ScrollToEnd();
    UpdateCaptions();
    if (atEnd)
        ShowPacketDetails();
}

void TForm_ViewUnitMonitorComms::done(int result)
{
    // FClosing turns away a second call that arrives while the shutdown below is still running. It
    // is reset before the base call, so a window shown again can be closed again.
    if (Busy || FClosing)
        return;
    FClosing = true;
    StartTimer->stop();
    // A window that is not on screen skips the message and the command to the unit. The capture is
    // closed in either case, and the display is cleared after it, which also removes the line
    // StopCapture adds.
    if (isVisible()) {
        AddStatusLine(QStringLiteral("Shutting Down... Please Wait"));
        SetMonitor(3, 0);
    }
    StopCapture();
    ClearDisplay();
    FClosing = false;
    TForm_ViewUnitTelnet::done(result);
}

void TForm_ViewUnitMonitorComms::keyPressEvent(QKeyEvent* event)
{
    // Escape would close a dialog by default; here it clears the display and the event goes no
    // further.
    if (event->key() == Qt::Key_Escape) {
        BitBtn_ClearComms->click();
        return;
    }
    TForm_ViewUnitTelnet::keyPressEvent(event);
}

void TForm_ViewUnitMonitorComms::ClearDisplay()
{
    FLines.Clear();
    // The assembler feeds the lines, so both are reset together and text received before the
    // clearing does not carry over into the empty display.
    FAssembler.Reset();
}

void TForm_ViewUnitMonitorComms::UpdateCaptions()
{
    if (Monitoring)
        SetPanel(StatusMonitoring, QStringLiteral("Monitoring ON"), Qt::green, Qt::black);
    else
        SetPanel(StatusMonitoring, QStringLiteral("Monitoring OFF"), Qt::red, Qt::white);
    if (Capturing())
        SetPanel(StatusCapture,
                 QStringLiteral("Capturing to ") +
                     ShortenedPath(CapturePath, StatusCapture->fontMetrics(),
                                   StatusCapture->width() -
                                       StatusCapture->fontMetrics().horizontalAdvance(QStringLiteral("Capturing to "))),
                 Qt::yellow, Qt::black);
    else
        SetPanel(StatusCapture, QStringLiteral("Capture OFF"), QColor(), palette().color(QPalette::WindowText));
    BitBtnCapture->setText(Capturing() ? QStringLiteral("End Capture") : QStringLiteral("Capture to File"));
    btn_Monitor->setText(Monitoring ? QStringLiteral("Turn Monitoring OFF") : QStringLiteral("Turn Monitoring ON"));
}

void TForm_ViewUnitMonitorComms::BitBtnCaptureClick()
{
    if (Busy)
        return;
    if (Capturing()) {
        StopCapture();
    } else {
        TFileDialogOptions options;
        options.Title = QStringLiteral("Save Text File");
        options.Filter = CaptureFilter;
        options.DefaultExt = QStringLiteral("txt");
        QString path;
        if (Prompt().SaveFileDialog(options, path))
            StartCapture(path);
    }
    UpdateCaptions();
}

void TForm_ViewUnitMonitorComms::StartCapture(const QString& path)
{
    const bool atEnd = LastLineSelected();
    // An open capture keeps its file and the new path is ignored. Otherwise an existing file is
    // overwritten, and a failed open leaves CapturePath empty, so no start line is added.
    if (!FCapture.isOpen()) {
        FCapture.setFileName(path);
        if (FCapture.open(QIODevice::WriteOnly | QIODevice::Truncate))
            CapturePath = path;
        else
            CapturePath.clear();
    }
    if (!CapturePath.isEmpty()) {
        FLines.Add(QStringLiteral("Log to File Start.") + QStringLiteral(" (") + CapturePath + QLatin1Char(')'));
        if (atEnd)
            ScrollToEnd();
    }
    UpdateCaptions();
}

void TForm_ViewUnitMonitorComms::StopCapture()
{
    if (!FCapture.isOpen())
        return;
    const bool atEnd = LastLineSelected();
    // Closed before the stop line is added, so that line cannot end up in the capture. CapturePath
    // is cleared only after the line has used it.
    FCapture.close();
    FLines.Add(QStringLiteral("Log to File Stop.") + QStringLiteral(" (") + CapturePath + QLatin1Char(')'));
    if (atEnd)
        ScrollToEnd();
    CapturePath.clear();
    UpdateCaptions();
}

void TForm_ViewUnitMonitorComms::BitBtnloadCaptureFileClick()
{
    if (Busy)
        return;
    TFileDialogOptions options;
    options.Title = QStringLiteral("Capture to Text File");
    options.Filter = CaptureFilter;
    options.DefaultExt = QStringLiteral("txt");
    QString path;
    if (!Prompt().OpenFileDialog(options, path))
        return;
    // Loaded lines are added below what is already shown, between a start and an end line that
    // name the file.
    FLines.Add(QStringLiteral("Load From File.") + QStringLiteral(" (") + path + QLatin1Char(')'));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QString& line : ReadCaptureLines(file.readAll()))
            FLines.AddLoadedLine(line);
    }
    const bool atEnd = LastLineSelected();
    FLines.Add(QStringLiteral("End") + QStringLiteral(" (") + path + QLatin1Char(')'));
    if (atEnd)
        ScrollToEnd();
}

void TForm_ViewUnitMonitorComms::ReceiveData(const QString& text)
{
    if (!Monitoring || Busy || Paused)
        return;
    // The list follows new text when the last row is selected or nothing is. A user who has
    // selected an earlier row keeps that row and its details.
    const bool follow = LastLineSelected() || SelectedLine() < 0;
    QString received = text;
    // Null characters are taken out before the split, so they neither show up in a line nor make a
    // blank one look filled.
    received.remove(QChar(0));
    // A run of line ends counts as one break: "AB\r\n\r\nCD\r\n" gives "AB" and "CD". Text of
    // nothing but white space still yields one empty entry, and the check in the loop skips it.
    const QStringList lines = received.trimmed().split(QRegularExpression(QStringLiteral("[\r\n]+")));
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            AddReceivedLine(line);
    // The details are refreshed explicitly because text may have been appended to the row that is
    // already current, in which case ScrollToEnd causes no selection change.
    if (follow) {
        ScrollToEnd();
        ShowPacketDetails();
    }
}

void TForm_ViewUnitMonitorComms::AddReceivedLine(const QString& line)
{
    // One received line can produce no text to show, or several pieces; each is appended in the
    // order the assembler returns them.
    for (const QString& shown : FAssembler.AddReceivedLine(line))
        AppendText(shown);
}

void TForm_ViewUnitMonitorComms::AppendText(const QString& text)
{
    if (Busy)
        return;
    FLines.AppendText(text);
}

void TForm_ViewUnitMonitorComms::AddStatusLine(const QString& text)
{
    // No selection counts as being at the end, so the first message in an empty list is selected
    // and later ones keep following.
    const bool atEnd = LastLineSelected() || SelectedLine() < 0;
    FLines.Add(text);
    if (atEnd)
        ScrollToEnd();
}

int TForm_ViewUnitMonitorComms::SelectedLine() const
{
    const QModelIndex current = lbTermWindow->currentIndex();
    return current.isValid() ? current.row() : -1;
}

bool TForm_ViewUnitMonitorComms::LastLineSelected() const
{
    // The count test matters for an empty list: SelectedLine gives -1 and Count() - 1 is -1 too,
    // which would pass as a match.
    return FLines.Count() > 0 && SelectedLine() == FLines.Count() - 1;
}

void TForm_ViewUnitMonitorComms::ScrollToEnd()
{
    if (FLines.Count() == 0)
        return;
    const QModelIndex last = FModel->index(FLines.Count() - 1);
    // Making the row current is what keeps LastLineSelected true for the next line, so following
    // goes on until the user picks another row.
    lbTermWindow->setCurrentIndex(last);
    lbTermWindow->scrollTo(last);
}

void TForm_ViewUnitMonitorComms::ShowPacketDetails()
{
    if (Busy)
        return;
    const int selected = SelectedLine();
    // Null when no row is selected or the row carries no packet, as with status lines. Those rows,
    // like packets in the new format, fall through to the unit information.
    const TMonitorCommsObject* packet = selected >= 0 ? FLines.At(selected).Object.get() : nullptr;
    bool shown = false;
    if (packet && !packet->IsNewFormat()) {
        try {
            // checkedId() is -1 when no button is checked; the lower bound turns that into 0, the
            // first format.
            const auto format = TRadioValueFormat(std::max(0, RadioGroup_TesselNetDataDisplayType->checkedId()));
            // Decoded before the first label is written, so a packet that fails to decode leaves
            // the labels as they were. The exception ends here and the group is hidden.
            const TRadioCommandText command = packet->DecodeRadioCommand(format, CheckBox_Wrap->isChecked());
            SysAdd_Label->setText(QString::number(packet->SystemAddress()));
            for (int i = 0; i < 5; ++i)
                RptLabels[i]->setText(i < packet->RepeaterCount() ? QString::number(packet->Repeater(i)) : QString());
            SrcAdd_Label->setText(QString::number(packet->Source()));
            DestAdd_Label->setText(QString::number(packet->Destination()));
            CmdType_Label->setText(command.Title);
            CommsData_Memo->setPlainText(command.Detail);
            // Signal strength is shown for received packets only; for the others the caption and
            // value are hidden and the text is emptied.
            const bool received = packet->Direction() == TMonitorCommsObject::DirectionRx;
            RSSICaption->setVisible(received);
            RSSI_Label->setVisible(received);
            RSSI_Label->setText(received ? packet->SignalStrengthText() : QString());
            Read_Arrow->setVisible(packet->IsAck());
            Write_Arrow->setVisible(!packet->IsAck());
            shown = true;
        } catch (const std::exception&) {
            shown = false;
        }
    }
    gbRadioPacketInfo->setVisible(false);
    // The packet details and the unit information take turns: exactly one of the two is set
    // visible on each pass.
    GroupBox_TesselNet->setVisible(shown);
    gbUnitInfo->setVisible(!shown);
}
