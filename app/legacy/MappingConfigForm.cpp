/*
 * Runs the dialog that edits one mapping, or a set of them, from an input of a source unit to an
 * output or register of a destination unit, and writes the choices back. Prepare takes the mapping
 * and loads the controls through FormShow; clicks on the destination units then set
 * FDestinationUnit and FDestinationMode, which decide how the output list and box are read. Apply
 * goes from OK_BitBtnClick to ApplyMapping, which checks the controls, takes a snapshot, has
 * ApplyControls write the mapping and then carries on with the other selected rows or the count.
 * FLoading and FRunning hold the selection handlers back while the dialog is being filled and
 * while a run moves the selections.
 */
#include "app/legacy/MappingConfigForm.h"

#include "app/dialogs/DialogControls.h"
#include "app/legacy/CommsMappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/RegisterSelection.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/io/AnalogueInput.h"
#include "legacy/io/DigitalIO.h"
#include "legacy/io/IOCommon.h"
#include "legacy/io/InputOutput.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/io/PulsedIO.h"
#include "legacy/io/PulsedRate.h"
#include "legacy/io/Setpoint.h"
#include "legacy/mappings/Maps.h"
#include "legacy/mappings/RouteHelpers.h"
#include "legacy/mappings/UnitRetype.h"
#include "project/units/ConfiguredUnit.h"
#include "project/units/UnitInterfaces.h"
#include "project/units/UnitObject.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Caption of the row that opens the register picker. The row carries no object, so code that reads
// row data must expect null there.
const QString SelectRegisterCaption = QStringLiteral("Select I/O Register");
// Doubles as a marker: OrigIO_ListViewClick compares the text of OrigIO_Label with it to tell a
// register source from an input source, so the label has to be set from this constant.
const QString RegisterLabel = QStringLiteral("I/O Register");
// Row taken for a destination that is no listed unit: ShowDestinationIO selects it for an address
// it finds no row for, and a lost selection falls back to it.
constexpr int UnknownUnitRow = 0;

// A unit counts as a gateway when TMaps240c::Of gives maps for it. Null gives false, so callers
// can pass a unit that is not set.
bool IsGateway(const TUnit* unit)
{
    return unit && TMaps240c::Of(unit);
}

// Wider than IsGateway: it also takes units that report IsType240C but have no maps of their own.
// Those are addressed by register (dmRegisters), gateways by image location (dmGatewayImage).
bool Is240CType(const TUnit* unit)
{
    return unit && (unit->IsType240C() || IsGateway(unit));
}

// The I/O type of a source or destination code, among the given ones.
TIOType IOTypeOfCode(TMappingIOType code)
{
    // The search converts each type forward and compares, so no second table has to be kept in
    // step with IOTypeToMappingIOType. Should two types convert to the same code, the one listed
    // first wins.
    static const TIOType types[] = {TIOType::DIN,         TIOType::DINOFF,   TIOType::DININV,      TIOType::DOT,
                                    TIOType::AIN,         TIOType::AOT,      TIOType::PINCOUNT,    TIOType::PINRATE,
                                    TIOType::POT,         TIOType::LOWVOLTS, TIOType::LOWVOLTSOFF, TIOType::MAINS,
                                    TIOType::MAINSOFF,    TIOType::BATTVS,   TIOType::SOLAR,       TIOType::SETPOINT,
                                    TIOType::SETPOINTOFF, TIOType::DIOINPUT, TIOType::DIOOUTPUT};
    for (TIOType type : types)
        if (IOTypeToMappingIOType(type) == code)
            return type;
    // The HI code of a pulsed count names the same count object as PINCOUNT, so it gives that
    // type. A code that nothing in the list converts to gives NONE.
    return code == TMappingIOType::PINCOUNTHI ? TIOType::PINCOUNT : TIOType::NONE;
}

// The input of the source list that a stored source code and number name.
TObjectBasic* FindSourceObject(const TInputOutputs& io, TMappingIOType code, int number)
{
    const TIOType type = IOTypeOfCode(code);
    switch (code) {
    case TMappingIOType::AIN:
    case TMappingIOType::BATTVS:
    case TMappingIOType::SOLAR:
        return io.FindAnalogueInput(type, number);
    case TMappingIOType::DIOINPUT:
        return io.FindDioInput(type, number);
    // Both count codes lead to one object, so the lookup uses PINCOUNT for either. SelectSourceIO
    // tells the two rows apart afterwards by their position.
    case TMappingIOType::PINCOUNT:
    case TMappingIOType::PINCOUNTHI:
        return io.FindPulsedInputCount(TIOType::PINCOUNT, number);
    case TMappingIOType::PINRATE:
        return io.FindPulsedInputRate(type, number);
    case TMappingIOType::SETPOINT:
    case TMappingIOType::SETPOINTOFF:
        return io.FindSetpoint(type, number);
    // No source, or a bare register, has no I/O object behind it.
    case TMappingIOType::NONE:
    case TMappingIOType::Register:
        return nullptr;
    // Codes not named above are looked up as digital inputs under the type found for them, which
    // is NONE for a code outside the table.
    default:
        return io.FindDigitalInput(type, number);
    }
}

// Counterpart of FindSourceObject for the four output kinds. Other codes, Register among them,
// give null, which is why ShowDestinationIO shows a register destination by its number instead.
TObjectBasic* FindOutputObject(const TInputOutputs& io, TMappingIOType code, int number)
{
    switch (code) {
    case TMappingIOType::DOT:
        return io.FindDigitalOutput(TIOType::DOT, number);
    case TMappingIOType::AOT:
        return io.FindAnalogueOutput(TIOType::AOT, number);
    case TMappingIOType::POT:
        return io.FindPulsedOutput(TIOType::POT, number);
    case TMappingIOType::DIOOUTPUT:
        return io.FindDioOutput(TIOType::DIOOUTPUT, number);
    default:
        return nullptr;
    }
}

} // namespace

// Builds the controls and their connections once and loads no mapping. What belongs to one showing
// is set by Prepare, so the same form can be shown again for another mapping.
TMappingConfig_Form::TMappingConfig_Form(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("MappingConfig_Form"));
    setWindowTitle(QStringLiteral("Mapping Configuration"));
    auto* column = new QVBoxLayout(this);
    SrcUnitName_Label = AddSourceUnitRow(this, column, 400);

    auto* lists = new QGridLayout;
    OrigIO_ListView = NewNamedControl<TLegacyRowsList>("OrigIO_ListView", this);
    // A click selects the row alone; Ctrl and Shift extend the selection.
    OrigIO_ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    OrigIO_ListView->setToolTip(QStringLiteral("Hi byte of register"));
    OrigIO_Label = NewNamedControl<QLabel>("OrigIO_Label", this, QStringLiteral("Input"));
    OrigIO_Edit = NewNamedControl<QLineEdit>("OrigIO_Edit", this);
    OrigImage_SpeedButton = NewNamedControl<QToolButton>("OrigImage_SpeedButton", this);
    OrigImage_SpeedButton->setText(QStringLiteral("..."));
    OrigImage_SpeedButton->hide();
    DestUnit_ListView = NewNamedControl<TUnitRowsList>("DestUnit_ListView", this);
    DestUnit_Edit = NewNamedControl<QLineEdit>("DestUnit_Edit", this);
    DestIO_ListView = NewNamedControl<TLegacyRowsList>("DestIO_ListView", this);
    DestIO_ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DestIO_Label = NewNamedControl<QLabel>("DestIO_Label", this, QStringLiteral("Output"));
    DestIO_Edit = NewNamedControl<QLineEdit>("DestIO_Edit", this);
    DestImage_SpeedButton = NewNamedControl<QToolButton>("DestImage_SpeedButton", this);
    DestImage_SpeedButton->setText(QStringLiteral("..."));
    DestImage_SpeedButton->hide();
    lists->addWidget(new QLabel(QStringLiteral("Source I/O"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Destination Unit"), this), 0, 1);
    lists->addWidget(new QLabel(QStringLiteral("Destination I/O"), this), 0, 2);
    lists->addWidget(OrigIO_ListView, 1, 0);
    lists->addWidget(DestUnit_ListView, 1, 1);
    lists->addWidget(DestIO_ListView, 1, 2);
    auto* origRow = new QHBoxLayout;
    origRow->addWidget(OrigIO_Label);
    origRow->addWidget(OrigIO_Edit, 1);
    origRow->addWidget(OrigImage_SpeedButton);
    lists->addLayout(origRow, 2, 0);
    lists->addWidget(DestUnit_Edit, 2, 1);
    auto* destRow = new QHBoxLayout;
    destRow->addWidget(DestIO_Label);
    destRow->addWidget(DestIO_Edit, 1);
    destRow->addWidget(DestImage_SpeedButton);
    lists->addLayout(destRow, 2, 2);
    column->addLayout(lists);

    auto* lower = new QHBoxLayout;
    // NewRepeaterGroup fills both the boxes and their labels. Just the fifth label is kept,
    // because ShowComboBox5 has to hide it together with its box.
    std::array<QLabel*, 5> repeaterLabels{};
    auto* repeaters = NewRepeaterGroup(this, SandF_ComboBox, repeaterLabels);
    Label_SandF5 = repeaterLabels[4];
    // An editable box also reports its text when it loses the focus, which
    // it may do long after the dialog closed (another window activated, the
    // units it knew gone with their project): only a choice made in the
    // shown dialog counts.
    for (TRepeaterComboBox* box : SandF_ComboBox)
        connect(box, &QComboBox::activated, this, [this] {
            if (isVisible())
                SandFn_ComboBoxSelect();
        });
    lower->addWidget(repeaters);
    auto* options = new QVBoxLayout;
    Invert_CheckBox = NewNamedControl<QCheckBox>("Invert_CheckBox", this, QStringLiteral("Invert Input"));
    NumMappings_Label = NewNamedControl<QLabel>("NumMappings_Label", this, QStringLiteral("Number Of Mappings"));
    NumMappings_SpinEdit = NewNamedControl<QSpinBox>("NumMappings_SpinEdit", this);
    // The count includes the edited mapping itself, hence the lower bound of 1. Qt clamps values
    // set by code to this range too.
    NumMappings_SpinEdit->setRange(1, 500);
    NumMappings_SpinEdit->setToolTip(QStringLiteral("Map up to 50 I/O Reg's at a time"));
    CheckBox_AcknowledgeMessage =
        NewNamedControl<QCheckBox>("CheckBox_AcknowledgeMessage", this, QStringLiteral("Acknowledge Message"));
    CheckBox_AcknowledgeMessage->hide();
    options->addWidget(Invert_CheckBox);
    options->addWidget(NumMappings_Label);
    options->addWidget(NumMappings_SpinEdit);
    options->addWidget(CheckBox_AcknowledgeMessage);
    options->addStretch(1);
    lower->addLayout(options);
    column->addLayout(lower);

    // Nothing here puts text into this hidden box. While it is empty ApplyControls keeps the
    // mapping's own name; a text in it would become the name of each mapping that is applied.
    MappingName_Edit = NewNamedControl<QLineEdit>("MappingName_Edit", this);
    MappingName_Edit->hide();
    AutoName_CheckBox = NewNamedControl<QCheckBox>("AutoName_CheckBox", this, QStringLiteral("Auto Name"));
    AutoName_CheckBox->hide();

    OK_BitBtn = NewOKButton(this, QStringLiteral("Apply"));
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);
    DisplayTimer = new QTimer(this);
    DisplayTimer->setObjectName(QStringLiteral("DisplayTimer"));
    DisplayTimer->setInterval(DisplayInterval);
    DisplayTimer->setSingleShot(true);

    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { OK_BitBtnClick(); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { Cancel_BitBtnClick(); });
    connect(DisplayTimer, &QTimer::timeout, this, [this] { DisplayTimerTimer(); });
    // The signal clicked comes from the user alone, while toggled would also come from setChecked.
    // So loading a stored tick in SelectSourceIO does not raise the pulsed count message.
    connect(Invert_CheckBox, &QCheckBox::clicked, this, [this] { Invert_CheckBoxClick(); });
    // Qt sends this signal for selections made by code as well. The two flags keep the handler
    // from running while FormShow fills the lists and while a run walks through the rows.
    connect(DestUnit_ListView, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FLoading && !FRunning)
            DestUnit_ListViewClick();
    });
    connect(OrigIO_ListView, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FLoading && !FRunning)
            OrigIO_ListViewClick();
    });
    connect(DestIO_ListView, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FLoading && !FRunning)
            DestIO_ListViewClick();
    });
    // The signal textEdited comes for typing but not for setText. FDestinationTyped and
    // FOriginTyped therefore mean that the user typed a register, not that the dialog or a picker
    // put one in.
    connect(DestIO_Edit, &QLineEdit::textEdited, this, [this] { DestIO_EditChange(); });
    connect(OrigIO_Edit, &QLineEdit::textEdited, this, [this] { OrigIO_EditChange(); });
    connect(OrigImage_SpeedButton, &QToolButton::clicked, this, [this] { OrigImage_SpeedButtonClick(); });
    connect(DestImage_SpeedButton, &QToolButton::clicked, this, [this] { DestImage_SpeedButtonClick(); });
    DestIO_Edit->installEventFilter(this);
    OrigIO_Edit->installEventFilter(this);
}

