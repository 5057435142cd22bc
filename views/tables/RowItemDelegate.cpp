/*
 * Fits the editors that rows open into Qt's editing cycle. createEditor finds the cell's row
 * through the model and passes the row a context, in which the row leaves its editor; the key
 * filter turns Esc and Tab into closeEditor signals, and destroyEditor gives the editor its close
 * event before the base class disposes of it.
 */
#include "views/tables/RowItemDelegate.h"

#include "views/tables/CanvasFunctions.h"
#include "views/tables/ErrorHandler.h"
#include "views/tables/ObjectTableModel.h"

#include <QAbstractItemView>
#include <QKeyEvent>

TRowItemDelegate::TRowItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* TRowItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    // The view must show a TRowItemModelBase directly: with a proxy model in between the cast
    // fails and no editor opens.
    const auto* model = qobject_cast<const TRowItemModelBase*>(index.model());
    if (!model)
        return nullptr;
    const TRowCell cell = model->CellAt(index);
    if (!cell.Row)
        return nullptr;
    TCellEditContext context;
    context.Parent = parent;
    context.Grid = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget));
    context.CellRect = option.rect;
    const bool opened =
        RunHandled([&] { cell.Row->EditCell(context, cell.ListIndex, cell.Properties, cell.Column, cell.Layout); });
    // The row may have put an editor into the context before it failed; that widget is dropped and
    // Qt is told there is none.
    if (!opened && context.Editor) {
        context.Editor->deleteLater();
        return nullptr;
    }
    return context.Editor;
}

void TRowItemDelegate::setEditorData(QWidget*, const QModelIndex&) const {}

void TRowItemDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

void TRowItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

void TRowItemDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (IInPlaceEditor* inPlace = AsInPlaceEditor(editor)) {
        inPlace->SetReportValue(false);
        inPlace->FireCloseEditor();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool TRowItemDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    IInPlaceEditor* inPlace = AsInPlaceEditor(object);
    if (editor && inPlace && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
        // Tested before the plain Tab case, so an editor whose TabCancels holds closes like Esc.
        // Returning true keeps the key from the editor and from the base filter.
        if (key == Qt::Key_Escape || (tab && inPlace->TabCancels())) {
            // Nothing more reaches the row; what it got stays.
            inPlace->SetReportValue(false);
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
        if (tab) {
            // The focus leaves the editor, which closes it.
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
