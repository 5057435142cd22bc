/*
 * Shows a unit's mappings in one table and, below a splitter, the legacy incoming mappings that
 * are not linked to a sender. Both tables follow the model through Notify: the upper one adds,
 * redraws or drops the single row concerned, while the lower one queues a complete reload. The
 * lower table reports its row count through RowsChanged, and that count shows or hides the bottom
 * panel. In both tables row 0 is the heading, which is added before the data rows. Commands that
 * change the project run inside RunHandledCommand.
 */
#include "views/n8/mappings/MappingsFrame.h"

#include "project/folder/ProjectChangeScope.h"

#include "foundation/objects/ObjectBasic.h"
#include "foundation/services/Prompt.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/MappingList.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/PollMappings.h"
#include "n8model/mappings/V1Mappings.h"
#include "project/units/UnitBaseObject.h"
#include "views/n8/mappings/MappingRows.h"
#include "views/tables/ErrorHandler.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// ---- TFrame_ViewInputMappingManage ---------------------------------------------------------------

TFrame_ViewInputMappingManage::TFrame_ViewInputMappingManage(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewInputMappingManage(parent, object, TObjectArray())
{}

TFrame_ViewInputMappingManage::TFrame_ViewInputMappingManage(QWidget* parent, TObjectBasic* object,
                                                             const TObjectArray& objects)
    : TFrame_ViewTableManager(parent, object, objects, QStringLiteral("Frame_ViewInputMappingManage"))
{
    // The methods below accept a null Incoming: the table then holds only its heading.
    Incoming = TMappingsV1Incoming::AsMappingsV1Incoming(object);
    Label_InputMappings = new QLabel(QStringLiteral("Unknown Mappings"), Panel_Control);
    Label_InputMappings->setObjectName(QStringLiteral("Label_InputMappings"));
    QFont bold = Label_InputMappings->font();
    bold.setBold(true);
    Label_InputMappings->setFont(bold);
    if (auto* buttons = qobject_cast<QHBoxLayout*>(Panel_Control->layout()))
        buttons->insertWidget(0, Label_InputMappings);
    BitBtn_Edit->setText(QStringLiteral("Reconnect"));
    pum_Edit->setText(QStringLiteral("Reconnect"));
    // Unknown mappings come from their senders; none is added here.
    BitBtn_Add->hide();
    pum_Add->setVisible(false);
    // Drops what the base class connected to this frame, so that a click runs ReconnectClick alone
    // and not the general edit command as well.
    disconnect(BitBtn_Edit, &QPushButton::clicked, this, nullptr);
    disconnect(pum_Edit, &QAction::triggered, this, nullptr);
    connect(BitBtn_Edit, &QPushButton::clicked, this, [this] { ReconnectClick(); });
    connect(pum_Edit, &QAction::triggered, this, [this] { ReconnectClick(); });
    Frame_Table->OnDblClick = [this] { ReconnectClick(); };
    Frame_Table->SortOnHeaderClick = true;
}

void TFrame_ViewInputMappingManage::AttachToModel()
{
    if (!Incoming)
        return;
    Observation().Attach(Incoming);
    if (auto* container = dynamic_cast<TObjectBasic*>(Incoming->GetOwner()))
        Observation().Attach(container);
}

void TFrame_ViewInputMappingManage::LoadView()
{
    // This load does the work of one already queued, so clearing the flag makes the queued call
    // return without loading again.
    FReloadPending = false;
    // The changes this load makes itself are not news to it, also when it
    // fails half way.
    struct TLoading
    {
        bool& Flag;
        ~TLoading() { Flag = false; }
    } loading{FLoading};
    FLoading = true;
    ClearTable();
    Frame_Table->Model()->RowOwner = this;
    auto heading = TListViewItem::CreateWithIndex<TListViewInputMapping>(this, Incoming, 0);
    Frame_Table->SetColumnCount(heading->ColumnCount());
    Frame_Table->AddRow(TListViewItemPtr(heading.release()), 0);
    if (Incoming) {
        // A page only shown changes nothing: a mapping whose sender keeps it
        // is no row, whatever unit its source reference names. After a
        // Reconnect (inside its command) the references move to the senders
        // found, written in one go.
        const bool moveSources = std::exchange(FMoveSources, false) && TProjectChangeScope::IsOpen();
        // Spans the whole loop. An exception in it leaves without reaching Commit.
        TDocumentSaveBatch batch;
        for (int i = 0; i < Incoming->GetCount(); ++i) {
            TMappingV1Incoming* mapping = Incoming->Incoming(i);
            // Both calls answer whether the mapping is linked, and a row is made only for a no. Of
            // 5 mappings with 3 linked, 2 get rows; the table then has 3 rows with its heading and
            // DataRowCount gives 2.
            if (mapping && !(moveSources ? mapping->LinkToSource() : mapping->IsLinkedToSource()))
                Frame_Table->AddRow(TListViewItem::CreateWithIndex<TListViewInputMappingData>(this, mapping, -1), -1);
        }
        batch.Commit();
    }
    // Cleared before the signal, so that a slot of RowsChanged already finds a frame that takes
    // messages again.
    FLoading = false;
    emit RowsChanged(DataRowCount());
}

int TFrame_ViewInputMappingManage::DataRowCount() const
{
    // The heading is not counted. A table not loaded yet has no rows at all, and max turns the
    // resulting -1 into 0.
    return std::max(0, Frame_Table->RowCount() - 1);
}

void TFrame_ViewInputMappingManage::Notify(TObjectMessage message)
{
    // The count of unresolved mesh destinations concerns no incoming
    // mapping (and comes with every change of the mapping page).
    if (FLoading || message.Code == omUnresolvedDestinationsChanged)
        return;
    if (message.Code == omItemDeleted && message.Item) {
        // The mapping is already freed: its row must not be drawn again.
        const int before = DataRowCount();
        Frame_Table->DeleteRowOfObject(message.Item);
        // A linked mapping had no row, so its deletion leaves the count as it was and sends no
        // signal here.
        if (DataRowCount() != before)
            emit RowsChanged(DataRowCount());
    }
    ReloadWhenChangeComplete();
}

// The many messages of one change lead to one load: the first sets FReloadPending and posts the
// call, and later ones return at once until it has run. The call waits in the event queue, and Qt
// drops it if this frame is destroyed first.
void TFrame_ViewInputMappingManage::ReloadWhenChangeComplete()
{
    if (FReloadPending)
        return;
    FReloadPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!FReloadPending)
                return;
            // Cleared here and not left to LoadView, which the next test may skip; a flag still
            // set would block every later reload.
            FReloadPending = false;
            // The list may have gone with its unit meanwhile.
            if (Incoming && !TObjectBasic::IsValidObject(Incoming))
                return;
            // This runs from the event loop, where no caller could deal with an exception, hence
            // RunHandled.
            RunHandled([this] { LoadView(); });
        },
        Qt::QueuedConnection);
}

