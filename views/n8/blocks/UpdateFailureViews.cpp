/*
 * Shows the fail-safe blocks of a unit as table rows and edits one block in a dialog. The rows
 * read the block again for each cell, so they hold no copy of its values. The dialog copies the
 * block into its widgets and into StartValue and FailValue; a change of register, count, rule or
 * value then runs UpdateApply, which enables Apply only while the register and both values are
 * acceptable. The dialog writes nothing to the model before OKClick, which checks once more and
 * then changes the bound block or adds a new one to the list.
 */
#include "views/n8/blocks/UpdateFailureViews.h"

#include "foundation/objects/ObjectChange.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "foundation/text/FixedFormats.h"
#include "legacy/io/IOCommon.h"
#include "n8model/blocks/UpdateFailures.h"
#include "project/units/UnitBaseObject.h"
#include "views/n8/registers/IOSelectorCombo.h"
#include "views/tables/ErrorHandler.h"
#include "views/tables/RowClassRegistration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Values of the model's state fields lie strictly inside these bounds.
constexpr double StateValueBound = 10000;

QString OnOffText(bool on)
{
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// For a bit block any value other than 0 reads "ON", so 1 and 5 look the same. Other blocks go
// through FloatToStoredText, the same conversion the dialog uses to fill its edits.
QString StateText(const TUpdateFailure& failure, double value)
{
    return failure.IsBitBlock() ? OnOffText(value != 0) : FloatToStoredText(value);
}

} // namespace

// ---- Rows ----------------------------------------------------------------------------------------

void TListViewUpdateFailure::ClearColumnMap()
{
    ClearLayouts();
    // This list sets the order in which the fields are added, and it differs from the ids:
    // fidInitialise (5) comes before fidInitialState (4), so each rule stands ahead of the value
    // it governs.
    for (int field : {fidNumber, fidFirstRegister, fidCount, fidUpdateTime, fidInitialise, fidInitialState,
                      fidInvalidate, fidTimeoutState})
        AddColumnField(0, field);
    // Pairs of field id and width. The id is given with each width, so changing the order of the
    // list above does not move a width to another field.
    const int widths[][2] = {{fidNumber, 36},     {fidFirstRegister, 110}, {fidCount, 60},
                             {fidUpdateTime, 90}, {fidInitialise, 130},    {fidInitialState, 90},
                             {fidInvalidate, 80}, {fidTimeoutState, 100}};
    for (const auto& width : widths)
        SetFieldColumnWidth(width[0], width[1]);
}

QString TListViewUpdateFailure::GetFieldText(int fieldId, int) const
{
    switch (fieldId) {
    case fidNumber:
        return QStringLiteral("#");
    case fidFirstRegister:
        return QStringLiteral("First Register");
    case fidCount:
        return QStringLiteral("Count");
    case fidUpdateTime:
        return QStringLiteral("Update Time");
    case fidInitialState:
        return QStringLiteral("Initial State");
    case fidInitialise:
        return QStringLiteral("Initialise At Startup");
    case fidTimeoutState:
        return QStringLiteral("Timeout State");
    case fidInvalidate:
        return QStringLiteral("Invalidate");
    default:
        return QString();
    }
}

// A row whose bound object is not a block answers 0 and never reaches the base class's editing.
// The data row inherits this check, where the cast succeeds for a bound block.
int TListViewUpdateFailure::EditBoundObject(QObject* owner, const TObjectArray& extra)
{
    if (!TUpdateFailure::AsUpdateFailure(GetBoundObject()))
        return 0;
    return TListViewItem::EditBoundObject(owner, extra);
}

void TListViewUpdateFailureData::SetListMode()
{
    TListViewUpdateFailure::SetListMode();
    // Comes after the inherited call, so that the row ends up outside heading mode whatever that
    // call has set.
    SetHeadingMode(false);
}

// Casts at each call instead of keeping a pointer. The result is null when the row is not bound to
// a block, so callers test it before use.
TUpdateFailure* TListViewUpdateFailureData::Failure() const
{
    return TUpdateFailure::AsUpdateFailure(GetBoundObject());
}

