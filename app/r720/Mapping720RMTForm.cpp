/*
 * Edits the mappings of a TUnit720RMT: a modal dialog turns a T720RMTMappingForm into widgets and
 * back, and a table frame lists the mappings and starts adding, editing and deleting. Run resets
 * the fields, fills the lists from MappingUnit, loads the form when editing, and copies the result
 * back only once Apply has passed validation. FDestinationUnit and FDestListMode decide how the
 * destination list and its text field follow one another; FGuard keeps handlers from answering
 * changes the dialog makes itself. The frame lends its row model to the unit's image and runs its
 * commands inside RunProjectChange.
 */
#include "app/r720/Mapping720RMTForm.h"

#include "devices/r720/Unit720RMR.h"
#include "devices/r720/Unit720RMT.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "foundation/widgets/NamedControls.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/io/IOCommon.h"
#include "legacy/io/InputOutput.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/mappings/UnitRetype.h"
#include "n8model/units/UnitN8Class.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitInterfaces.h"
#include "project/units/UnitObject.h"
#include "views/frames/FrameBase.h"
#include "views/tables/ProgramImages.h"
#include "views/tables/RowListModel.h"
#include "views/tree/TreeImages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString NoneText = QStringLiteral("None");
const QString SelectRegisterText = QStringLiteral("Select I/O Register");
constexpr int UnitRole = Qt::UserRole + 10;

// The unit pointer travels in the row as a quintptr under UnitRole. A null item and the "Unknown
// Unit" row, which stores 0, both give nullptr, so a caller that must tell them apart has to test
// the row first.
TUnit* UnitOfItem(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<TUnit*>(item->data(0, UnitRole).value<quintptr>()) : nullptr;
}

// The "None" entry stores 0 and so reads as nullptr. An empty combo gives the same result, because
// its current data is an invalid QVariant that converts to 0.
TUnit* UnitOfCombo(const QComboBox* combo)
{
    return reinterpret_cast<TUnit*>(combo->currentData().value<quintptr>());
}

// The register list of an N8 destination: its registers take mappings
// one by one, each with its description.
bool HasRegisterList(const TUnit& unit)
{
    return dynamic_cast<const TUnitN8Class*>(&unit) != nullptr;
}

// The picture of an input row: its I/O type's from the program's images.
QIcon InputIcon(const TInputOutput* io)
{
    return io ? ProgramImageIcon(IOTypeImageIndex(io->GetIOType(), false)) : QIcon();
}

// The picture of a destination unit row, as the project tree shows units.
QIcon UnitRowIcon(bool unknown)
{
    return QIcon(TreeImages().value(unknown ? UnknownUnitImageIndex : UnitRowImageIndex));
}

// Blanks around the number are ignored, so " 12 " reads as 12. Callers give number a starting
// value and use it only when the result is true.
bool IsNumber(const QString& text, qint32& number)
{
    return TryTextToInt(text.trimmed(), number);
}

// The script kind a register of the unit gives a block mapping trigger: the
// rotary-switch set points 2, the other set points 1.
int ScriptKindOfRegister(int reg)
{
    // Registers 12 and 13 give 2, registers 14 and 15 give 1, and other numbers give 0, which the
    // row carries as its script kind beside the address.
    if (reg == 12 || reg == 13)
        return 2;
    if (reg == 14 || reg == 15)
        return 1;
    return 0;
}

// Edit_DestIO as the units' pickers see it.
class TDestIOField : public IDestinationField
{
public:
    // Holds a reference to the dialog, so the field must not outlive it;
    // DestImage_SpeedButtonClick creates it on the stack for the length of one picker call.
    explicit TDestIOField(TForm_720RMTMapping& form) : FForm(form) {}
    QString Text() const override { return FForm.Edit_DestIO->text(); }
    void SetText(const QString& text) override { FForm.Edit_DestIO->setText(text); }
    QString ChosenOutput() const override
    {
        // Gives a name only when the selected row carries an output. The "Select I/O Register" row
        // and the register rows of an N8 unit are added with a null data pointer, so for them the
        // picker gets an empty string.
        const QList<int> rows = FForm.DestIOModel()->SelectedRows();
        const auto* output =
            rows.isEmpty() ? nullptr : dynamic_cast<TInputOutput*>(FForm.DestIOModel()->RowData(rows.first()));
        return output ? output->GetIOName() : QString();
    }
    int StartNumber() const override
    {
        // Minus one stands for "no number typed", which leaves 0 usable as a real start address.
        qint32 number = -1;
        return IsNumber(Text(), number) ? number : -1;
    }
    void ChooseOutput(const QString& ioName, int number) override
    {
        // An empty name means the picker chose by number. The number is then only written to the
        // field, while a name goes through SelectDestOutput, which also selects the matching row
        // in the list.
        if (ioName.isEmpty())
            SetText(QString::number(number));
        else
            FForm.SelectDestOutput(ioName);
    }

private:
    TForm_720RMTMapping& FForm;
};

} // namespace

// ---- Input lists ----

