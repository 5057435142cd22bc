/*
 * Builds the table pages that list an N8 unit's I/O points, and the page that holds the unit's
 * thermocouple settings. A table page comes together in constructor layers: the edit-list base
 * makes the widgets and wires their events, the I/O base hides the strip above the table, the
 * analogue layer shows it again with a combo box, and the concrete kind ends with
 * FinishConstruction, which sets the title and fills the table. The rows come from the page's
 * object array, while the bound object is the list behind the heading and the notifications.
 * Button, menu, F2 and double click meet in BitBtn_EditClick, which runs EditSelected as one
 * handled command.
 */
#include "views/n8/io/IOPages.h"

#include "foundation/core/Rescale.h"
#include "foundation/text/StringDef.h"
#include "n8model/io/IOList.h"
#include "n8model/io/ThermoCouple.h"
#include "n8model/units/UnitN8Base.h"
#include "views/n8/UnitThermocoupleFrame.h"
#include "views/n8/io/IOListRows.h"
#include "views/tables/ColumnFitter.h"
#include "views/tables/ErrorHandler.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Can be called again for the same frame: a layout that already holds it is left alone. A null
// frame, or one without a parent, does nothing.
void FillParentWith(QWidget* frame)
{
    QWidget* parent = frame ? frame->parentWidget() : nullptr;
    if (!parent)
        return;
    if (!parent->layout()) {
        auto* fill = new QVBoxLayout(parent);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(frame);
    } else if (parent->layout()->indexOf(frame) < 0) {
        // An existing layout keeps its own margins and items; the frame is added after them.
        parent->layout()->addWidget(frame);
    }
}

// ---- TFrame_ViewParamterListEdit ----------------------------------------------------------------

TFrame_ViewParamterListEdit::TFrame_ViewParamterListEdit(QWidget* parent, TObjectBasic* object,
                                                         const TObjectArray& objects, const QString& componentName)
    : TFrame_ViewTableBase(parent, object, objects, componentName)
{
    setMinimumSize(480, 320);
    Panel_Top = new QWidget(this);
    Panel_Top->setObjectName(QStringLiteral("Panel_Top"));
    BitBtn_Edit =
        new QPushButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("&Edit"), Panel_Top);
    BitBtn_Edit->setObjectName(QStringLiteral("BitBtn_Edit"));
    auto* top = new QHBoxLayout(Panel_Top);
    top->setContentsMargins(4, 4, 4, 4);
    top->addWidget(BitBtn_Edit);
    top->addStretch(1);

    Panel_Table = new QWidget(this);
    Panel_Table->setObjectName(QStringLiteral("Panel_Table"));
    GroupBox_Table = new QGroupBox(Panel_Table);
    GroupBox_Table->setObjectName(QStringLiteral("GroupBox_Table"));
    Panel_GroupTop = new QWidget(GroupBox_Table);
    Panel_GroupTop->setObjectName(QStringLiteral("Panel_GroupTop"));
    Frame_Table = new TFrame_DrawGrid(GroupBox_Table);
    Frame_Table->setObjectName(QStringLiteral("Frame_Table"));
    Frame_Table->DrawGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Frame_Table->DrawGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    Frame_Table->Model()->RowOwner = this;
    auto* group = new QVBoxLayout(GroupBox_Table);
    group->addWidget(Panel_GroupTop);
    // The stretch of 1 gives the spare height to the table, so the strip above it stays at its
    // natural height.
    group->addWidget(Frame_Table, 1);
    auto* table = new QVBoxLayout(Panel_Table);
    table->setContentsMargins(4, 0, 4, 4);
    table->addWidget(GroupBox_Table);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_Top);
    layout->addWidget(Panel_Table, 1);

    PopupMenu_DrawGrid = new QMenu(this);
    PopupMenu_DrawGrid->setObjectName(QStringLiteral("PopupMenu_DrawGrid"));
    pum_Edit = PopupMenu_DrawGrid->addAction(QStringLiteral("&Edit"));
    pum_Edit->setObjectName(QStringLiteral("pum_Edit"));

    // The button and the menu action are connected with the page as context, so the connections
    // end with the page.
    connect(BitBtn_Edit, &QPushButton::clicked, this, [this] { BitBtn_EditClick(); });
    connect(pum_Edit, &QAction::triggered, this, [this] { pum_EditClick(); });
    // These are plain callbacks holding the page's pointer, not Qt connections. The grid is made
    // inside the page's own group box, so it must not be moved to a parent that outlives the page.
    Frame_Table->OnKeyDown = [this](QKeyEvent* event) { return Frame_TableDrawGridKeyDown(event); };
    Frame_Table->OnMouseDown = [this](QMouseEvent* event) { Frame_TableDrawGridMouseDown(event); };
    Frame_Table->OnDblClick = [this] { Frame_TableDrawGridDblClick(); };
}

