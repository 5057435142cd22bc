// The list views the model fills without widgets (the mapping and I/O lists
// of the legacy units, the entries of a configuration image, a unit's
// details and set points) as one item model: rows of texts (a caption and
// sub-items), an image index and a data pointer, under column captions.
//
// TRowListModel implements the four list-view interfaces the model calls;
// the selection it reports is that of the view that shows it (TRowListView,
// or any view given to SetView).
#pragma once

#include "devices/units/UnitDetails.h"
#include "legacy/display/LegacyDisplay.h"
#include "project/images/UserConfigObject.h"
#include "project/units/UnitInterfaces.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class TColumnFitter;

// One row: the handle the configuration images keep for their entries.
class TListItem
{
public:
    QString Caption;
    QStringList SubItems;
    int ImageIndex = -1;
    // What the row shows (one of them, or none). Object is only followed
    // through RowData, which answers nil once the object has gone.
    TObjectBasic* Object = nullptr;
    TUserConfigEntry* Entry = nullptr;
    TUnitDetail* Detail = nullptr;
};

class TRowListModel : public QAbstractTableModel,
                      public ILegacyListView,
                      public IUserConfigListView,
                      public IUnitIOListView,
                      public IUnitDetailListView
{
    Q_OBJECT
public:
    // The number of columns (column captions start empty).
    explicit TRowListModel(int columnCount = 8, QObject* parent = nullptr);
    ~TRowListModel() override;
    // As many columns as `count`: columns added start without a caption.
    void SetColumnCount(int count);

    // The view whose selection the model reports and sets.
    void SetView(QAbstractItemView* view);
    QAbstractItemView* GetView() const { return FView; }

    TListItem* Item(int row) const;
    // -1 for a row the model does not hold.
    int RowOf(const TListItem* item) const;
    QString ColumnCaption(int column) const { return FColumnCaptions.value(column); }
    // Reorders the rows (stable); the view keeps its selection on the same
    // rows.
    void SortRows(const std::function<bool(const TListItem& a, const TListItem& b)>& less);

    // ---- ILegacyListView ------------------------------------------------------------------
    void Clear() override;
    int Count() const override { return int(FRows.size()); }
    int AddRow(TObjectBasic* data, const QString& caption, int imageIndex) override;
    TObjectBasic* RowData(int row) const override;
    QString Caption(int row) const override;
    void SetCaption(int row, const QString& caption) override;
    int ImageIndex(int row) const override;
    void SetImageIndex(int row, int imageIndex) override;
    int SubItemCount(int row) const override;
    QString SubItem(int row, int index) const override;
    void AddSubItem(int row, const QString& text) override;
    void ClearSubItems(int row) override;
    int ColumnCount() const override { return int(FColumnCaptions.size()); }
    void SetColumnCaption(int column, const QString& caption) override;

    // ---- IUserConfigListView -----------------------------------------------------------------
    TListItem* AddRow(TUserConfigEntry* entry) override;
    void DeleteRow(TListItem* row) override;
    // The first text is the caption, the others the sub-items.
    void SetRowTexts(TListItem* row, const QStringList& texts) override;
    TListItem* FirstSelectedRow() const override;
    QList<TListItem*> SelectedRowItems() const override;
    TUserConfigEntry* RowEntry(TListItem* row) const override;

    // ---- IUnitIOListView -----------------------------------------------------------------------
    void SetMultiSelect(bool multiSelect) override;
    QList<int> SelectedRows() const override;
    void SelectAndShow(int row) override;

    // ---- IUnitDetailListView --------------------------------------------------------------------
    void AddRow(const QString& caption, int imageIndex, const QStringList& subItems, TUnitDetail* detail) override;

    // ---- Qt model -------------------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Appends the row; its index.
    int Append(std::unique_ptr<TListItem> item);
    // Repaints the row.
    void Changed(int row);
    const TListItem& At(int row) const;
    TListItem& At(int row);

    std::vector<std::unique_ptr<TListItem>> FRows;
    QStringList FColumnCaptions;
    QPointer<QAbstractItemView> FView;
};

// A list view over its own TRowListModel: whole rows selected, no tree
// decoration. Its columns fit their texts whenever the list is filled or
// its texts change (ColumnFitter.h).
class TRowListView : public QTreeView
{
    Q_OBJECT
public:
    explicit TRowListView(QWidget* parent = nullptr, int columnCount = 8);
    TRowListModel* Model() const { return FModel; }
    TColumnFitter* ColumnFitter() const { return FFitter; }
    // The column shows at the width and never narrower.
    void SetGivenColumnWidth(int column, int width);
    // The list asks for the width its shown columns take as fitted, so that
    // a form laid out around it shows every column whole without scrolling.
    void SetShowsAllColumns(bool shows);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    TRowListModel* FModel = nullptr;
    // The width the shown columns take, with the frame and room for a
    // vertical scroll bar; a pending fitting is done first.
    int AllColumnsWidth() const;

    TColumnFitter* FFitter = nullptr;
    bool FShowsAllColumns = false;
};