void T720RMTInputList::dragEnterEvent(QDragEnterEvent* event)
{
    // Without an AcceptsFrom hook the list refuses drops altogether. The same question is asked
    // again on move and on drop, so the hook should give the same answer for one source throughout
    // a drag.
    if (AcceptsFrom && AcceptsFrom(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void T720RMTInputList::dragMoveEvent(QDragMoveEvent* event)
{
    if (AcceptsFrom && AcceptsFrom(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Hands the drop to the Dropped hook with the source widget and the row under the pointer. That
// row is null when the drop lands below the last one, which the dialog takes as "append". With
// IgnoreAction as the result, the source view does not remove the dragged rows after the drag.
void T720RMTInputList::dropEvent(QDropEvent* event)
{
    if (!AcceptsFrom || !AcceptsFrom(event->source())) {
        event->ignore();
        return;
    }
    // The rows move by the dialog's rules, not by the view's own.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (Dropped)
        Dropped(event->source(), itemAt(event->position().toPoint()));
}

// ---- Dialog ----

TForm_720RMTMapping::TForm_720RMTMapping(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("Form_720RMTMapping"));
    setWindowTitle(QStringLiteral("Mapping Configuration"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    auto* column = new QVBoxLayout(this);

    // Header: name, source unit, repeaters.
    auto* header = new QGridLayout;
    Edit_MappingName = Named<QLineEdit>("Edit_MappingName", this);
    Edit_MappingName->setMaxLength(100);
    SetActiveControl(Edit_MappingName);
    Label_UnitName = Named<QLabel>("Label_UnitName", this);
    header->addWidget(new QLabel(QStringLiteral("Mapping Name"), this), 0, 0);
    header->addWidget(Edit_MappingName, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("Source Unit:"), this), 1, 0);
    header->addWidget(Label_UnitName, 1, 1);
    column->addLayout(header);

    Panel_Repeaters = Named<QFrame>("Panel_Repeaters", this);
    auto* repeaters = new QGridLayout(Panel_Repeaters);
    repeaters->addWidget(new QLabel(QStringLiteral("Via Repeaters"), Panel_Repeaters), 0, 0, 1, 5);
    // Pointers to the members themselves, so the loop can both create a combo box and store it in
    // its own field. The order here is the repeater order that GetRepeaterCombo also uses.
    QComboBox** combos[] = {&SandF1_ComboBox, &SandF2_ComboBox, &SandF3_ComboBox, &SandF4_ComboBox, &SandF5_ComboBox};
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(QString::number(i + 1), Panel_Repeaters);
        label->setObjectName(QStringLiteral("Label_Repeater%1").arg(i + 1));
        *combos[i] =
            Named<QComboBox>(QStringLiteral("SandF%1_ComboBox").arg(i + 1).toLatin1().constData(), Panel_Repeaters);
        (*combos[i])->setMinimumWidth(110);
        repeaters->addWidget(label, 1, i);
        repeaters->addWidget(*combos[i], 2, i);
        // The label of the fifth repeater alone is kept, because it is greyed together with its
        // combo box when version 1 is forced.
        if (i == 4)
            Label_Repeater5 = label;
    }
    column->addWidget(Panel_Repeaters);

    PageControl = Named<QTabWidget>("PageControl", this);
    // Page "Mapping".
    auto* mapping = new QWidget(PageControl);
    mapping->setObjectName(QStringLiteral("TabSheet_Mapping"));
    auto* mappingRow = new QHBoxLayout(mapping);
    auto* selectedBox = new QGroupBox(QStringLiteral("From  Inputs"), mapping);
    auto* selectedColumn = new QVBoxLayout(selectedBox);
    ListView_SelectedInputs = Named<T720RMTInputList>("ListView_SelectedInputs", selectedBox);
    ListView_SelectedInputs->setHeaderLabels({QStringLiteral("Input"), QStringLiteral("Inv")});
    ListView_SelectedInputs->setRootIsDecorated(false);
    // Single selection matters here: the handlers for inverting, deleting and moving work on
    // currentItem, which then is the row the user picked or dragged. The list of available inputs
    // allows several rows, as AddSelectedAvailableInputs walks its whole selection.
    ListView_SelectedInputs->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView_SelectedInputs->setDragEnabled(true);
    ListView_SelectedInputs->setAcceptDrops(true);
    ListView_SelectedInputs->setDragDropMode(QAbstractItemView::DragDrop);
    ListView_SelectedInputs->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListView_SelectedInputs->header()->resizeSection(0, 150);
    selectedColumn->addWidget(ListView_SelectedInputs);
    auto* invert = new QAction(QStringLiteral("Invert"), ListView_SelectedInputs);
    invert->setObjectName(QStringLiteral("Invert1"));
    invert->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    auto* remove = new QAction(QStringLiteral("Delete"), ListView_SelectedInputs);
    remove->setObjectName(QStringLiteral("Context_SelectedInputDelete"));
    ListView_SelectedInputs->addActions({invert, remove});
    // The same two actions serve twice: as the list's own right-click menu through
    // ActionsContextMenu, and in this QMenu, which eventFilter opens at the current row when Space
    // is pressed.
    SelectedInputsMenu = new QMenu(ListView_SelectedInputs);
    SelectedInputsMenu->setObjectName(QStringLiteral("PopupMenu_SelectedInputs"));
    SelectedInputsMenu->addActions({invert, remove});
    mappingRow->addWidget(selectedBox);

    auto* availableBox = new QGroupBox(QStringLiteral("Available Inputs"), mapping);
    auto* availableColumn = new QVBoxLayout(availableBox);
    ListView_OrigIO = Named<T720RMTInputList>("ListView_OrigIO", availableBox);
    ListView_OrigIO->setHeaderHidden(true);
    ListView_OrigIO->setRootIsDecorated(false);
    ListView_OrigIO->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView_OrigIO->setDragEnabled(true);
    ListView_OrigIO->setAcceptDrops(true);
    ListView_OrigIO->setDragDropMode(QAbstractItemView::DragDrop);
    ListView_OrigIO->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* add = new QAction(QStringLiteral("Add to list"), ListView_OrigIO);
    add->setObjectName(QStringLiteral("Context_InputAdd"));
    add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    ListView_OrigIO->addAction(add);
    AvailableInputsMenu = new QMenu(ListView_OrigIO);
    AvailableInputsMenu->setObjectName(QStringLiteral("PopupMenu_AvailableInputs"));
    AvailableInputsMenu->addAction(add);
    availableColumn->addWidget(ListView_OrigIO);
    mappingRow->addWidget(availableBox);

    auto* destination = new QVBoxLayout;
    auto* unitBox = new QGroupBox(QStringLiteral("Destination Unit"), mapping);
    auto* unitColumn = new QVBoxLayout(unitBox);
    ListView_DestUnit = Named<QTreeWidget>("ListView_DestUnit", unitBox);
    ListView_DestUnit->setHeaderHidden(true);
    ListView_DestUnit->setRootIsDecorated(false);
    ListView_DestUnit->setMaximumHeight(110);
    Edit_DestUnit = Named<QLineEdit>("Edit_DestUnit", unitBox);
    unitColumn->addWidget(ListView_DestUnit);
    unitColumn->addWidget(Edit_DestUnit);
    destination->addWidget(unitBox);
    auto* ioBox = new QGroupBox(QStringLiteral("Destination IO"), mapping);
    auto* ioColumn = new QVBoxLayout(ioBox);
    ListView_DestIO = new TRowListView(ioBox, 2);
    ListView_DestIO->setObjectName(QStringLiteral("ListView_DestIO"));
    ListView_DestIO->Model()->SetColumnCaption(0, QStringLiteral("IO Name"));
    ListView_DestIO->Model()->SetColumnCaption(1, QStringLiteral("#"));
    ListView_DestIO->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView_DestIO->setRootIsDecorated(false);
    ListView_DestIO->setMinimumHeight(180);
    ListView_DestIO->header()->resizeSection(0, 170);
    ioColumn->addWidget(ListView_DestIO);
    auto* ioRow = new QHBoxLayout;
    ioRow->addWidget(new QLabel(QStringLiteral("First Output Address"), ioBox));
    Edit_DestIO = Named<QLineEdit>("Edit_DestIO", ioBox);
    DestImage_SpeedButton = Named<QPushButton>("DestImage_SpeedButton", ioBox);
    DestImage_SpeedButton->setText(QStringLiteral("..."));
    DestImage_SpeedButton->setAutoDefault(false);
    DestImage_SpeedButton->setMaximumWidth(30);
    ioRow->addWidget(Edit_DestIO);
    ioRow->addWidget(DestImage_SpeedButton);
    ioColumn->addLayout(ioRow);
    destination->addWidget(ioBox);
    mappingRow->addLayout(destination);
    PageControl->addTab(mapping, QStringLiteral("Mapping"));

    // Page "Advanced".
    auto* advanced = new QWidget(PageControl);
    advanced->setObjectName(QStringLiteral("TabSheet_Advanced"));
    auto* advancedColumn = new QVBoxLayout(advanced);
    auto* counts = new QGridLayout;
    SpinEdit_TransmitCount = Named<QSpinBox>("SpinEdit_TransmitCount", advanced);
    // The range 1 to 8 matches the codes 0 to 7 that SetTransmitCountCode and GetTransmitCountCode
    // work with; change one and the other must follow.
    SpinEdit_TransmitCount->setRange(1, 8);
    Edit_Delay = Named<QLineEdit>("Edit_Delay", advanced);
    counts->addWidget(new QLabel(QStringLiteral("Transmit Count"), advanced), 0, 0);
    counts->addWidget(SpinEdit_TransmitCount, 0, 1);
    counts->addWidget(new QLabel(QStringLiteral("Delay before Tx"), advanced), 1, 0);
    counts->addWidget(Edit_Delay, 1, 1);
    counts->addWidget(new QLabel(QStringLiteral("(0-128s)"), advanced), 1, 2);
    counts->setColumnStretch(3, 1);
    advancedColumn->addLayout(counts);
    // Builds one group of four time fields with a "Disable" box. It stores the created widgets
    // through the pointers and the reference it is given, so one body fills both the update time
    // and the paralysis time members.
    const auto timeGroup = [advanced](const QString& title, const char* const names[4], QLineEdit** edits[4],
                                      const char* disableName, QCheckBox*& disable) {
        auto* group = new QGroupBox(title, advanced);
        auto* grid = new QGridLayout(group);
        grid->addWidget(new QLabel(QStringLiteral("[dd:hh:mm:ss]"), group), 0, 0, 1, 4);
        // Maximum text lengths in the order days, hours, minutes, seconds; they match the order of
        // the name and pointer arrays passed in, which are read with the same index.
        static const int lengths[] = {3, 2, 2, 5};
        for (int i = 0; i < 4; ++i) {
            *edits[i] = Named<QLineEdit>(names[i], group);
            (*edits[i])->setMaxLength(lengths[i]);
            (*edits[i])->setMaximumWidth(60);
            grid->addWidget(*edits[i], 1, i);
        }
        disable = Named<QCheckBox>(disableName, group);
        disable->setText(QStringLiteral("Disable"));
        grid->addWidget(disable, 1, 4);
        grid->addWidget(new QLabel(QStringLiteral("Max: 22:18:08:00"), group), 2, 0, 1, 4);
        return group;
    };
    static const char* const timerNames[] = {"Edit_TimerDays", "Edit_TimerHours", "Edit_TimerMinutes",
                                             "Edit_TimerSeconds"};
    QLineEdit** timerEdits[] = {&Edit_TimerDays, &Edit_TimerHours, &Edit_TimerMinutes, &Edit_TimerSeconds};
    advancedColumn->addWidget(
        timeGroup(QStringLiteral("Update Time"), timerNames, timerEdits, "CheckBox_Disable", CheckBox_Disable));
    static const char* const paralysisNames[] = {"Edit_ParalysisDays", "Edit_ParalysisHours", "Edit_ParalysisMinutes",
                                                 "Edit_ParalysisSeconds"};
    QLineEdit** paralysisEdits[] = {&Edit_ParalysisDays, &Edit_ParalysisHours, &Edit_ParalysisMinutes,
                                    &Edit_ParalysisSeconds};
    advancedColumn->addWidget(timeGroup(QStringLiteral("Paralysis Time"), paralysisNames, paralysisEdits,
                                        "CheckBox_ParalysisDisable", CheckBox_ParalysisDisable));
    CheckBox_ForceType1Mapping = Named<QCheckBox>("CheckBox_ForceType1Mapping", advanced);
    CheckBox_ForceType1Mapping->setText(QStringLiteral("Force Version 1 protocol"));
    advancedColumn->addWidget(CheckBox_ForceType1Mapping);
    advancedColumn->addStretch(1);
    PageControl->addTab(advanced, QStringLiteral("Advanced"));
    column->addWidget(PageControl, 1);

    OK_BitBtn = Named<QPushButton>("OK_BitBtn", this);
    OK_BitBtn->setText(QStringLiteral("Apply"));
    OK_BitBtn->setDefault(true);
    Cancel_BitBtn = Named<QPushButton>("Cancel_BitBtn", this);
    Cancel_BitBtn->setText(QStringLiteral("Cancel"));
    Cancel_BitBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK_BitBtn);
    buttons->addWidget(Cancel_BitBtn);
    column->addLayout(buttons);
    resize(860, 520);

    // Drag and drop between the two input lists.
    ListView_SelectedInputs->AcceptsFrom = [](QObject*) { return true; };
    // The list accepts drops from whatever source, and DroppedOnSelected then sorts them out: it
    // acts for the two input lists and returns without a change for other sources.
    ListView_SelectedInputs->Dropped = [this](QObject* source, QTreeWidgetItem* target) {
        DroppedOnSelected(source, target);
    };
    ListView_OrigIO->AcceptsFrom = [this](QObject* source) { return source == ListView_SelectedInputs; };
    ListView_OrigIO->Dropped = [this](QObject* source, QTreeWidgetItem*) { DroppedOnAvailable(source); };

    connect(invert, &QAction::triggered, this, [this] { Invert1Click(); });
    connect(remove, &QAction::triggered, this, [this] { Context_SelectedInputDeleteClick(); });
    connect(add, &QAction::triggered, this, [this] { AddSelectedAvailableInputs(); });
    connect(ListView_OrigIO, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { AddAvailableInput(item); });
    connect(ListView_DestUnit, &QTreeWidget::itemSelectionChanged, this, [this] { ListView_DestUnitSelectItem(); });
    connect(ListView_DestIO->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ListView_DestIOSelectItem(); });
    // textEdited fires only for the user's typing, not for setText. Code that sets this field
    // itself must therefore call Edit_DestIOChange or DoSelectDestIO when the list should follow.
    connect(Edit_DestIO, &QLineEdit::textEdited, this, [this] { Edit_DestIOChange(); });
    connect(DestImage_SpeedButton, &QPushButton::clicked, this, [this] { DestImage_SpeedButtonClick(); });
    // The check boxes are connected by clicked, which setChecked does not emit. So the setters and
    // LoadForm can set a box without starting its handler.
    connect(CheckBox_Disable, &QCheckBox::clicked, this, [this] { CheckBox_DisableClick(); });
    connect(CheckBox_ParalysisDisable, &QCheckBox::clicked, this, [this] { CheckBox_ParalysisDisableClick(); });
    connect(CheckBox_ForceType1Mapping, &QCheckBox::clicked, this, [this] { CheckBox_ForceType1MappingClick(); });
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { OK_BitBtnClick(); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    ListView_SelectedInputs->installEventFilter(this);
    ListView_OrigIO->installEventFilter(this);
    Edit_DestIO->installEventFilter(this);
}

TForm_720RMTMapping::~TForm_720RMTMapping() = default;

TRowListModel* TForm_720RMTMapping::DestIOModel() const
{
    return ListView_DestIO->Model();
}

// Shows the dialog for one mapping and returns true only if it was applied. The order matters: the
// reset clears FGuard and the old unit, the lists are filled next, and LoadForm comes last because
// it looks up inputs, repeaters and the destination in those lists. On Cancel the caller's form
// stays as it was.
bool TForm_720RMTMapping::Run(T720RMTMappingForm& form, const std::function<bool(T720RMTMappingForm& form)>& validate)
{
    // A hook that is not set counts as "supported", so the repeaters show unless RepeaterSupport
    // is present and says no. Version1ProtocolSupport is read in the same way.
    SetRepeatersVisible(!RepeaterSupport || RepeaterSupport());
    PageControl->setCurrentIndex(0);
    Label_UnitName->setText(MappingUnit ? MappingUnit->GetUnitName() : QString());
    ResetForNewMapping();
    FillAvailableInputs();
    FillDestinationUnits();
    FillRepeaterCombos();
    // A form with neither inputs nor a destination unit counts as a new mapping. It is not loaded,
    // so the defaults from ResetForNewMapping stay, even if the form has other fields filled.
    const bool editing = !form.Inputs.isEmpty() || !form.DestinationUnit.isEmpty();
    if (editing) {
        LoadForm(form);
    } else {
        CheckBox_ForceType1Mapping->setChecked(false);
        CheckBox_ForceType1Mapping->setVisible(!Version1ProtocolSupport || Version1ProtocolSupport());
    }
    FValidate = validate;
    // The pointer is valid only while the dialog is open: OK_BitBtnClick writes through it, and it
    // is cleared again right after ShowModal, together with the validation hook.
    FForm = &form;
    const int result = ShowModal();
    FValidate = nullptr;
    FForm = nullptr;
    return result == mrOk;
}

void TForm_720RMTMapping::LoadForm(const T720RMTMappingForm& form)
{
    Edit_MappingName->setText(form.Name);
    // The form counts from 1 and the code from 0: a stored count of 3 becomes code 2 and shows as
    // 3. A stored 0 becomes -1, which is bounded to 0 and shows as 1.
    SetTransmitCountCode(form.TransmitCount - 1);
    Edit_Delay->setText(form.Delay);
    // The enabled state is set before the texts. When it is off, the setter has already put "0" in
    // the four fields, and the stored texts are not loaded.
    SetTimerEnabled(form.TimerEnabled);
    if (form.TimerEnabled) {
        Edit_TimerDays->setText(form.TimerDays);
        Edit_TimerHours->setText(form.TimerHours);
        Edit_TimerMinutes->setText(form.TimerMinutes);
        Edit_TimerSeconds->setText(form.TimerSeconds);
    }
    SetParalysisEnabled(form.ParalysisEnabled);
    if (form.ParalysisEnabled) {
        Edit_ParalysisDays->setText(form.ParalysisDays);
        Edit_ParalysisHours->setText(form.ParalysisHours);
        Edit_ParalysisMinutes->setText(form.ParalysisMinutes);
        Edit_ParalysisSeconds->setText(form.ParalysisSeconds);
    }
    for (const T720RMTMappingInput& input : form.Inputs)
        AddStoredInput(input);
    // The developer switch hides the option for new mappings only: a
    // mapping that was forced to version 1 shows it checked, and stays
    // forced unless it is cleared.
    CheckBox_ForceType1Mapping->setVisible(form.ForceType1 || !Version1ProtocolSupport || Version1ProtocolSupport());
    // This has to happen before the destination is selected, because selecting it can run
    // ApplyForceVersion1, which reads this box to decide whether repeater 5 is locked.
    CheckBox_ForceType1Mapping->setChecked(form.ForceType1);
    // The repeaters, then the destination (its choice may lock repeater 5).
    for (int i = 0; i < 5; ++i) {
        // Finds the stored unit ID among the combo's units, starting at 1 since item 0 is "None".
        // A missing entry in the form or an ID that is not in the list leaves found at 0, so the
        // combo shows "None".
        QComboBox* combo = GetRepeaterCombo(i + 1);
        const QString reference = form.Repeaters.value(i);
        int found = 0;
        for (int item = 1; item < combo->count(); ++item) {
            const auto* unit = reinterpret_cast<TUnit*>(combo->itemData(item).value<quintptr>());
            if (unit && unit->GetUnitID() == reference)
                found = item;
        }
        combo->setCurrentIndex(found);
    }
    TUnits* units = MappingUnit ? TUnits::AsUnits(MappingUnit->GetUnitList()) : nullptr;
    TUnit* destination = nullptr;
    if (units && !form.DestinationUnit.isEmpty())
        destination = units->FindByID(form.DestinationUnit);
    if (destination) {
        // Selecting the row runs ListView_DestUnitSelectItem, which fills the output list, sets
        // FDestListMode and clears or presets the destination texts. The stored texts are
        // therefore written only afterwards.
        SelectDestinationUnit(destination);
    } else if (!form.DestinationUnit.isEmpty()) {
        // The unit is not in the list, so the "Unknown Unit" row is selected, which opens the two
        // address fields for typing. Its handler empties Edit_DestUnit, hence the address is
        // written after it: a hash reference shows as its plain number, other text as "--Error--".
        SelectDestinationUnit(nullptr);
        Edit_DestUnit->setText(IsHashRef(form.DestinationUnit) ? QString::number(HashRefToAddress(form.DestinationUnit))
                                                               : QStringLiteral("--Error--"));
    }
    FGuard = true;
    Edit_DestIO->setText(form.DestinationIOText);
    FGuard = false;
    // A stored name finds its row by output name. Without one, the number in the text field is
    // looked up instead, and a text that is not a number leaves the list selection alone.
    if (!form.DestinationIOName.isEmpty())
        SelectDestOutput(form.DestinationIOName);
    else
        DoSelectDestIO();
}

void TForm_720RMTMapping::SetRepeatersVisible(bool visible)
{
    FRepeatersVisible = visible;
    Panel_Repeaters->setVisible(visible);
}

void TForm_720RMTMapping::ResetForNewMapping()
{
    // Cleared first because SetTimerEnabled and SetParalysisEnabled return at once while the guard
    // is set, which would leave the earlier mapping's state in the dialog.
    FGuard = false;
    // Code 2 is a transmit count of 3. The update time then starts at 10 minutes, and the
    // paralysis time starts disabled with its four fields at "0".
    SetTransmitCountCode(2);
    Edit_Delay->setText(QStringLiteral("0"));
    SetTimerEnabled(true);
    Edit_TimerDays->setText(QStringLiteral("0"));
    Edit_TimerHours->setText(QStringLiteral("0"));
    Edit_TimerMinutes->setText(QStringLiteral("10"));
    Edit_TimerSeconds->setText(QStringLiteral("0"));
    SetParalysisEnabled(false);
    FDestinationUnit = nullptr;
    FDestListMode = 0;
    FRegisterDescriptions.clear();
    ListView_SelectedInputs->clear();
    Edit_DestUnit->clear();
    Edit_DestIO->clear();
    Edit_MappingName->clear();
    DestIOModel()->Clear();
    // Both destination fields stay locked until a unit row is chosen; ListView_DestUnitSelectItem
    // opens the ones the chosen kind of unit needs.
    Edit_DestUnit->setReadOnly(true);
    Edit_DestIO->setReadOnly(true);
    ListView_DestUnit->clearSelection();
    FRepeater5Locked = false;
    SandF5_ComboBox->setEnabled(true);
    Label_Repeater5->setEnabled(true);
}

// Lists the source unit's inputs and stores address, script kind and invert flag in the row. Later
// steps work from these roles and not from the TInputOutput object. Without a unit or without an
// I/O list the view stays empty.
void TForm_720RMTMapping::FillAvailableInputs()
{
    ListView_OrigIO->clear();
    const TInputOutputs* list = MappingUnit ? InputOutputsOf(MappingUnit) : nullptr;
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        const auto* io = dynamic_cast<const TInputOutput*>(list->Item(i));
        if (!io || io->IsNonInput())
            continue;
        auto* row = new QTreeWidgetItem(ListView_OrigIO, {io->GetCaption()});
        row->setIcon(0, InputIcon(io));
        row->setData(0, AddressRole, io->GetAddress());
        row->setData(0, ScriptKindRole, ScriptKindOfRegister(io->GetAddress()));
        row->setData(0, InvertRole, false);
    }
}

// Offers "Unknown Unit" first, then the units of the same project list that have outputs and take
// I/O or block mappings. The guard is held throughout, so clearing the old rows does not reach the
// selection handler.
void TForm_720RMTMapping::FillDestinationUnits()
{
    FGuard = true;
    ListView_DestUnit->clear();
    auto* unknown = new QTreeWidgetItem(ListView_DestUnit, {QStringLiteral("Unknown Unit")});
    unknown->setData(0, UnitRole, quintptr(0));
    unknown->setIcon(0, UnitRowIcon(true));
    if (TUnits* units = MappingUnit ? TUnits::AsUnits(MappingUnit->GetUnitList()) : nullptr)
        for (TUnit* unit : units->Units())
            if (!unit->HasNoOutputs() && (unit->SupportsIOMappings() || unit->SupportsBlockMappings())) {
                auto* row = new QTreeWidgetItem(ListView_DestUnit, {unit->GetUnitName()});
                row->setData(0, UnitRole, quintptr(unit));
                row->setIcon(0, UnitRowIcon(false));
            }
    ListView_DestUnit->clearSelection();
    FGuard = false;
}

// Rebuilds the five combos with "None" at index 0, followed by the units that pass the repeater
// filter for MappingUnit. LoadForm relies on index 0 being "None", both for its search and as its
// fallback.
void TForm_720RMTMapping::FillRepeaterCombos()
{
    TUnits* units = MappingUnit ? TUnits::AsUnits(MappingUnit->GetUnitList()) : nullptr;
    for (int n = 1; n <= 5; ++n) {
        QComboBox* combo = GetRepeaterCombo(n);
        combo->clear();
        combo->addItem(NoneText, quintptr(0));
        if (units)
            for (TUnit* unit : units->Units())
                if (LegacyRepeaterFilter(MappingUnit).Passes(*unit))
                    combo->addItem(unit->GetUnitName(), quintptr(unit));
        combo->setCurrentIndex(0);
    }
}

// Column 1 is only a picture of InvertRole: "Y" for true, "N" for false. Code that changes the
// role must call this afterwards, since ReadForm reads the role and the user sees the text.
void TForm_720RMTMapping::ShowInvert(QTreeWidgetItem* row)
{
    row->setText(1, row->data(0, InvertRole).toBool() ? QStringLiteral("Y") : QStringLiteral("N"));
}

// Copies an available input into the selected list, starting not inverted. The source row stays
// where it is and duplicates are not refused, so one input can be added more than once. Returns
// false for a null row or when MaxInputs is reached. A position below 0 or beyond the end appends.
bool TForm_720RMTMapping::AddAvailableInput(QTreeWidgetItem* available, int position)
{
    if (!available)
        return false;
    if (ListView_SelectedInputs->topLevelItemCount() >= MaxInputs) {
        ShowError(QStringLiteral("No more than 64 register values allowed in a block mapping"));
        return false;
    }
    auto* row = new QTreeWidgetItem({available->text(0)});
    row->setIcon(0, available->icon(0));
    row->setData(0, AddressRole, available->data(0, AddressRole));
    row->setData(0, ScriptKindRole, available->data(0, ScriptKindRole));
    row->setData(0, InvertRole, false);
    ShowInvert(row);
    if (position < 0 || position > ListView_SelectedInputs->topLevelItemCount())
        ListView_SelectedInputs->addTopLevelItem(row);
    else
        ListView_SelectedInputs->insertTopLevelItem(position, row);
    return true;
}

void TForm_720RMTMapping::AddSelectedAvailableInputs(int position)
{
    // The rows are collected from top to bottom, so they are added in list order and not in the
    // order they were clicked.
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < ListView_OrigIO->topLevelItemCount(); ++i)
        if (ListView_OrigIO->topLevelItem(i)->isSelected())
            rows.append(ListView_OrigIO->topLevelItem(i));
    for (QTreeWidgetItem* row : rows) {
        if (!AddAvailableInput(row, position))
            return;
        // Moves the insert place along with the rows. Dropping X and Y at position 1 puts X at 1
        // and Y at 2; with a fixed position Y would land before X.
        if (position >= 0)
            ++position;
    }
}

// Restores one input of a stored mapping. The available list must be filled already: it decides
// whether the address is still known, and supplies the icon and, if none is stored, the caption.
// Script kind and invert flag come from the stored input. An unknown address shows a message and
// is left out, and LoadForm goes on with the next input.
bool TForm_720RMTMapping::AddStoredInput(const T720RMTMappingInput& input)
{
    QTreeWidgetItem* available = nullptr;
    for (int i = 0; i < ListView_OrigIO->topLevelItemCount() && !available; ++i)
        if (ListView_OrigIO->topLevelItem(i)->data(0, AddressRole).toInt() == input.Address)
            available = ListView_OrigIO->topLevelItem(i);
    if (!available) {
        ShowError(QStringLiteral("Invalid Input data encounted"));
        return false;
    }
    auto* row =
        new QTreeWidgetItem(ListView_SelectedInputs, {input.Caption.isEmpty() ? available->text(0) : input.Caption});
    row->setIcon(0, available->icon(0));
    row->setData(0, AddressRole, input.Address);
    row->setData(0, ScriptKindRole, input.ScriptKind);
    row->setData(0, InvertRole, input.Invert);
    ShowInvert(row);
    return true;
}

// Handles both kinds of drop: rows from the available list are inserted before the target, and a
// row of this list is moved. Without a target, rows go to the end.
void TForm_720RMTMapping::DroppedOnSelected(QObject* source, QTreeWidgetItem* target)
{
    const int position = target ? ListView_SelectedInputs->indexOfTopLevelItem(target) : -1;
    if (source == ListView_OrigIO) {
        AddSelectedAvailableInputs(position);
        return;
    }
    if (source != ListView_SelectedInputs)
        return;
    QTreeWidgetItem* moved = ListView_SelectedInputs->currentItem();
    if (!moved || moved == target)
        return;
    // The row is taken out first and the target's index read afterwards, because removal shifts
    // the rows behind it. With A, B, C, dragging A onto C leaves B, C; C is now at 1, and
    // inserting there gives B, A, C.
    ListView_SelectedInputs->takeTopLevelItem(ListView_SelectedInputs->indexOfTopLevelItem(moved));
    const int place = target ? ListView_SelectedInputs->indexOfTopLevelItem(target) : -1;
    if (place < 0)
        ListView_SelectedInputs->addTopLevelItem(moved);
    else
        ListView_SelectedInputs->insertTopLevelItem(place, moved);
    ListView_SelectedInputs->setCurrentItem(moved);
}

// Dragging a selected input back to the available list removes it. The available list still has
// its own row for that input, so nothing needs to be added there.
void TForm_720RMTMapping::DroppedOnAvailable(QObject* source)
{
    if (source == ListView_SelectedInputs)
        Context_SelectedInputDeleteClick();
}

void TForm_720RMTMapping::Invert1Click()
{
    if (QTreeWidgetItem* row = ListView_SelectedInputs->currentItem()) {
        row->setData(0, InvertRole, !row->data(0, InvertRole).toBool());
        ShowInvert(row);
    }
}

void TForm_720RMTMapping::Context_SelectedInputDeleteClick()
{
    // Deleting a QTreeWidgetItem also takes it out of its tree, so no separate removal is needed.
    // With no current row nothing happens.
    if (QTreeWidgetItem* row = ListView_SelectedInputs->currentItem())
        delete row;
}

// Takes the zero-based code and bounds it to 0..7, so the box shows 1 to 8. A code of 9, for
// instance, shows as 8.
void TForm_720RMTMapping::SetTransmitCountCode(int code)
{
    SpinEdit_TransmitCount->setValue(qBound(0, code, 7) + 1);
}

int TForm_720RMTMapping::GetTransmitCountCode() const
{
    return SpinEdit_TransmitCount->value() - 1;
}

// Switches the update time on or off. Off makes the four fields read-only and overwrites them with
// "0"; switching on again only unlocks them, so earlier values do not come back. While FGuard is
// set the call has no effect, hence callers must have it clear.
void TForm_720RMTMapping::SetTimerEnabled(bool enabled)
{
    if (FGuard)
        return;
    FGuard = true;
    for (QLineEdit* edit : {Edit_TimerDays, Edit_TimerHours, Edit_TimerMinutes, Edit_TimerSeconds}) {
        edit->setReadOnly(!enabled);
        if (!enabled)
            edit->setText(QStringLiteral("0"));
    }
    CheckBox_Disable->setChecked(!enabled);
    FGuard = false;
}

void TForm_720RMTMapping::SetParalysisEnabled(bool enabled)
{
    if (FGuard)
        return;
    FGuard = true;
    for (QLineEdit* edit : {Edit_ParalysisDays, Edit_ParalysisHours, Edit_ParalysisMinutes, Edit_ParalysisSeconds}) {
        edit->setReadOnly(!enabled);
        if (!enabled)
            edit->setText(QStringLiteral("0"));
    }
    CheckBox_ParalysisDisable->setChecked(!enabled);
    FGuard = false;
}

void TForm_720RMTMapping::CheckBox_DisableClick()
{
    SetTimerEnabled(!CheckBox_Disable->isChecked());
}

void TForm_720RMTMapping::CheckBox_ParalysisDisableClick()
{
    SetParalysisEnabled(!CheckBox_ParalysisDisable->isChecked());
}

// Takes the repeater number from 1 to 5, not an index. Numbers outside are bounded, so 0 gives the
// first combo and 9 the fifth.
QComboBox* TForm_720RMTMapping::GetRepeaterCombo(int n) const
{
    QComboBox* const combos[] = {SandF1_ComboBox, SandF2_ComboBox, SandF3_ComboBox, SandF4_ComboBox, SandF5_ComboBox};
    return combos[qBound(1, n, 5) - 1];
}

// True when no chosen repeater lacks block mapping support. Combos at "None" are skipped, so a
// path without repeaters also counts as able to repeat.
bool TForm_720RMTMapping::RepeaterPathCanRepeat() const
{
    for (int n = 1; n <= 5; ++n)
        if (const TUnit* unit = UnitOfCombo(GetRepeaterCombo(n)); unit && !unit->SupportsBlockMappings())
            return false;
    return true;
}

// Repeaters must fill the path from the front: once a "None" is seen, a later unit is a gap. Unit,
// None, Unit gives false at the third combo, while Unit, Unit, None, None, None gives true.
bool TForm_720RMTMapping::RepeaterPathHasNoGap() const
{
    bool none = false;
    for (int n = 1; n <= 5; ++n) {
        const bool isNone = GetRepeaterCombo(n)->currentText().toUpper() == QLatin1String("NONE");
        if (none && !isNone)
            return false;
        none = none || isNone;
    }
    return true;
}

bool TForm_720RMTMapping::DestinationTakesBlocks() const
{
    return FDestinationUnit && FDestinationUnit->SupportsBlockMappings();
}

QString TForm_720RMTMapping::GetInputsText() const
{
    QStringList captions;
    for (int i = 0; i < ListView_SelectedInputs->topLevelItemCount(); ++i)
        captions.append(ListView_SelectedInputs->topLevelItem(i)->text(0));
    return captions.join(QStringLiteral(", "));
}

// Gives the first selected row or -1. Row 0 is a real output in list mode 0, but the "Select I/O
// Register" row in modes 1 and 2, so callers must check FDestListMode as well.
int TForm_720RMTMapping::SelectedDestIORow() const
{
    const QList<int> rows = DestIOModel()->SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

// Looks for the address in a fixed order: the selected register description in mode 2, the
// selected output in the other modes, then the typed number. With "Select I/O Register" chosen
// there is no address in the row, so the typed number counts. Returns false only if that is not a
// number either; its range is not checked here.
bool TForm_720RMTMapping::TryGetDestinationAddress(int& address) const
{
    const int row = SelectedDestIORow();
    if (FDestListMode == 2 && row > 0 && row <= FRegisterDescriptions.size()) {
        // Row 0 is the prompt, so row 1 belongs to description 0, which is why one is subtracted.
        address = FRegisterDescriptions.at(row - 1).Register;
        return true;
    }
    if (const auto* output =
            FDestListMode != 2 && row >= 0 ? dynamic_cast<TInputOutput*>(DestIOModel()->RowData(row)) : nullptr) {
        address = output->GetAddress();
        return true;
    }
    qint32 number = 0;
    if (!IsNumber(Edit_DestIO->text(), number))
        return false;
    address = number;
    return true;
}

// The strict form of TryGetDestinationAddress: it throws where the other returns false, so a
// caller must be ready for the exception while the destination is not filled in.
int TForm_720RMTMapping::GetDestinationAddress() const
{
    int address = 0;
    if (!TryGetDestinationAddress(address))
        throw Exception(QStringLiteral("Invalid destination IO Number"));
    return address;
}

// Gives the destination as a reference: the output's name when an output row is selected,
// otherwise a hash reference made from the register number. A typed number must lie within
// 0..65535; "300" gives a reference to 300, while "70000" or plain text gives an empty string.
QString TForm_720RMTMapping::GetDestinationRef() const
{
    const int row = SelectedDestIORow();
    if (FDestListMode == 2 && row > 0 && row <= FRegisterDescriptions.size())
        return AddressToHashRef(FRegisterDescriptions.at(row - 1).Register);
    if (const auto* output = row >= 0 ? dynamic_cast<TInputOutput*>(DestIOModel()->RowData(row)) : nullptr)
        return output->GetIOName();
    qint32 number = 0;
    if (!IsNumber(Edit_DestIO->text(), number) || number < 0 || number > 65535)
        return {};
    return AddressToHashRef(number);
}

// Locks repeater 5 when version 1 is forced and the destination takes block mappings but has fewer
// than five repeaters. The combo goes to "None" as it locks, so ReadForm cannot pick up a fifth
// unit. Unlocking enables it again but does not restore the earlier choice. A null unit unlocks.
void TForm_720RMTMapping::ApplyForceVersion1(TUnit* unit)
{
    const bool lock = CheckBox_ForceType1Mapping->isChecked() && unit && unit->GetRepeaterCount() < 5 &&
                      unit->SupportsBlockMappings();
    FRepeater5Locked = lock;
    if (lock)
        SandF5_ComboBox->setCurrentIndex(0);
    SandF5_ComboBox->setEnabled(!lock);
    Label_Repeater5->setEnabled(!lock);
}

void TForm_720RMTMapping::CheckBox_ForceType1MappingClick()
{
    ApplyForceVersion1(FDestinationUnit);
}

// Selects the row that holds the unit; nullptr matches the "Unknown Unit" row because that one
// stores 0. The selection signal then runs ListView_DestUnitSelectItem, which does the actual
// work. A unit that is not listed changes nothing.
void TForm_720RMTMapping::SelectDestinationUnit(TUnit* unit)
{
    for (int i = 0; i < ListView_DestUnit->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ListView_DestUnit->topLevelItem(i);
        if (UnitOfItem(row) == unit) {
            ListView_DestUnit->setCurrentItem(row);
            row->setSelected(true);
            return;
        }
    }
}

// Fills the list from the unit's register descriptions, with the prompt in row 0. Description i
// stands in row i + 1, and several methods count on that, so the rows must not be sorted or
// filtered apart from FRegisterDescriptions.
void TForm_720RMTMapping::FillRegisterDescriptions(TUnit& unit)
{
    TRowListModel* model = DestIOModel();
    model->Clear();
    model->AddRow(nullptr, SelectRegisterText, -1);
    FRegisterDescriptions = unit.GetIORegisterDescriptions(0, AllBroadKindsOutputsFirst());
    for (const TIORegisterDescription& description : FRegisterDescriptions) {
        const int row =
            model->AddRow(nullptr, description.Name, DrawIOTypeImage(description.IOType, description.UsageCount > 0));
        model->AddSubItem(row, QString::number(description.Register));
    }
}

// Sets up the destination part for the chosen unit and picks the list mode. Mode 0 lists outputs,
// or nothing for an unknown unit; mode 1 shows a single prompt row that opens the picker; mode 2
// lists register descriptions. The address field is open for typing in all of these cases except a
// known unit in mode 0.
void TForm_720RMTMapping::ListView_DestUnitSelectItem()
{
    if (FGuard)
        return;
    const QList<QTreeWidgetItem*> selected = ListView_DestUnit->selectedItems();
    QTreeWidgetItem* row = selected.isEmpty() ? nullptr : selected.first();
    // No row selected is different from "Unknown Unit": only the unit is forgotten, and the fields
    // and the output list stay as they are.
    if (!row) {
        FDestinationUnit = nullptr;
        return;
    }
    FRegisterDescriptions.clear();
    TUnit* unit = UnitOfItem(row);
    if (!unit) {
        // "Unknown Unit": the engineer types the unit and first output
        // addresses.
        DestIOModel()->Clear();
        Edit_DestUnit->setReadOnly(false);
        Edit_DestIO->setReadOnly(false);
        Edit_DestUnit->clear();
        Edit_DestIO->clear();
        FDestListMode = 0;
        FDestinationUnit = nullptr;
        ApplyForceVersion1(nullptr);
        return;
    }
    FDestinationUnit = unit;
    DestIOModel()->Clear();
    Edit_DestUnit->setReadOnly(true);
    Edit_DestIO->setReadOnly(true);
    Edit_DestIO->clear();
    if (unit->IsType240C() || HasRegisterList(*unit)) {
        ApplyForceVersion1(unit);
        Edit_DestIO->setReadOnly(false);
        Edit_DestUnit->setText(unit->GetUnitName());
        if (HasRegisterList(*unit)) {
            FillRegisterDescriptions(*unit);
            FDestListMode = 2;
        } else {
            DestIOModel()->AddRow(nullptr, SelectRegisterText, -1);
            FDestListMode = 1;
        }
        DestImage_SpeedButton->setVisible(true);
        DestImage_SpeedButton->setEnabled(true);
        // Preset with the unit's first free register, whose description
        // (if listed) is then selected.
        Edit_DestIO->setText(unit->GetOutputName());
        // setText does not emit textEdited, so the handler is called by hand. It needs
        // FDestListMode and the rows to be in place already, which is why the preset comes last.
        Edit_DestIOChange();
        return;
    }
    // Units on this path do not use the version 1 lock when they are selected, so a lock left by
    // the previously chosen unit is lifted here.
    FRepeater5Locked = false;
    SandF5_ComboBox->setEnabled(true);
    Label_Repeater5->setEnabled(true);
    if (const TInputOutputs* list = InputOutputsOf(unit)) {
        // A TUnit720RMR gets its own view of the outputs. Both fill methods write into the same
        // model, whose rows ListView_DestIOSelectItem later reads by caption.
        if (dynamic_cast<TUnit720RMR*>(unit))
            list->FillOutputSelectionView(*DestIOModel());
        else
            list->FillOutputsView(*DestIOModel());
    }
    Edit_DestUnit->setText(unit->GetUnitName());
    FDestListMode = 0;
    DestImage_SpeedButton->setVisible(true);
    // The button stays in sight but can be pressed only if the unit takes block mappings. F10 in
    // the address field follows the same state.
    DestImage_SpeedButton->setEnabled(unit->SupportsBlockMappings());
}

// Carries a row selection over to the address field, in a way that depends on the list mode. The
// guard keeps the list and the field from setting each other in turn.
void TForm_720RMTMapping::ListView_DestIOSelectItem()
{
    if (FGuard)
        return;
    FGuard = true;
    const int row = SelectedDestIORow();
    if (FDestListMode == 0) {
        if (row >= 0)
            Edit_DestIO->setText(DestIOModel()->Caption(row));
    } else if (FDestListMode == 1) {
        if (row >= 0) {
            // Choosing the prompt row opens the picker. The guard is released meanwhile, because
            // handlers that test it would otherwise return at once for changes made while the
            // picker is open; it is set again for the rest of this method.
            FGuard = false;
            DestImage_SpeedButtonClick();
            FGuard = true;
        }
    } else {
        // With a row selected the field can be typed in. Row 0 leaves its text alone, so a
        // register that is not listed can be entered by hand; a row further down writes its
        // register number. If row 3 is chosen, the text becomes the register of description 2.
        Edit_DestIO->setReadOnly(row < 0);
        if (row > 0 && row <= FRegisterDescriptions.size())
            Edit_DestIO->setText(QString::number(FRegisterDescriptions.at(row - 1).Register));
    }
    FGuard = false;
}

// Follows the typed address with the list selection. The guard stays set meanwhile, so the newly
// selected row does not write its own text over what the user is typing.
void TForm_720RMTMapping::Edit_DestIOChange()
{
    if (FGuard)
        return;
    FGuard = true;
    DoSelectDestIO();
    FGuard = false;
}

void TForm_720RMTMapping::DoSelectDestIO()
{
    qint32 number = 0;
    if (!IsNumber(Edit_DestIO->text(), number))
        return;
    SelectDestIO(number);
}

// Selects the row that belongs to a number without touching the address field. In mode 2, with
// registers 5, 9 and 20 listed, 9 selects row 2, and 7 falls back to the prompt in row 0. In mode
// 0 an unknown number keeps the present selection. Mode 1 has only the prompt, so nothing is
// selected.
void TForm_720RMTMapping::SelectDestIO(int number)
{
    TRowListModel* model = DestIOModel();
    // The earlier guard value is kept and put back, because this runs both from Edit_DestIOChange
    // with the guard set and from LoadForm with it clear.
    const bool guarded = FGuard;
    FGuard = true;
    if (FDestListMode == 2) {
        int found = 0;
        for (int i = 0; i < FRegisterDescriptions.size(); ++i)
            if (FRegisterDescriptions.at(i).Register == number) {
                found = i + 1;
                break;
            }
        model->SelectAndShow(found);
    } else if (FDestListMode == 0) {
        int found = -1;
        for (int row = 0; row < model->Count(); ++row)
            if (const auto* output = dynamic_cast<TInputOutput*>(model->RowData(row));
                output && output->GetAddress() == number)
                found = row;
        if (found >= 0)
            model->SelectAndShow(found);
    }
    FGuard = guarded;
}

// Selects the first row whose output has this name and shows its caption in the address field. A
// name that is not in the list leaves both as they were. Prompt and register rows carry no output
// and are passed over.
void TForm_720RMTMapping::SelectDestOutput(const QString& ioName)
{
    TRowListModel* model = DestIOModel();
    for (int row = 0; row < model->Count(); ++row)
        if (const auto* output = dynamic_cast<TInputOutput*>(model->RowData(row));
            output && output->GetIOName() == ioName) {
            model->SelectAndShow(row);
            FGuard = true;
            Edit_DestIO->setText(model->Caption(row));
            FGuard = false;
            return;
        }
}

// Opens the picker that fits the destination unit and lets it fill the address field through
// TDestIOField. It needs a known unit and at least one selected input, since the number of inputs
// is the number of outputs the pickers are asked for.
void TForm_720RMTMapping::DestImage_SpeedButtonClick()
{
    TUnit* unit = FDestinationUnit;
    if (!unit)
        return;
    const int count = ListView_SelectedInputs->topLevelItemCount();
    if (count == 0) {
        MessageDlg(QStringLiteral("At least one register must be selected before configuring the destination unit"),
                   TMsgDlgType::mtInformation, mbOK);
        return;
    }
    TDestIOField field(*this);
    if (unit->IsType240C() || HasRegisterList(*unit)) {
        // One input counts as a single pick only if a block mapping is not possible: a repeater or
        // the destination does not take blocks, or version 1 is forced. One input without
        // repeaters, to a unit that takes blocks and with the box clear, still goes to the block
        // form with a count of 1.
        const bool single = count == 1 && (!RepeaterPathCanRepeat() || !DestinationTakesBlocks() ||
                                           CheckBox_ForceType1Mapping->isChecked());
        const QString before = Edit_DestIO->text();
        if (HasRegisterList(*unit)) {
            // An N8 picks in its register selector over its I/O list.
            if (const IUnitIORegisters* registers = unit->GetN8IORegisters()) {
                const int start = field.StartNumber();
                int picked = start;
                // The picked value starts as the present number, or -1 if the field holds none. It
                // is written only after mrOk and if it is 0 or more, so a cancelled selector
                // leaves the field unchanged.
                if (unit->SelectRegisterInRanges(this, start, registers->GetAddressRanges(IORegisterListFull), picked,
                                                 single ? 1 : count) == mrOk &&
                    picked >= 0)
                    field.SetText(QString::number(picked));
            }
        } else if (single) {
            unit->SelectSourceIOForControl(this, field, 0);
        } else {
            int value = -1;
            unit->ShowUserConfigEntryForm(this, value, field, 0, count);
        }
        // The picker writes with setText, which does not emit textEdited, so the list is brought
        // in line here, and only when the text really changed.
        if (Edit_DestIO->text() != before)
            DoSelectDestIO();
        return;
    }
    unit->FillMappingForm(this, field, 0, count);
}

// Places the menu under the current row for keyboard use. Without a current row, or if the row has
// no visible rectangle, it opens at the top left corner of the list. popup returns at once and
// does not wait for a choice.
void TForm_720RMTMapping::PopupAtCurrentRow(QTreeWidget* list, QMenu* menu)
{
    QTreeWidgetItem* row = list->currentItem();
    const QRect place = row ? list->visualItemRect(row) : QRect();
    menu->popup(list->viewport()->mapToGlobal(place.isValid() ? place.bottomLeft() : QPoint(0, 0)));
}

// Adds the keyboard handling of the two input lists and the address field. The keys handled here
// return true, so the widget itself never sees them; the rest goes on to the base form.
bool TForm_720RMTMapping::eventFilter(QObject* watched, QEvent* event)
{
    // Entering an input list with nothing selected selects its first row.
    if (event->type() == QEvent::FocusIn && (watched == ListView_SelectedInputs || watched == ListView_OrigIO)) {
        auto* list = static_cast<QTreeWidget*>(watched);
        if (list->selectedItems().isEmpty() && list->topLevelItemCount() > 0)
            list->setCurrentItem(list->topLevelItem(0));
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == ListView_SelectedInputs && key == Qt::Key_Delete) {
            Context_SelectedInputDeleteClick();
            return true;
        }
        if (watched == ListView_SelectedInputs && key == Qt::Key_Space) {
            PopupAtCurrentRow(ListView_SelectedInputs, SelectedInputsMenu);
            return true;
        }
        if (watched == ListView_OrigIO && key == Qt::Key_Space) {
            PopupAtCurrentRow(ListView_OrigIO, AvailableInputsMenu);
            return true;
        }
        if (watched == Edit_DestIO && key == Qt::Key_F10) {
            // F10 acts like a click on the picker button and respects its state. The key is
            // consumed even when the button is hidden or disabled.
            if (DestImage_SpeedButton->isVisible() && DestImage_SpeedButton->isEnabled())
                DestImage_SpeedButton->click();
            return true;
        }
    }
    return TForm_Base::eventFilter(watched, event);
}

// Collects the dialog's state into a new form without changing a widget. It reports doubtful input
// through flags such as DestinationInvalid and RepeaterGap instead of refusing it, so that the
// validation hook can judge.
T720RMTMappingForm TForm_720RMTMapping::ReadForm() const
{
    T720RMTMappingForm form;
    form.Name = Edit_MappingName->text();
    form.TransmitCount = GetTransmitCountCode() + 1;
    form.Delay = Edit_Delay->text();
    form.TimerEnabled = !CheckBox_Disable->isChecked();
    form.TimerDays = Edit_TimerDays->text();
    form.TimerHours = Edit_TimerHours->text();
    form.TimerMinutes = Edit_TimerMinutes->text();
    form.TimerSeconds = Edit_TimerSeconds->text();
    form.ParalysisEnabled = !CheckBox_ParalysisDisable->isChecked();
    form.ParalysisDays = Edit_ParalysisDays->text();
    form.ParalysisHours = Edit_ParalysisHours->text();
    form.ParalysisMinutes = Edit_ParalysisMinutes->text();
    form.ParalysisSeconds = Edit_ParalysisSeconds->text();
    for (int i = 0; i < ListView_SelectedInputs->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ListView_SelectedInputs->topLevelItem(i);
        // Inputs are taken in the order shown, from the roles stored in the rows; only the caption
        // comes from the visible text.
        form.Inputs.append({row->data(0, AddressRole).toInt(), row->data(0, ScriptKindRole).toInt(),
                            row->data(0, InvertRole).toBool(), row->text(0)});
    }
    // isHidden tells whether the box itself was hidden. isVisible would also be false while the
    // "Advanced" page is not the current one, so it could not be used here.
    form.ForceType1Visible = !CheckBox_ForceType1Mapping->isHidden();
    // A new mapping starts with the box clear, shown or not.
    form.ForceType1 = CheckBox_ForceType1Mapping->isChecked();
    const QList<QTreeWidgetItem*> selected = ListView_DestUnit->selectedItems();
    // A known unit is stored by its ID. FDestinationUnit is null both for "Unknown Unit" and for
    // no choice at all, and the row selection tells the two apart: without a selected row the
    // destination stays empty.
    if (FDestinationUnit) {
        form.DestinationUnit = FDestinationUnit->GetUnitID();
    } else if (!selected.isEmpty()) {
        // "Unknown Unit": a typed unit address.
        const QString typed = Edit_DestUnit->text().trimmed();
        qint32 address = 0;
        if (!typed.isEmpty()) {
            // A unit address: 1..127.
            form.DestinationUnit = IsNumber(typed, address) ? UnitAddressToHashRef(address) : QString();
            // An empty reference means the typed text is not a usable address. The text is kept as
            // typed and flagged, so it is not mistaken for a missing destination. An empty field
            // sets no flag.
            if (form.DestinationUnit.isEmpty()) {
                form.DestinationUnit = typed;
                form.DestinationInvalid = true;
            }
        }
    }
    form.DestinationIOText = Edit_DestIO->text();
    if (int address = 0; TryGetDestinationAddress(address))
        form.DestinationAddress = address;
    // The output name is stored only in mode 0, where rows can carry an output. For register lists
    // the destination is described by its address and text.
    if (FDestListMode == 0) {
        const int row = SelectedDestIORow();
        if (const auto* output = row >= 0 ? dynamic_cast<TInputOutput*>(DestIOModel()->RowData(row)) : nullptr)
            form.DestinationIOName = output->GetIOName();
    }
    form.RepeatersVisible = FRepeatersVisible;
    if (FRepeatersVisible) {
        for (int n = 1; n <= 5; ++n) {
            const TUnit* unit = UnitOfCombo(GetRepeaterCombo(n));
            // Reading stops at the first "None". With units in repeaters 1 and 3 and "None" in 2,
            // only the first is stored, and RepeaterGap is set to true so that the loss can be
            // noticed. If the repeaters are hidden, the list stays empty.
            if (!unit)
                break;
            form.Repeaters.append(unit->GetUnitID());
        }
        form.RepeaterGap = !RepeaterPathHasNoGap();
    }
    return form;
}

// Applies the mapping. The hook works on a local copy, which it may also change, and a refusal
// leaves the dialog open with the caller's form untouched. The copy goes to the caller only after
// it has passed.
void TForm_720RMTMapping::OK_BitBtnClick()
{
    T720RMTMappingForm form = ReadForm();
    if (FValidate && !FValidate(form))
        return;
    if (FForm)
        *FForm = form;
    done(mrOk);
}

// ---- Mappings table ----

TFrame_720RMTMappingsTable::TFrame_720RMTMappingsTable(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Frame_720RMTMappingsTable"));
    auto* column = new QVBoxLayout(this);
    ListView_Mappings = new TRowListView(this, 14);
    ListView_Mappings->setObjectName(QStringLiteral("ListView_Mappings"));
    ListView_Mappings->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView_Mappings->setSelectionMode(QAbstractItemView::SingleSelection);
    // Fourteen captions to match the column count given to the view. The repeater columns take
    // indexes 9 to 13, which RemoveRepeaterColumns relies on.
    static const char* const captions[] = {"",         "Name",  "Dest Unit", "Output",    "I/O Count",
                                           "Tx Count", "Delay", "Timer",     "Paralysis", "Rept1",
                                           "Rept2",    "Rept3", "Rept4",     "Rept5"};
    for (int i = 0; i < 14; ++i)
        Model()->SetColumnCaption(i, QString::fromLatin1(captions[i]));
    // Each column widens beyond its width for a longer text.
    static const int widths[] = {40, 160, 110, 90, 70, 70, 60, 90, 90, 80, 80, 80, 80, 80};
    for (int i = 0; i < 14; ++i)
        ListView_Mappings->SetGivenColumnWidth(i, widths[i]);
    column->addWidget(ListView_Mappings, 1);
    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char* name, const QString& caption) {
        auto* pushButton = Named<QPushButton>(name, this);
        pushButton->setText(caption);
        pushButton->setAutoDefault(false);
        buttons->addWidget(pushButton);
        return pushButton;
    };
    BitBtn_New = button("BitBtn_New", QStringLiteral("New Mapping"));
    BitBtn_Edit = button("BitBtn_Edit", QStringLiteral("Edit Mapping"));
    BitBtn_Delete = button("BitBtn_Delete", QStringLiteral("Delete Mapping"));
    buttons->addStretch(1);
    column->addLayout(buttons);

    ListView_Mappings->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto action = [this](const QString& caption, const QKeySequence& key, auto handler) {
        auto* item = new QAction(caption, ListView_Mappings);
        item->setShortcut(key);
        // With this context the shortcuts work only while the table itself has the focus, so
        // Insert and Delete keep their usual meaning in other widgets of the window.
        item->setShortcutContext(Qt::WidgetShortcut);
        ListView_Mappings->addAction(item);
        connect(item, &QAction::triggered, this, handler);
    };
    action(QStringLiteral("Add New"), QKeySequence(Qt::CTRL | Qt::Key_I), [this] { BitBtn_NewClick(); });
    action(QStringLiteral("Edit"), QKeySequence(Qt::Key_Insert), [this] { BitBtn_EditClick(); });
    action(QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete), [this] { BitBtn_DeleteClick(); });
    connect(BitBtn_New, &QPushButton::clicked, this, [this] { BitBtn_NewClick(); });
    connect(BitBtn_Edit, &QPushButton::clicked, this, [this] { BitBtn_EditClick(); });
    connect(BitBtn_Delete, &QPushButton::clicked, this, [this] { BitBtn_DeleteClick(); });
    connect(ListView_Mappings, &QTreeView::doubleClicked, this, [this] { BitBtn_EditClick(); });
    ListView_Mappings->installEventFilter(this);
    // The unit's image stops writing into the table while the unit is whole.
    FUnit.OnGoing = [this](TUnit720RMT& unit, const TUnitGoingNotice&) {
        DetachImage(unit);
        Model()->Clear();
    };
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Once the focus change is complete: the exit may show a message.
        if (OnExit && IsFocusExit(this, old, now))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Tested again because the call is queued: the hook was set when the focus
                    // moved but may have been cleared by the time this runs. With the frame as
                    // context, Qt drops the call if the frame is destroyed first.
                    if (OnExit)
                        OnExit();
                },
                Qt::QueuedConnection);
    });
}

