/*
 * Shows unit address entries in a three-column table and hands back the one picked. ShowUnits
 * fills the rows in list order and keeps a pointer to the caller's list, so a row number is also
 * an index into that list. Moving to a row stores its entry in SelectedItem, and a double click
 * stores it and presses OK.
 */
#include "app/dialogs/UnitsListForm.h"

#include "app/dialogs/DialogControls.h"

#include "foundation/services/Prompt.h"

#include "project/unitlist/UnitAddressList.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

TForm_UnitsList::TForm_UnitsList(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("Form_UnitsList"));
    setWindowTitle(QStringLiteral("Units"));
    setMinimumSize(227, 235);
    auto* column = new QVBoxLayout(this);
    ListView_Units = new TRowListView(this, 3);
    ListView_Units->setObjectName(QStringLiteral("ListView_Units"));
    TRowListModel* model = ListView_Units->Model();
    model->SetColumnCaption(0, QStringLiteral("Unit Name"));
    model->SetColumnCaption(1, QStringLiteral("Unit Address"));
    model->SetColumnCaption(2, QStringLiteral("Secondary Address"));
    // The form widens for the columns: "Secondary Address" shows whole.
    ListView_Units->SetShowsAllColumns(true);
    column->addWidget(ListView_Units, 1);
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);

    connect(ListView_Units->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The index is invalid when the current row is cleared, as at the end of
                // ShowUnits; SelectedItem then keeps its value.
                if (current.isValid())
                    ListView_UnitsSelectItem(current.row());
            });
    connect(ListView_Units, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { ListView_UnitsDblClick(index.row()); });
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TForm_UnitsList::~TForm_UnitsList() = default;

void TForm_UnitsList::ShowUnits(const TUnitAddressItemList& units, const QString& caption)
{
    setWindowTitle(caption);
    // Reset before the new list is taken, so no pointer into an earlier list stays behind.
    SelectedItem = nullptr;
    FUnits = &units;
    TRowListModel& rows = *ListView_Units->Model();
    rows.Clear();
    for (int index = 0; index < units.Count(); ++index) {
        const TUnitAddressItem* item = units.Item(index);
        const TUnit* unit = item->Unit;
        // An entry without a unit shows its own stored name and addresses instead.
        const int row = rows.AddRow(nullptr, unit ? unit->GetUnitName() : item->Name, UnitAddressItemImage(item));
        rows.AddSubItem(row, unit ? unit->GetAddressText() : QString::number(item->Address));
        rows.AddSubItem(row, QString::number(unit ? unit->GetSecondaryAddress() : item->SecondaryAddress));
    }
    ListView_Units->clearSelection();
    // With no current row left, even a click on row 0 counts as a change and reaches
    // ListView_UnitsSelectItem.
    ListView_Units->setCurrentIndex(QModelIndex());
}

void TForm_UnitsList::ListView_UnitsSelectItem(int row)
{
    if (FUnits && row >= 0 && row < FUnits->Count())
        SelectedItem = FUnits->Item(row);
}

void TForm_UnitsList::ListView_UnitsDblClick(int row)
{
    ListView_UnitsSelectItem(row);
    OK_BitBtn->click();
}
