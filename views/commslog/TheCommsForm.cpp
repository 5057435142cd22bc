/*
 * Puts a window around the log engine: the buttons ask for what the engine needs, set the controls
 * for the run and start it. `StartCapture` and `RunTerminal` come back only when the run is over,
 * so the handler that started a run also restores the controls, provided the window still exists.
 * Meanwhile the engine reports lines, terminal text and log file status through the
 * `ICommsLogWindow` overrides. The engine works with a plain pointer to the bound unit, which the
 * window owns, so the engine must be told of a new unit before the old one is dropped. Closing
 * during a run only asks the engine to stop; the window closes afterwards.
 */
#include "views/commslog/TheCommsForm.h"

#include "comms/framed/DebugSocket.h"
#include "comms/framed/FramedLink.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/widgets/ControlRescale.h"
#include "foundation/widgets/ControlUtilities.h"
#include "views/ModulePictures.h"
#include "views/commslog/CommsLogUnit.h"
#include "views/tables/ColumnFitter.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

// The one seam shared by every caller. It is created on the first call, so it can be used whatever
// the order in which other static objects are initialised.
TSeam<TCommsLogProjectPort>& CommsLogProjectPortSeam()
{
    static TSeam<TCommsLogProjectPort> seam;
    return seam;
}

namespace {

// How close to the end of the list the top visible row must be for `LineAdded` to follow new
// lines.
constexpr int NearEndRows = 30;

// The port box: refilled as its list drops down, before the list shows.
class TPortComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    // The refill has to come before the base call: `RefillPorts` does nothing once the list is
    // visible.
    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

const QString CaptionNoUnit = QStringLiteral("Communication Log");

// The minimum width and the frame keep a field recognisable while it is empty, as after
// `ClearDecode`.
QLabel* ValueLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setMinimumWidth(40);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

} // namespace

// The engine is created before any control exists, because `BuildControls` takes the list model
// from it. It receives this window as its `ICommsLogWindow` at a time when the control pointers
// are still null.
TTheComms_Form::TTheComms_Form(QWidget* owner, TDebugSocket* socket, TFramedLink* link, int listCapacity)
    : TForm_Base(owner), FEngine(std::make_unique<TCommsLog>(*this, socket ? *socket : DebugSocket(),
                                                             link ? *link : FramedLink(), listCapacity))
{
    setObjectName(QStringLiteral("TheComms_Form"));
    setWindowTitle(QStringLiteral("Communications Log"));
    BuildControls();
    FEngine->SetCaptureKind(ckSerialOther);
    ClearDecode();
    FStatus[0]->setText(QStringLiteral("Monitor Comms Disabled."));
    // Set after `BuildControls` has connected the box, so that the `toggled` signal carries the
    // setting to the engine.
    FTimeStamps->setChecked(true);
    RescaleForm(this);
}

TTheComms_Form::~TTheComms_Form()
{
    // The list view is a child widget and is destroyed by the base class, after the members. The
    // engine, which holds the model, goes earlier, so the view must let go of the model first.
    FList->setModel(nullptr);
}

