/*
 * Gives table rows their default behaviour. A question about a cell comes in as a layout and a
 * column, FieldAt turns that pair into a field id, and a field method answers it; here the field
 * methods give empty texts, -1 or 0 or do nothing, and subclasses supply the real answers. The
 * heading flag decides whether a text is a caption or data. A row needs Construct after its
 * constructor, and TListViewItemDeleter detaches it from its model before freeing it.
 */
#include "views/tables/ListViewItemObject.h"

#include "foundation/objects/ObjectBase.h"
#include "foundation/text/StringDef.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace {

// Works on a copy, so styles can be chained and the last true flag wins: an error style followed
// by a highlight style, both with true, gives blue.
TDisplayProperties InColour(const TDisplayProperties& properties, bool flag, const QColor& colour)
{
    TDisplayProperties result = properties;
    if (flag) {
        result.UseColour = true;
        result.Colour = colour;
    }
    return result;
}

} // namespace

TDisplayProperties ErrorTextStyle(const TDisplayProperties& properties, bool flag)
{
    return InColour(properties, flag, Qt::red);
}

TDisplayProperties AlwaysErrorTextStyle(const TDisplayProperties& properties)
{
    return ErrorTextStyle(properties, true);
}

TDisplayProperties HighlightTextStyle(const TDisplayProperties& properties, bool flag)
{
    return InColour(properties, flag, Qt::blue);
}

TDisplayProperties DerivedTextStyle(const TDisplayProperties& properties, bool flag)
{
    return InColour(properties, flag, Qt::gray);
}

// ---- TListViewItem ---------------------------------------------------------------------

TListViewItem::TListViewItem(QObject* owner, TObjectBasic* object) : FOwner(owner), FBoundObject(object) {}

TListViewItem::~TListViewItem() = default;

// Kept out of the constructor because virtual calls there would reach only this class's versions:
// a TGridViewItem would stay in heading mode. Fields added before this call are lost, as
// ClearColumnMap empties the layouts.
void TListViewItem::Construct()
{
    SetDefaultColours();
    SetListMode();
    ClearColumnMap();
    AttachToModel();
}

void TListViewItemDeleter::operator()(TListViewItem* row) const
{
    if (!row)
        return;
    try {
        // Detached while the whole object still exists; from this class's destructor the call
        // could no longer reach a subclass's DetachFromModel.
        row->DetachFromModel();
    } catch (...) {
        // A row that cannot leave its model is freed all the same.
    }
    delete row;
}

TListViewItemPtr TakeListViewItem(IObjectObserver* row)
{
    return TListViewItemPtr(TListViewItem::AsListViewItem(row));
}

void TListViewItem::ClearChangeListener(IObjectObserver* listener)
{
    // A listener that was already replaced cannot remove its successor.
    if (FChangeListener == listener)
        FChangeListener = nullptr;
}

QRect TListViewItem::GetTextRect(const QRect& cell) const
{
    // A cell of 100 by 30 pixels leaves 90 by 20 for the text; with 10 pixels or less in a
    // direction the result is empty.
    return cell.adjusted(5, 5, -5, -5);
}

int TListViewItem::ColumnCount() const
{
    return ColumnCountOfRow(FCurrentLayout);
}

void TListViewItem::ClearFieldProperties()
{
    FFieldProperties.clear();
}

namespace {

void ForwardTo(IObjectInterface* target, const TObjectMessage& message)
{
    if (!target)
        return;
    try {
        IObjectObserver* observer = target->AsObjectObserver();
        if (!observer)
            return;
        if (IObjectObserver::TNotifyHandler handler = observer->GetNotifyHandler())
            handler(observer, message);
    } catch (...) {
        // A view that fails to take the message does not disturb the sender.
    }
}

} // namespace

void TListViewItem::NotifyOwnerView(const TObjectMessage& message)
{
    ForwardTo(FOwnerView, message);
}

void TListViewItem::NotifyChangeListener(const TObjectMessage& message)
{
    ForwardTo(FChangeListener, message);
}

void TListViewItem::SetDefaultColours()
{
    const QPalette palette = QApplication::palette();
    HighlightColour = palette.color(QPalette::Highlight);
    BackgroundColour = palette.color(QPalette::Base);
    HighlightTextColour = palette.color(QPalette::Base);
    TextColour = palette.color(QPalette::Text);
}

int TListViewItem::ColumnCountOfRow(int layout) const
{
    // Unlike FieldAt, a layout outside the map does not fall back to the current one but counts 0
    // columns.
    return layout >= 0 && layout < FLayouts.size() ? int(FLayouts.at(layout).size()) : 0;
}

int TListViewItem::CellTextHeight(const QWidget* grid, int listIndex, int column, int layout) const
{
    if (!grid)
        return -1;
    return QFontMetrics(grid->font()).boundingRect(CellText(listIndex, column, layout)).height();
}

