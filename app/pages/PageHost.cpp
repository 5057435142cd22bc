/*
 * Creates pages on demand and shows one at a time. Factories are registered for kinds; the first
 * request for a kind runs its factory and adds the page to the stacked widget. Showing a kind
 * records the page as current, gives it the node and calls its ShowForNode, whose base version has
 * the host enable that page's scroll box and hide the others. A page keeps its node as a
 * persistent model index and looks the node up again when needed.
 */
#include "app/pages/PageHost.h"

#include "views/tree/ProjectTreeModel.h"

#include <QFrame>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

// ---- TPage ----------------------------------------------------------------------------------

TPage::TPage(TPageHost& host, const QString& sheetName, const QString& scrollBoxName, QWidget* parent)
    : QWidget(parent), FHost(host)
{
    setObjectName(sheetName);
    FScrollBox = new QScrollArea(this);
    FScrollBox->setObjectName(scrollBoxName);
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FScrollBox->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FScrollBox);
}

TPage::~TPage() = default;

IMainWindow& TPage::Window() const
{
    return FHost.Window();
}

TTreeNode* TPage::Node() const
{
    // The index turns invalid when its row is removed from the model, so a deleted node yields
    // nullptr here rather than a stale pointer.
    if (!FNode.isValid())
        return nullptr;
    const auto* model = qobject_cast<const TProjectTreeModel*>(FNode.model());
    return model ? model->NodeOf(FNode) : nullptr;
}

void TPage::ShowForNode(TTreeNode*)
{
    ShowOwnScrollBox();
}

void TPage::RefreshPage()
{
    // The node may be null by now, so an override of ShowForNode has to cope with nullptr.
    ShowForNode(Node());
}

void TPage::ReleaseNode()
{
    FNode = QPersistentModelIndex();
}

void TPage::ReadRowsAgainLater(std::function<void()> read)
{
    // Requests made before the event loop runs the first one are dropped, along with their
    // callbacks: three calls in a row give one read, using the first callback.
    if (FReadQueued)
        return;
    FReadQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, read = std::move(read)] {
            // Cleared before reading, so that the read itself can queue another one.
            FReadQueued = false;
            read();
        },
        Qt::QueuedConnection);
}

void TPage::SetContent(QWidget* content)
{
    // The scroll area takes ownership of the content and deletes any widget it held before.
    FScrollBox->setWidget(content);
}

void TPage::ShowOwnScrollBox()
{
    FHost.ShowPage(FScrollBox);
}

// ---- TPageHost ------------------------------------------------------------------------------

TPageHost::TPageHost(IMainWindow& window, QStackedWidget* pageControl, QObject* parent)
    : QObject(parent), FWindow(window), FPageControl(pageControl)
{
    setObjectName(QStringLiteral("PageHost"));
}

TPageHost::~TPageHost() = default;

void TPageHost::RegisterPage(std::initializer_list<int> kinds, TPageFactory factory)
{
    auto entry = std::make_unique<TEntry>();
    entry->Factory = std::move(factory);
    // Kinds registered together share one entry and therefore one page. A later registration of
    // the same kind replaces the earlier one, and kinds out of range are skipped.
    for (const int kind : kinds)
        if (kind >= 0 && kind < NodeKinds::Count)
            FKinds[size_t(kind)] = entry.get();
    FEntries.push_back(std::move(entry));
}

void TPageHost::AddSheet(QWidget* sheet, QScrollArea* scrollBox)
{
    FPageControl->addWidget(sheet);
    if (scrollBox && !FScrollBoxes.contains(scrollBox))
        FScrollBoxes.append(scrollBox);
}

TPage* TPageHost::PageOfKind(int kind)
{
    if (kind < 0 || kind >= NodeKinds::Count || !FKinds[size_t(kind)])
        return nullptr;
    TEntry& entry = *FKinds[size_t(kind)];
    // A factory that returns null leaves the entry empty, so the next request tries it again.
    if (!entry.Page && entry.Factory) {
        entry.Page = entry.Factory(*this);
        if (entry.Page) {
            AddSheet(entry.Page, entry.Page->ScrollBox());
            // A new page starts hidden like every page not shown.
            entry.Page->ScrollBox()->setVisible(false);
            entry.Page->ScrollBox()->setEnabled(false);
            emit pageCreated(entry.Page);
        }
    }
    return entry.Page;
}

TPage* TPageHost::MadePageOfKind(int kind) const
{
    if (kind < 0 || kind >= NodeKinds::Count || !FKinds[size_t(kind)])
        return nullptr;
    return FKinds[size_t(kind)]->Page;
}

TPage* TPageHost::ShowKind(int kind, TTreeNode* node)
{
    TPage* page = PageOfKind(kind);
    if (!page) {
        // A kind without a page falls back to Blank, and the node is dropped with it because it
        // belongs to the kind that was asked for.
        kind = NodeKinds::Blank;
        node = nullptr;
        page = PageOfKind(kind);
        if (!page)
            return nullptr;
    }
    FCurrent = page;
    FCurrentKind = kind;
    // A node without a model is still passed to ShowForNode below, but the page cannot find it
    // again, so a later refresh gets nullptr.
    page->FNode =
        node && node->GetModel() ? QPersistentModelIndex(node->GetModel()->IndexOf(node)) : QPersistentModelIndex();
    FPageControl->setCurrentWidget(page);
    page->ShowForNode(node);
    return page;
}

void TPageHost::RefreshCurrentPage()
{
    if (FCurrent)
        FCurrent->RefreshPage();
}

void TPageHost::ShowBlankPage()
{
    ShowKind(NodeKinds::Blank, nullptr);
}

void TPageHost::ShowPage(QScrollArea* scrollBox)
{
    // A null or unregistered scroll box matches none, which leaves all registered boxes hidden and
    // disabled.
    for (QScrollArea* box : FScrollBoxes) {
        box->setVisible(box == scrollBox);
        box->setEnabled(box == scrollBox);
    }
}

void TPageHost::ReleaseNodes()
{
    // Covers the pages already made, not just the current one, since a page shown earlier still
    // holds its node index.
    for (const auto& entry : FEntries)
        if (entry->Page)
            entry->Page->ReleaseNode();
}

void TPageHost::LeaveShownPage()
{
    if (FCurrent)
        FCurrent->LeavePage();
}

void TPageHost::EntryPending(const QString& name)
{
    EntriesSettled = false;
    PendingEntryName = name;
}

void TPageHost::EntrySettled()
{
    EntriesSettled = true;
    PendingEntryName.clear();
}

void TPageHost::ApplyShownPage()
{
    // While the flag is set, further calls do nothing. It is set even when there is no current
    // page.
    if (PageApplied)
        return;
    // Set first: a page that raises while applying is not asked again.
    PageApplied = true;
    if (FCurrent)
        FCurrent->ApplyOnLeave();
}