void TTheComms_Form::BuildControls()
{
    auto* layout = new QVBoxLayout(this);

    // Connection and port.
    auto* top = new QHBoxLayout;
    auto* connection = new QGroupBox(QStringLiteral("Connection:"), this);
    connection->setObjectName(QStringLiteral("Connection_RadioGroup"));
    auto* connectionLayout = new QHBoxLayout(connection);
    // Button ids are the positions in the list, 0 for Serial and 1 for Network. No button is
    // checked here, so `checkedId()` gives -1 until a choice is made.
    FConnection = new QButtonGroup(this);
    FConnection->setExclusive(true);
    const QStringList connections = {QStringLiteral("Serial"), QStringLiteral("Network")};
    for (int i = 0; i < connections.size(); ++i) {
        auto* button = new QRadioButton(connections[i], connection);
        FConnection->addButton(button, i);
        connectionLayout->addWidget(button);
    }
    // `idClicked` comes only from a click, not from `setChecked`; that is why `SetConnection` and
    // `showEvent` set the visibility of the port themselves.
    connect(FConnection, &QButtonGroup::idClicked, this, [this] {
        const bool serial = GetConnection() != 1;
        FPort->setVisible(serial);
        FPortLabel->setVisible(serial);
    });
    FConnectionGroup = connection;
    top->addWidget(connection);
    FPortLabel = new QLabel(QStringLiteral("Port:"), this);
    top->addWidget(FPortLabel);
    auto* port = new TPortComboBox(this);
    port->OnDropDown = [this] { RefillPorts(); };
    FPort = port;
    FPort->setObjectName(QStringLiteral("ComPort_ComboBox"));
    FPort->installEventFilter(this);
    // A running terminal moves to the newly picked port. `SetTerminalRunning` leaves the box
    // enabled for this, whereas `SetCapturing` disables it.
    connect(FPort, &QComboBox::currentIndexChanged, this, [this] {
        if (FEngine->IsTerminalActive())
            FEngine->ChangeTerminalPort(SelectedPort());
    });
    top->addWidget(FPort);
    top->addStretch();
    // Tool buttons that start when pressed down and stop when released.
    const auto toolButton = [&](const QString& text, void (TTheComms_Form::*start)()) {
        auto* tool = new QToolButton(this);
        tool->setText(text);
        tool->setCheckable(true);
        // `toggled` also fires when code changes the button. Handlers that raise the button
        // themselves therefore block its signals, or they would run `StopClick`.
        connect(tool, &QToolButton::toggled, this, [this, start](bool down) {
            if (down)
                (this->*start)();
            else
                StopClick();
        });
        top->addWidget(tool);
        return tool;
    };
    FMonitorTool = toolButton(QStringLiteral("Monitor Comms"), &TTheComms_Form::StartCommsClick);
    FTerminalTool = toolButton(QStringLiteral("Terminal"), &TTheComms_Form::TerminalClick);
    layout->addLayout(top);

    // The capture list and the terminal memo, one in front of the other.
    FPages = new QStackedWidget(this);
    FList = new QListView(FPages);
    FList->setObjectName(QStringLiteral("Capture_ListBox"));
    FList->setModel(&FEngine->List());
    // Lets the view take one row's size for all rows instead of measuring each one, which matters
    // with a long capture.
    FList->setUniformItemSizes(true);
    // A line longer than the list scrolls it sideways.
    new TColumnFitter(FList);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->installEventFilter(this);
    // `setModel` gives the view a new selection model, so this connection must come after it and
    // would be lost if the model were set again.
    connect(FList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowSelectedDecode(); });
    FPages->addWidget(FList);
    FMemo = new QPlainTextEdit(FPages);
    FMemo->setObjectName(QStringLiteral("Terminal_Memo"));
    FMemo->setReadOnly(true);
    // The memo never edits its own text, but it still takes the focus and the keys; `eventFilter`
    // passes those on to the terminal.
    FMemo->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    FMemo->setFont(QFont(QStringLiteral("Monospace")));
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->installEventFilter(this);
    FPages->addWidget(FMemo);
    layout->addWidget(FPages, 1);

    // The decode panel.
    auto* decode = new QGroupBox(QStringLiteral("Message Decode"), this);
    auto* grid = new QGridLayout(decode);
    FSysAddress = ValueLabel(decode, QStringLiteral("SysAdd_Label"));
    grid->addWidget(new QLabel(QStringLiteral("System Address:"), decode), 0, 0);
    grid->addWidget(FSysAddress, 0, 1);
    const bool generic = IsCommsModuleGeneric();
    FLocalPicture = new QLabel(decode);
    FLocalPicture->setPixmap(ModulePicture(TModulePicture::RadioInterface, generic));
    FRemotePicture = new QLabel(decode);
    FRemotePicture->setPixmap(ModulePicture(TModulePicture::RadioInterface, generic));
    FLocal = ValueLabel(decode, QStringLiteral("SrcAdd_Label"));
    FRemote = ValueLabel(decode, QStringLiteral("DestAdd_Label"));
    FArrow = ValueLabel(decode, QStringLiteral("Arrow_Label"));
    FArrow->setAlignment(Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Local Unit"), decode), 1, 0);
    grid->addWidget(FLocalPicture, 1, 1);
    grid->addWidget(FLocal, 1, 2);
    grid->addWidget(FArrow, 1, 3);
    grid->addWidget(FRemote, 1, 4);
    grid->addWidget(FRemotePicture, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Remote Unit"), decode), 1, 6);
    auto* repeaters = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        repeaters->addWidget(new QLabel(QStringLiteral("Rpt%1").arg(i + 1), decode));
        FRepeaters[i] = ValueLabel(decode, QStringLiteral("Rpt%1_Label").arg(i + 1));
        repeaters->addWidget(FRepeaters[i]);
    }
    grid->addLayout(repeaters, 2, 0, 1, 7);
    FCrc = ValueLabel(decode, QStringLiteral("CRC_Label"));
    FRssi = ValueLabel(decode, QStringLiteral("RSSI_Label"));
    FCommandType = ValueLabel(decode, QStringLiteral("CmdType_Label"));
    grid->addWidget(new QLabel(QStringLiteral("CRC:"), decode), 3, 0);
    grid->addWidget(FCrc, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("RSSI:"), decode), 3, 2);
    grid->addWidget(FRssi, 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("Cmd Type:"), decode), 4, 0);
    grid->addWidget(FCommandType, 4, 1, 1, 6);
    FDetail = new QPlainTextEdit(decode);
    FDetail->setObjectName(QStringLiteral("CommsData_Memo"));
    FDetail->setReadOnly(true);
    FDetail->setMaximumHeight(80);
    grid->addWidget(FDetail, 5, 0, 1, 7);
    auto* options = new QHBoxLayout;
    FDataType = new QButtonGroup(this);
    const QStringList types = {QStringLiteral("Hex"), QStringLiteral("Dec"), QStringLiteral("Anlg"),
                               QStringLiteral("Dig")};
    // The ids are cast directly to `TRadioValueFormat` and back, so the order of these texts must
    // match the values of that enum.
    for (int i = 0; i < types.size(); ++i) {
        auto* button = new QRadioButton(types[i], decode);
        FDataType->addButton(button, i);
        options->addWidget(button);
    }
    FDataType->button(int(CommsValueFormat()))->setChecked(true);
    connect(FDataType, &QButtonGroup::idClicked, this, [this](int id) {
        // Stored through the reference that `CommsValueFormat()` returns, before the selected row
        // is decoded again with it.
        CommsValueFormat() = static_cast<TRadioValueFormat>(id);
        ShowSelectedDecode();
    });
    FWrap = new QCheckBox(QStringLiteral("Wrap"), decode);
    // `SetCommsUnit` relies on this connection: it only sets the check box, and the engine learns
    // of the wrap setting from here.
    connect(FWrap, &QCheckBox::toggled, this, [this](bool wrap) {
        FEngine->SetWrap(wrap);
        ShowSelectedDecode();
    });
    options->addWidget(FWrap);
    FTimeStamps = new QCheckBox(QStringLiteral("Time Stamps"), decode);
    connect(FTimeStamps, &QCheckBox::toggled, this, [this](bool on) { FEngine->SetTimeStamps(on); });
    options->addWidget(FTimeStamps);
    options->addStretch();
    grid->addLayout(options, 6, 0, 1, 7);
    layout->addWidget(decode);

    // The buttons.
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const QString& text, const QString& name, void (TTheComms_Form::*click)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Without this, Enter could click a button when the window acts as a dialog, although
        // Enter is also a terminal key.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, click);
        buttons->addWidget(b);
        return b;
    };
    FStart =
        button(QStringLiteral("Start Comms"), QStringLiteral("StartComms_Button"), &TTheComms_Form::StartCommsClick);
    FStop = button(QStringLiteral("Stop"), QStringLiteral("Stop_Button"), &TTheComms_Form::StopClick);
    FTerminal = button(QStringLiteral("Terminal"), QStringLiteral("Terminal_Button"), &TTheComms_Form::TerminalClick);
    FDebugIO = button(QStringLiteral("Debug I/O"), QStringLiteral("DebugIO_Button"), &TTheComms_Form::DebugIOClick);
    // Stays off until `SetCommsUnit` binds a unit that answers true to `Is240G()`.
    FDebugIO->setEnabled(false);
    FClear = button(QStringLiteral("Clear Display"), QStringLiteral("ClearDisplay_Button"),
                    &TTheComms_Form::ClearDisplayClick);
    FOpenLog = button(QStringLiteral("Open Log File"), QStringLiteral("OpenLogFile_Button"),
                      &TTheComms_Form::OpenLogFileClick);
    FLogToFile =
        button(QStringLiteral("Log To File"), QStringLiteral("LogToFile_Button"), &TTheComms_Form::LogToFileClick);
    FFilter = button(QStringLiteral("Filter"), QStringLiteral("FilterComms_Button"), &TTheComms_Form::FilterClick);
    FClose = button(QStringLiteral("Close"), QStringLiteral("Close_Button"), &TTheComms_Form::CloseClick);
    layout->addLayout(buttons);

    auto* status = new QHBoxLayout;
    // Panel 0 tells what is running. Panel 1 tells about the log file and takes the remaining
    // width, since its text can be longer.
    for (int i = 0; i < 2; ++i) {
        FStatus[i] = new QLabel(this);
        FStatus[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        FStatus[i]->setFrameShape(QFrame::Panel);
        FStatus[i]->setFrameShadow(QFrame::Sunken);
        status->addWidget(FStatus[i], i == 0 ? 0 : 1);
    }
    layout->addLayout(status);
}

