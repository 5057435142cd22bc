/*
 * Runs two list pages over a unit's mappings: one lists, adds, edits and deletes them, the other
 * lists a gateway's mappings from unknown inputs so they can be linked or deleted. Showing a node
 * takes the mapping list from the window's selection, fills the table and sorts it. The rows carry
 * plain pointers to mappings, so they are emptied when the unit goes and filled again after a
 * change. Changes run inside RunProjectChange, which puts the project back and reads it again when
 * a write fails. After a dialog or a change, the main page compares reload counters taken
 * beforehand and leaves its old pointers alone if the lists were made anew.
 */
#include "app/pages/MappingsPage.h"

#include "app/legacy/LegacyForms.h"
#include "app/legacy/LegacyMappingDialogs.h"
#include "app/legacy/LinkMappingForm.h"
#include "app/pages/UnitPage.h"
#include "app/shell/MainWindow.h"
#include "app/shell/UnitsToReprogram.h"
#include "devices/r720/Unit720RMT.h"
#include "devices/units360/Unit360.h"
#include "foundation/services/Prompt.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/mappings/Mapping.h"
#include "legacy/mappings/Maps.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitListInterface.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The hourglass while the model changes.
auto BusyCursor()
{
    // Qt keeps override cursors on a stack, so each push here needs exactly one restore. The guard
    // does that when it leaves scope, on early returns too, which is why callers must keep it in a
    // named variable: a discarded result would restore the cursor at once. Nested use is fine.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// Hands the call to the list's real kind and returns what that kind gives as the new mapping's
// row. A list of neither kind gives -1, which RowMapping turns into a null mapping, so the caller
// stops there.
int AddNewMappingToView(TMappings& mappings, ILegacyListView& view, const QString& unitID)
{
    if (TMaps240c* gateway = TMaps240c::AsMaps240c(&mappings))
        return gateway->AddNewMappingToView(view, unitID);
    if (TMaps* maps = TMaps::AsMaps(&mappings))
        return maps->AddNewMappingToView(view, unitID);
    return -1;
}

void AddNewMapping(TMappings& mappings, int index, const QString& unitID)
{
    if (TMaps240c* gateway = TMaps240c::AsMaps240c(&mappings))
        gateway->AddNewMapping(index, unitID);
    else if (TMaps* maps = TMaps::AsMaps(&mappings))
        maps->AddNewMapping(index, unitID);
}

// The row is the mapping's own list row (GetListRow), not its place in the view, which sorting can
// change.
void DeleteMappingByRow(TMappings& mappings, int row)
{
    if (TMaps240c* gateway = TMaps240c::AsMaps240c(&mappings))
        gateway->DeleteMappingByRow(row);
    else if (TMaps* maps = TMaps::AsMaps(&mappings))
        maps->DeleteMappingByRow(row);
}

// Compares addresses only and never reads through the pointer, so it can be asked about a mapping
// that a dialog may already have deleted. Callers use it before they call anything on such a
// mapping.
bool HoldsMapping(const TMappings& mappings, const TMapping* mapping)
{
    for (int i = 0; i < mappings.Count(); ++i)
        if (mappings.MappingAt(i) == mapping)
            return true;
    return false;
}

// Takes only the ten ASCII digits. QChar's own digit test also accepts digits of other scripts,
// whose character codes would upset the comparison of digit runs as text.
bool IsDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Two cell texts in the order a reader expects: a run of digits by its value
// ("I/O Reg 9" before "I/O Reg 20", "#7" before "#44"), everything else
// without regard to case.
int CompareCellTexts(QStringView a, QStringView b)
{
    // The two texts are walked with separate positions because equal numbers can have different
    // lengths. With "I/O Reg 9" and "I/O Reg 20" the shared start passes one character at a time,
    // then the runs "9" and "20" are compared as numbers.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // Only when both texts stand at a digit are runs compared. A digit against another
        // character falls through to the plain character comparison.
        if (IsDecimalDigit(a[i]) && IsDecimalDigit(b[j])) {
            qsizetype endA = i;
            while (endA < a.size() && IsDecimalDigit(a[endA]))
                ++endA;
            qsizetype endB = j;
            while (endB < b.size() && IsDecimalDigit(b[endB]))
                ++endB;
            QStringView numberA = a.sliced(i, endA - i);
            QStringView numberB = b.sliced(j, endB - j);
            // Leading zeros are dropped but the last digit stays: "007" becomes "7" and "000"
            // becomes "0". Without this the length test below would rank "007" above "44".
            while (numberA.size() > 1 && numberA.front() == u'0')
                numberA = numberA.sliced(1);
            while (numberB.size() > 1 && numberB.front() == u'0')
                numberB = numberB.sliced(1);
            // With no leading zeros left, the number with more digits is the larger. Nothing is
            // converted to an integer, so a digit run of any length can't overflow.
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size() ? -1 : 1;
            // Runs of equal length order the same as text and as numbers, for example "20" before
            // "44".
            if (const int order = numberA.compare(numberB); order != 0)
                return order;
            // Each position moves past its own run, as "07" and "7" are equal in value but differ
            // in length. Texts that differ only in such zeros compare as equal.
            i = endA;
            j = endB;
            continue;
        }
        if (const int order = a.sliced(i, 1).compare(b.sliced(j, 1), Qt::CaseInsensitive); order != 0)
            return order;
        ++i;
        ++j;
    }
    // At least one text is used up here. The one with nothing left comes first, so "Reg 1" sorts
    // before "Reg 1 A" and an empty cell before a filled one.
    const qsizetype restA = a.size() - i;
    const qsizetype restB = b.size() - j;
    return restA == restB ? 0 : restA < restB ? -1 : 1;
}

