// The address map of the open project ("Address Map" of the Utilities
// menu): one row per unit address 1..127 with the names of the units that
// hold it and a picture of its state; "&Details" lists a row's units.
#pragma once

#include "app/pages/PageHost.h"
#include "project/unitlist/UnitAddressList.h"
#include "project/unitlist/UnitGoing.h"
#include "views/tables/ProgramImages.h"

#include <QAbstractTableModel>

#include <memory>

class QAction;
class QMenu;
class QTreeView;

// The address map's rows as the unit list fills them, shown by a tree view.
class TAddressMapModel : public QAbstractTableModel, public TAddressMapRows
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Rows of the map filled again (the model reset around it).
    template <class F> void Refill(F&& fill)
    {
        beginResetModel();
        FreeAddressMapListViewData(*this);
        fill(static_cast<IAddressMapView&>(*this));
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : RowCount(); }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= RowCount())
            return QVariant();
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? Caption(index.row())
                                       : (SubItemCount(index.row()) > 0 ? SubItem(index.row(), 0) : QString());
        if (role == Qt::DecorationRole && index.column() == 0)
            return ProgramImageIcon(ImageIndex(index.row()));
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        return section == 0 ? QStringLiteral("Address") : QStringLiteral("Units");
    }
};

class TAddressMapPage : public TPage
{
    Q_OBJECT
public:
    explicit TAddressMapPage(TPageHost& host, QWidget* parent = nullptr);
    ~TAddressMapPage() override;

    // AddressMap_MenuClick: "No Project is selected." without a project;
    // else the page becomes current, filled for the project's units.
    void AddressMap_MenuClick();
    void Fill();
    // "&Details" and the double click: the selected row's units, when it
    // holds any, in the units list titled "Unit Details".
    void Context_AddressMapDetailsClick();
    // Where the popup is shown; tests replace it.
    std::function<void(QMenu* menu, const QPoint& globalPosition)> PopupAt;

    QTreeView* AddressMap_ListView = nullptr;
    QMenu* AddressMap_PopupMenu = nullptr;
    QAction* Context_AddressMapDetails = nullptr;
    TAddressMapModel* Model() const { return FModel; }

private:
    // A unit that goes, by whichever command: the rows that name units are
    // emptied at once and, when the map is the page shown, read again once
    // the command is done.
    void UnitsChanged();

    TAddressMapModel* FModel = nullptr;
    TUnitGoingWatch FUnitsWatch{[this](const TUnitGoingNotice& notice) {
        if (notice.What != TUnitGoing::PartsReplaced)
            UnitsChanged();
    }};
};

// The window's address map page, made (as a sheet of the page host) on
// first use.
TAddressMapPage* AddressMapPageOf(TPageHost& host);
// The address map, when it is the page shown, filled again for the units as
// they are now (a unit was added or deleted meanwhile).
void RefreshShownAddressMap(TPageHost& host);
