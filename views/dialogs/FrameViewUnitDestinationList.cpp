/*
 * Shows the objects of a model list as grid rows; the derived frame gives a unit one row per
 * network interface. The heading sits at row 0, and the objects create their own data rows through
 * CreateListDataItem. LoadView clears and rebuilds the whole table, after which Notify follows the
 * list by adding and removing the rows of single units. Because a message may concern a unit that
 * is already freed, removal compares pointers and never reads the unit.
 */
#include "views/dialogs/FrameViewUnitDestinationList.h"

#include "project/unitlist/UnitsBaseObject.h"
#include "project/units/UnitBaseObject.h"
#include "project/units/UnitInterfaces.h"
#include "views/dialogs/DestinationRows.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

// ---- TFrame_ViewList -----------------------------------------------------------------------------------

TFrame_ViewList::TFrame_ViewList(QWidget* parent, TObjectBasic* list, const TObjectArray& objects,
                                 const QString& componentName)
    : TFrame_ViewTableBase(parent, list, objects, componentName)
{
    resize(467, 315);
    List = AsObjectListBase(list);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Frame_Table = new TFrame_DrawGrid(this);
    Frame_Table->setObjectName(QStringLiteral("Frame_Table"));
    Frame_Table->DrawGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(Frame_Table);
}

void TFrame_ViewList::RebuildRows()
{
    BuildHeading();
    AddAllItemRows();
}

void TFrame_ViewList::BuildHeading() {}

void TFrame_ViewList::AddAllItemRows()
{
    // List is null when the constructor was given something that is no object list; the table then
    // has no data rows.
    if (!List)
        return;
    for (int i = 0; i < List->GetCount(); ++i)
        AddItemRow(List->GetItem(i), i);
}

void TFrame_ViewList::AddItemRow(TObjectBasic* object, int index)
{
    if (TObjectBase* item = AsObjectBase(object))
        Frame_Table->AddRow(item->CreateListDataItem(this, index), -1);
}

// Can be called repeatedly: once the frame is in the parent's layout, indexOf finds it and nothing
// is added. A parent without a layout gets one with no margins, so that the frame fills it.
void TFrame_ViewList::PrepareShow()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    if (!parent->layout()) {
        auto* fill = new QVBoxLayout(parent);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(this);
    } else if (parent->layout()->indexOf(this) < 0) {
        parent->layout()->addWidget(this);
    }
}

void TFrame_ViewList::Notify(TObjectMessage) {}

void TFrame_ViewList::LoadView() {}

// ---- TFrame_ViewUnitDestinationList ---------------------------------------------------------------------

TFrame_ViewUnitDestinationList::TFrame_ViewUnitDestinationList(QWidget* parent, TObjectBasic* list)
    : TFrame_ViewUnitDestinationList(parent, list, TObjectArray())
{}

TFrame_ViewUnitDestinationList::TFrame_ViewUnitDestinationList(QWidget* parent, TObjectBasic* list,
                                                               const TObjectArray& objects)
    : TFrame_ViewList(parent, list, objects, QStringLiteral("Frame_ViewUnitDestinationList"))
{
    resize(540, 276);
    // Any other kind of list leaves this null, and then both LoadView and Notify do nothing.
    UnitList = dynamic_cast<TUnitsBase*>(list);
    // Has to come before the widths are set, since BuildHeading creates the five columns they
    // apply to.
    LoadView();
    Frame_Table->SortOnHeaderClick = true;
    // The given widths, or the heading's when it needs more.
    int column = 0;
    // A heading that needs 90 widens the second column from 71 to 90; one that needs 60 leaves it
    // at 71.
    for (int width : {139, 71, 102, 95, 101}) {
        const int heading = Frame_Table->DrawGrid->horizontalHeader()->sectionSizeHint(column);
        Frame_Table->DrawGrid->setColumnWidth(column++, std::max(width, heading));
    }
}

void TFrame_ViewUnitDestinationList::LoadView()
{
    if (!UnitList)
        return;
    // RebuildRows only adds rows, so without the clearing a second load would show each of them
    // twice.
    Frame_Table->ClearRows();
    RebuildRows();
}

void TFrame_ViewUnitDestinationList::BuildHeading()
{
    Frame_Table->Model()->RowOwner = this;
    auto heading = TListViewItem::CreateWithIndex<TListViewDestination>(this, UnitList, 0);
    Frame_Table->SetColumnCount(5);
    // Position 0 is reserved for the heading; RemoveUnitRows relies on it and stops at row 1.
    Frame_Table->AddRow(TListViewItemPtr(heading.release()), 0);
}

// All rows of one unit carry the same index, the unit's own place in the list. An object that is
// no unit, or a unit without network information, gets no row.
void TFrame_ViewUnitDestinationList::AddItemRow(TObjectBasic* object, int index)
{
    TUnitBase* unit = TUnitBase::AsUnitBase(object);
    IUnitNetworkInformation* networks = unit ? unit->GetNetworkInformation() : nullptr;
    if (!networks)
        return;
    for (int i = 0; i < networks->Count(); ++i)
        if (TObjectBase* network = dynamic_cast<TObjectBase*>(networks->Network(i)))
            Frame_Table->AddRow(network->CreateListDataItem(this, index), -1);
}

void TFrame_ViewUnitDestinationList::RemoveUnitRows(const TObjectBasic* unit)
{
    TObjectTableModel* model = Frame_Table->Model();
    // Runs from the end because deleting row 3 moves row 4 into its place; this way the rows still
    // to be visited keep their numbers.
    for (int index = model->RowCount() - 1; index >= 1; --index) {
        const auto* row = dynamic_cast<const TListViewDestination*>(model->RowAt(index));
        // The null test keeps rows bound to no unit from matching when the unit passed in is null.
        if (row && row->UnitKey() && row->UnitKey() == static_cast<const void*>(unit))
            model->DeleteRow(index);
    }
}

void TFrame_ViewUnitDestinationList::Notify(TObjectMessage message)
{
    if (!UnitList || message.Sender != UnitList)
        return;
    switch (message.Code) {
    case omItemAdded:
        AddItemRow(message.Item, -1);
        break;
    case omItemDeleted:
    case 1526:
        RemoveUnitRows(message.Item);
        break;
    case omUnitReplaced:
        // The old unit's interfaces go with it: its rows must not outlive them.
        RemoveUnitRows(message.ResultObject());
        // The new unit's rows go to the end of the table, not to the place of the old ones.
        AddItemRow(message.Item, -1);
        break;
    // Changed values add or remove no row and need only the refresh below; codes not listed here
    // return without it.
    case omValueChanged:
    case omItemChanged:
        break;
    default:
        return;
    }
    Frame_Table->Model()->RefreshAll();
}
