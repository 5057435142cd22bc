/*
 * Lays blocks of registers out over the rows of a grid, shows the last values read for them, and
 * lets output values and one editable block be changed in place. A grid row and column go through
 * `CellAt`, which turns them into a block, a field and a value index; the virtual field methods
 * then decide text, colour and editor for that cell. In the N8 grid the data type comes from
 * `RegisterMap`, looked up by the block's first register on each use. An edited value leaves
 * through `OnSendValue`, while a change to the Custom block is stored at once and drops its old
 * values. The frame at the end only turns keys and mouse presses into callbacks.
 */
#include "views/n8connect/IODiagGrid.h"

#include "n8model/units/UnitN8Base.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor DiagErrorRed(255, 0, 0);

// Four significant digits, shown with two decimals; larger numbers in the
// exponent form.
QString FloatValueText(double value)
{
    // Rounding comes first, so the limit is tested on the number as it would be shown: 9999.6
    // rounds to 10000 and becomes 1.000E+04, while 9999.4 becomes 9999.00.
    const double rounded = QString::number(value, 'g', 4).toDouble();
    if (std::fabs(rounded) >= 10000.0)
        return QString::number(value, 'E', 3);
    return QString::number(rounded, 'f', 2);
}

} // namespace

// ---- TGridViewUnitIOBlocks ---------------------------------------------------------------------

TGridViewUnitIOBlocks::TGridViewUnitIOBlocks(QObject* owner, TObjectBasic* object) : TGridViewItem(owner, object)
{
    HeadingRowCount = 1;
}

void TGridViewUnitIOBlocks::AddBlock(const TIOBlockRecord& record, int position)
{
    if (position < 0 || position > int(Blocks.size()))
        Blocks.push_back(record);
    else
        Blocks.insert(Blocks.begin() + position, record);
}

// Rounds up: 10 values at 4 per row give (10 + 3) / 4 = 3 rows. The early return avoids dividing
// by zero when the grid has no value columns, and keeps an empty block visible, so its address and
// count can still be edited.
int TGridViewUnitIOBlocks::RowsOfBlock(int block) const
{
    const int perRow = ValuesPerRow();
    const int count = Blocks.at(size_t(block)).Count;
    if (perRow <= 0 || count <= 0)
        return 1;
    return (count + perRow - 1) / perRow;
}

int TGridViewUnitIOBlocks::GetRowCount() const
{
    int rows = HeadingRowCount;
    for (int b = 0; b < int(Blocks.size()); ++b)
        rows += RowsOfBlock(b);
    return rows;
}

// Adds up the heights of the blocks before this one. An index past the last block gives the row
// just below the grid's content.
int TGridViewUnitIOBlocks::FirstRowOfBlock(int block) const
{
    int row = HeadingRowCount;
    for (int b = 0; b < block && b < int(Blocks.size()); ++b)
        row += RowsOfBlock(b);
    return row;
}

// Walks down the blocks, taking off the rows of each until the row falls inside one. With 7
// columns (4 values per row) and two blocks of 8, grid row 4 is row 3 below the heading; block 0
// takes 2 rows, so it is row 1 of block 1, and column 5 gives value (5 - 3) + 4 * 1 = 6.
TIOBlockCell TGridViewUnitIOBlocks::CellAt(int gridRow, int column) const
{
    TIOBlockCell cell;
    if (gridRow < HeadingRowCount || column < 0 || column >= GetColumnCount())
        return cell;
    int row = gridRow - HeadingRowCount;
    for (int b = 0; b < int(Blocks.size()); ++b) {
        const int rows = RowsOfBlock(b);
        if (row < rows) {
            cell.Block = b;
            cell.RowInBlock = row;
            if (column < FixedColumns) {
                cell.Field = column;
                cell.ValueIndex = row;
            } else {
                cell.Field = ibfValue;
                // In a block's last row this index can reach Count or more, so callers must
                // compare it with Count before using it.
                cell.ValueIndex = (column - FixedColumns) + ValuesPerRow() * row;
            }
            return cell;
        }
        row -= rows;
    }
    return cell;
}