void TFrame_ViewInputMappingManage::ReconnectClick()
{
    // One command: the mapping made at the sender and the source reference
    // moved to it are stored together, or a write that fails puts the
    // project back and reads it again (this page with it) before its one
    // message.
    RunHandledCommand(Incoming, [this] {
        TListViewItem* row = Frame_Table->CurrentRow();
        if (!row)
            return;
        // Only an accepted dialog reloads the table. The flag must be set before LoadView, which
        // takes and clears it, and the load must happen inside this command, because without an
        // open change scope it leaves the source references alone. LoadView also clears the table,
        // so row must not be used after it.
        if (row->EditBoundObject(this, TObjectArray()) == mrOk) {
            FMoveSources = true;
            LoadView();
        }
    });
}

// ---- TFrame_ViewMappingsEdit ---------------------------------------------------------------------

TFrame_ViewMappingsEdit::TFrame_ViewMappingsEdit(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewMappingsEdit(parent, object, TObjectArray())
{}

TFrame_ViewMappingsEdit::TFrame_ViewMappingsEdit(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
    : TFrame_ViewTableManager(parent, object, objects, QStringLiteral("Frame_ViewMappingsEdit"))
{
    Mappings = TMappings2::AsMappings2(object);
    Label_Title = new QLabel(QStringLiteral("Mappings"), Panel_Control);
    Label_Title->setObjectName(QStringLiteral("Label_Title"));
    QFont bold = Label_Title->font();
    bold.setBold(true);
    Label_Title->setFont(bold);
    BitBtn_GuessDestinationUnits = new QPushButton(QStringLiteral("Resolve Destination IP Addresses"), Panel_Control);
    BitBtn_GuessDestinationUnits->setObjectName(QStringLiteral("BitBtn_GuessDestinationUnits"));
    BitBtn_GuessDestinationUnits->hide();
    if (auto* buttons = qobject_cast<QHBoxLayout*>(Panel_Control->layout())) {
        buttons->insertWidget(0, Label_Title);
        buttons->addWidget(BitBtn_GuessDestinationUnits);
    }

    // The table above, the unknown mappings below the splitter.
    Panel_Bottom = new QWidget(this);
    Panel_Bottom->setObjectName(QStringLiteral("Panel_Bottom"));
    auto* bottom = new QVBoxLayout(Panel_Bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    // Without a legacy incoming list there is no lower table: Frame_InputMappings stays null, the
    // methods below test it, and the bottom panel is not shown.
    if (Mappings && Mappings->GetLegacyIncoming()) {
        Frame_InputMappings = new TFrame_ViewInputMappingManage(Panel_Bottom, Mappings->GetLegacyIncoming());
        bottom->addWidget(Frame_InputMappings);
        connect(Frame_InputMappings, &TFrame_ViewInputMappingManage::RowsChanged, this,
                [this] { UpdateBottomPanel(); });
    }
    // The table panel leaves the frame's layout because the splitter becomes its parent and places
    // it from here on. The splitter then takes over its spot in the layout.
    layout()->removeWidget(Panel_Table);
    Splitter_InputMappings = new TSplitter_InputMappings(Qt::Vertical, this);
    Splitter_InputMappings->setObjectName(QStringLiteral("Splitter_InputMappings"));
    Splitter_InputMappings->setChildrenCollapsible(false);
    Splitter_InputMappings->addWidget(Panel_Table);
    Splitter_InputMappings->addWidget(Panel_Bottom);
    // Extra height is shared 3 to 1: when the splitter grows by 100, the table gets about 75 and
    // the bottom panel about 25.
    Splitter_InputMappings->setStretchFactor(0, 3);
    Splitter_InputMappings->setStretchFactor(1, 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(Splitter_InputMappings, 1);
    // Hidden until UpdateBottomPanel finds data rows in the lower table.
    Panel_Bottom->hide();
    connect(Splitter_InputMappings, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });

    disconnect(BitBtn_Add, &QPushButton::clicked, this, nullptr);
    disconnect(pum_Add, &QAction::triggered, this, nullptr);
    connect(BitBtn_Add, &QPushButton::clicked, this, [this] { AddMappingClick(); });
    connect(pum_Add, &QAction::triggered, this, [this] { AddMappingClick(); });
    connect(BitBtn_GuessDestinationUnits, &QPushButton::clicked, this, [this] { BitBtn_GuessDestinationUnitsClick(); });
}

QList<TMappingList*> TFrame_ViewMappingsEdit::ShownLists() const
{
    QList<TMappingList*> lists;
    if (!Mappings)
        return lists;
    // The order written here is the order of the rows after a load. The legacy incoming list is
    // left out because it has its own table. The casts bring the different list types to one base,
    // as a braced list needs a single type, and absent lists are skipped so that callers need no
    // null test.
    for (TMappingList* list :
         {static_cast<TMappingList*>(Mappings->GetLegacyWrite()), static_cast<TMappingList*>(Mappings->GetPoll()),
          static_cast<TMappingList*>(Mappings->GetBlockWrite()), static_cast<TMappingList*>(Mappings->GetBlockRead()),
          static_cast<TMappingList*>(Mappings->GetGatherScatter()),
          static_cast<TMappingList*>(Mappings->GetBlockWriteMesh()),
          static_cast<TMappingList*>(Mappings->GetBlockReadMesh()),
          static_cast<TMappingList*>(Mappings->GetGatherScatterMesh())})
        if (list)
            lists.append(list);
    return lists;
}

void TFrame_ViewMappingsEdit::AttachToModel()
{
    if (!Mappings)
        return;
    Observation().Attach(Mappings);
    // Each list is observed by itself, since Notify recognises item messages by the list that sent
    // them.
    for (TMappingList* list : ShownLists())
        Observation().Attach(list);
    if (Frame_InputMappings)
        Frame_InputMappings->AttachToModel();
}

// The heading goes in first because it sets the column count and takes row 0. The widths come
// last, when the captions and texts they depend on are present.
void TFrame_ViewMappingsEdit::RebuildTable()
{
    ClearTable();
    AddHeading();
    AddObjectRowsToTable();
    // The columns of the check boxes are given their width; every column
    // widens for its caption and texts ("Enabled" and "Inv" included).
    Frame_Table->ApplyColumnWidths();
}

void TFrame_ViewMappingsEdit::AddHeading()
{
    Frame_Table->Model()->RowOwner = this;
    auto heading = TListViewItem::CreateWithIndex<TListViewMapping>(this, Mappings, 0);
    Frame_Table->SetColumnCount(heading->ColumnCount());
    Frame_Table->AddRow(TListViewItemPtr(heading.release()), 0);
}

void TFrame_ViewMappingsEdit::AddObjectRowsToTable()
{
    for (TMappingList* list : ShownLists())
        for (int i = 0; i < list->GetCount(); ++i)
            if (TMapping2* mapping = list->Mapping(i))
                Frame_Table->AddRow(TListViewItem::CreateWithIndex<TListViewMappingData>(this, mapping, -1), -1);
}

// The count is taken before the button asks for its result. The button is set directly and not
// only through Notify, because the page may be loaded before it is attached, when no message
// reaches it. The lower table is filled before the panel is updated, as its row count decides
// whether the panel shows.
void TFrame_ViewMappingsEdit::LoadView()
{
    RebuildTable();
    if (Mappings)
        Mappings->CountUnresolvedDestinations();
    UpdateResolveButton();
    if (Frame_InputMappings)
        Frame_InputMappings->LoadView();
    UpdateBottomPanel();
}

// Reloads the lower table only; the upper one is kept up to date row by row in Notify.
void TFrame_ViewMappingsEdit::RefreshView()
{
    if (Frame_InputMappings)
        Frame_InputMappings->LoadView();
}

void TFrame_ViewMappingsEdit::AfterShow()
{
    TFrame_ViewTableManager::AfterShow();
    UpdateBottomPanel();
}

void TFrame_ViewMappingsEdit::UpdateResolveButton()
{
    BitBtn_GuessDestinationUnits->setVisible(Mappings && Mappings->HasUnresolvedDestinations());
}

bool TFrame_ViewMappingsEdit::BottomPanelShown() const
{
    return Frame_InputMappings && Frame_InputMappings->DataRowCount() > 0;
}

void TFrame_ViewMappingsEdit::UpdateBottomPanel()
{
    Panel_Bottom->setVisible(BottomPanelShown());
    // Accepted sizes hold only until the panel is updated again. Kept longer, they could send a
    // refused move back to heights from an earlier state of the panel.
    FAcceptedSizes.clear();
}

bool TFrame_ViewMappingsEdit::CanResizeBottomPanel(int newHeight) const
{
    // The comparison is strict: with a frame 500 high and a control panel of 40, 40 + 80 < 500 -
    // newHeight holds for 379 and fails for 380.
    return Panel_Control->height() + TableMinimumHeight < height() - newHeight;
}

// Runs when the handle has already moved, so refusing a move means setting the sizes again.
// setSizes does not emit splitterMoved, so the correction does not lead back here.
void TFrame_ViewMappingsEdit::SplitterMoved()
{
    const QList<int> sizes = Splitter_InputMappings->sizes();
    if (sizes.size() < 2)
        return;
    if (CanResizeBottomPanel(sizes.at(1))) {
        FAcceptedSizes = sizes;
        return;
    }
    if (FAcceptedSizes.isEmpty()) {
        // No height taken since the panel showed: the largest it may take.
        const int allowed = std::max(0, height() - Panel_Control->height() - TableMinimumHeight - 1);
        // The total height is kept and the bottom panel gets its limit. In a frame of 500 with a
        // control panel of 40 and sizes {60, 400}, allowed is 500 - 40 - 80 - 1 = 379 and the
        // result is {81, 379}. In a frame too low for both, max keeps allowed at 0.
        FAcceptedSizes = {sizes.at(0) + sizes.at(1) - allowed, allowed};
    }
    Splitter_InputMappings->setSizes(FAcceptedSizes);
}

void TFrame_ViewMappingsEdit::Notify(TObjectMessage message)
{
    if (!Mappings)
        return;
    // Item messages are taken from the lists, so of the container's own messages only the
    // unresolved count matters here.
    if (message.Sender == Mappings) {
        if (message.Code == omUnresolvedDestinationsChanged)
            UpdateResolveButton();
        return;
    }
    const auto* list = dynamic_cast<const TMappingList*>(message.Sender);
    // Changes of the legacy incoming list belong to the lower table, which observes that list
    // itself; they must not make rows here.
    if (list && list->GetMappings() == Mappings && list != Mappings->GetLegacyIncoming()) {
        TObjectTableModel* model = Frame_Table->Model();
        switch (message.Code) {
        case omItemAdded:
            if (TMapping2* mapping = TMapping2::AsMapping2(message.Item))
                Frame_Table->AddRow(TListViewItem::CreateWithIndex<TListViewMappingData>(this, mapping, -1), -1);
            break;
        case omItemChanged:
            // Index 0 is the heading, so only a higher one is the row of a mapping. It is an index
            // of the list and has to be converted to the model's row before the refresh.
            if (const int row = model->IndexOfViewForObject(message.Item); row > 0)
                model->RefreshRow(TObjectTableModel::ModelRowOfListIndex(row));
            break;
        case omItemDeleted:
            Frame_Table->DeleteRowOfObject(message.Item);
            break;
        default:
            // Other codes leave here, without the recount below.
            return;
        }
        // An added, changed or deleted mapping can alter the number of unresolved destinations, so
        // it is counted anew before the button is updated.
        Mappings->CountUnresolvedDestinations();
        UpdateResolveButton();
        return;
    }
    // No row comes or goes with this message, so repainting the visible cells is enough.
    if (message.Code == omRBXDescriptionChanged)
        Frame_Table->DrawGrid->viewport()->update();
}

void TFrame_ViewMappingsEdit::AddMappingClick()
{
    // One command: a write that fails puts the project back and reads it
    // again (this page with it) before its one message.
    RunHandledCommand(Mappings, [this] {
        // No row is added here: a mapping made in the dialog gets its row from omItemAdded in
        // Notify.
        if (Mappings)
            Mappings->EditModal(this);
    });
}

void TFrame_ViewMappingsEdit::BitBtn_GuessDestinationUnitsClick()
{
    // One command: the destinations resolved are stored together or not at
    // all.
    RunHandledCommand(Mappings, [this] {
        if (!Mappings)
            return;
        Mappings->UpdateMeshDestinationsFromUnit();
        Mappings->UpdateMeshDestinationsFromProject();
        Mappings->SelectDestinationDevices(this);
        // Counted after all three steps, so the button stays visible when any destination is still
        // unresolved.
        Mappings->CountUnresolvedDestinations();
        UpdateResolveButton();
        // The steps may have touched many rows, and one repaint covers them all.
        Frame_Table->DrawGrid->viewport()->update();
    });
}
