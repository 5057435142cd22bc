// List rows: one row object per model object of a table, plus a heading row.
//
// A row knows everything about the cells of its row: which field of its
// model object each column shows (field ids and column layouts), the texts,
// hints and colours of its cells, how two rows compare by a field, how a cell
// is edited (an in-place editor, CanvasFunctions.h) and what a key or click
// on a cell does. The table models (ObjectTableModel.h) ask the rows and keep
// no cell data themselves; rows draw nothing.
//
// Field ids are small integers each row class chooses for the fields of its
// model object; the heading row and the data rows of one table share them.
//
// Construction. A row is made through one of the three constructors below
// (CreateWithTag, CreateWithIndex, CreateUnindexed), which after the C++
// constructor run SetDefaultColours, SetListMode, ClearColumnMap (where row
// classes build their layouts) and AttachToModel, in that order. It is freed
// through TListViewItemDeleter, which runs DetachFromModel first and drops
// any exception from it.
#pragma once

#include "foundation/objects/ObjectBasic.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>
#include <type_traits>

class QObject;
class QWidget;
class QAbstractItemView;
class TListViewItem;
struct TListViewItemDeleter;

// The style of one column's text, changed by a row to show a cell's state.
struct TDisplayProperties
{
    qint32 Reserved = 0; // carried along unchanged
    QColor Colour;
    bool UseColour = false;
};
using TDisplayPropertiesArray = QList<TDisplayProperties>;

// A copy; when the flag is set, in red (a value that is not valid).
TDisplayProperties ErrorTextStyle(const TDisplayProperties& properties, bool flag);
TDisplayProperties AlwaysErrorTextStyle(const TDisplayProperties& properties);
// A copy; when the flag is set, in blue (a highlighted value).
TDisplayProperties HighlightTextStyle(const TDisplayProperties& properties, bool flag);
// A copy; when the flag is set, in grey (a value derived from others).
TDisplayProperties DerivedTextStyle(const TDisplayProperties& properties, bool flag);

// The column width a row keeps for one field.
struct TFieldPropertyRecord
{
    qint32 FieldID = 0;
    qint32 Reserved1 = 0;
    qint32 Reserved2 = 0;
    qint32 ColumnWidth = -1; // pixels; -1: none
};

using TIntegerArray = QList<int>;
using TIntegerArrayArray = QList<TIntegerArray>;

// What the table hands a row when a key or a click reaches one of its cells.
enum TCellInputKind : qint32
{
    ciKeyDown = 0,
    ciKeyUp = 1,
    ciClick = 4, // a click, or the selection of the cell
};
struct TCellInputEvent
{
    qint32 Kind = ciKeyDown;
    quint16 Key = 0; // Qt key code
    Qt::KeyboardModifiers Shift;
};

// Where a row opens an in-place editor: the widget that becomes its parent
// (the table's viewport), the table and the cell's rectangle in the parent.
// The row's editor helpers put the editor they made into Editor.
struct TCellEditContext
{
    QWidget* Parent = nullptr;
    QAbstractItemView* Grid = nullptr;
    QRect CellRect;
    QWidget* Editor = nullptr;
};

class TListViewItem : public IObjectObserver
{
public:
    TListViewItem(QObject* owner, TObjectBasic* object);
    virtual ~TListViewItem();
    TListViewItem(const TListViewItem&) = delete;
    TListViewItem& operator=(const TListViewItem&) = delete;

    // ---- The three constructors ----------------------------------------------------
    // T has the constructor (QObject* owner, TObjectBasic* object).
    template <class T>
    static std::unique_ptr<T, TListViewItemDeleter> CreateWithTag(QObject* owner, TObjectBasic* object, int tag);
    template <class T>
    static std::unique_ptr<T, TListViewItemDeleter> CreateWithIndex(QObject* owner, TObjectBasic* object,
                                                                    int listIndex);
    template <class T>
    static std::unique_ptr<T, TListViewItemDeleter> CreateUnindexed(QObject* owner, TObjectBasic* object);

    // ---- Fields ------------------------------------------------------------------------
    QColor HighlightColour;
    QColor BackgroundColour;
    QColor HighlightTextColour;
    QColor TextColour;
    qint32 Tag = 0;

    TObjectBasic* GetBoundObject() const { return FBoundObject; }
    void SetBoundObject(TObjectBasic* object) { FBoundObject = object; }
    IObjectInterface* GetOwnerView() const { return FOwnerView; }
    void SetOwnerView(IObjectInterface* view) { FOwnerView = view; }
    IObjectObserver* GetChangeListener() const { return FChangeListener; }
    void SetChangeListener(IObjectObserver* listener) { FChangeListener = listener; }
    // Clears the listener only when it is that one.
    void ClearChangeListener(IObjectObserver* listener);
    QObject* GetOwner() const { return FOwner; }
    int GetListIndex() const { return FListIndex; }
    void SetListIndex(int index) { FListIndex = index; }
    bool GetHeadingMode() const { return FHeadingMode; }
    int GetCurrentLayout() const { return FCurrentLayout; }
    void SetCurrentLayout(int layout) { FCurrentLayout = layout; }
    const TIntegerArrayArray& GetLayouts() const { return FLayouts; }
    const QList<TFieldPropertyRecord>& GetFieldProperties() const { return FFieldProperties; }