// Turns key presses and loss of focus in the two I/O boxes into calls of the edit handlers. The
// filter sees a key before the box does, so FDestinationKeyPressed is already set when
// DestIO_EditChange runs. Each event still goes on to the base class, so the boxes work as usual.
bool TMappingConfig_Form::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DestIO_Edit && event->type() == QEvent::KeyPress)
        DestIO_EditKeyDown();
    // Leaving the box for another control of the dialog; not another
    // window taking the focus (a picker or a message).
    const auto leaving = [event] {
        // The cast holds for focus events alone, so the event type has to be tested before this is
        // called, as the condition below does by its order.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    };
    // The check itself can open a message or a picker and so move the focus. FChecking stops that
    // from starting a second check inside the first.
    if (event->type() == QEvent::FocusOut && !FChecking && leaving()) {
        if (watched == DestIO_Edit)
            DestIO_EditExit();
        else if (watched == OrigIO_Edit)
            OrigIO_EditExit();
    }
    return TForm_Base::eventFilter(watched, event);
}

TMappingConfig_Form::~TMappingConfig_Form() = default;

// Gives the rows that Apply updates: the main window's list when the host offers one, otherwise
// the dialog's own rows, filled on first need from the list that owns the mapping. Prepare and
// FindSetAgain clear the flag, after which the next call fills them afresh.
ILegacyListView& TMappingConfig_Form::MappingList()
{
    const auto& host = LegacyHost().MainMappingListView;
    if (ILegacyListView* view = host ? host() : nullptr)
        return *view;
    if (!FOwnRowsFilled && FMapping && FMapping->GetOwner()) {
        FOwnRowsFilled = true;
        FMapping->GetOwner()->FillListView(FOwnRows);
    }
    return FOwnRows;
}

bool TMappingConfig_Form::SourceIsGateway() const
{
    return IsGateway(FSourceUnit);
}

bool TMappingConfig_Form::SourceIs240CType() const
{
    return Is240CType(FSourceUnit);
}

// Has to run before each showing, as it takes the mapping and loads the controls. The mappings
// stay owned by their unit's list; the form holds plain pointers, which DeleteMapping and
// FindSetAgain keep up to date.
void TMappingConfig_Form::Prepare(TMapping* mapping, bool multiEdit, const QList<TMapping*>& set)
{
    // The rows of the dialog's own list are made again from the list the
    // mapping is in: the mapping of the last showing may be gone by now, and
    // its list with it.
    FOwnRows.Clear();
    FOwnRowsFilled = false;
    FMapping = mapping;
    // A set of one is edited like a single mapping, whatever the caller asked for.
    FMultiEdit = multiEdit && set.size() > 1;
    // The loops over the set start at index 1, so the caller is expected to put the edited mapping
    // at index 0.
    FSet = set;
    // A mapping with a destination stood before the dialog: a failed Apply
    // leaves it as it was. A new one (none yet) goes, as it came.
    FKeptIDs.clear();
    // The edited mapping goes in front because the set may be empty. An ID that gets listed twice
    // does no harm, since FKeptIDs is only searched. IDs are kept rather than pointers because the
    // lists can be made anew during a run.
    for (const TMapping* shown : QList<TMapping*>{mapping} + set) {
        const QString destination = shown ? shown->GetDestinationUnitRef() : QString();
        if (shown && !IsNoneRef(destination) && destination.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0)
            FKeptIDs.append(shown->GetID());
    }
    FormShow();
}

// Hiding the fifth box shortens the path to four: ReadEnabledPath skips a hidden box and
// ApplyControls reads the fifth as "-1" then, even if it still holds a choice.
void TMappingConfig_Form::ShowComboBox5(bool show)
{
    SandF_ComboBox[4]->setVisible(show);
    Label_SandF5->setVisible(show);
}

// Clears what an earlier showing left and loads the controls from FMapping. The order counts: the
// inputs are listed before SelectSourceIO looks for one, the units before ShowDestinationIO picks
// one and so fills the outputs, and the other rows of a set are added last, on top of the single
// selections made by those two.
void TMappingConfig_Form::FormShow()
{
    FLoading = FInShow = true;
    CheckBox_AcknowledgeMessage->setChecked(true);
    FRunning = FDestinationTyped = FOriginTyped = FCloseCancelled = false;
    FDestinationKeyPressed = FRetryThisOne = FAbortRun = FListsReloaded = false;
    FFurther.clear();
    // -1 and null stand for no address allocated in this showing. Cancel takes back just what
    // these two fields name.
    FAllocatedAddress = -1;
    FAllocatedUnit = nullptr;
    SrcUnitName_Label->clear();
    OrigIO_Edit->clear();
    DestIO_Edit->clear();
    DestUnit_Edit->clear();
    DisplayTimer->stop();
    NumMappings_SpinEdit->setValue(1);
    NumMappings_SpinEdit->setEnabled(true);
    NumMappings_Label->hide();
    NumMappings_SpinEdit->hide();
    FSourceUnit = FMapping ? FMapping->GetOwnerUnit() : nullptr;
    FDestinationUnit = nullptr;
    TUnits* units = MappingDialogUnits();

    // The source side.
    OrigIO_ListView->Clear();
    if (SourceIs240CType()) {
        // A 240-C source has no inputs to list; its register is typed or picked, and this single
        // row opens the picker.
        OrigIO_ListView->AddRow(nullptr, SelectRegisterCaption, -1);
        OrigIO_Edit->setReadOnly(false);
        OrigIO_Label->setText(RegisterLabel);
        OrigImage_SpeedButton->show();
        ShowComboBox5(false);
        // A proposal for a mapping without a source yet. SelectSourceIO, called further down,
        // replaces it when the mapping already holds a register.
        if (const TMaps240c* gateway = TMaps240c::Of(FSourceUnit))
            OrigIO_Edit->setText(gateway->FirstFreeImageLocation());
    } else {
        if (const TInputOutputs* io = InputOutputsOf(FSourceUnit))
            io->FillInputsView(*OrigIO_ListView);
        OrigIO_Edit->setReadOnly(true);
        OrigIO_Label->setText(QStringLiteral("Input"));
        OrigImage_SpeedButton->hide();
        ShowComboBox5(true);
    }

    // The repeater boxes and the destination units.
    const TUnitFillFilter repeaterFilter = LegacyRepeaterFilter(FSourceUnit);
    TUnitFillFilter destinationFilter;
    // A gateway is left out of its own destination list; with any other source nothing is
    // excluded.
    destinationFilter.Exclude = SourceIsGateway() ? FSourceUnit : nullptr;
    destinationFilter.NoUnitsWithoutOutputs = true;
    destinationFilter.IOMappingUnits = true;
    DestUnit_ListView->Clear();
    for (TRepeaterComboBox* box : SandF_ComboBox) {
        box->Clear();
        box->setEnabled(true);
        if (units)
            units->FillUnitCombo(*box, repeaterFilter, true);
    }
    if (units)
        units->FillUnitListView(*DestUnit_ListView, destinationFilter, true, false);
    if (FMapping) {
        // A gateway's path has four repeaters, any other five. Positions in the mapping count from
        // 1, the boxes from 0.
        const int shown = SourceIsGateway() ? 4 : 5;
        for (int position = 1; position <= shown; ++position)
            SandF_ComboBox[std::size_t(position - 1)]->ShowReference(FMapping->GetRepeater(position));
    }

    SelectSourceIO();
    SrcUnitName_Label->setText(FSourceUnit ? FSourceUnit->GetUnitName() : QString());
    ShowDestinationIO();

    // A set edited together.
    if (FMultiEdit) {
        NumMappings_SpinEdit->setEnabled(false);
        // Starts at 1 because SelectSourceIO and ShowDestinationIO have just selected the rows of
        // the first mapping. The set must hold no null entries at this point.
        for (int i = 1; i < FSet.size(); ++i) {
            TMapping* other = FSet.at(i);
            if (!SourceIs240CType())
                if (const TInputOutputs* io = InputOutputsOf(FSourceUnit))
                    OrigIO_ListView->AddToSelection(OrigIO_ListView->RowOfData(
                        FindSourceObject(*io, other->GetSourceIOType(), other->GetSourceIONumber())));
            if (FDestinationMode == dmOutputs)
                DestIO_ListView->AddToSelection(DestIO_ListView->RowOfData(other->GetDestinationOutput()));
        }
        // Between two 240-C ends there are no rows to select, so the count stands for the set:
        // three mappings show 3. The box was disabled above, so the number cannot drift away from
        // the size of the set.
        if (SourceIs240CType() && Is240CType(FDestinationUnit)) {
            NumMappings_SpinEdit->setValue(int(FSet.size()));
            NumMappings_Label->show();
            NumMappings_SpinEdit->show();
        }
    }

    DisplayTimer->start();
    // The row that the first real click is compared with, to see whether the unit has changed.
    FPreviousDestRow = DestUnit_ListView->SelectedRow();
    FLoading = false;
    FInShow = false;

    // The Acknowledge box of a 240-G source.
    CheckBox_AcknowledgeMessage->setVisible(FSourceUnit && FSourceUnit->Is240G());
    // The form may not be on screen yet, and isVisible is false for a child of an unshown window;
    // isHidden tells what setVisible asked for. A mapping without a remote counts as acknowledged,
    // otherwise the tick is the opposite of the remote's no-acknowledge flag.
    if (!CheckBox_AcknowledgeMessage->isHidden())
        if (const TMap240c* gatewayMapping = TMap240c::AsMap240c(FMapping))
            CheckBox_AcknowledgeMessage->setChecked(!gatewayMapping->GetRemote() ||
                                                    !gatewayMapping->GetRemote()->GetNoAck());
}

