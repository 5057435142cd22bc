/*
 * Lets the user choose the broadcast group of one unit from a list, or tick a box for none, and
 * stores the choice as the unit's broadcast address reference. Both constructors build the
 * widgets, collect the groups and then fill the list. The list row doubles as the index into
 * FGroups, so rows and groups must stay in the same order. Selection changes and clicks on the box
 * lead to OKRule, which decides whether OK is available. Nothing is written before OKClick, which
 * puts the old reference back if the save throws.
 */
#include "views/n8/BroadcastUnitSelectorForm.h"

#include "foundation/objects/ObjectChange.h"
#include "foundation/services/Prompt.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every row shows the broadcast picture of the address images.
constexpr int GroupImage = 3;

} // namespace

TForm_ViewUnitBroadcastUnitSelector::TForm_ViewUnitBroadcastUnitSelector(QWidget* owner, TObjectBasic* unit)
    : TForm_ViewUnitBase(owner, unit)
{
    // The order matters: LoadView fills the list that Build creates with the groups that BindUnit
    // collects.
    Build();
    BindUnit();
    LoadView();
}

TForm_ViewUnitBroadcastUnitSelector::TForm_ViewUnitBroadcastUnitSelector(QWidget* owner, TObjectListBase* list,
                                                                         TObjectBasic* item)
    : TForm_ViewUnitBase(owner, list, item)
{
    Build();
    BindUnit();
    LoadView();
}