    // ---- Virtual operations ---------------------------------------------------------
    // The cell rectangle shrunk by 5 pixels on all four sides.
    virtual QRect GetTextRect(const QRect& cell) const;
    // The number of fields of the current layout (0 when there is none).
    virtual int ColumnCount() const;
    virtual void ClearFieldProperties();
    // Forwards the message to the owner view's notify handler; exceptions on
    // the way are dropped.
    virtual void NotifyOwnerView(const TObjectMessage& message);
    virtual void SetDefaultColours();
    // The number of fields of that layout; 0 outside the layouts.
    virtual int ColumnCountOfRow(int layout) const;
    // Height (width) of the cell's text in the grid's font; -1 without a grid.
    virtual int CellTextHeight(const QWidget* grid, int listIndex, int column, int layout) const;
    virtual int CellTextWidth(const QWidget* grid, int listIndex, int column, int layout) const;
    // Removes all layouts; row classes add theirs here.
    virtual void ClearColumnMap();
    // CompareByField with the field shown in the column.
    virtual int CompareCells(const TListViewItem* other, int layout, int column) const;
    // Negative, 0 or positive; 0 here.
    virtual int CompareByField(const TListViewItem* other, int fieldId) const;
    // The bound object's edit dialog shown modally: its modal result; 0 when
    // the object is no TObjectBase.
    virtual int EditBoundObject(QObject* owner, const TObjectArray& extra);
    bool CanLeaveView() override;
    void Notify(TObjectMessage message) override;
    void NotifyFrom(IObjectObserver* sender, TObjectMessage message) override;
    void AttachToModel() override;
    void DetachFromModel() override;
    void RefreshView() override;
    void LoadView() override;
    // An editor that commits explicitly hands the row a message here; nothing
    // here.
    virtual void EditorNotify(QWidget* editor, int rowIndex, int subIndex, int fieldId, const TObjectMessage& message);
    // An in-place editor reports its value here; nothing here.
    virtual void EditorValueChanged(QWidget* editor, int rowIndex, int subIndex, int fieldId);
    // FieldInput with the field shown in the column (of the layout or the
    // current layout).
    virtual void CellInput(QAbstractItemView* grid, int listIndex, const TCellInputEvent& event,
                           const TDisplayProperties& properties, int column, int layout);
    virtual void CellInputCurrentRow(QAbstractItemView* grid, int listIndex, const TCellInputEvent& event,
                                     const TDisplayProperties& properties, int column);
    // Nothing here.
    virtual void FieldInput(QAbstractItemView* grid, int listIndex, const TCellInputEvent& event,
                            const TDisplayProperties& properties, int fieldId, int spare);
    // The caption of the field (heading rows); "" here.
    virtual QString GetFieldText(int fieldId, int column) const;
    // The text of the field (data rows); "" here.
    virtual QString GetDataText(int listIndex, int fieldId) const;
    // A row of a single-item grid; "" here.
    virtual QString GetRowText(int listIndex, int layout, int column) const;
    // GetFieldHint with the field shown in the column.
    virtual QString GetCellHint(int listIndex, int layout, int spare, int column) const;
    // "" here.
    virtual QString GetFieldHint(int listIndex, int column, int spare, int fieldId) const;
    // The text a cell shows: in heading mode the field's caption, otherwise
    // its data text.
    virtual QString CellText(int listIndex, int column, int layout) const;
    // The style of a data cell: rows change the column's properties to show
    // the value's state (ErrorTextStyle, HighlightTextStyle, ...); unchanged
    // here.
    virtual TDisplayProperties DataDisplayProperties(int listIndex, int fieldId,
                                                     const TDisplayProperties& properties) const;
    // The index of the program image a data cell shows; -1 (none) here.
    virtual int DataImageIndex(int listIndex, int fieldId) const;
    // A check box in a data cell: 0 clear, 1 ticked, -1 (none) here.
    virtual int DataCheckState(int listIndex, int fieldId) const;
    // EditField with the field shown in the column.
    virtual void EditCell(TCellEditContext& context, int listIndex, const TDisplayProperties& properties, int column,
                          int layout);
    virtual void EditCellCurrentRow(TCellEditContext& context, int listIndex, const TDisplayProperties& properties,
                                    int column);
    // Nothing here; editable rows open an in-place editor (CanvasFunctions.h).
    virtual void EditField(TCellEditContext& context, int listIndex, const TDisplayProperties& properties, int column,
                           int fieldId);
    // Heading mode on; data rows clear it.
    virtual void SetListMode();