int TListViewItem::CellTextWidth(const QWidget* grid, int listIndex, int column, int layout) const
{
    if (!grid)
        return -1;
    // The width of the text alone: the 10 pixels GetTextRect takes off the sides are not included.
    return QFontMetrics(grid->font()).horizontalAdvance(CellText(listIndex, column, layout));
}

void TListViewItem::ClearColumnMap()
{
    FLayouts.clear();
}

int TListViewItem::CompareCells(const TListViewItem* other, int layout, int column) const
{
    // This row's layout names the field, so the other row is compared by the same field even if
    // its own layouts differ.
    return CompareByField(other, FieldAt(layout, column));
}

int TListViewItem::CompareByField(const TListViewItem*, int) const
{
    return 0;
}

int TListViewItem::EditBoundObject(QObject* owner, const TObjectArray& extra)
{
    if (TObjectBase* object = AsObjectBase(FBoundObject))
        return object->EditModalWith(owner, extra);
    return 0;
}

bool TListViewItem::CanLeaveView()
{
    return true;
}

void TListViewItem::Notify(TObjectMessage) {}

void TListViewItem::NotifyFrom(IObjectObserver*, TObjectMessage) {}

void TListViewItem::AttachToModel() {}

void TListViewItem::DetachFromModel() {}

void TListViewItem::RefreshView() {}

void TListViewItem::LoadView() {}

void TListViewItem::EditorNotify(QWidget*, int, int, int, const TObjectMessage&) {}

void TListViewItem::EditorValueChanged(QWidget*, int, int, int) {}

void TListViewItem::CellInput(QAbstractItemView* grid, int listIndex, const TCellInputEvent& event,
                              const TDisplayProperties& properties, int column, int layout)
{
    // FieldInput also gets the -1 that FieldAt gives for a column outside the layout, so an
    // override has to expect it.
    FieldInput(grid, listIndex, event, properties, FieldAt(layout, column), 0);
}

void TListViewItem::CellInputCurrentRow(QAbstractItemView* grid, int listIndex, const TCellInputEvent& event,
                                        const TDisplayProperties& properties, int column)
{
    FieldInput(grid, listIndex, event, properties, FieldAt(FCurrentLayout, column), 0);
}

void TListViewItem::FieldInput(QAbstractItemView*, int, const TCellInputEvent&, const TDisplayProperties&, int, int) {}

QString TListViewItem::GetFieldText(int, int) const
{
    return QString();
}

QString TListViewItem::GetDataText(int, int) const
{
    return QString();
}

QString TListViewItem::GetRowText(int, int, int) const
{
    return QString();
}

QString TListViewItem::GetCellHint(int listIndex, int layout, int spare, int column) const
{
    // The order of the numbers changes between the two methods; all are int, so a swap would still
    // compile.
    return GetFieldHint(listIndex, column, spare, FieldAt(layout, column));
}

QString TListViewItem::GetFieldHint(int, int, int, int) const
{
    return QString();
}

QString TListViewItem::CellText(int listIndex, int column, int layout) const
{
    const int field = FieldAt(layout, column);
    // Captions are asked for by field and column, data by list index and field: the field comes
    // first in one call and second in the other.
    return FHeadingMode ? GetFieldText(field, column) : GetDataText(listIndex, field);
}

TDisplayProperties TListViewItem::DataDisplayProperties(int, int, const TDisplayProperties& properties) const
{
    return properties;
}

int TListViewItem::DataImageIndex(int, int) const
{
    return -1;
}

int TListViewItem::DataCheckState(int, int) const
{
    return -1;
}

void TListViewItem::EditCell(TCellEditContext& context, int listIndex, const TDisplayProperties& properties, int column,
                             int layout)
{
    EditField(context, listIndex, properties, column, FieldAt(layout, column));
}

void TListViewItem::EditCellCurrentRow(TCellEditContext& context, int listIndex, const TDisplayProperties& properties,
                                       int column)
{
    EditCell(context, listIndex, properties, column, FCurrentLayout);
}

void TListViewItem::EditField(TCellEditContext&, int, const TDisplayProperties&, int, int) {}

void TListViewItem::SetListMode()
{
    // A row starts as a heading unless its class overrides this; a data row has its flag turned
    // off after Construct, which would set it again.
    FHeadingMode = true;
}

IObjectObserver::TNotifyHandler TListViewItem::GetNotifyHandler()
{
    return &DispatchNotify;
}

IObjectObserver::TNotifyFromHandler TListViewItem::GetNotifyFromHandler()
{
    return &DispatchNotifyFrom;
}

void TListViewItem::DispatchNotify(IObjectObserver* observer, TObjectMessage message)
{
    if (TListViewItem* row = AsListViewItem(observer))
        row->Notify(message);
}

