/*
 * Shows a unit's sensitivity blocks as a table, lets one be created or edited in a dialog, and
 * registers both with the view classes. The page builds a heading row and one row per block, then
 * follows the list through its notifications; rows keep no values of their own but read the block
 * whenever a cell is asked for. The dialog works on an existing block or on a list that is to
 * receive a new one. Selector, count and picker button all lead to one check that enables Apply,
 * and the model is written only when Apply is clicked.
 */
#include "views/n8/blocks/SensitivityBlockViews.h"

#include "foundation/core/Exceptions.h"
#include "foundation/objects/ObjectChange.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "foundation/text/FixedFormats.h"
#include "legacy/io/IOCommon.h"
#include "n8model/blocks/SensitivityBlocks.h"
#include "project/units/UnitBaseObject.h"
#include "views/n8/registers/IOSelectorCombo.h"
#include "views/tables/ErrorHandler.h"
#include "views/tables/RowClassRegistration.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// ---- Rows ----------------------------------------------------------------------------------------

void TListViewSensitivity::ClearColumnMap()
{
    ClearLayouts();
    // Indexed by field id, so the order follows the enum: fidNumber (0) gets 44, fidValue (3) gets
    // 89. A new field needs a width here as well as a later loop end, or the loop skips it or
    // reads past the array.
    const int widths[] = {44, 107, 94, 89};
    for (int field = fidNumber; field <= fidValue; ++field) {
        AddColumnField(0, field);
        SetFieldColumnWidth(field, widths[field]);
    }
}

QString TListViewSensitivity::GetFieldText(int fieldId, int) const
{
    switch (fieldId) {
    case fidNumber:
        return QStringLiteral("#");
    case fidFirstRegister:
        return QStringLiteral("First Register");
    case fidCount:
        return QStringLiteral("Count");
    case fidValue:
        return QStringLiteral("Value");
    default:
        return QString();
    }
}

void TListViewSensitivityBlock::SetListMode()
{
    // The class derives from the heading row and shares its columns, so a data row has to leave
    // heading mode.
    SetHeadingMode(false);
}

// Nil when the row is bound to something other than a sensitivity block; the callers here test for
// that and fall back to an empty text, unchanged properties or 0.
TSensitivityBlock* TListViewSensitivityBlock::Block() const
{
    return dynamic_cast<TSensitivityBlock*>(GetBoundObject());
}

int TListViewSensitivityBlock::EditBoundObject(QObject* owner, const TObjectArray&)
{
    TSensitivityBlock* block = Block();
    return block ? block->EditInDialog(owner) : 0;
}

QString TListViewSensitivityBlock::GetDataText(int, int fieldId) const
{
    const TSensitivityBlock* block = Block();
    if (!block)
        return QString();
    switch (fieldId) {
    case fidNumber: {
        const TSensitivityBlocks* blocks = block->GetBlocks();
        // The number is the block's present place in the list plus one, worked out on each call:
        // index 0 reads "1". Nothing is stored, so a repaint is enough to renumber the rows. A
        // block without a list shows no number.
        return blocks ? QString::number(blocks->IndexOf(block) + 1) : QString();
    }
    case fidFirstRegister:
        return IORegisterCell(Block(), block->GetRegLocal(), false).Text;
    case fidCount:
        return QString::number(block->GetCount());
    case fidValue:
        return FloatToStoredText(block->GetSensitivity());
    default:
        return QString();
    }
}

TDisplayProperties TListViewSensitivityBlock::DataDisplayProperties(int, int fieldId,
                                                                    const TDisplayProperties& properties) const
{
    TSensitivityBlock* block = Block();
    if (fieldId != fidFirstRegister || !block)
        return properties;
    // Must ask for the cell with the same arguments as GetDataText does, so that the error style
    // belongs to the text shown. The other columns keep the properties they came with.
    return ErrorTextStyle(properties, IORegisterCell(block, block->GetRegLocal(), false).Error);
}

// ---- Table page ----------------------------------------------------------------------------------

TFrame_ViewSensitivityBlocks::TFrame_ViewSensitivityBlocks(QWidget* parent, TObjectBasic* list)
    : TFrame_ViewTableManager(parent, list, QStringLiteral("Frame_ViewSensitivityBlocks"))
{
    Build();
}

TFrame_ViewSensitivityBlocks::TFrame_ViewSensitivityBlocks(QWidget* parent, TObjectBasic* list,
                                                           const TObjectArray& objects)
    : TFrame_ViewTableManager(parent, list, objects, QStringLiteral("Frame_ViewSensitivityBlocks"))
{
    Build();
}