    // Deliver to Notify (NotifyFrom) of an observer that is a row; any other
    // observer gets nothing.
    TNotifyHandler GetNotifyHandler() override;
    TNotifyFromHandler GetNotifyFromHandler() override;
    static void DispatchNotify(IObjectObserver* observer, TObjectMessage message);
    static void DispatchNotifyFrom(IObjectObserver* observer, IObjectObserver* sender, TObjectMessage message);

    // ---- Layouts and field widths ----------------------------------------------------
    // Appends the field to the layout, creating empty layouts up to it.
    void AddColumnField(int layout, int fieldId);
    void ClearLayouts() { FLayouts.clear(); }
    // The field id shown in the column: the layout's entry (-1 beyond it);
    // for a layout outside the layouts the current layout's; when that is
    // outside too, the column itself.
    int FieldAt(int layout, int column) const;
    // A copy of the current layout; empty when it lies outside the layouts.
    TIntegerArray CurrentLayoutFields() const;
    // -1 for a field without a record.
    int GetFieldColumnWidth(int fieldId) const;
    // Updates the field's record, or inserts one at its sorted place.
    void SetFieldColumnWidth(int fieldId, int width);

    // Forwards the message to the change listener; exceptions are dropped.
    void NotifyChangeListener(const TObjectMessage& message);
    // a's CompareCells when both are rows, else 0.
    static int CompareRows(const IObjectInterface* a, const IObjectInterface* b, int layout, int column);
    static TListViewItem* AsListViewItem(IObjectInterface* object);

protected:
    void SetHeadingMode(bool heading) { FHeadingMode = heading; }

private:
    friend struct TListViewItemDeleter;
    // The steps after the C++ constructor.
    void Construct();

    QObject* FOwner = nullptr;
    TObjectBasic* FBoundObject = nullptr;
    IObjectInterface* FOwnerView = nullptr;
    IObjectObserver* FChangeListener = nullptr;
    QList<TFieldPropertyRecord> FFieldProperties;
    TIntegerArrayArray FLayouts;
    int FCurrentLayout = 0;
    int FListIndex = -1;
    bool FHeadingMode = false;
};

// Frees a row: DetachFromModel first (exceptions dropped).
struct TListViewItemDeleter
{
    void operator()(TListViewItem* row) const;
};
using TListViewItemPtr = std::unique_ptr<TListViewItem, TListViewItemDeleter>;

// A row the model handed over as an observer (its row classes make
// TListViewItems); nil when it is none.
TListViewItemPtr TakeListViewItem(IObjectObserver* row);

template <class T>
std::unique_ptr<T, TListViewItemDeleter> TListViewItem::CreateWithTag(QObject* owner, TObjectBasic* object, int tag)
{
    static_assert(std::is_base_of_v<TListViewItem, T>);
    std::unique_ptr<T, TListViewItemDeleter> row(new T(owner, object));
    row->Tag = tag;
    row->FListIndex = 0;
    row->Construct();
    return row;
}

template <class T>
std::unique_ptr<T, TListViewItemDeleter> TListViewItem::CreateWithIndex(QObject* owner, TObjectBasic* object,
                                                                        int listIndex)
{
    static_assert(std::is_base_of_v<TListViewItem, T>);
    std::unique_ptr<T, TListViewItemDeleter> row(new T(owner, object));
    row->FListIndex = listIndex;
    row->Construct();
    return row;
}

template <class T>
std::unique_ptr<T, TListViewItemDeleter> TListViewItem::CreateUnindexed(QObject* owner, TObjectBasic* object)
{
    static_assert(std::is_base_of_v<TListViewItem, T>);
    std::unique_ptr<T, TListViewItemDeleter> row(new T(owner, object));
    row->FListIndex = -1;
    row->Construct();
    return row;
}

// The heading caption of a field id shared by the destination and I/O
// selection rows ("Name", "IP Address", ...; "" for ids it does not know).
QString ColumnCaptionOfField(int fieldId);

// A row of a grid that shows one object over many rows (single-item mode):
// the first heading-row-count rows show field captions, the others row
// texts.
class TGridViewItem : public TListViewItem
{
public:
    TGridViewItem(QObject* owner, TObjectBasic* object);

    int HeadingRowCount = 0;

    virtual int GetColumnCount() const { return FColumnCount; }
    virtual void SetColumnCount(int count) { FColumnCount = count; }
    virtual int GetRowCount() const { return FRowCount; }
    virtual void SetRowCount(int count) { FRowCount = count; }

    // Heading mode off.
    void SetListMode() override;
    // For a grid row below the heading row count the field caption, otherwise
    // the row text of data row (grid row - heading row count).
    // (The text measures of the base follow it.)
    QString CellText(int gridRow, int column, int layout) const override;

private:
    int FRowCount = 0;
    int FColumnCount = 0;
};
