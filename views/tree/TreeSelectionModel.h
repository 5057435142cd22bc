// A tree's selection that asks before it moves: a move the CanLeave callback
// refuses selects nothing and leaves the current node where it is; every
// accepted move changes the current node once (currentChanged).
#pragma once

#include <QItemSelectionModel>
#include <QPersistentModelIndex>

#include <functional>

class TVetoSelectionModel : public QItemSelectionModel
{
    Q_OBJECT
public:
    // Answers whether the current node may be left for `target`.
    using TCanLeave = std::function<bool(const QModelIndex& target)>;

    explicit TVetoSelectionModel(QAbstractItemModel* model, QObject* parent = nullptr);

    void SetCanLeave(TCanLeave canLeave) { FCanLeave = std::move(canLeave); }

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;

private:
    // True when the move to `target` may go ahead; asks the callback once
    // per move.
    bool MayMoveTo(const QModelIndex& target);

    TCanLeave FCanLeave;
    QPersistentModelIndex FAccepted;
    QPersistentModelIndex FRefused;
};