// The order matters: the row owner is set before rows are added, the column count is taken from
// the heading, and widths are applied once all rows are in. The heading's ownership passes to the
// table through release().
void TFrame_ViewSensitivityBlocks::Build()
{
    Frame_Table->Model()->RowOwner = this;
    auto heading = TListViewItem::CreateWithIndex<TListViewSensitivity>(this, BoundObject, 0);
    Frame_Table->SetColumnCount(heading->ColumnCount());
    Frame_Table->AddRow(TListViewItemPtr(heading.release()), 0);
    AddBlockRows();
    Frame_Table->ApplyColumnWidths();
}

TSensitivityBlocks* TFrame_ViewSensitivityBlocks::Blocks() const
{
    return dynamic_cast<TSensitivityBlocks*>(BoundObject);
}

// Adds to the rows already present and clears nothing, so a caller that refills the table must
// delete the old block rows first. The index given to a row is the block's list index, even when a
// nil entry before it was skipped.
void TFrame_ViewSensitivityBlocks::AddBlockRows()
{
    TSensitivityBlocks* blocks = Blocks();
    if (!blocks)
        return;
    for (int i = 0; i < blocks->GetCount(); ++i)
        if (TSensitivityBlock* block = blocks->Block(i))
            Frame_Table->AddRow(block->CreateListItem(this, i), -1);
}

void TFrame_ViewSensitivityBlocks::AfterTableBuilt()
{
    // Row 0 is the heading and stays. The block rows go first because Build has already added
    // them, and each block would otherwise appear twice.
    Frame_Table->DeleteRowsFrom(1);
    AddBlockRows();
}

// Messages from any sender but the bound list are ignored, and so are codes other than added and
// deleted; these return before the repaint.
void TFrame_ViewSensitivityBlocks::Notify(TObjectMessage message)
{
    TSensitivityBlocks* blocks = Blocks();
    if (!blocks || message.Sender != blocks)
        return;
    if (message.Code == omItemAdded) {
        auto* block = dynamic_cast<TSensitivityBlock*>(message.Item);
        if (!block)
            return;
        Frame_Table->AddRow(block->CreateListItem(this, blocks->IndexOf(block)), -1);
    } else if (message.Code == omItemDeleted) {
        // The row is looked up by its object, not by a position.
        Frame_Table->DeleteRowOfObject(message.Item);
    } else {
        return;
    }
    // Repaints the remaining rows too, since their numbers come from list positions: with the
    // second of four blocks deleted, the rows that read 3 and 4 now read 2 and 3.
    Frame_Table->Invalidate();
}

// ---- Dialog --------------------------------------------------------------------------------------

TForm_ViewSensitivityBlock::TForm_ViewSensitivityBlock(QWidget* owner, TObjectBasic* block) : TForm_View(owner, block)
{
    Build();
}

TForm_ViewSensitivityBlock::TForm_ViewSensitivityBlock(QWidget* owner, TObjectListBase* list, TObjectBasic* block)
    : TForm_View(owner, list, block)
{
    Build();
}

TForm_ViewSensitivityBlock::~TForm_ViewSensitivityBlock() = default;