void TFrame_ViewParamterListEdit::PrepareShow()
{
    FillParentWith(this);
}

void TFrame_ViewParamterListEdit::Notify(TObjectMessage message)
{
    HandleListNotification(message, Frame_Table);
}

// Both steps are virtual, so a kind page puts in its own heading and point rows while this order
// stays the same. The heading goes first because on the kind pages it also sets the column count
// that the widths are applied to.
void TFrame_ViewParamterListEdit::RebuildTable()
{
    AddHeading();
    AddObjectRowsToTable();
}

void TFrame_ViewParamterListEdit::AddHeading()
{
    AddHeadingRow(Frame_Table);
}

void TFrame_ViewParamterListEdit::AddObjectRowsToTable()
{
    AddObjectRows(Frame_Table);
}

void TFrame_ViewParamterListEdit::BuildTableFromList()
{
    BuildFromList(Frame_Table);
}

void TFrame_ViewParamterListEdit::AddListRowsToTable()
{
    AddListRows(Frame_Table);
}

// The cast also gives null when nothing is bound.
TUnitBase* TFrame_ViewParamterListEdit::BoundUnit() const
{
    return dynamic_cast<TUnitBase*>(BoundObject);
}

// Takes the row that is current at the moment of the call and does nothing when there is none. A
// dialog result other than 1 leaves the table as it was.
void TFrame_ViewParamterListEdit::EditSelected()
{
    TListViewItem* row = Frame_Table->CurrentRow();
    if (!row)
        return;
    // The rows show the edited values (and their columns widen for them).
    if (row->EditBoundObject(this, TObjectArray()) == 1)
        Frame_Table->Model()->RefreshAll();
}

void TFrame_ViewParamterListEdit::BitBtn_EditClick()
{
    // One command: a write that fails puts the project back and reads it
    // again (this page with it) before its one message.
    const TListViewItem* row = Frame_Table->CurrentRow();
    // The command is run for the row's object, or for the page's bound object when there is no
    // current row or the row has no object. The row pointer is not handed to the lambda:
    // EditSelected looks up the current row itself.
    RunHandledCommand(row && row->GetBoundObject() ? row->GetBoundObject() : BoundObject, [this] { EditSelected(); });
}

// Goes through the button's handler, not straight to EditSelected, so that a failed write from the
// menu is handled in the same way.
void TFrame_ViewParamterListEdit::pum_EditClick()
{
    BitBtn_EditClick();
}

void TFrame_ViewParamterListEdit::Frame_TableDrawGridDblClick()
{
    // The double click brings no position with it, so the test uses the cell noted at the mouse
    // press before it. A double click on the heading therefore opens nothing.
    if (Frame_Table->MouseDownOnDataCell())
        BitBtn_EditClick();
}

bool TFrame_ViewParamterListEdit::Frame_TableDrawGridKeyDown(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Menu:
        // The keyboard has no mouse position, so the menu opens at the selection.
        PopupAtSelection(Frame_Table, PopupMenu_DrawGrid);
        return true;
    case Qt::Key_F2:
        BitBtn_EditClick();
        return true;
    default:
        return false;
    }
}