// The text a row shows in the column (0 is the caption).
QString CellText(const TListItem& row, int column)
{
    // Sub-items start at 0 while columns count the caption first, so column 2 reads sub-item 1. A
    // row with too few sub-items gives an empty text instead of failing.
    return column == 0 ? row.Caption : row.SubItems.value(column - 1);
}

} // namespace

// ---- TMappingsPage ------------------------------------------------------------------------------

TMappingsPage::TMappingsPage(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("TabSheet_MappingsConfig"), QStringLiteral("MappingsConfig_ScrollBox"), parent)
{
    // The mapping list belongs to the unit that is going, so the page drops both pointers as well
    // as the rows. With FMappings null, Owner() returns null and the click handlers do nothing.
    FMappingsUnit.OnGoing = [this](TUnit&, const TUnitGoingNotice&) {
        FMappings = nullptr;
        FMappingsUnit = nullptr;
        ListModel()->Clear();
    };
    // Another unit went with some of the list's mappings (into it, or
    // relayed through it): the rows go at once and are read again once the
    // command is done.
    FMappingsUnit.OnOthersChanged = [this](TUnit&) {
        // Clearing can't wait, since rows may hold pointers to mappings that are going. Reading
        // again has to wait, because the command is still changing the list.
        ListModel()->Clear();
        ReadRowsAgainLater([this] {
            // The page may have lost its unit between the request and this later call, so both
            // pointers are checked again before the list is filled.
            if (!FMappings || !FMappingsUnit)
                return;
            Refill();
            FMappings->ResortListView(*ListModel());
        });
    };
    // The dialogs are reached through replaceable function members, set here to the real ones.
    // Callers test each for being empty before use, and treat an empty one like a dialog that was
    // cancelled or do nothing.
    Dialogs.EditIOMapping = [](TUnit& unit, TMappings& mappings, TMapping& mapping, const QList<TMapping*>& set) {
        return EditIOMapping(unit, mappings, mapping, set);
    };
    Dialogs.EditCommsFailMapping = [](TUnit& unit, TMappings& mappings, TMapping& mapping) {
        return EditCommsFailMapping(unit, mappings, mapping);
    };
    Dialogs.EditStartupPollMapping = [](TUnit& unit, TMappings& mappings, TMapping& mapping) {
        return EditStartupPollMapping(unit, mappings, mapping);
    };

    auto* content = new QWidget;
    content->setMinimumWidth(560);
    auto* column = new QVBoxLayout(content);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("Unit Type:"), content));
    MappingsUnitType_Label = new QLabel(content);
    MappingsUnitType_Label->setObjectName(QStringLiteral("MappingsUnitType_Label"));
    typeRow->addWidget(MappingsUnitType_Label, 1);
    column->addLayout(typeRow);
    Label_HostWarning = new QLabel(content);
    Label_HostWarning->setObjectName(QStringLiteral("Label_HostWarning"));
    Label_HostWarning->setStyleSheet(QStringLiteral("color: red"));
    Label_HostWarning->setVisible(false);
    column->addWidget(Label_HostWarning);
    MappingConfig_ListView = new TRowListView(content, 10);
    // One caption for each of the ten columns made above. The two must stay in step, as
    // ShowMappingsPage hides any column after the first that has no caption.
    const QStringList captions = {
        QStringLiteral("Type"),        QStringLiteral("Invert"),          QStringLiteral("Source I/O"),
        QStringLiteral("Destination"), QStringLiteral("Destination I/O"), QStringLiteral("Repeater 1"),
        QStringLiteral("Repeater 2"),  QStringLiteral("Repeater 3"),      QStringLiteral("Repeater 4"),
        QStringLiteral("Repeater 5")};
    for (int column = 0; column < captions.size(); ++column)
        ListModel()->SetColumnCaption(column, captions[column]);
    MappingConfig_ListView->setObjectName(QStringLiteral("MappingConfig_ListView"));
    // Several rows may be chosen at once: deletion takes all of them, and editing two or more goes
    // through EditMultipleMappings.
    MappingConfig_ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MappingConfig_ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    MappingConfig_ListView->setMinimumHeight(300);
    column->addWidget(MappingConfig_ListView, 1);

    AddMapping_BitBtn = NewButton(content, "AddMapping_BitBtn", QStringLiteral("Add"));
    AddMapping_BitBtn->setVisible(false);
    NewIOMapping_BitBtn = NewButton(content, "NewIOMapping_BitBtn", QStringLiteral("New IO Mapping"));
    NewPollMapping_BitBtn = NewButton(content, "NewPollMapping_BitBtn", QStringLiteral("New Poll Mapping"));
    NewCommsMapping_BitBtn = NewButton(content, "NewCommsMapping_BitBtn", QStringLiteral("New Comms Fail Mapping"));
    EditMapping_BitBtn = NewButton(content, "EditMapping_BitBtn", QStringLiteral("Edit"));
    DeleteMapping_BitBtn = NewButton(content, "DeleteMapping_BitBtn", QStringLiteral("Delete"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {AddMapping_BitBtn, NewIOMapping_BitBtn, NewPollMapping_BitBtn, NewCommsMapping_BitBtn,
                                EditMapping_BitBtn, DeleteMapping_BitBtn})
        buttons->addWidget(button);
    buttons->addStretch(1);
    column->addLayout(buttons);
    SetContent(content);

    MappingConfig_PopupMenu = new QMenu(this);
    MappingConfig_PopupMenu->setObjectName(QStringLiteral("MappingConfig_PopupMenu"));
    AddNew_PopupMenuItem = MappingConfig_PopupMenu->addMenu(QStringLiteral("Add New"));
    AddNew_PopupMenuItem->setObjectName(QStringLiteral("AddNew_PopupMenuItem"));
    AddIOMapping_PopupMenuItem = AddNew_PopupMenuItem->addAction(QStringLiteral("&IO Mapping"));
    AddIOMapping_PopupMenuItem->setObjectName(QStringLiteral("AddIOMapping_PopupMenuItem"));
    AddNewStartup_PopupMenuItem = AddNew_PopupMenuItem->addAction(QStringLiteral("&Startup Mapping"));
    AddNewStartup_PopupMenuItem->setObjectName(QStringLiteral("AddNewStartup_PopupMenuItem"));
    AddNewComms_PopupMenuItem = AddNew_PopupMenuItem->addAction(QStringLiteral("&Communications Fail Mapping"));
    AddNewComms_PopupMenuItem->setObjectName(QStringLiteral("AddNewComms_PopupMenuItem"));
    Edit_PopupMenuItem = MappingConfig_PopupMenu->addAction(QStringLiteral("Edit"));
    Edit_PopupMenuItem->setObjectName(QStringLiteral("Edit_PopupMenuItem"));
    Delete_PopupMenuItem = MappingConfig_PopupMenu->addAction(QStringLiteral("Delete"));
    Delete_PopupMenuItem->setObjectName(QStringLiteral("Delete_PopupMenuItem"));
    // popup() returns at once instead of waiting for a choice; the chosen action then arrives
    // through its triggered signal, connected below.
    PopupAt = [](QMenu* menu, const QPoint& position) { menu->popup(position); };

    // Buttons, menu entries and the double click share the same handlers, so a change to one
    // handler reaches all its ways in.
    connect(AddMapping_BitBtn, &QPushButton::clicked, this, [this] { AddMapping_BitBtnClick(); });
    connect(NewIOMapping_BitBtn, &QPushButton::clicked, this, [this] { AddIOMapping_PopupMenuItemClick(); });
    connect(NewPollMapping_BitBtn, &QPushButton::clicked, this, [this] { AddNewStartup_PopupMenuItemClick(); });
    connect(NewCommsMapping_BitBtn, &QPushButton::clicked, this, [this] { AddNewComms_PopupMenuItemClick(); });
    connect(EditMapping_BitBtn, &QPushButton::clicked, this, [this] { EditMapping_BitBtnClick(); });
    connect(DeleteMapping_BitBtn, &QPushButton::clicked, this, [this] { DeleteMapping_BitBtnClick(); });
    connect(AddIOMapping_PopupMenuItem, &QAction::triggered, this, [this] { AddIOMapping_PopupMenuItemClick(); });
    connect(AddNewStartup_PopupMenuItem, &QAction::triggered, this, [this] { AddNewStartup_PopupMenuItemClick(); });
    connect(AddNewComms_PopupMenuItem, &QAction::triggered, this, [this] { AddNewComms_PopupMenuItemClick(); });
    connect(Edit_PopupMenuItem, &QAction::triggered, this, [this] { EditMapping_BitBtnClick(); });
    connect(Delete_PopupMenuItem, &QAction::triggered, this, [this] { DeleteMapping_BitBtnClick(); });
    connect(MappingConfig_ListView, &QAbstractItemView::doubleClicked, this, [this] { EditMapping_BitBtnClick(); });
    connect(MappingConfig_ListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { MappingConfig_ListViewContextMenu(position); });
    // A header emits sectionClicked only while its sections are clickable, so sorting by a click
    // on a caption depends on this line.
    MappingConfig_ListView->header()->setSectionsClickable(true);
    connect(MappingConfig_ListView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { MappingConfig_ListViewColumnClick(column); });
}