// Shows the stored source in one of three ways: as a number for a 240-C source, by I/O name for a
// configured unit, and by type and number for the rest.
void TMappingConfig_Form::SelectSourceIO()
{
    // Unticked before the early return below, so that no tick of the previous mapping is left
    // over.
    Invert_CheckBox->setChecked(false);
    if (!FMapping || !FSourceUnit)
        return;
    // Where the unit does not allow inverting, the box is disabled and stays unticked even if the
    // mapping has the flag stored.
    const bool allowInvert = FSourceUnit->Capabilities().Allow_Invert_Map;
    Invert_CheckBox->setEnabled(allowInvert);
    Invert_CheckBox->setChecked(allowInvert && FMapping->GetInvert());
    if (SourceIs240CType()) {
        if (FMapping->GetSourceIOType() == TMappingIOType::Register)
            OrigIO_Edit->setText(QString::number(FMapping->GetSourceIONumber()));
        return;
    }
    TObjectBasic* object = nullptr;
    int row = -1;
    if (dynamic_cast<IConfiguredUnit*>(FSourceUnit)) {
        if (ILegacyIOList* list = FSourceUnit->GetInputOutputs())
            object = list->FindIOObjectByNameAndKind(FMapping->GetSourceIOName(), true);
        row = OrigIO_ListView->RowOfData(object);
    } else if (const TInputOutputs* io = InputOutputsOf(FSourceUnit)) {
        object = FindSourceObject(*io, FMapping->GetSourceIOType(), FMapping->GetSourceIONumber());
        row = OrigIO_ListView->RowOfData(object);
        // A pulsed count can take two rows in a row with the same object, and the HI code means
        // the second. With the object at rows 4 and 5, PINCOUNT selects 4 and PINCOUNTHI 5. The
        // tests keep the step inside the list and on the same object.
        if (FMapping->GetSourceIOType() == TMappingIOType::PINCOUNTHI && row >= 0 &&
            row + 1 < OrigIO_ListView->Count() && OrigIO_ListView->RowData(row + 1) == object)
            ++row;
    }
    OrigIO_ListView->clearSelection();
    if (row >= 0) {
        OrigIO_ListView->SelectOnly(row);
        OrigIO_Edit->setText(OrigIO_ListView->Caption(row));
    }
}

// Selects the stored destination unit first and its output second. DestUnit_ListViewClick is
// called directly because FLoading holds the signal back, and it has to come before the output is
// sought, since it fills the output list and sets FDestinationMode.
void TMappingConfig_Form::ShowDestinationIO()
{
    TUnits* units = MappingDialogUnits();
    if (!FMapping || !units)
        return;
    const QString destination = FMapping->GetDestinationUnitRef();
    int row = -1;
    QString typedUnit;
    // A '#' reference names an address. If a listed unit answers to it, that unit's row is
    // selected; otherwise the row without a unit is, with the address shown as if typed.
    if (IsHashRef(destination)) {
        TUnit* unit = units->FindByRef(destination);
        row = unit ? DestUnit_ListView->RowOfUnit(unit) : -1;
        if (row < 0) {
            row = UnknownUnitRow;
            typedUnit = HashRefToAddressText(destination);
        }
    } else if (IsIDRef(destination) && !IsNoneRef(destination)) {
        row = DestUnit_ListView->RowOfUnit(units->FindByID(destination));
    }
    DestUnit_ListView->SelectRow(row);
    DestUnit_ListViewClick();
    if (!typedUnit.isEmpty())
        DestUnit_Edit->setText(typedUnit);
    // A 240-C unit holds the link to the mapping itself, so the register is asked from the unit.
    // The answer replaces whatever the click handler has just proposed.
    if (Is240CType(FDestinationUnit)) {
        DestIO_Edit->setText(FDestinationUnit->GetIncomingMappingText(FMapping));
        return;
    }
    const QString destinationIO = FMapping->GetDestinationIOName();
    int number = 0;
    if (destinationIO.startsWith(QLatin1Char('#')) && IsIntegerText(destinationIO.mid(1), &number)) {
        // Stored '#' numbers count from 1 and the box counts from 0: "#5" is shown as 4, and
        // ApplyControls turns 4 into "#5" again. A stored 0 is shown as it is.
        DestIO_Edit->setText(QString::number(number >= 1 ? number - 1 : number));
        return;
    }
    TObjectBasic* output = FMapping->GetDestinationOutput();
    int outputRow = DestIO_ListView->RowOfData(output);
    // The output object is not among the rows. A register is then shown as its number less one,
    // like a '#' number; other kinds are looked up once more by type and number among the unit's
    // outputs.
    if (outputRow < 0 && FDestinationUnit) {
        if (FMapping->GetDestinationIOType() == TMappingIOType::Register) {
            DestIO_Edit->setText(QString::number(FMapping->GetDestinationIONumber() - 1));
            return;
        }
        if (const TInputOutputs* io = InputOutputsOf(FDestinationUnit))
            outputRow = DestIO_ListView->RowOfData(
                FindOutputObject(*io, FMapping->GetDestinationIOType(), FMapping->GetDestinationIONumber()));
    }
    if (outputRow >= 0) {
        DestIO_ListView->SelectOnly(outputRow);
        DestIO_Edit->setText(DestIO_ListView->Caption(outputRow));
    }
}

// Null means either that no row is selected or that the selected row has no unit; callers that
// need to tell the two apart look at the row.
TUnit* TMappingConfig_Form::ReturnSelectedDestUnit() const
{
    const int row = DestUnit_ListView->SelectedRow();
    return row >= 0 ? DestUnit_ListView->RowUnit(row) : nullptr;
}

// Takes the unit from the list as it stands now, so that Apply and the run after it go by the
// selected row.
void TMappingConfig_Form::UpdateDestUnitSelection()
{
    FDestinationUnit = ReturnSelectedDestUnit();
}