// ---- The bound unit ----

void TTheComms_Form::SetUnit(TUnit* unit)
{
    if (!unit) {
        SetCommsUnit(nullptr);
        return;
    }
    auto adapter = std::make_unique<TCommsLogUnit>(*unit);
    // The unit goes (deleted, retyped, closed with its project): what runs
    // stops, the window closes and lets go of it, as before Delete Unit. The
    // adapter answers for no unit meanwhile; it is dropped once its notice
    // is over.
    adapter->OnUnitGone = [this, binding = FBinding + 1] {
        // The engine lets go of the adapter first, so that nothing done while closing asks a unit
        // that is going.
        FEngine->SetUnit(nullptr);
        setWindowTitle(CaptionNoUnit);
        EndAndClose();
        // This code runs inside the adapter's own `OnUnitGone`. Dropping the adapter here would
        // destroy the function while it executes, so the release waits for the event loop. With
        // the window as context, the call is discarded if the window is destroyed before.
        QMetaObject::invokeMethod(
            this,
            [this, binding] {
                if (FBinding == binding)
                    SetCommsUnit(nullptr);
            },
            Qt::QueuedConnection);
    };
    // `SetCommsUnit` raises `FBinding` to the number the notice above holds. With `FBinding` at 3,
    // the notice holds 4 and the binding becomes 4. If another unit is bound before the queued
    // call runs, the count is 5 and that unit is left alone.
    SetCommsUnit(std::move(adapter));
}