TMappingsPage::~TMappingsPage() = default;

TRowListModel* TMappingsPage::ListModel() const
{
    return MappingConfig_ListView->Model();
}

TMappings* TMappingsPage::Mappings() const
{
    return FMappings;
}

TUnit* TMappingsPage::Owner() const
{
    // Reads the unit through the mapping list, not through FMappingsUnit, so FMappings must be set
    // to null before the list it points to is gone.
    return FMappings ? &FMappings->GetUnit() : nullptr;
}

TMapping* TMappingsPage::RowMapping(int row) const
{
    // Accepts any number, including the -1 of a failed add, and answers null for a row out of
    // range or one whose data isn't a TMapping.
    return row >= 0 && row < ListModel()->Count() ? dynamic_cast<TMapping*>(ListModel()->RowData(row)) : nullptr;
}

void TMappingsPage::ReleaseNode()
{
    // The pointers and the rows that rely on them are dropped before the base class lets go of the
    // node, so nothing here still names the old unit's mappings.
    FMappings = nullptr;
    FMappingsUnit = nullptr;
    ListModel()->Clear();
    TPage::ReleaseNode();
}

void TMappingsPage::LeavePage()
{
    ShowReprogramWarning();
}

void TMappingsPage::ShowForNode(TTreeNode*)
{
    ShowMappingsPage();
}

// Fills without sorting. AddPollMapping relies on that when it takes the last row as the new
// mapping; callers that want the sorted order call ResortListView afterwards.
void TMappingsPage::Refill()
{
    if (FMappings)
        FMappings->FillListView(*ListModel());
}

void TMappingsPage::SelectMapping(TMapping* mapping)
{
    // The mapping is looked up in the current list by address first, so callers may pass one that
    // was deleted or belongs to a list since replaced. Then nothing is selected.
    if (!FMappings || !HoldsMapping(*FMappings, mapping))
        return;
    ListModel()->SelectAndShow(TMappings::FindListItem(*ListModel(), mapping));
}