QString TGridViewUnitIOBlocks::CellText(int gridRow, int column, int) const
{
    if (gridRow < HeadingRowCount) {
        static const QString captions[] = {QStringLiteral("Description"), QStringLiteral("Address"),
                                           QStringLiteral("Count")};
        if (column < FixedColumns)
            return column < 3 ? captions[column] : QString();
        return QString::number(column - FixedColumns + 1);
    }
    const TIOBlockCell cell = CellAt(gridRow, column);
    return cell.Valid() ? BlockFieldText(cell) : QString();
}

TDisplayProperties TGridViewUnitIOBlocks::DataDisplayProperties(int gridRow, int fieldId,
                                                                const TDisplayProperties& properties) const
{
    // The field id is used as the column here, so the two must be the same number for the colour
    // to land on the right cell.
    const TIOBlockCell cell = CellAt(gridRow, fieldId);
    return ErrorTextStyle(properties, cell.Valid() && BlockFieldInRed(cell));
}

void TGridViewUnitIOBlocks::EditField(TCellEditContext& context, int gridRow, const TDisplayProperties& properties,
                                      int column, int)
{
    const TIOBlockCell cell = CellAt(gridRow, column);
    if (cell.Valid())
        EditBlockField(context, cell, properties);
}

QString TGridViewUnitIOBlocks::BlockFieldText(const TIOBlockCell& cell) const
{
    const TIOBlockRecord& block = Blocks.at(size_t(cell.Block));
    switch (cell.Field) {
    case ibfDescription:
        return cell.RowInBlock == 0 ? block.Name : QString();
    case ibfCount:
        // The number of values in this row, not in the block: 10 values at 4 per row show 4, 4 and
        // 2.
        return QString::number(std::min(ValuesPerRow(), block.Count - ValuesPerRow() * cell.RowInBlock));
    default:
        return QString();
    }
}

// ---- TGridViewUnitN8IO -----------------------------------------------------------------------------

TGridViewUnitN8IO::TGridViewUnitN8IO(QObject* owner, TObjectBasic* unit) : TGridViewUnitIOBlocks(owner, unit)
{
    Unit = TUnitN8Base::AsUnitN8Base(unit);
    // The unit supplies a function that fills the map. Without a unit the map is not filled here,
    // though the blocks are still added.
    if (Unit)
        Unit->GetIOGridRestrictions()(RegisterMap);
    for (const TIOBlockRecord& block : N8Blocks())
        AddBlock(block);
}

// Custom must stay last, because `CustomBlock` takes the last index. It alone is editable, and it
// starts with no values, which still gives it one row.
std::vector<TIOBlockRecord> TGridViewUnitN8IO::N8Blocks()
{
    const auto block = [](const char* name, int first, int count, bool editable = false) {
        TIOBlockRecord record;
        record.Name = QString::fromLatin1(name);
        record.First = first;
        record.Count = count;
        record.Editable = editable;
        return record;
    };
    return {block("Digital Inputs", 10001, 8),
            block("Digital Outputs", 1, 8),
            block("Pulsed Outputs", 46001, 4),
            block("Pulsed Inputs", 36001, 4),
            block("Analogue Inputs (mA)", 38001, 4),
            block("Analogue Setpoint States (mA)", 10009, 4),
            block("Analogue Inputs (V)", 38017, 4),
            block("Analogue Setpoint States (V)", 10017, 4),
            block("Supply Voltages (V)", 38009, 4),
            block("Supply Setpoint States", 10013, 4),
            block("Pulsed Input Rates (Hz)", 38025, 4),
            block("Analogue Outputs", 48001, 2),
            block("Custom", 1, 0, true)};
}

std::optional<TIOAddressRestrictionRange> TGridViewUnitN8IO::RangeOf(int reg) const
{
    int position = 0;
    if (!FindIORestrictionRange(RegisterMap, reg, position))
        return std::nullopt;
    return RegisterMap.at(position);
}

bool TGridViewUnitN8IO::IsWideRange(const TIOAddressRestrictionRange& range)
{
    return range.DataType == ioData32Bit || range.DataType == ioDataFloat;
}

// The first register's range sets the step for the whole block. If 38001 lies in a wide range,
// value 3 starts at 38001 + 2 * 3 = 38007; otherwise it is 38004.
int TGridViewUnitN8IO::RegisterOfValue(int block, int valueIndex) const
{
    const TIOBlockRecord& record = Blocks.at(size_t(block));
    const auto range = RangeOf(record.First);
    return record.First + (range && IsWideRange(*range) ? 2 * valueIndex : valueIndex);
}

