/*
 * Shows the project's unit addresses as a table and opens the details of the units behind a row.
 * The page is made on first request and then reused; the menu command brings it to the front and
 * fills it. Row content comes from the project's units through FModel, and each fill goes through
 * Refill. When units change, the rows are dropped at once and read again later, if the page is
 * still in front.
 */
#include "app/pages/AddressMapPage.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/UnitsListForm.h"
#include "app/shell/MainWindow.h"
#include "foundation/services/Prompt.h"
#include "project/unitlist/UnitAddressList.h"
#include "project/unitlist/UnitsObject.h"
#include "views/tables/ColumnFitter.h"
#include "views/tables/ProgramImages.h"

#include <QAction>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

TAddressMapPage::TAddressMapPage(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("TabSheet_AddressMap"), QStringLiteral("Address_ScrollBox"), parent)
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
    // The columns fit their texts whenever the map is filled.
    new TColumnFitter(AddressMap_ListView);
    column->addWidget(AddressMap_ListView, 1);
    SetContent(content);
    AddressMap_PopupMenu = new QMenu(this);
    Context_AddressMapDetails = AddressMap_PopupMenu->addAction(QStringLiteral("&Details"));
    Context_AddressMapDetails->setObjectName(QStringLiteral("Context_AddressMapDetails"));
    PopupAt = [](QMenu* menu, const QPoint& position) { menu->popup(position); };
    connect(Context_AddressMapDetails, &QAction::triggered, this, [this] { Context_AddressMapDetailsClick(); });
    connect(AddressMap_ListView, &QAbstractItemView::doubleClicked, this, [this] { Context_AddressMapDetailsClick(); });
    connect(AddressMap_ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // The requested position is in viewport coordinates, so it is mapped through the viewport;
        // mapping through the view itself would shift the menu by the header's height.
        if (PopupAt)
            PopupAt(AddressMap_PopupMenu, AddressMap_ListView->viewport()->mapToGlobal(position));
    });
}

TAddressMapPage::~TAddressMapPage()
{
    // The callback adds no rows. FModel is still alive here, since as a child object it is deleted
    // by the base destructors after this body.
    FModel->Refill([](IAddressMapView&) {});
}

void TAddressMapPage::AddressMap_MenuClick()
{
    TUnits* units = Window().Units();
    if (!units) {
        MessageDlg(QStringLiteral("No Project is selected."), TMsgDlgType::mtError, mbOK);
        return;
    }
    Host().PageControl()->setCurrentWidget(this);
    ShowOwnScrollBox();
    Fill();
}

void TAddressMapPage::Fill()
{
    TUnits* units = Window().Units();
    FModel->Refill([units](IAddressMapView& view) {
        FillAddressMapListView(view);
        // Without a project the list view setup above still runs, but no units are added.
        if (!units)
            return;
        units->AddUnitsToListView(view, true);
        RefreshAddressMapListView(view, 3, 4, 2, 1);
    });
}

void TAddressMapPage::UnitsChanged()
{
    // Once the rows are cleared, further calls stop here until the map is filled again, so a burst
    // of changes asks for one new read.
    if (FModel->RowCount() == 0)
        return;
    FModel->Refill([](IAddressMapView& view) { view.Clear(); });
    ReadRowsAgainLater([this] {
        // Checked when the delayed call runs, as the user may have changed page meanwhile.
        if (Host().PageControl()->currentWidget() == this)
            Fill();
    });
}

void TAddressMapPage::Context_AddressMapDetailsClick()
{
    const QModelIndex current = AddressMap_ListView->currentIndex();
    if (!current.isValid())
        return;
    // Filled again first: a unit the rows name may have gone since.
    const int row = current.row();
    Fill();
    // The row is found again by position only. With row 4 selected and 4 rows left after the fill,
    // 4 >= 4 ends the command.
    if (row >= FModel->RowCount())
        return;
    AddressMap_ListView->setCurrentIndex(FModel->index(row, 0));
    TUnitAddressItemList* items = FModel->RowItems(row);
    if (!items || items->Count() == 0)
        return;
    TForm_UnitsList* form = TheUnitsList_Form();
    form->ShowUnits(*items, QStringLiteral("Unit Details"));
    form->ShowModal();
}

TAddressMapPage* AddressMapPageOf(TPageHost& host)
{
    QStackedWidget* control = host.PageControl();
    for (int i = 0; i < control->count(); ++i)
        if (auto* page = qobject_cast<TAddressMapPage*>(control->widget(i)))
            return page;
    auto* page = new TAddressMapPage(host);
    host.AddSheet(page, page->ScrollBox());
    // A new page starts with its scroll box hidden and disabled; AddressMap_MenuClick calls
    // ShowOwnScrollBox after making the page current.
    page->ScrollBox()->setVisible(false);
    page->ScrollBox()->setEnabled(false);
    return page;
}

void RefreshShownAddressMap(TPageHost& host)
{
    // The cast gives null when another page is in front, so a hidden map is not refilled.
    if (auto* page = qobject_cast<TAddressMapPage*>(host.PageControl()->currentWidget()))
        page->Fill();
}
