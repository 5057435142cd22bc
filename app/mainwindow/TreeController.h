// The project tree of the main window: the project navigator's tree (the
// navigator fills Navigator_Pane and shows its frames in ScrollBox_General)
// filled with the project, its units and the unassociated serial units, the
// node kinds, the page a selected node shows, what happens before the
// selection leaves a page (pending entries, image pages applied), sorting
// (by name or by address), expanding and the tree's context menu. The
// window owns it.
#pragma once

#include "app/pages/NodeKinds.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QPoint;
class QTreeView;

class TFrame_ViewConfigNavigator;
class TGeneralPage;
class TProject;
class TProjectTreeModel;
struct TMainWindowContext;
class TMappings;
class TMaps240c;
class TTreeNode;
class TUnit;
class TUnits;

class TTreeController : public QObject
{
    Q_OBJECT
public:
    // Node kinds of the skeleton (the page table's index).
    static constexpr int ProjectKind = 0;
    static constexpr int UnitsKind = 1;
    static constexpr int HostSerialUnitsKind = 2;
    static constexpr int UnassociatedSerialUnitsKind = 3;
    static constexpr int UnitKind = 4;
    static constexpr int BlankKind = 25;
    // Images of the skeleton's nodes.
    static constexpr int ProjectImage = 0;
    static constexpr int UnitsImage = 1;
    static constexpr int SerialUnitsImage = 18;
    static constexpr int SelectedImage = 10;

    // The View menu's tree commands (the controller connects and checks them).
    struct TMenuActions
    {
        QAction* SortbyName = nullptr;
        QAction* SortbyAddress = nullptr;
        QAction* ShowAllUnits = nullptr;
        QAction* ExpandAll = nullptr;
    };

    // The navigator goes into `navigatorPane`; its frames show on the page
    // host's general page.
    TTreeController(TMainWindowContext& context, QWidget* navigatorPane, const TMenuActions& actions,
                    QObject* parent = nullptr);
    ~TTreeController() override;

    TFrame_ViewConfigNavigator* Navigator() const;
    // The page the navigator's frames show on.
    TGeneralPage* GeneralPage() const;
    QTreeView* TreeView() const;
    TProjectTreeModel* TreeModel() const;

    // ---- Building ----
    // Clears the tree; adds the project node (marked as the project node),
    // "Units" with the unit nodes and, with `serialUnits` and hostless
    // serial units, "Unassociated Serial Units"; each expanded; the project
    // node selected.
    void BuildProjectTree(TProject& project, bool serialUnits);
    // Switches to sorting by name, then lets every unit with a radio address
    // add its node under the parent.
    void AddUnitNodes(TUnits& units, TTreeNode* parent);
    // Lets every serial unit without a host add its node under the parent.
    void AddSerialUnitNodes(TUnits& units, TTreeNode* parent);
    // Expands the root (all levels when recursive; else its first child too).
    void ExpandTree(bool recursive);
    // Empties the tree (the frames of its nodes freed first).
    void ClearTree();
    // Deletes every node from the last to the first.
    void DeleteAllNodes();
    void FreeCachedFrames();
    // The navigator follows the unit list's additions.
    void AttachNavigator(TUnits* units);
    // The selection-changing handler with no target: the shown page applies
    // its entries. False while an entry is unsettled.
    bool ApplyCurrentPage();

    // ---- Nodes ----
    TTreeNode* ProjectNode() const;
    // The top-level node of the kind, or nullptr.
    TTreeNode* TopNodeOfKind(int kind) const;
    int NodeKind(const TTreeNode* node) const;
    TTreeNode* Selected() const;
    // Selects the node unless it is nil or already selected; false when it
    // is nil or the move was refused.
    bool SelectNode(TTreeNode* node);
    // Selects the selected node's parent.
    bool SelectParentNode();
    // The first node (display order) standing for the unit.
    TTreeNode* FindNodeOfUnit(const TUnit* unit) const;
    // From the units node in display order: the first unit node (kind 4)
    // whose data is the unit; for kind 4 that node, else its first child of
    // the kind (nil when none).
    TTreeNode* FindUnitChildNode(const TUnit* unit, int kind) const;
    // Removes the node with its subtree (their frames and items freed).
    void DeleteNode(TTreeNode* node);
    void DeleteSelectedNode();
    // The first node in index order whose data is the unit gets its
    // children again (child units collected, setting-group nodes added);
    // false when the unit has no node.
    bool RebuildUnitChildNodes(TUnit* unit);
    // The two halves of that: the unit's node loses its children (their
    // pages let go of them first), answering the node (nil when the unit
    // has none); then it gets them again. In between the unit may replace
    // what its nodes showed.
    TTreeNode* ClearUnitChildNodes(TUnit* unit);
    void AddUnitChildNodes(TUnit* unit, TTreeNode* unitNode);
    // Collapses the node and expands it again.
    void RefreshNode(TTreeNode* node);
    // The selection holds a legacy unit (else EUnitException "A valid unit
    // must be selected."): its node is made again as the last child of the
    // units node, with its child units collected and its setting-group
    // nodes, expanded and selected.
    void RebuildSelectedUnitNode();
    // The unit's node shows the unit's name and moves to its place in the
    // sort; the selection and the page shown stay (the nodes move, none is
    // made again).
    void ShowUnitName(const TUnit* unit);

