/*
 * Shows and edits the settings of a serial port: a page with the port's own lists, two settings
 * frames inside it and, where the port has Modbus TCP mappings, their table. Values come from the
 * model through LoadView, which fills the controls inside RunUpdating; the Updating flag keeps the
 * controls' handlers from writing them back. A user's change goes the other way, through
 * RunProjectEdit into a Change method of the model object. Messages from the model return through
 * Notify and refresh what they concern. The page's operating mode decides which of the inner
 * frames is on view.
 */
#include "views/n8/ports/SerialFrames.h"

#include "n8model/ports/ModbusTCP.h"
#include "n8model/ports/SerialPorts.h"
#include "project/units/UnitBaseObject.h"
#include "views/n8/ports/ModbusTCPFrames.h"
#include "views/tables/ErrorHandler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// ---- Settings frames --------------------------------------------------------------------------------------

void TSerialSettingRow::SetVisible(bool visible) const
{
    // The casts give the list one element type, which the loop needs to deduce it. A part that is
    // null is passed over.
    for (QWidget* widget :
         {static_cast<QWidget*>(Label), static_cast<QWidget*>(SpinEdit), static_cast<QWidget*>(UnitLabel)})
        if (widget)
            widget->setVisible(visible);
}

TFrame_ViewSerialModbusTCPBase::TFrame_ViewSerialModbusTCPBase(QWidget* parent, TObjectBasic* object,
                                                               const QString& componentName)
    : TFrame_View(parent, object, componentName)
{}

// Sets the range of a box and locks it when there is nothing to choose. Limits of 1 to 10 leave it
// enabled; limits of 5 to 5 hold it at 5 and disable it.
void TFrame_ViewSerialModbusTCPBase::SetLimits(QSpinBox* edit, const TIntRange& limits)
{
    edit->setRange(limits.Minimum, limits.Maximum);
    edit->setEnabled(limits.Minimum < limits.Maximum);
}

// Adds a caption, a box and a unit as one line below what the grid holds, and names them for
// lookup: "RequestPause" gives Label_RequestPause, SpinEdit_RequestPause and
// Label_RequestPauseUnit. The grid must already be set on a widget, which becomes the parent of
// the three.
TSerialSettingRow TFrame_ViewSerialModbusTCPBase::AddRow(QGridLayout* grid, const QString& caption, const QString& unit,
                                                         const char* name)
{
    QWidget* parent = grid->parentWidget();
    TSerialSettingRow row;
    row.Label = new QLabel(caption, parent);
    row.Label->setObjectName(QStringLiteral("Label_") + QString::fromLatin1(name));
    row.SpinEdit = new QSpinBox(parent);
    row.SpinEdit->setObjectName(QStringLiteral("SpinEdit_") + QString::fromLatin1(name));
    row.UnitLabel = new QLabel(unit, parent);
    row.UnitLabel->setObjectName(QStringLiteral("Label_") + QString::fromLatin1(name) + QStringLiteral("Unit"));
    // An empty QGridLayout already counts one row, so the first line lands in row 1, the next in
    // row 2, and row 0 stays empty without taking height.
    const int at = grid->rowCount();
    grid->addWidget(row.Label, at, 0);
    grid->addWidget(row.SpinEdit, at, 1);
    grid->addWidget(row.UnitLabel, at, 2);
    return row;
}

// Ties a box to the function that stores its value. With onEnter the commit follows
// editingFinished; without it the commit follows the box's focus events, which eventFilter
// catches, and Enter alone stores nothing.
void TFrame_ViewSerialModbusTCPBase::CommitOn(QSpinBox* edit, bool onEnter, std::function<void(qint32)> commit)
{
    // Each commit is one command; it ends inside the box's own events, so a
    // write that fails reads the project again once they are done.
    auto run = [this, edit, commit] {
        // Nothing is stored while LoadView fills the boxes or while the frame is disabled.
        if (!Updating && isEnabled())
            RunProjectEdit([edit, commit] {
                // The value is read when the edit runs, not when CommitOn is called, so the commit
                // gets what the box holds at that moment.
                commit(edit->value());
                return true;
            });
    };
    if (onEnter) {
        // Enter and leaving the box both end the edit.
        connect(edit, &QSpinBox::editingFinished, this, run);
        return;
    }
    // The box is the key by which eventFilter finds its commit. The filter must be installed as
    // well, or the entry would not be reached.
    FFocusCommits.insert(edit, run);
    edit->installEventFilter(this);
}