void TForm_ViewUnitBroadcastUnitSelector::Build()
{
    setObjectName(QStringLiteral("Form_ViewUnitBroadcastUnitSelector"));
    setWindowTitle(QStringLiteral("Broadcast unit configuration"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(248, 200);
    auto* layout = new QVBoxLayout(this);
    ListView_Units = new TRowListView(this, 2);
    ListView_Units->setObjectName(QStringLiteral("ListView_Units"));
    TRowListModel* model = ListView_Units->Model();
    model->SetColumnCaption(0, QStringLiteral("Unit Address"));
    model->SetColumnCaption(1, QStringLiteral("Unit Name"));
    ListView_Units->header()->setSectionsClickable(false);
    ListView_Units->header()->setStretchLastSection(true);
    ListView_Units->SetGivenColumnWidth(0, 85);
    layout->addWidget(ListView_Units, 1);
    CheckBox_DisableBroadcasts = new QCheckBox(QStringLiteral("Disable Broadcasts to this unit"), this);
    CheckBox_DisableBroadcasts->setObjectName(QStringLiteral("CheckBox_DisableBroadcasts"));
    layout->addWidget(CheckBox_DisableBroadcasts);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button_OK = new QPushButton(QStringLiteral("OK"), this);
    Button_OK->setObjectName(QStringLiteral("Button_OK"));
    Button_OK->setDefault(true);
    Button_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    buttons->addWidget(Button_OK);
    buttons->addWidget(Button_Cancel);
    layout->addLayout(buttons);
    connect(ListView_Units->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OKRule(); });
    // The clicked signal comes from the user or from click(), not from setChecked. Code that sets
    // the box itself must call CheckBoxClick too, or the list and OK keep their old state.
    connect(CheckBox_DisableBroadcasts, &QCheckBox::clicked, this, [this] { CheckBoxClick(); });
    connect(Button_OK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(Button_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    resize(320, 260);
}

void TForm_ViewUnitBroadcastUnitSelector::BindUnit()
{
    TForm_ViewUnitBase::BindUnit();
    // Without a unit the list of groups is empty, so no row can be selected.
    FGroups = Unit ? Unit->GetBroadcastGroups() : QList<TUnitBase*>();
}

void TForm_ViewUnitBroadcastUnitSelector::LoadView()
{
    TRowListModel& rows = *ListView_Units->Model();
    rows.Clear();
    for (TUnitBase* group : FGroups) {
        // Rows are added in the order of FGroups. Sorting or filtering the model would make
        // SelectedGroup answer a different group from the one shown.
        const int row = rows.AddRow(group, QString::number(group->GetAddress()), GroupImage);
        rows.AddSubItem(row, group->GetUnitName());
    }
    SelectRow(CurrentGroupRow());
    FLastSelection = SelectedRow();
    // Called directly because selecting may change nothing, for instance when the unit has no
    // group, and then no selectionChanged signal arrives.
    OKRule();
}

// A hash reference is matched by address, an ID reference by unit ID, and the first match wins.
// For address 5 and groups whose own addresses are 4 and 5, row 0 is answered if its broadcast
// address is 5, since that field is tried on all rows before the groups' own addresses.
int TForm_ViewUnitBroadcastUnitSelector::CurrentGroupRow() const
{
    if (!UnitBase)
        return -1;
    const QString reference = UnitBase->GetBroadcastAddressRef();
    if (IsUnitHashRef(reference)) {
        const int address = HashRefToUnitAddress(reference);
        if (address <= 0)
            return -1;
        for (int row = 0; row < FGroups.size(); ++row)
            if (FGroups[row]->GetBroadcastAddress() == address)
                return row;
        // A group keeps the broadcast address it stands for as its own unit
        // address, its broadcast address field being unused.
        for (int row = 0; row < FGroups.size(); ++row)
            if (FGroups[row]->GetAddress() == address)
                return row;
    } else if (IsUnitIDRef(reference)) {
        for (int row = 0; row < FGroups.size(); ++row)
            if (FGroups[row]->GetUnitID() == reference)
                return row;
    }
    return -1;
}

int TForm_ViewUnitBroadcastUnitSelector::SelectedRow() const
{
    // selectedRows lists only rows selected in all their columns, which is why SelectRow selects
    // with the Rows flag.
    const QModelIndexList selected = ListView_Units->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

TUnitBase* TForm_ViewUnitBroadcastUnitSelector::SelectedGroup() const
{
    const int row = SelectedRow();
    return row >= 0 && row < FGroups.size() ? FGroups[row] : nullptr;
}

void TForm_ViewUnitBroadcastUnitSelector::SelectRow(int row)
{
    QItemSelectionModel* selection = ListView_Units->selectionModel();
    // A row out of range means no selection. clearSelection leaves the current index where it was,
    // so that is reset separately.
    if (row < 0 || row >= FGroups.size()) {
        selection->clearSelection();
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex index = ListView_Units->Model()->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListView_Units->scrollTo(index);
}

void TForm_ViewUnitBroadcastUnitSelector::OKRule()
{
    Button_OK->setEnabled((Unit && SelectedRow() >= 0) || CheckBox_DisableBroadcasts->isChecked());
}

void TForm_ViewUnitBroadcastUnitSelector::CheckBoxClick()
{
    if (CheckBox_DisableBroadcasts->isChecked()) {
        // The row must be read before SelectRow(-1) clears it. With row 2 selected, ticking the
        // box remembers 2 and empties the disabled list, and unticking selects row 2 again; a
        // remembered -1 leaves nothing selected.
        FLastSelection = SelectedRow();
        ListView_Units->setEnabled(false);
        SelectRow(-1);
    } else {
        ListView_Units->setEnabled(true);
        SelectRow(FLastSelection);
    }
    OKRule();
}

void TForm_ViewUnitBroadcastUnitSelector::OKClick()
{
    // OKClick is public and can be called without the button, so the rule behind the button is
    // tested here as well.
    if (!Button_OK->isEnabled() || !UnitBase)
        return;
    QString reference;
    if (CheckBox_DisableBroadcasts->isChecked()) {
        reference = QString();
    } else if (TUnitBase* group = SelectedGroup()) {
        // The group is stored by unit ID, even where the old reference was a hash reference
        // holding an address.
        reference = group->GetUnitID();
    } else {
        return;
    }
    // Must be read before the new reference is set, as the failure path below restores it.
    const QString before = UnitBase->GetBroadcastAddressRef();
    TObjectChange change({UnitBase});
    try {
        UnitBase->SetBroadcastAddressRef(reference);
        UnitBase->ApplyChangeSaveIf(false, true, true, static_cast<IObjectObserver*>(this));
    } catch (const Exception& error) {
        // The group the files hold stays in force (the unit page shows it)
        // and the dialog closes: inside a command the failure ends the
        // command, which shows it once; outside one it is shown now.
        UnitBase->SetBroadcastAddressRef(before);
        change.Undo();
        NoteProjectWriteFailure(error.Message());
        done(mrCancel);
        return;
    }
    // Reached only when setting and saving ended without an Exception, so mrOk tells the caller
    // that the choice was applied.
    done(mrOk);
}