void TFrame_ViewParamterListEdit::Frame_TableDrawGridMouseDown(QMouseEvent* event)
{
    // Must come first: the calls to MouseDownOnDataCell and MouseDownCell below are about the
    // press that this call takes in.
    Frame_Table->DrawGridMouseDown(event);
    if (event->button() != Qt::RightButton || !Frame_Table->MouseDownOnDataCell())
        return;
    // Only on the selected row: the selection is the one before this click.
    const QModelIndexList selected = Frame_Table->DrawGrid->selectionModel()->selectedRows();
    // Finds the topmost selected row, with -1 standing for no selection. The grid is in single
    // selection mode, so this is the one selected row. With row 3 selected, a right click on row 3
    // opens the menu and one on row 5 does not.
    int top = -1;
    for (const QModelIndex& index : selected)
        if (top < 0 || index.row() < top)
            top = index.row();
    if (top >= 0 && top == Frame_Table->MouseDownCell().row())
        PopupAtMouse(Frame_Table, PopupMenu_DrawGrid);
}

// Gives the starting widths for the current number of columns, so the column count has to be set
// before this is called.
void TFrame_ViewParamterListEdit::ApplyIOColumnWidths()
{
    static const int widths[] = {25, 111, 85, 75, 64};
    // The limit of 5 is the length of the widths array and must change with it. A table of 4
    // columns gets 25, 111, 85 and 75; one of 10 columns gets all five widths and then 64 for
    // columns 5 to 9, each scaled by ScalePixels.
    for (int column = 0; column < Frame_Table->ColumnCount(); ++column)
        Frame_Table->SetGivenColumnWidth(column, ScalePixels(column < 5 ? widths[column] : 64));
    // The fit comes after the loop, because it starts from the widths just given.
    Frame_Table->ColumnFitter()->FitNow();
}

// ---- TFrame_ViewIOsBase --------------------------------------------------------------------------

TFrame_ViewIOsBase::TFrame_ViewIOsBase(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                                       const QString& componentName)
    : TFrame_ViewParamterListEdit(parent, object, objects, componentName)
{
    // The strip has no content at this level, so it is hidden; TFrame_ViewAnalogue shows it again.
    Panel_GroupTop->hide();
}

void TFrame_ViewIOsBase::AddHeading() {}

void TFrame_ViewIOsBase::AddObjectRowsToTable()
{
    // The index given to a row is its place in the object array, not its place among the rows. If
    // element 1 of three is not a point, the two rows get the indexes 0 and 2.
    for (int i = 0; i < BoundObjects.size(); ++i)
        if (TIO* point = TIO::AsIO(BoundObjects.at(i)))
            Frame_Table->AddRow(point->CreateListDataItem(this, i), -1);
    // AddKindHeading has already applied the widths with the heading alone; this time the point
    // rows are in the table too.
    ApplyIOColumnWidths();
}

TIOs* TFrame_ViewIOsBase::GetIOs() const
{
    return TIOs::AsIOs(BoundObject);
}

// Calls virtual methods, so it belongs in the constructor of the concrete kind. Called from
// TFrame_ViewIOsBase's constructor, it would reach that class's empty AddHeading and the table
// would have no heading. The widgets that InitialiseView touches must exist by then as well.
void TFrame_ViewIOsBase::FinishConstruction()
{
    InitialiseView();
    RebuildTable();
}

void TFrame_ViewIOsBase::AddKindHeading(int columns, TListViewItemPtr heading)
{
    // Set before ApplyIOColumnWidths, which loops over the table's column count.
    Frame_Table->SetColumnCount(columns);
    Frame_Table->AddRow(std::move(heading), 0);
    ApplyIOColumnWidths();
}

namespace {

// The kind's heading row, bound to the page's list.
template <class THeading> TListViewItemPtr HeadingOf(TFrame_ViewIOsBase& page)
{
    return TListViewItem::CreateWithIndex<THeading>(&page, page.BoundObject, 0);
}

} // namespace

// ---- The kinds ------------------------------------------------------------------------------------