// Reads everything anew from the window's selection, so FMappings may differ afterwards. It serves
// both the first showing of a node and the refresh after an edit.
void TMappingsPage::ShowMappingsPage()
{
    const auto busy = BusyCursor();
    // Hidden first so that a warning from the previous unit can't remain when this one has no
    // virtual address or the selection has no mappings.
    Label_HostWarning->setVisible(false);
    ShowOwnScrollBox();
    // FMappings must be set before the next two lines, because Owner() finds the unit through it.
    FMappings = Window().SelectedMappings();
    FMappingsUnit = Owner();
    TUnit* owner = Owner();
    if (!owner) {
        ListModel()->Clear();
        return;
    }
    // A gateway's list names its comms-fail mapping differently, so the button and the menu entry
    // are set on every showing. Both branches are needed, as the same page serves both kinds one
    // after the other.
    if (TMaps240c::AsMaps240c(FMappings)) {
        NewCommsMapping_BitBtn->setText(QStringLiteral("New \"Don't Send In Comms Fail\" Mapping"));
        AddNewComms_PopupMenuItem->setText(QStringLiteral("\"Don't Send In &Comms Fail\" Mapping"));
    } else {
        NewCommsMapping_BitBtn->setText(QStringLiteral("New Comms Fail Mapping"));
        AddNewComms_PopupMenuItem->setText(QStringLiteral("&Communications Fail Mapping"));
    }
    MappingsUnitType_Label->setText(owner->GetTypeName());
    FMappings->FillListView(*ListModel());
    // Sorting comes after filling and before a caller selects a row, since it changes which row a
    // mapping stands in.
    FMappings->ResortListView(*ListModel());
    // Columns without a caption hide; the others fit their texts by
    // themselves.
    for (int column = 0; column < ListModel()->ColumnCount(); ++column)
        MappingConfig_ListView->setColumnHidden(column, column > 0 && ListModel()->ColumnCaption(column).isEmpty());
    if (owner->HasVirtualAddress()) {
        Label_HostWarning->setVisible(true);
        TUnitPage::ShowSerialHostAvailability(*Label_HostWarning, Window().SelectedSerialHost());
    }
}

void TMappingsPage::AddMapping_BitBtnClick()
{
    TUnit* owner = Owner();
    if (!owner)
        return;
    const auto busy = BusyCursor();
    // A mapping the tables could not all take is no mapping: the project is
    // put back and read again before the failure shows.
    if (!RunProjectChange(owner->GetProject(), [&] {
            // The number of rows shown is passed as the new mapping's index, which places it after
            // the listed ones. The list must therefore be filled from FMappings when this runs.
            AddNewMapping(*FMappings, ListModel()->Count(), owner->GetUnitID());
            return true;
        }))
        return;
    Refill();
}

void TMappingsPage::AddIOMapping_PopupMenuItemClick()
{
    TUnit* owner = Owner();
    if (!owner)
        return;
    // The new mapping and what its dialog applies are kept whole or not at
    // all: a write that fails puts the project back and reads it again.
    // A dialog that ends without OK has stored what it kept (a run applied
    // in part): the files are left as memory holds them.
    TMapping* mapping = nullptr;
    // These three variables live outside the change so that the code after it can tell a confirmed
    // dialog, a reload during the dialog and a failed add apart.
    bool ok = false;
    bool reloaded = false;
    // RunProjectChange may put the project back and read it again, which leaves the mapping
    // pointer stale. Comparing this count afterwards shows whether that happened.
    const int readAgain = ProjectReadAgainCount();
    RunProjectChange(owner->GetProject(), [&] {
        const int row = AddNewMappingToView(*FMappings, *ListModel(), owner->GetUnitID());
        // A row of -1 gives null here, and the change ends with nothing to edit; the same null
        // stops the refresh further down.
        mapping = RowMapping(row);
        if (!mapping)
            return true;
        ListModel()->SelectAndShow(row);
        // Taken just before the dialog opens, because the lists can be made anew while it is up.
        // If the count has moved, neither FMappings' old content nor the mapping may be touched.
        const int reloads = Window().MappingsReloadCount();
        ok = Dialogs.EditIOMapping && Dialogs.EditIOMapping(*owner, *FMappings, *mapping, {});
        if (Window().MappingsReloadCount() != reloads) {
            reloaded = true; // the lists were made anew and the page shown again
            return true;
        }
        // The hourglass starts only now, so the dialog above is worked with the normal cursor.
        const auto busy = BusyCursor();
        // A cancelled dialog takes the new mapping out again. The dialog may have removed it
        // already, so GetListRow is called only once the list is known to hold it.
        if (!ok) {
            if (HoldsMapping(*FMappings, mapping))
                DeleteMappingByRow(*FMappings, mapping->GetListRow());
        } else {
            // Resolving the list's references stores those it settles.
            FMappings->ResolveAllUnitRefs();
        }
        // True even after a cancel: the removal just made is itself to be kept, not a failure to
        // undo.
        return true;
    });
    if (reloaded || ProjectReadAgainCount() != readAgain || !mapping)
        return;
    const auto busy = BusyCursor();
    // The refill is needed after a cancel too, since the row was added to the view before the
    // dialog opened and its mapping is gone now.
    Refill();
    if (ok)
        SelectMapping(mapping);
}