QString TTheComms_Form::BoundUnitID() const
{
    // `SetCommsUnit` accepts any `ICommsLogUnit`. The cast gives null for one that is not a
    // project unit adapter and also when nothing is bound, and both lead to an empty ID.
    const auto* bound = dynamic_cast<const TCommsLogUnit*>(FUnit.get());
    const TUnit* unit = bound ? bound->Unit() : nullptr;
    return unit ? unit->GetUnitID() : QString();
}

void TTheComms_Form::SetCommsUnit(std::unique_ptr<ICommsLogUnit> unit)
{
    ++FBinding;
    // Before the assignment below, which destroys the previous adapter; the engine would otherwise
    // be left pointing at it.
    FEngine->SetUnit(unit.get());
    FUnit = std::move(unit);
    if (!FUnit) {
        FWrap->setVisible(false);
        // If the box was checked, this also switches wrapping off in the engine, through
        // `toggled`.
        FWrap->setChecked(false);
        setWindowTitle(CaptionNoUnit);
        return;
    }
    FDebugIO->setEnabled(FUnit->Is240G());
    FStart->setEnabled(FUnit->SupportsSensitivity());
    // A unit that supports fail times starts with wrapping on, even if the user had cleared the
    // box for the unit before.
    const bool wrap = FUnit->SupportsCommsFailTimes();
    FWrap->setVisible(wrap);
    FWrap->setChecked(wrap);
    setWindowTitle(CaptionNoUnit + QStringLiteral("... Unit Type: ") + FUnit->GetTypeName() +
                   QStringLiteral(",  Unit Name: ") + FUnit->GetUnitName());
}