bool TGridViewUnitN8IO::IsOutputValue(const TIOBlockCell& cell) const
{
    if (!cell.Valid() || cell.Field != ibfValue)
        return false;
    const TIOBlockRecord& record = Blocks.at(size_t(cell.Block));
    const auto range = RangeOf(record.First);
    if (!range || range->Direction != ioDirectionOutput || cell.ValueIndex >= record.Count)
        return false;
    // A block may run past the end of the range its first register lies in, so each value's own
    // register is checked too.
    const int reg = RegisterOfValue(cell.Block, cell.ValueIndex);
    return reg >= range->First && reg <= range->Last;
}

bool TGridViewUnitN8IO::IsOutputBitValue(const TIOBlockCell& cell) const
{
    if (!IsOutputValue(cell))
        return false;
    // The range can be dereferenced unchecked, since `IsOutputValue` has already failed for a
    // block without one.
    return RangeOf(Blocks.at(size_t(cell.Block)).First)->DataType == ioDataBit;
}

QString TGridViewUnitN8IO::ValueText(int block, int valueIndex) const
{
    const TIOBlockRecord& record = Blocks.at(size_t(block));
    // `Values` can be shorter than Count, for instance after the Custom block has dropped its
    // values; such entries look the same as values not yet read.
    if (valueIndex < 0 || valueIndex >= int(record.Values.size()))
        return QStringLiteral("-");
    const TRegReadValueState& value = record.Values.at(size_t(valueIndex));
    if (value.State == TRegReadValueState::RequestFailed)
        return QStringLiteral("x");
    if (value.State != TRegReadValueState::Read)
        return QStringLiteral("-");
    const auto range = RangeOf(record.First);
    const quint8 type = range ? range->DataType : quint8(ioDataAny);
    if (range && type == ioDataBit) {
        if (value.Value == 0)
            return QStringLiteral("OFF");
        return value.Value == 3 ? QStringLiteral("-") : QStringLiteral("ON");
    }
    // Seventeen digits print a 32-bit integer in full. With the default six, 4294967295 would come
    // out as 4.29497e+09.
    if (range && (type == ioDataWord || type == ioData32Bit))
        return QString::number(value.Value, 'g', 17);
    return FloatValueText(value.Value);
}

QString TGridViewUnitN8IO::BlockFieldText(const TIOBlockCell& cell) const
{
    const TIOBlockRecord& record = Blocks.at(size_t(cell.Block));
    switch (cell.Field) {
    case ibfAddress: {
        const auto range = RangeOf(record.First);
        if (range && range->DataType == ioDataAny)
            return QString();
        const int step = range && IsWideRange(*range) ? 2 : 1;
        // The first register of this row: a wide block at 38001 with 4 values per row shows 38001
        // + 4 * 1 * 2 = 38009 in its second row.
        return QString::number(record.First + ValuesPerRow() * cell.RowInBlock * step);
    }
    case ibfValue:
        // Cells after the last value stay blank, which tells them apart from the dash of an unread
        // value.
        return cell.ValueIndex < record.Count ? ValueText(cell.Block, cell.ValueIndex) : QString();
    default:
        return TGridViewUnitIOBlocks::BlockFieldText(cell);
    }
}

bool TGridViewUnitN8IO::BlockFieldInRed(const TIOBlockCell& cell) const
{
    return cell.Field == ibfAddress && !RangeOf(Blocks.at(size_t(cell.Block)).First);
}

// Counts the values that fit from the first register to the end of its range, at most 200. From
// register 101 in a range ending at 104, that is 4 single registers or (104 - 101) / 2 + 1 = 2
// wide values. Outside the map only the 200 applies.
int TGridViewUnitN8IO::CustomCountLimit() const
{
    const TIOBlockRecord& custom = Blocks.at(size_t(CustomBlock()));
    const auto range = RangeOf(custom.First);
    if (!range)
        return 200;
    const int left = IsWideRange(*range) ? (range->Last - custom.First) / 2 + 1 : range->Last - custom.First + 1;
    return std::clamp(left, 0, 200);
}