TFrame_720RMTMappingsTable::~TFrame_720RMTMappingsTable()
{
    // The image may live on after the frame, so its link to the row model has to be cut before the
    // model goes away with the view.
    if (FUnit)
        DetachImage(*FUnit.Get());
}

// Cuts the link only if the image still writes into this frame's model. If another view has taken
// the image over in the meantime, its link is left alone.
void TFrame_720RMTMappingsTable::DetachImage(TUnit720RMT& unit)
{
    if (TBlockMaps720RMT* image = unit.GetBlockMaps(); image && image->GetListView() == Model())
        image->SetListView(nullptr);
}

TRowListModel* TFrame_720RMTMappingsTable::Model() const
{
    return ListView_Mappings->Model();
}

void TFrame_720RMTMappingsTable::RemoveRepeaterColumns()
{
    for (int n = 5; n >= 1; --n) {
        // Repeater n stands in column 8 + n, so "Rept1" is column 9 and "Rept5" is column 13. The
        // caption is compared before hiding, and because columns are hidden and not removed, the
        // other indexes stay valid.
        const int column = 8 + n;
        if (Model()->ColumnCaption(column).trimmed().compare(QStringLiteral("Rept%1").arg(n), Qt::CaseInsensitive) == 0)
            ListView_Mappings->setColumnHidden(column, true);
    }
}