void TTheComms_Form::SetConnection(int index)
{
    if (index < 0) {
        // An exclusive group refuses to leave all its buttons unchecked, so exclusivity is lifted
        // while the choice is cleared.
        FConnection->setExclusive(false);
        for (QAbstractButton* button : FConnection->buttons())
            button->setChecked(false);
        FConnection->setExclusive(true);
    } else if (QAbstractButton* button = FConnection->button(index)) {
        button->setChecked(true);
    }
    // With no choice (-1) the port is shown as well; only Network (1) hides it.
    const bool serial = GetConnection() != 1;
    FPort->setVisible(serial);
    FPortLabel->setVisible(serial);
}

int TTheComms_Form::GetConnection() const
{
    return FConnection->checkedId();
}

void TTheComms_Form::SetConnectionVisible(bool visible)
{
    FConnectionGroup->setVisible(visible);
}

bool TTheComms_Form::StartAllowed() const
{
    // With no unit bound a capture may be started. `SetTerminalRunning` asks this too, so that the
    // end of a terminal run does not enable Start for a unit that lacks the support.
    return !FUnit || FUnit->SupportsSensitivity();
}

// ---- Ports ----

int TTheComms_Form::SelectedPort() const
{
    return ComboSelectedComPort(FPort);
}

// Any port number below 1 counts as no choice. The user is told here, so callers only have to
// stop.
bool TTheComms_Form::PortChosen()
{
    if (SelectedPort() >= 1)
        return true;
    MessageDlg(QStringLiteral("Please select a Communications port"), TMsgDlgType::mtInformation, mbOK);
    return false;
}

void TTheComms_Form::RefillPorts()
{
    // Never under the open list: the port the user is picking would go.
    if (FEngine->IsActive() || FPort->view()->isVisible())
        return;
    // Refilling moves the current index about; none of that may be reported as the user picking a
    // port.
    const QSignalBlocker blocker(FPort);
    FillComboWithPresentComPorts(FPort);
}

// ---- Commands ----

int TTheComms_Form::ChooseCaptureKind()
{
    // A kind of 0 or more from the unit decides alone, and the user then needs no connection
    // choice. A negative answer leaves it to the radio buttons.
    if (FUnit) {
        const int kind = FUnit->GetCommsCaptureKind();
        if (kind >= 0)
            return kind;
    }
    const int connection = GetConnection();
    if (connection < 0) {
        MessageDlg(QStringLiteral("Select a Connection Type."), TMsgDlgType::mtInformation, mbOK);
        return ckNone;
    }
    // The two connections lead to different kinds only in gateway mode; otherwise either choice
    // gives `ckSerialOther`.
    if (FGateway)
        return connection == 1 ? ckNetwork : ckSerialGateway;
    return ckSerialOther;
}

void TTheComms_Form::SetCapturing(bool capturing)
{
    // Start is left enabled, because `StartCommsClick` returns at once while the engine is active.
    // Stop has to stay usable, as it is the way out of the capture.
    FPort->setEnabled(!capturing);
    FClose->setEnabled(!capturing);
    FTerminal->setEnabled(!capturing);
    FTerminalTool->setEnabled(!capturing);
    FOpenLog->setEnabled(!capturing);
    FStatus[0]->setText(capturing ? QStringLiteral("Monitor Comms Enabled.")
                                  : QStringLiteral("Monitor Comms Disabled."));
    FStop->setText(capturing ? QStringLiteral("Stop Comms") : QStringLiteral("Stop"));
    if (!capturing) {
        FStatus[1]->setText(QStringLiteral("Log to File Disabled."));
        // The capture is already over; letting the button signal its release would call
        // `StopClick` once more.
        const QSignalBlocker blocker(FMonitorTool);
        FMonitorTool->setChecked(false);
    }
}