// Sets up the destination side for one of three cases: no row, a row without a unit, where address
// and output are typed, and a real unit. The unit, the mode, the output list, the label, the
// picker button and the count box are changed together because Apply and the other handlers rely
// on them agreeing. A refused choice returns early and skips the steps after the cases.
void TMappingConfig_Form::DestUnit_ListViewClick()
{
    const int row = DestUnit_ListView->SelectedRow();
    TUnit* unit = row >= 0 ? DestUnit_ListView->RowUnit(row) : nullptr;
    // The count is set back to 1 as well as hidden, so no old number comes up when the box is
    // shown again.
    const auto hideCount = [this] {
        NumMappings_SpinEdit->setValue(1);
        NumMappings_Label->hide();
        NumMappings_SpinEdit->hide();
    };
    if (row < 0) {
        DestUnit_Edit->clear();
        DestIO_Edit->clear();
        DestIO_Label->setText(QStringLiteral("Output"));
        DestIO_ListView->Clear();
        DestUnit_ListView->SelectRow(UnknownUnitRow);
        hideCount();
        FDestinationUnit = nullptr;
    } else if (!unit) {
        DestUnit_Edit->setReadOnly(false);
        DestIO_Edit->setReadOnly(false);
        DestIO_Edit->setEnabled(true);
        // Texts are dropped only when the user picks this row. While loading, ShowDestinationIO
        // decides what the boxes hold.
        if (!FLoading) {
            DestUnit_Edit->clear();
            DestIO_Edit->clear();
        }
        DestIO_ListView->Clear();
        DestIO_Label->setText(QStringLiteral("Output"));
        DestImage_SpeedButton->hide();
        // With this mode an empty output selection does not clear the typed number, as
        // DestIO_ListViewClick would do under dmOutputs.
        FDestinationMode = dmGatewayImage;
        FDestinationUnit = nullptr;
        hideCount();
        ShowComboBox5(!SourceIsGateway());
    } else {
        DestUnit_Edit->setReadOnly(true);
        DestIO_Edit->setReadOnly(true);
        // Another unit's list: no output chosen yet, and the box says so.
        DestIO_ListView->Clear();
        DestIO_Edit->clear();
        // An offset that is empty or "0" counts as none. Any other offset limits the source to
        // 240-C destinations, so an ordinary unit is refused and the earlier row selected again.
        if (FSourceUnit && FSourceUnit->UsesOutputOffset() &&
            FSourceUnit->GetOutputOffsetText() != QLatin1String("0") && !FSourceUnit->GetOutputOffsetText().isEmpty() &&
            !Is240CType(unit)) {
            MessageDlg(QStringLiteral("The source unit for this mapping uses an Output Offset Address, but such a "
                                      "unit can only map to a gateway."),
                       TMsgDlgType::mtWarning, mbOK);
            // The selection change would call this handler again, so FLoading blocks it for the
            // moment. Its earlier value is put back rather than false, because the handler also
            // runs while FormShow is loading.
            const bool loading = FLoading;
            FLoading = true;
            DestUnit_ListView->SelectRow(FPreviousDestRow);
            FLoading = loading;
            return;
        }
        FDestinationUnit = unit;
        DestUnit_Edit->setText(unit->GetUnitName());
        if (Is240CType(unit)) {
            if (IsGateway(unit)) {
                FDestinationMode = dmGatewayImage;
                // If the address cannot be settled after a click, the dialog closes as cancelled.
                // During loading the refusal is passed over, so that the dialog still opens.
                if (!SettleGatewayAddress(unit) && !FLoading) {
                    FCloseCancelled = true;
                    done(mrCancel);
                    return;
                }
                if (const TMaps240c* gateway = TMaps240c::Of(unit))
                    DestIO_Edit->setText(gateway->FirstFreeImageLocation());
            }
            // One row at a time here: a row only fills the register box, and longer runs come from
            // the source rows or from the count.
            DestIO_ListView->setSelectionMode(QAbstractItemView::SingleSelection);
            // The picker takes row 0, so the register descriptions start at row 1.
            // DestIO_ListViewClick and SelectRegisterRow both count on this shift by one.
            DestIO_ListView->AddRow(nullptr, SelectRegisterCaption, -1);
            FRegisterDescriptions.clear();
            if (!IsGateway(unit)) {
                FDestinationMode = dmRegisters;
                // A value over two registers (a float) is listed once, by
                // its first register.
                FRegisterDescriptions = RemoveUpperWordsOfTwoRegisterTypes(
                    unit->GetIORegisterDescriptions(0, {TIOTypeBroad::tIOB_DigOut, TIOTypeBroad::tIOB_AnalogueOut}));
                // A register without a name is listed by its number, and the icon shows whether it
                // is in use, which is a usage count above 0.
                for (const TIORegisterDescription& description : FRegisterDescriptions)
                    DestIO_ListView->AddRow(
                        nullptr, description.Name.isEmpty() ? QString::number(description.Register) : description.Name,
                        IOTypeImageIndex(description.IOType, description.UsageCount > 0));
                DestIO_Edit->setText(unit->GetOutputName());
            }
            DestIO_Edit->setEnabled(true);
            DestIO_Edit->setReadOnly(false);
            DestIO_Label->setText(RegisterLabel);
            DestImage_SpeedButton->show();
            ShowComboBox5(false);
            // The count is offered only between two 240-C ends, where neither side has I/O rows
            // whose number could give the length of a run.
            if (SourceIs240CType()) {
                NumMappings_SpinEdit->setValue(1);
                NumMappings_Label->show();
                NumMappings_SpinEdit->show();
            }
        } else {
            DestIO_Edit->setEnabled(true);
            DestIO_ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
            if (const TInputOutputs* io = InputOutputsOf(unit))
                io->FillOutputsView(*DestIO_ListView);
            FDestinationMode = dmOutputs;
            DestIO_Label->setText(QStringLiteral("Output"));
            DestImage_SpeedButton->hide();
            hideCount();
            ShowComboBox5(!SourceIsGateway());
        }
    }
    // Only a change to another unit made by the user proposes a new repeater path; while loading,
    // the path stored in the mapping stays in the boxes.
    if (!FLoading && unit && row != FPreviousDestRow) {
        const TUnit* previous = FPreviousDestRow >= 0 && FPreviousDestRow < DestUnit_ListView->count()
                                    ? DestUnit_ListView->RowUnit(FPreviousDestRow)
                                    : nullptr;
        DisplayPreviousSFPath();
        // The set's outputs are stored by type and number, so they are looked up on the new unit
        // only when both units have the same type name.
        if (FMultiEdit && previous && previous->GetTypeName() == unit->GetTypeName())
            ReselectSetOutputs();
    }
    // The box is open to the user only for a source that is a mapping endpoint only. For other
    // sources it follows the destination and is unticked for a receive-only unit. While loading,
    // an enabled box keeps the tick FormShow gave it.
    CheckBox_AcknowledgeMessage->setEnabled(FSourceUnit && FSourceUnit->IsMappingEndpointOnly());
    if (!FLoading || !CheckBox_AcknowledgeMessage->isEnabled())
        CheckBox_AcknowledgeMessage->setChecked(!FDestinationUnit || !FDestinationUnit->IsReceiveOnly());
    // The row to return to if the next choice is refused, and the one the next change is measured
    // against.
    FPreviousDestRow = DestUnit_ListView->SelectedRow();
    ApplyVirtualAddressRule();
}