    // ---- The selection's model objects ----
    // The unit of the selected node (a navigator item's bound object) when
    // it is a TUnit.
    TUnit* SelectedUnit() const;
    // The same for the selected node's parent.
    TUnit* SelectedParentUnit() const;
    // The unit of the selection's host unit node (a setting-group node first
    // goes to its unit node).
    TUnit* SelectedSerialHost() const;
    TMappings* SelectedMappings() const;
    TMaps240c* SelectedMaps240c() const;

    // ---- Sorting and expanding ----
    bool SortedByAddress() const { return FSortByAddress; }
    void SortbyName_MenuClick();
    void SortbyAddress_MenuClick();
    void ExpandAll1Click();
    // "Show All Units" (with a project): the root, the units node, each
    // unit's "Serial Units" node (and then the unit) and the unassociated
    // serial units node expanded.
    void Menu_ShowAllUnitsClick();
    // 0 unless both nodes carry units; then by base address (numbers) or by
    // name (bytes), as the sort's menu check says: -1, 0 or 1.
    int Main_TreeViewCompare(const TTreeNode* first, const TTreeNode* second) const;
    // Stable sort by the compare of the unit nodes under the top-level
    // node's children ("Units", "Unassociated Serial Units") and under every
    // host's "Serial Units" node; the nodes move, none is made again.
    void SortTree();

    // ---- Selection ----
    // The page of the selected node: a navigator item's frame on the
    // general page; otherwise, while the entries are settled, the page of
    // the node's kind.
    void Main_TreeViewChange(TTreeNode* node);
    // Before the selection moves to `target` (nil: nowhere, as when the
    // project is freed): a navigator item's frame decides alone; the
    // 720R-MT tables frame finishes its edit; a pending entry is asked
    // about (OK keeps the selection); a page whose values are not applied
    // applies them. False keeps the selection.
    bool Main_TreeViewChanging(TTreeNode* target);
    // Runs the change handler for the selected node again.
    void RefreshSelectedPage();

    // The 720R-MT tables frame: while a cell is edited, the edit is
    // finished before the selection leaves its node.
    std::function<void()> FinishTablesEditing;

    // ---- Context menu ----
    QMenu* PopupMenu_TreeView = nullptr;
    QAction* Context_Copy = nullptr;
    QAction* Context_Delete = nullptr;
    QAction* Context_SelectSerialUnitsHost = nullptr;
    QAction* CopyTo_MenuItem = nullptr;
    // The node the menu was opened for.
    TTreeNode* PopupNode() const;
    // The unit items' visibility for the node (shown only for the selected
    // unit node); true when any item of the menu is visible.
    bool PrepareTreePopup(TTreeNode* node);
    // The right button over the node at `position` (viewport coordinates).
    void Main_TreeViewMouseDown(Qt::MouseButton button, const QPoint& position);
    // Enter without a shift key on the selected node.
    void Main_TreeViewKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Where the menu pops up; tests replace it.
    std::function<void(QMenu* menu, const QPoint& globalPosition)> PopupAt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The navigator's "Close Project": the project is to be closed the way
    // the window closes it (entries applied, backup offered first).
    void closeProjectAsked();

private:
    TMainWindowContext& FContext;
    TMenuActions FActions;
    QPointer<TFrame_ViewConfigNavigator> FNavigator;
    bool FSortByAddress = false;
    QPersistentModelIndex FPopupNode;
    // Above zero while the program removes or sorts nodes: the tree view
    // moves its current node from neighbour to neighbour as they go, and
    // those moves are no user's choice, so they neither leave nor show a
    // page.
    int FRemovingNodes = 0;
    [[nodiscard]] auto RemovingNodes();
};

// The order of two units for the tree: by the numeric base address, or by
// the name's bytes; -1, 0 or 1.
int CompareUnitsForTree(const TUnit& first, const TUnit& second, bool byAddress);