// Values that are not in use are replaced by a word, although the block still holds a number. With
// initialise off the Initial State cell reads "N/A", and with invalidate on the Timeout State cell
// reads "Invalidated".
QString TListViewUpdateFailureData::GetDataText(int, int fieldId) const
{
    TUpdateFailure* failure = Failure();
    if (!failure)
        return QString();
    switch (fieldId) {
    case fidNumber: {
        // The number is the block's present position in its list plus one, so the first block
        // (index 0) shows "1". It is not stored, and it changes when blocks before it come or go.
        // A block without a list shows an empty cell.
        const TUpdateFailures* failures = failure->GetFailures();
        return failures ? QString::number(failures->IndexOf(failure) + 1) : QString();
    }
    case fidFirstRegister:
        return IORegisterCell(failure, failure->GetAddress(), false).Text;
    case fidCount:
        return QString::number(failure->GetCount());
    case fidUpdateTime:
        return QString::number(failure->GetTimeOut());
    case fidInitialState:
        return failure->GetInitialiseAtStartup() ? StateText(*failure, failure->GetStateStartup())
                                                 : QStringLiteral("N/A");
    case fidInitialise:
        return OnOffText(failure->GetInitialiseAtStartup());
    case fidTimeoutState:
        return failure->GetInvalidate() ? QStringLiteral("Invalidated") : StateText(*failure, failure->GetStateFail());
    case fidInvalidate:
        return OnOffText(failure->GetInvalidate());
    default:
        return QString();
    }
}

// Only the register cell can get the error style. It makes the same IORegisterCell call as
// GetDataText, with the same arguments, so the text and its error mark come from one judgement and
// should be changed together.
TDisplayProperties TListViewUpdateFailureData::DataDisplayProperties(int, int fieldId,
                                                                     const TDisplayProperties& properties) const
{
    TUpdateFailure* failure = Failure();
    if (fieldId != fidFirstRegister || !failure)
        return properties;
    return ErrorTextStyle(properties, IORegisterCell(failure, failure->GetAddress(), false).Error);
}

// ---- Table page ----------------------------------------------------------------------------------

TFrame_ViewUpdateFailures::TFrame_ViewUpdateFailures(QWidget* parent, TObjectBasic* list)
    : TFrame_ViewTableManager(parent, list, QStringLiteral("Frame_ViewUpdateFailures"))
{
    // A virtual call inside a constructor reaches this class's own LoadView. An override in a
    // derived class would not run here and would have to be called by that class.
    LoadView();
}

TFrame_ViewUpdateFailures::TFrame_ViewUpdateFailures(QWidget* parent, TObjectBasic* list, const TObjectArray& objects)
    : TFrame_ViewTableManager(parent, list, objects, QStringLiteral("Frame_ViewUpdateFailures"))
{
    LoadView();
}

void TFrame_ViewUpdateFailures::LoadView()
{
    AttachToModel();
    ClearTable();
    RebuildTable();
    Frame_Table->ApplyColumnWidths();
}

// ---- Dialog --------------------------------------------------------------------------------------

TForm_ViewUpdateFailure::TForm_ViewUpdateFailure(QWidget* owner, TObjectBasic* block) : TForm_View(owner, block)
{
    Build();
}

// The form for adding as well as editing: when the given object is not a block, FFailure stays
// null and OKClick adds a new block to the list instead of changing one.
TForm_ViewUpdateFailure::TForm_ViewUpdateFailure(QWidget* owner, TObjectListBase* list, TObjectBasic* block)
    : TForm_View(owner, list, block)
{
    Build();
}