// Switches the table to another unit. The old image is detached before the rows are cleared, then
// the new one gets the model, resolves its references and writes its rows. A null unit, one that
// is not a TUnit720RMT or one without block maps leaves the table empty.
void TFrame_720RMTMappingsTable::LoadUnit(TUnit* unit)
{
    if (FUnit)
        DetachImage(*FUnit.Get());
    Model()->Clear();
    FUnit = dynamic_cast<TUnit720RMT*>(unit);
    TBlockMaps720RMT* image = FUnit ? FUnit->GetBlockMaps() : nullptr;
    if (!image)
        return;
    image->SetListView(Model());
    FUnit->ResolveMappingRefs();
    image->Display();
    SortRows();
}

void TFrame_720RMTMappingsTable::SortRows()
{
    Model()->SortRows(
        [](const TListItem& a, const TListItem& b) { return QString::localeAwareCompare(a.Caption, b.Caption) < 0; });
}

// The closing step of the three commands: marks the image as modified, saves it, redraws and sorts
// the rows, then tells OnMappingsChanged. The entry to select is found by its pointer, since
// sorting makes its row number unpredictable. With nullptr no row is selected.
void TFrame_720RMTMappingsTable::Changed(const TUserConfigEntry* selected)
{
    if (TBlockMaps720RMT* image = FUnit ? FUnit->GetBlockMaps() : nullptr) {
        image->SetModified(true);
        image->SaveToFile();
        // Each row shows its entry as the image now holds it: a delete or an
        // edit numbers the entries anew.
        image->Display();
        SortRows();
        for (int row = 0; selected && row < Model()->Count(); ++row)
            if (Model()->RowEntry(Model()->Item(row)) == selected)
                Model()->SelectAndShow(row);
    }
    if (OnMappingsChanged)
        OnMappingsChanged();
}

