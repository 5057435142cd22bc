#include "app/pages/AddressMapPage.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/UnitsListForm.h"
#include "app/mainwindow/MainWindowContext.h"
#include "app/mainwindow/ProjectSession.h"
#include "foundation/services/Prompt.h"
#include "project/unitlist/UnitAddressList.h"
#include "project/unitlist/UnitsObject.h"
#include "views/tables/ProgramImages.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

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

TAddressMapPage::TAddressMapPage(TMainWindowContext& context, QWidget* parent)
    : TPage(context, QStringLiteral("TabSheet_AddressMap"), QStringLiteral("Address_ScrollBox"), parent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    FModel = new TAddressMapModel(this);
    AddressMap_ListView = new QTreeView(content);
    AddressMap_ListView->setObjectName(QStringLiteral("AddressMap_ListView"));
    AddressMap_ListView->setRootIsDecorated(false);
    AddressMap_ListView->setUniformRowHeights(true);
    AddressMap_ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    AddressMap_ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AddressMap_ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    AddressMap_ListView->setModel(FModel);
    column->addWidget(AddressMap_ListView, 1);
    SetContent(content);
    AddressMap_PopupMenu = new QMenu(this);
    Context_AddressMapDetails = AddressMap_PopupMenu->addAction(QStringLiteral("&Details"));
    Context_AddressMapDetails->setObjectName(QStringLiteral("Context_AddressMapDetails"));
    PopupAt = [](QMenu* menu, const QPoint& position) { menu->popup(position); };
    connect(Context_AddressMapDetails, &QAction::triggered, this, [this] { Context_AddressMapDetailsClick(); });
    connect(AddressMap_ListView, &QAbstractItemView::doubleClicked, this, [this] { Context_AddressMapDetailsClick(); });
    connect(AddressMap_ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        if (PopupAt)
            PopupAt(AddressMap_PopupMenu, AddressMap_ListView->viewport()->mapToGlobal(position));
    });
}

TAddressMapPage::~TAddressMapPage()
{
    FModel->Refill([](IAddressMapView&) {});
}

void TAddressMapPage::AddressMap_MenuClick()
{
    TUnits* units = Context().Session ? Context().Session->Units() : nullptr;
    if (!units) {
        MessageDlg(QStringLiteral("No Project is selected."), TMsgDlgType::mtError, mbOK);
        return;
    }
    if (Context().Pages)
        Context().Pages->PageControl()->setCurrentWidget(this);
    ShowOwnScrollBox();
    Fill();
}

void TAddressMapPage::Fill()
{
    TUnits* units = Context().Session ? Context().Session->Units() : nullptr;
    FModel->Refill([units](IAddressMapView& view) {
        FillAddressMapListView(view);
        if (!units)
            return;
        units->AddUnitsToListView(view, true);
        RefreshAddressMapListView(view, 3, 4, 2, 1);
    });
    AddressMap_ListView->resizeColumnToContents(0);
}

void TAddressMapPage::Context_AddressMapDetailsClick()
{
    const QModelIndex current = AddressMap_ListView->currentIndex();
    if (!current.isValid())
        return;
    TUnitAddressItemList* items = FModel->RowItems(current.row());
    if (!items || items->Count() == 0)
        return;
    TForm_UnitsList* form = TheUnitsList_Form();
    form->ShowUnits(*items, QStringLiteral("Unit Details"));
    form->ShowModal();
}

TAddressMapPage* AddressMapPageOf(TMainWindowContext& context)
{
    if (!context.Pages)
        return nullptr;
    QStackedWidget* control = context.Pages->PageControl();
    for (int i = 0; i < control->count(); ++i)
        if (auto* page = qobject_cast<TAddressMapPage*>(control->widget(i)))
            return page;
    auto* page = new TAddressMapPage(context);
    context.Pages->AddSheet(page, page->ScrollBox());
    page->ScrollBox()->setVisible(false);
    page->ScrollBox()->setEnabled(false);
    return page;
}