// Creates the widgets with their starting values first, connects them next and calls LoadView
// last. The handlers read several widgets at once, for example both check boxes and both edits, so
// none may run before all of these exist. A new widget that a handler reads belongs above the
// connections.
void TForm_ViewUpdateFailure::Build()
{
    setWindowTitle(QStringLiteral("Fail Safe Block"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    Label_FirstRegister = new QLabel(QStringLiteral("First Register"), this);
    Label_FirstRegister->setObjectName(QStringLiteral("Label_FirstRegister"));
    Selector = new TComboBox_IOSelector(this);
    Selector->setObjectName(QStringLiteral("ComboBox_IOSelector"));
    SetActiveControl(Selector);
    BitBtn_RegSelect = new QPushButton(QStringLiteral("..."), this);
    BitBtn_RegSelect->setObjectName(QStringLiteral("BitBtn_RegSelect"));
    BitBtn_RegSelect->setFixedWidth(28);
    Panel_AddressDescription = new QWidget(this);
    Panel_AddressDescription->setObjectName(QStringLiteral("Panel_AddressDescription"));
    auto* description = new QVBoxLayout(Panel_AddressDescription);
    description->setContentsMargins(0, 0, 0, 0);
    Label_AddressDescription = new QLabel(Panel_AddressDescription);
    Label_AddressDescription->setObjectName(QStringLiteral("Label_AddressDescription"));
    Label_AddressDescription->setWordWrap(true);
    Label_AddressDescription->hide();
    description->addWidget(Label_AddressDescription);
    Panel_AddressDescription->setMinimumHeight(36);
    auto* countLabel = new QLabel(QStringLiteral("Count"), this);
    countLabel->setObjectName(QStringLiteral("Label_Count"));
    SpinEdit_Count = new QSpinBox(this);
    SpinEdit_Count->setObjectName(QStringLiteral("SpinEdit_Count"));
    // A block covers at least one register. Since 0 lies outside the range, a fresh spin box
    // starts at 1, which is the count offered for a new block.
    SpinEdit_Count->setRange(1, 5000);
    auto* timeoutLabel = new QLabel(QStringLiteral("Fail Time Out (s)"), this);
    timeoutLabel->setObjectName(QStringLiteral("Label_Timeout"));
    SpinEdit_TimeOut = new QSpinBox(this);
    SpinEdit_TimeOut->setObjectName(QStringLiteral("SpinEdit_TimeOut"));
    // The model keeps 0 to 172800 seconds; nothing outside can be entered.
    SpinEdit_TimeOut->setRange(0, MaxTimeOut);
    top->addWidget(Label_FirstRegister, 0, 0, 1, 2);
    top->addWidget(Selector, 1, 0);
    top->addWidget(BitBtn_RegSelect, 1, 1);
    top->addWidget(Panel_AddressDescription, 2, 0, 1, 2);
    top->addWidget(countLabel, 0, 2);
    top->addWidget(SpinEdit_Count, 1, 2);
    top->addWidget(timeoutLabel, 0, 3);
    top->addWidget(SpinEdit_TimeOut, 1, 3);
    top->setColumnStretch(0, 1);
    layout->addLayout(top);

    GroupBox_RegisterState = new QGroupBox(QStringLiteral("Register(s) State"), this);
    GroupBox_RegisterState->setObjectName(QStringLiteral("GroupBox_RegisterState"));
    auto* state = new QGridLayout(GroupBox_RegisterState);
    auto* rules = new QLabel(QStringLiteral("Rules"), GroupBox_RegisterState);
    rules->setObjectName(QStringLiteral("Label4"));
    CheckBox_InitialiseAtStartUp = new QCheckBox(QStringLiteral("Initialise At StartUp"), GroupBox_RegisterState);
    CheckBox_InitialiseAtStartUp->setObjectName(QStringLiteral("CheckBox_InitialiseAtStartUp"));
    CheckBox_InvalidateOnFail = new QCheckBox(QStringLiteral("Invalidate On Fail"), GroupBox_RegisterState);
    CheckBox_InvalidateOnFail->setObjectName(QStringLiteral("CheckBox_InvalidateOnFail"));
    // The last three parameters are references to the member pointers, so each call creates the
    // widgets and stores them in the members in one go.
    auto valueControls = [this](const char* labelName, const QString& caption, const char* editName,
                                const char* comboName, QLabel*& label, QLineEdit*& edit, QComboBox*& combo) {
        label = new QLabel(caption, GroupBox_RegisterState);
        label->setObjectName(QString::fromLatin1(labelName));
        edit = new QLineEdit(QStringLiteral("0"), GroupBox_RegisterState);
        edit->setObjectName(QString::fromLatin1(editName));
        combo = new QComboBox(GroupBox_RegisterState);
        combo->setObjectName(QString::fromLatin1(comboName));
        // The order matters: CheckStateValue stores the index itself as the value, so "OFF" must
        // stay at 0 and "ON" at 1.
        combo->addItems({QStringLiteral("OFF"), QStringLiteral("ON")});
        combo->setCurrentIndex(0);
    };
    valueControls("Label_PresetValue", QStringLiteral("Preset Value"), "Edit_StartValue", "ComboBox_StartValue",
                  Label_PresetValue, Edit_StartValue, ComboBox_StartValue);
    valueControls("Label_FailValue", QStringLiteral("Fail Value"), "Edit_FailValue", "ComboBox_FailValue",
                  Label_FailValue, Edit_FailValue, ComboBox_FailValue);
    state->addWidget(rules, 0, 0);
    state->addWidget(CheckBox_InitialiseAtStartUp, 1, 0);
    state->addWidget(Label_PresetValue, 0, 1);
    // Edit and combo box share one place; only one of them shows.
    state->addWidget(Edit_StartValue, 1, 1);
    state->addWidget(ComboBox_StartValue, 1, 1);
    state->addWidget(CheckBox_InvalidateOnFail, 3, 0);
    state->addWidget(Label_FailValue, 2, 1);
    state->addWidget(Edit_FailValue, 3, 1);
    state->addWidget(ComboBox_FailValue, 3, 1);
    state->setColumnStretch(1, 1);
    layout->addWidget(GroupBox_RegisterState);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn_OK = new QPushButton(QStringLiteral("Apply"), this);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setDefault(true);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    layout->addLayout(buttons);
    resize(488, 329);
    setTabOrder(Selector, BitBtn_RegSelect);

    Selector->CountEdit = SpinEdit_Count;
    Selector->OnSelect = [this] { SelectorChanged(); };
    Selector->OnAccepted = [this] { SelectorChanged(); };
    connect(SpinEdit_Count, &QSpinBox::valueChanged, this, [this](int value) {
        // The selector must know the new count before UpdateApply, because the register check
        // works on the selector. CountTyping is cleared last, so it stays set through the whole
        // handling of a typed change.
        Selector->SetCount(value);
        UpdateApply();
        Selector->CountTyping = false;
    });
    // valueChanged is silent when the number stays the same, so the check also runs when the user
    // presses Enter or leaves the box.
    connect(SpinEdit_Count, &QSpinBox::editingFinished, this, [this] { UpdateApply(); });
    SpinEdit_Count->installEventFilter(this);
    // The clicked signal comes from the user only, not from setChecked. LoadView therefore has to
    // call ApplyInitialiseState and ApplyInvalidateState itself after loading the boxes.
    connect(CheckBox_InitialiseAtStartUp, &QCheckBox::clicked, this, [this] {
        ApplyInitialiseState();
        UpdateApply();
    });
    connect(CheckBox_InvalidateOnFail, &QCheckBox::clicked, this, [this] {
        ApplyInvalidateState();
        UpdateApply();
    });
    connect(Edit_StartValue, &QLineEdit::textChanged, this, [this] {
        // Called directly although UpdateApply checks the values too: UpdateApply stops at an
        // unacceptable register, and the typed value would then be neither taken nor marked. Since
        // textChanged also follows setText, this handler runs for texts set by code as well, "N/A"
        // included.
        CheckStateValue(true);
        UpdateApply();
    });
    connect(Edit_FailValue, &QLineEdit::textChanged, this, [this] {
        CheckStateValue(false);
        UpdateApply();
    });
    for (QComboBox* combo : {ComboBox_StartValue, ComboBox_FailValue})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            // currentIndexChanged also fires when code sets the index. Changes made while Busy are
            // passed over, so that filling the boxes does not check a half-loaded dialog.
            if (!Busy)
                UpdateApply();
        });
    connect(BitBtn_RegSelect, &QPushButton::clicked, this, [this] { RegSelectClick(); });
    // A write that failed ends the dialog: its command puts the project
    // back and says so once.
    connect(BitBtn_OK, &QPushButton::clicked, this, [this] { RunHandledInCommand(*this, [this] { OKClick(); }); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    LoadView();
}

// The filter sees a key before the spin box does, so CountTyping is already set when the resulting
// valueChanged arrives. The key is not consumed here; the event goes on to the base class.
bool TForm_ViewUpdateFailure::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SpinEdit_Count && event->type() == QEvent::KeyPress && IsTypedKey(static_cast<QKeyEvent*>(event)))
        Selector->CountTyping = true;
    return TForm_View::eventFilter(watched, event);
}