void TFrame_720RMTMappingsTable::BitBtn_NewClick()
{
    TUnit720RMT* unit = FUnit.Get();
    TBlockMaps720RMT* image = unit ? unit->GetBlockMaps() : nullptr;
    if (!image)
        return;
    // The dialog fills its inputs, destinations and repeaters from MappingUnit when it runs, so
    // the unit has to be set before the command can open it.
    if (TForm_720RMTMapping* form = MappingForm ? MappingForm() : nullptr)
        form->MappingUnit = unit;
    // The mapping, its gateway rows and the image file are one command: a
    // write that fails puts the project back and reads it again (this
    // unit and image with it) before the one message.
    const int before = image->GetCount();
    RunProjectChange(unit->GetProject(), [&] {
        if (!image->CheckEntryLimit(true))
            return false;
        // An added entry is expected at the end of the image, so the last one is selected, but
        // only if the count has grown. From 4 entries to 5, entry 4 is the new one.
        Changed(image->GetCount() > before ? image->GetEntry(image->GetCount() - 1) : nullptr);
        return true;
    });
}

void TFrame_720RMTMappingsTable::BitBtn_EditClick()
{
    TUnit720RMT* unit = FUnit.Get();
    TBlockMaps720RMT* image = unit ? unit->GetBlockMaps() : nullptr;
    if (!image || !Model()->FirstSelectedRow())
        return;
    if (TForm_720RMTMapping* form = MappingForm ? MappingForm() : nullptr)
        form->MappingUnit = unit;
    // Taken before the command because Changed redraws and sorts the table; the pointer then finds
    // the edited mapping again wherever its row ends up.
    const TUserConfigEntry* edited = Model()->RowEntry(Model()->FirstSelectedRow());
    RunProjectChange(unit->GetProject(), [&] {
        // Returning false here skips Changed, so the image is neither marked as modified nor
        // saved, and OnMappingsChanged is not called.
        if (!image->CheckEntryLimit(false))
            return false;
        Changed(edited);
        return true;
    });
}

void TFrame_720RMTMappingsTable::BitBtn_DeleteClick()
{
    TUnit720RMT* unit = FUnit.Get();
    TBlockMaps720RMT* image = unit ? unit->GetBlockMaps() : nullptr;
    if (!image || !Model()->FirstSelectedRow())
        return;
    // Answered No, or refused: nothing changed. A row the tables refuse to
    // let go ends the command; the project is put back and read again.
    const int before = image->GetCount();
    RunProjectChange(unit->GetProject(), [&] {
        // The call gives no result that is used, so the count before and after decides: an
        // unchanged count means that nothing was deleted and the command reports no change.
        image->DeleteSelectedEntries();
        if (image->GetCount() == before)
            return false;
        Changed();
        return true;
    });
}

// Return, Enter and F2 open the selected mapping, as a double click does. The key is consumed, so
// the view does not also react to it with its own handling.
bool TFrame_720RMTMappingsTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView_Mappings && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
            BitBtn_EditClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