// Adds a startup poll or comms-fail mapping. Unlike the I/O case, the mapping goes into the list
// first and the view is filled again; the new mapping is then found as the last row, edited in its
// dialog, and deleted if the dialog is cancelled.
void TMappingsPage::AddPollMapping(bool commsFail)
{
    TUnit* owner = Owner();
    if (!owner)
        return;
    // Checked before anything is added, so a unit without outputs is left unchanged.
    if (owner->HasNoOutputs()) {
        MessageDlg(commsFail ? QStringLiteral("No Comms Fail Mapping allowed for this unit type.")
                             : QStringLiteral("No Startup Poll allowed for this unit type."),
                   TMsgDlgType::mtInformation, mbOK);
        return;
    }
    // Kept in a local so that the dialog and the steps after it work on one and the same list,
    // even if the page's field changes meanwhile.
    TMappings* mappings = FMappings;
    // The new mapping and what its dialog applies are kept whole or not at
    // all: a write that fails puts the project back and reads it again.
    TMapping* mapping = nullptr;
    bool reloaded = false;
    const int readAgain = ProjectReadAgainCount();
    RunProjectChange(owner->GetProject(), [&] {
        {
            // The inner braces end the hourglass before the dialog opens; without them it would
            // stay over the dialog.
            const auto busy = BusyCursor();
            AddNewMapping(*mappings, ListModel()->Count(), owner->GetUnitID());
            Refill();
        }
        // The mapping just added is taken to be the last row, which holds only while the refill
        // above leaves the rows unsorted.
        mapping = RowMapping(ListModel()->Count() - 1);
        if (!mapping)
            return true;
        const auto& edit = commsFail ? Dialogs.EditCommsFailMapping : Dialogs.EditStartupPollMapping;
        const int reloads = Window().MappingsReloadCount();
        const bool ok = edit && edit(*owner, *mappings, *mapping);
        // A reload during the dialog may have freed both the list and the mapping, so nothing
        // below may use them.
        if (Window().MappingsReloadCount() != reloads) {
            reloaded = true; // the lists were made anew and the page shown again
            return true;
        }
        const auto busy = BusyCursor();
        if (!ok) {
            if (HoldsMapping(*mappings, mapping))
                DeleteMappingByRow(*mappings, mapping->GetListRow());
        } else if (TMaps* maps = TMaps::AsMaps(mappings); commsFail && maps && HoldsMapping(*mappings, mapping)) {
            // For a comms-fail mapping in a TMaps list the references are resolved only if
            // CanEditCommsMapping agrees. Startup polls and gateway lists go to the branch below
            // and are resolved without that question.
            if (maps->CanEditCommsMapping(mapping))
                mappings->ResolveAllUnitRefs();
        } else {
            mappings->ResolveAllUnitRefs();
        }
        return true;
    });
    if (reloaded || ProjectReadAgainCount() != readAgain || !mapping)
        return;
    // After a cancel the mapping is no longer held, so SelectMapping finds nothing and leaves the
    // selection alone.
    ShowMappingsPage();
    SelectMapping(mapping);
}

void TMappingsPage::AddNewStartup_PopupMenuItemClick()
{
    AddPollMapping(false);
}

void TMappingsPage::AddNewComms_PopupMenuItemClick()
{
    AddPollMapping(true);
}

void TMappingsPage::EditMapping_BitBtnClick()
{
    TUnit* owner = Owner();
    const QList<int> rows = ListModel()->SelectedRows();
    if (!owner || rows.isEmpty())
        return;
    // True means the selection was dealt with, even if only by a message refusing it, so the
    // single edit below must not follow.
    if (EditMultipleMappings())
        return;
    // EditMultipleMappings has passed the selection on, so fewer than two of its rows hold a
    // mapping. Only the first selected row is looked at, and if that one holds none, nothing
    // opens.
    TMapping* mapping = RowMapping(rows.first());
    if (!mapping)
        return;
    TMappings* mappings = FMappings;
    // The row's image number picks the dialog: 1 opens the startup poll, 0 the comms-fail mapping,
    // and any other number the I/O mapping. A change to the images the lists assign would
    // therefore open the wrong dialog.
    const int image = ListModel()->ImageIndex(rows.first());
    // Both counters are read before the dialog. Either one moving means the pointers held here may
    // be stale: the first by a reload of the mappings, the second by a project put back after a
    // failed write.
    const int reloads = Window().MappingsReloadCount();
    const int readAgain = ProjectReadAgainCount();
    // What the dialog applies is kept whole or not at all: a write that
    // fails puts the project back and reads it again.
    RunProjectChange(owner->GetProject(), [&] {
        bool ok = false;
        if (image == 1) {
            ok = Dialogs.EditStartupPollMapping && Dialogs.EditStartupPollMapping(*owner, *mappings, *mapping);
        } else if (image == 0) {
            ok = Dialogs.EditCommsFailMapping && Dialogs.EditCommsFailMapping(*owner, *mappings, *mapping);
            if (ok && Window().MappingsReloadCount() == reloads)
                if (TMaps* maps = TMaps::AsMaps(mappings); maps && HoldsMapping(*mappings, mapping))
                    maps->CanEditCommsMapping(mapping);
        } else {
            ok = Dialogs.EditIOMapping && Dialogs.EditIOMapping(*owner, *mappings, *mapping, {});
        }
        // The reload count is tested before the list is used, since a dialog can end with OK and
        // still have caused the lists to be made anew.
        if (ok && Window().MappingsReloadCount() == reloads) {
            const auto busy = BusyCursor();
            mappings->ResolveAllUnitRefs();
        }
        return true;
    });
    if (Window().MappingsReloadCount() != reloads || ProjectReadAgainCount() != readAgain)
        return; // the lists were made anew and the page shown again
    // Listed again whatever the dialog's answer: a dialog that ends without
    // OK may have deleted or replaced mappings the rows show.
    ShowMappingsPage();
    // Safe to ask for even if the dialog replaced the mapping, because SelectMapping checks that
    // the list still holds it.
    SelectMapping(mapping);
}