// The order counts. BindObjects finds the unit that SetUpSelector asks for ranges, and LoadValues
// needs the selector set up before it asks for the kind of register. The two Apply steps write the
// working values back into the widgets, so those must be loaded first, and the final check needs
// all of it.
void TForm_ViewUpdateFailure::LoadView()
{
    BindObjects();
    SetUpSelector();
    LoadValues();
    ApplyInvalidateState();
    ApplyInitialiseState();
    UpdateApply();
}

// Any of the three pointers can end up null, and the other methods test them. A list given to the
// dialog takes precedence over the block's own list, and the unit is found only as the owner of
// the list chosen here.
void TForm_ViewUpdateFailure::BindObjects()
{
    FFailure = TUpdateFailure::AsUpdateFailure(BoundObject);
    FFailures = FFailure ? FFailure->GetFailures() : nullptr;
    if (TUpdateFailures* owning = TUpdateFailures::AsUpdateFailures(OwningList))
        FFailures = owning;
    FUnit = FFailures ? dynamic_cast<TUnitBase*>(FFailures->GetOwner()) : nullptr;
}

void TForm_ViewUpdateFailure::SetUpSelector()
{
    if (!FUnit)
        return;
    Selector->SetDescriptions(RemoveUpperWordRegisters(
        FUnit->GetIORegisterDescriptions(0, {TIOTypeBroad::tIOB_DigOut, TIOTypeBroad::tIOB_AnalogueOut})));
    // Without a restriction builder the array stays empty and is still handed over, so the
    // selector's ranges are set in either case.
    TIOAddressRestrictionRangeArray ranges;
    if (TIORestrictionBuilder build = FUnit->GetUpdateFailureRestrictions())
        build(ranges);
    Selector->SetRanges(ranges);
    Selector->setVisible(true);
}

