/*
 * Turns the bound list, or the bound array of objects, into rows of a draw grid and keeps those
 * rows current afterwards. Both builds start with the heading, which also sets the row owner, the
 * list and the column count; the data rows then go on at the end. Later list messages pass through
 * the grid's model, and the frame refreshes when the model says it took one.
 */
#include "views/tables/FrameViewTableBase.h"

#include <QAbstractItemView>

TFrame_ViewTableBase::TFrame_ViewTableBase(QWidget* parent, TObjectBasic* object, const QString& componentName)
    : TFrame_View(parent, object, componentName)
{}

TFrame_ViewTableBase::TFrame_ViewTableBase(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                                           const QString& componentName)
    : TFrame_View(parent, object, objects, componentName)
{}

void TFrame_ViewTableBase::HandleListNotification(const TObjectMessage& message, TFrame_DrawGrid* grid)
{
    TObjectListBase* list = BoundList();
    if (!list || !grid)
        return;
    TObjectTableModel* model = grid->Model();
    // A message may come before a heading row has given the model its list, so it is set here as
    // well.
    if (model->GetList() != list)
        model->SetList(list, false);
    if (model->HandleListNotification(message))
        RefreshView();
}

void TFrame_ViewTableBase::BuildFromObjects(TFrame_DrawGrid* grid)
{
    AddHeadingRow(grid);
    AddObjectRows(grid);
}

void TFrame_ViewTableBase::AddHeadingRow(TFrame_DrawGrid* grid)
{
    TObjectBase* object = AsObjectBase(BoundObject);
    if (!object || !grid)
        return;
    grid->Model()->RowOwner = this;
    if (TObjectListBase* list = BoundList())
        grid->Model()->SetList(list, false);
    TListViewItemPtr heading = TakeListViewItem(object->CreateListItem(this, 0));
    // Counted before the move: afterwards the pointer is empty and the count would be 0. No
    // heading means no columns.
    grid->SetColumnCount(heading ? heading->ColumnCount() : 0);
    grid->AddRow(std::move(heading), 0);
}

void TFrame_ViewTableBase::AddObjectRows(TFrame_DrawGrid* grid)
{
    if (!grid)
        return;
    // The index handed to a row is the place in BoundObjects, with skipped elements counted: if
    // element 1 is no TObjectBase, element 2 still gets index 2 although its row is the second
    // data row.
    for (int i = 0; i < BoundObjects.size(); ++i)
        if (TObjectBase* element = AsObjectBase(BoundObjects.at(i)))
            grid->AddRow(element->CreateListDataItem(this, i), -1);
}

void TFrame_ViewTableBase::BuildFromList(TFrame_DrawGrid* grid)
{
    if (!BoundList())
        return;
    AddHeadingRow(grid);
    AddListRows(grid);
}

void TFrame_ViewTableBase::AddListRows(TFrame_DrawGrid* grid)
{
    TObjectListBase* list = BoundList();
    if (!list || !grid)
        return;
    for (int i = 0; i < list->GetCount(); ++i)
        if (TObjectBase* item = AsObjectBase(list->GetItem(i)))
            grid->AddRow(item->CreateListDataItem(this, i), -1);
}

TObjectListBase* TFrame_ViewTableBase::BoundList() const
{
    return AsObjectListBase(BoundObject);
}

TObjectListBase* TFrame_ViewTableBase::OwnerListOf(TObjectBasic* object)
{
    return object ? AsObjectListBase(object->GetOwner()) : nullptr;
}

int TFrame_ViewTableBase::AddWithDialog()
{
    TObjectListBase* list = BoundList();
    return list ? list->AddWithEditForm(this, TObjectArray()) : 0;
}

void TFrame_ViewTableBase::PopupAtSelection(TFrame_DrawGrid* grid, QMenu* menu)
{
    if (grid)
        grid->PopupAtSelection(menu);
}

void TFrame_ViewTableBase::PopupAtMouse(TFrame_DrawGrid* grid, QMenu* menu)
{
    if (grid)
        grid->PopupAtMouse(menu);
}

TFrame_ViewTableBase* AsFrame_ViewTableBase(QObject* object)
{
    return qobject_cast<TFrame_ViewTableBase*>(object);
}
