// The item delegate of the tables: a cell is edited by the in-place editor
// its row opens (TListViewItem::EditCell, CanvasFunctions.h).
//
// The editor already holds its value and reports every change to its row,
// so the delegate neither loads nor commits values. It covers the cell
// exactly, turns Esc (and Tab in a spin editor) into a close that reports
// nothing more, closes the editor when it loses the focus, fires the
// editor's OnCloseEditor when the table releases it and lets Qt free it
// after that (never inside one of the editor's own handlers).
#pragma once

#include <QStyledItemDelegate>

class TRowItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TRowItemDelegate(QObject* parent = nullptr);

    // The row's editor for the cell, or nil when the row opens none (the
    // cell then stays as it is). An exception from the row is shown.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};