// Without a block the widgets keep what Build gave them: count 1, time-out 0, both rules off and
// both values 0.
void TForm_ViewUpdateFailure::LoadValues()
{
    if (FFailure) {
        Selector->SetAddress(FFailure->GetAddress());
        SpinEdit_Count->setValue(FFailure->GetCount());
        SpinEdit_TimeOut->setValue(FFailure->GetTimeOut());
        CheckBox_InitialiseAtStartUp->setChecked(FFailure->GetInitialiseAtStartup());
        CheckBox_InvalidateOnFail->setChecked(FFailure->GetInvalidate());
        // The stored values are the working values until the user changes
        // them: a value not in use keeps what the block holds.
        const double start = FFailure->GetStateStartup();
        const double fail = FFailure->GetStateFail();
        RunBusy([&] {
            ComboBox_FailValue->setCurrentIndex(fail != 0 ? 1 : 0);
            ComboBox_StartValue->setCurrentIndex(start != 0 ? 1 : 0);
        });
        // Both edits are filled before either is read: a change handler
        // checks both values and would take the other edit's old text as
        // its working value.
        {
            const QSignalBlocker startBlocker(Edit_StartValue);
            const QSignalBlocker failBlocker(Edit_FailValue);
            Edit_StartValue->setText(FloatToStoredText(start));
            Edit_FailValue->setText(FloatToStoredText(fail));
        }
        // Assigned last, because the handlers started above can change the working values. If the
        // count goes from 1 to 5, its valueChanged runs UpdateApply; with an acceptable word
        // register and "Invalidate On Fail" still unticked, that reads the starting "0" of the
        // fail edit into FailValue.
        StartValue = start;
        FailValue = fail;
    }
    ShowBitControls(Selector->IsBitRange(false));
}

