// In-place cell editors: a short-lived spin box, line edit or combo box that
// a row opens over one of its cells (TListViewItem::EditField).
//
// An editor reports every change of its value to its row item
// (EditorValueChanged with its row index, sub-index and field id), which
// reads the value, checks it and writes it into the model. Reporting starts
// only once the initial value is in place, so opening an editor reports
// nothing; Esc stops it (earlier reports stay in effect) and closes the
// editor; for the spin editor Tab does the same. The table's item delegate
// (RowItemDelegate.h) places, closes and frees the editors: the table frees
// an editor after it closed, never inside one of the editor's own handlers.
#pragma once

#include "views/tables/ListViewItemObject.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>

#include <functional>
#include <limits>

class QTimer;

// What every in-place editor carries besides its control.
class IInPlaceEditor
{
public:
    using TCloseEvent = std::function<void(QWidget* editor)>;

    virtual ~IInPlaceEditor();

    int GetFieldID() const { return FFieldID; }
    void SetFieldID(int fieldId) { FFieldID = fieldId; }
    int GetSubIndex() const { return FSubIndex; }
    void SetSubIndex(int subIndex) { FSubIndex = subIndex; }
    int GetRowIndex() const { return FRowIndex; }
    void SetRowIndex(int rowIndex) { FRowIndex = rowIndex; }
    bool GetReportValue() const { return FReportValue; }
    void SetReportValue(bool report) { FReportValue = report; }
    // The row that opened the editor; only a TListViewItem gets reports.
    IObjectInterface* GetRowItem() const { return FRowItem; }
    void SetRowItem(IObjectInterface* row) { FRowItem = row; }
    // The control that gets the focus back on Esc (the table).
    QWidget* GetReturnFocusControl() const { return FReturnFocus; }
    void SetReturnFocusControl(QWidget* control) { FReturnFocus = control; }

    // Fired when the editor closes; may be empty.
    TCloseEvent OnCloseEditor;

    // The editor's own control.
    virtual QWidget* EditorWidget() = 0;
    // Whether Tab cancels the editor as Esc does.
    virtual bool TabCancels() const { return false; }

    // When reporting, hands the value to the row item (a TListViewItem) and
    // repaints the editor. Exceptions pass on.
    void ReportChange();
    // Esc: reports end here; the focus goes back to the table.
    void CancelEditing();
    // Fires OnCloseEditor; an exception from it is dropped.
    void FireCloseEditor();

private:
    int FFieldID = 0;
    int FSubIndex = 0;
    int FRowIndex = 0;
    bool FReportValue = false;
    IObjectInterface* FRowItem = nullptr;
    QPointer<QWidget> FReturnFocus;
};

class TSpinEditTemp : public QSpinBox, public IInPlaceEditor
{
    Q_OBJECT
public:
    explicit TSpinEditTemp(QWidget* parent = nullptr);
    QWidget* EditorWidget() override { return this; }
    bool TabCancels() const override { return true; }

protected:
    // F5 repaints the table.
    void keyPressEvent(QKeyEvent* event) override;
    // Every key release (the arrow keys) reports the value again; an
    // exception there is dropped.
    void keyReleaseEvent(QKeyEvent* event) override;
};

class TEditTemp : public QLineEdit, public IInPlaceEditor
{
    Q_OBJECT
public:
    explicit TEditTemp(QWidget* parent = nullptr);
    QWidget* EditorWidget() override { return this; }
};

class TComboBoxTemp : public QComboBox, public IInPlaceEditor
{
    Q_OBJECT
public:
    // Made hidden, in the parent.
    explicit TComboBoxTemp(QWidget* parent = nullptr);
    QWidget* EditorWidget() override { return this; }

    // How long DropDownSoon waits (ms); tests may shorten it.
    int DropDownInterval = 200;
    // Opens the list once, DropDownInterval ms from now, on a timer the
    // combo box owns; the timer goes after its first tick. An editor hidden
    // by then (its table released it) stays closed.
    void DropDownSoon();
};

// The type-testing casts: nil for anything else.
TSpinEditTemp* AsSpinEditTemp(QObject* object);
TEditTemp* AsEditTemp(QObject* object);
TComboBoxTemp* AsComboBoxTemp(QObject* object);
IInPlaceEditor* AsInPlaceEditor(QObject* object);

// ---- Making and placing editors ----------------------------------------------------------
// Each makes an editor of the class (a TSpinEditTemp or TEditTemp
// descendant) in the context's parent, sets its row item, field id, row
// index and sub-index and the table as its return-focus control, places it
// over the cell with the value, sets OnCloseEditor and then switches
// reporting on. The context's Editor becomes the editor, which is answered.

// Places the editor over the context's cell and gives it the value (the
// focus, then the value; the text before the focus).
void PlaceSpinEditor(int value, TCellEditContext& context, TSpinEditTemp* editor, const TDisplayProperties& properties);
void PlaceEditEditor(const QString& text, TCellEditContext& context, TEditTemp* editor,
                     const TDisplayProperties& properties);
// Item index -1: none selected. The row switches reporting on afterwards.
void PlaceComboEditor(int itemIndex, TCellEditContext& context, TComboBoxTemp* editor,
                      const TDisplayProperties& properties);

namespace canvas_detail {
void Prepare(IInPlaceEditor& editor, TCellEditContext& context, IObjectInterface* row, int fieldId, int subIndex,
             int rowIndex);
} // namespace canvas_detail

template <class TEditor = TSpinEditTemp>
TEditor* CreateSpinEditorInRange(TCellEditContext& context, IObjectInterface* row, int value,
                                 IInPlaceEditor::TCloseEvent onClose, const TDisplayProperties& properties, int fieldId,
                                 int subIndex, int rowIndex, int minimum, int maximum)
{
    auto* editor = new TEditor(context.Parent);
    canvas_detail::Prepare(*editor, context, row, fieldId, subIndex, rowIndex);
    editor->setRange(minimum, maximum);
    PlaceSpinEditor(value, context, editor, properties);
    editor->OnCloseEditor = std::move(onClose);
    editor->SetReportValue(true);
    return editor;
}

template <class TEditor = TSpinEditTemp>
TEditor* CreateSpinEditor(TCellEditContext& context, IObjectInterface* row, int value,
                          IInPlaceEditor::TCloseEvent onClose, const TDisplayProperties& properties, int fieldId,
                          int subIndex, int rowIndex)
{
    // A spin editor without a range takes any 32-bit value.
    return CreateSpinEditorInRange<TEditor>(context, row, value, std::move(onClose), properties, fieldId, subIndex,
                                            rowIndex, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

template <class TEditor = TEditTemp>
TEditor* CreateEditEditor(TCellEditContext& context, IObjectInterface* row, const QString& text,
                          IInPlaceEditor::TCloseEvent onClose, const TDisplayProperties& properties, int fieldId,
                          int subIndex, int rowIndex)
{
    auto* editor = new TEditor(context.Parent);
    canvas_detail::Prepare(*editor, context, row, fieldId, subIndex, rowIndex);
    PlaceEditEditor(text, context, editor, properties);
    editor->OnCloseEditor = std::move(onClose);
    editor->SetReportValue(true);
    return editor;
}

// For a combo box a row made itself: the same preparation as the helpers
// above (no placing, reporting still off).
inline void PrepareComboEditor(TComboBoxTemp* editor, TCellEditContext& context, IObjectInterface* row, int fieldId,
                               int subIndex, int rowIndex)
{
    canvas_detail::Prepare(*editor, context, row, fieldId, subIndex, rowIndex);
}