void TGridViewUnitN8IO::CutCustomCount()
{
    TIOBlockRecord& custom = Blocks.at(size_t(CustomBlock()));
    const auto range = RangeOf(custom.First);
    if (!range)
        return;
    if (IsWideRange(*range)) {
        // Tests the last register the block would use: 3 wide values from 101 end at 106, so in a
        // range ending at 104 the count drops to 2.
        if (custom.First + 2 * custom.Count - 1 > range->Last)
            custom.Count = (range->Last - custom.First) / 2 + 1;
    } else if (custom.First + custom.Count - 1 > range->Last) {
        custom.Count = range->Last - custom.First + 1;
    }
}

void TGridViewUnitN8IO::SetCustomFirst(int first)
{
    TIOBlockRecord& custom = Blocks.at(size_t(CustomBlock()));
    custom.First = std::clamp(first, 1, 65535);
    const auto range = RangeOf(custom.First);
    // Wide values take register pairs that begin on an odd number, so 102 becomes 101. The
    // smallest even register is 2, so the result never falls below 1.
    if (range && IsWideRange(*range) && custom.First % 2 == 0)
        custom.First -= 1;
    const int count = custom.Count;
    CutCustomCount();
    // The old values belong to other registers, so they must go even when the count stays the
    // same.
    custom.Values.clear();
    // Moving the first register changes the number of rows only if the count had to be cut, so the
    // callback is skipped otherwise.
    if (count != custom.Count && OnRowsChanged)
        OnRowsChanged();
}

void TGridViewUnitN8IO::SetCustomCount(int count)
{
    TIOBlockRecord& custom = Blocks.at(size_t(CustomBlock()));
    custom.Count = std::clamp(count, 0, CustomCountLimit());
    custom.Values.clear();
    if (OnRowsChanged)
        OnRowsChanged();
}

// Offers an editor for the address and count in the first row of an editable block, and for output
// values; other cells get none. Each editor sends on Enter and again on closing, and its report
// flag decides whether there is still something to send.
void TGridViewUnitN8IO::EditBlockField(TCellEditContext& context, const TIOBlockCell& cell,
                                       const TDisplayProperties& properties)
{
    const TIOBlockRecord& record = Blocks.at(size_t(cell.Block));
    if (record.Editable && cell.Field == ibfAddress && cell.RowInBlock == 0) {
        auto* editor = CreateSpinEditorInRange<TSpinEditTempN8IODiagnostics>(
            context, this, record.First, nullptr, properties, cell.Field, cell.ValueIndex, cell.Block, 1, 65535);
        editor->OnSend = [this, editor] { SetCustomFirst(editor->value()); };
        editor->OnCloseEditor = [editor](QWidget*) { editor->SendValue(); };
        return;
    }
    if (record.Editable && cell.Field == ibfCount && cell.RowInBlock == 0) {
        // The editor starts from the block's whole count, although the cell shows only the first
        // row's share of it.
        auto* editor = CreateSpinEditorInRange<TSpinEditTempN8IODiagnostics>(context, this, record.Count, nullptr,
                                                                             properties, cell.Field, cell.ValueIndex,
                                                                             cell.Block, 0, CustomCountLimit());
        editor->OnSend = [this, editor] { SetCustomCount(editor->value()); };
        editor->OnCloseEditor = [editor](QWidget*) { editor->SendValue(); };
        return;
    }
    if (!IsOutputValue(cell))
        return;
    // The callbacks below run after this method has returned, so they capture plain numbers
    // instead of the references `cell` and `record`.
    const int block = cell.Block;
    const int valueIndex = cell.ValueIndex;
    const TRegReadValueState read =
        valueIndex < int(record.Values.size()) ? record.Values.at(size_t(valueIndex)) : TRegReadValueState();
    const double start = read.State == TRegReadValueState::Read ? read.Value : 0.0;
    // The editor covers the right half of the cell.
    TCellEditContext half = context;
    half.CellRect.setLeft(context.CellRect.center().x());
    const quint8 type = RangeOf(record.First)->DataType;
    const QString hint = QStringLiteral("Press Enter to Send");
    if (type == ioDataFloat) {
        // Seven digits instead of the grid's four, so a value sent back unchanged loses less
        // precision.
        auto* editor = CreateEditEditor<TEditTempN8IODebug>(half, this, QString::number(start, 'g', 7), nullptr,
                                                            properties, cell.Field, valueIndex, block);
        editor->setToolTip(hint);
        editor->OnSend = [this, editor, block, valueIndex] {
            bool ok = false;
            // The text must use a decimal point; "1,5" does not convert, and then nothing is sent.
            const double value = editor->text().trimmed().toDouble(&ok);
            if (ok && OnSendValue)
                OnSendValue(block, valueIndex, value);
        };
        editor->OnCloseEditor = [editor](QWidget*) { editor->SendValue(); };
        // The editor was created through the copy `half`, so the caller's context has to be given
        // it here.
        context.Editor = editor;
        return;
    }
    // The upper limit follows the data type; types other than bit and word get the largest value
    // an int can hold, since a spin box works with int.
    const int maximum = type == ioDataBit ? 1 : type == ioDataWord ? 65535 : 2147483647;
    auto* editor = CreateSpinEditorInRange<TSpinEditTempN8IODiagnostics>(half, this, int(start), nullptr, properties,
                                                                         cell.Field, valueIndex, block, 0, maximum);
    editor->setToolTip(hint);
    editor->OnSend = [this, editor, block, valueIndex] {
        if (OnSendValue)
            OnSendValue(block, valueIndex, editor->value());
    };
    editor->OnCloseEditor = [editor](QWidget*) { editor->SendValue(); };
    context.Editor = editor;
}