void TForm_ViewUpdateFailure::ShowBitControls(bool bit)
{
    ComboBox_StartValue->setVisible(bit);
    ComboBox_FailValue->setVisible(bit);
    Edit_StartValue->setVisible(!bit);
    Edit_FailValue->setVisible(!bit);
}

namespace {

// A value combo box in use lists "OFF" and "ON" only; out of use it shows
// the given text.
void SetComboInUse(QComboBox* combo, bool inUse, double value, const QString& unusedText)
{
    if (inUse) {
        // Editing is turned off before the index is set, so a text such as "N/A" left from being
        // out of use gives way to the listed entry.
        combo->setEditable(false);
        combo->setCurrentIndex(value != 0 ? 1 : 0);
    } else {
        // A combo box that is not editable can show listed entries only, so it becomes editable to
        // carry the text. Both callers disable the box in this state, so the user cannot type into
        // it.
        combo->setEditable(true);
        combo->setEditText(unusedText);
    }
}

} // namespace

// Only the display changes; StartValue outlives the time it is out of use. With StartValue 12.5,
// unticking shows "N/A", and CheckStateValue ignores that text because the box is already off.
// Ticking again writes 12.5 back into the edit.
void TForm_ViewUpdateFailure::ApplyInitialiseState()
{
    const bool on = CheckBox_InitialiseAtStartUp->isChecked();
    Label_PresetValue->setEnabled(on);
    ComboBox_StartValue->setEnabled(on);
    Edit_StartValue->setEnabled(on);
    RunBusy([&] {
        SetComboInUse(ComboBox_StartValue, on, StartValue, QStringLiteral("N/A"));
        Edit_StartValue->setText(on ? FloatToStoredText(StartValue) : QStringLiteral("N/A"));
    });
}

// Works like ApplyInitialiseState with the sense reversed: here a ticked box takes the value out
// of use, so the fail controls are enabled only while it is off. FailValue is kept meanwhile and
// returns when the box is unticked.
void TForm_ViewUpdateFailure::ApplyInvalidateState()
{
    const bool invalidate = CheckBox_InvalidateOnFail->isChecked();
    Label_FailValue->setEnabled(!invalidate);
    ComboBox_FailValue->setEnabled(!invalidate);
    Edit_FailValue->setEnabled(!invalidate);
    RunBusy([&] {
        SetComboInUse(ComboBox_FailValue, !invalidate, FailValue, QStringLiteral("Invalidated"));
        Edit_FailValue->setText(invalidate ? QStringLiteral("Invalidated") : FloatToStoredText(FailValue));
    });
}

bool TForm_ViewUpdateFailure::CheckStateValue(bool start)
{
    QLineEdit* edit = start ? Edit_StartValue : Edit_FailValue;
    QComboBox* combo = start ? ComboBox_StartValue : ComboBox_FailValue;
    double& value = start ? StartValue : FailValue;
    const bool inUse = start ? CheckBox_InitialiseAtStartUp->isChecked() : !CheckBox_InvalidateOnFail->isChecked();
    if (Selector->IsBitRange(false)) {
        // For bit registers the combo box index, 0 or 1, is the value. A box without a current
        // entry (index -1) leaves the working value alone, and no state of the box makes the check
        // fail.
        if (inUse && combo->currentIndex() >= 0)
            value = combo->currentIndex();
        return true;
    }
    QPalette palette = edit->palette();
    // The normal colour is restored first, so red from an earlier bad entry disappears once the
    // text is acceptable or the value goes out of use.
    palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    if (!inUse) {
        edit->setPalette(palette);
        return true;
    }
    // Both bounds are excluded: 9999 passes, 10000 and -10000 do not. Unacceptable text leaves the
    // working value at the last good one: typing a further 0 after 1000 turns the text red and
    // returns false, while the value stays 1000.
    double read = 0;
    const bool acceptable =
        TryStoredTextToFloat(edit->text().trimmed(), read) && read > -StateValueBound && read < StateValueBound;
    if (acceptable)
        value = read;
    else
        palette.setColor(QPalette::Text, QColor(255, 0, 0));
    edit->setPalette(palette);
    return acceptable;
}