// Runs the stored commit of a box that gains or loses focus, before the box handles the event
// itself. The event then goes on to the base class, so the box still gets its normal focus
// handling unless the base stops it.
bool TFrame_ViewSerialModbusTCPBase::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && FFocusCommits.contains(watched))
        FFocusCommits.value(watched)();
    return TFrame_View::eventFilter(watched, event);
}

TFrame_ViewSerialModbusTCP::TFrame_ViewSerialModbusTCP(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewSerialModbusTCP(parent, object, TObjectArray())
{}

// Builds the controls and their commits but loads no values; the creator calls LoadView for that,
// as TFrame_ViewSerial does. The object array is accepted for the common constructor form and not
// read.
TFrame_ViewSerialModbusTCP::TFrame_ViewSerialModbusTCP(QWidget* parent, TObjectBasic* object, const TObjectArray&)
    : TFrame_ViewSerialModbusTCPBase(parent, object, QStringLiteral("Frame_ViewSerialModbusTCP"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GroupBox_ModbusTCP = new QGroupBox(QStringLiteral("Modbus TCP"), this);
    GroupBox_ModbusTCP->setObjectName(QStringLiteral("GroupBox_ModbusTCP"));
    auto* grid = new QGridLayout(GroupBox_ModbusTCP);
    grid->setColumnStretch(3, 1);
    ConnectionsMax = AddRow(grid, QStringLiteral("Maximum Number of connections"), QString(), "ConnectionsMax");
    ConnectionTimeout = AddRow(grid, QStringLiteral("Connection Timeout"), QStringLiteral("Sec"), "ConnectionTimeout");
    RequestPause = AddRow(grid, QStringLiteral("Request Pause"), QStringLiteral("ms"), "RequestPause");
    ResponseWait = AddRow(grid, QStringLiteral("Response Wait"), QStringLiteral("ms"), "ResponseWait");
    MaximumTries = AddRow(grid, QStringLiteral("Maximum Tries"), QString(), "MaximumTries");
    PortNumber = AddRow(grid, QStringLiteral("Port Number"), QString(), "PortNumber");
    PortNumber.SetVisible(false);
    layout->addWidget(GroupBox_ModbusTCP);

    // The Change methods take the frame as their first argument, in the form of its observer base.
    auto* self = static_cast<IObjectObserver*>(this);
    // Settings() is asked again at each commit instead of being captured here, so a frame without
    // a matching object simply stores nothing.
    CommitOn(ConnectionsMax.SpinEdit, true, [this, self](qint32 value) {
        if (TSerialModbusTCP* settings = Settings())
            settings->ChangeConnectionsMax(self, value);
    });
    CommitOn(ConnectionTimeout.SpinEdit, true, [this, self](qint32 value) {
        if (TSerialModbusTCP* settings = Settings())
            settings->ChangeConnectionTimeout(self, value);
    });
    CommitOn(MaximumTries.SpinEdit, true, [this, self](qint32 value) {
        if (TSerialModbusTCP* settings = Settings())
            settings->ChangeMaximumTries(self, value);
    });
    // This box and Response Wait commit on focus changes, unlike the three above. The same two
    // settings in TFrame_ViewSerialModbusTCPKavro commit on editingFinished, so the two frames
    // answer Enter differently.
    CommitOn(RequestPause.SpinEdit, false, [this, self](qint32 value) {
        if (TSerialModbusTCP* settings = Settings())
            settings->ChangeRequestPause(self, value);
    });
    CommitOn(ResponseWait.SpinEdit, false, [this, self](qint32 value) {
        if (TSerialModbusTCP* settings = Settings())
            settings->ChangeResponseWait(self, value);
    });
}

// Gives null when no object is bound or when it is of another type; the callers test for that.
TSerialModbusTCP* TFrame_ViewSerialModbusTCP::Settings() const
{
    return dynamic_cast<TSerialModbusTCP*>(BoundObject);
}

// Fills the boxes from the bound settings, and leaves them as they are when there are none. Runs
// on creation of the page and again from Notify.
void TFrame_ViewSerialModbusTCP::LoadView()
{
    TSerialModbusTCP* settings = Settings();
    if (!settings)
        return;
    // The limits must be set before the values. A new QSpinBox ranges from 0 to 99 and setValue
    // clamps to the range, so a value of 1000 loaded first would end up as 99.
    SetLimits(RequestPause.SpinEdit, settings->GetRequestPauseLimits());
    SetLimits(ResponseWait.SpinEdit, settings->GetResponseWaitLimits());
    SetLimits(MaximumTries.SpinEdit, settings->GetMaximumTriesLimits());
    SetLimits(ConnectionsMax.SpinEdit, settings->GetConnectionsMaxLimits());
    SetLimits(ConnectionTimeout.SpinEdit, settings->GetConnectionTimeoutLimits());
    SetLimits(PortNumber.SpinEdit, settings->GetPortNumberLimits());
    // Updating is on while the values go in, so a commit set off meanwhile is skipped.
    RunUpdating([this, settings] {
        ConnectionTimeout.SpinEdit->setValue(settings->GetConnectionTimeout());
        ConnectionsMax.SpinEdit->setValue(settings->GetConnectionsMax());
        MaximumTries.SpinEdit->setValue(settings->GetMaximumTries());
        ResponseWait.SpinEdit->setValue(settings->GetResponseWait());
        RequestPause.SpinEdit->setValue(settings->GetRequestPause());
    });
}

// Reloads the whole frame on a change or refresh of its own settings object; messages from other
// senders or with other codes are ignored.
void TFrame_ViewSerialModbusTCP::Notify(TObjectMessage message)
{
    if (message.Sender == BoundObject && (message.Code == omValueChanged || message.Code == omRefresh))
        LoadView();
}

TFrame_ViewSerialModbusTCPKavro::TFrame_ViewSerialModbusTCPKavro(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewSerialModbusTCPKavro(parent, object, TObjectArray())
{}

TFrame_ViewSerialModbusTCPKavro::TFrame_ViewSerialModbusTCPKavro(QWidget* parent, TObjectBasic* object,
                                                                 const TObjectArray&)
    : TFrame_ViewSerialModbusTCPBase(parent, object, QStringLiteral("Frame_ViewSerialModbusTCPKavro"))
{
    // The object is converted once here and kept, where TFrame_ViewSerialModbusTCP casts at each
    // use. The commits and LoadView test the pointer before they use it.
    SerialModbusProprietary = TSerialModbusProprietary::AsSerialModbusProprietary(object);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GroupBox_Expansion = new QGroupBox(QStringLiteral("Expansion IO - Modbus Configuration"), this);
    GroupBox_Expansion->setObjectName(QStringLiteral("GroupBox_Expansion"));
    auto* grid = new QGridLayout(GroupBox_Expansion);
    grid->setColumnStretch(3, 1);
    ModulesToPoll = AddRow(grid, QStringLiteral("Max N.O. Expansion Modules to Poll"), QString(), "ConnectionsPollMax");
    CheckBox_Advanced = new QCheckBox(QStringLiteral("Advanced"), GroupBox_Expansion);
    CheckBox_Advanced->setObjectName(QStringLiteral("CheckBox_Advanced"));
    // The check box spans the three columns in row 2, between the modules line in row 1 and the
    // lines it shows or hides, which take rows 3 to 6.
    grid->addWidget(CheckBox_Advanced, grid->rowCount(), 0, 1, 3);
    ConnectionsMax = AddRow(grid, QStringLiteral("Maximum Number of connections"), QString(), "ConnectionsMax");
    RequestPause = AddRow(grid, QStringLiteral("Request Pause"), QStringLiteral("ms"), "RequestPause");
    ResponseWait = AddRow(grid, QStringLiteral("Response Wait"), QStringLiteral("ms"), "ResponseWait");
    MaximumTries = AddRow(grid, QStringLiteral("Maximum Tries"), QString(), "MaximumTries");
    layout->addWidget(GroupBox_Expansion);

    auto* self = static_cast<IObjectObserver*>(this);
    // Shares one commit form among the settings whose Change methods belong to the TSerialModbus
    // base. The inner function copies the method pointer, because it runs long after this helper's
    // parameters are gone.
    const auto commit = [this, self](QSpinBox* edit, void (TSerialModbus::*change)(IObjectInterface*, qint32)) {
        CommitOn(edit, true, [this, self, change](qint32 value) {
            if (SerialModbusProprietary)
                (SerialModbusProprietary->*change)(self, value);
        });
    };
    commit(ConnectionsMax.SpinEdit, &TSerialModbus::ChangeConnectionsMax);
    commit(RequestPause.SpinEdit, &TSerialModbus::ChangeRequestPause);
    commit(ResponseWait.SpinEdit, &TSerialModbus::ChangeResponseWait);
    commit(MaximumTries.SpinEdit, &TSerialModbus::ChangeMaximumTries);
    CommitOn(ModulesToPoll.SpinEdit, true, [this, self](qint32 value) {
        if (SerialModbusProprietary)
            SerialModbusProprietary->ChangeConnectionsPollMax(self, value);
    });
    // The clicked signal answers the user and not setChecked, so code that sets the box must call
    // ApplyAdvanced itself.
    connect(CheckBox_Advanced, &QCheckBox::clicked, this, [this] { ApplyAdvanced(); });
    // The check box starts unchecked, so this hides the advanced lines from the outset.
    ApplyAdvanced();
}

// Loads limits before values for the same reason as in TFrame_ViewSerialModbusTCP. The advanced
// lines are filled even while hidden, so they are current as soon as they are shown.
void TFrame_ViewSerialModbusTCPKavro::LoadView()
{
    TSerialModbusProprietary* settings = SerialModbusProprietary;
    if (settings) {
        SetLimits(RequestPause.SpinEdit, settings->GetRequestPauseLimits());
        SetLimits(ResponseWait.SpinEdit, settings->GetResponseWaitLimits());
        SetLimits(MaximumTries.SpinEdit, settings->GetMaximumTriesLimits());
        SetLimits(ConnectionsMax.SpinEdit, settings->GetConnectionsMaxLimits());
        SetLimits(ModulesToPoll.SpinEdit, settings->GetConnectionsPollMaxLimits());
        RunUpdating([this, settings] {
            ConnectionsMax.SpinEdit->setValue(settings->GetConnectionsMax());
            MaximumTries.SpinEdit->setValue(settings->GetMaximumTries());
            ResponseWait.SpinEdit->setValue(settings->GetResponseWait());
            RequestPause.SpinEdit->setValue(settings->GetRequestPause());
            ModulesToPoll.SpinEdit->setValue(settings->GetConnectionsPollMax());
        });
    }
    ApplyAdvanced();
}

void TFrame_ViewSerialModbusTCPKavro::Notify(TObjectMessage message)
{
    if (message.Sender == BoundObject && (message.Code == omValueChanged || message.Code == omRefresh))
        LoadView();
}

// Shows or hides the four advanced lines as the check box stands; the modules line stays on view
// either way. The group box is then resized to fit the lines that are left.
void TFrame_ViewSerialModbusTCPKavro::ApplyAdvanced()
{
    const bool advanced = CheckBox_Advanced->isChecked();
    for (const TSerialSettingRow* row : {&ConnectionsMax, &RequestPause, &ResponseWait, &MaximumTries})
        row->SetVisible(advanced);
    GroupBox_Expansion->adjustSize();
}

// ---- TFrame_ViewSerial ---------------------------------------------------------------------------------

TFrame_ViewSerial::TFrame_ViewSerial(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewSerial(parent, object, TObjectArray())
{}

// Builds the page in a fixed order: the lists get their items and first choices, the settings
// frames are made, and the lists' signals are connected last. The mapping table is left to
// LoadView, because MappingFilter is answered by the derived pages and a virtual call from this
// constructor would not reach them.
TFrame_ViewSerial::TFrame_ViewSerial(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
    : TFrame_View(parent, object, objects, QStringLiteral("Frame_ViewSerial"))
{
    // Each list writes its choice into the port at once: a wheel turn over a
    // focused list would change the port's settings unnoticed.
    ComboWheelGuard = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page keeps its minimum size inside a scroll box, so that a pane
    // smaller than it scrolls instead of cutting it off.
    ScrollBox_Page = new QScrollArea(this);
    ScrollBox_Page->setObjectName(QStringLiteral("ScrollBox_Page"));
    ScrollBox_Page->setFrameShape(QFrame::NoFrame);
    ScrollBox_Page->setWidgetResizable(true);
    layout->addWidget(ScrollBox_Page);
    PageControl = new QTabWidget(ScrollBox_Page);
    PageControl->setMinimumSize(446, 360);
    ScrollBox_Page->setWidget(PageControl);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // The sheets are made without a parent; addTab hands them to the tab control, which then owns
    // them.
    TabSheet_Serial = new QWidget;
    TabSheet_Serial->setObjectName(QStringLiteral("TabSheet_Serial"));
    TabSheet_Mappings = new QWidget;
    TabSheet_Mappings->setObjectName(QStringLiteral("TabSheet_Mappings"));
    PageControl->addTab(TabSheet_Serial, QStringLiteral("Serial"));
    PageControl->addTab(TabSheet_Mappings, QStringLiteral("Mappings"));
    // With the second sheet and the tab bar hidden, the page looks like a single panel. The
    // mapping table does not go into that sheet but into Panel_Protocol.
    PageControl->setTabVisible(1, false);
    PageControl->tabBar()->hide();
    PageControl->setCurrentIndex(0);

    auto* serial = new QVBoxLayout(TabSheet_Serial);
    Panel_Top = new QWidget(TabSheet_Serial);
    Panel_Top->setObjectName(QStringLiteral("Panel_Top"));
    auto* top = new QFormLayout(Panel_Top);
    top->setContentsMargins(0, 0, 0, 0);
    top->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    const auto list = [this, top](const QString& caption, const QStringList& items, const char* name) {
        auto* combo = new QComboBox(Panel_Top);
        combo->setObjectName(QString::fromLatin1(name));
        combo->addItems(items);
        top->addRow(caption, combo);
        return combo;
    };
    // The model's values are the indexes of these lists.
    ComboBox_OperatingMode =
        list(QStringLiteral("Operating Mode"),
             {QStringLiteral("None"), QStringLiteral("Modbus TCP/RTU"), QStringLiteral("Expansion I/O")},
             "ComboBox_OperatingMode");
    ComboBox_BaudRate = list(QStringLiteral("Baud Rate"), SerialDataRates(), "ComboBox_BaudRate");
    ComboBox_DataFormat = list(QStringLiteral("Data Format"), SerialDataFormats(), "ComboBox_DataFormat");
    ComboBox_FlowControl = list(QStringLiteral("Flow Control"), SerialFlowControls(), "ComboBox_FlowControl");
    // These first choices stand until LoadView puts the port's values in. They are set before the
    // signals are connected below, so they write nothing to the port.
    ComboBox_OperatingMode->setCurrentIndex(0);
    ComboBox_BaudRate->setCurrentIndex(6);
    ComboBox_DataFormat->setCurrentIndex(0);
    ComboBox_FlowControl->setCurrentIndex(0);
    serial->addWidget(Panel_Top);

    Panel_Protocol = new QWidget(TabSheet_Serial);
    Panel_Protocol->setObjectName(QStringLiteral("Panel_Protocol"));
    auto* protocol = new QVBoxLayout(Panel_Protocol);
    protocol->setContentsMargins(0, 0, 0, 0);
    // Without a port both frames stay null, which is why the later methods test them before use.
    // The frames load their own values here, and ApplyModeRule later picks the one to show.
    if (TSerial* port = Port()) {
        Frame_ModbusTCP = new TFrame_ViewSerialModbusTCP(Panel_Protocol, port->GetModbusSettings());
        Frame_ModbusTCP->LoadView();
        protocol->addWidget(Frame_ModbusTCP);
        Frame_Expansion = new TFrame_ViewSerialModbusTCPKavro(Panel_Protocol, port->GetExpansionSettings());
        Frame_Expansion->LoadView();
        protocol->addWidget(Frame_Expansion);
    }
    // Takes the spare height while no mapping table is on view, which keeps the settings at the
    // top. The table is inserted with a stretch of 1 and so takes that height when shown.
    protocol->addStretch(0);
    serial->addWidget(Panel_Protocol, 1);

    auto* self = static_cast<IObjectObserver*>(this);
    // Connects a list to the port method that stores its index. The list and the method are copied
    // into the handler, which outlives this call.
    const auto change = [this, self](QComboBox* combo, void (TSerial::*apply)(IObjectInterface*, qint32)) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, self, combo, apply](int index) {
            // currentIndexChanged also fires when code sets the index, so without the Updating
            // test a load would write the port's values straight back as edits.
            if (Updating || !Port())
                return;
            // The mode list changes what the page shows, and ApplyModeRule reads the list rather
            // than the port, so the page can follow before the new mode is stored.
            if (combo == ComboBox_OperatingMode)
                ApplyModeRule();
            // A setting the project cannot store is told here, not thrown
            // through the list's own code; the choice is one command, and a
            // write that fails reads the project again once the list's
            // signal is done.
            RunHandled([this, self, apply, index] {
                RunProjectEdit([this, self, apply, index] {
                    (Port()->*apply)(self, index);
                    return true;
                });
            });
        });
    };
    change(ComboBox_OperatingMode, &TSerial::ChangeOperatingMode);
    change(ComboBox_BaudRate, &TSerial::ChangeBaudRate);
    change(ComboBox_DataFormat, &TSerial::ChangeDataFormat);
    change(ComboBox_FlowControl, &TSerial::ChangeFlowControl);
}

// Frees the inner frames while this object is still whole, instead of leaving them to the QWidget
// base, which deletes its children after this class's members are gone. An exception must not
// leave a destructor, as that would end the program, so it is swallowed; a frame not yet freed
// then goes with its parent widget.
TFrame_ViewSerial::~TFrame_ViewSerial()
{
    // The settings frames go first; they leave their objects' observer lists.
    try {
        SafeFreeAndNil(Frame_Mappings);
        SafeFreeAndNil(Frame_ModbusTCP);
        SafeFreeAndNil(Frame_Expansion);
    } catch (...) {
    }
}

TSerial* TFrame_ViewSerial::Port() const
{
    return dynamic_cast<TSerial*>(BoundObject);
}

// Finds the project by way of the port's unit. The base class answers when there is no port, or
// when its unit is missing or not a TUnitBase; a unit that returns a null project is taken at its
// word.
TProject* TFrame_ViewSerial::EditedProject() const
{
    const TSerial* port = Port();
    const auto* unit = port ? dynamic_cast<const TUnitBase*>(port->GetUnit()) : nullptr;
    return unit ? unit->GetProject() : TFrame_View::EditedProject();
}

void TFrame_ViewSerial::PrepareShow()
{
    // The page fills its parent (the navigator keeps it so when the pane is
    // resized); a parent's layout is not given one more widget twice.
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    if (!parent->layout())
        setGeometry(parent->rect());
    else if (parent->layout()->indexOf(this) < 0)
        parent->layout()->addWidget(this);
}

// The inner frames attach themselves to their own settings. The page observes the same two objects
// in addition, so that Notify can apply the mode rule again when they change.
void TFrame_ViewSerial::AttachToModel()
{
    TFrame_View::AttachToModel();
    if (Frame_ModbusTCP)
        Frame_ModbusTCP->AttachToModel();
    if (Frame_Expansion)
        Frame_Expansion->AttachToModel();
    if (TSerial* port = Port()) {
        Observation().Attach(port->GetModbusSettings());
        Observation().Attach(port->GetExpansionSettings());
    }
}

// Loads the port's lists and, on the first call that finds mappings, makes their table. The inner
// settings frames are not reloaded here; they follow their own objects.
void TFrame_ViewSerial::LoadView()
{
    TSerial* port = Port();
    if (!port)
        return;
    // The table is made once and kept by later loads. A port without Modbus TCP or without
    // mappings does without it, and a later load tries again.
    if (!Frame_Mappings && port->GetModbusTCP() && port->GetModbusTCP()->GetMappings()) {
        Frame_Mappings = TFrame_ViewModbusTCPMappings::CreateForList(
            Panel_Protocol, port->GetModbusTCP()->GetMappings(), MappingFilter());
        Frame_Mappings->setMinimumHeight(160);
        // Index 1 puts the table between the two frames the constructor added: Modbus settings at
        // 0, table at 1, expansion settings at 2, stretch at 3.
        static_cast<QVBoxLayout*>(Panel_Protocol->layout())->insertWidget(1, Frame_Mappings, 1);
    }
    RunUpdating([this, port] {
        ComboBox_OperatingMode->setCurrentIndex(port->GetOperatingMode());
        ComboBox_BaudRate->setCurrentIndex(port->GetBaudRate());
        ComboBox_DataFormat->setCurrentIndex(port->GetDataFormat());
        ComboBox_FlowControl->setCurrentIndex(port->GetFlowControl());
    });
    // Needed after the lists are set, because their handler returns early while Updating is on and
    // so does not apply the rule itself.
    ApplyModeRule();
}

// Puts a stored value back into its list without starting an edit. The value is the list index;
// one outside the list leaves no choice selected.
void TFrame_ViewSerial::ReloadList(QComboBox* combo, qint32 value)
{
    RunUpdating([combo, value] { combo->setCurrentIndex(value); });
}

// Sorts messages by sender. One from the port reloads the list its code names, or the whole page
// on omValueChanged; one from a settings object matters here when its frame belongs to the current
// mode.
void TFrame_ViewSerial::Notify(TObjectMessage message)
{
    TSerial* port = Port();
    if (!port)
        return;
    if (message.Sender == port) {
        switch (message.Code) {
        case omValueChanged:
            LoadView();
            break;
        case omSerialDataRateChanged:
            ReloadList(ComboBox_BaudRate, port->GetBaudRate());
            break;
        case omSerialModeChanged:
            ReloadList(ComboBox_OperatingMode, port->GetOperatingMode());
            // ReloadList keeps the list's handler quiet, so the frames would still be those of the
            // former mode without this call.
            ApplyModeRule();
            break;
        case omSerialFormatChanged:
            ReloadList(ComboBox_DataFormat, port->GetDataFormat());
            break;
        case omSerialFlowControlChanged:
            ReloadList(ComboBox_FlowControl, port->GetFlowControl());
            break;
        default:
            break;
        }
        return;
    }
    // Mode 1 goes with the Modbus settings and mode 2 with the expansion settings. A message from
    // the settings of the other mode changes nothing on view and is passed over.
    const int mode = ComboBox_OperatingMode->currentIndex();
    if ((message.Sender == port->GetModbusSettings() && mode == 1) ||
        (message.Sender == port->GetExpansionSettings() && mode == 2))
        ApplyModeRule();
}

// The observer it came from is not needed, since Notify tells the objects apart by message.Sender.
void TFrame_ViewSerial::NotifyFrom(IObjectObserver*, TObjectMessage message)
{
    Notify(message);
}

// Matches the page to the mode list. Mode 0 hides the protocol panel and disables the other three
// lists; mode 1 shows the Modbus settings and the mapping table; mode 2 shows the expansion
// settings alone. An index of -1, no choice, acts like 0. The list must hold the right mode before
// this is called, and repeated calls do no harm.
void TFrame_ViewSerial::ApplyModeRule()
{
    const int mode = ComboBox_OperatingMode->currentIndex();
    Panel_Protocol->setVisible(mode > 0);
    for (QComboBox* combo : {ComboBox_BaudRate, ComboBox_DataFormat, ComboBox_FlowControl})
        combo->setEnabled(mode > 0);
    if (Frame_ModbusTCP)
        Frame_ModbusTCP->setVisible(mode == 1);
    if (Frame_Expansion)
        Frame_Expansion->setVisible(mode == 2);
    if (Frame_Mappings)
        Frame_Mappings->setVisible(mode == 1);
}

// LoadView passes this to the mapping table once, when it makes it, so the answer has to be fixed
// for the page.
int TFrame_ViewRS232::MappingFilter() const
{
    return mfRS232;
}

// The RS485 counterpart: the same page code, with its table made for the other filter.
int TFrame_ViewRS485::MappingFilter() const
{
    return mfRS485;
}