TFrame_ViewDigitalInputs::TFrame_ViewDigitalInputs(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewDigitalInputs(parent, object, TObjectArray())
{}

TFrame_ViewDigitalInputs::TFrame_ViewDigitalInputs(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
    : TFrame_ViewIOsBase(parent, object, objects, QStringLiteral("Frame_ViewDigitalInputs"))
{
    FinishConstruction();
}

void TFrame_ViewDigitalInputs::AddHeading()
{
    // With 4 columns, the last of the five standard widths is not used.
    AddKindHeading(4, HeadingOf<TListViewDigitalInput>(*this));
}

void TFrame_ViewDigitalInputs::InitialiseView()
{
    GroupBox_Table->setTitle(AppStrings().IOGroups.DigitalInputs);
}

TFrame_ViewDigitalOutputs::TFrame_ViewDigitalOutputs(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewDigitalOutputs(parent, object, TObjectArray())
{}

TFrame_ViewDigitalOutputs::TFrame_ViewDigitalOutputs(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
    : TFrame_ViewIOsBase(parent, object, objects, QStringLiteral("Frame_ViewDigitalOutputs"))
{
    FinishConstruction();
}

void TFrame_ViewDigitalOutputs::AddHeading()
{
    AddKindHeading(5, HeadingOf<TListViewDigitalOutput>(*this));
}

void TFrame_ViewDigitalOutputs::InitialiseView()
{
    GroupBox_Table->setTitle(AppStrings().IOGroups.DigitalOutputs);
}

TFrame_ViewPulsedOutputs::TFrame_ViewPulsedOutputs(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewPulsedOutputs(parent, object, TObjectArray())
{}

TFrame_ViewPulsedOutputs::TFrame_ViewPulsedOutputs(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
    : TFrame_ViewIOsBase(parent, object, objects, QStringLiteral("Frame_ViewPulsedOutputs"))
{
    FinishConstruction();
}

void TFrame_ViewPulsedOutputs::AddHeading()
{
    AddKindHeading(4, HeadingOf<TListViewPulsedOutput>(*this));
}

void TFrame_ViewPulsedOutputs::InitialiseView()
{
    GroupBox_Table->setTitle(AppStrings().IOGroups.PulsedOutputs);
}

TFrame_ViewAnalogue::TFrame_ViewAnalogue(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                                         const QString& componentName)
    : TFrame_ViewIOsBase(parent, object, objects, componentName)
{
    // Undoes the hide made by the I/O base constructor, which has already run. The strip now gets
    // the label and the combo box.
    Panel_GroupTop->show();
    Label_Scaling = new QLabel(QStringLiteral("Scaling"), Panel_GroupTop);
    Label_Scaling->setObjectName(QStringLiteral("Label_Scaling"));
    ComboBox_Scaling = new QComboBox(Panel_GroupTop);
    ComboBox_Scaling->setObjectName(QStringLiteral("ComboBox_Scaling"));
    // The order of the items matters: ComboBox_ScalingChange uses the item's index as the table's
    // layout row.
    ComboBox_Scaling->addItems({QStringLiteral("Low and High Values"), QStringLiteral("Zero and Span")});
    ComboBox_Scaling->setCurrentIndex(0);
    auto* row = new QHBoxLayout(Panel_GroupTop);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Label_Scaling);
    row->addWidget(ComboBox_Scaling);
    row->addStretch(1);
    // Connected after the items and the index are set. Filling the combo box changes its index,
    // and the handler would otherwise run before the heading and columns have been made.
    connect(ComboBox_Scaling, &QComboBox::currentIndexChanged, this, [this] { ComboBox_ScalingChange(); });
}

void TFrame_ViewAnalogue::ComboBox_ScalingChange()
{
    // A combo box without a current item reports -1, which is turned into layout 0.
    Frame_Table->SetLayoutRow(qMax(0, ComboBox_Scaling->currentIndex()));
    // The other layout shows other headings and values, so the columns start again from their
    // given widths and are fitted anew.
    ApplyIOColumnWidths();
}

TFrame_ViewAnalogueInputs::TFrame_ViewAnalogueInputs(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewAnalogueInputs(parent, object, TObjectArray())
{}

TFrame_ViewAnalogueInputs::TFrame_ViewAnalogueInputs(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
    : TFrame_ViewAnalogue(parent, object, objects, QStringLiteral("Frame_ViewAnalogueInputs"))
{
    FinishConstruction();
}

void TFrame_ViewAnalogueInputs::AddHeading()
{
    // Ten columns, so columns 5 to 9 take the fallback width of 64.
    AddKindHeading(10, HeadingOf<TListViewAnalogueInput>(*this));
}

void TFrame_ViewAnalogueInputs::InitialiseView()
{
    GroupBox_Table->setTitle(AppStrings().IOGroups.AnalogueInputs);
}

TFrame_ViewAnalogueOutputs::TFrame_ViewAnalogueOutputs(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewAnalogueOutputs(parent, object, TObjectArray())
{}

TFrame_ViewAnalogueOutputs::TFrame_ViewAnalogueOutputs(QWidget* parent, TObjectBasic* object,
                                                       const TObjectArray& objects)
    : TFrame_ViewAnalogue(parent, object, objects, QStringLiteral("Frame_ViewAnalogueOutputs"))
{
    FinishConstruction();
}

void TFrame_ViewAnalogueOutputs::AddHeading()
{
    AddKindHeading(5, HeadingOf<TListViewAnalogueOutput>(*this));
}

void TFrame_ViewAnalogueOutputs::InitialiseView()
{
    GroupBox_Table->setTitle(AppStrings().IOGroups.AnalogueOutputs);
    // Runs from FinishConstruction, after the analogue constructor has shown the strip. The combo
    // box still exists and stays at item 0, so the table keeps its first layout.
    Panel_GroupTop->hide();
}

// ---- The I/O page -------------------------------------------------------------------------------

TFrame_ViewIOsGeneric::TFrame_ViewIOsGeneric(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                                             const QString& componentName)
    : TFrame_View(parent, object, objects, componentName)
{
    // Walks from the bound object to the I/O list, to the unit that owns it, to the N8 unit and to
    // its thermocouple settings. A step that finds nothing leaves the later members null, and the
    // page is then built without a settings frame.
    FIOs = TIOs::AsIOs(BoundObject);
    FUnit = FIOs ? dynamic_cast<TUnitBase*>(FIOs->GetOwner()) : nullptr;
    auto* n8 = TUnitN8Base::AsUnitN8Base(FUnit);
    FThermocouple = n8 ? n8->GetThermocouple() : nullptr;
    auto* layout = new QVBoxLayout(this);
    if (FThermocouple) {
        // The settings object makes its own view, with this page as the parent. It is kept and
        // laid out when it is a TFrame_ViewUnitThermocouple; otherwise the member is null, which
        // is why users of ThermocoupleFrame() test it.
        FThermocoupleFrame = dynamic_cast<TFrame_ViewUnitThermocouple*>(FThermocouple->CreateView(this));
        if (FThermocoupleFrame)
            layout->addWidget(FThermocoupleFrame);
    }
    // The stretch takes the height left over and so keeps the settings frame at the top of the
    // page.
    layout->addStretch(1);
}

void TFrame_ViewIOsGeneric::PrepareShow()
{
    FillParentWith(this);
}

TFrame_ViewIOsN8::TFrame_ViewIOsN8(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewIOsN8(parent, object, TObjectArray())
{}

TFrame_ViewIOsN8::TFrame_ViewIOsN8(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
    : TFrame_ViewIOsGeneric(parent, object, objects, QStringLiteral("Frame_ViewIOsN8"))
{
    // Fills the frame during construction, so it has its values before the first LoadView. Without
    // thermocouple settings there is no frame to fill.
    if (ThermocoupleFrame())
        ThermocoupleFrame()->RefreshView();
}

// The page shows no values of its own, so loading comes down to refreshing the child frame.
void TFrame_ViewIOsN8::LoadView()
{
    if (ThermocoupleFrame())
        ThermocoupleFrame()->RefreshView();
}

void TFrame_ViewIOsN8::RefreshView()
{
    if (ThermocoupleFrame())
        ThermocoupleFrame()->RefreshView();
}