bool TForm_ViewUpdateFailure::CheckRegister()
{
    // A block over no register is never acceptable.
    return CheckSelectorRegister(Selector, FUnit != nullptr, false, Label_FirstRegister, Label_AddressDescription);
}

// The checks also take values and set colours, and && stops at the first failure. While the
// register is unacceptable neither value is looked at, and a bad start value keeps the fail value
// from being looked at.
void TForm_ViewUpdateFailure::UpdateApply()
{
    BitBtn_OK->setEnabled(CheckRegister() && CheckStateValue(true) && CheckStateValue(false));
}

// The kind of register decides which value controls show, so moving from a word to a bit register
// swaps the edits for the combo boxes.
void TForm_ViewUpdateFailure::SelectorChanged()
{
    UpdateApply();
    ShowBitControls(Selector->IsBitRange(true));
}

void TForm_ViewUpdateFailure::RegSelectClick()
{
    if (!FUnit)
        return;
    int reg = -1;
    if (FUnit->SelectRegisterInRanges(this, Selector->GetAddress(), Selector->GetRanges(), reg, Selector->GetCount()) ==
        mrOk) {
        // Reached only when the selection was confirmed; otherwise the address stays as it was.
        // The follow-up is called here directly, so the check and the value controls do not depend
        // on SetAddress reporting the change.
        Selector->SetAddress(reg);
        SelectorChanged();
    }
}

void TForm_ViewUpdateFailure::OKClick()
{
    // Apply is only enabled for acceptable values; checked again here for a
    // change that has not been seen yet.
    if (!CheckRegister() || !CheckStateValue(true) || !CheckStateValue(false))
        return;
    const int address = Selector->GetAddress();
    const int count = SpinEdit_Count->value();
    const int timeOut = SpinEdit_TimeOut->value();
    const bool invalidate = CheckBox_InvalidateOnFail->isChecked();
    const bool initialise = CheckBox_InitialiseAtStartUp->isChecked();
    // A block the file cannot take keeps what the file holds.
    if (FFailure)
        TObjectChange::Run({FFailure}, [&] {
            // The fail value stands before the start value and invalidate before initialise, here
            // and in AddFailure. Each pair shares one type, so the compiler would not notice a
            // swap. Values out of use are passed too, along with the flag that says so.
            FFailure->AssignFromView(this, address, count, timeOut, FailValue, StartValue, invalidate, initialise);
            return true;
        });
    else if (FFailures)
        FFailures->AddFailure(this, address, count, timeOut, FailValue, StartValue, invalidate, initialise);
    done(mrOk);
}

// ---- Registration -------------------------------------------------------------------------------

void RegisterUpdateFailureViews(TServiceScope& services)
{
    TN8ViewClasses& classes = N8ViewClasses();
    // The capture copies the struct before the slots below are filled; a reference would see the
    // new pointers at the end. Only the form and frame slots are put back here.
    services.AtEnd([previous = classes] {
        N8ViewClasses().UpdateFailureForm = previous.UpdateFailureForm;
        N8ViewClasses().UpdateFailuresFrame = previous.UpdateFailuresFrame;
    });
    // The slot keeps just the address of the object made through the scope, so it must not be used
    // after the scope ends. The step above puts the earlier pointer back.
    auto* form = &services.Make<TFormViewClassOf<TForm_ViewUpdateFailure>>();
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewUpdateFailure"), static_cast<const TViewClass*>(form));
    classes.UpdateFailureForm = form;
    auto* frame = &services.Make<TFrameViewClassOf<TFrame_ViewUpdateFailures>>();
    services.Register(ViewClasses(), QStringLiteral("TFrame_ViewUpdateFailures"),
                      static_cast<const TViewClass*>(frame));
    classes.UpdateFailuresFrame = frame;
    RegisterRowClass<TListViewUpdateFailure>(services, QStringLiteral("TListViewUpdateFailure"),
                                             &TN8ViewClasses::UpdateFailureRow);
    RegisterRowClass<TListViewUpdateFailureData>(services, QStringLiteral("TListViewUpdateFailureData"),
                                                 &TN8ViewClasses::UpdateFailureDataRow);
}
