// The mappings page of a legacy unit (its mapping list with the commands
// that add, edit and delete mappings, also from the list's popup menu) and
// the link mappings page of a 240-C gateway (mappings from unknown inputs,
// deleted or linked to a known input).
//
// Mapping changes that must be written into units name those units (see
// UnitsToReprogram.h); when the selection leaves the mappings page the user
// is told once which units to reprogram.
#pragma once

#include "app/pages/PageHost.h"
#include "project/unitlist/UnitGoing.h"

#include <QList>

#include <functional>

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class TMap240c;
class TMapping;
class TMappings;
class TMaps240c;
class TRowListModel;
class TRowListView;
class TUnit;

// The mapping dialogs the page opens; the program installs the legacy
// mapping dialogs, tests their own answers. Each answers true on OK.
struct TMappingPageDialogs
{
    std::function<bool(TUnit& unit, TMappings& mappings, TMapping& mapping, const QList<TMapping*>& multiEditSet)>
        EditIOMapping;
    std::function<bool(TUnit& unit, TMappings& mappings, TMapping& mapping)> EditCommsFailMapping;
    std::function<bool(TUnit& unit, TMappings& mappings, TMapping& mapping)> EditStartupPollMapping;
};

class TMappingsPage : public TPage
{
    Q_OBJECT
public:
    explicit TMappingsPage(TPageHost& host, QWidget* parent = nullptr);
    ~TMappingsPage() override;

    // ShowMappingsPage for the selected node's mappings.
    void ShowForNode(TTreeNode* node) override;
    void ReleaseNode() override;
    // The selection leaves the page: the reprogram warning when one is due.
    void LeavePage() override;
    void ShowMappingsPage();
    TMappings* Mappings() const;
    TRowListModel* ListModel() const;

    TMappingPageDialogs Dialogs;

    // ---- Handlers ----
    void AddMapping_BitBtnClick();
    void AddIOMapping_PopupMenuItemClick();
    void AddNewStartup_PopupMenuItemClick();
    void AddNewComms_PopupMenuItemClick();
    void EditMapping_BitBtnClick();
    // True when two or more selected mappings were handled (edited, or
    // refused with a warning).
    bool EditMultipleMappings();
    void DeleteMapping_BitBtnClick();
    void MappingConfig_ListViewColumnClick(int column);
    // Shows the popup at the position (the list's viewport coordinates).
    void MappingConfig_ListViewContextMenu(const QPoint& position);
    // Where the popup is shown; tests replace it.
    std::function<void(QMenu* menu, const QPoint& globalPosition)> PopupAt;

    // ---- Controls ----
    TRowListView* MappingConfig_ListView = nullptr;
    QLabel* MappingsUnitType_Label = nullptr;
    QLabel* Label_HostWarning = nullptr;
    QPushButton* AddMapping_BitBtn = nullptr;
    QPushButton* NewIOMapping_BitBtn = nullptr;
    QPushButton* NewPollMapping_BitBtn = nullptr;
    QPushButton* NewCommsMapping_BitBtn = nullptr;
    QPushButton* EditMapping_BitBtn = nullptr;
    QPushButton* DeleteMapping_BitBtn = nullptr;
    QMenu* MappingConfig_PopupMenu = nullptr;
    QMenu* AddNew_PopupMenuItem = nullptr;
    QAction* AddIOMapping_PopupMenuItem = nullptr;
    QAction* AddNewStartup_PopupMenuItem = nullptr;
    QAction* AddNewComms_PopupMenuItem = nullptr;
    QAction* Edit_PopupMenuItem = nullptr;
    QAction* Delete_PopupMenuItem = nullptr;

private:
    // The start-up and comms-fail commands: refused for an owner without
    // outputs; else a new mapping given to the dialog.
    void AddPollMapping(bool commsFail);
    void Refill();
    void SelectMapping(TMapping* mapping);
    TUnit* Owner() const;
    TMapping* RowMapping(int row) const;

    TMappings* FMappings = nullptr;
    // The unit whose list it is: the page lets go of the list when the unit
    // goes or its lists are made anew.
    TUnitPointer<TUnit> FMappingsUnit;
};

class TLinkMappingsPage : public TPage
{
    Q_OBJECT
public:
    explicit TLinkMappingsPage(TPageHost& host, QWidget* parent = nullptr);
    ~TLinkMappingsPage() override;

    void ShowForNode(TTreeNode* node) override;
    void ReleaseNode() override;
    void Fill();
    TMaps240c* Maps() const;

    // The mapping linker on the mapping with the unit set (empty, or the
    // units sharing a 720R-MT's or 360-K's address); true on OK.
    std::function<bool(TMap240c& mapping, const QList<TUnit*>& units)> LinkMapping;

    void Delete240CMap_BitBtnClick();
    void Link240CMap_BitBtnClick();
    // Sorts the rows by the clicked column (the other way round on a second
    // click of the same column); the order stays while the page refills.
    void Mapping240C_ListViewColumnClick(int column);

    TRowListView* Mapping240C_ListView = nullptr;
    QLabel* Mapping240C_Label = nullptr;
    QPushButton* Delete240CMap_BitBtn = nullptr;
    QPushButton* Link240CMap_BitBtn = nullptr;

private:
    void SortRows();
    // Takes out the rows whose mapping the gateway holds no more.
    void DropRowsOfGoneMappings();
    // Every row's mapping is still one of the gateway's.
    bool ListsOnlyHeldMappings() const;

    TMaps240c* FMaps = nullptr;
    // As the mappings page's.
    TUnitPointer<TUnit> FMapsUnit;
    int FSortColumn = -1;
    bool FSortAscending = true;
};