// Runs from both constructors, so its call of LoadView reaches this class's version even if a
// derived class overrides it. Widgets get the form or a child of it as parent and are deleted with
// it.
void TForm_ViewSensitivityBlock::Build()
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    Label_FirstRegister = new QLabel(QStringLiteral("First Register"), this);
    Label_FirstRegister->setObjectName(QStringLiteral("Label_FirstRegister"));
    Selector = new TComboBox_IOSelector(this);
    Selector->setObjectName(QStringLiteral("ComboBox_IOSelector"));
    SetActiveControl(Selector);
    BitBtn_RegSelect = new QPushButton(QStringLiteral("..."), this);
    BitBtn_RegSelect->setObjectName(QStringLiteral("BitBtn_RegSelect"));
    BitBtn_RegSelect->setFixedWidth(28);
    auto* countLabel = new QLabel(QStringLiteral("Count"), this);
    countLabel->setObjectName(QStringLiteral("AB_IOCount_Label"));
    SpinEdit_Count = new QSpinBox(this);
    SpinEdit_Count->setObjectName(QStringLiteral("SpinEdit_Count"));
    SpinEdit_Count->setRange(1, 5000);
    auto* sensitivityLabel = new QLabel(QStringLiteral("Sensitivity"), this);
    sensitivityLabel->setObjectName(QStringLiteral("AB_Sens_Label"));
    Edit_Sensitivity = new QLineEdit(QStringLiteral("0"), this);
    Edit_Sensitivity->setObjectName(QStringLiteral("Edit_Sensitivity"));
    grid->addWidget(Label_FirstRegister, 0, 0, 1, 2);
    grid->addWidget(Selector, 1, 0);
    grid->addWidget(BitBtn_RegSelect, 1, 1);
    grid->addWidget(countLabel, 2, 0);
    grid->addWidget(SpinEdit_Count, 3, 0);
    grid->addWidget(sensitivityLabel, 4, 0);
    grid->addWidget(Edit_Sensitivity, 5, 0);
    grid->setColumnStretch(0, 1);
    layout->addLayout(grid);
    Panel_AddressDescription = new QWidget(this);
    Panel_AddressDescription->setObjectName(QStringLiteral("Panel_AddressDescription"));
    auto* description = new QVBoxLayout(Panel_AddressDescription);
    description->setContentsMargins(0, 0, 0, 0);
    Label_AddressDescription = new QLabel(Panel_AddressDescription);
    Label_AddressDescription->setObjectName(QStringLiteral("Label_AddressDescription"));
    Label_AddressDescription->setWordWrap(true);
    Label_AddressDescription->hide();
    description->addWidget(Label_AddressDescription);
    // The label inside is hidden while there is nothing to report; the minimum height keeps its
    // room so the controls do not shift when a message appears.
    Panel_AddressDescription->setMinimumHeight(36);
    layout->addWidget(Panel_AddressDescription);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn_OK = new QPushButton(QStringLiteral("Apply"), this);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setDefault(true);
    // Stays off until UpdateApply finds the register acceptable.
    BitBtn_OK->setEnabled(false);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    layout->addLayout(buttons);
    resize(306, 242);
    setTabOrder(Selector, BitBtn_RegSelect);

    Selector->CountEdit = SpinEdit_Count;
    Selector->OnSelect = [this] { UpdateApply(); };
    Selector->OnAccepted = [this] { UpdateApply(); };
    // The selector needs the new count before the check runs. The typing flag is cleared only
    // afterwards, so the check of a typed digit still sees it, while the check on editingFinished
    // applies the full rule. Typing 12 passes through 1, an odd count that must not be refused
    // yet.
    connect(SpinEdit_Count, &QSpinBox::valueChanged, this, [this](int value) {
        Selector->SetCount(value);
        UpdateApply();
        Selector->CountTyping = false;
    });
    // Typing into the count's text: the even-count rule waits until it is
    // left.
    connect(SpinEdit_Count, &QSpinBox::editingFinished, this, [this] { UpdateApply(); });
    SpinEdit_Count->installEventFilter(this);
    connect(BitBtn_RegSelect, &QPushButton::clicked, this, [this] { RegSelectClick(); });
    // A write that failed ends the dialog: its command puts the project
    // back and says so once.
    connect(BitBtn_OK, &QPushButton::clicked, this, [this] { RunHandledInCommand(*this, [this] { OKClick(); }); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // Binding comes first: LoadView picks its mode by FBlock and FBlocks, and the selector set-up
    // needs FUnit.
    BindObjects();
    LoadView();
}

void TForm_ViewSensitivityBlock::BindObjects()
{
    FBlock = dynamic_cast<TSensitivityBlock*>(BoundObject);
    FBlocks = dynamic_cast<TSensitivityBlocks*>(OwningList);
    // A block's own list takes precedence over the list the form was opened with, and the unit is
    // then found as the owner of that list. FUnit stays nil without a list or when the owner is no
    // TUnitBase.
    if (FBlock && FBlock->GetBlocks())
        FBlocks = FBlock->GetBlocks();
    FUnit = FBlocks ? dynamic_cast<TUnitBase*>(FBlocks->GetOwner()) : nullptr;
}

void TForm_ViewSensitivityBlock::SetUpSelector()
{
    if (!FUnit)
        return;
    Selector->SetDescriptions(RemoveUpperWordRegisters(
        FUnit->GetIORegisterDescriptions(0, {TIOTypeBroad::tIOB_AnalogueIn, TIOTypeBroad::tIOB_AnalogueOut})));
    // Stays empty for a unit that supplies no restriction builder, and is handed to the selector
    // all the same.
    TIOAddressRestrictionRangeArray ranges;
    if (TIORestrictionBuilder build = FUnit->GetSensitivityBlockRestrictions())
        build(ranges);
    Selector->SetRanges(ranges);
    Selector->setVisible(true);
}

// The selector gets its registers and ranges before an address. The address goes in before the
// count, because a changed count fires valueChanged and the check then reads the address. With
// neither block nor list the fields keep what Build gave them.
void TForm_ViewSensitivityBlock::LoadView()
{
    SetUpSelector();
    if (FBlock) {
        setWindowTitle(QStringLiteral("Edit Sensitivity Block"));
        Selector->SetAddress(FBlock->GetRegLocal());
        SpinEdit_Count->setValue(FBlock->GetCount());
        Edit_Sensitivity->setText(FloatToStoredText(FBlock->GetSensitivity()));
    } else if (FBlocks) {
        setWindowTitle(QStringLiteral("Create New Sensitivity Block"));
        Selector->SetAddress(0);
        // The box's range starts at 1, so Qt turns this 0 into 1. The box already holds 1 on
        // opening, so valueChanged does not fire here.
        SpinEdit_Count->setValue(0);
        Edit_Sensitivity->setText(QStringLiteral("0"));
    }
}

bool TForm_ViewSensitivityBlock::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the key before the spin box does, so the flag is set by the time
    // valueChanged fires. The event type is tested before the cast, which is valid for key events
    // only. The key itself is passed on.
    if (watched == SpinEdit_Count && event->type() == QEvent::KeyPress && IsTypedKey(static_cast<QKeyEvent*>(event)))
        Selector->CountTyping = true;
    return TForm_View::eventFilter(watched, event);
}

