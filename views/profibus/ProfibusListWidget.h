// The lists of the Profibus network editor and of its property dialogs: a
// report view whose rows the master database and its slaves fill through
// IProfibusListView.
#pragma once

#include "gateways/profibus/ProfibusListView.h"

#include <QTreeWidget>

#include <vector>

class TProfibusListWidget : public QTreeWidget, public IProfibusListView
{
    Q_OBJECT
public:
    explicit TProfibusListWidget(QWidget* parent = nullptr);

    QStringList ColumnCaptions() const override;
    void SetColumns(const QList<TProfibusListColumn>& columns) override;
    void Clear() override;
    int AddRow(const QString& caption) override;
    int RowCount() const override;
    void SetRowCaption(int row, const QString& caption) override;
    void SetRowTexts(int row, const QStringList& texts) override;
    void SetRowData(int row, const TProfibusRowData& data) override;
    TProfibusRowData RowData(int row) const override;

    // The row of the current item; -1 when none.
    int CurrentRow() const;
    void SetCurrentRow(int row);

    // As wide as its shown columns.
    QSize sizeHint() const override;
    // Every column back to the width it was given, to grow again for the
    // texts the list is filled with next.
    void ResetColumnWidths();

private:
    // A shown column grows to show the text whole.
    void FitColumn(int column, const QString& text);

    std::vector<TProfibusRowData> FData;
    // Each column's width as given, and as grown for its texts.
    std::vector<int> FGivenWidths;
    std::vector<int> FWidths;
};
