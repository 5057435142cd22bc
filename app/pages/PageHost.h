// The main window's pages: one page class per kind of tree node, each a
// sheet of the page control holding one scroll box with its controls.
//
// A page is registered by the node kinds it shows (several kinds may share
// one page) and made the first time one of its kinds is shown. Showing a
// node makes its page the current sheet and lets the page fill itself for
// the node. The pages' shared rule: showing a page's scroll box makes it
// visible and enabled and hides and disables every other page's box.
//
// The host also keeps the state every page shares: whether the typed entries
// are settled (and the name of the pending one), and whether the shown page's
// values are applied to their model object (an image page applies them once
// when the selection leaves it).
//
// A page asks the main window for what it needs (the project, the tree's
// selection, unit commands) through the IMainWindow the host was given
// (TPage::Window()); it includes nothing of the main window itself, so a
// test builds it over a fake.
//
// Adding a page: derive from TPage, override ShowForNode (and ApplyOnLeave
// when the page edits values that are applied only when it is left), and
// register it in RegisterMainWindowPages (Pages.cpp) under its kinds.
#pragma once

#include "app/pages/NodeKinds.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QScrollArea;
class QStackedWidget;
class TPageHost;
class IMainWindow;
class TTreeNode;

// One page: a sheet (this widget, named TabSheet_...) filled by its scroll box
// (named ..._ScrollBox), whose content the page builds.
class TPage : public QWidget
{
    Q_OBJECT
public:
    TPage(TPageHost& host, const QString& sheetName, const QString& scrollBoxName, QWidget* parent = nullptr);
    ~TPage() override;

    // The host that made the page, and what the page asks of the main
    // window through it.
    TPageHost& Host() const { return FHost; }
    IMainWindow& Window() const;
    QScrollArea* ScrollBox() const { return FScrollBox; }
    // The node the page was last shown for (nullptr before, or once the
    // node has left the tree).
    TTreeNode* Node() const;

    // Fills the page for the node; the page is already the current sheet.
    // The default shows the page's scroll box.
    virtual void ShowForNode(TTreeNode* node);
    // The selection leaves the page while its values are not applied: the
    // page writes them to their model object (once).
    virtual void ApplyOnLeave() {}
    // The selection is about to leave the page's node (for another node).
    virtual void LeavePage() {}
    // Shows the page again for its node.
    virtual void RefreshPage();
    // The project is closing or its tree going: forget the node and any
    // model object taken from it.
    virtual void ReleaseNode();

protected:
    // The scroll box's content (the page's controls).
    void SetContent(QWidget* content);
    // ShowPage of this page's scroll box.
    void ShowOwnScrollBox();
    // What the page's rows show went with a command on another unit: the
    // page has dropped them; `read` reads them again once the command is
    // done (once, however often it is asked meanwhile), unless the page has
    // gone by then.
    void ReadRowsAgainLater(std::function<void()> read);

private:
    friend class TPageHost;
    TPageHost& FHost;
    bool FReadQueued = false;
    QScrollArea* FScrollBox = nullptr;
    QPersistentModelIndex FNode;
};

class TPageHost : public QObject
{
    Q_OBJECT
public:
    using TPageFactory = std::function<TPage*(TPageHost& host)>;

    // The pages are sheets of `pageControl`; they reach the main window
    // through `window`.
    TPageHost(IMainWindow& window, QStackedWidget* pageControl, QObject* parent = nullptr);
    ~TPageHost() override;

    IMainWindow& Window() const { return FWindow; }

    QStackedWidget* PageControl() const { return FPageControl; }

    // ---- Registration ----
    // The page made by `factory` shows the kinds; a kind registered again
    // takes the new page (the old one, if made, stays a sheet).
    void RegisterPage(std::initializer_list<int> kinds, TPageFactory factory);
    // A sheet that is not a page (it takes part in the scroll box rule).
    void AddSheet(QWidget* sheet, QScrollArea* scrollBox);

    // ---- Pages ----
    // The page of the kind, made now when not yet made; nullptr for a kind
    // without a page.
    TPage* PageOfKind(int kind);
    // The page of the kind when already made.
    TPage* MadePageOfKind(int kind) const;
    // The page shown now, or nullptr.
    TPage* CurrentPage() const { return FCurrent; }
    int CurrentKind() const { return FCurrentKind; }
    template <class TPageClass> TPageClass* PageAs(int kind) { return qobject_cast<TPageClass*>(PageOfKind(kind)); }

    // Makes the kind's page current and lets it fill itself for the node;
    // a kind without a page shows the blank page.
    TPage* ShowKind(int kind, TTreeNode* node);
    // Shows the page for the same node again.
    void RefreshCurrentPage();
    // The blank page (kind 25) for no node.
    void ShowBlankPage();
    // The scroll box rule: `scrollBox` visible and enabled, every other
    // page's scroll box hidden and disabled (nullptr: all hidden).
    void ShowPage(QScrollArea* scrollBox);
    // Every page forgets its node (the tree is going).
    void ReleaseNodes();
    // The selection leaves the shown page's node: the page is told.
    void LeaveShownPage();

    // ---- Shared page state ----
    // False while a typed entry of a page is not yet applied; its name is
    // in PendingEntryName.
    bool EntriesSettled = true;
    QString PendingEntryName;
    void EntryPending(const QString& name);
    void EntrySettled();
    // False while the shown page holds values not yet applied to its model
    // object.
    bool PageApplied = true;
    // The shown page applies its values when they are not applied yet; the
    // flag is then set.
    void ApplyShownPage();

signals:
    // A page was made (tests and late wiring find its controls here).
    void pageCreated(TPage* page);

private:
    struct TEntry
    {
        TPageFactory Factory;
        TPage* Page = nullptr;
    };
    IMainWindow& FWindow;
    QStackedWidget* FPageControl = nullptr;
    std::vector<std::unique_ptr<TEntry>> FEntries;
    std::array<TEntry*, NodeKinds::Count> FKinds{};
    QList<QScrollArea*> FScrollBoxes;
    TPage* FCurrent = nullptr;
    int FCurrentKind = NodeKinds::Blank;
};
