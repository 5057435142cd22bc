/*
 * Runs the dialog that creates a mapping or edits an existing one. Build makes the widgets and
 * connects them; LoadView then finds the mapping, its container and the unit, and fills the
 * fields. The change handlers refresh what depends on the changed field and end in Validate, which
 * decides whether Apply is enabled. FBusy holds the type, destination and count handlers back
 * while code, not the user, fills the widgets. Apply gathers the fields into one value record and
 * hands it to the list of the chosen kind or to the edited mapping. The edited mapping's usage
 * marks are released at load and must be given back exactly once, which FUsageReleased tracks
 * across Apply, closing and destruction.
 */
#include "views/n8/mappings/MappingForm.h"

#include "project/folder/ProjectChangeScope.h"

#include "foundation/core/Exceptions.h"
#include "foundation/objects/ObjectChange.h"
#include "foundation/services/Prompt.h"
#include "legacy/io/IOCommon.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/PollMappings.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/network/Networks.h"
#include "project/unitlist/UnitsBaseObject.h"
#include "project/units/UnitObject.h"
#include "views/dialogs/DestinationRows.h"
#include "views/n8/FrameIPAddress.h"
#include "views/n8/associations/FrameViewIOAssociation.h"
#include "views/n8/associations/IOAssociations.h"
#include "views/n8/mappings/TimeHMSFrame.h"
#include "views/n8/registers/IOSelectorCombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The kinds a new mapping may take, in the order the type combo offers them.
constexpr int OfferedKinds[] = {mk2LegacyWrite, mk2BlockWrite, mk2BlockRead, mk2GatherScatter, mk2Poll};

const QString InvalidAddressHint = QStringLiteral("Invalid address");
const QString DestinationHint = QStringLiteral("Please select a destination unit or enter a valid destination address");

// Works on a copy of the label's palette and replaces just the text colour, so the label keeps its
// other colours.
void SetLabelColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A whole number 1..127 typed as an address; -1 otherwise.
int TypedAddress(const QString& text)
{
    // The text is trimmed and must be a number as a whole: " 12 " gives 12, while "0", "128",
    // "12a" and an empty text give -1. Callers therefore test the result with > 0.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 1 && value <= 127 ? value : -1;
}

// Whether the combo's text was typed rather than chosen: it is not empty and
// differs from the text of the item selected (an edited mapping's combo
// keeps its item selected while an address is typed over it).
bool DestinationTyped(const QComboBox* combo)
{
    const QString text = combo->currentText();
    const int index = combo->currentIndex();
    // With no item selected, "12" counts as typed. With "Unit A" selected and "12" written over
    // it, the texts differ and it counts as typed too. An emptied field does not, even if an item
    // is still selected behind it.
    return !text.isEmpty() && (index < 0 || text != combo->itemText(index));
}

// The destination row of the combo's selection while its text is the
// selected item's text; nil for the empty entry or typed text.
TListViewDestination* SelectedRow(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    // Typing in an editable combo leaves its current index alone, so the index by itself would
    // still yield the unit the user has just typed over.
    if (index < 0 || combo->currentText() != combo->itemText(index))
        return nullptr;
    return TListViewDestination::OfComboItem(combo, index);
}

// The four kinds served by the one block association, which is told through SetMappingKind which
// of them it stands for.
bool IsBlockKind(int kind)
{
    return kind == mk2BlockWrite || kind == mk2BlockRead || kind == mk2BlockWriteMesh || kind == mk2BlockReadMesh;
}

// The kinds whose row count may change inside the grid, so the count field follows the grid and
// empty rows are dropped on Apply.
bool IsGatherScatterKind(int kind)
{
    return kind == mk2GatherScatter || kind == mk2GatherScatterMesh;
}

// The kinds that have a response time, and no acknowledge or change of state settings.
bool IsReadKind(int kind)
{
    return kind == mk2BlockRead || kind == mk2BlockReadMesh;
}

// The kinds whose destination is kept as unit name, network device and IP address instead of one
// destination reference.
bool IsMeshKind(int kind)
{
    return kind == mk2BlockWriteMesh || kind == mk2BlockReadMesh || kind == mk2GatherScatterMesh;
}

} // namespace

// The object may be a mapping to edit or the container that is to take a new one; LoadView tells
// the two apart.
TForm_ViewMapping::TForm_ViewMapping(QWidget* owner, TObjectBasic* object) : TForm_View(owner, object)
{
    Build();
}

// When the item is no mapping and no container, LoadView reaches the container through the owner
// of the list.
TForm_ViewMapping::TForm_ViewMapping(QWidget* owner, TObjectListBase* list, TObjectBasic* item)
    : TForm_View(owner, list, item)
{
    Build();
}

// The three associations are members and die before the QWidget base deletes the child widgets, so
// the grid has to be deleted here by hand. Deleting it also takes it off the form's list of
// children, so the base does not delete it a second time.
TForm_ViewMapping::~TForm_ViewMapping()
{
    // A dialog freed without Apply or Cancel still gives the marks back.
    RestoreUsage();
    // The grid's items go before the associations they observe.
    delete Frame_IOAssociation;
    Frame_IOAssociation = nullptr;
}