void TTheComms_Form::StartCommsClick()
{
    if (FEngine->IsActive())
        return;
    // A network capture needs no COM port, so the port is asked for only with Serial or with no
    // choice made.
    if (GetConnection() != 1 && !PortChosen()) {
        // If the tool button was the trigger, it is already down. It is raised again silently,
        // since no capture started that could be stopped.
        const QSignalBlocker blocker(FMonitorTool);
        FMonitorTool->setChecked(false);
        return;
    }
    FPages->setCurrentWidget(FList);
    const int kind = ChooseCaptureKind();
    if (kind <= ckNone) {
        const QSignalBlocker blocker(FMonitorTool);
        FMonitorTool->setChecked(false);
        return;
    }
    // Events are handled while the capture runs, and they may delete the window. The guarded
    // pointer then turns null, and the controls below are not touched.
    const QPointer<TTheComms_Form> self(this);
    SetCapturing(true);
    // The kind must be set before the start, since `StartCapture` is given only the port.
    FEngine->SetCaptureKind(kind);
    FEngine->StartCapture(SelectedPort());
    if (self)
        SetCapturing(false);
}

void TTheComms_Form::StopClick()
{
    // The controls are not reset here: the handler that started the run does it when its engine
    // call returns.
    FEngine->Stop();
}

void TTheComms_Form::SetTerminalRunning(bool running)
{
    // Start comes back only if the bound unit allows it; the unit may also have changed during the
    // run.
    FStart->setEnabled(!running && StartAllowed());
    FMonitorTool->setEnabled(!running);
    FLogToFile->setEnabled(!running);
    FOpenLog->setEnabled(!running);
    FClose->setEnabled(!running);
    FTimeStamps->setEnabled(!running);
    FStatus[0]->setText(running ? QStringLiteral("Terminal Enabled.") : QStringLiteral("Terminal Disabled."));
    FStop->setText(running ? QStringLiteral("Stop Terminal") : QStringLiteral("Stop"));
    if (!running) {
        // Blocked for the same reason as in `SetCapturing`: raising the button must not act as a
        // stop command.
        const QSignalBlocker blocker(FTerminalTool);
        FTerminalTool->setChecked(false);
    }
}

void TTheComms_Form::TerminalClick()
{
    if (FEngine->IsActive())
        return;
    // Unlike a capture, the terminal requires a port whatever connection is chosen.
    if (!PortChosen()) {
        const QSignalBlocker blocker(FTerminalTool);
        FTerminalTool->setChecked(false);
        return;
    }
    FPages->setCurrentWidget(FMemo);
    // Key presses reach the terminal through the filter on the memo, so the user can type at once.
    FMemo->setFocus();
    // The terminal also handles events while it runs, so the window may be gone when it returns.
    const QPointer<TTheComms_Form> self(this);
    SetTerminalRunning(true);
    FEngine->RunTerminal(SelectedPort());
    if (self)
        SetTerminalRunning(false);
}

void TTheComms_Form::DebugIOClick()
{
    if (OnDebugIO)
        OnDebugIO();
}

void TTheComms_Form::ClearDisplayClick()
{
    FEngine->ClearLog();
    // The panel would otherwise go on showing a message that is no longer listed.
    ClearDecode();
}

