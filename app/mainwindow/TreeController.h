// The project tree of the main window: the project navigator's tree (the
// navigator fills Navigator_Pane and shows its frames in ScrollBox_General)
// filled with the project, its units and the unassociated serial units, the
// node kinds, the page a selected node shows, sorting (by name or by
// address) and expanding. The window owns it.
#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QTreeView;

class TFrame_ViewConfigNavigator;
class TGeneralPage;
class TProject;
class TProjectTreeModel;
struct TMainWindowContext;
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
    bool SelectNode(TTreeNode* node);
    // The first node (display order) standing for the unit.
    TTreeNode* FindNodeOfUnit(const TUnit* unit) const;

    // ---- Sorting and expanding ----
    bool SortedByAddress() const { return FSortByAddress; }
    void SortbyName_MenuClick();
    void SortbyAddress_MenuClick();
    void ExpandAll1Click();
    // 0 unless both nodes carry units; then by base address (numbers) or by
    // name (bytes), as the sort's menu check says: -1, 0 or 1.
    int Main_TreeViewCompare(const TTreeNode* first, const TTreeNode* second) const;
    // Stable sort of the unit nodes under every top-level node by the compare.
    void SortTree();

    // ---- Selection ----
    // The page of the selected node: the project page for the project node,
    // else the blank page (other pages come with their nodes).
    void Main_TreeViewChange(TTreeNode* node);

signals:
    // The navigator's "Close Project" removed the project's nodes; the
    // project must be closed.
    void projectClosedFromTree();

private:
    TMainWindowContext& FContext;
    TMenuActions FActions;
    QPointer<TFrame_ViewConfigNavigator> FNavigator;
    bool FSortByAddress = false;
};

// The unit the node stands for (directly or through its tree item), or nullptr.
TUnit* UnitOfNode(const TTreeNode* node);
// The order of two units for the tree: by the numeric base address, or by
// the name's bytes; -1, 0 or 1.
int CompareUnitsForTree(const TUnit& first, const TUnit& second, bool byAddress);