// Called once from each constructor. Start values are set before the callbacks and signals are
// connected, so no handler runs while widgets it reads are still missing. Nothing here depends on
// the mapping or the unit; that part waits for LoadView.
void TForm_ViewMapping::Build()
{
    setWindowTitle(QStringLiteral("Mapping"));
    // Returns the widget with its own type, so that it can be made, named and stored in one
    // expression.
    const auto named = [](auto* widget, const QString& name) {
        widget->setObjectName(name);
        return widget;
    };
    const auto label = [this, &named](const QString& text, const QString& name) {
        return named(new QLabel(text, this), name);
    };

    CheckBox_MappingEnabled =
        named(new QCheckBox(QStringLiteral("Enable Mapping"), this), QStringLiteral("CheckBox_MappingEnabled"));
    CheckBox_MappingEnabled->setToolTip(QStringLiteral("Enable this mapping"));
    CheckBox_MappingEnabled->setChecked(true);
    Label_MappingDisabled =
        label(QStringLiteral("Warning: Mapping will be disabled"), QStringLiteral("Label_MappingDisabled"));
    SetLabelColour(Label_MappingDisabled, Qt::red);
    Label_MappingDisabled->hide();
    Label1 = label(QStringLiteral("Name"), QStringLiteral("Label1"));
    Edit_MappingName = named(new QLineEdit(this), QStringLiteral("Edit_MappingName"));
    SetActiveControl(Edit_MappingName);
    Label_MappingType = label(QStringLiteral("Mapping Type"), QStringLiteral("Label_MappingType"));
    ComboBox_MappingType = named(new QComboBox(this), QStringLiteral("ComboBox_MappingType"));
    Label_Destination = label(QStringLiteral("Destination"), QStringLiteral("Label_Destination"));
    ComboBox_Destination = named(new QComboBox(this), QStringLiteral("ComboBox_Destination"));
    ComboBox_Destination->setEditable(true);
    // A typed address stays plain text and is never added as an item, so the items keep matching
    // the destination rows and DestinationTyped can tell text from a choice.
    ComboBox_Destination->setInsertPolicy(QComboBox::NoInsert);
    ComboBox_Destination->setMinimumWidth(220);
    Frame_IPAddress = named(new TFrame_IPAddress(this), QStringLiteral("Frame_IPAddress"));
    Frame_IPAddress->SetAddressKind(TFrame_IPAddress::PlainAddress);
    Frame_IPAddress->SetEditEnabled(false);
    Frame_IPAddress->Validate();

    Label_UpdateTime = label(QStringLiteral("Update Time  (hh:mm:ss)"), QStringLiteral("Label_UpdateTime"));
    Frame_UpdateTime = named(new TFrame_TimeHMS(this), QStringLiteral("Frame_UpdateTime"));
    Label_OffsetTime = label(QStringLiteral("Offset Time (hh:mm:ss)"), QStringLiteral("Label_OffsetTime"));
    Frame_OffsetTime = named(new TFrame_TimeHMS(this), QStringLiteral("Frame_OffsetTime"));
    Panel_ResponseTime = named(new QWidget(this), QStringLiteral("Panel_ResponseTime"));
    auto* response = new QVBoxLayout(Panel_ResponseTime);
    response->setContentsMargins(0, 0, 0, 0);
    Label_ResponseTime = named(new QLabel(QStringLiteral("Response Time (hh:mm:ss)"), Panel_ResponseTime),
                               QStringLiteral("Label_ResponseTime"));
    Frame_ResponseTime = named(new TFrame_TimeHMS(Panel_ResponseTime), QStringLiteral("Frame_ResponseTime"));
    response->addWidget(Label_ResponseTime);
    response->addWidget(Frame_ResponseTime);
    response->addStretch(1);

    CheckBox_Invert = named(new QCheckBox(QStringLiteral("Invert"), this), QStringLiteral("CheckBox_Invert"));
    CheckBox_Acknowledge =
        named(new QCheckBox(QStringLiteral("Acknowledge"), this), QStringLiteral("CheckBox_Acknowledge"));
    GroupBox_ChangeOfState =
        named(new QGroupBox(QStringLiteral("Change of State"), this), QStringLiteral("GroupBox_ChangeOfState"));
    auto* cos = new QGridLayout(GroupBox_ChangeOfState);
    CheckBox_COSEnabled =
        named(new QCheckBox(QStringLiteral("Enable"), GroupBox_ChangeOfState), QStringLiteral("CheckBox_COSEnabled"));
    CheckBox_COSResetTimerEnable = named(new QCheckBox(QStringLiteral("Reset Update Timer"), GroupBox_ChangeOfState),
                                         QStringLiteral("CheckBox_COSResetTimerEnable"));
    Label_COSDelay =
        named(new QLabel(QStringLiteral("Delay (s)"), GroupBox_ChangeOfState), QStringLiteral("Label_COSDelay"));
    SpinEdit_COSDelay = named(new QSpinBox(GroupBox_ChangeOfState), QStringLiteral("SpinEdit_COSDelay"));
    SpinEdit_COSDelay->setRange(0, 255);
    // The delay a new mapping starts with; LoadMapping replaces it for a mapping that stores its
    // own.
    SpinEdit_COSDelay->setValue(5);
    cos->addWidget(CheckBox_COSEnabled, 0, 0);
    cos->addWidget(Label_COSDelay, 0, 1);
    cos->addWidget(SpinEdit_COSDelay, 0, 2);
    cos->addWidget(CheckBox_COSResetTimerEnable, 1, 0, 1, 3);

    Label_IOCount = label(QStringLiteral("IO Count"), QStringLiteral("Label_IOCount"));
    SpinEdit_IOCount = named(new QSpinBox(this), QStringLiteral("SpinEdit_IOCount"));
    // The field cannot show 0, which is why an empty grid is written to it as 1.
    SpinEdit_IOCount->setRange(1, 1024);
    SpinEdit_IOCount->setValue(1);
    Label_IOCountToLarge = label(QStringLiteral("To many IO"), QStringLiteral("Label_IOCountToLarge"));
    SetLabelColour(Label_IOCountToLarge, Qt::red);
    Label_IOCountToLarge->hide();
    Label_IO = label(QStringLiteral("IO "), QStringLiteral("Label_IO"));
    Frame_IOAssociation = named(new TFrame_ViewIOAssociation(this), QStringLiteral("Frame_IOAssociation"));
    Frame_IOAssociation->setMinimumSize(480, 160);
    // One association for each family of kinds. They live as long as the dialog, and a change of
    // type merely switches which of them the grid shows, see AssociationOfKind.
    FSingle = std::make_unique<TIOAssociationSingle>();
    FBlock = std::make_unique<TIOAssociationBlock>();
    FRandom = std::make_unique<TIOAssociationRandom>();

    GroupBox_Registers = named(new QGroupBox(QStringLiteral("Registers"), this), QStringLiteral("GroupBox_Registers"));
    auto* registers = new QGridLayout(GroupBox_Registers);
    Label_FailReg =
        named(new QLabel(QStringLiteral("Fail Register"), GroupBox_Registers), QStringLiteral("Label_FailReg"));
    Label_FailReg->setToolTip(QStringLiteral("Register set if mapping fails"));
    Label_ForceReg =
        named(new QLabel(QStringLiteral("Force Register"), GroupBox_Registers), QStringLiteral("Label_ForceReg"));
    Label_ForceReg->setToolTip(QStringLiteral("Set this register to trigger this mapping."));
    FailSelector = named(new TComboBox_IOSelector(GroupBox_Registers), QStringLiteral("ComboBox_FailReg"));
    ForceSelector = named(new TComboBox_IOSelector(GroupBox_Registers), QStringLiteral("ComboBox_ForceReg"));
    // The selectors stay hidden until LoadView has a unit that supplies their registers and
    // ranges.
    FailSelector->hide();
    ForceSelector->hide();
    BitBtn_FailRegister =
        named(new QPushButton(QStringLiteral("..."), GroupBox_Registers), QStringLiteral("BitBtn_FailRegister"));
    BitBtn_ForceRegister =
        named(new QPushButton(QStringLiteral("..."), GroupBox_Registers), QStringLiteral("BitBtn_ForceRegister"));
    for (QPushButton* button : {BitBtn_FailRegister, BitBtn_ForceRegister})
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    for (TComboBox_IOSelector* selector : {FailSelector, ForceSelector})
        selector->setMinimumWidth(200);
    registers->addWidget(Label_FailReg, 0, 0);
    registers->addWidget(FailSelector, 0, 1);
    registers->addWidget(BitBtn_FailRegister, 0, 2);
    registers->addWidget(Label_ForceReg, 1, 0);
    registers->addWidget(ForceSelector, 1, 1);
    registers->addWidget(BitBtn_ForceRegister, 1, 2);

    Panel_Repeaters = named(new QWidget(this), QStringLiteral("Panel_Repeaters"));
    auto* repeaters = new QGridLayout(Panel_Repeaters);
    repeaters->setContentsMargins(0, 0, 0, 0);
    Label_RptHeading =
        named(new QLabel(QStringLiteral("Via Repeaters"), Panel_Repeaters), QStringLiteral("Label_RptHeading"));
    repeaters->addWidget(Label_RptHeading, 0, 0, 1, 2);
    // Row 0 of the grid holds the heading, so the repeater with index 0 is named
    // ComboBox_Repeater1 and sits in row 1. The stretch set after the loop belongs to the first
    // row below the last repeater.
    for (int i = 0; i < MaxRepeaters; ++i) {
        Label_Rpt[i] = named(new QLabel(QString::number(i + 1), Panel_Repeaters),
                             QStringLiteral("Label_Rpt") + QString::number(i + 1));
        ComboBox_Repeater[i] =
            named(new QComboBox(Panel_Repeaters), QStringLiteral("ComboBox_Repeater") + QString::number(i + 1));
        ComboBox_Repeater[i]->setEditable(true);
        ComboBox_Repeater[i]->setInsertPolicy(QComboBox::NoInsert);
        ComboBox_Repeater[i]->setProperty("tag", i);
        ComboBox_Repeater[i]->setMinimumWidth(160);
        repeaters->addWidget(Label_Rpt[i], i + 1, 0);
        repeaters->addWidget(ComboBox_Repeater[i], i + 1, 1);
    }
    repeaters->setRowStretch(MaxRepeaters + 1, 1);

    BitBtn_OK = named(new QPushButton(QStringLiteral("Apply"), this), QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setDefault(true);
    BitBtn_Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("BitBtn_Cancel"));

    // Layout: the settings on the left, the registers moved and the
    // repeaters on the right; Apply and the registers group at the bottom
    // left, Cancel at the bottom right.
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* settings = new QGridLayout;
    // The row number goes up with the last widget of a line: a label takes row, and the field
    // beside it takes row++.
    int row = 0;
    settings->addWidget(CheckBox_MappingEnabled, row, 0);
    settings->addWidget(Label_MappingDisabled, row++, 1);
    settings->addWidget(Label1, row, 0);
    settings->addWidget(Edit_MappingName, row++, 1);
    settings->addWidget(Label_MappingType, row, 0);
    settings->addWidget(ComboBox_MappingType, row++, 1);
    settings->addWidget(Label_Destination, row, 0);
    settings->addWidget(ComboBox_Destination, row++, 1);
    settings->addWidget(Frame_IPAddress, row++, 1);
    settings->addWidget(Label_UpdateTime, row, 0);
    settings->addWidget(Frame_UpdateTime, row++, 1);
    settings->addWidget(Label_OffsetTime, row, 0);
    settings->addWidget(Frame_OffsetTime, row++, 1);
    auto* flags = new QHBoxLayout;
    flags->addWidget(CheckBox_Invert);
    flags->addWidget(CheckBox_Acknowledge);
    flags->addStretch(1);
    settings->addLayout(flags, row++, 0, 1, 2);
    // This group and the response time panel share one place in the grid. That works because
    // LayoutForKind shows the group for kinds that send and the panel for kinds that read, never
    // both.
    settings->addWidget(GroupBox_ChangeOfState, row, 0, 1, 2);
    settings->addWidget(Panel_ResponseTime, row++, 0, 1, 2);
    auto* count = new QHBoxLayout;
    count->addWidget(Label_IOCount);
    count->addWidget(SpinEdit_IOCount);
    count->addWidget(Label_IOCountToLarge);
    count->addStretch(1);
    settings->addLayout(count, row++, 0, 1, 2);
    // After the last row++ this is the first unused row; it takes the spare height and keeps the
    // settings together at the top.
    settings->setRowStretch(row, 1);
    top->addLayout(settings);
    auto* grid = new QVBoxLayout;
    grid->addWidget(Label_IO);
    grid->addWidget(Frame_IOAssociation, 1);
    top->addLayout(grid, 1);
    top->addWidget(Panel_Repeaters);
    layout->addLayout(top, 1);
    auto* foot = new QHBoxLayout;
    foot->addWidget(GroupBox_Registers);
    foot->addWidget(BitBtn_OK, 0, Qt::AlignBottom);
    foot->addStretch(1);
    foot->addWidget(BitBtn_Cancel, 0, Qt::AlignBottom);
    layout->addLayout(foot);

    // The form's create handler.
    Frame_UpdateTime->ShowDisableBox();
    // 600 seconds is 00:10:00, the period a new mapping starts with. It is set before OnChange is
    // assigned, so it does not start a validation.
    Frame_UpdateTime->SetSeconds(600);
    for (TFrame_TimeHMS* frame : {Frame_UpdateTime, Frame_OffsetTime, Frame_ResponseTime})
        frame->OnChange = [this](TFrame_TimeHMS*) { Validate(); };
    Frame_IPAddress->OnAddressChange = [this](TFrame_IPAddress*) {
        Validate();
        return true;
    };
    Panel_ResponseTime->hide();
    FillMappingTypes();

    for (TComboBox_IOSelector* selector : {FailSelector, ForceSelector}) {
        selector->OnSelect = [this] { Validate(); };
        selector->OnAccepted = [this] { Validate(); };
    }
    connect(CheckBox_MappingEnabled, &QCheckBox::toggled, this,
            [this](bool checked) { Label_MappingDisabled->setVisible(!checked); });
    connect(Edit_MappingName, &QLineEdit::textChanged, this, [this] { Validate(); });
    connect(ComboBox_MappingType, &QComboBox::currentIndexChanged, this, [this] { MappingTypeChange(); });
    // Both signals are needed: a typed address changes the text but not the index. Choosing an
    // item can raise both, which does no harm, since the handler works everything out afresh from
    // the combo's present state.
    connect(ComboBox_Destination, &QComboBox::currentIndexChanged, this, [this] { DestinationChange(); });
    connect(ComboBox_Destination, &QComboBox::editTextChanged, this, [this] { DestinationChange(); });
    // Connected to clicked and not to toggled, because setChecked raises toggled as well. The
    // values that LayoutForKind sets in code would otherwise overwrite the choice remembered in
    // FRememberedAck.
    connect(CheckBox_Acknowledge, &QCheckBox::clicked, this, [this] { AcknowledgeClick(); });
    for (int i = 0; i < MaxRepeaters; ++i) {
        // The index is captured by value, so each handler keeps the number of its own combo after
        // the loop has ended.
        connect(ComboBox_Repeater[i], &QComboBox::currentIndexChanged, this, [this, i] { RepeaterChange(i); });
        connect(ComboBox_Repeater[i], &QComboBox::editTextChanged, this, [this, i] { RepeaterChange(i); });
    }
    // This signal also comes when code sets the value, so code that sets it after Build raises
    // FBusy first.
    connect(SpinEdit_IOCount, &QSpinBox::valueChanged, this, [this] { IOCountChange(); });
    connect(Frame_IOAssociation, &TFrame_ViewIOAssociation::Changed, this, [this] { GridChange(); });
    connect(BitBtn_FailRegister, &QPushButton::clicked, this, [this] { SelectRegister(FailSelector, false); });
    connect(BitBtn_ForceRegister, &QPushButton::clicked, this, [this] { SelectRegister(ForceSelector, true); });
    connect(BitBtn_OK, &QPushButton::clicked, this, [this] { ApplyClick(); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// The kind travels as item data, so the order of the entries carries no meaning. Adding the first
// item to an empty combo selects it, hence the blocked signals and the reset to -1: a new mapping
// starts with no type chosen, and Validate keeps Apply disabled until there is one.
void TForm_ViewMapping::FillMappingTypes()
{
    const QSignalBlocker blocker(ComboBox_MappingType);
    ComboBox_MappingType->clear();
    for (int kind : OfferedKinds)
        ComboBox_MappingType->addItem(MappingKindText(kind), kind);
    ComboBox_MappingType->setCurrentIndex(-1);
}

// Returns 0 while no type is chosen; the other methods treat 0 as "no kind yet".
int TForm_ViewMapping::SelectedKind() const
{
    const int index = ComboBox_MappingType->currentIndex();
    return index < 0 ? 0 : ComboBox_MappingType->itemData(index).toInt();
}

// A kind that is not among the items gives index -1 and clears the selection. LoadView therefore
// adds the edited mapping's kind before LoadMapping calls this.
void TForm_ViewMapping::SelectKind(int kind)
{
    ComboBox_MappingType->setCurrentIndex(ComboBox_MappingType->findData(kind));
}

// Fills the dialog before it appears, unless the caller has loaded it already.
int TForm_ViewMapping::ShowModal()
{
    if (!FLoaded)
        LoadView();
    return TForm_View::ShowModal();
}

// The order matters: the unit comes from the container, the destination lists and associations
// need the unit, and the fields can be filled only after that. The handlers held back by FBusy
// during the filling are then made up for by one run of DestinationChange, LayoutForKind and
// Validate.
void TForm_ViewMapping::LoadView()
{
    FLoaded = true;
    FMapping = TMapping2::AsMapping2(BoundObject);
    // An edited mapping names its own container. For a new mapping the bound object is the
    // container, or else the owner of the list is tried. Without a container there is no unit
    // either, and the steps below accept a null unit.
    FContainer = FMapping ? FMapping->GetMappings() : TMappings2::AsMappings2(BoundObject);
    if (!FContainer && OwningList)
        FContainer = TMappings2::AsMappings2(dynamic_cast<TObjectBasic*>(OwningList->GetOwner()));
    FUnit = FContainer ? FContainer->GetUnit() : nullptr;

    // Applying assigns to the existing mapping object and never moves it to the list of another
    // kind, so its type is fixed.
    ComboBox_MappingType->setEnabled(!FMapping);
    if (FMapping && !FUsageReleased) {
        // Released while the dialog is open; Apply or Cancel mark it again.
        FMapping->RemoveUsage();
        // The flag pairs each release with one later marking. It also keeps a second LoadView from
        // releasing the same marks twice.
        FUsageReleased = true;
        // The edited mapping's own kind is offered too (a mesh kind is not
        // among the kinds of a new mapping).
        const int kind = FMapping->GetKind();
        if (ComboBox_MappingType->findData(kind) < 0) {
            const QSignalBlocker blocker(ComboBox_MappingType);
            ComboBox_MappingType->addItem(MappingKindText(kind), kind);
        }
    }
    // Needs FUnit and has to come before the combos are filled, since both lists are built here.
    BuildDestinationLists();

    if (FUnit) {
        // The fail register is offered digital outputs, while the force register is offered
        // digital inputs and outputs and gets its ranges from the wider call.
        FailSelector->SetDescriptions(
            RemoveUpperWordRegisters(FUnit->GetIORegisterDescriptions(0, {TIOTypeBroad::tIOB_DigOut})));
        FailSelector->SetRanges(FUnit->GetIOAddressRestrictions());
        ForceSelector->SetDescriptions(RemoveUpperWordRegisters(
            FUnit->GetIORegisterDescriptions(0, {TIOTypeBroad::tIOB_DigIn, TIOTypeBroad::tIOB_DigOut})));
        ForceSelector->SetRanges(FUnit->GetIOAddressRestrictionsAll());
        FailSelector->show();
        ForceSelector->show();
        FailSelector->setToolTip(Label_FailReg->toolTip());
    }
    // Whichever association the kind will use has to know the unit before LoadMapping loads it, so
    // it is given to the three of them here.
    for (TIOAssociationBase* association :
         std::initializer_list<TIOAssociationBase*>{FSingle.get(), FBlock.get(), FRandom.get()})
        association->SetLocalUnit(FUnit);

    // Filling the fields raises the same signals as a user's input. Without the flag, setting the
    // type would refill the destination combos and setting the count would resize the grid in the
    // middle of loading.
    FBusy = true;
    if (FMapping) {
        LoadMapping();
    } else {
        CheckBox_COSEnabled->setChecked(true);
        FillDestinationCombos();
    }
    FBusy = false;
    // Keeps DestinationChange from replacing the Acknowledge setting just loaded with the default
    // for the destination. A new mapping does want that default, so the flag stays off for it.
    FInLoad = FMapping != nullptr;
    DestinationChange();
    FInLoad = false;
    // Runs after DestinationChange because it passes FDestinationUnit on to the grid.
    LayoutForKind();
    UpdateFailRegisterEnabled();
    Validate();
}

// Both lists put their rows into FRows, which is therefore cleared once, before the first is
// built. The destination list is tied to its combo; the repeater list is shared and fills every
// repeater combo. Without a unit the lists are built from a null unit list.
void TForm_ViewMapping::BuildDestinationLists()
{
    FRows.clear();
    const TUnitsBase* units = FUnit ? dynamic_cast<const TUnitsBase*>(FUnit->GetUnitList()) : nullptr;
    TDestinationRowKinds kinds;
    FDestinations = BuildDestinationViewList(units, this, FUnit, kinds, FRows);
    FDestinations.IncludeEmpty = true;
    FDestinations.OwnCombo = ComboBox_Destination;
    FRepeaters = BuildDestinationViewList(units, this, FUnit, kinds, FRows);
    FRepeaters.IncludeEmpty = true;
}

// Sets the filters for the chosen kind and refills the combos from them. The lists outlive a
// change of type, so every filter is reset first; otherwise changing from a block read to a legacy
// write would leave RequireBlockMappings on. Refilling loses the selection, so the caller has to
// set it or run DestinationChange afterwards.
void TForm_ViewMapping::FillDestinationCombos()
{
    const int kind = SelectedKind();
    TUnitViewList& d = FDestinations;
    TUnitViewList& r = FRepeaters;
    d.ExcludeReceiveOnly = d.ExcludeWithoutOutputs = d.ExcludeBroadcastGroups = d.RequireBlockMappings = false;
    d.ExcludedUnit = nullptr;
    r.ExcludeReceiveOnly = r.ExcludeWithoutOutputs = r.ExcludeBroadcastGroups = r.RequireBlockMappings = false;
    switch (kind) {
    case mk2LegacyWrite:
        d.ExcludeWithoutOutputs = d.ExcludeBroadcastGroups = true;
        break;
    case mk2BlockWrite:
    case mk2BlockWriteMesh:
    case mk2GatherScatter:
    case mk2GatherScatterMesh:
        d.ExcludeWithoutOutputs = d.RequireBlockMappings = true;
        break;
    case mk2BlockRead:
    case mk2BlockReadMesh:
        d.ExcludeReceiveOnly = d.ExcludeWithoutOutputs = d.ExcludeBroadcastGroups = d.RequireBlockMappings = true;
        break;
    case mk2Poll:
        d.ExcludeReceiveOnly = d.ExcludeWithoutOutputs = d.ExcludeBroadcastGroups = true;
        // A poll does not offer the unit itself as its destination.
        d.ExcludedUnit = FUnit;
        break;
    default:
        break;
    }
    if (kind != 0) {
        r.ExcludeReceiveOnly = r.ExcludeWithoutOutputs = r.ExcludeBroadcastGroups = true;
        // Repeaters need block mapping support for the block and gather/scatter kinds, but not for
        // legacy writes and polls.
        r.RequireBlockMappings = kind != mk2LegacyWrite && kind != mk2Poll;
    }
    // The earlier value is put back instead of false, because LoadView calls this with FBusy
    // already set and needs it to stay set for the rest of the loading.
    const bool wasBusy = FBusy;
    FBusy = true;
    // The filters depend on the type, so until one is chosen there are no destinations or
    // repeaters to pick.
    if (kind == 0) {
        ComboBox_Destination->clear();
        for (QComboBox* combo : ComboBox_Repeater)
            combo->clear();
    } else {
        d.FillOwnCombo();
        for (QComboBox* combo : ComboBox_Repeater)
            r.FillCombo(combo);
    }
    FBusy = wasBusy;
}

// Copies the mapping into the fields; FMapping must be set and FBusy raised. The type comes first
// because the combos are filtered by it, and the combos are filled before the destination and the
// repeaters are looked up in them.
void TForm_ViewMapping::LoadMapping()
{
    TMapping2* mapping = FMapping;
    CheckBox_MappingEnabled->setChecked(mapping->GetEnabled());
    Label_MappingDisabled->setVisible(!mapping->GetEnabled());
    Edit_MappingName->setText(mapping->GetName());
    SelectKind(mapping->GetKind());
    FillDestinationCombos();
    LoadDestination();
    CheckBox_Invert->setChecked(mapping->GetInvert());
    if (auto* out = dynamic_cast<TMappingOut*>(mapping)) {
        CheckBox_Acknowledge->setChecked(out->GetAck());
        CheckBox_COSEnabled->setChecked(out->GetCOSEnabled());
        SpinEdit_COSDelay->setValue(out->GetCOSDelay());
        CheckBox_COSResetTimerEnable->setChecked(out->GetCOSResetsUpdateTimer());
    } else {
        // A mapping without an acknowledge setting shows it checked. Unchecked,
        // UpdateFailRegisterEnabled would set its fail register to 0.
        CheckBox_Acknowledge->setChecked(true);
    }
    // LayoutForKind sets the box from the remembered value when it runs after loading, so the
    // loaded state has to be remembered here.
    FRememberedAck = CheckBox_Acknowledge->isChecked();
    Frame_UpdateTime->SetSeconds(mapping->GetUpdatePeriod());
    Frame_OffsetTime->SetSeconds(mapping->GetUpdateOffset());
    if (auto* request = dynamic_cast<TMappingRequest*>(mapping))
        Frame_ResponseTime->SetSeconds(request->GetResponseTimeout());
    FailSelector->SetAddress(mapping->GetFailReg());
    ForceSelector->SetAddress(mapping->GetForceReg());

    if (TIOAssociationBase* association = AssociationOfKind(mapping->GetKind())) {
        // The block association serves reads and writes, plain and mesh, and is told the kind
        // before it loads the rows. A poll has no association and skips this step.
        FBlock->SetMappingKind(mapping->GetKind());
        association->LoadFromMapping(mapping);
    }

    // The entries have the form RepeaterPath writes: a unit ID, or "#12" for a bare address. A
    // path shorter than the number of combos leaves the remaining ones as the fill left them.
    const QStringList path = mapping->GetRepeaterPath();
    for (int i = 0; i < MaxRepeaters && i < path.size(); ++i)
        TUnitViewList::SelectUnitReference(ComboBox_Repeater[i], path.at(i));
}

// The destination is stored in one of several ways. A mesh mapping names a unit and perhaps its
// network device, or has just an IP address; another mapping holds a unit reference or a bare
// number. Each is turned into a selected item or a typed text, the forms that the rest of the
// dialog reads.
void TForm_ViewMapping::LoadDestination()
{
    TMapping2* mapping = FMapping;
    const QString text = mapping->GetDestinationText();
    if (mapping->IsMesh()) {
        if (!text.isEmpty()) {
            ComboBox_Destination->setCurrentIndex(FindDestinationItem(ComboBox_Destination, text,
                                                                      mapping->GetDestinationIPDeviceID().isEmpty(),
                                                                      mapping->GetDestinationIPDeviceID()));
            // With no item for the unit together with its device, the unit name alone decides.
            if (ComboBox_Destination->currentIndex() < 0)
                ComboBox_Destination->setCurrentIndex(TUnitViewList::IndexOfUnitName(ComboBox_Destination, text));
        } else {
            ComboBox_Destination->setCurrentIndex(0);
            Frame_IPAddress->SetAddress(mapping->GetDestinationIP());
        }
    } else if (mapping->HasDestinationID()) {
        TUnitViewList::SelectUnitReference(ComboBox_Destination, text);
    } else {
        const int value = mapping->GetDestinationValue();
        // The selection is cleared first because doing so also empties the text. A stored 12 then
        // stands as typed text with index -1, just as if the user had entered it; 0 or less leaves
        // the field empty.
        ComboBox_Destination->setCurrentIndex(-1);
        ComboBox_Destination->setEditText(value > 0 ? QString::number(value) : QString());
    }
}

// The combos are refilled for the new type first, DestinationChange then reads the unit now
// selected, and LayoutForKind passes that unit to the grid. Another order would show the new grid
// with the former destination.
void TForm_ViewMapping::MappingTypeChange()
{
    if (FBusy)
        return;
    FillDestinationCombos();
    DestinationChange();
    LayoutForKind();
    Validate();
}

// Shows the fields that the chosen kind has, gives the grid the matching association and brings
// the IO count into line with it. It expects FDestinationUnit to be up to date, so
// DestinationChange runs before it.
void TForm_ViewMapping::LayoutForKind()
{
    const int kind = SelectedKind();
    const bool poll = kind == mk2Poll;
    for (QWidget* widget : std::initializer_list<QWidget*>{CheckBox_Invert, SpinEdit_IOCount, Label_IOCount})
        widget->setVisible(!poll);
    const bool read = IsReadKind(kind);
    // True also while no type is chosen, so an empty dialog shows the change of state group and
    // not the response time.
    const bool sends = !poll && !read;
    GroupBox_ChangeOfState->setVisible(sends);
    // The state set here is read again below with isVisibleTo. isVisible would be false for every
    // field as long as the form is not yet on screen, and LoadView runs before it is.
    CheckBox_Acknowledge->setVisible(sends);
    Panel_ResponseTime->setVisible(read);
    // Only a mesh destination has an IP address.
    Frame_IPAddress->setVisible(IsMeshKind(kind));
    // Setting the count below raises IOCountChange, which would resize the grid from a number that
    // was just taken from it.
    const bool wasBusy = FBusy;
    FBusy = true;
    if (IsBlockKind(kind))
        FBlock->SetMappingKind(kind);
    // For a poll or no kind this passes null, and the grid is hidden further down.
    Frame_IOAssociation->ShowAssociation(AssociationOfKind(kind));
    Frame_IOAssociation->SetRemoteUnit(FDestinationUnit);
    if (kind == mk2LegacyWrite) {
        // A legacy write carries a single IO, so the count is fixed at 1 and locked.
        SpinEdit_IOCount->setValue(1);
        SpinEdit_IOCount->setEnabled(false);
    } else {
        SpinEdit_IOCount->setEnabled(true);
        // The count follows the rows the association holds: 8 rows give 8, and an empty grid gives
        // 1.
        if (TIOAssociationBaseView* item = Frame_IOAssociation->Item())
            SpinEdit_IOCount->setValue(std::max(1, item->GetDataRowCount()));
    }
    FBusy = wasBusy;
    Label_IO->setVisible(!poll && kind != 0);
    Frame_IOAssociation->setVisible(!poll && kind != 0);
    // Hidden, Acknowledge is on; shown, it takes the remembered choice.
    if (!CheckBox_Acknowledge->isVisibleTo(this))
        CheckBox_Acknowledge->setChecked(true);
    else
        CheckBox_Acknowledge->setChecked(FRememberedAck);
    // Setting the box in code does not run AcknowledgeClick, so the fail register has to be
    // brought into line here.
    UpdateFailRegisterEnabled();
}

// Brings everything that depends on the destination up to date: label colour, grid, fifth
// repeater, IP address and Acknowledge. It serves item changes and typed text alike, so it starts
// from the combo's state and not from what has changed.
void TForm_ViewMapping::DestinationChange()
{
    if (FBusy)
        return;
    TListViewDestination* row = SelectedRow(ComboBox_Destination);
    const int kind = row ? row->GetDestinationKind() : dkNone;
    // The IP address may be edited only for the entries that stand for an address; for a unit or
    // an interface it is filled in below.
    Frame_IPAddress->SetEditEnabled(kind == dkAddressEntry || kind == dkIPAddressEntry);
    const QString typed = ComboBox_Destination->currentText();
    if (DestinationTyped(ComboBox_Destination)) {
        // A typed address turns the label blue, and text that is no address from 1 to 127 turns it
        // red with a hint. A chosen item leaves the normal colour.
        const bool ok = TypedAddress(typed) > 0;
        SetLabelColour(Label_Destination, ok ? QColor(Qt::blue) : QColor(Qt::red));
        Label_Destination->setToolTip(ok ? QString() : DestinationHint);
    } else {
        SetLabelColour(Label_Destination, palette().color(QPalette::WindowText));
        Label_Destination->setToolTip(QString());
    }

    // Stays null when the selection stands for no unit, for example with a typed address; the grid
    // then has no remote unit.
    FDestinationUnit = SelectedDestinationUnit(ComboBox_Destination);
    Frame_IOAssociation->SetRemoteUnit(FDestinationUnit);
    // The fifth repeater only where the destination can take five.
    int repeaters = MaxRepeaters;
    // Of the destinations, only a 240C unit written to by a legacy write can lower the limit. If
    // it reports 4 repeaters, 4 is less than MaxRepeaters, and the last combo is disabled and
    // emptied.
    if (SelectedKind() == mk2LegacyWrite && FDestinationUnit && FDestinationUnit->IsType240C())
        repeaters = FDestinationUnit->GetRepeaterCount();
    const bool fifth = repeaters >= MaxRepeaters;
    ComboBox_Repeater[MaxRepeaters - 1]->setEnabled(fifth);
    Label_Rpt[MaxRepeaters - 1]->setEnabled(fifth);
    if (!fifth) {
        // Both calls are made so that neither a selection nor typed text remains in a combo that
        // can no longer be used.
        ComboBox_Repeater[MaxRepeaters - 1]->setCurrentIndex(-1);
        ComboBox_Repeater[MaxRepeaters - 1]->setEditText(QString());
    }

    // An interface row brings its own address. For a unit of a mesh kind the address comes from
    // the device MeshDevice picks. An edited mesh mapping without a unit name shows its stored
    // address. Otherwise the address stays as it was.
    if (row && (kind == dkRadioInterface || kind == dkEthernetInterface))
        Frame_IPAddress->SetAddress(row->GetIPAddress());
    else if (const TNetwork* device = row && IsMeshKind(SelectedKind()) ? MeshDevice(row->GetUnit()) : nullptr)
        Frame_IPAddress->SetAddress(device->GetIPAddress());
    else if (FMapping && FMapping->IsMesh() && FMapping->GetDestinationText().isEmpty())
        Frame_IPAddress->SetAddress(FMapping->GetDestinationIP());

    CheckBox_Acknowledge->setEnabled(!FDestinationUnit || FDestinationUnit->IsMappingEndpointOnly());
    if (!FInLoad && CheckBox_Acknowledge->isVisibleTo(this)) {
        // The default for a newly chosen destination: on for a bare address or an ordinary unit,
        // off for a receive-only unit or a broadcast group. It replaces an earlier choice of the
        // user, and is remembered so that LayoutForKind does not undo it.
        const bool ack =
            !FDestinationUnit || (!FDestinationUnit->IsReceiveOnly() && !FDestinationUnit->IsBroadcastGroup());
        CheckBox_Acknowledge->setChecked(ack);
        FRememberedAck = ack;
    }
    UpdateFailRegisterEnabled();
    Validate();
}

// Runs for the user's clicks and not for changes made in code, so FRememberedAck can take the
// box's state as a choice.
void TForm_ViewMapping::AcknowledgeClick()
{
    FRememberedAck = CheckBox_Acknowledge->isChecked();
    UpdateFailRegisterEnabled();
    Validate();
}

// A fail register goes with an acknowledged mapping. Turning Acknowledge off sets the register to
// 0, not just disables the field, so turning it on again starts with no register. Kinds that hide
// the box have it checked by LayoutForKind and so keep the field usable.
void TForm_ViewMapping::UpdateFailRegisterEnabled()
{
    const bool ack = CheckBox_Acknowledge->isChecked();
    Label_FailReg->setEnabled(ack);
    FailSelector->setEnabled(ack);
    BitBtn_FailRegister->setEnabled(ack);
    if (!ack)
        FailSelector->SetAddress(0);
}

// Picks the network interface through which a mesh mapping reaches the unit. Returns null for no
// unit or one without IP network information, so callers test the result.
TNetwork* TForm_ViewMapping::MeshDevice(const TUnit* unit) const
{
    const TIPAddressInformation* networks =
        unit ? TIPAddressInformation::AsIPAddressInformation(unit->GetNetworkInformation()) : nullptr;
    if (!networks)
        return nullptr;
    // The interface the edited mapping goes through, where the unit has it.
    if (FMapping && FMapping->IsMesh())
        if (TNetwork* stored = networks->FindNetwork(FMapping->GetDestinationIPDeviceID()))
            return stored;
    // For a new mapping, or when the unit no longer has the stored interface, the unit's first
    // network is taken.
    return networks->GetNetwork(0);
}

// An empty combo is valid, since a repeater is optional. Otherwise it needs a chosen row or a
// typed address from 1 to 127.
bool TForm_ViewMapping::RepeaterValid(int index) const
{
    const QComboBox* combo = ComboBox_Repeater[index];
    if (combo->currentText().isEmpty())
        return true;
    return SelectedRow(combo) != nullptr || TypedAddress(combo->currentText()) > 0;
}

// The label is normal for an empty combo, blue for a valid entry and red for an invalid one. It is
// coloured even while FBusy is set, so loaded repeaters get their colour too; just the validation
// waits, as the code that set the flag leads to one later.
void TForm_ViewMapping::RepeaterChange(int index)
{
    const bool valid = RepeaterValid(index);
    const bool empty = ComboBox_Repeater[index]->currentText().isEmpty();
    SetLabelColour(Label_Rpt[index],
                   empty ? palette().color(QPalette::WindowText) : (valid ? QColor(Qt::blue) : QColor(Qt::red)));
    Label_Rpt[index]->setToolTip(valid ? QString() : InvalidAddressHint);
    if (!FBusy)
        Validate();
}

// Builds the path in combo order and closes gaps: with the first combo empty, 5 typed in the
// second and a unit chosen in the third, the result is "#5" followed by that unit's ID. A disabled
// last combo is left out. Throws EMappings when a chosen row has no unit or the unit has no ID,
// which Validate uses as a check.
QStringList TForm_ViewMapping::RepeaterPath() const
{
    QStringList path;
    const int count = ComboBox_Repeater[MaxRepeaters - 1]->isEnabled() ? MaxRepeaters : MaxRepeaters - 1;
    for (int i = 0; i < count; ++i) {
        const QComboBox* combo = ComboBox_Repeater[i];
        if (combo->currentText().isEmpty())
            continue;
        if (TListViewDestination* row = SelectedRow(combo)) {
            const TUnit* unit = row->GetUnit();
            if (!unit || unit->GetUnitID().isEmpty())
                throw EMappings(QStringLiteral("Error processing repeater ") + QString::number(i + 1));
            path.append(unit->GetUnitID());
        } else if (const int address = TypedAddress(combo->currentText()); address > 0) {
            path.append(QStringLiteral("#") + QString::number(address));
        }
    }
    return path;
}

// Resizing the grid can make it report a change, and GridChange would then write the count back
// into the field being edited. FBusy breaks that circle.
void TForm_ViewMapping::IOCountChange()
{
    if (FBusy)
        return;
    FBusy = true;
    Frame_IOAssociation->SetRowCount(SpinEdit_IOCount->value());
    FBusy = false;
    Validate();
}

// The opposite direction to IOCountChange: in a gather/scatter grid the number of rows can change,
// and the count field follows. FBusy keeps the new count from resizing the grid in turn; with no
// rows left the field shows 1, and that would put a row back.
void TForm_ViewMapping::GridChange()
{
    if (IsGatherScatterKind(SelectedKind()) && !FBusy) {
        if (TIOAssociationBaseView* item = Frame_IOAssociation->Item()) {
            FBusy = true;
            SpinEdit_IOCount->setValue(std::max(1, item->GetDataRowCount()));
            FBusy = false;
        }
    }
    Validate();
}

// Returns null for a poll and for no kind, the kinds without a grid. The dialog keeps ownership of
// the association returned.
TIOAssociationBase* TForm_ViewMapping::AssociationOfKind(int kind) const
{
    if (kind == mk2LegacyWrite)
        return FSingle.get();
    if (IsBlockKind(kind))
        return FBlock.get();
    if (IsGatherScatterKind(kind))
        return FRandom.get();
    return nullptr;
}

// Decides by the kind, with the same condition LayoutForKind uses, and not by the widget, which
// does not count as visible before the form is shown.
bool TForm_ViewMapping::GridVisible() const
{
    const int kind = SelectedKind();
    return kind != 0 && kind != mk2Poll;
}

bool TForm_ViewMapping::RegisterCountAllowed() const
{
    return Frame_IOAssociation->IsRegisterCountAllowed();
}

bool TForm_ViewMapping::AssociationValid() const
{
    return Frame_IOAssociation->IsAssociationValid();
}

// A chosen destination row is enough. Failing that, a chosen item other than the first passes, and
// so does a typed address: "12" is valid, while "200" and an empty field are not.
bool TForm_ViewMapping::DestinationValid() const
{
    const int index = ComboBox_Destination->currentIndex();
    const QString text = ComboBox_Destination->currentText();
    if (SelectedRow(ComboBox_Destination))
        return true;
    // The empty first entry is no destination; typed text must be an
    // address.
    if (index > 0 && text == ComboBox_Destination->itemText(index))
        return true;
    return !text.isEmpty() && TypedAddress(text) > 0;
}

// Runs each check even after one has failed, so that every label shows its own state at once. The
// result enables Apply and is also returned, because ApplyClick checks once more before it reads
// the fields.
bool TForm_ViewMapping::Validate()
{
    const bool failOk = CheckSelectorRegister(FailSelector, FUnit != nullptr, true, Label_FailReg, nullptr);
    SetLabelColour(Label_FailReg, failOk ? palette().color(QPalette::WindowText) : QColor(Qt::red));
    const bool forceOk = CheckSelectorRegister(ForceSelector, FUnit != nullptr, true, Label_ForceReg, nullptr);
    SetLabelColour(Label_ForceReg, forceOk ? palette().color(QPalette::WindowText) : QColor(Qt::red));

    // A name of exactly NameMaxLength characters is still accepted.
    const bool nameOk = Edit_MappingName->text().size() <= TMapping2::NameMaxLength;
    QPalette namePalette = Edit_MappingName->palette();
    namePalette.setColor(QPalette::Text, nameOk ? palette().color(QPalette::Text) : QColor(Qt::red));
    Edit_MappingName->setPalette(namePalette);
    Edit_MappingName->setToolTip(nameOk ? QString() : QStringLiteral("This name is to long"));

    bool repeatersOk = true;
    // The path itself is not needed here, just whether building it throws.
    try {
        RepeaterPath();
    } catch (const Exception&) {
        repeatersOk = false;
    }
    // The type is checked along with the times: with none chosen this is false, and Apply stays
    // disabled.
    const bool timesOk = SelectedKind() != 0 && Frame_UpdateTime->IsValid() && Frame_OffsetTime->IsValid() &&
                         Frame_ResponseTime->IsValid();
    const bool countOk = RegisterCountAllowed();
    // A hidden grid can neither show the warning nor block Apply, so a poll passes whatever its
    // association state.
    Label_IOCountToLarge->setVisible(GridVisible() && !countOk);
    const bool gridOk = !GridVisible() || (countOk && AssociationValid());
    const bool valid = failOk && forceOk && nameOk && repeatersOk && timesOk && DestinationValid() && gridOk;
    BitBtn_OK->setEnabled(valid);
    return valid;
}

// Lets the user pick a register from the selector's ranges and puts it into the selector. Returns
// false and leaves the selector unchanged without a unit, without ranges, or when the choice is
// cancelled.
bool TForm_ViewMapping::SelectRegister(TComboBox_IOSelector* selector, bool inputsFirst)
{
    if (!FUnit)
        return false;
    TIOAddressRestrictionRangeArray ranges = selector->GetRanges();
    // Sorts the local copy, so the selector keeps its own order. Ranges with Direction 1 move to
    // the front and the order is otherwise kept: directions 2, 1, 2, 1 become the second, fourth,
    // first and third range.
    if (inputsFirst)
        std::stable_sort(ranges.begin(), ranges.end(),
                         [](const TIOAddressRestrictionRange& a, const TIOAddressRestrictionRange& b) {
                             return a.Direction == 1 && b.Direction != 1;
                         });
    if (ranges.isEmpty())
        return false;
    int reg = selector->GetAddress();
    if (FUnit->SelectRegisterInRanges(this, selector->GetAddress(), ranges, reg, 1) != mrOk)
        return false;
    selector->SetAddress(reg);
    Validate();
    return true;
}

// Gathers the fields into one record without touching the mapping, so an error raised here leaves
// the project as it was. Throws EMappings with a text ApplyClick can show.
TMappingEditorValues TForm_ViewMapping::EditorValues() const
{
    const int kind = SelectedKind();
    // Rejects 0, which stands for no type chosen, and the incoming legacy kind, which the user
    // does not create here.
    if (kind < 1 || kind > 9 || kind == mk2LegacyIncoming)
        throw EMappings(QStringLiteral("Please choose a mapping type"));
    TMappingEditorValues values;
    const QString typed = ComboBox_Destination->currentText();
    TListViewDestination* row = SelectedRow(ComboBox_Destination);
    if (IsMeshKind(kind)) {
        // A mesh destination takes the address from the IP frame. With typed text the unit name
        // stays empty, which later makes ApplyClick look for the matching unit.
        values.DeviceDestination.IPAddress = Frame_IPAddress->GetAddress();
        if (DestinationTyped(ComboBox_Destination)) {
            values.DeviceDestination.UnitID.clear();
        } else if (!row) {
            throw EMappings(QStringLiteral("Please select a destination unit"));
        } else {
            values.DeviceDestination.UnitID = row->GetUnitName();
            values.DeviceDestination.DeviceID = row->GetDeviceName();
            // A unit is reached through the interface the IP frame shows.
            if (row->GetDestinationKind() == dkUnit)
                if (const TNetwork* device = MeshDevice(row->GetUnit())) {
                    values.DeviceDestination.DeviceID = device->GetName();
                    values.DeviceDestination.IPAddress = device->GetIPAddress();
                }
        }
    } else if (row) {
        if (!row->GetUnit())
            throw EMappings(QStringLiteral("Destinaiton Unit field is incorrect"));
        values.Destination = row->GetUnit()->GetUnitID();
    } else {
        const int address = TypedAddress(typed);
        if (address < 1)
            throw EMappings(QStringLiteral("Destinaiton Unit field is incorrect"));
        // A bare address is marked with "#", so 12 becomes "#12" and cannot be taken for a unit
        // ID. RepeaterPath does the same.
        values.Destination = QStringLiteral("#") + QString::number(address);
    }
    values.Enabled = CheckBox_MappingEnabled->isChecked();
    // The box is hidden for a poll but may still be checked from a kind chosen earlier, so its
    // state is ignored there.
    values.Invert = kind != mk2Poll && CheckBox_Invert->isChecked();
    values.Name = Edit_MappingName->text();
    values.FailReg = FailSelector->IsNone() ? 0 : FailSelector->GetAddress();
    values.ForceReg = ForceSelector->IsNone() ? 0 : ForceSelector->GetAddress();
    values.RepeaterPath = RepeaterPath();
    values.UpdatePeriod = Frame_UpdateTime->GetSeconds();
    values.UpdateOffset = Frame_OffsetTime->GetSeconds();
    const bool read = IsReadKind(kind);
    // Polls and reads have no such settings; the record keeps its defaults, whatever the hidden
    // fields hold.
    if (kind != mk2Poll && !read) {
        values.Ack = CheckBox_Acknowledge->isChecked();
        values.COSEnabled = CheckBox_COSEnabled->isChecked();
        values.COSResetsUpdateTimer = CheckBox_COSResetTimerEnable->isChecked();
        values.COSDelay = SpinEdit_COSDelay->value();
    }
    if (read)
        values.ResponseTimeout = Frame_ResponseTime->GetSeconds();
    if (const TIOAssociationBase* association = AssociationOfKind(kind))
        association->AssignToEditorValues(values);
    return values;
}

// Returns null without a container and for a kind that has no list here; CreateInList turns that
// into an error.
TMappingList* TForm_ViewMapping::ListOfKind(int kind) const
{
    if (!FContainer)
        return nullptr;
    switch (kind) {
    case mk2LegacyWrite:
        return FContainer->GetLegacyWrite();
    case mk2BlockWrite:
        return FContainer->GetBlockWrite();
    case mk2BlockRead:
        return FContainer->GetBlockRead();
    case mk2GatherScatter:
        return FContainer->GetGatherScatter();
    case mk2BlockWriteMesh:
        return FContainer->GetBlockWriteMesh();
    case mk2BlockReadMesh:
        return FContainer->GetBlockReadMesh();
    case mk2GatherScatterMesh:
        return FContainer->GetGatherScatterMesh();
    case mk2Poll:
        return FContainer->GetPoll();
    default:
        return nullptr;
    }
}

// The list is checked for room before anything is created. The concrete list type is then found by
// casts, since CreateFromEditor is called on that type, and the result is kept in FApplied.
void TForm_ViewMapping::CreateInList(int kind, const TMappingEditorValues& values)
{
    TMappingList* list = ListOfKind(kind);
    if (!list)
        throw EMappings(QStringLiteral("This mapping type is not supported"));
    if (list->IsFull())
        throw EMappingsLimit(list->GetMaxCount());
    auto* self = static_cast<IObjectObserver*>(this);
    if (auto* write = dynamic_cast<TMappingsV1Write*>(list))
        FApplied = write->CreateFromEditor(self, values);
    else if (auto* poll = dynamic_cast<TMappingsPoll*>(list))
        FApplied = poll->CreateFromEditor(self, values);
    else if (auto* blockWrite = dynamic_cast<TMappingsBlockWrite*>(list))
        FApplied = blockWrite->CreateFromEditor(self, values);
    else if (auto* blockRead = dynamic_cast<TMappingsBlockRead*>(list))
        FApplied = blockRead->CreateFromEditor(self, values);
    else if (auto* gather = dynamic_cast<TMappingsGatherScatter*>(list))
        FApplied = gather->CreateFromEditor(self, values);
    else if (auto* writeMesh = dynamic_cast<TMappingsBlockWriteMesh*>(list))
        FApplied = writeMesh->CreateFromEditor(self, values);
    else if (auto* readMesh = dynamic_cast<TMappingsBlockReadMesh*>(list))
        FApplied = readMesh->CreateFromEditor(self, values);
    else if (auto* gatherMesh = dynamic_cast<TMappingsGatherScatterMesh*>(list))
        FApplied = gatherMesh->CreateFromEditor(self, values);
    else
        throw EMappings(QStringLiteral("This mapping type is not supported"));
}

// The block and gather/scatter classes each serve both plain and mesh mappings, so IsMesh selects
// which way the values are assigned. FApplied is set last and thus stays unchanged when an
// assignment throws.
void TForm_ViewMapping::AssignToMapping(TMapping2* mapping, const TMappingEditorValues& values)
{
    auto* self = static_cast<IObjectObserver*>(this);
    if (auto* write = TMappingV1Write::AsMappingV1Write(mapping))
        write->AssignFromEditor(self, values);
    else if (auto* poll = TMappingPoll::AsMappingPoll(mapping))
        poll->AssignFromEditor(self, values);
    else if (auto* blockWrite = dynamic_cast<TMappingBlockWrite*>(mapping))
        mapping->IsMesh() ? blockWrite->AssignMeshFromEditor(self, values) : blockWrite->AssignFromEditor(self, values);
    else if (auto* blockRead = dynamic_cast<TMappingBlockRead*>(mapping))
        mapping->IsMesh() ? blockRead->AssignMeshFromEditor(self, values) : blockRead->AssignFromEditor(self, values);
    else if (auto* gather = dynamic_cast<TMappingGatherScatter*>(mapping))
        mapping->IsMesh() ? gather->AssignMeshFromEditor(self, values) : gather->AssignFromEditor(self, values);
    else
        throw EMappings(QStringLiteral("This mapping type is not supported"));
    FApplied = mapping;
}

// Returns true once the mapping is stored and the dialog closed with mrOk. After an ordinary error
// the dialog stays open with the entries kept, so the user can correct them and apply again.
bool TForm_ViewMapping::ApplyClick()
{
    // What an editor still open in the I/O grid holds is the user's choice.
    Frame_IOAssociation->CommitOpenEditor();
    // Empty rows go before the validation, so that they are neither checked nor stored.
    if (IsGatherScatterKind(SelectedKind()))
        Frame_IOAssociation->RemoveEmptyRows();
    // Taking the focus away makes the field being edited finish its entry before the checks read
    // it.
    BitBtn_OK->setFocus();
    if (!Validate())
        return false;
    try {
        const TMappingEditorValues values = EditorValues();
        if (!FMapping) {
            CreateInList(SelectedKind(), values);
        } else {
            // The marks released at load come back before the mapping takes
            // its new values; the mapping moves them to what it names then.
            FMapping->AddUsage();
            // Cleared as soon as the marks are back; otherwise done would call RestoreUsage and
            // add them a second time.
            FUsageReleased = false;
            // A mapping the file cannot take keeps what the file holds (a
            // legacy write puts back its values and its destination's
            // incoming mapping itself). The marks of what it names by then
            // are released first: the dialog marks what it names after the
            // undo when it closes.
            TObjectChange change({FMapping});
            try {
                AssignToMapping(FMapping, values);
            } catch (...) {
                // Returns to the state the open dialog expects, with the marks released and the
                // flag set. A second Apply or closing the dialog then adds them again.
                FMapping->RemoveUsage();
                FUsageReleased = true;
                if (!TMappingV1Write::AsMappingV1Write(FMapping))
                    change.Undo();
                throw;
            }
            // With no unit name given, the container tries to match the address to a unit, first
            // from the unit and then from the project, before it counts the destinations still
            // unresolved.
            if (FMapping->IsMesh() && FContainer && values.DeviceDestination.UnitID.isEmpty()) {
                FContainer->UpdateMeshDestinationsFromUnit();
                FContainer->UpdateMeshDestinationsFromProject();
                FContainer->CountUnresolvedDestinations();
            }
        }
    } catch (const Exception& error) {
        // An ordinary error is shown here. A failure already noted by the change scope is not, as
        // its command reports it; control passes on to the check below.
        if (!TProjectChangeScope::FailureNoted()) {
            ShowError(error.Message());
            return false;
        }
    }
    // A write that failed (raised or only noted by its writer) ends the
    // dialog: its command puts the project back and says so once.
    if (TProjectChangeScope::FailureNoted()) {
        done(mrCancel);
        return false;
    }
    done(mrOk);
    return true;
}

// Called from both done and the destructor; the flag makes the second call do nothing. It is
// cleared before AddUsage, so a marking that throws is not tried again, and the exception is held
// here because one leaving a destructor would end the program.
void TForm_ViewMapping::RestoreUsage()
{
    if (FUsageReleased && FMapping) {
        FUsageReleased = false;
        try {
            FMapping->AddUsage();
        } catch (const Exception&) {
        }
    }
}

// After a successful Apply the flag is already clear and nothing is restored. After a failed write
// the marks go back to what the mapping names by then.
void TForm_ViewMapping::done(int result)
{
    // Cancel (or closing the window) marks the edited mapping's registers
    // again.
    RestoreUsage();
    TForm_View::done(result);
}
