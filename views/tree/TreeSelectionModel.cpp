#include "views/tree/TreeSelectionModel.h"

TVetoSelectionModel::TVetoSelectionModel(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent)
{}

bool TVetoSelectionModel::MayMoveTo(const QModelIndex& target)
{
    if (!target.isValid() || target == currentIndex() || target == FAccepted)
        return true;
    if (FCanLeave && !FCanLeave(target))
        return false;
    // The view selects the target after making it current (or the other
    // way round): the second call belongs to the same move.
    FAccepted = target;
    return true;
}

void TVetoSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    FRefused = QPersistentModelIndex();
    if (!MayMoveTo(index)) {
        FRefused = index;
        return;
    }
    QItemSelectionModel::setCurrentIndex(index, command);
    if (index == currentIndex())
        FAccepted = QPersistentModelIndex();
}

void TVetoSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel::select(index, command);
}

void TVetoSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    if (command & (QItemSelectionModel::Select | QItemSelectionModel::Toggle)) {
        // A view selects what it has just tried to make current: a refused
        // target is refused again without asking twice.
        for (const QModelIndex& index : selection.indexes())
            if ((FRefused.isValid() && index == FRefused) || !MayMoveTo(index))
                return;
    }
    QItemSelectionModel::select(selection, command);
}
