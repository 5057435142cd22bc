// Whether a list's or table's columns show their texts whole: the width of
// each cell's text by the view's font, with the margins the cell keeps on
// either side of its text, against the width of its column's heading
// section.
#pragma once

#include "common/TestSupport.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

namespace tarvix::test {

inline QHeaderView* ColumnHeaderOf(const QAbstractItemView& view)
{
    if (const auto* tree = qobject_cast<const QTreeView*>(&view))
        return tree->header();
    if (const auto* table = qobject_cast<const QTableView*>(&view))
        return table->horizontalHeader();
    return nullptr;
}

// "row, column: text" for every text of the columns (cells without a
// picture) that its column cuts, and each of their headings it cuts.
inline QStringList CutCellTexts(const QAbstractItemView& view, const QList<int>& columns)
{
    QStringList cut;
    const QHeaderView* header = ColumnHeaderOf(view);
    const QAbstractItemModel* model = view.model();
    if (!header || !model)
        return {QStringLiteral("no header or model")};
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int column : columns) {
        const QString caption = model->headerData(column, Qt::Horizontal).toString();
        const int heading = header->fontMetrics().horizontalAdvance(caption) + 2 * headerMargin;
        if (!header->isHidden() && heading > header->sectionSize(column))
            cut << QStringLiteral("heading %1: %2 (%3 of %4)")
                       .arg(column)
                       .arg(caption)
                       .arg(header->sectionSize(column))
                       .arg(heading);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString text = model->index(row, column).data().toString();
            const int needed = view.fontMetrics().horizontalAdvance(text) + 2 * margin;
            if (!text.isEmpty() && needed > header->sectionSize(column))
                cut << QStringLiteral("%1, %2: %3 (%4 of %5)")
                           .arg(row)
                           .arg(column)
                           .arg(text)
                           .arg(header->sectionSize(column))
                           .arg(needed);
        }
    }
    return cut;
}

// The columns show their texts whole once the window loop has run (the
// columns fit after a refill when the loop runs).
inline void ExpectColumnTextsWhole(const QAbstractItemView& view, const QList<int>& columns)
{
    QStringList cut;
    WaitUntil(
        [&] {
            cut = CutCellTexts(view, columns);
            return cut.isEmpty();
        },
        1000);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

} // namespace tarvix::test