bool TForm_ViewSensitivityBlock::CheckRegister()
{
    // A block over no register is never acceptable.
    return CheckSelectorRegister(Selector, FUnit != nullptr, false, Label_FirstRegister, Label_AddressDescription);
}

// Judges the register and count only. The sensitivity text has no part in it, so a bad number
// comes to light when Apply is clicked and ParseSensitivity throws.
void TForm_ViewSensitivityBlock::UpdateApply()
{
    BitBtn_OK->setEnabled(CheckRegister());
}

double TForm_ViewSensitivityBlock::ParseSensitivity() const
{
    double value = 0;
    if (!TryStoredTextToFloat(Edit_Sensitivity->text().trimmed(), value))
        throw ESensBVal();
    TSensitivityBlock::CheckSensitivity(value);
    return value;
}

void TForm_ViewSensitivityBlock::RegSelectClick()
{
    if (!FUnit)
        return;
    int reg = -1;
    // The picker starts from the current address and gets the selector's own ranges and count. On
    // any result but mrOk the address stays as it was.
    if (FUnit->SelectRegisterInRanges(this, Selector->GetAddress(), Selector->GetRanges(), reg, Selector->GetCount()) ==
        mrOk) {
        Selector->SetAddress(reg);
        UpdateApply();
    }
}

void TForm_ViewSensitivityBlock::OKClick()
{
    // Apply is only enabled for an acceptable register; a late change of
    // the typed text is checked again here.
    if (!CheckRegister())
        return;
    // Parsed before anything is written, so a text that throws leaves the block or list untouched
    // and done(mrOk) is not reached.
    const double sensitivity = ParseSensitivity();
    // A block the file cannot take keeps what the file holds.
    if (FBlock)
        TObjectChange::Run({FBlock}, [&] {
            FBlock->Assign(this, Selector->GetAddress(), SpinEdit_Count->value(), sensitivity);
            return true;
        });
    else if (FBlocks)
        FBlocks->AddBlockWithNode(this, Selector->GetAddress(), SpinEdit_Count->value(), sensitivity);
    done(mrOk);
}

// ---- Registration -------------------------------------------------------------------------------

void RegisterSensitivityBlockViews(TServiceScope& services)
{
    TN8ViewClasses& classes = N8ViewClasses();
    // The init-capture copies the slots by value before they are overwritten below. At the end
    // only the form and frame slots are put back, so changes made to other slots in the meantime
    // survive.
    services.AtEnd([previous = classes] {
        N8ViewClasses().SensitivityBlockForm = previous.SensitivityBlockForm;
        N8ViewClasses().SensitivityBlocksFrame = previous.SensitivityBlocksFrame;
    });
    auto* form = &services.Make<TFormViewClassOf<TForm_ViewSensitivityBlock>>();
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewSensitivityBlock"),
                      static_cast<const TViewClass*>(form));
    classes.SensitivityBlockForm = form;
    auto* frame = &services.Make<TFrameViewClassOf<TFrame_ViewSensitivityBlocks>>();
    services.Register(ViewClasses(), QStringLiteral("TFrame_ViewSensitivityBlocks"),
                      static_cast<const TViewClass*>(frame));
    classes.SensitivityBlocksFrame = frame;
    RegisterRowClass<TListViewSensitivity>(services, QStringLiteral("TListViewSensitivity"));
    // Unlike the heading, the data row also names a slot of the N8 view classes. That slot is
    // handled through RegisterRowClass and is not among those restored above.
    RegisterRowClass<TListViewSensitivityBlock>(services, QStringLiteral("TListViewSensitivityBlock"),
                                                &TN8ViewClasses::SensitivityBlockRow);
}