void TListViewItem::DispatchNotifyFrom(IObjectObserver* observer, IObjectObserver* sender, TObjectMessage message)
{
    if (TListViewItem* row = AsListViewItem(observer))
        row->NotifyFrom(sender, message);
}

void TListViewItem::AddColumnField(int layout, int fieldId)
{
    if (layout < 0)
        return;
    // Missing layouts are filled in empty: on a new row, field 19 added to layout 2 leaves layouts
    // 0 and 1 without columns. Fields take columns in the order they are added.
    while (FLayouts.size() <= layout)
        FLayouts.append(TIntegerArray());
    FLayouts[layout].append(fieldId);
}

int TListViewItem::FieldAt(int layout, int column) const
{
    const auto entry = [this, column](int index) {
        const TIntegerArray& fields = FLayouts.at(index);
        return column >= 0 && column < fields.size() ? fields.at(column) : -1;
    };
    // Take layouts {2, 3} and {19, 20, 21} with layout 0 current: layout 1, column 2 gives 21;
    // layout 7, column 1 falls back to layout 0 and gives 3; layout 1, column 5 gives -1 with no
    // fallback. Without any layout the column itself is the field.
    if (layout >= 0 && layout < FLayouts.size())
        return entry(layout);
    if (FCurrentLayout >= 0 && FCurrentLayout < FLayouts.size())
        return entry(FCurrentLayout);
    return column;
}

TIntegerArray TListViewItem::CurrentLayoutFields() const
{
    return FCurrentLayout >= 0 && FCurrentLayout < FLayouts.size() ? FLayouts.at(FCurrentLayout) : TIntegerArray();
}

int TListViewItem::GetFieldColumnWidth(int fieldId) const
{
    for (const TFieldPropertyRecord& record : FFieldProperties)
        if (record.FieldID == fieldId)
            return record.ColumnWidth;
    return -1;
}

void TListViewItem::SetFieldColumnWidth(int fieldId, int width)
{
    // The records stay sorted by FieldID, which lower_bound relies on: with 2, 5 and 9 present, 7
    // goes in before 9, while 5 only gets a new width.
    const auto place = std::lower_bound(FFieldProperties.begin(), FFieldProperties.end(), fieldId,
                                        [](const TFieldPropertyRecord& record, int id) { return record.FieldID < id; });
    if (place != FFieldProperties.end() && place->FieldID == fieldId) {
        place->ColumnWidth = width;
        return;
    }
    TFieldPropertyRecord record;
    record.FieldID = fieldId;
    record.ColumnWidth = width;
    FFieldProperties.insert(place, record);
}

int TListViewItem::CompareRows(const IObjectInterface* a, const IObjectInterface* b, int layout, int column)
{
    const auto* first = dynamic_cast<const TListViewItem*>(a);
    const auto* second = dynamic_cast<const TListViewItem*>(b);
    return first && second ? first->CompareCells(second, layout, column) : 0;
}

TListViewItem* TListViewItem::AsListViewItem(IObjectInterface* object)
{
    return dynamic_cast<TListViewItem*>(object);
}

QString ColumnCaptionOfField(int fieldId)
{
    // Some ids share a caption, such as 3 and 15; an id without a case, such as 9, gets an empty
    // one.
    const TAppStrings& strings = AppStrings();
    const auto& network = strings.NetworkColumns;
    const auto& rbx = strings.RBXColumns;
    switch (fieldId) {
    case 2:
        return network.Name;
    case 3:
    case 15:
        return network.IPAddress;
    case 4:
    case 17:
        return network.SubnetMask;
    case 5:
    case 16:
        return network.NetworkAddress;
    case 6:
    case 14:
        return network.DeviceType;
    case 7:
        return network.Address;
    case 8:
        return network.RadioIP;
    case 11:
        return network.Eth0;
    case 18:
        return rbx.Blank;
    case 19:
        return rbx.Name;
    case 20:
        return rbx.ModuleName;
    case 21:
        return rbx.Address;
    case 22:
        return rbx.RBXAddress;
    default:
        return QString();
    }
}

// ---- TGridViewItem ---------------------------------------------------------------------

TGridViewItem::TGridViewItem(QObject* owner, TObjectBasic* object) : TListViewItem(owner, object) {}

void TGridViewItem::SetListMode()
{
    // Heading mode stays off for the whole item, because its CellText decides row by row which
    // texts are captions.
    SetHeadingMode(false);
}

QString TGridViewItem::CellText(int gridRow, int column, int layout) const
{
    // With HeadingRowCount 1, grid row 0 shows captions and grid row 1 asks GetRowText for row 0.
    // GetRowText gets the layout and the column, not a field id.
    if (gridRow < HeadingRowCount)
        return GetFieldText(FieldAt(layout, column), column);
    return GetRowText(gridRow - HeadingRowCount, layout, column);
}
