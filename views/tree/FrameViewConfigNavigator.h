// The project navigator: the project tree, and beside it (in a host the
// owner hands over) the view frame of the selected node.
//
// A node's frame is made when the node is first selected and kept while the
// node is among the ten most recently shown; before the selection moves the
// shown frame is asked whether it may be left. The navigator follows the
// unit list (a unit added gets its node) and the unit nodes (a unit deleted
// loses its node, a unit replaced gets its node rebuilt in place), and its
// pop-up menu closes the project or deletes a unit.
#pragma once

#include "views/frames/FrameView.h"
#include "views/tree/FrameCache.h"

#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QTreeView;
class TProjectBase;
class TProjectTreeModel;
class TTreeNode;
class TTreeViewItem;
class TUnitBase;
class TVetoSelectionModel;

class TFrame_ViewConfigNavigator : public TFrame_View
{
    Q_OBJECT
public:
    // `ownerForm` owns the unit nodes the navigator adds (it gets their 1126
    // and 1128 and hands them back through NotifyFrom); nil: the navigator.
    explicit TFrame_ViewConfigNavigator(QWidget* parent, QObject* ownerForm = nullptr);
    // Frees the node frames, then the tree.
    ~TFrame_ViewConfigNavigator() override;

    QTreeView* TreeView = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* pum_CloseProject = nullptr;
    QAction* Pum_DeleteUnit = nullptr;

    // After "Close Project": the project whose nodes were removed. Its
    // owner closes and frees it; the navigator never does.
    std::function<void(TFrame_ViewConfigNavigator* sender, TProjectBase* project)> OnProjectClosed;
    // "Close Project" on the project node found: when set, the owner closes
    // the project its own way (it may ask first, and keep the project open)
    // and the navigator removes nothing itself.
    std::function<void(TTreeNode* projectNode)> OnCloseProject;
    // The right button over a node (viewport coordinates; the node may be
    // nil): the owner's own pop-up menu, true when the owner took the
    // click (the navigator's menu then stays closed).
    std::function<bool(TTreeNode* node, const QPoint& position)> OnTreeViewRightClick;
    // Given to every node frame: called when the focus has left the frame
    // for another control of its window (the frame may be gone by then).
    std::function<void(QWidget* frame)> OnFrameExit;

    // The frames are shown in `host`, filling it; the tree is emptied.
    void Initialise(QWidget* host);
    TProjectTreeModel* Tree() const { return FTree; }
    QWidget* Host() const { return FHost; }
    QObject* OwnerForm() const { return FOwnerForm; }
    // The unit list whose additions the navigator follows while attached.
    void SetUnitList(TObjectBasic* units);

    // ---- Selection ----------------------------------------------------------------------
    TTreeNode* Selected() const;
    // Moves the selection to the node (nil: none) as the user would: the
    // shown frame may refuse. True when the node is selected afterwards.
    bool Select(TTreeNode* node);
    // Scrolls the tree so that the selected node shows (after nodes were
    // added, moved or sorted around it).
    void ScrollToSelected();
    QWidget* CurrentFrame() const { return FCurrentFrame; }
    const TFrameCache& Cache() const { return FCache; }
    TTreeNode* PopupNode() const;

    // ---- Handlers ---------------------------------------------------------------------------
    // The node is about to be selected: answers whether the selection may
    // leave the selected node.
    bool TreeViewChanging(TTreeNode* node);
    // The node was selected: shows its frame.
    void TreeViewChange(TTreeNode* node, TTreeNode* previous);
    // The node was collapsed: when the selected node is below it, the
    // collapsed node is selected (or, refused, expanded again).
    void TreeViewCollapsed(const QModelIndex& index);
    // The menu key opens the pop-up menu for the selected node.
    void TreeViewKeyUp(int key);
    // The right button opens the pop-up menu for the node under the mouse
    // (viewport coordinates) without selecting it.
    void TreeViewMouseDown(Qt::MouseButton button, const QPoint& position);
    void pum_CloseProjectClick();
    void Pum_DeleteUnitClick();

    // ---- Model notifications ---------------------------------------------------------------------
    // 1525 from the unit list: a unit without a node gets one under the unit
    // list's node.
    void Notify(TObjectMessage message) override;
    // From unit nodes: 1126 removes the unit's node, 1128 rebuilds it.
    void NotifyFrom(IObjectObserver* sender, TObjectMessage message) override;
    void AttachToModel() override;
    void DetachFromModel() override;

    // ---- Frames and nodes ---------------------------------------------------------------------
    void EnsureFrame(TTreeViewItem* item);
    void ReleaseFrame(TTreeViewItem* item);
    void TrimCache();
    // Frees every node frame (when a project is closed or reopened).
    void FreeCachedFrames();
    void ReleaseFramesOfSubtree(TTreeNode* node);
    // Frees the node's items with their frames (its children's too
    // `withChildren`), then deletes the node, or without `deleteNode` its
    // children and its data. The tree view's moves of the current node
    // meanwhile show no frame.
    void DeleteNodeItems(TTreeNode* node, bool withChildren, bool deleteNode);
    void RemoveNode(TTreeNode* node, bool deleteNode);
    // Releases the frames of the project node at or above `node` and
    // removes it, then fires OnProjectClosed; with OnCloseProject set, hands
    // the project node to it instead. Nothing when no project node is found.
    void CloseProjectAt(TTreeNode* node);
    // Shows "Close Project", and "Delete Unit" for a unit node; false for nil.
    bool PreparePopup(TTreeNode* node);
    // The first node from `start` (display order; nil: the first node) whose
    // data is the unit or a unit node item bound to it.
    TTreeNode* FindNodeOfUnit(TTreeNode* start, const TUnitBase* unit) const;
    TTreeNode* FindNodeOfObject(TTreeNode* start, const TObjectBasic* object) const;
    static bool IsDescendantOf(const TTreeNode* node, const TTreeNode* ancestor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hides and disables a frame that is left.
    static void SendToBack(QWidget* frame);
    void ShowFrame(QWidget* frame);
    void FocusChanged(QWidget* old, QWidget* now);
    void OpenPopup(TTreeNode* node, const QPoint& globalPosition);
    QWidget* FrameContaining(QWidget* widget) const;

    TProjectTreeModel* FTree = nullptr;
    TVetoSelectionModel* FSelection = nullptr;
    QObject* FOwnerForm = nullptr;
    TFrameCache FCache;
    QPointer<QWidget> FHost;
    QPointer<QWidget> FCurrentFrame;
    TObjectBasic* FUnitList = nullptr;
    // Nodes held by index: they may be removed meanwhile.
    QPersistentModelIndex FPreviousNode;
    QPersistentModelIndex FPopupNode;
    // A move the navigator makes itself because the selected node goes away.
    bool FForcedMove = false;
    // Above zero while nodes are being removed: the moves of the current
    // node the tree view makes meanwhile show no page.
    int FRemovingNodes = 0;
};
