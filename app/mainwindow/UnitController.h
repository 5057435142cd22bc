// The main window's unit commands: add, load, copy, delete and retype
// legacy units, choose a serial unit's host, write a unit's configuration
// into the connected unit and read it back, and the unit's small radio and
// diagnostic commands. Each ends in the unit model; this class says what the
// window asks, in which order it calls the model, what it shows and how it
// keeps the tree in step. The window owns it.
#pragma once

#include "app/legacy/LegacyServiceForms.h"
#include "project/folder/ProjectFilesJournal.h"
#include "project/folder/ProjectObject.h"

#include <QObject>
#include <QScopeGuard>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

struct TMainWindowContext;
class TTreeNode;
class TTreeNodeKey;
class TProject;
class TUnit;
class TUnits;
struct TRetypeLoss;

class TUnitController : public QObject
{
    Q_OBJECT
public:
    explicit TUnitController(TMainWindowContext& context, QObject* parent = nullptr);
    ~TUnitController() override;

    // ---- Commands (units page, unit page, Unit Options menu, tree menu) ----
    void AddUnit_BitBtnClick();
    void UnitOptions_NewUnitClick();
    void UnitsLoadUnit_BitBtnClick();
    void UnitOptions_LoadNewClick();
    void MenuItem_LoadUnitAddressClick();
    void MenuItem_ReadUserTypeClick();
    void DeleteUnit_BitBtnClick();
    void Context_DeleteClick();
    void Context_CopyClick();
    void CopyTo_MenuItemClick();
    void Context_SelectSerialUnitsHostClick();
    void ProgramUnit_BitBtnClick();
    void LoadUnit_BitBtnClick();
    void FirmwareVersion_BitBtnClick();
    void UnitToneReversals_BitBtnClick();
    void TxPower_BitBtnClick();
    void Frequency_BitBtnClick();
    void ReadInputs_BitBtnClick();
    void Diagnostics_BitBtnClick();
    void UnitSummary_BitBtnClick();
    void MappingSummary_BitBtnClick();

    // ---- Routines the pages call ----
    // A new radio unit of the type under "Units"; nil when none was made.
    TUnit* AddNewUnit(const QString& typeName, int protocol);
    // A new serial unit of the type under a host's "Serial Units" node;
    // nil for any other node or when none was made.
    TUnit* AddNewSerialUnit(TTreeNode* node, const QString& typeName, int protocol);
    TUnit* AddSerialUnitUnderSelected(const QString& typeName, int protocol);
    // The unit type dialog (serial types with a host, else radio types),
    // then a unit of the chosen type under the parent node, selected. Nil
    // when none was made.
    TUnit* LoadUnit(TTreeNode* parent, const QString& hostID);
    // The same for a serial unit without a host when `serial` (the serial
    // unit types, a serial address).
    TUnit* LoadUnit(TTreeNode* parent, const QString& hostID, bool serial);
    // Load into New: the unit type dialog, then a unit of the chosen type
    // under the parent node read from the connected unit, as one command.
    // The unit keeps the address the connected unit answers at; a read that
    // fails (the address refused included) or is cancelled leaves the
    // project as it was before the unit was made. True when the unit was
    // loaded.
    bool LoadNewUnit(TTreeNode* parent, const QString& hostID);
    // The same under the selected node (a host's "Serial Units").
    void LoadNewUnitIntoSelected();
    // Deletes "Unassociated Serial Units" when it has no children left.
    void RemoveEmptyUnassociatedNode();
    // Under the progress display: the selected unit written into the
    // connected unit / read from it (true when "Loading Complete." is due:
    // read, and no gateway).
    void ProgramSelectedUnit();
    bool LoadSelectedUnit();

    // CloseCommsMonitor below.
    bool CloseCommsMonitor(bool ask);

    // ---- Selection ----
    // The unit of the selected node, or nil.
    TUnit* SelectedUnit() const;
    // The unit of the selected node's parent (for a host's "Serial Units"
    // node: the host), or nil.
    TUnit* SelectedParentUnit() const;
    TUnits* Units() const;
    // The page of the selected node shown again.
    void ShowSelectedPage();

private:
    bool ProjectOpen() const;
    // The open project, or nil.
    TProject* Project() const;
    // Copy Unit and Change Unit Type, run inside the project's change
    // scope: false when refused (nothing kept).
    bool CopySelectedUnit();
    bool RetypeSelectedUnit();
    // Runs the command with the window disabled, enabled again in every
    // case.
    template <class F> void WithWindowDisabled(F&& command);
    // The unit's node under the parent (an existing node elsewhere is
    // removed first); the new node.
    TTreeNode* PlaceUnitNode(TUnit* unit, TTreeNode* parent);
    // A unit just added: made ready as a new unit, its node placed under
    // `parent`, the project marked changed.
    void SettleAddedUnit(TUnit* unit, TTreeNode* parent);
    // The unit's node goes (N8 units remove their own).
    void DeleteUnitNode(TUnit* unit);
    // The parent of new serial units under a host, or nil.
    TTreeNode* HostSerialUnitsNode(TUnit* host) const;
    // The project node, then the node that stands for what the key names,
    // are selected (the page of that node shows anew).
    void ReselectRootThen(const TTreeNodeKey& node);
    // The mapping and route tables name the new unit where they named the
    // old one (by ID); the units' mappings are loaded again when they did.
    void ReplaceUnitReferences(const QString& oldID, const QString& newID);
    // The mappings naming the old unit that the unit taking its place
    // cannot keep: the legacy units' and gateways' and the N8 units' legacy
    // writes.
    QList<TRetypeLoss> MappingsLostByRetype(const TUnit& old, const TUnit& retyped) const;
    // Names them, and the mappings that relay through the old unit when the
    // new one cannot relay (`leftPaths`); true for Yes.
    static bool ConfirmRetypeLosses(const TUnit& old, const TUnit& retyped, const QList<TRetypeLoss>& losses,
                                    const QList<TRetypeLoss>& leftPaths);
    // A unit just read into a new unit: its name is made unique, stored, and
    // its node shows it.
    void NameLoadedUnit(TUnit* unit);
    static bool IsGatewayUnit(const TUnit* unit);
    static bool IsN8Unit(const TUnit* unit);

    QWidget* Window() const;

    TMainWindowContext& FContext;
};

template <class F> void TUnitController::WithWindowDisabled(F&& command)
{
    Window()->setEnabled(false);
    const auto enable = qScopeGuard([this] { Window()->setEnabled(true); });
    command();
}

// The communications log window stops and closes; when asking and it shows,
// only after OK to "Monitor Comms Form will be closed. Continue?" (false
// then keeps it open).
bool CloseCommsMonitor(bool ask);