// ---- The value editors --------------------------------------------------------------------------------

void TSpinEditTempN8IODiagnostics::SendValue()
{
    if (!GetReportValue())
        return;
    // The flag is lowered before the callback runs, so a close triggered during the send, or after
    // it, does not send the same value twice.
    SetReportValue(false);
    try {
        if (OnSend)
            OnSend();
    } catch (...) {
    }
    update();
}

// Enter on the main keys or the keypad is used up here and does not reach the base class.
void TSpinEditTempN8IODiagnostics::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        SendValue();
        return;
    }
    TSpinEditTemp::keyReleaseEvent(event);
}

void TEditTempN8IODebug::SendValue()
{
    if (!GetReportValue())
        return;
    // Lowered first for the same reason as in the spin editor. Text that fails to convert is
    // therefore not tried again on closing unless the flag has been raised anew.
    SetReportValue(false);
    try {
        if (OnSend)
            OnSend();
    } catch (...) {
    }
    update();
}

void TEditTempN8IODebug::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        SendValue();
        return;
    }
    TEditTemp::keyReleaseEvent(event);
}

// ---- TFrame_ViewUnitIODiagGrid ---------------------------------------------------------------------------

TFrame_ViewUnitIODiagGrid::TFrame_ViewUnitIODiagGrid(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewTableBase(parent, object, QStringLiteral("Frame_ViewUnitIODiagGrid"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Frame_Table = new TFrame_DrawGrid(this);
    Frame_Table->setObjectName(QStringLiteral("Frame_Table"));
    layout->addWidget(Frame_Table);
    Frame_Table->DrawGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    Frame_Table->DrawGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Frame_Table->DrawGrid->setShowGrid(true);
    // Two filters are needed because key events go to the view itself, whereas mouse events go to
    // its viewport.
    Frame_Table->DrawGrid->installEventFilter(this);
    Frame_Table->DrawGrid->viewport()->installEventFilter(this);
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
}

bool TFrame_ViewUnitIODiagGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (!Frame_Table || !Frame_Table->DrawGrid)
        return TFrame_ViewTableBase::eventFilter(watched, event);
    if (watched == Frame_Table->DrawGrid && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Space || key == Qt::Key_Menu) && OnKeyPopup) {
            OnKeyPopup(this);
            return true;
        }
    } else if (watched == Frame_Table->DrawGrid->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex cell = Frame_Table->DrawGrid->indexAt(mouse->position().toPoint());
        // The clicked cell becomes current before the right-click callback runs, so a menu can act
        // on the current cell. A press on empty space leaves the earlier cell current.
        if (cell.isValid())
            Frame_Table->DrawGrid->setCurrentIndex(cell);
        if (mouse->button() == Qt::RightButton && OnRightClick) {
            // The position is relative to the viewport, so the receiver must map it before placing
            // a menu on the screen.
            OnRightClick(this, mouse->position().toPoint());
            return true;
        }
    }
    return TFrame_ViewTableBase::eventFilter(watched, event);
}