// Gives a '#' address that the mapping already names to the chosen gateway, after asking. True
// means the choice may stand, also when there is nothing to allocate: the destination is no
// address, it belongs to another unit, or the gateway holds it already. False means an unreadable
// number, a refusal by the user, or an address that is too low or taken.
bool TMappingConfig_Form::SettleGatewayAddress(TUnit* gateway)
{
    const QString destination = FMapping ? FMapping->GetDestinationUnitRef() : QString();
    if (!IsHashRef(destination))
        return true;
    TUnits* units = MappingDialogUnits();
    TUnit* named = units ? units->FindByRef(destination) : nullptr;
    // The address is another unit's own, so the mapping just moves from that unit to the gateway
    // and no address has to be allocated.
    if (named && named != gateway)
        return true;
    int number = 0;
    if (!IsIntegerText(destination.mid(1), &number)) {
        ShowMappingError(QStringLiteral("Error: Invalid address."));
        return false;
    }
    IUnitAddresses* addresses = gateway->GetAddresses();
    if (!addresses || addresses->ContainsAddress(number))
        return true;
    if (MessageDlg(QStringLiteral("Changing the Destination Unit here will allocate the address %1 to Unit %2. "
                                  "Continue?")
                       .arg(QString::number(number), gateway->GetUnitName()),
                   TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
        return false;
    // With a lowest address of 10, address 9 is refused here, while 12 goes on to the test for an
    // owner.
    if (number < addresses->GetLowestAddress()) {
        ShowMappingError(QStringLiteral("Error: The address cannot be less than the unit base address"));
        return false;
    }
    if (units && !units->ListUnitsOwningAddress(number).isEmpty())
        return false;
    addresses->AddAddress(number);
    // Remembered so that Cancel can take the address back if nothing uses it by then.
    FAllocatedAddress = number;
    FAllocatedUnit = gateway;
    return true;
}

// Fills the boxes from the first on and gives the rest "-1", which stands for no repeater. A path
// of two gives those two and three times "-1"; entries past the fifth are not shown.
void TMappingConfig_Form::ShowPath(const QStringList& path)
{
    for (int i = 0; i < 5; ++i)
        SandF_ComboBox[std::size_t(i)]->ShowReference(path.value(i, QStringLiteral("-1")));
}

// Proposes a path for a new pair of units. First choice is the path the source already has to the
// destination. Failing that, a destination with a virtual address gives a path only if it is the
// source's parent, and any other destination is asked for its path to the source. If none is found
// the path is empty and the boxes are cleared.
void TMappingConfig_Form::DisplayPreviousSFPath()
{
    TUnit* source = FSourceUnit;
    TUnit* destination = FDestinationUnit;
    if (!source || !destination)
        return;
    QStringList path;
    // Nothing to do in this branch: the call in the condition has already filled the path.
    if (source->GetRepeaterPathTo(destination->GetUnitID(), path)) {
    } else if (destination->HasVirtualAddress()) {
        path.clear();
        if (source->GetParentUnitID() == destination->GetUnitID())
            path.append(destination->GetUnitID());
    } else {
        QStringList back;
        path.clear();
        // The path found runs from destination to source. If it goes through A and then B, the
        // source has to go through B first, so the order is turned round.
        if (destination->GetRepeaterPathTo(source->GetUnitID(), back))
            CopyReversedStringArray(back, path);
    }
    ShowPath(path);
}

// Collects the path without its gaps. A row above 0 gives the unit's ID, row 0 means no repeater,
// and typed text counts only as a number from 1 to 127: "12" gives "#12", "200" gives nothing.
// Hidden and disabled boxes are left out, so a parent locked into the first box by
// ApplyVirtualAddressRule is not part of the result.
QStringList TMappingConfig_Form::ReadEnabledPath() const
{
    QStringList path;
    for (const TRepeaterComboBox* box : SandF_ComboBox) {
        if (!box->isEnabled() || box->isHidden())
            continue;
        const int index = box->ChosenIndex();
        if (index > 0) {
            if (const TUnitBase* unit = box->ChosenUnit())
                path.append(unit->GetUnitID());
        } else if (index < 0) {
            int number = 0;
            if (IsIntegerText(box->currentText(), &number) && number >= 1 && number <= 127)
                path.append(QLatin1Char('#') + QString::number(number));
        }
    }
    return path;
}

// Keeps the parent of a source with a virtual address as first repeater and locks that box. The
// rule does not apply when the destination is the parent itself or has the same parent.
void TMappingConfig_Form::ApplyVirtualAddressRule()
{
    TUnit* source = FSourceUnit;
    TUnit* destination = FDestinationUnit;
    const QString parent = source ? source->GetParentUnitID() : QString();
    const bool forced = source && destination && source->HasVirtualAddress() && !parent.isEmpty() &&
                        destination->GetUnitID() != parent && destination->GetParentUnitID() != parent;
    // Only the lock is lifted; a parent entered earlier stays in the box until another path is
    // shown or chosen.
    if (!forced) {
        SandF_ComboBox[0]->setEnabled(true);
        return;
    }
    // When the first box is already locked, the path comes back without the parent, which is then
    // put in front again. A locked P followed by R reads as R and becomes P, R, so repeated calls
    // do not pile up parents.
    QStringList path = ReadEnabledPath();
    if (path.value(0) != parent)
        path.prepend(parent);
    // Putting the parent in front can make the path longer than the row of boxes. With four boxes,
    // the parent and four repeaters lose the last repeater.
    const int visible = !SandF_ComboBox[4]->isHidden() ? 5 : 4;
    while (path.size() > visible)
        path.removeLast();
    ShowPath(path);
    SandF_ComboBox[0]->setEnabled(false);
}

// A repeater choice changes only the Acknowledge box here; the path itself is read from the boxes
// on Apply. For an endpoint-only source the box is opened to the user, otherwise a disabled box
// follows the destination.
void TMappingConfig_Form::SandFn_ComboBoxSelect()
{
    if (FSourceUnit && FSourceUnit->IsMappingEndpointOnly()) {
        CheckBox_AcknowledgeMessage->setEnabled(true);
    } else if (!CheckBox_AcknowledgeMessage->isEnabled()) {
        CheckBox_AcknowledgeMessage->setChecked(!FDestinationUnit || !FDestinationUnit->IsReceiveOnly());
    }
}

// With a register source the click opens the picker; otherwise the caption goes into the box,
// which OK_BitBtnClick requires to be filled. When several rows are selected the box shows the
// first, and the others are applied as a run.
void TMappingConfig_Form::OrigIO_ListViewClick()
{
    const int row = OrigIO_ListView->FirstSelectedRow();
    const bool registers = OrigIO_Label->text() == RegisterLabel;
    if (row < 0) {
        // Nothing chosen: the box says so (a typed register stays).
        if (!registers)
            OrigIO_Edit->clear();
        return;
    }
    if (registers)
        OrigImage_SpeedButtonClick();
    else
        OrigIO_Edit->setText(OrigIO_ListView->Caption(row));
}

// What a click means depends on FDestinationMode: an output is named in the box, a gateway opens
// its picker, and a register list does either, depending on the row.
void TMappingConfig_Form::DestIO_ListViewClick()
{
    const int row = DestIO_ListView->FirstSelectedRow();
    if (row < 0) {
        // No output chosen: the box says so (a typed register stays).
        if (FDestinationMode == dmOutputs)
            DestIO_Edit->clear();
        return;
    }
    switch (FDestinationMode) {
    case dmOutputs:
        DestIO_Edit->setText(DestIO_ListView->Caption(row));
        break;
    case dmGatewayImage:
        if (FDestinationUnit)
            DestImage_SpeedButtonClick();
        break;
    case dmRegisters:
        // Typing is allowed only on row 0. The other rows stand for one register each, found one
        // place lower in the descriptions: row 3 is the description at index 2.
        DestIO_Edit->setEnabled(row == 0);
        if (row == 0)
            DestImage_SpeedButtonClick();
        else if (row - 1 < FRegisterDescriptions.size())
            DestIO_Edit->setText(QString::number(FRegisterDescriptions.at(row - 1).Register));
        break;
    }
}

void TMappingConfig_Form::DestIO_EditChange()
{
    if (FLoading || FRunning)
        return;
    FDestinationTyped = true;
    // Typing takes the list along: a number found among the descriptions selects its row, any
    // other text row 0. The key flag is used up here, so that one key press leads to one search.
    if (FDestinationMode == dmRegisters && FDestinationKeyPressed) {
        FDestinationKeyPressed = false;
        int reg = -1;
        SelectRegisterRow(IsIntegerText(DestIO_Edit->text(), &reg) ? reg : -1);
    }
}

// Runs before the box takes the key, so the flag is up by the time the changed text is reported.
void TMappingConfig_Form::DestIO_EditKeyDown()
{
    FDestinationKeyPressed = true;
}

// A register that is negative or not listed falls back to row 0, the picker row. FLoading is
// raised around the selection because DestIO_ListViewClick would otherwise open the picker or
// overwrite the box while the user is typing.
void TMappingConfig_Form::SelectRegisterRow(int reg)
{
    int row = 0;
    for (int i = 0; reg >= 0 && i < FRegisterDescriptions.size(); ++i)
        if (FRegisterDescriptions.at(i).Register == reg) {
            row = i + 1;
            break;
        }
    const bool loading = FLoading;
    FLoading = true;
    if (row < DestIO_ListView->Count())
        DestIO_ListView->SelectOnly(row);
    FLoading = loading;
}

// Works out how many registers to ask a picker for: the rows selected in the other list if there
// are two or more, else the count if it is shown, else 1. Four inputs selected for a gateway
// destination ask for 4.
int TMappingConfig_Form::PickerCount(const TLegacyRowsList* otherList) const
{
    const auto selected = otherList->SelectedRows().size();
    // A single selected row says nothing about the length of a run, so the count box gets its say
    // in that case.
    if (selected >= 2)
        return int(selected);
    if (!NumMappings_SpinEdit->isHidden())
        return NumMappings_SpinEdit->value();
    return 1;
}

void TMappingConfig_Form::OrigImage_SpeedButtonClick()
{
    TMaps240c* gateway = TMaps240c::Of(FSourceUnit);
    if (!gateway)
        return;
    // The picker works on a copy, and the box takes it over only when the picker reports success.
    // As setText does not count as typing, a picked register leaves FOriginTyped alone.
    QString text = OrigIO_Edit->text();
    if (gateway->CheckRegisterControl(text, PickerCount(DestIO_ListView), ruRadioOutput))
        OrigIO_Edit->setText(text);
}

// A gateway picks from its image; other 240-C units pick through their own SelectIO and then have
// the list brought into line with the box. Ordinary destinations have nothing to pick here.
void TMappingConfig_Form::DestImage_SpeedButtonClick()
{
    TUnit* destination = FDestinationUnit;
    if (!Is240CType(destination))
        return;
    const int count = PickerCount(OrigIO_ListView);
    if (TMaps240c* gateway = TMaps240c::Of(destination)) {
        QString text = DestIO_Edit->text();
        if (gateway->CheckRegisterControl(text, count, ruRadioInput))
            DestIO_Edit->setText(text);
        return;
    }
    // -1 stands for a box that holds no usable number.
    int current = -1;
    if (!IsIntegerText(DestIO_Edit->text(), &current))
        current = -1;
    int reg = -1;
    if (destination->SelectIO(this, current, 2, AllDataTypes(), IORegisterListFull, reg, count) == mrOk && reg >= 0)
        DestIO_Edit->setText(QString::number(reg));
    int shown = -1;
    // Also done when the picker was cancelled, because the click that opened it may have moved the
    // selection away from the register in the box.
    SelectRegisterRow(IsIntegerText(DestIO_Edit->text(), &shown) ? shown : -1);
}

// Only a typed register is checked on leaving the box; one that came from a list, a picker or the
// stored mapping is taken as it stands.
void TMappingConfig_Form::DestIO_EditExit()
{
    if (FDestinationTyped && !FLoading && !FRunning)
        ImageLcnChange(false);
}

void TMappingConfig_Form::OrigIO_EditExit()
{
    if (FOriginTyped && !FLoading && !FRunning)
        ImageLcnChange(true);
}

// Checks a register number typed at either end. Text that is no integer is cleared with a message;
// a number the unit does not accept is cleared too, and the picker is opened to choose another.
// Ordinary units and empty boxes are left alone.
void TMappingConfig_Form::ImageLcnChange(bool origin)
{
    TUnit* unit = origin ? FSourceUnit : FDestinationUnit;
    QLineEdit* edit = origin ? OrigIO_Edit : DestIO_Edit;
    if (!Is240CType(unit) || FChecking)
        return;
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return;
    FChecking = true;
    int reg = 0;
    if (!IsIntegerText(text, &reg)) {
        ShowMappingError(QStringLiteral("I/O Register Error : A valid integer must be provided."));
        edit->clear();
    } else if (!unit->IsValidIORegister(reg)) {
        MessageDlg(QStringLiteral("The Selected I/O Register is used or invalid. Make an alternate selection."),
                   TMsgDlgType::mtWarning, mbOK);
        edit->clear();
        if (origin)
            OrigImage_SpeedButtonClick();
        else
            DestImage_SpeedButtonClick();
    }
    // As long as this is set, leaving a box starts no check, so it has to be cleared again once
    // the message or the picker has returned.
    FChecking = false;
}

// After a change to a unit of the same type, selects the outputs that the set's mappings have
// stored by type and number. Between two 240-C ends the count is set to the size of the set
// instead. The click handlers are live here, so DestIO_Edit follows the selection.
void TMappingConfig_Form::ReselectSetOutputs()
{
    if (SourceIs240CType() && Is240CType(FDestinationUnit)) {
        NumMappings_SpinEdit->setValue(int(FSet.size()));
        NumMappings_SpinEdit->setEnabled(false);
        return;
    }
    const TInputOutputs* io = InputOutputsOf(FDestinationUnit);
    if (FDestinationMode != dmOutputs || !io)
        return;
    DestIO_ListView->clearSelection();
    for (const TMapping* mapping : FSet) {
        // DeleteMapping leaves null in the place of a deleted mapping.
        if (!mapping)
            continue;
        const int row = DestIO_ListView->RowOfData(
            FindOutputObject(*io, mapping->GetDestinationIOType(), mapping->GetDestinationIONumber()));
        if (row >= 0)
            DestIO_ListView->AddToSelection(row);
    }
}

void TMappingConfig_Form::OrigIO_EditChange()
{
    if (!FLoading && !FRunning)
        FOriginTyped = true;
}

// A pulsed count cannot be inverted, so the tick is taken back at once. Only the first selected
// row is looked at.
void TMappingConfig_Form::Invert_CheckBoxClick()
{
    if (!Invert_CheckBox->isChecked())
        return;
    const int row = OrigIO_ListView->FirstSelectedRow();
    if (row >= 0 && dynamic_cast<TPulsedInputCount*>(OrigIO_ListView->RowData(row))) {
        ShowMappingError(QStringLiteral("Cannot Invert Pulsed Input Count"));
        Invert_CheckBox->setChecked(false);
    }
}

// Brings the current rows into view a moment after FormShow. Scrolling goes by the size a list has
// on screen, which may not be settled yet while the form is being loaded.
void TMappingConfig_Form::DisplayTimerTimer()
{
    DisplayTimer->stop();
    for (QListWidget* list : {static_cast<QListWidget*>(OrigIO_ListView), static_cast<QListWidget*>(DestUnit_ListView),
                              static_cast<QListWidget*>(DestIO_ListView)})
        if (QListWidgetItem* item = list->currentItem())
            list->scrollToItem(item);
}

// Takes back an address that SettleGatewayAddress allocated, unless the gateway already has a
// remote under it. Both fields are then reset, so a later Cancel does not remove the address a
// second time.
void TMappingConfig_Form::Cancel_BitBtnClick()
{
    if (FAllocatedUnit && FAllocatedAddress >= 0) {
        const TMaps240c* gateway = TMaps240c::Of(FAllocatedUnit);
        const bool used = gateway && gateway->FindRemoteByGatewayAddress(QString::number(FAllocatedAddress));
        if (!used && FAllocatedUnit->GetAddresses())
            FAllocatedUnit->GetAddresses()->RemoveAddressText(QString::number(FAllocatedAddress));
    }
    FAllocatedUnit = nullptr;
    FAllocatedAddress = -1;
    done(mrCancel);
}

// Tests the boxes first and returns with the dialog still open if one is wrong. After that the
// result of ApplyMapping decides: applied closes with OK, failed closes as cancelled, and
// arKeepOpen leaves the dialog as it is for another try.
void TMappingConfig_Form::OK_BitBtnClick()
{
    UpdateDestUnitSelection();
    // For a register of a 240-C unit that is no gateway the box must hold digits only, so an empty
    // box, "-1" and "1.5" are refused. Whether the unit accepts the register is asked only for a
    // typed number.
    if (Is240CType(FDestinationUnit) && !IsGateway(FDestinationUnit)) {
        const QString text = DestIO_Edit->text().trimmed();
        int reg = 0;
        bool digits = !text.isEmpty();
        for (QChar c : text)
            digits = digits && c.isDigit();
        if (!digits || (FDestinationTyped && IsIntegerText(text, &reg) && !FDestinationUnit->IsValidIORegister(reg))) {
            ShowMappingError(QStringLiteral("Invalid Destination I/O Register Selection"));
            return;
        }
    }
    if (OrigIO_Edit->text().trimmed().isEmpty()) {
        ShowMappingError(QStringLiteral("Invalid Originating I/O Register Selection"));
        return;
    }
    TApplyResult result = arFailed;
    try {
        result = ApplyMapping(FMapping);
    } catch (const std::exception& error) {
        // Some failures are left to the command that opened the dialog; it then closes without a
        // message of its own.
        if (LeaveFailedApplyToCommand(error)) {
            done(mrCancel);
            return;
        }
        ShowMappingError(QString::fromUtf8(error.what()));
        // The failed Apply may have put back or deleted mappings by now, so the lists are loaded
        // again where the host offers that.
        if (const auto& reload = T240cHostSeam().Get().ReloadMappings)
            reload();
        result = arFailed;
    }
    if (result == arApplied)
        done(mrOk);
    else if (result == arFailed)
        done(mrCancel);
}

// Writes the source side into the mapping. Each failing path returns before the mapping is touched
// and puts the message into error, leaving it to the caller to show it and to deal with the
// mapping.
bool TMappingConfig_Form::StoreSourceIO(TMapping& mapping, QString& error)
{
    if (SourceIs240CType()) {
        int number = 0;
        if (!IsIntegerText(OrigIO_Edit->text(), &number)) {
            error = QStringLiteral("I/O Register Error : A valid integer must be provided.\r\n\r\nMapping not saved.");
            return false;
        }
        mapping.SetSourceIO(TMappingIOType::Register, number, false);
        return true;
    }
    const int row = OrigIO_ListView->FirstSelectedRow();
    if (row < 0) {
        error = QStringLiteral("No Originating IO was Selected! Mapping not saved.");
        return false;
    }
    auto* io = TInputOutput::AsInputOutput(OrigIO_ListView->RowData(row));
    if (!io) {
        error = QStringLiteral("No Originating IO was selected! Mapping not saved.");
        return false;
    }
    const bool invert = Invert_CheckBox->isEnabled() && Invert_CheckBox->isChecked();
    if (dynamic_cast<IConfiguredUnit*>(FSourceUnit)) {
        mapping.SetSourceIOName(io->GetIOName());
        // With the box disabled the unit does not offer inverting, and the flag already stored in
        // the mapping is left as it is.
        if (Invert_CheckBox->isEnabled())
            mapping.SetInvert(invert);
        return true;
    }
    TMappingIOType code = IOTypeToMappingIOType(io->GetIOType());
    if (code == TMappingIOType::PINCOUNT || code == TMappingIOType::PINCOUNTHI) {
        // Both rows of a count carry the same object, so its type cannot tell them apart; the "HI"
        // in the caption does. The text of these rows is therefore part of how a mapping is
        // stored.
        const bool high =
            OrigIO_ListView->Caption(row).contains(QLatin1String("HI")) || io->GetIOType() == TIOType::PINCOUNTHI;
        code = high ? TMappingIOType::PINCOUNTHI : TMappingIOType::PINCOUNT;
    }
    mapping.SetSourceIO(code, io->GetNumber(), invert);
    return true;
}

// Deletes the mapping from its unit's list and then clears every pointer the form holds to it. The
// ID is read first, and after the deletion the pointer is only compared, not followed. Callers
// must not use the mapping afterwards.
void TMappingConfig_Form::DeleteMapping(TMapping* mapping)
{
    const QString id = mapping->GetID();
    if (TMaps* maps = MapsOf(FSourceUnit))
        maps->DeleteMappingByID(id);
    else if (TMaps240c* gateway = TMaps240c::Of(FSourceUnit))
        gateway->DeleteMappingByID(id);
    // The set keeps its places, so that a run goes on with the next one.
    std::replace(FSet.begin(), FSet.end(), mapping, static_cast<TMapping*>(nullptr));
    FFurther.removeAll(mapping);
    if (mapping == FMapping)
        FMapping = nullptr;
}

// Names both ends to the host, as a link concerns the source and the destination alike. Without
// such a hook in the host nothing happens.
void TMappingConfig_Form::AddBothEndsToReprogram(const TUnit* destination) const
{
    if (const auto& reprogram = LegacyHost().AddUnitsToReprogram)
        reprogram(FSourceUnit, destination);
}

// Makes ahead of time the tests that ApplyControls depends on, without changing the mapping. An
// empty text means it may go on. The branches here have to match those of ApplyControls, which
// reads some of the numbers without testing them again.
QString TMappingConfig_Form::CheckControls() const
{
    // The source.
    if (SourceIs240CType()) {
        if (!IsIntegerText(OrigIO_Edit->text()))
            return QStringLiteral("I/O Register Error : A valid integer must be provided.\r\n\r\nMapping not saved.");
    } else {
        const int row = OrigIO_ListView->FirstSelectedRow();
        if (row < 0)
            return QStringLiteral("No Originating IO was Selected! Mapping not saved.");
        if (!TInputOutput::AsInputOutput(OrigIO_ListView->RowData(row)))
            return QStringLiteral("No Originating IO was selected! Mapping not saved.");
    }
    // The destination unit and its output.
    const int destinationRow = DestUnit_ListView->SelectedRow();
    const TUnit* destination = destinationRow >= 0 ? DestUnit_ListView->RowUnit(destinationRow) : nullptr;
    // Without a unit the destination is an address typed by hand, so the unit box has to hold a
    // number.
    if (!destination && !IsIntegerText(DestUnit_Edit->text()))
        return QStringLiteral("Invalid Destination Address. Mapping not saved.");
    const int outputRow = DestIO_ListView->FirstSelectedRow();
    // The output is then given by number, which must be 0 or more. The register of a 240-C unit is
    // not judged here; FindIncomingMapping does that when the link is made.
    if (!destination || (FDestinationMode == dmOutputs && outputRow < 0)) {
        int number = 0;
        if (!IsIntegerText(DestIO_Edit->text(), &number) || number < 0)
            return QStringLiteral("Invalid Destination Address. Mapping not saved.");
    } else if (!Is240CType(destination)) {
        TMappingIOType type = TMappingIOType::NONE;
        int number = -1;
        if (!OutputRowIO(DestIO_ListView->RowData(outputRow), true, type, number))
            return QStringLiteral("No Destination IO was selected!  Mapping not saved.");
    }
    return {};
}

// True for a mapping that had a destination when Prepare ran. The question goes by ID, so it still
// works after the lists were made anew and the pointers changed.
bool TMappingConfig_Form::KeepsOnFailure(const TMapping* mapping) const
{
    return mapping && FKeptIDs.contains(mapping->GetID());
}

// Takes the snapshot that PutBack restores, so it has to run before ApplyControls changes
// anything. Besides the mapping's own fields it keeps the link text of a 240-C destination,
// because that link is held by the unit and not by the mapping.
TMappingConfig_Form::TMappingBefore TMappingConfig_Form::MappingBefore(TMapping& mapping) const
{
    TMappingBefore before;
    before.Name = mapping.GetName();
    before.Kind = mapping.GetKind();
    before.SourceUnit = mapping.GetSourceUnitRef();
    before.SourceIOName = mapping.GetSourceIOName();
    before.Invert = mapping.GetInvert();
    for (int position = 1; position <= TMapping::RepeaterCount; ++position)
        before.Repeaters[std::size_t(position - 1)] = mapping.GetRepeater(position);
    before.Destination = mapping.GetDestinationUnitRef();
    before.DestinationIO = mapping.GetDestinationIOName();
    const TUnits* units = MappingDialogUnits();
    TUnit* linked = units ? units->FindByRef(before.Destination) : nullptr;
    if (Is240CType(linked)) {
        before.LinkedUnit = linked;
        before.LinkText = linked->GetIncomingMappingText(&mapping);
    }
    return before;
}

// Undoes a partly applied change in a fixed order: the new link goes, the fields return, the old
// link is made again if it was lost, and the destination I/O is written last before saving.
void TMappingConfig_Form::PutBack(TMapping& mapping, const TMappingBefore& before)
{
    // A link the failed Apply made at another 240-C unit goes first.
    const TUnits* units = MappingDialogUnits();
    TUnit* current = units ? units->FindByRef(mapping.GetDestinationUnitRef()) : nullptr;
    // The unit that was linked before is left out, since its link is the one to be kept or made
    // again below.
    if (Is240CType(current) && current != before.LinkedUnit && !current->GetIncomingMappingText(&mapping).isEmpty())
        current->ContainsIncomingMapping(&mapping);
    mapping.SetDestinationUnit(before.Destination);
    mapping.SetKind(before.Kind);
    mapping.SetName(before.Name);
    mapping.SetSourceUnit(before.SourceUnit);
    mapping.SetSourceIOName(before.SourceIOName);
    mapping.SetInvert(before.Invert);
    // Back on its route, a link the destination still holds moves with it.
    for (int position = 1; position <= TMapping::RepeaterCount; ++position)
        mapping.SetRepeater(position, before.Repeaters[std::size_t(position - 1)]);
    // Only a link that existed and is now missing is made again, under the same register text as
    // before. One that the unit still holds is left alone.
    if (before.LinkedUnit && !before.LinkText.isEmpty() &&
        before.LinkedUnit->GetIncomingMappingText(&mapping).isEmpty()) {
        QString channel;
        before.LinkedUnit->FindIncomingMapping(&mapping, before.LinkText, channel);
        // Set once more after the call, so that the mapping ends up with its old reference
        // whatever linking did to it.
        mapping.SetDestinationUnit(before.Destination);
    }
    mapping.SetDestinationIO(before.DestinationIO);
    mapping.Save();
}

// Ends a failed Apply for one mapping by putting it back or deleting it. The pointer may be dead
// after this call, so callers have to return or go on without it.
void TMappingConfig_Form::DropFailedMapping(TMapping* mapping, const TMappingBefore* before)
{
    // An image mapping lives in its gateway's routes, which it cannot be
    // put back into piecemeal: it goes, as a new one does.
    if (before && KeepsOnFailure(mapping) && !mapping->IsImageMapping()) {
        try {
            PutBack(*mapping, *before);
        } catch (const std::exception&) {
            // The failure that brought us here is the one the user is told.
        }
        return;
    }
    DeleteMapping(mapping);
}

// Applies the controls to one mapping, both for the edited one and, through ApplyRunMapping, for
// the others of a run. Only the outer call starts a run; calls made from within one see FRunning
// set and stop after their own mapping. With arKeepOpen nothing has been changed.
TMappingConfig_Form::TApplyResult TMappingConfig_Form::ApplyMapping(TMapping* mapping)
{
    if (!mapping || !FSourceUnit)
        return arFailed;
    TUnits* units = MappingDialogUnits();
    // A source with a virtual address can share its address with another unit. If that unit
    // already maps to the same 240-C destination over the same path, Apply stops here and the
    // dialog stays open, so that the path or the unit can be changed.
    if (FSourceUnit->HasVirtualAddress() && Is240CType(FDestinationUnit) && units) {
        const QStringList path = ReadEnabledPath();
        if (const TUnit* other =
                units->FindUnitSharingAddressWithMapping(FSourceUnit, FDestinationUnit->GetUnitID(), path)) {
            ShowMappingError(QStringLiteral("'") + other->GetUnitName() +
                             QStringLiteral(" has the same unit address as this unit and maps to '") +
                             FDestinationUnit->GetUnitName() + QStringLiteral("' via the same path \r\n") +
                             QStringLiteral("Can not create this mapping!"));
            return arKeepOpen;
        }
    }
    // What the controls hold is checked before anything changes: a mapping
    // that stood before keeps standing as it was, a new one goes.
    if (const QString error = CheckControls(); !error.isEmpty()) {
        ShowMappingError(error);
        if (!KeepsOnFailure(mapping))
            DeleteMapping(mapping);
        return arFailed;
    }
    const TMappingBefore before = MappingBefore(*mapping);
    TApplyResult result = arFailed;
    try {
        result = ApplyControls(mapping, before);
    } catch (...) {
        // When ApplyControls returns arFailed it has dropped the mapping itself, so this is needed
        // for exceptions alone.
        DropFailedMapping(mapping, &before);
        throw;
    }
    if (result != arApplied)
        return result;
    mapping->UpdateListRow(MappingList());
    if (!FRunning) {
        // Read before the run, because a gateway that moves to another address can have the lists
        // made anew. The old pointer is then useless and the mapping is found again by this ID.
        const QString id = mapping->GetID();
        // Mappings applied before the one that failed stay applied; just the result of the whole
        // Apply turns to failed.
        if (!ApplyFurtherMappings())
            return arFailed;
        if (FListsReloaded)
            mapping = FindMappingByID(id);
        if (mapping)
            RefreshCommsFailMappings(mapping);
    }
    return arApplied;
}

// Writes the mapping from the source on: source I/O, repeaters, destination unit, destination I/O
// and last the route. FindIncomingMapping is handed the mapping itself, so source, path and
// destination unit are stored before it is called. Each return of arFailed has dropped the mapping
// first.
TMappingConfig_Form::TApplyResult TMappingConfig_Form::ApplyControls(TMapping* mapping, const TMappingBefore& before)
{
    TUnits* units = MappingDialogUnits();
    mapping->SetName(MappingName_Edit->text().isEmpty() ? mapping->GetName() : MappingName_Edit->text());
    mapping->SetKind(SourceIsGateway() ? TMappingKind::OP : TMappingKind::IO);
    mapping->SetSourceUnit(FSourceUnit->GetUnitID());
    QString error;
    if (!StoreSourceIO(*mapping, error)) {
        ShowMappingError(error);
        DropFailedMapping(mapping, &before);
        return arFailed;
    }
    // The path closed up before it is stored, so that what is stored (and a
    // gateway's route) is the path the row shows.
    const int repeaters = SourceIsGateway() ? 4 : 5;
    QStringList path;
    for (int position = 1; position <= repeaters; ++position) {
        const TRepeaterComboBox* box = SandF_ComboBox[std::size_t(position - 1)];
        // A hidden fifth box may still hold an old choice, so it is read as no repeater.
        path.append(position == 5 && box->isHidden() ? QStringLiteral("-1") : box->ReadReference());
    }
    // Moves the empty places to the end and keeps the others in order: none, A, none, B becomes A,
    // B, none, none. The partition has to be stable because the order of the repeaters is the
    // route.
    std::stable_partition(path.begin(), path.end(), [](const QString& reference) { return reference != NoneRef; });
    // Empty places are written too, so that repeaters of an earlier, longer path do not stay
    // behind.
    for (int position = 1; position <= repeaters; ++position)
        mapping->SetRepeater(position, path.at(position - 1));
    mapping->CompactRepeaters();

    // The destination unit.
    const int destinationRow = DestUnit_ListView->SelectedRow();
    TUnit* destination = destinationRow >= 0 ? DestUnit_ListView->RowUnit(destinationRow) : nullptr;
    if (!destination) {
        // CheckControls has just made sure that the box holds a number, so the result of the parse
        // is not looked at.
        int number = 0;
        IsIntegerText(DestUnit_Edit->text(), &number);
        mapping->SetDestinationUnit(QLatin1Char('#') + QString::number(number));
    } else if (Is240CType(destination)) {
        QString addressText;
        // A reference that already names an address owned by the destination is kept. Replacing it
        // by the unit's ID would lose which of a gateway's addresses the mapping goes to.
        const bool owned = TMapping::UnitRefToAddressText(mapping->GetDestinationUnitRef(), addressText) && units &&
                           IsIntegerText(addressText) &&
                           units->ListUnitsOwningAddress(addressText.toInt()).value(0) == destination;
        if (!owned)
            mapping->SetDestinationUnit(destination->GetUnitID());
        // Both ends are to be written again once the link below is made
        // (a mapping that is not saved changes neither unit).
    } else {
        mapping->SetDestinationUnit(destination->GetUnitID());
    }

    // The destination I/O.
    const int outputRow = DestIO_ListView->FirstSelectedRow();
    if (!destination || (FDestinationMode == dmOutputs && outputRow < 0)) {
        // Tested by CheckControls as well. The box counts from 0 and the stored number from 1, so
        // a 0 typed here is stored as "#1".
        int number = 0;
        IsIntegerText(DestIO_Edit->text(), &number);
        mapping->SetDestinationIO(QLatin1Char('#') + QString::number(number + 1));
    } else if (Is240CType(destination)) {
        QString destinationIO;
        bool linked = false;
        try {
            // Called for its effect as much as for its answer: it makes the link at the
            // destination under the register in the box and hands back the text to store as the
            // mapping's destination I/O.
            linked = destination->FindIncomingMapping(mapping, DestIO_Edit->text().trimmed(), destinationIO);
        } catch (const EOutOfAddresses& error) {
            ShowMappingError(error.Message());
            DropFailedMapping(mapping, &before);
            // With no address left the other mappings would fail in the same way, so a run stops
            // here too.
            FAbortRun = true;
            return arFailed;
        } catch (const EChangeAddress&) {
            // The gateway moves to a spare address; a run applies this pair
            // once more. The move itself changes the gateway, so both ends
            // are written again (named before the move, which shows the
            // gateway's node again).
            DropFailedMapping(mapping, &before);
            AddBothEndsToReprogram(destination);
            MoveToSpareAddress(destination);
            FRetryThisOne = FRunning;
            return arFailed;
        } catch (const EOutOfImageLcns&) {
            linked = false;
        } catch (const EIOs&) {
            linked = false;
        } catch (const EConvertError&) {
            linked = false;
        }
        // A register the destination cannot take is refused here; any other
        // failure (a table or file that refused a write) ends the command
        // with its own message.
        if (!linked) {
            ShowMappingError(QStringLiteral("Invalid I/O Register! Mapping not saved."));
            DropFailedMapping(mapping, &before);
            if (const auto& reload = T240cHostSeam().Get().ReloadMappings)
                reload();
            return arFailed;
        }
        mapping->SetDestinationIO(destinationIO);
        AddBothEndsToReprogram(destination);
    } else {
        TMappingIOType type = TMappingIOType::NONE;
        int number = -1;
        if (OutputRowIO(DestIO_ListView->RowData(outputRow), true, type, number))
            mapping->SetDestinationIOByType(type, number, false);
    }

    // The route of a gateway's mapping.
    if (auto* gatewayMapping = TMap240c::AsMap240c(mapping)) {
        // A hidden box counts as acknowledged whatever tick it holds; the tick matters only for a
        // source that shows the box.
        const bool acknowledged =
            !CheckBox_AcknowledgeMessage->isHidden() ? CheckBox_AcknowledgeMessage->isChecked() : true;
        // A placeholder remote still has to be placed by the route just stored, and the
        // acknowledge setting goes along with that. A remote that is already in place only needs
        // the setting.
        if (gatewayMapping->GetRemote() && gatewayMapping->GetRemote()->IsPlaceholder())
            gatewayMapping->PlaceByRoute(true, acknowledged);
        else if (gatewayMapping->GetRemote())
            gatewayMapping->GetRemote()->SetAcknowledged(acknowledged);
    }
    return arApplied;
}

// Adds an empty mapping to the source unit's own list and to the visible rows. Null comes back for
// a source that has neither a mapping list nor a gateway's maps, and the run then ends.
TMapping* TMappingConfig_Form::NewFurtherMapping()
{
    if (TMaps240c* gateway = TMaps240c::Of(FSourceUnit)) {
        TMap240c* mapping = gateway->AddNewMapping(MappingList().Count(), FSourceUnit->GetUnitID());
        mapping->AddToListView(MappingList());
        return mapping;
    }
    TMaps* maps = MapsOf(FSourceUnit);
    if (!maps)
        return nullptr;
    maps->AddNewMappingToView(MappingList(), FSourceUnit->GetUnitID());
    // The new mapping is taken from the end of the list, where it has just been added.
    return maps->Item(maps->Count() - 1);
}

// Applies the mapping at one index of a run: a member of the set, or a new mapping when no set is
// edited. The select function puts the controls on that index's rows or registers and is called
// afresh for each attempt. False ends the run.
bool TMappingConfig_Form::ApplyRunMapping(int index, const std::function<void()>& select)
{
    TMapping* target = FMultiEdit ? FSet.value(index) : NewFurtherMapping();
    // Two attempts at most, the second only after the destination has moved to a spare address. A
    // null target, such as a deleted member of the set, gives false at once.
    for (int attempt = 0; target && attempt < 2; ++attempt) {
        // Asked before the attempt, because a failed Apply may delete the mapping and it could not
        // be asked any more.
        const bool kept = KeepsOnFailure(target);
        const bool putBack = kept && !target->IsImageMapping();
        const QString id = target->GetID();
        // Noted so that SetIDs and FindSetAgain can carry these mappings over when the lists are
        // made anew.
        if (!kept)
            FFurther.append(target);
        try {
            select();
        } catch (const EOutOfImageLcns& error) {
            // No register left for this one: it goes, and so does the rest
            // of the run.
            ShowMappingError(error.Message());
            if (!kept)
                DeleteMapping(target);
            FAbortRun = true;
            return false;
        }
        FRetryThisOne = false;
        if (ApplyMapping(target) == arApplied)
            return true;
        if (!FRetryThisOne || FAbortRun)
            return false;
        // The gateway took a spare address: once more, on the mapping put
        // back as it was (found again: the lists may have been made anew) or
        // on a new one.
        target = putBack ? FindMappingByID(id) : NewFurtherMapping();
    }
    return false;
}

// Applies what the selection or the count holds beyond the edited mapping, which is index 0 and
// already done. Two ordinary ends pair their rows, one 240-C end gives registers to the rows of
// the other end, and two 240-C ends go by the count. Returns false as soon as a mapping fails.
bool TMappingConfig_Form::ApplyFurtherMappings()
{
    if (FRunning || !FSourceUnit)
        return true;
    const bool sourceGateway = SourceIs240CType();
    const bool destinationGateway = Is240CType(FDestinationUnit);
    // Copied before the run starts, because each step selects a single row and so destroys the
    // selection the run is based on.
    const QList<int> origins = OrigIO_ListView->SelectedRows();
    const QList<int> outputs = DestIO_ListView->SelectedRows();
    // A set of four leaves three to do after the first. Without a set there is no limit from this
    // side, and the selected rows alone decide.
    const int further = FMultiEdit ? int(FSet.size()) - 1 : std::numeric_limits<int>::max();
    const bool countShown = !NumMappings_SpinEdit->isHidden();
    FRunning = true;
    FAbortRun = false;
    // A run ends here however it ends.
    struct TRunEnd
    {
        bool& Running;
        ~TRunEnd() { Running = false; }
    } runEnd{FRunning};
    bool ok = true;
    if (!countShown && !sourceGateway && !destinationGateway) {
        // Pairs of the 2nd to n-th selected rows of each list.
        const int pairs = int(std::min(origins.size(), outputs.size()));
        // The shorter list sets the number of pairs: five inputs and three outputs give indexes 1
        // and 2 here, and the last two inputs are left out.
        for (int i = 1; ok && i < pairs && i <= further; ++i)
            ok = ApplyRunMapping(i, [&, i] {
                OrigIO_ListView->SelectOnly(origins.at(i));
                DestIO_ListView->SelectOnly(outputs.at(i));
            });
    } else if (!countShown && sourceGateway != destinationGateway) {
        // A run over the rows of the ordinary end, on the gateway end's
        // next free registers.
        TLegacyRowsList* list = destinationGateway ? OrigIO_ListView : DestIO_ListView;
        QLineEdit* box = destinationGateway ? DestIO_Edit : OrigIO_Edit;
        TUnit* gateway = destinationGateway ? FDestinationUnit : FSourceUnit;
        const bool typed = destinationGateway ? FDestinationTyped : FOriginTyped;
        const QList<int> rows = destinationGateway ? origins : outputs;
        int start = 0;
        // A box without a number makes the registers count from 0.
        if (!IsIntegerText(box->text(), &start))
            start = 0;
        for (int i = 1; ok && rows.size() >= 2 && i < rows.size() && i <= further && !FAbortRun; ++i)
            ok = ApplyRunMapping(i, [&, i] {
                list->SelectOnly(rows.at(i));
                QString location;
                // A member of the set keeps the register it has unless the user typed a new one.
                // With no register found, the text stays empty and the gateway names one.
                if (FMultiEdit && !typed)
                    location = RegisterOfMapping(FSet.value(i), destinationGateway);
                if (location.isEmpty())
                    location = gateway->GetIONameByDirection(start);
                box->setText(location);
            });
    } else if (countShown && NumMappings_SpinEdit->value() > 1) {
        if (FMultiEdit) {
            // The set again, from the typed registers on.
            int originStart = 0;
            int destinationStart = 0;
            IsIntegerText(OrigIO_Edit->text(), &originStart);
            IsIntegerText(DestIO_Edit->text(), &destinationStart);
            const bool originTyped = FOriginTyped;
            const bool destinationTyped = FDestinationTyped;
            for (int i = 1; ok && i <= further && !FAbortRun; ++i)
                ok = ApplyRunMapping(i, [&, i] {
                    // The two ends are decided separately: typing only a destination register
                    // moves the destinations, while the sources keep the registers they have.
                    const TMapping* target = FSet.value(i);
                    const QString origin = originTyped ? QString() : RegisterOfMapping(target, false);
                    const QString destination = destinationTyped ? QString() : RegisterOfMapping(target, true);
                    OrigIO_Edit->setText(origin.isEmpty() ? FSourceUnit->GetIONameByDirection(originStart) : origin);
                    DestIO_Edit->setText(
                        destination.isEmpty() ? FDestinationUnit->GetIONameByDirection(destinationStart) : destination);
                });
        } else if (FMapping) {
            // Without a set the source's maps create the further mappings themselves; they do not
            // pass through ApplyRunMapping one by one.
            AddRegisterMappings(NumMappings_SpinEdit->value());
        }
    }
    return ok;
}

void TMappingConfig_Form::MoveToSpareAddress(TUnit* gateway)
{
    // Collected before the move, while the pointers are still good.
    const QStringList ids = SetIDs();
    if (TMaps240c* image = TMaps240c::Of(gateway))
        image->AddSpareAddress();
    // The main window may load every list again: the set is found again by
    // its IDs.
    FListsReloaded = true;
    FindSetAgain(ids);
    const T240cHost& host = T240cHostSeam().Get();
    if (host.SelectedNode && host.RefreshNode)
        host.RefreshNode(host.SelectedNode());
}

// Has the source gateway's maps create the mappings that follow the edited one. If the destination
// has to change its address on the way, the rest is made in another round with the reduced count.
void TMappingConfig_Form::AddRegisterMappings(int count)
{
    const QString destination = DestIO_Edit->text().trimmed();
    // The edited mapping counts as the first of the run; a mapping that made
    // the destination gateway move is made once more after the move.
    while (count > 1) {
        // Looked up anew in each round, since the move may have had the lists made again and
        // FMapping replaced.
        TMaps240c* image = TMaps240c::Of(FSourceUnit);
        TMap240c* first = TMap240c::AsMap240c(FMapping);
        if (!image || !first)
            return;
        const int before = int(image->AllMappings().size());
        try {
            image->AddRegisterMappings(first, destination, count);
            return;
        } catch (const EChangeAddress&) {
            // The growth of the list tells how many were made before the move. If the count is 5
            // and the list has grown from 10 to 12, the next round runs with 3.
            const int made = int(TMaps240c::Of(FSourceUnit)->AllMappings().size()) - before;
            // Read before the move, because a changed address text is the only sign that a spare
            // address was found. Without that test the same exception could come back in each
            // round.
            const QString address = FDestinationUnit ? FDestinationUnit->GetAddressText() : QString();
            MoveToSpareAddress(FDestinationUnit);
            if (!FDestinationUnit || FDestinationUnit->GetAddressText() == address)
                return; // no spare address: the run cannot go on
            count -= made;
        }
    }
}

// Searches the source unit's mapping list or, if it has none, the gateway's maps, in the same
// order as DeleteMapping. Null means that there is neither or that the search gave nothing.
TMapping* TMappingConfig_Form::FindMappingByID(const QString& id) const
{
    if (const TMaps* maps = MapsOf(FSourceUnit))
        return maps->FindByID(id);
    if (const TMaps240c* gateway = TMaps240c::Of(FSourceUnit))
        return gateway->FindMappingByID(id);
    return nullptr;
}

// Lists the IDs in a fixed order: the set, the further mappings, and the edited mapping last. A
// null entry gives an empty text that holds its place, because FindSetAgain reads the list by
// position. With a set of three and nothing further, the edited mapping is at index 3.
QStringList TMappingConfig_Form::SetIDs() const
{
    QStringList ids;
    for (const QList<TMapping*>* list : {&FSet, &FFurther})
        for (const TMapping* mapping : *list)
            ids.append(mapping ? mapping->GetID() : QString());
    ids.append(FMapping ? FMapping->GetID() : QString());
    return ids;
}

// Turns the IDs from SetIDs back into pointers after a reload. The two lists must still have the
// length they had when the IDs were collected, or the positions no longer match. A mapping that is
// gone becomes null.
void TMappingConfig_Form::FindSetAgain(const QStringList& ids)
{
    const auto find = [this](const QString& id) { return id.isEmpty() ? nullptr : FindMappingByID(id); };
    int i = 0;
    for (QList<TMapping*>* list : {&FSet, &FFurther})
        for (TMapping*& mapping : *list)
            mapping = find(ids.value(i++));
    // Only this list drops its nulls. The set keeps them, because a run addresses its members by
    // index.
    FFurther.removeAll(nullptr);
    FMapping = find(ids.value(i));
    // The dialog's own rows were filled from the old list, so they are emptied and the next call
    // of MappingList fills them again.
    FOwnRows.Clear();
    FOwnRowsFilled = false;
}

// Gives the register a mapping has now at one end, or an empty text if it has none, in which case
// the run asks the unit for a register. An image location of "-1" counts as none, and so does a
// source that is no gateway mapping.
QString TMappingConfig_Form::RegisterOfMapping(const TMapping* mapping, bool destination) const
{
    if (!mapping)
        return {};
    // The unit's method takes a pointer to a non-const mapping, hence the cast.
    if (destination)
        return FDestinationUnit ? FDestinationUnit->GetIncomingMappingText(const_cast<TMapping*>(mapping)) : QString();
    if (const auto* gatewayMapping = dynamic_cast<const TMap240c*>(mapping))
        return gatewayMapping->GetImageLocationText() == QLatin1String("-1") ? QString()
                                                                             : gatewayMapping->GetImageLocationText();
    return {};
}

// The leading :: in the body picks the free function of the same name; without it the method would
// call itself endlessly.
void TMappingConfig_Form::RefreshCommsFailMappings(TMapping* mapping)
{
    ::RefreshCommsFailMappings(mapping);
}