// Edits two or more selected mappings with one dialog. It returns false only when fewer than two
// rows hold mappings, which leaves the work to the single edit; refusals and finished edits return
// true.
bool TMappingsPage::EditMultipleMappings()
{
    QList<TMapping*> selected;
    for (int row : ListModel()->SelectedRows())
        if (TMapping* mapping = RowMapping(row))
            selected.append(mapping);
    if (selected.size() < 2)
        return false;
    const IUnitList* units = TheUnitList();
    // The first mapping's destination sets the standard for the rest, so it must be a unit the
    // project knows.
    TUnit* destination = units ? units->FindByRef(selected.first()->GetDestinationUnitRef()) : nullptr;
    if (!destination) {
        MessageDlg(QStringLiteral("Multiple Mappings can not be edited for Unknown Modules."), TMsgDlgType::mtWarning,
                   mbOK);
        return true;
    }
    for (TMapping* mapping : selected.mid(1)) {
        // The units found are compared, not the reference texts, so two references that lead to
        // the same unit count as equal. A later mapping whose destination is unknown finds null
        // and is refused here as well.
        if (units->FindByRef(mapping->GetDestinationUnitRef()) != destination) {
            MessageDlg(QStringLiteral("Multiple Mappings can only be edited for mappings with the same Destination "
                                      "Address."),
                       TMsgDlgType::mtWarning, mbOK);
            return true;
        }
        const TMappingKind kind = mapping->GetKind();
        if (kind == TMappingKind::CommsFail || kind == TMappingKind::Startup || kind == TMappingKind::Other) {
            MessageDlg(QStringLiteral("Multiple Mappings can only be edited for I/O mappings."), TMsgDlgType::mtWarning,
                       mbOK);
            return true;
        }
    }
    TUnit* owner = Owner();
    TMappings* mappings = FMappings;
    const int reloads = Window().MappingsReloadCount();
    if (!owner || !Dialogs.EditIOMapping)
        return true;
    const int readAgain = ProjectReadAgainCount();
    // Every mapping of the set takes the edit, or none: a write that fails
    // puts the project back and reads it again.
    RunProjectChange(owner->GetProject(), [&] {
        // The dialog gets the first mapping as the one to edit and the whole selection, the first
        // included, as the set the edit applies to.
        const bool ok = Dialogs.EditIOMapping(*owner, *mappings, *selected.first(), selected);
        if (ok && Window().MappingsReloadCount() == reloads) {
            const auto busy = BusyCursor();
            mappings->ResolveAllUnitRefs();
        }
        return true;
    });
    if (Window().MappingsReloadCount() != reloads || ProjectReadAgainCount() != readAgain)
        return true; // the lists were made anew and the page shown again
    // Listed again whatever the answer: a run that failed part way has
    // added and deleted rows' mappings. The rows chosen stay chosen.
    ShowMappingsPage();
    SelectMapping(selected.first());
    // ShowMappingsPage has filled and sorted the rows anew, so each mapping's row is looked up
    // again. The Select flag adds to the selection without clearing it, and mappings the edit
    // removed are passed over.
    for (TMapping* mapping : selected.mid(1))
        if (FMappings && HoldsMapping(*FMappings, mapping))
            MappingConfig_ListView->selectionModel()->select(
                ListModel()->index(TMappings::FindListItem(*ListModel(), mapping), 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

void TMappingsPage::DeleteMapping_BitBtnClick()
{
    const QList<int> rows = ListModel()->SelectedRows();
    if (!FMappings || rows.isEmpty())
        return;
    if (MessageDlg(QStringLiteral("Delete the selected Mappings?"), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return;
    const auto busy = BusyCursor();
    // The mappings' own list rows are collected before anything is deleted, while every pointer is
    // still good. A row without a mapping is noted as -1 and skipped in the loop below.
    QList<int> stored;
    for (int row : rows) {
        TMapping* mapping = RowMapping(row);
        stored.append(mapping ? mapping->GetListRow() : -1);
    }
    // Every selected mapping goes, or none: a write that fails puts the
    // project back and reads it again.
    TUnit* owner = Owner();
    if (!RunProjectChange(owner ? owner->GetProject() : nullptr, [&] {
            for (int number : stored)
                if (number != -1)
                    DeleteMappingByRow(*FMappings, number);
            return true;
        }))
        return;
    // Reached only when the change went through. After a failed one the project has been read
    // again, and the handler returns without touching the list.
    Refill();
    FMappings->ResortListView(*ListModel());
}

void TMappingsPage::MappingConfig_ListViewColumnClick(int column)
{
    // The sort counts sub-items, so the caption column becomes -1 and the others move down by one:
    // a click on "Source I/O", column 2, sorts by 1.
    if (FMappings)
        FMappings->SortListViewColumn(column - 1, *ListModel());
}

void TMappingsPage::MappingConfig_ListViewContextMenu(const QPoint& position)
{
    // A scroll area reports the menu position relative to its viewport. Mapping it from the whole
    // widget would put the menu off by the height of the header.
    if (PopupAt)
        PopupAt(MappingConfig_PopupMenu, MappingConfig_ListView->viewport()->mapToGlobal(position));
}

// ---- TLinkMappingsPage --------------------------------------------------------------------------

TLinkMappingsPage::TLinkMappingsPage(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("TabSheet_Mapping240C"), QStringLiteral("Mapping240C_ScrollBox"), parent)
{
    // As on the other page, the rows point into the unit's own list, so the pointers and the rows
    // go together when the unit does.
    FMapsUnit.OnGoing = [this](TUnit&, const TUnitGoingNotice&) {
        FMaps = nullptr;
        FMapsUnit = nullptr;
        Mapping240C_ListView->Model()->Clear();
    };
    // Another unit went with some of the gateway's mappings: their rows go.
    // (Filling the list again may take the page's node away; that is left
    // to the user's next visit.)
    FMapsUnit.OnOthersChanged = [this](TUnit&) { DropRowsOfGoneMappings(); };
    auto* content = new QWidget;
    content->setMinimumWidth(560);
    auto* column = new QVBoxLayout(content);
    Mapping240C_Label =
        new QLabel(QStringLiteral("The mappings listed below come from unknown inputs at the displayed source unit.\n"
                                  "Resolve them by reading the configuration from the correct source units, or link a "
                                  "mapping to a known input with \"Link Mapping\".\n"
                                  "All linked source units must then be programmed again."),
                   content);
    Mapping240C_Label->setObjectName(QStringLiteral("Mapping240C_Label"));
    // The mapping linker, with the candidates when several units share the
    // source's address.
    LinkMapping = [](TMap240c& mapping, const QList<TUnit*>& units) {
        // The form is shared between calls, so the mapping and the candidates are set each time
        // before it is shown. ShowModal returns only when the form closes, and anything but OK
        // counts as not linked.
        TLinkMapping_Form* form = TheLinkMapping_Form();
        form->Mapping = &mapping;
        form->Candidates = units;
        return form->ShowModal() == mrOk;
    };
    Mapping240C_Label->setWordWrap(true);
    column->addWidget(Mapping240C_Label);
    Mapping240C_ListView = new TRowListView(content, 7);
    const QStringList captions = {QStringLiteral("Type"),         QStringLiteral("Source"),
                                  QStringLiteral("I/O Register"), QStringLiteral("Repeater 1"),
                                  QStringLiteral("Repeater 2"),   QStringLiteral("Repeater 3"),
                                  QStringLiteral("Repeater 4")};
    for (int column = 0; column < captions.size(); ++column)
        Mapping240C_ListView->Model()->SetColumnCaption(column, captions[column]);
    Mapping240C_ListView->setObjectName(QStringLiteral("Mapping240C_ListView"));
    Mapping240C_ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Mapping240C_ListView->setMinimumHeight(300);
    column->addWidget(Mapping240C_ListView, 1);
    Delete240CMap_BitBtn = NewButton(content, "Delete240CMap_BitBtn", QStringLiteral("Delete Mapping"));
    Link240CMap_BitBtn = NewButton(content, "Link240CMap_BitBtn", QStringLiteral("Link Mapping"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Delete240CMap_BitBtn);
    buttons->addWidget(Link240CMap_BitBtn);
    buttons->addStretch(1);
    column->addLayout(buttons);
    SetContent(content);
    connect(Delete240CMap_BitBtn, &QPushButton::clicked, this, [this] { Delete240CMap_BitBtnClick(); });
    connect(Link240CMap_BitBtn, &QPushButton::clicked, this, [this] { Link240CMap_BitBtnClick(); });
    connect(Mapping240C_ListView, &QAbstractItemView::doubleClicked, this, [this] { Link240CMap_BitBtnClick(); });
    Mapping240C_ListView->header()->setSectionsClickable(true);
    connect(Mapping240C_ListView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { Mapping240C_ListViewColumnClick(column); });
}

TLinkMappingsPage::~TLinkMappingsPage() = default;

TMaps240c* TLinkMappingsPage::Maps() const
{
    return FMaps;
}

void TLinkMappingsPage::ReleaseNode()
{
    FMaps = nullptr;
    FMapsUnit = nullptr;
    Mapping240C_ListView->Model()->Clear();
    TPage::ReleaseNode();
}

void TLinkMappingsPage::ShowForNode(TTreeNode*)
{
    ShowOwnScrollBox();
    // The selection may have no gateway list. FMaps is then null and Fill simply empties the
    // table.
    FMaps = Window().SelectedMaps240c();
    FMapsUnit = FMaps ? &FMaps->GetUnit() : nullptr;
    Fill();
}

// Lists the gateway's mappings again and puts them back in the chosen order. The sort column and
// direction aren't reset when the node changes, so a choice made on one gateway also applies to
// the next.
void TLinkMappingsPage::Fill()
{
    TRowListModel& model = *Mapping240C_ListView->Model();
    if (!FMaps) {
        model.Clear();
        return;
    }
    FMaps->FillLinkMappingsView(model);
    SortRows();
    for (int column = 0; column < model.ColumnCount(); ++column)
        Mapping240C_ListView->setColumnHidden(column, column > 0 && model.ColumnCaption(column).isEmpty());
}

void TLinkMappingsPage::Mapping240C_ListViewColumnClick(int column)
{
    if (column < 0)
        return;
    // A click on the sorted column turns the direction round, and another column starts ascending.
    // With column 2 ascending, a click on 2 gives descending and a click on 1 then gives
    // ascending. This must run before FSortColumn is overwritten, or every click would look like a
    // repeat.
    FSortAscending = column != FSortColumn || !FSortAscending;
    FSortColumn = column;
    SortRows();
}

void TLinkMappingsPage::SortRows()
{
    QHeaderView* header = Mapping240C_ListView->header();
    // While the sort column is negative the rows keep the order the fill gave them, and the header
    // shows no arrow.
    if (FSortColumn < 0) {
        header->setSortIndicatorShown(false);
        return;
    }
    const int column = FSortColumn;
    const bool ascending = FSortAscending;
    Mapping240C_ListView->Model()->SortRows([column, ascending](const TListItem& a, const TListItem& b) {
        const int order = CompareCellTexts(CellText(a, column), CellText(b, column));
        // Both directions use a strict test, so two equal cells never come before each other.
        // Descending by negating the ascending test would break that rule, which sorting routines
        // rely on.
        return ascending ? order < 0 : order > 0;
    });
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TLinkMappingsPage::Delete240CMap_BitBtnClick()
{
    TRowListModel& model = *Mapping240C_ListView->Model();
    const QList<int> rows = model.SelectedRows();
    if (!FMaps || rows.isEmpty())
        return;
    if (MessageDlg(QStringLiteral("Delete the selected Mappings?"), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return;
    // The IDs are taken before the first deletion, so the loop needs neither the row numbers nor
    // the mapping pointers once mappings start to go.
    QStringList ids;
    for (int row : rows)
        if (auto* mapping = dynamic_cast<TMapping*>(model.RowData(row)))
            ids.append(mapping->GetID());
    // Every selected mapping goes, or none: a write that fails puts the
    // project back and reads it again.
    if (!RunProjectChange(FMaps->GetUnit().GetProject(), [&] {
            for (const QString& id : ids)
                FMaps->DeleteMappingByID(id);
            return true;
        }))
        return;
    Fill();
}

// Links one selected mapping to a unit of the project. It finds the source unit from the mapping's
// reference, refuses an unknown or receive-only source with a message, and then hands over to the
// linker form.
void TLinkMappingsPage::Link240CMap_BitBtnClick()
{
    TRowListModel& model = *Mapping240C_ListView->Model();
    const QList<int> rows = model.SelectedRows();
    if (rows.size() >= 2) {
        MessageDlg(QStringLiteral("Only one mapping may be linked at a time. Please select a single mapping."),
                   TMsgDlgType::mtWarning, mbOK);
        return;
    }
    // With no selection, or a row that isn't a TMap240c, the handler ends silently. The double
    // click comes through here as well.
    auto* mapping = rows.isEmpty() ? nullptr : dynamic_cast<TMap240c*>(model.RowData(rows.first()));
    if (!mapping)
        return;
    // Stays empty unless several units share the address, so an empty set tells the linker there
    // is no choice of source unit to offer.
    QList<TUnit*> unitSet;
    TUnit* source = nullptr;
    const QString reference = mapping->GetSourceUnitRef();
    const IUnitList* list = TheUnitList();
    const auto* units = dynamic_cast<const TUnits*>(list);
    QString addressText;
    // A reference starting with "#" holds an address: "#44" gives the text "44" and looks for
    // units at address 44. Any other reference is looked up as a unit's ID.
    if (reference.startsWith(u'#')) {
        addressText = reference.mid(1);
        const QList<TUnit*> atAddress = units ? units->ListUnitsWithAddressValue(addressText.toInt()) : QList<TUnit*>();
        if (!atAddress.isEmpty()) {
            source = atAddress.first();
            // The first unit at the address is the source. The whole group becomes candidates only
            // if there is more than one and the first is a TUnit720RMT or a TUnit360K.
            if (atAddress.size() > 1 && (dynamic_cast<TUnit720RMT*>(source) || dynamic_cast<TUnit360K*>(source)))
                unitSet = atAddress;
        }
    } else if (list) {
        source = list->FindByID(reference);
    }
    if (!source) {
        MessageDlg(QStringLiteral("The Source Unit #") + addressText +
                       QStringLiteral(" is unknown. To link the mapping to this address,\n\r add the required unit "
                                      "type to the project with a unit address of ") +
                       addressText + QStringLiteral(", then use the Link Mapping feature."),
                   TMsgDlgType::mtWarning, mbOK);
        return;
    }
    if (source->IsReceiveOnly()) {
        MessageDlg(QStringLiteral("The Source Unit can not send send messages"), TMsgDlgType::mtError, mbOK);
        return;
    }
    // A linked mapping leaves the list: it is listed again. Without a link
    // the list and its selection stay, unless a mapping it shows has gone
    // (rows are compared by pointer only: a mapping gone is freed).
    if (!LinkMapping || !FMaps)
        return;
    // The link is one command: a row the tables refuse puts the project
    // back and reads it again (this page with it) before the one message.
    bool linked = false;
    if (!RunProjectChange(FMaps->GetUnit().GetProject(), [&] {
            // The result leaves the change through linked, while the change itself reports true,
            // so a cancelled form isn't taken for a failed write.
            linked = LinkMapping(*mapping, unitSet);
            return true;
        }))
        return;
    if (linked || !ListsOnlyHeldMappings())
        Fill();
}

// Removes just the rows whose mapping the gateway no longer holds; the others stay in place, in
// their present order.
void TLinkMappingsPage::DropRowsOfGoneMappings()
{
    if (!FMaps)
        return;
    // Gathers the addresses of the mappings that still exist. The rows are checked against this
    // set by address alone, because a row's pointer may already be freed and must not be read
    // through.
    QSet<const TObjectBasic*> held;
    for (const TMap240c* mapping : FMaps->AllMappings())
        held.insert(mapping);
    TRowListModel& model = *Mapping240C_ListView->Model();
    // Goes from the last row to the first, since deleting a row moves those below it up. Going
    // forwards, deleting row 1 would bring row 2 into its place and the loop would step over it.
    for (int row = model.Count() - 1; row >= 0; --row)
        if (!held.contains(model.RowData(row)))
            model.DeleteRow(model.Item(row));
}

bool TLinkMappingsPage::ListsOnlyHeldMappings() const
{
    // Without a gateway the answer is false, which makes the link handler call Fill, and Fill then
    // empties the table.
    if (!FMaps)
        return false;
    QSet<const TObjectBasic*> held;
    for (const TMap240c* mapping : FMaps->AllMappings())
        held.insert(mapping);
    // One row whose mapping is gone is enough for false. Mappings the gateway holds but the table
    // doesn't list make no difference.
    const TRowListModel& model = *Mapping240C_ListView->Model();
    for (int row = 0; row < model.Count(); ++row)
        if (!held.contains(model.RowData(row)))
            return false;
    return true;
}
