/*
 * Carries an in-place cell editor from its setup to its close. Prepare ties the editor to its row
 * and table, and a Place function shows it over the cell with its starting value. Change signals
 * then pass through ReportChange to the row's EditorValueChanged. FReportValue gates that path: it
 * starts off, the caller raises it after placing, and CancelEditing lowers it again.
 */
#include "views/tables/CanvasFunctions.h"

#include "views/tables/ErrorHandler.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QTimer>

IInPlaceEditor::~IInPlaceEditor() = default;

void IInPlaceEditor::ReportChange()
{
    // The change signals are connected in the constructors, so putting 5 into a new spin box
    // already arrives here; the lowered flag keeps that from reaching the model.
    if (!FReportValue)
        return;
    TListViewItem* row = TListViewItem::AsListViewItem(FRowItem);
    if (!row)
        return;
    QWidget* editor = EditorWidget();
    // The editor is used again after this call, so a row must not delete it directly inside
    // EditorValueChanged.
    row->EditorValueChanged(editor, FRowIndex, FSubIndex, FFieldID);
    editor->update();
}

void IInPlaceEditor::CancelEditing()
{
    // Lowered before the focus moves, because losing focus can make a spin box settle its typed
    // text and emit valueChanged.
    FReportValue = false;
    QWidget* target = FReturnFocus ? FReturnFocus.data() : EditorWidget()->parentWidget();
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void IInPlaceEditor::FireCloseEditor()
{
    if (!OnCloseEditor)
        return;
    try {
        OnCloseEditor(EditorWidget());
    } catch (...) {
        // The editor is freed all the same.
    }
}

namespace {

// A report from a change of the value: its exception reaches the user.
void ReportFromChange(IInPlaceEditor* editor)
{
    // Qt does not support exceptions leaving a slot, so the report runs inside RunHandled.
    RunHandled([editor] { editor->ReportChange(); });
}

} // namespace

TSpinEditTemp::TSpinEditTemp(QWidget* parent) : QSpinBox(parent)
{
    setFrame(false);
    connect(this, &QSpinBox::valueChanged, this, [this] { ReportFromChange(this); });
}

void TSpinEditTemp::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        if (QWidget* grid = GetReturnFocusControl())
            grid->update();
        // An item view paints its cells on the viewport, which updating the view itself does not
        // repaint.
        if (auto* view = qobject_cast<QAbstractItemView*>(GetReturnFocusControl()))
            view->viewport()->update();
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void TSpinEditTemp::keyReleaseEvent(QKeyEvent* event)
{
    // Stepping from 5 to 6 reports 6 through valueChanged and again on the release, so rows must
    // accept the same value twice.
    QSpinBox::keyReleaseEvent(event);
    try {
        ReportChange();
    } catch (...) {
        // A report on a key release is dropped.
    }
}

TEditTemp::TEditTemp(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    connect(this, &QLineEdit::textChanged, this, [this] { ReportFromChange(this); });
}

TComboBoxTemp::TComboBoxTemp(QWidget* parent) : QComboBox(parent)
{
    hide();
    connect(this, &QComboBox::currentIndexChanged, this, [this] { ReportFromChange(this); });
}

void TComboBoxTemp::DropDownSoon()
{
    // Finding the pending timer by name lets a second call restart it: calls at 0 and 150 ms with
    // a 200 ms interval open the list once, at 350 ms.
    auto* timer = findChild<QTimer*>(QStringLiteral("DropDownTimer"), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("DropDownTimer"));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            timer->stop();
            // The timer is still emitting timeout here, so its deletion must wait for the event
            // loop.
            timer->deleteLater();
            // An editor its table released meanwhile (hidden, on its way
            // out, its row perhaps gone) drops nothing down.
            if (isVisible())
                showPopup();
        });
    }
    timer->setInterval(DropDownInterval);
    timer->start();
}

TSpinEditTemp* AsSpinEditTemp(QObject* object)
{
    return qobject_cast<TSpinEditTemp*>(object);
}

TEditTemp* AsEditTemp(QObject* object)
{
    return qobject_cast<TEditTemp*>(object);
}

TComboBoxTemp* AsComboBoxTemp(QObject* object)
{
    return qobject_cast<TComboBoxTemp*>(object);
}

// IInPlaceEditor is no QObject, so the cast goes through the concrete classes; an editor derived
// from none of them yields null.
IInPlaceEditor* AsInPlaceEditor(QObject* object)
{
    if (TSpinEditTemp* spin = AsSpinEditTemp(object))
        return spin;
    if (TEditTemp* edit = AsEditTemp(object))
        return edit;
    if (TComboBoxTemp* combo = AsComboBoxTemp(object))
        return combo;
    return nullptr;
}

namespace canvas_detail {

void Prepare(IInPlaceEditor& editor, TCellEditContext& context, IObjectInterface* row, int fieldId, int subIndex,
             int rowIndex)
{
    editor.SetReturnFocusControl(context.Grid);
    // Kept as a raw pointer, so the row must outlive the editor's reports.
    editor.SetRowItem(row);
    editor.SetFieldID(fieldId);
    editor.SetRowIndex(rowIndex);
    editor.SetSubIndex(subIndex);
    context.Editor = editor.EditorWidget();
}

} // namespace canvas_detail

namespace {

void Place(QWidget* editor, TCellEditContext& context)
{
    // Reparenting hides a widget and resets its position, so it comes before setGeometry and show.
    if (context.Parent && editor->parentWidget() != context.Parent)
        editor->setParent(context.Parent);
    editor->setGeometry(context.CellRect);
    if (auto* inPlace = AsInPlaceEditor(editor); inPlace && !inPlace->GetReturnFocusControl())
        inPlace->SetReturnFocusControl(context.Grid);
    context.Editor = editor;
    editor->show();
}

} // namespace

void PlaceSpinEditor(int value, TCellEditContext& context, TSpinEditTemp* editor, const TDisplayProperties&)
{
    Place(editor, context);
    editor->setFocus();
    // setValue clamps to the current range: with the default 0 to 99, 300 would become 99, so the
    // range must be set earlier.
    editor->setValue(value);
}

void PlaceEditEditor(const QString& text, TCellEditContext& context, TEditTemp* editor, const TDisplayProperties&)
{
    editor->setText(text);
    Place(editor, context);
    editor->setFocus();
}

void PlaceComboEditor(int itemIndex, TCellEditContext& context, TComboBoxTemp* editor, const TDisplayProperties&)
{
    Place(editor, context);
    editor->setFocus();
    // The items must already be filled in, since an index beyond the list selects nothing.
    editor->setCurrentIndex(itemIndex);
}
