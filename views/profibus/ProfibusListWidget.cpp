#include "views/profibus/ProfibusListWidget.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace {

// What a cell takes beside its text (the style's margins on either side).
constexpr int CellPadding = 16;

} // namespace

TProfibusListWidget::TProfibusListWidget(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
}

QSize TProfibusListWidget::sizeHint() const
{
    // Every shown column whole at the width it was given or grew to (not
    // the width the last one stretches to), beside room for the vertical
    // scroll bar, so that a long list needs no horizontal one.
    int columns = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < int(FWidths.size()); ++column)
        if (!isColumnHidden(column))
            columns += FWidths[std::size_t(column)];
    const QSize base = QTreeWidget::sizeHint();
    return {std::max(base.width(), columns), base.height()};
}

void TProfibusListWidget::FitColumn(int column, const QString& text)
{
    if (isColumnHidden(column) || column >= int(FWidths.size()))
        return;
    const int needed = fontMetrics().horizontalAdvance(text) + CellPadding;
    int& width = FWidths[std::size_t(column)];
    if (width >= needed)
        return;
    width = needed;
    if (columnWidth(column) < needed)
        setColumnWidth(column, needed);
    // The list asks for its wider columns.
    updateGeometry();
}

QStringList TProfibusListWidget::ColumnCaptions() const
{
    QStringList captions;
    for (int column = 0; column < columnCount(); ++column)
        captions << headerItem()->text(column);
    return columnCount() == 1 && captions.value(0) == QStringLiteral("1") ? QStringList() : captions;
}

void TProfibusListWidget::SetColumns(const QList<TProfibusListColumn>& columns)
{
    QStringList captions;
    for (const TProfibusListColumn& column : columns)
        captions << column.Caption;
    setColumnCount(static_cast<int>(captions.size()));
    setHeaderLabels(captions);
    FWidths.assign(std::size_t(columns.size()), 0);
    for (int column = 0; column < columns.size(); ++column) {
        // A width of 0 hides the column (the caption column of the station
        // and module lists); a shown one is at least as wide as its caption.
        const int width =
            columns[column].Width > 0 ? std::max(columns[column].Width, header()->sectionSizeHint(column)) : 0;
        FWidths[std::size_t(column)] = width;
        setColumnHidden(column, width == 0);
        if (width > 0)
            setColumnWidth(column, width);
    }
    FGivenWidths = FWidths;
    updateGeometry();
}

void TProfibusListWidget::ResetColumnWidths()
{
    FWidths = FGivenWidths;
    for (int column = 0; column < int(FWidths.size()); ++column)
        if (FWidths[std::size_t(column)] > 0)
            setColumnWidth(column, FWidths[std::size_t(column)]);
    updateGeometry();
}

void TProfibusListWidget::Clear()
{
    clear();
    FData.clear();
}

int TProfibusListWidget::AddRow(const QString& caption)
{
    auto* item = new QTreeWidgetItem(this);
    item->setText(0, caption);
    FitColumn(0, caption);
    FData.emplace_back();
    return topLevelItemCount() - 1;
}

int TProfibusListWidget::RowCount() const
{
    return topLevelItemCount();
}

void TProfibusListWidget::SetRowCaption(int row, const QString& caption)
{
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        item->setText(0, caption);
        FitColumn(0, caption);
    }
}

void TProfibusListWidget::SetRowTexts(int row, const QStringList& texts)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr)
        return;
    for (int column = 1; column < columnCount(); ++column) {
        const QString text = texts.value(column - 1);
        item->setText(column, text);
        // A column grows to show its texts whole.
        FitColumn(column, text);
    }
}

void TProfibusListWidget::SetRowData(int row, const TProfibusRowData& data)
{
    if (row >= 0 && row < static_cast<int>(FData.size()))
        FData[std::size_t(row)] = data;
}

TProfibusRowData TProfibusListWidget::RowData(int row) const
{
    return row >= 0 && row < static_cast<int>(FData.size()) ? FData[std::size_t(row)] : TProfibusRowData();
}

int TProfibusListWidget::CurrentRow() const
{
    return currentItem() != nullptr ? indexOfTopLevelItem(currentItem()) : -1;
}

void TProfibusListWidget::SetCurrentRow(int row)
{
    setCurrentItem(topLevelItem(row));
}