void TTheComms_Form::LogToFileClick()
{
    if (FEngine->IsLogging())
        return;
    TFileDialogOptions options;
    options.Title = QStringLiteral("Log Comms to...");
    options.Filter = QStringLiteral("Text File (*.txt)");
    options.FileName = FLastFileName;
    options.DefaultExt = QStringLiteral("txt");
    QString fileName;
    if (!Prompt().SaveFileDialog(options, fileName))
        return;
    // Kept even if overwriting is then refused, so the next dialog offers the same name. Opening a
    // log file shares this name.
    FLastFileName = fileName;
    if (QFileInfo::exists(fileName) &&
        MessageDlg(QStringLiteral("Overwrite the contents of ") + fileName + QStringLiteral("?"),
                   TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
        return;
    FEngine->StartLogToFile(fileName);
}

void TTheComms_Form::OpenLogFileClick()
{
    if (FEngine->IsCapturing()) {
        MessageDlg(QStringLiteral("Select \"Stop Comms\" Before Opening Logged File."), TMsgDlgType::mtWarning, mbOK);
        return;
    }
    if (FEngine->IsLogging()) {
        MessageDlg(QStringLiteral("You must stop Log to File before opening a new Log File."), TMsgDlgType::mtWarning,
                   mbOK);
        return;
    }
    TFileDialogOptions options;
    options.Title = QStringLiteral("Select Logged File...");
    options.Filter = QStringLiteral("Text File (*.txt)");
    options.FileName = FLastFileName;
    QString fileName;
    if (!Prompt().OpenFileDialog(options, fileName))
        return;
    FLastFileName = fileName;
    // On failure the visible page and the selection stay as they are.
    if (!FEngine->OpenLogFile(fileName))
        return;
    FPages->setCurrentWidget(FList);
    // The newest line is selected. With no rows `last` is -1, nothing is selected and the decode
    // below returns without effect.
    const int last = FEngine->List().RowCount() - 1;
    if (last >= 0)
        FList->setCurrentIndex(FEngine->List().index(last));
    // Called directly as well, because `currentChanged` is not emitted if that index was already
    // current.
    ShowSelectedDecode();
}

void TTheComms_Form::FilterClick()
{
    QString text;
    const bool ok = FilterDialog ? FilterDialog(text)
                                 : Prompt().InputQuery(QStringLiteral("Filter Comms Log"),
                                                       QStringLiteral("Destination I/O:"), text);
    // A cancelled dialog leaves the list as it is, whereas an accepted empty text is still handed
    // to the engine.
    if (!ok)
        return;
    FEngine->Filter(text);
    // The rows may have changed, so the message decoded before need not belong to the list any
    // more.
    ClearDecode();
}

void TTheComms_Form::CloseClick()
{
    // The button refuses during a run and says why; closing the window by other means goes to
    // `closeEvent`, which stops the run instead.
    if (FEngine->IsActive()) {
        MessageDlg(QStringLiteral("Select \"Stop Comms\" Before Exiting."), TMsgDlgType::mtWarning, mbOK);
        return;
    }
    close();
}

void TTheComms_Form::EndAndClose()
{
    FEngine->EndAndClose();
    // A capture or the terminal ends, and the window closes, once its loop
    // is back; a command that asked for the end from within the loop (File
    // > Restore Project with its dialogs) holds the loop up until it is
    // done. The window goes now, with the project it served.
    if (FEngine->IsActive())
        hide();
}

// ---- The decode panel ----

void TTheComms_Form::ClearDecode()
{
    for (QLabel* label : {FSysAddress, FLocal, FRemote, FArrow, FCrc, FRssi, FCommandType})
        label->clear();
    for (QLabel* label : FRepeaters)
        label->clear();
    FDetail->clear();
}

void TTheComms_Form::ShowDecode(const TMessageDecodeView& view)
{
    FSysAddress->setText(view.SystemAddress);
    FLocal->setText(QString::number(view.LocalAddress));
    FRemote->setText(QString::number(view.RemoteAddress));
    // The local unit stands to the left of the arrow, so an outgoing message points right, towards
    // the remote unit.
    FArrow->setText(view.Outgoing ? QStringLiteral("-->") : QStringLiteral("<--"));
    for (int i = 0; i < 5; ++i)
        FRepeaters[i]->setText(QString::number(view.Repeaters[std::size_t(i)]));
    FCrc->setText(view.CrcError ? QStringLiteral("ERROR") : QStringLiteral("OK"));
    // Both colours are set each time, or a good message after a bad one would stay red.
    FCrc->setStyleSheet(view.CrcError ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    FRssi->setText(view.Rssi);
    FCommandType->setText(view.CommandType);
    FDetail->setPlainText(view.Detail);
}

void TTheComms_Form::ShowSelectedDecode()
{
    const QModelIndex current = FList->currentIndex();
    // A row without a buffer has no message to decode; the panel then keeps what it last showed.
    if (!current.isValid() || !FEngine->List().BufferAt(current.row()))
        return;
    ShowDecode(FEngine->DecodeRow(current.row()));
}

QString TTheComms_Form::DecodeText() const
{
    // The order is system address, local, arrow, remote, five repeaters, CRC, RSSI, command type
    // and detail: 13 fields joined by 12 bars. Empty fields keep their place.
    QStringList fields = {FSysAddress->text(), FLocal->text(), FArrow->text(), FRemote->text()};
    for (const QLabel* label : FRepeaters)
        fields.append(label->text());
    fields += {FCrc->text(), FRssi->text(), FCommandType->text(), FDetail->toPlainText()};
    return fields.join(QLatin1Char('|'));
}

QString TTheComms_Form::StatusText(int panel) const
{
    return panel >= 0 && panel < 2 ? FStatus[panel]->text() : QString();
}

// ---- What the engine tells ----

void TTheComms_Form::LineAdded(int row)
{
    // New lines are followed only while the user is near the end, so reading older ones is not
    // disturbed. With 100 rows the limit is 70: a top row of 71 follows, 70 does not. Below 30
    // rows the limit is negative and the list always follows. If no row is found at the top, 0 is
    // used.
    const QModelIndex top = FList->indexAt(QPoint(0, 0));
    const int count = FEngine->List().RowCount();
    if ((top.isValid() ? top.row() : 0) > count - NearEndRows) {
        FList->setCurrentIndex(FEngine->List().index(row));
        ShowSelectedDecode();
    }
}

void TTheComms_Form::TerminalLineShown(int index, const QString& text, int caret)
{
    QTextDocument* document = FMemo->document();
    QTextCursor cursor(document);
    // Missing lines are added at the end until `index` exists. An empty document already has one
    // block, so index 3 adds three.
    cursor.movePosition(QTextCursor::End);
    while (document->blockCount() <= index)
        cursor.insertBlock();
    const QTextBlock block = document->findBlockByNumber(index);
    // The selection covers the line's text but not its break, so inserting replaces this line
    // alone and leaves the next one in place.
    cursor = QTextCursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    cursor = QTextCursor(block);
    // The caret is held within the text, since moving further right would enter the next line:
    // caret 12 in a text of 5 characters stops at 5.
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::min(caret, int(text.size())));
    FMemo->setTextCursor(cursor);
}

void TTheComms_Form::TerminalCleared()
{
    FMemo->clear();
}

void TTheComms_Form::LogFileStatus(const QString& text)
{
    FStatus[1]->setText(text);
}

void TTheComms_Form::CloseWindow()
{
    // This passes through `closeEvent`, which accepts the close only when the engine is no longer
    // active.
    close();
}

// ---- Window events ----

void TTheComms_Form::showEvent(QShowEvent* event)
{
    TForm_Base::showEvent(event);
    // Taken anew each time the window is shown; with no unit an empty list replaces the patterns
    // of an earlier one.
    FEngine->SetTerminalPatterns(FUnit ? FUnit->GetTerminalSubstitutions() : QList<QStringList>());
    // The ports present, the project's port chosen.
    RefillPorts();
    // After the refill, because the project's port has to be chosen among the entries now in the
    // box.
    if (const TCommsLogProjectPort& projectPort = CommsLogProjectPortSeam().Get())
        ComboSelectComPort(FPort, projectPort());
    const bool serial = GetConnection() != 1;
    FPort->setVisible(serial);
    FPortLabel->setVisible(serial);
}

void TTheComms_Form::closeEvent(QCloseEvent* event)
{
    if (FEngine->IsActive()) {
        // Stopped first; the engine closes the window once its loop ended.
        event->ignore();
        FEngine->EndAndClose();
        return;
    }
    // Reached only when no capture or terminal is active, so logging ends with the window and not
    // at a refused close.
    FEngine->EndLogging();
    TForm_Base::closeEvent(event);
}

void TTheComms_Form::changeEvent(QEvent* event)
{
    // Only on becoming active, not on losing activation: ports that appeared while the user was
    // elsewhere are then listed on return.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        RefillPorts();
    TForm_Base::changeEvent(event);
}

bool TTheComms_Form::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FPort) {
        // Entering or leaving the box; the focus its own list takes and
        // gives back is neither.
        if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            RefillPorts();
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter confirms the port and moves on to the terminal memo; returning true keeps
                // the key from the box itself.
                FMemo->setFocus();
                return true;
            }
        }
        return TForm_Base::eventFilter(watched, event);
    }
    if ((watched == FMemo || watched == FList) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys without text, such as the arrows, leave this empty and go on to the list or memo
        // for scrolling and moving.
        QByteArray text = key->text().toLatin1();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            text = QByteArrayLiteral("\r");
        // One character is handed over for each key press, and the widget does not see it. When no
        // terminal is active, the key keeps its normal effect.
        if (!text.isEmpty() && FEngine->IsTerminalActive()) {
            FEngine->SetPendingKey(text.at(0));
            return true;
        }
    }
    return TForm_Base::eventFilter(watched, event);
}
